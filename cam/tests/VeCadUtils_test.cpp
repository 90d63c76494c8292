/*
 * Draws small figures in memory and checks the helpers that explode inserts, splines and circles,
 * thin polylines and tell their direction. New entities go to the current block and layer, so a
 * test selects a block, fills it, and returns to block 0 before inserting it. Results are then
 * read back by handle, mostly by walking a layer until the next handle is 0. Each test has its own
 * drawing, so no state passes between them.
 */
#include "cam/VeCadUtils.h"

#include "support/CamFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dev;
using namespace camtest;

namespace {

TEST(VeCadUtils, MirroredInsertsGetTheirBulgesAndCirclesBack) {
    // A Y scale of -1 mirrors the insert; 1 is the plain case that must come through unchanged.
    for (double scaleY : {-1.0, 1.0}) {
        TVecad cad;
        const int32_t block = cad.AddBlock("B");
        cad.SetCurBlock(block);
        cad.ClearVertices();
        cad.AddVertex(0, 0, 0, 0.4);
        cad.AddVertex(10, 0);
        cad.AddPolyline();
        cad.AddCircle(5, 5, 2);
        cad.SetCurBlock(0);
        cad.AddInsert(block, 100, 50, 1, scaleY, 0);
        ExplodeAllBlocks(cad);
        const int32_t layer = cad.GetFirstLayer();
        ASSERT_EQ(cad.LayerGetEntityCount(layer), 2) << "the insert is erased and purged";
        const int32_t pl = cad.LayerGetFirstEntity(layer);
        const int32_t circle = cad.LayerGetNextEntity(layer, pl);
        // Mirroring reverses the way an arc bends, so the bulge 0.4 must become -0.4. The circle's
        // centre likewise lands at 50 - 5 = 45 in place of 55.
        EXPECT_EQ(cad.PlineGetBulge(pl, 0), 0.4 * scaleY) << scaleY;
        EXPECT_NEAR(cad.ArcGetCenterY(circle), 50 + 5 * scaleY, 1e-9) << scaleY;
    }
}

TEST(VeCadUtils, EllipseRadiiComeBackInOrder) {
    TVecad cad;
    const int32_t block = cad.AddBlock("E");
    cad.SetCurBlock(block);
    cad.AddEllipse(0, 0, 4, 1);
    // The line between the ellipses checks that the radii list counts ellipses alone: three
    // entities, two entries.
    cad.AddLine(0, 0, 1, 0);
    cad.AddEllipse(10, 0, 6, 3);
    cad.SetCurBlock(0);
    const int32_t ins = cad.AddInsert(block, 0, 0, 1, 1, 30);
    gls::TAffineVectorList radii;
    // The radii are collected while the insert still exists, since exploding replaces it with its
    // contents.
    CheckBlockEllipses(cad, ins, radii);
    ASSERT_EQ(radii.Count(), 2);
    ExplodeAllBlocks(cad);
    std::vector<std::pair<double, double>> got;
    const int32_t layer = cad.GetFirstLayer();
    for (int32_t h = cad.LayerGetFirstEntity(layer); h; h = cad.LayerGetNextEntity(layer, h))
        if (cad.ArcGetType(h) == VC_ARC_ELLIPSE) got.push_back({cad.ArcGetRadH(h), cad.ArcGetRadV(h)});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (std::pair<double, double>{4, 1}));
    EXPECT_EQ(got[1], (std::pair<double, double>{6, 3}));
}

TEST(VeCadUtils, NestedInsertsAndSplinesExplode) {
    TVecad cad;
    const int32_t inner = cad.AddBlock("In");
    cad.SetCurBlock(inner);
    cad.AddLine(0, 0, 1, 0);
    const int32_t outer = cad.AddBlock("Out");
    cad.SetCurBlock(outer);
    // One insert of the outer block unfolds through two levels into two inner inserts, each
    // holding a single line.
    cad.AddInsert(inner, 5, 0);
    cad.AddInsert(inner, 10, 0);
    cad.SetCurBlock(0);
    cad.AddInsert(outer, 0, 0);
    cad.ClearVertices();
    for (double x : {0.0, 1.0, 2.0, 3.0})
        cad.AddVertex(x, x * x);
    cad.AddPolyline(VC_PLINE_SPLINE);
    ExplodeAllBlocks(cad);
    ExplodeSplines(cad);
    const int32_t layer = cad.GetFirstLayer();
    int lines = 0;
    for (int32_t h = cad.LayerGetFirstEntity(layer); h; h = cad.LayerGetNextEntity(layer, h)) {
        // An insert or spline that was left unexploded would show up here as another type.
        EXPECT_EQ(cad.EntityGetType(h), VC_ENT_LINE);
        ++lines;
    }
    // Two lines come from the nested inserts and three from the spline through four vertices.
    EXPECT_EQ(lines, 2 + 3);
}

TEST(VeCadUtils, CirclesExplodeIntoOneOpenChordPolyline) {
    TVecad cad;
    const int32_t other = cad.AddLayer("Other");
    cad.SetCurLayer(other);
    const int32_t circle = cad.AddCircle(0, 0, 10, 30);
    // The current layer is switched away from the circle's, so the check further down can tell a
    // layer taken from the circle from one taken from the drawing's current setting.
    cad.SetCurLayer(cad.GetFirstLayer());
    int32_t count = 0, first = 0;
    ASSERT_TRUE(EntityExplode(cad, circle, count, first));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(cad.EntityGetType(circle), VC_ENT_ARC) << "the circle stays";
    // The explosion reports an ID, which has to be turned into a handle before the polyline can be
    // read.
    const int32_t pl = cad.GetEntityByID(first);
    EXPECT_EQ(cad.EntityGetLayerID(pl), cad.LayerGetID(other)) << "on the circle's layer";
    const int n = cad.PlineGetNumVers(pl);
    // Chords are about 0.15 long: 62.83 / 0.15 = 418.9, rounded to 419 chords, which need 420
    // points.
    EXPECT_EQ(n, static_cast<int>(std::nearbyint(2 * M_PI * 10 / 0.15)) + 1);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(std::hypot(cad.PlineGetX(pl, i), cad.PlineGetY(pl, i)), 10, 1e-4);
    EXPECT_FALSE(cad.PlineGetClosed(pl));
    EXPECT_EQ(CreateArcPoly(cad, cad.AddEllipse(0, 0, 2, 1)), 0);
    // At 0.15 a chord this radius would need some 42 billion points, more than a 32-bit count
    // holds, so 0 comes back as for the ellipse.
    EXPECT_EQ(CreateArcPoly(cad, cad.AddCircle(0, 0, 1e9)), 0) << "past the point budget";
    const int32_t arc = cad.AddArc(0, 0, 1, 0, 90);
    const int32_t quarter = cad.GetEntityByID(CreateArcPoly(cad, arc));
    // The arc runs from 0 to 90 degrees with radius 1, so its last point must be (0, 1).
    EXPECT_NEAR(cad.PlineGetY(quarter, cad.PlineGetNumVers(quarter) - 1), 1, 1e-6);
}

TEST(VeCadUtils, ThinningKeepsCornersAndEnds) {
    TVecad cad;
    const int32_t straight = AddPolyline(cad, {{0, 0}, {1, 0}, {2, 0}}, false);
    OptimisePolyLine(cad, straight, 1);
    EXPECT_EQ(cad.PlineGetNumVers(straight), 2);
    const int32_t corner = AddPolyline(cad, {{0, 0}, {1, 0}, {1, 1}}, false);
    OptimisePolyLine(cad, corner, 10);
    EXPECT_EQ(cad.PlineGetNumVers(corner), 3);
    // With two points there is nothing between the ends to remove, whatever the limit.
    const int32_t two = AddPolyline(cad, {{0, 0}, {1, 0}}, false);
    OptimisePolyLine(cad, two, 10);
    EXPECT_EQ(cad.PlineGetNumVers(two), 2);
    // The small zigzag turns by about 1.1 degrees at its inner points, the corner at (4, 0) by
    // about 90, so the corner alone survives between the ends.
    const int32_t wobble = AddPolyline(cad, {{0, 0}, {1, 0.01}, {2, 0}, {3, 0.01}, {4, 0}, {4, 4}}, false);
    OptimisePolyLine(cad, wobble, 2);
    EXPECT_EQ(cad.PlineGetNumVers(wobble), 3) << "the first, the corner and the last";
}

TEST(VeCadUtils, DirectionOfPolylinesUsesEveryEdge) {
    TVecad cad;
    const struct {
        const char* what;
        TRing pts;
        // The first flag closes the polyline when it is added, the second is the expected answer.
        // The triangles leave it off, so their last side exists just by implication.
        bool closeByVertex, cw;
    } cases[] = {
        {"axis-aligned rectangle, clockwise", {{0, 0}, {0, 10}, {20, 10}, {20, 0}}, true, true},
        {"axis-aligned rectangle, counter-clockwise", {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, true, false},
        {"open clockwise triangle: the closing edge counts", {{0, 0}, {0, 10}, {10, 0}}, false, true},
        {"open counter-clockwise triangle", {{0, 0}, {10, 0}, {0, 10}}, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PolylineDirectionIsCW(cad, AddPolyline(cad, c.pts, c.closeByVertex)), c.cw) << c.what;
    // An entity that is not a polyline has no direction and answers false.
    EXPECT_FALSE(PolylineDirectionIsCW(cad, cad.AddLine(0, 0, 1, 1)));
}

} // namespace
