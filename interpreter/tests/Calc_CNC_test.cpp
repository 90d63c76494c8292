/*
 * Checks the stage that turns a converted record into a finished block, with mirror, rotation,
 * scale and cylinder wrap applied. Most tests run a short program through the whole pipeline and
 * look at the blocks that come out. The others drive the stage directly: Convert puts one record
 * into the store, and Get_data takes it out as a block, asking for the next record through the
 * notify when the store is empty. Stopping it, reaching the end of the program or getting nothing
 * keeps Get_data from giving blocks until the stage is started or reset.
 */
#include "interpreter/Calc_CNC.h"

#include "interpreter/PipelineHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Marks a coordinate that the block does not carry, which differs from a coordinate of 0.
constexpr double NG = NotGivenReal;

// The last block a program gives before its end block.
TCNC_data LastBlock(const std::string& program, int32_t ivAxis = 0) {
    // Lines before the last only set up state; their blocks are not looked at. The block wanted is
    // the second from the end, because the end of the program adds an EndOfFile block.
    TPipelineHarness h;
    h.SetUpGeneral(0, 0, 1e9, 1e9, 1e9, 0, ivAxis);
    h.SetProgramText(program);
    const std::vector<TCNC_data> blocks = h.RunProgram();
    // The text after the check is built only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(h.Errors().empty()) << h.Errors().front().error_string;
    EXPECT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks.back().G, EndOfFile);
    // A failed EXPECT does not return, so the size is tested again to keep the index from going
    // below zero.
    return blocks.size() >= 2 ? blocks[blocks.size() - 2] : TCNC_data();
}

// Each case pairs a program with a check of its last block. The positions, angles and lengths
// expected are in millimetres and degrees whatever the program's units.
TEST(CalcCNC, BlocksOfTheLinesExamples) {
    const struct {
        std::string program;
        std::function<void(const TCNC_data&)> check;
    } cases[] = {
        {"F200",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, fnc_noOperation);
             EXPECT_EQ(d.F, 200);
             // A line with only a feed must not look like a move, so all three axes stay not
             // given.
             EXPECT_EQ(d.X, NG);
             EXPECT_EQ(d.Y, NG);
             EXPECT_EQ(d.Z, NG);
         }},
        {"G4 X1.5",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, fnc_dwell);
             // X of a dwell is in seconds and the block carries milliseconds: 1.5 x 1000 = 1500. P
             // is already in milliseconds, so P250 in the next case stays 250.
             EXPECT_DOUBLE_EQ(d.X, 1500);
         }},
        {"G4 P250",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, fnc_dwell);
             EXPECT_EQ(d.X, 250);
         }},
        {"G20\nG4 X2", [](const TCNC_data& d) { EXPECT_DOUBLE_EQ(d.X, 2000); }},
        {"M70\nG4 X1.5", [](const TCNC_data& d) { EXPECT_DOUBLE_EQ(d.X, 1500); }}, // a time is never mirrored
        {"[BILLET X100 Y80 Z20]",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, BilletDef);
             EXPECT_EQ(d.X, 100);
             EXPECT_EQ(d.Y, 80);
             EXPECT_EQ(d.Z, 20);
         }},
        {"[EDGEMOVE X1 Y2 Z3]",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, EdgeMove);
             EXPECT_EQ(d.Z, 3);
         }},
        {"[TOOLDEF T2 D6 L30]",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, ToolDef);
             EXPECT_EQ(d.T, 2);
             // A tool definition has no fields of its own in the block: the diameter D travels in
             // X and the length L in Z.
             EXPECT_EQ(d.X, 6);
             EXPECT_EQ(d.Z, 30);
         }},
        {"G20\n[TOOLDEF T3 D0.25 L2]",
         [](const TCNC_data& d) {
             // Inches are converted here too: 0.25 x 25.4 = 6.35 and 2 x 25.4 = 50.8.
             EXPECT_DOUBLE_EQ(d.X, 6.35);
             EXPECT_DOUBLE_EQ(d.Z, 50.8);
         }},
        {"[CLEAR]", [](const TCNC_data& d) { EXPECT_EQ(d.G, ClearMessage); }},
        {"[STEP]", [](const TCNC_data& d) { EXPECT_EQ(d.G, StepDef); }},
        {"[NOSTEP]", [](const TCNC_data& d) { EXPECT_EQ(d.G, NoStepDef); }},
        {"? Check the tool",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, ShowQuestion);
             // The leading sign and the space after it are not part of the message.
             EXPECT_EQ(d.Misc_Message, "Check the tool");
         }},
        {"! Roughing",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, ShowExclimation);
             EXPECT_EQ(d.Misc_Message, "Roughing");
         }},
        {"G55",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, 55);
             // The code is both the block's G and the work offset in force from then on.
             EXPECT_EQ(d.Offset, 55);
         }},
        {"G922", [](const TCNC_data& d) { EXPECT_EQ(d.G, fnc_floatingDatumCancel); }},
        {"G95", [](const TCNC_data& d) { EXPECT_EQ(d.G, fnc_perRPMfeed); }},
        {"G92 X1 Y2",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, fnc_floatingDatum);
             EXPECT_EQ(d.X, 1);
             EXPECT_EQ(d.Y, 2);
             EXPECT_EQ(d.Z, NG);
         }},
        {"G90 G0 X0 Y0 Z0\nG28 X0 Y0 Z5", [](const TCNC_data& d) { EXPECT_EQ(d.G, fnc_gotoReference); }},
        {"G90 G1 X1 Y2 F100 S1000 M3 T2 H3 G43",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, 1);
             EXPECT_EQ(d.S, 1000);
             EXPECT_EQ(d.M, 3);
             EXPECT_EQ(d.T, 2);
             EXPECT_EQ(d.H, 3);
             EXPECT_EQ(d.LengthOffset, 43);
             // The line names no work offset or plane, so the block carries the defaults, 54 and
             // 17. Z was not programmed and stays not given.
             EXPECT_EQ(d.Offset, 54);
             EXPECT_EQ(d.Z, NG);
             EXPECT_FALSE(d.Skip);
             EXPECT_EQ(d.Plane, 17);
         }},
        {"G90 G1 X1 M3\nX2",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.M, NotGivenWord); // M only on the line that gives it
             EXPECT_EQ(d.T, NotGivenWord);
             EXPECT_EQ(d.LengthOffset, NotGivenWord);
         }},
        {"/G1 X5", [](const TCNC_data& d) { EXPECT_TRUE(d.Skip); }},
        {"G90 G0 X0 Y0 Z0\nG17 G2 X10 Y0 R5",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, 2);
             EXPECT_NEAR(d.I, 5, 1e-9);
             EXPECT_NEAR(d.J, -0.001, 1e-6);
             EXPECT_EQ(d.K, 0);
             EXPECT_NEAR(static_cast<double>(d.arcAngle), 179.977, 0.001);
             EXPECT_EQ(d.arcRadius, 5);
         }},
        {"M70\nG90 G1 X10 Y5",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.X, -10);
             EXPECT_EQ(d.Y, 5);
         }},
        {"G90 G0 X0 Y0 Z0\nM70\nG2 X10 Y0 R5",
         [](const TCNC_data& d) {
             // Mirroring one axis turns the sense of an arc round: G2 becomes G3, the angle
             // changes sign and the centre moves from 5 to -5.
             EXPECT_EQ(d.G, 3);
             EXPECT_EQ(d.X, -10);
             EXPECT_NEAR(d.I, -5, 1e-9);
             EXPECT_NEAR(static_cast<double>(d.arcAngle), -179.977, 0.001);
         }},
        {"G90 G0 X0 Y0 Z0\nM70\nM71\nG2 X10 Y0 R5",
         [](const TCNC_data& d) {
             // Two mirrors together are a half turn, which keeps the sense. The arc stays G2 with
             // a positive angle, and only the centre's small offset changes sign, from -0.001 to
             // 0.001.
             EXPECT_EQ(d.G, 2);
             EXPECT_EQ(d.X, -10);
             EXPECT_NEAR(d.J, 0.001, 1e-6);
             EXPECT_NEAR(static_cast<double>(d.arcAngle), 179.977, 0.001);
         }},
        {"G68 X0 Y0 R90\nG90 G1 X10 Y0",
         [](const TCNC_data& d) {
             // The point (10, 0) turned by 90 degrees about the origin is (0, 10).
             EXPECT_NEAR(d.X, 0, 1e-9);
             EXPECT_NEAR(d.Y, 10, 1e-9);
         }},
        {"G90 G0 X0 Y0\nG68 R90\nG1 X10 Y0", // no centre given: about the current position
         [](const TCNC_data& d) {
             EXPECT_NEAR(d.X, 0, 1e-9);
             EXPECT_NEAR(d.Y, 10, 1e-9);
         }},
        {"G90 G0 X5 Y5\nG68 X5 Y5 R90\nG2 X15 Y5 I5 J0",
         [](const TCNC_data& d) {
             EXPECT_NEAR(d.X, 5, 1e-9);
             EXPECT_NEAR(d.Y, 15, 1e-9);
             EXPECT_NEAR(d.I, 5, 1e-9); // the centre (10, 5) turned about (5, 5)
             EXPECT_NEAR(d.J, 10, 1e-9);
         }},
        {"G68 X0 Y0 R30",
         [](const TCNC_data& d) {
             EXPECT_EQ(d.G, fnc_RotationOn);
             EXPECT_EQ(d.R, 30);
         }},
        {"G51 X0 Y0 Z0 I2 J2 K1\nG90 G1 X5 Y5 Z-1",
         [](const TCNC_data& d) {
             // Each axis has its own factor: X and Y double while Z, with a factor of 1, keeps -1.
             EXPECT_DOUBLE_EQ(d.X, 10);
             EXPECT_DOUBLE_EQ(d.Y, 10);
             EXPECT_DOUBLE_EQ(d.Z, -1);
         }},
        {"G90 G0 X0 Y0 Z0\nG51 X0 Y0 Z0 I2 J2 K1\nG2 X10 Y0 R5",
         [](const TCNC_data& d) {
             EXPECT_DOUBLE_EQ(d.X, 20);
             EXPECT_NEAR(d.I, 10, 1e-6);
             // The programmed R5 must grow with the arc to 5 x 2 = 10, or radius and end point
             // would no longer belong to one circle.
             EXPECT_NEAR(static_cast<double>(d.arcRadius), 10, 1e-3); // follows the scaled arc
         }},
        {"G51 X0 Y0 Z0 I2 J2 K1\nG50\nG90 G1 X5 Y5", [](const TCNC_data& d) { EXPECT_EQ(d.X, 5); }},
        {"G107 Y20",
         [](const TCNC_data& d) {
             // This line only sets the wrap radius of 20. Its Y is no position and must not move
             // the axis.
             EXPECT_EQ(d.Y, NG);
             EXPECT_EQ(d.IV, NG);
         }},
        {"G107 Y20\nG90 G1 Y31.4159",
         [](const TCNC_data& d) {
             // The length along the surface becomes an angle: 31.4159 / (2 x pi x 20) is a quarter
             // of the circumference, so 90 degrees. The linear word is then removed, as the rotary
             // axis has taken over its movement.
             EXPECT_NEAR(d.IV, 90, 0.001);
             EXPECT_EQ(d.Y, NG);
             EXPECT_EQ(d.CylinderMode, YCylinderMode);
         }},
        {"G107 Z10\nG90 G1 Z15.70796",
         [](const TCNC_data& d) {
             EXPECT_NEAR(d.IV, 90, 0.001);
             EXPECT_EQ(d.Z, NG);
         }},
        {"G107 Y20\nG107 X0\nG90 G1 X0 Y31.4159",
         [](const TCNC_data& d) {
             // With the wrap switched off, the same Y is an ordinary length again and no angle is
             // given.
             EXPECT_EQ(d.Y, 31.4159);
             EXPECT_EQ(d.IV, NG);
         }},
        {"G107 X0", [](const TCNC_data& d) { EXPECT_EQ(d.X, NG); }}, // switching off moves nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        c.check(LastBlock(c.program));
    }
}

// A work-offset or feed-mode code beside a move is selected before the move: its own block first
// (feed mode, then work offset), then the move with the line's other words.
TEST(CalcCNC, CodesBesideAMoveComeFirstAsBlocksOfTheirOwn) {
    TPipelineHarness h;
    h.SetUpGeneral(0, 0, 1e9, 1e9, 1e9, 0, 0);
    h.SetProgramText("G0 X0 Y0 Z5\nG55 G0 X10 Y10 M3 S1000\nG95 G54 G1 X20 F0.2\nG94 F100\nG56\n");
    const std::vector<TCNC_data> blocks = h.RunProgram();
    ASSERT_TRUE(h.Errors().empty()) << h.Errors().front().error_string;
    const struct {
        int32_t line, g;
        double x;
        int32_t m, s;
    } expected[] = {
        {1, 0, 0, NotGivenWord, -1}, // -1: S not looked at
        {2, 55, NG, NotGivenWord, NotGivenWord},
        {2, 0, 10, 3, 1000},
        {3, fnc_perRPMfeed, NG, NotGivenWord, NotGivenWord},
        {3, 54, NG, NotGivenWord, NotGivenWord},
        {3, 1, 20, NotGivenWord, 1000},
        {4, fnc_perMinFeed, NG, NotGivenWord, 1000}, // no move: the code is the line's own block
        {5, 56, NG, NotGivenWord, 1000},
    };
    // One more than the table, for the end block. It stops the test on a mismatch, since the loop
    // reads the blocks by index.
    ASSERT_EQ(blocks.size(), std::size(expected) + 1);
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        const TCNC_data& b = blocks[k];
        EXPECT_EQ(b.LineNumber, expected[k].line);
        EXPECT_EQ(b.G, expected[k].g);
        EXPECT_EQ(b.X, expected[k].x);
        EXPECT_EQ(b.M, expected[k].m);
        if (expected[k].s != -1) EXPECT_EQ(b.S, expected[k].s);
    }
    EXPECT_EQ(blocks[1].Offset, 55);
    EXPECT_EQ(blocks[2].Offset, 55);
    EXPECT_EQ(blocks[4].Offset, 54);
    EXPECT_EQ(blocks[5].F, 0.2);
    EXPECT_EQ(blocks.back().G, EndOfFile);
}

TEST(CalcCNC, FourthAxisWord) {
    // The setting chooses which word feeds the fourth axis: 1 takes A10, 2 takes B20, 3 takes C30,
    // and 0 takes none. The values are ten times the setting, so a wrong choice shows in the
    // number.
    for (int32_t axis : {1, 2, 3, 0}) {
        SCOPED_TRACE(axis);
        const TCNC_data d = LastBlock("G90 G1 A10 B20 C30", axis);
        EXPECT_EQ(d.IV, axis == 0 ? NG : axis * 10.0);
        EXPECT_EQ(d.A, NG);
    }
}

// The least a record needs to become a linear move in the XY plane. X equals the line number, so a
// block shows which record it came from.
TCNC_Groups Record(int32_t line) {
    TCNC_Groups r;
    r.Clear();
    r.groups[group01] = fnc_linear;
    r.groups[group02] = 17;
    r.Values[xPrefix] = line;
    // Only words marked as changed reach the block; a value without the mark is left out.
    r.Changed[xPrefix] = true;
    r.LineNumber = line;
    return r;
}

TEST(CalcCNC, StoreHoldsOneBlockAndNeverWaits) {
    TCalc_CNC calc;
    TCNC_Groups first = Record(1), second = Record(2);
    EXPECT_TRUE(calc.Convert(first));
    // A full store refuses the second record instead of overwriting the first. The caller has to
    // offer it again once Get_data has emptied the store.
    EXPECT_FALSE(calc.Convert(second)); // the block not yet taken is kept; no wait for it
    TCNC_data d;
    EXPECT_TRUE(calc.Get_data(d));
    EXPECT_EQ(d.X, 1);
    EXPECT_EQ(d.LineNumber, 1);
    EXPECT_TRUE(calc.Convert(second));
    EXPECT_TRUE(calc.Get_data(d));
    EXPECT_EQ(d.X, 2);
}

TEST(CalcCNC, StoppedEndAndNothingPulledAreNoBlock) {
    TCalc_CNC calc;
    int pulls = 0;
    TCNC_Groups next = Record(3);
    bool give = true;
    // The callback plays the stage before: when Get_data finds the store empty it calls this, and
    // Convert fills the store before the call returns. The record and the switch are captured by
    // reference, so the test can change them between calls.
    calc.SetOnNextNotify([&](void*) {
        ++pulls;
        if (give) calc.Convert(next);
    });

    TCNC_data d;
    d.X = 77;
    calc.SetStopped(true);
    EXPECT_FALSE(calc.Get_data(d)); // no stale block while stopped
    // Untouched, so the caller cannot take a failed call for a new block, and the source was not
    // even asked.
    EXPECT_EQ(d.X, 77);
    EXPECT_EQ(pulls, 0);
    EXPECT_FALSE(calc.DataThere());
    calc.SetStopped(false);

    EXPECT_TRUE(calc.Get_data(d));
    EXPECT_EQ(d.X, 3);
    // every delivery starts from the blank block
    next = Record(4);
    next.Changed[xPrefix] = false;
    next.Changed[fPrefix] = true;
    EXPECT_TRUE(calc.Get_data(d));
    EXPECT_EQ(d.X, NG);

    next = Record(-1); // the end of the program source
    EXPECT_FALSE(calc.Get_data(d));
    // Line number -1 is passed on to the caller although the call gives false; this is how the end
    // is told from a stop.
    EXPECT_EQ(d.LineNumber, -1);
    EXPECT_FALSE(calc.Get_data(d));

    calc.ResetStore();
    give = false;
    EXPECT_FALSE(calc.Get_data(d)); // nothing came
    // The count of -1 records that the source gave nothing. It persists, so the call below fails
    // even though a record could be had again, until ResetStore clears it.
    EXPECT_EQ(calc.StoreCount(), -1);
    give = true;
    next = Record(5);
    EXPECT_FALSE(calc.Get_data(d)); // until the next cycle start
    calc.ResetStore();
    EXPECT_TRUE(calc.Get_data(d));
    EXPECT_EQ(d.X, 5);
}

TEST(CalcCNC, CylinderWrapWithoutARadiusMovesNothing) {
    TCalc_CNC calc;
    std::vector<std::string> errors;
    calc.SetOnErrorEvent([&](void*, int32_t pos, const std::string& s, const std::string&) {
        errors.push_back(s);
        EXPECT_EQ(pos, 9);
    });
    TCNC_Groups ops = Record(9);
    ops.CylinderMode = XCylinderMode;
    // The angle is the length divided by the circumference, which is 0 for this radius. The stage
    // reports one error and drops the X word, so neither the linear nor the rotary axis moves.
    ops.CylinderRad = 0;
    TCNC_data d;
    d.CylinderMode = XCylinderMode;
    d.X = 10;
    calc.DoCylinderWrap(d, ops);
    EXPECT_EQ(d.X, NG);
    EXPECT_EQ(d.IV, NG);
    EXPECT_EQ(errors.size(), 1u);

    ops.CylinderRad = 10;
    // A quarter of the circumference of a cylinder of radius 10, about 15.708, so the angle must
    // be 90 degrees.
    d.X = 2 * std::numbers::pi * 10 / 4;
    calc.DoCylinderWrap(d, ops);
    EXPECT_NEAR(d.IV, 90, 1e-9);
    EXPECT_EQ(d.X, NG);
}

} // namespace
