/*
 * Steps the controller model through time and checks what its comms locations, positions and
 * inputs show afterwards. Commands go in as a pair of writes: the operand to its own location,
 * then that location's number to location 1, which the first test sees return to 0 when the
 * command is done. Moves go in through QueueMove and take effect only as Advance lets time pass.
 * Each test builds its own model, but the steps within a test build on the state left by earlier
 * ones, so their order matters.
 */
#include "peers/controller/ControllerModel.h"

#include <gtest/gtest.h>

using peers::ControllerModel;
using peers::TModelMove;

namespace {

// A model on a stepped clock.
struct Stepped : ControllerModel {
    Stepped() { SetProgramClock(false); }
};

// With a latency of 200, the command is still busy at 150 and finished at 210.
TEST(ControllerModelTest, CommandHandshakeActsAfterItsLatency) {
    Stepped m;
    m.SetMCodeLatency(8, 200);
    m.WriteComms(18, 8);
    m.WriteComms(1, 18);
    m.Advance(150);
    EXPECT_EQ(m.Comms(1), 18) << "still busy";
    m.Advance(60);
    EXPECT_EQ(m.Comms(1), 0);
    EXPECT_EQ(m.MCodesDone(), std::vector<int>{8});

    m.WriteComms(18, 3);
    m.WriteComms(1, 18);
    m.Advance(60);
    EXPECT_TRUE(m.SpindleOn());
    m.WriteComms(72, 4);
    m.WriteComms(1, 72);
    m.Advance(60);
    EXPECT_EQ(m.AxisCount(), 4);
    m.WriteComms(7, 5);
    m.WriteComms(1, 7);
    m.Advance(60);
    EXPECT_EQ(m.Comms(7), 5) << "the tool stays in 7";
    // The Mint controls read single precision.
    m.WriteComms(3, 0.1);
    EXPECT_EQ(m.CommsSingle(3), 0.1f);
}

TEST(ControllerModelTest, MovesRunThroughTheBufferAtTheFeed) {
    Stepped m;
    m.SetBufferSize(2);
    m.SetFeed(1000);
    // At 1000 counts a second the first move takes 1000 ms and the second, 500 counts along the
    // next axis, 500 ms more. So 500 ms gives half of the first, and 1500 ms ends both.
    EXPECT_TRUE(m.QueueMove({{1000, 0, 0, 0}, false, 1}));
    EXPECT_TRUE(m.QueueMove({{1000, 500, 0, 0}, false, 2}));
    EXPECT_FALSE(m.QueueMove({{0, 0, 0, 0}, false, 3})) << "buffer full";
    EXPECT_FALSE(m.Idle());
    m.Advance(500);
    EXPECT_NEAR(m.Position()[0], 500, 1);
    m.Advance(1000);
    EXPECT_NEAR(m.Position()[0], 1000, 1);
    EXPECT_NEAR(m.Position()[1], 500, 1);
    EXPECT_TRUE(m.Idle());

    m.QueueMove({{0, 0, 0, 0}, false, 4});
    m.Stop();
    EXPECT_TRUE(m.Idle());
    m.SetRefuseMoves(true);
    EXPECT_FALSE(m.QueueMove({{0, 0, 0, 0}, false, 5}));
    m.SetRefuseMoves(false);
    m.SetEStop(true);
    EXPECT_TRUE(m.EStop());
    EXPECT_EQ(m.Comms(37), 0) << "Mint sense";
    EXPECT_FALSE(m.QueueMove({{0, 0, 0, 0}, false, 6}));
    m.SetEStopZeroMeansActive(false);
    EXPECT_TRUE(m.EStop());
    EXPECT_NE(m.Comms(37), 0) << "Trio sense";
}

TEST(ControllerModelTest, HomingProbeAndReportedChanges) {
    Stepped m;
    m.SetPosition({400, -300, -200, 0});
    m.SetHomeFeed(1000);
    // The 400 counts to home take 400 ms at this feed, within the 500 allowed.
    m.Home(0);
    m.Home(13);
    EXPECT_FALSE(m.Idle());
    m.Advance(500);
    EXPECT_EQ(m.Position()[0], 0);
    EXPECT_TRUE(m.Idle()) << "the fourth axis was already home";

    m.SetFeed(1000);
    m.SetProbeTriggerHeight(-600);
    m.WriteComms(81, 2);
    m.QueueMove({{0, -300, -1000, 0}, false, 0});
    m.Advance(2000);
    EXPECT_EQ(m.Position()[2], -600);
    EXPECT_EQ(m.Comms(80), -600);
    m.SetGuardClosed(false);
    m.SetTCRemoved(true);
    m.TriggerCapture(3);
    EXPECT_EQ(m.TakeChanged(), (std::vector<int>{80, 19, 70, 60}));
    EXPECT_TRUE(m.TakeChanged().empty());
    m.WriteComms(65, 1);
    EXPECT_EQ(m.Comms(60), 0);

    m.SetATCFitted(true);
    EXPECT_TRUE(m.Input(23));
    // Input 23 is bit 7 of bank 1, so that bank starts at input 16.
    EXPECT_EQ(m.InputBank(1), 1u << 7);
    m.SetIdentity(Router4100ATC, "AB1234/567");
    TMachineID id = idUnknown;
    std::string serial;
    EXPECT_TRUE(GetMachineDetails(&m, id, serial));
    EXPECT_EQ(id, Router4100ATC);
    EXPECT_EQ(serial, "AB1234/567");
    m.SetLinkLost(true);
    EXPECT_FALSE(GetMachineDetails(&m, id, serial));
}

} // namespace

TEST(ControllerModelTest, CaptureMovePulsesEveryTenCounts) {
    Stepped m;
    std::vector<std::array<double, 4>> pulses;
    m.SetCaptureSink([&](const std::array<double, 4>& at) { pulses.push_back(at); });
    m.SetPosition({100, 50, 0, 0});
    m.SetFeed(1000);
    m.WriteComms(61, 1);
    m.WriteComms(62, -95);
    m.WriteComms(18, 45);
    m.WriteComms(1, 18);
    // The run goes from 50 to 50 - 95 = -45. Pulses fall at 50, 40 and so on down to -40, ten in
    // all; the last five counts are too few for another.
    m.Advance(1000);
    ASSERT_TRUE(m.Idle());
    EXPECT_EQ(m.Position()[1], -45);
    ASSERT_EQ(pulses.size(), 10u) << "at the start and every ten counts of 95";
    for (size_t k = 0; k < pulses.size(); ++k) {
        EXPECT_EQ(pulses[k][1], 50 - 10.0 * double(k));
        EXPECT_EQ(pulses[k][0], 100);
    }
    // An ordinary move afterwards clocks nothing.
    m.QueueMove({{100, 0, 0, 0}});
    m.Advance(1000);
    EXPECT_EQ(pulses.size(), 10u);
}
