// The shared services the post-processor takes from core, kept apart because core's move types share
// names with the machining item types.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace postproc {
// The digits, "+" and "-" of a name before its first "." or ",".
std::string NameDigits(std::string_view name);
// The program's folder with a trailing separator.
std::string ProgramFolder();
// The date and time as programs carry them: "dd/mm/yyyy" and "hh:mm:ss".
std::string DateText(const std::tm& t);
std::string TimeText(const std::tm& t);
} // namespace postproc
