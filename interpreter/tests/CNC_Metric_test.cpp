#include "interpreter/CNC_Metric.h"

#include "support/FrontStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

TEST(CNCMetric, InchWordsBecomeMillimetresExceptCountsAnglesAndFactors) {
    const struct {
        std::vector<std::string> lines; // the last line is checked
        int kind;
        double expected;
    } cases[] = {
        {{"G20 G1 X1 F10"}, xPrefix, 25.4},
        {{"G20 G1 X1 F10"}, fPrefix, 254},
        {{"G20 G4 P500"}, pPrefix, 500},
        // the polar radius is converted, its angle is not: (50.8 cos 45, 50.8 sin 45)
        {{"G20 G16 X2 Y45"}, xPrefix, 50.8 * std::cos(std::numbers::pi / 4)},
        {{"G20 G16 X2 Y45"}, yPrefix, 50.8 * std::sin(std::numbers::pi / 4)},
        {{"G20 G83 X0 Y0 Z-1 R0.1 Q0.1 K3"}, kprefix, 3},
        {{"G20 G83 X0 Y0 Z-1 R0.1 Q0.1 K3"}, qPrefix, 2.54},
        {{"G20 G83 X0 Y0 Z-1 R0.1 Q0.1 K3"}, rPrefix, 2.54},
        // K is a repeat count in every canned cycle, not only in G83
        {{"G20 G81 X0 Y0 Z-1 R0.1 K4"}, kprefix, 4},
        {{"G20 G73 X0 Y0 Z-1 R0.1 Q0.1 K2"}, kprefix, 2},
        // outside a cycle K is a length (an arc centre offset)
        {{"G20 G90 X0 Y0 Z0", "G18 G2 X1 Z0 I0.5 K0.5"}, kprefix, 0.5 * 25.4},
        {{"G20 G51 X0 Y0 Z0 I2 J3 K1"}, iprefix, 2},
        {{"G20 G51 X0 Y0 Z0 I2 J3 K1"}, jPrefix, 3},
        {{"G20 G51 X0 Y0 Z0 I2 J3 K1"}, kprefix, 1},
        {{"G20 G68 X1 Y0 R90"}, rPrefix, 90},
        {{"G20 G68 X1 Y0 R90"}, xPrefix, 25.4},
        {{"G20 G68 X0 Y0 R90", "G2 X1 Y0 R0.5"}, rPrefix, 12.7}, // rotation on, but not set on this line
        {{"G20 [TOOLDEF T2 D0.25 L2]"}, dprefix, 6.35},
        {{"G20 [TOOLDEF T2 D0.25 L2]"}, lprefix, 50.8},
        {{"G20 G1 A1"}, aPrefix, 25.4},
        {{"G20 G1 X1", "Y1"}, xPrefix, 25.4}, // not given on the line: not converted again
        {{"G21 G1 X1 F10"}, fPrefix, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back() + " kind " + std::to_string(c.kind));
        FrontStages s;
        s.Lines(c.lines);
        EXPECT_NEAR(s.V(c.kind), c.expected, 1e-9);
    }
}

TEST(CNCMetric, RaisesItsNextNotifyAndAlwaysSucceeds) {
    TCNC_Metric metric;
    TCNC_Groups ops;
    ops.Clear();
    int raised = 0;
    void* sender = nullptr;
    metric.SetOnNextNotify([&](void* s) {
        ++raised;
        sender = s;
    });
    EXPECT_TRUE(metric.Convert(ops));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(sender, &metric);
}

} // namespace
