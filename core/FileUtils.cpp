/*
 * Helpers for file names, write permissions, file lists and copying. Paths arrive as Windows-style
 * or native text and go through win::ResolvePath before the file system is asked, while names are
 * split off the text as given so their spelling survives. Several functions build on others: the
 * folder test tidies its path, picks an unused name and then creates a real file, and copying uses
 * the same naming step for its temporary files.
 */
#include "core/FileUtils.h"

#include "platform/app/Dialogs.h"
#include "platform/rtl/Strings.h"
#include "platform/win/FileAccess.h"
#include "platform/win/WinPaths.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <locale>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Folder part (with its separator) and name part of a path text of either style.
size_t NameStart(const std::string& path) {
    // Either separator counts. "C:\A\B.NC" gives 5; "C:B.NC" has no separator, so its name starts
    // after the colon at 2; a bare name gives 0.
    const size_t sep = path.find_last_of("\\/");
    if (sep != std::string::npos) return sep + 1;
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// Expects a resolved path with "/" separators. "/a/b" gives "/a", "/a" gives the root, and a name
// without a slash gives the current folder.
std::string FolderOf(const std::string& realPath) {
    const size_t slash = realPath.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : realPath.substr(0, slash);
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool EntryExists(const std::string& realPath) {
    std::error_code ec;
    // Looks at the entry itself and does not follow links, so a link whose target is gone still
    // counts as existing.
    return fs::exists(fs::symlink_status(realPath, ec));
}

// The real path of the folder part of a mask text, with a trailing "/".
std::string MaskFolder(const std::string& mask) {
    const size_t cut = NameStart(mask);
    return WithSlash(cut == 0 ? fs::current_path().string() : win::ResolvePath(mask.substr(0, cut)));
}

// Appends without clearing, which is what lets GetFiles and GetMoreFiles share it.
void AddMatching(vcl::TStringList& list, const std::string& mask) {
    for (const win::TFoundFile& found : win::FindFiles(mask))
        list.Add(vcl::UpperCase(found.Name));
}

} // namespace

bool DiskExists(char drive) {
    if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
    if (drive < 'A' || drive > 'Z') return false;
    std::error_code ec;
    return fs::is_directory(win::DriveRoot(drive), ec);
}

// Collapses runs of separators to their first character, so "C:\\A//B" becomes "C:\A/B". A leading
// "\\" marks a network path: it is collapsed like the rest and one backslash is put back at the
// end.
void ValidatePath(std::string& path, bool trailing) {
    if (path.empty()) return;
    const bool network = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
    std::string out;
    out.reserve(path.size() + 1);
    for (const char c : path)
        if (!(IsSeparator(c) && !out.empty() && IsSeparator(out.back()))) out += c;
    // The first character is kept in every case, so the text cannot be empty here. The added
    // separator copies the last one in use: "a/b" becomes "a/b/", while "AB" gets a backslash.
    if (trailing && !IsSeparator(out.back())) {
        const size_t last = out.find_last_of("\\/");
        out += last == std::string::npos ? '\\' : out[last];
    }
    if (network) out.insert(out.begin(), '\\');
    path = std::move(out);
}

std::string fValidatePath(std::string path, bool trailing) {
    ValidatePath(path, trailing);
    return path;
}

std::string GetFileDate(const std::string& fileName) {
    std::error_code ec;
    const auto stamp = fs::last_write_time(win::ResolvePath(fileName), ec);
    // A missing or unreadable file gives an empty text instead of an exception.
    if (ec) return {};
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(stamp));
    const std::tm local = *std::localtime(&t); // user-interface thread only
    std::ostringstream text;
    try {
        text.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
        // An unknown locale in the environment: the neutral format.
    }
    text << std::put_time(&local, "%x %X");
    return text.str();
}

// Cuts a trailing number off the text and returns it: "PART12" becomes "PART" and 12. Without
// trailing digits the text stays as it is and the result is 0. Leading zeros are lost, so "A007"
// gives 7.
int64_t ExtractFileValues(std::string& fileName) {
    size_t start = fileName.size();
    // At most 18 digits are taken, because any 18-digit number fits in an int64_t and std::stoll
    // cannot overflow.
    while (start > 0 && fileName.size() - start < 18 && fileName[start - 1] >= '0' &&
           fileName[start - 1] <= '9')
        --start;
    if (start == fileName.size()) return 0;
    const int64_t value = std::stoll(fileName.substr(start));
    fileName.erase(start);
    return value;
}

void MakeUniqueFileName(std::string& path) {
    const std::string real = win::ResolvePath(path);
    if (real.empty()) return;
    // The folder is the real one; the name keeps the spelling given, and is looked up under the case
    // rule, so "Part.txt" beside "PART1.TXT" goes on to "Part2.txt".
    const std::string folder = WithSlash(FolderOf(real));
    std::string name = path.substr(NameStart(path));
    // There is no file name to number here, so the result is simply the resolved path.
    if (name.empty() || name == "." || name == "..") {
        path = real;
        return;
    }
    int64_t number = 0;
    while (!win::FindEntryNoCase(folder, name).empty() && number < 565535) {
        const size_t dot = name.find_last_of('.');
        const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
        std::string stem = name.substr(0, name.size() - ext.size());
        // The number before the extension is raised: a taken "PART.NC" leads to "PART1.NC", and
        // "PART9.NC" to "PART10.NC". The extension is set aside first so that its digits, as in
        // ".bm2", are not counted.
        number = ExtractFileValues(stem) + 1;
        name = stem + std::to_string(number) + ext;
    }
    path = folder + name;
}

// Judges from drive type, folder and file rights without creating anything. Removable media must
// also have free space, and drive types not listed are refused.
bool ICanWriteToThisFile(const std::string& fileName) {
    if (fileName.empty()) return false;
    const std::string path = win::ResolvePath(fileName);
    switch (win::GetDriveType(path)) {
    case win::TDriveType::Unknown:
    case win::TDriveType::Fixed:
    case win::TDriveType::Remote:
    case win::TDriveType::RamDisk:
        break;
    case win::TDriveType::Removable:
        if (win::FreeBytes(path) <= 0) return false;
        break;
    default:
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Files are written through a temporary file renamed over the old one, so the folder must take a
    // new file even when the file exists.
    if (!win::UserMayCreateIn(FolderOf(path))) return false;
    // A new name needs just the folder right checked above; an existing entry must be a writable
    // file, not a directory.
    return !fs::exists(status) || (!fs::is_directory(status) && win::UserMayWrite(path));
}

// Checks rights first and then proves the answer by creating a file, since rights alone may not
// show a full or read-only medium.
bool ICanWriteToThisPath(const std::string& folder) {
    std::string test = fValidatePath(folder, true);
    const std::string real = win::ResolvePath(test);
    if (!win::UserMayCreateIn(real)) return false;
    test = real + "PathTestFile.txt";
    // Picks an unused name, so a file already called that is left alone.
    MakeUniqueFileName(test);
    // "x": create a new file only, never open one that is there.
    std::FILE* file = std::fopen(test.c_str(), "wx");
    if (file == nullptr) return false;
    std::fclose(file);
    std::error_code ec;
    // The answer is already known, so an error while removing the test file does not change it.
    fs::remove(test, ec);
    return true;
}

void CheckApplicationCanWriteToAppPath() {
    const std::string folder = GetFolder(fiAppDataCommon);
    if (!ICanWriteToThisPath(folder + "\\Morvane\\"))
        vcl::ShowMessage("This application must be able to write to the directory " + folder +
                         "\\Morvane\\ to be able to save configuration data. " +
                         "Please allow all users access to this directory.");
}

// Can be used directly as a condition before saving: the user has already been told when it
// returns false.
bool SufficientRightsWarning(const std::string& fileName) {
    if (ICanWriteToThisFile(fileName)) return true;
    vcl::MessageDlg("You do not have permissions to write to the file:\r" + fileName + "\r\n\r\n" +
                        "Re-run the program as Administrator",
                    vcl::mtWarning, {vcl::mbOK});
    return false;
}

bool OkToOverwrite(const std::string& fileName) {
    if (!EntryExists(win::ResolvePath(fileName))) return true;
    return vcl::MessageDlg("The file " + fileName + ", already exists.\r\rDo wish to overwrite it?",
                           vcl::mtConfirmation, vcl::mbYesNo) != vcl::mrNo;
}

// Replaces the list's contents with upper-case names; a null list is ignored.
void GetFiles(vcl::TStringList* list, const std::string& mask) {
    if (list == nullptr) return;
    list->Clear();
    AddMatching(*list, mask);
}

void GetMoreFiles(vcl::TStringList* list, const std::string& mask) {
    if (list == nullptr) return;
    AddMatching(*list, mask);
}

void GetFiles(vcl::TStringList* list, const std::string& mask, bool upperCase) {
    if (list == nullptr) return;
    list->Clear();
    for (const win::TFoundFile& found : win::FindFiles(mask))
        if (found.Attr != win::faDirectory) list->Add(upperCase ? vcl::UpperCase(found.Name) : found.Name);
}

void GetFilesKeepPath(vcl::TStringList* list, const std::string& mask, bool upperCase) {
    if (list == nullptr) return;
    list->Clear();
    // Worked out once for the whole mask, since the names found carry no folder. With upperCase
    // set, just the name is changed: altering the folder could make the path fail on a
    // case-sensitive file system.
    const std::string folder = MaskFolder(mask);
    for (const win::TFoundFile& found : win::FindFiles(mask)) {
        if (found.Attr == win::faDirectory || found.Name == "." || found.Name == "..") continue;
        list->Add(folder + (upperCase ? vcl::UpperCase(found.Name) : found.Name));
    }
}

// Copies files that the target folder lacks and skips the others, with names compared regardless
// of case. A file that fails is passed over and the loop goes on.
void CopyFiles(const vcl::TStringList* list, const std::string& targetFolder) {
    if (list == nullptr) return;
    const std::string target = WithSlash(win::ResolvePath(fValidatePath(targetFolder, true)));
    for (const std::string& item : *list) {
        const std::string name = item.substr(NameStart(item));
        if (name.empty() || !win::FindEntryNoCase(target, name).empty()) continue;
        // The data goes to a temporary name first, ".A.NC.copy" for "A.NC", so a half-copied file
        // does not appear under its final name.
        std::string temp = target + "." + name + ".copy";
        MakeUniqueFileName(temp);
        std::error_code ec;
        // The target is looked up again because a file of that name may have appeared during the
        // copy, and a rename would replace it.
        if (fs::copy_file(win::ResolvePath(item), temp, fs::copy_options::none, ec) &&
            win::FindEntryNoCase(target, name).empty())
            fs::rename(temp, target + name, ec);
        // Clears up after a failed or abandoned copy; after a successful rename there is nothing
        // left under this name.
        fs::remove(temp, ec);
    }
}

// Takes a file name and makes its folder: "C:\A\B.NC" needs "C:\A". A last part without a
// separator after it is taken as the file and not created.
bool ForceDirectory(const std::string& fileName) {
    const size_t cut = NameStart(fileName);
    if (cut == 0) return true; // no folder part: the current folder
    const std::string folder = win::ResolvePath(fileName.substr(0, cut));
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    // Creates one level, so a missing parent makes this fail. The check that follows gives the
    // answer, so a folder created by someone else in the meantime also counts as success.
    fs::create_directory(folder, ec);
    return fs::is_directory(folder, ec);
}
