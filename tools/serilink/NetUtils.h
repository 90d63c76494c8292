// serilink::TNetUtil: the communicator's own settings module: its INI file (named after the program,
// in the folder it was started in) held in memory and written back on demand, and the form-positions
// file beside it.
#pragma once

#include "platform/rtl/IniFiles.h"

#include <string>

namespace serilink {

class TNetUtil {
public:
    // ProgramFile: the running program; CurrentDir: the folder it was started in ("" for its own).
    TNetUtil(const std::string& ProgramFile, const std::string& CurrentDir);

    vcl::TMemIniFile& Ini() { return FIni; }
    const std::string& SettingsFile() const { return FIni.FileName(); }
    // The settings file's name with ".fps".
    std::string PositionsFile() const;
    // Writes the INI; a failure is told once in a message and the program goes on.
    bool UpdateMemINI();

private:
    vcl::TMemIniFile FIni;
};

// The program's settings module, set by the program file for the run.
extern TNetUtil* NetUtil;

} // namespace serilink
