/*
 * Checks how contours combine into outline loops and triangles, and how a contour or profile is
 * swept into a solid. The direction of a contour decides its effect: the first one covers area
 * when it runs counter-clockwise, while a later one adds when clockwise and cuts when
 * counter-clockwise. The outline tests judge the result by signed area, where outer loops count
 * positive and holes negative. The solid tests build a TGeometry and check its triangle count and
 * the place or facing of its triangles.
 */
#include "platform/scene/MultiPolygon.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gls;

namespace {

// The points are given in the order they are stored, since direction matters; dx shifts the whole
// contour along X.
void AddContour(TGLMultiPolygonBase& mp, std::initializer_list<std::pair<float, float>> pts, float dx = 0) {
    auto& c = mp.AddContour();
    for (auto [x, y] : pts)
        c.Nodes.Add(x + dx, y, 0);
}

// Holes run clockwise and so have negative area, which makes the sum the net area covered.
double TotalArea(const TPolygonList& loops) {
    double a = 0;
    for (const auto& l : loops)
        a += SignedAreaXY(l);
    return a;
}

} // namespace

TEST(MultiPolygonOutline, TSlotContoursSideBySideMakeOneNotchedLoop) {
    TGLMultiPolygon mp;
    AddContour(mp, {{0, 4}, {-1, 4}, {-1, -4}, {0, -4}});
    // Shifted by 5, this piece spans X 0 to 10 and only shares edges with its neighbours, so
    // touching contours must merge too. It runs clockwise, as a later contour must to add.
    AddContour(mp,
               {{-1, 2},
                {-3, 2},
                {-3, 0},
                {3, 0},
                {3, 2},
                {1, 2},
                {1, 4},
                {5, 4},
                {5, -4},
                {-5, -4},
                {-5, 4},
                {-1, 4}},
               5);
    AddContour(mp, {{0, 4}, {1, 4}, {1, -4}, {0, -4}}, 10);
    const auto& outline = mp.GetOutline();
    ASSERT_EQ(outline.size(), 1u) << mp.OutlineError();
    // 12 x 8 less the T slot (2 x 2 neck and 6 x 2 foot); counter-clockwise.
    EXPECT_NEAR(SignedAreaXY(outline[0]), 80, 1e-3);
}

TEST(MultiPolygonOutline, LaterCounterClockwiseContourCutsAHole) {
    TGLMultiPolygon mp;
    AddContour(mp, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    AddContour(mp, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}); // stored counter-clockwise: subtracted
    const auto& outline = mp.GetOutline();
    ASSERT_EQ(outline.size(), 2u);
    std::vector<double> areas{SignedAreaXY(outline[0]), SignedAreaXY(outline[1])};
    // The loops are sorted by area so that the test does not depend on their order in the outline.
    std::sort(areas.begin(), areas.end());
    EXPECT_NEAR(areas[0], -16, 1e-3); // the hole runs clockwise
    EXPECT_NEAR(areas[1], 100, 1e-3);
    // Stored clockwise, the same square adds to the area instead.
    mp.Contours[1].Nodes.Reverse();
    // The outline follows the reversed nodes. The square now lies wholly within the first contour,
    // so it adds no area and leaves no loop of its own.
    EXPECT_NEAR(TotalArea(mp.GetOutline()), 100, 1e-3);
    EXPECT_EQ(mp.GetOutline().size(), 1u);
}

TEST(MultiPolygonOutline, ReversedFirstContourCoversNothingAndOverlapsUnite) {
    TGLMultiPolygon mp;
    AddContour(mp, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}); // clockwise first contour
    EXPECT_TRUE(mp.GetOutline().empty());
    mp.Contours[0].Nodes.Reverse();
    AddContour(mp, {{5, 5}, {5, 15}, {15, 15}, {15, 5}}); // clockwise later contour overlapping
    const auto& outline = mp.GetOutline();
    ASSERT_EQ(outline.size(), 1u);
    // Two squares of 100 overlap in a 5 x 5 corner: 100 + 100 - 25 = 175.
    EXPECT_NEAR(SignedAreaXY(outline[0]), 175, 1e-3);
    // Triangles of the same area for the caps.
    const auto tris = mp.GetTriangles();
    ASSERT_EQ(tris.size(), 1u);
    double a = 0;
    // Each three points in a row make one triangle. Areas are taken without sign, so the winding
    // plays no part in the sum.
    for (size_t i = 0; i + 2 < tris[0].size(); i += 3)
        a += std::fabs(SignedAreaXY({tris[0][i], tris[0][i + 1], tris[0][i + 2]}));
    EXPECT_NEAR(a, 175, 1e-3);
}

TEST(ExtrusionSolid, SidesFaceOutAndCapsCloseTheSolid) {
    TGLExtrusionSolid ex;
    AddContour(ex, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    ex.Height = 3;
    ex.Stacks = 2;
    ex.Parts.set(espOutside).set(espStartPolygon).set(espStopPolygon);
    TGeometry g;
    ex.BuildGeometry(g);
    // 4 sides x 2 stacks x 2 triangles, two caps of 2 triangles.
    EXPECT_EQ(g.TriangleCount(), 20);
    // The middle of the 2 x 2 x 3 box. The solid is convex, so a normal faces out exactly when it
    // points away from here.
    const TAffineVector centre{1, 1, 1.5f};
    for (size_t i = 0; i < g.TriPos.size(); i += 3) {
        const auto n = CalcPlaneNormal(g.TriPos[i], g.TriPos[i + 1], g.TriPos[i + 2]);
        EXPECT_GT(VectorDotProduct(n, g.TriPos[i] - centre), 0) << "triangle " << i / 3;
    }
}

TEST(RevolutionSolid, TurnsTheProfileAboutYAndRisesPerTurn) {
    TGLRevolutionSolid rs;
    rs.Nodes.Add(2, 0, 0);
    rs.Nodes.Add(2, 1, 0);
    rs.Slices = 8;
    rs.YOffsetPerTurn = 4;
    TGeometry g;
    rs.BuildGeometry(g);
    // One profile segment over 8 slices gives 8 quads of 2 triangles, with no caps.
    EXPECT_EQ(g.TriangleCount(), 16);
    TAffineVector mn, mx;
    g.GetExtents(mn, mx);
    EXPECT_NEAR(mx.Y, 5, 1e-4); // top of the profile plus one turn's rise
    for (const auto& p : g.TriPos)
        EXPECT_NEAR(std::hypot(p.X, p.Z), 2, 1e-4);
}
