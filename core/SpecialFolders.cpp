/*
 * Looks up each special folder by its shell number and, when the shell gives no path, tries a
 * substitute: another folder, a Windows call or the registry.
 */
#include "core/SpecialFolders.h"

#include "platform/win/Registry.h"
#include "platform/win/ShellFolders.h"

#include <array>

namespace {

// Indexed by TFolderID, so the order must match the enum: fiPersonal is 8 and picks 0x05. A
// missing entry would silently become 0.
constexpr std::array<int, fiMyPictures + 1> kCSIDL = {
    0x0A, 0x03, 0x00, 0x10, 0x11, 0x14, 0x13, 0x12, 0x05, 0x04, 0x02, 0x08,
    0x09, 0x0B, 0x07, 0x15, 0x1A, 0x1C, 0x23, 0x24, 0x25, 0x26, 0x27,
};

std::string WithoutTrailingSeparator(std::string path) {
    // Stopping at one character keeps the root: "/tmp//" becomes "/tmp", "/" stays.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

std::string ProgramFilesFromRegistry() {
    win::TRegistry reg(win::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly("Software\\Microsoft\\Windows\\CurrentVersion")) return {};
    return reg.ReadString("ProgramFilesDir");
}

} // namespace

int FolderCSIDL(TFolderID folder) {
    return kCSIDL.at(static_cast<size_t>(folder));
}

std::string GetFolder(TFolderID folder) {
    const std::string path = WithoutTrailingSeparator(win::SpecialFolderPath(FolderCSIDL(folder)));
    if (!path.empty()) return path;
    switch (folder) {
    case fiAppDataLocal:
    case fiAppDataCommon:
        // The recursion ends here, because fiAppData and fiPersonal have no substitute of their
        // own.
        return GetFolder(fiAppData);
    case fiWindows:
        return WithoutTrailingSeparator(win::WindowsDirectory());
    case fiSystem:
        return WithoutTrailingSeparator(win::SystemDirectory());
    case fiProgramFiles:
        return WithoutTrailingSeparator(ProgramFilesFromRegistry());
    case fiMyPictures:
        return GetFolder(fiPersonal);
    default:
        return {};
    }
}

std::string GetTempDir() {
    const std::string dir = win::TempDirectory();
    return dir.back() == '/' ? dir : dir + "/";
}
