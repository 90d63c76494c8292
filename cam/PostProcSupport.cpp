/*
 * Thin wrappers that pass names, lengths, file checks and settings on to core, plus date and time
 * text built here from a std::tm.
 */
#include "cam/PostProcSupport.h"

#include "core/FileUtils.h"
#include "core/GeneralUtils.h"
#include "core/NetUtils.h"

namespace postproc {

std::string NameDigits(std::string_view name) {
    return PrepStrToInt(name);
}

std::string LengthText(double valueMm, bool metric) {
    return FloatToStrU(valueMm, metric ? Metric : Inch);
}

bool OkToOverwriteFile(const std::string& fileName) {
    return OkToOverwrite(fileName);
}

std::string ProgramFolder() {
    return DUtils::Get_app_path();
}

namespace {
std::string Pad2(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}
} // namespace

std::string DateText(const std::tm& t) {
    // tm_mon counts from 0 and tm_year from 1900, so mday 5, mon 2, year 124 gives "05/03/2024".
    return Pad2(t.tm_mday) + "/" + Pad2(t.tm_mon + 1) + "/" + std::to_string(t.tm_year + 1900);
}

std::string TimeText(const std::tm& t) {
    return Pad2(t.tm_hour) + ":" + Pad2(t.tm_min) + ":" + Pad2(t.tm_sec);
}

double ReadMainIniFloat(const std::string& section, const std::string& key, double def) {
    // Both pointers are tested, so a call without settings returns def.
    return NetUtil && NetUtil->MainIni ? NetUtil->MainIni->ReadFloat(section, key, def) : def;
}

void WriteMainIniFloat(const std::string& section, const std::string& key, double value) {
    // Without settings the value is silently dropped.
    if (!NetUtil || !NetUtil->MainIni) return;
    NetUtil->MainIni->WriteFloat(section, key, value);
    // Must follow WriteFloat so the new value is included.
    NetUtil->UpdateMemINI();
}

} // namespace postproc
