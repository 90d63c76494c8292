/*
 * Swaps the decimal separator on the way out and in: under a comma, 1.5 is shown as "1,5" and
 * "1,5" is turned back before parsing.
 */
#include "core/LocaleNumbers.h"

#include <algorithm>

#include "core/GeneralUtils.h"
#include "platform/rtl/NumberText.h"

std::string WithDecimalSeparator(std::string text) {
    const char separator = GetDecimalSeperator().front();
    if (separator != '.') std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

bool TryStrToFloatLocal(std::string_view text, long double& value) {
    const char separator = GetDecimalSeperator().front();
    std::string plain(text);
    if (separator != '.') {
        if (plain.find('.') != std::string::npos) return false;
        std::replace(plain.begin(), plain.end(), separator, '.');
    }
    double v = 0;
    // On failure value keeps what the caller had in it.
    if (!vcl::TryStrToFloat(plain, v)) return false;
    value = v;
    return true;
}
