/*
 * Copies a shortcut's properties to and from a desktop entry file. OpenShortcut and SaveShortcut
 * both get the file from DesktopFile, which builds on FullPath, so the name and folder must be set
 * before either is called.
 */
#include "core/WinShortcut.h"

#include "platform/rtl/Strings.h"
#include "platform/win/DesktopEntry.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/WinPaths.h"

namespace {

bool EndsWithLnk(const std::string& name) {
    // The size test keeps the subtraction from wrapping on names shorter than four characters.
    return name.size() >= 4 && vcl::SameText(std::string_view(name).substr(name.size() - 4), ".lnk");
}

std::string WithoutLnk(const std::string& name) {
    return EndsWithLnk(name) ? name.substr(0, name.size() - 4) : name;
}

} // namespace

void TWinShortcut::SetShortcutFileName(const std::string& Value) {
    FShortcutFileName = EndsWithLnk(Value) ? Value : Value + ".LNK";
}

void TWinShortcut::SetShortcutPath(const std::string& Value) {
    // An empty folder becomes "\", which FullPath treats as a set path.
    FShortcutPath = !Value.empty() && Value.back() == '\\' ? Value : Value + "\\";
}

void TWinShortcut::SetSpecialFolder(int32_t Value) {
    FSpecialFolder = Value;
    // FullPath prefers a stored path, so it must be cleared for the folder number to count.
    FShortcutPath.clear();
}

std::string TWinShortcut::FullPath() const {
    if (!FShortcutPath.empty()) return FShortcutPath + FShortcutFileName;
    // A folder the shell cannot give is an error, never the current folder.
    const std::string folder = win::SpecialFolderPath(FSpecialFolder);
    if (folder.empty())
        throw EOleSysError("The special folder " + std::to_string(FSpecialFolder) + " has no path");
    return folder + "/" + FShortcutFileName;
}

std::string TWinShortcut::DesktopFile() const {
    // "C:\Links\App.LNK" becomes "C:\Links\App.desktop" before it is resolved.
    return win::ResolvePath(WithoutLnk(FullPath()) + ".desktop");
}

void TWinShortcut::OpenShortcut() {
    const std::string file = DesktopFile();
    const std::optional<win::TShellLinkData> link = win::ReadDesktopEntry(file);
    if (!link) throw EOleSysError("Cannot read the shell link " + file);
    // Fields change only after a successful read, so a failure leaves them as they were.
    Target = link->Target;
    Arguments = link->Arguments;
    Description = link->Description;
    WorkingDirectory = link->WorkingDirectory;
    IconFile = link->IconFile;
    IconIndex = link->IconIndex;
    RunWindow = link->ShowCommand;
    // The low byte is the key, the high byte the modifiers: 0x0641 gives key 0x41 with control and
    // alt (2 + 4).
    HotKey = link->HotKey & 0xFF;
    HotKeyModifiers = THKModifiers::FromFlags(static_cast<uint8_t>(link->HotKey >> 8));
}

void TWinShortcut::SaveShortcut() {
    const std::string file = DesktopFile();
    win::TShellLinkData link;
    link.Target = Target;
    link.IconFile = IconFile;
    link.IconIndex = IconIndex;
    link.Description = Description;
    link.WorkingDirectory = WorkingDirectory;
    link.Arguments = Arguments;
    link.ShowCommand = RunWindow;
    link.HotKey = static_cast<uint16_t>(HotKeyModifiers.Flags() * 256 + (HotKey & 0xFF));
    std::string name = WithoutLnk(FShortcutFileName);
    // The entry's name drops any folder part, with either slash.
    if (const size_t cut = name.find_last_of("\\/"); cut != std::string::npos) name = name.substr(cut + 1);
    std::string error;
    if (!win::WriteDesktopEntry(file, name, link, error))
        throw EOleSysError("Cannot write the shell link " + file + ": " + error);
}
