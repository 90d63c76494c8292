/*
 * Wraps the folder chooser so that the caller's folder is both the starting point and the result,
 * and refuses to browse for computers.
 */
#include "core/DirBrowse.h"

#include "platform/app/Dialogs.h"
#include "platform/win/WinPaths.h"

bool ShowBrowser(void*, const std::string& RootPath, const std::string& Caption, bool, std::string& Folder) {
    std::string chosen = Folder.empty() ? std::string() : win::ResolvePath(Folder);
    // Cleared once its value has been taken as the starting point, so a cancelled chooser leaves
    // it empty.
    Folder.clear();
    const std::string root = RootPath.empty() ? std::string() : win::ResolvePath(RootPath);
    if (vcl::SelectDirectory(Caption, root, chosen)) Folder = chosen;
    return !Folder.empty();
}

bool BrowseComputer(void*, const std::string&, std::string& ComputerName, bool) {
    ComputerName.clear();
    throw std::runtime_error("Unable open browse computer dialog");
}
