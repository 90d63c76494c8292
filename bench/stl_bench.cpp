// STL files and the mesh crop: reading binary and ASCII models of 10k to 1M facets, writing binary, and
// cropping a 1M-triangle sphere with caps. Reports facets per second and the heap the mesh keeps per
// facet (the goal: time linear in facets, memory per facet flat near 72 bytes). BM_GivenFile loads one
// named file from disk for bench/compare_stl.
#include "cam/CropMesh.h"
#include "core/GLFileSTL_MORVANE.h"
#include "core/tests/support/STLBuilder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using gls::TAffineVector;

// A sphere of radius 50 made of rings x 2 x rings triangles (2 per cell, rings x 2*rings cells).
std::vector<cvtest::STLFacet> Sphere(int rings) {
    std::vector<cvtest::STLFacet> out;
    const int segments = rings;
    auto at = [&](int r, int s) {
        const double th = M_PI * r / rings, ph = 2 * M_PI * s / segments;
        return TAffineVector{float(50 * std::sin(th) * std::cos(ph)), float(50 * std::sin(th) * std::sin(ph)),
                             float(50 * std::cos(th))};
    };
    out.reserve(size_t(rings) * segments * 2);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const TAffineVector a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            out.push_back({gls::CalcPlaneNormal(a, b, c), a, b, c});
            out.push_back({gls::CalcPlaneNormal(a, c, d), a, c, d});
        }
    return out;
}

int RingsFor(int64_t facets) {
    return int(std::lround(std::sqrt(double(facets) / 2)));
}

size_t HeapInUse() {
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd; // large blocks are mapped on their own
}

long PeakRssMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

void Read(benchmark::State& state, bool ascii) {
    const auto facets = Sphere(RingsFor(state.range(0)));
    const std::string bytes = ascii ? cvtest::AsciiSTL(facets) : cvtest::BinarySTL(facets);
    double perFacet = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        gls::TMeshObject mo;
        std::string error;
        if (!TGLSTLVectorFile::ReadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), mo,
                                         error))
            state.SkipWithError(error.c_str());
        perFacet = double(HeapInUse() - before) / double(facets.size());
        benchmark::DoNotOptimize(mo.Vertices.List());
    }
    state.counters["facets_per_s"] =
        benchmark::Counter(double(facets.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes_per_facet"] = perFacet;
    state.counters["peak_rss_MB"] = double(PeakRssMB());
}

void BM_ReadBinary(benchmark::State& state) {
    Read(state, false);
}

void BM_ReadAscii(benchmark::State& state) {
    Read(state, true);
}

gls::TGLFreeForm Model(const std::vector<cvtest::STLFacet>& facets) {
    gls::TGLFreeForm m;
    m.MeshObjects.emplace_back();
    auto& mo = m.MeshObjects.back();
    mo.Vertices.Reserve(int(facets.size() * 3));
    for (const auto& f : facets)
        for (const auto& v : {f.A, f.B, f.C})
            mo.Vertices.Add(v);
    return m;
}

void BM_WriteBinary(benchmark::State& state) {
    const auto model = Model(Sphere(RingsFor(state.range(0))));
    const double facets = model.MeshObjects[0].Vertices.Count() / 3.0;
    for (auto _ : state) {
        std::ostringstream out;
        TGLSTLVectorFile(const_cast<gls::TGLFreeForm&>(model)).SaveToStream(out);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.counters["facets_per_s"] =
        benchmark::Counter(facets * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = double(PeakRssMB());
}

void BM_CropSphereWithCaps(benchmark::State& state) {
    const auto source = Model(Sphere(RingsFor(state.range(0))));
    const double facets = source.MeshObjects[0].Vertices.Count() / 3.0;
    for (auto _ : state) {
        gls::TGLFreeForm target;
        CropMesh(true, true, false, source, target, 0.5f);
        benchmark::DoNotOptimize(target.MeshObjects.size());
    }
    state.counters["facets_per_s"] =
        benchmark::Counter(facets * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MB"] = double(PeakRssMB());
}

// One load of the file named by CV_STL_FILE the way the mesh editor opens a model, for bench/compare_stl;
// with CV_STL_FACETS set, a sphere of about that many facets is written there first when the file is
// missing (CV_STL_KIND "ascii" for text, binary otherwise). Registered only when the file is named.
void BM_GivenFile(benchmark::State& state, const std::string& path) {
    RegisterSTLVectorFile();
    size_t facets = 0;
    for (auto _ : state) {
        gls::TGLFreeForm model;
        std::string error;
        if (!model.LoadFromFile(path, &error) || model.MeshObjects.empty()) {
            state.SkipWithError(("the model cannot be read: " + error).c_str());
            return;
        }
        facets = size_t(model.MeshObjects.front().Vertices.Count() / 3);
    }
    state.counters["facets"] = double(facets);
    state.counters["peak_rss_MB"] = double(PeakRssMB());
}

const bool kGivenFileRegistered = [] {
    const char* file = std::getenv("CV_STL_FILE");
    if (!file) return false;
    const std::string path = file;
    if (const char* facets = std::getenv("CV_STL_FACETS"); facets && !std::filesystem::exists(path)) {
        const char* kind = std::getenv("CV_STL_KIND");
        const bool ascii = kind && std::string(kind) == "ascii";
        const auto sphere = Sphere(RingsFor(std::atoll(facets)));
        std::ofstream(path, std::ios::binary)
            << (ascii ? cvtest::AsciiSTL(sphere) : cvtest::BinarySTL(sphere));
    }
    benchmark::RegisterBenchmark("BM_GivenFile", BM_GivenFile, path)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

BENCHMARK(BM_ReadBinary)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAscii)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBinary)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropSphereWithCaps)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
