/*
 * Checks the geometry helpers for angles, vectors and limit checks against known results.
 * Directions are radians in the half-open range from 0 up to but not including 2 Pi, and much of
 * the work here is pinning down what happens at the ends of that range, at zero length and just
 * beyond a limit. Table tests walk their rows with SCOPED_TRACE, so a failure names its input. The
 * tests share only the constant Pi and can run in any order.
 */
#include "core/Vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// The arguments are x then y, the reverse of std::atan2. Two kinds of row guard the ends of the
// range: (-1, -0.0) must give 180 where a plain atan2 gives minus a half turn, and (1, -1e-300)
// must give 0, because adding a full turn to so small a negative angle rounds to exactly 2 Pi. The
// point (0, 0) has no direction and is given 90.
TEST(Vectors, DirectionInDegreesCoversEveryQuadrantAndTheAxes) {
    struct Case {
        double x, y, degrees;
    };
    const Case cases[] = {
        {1, 0, 0},       {0, 1, 90},      {-1, 0, 180},  {0, -1, 270},    {0, 0, 90},
        {-0.0, -1, 270}, {1, 1, 45},      {-1, 1, 135},  {-1, -1, 225},   {1, -1, 315},
        {-1, -0.0, 180}, {1, -1e-300, 0}, {2, 1e-12, 0}, {1e-300, 1, 90}, {-3, 3, 135},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_NEAR(Degree_Angle(c.x, c.y), c.degrees, 1e-9);
        const double r = ArcTan2(c.x, c.y);
        EXPECT_GE(r, 0);
        // The upper bound is strict: a full turn has to come back as 0.
        EXPECT_LT(r, 2 * Pi);
    }
    // the axis directions are whole degrees exactly
    EXPECT_EQ(Degree_Angle(0, -1), 270);
    EXPECT_EQ(Degree_Angle(-1, 0), 180);
    EXPECT_EQ(Degree_Angle(0, 0), 90);
    EXPECT_EQ(ArcTan2(0, 0), Pi / 2);
}

TEST(Vectors, NormaliseDirectionEndsInHalfOpenTurn) {
    struct Case {
        double in, out;
    };
    // Multiples of a turn drop out in either direction: -2 Pi - 1 leaves -1, and one turn added
    // gives 2 Pi - 1. The last row is the largest double below a full turn, which must stay there
    // and not wrap to 0.
    const Case cases[] = {
        {0, 0},
        {2 * Pi, 0},
        {-2 * Pi, 0},
        {4 * Pi, 0},
        {Pi, Pi},
        {-Pi / 2, 3 * Pi / 2},
        {2 * Pi + 1, 1},
        {-2 * Pi - 1, 2 * Pi - 1},
        {7 * Pi, Pi},
        {-1e-20, 0}, // rounds up to a full turn, which is 0
        {std::nextafter(2 * Pi, 0.0), std::nextafter(2 * Pi, 0.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const double n = NormaliseDirection(c.in);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 2 * Pi);
        // This plain difference does not treat 0 and 2 Pi as equal, so a result at the wrong end
        // of the turn fails.
        EXPECT_NEAR(n, c.out, 1e-12);
    }
}

TEST(Vectors, NormaliseDirectionEndsForHugeAndNonFiniteAngles) {
    // Neighbouring doubles near 1e17 are 16 apart, so taking away 2 Pi rounds back to the same
    // number and a loop of subtractions would never end. At such sizes just the range of the
    // result is checked.
    for (double in : {1e300, -1e300, 1e17, 6.0e4 + 0.5}) {
        SCOPED_TRACE(in);
        const double n = NormaliseDirection(in);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 2 * Pi);
    }
    // 1010 whole turns plus 1; the tolerance is wider because the rounding of the large argument
    // stays in the result.
    EXPECT_NEAR(NormaliseDirection(1000 * 2 * Pi + 10 * 2 * Pi + 1), 1, 1e-9);
    // NaN compares unequal to everything, itself included, so these results need isnan.
    EXPECT_TRUE(std::isnan(NormaliseDirection(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(NormaliseDirection(-std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(NormaliseDirection(std::nan(""))));
}

TEST(Vectors, NormalToLineTurnsAQuarter) {
    // With true the angle goes back a quarter turn, with false it goes forward, and the result is
    // wrapped again: 0 becomes 3 Pi / 2 instead of -Pi / 2.
    EXPECT_DOUBLE_EQ(NormalToLine(0, true), 3 * Pi / 2);
    EXPECT_DOUBLE_EQ(NormalToLine(0, false), Pi / 2);
    EXPECT_NEAR(NormalToLine(3 * Pi / 2, false), 0, 1e-15);
    EXPECT_DOUBLE_EQ(NormalToLine(Pi, true), Pi / 2);
}

TEST(Vectors, DegreeConversions) {
    EXPECT_EQ(Radians_Degrees(Pi), 180);
    EXPECT_EQ(Radians_Degrees(Pi / 2), 90);
    EXPECT_EQ(Degrees_Radians(180), Pi);
    EXPECT_EQ(Degrees_Radians(90), Pi / 2);
    EXPECT_DOUBLE_EQ(Degrees_Radians(-45), -Pi / 4);
}

TEST(Vectors, ArcCosGuards) {
    struct Case {
        double c, angle;
    };
    // Cosines closer to zero than 0.0001 snap to Pi / 2, while 0.0001 itself gets its true arc
    // cosine. Values beyond 1 or -1 are held to 0 or Pi, where std::acos would return NaN.
    const Case cases[] = {
        {0.00005, Pi / 2},
        {-0.00005, Pi / 2},
        {0, Pi / 2},
        {1.2, 0},
        {1, 0},
        {-1, Pi},
        {-5, Pi},
        {0.5, Pi / 3},
        {-0.5, 2 * Pi / 3},
        {0.0001, std::acos(0.0001)},
        {0.999999, std::acos(0.999999)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_NEAR(ArcCos(c.c), c.angle, 1e-12);
    }
    // Exact comparison shows that the guarded cases return the constant itself and not a close
    // value.
    EXPECT_EQ(ArcCos(0.00005), Pi / 2);
    EXPECT_EQ(ArcCos(1.2), 0);
    EXPECT_EQ(ArcCos(-1), Pi);
}

TEST(Vectors, AngleBetween3D) {
    const auto v = [](double x, double y, double z) {
        Vector r;
        r.Store(x, y, z);
        return r;
    };
    EXPECT_NEAR(AngleBetween3D(v(1, 0, 0), v(0, 5, 0)), Pi / 2, 1e-12);
    // The looser tolerance is needed for parallel vectors: near a cosine of 1, a rounding error of
    // 1e-16 grows to about 1e-8 in the angle.
    EXPECT_NEAR(AngleBetween3D(v(2, 2, 0), v(3, 3, 0)), 0, 1e-7);
    EXPECT_NEAR(AngleBetween3D(v(0, 0, 2), v(0, 0, -1)), Pi, 1e-12);
    EXPECT_NEAR(AngleBetween3D(v(1, 0, 0), v(1, 1, 0)), Pi / 4, 1e-12);
    // A zero vector has no direction, so the expected answer is 0 and not the NaN of dividing by
    // its length.
    EXPECT_EQ(AngleBetween3D(v(0, 0, 0), v(1, 0, 0)), 0);
    EXPECT_EQ(AngleBetween3D(v(1, 0, 0), v(0, 0, 0)), 0);
}

TEST(Vectors, SetVectorGivesUnitDirectionAndDistance) {
    Vector a, b, dir;
    a.Store(1, 2, 3);
    b.Store(4, 6, 3);
    double dist = -1;
    // The end point comes first and the start second: (4,6,3) - (1,2,3) is (3,4,0), of length 5,
    // which scales to (0.6, 0.8, 0).
    dir.SetVector(b, a, dist);
    EXPECT_DOUBLE_EQ(dist, 5);
    EXPECT_DOUBLE_EQ(dir.GetX(), 0.6);
    EXPECT_DOUBLE_EQ(dir.GetY(), 0.8);
    EXPECT_EQ(dir.GetZ(), 0);

    // the vector may be one of its own points
    b.SetVector(b, a, dist);
    EXPECT_DOUBLE_EQ(b.GetX(), 0.6);
    EXPECT_DOUBLE_EQ(b.GetY(), 0.8);
    a.SetVector(b, a, dist); // from (1,2,3) to (0.6,0.8,0)
    // The steps are -0.4, -1.2 and -3, whose squares are the three terms.
    EXPECT_NEAR(dist, std::sqrt(0.16 + 1.44 + 9), 1e-12);

    // points closer than 0.0001 are the same point
    Vector p, q;
    p.Store(10, 10, 10);
    q.Store(10.00005, 10, 10);
    // Nonzero starting values show that both the vector and the distance are cleared, not just
    // left alone.
    dir.Store(7, 7, 7);
    dist = 7;
    dir.SetVector(q, p, dist);
    EXPECT_EQ(dist, 0);
    EXPECT_EQ(dir.GetX(), 0);
    EXPECT_EQ(dir.GetY(), 0);
    EXPECT_EQ(dir.GetZ(), 0);
}

TEST(Vectors, SetVector2GivesUnitDirectionAndDistance) {
    Vector2 a, b, dir;
    a.Store(0, 0);
    b.Store(0, -2);
    double dist = 0;
    dir.SetVector(b, a, dist);
    EXPECT_EQ(dist, 2);
    EXPECT_EQ(dir.GetX(), 0);
    EXPECT_EQ(dir.GetY(), -1);

    // Here the result overwrites the start point, where the 3D test also overwrites the end point.
    a.SetVector(b, a, dist);
    EXPECT_EQ(a.GetY(), -1);

    b.Store(0.00003, 0.00004); // 0.00005 away from the origin
    // Never stored to, so the check relies on a new Vector2 being (0, 0).
    Vector2 origin;
    dir.Store(1, 1);
    dir.SetVector(b, origin, dist);
    EXPECT_EQ(dist, 0);
    EXPECT_EQ(dir.GetX(), 0);
    EXPECT_EQ(dir.GetY(), 0);
}

TEST(Vectors, InRangeLimitCheckWithTolerance) {
    Vector low, high;
    low.Store(0, -100, -50);
    high.Store(200, 100, 0);
    struct Case {
        double x, y, z;
        bool inRange;
        // Signed overshoot, measured from the limit and not from the edge of the tolerance: x =
        // -0.02 against a low of 0 reports -0.02, and 250 against a high of 200 reports 50.
        double xBy, yBy, zBy; // 99 = left as it was
    };
    const Case cases[] = {
        {-0.005, 0, -10, true, 99, 99, 99},        {-0.02, 0, -10, false, -0.02, 99, 99},
        {200.005, 100.01, 0.01, true, 99, 99, 99}, {250, 0, -10, false, 50, 99, 99},
        {100, -101, 1, false, 99, -1, 1},          {0, -100, -50, true, 99, 99, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        Vector p;
        p.Store(c.x, c.y, c.z);
        // An axis within its limits must leave its output untouched, which the marker 99 makes
        // visible.
        double xBy = 99, yBy = 99, zBy = 99;
        EXPECT_EQ(p.InRangeLimitCheck(low, high, xBy, yBy, zBy, 0.01), c.inRange);
        EXPECT_NEAR(xBy, c.xBy, 1e-12);
        EXPECT_NEAR(yBy, c.yBy, 1e-12);
        EXPECT_NEAR(zBy, c.zBy, 1e-12);
    }
}

TEST(Vectors, InRangeLimitCheck2DPicksAxesByPlane) {
    Vector low, high;
    // The three axes have ranges that do not overlap, so checking a coordinate against the wrong
    // axis shows up at once.
    low.Store(0, 10, 20);
    high.Store(1, 11, 21);
    struct Case {
        int plane;
        double x, y;
        bool inRange;
        double xBy, yBy; // 99 = left as it was
    };
    // Plane 17 compares with the X and Y limits, 18 with X and Z, 19 with Y and Z, and 0 behaves
    // like 17. The limits themselves are in range and there is no tolerance: 1.000001 is already
    // out by 0.000001.
    const Case cases[] = {
        {17, 0.5, 10.5, true, 99, 99},
        {17, 0.5, 20.5, false, 99, 9.5},
        {0, 1, 10, true, 99, 99},
        {18, 0.5, 20.5, true, 99, 99},
        {18, 0.5, 10.5, false, 99, -9.5},
        {19, 10.5, 20.5, true, 99, 99},
        {19, 0.5, 20.5, false, -9.5, 99},
        {19, 11, 21, true, 99, 99},
        {17, 1.000001, 10, false, 0.000001, 99},
        {18, -0.000001, 19.9, false, -0.000001, -0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "plane " << c.plane << ": " << c.x << " " << c.y);
        Vector2 p;
        p.Store(c.x, c.y);
        double xBy = 99, yBy = 99;
        EXPECT_EQ(p.InRangeLimitCheck(low, high, c.plane, xBy, yBy), c.inRange);
        EXPECT_NEAR(xBy, c.xBy, 1e-9);
        EXPECT_NEAR(yBy, c.yBy, 1e-9);
    }
}

} // namespace
