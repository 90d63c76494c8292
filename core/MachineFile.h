// The active machine's definition file as the link, the drivers and the fast editor write it back:
// one locator and one guarded, atomic write ("Control Type", "Com Port", "Tool Rack", the editor's
// lines and colour scheme).
#pragma once

#include <string>

// The file is found as the machine definition is read: the main INI's "Default Settings" "Active
// Machine", the machine list named by "directories" "machine list file" (a relative name lies in the
// program folder) and the list's "Millers" entry for the machine (a relative folder lies beside the
// list). Without an entry there is no file (""); with AllUsersDefault a missing entry means the
// all-users ConfigM folder and an empty one the entry of "ROUTER 4100 PRO" (the drivers' port write).
std::string ActiveMachineFile(bool AllUsersDefault = false);

// Writes Key := Value in Section of that file when the shared write test allows it; the file is
// replaced through a temporary file. False (nothing written, nothing shown) otherwise.
bool WriteActiveMachineValue(const std::string& Section, const std::string& Key, const std::string& Value,
                             bool AllUsersDefault = false);
