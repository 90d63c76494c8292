/*
 * Builds backup file names from a machine name and serial text, writes up to three offset lists
 * into one such file, reads them back, and finds the files again. Saving and restoring note each
 * list's current file name first and set it again afterwards, so a backup never becomes the file a
 * list is bound to. BackupFileName and ListBackups both pass the machine name through
 * SafeMachineName, so a change to that mapping affects writing and searching together. No state is
 * held between calls.
 */
#include "core/OffsetBackup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/FileUtils.h"
#include "core/GeneralUtils.h"
#include "core/NetUtils.h"
#include "core/SpecialFolders.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

namespace fs = std::filesystem;

namespace OffsetBackup {

std::string SafeMachineName(const std::string& MachineName) {
    std::string result = MachineName;
    for (char& c : result)
        if (c == '/' || c == '\\' || c == ':') c = '_';
    // The search restarts at the front after each replacement and ends because "__" holds no dot.
    // "A/..\B" is "A_.._B" by now and becomes "A____B"; "..." becomes "__.", since a single dot
    // may stay.
    for (std::size_t at = result.find(".."); at != std::string::npos; at = result.find(".."))
        result.replace(at, 2, "__");
    return result;
}

std::string BackupFileName(const std::string& MachineName, const std::string& SerialText) {
    const std::string name = SafeMachineName(MachineName);
    const std::string safe = SafeSerialNumber(SerialText);
    // The serial may arrive as typed or already made safe, so the starting text is compared in
    // both forms. An empty serial also drops the underscore, giving "Mill.MOF" rather than
    // "Mill_.MOF".
    if (safe.empty() || SerialText == kNoSerial || safe == SafeSerialNumber(kNoSerial)) return name + ".MOF";
    return name + "_" + safe + ".MOF";
}

std::string BackupFolder() {
    std::string folder = NetUtil != nullptr ? NetUtil->AppDataAllUsers() : GetFolder(fiAppDataCommon);
    folder = win::ResolvePath(folder + "/Morvane/");
    // The slash must be in place before "Cutvane6/" is joined on, or the two folder names would
    // run together.
    if (folder.empty() || folder.back() != '/') folder += '/';
    if (NetUtil != nullptr && NetUtil->isThisCutvane6()) folder = win::ResolvePath(folder + "Cutvane6/");
    if (folder.back() != '/') folder += '/';
    std::error_code ec;
    // With an error code the call does not throw, and the path is returned even when the folder
    // could not be created.
    fs::create_directories(folder, ec);
    return folder;
}

bool BackupOffsetsTo(const std::string& FileName, TWorkOffsets* Work, TToolOffsets* Tools,
                     TToolOffsets* Library, std::string& Error) {
    Error.clear();
    // Checked before any list is touched, so a refusal leaves all three as they were.
    if (!ICanWriteToThisFile(FileName)) {
        Error = "Cannot write to: " + FileName + " Check permissions !";
        return false;
    }
    bool ok = true;
    if (Work != nullptr) {
        const std::string own = Work->CurrentFile();
        // SaveTo stands left of && so that it runs even after an earlier list failed. False
        // therefore means at least one save failed, while the others may be in the file.
        ok = Work->SaveTo(FileName, "WORKOFFSETS") && ok;
        Work->SetCurrentFile(own);
    }
    if (Tools != nullptr) {
        const std::string own = Tools->CurrentFile();
        ok = Tools->SaveTo(FileName, "TOOLS") && ok;
        Tools->SetCurrentFile(own);
    }
    if (Library != nullptr) {
        const std::string own = Library->CurrentFile();
        ok = Library->SaveTo(FileName, "LIBRARY") && ok;
        Library->SetCurrentFile(own);
    }
    if (!ok) Error = "Cannot write to: " + FileName + " Check permissions !";
    return ok;
}

bool RestoreOffsetsFrom(const std::string& FileName, TWorkOffsets* Work, TToolOffsets* Tools,
                        TToolOffsets* Library) {
    const std::string path = win::ResolvePath(FileName);
    // The result reports only whether the file was found, not what its sections held.
    if (path.empty() || !vcl::FileExists(path)) return false;
    if (Work != nullptr) {
        const std::string own = Work->CurrentFile();
        Work->LoadFrom(path, "WORKOFFSETS");
        Work->SetCurrentFile(own);
    }
    if (Tools != nullptr) {
        const std::string own = Tools->CurrentFile();
        Tools->LoadFrom(path, "TOOLS", true);
        Tools->SetCurrentFile(own);
    }
    if (Library != nullptr) {
        const std::string own = Library->CurrentFile();
        Library->LoadFrom(path, "LIBRARY", true);
        Library->SetCurrentFile(own);
    }
    return true;
}

bool CopyBackup(const std::string& Source, const std::string& Folder, const std::string& Name,
                std::string& Target) {
    std::string folder = win::ResolvePath(Folder);
    // Even the root folder works: "/" becomes empty here and the next line puts the slash back.
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    Target = folder + "/" + Name;
    const std::string temp = Target + ".tmp";
    std::error_code ec;
    // The copy goes to a temporary name in the same folder and is renamed when complete, so a copy
    // that breaks off leaves an existing backup under Target intact.
    fs::copy_file(win::ResolvePath(Source), temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, Target, ec);
    if (ec) {
        // This reuses ec and overwrites the first error, which is why the result below is a plain
        // false.
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool NormaliseSerial(std::string& Serial) {
    std::string s = vcl::UpperCase(vcl::Trim(Serial));
    // Blanks of the mask are shown as "_".
    while (!s.empty() && s.back() == '_')
        s.pop_back();
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Seven to ten characters are one letter, five digits, the slash and up to three digits, so
    // "h12345/6__" is accepted as "H12345/6" and "H12345/" also passes. The length is tested first
    // because s[0] and s[6] need it. Serial is changed only on success.
    if (s.size() < 7 || s.size() > 10 || s[0] < 'A' || s[0] > 'Z' || s[6] != '/') return false;
    for (int i = 1; i <= 5; ++i)
        if (!digit(s[i])) return false;
    for (std::size_t i = 7; i < s.size(); ++i)
        if (!digit(s[i])) return false;
    Serial = s;
    return true;
}

namespace {

// Mask is joined directly to Folder, so Folder must be empty or end in a separator.
std::vector<std::string> Listed(const std::string& Folder, const std::string& Mask) {
    vcl::TStringList list;
    GetFiles(&list, Folder + Mask, true);
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list[i]);
    return names;
}

} // namespace

TBackupListing ListBackups(const std::string& Folder, const std::string& MachineName,
                           const std::string& SafeSerial, bool ShowAll) {
    TBackupListing result;
    std::string folder = Folder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    const std::string machine = SafeMachineName(MachineName);
    if (!ShowAll) {
        result.Names = Listed(folder, machine + ".MOF");
        // The underscore in the mask keeps a machine named MILL from listing MILL2.MOF.
        for (std::string& name : Listed(folder, machine + "_*.MOF"))
            result.Names.push_back(std::move(name));
    }
    if (result.Names.empty()) {
        result.ShowAll = true;
        result.Names = Listed(folder, "*.MOF");
    }
    std::sort(result.Names.begin(), result.Names.end());
    // unique() drops only neighbouring duplicates, so it depends on the sort above.
    result.Names.erase(std::unique(result.Names.begin(), result.Names.end()), result.Names.end());
    if (result.Names.empty()) return result;
    result.Selected = 0;
    // The first name stays selected when the serial is empty or matches nothing; -1 is left only
    // for an empty listing.
    const std::string serial = vcl::UpperCase(SafeSerial);
    if (!serial.empty())
        for (std::size_t i = 0; i < result.Names.size(); ++i)
            if (result.Names[i].find(serial) != std::string::npos) {
                result.Selected = static_cast<int>(i);
                break;
            }
    return result;
}

std::string ResolveBackup(const std::string& Folder, const std::string& Name) {
    std::string folder = Folder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    const std::string path = win::ResolvePath(folder + Name);
    return !path.empty() && vcl::FileExists(path) ? path : std::string();
}

} // namespace OffsetBackup
