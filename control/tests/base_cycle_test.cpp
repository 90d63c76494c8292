#include "control/base.h"

#include "control/tests/support/CoreTesting.h"
#include "control/tests/support/HardwareFreeTesting.h"
#include "control/tests/support/LinkTesting.h"
#include "interpreter/CNC_ABS.h"
#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/testing/ScriptedDialogs.h"

#include "platform/testing/ScreenSaverPeer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include <algorithm>
#include <cmath>
#include <functional>

using cvtest::CoreRig;
using cvtest::OutputLog;
using cvtest::WaitUntil;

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

// A run holds the desktop's screen saver off through its screen-saver service and gives the hold
// back when it stops; a second start while running holds nothing more.
TEST(BaseCycle, ARunHoldsTheScreenSaverOffUntilItStops) {
    cvtest::ScreenSaverPeer desktop;
    ASSERT_TRUE(desktop.Ready) << "dbus-daemon could not be started";
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", kProgram));
    OutputLog post;
    rig.AddOutput(oGeneric, post, false);
    rig.Core->CycleStart();
    rig.Core->CycleStart();
    const auto settle = [] {
        for (int i = 0; i < 100; ++i) {
            vcl::ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    for (int i = 0; i < 50 && desktop.Calls.empty(); ++i)
        settle();
    ASSERT_EQ(desktop.Calls.size(), 1u);
    EXPECT_EQ(desktop.Calls[0].Member, "Inhibit");
    EXPECT_EQ(desktop.Holds(), 1u);
    settle();
    rig.Core->CycleStop();
    for (int i = 0; i < 50 && desktop.Calls.size() < 2; ++i)
        settle();
    ASSERT_EQ(desktop.Calls.size(), 2u);
    EXPECT_EQ(desktop.Calls[1].Member, "UnInhibit");
    EXPECT_EQ(desktop.Holds(), 0u);
}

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

namespace {

class BaseCycleHardwareFree : public cvtest::HardwareFreeRun {};

enum class PauseAt { MidMove, Arrival, M00 };

} // namespace

// Pause holds the link without hardware where it stands and no block follows; resuming, by Start or
// by Pause, lets it go on, also when the move arrived while paused and its report was held back.
TEST_F(BaseCycleHardwareFree, PauseHoldsTheLinkAndResumeFinishesTheProgram) {
    const struct {
        PauseAt At;
        bool ResumeWithStart;
    } cases[] = {{PauseAt::MidMove, true},  {PauseAt::MidMove, false}, {PauseAt::Arrival, true},
                 {PauseAt::Arrival, false}, {PauseAt::M00, true},      {PauseAt::M00, false}};
    const std::string moves = rig->WriteProgram("MOVES.FNC", "G1 X-20 F60\nG1 X-1\nM30\n");
    const std::string stop = rig->WriteProgram("STOP.FNC", "G1 X-5 F60\nM00\nG1 X-1\nM30\n");
    TBaseForm& core = *rig->Core;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pause " << static_cast<int>(c.At) << ", resume with "
                                        << (c.ResumeWithStart ? "Start" : "Pause"));
        rig->LoadProgram(c.At == PauseAt::M00 ? stop : moves);
        const double first = CountsX(c.At == PauseAt::M00 ? -5 : -20);
        const int finishes = rig->Finishes;
        int runTicks = 0;
        bool reachedFirst = false;
        OnTick = [&](const Tick& t) {
            reachedFirst = reachedFirst || std::fabs(t.X - first) < 1e-6;
            if (t.State != csRunning) return;
            ++runTicks;
            if ((c.At == PauseAt::MidMove && runTicks == 5) || (c.At == PauseAt::Arrival && reachedFirst))
                core.CyclePause();
        };
        core.CycleStart();
        ASSERT_TRUE(WaitUntil([&] { return core.CycleState() == csPaused; }));

        ASSERT_TRUE(WaitTicks(2));
        const double held = link->CurrentPos.X;
        ASSERT_TRUE(WaitTicks(10));
        EXPECT_EQ(link->CurrentPos.X, held); // no motion
        EXPECT_EQ(link->TargetPos.X, first); // no next block
        EXPECT_EQ(core.CycleState(), csPaused);
        if (c.At != PauseAt::MidMove) {
            EXPECT_NEAR(held, first, 1e-6);
        }

        OnTick = [&](const Tick& t) { reachedFirst = reachedFirst || std::fabs(t.X - first) < 1e-6; };
        if (c.ResumeWithStart)
            core.CycleStart();
        else
            core.CyclePause();
        ASSERT_TRUE(WaitUntil([&] { return rig->Finishes > finishes; }));
        EXPECT_TRUE(reachedFirst); // the held move ended at its own target before the next began
        EXPECT_NEAR(link->CurrentPos.X, CountsX(-1), 1e-6);
        EXPECT_EQ(core.CycleState(), csStopped);
        EXPECT_EQ(link->MFO(), 100); // the hold is given back
    }
}

// A stop while paused ends the hold, so the next run moves again.
TEST_F(BaseCycleHardwareFree, AStopWhilePausedGivesTheHoldBack) {
    rig->LoadProgram(rig->WriteProgram("MOVE.FNC", "G1 X-20 F60\nM30\n"));
    TBaseForm& core = *rig->Core;
    core.CycleStart();
    ASSERT_TRUE(WaitTicks(3));
    core.CyclePause();
    EXPECT_EQ(link->MFO(), 0);
    core.CycleStop();
    EXPECT_EQ(link->MFO(), 100);
    core.CycleRewind();
    core.CycleStart();
    ASSERT_TRUE(WaitUntil([&] { return rig->Finishes == 1; }));
    EXPECT_NEAR(link->CurrentPos.X, CountsX(-20), 1e-6);
}

// A report that reaches the block loop while paused waits there with its step; the resume that ends
// the wait hands that step's block on, and the link asks for no second one over it.
TEST_F(BaseCycleHardwareFree, AResumeThatEndsThePauseWaitStartsOneBlock) {
    rig->LoadProgram(rig->WriteProgram("WAIT.FNC", "G1 X-20 F60\nM8\nG1 Y-10\nG1 X-1\nM30\n"));
    TBaseForm& core = *rig->Core;
    TXYZPos corner{-20, -10, 0, 0};
    core.Convert->ToMachineUnitsQuick(corner);
    const double first = corner.X;
    bool reachedCorner = false, resumedWhilePaused = false;
    Poster resume([&](vcl::WPARAM) {
        resumedWhilePaused = core.CycleState() == csPaused;
        core.CycleStart();
    });
    bool paused = false;
    OnTick = [&](const Tick& t) {
        // The Y move ends at its own corner before the last move turns back along X.
        reachedCorner = reachedCorner ||
                        (std::fabs(link->CurrentPos.Y - corner.Y) < 1e-6 && std::fabs(t.X - first) < 1e-6);
        // The tick that reported the first move has handed out the M8 block, whose report is queued.
        if (!paused && t.State == csRunning && std::fabs(t.X - first) < 1e-6 && !link->WasMoving) {
            paused = true;
            core.CyclePause();
            resume.Post();
        }
    };
    core.CycleStart();
    ASSERT_TRUE(WaitUntil([&] { return rig->Finishes == 1; }));
    EXPECT_TRUE(paused);
    EXPECT_TRUE(resumedWhilePaused);
    EXPECT_TRUE(reachedCorner);
    EXPECT_NEAR(link->CurrentPos.X, CountsX(-1), 1e-6);
}

// An M00 on a line that moves stops the program once that move is done: the move reaches the machine
// first, and the next block waits for the resume.
TEST_F(BaseCycleHardwareFree, AStopOnAMovingLinePausesAfterItsMove) {
    rig->LoadProgram(rig->WriteProgram("MOVESTOP.FNC", "G1 X-5 F600\nG1 X-10 M00\nG1 X-1\nM30\n"));
    TBaseForm& core = *rig->Core;
    const double stop = CountsX(-10);
    core.CycleStart();
    ASSERT_TRUE(WaitUntil([&] { return core.CycleState() == csPaused; }));
    ASSERT_TRUE(WaitTicks(5));
    EXPECT_NEAR(link->CurrentPos.X, stop, 1e-6); // the stop's own move was made
    EXPECT_EQ(link->TargetPos.X, stop);          // and no block after it was sent
    EXPECT_EQ(core.CycleState(), csPaused);

    core.CycleStart();
    ASSERT_TRUE(WaitUntil([&] { return rig->Finishes == 1; }));
    EXPECT_NEAR(link->CurrentPos.X, CountsX(-1), 1e-6);
}
