/*
 * Works out billet sizes from plain numbers and builds the layer that cuts are made from.
 * MakeBilletResultLayer copies the input entities to the result layer, collects the copies whose
 * ends don't meet and hands them to JoinEntities, then removes the temporary work layer. An
 * existing result layer is reused as it stands.
 */
#include "cam/BilletLayer.h"

#include "cam/VeCadUtils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double JoinTolerance = 0.1;
constexpr int32_t ResultLayerColor = 248;
constexpr int32_t WorkLayerColor = 1;

// The comparison is exact, so even a tiny gap sends a polyline to the joining.
bool SameVertex(const dev::TVecad& cad, int32_t h, int32_t a, int32_t b) {
    return cad.PlineGetX(h, a) == cad.PlineGetX(h, b) && cad.PlineGetY(h, a) == cad.PlineGetY(h, b);
}

} // namespace

TBilletSuggestion SuggestBillet(double Left, double Bottom, double Right, double Top, bool AutoSize,
                                bool UseDrawExtents) {
    TBilletSuggestion s;
    if (AutoSize && UseDrawExtents) {
        s.Width = Right - Left;
        s.Depth = Top - Bottom;
        s.OriginX = Left;
        s.OriginY = Bottom;
    } else if (AutoSize) {
        s.Width = 1.1 * (Right - Left);
        s.Depth = 1.1 * (Top - Bottom);
        // The shift is taken from the grown width: extents 0 to 100 give a width of 110 starting
        // at -5.5.
        s.OriginX = Left - 0.05 * s.Width;
        s.OriginY = Bottom - 0.05 * s.Depth;
    } else {
        // The gap before the drawing is repeated after it: 10 to 90 gives a depth of 100. A
        // drawing that starts below zero gets 5 % beyond its far side instead.
        s.Depth = Bottom >= 0 ? Bottom + Top : 1.05 * Top;
        s.Width = Left >= 0 ? Left + Right : 1.05 * Right;
    }
    return s;
}

double BilletHeight(double Width, double Depth) {
    // 60 by 80 has a diagonal of 100 and gives 10; 300 by 400 gives 50, held to 40.
    const double h = std::trunc(std::sqrt(Depth * Depth + Width * Width) / 10);
    return std::isfinite(h) ? std::clamp(h, 0.5, 40.0) : 40.0;
}

TBilletRange BilletRange(double Travel, double DesignedMax) {
    // The negated test catches NaN as well as zero and negative travel.
    if (!(Travel > 0) || !std::isfinite(Travel)) return {0, DesignedMax};
    return {Travel / 200, Travel};
}

void JoinEntities(dev::TVecad& cad, std::vector<int32_t> EntList, int32_t ResultLayerID) {
    // Each pass joins every chain of the list at once; the open results go round again, since one
    // may now meet another, until a pass changes nothing.
    while (EntList.size() > 1) {
        const size_t lastCount = EntList.size();
        cad.ClearSelection();
        for (int32_t h : EntList)
            cad.EntityPutSelect(h, true);
        const std::vector<int32_t> joined = cad.SelJoinAll(JoinTolerance);
        if (joined.empty()) break;
        std::vector<int32_t> openOnes;
        for (int32_t h : joined) {
            cad.EntityPutLayerID(h, ResultLayerID);
            if (cad.PlineGetClosed(h))
                CloseByVertex(cad, h);
            else
                openOnes.push_back(h);
        }
        // Joining can erase its source entities, so their handles must leave the list before the
        // next selection.
        std::erase_if(EntList, [&](int32_t h) {
            return cad.EntityIsErased(h) || cad.EntityGetLayerID(h) != ResultLayerID;
        });
        EntList.insert(EntList.end(), openOnes.begin(), openOnes.end());
        // An unchanged count is taken as no progress; without this stop the loop could repeat
        // forever.
        if (EntList.size() == lastCount) break;
    }
    cad.ClearSelection();
}

int32_t MakeBilletResultLayer(dev::TVecad& cad, int32_t InputLayerID, TDPoint Origin,
                              const TBilletDim& Billet, bool AutoJoin) {
    // The layer isn't rebuilt here, so a changed drawing, billet or AutoJoin has no effect while
    // it exists.
    if (const int32_t old = cad.GetLayerByName(BilletResultLayerName)) {
        cad.LayerPutVisible(old, true);
        return cad.LayerGetID(old);
    }
    const int32_t hInput = cad.GetLayerByID(InputLayerID);
    if (!hInput) return 0;
    int32_t hWork = cad.GetLayerByName(BilletWorkLayerName);
    if (!hWork) hWork = cad.AddLayer(BilletWorkLayerName, WorkLayerColor);
    const int32_t hResult = cad.AddLayer(BilletResultLayerName, ResultLayerColor);
    const int32_t resultId = cad.LayerGetID(hResult);

    // The billet outline, for the control's snapping while the copies are made.
    cad.ClearVertices();
    const double x0 = Origin.X, y0 = Origin.Y, x1 = x0 + Billet.Width, y1 = y0 + Billet.Depth;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}})
        cad.AddVertex(x, y);
    const int32_t outline = cad.AddPolyline(dev::VC_PLINE_LINEAR, true);
    cad.EntityPutLayerID(outline, cad.LayerGetID(hWork));
    cad.AddEdge(outline);

    std::vector<int32_t> joinList;
    for (int32_t h : LayerEntities(cad, hInput)) {
        const int32_t copy = cad.EntityCopy(h);
        if (!copy) continue;
        cad.EntityPutLayerID(copy, resultId);
        // A polyline whose first and last vertices coincide needs no partner. Every other copy,
        // whatever its type, goes to the join list.
        const bool endsMeet = cad.EntityGetType(copy) == dev::VC_ENT_POLYLINE &&
                              SameVertex(cad, copy, 0, cad.PlineGetNumVers(copy) - 1);
        if (!endsMeet) joinList.push_back(copy);
    }
    cad.LayerPutVisible(hInput, false);
    if (AutoJoin) JoinEntities(cad, joinList, resultId);
    cad.EntityErase(outline);
    EraseBilletWorkLayer(cad);
    cad.Redraw();
    return resultId;
}

// Does nothing when the layer is absent, so it can be called again. The entities are erased before
// the layer that holds them.
void EraseBilletWorkLayer(dev::TVecad& cad) {
    const int32_t hWork = cad.GetLayerByName(BilletWorkLayerName);
    if (!hWork) return;
    for (int32_t h : LayerEntities(cad, hWork))
        cad.EntityErase(h);
    cad.DeleteLayer(hWork);
    cad.Purge(dev::VC_PURGE_ERASED);
    cad.Regen();
}
