/*
 * Reads and writes yes/no settings in the INI store held by the global NetUtil, which may be
 * missing: reads then give the caller's default and writes do nothing.
 */
#include "sim3d/MainSettings.h"

#include "core/NetUtils.h"

bool ReadMainIniBool(const std::string& section, const std::string& key, bool def) {
    if (!NetUtil || !NetUtil->MainIni) return def;
    return NetUtil->MainIni->ReadBool(section, key, def);
}

void WriteMainIniBool(const std::string& section, const std::string& key, bool value) {
    if (!NetUtil || !NetUtil->MainIni) return;
    NetUtil->MainIni->WriteBool(section, key, value);
    NetUtil->UpdateMemINI();
}
