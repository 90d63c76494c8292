// Speed and memory of drawing import: a generated drawing of 100,000 entities (lines, bulged
// polylines, circles and inserts of a two-entity block) opened into the CAD document, and opened and
// prepared by the layers page of the drawing-import wizard, and 100,000 loose lines joined into the
// billet page's result layer. Counters: entities and the growth of the
// resident set (MB).
#include <benchmark/benchmark.h>

#include "cam/BilletLayer.h"
#include "cam/ImportWizLayers.h"
#include "cam/PathGenerator.h"
#include "cam/tests/support/CamFixtures.h"
#include "platform/devices/VecadControl.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int Entities = 100'000;

void EnsureApplication() {
    static std::unique_ptr<QApplication> app;
    if (app) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "dxf_import_bench";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
}

// The drawing, written once: a quarter of each kind on a grid of 10 mm cells.
const std::string& DrawingFile() {
    static std::string path;
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() / "dxf_import_bench.dxf").string();
    std::ofstream out(path);
    out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\nPARTS\n70\n0\n62\n1\n0\nENDTAB\n0"
           "\nENDSEC\n";
    out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nLUG\n70\n0\n10\n0\n20\n0\n30\n0\n"
           "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n3\n21\n0\n0\nCIRCLE\n8\n0\n10\n1.5\n20\n1."
           "5\n40\n1\n0\nENDBLK\n8\n0\n"
           "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < Entities; ++i) {
        const double x = (i % 300) * 10.0, y = (i / 300) * 10.0;
        switch (i % 4) {
        case 0:
            out << "0\nLINE\n8\nPARTS\n10\n"
                << x << "\n20\n"
                << y << "\n11\n"
                << x + 6 << "\n21\n"
                << y + 3 << "\n";
            break;
        case 1:
            out << "0\nLWPOLYLINE\n8\nPARTS\n90\n3\n70\n0\n10\n"
                << x << "\n20\n"
                << y << "\n42\n0.5\n10\n"
                << x + 6 << "\n20\n"
                << y << "\n10\n"
                << x + 6 << "\n20\n"
                << y + 6 << "\n";
            break;
        case 2:
            out << "0\nCIRCLE\n8\nPARTS\n10\n" << x + 4 << "\n20\n" << y + 4 << "\n40\n2\n";
            break;
        default:
            out << "0\nINSERT\n8\nPARTS\n2\nLUG\n10\n" << x << "\n20\n" << y << "\n50\n30\n";
            break;
        }
    }
    out << "0\nENDSEC\n0\nEOF\n";
    return path;
}

void BM_Open100k(benchmark::State& state) {
    const std::string& file = DrawingFile();
    double growth = 0;
    for (auto _ : state) {
        const double before = camtest::ResidentMB();
        dev::TVecad cad;
        if (!cad.FileOpen(file)) state.SkipWithError(cad.GetLastError().c_str());
        growth = camtest::ResidentMB() - before;
        state.counters["entities"] = cad.GetEntityCount();
    }
    state.counters["rss_growth_MB"] = growth;
}

void BM_OpenAndPrepare100k(benchmark::State& state) {
    EnsureApplication();
    const std::string& file = DrawingFile();
    double growth = 0;
    for (auto _ : state) {
        const double before = camtest::ResidentMB();
        dev::TVecadControl cad;
        TPathGenerator gen;
        gen.FVeCad = &cad.Document();
        TIWLayers page;
        page.SetVeCAD(&cad);
        page.SetPathGen(&gen);
        page.SetFileName(file);
        page.GetLayers();
        if (page.Layers().empty()) state.SkipWithError("nothing prepared");
        growth = camtest::ResidentMB() - before;
        state.counters["entities"] = cad.Document().GetEntityCount();
    }
    state.counters["rss_growth_MB"] = growth;
}

// The billet page's result layer from 100,000 loose lines: 25,000 squares of four lines each, the
// lines of all squares drawn side by side first, then the next side of each.
void BM_JoinResultLayer100k(benchmark::State& state) {
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dev::TVecad cad;
        const int32_t input = cad.AddLayer("Input");
        cad.SetCurLayer(input);
        const int squares = Entities / 4;
        for (int side = 0; side < 4; ++side)
            for (int i = 0; i < squares; ++i) {
                const double x = (i % 200) * 10.0, y = (i / 200) * 10.0;
                const double c[5][2] = {{x, y}, {x + 6, y}, {x + 6, y + 6}, {x, y + 6}, {x, y}};
                cad.AddLine(c[side][0], c[side][1], c[side + 1][0], c[side + 1][1]);
            }
        const double before = camtest::ResidentMB();
        state.ResumeTiming();
        const int32_t result =
            MakeBilletResultLayer(cad, cad.LayerGetID(input), {0, 0}, {2000, 1300, 10}, true);
        state.PauseTiming();
        growth = camtest::ResidentMB() - before;
        state.counters["contours"] = cad.LayerGetEntityCount(cad.GetLayerByID(result));
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = growth;
}

} // namespace

BENCHMARK(BM_JoinResultLayer100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Open100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenAndPrepare100k)->Unit(benchmark::kMillisecond)->Iterations(1);
