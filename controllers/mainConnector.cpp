/*
 * Shows the machine's Ethernet adapters, marks those whose address and mask suit the controller's
 * subnet, and lets the user give one a static address or return it to automatic settings.
 * NetConfig does the system work and answers in text, which ReadAdapters turns into records and
 * updateConnections into table rows, at opening and then on a one-second timer. The buttons take
 * the adapter's name from the selected row, so table and actions depend on the same column order.
 * checkForDevice pings the controller and sets the bar and labels; it also runs after a successful
 * change.
 */
#include "mainConnector.h"

#include "controllers/TrioSettings.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ShowModal.h"
#include "platform/win/NetConfig.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <sstream>

namespace {

const char* kMask = "255.255.255.0";
// The header texts and column widths are listed in this same order and must change with it.
enum { colName, colDescription, colActive, colConfigured };

bool Blank(const std::string& Line) {
    return vcl::Trim(Line).empty();
}

// An adapter counts as active until a media state line says otherwise, while Address and Mask need
// a matching line to become true.
struct TAdapter {
    std::string Name, Description;
    bool Active = true, Address = false, Mask = false;
};

// The adapter blocks of an "ipconfig /all" listing: the Part's first pass, else its fallback pass.
std::vector<TAdapter> ReadAdapters(const std::vector<std::string>& Lines, const std::string& Prefix) {
    std::vector<TAdapter> out;
    // One heading that starts with "Ethernet adapter" selects exact English labels for the whole
    // listing. Otherwise headings are recognised by "Ether" and the entries by upper-case
    // fragments such as "DESC" and "IPV4", which tolerates other wordings.
    const bool first = std::any_of(Lines.begin(), Lines.end(),
                                   [](const std::string& l) { return l.starts_with("Ethernet adapter"); });
    for (size_t i = 0; i < Lines.size(); ++i) {
        const std::string& l = Lines[i];
        TAdapter a;
        if (first) {
            if (!l.starts_with("Ethernet adapter")) continue;
            std::string name = vcl::Trim(l);
            // "Ethernet adapter " is 17 characters long, so "Ethernet adapter Office:" leaves
            // "Office:" and, once the colon is erased, "Office".
            name = name.size() > 17 ? name.substr(17) : std::string();
            std::erase(name, ':');
            a.Name = name;
        } else {
            // Indented lines are entries of a block, so they cannot open one even when they
            // contain "Ether".
            if (l.starts_with("   ") || l.find("Ether") == std::string::npos) continue;
            a.Name = vcl::Trim(l);
        }
        size_t j = i + 1;
        // Blank lines belong to the block, since ipconfig puts one between a heading and its
        // entries; the first line that is neither blank nor indented ends it.
        for (; j < Lines.size() && (Blank(Lines[j]) || Lines[j].starts_with("  ")); ++j) {
            if (Blank(Lines[j])) continue;
            std::string key, value;
            TfrmMain::splitLine(Lines[j], key, value);
            if (first) {
                if (key == "Description") a.Description = value;
                if (key == "Media State") a.Active = false;
                // Only the start is compared, because ipconfig can add a note such as
                // "(Preferred)" after the address.
                if (key == "IPv4 Address" && value.starts_with(Prefix)) a.Address = true;
                if (key == "Subnet Mask" && value.starts_with(kMask)) a.Mask = true;
            } else {
                const std::string k = vcl::UpperCase(key);
                if (k.find("DESC") != std::string::npos) a.Description = value;
                if (k.find("MED") != std::string::npos) a.Active = false;
                if (k.find("IPV4") != std::string::npos && value.starts_with(Prefix)) a.Address = true;
                if (k.find("SUB") != std::string::npos && value.starts_with(kMask)) a.Mask = true;
            }
        }
        out.push_back(a);
        // The loop's own increment then lands on the line that ended the block, which may be the
        // next heading. With a heading at 5 and the block ending at 12, i becomes 11 and the next
        // round looks at 12.
        i = j - 1;
    }
    return out;
}

} // namespace

TfrmMain::TfrmMain(QWidget* Parent) : TfrmMain(TrioControllerAddress(), TrioSubnetPrefix(), Parent) {}

TfrmMain::TfrmMain(std::string ControllerAddress, std::string SubnetPrefix, QWidget* Parent)
    : QDialog(Parent), ControllerAddress(std::move(ControllerAddress)),
      SubnetPrefix(std::move(SubnetPrefix)) {
    // In this body ControllerAddress and SubnetPrefix name the parameters, already moved from;
    // code added here must reach the members through this->.
    setWindowTitle("Morvane Linkgate");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(793, 462);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    Shape1 = new QFrame;
    Shape1->setFixedHeight(41);
    auto* bar = new QHBoxLayout(Shape1);
    Label6 = new QLabel("No connection found.");
    QFont big = Label6->font();
    big.setPixelSize(21);
    Label6->setFont(big);
    Label6->setAlignment(Qt::AlignCenter);
    bar->addWidget(Label6);
    Label2 = new QLabel("Please connect the ethernet cable to the Morvane device and switch the device on.");
    Label1 = new QLabel(
        "The following ethernet connections have been discovered. A connection must be both active and "
        "configured to comunicate with a Trio device.");
    Label1->setWordWrap(true);
    // Row 0 serves as the heading row, since the built-in headers are hidden; adapters start at
    // row 1.
    strgEthernetConnections = new QTableWidget(1, 4);
    strgEthernetConnections->horizontalHeader()->hide();
    strgEthernetConnections->verticalHeader()->hide();
    strgEthernetConnections->setSelectionBehavior(QAbstractItemView::SelectRows);
    strgEthernetConnections->setSelectionMode(QAbstractItemView::SingleSelection);
    strgEthernetConnections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {167, 231, 243, 97};
    for (int c = 0; c < 4; ++c)
        strgEthernetConnections->setColumnWidth(c, widths[c]);
    Label3 =
        new QLabel("If you can see the connection in the list that you wish to use, but it is not configured "
                   "already, select it and press the Configure button below.");
    Label3->setWordWrap(true);
    Label4 = new QLabel("Press Deconfigure to reset a connection to its default Windows settings.");
    Label5 = new QLabel("Once Configured, press 'Check for device' to test connection.");
    btnActivate = new QPushButton("Configure");
    btnDectivate = new QPushButton("Deconfigure");
    btnCheckForDevice = new QPushButton("Check for device");
    btnClose = new QPushButton("Continue");
    Memo1 = new QPlainTextEdit;
    Memo1->hide();
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnActivate, btnDectivate, btnCheckForDevice, btnClose})
        buttons->addWidget(b);
    // The layout gives each widget the dialog as parent, which then deletes it.
    for (QWidget* w : std::initializer_list<QWidget*>{Shape1, Label2, Label1, strgEthernetConnections, Label3,
                                                      Label4, Label5})
        layout->addWidget(w);
    layout->addLayout(buttons);
    layout->addWidget(Memo1);
    connect(btnActivate, &QPushButton::clicked, this, [this] { btnActivateClick(); });
    connect(btnDectivate, &QPushButton::clicked, this, [this] { btnDectivateClick(); });
    connect(btnCheckForDevice, &QPushButton::clicked, this, [this] { checkForDevice(); });
    // Continue closes the dialog whether or not a device was found.
    connect(btnClose, &QPushButton::clicked, this, [this] { accept(); });
    tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(1000);
    connect(tmrUpdate, &QTimer::timeout, this, [this] { updateConnections(); });
    SetBar(false);
    FormCreate();
    tmrUpdate->start();
}

// With showDialog false the opening ping reports only through the bar and labels; checkForDevice
// sets the flag at its end, so later checks also show a message.
void TfrmMain::FormCreate() {
    showDialog = false;
    updateConnections();
    checkForDevice();
}

// "Subnet Mask . . . : x" gives the key "Subnet Mask" and the value "x", as the dots are erased
// before trimming. The value ends at a second colon: "a: b: c" gives "a" and "b". Without a colon
// the whole line, less its dots, is the key and the value is empty.
void TfrmMain::splitLine(const std::string& Line, std::string& Key, std::string& Value) {
    const size_t first = Line.find(':');
    std::string key = Line.substr(0, first);
    std::erase(key, '.');
    Key = vcl::Trim(key);
    if (first == std::string::npos) {
        Value.clear();
        return;
    }
    const size_t second = Line.find(':', first + 1);
    Value = vcl::Trim(
        Line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
}

void TfrmMain::SetBar(bool Found) {
    FFound = Found;
    Shape1->setStyleSheet(Found ? "background: lime;" : "background: red;");
}

void TfrmMain::ShowOutput(const std::string& Text) {
    Memo1->setPlainText(QString::fromStdString(Text));
}

// The heading row counts as no selection, so the buttons cannot act on its texts.
int TfrmMain::SelectedRow() const {
    const int row = strgEthernetConnections->currentRow();
    return row >= 1 ? row : -1;
}

std::string TfrmMain::Cell(int Row, int Column) const {
    const QTableWidgetItem* item = strgEthernetConnections->item(Row, Column);
    return item == nullptr ? std::string() : item->text().toStdString();
}

void TfrmMain::updateConnections() {
    // A call that arrives while a refresh is running is turned away. The timer stands still
    // meanwhile, so a slow listing is followed by a full interval before the next one.
    if (FUpdating) return;
    FUpdating = true;
    tmrUpdate->stop();
    QTableWidget* g = strgEthernetConnections;
    // The selection is kept as a row number and restored below only if the table still has that
    // row.
    const int selected = g->currentRow();
    const std::string output = win::NetConfig().ListAdapters();
    ShowOutput(output);
    const std::vector<TAdapter> adapters = ReadAdapters(win::OutputLines(output), SubnetPrefix);
    g->setRowCount(1 + static_cast<int>(adapters.size()));
    const char* header[] = {"Name", "Description", "Active", "Configured"};
    auto put = [&](int r, int c, const std::string& text) {
        // The table owns its items, and setItem deletes the one it replaces, so refreshing does
        // not pile them up.
        auto* item = new QTableWidgetItem(QString::fromStdString(text));
        g->setItem(r, c, item);
    };
    for (int c = 0; c < 4; ++c)
        put(0, c, header[c]);
    for (size_t i = 0; i < adapters.size(); ++i) {
        const TAdapter& a = adapters[i];
        const int r = static_cast<int>(i) + 1;
        // An inactive adapter is "Unknown" whatever its address. An active one needs both the
        // address prefix and the mask for "True", which also colours its row green.
        const std::string configured = !a.Active ? "Unknown" : (a.Address && a.Mask ? "True" : "False");
        put(r, colName, a.Name);
        put(r, colDescription, a.Description);
        put(r, colActive, a.Active ? "True" : "False");
        put(r, colConfigured, configured);
        const QColor background = configured == "True" ? QColor(0, 255, 0) : QColor(Qt::white);
        for (int c = 0; c < 4; ++c)
            g->item(r, c)->setBackground(background);
    }
    // Every cell up to the new row count has been filled above, so item() is not null here. A
    // widest text of 120 pixels makes a column of 128.
    const QFontMetrics metrics(g->font());
    for (int c = 0; c < 4; ++c) {
        int widest = 0;
        for (int r = 0; r < g->rowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(g->item(r, c)->text()));
        if (widest + 8 > 0) g->setColumnWidth(c, widest + 8);
    }
    if (selected >= 0 && selected < g->rowCount()) g->selectRow(selected);
    tmrUpdate->start();
    FUpdating = false;
}

void TfrmMain::btnActivateClick() {
    const int row = SelectedRow();
    if (row < 0 || !MayChange()) return;
    // Only an inactive adapter needs confirmation; Cancel leaves before anything has been changed.
    if (Cell(row, colActive) == "False" &&
        vcl::MessageDlg("The selected connection appears to be inactive. Do you wish to continue?",
                        vcl::mtConfirmation, vcl::mbOKCancel) != vcl::mrOk)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string name = Cell(row, colName);
    int n = 100;
    // Each round reads a fresh listing, while n keeps its value so that a refused number is not
    // tried twice. The loop ends on any answer but "already exists", or when the numbers run out.
    for (;;) {
        const std::string listing = win::NetConfig().ListAdapters();
        // If the listing already shows the prefix with 100 and 101, n stops at 102.
        while (n <= MaxHostNumber && listing.find(SubnetPrefix + std::to_string(n)) != std::string::npos)
            ++n;
        if (n > MaxHostNumber) {
            vcl::MessageDlg("No free address is left in " + SubnetPrefix + "100 to " + SubnetPrefix +
                                std::to_string(MaxHostNumber) + ".",
                            vcl::mtWarning, {vcl::mbOK});
            break;
        }
        // The adapter's name goes to the backend as one argument; only listed adapters are accepted.
        const std::string out =
            vcl::Trim(win::NetConfig().SetStatic(name, SubnetPrefix + std::to_string(n), kMask));
        ShowOutput(out);
        // The comparison is with the whole trimmed text; this answer means the address is taken,
        // so the next number is tried.
        if (out == "The object already exists.") {
            ++n;
            continue;
        }
        // Empty output is the sign of success. Text that is neither empty nor about the
        // administrator goes only to Memo1.
        if (out.find("administrator") != std::string::npos) {
            vcl::ShowMessage(out);
        } else if (out.empty()) {
            vcl::ShowMessage("The ethernet connection \"" + name +
                             "\" appears to have been configured with success.");
            // This sets a second wait cursor; Qt stacks override cursors, so each restore removes
            // just its own.
            checkForDevice();
        }
        break;
    }
    QApplication::restoreOverrideCursor();
}

// Makes a single attempt and reads the answer as btnActivateClick does: empty text is success and
// leads to a new ping.
void TfrmMain::btnDectivateClick() {
    const int row = SelectedRow();
    if (row < 0 || !MayChange()) return;
    const std::string name = Cell(row, colName);
    const std::string out = vcl::Trim(win::NetConfig().SetAutomatic(name));
    ShowOutput(out);
    if (out.find("administrator") != std::string::npos) {
        vcl::ShowMessage(out);
    } else if (out.empty()) {
        vcl::ShowMessage(
            "The ethernet connection \"" + name +
            "\" appears to have been deconfigured with success. It may now be used as a normal Windows "
            "port.");
        checkForDevice();
    }
}

// CheckRights answers with the reason for a refusal, and empty text means the change may go ahead.
// Both buttons ask before they touch the adapter.
bool TfrmMain::MayChange() {
    const std::string refusal = win::NetConfig().CheckRights();
    if (refusal.empty()) return true;
    ShowOutput(refusal);
    vcl::ShowMessage(refusal);
    return false;
}

void TfrmMain::checkForDevice() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The address may carry a port after a colon, which ping does not take; without a colon find
    // returns npos and the whole text is kept.
    const std::string host = ControllerAddress.substr(0, ControllerAddress.find(':'));
    const std::string out = win::NetConfig().Ping(host, 500);
    ShowOutput(out);
    const auto lines = win::OutputLines(out);
    // The host must follow "Reply from", because Windows also prints such a line, with another
    // address, when a host is unreachable.
    const bool found = std::any_of(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.starts_with("Reply from " + host); });
    if (found) {
        if (showDialog)
            vcl::MessageDlg("Trio Device Found! Press Close to continue.", vcl::mtInformation, {vcl::mbOK});
        Label6->setText("Trio Device found. You may continue.");
        Label2->hide();
    } else {
        if (showDialog) vcl::MessageDlg("Trio Device NOT Found!", vcl::mtWarning, {vcl::mbOK});
        Label6->setText("No Trio Device found. Follow the instructions below.");
        Label2->show();
    }
    SetBar(found);
    showDialog = true;
    QApplication::restoreOverrideCursor();
}

// The form lives on the stack, so its timer and widgets go as soon as the modal run returns; the
// caller learns nothing of the outcome.
void ShowEthernetConfiguration(QWidget* Parent) {
    TfrmMain form(Parent);
    vclui::ShowModal(form);
}
