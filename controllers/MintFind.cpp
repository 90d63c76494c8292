/*
 * Finds a Mint controller by sending a VN query to the listed serial ports in turn, then breaks,
 * loads or starts its program over the port that answered. FindMachine leaves its result in
 * MachineComPort, -1 for none, and the button handlers and the download depend on it. DownloadMint
 * sends a file line by line through WaitForString, which watches the text gathered by CommThread
 * for the expected answer. Two timers set the limits: DisplayTimer raises progress during a
 * search, and TimeOut sets DownLoadFailed during a download. Both must be able to fire inside the
 * waits, and the buttons are disabled meanwhile.
 */
#include "controllers/MintFind.h"

#include "controllers/CommThread.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"
#include "platform/win/CommPortDriver.h"
#include "platform/win/Registry.h"
#include "platform/win/SerialPort.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const std::string crlf = "\r\n";
const std::string lf = "\n";
constexpr char ENQ = 5, SUB = 26;

// Holds the wait cursor for the life of the object, so the early returns of DownloadMint restore
// it too. Qt keeps override cursors on a stack, so one push needs exactly one pop. The cast skips
// both when the application object is not a QApplication.
struct TCursor {
    TCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
    }
};

} // namespace

// Shared by the instances of the form, so a later window starts with the scale of the last
// completed download. At 75, a file of 7500 characters fills the bar.
int32_t TMintFindForm::AvgFileLen = 75;

// Turns a port name into number text for FindMachine: "COM12" gives "12". Separators after the
// first are dropped, so "1.234,5" gives "1.2345".
std::string StrToValidNumber(const std::string& s) {
    std::string out;
    bool point = false;
    for (char c : s) {
        if ((c >= '0' && c <= '9') || c == '-') {
            out += c;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            out += '.';
        }
    }
    return out.empty() ? "0" : out;
}

TMintFindForm::TMintFindForm(QWidget* owner)
    : QDialog(owner), DisplayTimer(std::make_unique<vcl::TTimer>(this)),
      TimeOut(std::make_unique<vcl::TTimer>(this)), FileOpen(std::make_unique<vcl::TOpenDialog>()) {
    setObjectName("MintFindForm");
    setWindowTitle("Morvane Machine Finder");
    setMinimumSize(280, 250);
    DisplayTimer->SetEnabled(false);
    DisplayTimer->SetInterval(50);
    DisplayTimer->OnTimer = [this](void*) { DisplayTimerTimer(); };
    TimeOut->SetEnabled(false);
    TimeOut->SetInterval(1000);
    TimeOut->OnTimer = [this](void*) { TimeOutTimer(); };
    FileOpen->Filter = "Mint Files (*.mnt)|*.mnt|All Files (*.*)|*.*";

    auto* layout = new QVBoxLayout(this);
    auto* panel1 = new QWidget;
    auto* top = new QVBoxLayout(panel1);
    Label1 = new QLabel;
    Label1->setAlignment(Qt::AlignCenter);
    StatBar = new QLabel;
    StatBar->setObjectName("StatBar");
    StatBar->setAlignment(Qt::AlignCenter);
    QFont bold = StatBar->font();
    bold.setBold(true);
    StatBar->setFont(bold);
    Progbar = new QProgressBar;
    Progbar->setRange(0, 100);
    Progbar->setValue(0);
    top->addWidget(Label1);
    top->addWidget(StatBar);
    top->addWidget(Progbar);
    layout->addWidget(panel1);
    auto* panel2 = new QWidget;
    auto* bottom = new QHBoxLayout(panel2);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* caption) {
        auto* b = new QPushButton(caption);
        buttons->addWidget(b);
        return b;
    };
    FindButt = button("Find Machine");
    DownloadButt = button("Download Mint");
    RunMintButt = button("Run Mint");
    Break = button("Break Mint");
    QuitButt = button("Quit");
    buttons->addStretch();
    bottom->addLayout(buttons);
    ComPorts = new QGroupBox("Com Ports Available");
    // The group box owns this layout, and ReadCommsRegistry reaches it through ComPorts->layout().
    // It must exist before FormCreate runs at the end of the constructor.
    new QVBoxLayout(ComPorts);
    bottom->addWidget(ComPorts, 1);
    layout->addWidget(panel2, 1);
    connect(FindButt, &QPushButton::clicked, this, [this] { FindButtClick(); });
    connect(DownloadButt, &QPushButton::clicked, this, [this] { DownloadButtClick(); });
    connect(RunMintButt, &QPushButton::clicked, this, [this] { RunMintButtClick(); });
    connect(Break, &QPushButton::clicked, this, [this] { BreakClick(); });
    connect(QuitButt, &QPushButton::clicked, this, [this] { Quit(); });
    FormCreate();
}

TMintFindForm::~TMintFindForm() {
    FormDestroy();
}

void TMintFindForm::FormCreate() {
    Automatic = false;
    firstpaint = true;
    MachineComPort = -1;
    MintPoweredUp = false;
    ReadCommsRegistry();
    CommThread = std::make_unique<TCommThread>(true);
    CommThread->OnError() = [this](void* Sender) { CommThreadError(Sender); };
    CommThread->Disconnect();
    CommThread->Initialise(1, 19200);
    CommThread->Disconnect();
}

// Stops the timers and then releases CommThread while the form's members still exist, because its
// error handler captures this.
void TMintFindForm::FormDestroy() {
    if (DisplayTimer) DisplayTimer->SetEnabled(false);
    if (TimeOut) TimeOut->SetEnabled(false);
    CommThread.reset();
}

void TMintFindForm::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // firstpaint stays true until a paint finds Automatic set. FormCreate clears Automatic, so a
    // caller sets it after construction and the search starts once, at the next paint.
    if (firstpaint && Automatic) {
        firstpaint = false;
        // After the paint, so the window is there while the search runs.
        QMetaObject::invokeMethod(
            this, [this] { FindButtClick(); }, Qt::QueuedConnection);
    }
}

// Rebuilds the port list. Deleting a button also takes it out of its layout, and the vector is
// cleared at once so that no dangling pointers stay in it. When the key cannot be opened the list
// stays empty, and a search then ends with no machine.
void TMintFindForm::ReadCommsRegistry() {
    for (QRadioButton* b : ComPortItems)
        delete b;
    ComPortItems.clear();
    (void)win::ComPorts(); // the map is filled from the devices at its first use
    win::TRegistry reg(win::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(win::kSerialCommKey)) return;
    for (const std::string& name : reg.GetValueNames()) {
        // The port name is the data of the registry value, not the value's name.
        auto* item = new QRadioButton(QString::fromStdString(reg.ReadString(name)));
        ComPorts->layout()->addWidget(item);
        ComPortItems.push_back(item);
    }
    if (!ComPortItems.empty()) ComPortItems.front()->setChecked(true);
}

std::string TMintFindForm::SelectedPort() const {
    for (QRadioButton* b : ComPortItems)
        if (b->isChecked()) return b->text().toStdString();
    return "";
}

void TMintFindForm::SetProgress(int32_t Percent) {
    // A file longer than the estimate runs past the end: 9000 characters at 75 per percent give
    // 120, shown as 100.
    Progbar->setValue(std::clamp(Percent, 0, 100));
}

void TMintFindForm::Delay(uint32_t millisecs) {
    vcl::DelayKeepCursor(millisecs);
}

void TMintFindForm::DisplayTimerTimer() {
    // Serves as the clock of the search. At 50 ms a tick, progress passes 100 on the 17th tick (17
    // * 6 = 102), so a silent port is given up after about 850 ms.
    progress += 6;
}
void TMintFindForm::TimeOutTimer() {
    // Fires when an answer takes longer than a second. The flag is cleared only at the start of a
    // download, so one late answer fails the whole transfer.
    DownLoadFailed = true;
}

void TMintFindForm::EnableButts() {
    for (QPushButton* b : {FindButt, DownloadButt, RunMintButt, Break, QuitButt})
        b->setEnabled(true);
}
void TMintFindForm::DisableButts() {
    for (QPushButton* b : {FindButt, DownloadButt, RunMintButt, Break, QuitButt})
        b->setEnabled(false);
}

// ---- Search ---------------------------------------------------------------------------------------

void TMintFindForm::FindMachine() {
    // The timer must run before the loop below, since nothing else raises progress while a port is
    // being polled.
    DisplayTimer->SetEnabled(true);
    MachineComPort = -1;
    QRadioButton* found = nullptr;
    for (QRadioButton* item : ComPortItems) {
        if (MachineComPort != -1) break;
        // "COM3" becomes 3; a name with no digits becomes 0.
        const int32_t n =
            static_cast<int32_t>(vcl::StrToIntDef(StrToValidNumber(item->text().toStdString()), 0));
        StatBar->setText(QString("Searching for machine... Com%1:").arg(n));
        progress = 0;
        CommThread->SetComPort(n);
        // Text and status left by the previous port must go before the query, or they would end
        // the wait at once and be credited to this port.
        CommThread->ClearReceived();
        CommThread->SetStatus(cUnknown);
        CommThread->QueryMint(6, "VN", "");
        // Ends on the first received text, on a status change or when progress reaches 100,
        // whichever comes first.
        while (CommThread->Received().empty() && CommThread->Status() == cUnknown && progress < 100) {
            SetProgress(progress);
            vcl::DelayKeepCursor(5);
        }
        // Text counts as an answer only if the status is still cUnknown; otherwise the next port
        // is tried.
        if (CommThread->Status() != cUnknown || CommThread->Received().empty()) {
            CommThread->SetStatus(cUnknown);
            continue;
        }
        MachineComPort = n;
        StatBar->setText(QString("Found machine on Com%1:").arg(n));
        Delay(300);
        // Checked after the 300 ms wait, so text that arrives in that time is included. A reply
        // without "vn2." still counts as a found machine, but as one whose program is not running.
        MintPoweredUp = CommThread->Received().find("vn2.") != std::string::npos;
        DisplayTimer->SetEnabled(false);
        found = item;
    }
    DisplayTimer->SetEnabled(false);
    if (found) found->setChecked(true);
    SetProgress(0);
}

void TMintFindForm::FindAndDownload(const std::string& MintFile) {
    // The field is shared through SyncObj, hence the write lock. Resetting it keeps a port noted
    // in an earlier search out of the message below.
    CommThread->SyncObj.BeginWrite();
    CommThread->ComPossiblyInUse = -1;
    CommThread->SyncObj.EndWrite();
    MachineComPort = -1;
    MintPoweredUp = false;
    FindMachine();
    if (MachineComPort == -1) {
        // The value is copied so that the lock is released before the message box waits for the
        // user.
        CommThread->SyncObj.BeginRead();
        const int32_t inUse = CommThread->ComPossiblyInUse;
        CommThread->SyncObj.EndRead();
        std::string text = "Machine not found !";
        if (inUse > 0) text += "\r\nCom" + std::to_string(inUse) + ": maybe in use by another application";
        vcl::ShowMessage(text);
        return;
    }
    // A running controller is left alone, even when a file name was passed in.
    if (MintPoweredUp) return;
    // A named file is downloaded without a question. Without a name the user is asked first, and
    // the empty string makes DownloadMint open the file dialog.
    if (!MintFile.empty()) {
        DownloadMint(MintFile);
    } else if (vcl::MessageDlg("Machine found but not running - download Mint file now ?",
                               vcl::mtConfirmation, {vcl::mbYes, vcl::mbNo}) == vcl::mrYes) {
        DownloadMint("");
    }
}

void TMintFindForm::FindButtClick() {
    DisableButts();
    const QStringList args = QCoreApplication::arguments();
    // The first program argument is taken as the Mint file. The automatic search comes through
    // here too.
    FindAndDownload(args.size() > 1 ? args[1].toStdString() : std::string());
    EnableButts();
}

void TMintFindForm::DownloadButtClick() {
    DisableButts();
    // A port found earlier is used again without a new search.
    if (MachineComPort == -1) FindMachine();
    if (MachineComPort != -1) {
        BreakClick();
        DownloadMint("");
    }
    EnableButts();
}

bool TMintFindForm::WakeCommandLine() {
    if (MachineComPort == -1) {
        vcl::ShowMessage("Find Machine first !");
        return false;
    }
    CommThread->ClearReceived();
    CommThread->SetStatus(cUnknown);
    CommThread->SendString(std::string(1, ENQ) + crlf);
    Delay(50);
    return true;
}

void TMintFindForm::RunMintButtClick() {
    // No answer is awaited, so a refused "run" goes unnoticed here.
    if (WakeCommandLine()) CommThread->SendString("run" + crlf);
}

// The order matters: the ENQ line wakes the command line, the M3 instruction breaks the program,
// and a second ENQ line follows the break. The 50 ms pauses separate them.
void TMintFindForm::BreakClick() {
    if (!WakeCommandLine()) return;
    CommThread->MoveMint(0, "0,0,0", "M3");
    Delay(50);
    CommThread->SendString(std::string(1, ENQ) + crlf);
    Delay(50);
}

void TMintFindForm::Quit() {
    CommThread->Disconnect();
    done(QDialog::Accepted);
}

// ---- Download -------------------------------------------------------------------------------------

void TMintFindForm::DownloadMint(std::string FileName) {
    TCursor hourglass;
    DisableButts();
    StatBar->setText(QString("Downloading Mint file to Com%1: . . .").arg(MachineComPort));
    DownLoadFailed = false;
    BreakClick();
    // Shared exit for success, a cancelled dialog and an unreadable file. A failed transfer has
    // its own exit below, because it also disconnects the port.
    auto finish = [this] {
        FFile.close();
        EnableButts();
        SetProgress(0);
        StatBar->setText("");
    };
    if (FileName.empty()) {
        if (!FileOpen->Execute()) {
            finish();
            return;
        }
        FileName = FileOpen->FileName;
    }
    FFile.close();
    FFile.clear();
    FFile.open(FileName, std::ios::binary);
    if (!FFile) {
        vcl::ShowMessage("File read error");
        finish();
        return;
    }
    Label1->setText(QString::fromStdString(FileName));
    progress = 0;
    // Holds the answer the next ordinary line waits for. It is ">" outside a program block and
    // empty inside one, where lines are sent without waiting. For the lines LOAD, x=1 and |, the
    // first waits for "LOAD", the second for nothing, and the third sends SUB and waits for ">".
    std::string waitText = ">";
    const std::string subLine(1, SUB);
    bool failed = false;
    bool more = true;
    while (more && !failed) {
        std::string line;
        more = GetNextLine(line) >= 0;
        // Integer percent of the characters sent so far, without line ends: 3750 / 75 = 50.
        SetProgress(progress / AvgFileLen);
        if (!line.empty() && line[0] == '|') {
            waitText = ">";
            failed = !WaitForString(subLine, waitText);
            progress += static_cast<int32_t>(subLine.size());
        } else if (!line.empty() &&
                   (line.find("LOAD") != std::string::npos || line.find("load") != std::string::npos ||
                    line.find("Load") != std::string::npos)) {
            waitText = "LOAD";
            failed = !WaitForString(line, waitText);
            waitText.clear();
            progress += static_cast<int32_t>(line.size());
        } else if (!line.empty()) {
            failed = !WaitForString(line, waitText);
            progress += static_cast<int32_t>(line.size());
        }
    }
    if (!failed && waitText != ">") {
        // The file ended inside a program block: close it as its end mark would.
        waitText = ">";
        failed = !WaitForString(subLine, waitText);
        progress += static_cast<int32_t>(subLine.size());
    }
    if (failed) {
        vcl::ShowMessage("Download of Mint file failed");
        CommThread->Disconnect();
        FFile.close();
        StatBar->setText("");
        EnableButts();
        return;
    }
    SetProgress(100);
    Delay(600);
    CommThread->SendString("run" + crlf);
    Delay(1000);
    // Rescales the bar for the next download: 12345 characters give 123, and the same file then
    // ends at 100 percent. The lower limit of 1 prevents a division by zero after a file of under
    // 100 characters.
    AvgFileLen = std::max(1, progress / 100);
    finish();
}

// Sends one line and waits until WaitText appears anywhere in the received text or the time-out
// sets DownLoadFailed. With an empty WaitText it returns after the short delays, and its result
// shows only whether the flag was already set.
bool TMintFindForm::WaitForString(const std::string& Line, const std::string& WaitText) {
    Delay(WaitText.empty() ? 1 : 25);
    TimeOut->SetEnabled(true);
    CommThread->SendString(Line + lf);
    if (!WaitText.empty()) {
        while (CommThread->Received().find(WaitText) == std::string::npos && !DownLoadFailed)
            vcl::DelayKeepCursor(2);
    }
    TimeOut->SetEnabled(false);
    Delay(1);
    const bool ok = !DownLoadFailed;
    // Clearing the buffer keeps this answer from satisfying the wait for the next line.
    CommThread->ClearReceived();
    return ok;
}

int64_t TMintFindForm::GetNextLine(std::string& Line) {
    Line.clear();
    char c;
    while (FFile.get(c)) {
        if (c == '\n' || c == '\0') break;
        // Drops carriage returns, tabs and other control characters. The cast keeps bytes from
        // 0x80 up, which would compare as negative where char is signed.
        if (static_cast<unsigned char>(c) >= ' ') Line += c;
    }
    // Peeking ahead reports the end together with the last line, so a file ending in a line feed
    // yields no extra empty line. The caller uses only the sign of the result.
    if (!FFile || FFile.peek() == std::char_traits<char>::eof()) return -1;
    return static_cast<int64_t>(FFile.tellg());
}
