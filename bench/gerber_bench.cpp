// Speed and memory of the PCB copper on a generated 160 x 100 mm board: 10,000 tracks, 3,000 pads and
// two regions. The copper at offset 0, the cutter path of a 0.25 mm cutter and three further passes,
// read and drawn in one run. The memory counter is the growth of the resident set, in MB.
#include <benchmark/benchmark.h>

#include "cam/GerberRead.h"
#include "cam/tests/support/CamFixtures.h"

#include <random>
#include <string>

namespace {

std::string Coord(double mm) {
    return std::to_string(static_cast<long long>(mm * 10000)); // 3.4, leading zeros omitted
}

std::string Board() {
    std::mt19937 rng(47);
    std::uniform_real_distribution<double> x(2, 158), y(2, 98), d(-4, 4);
    std::string s = "%FSLAX34Y34*%\n%MOMM*%\n%ADD10C,0.3*%\n%ADD11C,1.6X0.8*%\n%ADD12R,1.5X1.5*%\n";
    s += "D10*\n";
    for (int i = 0; i < 10000; ++i) {
        const double x0 = x(rng), y0 = y(rng);
        s += "X" + Coord(x0) + "Y" + Coord(y0) + "D02*\n";
        s += "X" + Coord(std::clamp(x0 + d(rng), 1.0, 159.0)) + "Y" +
             Coord(std::clamp(y0 + d(rng), 1.0, 99.0)) + "D01*\n";
    }
    for (int i = 0; i < 3000; ++i)
        s += std::string(i % 2 ? "D11*\n" : "D12*\n") + "X" + Coord(x(rng)) + "Y" + Coord(y(rng)) + "D03*\n";
    for (int r = 0; r < 2; ++r) {
        const double x0 = 10 + r * 80;
        s += "G36*\nX" + Coord(x0) + "Y" + Coord(10) + "D02*\nG01X" + Coord(x0 + 60) + "D01*\nY" + Coord(40) +
             "D01*\nX" + Coord(x0) + "D01*\nY" + Coord(10) + "D01*\nG37*\n";
    }
    return s + "M02*\n";
}

void BM_BoardCopperPathAndPasses(benchmark::State& state) {
    const std::string text = Board();
    const double before = camtest::ResidentMB();
    size_t loops = 0;
    for (auto _ : state) {
        TGerberReader r;
        if (!r.ReadText(text)) state.SkipWithError("read failed");
        for (double offset : {0.0, 0.25, 0.25 + 2 * 0.2, 0.25 + 4 * 0.2, 0.25 + 6 * 0.2}) {
            gls::TGLMultiPolygon copper;
            r.DrawCircuit(copper, nullptr, nullptr, offset);
            loops = copper.GetOutline().size();
            benchmark::DoNotOptimize(loops);
        }
    }
    state.counters["outline_loops"] = static_cast<double>(loops);
    state.counters["rss_growth_MB"] = camtest::ResidentMB() - before;
}

} // namespace

BENCHMARK(BM_BoardCopperPathAndPasses)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
