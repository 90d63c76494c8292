// Every sample machine of the shipped machine list reached the way the README tells a user to reach
// it: the simulator started as its own program (or named in CUTVANE_SIMULATORS), the core on the
// shipped data folder, "Machine" down, every axis homed, the sample program run to its end, "Machine"
// up again.
#include "control/tests/support/RealMachineRig.h"
#include "control/tests/support/SimProgram.h"
#include "control/tests/support/TrioMachine.h"
#include "controllers/Controller.h"
#include "controllers/ControllerDrivers.h"
#include "controllers/ControllerNexor.h"
#include "controllers/ControllerTRIO.h"
#include "controllers/ControllerTrioMotion.h"
#include "controllers/LowLevelNew.h"
#include "controllers/NextStepModels.h"
#include "controllers/OlderNextMove.h"
#include "core/NetUtils.h"
#include "peers/mintax/SimMintController.h"
#include "peers/mintax/SimulatorSetup.h"
#include "platform/app/Application.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {

// The controller families the program registers at start-up.
void RegisterFamilies() {
    RegisterNextStepModels();
    RegisterOlderNextMoveDrivers();
    RegisterMintSerialDrivers();
    RegisterTrioEthernetDriver();
    RegisterTrioRS232Driver();
    RegisterNexorDriver();
    RegisterLowLevelNewDriver();
}

void UnregisterFamilies() {
    for (int32_t row = 0; row <= 12; ++row)
        RegisterControllerDriver(row, nullptr);
    RegisterControllerDriver(100, nullptr);
}

struct Route {
    const char* Machine;
    int32_t ControlType;
    // The simulator program and its arguments as the README gives them; none for a simulator named in
    // CUTVANE_SIMULATORS.
    std::string Program;
    std::vector<std::string> Arguments;
    std::string Simulators;
    // The core's program clock: room for the answers of a simulator on a busy machine (a serial
    // driver that times out sends its line again).
    double Scale = 0.05;
    std::string Sample = "BRACKET.FNC";
    // Words of the one box that tells of a line lost mid-move (the Ethernet link has its own dialog).
    std::string Loss = "Connection to the machine lost";
};

std::ostream& operator<<(std::ostream& out, const Route& r) {
    return out << r.Machine;
}

struct Routes : ::testing::TestWithParam<Route> {
    std::unique_ptr<cvtest::RealMachineRig> rig;
    std::unique_ptr<cvtest::SimProgram> sim;
    cvtest::LinkErrorLog errors;

    void TearDown() override {
        rig.reset();
        sim.reset();
        if (!GetParam().Simulators.empty()) peers::SimMintController::Uninstall();
        UnregisterFamilies();
        unsetenv("CUTVANE_WAIT_SCALE");
    }
    // The core on the shipped machine and its simulator started, as the README has the user start it.
    void Bring(bool StartSimulator = true) {
        const Route& route = GetParam();
        RegisterFamilies();
        rig = std::make_unique<cvtest::RealMachineRig>(route.Machine, route.ControlType, -1);
        rig->UseShippedData();
        // The simulator programs move twenty times as fast as a machine; the core keeps its own clock.
        vcl::SetWaitScale(route.Scale);
        setenv("CUTVANE_WAIT_SCALE", "0.05", 1);
        if (!StartSimulator) return;
        if (!route.Program.empty()) {
            sim = std::make_unique<cvtest::SimProgram>(route.Program, route.Arguments);
            ASSERT_TRUE(sim->Started()) << route.Program;
            if (sim->TcpPort() != 0)
                NetUtil->MainIni->WriteString("Trio", "Controller Address",
                                              "127.0.0.1:" + std::to_string(sim->TcpPort()));
        }
        if (!route.Simulators.empty()) ASSERT_TRUE(peers::InstallMintSimulators(route.Simulators));
    }
    // "Machine" down, then "Home All" in home mode, then auto mode.
    // With Record the link's errors go to the log instead of the core's error display.
    void ConnectAndHome(bool Record = true) {
        ASSERT_TRUE(rig->Connect());
        ASSERT_NE(rig->Link(), nullptr);
        if (Record) errors.Attach(*rig->Link());
        rig->Link()->SetMode(modeHome);
        ASSERT_TRUE(rig->Link()->HomeAxis(axis_Z));
        ASSERT_TRUE(rig->Link()->HomeAxis(axis_XY));
        EXPECT_TRUE(rig->Link()->Homed[axis_Z]);
        EXPECT_TRUE(rig->Link()->Homed[axis_XY]);
        rig->Link()->SetMode(modeAuto);
    }
    void StartSample(cvtest::ScriptedDialogs& Dialogs) {
        Dialogs.Message("You are about to run the real machine", vcl::mrYes);
        cvtest::LoadBracket(*rig, GetParam().Sample);
        rig->Core->CycleStart();
    }
};

TEST_P(Routes, ConnectHomeRunTheSampleToItsEndAndDisconnect) {
    ASSERT_NO_FATAL_FAILURE(Bring());
    ASSERT_NO_FATAL_FAILURE(ConnectAndHome());
    cvtest::ScriptedDialogs dialogs;
    StartSample(dialogs);
    ASSERT_TRUE(rig->RunUntil(
        [&] { return rig->Core->CycleState() == csStopped || !errors.Messages.empty(); }, 100000));
    EXPECT_EQ(errors.Messages, std::vector<std::string>{})
        << (errors.Details.empty() ? std::string() : errors.Details[0]);
    EXPECT_EQ(rig->Finishes, 1) << "the sample ran to its M30";

    rig->Main.Down[mcMachine] = false;
    rig->Core->ShowRealMachine(false, false);
    EXPECT_EQ(rig->Core->TheMachine, nullptr);
}

// The simulator killed in the middle of the first move: the run stops, "Machine" is released, and
// the user is told once.
TEST_P(Routes, ASimulatorKilledMidMoveReleasesTheMachineWithOneMessage) {
    const Route& route = GetParam();
    if (route.Program.empty()) GTEST_SKIP() << "the controller runs inside the program";
    ASSERT_NO_FATAL_FAILURE(Bring());
    ASSERT_NO_FATAL_FAILURE(ConnectAndHome(false));
    const double from = rig->Link()->LastXMC;
    cvtest::ScriptedDialogs dialogs;
    StartSample(dialogs);
    // The first move has gone to the controller.
    ASSERT_TRUE(rig->RunUntil(
        [&] { return rig->Link()->LastXMC != from || rig->Core->CycleState() == csStopped; }, 100000));
    ASSERT_NE(rig->Core->CycleState(), csStopped) << "the run ended before the kill";
    dialogs.Message(route.Loss);
    sim->Kill();
    ASSERT_TRUE(rig->RunUntil([&] { return rig->Core->TheMachine == nullptr && dialogs.Shown().size() >= 2; },
                              100000))
        << "released: " << (rig->Core->TheMachine == nullptr) << ", boxes: " << dialogs.Shown().size();
    // Whatever was still on its way when the line went (a stop, a poll, a send's time-out) adds no
    // box: room for three of the drivers' answer time-outs on the program clock.
    vcl::DelayKeepCursor(6000);
    EXPECT_EQ(dialogs.Shown().size(), 2u) << dialogs.Shown().back().Text;
    EXPECT_EQ(rig->Core->CycleState(), csStopped);
    EXPECT_EQ(rig->Finishes, 0);
}

// No simulator behind the machine's port: "Machine" stays up and the user is told once; the serial
// router and FIFO drivers tell the port that failed, then the core its connection problem, and
// nothing follows.
TEST_P(Routes, APortThatDoesNotOpenIsToldOnce) {
    const Route& route = GetParam();
    if (route.Program.empty()) GTEST_SKIP() << "the controller runs inside the program";
    const bool serialDriver = route.ControlType == 2 || route.ControlType == 4;
    ASSERT_NO_FATAL_FAILURE(Bring(false));
    cvtest::ScriptedDialogs dialogs;
    if (serialDriver) dialogs.Message("Could not open COM");
    dialogs.Message(serialDriver ? "" : "Could not connect to Machine");
    EXPECT_FALSE(rig->Connect());
    for (int i = 0; i < 10; ++i)
        vcl::ProcessMessages();
    EXPECT_EQ(rig->Core->TheMachine, nullptr);
    const auto shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), serialDriver ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryShippedMachine, Routes,
    ::testing::Values(
        Route{"WRENBENCH",
              100,
              CV_TRIOSIM,
              {"--port", "0", "--com", "4"},
              "",
              0.05,
              "BRACKET.FNC",
              "Connection to the machine lost"},
        Route{"WRENBENCH RS232", 3, CV_TRIOSIM, {"--port", "0", "--com", "4"}, "", 0.25, "BRACKET_RS232.FNC"},
        Route{"BENCHMINT", 6, CV_MINTSIM, {"1", "--type", "6"}, "", 0.25},
        Route{"ROUTER 4100 ATC", 11, "", {}, "mint"}, Route{"ROUTER 7700 PRO", 9, "", {}, "mint-7700"},
        Route{"PANELROUTER", 2, CV_ROUTERSIM, {"2"}, "", 0.5},
        Route{"FIFOMINT", 4, CV_MINTSIM, {"2", "--type", "4"}, "", 0.5}),
    [](const ::testing::TestParamInfo<Route>& info) {
        std::string name = info.param.Machine;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

} // namespace
