// Scene library costs that the tool paths, CAM geometry and machine models lean on: the multi-polygon
// outline (tessellation), reading a binary STL part, building a mesh billet's triangles, and the
// farthest-first drawing order of a particle pool.
#include "platform/scene/Lines.h"
#include "platform/scene/MeshFiles.h"
#include "platform/scene/MultiPolygon.h"
#include "platform/scene/Objects.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

// A contour of n points (a circle, or with range(1) a star of alternating radii, whose many
// near-parallel edges are the sweep's worst case) and a ring of holes inside it.
void OutlineOfContours(benchmark::State& state) {
    const int n = int(state.range(0));
    const float spike = state.range(1) ? 10.0f : 0.0f;
    gls::TGLMultiPolygon mp;
    auto& outer = mp.AddContour();
    for (int i = 0; i < n; ++i) {
        const float a = float(2 * M_PI * i / n), r = 100 + spike * float(i % 2);
        outer.Nodes.Add(r * std::cos(a), r * std::sin(a), 0);
    }
    for (int h = 0; h < 8; ++h) {
        auto& hole = mp.AddContour(); // counter-clockwise: a hole
        const float cx = 60 * std::cos(float(h * M_PI / 4)), cy = 60 * std::sin(float(h * M_PI / 4));
        for (int i = 0; i < 32; ++i) {
            const float a = float(2 * M_PI * i / 32);
            hole.Nodes.Add(cx + 10 * std::cos(a), cy + 10 * std::sin(a), 0);
        }
    }
    for (auto _ : state) {
        mp.Contours[0].Nodes[0].X += 1e-3f; // a change, so the outline is computed again
        benchmark::DoNotOptimize(mp.GetOutline().size());
    }
    state.SetItemsProcessed(state.iterations() * (n + 8 * 32));
}
BENCHMARK(OutlineOfContours)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1});

void ReadBinaryStl(benchmark::State& state) {
    const uint32_t facets = uint32_t(state.range(0));
    std::vector<uint8_t> bytes(84 + size_t(facets) * 50, 0);
    std::memcpy(&bytes[80], &facets, 4);
    for (uint32_t f = 0; f < facets; ++f) {
        float v[12] = {0, 0, 1, float(f), 0, 0, float(f) + 1, 0, 0, float(f), 1, 0};
        std::memcpy(&bytes[84 + size_t(f) * 50], v, 48);
    }
    for (auto _ : state) {
        std::vector<gls::TMeshObject> out;
        std::string error;
        benchmark::DoNotOptimize(gls::ReadSTL(bytes.data(), bytes.size(), out, error));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(ReadBinaryStl)->Arg(1000)->Arg(100000);

void MeshStripTriangles(benchmark::State& state) {
    const int cols = int(state.range(0));
    gls::TMeshObject mo;
    for (int y = 0; y < cols; ++y)
        for (int x = 0; x < cols; ++x)
            mo.Vertices.Add(float(x), float(y), 0);
    mo.Mode = gls::momFaceGroups;
    for (int y = 0; y + 1 < cols; ++y) {
        gls::TFGVertexIndexList fg;
        fg.Mode = gls::fgmmTriangleStrip;
        for (int x = 0; x < cols; ++x) {
            fg.VertexIndices.Add(y * cols + x);
            fg.VertexIndices.Add((y + 1) * cols + x);
        }
        mo.FaceGroups.push_back(std::move(fg));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(mo.TriangleIndices().size());
    state.SetItemsProcessed(state.iterations() * int64_t(2 * (cols - 1) * (cols - 1)));
}
BENCHMARK(MeshStripTriangles)->Arg(100)->Arg(500);

// The view's swarf: a pool of n particles, each a turning dummy holding a four-node spline chip,
// ordered farthest first as every frame draws them.
void FarthestFirstChipOrder(benchmark::State& state) {
    gls::TGLParticles pool;
    pool.ObjectsSorting = gls::osRenderFarthestFirst;
    auto* chip = pool.AddNewChild<gls::TGLDummyCube>()->AddNewChild<gls::TGLPolygon>();
    for (const gls::TAffineVector& v : {gls::TAffineVector{-1, 1, 0}, gls::TAffineVector{1, 0.5f, 0},
                                        gls::TAffineVector{1, -0.5f, 0}, gls::TAffineVector{-1, -1, 0}})
        chip->Nodes.Add(v);
    chip->SplineMode = gls::lsmCubicSpline;
    for (int i = 0; i < state.range(0); ++i) {
        auto* p = pool.CreateParticle();
        p->SetPosition(float(i % 10) * 7, float(i / 10) * 5, float(i % 7));
        p->Children(0)->SetPosition(float(i % 13), float(i % 5), 0);
    }
    const gls::TAffineVector eye{40, 10, 300};
    for (auto _ : state)
        benchmark::DoNotOptimize(pool.ChildDrawOrder(eye).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FarthestFirstChipOrder)->Arg(100);

} // namespace
