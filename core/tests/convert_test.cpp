/*
 * Checks the conversions between program values, machine millimetres and motor counts, in both
 * directions. The fixture owns the machine definition and gives its address to the converter,
 * which reads the scales at each call, so a test can change a scale or direction and convert again
 * at once. Offsets live in the converter and scales in the definition, so the two steps are tested
 * apart. Whole blocks, the quick forms on a position and the static one-axis forms are compared by
 * the same numbers. Values not given must come through as marks, neither shifted nor scaled.
 */
#include "core/convert.h"

#include <gtest/gtest.h>

#include "core/Read_Machinedata_file.h"

namespace {

class Convert : public ::testing::Test {
protected:
    // Members are built in declaration order, so def is complete before conv receives its address;
    // keep def declared above conv.
    Convert() : conv(&def) {
        TFeed& f = def.Feed;
        // These act as counts per millimetre: 1.5 mm on Z gives 1.5 * 400 = 600 counts before the
        // direction sign. X has the coarse scale 2 so that quarter millimetres land on half
        // counts, which the rounding test needs.
        f.MMPerStepX = 2;
        f.MMPerStepY = 400;
        f.MMPerStepZ = 400;
        f.MMPerStepIV = 100;
        f.MMPerStepF = 200;
        f.MMPerStepMul = 1;
        f.MotorDirX = -1;
        f.MotorDirY = 1;
        f.MotorDirZ = -1;
        f.MotorDirIV = 1;
    }
    // The sums differ per axis, so an offset applied to the wrong one shows up: X moves by -95, Y
    // by -53 and Z, with the tool length, by -29.
    void SetOffsets() {
        conv.xOffset = -100;
        conv.yOffset = -50;
        conv.zOffset = -80;
        conv.G92XOffset = 5;
        conv.G92YOffset = -3;
        conv.G92ZOffset = 1;
        conv.ToolZ_offset = 50;
        conv.IVOffset = 10;
    }

    TRead_Machinedata_file def;
    TConvert conv;
};

TEST_F(Convert, StartsWithNoOffsets) {
    TCNC_data in;
    in.X = 1;
    in.Z = 2;
    in.IV = -3;
    TCNC_data out;
    conv.ToMachineCoOrds(in, out);
    EXPECT_EQ(out.X, 1);
    EXPECT_EQ(out.Z, 2);
    EXPECT_EQ(out.IV, -3);
    EXPECT_EQ(out.Y, NotGivenReal);
}

TEST_F(Convert, ProgramToMachineShiftsEveryAxisAndTheArcCentre) {
    SetOffsets();
    TCNC_data in;
    in.X = 10;
    in.Z = -5;
    in.I = 2;
    in.J = 4;
    in.K = 0;
    in.IV = -90;
    in.F = 300;
    in.R = 7;
    in.G = 2;
    in.Misc_Message = "kept";
    const TCNC_data before = in;
    TCNC_data out;
    conv.ToMachineCoOrds(in, out);

    EXPECT_DOUBLE_EQ(out.X, 10 - 100 + 5);
    EXPECT_EQ(out.Y, NotGivenReal); // not given stays not given
    EXPECT_DOUBLE_EQ(out.Z, -5 - 80 + 1 + 50);
    EXPECT_DOUBLE_EQ(out.I, 2 - 100 + 5);
    EXPECT_DOUBLE_EQ(out.J, 4 - 50 - 3);
    EXPECT_DOUBLE_EQ(out.K, 0 - 80 + 1 + 50); // the tool length travels on K as on Z
    // The IV offset widens the angle away from zero, so its sign follows the angle: -90 - 10 =
    // -100 here, and 90 + 10 = 100 below.
    EXPECT_DOUBLE_EQ(out.IV, -100);
    EXPECT_EQ(out.F, 300);
    EXPECT_EQ(out.R, 7);
    EXPECT_EQ(out.G, 2);
    EXPECT_EQ(out.Misc_Message, "kept");
    EXPECT_EQ(in.X, before.X); // the input is not changed

    in.IV = 90;
    conv.ToMachineCoOrds(in, out);
    EXPECT_DOUBLE_EQ(out.IV, 100);
}

TEST_F(Convert, MachineToProgramIsTheInverse) {
    SetOffsets();
    // The angles lie on both sides of zero because the IV offset changes sign there: 0.5 becomes
    // 10.5 and must return as 0.5, and zero must survive as well.
    const double ivs[] = {-90, -0.5, 0, 0.5, 90, 350};
    for (double iv : ivs) {
        TCNC_data in;
        in.X = 12.5;
        in.Y = -7;
        in.Z = 3;
        in.I = 1;
        in.J = 2;
        in.K = -4;
        in.IV = iv;
        TCNC_data back;
        conv.ToMachineCoOrds(in, back);
        conv.FromMachineCoOrds(back);
        EXPECT_DOUBLE_EQ(back.X, 12.5) << iv;
        EXPECT_DOUBLE_EQ(back.Y, -7) << iv;
        EXPECT_DOUBLE_EQ(back.Z, 3) << iv;
        EXPECT_DOUBLE_EQ(back.I, 1) << iv;
        EXPECT_DOUBLE_EQ(back.J, 2) << iv;
        EXPECT_DOUBLE_EQ(back.K, -4) << iv;
        EXPECT_DOUBLE_EQ(back.IV, iv) << iv;

        TXYZPos pos{12.5, -7, 3, iv};
        // The quick forms overwrite pos, so it holds machine values between the two calls: Z goes
        // from 3 to -26 and back.
        conv.ToMachineCoordsQuick(pos);
        EXPECT_DOUBLE_EQ(pos.Z, 3 - 80 + 1 + 50);
        conv.FromMachineCoOrdsQuick(pos);
        EXPECT_DOUBLE_EQ(pos.X, 12.5) << iv;
        EXPECT_DOUBLE_EQ(pos.Z, 3) << iv;
        EXPECT_DOUBLE_EQ(pos.IV, iv) << iv;
    }
    TCNC_data unknown; // values not given stay so both ways
    conv.FromMachineCoOrds(unknown);
    EXPECT_EQ(unknown.X, NotGivenReal);
    EXPECT_EQ(unknown.IV, NotGivenReal);
}

TEST_F(Convert, MillimetresToCountsRoundHalvesToEvenWithTheMotorDirection) {
    // At 2 counts per millimetre these lengths fall on a half: 1.25 gives 2.5 and rounds to 2,
    // 1.75 gives 3.5 and rounds to 4, 0.25 gives 0.5 and rounds to 0. Rounding away from zero
    // would give 3, 4 and 1.
    const struct {
        double mm;
        int32_t dir;
        int32_t counts;
    } cases[] = {{1.25, -1, -2}, {1.75, -1, -4}, {1.25, 1, 2}, {1.75, 1, 4}, {-1.25, 1, -2}, {0.25, 1, 0}};
    for (const auto& c : cases) {
        def.Feed.MotorDirX = c.dir;
        TCNC_data in;
        in.X = c.mm;
        in.I = c.mm;
        // Both radii take the scale and the direction of X, so with direction -1 a positive radius
        // becomes a negative count.
        in.R = c.mm;
        in.arcRadius = c.mm;
        TControl_data out;
        conv.ToMachineUnits(in, out);
        EXPECT_EQ(out.X, c.counts) << c.mm << " dir " << c.dir;
        EXPECT_EQ(out.I, c.counts);
        EXPECT_EQ(out.R, c.counts);
        EXPECT_EQ(out.arcRadius, c.counts);

        TXYZPos pos{c.mm, 0, 0, 0};
        conv.ToMachineUnitsQuick(pos);
        EXPECT_EQ(pos.X, c.counts);
    }
}

TEST_F(Convert, BlockToCountsMarksValuesNotGivenAndCopiesTheWords) {
    TCNC_data in;
    in.Z = 1.5;
    in.K = -2;
    in.IV = 45;
    in.F = 1200;
    in.G = 3;
    in.M = 8;
    in.S = 2000;
    in.T = 4;
    in.H = 4;
    in.LineNumber = 17;
    in.arcAngle = -90.5;
    TControl_data out;
    out.IVAxisCommanded = true;
    conv.ToMachineUnits(in, out);
    EXPECT_EQ(out.X, NotGivenCount);
    EXPECT_EQ(out.Y, NotGivenCount);
    EXPECT_EQ(out.I, NotGivenCount);
    EXPECT_EQ(out.J, NotGivenCount);
    EXPECT_EQ(out.R, NotGivenCount);
    // K shares the scale and direction of Z: 1.5 * 400 * -1 = -600 and -2 * 400 * -1 = 800.
    EXPECT_EQ(out.Z, -600);
    EXPECT_EQ(out.K, 800);
    EXPECT_EQ(out.IV, 4500);
    EXPECT_EQ(out.F, 4000); // 1200 mm/min at 200 counts per mm: counts per second
    EXPECT_EQ(out.G, 3);
    EXPECT_EQ(out.M, 8);
    EXPECT_EQ(out.S, 2000);
    EXPECT_EQ(out.T, 4);
    EXPECT_EQ(out.H, 4);
    EXPECT_EQ(out.LineNumber, 17);
    EXPECT_DOUBLE_EQ(out.arcAngle, -90.5);
    EXPECT_TRUE(out.IVAxisCommanded);

    // The feed is also divided by 60, so its mark gets a check of its own; out still holds 4000
    // from the first call and must be overwritten.
    in.F = NotGivenReal;
    conv.ToMachineUnits(in, out);
    EXPECT_EQ(out.F, NotGivenCount);
}

TEST_F(Convert, CountsToMillimetresIsTheInverse) {
    for (double mul : {1.0, 4.0}) {
        def.Feed.MMPerStepMul = mul;
        // Each value is a whole number of counts at both multipliers, so rounding loses nothing
        // and the way back is exact: at multiplier 1, X gives 25 and Y gives 12100.
        TXYZPos mm{-12.5, 30.25, -7.5, 90};
        TCNC_data block;
        block.X = mm.X;
        block.Y = mm.Y;
        block.Z = mm.Z;
        block.IV = mm.IV;
        block.F = 1200;
        TControl_data counts;
        conv.ToMachineUnits(block, counts);

        // FromMachineUnits converts in place, so the counts are first widened to double to leave
        // room for fractions of a millimetre.
        TXYZ_Data back{double(counts.X), double(counts.Y), double(counts.Z), double(counts.IV),
                       double(counts.F)};
        conv.FromMachineUnits(back);
        EXPECT_DOUBLE_EQ(back.X, -12.5) << mul;
        EXPECT_DOUBLE_EQ(back.Y, 30.25) << mul;
        EXPECT_DOUBLE_EQ(back.Z, -7.5) << mul;
        EXPECT_DOUBLE_EQ(back.IV, 90) << mul;
        EXPECT_DOUBLE_EQ(back.F, 1200) << mul;

        TXYZPos pos = mm;
        conv.ToMachineUnitsQuick(pos);
        conv.FromMachineUnitsQuick(pos);
        EXPECT_DOUBLE_EQ(pos.X, -12.5) << mul;
        EXPECT_DOUBLE_EQ(pos.Z, -7.5) << mul;
    }
}

// A link's own moves (home, tool change, probe) take one axis at a time: the same counts as a block's,
// motor direction included, and the same millimetres back.
TEST_F(Convert, OneAxisPositionGivesTheCountsOfABlock) {
    def.Feed.MotorDirY = -1;
    for (double mul : {1.0, 4.0}) {
        def.Feed.MMPerStepMul = mul;
        TCNC_data block;
        block.X = -12.5;
        block.Y = -0.5;
        block.Z = -7.25;
        block.IV = 90;
        TControl_data counts;
        conv.ToMachineUnits(block, counts);
        const struct {
            TMachineAxis axis;
            double mm;
            int32_t counts;
        } axes[] = {{TMachineAxis::X, block.X, counts.X},
                    {TMachineAxis::Y, block.Y, counts.Y},
                    {TMachineAxis::Z, block.Z, counts.Z},
                    {TMachineAxis::IV, block.IV, counts.IV}};
        for (const auto& a : axes) {
            EXPECT_EQ(TConvert::AxisToCounts(def.Feed, a.axis, a.mm), a.counts) << a.mm << " mul " << mul;
            EXPECT_DOUBLE_EQ(TConvert::AxisFromCounts(def.Feed, a.axis, a.counts), a.mm) << mul;
            EXPECT_EQ(TConvert::AxisToCounts(def.Feed, a.axis, NotGivenReal), NotGivenCount);
        }
        // -0.5 * 400 * -1 = 200, so the multipliers 1 and 4 give 200 and 800.
        EXPECT_EQ(counts.Y, 200 * mul) << "a reversed Y takes its home inside the travel to plus counts";
    }
}

TEST_F(Convert, ToImperialDividesFeedAndEndPointOnly) {
    TCNC_data d;
    d.F = 254;
    d.X = 25.4;
    d.Y = -50.8;
    d.Z = 0;
    d.I = 25.4;
    d.IV = 25.4;
    TConvert::ToImperial(d);
    EXPECT_DOUBLE_EQ(d.F, 10);
    EXPECT_DOUBLE_EQ(d.X, 1);
    EXPECT_DOUBLE_EQ(d.Y, -2);
    EXPECT_DOUBLE_EQ(d.Z, 0);
    EXPECT_DOUBLE_EQ(d.I, 25.4);
    EXPECT_DOUBLE_EQ(d.IV, 25.4);
}

} // namespace
