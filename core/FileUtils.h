// Path normalisation, file listing and copying, unique file names, and the test whether the program
// may write a file or folder, with the warnings built on it.
//
// Paths may be given in Windows style ("\" separators, drive letters, mixed "/"): every routine
// resolves them with the system's one case rule (platform/win/WinPaths.h), so "MACHINES\QUILLBED.INI"
// finds machines/Quillbed.ini. Results that name real files are real paths.
#pragma once

#include <cstdint>
#include <string>

#include "core/SpecialFolders.h"
#include "platform/rtl/StringList.h"

// ---- Folders and paths ----------------------------------------------------------------------------

// True when the drive of the letter (A..Z, either case) is present: its folder (DriveRoot) exists.
bool DiskExists(char drive);

// Collapses every run of adjacent separators ("\\", "//", "\/") to its first one, then, when
// trailing is set and the path does not end in a separator, appends one: the path's last separator,
// or "\" when it has none. A path that started with "\\" (a network path) keeps its leading "\\".
// An empty path stays empty.
void ValidatePath(std::string& path, bool trailing);
std::string fValidatePath(std::string path, bool trailing);

// The file's last modification date and time in the user's locale format (date, blank, time); ""
// for a file that does not exist.
std::string GetFileDate(const std::string& fileName);

// The number formed by the digits at the end of the name (0 without; at most the last 18 digits),
// which are removed from the name. "PART12" gives 12 and leaves "PART".
int64_t ExtractFileValues(std::string& fileName);

// Makes path (expanded to a full real path) name no existing entry: while one exists under the case
// rule and the last number used is below 565535, the number at the end of the name (before the
// extension) is raised by one ("PathTestFile.txt" -> "PathTestFile1.txt" -> "PathTestFile2.txt").
void MakeUniqueFileName(std::string& path);

// ---- Write access ---------------------------------------------------------------------------------

// True when the program may write this file: its volume takes writes (unknown, fixed, network and
// RAM volumes; removable ones only with free space; never read-only media); its folder exists and
// the user may create files in it (a missing file is made there, and an existing one is replaced
// through a temporary file beside it); an existing file must also be writable for the user. The
// file is never opened, so probing cannot damage it. A folder is no file: false. The permission bits
// decide for root too (platform/win/FileAccess.h).
bool ICanWriteToThisFile(const std::string& fileName);

// True when a test file ("PathTestFile.txt", made unique) can be created in the folder, and was
// removed again. A folder without write permission gives false, for root too.
bool ICanWriteToThisPath(const std::string& folder);

// Warns when the system's maker folder in the all-users data folder cannot be written.
void CheckApplicationCanWriteToAppPath();

// False after a warning when ICanWriteToThisFile rejects the file; true without a message otherwise.
bool SufficientRightsWarning(const std::string& fileName);

// True when the file does not exist; otherwise asks whether to overwrite it, false only for No.
bool OkToOverwrite(const std::string& fileName);

// ---- File lists and copies (nothing happens for a null list) -------------------------------------

// Clears the list, then adds the upper-cased names (no folder) of every entry matching the mask
// (folders, and "." and ".." when the mask matches them, included).
void GetFiles(vcl::TStringList* list, const std::string& mask);
// The same without clearing first.
void GetMoreFiles(vcl::TStringList* list, const std::string& mask);
// Clears the list, then adds the names of matching entries whose attributes are not exactly
// "directory" (a read-only or hidden folder is listed); upper-cased when upperCase is set.
void GetFiles(vcl::TStringList* list, const std::string& mask, bool upperCase);
// Clears the list, then adds real folder of the mask (with trailing separator) + name for each
// matching entry that is not exactly a directory and not "." or ".."; the name upper-cased when
// upperCase is set.
void GetFilesKeepPath(vcl::TStringList* list, const std::string& mask, bool upperCase);

// Copies each file of the list to the target folder under its name (as the list writes it), skipping
// names that already exist there under the case rule; existing files are never overwritten. Each
// copy is written to a temporary file and renamed into place. Failures are not reported.
void CopyFiles(const vcl::TStringList* list, const std::string& targetFolder);

// Creates the folder part of the path (its last level only) when missing; true when the folder
// exists or was created.
bool ForceDirectory(const std::string& fileName);
