// The control core on a router controller (type 2) and on a Mint card with the FIFO program (type 4) , each
// simulated on a pseudo-terminal mapped as COM6: connection, homing by park, a whole program with every
// character echoed, and the line lost.
#include "control/tests/support/RealMachineRig.h"
#include "controllers/ControllerDrivers.h"
#include "controllers/ControllerNexor.h"
#include "controllers/LowLevelNew.h"
#include "core/WorkOffsets.h"
#include "peers/mintserial/MintSerialSim.h"
#include "peers/router/RouterSim.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// The sample bracket with the shipped work offsets, as the Mint serial runs load it.
void LoadBracket(cvtest::RealMachineRig& rig) {
    std::ifstream in(cvtest::ShippedDataDir() / "samples" / "BRACKET.FNC");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string first = "N10 G21 G90 G17 G40 G49 G80";
    if (text.find(first) != std::string::npos)
        text.replace(text.find(first), first.size(), "N10 G21 G90 G17\nN15 G40 G49 G80");
    rig.LoadProgram(rig.WriteProgram("BRACKET.FNC", text));
    rig.Core->WorkOffsets->LoadFrom((cvtest::ShippedDataDir() / "AllOffsets.MOF").string(), "WORKOFFSETS");
    rig.Core->WorkOffsetChanged(nullptr, rig.Core->WorkOffsets->CurrentIndex());
}

// The controller's line as COM6 of the machine (COM2 is the tutor keypad's), which needs no
// controller program.
void OpenLine(cvtest::RealMachineRig& rig, win::TPseudoTerminal& pty) {
    // Room for the answers on a busy machine: the drivers time out at a fraction of a second here.
    vcl::SetWaitScale(0.5);
    ASSERT_TRUE(pty.Open());
    ASSERT_TRUE(win::MapComPort(6, pty.SlaveName()));
    rig.SetFileValue("Communications", "Com Port", "6");
    rig.SetFileValue("Communications", "Mint File", "none");
    rig.Model.SetFeed(1e6);
    rig.Model.SetRapidFeed(1e6);
}

struct RouterRun : ::testing::Test {
    std::unique_ptr<cvtest::RealMachineRig> rig;
    win::TPseudoTerminal pty;
    std::unique_ptr<peers::RouterSim> sim;

    void SetUp() override {
        RegisterNexorDriver();
        rig = std::make_unique<cvtest::RealMachineRig>("PANELROUTER", 2, -1);
        OpenLine(*rig, pty);
        sim = std::make_unique<peers::RouterSim>(rig->Model);
        sim->SetFeedFactor(20);
        sim->Start(pty);
    }
    void TearDown() override {
        sim->Stop();
        rig.reset();
        RegisterControllerDriver(2, nullptr);
    }
};

TEST_F(RouterRun, ConnectsHomesByParkAndRunsTheBracket) {
    ASSERT_TRUE(rig->Connect());
    TMachLink* link = rig->Link();
    ASSERT_NE(link, nullptr);
    ASSERT_NE(dynamic_cast<TControllerNexor*>(link->controller.get()), nullptr);
    sim->ClearLog();
    link->Home(2);
    link->Home(3);
    const auto lines = sim->Lines();
    for (const char* park : {"park-z", "park-x", "park-y"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), park), lines.end()) << park;

    rig->MakeReady();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    LoadBracket(*rig);
    sim->ClearLog();
    rig->Core->CycleStart();
    ASSERT_TRUE(rig->RunUntil([&] { return rig->Core->CycleState() == csStopped; }, 120000));
    const auto run = sim->Lines();
    EXPECT_EQ(sim->MLines(), (std::vector<std::string>{"M06", "M03 S3000", "M05", "M05"}));
    const auto moves =
        std::count_if(run.begin(), run.end(), [](const std::string& l) { return l.rfind("G0", 0) == 0; });
    EXPECT_GT(moves, 10);
    EXPECT_EQ(sim->BytesAhead(), 0); // every character waited for its echo

    // The line hung up releases "Machine", told once.
    dialogs.Message("Connection to the machine lost");
    sim->Stop();
    pty.Close();
    ASSERT_TRUE(rig->RunUntil([&] { return rig->Core->TheMachine == nullptr; }));
    EXPECT_EQ(dialogs.Shown().size(), 2u);
}

// The router's controller sets its counters to the home position when it parks; read back after
// "Home All" that is the definition's home in millimetres, on every axis, Y reversed included.
TEST_F(RouterRun, HomingReadsBackTheDefinitionsHomePosition) {
    ASSERT_EQ(rig->FileValue("Feed", "Motor Direction Y"), "-1");
    const double home[3] = {-0.5, -2.5, -0.25};
    rig->SetFileValue("Home", "X", "-0.5");
    rig->SetFileValue("Home", "Y", "-2.5");
    rig->SetFileValue("Home", "Z", "-0.25");
    ASSERT_TRUE(rig->Connect());
    TMachLink* link = rig->Link();
    ASSERT_NE(link, nullptr);
    link->Home(2);
    link->Home(3);
    TXYZ_Data counts, mm;
    auto atHome = [&] {
        link->NeedPos(nullptr, counts, mm);
        return std::fabs(mm.X - home[0]) < 1e-6 && std::fabs(mm.Y - home[1]) < 1e-6 &&
               std::fabs(mm.Z - home[2]) < 1e-6;
    };
    EXPECT_TRUE(rig->RunUntil(atHome, 20000)) << "read back X" << mm.X << " Y" << mm.Y << " Z" << mm.Z;
    // Inside the travel (0 .. -150 in Y): the controller stands where the definition says.
    EXPECT_EQ(counts.Y, -2.5 * 400 * -1);
}

// The controller's port held by another program: the driver's one failure, then the core's
// connection problem, and no link left behind to send its stop into the closed port.
TEST(RouterPortTaken, ConnectingTellsTheFailureOnceAndLeavesNothingConnected) {
    RegisterNexorDriver();
    cvtest::RealMachineRig rig("PANELROUTER", 2, -1);
    win::TPseudoTerminal pty;
    OpenLine(rig, pty);
    win::TSerialPort holder;
    ASSERT_TRUE(holder.Open(pty.SlaveName()));
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Could not open COM6").Message("Machine Connection Problem");
    EXPECT_FALSE(rig.Connect());
    EXPECT_EQ(rig.Link(), nullptr);
    EXPECT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_FALSE(dialogs.WasShown("No echo"));
    RegisterControllerDriver(2, nullptr);
}

TEST(FifoRun, RunsTheBracketOnTheMintCard) {
    RegisterLowLevelNewDriver();
    auto rig = std::make_unique<cvtest::RealMachineRig>("FIFOMINT", 4, -1);
    win::TPseudoTerminal pty;
    OpenLine(*rig, pty);
    peers::TMintSimConfig config;
    config.DataLength = false;
    config.HostMode = true;
    peers::MintSerialSim sim(rig->Model, config);
    sim.Start(pty);
    ASSERT_TRUE(rig->Connect());
    ASSERT_NE(dynamic_cast<TControllerLowLevelNew*>(rig->Link()->controller.get()), nullptr);
    rig->MakeReady();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    LoadBracket(*rig);
    sim.ClearLog();
    rig->Core->CycleStart();
    ASSERT_TRUE(rig->RunUntil([&] { return rig->Core->CycleState() == csStopped; }, 120000));
    const auto accepted = sim.Accepted();
    const auto moves = std::count_if(accepted.begin(), accepted.end(), [](const std::string& a) {
        return a.rfind("VA ", 0) == 0 || a.rfind("MA 6", 0) == 0 || a.rfind("CA ", 0) == 0;
    });
    EXPECT_GT(moves, 10);
    EXPECT_NE(std::find(accepted.begin(), accepted.end(), "MB 6 01,18"), accepted.end());
    sim.Stop();
    rig.reset();
    RegisterControllerDriver(4, nullptr);
}

} // namespace
