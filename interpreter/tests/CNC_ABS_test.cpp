/*
 * Checks the stage that turns programmed words into absolute positions and gives each arc a
 * centre, a signed angle and a radius. Lines go in through FrontStages, which runs them through
 * the stages and leaves the result in a shared record, read here through V and Ops. The stage
 * remembers the last position of each axis and whether it is known, along with modal states such
 * as the cylinder wrap. The result of a line therefore depends on the lines before it, and tests
 * start from a new FrontStages or bring it back to a known position.
 */
#include "interpreter/CNC_ABS.h"

#include "platform/testing/ScriptedDialogs.h"
#include "support/FrontStages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parts of the message are parted by a bare carriage return. The tests compare the whole text,
// so its punctuation counts too.
const std::string kUnknownAll = "Cannot run an incremental move from\rPosition(s) unknown:\rAxes: X Y, and Z";

std::string UnknownAxis(const std::string& axis) {
    return "Cannot run an incremental move from\rPosition(s) unknown:\rAxis: " + axis;
}

TEST(CNCABS, IncrementalMovesNeedAKnownStart) {
    const struct {
        std::vector<std::string> before;
        std::string line;
        std::string message; // empty: no error
    } cases[] = {
        {{}, "G91 G1 X5", kUnknownAll}, // a new stage knows no position
        {{"G90 X10"}, "G91 Y5", UnknownAxis("Y")},
        {{"G90 X10 Y10"}, "G91 Z5", UnknownAxis("Z")},
        {{"G90 X10"}, "G91 Z5", UnknownAxis("Z")}, // the axis that moves, not the first unknown
        {{"G90 X10"}, "G91 X5", ""},
        {{}, "G91 G28 Z0", ""}, // reference return
        {{}, "G91 M3 S1000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new set of stages for each case, since a position left by an earlier case would make
        // the axis known and hide the error.
        FrontStages s;
        s.Lines(c.before);
        const bool converted = s.Line(c.line);
        // The return value is not checked here: Line can also give false for lines that raise no
        // error, as the directives in the last test do.
        if (c.message.empty()) {
            EXPECT_TRUE(s.Errors().empty());
        } else {
            EXPECT_FALSE(converted);
            ASSERT_EQ(s.Errors().size(), 1u);
            EXPECT_EQ(s.Errors()[0].Sender, &s.h.Abs);
            EXPECT_EQ(s.Errors()[0].Error_pos, s.lineNumber);
            EXPECT_EQ(s.Errors()[0].error_string, "(G91) Incremental Error");
            EXPECT_EQ(s.Errors()[0].error_message, c.message);
        }
    }
}

TEST(CNCABS, ResetForgetsThePosition) {
    FrontStages s;
    s.Lines({"G90 G1 X10 Y10 Z10", "G91 X5"});
    // The position is 10 + 5 = 15, while the KX value keeps the distance of the move, 5.
    EXPECT_EQ(s.V(xPrefix), 15);
    EXPECT_EQ(s.V(KXprefix), 5);
    EXPECT_EQ(s.h.Abs.last_x, 15);
    s.h.Abs.Reset();
    EXPECT_TRUE(s.h.Abs.LastXUnknown() && s.h.Abs.LastYUnknown() && s.h.Abs.LastZUnknown());
    // Reset sets the number to 0 as well, but 0 is no known position: the unknown flags decide, so
    // the incremental move below is still refused.
    EXPECT_EQ(s.h.Abs.last_x, 0);
    EXPECT_FALSE(s.Line("G91 X5"));
    ASSERT_EQ(s.Errors().size(), 1u);
    EXPECT_EQ(s.Errors()[0].error_message, kUnknownAll);
}

TEST(CNCABS, CannedCycleRepeatsAndPolarPositions) {
    FrontStages s;
    s.Lines({"G90 G0 X0 Y0 Z10", "G91 G81 X2 Z-5 R2 K4"});
    EXPECT_EQ(s.V(xPrefix), 2);
    EXPECT_EQ(s.h.Abs.last_x, 8); // 2 + 3 x 2
    EXPECT_EQ(s.V(zPrefix), -5);  // cycle depths stay as given
    EXPECT_EQ(s.h.Abs.last_z, 10);

    FrontStages k;
    k.Lines({"G90 G0 X0 Y0 Z10", "G81 X1 Y1 Z-1 R1"});
    EXPECT_EQ(k.V(kprefix), 1); // the repeat count defaults to one

    // K of an incremental arc in the XZ plane is a centre offset, not a repeat count
    FrontStages arc;
    // Taken as a repeat count, K3 would leave the position at 10 + 2 x 10 = 30 instead of 10.
    arc.Lines({"G90 G0 X0 Y0 Z0", "G91 G18 G2 X10 Z0 I5 K3"});
    EXPECT_TRUE(arc.Errors().empty());
    EXPECT_EQ(arc.h.Abs.last_x, 10);

    FrontStages p;
    // Under G16, X is a radius and Y an angle, so 10 at 90 degrees is the point (0, 10).
    p.Lines({"G90 G16 G1 X10 Y90"});
    EXPECT_NEAR(p.V(xPrefix), 0, 1e-9);
    EXPECT_NEAR(p.V(yPrefix), 10, 1e-9);
    FrontStages q;
    // With G91 the polar distance starts at the current point: (5, 5) plus 10 at 0 degrees is (15,
    // 5).
    q.Lines({"G90 G15 G1 X5 Y5", "G91 G16 X10 Y0"});
    EXPECT_NEAR(q.V(xPrefix), 15, 1e-9);
    EXPECT_NEAR(q.V(yPrefix), 5, 1e-9);
}

// A clockwise arc has a positive angle, a counter-clockwise one a negative. For a half circle of
// radius 5 the centre sits 0.001 off the chord, which takes 2 x atan(0.001 / 5) = 0.023 degrees
// from 180 and leaves 179.977. A negative R puts the centre on the other side, gives 180.023 and
// stays negative in the record. The flat case spans 2 x asin(13.09 / 3000) = 0.5 degrees. The bad
// end point lies 11.18 from the centre, the start only 5.
TEST(CNCABS, ArcsByRadiusAndByCentre) {
    const struct {
        std::vector<std::string> lines; // from (0, 0, 0)
        double I, J, K, angle, radius;
        int motion;
        std::string error; // error_string of the only error, or empty
    } cases[] = {
        {{"G17 G2 X10 Y0 R5"}, 5, -0.001, 0, 179.977, 5, 2, ""},
        {{"G17 G2 X10 Y0 R-5"}, 5, 0.001, 0, 180.023, -5, 2, ""},
        {{"G17 G3 X10 Y0 R5"}, 5, 0.001, 0, -179.977, 5, 3, ""},
        {{"G17 G2 X0 Y0 I5 J0"}, 5, 0, 0, 360, 5, 2, ""},
        {{"G17 G3 X0 Y0 I5 J0"}, 5, 0, 0, -360, 5, 3, ""},
        {{"G17 G2 X5 Y5 I5 J0"}, 5, 0, 0, 90, 5, 2, ""},
        {{"G17 G2 X26.18 Y0 R3000"}, 13.09, -2999.97, 0, 0.5, 3000, 1, ""}, // flat: run as a line
        {{"G18 G2 X10 Z0 R5"}, 5, 0, 0.001, -179.977, 5, 3, ""},            // G2 in XZ runs as G3
        {{"G19 G2 Y0 Z10 J5 K0"}, 0, 5, 0, 0, 0, 2, "Bad ARC End Point"},
        {{"G19 G2 Y10 Z0 J5 K0"}, 0, 5, 0, 180, 5, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        FrontStages s;
        s.Line("G90 G0 X0 Y0 Z0");
        s.Lines(c.lines);
        if (!c.error.empty()) {
            ASSERT_EQ(s.Errors().size(), 1u);
            EXPECT_EQ(s.Errors()[0].error_string, c.error);
            // The numbers of an error case are placeholders, so they are not compared.
            continue;
        }
        EXPECT_TRUE(s.Errors().empty());
        // This tolerance is wider than the 0.001 shift of the centre; the angle below is what
        // tells the two sides apart.
        EXPECT_NEAR(s.V(iprefix), c.I, 0.01);
        EXPECT_NEAR(s.V(jPrefix), c.J, 0.01);
        EXPECT_NEAR(s.V(kprefix), c.K, 0.01);
        EXPECT_NEAR(s.V(arcAngle), c.angle, 0.001);
        EXPECT_NEAR(s.V(arcRadius), c.radius, 1e-9);
        EXPECT_TRUE(s.Ops().Changed[arcRadius]);
        EXPECT_EQ(s.Ops().groups[group01], c.motion);
    }
}

TEST(CNCABS, HalfCircleCentreSitsAThousandthOffTheChord) {
    FrontStages s;
    s.Lines({"G90 G0 X0 Y0 Z0", "G2 X10 Y0 R5"});
    EXPECT_NEAR(s.V(iprefix), 5, 1e-9);
    EXPECT_NEAR(s.V(jPrefix), -0.001, 1e-6);
}

// A chord of 10 needs a radius of at least 5, so R4 cannot reach the end point. With I5 the start
// is 5 from the centre and the end at X1 only 4, so no single circle holds both. The R of G68 is
// an angle and is not checked as a radius.
TEST(CNCABS, ArcErrors) {
    const struct {
        std::string line;
        std::vector<std::string> errors;
    } cases[] = {
        {"G2 X10 Y0 R4", {"Invalid Radius"}},
        {"G2 X10 Y0 R0.04", {"Invalid Radius"}},
        {"G2 X10 Y0 R30001", {"Invalid Radius"}},
        {"G2 X1 Y0 I5 J0", {"Bad ARC End Point"}},
        {"G2 X1 Y0 I0.001 J0", {"Invalid Radius", "Bad ARC End Point"}}, // both checks report
        {"G68 X0 Y0 R10", {}},
        {"G18 G2 X10 Z0 R5", {}},
    };
    FrontStages s;
    s.Line("G90 G0 X0 Y0 Z0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        s.h.ClearErrors();
        // Kept for comparison: an arc refused because of its R must not leave a half-worked centre
        // in the record.
        const long double iBefore = s.Ops().Values[iprefix];
        s.Line(c.line);
        std::vector<std::string> got;
        for (const auto& e : s.Errors()) {
            got.push_back(e.error_string);
            EXPECT_EQ(e.error_message, e.error_string);
        }
        EXPECT_EQ(got, c.errors);
        if (!c.errors.empty() && c.line.find('R') != std::string::npos) {
            EXPECT_EQ(s.Ops().Values[iprefix], iBefore); // no new centre
        }
        // All cases share one set of stages, so plane, rotation and position are put back;
        // otherwise the G18 or G68 of one case would alter the next.
        s.Line("G90 G17 G69 G0 X0 Y0 Z0");
    }
    // rotation on and an arc outside the XY plane
    s.h.ClearErrors();
    s.Lines({"G68 X0 Y0 R10", "G18 G2 X10 Z0 R5"});
    ASSERT_EQ(s.Errors().size(), 1u);
    EXPECT_EQ(s.Errors()[0].error_string, "Rotation error");
    EXPECT_EQ(s.Errors()[0].error_message, "Cannot rotate arcs in current plane");
}

TEST(CNCABS, ArcErrorsShowTheirBoxWhenAsked) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Invalid Radius").Message("Bad ARC End Point");
    FrontStages s;
    s.h.Abs.SetShowErrorDialogueBox(true);
    // The third line goes back to the origin, so that the second arc fails on its end point alone.
    // Each error takes one queued answer, and none may be left over.
    s.Lines({"G90 G0 X0 Y0 Z0", "G2 X10 Y0 R4", "G90 G0 X0 Y0", "G2 X1 Y0 I5 J0"});
    EXPECT_EQ(dialogs.Pending(), 0u);
    // Makes the position unknown again, which the incremental error needs. No answer is queued for
    // it, as no box may open.
    s.h.Abs.Reset();
    s.Line("G91 G1 X5"); // reported through the event only
    EXPECT_EQ(s.Errors().back().error_string, "(G91) Incremental Error");
}

// The group value is a sum of two flags: M70 sets 1 and M71 sets 2, giving 3; M80 takes away 1 and
// M81 takes away 2. With block skip on, the slashed M81 has no effect and the value stays 2.
TEST(CNCABS, MirrorCodesAndBlockSkip) {
    FrontStages s;
    s.Line("M70");
    EXPECT_EQ(s.Ops().groups[group22], 1);
    s.Line("M71");
    EXPECT_EQ(s.Ops().groups[group22], 3);
    s.Line("M80");
    EXPECT_EQ(s.Ops().groups[group22], 2);
    s.h.SetBlockSkip(true);
    s.Line("/M81");
    EXPECT_EQ(s.Ops().groups[group22], 2);
    s.h.SetBlockSkip(false);
    s.Line("/M81");
    EXPECT_EQ(s.Ops().groups[group22], 0);
}

TEST(CNCABS, CylinderWrapModeIsModal) {
    FrontStages s;
    // The word that is not zero names the axis and gives the radius, here Y with 20. A lone zero
    // word, as in G107 X0 further down, switches the wrap off.
    s.Line("G107 X0 Y20");
    EXPECT_EQ(s.h.Abs.CylinderWrapMode(), YCylinderMode);
    EXPECT_EQ(s.Ops().CylinderRad, 20);
    EXPECT_EQ(s.Ops().CylinderMode, YCylinderMode);
    s.Line("G90 G1 Y10");
    EXPECT_EQ(s.Ops().CylinderMode, YCylinderMode);
    s.Line("G107 Z30");
    EXPECT_EQ(s.h.Abs.CylinderWrapMode(), ZCylinderMode);
    s.Line("G107 X0");
    EXPECT_EQ(s.h.Abs.CylinderWrapMode(), CylinderModeOff);
    s.Line("G107 X15");
    s.h.Abs.Reset();
    s.Line("G90 G1 X1 Y1 Z1");
    EXPECT_EQ(s.Ops().CylinderMode, CylinderModeOff);
}

TEST(CNCABS, DirectivesAndNonModalLinesKeepTheirPositions) {
    FrontStages s;
    s.Line("G90 G1 X1 Y1 Z1");
    EXPECT_FALSE(s.Line("[BILLET X100 Y80 Z20]"));
    EXPECT_EQ(s.h.Abs.last_x, 1);
    EXPECT_FALSE(s.Line("G92 X0 Y0"));
    EXPECT_EQ(s.h.Abs.last_x, 1);
    // The X of a dwell is a time, so it stays 1.5 as given.
    EXPECT_FALSE(s.Line("G4 X1.5"));
    EXPECT_EQ(s.V(xPrefix), 1.5);
    // The two reference returns differ only in Z: the line converts with Z5 and gives false when
    // all three words are 0.
    EXPECT_TRUE(s.Line("G28 X0 Y0 Z5"));
    EXPECT_FALSE(s.Line("G28 X0 Y0 Z0"));
}

} // namespace
