// The NC line parser with macro lines: every line of the input through one parser and one macro
// variable store, as a program's lines reach it. No line may crash it, leave a number that is not
// finite in the record or the store, or put a group out of its range; and a second parser taking
// every line by the general path must end each line with the same record, result and reports.
#include "fuzz/support/FuzzSupport.h"
#include "interpreter/MacroVars.h"
#include "interpreter/NCLineParser.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool SameBits(long double a, long double b) {
    return std::memcmp(&a, &b, 10) == 0;
}

bool SameRecord(const TCNC_Groups& a, const TCNC_Groups& b) {
    for (int i = 0; i < TCNC_Groups::ValueCount; ++i)
        if (!SameBits(a.Values[i], b.Values[i])) return false;
    return a.groups == b.groups && a.group_changed == b.group_changed && a.Changed == b.Changed &&
           a.Misc_Message == b.Misc_Message && a.Cycle_description == b.Cycle_description &&
           SameBits(a.Chamfer, b.Chamfer) && SameBits(a.CornerR, b.CornerR) && a.LineNumber == b.LineNumber;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    TMacroVarsForm store;
    CNCLineParser parser;
    parser.SetMacrovars(&store);
    TCNC_Groups ops;
    ops.Clear();
    std::string reported;
    parser.SetOnErrorEvent(
        [&](void* sender, int32_t pos, const std::string& text, const std::string& message) {
            cvfuzz::Check(sender == &parser);
            cvfuzz::Check(pos == ops.LineNumber);
            reported += text + "|" + message + "\n";
        });
    TMacroVarsForm generalStore;
    CNCLineParser general;
    general.SetMacrovars(&generalStore);
    TCNC_Groups generalOps;
    generalOps.Clear();
    std::string generalReported;
    general.SetOnErrorEvent([&](void*, int32_t, const std::string& text, const std::string& message) {
        generalReported += text + "|" + message + "\n";
    });
    const std::string text = cvfuzz::Text(Data, Size);
    std::string_view rest = text;
    int32_t number = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ops.LineNumber = generalOps.LineNumber = ++number;
        reported.clear();
        generalReported.clear();
        const bool result = parser.ParseLineContents(line, ops);
        cvfuzz::Check(general.ParseLineGeneral(line, generalOps) == result);
        cvfuzz::Check(SameRecord(ops, generalOps) && reported == generalReported);
        for (long double v : ops.Values)
            cvfuzz::Check(std::isfinite(v));
        cvfuzz::Check(ops.groups[group_s] >= -1 && ops.groups[group_s] <= Max_Speed);
        cvfuzz::Check(ops.groups[group_t] >= -1 && ops.groups[group_t] <= Max_tools);
    }
    for (int i = 1; i <= 531; ++i)
        cvfuzz::Check(std::isfinite(store.GetValue(i)));
    for (int i = 1; i <= 4140; ++i) // the user variables and the system variables a "#" fills in
        cvfuzz::Check(SameBits(store.GetValue(i), generalStore.GetValue(i)));
    return 0;
}
