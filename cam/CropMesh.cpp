#include "cam/CropMesh.h"

#include "cam/MeshTools.h"
#include "cam/PolygonUtils.h"
#include "platform/scene/Tessellator.h"

#include <algorithm>
#include <cmath>
#include <vector>

using gls::TAffineVector;
using gls::TAffineVectorList;
using gls::TIntegerList;

namespace {

bool SamePoint(const TAffineVector& a, const TAffineVector& b) {
    return std::fabs(a.X - b.X) < CutPointTolerance && std::fabs(a.Y - b.Y) < CutPointTolerance;
}

void AddTriangle(TIntegerList& to, const TIntegerList& from, int32_t t) {
    to.Add(from[t]);
    to.Add(from[t + 1]);
    to.Add(from[t + 2]);
}

// The triangles that only touch the plane (a corner or an edge on it, the rest on one side) belong to
// the side of their other corners; only those that cross it are left to be split. A triangle lying in
// the plane belongs to neither: the cap closes it.
void SortTouching(const TAffineVectorList& v, const TIntegerList& on, TIntegerList& above,
                  TIntegerList& below, TIntegerList& crossing, float h) {
    for (int32_t t = 0; t + 2 < on.Count(); t += 3) {
        const float a = v[on[t]].Z, b = v[on[t + 1]].Z, c = v[on[t + 2]].Z;
        const float lo = std::min({a, b, c}), hi = std::max({a, b, c});
        if (lo < h && h < hi)
            AddTriangle(crossing, on, t);
        else if (hi > h)
            AddTriangle(above, on, t);
        else if (lo < h)
            AddTriangle(below, on, t);
    }
}

// Turns every cap triangle to face +Z (up) or -Z.
void FaceCaps(gls::TPolygonList& P, bool up) {
    for (auto& list : P)
        for (size_t i = 0; i + 2 < list.size(); i += 3) {
            const double a = gls::SignedAreaXY({list[i], list[i + 1], list[i + 2]});
            if ((a < 0) == up) std::swap(list[i + 1], list[i + 2]);
        }
}

void AddCaps(bool keepBelow, bool outerCap, const gls::TGLFreeForm& Source, gls::TGLFreeForm& Target,
             TAffineVectorList& cutPoints, float h) {
    TGLBoolPolygon poly;
    ChainCutSegments(cutPoints, poly);
    // A loop that closed ends on its first point again; the tessellator would make a sliver of the
    // two, so the repeat goes.
    for (auto& c : poly.Contours)
        if (c.Nodes.Count() > 3 && SamePoint(c.Nodes[0], c.Nodes.Last())) c.Nodes.Delete(c.Nodes.Count() - 1);
    RemoveInvalidContours(poly);
    SortPolyDirections(poly);
    if (outerCap) {
        TAffineVector lo{}, hi{};
        Find3DModelExtents(Source, lo, hi);
        gls::TGLContour frame;
        for (TAffineVector p : {TAffineVector{lo.X - 1, lo.Y - 1, h},
                                {hi.X + 1, lo.Y - 1, h},
                                {hi.X + 1, hi.Y + 1, h},
                                {lo.X - 1, hi.Y + 1, h}})
            frame.Nodes.Add(p);
        poly.Contours.insert(poly.Contours.begin(), frame);
        for (int32_t i = 2; i < int32_t(poly.Contours.size()); ++i)
            ReverseContour(poly, i);
    } else {
        // A section with a bore is two loops; the odd rule leaves the bore open whatever their
        // orientation.
        poly.SetWindingRule(wOdd);
    }
    Target.StructureChanged();
    cutPoints.Clear();
    poly.SetBoundaryOnly(false);
    gls::TPolygonList P = poly.GetOutline();
    FaceCaps(P, keepBelow);
    AddTesselatedPolygonsToMesh(P, Target, false);
}

} // namespace

void ChainCutSegments(const TAffineVectorList& Points, TGLBoolPolygon& Polygon) {
    const int32_t n = Points.Count();
    if (n < 2) return;
    std::vector<int32_t> used(size_t(n), 0);
    Polygon.Clear();
    Polygon.AddContour();
    auto take = [&](int32_t start, int32_t node) {
        Polygon.Contours.back().Nodes.Add(Points[node]);
        used[size_t(start)] = used[size_t(start) + 1] = int32_t(Polygon.Contours.size());
    };
    Polygon.Contours.back().Nodes.Add(Points[0]);
    take(0, 1);
    TAffineVector end = Points[1];
    // The lowest segment not yet used; -1 when all are.
    int32_t first = 0;
    auto lowestUnused = [&] {
        while (first + 1 < n && used[size_t(first)] != 0)
            first += 2;
        return first + 1 < n ? first : -1;
    };
    for (int32_t i = lowestUnused(); i >= 0; i = lowestUnused()) {
        bool joined = false;
        for (int32_t s = i; s + 1 < n && !joined; s += 2) {
            if (used[size_t(s)] != 0) continue;
            if (SamePoint(Points[s], end)) {
                take(s, s + 1);
                end = Points[s + 1];
                joined = true;
            } else if (SamePoint(Points[s + 1], end)) {
                take(s, s);
                end = Points[s];
                joined = true;
            }
        }
        if (joined) continue;
        Polygon.AddContour();
        Polygon.Contours.back().Nodes.Add(Points[i]);
        take(i, i + 1);
        end = Points[i + 1];
    }
    Polygon.StructureChanged();
}

void CropMesh(bool keepBelow, bool addCaps, bool outerCap, const gls::TGLFreeForm& Source,
              gls::TGLFreeForm& Target, float h) {
    Target.MeshObjects.clear();
    TIntegerList above, below, on, crossing;
    TAffineVectorList piecesAbove, piecesBelow, cutPoints;
    for (const gls::TMeshObject& mo : Source.MeshObjects) {
        above.Clear();
        below.Clear();
        on.Clear();
        crossing.Clear();
        SplitVerticesZ(mo.Vertices, above, below, on, h);
        SortTouching(mo.Vertices, on, above, below, crossing, h);
        SplitTrianglesInListZ(crossing, mo.Vertices, piecesAbove, piecesBelow, cutPoints, h);
        AddTriListToMesh(keepBelow ? below : above, mo.Vertices, Target);
    }
    AddVerticesToMesh(keepBelow ? piecesBelow : piecesAbove, Target, false);
    if (addCaps) AddCaps(keepBelow, outerCap, Source, Target, cutPoints, h);
    Target.StructureChanged();
}
