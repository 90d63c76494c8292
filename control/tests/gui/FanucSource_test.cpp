// The emulated 21i control as the program source of the real control core on the link without
// hardware: its set-up and the way back, the keypad map shipped beside the program, the override it
// asks for, a program typed in EDIT and run in AUTO, MEASUR, and the offsets kept for it.
#include "control/DummyLinkMill.h"
#include "control/base.h"
#include "control/tests/support/CoreTesting.h"
#include "control/tests/support/HardwareFreeTesting.h"
#include "core/BasicMachine.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "fanuc/Fanuc21Input.h"
#include "fanuc/Fanuc21Screen.h"
#include "fanuc/FanucButtons.h"
#include "fanuc/FanucControlPanel.h"
#include "fanuc/FanucMemory.h"
#include "fanuc/FanucWShift.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/FileNames.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QLabel>
#include <QLineEdit>

#include <functional>

#include <gtest/gtest.h>

using cvtest::CoreRig;
using cvtest::WaitUntil;

namespace {

class FanucSource : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::SetWaitScale(0.01);
        rig = std::make_unique<CoreRig>();
        rig->Core->SelectSource(iFanuc21i);
        screen = rig->Core->FanucScreen;
        ASSERT_NE(screen, nullptr);
        link = dynamic_cast<TDummyLinkMill*>(rig->Core->TheMachine.get());
        ASSERT_NE(link, nullptr);
        link->PositionCheck(nullptr);
        link->OverrideHome();
        rig->Core->WorkOffsets->CurrentData()->Clear();
        rig->Core->WorkOffsetChanged(nullptr, rig->Core->WorkOffsets->CurrentIndex());
        // The commands the window sends, on their way to the core.
        auto forward = screen->FOpsCommand;
        screen->FOpsCommand = [this, forward](void* sender, int32_t command) {
            commands.push_back(command);
            forward(sender, command);
        };
    }
    void TearDown() override {
        if (screen) screen->Memory().ProgramChanged = false;
        rig.reset();
        vcl::SetWaitScale(1.0);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            uint16_t key = static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(c)));
            if (c == '.') key = 190;
            if (c == ';') key = 59;
            if (c == '-') key = 189;
            screen->FormKeyDown(key, static_cast<char32_t>(c));
        }
    }
    void Click(int32_t opsKey) { screen->OpsButton(opsKey)->click(); }
    // CYCLE START, then the run to its end; At is where the machine stands afterwards (mm).
    bool RunToEnd(TXYZPos& At) {
        Click(35);
        if (!WaitUntil([&] { return rig->Core->CycleState() == csRunning; })) return false;
        if (!WaitUntil([&] { return rig->Core->CycleState() != csRunning; })) return false;
        ProcessFor(300);
        link->GetPosOnly(At);
        rig->Core->Convert->FromMachineUnitsQuick(At);
        return true;
    }
    void ProcessFor(int ms) {
        for (int i = 0; i < ms / 10; ++i)
            vcl::DelayKeepCursor(10);
    }

    std::unique_ptr<CoreRig> rig;
    TFanucScreen* screen = nullptr;
    TDummyLinkMill* link = nullptr;
    std::vector<int32_t> commands;
};

TEST_F(FanucSource, TheWindowBecomesSourcePanelAndOffsetsAndGoesWithTheNextSource) {
    TBaseForm& core = *rig->Core;
    EXPECT_EQ(core.currentSource, iFanuc21i);
    EXPECT_EQ(core.theInput, screen->FanucInput());
    EXPECT_EQ(core.TheControlPanel, screen->FanucControlPanel());
    EXPECT_EQ(core.MachineKind, mlNoHardware);
    EXPECT_EQ(vcl::ExtractFileName(core.FWorkOffsetFile), "FanucOffsets.OFF");
    EXPECT_EQ(screen->FMachineTooling, core.ToolOffsets.get());
    EXPECT_EQ(screen->FWorkOffset, core.WorkOffsets.get());
    EXPECT_EQ(screen->FConvertor, core.Convert.get());
    // The keypad map beside the program.
    EXPECT_EQ(screen->KeyList[FanucBut_X].KeyValue, 88);
    EXPECT_EQ(screen->KeyList[FanucBut_X].ShiftValue, 85);
    EXPECT_EQ(screen->KeyList[FanucBut_2].ShiftValue, 222);
    EXPECT_EQ(screen->KeyList[FanucBut_SHIFT].KeyValue, 16);
    // The override the link holds is the one shown: not 0, which would hold all motion.
    ProcessFor(200);
    EXPECT_EQ(screen->OverrideLabel->text().toStdString(), "OS100%");
    EXPECT_EQ(link->GetMFO(), 100);
    EXPECT_GT(screen->FanucControlPanel()->ManFeedRate(), 0);
    // Units reach the window.
    core.SetUnits(Inch);
    EXPECT_EQ(screen->FUnits, Inch);
    core.SetUnits(Metric);
    cvtest::SaveScreenshot(*screen, "fanuc21i_on_core");

    // A tool changed in the Fanuc set is saved to its own file when another source is chosen.
    core.ToolOffsets->CurrentData()->SetDiameter(7.5);
    const std::string fanucFile = core.FFanucOffsetFile;
    core.SelectSource(iFile);
    EXPECT_EQ(core.FanucScreen, nullptr);
    EXPECT_EQ(core.currentSource, iFile);
    EXPECT_NE(core.theInput, nullptr);
    EXPECT_NE(vcl::ExtractFileName(core.FWorkOffsetFile), "FanucOffsets.OFF");
    EXPECT_TRUE(vcl::FileExists(fanucFile));
    TToolOffsets saved;
    saved.LoadFrom(fanucFile, "TOOLS", true);
    EXPECT_DOUBLE_EQ(saved.CurrentData()->Diameter(), 7.5);
    screen = nullptr;
}

TEST_F(FanucSource, AProgramTypedInEditRunsInAutoWithTheHighlightFollowing) {
    Click(1); // EDIT
    ProcessFor(100);
    ASSERT_EQ(screen->CurrentMode, modeEdit);
    for (const char* block : {"G0X-10.;", "G1X-20.F600;", "X-30.;", "M30;"}) {
        Type(block);
        uint16_t insert = 45;
        screen->FormKeyDown(insert, 0);
    }
    // The first block joins the program number's.
    EXPECT_EQ(screen->Memory().MainProg.CommaText(),
              "\"O0000 G0 X-10. \",\"G1 X-20. F600 \",\"X-30. \",\"M30 \"");
    screen->DoReset();
    Click(0); // AUTO
    ProcessFor(100);
    ASSERT_EQ(screen->CurrentMode, modeAuto);
    TFScreen& program = *screen->Memory().FanucEditor;
    EXPECT_EQ(program.Mode(), mAuto);
    EXPECT_EQ(program.GetLineIndex(), 0);
    std::vector<int32_t> highlighted;
    // The link's timer goes on after this test's locals are gone: it gets its own handler back then.
    struct Restore {
        vcl::TTimer& timer;
        std::function<void(void*)> handler;
        ~Restore() { timer.OnTimer = handler; }
    } restore{*link->InterpTimer, link->InterpTimer->OnTimer};
    link->InterpTimer->OnTimer = [this, &highlighted, &program, next = link->InterpTimer->OnTimer](void* s) {
        next(s);
        if (highlighted.empty() || highlighted.back() != program.GetLineIndex())
            highlighted.push_back(program.GetLineIndex());
    };
    commands.clear();
    TXYZPos at;
    ASSERT_TRUE(RunToEnd(at));
    EXPECT_NEAR(at.X, -30, 0.01);
    // The highlight went down the blocks of the moves in order.
    ASSERT_FALSE(highlighted.empty());
    EXPECT_TRUE(std::is_sorted(highlighted.begin(), highlighted.end()));
    EXPECT_GE(highlighted.back(), 2);
    // A rewind reported after the run asks the core to rewind once, though its answer comes back
    // here as a state change too.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 1028), 0);
    screen->FanucControlPanel()->SetCycleState(csRewind);
    screen->FanucControlPanel()->SetCycleState(csRewind);
    ProcessFor(100);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 1028), 1);
    EXPECT_EQ(program.GetLineIndex(), 0);
    EXPECT_EQ(screen->StatDisp[0]->text().toStdString(), "MEM");
    cvtest::SaveScreenshot(*screen, "fanuc21i_after_run");
}

TEST_F(FanucSource, AnMdiProgramRunsFromItsOwnMemoryAndLeavesTheStoredOne) {
    const vcl::TStringList stored = screen->Memory().MainProg;
    Click(2); // MDI
    ASSERT_TRUE(WaitUntil([&] { return screen->CurrentMode == modeMDI; }));
    EXPECT_TRUE(screen->FanucInput()->MDIMode);
    EXPECT_TRUE(screen->Memory().MDICurrent());
    EXPECT_EQ(screen->TopLabel->text().toStdString(), "MDI");
    EXPECT_EQ(screen->StatDisp[0]->text().toStdString(), "MDI");
    Type("G0X-3.;");
    uint16_t insert = 45;
    screen->FormKeyDown(insert, 0);
    EXPECT_EQ(screen->Memory().MDIProg.CommaText(), "\"G0 X-3. \"");
    TXYZPos at;
    ASSERT_TRUE(RunToEnd(at));
    EXPECT_NEAR(at.X, -3, 0.01);
    EXPECT_EQ(screen->Memory().MainProg.CommaText(), stored.CommaText());
    EXPECT_FALSE(screen->Memory().ProgramChanged);
    // Leaving MDI reads the stored program again.
    Click(1); // EDIT
    ASSERT_TRUE(WaitUntil([&] { return screen->CurrentMode == modeEdit; }));
    EXPECT_FALSE(screen->FanucInput()->MDIMode);
    EXPECT_FALSE(screen->Memory().MDICurrent());
}

TEST_F(FanucSource, MeasureSetsTheWorkOffsetFromTheMachinePosition) {
    TXYZPos counts{100, 0, 0, 0};
    rig->Core->Convert->ToMachineUnitsQuick(counts);
    link->CurrentPos = counts;
    link->TargetPos = counts;
    screen->SetMainDisplay(mdWShift);
    ASSERT_NE(screen->WShiftPage, nullptr);
    Type("X25");
    screen->SoftButtonClick(3); // MEASUR
    EXPECT_NEAR(rig->Core->WorkOffsets->CurrentData()->OffsetX(), 75, 1e-6);
    EXPECT_EQ(screen->WShiftPage->OffsetBoxes[0]->text().toStdString(), "75.000");
    EXPECT_EQ(screen->EditLine->text().toStdString(), ">_");
}

TEST_F(FanucSource, HomeModeTurnsPlusZIntoHomeZ) {
    Click(3); // HOME
    ProcessFor(100);
    ASSERT_EQ(screen->CurrentMode, modeHome);
    commands.clear();
    Click(17); // +Z
    EXPECT_EQ(commands, std::vector<int32_t>{1018});
    ASSERT_TRUE(WaitUntil([&] { return screen->OpsButton(screen->Leds.ZPLED)->LedOn(); }));
}

} // namespace
