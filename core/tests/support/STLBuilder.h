// Builds STL bytes for tests and benchmarks: binary records with any stated normal, and ASCII text.
#pragma once

#include "platform/scene/Mesh.h"
#include "platform/scene/VectorGeometry.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace cvtest {

struct STLFacet {
    gls::TAffineVector Normal, A, B, C;
};

// The facets as one triangle mesh object, each vertex with its facet's stated normal.
inline gls::TGLFreeForm FacetModel(const std::vector<STLFacet>& facets) {
    gls::TGLFreeForm m;
    m.MeshObjects.emplace_back();
    for (const auto& f : facets)
        for (const auto& v : {f.A, f.B, f.C}) {
            m.MeshObjects.back().Vertices.Add(v);
            m.MeshObjects.back().Normals.Add(f.Normal);
        }
    return m;
}

inline void PutLE32(std::string& out, uint32_t u) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

inline void PutFloatLE(std::string& out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    PutLE32(out, u);
}

// A binary file: the header text padded to 80 bytes, the count (the number of facets unless given).
inline std::string BinarySTL(const std::vector<STLFacet>& facets, const std::string& header = "test",
                             int64_t count = -1) {
    std::string out = header;
    out.resize(80, '\0');
    PutLE32(out, static_cast<uint32_t>(count < 0 ? facets.size() : static_cast<uint64_t>(count)));
    for (const auto& f : facets) {
        for (const auto* v : {&f.Normal, &f.A, &f.B, &f.C})
            for (int i = 0; i < 3; ++i)
                PutFloatLE(out, (*v)[i]);
        out.append(2, '\0');
    }
    return out;
}

// The usual ASCII layout, numbers with ".".
inline std::string AsciiSTL(const std::vector<STLFacet>& facets, const std::string& name = "part") {
    auto num = [](float f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", double(f));
        return std::string(buf);
    };
    auto vec = [&](const gls::TAffineVector& v) { return num(v.X) + " " + num(v.Y) + " " + num(v.Z); };
    std::string s = "solid " + name + "\n";
    for (const auto& f : facets) {
        s += "  facet normal " + vec(f.Normal) + "\n    outer loop\n";
        for (const auto* v : {&f.A, &f.B, &f.C})
            s += "      vertex " + vec(*v) + "\n";
        s += "    endloop\n  endfacet\n";
    }
    return s + "endsolid " + name + "\n";
}

// A closed box from (0,0,0) to (sx,sy,sz): twelve facets with outward normals, counter-clockwise.
inline std::vector<STLFacet> BoxFacets(float sx, float sy, float sz, gls::TAffineVector at = {0, 0, 0}) {
    using V = gls::TAffineVector;
    const V p[8] = {{0, 0, 0},  {sx, 0, 0},  {sx, sy, 0},  {0, sy, 0},
                    {0, 0, sz}, {sx, 0, sz}, {sx, sy, sz}, {0, sy, sz}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<STLFacet> out;
    for (const auto& q : quads) {
        const V a = p[q[0]] + at, b = p[q[1]] + at, c = p[q[2]] + at, d = p[q[3]] + at;
        const V n = gls::CalcPlaneNormal(a, b, c);
        out.push_back({n, a, b, c});
        out.push_back({n, a, c, d});
    }
    return out;
}

// A tube standing on Z 0: outer and inner walls of the given radii, a ring at the bottom and the top,
// segments facets round; outward normals.
inline std::vector<STLFacet> TubeFacets(float rOuter, float rInner, float height, int segments) {
    using V = gls::TAffineVector;
    std::vector<STLFacet> out;
    auto at = [&](float r, int i, float z) {
        const double a = 2 * 3.14159265358979323846 * (i % segments) / segments;
        return V{float(r * std::cos(a)), float(r * std::sin(a)), z};
    };
    auto add = [&](V a, V b, V c) { out.push_back({gls::CalcPlaneNormal(a, b, c), a, b, c}); };
    for (int i = 0; i < segments; ++i) {
        const V o0 = at(rOuter, i, 0), o1 = at(rOuter, i + 1, 0), O0 = at(rOuter, i, height),
                O1 = at(rOuter, i + 1, height);
        const V n0 = at(rInner, i, 0), n1 = at(rInner, i + 1, 0), N0 = at(rInner, i, height),
                N1 = at(rInner, i + 1, height);
        add(o0, o1, O1), add(o0, O1, O0); // outer wall
        add(n1, n0, N0), add(n1, N0, N1); // inner wall, facing the axis
        add(O0, O1, N1), add(O0, N1, N0); // top ring
        add(o1, o0, n0), add(o1, n0, n1); // bottom ring
    }
    return out;
}

} // namespace cvtest
