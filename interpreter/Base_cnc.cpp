#include "interpreter/Base_cnc.h"

#include "platform/app/Dialogs.h"

#include <cmath>

void TBase_cnc::RaiseError(int32_t Error_pos, const std::string& error_string,
                           const std::string& error_message, const std::string& boxText) {
    if (FOnErrorEvent) FOnErrorEvent(FSender, Error_pos, error_string, error_message);
    if (show_errors && !boxText.empty()) vcl::ShowMessage(boxText);
}

void PrepareFreshRecord(TCNC_Groups& record) {
    record.Clear();
    record.LineNumber = NoRecordLine;
}

int32_t RoundWordFraction(long double value) {
    // vcl::Round's steps for a value well inside 32 bits, where the floor and the parity of a whole
    // number come from its 64-bit form.
    const double d = static_cast<double>(value);
    const auto whole = static_cast<int64_t>(d); // towards zero
    int64_t f = static_cast<double>(whole) > d ? whole - 1 : whole;
    const double diff = d - static_cast<double>(f);
    if (diff > 0.5 || (diff == 0.5 && (f & 1) != 0)) ++f;
    return static_cast<int32_t>(f);
}
