// Material removal speed and memory of the mesh billet on a 3D carving program: a 6 mm ball nose
// rastering over a 100 x 100 relief with a 0.5 mm step-over and Z changing on every move. The
// program runs through the interpreter's pipeline and each move is cut as the turbo mode cuts it
// (start, middle, end; arcs as chords). Counters: moves/s, vertex updates/s (vertices sent to the
// viewers again), bytes per grid cell of the billet, and how far the peak resident size rose.
// BM_DrawOnFrame runs the same program through the 2D/3D drawing output onto the sample machine's
// view without a window, in turbo with no redraw, on a 100 x 100 x 20 billet at 0.2 mm: seconds and
// the rise of the peak resident size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/billet_bench_cutter.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/convert.h"
#include "interpreter/PipelineHarness.h"
#include "platform/rtl/IniFiles.h"
#include "sim3d/Draw2D3D.h"

#include <QCoreApplication>

#include <chrono>
#include <filesystem>

namespace {

constexpr int kProgramLines = 35000;
constexpr double kStepOver = 0.5;

std::string Fixed(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

double Relief(double x, double y) {
    return -2.5 - 2.0 * std::sin(x / 9.0) * std::cos(y / 13.0);
}

// Rows along X at every step-over, alternating direction, with as many moves per row as fit the
// line count.
std::vector<std::string> CarvingProgram() {
    const int rows = int(100 / kStepOver);
    const int header = 5;
    const int perRow = (kProgramLines - header) / rows - 1;
    std::vector<std::string> lines = {"G21 G17 G40 G90", "T1 M6", "S18000 M3", "G0 X0.000 Y0.000 Z5.000",
                                      "G1 Z" + Fixed(Relief(0, 0)) + " F3000"};
    for (int r = 0; r < rows && int(lines.size()) < kProgramLines; ++r) {
        const double y = r * kStepOver;
        lines.push_back("G1 Y" + Fixed(y) + " Z" + Fixed(Relief(r % 2 ? 100 : 0, y)));
        for (int k = 1; k <= perRow && int(lines.size()) < kProgramLines; ++k) {
            const double t = 100.0 * k / perRow;
            const double x = r % 2 ? 100 - t : t;
            lines.push_back("X" + Fixed(x) + " Z" + Fixed(Relief(x, y)));
        }
    }
    while (int(lines.size()) < kProgramLines)
        lines.push_back("G1 Z" + Fixed(Relief(0, 100)));
    return lines;
}

// The harness reads the first Lines lines of Program; Next counts them and a rewind starts again.
void FeedProgram(TPipelineHarness& h, const std::vector<std::string>& Program, int64_t Lines, int64_t& Next) {
    h.SetUpGeneral(0.0001, 0.1, 5000, 5000, 2000, 10, 0);
    h.SetLineSource(
        [&Program, Lines, &Next](std::string& line, int32_t& number, int32_t& window) -> int32_t {
            window = 0;
            if (Next >= Lines) {
                line.clear();
                return -1;
            }
            line = Program[size_t(Next)];
            number = int32_t(++Next);
            return int32_t(Next);
        },
        [&Next] { Next = 0; });
}

long MaxRssKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_CarveBillet(benchmark::State& state) {
    static const std::vector<std::string> program = CarvingProgram();
    const int64_t lines = state.range(0);
    const float width = float(state.range(1)), depth = float(state.range(2));

    TPipelineHarness h;
    int64_t next = 0;
    FeedProgram(h, program, lines, next);

    const long rssBefore = MaxRssKB();
    int64_t moves = 0, updates = 0;
    size_t bytes = 0, cells = 0;
    for (auto _ : state) {
        BenchCutter cutter(width, depth);
        cells = cutter.Cells();
        h.CycleStop();
        h.CycleRewind();
        double x = 0, y = 0, z = 5;
        h.Run([&](const TCNC_data& block) {
            if (block.G < 0 || block.G > 3) return;
            // Blocks carry only the axes they move; the others stay where they are.
            if (block.X != NotGivenReal) x = block.X;
            if (block.Y != NotGivenReal) y = block.Y;
            if (block.Z != NotGivenReal) z = block.Z;
            cutter.Move(float(x), float(y), float(z), block.G >= 2);
            ++moves;
        });
        updates += cutter.VertexUpdates();
        bytes = cutter.BilletBytes();
        benchmark::DoNotOptimize(cutter.Probe(50, 50));
    }
    state.counters["moves/s"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
    state.counters["vertex updates/s"] = benchmark::Counter(double(updates), benchmark::Counter::kIsRate);
    state.counters["moves/run"] = benchmark::Counter(double(moves), benchmark::Counter::kAvgIterations);
    state.counters["bytes/cell"] = double(bytes) / double(cells);
    state.counters["cells"] = double(cells);
    state.counters["maxrss growth KB"] = double(MaxRssKB() - rssBefore);
}

struct ShippedSettings : IMachineDataSettings {
    ShippedSettings() : main((std::filesystem::path(CV_SOURCE_TREE) / "data" / "Cutvane6.ini").string()) {}
    vcl::TCustomIniFile* MainIni() override { return &main; }
    std::string ProgramFolder() override { return std::string(CV_SOURCE_TREE) + "/data/"; }
    vcl::TMemIniFile main;
};

void BM_DrawOnFrame(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "billet_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static const std::vector<std::string> program = CarvingProgram();
    const int64_t lines = state.range(0);

    ShippedSettings settings;
    TRead_Machinedata_file machine;
    machine.Settings = &settings;
    machine.load_active_machine_data();
    machine.InputDevices.MorvisDLL = std::string(CV_DATA_DIR) + "/Wrenbench.dll";
    TConvert convert(&machine);
    TToolOffsets tools;
    tools.SetCount(4);
    for (int i = 0; i < tools.Count(); ++i) {
        tools.GetItemData(i)->SetToolType(ctBallNose);
        tools.GetItemData(i)->SetDiameter(6);
        tools.GetItemData(i)->SetLength(40);
        tools.GetItemData(i)->SetFluteLength(15);
    }
    TPipelineHarness h;
    int64_t next = 0;
    FeedProgram(h, program, lines, next);

    const long rssBefore = MaxRssKB();
    int64_t blocks = 0;
    double seconds = 0;
    for (auto _ : state) {
        T2D3DOutput out;
        out.machineData = &machine;
        out.machineTooling = &tools;
        out.SetConvertor(&convert);
        out.View = MakeOffscreenDrawing();
        if (!out.Initialise()) {
            state.SkipWithError("the sample machine's model did not load");
            return;
        }
        out.SetUnits(Metric);
        out.Set_Material(0, 0, 100, 100, 20);
        out.View->SetTurbo(true);
        TurboWithoutRedraw(*out.View);
        out.SetCycleState(csRunning);
        out.Execute();
        h.CycleStop();
        h.CycleRewind();
        const auto start = std::chrono::steady_clock::now();
        h.Run([&](const TCNC_data& block) {
            out.Do_It(block);
            ++blocks;
        });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["seconds"] = seconds / double(state.iterations());
    state.counters["blocks/run"] = benchmark::Counter(double(blocks), benchmark::Counter::kAvgIterations);
    state.counters["maxrss growth KB"] = double(MaxRssKB() - rssBefore);
}

BENCHMARK(BM_DrawOnFrame)->Arg(35000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_CarveBillet)
    ->Args({10000, 100, 100})
    ->Args({20000, 100, 100})
    ->Args({35000, 100, 100})
    ->Args({10000, 200, 150})
    ->Args({20000, 200, 150})
    ->Args({35000, 200, 150})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
