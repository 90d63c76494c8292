// The editors as program sources of the real control core: the source switch and its set-up, the
// machine context and turbo handed on, the pre-scan of the text shown, and the sample program run
// from each editor on the machine link without hardware while the running line is shown; for the
// fast editor also generated text put into it and sub-programs called in a loop.
#include "control/base.h"
#include "control/tests/support/HardwareFreeTesting.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/WorkOffsets.h"
#include "editors/EditorFast.h"
#include "editors/EditorInput.h"
#include "editors/ModernEditor.h"
#include "editors/ModernEditorInput.h"
#include "interpreter/ParsedOutput.h"
#include "platform/app/Application.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/RichEdit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using cvtest::CoreRig;
using cvtest::HardwareFreeRun;
using cvtest::OutputLog;
using cvtest::WaitUntil;

namespace {

TEditorSource& Editor(CoreRig& Rig) {
    auto* source = dynamic_cast<TEditorSource*>(Rig.Core->theInput);
    EXPECT_NE(source, nullptr);
    return *source;
}

void Discard(TEditorSource& Source) {
    for (TEditorDocument* w : Source.Editors())
        if (w) {
            w->Control()->SetModified(false);
            if (auto* f = dynamic_cast<TModernEditorFrame*>(w)) f->changed = false;
        }
}

// The editor writes its settings into the active machine's file when it goes; the rig's machine is
// the shipped one, which stays as it is once the machine is forgotten at the end of a test.
struct ForgetMachineAtEnd {
    ~ForgetMachineAtEnd() {
        if (NetUtil != nullptr) NetUtil->MainIni->WriteString("Default Settings", "Active Machine", "");
    }
};

TEditorFast& Fast(CoreRig& Rig) {
    auto* source = dynamic_cast<TEditorFast*>(Rig.Core->theInput);
    EXPECT_NE(source, nullptr);
    return *source;
}

// A pre-scan of the source's text ran from its first line and left the source in place.
void ExpectPreScanFromTheFirstLine(CoreRig& Rig, TBasicInput* Source) {
    Rig.Core->PreParseFile("", false, 0);
    for (int i = 0; i < 20000 && Rig.Core->PreParsing; ++i)
        vcl::ProcessMessages();
    ASSERT_NE(Rig.Core->ParsedOutput, nullptr);
    const auto& list = *static_cast<TParsedOutput*>(Rig.Core->ParsedOutput.get())->ParseList;
    ASSERT_FALSE(list.List.empty());
    EXPECT_EQ(list.List.front()->LineNumber, 1);
    EXPECT_EQ(Rig.Core->theInput, Source);
}

} // namespace

TEST(CoreEditorSources, EachEditorIsSetUpWithTheMachineContextAndHearsItsChanges) {
    CoreRig rig;
    rig.Main.DefaultBillet = TXYZPos{94, 100, 20, 0};
    for (TInputs number : {iEditor, IEditorModern}) {
        SCOPED_TRACE(number);
        rig.Core->SetUnits(Metric);
        rig.Core->SelectSource(number);
        ASSERT_EQ(rig.Core->currentSource, number);
        TEditorSource& source = Editor(rig);
        EXPECT_EQ(number == iEditor, dynamic_cast<TEditorInput*>(&source) != nullptr);
        EXPECT_TRUE(source.CanSave());
        TEditorDocument* window = source.GetEditor();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->FMachineName, rig.Core->MachData->machine);
        EXPECT_EQ(window->FBilletSize.X, 94);
        EXPECT_EQ(window->MaxTools, rig.Core->MachData->Tool_Change.Maximum_number);
        EXPECT_EQ(window->ToolOffsets, rig.Core->ToolOffsets.get());
        EXPECT_TRUE(window->FMainEditor);
        rig.Core->SetUnits(Inch);
        EXPECT_EQ(window->FUnits, Inch);
        rig.Main.DefaultBillet->Y = 84;
        rig.Core->BilletDataChanged();
        EXPECT_EQ(window->FBilletSize.Y, 84);
        // An edit reaches the core's change event.
        int changes = 0;
        rig.Core->OnInputChange() = [&](void*) { ++changes; };
        window->Control()->appendPlainText("G0");
        EXPECT_GE(changes, 1);
        Discard(source);
        rig.Core->NewFile();
        if (number == iEditor)
            EXPECT_TRUE(window->Control()->Text().empty()); // the window starts again
        else
            EXPECT_EQ(source.Editors().size(), 2u); // a new tab
        rig.Core->OnInputChange() = nullptr;
        rig.Main.DefaultBillet->Y = 100;
    }
    rig.Core->SelectSource(iFile);
}

TEST(CoreEditorSources, TheFilterAndExtensionsOfThePreviousSourceCarryOver) {
    CoreRig rig;
    rig.Core->SelectSource(iFile);
    rig.Core->theInput->SetFilter("NC (*.fnc)|*.fnc|Compiled (*.xnc)|*.xnc");
    rig.Core->theInput->SetExtentList({"fnc", "xnc"});
    rig.Core->SelectSource(iEditor);
    EXPECT_EQ(rig.Core->theInput->GetFilter(), "NC (*.fnc)|*.fnc|Compiled (*.xnc)|*.xnc");
    EXPECT_EQ(rig.Core->theInput->GetExtentList(), (std::vector<std::string>{"fnc", "xnc"}));
    // So a compiled file is left to its own source.
    std::string compiled = rig.WriteProgram("PART.XNC", "x");
    EXPECT_FALSE(rig.Core->theInput->LoadFile(compiled));
    rig.Core->SelectSource(IEditorModern);
    EXPECT_EQ(rig.Core->theInput->GetExtentList(), (std::vector<std::string>{"fnc", "xnc"}));
}

TEST(CoreEditorSources, APreScanReadsTheTextTheEditorShows) {
    CoreRig rig;
    rig.Core->SelectSource(iEditor);
    TEditorSource& source = Editor(rig);
    source.GetEditor()->Control()->SetText("G0 X10 Y20\nG1 X30 F100\nM30");
    ExpectPreScanFromTheFirstLine(rig, &source);
    Discard(source);
}

class CoreEditorRun : public HardwareFreeRun {
protected:
    // Loads the sample program into the source as the main window does and runs it to its end.
    void RunSample(TInputs Number) {
        // The sample's datum: the billet's front left top corner, well inside the travel.
        for (int32_t i = 1; i <= rig->Core->WorkOffsets->Count(); ++i) {
            TWorkOffsetData* offset = rig->Core->WorkOffsets->Items(i);
            offset->SetOffsetX(-150);
            offset->SetOffsetY(-100);
            offset->SetOffsetZ(-50);
        }
        rig->Core->WorkOffsetChanged(nullptr, rig->Core->WorkOffsets->CurrentIndex());
        rig->Core->SelectSource(Number);
        std::string name = (cvtest::ShippedDataDir() / "samples/BRACKET.FNC").string();
        ASSERT_TRUE(rig->Core->theInput->LoadFile(name));
        rig->Core->OpenCNC(name, true, 0);
        rig->Core->theInput->Rewind();
        const size_t before = ticks.size();
        rig->Core->CycleStart();
        ASSERT_TRUE(WaitUntil([&] { return rig->Core->CycleState() == csStopped; }));
        EXPECT_GT(ticks.size(), before + 10);
        // The run went round the part back to the datum.
        EXPECT_NEAR(link->CurrentPos.X, CountsX(-150), 1e-6);
    }
};

TEST_F(CoreEditorRun, TheSampleRunsFromTheClassicEditorShowingEachLine) {
    // At every tick of the run the running line is selected whole.
    std::vector<int32_t> shown;
    OnTick = [&](const Tick& t) {
        auto* source = dynamic_cast<TEditorInput*>(rig->Core->theInput);
        if (!source || t.State != csRunning) return;
        vclui::TRichEdit* edit = source->GetEditor()->Control();
        const int32_t line = edit->LineFromChar(edit->SelStart());
        EXPECT_EQ(edit->SelLength(), static_cast<int32_t>(edit->LineText(line).size())) << "line " << line;
        shown.push_back(line);
    };
    RunSample(iEditor);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GT(shown.back(), 30);
    EXPECT_EQ(rig->Finishes, 1);
}

TEST_F(CoreEditorRun, TheSampleRunsFromTheTabbedEditorColouringTheRunningRow) {
    std::vector<int32_t> rows;
    OnTick = [&](const Tick&) {
        if (auto* source = dynamic_cast<TModernEditorInput*>(rig->Core->theInput))
            rows.push_back(source->Frame(source->CurrentEditorIndex())->highlightLineNumber());
    };
    RunSample(IEditorModern);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    EXPECT_GT(rows.back(), 30);
    EXPECT_EQ(rig->Finishes, 1);
}

TEST_F(CoreEditorRun, TheEditorShrinksExactlyWhileTurboIsOnAndTheProgramRuns) {
    rig->Core->SelectSource(IEditorModern);
    auto& source = dynamic_cast<TModernEditorInput&>(*rig->Core->theInput);
    source.GetEditor()->Control()->SetText("G1 X-20 F600\nG1 X0\nM30");
    rig->Core->TurboEvent(nullptr, true);
    EXPECT_FALSE(source.Turbo());
    std::vector<bool> during;
    OnTick = [&](const Tick& t) {
        if (t.State == csRunning) during.push_back(source.Turbo());
    };
    source.Rewind();
    rig->Core->CycleStart();
    ASSERT_TRUE(WaitUntil([&] { return rig->Core->CycleState() == csStopped; }));
    ASSERT_FALSE(during.empty());
    EXPECT_TRUE(std::all_of(during.begin(), during.end(), [](bool on) { return on; }));
    EXPECT_FALSE(source.Turbo());
    rig->Core->TurboEvent(nullptr, false);
    Discard(source);
}

TEST(CoreFastEditor, IsSetUpFromTheMachineAndHearsItsChanges) {
    CoreRig rig;
    ForgetMachineAtEnd forget;
    rig.Core->MachData->InputDevices.EditLines = 7;
    rig.Core->MachData->InputDevices.EditColor = 2;
    rig.Core->SelectSource(iEditorFast);
    ASSERT_EQ(rig.Core->currentSource, iEditorFast);
    TEditorFast& source = Fast(rig);
    EXPECT_EQ(source.Form()->Lines().size(), 7u);
    EXPECT_EQ(source.Form()->CSForm->ColorScheme(), 2);
    EXPECT_EQ(source.Buffer()->Items(), (std::vector<std::string>{""}));
    EXPECT_TRUE(source.CanSave());
    int changes = 0;
    rig.Core->OnInputChange() = [&](void*) { ++changes; };
    source.EditChanged(nullptr, etEdit, 0, "G0 X1");
    EXPECT_GE(changes, 1);
    rig.Core->OnInputChange() = nullptr;
    // A machine read again hands its values on.
    rig.Core->MachData->InputDevices.EditLines = 15;
    rig.Core->setUpgeneral();
    EXPECT_EQ(source.Form()->Lines().size(), 15u);
    source.SetModified(false);
}

TEST(CoreFastEditor, GeneratedTextBecomesASavableProgramNamedFnc) {
    CoreRig rig;
    ForgetMachineAtEnd forget;
    rig.Core->SelectSource(iEditorFast);
    rig.Core->SetMainCNCFileName((rig.Folder / "BOARD.GBR").string());
    rig.Core->SetEditorText("G0 X0\r\nG1 X5\r\nM30\r\n");
    TEditorFast& source = Fast(rig);
    EXPECT_EQ(source.Buffer()->Items(), (std::vector<std::string>{"G0 X0", "G1 X5", "M30"}));
    EXPECT_EQ(source.File()->FileName, (rig.Folder / "BOARD.FNC").string());
    EXPECT_EQ(rig.Core->MainCNCFileName(), (rig.Folder / "BOARD.FNC").string());
    EXPECT_TRUE(source.CanSave());
    EXPECT_TRUE(source.Modified());
    source.Save();
    EXPECT_FALSE(source.Modified());
    std::ifstream saved(rig.Folder / "BOARD.FNC", std::ios::binary);
    // A new program: the platform's line breaks.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "G0 X0\nG1 X5\nM30\n");
}

TEST(CoreFastEditor, ASubProgramCalledInALoopRunsFromOneBuffer) {
    CoreRig rig;
    ForgetMachineAtEnd forget;
    rig.WriteProgram("0012.FNC", "G0 X5\nM99\n");
    const std::string main = rig.WriteProgram("MAIN.FNC", "G0 X1\nM98 P12\nM98 P12\nM98 P12\nG0 X9\n");
    rig.Core->SelectSource(iEditorFast);
    std::string name = main;
    ASSERT_TRUE(rig.Core->theInput->LoadFile(name));
    rig.Core->OpenCNC(name, true, 0);
    OutputLog log;
    rig.AddOutput(oGeneric, log);
    rig.Run();
    EXPECT_EQ(CoreRig::MovesX(log.Blocks), (std::vector<double>{1, 5, 5, 5, 9}));
    EXPECT_LE(Fast(rig).BufferCount(), 2);
}

TEST(CoreFastEditor, APreScanReadsTheEditorsText) {
    CoreRig rig;
    ForgetMachineAtEnd forget;
    rig.Core->SelectSource(iEditorFast);
    TEditorFast& source = Fast(rig);
    source.SetText({"G0 X10 Y20", "G1 X30 F100", "M30"});
    ExpectPreScanFromTheFirstLine(rig, &source);
}

TEST_F(CoreEditorRun, TheSampleRunsFromTheFastEditorShowingTheRunningLine) {
    ForgetMachineAtEnd forget;
    // At every tick the edit above the middle shows the running line in the running colour.
    std::vector<int32_t> shown;
    OnTick = [&](const Tick& t) {
        auto* source = dynamic_cast<TEditorFast*>(rig->Core->theInput);
        if (!source || t.State != csRunning) return;
        TEditorFastForm& form = *source->Form();
        TEditLine* running = form.Lines()[static_cast<size_t>(source->GetMidLine() - 1)];
        if (running->ProgLineNo < 0) return;
        EXPECT_EQ(running->ShownBack, form.CSForm->RunningColor);
        EXPECT_EQ(running->ProgLineNo, source->DisplayLine() - 1);
        EXPECT_FALSE(form.EditPanel->isEnabled());
        shown.push_back(running->ProgLineNo);
    };
    RunSample(iEditorFast);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GT(shown.back(), 30);
    EXPECT_EQ(rig->Finishes, 1);
    EXPECT_TRUE(Fast(*rig).Form()->EditPanel->isEnabled());
}
