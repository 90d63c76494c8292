// The STL reader of the scene library, binary and ASCII: any bytes are either refused with a reason or
// give triangles of finite numbers, never a read past the input.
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
    // An exact copy, so a read past the end shows to the sanitizer.
    std::vector<uint8_t> bytes(Data, Data + Size);
    std::vector<gls::TMeshObject> meshes;
    std::string error;
    if (!gls::ReadSTL(bytes.data(), bytes.size(), meshes, error)) {
        Check(!error.empty());
        return 0;
    }
    Check(meshes.size() == 1);
    const auto& mo = meshes[0];
    Check(mo.Vertices.Count() % 3 == 0 && mo.Normals.Count() == mo.Vertices.Count());
    for (const auto& v : mo.Vertices)
        Check(std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z));
    return 0;
}
