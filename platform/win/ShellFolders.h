// The shell's special folders, mapped to the XDG folders of the user (or to CUTVANE_ROOT).
#pragma once

#include <string>

namespace win {

// Shell folder numbers, as Windows numbers them.
enum TShellFolder : int {
    sfDesktop = 0x00,
    sfPrograms = 0x02,
    sfControls = 0x03,
    sfPrinters = 0x04,
    sfPersonal = 0x05,
    sfStartUp = 0x07,
    sfRecent = 0x08,
    sfSendTo = 0x09,
    sfBitBucket = 0x0A,
    sfStartMenu = 0x0B,
    sfDesktopDirectory = 0x10,
    sfDrives = 0x11,
    sfNetwork = 0x12,
    sfNetHood = 0x13,
    sfFonts = 0x14,
    sfTemplates = 0x15,
    sfAppData = 0x1A,
    sfLocalAppData = 0x1C,
    sfCommonAppData = 0x23,
    sfWindows = 0x24,
    sfSystem = 0x25,
    sfProgramFiles = 0x26,
    sfMyPictures = 0x27,
};

// The real folder of a shell folder number, without trailing separator; "" for a number not listed.
// Folders below the user's home or below CUTVANE_ROOT are created when missing (as the shell creates
// its folders); system folders are not.
//
// HOME, DATA, CONFIG, STATE are $HOME, $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_STATE_HOME (defaults
// ~/.local/share, ~/.config, ~/.local/state); DOCUMENTS, DESKTOP, PICTURES, TEMPLATES come from
// CONFIG/user-dirs.dirs, defaults ~/Documents, ~/Desktop, ~/Pictures, ~/Templates.
// With CUTVANE_ROOT (R) set every folder lies under R: a variable that points outside R is replaced by
// its default below R/home.
//
//   number                          without CUTVANE_ROOT          with CUTVANE_ROOT = R
//   sfDesktop, sfDesktopDirectory   DESKTOP                       (same rule, below R)
//   sfPersonal                      DOCUMENTS
//   sfMyPictures                    PICTURES
//   sfTemplates                     TEMPLATES
//   sfAppData                       CONFIG
//   sfLocalAppData                  STATE
//   sfControls                      CONFIG (the settings)
//   sfPrinters                      CONFIG/printers
//   sfPrograms, sfStartMenu         DATA/applications (menu entries)
//   sfStartUp                       CONFIG/autostart
//   sfRecent                        DATA/recent
//   sfSendTo                        DATA/sendto
//   sfBitBucket                     DATA/Trash
//   sfFonts                         DATA/fonts
//   sfCommonAppData                 DATA                          R/common
//   sfProgramFiles                  ProgramDataDir()              R/programs
//   sfWindows                       /etc                          R/windows
//   sfSystem                        /usr/lib                      R/windows/system32
//   sfDrives                        /                             R/drives
//   sfNetwork, sfNetHood            /net                          R/network
// The all-users data folder of the system is therefore DATA/Morvane, or R/common/Morvane.
std::string SpecialFolderPath(int shellFolder);

// The Windows folder and the system folder, as sfWindows and sfSystem.
std::string WindowsDirectory();
std::string SystemDirectory();

// The temporary folder, without trailing separator: $TMPDIR (default /tmp); R/tmp with CUTVANE_ROOT
// set unless TMPDIR lies below R. Created when missing.
std::string TempDirectory();

// The "folder beside the program", where the shipped data lies, without trailing separator:
// $CUTVANE_DATA_DIR when set; else <prefix>/share/cutvane6 when the program runs from <prefix>/bin
// and that folder exists; else data/ of the source tree this program was built from.
std::string ProgramDataDir();

// CUTVANE_ROOT without trailing separator, "" when unset or empty.
std::string CutvaneRoot();

// The user's home and configuration folder under the rules above (CONFIG is where per-user
// settings and the per-user registry go).
std::string UserHome();
std::string UserConfigHome();

} // namespace win
