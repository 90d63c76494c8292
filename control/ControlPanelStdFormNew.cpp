/*
 * Builds the docked control panel and turns its buttons, knobs, tabs and keys into callbacks for
 * the host, while setters bring machine state back to its labels and lamps. The constructor makes
 * the widgets, and Initialise later fills in ranges, stored settings and machine capabilities.
 * Page and jog button changes meet in SetMode, which refuses while a cycle runs. Jog keys come
 * through the event filter to FormKeyDown and StartJog, and a key release, Escape or deactivation
 * of the window stops the motion; CanJog, AlreadyJogging and IncJogging are the flags these steps
 * share.
 */
#include "control/ControlPanelStdFormNew.h"

#include "control/McodeEntry.h"
#include "control/OldGLKnobForm.h"
#include "core/GeneralUtils.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/Spinsld.h"
#include "core/ToolOffsets.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/KeyEvents.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Set by the constructor and cleared by the destructor if it still points to that panel, so a
// newer panel's pointer survives the end of an older one.
TControlPanelStdForm* CPLForm = nullptr;

namespace {

constexpr const char* kSection = "ControlPanel";

// Null while NetUtil or its MainIni is not there. Readers then use built-in defaults and writers
// skip the save, so the pointer is tested at each use.
vcl::TMemIniFile* Ini() {
    return NetUtil != nullptr ? NetUtil->MainIni.get() : nullptr;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString ColorCss(vclui::TColor color) {
    return vclui::ColorToQColor(color).name();
}

QLabel* Lamp(QWidget* parent, const char* name) {
    auto* lamp = new QLabel(parent);
    lamp->setObjectName(name);
    lamp->setFixedSize(12, 12);
    lamp->setStyleSheet("background: red; border-radius: 6px; border: 1px solid #400;");
    return lamp;
}

void PaintLamp(QLabel* lamp, bool green) {
    if (lamp == nullptr) return;
    lamp->setProperty("Green", green);
    lamp->setStyleSheet(green ? "background: #00d000; border-radius: 6px; border: 1px solid #040;"
                              : "background: red; border-radius: 6px; border: 1px solid #400;");
}

QToolButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                    bool checkable) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QLabel* Text(QWidget* parent, const char* name, const QString& text, const QString& hint = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (!hint.isEmpty()) l->setToolTip(hint);
    return l;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The cannot-jog window

TCannotJogDlg::TCannotJogDlg(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle("Operator Error");
    setObjectName("CannotJogDlg");
    auto* layout = new QHBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setStyleSheet("background: yellow;");
    auto* inner = new QHBoxLayout(panel);
    auto* picture = new QLabel(panel);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    MainError = new QLabel(panel);
    MainError->setObjectName("MainError");
    inner->addWidget(picture);
    inner->addWidget(MainError);
    layout->addWidget(panel);
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

// ---------------------------------------------------------------------------------------------------
// Creation

TControlPanelStdForm::TControlPanelStdForm(QWidget* parent) : QDockWidget("Control Panel", parent) {
    CPLForm = this;
    setObjectName("ControlPanelStdForm");
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setProperty("HelpContext", 600);
    Body = new QWidget(this);
    Body->setObjectName("ControlPanelBody");
    Body->setFixedSize(PanelWidth, HeightWithoutFourthAxis);
    auto* layout = new QVBoxLayout(Body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // The builders add their rows to Body's layout from top to bottom, so this order is the order
    // on screen. The layout must exist by now, because they fetch it with an unchecked cast to
    // QVBoxLayout.
    BuildReadouts(Body);
    BuildPages(Body);
    BuildCodeAndStatus(Body);
    BuildFourthAxis(Body);
    setWidget(Body);

    PanelPopup = new QMenu(this);
    connect(PanelPopup->addAction("Set Axis Display Colour"), &QAction::triggered, this,
            [this] { ReadoutPressed(true); });
    connect(PanelPopup->addAction("Set Axis Background Colour"), &QAction::triggered, this,
            [this] { ReadoutPressed(false); });
    DisplayTypeMenu = PanelPopup->addMenu("Display Type");
    DisplayTypeMenu->setObjectName("DisplayTypeMenu");
    connect(DisplayTypeMenu->addAction("Machine"), &QAction::triggered, this, [this] {
        DisplayType = 0;
        ShowReadout();
    });
    connect(DisplayTypeMenu->addAction("Program"), &QAction::triggered, this, [this] {
        DisplayType = 1;
        ShowReadout();
    });
    DisplayTypeMenu->addAction("All")->setEnabled(false);
    Body->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Body, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PanelPopup->popup(Body->mapToGlobal(at)); });

    // Used as a one-shot: it turns itself off at the first tick and then frees the home buttons.
    // MachineConnected starts it.
    waitMachineTimer = std::make_unique<vcl::TTimer>(this);
    waitMachineTimer->SetEnabled(false);
    waitMachineTimer->SetInterval(HomeButtonWait);
    waitMachineTimer->OnTimer = [this](void*) {
        waitMachineTimer->SetEnabled(false);
        EnableHomeButtons();
    };
    CreateKnobs();
    // Key preview: keys the focused control leaves unused pass on to the window, where they are
    // seen once; the key trap hands its keys over at once.
    installEventFilter(this);
    JogTrap->installEventFilter(this);
    PageControl->setCurrentIndex(pgHome);
    // IVHome is among the buttons switched off, so BuildFourthAxis must have run. They stay off
    // until EnableHomeButtons is called.
    DisableHomeButtons();
}

TControlPanelStdForm::~TControlPanelStdForm() {
    Destroying = true;
    if (vcl::TMemIniFile* ini = Ini()) {
        // The feed is stored in millimetres whatever the unit in use: 10 inches become 254, and
        // Initialise divides 254 by 25.4 to get 10 back. Inch values are rounded to a whole
        // millimetre on the way.
        const double feed = FUnits == Inch ? std::round(FContValue * 25.4) : FContValue;
        ini->WriteInteger(kSection, "LastFeed", static_cast<int32_t>(std::lround(feed)));
        ini->WriteInteger(kSection, "PosDisplayType", DisplayType);
    }
    CannotJogDlg.reset();
    if (CPLForm == this) CPLForm = nullptr;
}

void TControlPanelStdForm::BuildReadouts(QWidget* parent) {
    auto* row = new QHBoxLayout;
    auto* stack = new QWidget(parent);
    stack->setFixedSize(150, 74);
    const char* letters[] = {"X", "Y", "Z"};
    for (int which = 0; which < 2; ++which) {
        auto* panel = new QFrame(stack);
        panel->setObjectName(which == 0 ? "MachinePanel" : "ProgramPanel");
        panel->setGeometry(0, 0, 150, 74);
        auto* grid = new QGridLayout(panel);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setVerticalSpacing(0);
        auto* title = Text(panel, "", which == 0 ? "Machine Position" : "Program Position");
        grid->addWidget(title, 0, 0, 1, 2);
        // AxisCaptions holds three labels per panel: the title takes the place of the X letter,
        // and Y and Z follow. For the program panel these are indexes 3, 4 and 5.
        AxisCaptions[static_cast<size_t>(which * 3)] = title;
        for (int a = 0; a < 3; ++a) {
            auto* letter = Text(panel, "", letters[a]);
            auto* value = Text(panel, "", "0.000");
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            QFont f = value->font();
            f.setBold(true);
            f.setPointSize(11);
            value->setFont(f);
            letter->setFont(f);
            grid->addWidget(letter, a + 1, 0);
            grid->addWidget(value, a + 1, 1);
            (which == 0 ? MachValue : ProgValue)[static_cast<size_t>(a)] = value;
            if (a > 0) AxisCaptions[static_cast<size_t>(which * 3 + a)] = letter;
        }
        auto* cycle = Text(panel, which == 0 ? "MachCycleLabel" : "ProgCycleLabel", "");
        cycle->hide();
        grid->addWidget(cycle, 0, 1, Qt::AlignRight);
        (which == 0 ? MachCycleLabel : ProgCycleLabel) = cycle;
        (which == 0 ? MachinePanel : ProgramPanel) = panel;
        panel->installEventFilter(this);
    }
    row->addWidget(stack);
    auto* column = new QVBoxLayout;
    View_Coords =
        Button(parent, "View_Coords", "Coords", "Switch between machine and program position display", true);
    TChangeButt = Button(parent, "TChangeButt", "Tool", "Perform a tool change", false);
    TChangeButt->hide();
    ToolPopup = new QMenu(TChangeButt);
    Coolant = Button(parent, "Coolant", "Coolant", "Turn Coolant on or Off", true);
    Coolant->hide();
    Mcode_but = Button(parent, "Mcode_but", "M code", "Perform M code Functions", false);
    Mcode_popup = new QMenu(Mcode_but);
    Mcode_but->setMenu(Mcode_popup);
    Mcode_but->setPopupMode(QToolButton::InstantPopup);
    // The menu is built at its first opening, and Initialise builds it too; BuildMcodeMenu clears
    // it first, so the second build adds no duplicates.
    connect(Mcode_popup, &QMenu::aboutToShow, this, [this] {
        if (FirstMCodePopup) BuildMcodeMenu();
        FirstMCodePopup = false;
    });
    connect(View_Coords, &QToolButton::clicked, this, [this] { CoordButtonClick(); });
    connect(TChangeButt, &QToolButton::clicked, this, [this] { ToolChangeClick(); });
    connect(Coolant, &QToolButton::clicked, this, [this] { CoolantClick(); });
    for (QToolButton* b : {View_Coords, TChangeButt, Coolant, Mcode_but}) {
        b->setFixedWidth(66);
        column->addWidget(b);
    }
    column->addStretch();
    row->addLayout(column);
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(row);
}

void TControlPanelStdForm::BuildPages(QWidget* parent) {
    PageControl = new QTabWidget(parent);
    PageControl->setObjectName("PageControl");
    PageControl->setFixedHeight(150);
    // The order must match TPage, because the index serves as page number, tab index and Tag
    // alike: "Auto" is index 2 and must equal pgAuto.
    const char* names[] = {"Home", "Jog", "Auto", "MDI"};
    for (int i = 0; i < 4; ++i) {
        Pages[static_cast<size_t>(i)] = new QWidget(PageControl);
        Pages[static_cast<size_t>(i)]->setObjectName(names[i]);
        Pages[static_cast<size_t>(i)]->setProperty("Tag", i);
        PageControl->addTab(Pages[static_cast<size_t>(i)], names[i]);
    }

    // Home.
    QWidget* home = Pages[pgHome];
    auto* hg = new QGridLayout(home);
    SecretHome = new QFrame(home);
    SecretHome->setObjectName("SecretHome");
    SecretHome->setFixedSize(27, 37);
    SecretHome->installEventFilter(this);
    XShape = Lamp(home, "XShape");
    YShape = Lamp(home, "YShape");
    ZShape = Lamp(home, "ZShape");
    XHome = new QPushButton("X Home", home);
    XHome->setToolTip("Home the X Axis");
    YHome = new QPushButton("Y Home", home);
    YHome->setToolTip("Home the Y axis");
    ZHome = new QPushButton("Z Home", home);
    ZHome->setToolTip("Home the Z axis");
    BothHome = new QPushButton("Home All", home);
    BothHome->setToolTip("Home all axes");
    const char* switches[] = {"X", "Y", "Z"};
    QLabel* lamps[] = {XShape, YShape, ZShape};
    QPushButton* homes[] = {XHome, YHome, ZHome};
    for (int a = 0; a < 3; ++a) {
        HomeSwitch[static_cast<size_t>(a)] = Text(home, "", switches[a]);
        HomeSwitch[static_cast<size_t>(a)]->hide();
        hg->addWidget(lamps[a], a, 1);
        hg->addWidget(homes[a], a, 2);
        hg->addWidget(HomeSwitch[static_cast<size_t>(a)], a, 3);
    }
    hg->addWidget(SecretHome, 0, 0, 2, 1);
    hg->addWidget(BothHome, 3, 1, 1, 3);
    const std::pair<QPushButton*, int32_t> homeAxes[] = {
        {XHome, axis_X}, {YHome, axis_Y}, {ZHome, axis_Z}, {BothHome, axis_XYZ}};
    for (auto [button, axis] : homeAxes) {
        button->setProperty("Tag", axis);
        // Switched off before the callback, so a second press cannot ask for another homing while
        // the first is being handled. The capture axis = axis copies the structured binding into
        // the lambda.
        connect(button, &QPushButton::released, this, [this, axis = axis] {
            DisableHomeButtons();
            if (FHomeClick) FHomeClick(this, axis);
        });
    }

    // Jog.
    QWidget* jog = Pages[pgJog];
    auto* jg = new QGridLayout(jog);
    jg->setContentsMargins(2, 2, 2, 2);
    // Holds the keyboard focus on the jog page: jog keys act while it has the focus, and
    // FormKeyDown clears its text before it looks for a jog.
    JogTrap = new QLineEdit(jog);
    JogTrap->setObjectName("JogTrap");
    JogTrap->setFixedSize(16, 16);
    Speed_button = Button(jog, "Speed_button", "Spindle", "", true);
    connect(Speed_button, &QToolButton::clicked, this, [this](bool down) { SpindleButtonClick(down); });
    jog_button = Button(jog, "jog_button", "Inc", "", true);
    connect(jog_button, &QToolButton::clicked, this, [this] { JogButtonClick(); });
    XHW = Button(jog, "XHW", "X", "", true);
    YHW = Button(jog, "YHW", "Y", "", true);
    ZHW = Button(jog, "ZHW", "Z", "", true);
    // X is chosen from the start and auto-exclusion keeps one of the three down, so JogPageMode
    // finds an axis when it tests Z, then Y, and takes X otherwise.
    XHW->setChecked(true);
    for (QToolButton* hw : {XHW, YHW, ZHW}) {
        hw->setAutoExclusive(true);
        hw->hide();
        connect(hw, &QToolButton::clicked, this, [this] {
            CloseCannotJog();
            SetMode(JogPageMode());
        });
    }
    RedLamp = Lamp(jog, "RedLamp");
    GreenLamp = Lamp(jog, "GreenLamp");
    // PaintLamp is called for the Green property; its red look is then replaced by dark grey,
    // which stands for an unlit lamp beside the red one.
    PaintLamp(GreenLamp, false);
    GreenLamp->setStyleSheet("background: #303030; border-radius: 6px;");
    JogFeedKnob = new QWidget(jog);
    JogFeedKnob->setObjectName("JogFeedKnob");
    JogFeedKnob->setFixedSize(69, 70);
    SpindleSpeed = new QWidget(jog);
    SpindleSpeed->setObjectName("SpindleSpeed");
    SpindleSpeed->setFixedSize(69, 70);
    jg->addWidget(Text(jog, "", "JOG"), 0, 0);
    jg->addWidget(RedLamp, 0, 1);
    jg->addWidget(GreenLamp, 0, 2);
    jg->addWidget(JogTrap, 0, 3);
    jg->addWidget(jog_button, 1, 0);
    jg->addWidget(Speed_button, 2, 0);
    auto* hwRow = new QHBoxLayout;
    for (QToolButton* hw : {XHW, YHW, ZHW})
        hwRow->addWidget(hw);
    jg->addLayout(hwRow, 3, 0, 1, 4);
    jg->addWidget(JogFeedKnob, 1, 1, 2, 2);
    jg->addWidget(SpindleSpeed, 1, 3, 2, 2);

    // Auto.
    QWidget* autoPage = Pages[pgAuto];
    auto* ag = new QVBoxLayout(autoPage);
    Turbo = Button(autoPage, "Turbo", "Turbo", "Turbo Mode", true);
    Turbo->setFixedSize(72, 50);
    Turbo->hide();
    connect(Turbo, &QToolButton::clicked, this, [this](bool down) {
        if (OnTurbo) OnTurbo(down);
    });
    MaterialOverride =
        Button(autoPage, "MaterialOverride", "Material",
               "Material Override Mode - Automatically adjust program for different materials", true);
    connect(MaterialOverride, &QToolButton::clicked, this, [this] {
        if (OnMaterialChange) OnMaterialChange();
    });
    MaterialPanel = new QWidget(autoPage);
    MaterialPanel->setObjectName("MaterialPanel");
    auto* mg = new QGridLayout(MaterialPanel);
    mg->setContentsMargins(0, 0, 0, 0);
    MaterialSelector = new QComboBox(MaterialPanel);
    MaterialSelector->setObjectName("MaterialSelector");
    // activated comes from a choice by the user, not from code that sets the index, so filling the
    // list does not call back.
    connect(MaterialSelector, &QComboBox::activated, this, [this] {
        if (OnMaterialChange) OnMaterialChange();
    });
    MatFeed = Text(MaterialPanel, "MatFeed", "");
    MatSpeed = Text(MaterialPanel, "MatSpeed", "");
    mg->addWidget(Text(MaterialPanel, "", "Choose Material:"), 0, 0, 1, 2);
    mg->addWidget(MaterialSelector, 1, 0, 1, 2);
    mg->addWidget(Text(MaterialPanel, "", "Feed"), 2, 0);
    mg->addWidget(MatFeed, 2, 1);
    mg->addWidget(Text(MaterialPanel, "", "Speed"), 3, 0);
    mg->addWidget(MatSpeed, 3, 1);
    MaterialPanel->hide();
    auto* autoRow = new QHBoxLayout;
    autoRow->addWidget(Turbo);
    autoRow->addWidget(MaterialOverride);
    ag->addLayout(autoRow);
    ag->addWidget(MaterialPanel);
    ag->addStretch();

    // MDI.
    OverRidePanel = new QWidget(Pages[pgMDI]);
    OverRidePanel->setObjectName("OverRidePanel");
    auto* og = new QVBoxLayout(Pages[pgMDI]);
    og->setContentsMargins(0, 0, 0, 0);
    og->addWidget(OverRidePanel);

    for (int i = pgJog; i <= pgMDI; ++i)
        SetPageVisible(static_cast<TPage>(i), false);
    // Connected after the tabs were added and hidden, so that building the pages does not reach
    // PageChanged and send a mode to the host.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });
    PageControl->tabBar()->installEventFilter(this);
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(PageControl);

    // Override knob hosts.
    auto* knobs = new QHBoxLayout;
    FeedKnob = new QWidget(parent);
    FeedKnob->setObjectName("FeedKnob");
    SpeedKnob = new QWidget(parent);
    SpeedKnob->setObjectName("SpeedKnob");
    auto* feedColumn = new QVBoxLayout;
    auto* speedColumn = new QVBoxLayout;
    for (QWidget* host : {FeedKnob, SpeedKnob})
        host->setFixedSize(69, 70);
    feedColumn->addWidget(Text(parent, "", "Feed"), 0, Qt::AlignHCenter);
    feedColumn->addWidget(FeedKnob);
    SpeedKnobCaption = Text(parent, "", "Spindle");
    speedColumn->addWidget(SpeedKnobCaption, 0, Qt::AlignHCenter);
    speedColumn->addWidget(SpeedKnob);
    knobs->addLayout(feedColumn);
    knobs->addLayout(speedColumn);
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(knobs);
}

void TControlPanelStdForm::BuildCodeAndStatus(QWidget* parent) {
    auto* row = new QHBoxLayout;
    CodePanel = new QFrame(parent);
    CodePanel->setObjectName("CodePanel");
    auto* cg = new QGridLayout(CodePanel);
    cg->setContentsMargins(3, 1, 3, 1);
    cg->setVerticalSpacing(0);
    SpindleLamp = Lamp(CodePanel, "SpindleLamp");
    SpindleLamp->hide();
    McodeDisp = Text(CodePanel, "McodeDisp", "M: ");
    HCodeDisp = Text(CodePanel, "HCodeDisp", "H: ");
    DCodeDisp = Text(CodePanel, "DCodeDisp", "D: ");
    StatusTool = Text(CodePanel, "StatusTool", "T: ");
    cg->addWidget(Text(CodePanel, "", "   Spindle:"), 0, 0);
    cg->addWidget(SpindleLamp, 0, 1);
    cg->addWidget(McodeDisp, 1, 0);
    cg->addWidget(StatusTool, 1, 1);
    cg->addWidget(HCodeDisp, 2, 0);
    cg->addWidget(DCodeDisp, 2, 1);
    LimitPanel = new QFrame(parent);
    LimitPanel->setObjectName("LimitPanel");
    auto* lg = new QGridLayout(LimitPanel);
    lg->setContentsMargins(2, 1, 2, 1);
    const char* axes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 6; ++i) {
        // Even numbers are the plus side and i / 2 is the axis: i = 3 is Y-, put in row 1, column
        // 1.
        const bool plus = i % 2 == 0;
        auto* pic = Text(LimitPanel, "", QString("%1%2").arg(axes[i / 2]).arg(plus ? "+" : "-"),
                         QString("%1 %2 Limit Reached").arg(axes[i / 2]).arg(plus ? "Positive" : "Negative"));
        pic->setStyleSheet("color: red; font-weight: bold;");
        pic->hide();
        LimitPics[static_cast<size_t>(i)] = pic;
        lg->addWidget(pic, i / 2, i % 2);
    }
    row->addWidget(CodePanel, 3);
    row->addWidget(LimitPanel, 1);
    auto* layout = static_cast<QVBoxLayout*>(parent->layout());
    layout->addLayout(row);

    MessageLabel = Text(parent, "MessageLabel", "");
    MessageLabel->setStyleSheet("color: red;");
    MessageLabel->setWordWrap(true);
    MessageLabel->hide();
    layout->addWidget(MessageLabel);
    auto* status = new QGridLayout;
    status->setVerticalSpacing(0);
    MachStatusBar = Text(parent, "MachStatusBar", "Initialising . . .", "Machine Status");
    StatusFeed = Text(parent, "StatusFeed", "F:", "Current Programmed Feedrate");
    StatusSpeed = Text(parent, "StatusSpeed", "S:", "Current Programmed Spindle Speed");
    ActFeed = Text(parent, "ActFeed", "F:", "Current Actual Feedrate");
    ActSpeed = Text(parent, "ActSpeed", "S:", "Current Actual Spindle Speed");
    status->addWidget(Text(parent, "", "Status:"), 0, 0);
    status->addWidget(MachStatusBar, 0, 1, 1, 2);
    status->addWidget(Text(parent, "", "  Prog:"), 1, 0);
    status->addWidget(StatusFeed, 1, 1);
    status->addWidget(StatusSpeed, 1, 2);
    status->addWidget(Text(parent, "", "Actual:"), 2, 0);
    status->addWidget(ActFeed, 2, 1);
    status->addWidget(ActSpeed, 2, 2);
    layout->addLayout(status);
}

void TControlPanelStdForm::BuildFourthAxis(QWidget* parent) {
    FourthAxisPanel = new QFrame(parent);
    FourthAxisPanel->setObjectName("FourthAxisPanel");
    auto* g = new QGridLayout(FourthAxisPanel);
    g->setContentsMargins(2, 2, 2, 2);
    IVShape = Lamp(FourthAxisPanel, "IVShape");
    IVLetter = Text(FourthAxisPanel, "IVLetter", "IV");
    IVLetter2 = Text(FourthAxisPanel, "IVLetter2", "IV");
    IVValue1 = Text(FourthAxisPanel, "IVValue1", "0.000");
    IVValue2 = Text(FourthAxisPanel, "IVValue2", "0.000");
    IVDegree = Text(FourthAxisPanel, "IVDegree", QString::fromUtf8("\u00B0"));
    auto* readout = new QFrame(FourthAxisPanel);
    // SetReadoutColors looks this frame up by its name and uses the result unchecked, so the two
    // names must stay equal.
    readout->setObjectName("IVReadout");
    auto* rg = new QHBoxLayout(readout);
    rg->setContentsMargins(2, 0, 2, 0);
    rg->addWidget(IVLetter);
    rg->addWidget(IVValue1);
    rg->addWidget(IVValue2);
    rg->addWidget(IVDegree);
    IVOffsetButt = new QPushButton("IV Offset", FourthAxisPanel);
    IVOffset = new TSpinSliderEdit(FourthAxisPanel);
    IVOffset->setObjectName("IVOffset");
    IVOffset->SetNumberType(ntFloat);
    IVOffset->SetFormatString("0.000");
    IVOffset->SetMinValueFloat(-9999999);
    IVOffset->SetMaxValueFloat(9999999);
    IVOffset->OnChange = [this](TSpinSliderLogic*) {
        if (OnIVOffsetChange) OnIVOffsetChange();
    };
    IVHome = new QPushButton("IV Home", FourthAxisPanel);
    IVHome->setProperty("Tag", axis_IV);
    connect(IVHome, &QPushButton::released, this, [this] {
        DisableHomeButtons();
        if (FHomeClick) FHomeClick(this, axis_IV);
    });
    connect(IVOffsetButt, &QPushButton::clicked, this, [this] { IVOffsetButtClick(); });
    g->addWidget(IVShape, 0, 0);
    g->addWidget(readout, 0, 1, 1, 3);
    g->addWidget(IVLetter2, 1, 0);
    g->addWidget(IVOffsetButt, 1, 1);
    g->addWidget(IVOffset, 1, 2);
    g->addWidget(IVHome, 1, 3);
    // Stays hidden until SetFourthAxis shows it, which also switches Body to its other fixed
    // height to make room.
    FourthAxisPanel->hide();
    auto* layout = static_cast<QVBoxLayout*>(parent->layout());
    layout->addStretch();
    layout->addWidget(FourthAxisPanel);
}

void TControlPanelStdForm::CreateKnobs() {
    FeedKnobber = new TGLKnob(FeedKnob);
    // The Tag tells the receiver of FFeedSpeedChange which knob moved, since one callback serves
    // them: 3 feed override, 6 speed override, 1 jog feed, 4 spindle speed. The jog knob's Tag
    // becomes 7 in incremental mode.
    FeedKnobber->Tag = 3;
    FeedKnobber->SetMin(0);
    FeedKnobber->SetMax(150);
    FeedKnobber->SetIncrement(1);
    FeedKnobber->FDblClickValue = 100;
    SpeedKnobber = new TGLKnob(SpeedKnob);
    SpeedKnobber->Tag = 6;
    JogFeedKnobber = new TGLKnob(JogFeedKnob);
    JogFeedKnobber->Tag = 1;
    JogFeedKnobber->ShowPercent = false;
    SpindleSpeedKnobber = new TGLKnob(SpindleSpeed);
    SpindleSpeedKnobber->Tag = 4;
    SpindleSpeedKnobber->ShowPercent = false;
    // These three go straight to the host, while the jog knob passes through JogKnobChange, which
    // first keeps its value for the mode in force.
    for (TGLKnob* k : {FeedKnobber, SpeedKnobber, SpindleSpeedKnobber})
        k->FOnChange = [this](void* sender) {
            if (FFeedSpeedChange) FFeedSpeedChange(this, static_cast<TGLKnob*>(sender));
        };
    JogFeedKnobber->FOnChange = [this](void* sender) { JogKnobChange(static_cast<TGLKnob*>(sender)); };
}

// ---------------------------------------------------------------------------------------------------
// Operations of the panel logic

void TControlPanelStdForm::Initialise() {
    vcl::TMemIniFile* ini = Ini();
    // Gives the jog knob its range and step from FUnits and FMachData, so both should be set
    // before Initialise. It has to come before the stored feed is put on the knob below.
    SetContMode();
    SetUpSpindleKnob();
    SpeedKnobber->SetMin(50);
    SpeedKnobber->SetMax(120);
    SpeedKnobber->SetBarMin(0);
    SpeedKnobber->SetBarMax(150);
    SpeedKnobber->SetIncrement(1);
    SpeedKnobber->FDblClickValue = 100;
    // Stored in millimetres, so an inch panel divides: the default 500 becomes about 19.7.
    const int32_t lastFeed = ini != nullptr ? ini->ReadInteger(kSection, "LastFeed", 500) : 500;
    FContValue = FUnits == Inch ? lastFeed / 25.4 : lastFeed;
    JogFeedKnobber->SetValue(FContValue);
    DisplayType = ini != nullptr ? ini->ReadInteger(kSection, "PosDisplayType", 0) : 0;
    ShowReadout();
    ToolChangeButton =
        ini != nullptr &&
        vcl::UpperCase(ini->ReadString("Default Settings", "ToolChangeButton", "False")) == "TRUE";
    TChangeButt->setVisible(ToolChangeButton);
    const vclui::TColor back =
        ini != nullptr ? ini->ReadInteger(kSection, "ReadOutPanelColor", 16777215) : vclui::clWhite;
    const vclui::TColor text =
        ini != nullptr ? ini->ReadInteger(kSection, "ReadOutAxesColor", 0) : vclui::clBlack;
    SetReadoutColors(text, back);
    Mcode_but->setEnabled(true);
    BuildMcodeMenu();
    const bool ivHome = FMachData != nullptr && FMachData->Machine_Capability.IVHome;
    IVHome->setVisible(ivHome);
    IVShape->setVisible(ivHome);
    const bool feedPot = FMachData != nullptr && FMachData->Machine_Capability.Feed_pot;
    const bool speedPot = FMachData != nullptr && FMachData->Machine_Capability.Speed_Pot;
    // A pot on the machine takes the place of the knob on screen, so the matching knob is
    // disabled. OverrideKey holds back the matching keys in the same case, though there
    // MachineIsreal must be true too.
    FeedKnobber->SetKnobEnabled(!feedPot);
    SpeedKnobber->SetKnobEnabled(!speedPot);
    FInitialised = true;
}

void TControlPanelStdForm::SetUnits(TUnits Units) {
    // The jog knob's range and step are not recomputed here; SetUpJogFeedKnob reads FUnits for
    // that, so a change of unit reaches them with the next SetContMode.
    FUnits = Units;
    JogFeedKnobber->SetUnits(Units);
}

void TControlPanelStdForm::SetToolNumber(int32_t Tool) {
    FToolNumber = Tool;
    StatusTool->setText(QString("T:%1").arg(Tool));
    StatusTool->setToolTip(StatusTool->text());
}

void TControlPanelStdForm::SetCycleState(TCycleState State) {
    // Stored first, because UpdateMachStatus at the end reads it for the status text, and SetMode
    // and PageChanged refuse changes by it.
    FCycleState = State;
    const bool running = State == csRunning;
    MaterialSelector->setEnabled(!running);
    MaterialOverride->setEnabled(!running);
    const char* text = State == csStopped   ? "Stop"
                       : State == csPaused  ? "Pause"
                       : State == csRunning ? "Run"
                       : State == csRewind  ? "Rewind"
                                            : "";
    for (QLabel* label : {MachCycleLabel, ProgCycleLabel}) {
        label->setText(text);
        label->show();
        // repaint draws at once without the event loop, which is what lets the label be seen
        // before it is hidden below.
        label->repaint();
    }
    // The labels flash with the painting above only: running the message queue from here would run
    // the block loop inside the state change that the loop itself may be making.
    for (QLabel* label : {MachCycleLabel, ProgCycleLabel})
        label->hide();
    // The flashed labels are gone at once, so the status line keeps the state in view.
    UpdateMachStatus(FMachStatuses);
}

void TControlPanelStdForm::SetFourthAxis(bool On) {
    FFourthAxis = On;
    FourthAxisPanel->setVisible(On);
    Body->setFixedSize(PanelWidth, On ? HeightWithFourthAxis : HeightWithoutFourthAxis);
}

void TControlPanelStdForm::UpdateMachStatus(const TMachStatuses& Statuses) {
    FMachStatuses = Statuses;
    // Faults add up in the text, while the last style set wins. Guard open with emergency stop
    // gives "Guard Open. Emergency Stop" in black on red.
    QString text, style = "color: green;";
    if (Statuses[stGuardOpen]) {
        text += "Guard Open. ";
        style = "color: red;";
    }
    if (Statuses[stEStopped]) {
        text += "Emergency Stop";
        style = "color: black; background: red;";
    }
    if (Statuses[stLowAirPressure]) {
        text += "Low AIR Press.";
        // Low air must not replace the black on red of an emergency stop, so its own colour is set
        // only without one.
        if (!Statuses[stEStopped]) style = "color: red;";
    }
    // Without a fault the line tells the run's state in the cycle labels' words; "Ready" only while
    // nothing runs (the line said "Ready" through a whole run, so the state was never to be seen).
    if (text.isEmpty())
        text = FCycleState == csRunning ? "Run" : FCycleState == csPaused ? "Pause" : "Ready";
    else
        style += " font-weight: bold;";
    MachStatusBar->setText(text);
    MachStatusBar->setStyleSheet(style);
    MachStatusBar->setToolTip(text);
}

void TControlPanelStdForm::SetJogFeedPosition(int32_t Feed) {
    // In incremental mode the knob holds a step size, not a feed, so a feed from outside is
    // ignored. Feed comes in millimetres: 254 is set as 10 in inch mode.
    if (FIncMode) return;
    JogFeedKnobber->SetValue(FUnits == Inch ? Feed / 25.4 : Feed);
}

void TControlPanelStdForm::SetUpJogFeedKnob() {
    TGLKnob& k = *JogFeedKnobber;
    // Leaves incremental mode before the ranges are set, and Tag 1 marks the value as a continuous
    // feed again.
    k.SetIncMode(false);
    k.Tag = 1;
    const double r = FMachData != nullptr ? FMachData->Feed.RapidFeedJog : 600;
    k.FFineMode = FMachData != nullptr && FMachData->Feed.MMPerStepF * FMachData->Feed.MMPerStepMul >= 100;
    if (FUnits == Metric) {
        k.FloatFormat = false;
        // With a jog rapid of 6000 the step is 30, the range 25 to 6000, and the double click
        // gives round(30) * 100 = 3000, half the maximum.
        k.SetIncrement(r / 200);
        k.SetMin(25);
        k.SetMax(r);
        k.FDblClickValue = std::round(r / 200) * 100;
    } else {
        k.FloatFormat = true;
        // The rapid is in millimetres, so the thresholds are too. At 6000 the step is 1, the
        // maximum 236.2 and the double click round(11.81) * 10 = 120, about half the maximum in
        // round tens.
        k.SetIncrement(r > 3000 ? 1 : r >= 600 ? 0.5 : 0.1);
        k.SetMin(1);
        k.SetMax(r / 25.4);
        k.FDblClickValue = std::round(r / 50.8 / 10) * 10;
    }
    // Last, because the range above must fit the unit before the kept feed is set.
    k.SetValue(FContValue);
}

void TControlPanelStdForm::SetUpSpindleKnob() {
    TGLKnob& k = *SpindleSpeedKnobber;
    const double maxSpeed = FMachData != nullptr ? FMachData->Spindle.Maximum_Speed : 10000;
    const double minSpeed = FMachData != nullptr ? FMachData->Spindle.Minimum_Speed : 0;
    k.SetMin(minSpeed);
    k.SetMax(maxSpeed);
    // The step is a 200th of the maximum: 10000 gives a step of 50 and a double click value of
    // 5000.
    k.SetIncrement(maxSpeed / 200);
    k.FDblClickValue = std::round(maxSpeed / 200) * 100;
}

void TControlPanelStdForm::SetIncMode() {
    FIncMode = true;
    // The button and the knob carry opposite numbers: 1 and 7 here, 7 and 1 in continuous mode.
    // The knob's Tag of 7 marks its value as a step, not a feed, for FFeedSpeedChange.
    jog_button->setProperty("Tag", 1);
    JogFeedKnobber->Tag = 7;
    JogFeedKnobber->FloatFormat = true;
    JogFeedKnobber->SetUnits(FUnits);
    JogFeedKnobber->SetIncMode(true);
}

void TControlPanelStdForm::SetContMode() {
    FIncMode = false;
    jog_button->setProperty("Tag", 7);
    SetUpJogFeedKnob();
}

void TControlPanelStdForm::JogKnobChange(TGLKnob* Knob) {
    // FIncMode decides where the value is kept, so step and feed each survive a change of mode.
    // SetIncMode and SetContMode therefore set the flag before they touch the knob; otherwise a
    // step could land in FContValue.
    if (FIncMode) {
        FIncValue = Knob->Value();
        if (FIncAmountChange) FIncAmountChange(this, FIncValue);
        if (FMachData != nullptr && FMachData->Machine_Capability.HandWheel) SetMode(JogPageMode());
    } else {
        FContValue = Knob->Value();
    }
    if (FFeedSpeedChange) FFeedSpeedChange(this, Knob);
}

void TControlPanelStdForm::EnableHomeButtons() {
    for (QPushButton* b : {XHome, YHome, ZHome, BothHome})
        b->setEnabled(true);
    IVHome->setEnabled(FFourthAxis);
}

void TControlPanelStdForm::DisableHomeButtons() {
    for (QPushButton* b : {XHome, YHome, ZHome, BothHome, IVHome})
        b->setEnabled(false);
}

void TControlPanelStdForm::MachineConnected() {
    // Off and on again, so that the full HomeButtonWait counts from the latest connection and not
    // from an earlier one.
    waitMachineTimer->SetEnabled(false);
    waitMachineTimer->SetEnabled(true);
}

void TControlPanelStdForm::GoneIdle() {
    // An incremental jog sets IncJogging, and FormKeyDown then refuses further jog keys; this call
    // lets the next step start. Escape clears the flag as well.
    IncJogging = false;
}

void TControlPanelStdForm::ShowError(const std::string& Text) {
    MessageLabel->setText(Q(Text));
    MessageLabel->setToolTip(Q(Text));
    MessageLabel->setVisible(!Text.empty());
}

void TControlPanelStdForm::SortOutPanels() {
    const TPage page = CurrentPage();
    Mcode_but->setEnabled(page != pgAuto);
    Coolant->setVisible(page != pgHome);
}

void TControlPanelStdForm::CoordButtonClick() {
    DisplayType = DisplayType == 1 ? 0 : DisplayType + 1;
    ShowReadout();
}

void TControlPanelStdForm::ShowReadout() {
    MachinePanel->setVisible(DisplayType == 0);
    ProgramPanel->setVisible(DisplayType == 1);
    View_Coords->setChecked(DisplayType == 1);
}

void TControlPanelStdForm::FocusWindow() {
    // A hidden panel must not draw the focus to itself. On the jog page the focus goes to JogTrap,
    // because its FocusIn sets CanJog.
    if (!isVisible()) return;
    raise();
    if (CurrentPage() == pgJog)
        JogTrap->setFocus();
    else
        setFocus();
}

void TControlPanelStdForm::SetLamp(int32_t Axis, bool Green) {
    switch (Axis) {
    case axis_X:
        PaintLamp(XShape, Green);
        break;
    case axis_Y:
        PaintLamp(YShape, Green);
        break;
    case axis_Z:
        PaintLamp(ZShape, Green);
        break;
    case axis_IV:
        PaintLamp(IVShape, Green);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Pages and modes

TControlPanelStdForm::TPage TControlPanelStdForm::CurrentPage() const {
    // QTabWidget gives -1 when no tab is current; max turns that into Home, so the result can
    // index Pages.
    return static_cast<TPage>(std::max(0, PageControl->currentIndex()));
}

void TControlPanelStdForm::ShowPage(TPage Page) {
    // setCurrentIndex calls PageChanged at once, and FSettingPage makes that return early. A page
    // set by the program therefore sends no mode to the host.
    FSettingPage = true;
    PageControl->setCurrentIndex(Page);
    FLastPage = Page;
    FSettingPage = false;
}

void TControlPanelStdForm::SetPageVisible(TPage Page, bool Visible) {
    PageControl->setTabVisible(Page, Visible);
}

bool TControlPanelStdForm::PageVisible(TPage Page) const {
    return PageControl->isTabVisible(Page);
}

int32_t TControlPanelStdForm::JogPageMode() const {
    // Button up means continuous jog. With it down, a hand wheel machine gets the mode of the
    // chosen axis and others get incremental jog.
    if (!jog_button->isChecked()) return modeJog;
    if (FMachData != nullptr && FMachData->Machine_Capability.HandWheel)
        return ZHW->isChecked() ? modeHWZ : YHW->isChecked() ? modeHWY : modeHWX;
    return modeIncJog;
}

void TControlPanelStdForm::PageChanged(int Index) {
    if (FSettingPage) return;
    // The tab has already switched when this runs, so it is put back to FLastPage, which still
    // names the page shown before the click.
    if (FCycleState == csRunning) {
        // No page change while a program runs.
        ShowPage(static_cast<TPage>(FLastPage));
        return;
    }
    FLastPage = Index;
    CloseCannotJog();
    setProperty("HelpContext", 601 + Index);
    SetMode(Index == pgJog    ? JogPageMode()
            : Index == pgHome ? modeHome
            : Index == pgAuto ? modeAuto
                              : modeMDI);
}

void TControlPanelStdForm::SetMode(int32_t Mode) {
    if (FCycleState == csRunning) return;
    if (Mode >= 0 && Mode <= 10) FMode = Mode;
    if (FModeClick) FModeClick(this, Mode);
    // The axis buttons show just in the hand wheel modes, which must stay consecutive from modeHWX
    // to modeHWZ for this test.
    const bool handWheel = Mode >= modeHWX && Mode <= modeHWZ;
    for (QToolButton* hw : {XHW, YHW, ZHW})
        hw->setVisible(handWheel);
}

void TControlPanelStdForm::JogButtonClick() {
    // A jog still running is ended before the mode changes under it.
    if (FJogUp) FJogUp(this);
    SetMode(JogPageMode());
}

// ---------------------------------------------------------------------------------------------------
// Buttons

void TControlPanelStdForm::SpindleButtonClick(bool Down) {
    // clicked comes after the button has changed its look, so Down is the wish, not the machine's
    // state. 3 is the M code that starts the spindle and 5 the one that stops it.
    if (Down) {
        // FDoMcode has to have updated the lamp by the time it returns, as the test below reads it
        // at once. setChecked emits no clicked, so raising the button sends no M5.
        if (FDoMcode) FDoMcode(this, 3);
        // The button stays down only while the spindle lamp says the spindle runs.
        if (!SpindleLamp->isVisible()) Speed_button->setChecked(false);
    } else if (FDoMcode) {
        FDoMcode(this, 5);
    }
}

void TControlPanelStdForm::CoolantClick() {
    // CoolantOn holds the state and the button is made to follow it, whatever the click did to it.
    // M8 turns coolant on, M9 off.
    CoolantOn = !CoolantOn;
    Coolant->setChecked(CoolantOn);
    Coolant->setProperty("Picture", CoolantOn ? 6 : 5);
    if (FDoMcode) FDoMcode(this, CoolantOn ? 8 : 9);
}

void TControlPanelStdForm::BuildMcodeMenu() {
    // Clearing deletes the old entries, so a rebuild neither doubles them nor leaves their
    // connections alive.
    Mcode_popup->clear();
    connect(Mcode_popup->addAction("Manual M code entry"), &QAction::triggered, this, [this] {
        const int32_t mcode = AskManualMCode(this);
        if (mcode >= 0 && FDoMcode) FDoMcode(this, mcode);
    });
    if (FMachData == nullptr) return;
    for (int i = 0; i <= Max_M_code; ++i) {
        const TMCodeData& m = FMachData->MCodes[i];
        if (!m.enabled) continue;
        int32_t number = 0;
        // Copy counts from 1, so a name "M08" gives "08" and the number 8; an entry whose name has
        // no number after its first letter gets no menu item.
        if (!vcl::TryStrToInt(vcl::Copy(m.Name, 2, static_cast<int>(m.Name.size())), number)) continue;
        QAction* item = Mcode_popup->addAction(Q(m.Name + " - " + m.Description));
        connect(item, &QAction::triggered, this, [this, number] {
            if (FDoMcode) FDoMcode(this, number);
        });
    }
}

void TControlPanelStdForm::ToolChangeClick() {
    // Rebuilt at each click, because tooling, units and the current tool may have changed since.
    ToolPopup->clear();
    if (FMachineTooling != nullptr) {
        // Tool numbers count from 1 up to and including Count(); numbers without data or with a
        // diameter of 0 are left out of the menu.
        for (int32_t n = 1; n <= FMachineTooling->Count(); ++n) {
            const TToolData* tool = FMachineTooling->GetItemData(n);
            if (tool == nullptr || tool->Diameter() <= 0) continue;
            const std::string diameter = FUnits == Inch ? FloatToStrU(tool->Diameter(), Inch) + "\" "
                                                        : vcl::FloatToStr(tool->Diameter()) + "mm ";
            QAction* item =
                ToolPopup->addAction(Q("T " + std::to_string(n) + " : " + diameter + tool->Description()));
            item->setEnabled(n != FMachineTooling->CurrentIndex());
            connect(item, &QAction::triggered, this, [this, n] { ChooseTool(n); });
        }
    }
    ToolPopup->popup(TChangeButt->mapToGlobal(QPoint(0, TChangeButt->height())));
}

void TControlPanelStdForm::ChooseTool(int32_t Tool) {
    TChangeButt->setDown(false);
    // An answer other than Yes leaves the tool as it is. On Yes the change is made through
    // FMachineTooling alone; the panel's own number waits for SetToolNumber.
    if (vcl::MessageDlg("Are you sure you want to change to Tool: " + std::to_string(Tool) + " ?",
                        vcl::mtConfirmation, vcl::mbYesNo) != vcl::mrYes)
        return;
    if (FMachineTooling != nullptr) FMachineTooling->SetCurrentIndex(Tool);
}

void TControlPanelStdForm::IVOffsetButtClick() {
    // Rounds to four decimals: 12.34567 becomes 123457 / 10000 = 12.3457.
    IVOffset->SetValueFloat(std::round(IVMachValue * 10000) / 10000);
}

// ---------------------------------------------------------------------------------------------------
// Colours

vclui::TColor TControlPanelStdForm::ContrastColor(vclui::TColor Color) {
    // Inverts the 24 colour bits and forces the green byte full, then turns the result left by 4
    // bits. White, 0xFFFFFF, goes to 0, then 0x00FF00, and ends as 0x0FF000.
    const uint32_t c = (~static_cast<uint32_t>(Color) & 0xFFFFFFu) | 0xFF00u;
    return static_cast<vclui::TColor>((c << 4) | (c >> 28));
}

void TControlPanelStdForm::SetReadoutColors(vclui::TColor TextColor, vclui::TColor Back) {
    FTextColor = TextColor;
    FBackColor = Back;
    const QString text = ColorCss(TextColor), back = ColorCss(Back);
    // The background rule is tied to the panel's name, because QLabel is itself a QFrame and a
    // plain QFrame rule would also reach the labels.
    for (QFrame* panel : {MachinePanel, ProgramPanel, CodePanel, LimitPanel})
        panel->setStyleSheet(QString("QFrame#%1 { background: %2; } QLabel { color: %3; }")
                                 .arg(panel->objectName(), back, text));
    FourthAxisPanel->findChild<QFrame*>("IVReadout")
        ->setStyleSheet(QString("background: %1; color: %2;").arg(back, text));
    for (QFrame* panel : {MachinePanel, ProgramPanel, CodePanel, LimitPanel})
        panel->setAutoFillBackground(true);
}

void TControlPanelStdForm::ReadoutPressed(bool RightButton) {
    // The right button picks the text colour and the left the background; the context menu passes
    // true and false for the same two.
    uint32_t color = static_cast<uint32_t>(RightButton ? FTextColor : FBackColor);
    if (!vcl::ChooseColor(color, nullptr, RightButton ? "Axis Display Colour" : "Axis Background Colour"))
        return;
    // Masking keeps the 24 colour bits, as the closeness tests below subtract the values as plain
    // numbers. For text on a white background, 0xFFFFFA differs by 5, less than 10, and is
    // replaced by 0x0FF050.
    auto chosen = static_cast<vclui::TColor>(color & 0xFFFFFFu);
    vcl::TMemIniFile* ini = Ini();
    if (RightButton) {
        // A text colour the background would swallow is replaced by one that stands out.
        if (std::abs(chosen - FBackColor) < 10) chosen = ContrastColor(chosen);
        SetReadoutColors(chosen, FBackColor);
        if (ini != nullptr) ini->WriteInteger(kSection, "ReadOutAxesColor", chosen);
    } else {
        if (std::abs(chosen - FTextColor) < 6) chosen = ContrastColor(chosen);
        SetReadoutColors(FTextColor, chosen);
        if (ini != nullptr) ini->WriteInteger(kSection, "ReadOutPanelColor", chosen);
    }
}

// ---------------------------------------------------------------------------------------------------
// Keys

bool TControlPanelStdForm::OverrideKey(uint16_t Key) {
    if (JogKeyDefinitions == nullptr || Key == 0) return false;
    const TJogKeyDefinitions& keys = *JogKeyDefinitions;
    const bool feedPot = MachineIsreal && FMachData != nullptr && FMachData->Machine_Capability.Feed_pot;
    const bool speedPot = MachineIsreal && FMachData != nullptr && FMachData->Machine_Capability.Speed_Pot;
    if (Key == keys[jFeedUp] || Key == keys[jFeedDown]) {
        // The knob stays put where a pot rules, but the answer is still true, so FormKeyDown does
        // not go on to take the key for a jog key.
        if (!feedPot) FeedKnobber->SetValue(FeedKnobber->Value() + (Key == keys[jFeedUp] ? 5 : -5));
        return true;
    }
    if (Key == keys[jSpeedUp] || Key == keys[jSpeedDown]) {
        if (!speedPot) SpeedKnobber->SetValue(SpeedKnobber->Value() + (Key == keys[jSpeedUp] ? 5 : -5));
        return true;
    }
    return false;
}

void TControlPanelStdForm::FormKeyDown(uint16_t Key, bool AutoRepeat) {
    if (!AutoRepeat) FPressed.insert(Key);
    // Escape stops regardless of CanJog and the other guards below, and clears both flags, so a
    // new jog can start even if GoneIdle did not come.
    if (Key == vclui::VK_ESCAPE && !AutoRepeat) {
        if (FJogDown) FJogDown(this, jStop);
        AlreadyJogging = false;
        IncJogging = false;
    }
    // Called before the repeat test, so that a held override key keeps stepping by 5 while a held
    // jog key does not start again.
    const bool overrideKey = OverrideKey(Key);
    // A held key repeats as release and press pairs: one press is one jog.
    if (AutoRepeat || overrideKey || JogKeyDefinitions == nullptr) return;
    // CanJog asks for the focus on JogTrap, DisableJog shuts out a key that arrives while one is
    // being handled here, and IncJogging waits for the current step to end.
    if (!CanJog || DisableJog || IncJogging) return;
    DisableJog = true;
    JogTrap->clear();
    static constexpr TJogKeys order[] = {jXplus,  jXminus, jYplus,   jYminus,
                                         jZminus, jZplus,  jIVMinus, jIVPlus};
    for (TJogKeys jog : order) {
        const uint16_t key = (*JogKeyDefinitions)[static_cast<size_t>(jog)];
        // 0 marks an entry without a key, so it must not match a Key of 0.
        if (key == 0 || key != Key) continue;
        if (!AlreadyJogging) StartJog(jog, Key);
        break;
    }
    DisableJog = false;
}

void TControlPanelStdForm::StartJog(TJogKeys Jog, uint16_t Key) {
    // With a feed override of 0 the axes would not move, so the window explains it and no flag is
    // set. Activating the main window takes the focus back from the message, so keys still arrive.
    if (FeedKnobber->Value() <= 0) {
        if (!CannotJogDlg) CannotJogDlg = std::make_unique<TCannotJogDlg>(window());
        CannotJogDlg->MainError->setText("Cannot JOG machine - feedrate override is 0% !");
        CannotJogDlg->show();
        if (QWidget* main = window()) main->activateWindow();
        return;
    }
    CloseCannotJog();
    // Both flags are set before FJogDown, because a key release handled inside it runs FormKeyUp,
    // which sets StopJoggingNow and clears AlreadyJogging; set afterwards, they would wipe out
    // that stop.
    AlreadyJogging = true;
    StopJoggingNow = false;
    if (FJogDown) FJogDown(this, Jog);
    IncJogging = FIncMode;
    // A key let go while the jog was starting (or a stop asked meanwhile) stops it at once.
    if (!KeyHeld(Key) || StopJoggingNow) {
        if (FJogUp) FJogUp(this);
        AlreadyJogging = false;
    }
}

void TControlPanelStdForm::FormKeyUp(uint16_t Key, bool AutoRepeat) {
    // Repeats of a held key come with false releases, which must not stop the jog. A real release
    // stops it whichever key it was, so letting go of another key ends the motion too.
    if (AutoRepeat) return;
    FPressed.erase(Key);
    StopJoggingNow = true;
    if (FJogUp) FJogUp(this);
    AlreadyJogging = false;
}

void TControlPanelStdForm::Deactivated() {
    // The release of a held key would go to another window, so the jog is stopped here and
    // FPressed is emptied; CanJog stays false until JogTrapEnter runs again.
    StopJoggingNow = true;
    if (FJogUp) FJogUp(this);
    CanJog = false;
    FPressed.clear();
    GreenLamp->setStyleSheet("background: #303030; border-radius: 6px;");
}

void TControlPanelStdForm::JogTrapEnter() {
    CanJog = true;
    PaintLamp(GreenLamp, true);
}

void TControlPanelStdForm::JogTrapExit() {
    // Bars new jogs without stopping one under way; the key release or Deactivated does that.
    CanJog = false;
    GreenLamp->setStyleSheet("background: #303030; border-radius: 6px;");
}

void TControlPanelStdForm::CloseCannotJog() {
    CannotJogDlg.reset();
}

void TControlPanelStdForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        if (!isActiveWindow()) {
            // AlreadyJogging is asked too, because JogTrap may have lost the focus, and with it
            // CanJog, before the window is deactivated, while the axis still moves.
            if (CanJog || AlreadyJogging) Deactivated();
        } else if (CurrentPage() == pgJog && PageControl->isEnabled()) {
            JogTrap->setFocus();
            // Called directly, since setFocus sends no FocusIn when JogTrap already has the focus.
            JogTrapEnter();
        }
    }
    QDockWidget::changeEvent(event);
}

bool TControlPanelStdForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (watched != this && watched != JogTrap) break;
        auto* key = static_cast<QKeyEvent*>(event);
        const uint16_t vk = vclui::VirtualKeyOf(*key);
        const bool jogKey =
            JogKeyDefinitions != nullptr && vk != 0 &&
            std::find(JogKeyDefinitions->begin(), JogKeyDefinitions->end(), vk) != JogKeyDefinitions->end();
        FormKeyDown(vk, key->isAutoRepeat());
        // true ends the event here: jog keys go no further, and JogTrap passes no key on to its
        // text or to the panel, where it would be handled twice.
        return jogKey || watched == JogTrap;
    }
    case QEvent::KeyRelease: {
        if (watched != this && watched != JogTrap) break;
        auto* key = static_cast<QKeyEvent*>(event);
        FormKeyUp(vclui::VirtualKeyOf(*key), key->isAutoRepeat());
        // A release from JogTrap must not travel up to the panel, where FormKeyUp would run a
        // second time for it.
        return watched == JogTrap;
    }
    case QEvent::FocusIn:
        if (watched == JogTrap) JogTrapEnter();
        break;
    case QEvent::FocusOut:
        if (watched == JogTrap) JogTrapExit();
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == MachinePanel || watched == ProgramPanel) {
            ReadoutPressed(mouse->button() == Qt::RightButton);
            return true;
        }
        // The filter runs before the tab bar sees the press, so CurrentPage is the page shown
        // before the click; on the jog page the focus goes back to JogTrap and jog keys keep
        // working.
        if (watched == PageControl->tabBar() && CurrentPage() == pgJog) JogTrap->setFocus();
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == SecretHome) {
            if (OnSecretHome) OnSecretHome();
            return true;
        }
        break;
    default:
        break;
    }
    return QDockWidget::eventFilter(watched, event);
}
