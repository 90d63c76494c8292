// cycles.ini: the input as the canned-cycle script in the program folder, run by a program that calls
// every cycle once in each return mode. The expansion must end and its moves stay finite.
#include "fuzz/support/FuzzSupport.h"
#include "interpreter/FullPipeline.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const auto script = cvfuzz::WriteScratchFile("cycles.ini", Data, Size);
    setenv("CUTVANE_DATA_DIR", script.parent_path().c_str(), 1);
    static const std::string program = [] {
        std::string s = "G0 X0 Y0 Z20\n";
        for (const char* mode : {"G98", "G99"})
            for (int g : {73, 74, 76, 81, 82, 83, 84, 85, 86, 87, 89})
                s += std::string(mode) + " G" + std::to_string(g) + " X5 Y5 Z-5 R2 Q1 P1 F100\nX10\nG80\n";
        return s + "G28 X0 Y0 Z0\nM30\n";
    }();
    TFullPipeline p;
    p.Harness.CycleStop();
    p.Harness.SetProgramText(program);
    p.Harness.CycleRewind();
    p.Harness.Run(
        [](const TCNC_data& b) {
            for (double v : {b.F, b.X, b.Y, b.Z})
                if (!std::isfinite(v)) std::abort();
        },
        100000);
    return 0;
}
