// Write-access probes and volume queries on real paths; nothing here opens a file for writing.
#pragma once

#include <cstdint>
#include <string_view>

namespace win {

// The kind of volume a path lies on, in the classes of the Windows drive types.
enum class TDriveType {
    Unknown,   // the volume cannot be classified
    NoRootDir, // nothing of the path exists, not even its root
    Removable, // the block device says it is removable (USB sticks, card readers)
    Fixed,
    Remote,  // NFS, SMB/CIFS, and other network file systems
    CDRom,   // ISO 9660 or UDF media, and every volume mounted read-only: nothing can be written there
    RamDisk, // tmpfs and ramfs
};

// The volume of a real path: that of its nearest existing ancestor.
TDriveType GetDriveType(std::string_view realPath);

// Free bytes the user may use on the volume of a real path (nearest existing ancestor); -1 when the
// query fails.
int64_t FreeBytes(std::string_view realPath);

// True when the volume of a real path (nearest existing ancestor) is mounted read-only.
bool IsReadOnlyVolume(std::string_view realPath);

// Whether the user may write an existing file or folder. The answer combines access(W_OK) with the
// volume's read-only flag; a process running as root is held to the owner's write bit, whoever the
// owner is, so that a file or folder without write permission reads as read-only for root too (root
// could write it anyway, but the question asked is whether the user means it to be written).
// False when the path does not exist.
bool UserMayWrite(std::string_view realPath);

// Whether the user may create a new entry in an existing folder: write and search permission on the
// folder, under the same rules as UserMayWrite. False when the folder does not exist or is no folder.
bool UserMayCreateIn(std::string_view realFolder);

} // namespace win
