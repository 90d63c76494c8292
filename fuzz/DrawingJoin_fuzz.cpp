// A drawing as a file brings it, through the drawing import's joining and nesting: every entity of
// the opened drawing goes onto one input layer, the billet page builds its joined result layer and
// the cut editor nests the result's contours. Joined contours must stay finite and every contour
// must appear once in the nesting tree.
#include "cam/BilletLayer.h"
#include "cam/ContourNesting.h"
#include "cam/VeCadUtils.h"
#include "fuzz/support/FuzzSupport.h"

#include <cmath>

namespace {

int32_t Count(const TClearList& list) {
    int32_t n = 0;
    for (const auto& node : list)
        n += 1 + Count(node->Children);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    if (Size > 100000) return 0;
    const auto path = cvfuzz::WriteScratchFile("drawing.dxf", Data, Size);
    dev::TVecad cad;
    if (!cad.FileOpen(path.string())) return 0;
    const int32_t input = cad.AddLayer("Input");
    const int32_t inputId = cad.LayerGetID(input);
    std::vector<int32_t> all;
    for (int32_t l = cad.GetFirstLayer(); l; l = cad.GetNextLayer(l))
        if (l != input)
            for (int32_t h : LayerEntities(cad, l))
                all.push_back(h);
    if (all.size() > 400) return 0; // the nesting compares every pair of contours
    for (int32_t h : all)
        cad.EntityPutLayerID(h, inputId);
    const int32_t result = MakeBilletResultLayer(cad, inputId, {0, 0}, {100, 100, 10}, true);
    cvfuzz::Check(result != 0);
    TCutTypeObj cut(nullptr, ctAreaClear);
    for (int32_t h : LayerEntities(cad, cad.GetLayerByID(result))) {
        for (int32_t i = 0; i < cad.PlineGetNumVers(h); ++i)
            cvfuzz::Check(std::isfinite(cad.PlineGetX(h, i)) && std::isfinite(cad.PlineGetY(h, i)) &&
                          std::isfinite(cad.PlineGetBulge(h, i)));
        if (cad.EntityGetType(h) == dev::VC_ENT_POLYLINE) cut.AddEntity(cad.EntityGetID(h));
    }
    TPathGenerator gen;
    gen.FVeCad = &cad;
    TCutToolpaths(cad, gen).SplitPathes(cut, true);
    cvfuzz::Check(Count(cut.FClearList) == cut.GetEntityCount());
    return 0;
}
