// The four entry points of MorvisXM.so, and its version note.
#include "activex/MorvisXMServer.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

// The version information installers read from the library as data: an ELF note of type 1, owner
// "Morvane", holding zero-terminated "key=value" texts and the self-registration mark.
struct TVersionNote {
    uint32_t NameSize = 8;
    uint32_t DescSize = sizeof(Desc);
    uint32_t Type = 1;
    char Name[8] = "Morvane";
    char Desc[60] = "FileVersion=1.0.0.1\0ProductVersion=1.0.0.0\0OleSelfRegister";
};
[[gnu::used, gnu::section(".note.morvane.version"), gnu::aligned(4)]] const TVersionNote VersionNote{};

std::string OwnPath() {
    Dl_info info{};
    if (!dladdr(static_cast<const void*>(&VersionNote), &info) || !info.dli_fname) return {};
    char real[PATH_MAX];
    return realpath(info.dli_fname, real) ? std::string(real) : std::string();
}

} // namespace

extern "C" {

[[gnu::visibility("default")]] com::HRESULT DllGetClassObject(const com::CLSID& clsid, const com::IID& iid,
                                                              void** object) {
    try {
        return activex::GetClassObject(clsid, iid, object);
    } catch (...) {
        return com::E_UNEXPECTED;
    }
}

[[gnu::visibility("default")]] com::HRESULT DllCanUnloadNow() {
    return activex::CanUnloadNow();
}

[[gnu::visibility("default")]] com::HRESULT DllRegisterServer() {
    try {
        return activex::RegisterServer(OwnPath());
    } catch (...) {
        return com::E_FAIL;
    }
}

[[gnu::visibility("default")]] com::HRESULT DllUnregisterServer() {
    try {
        return activex::UnregisterServer();
    } catch (...) {
        return com::E_FAIL;
    }
}
}
