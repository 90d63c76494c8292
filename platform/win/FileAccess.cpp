/*
 * Answers questions about volumes and write permission from stat, statfs, statvfs, access and the
 * block device entries under /sys. The volume queries first climb to the nearest existing
 * ancestor, so they also work for a file not yet created. The permission probes require the path
 * itself to exist and then share MayWrite, which joins the read-only flag of the volume, the
 * system's own answer and a stricter rule for root.
 */
#include "platform/win/FileAccess.h"

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace win {
namespace {

// File system magic numbers of statfs(2).
constexpr long kIso9660 = 0x9660;
constexpr long kUdf = 0x15013346;
constexpr long kNfs = 0x6969;
constexpr long kSmb = 0x517B;
constexpr long kCifs = static_cast<long>(0xFF534D42);
constexpr long kSmb2 = static_cast<long>(0xFE534D42);
constexpr long kCoda = 0x73757245;
constexpr long kAfs = 0x5346414F;
constexpr long kTmpfs = 0x01021994;
constexpr long kRamfs = static_cast<long>(0x858458F6);

// The path itself, or its nearest ancestor that exists; "" when none does.
std::string NearestExisting(std::string_view realPath) {
    // Cuts one component per round until stat succeeds: /a/b/c, /a/b, /a, then the root. A
    // relative path that runs out of slashes falls back to the current folder, and the result is
    // empty if even that fails.
    std::string path(realPath.empty() ? std::string_view(".") : realPath);
    struct stat st {};
    while (::stat(path.c_str(), &st) != 0) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) {
            if (path == ".") return {};
            path = ".";
        } else {
            path = slash == 0 ? std::string("/") : path.substr(0, slash);
        }
    }
    return path;
}

bool ReadsOne(const std::string& file) {
    std::ifstream in(file);
    char c = 0;
    return (in >> c) && c == '1';
}

bool RemovableDevice(dev_t dev) {
    if (major(dev) == 0) return false; // virtual file systems have no block device
    const std::string sys = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    // A partition carries no flag of its own; its disk (the parent folder) does.
    return ReadsOne(sys + "/removable") || ReadsOne(sys + "/../removable");
}

bool OwnerMayWrite(const std::string& path, bool needSearch) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!(st.st_mode & S_IWUSR)) return false;
    return !needSearch || (st.st_mode & S_IXUSR);
}

// For root, access grants writing whatever the mode bits say, so root must also pass the owner's
// bits: a file of mode 0444 is refused here although access allows it.
bool MayWrite(const std::string& path, bool needSearch) {
    if (IsReadOnlyVolume(path)) return false;
    if (::access(path.c_str(), needSearch ? (W_OK | X_OK) : W_OK) != 0) return false;
    return ::geteuid() != 0 || OwnerMayWrite(path, needSearch);
}

} // namespace

TDriveType GetDriveType(std::string_view realPath) {
    const std::string path = NearestExisting(realPath);
    if (path.empty()) return TDriveType::NoRootDir;
    struct statfs fsInfo {};
    struct stat st {};
    if (::statfs(path.c_str(), &fsInfo) != 0 || ::stat(path.c_str(), &st) != 0) return TDriveType::Unknown;
    const long type = static_cast<long>(fsInfo.f_type);
    // Being read-only is tested before the other classes, so a network share mounted read-only is
    // reported as CDRom, not Remote.
    if (type == kIso9660 || type == kUdf || IsReadOnlyVolume(path)) return TDriveType::CDRom;
    if (type == kNfs || type == kSmb || type == kCifs || type == kSmb2 || type == kCoda || type == kAfs)
        return TDriveType::Remote;
    if (type == kTmpfs || type == kRamfs) return TDriveType::RamDisk;
    if (RemovableDevice(st.st_dev)) return TDriveType::Removable;
    return TDriveType::Fixed;
}

int64_t FreeBytes(std::string_view realPath) {
    const std::string path = NearestExisting(realPath);
    struct statvfs vfs {};
    if (path.empty() || ::statvfs(path.c_str(), &vfs) != 0) return -1;
    // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize: 1000
    // blocks of 4096 bytes give 4096000. Widening both factors first keeps the product from
    // overflowing 32 bits.
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

bool IsReadOnlyVolume(std::string_view realPath) {
    const std::string path = NearestExisting(realPath);
    struct statvfs vfs {};
    // A failed query counts as not read-only.
    return !path.empty() && ::statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
}

bool UserMayWrite(std::string_view realPath) {
    const std::string path(realPath);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return MayWrite(path, false);
}

bool UserMayCreateIn(std::string_view realFolder) {
    const std::string path(realFolder);
    struct stat st {};
    // The folder test is needed because a regular file with write and execute bits would also pass
    // MayWrite.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return MayWrite(path, true);
}

} // namespace win
