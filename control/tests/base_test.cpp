#include "control/base.h"

#include "control/tests/support/CoreTesting.h"
#include "control/tests/support/LinkTesting.h"
#include "core/GeneralUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/convert.h"
#include "interpreter/CNC_ABS.h"
#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cmath>

using cvtest::CoreRig;
using cvtest::OutputLog;

// ---- Creation -------------------------------------------------------------------------------------

TEST(BaseCreation, LoadsTheActiveMachineAndThePowerOnModalState) {
    CoreRig rig;
    TBaseForm& core = *rig.Core;
    EXPECT_EQ(core.MachData->machine, "WRENBENCH");
    EXPECT_EQ(core.Units(), Metric);
    EXPECT_EQ(core.Ops->groups[group03], 90);
    EXPECT_EQ(core.Ops->groups[group06], 21);
    EXPECT_EQ(core.XTravel, 250);
    // The labels show modal state as text: numbers are padded to two digits, so G0 reads G00, and
    // slot 18 shows dashes in place of a number.
    EXPECT_EQ(rig.Main.ModalLabels[1], " G00");
    EXPECT_EQ(rig.Main.ModalLabels[6], " G21");
    EXPECT_EQ(rig.Main.ModalLabels[18], " G--");
    EXPECT_EQ(core.FCycleState, csStopped);
    EXPECT_FALSE(core.TheMachine);
}

// ---- The block loop and the rendezvous --------------------------------------------------------------

TEST(BaseLoop, NextBlockIsFetchedOnlyWhenBothOutputsHaveReported) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "G0 X10 Y10\nG91 G1 X5 F100\nG1 X5\nG90 G0 X0\n"));
    OutputLog quick, slow;
    rig.AddOutput(oCompiled, quick, true);
    // The false keeps this output from reporting by itself, so the test decides when its block
    // counts as done.
    cvtest::TestOutput& held = rig.AddOutput(oGeneric, slow, false);

    rig.Core->CycleStart();
    // The loop moves on through messages, so the queue is pumped before the block counts are read.
    for (int i = 0; i < 50; ++i)
        vcl::ProcessMessages();
    // Both took the first block; the quick output's report alone does not release the next.
    ASSERT_EQ(quick.Blocks.size(), 1u);
    ASSERT_EQ(slow.Blocks.size(), 1u);
    std::size_t released = 1;
    // Each pass reports once for the held output and expects one more block at the quick one. Four
    // moves and the end block take released from 1 to 5, while slow stays at min(5, 4) = 4. The
    // cap of 20 ends the loop should the run never stop.
    while (rig.Core->CycleState() == csRunning && released < 20) {
        ASSERT_TRUE(held.Holding());
        held.Report();
        for (int i = 0; i < 50; ++i)
            vcl::ProcessMessages();
        ++released;
        EXPECT_EQ(quick.Blocks.size(), released);
        // The end block goes to the first slot only.
        EXPECT_EQ(slow.Blocks.size(), std::min<std::size_t>(released, 4));
    }
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    // Through the pipeline: incremental moves arrive absolute and in millimetres.
    EXPECT_EQ(cvtest::CoreRig::MovesX(quick.Blocks), (std::vector<double>{10, 15, 20, 0}));
    // The end block reaches the first slot, which takes it; the later slot gets no end block.
    EXPECT_EQ(quick.Blocks.back().G, EndOfFile);
    EXPECT_EQ(slow.Blocks.back().G, 0);
    EXPECT_EQ(rig.Finishes, 1);
    EXPECT_EQ(slow.Rewinds, 1);                 // the end rewinds the run once
    EXPECT_FALSE(rig.Core->Outputs[oCompiled]); // the compiled output is switched off at the end
}

TEST(BaseLoop, AnUnexpectedReportStopsTheRunWithTheErrorShown) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "G0 X10\nG0 X20\n"));
    OutputLog expected, stray;
    rig.AddOutput(oCompiled, expected);
    // An output in the post slot while "Post Output" is up: nobody waits for it.
    rig.AddOutput(oGeneric, stray);
    rig.Main.Down[mcPostOutput] = false;
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("not taking part in the run");
    rig.Run();
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    // The stray report may end the run before or after the first block goes out, so zero and one
    // both pass; a second block would mean the loop stepped on in spite of the error.
    EXPECT_LE(expected.Blocks.size(), 1u);
}

TEST(BaseLoop, MachineReportsInJogModeDoNotStepTheLoop) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "G0 X-10 Y-10 Z-10\nG0 X-20\nG0 X-30\n"));
    cvtest::TestLink& machine = cvtest::AttachLink(rig, mlSimulated, false);
    ASSERT_NO_FATAL_FAILURE(cvtest::PowerUpHomed(machine, modeAuto));
    rig.Core->CycleStart();
    for (int i = 0; i < 20; ++i)
        vcl::ProcessMessages();
    ASSERT_EQ(machine.Blocks.size(), 1u);
    // The first block is still waiting for its report. A report sent in jog mode is ignored and
    // the count stays at 1; one sent after the return to auto mode releases block 2.
    machine.SetMode(modeJog);
    machine.Report();
    for (int i = 0; i < 20; ++i)
        vcl::ProcessMessages();
    EXPECT_EQ(machine.Blocks.size(), 1u);
    machine.SetMode(modeAuto);
    machine.Report();
    for (int i = 0; i < 20; ++i)
        vcl::ProcessMessages();
    EXPECT_EQ(machine.Blocks.size(), 2u);
    // The third move has not gone out yet, so the cycle is still running and is stopped by hand
    // before the rig goes away.
    rig.Core->CycleStop();
}

TEST(BaseLoop, ATravelLimitFailureStopsTheRunWithTheMachineError) {
    CoreRig rig;
    // The sample machine travels X -250..0: X50 is outside.
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "G0 X-10 Y-10 Z-10\nG0 X50\nG0 X-20\n"));
    cvtest::TestLink& machine = cvtest::AttachLink(rig);
    ASSERT_NO_FATAL_FAILURE(cvtest::PowerUpHomed(machine, modeAuto));
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Linear Move Exceeds Limits");
    rig.Run();
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    // X50 is handed to the link and refused there, so it counts as the second block; X-20 never
    // follows.
    EXPECT_EQ(machine.Blocks.size(), 2u);
    EXPECT_GE(machine.Stops, 1);
}

TEST(BaseLoop, AStoredBlockSourceWithoutEndRecordStopsTheRun) {
    CoreRig rig;
    // A stored-block source that simply runs out.
    auto source = std::make_unique<cvtest::TestBlockSource>();
    TCNC_dataF move;
    move.G = 1;
    move.X = 5;
    // M is marked as not given, so the record carries no M code that could end the program.
    move.M = NotGivenWord;
    source->Records = {move, move};
    rig.Core->InstallSource(iCompiled, std::move(source));
    OutputLog log;
    rig.AddOutput(oGeneric, log);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("without an end-of-program record");
    rig.Run();
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    // Both moves go out before the source runs dry; the failed third fetch adds no block, not even
    // an end block.
    EXPECT_EQ(log.Blocks.size(), 2u);
}

TEST(BaseLoop, M30InTheMiddleEndsTheRunThere) {
    CoreRig rig;
    // M30 shares its line with a move: X2 is still carried out, then the end block follows, and X3
    // and X4 are not reached.
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "G0 X1\nG0 X2 M30\nG0 X3\nG0 X4\n"));
    OutputLog log;
    rig.AddOutput(oGeneric, log);
    rig.Run();
    EXPECT_EQ(cvtest::CoreRig::MovesX(log.Blocks), (std::vector<double>{1, 2}));
    EXPECT_EQ(log.Blocks.back().G, EndOfFile);
    EXPECT_EQ(rig.Finishes, 1);
    EXPECT_EQ(log.Rewinds, 1);
    // The next start runs the program from the top again.
    log.Blocks.clear();
    rig.Run();
    EXPECT_EQ(cvtest::CoreRig::MovesX(log.Blocks), (std::vector<double>{1, 2}));
}

TEST(BaseLoop, G92SetsOnlyTheGivenAxesAndG922ClearsThem) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "G0 X1\nG92 X10\nG0 X2\nG92 Y4 Z-3\nG0 X3\nG922\nG0 X4\n"));
    OutputLog log;
    cvtest::TestOutput& out = rig.AddOutput(oGeneric, log);
    std::vector<std::array<double, 3>> seen;
    TConvert& convert = *rig.Core->Convert;
    out.OnBlock = [&](const TCNC_data& b) {
        // The offsets are sampled as each G0 move arrives, so a G92 or G922 line shows up in what
        // the next move finds.
        if (b.G == 0) seen.push_back({convert.G92XOffset, convert.G92YOffset, convert.G92ZOffset});
    };
    rig.Run();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(seen[1], (std::array<double, 3>{10, 0, 0}));
    // G92 Y4 Z-3 names no X, so the 10 from the earlier G92 X10 stays in force.
    EXPECT_EQ(seen[2], (std::array<double, 3>{10, 4, -3}));
    EXPECT_EQ(seen[3], (std::array<double, 3>{0, 0, 0}));
}

// The feed mode of a line that also moves reaches the machine link with that line, before its move.
TEST(BaseLoop, AFeedModeBesideAMoveReachesTheMachineBeforeTheMove) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram(
        "MAIN.FNC", "G21 G90 G17\nG0 X-1 Y-1 Z-1\nG95 G1 X-5 F0.1 S1000\nG94 G1 X-10 F100\nM30\n"));
    cvtest::TestLink& machine = cvtest::AttachLink(rig);
    ASSERT_NO_FATAL_FAILURE(cvtest::PowerUpHomed(machine, modeAuto));
    rig.Core->CycleStart();
    rig.RunMessages();
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    std::vector<std::pair<int32_t, int32_t>> lineAndG;
    for (const TCNC_data& b : machine.Blocks)
        if (b.LineNumber >= 2 && b.LineNumber <= 4) lineAndG.emplace_back(b.LineNumber, b.G);
    EXPECT_EQ(lineAndG, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}, {3, 95}, {3, 1}, {4, 94}, {4, 1}}));
    EXPECT_EQ(cvtest::CoreRig::MovesX(machine.Blocks), (std::vector<double>{-1, -5, -10}));
}

// With block skip on, a skipped M99 does not jump.
TEST(BaseLoop, ASkippedM99DoesNotJump) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "N10 G0 X1\n/M99 P30\nG0 X2\nN30 G0 X3\n"));
    OutputLog log;
    rig.AddOutput(oGeneric, log);
    rig.Core->SetBlockSkip(true);
    rig.Run();
    // A jump to N30 would leave out X2 and give 1, 3.
    EXPECT_EQ(cvtest::CoreRig::MovesX(log.Blocks), (std::vector<double>{1, 2, 3}));
}

TEST(BaseLoop, M99WithPJumpsToItsBlockAndAMissingBlockStops) {
    {
        CoreRig rig;
        // P30 names the block number N30, not a line of the file; the jump passes over X2.
        rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "N10 G0 X1\nM99 P30\nG0 X2\nN30 G0 X3\n"));
        OutputLog log;
        rig.AddOutput(oGeneric, log);
        rig.Run();
        EXPECT_EQ(cvtest::CoreRig::MovesX(log.Blocks), (std::vector<double>{1, 3}));
    }
    {
        CoreRig rig;
        rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "G0 X1\nM99 P100\nG0 X2\n"));
        OutputLog log;
        rig.AddOutput(oGeneric, log);
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Block N100 Not found");
        rig.Run();
        // The pipeline reads ahead, so the jump fails before the first move goes out.
        EXPECT_EQ(rig.Core->CycleState(), csStopped);
        EXPECT_TRUE(cvtest::CoreRig::MovesX(log.Blocks).empty());
    }
}

TEST(BaseLoop, M99WithoutPRepeatsTheMainProgram) {
    CoreRig rig;
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "G0 X1\nG0 X2\nM99\n"));
    OutputLog log;
    cvtest::TestOutput& out = rig.AddOutput(oGeneric, log);
    int moves = 0;
    out.OnBlock = [&](const TCNC_data& b) {
        // The program repeats without end, so the output itself stops the cycle at the fifth move,
        // in the middle of the third pass. The G test comes first, so other blocks do not raise
        // the count.
        if (b.G == 0 && ++moves == 5) rig.Core->CycleStop();
    };
    rig.Run();
    EXPECT_EQ(cvtest::CoreRig::MovesX(log.Blocks), (std::vector<double>{1, 2, 1, 2, 1}));
}

// The link reports before its block call has returned. If each report led straight into the next
// block, the calls would nest 3000 deep, so the length of the program is what makes this test
// bite.
TEST(BaseLoop, ALinkThatReportsInsideItsBlockRunsALongProgramStepByStep) {
    CoreRig rig;
    std::string program;
    for (int i = 0; i < 3000; ++i)
        program += i % 2 == 0 ? "G0 X-1 Y-1 Z-1\n" : "G0 X-2\n";
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", program));
    cvtest::TestLink& machine = cvtest::AttachLink(rig);
    ASSERT_NO_FATAL_FAILURE(cvtest::PowerUpHomed(machine, modeAuto));
    rig.Core->CycleStart();
    rig.RunMessages();
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    // One block per line: the program has no M30, so the run ends with the text, and the machine
    // gets no end block.
    EXPECT_EQ(machine.Blocks.size(), 3000u);
    EXPECT_EQ(rig.Finishes, 1);
}

TEST(BaseCreation, RunsWithAPointAndPutsTheUsersSeparatorBack) {
    // The separator is shared by the whole process. The rig lives in an inner scope so that its
    // destructor has run before the comma is checked, and the point is set again at the end for
    // the tests that follow.
    SetDecimalSeperator(",");
    {
        CoreRig rig;
        EXPECT_EQ(GetDecimalSeperator(), ".");
    }
    EXPECT_EQ(GetDecimalSeperator(), ",");
    SetDecimalSeperator(".");
}

TEST(CoreBillet, OutputsGetTheMainWindowsDefaultBilletElseTheMachinesAtTheMachinesPlace) {
    CoreRig rig;
    OutputLog log;
    cvtest::TestOutput& output = rig.AddOutput(oCompiled, log);
    const TMaterial& m = rig.Core->MachData->Material;
    // Main is the window's default billet, and X, Y and Z are the sizes the output should get. NAN
    // needs its own entry because ordered comparisons with it are false, so a plain "below 1"
    // check would let it through.
    const struct {
        std::optional<TXYZPos> Main;
        double X, Y, Z;
    } cases[] = {
        {std::nullopt, m.Default_X, m.Default_Y, m.Default_Z}, // the sample machine's 100 x 80 x 25
        {TXYZPos{70, 60, 12, 0}, 70, 60, 12},
        {TXYZPos{0, 0.5, NAN, 0}, 100, 100, 20}, // below 1 mm, or no number
    };
    for (const auto& c : cases) {
        rig.Main.DefaultBillet = c.Main;
        rig.Core->BilletDataChanged();
        // The position comes from the machine data in all three cases; the window's default
        // changes the size alone.
        EXPECT_EQ(output.BPosX, m.Position_X);
        EXPECT_EQ(output.BPosY, m.Position_Y);
        EXPECT_EQ(output.Bwidth, c.X);
        EXPECT_EQ(output.Bheight, c.Y);
        EXPECT_EQ(output.BTop, c.Z);
    }
}
