// Speed and memory of tool-path generation on a generated plate: 600 x 400 with 500 holes and 40
// pockets with islands, arcs as 0.25 mm chords, a 6 mm tool at 50 % step-over. The memory counter is
// the growth of the resident set over the run, in MB.
#include <benchmark/benchmark.h>

#include "cam/PathGenerator.h"
#include "cam/tests/support/CamFixtures.h"

#include <memory>

namespace {

constexpr double ToolRadius = 3;
constexpr double StepOver = 50;

void Run(benchmark::State& state, TOpType op, bool onHoles) {
    const double before = camtest::ResidentMB();
    int64_t paths = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto plate = std::make_unique<camtest::TPlate>();
        TPathGenerator gen;
        gen.FVeCad = &plate->cad;
        gen.FResolution = static_cast<float>(camtest::TPlate::Chord);
        gls::TIntegerList selected = onHoles ? plate->holes : plate->pockets;
        gls::TIntegerList islands = onHoles ? gls::TIntegerList() : plate->islands;
        state.ResumeTiming();
        auto list = gen.CreateToolPath(op, plate->layer, ToolRadius, StepOver, 0, &selected, &islands);
        if (!list) state.SkipWithError("no paths");
        paths = list ? list->Count() : 0;
        benchmark::DoNotOptimize(list);
    }
    state.counters["paths"] = static_cast<double>(paths);
    state.counters["rss_growth_MB"] = camtest::ResidentMB() - before;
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
