// Speed and memory of tool-path generation on a generated plate: 600 x 400 with 500 holes and 40
// pockets with islands, arcs as 0.25 mm chords, a 6 mm tool at 50 % step-over. The memory counter is
// the growth of the resident set over the run, in MB.
#include <benchmark/benchmark.h>

#include "cam/PathGenerator.h"
#include "cam/tests/support/CamFixtures.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

constexpr double ToolRadius = 3;
constexpr double StepOver = 50;
constexpr double Chord = 0.25;

double ResidentMB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct TPlate {
    dev::TVecad cad;
    int32_t layer = 0;
    gls::TIntegerList holes, pockets, islands;

    TPlate() {
        camtest::AddRect(cad, 0, 0, 600, 400);
        // 500 holes of 10 mm in a 25 x 20 grid on the left of the plate
        for (int i = 0; i < 25; ++i)
            for (int j = 0; j < 20; ++j)
                holes.Add(
                    cad.EntityGetID(camtest::AddChordCircle(cad, 10 + i * 15.0, 10 + j * 19.0, 5, Chord)));
        // 40 pockets of 40 x 30 with a round island each, in an 4 x 10 grid on the right
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 10; ++j) {
                const double x = 390 + i * 52.0, y = 5 + j * 39.0;
                pockets.Add(cad.EntityGetID(camtest::AddRect(cad, x, y, x + 40, y + 30)));
                islands.Add(cad.EntityGetID(camtest::AddChordCircle(cad, x + 20, y + 15, 5, Chord)));
            }
        layer = cad.AddLayer("Result");
    }
};

void Run(benchmark::State& state, TOpType op, bool onHoles) {
    const double before = ResidentMB();
    int64_t paths = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto plate = std::make_unique<TPlate>();
        TPathGenerator gen;
        gen.FVeCad = &plate->cad;
        gen.FResolution = static_cast<float>(Chord);
        gls::TIntegerList selected = onHoles ? plate->holes : plate->pockets;
        gls::TIntegerList islands = onHoles ? gls::TIntegerList() : plate->islands;
        state.ResumeTiming();
        auto list = gen.CreateToolPath(op, plate->layer, ToolRadius, StepOver, 0, &selected, &islands);
        if (!list) state.SkipWithError("no paths");
        paths = list ? list->Count() : 0;
        benchmark::DoNotOptimize(list);
    }
    state.counters["paths"] = static_cast<double>(paths);
    state.counters["rss_growth_MB"] = ResidentMB() - before;
}

void BM_OutsideOffsets500Holes(benchmark::State& state) {
    Run(state, opOuter, true);
}
void BM_InsideOffsets500Holes(benchmark::State& state) {
    Run(state, opInner, true);
}
void BM_PocketClearing40WithIslands(benchmark::State& state) {
    Run(state, opClearance, false);
}
void BM_RasterClearing40WithIslands(benchmark::State& state) {
    Run(state, opRaster, false);
}

BENCHMARK(BM_OutsideOffsets500Holes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsideOffsets500Holes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PocketClearing40WithIslands)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RasterClearing40WithIslands)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
