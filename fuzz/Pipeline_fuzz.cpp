// The whole pipeline the control core wires, on a multi-line program: parser, macro lines, metric
// and absolute stages, optimiser, arc expansion, canned cycles with the shipped cycles.ini, corners,
// cutter compensation with look-ahead and the final block calculation. The first input byte picks
// the machine: arc expansion on or off, chord length, tool diameter, block skip, units. Every
// finished block must hold finite numbers, and the run must end (the first 20,000 blocks are
// looked at: a longer program is no different, only slower).
#include "fuzz/support/FuzzSupport.h"
#include "interpreter/FullPipeline.h"

#include <cmath>
#include <cstdlib>

namespace {

bool Finite(double v) {
    return std::isfinite(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    if (Size < 1) return 0;
    const uint8_t machine = Data[0];
    TFullPipeline p;
    static constexpr double kChords[] = {0.01, 0.1, 0.5, 2};
    p.SetArcExpansion((machine & 1) != 0, kChords[(machine >> 1) & 3]);
    p.SetToolDiameter(static_cast<double>((machine >> 3) & 7) * 2);
    p.Harness.SetBlockSkip((machine & 0x40) != 0);
    p.Harness.SetUnits((machine & 0x80) != 0 ? Inch : Metric);
    const std::string program = cvfuzz::Text(Data + 1, Size - 1);
    std::size_t count = 0;
    p.Harness.CycleStop();
    p.Harness.SetProgramText(program);
    p.Harness.CycleRewind();
    p.Harness.Run(
        [&](const TCNC_data& b) {
            ++count;
            for (double v : {b.F, b.X, b.Y, b.Z, b.IV, b.A, b.I, b.J, b.K, b.R, b.P})
                cvfuzz::Check(Finite(v));
            cvfuzz::Check(std::isfinite(static_cast<double>(b.arcAngle)));
        },
        20000);
    return 0;
}
