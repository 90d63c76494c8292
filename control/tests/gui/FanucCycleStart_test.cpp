// The emulated 21i as `scripts/run --fanuc` shows it, driven by real clicks on its keypad, soft keys
// and operator panel: a program opened into memory runs in MEM mode on CYCLE START, on the link
// without hardware and on the simulated machine, and a start the machine cannot take says why.
#include "control/DummyLinkMill.h"
#include "control/tests/support/MainWindowTesting.h"
#include "core/BasicMachine.h"
#include "fanuc/Fanuc21Screen.h"
#include "fanuc/FanucButtons.h"
#include "fanuc/FanucGraphics.h"
#include "fanuc/FanucMemory.h"
#include "platform/com/Registration.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QToolButton>

using cvtest::WaitFor;

namespace {

// The operator panel's keys (their places in the panel).
constexpr int32_t AutoKey = 0, HomeKey = 3, XPlusKey = 26, YPlusKey = 16, ZPlusKey = 17, CycleStartKey = 35;

void ClickOn(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << widget->metaObject()->className();
    ASSERT_TRUE(widget->isEnabled());
    const QPoint centre = widget->rect().center();
    // Where a user can reach it: not clipped away by a window shrunk to its title bar.
    ASSERT_TRUE(widget->visibleRegion().contains(centre)) << widget->metaObject()->className();
    QTest::mouseMove(widget, centre);
    QTest::mouseClick(widget, Qt::LeftButton, {}, centre);
}

class FanucCycleStart : public cvtest::MainWindowTest {
protected:
    TFanucScreen* screen = nullptr;
    std::string program;

    void StartOnThe21i() {
        SetShippedKey("last source", "last source", "4");
        Start();
        screen = BaseForm->FanucScreen;
        ASSERT_NE(screen, nullptr);
        // Inside the bench mill's travel from a work offset of 0 (the emulation's own offsets file is new).
        program = WriteProgram("O1000.FNC", "O1000\nG21 G90\nG0 X-10. Y-5.\nG1 X-20. F600\nM30\n");
    }
    QString Status(int field) const { return screen->StatDisp[static_cast<size_t>(field)]->text(); }
    QString Readout(int axis) const { return screen->BigValue[static_cast<size_t>(axis)]->text(); }

    // PROG, then DIR: the program is read into memory from the open dialog.
    void SelectProgram() {
        ClickOn(screen->The_buttons[FanucBut_PROG]);
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(program);
        ClickOn(screen->LickleButs[2]);
        ASSERT_EQ(dialogs.Pending(), 0u);
        ASSERT_EQ(screen->Memory().FFileName, program);
    }
    // AUTO, the position page, CYCLE START: the readout moves and the program ends where it says.
    void RunInMem(const char* shot) {
        ClickOn(screen->OpsButton(AutoKey));
        ASSERT_TRUE(WaitFor([&] { return Status(0) == "MEM"; })) << Status(0).toStdString();
        // POS goes round the position pages: absolute, relative, all.
        for (int press = 0; press < 3 && screen->TopLabel->text() != "ACTUAL POSITION (ABSOLUTE)"; ++press)
            ClickOn(screen->The_buttons[FanucBut_POS]);
        ASSERT_EQ(screen->TopLabel->text().toStdString(), "ACTUAL POSITION (ABSOLUTE)");
        const QString x = Readout(0), y = Readout(1);
        ClickOn(screen->OpsButton(CycleStartKey));
        EXPECT_TRUE(WaitFor([&] { return Readout(0) != x || Readout(1) != y; }))
            << "the axes did not move: " << Status(1).toStdString();
        EXPECT_TRUE(
            WaitFor([&] { return BaseForm->CycleState() == csStopped && Status(1) == "STOP"; }, 60000));
        EXPECT_TRUE(WaitFor([&] { return Readout(0) == "-20.000"; })) << Readout(0).toStdString();
        cvtest::SaveScreenshot(*form, shot);
    }
};

TEST_F(FanucCycleStart, RunsTheProgramInMemoryOnTheLinkWithoutHardware) {
    StartOnThe21i();
    ASSERT_NE(dynamic_cast<TDummyLinkMill*>(BaseForm->TheMachine.get()), nullptr);
    SelectProgram();
    RunInMem("fanuc21i_cycle_start_no_hardware");
    EXPECT_EQ(Readout(1).toStdString(), "-5.000");

    // HOME and +X take X back to the machine's home; MEM again runs the program from its head.
    ClickOn(screen->OpsButton(HomeKey));
    ASSERT_TRUE(WaitFor([&] { return Status(0) == "REF"; }));
    ClickOn(screen->OpsButton(XPlusKey));
    ASSERT_TRUE(WaitFor([&] { return screen->OpsButton(XPlusKey)->LedOn() && Readout(0) != "-20.000"; }));
    RunInMem("fanuc21i_cycle_start_second_run");
}

// The simulated machine has to be homed before AUTO: a start before that says so and does not run;
// once homed the program runs, and after OFF it runs on the link without hardware again.
TEST_F(FanucCycleStart, RunsOnTheVirtualMachineOnceHomedAndSaysWhyNotBefore) {
    void* entry = nullptr;
    ASSERT_EQ(com::ServerEntryPoint(MORVISXM_SO, "DllRegisterServer", &entry), com::S_OK);
    ASSERT_EQ(reinterpret_cast<com::TDllRegisterServer>(entry)(), com::S_OK);
    StartOnThe21i();
    ClickOn(screen->Graphics().OutputVRBtn);
    ASSERT_TRUE(WaitFor([&] { return BaseForm->MachineKind == mlSimulated; }));
    // The simulated machine's view comes up over the control; Ctrl+Tab brings the control back.
    auto* area = qobject_cast<QMdiArea*>(form->SourceWindowOwner());
    ASSERT_NE(area, nullptr);
    for (int turn = 0; turn < 4 && area->activeSubWindow() != screen; ++turn) {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : area->activeSubWindow();
        QTest::keyPress(focus, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyRelease(focus, Qt::Key_Control, Qt::NoModifier);
        QApplication::processEvents();
    }
    ASSERT_EQ(area->activeSubWindow(), screen);
    SelectProgram();

    ClickOn(screen->OpsButton(AutoKey));
    EXPECT_EQ(Status(0).toStdString(), "REF");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("not in Auto Mode", vcl::mrYes).Message("not yet homed", vcl::mrOk);
        ClickOn(screen->OpsButton(CycleStartKey));
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    QTest::qWait(300);
    EXPECT_EQ(BaseForm->CycleState(), csStopped);
    EXPECT_NE(Status(1).toStdString(), "STRT");

    ClickOn(screen->OpsButton(HomeKey));
    ASSERT_TRUE(WaitFor([&] { return Status(0) == "REF"; }));
    for (int32_t key : {XPlusKey, YPlusKey, ZPlusKey}) {
        ClickOn(screen->OpsButton(key));
        EXPECT_TRUE(WaitFor([&] { return screen->OpsButton(key)->LedOn(); })) << "key " << key << " homed";
    }
    RunInMem("fanuc21i_cycle_start_vr_machine");

    ClickOn(screen->Graphics().OutputOffBtn);
    ASSERT_TRUE(WaitFor([&] { return BaseForm->MachineKind == mlNoHardware; }));
    // The new link stands at the machine's home, away from where the program goes.
    RunInMem("fanuc21i_cycle_start_after_vr_machine");
}

} // namespace
