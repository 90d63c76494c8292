/*
 * Holds the program's INI in memory for the whole run: changes reach the disk when UpdateMemINI
 * succeeds, and the form-positions file takes the INI's path with another extension.
 */
#include "tools/serilink/NetUtils.h"

#include "platform/app/Dialogs.h"
#include "tools/serilink/Settings.h"

#include <filesystem>

namespace serilink {

TNetUtil* NetUtil = nullptr;

TNetUtil::TNetUtil(const std::string& ProgramFile, const std::string& CurrentDir)
    : FIni(SettingsFileName(ProgramFile, CurrentDir)) {}

std::string TNetUtil::PositionsFile() const {
    return std::filesystem::path(SettingsFile()).replace_extension(".fps").string();
}

bool TNetUtil::UpdateMemINI() {
    if (FIni.UpdateFile()) return true;
    vcl::ShowMessage("Cannot save settings: " + FIni.LastError());
    return false;
}

} // namespace serilink
