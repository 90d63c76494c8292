// Cutvane6 started with the emulated 21i as its last source: the window fills the document area with
// the docks hidden, a ".fnc" opened from the soft keys is edited on the keypad, run in AUTO, and a
// tool offset is set on the OFFSET page.
#include "control/DummyLinkMill.h"
#include "control/tests/support/MainWindowTesting.h"
#include "core/BasicMachine.h"
#include "core/ToolOffsets.h"
#include "fanuc/Fanuc21Screen.h"
#include "fanuc/FanucButtons.h"
#include "fanuc/FanucControlPanel.h"
#include "fanuc/FanucGraphics.h"
#include "fanuc/FanucMemory.h"
#include "fanuc/FanucOMScreen.h"
#include "fanuc/FanucOffsets.h"
#include "platform/com/Registration.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "sim3d/Draw2D3D.h"

#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

using cvtest::WaitFor;

namespace {

class FanucMainWindow : public cvtest::MainWindowTest {};

TEST_F(FanucMainWindow, LastSourceFourOpensEditsRunsAndSetsOffsets) {
    SetShippedKey("last source", "last source", "4");
    Start();
    TBaseForm& core = *BaseForm;
    ASSERT_EQ(core.currentSource, iFanuc21i);
    TFanucScreen* screen = core.FanucScreen;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mdiArea(), form->SourceWindowOwner());
    EXPECT_TRUE(screen->isMaximized());
    EXPECT_FALSE(form->DocksVisible());
    for (QToolBar* bar : form->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(bar->isVisible()) << bar->objectName().toStdString();
    // The Source menu of Cutvane6 does not offer the emulated controls.
    for (QAction* item : form->findChildren<QAction*>()) {
        if (item->text() == "Fanuc 21i") EXPECT_FALSE(item->isVisible());
    }
    auto* link = dynamic_cast<TDummyLinkMill*>(core.TheMachine.get());
    ASSERT_NE(link, nullptr);
    link->PositionCheck(nullptr);
    link->OverrideHome();

    // PROG, then DIR opens a program.
    const std::string program = WriteProgram("PART.FNC", "O2000\nG0 X-5. Y-5.\nM30\n");
    screen->HandleKeyDown(FanucBut_PROG);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(program);
        screen->SoftButtonClick(3);
    }
    EXPECT_EQ(screen->Memory().FFileName, program);
    EXPECT_EQ(screen->windowTitle().toStdString(), program);

    // EDIT, then a block typed on the keypad goes in behind the first one.
    screen->OpsButton(1)->click();
    ASSERT_TRUE(WaitFor([&] { return screen->CurrentMode == modeEdit; }));
    screen->Memory().FanucEditor->SetCursorAtIndex(1);
    for (int32_t key : {FanucBut_G, FanucBut_1, FanucBut_X, FanucBut_NEG, FanucBut_8, FanucBut_F, FanucBut_3,
                        FanucBut_0, FanucBut_0, FanucBut_EOB})
        screen->HandleKeyDown(key);
    screen->HandleKeyDown(34); // INSERT
    EXPECT_EQ(screen->Memory().MainProg[1], "G1 X-8 F300 ");

    // RESET, AUTO and CYCLE START run it on the link without hardware.
    screen->HandleKeyDown(FanucButReset);
    screen->OpsButton(0)->click();
    ASSERT_TRUE(WaitFor([&] { return screen->CurrentMode == modeAuto; }));
    screen->OpsButton(35)->click();
    ASSERT_TRUE(WaitFor([&] { return core.CycleState() == csRunning; }));
    ASSERT_TRUE(WaitFor([&] { return core.CycleState() != csRunning; }, 60000));
    TXYZPos at;
    link->GetPosOnly(at);
    EXPECT_NE(at.X, 0);
    EXPECT_GE(screen->Memory().FanucEditor->GetLineIndex(), 2);
    cvtest::SaveScreenshot(*form, "fanuc21i_main_window");

    // OFFSET twice: the tool offsets, where INPUT sets the first tool's length.
    screen->HandleKeyDown(FanucBut_OFFSET);
    screen->HandleKeyDown(FanucBut_OFFSET);
    ASSERT_NE(screen->OffsetPage, nullptr);
    for (int32_t key : {FanucBut_1, FanucBut_2, FanucBut_DOT, FanucBut_5})
        screen->HandleKeyDown(key);
    screen->HandleKeyDown(FanucBut_INPUT);
    EXPECT_DOUBLE_EQ(core.ToolOffsets->Items(1)->ZOffset(), 12.5);
    screen->Memory().ProgramChanged = false;
}

// Cutvane6 with the emulated 0M as its last source: a program typed word by word on its keypad runs
// in AUTO on the link without hardware.
TEST_F(FanucMainWindow, LastSourceNineRunsAProgramTypedOnTheKeypad) {
    void* entry = nullptr;
    ASSERT_EQ(com::ServerEntryPoint(MORVISXM_SO, "DllRegisterServer", &entry), com::S_OK);
    ASSERT_EQ(reinterpret_cast<com::TDllRegisterServer>(entry)(), com::S_OK);
    SetShippedKey("last source", "last source", "9");
    Start();
    TBaseForm& core = *BaseForm;
    ASSERT_EQ(core.currentSource, iFanucOM);
    auto* screen = dynamic_cast<TFanucScreenOM*>(core.FanucScreen.data());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->windowTitle(), "Fanuc OM");
    ASSERT_NE(screen->Graphics().MorvisX(), nullptr);
    EXPECT_EQ(screen->FConvertor, nullptr);
    EXPECT_EQ(core.TheControlPanel, static_cast<TBasicControlPanel*>(screen->FanucControlPanel()));
    auto* link = dynamic_cast<TDummyLinkMill*>(core.TheMachine.get());
    ASSERT_NE(link, nullptr);
    link->PositionCheck(nullptr);
    link->OverrideHome();
    // OFF, the 0M's first output, is the drawing output: it draws on the control's own view.
    auto* drawing = dynamic_cast<T2D3DOutput*>(core.Outputs[oDraw2D3D].get());
    ASSERT_NE(drawing, nullptr);
    ASSERT_NE(drawing->View, nullptr);
    EXPECT_EQ(drawing->View->Frame(), nullptr);
    QApplication::processEvents();
    if (auto* area = qobject_cast<QMdiArea*>(form->SourceWindowOwner())) area->setActiveSubWindow(screen);

    // PROG, EDIT, then one word at a time with INSERT behind the program number.
    screen->HandleKeyDown(25);
    screen->OpsButton(1)->click();
    ASSERT_TRUE(WaitFor([&] { return screen->CurrentMode == modeEdit; }));
    screen->Memory().FanucEditor->SetCursorAtIndex(1);
    const std::vector<std::vector<int32_t>> words = {{3, 10}, {5, 15, 2}, {11, 12, 16, 16}, {18}};
    for (const auto& word : words) {
        for (int32_t key : word)
            screen->HandleKeyDown(key);
        screen->HandleKeyDown(8); // INSERT
    }
    EXPECT_EQ(screen->Memory().MainProg[1], "G1 X-8 F300 ");

    double before = 0, unused = 0;
    drawing->View->GetLastXYZ(before, unused, unused);
    // RESET, AUTO and CYCLE START run it.
    screen->HandleKeyDown(0);
    screen->OpsButton(0)->click();
    ASSERT_TRUE(WaitFor([&] { return screen->CurrentMode == modeAuto; }));
    screen->OpsButton(screen->Leds.STRTLED)->click();
    ASSERT_TRUE(WaitFor([&] { return core.CycleState() == csRunning; }));
    ASSERT_TRUE(WaitFor([&] { return core.CycleState() != csRunning; }, 60000));
    // The drawing paces the run; the link without hardware is not waited for.
    TXYZPos at;
    EXPECT_TRUE(WaitFor([&] {
        link->GetPosOnly(at);
        return at.X != 0;
    }));
    // The drawing followed the run on the control, and no window of its own came up.
    double x = 0, y = 0, z = 0;
    drawing->View->GetLastXYZ(x, y, z);
    EXPECT_DOUBLE_EQ(drawing->lastX, -8);
    EXPECT_NE(x, before); // the control took the run's moves
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isWindow() && !window->inherits("QMenu"))
            EXPECT_EQ(window, form.get()) << window->metaObject()->className();
    cvtest::SaveScreenshot(*form, "fanucOM_main_window");

    // GRAPH brings the Simulation menu into the main menu bar; POS takes it away.
    const auto simulationShown = [&] {
        for (QAction* item : form->menuBar()->actions())
            if (item->text() == "Simulation" && item->isVisible()) return true;
        return false;
    };
    screen->HandleKeyDown(31);
    EXPECT_TRUE(simulationShown());
    screen->HandleKeyDown(24);
    EXPECT_FALSE(simulationShown());
    screen->Memory().ProgramChanged = false;
}

} // namespace
