// Speed and memory of drawing import: a generated drawing of 100,000 entities (lines, bulged
// polylines, circles and inserts of a two-entity block) opened into the CAD document, and opened and
// prepared by the layers page of the drawing-import wizard, and 100,000 loose lines joined into the
// billet page's result layer; and an outside-offset cut of 1,000 and 10,000 closed contours from
// opening the drawing to the posted program, with its nesting, offsets and posting timed apart.
// Counters: entities and the growth of the resident set (MB).
#include <benchmark/benchmark.h>

#include "cam/BilletLayer.h"
#include "cam/ContourNesting.h"
#include "cam/DrawingPost.h"
#include "cam/ImportWizLayers.h"
#include "cam/PathGenerator.h"
#include "cam/VeCadUtils.h"
#include "cam/tests/support/CamFixtures.h"
#include "platform/devices/VecadControl.h"

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// A drawing of Contours closed contours on one layer, written once per count: squares of 6 mm on a
// 20 mm grid (their outside offsets for a 6 mm cutter apart), every fifth a circle of 40 chords, each closed
// by its first vertex repeated; with Holes each square holds a square hole of 2 mm.
std::string ContoursFile(int64_t Contours, bool Holes) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("dxf_contours_v2_" + std::to_string(Contours) + (Holes ? "_holes" : "") + ".dxf"))
            .string();
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path);
    out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nPARTS\n70\n0\n62\n1\n0\nENDTAB\n0"
           "\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    const int64_t perRow = 100;
    for (int64_t i = 0; i < Contours; ++i) {
        const double x = static_cast<double>(i % perRow) * 20.0, y = static_cast<double>(i / perRow) * 20.0;
        std::vector<std::pair<double, double>> ring;
        if (i % 5 == 4) {
            for (int k = 0; k < 40; ++k) {
                const double a = 2 * 3.14159265358979323846 * k / 40;
                ring.emplace_back(x + 3 + 3 * std::cos(a), y + 3 + 3 * std::sin(a));
            }
        } else {
            ring = {{x, y}, {x + 6, y}, {x + 6, y + 6}, {x, y + 6}};
        }
        std::vector<std::vector<std::pair<double, double>>> rings{ring};
        if (Holes && i % 5 != 4)
            rings.push_back({{x + 2, y + 2}, {x + 4, y + 2}, {x + 4, y + 4}, {x + 2, y + 4}});
        for (auto& r : rings) {
            r.push_back(r.front());
            out << "0\nLWPOLYLINE\n8\nPARTS\n90\n" << r.size() << "\n70\n1\n";
            for (const auto& [vx, vy] : r)
                out << "10\n" << vx << "\n20\n" << vy << "\n";
        }
    }
    out << "0\nENDSEC\n0\nEOF\n";
    return path;
}

double MsSince(std::chrono::steady_clock::time_point& t) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - t).count();
    t = now;
    return ms;
}

// Opening the drawing, one outside-offset cut of every contour nested and offset, and the program
// posted: the whole time, and "open/nest/offset/post ms" apart; with offsets 0, opening and nesting
// alone; with holes 1, each square nests a hole (a request of its own, too narrow for a path).
void BM_OutsideOffsetCut(benchmark::State& state) {
    const int64_t contours = state.range(0);
    const std::string file = ContoursFile(contours, state.range(2) != 0);
    const std::string output =
        (std::filesystem::temp_directory_path() / ("dxf_contours_" + std::to_string(contours) + ".fnc"))
            .string();
    camtest::AnswerToolQuestions();
    double growth = 0, openMs = 0, nestMs = 0, offsetMs = 0, postMs = 0;
    int64_t paths = 0, entities = 0;
    for (auto _ : state) {
        const double before = camtest::ResidentMB();
        auto t = std::chrono::steady_clock::now();
        dev::TVecad cad;
        if (!cad.FileOpen(file)) {
            state.SkipWithError(cad.GetLastError().c_str());
            return;
        }
        openMs = MsSince(t);
        TPathGenerator gen;
        gen.FVeCad = &cad;
        gen.FResolution = 0.25f;
        TCutToolpaths toolpaths(cad, gen);
        TCutTypeList cuts;
        TCutTypeObj* cut = cuts.Add(ctOffOutside);
        cut->FToolNo = 1;
        cut->FSelected = true;
        cut->FStepOver = 50;
        cut->FLayer = cad.AddLayer("GenerateLayer0", 60);
        for (int32_t h : LayerEntities(cad, cad.GetLayerByName("PARTS")))
            cut->AddEntity(cad.EntityGetID(h));
        entities = static_cast<int64_t>(cut->FEntityList.size());
        toolpaths.SplitPathes(*cut, true);
        nestMs = MsSince(t);
        if (state.range(1) == 0) { // the nesting alone
            growth = camtest::ResidentMB() - before;
            continue;
        }
        toolpaths.DoChange(*cut);
        offsetMs = MsSince(t);
        TPostProc post;
        TDrawingPostSettings settings;
        settings.Billet = {2000, static_cast<double>(contours / 5 + 20), 10};
        settings.SourceFile = file;
        settings.OutputFile = output;
        std::string error;
        if (!PostDrawing(post, gen, cuts, settings, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        postMs = MsSince(t);
        paths = static_cast<int64_t>(cut->FResultList.size());
        growth = camtest::ResidentMB() - before;
    }
    std::filesystem::remove(output);
    state.counters["contours"] = static_cast<double>(contours);
    state.counters["paths"] = static_cast<double>(paths);
    state.counters["entities"] = static_cast<double>(entities);
    state.counters["open ms"] = openMs;
    state.counters["nest ms"] = nestMs;
    state.counters["offset ms"] = offsetMs;
    state.counters["post ms"] = postMs;
    state.counters["rss_growth_MB"] = growth;
}

} // namespace

BENCHMARK(BM_OutsideOffsetCut)
    ->ArgNames({"contours", "offsets", "holes"})
    ->ArgsProduct({{1000, 10000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_JoinResultLayer100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Open100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenAndPrepare100k)->Unit(benchmark::kMillisecond)->Iterations(1);
