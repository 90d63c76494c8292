/*
 * Pins the arc, polygon, vector and triangle helpers to results worked out by hand. The tests call
 * free functions directly, without a fixture. The arc functions fill a point list given by
 * pointer, and one list serves several calls, so a call has to replace what the last one left. The
 * sign of the normal sets the sense of travel, and equal start and end points mean a whole turn;
 * the interpolation, angle and quadrant tests all rely on both rules.
 */
#include "cam/ArcInterpolator.h"
#include "cam/ListUtils.h"
#include "cam/VectorUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace gls;

namespace {

// Normals of the XY plane: travel is counter-clockwise about Up and clockwise about Down, so the
// same two ends give a quarter or three quarters of a circle.
constexpr TAffineVector Up{0, 0, 1}, Down{0, 0, -1};

TEST(ArcInterp, QuarterCircleGivesSeventeenPointsOnTheCircle) {
    TAffineVectorList pts;
    // The step is a length along the arc: a quarter of radius 10 is 15.7 long, which rounds to 16
    // steps and so 17 points.
    ASSERT_TRUE(ArcInterp({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, Up, 1, &pts));
    ASSERT_EQ(pts.Count(), 17);
    // The two ends are compared with ==, because they must come back as given; the points between
    // them get a tolerance.
    EXPECT_EQ(pts[0], (TAffineVector{10, 0, 0}));
    EXPECT_EQ(pts.Last(), (TAffineVector{0, 10, 0}));
    for (const TAffineVector& p : pts) {
        EXPECT_NEAR(std::hypot(p.X, p.Y), 10, 1e-4);
        EXPECT_GE(p.X, -1e-5);
        EXPECT_GE(p.Y, -1e-5);
    }
    EXPECT_GT(pts[1].Y, 0) << "counter-clockwise about +Z";
}

TEST(ArcInterp, SenseFullCirclesHelixAndLargeSteps) {
    TAffineVectorList pts;
    ArcInterp({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, Down, 1, &pts);
    EXPECT_EQ(pts.Count(), 48) << "three quarters clockwise: round(47.1) steps";
    EXPECT_LT(pts[1].Y, 0);

    ArcInterp({5, 0, 0}, {5, 0, 0}, {0, 0, 0}, Up, 1, &pts);
    EXPECT_EQ(pts.Count(), 32) << "start = end is a full circle: round(31.4) + 1";

    ArcInterp({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, Up, 100, &pts);
    EXPECT_EQ(pts.Count(), 2) << "a step larger than the arc gives the ends only";

    // Half a turn that sinks by 2. Z must fall evenly with the point's index, so halfway along it
    // is -1. The divisor comes from the list, since the exact count is not pinned here.
    ArcInterp({10, 0, 0}, {-10, 0, -2}, {0, 0, 0}, Up, 1, &pts);
    ASSERT_GT(pts.Count(), 10);
    const int n = pts.Count() - 1;
    for (int k = 1; k < n; ++k)
        EXPECT_NEAR(pts[k].Z, -2.0 * k / n, 1e-4) << k;

    // XZ plane: normal along Y
    ArcInterp({10, 0, 0}, {0, 0, 10}, {0, 0, 0}, {0, -1, 0}, 1, &pts);
    // X turned towards Z is counter-clockwise about -Y, hence the short quarter with 17 points
    // again; +Y would ask for the long way. Point 8 of 16 steps is the middle of the arc.
    EXPECT_EQ(pts.Count(), 17);
    EXPECT_NEAR(pts[8].Y, 0, 1e-5);
    EXPECT_GT(pts[8].Z, 0);
}

TEST(ArcInterp, HostileInputGivesNothing) {
    TAffineVectorList pts;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ArcInterp({nan, 0, 0}, {0, 10, 0}, {0, 0, 0}, Up, 1, &pts));
    EXPECT_EQ(pts.Count(), 0);
    // A quarter of radius 1e30 in steps of 0.25 would take about 6e30 points, so the call has to
    // refuse and leave the list empty.
    EXPECT_FALSE(ArcInterp({1e30f, 0, 0}, {0, 1e30f, 0}, {0, 0, 0}, Up, 0.25, &pts))
        << "past the point budget";
    EXPECT_EQ(pts.Count(), 0);
    // A zero step gives no point count, a null list nowhere to write and zero sides no polygon;
    // each must be reported as false.
    EXPECT_FALSE(ArcInterp({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, Up, 0, &pts));
    EXPECT_FALSE(ArcInterp({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, Up, 1, nullptr));
    EXPECT_FALSE(GetPolyGonPoints(1, 0, &pts));
}

TEST(ArcData, AnglesSweepsAndPlanes) {
    double r, a1, a2, sweep;
    bool cw = false;
    // Angles are in radians and the sweep stays positive for clockwise travel: from 0 to a quarter
    // turn the long way is 4.712, with cw telling the sense.
    GetArcData({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, Down, r, a1, a2, sweep, cw);
    EXPECT_TRUE(cw);
    EXPECT_EQ(r, 10);
    EXPECT_NEAR(a2, M_PI / 2, 1e-12);
    EXPECT_NEAR(sweep, c2PI - M_PI / 2, 1e-6) << "clockwise the long way";
    GetArcData({10, 0, 0}, {10, 0, 0}, {0, 0, 0}, Up, r, a1, a2, sweep, cw);
    EXPECT_EQ(sweep, double(c2PI)) << "a zero sweep is the library's full turn";
    // The radius comes from the 3-4-5 triangle. Seen in XY the start would lie at 0.927, so a1 = 0
    // shows that no angle was worked out.
    GetArcData({3, 4, 0}, {0, 5, 0}, {0, 0, 0}, {0.6f, 0.8f, 0}, r, a1, a2, sweep, cw);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(a1, 0) << "no principal plane: radius only";

    // Turning a normal round keeps the plane number and swaps the arc number. Plane 18 runs the
    // other way from 17 and 19: there the negative normal gives 2 and the positive one 3. A
    // slanted normal gives 999 with 2.
    const struct {
        double x, y, z;
        int plane, arc;
    } planes[] = {{0, 0, 1, 17, 3}, {0, 0, -1, 17, 2}, {0, -1, 0, 18, 2},    {0, 1, 0, 18, 3},
                  {1, 0, 0, 19, 3}, {-1, 0, 0, 19, 2}, {0.7, 0.7, 0, 999, 2}};
    for (const auto& p : planes) {
        int32_t plane = 0, arc = 0;
        PlaneFromNormal(p.x, p.y, p.z, plane, arc);
        EXPECT_EQ(plane, p.plane);
        EXPECT_EQ(arc, p.arc);
    }
}

TEST(ArcExtents, RangesQuadrantsAndTheFullCircle) {
    // The range runs upwards from start to end and may pass 0: 350 to 100 holds 90 but not 180.
    EXPECT_TRUE(DegreeAngleInRange(90, 350, 100));
    EXPECT_FALSE(DegreeAngleInRange(180, 350, 100));
    EXPECT_TRUE(DegreeAngleInRange(45, 360, 90)) << "a start of 360 is 0";
    EXPECT_TRUE(InRealRange(5, 10, 0)) << "either order";
    EXPECT_TRUE(InRealRange(10, 10, 0));
    EXPECT_FALSE(InRealRange(11, 10, 0));

    // Boxes of arcs of radius 10 about the origin. A quarter is bounded by its own ends; an arc
    // that crosses an axis must reach the full radius there, as the one from 270 to 90 degrees
    // does at X = 10.
    const struct {
        const char* what;
        double sx, sy, ex, ey;
        bool cw;
        double minX, minY, maxX, maxY;
    } arcs[] = {
        {"quarter", 10, 0, 0, 10, false, 0, 0, 10, 10},
        {"quarter clockwise the long way", 10, 0, 0, 10, true, -10, -10, 10, 10},
        {"full circle from the left", -10, 0, -10, 0, false, -10, -10, 10, 10},
        {"full circle from the top", 0, 10, 0, 10, true, -10, -10, 10, 10},
        {"through 0", 0, -10, 0, 10, false, 0, -10, 10, 10},
    };
    for (const auto& a : arcs) {
        double minX, minY, maxX, maxY;
        ArcExtents(a.sx, a.sy, a.ex, a.ey, 0, 0, a.cw, minX, minY, maxX, maxY);
        EXPECT_NEAR(minX, a.minX, 1e-9) << a.what;
        EXPECT_NEAR(minY, a.minY, 1e-9) << a.what;
        EXPECT_NEAR(maxX, a.maxX, 1e-9) << a.what;
        EXPECT_NEAR(maxY, a.maxY, 1e-9) << a.what;
    }
}

TEST(ArcExtents, QuadrantPointsInTravelOrder) {
    const float s = std::sqrt(50.0f);
    TAffineVectorList pts;
    // Travel from 45 to 135 degrees passes 90. The list holds the quadrant points passed and then
    // the end; the start is left out.
    GetQuadrantPoints({s, s, 0}, {-s, s, 0}, {0, 0, 0}, Up, &pts);
    ASSERT_EQ(pts.Count(), 2);
    EXPECT_NEAR(pts[0].Y, 10, 1e-5);
    EXPECT_EQ(pts[1], (TAffineVector{-s, s, 0}));
    // The end lies on a quadrant point itself, so it must appear once and not twice.
    GetQuadrantPoints({10, 0, 0}, {0, 10, -1}, {0, 0, 0}, Up, &pts);
    ASSERT_EQ(pts.Count(), 1);
    EXPECT_EQ(pts[0], (TAffineVector{0, 10, -1})) << "the 90 degree point with the end's Z";
    GetQuadrantPoints({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, Down, &pts);
    ASSERT_EQ(pts.Count(), 3) << "clockwise the long way: 270, 180, 90";
    EXPECT_NEAR(pts[0].Y, -10, 1e-5);
    EXPECT_NEAR(pts[1].X, -10, 1e-5);
    GetQuadrantPoints({10, 0, 0}, {10, 0, 0}, {0, 0, 0}, Up, &pts);
    EXPECT_EQ(pts.Count(), 4) << "a full circle passes all four";
}

TEST(ArcGeometry, RegularPolygon) {
    TAffineVectorList pts;
    // Radius 2 and four sides: corners start on +X and go counter-clockwise. The first corner is
    // not repeated at the end.
    ASSERT_TRUE(GetPolyGonPoints(2, 4, &pts));
    ASSERT_EQ(pts.Count(), 4);
    EXPECT_EQ(pts[0], (TAffineVector{2, 0, 0}));
    EXPECT_NEAR(pts[1].Y, 2, 1e-6);
    EXPECT_NEAR(pts[1].X, 0, 1e-6);
}

TEST(VectorUtils, CentreOfThreePoints) {
    TAffineVector c{7, 7, 7};
    // In a right-angled triangle the centre is the middle of the longest side, here (0.5, 0.5).
    ASSERT_TRUE(GetCentrePoint({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, c));
    EXPECT_NEAR(c.X, 0.5, 1e-6);
    EXPECT_NEAR(c.Y, 0.5, 1e-6);
    ASSERT_TRUE(GetCentrePoint({10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, c));
    EXPECT_NEAR(c.X, 0, 1e-5);
    EXPECT_NEAR(c.Y, 0, 1e-5);
    // Points on one line have no circle through them. The odd starting value proves that a failed
    // call does not write its result.
    c = {7, 7, 7};
    EXPECT_FALSE(GetCentrePoint({0, 0, 0}, {1, 1, 0}, {2, 2, 0}, c));
    EXPECT_EQ(c, (TAffineVector{7, 7, 7})) << "left unchanged";
    EXPECT_FALSE(GetCentrePoint({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, c));
}

TEST(VectorUtils, AnglesOrientationAndClosing) {
    // The angle at the middle point is 180 plus the left turn in degrees, so a right turn of 90
    // gives 90 and turning back gives 360, not 0.
    EXPECT_EQ(VectorAngle2D({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), 180);
    EXPECT_EQ(VectorAngle2D({0, 0, 0}, {1, 0, 0}, {1, 1, 0}), 270) << "left turn";
    EXPECT_EQ(VectorAngle2D({0, 0, 0}, {1, 0, 0}, {1, -1, 0}), 90) << "right turn";
    EXPECT_EQ(VectorAngle2D({0, 0, 0}, {1, 0, 0}, {0, 0, 0}), 360) << "reversal";
    EXPECT_NEAR(VectorAngleDegrees(0, 0, -1, -1), 225, 1e-12);

    TAffineVectorList sq;
    // Up, right, down and back to the start: clockwise. Reversing the list must flip the answer.
    for (auto p : {TAffineVector{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}})
        sq.Add(p);
    EXPECT_TRUE(VectorListIsCW(sq));
    sq.Reverse();
    EXPECT_FALSE(VectorListIsCW(sq));

    TAffineVectorList open;
    open.Add(1, 1, 5);
    open.Add(2, 1, 5);
    MakeVectorListClosed(open);
    EXPECT_EQ(open.Count(), 2) << "fewer than three points stay open";
    open.Add(2, 2, 5);
    MakeVectorListClosed(open);
    ASSERT_EQ(open.Count(), 4);
    // The added point takes X and Y from the first but has Z 0, not 5. The next call must still
    // see the list as closed, so that difference in Z may not count.
    EXPECT_EQ(open.Last(), (TAffineVector{1, 1, 0}));
    MakeVectorListClosed(open);
    EXPECT_EQ(open.Count(), 4);

    EXPECT_NEAR(NormaliseAngle(-0.5), c2PI - 0.5, 1e-12);
    // Taking off one turn at a time would need about 1.6e11 rounds for this angle.
    EXPECT_NEAR(NormaliseAngle(1e12), std::fmod(1e12, double(c2PI)), 1e-3) << "ends for huge angles";
    EXPECT_TRUE(std::isnan(NormaliseAngle(INFINITY)));
    // The tolerance holds for each axis and not for the distance, which is 0.127 here; a
    // difference equal to the tolerance already counts as different.
    EXPECT_TRUE(VectorsSame({0, 0, 0}, {0.09f, -0.09f, 0}, 0.1f));
    EXPECT_FALSE(VectorsSame({0, 0, 0}, {0.1f, 0, 0}, 0.1f));
}

TEST(VectorUtils, SortCarriesTheIndexList) {
    TSingleList keys;
    TIntegerList ids;
    const float values[] = {5, 1, 4, 1, 3, 9, 2, 6};
    for (int i = 0; i < 8; ++i) {
        keys.Add(values[i]);
        ids.Add(100 + i);
    }
    // Both bounds are inclusive.
    SortIntListFromSingleList(0, 7, keys, ids);
    for (int i = 0; i < 8; ++i) {
        if (i > 0) {
            EXPECT_LE(keys[i - 1], keys[i]);
        }
        // The key 1 occurs twice, so ids 101 and 103 may come out in either order; looking the key
        // up through the id accepts both.
        EXPECT_EQ(values[ids[i] - 100], keys[i]) << "every exchange reaches both lists";
    }
    SortIntListFromSingleList(0, 99, keys, ids); // past the end: nothing
}

TEST(VectorUtils, SplittingATriangleAtAHeight) {
    TAffineVectorList above, below, added;
    // Both edges from the top corner are cut halfway, at (0.5, 0, 0) and (0, 0.5, 0). One triangle
    // remains above; the four-sided rest below becomes two, hence six points.
    SplitTriangleAtZ({0, 0, 1}, {1, 0, -1}, {0, 1, -1}, 0, above, below, added);
    ASSERT_EQ(above.Count(), 3);
    ASSERT_EQ(below.Count(), 6);
    ASSERT_EQ(added.Count(), 2);
    EXPECT_EQ(above[0], (TAffineVector{0, 0, 1}));
    EXPECT_NEAR(added[0].X, 0.5, 1e-6);
    EXPECT_EQ(added[0].Z, 0);
    EXPECT_NEAR(added[1].Y, 0.5, 1e-6);

    above.Clear(), below.Clear(), added.Clear();
    // The edge opposite the corner crosses the plane at (0.5, 0.5, 0); the corner itself is the
    // second added point.
    SplitTriangleAtZ({0, 0, 0}, {1, 0, 1}, {0, 1, -1}, 0, above, below, added);
    ASSERT_EQ(added.Count(), 2) << "split through the corner on the plane";
    EXPECT_NEAR(added[1].X, 0, 1e-6);
    EXPECT_NEAR(added[1].Y, 0, 1e-6);

    above.Clear(), below.Clear(), added.Clear();
    // With heights 0, 1 and 2 nothing is cut, and the triangle is not copied to the upper list
    // either, so a caller that needs it has to add it.
    SplitTriangleAtZ({0, 0, 0}, {1, 0, 1}, {0, 1, 2}, 0, above, below, added);
    EXPECT_EQ(above.Count() + below.Count() + added.Count(), 0) << "touching from one side";
}

TEST(ListUtils, ClearBoolArray) {
    TBooleanArray a{true, false, true};
    ClearBoolArray(a);
    EXPECT_EQ(a, (TBooleanArray{false, false, false}));
    // The second argument is the fill value, false by default; the length stays as it is.
    ClearBoolArray(a, true);
    EXPECT_EQ(a, (TBooleanArray{true, true, true}));
}

} // namespace
