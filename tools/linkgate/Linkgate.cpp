#include "Linkgate.h"

#include "controllers/TrioSettings.h"
#include "controllers/mainConnector.h"
#include "platform/app/Application.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/WinPaths.h"

namespace linkgate {

std::string ControllerSettingsFile() {
    return win::ResolvePath(win::ProgramDataDir() + "/Cutvane6.ini");
}

int RunLinkgate() {
    std::string address, prefix;
    {
        // Read once and let go: the program changes no settings file.
        vcl::TMemIniFile settings(ControllerSettingsFile());
        address = TrioControllerAddress(settings);
        prefix = TrioSubnetPrefix(settings);
    }
    TfrmMain window(address, prefix);
    // Continue, Escape and the title bar's close button all end the program.
    QObject::connect(&window, &QDialog::finished, [] { vcl::Application.Terminate(); });
    window.show();
    return vcl::Application.Run();
}

} // namespace linkgate
