// The NC line parser with macro lines: every line of the input through one parser and one macro
// variable store, as a program's lines reach it. No line may crash it, leave a number that is not
// finite in the record or the store, or put a group out of its range.
#include "fuzz/support/FuzzSupport.h"
#include "interpreter/MacroVars.h"
#include "interpreter/NCLineParser.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    TMacroVarsForm store;
    CNCLineParser parser;
    parser.SetMacrovars(&store);
    TCNC_Groups ops;
    ops.Clear();
    int32_t reported = 0;
    parser.SetOnErrorEvent([&](void* sender, int32_t pos, const std::string&, const std::string&) {
        cvfuzz::Check(sender == &parser);
        cvfuzz::Check(pos == ops.LineNumber);
        ++reported;
    });
    const std::string text = cvfuzz::Text(Data, Size);
    std::string_view rest = text;
    int32_t number = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        ops.LineNumber = ++number;
        parser.ParseLineContents(line, ops);
        for (long double v : ops.Values)
            cvfuzz::Check(std::isfinite(v));
        cvfuzz::Check(ops.groups[group_s] >= -1 && ops.groups[group_s] <= Max_Speed);
        cvfuzz::Check(ops.groups[group_t] >= -1 && ops.groups[group_t] <= Max_tools);
    }
    for (int i = 1; i <= 531; ++i)
        cvfuzz::Check(std::isfinite(store.GetValue(i)));
    return 0;
}
