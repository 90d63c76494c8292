#include "cam/PostProcSupport.h"

#include "core/GeneralUtils.h"
#include "core/NetUtils.h"

namespace postproc {

std::string NameDigits(std::string_view name) {
    return PrepStrToInt(name);
}

std::string ProgramFolder() {
    return DUtils::Get_app_path();
}

double ReadMainIniFloat(const std::string& section, const std::string& key, double def) {
    return NetUtil && NetUtil->MainIni ? NetUtil->MainIni->ReadFloat(section, key, def) : def;
}

void WriteMainIniFloat(const std::string& section, const std::string& key, double value) {
    if (!NetUtil || !NetUtil->MainIni) return;
    NetUtil->MainIni->WriteFloat(section, key, value);
    NetUtil->UpdateMemINI();
}

} // namespace postproc
