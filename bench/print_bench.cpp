// Grid printing and sorting: a 2,000-row grid rendered to pages and printed to a 600 dpi PDF, with
// the growth of the peak memory while it prints; sorting 10,000 rows of 6 columns.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "core/PrintKGridU.h"
#include "core/kstrgrid.h"
#include "platform/app/Dialogs.h"
#include "platform/ui/Printers.h"

namespace {

// Confirms every print dialog, so the benchmark never waits for a user.
class TConfirmPrint : public vcl::DialogResponder {
public:
    std::optional<vcl::TDialogAnswer> Respond(const vcl::TDialogRequest&) override {
        vcl::TDialogAnswer a;
        a.ModalResult = vcl::mrOk;
        return a;
    }
};

// The widgets need an application; made once, on an off-screen display, never destroyed.
void App() {
    // The library may call a benchmark function several times while it settles the iteration
    // count, and each one starts with App(), so the later calls must return here.
    static bool made = false;
    if (made) return;
    made = true;
    // QApplication keeps references to argc and argv, so both have to live as long as the
    // application does.
    static int argc = 1;
    static char name[] = "print_bench";
    static char* argv[] = {name, nullptr};
    // Has to come before the QApplication constructor, which picks the platform plugin.
    if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    static TConfirmPrint responder;
    vcl::SetDialogResponder(&responder);
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("print_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    setenv(vclui::PdfPrinterVariable, (folder / "bench.pdf").c_str(), 1);
    vclui::ResetPrinter();
}

// Kilobytes of a line of /proc/self/status ("VmHWM", "VmRSS").
long StatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    // The match includes the colon and must start the line. From "VmRSS:   5120 kB", atol skips
    // the blanks and stops at the unit, giving 5120. A key that is not found gives 0.
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return 0;
}

// Starts a new peak: the kernel resets the high-water mark to the present size.
void ResetPeak() {
    // The temporary stream closes at the end of this statement, so the reset is written out before
    // the caller takes its next reading.
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::unique_ptr<TKStringGrid> MakeGrid(int rows, int cols) {
    auto g = std::make_unique<TKStringGrid>();
    for (int c = 0; c < cols; ++c) {
        TKGridColumn* col = g->Columns().Add();
        col->SetName("c" + std::to_string(c));
        col->SetCaption("Column " + std::to_string(c));
        col->SetWidth(80);
    }
    g->SetRowCount(rows);
    unsigned seed = 12345;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Unsigned arithmetic wraps, and the fixed seed gives the same cells in every run. The
            // shift drops the low bits, which vary least in such a generator. The first cell: the
            // seed becomes 3554416254, shifted 13884438, and the text is "T84438".
            seed = seed * 1103515245u + 12345u;
            g->SetCells(c, r, "T" + std::to_string((seed >> 8) % 100000) + (c % 2 ? " mm" : ""));
        }
    g->Hint = "Tools";
    return g;
}

void BM_GetPages2000Rows(benchmark::State& state) {
    App();
    auto grid = MakeGrid(2000, 6);
    vclui::TPrinter& p = vclui::Printer();
    long growth = 0;
    for (auto _ : state) {
        Pages().Clear();
        // The order matters: reset the peak, read the present size, do the work, then read the
        // peak. With 50000 kB before and a peak of 58192 kB, the growth is 8192 kB, reported as 8
        // MB.
        ResetPeak();
        const long before = StatusKb("VmRSS");
        GetPages({0, 0, p.PageWidth(), p.PageHeight()}, {grid.get()}, "LIB.OFF", p.YDpi());
        // Keeps the largest growth, since a later pass can reuse memory the process already holds
        // and so show less.
        growth = std::max(growth, StatusKb("VmHWM") - before);
        benchmark::DoNotOptimize(Pages().Count());
    }
    state.counters["pages"] = Pages().Count();
    state.counters["peak_growth_MB"] = growth / 1024.0;
}
BENCHMARK(BM_GetPages2000Rows)->Unit(benchmark::kMillisecond);

void BM_PrintGridToPdf(benchmark::State& state) {
    App();
    auto grid = MakeGrid(static_cast<int>(state.range(0)), 6);
    long growth = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = StatusKb("VmRSS");
        PrintGrid({grid.get()}, "LIB.OFF");
        growth = std::max(growth, StatusKb("VmHWM") - before);
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.counters["peak_growth_MB"] = growth / 1024.0;
}
BENCHMARK(BM_PrintGridToPdf)->Arg(200)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Sort10000Rows(benchmark::State& state) {
    App();
    auto grid = MakeGrid(10000, 6);
    grid->SetAutoSort(false);
    bool ascending = true;
    for (auto _ : state) {
        // Both orders flip on each pass, so Sort() does not get rows that the previous pass left
        // in the wanted order.
        grid->Columns()[1]->SetSortOrder(ascending ? csAsc : csDsc);
        grid->Columns()[0]->SetSortOrder(ascending ? csDsc : csAsc);
        grid->Sort();
        ascending = !ascending;
    }
}
BENCHMARK(BM_Sort10000Rows)->Unit(benchmark::kMillisecond);

} // namespace
