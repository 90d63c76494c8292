#include "interpreter/CutterCompGeometry.h"

#include "interpreter/tests/support/MoveElements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using cvtest::Near;
using cvtest::Pt;

namespace {

constexpr float R = 2; // cutter radius of every case
constexpr float Deg = PiF / 180;

TCompItem Line(float x0, float y0, float x1, float y1, bool rapid = false) {
    return cvtest::LineItem<TCompItem>(x0, y0, x1, y1, rapid);
}
TCompItem Arc(float x0, float y0, float x1, float y1, float cx, float cy, bool cw) {
    return cvtest::ArcItem<TCompItem>(x0, y0, x1, y1, cx, cy, cw);
}
// The point at angle degrees on the circle about c.
TVector4f OnCircle(TVector4f c, float r, float degrees) {
    return Pt(c.X + r * std::cos(degrees * Deg), c.Y + r * std::sin(degrees * Deg));
}

TCutterComp Engine(bool left = true) {
    TCutterComp e;
    e.CutRadius = R;
    e.CompLeft = left;
    return e;
}

struct Piece {
    TVector4f start, end;
    bool arc;
};

// The expected list: each element's start and end, and whether it is an arc.
void ExpectPieces(const TCompList& list, const std::vector<Piece>& pieces) {
    ASSERT_EQ(list.size(), pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(list[k].Arc, pieces[k].arc);
        EXPECT_TRUE(Near(list[k].StartV, pieces[k].start, 2e-3f));
        EXPECT_TRUE(Near(list[k].EndV, pieces[k].end, 2e-3f));
    }
}

TEST(CutterCompGeometry, NormalsAndBearings) {
    const TCutterComp left = Engine(true);
    const TCutterComp right = Engine(false);
    EXPECT_TRUE(Near(left.GetNormal(Pt(1, 0), true), Pt(0, 1)));   // G41: tool on the left
    EXPECT_TRUE(Near(right.GetNormal(Pt(1, 0), true), Pt(0, -1))); // G42: on the right
    EXPECT_TRUE(Near(left.GetNormal(Pt(1, 0), false), Pt(0, -1)));
    struct Case {
        TVector4f v;
        float bearing;
    };
    for (const Case& c : {Case{Pt(0, 1), 0}, Case{Pt(0, 0), 0}, Case{Pt(0, -1), PiF}, Case{Pt(1, 0), PiF / 2},
                          Case{Pt(-1, 0), -PiF / 2}, Case{Pt(1, 1), PiF / 4}, Case{Pt(-1, -1), -3 * PiF / 4}})
        EXPECT_FLOAT_EQ(TCutterComp::GetAngle(c.v), c.bearing) << c.v.X << "," << c.v.Y;
}

TEST(CutterCompGeometry, CornerAngles) {
    struct Case {
        const char* what;
        bool left;
        TVector4f next;
        float theta;
    };
    // Incoming along +X into the corner at the origin.
    const Case cases[] = {
        {"G41 square inside", true, Pt(0, 10), PiF / 2},
        {"G41 square outside", true, Pt(0, -10), 3 * PiF / 2},
        {"G42 square inside", false, Pt(0, -10), PiF / 2},
        {"straight on", true, Pt(10, 0), PiF},
        {"G41 120 degrees of turn outside", true, OnCircle(Pt(0, 0), 10, -120), 5 * PiF / 3},
        {"full reversal", true, Pt(-10, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(Engine(c.left).GetAngleBetween(Pt(-10, 0), Pt(0, 0), c.next), c.theta, 1e-5);
    }
}

TEST(CutterCompGeometry, LineLineJoins) {
    struct Case {
        const char* what;
        TCompItem l1, l2;
        std::vector<Piece> pieces;
    };
    const TVector4f P2_120 = Pt(10 + R * std::cos(30 * Deg) + R * std::cos(60 * Deg),
                                -R * std::sin(30 * Deg) + R * std::sin(60 * Deg));
    const TVector4f end120 = OnCircle(Pt(10, 0), 10, -120);
    const Case cases[] = {
        {"square inside: R*sqrt2 along the bisector",
         Line(0, 0, 10, 0),
         Line(10, 0, 10, 10),
         {{Pt(0, 0), Pt(8, 2), false}, {Pt(8, 2), Pt(10, 10), false}}},
        {"square outside: the offset lines meet",
         Line(0, 0, 10, 0),
         Line(10, 0, 10, -10),
         {{Pt(0, 0), Pt(12, 2), false}, {Pt(12, 2), Pt(10, -10), false}}},
        {"120 degrees of turn: one radius beyond each offset end",
         Line(0, 0, 10, 0),
         Line(10, 0, end120.X, end120.Y),
         {{Pt(0, 0), Pt(12, 2), false}, {Pt(12, 2), P2_120, false}, {P2_120, end120, false}}},
        {"full reversal: one radius along the second line's tool side",
         Line(0, 0, 10, 0),
         Line(10, 0, 0, 0),
         {{Pt(0, 0), Pt(10, -2), false}, {Pt(10, -2), Pt(0, 0), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCutterComp e = Engine();
        TCompList list;
        e.GetComp(c.l1, c.l2, list);
        EXPECT_EQ(e.error, TCutterComp::NoError);
        ExpectPieces(list, c.pieces);
    }
}

TEST(CutterCompGeometry, RapidLinesStayRapidAndInsertedPiecesFeed) {
    TCutterComp e = Engine();
    TCompList list;
    const TVector4f end120 = OnCircle(Pt(10, 0), 10, -120);
    e.GetComp(Line(0, 0, 10, 0, true), Line(10, 0, end120.X, end120.Y, true), list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].FastTrav);
    EXPECT_FALSE(list[1].FastTrav);
    EXPECT_TRUE(list[2].FastTrav);
}

TEST(CutterCompGeometry, LineArcJoins) {
    // Tangent: line along +X into an anticlockwise (concave for G41) arc of radius 10.
    {
        TCutterComp e = Engine();
        TCompList list;
        e.GetComp(Line(0, 0, 10, 0), Arc(10, 0, 20, 10, 10, 10, false), list);
        ExpectPieces(list, {{Pt(0, 0), Pt(10, 2), false}, {Pt(10, 2), Pt(18, 10), true}});
    }
    // Outside corner of 45 degrees of turn: the line's extension meets the arc's backward tangent.
    {
        const TVector4f c = Pt(10 + 10 * std::cos(45 * Deg), 10 * std::sin(45 * Deg));
        const TVector4f end = OnCircle(c, 10, -45);
        const TVector4f aStart = OnCircle(c, 8, -135);
        const TVector4f x = Pt(aStart.X + (aStart.Y - 2), 2);
        TCutterComp e = Engine();
        TCompList list;
        e.GetComp(Line(0, 0, 10, 0), Arc(10, 0, end.X, end.Y, c.X, c.Y, false), list);
        ExpectPieces(list, {{Pt(0, 0), Pt(10, 2), false},
                            {Pt(10, 2), x, false},
                            {x, aStart, false},
                            {aStart, OnCircle(c, 8, -45), true}});
    }
}

TEST(CutterCompGeometry, ArcLineJoins) {
    // Tangent: anticlockwise arc about (0, 10) ending at the origin, then a line along +X.
    {
        TCutterComp e = Engine();
        TCompList list;
        e.GetComp(Arc(-10, 10, 0, 0, 0, 10, false), Line(0, 0, 10, 0), list);
        ExpectPieces(list, {{Pt(-8, 10), Pt(0, 2), true}, {Pt(0, 2), Pt(10, 0), false}});
    }
    // Outside corner of 45 degrees: the arc's forward tangent meets the offset line's extension.
    {
        const TVector4f lineEnd = OnCircle(Pt(0, 0), 10, -45);
        const TVector4f lStart = Pt(R * std::cos(45 * Deg), R * std::sin(45 * Deg));
        const TVector4f x = Pt(2 * lStart.X - 2, 2);
        TCutterComp e = Engine();
        TCompList list;
        e.GetComp(Arc(-10, 10, 0, 0, 0, 10, false), Line(0, 0, lineEnd.X, lineEnd.Y), list);
        ExpectPieces(list, {{Pt(-8, 10), Pt(0, 2), true},
                            {Pt(0, 2), x, false},
                            {x, lStart, false},
                            {lStart, lineEnd, false}}); // the next move keeps its programmed end
    }
}

// Two arcs meeting at the origin; arc 1 ends there running along +X, arc 2 leaves it turned by turn
// degrees (positive: to the left). Each arc is clockwise or anticlockwise with radius 10.
struct ArcPair {
    TCompItem a1, a2;
};
ArcPair MakeArcPair(bool cw1, bool cw2, float turn) {
    const TVector4f c1 = cw1 ? Pt(0, -10) : Pt(0, 10);
    const TVector4f t2 = Pt(std::cos(turn * Deg), std::sin(turn * Deg));
    const TVector4f n2 = cw2 ? Pt(t2.Y, -t2.X) : Pt(-t2.Y, t2.X); // towards the second centre
    const TVector4f c2 = n2 * 10.0f;
    const float a1Start = cw1 ? 135.0f : -135.0f;
    const float p2 = std::atan2(-c2.Y, -c2.X) / Deg;
    const TVector4f s1 = OnCircle(c1, 10, a1Start);
    const TVector4f e2 = OnCircle(c2, 10, cw2 ? p2 - 45 : p2 + 45);
    return {Arc(s1.X, s1.Y, 0, 0, c1.X, c1.Y, cw1), Arc(0, 0, e2.X, e2.Y, c2.X, c2.Y, cw2)};
}

TEST(CutterCompGeometry, ArcArcJoinsMeetOnBothOffsetCircles) {
    struct Case {
        const char* what;
        bool cw1, cw2;
        float turn;
    };
    // G41: clockwise arcs are convex (offset radius 12), anticlockwise ones concave (8).
    const Case cases[] = {
        {"convex to convex, inside", true, true, 30},
        {"concave to concave, inside", false, false, 30},
        {"convex to concave, inside", true, false, 30},
        {"concave to convex, inside", false, true, 30},
        {"convex to concave, tangent S-curve", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ArcPair p = MakeArcPair(c.cw1, c.cw2, c.turn);
        TCutterComp e = Engine();
        TCompList list;
        e.GetComp(p.a1, p.a2, list);
        ASSERT_EQ(list.size(), 2u);
        const TVector4f joint = list[0].EndV;
        EXPECT_TRUE(Near(list[1].StartV, joint));
        EXPECT_NEAR(PlaneDistance(joint, p.a1.CenterV), e.OffsetRadius(p.a1), 2e-3);
        EXPECT_NEAR(PlaneDistance(joint, p.a2.CenterV), e.OffsetRadius(p.a2), 2e-3);
        EXPECT_LT(PlaneDistance(joint, Pt(0, 0)), 3 * R); // the near meeting point, not the far one
        EXPECT_GT(joint.Y, 0);                            // on the tool side of the joint
    }
}

TEST(CutterCompGeometry, ArcArcSlightOutsideCornerClosesOnTheToolSide) {
    // Five degrees of turn away from the tool: one closing point a cutter radius from the joint on the
    // bisector of the tool-side normals, for every pairing of convex and concave arcs.
    for (bool cw1 : {true, false})
        for (bool cw2 : {true, false}) {
            SCOPED_TRACE(testing::Message() << "cw1 " << cw1 << " cw2 " << cw2);
            const ArcPair p = MakeArcPair(cw1, cw2, -5);
            TCutterComp e = Engine();
            TCompList list;
            e.GetComp(p.a1, p.a2, list);
            ASSERT_EQ(list.size(), 2u);
            const TVector4f joint = list[0].EndV;
            EXPECT_TRUE(Near(list[1].StartV, joint));
            EXPECT_NEAR(PlaneDistance(joint, Pt(0, 0)), R, 1e-3);
            EXPECT_TRUE(Near(joint, Pt(R * std::sin(2.5f * Deg), R * std::cos(2.5f * Deg)), 1e-3f));
        }
}

TEST(CutterCompGeometry, ArcArcWithoutMeetingPointIsAnError) {
    // An arc reversed onto its own circle: the offset circles are concentric and never meet.
    TCutterComp e = Engine();
    TCompList list;
    e.GetComp(Arc(10, 0, 0, 10, 0, 0, false), Arc(0, 10, 10, 0, 0, 0, true), list);
    EXPECT_EQ(e.error, "General calculation error");
    EXPECT_TRUE(list.empty());
    // The next join succeeds again.
    e.GetComp(Line(0, 0, 10, 0), Line(10, 0, 10, 10), list);
    EXPECT_EQ(e.error, TCutterComp::NoError);
}

TEST(CutterCompGeometry, ArcSplitOnItsOwnCircleJoinsOnTheOffsetCircle) {
    // Two halves of one circle (the second centre also a rounding off): the offsets meet at the offset
    // of the joint.
    for (bool cw : {true, false})
        for (float shift : {0.0f, 0.001f}) {
            SCOPED_TRACE(testing::Message() << "cw " << cw << " shift " << shift);
            const float y = cw ? -10.0f : 10.0f;
            TCutterComp e = Engine();
            TCompList list;
            e.GetComp(Arc(10, 0, 0, y, 0, 0, cw), Arc(0, y, -10, 0, shift, 0, cw), list);
            ASSERT_EQ(e.error, TCutterComp::NoError);
            ASSERT_EQ(list.size(), 2u);
            EXPECT_TRUE(Near(list[0].EndV, Pt(0, cw ? -12.0f : 8.0f), 1e-2f));
        }
}

TEST(CutterCompGeometry, GrooveTest) {
    const TCutterComp e = Engine();
    const TCNC_Groups bottom = cvtest::MoveRecord(fnc_linear, 10, 1);     // programmed from (10, 0) up
    EXPECT_TRUE(e.NotSameDirec(Line(10, 0, 8, -1), bottom, 10, 0, 8, 2)); // offset runs down
    EXPECT_FALSE(e.NotSameDirec(Line(10, 0, 8, 5), bottom, 10, 0, 8, 2));
    EXPECT_FALSE(e.NotSameDirec(Arc(10, 0, 8, -1, 0, 0, true), bottom, 10, 0, 8, 2));
}

} // namespace
