/*
 * Runs a wizard window that drives a height scan on a connected machine, turns the scanned lines
 * into a mesh and hands that mesh to an editing page. Init must succeed before scanning: it binds
 * the machine to Scanner and loads the stored settings. The page edits hold the settings,
 * TakeSettings copies them into Scanner, and Scanner reports back through callbacks for start and
 * stop, progress, new points and completion. Scanned lines live in Scanner.ScansPoly, the mesh
 * made from them in STLModel, and the copy being edited in WorkingModel. ButtonsEnable matches the
 * buttons to what those hold.
 */
#include "cam/ScanForm.h"

#include "cam/MeshTools.h"
#include "cam/PasswordForm.h"
#include "cam/PolygonUtils.h"
#include "core/FileUtils.h"
#include "core/FormPosSize.h"
#include "core/GLFileSTL_MORVANE.h"
#include "core/GeneralUtils.h"
#include "core/NetUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/app/ErrorBox.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/ShowModal.h"

#include <GL/gl.h>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace vk = vclui::VirtualKeys;

namespace {

// LoadParams and SaveParams both use this ini section; a key must be spelt the same in both, or
// the setting falls back to its default at the next start.
const char* const Section = "Laser";

// Wraps f as a slot. The variadic lambda swallows the signal's arguments, such as the checked flag
// of clicked or the index of activated, so one wrapper fits different signals. The call goes
// through vcl::Guarded because Qt does not support exceptions leaving a slot.
template <class F> auto Handler(F f) {
    return [f](auto&&...) { vcl::Guarded(f); };
}

// Makes a number edit with its limits, step and format. The limits arrive as doubles and are cut
// to int32_t for an integer edit, so fractional limits make no sense there. An empty format leaves
// the edit's own format in place.
TSpinSliderEdit* Edit(QWidget* parent, double lo, double hi, double step, const char* format,
                      TNumberType type = ntFloat) {
    auto* e = new TSpinSliderEdit(parent);
    e->SetNumberType(type);
    if (type == ntFloat) {
        e->SetMinValueFloat(lo);
        e->SetMaxValueFloat(hi);
    } else {
        e->SetMinValue(int32_t(lo));
        e->SetMaxValue(int32_t(hi));
    }
    e->SetIncrement(step);
    if (*format) e->SetFormatString(format);
    return e;
}

std::string U(double v) {
    return FloatToStrU(v, Metric);
}

// Gives null when NetUtil does not exist, so callers must test the result; LoadParams and
// SaveParams then do nothing.
vcl::TMemIniFile* MainIni() {
    return NetUtil != nullptr ? NetUtil->MainIni.get() : nullptr;
}

} // namespace

float ScanLineOpacity(int Line, int Lines) {
    if (Lines <= 1) return 1;
    return std::max(0.02f, float(Line) / float(Lines - 1));
}

// The order matters. BuildEditScene comes first because ScanPoints is added to its scene, the
// controls exist before the Scanner callbacks that write to them, and SetPageTo comes last because
// it touches the pages, the models and ScanPoints. No machine is bound here; that is left to Init.
TScannerForm::TScannerForm(QWidget* Owner) : QWidget(Owner) {
    RegisterSTLVectorFile();
    setObjectName("ScannerForm");
    setWindowTitle("Lumetra");
    TMeshEditorStyle style;
    style.CameraPosition = {0, -100, 20};
    style.LampAbovePosition = {-200, -129, 200};
    style.LampBelowPosition = {300, 300, 200};
    style.CapCaption = "Cap (fill) the cropped region";
    style.OuterCap = false;
    style.LeftDragPans = true;
    BuildEditScene(style);
    ScanPoints = Scene.Objects().AddNewChild<gls::TGLDirectOpenGL>();
    ScanPoints->Name = "ScanPoints";
    ScanPoints->OnRender = [this](void*) { ScanPointsRender(); };
    BuildControls();
    FormPosSize1 = new TFormPosSize(this);

    // FormCreate
    ScanningResolution = 0.5;
    Scanner.OnScanning = [this](void*, bool on) { StartedScan(on); };
    Scanner.OnProgress = [this](void*, double pos, double max) { SetProgress(pos, max); };
    Scanner.OnPointsChanged = [this](void*) {
        ScanPoints->StructureChanged();
        if (SceneViewer) SceneViewer->update();
    };
    // The log lines are sorted into the two memos, with those starting "ScanWidth:" going to
    // DebugMemo, and the log is emptied so the next scan does not repeat them. The undo copy has
    // to be taken before DoSpikes, which changes the lines in place; otherwise Undo could not
    // bring back the raw scan.
    Scanner.OnScanDone = [this](void*) {
        for (const std::string& line : Scanner.DebugLog)
            (line.rfind("ScanWidth:", 0) == 0 ? DebugMemo : LogMemo)
                ->appendPlainText(QString::fromStdString(line));
        Scanner.DebugLog.clear();
        SetUndoScanData();
        DoSpikes();
    };
    Scanner.InitialiseAtoD();
    // Drives the live height reading on the scan page. It is paused while a scan runs, see
    // StartedScan.
    Timer1 = new QTimer(this);
    Timer1->setInterval(350);
    connect(Timer1, &QTimer::timeout, this, Handler([this] { Timer1Timer(); }));
    Timer1->start();
    SetPageTo(piBegin);
}

TScannerForm::~TScannerForm() {
    // Pairs with the WriteComms(66, 1) in Init. FCommsOpen is set just after that call, so a
    // window whose Init failed sends nothing here.
    if (FCommsOpen && theMachine) theMachine->WriteComms(66, 0);
    Timer1->stop();
    // Only settings that were loaded go back: a window that could not start keeps the stored ones.
    SaveParams();
    if (NetUtil != nullptr) NetUtil->UpdateMemINI();
}

// ---- Building --------------------------------------------------------------------------------------------

QToolButton* TScannerForm::ReadPosButton(QWidget* Parent, int Tag) {
    auto* b = new QToolButton(Parent);
    b->setText("<-");
    b->setToolTip("Get current axis position");
    b->setProperty("Tag", Tag);
    ReadPosButts[Tag] = b;
    connect(b, &QToolButton::clicked, this, Handler([this, Tag] { ReadAxisPos(Tag); }));
    return b;
}

// Lays out the wizard column on the left and the 3D viewer on the right. BuildHiddenPanel must run
// here too, since its edits and memos take part in the calculations and the scan log although they
// stay out of sight.
void TScannerForm::BuildControls() {
    auto* top = new QHBoxLayout(this);
    auto* wiz = new QWidget(this);
    wiz->setObjectName("WizPanel");
    wiz->setFixedWidth(340);
    auto* col = new QVBoxLayout(wiz);
    lblTitle = new QLabel(wiz);
    QFont big = lblTitle->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    lblTitle->setFont(big);
    col->addWidget(lblTitle);
    PageControl = new QStackedWidget(wiz);
    // The pages are added to the stack in array order, so a page's stack index equals its
    // TPageIndex value. SetPageTo relies on this when it passes the enum straight to
    // setCurrentIndex.
    Pages[piBegin] = BuildBeginPage();
    Pages[piStartEnd] = BuildStartEndPage();
    Pages[piStartEndCircular] = BuildCircularPage();
    Pages[piDoScan] = BuildScanPage();
    Pages[piEditing] = BuildEditingPage();
    for (QWidget* p : Pages)
        PageControl->addWidget(p);
    col->addWidget(PageControl, 1);
    auto* nav = new QHBoxLayout;
    PrevButt = new QPushButton("< Prev", wiz);
    NextButt = new QPushButton("Next >", wiz);
    nav->addWidget(PrevButt);
    nav->addStretch();
    nav->addWidget(NextButt);
    col->addLayout(nav);
    connect(PrevButt, &QPushButton::clicked, this, Handler([this] { PrevButtClick(); }));
    connect(NextButt, &QPushButton::clicked, this, Handler([this] { NextButtClick(); }));
    top->addWidget(wiz);
    top->addWidget(BuildViewer(this), 1);
    BuildHiddenPanel();
    resize(1000, 720);
    // The filter is put on the window and on the children that exist at this moment, which is why
    // this comes after the building. A widget added later would not pass its keys through
    // eventFilter unless it is given the filter as well.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

QWidget* TScannerForm::BuildBeginPage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    LinearButt = new QRadioButton("Linear", page);
    CircularButt = new QRadioButton("Circular", page);
    LinearButt->setChecked(true);
    // Stays disabled until MachineReady finds a machine with a fourth axis.
    CircularButt->setEnabled(false);
    const char* hint =
        "Choose whether you are scanning across an object (Linear) or scanning around an object "
        "(Circular - requires a 4th axis option)";
    LinearButt->setToolTip(hint);
    CircularButt->setToolTip(hint);
    l->addWidget(LinearButt);
    l->addWidget(CircularButt);
    lblRightClick = new QLabel("(Right click for advanced options)", page);
    l->addWidget(lblRightClick);
    AdvancedPanel = new QWidget(page);
    auto* a = new QGridLayout(AdvancedPanel);
    a->addWidget(new QLabel("Scan Axis", AdvancedPanel), 0, 0);
    ScanAxis = new QComboBox(AdvancedPanel);
    ScanAxis->addItems({"X", "Y"});
    a->addWidget(ScanAxis, 0, 1);
    a->addWidget(new QLabel("mm Per Volt", AdvancedPanel), 1, 0);
    mmPerVolt = Edit(AdvancedPanel, -100, 100, 0.05, "0.000");
    a->addWidget(mmPerVolt, 1, 1);
    AdvancedPanel->hide();
    l->addWidget(AdvancedPanel);
    l->addStretch();
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // LoadParams can restore the axis without raising the wiring message in ScanAxisChange.
    connect(ScanAxis, &QComboBox::activated, this, Handler([this] { ScanAxisChange(); }));
    // Turns mm per volt into mm per count of the reading, with the sign reversed. A setting of 50
    // gives -50 / 6553.5, about -0.00763 mm per count. The new scale also goes straight to
    // Scanner, so the next reading uses it.
    mmPerVolt->OnChange = [this](TSpinSliderLogic*) {
        HeightScale = -mmPerVolt->GetValueFloat() / 6553.5;
        Scanner.Settings.HeightScale = HeightScale;
    };
    // With this policy Qt builds the right-click menu from the page's own actions, so adding
    // AdvancedItem to the page is enough to make it appear.
    page->setContextMenuPolicy(Qt::ActionsContextMenu);
    AdvancedItem = new QAction("Advanced...", page);
    page->addAction(AdvancedItem);
    connect(AdvancedItem, &QAction::triggered, this, Handler([this] { AdvancedClick(); }));
    return page;
}

// Builds one row of label, number edit and "<-" button. OnChange is a pointer to a member, so the
// linear and circular pages share this code and differ just in which summary text they refresh.
TSpinSliderEdit* TScannerForm::PositionRow(QGridLayout* Grid, int Row, QLabel* Label, double Lo, double Hi,
                                           int Tag, void (TScannerForm::*OnChange)()) {
    QWidget* page = Grid->parentWidget();
    Grid->addWidget(Label, Row, 0);
    TSpinSliderEdit* e = Edit(page, Lo, Hi, 5, "0.000");
    Grid->addWidget(e, Row, 1);
    Grid->addWidget(ReadPosButton(page, Tag), Row, 2);
    e->OnChange = [this, OnChange](TSpinSliderLogic*) {
        vcl::Guarded([this, OnChange] { (this->*OnChange)(); });
    };
    return e;
}

// Builds the height offset row and hands the new edit back through Offset; the return value is its
// "< Zero" button. The row below gets the stretch, which pushes the rows to the top, so this must
// be the last row of the grid.
QPushButton* TScannerForm::HeightOffsetRow(QGridLayout* Grid, int Row, TSpinSliderEdit*& Offset) {
    QWidget* page = Grid->parentWidget();
    Grid->addWidget(new QLabel("Laser height offset", page), Row, 0);
    Offset = Edit(page, -10000, 10000, 1, "0.0000");
    Grid->addWidget(Offset, Row, 1);
    auto* zero = new QPushButton("< Zero", page);
    Grid->addWidget(zero, Row, 2);
    // The handler captures this pointer by value, so it works for its own page's edit and does not
    // depend on the Offset parameter after the method has returned.
    TSpinSliderEdit* edit = Offset;
    connect(zero, &QPushButton::clicked, this, Handler([this, edit] { ZeroHeightClick(edit); }));
    Grid->setRowStretch(Row + 1, 1);
    return zero;
}

QWidget* TScannerForm::BuildStartEndPage() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    // The last argument is the tag that ReadAxisPos looks up: 0 to 3 here, 4 to 8 on the circular
    // page.
    auto row = [&](int r, const char* label, int tag) {
        return PositionRow(g, r, new QLabel(label, page), -10000, 10000, tag, &TScannerForm::ScanInfoChange);
    };
    SPStartX = row(0, "Start X", 0);
    SPStartY = row(1, "Start Y", 1);
    SPEndX = row(2, "End X", 2);
    SPEndY = row(3, "End Y", 3);
    HozScanInfo = new QLabel(page);
    g->addWidget(HozScanInfo, 4, 0, 1, 3);
    ZeroLinearButt = HeightOffsetRow(g, 5, spOffsetHeightLinear);
    return page;
}

QWidget* TScannerForm::BuildCircularPage() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    auto row = [&](int r, QLabel* label, double lo, double hi, int tag) {
        return PositionRow(g, r, label, lo, hi, tag, &TScannerForm::spStartXCircularChange);
    };
    spStartXCircular = row(0, new QLabel("Start X", page), -10000, 10000, 4);
    spStartYCircular = row(1, new QLabel("Start Y", page), -10000, 10000, 5);
    spStartAngle = row(2, new QLabel("Start Angle", page), 0, 360, 6);
    // Kept as a member because its text changes with the scan axis. The edit beside it holds the
    // end in Y when Y is the scan axis, in spite of its name.
    lblEndCircular = new QLabel("End X", page);
    spEndXCircular = row(3, lblEndCircular, -10000, 10000, 7);
    spEndAngle = row(4, new QLabel("End Angle", page), 0, 360, 8);
    RotaryPositiveButt = new QRadioButton("Positive", page);
    RotaryNegativeButt = new QRadioButton("Negative", page);
    RotaryPositiveButt->setChecked(true);
    g->addWidget(RotaryPositiveButt, 5, 0);
    g->addWidget(RotaryNegativeButt, 5, 1);
    // The direction changes the angle that is covered, so the summary is worked out again. The
    // clicked signal is not sent by setChecked, so restoring the setting does not come through
    // here.
    for (QRadioButton* b : {RotaryPositiveButt, RotaryNegativeButt})
        connect(b, &QRadioButton::clicked, this, Handler([this] { spStartXCircularChange(); }));
    RotaryScanInfo = new QLabel(page);
    g->addWidget(RotaryScanInfo, 6, 0, 1, 3);
    ZeroCircularButt = HeightOffsetRow(g, 7, spOffsetHeightCircular);
    return page;
}

QWidget* TScannerForm::BuildScanPage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    l->addLayout(g);
    lblStepOver = new QLabel("Step over (mm):", page);
    g->addWidget(lblStepOver, 0, 0);
    SPStepOver = Edit(page, 0.05, 50, 0.05, "0.000");
    g->addWidget(SPStepOver, 0, 1);
    g->addWidget(new QLabel("Scan resolution (mm):", page), 1, 0);
    ScanResolution = Edit(page, 0.001, 20, 0.1, "0.000");
    g->addWidget(ScanResolution, 1, 1);
    lblScanResolution = new QLabel(page);
    g->addWidget(lblScanResolution, 2, 0, 1, 2);
    g->addWidget(new QLabel("Scan feed (mm/min):", page), 3, 0);
    SPFeed = Edit(page, 10, 10000, 5, "0.000");
    g->addWidget(SPFeed, 3, 1);
    lblRecommend = new QLabel(page);
    g->addWidget(lblRecommend, 4, 0, 1, 2);
    // Attached after Edit has set the limits. The handler writes to UseEvery, which
    // BuildHiddenPanel makes later, so ScanResolution must not be changed before the whole window
    // is built.
    ScanResolution->OnChange = [this](TSpinSliderLogic*) {
        vcl::Guarded([this] { ScanResolutionChange(); });
    };

    // SetPageTo shows this band for circular scans alone. The starting values 0 and 100 are not
    // among the stored settings, so they come back with each new window.
    HeightBandPanel = new QWidget(page);
    auto* hb = new QGridLayout(HeightBandPanel);
    hb->addWidget(new QLabel("Min height", HeightBandPanel), 0, 0);
    edtMinimumHeight = Edit(HeightBandPanel, -200, 100, 0.05, "0.000");
    edtMinimumHeight->SetValueFloat(0);
    hb->addWidget(edtMinimumHeight, 0, 1);
    hb->addWidget(new QLabel("Max height", HeightBandPanel), 1, 0);
    edtMaxHeight = Edit(HeightBandPanel, -200, 100, 0.05, "0.000");
    edtMaxHeight->SetValueFloat(100);
    hb->addWidget(edtMaxHeight, 1, 1);
    l->addWidget(HeightBandPanel);

    auto* scanRow = new QHBoxLayout;
    ScanButt = new QPushButton("Scan Now", page);
    StopButt = new QPushButton("STOP", page);
    // Checkable so that the button stays down after the click, showing that a stop was asked for,
    // until StartedScan releases it at the next scan.
    StopButt->setCheckable(true);
    StopButt->hide();
    scanRow->addWidget(ScanButt);
    scanRow->addWidget(StopButt);
    l->addLayout(scanRow);
    connect(ScanButt, &QPushButton::clicked, this, Handler([this] { ScanButtClick(); }));
    connect(StopButt, &QPushButton::clicked, this, Handler([this] { StopButtClick(); }));

    ReadingPanel = new QLabel(page);
    ReadingPanel->setAlignment(Qt::AlignCenter);
    ReadingPanel->setFrameShape(QFrame::Panel);
    l->addWidget(ReadingPanel);
    lblScanning = new QLabel("Scanning", page);
    lblScanning->hide();
    l->addWidget(lblScanning);
    ProgressPanel = new QWidget(page);
    ProgressPanel->setFixedHeight(12);
    // A plain coloured widget serves as the bar; SetProgress sets its width, starting from 0.
    ProgressBar = new QWidget(ProgressPanel);
    ProgressBar->setStyleSheet("background: #2060c0");
    ProgressBar->setGeometry(0, 0, 0, 12);
    ProgressPanel->hide();
    l->addWidget(ProgressPanel);

    MeshBox = new QGroupBox(" Mesh (.STL) ", page);
    auto* mb = new QHBoxLayout(MeshBox);
    LoadButt = new QPushButton("Load", MeshBox);
    LoadButt->setToolTip("Load STL model");
    SaveButt = new QPushButton("Save", MeshBox);
    btnCreateMesh = new QPushButton("Create...", MeshBox);
    btnCreateMesh->setToolTip("Create Mesh from scanned points");
    for (QPushButton* b : {LoadButt, SaveButt, btnCreateMesh})
        mb->addWidget(b);
    l->addWidget(MeshBox);
    PointsBox = new QGroupBox("Points (.ASC)", page);
    auto* pb = new QHBoxLayout(PointsBox);
    btnSaveASC = new QPushButton("Save", PointsBox);
    btnSaveASC->setToolTip("Save .ASC point cloud");
    pb->addWidget(btnSaveASC);
    l->addWidget(PointsBox);
    connect(LoadButt, &QPushButton::clicked, this, Handler([this] { LoadButtClick(); }));
    connect(SaveButt, &QPushButton::clicked, this, Handler([this] { SaveButtClick(); }));
    connect(btnCreateMesh, &QPushButton::clicked, this, Handler([this] { btnCreateMeshClick(); }));
    connect(btnSaveASC, &QPushButton::clicked, this, Handler([this] { btnSaveASCClick(); }));

    // The thinning fields and their button are never shown.
    edtAngleDev = Edit(page, 0, 360, 1, "0.000");
    edtAngleDev->SetValueFloat(0);
    edtAngleDev->setToolTip("Angle Dev");
    edtNRes = Edit(page, 1, 5000, 1, "", ntInteger);
    edtNRes->SetValue(1);
    edtNRes->setToolTip("n*res");
    ThinButt = new QPushButton("Thin", page);
    for (QWidget* w : {static_cast<QWidget*>(edtAngleDev), static_cast<QWidget*>(edtNRes),
                       static_cast<QWidget*>(ThinButt)})
        w->hide();
    connect(ThinButt, &QPushButton::clicked, this, Handler([this] { Button2Click(); }));
    l->addStretch();
    return page;
}

QWidget* TScannerForm::BuildEditingPage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(BuildEditPanel(page), 1);
    EditSaveButt = new QPushButton("Save", page);
    l->addWidget(EditSaveButt);
    // Shares its handler with the Save button of the scan page; SaveButtClick tells them apart by
    // the current page.
    connect(EditSaveButt, &QPushButton::clicked, this, Handler([this] { SaveButtClick(); }));
    return page;
}

// UseEvery is the stored form of the resolution and feeds UseEveryChange, and the two memos
// receive the scanner's log. These controls therefore have to exist even though the panel is
// hidden.
void TScannerForm::BuildHiddenPanel() {
    HiddenPanel = new QWidget(this);
    HiddenPanel->setObjectName("HiddenPanel");
    auto* l = new QVBoxLayout(HiddenPanel);
    edtStepScaling = Edit(HiddenPanel, 0, 10000, 0.1, "0.0000");
    edtStepScaling->SetValueFloat(0);
    edtStepScaling->setEnabled(false);
    edtStepperDivider = Edit(HiddenPanel, 1, 10, 1, "", ntInteger);
    edtStepperDivider->setToolTip("Stepper Divider (1 or 10)");
    UseEvery = Edit(HiddenPanel, 1, 10000, 1, "0.000");
    UseEvery->OnChange = [this](TSpinSliderLogic*) { vcl::Guarded([this] { UseEveryChange(); }); };
    DebugMemo = new QPlainTextEdit(HiddenPanel);
    LogMemo = new QPlainTextEdit(HiddenPanel);
    SpikesButt = new QPushButton("Spikes", HiddenPanel);
    UndoButt = new QPushButton("Undo", HiddenPanel);
    SimplifyButt = new QPushButton("Simplify", HiddenPanel);
    for (QWidget* w : {static_cast<QWidget*>(edtStepScaling), static_cast<QWidget*>(edtStepperDivider),
                       static_cast<QWidget*>(UseEvery), static_cast<QWidget*>(DebugMemo),
                       static_cast<QWidget*>(LogMemo), static_cast<QWidget*>(SpikesButt),
                       static_cast<QWidget*>(UndoButt), static_cast<QWidget*>(SimplifyButt)})
        l->addWidget(w);
    connect(SpikesButt, &QPushButton::clicked, this, Handler([this] { DoSpikes(); }));
    connect(UndoButt, &QPushButton::clicked, this, Handler([this] { UndoButtClick(); }));
    connect(SimplifyButt, &QPushButton::clicked, this, Handler([this] { Button1Click(); }));
    HiddenPanel->hide();
}

// ---- Life ------------------------------------------------------------------------------------------------

bool TScannerForm::MachineReady() {
    Scanner.Machine = theMachine;
    const bool ready = Scanner.MachineReady();
    if (!ready) Scanner.Machine = nullptr;
    CircularButt->setEnabled(ready && theMachine->FFourthAxis());
    return ready;
}

// Without a machine it uses the default held by TScanMachineData, so the resolution and feed
// formulas still have a step count to work with.
double TScannerForm::StepsPerMMX() const {
    return theMachine ? theMachine->MachData().StepsPerMMX : TScanMachineData{}.StepsPerMMX;
}

// Must be called after construction and before scanning. The order matters: fixed defaults first,
// then LoadParams over them, then the step scaling for the loaded axis, and last the resolution
// edit, which shows the value worked out from the loaded "Use Every n". A false result leaves
// FSettingsLoaded unset.
bool TScannerForm::Init() {
    if (!MachineReady()) {
        vcl::ShowMessage("You must be connected to the latest USB NextMove ST control card");
        Timer1->stop(); // the close query: the window stays, unable to scan
        return false;
    }
    theMachine->WriteComms(66, 1);
    FCommsOpen = true;
    LinearButt->setChecked(true);
    // These values survive when there is no ini. With an ini that lacks the keys, the defaults in
    // LoadParams win, for example a step over of 2 in place of 1 and an end Y of 30 in place of
    // 50.
    SPStepOver->SetValueFloat(1);
    SPEndX->SetValueFloat(50);
    SPEndY->SetValueFloat(50);
    SPFeed->SetValueFloat(2500);
    edtAngleDev->SetValueFloat(0);
    Scanner.LastReading = 0;
    LoadParams();
    UpdateStepScaling();
    ScanResolution->SetValueFloat(ScanningResolution);
    ScanResolutionChange();
    SetupScanAxisStuff();
    return true;
}

void TScannerForm::LoadParams() {
    vcl::TMemIniFile* ini = MainIni();
    if (ini == nullptr) return;
    spOffsetHeightLinear->SetValueFloat(ini->ReadFloat(Section, "Height Offset Linear", 0));
    spOffsetHeightCircular->SetValueFloat(ini->ReadFloat(Section, "Height Offset Circular", 0));
    const bool linear = ini->ReadBool(Section, "Linear Mode", true);
    (linear ? LinearButt : CircularButt)->setChecked(true);
    SPStartX->SetValueFloat(ini->ReadFloat(Section, "Linear Start X", 0));
    SPStartY->SetValueFloat(ini->ReadFloat(Section, "Linear Start Y", 0));
    SPEndX->SetValueFloat(ini->ReadFloat(Section, "Linear End X", 50));
    SPEndY->SetValueFloat(ini->ReadFloat(Section, "Linear End Y", 30));
    spStartXCircular->SetValueFloat(ini->ReadFloat(Section, "Circular Start X", 0));
    spStartYCircular->SetValueFloat(ini->ReadFloat(Section, "Circular Start Y", 0));
    spStartAngle->SetValueFloat(ini->ReadFloat(Section, "Circular Start A", 0));
    spEndXCircular->SetValueFloat(ini->ReadFloat(Section, "Circular End X", 50));
    spEndAngle->SetValueFloat(ini->ReadFloat(Section, "Circular End A", 180));
    const bool positive = ini->ReadBool(Section, "Circular Positive", true);
    (positive ? RotaryPositiveButt : RotaryNegativeButt)->setChecked(true);
    SPFeed->SetValueFloat(ini->ReadFloat(Section, "Scan Feed", 2500));
    SPStepOver->SetValueFloat(ini->ReadFloat(Section, "Step Over", 2));
    // The stored value is the sampling count, not the resolution. UseEveryChange is called
    // directly so that ScanningResolution is up to date before Init copies it into the
    // ScanResolution edit.
    UseEvery->SetValueFloat(ini->ReadFloat(Section, "Use Every n", 20));
    UseEveryChange();
    double volts = ini->ReadFloat(Section, "mm Per Volt", 50);
    // Zero would make HeightScale zero and flatten the readings to one height, so it is replaced
    // by the default.
    if (volts == 0) volts = 50;
    mmPerVolt->SetValueFloat(volts);
    // Read back from the edit and not from volts, so the scale matches the value that the user
    // sees there. Timer1Timer and TakeSettings pass it on to Scanner.
    HeightScale = -mmPerVolt->GetValueFloat() / 6553.5;
    Scanner.Settings.Range = ini->ReadInteger(Section, "Analogue Range", 0);
    LastFile = ini->ReadString(Section, "Last File", "");
    // A stored value outside 0 to 2 becomes 0. The list holds just X and Y, so a stored 2 is then
    // cut to index 1.
    int axis = ini->ReadInteger(Section, "Scan Axis", 0);
    if (axis > 2 || axis < 0) axis = 0;
    ScanAxis->setCurrentIndex(std::min(axis, ScanAxis->count() - 1));
    // Set at the very end, so SaveParams cannot write back edits that were filled only in part.
    FSettingsLoaded = true;
}

// Writes the edits to the ini object; the callers follow with NetUtil->UpdateMemINI. The minimum
// and maximum height and the hidden thinning values are not stored.
void TScannerForm::SaveParams() {
    vcl::TMemIniFile* ini = MainIni();
    if (ini == nullptr || !FSettingsLoaded) return;
    ini->WriteFloat(Section, "Height Offset Linear", spOffsetHeightLinear->GetValueFloat());
    ini->WriteFloat(Section, "Height Offset Circular", spOffsetHeightCircular->GetValueFloat());
    ini->WriteBool(Section, "Linear Mode", LinearButt->isChecked());
    ini->WriteFloat(Section, "Linear Start X", SPStartX->GetValueFloat());
    ini->WriteFloat(Section, "Linear Start Y", SPStartY->GetValueFloat());
    ini->WriteFloat(Section, "Linear End X", SPEndX->GetValueFloat());
    ini->WriteFloat(Section, "Linear End Y", SPEndY->GetValueFloat());
    ini->WriteFloat(Section, "Circular Start X", spStartXCircular->GetValueFloat());
    ini->WriteFloat(Section, "Circular Start Y", spStartYCircular->GetValueFloat());
    ini->WriteFloat(Section, "Circular Start A", spStartAngle->GetValueFloat());
    ini->WriteFloat(Section, "Circular End X", spEndXCircular->GetValueFloat());
    ini->WriteFloat(Section, "Circular End A", spEndAngle->GetValueFloat());
    ini->WriteBool(Section, "Circular Positive", RotaryPositiveButt->isChecked());
    ini->WriteFloat(Section, "Scan Feed", SPFeed->GetValueFloat());
    ini->WriteFloat(Section, "Step Over", SPStepOver->GetValueFloat());
    ini->WriteFloat(Section, "Use Every n", UseEvery->GetValueFloat());
    ini->WriteFloat(Section, "mm Per Volt", mmPerVolt->GetValueFloat());
    ini->WriteInteger(Section, "Analogue Range", Scanner.Settings.Range);
    ini->WriteString(Section, "Last File", LastFile);
    ini->WriteInteger(Section, "Scan Axis", ScanAxis->currentIndex());
}

// ---- Pages -----------------------------------------------------------------------------------------------

void TScannerForm::SetPageTo(TPageIndex Page) {
    const TPageIndex from = CurrentPage;
    PageControl->hide();
    CurrentPage = Page;
    PageControl->setCurrentIndex(Page);
    switch (Page) {
    case piBegin:
        lblTitle->setText("Choose Scan Type ...");
        NextButt->show();
        GLGrid->SetVisible(false);
        STLModel->SetVisible(true);
        WorkingModel->SetVisible(false);
        break;
    case piStartEnd:
    case piStartEndCircular:
        lblTitle->setText("Set scanning position ...");
        GLGrid->SetVisible(false);
        // Needed when the user comes back from the scan page, where Next is disabled as long as
        // there is no mesh.
        NextButt->setEnabled(true);
        break;
    case piDoScan: {
        lblTitle->setText("Start Scanning ...");
        const bool circular = CircularButt->isChecked();
        // One edit serves both modes, so a value of 2 means 2 mm between lines in a linear scan
        // and 2 degrees in a circular one.
        lblStepOver->setText(circular ? "Step over (deg):" : "Step over (mm):");
        NextButt->show();
        NextButt->setEnabled(from == piEditing);
        GLGrid->SetVisible(false);
        WorkingModel->SetVisible(false);
        STLModel->SetVisible(true);
        ShowCuttingPlane(false);
        ButtonsEnable();
        HeightBandPanel->setVisible(circular);
        break;
    }
    case piEditing:
        lblTitle->setText("Edit Model ...");
        NextButt->hide();
        GLGrid->SetVisible(true);
        WorkingModel->SetVisible(true);
        STLModel->SetVisible(false);
        // Fills WorkingModel from STLModel on entry, so going back and forward again starts from
        // the unedited mesh.
        InitialiseEditing();
        break;
    }
    PrevButt->setEnabled(Page != piBegin);
    PageControl->show();
    ScanPoints->StructureChanged();
}

// Moves one page forward if the current page allows it. Homing is required first, and the position
// pages go on only if Scanner accepts the limits. The last page has nowhere to go, and its Next
// button is hidden.
void TScannerForm::NextButtClick() {
    switch (CurrentPage) {
    case piBegin:
        if (!theMachine || !theMachine->HasHomed()) {
            vcl::ShowMessage("Please home the machine before continuing !");
            return;
        }
        SetPageTo(CircularButt->isChecked() ? piStartEndCircular : piStartEnd);
        break;
    case piStartEnd:
        // Scanner works from its own copy of the settings, so the edits have to be copied before
        // the limits are checked; otherwise it would judge the previous positions.
        TakeSettings();
        if (Scanner.Machine && Scanner.LimitsLinearOk()) SetPageTo(piDoScan);
        break;
    case piStartEndCircular:
        TakeSettings();
        if (Scanner.Machine && Scanner.LimitsCircularOk()) SetPageTo(piDoScan);
        break;
    case piDoScan:
        SetPageTo(piEditing);
        break;
    case piEditing:
        break;
    }
}

void TScannerForm::PrevButtClick() {
    switch (CurrentPage) {
    case piStartEnd:
    case piStartEndCircular:
        SetPageTo(piBegin);
        break;
    case piDoScan:
        SetPageTo(CircularButt->isChecked() ? piStartEndCircular : piStartEnd);
        break;
    case piEditing:
        // Only this step back asks first, because the edited copy is overwritten the next time the
        // editing page opens. The scanned mesh in STLModel is untouched by the answer.
        if (vcl::MessageDlg("Edited model will now be lost. Are you sure you want to go back to scanning ?",
                            vcl::mtWarning, vcl::mbYesNo) == vcl::mrYes)
            SetPageTo(piDoScan);
        break;
    case piBegin:
        break;
    }
}

// Opens the scan axis and mm per volt settings if the password dialog is accepted. On cancel
// nothing changes and the hint stays visible.
void TScannerForm::AdvancedClick() {
    TPasswordForm dialog(this);
    dialog.expected = TPasswordForm::AdvancedDigest();
    if (vclui::ShowModal(dialog) != QDialog::Accepted) return;
    AdvancedPanel->show();
    lblRightClick->hide();
}

// ---- Controls --------------------------------------------------------------------------------------------

void TScannerForm::ScanInfoChange() {
    const double w = std::fabs(SPEndX->GetValueFloat() - SPStartX->GetValueFloat());
    const double h = std::fabs(SPEndY->GetValueFloat() - SPStartY->GetValueFloat());
    HozScanInfo->setText(QString::fromStdString("Scan Area: X:" + U(w) + " by Y:" + U(h)));
}

// Works out the size of a circular scan. The start comes from the X or Y edit depending on the
// scan axis, while the end has one edit for both. An end angle that is not above the start wraps
// through 360: from 350 to 10 is 10 + 360 - 350 = 20 degrees.
void TScannerForm::spStartXCircularChange() {
    const bool axisY = ScanAxis->currentIndex() == 1;
    const double start = axisY ? spStartYCircular->GetValueFloat() : spStartXCircular->GetValueFloat();
    const double width = std::fabs(spEndXCircular->GetValueFloat() - start);
    const double a0 = spStartAngle->GetValueFloat(), a1 = spEndAngle->GetValueFloat();
    double angle = a1 > a0 ? a1 - a0 : a1 + 360 - a0;
    // The negative direction covers the rest of the circle: for 350 to 10 the positive 20 becomes
    // -(360 - 20) = -340, shown as 340.
    if (RotaryNegativeButt->isChecked()) angle = -(360 - angle);
    double shown = std::fabs(angle);
    // Equal angles mean a full turn. In the positive direction the wrap already gives 360, but in
    // the negative one it gives 0, which is shown as 360 here.
    if (shown == 0) shown = 360;
    RotaryScanInfo->setText(QString::fromStdString(std::string("Scan Area: ") + (axisY ? "Y:" : "X:") +
                                                   U(width) + " by A:" + U(shown)));
}

// Derives the resolution and the highest recommended feed from the sampling count. With 400 steps
// per mm and a count of 20, the resolution is 20 * 10 / 400 = 0.5 mm and the feed 20 * 1000 / 400
// * 60 * 2/3, about 2000 mm/min, capped at the machine's MaxRateX.
void TScannerForm::UseEveryChange() {
    const double every = UseEvery->GetValueFloat();
    const double steps = StepsPerMMX();
    double feed = every * 1000 / steps * 60 * 0.6666666;
    if (theMachine) feed = std::min(feed, theMachine->MachData().MaxRateX);
    lblRecommend->setText(QString::fromStdString("(MAX: " + U(feed) + "mm/min)"));
    // The count is rounded to a whole number, so the resolution moves in steps of 10 / steps. At
    // 400 steps per mm a request for 0.51 mm gives a count of 20.4, rounded to 20, and so 0.5 mm.
    // TakeSettings passes on this value and not the one typed.
    ScanningResolution = std::round(every) * 10 / steps;
    lblScanResolution->setText(QString::fromStdString("= " + U(ScanningResolution) + "mm Resolution"));
}

// The reverse of the formula in UseEveryChange: 0.5 mm at 400 steps per mm gives 0.5 * 400 / 10 =
// 20. The result goes through the UseEvery edit, so its limits of 1 and 10000 bound the resolution
// too.
void TScannerForm::ScanResolutionChange() {
    UseEvery->SetValueFloat(ScanResolution->GetValueFloat() * StepsPerMMX() / 10);
}

// The scaling is cleared, ApplyStepScaling is called for the chosen axis, and the result is read
// back. The copy in StepScaling is needed because TakeSettings writes it into the settings again
// before a scan.
void TScannerForm::UpdateStepScaling() {
    if (!Scanner.Machine) return;
    Scanner.Settings.ScanAxis = ScanAxis->currentIndex();
    Scanner.Settings.StepScaling = 0;
    Scanner.ApplyStepScaling();
    StepScaling = Scanner.Settings.StepScaling;
    edtStepScaling->SetValueFloat(StepScaling);
}

void TScannerForm::ScanAxisChange() {
    UpdateStepScaling();
    if (ScanAxis->currentIndex() != 0)
        vcl::ShowMessage("The capture device must be wired differently to read another scan axis !");
    SetupScanAxisStuff();
}

void TScannerForm::SetupScanAxisStuff() {
    lblEndCircular->setText(ScanAxis->currentIndex() == 1 ? "End Y" : "End X");
    if (CircularButt->isChecked()) spStartXCircularChange();
}

// Turns the last raw reading into a height with the current scale, counted from 32767. A reading
// of 33767 at 50 mm per volt gives 1000 * -0.00763, about -7.63; a reading of 32767 gives 0.
void TScannerForm::ZeroHeightClick(TSpinSliderEdit* Offset) {
    Offset->SetValueFloat((double(Scanner.LastReading) - 32767) * HeightScale);
}

void TScannerForm::ReadAxisPos(int Tag) {
    if (!Scanner.Machine || Tag < 0 || Tag > 8) return;
    const TScanPos p = Scanner.ReadMachPos();
    // The field each "<-" fills and the co-ordinate it takes (3: the rotary axis).
    const struct {
        TSpinSliderEdit* Field;
        size_t Coord;
    } targets[9] = {{SPStartX, 0},         {SPStartY, 1},
                    {SPEndX, 0},           {SPEndY, 1},
                    {spStartXCircular, 0}, {spStartYCircular, 1},
                    {spStartAngle, 3},     {spEndXCircular, ScanAxis->currentIndex() == 1 ? 1u : 0u},
                    {spEndAngle, 3}};
    // The table order is the tag order given when the rows were built. Tag 7 is the shared
    // circular end, so its co-ordinate follows the scan axis in the same way as its label.
    const auto& t = targets[Tag];
    // Without a fourth axis there is no rotary position to read, so the angle edits keep their
    // values.
    if (t.Coord == 3 && !theMachine->FFourthAxis()) return;
    t.Field->SetValueFloat(p[t.Coord]);
}

// The timer is stopped during the reading so that ticks cannot overlap, and it is started again
// afterwards unless a scan has begun. A failed reading leaves the old text on the panel.
void TScannerForm::Timer1Timer() {
    Timer1->stop();
    Scanner.Settings.HeightScale = HeightScale;
    float height = 0;
    if (Scanner.ScanSingleShot(height)) ReadingPanel->setText(QString::fromStdString(U(height)));
    if (!Scanning()) Timer1->start();
}

// ---- Scanning --------------------------------------------------------------------------------------------

void TScannerForm::TakeSettings() {
    TScanSettings& s = Scanner.Settings;
    s.ScanAxis = ScanAxis->currentIndex();
    s.Circular = CircularButt->isChecked();
    s.StepOver = SPStepOver->GetValueFloat();
    s.ScanFeed = SPFeed->GetValueFloat();
    s.ScanResolution = ScanningResolution;
    s.UseEvery = UseEvery->GetValueFloat();
    s.StepScaling = StepScaling;
    s.HeightOffsetLinear = spOffsetHeightLinear->GetValueFloat();
    s.HeightOffsetCircular = spOffsetHeightCircular->GetValueFloat();
    s.MinHeight = edtMinimumHeight->GetValueFloat();
    s.MaxHeight = edtMaxHeight->GetValueFloat();
    s.StartX = SPStartX->GetValueFloat();
    s.StartY = SPStartY->GetValueFloat();
    s.EndX = SPEndX->GetValueFloat();
    s.EndY = SPEndY->GetValueFloat();
    s.CircStartX = spStartXCircular->GetValueFloat();
    s.CircStartY = spStartYCircular->GetValueFloat();
    s.CircEnd = spEndXCircular->GetValueFloat();
    s.StartAngle = spStartAngle->GetValueFloat();
    s.EndAngle = spEndAngle->GetValueFloat();
    s.RotaryPositive = RotaryPositiveButt->isChecked();
    s.HeightScale = HeightScale;
}

// The settings are stored before the scan starts, so they are kept even if the scan does not
// finish. MachineReady then binds the machine again, as theMachine may have changed since Init.
void TScannerForm::ScanButtClick() {
    TakeSettings();
    SaveParams();
    if (NetUtil != nullptr) NetUtil->UpdateMemINI();
    MachineReady();
    Scanner.ScanButtClick();
}

void TScannerForm::StopButtClick() {
    // This sets just a flag for Scanner; the controls change back when Scanner reports the end
    // through OnScanning.
    Scanner.StopDown = true;
    // The click has already toggled the button, so a second click would let it spring up; this
    // holds it down.
    StopButt->setChecked(true);
}

// Switches the window between scanning and idle. Scanner calls it at both ends of a scan, and
// Open3DFile calls it with false to bring the controls to the idle state after a load.
void TScannerForm::StartedScan(bool Scanning) {
    if (Scanning) {
        Timer1->stop();
        StopButt->setChecked(false);
        StopButt->show();
        ReadingPanel->setText("Scan..");
        // a new scan: an empty mesh to build into
        STLModel->MeshObjects.clear();
        // The new object has no triangles yet, so ButtonsEnable still counts the model as having
        // no mesh.
        STLModel->MeshObjects.emplace_back().Mode = gls::momTriangles;
        STLModel->StructureChanged();
        SetProgress(0, 1);
    } else {
        StopButt->hide();
        Timer1->start();
    }
    // At the end these controls are enabled together, and ButtonsEnable below then disables Save
    // where there is nothing to save. That order must stay, or Save would be open with an empty
    // mesh.
    for (QWidget* w :
         {static_cast<QWidget*>(PrevButt), static_cast<QWidget*>(LoadButt), static_cast<QWidget*>(SaveButt),
          static_cast<QWidget*>(ScanResolution), static_cast<QWidget*>(SPStepOver),
          static_cast<QWidget*>(SPFeed), static_cast<QWidget*>(ScanButt), static_cast<QWidget*>(MeshBox),
          static_cast<QWidget*>(PointsBox)})
        w->setEnabled(!Scanning);
    if (Scanning) NextButt->setEnabled(false);
    lblScanning->setVisible(Scanning);
    ProgressPanel->setVisible(Scanning);
    // Shows the points while they arrive. When the scan is over, ButtonsEnable decides again and
    // hides them if a mesh is present.
    ScanPoints->SetVisible(true);
    if (!Scanning) ButtonsEnable();
}

// Scales the bar to the panel: with a panel 300 pixels wide, 5 out of 20 gives 75. A Max of zero
// or less gives an empty bar and avoids the division.
void TScannerForm::SetProgress(double Pos, double Max) {
    const int w = Max > 0 ? int(std::lround(ProgressPanel->width() * Pos / Max)) : 0;
    ProgressBar->setGeometry(0, 0, w, ProgressPanel->height());
}

// For a circular scan the direction of rotation decides and the scan axis plays no part; for a
// linear scan the axis decides.
TScanMeshKind TScannerForm::MeshKind() const {
    if (CircularButt->isChecked())
        return RotaryPositiveButt->isChecked() ? smkRotaryPositive : smkRotaryNegative;
    return ScanAxis->currentIndex() == 1 ? smkLinearY : smkLinearX;
}

// The copy is taken when a scan ends and not before later clean-up steps, so Undo goes back to the
// raw scan however many steps were taken since.
void TScannerForm::SetUndoScanData() {
    ScansPolyCopy.Contours = Scanner.ScansPoly.Contours;
}

// Changes the scanned lines in place and then offers to save them, so a point cloud saved from
// this question has the spikes already removed.
void TScannerForm::DoSpikes() {
    RemoveSpikes(Scanner.ScansPoly);
    AskToSavePointCloud();
    ButtonsEnable();
}

// No and Cancel have the same effect: the points stay in memory and can still be saved with the
// button.
void TScannerForm::AskToSavePointCloud() {
    if (vcl::MessageDlg("Save scanned point cloud data now ?\r\n(Recommended)", vcl::mtConfirmation,
                        vcl::mbYesNoCancel) == vcl::mrYes)
        btnSaveASCClick();
}

void TScannerForm::btnCreateMeshClick() {
    CreateMeshFrom(Scanner.ScansPoly, MeshKind(), *STLModel);
    ButtonsEnable();
}

// The tolerance comes from the hidden angle edit, which starts at 0. Zero skips the simplifying,
// but the mesh is still built again from the current lines.
void TScannerForm::Button1Click() {
    const double tolerance = edtAngleDev->GetValueFloat();
    if (tolerance != 0) {
        for (int32_t i = 0; i < int32_t(Scanner.ScansPoly.Contours.size()); ++i)
            SimplifyContours(Scanner.ScansPoly, i, tolerance);
    }
    btnCreateMeshClick();
}

void TScannerForm::Button2Click() {
    // The distance is a multiple of the resolution: 3 at a resolution of 0.5 mm gives 1.5 mm.
    OptimiseContours(Scanner.ScansPoly, edtNRes->GetValue() * ScanningResolution,
                     edtAngleDev->GetValueFloat());
    btnCreateMeshClick();
}

// The saved lines are copied and not moved, so Undo can be used again. The mesh is rebuilt at
// once, because the old one was made from the changed lines.
void TScannerForm::UndoButtClick() {
    Scanner.ScansPoly.Contours = ScansPolyCopy.Contours;
    Scanner.ScansPoly.StructureChanged();
    btnCreateMeshClick();
}

void TScannerForm::btnSaveASCClick() {
    vcl::TSaveDialog dialog;
    dialog.Title = "Export scanned points as text file";
    dialog.Filter = "ASC point cloud text file (*.ASC)|*.asc";
    dialog.DefaultExt = "asc";
    // Suggests the folder and name of the last model without its extension, so "parts/cup.stl"
    // offers "cup" in "parts", and the default extension asc applies.
    if (!LastFile.empty()) {
        const std::filesystem::path last(LastFile);
        dialog.InitialDir = last.parent_path().string();
        dialog.FileName = last.stem().string();
    }
    if (!dialog.Execute()) return;
    if (!OkToOverwrite(dialog.FileName)) return;
    std::string error;
    // A failed write leaves as an exception with the reason in its text, so the caller does not
    // take the points for saved.
    if (!SavePointCloud(dialog.FileName, Scanner.ScansPoly, &error))
        throw std::runtime_error("Could not write " + dialog.FileName + ": " + error);
}

void TScannerForm::SaveButtClick() {
    // On the scan page the mesh is saved as scanned or loaded; on the editing page the edited copy
    // is saved.
    SaveModelWithDialog(CurrentPage == piDoScan ? *STLModel : *WorkingModel, LastFile);
}

void TScannerForm::LoadButtClick() {
    std::string name;
    if (AskModelFileToOpen(name)) Open3DFile(name);
    // Runs after a failed read as well. Open3DFile has emptied the model by then, so Save and Next
    // have to be disabled.
    ButtonsEnable();
}

// Replaces the scanned mesh with one from a file. A missing file is refused before anything
// changes, but once reading starts the old mesh is gone, even if the read then fails.
void TScannerForm::Open3DFile(const std::string& FileName) {
    if (!std::filesystem::is_regular_file(FileName)) {
        vcl::ShowMessage("File does not exist !");
        return;
    }
    LastFile = FileName;
    STLModel->MeshObjects.clear();
    STLModel->StructureChanged();
    std::string why;
    if (!ReadModelFile(FileName, *STLModel, why)) {
        vcl::ShowMessage("Could not read model from file:\r" + FileName);
        return;
    }
    StartedScan(false);
}

// Call this after the scanned lines or STLModel have changed. Points can be saved or meshed when
// there is at least one line; saving the model and going on to editing need a mesh with triangles.
void TScannerForm::ButtonsEnable() {
    const bool lines = !Scanner.ScansPoly.Contours.empty();
    btnSaveASC->setEnabled(lines);
    btnCreateMesh->setEnabled(lines);
    // Only the first mesh object is tested, and its triangles are counted, because StartedScan
    // leaves an object there that is still empty.
    const bool mesh = !STLModel->MeshObjects.empty() && STLModel->MeshObjects.front().TriangleCount() > 0;
    SaveButt->setEnabled(mesh);
    if (CurrentPage == piDoScan) NextButt->setEnabled(mesh);
    // Points and mesh take turns: once there is a mesh, the points would lie over it.
    ScanPoints->SetVisible(!mesh);
    ScanPoints->StructureChanged();
}

// Works on a copy, so STLModel keeps the mesh as scanned or loaded. The rotations are reset and
// the model centred before Measure and Bake, so both start from the final position.
void TScannerForm::InitialiseEditing() {
    WorkingModel->MeshObjects = STLModel->MeshObjects;
    WorkingModel->ResetRotations();
    Centre3DModel(*WorkingModel, true, true, false);
    WorkingModel->StructureChanged();
    Measure();
    Bake();
}

// Called by the scene to draw the scanned points, with later lines more solid than earlier ones.
// With no lines it returns before touching the OpenGL state.
void TScannerForm::ScanPointsRender() {
    const auto& lines = Scanner.ScansPoly.Contours;
    const int n = int(lines.size());
    if (n == 0) return;
    // With lighting on, OpenGL would ignore glColor, and a bound texture would tint the points.
    // Blending is needed for the alpha from ScanLineOpacity to have an effect.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPointSize(1);
    glBegin(GL_POINTS);
    for (int i = 0; i < n; ++i) {
        glColor4f(1, 1, 1, ScanLineOpacity(i, n));
        const auto& nodes = lines[size_t(i)].Nodes;
        for (int32_t k = 0; k < nodes.Count(); ++k)
            glVertex3f(nodes[k].X, nodes[k].Y, nodes[k].Z);
    }
    glEnd();
}

bool TScannerForm::FormKeyDown(const QKeyEvent& Event) {
    return ToggleWireFrame(*STLModel, Event.modifiers() & Qt::ControlModifier, Event.key());
}

// Sees the events of the window and the children it was installed on. The mouse leaving the viewer
// is noted but still passed on, while a key that FormKeyDown uses is stopped here. Otherwise the
// same key could travel on to a parent widget with the same filter and switch the wire frame a
// second time.
bool TScannerForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == SceneViewer && Event->type() == QEvent::Leave) SceneViewerMouseLeave();
    // key preview: the window sees a key before the control that has the focus
    if (Event->type() == QEvent::KeyPress && FormKeyDown(static_cast<const QKeyEvent&>(*Event))) return true;
    return QWidget::eventFilter(Watched, Event);
}
