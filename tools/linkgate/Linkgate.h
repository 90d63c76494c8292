// Linkgate: the Ethernet link set-up window on its own, as the program's only main window.
#pragma once

#include <string>

namespace linkgate {

// The milling program's settings INI beside the program, whose "Trio" section names the controller
// the window looks for.
std::string ControllerSettingsFile();

// Creates the set-up window as the main window and runs the message loop until the window closes;
// answers the loop's exit code.
int RunLinkgate();

} // namespace linkgate
