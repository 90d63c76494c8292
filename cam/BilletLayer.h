// The billet page's plain work: the billet a drawing suggests, its limits from the machine travel,
// and the result layer every cut is made from (the drawing's entities copied and joined into as few
// polylines as possible).
#pragma once

#include "cam/CutTypeUnit.h"
#include "platform/devices/Vecad.h"

#include <cstdint>
#include <vector>

// Width, depth and origin a drawing's extents suggest. Auto size: the extents exactly, or grown by
// 10 % about them; otherwise from the drawing origin (0, 0) to the far side of the extents.
struct TBilletSuggestion {
    double Width = 0, Depth = 0, OriginX = 0, OriginY = 0;
};
TBilletSuggestion SuggestBillet(double Left, double Bottom, double Right, double Top, bool AutoSize,
                                bool UseDrawExtents);

// The default height: a tenth of the diagonal, whole millimetres, 0.5 to 40.
double BilletHeight(double Width, double Depth);

// The range of a billet size along an axis of the given travel: travel / 200 to travel. A travel the
// host did not give (0) leaves the edit's own range.
struct TBilletRange {
    double Min = 0, Max = 0;
};
TBilletRange BilletRange(double Travel, double DesignedMax);

// Joins the listed entities (handles) end to end within 0.1 into polylines on the result layer;
// closed ones end on their first vertex. The selection is cleared afterwards.
void JoinEntities(dev::TVecad& cad, std::vector<int32_t> EntList, int32_t ResultLayerID);

inline constexpr const char* BilletResultLayerName = "BilletResultLayer";
inline constexpr const char* BilletWorkLayerName = "BilletWorkLayer";

// Builds "BilletResultLayer" from the input layer (or shows it when it is there already) and gives
// its identifier; 0 without an input layer.
int32_t MakeBilletResultLayer(dev::TVecad& cad, int32_t InputLayerID, TDPoint Origin,
                              const TBilletDim& Billet, bool AutoJoin);
// Erases the work layer's entities and the layer itself.
void EraseBilletWorkLayer(dev::TVecad& cad);
