// Speed of the editors as program sources on a long program: the highlighter's scan of each line, the
// classic and tabbed sources handing out every line of a 20000-line program, and the fast editor on a
// generated program of a million lines (about 30 MB): loading it, jumping to its end, a display at
// either end, finding its last line or nothing, a line inserted and undone at its top, replacing on
// every 100th line, and the memory it takes against the file's size.
#include <benchmark/benchmark.h>

#include "editors/EditorFast.h"
#include "editors/EditorInput.h"
#include "editors/ModernEditor.h"
#include "editors/ModernEditorInput.h"
#include "editors/SynSampleSyn.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/RichEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// ---- The fast editor on a million lines ------------------------------------------------------------

constexpr int FastLines = 1000000;

// Every 100th line carries the mark the replace benchmark changes; the last line is the only one
// with "(END)".
const std::string& FastProgramFile() {
    static std::string path;
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() / "cutvane_fast_editor_bench.fnc").string();
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < FastLines - 1; ++i)
        out << 'N' << i * 10 << " G1 X" << i % 200 << ".125 Y-" << i % 150 << ".5 F300"
            << (i % 100 == 0 ? " (MARK)" : "") << "\r\n";
    out << "M30 (END)\r\n";
    return path;
}

// Kilobytes of a /proc/self/status field.
long StatusKB(const char* Field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == Field) {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// The peak resident size starts again from the current one.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Answers the replace question with Yes to All and every message with OK.
class ReplaceAnswers : public vcl::DialogResponder {
public:
    std::optional<vcl::TDialogAnswer> Respond(const vcl::TDialogRequest& request) override {
        const bool question = request.Text.find("Replace this occurrence") != std::string::npos;
        return vcl::AnswerWith(question ? vcl::mrYesToAll : vcl::mrOk);
    }
};

// One loaded editor for the benchmarks after the load.
TEditorFast& LoadedFastEditor() {
    // The application first, so that the editor goes before it.
    EnsureApplication();
    static std::unique_ptr<TEditorFast> editor;
    if (editor) return *editor;
    editor = std::make_unique<TEditorFast>(nullptr);
    std::string name = FastProgramFile();
    editor->LoadFile(name);
    return *editor;
}

void BM_FastEditorLoadsProgram(benchmark::State& state) {
    EnsureApplication();
    const std::string& file = FastProgramFile();
    const double fileBytes = static_cast<double>(std::filesystem::file_size(file));
    // The first round counts most: later ones reuse memory the allocator kept from the one before.
    double peak = 0, kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        const long before = StatusKB("VmRSS:");
        state.ResumeTiming();
        {
            TEditorFast editor(nullptr);
            std::string name = file;
            benchmark::DoNotOptimize(editor.LoadFile(name));
            state.PauseTiming();
            kept = std::max(kept, (StatusKB("VmRSS:") - before) * 1024.0 / fileBytes);
            state.ResumeTiming();
        }
        state.PauseTiming();
        peak = std::max(peak, (StatusKB("VmHWM:") - before) * 1024.0 / fileBytes);
        state.ResumeTiming();
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["peak_x_file"] = peak;
    state.counters["kept_x_file"] = kept;
}
BENCHMARK(BM_FastEditorLoadsProgram)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FastEditorCtrlEndThenCtrlHome(benchmark::State& state) {
    TEditorFast& editor = LoadedFastEditor();
    QWidget* edit = editor.Form()->Lines().front();
    for (auto _ : state) {
        for (int key : {Qt::Key_End, Qt::Key_Home}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
            QApplication::sendEvent(edit, &press);
        }
    }
    benchmark::DoNotOptimize(editor.DisplayLine());
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FastEditorCtrlEndThenCtrlHome)->Unit(benchmark::kMicrosecond);

void FastDisplayAt(benchmark::State& state, int32_t Line) {
    TEditorFast& editor = LoadedFastEditor();
    bool other = false;
    for (auto _ : state) {
        // Two neighbouring lines, so that every edit gets new text.
        editor.ShowLine(Line + (other ? 1 : 0));
        other = !other;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FastEditorDisplayAtTop(benchmark::State& state) {
    FastDisplayAt(state, 0);
}
BENCHMARK(BM_FastEditorDisplayAtTop)->Unit(benchmark::kMicrosecond);

void BM_FastEditorDisplayAtEnd(benchmark::State& state) {
    FastDisplayAt(state, FastLines - 2);
}
BENCHMARK(BM_FastEditorDisplayAtEnd)->Unit(benchmark::kMicrosecond);

void FastFind(benchmark::State& state, const std::string& Text) {
    TEditorFast& editor = LoadedFastEditor();
    for (auto _ : state) {
        editor.ShowLine(0);
        editor.FindText(nullptr, Text, false);
    }
    benchmark::DoNotOptimize(editor.DisplayLine());
    state.SetItemsProcessed(state.iterations() * FastLines);
}

void BM_FastEditorFindsLastLine(benchmark::State& state) {
    FastFind(state, "m30 (end)");
}
BENCHMARK(BM_FastEditorFindsLastLine)->Unit(benchmark::kMillisecond);

void BM_FastEditorFindsNothing(benchmark::State& state) {
    FastFind(state, "Z-999");
}
BENCHMARK(BM_FastEditorFindsNothing)->Unit(benchmark::kMillisecond);

void BM_FastEditorInsertsAndUndoesAtTheTop(benchmark::State& state) {
    TEditorFast& editor = LoadedFastEditor();
    editor.ShowLine(0);
    for (auto _ : state) {
        // Enter on the first line, then undo: every line below moves down and back.
        editor.EditChanged(nullptr, etInsertAfter, 1, std::string());
        editor.UndoClick();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    editor.SetModified(false);
}
BENCHMARK(BM_FastEditorInsertsAndUndoesAtTheTop)->Unit(benchmark::kMillisecond);

void BM_FastEditorReplacesEvery100thLine(benchmark::State& state) {
    TEditorFast& editor = LoadedFastEditor();
    ReplaceAnswers answers;
    vcl::DialogResponder* previous = vcl::SetDialogResponder(&answers);
    bool back = false;
    for (auto _ : state) {
        // Back and forth, so that every round finds the same lines.
        editor.ReplaceTextEvent(nullptr, back ? "(DONE)" : "(MARK)", back ? "(MARK)" : "(DONE)", true, true);
        back = !back;
    }
    vcl::SetDialogResponder(previous);
    vcl::ClearShownDialogs();
    state.SetItemsProcessed(state.iterations() * (FastLines / 100));
    // Nothing to save when the editor goes.
    editor.SetModified(false);
}
BENCHMARK(BM_FastEditorReplacesEvery100thLine)->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace
