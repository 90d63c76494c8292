// Number text of the entry controls in the process's decimal separator (GetDecimalSeperator): the
// run-time library writes and reads "." only, the controls show and take the separator.
#pragma once

#include <string>
#include <string_view>

// The text with its "." turned into the process's decimal separator.
std::string WithDecimalSeparator(std::string text);
// The text read as a real with the process's decimal separator (a "." is no separator when another
// one is set); false when it is no number.
bool TryStrToFloatLocal(std::string_view text, long double& value);
