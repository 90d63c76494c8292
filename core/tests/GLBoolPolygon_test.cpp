/*
 * Feeds contours to TGLBoolPolygon and checks the outline it returns, either as boundary loops or
 * as triangle lists. The winding rule decides which areas count as filled, and the results are
 * compared by area or number of points because the order of triangles is not fixed here. After an
 * outline has been fetched, a direct change to a contour is followed by StructureChanged, so that
 * the next GetOutline works on the new data.
 */
#include "core/GLBoolPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using gls::TAffineVector;

// The corners run counter-clockwise when x0 < x1 and y0 < y1; reversing them gives the same square
// with the opposite winding.
void AddSquare(TGLBoolPolygon& p, float x0, float y0, float x1, float y1, bool ccw = true) {
    auto& c = p.AddContour();
    std::vector<TAffineVector> pts = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    if (!ccw) std::reverse(pts.begin(), pts.end());
    for (const auto& v : pts)
        c.Nodes.Add(v);
}

// Area covered by the triangle lists (each triangle counted with its absolute area).
double TriangleArea(const gls::TPolygonList& P) {
    double a = 0;
    for (const auto& list : P) {
        EXPECT_EQ(list.size() % 3, 0u);
        for (size_t i = 0; i + 2 < list.size(); i += 3)
            a += std::fabs(gls::SignedAreaXY({list[i], list[i + 1], list[i + 2]}));
    }
    return a;
}

size_t PointCount(const gls::TPolygonList& P) {
    size_t n = 0;
    for (const auto& l : P)
        n += l.size();
    return n;
}

TEST(GLBoolPolygon, StartsPositiveBoundaryOnly) {
    TGLBoolPolygon p;
    EXPECT_EQ(p.WindingRule(), wPositive);
    EXPECT_TRUE(p.BoundaryOnly());
    // Pins the numeric value of the last rule, so that reordering the enumeration is noticed.
    EXPECT_EQ(int(wAbsGeqTwo), 4);
}

TEST(GLBoolPolygon, SquareGivesItsCornersOrTwoTriangles) {
    TGLBoolPolygon p;
    AddSquare(p, 0, 0, 10, 10);
    ASSERT_EQ(p.GetOutline().size(), 1u);
    EXPECT_EQ(p.GetOutline()[0].size(), 4u);
    p.SetBoundaryOnly(false); // takes effect at the next retrieval
    ASSERT_EQ(p.GetOutline().size(), 1u);
    // Two triangles of three points each, with the shared corners repeated.
    EXPECT_EQ(p.GetOutline()[0].size(), 6u);
    EXPECT_DOUBLE_EQ(TriangleArea(p.GetOutline()), 100);
}

TEST(GLBoolPolygon, RingUnderEachRule) {
    // The filled ring is 10 * 10 - 4 * 4 = 84. Since the inner square is issued in reverse, the
    // winding is 1 in the ring and 0 in the hole, or -1 and 0 for clockwise input. It does not
    // reach 2 anywhere, so wAbsGeqTwo fills nothing.
    const struct {
        TWindingRule rule;
        bool outerCcw;
        double area;
    } cases[] = {
        {wPositive, true, 100 - 16}, // the inner contour is issued reversed: a hole
        {wPositive, false, 0},       // a clockwise outer square fills nothing
        {wOdd, true, 100 - 16},       {wOdd, false, 100 - 16}, {wNonZero, true, 100 - 16},
        {wNegative, false, 100 - 16}, {wAbsGeqTwo, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rule << " " << c.outerCcw);
        TGLBoolPolygon p;
        p.SetBoundaryOnly(false);
        p.SetWindingRule(c.rule);
        AddSquare(p, 0, 0, 10, 10, c.outerCcw);
        // Both squares are added in the same direction; the hole comes from the class, not from
        // this data.
        AddSquare(p, 3, 3, 7, 7, c.outerCcw);
        EXPECT_NEAR(TriangleArea(p.GetOutline()), c.area, 1e-4);
    }
}

TEST(GLBoolPolygon, FirstContourOfTwoNodesGivesNothing) {
    TGLBoolPolygon p;
    auto& c = p.AddContour();
    c.Nodes.Add(TAffineVector{0, 0, 0});
    c.Nodes.Add(TAffineVector{1, 0, 0});
    // The second contour would be valid by itself, yet a first contour with fewer than three nodes
    // empties the whole result.
    AddSquare(p, 0, 0, 10, 10);
    EXPECT_TRUE(p.GetOutline().empty());
}

TEST(GLBoolPolygon, CrossingContoursGetCombinedPoints) {
    TGLBoolPolygon p; // a bow tie: its edges cross at (5, 5)
    auto& c = p.AddContour();
    for (TAffineVector v : {TAffineVector{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}})
        c.Nodes.Add(v);
    // The two halves wind in opposite directions, so a rule that takes one sign would fill only
    // one of them. Each half is a triangle of 10 * 5 / 2 = 25, together 50.
    p.SetWindingRule(wNonZero);
    p.SetBoundaryOnly(true);
    bool centre = false;
    for (const auto& loop : p.GetOutline())
        for (const auto& v : loop)
            centre = centre || (std::fabs(v.X - 5) < 1e-5 && std::fabs(v.Y - 5) < 1e-5);
    EXPECT_TRUE(centre);
    p.SetBoundaryOnly(false);
    EXPECT_NEAR(TriangleArea(p.GetOutline()), 50, 1e-4);
}

TEST(GLBoolPolygon, SplineContourIssuesItsDivisionPoints) {
    TGLBoolPolygon p;
    auto& c = p.AddContour();
    for (TAffineVector v : {TAffineVector{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}})
        c.Nodes.Add(v);
    c.SplinePrimitive = gls::lsmCubicSpline;
    c.Division = 4;
    // 4 x 4 + 1 points, the first and last alike
    EXPECT_GE(PointCount(p.GetOutline()), 15u);
    EXPECT_LE(PointCount(p.GetOutline()), 17u);
    c.Division = 1; // no spline below two divisions
    p.StructureChanged();
    EXPECT_LE(PointCount(p.GetOutline()), 5u);
}

} // namespace

namespace {

TEST(GLBoolPolygon, TessellatorErrorIsRaisedAfterItIsReleased) {
    TGLBoolPolygon p;
    AddSquare(p, 0, 0, 10, 10);
    // An infinite coordinate makes the tessellator itself report an error in the middle of a
    // retrieval.
    p.Contours[0].Nodes[2] = TAffineVector{std::numeric_limits<float>::infinity(), 10, 0};
    p.StructureChanged();
    try {
        (void)p.GetOutline();
        // Reached only if GetOutline returns normally, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const EBoolPolygonError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(" : "), std::string::npos) << text; // number, " : ", the tessellator's text
        EXPECT_EQ(text.substr(0, 6), "100155") << text;
    }
    // nothing is left behind: the next retrieval runs afresh
    p.Contours[0].Nodes[2] = TAffineVector{10, 10, 0};
    p.StructureChanged();
    EXPECT_EQ(p.GetOutline().size(), 1u);
}

} // namespace
