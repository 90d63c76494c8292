/*
 * Checks intersections of lines, circles and arcs, unit-dependent tolerances, and the conversion
 * of move elements to and from program records, against coordinates worked out by hand. Elements
 * are built from start, end and, for arcs, centre and direction. The geometry calls then hand back
 * points in which NoPoint stands for no result, so a caller has to ask IsNoPoint before using the
 * coordinates. Each test makes its own geometry object, and units stay at their default except
 * where a test switches to Inch.
 */
#include "interpreter/LineArcGeometry.h"

#include "interpreter/CornerChamferGeometry.h"
#include "interpreter/CutterCompGeometry.h"
#include "interpreter/tests/support/MoveElements.h"

#include <gtest/gtest.h>

#include <cmath>

using cvtest::ArcItem;
using cvtest::LineItem;
using cvtest::Near;
using cvtest::Pt;

namespace {

// Floats near 9e9 lie 1024 apart and 9e9 falls exactly halfway between two of them, so rounding to
// even gives 8999999488. Comparing a coordinate with the double 9e9 would therefore fail; the
// sentinel has to be matched in single precision.
TEST(LineArcGeometry, NoPointIsTheSinglePrecisionNineEToTheNine) {
    EXPECT_EQ(NoPoint.X, static_cast<float>(9e9));
    EXPECT_EQ(NoPoint.X, 8999999488.0f);
    EXPECT_TRUE(IsNoPoint(NoPoint));
    EXPECT_FALSE(IsNoPoint(Pt(1e6f, -1e6f)));
}

// With ends excluded the rule is not symmetrical: a hit at the start of the first segment is
// dropped, while one at its end still counts. Parallel and collinear segments yield NoPoint even
// with ends included, although the collinear pair overlaps from X2 to X8.
TEST(LineArcGeometry, SegmentIntersectionTable) {
    struct Case {
        const char* what;
        TVector4f S1, E1, S2, E2;
        bool IncludeEnds;
        bool found;
        TVector4f at;
    };
    const Case cases[] = {
        {"plain crossing", Pt(0, 0), Pt(10, 0), Pt(5, -5), Pt(5, 5), false, true, Pt(5, 0)},
        {"at the start of the first: excluded", Pt(5, 0), Pt(15, 0), Pt(5, -5), Pt(5, 5), false, false, {}},
        {"at the end of the first, inside the second", Pt(0, 0), Pt(5, 0), Pt(5, -5), Pt(5, 5), false, true,
         Pt(5, 0)},
        {"parallel", Pt(0, 0), Pt(10, 0), Pt(0, 1), Pt(10, 1), true, false, {}},
        {"collinear", Pt(0, 0), Pt(10, 0), Pt(2, 0), Pt(8, 0), true, false, {}},
        {"beyond the first's end", Pt(0, 0), Pt(4, 0), Pt(5, -5), Pt(5, 5), true, false, {}},
        {"at the start of the second, ends excluded",
         Pt(0, 0),
         Pt(10, 0),
         Pt(5, 0),
         Pt(5, 5),
         false,
         false,
         {}},
        {"at the start of the second, ends included", Pt(0, 0), Pt(10, 0), Pt(5, 0), Pt(5, 5), true, true,
         Pt(5, 0)},
    };
    TLineArcGeometry g;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TVector4f p = g.GetIntersection(c.S1, c.E1, c.S2, c.E2, c.IncludeEnds);
        // The assertion comes first because the cases without a crossing carry an empty expected
        // point, which must not be compared.
        ASSERT_EQ(!IsNoPoint(p), c.found);
        if (c.found) {
            EXPECT_TRUE(Near(p, c.at));
        }
    }
}

TEST(LineArcGeometry, CircleIntersections) {
    TLineArcGeometry g; // right normal when Direc
    // Radii 5 and 5 about (0,0) and (8,0) meet at (4, +-3).
    EXPECT_TRUE(Near(g.IntersectingCircles(Pt(0, 0), Pt(8, 0), 5, 5, true), Pt(4, -3)));
    // The centres are 8 apart, so the meeting points lie 4 along and sqrt(25 - 16) = 3 to the
    // side. The flag picks the side as seen from the first centre towards the second: right is
    // negative Y here, left is positive Y.
    EXPECT_TRUE(Near(g.IntersectingCircles(Pt(0, 0), Pt(8, 0), 5, 5, false), Pt(4, 3)));
    // Too far apart: the point R1 from C1 towards C2; one inside the other: R1 away from C2.
    EXPECT_TRUE(Near(g.IntersectingCircles(Pt(0, 0), Pt(20, 0), 3, 4, true), Pt(3, 0)));
    // The distance 1 is less than 10 - 2, so the circles never touch, yet a real point on the
    // first circle comes back. A caller cannot use IsNoPoint to learn that two circles with
    // different centres fail to meet.
    EXPECT_TRUE(Near(g.IntersectingCircles(Pt(0, 0), Pt(1, 0), 2, 10, true), Pt(-2, 0)));
    // Concentric circles have no meeting point to offer.
    EXPECT_TRUE(IsNoPoint(g.IntersectingCircles(Pt(3, 3), Pt(3, 3), 2, 2, true)));
}

// The point is passed by reference and overwritten with NoPoint when it is rejected. (7.07, -7.07)
// lies at -45 degrees and survives; both arc ends, at 0 and -90 degrees, are rejected along with
// the point at 180.
TEST(LineArcGeometry, CheckAngleKeepsOnlyPointsStrictlyInsideTheSpan) {
    TLineArcGeometry g;
    // Clockwise from angle 0 to -90 degrees about the origin.
    const auto arc = ArcItem<TMoveItem>(10, 0, 0, -10, 0, 0, true);
    struct Case {
        TVector4f p;
        bool kept;
    };
    const float h = 10 / std::sqrt(2.0f);
    const Case cases[] = {{Pt(h, -h), true}, {Pt(-10, 0), false}, {Pt(10, 0), false}, {Pt(0, -10), false}};
    for (const Case& c : cases) {
        // A copy is needed because the call may overwrite it, while the table entry is const.
        TVector4f p = c.p;
        g.CheckAngle(p, arc, false);
        EXPECT_EQ(!IsNoPoint(p), c.kept) << c.p.X << "," << c.p.Y;
    }
    TVector4f onLine = Pt(h, -h);
    // The same coordinates that the arc kept are blanked when the element is a line.
    g.CheckAngle(onLine, LineItem<TMoveItem>(0, 0, 1, 1), false);
    EXPECT_TRUE(IsNoPoint(onLine));
}

TEST(LineArcGeometry, ArcAnglesAndRadius) {
    auto cw = ArcItem<TMoveItem>(10, 0, 0, -10, 0, 0, true);
    auto ccw = ArcItem<TMoveItem>(10, 0, 0, -10, 0, 0, false);
    // The arguments are the start point, and the sweep runs from there to the stored end (0, -10).
    // Clockwise sweeps count as positive, so the same two points give 90 one way and -270 the
    // other.
    EXPECT_FLOAT_EQ(cw.GetArcAngle(10, 0), 90);
    EXPECT_FLOAT_EQ(ccw.GetArcAngle(10, 0), -270);
    EXPECT_FLOAT_EQ(cw.GetArcAngle(0, -10), 0); // full circle
    EXPECT_FLOAT_EQ(cw.GetAngleS(), 0);
    EXPECT_FLOAT_EQ(cw.GetAngleE(), -PiF / 2);
    EXPECT_FLOAT_EQ(cw.GetAngleSL(-3, 0), -PiF);
    EXPECT_FLOAT_EQ(cw.GetRadius(), 10);

    // Start and end slide along their rays from the centre, and the element itself is changed. The
    // next call therefore starts from radius 4: scaling by -2/4 takes (4, 0) to (-2, 0) and (0,
    // -4) to (0, 2).
    cw.SetRadius(4);
    EXPECT_TRUE(Near(cw.StartV, Pt(4, 0)));
    EXPECT_TRUE(Near(cw.EndV, Pt(0, -4)));
    cw.SetRadius(-2); // through the centre to the opposite side
    EXPECT_TRUE(Near(cw.StartV, Pt(-2, 0)));
    EXPECT_TRUE(Near(cw.EndV, Pt(0, 2)));

    EXPECT_TRUE(ccw.Concave(true)); // anticlockwise, centre on the left
    EXPECT_FALSE(cw.Concave(true));
    // The argument names a side, true for left. A clockwise arc has its centre on the right, so it
    // is concave on that side.
    EXPECT_TRUE(cw.Concave(false));
}

// Crossings come back in S and then E, with NoPoint in the unused ones. Line and arc may be given
// in either order. Both outputs are reused between calls, so each call has to replace what the
// previous one left.
TEST(LineArcGeometry, LineArcCrossings) {
    TLineArcGeometry g;
    // Anticlockwise half circle above the X axis, radius 5 about the origin.
    const auto arc = ArcItem<TMoveItem>(5, 0, -5, 0, 0, 0, false);
    TVector4f S, E;

    // From inside the circle out through the arc: one crossing.
    g.GetArcLineInter(LineItem<TMoveItem>(0, 3, 10, 3), arc, 50, false, S, E);
    // With Y at 3 and radius 5 the circle is met at X4 and X-4, but X-4 lies behind the line's
    // start at X0.
    EXPECT_TRUE(Near(S, Pt(4, 3)));
    EXPECT_TRUE(IsNoPoint(E));
    // The same line run inwards gives the same crossing.
    g.GetArcLineInter(arc, LineItem<TMoveItem>(10, 3, 0, 3), 50, false, S, E);
    EXPECT_TRUE(Near(S, Pt(4, 3)));

    // Through the whole circle: the crossing nearer the line's start first.
    g.GetArcLineInter(LineItem<TMoveItem>(-10, 3, 10, 3), arc, 50, false, S, E);
    EXPECT_TRUE(Near(S, Pt(-4, 3)));
    EXPECT_TRUE(Near(E, Pt(4, 3)));
    // Below the X axis the circle is crossed but not the arc.
    g.GetArcLineInter(LineItem<TMoveItem>(-10, -3, 10, -3), arc, 50, false, S, E);
    // The points (-4, -3) and (4, -3) satisfy both the line and the circle, but their angles fall
    // outside the arc's span from 0 to 180 degrees.
    EXPECT_TRUE(IsNoPoint(S));
    EXPECT_TRUE(IsNoPoint(E));
    // Two lines or two arcs have no crossing here.
    g.GetArcLineInter(arc, arc, 50, false, S, E);
    EXPECT_TRUE(IsNoPoint(S));
}

TEST(LineArcGeometry, TolerancesFollowTheUnits) {
    TLineArcGeometry g;
    EXPECT_TRUE(g.Compare(1.0f, 1.04f));
    EXPECT_FALSE(g.Compare(1.0f, 1.06f));
    EXPECT_FLOAT_EQ(g.SmallDiff(), 1e-6f);
    // Both limits shrink by 25.4: 1e-6 becomes 3.937e-8, and a limit between 0.04 and 0.06 becomes
    // one between 0.0019 and 0.002.
    g.SetUnits(Inch);
    EXPECT_FALSE(g.Compare(1.0f, 1.002f));
    EXPECT_TRUE(g.Compare(1.0f, 1.0019f));
    EXPECT_FLOAT_EQ(g.SmallDiff(), 3.937008e-8f);
    // CompareV takes its tolerance from the caller, so the switch to inches does not affect it; a
    // difference of 0.005 would fail the inch limit above.
    EXPECT_TRUE(TLineArcGeometry::CompareV(Pt(1, 1), Pt(1.005f, 0.995f), 0.01f));
}

TEST(LineArcGeometry, GetGroupsWritesTheMove) {
    TCNC_Groups rec = cvtest::MoveRecord(fnc_linear, 0, 0, 12);
    rec.Values[zPrefix] = -2;
    rec.Changed[zPrefix] = true;
    // The 77 is a marker that shows whether an element writes the centre words.
    rec.Values[iprefix] = 77;

    const auto rapid = LineItem<TCompItem>(0, 0, 3, 4, true);
    TCNC_Groups out = rec;
    rapid.GetGroups(out, 0, 0);
    EXPECT_EQ(out.groups[group01], fnc_fastTraverse);
    EXPECT_EQ(out.Values[gCode], fnc_fastTraverse);
    EXPECT_EQ(static_cast<float>(out.Values[xPrefix]), 3.0f);
    EXPECT_EQ(static_cast<float>(out.Values[yPrefix]), 4.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(out.vectorLength), 5);
    EXPECT_EQ(out.Values[zPrefix], -2); // the rest of the record stays
    EXPECT_EQ(out.LineNumber, 12);
    EXPECT_EQ(out.Cycle_description, "G0 X3.000 Y4.000 ");

    // A clockwise quarter: G2 with radius and sweep; the corner element also writes its centre.
    const auto cw = ArcItem<TCompItem>(10, 0, 0, -10, 0, 0, true);
    // Each element starts again from the untouched record, so nothing written by the previous one
    // can satisfy these checks.
    out = rec;
    cw.GetGroups(out, 10, 0);
    EXPECT_EQ(out.groups[group01], fnc_clockwise);
    EXPECT_FLOAT_EQ(static_cast<float>(out.Values[arcRadius]), 10);
    EXPECT_FLOAT_EQ(static_cast<float>(out.Values[arcAngle]), 90);
    EXPECT_TRUE(out.Changed[arcAngle] && out.Changed[arcRadius]);
    EXPECT_EQ(out.Values[iprefix], 77);
    EXPECT_NEAR(out.vectorLength, 10 * M_PI / 2, 1e-4);

    const auto corner = ArcItem<TCrnChmfItem>(10, 0, 0, -10, 0, 0, true);
    out = rec;
    corner.GetGroups(out, 10, 0);
    // The centre (0, 0) has replaced the marker 77, which the plain arc above left alone.
    EXPECT_EQ(out.Values[iprefix], 0);
    EXPECT_EQ(out.Values[jPrefix], 0);
    EXPECT_TRUE(out.Changed[iprefix] && out.Changed[jPrefix]);
    EXPECT_FLOAT_EQ(corner.GetAngleOfArc(), 90);
}

TEST(LineArcGeometry, ElementFromRecord) {
    TCNC_Groups rec = cvtest::ArcRecord(fnc_counterClockwise, 0, 10, 0, 0);
    rec.InCycle = true;
    // A record holds the end and the centre but no start, so the start must be supplied from the
    // previous position, here (10, 0).
    const TMoveItem item(rec, 10, 0);
    EXPECT_TRUE(item.Arc);
    EXPECT_FALSE(item.CW);
    EXPECT_FALSE(item.FastTrav);
    EXPECT_TRUE(item.InCycle);
    EXPECT_TRUE(Near(item.StartV, Pt(10, 0)));
    EXPECT_TRUE(Near(item.EndV, Pt(0, 10)));
    EXPECT_TRUE(Near(item.CenterV, Pt(0, 0)));
    const TMoveItem rapid(cvtest::MoveRecord(fnc_fastTraverse, 1, 2), 0, 0);
    EXPECT_TRUE(rapid.FastTrav);
    EXPECT_FALSE(rapid.Arc);
}

} // namespace
