// The per-axis paths of the view's moves: ticks and steps of straight moves and arcs, the spindle's
// tick and the datum corners, without a scene.
#include "sim3d/AxisPath.h"
#include "sim3d/MorvisFrame.h"

#include <gtest/gtest.h>

#include <cmath>

using gls::TAffineVector;

TEST(AxisPath, ArcTicksAndAngleLimits) {
    struct Case {
        float feed, r, a;
        int32_t ticks;
        float angleStep;
    } cases[] = {
        {600, 100, 90, 158, 0.01f},       // 1 mm a tick on R100
        {600, 10, 90, 19, 0.0872664626f}, // limited to 5 degrees a tick
        {600, 100, -90, 158, -0.01f},     // the sense follows the angle
    };
    for (const auto& c : cases) {
        TAxisPos p;
        const float step = ArcFeedStep(c.feed, 0, c.r);
        ASSERT_TRUE(SetAxisPathA(p, {0, 0, 0}, 0, {c.r, 0, 0}, {0, 0, 0}, {0, 1, 0}, c.a, c.r, step));
        EXPECT_EQ(p.NoSteps, c.ticks) << c.r << " " << c.a;
        EXPECT_NEAR(p.MovePerTimeStep, c.angleStep, 1e-6);
    }
    TAxisPos p;
    // A step given larger than 18 degrees of the arc is cut to 18 degrees.
    ASSERT_TRUE(SetAxisPathA(p, {}, 0, {100, 0, 0}, {}, {0, 1, 0}, 90, 100, 100));
    EXPECT_FLOAT_EQ(p.MovePerTimeStep, 0.3141592654f);
    EXPECT_EQ(p.NoSteps, 6);
    EXPECT_NEAR(ArcFeedStep(600, 0, 10), 0.873f, 1e-3);
    EXPECT_FALSE(SetAxisPathA(p, {}, 0, {1, 0, 0}, {}, {0, 1, 0}, 0.005f, 10, 1)); // under 0.01 degrees
    EXPECT_FALSE(SetAxisPathA(p, {}, 0, {1, 0, 0}, {}, {0, 1, 0}, 90, 0, 1));      // radius 0
    EXPECT_FALSE(p.Active);
}

TEST(AxisPath, StraightStepsAndTicks) {
    // Rapids outside the VR view: a quarter of the length, at least 2 mm.
    EXPECT_FLOAT_EQ(LinearFeedStep(true, 40, 600, true, 6), 10);
    EXPECT_FLOAT_EQ(LinearFeedStep(true, 6, 600, true, 6), 2);
    // Feed 60 (0.1 mm a tick) is raised to the tool diameter / 60 of a known tool.
    EXPECT_NEAR(LinearFeedStep(false, 10, 60, true, 6), 0.1f, 1e-6);
    EXPECT_NEAR(LinearFeedStep(false, 10, 60, true, 12), 0.2f, 1e-6);
    EXPECT_NEAR(LinearFeedStep(false, 10, 60, false, 12), 0.1f, 1e-6);
    // A feed or override of 0 still gives a step.
    EXPECT_GT(LinearFeedStep(false, 10, 0, false, 0), 0);

    TAxisPos p;
    ASSERT_TRUE(SetAxisPathL(p, {5, 0, 0}, 0, {10, 0, 0}, 1));
    EXPECT_EQ(p.NoSteps, 10);
    EXPECT_FLOAT_EQ(p.EndV.X, 15);
    EXPECT_FLOAT_EQ(AxisPathAt(p, 4, 0).X, 9);
    EXPECT_FLOAT_EQ(AxisPathAt(p, 10, 0).X, 15);
    ASSERT_TRUE(SetAxisPathL(p, {}, 0, {0.3f, 0, 0}, 1)); // shorter than a step: one tick
    EXPECT_EQ(p.NoSteps, 1);
    EXPECT_FALSE(SetAxisPathL(p, {}, 0, {0.005f, 3, 0}, 1)); // this axis does not move
    // Every axis of one move takes the same number of ticks.
    TAxisPos x, z;
    const TAffineVector m{30, 0, 40};
    ASSERT_TRUE(SetAxisPathL(x, {}, 0, m, 1));
    ASSERT_TRUE(SetAxisPathL(z, {}, 2, m, 1));
    EXPECT_EQ(x.NoSteps, 50);
    EXPECT_EQ(z.NoSteps, 50);
}

TEST(AxisPath, SpindleTickIsOneRevolution) {
    EXPECT_EQ(TMorvisFrame::SpindleTickInterval(1000, 100), 60u);
    EXPECT_EQ(TMorvisFrame::SpindleTickInterval(1000, 120), 50u);
    EXPECT_EQ(TMorvisFrame::SpindleTickInterval(24000, 100), 25u); // under a tick: a tick
    EXPECT_EQ(TMorvisFrame::SpindleTickInterval(0, 100), 0u);
    EXPECT_EQ(TMorvisFrame::SpindleTickInterval(-5, 100), 0u);
}

TEST(AxisPath, DatumCorners) {
    const TAffineVector size{100, 50, 20};
    struct Case {
        int pos;
        bool upper;
        TAffineVector v;
    } cases[] = {{3, true, {0, 0, 0}},
                 {1, false, {100, 50, -20}},
                 {4, true, {50, 25, 0}},
                 {0, true, {0, 50, 0}},
                 {2, false, {100, 0, -20}}};
    for (const auto& c : cases) {
        const TAffineVector v = TMorvisFrame::GetDatumVec(c.pos, c.upper, false, {5, 5, -2}, size);
        EXPECT_EQ(v, c.v) << c.pos;
    }
    EXPECT_EQ(TMorvisFrame::GetDatumVec(3, true, true, {5, 5, -2}, size), (TAffineVector{5, 5, -2}));
}
