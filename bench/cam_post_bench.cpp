// Speed and memory of posting: the raster clearing of the tool-path benchmark's plate (40 pockets with
// islands, 6 mm tool, 50 % step-over) posted in the built-in dialect in 100 depth passes of 0.1 mm.
// Counters: lines written per second, and the growth of the resident set per 100,000 lines (MB).
#include <benchmark/benchmark.h>

#include "cam/PathGenerator.h"
#include "cam/PostProcForm.h"
#include "cam/tests/support/CamFixtures.h"

#include <memory>

namespace {

void BM_PostRaster100Passes(benchmark::State& state) {
    camtest::TPlate plate;
    TPathGenerator gen;
    gen.FVeCad = &plate.cad;
    gen.FResolution = static_cast<float>(camtest::TPlate::Chord);
    gls::TIntegerList selected = plate.pockets, islands = plate.islands;
    auto raster = gen.CreateToolPath(opRaster, plate.layer, 3, 50, 0, &selected, &islands);
    if (!raster) {
        state.SkipWithError("no raster");
        return;
    }
    int64_t lines = 0;
    double growth = 0;
    for (auto _ : state) {
        const double before = camtest::ResidentMB();
        TPostProc post;
        post.FSpeed = 12000;
        post.SetFeed(600);
        post.Header();
        post.SetTool(1);
        if (!gen.PostToolPath(post, *raster, 3, 0.1, 10)) state.SkipWithError("posting refused");
        post.Footer();
        lines += post.CNCProg.Count();
        growth = (camtest::ResidentMB() - before) / (post.CNCProg.Count() / 100000.0);
        benchmark::DoNotOptimize(post.CNCProg);
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.counters["lines"] = static_cast<double>(lines / state.iterations());
    state.counters["rss_MB_per_100k_lines"] = growth;
}

} // namespace

BENCHMARK(BM_PostRaster100Passes)->Unit(benchmark::kMillisecond)->Iterations(3);
