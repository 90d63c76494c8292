// HKEY_CLASSES_ROOT on the registry files, and activation of in-process servers.
#include "platform/com/Registration.h"

#include "platform/win/Registry.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace com {

namespace {

constexpr std::string_view ClassesKey = "\\Software\\Classes\\";

// A key of "CLSID" becomes "\Software\Classes\CLSID"; the same path serves under both the user's
// and the machine's root.
std::string ClassesPath(std::string_view key) {
    return std::string(ClassesKey) + std::string(key);
}

// Returns false both for a missing key and for a key without that value, and then leaves value
// untouched, so ClassesRootRead can go on to the next root.
bool ReadFrom(win::THKey root, std::string_view key, std::string_view name, std::string& value) {
    win::TRegistry reg(root);
    if (!reg.OpenKeyReadOnly(ClassesPath(key)) || !reg.ValueExists(name)) return false;
    value = reg.ReadString(name);
    return true;
}

bool SafeOwner(const struct stat& st) {
    return st.st_uid == 0 || st.st_uid == geteuid();
}

bool OthersCannotWrite(const struct stat& st) {
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A file directly under the root has its slash at 0, where substr would give an empty name, hence
// "/". The path must contain a slash, which CheckServerPath makes sure of before it calls.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Servers stay loaded: their code (Qt widgets among it) may still be referenced by objects the host
// keeps, and unloading Qt code is never safe.
std::map<std::string, void*>& LoadedServers() {
    static std::map<std::string, void*> servers;
    return servers;
}

} // namespace

bool ClassesRootRead(std::string_view key, std::string_view name, std::string& value) {
    return ReadFrom(win::HKEY_CURRENT_USER, key, name, value) ||
           ReadFrom(win::HKEY_LOCAL_MACHINE, key, name, value);
}

bool ClassesRootKeyExists(std::string_view key) {
    return win::TRegistry(win::HKEY_CURRENT_USER).KeyExists(ClassesPath(key)) ||
           win::TRegistry(win::HKEY_LOCAL_MACHINE).KeyExists(ClassesPath(key));
}

bool ClassesRootWrite(std::string_view key, std::string_view name, std::string_view value) {
    win::TRegistry reg(win::HKEY_CURRENT_USER);
    return reg.OpenKey(ClassesPath(key), true) && reg.WriteString(name, value);
}

bool ClassesRootCreateKey(std::string_view key) {
    win::TRegistry reg(win::HKEY_CURRENT_USER);
    return reg.OpenKey(ClassesPath(key), true);
}

// A key that is not there counts as removed. Only the user's classes are touched, so a machine
// entry of the same name shows through ClassesRootRead again.
bool ClassesRootDeleteTree(std::string_view key) {
    win::TRegistry reg(win::HKEY_CURRENT_USER);
    const std::string path = ClassesPath(key);
    if (!reg.KeyExists(path)) return true;
    return reg.DeleteKey(path) && !reg.KeyExists(path);
}

void ClassesRootDeleteIfEmpty(std::string_view key) {
    win::TRegistry reg(win::HKEY_CURRENT_USER);
    const std::string path = ClassesPath(key);
    if (!reg.OpenKeyReadOnly(path) || !reg.GetKeyNames().empty() || !reg.GetValueNames().empty()) return;
    reg.CloseKey();
    reg.DeleteKey(path);
}

// Reads the default value of progID\Clsid. *clsid is written only on success; a missing entry and
// unreadable GUID text give the same error.
HRESULT CLSIDFromProgID(std::string_view progID, CLSID* clsid) {
    if (!clsid) return E_POINTER;
    std::string text;
    if (progID.empty() || !ClassesRootRead(std::string(progID) + "\\Clsid", "", text))
        return CO_E_CLASSSTRING;
    const auto guid = StringToGUID(text);
    if (!guid) return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

HRESULT CheckServerPath(const std::string& path) {
    if (path.empty() || path.front() != '/') return E_ACCESSDENIED;
    struct stat file {
    }, folder{};
    // lstat looks at the path itself, so a symbolic link fails the S_ISREG test below even when
    // its target would pass.
    if (lstat(path.c_str(), &file) != 0) return CO_E_DLLNOTFOUND;
    if (!S_ISREG(file.st_mode) || !SafeOwner(file) || !OthersCannotWrite(file)) return E_ACCESSDENIED;
    // Whoever can write the folder can replace the file whatever the file's own mode says, so the
    // folder has to meet the same rules.
    if (stat(FolderOf(path).c_str(), &folder) != 0 || !SafeOwner(folder) || !OthersCannotWrite(folder))
        return E_ACCESSDENIED;
    return S_OK;
}

HRESULT ServerEntryPoint(const std::string& path, const char* name, void** entry) {
    if (!entry) return E_POINTER;
    *entry = nullptr;
    // LoadedServers has no lock, so the thread is checked before the map is touched.
    if (!OnComThread()) return RPC_E_WRONG_THREAD;
    if (const HRESULT hr = CheckServerPath(path); FAILED(hr)) return hr;
    auto& servers = LoadedServers();
    // operator[] adds a null slot for a new path, and the reference lets dlopen's result go
    // straight into it; a failed load erases the slot, so the map lists loaded servers only.
    void*& handle = servers[path];
    // RTLD_NOW makes an unresolved function fail here instead of at a later call; RTLD_LOCAL keeps
    // the equally named exports of several servers apart.
    if (!handle) handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        SetErrorInfo(path, why ? why : "the library could not be loaded");
        servers.erase(path);
        return CO_E_ERRORINDLL;
    }
    *entry = dlsym(handle, name);
    if (!*entry) SetErrorInfo(path, std::string("no entry point ") + name);
    return *entry ? S_OK : CO_E_ERRORINDLL;
}

HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    std::string path;
    if (!ClassesRootRead("CLSID\\" + GUIDToString(clsid) + "\\InprocServer32", "", path))
        return REGDB_E_CLASSNOTREG;
    void* entry = nullptr;
    if (const HRESULT hr = ServerEntryPoint(path, "DllGetClassObject", &entry); FAILED(hr)) return hr;
    return reinterpret_cast<TDllGetClassObject>(entry)(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    void* found = nullptr;
    if (const HRESULT hr = CoGetClassObject(clsid, IID_IClassFactory, &found); FAILED(hr)) return hr;
    auto* factory = static_cast<IClassFactory*>(found);
    const HRESULT hr = factory->CreateInstance(outer, iid, object);
    // The factory is needed for this one call, and its reference is given back whether or not
    // CreateInstance succeeded.
    factory->Release();
    return hr;
}

} // namespace com
