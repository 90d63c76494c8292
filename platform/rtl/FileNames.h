// File-name and file helpers on POSIX paths ("/" separates folders). Windows-style paths are resolved
// by platform/win before they get here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {

inline constexpr char PathDelim = '/';

// ExtractFilePath: up to and including the last "/" ("" without one). ExtractFileDir: the same
// without that "/" (unless it is the root). ExtractFileName: after the last "/".
std::string ExtractFilePath(std::string_view fileName);
std::string ExtractFileDir(std::string_view fileName);
std::string ExtractFileName(std::string_view fileName);
// ExtractFileExt: from the last "." of the name part, "." included ("" without one).
std::string ExtractFileExt(std::string_view fileName);
// ChangeFileExt: the name with its extension replaced by ext (which carries its "."; "" removes it).
std::string ChangeFileExt(std::string_view fileName, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);

// FileExists: a file (not a folder) is there. DirectoryExists: a folder is there.
bool FileExists(const std::string& fileName);
bool DirectoryExists(const std::string& dir);
// FileStamp: the file's size and modification time (nanoseconds); both -1 when it is not there.
// Two equal stamps mean the file has not been changed in between.
void FileStamp(const std::string& fileName, int64_t& size, int64_t& time);
// ForceDirectories: creates the folder and any missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& dir);
// DeleteFile/RenameFile: true on success; RenameFile refuses to replace an existing file.
bool DeleteFile(const std::string& fileName);
bool RenameFile(const std::string& oldName, const std::string& newName);
// GetCurrentDir: the process's current folder.
std::string GetCurrentDir();

} // namespace vcl
