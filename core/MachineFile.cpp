/*
 * Finds the active machine's definition file through the main INI and the machine list, and
 * changes single values in it. The writer takes its path from the locator, and an empty path stops
 * it before any definition is opened.
 */
#include "core/MachineFile.h"

#include "core/FileUtils.h"
#include "core/NetUtils.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/WinPaths.h"

std::string ActiveMachineFile(bool AllUsersDefault) {
    if (NetUtil == nullptr || !NetUtil->MainIni) return {};
    vcl::TMemIniFile& ini = *NetUtil->MainIni;
    // The upper-cased name is used twice below, as the key in the machine list and as the base
    // name of the .ini file.
    const std::string machine = vcl::UpperCase(ini.ReadString("Default Settings", "Active Machine", ""));
    const std::string listText = vcl::UpperCase(ini.ReadString("directories", "machine list file", ""));
    if (machine.empty() || listText.empty()) return {};
    const std::string listPath = win::ResolvePath(listText, NetUtil->Get_app_path());
    vcl::TMemIniFile list(listPath);
    std::string folder;
    if (AllUsersDefault) {
        const std::string allUsers = win::SpecialFolderPath(win::sfCommonAppData) + "/Morvane/ConfigM/";
        folder = list.ReadString("Millers", machine, allUsers);
        if (folder.empty()) folder = list.ReadString("Millers", "ROUTER 4100 PRO", "");
    } else {
        folder = list.ReadString("Millers", machine, "");
        if (folder.empty()) return {};
    }
    // Folder names are Windows text; their case is resolved, not forced.
    folder = win::ToPosixText(folder);
    // With AllUsersDefault the folder can still be empty here. It then gets no slash, which would
    // make the path absolute, and the file is taken from beside the list.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return win::ResolvePath(folder + machine + ".ini", vcl::ExtractFilePath(listPath));
}

bool WriteActiveMachineValue(const std::string& Section, const std::string& Key, const std::string& Value,
                             bool AllUsersDefault) {
    const std::string file = ActiveMachineFile(AllUsersDefault);
    if (file.empty() || !ICanWriteToThisFile(file)) return false;
    vcl::TMemIniFile definition(file);
    // This changes the copy in memory; success depends on UpdateFile putting it on disk.
    definition.WriteString(Section, Key, Value);
    return definition.UpdateFile();
}
