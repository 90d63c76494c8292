// The shared services the post-processor and the drawing-import wizard take from core, kept apart
// because core's move and cut types share names with the machining item and cut types.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace postproc {
// The digits, "+" and "-" of a name before its first "." or ",".
std::string NameDigits(std::string_view name);
// A length in millimetres as the user reads it: 3 decimals in millimetres, 4 in inches.
std::string LengthText(double valueMm, bool metric);
// True when the file does not exist or the user agrees to replace it.
bool OkToOverwriteFile(const std::string& fileName);
// The program's folder with a trailing separator.
std::string ProgramFolder();
// The date and time as programs carry them: "dd/mm/yyyy" and "hh:mm:ss".
std::string DateText(const std::tm& t);
std::string TimeText(const std::tm& t);
// A number of the main settings INI (the default without one) and its write to disk.
double ReadMainIniFloat(const std::string& section, const std::string& key, double def);
void WriteMainIniFloat(const std::string& section, const std::string& key, double value);
} // namespace postproc
