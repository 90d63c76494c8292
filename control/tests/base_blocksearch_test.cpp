/*
 * Checks starting a program part way through: a search scans up to a line, then a run begins at
 * that line on the link without hardware. The order matters, since the run goes on from the
 * position the scan left in BlockSearchDataG. The helper waits for the scan to end before a test
 * starts its run, and the tests then compare the link's position in counts.
 */
#include "control/tests/support/HardwareFreeTesting.h"

#include "core/BasicInput.h"
#include "platform/testing/ScriptedDialogs.h"

using cvtest::HardwareFreeRun;
using cvtest::WaitUntil;

namespace {

// Scans up to Line and waits for the scan to end.
void Search(cvtest::CoreRig& Rig, int32_t Line) {
    Rig.Core->DoBlockSearch(nullptr, Line);
    ASSERT_TRUE(WaitUntil([&] { return !Rig.Core->PreParsing; }));
    EXPECT_FALSE(Rig.Core->BlockSearching);
}

} // namespace

TEST_F(HardwareFreeRun, BlockSearchForLineOneRunsTheWholeProgram) {
    rig->LoadProgram(rig->WriteProgram("ONE.FNC", "G1 X-10 Z-10 F60\nG1 X-20 F90\nG1 X-30\nM30\n"));
    Search(*rig, 1);
    rig->Core->RunProgramFromLine(nullptr, 1);
    ASSERT_TRUE(WaitUntil([&] { return rig->Core->CycleState() == csStopped; }));
    EXPECT_NEAR(link->CurrentPos.X, CountsX(-30), 1e-6);
    // The first move of the program was made: the run really started at line 1.
    bool passedTen = false;
    // The end position would be the same for a run begun at a later line, so the recorded ticks
    // are searched for the stop at X-10.
    for (const Tick& t : ticks)
        passedTen = passedTen || std::fabs(t.X - CountsX(-10)) < 1e-6;
    EXPECT_TRUE(passedTen);
}

TEST_F(HardwareFreeRun, BlockSearchAfterIncrementalMovesGoesOnFromTheScannedPosition) {
    rig->LoadProgram(rig->WriteProgram("INC.FNC", "G90 G0 X0 Z-10\n"
                                                  "G91 G1 X-5 F1200\n"
                                                  "G1 X-5\n"
                                                  "G1 X-5\n"
                                                  "M30\n"));
    Search(*rig, 4);
    EXPECT_DOUBLE_EQ(rig->Core->BlockSearchDataG->X, -10);
    rig->Core->RunProgramFromLine(nullptr, 4);
    ASSERT_TRUE(WaitUntil([&] { return rig->Core->CycleState() == csStopped; }));
    EXPECT_NEAR(link->CurrentPos.X, CountsX(-15), 1e-6);
}

TEST_F(HardwareFreeRun, RunningFromALineNeedsAutoMode) {
    rig->LoadProgram(rig->WriteProgram("JOG.FNC", "G0 X-10\nM30\n"));
    Search(*rig, 2);
    link->SetMode(modeJog);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Please select AUTO mode for this command");
    rig->Core->RunProgramFromLine(nullptr, 2);
    EXPECT_EQ(rig->Core->CycleState(), csStopped);
    EXPECT_EQ(link->CurrentPos.X, 0);
}
