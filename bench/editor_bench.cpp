// Speed of the editors as program sources on a long program: the highlighter's scan of each line and
// the classic and tabbed sources handing out every line of a 20000-line program.
#include <benchmark/benchmark.h>

#include "editors/EditorInput.h"
#include "editors/ModernEditor.h"
#include "editors/ModernEditorInput.h"
#include "editors/SynSampleSyn.h"
#include "platform/ui/RichEdit.h"

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string LongProgram(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "N" + std::to_string(i * 10) + " G1 X" + std::to_string(i % 200) + ".125 Y-" +
                std::to_string(i % 150) + ".5 F300 (PASS)\n";
    return text;
}

// One application object for every benchmark, drawing nowhere.
void EnsureApplication() {
    static std::unique_ptr<QApplication> app;
    if (app) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "editor_bench";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
}

void BM_HighlighterScanLine(benchmark::State& state) {
    TSynSampleSyn h;
    const std::string line = "N120 G1 X-12.125 Y40.5 Z-3 F300 (FINISHING PASS)";
    for (auto _ : state) {
        h.SetLine(line, 0);
        int tokens = 0;
        while (!h.GetEol()) {
            ++tokens;
            h.Next();
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HighlighterScanLine);

template <class Source> void ReadEveryLine(benchmark::State& state) {
    EnsureApplication();
    Source source(nullptr);
    source.Initialise();
    const int lines = static_cast<int>(state.range(0));
    source.GetEditor()->Control()->SetText(LongProgram(lines));
    for (auto _ : state) {
        source.Rewind();
        std::string line;
        int32_t number = 0, from = 0, read = 0;
        while (source.GetNextLine(line, number, from) >= 0)
            ++read;
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * lines);
    // Nothing to save when the source goes.
    source.GetEditor()->Control()->SetModified(false);
    if (auto* frame = dynamic_cast<TModernEditorFrame*>(source.GetEditor())) frame->changed = false;
}

void BM_ClassicSourceReadsProgram(benchmark::State& state) {
    ReadEveryLine<TEditorInput>(state);
}
BENCHMARK(BM_ClassicSourceReadsProgram)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_TabbedSourceReadsProgram(benchmark::State& state) {
    ReadEveryLine<TModernEditorInput>(state);
}
BENCHMARK(BM_TabbedSourceReadsProgram)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
