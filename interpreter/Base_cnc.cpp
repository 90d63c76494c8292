#include "interpreter/Base_cnc.h"

#include "platform/app/Dialogs.h"
#include "platform/rtl/NumberText.h"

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

bool CannedCycleActive(const TCNC_Groups& ops) {
    switch (ops.groups[group09]) {
    case fnc_peckDrill_73:
    case fnc_tapping_74:
    case fnc_boring_76:
    case fnc_boring_81:
    case fnc_boring_82:
    case fnc_peckDrill:
    case fnc_tapping:
    case fnc_boring_85:
    case fnc_boring_86:
    case fnc_boring_87:
    case fnc_boring_89:
        return true;
    default:
        return false;
    }
}

int32_t RoundWord(long double value) {
    constexpr long double limit = 2147483647.0L;
    if (!(std::fabs(value) <= limit)) return NotGivenWord; // also NaN
    // Most words are whole numbers already. Adding 3 * 2^62 rounds to a whole number in extended
    // precision and taking it away again is exact, so only a whole number comes back unchanged; it
    // then goes over to 32 bits exactly through double.
    constexpr long double kRoundToWhole = 0x3p62L;
    if ((value + kRoundToWhole) - kRoundToWhole == value)
        return static_cast<int32_t>(static_cast<double>(value));
    return static_cast<int32_t>(vcl::Round(static_cast<double>(value)));
}
