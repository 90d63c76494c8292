// The NC program file: the input as a program file read by the file source the control core and its
// pre-scan use (text decoding, line splitting), every line taken to the end and each one the line the
// text splits into, and a search in it; a text with one kind of line break joins back from its lines
// into itself, as the editors write a file back.
#include "fuzz/support/FuzzSupport.h"
#include "interpreter/FastFileInput.h"
#include "platform/rtl/TextFile.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    std::string name = cvfuzz::WriteScratchFile("fuzz.FNC", Data, Size).string();
    TFastFileInput input(nullptr);
    if (!input.LoadFile(name)) return 0;
    // Every line once, as the decoded text splits, then the end mark.
    const std::string text = vcl::DecodeText(std::string_view(reinterpret_cast<const char*>(Data), Size));
    const std::vector<std::string> expected = vcl::SplitLines(text);
    std::string line;
    int32_t number = 0, window = 0;
    size_t lines = 0;
    while (input.GetNextLine(line, number, window) >= 0) {
        cvfuzz::Check(lines < expected.size() && line == expected[lines]);
        ++lines;
    }
    cvfuzz::Check(lines == expected.size());
    const size_t cr = std::count(text.begin(), text.end(), '\r'),
                 lf = std::count(text.begin(), text.end(), '\n');
    size_t crlf = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        crlf += text[i] == '\r' && text[i + 1] == '\n';
    if (cr == 0 || lf == 0 || (cr == crlf && lf == crlf))
        cvfuzz::Check(vcl::JoinLines(expected, vcl::LineEndsOf(text)) == text);
    if (input.GetNextLine(line, number, window) >= 0) std::abort();
    const int32_t found = input.GetLineContaining("N10");
    input.SetNextLine(found > 0 ? found : 0);
    (void)input.GetNextLine(line, number, window);
    input.Rewind();
    return 0;
}
