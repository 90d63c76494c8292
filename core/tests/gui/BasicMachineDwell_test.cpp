// The dwell of the abstract machine: its count-down window is a widget, so these cases run with a
// display.
#include <gtest/gtest.h>

#include "core/BasicMachine.h"
#include "core/DownCounter.h"
#include "core/tests/support/ScriptedMachine.h"
#include "platform/app/Waits.h"

namespace {

class BasicMachineDwell : public ::testing::Test {
protected:
    void SetUp() override {
        rig.Bind(m);
        ASSERT_TRUE(m.Initialise());
        m.StopPolling();
        m.OverrideHome();
        m.SetMode(modeAuto);
        m.SetCycleState(csRunning);
        rig.Owner.Clear();
        TCNC_data dwell;
        dwell.G = fnc_dwell;
        dwell.X = 2000;
        m.Do_It(dwell);
    }

    cvtest::MachineRig rig;
    cvtest::ScriptedMachine m;
};

TEST_F(BasicMachineDwell, G4OpensTheCountDownAndAsksForTheNextBlockWhenItEnds) {
    ASSERT_NE(m.StopWatch, nullptr);
    EXPECT_EQ(m.StopWatch->GetInterval(), 2000);
    EXPECT_EQ(m.CallsOf("DoDwell"), std::vector<std::string>{"DoDwell(2000)"});
    // A dwell is no position: the last commanded X stays unknown.
    EXPECT_EQ(m.LastXMC, NotGivenReal);
    int ticks = 0;
    while (m.StopWatch && ticks < 100) {
        EXPECT_EQ(rig.Owner.NextBlockRequests, 0);
        m.StopWatch->TickTimerTimer(m.StopWatch.get());
        ++ticks;
    }
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(m.StopWatch, nullptr);
    EXPECT_EQ(rig.Owner.NextBlockRequests, 1);
}

TEST_F(BasicMachineDwell, StopDuringTheDwellClosesItWithoutANextBlock) {
    ASSERT_NE(m.StopWatch, nullptr);
    for (int i = 0; i < 5; ++i)
        m.StopWatch->TickTimerTimer(m.StopWatch.get());
    m.Stop();
    EXPECT_EQ(m.StopWatch, nullptr);
    vcl::Delay(50);
    EXPECT_EQ(rig.Owner.NextBlockRequests, 0);
}

} // namespace
