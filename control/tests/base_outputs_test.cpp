/*
 * Checks how the control core drives its outputs and machine links, from a programmed move down to
 * files, dialogs and the link it holds. The first two tests load a program, start the cycle and
 * compare the positions recorded on each tick with the programmed feed. The others drive a rig
 * directly: they toggle file outputs between runs, swap and drop links, and report a link error.
 * Scripted dialog answers are queued before the call that raises the dialog, so the order of those
 * lines matters.
 */
#include "control/base.h"

#include "control/DummyLinkMill.h"
#include "control/tests/support/CoreTesting.h"
#include "control/tests/support/HardwareFreeTesting.h"
#include "core/Read_Machinedata_file.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "interpreter/CompilerOutput.h"
#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using cvtest::CoreRig;
using cvtest::HardwareFreeRun;
using cvtest::WaitUntil;

namespace {

std::string ReadFile(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(HardwareFreeRun, AProgramRunsAtTheProgrammedFeedAndEndsOnTheTickAfterArrival) {
    EXPECT_EQ(rig->Core->MachineKind, mlNoHardware);
    EXPECT_TRUE(rig->Core->FVRMode);
    // The target below is worked out from the programmed X alone, so a leftover X offset would
    // move the real arrival away from it.
    ASSERT_EQ(rig->Core->Convert->xOffset, 0);
    rig->LoadProgram(rig->WriteProgram("FEED.FNC", "G1 X-10 F60\n"));
    rig->Core->CycleStart();
    ASSERT_TRUE(WaitUntil([&] { return rig->Core->CycleState() == csStopped; }));

    const double target = CountsX(-10), perTick = CountsPerTick(60);
    ASSERT_GT(perTick, 1);
    // The size of the record stands for "not found". The assertion after the loop then fails both
    // when the target was never reached and when no tick was recorded after it.
    size_t arrival = ticks.size();
    for (size_t i = 0; i < ticks.size(); ++i)
        if (std::fabs(ticks[i].X - target) < 1e-6) {
            arrival = i;
            break;
        }
    ASSERT_LT(arrival + 1, ticks.size());
    size_t start = 0; // the first tick of the move; its first step ran inside the block's call
    while (start < arrival && ticks[start].X == 0)
        ++start;
    // Leaves at least two full steps for the loop below to compare; with a shorter move it could
    // pass having checked nothing.
    ASSERT_GT(arrival, start + 2);
    // The first sample away from zero already holds two steps, the one made in the block's call
    // and the one made by this tick.
    EXPECT_NEAR(std::fabs(ticks[start].X), 2 * perTick, 1e-6);
    // The step into the target is left out, because the remaining distance need not be a whole
    // step.
    for (size_t i = start + 1; i < arrival; ++i) {
        EXPECT_NEAR(std::fabs(ticks[i].X - ticks[i - 1].X), perTick, 1e-6) << "tick " << i;
        EXPECT_EQ(ticks[i].State, csRunning) << "tick " << i;
    }
    EXPECT_EQ(ticks[arrival].State, csRunning);
    // The link reaches the target while the cycle still counts as running; the stop shows one tick
    // later, never on the arrival tick itself.
    EXPECT_EQ(ticks[arrival + 1].State, csStopped);
    EXPECT_EQ(rig->Finishes, 1);
}

TEST_F(HardwareFreeRun, FeedHoldHoldsTheMoveAndStopEndsItWithoutAReport) {
    // Twenty units at 60 a minute is a third of a minute of motion, so the first move is still
    // under way when the hold and the stop arrive.
    rig->LoadProgram(rig->WriteProgram("HOLD.FNC", "G1 X-20 F60\nG1 X-1\nM30\n"));
    rig->Core->CycleStart();
    ASSERT_TRUE(WaitTicks(3));

    link->SetMFO(0);
    // The sample waits for a tick with the override at zero, so a step already in progress cannot
    // land after it.
    ASSERT_TRUE(WaitTicks(1));
    const double held = link->CurrentPos.X;
    ASSERT_TRUE(WaitTicks(10));
    EXPECT_EQ(link->CurrentPos.X, held);
    // A hold by override freezes the position only; the cycle stays running, unlike after
    // CycleStop below.
    EXPECT_EQ(rig->Core->CycleState(), csRunning);

    link->SetMFO(100);
    ASSERT_TRUE(WaitTicks(2));
    // Two ticks give exactly two steps from the held position: the time spent in the hold is not
    // caught up.
    EXPECT_NEAR(std::fabs(link->CurrentPos.X - held), 2 * CountsPerTick(60), 1e-6);

    rig->Core->CycleStop();
    ASSERT_TRUE(WaitTicks(1));
    const double stopped = link->CurrentPos.X;
    ASSERT_TRUE(WaitTicks(10));
    EXPECT_EQ(link->CurrentPos.X, stopped);
    EXPECT_GT(stopped, CountsX(-20)); // short of the first target: the second move never started
    EXPECT_EQ(rig->Core->CycleState(), csStopped);
    // Only a run that reaches its own end counts as finished, so a stopped one leaves the count at
    // zero.
    EXPECT_EQ(rig->Finishes, 0);
}

TEST(BaseOutputs, FileOutputsSwitchedOnAndOffBetweenRunsWriteTheirFiles) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("PART.FNC", "G0 X-1 Y-1\nG1 X-5 F300\nG1 Y-4\nM30\n"));
    const fs::path compiled1 = rig.Folder / "RUN1.XNC", generic = rig.Folder / "RUN1.GNC",
                   compiled2 = rig.Folder / "RUN2.XNC";
    cvtest::ScriptedDialogs dialogs;

    // Compiled only.
    dialogs.SaveFile(compiled1.string());
    // ShowCompiled is called directly instead of through a click, so the button state has to be
    // set by hand first.
    rig.Main.Down[mcCompiled] = true;
    rig.Core->ShowCompiled(true);
    rig.Run();
    ASSERT_TRUE(fs::exists(compiled1));
    const std::string records = ReadFile(compiled1);
    // The file is read as whole TCNC_dataF records with nothing around them; a remainder would
    // mean a record cut short.
    ASSERT_EQ(records.size() % sizeof(TCNC_dataF), 0u);
    ASSERT_GE(records.size() / sizeof(TCNC_dataF), 4u);
    // The run's end switched the compiled output off.
    EXPECT_EQ(rig.Core->Outputs[oCompiled], nullptr);

    // The generic post output alone.
    dialogs.SaveFile(generic.string());
    rig.Main.Down[mcPostOutput] = true;
    rig.Core->ShowGeneric(true);
    rig.Run();
    ASSERT_TRUE(fs::exists(generic));
    const std::string post = ReadFile(generic);
    // The post text writes coordinates with four decimals, so X-5 appears as -5.0000 and Y-4 as
    // -4.0000.
    EXPECT_NE(post.find("-5.0000"), std::string::npos);
    EXPECT_NE(post.find("-4.0000"), std::string::npos);

    // Generic off, compiled on again: only the new compiled file is written.
    rig.Main.Down[mcPostOutput] = false;
    rig.Core->ShowGeneric(false);
    EXPECT_EQ(rig.Core->Outputs[oGeneric], nullptr);
    dialogs.SaveFile(compiled2.string());
    // The end of the first run dropped the compiled output, so it has to be switched on again and
    // asks for a new file name.
    rig.Main.Down[mcCompiled] = true;
    rig.Core->ShowCompiled(true);
    rig.Run();
    EXPECT_EQ(ReadFile(compiled2).size(), records.size());
    // Comparing the whole text shows that the third run neither appended to the earlier post file
    // nor rewrote it differently.
    EXPECT_EQ(ReadFile(generic), post);
    EXPECT_EQ(rig.Finishes, 3);
}

TEST(BaseOutputs, SwitchingTheDrawingOutputOffWhenItWasNeverOnChangesNothing) {
    CoreRig rig;
    bool show = false;
    rig.Core->Show2D3D(show);
    EXPECT_FALSE(show);
    EXPECT_EQ(rig.Core->Outputs[oDraw2D3D], nullptr);
    EXPECT_TRUE(rig.CycleStates.empty());
}

namespace {

// A real-machine link that records the M codes it executes; the record outlives it.
class RecordingLink : public cvtest::TestLink {
public:
    explicit RecordingLink(std::vector<int32_t>& MCodes) : FMCodes(MCodes) {}
    // The code is only recorded and not passed on to the base class.
    void DoMCode(int32_t& MCode) override { FMCodes.push_back(MCode); }

private:
    // Held by reference so the codes can be read after the core has destroyed the link; the vector
    // must live as long as the link does.
    std::vector<int32_t>& FMCodes;
};

} // namespace

TEST(BaseOutputs, TheLinkWithoutHardwareStandsInUnderAnEmulatedControlOnlyWhileNoOtherLinkIsHeld) {
    CoreRig rig;
    rig.Core->InstallSource(iFanuc21i, nullptr);
    std::vector<int32_t> codes, lostCodes;
    auto real = std::make_unique<RecordingLink>(codes);
    // Taken before ownership moves to the core, and used only to compare identity, never to reach
    // the link after it is replaced.
    RecordingLink* machine = real.get();
    rig.Core->SetMachineLink(std::move(real), mlReal);
    // Held links are never replaced by it.
    rig.Core->StartDummyMachine();
    EXPECT_EQ(rig.Core->TheMachine.get(), machine);
    // Stopping the dummy machine leaves a real link in place; further down the same call frees the
    // link without hardware.
    rig.Core->StopDummyMachine();
    EXPECT_EQ(rig.Core->TheMachine.get(), machine);

    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Do you really want to disconnect", vcl::mrNo);
    // The answer true means the machine is still connected, because the user declined.
    EXPECT_TRUE(rig.Core->ShowRealMachine(false, true));
    EXPECT_EQ(rig.Core->TheMachine.get(), machine);

    dialogs.Message("Do you really want to disconnect", vcl::mrYes);
    EXPECT_FALSE(rig.Core->ShowRealMachine(false, true));
    // M205 is executed exactly once, on the old link, before that link is let go.
    EXPECT_EQ(codes, std::vector<int32_t>{205});
    EXPECT_EQ(rig.Core->MachineKind, mlNoHardware);
    ASSERT_NE(dynamic_cast<TDummyLinkMill*>(rig.Core->TheMachine.get()), nullptr);
    EXPECT_TRUE(rig.Core->FVRMode);

    // A lost connection frees the link without the question and without M205.
    rig.Core->StopDummyMachine();
    EXPECT_EQ(rig.Core->TheMachine, nullptr);
    rig.Core->SetMachineLink(std::make_unique<RecordingLink>(lostCodes), mlReal);
    // The message is only posted, so nothing happens until the loop below pumps the queue.
    vcl::PostMessage(rig.Core->Handle(), WM_CLOSEMACHINE, 0, 0);
    for (int i = 0; i < 10; ++i)
        vcl::ProcessMessages();
    EXPECT_TRUE(lostCodes.empty());
    EXPECT_EQ(rig.Core->MachineKind, mlNoHardware);
    EXPECT_FALSE(rig.Main.Down[mcMachine]);
}

TEST(BaseOutputs, LinkErrorsInJogModeAreShown) {
    CoreRig rig;
    auto link = std::make_unique<cvtest::TestLink>();
    cvtest::TestLink& machine = *link;
    rig.Core->SetMachineLink(std::move(link), mlNoHardware);
    ASSERT_TRUE(machine.Initialise());
    machine.OverrideHome();
    machine.SetMode(modeJog);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Machine Error: The X axis move exceeds machine limits");
    // Setting up the link may already have stopped it, so the check compares with this count and
    // not with zero.
    const int stops = machine.Stops;
    // The empty last argument is the missing detail text, for which the box shows its "No Details
    // available" line.
    rig.Core->MachineRunError(&machine, 0, "M/C Limit Error", "The X axis move exceeds machine limits", "");
    EXPECT_TRUE(dialogs.WasShown("No Details available"));
    EXPECT_GT(machine.Stops, stops); // the jog is stopped before the box holds the keys
}
