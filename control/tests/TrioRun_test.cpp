// The control core on WRENBENCH: its Trio controller over Ethernet, simulated on a loopback port.
#include "control/tests/support/RealMachineRig.h"
#include "control/tests/support/TrioMachine.h"
#include "controllers/ControllerDrivers.h"
#include "controllers/ControllerTRIO.h"
#include "controllers/ControllerTrioMotion.h"
#include "core/Read_Machinedata_file.h"
#include "core/WorkOffsets.h"
#include "peers/trio/TrioSim.h"
#include "platform/app/Waits.h"
#include "platform/devices/TrioLine.h"
#include "platform/testing/PeerProcess.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

TEST(TrioRun, TheBracketRunsEveryMoveOnceAndALostLinkReleasesTheMachine) {
    cvtest::RealMachineRig rig("WRENBENCH", 100, -1);
    vcl::SetWaitScale(0.05);
    cvtest::TrioEthernetMachine trio(rig.Model);
    ASSERT_TRUE(trio.Listening());
    peers::TrioSim& sim = trio.Sim;
    ASSERT_TRUE(rig.Connect());
    ASSERT_NE(dynamic_cast<TControllerTrioMotion*>(rig.Link()->controller.get()), nullptr);
    rig.MakeReady();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    cvtest::LoadBracket(rig);
    sim.ClearLog();
    rig.Core->CycleStart();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Core->CycleState() == csStopped; }, 120000));
    // Every batch went to its own place once: no row was written twice, none was skipped.
    std::set<int> starts;
    int cells = 0;
    for (const std::string& line : sim.Log()) {
        if (!line.starts_with("SETTABLE ")) continue;
        const auto q = dev::trioline::ParseRequest(line);
        const int start = static_cast<int>((*q.Numbers)[0]);
        if (start < 1000) continue;
        if (starts.empty()) cells = start - 1000; // a feed change may have gone before the run
        EXPECT_TRUE(starts.insert(start).second) << start;
        EXPECT_EQ(start, 1000 + cells);
        cells += static_cast<int>(q.Numbers->size()) - 1;
    }
    EXPECT_GT(starts.size(), 20u);
    // Stopping the controller's link releases "Machine", told as a lost link (not as a connection
    // that never came up).
    dialogs.Message("Connection to the machine lost");
    sim.Stop();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Core->TheMachine == nullptr; }, 20000));
}

// WRENBENCH RS232: the controller's command line on a pseudo-terminal mapped as COM4. The first run
// after connecting starts from where the controller stands, read from its status answer.
TEST(TrioRun, WrenbenchRS232RunsStraightMovesToTheirEnd) {
    cvtest::RealMachineRig rig("WRENBENCH RS232", 3, -1);
    // A late answer sends its line again and moves the controller twice: the reply time-out (1000
    // ms of the program clock) is 250 real ms here, room for the answers on a busy test machine.
    vcl::SetWaitScale(0.25);
    win::TPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    ASSERT_TRUE(win::MapComPort(4, pty.SlaveName()));
    rig.SetFileValue("Communications", "Com Port", "4");
    rig.SetFileValue("Communications", "Mint File", "none");
    peers::TrioSim sim(rig.Model);
    ASSERT_TRUE(sim.StartSerial(pty));
    RegisterTrioRS232Driver();
    cvtest::LinkErrorLog errors;
    ASSERT_TRUE(rig.Connect());
    ASSERT_NE(dynamic_cast<TControllerTRIO*>(rig.Link()->controller.get()), nullptr);
    errors.Attach(*rig.Link());
    rig.MakeReady();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    rig.LoadProgram(rig.WriteProgram("STRAIGHT.FNC",
                                     "N10 G21 G90 G17\nN20 G0 X-10 Y-20 Z-5\nN30 G1 Z-12 F600\n"
                                     "N40 G1 X-60 Y-15\nN50 G1 X-35.5 Y-40\nN60 G0 Z-5\nN70 M30\n"));
    sim.ClearLog();
    rig.Core->CycleStart();
    ASSERT_TRUE(
        rig.RunUntil([&] { return rig.Core->CycleState() == csStopped || !errors.Messages.empty(); }, 20000));
    ASSERT_EQ(errors.Messages, std::vector<std::string>{})
        << (errors.Details.empty() ? std::string() : errors.Details[0]);
    // The machine stands at the program's end point in counts: (program + work offset) x steps per
    // millimetre x motor direction.
    const TRead_Machinedata_file& m = *rig.Core->MachData;
    const TWorkOffsetData* offset = rig.Core->WorkOffsets->CurrentData();
    const double ox = offset ? offset->OffsetX() : 0, oy = offset ? offset->OffsetY() : 0;
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Model.Idle(); }));
    const auto at = rig.Model.Position();
    EXPECT_NEAR(at[0], (-35.5 + ox) * m.Feed.MMPerStepX * m.Feed.MMPerStepMul * m.Feed.MotorDirX, 1);
    EXPECT_NEAR(at[1], (-40 + oy) * m.Feed.MMPerStepY * m.Feed.MMPerStepMul * m.Feed.MotorDirY, 1);
    int moves = 0;
    for (const std::string& line : sim.Log())
        moves += line.starts_with("MA(") ? 1 : 0;
    EXPECT_EQ(moves, 5);
    rig.Core->ShowRealMachine(false, false);
    sim.Stop();
    RegisterControllerDriver(3, nullptr);
}

// WRENBENCH RS232 on triosim started as its own program on COM4, killed by its pid in the middle of a
// move: the run ends on the connection lost, told once, and "Machine" is released.
TEST(TrioRun, WrenbenchRS232ToldOnceWhenTheSimulatorIsKilledMidMove) {
    cvtest::RealMachineRig rig("WRENBENCH RS232", 3, -1);
    vcl::SetWaitScale(0.25);
    cvtest::PeerProcess triosim;
    ASSERT_TRUE(triosim.Start(CV_TRIOSIM, {"--port", "0", "--com", "4"}));
    ASSERT_EQ(triosim.ReadLine().rfind("PORT ", 0), 0u);
    ASSERT_EQ(triosim.ReadLine().rfind("COM4 ", 0), 0u);
    rig.SetFileValue("Communications", "Com Port", "4");
    rig.SetFileValue("Communications", "Mint File", "none");
    RegisterTrioRS232Driver();
    ASSERT_TRUE(rig.Connect());
    auto* trio = dynamic_cast<TControllerTRIO*>(rig.Link()->controller.get());
    ASSERT_NE(trio, nullptr);
    rig.MakeReady();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    dialogs.Message("Connection to the machine lost");
    rig.LoadProgram(rig.WriteProgram("SLOW.FNC", "N10 G21 G90 G17\nN20 G1 X-60 F5\nN30 M30\n"));
    int32_t start = 0, x = 0, y = 0, z = 0, iv = 0;
    ASSERT_TRUE(rig.RunUntil([&] { return trio->GetPos(start, y, z, iv); }));
    rig.Core->CycleStart();
    ASSERT_TRUE(rig.RunUntil([&] { return trio->GetPos(x, y, z, iv) && x != start; }, 30000));
    triosim.Signal(SIGKILL);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Core->TheMachine == nullptr; }, 30000));
    const auto shown = dialogs.Shown();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const vcl::TDialogRequest& d) {
                                return d.Text.find("Connection to the machine lost") != std::string::npos;
                            }),
              1);
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    EXPECT_FALSE(rig.Main.Down[mcMachine]);
    RegisterControllerDriver(3, nullptr);
}

} // namespace
