// Shell links as freedesktop desktop entries ("NAME.desktop"): what a Windows link holds, written as
// an application entry whose Exec line starts the target with its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win {

// The properties of a shell link.
struct TShellLinkData {
    std::string Target;           // the program or file started
    std::string Arguments;        // Windows command-line text
    std::string Description;      // Comment=
    std::string WorkingDirectory; // Path=
    std::string IconFile;         // Icon=
    int32_t IconIndex = 0;
    int32_t ShowCommand = 1; // SW_SHOWNORMAL
    uint16_t HotKey = 0;     // modifier flags x 256 + virtual-key code
};

// Splits a Windows command line into its arguments (the rules of the Windows C run time: blanks
// separate, double quotes group, backslashes escape only before a quote, "" inside quotes is a quote).
std::vector<std::string> SplitWindowsCommandLine(const std::string& text);

// The Exec value of arguments, each quoted as the desktop-entry rules ask ("%" doubled), before the
// key file's own escapes.
std::string DesktopExecLine(const std::vector<std::string>& arguments);
// The arguments of an Exec value as written by DesktopExecLine (after the key file's escapes are undone).
std::vector<std::string> ParseDesktopExecLine(const std::string& exec);

// Writes the link as a desktop entry (atomically: a temporary file renamed over the old one). Name is
// the entry's display name. Windows-style Target, WorkingDirectory and IconFile are resolved to real
// paths. False with the reason in error when the file cannot be written.
bool WriteDesktopEntry(const std::string& path, const std::string& name, const TShellLinkData& link,
                       std::string& error);
// Reads a desktop entry written by WriteDesktopEntry (or any application entry); nothing when the file
// cannot be read or has no [Desktop Entry] group.
std::optional<TShellLinkData> ReadDesktopEntry(const std::string& path);

} // namespace win
