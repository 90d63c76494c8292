// Windows-style path text turned into real paths, and the one rule by which file names match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// The case rule of the whole system: two file, folder or registry key names are one name when they
// are equal after FoldCase. ASCII letters fold (as the run-time library's SameText does); other bytes,
// UTF-8 sequences included, compare exactly.
std::string FoldCase(std::string_view name);
bool SameName(std::string_view a, std::string_view b);

// Windows wildcard match of one name (no folder) under the case rule: "*" any run, "?" one character.
// A mask ending in ".*" also matches the name without any extension, so "*.*" matches every name.
bool MatchesMask(std::string_view name, std::string_view mask);

// Where drive letters and network paths lie:
//   with CUTVANE_ROOT set:   "X:\..." -> $CUTVANE_ROOT/drives/x/...,  "\\server\share\..." ->
//                            $CUTVANE_ROOT/network/server/share/...
//   without CUTVANE_ROOT:    "C:\..." -> /...,  other letters "X:\..." -> /mnt/x/...,
//                            "\\server\share\..." -> /net/server/share/... (the automounter's place)
std::string DriveRoot(char letter);
std::string NetworkRoot();

// Pure text conversion, no file system look-up: "\" becomes "/"; "X:" and "X:\" prefixes and
// "\\server\share" prefixes are mapped as above; a leading single "\" (root of the current drive)
// is the root of drive C; a leading "/" is a POSIX absolute path and stays. Relative paths stay relative.
std::string ToPosixText(std::string_view text);

// The real path of a Windows-style or POSIX path text. Relative texts are taken from base (a real
// folder; the current folder when empty). Each component is taken as written when it exists; when it
// does not, the folder is searched for an entry of the same name under the case rule (several such
// entries: the first in byte order). From the first component that cannot be found on, the rest is
// kept as written, so a file to be created keeps the given leaf name in its existing, case-resolved
// parent folders. "." and ".." are applied as text. A trailing separator is kept; "" gives "".
std::string ResolvePath(std::string_view text, std::string_view base = {});

// The name of the entry of a real folder that matches name under the case rule (the exact name when
// it exists), or "" when there is none.
std::string FindEntryNoCase(std::string_view folder, std::string_view name);

// File attributes in the values of the Windows API, as this layer reports them for a real file.
enum TFileAttribute : int32_t {
    faReadOnly = 0x01,  // the user may not write it (see FileAccess.h)
    faHidden = 0x02,    // the name starts with "." (not "." and "..")
    faSysFile = 0x04,   // never set here
    faDirectory = 0x10, // a folder
    faArchive = 0x20,   // every file that is not a folder
};

// Attributes of a real path, -1 when it does not exist.
int32_t FileAttributes(std::string_view realPath);

// One entry of a folder listing: the name as found on disk, and its attributes.
struct TFoundFile {
    std::string Name;
    int32_t Attr = 0;
};

// Entries matching a mask with folder ("MACHINES\*.INI", "/x/y/*.fnc", "*.*"): the folder part is
// resolved by ResolvePath, the name part is matched by MatchesMask. Includes "." and ".." when the mask
// matches them, as a Windows listing does. Sorted by folded name. No folder, no match: empty.
std::vector<TFoundFile> FindFiles(std::string_view maskWithFolder);

} // namespace win
