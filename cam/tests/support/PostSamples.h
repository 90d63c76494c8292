// The sample program the golden post tests and the fuzz seeds share.
#pragma once

#include <ctime>
#include <string>
#include <vector>

class TPostProc;

namespace camtest {

// A local time for the post-processor's clock.
std::tm LocalTime(int day, int month, int year, int hour, int minute, int second);
// "" (the built-in dialect) and the post files shipped in data/.
std::vector<std::string> PostDialects();
// "builtin" for "", else the file name without extension in lower case.
std::string DialectName(const std::string& dialect);
// Chooses the dialect, fixes the clock and posts rapids, feeds with feed changes, clockwise and
// counter-clockwise X-Y arcs, an X-Z arc, a tool change and comments between header and footer.
void PostSampleProgram(TPostProc& post, const std::string& dialect);

} // namespace camtest
