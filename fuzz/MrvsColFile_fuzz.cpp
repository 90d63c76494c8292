// The billet setup dialog's custom-colour file: any bytes give sixteen colours within 0 .. FFFFFF,
// and writing them back and reading again gives the same sixteen.
#include "fuzz/support/FuzzSupport.h"
#include "sim3d/MrvsMatSetup.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const auto file = cvfuzz::WriteScratchFile("MorvisM.col", Data, Size).string();
    const auto colours = TMrvsMatSetupF::ReadCustomColours(file);
    for (uint32_t c : colours)
        if (c > 0xFFFFFF) std::abort();
    if (!TMrvsMatSetupF::WriteCustomColours(file, colours)) std::abort();
    if (TMrvsMatSetupF::ReadCustomColours(file) != colours) std::abort();
    return 0;
}
