/*
 * Checks the pre-scan, which runs a program through the interpreter ahead of time to gather
 * extents, tools and a default billet without moving anything. PreParseFile only starts the scan;
 * it advances as messages are processed, so the tests pump the queue through FinishPreScan before
 * reading the parsed list. They then check that the source, the modal state, the buttons and the
 * link are as they were before.
 */
#include "control/base.h"

#include "control/tests/support/CoreTesting.h"
#include "core/convert.h"
#include "interpreter/ParsedOutput.h"
#include "platform/app/Application.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <vector>

using cvtest::CoreRig;

namespace {

// Runs messages until the pre-scan has ended.
void FinishPreScan(CoreRig& Rig) {
    // The bound turns a scan that never ends into a failed assertion in the caller and not into a
    // hanging test.
    for (int i = 0; i < 20000 && Rig.Core->PreParsing; ++i)
        vcl::ProcessMessages();
    // One more pass handles whatever was posted while the scan was ending.
    vcl::ProcessMessages();
}

const TParsedList& List(CoreRig& Rig) {
    // The cast is unchecked, so this may only be called once a pre-scan has created the parsed
    // output.
    return *static_cast<TParsedOutput*>(Rig.Core->ParsedOutput.get())->ParseList;
}

std::vector<int32_t> Lines(const TParsedList& L) {
    std::vector<int32_t> lines;
    for (const auto& item : L.List)
        lines.push_back(item->LineNumber);
    return lines;
}

// A link in auto mode that must not hear of a pre-scan.
cvtest::TestLink& AddLink(CoreRig& Rig) {
    // The core takes ownership, so the returned reference is valid only until the link is stopped
    // or replaced.
    auto link = std::make_unique<cvtest::TestLink>();
    cvtest::TestLink& machine = *link;
    Rig.Core->SetMachineLink(std::move(link), mlNoHardware);
    machine.Initialise();
    machine.OverrideHome();
    machine.SetMode(modeAuto);
    return machine;
}

} // namespace

TEST(BasePreScan, GathersExtentsToolsAndTheBilletWithoutDisturbingTheLinkOrTheRunState) {
    CoreRig rig;
    const std::string path = rig.WriteProgram("SCAN.FNC", "T2 M6\n"
                                                          "G0 X10 Y20 Z5\n"
                                                          "G1 Z-3 F200\n"
                                                          "G1 X50 Y40\n"
                                                          "G91 G1 X-55\n"
                                                          "G90 G92 X0\n"
                                                          "T5 M6\n"
                                                          "M00\n"
                                                          "M30\n");
    rig.LoadProgram(path);
    // Remembered because the scan reads through a source of its own and has to put this one back.
    TBasicInput* source = rig.Core->theInput;
    cvtest::TestLink& link = AddLink(rig);
    // A normal run switches the compiled output off at its end; a button still down afterwards
    // shows that the scan did not end like a run.
    rig.Main.Down[mcCompiled] = true;
    // Bringing the link into auto mode has already left entries behind, so the checks compare with
    // these counts.
    const size_t linkStates = link.States.size();
    const int linkStops = link.Stops;

    rig.Core->PreParseFile(path, true, 0);
    EXPECT_TRUE(rig.Core->PreParsing);
    FinishPreScan(rig);

    ASSERT_FALSE(rig.Core->PreParsing);
    const TParsedList& list = List(rig);
    EXPECT_DOUBLE_EQ(list.MaxX, 50);
    // The incremental X-55 starts at X50 and ends at -5. The G92 X0 that follows renames that
    // point but must not move the lowest X.
    EXPECT_DOUBLE_EQ(list.MinX, -5);
    EXPECT_DOUBLE_EQ(list.MaxY, 40);
    EXPECT_DOUBLE_EQ(list.MinZ, -3);
    EXPECT_EQ(list.ToolArray, (std::vector<int32_t>{2, 5}));
    ASSERT_EQ(rig.Main.DefaultBillets.size(), 1u);
    // The billet spans 50 - (-5) = 55 in X. Y gives 40 although the lowest programmed Y is 20, and
    // Z gives 3 although the tool starts at Z5, so both are measured from zero.
    EXPECT_DOUBLE_EQ(rig.Main.DefaultBillets[0].X, 55);
    EXPECT_DOUBLE_EQ(rig.Main.DefaultBillets[0].Y, 40);
    EXPECT_DOUBLE_EQ(rig.Main.DefaultBillets[0].Z, 3);
    EXPECT_FALSE(rig.Core->PreParseDirty());

    // No run was shown, stopped or finished; the link heard nothing, M00 paused nothing.
    EXPECT_TRUE(rig.CycleStates.empty());
    EXPECT_EQ(rig.Finishes, 0);
    EXPECT_TRUE(rig.Main.Down[mcCompiled]);
    EXPECT_EQ(link.States.size(), linkStates);
    EXPECT_EQ(link.Stops, linkStops);
    EXPECT_TRUE(link.Blocks.empty());
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    // The source, the modal state and the G92 datum are the user's again.
    EXPECT_EQ(rig.Core->theInput, source);
    EXPECT_EQ(rig.Core->Ops->groups[group03], 90);
    // The scanned G92 X0 was met at X-5 and would leave an offset behind if the scan did not
    // restore it.
    EXPECT_EQ(rig.Core->Convert->G92XOffset, 0);

    // The program still runs from its first line afterwards (without the link, which M00 would pause).
    rig.Core->StopDummyMachine();
    rig.Main.Down[mcCompiled] = false;
    cvtest::OutputLog log;
    rig.AddOutput(oGeneric, log);
    rig.Run();
    ASSERT_FALSE(log.Blocks.empty());
    EXPECT_EQ(log.Blocks.front().T, 2);
}

TEST(BasePreScan, EndsAtTheEndAtAMainProgramM99AndAtTheStopLine) {
    struct Case {
        const char* Name;
        const char* Program;
        int32_t StopLine;
        // The -1 entry appears only when the text runs out; M99 and a stop line end the list at
        // the last real block.
        std::vector<int32_t> Lines; // of the collected blocks; -1 is the end of the program
        int32_t KeptLine;           // line of the block kept for a block search, 0 for none
    };
    const Case cases[] = {
        {"end of program", "G0 X1\nG0 X2\nG0 X3\n", 0, {1, 2, 3, -1}, 0},
        {"M99 of the main program", "G0 X1\nG0 X2\nM99\n", 0, {1, 2}, 0},
        {"stop line", "G0 X1\nG0 X2\nG0 X3\nG0 X4\n", 3, {1, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CoreRig rig;
        const std::string path = rig.WriteProgram("ENDS.FNC", c.Program);
        rig.LoadProgram(path);
        rig.Core->PreParseFile(path, true, c.StopLine);
        FinishPreScan(rig);
        ASSERT_FALSE(rig.Core->PreParsing);
        EXPECT_EQ(Lines(List(rig)), c.Lines);
        if (c.KeptLine > 0) {
            EXPECT_EQ(rig.Core->BlockSearchDataG->LineNumber, c.KeptLine);
        }
        // Ending early at M99 or the stop line still counts as a complete scan and gives its
        // billet, unlike a parse error.
        EXPECT_EQ(rig.Main.DefaultBillets.size(), 1u);
        EXPECT_EQ(rig.Core->CycleState(), csStopped);
    }
}

TEST(BasePreScan, AParseErrorEndsThePreScanAndGivesTheSourceBack) {
    CoreRig rig;
    const std::string path = rig.WriteProgram("BAD.FNC", "G0 X1\nG0 X2 E5\nG0 X3\n");
    rig.LoadProgram(path);
    TBasicInput* source = rig.Core->theInput;
    cvtest::TestLink& link = AddLink(rig);
    const int linkStops = link.Stops;
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Input Parse Error");
    rig.Core->PreParseFile(path, true, 0);
    FinishPreScan(rig);
    EXPECT_FALSE(rig.Core->PreParsing);
    // The text still counts as unscanned, so a later request for program info would scan it again.
    EXPECT_TRUE(rig.Core->PreParseDirty());
    EXPECT_EQ(rig.Core->theInput, source);
    EXPECT_TRUE(rig.Main.DefaultBillets.empty()); // a partial scan gives no billet
    EXPECT_EQ(link.Stops, linkStops);
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
}

TEST(BasePreScan, ProgramInfoScansAgainOnlyWhenTheTextChanged) {
    CoreRig rig;
    const std::string path = rig.WriteProgram("INFO.FNC", "G0 X1\nG0 X-8\n");
    rig.LoadProgram(path);
    rig.Main.Down[mcProgramInfo] = true;
    ASSERT_TRUE(rig.Core->PreParseDirty());
    rig.Core->ShowProgInfo(true);
    FinishPreScan(rig);
    EXPECT_TRUE(rig.Main.Down[mcProgramInfo]);
    EXPECT_DOUBLE_EQ(List(rig).MinX, -8);
    EXPECT_EQ(rig.Main.DefaultBillets.size(), 1u);

    rig.Core->ShowProgInfo(true); // not dirty: no new scan
    EXPECT_FALSE(rig.Core->PreParsing);
    // A second scan would have added a second billet to the list.
    EXPECT_EQ(rig.Main.DefaultBillets.size(), 1u);

    // Without a source the button pops back up.
    rig.Core->InstallSource(iNone, nullptr);
    rig.Core->ShowProgInfo(true);
    EXPECT_FALSE(rig.Main.Down[mcProgramInfo]);
}
