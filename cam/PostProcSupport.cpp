#include "cam/PostProcSupport.h"

#include "core/GeneralUtils.h"

namespace postproc {

std::string NameDigits(std::string_view name) {
    return PrepStrToInt(name);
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
    return Pad2(t.tm_mday) + "/" + Pad2(t.tm_mon + 1) + "/" + std::to_string(t.tm_year + 1900);
}

std::string TimeText(const std::tm& t) {
    return Pad2(t.tm_hour) + ":" + Pad2(t.tm_min) + ":" + Pad2(t.tm_sec);
}

} // namespace postproc
