// Blocks per second and memory growth of the interpreter's front pipeline (parse, metric, absolute,
// optimiser, final block) over generated programs of 10k, 100k and 1M lines. The program is a closed
// CAM-style path of 1,000 lines read over and over by the line reader, so the program itself takes
// no memory that grows with its length; "maxrss growth KB" is how far the process's peak resident
// size rose while the program ran. BM_FineArc measures the arc expansion of the whole pipeline.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "interpreter/FullPipeline.h"
#include "interpreter/PipelineHarness.h"

namespace {

constexpr int kPathLines = 1000;

std::string Fixed(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Lines, arcs by centre and by radius, runs of short collinear moves (which the optimiser drops),
// rapids, comments and spindle words, ending where it started.
std::vector<std::string> ClosedPath() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coord(-200.0, 200.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::string> lines = {"G21 G17 G40", "G49 G80 G90", "G0 X0.000 Y0.000 Z5.000",
                                      "G1 Z-1.000 F800"};
    double x = 0, y = 0;
    int n = 10;
    while (static_cast<int>(lines.size()) < kPathLines - 1) {
        const std::string seq = "N" + std::to_string(n) + " ";
        n += 10;
        const double k = unit(random);
        if (k < 0.45) {
            x = std::round(coord(random) * 1000) / 1000;
            y = std::round(coord(random) * 1000) / 1000;
            lines.push_back(seq + "G1 X" + Fixed(x) + " Y" + Fixed(y) + " F1200");
        } else if (k < 0.60) { // an arc by its centre, ending on the circle
            const double r = 5 + 20 * unit(random);
            const double a0 = 2 * std::numbers::pi * unit(random), a1 = a0 + 2 * unit(random);
            const double x0 = x, y0 = y;
            const double cx = x - r * std::cos(a0), cy = y - r * std::sin(a0);
            x = std::round((cx + r * std::cos(a1)) * 1000) / 1000;
            y = std::round((cy + r * std::sin(a1)) * 1000) / 1000;
            lines.push_back(seq + "G3 X" + Fixed(x) + " Y" + Fixed(y) + " I" + Fixed(cx - x0) + " J" +
                            Fixed(cy - y0));
        } else if (k < 0.70) { // an arc by its radius
            const double ex = x + 10 * (unit(random) - 0.5), ey = y + 10 * (unit(random) - 0.5);
            x = std::round(ex * 1000) / 1000;
            y = std::round(ey * 1000) / 1000;
            lines.push_back(seq + "G2 X" + Fixed(x) + " Y" + Fixed(y) + " R10.000");
        } else if (k < 0.85) { // a run of tiny steps along X
            for (int i = 0; i < 8 && static_cast<int>(lines.size()) < kPathLines - 1; ++i) {
                x += 0.01;
                lines.push_back("G1 X" + Fixed(x) + " Y" + Fixed(y));
            }
        } else if (k < 0.92) {
            lines.push_back(seq + "G0 Z5.000");
            lines.push_back("G1 Z-1.000 F800");
        } else if (k < 0.97) {
            lines.push_back("(FINISH PASS " + std::to_string(n) + ")");
        } else {
            lines.push_back(seq + "S12000 M3");
        }
    }
    lines.push_back("G1 X0.000 Y0.000");
    return lines;
}

long MaxRssKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_Pipeline(benchmark::State& state) {
    static const std::vector<std::string> path = ClosedPath();
    const int64_t programLines = state.range(0);

    TPipelineHarness h;
    h.SetUpGeneral(0.05, 5, 5000, 5000, 2000, 10, 0);
    int64_t next = 0;
    h.SetLineSource(
        [&](std::string& line, int32_t& number, int32_t& window) -> int32_t {
            window = 0;
            if (next >= programLines) {
                line.clear();
                return -1;
            }
            line = path[static_cast<size_t>(next % kPathLines)];
            number = static_cast<int32_t>(++next);
            return static_cast<int32_t>(next % 1000000);
        },
        [&] { next = 0; });

    const long rssBefore = MaxRssKB();
    int64_t blocks = 0;
    size_t errors = 0;
    for (auto _ : state) {
        h.CycleStop();
        h.CycleRewind();
        blocks +=
            static_cast<int64_t>(h.Run([](const TCNC_data& block) { benchmark::DoNotOptimize(block.X); }));
        errors += h.Errors().size();
        h.ClearErrors();
    }
    state.SetItemsProcessed(blocks);
    state.counters["blocks/run"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kAvgIterations);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(programLines) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["maxrss growth KB"] = static_cast<double>(MaxRssKB() - rssBefore);
    state.counters["errors"] = static_cast<double>(errors);
}

BENCHMARK(BM_Pipeline)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

// One full circle of the given radius cut into chords of 0.01 mm by the whole pipeline (arc
// expansion, cycles, corners and compensation behind it): chords per second, and the peak resident
// size's growth, which must not follow the number of chords (they are made as they are taken).
void BM_FineArc(benchmark::State& state) {
    const std::string radius = std::to_string(state.range(0));
    const std::string program =
        "G0 X-" + radius + " Y0 Z0\nG1 F1000\nG2 X-" + radius + " Y0 I" + radius + " J0\nM30\n";
    TFullPipeline p;
    p.SetArcExpansion(true, 0.01);
    const long rssBefore = MaxRssKB();
    int64_t chords = 0;
    for (auto _ : state) {
        p.Harness.CycleStop();
        p.Harness.SetProgramText(program);
        p.Harness.CycleRewind();
        chords +=
            static_cast<int64_t>(p.Harness.Run([](const TCNC_data& b) { benchmark::DoNotOptimize(b.X); }));
    }
    state.counters["chords/s"] = benchmark::Counter(static_cast<double>(chords), benchmark::Counter::kIsRate);
    state.counters["chords/run"] =
        benchmark::Counter(static_cast<double>(chords), benchmark::Counter::kAvgIterations);
    state.counters["maxrss growth KB"] = static_cast<double>(MaxRssKB() - rssBefore);
}

BENCHMARK(BM_FineArc)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
