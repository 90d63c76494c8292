/*
 * Works out each folder path from the environment and the user-dirs file on every call; nothing is
 * cached here. SpecialFolderPath asks Lookup for the path and hands a non-empty one to Made, which
 * creates it when it lies in the user's area. CutvaneRoot and UserHome underlie most choices: with
 * a root set, HOME, TMPDIR and XDG folders outside it give way to defaults below it. Folder
 * creation errors are ignored, so a returned path does not prove that the folder exists.
 */
#include "platform/win/ShellFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace win {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string StripTrailingSlashes(std::string path) {
    // The size test keeps the file system root: "///" ends as "/", while an empty string stays
    // empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// True when path is root or lies below it (as text, after normalisation).
bool IsInside(const std::string& path, const std::string& root) {
    const fs::path p = fs::path(path).lexically_normal();
    const fs::path r = fs::path(root).lexically_normal();
    // The relative path shows the relation: with root "/r", "/r" gives ".", "/r/a" gives "a" and
    // "/r2" gives "../r2". A plain prefix test would wrongly accept "/r2". The result is empty
    // when only one of the two is absolute.
    auto rel = p.lexically_relative(r);
    return !rel.empty() && *rel.begin() != "..";
}

// An environment folder when it is absolute and allowed under CUTVANE_ROOT, else the fallback.
std::string FolderFromEnv(const char* name, const std::string& fallback) {
    std::string value = StripTrailingSlashes(Env(name));
    // A relative value would depend on the current directory, so it is treated as unset.
    if (value.empty() || value.front() != '/') return fallback;
    const std::string root = CutvaneRoot();
    // The fallback is returned unchecked, so callers must pass one that already lies below the
    // root.
    if (!root.empty() && !IsInside(value, root)) return fallback;
    return value;
}

std::string DataHome() {
    return FolderFromEnv("XDG_DATA_HOME", UserHome() + "/.local/share");
}

std::string StateHome() {
    return FolderFromEnv("XDG_STATE_HOME", UserHome() + "/.local/state");
}

// A folder of CONFIG/user-dirs.dirs (lines like XDG_DOCUMENTS_DIR="$HOME/Documents"), or the
// default below the home folder.
std::string UserDir(const char* key, const char* defaultName) {
    const std::string home = UserHome();
    const std::string fallback = home + "/" + defaultName;
    std::ifstream in(UserConfigHome() + "/user-dirs.dirs");
    const std::string prefix = std::string(key) + "=";
    std::string line;
    while (std::getline(in, line)) {
        // The key must start the line, so commented or indented entries are passed over. The first
        // matching line decides; later ones are not read.
        if (line.rfind(prefix, 0) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading $HOME is expanded: with home "/home/u", "$HOME/Documents" becomes
        // "/home/u/Documents".
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        value = StripTrailingSlashes(value);
        // A folder equal to the home folder means "disabled" for the XDG tools; keep ours apart.
        if (value.empty() || value.front() != '/' || value == home) return fallback;
        const std::string root = CutvaneRoot();
        if (!root.empty() && !IsInside(value, root)) return fallback;
        return value;
    }
    return fallback;
}

// Folders below the home or CUTVANE_ROOT are made on first use, as the shell makes its own.
std::string Made(const std::string& folder) {
    const std::string root = CutvaneRoot();
    const std::string home = UserHome();
    // UserHome answers "/" when HOME is unusable, and every absolute path lies inside "/". Without
    // the first test, system folders such as /net would then be created.
    if ((home != "/" && IsInside(folder, home)) || (!root.empty() && IsInside(folder, root))) {
        std::error_code ec;
        fs::create_directories(folder, ec);
    }
    return folder;
}

std::string UnderRootOr(const char* sub, const char* systemFolder) {
    const std::string root = CutvaneRoot();
    return root.empty() ? std::string(systemFolder) : root + "/" + sub;
}

std::string Lookup(int shellFolder) {
    switch (shellFolder) {
    case sfDesktop:
    case sfDesktopDirectory:
        return UserDir("XDG_DESKTOP_DIR", "Desktop");
    case sfPersonal:
        return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    case sfMyPictures:
        return UserDir("XDG_PICTURES_DIR", "Pictures");
    case sfTemplates:
        return UserDir("XDG_TEMPLATES_DIR", "Templates");
    case sfAppData:
    case sfControls:
        return UserConfigHome();
    case sfLocalAppData:
        return StateHome();
    case sfPrinters:
        return UserConfigHome() + "/printers";
    case sfPrograms:
    case sfStartMenu:
        return DataHome() + "/applications";
    case sfStartUp:
        return UserConfigHome() + "/autostart";
    case sfRecent:
        return DataHome() + "/recent";
    case sfSendTo:
        return DataHome() + "/sendto";
    case sfBitBucket:
        return DataHome() + "/Trash";
    case sfFonts:
        return DataHome() + "/fonts";
    case sfCommonAppData:
        return CutvaneRoot().empty() ? DataHome() : CutvaneRoot() + "/common";
    case sfProgramFiles:
        return CutvaneRoot().empty() ? ProgramDataDir() : CutvaneRoot() + "/programs";
    case sfWindows:
        return UnderRootOr("windows", "/etc");
    case sfSystem:
        return UnderRootOr("windows/system32", "/usr/lib");
    case sfDrives:
        return UnderRootOr("drives", "/");
    case sfNetwork:
    case sfNetHood:
        return UnderRootOr("network", "/net");
    default:
        // An unlisted number gives an empty path, which SpecialFolderPath returns without trying
        // to create anything.
        return {};
    }
}

} // namespace

std::string CutvaneRoot() {
    return StripTrailingSlashes(Env("CUTVANE_ROOT"));
}

std::string UserHome() {
    const std::string root = CutvaneRoot();
    std::string home = StripTrailingSlashes(Env("HOME"));
    // With CUTVANE_ROOT=/r, HOME=/home/u yields "/r/home", while HOME=/r/u is kept. Defaults built
    // on this result therefore stay below the root.
    if (!root.empty() && (home.empty() || home.front() != '/' || !IsInside(home, root)))
        return root + "/home";
    if (home.empty() || home.front() != '/') return "/";
    return home;
}

std::string UserConfigHome() {
    return FolderFromEnv("XDG_CONFIG_HOME", UserHome() + "/.config");
}

std::string SpecialFolderPath(int shellFolder) {
    const std::string folder = Lookup(shellFolder);
    return folder.empty() ? folder : Made(folder);
}

std::string WindowsDirectory() {
    return SpecialFolderPath(sfWindows);
}

std::string SystemDirectory() {
    return SpecialFolderPath(sfSystem);
}

std::string TempDirectory() {
    const std::string root = CutvaneRoot();
    const std::string folder = FolderFromEnv("TMPDIR", root.empty() ? std::string("/tmp") : root + "/tmp");
    std::error_code ec;
    // Created directly, because Made would skip a folder outside both home and root, such as
    // /var/tmp/x.
    fs::create_directories(folder, ec);
    return folder;
}

std::string ProgramDataDir() {
    const std::string over = StripTrailingSlashes(Env("CUTVANE_DATA_DIR"));
    if (!over.empty()) return over;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // A program at /opt/x/bin/prog leads to /opt/x/share/cutvane6. If the link cannot be read, or
    // the program is not in a "bin" folder, the built-in path below is used.
    if (!ec && exe.parent_path().filename() == "bin") {
        const fs::path installed = exe.parent_path().parent_path() / "share" / "cutvane6";
        if (fs::is_directory(installed, ec)) return installed.string();
    }
    return StripTrailingSlashes(CV_DATA_DIR);
}

} // namespace win
