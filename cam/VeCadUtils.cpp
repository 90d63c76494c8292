/*
 * Breaks blocks, splines, arcs and text of a drawing into polylines and simpler entities, and
 * tidies or examines polylines. Entities are worked on by handle, but the pieces of an explosion
 * are reported as a count and a first identifier, and the correcting functions reach them as
 * StartID + i through GetEntityByID. Exploding leaves the source entity in place, so the callers
 * here erase it themselves, then purge and regenerate once at the end.
 */
#include "cam/VeCadUtils.h"

#include "cam/ArcInterpolator.h"
#include "cam/TextOutlines.h"
#include "core/Vectors.h"

#include <cmath>
#include <vector>

using namespace gls;

namespace {

bool IsArcLike(const dev::TVecad& cad, int32_t h) {
    const int32_t t = cad.EntityGetType(h);
    return t == dev::VC_ENT_ARC || t == dev::VC_ENT_ELLARC;
}

// Every entity of every layer that passes the filter, collected before any of them changes.
template <class Pred> std::vector<int32_t> EntitiesWhere(const dev::TVecad& cad, Pred pred) {
    // A handle of 0 ends both walks.
    std::vector<int32_t> out;
    for (int32_t l = cad.GetFirstLayer(); l; l = cad.GetNextLayer(l))
        for (int32_t h = cad.LayerGetFirstEntity(l); h; h = cad.LayerGetNextEntity(l, h))
            if (pred(h)) out.push_back(h);
    return out;
}

} // namespace

void ExplodeAllBlocks(dev::TVecad& VeCad) {
    // Inserts that exploding brings out of nested blocks are exploded in their turn.
    auto isInsert = [&](int32_t h) { return VeCad.EntityGetType(h) == dev::VC_ENT_INSERT; };
    // Each pass searches the drawing afresh, so a block nested three deep takes three passes. The
    // loop ends only because erased inserts no longer turn up in the walk, as Purge runs after it.
    for (auto inserts = EntitiesWhere(VeCad, isInsert); !inserts.empty();
         inserts = EntitiesWhere(VeCad, isInsert))
        for (int32_t hEnt : inserts) {
            const double scaleY = VeCad.InsertGetScaleY(hEnt);
            TAffineVectorList radii;
            // The radii have to be noted before the explosion; CorrectRadii then puts them back on
            // the pieces.
            CheckBlockEllipses(VeCad, hEnt, radii);
            int32_t count = 0, first = 0;
            EntityExplode(VeCad, hEnt, count, first);
            CorrectRadii(VeCad, count, first, radii);
            if (scaleY != 1) CorrectMirroredItems(VeCad, count, first, hEnt);
            // Erased last, since CorrectMirroredItems still reads the insert's point and angle.
            VeCad.EntityErase(hEnt);
        }
    VeCad.Purge(dev::VC_PURGE_ERASED);
    VeCad.Regen();
}

void ExplodeSplines(dev::TVecad& VeCad) {
    // A spline is a polyline entity with a spline fit, so both the type and the fit are tested.
    const auto splines = EntitiesWhere(VeCad, [&](int32_t h) {
        return VeCad.EntityGetType(h) == dev::VC_ENT_POLYLINE && VeCad.PlineGetFit(h) == dev::VC_PLINE_SPLINE;
    });
    for (int32_t h : splines) {
        int32_t count = 0, first = 0;
        VeCad.EntityExplode(h, count, first);
        VeCad.EntityErase(h);
    }
    VeCad.Purge(dev::VC_PURGE_ERASED);
    VeCad.Regen();
}

// Reads the ellipses from the block's definition, in block order. Each entry holds the horizontal
// radius in X and the vertical one in Y; Z is unused. The list is cleared first, so a block
// without ellipses gives an empty one.
void CheckBlockEllipses(dev::TVecad& VeCad, int32_t hEnt, TAffineVectorList& RadList) {
    RadList.Clear();
    const int32_t block = VeCad.InsertGetBlock(hEnt);
    for (int32_t h = VeCad.BlockGetFirstEntity(block); h; h = VeCad.BlockGetNextEntity(block, h))
        if (IsArcLike(VeCad, h) && VeCad.ArcGetType(h) == dev::VC_ARC_ELLIPSE)
            RadList.Add(static_cast<float>(VeCad.ArcGetRadH(h)), static_cast<float>(VeCad.ArcGetRadV(h)), 0);
}

// Pairs radii with pieces by order alone, so the pieces must come out in block order with
// consecutive identifiers. For line, ellipse, arc, ellipse and two radii, the second piece takes
// entry 0 and the fourth entry 1; the others don't advance next.
void CorrectRadii(dev::TVecad& VeCad, int32_t Count, int32_t StartID, const TAffineVectorList& RadList) {
    int32_t next = 0;
    for (int32_t i = 0; i < Count && next < RadList.Count(); ++i) {
        const int32_t h = VeCad.GetEntityByID(StartID + i);
        if (!IsArcLike(VeCad, h) || VeCad.ArcGetType(h) != dev::VC_ARC_ELLIPSE) continue;
        VeCad.ArcPutRadH(h, RadList[next].X);
        VeCad.ArcPutRadV(h, RadList[next].Y);
        ++next;
    }
}

void CorrectMirroredItems(dev::TVecad& VeCad, int32_t Count, int32_t StartID, int32_t hEnt) {
    double x1 = 0, y1 = 0;
    VeCad.InsertGetPoint(hEnt, x1, y1);
    const double a = Degrees_Radians(VeCad.InsertGetAngle(hEnt));
    // A second point on the mirror axis, which runs through the insertion point at the insert's
    // angle. The 100 only sets the distance: an insert at (10, 20) turned 90 degrees gives (10,
    // 120).
    const double x2 = x1 + 100 * std::cos(a), y2 = y1 + 100 * std::sin(a);
    for (int32_t i = 0; i < Count; ++i) {
        const int32_t h = VeCad.GetEntityByID(StartID + i);
        const int32_t type = VeCad.EntityGetType(h);
        if (type == dev::VC_ENT_POLYLINE && VeCad.PlineGetFit(h) == dev::VC_PLINE_LINEAR) {
            // The sign of a bulge tells to which side the segment curves, so mirroring turns 0.5
            // into -0.5. Straight segments have 0 and are skipped.
            for (int32_t v = 0; v < VeCad.PlineGetNumVers(h); ++v)
                if (VeCad.PlineGetBulge(h, v) != 0) VeCad.PlinePutBulge(h, v, -VeCad.PlineGetBulge(h, v));
        } else if (type == dev::VC_ENT_POLYLINE && VeCad.PlineGetFit(h) == dev::VC_PLINE_TANGENT) {
            double tx, ty;
            VeCad.PlineGetStartTangent(h, tx, ty);
            VeCad.PlinePutStartTangent(h, tx, -ty);
        } else if ((type == dev::VC_ENT_ARC && VeCad.ArcGetType(h) != dev::VC_ARC_ARC) ||
                   type == dev::VC_ENT_ELLARC) {
            VeCad.EntityMirror(h, x1, y1, x2, y2);
        }
    }
}

// Drops inner vertices where the line bends by no more than AngleDeviation degrees; the sign of
// the value is ignored. At 1 degree, a corner of 179.5 degrees goes and one of 175 stays. The two
// end vertices are kept.
void OptimisePolyLine(dev::TVecad& VeCad, int32_t hEntity, double AngleDeviation) {
    if (VeCad.EntityGetType(hEntity) != dev::VC_ENT_POLYLINE) return;
    const int32_t n = VeCad.PlineGetNumVers(hEntity);
    if (n <= 2) return;
    const double deviation = std::fabs(Degrees_Radians(AngleDeviation));
    auto vertex = [&](int32_t i) {
        return TAffineVector{static_cast<float>(VeCad.PlineGetX(hEntity, i)),
                             static_cast<float>(VeCad.PlineGetY(hEntity, i)), 0};
    };
    // Vertices are only marked at first, so the indices stay true while the angles are measured.
    std::vector<bool> remove(static_cast<size_t>(n), false);
    // The last vertex kept, not simply the previous one. Measuring from it lets small bends add
    // up, so a slow curve still keeps a vertex now and then.
    TAffineVector last = vertex(0);
    for (int32_t p = 1; p <= n - 2; ++p) {
        const TAffineVector here = vertex(p);
        const TAffineVector a = last - here, b = vertex(p + 1) - here;
        const float la = VectorLength(a), lb = VectorLength(b);
        // A point coinciding with a neighbour has no angle; -1 makes it count as straight, so it
        // is removed. The clamp keeps rounding from pushing the cosine out of the range acos
        // accepts.
        const float cosine =
            la == 0 || lb == 0 ? -1.0f : std::clamp(VectorDotProduct(a, b) / (la * lb), -1.0f, 1.0f);
        const float angle = std::acos(cosine);
        if (std::fabs(angle - static_cast<float>(M_PI)) > deviation) {
            last = here;
        } else {
            remove[static_cast<size_t>(p)] = true;
        }
    }
    // From the back, so a deletion doesn't shift the indices still to come: with 2 and 4 marked, 4
    // goes first and 2 remains valid.
    for (int32_t p = n - 2; p >= 1; --p)
        if (remove[static_cast<size_t>(p)]) VeCad.PlineDeleteVer(hEntity, p);
}

bool EntityExplode(dev::TVecad& VeCad, int32_t hEnt, int32_t& Count, int32_t& FirstID) {
    Count = 0;
    FirstID = 0;
    // ArcGetType is asked of arc entities only; 0 stands for other entities and must match neither
    // constant below. Elliptical arcs fall through to the drawing's own explode.
    const int32_t arcType = VeCad.EntityGetType(hEnt) == dev::VC_ENT_ARC ? VeCad.ArcGetType(hEnt) : 0;
    if (arcType == dev::VC_ARC_CIRCLE || arcType == dev::VC_ARC_ARC) {
        const int32_t id = CreateArcPoly(VeCad, hEnt);
        if (id == 0) return false;
        Count = 1;
        FirstID = id;
        return true;
    }
    if (VeCad.EntityGetType(hEnt) == dev::VC_ENT_TEXT) return ExplodeText(VeCad, hEnt, Count, FirstID);
    return VeCad.EntityExplode(hEnt, Count, FirstID);
}

// Returns the new polyline's identifier, not its handle, which is what EntityExplode passes on as
// FirstID. 0 means no polyline was made: not an arc, an ellipse, or a failed interpolation.
int32_t CreateArcPoly(dev::TVecad& VeCAD, int32_t hEnt) {
    if (VeCAD.EntityGetType(hEnt) != dev::VC_ENT_ARC || VeCAD.ArcGetType(hEnt) == dev::VC_ARC_ELLIPSE)
        return 0;
    double sx, sy, sz, ex, ey, ez, cx, cy;
    VeCAD.ArcGetStartPt(hEnt, sx, sy, sz);
    VeCAD.ArcGetEndPt(hEnt, ex, ey, ez);
    VeCAD.ArcGetCenter(hEnt, cx, cy);
    // The sign of the sweep angle becomes the Z axis the arc turns about, so the points run the
    // same way as the arc.
    const float direction = VeCAD.ArcGetAngle(hEnt) > 0 ? 1.0f : -1.0f;
    auto v = [](double x, double y, double z) {
        return TAffineVector{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    };
    TAffineVectorList points;
    if (!ArcInterp(v(sx, sy, sz), v(ex, ey, ez), v(cx, cy, 0), {0, 0, direction}, ArcPolyStep, &points))
        return 0;
    // AddPolyline builds from the drawing's pending vertices, so leftovers of an earlier shape
    // must go first.
    VeCAD.ClearVertices();
    for (const TAffineVector& p : points)
        VeCAD.AddVertex(p.X, p.Y, p.Z);
    const int32_t h = VeCAD.AddPolyline();
    if (h == 0) return 0;
    VeCAD.EntityPutLayerID(h, VeCAD.EntityGetLayerID(hEnt));
    return VeCAD.EntityGetID(h);
}

// Replaces the closed flag by a real last vertex: a closed square of 4 vertices becomes an open
// polyline of 5, ending where it starts. Clearing the flag also makes a second call harmless.
void CloseByVertex(dev::TVecad& cad, int32_t hEnt) {
    if (!cad.PlineGetClosed(hEnt)) return;
    const int32_t n = cad.PlineGetNumVers(hEnt);
    double x, y, z;
    cad.PlineGetVer(hEnt, 0, x, y, z);
    cad.PlinePutNumVers(hEnt, n + 1);
    cad.PlinePutVer(hEnt, n, x, y, z);
    // The former closing segment keeps its bulge on vertex n - 1; no segment starts at the new
    // one.
    cad.PlinePutBulge(hEnt, n, 0);
    cad.PlinePutClosed(hEnt, false);
}

// A snapshot in layer order, so a caller can add or erase entities while going through it.
std::vector<int32_t> LayerEntities(const dev::TVecad& cad, int32_t hLayer) {
    std::vector<int32_t> out;
    for (int32_t h = cad.LayerGetFirstEntity(hLayer); h; h = cad.LayerGetNextEntity(hLayer, h))
        out.push_back(h);
    return out;
}

// Takes the sign of twice the enclosed area, negative for clockwise with Y upwards: (0,0), (0,1),
// (1,1) sums to -1, so true. Bulges are not counted, and a shape without area gives false.
bool PolylineDirectionIsCW(dev::TVecad& VeCAD, int32_t hEntity) {
    if (VeCAD.EntityGetType(hEntity) != dev::VC_ENT_POLYLINE) return false;
    const int32_t n = VeCAD.PlineGetNumVers(hEntity);
    if (n < 2) return false;
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Wraps to vertex 0, so an open polyline is measured as if closed by a straight line.
        const int32_t j = (i + 1) % n;
        const float xi = static_cast<float>(VeCAD.PlineGetX(hEntity, i));
        const float yi = static_cast<float>(VeCAD.PlineGetY(hEntity, i));
        const float xj = static_cast<float>(VeCAD.PlineGetX(hEntity, j));
        const float yj = static_cast<float>(VeCAD.PlineGetY(hEntity, j));
        sum += double(xi) * yj - double(xj) * yi;
    }
    return sum < 0;
}
