// Lines per second of the NC line parser over a generated 1,000,000-line program of typical CAM
// output, plain and with macro lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "interpreter/MacroVars.h"
#include "interpreter/NCLineParser.h"

namespace {

constexpr int kLines = 1000000;

// The buffer holds 32 characters including the terminator and snprintf cuts off anything longer;
// the widest value made here, such as -250.000, takes 8.
std::string Fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Linear moves with X, Y, Z and F, arcs by centre and by radius, rapids, comments and the odd tool
// change, as CAM posts write them; every macroEvery-th line (when not 0) is a macro line or a move
// that reads a variable.
std::vector<std::string> CamProgram(int macroEvery) {
    // The fixed seed repeats the same draws in every run, so timings compare like with like.
    std::mt19937 random(42);
    std::uniform_real_distribution<double> coord(-250.0, 250.0);
    std::uniform_int_distribution<int> kind(0, 99);
    std::vector<std::string> lines;
    lines.reserve(kLines);
    lines.push_back("%");
    lines.push_back("O1000 (POCKET ROUGHING)");
    lines.push_back("G21 G17 G40");
    lines.push_back("G49 G80 G90");
    int n = 10;
    // Each pass adds exactly one line, macro or not, so the four header lines count towards the
    // total and the program ends at exactly kLines.
    while (static_cast<int>(lines.size()) < kLines) {
        const std::string seq = "N" + std::to_string(n);
        n += 10;
        // The test for 0 comes first because it also guards the remainder against division by
        // zero.
        if (macroEvery && lines.size() % macroEvery == 0) {
            // The quotient rotates the four forms: with macroEvery 10, index 10 gives 1, the G1
            // line, 20 the IF line, 30 the SIN line and 40 the increment.
            switch ((lines.size() / macroEvery) % 4) {
            case 0:
                lines.push_back(seq + " #101 = #101 + 0.25");
                break;
            case 1:
                lines.push_back(seq + " G1 X#101 Y-#101 F#102");
                break;
            case 2:
                lines.push_back(seq + " IF [#101 GT 100] THEN #101 = 0");
                break;
            default:
                lines.push_back(seq + " #103 = SIN #101 * 50");
                break;
            }
            // A macro line takes no random draw; it only uses up a sequence number.
            continue;
        }
        // One draw from 0 to 99 sets the mix by percentage: 70 G1, 12 G2, 6 G3, 6 rapids, 5
        // comments and 1 tool change.
        const int k = kind(random);
        if (k < 70)
            lines.push_back(seq + " G1 X" + Fixed(coord(random), 3) + " Y" + Fixed(coord(random), 3) + " Z" +
                            Fixed(coord(random) / 50, 3) + " F" + Fixed(1200, 0));
        else if (k < 82)
            lines.push_back(seq + " G2 X" + Fixed(coord(random), 3) + " Y" + Fixed(coord(random), 3) + " I" +
                            Fixed(coord(random) / 10, 3) + " J" + Fixed(coord(random) / 10, 3));
        else if (k < 88)
            lines.push_back(seq + " G3 X" + Fixed(coord(random), 3) + " Y" + Fixed(coord(random), 3) + " R" +
                            Fixed(coord(random) / 5, 3));
        else if (k < 94)
            lines.push_back(seq + " G0 Z5.000");
        else if (k < 99)
            lines.push_back("(FINISH PASS " + std::to_string(n) + ")");
        else
            lines.push_back(seq + " M6 T3 S12000 M3");
    }
    return lines;
}

void ParseProgram(benchmark::State& state, int macroEvery) {
    // Built before the timed loop, so generating the text is not measured.
    const std::vector<std::string> program = CamProgram(macroEvery);
    TMacroVarsForm store;
    // No generated line assigns #102, so the F#102 moves depend on this value.
    store.SetValue(102, 800);
    CNCLineParser parser;
    parser.SetMacrovars(&store);
    // The groups, like the parser and the variable store, are shared by all lines and iterations
    // and are not reset between passes.
    TCNC_Groups ops;
    ops.Clear();
    long failures = 0;
    for (auto _ : state) {
        for (const std::string& line : program)
            failures += parser.ParseLineContents(line, ops) ? 0 : 1;
        benchmark::DoNotOptimize(ops);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(program.size()));
    // Failures add up over all iterations; the average flag divides them back to a count per pass.
    state.counters["failed lines"] =
        benchmark::Counter(static_cast<double>(failures), benchmark::Counter::kAvgIterations);
}

void BM_ParseCamProgram(benchmark::State& state) {
    ParseProgram(state, 0);
}
void BM_ParseCamProgramWithMacros(benchmark::State& state) {
    ParseProgram(state, 10);
}

BENCHMARK(BM_ParseCamProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCamProgramWithMacros)->Unit(benchmark::kMillisecond);

} // namespace
