// The "Mint I/O Debug" window over the simulated control.
#include "controllers/MintDebugForm.h"
#include "controllers/NextStepModels.h"
#include "controllers/tests/support/MintRig.h"
#include "peers/controller/ControllerModel.h"
#include "peers/mintax/SimMintController.h"
#include "platform/app/Timer.h"
#include "platform/testing/Artifacts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// The debug window's tests run against this pair. Sim is built on a reference to Model, and
// members are initialised in the order they are declared, so Model has to stay above it. Scenario
// is static because it is called while Sim is still being constructed.
struct DebugRig {
    DebugRig() : Sim(Model, Scenario()) {}
    static peers::TMintScenario Scenario() {
        peers::TMintScenario s;
        s.ProgramResident = true;
        return s;
    }
    peers::ControllerModel Model;
    peers::SimMintController Sim;
};

// Two cross checks are run through their full truth tables. The guard row is OK when inputs 17 and
// 6 agree, whether both are off or both on. The emergency stop row is OK only when relay output 4
// and feedback input 22 are both on, so two matching zeros pass the first check and fail the
// second.
TEST(MintDebugForm, CrossMonitorRows) {
    DebugRig rig;
    rig.Sim.SetUSBControllerLink(2);
    TMintDebug window(&rig.Sim);
    const struct {
        bool Spindle, Guard;
        const char* Result;
    } guard[] = {{true, false, "NOT OK"}, {false, true, "NOT OK"}, {false, false, "OK"}, {true, true, "OK"}};
    for (const auto& c : guard) {
        rig.Model.SetInput(17, c.Spindle);
        rig.Model.SetInput(6, c.Guard);
        // The tick is called by hand, so each case is read at once and does not depend on the 100
        // ms timer.
        window.TimerTimer();
        EXPECT_EQ(window.GuardResult->text(), c.Result) << c.Spindle << c.Guard;
        EXPECT_EQ(window.SpindleDisconnected->isChecked(), c.Spindle);
    }
    const struct {
        bool Relay, Feedback;
        const char* Result;
    } estop[] = {
        {false, false, "NOT OK"}, {false, true, "NOT OK"}, {true, false, "NOT OK"}, {true, true, "OK"}};
    for (const auto& c : estop) {
        rig.Model.SetOutput(4, c.Relay);
        rig.Model.SetInput(22, c.Feedback);
        window.TimerTimer();
        EXPECT_EQ(window.EStopResult->text(), c.Result) << c.Relay << c.Feedback;
        // The colour has to change with the text: green for OK and red for the other three cases.
        EXPECT_EQ(window.EStopResult->palette().color(QPalette::Window),
                  c.Relay && c.Feedback ? QColor(153, 208, 130) : QColor(255, 128, 128));
    }
}

TEST(MintDebugForm, LampsShowTheBanksWithTheirHints) {
    DebugRig rig;
    rig.Sim.SetUSBControllerLink(2);
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(700, 800);
    main.show();
    // The form is given only the main window. It finds the MDI area there and puts itself in a
    // subwindow, which the next check counts.
    auto* window = new TMintDebug(&rig.Sim, &main);
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(area->subWindowList().front()->windowTitle(), "Mint I/O Debug");
    ASSERT_EQ(window->i0Leds.size(), 16u);
    ASSERT_EQ(window->i1Leds.size(), 8u);
    EXPECT_EQ(window->i0Leds[3]->toolTip(), "Bank:0 Input:3");
    // Bank 1 starts at input 16, so its lamp 2 is input 18, the number in brackets. Outputs are
    // split after 8: output 8 is the first lamp of bank 1, and output 9, set below, is lamp 1.
    EXPECT_EQ(window->i1Leds[2]->toolTip(), "Bank:1 Input:2 (18)");
    EXPECT_EQ(window->o0Leds[7]->toolTip(), "Bank:0 Output:7");
    EXPECT_EQ(window->o1Leds[0]->toolTip(), "Bank:1 Output:8");

    rig.Model.SetInput(3, true);
    rig.Model.SetInput(18, true);
    rig.Model.SetOutput(9, true);
    rig.Model.SetPosition({1234.5, 0, 0, 0});
    window->TimerTimer();
    EXPECT_EQ(window->i0Leds[3]->Colour(), QColor(255, 5, 5));
    // Input 4 was never set, so its lamp shows the dark red of the off state.
    EXPECT_EQ(window->i0Leds[4]->Colour(), QColor(102, 2, 2));
    EXPECT_TRUE(window->i1Leds[2]->On());
    EXPECT_TRUE(window->o1Leds[1]->On());
    // The box shows bank 0 as one number: bit 3 gives 8 and bit 2 gives 4, so 12. Input 18 belongs
    // to bank 1 and adds nothing here.
    EXPECT_EQ(window->Input0Edit->text(), QString::number((1 << 3) | (1 << 2))) << "input 2 is the air";
    EXPECT_EQ(window->AxisEdits[0]->text(), "1234.500");
    EXPECT_EQ(rig.Sim.AuxDAC, 5) << "the analogue output follows the slider";
    QApplication::processEvents();
    cvtest::SaveScreenshot(main, "MintDebugForm");
}

TEST(MintDebugForm, AnOutputBoxSwitchesItsOutput) {
    DebugRig rig;
    rig.Sim.SetUSBControllerLink(2);
    TMintDebug window(&rig.Sim);
    // A click on the box writes the output directly, with no timer tick between the click and the
    // check.
    window.EStopEnableRly->click();
    EXPECT_TRUE(rig.Model.Output(4));
    window.EStopEnableRly->click();
    EXPECT_FALSE(rig.Model.Output(4));
}

TEST(MintDebugForm, ReadingStartsWithTheWindowAndToggles) {
    DebugRig rig;
    rig.Sim.SetUSBControllerLink(2);
    TMintDebug window(&rig.Sim);
    EXPECT_TRUE(window.Timer->Enabled());
    EXPECT_EQ(window.Timer->Interval(), 100u);
    // The button's caption names what the next click will do, so it reads "Start Reading" while
    // the timer is stopped.
    window.StartButt->click();
    EXPECT_FALSE(window.Timer->Enabled());
    EXPECT_EQ(window.StartButt->text(), "Start Reading");
    window.StartButt->click();
    EXPECT_TRUE(window.Timer->Enabled());
    EXPECT_EQ(window.StartButt->text(), "Stop Reading");
}

TEST(MintDebugForm, ClosingRestartsABrokenProgram) {
    DebugRig rig;
    rig.Sim.SetUSBControllerLink(2);
    rig.Sim.DoMintRun();
    {
        TMintDebug window(&rig.Sim);
        // click() does nothing on a disabled button, and setChecked only sets the state without
        // sending a click. The button has to be enabled and down first, so that the click below
        // releases it.
        window.MintRunButt->setEnabled(true);
        window.MintRunButt->setChecked(true);
        window.MintRunButt->click(); // up: breaks the program
        EXPECT_FALSE(rig.Sim.ProgramRunning());
    }
    // The inner block has destroyed the window by now, and that is what started the program again.
    EXPECT_TRUE(rig.Sim.ProgramRunning());
}

TEST(MintDebugForm, OpensOnlyOverAMintActiveXDriver) {
    cvtest::MintRig rig;
    rig.Scenario.Build = 5500;
    rig.Touch("BigMint3.mex");
    auto d = rig.Make<TControllerNextStep56xx>();
    ASSERT_TRUE(d->Initialise(1, 57600, 2, false));
    // The pointer hides the window's type but keeps the right deleter, so reset() below destroys
    // the form properly. The cast back is valid only because the object behind it is a TMintDebug.
    std::shared_ptr<void> window = ShowMintDebug(*d);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(static_cast<TMintDebug*>(window.get())->isVisible());
    window.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), "MintDebug") << "freeing the pointer closes the window";
    // A plain driver has no Mint control behind it, so the answer is a null pointer and no window.
    TBasicController plain;
    EXPECT_EQ(ShowMintDebug(plain), nullptr);
}

} // namespace
