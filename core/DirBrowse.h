// Folder browsing: the folder chooser of the dialog service, and the network computer chooser, which
// this system cannot offer.
#pragma once

#include <stdexcept>
#include <string>

// The folder chooser, captioned Caption, rooted at RootPath when given, starting at Folder. On return
// Folder is the chosen folder, or empty when cancelled; true when a folder was chosen. The owner is
// disabled while the chooser is up, as every modal dialog does; NetworkOnly cannot be honoured here
// and gives the plain folder chooser.
bool ShowBrowser(void* OwnerHandle, const std::string& RootPath, const std::string& Caption, bool NetworkOnly,
                 std::string& Folder);

// There is no network neighbourhood here: raises "Unable open browse computer dialog".
bool BrowseComputer(void* OwnerHandle, const std::string& Title, std::string& ComputerName, bool NewStyle);
