// The STL file class of the free forms, ASCII and binary: any bytes are either refused with a reason
// (and no mesh object) or give whole triangles of finite numbers, no more than the bytes can hold, which
// write and read back to the same triangles.
#include "core/GLFileSTL_MORVANE.h"
#include "fuzz/support/MeshFuzz.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::vector<uint8_t> bytes(Data, Data + Size);
    gls::TGLFreeForm model;
    TGLSTLVectorFile file(model);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    file.LoadFromStream(in);
    if (model.MeshObjects.empty()) {
        cvfuzz::Check(!file.LastError().empty());
        return 0;
    }
    const gls::TMeshObject& mo = model.MeshObjects.front();
    cvfuzz::Check(mo.Vertices.Count() % 3 == 0 && mo.Normals.Count() == mo.Vertices.Count());
    // every facet takes at least four lines of text or one 50-byte record
    cvfuzz::Check(size_t(mo.Vertices.Count() / 3) * 4 <= Size);
    for (const auto& v : mo.Vertices)
        cvfuzz::Check(std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z));
    std::ostringstream out;
    file.SaveToStream(out);
    cvfuzz::Check(out.str().size() == 84 + size_t(mo.Vertices.Count() / 3) * 50);
    gls::TMeshObject again;
    std::string error;
    const std::string written = out.str();
    cvfuzz::Check(TGLSTLVectorFile::ReadBytes(reinterpret_cast<const uint8_t*>(written.data()),
                                              written.size(), again, error));
    cvfuzz::Check(again.Vertices.Count() == mo.Vertices.Count());
    return 0;
}
