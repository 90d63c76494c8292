#include "control/base.h"

#include "control/tests/support/CoreTesting.h"
#include "control/tests/support/LinkTesting.h"
#include "interpreter/CNC_ABS.h"
#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using cvtest::CoreRig;
using cvtest::OutputLog;

namespace {

void Pump(int Rounds = 30) {
    for (int i = 0; i < Rounds; ++i)
        vcl::ProcessMessages();
}

// A message handle whose handler runs the given action: posted, it acts inside whatever wait the
// core is in when the message is delivered.
class Poster {
public:
    explicit Poster(std::function<void(vcl::WPARAM)> Action)
        : FHandle(vcl::AllocateHWnd([Action](vcl::TMessage& m) { Action(m.WParam); })) {}
    ~Poster() { vcl::DeallocateHWnd(FHandle); }
    void Post(vcl::WPARAM What = 0) const { vcl::PostMessage(FHandle, vcl::WM_USER + 100, What, 0); }

private:
    vcl::HWND FHandle;
};

constexpr const char* kProgram = "G0 X1\nG91 G0 X1\nG0 X1\nG0 X1\nG0 X1\nG0 X1\n";
// The same inside the sample machine's travel (X -250..0).
constexpr const char* kMachineProgram = "G0 X-1 Y-1 Z-1\nG0 X-2\nG0 X-3\nG0 X-4\n";

} // namespace

TEST(BaseCycle, StartPauseResumeStopAndRewindTellEveryParty) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", kProgram));
    OutputLog post, draw;
    cvtest::TestOutput& held = rig.AddOutput(oGeneric, post, false);
    rig.AddOutput(oDraw2D3D, draw, true);

    rig.Core->CycleStart();
    Pump();
    ASSERT_EQ(post.Blocks.size(), 1u);
    EXPECT_EQ(rig.Core->CycleState(), csRunning);

    // Pause, then Start: the outputs but the 2D/3D output are executed again.
    rig.Core->CyclePause();
    EXPECT_EQ(rig.Main.StatusMessage, "Program Paused");
    rig.Core->CycleStart();
    EXPECT_EQ(rig.Main.StatusMessage, "");
    EXPECT_EQ(post.Executes, 2);
    EXPECT_EQ(draw.Executes, 1);
    // Pause, then Pause: nothing is executed again.
    rig.Core->CyclePause();
    rig.Core->CyclePause();
    EXPECT_EQ(post.Executes, 2);
    EXPECT_EQ(rig.Core->CycleState(), csRunning);

    held.Report();
    Pump();
    EXPECT_GE(post.Blocks.size(), 2u);

    rig.Core->CycleStop();
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    EXPECT_GE(post.Stops, 1);
    const std::vector<TCycleState> expected = {csRunning, csPaused, csRunning, csPaused, csRunning};
    ASSERT_GE(rig.CycleStates.size(), expected.size());
    EXPECT_EQ(std::vector<TCycleState>(rig.CycleStates.begin(), rig.CycleStates.begin() + 5), expected);
    EXPECT_EQ(rig.CycleStates.back(), csStopped);
    EXPECT_EQ(post.States, draw.States); // every output hears every change
    EXPECT_EQ(post.States.back(), csStopped);

    // The run stood in G91; rewind restores the modal groups but keeps the tool.
    rig.Core->Ops->groups[group_t] = 7;
    ASSERT_EQ(rig.Core->Ops->groups[group03], 91);
    rig.Core->CycleRewind();
    EXPECT_EQ(rig.Core->Ops->groups[group03], 90);
    EXPECT_EQ(rig.Core->Ops->groups[group_t], 7);
    EXPECT_EQ(post.Rewinds, 1);
    EXPECT_EQ(draw.Rewinds, 1);
    EXPECT_EQ(rig.Main.CycleTimerStops, 1);

    // After the rewind the program starts from its first line.
    post.Blocks.clear();
    rig.Core->CycleStart();
    Pump();
    ASSERT_FALSE(post.Blocks.empty());
    EXPECT_EQ(post.Blocks.front().X, 1);
    rig.Core->CycleStop();
}

TEST(BaseCycle, ThePauseWaitHoldsTheNextBlockUntilTheCycleResumes) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", kMachineProgram));
    OutputLog log;
    cvtest::TestOutput& held = rig.AddOutput(oGeneric, log, false);
    cvtest::TestLink& machine = cvtest::AttachLink(rig, mlNoHardware);
    ASSERT_NO_FATAL_FAILURE(cvtest::PowerUpHomed(machine, modeAuto));

    rig.Core->CycleStart();
    Pump();
    ASSERT_EQ(log.Blocks.size(), 1u);
    const int32_t feedBefore = machine.GetFeed();
    ASSERT_GT(feedBefore, 0);
    rig.Core->CyclePause();
    EXPECT_EQ(machine.GetFeed(), 0); // feed hold
    std::size_t blocksAtResume = 0;
    int32_t feedAtResume = 0;
    Poster resume([&](vcl::WPARAM) {
        blocksAtResume = log.Blocks.size();
        rig.Core->CycleStart();
        feedAtResume = machine.GetFeed();
    });
    held.Report(); // the step this report starts waits in the pause
    resume.Post();
    Pump();
    EXPECT_EQ(blocksAtResume, 1u);
    EXPECT_GE(log.Blocks.size(), 2u);
    EXPECT_EQ(feedAtResume, feedBefore);
    EXPECT_NE(std::find(machine.States.begin(), machine.States.end(), csPaused), machine.States.end());
    rig.Core->CycleStop();
    EXPECT_EQ(machine.States.back(), csStopped);
}

TEST(BaseCycle, SingleStepReleasesOneBlockPerStart) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", kProgram));
    OutputLog log;
    cvtest::TestOutput& out = rig.AddOutput(oGeneric, log);
    rig.Core->SetSingleBlock(true);
    int releases = 0;
    // Each release is the Start button pressed while the step waits; after two, the run is stopped
    // from inside the third wait.
    Poster press([&](vcl::WPARAM stop) {
        if (stop != 0) {
            EXPECT_EQ(log.Blocks.size(), 2u);
            rig.Core->CycleStop();
            return;
        }
        ++releases;
        rig.Core->DoNextLine = true;
    });
    out.OnBlock = [&](const TCNC_data&) {
        EXPECT_EQ(static_cast<int>(log.Blocks.size()), releases);
        press.Post(log.Blocks.size() == 2 ? 1 : 0);
    };
    press.Post();
    rig.Run();
    EXPECT_EQ(log.Blocks.size(), 2u);
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    EXPECT_TRUE(log.Blocks.size() > 0 && out.SingleStep());
}

TEST(BaseCycle, StepAndNoStepDirectivesSwitchSingleStep) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "G0 X1\n[NOSTEP]\nG0 X2\n"));
    OutputLog log;
    cvtest::TestOutput& out = rig.AddOutput(oGeneric, log);
    rig.Core->SetSingleBlock(true);
    Poster press([&](vcl::WPARAM) { rig.Core->DoNextLine = true; });
    out.OnBlock = [&](const TCNC_data&) { press.Post(); };
    press.Post();
    rig.Run();
    EXPECT_FALSE(rig.Core->SingleStep());
    EXPECT_EQ(rig.Main.StepModeChanges, 1);
    EXPECT_EQ(cvtest::CoreRig::MovesX(log.Blocks), (std::vector<double>{1, 2}));
}

TEST(BaseCycle, AStartNeedsSomethingToTakeTheBlocks) {
    CoreRig rig;
    // The sample machine travels X -250..0.
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "G0 X-1 Y-1 Z-1\nG0 X-2\n"));
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Please select an output before continuing.");
        rig.Core->CycleStart();
        EXPECT_EQ(rig.Core->CycleState(), csStopped);
        EXPECT_TRUE(rig.CycleStates.empty());
    }
    cvtest::TestLink& machine = cvtest::AttachLink(rig);
    ASSERT_NO_FATAL_FAILURE(cvtest::PowerUpHomed(machine, modeJog));
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("The Machine is not in Auto Mode", vcl::mrNo);
        rig.Core->CycleStart();
        EXPECT_EQ(rig.Core->CycleState(), csStopped);
    }
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("The Machine is not in Auto Mode", vcl::mrYes);
        rig.Run();
    }
    EXPECT_EQ(machine.currentMode, modeAuto);
    EXPECT_EQ(machine.Executes, 1);
    EXPECT_EQ(cvtest::CoreRig::MovesX(machine.Blocks), (std::vector<double>{-1, -2}));
    EXPECT_EQ(rig.Finishes, 1);
}

TEST(BaseCycle, BlockSkipReachesTheOutputsTheLinkAndTheAbsoluteStage) {
    CoreRig rig;
    OutputLog log;
    cvtest::TestOutput& out = rig.AddOutput(oGeneric, log);
    cvtest::TestLink& machine = cvtest::AttachLink(rig);
    rig.Core->SetBlockSkip(true);
    EXPECT_TRUE(out.skippy);
    EXPECT_TRUE(machine.skippy);
    EXPECT_TRUE(rig.Core->CNC_ABS->Skippy());
    rig.Core->SetBlockSkip(false);
    EXPECT_FALSE(out.skippy || machine.skippy || rig.Core->CNC_ABS->Skippy());
}
