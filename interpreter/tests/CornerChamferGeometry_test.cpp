/*
 * Feeds pairs of lines and arcs that share a corner point to TCornerChamfer and compares the list
 * it fills with coordinates worked out by hand. The engine is set up through its fields Corner and
 * Amount, GetCornerChamfer writes the pieces into the list, and the outcome is read from the error
 * field. The joins that succeed here give three pieces in travel order: the first element cut
 * short, the inserted round or chamfer, and the second element with its start moved. The failing
 * ones must leave the list empty.
 */
#include "interpreter/CornerChamferGeometry.h"

#include "interpreter/tests/support/MoveElements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using cvtest::Near;
using cvtest::Pt;

namespace {

constexpr float Deg = PiF / 180;

TCrnChmfItem Line(float x0, float y0, float x1, float y1) {
    return cvtest::LineItem<TCrnChmfItem>(x0, y0, x1, y1);
}
TCrnChmfItem Arc(float x0, float y0, float x1, float y1, float cx, float cy, bool cw) {
    return cvtest::ArcItem<TCrnChmfItem>(x0, y0, x1, y1, cx, cy, cw);
}

// The flag picks the kind of corner, and amount follows it: the radius of a round, or for a
// chamfer the straight distance from the corner to each cut, which on an arc is a chord.
TCornerChamfer Engine(bool round, float amount) {
    TCornerChamfer e;
    e.Corner = round;
    e.Amount = amount;
    return e;
}

struct Piece {
    TVector4f start, end;
    bool arc = false;
    bool cw = false;
    TVector4f centre{};
};

// A failed ASSERT leaves only this helper, not the test that called it, so a caller that indexes
// the list afterwards needs a size check of its own.
void ExpectPieces(const TCrnChmfList& list, const std::vector<Piece>& pieces) {
    ASSERT_EQ(list.size(), pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(Near(list[k]->StartV, pieces[k].start, 2e-3f));
        EXPECT_TRUE(Near(list[k]->EndV, pieces[k].end, 2e-3f));
        ASSERT_EQ(list[k]->Arc, pieces[k].arc);
        if (pieces[k].arc) {
            EXPECT_EQ(list[k]->CW, pieces[k].cw);
            EXPECT_TRUE(Near(list[k]->CenterV, pieces[k].centre, 2e-3f));
        }
    }
}

TEST(CornerChamferGeometry, SideOfTheRound) {
    const TCornerChamfer e;
    EXPECT_FALSE(e.TurnsRight(Line(0, 0, 10, 0), Line(10, 0, 10, 10)));
    EXPECT_TRUE(e.TurnsRight(Line(0, 0, 10, 0), Line(10, 0, 10, -10)));
    EXPECT_FALSE(e.TurnsRight(Line(0, 0, 10, 0), Line(10, 0, 20, 0))); // straight on
    // Anticlockwise arc leaving upwards: a left turn; clockwise arc arriving downwards, then +X: left.
    EXPECT_FALSE(e.TurnsRight(Line(0, 0, 10, 0), Arc(10, 0, 0, 10, 0, 0, false)));
    EXPECT_FALSE(e.TurnsRight(Arc(0, 10, 10, 0, 0, 0, true), Line(10, 0, 20, 0)));
    EXPECT_TRUE(e.TurnsRight(Arc(0, 10, 10, 0, 0, 0, true), Line(10, 0, 0, 0)));
}

TEST(CornerChamferGeometry, RoundsAndChamfers) {
    struct Case {
        const char* what;
        bool round;
        float amount;
        TCrnChmfItem c1, c2;
        std::vector<Piece> pieces;
    };
    // The centre of a round of radius 2 is 2 away from both elements. The line gives y = 2, and
    // the circle of radius 10 gives 10 - 2 = 8 from inside or 10 + 2 = 12 from outside, so x is
    // sqrt(64 - 4) = 7.746 or sqrt(144 - 4) = 11.832 from the circle's centre.
    const float xc = std::sqrt(60.0f);    // round centre on y = 2 inside the circle of radius 8
    const float xv = std::sqrt(140.0f);   // round centre on y = 2 outside the circle of radius 12
    const float ca = 2 * std::asin(0.1f); // central angle of a 2 mm chord on radius 10
    // A contact point on an arc is the vector from the arc's centre to the round's centre, scaled
    // to radius 10. In the concave case (7.746, 2) times 10 / 8 is (9.682, 2.5); in the convex
    // ones the factor 10 / 12 turns the height 2 into 1.667.
    const Case cases[] = {
        {"round, left turn",
         true,
         2,
         Line(0, 0, 10, 0),
         Line(10, 0, 10, 10),
         {{Pt(0, 0), Pt(8, 0)}, {Pt(8, 0), Pt(10, 2), true, false, Pt(8, 2)}, {Pt(10, 2), Pt(10, 10)}}},
        {"round, right turn",
         true,
         2,
         Line(0, 0, 10, 0),
         Line(10, 0, 10, -10),
         {{Pt(0, 0), Pt(8, 0)}, {Pt(8, 0), Pt(10, -2), true, true, Pt(8, -2)}, {Pt(10, -2), Pt(10, -10)}}},
        {"chamfer, left turn",
         false,
         2,
         Line(0, 0, 10, 0),
         Line(10, 0, 10, 10),
         {{Pt(0, 0), Pt(8, 0)}, {Pt(8, 0), Pt(10, 2)}, {Pt(10, 2), Pt(10, 10)}}},
        {"round, line into a concave arc",
         true,
         2,
         Line(0, 0, 10, 0),
         Arc(10, 0, 0, 10, 0, 0, false),
         {{Pt(0, 0), Pt(xc, 0)},
          {Pt(xc, 0), Pt(xc * 10 / 8, 2.5f), true, false, Pt(xc, 2)},
          {Pt(xc * 10 / 8, 2.5f), Pt(0, 10), true, false, Pt(0, 0)}}},
        {"round, line into a convex arc",
         true,
         2,
         Line(0, 0, 10, 0),
         Arc(10, 0, 20, 10, 20, 0, true),
         {{Pt(0, 0), Pt(20 - xv, 0)},
          {Pt(20 - xv, 0), Pt(20 - xv * 10 / 12, 20.0f / 12), true, false, Pt(20 - xv, 2)},
          {Pt(20 - xv * 10 / 12, 20.0f / 12), Pt(20, 10), true, true, Pt(20, 0)}}},
        {"round, convex arc into a line",
         true,
         2,
         Arc(0, 10, 10, 0, 0, 0, true),
         Line(10, 0, 20, 0),
         {{Pt(0, 10), Pt(xv * 10 / 12, 20.0f / 12), true, true, Pt(0, 0)},
          {Pt(xv * 10 / 12, 20.0f / 12), Pt(xv, 0), true, false, Pt(xv, 2)},
          {Pt(xv, 0), Pt(20, 0)}}},
        {"chamfer, arc into a line",
         false,
         2,
         Arc(0, 10, 10, 0, 0, 0, true),
         Line(10, 0, 20, 0),
         {{Pt(0, 10), Pt(10 * std::cos(ca), 10 * std::sin(ca)), true, true, Pt(0, 0)},
          {Pt(10 * std::cos(ca), 10 * std::sin(ca)), Pt(12, 0)},
          {Pt(12, 0), Pt(20, 0)}}},
        {"chamfer, line into an arc",
         false,
         2,
         Line(0, 0, 10, 0),
         Arc(10, 0, 0, 10, 0, 0, false),
         {{Pt(0, 0), Pt(8, 0)},
          {Pt(8, 0), Pt(10 * std::cos(ca), 10 * std::sin(ca))},
          {Pt(10 * std::cos(ca), 10 * std::sin(ca)), Pt(0, 10), true, false, Pt(0, 0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCornerChamfer e = Engine(c.round, c.amount);
        TCrnChmfItem c1 = c.c1, c2 = c.c2;
        TCrnChmfList list;
        e.GetCornerChamfer(c1, c2, list);
        EXPECT_EQ(e.error, TCornerChamfer::NoError);
        ExpectPieces(list, c.pieces);
        // ExpectPieces may have returned early on a wrong size, so the count is tested again
        // before the middle piece is read.
        if (c.round && list.size() == 3) {
            EXPECT_NEAR(list[1]->GetRadius(), c.amount, 1e-4);
        }
    }
}

TEST(CornerChamferGeometry, RoundBetweenTwoArcsTouchesBoth) {
    // Two convex arcs meeting at the origin with a turn of 60 degrees: clockwise arcs turning left, and
    // their mirror image, anticlockwise arcs turning right.
    for (const bool cw : {true, false}) {
        SCOPED_TRACE(cw ? "clockwise, left turn" : "anticlockwise, right turn");
        const float s = cw ? 1.0f : -1.0f;
        const TVector4f c1 = Pt(0, -10 * s);
        const TVector4f t2 = Pt(std::cos(60 * Deg), s * std::sin(60 * Deg));
        // The centre lies 10 to the right of the departure direction t2 for a clockwise arc and 10
        // to the left for an anticlockwise one. In the clockwise pass t2 is (0.5, 0.866) and c2 is
        // (8.66, -5).
        const TVector4f c2 = (cw ? Pt(t2.Y, -t2.X) : Pt(-t2.Y, t2.X)) * 10.0f;
        const float p2 = std::atan2(-c2.Y, -c2.X);
        // Both arcs get 45 degrees of sweep: the first begins 45 degrees before the origin as seen
        // from c1, the second ends 45 degrees past it as seen from c2. The last two checks rely on
        // this to show that each arc was shortened.
        const float a1 = (cw ? 135 : -135) * Deg;
        const float e2 = p2 + (cw ? -45 : 45) * Deg;
        TCrnChmfItem arc1 = Arc(c1.X + 10 * std::cos(a1), c1.Y + 10 * std::sin(a1), 0, 0, c1.X, c1.Y, cw);
        TCrnChmfItem arc2 = Arc(0, 0, c2.X + 10 * std::cos(e2), c2.Y + 10 * std::sin(e2), c2.X, c2.Y, cw);
        TCornerChamfer e = Engine(true, 2);
        TCrnChmfList list;
        e.GetCornerChamfer(arc1, arc2, list);
        ASSERT_EQ(e.error, TCornerChamfer::NoError);
        ASSERT_EQ(list.size(), 3u);
        const TCrnChmfItem& round = *list[1];
        EXPECT_EQ(round.CW, !cw);
        EXPECT_NEAR(PlaneDistance(round.CenterV, c1), 12, 1e-3);
        EXPECT_NEAR(PlaneDistance(round.CenterV, c2), 12, 1e-3);
        // Circles of radius 10 + 2 about the two centres cross twice, about 2.25 and 19.6 from the
        // origin; the limit of 6 accepts only the first.
        EXPECT_LT(PlaneDistance(round.CenterV, Pt(0, 0)), 6); // the near meeting point
        EXPECT_TRUE(Near(round.StartV, list[0]->EndV));
        EXPECT_TRUE(Near(round.EndV, list[2]->StartV));
        EXPECT_NEAR(PlaneDistance(list[0]->EndV, c1), 10, 1e-3);
        EXPECT_NEAR(PlaneDistance(list[2]->StartV, c2), 10, 1e-3);
        EXPECT_LT(list[0]->GetAngleOfArc(), 45);
        EXPECT_LT(list[2]->GetAngleOfArc(), 45);
    }
}

TEST(CornerChamferGeometry, Failures) {
    struct Case {
        const char* what;
        bool round;
        float amount;
        TCrnChmfItem c1, c2;
        const char* error;
    };
    // The numbers behind the cases: a right-angle round of 6 needs 6 of each line and has 5; 5
    // degrees of radius 10 span a chord of only 0.87, less than 2; no chord of a circle of radius
    // 1 is longer than 2, so 3 cannot fit; and a round of 3 inside that circle would need its
    // centre at a distance of 1 - 3, which is negative.
    const Case cases[] = {
        {"round of 6 on lines 5 long", true, 6, Line(0, 0, 5, 0), Line(5, 0, 5, 5),
         TCornerChamfer::GeneralError},
        {"chamfer longer than a line", false, 6, Line(0, 0, 5, 0), Line(5, 0, 5, 20),
         TCornerChamfer::TooShortError},
        {"chamfer beyond an arc's small sweep", false, 2, Line(0, 0, 10, 0),
         Arc(10, 0, 10 * std::cos(5 * Deg), 10 * std::sin(5 * Deg), 0, 0, false),
         TCornerChamfer::TooShortError},
        {"chamfer longer than the arc's diameter", false, 3, Line(0, 0, 10, 0), Arc(10, 0, 9, 1, 9, 0, false),
         TCornerChamfer::TooShortError},
        {"round larger than the concave arc", true, 3, Line(0, 0, 10, 0), Arc(10, 0, 8, 2, 8, 0, false),
         TCornerChamfer::TooShortError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCornerChamfer e = Engine(c.round, c.amount);
        TCrnChmfItem c1 = c.c1, c2 = c.c2;
        TCrnChmfList list;
        e.GetCornerChamfer(c1, c2, list);
        EXPECT_EQ(e.error, c.error);
        EXPECT_TRUE(list.empty());
    }
}

} // namespace
