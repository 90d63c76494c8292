#include "cam/PostProcSupport.h"

#include "core/GeneralUtils.h"

namespace postproc {

std::string NameDigits(std::string_view name) {
    return PrepStrToInt(name);
}

std::string ProgramFolder() {
    return DUtils::Get_app_path();
}

} // namespace postproc
