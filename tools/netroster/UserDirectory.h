// The network-user set-up without a window: its own settings, and the user directory made from the
// program folder (the main INI, the machine list and the offsets copied and pointed at it).
#pragma once

#include <string>

namespace netroster {

// "Netroster.ini" section "Defaults" of the program folder.
struct TRosterSettings {
    bool UseDefaults = false;
    std::string DefaultDestination; // read only when UseDefaults is set
    std::string ShortcutName = "Cutvane user";
    bool AutoMillSetup = false;
    bool Auto3DSetup = false;
};
TRosterSettings ReadRosterSettings(const std::string& ProgramFolder);

// Every doubled backslash reduced to one.
std::string ReduceDoubledBackslashes(std::string Path);
// Folder + separator + name; an empty folder (a root whose separator was taken off) gives "/" + name.
std::string InFolder(const std::string& Folder, const std::string& Name);

// Copies a file, replacing the target (a read-only one too), and leaves the target writable. The
// source is found whatever the case of its name. False with the reason, naming the file, in Error.
bool CopyProgramFile(const std::string& Source, const std::string& Target, std::string& Error);

// The files of user directory D made from program folder P: the folder "CNC Files", the copies of
// "Cutvane5.ini", "machine list.ini" and "AllOffsets.OFF", the main INI's eight keys and the machine
// list's millers. Stops at the first step that fails: false with the reason, naming the file.
bool PrepareUserDirectory(const std::string& P, const std::string& D, std::string& Error);

} // namespace netroster
