// The offsets file: the input read as the work offsets, the machine's tools and the tool library, and
// the same text read as the materials table.
#include "core/MaterialList.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string file = cvfuzz::WriteScratchFile("fuzz.MOF", Data, Size).string();
    TWorkOffsets work;
    work.LoadFrom(file, "WORKOFFSETS");
    (void)work.CurrentData();
    TToolOffsets tools;
    tools.LoadFrom(file, "TOOLS", true);
    (void)tools.CurrentData();
    TToolOffsets library;
    library.LoadFrom(file, "LIBRARY", false);
    TMaterialList materials;
    materials.LoadFrom(file, "FUZZ");
    return 0;
}
