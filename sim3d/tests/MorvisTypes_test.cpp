/*
 * Checks the small building blocks of the machine view, each test on its own objects. A model
 * part's numeric tag is decoded digit by digit into an action, which is both returned and left in
 * a shared variable. An axis start remembers one coordinate at construction, and later readings
 * compare the live object with it, so it must be created before the axis moves. The remaining
 * tests cover what a saved position copies and the numeric values that enumerations and shift
 * flags must keep.
 */
#include "sim3d/MorvisTypes.h"

#include "platform/scene/Objects.h"

#include <gtest/gtest.h>

#include <limits>

// The whole part of a tag is the path move and the first decimal the axis. With an axis, the
// second decimal is the axis type: 0.13 is axis 1, type 3. Without one, the second decimal is the
// part type and the third its detail: 0.023 is part 2, work area 3.
TEST(GetAction, DecodesTheWorkedRoles) {
    // Fields not named in an expected action keep their defaults, so each case also proves that no
    // other field was set. In the 300.01 case the path move keeps only the low byte, 300 % 256 =
    // 44.
    struct Case {
        float tag;
        TAction want;
    } cases[] = {
        {0.0f, {}},
        {0.01f, {.PartType = ptBillet}},
        {2.07f, {.PathMove = pmBoolPath, .PartType = ptGuard}},
        {0.1f, {.AxisMove = amXAxis, .AxisType = atPosBedMove}},
        {0.13f, {.AxisMove = amXAxis, .AxisType = atNegSpinMove}},
        {1.3f, {.PathMove = pmVisible, .AxisMove = amZAxis, .AxisType = atPosBedMove}},
        {0.051f, {.PartType = ptToolChanger, .ToolChangeType = tcAllInTC}},
        {0.061f, {.PartType = ptToolTurret, .ToolHolder = thArmature}},
        {0.023f, {.PartType = ptWorkArea, .WorkArea = waMDFSlot}},
        {0.082f, {.PartType = ptMovePipe, .PipeAnchor = amYAxis}},
        // A part type past the enumeration stays as its number and takes no fourth digit.
        {0.0999f, {.PartType = static_cast<TPartType>(9)}},
        // Rounded to 2.05 first; the remainder 0.4999... still reads as the digits 0 and 5.
        {2.04996f, {.PathMove = pmBoolPath, .PartType = ptToolChanger, .ToolChangeType = tcNone}},
        // 1234.5 rounds to the even 1234; the fourth decimal is never read for an axis.
        {0.12345f, {.AxisMove = amXAxis, .AxisType = atPosSpinMove}},
        // An axis number past Z ends the decoding.
        {0.5f, {.AxisMove = static_cast<TAxisMove>(5)}},
        {0.03f, {.PartType = ptToolHolder}},
        // Tags no model should carry still decode without harm.
        {std::numeric_limits<float>::quiet_NaN(), {}},
        {std::numeric_limits<float>::infinity(), {}},
        {1e30f, {}},
        {300.01f, {.PathMove = static_cast<TPathMove>(300 % 256), .PartType = ptBillet}},
    };
    for (const auto& c : cases) {
        const TAction a = GetAction(c.tag);
        EXPECT_EQ(a, c.want) << c.tag << ": pm " << int(a.PathMove) << " am " << int(a.AxisMove) << " pt "
                             << int(a.PartType) << " wa " << int(a.WorkArea) << " th " << int(a.ToolHolder)
                             << " tc " << int(a.ToolChangeType) << " pa " << int(a.PipeAnchor) << " at "
                             << int(a.AxisType);
        // The shared variable holds the result of the latest call, so it is compared before the
        // next tag is decoded.
        EXPECT_EQ(objectAction, a);
    }
}

TEST(AxisStart, MeasuresTravelFromWhereTheAxisStood) {
    gls::TGLCube axis;
    axis.SetPosition(5, 20, -3);
    // Index 1 selects Y, so the start is 20. The negative type makes travel count downwards: an
    // offset of 4 gives 20 - 4 = 16.
    const TAxisStart x(&axis, 1, atNegSpinMove);
    EXPECT_FLOAT_EQ(x.Start, 20);
    EXPECT_TRUE(x.Negative);
    EXPECT_FALSE(x.MoveBed);
    EXPECT_FLOAT_EQ(x.Offset(0), 20);
    EXPECT_FLOAT_EQ(x.Offset(4), 16);
    axis.SetPosition(5, 12, -3);
    // The start stays at 20 although the axis now stands at 12, so the travel is 20 - 12 = 8,
    // positive in the axis's own direction.
    EXPECT_FLOAT_EQ(x.GetAxisPos(), 8);
    EXPECT_FLOAT_EQ(x.GetDircValue(2), -2);
    const TAxisStart bed(&axis, 0, atPosBedMove);
    EXPECT_TRUE(bed.MoveBed);
    EXPECT_FALSE(bed.Negative);
    // A positive axis adds: X still stands at 5, so an offset of 1 gives 6.
    EXPECT_FLOAT_EQ(bed.Offset(1), 6);

    // Without an object the readings are zero instead of a dereferenced null pointer. An index of
    // -1, below, selects no coordinate and also reads zero.
    const TAxisStart none(nullptr, 2, atNegBedMove);
    EXPECT_FLOAT_EQ(none.Start, 0);
    EXPECT_FLOAT_EQ(none.GetAxisPos(), 0);
    EXPECT_FLOAT_EQ(none.Offset(0), 0);
    const TAxisStart noAxis(&axis, -1, atPosBedMove);
    EXPECT_FLOAT_EQ(noAxis.GetAxisPos(), 0);
}

TEST(PosObj, CopiesFromAnotherPositionButNotFromOtherObjects) {
    TPosObj src;
    src.Position = {1, 2, 3, 1};
    src.Direction = {0, 0, -1, 0};
    src.Up = {0, 1, 0, 0};
    // Set to a non-zero value so that the check below can tell a skipped rotation from a copied
    // one.
    src.Rotation = {9, 9, 9, 9};
    src.Hint = "Start";
    src.HasValue = true;
    TPosObj dst;
    dst.Copy(&src);
    EXPECT_EQ(dst.Position, src.Position);
    EXPECT_EQ(dst.Direction, src.Direction);
    EXPECT_EQ(dst.Hint, "Start");
    EXPECT_TRUE(dst.HasValue);
    EXPECT_EQ(dst.Rotation, gls::TVector{}); // not copied
    TPosObj untouched;
    const TNodeObj node;
    // An object of another type and a null pointer are both ignored, leaving the target at its
    // defaults.
    untouched.Copy(&node);
    untouched.Copy(nullptr);
    EXPECT_FALSE(untouched.HasValue);
    EXPECT_EQ(untouched.Hint, "");
}

TEST(MorvisTypes, OrdinalsAndShiftCodesHold) {
    // Tags select a part by its digit, so this number must hold: 0.082 decodes to a moving pipe
    // only while ptMovePipe is 8.
    EXPECT_EQ(int(ptMovePipe), 8);
    EXPECT_EQ(int(piAxis), 6);
    EXPECT_EQ(int(tcZAxisComboTC), 2);
    EXPECT_EQ(int(ctVCutter), 7);
    using namespace vclui::VirtualKeys;
    EXPECT_EQ(ssLeft, 8);
    // Shift states are single bits joined with or: 8 + 4 = 12 here, and 8 + 16 = 24 for both
    // buttons.
    EXPECT_EQ(ssLeft | ssCtrl, 12);
    EXPECT_EQ(ssRight, 16);
    EXPECT_EQ(ssLeft | ssRight, 24);
    const TPoint3D p = Point3D(1.5f, 2, 3);
    EXPECT_DOUBLE_EQ(p.X, 1.5);
}
