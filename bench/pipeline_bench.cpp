// Blocks per second and memory growth of the interpreter's front pipeline (parse, metric, absolute,
// optimiser, final block) over generated programs of 10k, 100k and 1M lines. The program is a closed
// CAM-style path of 1,000 lines read over and over by the line reader, so the program itself takes
// no memory that grows with its length; "maxrss growth KB" is how far the process's peak resident
// size rose while the program ran. BM_FineArc measures the arc expansion of the whole pipeline.
// BM_ProgramFile runs every stage from a generated file through the file sources; BM_GivenFile runs
// one named file once, for bench/compare_rs274; BM_DrillingFile runs its two drilling programs.
// "allocs/block" counts the heap allocations of a whole run (every operator new of the process while the
// pipeline ran) per finished block.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <new>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "interpreter/FastFileInput.h"
#include "interpreter/FileInput.h"
#include "interpreter/FullPipeline.h"
#include "interpreter/PipelineHarness.h"

namespace {

// Every allocation of the process is counted, so a run shows what the pipeline allocates per block.
std::atomic<uint64_t> gAllocations{0};

} // namespace

void* operator new(std::size_t Size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(Size == 0 ? 1 : Size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size) {
    return operator new(Size);
}
void operator delete(void* P) noexcept {
    std::free(P);
}
void operator delete[](void* P) noexcept {
    std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
    std::free(P);
}
void operator delete[](void* P, std::size_t) noexcept {
    std::free(P);
}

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

// ---------------------------------------------------------------------------------------------------
// The whole pipeline from a file.

namespace {

// A milling program of about Lines lines, in the dialect other interpreters run as written: cells of
// a grid, each a comment, a rapid approach, a plunge, a random walk of lines and arcs by I and J, and
// every fourth cell a contour under cutter compensation with rounded corners. Coordinates in four
// places, arcs ending on their circle to a tenth of a micron before rounding. With DrillEvery, the
// walks carry a hole drilled by G99 G81 every DrillEvery lines (the cycle cancelled and the tool
// plunged again after it).
void WriteMillingProgram(const std::string& path, int64_t Lines, int64_t DrillEvery = 0) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto r4 = [](double v) { return std::round(v * 10000) / 10000; };
    std::fprintf(f, "(GENERATED MILLING PROGRAM)\nG21 G17 G40 G49 G80 G90 G94\nT1 M6\nS10000 M3\nF1000\n");
    int64_t written = 5;
    for (int64_t cell = 0; written < Lines - 3; ++cell) {
        const double ox = static_cast<double>(cell % 50) * 60, oy = static_cast<double>(cell / 50 % 50) * 60;
        std::fprintf(f, "(CELL %lld)\nG0 Z5.0000\nG0 X%.4f Y%.4f\nG1 Z-1.0000 F800\n",
                     static_cast<long long>(cell), ox, oy);
        written += 4;
        if (cell % 4 == 3) { // a 30 x 20 contour with 3 mm corner arcs, cut with compensation on the left
            const double x0 = ox + 10, y0 = oy + 10;
            std::fprintf(f,
                         "G41 D1 G1 X%.4f Y%.4f F600\nG1 X%.4f\nG3 X%.4f Y%.4f I0.0000 J3.0000\n"
                         "G1 Y%.4f\nG3 X%.4f Y%.4f I-3.0000 J0.0000\nG1 X%.4f\n"
                         "G3 X%.4f Y%.4f I0.0000 J-3.0000\nG1 Y%.4f\nG3 X%.4f Y%.4f I3.0000 J0.0000\n"
                         "G40 G1 X%.4f Y%.4f\n",
                         x0 + 3, y0, x0 + 27, x0 + 30, y0 + 3, y0 + 17, x0 + 27, y0 + 20, x0 + 3, x0, y0 + 17,
                         y0 + 3, x0 + 3, y0, ox, oy);
            written += 11;
            continue;
        }
        double x = ox, y = oy;
        for (int k = 0; k < 40 && written < Lines - 3; ++k, ++written) {
            const double pick = unit(random);
            if (DrillEvery > 0 && written % DrillEvery == 0) {
                std::fprintf(f, "G99 G81 X%.4f Y%.4f Z-3.0000 R1.0000 F300\nG80\nG1 Z-1.0000 F800\n", x, y);
                written += 2;
            } else if (pick < 0.6) {
                x = r4(ox + 50 * unit(random));
                y = r4(oy + 50 * unit(random));
                std::fprintf(f, "G1 X%.4f Y%.4f\n", x, y);
            } else if (pick < 0.9) { // a quarter turn at most, its centre given from the start
                const double r = 2 + 5 * unit(random);
                const double a0 = 2 * std::numbers::pi * unit(random), a1 = a0 + 1.5 * unit(random) + 0.1;
                const double cx = r4(x - r * std::cos(a0)), cy = r4(y - r * std::sin(a0));
                const double rr = std::hypot(x - cx, y - cy);
                const double ex = r4(cx + rr * std::cos(a1)), ey = r4(cy + rr * std::sin(a1));
                std::fprintf(f, "G3 X%.4f Y%.4f I%.4f J%.4f\n", ex, ey, cx - x, cy - y);
                x = ex;
                y = ey;
            } else {
                std::fprintf(f, "G0 Z2.0000\nG0 X%.4f Y%.4f\n", x, y);
                ++written;
            }
        }
    }
    std::fprintf(f, "G0 Z5.0000\nM5\nM30\n");
    std::fclose(f);
}

// Holes holes on a 2 mm grid under one modal G81, each line giving only X and Y.
void WriteHolesProgram(const std::string& path, int64_t Holes) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "(GENERATED DRILLING PROGRAM)\nG21 G17 G40 G49 G80 G90 G94\nT1 M6\nS3000 M3\n"
                    "G0 X0.0000 Y0.0000 Z10.0000\nG98 G81 X0.0000 Y0.0000 Z-5.0000 R2.0000 F200\n");
    for (int64_t h = 1; h < Holes; ++h)
        std::fprintf(f, "X%.4f Y%.4f\n", static_cast<double>(h % 400) * 2, static_cast<double>(h / 400) * 2);
    std::fprintf(f, "G80\nG0 Z10.0000\nM5\nM30\n");
    std::fclose(f);
}

// The kinds of generated program: plain milling, milling with a drilled hole every 50th line, and
// holes under one modal cycle (Lines of them).
enum TProgramKind : int64_t { pkMilling, pkDrilling, pkHoles };

void WriteProgram(TProgramKind kind, const std::string& path, int64_t Lines) {
    if (kind == pkHoles)
        WriteHolesProgram(path, Lines);
    else
        WriteMillingProgram(path, Lines, kind == pkDrilling ? 50 : 0);
}

// The canned cycles are read from the shipped script.
void UseShippedCycles() {
    setenv("CUTVANE_DATA_DIR", CV_SOURCE_TREE "/data", 0);
}

// A file of Lines lines under a folder of its own in /tmp, written once per process family.
std::string ProgramFile(int64_t Lines, TProgramKind kind = pkMilling) {
    const std::string dir = "/tmp/cutvane_pipeline_bench";
    std::filesystem::create_directories(dir);
    static const char* const names[] = {"milling_v1_", "drilling_v1_", "holes_v1_"};
    const std::string path = dir + "/" + names[kind] + std::to_string(Lines) + ".nc";
    if (!std::filesystem::exists(path)) WriteProgram(kind, path, Lines);
    return path;
}

// The resident size now (not the peak), for growth that may fall again.
long RssKB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The core's wiring with a machine definition's usual settings and a 6 mm cutter.
void SetUpMachine(TFullPipeline& p, bool LookAhead) {
    p.Harness.SetUpGeneral(0.05, 5, 5000, 5000, 2000, 10, 0);
    p.SetToolDiameter(6);
    p.Comp.SetLookAheadOn(LookAhead);
}

void UseSource(TFullPipeline& p, TBasicInput& source) {
    p.Harness.SetLineSource([&source](std::string& line, int32_t& number,
                                      int32_t& window) { return source.GetNextLine(line, number, window); },
                            [&source] { source.SetNextLine(0); });
}

std::unique_ptr<TBasicInput> MakeSource(int64_t kind) {
    if (kind == 0) return std::make_unique<TFileInput>(nullptr);
    return std::make_unique<TFastFileInput>(nullptr);
}

// One run of the program: the blocks, with the resident size sampled as they come.
struct TRunResult {
    int64_t blocks = 0;
    long peakRssKB = 0;
    uint64_t allocations = 0;
};
TRunResult RunOnce(TFullPipeline& p) {
    TRunResult r;
    p.Harness.CycleStop();
    p.Harness.CycleRewind();
    r.peakRssKB = RssKB();
    const uint64_t allocationsBefore = gAllocations.load();
    r.blocks = static_cast<int64_t>(p.Harness.Run([&r](const TCNC_data& block) {
        benchmark::DoNotOptimize(block.X);
        if ((++r.blocks & 0xFFFF) == 0) r.peakRssKB = std::max(r.peakRssKB, RssKB());
    }));
    r.allocations = gAllocations.load() - allocationsBefore;
    r.peakRssKB = std::max(r.peakRssKB, RssKB());
    return r;
}

// Runs the program once per iteration: the blocks made, with "allocs/block" and "errors" counted;
// peakRssKB, when given, receives the highest resident size any run reached.
int64_t RunAndCount(benchmark::State& state, TFullPipeline& p, long* peakRssKB = nullptr) {
    int64_t blocks = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const TRunResult r = RunOnce(p);
        blocks += r.blocks;
        allocations += r.allocations;
        if (peakRssKB != nullptr) *peakRssKB = std::max(*peakRssKB, r.peakRssKB);
    }
    state.counters["allocs/block"] =
        blocks > 0 ? static_cast<double>(allocations) / static_cast<double>(blocks) : 0.0;
    state.counters["errors"] = static_cast<double>(p.Errors().size());
    return blocks;
}

// Args: program lines; source (0 TFileInput, 1 TFastFileInput); compensation look-ahead off or on.
// "open ms" is the source's LoadFile; "source B/line" what the loaded program holds per line beyond
// the process before it; "pipeline KB" the resident growth while the program ran.
void BM_ProgramFile(benchmark::State& state) {
    const int64_t lines = state.range(0);
    std::string path = ProgramFile(lines);
    const auto fileBytes = static_cast<double>(std::filesystem::file_size(path));

    const long rssBeforeLoad = RssKB();
    std::unique_ptr<TBasicInput> source = MakeSource(state.range(1));
    const auto t0 = std::chrono::steady_clock::now();
    if (!source->LoadFile(path)) {
        state.SkipWithError("the program file cannot be loaded");
        return;
    }
    const double openMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const long rssLoaded = RssKB();

    TFullPipeline p;
    SetUpMachine(p, state.range(2) != 0);
    UseSource(p, *source);
    long peakRssKB = rssLoaded;
    const int64_t blocks = RunAndCount(state, p, &peakRssKB);
    const long pipelineKB = peakRssKB - rssLoaded;
    state.SetItemsProcessed(blocks);
    state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["open ms"] = openMs;
    state.counters["file MB"] = fileBytes / 1e6;
    state.counters["source B/line"] =
        static_cast<double>(rssLoaded - rssBeforeLoad) * 1024 / static_cast<double>(lines);
    state.counters["pipeline KB"] = static_cast<double>(pipelineKB);
}

BENCHMARK(BM_ProgramFile)
    ->ArgNames({"lines", "fast", "lookahead"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Drilling against plain moves: a grid of holes in each canned cycle, one hole a line.
void BM_Drilling(benchmark::State& state) {
    std::string program = "G21 G17 G90\nG0 X0 Y0 Z50\nS2000 M3\n";
    const char* cycles[] = {"G98 G81 Z-5 R2 F100", "G99 G83 Z-12 R2 Q3 F90", "G98 G82 Z-4 R1 P200 F80"};
    for (int c = 0; c < 3; ++c) {
        program += std::string(cycles[c]) + " X0 Y" + std::to_string(c * 10) + "\n";
        for (int i = 1; i < 1000; ++i)
            program += "X" + std::to_string(i % 100) + " Y" + std::to_string(c * 10 + i / 100) + "\n";
        program += "G80\n";
    }
    program += "M30\n";
    UseShippedCycles();
    TFullPipeline p;
    SetUpMachine(p, false);
    p.Harness.SetProgramText(program);
    const int64_t blocks = RunAndCount(state, p);
    state.counters["holes/s"] =
        benchmark::Counter(3000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Drilling)->Unit(benchmark::kMillisecond);

// The drilling programs of bench/compare_rs274 from their files through every stage, look-ahead on:
// kind 1 a 1M-line milling program with a G99 G81 hole every 50th line, kind 2 100,000 holes under
// one modal G81.
void BM_DrillingFile(benchmark::State& state) {
    const auto kind = static_cast<TProgramKind>(state.range(0));
    const int64_t lines = kind == pkHoles ? 100000 : 1000000;
    UseShippedCycles();
    TFastFileInput source(nullptr);
    std::string path = ProgramFile(lines, kind);
    if (!source.LoadFile(path)) {
        state.SkipWithError("the program file cannot be loaded");
        return;
    }
    TFullPipeline p;
    SetUpMachine(p, true);
    UseSource(p, source);
    const int64_t blocks = RunAndCount(state, p);
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["blocks/s"] = benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DrillingFile)->ArgName("kind")->Arg(pkDrilling)->Arg(pkHoles)->Unit(benchmark::kMillisecond);

// One run of the file named by CV_PIPELINE_FILE through every stage, for bench/compare_rs274; with
// CV_PIPELINE_LINES set, the generated program of that many lines is written there first when the
// file is missing. Registered only when the file is named.
void BM_GivenFile(benchmark::State& state, const std::string& path) {
    TFastFileInput source(nullptr);
    std::string name = path;
    if (!source.LoadFile(name)) {
        state.SkipWithError("the program file cannot be loaded");
        return;
    }
    UseShippedCycles();
    TFullPipeline p;
    SetUpMachine(p, true);
    UseSource(p, source);
    int64_t blocks = 0;
    for (auto _ : state)
        blocks += RunOnce(p).blocks;
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["errors"] = static_cast<double>(p.Errors().size());
}

const bool kGivenFileRegistered = [] {
    const char* file = std::getenv("CV_PIPELINE_FILE");
    if (!file) return false;
    const std::string path = file;
    // CV_PIPELINE_KIND: "drilling" or "holes" for the drilling programs, milling otherwise.
    const char* kindName = std::getenv("CV_PIPELINE_KIND");
    const std::string kind = kindName ? kindName : "";
    if (const char* lines = std::getenv("CV_PIPELINE_LINES"); lines && !std::filesystem::exists(path))
        WriteProgram(kind == "holes"      ? pkHoles
                     : kind == "drilling" ? pkDrilling
                                          : pkMilling,
                     path, std::atoll(lines));
    benchmark::RegisterBenchmark("BM_GivenFile", BM_GivenFile, path)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
