/*
 * These tests check TMoveValidator against a machine definition that the fixture fills with two
 * travel envelopes, a spindle range and feed limits. Linear moves and arcs return a pass flag plus
 * a signed excess per axis, while speeds and feeds come back brought into range. The validator is
 * given a pointer to the definition, so a later switch of the limit set there changes its answers.
 * Tests that alter the travel call SetSecondLimits(false) afterwards and only then build the
 * validator.
 */
#include "core/MoveValidator.h"

#include <gtest/gtest.h>

#include "core/Read_Machinedata_file.h"
#include "core/data_types.h"

namespace {

constexpr double In = NotGivenReal; // excess of an axis that stays inside its travel

// First set: X, Y, Z from -200 to 0. Second set: Y shortened to -125, Z to -100.
class MoveValidator : public ::testing::Test {
protected:
    MoveValidator() {
        TMachine_Capability& c = def.Machine_Capability;
        c.Travel_X1_neg = c.Travel_Y1_neg = c.Travel_Z1_neg = -200;
        c.Travel_X1_pos = c.Travel_Y1_pos = c.Travel_Z1_pos = 0;
        c.Travel_X2_neg = -200;
        c.Travel_Y2_neg = -125;
        c.Travel_Z2_neg = -100;
        c.Travel_X2_pos = c.Travel_Y2_pos = c.Travel_Z2_pos = 0;
        // Start every test on the first envelope; the second one only counts after
        // SetSecondLimits(true).
        def.SetSecondLimits(false);
        def.Spindle.Minimum_Speed = 100;
        def.Spindle.Maximum_Speed = 5000;
        def.Feed.Maximum_Rate_X = 2000;
        def.Feed.Maximum_Rate_Y = 1500;
        def.Feed.Maximum_Rate_Z = 500;
        def.Feed.Minimum_Rate = 10;
    }

    TRead_Machinedata_file def;
};

struct LinearCase {
    const char* what;
    double start[3];
    double end[3];
    bool pass;
    // Signed distance past the limit: positive beyond the plus end, negative beyond the minus end,
    // In for an axis without a violation.
    double exceeds[3];
};

void CheckLinear(TMoveValidator& v, const LinearCase& c) {
    // The excesses start at 0, so a value of In must have been written by the call. Mind the
    // parameter order: the X and Y excesses come first, the Z excess last.
    double ex = 0, ey = 0, ez = 0;
    const bool ok =
        v.LinearInRange(ex, ey, c.start[0], c.start[1], c.start[2], c.end[0], c.end[1], c.end[2], ez);
    EXPECT_EQ(ok, c.pass) << c.what;
    EXPECT_NEAR(ex, c.exceeds[0], 1e-9) << c.what;
    EXPECT_NEAR(ey, c.exceeds[1], 1e-9) << c.what;
    EXPECT_NEAR(ez, c.exceeds[2], 1e-9) << c.what;
}

TEST_F(MoveValidator, LinearMovesAgainstTheTravel) {
    TMoveValidator v(&def);
    // The tolerance lies between 0.04 and 0.06. It only decides pass or fail: the excess is
    // measured from the limit itself, so 0.06 past the end at 0 is reported as 0.06, and -250
    // against -200 gives -50.
    const LinearCase cases[] = {
        {"inside", {-100, -100, -100}, {-10, -190, -50}, true, {In, In, In}},
        {"within the tolerance", {-100, -100, -100}, {0.04, -200.04, -100}, true, {In, In, In}},
        {"just past plus end", {-100, -100, -100}, {0.06, -100, -100}, false, {0.06, In, In}},
        {"past minus end", {-100, -100, -100}, {-200.5, -100, -100}, false, {-0.5, In, In}},
        {"every axis out", {-100, -100, -100}, {1, 2, -250}, false, {1, 2, -50}},
        {"start out: end not examined", {5, -100, -100}, {-100, 10, -100}, false, {5, In, In}},
    };
    for (const LinearCase& c : cases)
        CheckLinear(v, c);
}

TEST_F(MoveValidator, UnknownStartAxisIsNotChecked) {
    // Machine 0 lies outside this travel: an unknown start must not be taken as 0.
    TMachine_Capability& c = def.Machine_Capability;
    // X now runs from 10 to 300. An end at 5 is 5 - 10 = -5 out, and a known start at 0 is -10
    // out, whereas an unknown start passes.
    c.Travel_X1_neg = 10;
    c.Travel_X1_pos = 300;
    def.SetSecondLimits(false);
    TMoveValidator v(&def);
    const LinearCase cases[] = {
        {"unknown start", {NotGivenReal, NotGivenReal, NotGivenReal}, {50, -100, -100}, true, {In, In, In}},
        {"unknown start, end out", {NotGivenReal, -100, -100}, {5, -100, -100}, false, {-5, In, In}},
        {"known start out", {0, -100, -100}, {50, -100, -100}, false, {-10, In, In}},
    };
    for (const LinearCase& lc : cases)
        CheckLinear(v, lc);
}

TEST_F(MoveValidator, FollowsTheDefinitionsLimitSet) {
    TMoveValidator v(&def);
    v.SetMachData(&def);
    // Y -140 and Z -110 lie inside the first envelope but outside the second one, which ends at
    // -125 and -100.
    const LinearCase move = {"Y to -140, Z to -110", {-10, -10, -10}, {-10, -140, -110}, true, {In, In, In}};
    CheckLinear(v, move);
    // A full circle of radius 30 reaching down to Y -130.
    double ex = 0, ey = 0;
    // Start and end are the same point, which means a full circle and not an empty move.
    EXPECT_TRUE(v.ArcInRange(3, 17, -100, -130, -100, -130, -100, -100, ex, ey));

    // The machine switches to its second envelope: the same validator judges by it.
    def.SetSecondLimits(true);
    // The excesses follow from the shorter travel: -140 + 125 = -15 for Y and -110 + 100 = -10 for
    // Z. X has the same limits in both sets and stays clear.
    CheckLinear(v, {"second set", {-10, -10, -10}, {-10, -140, -110}, false, {In, -15, -10}});
    EXPECT_FALSE(v.ArcInRange(3, 17, -100, -130, -100, -130, -100, -100, ex, ey));
    EXPECT_EQ(ex, In);
    // The lowest point of the circle is -100 - 30 = -130, which is 5 beyond -125.
    EXPECT_NEAR(ey, -5, 1e-9);
    EXPECT_DOUBLE_EQ(v.minusLimit.y, -125);

    def.SetSecondLimits(false);
    CheckLinear(v, move);
}

TEST_F(MoveValidator, ArcBoundingBoxes) {
    // Angles run counter-clockwise. From 270 to 45 the arc crosses 0, so X reaches 10, and it ends
    // at Y = 10 * sin 45 = 7.07. Equal angles stand for the whole circle.
    const struct {
        const char* what;
        double startAngle, endAngle;
        double minX, minY, maxX, maxY;
    } cases[] = {
        {"quarter 0 to 90", 0, 90, 0, 0, 10, 10},
        {"90 round to 360", 90, 360, -10, -10, 10, 10},
        {"wrapping 270 to 45", 270, 45, 0, -10, 10, 7.0710678118654755},
        {"full circle", 135, 135, -10, -10, 10, 10},
        {"start of 360 is 0", 360, 90, 0, 0, 10, 10},
    };
    for (const auto& c : cases) {
        double minX = 0, minY = 0, maxY = 0, maxX = 0;
        // The order is easy to get wrong: maxY comes before maxX, and the end angle before the
        // start angle. Radius 10 and centre 0, 0 follow.
        TMoveValidator::DegreeArcExtents(minX, minY, maxY, maxX, c.endAngle, c.startAngle, 10, 0, 0);
        EXPECT_NEAR(minX, c.minX, 1e-9) << c.what;
        EXPECT_NEAR(minY, c.minY, 1e-9) << c.what;
        EXPECT_NEAR(maxX, c.maxX, 1e-9) << c.what;
        EXPECT_NEAR(maxY, c.maxY, 1e-9) << c.what;
    }
}

TEST_F(MoveValidator, ArcsAgainstThePlaneTravel) {
    // X and Y from -5 to 10, Z from -200 to -2.
    TMachine_Capability& t = def.Machine_Capability;
    t.Travel_X1_neg = t.Travel_Y1_neg = -5;
    t.Travel_X1_pos = t.Travel_Y1_pos = 10;
    t.Travel_Z1_pos = -2;
    def.SetSecondLimits(false);
    TMoveValidator v(&def);
    // The two coordinates and excesses belong to the axes of the plane: X and Y for 17, X and Z
    // for 18, Y and Z for 19. In the G18 case the centre Z of -4 plus radius 5 reaches 1, which is
    // 3 above the limit of -2. The clockwise quarter sweeps through -10 on both axes, 5 beyond -5.
    const struct {
        const char* what;
        int direction, plane;
        double start[2], end[2], centre[2];
        bool pass;
        double ex, ey;
    } cases[] = {
        {"G3 quarter inside", 3, 17, {10, 0}, {0, 10}, {0, 0}, true, In, In},
        {"G2 the long way round", 2, 17, {10, 0}, {0, 10}, {0, 0}, false, -10 + 5, -10 + 5},
        {"max corner out", 3, 17, {12, 0}, {0, 12}, {0, 0}, false, 12 - 10, 12 - 10},
        {"G18 uses Z", 3, 18, {3, -9}, {3, -9}, {3, -4}, false, In, 1 + 2},
        {"G19 uses Y and Z", 2, 19, {-4, -10}, {-6, -10}, {-5, -10}, false, -6 + 5, In},
    };
    for (const auto& c : cases) {
        double ex = 0, ey = 0;
        const bool ok = v.ArcInRange(c.direction, c.plane, c.start[0], c.start[1], c.end[0], c.end[1],
                                     c.centre[0], c.centre[1], ex, ey);
        EXPECT_EQ(ok, c.pass) << c.what;
        EXPECT_NEAR(ex, c.ex, 1e-9) << c.what;
        EXPECT_NEAR(ey, c.ey, 1e-9) << c.what;
    }
}

TEST_F(MoveValidator, SpeedsAndFeedsBroughtIntoRange) {
    TMoveValidator v(&def);
    v.SetMachData(&def);
    // A negative speed is not judged by its size: -1000 becomes the minimum of 100.
    for (auto [speed, expected] : {std::pair{50, 100}, {6000, 5000}, {-1000, 100}, {2500, 2500}, {100, 100}})
        EXPECT_EQ(v.SpeedInRange(speed), expected) << speed;

    // The slowest axis that moves sets the ceiling, so X with Y gives the smaller of 2000 and
    // 1500. Without any movement no axis limit applies and 3000 passes unchanged. A feed below the
    // minimum is raised to it.
    const struct {
        const char* what;
        double feed;
        double start[3], end[3];
        double expected;
    } cases[] = {
        {"X moves", 3000, {0, 0, 0}, {-5, 0, 0}, 2000},
        {"X and Y move", 3000, {0, 0, 0}, {-5, -5, 0}, 1500},
        {"Z moves", 3000, {0, 0, 0}, {0, 0, -5}, 500},
        {"nothing moves", 3000, {1, 2, 3}, {1, 2, 3}, 3000},
        {"below the minimum", 5, {0, 0, 0}, {-5, 0, 0}, 10},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(
            v.FeedInRange(c.feed, c.start[0], c.start[1], c.start[2], c.end[0], c.end[1], c.end[2]),
            c.expected)
            << c.what;
}

} // namespace
