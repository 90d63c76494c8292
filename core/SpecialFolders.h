// The shell's special folders of the system and the temporary folder (real paths, see
// platform/win/ShellFolders.h for where each one lies).
#pragma once

#include <string>

// The special folders, each standing for one shell folder number.
enum TFolderID {
    fiBitBucket,
    fiControls,
    fiDesktop,
    fiDesktopDir,
    fiDrives,
    fiFonts,
    fiNetHood,
    fiNetwork,
    fiPersonal,
    fiPrinters,
    fiPrograms,
    fiRecent,
    fiSendTo,
    fiStartMenu,
    fiStartUp,
    fiTemplates,
    fiAppData,
    fiAppDataLocal,
    fiAppDataCommon,
    fiWindows,
    fiSystem,
    fiProgramFiles,
    fiMyPictures,
};

// The shell folder number of a folder.
int FolderCSIDL(TFolderID folder);

// The real path of a special folder without trailing separator ("/" stays "/"); "" when it cannot be
// found. When the shell gives none: fiAppDataLocal and fiAppDataCommon fall back to fiAppData,
// fiWindows and fiSystem to the Windows and system folders, fiProgramFiles to "ProgramFilesDir" of
// the machine registry key "Software\Microsoft\Windows\CurrentVersion", fiMyPictures to fiPersonal.
std::string GetFolder(TFolderID folder);

// The user's temporary folder with a trailing separator.
std::string GetTempDir();
