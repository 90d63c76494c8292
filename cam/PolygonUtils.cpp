/*
 * Tests, repairs, simplifies and offsets the contours of a TGLMultiPolygon. Much of the code
 * shares one convention: contour 0 runs counter-clockwise and the later ones clockwise, with
 * NodesAreCW as the judge, so a step that changes which contour is first must also turn nodes
 * round. Containment, merging and offsetting rest on GetOutline, whose loops are counted or copied
 * back as contours. Nodes are floats, while sums and comparisons are largely done in double with
 * the tolerances below.
 */
#include "cam/PolygonUtils.h"

#include "cam/ArcInterpolator.h"
#include "cam/VectorUtils.h"
#include "core/Vectors.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace gls;

namespace {

constexpr double ClosedTolerance = 0.0001;
constexpr double OffsetClosedTolerance = 0.00001;
constexpr double CloseTolerance = 1e-6;
constexpr double SameSizeTolerance = 0.01;
constexpr double SignatureTolerance = 0.0001;
// A gap up to this width between two shifted edges is closed by a straight line; only a wider one
// gets an arc.
constexpr double CornerGap = 0.15;
constexpr double CornerStep = 0.3;
constexpr double StraightAngle = 3.1415926;

using TBox = TContourBox;

// The X-Y box of a contour's nodes or an outline loop.
template <class Points> TBox BoxOf(const Points& points) {
    TBox b;
    for (const TAffineVector& v : points) {
        b.minX = std::min(b.minX, double(v.X));
        b.minY = std::min(b.minY, double(v.Y));
        b.maxX = std::max(b.maxX, double(v.X));
        b.maxY = std::max(b.maxY, double(v.Y));
    }
    return b;
}

bool BoxesApart(const TBox& a, const TBox& b) {
    return a.minX > b.maxX || a.maxX < b.minX || a.minY > b.maxY || a.maxY < b.minY;
}

// Edges may touch, so two equal boxes lie inside each other both ways.
bool BoxInside(const TBox& inner, const TBox& outer) {
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY &&
           inner.maxY <= outer.maxY;
}

bool Within(const TAffineVector& a, const TAffineVector& b, double tol) {
    return std::fabs(a.X - b.X) < tol && std::fabs(a.Y - b.Y) < tol && std::fabs(a.Z - b.Z) < tol;
}

void MakeCCW(TAffineVectorList& nodes) {
    if (NodesAreCW(nodes)) nodes.Reverse();
}

// The containment decision from the outline of (larger, smaller), both counter-clockwise.
TContourInContour NestingByOutline(const TAffineVectorList& larger, const TAffineVectorList& smaller,
                                   bool largerIsB, bool exactCount) {
    TGLMultiPolygon work;
    work.AddContour().Nodes = larger;
    work.AddContour().Nodes = smaller;
    MakeCCW(work.Contours[0].Nodes);
    MakeCCW(work.Contours[1].Nodes);
    const TPolygonList& outline = work.GetOutline();
    const size_t k = outline.size();
    const size_t m = static_cast<size_t>(larger.Count());
    // TestBoxes has already found one box inside the other, so a second loop is read as nesting.
    if (k == 2) return largerIsB ? cAinsideB : cBinsideA;
    if (k >= 1) {
        const size_t points = outline[0].size();
        // A closed contour repeats its first node, which the outline may drop. Without exactCount
        // a square stored as m = 5 nodes therefore matches a loop of 4 or 5 points, while 3 or 6
        // mean that the contours cut each other.
        const bool differs = exactCount ? points != m : (points > m || points + 1 < m);
        if (differs) return cOverlap;
    }
    return cOutside;
}

TContourInContour TestBoxes(const TBox& a, const TBox& b, bool quickTest, const TAffineVectorList& A,
                            const TAffineVectorList& B, bool exactCount) {
    // The cheap box tests come first, and the outline is built only when one box lies in the
    // other. Boxes that merely overlap give cOverlap even if the contours do not meet. A quick
    // test stops at the boxes, except for equal ones, which cannot tell the two apart; there B is
    // taken as the larger.
    if (BoxesApart(a, b)) return cOutside;
    const bool aInB = BoxInside(a, b);
    const bool bInA = BoxInside(b, a);
    if (!aInB && !bInA) return cOverlap;
    if (quickTest) {
        if (aInB && !bInA) return cAinsideB;
        if (bInA && !aInB) return cBinsideA;
    }
    return aInB ? NestingByOutline(B, A, true, exactCount) : NestingByOutline(A, B, false, exactCount);
}

// u is the difference between the two ends, not the second end.
TAffineVector Lerp(const TAffineVector& p, const TAffineVector& u, double t) {
    return {static_cast<float>(p.X + t * u.X), static_cast<float>(p.Y + t * u.Y),
            static_cast<float>(p.Z + t * u.Z)};
}

} // namespace

bool NodesAreCW(const TAffineVectorList& nodes) {
    const int32_t n = nodes.Count();
    if (n <= 1) return false;
    const bool closed = Within(nodes[0], nodes[n - 1], ClosedTolerance);
    double s = 0;
    // The sum is twice the signed area. The square (0,0), (1,0), (1,1), (0,1) adds up to 2, which
    // is counter-clockwise; the same nodes backwards give -2. An open contour gets its closing
    // edge added below, and an area of 0 counts as not clockwise.
    for (int32_t i = 0; i + 1 < n; ++i)
        s += double(nodes[i].X) * nodes[i + 1].Y - double(nodes[i].Y) * nodes[i + 1].X;
    if (!closed) s += double(nodes[n - 1].X) * nodes[0].Y - double(nodes[n - 1].Y) * nodes[0].X;
    return s < 0;
}

bool ContourIsCW(const TGLMultiPolygon& InPoly, int32_t ContourIndex) {
    return NodesAreCW(InPoly.Contours.at(static_cast<size_t>(ContourIndex)).Nodes);
}

void ReverseContour(TGLMultiPolygon& InPoly, int32_t ContourIndex) {
    if (ContourIndex < 0 || ContourIndex >= static_cast<int32_t>(InPoly.Contours.size())) return;
    InPoly.Contours[static_cast<size_t>(ContourIndex)].Nodes.Reverse();
}

void ReverseContoursOrder(TGLMultiPolygon& InPoly) {
    std::reverse(InPoly.Contours.begin(), InPoly.Contours.end());
}

void SortPolyDirections(TGLMultiPolygon& InPoly) {
    for (size_t c = 0; c < InPoly.Contours.size(); ++c) {
        const bool cw = NodesAreCW(InPoly.Contours[c].Nodes);
        if (c == 0 ? cw : !cw) InPoly.Contours[c].Nodes.Reverse();
    }
}

void MakeContourClosed(TGLContour& InContour) {
    TAffineVectorList& n = InContour.Nodes;
    if (n.Count() < 2) return;
    // Compares exactly and in X-Y only, and the added node has Z = 0. CloseContour instead lets
    // ends closer than 1e-6 pass as closed and copies the whole first node.
    if (n.Last().X != n[0].X || n.Last().Y != n[0].Y) n.Add(n[0].X, n[0].Y, 0);
}

void CloseContour(TGLContour& InContour) {
    TAffineVectorList& n = InContour.Nodes;
    if (n.Count() < 2) return;
    if (std::fabs(n.Last().X - n[0].X) >= CloseTolerance || std::fabs(n.Last().Y - n[0].Y) >= CloseTolerance)
        n.Add(n[0]);
}

void CloseContours(TGLMultiPolygon& InPoly) {
    for (TGLContour& c : InPoly.Contours)
        CloseContour(c);
}

void RemoveDuplicatePoints(TGLMultiPolygon& InPoly, double Tolerance) {
    // One pass that gives what deleting node i+1 and then moving on to i+1 gives: a node that follows a
    // dropped one is kept without being compared.
    for (TGLContour& c : InPoly.Contours) {
        const TAffineVectorList& in = c.Nodes;
        if (in.Count() < 2) continue;
        TAffineVectorList out;
        out.Add(in[0]);
        for (int32_t k = 1; k < in.Count(); ++k) {
            // For nodes A A A B the second A is dropped, the third is kept unchecked and B
            // follows, giving A A B. If the dropped node was the last one, the loop ends here.
            if (Within(out.Last(), in[k], Tolerance) && ++k >= in.Count()) break;
            out.Add(in[k]);
        }
        c.Nodes = std::move(out);
    }
}

void RemoveInvalidContours(TGLMultiPolygon& InPoly) {
    auto& cs = InPoly.Contours;
    // The repeated end node of a closed contour counts too, so a line there and back, A B A, is
    // kept.
    cs.erase(std::remove_if(cs.begin(), cs.end(), [](const TGLContour& c) { return c.Nodes.Count() < 3; }),
             cs.end());
}

void ConvertOutlineIntoContours(TGLMultiPolygon& InPoly) {
    const TPolygonList& outline = InPoly.GetOutline();
    // If the outline could not be built, the contours stay as they were.
    if (!InPoly.OutlineError().empty()) return;
    std::vector<TGLContour> contours(outline.size());
    for (size_t i = 0; i < outline.size(); ++i) {
        for (const TAffineVector& p : outline[i])
            contours[i].Nodes.Add(p);
        // Loops after the first are stored in the reverse of the outline's order.
        if (i > 0) contours[i].Nodes.Reverse();
    }
    InPoly.Contours = std::move(contours);
}

bool BoundsSmallerThan(const TGLContour& AContour, double Size) {
    const TBox b = BoxOf(AContour.Nodes);
    // One short side is enough: a sliver of 50 x 0.1 counts as smaller than 0.2.
    return b.maxX - b.minX <= Size || b.maxY - b.minY <= Size;
}

TContourBox ContourBox(const TGLContour& AContour) {
    return BoxOf(AContour.Nodes);
}

TContourInContour TestContourInContour(const TGLContour& AContour, const TGLContour& BContour,
                                       bool QuickTest) {
    return TestContourInContour(AContour, ContourBox(AContour), BContour, ContourBox(BContour), QuickTest);
}

TContourInContour TestContourInContour(const TGLContour& AContour, const TContourBox& ABox,
                                       const TGLContour& BContour, const TContourBox& BBox, bool QuickTest) {
    return TestBoxes(ABox, BBox, QuickTest, AContour.Nodes, BContour.Nodes, false);
}

TContourInContour TestContourInContour(const TGLMultiPolygon& InPoly, const TAffineVectorList& MinList,
                                       const TAffineVectorList& MaxList, int32_t AIndex, int32_t BIndex) {
    const TBox a{MinList[AIndex].X, MinList[AIndex].Y, MaxList[AIndex].X, MaxList[AIndex].Y};
    const TBox b{MinList[BIndex].X, MinList[BIndex].Y, MaxList[BIndex].X, MaxList[BIndex].Y};
    return TestBoxes(a, b, false, InPoly.Contours.at(static_cast<size_t>(AIndex)).Nodes,
                     InPoly.Contours.at(static_cast<size_t>(BIndex)).Nodes, true);
}

void SortInnerOuter(TGLMultiPolygon& InPoly, TBooleanArray& ShapesInside) {
    const int32_t n = static_cast<int32_t>(InPoly.Contours.size());
    TAffineVectorList minList, maxList;
    for (const TGLContour& c : InPoly.Contours) {
        // Start values for the search, so coordinates must lie within +-999999 for the box to be
        // right.
        TAffineVector lo{999999, 999999, 0}, hi{-999999, -999999, 0};
        for (const TAffineVector& v : c.Nodes) {
            lo.X = std::min(lo.X, v.X), lo.Y = std::min(lo.Y, v.Y);
            hi.X = std::max(hi.X, v.X), hi.Y = std::max(hi.Y, v.Y);
        }
        minList.Add(lo);
        maxList.Add(hi);
    }
    ShapesInside.assign(static_cast<size_t>(n), false);
    for (int32_t t = 0; t < n; ++t)
        for (int32_t q = n - 1; q >= 0; --q)
            if (q != t && TestContourInContour(InPoly, minList, maxList, t, q) == cAinsideB) {
                ShapesInside[static_cast<size_t>(t)] = true;
                break;
            }
    // When every contour lies inside another there is no outermost one to start from, so the marks
    // are dropped.
    if (std::all_of(ShapesInside.begin(), ShapesInside.end(), [](bool b) { return b; }))
        ClearBoolArray(ShapesInside);
    for (int32_t t = 0; t < n; ++t) {
        // The flip for contour 0 lets one test serve both cases. An unmarked contour 0 ends up
        // counter-clockwise and a marked one clockwise; for the later contours it is the other way
        // round, unmarked clockwise and marked counter-clockwise.
        bool cw = ContourIsCW(InPoly, t);
        if (t == 0) cw = !cw;
        const bool marked = ShapesInside[static_cast<size_t>(t)];
        if (cw == marked) ReverseContour(InPoly, t);
    }
}

void CombineContours(TGLMultiPolygon& InPoly, const TBooleanArray& Indices) {
    TGLMultiPolygon work;
    int32_t marked = 0;
    const size_t n = std::min(Indices.size(), InPoly.Contours.size());
    for (size_t i = 0; i < n; ++i) {
        if (!Indices[i]) continue;
        work.AddContour().Nodes = InPoly.Contours[i].Nodes;
        // The first contour copied takes the leading place in work. Unless it was contour 0
        // already it ran the way of a later contour, so it is turned round.
        if (marked++ == 0 && i != 0) work.Contours[0].Nodes.Reverse();
    }
    // With fewer than two marked contours there is nothing to merge, and InPoly has not been
    // touched yet.
    if (marked < 2) return;
    // Erasing from the back keeps the lower indices valid.
    for (size_t i = n; i-- > 0;) {
        if (!Indices[i]) continue;
        InPoly.Contours.erase(InPoly.Contours.begin() + static_cast<std::ptrdiff_t>(i));
        // Index 0 comes last, so the contour that moves up is one that stays; it is reversed to
        // run as a first contour.
        if (i == 0 && !InPoly.Contours.empty()) InPoly.Contours[0].Nodes.Reverse();
    }
    for (const TPointLoop& loop : work.GetOutline()) {
        TGLContour& c = InPoly.AddContour();
        for (const TAffineVector& p : loop)
            c.Nodes.Add(p);
        MakeContourClosed(c);
        const bool first = InPoly.Contours.size() == 1;
        // Only when every contour was merged away can a loop become contour 0; it is then made
        // counter-clockwise, any other loop clockwise.
        if (NodesAreCW(c.Nodes) == first) c.Nodes.Reverse();
    }
}

bool OutlineContourSame(const TGLMultiPolygon& InPoly, const TGLMultiPolygon& IslandsPoly,
                        int32_t InPolyIndex, int32_t IslandIndex) {
    const TBox island = BoxOf(IslandsPoly.Contours.at(static_cast<size_t>(IslandIndex)).Nodes);
    const TBox outline = BoxOf(InPoly.GetOutline().at(static_cast<size_t>(InPolyIndex)));
    // Only width and height are compared, not place or shape: a 10 x 5 rectangle matches a 10 x 5
    // ellipse elsewhere.
    return std::fabs((island.maxX - island.minX) - (outline.maxX - outline.minX)) < SameSizeTolerance &&
           std::fabs((island.maxY - island.minY) - (outline.maxY - outline.minY)) < SameSizeTolerance;
}

std::unique_ptr<TPolyLineObject> CreatePolyLineObject(const TPointLoop& AList) {
    auto o = std::make_unique<TPolyLineObject>();
    if (!AList.empty()) {
        o->MinExtent = o->MaxExtent = AList[0];
        for (const TAffineVector& v : AList)
            for (int i = 0; i < 3; ++i) {
                o->MinExtent[i] = std::min(o->MinExtent[i], v[i]);
                o->MaxExtent[i] = std::max(o->MaxExtent[i], v[i]);
            }
    }
    o->PointCount = static_cast<int32_t>(AList.size());
    return o;
}

void ClearPolyLineObjectList(TPolyLineObjectList& AList) {
    // The list owns its objects, so a TPolyLineObjectIndex that points to them must not be used
    // after this.
    AList.clear();
}

namespace {

bool SameSignature(const TPolyLineObject& a, const TPolyLineObject& b) {
    // The signature is point count and box, so different polylines that agree in both count as the
    // same.
    return a.PointCount == b.PointCount && Within(a.MinExtent, b.MinExtent, SignatureTolerance) &&
           Within(a.MaxExtent, b.MaxExtent, SignatureTolerance);
}

} // namespace

bool PolyLineObjectInList(const TPolyLineObject& FindPolylineObject, const TPolyLineObjectList& AList) {
    return std::any_of(AList.begin(), AList.end(), [&](const std::unique_ptr<TPolyLineObject>& o) {
        return SameSignature(*o, FindPolylineObject);
    });
}

void TPolyLineObjectIndex::Add(const TPolyLineObject& Signature) {
    // Stores only the address: the signature must outlive the index and keep its MinExtent.X,
    // which is the key.
    FByMinX.emplace(double(Signature.MinExtent.X), &Signature);
}

bool TPolyLineObjectIndex::Contains(const TPolyLineObject& Signature) const {
    // A window twice the tolerance: the comparison decides, in the float arithmetic it uses.
    const double x = Signature.MinExtent.X;
    const auto end = FByMinX.upper_bound(x + 2 * SignatureTolerance);
    // Only entries with a nearby MinExtent.X are compared, where PolyLineObjectInList goes through
    // the whole list.
    for (auto it = FByMinX.lower_bound(x - 2 * SignatureTolerance); it != end; ++it)
        if (SameSignature(*it->second, Signature)) return true;
    return false;
}

void OptimiseContour(TGLContour& InContour, double MinLength, double AngleDeviation) {
    TAffineVectorList& nodes = InContour.Nodes;
    const double d = std::fabs(Degrees_Radians(AngleDeviation));
    // A pass never removes two neighbours, so a run of short edges needs several; the loop stops
    // early once nothing changes.
    for (int pass = 0; pass < 7; ++pass) {
        const int32_t n = nodes.Count();
        std::vector<bool> remove(static_cast<size_t>(std::max(n, 0)), false);
        bool any = false;
        for (int32_t i = 0; i + 2 < n;) {
            const TAffineVector a = nodes[i] - nodes[i + 1];
            const TAffineVector b = nodes[i + 2] - nodes[i + 1];
            const double la = VectorLength(a), lb = VectorLength(b);
            // A repeated node has no direction; it counts as straight on.
            const double theta = la == 0 || lb == 0
                                     ? StraightAngle
                                     : ArcCos(std::clamp(VectorDotProduct(a, b) / (la * lb), -1.0, 1.0));
            // The middle node goes when the path runs almost straight through it and one edge is
            // short. With MinLength = 1 and a deviation of 5 degrees, (0,0), (0.5,0), (10,0) loses
            // its middle node. Both comparisons are strict, so a deviation of 0 removes nothing.
            if (StraightAngle - d < theta && theta < StraightAngle + d &&
                (la < MinLength || lb < MinLength)) {
                remove[static_cast<size_t>(i + 1)] = any = true;
                // Steps past the removed node to the next one, which thereby stays in this pass;
                // edges are measured between nodes that are kept.
                i += 2;
            } else {
                i += 1;
            }
        }
        if (!any) break;
        TAffineVectorList kept;
        for (int32_t i = 0; i < n; ++i)
            if (i == 0 || !remove[static_cast<size_t>(i)]) kept.Add(nodes[i]);
        nodes = std::move(kept);
    }
}

void OptimiseContours(TGLMultiPolygon& InPoly, double MinLength, double AngleDeviation) {
    for (TGLContour& c : InPoly.Contours)
        OptimiseContour(c, MinLength, AngleDeviation);
}

TAffineVector VecMinFloat(const TAffineVector& A, const TAffineVector& B) {
    return A - B;
}

double DotProdFloat(const TAffineVector& A, const TAffineVector& B) {
    return double(A.X) * B.X + double(A.Y) * B.Y + double(A.Z) * B.Z;
}

double NormSquaredFloat(const TAffineVector& A) {
    return DotProdFloat(A, A);
}

double DistSquaredFloat(const TAffineVector& A, const TAffineVector& B) {
    return NormSquaredFloat(VecMinFloat(A, B));
}

void SimplifyContourMarkers(double Tol2, const TGLContour& InContour, int32_t j, int32_t k,
                            std::vector<bool>& Marker) {
    // The recursion of Douglas-Peucker on an explicit stack, so long contours cannot exhaust the stack;
    // the flags set are the same.
    std::vector<std::pair<int32_t, int32_t>> todo{{j, k}};
    const TAffineVectorList& n = InContour.Nodes;
    while (!todo.empty()) {
        const auto [lo, hi] = todo.back();
        todo.pop_back();
        if (lo + 1 >= hi) continue;
        const TAffineVector P0 = n[lo], P1 = n[hi];
        const TAffineVector U = VecMinFloat(P1, P0);
        const double CU = DotProdFloat(U, U);
        double best = 0;
        int32_t bestI = 0;
        for (int32_t i = lo + 1; i < hi; ++i) {
            const TAffineVector W = VecMinFloat(n[i], P0);
            const double c = DotProdFloat(W, U);
            double d2;
            // c places the node along the segment: before P0 and beyond P1 the distance to that
            // end counts, in between the distance to the foot point. On a closed contour P0 equals
            // P1, so CU and c are 0 and this branch also avoids dividing by 0.
            if (c <= 0)
                d2 = DistSquaredFloat(n[i], P0);
            else if (c > CU)
                d2 = DistSquaredFloat(n[i], P1);
            else
                d2 = DistSquaredFloat(n[i], Lerp(P0, U, c / CU));
            if (d2 > best) {
                best = d2;
                bestI = i;
            }
        }
        // For (0,0), (5,1), (10,0) c / CU is 50 / 100, the foot is (5,0) and best is 1: the node
        // stays with Tol2 = 0.25 and goes with Tol2 = 1. A kept node splits the span in two.
        if (best > Tol2) {
            Marker[static_cast<size_t>(bestI)] = true;
            todo.push_back({bestI, hi});
            todo.push_back({lo, bestI});
        }
    }
}

void ContourSimplify(double Tol, const TGLContour& InContour, TGLContour& OutContour) {
    const int32_t n = InContour.Nodes.Count();
    // OutContour is left untouched for so few nodes, so callers must check the count first, as
    // SimplifyContours does.
    if (n <= 3) return;
    OutContour.Nodes.Clear();
    std::vector<bool> marker(static_cast<size_t>(n), false);
    marker.front() = marker.back() = true;
    SimplifyContourMarkers(Tol * Tol, InContour, 0, n - 1, marker);
    for (int32_t i = 0; i < n; ++i)
        if (marker[static_cast<size_t>(i)]) OutContour.Nodes.Add(InContour.Nodes[i]);
}

void SimplifyContours(TGLMultiPolygon& InPoly, int32_t ContourIndex, double Tolerance) {
    TGLContour& c = InPoly.Contours.at(static_cast<size_t>(ContourIndex));
    if (c.Nodes.Count() <= 3) return;
    TGLContour out;
    ContourSimplify(Tolerance, c, out);
    c.Nodes = std::move(out.Nodes);
}

void RemoveSpike(const TGLContour& InContour, TGLContour& OutContour) {
    const TAffineVectorList& in = InContour.Nodes;
    const int32_t n = in.Count();
    if (n < 4) return;
    OutContour.Nodes.Clear();
    for (int32_t p = 0; p <= n - 3;) {
        const double l1 = VectorDistance(in[p], in[p + 1]);
        const double l2 = VectorDistance(in[p], in[p + 2]);
        OutContour.Nodes.Add(in[p]);
        // Node p + 1 is the tip of a spike when the path comes back to less than a third of the
        // way out. From (0,0) to (10,0) and back to (1,0), l1 = 10 and l2 = 1, so the tip is
        // skipped.
        p += 3 * l2 < l1 ? 2 : 1;
    }
    // The last two nodes are always kept; the loop has no node after them to judge by.
    OutContour.Nodes.Add(in[n - 2]);
    OutContour.Nodes.Add(in[n - 1]);
}

void RemoveSpikes(TGLMultiPolygon& InPoly) {
    TGLContour work;
    for (TGLContour& c : InPoly.Contours) {
        // RemoveSpike leaves work alone for short contours, so without this test they would
        // receive the nodes of the previous contour.
        if (c.Nodes.Count() < 4) continue;
        RemoveSpike(c, work);
        c.Nodes = work.Nodes;
    }
}

bool AddMoveToMultiPolygon(TGLMultiPolygon& OutPoly, const TAffineVector& StartP, const TAffineVector& EndP,
                           float ToolDiameterStart, float ToolDiameterEnd, float Resolution) {
    TGLContour& contour = OutPoly.AddContour();
    const bool first = OutPoly.Contours.size() == 1;
    const float r1 = ToolDiameterStart / 2, r2 = ToolDiameterEnd / 2;
    float s = Resolution;
    // A step longer than a radius would make the arc too coarse; an eighth of that radius is used
    // instead.
    if (s > r1) s = r1 / 8;
    if (s > r2) s = r2 / 8;
    const TAffineVector D = EndP - StartP;
    const float L = VectorLength(D);
    // A move of no length sweeps a circle: its direction is taken as +X.
    double alpha = L == 0 ? 0 : Radians_Degrees(std::acos(std::clamp(double(D.X) / L, -1.0, 1.0)));
    // acos covers only 0 .. 180 degrees, so a downward move needs the sign: a direction of (0, -1)
    // gives 90 and becomes -90.
    if (EndP.Y < StartP.Y) alpha = -alpha;
    // Swaps the end points of the half circles and turns their axis, so the first contour winds
    // counter-clockwise and a later one clockwise.
    const float sense = first ? 1.0f : -1.0f;
    const TAffineVector normal{0, 0, sense};
    TAffineVectorList arc;
    const TAffineVector o{0, 0, 0}, e{L, 0, 0};
    const TAffineVector ends[4] = {
        {0, sense * r1, 0}, {0, -sense * r1, 0}, {L, -sense * r2, 0}, {L, sense * r2, 0}};
    // The sweep is built along +X from the origin: a half circle round the start, then one round
    // the end. The straight sides are the edges that join the two.
    for (int half = 0; half < 2; ++half) {
        if (!ArcInterp(ends[2 * half], ends[2 * half + 1], half == 0 ? o : e, normal, s, &arc)) {
            // The contour itself stays in OutPoly, without nodes.
            contour.Nodes.Clear();
            return false;
        }
        for (const TAffineVector& p : arc)
            contour.Nodes.Add(p);
    }
    const double c = std::cos(Degrees_Radians(alpha)), sn = std::sin(Degrees_Radians(alpha));
    for (TAffineVector& p : contour.Nodes) {
        const double x = p.X * c - p.Y * sn, y = p.X * sn + p.Y * c;
        p = {static_cast<float>(x + StartP.X), static_cast<float>(y + StartP.Y), p.Z + StartP.Z};
    }
    return true;
}

namespace {

// The edge-shift offset of one contour into W's contour of the same index.
bool OffsetContour(const TAffineVectorList& nodes, bool isFirst, double Offset, double InnerComp,
                   TAffineVectorList& out) {
    const int32_t n = nodes.Count();
    // Too few nodes count as success with nothing added, so the contour keeps its index.
    if (n < 3) return true;
    const bool cw = NodesAreCW(nodes);
    const double dir = isFirst ? 1 : -1;
    const bool closed = Within(nodes[n - 1], nodes[0], OffsetClosedTolerance);
    // The last distinct node: for a square stored with its repeated first node, n = 5 and e = 3,
    // so the repeat makes no edge of length 0.
    const int32_t e = closed ? n - 2 : n - 1;
    TAffineVector lastStart = nodes[e];
    // The shift is measured to the left of the direction of travel. In a counter-clockwise first
    // contour with Offset = 1, the edge (0,0) to (10,0) moves inward to (0,1) and (10,1).
    // InnerComp is added only when a contour runs against the convention, a first one clockwise or
    // a later one counter-clockwise.
    const double h = ((!cw && !isFirst) || (cw && isFirst)) ? (Offset + InnerComp) * dir : Offset * dir;
    const float sense = cw ? -1.0f : 1.0f;
    bool closingArc = false;
    TAffineVector closingCentre, firstShifted, P;
    TAffineVectorList arc;
    for (int32_t q = 0; q <= e; ++q) {
        const TAffineVector S = nodes[q];
        const TAffineVector E = q == e ? nodes[0] : nodes[q + 1];
        const double turn = VectorAngle2D(lastStart, S, E);
        // Within one degree of 180 the path counts as straight, and no arc is wanted.
        const bool wanted = (cw && turn < 179) || (!cw && turn > 181);
        const TAffineVector N = VectorNormalize(E - S);
        lastStart = S;
        const TAffineVector Sp{static_cast<float>(S.X - N.Y * h), static_cast<float>(S.Y + N.X * h), S.Z};
        const TAffineVector Ep{static_cast<float>(E.X - N.Y * h), static_cast<float>(E.Y + N.X * h), S.Z};
        if (q == 0) {
            // The corner at node 0 needs the end of the last edge, which is not known yet; its
            // data is kept for the arc after the loop.
            closingArc = wanted;
            closingCentre = S;
            firstShifted = Sp;
        } else if (wanted && VectorDistance(P, Sp) > CornerGap) {
            // Rounds the corner about the original node. At a right angle a shift of 0.1 leaves a
            // gap of 0.141 and no arc, while a shift of 1 leaves 1.41 and gets one.
            if (!ArcInterp({P.X, P.Y, S.Z}, Sp, S, {0, 0, sense}, CornerStep, &arc)) return false;
            for (const TAffineVector& p : arc)
                out.Add(p);
        }
        out.Add(Sp);
        out.Add(Ep);
        P = Ep;
    }
    if (closingArc && VectorDistance(P, firstShifted) > CornerGap) {
        if (!ArcInterp({P.X, P.Y, firstShifted.Z}, firstShifted, closingCentre, {0, 0, sense}, CornerStep,
                       &arc))
            return false;
        for (const TAffineVector& p : arc)
            out.Add(p);
    }
    return true;
}

} // namespace

bool QuickOffsetContours2(TGLMultiPolygon& InPoly, double Offset, double InnerComp) {
    // The result is built apart, so InPoly is unchanged when an arc fails.
    TGLMultiPolygon W;
    for (size_t c = 0; c < InPoly.Contours.size(); ++c) {
        W.AddContour();
        if (!OffsetContour(InPoly.Contours[c].Nodes, c == 0, Offset, InnerComp, W.Contours[c].Nodes))
            return false;
    }
    // The shifted edges may cross, so the raw contours are replaced by their outline first;
    // closing comes after, as this step rebuilds the node lists.
    ConvertOutlineIntoContours(W);
    CloseContours(W);
    InPoly.Contours = std::move(W.Contours);
    return true;
}

double GetOutlineX(const TGLMultiPolygon& AMultiPoly, int32_t OutlineID, int32_t VertexID) {
    // An index out of range throws std::out_of_range.
    return AMultiPoly.GetOutline().at(static_cast<size_t>(OutlineID)).at(static_cast<size_t>(VertexID)).X;
}

double GetOutlineY(const TGLMultiPolygon& AMultiPoly, int32_t OutlineID, int32_t VertexID) {
    return AMultiPoly.GetOutline().at(static_cast<size_t>(OutlineID)).at(static_cast<size_t>(VertexID)).Y;
}
