// The EdgeCAM simulation file reader: load (the pre-read up to the first tool path), then a bounded
// run, as the control core drives it.
#include "fuzz/support/FuzzSupport.h"
#include "interpreter/EdgeCAMInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    std::string file = cvfuzz::WriteScratchFile("input.SIM", Data, Size).string();
    TEdgeCAMInput source(nullptr);
    if (!source.LoadFile(file)) return 0;
    source.Rewind();
    TCNC_dataF block;
    for (int i = 0; i < 100000 && source.GetNextBlock(block); ++i)
        if (block.G == EndOfFile) break;
    source.GetInputPos();
    return 0;
}
