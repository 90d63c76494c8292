// What the mesh reader targets share: the input copied exactly (so a read past it shows), one reader
// run, and the checks every reader's result must pass.
#pragma once

#include "fuzz/support/FuzzSupport.h"
#include "platform/scene/MeshFiles.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace cvfuzz {

inline void CheckMesh(bool condition) {
    if (!condition) std::abort();
}

// Runs the reader; a refusal must give a reason, a result only finite numbers and face indices that
// name existing vertices.
inline void RunMeshReader(const gls::TVectorFileReader& reader, const uint8_t* Data, size_t Size) {
    Setup();
    const std::vector<uint8_t> bytes(Data, Data + Size);
    std::vector<gls::TMeshObject> meshes;
    std::string error;
    if (!reader(bytes.data(), bytes.size(), meshes, error)) {
        CheckMesh(!error.empty());
        return;
    }
    for (const auto& mo : meshes) {
        for (const auto& v : mo.Vertices)
            CheckMesh(std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z));
        for (const auto& fg : mo.FaceGroups)
            for (int i : fg.VertexIndices)
                CheckMesh(i >= 0 && i < mo.Vertices.Count());
        CheckMesh(mo.Normals.Count() == 0 || mo.Normals.Count() == mo.Vertices.Count());
    }
}

} // namespace cvfuzz
