// TWinShortcut: reads and writes shell links. The link keeps its Windows name ("NAME.LNK"); on disk
// it is the desktop entry "NAME.desktop" beside where the ".LNK" file would lie.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A failing link operation (the file cannot be read or written, or its folder cannot be found).
class EOleSysError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum THKModifier { hkShift, hkCtrl, hkAlt, hkExt };

// A set of THKModifier; the bits are the hot-key word's high-byte flags (shift 1, control 2, alt 4,
// extended 8).
class THKModifiers {
public:
    THKModifiers() = default;
    THKModifiers(std::initializer_list<THKModifier> modifiers) {
        for (THKModifier m : modifiers)
            bits_ |= static_cast<uint8_t>(1u << m);
    }
    static THKModifiers FromFlags(uint8_t flags) {
        THKModifiers s;
        s.bits_ = flags & 0x0F;
        return s;
    }
    bool Contains(THKModifier m) const { return (bits_ >> m & 1u) != 0; }
    uint8_t Flags() const { return bits_; }
    bool operator==(const THKModifiers&) const = default;

private:
    uint8_t bits_ = 0;
};

class TWinShortcut {
public:
    std::string Arguments;
    std::string Description;
    uint16_t HotKey = 0; // virtual-key code
    THKModifiers HotKeyModifiers;
    std::string IconFile;
    int32_t IconIndex = 0;
    int32_t RunWindow = 1; // show command of the started program (SW_SHOWNORMAL)
    std::string Target;
    std::string WorkingDirectory;

    const std::string& ShortcutFileName() const { return FShortcutFileName; }
    // Appends ".LNK" unless the name ends in ".lnk" (any case).
    void SetShortcutFileName(const std::string& Value);
    const std::string& ShortcutPath() const { return FShortcutPath; }
    // Appends a backslash unless the folder ends in one.
    void SetShortcutPath(const std::string& Value);
    int32_t SpecialFolder() const { return FSpecialFolder; }
    // Stores the shell folder number and clears ShortcutPath.
    void SetSpecialFolder(int32_t Value);

    // Reads every property from the link file; EOleSysError when it cannot be read.
    void OpenShortcut();
    // Writes every property to the link file; EOleSysError when it cannot be written.
    void SaveShortcut();

    // ShortcutPath, else the special folder's path with a trailing separator, + ShortcutFileName.
    // EOleSysError when the special folder has no path.
    std::string FullPath() const;
    // The file that holds the link on disk: FullPath resolved, its ".LNK" replaced by ".desktop".
    std::string DesktopFile() const;

private:
    std::string FShortcutFileName;
    std::string FShortcutPath;
    int32_t FSpecialFolder = 0;
};
