// The control's override read-outs from the knobs' turn angles.
#include "activex/MorvisImplM.h"

#include <gtest/gtest.h>

using activex::TMorvisFormXM;

// Checks both static conversions without making a form, at the ends of their ranges, between them
// and beyond them.
TEST(MorvisFormXM, OverridesFromKnobAnglesStayInTheirRanges) {
    struct Case {
        double Angle, Feed, Speed;
    } cases[] = {
        {0, 0, 50},       {-270, 150, 120}, {180, 100, 50 + 180.0 / 270 * 70},
        {90, 150, 120},   {45, 150, 120}, // (360 - 45) / 270 would give 175 and 131.7
        {-400, 150, 120},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(TMorvisFormXM::FeedOverrideOf(c.Angle), c.Feed, 1e-9) << c.Angle;
        EXPECT_NEAR(TMorvisFormXM::SpeedOverrideOf(c.Angle), c.Speed, 1e-9) << c.Angle;
    }
    // 360 - 167.14 = 192.86, and 50 + 192.86 / 270 * 70 is about 100.0007, within the tolerance.
    EXPECT_NEAR(TMorvisFormXM::SpeedOverrideOf(167.14), 100.001, 1e-3);
}
