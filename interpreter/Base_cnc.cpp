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

int32_t RoundWordFraction(long double value) {
    return static_cast<int32_t>(vcl::Round(static_cast<double>(value)));
}
