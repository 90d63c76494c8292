// The program-information path rebuild over a list of 1,000,000 moves (goal: under a second), and the
// geometry the window's path object hands to the renderer. Orbiting only moves the camera: the
// renderer keeps the built geometry, so it never walks the list again.
#include <benchmark/benchmark.h>

#include "core/Read_Machinedata_file.h"
#include "interpreter/ParsedOutput.h"
#include "interpreter/ProgInfoPath.h"

#include <cmath>
#include <memory>

namespace {

struct Program {
    TRead_Machinedata_file machine;
    TParsedList list;
    explicit Program(int Moves) {
        auto& c = machine.Machine_Capability;
        c.Travel_X_neg = -400, c.Travel_Y_neg = -300, c.Travel_Z_neg = -200;
        for (int i = 0; i < Moves; ++i) {
            auto item = std::make_unique<TParsedObj>();
            item->G = i % 10 == 0 ? 0 : 1;
            item->X = -200 + 150 * std::cos(i * 0.001);
            item->Y = -150 + 100 * std::sin(i * 0.001);
            item->Z = -10 - (i % 7);
            item->I = item->J = item->K = item->R = NotGivenReal;
            item->ArcAngle = NotGivenReal;
            item->M = NotGivenWord;
            item->LineNumber = i + 1;
            list.AddItem(std::move(item));
        }
    }
};

void BM_ProgInfoRebuild(benchmark::State& state) {
    Program program(static_cast<int>(state.range(0)));
    TProgInfoPath path;
    path.ParsedData = &program.list;
    path.MachineData = &program.machine;
    for (auto _ : state) {
        path.Rebuild();
        benchmark::DoNotOptimize(path.Segments.data());
    }
    state.counters["segments"] = static_cast<double>(path.Segments.size());
    state.counters["moves/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ProgInfoRebuild)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
