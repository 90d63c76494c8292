// The sample machine on its Trio simulator, started as its own program, running the bracket from the
// main window: the simulator killed by its pid mid-run is told as a lost link, and the run controls
// end as the operator's Stop leaves them.
#include "control/tests/support/MainWindowTesting.h"
#include "control/tests/support/SimProgram.h"

#include "control/base.h"
#include "controllers/ControllerDrivers.h"
#include "controllers/ControllerTrioMotion.h"
#include "core/BasicInput.h"
#include "platform/app/Application.h"
#include "platform/app/Timer.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using cvtest::WaitFor;

namespace {

constexpr std::array<const char*, 4> kRunControls = {"startbutton", "pauseButton", "stopbutton",
                                                     "rewindbutton"};

class LostLinkWindow : public cvtest::MainWindowTest {
protected:
    std::unique_ptr<cvtest::SimProgram> sim;

    void TearDown() override {
        MainWindowTest::TearDown();
        sim.reset();
        RegisterControllerDriver(CONTROLLER_TRIOMOTION, nullptr);
        unsetenv("CUTVANE_WAIT_SCALE");
    }

    std::array<bool, 4> RunControls() {
        std::array<bool, 4> enabled{};
        for (size_t i = 0; i < kRunControls.size(); ++i)
            enabled[i] = Cmd(kRunControls[i])->isEnabled();
        return enabled;
    }
    // Start, then wait for a move of the run to have gone to the controller.
    void StartAndWaitForAMove(cvtest::ScriptedDialogs& dialogs) {
        TBasicMachine* link = BaseForm->TheMachine.get();
        ASSERT_NE(link, nullptr);
        const std::array<double, 3> from = {link->LastXMC, link->LastYMC, link->LastZMC};
        dialogs.Message("You are about to run the real machine", vcl::mrYes);
        ClickToolButton("startbutton");
        ASSERT_TRUE(WaitFor(
            [&] {
                return std::array<double, 3>{link->LastXMC, link->LastYMC, link->LastZMC} != from ||
                       BaseForm->FCycleState == csStopped;
            },
            100000));
        ASSERT_EQ(BaseForm->FCycleState, csRunning) << "the run ended before a move was seen";
    }
};

TEST_F(LostLinkWindow, ASimulatorKilledMidRunIsToldAsALostLinkAndEndsTheRunAsStopDoes) {
    // The simulator moves twenty times as fast as a machine; the program keeps a clock to match.
    setenv("CUTVANE_WAIT_SCALE", "0.05", 1);
    vcl::SetWaitScale(0.05);
    RegisterTrioEthernetDriver();
    sim = std::make_unique<cvtest::SimProgram>(CV_TRIOSIM,
                                               std::vector<std::string>{"--port", "0", "--com", "4"});
    ASSERT_TRUE(sim->Started());
    ASSERT_NE(sim->TcpPort(), 0);
    SetShippedKey("Trio", "Controller Address", "127.0.0.1:" + std::to_string(sim->TcpPort()));

    cvtest::ScriptedDialogs dialogs;
    Start();
    const fs::path program = work / "BRACKET.FNC";
    fs::copy_file(cvtest::ShippedDataDir() / "samples" / "BRACKET.FNC", program);
    ASSERT_TRUE(form->OpenCorrectFile(program.string()));
    ClickToolButton("Mach_output");
    ASSERT_EQ(BaseForm->MachineKind, mlReal);
    TBasicMachine* link = BaseForm->TheMachine.get();
    link->SetMode(modeHome);
    ASSERT_TRUE(link->HomeAxis(axis_Z));
    ASSERT_TRUE(link->HomeAxis(axis_XY));
    link->SetMode(modeAuto);

    ASSERT_NO_FATAL_FAILURE(StartAndWaitForAMove(dialogs));
    EXPECT_EQ(RunControls(), (std::array<bool, 4>{false, true, true, false})) << "start, pause, stop, rewind";
    dialogs.Message("Connection to the machine lost");
    sim->Kill();
    ASSERT_TRUE(WaitFor([] { return BaseForm->TheMachine == nullptr; }, 100000)) << "the machine is released";
    EXPECT_TRUE(WaitFor([&] { return dialogs.Pending() == 0; }, 20000)) << "the loss is told";
    EXPECT_FALSE(dialogs.WasShown("Could not connect to Machine"));
    EXPECT_EQ(BaseForm->FCycleState, csStopped);
    // As the operator's Stop leaves them with the source at its end: Pause off, Stop and Rewind on,
    // Start once rewound.
    EXPECT_EQ(RunControls(), (std::array<bool, 4>{false, false, true, true})) << "start, pause, stop, rewind";
    EXPECT_FALSE(Cmd("Mach_output")->isChecked());
    cvtest::SaveScreenshot(*form, "lost_link_run_controls");

    // Rewound, Start is there again; without a machine it asks for one and starts nothing.
    ClickToolButton("rewindbutton");
    dialogs.Message("Please select an output before continuing.");
    ClickToolButton("startbutton");
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_EQ(BaseForm->FCycleState, csStopped);

    ClickMenuItem("MenuExit");
    ASSERT_TRUE(WaitFor([] { return vcl::Application.Terminated(); }, 10000));
}

} // namespace
