// DXF drawings as files bring them: the drawing is opened in place of one that holds a single line.
// A refusal must give a reason and leave that line alone; a drawing that opens must stay within the
// document's limits and hold only finite geometry.
#include "fuzz/support/FuzzSupport.h"
#include "platform/devices/Vecad.h"

#include <cmath>

namespace {

bool Finite(const dev::TVecad& cad, int32_t h) {
    for (int32_t i = 0; i < cad.PlineGetNumVers(h); ++i)
        if (!std::isfinite(cad.PlineGetX(h, i)) || !std::isfinite(cad.PlineGetY(h, i))) return false;
    return std::isfinite(cad.PointGetX(h)) && std::isfinite(cad.PointGetY(h)) &&
           std::isfinite(cad.ArcGetCenterX(h)) && std::isfinite(cad.ArcGetRadius(h));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    if (Size > 200000) return 0;
    const auto path = cvfuzz::WriteScratchFile("drawing.dxf", Data, Size);
    dev::TVecad cad;
    cad.AddLine(0, 0, 1, 1);
    if (!cad.FileOpen(path.string())) {
        cvfuzz::Check(!cad.GetLastError().empty());
        cvfuzz::Check(cad.GetEntityCount() == 1 && cad.GetLayerCount() == 1);
        return 0;
    }
    cvfuzz::Check(static_cast<size_t>(cad.GetEntityCount()) <= dev::TVecad::MaxFileEntities);
    for (int32_t l = cad.GetFirstLayer(); l; l = cad.GetNextLayer(l))
        for (int32_t h = cad.LayerGetFirstEntity(l); h; h = cad.LayerGetNextEntity(l, h)) {
            cvfuzz::Check(Finite(cad, h));
            // Every insert explodes within the budget: nesting, arrays and cycles were checked.
            int32_t count = 0, first = 0;
            if (cad.EntityGetType(h) == dev::VC_ENT_INSERT && cad.EntityExplode(h, count, first))
                cvfuzz::Check(static_cast<size_t>(count) <= dev::TVecad::PointBudget);
        }
    return 0;
}
