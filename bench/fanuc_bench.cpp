// The emulated Fanuc control's program memory on a 20,000-block program: tokenising the lines, showing
// the program from its start, paging to its end and searching for its last token, on the headless
// label sink. The live-label counter shows that only one page ever exists as labels.
#include "fanuc/FanucMemory.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int Blocks = 20000;

const vcl::TStringList& ProgramLines() {
    static const vcl::TStringList lines = [] {
        vcl::TStringList l;
        l.Add("O1000");
        for (int n = 1; n < Blocks - 1; ++n)
            l.Add("N" + std::to_string(n * 10) + " G01 X" + std::to_string(n % 400) + ".5 Y-" +
                  std::to_string(n % 250) + ".25 F600");
        l.Add("M30");
        return l;
    }();
    return lines;
}

void BM_Tokenise(benchmark::State& state) {
    vcl::TStringList tokens;
    for (auto _ : state) {
        MainProgToTokens(ProgramLines(), tokens);
        benchmark::DoNotOptimize(tokens.Count());
    }
    state.counters["tokens"] = tokens.Count();
}
BENCHMARK(BM_Tokenise)->Unit(benchmark::kMillisecond);

// The tokenised program on an 11-row screen of the headless sink.
struct Shown {
    vcl::TStringList tokens;
    THeadlessFScreenSink sink;
    TFScreen screen{sink};
    Shown() {
        MainProgToTokens(ProgramLines(), tokens);
        screen.SetSize(s11Row);
    }
};

void BM_ShowFromStart(benchmark::State& state) {
    Shown s;
    auto& [tokens, sink, screen] = s;
    for (auto _ : state)
        screen.LoadStringList(&tokens);
    state.counters["live_labels_max"] = static_cast<double>(sink.MaxLiveLabels);
}
BENCHMARK(BM_ShowFromStart)->Unit(benchmark::kMicrosecond);

// Searching for the last token from the first walks every page up to it.
void BM_SearchLastToken(benchmark::State& state) {
    Shown s;
    auto& [tokens, sink, screen] = s;
    for (auto _ : state) {
        screen.LoadStringList(&tokens);
        screen.FSearchStr = "M30";
        screen.CursorDown();
        if (tokens[screen.BlockIndex()] != "M30") state.SkipWithError("search did not reach the end");
    }
    state.counters["live_labels_max"] = static_cast<double>(sink.MaxLiveLabels);
    state.counters["pages"] = screen.PagesKnown();
}
BENCHMARK(BM_SearchLastToken)->Unit(benchmark::kMillisecond);

void BM_PageDownToEnd(benchmark::State& state) {
    Shown s;
    auto& [tokens, sink, screen] = s;
    for (auto _ : state) {
        screen.LoadStringList(&tokens);
        while (!screen.OnLastPage())
            screen.PageDown();
    }
    state.counters["live_labels_max"] = static_cast<double>(sink.MaxLiveLabels);
}
BENCHMARK(BM_PageDownToEnd)->Unit(benchmark::kMillisecond);

} // namespace
