/*
 * Prepares a user's own directory from the program folder: it copies three files there and
 * rewrites the paths named in two of them. PrepareUserDirectory depends on its order, since the
 * INI edits apply to the files CopyProgramFile has just put in place. It stops at the first
 * failure with the reason in Error, and what was done until then stays. An empty directory name
 * stands for the root folder.
 */
#include "tools/netroster/UserDirectory.h"

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/win/FileAccess.h"
#include "platform/win/WinPaths.h"

#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <unistd.h>

namespace netroster {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsFile = "Netroster.ini";
constexpr const char* kDefaults = "Defaults";

std::string Reason(const std::error_code& ec) {
    return ec ? ec.message() : std::string("unknown error");
}

// Writes the INI whole (through a temporary file); false with the reason, naming the file.
bool Update(vcl::TMemIniFile& ini, std::string& Error) {
    if (ini.UpdateFile()) return true;
    Error = "Cannot write " + ini.FileName() + ": " + ini.LastError();
    return false;
}

} // namespace

TRosterSettings ReadRosterSettings(const std::string& ProgramFolder) {
    vcl::TMemIniFile ini(win::ResolvePath(InFolder(ProgramFolder, kSettingsFile)));
    TRosterSettings s;
    s.UseDefaults = ini.ReadBool(kDefaults, "Use Defaults", false);
    if (s.UseDefaults) s.DefaultDestination = ini.ReadString(kDefaults, "Default Destination", "");
    s.ShortcutName = ini.ReadString(kDefaults, "Default Shortcut Name", "Cutvane user");
    s.AutoMillSetup = ini.ReadBool(kDefaults, "AutoMillSetup", false);
    s.Auto3DSetup = ini.ReadBool(kDefaults, "Auto3DSetup", false);
    return s;
}

std::string ReduceDoubledBackslashes(std::string Path) {
    // Each pair loses one character and the search goes on behind the one kept, so a run is not
    // collapsed completely: four backslashes in a row become two.
    for (size_t at = Path.find("\\\\"); at != std::string::npos; at = Path.find("\\\\", at + 1))
        Path.erase(at, 1);
    return Path;
}

// An empty name gives the folder with a closing slash, the form used for directory entries:
// "/data/u" becomes "/data/u/".
std::string InFolder(const std::string& Folder, const std::string& Name) {
    return Folder + "/" + Name;
}

bool CopyProgramFile(const std::string& Source, const std::string& Target, std::string& Error) {
    const std::string source = win::ResolvePath(ReduceDoubledBackslashes(Source));
    const fs::path target = win::ResolvePath(ReduceDoubledBackslashes(Target));
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        Error = "Cannot copy " + source + ": the file does not exist";
        return false;
    }
    const std::string folder = target.parent_path().string();
    if (!win::UserMayCreateIn(folder)) {
        Error = "Cannot copy " + source + " to " + target.string() + ": the folder " + folder +
                " cannot be written";
        return false;
    }
    // Copied beside the target and renamed over it, so a read-only target is replaced too and a
    // failed copy leaves the old one.
    static thread_local std::mt19937 rng{std::random_device{}()};
    // Being in the target's own folder keeps the rename within one directory, so no second copy is
    // needed. The process id and random number make a clash between simultaneous copies unlikely.
    const fs::path temp =
        target.string() + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(rng() % 100000);
    if (!fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(temp, ec);
        Error = "Cannot copy " + source + " to " + target.string() + ": " + Reason(ec);
        return false;
    }
    // copy_file carries the source's permissions over, so a read-only original would give a
    // read-only copy; this grants the owner access again. A failure here does not stop the copy,
    // as the rename sets ec anew.
    fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    fs::rename(temp, target, ec);
    if (ec) {
        // Taken before the clean-up, because remove reuses ec.
        const std::string reason = Reason(ec);
        fs::remove(temp, ec);
        Error = "Cannot copy " + source + " to " + target.string() + ": " + reason;
        return false;
    }
    return true;
}

bool PrepareUserDirectory(const std::string& P, const std::string& D, std::string& Error) {
    const std::string files = InFolder(D, "CNC Files");
    std::error_code ec;
    if (!fs::is_directory(files, ec)) {
        if (!win::UserMayCreateIn(D.empty() ? std::string("/") : D)) {
            Error = "Cannot create the folder " + files + ": " + (D.empty() ? "/" : D) + " cannot be written";
            return false;
        }
        // create_directory also answers false for a folder that is already there, so one that
        // appeared since the check above is accepted. It makes a single level: D itself must
        // exist.
        if (!fs::create_directory(files, ec) && !fs::is_directory(files)) {
            Error = "Cannot create the folder " + files + ": " + Reason(ec);
            return false;
        }
    }
    // Files of these names already in D are replaced, so a repeated installation drops the changes
    // made to them.
    for (const char* name : {"Cutvane5.ini", "machine list.ini", "AllOffsets.OFF"})
        if (!CopyProgramFile(InFolder(P, name), InFolder(D, name), Error)) return false;

    vcl::TMemIniFile main(InFolder(D, "Cutvane5.ini"));
    const std::string offsets = InFolder(D, "AllOffsets.OFF");
    main.WriteString("Directories", "machine list file", InFolder(D, "machine list.ini"));
    main.WriteString("Directories", "XNC Folder", InFolder(D, ""));
    main.WriteString("Directories", "GNC Folder", InFolder(D, ""));
    main.WriteString("Directories", "FNC Folder", InFolder(files, ""));
    main.WriteString("EditForm", "FormatFile", InFolder(D, "Cutvane5.ini"));
    main.WriteString("Offsets", "Work Offset File", offsets);
    main.WriteString("Offsets", "Tool Offset File", offsets);
    main.WriteString("Offsets", "Library File", offsets);
    if (!Update(main, Error)) return false;

    vcl::TMemIniFile list(InFolder(D, "machine list.ini"));
    vcl::TStringList millers;
    list.ReadSection("Millers", millers);
    // Each listed machine gets this same value, so the user's list points back to the program
    // folder: P = "/opt/cut" gives "/opt/cut/config/".
    const std::string config = InFolder(ReduceDoubledBackslashes(P), "config/");
    for (int32_t i = 0; i < millers.Count(); ++i)
        list.WriteString("Millers", millers[i], config);
    return Update(list, Error);
}

} // namespace netroster
