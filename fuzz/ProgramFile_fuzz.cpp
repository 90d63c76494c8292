// The NC program file: the input as a program file read by the file source the control core and its
// pre-scan use (text decoding, line splitting), every line taken to the end and each one the line the
// text splits into, and a search in it.
#include "fuzz/support/FuzzSupport.h"
#include "interpreter/FastFileInput.h"
#include "platform/rtl/TextFile.h"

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
    const std::vector<std::string> expected =
        vcl::SplitLines(vcl::DecodeText(std::string_view(reinterpret_cast<const char*>(Data), Size)));
    std::string line;
    int32_t number = 0, window = 0;
    size_t lines = 0;
    while (input.GetNextLine(line, number, window) >= 0) {
        cvfuzz::Check(lines < expected.size() && line == expected[lines]);
        ++lines;
    }
    cvfuzz::Check(lines == expected.size());
    if (input.GetNextLine(line, number, window) >= 0) std::abort();
    const int32_t found = input.GetLineContaining("N10");
    input.SetNextLine(found > 0 ? found : 0);
    (void)input.GetNextLine(line, number, window);
    input.Rewind();
    return 0;
}
