// Checks of triangle-list meshes shared by the scan mesh and scanner window tests.
#pragma once

#include "platform/scene/Mesh.h"

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace cvtest {

// Edges that are not used exactly once each way: zero for a closed, consistently wound surface.
inline int OpenEdges(const gls::TGLFreeForm& m) {
    using Key = std::tuple<long, long, long>;
    auto key = [](const gls::TAffineVector& v) {
        return Key{std::lround(v.X * 1000), std::lround(v.Y * 1000), std::lround(v.Z * 1000)};
    };
    std::map<std::pair<Key, Key>, int> edges;
    for (const auto& mo : m.MeshObjects)
        for (int i = 0; i + 2 < mo.Vertices.Count(); i += 3)
            for (int k = 0; k < 3; ++k)
                ++edges[{key(mo.Vertices[i + k]), key(mo.Vertices[i + (k + 1) % 3])}];
    int faults = 0;
    for (const auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        if (back == edges.end() || back->second != n) ++faults;
    }
    return faults;
}

} // namespace cvtest
