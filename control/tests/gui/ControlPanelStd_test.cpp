// The standard control panel docked on the main window, driving the machine link without hardware:
// pages and homing, jogging from the keys, the knobs, M codes, MDI text, colours and settings.
#include "control/ControlPanelStdFormNew.h"
#include "control/ControlPanelStdNEW.h"
#include "control/DummyLinkMill.h"
#include "control/McodeEntry.h"
#include "control/OldGLKnobForm.h"
#include "control/key_setup.h"
#include "control/tests/support/MainWindowTesting.h"
#include "core/BasicMachine.h"
#include "core/MDIInput.h"
#include "core/Read_Machinedata_file.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/VirtualKeys.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using cvtest::WaitFor;

namespace {

// The values double as Windows-style key codes and as characters: Key() passes them as the event's
// key and, through QChar, as its text. StartPanel writes them into the core's AxisKeys, so the jog
// tests do not depend on which keys were loaded at start.
constexpr uint16_t kXMinusKey = 'A', kYMinusKey = 'S', kFeedUpKey = 'P';

// The picture of a window under test, in the build's artifacts folder.
void SaveShot(QWidget& window, const char* name) {
    // grab() renders the widget itself, so the picture does not depend on what covers it on the
    // screen.
    const QImage shot = window.grab().toImage();
    EXPECT_FALSE(shot.isNull());
#ifdef CV_ARTIFACT_DIR
    // QImage::save creates no folders, so the path is made first; mkpath also succeeds when it
    // already exists.
    QDir().mkpath(CV_ARTIFACT_DIR);
    EXPECT_TRUE(shot.save(QString(CV_ARTIFACT_DIR) + "/" + name));
#else
    (void)name;
#endif
}

// Each test calls StartPanel() itself, after its ScriptedDialogs and any SetShippedKey, so that
// both are in place while the window starts. The pointers below are null until then, and they only
// borrow objects that the core owns or reaches.
class ControlPanel : public cvtest::MainWindowTest {
protected:
    void StartPanel() {
        Start();
        // Comes before core->TheMachine is read, because the cast below insists on a
        // TDummyLinkMill.
        UseHardwareFreeLink();
        core = BaseForm;
        panel = dynamic_cast<TControlPanelStd*>(core->TheControlPanel);
        ASSERT_NE(panel, nullptr);
        link = dynamic_cast<TDummyLinkMill*>(core->TheMachine.get());
        ASSERT_NE(link, nullptr);
        f = panel->Form();
        core->AxisKeys[jXminus] = kXMinusKey;
        core->AxisKeys[jYminus] = kYMinusKey;
        core->AxisKeys[jFeedUp] = kFeedUpKey;
        // The hook notes the type of a request and then hands it on to the core, so the machine
        // still reacts while Sent() can count what the panel asked for.
        panel->OnMachineRequest() = [this](void* sender, TRequestData& request) {
            requests.push_back(request.RequestType);
            core->MachineRequest(sender, request);
        };
    }
    // Counts from the last requests.clear(), or from StartPanel if there was none, so a test
    // clears the list just before the action it measures.
    int Sent(TRequestType type) const {
        return static_cast<int>(std::count(requests.begin(), requests.end(), type));
    }
    // sendEvent delivers before it returns, so requests can be checked on the next line, and it
    // does not take ownership of the event on the stack. Sending straight to JogTrap makes the
    // keyboard focus irrelevant.
    void Key(QEvent::Type type, uint16_t key, bool autoRepeat = false) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(QChar(key)), autoRepeat);
        QApplication::sendEvent(f->JogTrap, &event);
    }
    // The page changes at once but the machine's mode follows later, so this waits until the panel
    // reports it. Without the wait, the next key or click could still meet the old mode.
    void ToPage(TControlPanelStdForm::TPage page, TMachineMode mode) {
        f->PageControl->setCurrentIndex(page);
        ASSERT_TRUE(WaitFor([&] { return panel->MachineMode() == mode; }, 5000));
    }
    void Screenshot(const char* name) { SaveShot(*form, name); }

    TBaseForm* core = nullptr;
    TControlPanelStd* panel = nullptr;
    TControlPanelStdForm* f = nullptr;
    TDummyLinkMill* link = nullptr;
    std::vector<TRequestType> requests;
};

TEST_F(ControlPanel, DocksOnTheMainWindowAndShowsTheHardwareFreeMachine) {
    cvtest::ScriptedDialogs dialogs;
    StartPanel();
    EXPECT_EQ(form->dockWidgetArea(f), Qt::RightDockWidgetArea);
    EXPECT_EQ(f->windowTitle(), "Control Panel");
    EXPECT_EQ(f->Body->width(), TControlPanelStdForm::PanelWidth);
    EXPECT_EQ(f->Body->height(), TControlPanelStdForm::HeightWithoutFourthAxis);
    // The link starts in auto with its homing taken as done: every page is there.
    EXPECT_EQ(f->CurrentPage(), TControlPanelStdForm::pgAuto);
    for (int page = 0; page < 4; ++page)
        EXPECT_TRUE(f->PageVisible(static_cast<TControlPanelStdForm::TPage>(page)));
    EXPECT_EQ(f->MachStatusBar->text(), "Ready");
    // At 100 % the actual feed and speed are the programmed ones.
    EXPECT_EQ(panel->FeedOverride(), 100);
    EXPECT_EQ(f->ActFeed->text(), f->StatusFeed->text());
    EXPECT_EQ(f->ActSpeed->text(), f->StatusSpeed->text());
    EXPECT_EQ(f->StatusTool->text(), QString("T:%1").arg(link->T()));
    // The condition never holds, so this simply lets events run for 300 ms and the readouts settle
    // before the picture is taken.
    WaitFor([] { return false; }, 300);
    Screenshot("control_panel.png");
}

TEST_F(ControlPanel, HomingXYThenZRevealsThePagesXAndZAloneDoNot) {
    cvtest::ScriptedDialogs dialogs;
    StartPanel();
    // Set before home() builds a new panel, which then opens on the Home page, as the lambda
    // asserts.
    link->SetMode(modeHome);
    // Takes pointers to members rather than buttons, because every call replaces the form:
    // f->*button finds the button on the new one, where a plain button pointer would still refer
    // to the old.
    const auto home = [&](std::initializer_list<QPushButton * TControlPanelStdForm::*> buttons) {
        // A fresh panel knows nothing homed yet.
        core->CreateControlPanelStd(form.get());
        // Both pointers are fetched again, since the ones from StartPanel belong to the panel just
        // replaced.
        panel = dynamic_cast<TControlPanelStd*>(core->TheControlPanel);
        f = panel->Form();
        ASSERT_EQ(f->CurrentPage(), TControlPanelStdForm::pgHome);
        for (auto button : buttons) {
            ASSERT_TRUE(WaitFor([&] { return f->XHome->isEnabled(); })); // after the home-button wait
            // Checked before every click, so in the three-axis call the Jog page must stay hidden
            // with none, one and two axes homed.
            EXPECT_FALSE(f->PageVisible(TControlPanelStdForm::pgJog));
            QTest::mouseClick(f->*button, Qt::LeftButton);
            // The X button serves as the ready sign whichever axis was clicked; going on sooner
            // could lose the next click.
            ASSERT_TRUE(WaitFor([&] { return f->XHome->isEnabled(); }));
        }
    };
    // Y is left out: X and Z count as homed and X turns green, yet the Jog page stays hidden.
    home({&TControlPanelStdForm::XHome, &TControlPanelStdForm::ZHome});
    EXPECT_TRUE(panel->HasHomed(axis_X));
    EXPECT_TRUE(panel->HasHomed(axis_Z));
    EXPECT_TRUE(f->XShape->property("Green").toBool());
    EXPECT_FALSE(f->YShape->property("Green").toBool());
    EXPECT_FALSE(f->PageVisible(TControlPanelStdForm::pgJog));

    // Starts again from an unhomed panel, so X and Z from the call above do not help here.
    home({&TControlPanelStdForm::XHome, &TControlPanelStdForm::YHome, &TControlPanelStdForm::ZHome});
    for (auto page : {TControlPanelStdForm::pgJog, TControlPanelStdForm::pgAuto, TControlPanelStdForm::pgMDI})
        EXPECT_TRUE(f->PageVisible(page));
    Screenshot("control_panel_homed.png");
}

TEST_F(ControlPanel, JoggingFromTheKeys) {
    cvtest::ScriptedDialogs dialogs;
    StartPanel();
    ToPage(TControlPanelStdForm::pgJog, modeJog);
    f->JogTrapEnter();

    // No jog with the feed override at 0.
    f->FeedKnobber->SetValue(0);
    // The knob reports its value after a delay, so the link must have the 0 before the key is
    // pressed.
    ASSERT_TRUE(WaitFor([&] { return link->MFO() == 0; }));
    requests.clear();
    Key(QEvent::KeyPress, kXMinusKey);
    // An ASSERT, because the next lines dereference the dialog.
    ASSERT_NE(f->CannotJogDlg, nullptr);
    EXPECT_TRUE(f->CannotJogDlg->isVisible());
    EXPECT_EQ(f->CannotJogDlg->MainError->text(), "Cannot JOG machine - feedrate override is 0% !");
    Key(QEvent::KeyRelease, kXMinusKey);
    EXPECT_EQ(Sent(rJogXMinus), 0);

    // The feed-up key raises it; the next press jogs and closes the message.
    for (int i = 0; i < 20; ++i) {
        Key(QEvent::KeyPress, kFeedUpKey);
        Key(QEvent::KeyRelease, kFeedUpKey);
    }
    // Twenty separate presses take the knob from 0 to 100, an average of 5 for each press.
    EXPECT_EQ(f->FeedKnobber->Value(), 100);
    ASSERT_TRUE(WaitFor([&] { return link->MFO() == 100; }));
    // Kept to show later that the axis really moved, not merely that a request was sent.
    const std::string before = f->MachValue[0]->text().toStdString();
    requests.clear();
    Key(QEvent::KeyPress, kXMinusKey);
    EXPECT_EQ(f->CannotJogDlg, nullptr);
    EXPECT_EQ(Sent(rJogXMinus), 1);
    // A second key while the first is held is ignored, and so are the held key's repeats.
    Key(QEvent::KeyPress, kYMinusKey);
    for (int i = 0; i < 3; ++i) {
        // Qt reports a held key as release and press pairs marked as auto-repeat. Taking such a
        // release for a real one would send rJogStop in the middle of the jog.
        Key(QEvent::KeyRelease, kXMinusKey, true);
        Key(QEvent::KeyPress, kXMinusKey, true);
    }
    EXPECT_EQ(Sent(rJogYMinus), 0);
    EXPECT_EQ(Sent(rJogXMinus), 1);
    EXPECT_EQ(Sent(rJogStop), 0);
    ASSERT_TRUE(WaitFor([&] { return f->MachValue[0]->text().toStdString() != before; }));
    // This release is not marked as a repeat, so it ends the jog: one stop request, and the link
    // is no longer jogging when the call returns.
    Key(QEvent::KeyRelease, kXMinusKey);
    EXPECT_EQ(Sent(rJogStop), 1);
    EXPECT_FALSE(link->StillJogging);
    Screenshot("control_panel_jogged.png");
    // The first wait lets a last readout update arrive; the second shows that the position then
    // stands still.
    WaitFor([] { return false; }, 300);
    const std::string stopped = f->MachValue[0]->text().toStdString();
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(f->MachValue[0]->text().toStdString(), stopped);
}

TEST_F(ControlPanel, AnIncrementalJogWaitsForTheMachineToGoIdle) {
    cvtest::ScriptedDialogs dialogs;
    StartPanel();
    ToPage(TControlPanelStdForm::pgJog, modeJog);
    QTest::mouseClick(f->jog_button, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return link->Mode() == modeIncJog; }));
    // The knob's third increment reaches the core after the knob's delay (the sample machine has
    // fine steps).
    const double step = TGLKnob::IncrementTable(Metric, true)[2];
    EXPECT_DOUBLE_EQ(f->JogFeedKnobber->Value(), step);
    // The knob shows the step before the core has it, and a key pressed in between could jog by
    // the old step. The tolerance allows for the conversion to double.
    ASSERT_TRUE(WaitFor([&] { return std::abs(static_cast<double>(core->CurrentJogStep) - step) < 1e-9; }));
    f->JogTrapEnter();
    requests.clear();
    Key(QEvent::KeyPress, kXMinusKey);
    Key(QEvent::KeyRelease, kXMinusKey);
    Key(QEvent::KeyPress, kXMinusKey); // the first step still runs
    Key(QEvent::KeyRelease, kXMinusKey);
    // Two presses but one request: the second came while IncJogging was still set, and it is
    // dropped, not queued.
    EXPECT_EQ(Sent(rJogXMinus), 1);
    EXPECT_EQ(Sent(rJogStop), 0); // a step ends by itself
    ASSERT_TRUE(WaitFor([&] { return !f->IncJogging; }));
    Key(QEvent::KeyPress, kXMinusKey);
    Key(QEvent::KeyRelease, kXMinusKey);
    // The list was not cleared, so 2 means the first step plus this one.
    EXPECT_EQ(Sent(rJogXMinus), 2);
    Screenshot("control_panel_incremental_jog.png");
}

TEST_F(ControlPanel, ModesButtonsAndTexts) {
    cvtest::ScriptedDialogs dialogs;
    // Written before StartPanel so that the panel is built with this setting.
    SetShippedKey("Default Settings", "ToolChangeButton", "False");
    StartPanel();
    // MDI text survives a visit to the Jog page.
    ToPage(TControlPanelStdForm::pgMDI, modeMDI);
    ASSERT_NE(panel->GetMDIInput(), nullptr);
    // The cast to the base class makes both sides the same pointer type. Opening the MDI page has
    // made its editor the core's current input.
    EXPECT_EQ(core->theInput, static_cast<TBasicInput*>(panel->GetMDIInput()));
    panel->GetMDIInput()->Memo()->setPlainText("G0 X-10\nM8");
    EXPECT_FALSE(f->TChangeButt->isVisible()); // "ToolChangeButton" is "False"
    ToPage(TControlPanelStdForm::pgJog, modeJog);
    // The editor is gone once the page is left, so its text has to be kept elsewhere, and a
    // pointer from GetMDIInput() must not be held across page changes.
    EXPECT_EQ(panel->GetMDIInput(), nullptr);
    EXPECT_NE(core->currentSource, iMDI);
    EXPECT_FALSE(f->TChangeButt->isVisible());
    ToPage(TControlPanelStdForm::pgMDI, modeMDI);
    EXPECT_EQ(panel->GetMDIInput()->Memo()->toPlainText().toStdString(), "G0 X-10\nM8");
    Screenshot("control_panel_mdi.png");

    // M codes executed light and put out the lamps.
    panel->SetMCodeExecuted(3);
    // isVisibleTo(f) asks whether the lamp would show if the form did, so the answer does not
    // depend on the form being on the screen.
    EXPECT_TRUE(f->SpindleLamp->isVisibleTo(f));
    EXPECT_EQ(f->McodeDisp->text(), "M: 3 ");
    panel->SetMCodeExecuted(6);
    EXPECT_FALSE(f->SpindleLamp->isVisibleTo(f));
    // Spindle and coolant are both switched on again so that M30 has both to put out.
    panel->SetMCodeExecuted(3);
    panel->SetMCodeExecuted(8);
    EXPECT_TRUE(f->CoolantOn);
    panel->SetMCodeExecuted(30);
    EXPECT_FALSE(f->SpindleLamp->isVisibleTo(f));
    EXPECT_FALSE(f->CoolantOn);
    EXPECT_FALSE(f->Speed_button->isChecked());

    // The fourth-axis readout folds into one turn.
    EXPECT_EQ(TControlPanelStd::FourthAxisText(-90.5), "-90.500");
    // One turn is added: -90.5 + 360 = 269.5. For 725 below, two turns come off: 725 - 720 = 5.
    // FourthAxisText keeps the sign and does not fold.
    EXPECT_EQ(TControlPanelStd::FoldedFourthAxisText(-90.5), "269.500");
    EXPECT_EQ(TControlPanelStd::FoldedFourthAxisText(725), "5.000");

    // A run refuses page changes and sends no mode request.
    panel->SetCycleState(csRunning);
    requests.clear();
    // The tab control is asked directly, as a click on the tab would; the panel has to put the MDI
    // page back itself.
    f->PageControl->setCurrentIndex(TControlPanelStdForm::pgHome);
    EXPECT_EQ(f->CurrentPage(), TControlPanelStdForm::pgMDI);
    EXPECT_EQ(Sent(rModeChange), 0);
    panel->SetCycleState(csStopped);
}

TEST_F(ControlPanel, TheToolChangeButtonShowsWhenTheSettingAllowsIt) {
    cvtest::ScriptedDialogs dialogs;
    SetShippedKey("Default Settings", "ToolChangeButton", "True");
    StartPanel();
    // The setting alone is not enough: the panel starts on the Auto page, where the button stays
    // hidden even with "True".
    EXPECT_FALSE(f->TChangeButt->isVisibleTo(f)); // not on the Auto page
    ToPage(TControlPanelStdForm::pgJog, modeJog);
    EXPECT_TRUE(f->TChangeButt->isVisibleTo(f));
    Screenshot("control_panel_tool_change.png");
}

TEST_F(ControlPanel, TheSecretHomeOverrideNeedsThePassword) {
    cvtest::ScriptedDialogs dialogs;
    StartPanel();
    ToPage(TControlPanelStdForm::pgHome, modeHome);
    requests.clear();
    // The answers are queued before the double click because the dialogs run inside it. Pending()
    // being 0 afterwards proves that both the question and the refusal appeared.
    dialogs.Input("Enter Password:", "nope").Message("Password Incorrect !");
    QTest::mouseDClick(f->SecretHome, Qt::LeftButton);
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_EQ(Sent(rHomeOverride), 0);
    // An input with no value, as from a cancelled dialog, is refused with the same message as a
    // wrong entry.
    dialogs.Input("Enter Password:", std::nullopt).Message("Password Incorrect !");
    QTest::mouseDClick(f->SecretHome, Qt::LeftButton);
    EXPECT_EQ(Sent(rHomeOverride), 0);
    dialogs.Input("Enter Password:", "CutVane");
    QTest::mouseDClick(f->SecretHome, Qt::LeftButton);
    EXPECT_EQ(Sent(rHomeOverride), 1);
    // A machine under inspection asks nothing.
    core->MachData->Machine_Capability.Under_Inspection = true;
    QTest::mouseDClick(f->SecretHome, Qt::LeftButton);
    // No answer was queued for this double click, and the count goes from 1 to 2 because requests
    // was not cleared.
    EXPECT_EQ(Sent(rHomeOverride), 2);
    Screenshot("control_panel_home_page.png");
}

TEST_F(ControlPanel, TheJogKeyDialogOpensBehindThePassword) {
    cvtest::ScriptedDialogs dialogs;
    StartPanel();
    dialogs.Input("Enter Password:", "nope").Message("Password Incorrect !");
    form->Command("MenuJogKeys")->trigger();
    EXPECT_EQ(core->Key_def_form, nullptr);
    dialogs.Input("Enter Password:", "CutVane");
    // Must be set up before the trigger, which does not return while the modal dialog is open. The
    // timer fires inside the dialog's own event loop and closes it.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    form->Command("MenuJogKeys")->trigger();
    ASSERT_NE(core->Key_def_form, nullptr);
    // Dialog, panel and core share one key table by address, so a key assigned in the dialog needs
    // no copying back.
    EXPECT_EQ(core->Key_def_form->PAxisKeys, &core->AxisKeys);
    EXPECT_EQ(panel->GetJogKeyDefinitions(), &core->AxisKeys);
    SaveShot(*core->Key_def_form, "jog_key_dialog.png");
}

TEST_F(ControlPanel, ReadoutColoursAndSettingsAreKept) {
    cvtest::ScriptedDialogs dialogs;
    StartPanel();
    // White text on the white background becomes the contrast colour.
    EXPECT_EQ(TControlPanelStdForm::ContrastColor(vclui::clWhite), 0x0FF000);
    dialogs.Color(vclui::clWhite);
    f->ReadoutPressed(true);
    EXPECT_EQ(f->FTextColor, 0x0FF000);
    // The default of -1 is no colour, so the match proves that the choice was written as soon as
    // it was made.
    EXPECT_EQ(NetUtil->MainIni->ReadInteger("ControlPanel", "ReadOutAxesColor", -1), 0x0FF000);
    dialogs.Color(vclui::clNavy);
    f->ReadoutPressed(false);
    EXPECT_EQ(f->FBackColor, vclui::clNavy);
    EXPECT_EQ(NetUtil->MainIni->ReadInteger("ControlPanel", "ReadOutPanelColor", -1), vclui::clNavy);
    Screenshot("control_panel_colours.png");

    // The window's menu chooses the readout; "All" is not offered.
    const QList<QAction*> display = f->DisplayTypeMenu->actions();
    // An ASSERT, because the entries are reached by index below.
    ASSERT_EQ(display.size(), 3);
    display[0]->trigger();
    EXPECT_TRUE(f->MachinePanel->isVisibleTo(f));
    EXPECT_FALSE(f->ProgramPanel->isVisibleTo(f));
    display[1]->trigger();
    EXPECT_TRUE(f->ProgramPanel->isVisibleTo(f));
    EXPECT_TRUE(f->View_Coords->isChecked());
    EXPECT_FALSE(display[2]->isEnabled());

    // The readout choice and the jog feed (in millimetres) are written when the panel goes.
    core->SetUnits(Inch);
    f->CoordButtonClick();
    f->FContValue = 20; // inches per minute
    // Copied first, because the form may not be touched after FreeControlPanelStd().
    const int32_t shown = f->DisplayType;
    core->FreeControlPanelStd();
    // The feed is converted on writing: 20 inches × 25.4 = 508 mm.
    EXPECT_EQ(NetUtil->MainIni->ReadInteger("ControlPanel", "LastFeed", -1), 508);
    EXPECT_EQ(NetUtil->MainIni->ReadInteger("ControlPanel", "PosDisplayType", -1), shown);
}

// ---- The knob, the M code entry and the jog key dialog on their own ----------------------------------

TEST(GLKnob, DraggingStopsAtTheMinimumAndIncrementalStepsNeedSixPixels) {
    QWidget host;
    TGLKnob knob(&host);
    knob.SetValue(10);
    EXPECT_FALSE(knob.AtMinimum());
    knob.DragStart(50);
    // Moving down lowers the value. Starting from 10, a drag of 30 px stops at 0 and does not go
    // negative.
    knob.DragTo(80); // 30 px down
    EXPECT_EQ(knob.Value(), 0);
    EXPECT_TRUE(knob.AtMinimum());
    EXPECT_EQ(knob.ValueText(), "0 %");
    knob.DragEnd();
    knob.DoubleClick();
    EXPECT_EQ(knob.Value(), 100);

    TGLKnob inc(&host);
    inc.FloatFormat = true;
    inc.ShowPercent = false;
    inc.SetIncMode(true);
    // In incremental mode the knob starts on a table entry, 0.2, and a double click returns to it,
    // where the percent knob returns to 100.
    EXPECT_DOUBLE_EQ(inc.Value(), 0.2);
    EXPECT_EQ(inc.ValueText(), "0.200");
    inc.DragStart(100);
    // From 100 to 95 is 5 px and changes nothing; one more pixel up, to 94, makes 6 and moves to
    // the next entry, 0.3.
    inc.DragTo(95);
    EXPECT_DOUBLE_EQ(inc.Value(), 0.2);
    inc.DragTo(94);
    EXPECT_DOUBLE_EQ(inc.Value(), 0.3);
    // Each move is at least 24 px up, well over one step's worth, so the knob reaches its last
    // entry, 10, and stays there when the drag goes on.
    inc.DragTo(70);
    inc.DragTo(40);
    inc.DragTo(10);
    inc.DragTo(-20);
    inc.DragTo(-50);
    inc.DragTo(-80);
    inc.DragTo(-110); // beyond the table's end
    EXPECT_DOUBLE_EQ(inc.Value(), 10);
    inc.DoubleClick();
    EXPECT_DOUBLE_EQ(inc.Value(), 0.2);
    EXPECT_EQ(TGLKnob::IncrementTable(Inch, true)[0], 0.0005);
    host.resize(140, 70);
    inc.move(70, 0);
    SaveShot(host, "override_knobs.png");
}

TEST(GLKnob, QuickChangesReportOnceAfterTheLast) {
    // The test measures milliseconds, so waits must run at their full length.
    vcl::SetWaitScale(1.0);
    QWidget host;
    TGLKnob knob(&host);
    int reports = 0;
    QElapsedTimer clock;
    qint64 lastChange = 0, reported = -1;
    knob.FOnChange = [&](void*) {
        ++reports;
        reported = clock.elapsed();
    };
    clock.start();
    // The changes come about 50 ms apart, less than the knob's delay, so each one has to restart
    // it. With changes near 0, 50 and 100 ms, the single report is due at about 200 ms.
    for (double v : {90.0, 80.0, 70.0}) {
        knob.SetValue(v);
        lastChange = clock.elapsed();
        WaitFor([] { return false; }, 50);
    }
    ASSERT_TRUE(WaitFor([&] { return reports > 0; }, 2000));
    // Goes on listening after the first report, so that a late second one would be counted.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(reports, 1);
    // Counted from the last change, not the first (the timer may fire a little early on a busy host).
    EXPECT_GE(reported - lastChange, 90);
    EXPECT_EQ(knob.Value(), 70);
    SaveShot(host, "override_knob_70.png");
}

TEST(McodeManual, EntriesThatAreNoWholeNumberRunNothing) {
    cvtest::ScriptedDialogs dialogs;
    TMcodeManual dialog;
    struct Case {
        const char* Typed;
        int32_t Code;
    };
    dialogs.Message("is not a valid whole number");
    // One dialog handles all four entries, so the -1 for "1.5" also shows that the 8 from the
    // entry before is not kept. A leading letter M is accepted in lower case.
    for (const Case c : {Case{"m8", 8}, Case{"1.5", -1}, Case{"", -1}, Case{"30", 30}}) {
        dialog.McodeText->clear();
        QTest::keyClicks(dialog.McodeText, c.Typed);
        dialog.DoItClick();
        EXPECT_EQ(dialog.mcode, c.Code) << c.Typed;
    }
    dialog.McodeText->clear();
    // Typed key by key rather than set as text, so the field's own input handling turns the letter
    // into a capital.
    QTest::keyClicks(dialog.McodeText, "m8");
    EXPECT_EQ(dialog.McodeText->text(), "M8");
    SaveShot(dialog, "manual_mcode.png");
}

TEST(KeyDefinition, KeysAreAssignedOnlyToAnArmedFunctionAndWrittenOnlyOnClose) {
    vcl::TMemIniFile ini((cvtest::TestRoot() / "keys.ini").string());
    TJogKeyDefinitions keys{};
    // A key is put in first so that the check below proves the dialog clears the table when the
    // INI has no section for it. The dialog works on this array through the pointer, so the array
    // must outlive it.
    keys[jXplus] = 'Q';
    TKey_def_form dialog(&keys, &ini);
    // No "Jog Keys" section: no keys at all.
    for (uint16_t k : keys)
        EXPECT_EQ(k, 0);
    dialog.show();
    const auto press = [&](int key) {
        QTest::keyPress(&dialog, static_cast<Qt::Key>(key));
        QTest::keyRelease(&dialog, static_cast<Qt::Key>(key));
    };
    press(Qt::Key_K); // nothing armed
    for (uint16_t k : keys)
        EXPECT_EQ(k, 0);
    // Button numbers are the key index plus 1, which leaves UpKey 0 free to mean that no function
    // is armed.
    dialog.FunctionButtonClick(jXminus + 1);
    EXPECT_TRUE(dialog.Hint()->isVisible());
    EXPECT_EQ(dialog.UpKey, 0 + jXminus + 1);
    press(Qt::Key_Escape); // accepted like any named key
    // The table holds the virtual key code, not Qt's own code for the key that was pressed.
    EXPECT_EQ(keys[jXminus], vclui::VK_ESCAPE);
    // One key disarms the function, so a further press would assign nothing.
    EXPECT_EQ(dialog.UpKey, 0);
    // Escape normally closes a Qt dialog; here it is taken as the key to assign, so the dialog has
    // to stay open.
    EXPECT_TRUE(dialog.isVisible());
    // The text fields are numbered 20 above their buttons: button jXminus + 1 goes with field
    // jXminus + 21.
    EXPECT_FALSE(dialog.Field(jXminus + 21)->text().isEmpty());
    // Used at once, but not in the INI until "Close".
    EXPECT_EQ(ini.ReadInteger("Jog Keys", "X-", -1), -1);
    dialog.CloseClick();
    EXPECT_EQ(ini.ReadInteger("Jog Keys", "X-", -1), vclui::VK_ESCAPE);
    // Closing writes functions without a key too: "X+" reads as a stored 0, not as the default -1.
    EXPECT_EQ(ini.ReadInteger("Jog Keys", "X+", -1), 0);
    SaveShot(dialog, "jog_key_dialog_assigned.png");
}

} // namespace
