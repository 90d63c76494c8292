/*
 * Drives the service window against a simulated controller on a loopback socket and checks both
 * ends: what the window shows and what reached the controller. The fixture owns a model of the
 * machine, the simulator that serves it, and the window, whose address field points at the
 * simulator's port. A test sets variables or positions, connects, calls handlers or sends mouse
 * and key events, then reads the widgets, the model or the simulator's command log. Homing and
 * autotune return when they have ended, so tests act on them midway through single-shot timers
 * started beforehand.
 */
#include "tools/flashgate/FlashgateMain.h"

#include "controllers/mainConnector.h"
#include "core/ControllerTypes.h"
#include "core/NetUtils.h"
#include "peers/controller/ControllerModel.h"
#include "peers/trio/TrioSim.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/GuiSweep.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/NetConfig.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>

namespace {

const char* kLost = "The connection to the controller was lost";

// Runs the window's events in this thread until Done holds or Ms of real time have passed; the
// wait scale does not shorten this limit. Done is tried before the clock, so a condition that
// already holds succeeds even with a limit of zero.
bool PumpUntil(const std::function<bool()>& Done, int Ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        vcl::ProcessMessages();
        // Sleeps between rounds so that the loop does not spin at full load while it waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Pump(int Ms) {
    // The condition stays false, so this runs for the full time and the timeout result carries no
    // meaning.
    PumpUntil([] { return false; }, Ms);
}

// A loopback port nobody listens on.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero, which makes bind pick a free one, and getsockname then tells which
    // it was. The socket does not listen and is closed before the return, so a connection to that
    // port is refused.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::string Text(const QLabel* Label) {
    return Label->text().toStdString();
}

// The members stand in the order they depend on each other: the simulator works on the model, so
// the model must be created before it and destroyed after it.
struct Flashgate : ::testing::Test {
    peers::ControllerModel model;
    std::unique_ptr<peers::TrioSim> sim;
    std::unique_ptr<TfrmFlashgate> form;

    void SetUp() override {
        // Every wait and timer runs at a twentieth of real time: a 4000 ms settling window takes 200 ms.
        vcl::SetWaitScale(0.05);
        sim = std::make_unique<peers::TrioSim>(model);
        // Port 0 lets the system choose a free port, so test runs side by side do not collide;
        // Port() then gives the number for the address field.
        ASSERT_TRUE(sim->Listen(0));
        // The forced reload test expects this number in the question it is asked.
        sim->SetVR(vr_version, 12);
        form = std::make_unique<TfrmFlashgate>();
        form->edtIPAddress->setText(QString("127.0.0.1:%1").arg(sim->Port()));
        form->show();
        vcl::ProcessMessages();
    }
    void TearDown() override {
        // The window goes first, so that its timers cannot poll a simulator that has already
        // stopped.
        form.reset();
        sim->Stop();
        // The scale is shared by the whole process; left at 0.05 it would also speed up later
        // tests outside this fixture.
        vcl::SetWaitScale(1);
    }
    // The code is set before the click because connecting reads it. ASSERT_TRUE returns from this
    // helper only, so after a failed connect the body of the test still runs on.
    void Connect(int32_t Code) {
        sim->SetVR(vr_machine, Code);
        form->btnConnectClick();
        ASSERT_TRUE(form->Connected());
    }
    // A few refresh rounds.
    void Refresh() {
        // The handler is called directly, so the readings are taken now and do not depend on when
        // the timer is next due.
        for (int i = 0; i < 3; ++i)
            form->tmrReadTrioTimer();
        vcl::ProcessMessages();
    }
    // Matches a whole line, not a part of one. The log is held in a local so that begin and end
    // belong to the same list.
    bool Logged(const std::string& Line) const {
        const auto log = sim->Log();
        return std::find(log.begin(), log.end(), Line) != log.end();
    }
    bool LoggedStarting(const std::string& Prefix) const {
        const auto log = sim->Log();
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.starts_with(Prefix); });
    }
    // Asks about the tab and not the page, since a page behind another tab is not visible although
    // its tab is offered.
    bool PageShown(QWidget* Page) const { return form->pgcTrio->isTabVisible(form->pgcTrio->indexOf(Page)); }
    bool AnyPageBeyondTheFirst() const {
        // Starts at 1 because the first page stays available without a connection.
        for (int i = 1; i < form->pgcTrio->count(); ++i)
            if (form->pgcTrio->isTabVisible(i)) return true;
        return false;
    }
    void Shot(const char* Name, QWidget* Page = nullptr) {
        if (Page != nullptr) form->pgcTrio->setCurrentWidget(Page);
        vcl::ProcessMessages();
        cvtest::SaveScreenshot(*form, Name);
    }
    std::string Memo() const { return form->mmoAutotune->toPlainText().toStdString(); }
    // The spindle's speed readings on Axis for DAC = 2 * RPM + 10 with 1024 counts a revolution.
    void TwoRpmPlusTen(int Axis) { sim->SetSpindleLine(Axis, 512.0 / 60, -5120.0 / 60); }
};

// ---- Connection ---------------------------------------------------------------------------------------

TEST_F(Flashgate, StartsUnconnectedWithTheSuiteVersionInTheCaption) {
    // The version needs four numeric parts; the digits themselves are left open so that a new
    // release does not break the test.
    EXPECT_TRUE(
        std::regex_match(form->windowTitle().toStdString(), std::regex(R"(Flashgate \d+\.\d+\.\d+\.\d+)")))
        << form->windowTitle().toStdString();
    EXPECT_FALSE(AnyPageBeyondTheFirst());
    EXPECT_TRUE(form->btnConnect->isEnabled());
    EXPECT_FALSE(form->btnDisconnect->isEnabled());
    EXPECT_FALSE(form->pnlControlNos->isVisibleTo(form.get()));
    EXPECT_FALSE(form->tmrReadTrio.Enabled());
    EXPECT_FALSE(form->tmrReadMarkerPulse.Enabled());
    // Before a connection the grids show numbers and states without names.
    EXPECT_EQ(form->strgOutputs->Cells(0, 0), "8");
    EXPECT_EQ(form->strgOutputs->Cells(1, 0), "");
    EXPECT_EQ(form->strgInputs->Cells(0, 7), "7");
    EXPECT_EQ(form->strgInputs->ColWidths(0), 50);
    EXPECT_EQ(form->strgInputs->ColWidths(2), 50);
    EXPECT_EQ(form->strgInputs->FixedRows(), 0);
    EXPECT_EQ(form->strgInputs->BaseFixedCols(), 0);
}

TEST_F(Flashgate, TheAddressFieldStartsAtTheControllerAddressSetting) {
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("CUTVANE_ROOT")) / "common" / "Morvane";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the settings object below is built.
    std::ofstream(folder / "Flashgate.INI") << "[Trio]\nController Address=127.0.0.1:" << sim->Port() << "\n";
    TNetUtilStart start;
    start.ProgramName = "Flashgate";
    TNetUtil settings(std::move(start));
    // The window takes its address from the global settings while it is constructed. The pointer
    // is set for that moment and cleared straight after, because settings is a local and must not
    // be reached once this test has ended.
    NetUtil = &settings;
    TfrmFlashgate window;
    NetUtil = nullptr;
    EXPECT_EQ(window.edtIPAddress->text().toStdString(), "127.0.0.1:" + std::to_string(sim->Port()));
    window.btnConnectClick();
    EXPECT_TRUE(window.Connected());
}

TEST_F(Flashgate, ConnectingToNothingSaysSoAndStaysUnconnected) {
    form->edtIPAddress->setText(QString("127.0.0.1:%1").arg(FreePort()));
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message(
        "The machine could not be connected to. Please check that it is on, and the IP address is "
        "correct.");
    form->btnConnectClick();
    EXPECT_FALSE(form->Connected());
    EXPECT_FALSE(AnyPageBeyondTheFirst());
    EXPECT_TRUE(form->btnConnect->isEnabled());
    EXPECT_FALSE(form->tmrReadTrio.Enabled());
}

TEST_F(Flashgate, ConnectingReadsTheMemoryAndTheControllersIdentity) {
    sim->SetVR(vr_tool, 3);
    // 8.7 has to come out as 8: the pocket number is cut to a whole number, not rounded to 9.
    sim->SetVR(vr_MAXPOCKETS, 8.7);
    sim->SetVR(vr_TCTYPE, 2);
    sim->SetVR(vr_EncoderFitter, 1);
    Connect(24);
    EXPECT_EQ(form->MachineCode(), 24);
    for (QWidget* page : {form->tbsInputs, form->tbsOutputs, form->tbsAnalogs, form->tbsJogging,
                          form->tbsTrioUpdate, form->tbsMemory})
        EXPECT_TRUE(PageShown(page));
    EXPECT_EQ(form->edtCurrentTool->text(), "3");
    EXPECT_EQ(form->edtMaxTools->text(), "8");
    EXPECT_EQ(form->edtTCType->text(), "2");
    EXPECT_TRUE(form->chcEncoderFitted->isChecked());
    // Filling the fields from the controller does not count as an edit, so there is nothing to
    // write yet.
    EXPECT_FALSE(form->btnWriteMemory->isEnabled());
    EXPECT_FALSE(form->btnConnect->isEnabled());
    EXPECT_TRUE(form->btnDisconnect->isEnabled());
    EXPECT_TRUE(form->tmrReadTrio.Enabled());
    EXPECT_TRUE(form->pnlControlNos->isVisibleTo(form.get()));
    EXPECT_EQ(Text(form->lblControllerType), "Controller Type : 464");
    EXPECT_EQ(Text(form->lblFirmwareVersion), "Firmware Vers : 2.0267");
    EXPECT_EQ(Text(form->lblSerialNumber), "Serial Number : 10423");
    EXPECT_TRUE(Logged("SETVAR WDOG 1"));
    // The spindle track bar was applied once: its position is the drive's output.
    EXPECT_EQ(sim->AxisParameter(0, "DAC"), 1024);
    // With SERVO off the position loop leaves the axis alone, and the DAC value itself drives the
    // spindle.
    EXPECT_EQ(sim->AxisParameter(0, "SERVO"), 0);
    Shot("flashgate_connected");
}

TEST_F(Flashgate, DisconnectStopsTheTimersAndHidesThePages) {
    Connect(35);
    form->btnStartMarkerPulseCountClick();
    ASSERT_TRUE(sim->MarkerCountRunning());
    // toInt gives 0 for an empty or unreadable field, so this keeps waiting until the marker timer
    // has shown a count of at least 2.
    ASSERT_TRUE(PumpUntil([&] { return form->edtMarkerPulseCount->text().toInt() >= 2; }));
    Shot("flashgate_marker_count", form->tbsAnalogs);
    form->btnDisconnectClick();
    EXPECT_FALSE(form->Connected());
    EXPECT_FALSE(sim->MarkerCountRunning());
    // The logged command shows that the window stopped the counting program itself; a count at
    // rest could also come from the link going down.
    EXPECT_TRUE(Logged("STOP COUNTMARKERPULSE"));
    EXPECT_FALSE(form->tmrReadMarkerPulse.Enabled());
    EXPECT_FALSE(form->tmrReadTrio.Enabled());
    EXPECT_FALSE(AnyPageBeyondTheFirst());
    EXPECT_FALSE(form->pnlControlNos->isVisibleTo(form.get()));
    EXPECT_TRUE(form->btnConnect->isEnabled());
}

TEST_F(Flashgate, PendingMemoryDataIsAskedAboutOnDisconnectAndClose) {
    Connect(0);
    form->edtCurrentTool->setText("5");
    // An edited field enables the write button, and with such unwritten data both disconnecting
    // and closing have to ask first.
    ASSERT_TRUE(form->btnWriteMemory->isEnabled());
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Do you want to disconnect?", vcl::mrCancel);
        form->btnDisconnectClick();
        EXPECT_TRUE(form->Connected());
        // Cancel must call off the whole close: the window stays visible and the link stays up.
        dialogs.Message("Do you want to quit?", vcl::mrCancel);
        form->close();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->Connected());
        dialogs.Message("Do you want to disconnect?", vcl::mrOk);
        form->btnDisconnectClick();
        EXPECT_FALSE(form->Connected());
    }
    // Not connected: nothing is asked.
    form->close();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Flashgate, ClosingWithPendingDataOnOkStopsTheCountAndClosesTheLink) {
    Connect(35);
    form->btnStartMarkerPulseCountClick();
    // Ticking the box is an unwritten edit, which is what makes the close below ask.
    form->chcEncoderFitted->setChecked(true);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Do you want to quit?", vcl::mrOk);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(sim->MarkerCountRunning());
    EXPECT_FALSE(form->axPC->IsOpen(3240));
}

TEST_F(Flashgate, ALostLinkReturnsTheWindowToNotConnected) {
    Connect(24);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message(kLost);
    // The test calls no handler after this, so the window's own refresh timer has to find the dead
    // link.
    sim->DropLinks();
    ASSERT_TRUE(PumpUntil([&] { return !form->Connected(); }));
    EXPECT_FALSE(AnyPageBeyondTheFirst());
    EXPECT_TRUE(form->btnConnect->isEnabled());
    EXPECT_FALSE(form->btnDisconnect->isEnabled());
    EXPECT_FALSE(form->tmrReadTrio.Enabled());
    // One message is scripted. The extra time lets a late timer tick run, so a second report of
    // the same loss would show up.
    Pump(100);
    EXPECT_EQ(dialogs.Pending(), 0u);
    // And the window connects again.
    form->btnConnectClick();
    EXPECT_TRUE(form->Connected());
}

TEST_F(Flashgate, EscapeCancelsAxesZeroToThree) {
    Connect(0);
    // The refresh would add commands of its own. With it stopped and the log cleared, the whole
    // log can be compared with what Escape sends.
    form->tmrReadTrio.SetEnabled(false);
    sim->ClearLog();
    form->FormKeyDown(Qt::Key_Escape);
    // CANCEL acts on the axis last chosen with BASE, so each cancel needs its own BASE in front of
    // it.
    const std::vector<std::string> expected = {"BASE 0", "CANCEL 2", "BASE 1", "CANCEL 2",
                                               "BASE 2", "CANCEL 2", "BASE 3", "CANCEL 2"};
    EXPECT_EQ(sim->Log(), expected);
}

TEST_F(Flashgate, ConfigureShowsTheEthernetSetUpModally) {
    // Takes the place of the system's network settings, so the dialog neither reads nor changes
    // the adapters of the computer running the test.
    struct NoAdapters : win::INetConfig {
        std::string ListAdapters() override { return "Windows IP Configuration\n"; }
        std::string SetStatic(const std::string&, const std::string&, const std::string&) override {
            return "";
        }
        std::string SetAutomatic(const std::string&) override { return ""; }
        std::string Ping(const std::string&, int32_t) override { return ""; }
    } net;
    win::INetConfig* old = win::SetNetConfig(&net);
    std::string shown;
    // The hook receives the dialog where it would otherwise run modally, and its return value
    // serves as the dialog's result. Without it the click below would wait for a user.
    auto hook = vclui::SetModalHook([&](QDialog& d) {
        shown = d.windowTitle().toStdString();
        EXPECT_NE(dynamic_cast<TfrmMain*>(&d), nullptr);
        EXPECT_EQ(d.parent(), form.get());
        cvtest::SaveScreenshot(d, "flashgate_configure");
        return static_cast<int>(QDialog::Rejected);
    });
    form->btnConfigureClick();
    // Both setters returned what was installed before. It has to be put back, because net and the
    // locals captured by the hook end with this test.
    vclui::SetModalHook(hook);
    win::SetNetConfig(old);
    EXPECT_EQ(shown, "Morvane Linkgate");
    // The window is the dialog's parent and would keep it until the window itself goes; finding
    // none means the dialog was destroyed after use.
    EXPECT_TRUE(form->findChildren<TfrmMain*>().isEmpty());
}

// ---- Refresh ------------------------------------------------------------------------------------------

TEST_F(Flashgate, RefreshShowsOverridesAndSpindleAsBars) {
    sim->SetAnalogue(0, 1000);
    // A bar is a fifth of its value in pixels, so 1000 gives 200. 1999.9 tests the cutting: the
    // label shows 1999 and not 2000, and 1999.9 / 5 = 399.98 becomes a width of 399.
    sim->SetAnalogue(1, 1999.9);
    Connect(0);
    form->tckSpindleSpeed->setValue(512);
    Refresh();
    EXPECT_EQ(form->pnlFeedBar->width(), 200);
    EXPECT_EQ(Text(form->lblFeed), "1000");
    EXPECT_EQ(form->pnlSpeedBar->width(), 399);
    EXPECT_EQ(Text(form->lblSpeed), "1999");
    EXPECT_EQ(sim->AxisParameter(0, "DAC"), 512);
    // The spindle bar has a scale of its own: a fifth of 512 would be 102, not 100.
    EXPECT_EQ(form->pnlSpindleBar->width(), 100);
    EXPECT_EQ(Text(form->lblSpindle), "512");
    EXPECT_TRUE(form->grpLathes->isHidden());
    Shot("flashgate_analogs", form->tbsAnalogs);
}

TEST_F(Flashgate, LathesWithAnEncoderShowItsSpeedAsRpm) {
    struct Case {
        int32_t Code;
        double Speed;
        const char* Rpm;
    };
    // RPM is the speed in counts per second times 60, divided by the counts of one revolution,
    // with the fraction cut. Code 40 works out with 2000 counts: 2000 * 60 / 2000 = 60. Codes 35
    // and 37 work out with 1024: 1024 * 60 / 1024 = 60, and 2000 * 60 / 1024 = 117.19, shown as
    // 117.
    const Case cases[] = {{40, 2000, "60"}, {35, 1024, "60"}, {37, 2000, "117"}};
    for (const Case& c : cases) {
        // A slope of zero keeps the speed the same at whatever output the track bar sets.
        sim->SetSpindleLine(3, 0, c.Speed);
        Connect(c.Code);
        model.SetPosition({0, 0, 0, 4321});
        Refresh();
        EXPECT_FALSE(form->grpLathes->isHidden()) << c.Code;
        EXPECT_EQ(Text(form->lblRPM), c.Rpm) << c.Code;
        EXPECT_EQ(Text(form->lblEncoderSpeed), vcl::FloatToStr(c.Speed)) << c.Code;
        EXPECT_EQ(Text(form->lblEncoderPosition), "4321") << c.Code;
        EXPECT_EQ(sim->AxisParameter(3, "MSPEED_FILTER"), 0.001) << c.Code;
        // The machine code is read on connecting, so the next case needs a fresh connection.
        form->btnDisconnectClick();
    }
}

TEST_F(Flashgate, LatheResetMakesTheEncoderPositionReadZero) {
    Connect(35);
    model.SetPosition({0, 0, 0, 5000});
    Refresh();
    ASSERT_EQ(Text(form->lblEncoderPosition), "5000");
    // Reset shifts the axis by the negated reading: 5000 with an offset of -5000 reads 0.
    form->btnResetClick();
    Refresh();
    EXPECT_EQ(Text(form->lblEncoderPosition), "0");
    EXPECT_TRUE(Logged("SETVAR OFFPOS -5000"));
}

// ---- Inputs and outputs -------------------------------------------------------------------------------

TEST_F(Flashgate, MachiningCentreListsSixteenNamedInputsAndOutputs) {
    // Input 9 and output 17 both land in row 9, because the outputs grid begins at output 8 and 17
    // - 8 = 9.
    model.SetInput(9, true);
    model.SetOutput(17, true);
    Connect(24);
    Refresh();
    ASSERT_EQ(form->strgInputs->BaseRowCount(), 16);
    ASSERT_EQ(form->strgOutputs->BaseRowCount(), 16);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(form->strgInputs->Cells(0, r), std::to_string(r));
        EXPECT_EQ(form->strgOutputs->Cells(0, r), std::to_string(8 + r));
    }
    EXPECT_EQ(form->strgInputs->Cells(1, 4), "Vice Open/Close Push Button");
    EXPECT_EQ(form->strgInputs->Cells(1, 9), "Tool Changer Fitter");
    EXPECT_EQ(form->strgInputs->Cells(2, 9), "1");
    EXPECT_EQ(form->strgInputs->Cells(2, 8), "0");
    EXPECT_EQ(form->strgOutputs->Cells(1, 7), "Carocel Direction");
    // Rows from 8 on come from the extra tables, so row 13 shows entry 13 - 8 = 5 of the extra
    // outputs and stands for output 21.
    EXPECT_EQ(form->strgOutputs->Cells(1, 13), "Spindle Direction");
    EXPECT_EQ(form->strgOutputs->Cells(2, 9), "1");
    Shot("flashgate_inputs", form->tbsInputs);

    // A click on the row of output 20 switches output 20 and nothing else.
    form->pgcTrio->setCurrentWidget(form->tbsOutputs);
    vcl::ProcessMessages();
    // Row 12 is output 12 + 8 = 20. The page is brought to the front and events are run first, so
    // that the grid is laid out and the cell has a real rectangle to click in.
    const vclui::TRect cell = form->strgOutputs->BaseCellRect(1, 12);
    ASSERT_GT(cell.Right, cell.Left);
    // The viewport is the part of a scrolling widget that receives mouse events, so the click is
    // sent there and not to the grid itself.
    QTest::mouseClick(form->strgOutputs->viewport(), Qt::LeftButton, {},
                      QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    // Looks at 32 outputs, so a click that also switched a neighbour or cleared output 17 would be
    // caught.
    for (int o = 0; o < 32; ++o)
        EXPECT_EQ(model.Output(o), o == 17 || o == 20) << o;
    Refresh();
    EXPECT_EQ(form->strgOutputs->Cells(2, 12), "1");
    Shot("flashgate_outputs");
    // A second click on the same row switches the output off again: a click toggles, it does not
    // just switch on.
    QTest::mouseClick(form->strgOutputs->viewport(), Qt::LeftButton, {},
                      QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    EXPECT_FALSE(model.Output(20));
}

TEST_F(Flashgate, KeysSelectionMovesAndRefreshesSwitchNoOutput) {
    Connect(24);
    form->pgcTrio->setCurrentWidget(form->tbsOutputs);
    form->strgOutputs->setFocus();
    vcl::ProcessMessages();
    for (Qt::Key key :
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Right})
        QTest::keyClick(form->strgOutputs, key);
    // Moving the current cell from code is another path to a new selection that must not be taken
    // for a click.
    form->strgOutputs->FocusCell(0, 5);
    form->strgOutputs->FocusCell(2, 3);
    Refresh();
    Pump(100);
    for (int o = 0; o < 32; ++o)
        EXPECT_FALSE(model.Output(o)) << o;
    // The final states alone would hide an output switched on and off again, so the log is
    // searched as well. READOP lines do not match, since the prefix has to stand at the start of
    // the line.
    EXPECT_FALSE(LoggedStarting("OP "));
}

TEST_F(Flashgate, RoutersShareTheirTablesAndUnknownCodesShowNoNames) {
    struct Case {
        int32_t Code;
        const char* Input4;
        const char* Output4;
    };
    // The codes 30 to 32 must give the same names; code 0 has no tables and still gets eight
    // numbered rows.
    const Case cases[] = {{30, "Vacuum Bed Push Button", "Tool Release Drawbar"},
                          {31, "Vacuum Bed Push Button", "Tool Release Drawbar"},
                          {32, "Vacuum Bed Push Button", "Tool Release Drawbar"},
                          {0, "", ""}};
    for (const Case& c : cases) {
        Connect(c.Code);
        Refresh();
        EXPECT_EQ(form->strgInputs->BaseRowCount(), 8) << c.Code;
        EXPECT_EQ(form->strgInputs->Cells(1, 4), c.Input4) << c.Code;
        EXPECT_EQ(form->strgOutputs->Cells(1, 4), c.Output4) << c.Code;
        // The number does not depend on a name: row 4 is output 8 + 4 = 12, for code 0 too.
        EXPECT_EQ(form->strgOutputs->Cells(0, 4), "12") << c.Code;
        form->btnDisconnectClick();
    }
}

// ---- Jogging and homing -------------------------------------------------------------------------------

TEST_F(Flashgate, NegativeJogMovesTheAxisBackByTheDistance) {
    Connect(0);
    // Speed and distance still hold their starting value of 50, so the negative button sends -50.
    form->btnMoveClickNgv(1);
    EXPECT_EQ(sim->AxisParameter(1, "ATYPE"), 43);
    EXPECT_EQ(sim->AxisParameter(1, "UNITS"), 6400);
    for (const char* name : {"ACCEL", "DECEL", "SPEED"})
        EXPECT_EQ(sim->AxisParameter(1, name), 50) << name;
    EXPECT_TRUE(Logged("MOVEREL -50 1"));
    // The jog handler returns while the axis is still moving, so the position is read after the
    // model has come to rest.
    ASSERT_TRUE(PumpUntil([&] { return model.Idle(); }));
    EXPECT_EQ(model.Position()[1], -50);
    form->edtDistance->setText("12.5");
    form->btnMoveClickPsv(0);
    ASSERT_TRUE(PumpUntil([&] { return model.Idle(); }));
    EXPECT_EQ(std::lround(model.Position()[0]), 13); // the simulator moves whole counts
}

TEST_F(Flashgate, ABadSpeedOrDistanceSendsNothing) {
    struct Case {
        const char* Speed;
        const char* Distance;
        const char* Message;
    };
    // In the second case the speed is valid, yet not even SPEED may be sent, because both fields
    // have to be read before the first command. '5,0' is refused since a comma is not taken as the
    // decimal sign.
    const Case cases[] = {{"fast", "50", "'fast' is not a valid floating point value (Speed)"},
                          {"50", "5,0", "'5,0' is not a valid floating point value (Distance)"}};
    Connect(0);
    form->tmrReadTrio.SetEnabled(false);
    for (const Case& c : cases) {
        form->edtSpeed->setText(c.Speed);
        form->edtDistance->setText(c.Distance);
        sim->ClearLog();
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message(c.Message);
        form->btnMoveClickPsv(2);
        EXPECT_TRUE(sim->Log().empty()) << c.Speed << " " << c.Distance;
    }
}

TEST_F(Flashgate, HomingSetsLimitsFromTheRepeatDistanceAndWaitsForIdle) {
    Connect(0);
    sim->SetAxisParameter(1, "REP_DIST", 1000);
    // The axis starts away from zero, so the final position of 0 shows that homing really moved
    // it.
    model.SetPosition({0, 300, 0, 0});
    form->btnHomeClick(1);
    // For a repeat distance of 1000 the soft limits are 1100 either way. They lie outside the
    // range in which the position wraps, so they cannot stop the search for home.
    EXPECT_EQ(sim->AxisParameter(1, "RS_LIMIT"), -1100);
    EXPECT_EQ(sim->AxisParameter(1, "FS_LIMIT"), 1100);
    const std::pair<const char*, double> settings[] = {{"ATYPE", 43},  {"UNITS", 6400}, {"ACCEL", 200},
                                                       {"DECEL", 200}, {"SPEED", 10},   {"CREEP", 0.5},
                                                       {"SERVO", 1}};
    for (const auto& [name, value] : settings)
        EXPECT_EQ(sim->AxisParameter(1, name), value) << name;
    EXPECT_TRUE(Logged("DATUM 3"));
    // The handler returned once every axis read idle: the axis is home.
    EXPECT_TRUE(model.Idle());
    EXPECT_EQ(model.Position()[1], 0);
    // Axis 1 is still the selected axis after the wait.
    EXPECT_EQ(sim->BaseAxis(), 1);
}

TEST_F(Flashgate, HomingWaitEndsOnEscapeOnALostLinkAndOnItsTimeOut) {
    // At a feed of 1 a start position of 1e6 cannot be homed in the time these cases take, so each
    // wait ends through its own cause and not because the axis arrived.
    model.SetHomeFeed(1);
    Connect(0);
    {
        model.SetPosition({0, 0, 1e6, 0});
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Homing of axis 2 was cancelled by Escape.");
        // The key goes down and up in one go, so the wait must notice a press that is already over
        // when it next looks. The timer can fire because the wait keeps running the window's
        // events.
        QTimer::singleShot(150, [] {
            vcl::SetEscapePressed(true);
            vcl::SetEscapePressed(false);
        });
        form->btnHomeClick(2);
        EXPECT_TRUE(model.Idle()); // the axes were cancelled
        EXPECT_TRUE(form->Connected());
    }
    {
        model.SetPosition({0, 0, 1e6, 0});
        vcl::SetWaitScale(0.0005); // ten minutes of homing in 0.3 s
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Homing of axis 2 did not finish within 10 minutes; the axes were stopped.");
        form->btnHomeClick(2);
        // At 0.0005, the 150 ms before the next case drops the link would already use half of the
        // ten minutes: 150 / 0.0005 = 300000 ms.
        vcl::SetWaitScale(0.05);
        EXPECT_TRUE(model.Idle());
    }
    {
        model.SetPosition({0, 0, 1e6, 0});
        cvtest::ScriptedDialogs dialogs;
        // A single message is scripted: the loss of the link is reported, with no homing message
        // besides.
        dialogs.Message(kLost);
        QTimer::singleShot(150, [this] { sim->DropLinks(); });
        form->btnHomeClick(2);
        EXPECT_FALSE(form->Connected());
        EXPECT_FALSE(AnyPageBeyondTheFirst());
    }
    {
        // Closing the window ends the wait, stops the axes, then the window closes.
        form->btnConnectClick();
        model.SetPosition({0, 0, 1e6, 0});
        // The close arrives inside the wait of btnHomeClick. The window goes after that handler
        // has returned, which is why the check further down pumps events until it is hidden.
        QTimer::singleShot(150, [this] { form->close(); });
        form->btnHomeClick(2);
        EXPECT_TRUE(model.Idle());
        ASSERT_TRUE(PumpUntil([&] { return !form->isVisible(); }));
        EXPECT_FALSE(form->axPC->IsOpen(3240));
    }
}

// ---- Trio Update and Memory ---------------------------------------------------------------------------

TEST_F(Flashgate, ForceResetWritesVersionZeroOnlyAfterOk) {
    Connect(0);
    const std::string question =
        "The code on this machine is 12. By pressing OK, it will set the version to be 0. When Spinvane or "
        "Cutvane next connect, it will force the latest code to be updated. Do you wish to continue.";
    cvtest::ScriptedDialogs dialogs;
    // Cancel is tried first, while the version is still 12, so the unchanged variable shows that
    // the question comes before the write.
    dialogs.Message(question, vcl::mrCancel);
    form->btnLoadClick();
    EXPECT_EQ(sim->VR(vr_version), 12);
    // OK leads to a second message after the write, so two answers are scripted in a row.
    dialogs.Message(question, vcl::mrOk)
        .Message(
            "The version has been changed. No code has been altered. Please disconnect with Flashgate and "
            "re-connect with either Cutvane or Spinvane to upload the latest code.");
    form->btnLoadClick();
    EXPECT_EQ(sim->VR(vr_version), 0);
    Shot("flashgate_trio_update", form->tbsTrioUpdate);
}

TEST_F(Flashgate, MemoryIsWrittenWholeOrNotAtAll) {
    Connect(0);
    form->edtCurrentTool->setText("4");
    // The bad value stands in the second field, behind a valid tool number. Writing field by field
    // would leave 4 in vr_tool; as the fields are checked before the first write, it stays 0.
    form->edtMaxTools->setText("six");
    form->edtTCType->setText("1");
    form->chcEncoderFitted->setChecked(true);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message(
            "'six' is not a valid integer value (Max Tools). Nothing was written to the controller.");
        form->btnWriteMemoryClick();
    }
    for (int vr : {vr_tool, vr_MAXPOCKETS, vr_TCTYPE, vr_EncoderFitter})
        EXPECT_EQ(sim->VR(vr), 0) << vr;
    // A refused write leaves the edits pending, so the button stays enabled for another try.
    EXPECT_TRUE(form->btnWriteMemory->isEnabled());
    form->edtMaxTools->setText("6");
    form->btnWriteMemoryClick();
    EXPECT_EQ(sim->VR(vr_tool), 4);
    EXPECT_EQ(sim->VR(vr_MAXPOCKETS), 6);
    EXPECT_EQ(sim->VR(vr_TCTYPE), 1);
    EXPECT_EQ(sim->VR(vr_EncoderFitter), 1);
    EXPECT_FALSE(form->btnWriteMemory->isEnabled());
    // Clearing the box is an edit like any other, and it must write a 0 over the stored 1.
    form->chcEncoderFitted->setChecked(false);
    EXPECT_TRUE(form->btnWriteMemory->isEnabled());
    form->btnWriteMemoryClick();
    EXPECT_EQ(sim->VR(vr_EncoderFitter), 0);
    Shot("flashgate_memory", form->tbsMemory);
}

// ---- Autotune -----------------------------------------------------------------------------------------

TEST_F(Flashgate, AutotuneFitsTheSpindleLineOnTheMeasuringAxis) {
    struct Case {
        int32_t Code;
        int Axis;
    };
    // Code 35 measures on the encoder axis while the refresh keeps selecting axes of its own.
    for (const Case c : {Case{0, 0}, Case{35, 3}}) {
        // The simulated line amounts to RPM = (DAC - 10) / 2. The first point gives (102 - 10) / 2
        // = 46 and the last (2048 - 10) / 2 = 1019, the figures looked for in the memo. In counts
        // the first is 102 * 512 / 60 - 5120 / 60 = 785.07 a second, and 785.07 * 60 / 1024 = 46.
        TwoRpmPlusTen(c.Axis);
        // The first run leaves a 1 here; cleared again, the check after the second run proves a
        // new write.
        sim->SetVR(vr_Autotuned, 0);
        Connect(c.Code);
        form->pgcTrio->setCurrentWidget(form->tbsAnalogs);
        // Emptied so that the text begins with the first line of this run.
        form->mmoAutotune->clear();
        bool outputOnMidway = false;
        // The click below returns when the run has ended. Twenty points with a settling time of
        // 200 ms take at least 4 s, so a look after 400 ms falls inside the run, while the local
        // it writes to is still alive.
        QTimer::singleShot(400, [&] { outputOnMidway = model.Output(8); });
        form->btnStartAutotuneClick();
        EXPECT_TRUE(outputOnMidway) << c.Code;
        EXPECT_FALSE(model.Output(8)) << c.Code;
        const std::string memo = Memo();
        EXPECT_TRUE(memo.starts_with("Starting autotune\nStarting autotune with 20 points\n"
                                     "Loop 1 / 20 : Aiming with DAC output of 102\n"
                                     "DAC output of 102 produced an RPM of 46\n"))
            << memo;
        EXPECT_NE(memo.find("Loop 20 / 20 : Aiming with DAC output of 2048\n"
                            "DAC output of 2048 produced an RPM of 1019\n"
                            "Equation of the line: y = "),
                  std::string::npos)
            << memo;
        EXPECT_TRUE(memo.ends_with("Completed autotune.")) << memo;
        // RPM is read in whole numbers, so an odd output loses half a turn: 307 would give 148.5,
        // read as 148. The fit therefore comes close to 2 and 10 without meeting them exactly.
        EXPECT_NEAR(sim->VR(vr_Slope), 2, 0.01) << c.Code;
        EXPECT_NEAR(sim->VR(vr_Intercept), 10, 1.5) << c.Code;
        // The memo must show the very values stored in the controller, so both go through the same
        // conversion to text.
        EXPECT_NE(memo.find("Equation of the line: y = " + vcl::FloatToStr(sim->VR(vr_Slope)) + "x + " +
                            vcl::FloatToStr(sim->VR(vr_Intercept))),
                  std::string::npos)
            << memo;
        EXPECT_EQ(sim->VR(vr_Autotuned), 1);
        EXPECT_EQ(Text(form->lblAutotune), "This device IS autotuned.");
        EXPECT_TRUE(form->btnResetAutotune->isEnabled());
        EXPECT_TRUE(form->btnStartAutotune->isEnabled());
        EXPECT_FALSE(form->btnCancelAutotune->isEnabled());
        if (c.Code == 0) Shot("flashgate_autotune");
        form->btnDisconnectClick();
    }
}

TEST_F(Flashgate, AutotuneRefusesWhileTheGuardIsUnlocked) {
    // Output 9 on stands for an unlocked guard. The handler reads it before doing anything else,
    // so that one read is the whole log.
    model.SetOutput(9, true);
    Connect(0);
    form->tmrReadTrio.SetEnabled(false);
    sim->ClearLog();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("The guard is currently unlocked.");
    form->btnStartAutotuneClick();
    EXPECT_EQ(sim->Log(), std::vector<std::string>{"READOP 9 9"});
    EXPECT_FALSE(model.Output(8));
    EXPECT_TRUE(form->btnStartAutotune->isEnabled());
    EXPECT_TRUE(Memo().empty());
}

TEST_F(Flashgate, CancellingMidRunLeavesTheStoredValues) {
    TwoRpmPlusTen(0);
    // These differ from the 2 and 10 of the simulated line, so a fit written in spite of the
    // cancel would be noticed.
    sim->SetVR(vr_Slope, 3);
    sim->SetVR(vr_Intercept, 4);
    Connect(0);
    // click() does nothing on a disabled button, so this also shows that Cancel is enabled during
    // the run. With at least 200 ms a point, 500 ms falls no later than the third of the 20
    // points.
    QTimer::singleShot(500, [&] { form->btnCancelAutotune->click(); });
    form->btnStartAutotuneClick();
    const std::string memo = Memo();
    EXPECT_NE(memo.find("Autotune cancel pressed."), std::string::npos) << memo;
    EXPECT_EQ(memo.find("Completed autotune."), std::string::npos) << memo;
    EXPECT_EQ(memo.find("Loop 20 / 20"), std::string::npos) << memo;
    EXPECT_FALSE(model.Output(8));
    EXPECT_FALSE(form->AutotuneRunning());
    EXPECT_TRUE(form->btnStartAutotune->isEnabled());
    EXPECT_FALSE(form->btnCancelAutotune->isEnabled());
    EXPECT_EQ(sim->VR(vr_Autotuned), 0);
    EXPECT_EQ(sim->VR(vr_Slope), 3);
    EXPECT_EQ(sim->VR(vr_Intercept), 4);
}

TEST_F(Flashgate, AStillSpindleFailsTheAutotuneAndWritesNothing) {
    sim->SetVR(vr_Autotuned, 0);
    sim->SetVR(vr_Slope, 3);
    sim->SetVR(vr_Intercept, 4);
    Connect(0);
    // No spindle line is set, so the speed stays 0 and each of the 20 points has an RPM of 0. A
    // least-squares slope divides by n times the sum of squares minus the square of the sum, here
    // 20 * 0 - 0 = 0, so there is no line to fit.
    form->btnStartAutotuneClick();
    const std::string memo = Memo();
    // The last point is still measured: the failure comes from the fit at the end, not from
    // stopping at the first reading of 0.
    EXPECT_NE(memo.find("DAC output of 2048 produced an RPM of 0"), std::string::npos) << memo;
    EXPECT_NE(memo.find("Autotune failed"), std::string::npos) << memo;
    EXPECT_EQ(memo.find("Equation of the line"), std::string::npos) << memo;
    EXPECT_EQ(memo.find("Completed autotune."), std::string::npos) << memo;
    EXPECT_EQ(sim->VR(vr_Autotuned), 0);
    EXPECT_EQ(sim->VR(vr_Slope), 3);
    EXPECT_EQ(sim->VR(vr_Intercept), 4);
    EXPECT_FALSE(model.Output(8));
    EXPECT_TRUE(form->btnStartAutotune->isEnabled());
    EXPECT_EQ(Text(form->lblAutotune), "This device is NOT autotuned.");
}

TEST_F(Flashgate, ResetAutotuneAsksThenClearsTheMark) {
    sim->SetVR(vr_Autotuned, 1);
    Connect(0);
    form->pgcTrio->setCurrentWidget(form->tbsAnalogs);
    vcl::ProcessMessages();
    ASSERT_TRUE(form->btnResetAutotune->isEnabled());
    cvtest::ScriptedDialogs dialogs;
    // No is answered first, while the mark is 1, so the next check can tell a refusal from a
    // reset.
    dialogs.Message("This will remove the device's autotune value. Continue?", vcl::mrNo);
    form->btnResetAutotuneClick();
    EXPECT_EQ(sim->VR(vr_Autotuned), 1);
    dialogs.Message("This will remove the device's autotune value. Continue?", vcl::mrYes);
    form->btnResetAutotuneClick();
    EXPECT_EQ(sim->VR(vr_Autotuned), 0);
    EXPECT_EQ(Text(form->lblAutotune), "This device is NOT autotuned.");
    EXPECT_FALSE(form->btnResetAutotune->isEnabled());
}

// The sweep: every control driven with the pointer, the buttons, the wheel, drags and keys, every
// menu command clicked, each dialog swept and closed by Escape; then the window closes as the user
// closes it.
TEST_F(Flashgate, SweptEveryControlAndCommandItStillCloses) {
    // The window starts unconnected, but its address field points at the simulator, so pressing
    // Connect during the sweep reaches a working controller.
    cvtest::GuiSweep sweep;
    EXPECT_TRUE(sweep.SweepProgramWindow(*form, "flashgate")) << sweep.Summary();
    // Guards against a sweep that finds no controls and so has nothing to fail on.
    EXPECT_GT(sweep.ControlsDriven(), 0);
}

} // namespace
