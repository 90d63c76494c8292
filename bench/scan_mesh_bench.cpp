// The laser scanner's mesh on a scan of 1,000 lines of 1,000 points (a dome on a plate): the mesh
// between the lines, its crop with the cap, and the mirror, each with the heap it keeps.
#include "cam/MeshTools.h"
#include "cam/ScanMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <malloc.h>

namespace {

size_t HeapInUse() {
    const auto m = mallinfo2();
    // malloc maps large blocks on their own and counts them in hblkhd; uordblks alone would miss
    // big vertex arrays.
    return m.uordblks + m.hblkhd;
}

const gls::TGLMultiPolygon& Scan() {
    // Built on the first call and shared by all three benchmarks, which ask for it before their
    // timed loops.
    static const gls::TGLMultiPolygon lines = [] {
        gls::TGLMultiPolygon p;
        for (int l = 0; l < 1000; ++l) {
            gls::TGLContour& c = p.AddContour();
            for (int k = 0; k < 1000; ++k) {
                const float x = k * 0.1f, y = l * 0.1f;
                const float r2 = (x - 50) * (x - 50) + (y - 50) * (y - 50);
                // A half sphere of radius 40 around (50, 50) on a plate at height 5. The centre is
                // at 45; at x = 74, y = 50, r2 is 576 and the height is 5 + 32 = 37; beyond the
                // radius it is 5.
                c.Nodes.Add({x, y, 5 + (r2 < 1600 ? std::sqrt(1600 - r2) : 0)});
            }
        }
        return p;
    }();
    return lines;
}

void Report(benchmark::State& state, size_t before) {
    // Must be called while the result is still alive, or its heap would not be counted. Each pass
    // overwrites the counter.
    state.counters["kept_MB"] = double(HeapInUse() - before) / (1024.0 * 1024.0);
}

void BM_CreateMesh(benchmark::State& state) {
    const auto& lines = Scan();
    for (auto _ : state) {
        const size_t before = HeapInUse();
        gls::TGLFreeForm model;
        CreateMeshFrom(lines, smkLinearX, model);
        Report(state, before);
        benchmark::DoNotOptimize(model.MeshObjects.data());
    }
}

void BM_CropWithCap(benchmark::State& state) {
    gls::TGLFreeForm model;
    CreateMeshFrom(Scan(), smkLinearX, model);
    for (auto _ : state) {
        const size_t before = HeapInUse();
        gls::TGLFreeForm out;
        CropModel(true, true, out, model, 20);
        Report(state, before);
        benchmark::DoNotOptimize(out.MeshObjects.data());
    }
}

void BM_Mirror(benchmark::State& state) {
    gls::TGLFreeForm model;
    CreateMeshFrom(Scan(), smkLinearX, model);
    for (auto _ : state) {
        state.PauseTiming();
        // The mirror changes its mesh in place, so each pass needs a fresh copy, made with the
        // clock stopped.
        gls::TGLFreeForm copy = model;
        state.ResumeTiming();
        // Read after the copy, so only heap added by the mirror itself is reported.
        const size_t before = HeapInUse();
        MirrorMeshAboutZ(copy, 20, 0);
        Report(state, before);
        benchmark::DoNotOptimize(copy.MeshObjects.data());
    }
}

BENCHMARK(BM_CreateMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropWithCap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
