// Millimetre values as the view shows them in its units (kept apart so that the view's own types
// never meet core's of the same names).
#pragma once

#include <string>

std::string ViewUnitsText(double valueMm, bool inch);
