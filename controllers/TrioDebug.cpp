/*
 * Shows a Trio controller's live values in five tabs of grids. The constructor builds the grids,
 * FormCreate writes the fixed names into them, and a one-second timer then has the reader of the
 * open tab fetch its values. Each reader goes through the driver's WithControl and writes its
 * cells with Put; a value that cannot be read leaves the old text in place. The name tables below
 * tie rows to controller variables, so their order and length must agree with the grid sizes.
 * ShowTrioDebug makes the window and ties its life to the pointer it returns.
 */
#include "TrioDebug.h"

#include "controllers/ControllerTrioMotion.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/ChildWindows.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The first name is the label in the grid, the second the one asked of the controller; row
// "FELIMIT" reads FE_LIMIT. The 22 entries and a header fill the 23 rows of grdAxisParameters, so
// another entry needs another row there.
constexpr std::array<std::pair<const char*, const char*>, 22> kAxisParameters = {{
    {"ATYPE", "ATYPE"},      {"P_GAIN", "P_GAIN"},     {"I_GAIN", "I_GAIN"},   {"D_GAIN", "D_GAIN"},
    {"OV_GAIN", "OV_GAIN"},  {"VFF_GAIN", "VFF_GAIN"}, {"UNITS", "UNITS"},     {"SPEED", "SPEED"},
    {"ACCEL", "ACCEL"},      {"DECEL", "DECEL"},       {"CREEP", "CREEP"},     {"JOGSPEED", "JOGSPEED"},
    {"FELIMIT", "FE_LIMIT"}, {"DAC", "DAC"},           {"SERVO", "SERVO"},     {"REPDIST", "REP_DIST"},
    {"FWD_IN", "FWD_IN"},    {"REV_IN", "REV_IN"},     {"DAT_IN", "DATUM_IN"}, {"FH_IN", "FH_IN"},
    {"FSLIMIT", "FS_LIMIT"}, {"RSLIMIT", "RS_LIMIT"},
}};
constexpr std::array<const char*, 7> kLiveValues = {"MTYPE", "NTYPE",      "MPOS",   "DPOS",
                                                    "FE",    "AXISSTATUS", "VPSPEED"};
// An entry's place is its TABLE cell less 100: "table_xpos" is entry 10 and labels cell 110.
// Moving an entry would put its name beside another cell's value.
constexpr std::array<const char*, 14> kTables = {
    "table_startingup",    "table_estoppressed", "table_dooropen", "table_guardunlock",
    "table_speedoverride", "table_feedoverride", "table_maxfeed",  "table_speedoutput",
    "table_eventUpdate",   "table_eventHoming",  "table_xpos",     "table_ypos",
    "table_zpos",          "table_idle"};
constexpr std::array<const char*, 7> kMoveData = {"MTYPE", "NTYPE", "MPOS", "DPOS", "FE", "SERVO", "REMAIN"};
// Channel numbers, not rows: channel 32 is shown in row 2.
constexpr std::array<int, 4> kAnalogues = {0, 1, 32, 33};

QTableWidget* Grid(int Rows, int Columns) {
    auto* g = new QTableWidget(Rows, Columns);
    g->verticalHeader()->hide();
    g->horizontalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each cell gets its item now, because Put writes through item(), which returns null for a
    // cell that was never filled.
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            g->setItem(r, c, new QTableWidgetItem);
    return g;
}

void Put(QTableWidget* g, int Row, int Column, const std::string& Text) {
    g->item(Row, Column)->setText(QString::fromStdString(Text));
}

// Rounds to a whole number. A small negative value such as -0.3 prints as "-0" and is returned as
// "0".
std::string Whole(double Value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", Value);
    std::string s = text;
    for (char& c : s)
        if (c == ',') c = '.';
    return s == "-0" ? "0" : s;
}

QWidget* Page(std::initializer_list<QWidget*> Widgets) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (QWidget* w : Widgets)
        layout->addWidget(w);
    return page;
}

} // namespace

TfrmTrioDebug::TfrmTrioDebug(TControllerTrioMotion& Driver, QWidget* Parent)
    : QWidget(Parent), FDriver(Driver) {
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint);
    setWindowTitle("frmTrioDebug");
    resize(517, 552);
    setStyleSheet("TfrmTrioDebug { background: white; }");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    pgcDebug = new QTabWidget;
    strgInputs = Grid(20, 2);
    strgOutputs = Grid(20, 2);
    edtAxis = new QLineEdit("0");
    grdAxisParameters = Grid(23, 2);
    grdAutoAxisParameters = Grid(7, 2);
    strgTables = Grid(14, 2);
    grdMoveData = Grid(8, 4);
    edtWatchdogState = new QLineEdit;
    edtWatchdogState->setReadOnly(true);
    strgAnalogues = Grid(4, 2);
    auto* io = new QWidget;
    auto* ioLayout = new QHBoxLayout(io);
    ioLayout->addWidget(strgInputs);
    ioLayout->addWidget(strgOutputs);
    // Timer1Timer chooses its reader by tab index, so the order of these addTab calls and its
    // cases must change together.
    pgcDebug->addTab(io, "InputsOutputs");
    pgcDebug->addTab(Page({edtAxis, grdAxisParameters, grdAutoAxisParameters}), "Axis Paramters");
    pgcDebug->addTab(Page({strgTables}), "Tables");
    pgcDebug->addTab(Page({new QLabel("WDOG"), edtWatchdogState, grdMoveData}), "Moves");
    pgcDebug->addTab(Page({strgAnalogues}), "Analogues");
    pgcDebug->setCurrentIndex(3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgcDebug);
    FormCreate();
    // Started last, since its tick writes into the grids. As a child of the window the timer goes
    // with it, so the captured pointer stays valid.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

// Needs the grids to exist. grdAxisParameters and grdMoveData keep row 0 for a header, so entry r
// goes to row r + 1; the other grids start at row 0.
void TfrmTrioDebug::FormCreate() {
    Put(grdAxisParameters, 0, 0, "Parameter");
    Put(grdAxisParameters, 0, 1, "Value");
    for (size_t r = 0; r < kAxisParameters.size(); ++r)
        Put(grdAxisParameters, static_cast<int>(r) + 1, 0, kAxisParameters[r].first);
    for (size_t r = 0; r < kLiveValues.size(); ++r)
        Put(grdAutoAxisParameters, static_cast<int>(r), 0, kLiveValues[r]);
    for (size_t r = 0; r < kTables.size(); ++r)
        Put(strgTables, static_cast<int>(r), 0, kTables[r]);
    strgTables->setColumnWidth(0, 150);
    const std::array<const char*, 4> header = {"Parameter", "Axis 0", "Axis 1", "Axis 2"};
    for (size_t c = 0; c < header.size(); ++c)
        Put(grdMoveData, 0, static_cast<int>(c), header[c]);
    for (size_t r = 0; r < kMoveData.size(); ++r)
        Put(grdMoveData, static_cast<int>(r) + 1, 0, kMoveData[r]);
    for (size_t r = 0; r < kAnalogues.size(); ++r)
        Put(strgAnalogues, static_cast<int>(r), 0, std::to_string(kAnalogues[r]));
}

// Only the open tab is read, which keeps the calls to the controller few. The other tabs hold
// their last values until they are opened and the next tick comes.
void TfrmTrioDebug::Timer1Timer() {
    switch (pgcDebug->currentIndex()) {
    case 0:
        updateInputs();
        break;
    case 1:
        GetAxisParameters();
        break;
    case 2:
        GetTables();
        break;
    case 3:
        GetMoveData();
        break;
    case 4:
        GetAnalogues();
        break;
    default:
        break;
    }
}

void TfrmTrioDebug::updateInputs() {
    auto show = [](QTableWidget* g, int32_t bits) {
        for (int n = 0; n < 20; ++n) {
            Put(g, n, 0, std::to_string(n));
            Put(g, n, 1, (bits >> n) & 1 ? "1" : "0");
        }
    };
    int32_t bits = 0;
    if (FDriver.WithControl([&](dev::ITrioPC& c) { return c.In(0, 19, bits); })) show(strgInputs, bits);
    if (FDriver.WithControl([&](dev::ITrioPC& c) { return c.ReadOp(0, 19, bits); })) show(strgOutputs, bits);
}

void TfrmTrioDebug::GetAxisParameters() {
    int32_t axis = 0;
    if (!vcl::TryStrToInt(edtAxis->text().trimmed().toStdString(), axis)) return;
    // Base and the reads that depend on it share one WithControl call, so no other user of the
    // control can change the axis between them. If Base refuses the axis, no variable is read.
    FDriver.WithControl([&](dev::ITrioPC& c) {
        if (!c.Base({axis})) return false;
        double v = 0;
        for (size_t r = 0; r < kAxisParameters.size(); ++r)
            if (c.GetVariable(kAxisParameters[r].second, v))
                Put(grdAxisParameters, static_cast<int>(r) + 1, 1, Whole(v));
        for (size_t r = 0; r < kLiveValues.size(); ++r)
            if (c.GetVariable(kLiveValues[r], v))
                Put(grdAutoAxisParameters, static_cast<int>(r), 1, Whole(v));
        return true;
    });
}

void TfrmTrioDebug::GetTables() {
    std::vector<double> v;
    if (!FDriver.WithControl([&](dev::ITrioPC& c) { return c.GetTable(100, 14, v); })) return;
    // Bounded by both sizes, so an answer of another length neither reads past v nor writes past
    // the 14 rows.
    for (size_t r = 0; r < v.size() && r < kTables.size(); ++r)
        Put(strgTables, static_cast<int>(r), 1, vcl::FloatToStr(v[r]));
}

void TfrmTrioDebug::GetMoveData() {
    // One call covers the whole picture: WDOG, then Base and seven variables for each of three
    // axes, up to 25 requests. Other users of the control wait until it ends.
    FDriver.WithControl([&](dev::ITrioPC& c) {
        double wdog = 0;
        if (c.GetVariable("WDOG", wdog)) {
            // The variable arrives as a double, so it is compared with the middle between 0 and 1.
            const bool on = wdog > 0.5;
            edtWatchdogState->setText(on ? "On" : "Off");
            edtWatchdogState->setStyleSheet(on ? "background: red;" : "background: silver;");
        }
        // Axis 0 goes to column 1, as column 0 holds the names. A refused axis is skipped and the
        // others are still read.
        for (int32_t axis = 0; axis <= 2; ++axis) {
            if (!c.Base({axis})) continue;
            double v = 0;
            for (size_t r = 0; r < kMoveData.size(); ++r)
                if (c.GetVariable(kMoveData[r], v))
                    Put(grdMoveData, static_cast<int>(r) + 1, axis + 1, Whole(v));
        }
        return true;
    });
}

void TfrmTrioDebug::GetAnalogues() {
    // One WithControl call per channel: others can use the control in between, and a channel that
    // fails does not stop the rest.
    for (size_t r = 0; r < kAnalogues.size(); ++r) {
        double v = 0;
        if (FDriver.WithControl([&](dev::ITrioPC& c) { return c.Ain(kAnalogues[r], v); }))
            Put(strgAnalogues, static_cast<int>(r), 1, vcl::FloatToStr(v));
    }
}

// The window holds a reference to the driver, so the returned pointer must be released before the
// driver goes.
std::shared_ptr<void> ShowTrioDebug(TBasicController& Controller) {
    auto* driver = dynamic_cast<TControllerTrioMotion*>(&Controller);
    if (driver == nullptr) return nullptr;
    QPointer<TfrmTrioDebug> window = new TfrmTrioDebug(*driver);
    QPointer<QWidget> frame = PlaceChildWindow(window, MainWindowWithMdi());
    frame->show();
    window->show();
    // The deleter works through QPointers, which turn null once Qt has deleted their object, so a
    // window that is already gone is not deleted twice. The raw pointer it is given is ignored for
    // that reason.
    return std::shared_ptr<void>(window.data(), [window, frame](void*) {
        if (frame)
            delete frame.data();
        else if (window)
            delete window.data();
    });
}
