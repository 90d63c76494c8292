// The MorvisXM in-process server: its class factory, the live-object count and its registration.
#pragma once

#include "platform/com/Com.h"

#include <string>
#include <vector>

namespace activex {

// One registry entry of the server: a key below HKEY_CLASSES_ROOT, a value name ("" the default
// value) and its text; a value-less entry only makes the key.
struct TRegEntry {
    std::string Key;
    std::string Name;
    std::string Value;
    bool KeyOnly = false;
};

// Everything registration writes for the library at serverPath.
std::vector<TRegEntry> RegistryEntries(const std::string& serverPath);
// The keys unregistration removes with all below them.
std::vector<std::string> RegistryRoots();

com::HRESULT RegisterServer(const std::string& serverPath);
com::HRESULT UnregisterServer();
com::HRESULT GetClassObject(const com::CLSID& clsid, const com::IID& iid, void** object);
com::HRESULT CanUnloadNow();

} // namespace activex
