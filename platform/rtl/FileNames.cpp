// File-name and file helpers on POSIX paths.
#include "platform/rtl/FileNames.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

namespace {
// Splits POSIX path text into folder, name and extension, and wraps the system calls that test,
// stamp, create, delete and rename files. The text helpers work on characters alone and do not
// look at the disk; most of them rest on NameStart, which gives the index just behind the last
// delimiter, or 0 without one. The disk helpers report failure through their results, not by
// exceptions. ForceDirectories joins both halves: it cuts the path with the text helpers and tests
// each level with DirectoryExists.
size_t NameStart(std::string_view fileName) {
    const size_t p = fileName.rfind(PathDelim);
    return p == std::string_view::npos ? 0 : p + 1;
}
} // namespace

std::string ExtractFilePath(std::string_view fileName) {
    return std::string(fileName.substr(0, NameStart(fileName)));
}

std::string ExtractFileDir(std::string_view fileName) {
    const size_t start = NameStart(fileName);
    if (start == 0) return {};
    // For "/usr/lib" start is 5, which gives "/usr"; for "/usr" it is 1, and the root's own
    // delimiter stays.
    return std::string(fileName.substr(0, start == 1 ? 1 : start - 1));
}

std::string ExtractFileName(std::string_view fileName) {
    return std::string(fileName.substr(NameStart(fileName)));
}

std::string ExtractFileExt(std::string_view fileName) {
    const size_t start = NameStart(fileName);
    const size_t dot = fileName.rfind('.');
    // A dot before start belongs to a folder: "a.b/c" has no extension.
    return (dot == std::string_view::npos || dot < start) ? std::string() : std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view ext) {
    const size_t start = NameStart(fileName);
    size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot < start) dot = fileName.size();
    return std::string(fileName.substr(0, dot)) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string r(path);
    if (r.empty() || r.back() != PathDelim) r.push_back(PathDelim);
    return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string r(path);
    // The length test keeps the root "/" from becoming empty.
    if (r.size() > 1 && r.back() == PathDelim) r.pop_back();
    return r;
}

void FileStamp(const std::string& fileName, int64_t& size, int64_t& time) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        size = time = -1;
        return;
    }
    size = static_cast<int64_t>(st.st_size);
    time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool FileExists(const std::string& fileName) {
    struct stat st {};
    return !fileName.empty() && ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& dir) {
    struct stat st {};
    return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    const std::string path = ExcludeTrailingPathDelimiter(dir);
    if (DirectoryExists(path)) return true;
    const std::string parent = ExtractFileDir(path);
    // Parents are made first; the recursion ends at an existing folder, at an empty parent
    // (relative path) or at the root, which is its own parent.
    if (!parent.empty() && parent != path && !ForceDirectories(parent)) return false;
    // EEXIST can mean that another process just made the folder, or that a file has the name, so
    // the kind is checked again.
    return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(path));
}

bool DeleteFile(const std::string& fileName) {
    return ::unlink(fileName.c_str()) == 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
    struct stat st {};
    // rename() would silently replace an existing file. lstat does not follow links, so a dangling
    // link counts as existing too.
    if (::lstat(newName.c_str(), &st) == 0) return false;
    return ::rename(oldName.c_str(), newName.c_str()) == 0;
}

std::string GetCurrentDir() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

} // namespace vcl
