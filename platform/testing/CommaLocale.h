// Puts the test process into a locale whose decimal separator is a comma, so that number-text tests
// prove the locale changes nothing.
#pragma once

#include <string>

namespace cvtest {

// Tries the installed de_DE.UTF-8, then one compiled with localedef into a cache folder, for the C
// library and as the global C++ locale; failing both, a C++ locale with a comma numpunct facet.
// Returns a description of what was installed; empty when not even the facet could be set.
std::string InstallCommaDecimalLocale();

// Whether the C library's decimal point is now a comma.
bool CLocaleHasCommaDecimal();

} // namespace cvtest
