/*
 * Turns path text with backslashes, drive letters and network prefixes into paths of the real file
 * system, and lists folders by wildcard mask. Text passes first through ToPosixText, which only
 * rewrites characters; ResolvePath then walks the result component by component and asks
 * FindEntryNoCase for the spelling on disk. FindFiles uses ResolvePath for the folder part and
 * MatchesMask for the names. FoldChar is the one case rule beneath matching, comparing and
 * sorting. Nothing is cached here, so each look-up sees the disk as it is at that moment.
 */
#include "platform/win/WinPaths.h"

#include "platform/win/FileAccess.h"
#include "platform/win/ShellFolders.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

char FoldChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Uses lstat, so a symbolic link whose target is gone still counts as an entry of its folder.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Wildcard match of the whole name; '*' backtracks to the last star only, which is enough for
// masks without character classes.
bool MatchWild(std::string_view name, std::string_view mask) {
    size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || FoldChar(mask[m]) == FoldChar(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            // The star first stands for an empty run; its place and the name position are kept for
            // a retry.
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            // On a mismatch the last star swallows one more character and the rest of the mask
            // starts again. With "abcb" and "*b" the first "b" matches too early, so the star
            // grows until the final "b" ends both texts.
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the mask may only be stars, which match an empty
    // run.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

// "/a/b" gives "/a", "/a" gives "/", and "/" stays itself, so ".." cannot climb above the root. A
// name without a slash gives ".".
std::string ParentOf(const std::string& path) {
    if (path == "/") return path;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string CurrentFolder() {
    std::string buffer(4096, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
    buffer.resize(buffer.find('\0'));
    return buffer;
}

} // namespace

std::string FoldCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = FoldChar(c);
    return folded;
}

bool SameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return FoldChar(x) == FoldChar(y); });
}

bool MatchesMask(std::string_view name, std::string_view mask) {
    if (MatchWild(name, mask)) return true;
    // Lets "READ*.*" match "README": the full mask needs a dot, so the name is tried again against
    // "READ*".
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return MatchWild(name, mask.substr(0, mask.size() - 2));
    return false;
}

std::string DriveRoot(char letter) {
    const char lower = FoldChar(letter);
    const std::string root = CutvaneRoot();
    if (!root.empty()) return root + "/drives/" + lower;
    return lower == 'c' ? std::string("/") : std::string("/mnt/") + lower;
}

std::string NetworkRoot() {
    const std::string root = CutvaneRoot();
    return root.empty() ? std::string("/net") : root + "/network";
}

std::string ToPosixText(std::string_view text) {
    std::string s(text);
    // Must be noted before the replacement, after which "\\srv" and "//srv" look alike. Only the
    // backslash form is a network path.
    const bool leadingBackslash = !s.empty() && s[0] == '\\';
    std::replace(s.begin(), s.end(), '\\', '/');
    const bool network = s.size() >= 2 && s[0] == '/' && s[1] == '/' && leadingBackslash;
    if (network) {
        const size_t start = s.find_first_not_of('/');
        return start == std::string::npos ? NetworkRoot() : JoinPath(NetworkRoot(), s.substr(start));
    }
    const bool drive =
        s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
    if (drive || leadingBackslash) {
        const std::string root = DriveRoot(drive ? s[0] : 'c');
        // Skips the "X:" prefix and any run of slashes after it. "D:x" and "D:\x" therefore both
        // give x directly under the root of drive D.
        const size_t start = s.find_first_not_of('/', drive ? 2 : 0);
        return start == std::string::npos ? root : JoinPath(root, s.substr(start));
    }
    return s;
}

std::string FindEntryNoCase(std::string_view folder, std::string_view name) {
    const std::string dir = folder.empty() ? std::string(".") : std::string(folder);
    // The exact spelling wins and saves reading the folder.
    if (Exists(JoinPath(dir, name))) return std::string(name);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return {};
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view entry(e->d_name);
        // The order of readdir is not defined, so the smallest name in byte order is kept to make
        // the choice repeatable: "DATA" wins over "Data".
        if (SameName(entry, name) && (best.empty() || entry < best)) best = entry;
    }
    ::closedir(d);
    return best;
}

std::string ResolvePath(std::string_view text, std::string_view base) {
    if (text.empty()) return {};
    const std::string posix = ToPosixText(text);
    const bool trailing = posix.size() > 1 && posix.back() == '/';
    std::string current;
    if (posix.front() == '/')
        current = "/";
    else
        current = base.empty() ? CurrentFolder() : ToPosixText(base);
    // Once a component is missing this stays false, and the later ones are appended without a
    // look-up.
    bool found = true;
    size_t pos = 0;
    while (pos <= posix.size()) {
        size_t end = posix.find('/', pos);
        if (end == std::string::npos) end = posix.size();
        const std::string_view part = std::string_view(posix).substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            current = ParentOf(current);
            continue;
        }
        if (found) {
            const std::string entry = FindEntryNoCase(current, part);
            if (entry.empty())
                found = false;
            else {
                current = JoinPath(current, entry);
                continue;
            }
        }
        current = JoinPath(current, part);
    }
    // The check avoids a doubled slash when the walk ended at the root, as for "/x/../".
    if (trailing && current.back() != '/') current += '/';
    return current;
}

int32_t FileAttributes(std::string_view realPath) {
    const std::string path(realPath);
    struct stat st {};
    // stat follows links, so a link to a folder is reported as a folder.
    if (::stat(path.c_str(), &st) != 0) {
        if (::lstat(path.c_str(), &st) != 0) return -1;
        return faArchive; // a link that leads nowhere still shows as a file
    }
    int32_t attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    const size_t slash = path.find_last_of('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() > 1 && name[0] == '.' && name != "..") attr |= faHidden;
    if (!UserMayWrite(path)) attr |= faReadOnly;
    return attr;
}

std::vector<TFoundFile> FindFiles(std::string_view maskWithFolder) {
    std::vector<TFoundFile> found;
    const std::string text(maskWithFolder);
    const size_t sep = text.find_last_of("/\\");
    // A drive prefix without separator ("C:*.INI") is a folder too.
    const size_t cut = sep != std::string::npos ? sep + 1 : (text.size() >= 2 && text[1] == ':' ? 2 : 0);
    const std::string mask = text.substr(cut);
    const std::string folder = cut == 0 ? CurrentFolder() : ResolvePath(text.substr(0, cut));
    // Text that ends in a separator has no name part and lists nothing.
    if (mask.empty()) return found;
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return found;
    while (const dirent* e = ::readdir(d)) {
        const std::string name(e->d_name);
        if (!MatchesMask(name, mask)) continue;
        // An entry that vanished since readdir returned it yields -1 and is left out.
        const int32_t attr = FileAttributes(JoinPath(folder, name));
        if (attr != -1) found.push_back({name, attr});
    }
    ::closedir(d);
    std::sort(found.begin(), found.end(), [](const TFoundFile& a, const TFoundFile& b) {
        // Names equal after folding are ordered by their exact bytes, so the result does not
        // depend on the order on disk.
        const std::string fa = FoldCase(a.Name), fb = FoldCase(b.Name);
        return fa != fb ? fa < fb : a.Name < b.Name;
    });
    return found;
}

} // namespace win
