/*
 * This window talks to a Trio motion controller: it connects, shows inputs, outputs and analog
 * values, and lets the user jog, home, edit stored values and tune the spindle. All traffic goes
 * through axPC. FConnected says whether handlers may use it, and LinkAlive after an exchange turns
 * a dropped link into one orderly shutdown of the window's state. A timer refreshes the pages and
 * changes the controller's selected axis as it does so, so code has to select its axis again after
 * letting events run. Homing and autotune run inside their click handlers and pump events;
 * FWaiting and FCloseWanted put off closing until they have returned.
 */
#include "FlashgateMain.h"

#include "controllers/TrioSettings.h"
#include "controllers/mainConnector.h"
#include "core/ControllerTypes.h"
#include "core/GeneralUtils.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ShowModal.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kPort = 3240;
// Width of a bar at full scale; SetWidth clamps to it and the frame around the bar is built from
// it.
constexpr int32_t kBarWidth = 400;

const char* kNotConnected =
    "The machine could not be connected to. Please check that it is on, and the IP address is correct.";
const char* kLinkLost = "The connection to the controller was lost. The values shown are no longer read; "
                        "check that the machine is on and connect again.";

// Cuts the fraction off instead of rounding, so 3.9 shows as 3.
std::string Int(double Value) {
    return std::to_string(vcl::Trunc(Value));
}

// "6.0.0.0" out of the suite's version text.
std::string FourPartVersion() {
    std::string text = GetVersionNumber();
    if (text.starts_with("Ver: ")) text.erase(0, 5);
    const size_t end = text.find_first_not_of("0123456789.");
    return end == std::string::npos ? text : text.substr(0, end);
}

QFrame* Bar(QWidget* Parent, const char* Colour) {
    auto* bar = new QFrame(Parent);
    bar->setFixedHeight(18);
    // Starts empty; SetWidth makes it grow with the value.
    bar->setFixedWidth(0);
    bar->setStyleSheet(QString("background-color: %1;").arg(Colour));
    return bar;
}

// A bar with its value label, the bar in a frame as wide as its full scale.
QWidget* BarRow(QWidget* Parent, const char* Caption, QFrame*& BarOut, QLabel*& Value, const char* Colour) {
    auto* row = new QWidget(Parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(Caption, row);
    caption->setFixedWidth(110);
    auto* track = new QFrame(row);
    // Two pixels more than the bar for the frame line on either side, which is also why the bar
    // sits at (1, 1).
    track->setFixedSize(kBarWidth + 2, 20);
    track->setFrameShape(QFrame::Box);
    BarOut = Bar(track, Colour);
    BarOut->move(1, 1);
    Value = new QLabel("0", row);
    Value->setMinimumWidth(60);
    h->addWidget(caption);
    h->addWidget(track);
    h->addWidget(Value);
    h->addStretch();
    return row;
}

} // namespace

// ---- The outputs grid ---------------------------------------------------------------------------------

TOutputsGrid::TOutputsGrid(QWidget* Parent) : vclui::TStringGrid(Parent) {}

void TOutputsGrid::MouseDown(Qt::MouseButton Button, vclui::TShiftState Shift, int32_t X, int32_t Y) {
    // The grid does its own handling first, so its selection is up to date when the callback runs.
    vclui::TStringGrid::MouseDown(Button, Shift, X, Y);
    if (Button != Qt::LeftButton || !OnRowClick) return;
    // Clicks outside the cells, such as in the free space below the last row, are dropped.
    const vclui::TGridCoord at = BaseMouseCoord(X, Y);
    if (at.X >= 0 && at.Y >= 0 && at.X < ColCount() && at.Y < BaseRowCount()) OnRowClick(at.X, at.Y);
}

// ---- The window ---------------------------------------------------------------------------------------

TfrmFlashgate::TfrmFlashgate(QWidget* Parent)
    : QWidget(Parent), axPC(dev::CreateTrioPC()), tmrReadTrio(this), tmrReadMarkerPulse(this) {
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);
    pgcTrio = new QTabWidget(this);
    layout->addWidget(pgcTrio);
    // The connection page has to come first: ShowPages treats tab 0 as the one that stays visible.
    BuildConnectionPage();
    BuildIOPages();
    BuildAnalogsPage();
    BuildJoggingPage();
    BuildTrioUpdatePage();
    BuildMemoryPage();
    connect(pgcTrio, &QTabWidget::currentChanged, this, [this](int) {
        // The stored autotune state is not part of the timer refresh, so it is read when the page
        // comes up.
        if (pgcTrio->currentWidget() == tbsAnalogs && FConnected) tbsAnalogsShow();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Window context makes Escape stop the axes whichever control has the focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { FormKeyDown(Qt::Key_Escape); });

    // Both timers tick ten times a second but stay off until there is something to read.
    for (vcl::TTimer* t : {&tmrReadTrio, &tmrReadMarkerPulse}) {
        t->SetInterval(100);
        t->SetEnabled(false);
    }
    tmrReadTrio.OnTimer = [this](void*) { tmrReadTrioTimer(); };
    tmrReadMarkerPulse.OnTimer = [this](void*) { tmrReadMarkerPulseTimer(); };
    axPC->OnMessage = [this](void*, const std::string& Message) {
        // A connect attempt that fails raises the same message while FConnected is still false;
        // btnConnectClick reports that case itself.
        if (Message == "Cannot open port" && FConnected && !axPC->IsOpen(kPort)) LinkLost();
    };
    // Comes last because it sets up widgets that the page builders have created.
    FormCreate();
}

TfrmFlashgate::~TfrmFlashgate() {
    tmrReadTrio.SetEnabled(false);
    tmrReadMarkerPulse.SetEnabled(false);
    // The handler captures this window, so it is taken off before the members are destroyed and no
    // late message can reach it.
    if (axPC) axPC->OnMessage = nullptr;
}

void TfrmFlashgate::BuildConnectionPage() {
    tbsConnection = new QWidget;
    auto* v = new QVBoxLayout(tbsConnection);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("IP Address", tbsConnection));
    edtIPAddress = new QLineEdit(tbsConnection);
    row->addWidget(edtIPAddress);
    btnConnect = new QPushButton("Connect", tbsConnection);
    btnDisconnect = new QPushButton("Disconnect", tbsConnection);
    btnConfigure = new QPushButton("Configure", tbsConnection);
    row->addWidget(btnConnect);
    row->addWidget(btnDisconnect);
    row->addWidget(btnConfigure);
    v->addLayout(row);
    pnlControlNos = new QFrame(tbsConnection);
    pnlControlNos->setFrameShape(QFrame::StyledPanel);
    auto* p = new QVBoxLayout(pnlControlNos);
    lblControllerType = new QLabel(pnlControlNos);
    lblFirmwareVersion = new QLabel(pnlControlNos);
    lblSerialNumber = new QLabel(pnlControlNos);
    p->addWidget(lblControllerType);
    p->addWidget(lblFirmwareVersion);
    p->addWidget(lblSerialNumber);
    v->addWidget(pnlControlNos);
    v->addStretch();
    pgcTrio->addTab(tbsConnection, "Connection");
    connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnectClick(); });
    connect(btnDisconnect, &QPushButton::clicked, this, [this] { btnDisconnectClick(); });
    connect(btnConfigure, &QPushButton::clicked, this, [this] { btnConfigureClick(); });
}

void TfrmFlashgate::BuildIOPages() {
    // Three columns for channel, name and state, with no header row or fixed column, so grid row r
    // is table row r.
    auto makeGrid = [](vclui::TStringGrid* g) {
        g->SetColCount(3);
        g->SetFixedRows(0);
        g->SetBaseFixedCols(0);
        g->SetBaseRowCount(8);
        g->SetColWidths(0, 50);
        g->SetColWidths(1, 260);
        g->SetColWidths(2, 50);
    };
    tbsInputs = new QWidget;
    strgInputs = new vclui::TStringGrid(tbsInputs);
    makeGrid(strgInputs);
    (new QVBoxLayout(tbsInputs))->addWidget(strgInputs);
    tbsOutputs = new QWidget;
    strgOutputs = new TOutputsGrid(tbsOutputs);
    makeGrid(strgOutputs);
    (new QVBoxLayout(tbsOutputs))->addWidget(strgOutputs);
    // Only the outputs react to clicks; an input can't be set from here.
    strgOutputs->OnRowClick = [this](int32_t c, int32_t r) { strgOutputsSelectCell(c, r); };
    // Before a connection this lists the channel numbers with empty names and state 0.
    FillGrid(*strgInputs, {}, false);
    FillGrid(*strgOutputs, {}, true);
    pgcTrio->addTab(tbsInputs, "Inputs");
    pgcTrio->addTab(tbsOutputs, "Outputs");
}

void TfrmFlashgate::BuildAnalogsPage() {
    tbsAnalogs = new QWidget;
    auto* v = new QVBoxLayout(tbsAnalogs);
    v->addWidget(BarRow(tbsAnalogs, "Feed Override", pnlFeedBar, lblFeed, "#2060d0"));
    v->addWidget(BarRow(tbsAnalogs, "Speed Override", pnlSpeedBar, lblSpeed, "#2060d0"));
    v->addWidget(BarRow(tbsAnalogs, "Spindle", pnlSpindleBar, lblSpindle, "#20a040"));
    tckSpindleSpeed = new QSlider(Qt::Horizontal, tbsAnalogs);
    // The range matches the 2048 taken as full scale in updateSpindle and in the autotune.
    tckSpindleSpeed->setRange(0, 2048);
    tckSpindleSpeed->setValue(1024);
    tckSpindleSpeed->setTickInterval(50);
    tckSpindleSpeed->setTickPosition(QSlider::TicksBelow);
    v->addWidget(tckSpindleSpeed);
    connect(tckSpindleSpeed, &QSlider::valueChanged, this, [this](int) {
        // Moving the slider while disconnected sends nothing; btnConnectClick sends its position
        // later.
        if (FConnected) tckSpindleSpeedChange();
    });

    auto* groups = new QHBoxLayout;
    grpLathes = new QGroupBox("Lathe details", tbsAnalogs);
    auto* g = new QGridLayout(grpLathes);
    lblEncoderPosition = new QLabel("0", grpLathes);
    lblEncoderSpeed = new QLabel("0", grpLathes);
    lblRPM = new QLabel("0", grpLathes);
    edtMarkerPulseCount = new QLineEdit("0", grpLathes);
    edtMarkerPulseCount->setReadOnly(true);
    edtMarkerPulseCount->setStyleSheet("background-color: " + vclui::ColorToQColor(vclui::clBtnFace).name() +
                                       ";");
    g->addWidget(new QLabel("Encoder Position", grpLathes), 0, 0);
    g->addWidget(lblEncoderPosition, 0, 1);
    g->addWidget(new QLabel("Encoder Speed", grpLathes), 1, 0);
    g->addWidget(lblEncoderSpeed, 1, 1);
    g->addWidget(new QLabel("RPM", grpLathes), 2, 0);
    g->addWidget(lblRPM, 2, 1);
    g->addWidget(new QLabel("Marker Pulse Count", grpLathes), 3, 0);
    g->addWidget(edtMarkerPulseCount, 3, 1);
    btnReset = new QPushButton("Reset", grpLathes);
    btnStartMarkerPulseCount = new QPushButton("Start Marker count", grpLathes);
    g->addWidget(btnReset, 4, 0);
    g->addWidget(btnStartMarkerPulseCount, 4, 1);
    // Stays hidden until updateAnalogs finds a machine that measures on axis 3.
    grpLathes->setVisible(false);
    groups->addWidget(grpLathes);

    grpAutotune = new QGroupBox("Autotune Spindle", tbsAnalogs);
    auto* a = new QVBoxLayout(grpAutotune);
    lblAutotune = new QLabel("This device is NOT autotuned.", grpAutotune);
    a->addWidget(lblAutotune);
    auto* buttons = new QHBoxLayout;
    btnStartAutotune = new QPushButton("Start Autotune", grpAutotune);
    btnCancelAutotune = new QPushButton("Cancel", grpAutotune);
    btnResetAutotune = new QPushButton("Reset Autotune", grpAutotune);
    // Cancel is on only during an autotune, and the reset only when the controller holds an
    // autotuned mark.
    btnCancelAutotune->setEnabled(false);
    btnResetAutotune->setEnabled(false);
    buttons->addWidget(btnStartAutotune);
    buttons->addWidget(btnCancelAutotune);
    buttons->addWidget(btnResetAutotune);
    a->addLayout(buttons);
    mmoAutotune = new QPlainTextEdit(grpAutotune);
    mmoAutotune->setReadOnly(true);
    a->addWidget(mmoAutotune);
    groups->addWidget(grpAutotune, 1);
    v->addLayout(groups, 1);
    pgcTrio->addTab(tbsAnalogs, "Analogs");

    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(btnStartMarkerPulseCount, &QPushButton::clicked, this,
            [this] { btnStartMarkerPulseCountClick(); });
    connect(btnStartAutotune, &QPushButton::clicked, this, [this] { btnStartAutotuneClick(); });
    connect(btnCancelAutotune, &QPushButton::clicked, this, [this] { btnCancelAutotuneClick(); });
    connect(btnResetAutotune, &QPushButton::clicked, this, [this] { btnResetAutotuneClick(); });
}

void TfrmFlashgate::BuildJoggingPage() {
    tbsJogging = new QWidget;
    auto* g = new QGridLayout(tbsJogging);
    for (int32_t a = 0; a < 3; ++a) {
        g->addWidget(new QLabel(QString("Axis %1").arg(a), tbsJogging), a, 0);
        btnHome[a] = new QPushButton(QString("Home %1").arg(a), tbsJogging);
        btnNegative[a] = new QPushButton("-ve", tbsJogging);
        btnPositive[a] = new QPushButton("+ve", tbsJogging);
        g->addWidget(btnHome[a], a, 1);
        g->addWidget(btnNegative[a], a, 2);
        g->addWidget(btnPositive[a], a, 3);
        // The axis number is captured by value, so each button keeps its own after the loop
        // variable is gone.
        connect(btnHome[a], &QPushButton::clicked, this, [this, a] { btnHomeClick(a); });
        connect(btnNegative[a], &QPushButton::clicked, this, [this, a] { btnMoveClickNgv(a); });
        connect(btnPositive[a], &QPushButton::clicked, this, [this, a] { btnMoveClickPsv(a); });
    }
    // Both fields are free text; moveAxis checks them at the moment a button is pressed.
    edtSpeed = new QLineEdit("50", tbsJogging);
    edtDistance = new QLineEdit("50", tbsJogging);
    g->addWidget(new QLabel("Speed", tbsJogging), 3, 0);
    g->addWidget(edtSpeed, 3, 1);
    g->addWidget(new QLabel("Distance", tbsJogging), 4, 0);
    g->addWidget(edtDistance, 4, 1);
    g->addWidget(new QLabel("NOTE - Is the Z Brake released before moving axis 2?", tbsJogging), 5, 0, 1, 4);
    g->setRowStretch(6, 1);
    pgcTrio->addTab(tbsJogging, "Jogging");
}

void TfrmFlashgate::BuildTrioUpdatePage() {
    tbsTrioUpdate = new QWidget;
    auto* v = new QVBoxLayout(tbsTrioUpdate);
    auto* text =
        new QLabel("Pressing the button will ensure that when Spinvane  or Cutvane next connect to a "
                   "Morvane machine, they will update the Trio machine code regardless of version.",
                   tbsTrioUpdate);
    text->setWordWrap(true);
    v->addWidget(text);
    btnLoad = new QPushButton("Force Reset The Trio Program", tbsTrioUpdate);
    v->addWidget(btnLoad);
    v->addStretch();
    pgcTrio->addTab(tbsTrioUpdate, "Trio Update");
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
}

void TfrmFlashgate::BuildMemoryPage() {
    tbsMemory = new QWidget;
    auto* g = new QGridLayout(tbsMemory);
    edtCurrentTool = new QLineEdit(tbsMemory);
    edtMaxTools = new QLineEdit(tbsMemory);
    edtTCType = new QLineEdit(tbsMemory);
    g->addWidget(new QLabel("Current Tool", tbsMemory), 0, 0);
    g->addWidget(edtCurrentTool, 0, 1);
    g->addWidget(new QLabel("Max Tools", tbsMemory), 1, 0);
    g->addWidget(edtMaxTools, 1, 1);
    g->addWidget(new QLabel("Tool Change Type", tbsMemory), 2, 0);
    g->addWidget(edtTCType, 2, 1);
    chcEncoderFitted = new QCheckBox(
        "Is there a lathe encoder fitted? If the box is ticked, there is DEFINITELY an encoder and the "
        "system "
        "parameters will be overwritten. If it is NOT ticked, then system parameters will be used to decide "
        "instead.",
        tbsMemory);
    g->addWidget(chcEncoderFitted, 3, 0, 1, 2);
    btnWriteMemory = new QPushButton("Write To Device", tbsMemory);
    btnWriteMemory->setEnabled(false);
    g->addWidget(btnWriteMemory, 4, 1);
    g->setRowStretch(5, 1);
    pgcTrio->addTab(tbsMemory, "Memory");
    // An edit to a field or the check box enables the write button, and that enabled state is the
    // window's record of unsaved changes.
    for (QLineEdit* e : {edtCurrentTool, edtMaxTools, edtTCType})
        connect(e, &QLineEdit::textChanged, this, [this] { btnMemoryChange(); });
    connect(chcEncoderFitted, &QCheckBox::toggled, this, [this] { btnMemoryChange(); });
    connect(btnWriteMemory, &QPushButton::clicked, this, [this] { btnWriteMemoryClick(); });
}

// ---- Start and end ------------------------------------------------------------------------------------

void TfrmFlashgate::FormCreate() {
    setWindowTitle(QString::fromStdString("Flashgate " + FourPartVersion()));
    edtIPAddress->setText(QString::fromStdString(TrioControllerAddress()));
    btnDisconnect->setEnabled(false);
    pnlControlNos->setVisible(false);
    // Leaves just the connection page until a controller answers.
    ShowPages(false);
}

void TfrmFlashgate::ShowPages(bool Connected) {
    // Starts at 1: tab 0 stays visible, as it is the way back to a connection.
    for (int i = 1; i < pgcTrio->count(); ++i)
        pgcTrio->setTabVisible(i, Connected);
    // Moves away from a page that has just been hidden.
    if (!Connected) pgcTrio->setCurrentIndex(0);
}

bool TfrmFlashgate::FormCloseQuery() {
    // Without a link the edits couldn't be written anyway, so there is nothing to ask about.
    if (!FConnected || !btnWriteMemory->isEnabled()) return true;
    return vcl::MessageDlg("There appears data waiting to be written to the card. Do you want to quit?",
                           vcl::mtConfirmation, vcl::mbOKCancel) == vcl::mrOk;
}

void TfrmFlashgate::FormClose() {
    if (!FConnected) return;
    // Done while the link is still open, because cancelling also switches output 8 off on the
    // controller.
    if (FAutotuneRunning) btnCancelAutotuneClick();
    tmrReadMarkerPulse.SetEnabled(false);
    // The timers stop before the port is closed, so no tick reads from a closed link.
    tmrReadTrio.SetEnabled(false);
    axPC->Stop("COUNTMARKERPULSE");
    axPC->Close();
    FConnected = false;
}

void TfrmFlashgate::closeEvent(QCloseEvent* Event) {
    if (FWaiting) {
        // A wait in progress ends first; the window closes once its handler has returned.
        FCloseWanted = true;
        // Ends the autotune by clearing its flag. Homing needs no call here, since its loop looks
        // at FCloseWanted itself.
        if (FAutotuneRunning) btnCancelAutotuneClick();
        Event->ignore();
        return;
    }
    // Cleared before the question, or a close the user declines would be carried out after the
    // next homing or autotune.
    FCloseWanted = false;
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    FormClose();
    Event->accept();
}

void TfrmFlashgate::FormKeyDown(int Key) {
    if (Key == Qt::Key_Escape && FConnected) CancelAxes();
}

void TfrmFlashgate::CancelAxes() {
    // Covers the three jogging axes and axis 3. The loop leaves axis 3 selected, so callers that
    // go on with another axis must select it again.
    for (int32_t a = 0; a <= 3; ++a) {
        axPC->Base({a});
        axPC->Cancel(2);
    }
    LinkAlive();
}

// ---- Connection ---------------------------------------------------------------------------------------

void TfrmFlashgate::btnConnectClick() {
    if (FConnected) return;
    axPC->SetHostAddress(edtIPAddress->text().trimmed().toStdString());
    axPC->Open(2, kPort);
    // Success is judged by whether the port is open afterwards, not by a result of Open.
    if (!axPC->IsOpen(kPort)) {
        vcl::ShowMessage(kNotConnected);
        return;
    }
    // Set before the calls below, because tckSpindleSpeedChange and LinkAlive do nothing while it
    // is false.
    FConnected = true;
    btnConnect->setEnabled(false);
    btnDisconnect->setEnabled(true);
    axPC->SetVariable("WDOG", 1);
    double tool = 0, pockets = 0, tcType = 0, encoder = 0, machine = 0;
    axPC->GetVr(vr_tool, tool);
    axPC->GetVr(vr_MAXPOCKETS, pockets);
    axPC->GetVr(vr_TCTYPE, tcType);
    axPC->GetVr(vr_EncoderFitter, encoder);
    {
        // With signals blocked, filling in the controller's values doesn't count as an edit and
        // the write button stays off.
        const QSignalBlocker b1(edtCurrentTool), b2(edtMaxTools), b3(edtTCType), b4(chcEncoderFitted);
        edtCurrentTool->setText(QString::fromStdString(Int(tool)));
        edtMaxTools->setText(QString::fromStdString(Int(pockets)));
        edtTCType->setText(QString::fromStdString(Int(tcType)));
        chcEncoderFitted->setChecked(encoder > 0);
    }
    axPC->GetVr(vr_machine, machine);
    // Selects the signal names, the measuring axis and the encoder resolution for the rest of the
    // session.
    FMachineCode = static_cast<int32_t>(vcl::Trunc(machine));
    tmrReadTrio.SetEnabled(true);
    btnWriteMemory->setEnabled(false);
    ShowPages(true);
    // Brings the controller in line with the slider, which may have been moved while disconnected.
    // If it wasn't touched, that sends 1024, half of full scale.
    tckSpindleSpeedChange();
    double control = 0, version = 0, serial = 0;
    axPC->GetVariable("CONTROL", control);
    axPC->GetVariable("VERSION", version);
    axPC->GetVariable("SERIAL_NUMBER", serial);
    lblControllerType->setText(QString::fromStdString("Controller Type : " + vcl::FloatToStr(control)));
    lblFirmwareVersion->setText(QString::fromStdString("Firmware Vers : " + vcl::FloatToStr(version)));
    lblSerialNumber->setText(QString::fromStdString("Serial Number : " + vcl::FloatToStr(serial)));
    pnlControlNos->setVisible(true);
    // The link may have dropped during the reads above; this takes the window back to its
    // unconnected state if so.
    LinkAlive();
}

void TfrmFlashgate::btnDisconnectClick() {
    if (!FConnected) return;
    // Asked before anything is changed, so a refusal leaves the session exactly as it was.
    if (btnWriteMemory->isEnabled() &&
        vcl::MessageDlg("There appears data waiting to be written to the card. Do you want to disconnect?",
                        vcl::mtConfirmation, vcl::mbOKCancel) != vcl::mrOk)
        return;
    // Needs the open link to switch output 8 off, so it comes before Close.
    if (FAutotuneRunning) btnCancelAutotuneClick();
    tmrReadMarkerPulse.SetEnabled(false);
    axPC->Stop("COUNTMARKERPULSE");
    axPC->Close();
    FConnected = false;
    btnConnect->setEnabled(true);
    btnDisconnect->setEnabled(false);
    tmrReadTrio.SetEnabled(false);
    btnWriteMemory->setEnabled(false);
    ShowPages(false);
    pnlControlNos->setVisible(false);
}

void TfrmFlashgate::LinkLost() {
    // Several callers can notice the same loss; the first one does the work and the others return
    // here.
    if (!FConnected) return;
    // Cleared first, so a message raised by Close below can't start this again. The homing loop
    // polls this flag, and the autotune loop the next one, and both end on their own.
    FConnected = false;
    FAutotuneRunning = false;
    tmrReadTrio.SetEnabled(false);
    tmrReadMarkerPulse.SetEnabled(false);
    axPC->Close();
    btnConnect->setEnabled(true);
    btnDisconnect->setEnabled(false);
    btnWriteMemory->setEnabled(false);
    btnStartAutotune->setEnabled(true);
    btnCancelAutotune->setEnabled(false);
    ShowPages(false);
    pnlControlNos->setVisible(false);
    // Comes last, when timers and buttons are settled, because the dialog lets events run.
    vcl::MessageDlg(kLinkLost, vcl::mtError, {vcl::mbOK});
}

// Called after exchanges with the controller. On false the window has already been reset and the
// user told, so the caller just has to stop.
bool TfrmFlashgate::LinkAlive() {
    if (!FConnected) return false;
    if (axPC->IsOpen(kPort)) return true;
    LinkLost();
    return false;
}

void TfrmFlashgate::btnConfigureClick() {
    auto* dialog = new TfrmMain(this);
    vclui::ShowModal(*dialog);
    // ShowModal returns once the dialog is closed, so it can be deleted here instead of waiting
    // for its parent to go.
    delete dialog;
}

// ---- Refresh ------------------------------------------------------------------------------------------

void TfrmFlashgate::tmrReadTrioTimer() {
    // FInRefresh drops a tick that arrives while an earlier refresh is still under way, should
    // events run during the reads.
    if (!FConnected || FInRefresh) return;
    FInRefresh = true;
    updateOutputs();
    updateInputs();
    updateAnalogs();
    updateSpindle();
    FInRefresh = false;
    // After the flag is cleared, because a lost link opens a dialog from here.
    LinkAlive();
}

void TfrmFlashgate::FillGrid(vclui::TStringGrid& Grid, const TIONames& Names, bool Outputs) {
    // The extra table decides the length: with it the grid has 16 rows, without it 8.
    const bool extra = (Outputs ? Names.ExtraOutputs : Names.ExtraInputs) != nullptr;
    const int32_t rows = extra ? 16 : 8;
    Grid.SetBaseRowCount(rows);
    for (int32_t r = 0; r < rows; ++r) {
        // Outputs are numbered from 8: row 3 is output 11, and row 10 is output 18, named by entry
        // 10 % 8 = 2 of the extra table.
        const int32_t channel = Outputs ? 8 + r : r;
        const TIOStrings* table = r < 8 ? (Outputs ? Names.Outputs : Names.Inputs)
                                        : (Outputs ? Names.ExtraOutputs : Names.ExtraInputs);
        // Stays 0 when there is no link to read from.
        int32_t state = 0;
        if (FConnected) {
            if (Outputs)
                axPC->ReadOp(channel, channel, state);
            else
                axPC->In(channel, channel, state);
        }
        Grid.SetCells(0, r, std::to_string(channel));
        // A missing table gives an empty name, so an unknown machine still shows its channel
        // states.
        Grid.SetCells(1, r, IOName(table, r % 8));
        Grid.SetCells(2, r, std::to_string(state));
    }
}

void TfrmFlashgate::updateInputs() {
    FillGrid(*strgInputs, IONamesFor(FMachineCode), false);
}

void TfrmFlashgate::updateOutputs() {
    FillGrid(*strgOutputs, IONamesFor(FMachineCode), true);
}

void TfrmFlashgate::strgOutputsSelectCell(int32_t, int32_t ARow) {
    if (!FConnected || ARow < 0 || ARow >= strgOutputs->BaseRowCount()) return;
    const int32_t output = 8 + ARow;
    int32_t state = 0;
    // Asks the controller instead of trusting the grid, whose state may be a refresh old. If the
    // read fails nothing is switched, as the toggle would rest on a guess.
    if (!axPC->ReadOp(output, output, state)) {
        LinkAlive();
        return;
    }
    axPC->Op(output, state != 0 ? 0 : 1);
    // Shows the new state at once, without waiting for the next tick.
    if (LinkAlive()) updateOutputs();
}

void TfrmFlashgate::SetWidth(QFrame* Bar, int32_t Width) {
    // Negative values give an empty bar and values past full scale a full one.
    Bar->setFixedWidth(std::clamp(Width, 0, kBarWidth));
}

// Codes 35, 37 and 40 measure the spindle on axis 3, all others on axis 0. updateAnalogs also uses
// the answer to decide whether the lathe group is shown.
int32_t TfrmFlashgate::MeasuringAxis() const {
    return FMachineCode == 35 || FMachineCode == 37 || FMachineCode == 40 ? 3 : 0;
}

int32_t TfrmFlashgate::getRPM(double Speed) const {
    // Encoder counts in one turn. A speed of 1024 gives 1024 / 1024 * 60 = 60 RPM, or 30 for code
    // 40; the fraction is cut off.
    const double perRevolution = FMachineCode == 40 ? 2000 : 1024;
    return static_cast<int32_t>(vcl::Trunc(Speed / perRevolution * 60));
}

void TfrmFlashgate::updateAnalogs() {
    double feed = 0, speed = 0;
    axPC->Ain(0, feed);
    // Full scale is 2000: a reading of 1000 gives 1000 * 400 / 2000 = 200 pixels.
    SetWidth(pnlFeedBar, static_cast<int32_t>(vcl::Trunc(feed * kBarWidth / 2000)));
    lblFeed->setText(QString::fromStdString(Int(feed)));
    axPC->Ain(1, speed);
    SetWidth(pnlSpeedBar, static_cast<int32_t>(vcl::Trunc(speed * kBarWidth / 2000)));
    lblSpeed->setText(QString::fromStdString(Int(speed)));
    if (MeasuringAxis() != 3) {
        grpLathes->setVisible(false);
        return;
    }
    grpLathes->setVisible(true);
    double encoderSpeed = 0, position = 0;
    // The variables below belong to the selected axis. Axis 3 stays selected afterwards, which is
    // why other handlers select theirs anew.
    axPC->Base({3});
    axPC->SetVariable("MSPEED_FILTER", 0.001);
    axPC->GetVariable("MSPEEDF", encoderSpeed);
    lblEncoderSpeed->setText(QString::fromStdString(vcl::FloatToStr(encoderSpeed)));
    lblRPM->setText(QString::number(getRPM(encoderSpeed)));
    axPC->GetVariable("MPOS", position);
    lblEncoderPosition->setText(QString::fromStdString(vcl::FloatToStr(position)));
}

void TfrmFlashgate::updateSpindle() {
    double dac = 0;
    axPC->GetAxisVariable("DAC_OUT", 0, dac);
    // 1024 of 2048 gives half the bar, 200 pixels. The bar follows the controller's output, while
    // the label beside it shows the slider's setting.
    SetWidth(pnlSpindleBar, static_cast<int32_t>(vcl::Trunc(dac / 2048 * kBarWidth)));
    lblSpindle->setText(QString::number(tckSpindleSpeed->value()));
}

void TfrmFlashgate::tckSpindleSpeedChange() {
    if (!FConnected) return;
    axPC->SetVariable("WDOG", 1);
    axPC->SetVariable("SERVO", 1);
    axPC->Base({0});
    // With the servo loop off on axis 0, the value written to DAC drives the output directly, so
    // this has to come before it.
    axPC->SetAxisVariable("SERVO", 0, 0);
    axPC->SetAxisVariable("DAC", 0, tckSpindleSpeed->value());
    // Lets the autotune see whether the position it wants has already been sent.
    FLastDac = tckSpindleSpeed->value();
    LinkAlive();
}

// ---- Jogging and homing -------------------------------------------------------------------------------

void TfrmFlashgate::btnMoveClickNgv(int32_t Axis) {
    moveAxis(Axis, false);
}

void TfrmFlashgate::btnMoveClickPsv(int32_t Axis) {
    moveAxis(Axis, true);
}

void TfrmFlashgate::moveAxis(int32_t Axis, bool Positive) {
    if (!FConnected) return;
    // Both numbers are read before anything goes to the controller, so a bad one sends nothing.
    double speed = 0, distance = 0;
    const std::string speedText = edtSpeed->text().toStdString();
    const std::string distanceText = edtDistance->text().toStdString();
    if (!vcl::TryStrToFloat(speedText, speed)) {
        vcl::MessageDlg("'" + speedText + "' is not a valid floating point value (Speed). Nothing was sent.",
                        vcl::mtError, {vcl::mbOK});
        return;
    }
    if (!vcl::TryStrToFloat(distanceText, distance)) {
        vcl::MessageDlg("'" + distanceText +
                            "' is not a valid floating point value (Distance). Nothing was sent.",
                        vcl::mtError, {vcl::mbOK});
        return;
    }
    // The axis is selected before the settings, because SetVariable names no axis and they go to
    // the selected one.
    axPC->Base({Axis});
    axPC->SetVariable("SERVO", 1);
    axPC->SetVariable("WDOG", 1);
    axPC->SetVariable("ATYPE", 43);
    axPC->SetVariable("UNITS", 6400);
    // The one speed value also serves as acceleration and deceleration.
    axPC->SetVariable("ACCEL", speed);
    axPC->SetVariable("DECEL", speed);
    axPC->SetVariable("SPEED", speed);
    // The button sets the sign: 50 with the negative button moves by -50. A negative distance
    // typed in therefore reverses both buttons.
    axPC->MoveRel(1, Positive ? distance : -distance, Axis);
    LinkAlive();
}

void TfrmFlashgate::btnHomeClick(int32_t Axis) {
    // The wait below lets events run, so a second click could otherwise start another homing
    // inside the first.
    if (!FConnected || FWaiting) return;
    axPC->Base({Axis});
    double repeat = 0;
    axPC->GetVariable("REP_DIST", repeat);
    // Pushes the software limits past the repeat distance so that they don't stop the search: a
    // distance of 1000 gives limits of -1100 and 1100.
    axPC->SetVariable("RS_LIMIT", -repeat - 100);
    axPC->SetVariable("FS_LIMIT", repeat + 100);
    // Sent in this order, so UNITS is in place before the speeds that are measured in it.
    const std::pair<const char*, double> settings[] = {{"SERVO", 1},    {"WDOG", 1},    {"ATYPE", 43},
                                                       {"UNITS", 6400}, {"ACCEL", 200}, {"DECEL", 200},
                                                       {"SPEED", 10},   {"CREEP", 0.5}};
    for (const auto& [name, value] : settings)
        axPC->SetVariable(name, value);
    axPC->Datum(3);
    // If the start itself lost the link, the user has been told and there is no move to wait for.
    if (!LinkAlive()) return;
    const TWaitEnd end = WaitForEndOfMove();
    // The wait polls other axes and leaves one of them selected.
    if (FConnected) axPC->Base({Axis});
    const std::string axis = std::to_string(Axis);
    // Escape and the timeout get a message here. A lost link has already shown its own, and a
    // closing window needs none.
    if (end == TWaitEnd::Escape)
        vcl::MessageDlg("Homing of axis " + axis + " was cancelled by Escape.", vcl::mtWarning, {vcl::mbOK});
    else if (end == TWaitEnd::TimedOut)
        vcl::MessageDlg("Homing of axis " + axis + " did not finish within " +
                            std::to_string(HomingTimeoutMs / 60000) + " minutes; the axes were stopped.",
                        vcl::mtError, {vcl::mbOK});
    // Carries out a close that closeEvent put off. The timer delays it until this handler has
    // returned, so the window isn't closed from inside its own click.
    if (FCloseWanted) QTimer::singleShot(0, this, [this] { close(); });
}

TfrmFlashgate::TWaitEnd TfrmFlashgate::WaitForEndOfMove() {
    // From here closeEvent refuses and records the wish instead.
    FWaiting = true;
    // Forgets an Escape pressed earlier, which would cancel the move at once.
    vcl::ClearEscape();
    const uint64_t start = vcl::GetTickCount64();
    TWaitEnd end = TWaitEnd::Idle;
    for (;;) {
        // Lets events run for 10 ms. In that time the link can drop, the user can close the window
        // or press Escape, and the checks that follow look for each of these.
        vcl::DelayKeepCursor(10);
        // Tested before the others because they send commands, which need a link.
        if (!FConnected) {
            end = TWaitEnd::LinkLost;
            break;
        }
        if (FCloseWanted) {
            CancelAxes();
            end = TWaitEnd::Closing;
            break;
        }
        if (vcl::CheckForEscape()) {
            CancelAxes();
            end = TWaitEnd::Escape;
            break;
        }
        bool idle = true;
        for (int32_t a = 0; a < 3; ++a) {
            double v = 0;
            axPC->Base({a});
            axPC->GetVariable("IDLE", v);
            // The controller reports -1 for an axis at rest, and all three have to. A value left
            // at 0 counts as still moving.
            idle = idle && v == -1;
        }
        // Comes before the idle test, so that a link lost during the reads isn't taken for a
        // finished move.
        if (!LinkAlive()) {
            end = TWaitEnd::LinkLost;
            break;
        }
        // Ahead of the time limit, so a move that finishes on the last pass still counts as done.
        if (idle) break;
        if (vcl::GetTickCount64() - start > HomingTimeoutMs) {
            CancelAxes();
            end = TWaitEnd::TimedOut;
            break;
        }
    }
    FWaiting = false;
    return end;
}

// ---- Trio Update and Memory ---------------------------------------------------------------------------

void TfrmFlashgate::btnLoadClick() {
    if (!FConnected) return;
    double version = 0;
    axPC->GetVr(vr_version, version);
    if (!LinkAlive()) return;
    const std::string text =
        "The code on this machine is " + vcl::FloatToStr(version) +
        ". By pressing OK, it will set the version to be 0. When Spinvane or Cutvane " +
        "next connect, it will force the latest code to be updated. Do you wish to continue.";
    // Up to this point the version has only been read; declining leaves the controller unchanged.
    if (vcl::MessageDlg(text, vcl::mtInformation, vcl::mbOKCancel) != vcl::mrOk) return;
    // Only the stored version number is cleared; if that fails, the success message must not
    // appear.
    if (!axPC->SetVr(vr_version, 0)) {
        LinkAlive();
        return;
    }
    vcl::ShowMessage(
        "The version has been changed. No code has been altered. Please disconnect with Flashgate "
        "and re-connect with either Cutvane or Spinvane to upload the latest code.");
}

void TfrmFlashgate::btnMemoryChange() {
    btnWriteMemory->setEnabled(true);
}

void TfrmFlashgate::btnWriteMemoryClick() {
    if (!FConnected) return;
    // Ties each edit to its name in error messages and its place in the controller's memory. Value
    // is filled in by the check loop and used by the write loop.
    struct TField {
        QLineEdit* Edit;
        const char* Name;
        int32_t Vr;
        int32_t Value = 0;
    };
    TField fields[] = {{edtCurrentTool, "Current Tool", vr_tool},
                       {edtMaxTools, "Max Tools", vr_MAXPOCKETS},
                       {edtTCType, "Tool Change Type", vr_TCTYPE}};
    // Every value is checked first: the controller gets all of them or none.
    for (TField& f : fields) {
        const std::string text = f.Edit->text().toStdString();
        // "12" is stored as 12, while an empty field or "1.5" ends the whole write with a message
        // naming the field.
        if (!vcl::TryStrToInt(text, f.Value)) {
            vcl::MessageDlg("'" + text + "' is not a valid integer value (" + f.Name +
                                "). Nothing was written to the controller.",
                            vcl::mtError, {vcl::mbOK});
            return;
        }
    }
    for (const TField& f : fields)
        axPC->SetVr(f.Vr, f.Value);
    // The check box can't hold a bad value, so it needs no check and is written along with the
    // rest.
    axPC->SetVr(vr_EncoderFitter, chcEncoderFitted->isChecked() ? 1 : 0);
    // Switching the button off marks the edits as stored, and closing or disconnecting then asks
    // no question.
    if (LinkAlive()) btnWriteMemory->setEnabled(false);
}

// ---- Autotune -----------------------------------------------------------------------------------------

void TfrmFlashgate::AddMemo(const std::string& Line) {
    mmoAutotune->appendPlainText(QString::fromStdString(Line));
}

// Runs when the page is opened and again after a reset or an autotune, so label and button follow
// what the controller holds.
void TfrmFlashgate::tbsAnalogsShow() {
    if (!FConnected) return;
    double tuned = 0;
    axPC->GetVr(vr_Autotuned, tuned);
    btnResetAutotune->setEnabled(tuned > 0);
    lblAutotune->setText(tuned != 0 ? "This device IS autotuned." : "This device is NOT autotuned.");
    LinkAlive();
}

void TfrmFlashgate::btnResetAutotuneClick() {
    if (!FConnected) return;
    if (vcl::MessageDlg("This will remove the device's autotune value. Continue?", vcl::mtConfirmation,
                        vcl::mbYesNo) != vcl::mrYes)
        return;
    // Clears the mark alone; the stored slope and intercept stay where they are.
    axPC->SetVr(vr_Autotuned, 0);
    tbsAnalogsShow();
}

// Waits in short steps with events running, so the Cancel button works and ends the wait within
// about 20 ms. The result is false if the autotune was stopped meanwhile.
bool TfrmFlashgate::AutotuneWait(uint32_t Milliseconds) {
    const uint64_t until = vcl::GetTickCount64() + Milliseconds;
    while (FAutotuneRunning && vcl::GetTickCount64() < until)
        vcl::DelayKeepCursor(std::min<uint64_t>(20, until - vcl::GetTickCount64()));
    return FAutotuneRunning;
}

bool TfrmFlashgate::ReadRPM(int32_t& Rpm) {
    // The refresh selects other axes between the autotune's steps: select the measuring axis each time.
    double speed = 0;
    axPC->Base({MeasuringAxis()});
    const bool ok = axPC->GetVariable("MSPEEDF", speed);
    // A failed read on a live link leaves Rpm as it was and still returns true; false means the
    // link is gone.
    if (ok) Rpm = getRPM(speed);
    return LinkAlive();
}

void TfrmFlashgate::btnStartAutotuneClick() {
    // Events run during the tuning, so this also keeps out a second start and a start in the
    // middle of a homing.
    if (!FConnected || FAutotuneRunning || FWaiting) return;
    int32_t guard = 0;
    axPC->ReadOp(9, 9, guard);
    if (!LinkAlive()) return;
    // Output 9 is the guard release in the signal tables; while it is on, the spindle must not be
    // started.
    if (guard == 1) {
        vcl::ShowMessage("The guard is currently unlocked.");
        return;
    }
    btnStartAutotune->setEnabled(false);
    btnCancelAutotune->setEnabled(true);
    AddMemo("Starting autotune");
    // Output 8 enables the spindle. Each way out that still has a link switches it off again,
    // either below or in btnCancelAutotuneClick.
    axPC->Op(8, 1);
    FAutotuneRunning = true;
    AddMemo("Starting autotune with " + std::to_string(AutotunePoints) + " points");
    FWaiting = true;
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int32_t i = 1; i <= AutotunePoints && FAutotuneRunning; ++i) {
        // Spreads the points evenly up to full scale: 8 points would give 256, 512 and so on, and
        // the last is 2048 whatever the count. Zero is left out.
        const int32_t aim = static_cast<int32_t>(2048LL * i / AutotunePoints);
        // A changed position raises valueChanged, whose handler sends the value and sets FLastDac.
        tckSpindleSpeed->setValue(aim);
        if (FLastDac != aim) tckSpindleSpeedChange(); // the same position raises no change
        const int32_t p = tckSpindleSpeed->value();
        AddMemo("Loop " + std::to_string(i) + " / " + std::to_string(AutotunePoints) +
                " : Aiming with DAC output of " + std::to_string(p));
        // Gives a click on Cancel the chance to be handled before the measuring starts.
        vcl::ProcessMessages();
        if (!FAutotuneRunning) break;
        axPC->Base({MeasuringAxis()});
        axPC->SetVariable("MSPEED_FILTER", 0.001);
        int32_t r1 = 0, r2 = 0;
        // Repeats until two readings SettleMs apart agree to the whole RPM, so that a spindle
        // still speeding up isn't recorded.
        do {
            if (!ReadRPM(r1) || !AutotuneWait(SettleMs) || !ReadRPM(r2)) break;
        } while (r2 != r1 && FAutotuneRunning);
        // The break inside the loop above leaves just that loop; this check stops a half measured
        // point from being added.
        if (!FAutotuneRunning) break;
        // RPM is x and the DAC value is y, so the fitted line gives the output needed for a wanted
        // speed.
        points.emplace_back(r1, p);
        AddMemo("DAC output of " + std::to_string(p) + " produced an RPM of " + std::to_string(r1));
    }
    // The waits are over, so closing the window is no longer put off.
    FWaiting = false;
    // Skipped after a cancel or a lost link, since those have already reset the buttons and the
    // flag.
    if (FAutotuneRunning) {
        const bool fitted = LinearRegression(points);
        btnStartAutotune->setEnabled(true);
        btnCancelAutotune->setEnabled(false);
        FAutotuneRunning = false;
        if (fitted) {
            // The mark is set only once a slope and intercept have been stored, so a failed fit
            // doesn't claim a tuned device.
            axPC->SetVr(vr_Autotuned, 1);
            AddMemo("Completed autotune.");
        }
        axPC->Op(8, 0);
        tbsAnalogsShow();
    }
    if (FCloseWanted) QTimer::singleShot(0, this, [this] { close(); });
}

// Least squares fit of y on x. The sums stay in 64 bit integers up to the division, which makes
// the test for zero spread exact.
bool TfrmFlashgate::LinearRegression(const std::vector<std::pair<int32_t, int32_t>>& Points) {
    const int64_t n = static_cast<int64_t>(Points.size());
    int64_t sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (const auto& [x, y] : Points) {
        sx += x;
        sy += y;
        sxy += static_cast<int64_t>(x) * y;
        sxx += static_cast<int64_t>(x) * x;
    }
    // For the points (100, 512) and (200, 1024) the sums are sx 300, sy 1536, sxy 256000 and sxx
    // 50000. The spread is 100000 - 90000 = 10000, the slope 51200 / 10000 = 5.12 and the
    // intercept 768 - 5.12 * 150 = 0.
    const int64_t spread = n * sxx - sx * sx;
    // The spread is also 0 for a single point, and dividing by it would be meaningless.
    if (n == 0 || spread == 0) {
        // Every reading gave the same speed (a still spindle): there is no line to fit.
        AddMemo("Autotune failed: every point gave the same RPM, so no line could be fitted. The stored "
                "autotune values were left as they were.");
        return false;
    }
    const double slope = static_cast<double>(n * sxy - sx * sy) / static_cast<double>(spread);
    const double intercept = static_cast<double>(sy) / static_cast<double>(n) -
                             slope * static_cast<double>(sx) / static_cast<double>(n);
    AddMemo("Equation of the line: y = " + vcl::FloatToStr(slope) + "x + " + vcl::FloatToStr(intercept));
    axPC->SetVr(vr_Slope, slope);
    axPC->SetVr(vr_Intercept, intercept);
    return true;
}

void TfrmFlashgate::btnCancelAutotuneClick() {
    AddMemo("Autotune cancel pressed.");
    // Doesn't end the autotune itself: its loop sees the flag at its next check and leaves without
    // fitting. The buttons are reset here because the loop then skips its own clean-up.
    FAutotuneRunning = false;
    btnStartAutotune->setEnabled(true);
    btnCancelAutotune->setEnabled(false);
    if (FConnected) {
        // Takes the spindle enable away at once, without waiting for the loop to notice.
        axPC->Op(8, 0);
        LinkAlive();
    }
}

// ---- Lathe encoder ------------------------------------------------------------------------------------

void TfrmFlashgate::btnResetClick() {
    if (!FConnected) return;
    // The offset that brings the measured position to 0.
    double position = 0;
    // The refresh and the jog buttons may have left another axis selected.
    axPC->Base({3});
    // Written only after a successful read; a position of 12.5 gives an offset of -12.5.
    if (axPC->GetVariable("MPOS", position)) axPC->SetVariable("OFFPOS", -position);
    LinkAlive();
}

void TfrmFlashgate::btnStartMarkerPulseCountClick() {
    if (!FConnected) return;
    // The counting is done by a program on the controller; this window just reads its result on a
    // timer.
    axPC->Run("COUNTMARKERPULSE");
    if (!LinkAlive()) return;
    tmrReadMarkerPulse.SetEnabled(true);
    // The change from the grey of a disabled look to the window colour shows that the count is
    // live.
    edtMarkerPulseCount->setStyleSheet("background-color: " + vclui::ColorToQColor(vclui::clWindow).name() +
                                       ";");
}

void TfrmFlashgate::tmrReadMarkerPulseTimer() {
    if (!FConnected) return;
    std::vector<double> count;
    // Reads the one table entry in which the count is looked up. If the read fails, the last count
    // stays on show.
    if (axPC->GetTable(123, 1, count) && !count.empty())
        edtMarkerPulseCount->setText(QString::fromStdString(vcl::FloatToStr(count[0])));
    // Ends the polling when the link is gone, because LinkLost switches this timer off.
    LinkAlive();
}
