// The G-code highlighter over every line of the input, with comments open across lines and closed
// at each line's end: each scan ends within its line, its tokens follow one another without gaps or
// overlaps, each has a style, and the range carried to the next line is one of the highlighter's.
#include "editors/SynSampleSyn.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdlib>
#include <string_view>

namespace {

void ScanAll(const std::string& text, bool closedBrackets) {
    TSynSampleSyn h;
    h.closedBrackets = closedBrackets;
    h.ResetRange();
    std::string_view rest = text;
    int32_t number = 0;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        h.SetLine(line, number++);
        int32_t next = 0, steps = 0;
        for (;;) {
            cvfuzz::Check(h.GetTokenPos() == next);
            cvfuzz::Check(h.GetTokenAttribute() != nullptr);
            next = h.GetTokenPos() + h.GetTokenLength();
            cvfuzz::Check(next <= static_cast<int32_t>(line.size()));
            if (h.GetEol()) break;
            cvfuzz::Check(++steps <= static_cast<int32_t>(line.size()) + 2);
            h.Next();
        }
        cvfuzz::Check(next == static_cast<int32_t>(line.size()));
        cvfuzz::Check(h.GetRange() >= rsUnKnown && h.GetRange() <= rsKComment);
        cvfuzz::Check(closedBrackets || h.GetRange() != rsBraceComment);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string text = cvfuzz::Text(Data, Size);
    ScanAll(text, true);
    ScanAll(text, false);
    return 0;
}
