// The NC program file: the input as a program file read by the file source the control core and its
// pre-scan use (text decoding, line splitting), every line taken to the end, and a search in it.
#include "fuzz/support/FuzzSupport.h"
#include "interpreter/FastFileInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    std::string name = cvfuzz::WriteScratchFile("fuzz.FNC", Data, Size).string();
    TFastFileInput input(nullptr);
    if (!input.LoadFile(name)) return 0;
    // Every line once, then the end mark; a file has no more lines than bytes.
    std::string line;
    int32_t number = 0, window = 0;
    size_t lines = 0;
    while (input.GetNextLine(line, number, window) >= 0)
        if (++lines > Size + 1) std::abort();
    if (input.GetNextLine(line, number, window) >= 0) std::abort();
    const int32_t found = input.GetLineContaining("N10");
    input.SetNextLine(found > 0 ? found : 0);
    (void)input.GetNextLine(line, number, window);
    input.Rewind();
    return 0;
}
