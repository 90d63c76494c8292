/*
 * Turns drawing entities into tool-centre polylines by offsetting them by the tool radius and
 * writes the results back into the drawing. CreateToolPath stores its arguments in members and
 * DoOperation picks the route: entities become contours, contours are offset and merged in
 * polygons, and the polygons' outlines become polylines listed in ToolPathList. Clearance feeds
 * its own output back through LastEntityList until nothing new comes out; raster hatches the first
 * offsets and joins the hatch lines into zigzags. Stops and budget failures travel through FStop,
 * which callers test between steps. Lists hold entity identifiers, while the drawing calls take
 * handles.
 */
#include "cam/PathGenerator.h"

#include "cam/ArcInterpolator.h"
#include "cam/VectorUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace gls;

namespace {

constexpr double Pi = std::numbers::pi;

TAffineVector XY(double x, double y) {
    return {static_cast<float>(x), static_cast<float>(y), 0};
}

} // namespace

// ---- positions and raster rows

TAxisPositions MakePositions(long double a) {
    return {a};
}

TAxisPositions MakePositions(long double a, long double b) {
    return {a, b};
}

TAxisPositions MakePositions(long double a, long double b, long double c) {
    return {a, b, c};
}

// The direction (cos, sin) of a line drawn at this angle maps to (1, 0), so its points share one
// ry and rx grows along it. At 90 degrees the point (0, 5) gives rx 5 and ry 0.
void RasterFrame(double x, double y, double angle, double& rx, double& ry) {
    rx = x * std::cos(angle) + y * std::sin(angle);
    ry = -x * std::sin(angle) + y * std::cos(angle);
}

void TSortLine::Invert() {
    std::swap(SX, EX);
    std::swap(SY, EY);
}

TAffineVector TSortLine::StartV() const {
    return XY(SX, SY);
}

TAffineVector TSortLine::EndV() const {
    return XY(EX, EY);
}

// The flags must go back together with the lines, or SortList and Invert would skip the row's new
// content.
void TSortYLine::Clear() {
    Lines.clear();
    Sorted = false;
    Inverted = false;
}

// The flag does more than save time: CreateRasterPath sorts and inverts a row while it is still
// the next one, then calls SortList on it again. A real second sort would undo the inversion.
void TSortYLine::SortList() {
    if (Sorted) return;
    std::stable_sort(Lines.begin(), Lines.end(),
                     [](const auto& a, const auto& b) { return a->XLevel < b->XLevel; });
    Sorted = true;
}

// Reversing both the list and the lines makes the row run from high raster X to low. A second call
// does nothing, so a row that was inverted ahead of its turn is not flipped back.
void TSortYLine::Invert() {
    if (Inverted) return;
    std::reverse(Lines.begin(), Lines.end());
    for (auto& l : Lines)
        l->Invert();
    Inverted = true;
}

// End points stay in drawing coordinates; only XLevel is a raster-frame value. At 90 degrees the
// line (0,10)-(0,2) has raster X 10 and 2, so it is turned to start at (0,2) and gets XLevel 2.
// Add lines before sorting or inverting the row, as the flags are not reset here.
void TSortYLine::AddLine(double SX, double SY, double EX, double EY, double AAngle) {
    auto line = std::make_unique<TSortLine>();
    Angle = AAngle;
    line->Angle = AAngle;
    double rsx, rsy, rex, rey;
    RasterFrame(SX, SY, AAngle, rsx, rsy);
    RasterFrame(EX, EY, AAngle, rex, rey);
    line->SX = SX, line->SY = SY, line->EX = EX, line->EY = EY;
    if (rsx >= rex) {
        line->Invert();
        std::swap(rsx, rex);
    }
    line->XLevel = rsx;
    Lines.push_back(std::move(line));
}

void TSortYLines::SortList() {
    std::stable_sort(Rows.begin(), Rows.end(),
                     [](const auto& a, const auto& b) { return a->YLevel < b->YLevel; });
}

// Hatch lines whose raster Y differs by less than 0.01 share a row, which absorbs rounding in the
// rotated coordinates. The row keeps the level of the line that created it: 5.004 joins a row at
// 5.000 and leaves it at 5.000.
TSortYLine* TSortYLines::FindOrCreate(double X, double Y, double AAngle) {
    double rx, ry;
    RasterFrame(X, Y, AAngle, rx, ry);
    for (auto& row : Rows)
        if (std::fabs(row->YLevel - ry) < 0.01) return row.get();
    auto row = std::make_unique<TSortYLine>();
    row->YLevel = ry;
    row->Angle = AAngle;
    Rows.push_back(std::move(row));
    // The rows are held by unique_ptr, so this pointer stays good when Rows grows later.
    return Rows.back().get();
}

// ---- the generator

TPathGenerator::TPathGenerator()
    : ExternalPoly(std::make_unique<TGLMultiPolygon>()), OffsetPoly(std::make_unique<TGLMultiPolygon>()),
      IslandsPoly(std::make_unique<TGLMultiPolygon>()), InternalPoly(std::make_unique<TGLMultiPolygon>()) {}

TPathGenerator::~TPathGenerator() {
    ClearPolyLineObjectList(UniqueList);
}

// Clearing the stop also forgets an earlier "Yes" to the open-contour question. CreateToolPath
// resets FStop directly, so there the answer carries over from one call to the next.
void TPathGenerator::SetStop(bool Value) {
    FStop = Value;
    if (!Value) FIgnoreOpenContours = false;
}

// The handler may call SetStop, which is why DoOperation looks at FStop again after a Regen that
// has work behind it.
void TPathGenerator::Regen() {
    if (FOnRegen) FOnRegen(this);
}

// A null result means refused arguments or a stop, while an operation that finds nothing gives an
// empty list. After a stop only the list is dropped; polylines already written remain in the
// drawing.
std::unique_ptr<TIntegerList> TPathGenerator::CreateToolPath(TOpType Operation, int32_t hLayer,
                                                             double ToolRadius, double StepOver,
                                                             double RasterAngle, TIntegerList* SelectedItems,
                                                             TIntegerList* IslandItems) {
    FStop = false;
    FBudgetExceeded = false;
    FPointsWritten = 0;
    if (hLayer == 0 && ToolRadius < 0.001) return nullptr;
    // StepOver is a percentage of the tool diameter. NaN passes the "less than 5" comparison, so
    // the finite checks below are still needed.
    if (StepOver < 5 || !SelectedItems || !FVeCad) return nullptr;
    // An undefined tool answers a radius of -1; offsetting by it would cut on the wrong side.
    if (!(ToolRadius >= 0) || !std::isfinite(ToolRadius) || !std::isfinite(StepOver) ||
        !std::isfinite(RasterAngle))
        return nullptr;
    FSelectedItems = SelectedItems;
    FIslandItems = IslandItems;
    // Both sorts reorder the caller's own lists in place, smallest area first. The island list may
    // be null, which ExtentsSort accepts.
    ExtentsSort(FSelectedItems, true);
    ExtentsSort(FIslandItems, true);
    FLayer = hLayer;
    FToolRad = ToolRadius;
    FStepOver = StepOver;
    FRasterAngle = RasterAngle;
    auto result = std::make_unique<TIntegerList>();
    // The member only borrows the list during DoOperation and is reset afterwards, since the
    // caller owns the result and may free it.
    ToolPathList = result.get();
    DoOperation(Operation);
    ToolPathList = nullptr;
    if (FStop) return nullptr;
    return result;
}

bool TPathGenerator::IsFullCircle(int32_t hEnt) const {
    return FVeCad->EntityGetType(hEnt) == dev::VC_ENT_ARC && FVeCad->ArcGetType(hEnt) == dev::VC_ARC_CIRCLE;
}

// True means go on, not that the contour is closed. One "Yes" covers further open contours too; a
// "No" stops the whole operation.
bool TPathGenerator::CheckOpenContour(int32_t hEnt) {
    if (PolyLineClosed(hEnt) || FIgnoreOpenContours) return true;
    if (vcl::MessageDlg("Your selection contains open contours\rContinue anyway ?", vcl::mtConfirmation,
                        vcl::mbYesNo) == vcl::mrYes) {
        FIgnoreOpenContours = true;
        return true;
    }
    FStop = true;
    return false;
}

// Shared start of the inner, clearance and raster operations: it builds the united island offsets
// that CreateInternalCut later combines with each pocket, and empties the lists left by earlier
// runs. False comes from an empty selection or a stop during the island offsets.
bool TPathGenerator::PrepareIslands() {
    IslandsPoly->Clear();
    InternalPoly->Clear();
    LastEntityList.Clear();
    if (FSelectedItems->Count() == 0) return false;
    if (FIslandItems)
        for (int32_t id : *FIslandItems)
            if (!OutsideOffset(FVeCad->GetEntityByID(id), *IslandsPoly)) return false;
    SortInnerOuter(*IslandsPoly, IslandInOutArray);
    ClearPolyLineObjectList(UniqueList);
    return true;
}

// Entities of other types, including arcs that are not full circles, add nothing and still count
// as success.
bool TPathGenerator::OutsideOffset(int32_t hEnt, TGLMultiPolygon& OutPoly) {
    const int32_t type = FVeCad->EntityGetType(hEnt);
    if (type == dev::VC_ENT_LINE) {
        CreateLineOffset(hEnt, OutPoly, FToolRad);
    } else if (type == dev::VC_ENT_POLYLINE) {
        if (!CheckOpenContour(hEnt)) return false;
        CreatePath(hEnt, nullptr, false, FToolRad, OutPoly);
    } else if (IsFullCircle(hEnt)) {
        CreateArcOffset(hEnt, nullptr, false, FToolRad, OutPoly);
    }
    return !FStop;
}

// Lines are left out because they enclose no area. There is no return value, so callers check
// FStop.
void TPathGenerator::InsideOffset(int32_t hEnt, double distance) {
    const int32_t type = FVeCad->EntityGetType(hEnt);
    if (type == dev::VC_ENT_POLYLINE) {
        if (!CheckOpenContour(hEnt)) return;
        CreatePath(hEnt, IslandsPoly.get(), true, distance, *InternalPoly);
    } else if (IsFullCircle(hEnt)) {
        CreateArcOffset(hEnt, IslandsPoly.get(), true, distance, *InternalPoly);
    }
}

void TPathGenerator::DoOperation(TOpType Operation) {
    switch (Operation) {
    case opOuter:
        ExternalPoly->Clear();
        // The offsets gather in one polygon before writing, so that overlapping outlines of
        // neighbouring parts merge into one path.
        for (int32_t id : *FSelectedItems)
            if (!OutsideOffset(FVeCad->GetEntityByID(id), *ExternalPoly)) return;
        AddUniqueOutlineToLayer(*ExternalPoly, ToolPathList, FLayer);
        ClearPolyLineObjectList(UniqueList);
        break;
    case opInner:
        if (!PrepareIslands()) return;
        for (int32_t id : *FSelectedItems) {
            // Emptying the polygon here keeps the pockets apart: each one is cut against the
            // islands alone, not against the pocket before it.
            InternalPoly->Clear();
            InsideOffset(FVeCad->GetEntityByID(id), FToolRad);
            if (FStop) return;
            AddUniqueOutlineToLayer(*InternalPoly, ToolPathList, FLayer);
        }
        ClearPolyLineObjectList(UniqueList);
        break;
    case opClearance:
    case opRaster: {
        if (!PrepareIslands()) return;
        for (int32_t id : *FSelectedItems) {
            InternalPoly->Clear();
            InsideOffset(FVeCad->GetEntityByID(id), FToolRad);
            if (FStop) return;
            // These first loops seed LastEntityList for clearance and ToolPathList for the hatch
            // boundaries.
            AddOutlinesToLayer(*InternalPoly, FLayer, true, ToolPathList);
        }
        Regen();
        if (FStop) return;
        // Distance between neighbouring passes: radius 3 with a step-over of 40 gives 2 * 3 * 40 /
        // 100 = 2.4. Clearance rings then lie 3, 5.4, 7.8 and so on from the pocket wall.
        const double d = 2 * FToolRad * FStepOver / 100;
        if (Operation == opRaster) {
            for (int32_t id : *ToolPathList)
                FVeCad->AddHatchPath(FVeCad->GetEntityByID(id));
            // The angle goes in as degrees and the row spacing comes last. CreateRasterPath
            // converts the same angle to radians, so both must come from FRasterAngle.
            const std::string pattern = vcl::FloatToStr(FRasterAngle) + ",0,0,0," + vcl::FloatToStr(d);
            CreateRasterPath(FVeCad->AddHatch("", pattern, 1, 0), FLayer, ToolPathList);
            Regen();
            break;
        }
        ClearPolyLineObjectList(UniqueList);
        // Works as a stack: the newest loop is offset inwards and the loops this yields are pushed
        // in turn, so one branch of a split pocket is finished before the next. A loop that leaves
        // no outline adds nothing, which lets the list run empty.
        while (LastEntityList.Count() > 0) {
            const int32_t id = LastEntityList.Last();
            InternalPoly->Clear();
            CreatePath(FVeCad->GetEntityByID(id), IslandsPoly.get(), true, d, *InternalPoly);
            if (FStop) return;
            const bool added = AddUniqueOutlineToLayer(*InternalPoly, ToolPathList, FLayer);
            // New loops were appended behind this entry, so it may no longer be the last one and
            // has to be searched for.
            const auto taken = std::find(LastEntityList.begin(), LastEntityList.end(), id);
            LastEntityList.Delete(static_cast<int>(taken - LastEntityList.begin()));
            if (added) Regen();
            if (FStop) return;
        }
        break;
    }
    case opFollow:
        for (int32_t id : *FSelectedItems) {
            const int32_t h = FVeCad->GetEntityByID(id);
            const int32_t type = FVeCad->EntityGetType(h);
            if (type != dev::VC_ENT_POLYLINE && type != dev::VC_ENT_LINE && type != dev::VC_ENT_ARC) continue;
            // Following works on a copy without any offset, so the selected entity keeps its own
            // layer.
            const int32_t copy = FVeCad->EntityCopy(h);
            FVeCad->EntityPutLayerID(copy, FVeCad->LayerGetID(FLayer));
            ToolPathList->Add(FVeCad->EntityGetID(copy));
        }
        break;
    case opNone:
        break;
    }
}

// ---- offsetting

bool TPathGenerator::ArcPoints(const TAffineVector& from, const TAffineVector& to,
                               const TAffineVector& centre, float sense, TAffineVectorList& out) {
    // The arc is collected separately, so a refused interpolation leaves the output contour
    // without a partial arc.
    TAffineVectorList arc;
    if (!ArcInterp(from, to, centre, {0, 0, sense}, FResolution, &arc)) {
        FBudgetExceeded = true;
        FStop = true;
        return false;
    }
    for (const TAffineVector& p : arc)
        out.Add(p);
    return true;
}

// Each edge is shifted sideways by the radius, and gaps that open at corners are filled with arcs
// about the corner. Where a corner closes instead, the shifted edges are simply joined, and the
// raw contour goes on to the polygon steps below. A failed arc returns early with FStop set and
// OutPoly untouched.
void TPathGenerator::CreatePath(int32_t hEntity, TGLMultiPolygon* Islands, bool Inside, double ToolRadius,
                                TGLMultiPolygon& OutPoly) {
    const float Dir = Inside ? -1.0f : 1.0f;
    const double R = ToolRadius;
    OffsetPoly->Clear();
    TGLMultiPolygon NewPoly;
    // This closes the polyline in the drawing itself, not a copy; the edge loop below needs the
    // first point repeated to see the last edge.
    if (FVeCad->EntityGetType(hEntity) == dev::VC_ENT_POLYLINE) MakePolyLineClosed(hEntity);
    AddEntityToPoly(hEntity, *OffsetPoly);
    ConvertOutlineIntoContours(*OffsetPoly);
    CloseContours(*OffsetPoly);

    TAffineVector Pprev{0, 0, 0};
    bool StartedArc = false;
    const double res = FResolution;
    for (const TGLContour& contour : OffsetPoly->Contours) {
        // A contour with bounds below the offset distance has no room for an inward pass.
        if (Inside && BoundsSmallerThan(contour, R)) continue;
        TAffineVectorList& out = NewPoly.AddContour().Nodes;
        const TAffineVectorList& nodes = contour.Nodes;
        TAffineVector F, C0, L;
        for (int32_t k = 0; k + 1 < nodes.Count(); ++k) {
            const TAffineVector S = nodes[k], E = nodes[k + 1];
            const TAffineVector C = S;
            bool wanted = true;
            if (k > 0) {
                // The angle is measured at the corner S, between the previous edge's start and
                // this edge's end. The degree of slack on either side of 180 keeps nearly straight
                // joints from getting an arc.
                const double A = VectorAngle2D(Pprev, S, E);
                wanted = Inside ? A < 179 : A > 181;
            }
            // An edge about as long as the resolution is taken for a chord of an interpolated arc:
            // at 0.8 that means lengths between 0.72 and 0.88.
            const bool onArc = std::fabs(VectorDistance(S, E) - res) < res / 10;
            if (!onArc) StartedArc = false;
            TAffineVector N;
            if (onArc && StartedArc) {
                // Inside a run of chords the direction from the previous point to the next
                // approximates the tangent at S. Shifting along its normal keeps the curve smooth,
                // so no corner arc is wanted.
                N = VectorNormalize(E - Pprev);
                wanted = false;
            } else {
                N = VectorNormalize(E - S);
                if (onArc) StartedArc = true;
            }
            Pprev = S;
            // Outer contours run counter-clockwise, with the material on the left. For an edge
            // along +X the outside normal is (0, -1) and the inside one (0, 1), so a radius of 3
            // moves the edge at y = 0 to -3 or +3. Holes run the other way, so the same formula
            // suits them.
            const TAffineVector side = Inside ? TAffineVector{-N.Y, N.X, 0} : TAffineVector{N.Y, -N.X, 0};
            const TAffineVector Sp = S + side * static_cast<float>(R);
            const TAffineVector Ep = E + side * static_cast<float>(R);
            if (k == 0) {
                // The first corner has no previous edge yet; its shifted point and centre are kept
                // to close the contour after the loop.
                F = Sp;
                C0 = C;
            } else if (wanted && VectorDistance(L, Sp) > res) {
                if (!ArcPoints(L, Sp, C, Dir, out)) return;
            }
            out.Add(Sp);
            // A chord adds only its start, because the next edge supplies the following point.
            if (!onArc) out.Add(Ep);
            L = Ep;
        }
        // The joint between the last edge and the first was not seen by the loop, so its gap is
        // judged and filled here.
        if (nodes.Count() > 1 && VectorDistance(L, F) > res) {
            const double A = VectorAngle2D(L, C0, F);
            if ((!Inside && A < 180) || (Inside && A > 180))
                if (!ArcPoints(L, F, C0, Dir, out)) return;
        }
    }
    ConvertOutlineIntoContours(NewPoly);
    for (TGLContour& c : NewPoly.Contours) {
        OptimiseContour(c, res, 20);
        CloseContour(c);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(NewPoly.Contours.size()); ++i) {
        if (Inside)
            CreateInternalCut(NewPoly, Islands, i, OutPoly);
        else
            AddContourToMainOutline(NewPoly, OutPoly, i);
    }
}

void TPathGenerator::CreateLineOffset(int32_t hEntity, TGLMultiPolygon& OutPoly, double ToolRadius) {
    OffsetPoly->Clear();
    TAffineVector a = XY(FVeCad->LineGetX1(hEntity), FVeCad->LineGetY1(hEntity));
    TAffineVector b = XY(FVeCad->LineGetX2(hEntity), FVeCad->LineGetY2(hEntity));
    // The end with the larger X goes first, so the drawing direction does not matter; a vertical
    // line keeps the order it was drawn in.
    if (b.X > a.X) SwapVectors(a, b);
    const float diameter = static_cast<float>(2 * ToolRadius);
    if (!AddMoveToMultiPolygon(*OffsetPoly, a, b, diameter, diameter, FResolution)) {
        FBudgetExceeded = FStop = true;
        return;
    }
    ConvertOutlineIntoContours(*OffsetPoly);
    for (TGLContour& c : OffsetPoly->Contours) {
        OptimiseContour(c, FResolution, 20);
        CloseContour(c);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(OffsetPoly->Contours.size()); ++i)
        AddContourToMainOutline(*OffsetPoly, OutPoly, i);
}

void TPathGenerator::CreateArcOffset(int32_t hEntity, TGLMultiPolygon* Islands, bool Inside,
                                     double ToolRadius, TGLMultiPolygon& OutPoly) {
    if (!IsFullCircle(hEntity)) return;
    OffsetPoly->Clear();
    // A negative distance shrinks the circle; if nothing would be left, no contour is added and
    // the loop below has nothing to do.
    AddCircleToPoly(hEntity, *OffsetPoly, Inside ? -ToolRadius : ToolRadius);
    for (int32_t i = 0; i < static_cast<int32_t>(OffsetPoly->Contours.size()); ++i) {
        if (Inside)
            CreateInternalCut(*OffsetPoly, Islands, i, OutPoly);
        else
            AddContourToMainOutline(*OffsetPoly, OutPoly, i);
    }
}

// The circle is rebuilt from its scaled start point P and the opposite point Q. With centre (0,0),
// start (10,0) and ToolRad -3, k is 0.7, P is (7,0) and Q is (-7,0). A zero or negative new radius
// adds nothing.
void TPathGenerator::AddCircleToPoly(int32_t hEntity, TGLMultiPolygon& InPoly, double ToolRad) {
    if (!IsFullCircle(hEntity)) return;
    double px, py, pz, cx, cy;
    FVeCad->ArcGetStartPt(hEntity, px, py, pz);
    FVeCad->ArcGetCenter(hEntity, cx, cy);
    // The radius changes along the radius through the start point, wherever the start lies.
    const double r0 = std::hypot(px - cx, py - cy);
    const double r = r0 + ToolRad;
    if (!(r0 > 0) || !(r > 0)) return;
    const double k = r / r0;
    const TAffineVector C = XY(cx, cy);
    const TAffineVector P = XY(cx + (px - cx) * k, cy + (py - cy) * k);
    const TAffineVector Q = XY(cx - (px - cx) * k, cy - (py - cy) * k);
    // The first contour of a polygon turns counter-clockwise and later ones the other way,
    // matching AddEntityToPoly.
    const float sense = InPoly.Contours.empty() ? 1.0f : -1.0f;
    TAffineVectorList& nodes = InPoly.AddContour().Nodes;
    // Two half turns are used because a full turn has equal end points, which do not tell a circle
    // from no movement. On failure the half-built contour is taken out again.
    if (!ArcPoints(P, Q, C, sense, nodes) || !ArcPoints(Q, P, C, sense, nodes)) {
        InPoly.Contours.pop_back();
        return;
    }
    for (TGLContour& c : InPoly.Contours)
        OptimiseContour(c, FResolution, 15);
}

void TPathGenerator::AddEntityToPoly(int32_t hEntity, TGLMultiPolygon& InPoly) {
    if (hEntity == 0) return;
    const int32_t type = FVeCad->EntityGetType(hEntity);
    if (type == dev::VC_ENT_POLYLINE) {
        // Must be read before AddContour, after which the polygon is no longer empty.
        const bool first = InPoly.Contours.empty();
        TAffineVectorList& nodes = InPoly.AddContour().Nodes;
        const int32_t n = FVeCad->PlineGetNumVers(hEntity);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t v = first ? i : n - 1 - i;
            nodes.Add(XY(FVeCad->PlineGetX(hEntity, v), FVeCad->PlineGetY(hEntity, v)));
        }
        // Reverses a clockwise first contour or a counter-clockwise later one, giving the
        // directions that the side choice in CreatePath relies on.
        if (NodesAreCW(nodes) == first) nodes.Reverse();
    } else if (IsFullCircle(hEntity)) {
        AddCircleToPoly(hEntity, InPoly, 0);
    }
}

void TPathGenerator::AddContourToMainOutline(const TGLMultiPolygon& InPoly, TGLMultiPolygon& OutPoly,
                                             int32_t ContourIndex) {
    // The boxes of OutPoly's contours are kept from call to call; they are worked out afresh when
    // OutPoly is another polygon or its contour count changed behind this method's back.
    if (FOutlineBoxesOf != &OutPoly || FOutlineBoxes.size() != OutPoly.Contours.size()) {
        FOutlineBoxesOf = &OutPoly;
        FOutlineBoxes.clear();
        for (const TGLContour& c : OutPoly.Contours)
            FOutlineBoxes.push_back(ContourBox(c));
    }
    OutPoly.AddContour().Nodes = InPoly.Contours.at(static_cast<size_t>(ContourIndex)).Nodes;
    const size_t last = OutPoly.Contours.size() - 1;
    TAffineVectorList& nodes = OutPoly.Contours[last].Nodes;
    // Contour 0 is kept counter-clockwise and an added later one clockwise, whichever way the
    // source ran.
    if (NodesAreCW(nodes) == (last == 0)) nodes.Reverse();
    FOutlineBoxes.push_back(ContourBox(OutPoly.Contours[last]));
    const TContourBox& box = FOutlineBoxes[last];
    TBooleanArray overlapping(OutPoly.Contours.size(), false);
    bool any = false;
    for (size_t i = 0; i < last; ++i)
        if (TestContourInContour(OutPoly.Contours[i], FOutlineBoxes[i], OutPoly.Contours[last], box, false) ==
            cOverlap)
            overlapping[i] = any = true;
    if (!any) return;
    overlapping[last] = true;
    // The united contours leave their places and their union follows the rest.
    const size_t kept = static_cast<size_t>(std::count(overlapping.begin(), overlapping.end(), false));
    CombineContours(OutPoly, overlapping);
    size_t to = 0;
    for (size_t i = 0; i < FOutlineBoxes.size(); ++i)
        if (!overlapping[i]) FOutlineBoxes[to++] = FOutlineBoxes[i];
    FOutlineBoxes.resize(to);
    for (size_t i = kept; i < OutPoly.Contours.size(); ++i)
        FOutlineBoxes.push_back(ContourBox(OutPoly.Contours[i]));
}

void TPathGenerator::CreateInternalCut(const TGLMultiPolygon& InPoly, const TGLMultiPolygon* Islands,
                                       int32_t ContourIndex, TGLMultiPolygon& OutPoly) {
    // The pocket's place is reserved ahead of the islands, so in an empty OutPoly it becomes
    // contour 0 and gets the counter-clockwise direction.
    OutPoly.AddContour();
    const size_t b = OutPoly.Contours.size() - 1;
    if (Islands)
        for (size_t i = 0; i < Islands->Contours.size(); ++i) {
            TGLContour& copy = OutPoly.AddContour();
            copy.Nodes = Islands->Contours[i].Nodes;
            // Islands other than the first were added clockwise by AddContourToMainOutline;
            // reversing them lines their direction up with the first, as long as no union has
            // changed the order.
            if (i > 0) copy.Nodes.Reverse();
        }
    // The reference is taken only now because AddContour may move the contours already stored.
    TGLContour& B = OutPoly.Contours[b];
    B.Nodes = InPoly.Contours.at(static_cast<size_t>(ContourIndex)).Nodes;
    CloseContour(B);
    if (NodesAreCW(B.Nodes) == (b == 0)) B.Nodes.Reverse();
}

// Unlike AddUniqueOutlineToLayer, this neither checks for repeated loops nor records them in
// UniqueList.
void TPathGenerator::AddOutlinesToLayer(const TGLMultiPolygon& InPoly, int32_t hLayer, bool AddToLastList,
                                        TIntegerList* IDList) {
    FVeCad->SetCurLayer(hLayer);
    // The outline is taken once: each look at it compares every contour with the ones it was made of.
    const TPolygonList& outline = InPoly.GetOutline();
    for (size_t i = 0; i < outline.size() && !FStop; ++i) {
        const int32_t id = AddLoopToLayer(outline[i], hLayer);
        if (id == 0) continue;
        if (IDList) IDList->Add(id);
        if (AddToLastList) LastEntityList.Add(id);
    }
}

int32_t TPathGenerator::AddOutlineToLayer(const TGLMultiPolygon& InPoly, int32_t OutlineIndex,
                                          int32_t hLayer) {
    return AddLoopToLayer(InPoly.GetOutline().at(static_cast<size_t>(OutlineIndex)), hLayer);
}

// Zero means either that the drawing refused the polyline or that the point budget is spent; only
// the second sets FStop.
int32_t TPathGenerator::AddLoopToLayer(const TPointLoop& loop, int32_t hLayer) {
    FPointsWritten += static_cast<int64_t>(loop.size());
    // The count runs over the whole CreateToolPath call and is tested before writing, so the loop
    // that would pass the limit does not reach the drawing.
    if (FPointsWritten > PathPointBudget) {
        FBudgetExceeded = FStop = true;
        return 0;
    }
    FVeCad->ClearVertices();
    for (const TAffineVector& p : loop)
        FVeCad->AddVertex(p.X, p.Y);
    const int32_t h = FVeCad->AddPolyline();
    if (h == 0) return 0;
    MakePolyLineClosed(h);
    FVeCad->EntityPutLayerID(h, FVeCad->LayerGetID(hLayer));
    return FVeCad->EntityGetID(h);
}

// Loops already in UniqueList are skipped, which keeps clearance from queueing the same loop
// again. True means the polygon had an outline, even when its loops were all repeats.
bool TPathGenerator::AddUniqueOutlineToLayer(const TGLMultiPolygon& InPoly, TIntegerList* IDList,
                                             int32_t hLayer) {
    const TPolygonList& outline = InPoly.GetOutline();
    if (outline.empty()) return false;
    for (size_t i = 0; i < outline.size() && !FStop; ++i) {
        auto signature = CreatePolyLineObject(outline[i]);
        // The index follows UniqueList; it is built again when the list was emptied or changed.
        if (FUniqueIndex.Count() != UniqueList.size()) {
            FUniqueIndex.Clear();
            for (const auto& o : UniqueList)
                FUniqueIndex.Add(*o);
        }
        if (FUniqueIndex.Contains(*signature)) continue;
        const int32_t id = AddLoopToLayer(outline[i], hLayer);
        if (id == 0) continue;
        if (IDList) IDList->Add(id);
        LastEntityList.Add(id);
        // The index takes the signature before it is moved away into the list. Adding to both
        // keeps their counts equal, so the rebuild above is not triggered next time.
        FUniqueIndex.Add(*signature);
        UniqueList.push_back(std::move(signature));
    }
    return true;
}

// Appends a vertex at index n with the coordinates of vertex 0. False also covers a polyline that
// was closed already, so it does not by itself mean failure.
bool TPathGenerator::MakePolyLineClosed(int32_t hEntity) {
    if (hEntity == 0 || FVeCad->EntityGetType(hEntity) != dev::VC_ENT_POLYLINE) return false;
    if (PolyLineClosed(hEntity)) return false;
    const int32_t n = FVeCad->PlineGetNumVers(hEntity);
    if (!FVeCad->PlineInsertVer(hEntity, n - 1)) return false;
    FVeCad->PlinePutX(hEntity, n, FVeCad->PlineGetX(hEntity, 0));
    FVeCad->PlinePutY(hEntity, n, FVeCad->PlineGetY(hEntity, 0));
    FVeCad->PlinePutZ(hEntity, n, 0);
    return true;
}

// The comparison is exact: ends that nearly meet count as open. MakePolyLineClosed copies the
// coordinates, so its result passes.
bool TPathGenerator::PolyLineClosed(int32_t hEntity) const {
    const int32_t n = FVeCad->PlineGetNumVers(hEntity);
    if (n == 0) return false;
    return FVeCad->PlineGetX(hEntity, n - 1) == FVeCad->PlineGetX(hEntity, 0) &&
           FVeCad->PlineGetY(hEntity, n - 1) == FVeCad->PlineGetY(hEntity, 0);
}

// Entities other than polylines and full circles have area 0 and therefore sort to the small end.
double TPathGenerator::CalcArea(int32_t EntityID) const {
    if (EntityID == 0 || !FVeCad) return 0;
    const int32_t h = FVeCad->GetEntityByID(EntityID);
    if (h == 0) return 0;
    if (IsFullCircle(h)) {
        const double r = FVeCad->ArcGetRadius(h);
        return Pi * r * r;
    }
    if (FVeCad->EntityGetType(h) != dev::VC_ENT_POLYLINE) return 0;
    double sum = 0;
    // Cross products of neighbouring vertices add up to twice the signed area; a closed 10 by 5
    // rectangle gives a sum of 100 or -100 and so an area of 50 in either direction.
    for (int32_t i = 1; i < FVeCad->PlineGetNumVers(h); ++i)
        sum += FVeCad->PlineGetX(h, i - 1) * FVeCad->PlineGetY(h, i) -
               FVeCad->PlineGetX(h, i) * FVeCad->PlineGetY(h, i - 1);
    return std::fabs(sum / 2);
}

void TPathGenerator::ExtentsSort(TIntegerList* ItemList, bool SmallestFirst) {
    if (!ItemList) return;
    TSingleList areas;
    for (int32_t id : *ItemList)
        areas.Add(static_cast<float>(CalcArea(id)));
    SortIntListFromSingleList(0, ItemList->Count() - 1, areas, *ItemList);
    if (!SmallestFirst) ItemList->Reverse();
}

// ---- raster clearing

namespace {

// Whether boundary segment A-B crosses probe C-D.
bool Intersect(const TAffineVector& A, const TAffineVector& B, const TAffineVector& C,
               const TAffineVector& D) {
    // Parallel and zero-length segments give zero and count as not crossing. The float coordinates
    // are widened first so that their differences lose no digits.
    const double den = (double(D.Y) - C.Y) * (double(B.X) - A.X) - (double(D.X) - C.X) * (double(B.Y) - A.Y);
    if (den == 0) return false;
    const double ua =
        ((double(D.X) - C.X) * (double(A.Y) - C.Y) - (double(D.Y) - C.Y) * (double(A.X) - C.X)) / den;
    const double ub =
        ((double(B.X) - A.X) * (double(A.Y) - C.Y) - (double(B.Y) - A.Y) * (double(A.X) - C.X)) / den;
    // ua runs along the boundary and ub along the probe. Leaving out ua = 0 but allowing 1 assigns
    // a crossing at a shared vertex to the segment that ends there, not to both.
    return 0 < ua && ua <= 1 && 0 < ub && ub < 1.001;
}

// first is the node before the crossing at the row's end, second the node after the crossing at
// the next row's start; -1 means not found.
struct TLink {
    int32_t boundary = -1, first = -1, second = -1;
};

// Looks for one boundary that passes through both E and S, so that the tool can move between rows
// along it. The first boundary with both crossings wins.
TLink FindIntersect(const TAffineVector& E, const TAffineVector& S, const TAffineVector& probe,
                    const std::vector<TAffineVectorList>& lists) {
    const TAffineVector half = probe * 0.5f;
    // The probe is centred on the line's end, reaching half its length to both sides, so it still
    // meets the boundary when rounding leaves the end slightly short of it.
    const TAffineVector c1 = E - half, d1 = E + half, c2 = S - half, d2 = S + half;
    for (int32_t b = 0; b < static_cast<int32_t>(lists.size()); ++b) {
        const TAffineVectorList& l = lists[static_cast<size_t>(b)];
        int32_t first = -1, second = -1;
        for (int32_t k = 1; k < l.Count(); ++k) {
            if (first < 0 && Intersect(l[k - 1], l[k], c1, d1)) first = k - 1;
            if (first >= 0 && Intersect(l[k - 1], l[k], c2, d2)) {
                second = k;
                break;
            }
        }
        // S may lie before E in node order on a closed loop, so the search goes on from the start
        // of the list; second then ends up smaller than first.
        if (first >= 0 && second < 0)
            for (int32_t k = 1; k <= first - 1; ++k)
                if (Intersect(l[k - 1], l[k], c2, d2)) {
                    second = k;
                    break;
                }
        if (first >= 0 && second >= 0) return {b, first, second};
    }
    return {};
}

} // namespace

// Runs the rows alternately left to right and right to left, linking one to the next along a
// pocket boundary where both touch it. The list must hold the boundary loops on entry, since they
// serve as the links.
void TPathGenerator::CreateRasterPath(int32_t hEntity, int32_t ALayer, TIntegerList* AToolPathList) {
    if (hEntity == 0 || ALayer == 0 || !AToolPathList || AToolPathList->Count() == 0) return;
    const double theta = FRasterAngle * Pi / 180;
    const TAffineVector probe = XY(std::cos(theta), std::sin(theta));
    // Entries below this index are the boundaries; raster paths are inserted here, right behind
    // them, with later ones ahead of earlier ones.
    const int32_t Start = AToolPathList->Count();

    // Both directions are kept because on a counter-clockwise loop the right side leads up to the
    // next row, while going up the left side needs the reversed order.
    std::vector<TAffineVectorList> forward(static_cast<size_t>(Start)), reverse(static_cast<size_t>(Start));
    for (int32_t i = 0; i < Start; ++i) {
        const int32_t h = FVeCad->GetEntityByID((*AToolPathList)[i]);
        for (int32_t v = 0; v < FVeCad->PlineGetNumVers(h); ++v) {
            double x, y, z;
            FVeCad->PlineGetVer(h, v, x, y, z);
            forward[static_cast<size_t>(i)].Add(
                {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
        }
        reverse[static_cast<size_t>(i)] = forward[static_cast<size_t>(i)];
        reverse[static_cast<size_t>(i)].Reverse();
    }

    TSortYLines rows;
    int32_t count = 0, first = 0;
    // The exploded parts are addressed by consecutive identifiers starting at first; parts that
    // are not lines are skipped.
    if (FVeCad->EntityGetType(hEntity) == dev::VC_ENT_HATCH && FVeCad->EntityExplode(hEntity, count, first))
        for (int32_t i = 0; i < count; ++i) {
            const int32_t l = FVeCad->GetEntityByID(first + i);
            if (FVeCad->EntityGetType(l) != dev::VC_ENT_LINE) continue;
            const double x1 = FVeCad->LineGetX1(l), y1 = FVeCad->LineGetY1(l);
            rows.FindOrCreate(x1, y1, theta)
                ->AddLine(x1, y1, FVeCad->LineGetX2(l), FVeCad->LineGetY2(l), theta);
        }

    // Turns the gathered vertices into one polyline and starts afresh. It assigns no layer; ALayer
    // is only tested against zero above.
    auto finish = [&] {
        const int32_t h = FVeCad->AddPolyline();
        if (h) AToolPathList->Insert(Start, FVeCad->EntityGetID(h));
        FVeCad->ClearVertices();
    };
    FVeCad->ClearVertices();
    rows.SortList();
    for (size_t r = 0; r < rows.Rows.size(); ++r) {
        TSortYLine& row = *rows.Rows[r];
        row.SortList();
        if (r % 2 == 1) row.Invert();
        for (size_t s = 0; s < row.Lines.size(); ++s) {
            const TSortLine& line = *row.Lines[s];
            FVeCad->AddVertex(line.SX, line.SY);
            FVeCad->AddVertex(line.EX, line.EY);
            const bool last = s + 1 == row.Lines.size();
            // A row broken by islands gives a separate path for each piece but the last, which
            // stays open so that the link to the next row can continue it.
            if (row.Lines.size() > 1 && !last) finish();
            if (!last || r + 1 >= rows.Rows.size()) continue;
            TSortYLine& next = *rows.Rows[r + 1];
            next.SortList();
            // The next row needs its final direction now, because its first start point decides
            // the link. The row's flags make the repeated calls in the next round harmless.
            if (r % 2 == 0) next.Invert();
            const auto& lists = r % 2 == 0 ? forward : reverse;
            const TLink link = FindIntersect(line.EndV(), next.Lines.front()->StartV(), probe, lists);
            // Without a shared boundary a straight link could cross an island or a wall, so the
            // path ends here and a new one begins.
            if (link.boundary < 0) {
                finish();
                continue;
            }
            const TAffineVectorList& l = lists[static_cast<size_t>(link.boundary)];
            // Only nodes strictly between the crossings are added. first 3 and second 7 give nodes
            // 4 to 6; first 3 and second 4 lie on the same segment, giving none, and the rows join
            // by a straight line.
            const int32_t from = link.first + 1, to = link.second - 1;
            if (from <= to) {
                for (int32_t v = from; v <= to; ++v)
                    FVeCad->AddVertex(l[v].X, l[v].Y);
            } else if (link.second < link.first) {
                // The link passes the end of the node list: with six nodes, first 4 and second 2
                // give node 5, then 0 and 1.
                for (int32_t v = from; v < l.Count(); ++v)
                    FVeCad->AddVertex(l[v].X, l[v].Y);
                for (int32_t v = 0; v <= to; ++v)
                    FVeCad->AddVertex(l[v].X, l[v].Y);
            }
        }
    }
    // The last row leaves its final line in the vertex buffer, which is written out here.
    finish();
}
