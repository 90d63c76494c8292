// HKEY_CLASSES_ROOT on the registry files, and activation of in-process servers.
#pragma once

#include "platform/com/Com.h"

#include <string>
#include <string_view>

namespace com {

// Reads a value of HKEY_CLASSES_ROOT: the user's Software\Classes first, then the machine's.
// name "" is the key's default value.
bool ClassesRootRead(std::string_view key, std::string_view name, std::string& value);
bool ClassesRootKeyExists(std::string_view key);
// Registration writes and removes the user's classes (HKEY_CURRENT_USER\Software\Classes).
bool ClassesRootWrite(std::string_view key, std::string_view name, std::string_view value);
bool ClassesRootCreateKey(std::string_view key);
// Removes a key and everything below it; true when it is gone afterwards.
bool ClassesRootDeleteTree(std::string_view key);
// Removes a key of the user's classes that holds neither keys nor values (the shared "CLSID" and the
// like, once the last server under them is gone).
void ClassesRootDeleteIfEmpty(std::string_view key);

HRESULT CLSIDFromProgID(std::string_view progID, CLSID* clsid);

// A server library is only loaded from an absolute path naming a regular file that, like its folder,
// no other user can write and that belongs to the user or root; E_ACCESSDENIED otherwise.
HRESULT CheckServerPath(const std::string& path);

// Looks up CLSID\{...}\InprocServer32, loads the library (kept loaded for the life of the process)
// and asks its DllGetClassObject. REGDB_E_CLASSNOTREG for a class without a server entry.
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object);

// Entry points a server library exports.
using TDllGetClassObject = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
using TDllCanUnloadNow = HRESULT (*)();
using TDllRegisterServer = HRESULT (*)();
using TDllUnregisterServer = HRESULT (*)();
// Loads a server library by path (checked as above) and finds one of its entry points.
HRESULT ServerEntryPoint(const std::string& path, const char* name, void** entry);

} // namespace com
