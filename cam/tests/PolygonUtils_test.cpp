/*
 * Checks the contour helpers on shapes whose areas can be worked out by hand, then on random ones.
 * Rect and FromPoints build the input, and the sign of Area tells which way a result runs. Much
 * rests on one convention: contour 0 runs counter-clockwise, a later clockwise contour adds its
 * area and a later counter-clockwise one is cut out. Results are mostly judged by area or node
 * count, because the start node and the order of pieces may differ.
 */
#include "cam/PolygonUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace gls;

namespace {

// Both directions start at (x0, y0), so node 0 identifies a rectangle after the contours were
// reordered. The direction holds for x0 < x1 and y0 < y1; closed repeats the first node at the
// end.
TGLContour Rect(float x0, float y0, float x1, float y1, bool ccw = true, bool closed = false) {
    TGLContour c;
    c.Nodes.Add(x0, y0, 0);
    if (ccw) {
        c.Nodes.Add(x1, y0, 0);
        c.Nodes.Add(x1, y1, 0);
        c.Nodes.Add(x0, y1, 0);
    } else {
        c.Nodes.Add(x0, y1, 0);
        c.Nodes.Add(x1, y1, 0);
        c.Nodes.Add(x1, y0, 0);
    }
    if (closed) c.Nodes.Add(x0, y0, 0);
    return c;
}

TGLContour FromPoints(std::initializer_list<TAffineVector> pts) {
    TGLContour c;
    for (const auto& p : pts)
        c.Nodes.Add(p);
    return c;
}

// Sums the cross products of neighbouring nodes: positive for counter-clockwise, negative for
// clockwise. The modulo joins the last node to the first, so an open contour counts as closed, and
// a repeated first node adds zero. Rect(0, 0, 10, 10) gives (100 + 100) / 2 = 100; an empty list
// gives 0.
double Area(const TAffineVectorList& n) {
    double s = 0;
    for (int i = 0; i < n.Count(); ++i) {
        const auto& p = n[i];
        const auto& q = n[(i + 1) % n.Count()];
        s += double(p.X) * q.Y - double(q.X) * p.Y;
    }
    return s / 2;
}

TEST(PolygonUtils, OrientationOfContours) {
    TGLMultiPolygon poly;
    poly.Contours = {Rect(0, 0, 1, 1, true), Rect(0, 0, 1, 1, false), Rect(0, 0, 1, 1, true, true),
                     Rect(0, 0, 1, 1, false, true), FromPoints({{0, 0, 0}})};
    EXPECT_FALSE(ContourIsCW(poly, 0));
    EXPECT_TRUE(ContourIsCW(poly, 1));
    EXPECT_FALSE(ContourIsCW(poly, 2)) << "closed gives the same answer";
    EXPECT_TRUE(ContourIsCW(poly, 3));
    EXPECT_FALSE(ContourIsCW(poly, 4)) << "one node";

    TGLMultiPolygon three;
    three.Contours = {Rect(0, 0, 1, 1, false), Rect(2, 0, 3, 1, true), Rect(4, 0, 5, 1, false)};
    // The input runs clockwise, counter-clockwise, clockwise, so contours 0 and 1 have to be
    // turned and contour 2 stays as it is.
    SortPolyDirections(three);
    EXPECT_FALSE(ContourIsCW(three, 0));
    EXPECT_TRUE(ContourIsCW(three, 1));
    EXPECT_TRUE(ContourIsCW(three, 2));
    ReverseContour(three, 7); // past the end: nothing
    ReverseContoursOrder(three);
    // The rectangle that starts at x = 4 was last and now leads.
    EXPECT_EQ(three.Contours[0].Nodes[0].X, 4);
}

TEST(PolygonUtils, OutlineOfTheStandardOrientationIsTheUnionWithTheExteriorFirst) {
    TGLMultiPolygon poly;
    // The first two squares share 5 x 5 = 25, so together they cover 175, of which the second adds
    // 75. The third stands apart and gives the second loop.
    poly.Contours = {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15, false), Rect(20, 0, 30, 10, false)};
    const TPolygonList& outline = poly.GetOutline();
    ASSERT_EQ(outline.size(), 2u);
    double total = 0;
    for (const auto& loop : outline) {
        TAffineVectorList l;
        for (auto p : loop)
            l.Add(p);
        EXPECT_GT(Area(l), 0) << "exterior loops run counter-clockwise";
        total += Area(l);
    }
    EXPECT_NEAR(total, 100 + 75 + 100, 1e-3);

    // a hole: the exterior comes first, so that converting keeps the area
    TGLMultiPolygon ring;
    // The later counter-clockwise square is cut out, leaving 100 - 9 = 91. It must still run
    // counter-clockwise after the conversion, or the next outline would add it instead.
    ring.Contours = {Rect(0, 0, 10, 10), Rect(3, 3, 6, 6, true)};
    ConvertOutlineIntoContours(ring);
    ASSERT_EQ(ring.Contours.size(), 2u);
    EXPECT_NEAR(Area(ring.Contours[0].Nodes), 100, 1e-3);
    EXPECT_NEAR(Area(ring.Contours[1].Nodes), 9, 1e-3) << "the hole reversed: counted reversed again";
    EXPECT_NEAR(std::fabs(Area(ring.Contours[0].Nodes)) - std::fabs(Area(ring.Contours[1].Nodes)), 91, 1e-3);
}

TEST(PolygonUtils, ContainmentTests) {
    const TGLContour big = Rect(0, 0, 10, 10), small = Rect(4, 4, 6, 6), far = Rect(20, 20, 30, 30);
    const TGLContour crossing = Rect(5, 5, 15, 15);
    EXPECT_EQ(TestContourInContour(big, far, false), cOutside);
    EXPECT_EQ(TestContourInContour(big, crossing, false), cOverlap);
    // Swapping the arguments swaps the answer, and for plain rectangles the quick test agrees with
    // the full one.
    for (bool quick : {false, true}) {
        EXPECT_EQ(TestContourInContour(small, big, quick), cAinsideB);
        EXPECT_EQ(TestContourInContour(big, small, quick), cBinsideA);
    }
    EXPECT_EQ(TestContourInContour(Rect(4, 4, 6, 6, false, true), Rect(0, 0, 10, 10, false, true), false),
              cAinsideB)
        << "orientation and closing do not matter";

    // a U: the small square sits in the notch, inside the U's box but outside its area
    const TGLContour u = FromPoints(
        {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {7, 10, 0}, {7, 3, 0}, {3, 3, 0}, {3, 10, 0}, {0, 10, 0}});
    const TGLContour inNotch = Rect(4, 5, 6, 8);
    EXPECT_EQ(TestContourInContour(inNotch, u, false), cOutside);
    EXPECT_EQ(TestContourInContour(inNotch, u, true), cAinsideB) << "the quick test trusts the boxes";
    EXPECT_EQ(TestContourInContour(Rect(1, 1, 2, 2), u, false), cAinsideB);

    // what those answers rest on: the notch square cuts nothing out of the U, whose outline keeps its
    // eight points; a closed U (first node repeated) comes back with one point fewer than its nodes
    TGLMultiPolygon pair;
    // The notch square runs counter-clockwise, so as contour 1 it is subtracted from the U.
    pair.Contours = {u, inNotch};
    ASSERT_EQ(pair.GetOutline().size(), 1u);
    EXPECT_EQ(pair.GetOutline()[0].size(), 8u);
    TGLContour closedU = u;
    closedU.Nodes.Add(u.Nodes[0]);
    pair.Contours = {closedU, inNotch};
    ASSERT_EQ(pair.GetOutline().size(), 1u);
    EXPECT_EQ(pair.GetOutline()[0].size(), 8u);
    EXPECT_EQ(TestContourInContour(inNotch, closedU, false), cOutside);

    TGLMultiPolygon poly;
    poly.Contours = {u, inNotch, Rect(1, 1, 2, 2)};
    TBooleanArray inside;
    // Besides filling the marks, the call sets directions. All three contours start
    // counter-clockwise, and only the notch square, unmarked and not contour 0, has to be turned.
    SortInnerOuter(poly, inside);
    EXPECT_EQ(inside, (TBooleanArray{false, false, true}));
    EXPECT_FALSE(ContourIsCW(poly, 0));
    EXPECT_TRUE(ContourIsCW(poly, 1)) << "unmarked later contours add their area";
    EXPECT_FALSE(ContourIsCW(poly, 2)) << "marked ones are cut out";
    EXPECT_FALSE(OutlineContourSame(poly, poly, 0, 1));
}

TEST(PolygonUtils, CombineContoursMergesTheMarkedOnes) {
    TGLMultiPolygon poly;
    poly.Contours = {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15, false), Rect(30, 0, 40, 10, false)};
    CombineContours(poly, {false, true, false});
    EXPECT_EQ(poly.Contours.size(), 3u) << "a single marked contour changes nothing";
    // The two marked squares are replaced by their union, which goes to the end of the list, so
    // indices held from before the call no longer fit.
    CombineContours(poly, {true, true, false});
    ASSERT_EQ(poly.Contours.size(), 2u);
    // The tolerance admits x = 30 as well as x = 40, because the merge may start the rectangle at
    // another corner.
    EXPECT_NEAR(poly.Contours[0].Nodes[0].X, 35, 5.1) << "the unmarked one moved up to contour 0";
    EXPECT_FALSE(ContourIsCW(poly, 0)) << "and became counter-clockwise";
    EXPECT_TRUE(ContourIsCW(poly, 1));
    EXPECT_NEAR(std::fabs(Area(poly.Contours[1].Nodes)), 175, 1e-3);
    EXPECT_EQ(poly.Contours[1].Nodes[0], poly.Contours[1].Nodes.Last()) << "closed";
}

TEST(PolygonUtils, DuplicatesInvalidContoursAndClosing) {
    TGLMultiPolygon poly;
    poly.Contours = {FromPoints({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}}),
                     FromPoints({{0, 0, 0}, {1, 1, 0}})};
    // A repeated point can survive this call, so code that runs after it must still cope with
    // zero-length edges.
    RemoveDuplicatePoints(poly, 0.001);
    ASSERT_EQ(poly.Contours[0].Nodes.Count(), 3) << "a, a, a, b keeps a, a, b";
    EXPECT_EQ(poly.Contours[0].Nodes[2].X, 1);
    // The two-node contour goes. The other stays with its three nodes, although two of them
    // coincide.
    RemoveInvalidContours(poly);
    EXPECT_EQ(poly.Contours.size(), 1u);

    TGLContour c = FromPoints({{1, 2, 3}, {4, 5, 6}});
    // The closing node copies Z as well, and a second call adds nothing. MakeContourClosed below
    // differs: its closing node has Z = 0.
    CloseContour(c);
    EXPECT_EQ(c.Nodes.Last(), (TAffineVector{1, 2, 3}));
    CloseContour(c);
    EXPECT_EQ(c.Nodes.Count(), 3);
    TGLContour m = FromPoints({{1, 2, 3}, {4, 5, 6}});
    MakeContourClosed(m);
    EXPECT_EQ(m.Nodes.Last(), (TAffineVector{1, 2, 0}));
    // One side within the limit is enough, and the limit itself counts: 2 x 20 passes at 2, while
    // 3 x 20 does not.
    EXPECT_TRUE(BoundsSmallerThan(Rect(0, 0, 2, 20), 2));
    EXPECT_FALSE(BoundsSmallerThan(Rect(0, 0, 3, 20), 2));
}

TEST(PolygonUtils, ThinningSimplifyingAndSpikes) {
    TGLContour line;
    for (int i = 0; i < 10; ++i)
        line.Nodes.Add(float(i), 0, 0);
    TGLContour thin = line;
    // The nodes lie on a straight line, so the shape gives no reason to keep the inner ones. Only
    // a range is expected for the count, with node 0 fixed.
    OptimiseContour(thin, 100, 1);
    EXPECT_EQ(thin.Nodes[0].X, 0) << "node 0 is never removed";
    EXPECT_GE(thin.Nodes.Count(), 2);
    EXPECT_LT(thin.Nodes.Count(), 10);
    // The line is long so that the limit on passes, not the shape, ends the thinning.
    TGLContour passes;
    for (int i = 0; i < 400; ++i)
        passes.Nodes.Add(float(i), 0, 0);
    OptimiseContour(passes, 1000, 1);
    EXPECT_GT(passes.Nodes.Count(), 3) << "stops after 7 passes";
    TGLContour corner = FromPoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    OptimiseContour(corner, 100, 10);
    EXPECT_EQ(corner.Nodes.Count(), 3) << "a right angle stays";

    // The node (9, 9, 9) shows what happens to the output. With a three-node input it is still
    // there afterwards, so out is neither cleared nor given a copy of the input, and a caller must
    // not read it as the result. The next call, with ten nodes, does replace it.
    TGLContour out = FromPoints({{9, 9, 9}});
    ContourSimplify(0.1, FromPoints({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), out);
    EXPECT_EQ(out.Nodes.Count(), 1) << "three nodes: unchanged";
    ContourSimplify(0.1, line, out);
    ASSERT_EQ(out.Nodes.Count(), 2);
    EXPECT_EQ(out.Nodes[1].X, 9);
    // Each node stands 1 off its neighbours' line, far more than the tolerance of 0.1, so none may
    // be dropped. With 5000 nodes a split that takes off few at a time could nest very deeply.
    TGLContour zig;
    for (int i = 0; i < 5000; ++i)
        zig.Nodes.Add(float(i), float(i % 2), 0);
    ContourSimplify(0.1, zig, out);
    EXPECT_EQ(out.Nodes.Count(), 5000) << "deep splits do not exhaust the stack";

    // The path runs out to x = 10 and straight back to 0.5. Dropping the tip leaves 0, 0.5, 1 and
    // 2.
    TGLContour spiky = FromPoints({{0, 0, 0}, {10, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    RemoveSpike(spiky, out);
    ASSERT_EQ(out.Nodes.Count(), 4);
    EXPECT_EQ(out.Nodes[1].X, 0.5f);
    TGLMultiPolygon poly;
    poly.Contours = {spiky, FromPoints({{0, 0, 0}, {10, 0, 0}, {0, 0, 0}})};
    RemoveSpikes(poly);
    EXPECT_EQ(poly.Contours[0].Nodes.Count(), 4);
    EXPECT_EQ(poly.Contours[1].Nodes.Count(), 3) << "fewer than four nodes stay";
}

TEST(PolygonUtils, SlotsOfAToolMove) {
    TGLMultiPolygon poly;
    // The width of 4 gives a radius of 2. The first slot runs counter-clockwise and the second
    // clockwise, so that the second adds its area to the outline.
    ASSERT_TRUE(AddMoveToMultiPolygon(poly, {0, 0, 0}, {10, 10, 0}, 4, 4, 0.5f));
    ASSERT_TRUE(AddMoveToMultiPolygon(poly, {0, 0, 0}, {0, -10, 0}, 2, 2, 5));
    EXPECT_FALSE(ContourIsCW(poly, 0));
    EXPECT_TRUE(ContourIsCW(poly, 1));
    for (const TAffineVector& p : poly.Contours[0].Nodes) {
        // every node is 2 from the segment (0,0)-(10,10)
        const double t = std::clamp((p.X + p.Y) / 20.0, 0.0, 1.0);
        EXPECT_NEAR(std::hypot(p.X - 10 * t, p.Y - 10 * t), 2, 1e-3);
    }
    // a step larger than the radius becomes an eighth of it: 8 steps per half circle
    EXPECT_EQ(poly.Contours[1].Nodes.Count(), 2 * 26);
    // The straight part is 10 x 2 = 20, and the two half circles make one circle of radius 1. The
    // sign is negative because the slot runs clockwise.
    EXPECT_NEAR(Area(poly.Contours[1].Nodes), -(20 + M_PI), 0.05);
    EXPECT_TRUE(AddMoveToMultiPolygon(poly, {5, 5, 0}, {5, 5, 0}, 2, 2, 0.1f)) << "no length: a circle";
}

TEST(PolygonUtils, QuickOffsetMovesEdgesByOffset) {
    TGLMultiPolygon same;
    same.Contours = {Rect(0, 0, 10, 10)};
    // A zero offset still rebuilds the contour: the open input comes back closed, with its area
    // unchanged.
    ASSERT_TRUE(QuickOffsetContours2(same, 0, 0));
    ASSERT_EQ(same.Contours.size(), 1u);
    EXPECT_NEAR(Area(same.Contours[0].Nodes), 100, 1e-3);
    EXPECT_EQ(same.Contours[0].Nodes[0], same.Contours[0].Nodes.Last());

    // contour 0 counter-clockwise moves left (inwards) by Offset; a counter-clockwise later contour
    // (a hole) moves right, outwards, by Offset + InnerComp with round corners; a clockwise later
    // contour (a piece of its own) moves right, inwards, by Offset only
    const struct {
        const char* what;
        TGLContour later;
        double laterArea;
    } cases[] = {
        {"ccw hole takes the comp", Rect(40, 40, 60, 60, true), 400 + 4 * 20 * 1.5 + M_PI * 1.5 * 1.5},
        {"cw piece moves inwards by the offset alone", Rect(200, 0, 220, 20, false), 18 * 18},
    };
    for (const auto& c : cases) {
        TGLMultiPolygon p;
        p.Contours = {Rect(0, 0, 100, 100), c.later};
        ASSERT_TRUE(QuickOffsetContours2(p, 1, 0.5)) << c.what;
        ASSERT_GE(p.Contours.size(), 2u) << c.what;
        // an inward shift keeps the corner loops of convex corners as small pieces of their own
        auto has = [&](double area) {
            return std::any_of(p.Contours.begin(), p.Contours.end(), [&](const TGLContour& k) {
                return std::fabs(std::fabs(Area(k.Nodes)) - area) < 0.2;
            });
        };
        EXPECT_TRUE(has(98 * 98)) << c.what;
        EXPECT_TRUE(has(c.laterArea)) << c.what;
    }
    TGLMultiPolygon grow;
    grow.Contours = {Rect(0, 0, 10, 10)};
    ASSERT_TRUE(QuickOffsetContours2(grow, -1, 0));
    ASSERT_EQ(grow.Contours.size(), 1u);
    // The sides add 4 x 10 x 1 = 40, and the rounded corners make one full circle of radius 1.
    EXPECT_NEAR(Area(grow.Contours[0].Nodes), 100 + 40 + M_PI, 0.2)
        << "a negative offset grows, corners round";
    TGLMultiPolygon degenerate;
    degenerate.Contours = {Rect(0, 0, 10, 10), FromPoints({{1, 1, 0}, {2, 2, 0}})};
    ASSERT_TRUE(QuickOffsetContours2(degenerate, 0, 0));
}

TEST(PolygonUtils, SignaturesOfOutlines) {
    const TPointLoop a{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    TPolyLineObjectList list;
    list.push_back(CreatePolyLineObject(a));
    EXPECT_EQ(list[0]->PointCount, 3);
    EXPECT_EQ(list[0]->MaxExtent, (TAffineVector{1, 1, 0}));
    // The third point differs from the one in a, yet the signature matches: point count and
    // extents decide, and 0.00005 lies within the tolerance. Two points with the same box are not
    // found, because the count differs.
    EXPECT_TRUE(
        PolyLineObjectInList(*CreatePolyLineObject({{0, 0, 0}, {1.00005f, 1, 0}, {0.5f, 0.5f, 0}}), list));
    EXPECT_FALSE(PolyLineObjectInList(*CreatePolyLineObject({{0, 0, 0}, {1, 1, 0}}), list));
    ClearPolyLineObjectList(list);
    EXPECT_TRUE(list.empty());
}

// Signatures on a coarse lattice, nudged by less and by more than the tolerance: the index finds
// exactly what the list search finds.
TEST(PolygonUtils, SignatureIndexFindsWhatTheListFinds) {
    std::mt19937 random(7);
    const float nudges[] = {0, 0.00004f, -0.00004f, 0.00009f, 0.00012f, -0.00015f};
    auto signature = [&] {
        auto n = [&] { return nudges[random() % 6]; };
        // x runs from -2 to 2, so nudges around zero and on negative values test the rounding of
        // the index too.
        const float x = float(random() % 5) - 2 + n(), y = float(random() % 3) + n();
        auto o = CreatePolyLineObject({{x, y, 0}, {x + 1 + n(), y + 1 + n(), 0}});
        o->PointCount = 4 + int32_t(random() % 2);
        return o;
    };
    TPolyLineObjectList list;
    TPolyLineObjectIndex index;
    int found = 0;
    for (int i = 0; i < 400; ++i) {
        auto query = signature();
        const bool inList = PolyLineObjectInList(*query, list);
        // The plain list search is the reference. The query is looked up before it is stored, so
        // it cannot find itself.
        ASSERT_EQ(index.Contains(*query), inList) << i;
        found += inList;
        if (i % 2 == 0) {
            // The index has to take the signature first, because the move on the next line empties
            // query. Both containers get the same entries, or their answers could not be compared.
            index.Add(*query);
            list.push_back(std::move(query));
        }
    }
    // Both answers must turn up often; if nearly all lookups gave the same result, agreement would
    // prove little.
    EXPECT_GT(found, 50);
    EXPECT_LT(found, 350);
}

TEST(PolygonUtils, SeededHostileShapesEndWithoutCrashing) {
    std::mt19937 rng(43);
    std::uniform_real_distribution<float> coord(-50, 50);
    for (int round = 0; round < 40; ++round) {
        TGLMultiPolygon poly;
        for (int c = 0; c < 3; ++c) {
            TGLContour& k = poly.AddContour();
            const int n = 3 + round % 7;
            for (int i = 0; i < n; ++i) {
                k.Nodes.Add(coord(rng), coord(rng), 0);
                // Repeats the node just added at i = 0, 3, 6.
                if (i % 3 == 0) k.Nodes.Add(k.Nodes.Last()); // zero-length edges
            }
        }
        if (round % 5 == 0) poly.Contours.push_back(poly.Contours[0]); // coincident contours
        TGLMultiPolygon copy = poly;
        // The offset is 0.5, 1.5 or 2.5. Its result is ignored, since random shapes may be
        // refused; it works on a copy so that the calls below get the raw shapes.
        QuickOffsetContours2(copy, 0.5 + round % 3, 0.1);
        TBooleanArray inside;
        SortInnerOuter(poly, inside);
        // The marks are sized from the current list, which may hold the extra coincident contour.
        CombineContours(poly, TBooleanArray(poly.Contours.size(), true));
        for (const auto& k : poly.Contours)
            for (const auto& p : k.Nodes)
                EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
    }
    TGLMultiPolygon huge;
    huge.Contours = {Rect(0, 0, 1e7f, 1e7f)};
    // The offset is all or nothing: after false the caller still has the contours it passed in.
    EXPECT_FALSE(QuickOffsetContours2(huge, -1e6, 0)) << "corner arcs past the budget";
    EXPECT_EQ(huge.Contours.size(), 1u) << "left as it was";
}

} // namespace
