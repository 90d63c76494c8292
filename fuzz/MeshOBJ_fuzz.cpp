// The Wavefront OBJ reader of the scene library: any text is either refused with a reason or gives a
// mesh whose face indices all name vertices that exist and whose numbers are finite.
#include "fuzz/support/FuzzSupport.h"
#include "platform/scene/MeshFiles.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    std::vector<uint8_t> bytes(Data, Data + Size);
    std::vector<gls::TMeshObject> meshes;
    std::string error;
    if (!gls::ReadOBJ(bytes.data(), bytes.size(), meshes, error)) {
        Check(!error.empty());
        return 0;
    }
    for (const auto& mo : meshes) {
        for (const auto& v : mo.Vertices)
            Check(std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z));
        for (const auto& fg : mo.FaceGroups)
            for (int i : fg.VertexIndices)
                Check(i >= 0 && i < mo.Vertices.Count());
    }
    return 0;
}
