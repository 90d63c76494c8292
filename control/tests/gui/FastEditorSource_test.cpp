// The fast editor as the core's program source: its set-up from the machine definition, generated
// text put into it, sub-programs called in a loop, the pre-scan of its text, and the sample program
// run from it on the machine link without hardware while the running line is shown.
#include "control/base.h"
#include "control/tests/support/CoreTesting.h"
#include "control/tests/support/HardwareFreeTesting.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/WorkOffsets.h"
#include "editors/EditorFast.h"
#include "interpreter/ParsedOutput.h"
#include "platform/app/Application.h"
#include "platform/rtl/StringList.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using cvtest::CoreRig;
using cvtest::HardwareFreeRun;
using cvtest::OutputLog;
using cvtest::WaitUntil;

namespace {

// The editor writes its settings into the active machine's file when it goes; the rig's machine is
// the shipped one, which stays as it is once the machine is forgotten at the end of a test.
struct ForgetMachineAtEnd {
    // Locals go in reverse order of declaration, so this must be declared after the rig: the
    // active machine is then forgotten before the rig takes the editor down.
    ~ForgetMachineAtEnd() {
        if (NetUtil != nullptr) NetUtil->MainIni->WriteString("Default Settings", "Active Machine", "");
    }
};

// Valid only once SelectSource(iEditorFast) has run, since the cast needs the core's current input
// to be the fast editor.
TEditorFast& Fast(CoreRig& Rig) {
    auto* source = dynamic_cast<TEditorFast*>(Rig.Core->theInput);
    EXPECT_NE(source, nullptr);
    return *source;
}

} // namespace

TEST(CoreFastEditor, IsSetUpFromTheMachineAndHearsItsChanges) {
    CoreRig rig;
    ForgetMachineAtEnd forget;
    // Set before the source is chosen, because its set-up reads them then: 7 edits and scheme 2
    // are what the form must show.
    rig.Core->MachData->InputDevices.EditLines = 7;
    rig.Core->MachData->InputDevices.EditColor = 2;
    rig.Core->SelectSource(iEditorFast);
    ASSERT_EQ(rig.Core->currentSource, iEditorFast);
    TEditorFast& source = Fast(rig);
    EXPECT_EQ(source.Form()->Lines().size(), 7u);
    EXPECT_EQ(source.Form()->CSForm->ColorScheme(), 2);
    // An empty program is held as one empty line, not as no lines.
    EXPECT_EQ(source.Buffer()->Items(), (std::vector<std::string>{""}));
    EXPECT_TRUE(source.CanSave());
    int changes = 0;
    rig.Core->OnInputChange() = [&](void*) { ++changes; };
    source.EditChanged(nullptr, etEdit, 0, "G0 X1");
    EXPECT_GE(changes, 1);
    // The handler refers to a local that goes before the rig does, so it is taken off while both
    // still exist.
    rig.Core->OnInputChange() = nullptr;
    // A machine read again hands its values on.
    rig.Core->MachData->InputDevices.EditLines = 15;
    // Changing the definition alone does not reach the open form; this call passes the new line
    // count on, taking it from 7 edits to 15.
    rig.Core->setUpgeneral();
    EXPECT_EQ(source.Form()->Lines().size(), 15u);
    source.SetModified(false);
}

TEST(CoreFastEditor, GeneratedTextBecomesASavableProgramNamedFnc) {
    CoreRig rig;
    ForgetMachineAtEnd forget;
    rig.Core->SelectSource(iEditorFast);
    rig.Core->SetMainCNCFileName((rig.Folder / "BOARD.GBR").string());
    // The name set above keeps its folder and stem and only BOARD.GBR's extension becomes FNC. The
    // closing line break adds no fourth, empty line to the buffer.
    rig.Core->SetEditorText("G0 X0\r\nG1 X5\r\nM30\r\n");
    TEditorFast& source = Fast(rig);
    EXPECT_EQ(source.Buffer()->Items(), (std::vector<std::string>{"G0 X0", "G1 X5", "M30"}));
    EXPECT_EQ(source.File()->FileName, (rig.Folder / "BOARD.FNC").string());
    EXPECT_EQ(rig.Core->MainCNCFileName(), (rig.Folder / "BOARD.FNC").string());
    EXPECT_TRUE(source.CanSave());
    EXPECT_TRUE(source.Modified());
    source.Save();
    EXPECT_FALSE(source.Modified());
    // Read as binary so that the CR LF after each line, the last included, is compared as written.
    std::ifstream saved(rig.Folder / "BOARD.FNC", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "G0 X0\r\nG1 X5\r\nM30\r\n");
}

TEST(CoreFastEditor, ASubProgramCalledInALoopRunsFromOneBuffer) {
    CoreRig rig;
    ForgetMachineAtEnd forget;
    // P12 in the main program finds this file, its number padded to four digits.
    rig.WriteProgram("0012.FNC", "G0 X5\nM99\n");
    const std::string main = rig.WriteProgram("MAIN.FNC", "G0 X1\nM98 P12\nM98 P12\nM98 P12\nG0 X9\n");
    rig.Core->SelectSource(iEditorFast);
    std::string name = main;
    ASSERT_TRUE(rig.Core->theInput->LoadFile(name));
    rig.Core->OpenCNC(name, true, 0);
    OutputLog log;
    rig.AddOutput(oGeneric, log);
    rig.Run();
    // X1 from the main program, X5 once for each of the three calls, then X9 after the last
    // return.
    EXPECT_EQ(CoreRig::MovesX(log.Blocks), (std::vector<double>{1, 5, 5, 5, 9}));
    // One buffer for the main program and one for the sub-program: a repeated call must not add
    // another.
    EXPECT_LE(Fast(rig).BufferCount(), 2);
}

TEST(CoreFastEditor, APreScanReadsTheEditorsText) {
    CoreRig rig;
    ForgetMachineAtEnd forget;
    rig.Core->SelectSource(iEditorFast);
    TEditorFast& source = Fast(rig);
    source.SetText({"G0 X10 Y20", "G1 X30 F100", "M30"});
    rig.Core->PreParseFile("", false, 0);
    // The scan advances while messages are handled; the bound on rounds keeps a stuck scan from
    // hanging the test.
    for (int i = 0; i < 20000 && rig.Core->PreParsing; ++i)
        vcl::ProcessMessages();
    ASSERT_NE(rig.Core->ParsedOutput, nullptr);
    const auto& list = *static_cast<TParsedOutput*>(rig.Core->ParsedOutput.get())->ParseList;
    ASSERT_FALSE(list.List.empty());
    EXPECT_EQ(list.List.front()->LineNumber, 1);
    EXPECT_EQ(rig.Core->theInput, &source);
}

class CoreFastEditorRun : public HardwareFreeRun {};

TEST_F(CoreFastEditorRun, TheSampleRunsShowingTheRunningLine) {
    ForgetMachineAtEnd forget;
    // Offsets are numbered from 1 to Count inclusive. All get the same datum, so the result does
    // not depend on which one is in use.
    for (int32_t i = 1; i <= rig->Core->WorkOffsets->Count(); ++i) {
        TWorkOffsetData* offset = rig->Core->WorkOffsets->Items(i);
        offset->SetOffsetX(-150);
        offset->SetOffsetY(-100);
        offset->SetOffsetZ(-50);
    }
    rig->Core->WorkOffsetChanged(nullptr, rig->Core->WorkOffsets->CurrentIndex());
    rig->Core->SelectSource(iEditorFast);
    TEditorFast& source = Fast(*rig);
    std::string name = (cvtest::ShippedDataDir() / "samples/BRACKET.FNC").string();
    ASSERT_TRUE(source.LoadFile(name));
    rig->Core->OpenCNC(name, true, 0);
    source.Rewind();
    // At every tick the edit above the middle shows the running line in the running colour.
    std::vector<int32_t> shown;
    OnTick = [&](const Tick& t) {
        if (t.State != csRunning) return;
        TEditorFastForm& form = *source.Form();
        // The middle line counts from 1 and the form's list from 0: a middle line of 8 is item 7.
        TEditLine* running = form.Lines()[static_cast<size_t>(source.GetMidLine() - 1)];
        // A negative number marks an edit with no program line in it, which has no colour to
        // check.
        if (running->ProgLineNo < 0) return;
        EXPECT_EQ(running->ShownBack, form.CSForm->RunningColor);
        EXPECT_EQ(running->ProgLineNo, source.DisplayLine() - 1);
        EXPECT_FALSE(form.EditPanel->isEnabled());
        shown.push_back(running->ProgLineNo);
    };
    rig->Core->CycleStart();
    ASSERT_TRUE(WaitUntil([&] { return rig->Core->CycleState() == csStopped; }));
    ASSERT_FALSE(shown.empty());
    // Repeats are allowed, as one line can last several ticks; a step back to an earlier line
    // fails.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GT(shown.back(), 30);
    EXPECT_EQ(rig->Finishes, 1);
    EXPECT_TRUE(source.Form()->EditPanel->isEnabled());
    // With the X offset at -150, this machine position is X0 of the program.
    EXPECT_NEAR(link->CurrentPos.X, CountsX(-150), 1e-6);
}
