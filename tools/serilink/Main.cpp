/*
 * Drives the communicator's main window: it builds the tool windows, bar and menus, moves settings
 * between the ini file and the widgets, and runs transfers between the serial port and the editor
 * windows. The widgets hold the current settings, and ConfigurePort and SendTextLine read them
 * afresh at each use. A send is a loop inside SendButtClick that keeps processing messages, so
 * other handlers can run in the middle of it; FSending and FStopFlag coordinate them. Receiving is
 * driven by callbacks: ReceiveButtClick picks the target window and attaches the handler, and
 * SerialDataReceived then fills that window.
 */
#include "tools/serilink/Main.h"

#include "core/FormPosSize.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/Printers.h"
#include "platform/ui/ShowModal.h"
#include "tools/serilink/About.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace serilink {

namespace {

// Indexed by menu tag minus 1, and in step with FFontItems. The menu, the check of a loaded size
// and the ticks all use this table, while the tag limit of 4 is written out separately in
// BuildMenus and FontSize1Click.
constexpr int32_t kFontSizes[] = {8, 10, 12, 16};

// The position of an item in the array is the value kept in the settings and turned into a driver
// value by ConfigurePort, so reordering a text table changes what saved settings mean.
template <size_t N> QComboBox* Choice(QWidget* parent, const char* name, const char* const (&items)[N]) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const char* item : items)
        box->addItem(item);
    return box;
}

// Non-modal, so a tool window can stay open while the editors are used and a transfer runs. The
// owner is the Qt parent and deletes it.
QDialog* ToolWindow(QWidget* owner, const char* name, const char* caption) {
    auto* window = new QDialog(owner, Qt::Tool);
    window->setObjectName(name);
    window->setWindowTitle(caption);
    window->setModal(false);
    return window;
}

QPushButton* Button(QWidget* parent, const char* caption, std::function<void()> click) {
    auto* button = new QPushButton(caption, parent);
    // The parent is the connection's context object, so the click handler is dropped when the tool
    // window goes.
    QObject::connect(button, &QPushButton::clicked, parent, [click = std::move(click)] { click(); });
    return button;
}

// The control characters the "Send Char" window lists.
QString ControlCharReminder() {
    // The index is the character code: 33 names for codes 0 to 32. DEL, code 127, lies outside
    // this run and is added by hand at the end.
    static const char* const names[] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK",       "BEL", "BS",         "HT",  "LF",
        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1 (XON)", "DC2", "DC3 (XOFF)", "DC4", "NAK",
        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",        "GS",  "RS",         "US",  "SPACE"};
    QString text;
    for (int i = 0; i <= 32; ++i)
        text += QString("%1  %2\n").arg(i, 3).arg(names[i]);
    return text + "127  DEL";
}

} // namespace

// The build order matters. The tool windows and menus must exist before the settings load, because
// SetCommSettings and SetOptions write into widgets, ApplyFontSize ticks menu items and
// LoadHistory needs the FReopen menu.
TMainForm::TMainForm(TNetUtil& Settings, std::string ProgramFile, QWidget* parent)
    : QMainWindow(parent), FSettings(Settings), FProgramFile(std::move(ProgramFile)), FPollingTimer(this) {
    setObjectName("MainForm");
    setWindowTitle("Morvane RS232 communicator");
    FArea = new QMdiArea(this);
    FArea->setObjectName("MDIArea");
    setCentralWidget(FArea);
    resize(900, 640);
    BuildToolWindows();
    BuildToolBarAndStatus();
    BuildMenus();

    // FormCreate
    FComm = std::make_unique<win::TCommPortDriver>();
    FComm->OnSendWait = [this](void*) {
        // A line held by XOFF or CTS: the window stays alive; Stop or Escape ends the send.
        if (vcl::CheckForEscape()) FStopFlag = true;
        return !FStopFlag;
    };
    // The port list comes first: LoadCommSettings passes its size on, and the saved port can only
    // be selected once ComPorts is filled.
    LoadComPortList();
    LoadCommSettings();
    LoadOptions();
    // No receiving window is chosen yet.
    FReceiveWin = -1;
    FHistory.Size = FDefaults.HistorySize;
    // A recent file that has since been deleted, or a path that is not a regular file, is passed
    // over silently. The error_code overload keeps an unreadable path from throwing.
    FHistory.OnClick = [this](void*, const std::string& Path) {
        std::error_code error;
        if (std::filesystem::is_regular_file(Path, error)) CreateMDIChild(Path);
    };
    FHistory.LoadHistory(FSettings.Ini(), FReopen);

    // In milliseconds, so the port is polled about 20 times a second.
    FPollingTimer.SetInterval(50);
    FPollingTimer.OnTimer = [this](void*) { PollingTimerTimer(); };
    FPollingTimer.SetEnabled(true);
}

TMainForm::~TMainForm() {
    // FormDestroy
    FPollingTimer.SetEnabled(false);
    // The saves read the widgets, which still exist here: Qt deletes the child widgets only after
    // this body, in the base class destructors. UpdateMemINI comes after all three saves so that
    // it covers their values.
    SaveCommSettings();
    SaveOptions();
    FHistory.SaveHistory(FSettings.Ini());
    FSettings.UpdateMemINI();
    // Detached before disconnecting, so bytes arriving late cannot reach a window that is being
    // destroyed.
    FComm->OnReceiveData = nullptr;
    FComm->Disconnect();
}

void TMainForm::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    // Qt sends a show event each time the window is shown again, for example after being hidden.
    // The flag limits FormShow to the first, so a value the user entered later is not overwritten.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::FormShow() {
    // 13 is CR, the character that ends a line in this program's transfers.
    AsciiValue->setValue(13);
}

// ---- Building the windows ---------------------------------------------------------------------------------

void TMainForm::BuildToolWindows() {
    CommsSetup = ToolWindow(this, "CommsSetup", "Comms Setup");
    {
        auto* form = new QFormLayout(CommsSetup);
        ComPorts = new QComboBox(CommsSetup);
        ComPorts->setObjectName("ComPorts");
        form->addRow("Port", ComPorts);
        BaudRate = Choice(CommsSetup, "BaudRate", kBaudTexts);
        form->addRow("&Baud Rate", BaudRate);
        Parity = Choice(CommsSetup, "Parity", kParityTexts);
        form->addRow("&Parity", Parity);
        DataBits = Choice(CommsSetup, "DataBits", kDataBitsTexts);
        form->addRow("&Data Bits", DataBits);
        StopBits = Choice(CommsSetup, "StopBits", kStopBitsTexts);
        form->addRow("&Stop Bits", StopBits);
        HwFlow = Choice(CommsSetup, "HwFlow", kHwFlowTexts);
        form->addRow("&HW Flow", HwFlow);
        SwFlow = Choice(CommsSetup, "SwFlow", kSwFlowTexts);
        form->addRow("&SW Flow", SwFlow);
        // Hidden and not in the layout, but it still carries the saved Handshaking value from
        // SetCommSettings back to CommSettings, so saving does not lose it.
        Handshaking = new QCheckBox("Hardware handshaking NOT USED", CommsSetup);
        Handshaking->setObjectName("Handshaking");
        Handshaking->setVisible(false);
        form->addRow(Button(CommsSetup, "&OK", [this] { Button1Click(); }));
        // QDialog emits finished both for accept and for reject, so the settings are stored
        // whether the window is left with OK, Escape or its close button.
        connect(CommsSetup, &QDialog::finished, this, [this] { CommsSetupClose(); });
    }
    OptionsWin = ToolWindow(this, "Options", "Options");
    {
        auto* layout = new QVBoxLayout(OptionsWin);
        layout->addWidget(new QLabel("Ignore lines with these comment strings at start", OptionsWin));
        IgnoreString = new QLineEdit(OptionsWin);
        IgnoreString->setObjectName("IgnoreString");
        IgnoreString2 = new QLineEdit(OptionsWin);
        IgnoreString2->setObjectName("IgnoreString2");
        auto* row = new QHBoxLayout;
        row->addWidget(IgnoreString);
        row->addWidget(IgnoreString2);
        layout->addLayout(row);
        layout->addWidget(
            new QLabel("e.g.  REM Tool change T2 next\n      would not be sent with REM set", OptionsWin));
        // Adds the boxes to the layout in the order of the calls below.
        const auto check = [&](const char* name, const char* caption) {
            auto* box = new QCheckBox(caption, OptionsWin);
            box->setObjectName(name);
            layout->addWidget(box);
            return box;
        };
        StripBlank = check("StripBlank", "Do NOT send blank lines");
        UpperOnly = check("UpperOnly", "Output everything in UPPERCASE");
        LowerOnly = check("LowerOnly", "Output everything in lowercase");
        AppendLF = check("AppendLF", "Append LF after CR");
        AppendCR = check("AppendCR", "Append LF before CR          (NB none means CR only)");
        // The signal is toggled, not clicked, so the exclusion also runs when SetOptions ticks a
        // box from code.
        connect(UpperOnly, &QCheckBox::toggled, this, [this](bool on) { UpperOnlyClick(on); });
        connect(LowerOnly, &QCheckBox::toggled, this, [this](bool on) { LowerOnlyClick(on); });
        connect(AppendLF, &QCheckBox::toggled, this, [this](bool on) { AppendLFClick(on); });
        connect(AppendCR, &QCheckBox::toggled, this, [this](bool on) { AppendCRClick(on); });
        layout->addWidget(Button(OptionsWin, "&Ok", [this] { Button2Click(); }), 0, Qt::AlignHCenter);
    }
    RobotWin = ToolWindow(this, "RobotComms", "Mitsubishi Robot Comms");
    {
        auto* layout = new QVBoxLayout(RobotWin);
        // Holds 26 characters, the same limit SerialDataReceived applies to what it shows; the
        // minimum width is measured for 26 wide letters.
        RobotLCD = new QLabel(QString(26, ' '), RobotWin);
        RobotLCD->setObjectName("LCD");
        QFont lcd("Liberation Mono");
        lcd.setStyleHint(QFont::Monospace);
        lcd.setPointSize(14);
        lcd.setBold(true);
        RobotLCD->setFont(lcd);
        RobotLCD->setStyleSheet("QLabel { color: red; background: black; padding: 4px; }");
        RobotLCD->setMinimumWidth(QFontMetrics(lcd).horizontalAdvance(QString(26, 'W')) + 8);
        layout->addWidget(RobotLCD);
        auto* row = new QHBoxLayout;
        row->addWidget(Button(RobotWin, "Where ?", [this] { WhereButtonClick(); }));
        row->addWidget(Button(RobotWin, "&OK", [this] { Button3Click(); }));
        layout->addLayout(row);
    }
    SendCharWin = ToolWindow(this, "SendChar", "Send Char (Special Char)");
    {
        auto* layout = new QVBoxLayout(SendCharWin);
        auto* reminder = new QPlainTextEdit(ControlCharReminder(), SendCharWin);
        reminder->setReadOnly(true);
        reminder->setMinimumHeight(160);
        layout->addWidget(reminder);
        auto* row = new QFormLayout;
        AsciiValue = new QSpinBox(SendCharWin);
        AsciiValue->setObjectName("AsciiValue");
        // The range of one byte, so the cast to uint8_t in SendCharNowClick loses nothing.
        AsciiValue->setRange(0, 255);
        row->addRow("ASCII Value:", AsciiValue);
        layout->addLayout(row);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(Button(SendCharWin, "Send Char Now", [this] { SendCharNowClick(); }));
        buttons->addWidget(Button(SendCharWin, "OK", [this] { SendCharWinButtClick(); }));
        layout->addLayout(buttons);
    }
}

void TMainForm::BuildToolBarAndStatus() {
    auto* bar = addToolBar("Serilink RS232 functions");
    bar->setObjectName("SerilinkFunctions");
    const auto tool = [&](const char* name, const char* caption, const char* hint,
                          std::function<void()> click) {
        QAction* action = bar->addAction(caption);
        action->setObjectName(name);
        // Without a hint the tip is left unset, and Qt then derives it from the caption.
        if (*hint) action->setToolTip(hint);
        connect(action, &QAction::triggered, this, [click = std::move(click)] { click(); });
        return action;
    };
    // The action itself is passed as the sender. SendButtClick compares it with SendOne to choose
    // between a continuous send and line by line. The lambda captures this, so the member is read
    // at the click, after it has been assigned.
    SendButt =
        tool("SendButt", "Send --->", "Send data from current editor", [this] { SendButtClick(SendButt); });
    AsciiButt = tool("AsciiButt", "ASCII Char -->", "", [this] { SendCharButtClick(); });
    SendOne = tool("SendOne", "Line by line --->", "Send one line of data at a time",
                   [this] { SendButtClick(SendOne); });
    ReceiveButt = tool("ReceiveButt", "Receive <---", "Receive data into current Receive editor",
                       [this] { ReceiveButtClick(); });
    StopButt = tool("StopButt", "Stop", "Stop sending or receiveing data", [this] { StopButtClick(); });
    ConfigureButt =
        tool("ConfigureButt", "RS Configure", "Configure RS232 parameters", [this] { ConfigureButtClick(); });

    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 0);
    // Each call appends to the row, so the calls below fix the order from left to right. The
    // returned pointer is kept only for labels whose text changes.
    const auto label = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, panel);
        l->setObjectName(name);
        row->addWidget(l);
        return l;
    };
    label("SendingLabel", "Sending:");
    SentCount = label("SentCount", "0");
    label("OfLabel", "of");
    TotalCount = label("TotalCount", "0");
    label("ReceivingLabel", "  Receiving:");
    ReceivedCount = label("ReceivedCount", "0");
    SendStrip = label("SendStrip", "");
    SendStrip->setStyleSheet("QLabel { color: lime; background: black; padding: 1px 4px; }");
    SendStrip->setMinimumWidth(300);
    // The stretch of 1 gives the strip all spare width; the counters keep their natural size.
    row->addWidget(SendStrip, 1);
    statusBar()->addWidget(panel, 1);
}

void TMainForm::BuildMenus() {
    // The main window is the connection context, and the click is wrapped so that the bool sent by
    // triggered is ignored.
    const auto add = [this](QMenu* menu, const char* caption, std::function<void()> click) {
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, [click = std::move(click)] { click(); });
        return action;
    };
    QMenu* file = menuBar()->addMenu("&File");
    add(file, "&New", [this] { FileNew(); });
    add(file, "&Open...", [this] { FileOpen(); });
    FReopen = file->addMenu("&Reopen");
    FReopen->setObjectName("Reopen");
    // A submenu cannot be clicked itself: its first item asks for the file, the recent files follow.
    add(FReopen, "&Open...", [this] { Reopen1Click(); });
    FReopen->addSeparator();
    add(file, "&Save", [this] { FileSave(); });
    add(file, "Save &As...", [this] { FileSaveAs(); });
    file->addSeparator();
    add(file, "&Print", [this] { FilePrint(); });
    add(file, "P&rint Setup...", [this] { FilePrintSetup(); });
    file->addSeparator();
    add(file, "E&xit", [this] { FileExit(); });

    QMenu* window = menuBar()->addMenu("&Window");
    add(window, "&Tile", [this] { WindowTile(); });
    add(window, "&Cascade", [this] { WindowCascade(); });
    add(window, "&Arrange All", [this] { WindowArrange(); });
    add(window, "&Close All", [this] { CloseAll1Click(); });
    add(window, "Robot Comms", [this] { RobotComms1Click(); });

    QMenu* setup = menuBar()->addMenu("&Setup");
    QMenu* font = setup->addMenu("&Font Size");
    for (int32_t tag = 1; tag <= 4; ++tag) {
        // The tag is captured by value, because each item must keep its own number after the loop
        // has moved on. Tag 3 gives the caption "12".
        QAction* item =
            add(font, std::to_string(kFontSizes[tag - 1]).c_str(), [this, tag] { FontSize1Click(tag); });
        item->setCheckable(true);
        FFontItems.push_back(item);
    }
    add(setup, "&RS232 port", [this] { ConfigureButtClick(); });
    add(setup, "&Options", [this] { Options1Click(); });

    QMenu* help = menuBar()->addMenu("&Help");
    add(help, "&Contents", [this] { HelpContents(); });
    add(help, "&Search for Help On...", [this] { HelpSearch(); });
    add(help, "&How to Use Help", [this] { HelpHowToUse(); });
    help->addSeparator();
    add(help, "&About...", [this] { HelpAbout(); });
}

// ---- Settings -------------------------------------------------------------------------------------------

void TMainForm::LoadComPortList() {
    // The qualified name is needed: inside the class the member of the same name hides the free
    // function. The same holds for the load and save calls below.
    FPorts = serilink::LoadComPortList();
    // The combo box mirrors FPorts entry by entry, so its index can be used directly in FPorts.
    // Refill both together.
    ComPorts->clear();
    for (const TPortEntry& port : FPorts)
        ComPorts->addItem(QString::fromStdString(port.Name));
    if (!FPorts.empty()) ComPorts->setCurrentIndex(0);
}

void TMainForm::LoadCommSettings() {
    SetCommSettings(serilink::LoadCommSettings(FSettings.Ini(), static_cast<int32_t>(FPorts.size())));
}

void TMainForm::SaveCommSettings() {
    serilink::SaveCommSettings(FSettings.Ini(), CommSettings(), Options());
}

void TMainForm::LoadOptions() {
    TSendOptions options;
    serilink::LoadOptions(FSettings.Ini(), options, FDefaults);
    SetOptions(options);
    const auto* known = std::find(std::begin(kFontSizes), std::end(kFontSizes), FDefaults.FontSize);
    // A stored size the menu does not offer falls back to 8: 12 is kept, 14 becomes 8.
    // ApplyFontSize also writes the result back to FDefaults, so the corrected size is what gets
    // saved.
    ApplyFontSize(known != std::end(kFontSizes) ? FDefaults.FontSize : 8);
}

void TMainForm::SaveOptions() {
    serilink::SaveOptions(FSettings.Ini(), Options(), FDefaults);
}

void TMainForm::SaveSettings() {
    FSettings.UpdateMemINI();
}

TSendOptions TMainForm::Options() const {
    TSendOptions o;
    o.StripBlank = StripBlank->isChecked();
    o.Comment1 = IgnoreString->text().toStdString();
    o.Comment2 = IgnoreString2->text().toStdString();
    o.UpperCase = UpperOnly->isChecked();
    o.LowerCase = LowerOnly->isChecked();
    o.AppendLFAfter = AppendLF->isChecked();
    o.AppendLFBefore = AppendCR->isChecked();
    return o;
}

void TMainForm::SetOptions(const TSendOptions& o) {
    StripBlank->setChecked(o.StripBlank);
    IgnoreString->setText(QString::fromStdString(o.Comment1));
    IgnoreString2->setText(QString::fromStdString(o.Comment2));
    // The pairs exclude each other: a file with both of a pair ticked keeps the second.
    UpperOnly->setChecked(o.UpperCase);
    LowerOnly->setChecked(o.LowerCase);
    AppendLF->setChecked(o.AppendLFAfter);
    AppendCR->setChecked(o.AppendLFBefore);
}

TCommSettings TMainForm::CommSettings() const {
    TCommSettings s;
    // The index is -1 when no port is listed; it is stored as 0.
    s.Port = std::max(0, ComPorts->currentIndex());
    s.BaudRate = BaudRate->currentIndex();
    s.Parity = Parity->currentIndex();
    s.DataBits = DataBits->currentIndex();
    s.StopBits = StopBits->currentIndex();
    s.HwFlow = HwFlow->currentIndex();
    s.SwFlow = SwFlow->currentIndex();
    s.Handshaking = Handshaking->isChecked();
    return s;
}

void TMainForm::SetCommSettings(const TCommSettings& s) {
    // A saved port beyond the current list, such as index 3 with two ports present, leaves the
    // selection that LoadComPortList made.
    if (s.Port < ComPorts->count()) ComPorts->setCurrentIndex(s.Port);
    BaudRate->setCurrentIndex(s.BaudRate);
    Parity->setCurrentIndex(s.Parity);
    DataBits->setCurrentIndex(s.DataBits);
    StopBits->setCurrentIndex(s.StopBits);
    HwFlow->setCurrentIndex(s.HwFlow);
    SwFlow->setCurrentIndex(s.SwFlow);
    Handshaking->setChecked(s.Handshaking);
}

void TMainForm::UpperOnlyClick(bool On) {
    // Only switching on affects the partner. Clearing the partner fires its own handler with
    // false, which does nothing, so the two cannot call each other endlessly.
    if (On) LowerOnly->setChecked(false);
}

void TMainForm::LowerOnlyClick(bool On) {
    if (On) UpperOnly->setChecked(false);
}

void TMainForm::AppendLFClick(bool On) {
    if (On) AppendCR->setChecked(false);
}

void TMainForm::AppendCRClick(bool On) {
    if (On) AppendLF->setChecked(false);
}

// ---- The port ------------------------------------------------------------------------------------------

bool TMainForm::ConfigurePort() {
    // Any open connection is dropped first, so each call starts from a closed port with the values
    // now in the widgets. Sending, receiving, the robot query and the single character all come
    // through here, and each therefore interrupts a connection already in use.
    FComm->Disconnect();
    const TCommSettings s = CommSettings();
    FComm->PortName.clear();
    // The list index is translated to the port's own number, as the two need not agree. With no
    // ports the result is 0.
    FComm->Port =
        s.Port < static_cast<int32_t>(FPorts.size()) ? FPorts[static_cast<size_t>(s.Port)].Number : 0;
    // The list starts at 0 while the driver value starts at 1: the first item gives 1, the second
    // 2.
    FComm->SetBaudRate(static_cast<win::TBaudRate>(s.BaudRate + 1));
    FComm->Parity = static_cast<win::TSerialParity>(s.Parity);
    // The list begins at 5 bits, so index 3 means 8.
    FComm->DataBits = 5 + s.DataBits;
    FComm->StopBits = static_cast<win::TSerialStopBits>(s.StopBits);
    FComm->SetHwFlow(static_cast<win::THwFlow>(s.HwFlow));
    // Software flow control is on only for the second item.
    FComm->SwFlow = s.SwFlow == 1;
    FComm->InBufSize = FComm->OutBufSize = 1;
    FPortOpen = FComm->Connect();
    if (!FPortOpen) vcl::ShowMessage("Could not open COM port !");
    return FPortOpen;
}

void TMainForm::ConfigureButtClick() {
    CommsSetup->show();
    CommsSetup->raise();
}

void TMainForm::Button1Click() {
    // Accepting emits finished, which leads to CommsSetupClose and the save.
    CommsSetup->accept();
}

void TMainForm::CommsSetupClose() {
    SaveCommSettings();
    SaveSettings();
}

void TMainForm::Options1Click() {
    OptionsWin->show();
    OptionsWin->raise();
}

void TMainForm::Button2Click() {
    OptionsWin->hide();
}

void TMainForm::RobotComms1Click() {
    RobotWin->show();
    RobotWin->raise();
}

void TMainForm::Button3Click() {
    RobotWin->hide();
}

void TMainForm::SendCharButtClick() {
    SendCharWin->show();
    SendCharWin->raise();
}

void TMainForm::SendCharWinButtClick() {
    SendCharWin->hide();
}

void TMainForm::WhereButtonClick() {
    // Opens the port with the current settings and sends only if that worked; ConfigurePort has
    // already told the user otherwise. Text received while RobotWin is visible is shown in
    // RobotLCD by SerialDataReceived, once ReceiveButtClick has attached it.
    if (ConfigurePort()) FComm->SendString("WH\r\n");
}

void TMainForm::SendCharNowClick() {
    if (ConfigurePort()) FComm->SendByte(static_cast<uint8_t>(AsciiValue->value()));
}

void TMainForm::PollingTimerTimer() {
    // The timer runs all the time; while the port is closed a tick does nothing.
    if (FComm->Connected()) FComm->Poll(0);
}

// ---- Sending ---------------------------------------------------------------------------------------------

bool TMainForm::SendTextLine(const std::string& Line) {
    // The options are read for each line, so a box ticked during a send applies from the next line
    // on.
    const TSendLine line = PrepareSendLine(Line, Options());
    SendStrip->setText(QString::fromStdString(line.Shown));
    // Filtered lines are recorded as well, with their line end. With "REM" as comment string, "REM
    // tool" is shown and recorded, but false is returned and no byte goes out.
    FSentLines.push_back(line.Text);
    if (!line.Send) return false;
    FComm->SendString(line.Text);
    return true;
}

void TMainForm::SendButtClick(void* Sender) {
    // The loop below processes messages, so the button can be clicked again before this call
    // returns. A second run would reset the send position and reopen the port under the first.
    if (FSending) return; // a send is already running in the loop below
    const bool singleStep = Sender == SendOne;
    // A QPointer turns null when the editor is deleted, which can happen while messages are
    // processed; a plain pointer would dangle.
    QPointer<TInputWin> editor = ActiveEditor();
    if (!editor) {
        vcl::ShowMessage("Please open a file to send !");
        return;
    }
    FSentLines.clear();
    if (!ConfigurePort()) return;
    // Set only after the port has opened, so the early returns above cannot leave the window stuck
    // as sending. Every path from here on reaches the reset at the end.
    FSending = true;
    // A stop or Escape from before this send must not cancel it, so both are cleared here.
    FStopFlag = false;
    vcl::ClearEscape();
    editor->SetEditorColours(TEditorColours::Sending);
    editor->ResetSendPosition();
    TotalCount->setNum(editor->NumberOfChars());
    SentCount->setNum(0);
    const bool empty = editor->Editor()->TextLength() == 0;
    int32_t sent = 0;
    std::string line;
    for (;;) {
        if (!editor) { // closed while the loop processed messages
            FStopFlag = true;
            break;
        }
        // False means that line holds the final piece, which is not lost: it is sent after the
        // loop.
        if (!editor->GetNextSendLine(line)) break;
        // The size excludes the CR, to match the total, which is a sum of line lengths. For
        // "G0\rG10" the total is 5 and the count goes to 2 and then 5.
        sent += static_cast<int32_t>(line.size());
        SentCount->setNum(sent);
        const bool wasSent = SendTextLine(line);
        if (vcl::CheckForEscape()) FStopFlag = true;
        // Asks only after a line that went out, so filtered lines pass without a prompt. With
        // "G0", a stripped blank, "G1" and "M2" it asks after G0 and after G1; M2 is the final
        // piece, sent below without a question.
        if (singleStep && wasSent && !FStopFlag &&
            vcl::MessageDlg("Press OK to send next line", vcl::mtConfirmation, vcl::mbOKCancel) ==
                vcl::mrCancel)
            FStopFlag = true;
        if (FStopFlag) break;
    }
    // The final piece (counted too, so a whole send shows all of the text); an empty editor has none.
    if (!FStopFlag && !empty) {
        SentCount->setNum(sent + static_cast<int32_t>(line.size()));
        SendTextLine(line);
    }
    // Pending messages may still close the editor, which is why the pointer is tested again after
    // this call.
    vcl::ProcessMessages();
    if (editor) editor->SetEditorColours(TEditorColours::Idle);
    // Reset before the message box, so a new send is possible as soon as it is up.
    FSending = false;
    if (FStopFlag) vcl::ShowMessage("Data transfer cancelled by user !");
}

// ---- Receiving --------------------------------------------------------------------------------------------

TInputWin* TMainForm::ReceiveWindow() const {
    // The window is found by its id each time and no pointer is kept, so a receiving window that
    // was closed gives null here instead of a dangling pointer.
    for (TInputWin* w : Editors())
        if (w->WinId() == FReceiveWin) return w;
    return nullptr;
}

void TMainForm::ReceiveButtClick() {
    FReceivedCount = 0;
    ReceivedCount->setNum(0);
    // The previous target loses its receiving colours before another window may take over.
    if (TInputWin* current = ReceiveWindow()) current->SetEditorColours(TEditorColours::Idle);
    TInputWin* active = ActiveEditor();
    // With no editor open there is nothing to ask, and No leads to a new window.
    int answer = vcl::mrNo;
    if (active) {
        answer =
            vcl::MessageDlg("Receive data into active editor ?", vcl::mtConfirmation, vcl::mbYesNoCancel);
        // Cancelling keeps the previous target and leaves the port untouched, though the counter
        // and colours are already reset.
        if (answer == vcl::mrCancel) return;
    }
    FReceiveWin = answer == vcl::mrYes ? active->WinId() : CreateMDIChild("RS232 Receive")->WinId();
    ConfigurePort();
    FComm->OnReceiveData = [this](void*, const uint8_t* Data, uint32_t Count) {
        SerialDataReceived(Data, Count);
    };
}

void TMainForm::SerialDataReceived(const uint8_t* Data, uint32_t Count) {
    // Built with an explicit length, so NUL bytes inside the data do not cut it short.
    // TReceivedLines decides later what is dropped.
    const std::string chunk(reinterpret_cast<const char*>(Data), Count);
    TInputWin* target = ReceiveWindow();
    // The user may close the target during a reception. The data then goes on into a fresh window,
    // whose id becomes the new target.
    if (!target) {
        target = CreateMDIChild("RS232 Receive");
        FReceiveWin = target->WinId();
    }
    target->SetEditorColours(TEditorColours::Receiving);
    target->AddReceivedText(chunk);
    // The display shows this chunk alone, not an accumulated text: control characters are dropped
    // and the first 26 characters kept.
    if (RobotWin->isVisible()) {
        QString shown;
        for (const char c : chunk)
            if (static_cast<unsigned char>(c) >= 32) shown += QChar::fromLatin1(c);
        RobotLCD->setText(shown.left(26));
    }
    // Taken from the editor rather than added up from Count. Text already in the window is
    // therefore included, while CRs, dropped control bytes and a partial line still waiting are
    // not.
    FReceivedCount = target->NumberOfChars();
    ReceivedCount->setNum(FReceivedCount);
    // Must stay last: the messages processed here can close the target, so it is not used
    // afterwards.
    vcl::ProcessMessages();
}

void TMainForm::StopButtClick() {
    // A running send sees this flag after its current line or while waiting on flow control, and
    // then leaves its loop. The target id and the receive handler stay in place.
    FStopFlag = true;
    if (TInputWin* r = ReceiveWindow()) r->SetEditorColours(TEditorColours::Idle);
    FComm->Disconnect();
    FPortOpen = false;
    FReceivedCount = 0;
    ReceivedCount->setNum(0);
}

// ---- Editor windows and files
// -------------------------------------------------------------------------------

std::vector<TInputWin*> TMainForm::Editors() const {
    std::vector<TInputWin*> editors;
    // Creation order is relied on by CloseAll1Click, which closes the newest first. Subwindows
    // that hold something else are skipped by the cast.
    for (QMdiSubWindow* sub : FArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* w = dynamic_cast<TInputWin*>(sub->widget())) editors.push_back(w);
    return editors;
}

TInputWin* TMainForm::ActiveEditor() const {
    QMdiSubWindow* sub = FArea->currentSubWindow();
    if (!sub) sub = FArea->activeSubWindow();
    return sub ? dynamic_cast<TInputWin*>(sub->widget()) : nullptr;
}

TInputWin* TMainForm::CreateMDIChild(const std::string& Name) {
    // Ids count upwards and are not reused, so the id of a closed receiving window cannot match a
    // later one.
    auto* child = new TInputWin(Name, ++FLastWinId);
    child->OnSendClick = [this](void*) { SendButtClick(SendButt); };
    child->OnReceiveClick = [this](void*) { ReceiveButtClick(); };
    child->OnReOpen = [this](void*) { Reopen1Click(); };
    child->SetFontSize(FDefaults.FontSize);
    std::error_code error;
    // A name such as "UNKNOWN2" that is no existing file just becomes the caption of an empty
    // window.
    if (std::filesystem::is_regular_file(Name, error)) child->LoadEditorFile(Name);
    QWidget* frame = vclui::ShowMDIChild(child, this, vclui::TBorderIcons{});
    // The editor windows share one place in the positions file. Until one was saved a new window
    // opens at the area's top left in its designed size (the component would centre it on the
    // screen, not in the area).
    const std::string positions = FSettings.PositionsFile();
    {
        vcl::TIniFile fps(positions);
        if (!fps.SectionExists("InputWin")) {
            fps.WriteInteger("InputWin", "Left", 0);
            fps.WriteInteger("InputWin", "Top", 0);
            fps.WriteInteger("InputWin", "Width", frame->width());
            fps.WriteInteger("InputWin", "Height", frame->height());
        }
    }
    auto* position = new TFormPosSize(frame);
    position->SetControlName("InputWin");
    position->SetIniFile(positions);
    position->Loaded();
    frame->show();
    // Makes the new window the one ActiveEditor returns, so the next command applies to it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) FArea->setActiveSubWindow(sub);
    return child;
}

void TMainForm::FileNew() {
    // The number follows the count of open editors: with two open the new one is "UNKNOWN3". The
    // word itself matters, because saving under a name that holds it asks for a file name first.
    CreateMDIChild("UNKNOWN" + std::to_string(Editors().size() + 1));
}

void TMainForm::FileOpen() {
    vcl::TOpenDialog dialog;
    dialog.Filter = kMainFilter;
    dialog.InitialDir = FDefaults.FileDirectory;
    if (dialog.Execute()) {
        CreateMDIChild(dialog.FileName);
        FHistory.AddFile(dialog.FileName);
        FDefaults.FileDirectory = std::filesystem::path(dialog.FileName).parent_path().string();
    }
    // Runs after a cancelled dialog too, and writes the options as they stand.
    SaveOptions();
    SaveSettings();
}

void TMainForm::Reopen1Click() {
    vcl::TOpenDialog dialog;
    dialog.Filter = kEditorFilter;
    dialog.InitialDir = FDefaults.FileDirectory;
    if (!dialog.Execute()) return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(dialog.FileName, error)) return;
    // With no editor window there is nothing to replace: the file opens in a new one.
    if (TInputWin* active = ActiveEditor())
        active->LoadEditorFile(dialog.FileName);
    else
        CreateMDIChild(dialog.FileName);
    FHistory.AddFile(dialog.FileName);
}

void TMainForm::FileSave() {
    if (TInputWin* active = ActiveEditor()) active->SaveEditorFile(active->Caption());
}

void TMainForm::FileSaveAs() {
    TInputWin* active = ActiveEditor();
    if (!active) return;
    // The empty name makes the window ask for one.
    active->SaveEditorFile("");
    std::error_code error;
    // The caption is read again after the save and must name a real file, so a new window whose
    // dialog was cancelled does not enter the history.
    if (std::filesystem::is_regular_file(active->Caption(), error)) FHistory.AddFile(active->Caption());
}

void TMainForm::FilePrint() {
    TInputWin* active = ActiveEditor();
    if (!active) return;
    vclui::TPrintDialog dialog;
    if (!dialog.Execute()) return;
    const std::string file = dialog.PrintFileName;
    // Copies are made by repeating the whole job. Printing to a file runs once, since each further
    // job would go to the same file.
    const int jobs = file.empty() ? dialog.Copies : 1;
    for (int copy = 0; copy < jobs; ++copy) {
        vclui::TPrinter& printer = vclui::Printer();
        printer.Title = active->Caption();
        if (!file.empty()) printer.SetOutputFile(file);
        QPrinter& target = printer.DocumentTarget();
        QTextDocument text;
        text.setDefaultFont(active->Editor()->font());
        // Only the plain text is taken, in the editor's font, so the sending and receiving colours
        // do not appear on paper.
        text.setPlainText(active->Editor()->toPlainText());
        text.print(&target);
        // Cleared after each job so that the file name does not carry over to a later print.
        printer.SetOutputFile("");
    }
}

void TMainForm::FilePrintSetup() {
    vclui::TPrintDialog dialog;
    dialog.AllowPrintToFile = false;
    dialog.Execute();
}

void TMainForm::FileExit() {
    close();
}

void TMainForm::WindowTile() {
    FArea->tileSubWindows();
}

void TMainForm::WindowCascade() {
    FArea->cascadeSubWindows();
}

void TMainForm::WindowArrange() {
    // Minimised windows line up along the bottom of the area.
    int x = 0;
    for (QMdiSubWindow* sub : FArea->subWindowList(QMdiArea::CreationOrder)) {
        // Windows that are not minimised keep their place. The others stand side by side: after
        // one 160 wide at 0, the next starts at 160.
        if (!sub->isMinimized()) continue;
        sub->move(x, FArea->viewport()->height() - sub->height());
        x += sub->width();
    }
}

void TMainForm::CloseAll1Click() {
    // The list is taken before closing starts, because each close can change the area's own list.
    std::vector<TInputWin*> editors = Editors();
    for (auto it = editors.rbegin(); it != editors.rend(); ++it)
        vclui::FrameOf(*it)->close();
}

void TMainForm::ApplyFontSize(int32_t Size) {
    FDefaults.FontSize = Size;
    // Ticks the matching item and clears the rest. Qt has already flipped the tick of a clicked
    // item, so choosing the current size again would leave it unticked without this.
    for (size_t i = 0; i < FFontItems.size(); ++i)
        FFontItems[i]->setChecked(kFontSizes[i] == Size);
    for (TInputWin* w : Editors()) {
        w->SetFontSize(Size);
        w->update();
    }
}

void TMainForm::FontSize1Click(int32_t Tag) {
    // Tags run from 1 to 4; any other would index outside the table and is ignored.
    if (Tag >= 1 && Tag <= 4) ApplyFontSize(kFontSizes[Tag - 1]);
}

void TMainForm::HelpContents() {
    vcl::Application.HelpPage(kHelpFile, "contents");
}

void TMainForm::HelpSearch() {
    vcl::Application.HelpPage(kHelpFile, "search");
}

void TMainForm::HelpHowToUse() {
    vcl::Application.HelpPage(kHelpFile, "howtouse");
}

void TMainForm::HelpAbout() {
    // Lives on the stack, which works because ShowModal is given it by reference and it is
    // destroyed when this handler returns.
    TAboutBox about(FProgramFile, this);
    vclui::ShowModal(about);
}

} // namespace serilink
