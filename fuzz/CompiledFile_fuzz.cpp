// The compiled-block file (".XNC"): the input as a file, replayed record by record to the end.
#include "fuzz/support/FuzzSupport.h"
#include "interpreter/CompiledInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    std::string name = cvfuzz::WriteScratchFile("fuzz.XNC", Data, Size).string();
    TCompiledInput input(nullptr);
    if (!input.LoadFile(name)) return 0;
    // Every record is read once, and reading past the end keeps giving the end-of-program block.
    const size_t records = Size / sizeof(TCNC_dataF) + 2;
    TCNC_dataF record;
    for (size_t i = 0; i < records; ++i) {
        if (!input.GetNextBlock(record)) std::abort();
        TCNC_data block;
        RestoreCNCData(record, block);
        if (record.G == EndOfFile) break;
        if (i + 1 == records) std::abort();
    }
    input.Rewind();
    return 0;
}
