/*
 * Leads the user through seven pages that turn a Gerber file into a milling and drilling program,
 * beside a 3D preview of the board. The controls write their values into Wizard, which holds the
 * job and does the calculations, while RebuildScene copies its outline, drill groups and billet
 * into the scene. ShowPage is where a page change refreshes buttons, lists and visibility, and
 * Wizard.ToolPathDirty makes the cutter page calculate before it lets the user move on.
 * JobFromControls gathers the final settings, and CreateCNC either writes the program to a file or
 * leaves it in CNCStrings for the caller.
 */
#include "cam/GerberWizForm.h"

#include "core/GeneralUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/StringList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

namespace vk = vclui::VirtualKeys;

// A list of rows placed by hand inside a scroll box, as the drill groups and speeds are.
QWidget* ScrollList(QWidget* parent, QVBoxLayout* layout, const char* Name) {
    // Returns the inner box, not the scroll area, since callers parent their rows to it. The area
    // does not resize the box, so whoever fills it must call resize afterwards or rows below the
    // old height cannot be scrolled to.
    auto* area = new QScrollArea(parent);
    area->setObjectName(QString(Name) + "Scroll");
    area->setMinimumHeight(160);
    auto* box = new QWidget;
    box->setObjectName(Name);
    box->resize(260, 8);
    area->setWidget(box);
    area->setWidgetResizable(false);
    layout->addWidget(area);
    return box;
}

// The decimals are set before the value, because a spin box rounds what it is given to its current
// precision, which is two places by default.
QDoubleSpinBox* RealEdit(QWidget* parent, double lo, double hi, double step, double value) {
    auto* e = new QDoubleSpinBox(parent);
    e->setRange(lo, hi);
    e->setSingleStep(step);
    e->setDecimals(3);
    e->setValue(value);
    return e;
}

// Tool numbers run from 1 to 16 while combo indexes start at 0, so readers of this box add 1 to
// currentIndex and writers subtract 1.
QComboBox* ToolChoice(QWidget* parent) {
    auto* c = new QComboBox(parent);
    for (int i = 1; i <= 16; ++i)
        c->addItem(QString::number(i));
    return c;
}

// Ambient is 30% of the diffuse colour, so a red of 0.890 gives 0.267 and unlit faces keep their
// hue. A transparency of 0 leaves the material's blending untouched.
void AddMaterial(gls::TGLMaterialLibrary& lib, const std::string& name, gls::TColorVector diffuse,
                 float transparency = 0) {
    auto* m = lib.AddTextureMaterial(name);
    m->Material.FrontProperties.Diffuse = diffuse;
    m->Material.FrontProperties.Ambient = {diffuse.X * 0.3f, diffuse.Y * 0.3f, diffuse.Z * 0.3f, 1};
    if (transparency > 0) m->Material.SetTransparency(transparency);
}

} // namespace

// The order of construction matters. BuildScene comes first because the viewer is handed Camera,
// and ShowPage(0) comes last because it touches the buttons, the scene and the viewer. The page
// handlers use NextButt, which is created after the pages, so none of them may fire while the
// pages are being built.
TGWizForm::TGWizForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("PCB Manufacture Wizard");
    BuildScene();
    auto* outer = new QHBoxLayout(this);
    auto* column = new QVBoxLayout;
    outer->addLayout(column);
    Pages = new QStackedWidget(this);
    column->addWidget(Pages);

    // Pages are numbered by the order of these calls, from 0 to 6. ShowPage, NextClick and the
    // Restart button refer to them by number, so inserting or moving a page means changing those
    // numbers too.
    auto page = [&](auto fill) {
        auto* w = new QWidget(Pages);
        auto* l = new QVBoxLayout(w);
        fill(w, l);
        l->addStretch();
        Pages->addWidget(w);
    };
    page([&](QWidget* w, QVBoxLayout* l) {
        auto* read = new QPushButton("Read Gerber File", w);
        l->addWidget(read);
        l->addWidget(
            new QLabel("The file must be an RS-274X Gerber file.\nDrilling is generated automatically.", w));
        connect(read, &QPushButton::clicked, this, [this] {
            vcl::TOpenDialog d;
            d.Filter = "Gerber Files (*.gb?)|*.gb*";
            d.DefaultExt = ".gbr";
            if (d.Execute()) LoadGerber(d.FileName);
        });
    });
    page([&](QWidget* w, QVBoxLayout* l) {
        l->addWidget(new QLabel("Width (X)", w));
        BilletXEdit = RealEdit(w, 0, 2000, 5, 100);
        l->addWidget(BilletXEdit);
        l->addWidget(new QLabel("Height (Y)", w));
        BilletYEdit = RealEdit(w, 0, 2000, 5, 100);
        l->addWidget(BilletYEdit);
        auto* autoSize = new QPushButton("Auto Size", w);
        l->addWidget(autoSize);
        connect(autoSize, &QPushButton::clicked, this, [this] {
            Wizard.AutoSize();
            ShowBillet();
        });
        // Both boxes share one handler that reads both values, so a change to either one recentres
        // the billet on both axes.
        for (QDoubleSpinBox* e : {BilletXEdit, BilletYEdit})
            connect(e, &QDoubleSpinBox::valueChanged, this, [this] {
                // The extents are worked out only if they are not already valid, which spares a
                // pass over the outline on each step of the spin box.
                if (!Wizard.GerberData->ExtentsOK) Wizard.GerberData->GetExtents(Wizard.Circuit);
                const TExtents& x = Wizard.GerberData->Extents;
                Wizard.BilletX = BilletXEdit->value();
                Wizard.BilletY = BilletYEdit->value();
                // Artwork wholly right of the origin gets a billet starting at 0, otherwise the
                // billet starts at the artwork's left edge. With XMin = -10 and a width of 100 the
                // centre is 40, so the billet spans -10 to 90. The Y axis follows the same rule.
                Wizard.BilletCentreX = x.XMin > 0 ? Wizard.BilletX / 2 : x.XMin + Wizard.BilletX / 2;
                Wizard.BilletCentreY = x.YMin > 0 ? Wizard.BilletY / 2 : x.YMin + Wizard.BilletY / 2;
                RebuildScene();
            });
    });
    page([&](QWidget* w, QVBoxLayout* l) {
        ComponentSide = new QRadioButton("Component Side", w);
        SolderSideButt = new QRadioButton("Solder Side", w);
        ComponentSide->setChecked(true);
        l->addWidget(ComponentSide);
        l->addWidget(SolderSideButt);
        l->addWidget(new QLabel("Turn the board:", w));
        TurnChoice = new QComboBox(w);
        TurnChoice->addItems({"Horizontally in the X axis", "Vertically in the Yaxis"});
        TurnChoice->setEnabled(false);
        l->addWidget(TurnChoice);
        // The turn direction matters only for the solder side, so its box follows that button.
        // Index 1, the vertical turn, is passed on as true.
        auto apply = [this] {
            TurnChoice->setEnabled(SolderSideButt->isChecked());
            Wizard.SetSide(SolderSideButt->isChecked(), TurnChoice->currentIndex() == 1);
        };
        // Listening to one radio button is enough: the two exclude each other, so choosing the
        // component side also toggles this one off.
        connect(SolderSideButt, &QRadioButton::toggled, this, apply);
        connect(TurnChoice, &QComboBox::currentIndexChanged, this, apply);
    });
    page([&](QWidget* w, QVBoxLayout* l) {
        l->addWidget(new QLabel("Cutter Diameter", w));
        DiamEdit = RealEdit(w, 0.05, 20, 0.05, 0.25);
        l->addWidget(DiamEdit);
        l->addWidget(new QLabel("Cutting Depth", w));
        DepthEdit = RealEdit(w, 0.03, 10, 0.1, 0.3);
        l->addWidget(DepthEdit);
        l->addWidget(new QLabel("Tool No.", w));
        ToolNo = ToolChoice(w);
        l->addWidget(ToolNo);
        AdditionalPasses = new QCheckBox("Additional isolation gap passes", w);
        l->addWidget(AdditionalPasses);
        l->addWidget(new QLabel("Number of passes", w));
        PassesChoice = new QComboBox(w);
        for (int i = 1; i <= 15; ++i)
            PassesChoice->addItem(QString::number(i));
        l->addWidget(PassesChoice);
        l->addWidget(new QLabel("% of cutter diameter", w));
        PercentChoice = new QComboBox(w);
        for (int i = 1; i <= 9; ++i)
            PercentChoice->addItem(QString::number(i * 10));
        // Index 7 is the entry "80". The handler below passes index + 1, so the wizard receives
        // tenths of the cutter diameter, 8 for 80%.
        PercentChoice->setCurrentIndex(7);
        l->addWidget(PercentChoice);
        l->addWidget(new QLabel("Retract Safe Height", w));
        RetractEdit = RealEdit(w, 0.5, 50, 0.5, 3);
        l->addWidget(RetractEdit);
        Warning = new QLabel("WARNING - Possible isolation problem - cutter too big. ", w);
        Warning->setStyleSheet("color: red");
        Warning->hide();
        l->addWidget(Warning);
        Calculating = new QLabel("Calculating . . . Please wait", w);
        Calculating->setObjectName("Calculating");
        Calculating->setStyleSheet("color: red");
        Calculating->hide();
        l->addWidget(Calculating);
        // Connected after the box got its starting value, so building the page does not run the
        // handler while NextButt is still missing.
        connect(DiamEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
            Wizard.SetCutterDiameter(v);
            NextButt->setText("Calculate...");
        });
        // Any change to the pass settings goes to the wizard as a set. The button asks for a new
        // calculation only if the wizard then reports its path as out of date.
        auto passes = [this] {
            PassesChoice->setEnabled(AdditionalPasses->isChecked());
            PercentChoice->setEnabled(AdditionalPasses->isChecked());
            Wizard.SetPasses(AdditionalPasses->isChecked(), PassesChoice->currentIndex() + 1,
                             PercentChoice->currentIndex() + 1);
            if (Wizard.ToolPathDirty) NextButt->setText("Calculate...");
        };
        connect(AdditionalPasses, &QCheckBox::toggled, this, passes);
        connect(PassesChoice, &QComboBox::currentIndexChanged, this, passes);
        connect(PercentChoice, &QComboBox::currentIndexChanged, this, passes);
        // Disabled by hand to match the unticked check box, rather than by calling the handler,
        // which could reach NextButt before it exists.
        PassesChoice->setEnabled(false);
        PercentChoice->setEnabled(false);
    });
    page([&](QWidget* w, QVBoxLayout* l) {
        DrillBox = ScrollList(w, l, "DrillGroups");
        l->addWidget(new QLabel("Drilling Depth", w));
        DrillDepthEdit = RealEdit(w, 0.03, 10, 0.1, 2);
        l->addWidget(DrillDepthEdit);
        auto* readDrill = new QPushButton("Read Drill File", w);
        auto* autoDrill = new QPushButton("Auto Drill", w);
        // Auto Drill becomes available once a drill file has been chosen, and using it disables it
        // again until another one is read.
        autoDrill->setEnabled(false);
        l->addWidget(readDrill);
        l->addWidget(autoDrill);
        PilotOnly = new QCheckBox("Pilot Drill Only:", w);
        PilotOnly->setChecked(true);
        l->addWidget(PilotOnly);
        PilotToolNo = ToolChoice(w);
        l->addWidget(PilotToolNo);
        connect(readDrill, &QPushButton::clicked, this, [this, autoDrill] {
            vcl::TOpenDialog d;
            d.Filter = "NC Drill Files (*.dr?)|*.dr*";
            // Suggests a drill file next to the artwork with the same base name, so board.gbr
            // leads to board.drl in the same folder.
            const std::filesystem::path g(GerberFile);
            d.InitialDir = g.parent_path().string();
            d.FileName = g.stem().string() + ".drl";
            if (!d.Execute()) return;
            const std::string message = Wizard.LoadDrillFile(d.FileName);
            if (!message.empty()) vcl::ShowMessage(message);
            autoDrill->setEnabled(true);
            RebuildScene();
        });
        connect(autoDrill, &QPushButton::clicked, this, [this, autoDrill] {
            Wizard.AutoDrill();
            autoDrill->setEnabled(false);
            RebuildScene();
        });
    });
    page([&](QWidget* w, QVBoxLayout* l) { SpeedFeedBox = ScrollList(w, l, "SpeedsFeeds"); });
    page([&](QWidget* w, QVBoxLayout* l) {
        CreateCNCButt = new QPushButton("Create CNC", w);
        auto* restart = new QPushButton("Restart", w);
        OutputCutterPath = new QCheckBox("Output cutter path", w);
        OutputDrilling = new QCheckBox("Output drilling operation", w);
        SpotDrill = new QCheckBox("Spot drill all holes", w);
        CutCCW = new QCheckBox("Cut CCW around tracks", w);
        OutputCutterPath->setChecked(true);
        SpotDrill->setChecked(true);
        for (QWidget* x : std::initializer_list<QWidget*>{CreateCNCButt, restart, OutputCutterPath,
                                                          OutputDrilling, SpotDrill, CutCCW})
            l->addWidget(x);
        // A program needs some content, so the create button is enabled only while at least one of
        // the three outputs is ticked.
        for (QCheckBox* c : {OutputCutterPath, OutputDrilling, SpotDrill})
            connect(c, &QCheckBox::toggled, this, [this] {
                CreateCNCButt->setEnabled(OutputCutterPath->isChecked() || OutputDrilling->isChecked() ||
                                          SpotDrill->isChecked());
            });
        // With Cutvane set the first page is 1, the same lower limit that ShowPage uses for the
        // Prev button.
        connect(restart, &QPushButton::clicked, this, [this] { ShowPage(Cutvane ? 1 : 0); });
        connect(CreateCNCButt, &QPushButton::clicked, this, [this] {
            // The empty name tells CreateCNC to keep the program in memory and close the dialog,
            // so no file is asked for.
            if (Cutvane) {
                CreateCNC("");
                return;
            }
            vcl::TSaveDialog d;
            d.Filter = "FNC Files (*.fnc)|*.fnc|All Files (*.*)|*.*";
            d.DefaultExt = ".fnc";
            const std::filesystem::path g(GerberFile);
            d.InitialDir = g.parent_path().string();
            d.FileName = g.stem().string() + ".fnc";
            if (d.Execute()) CreateCNC(d.FileName);
        });
    });

    auto* buttons = new QHBoxLayout;
    PrevButt = new QPushButton("< Prev", this);
    NextButt = new QPushButton("Next >", this);
    buttons->addWidget(PrevButt);
    buttons->addWidget(NextButt);
    column->addLayout(buttons);
    connect(NextButt, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(PrevButt, &QPushButton::clicked, this, [this] { PrevClick(); });
    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    Progress->setRange(0, 100);
    Progress->setValue(0);
    column->addWidget(Progress);

    SceneViewer = new gls::TGLSceneViewer(this);
    SceneViewer->SetCamera(Camera);
    SceneViewer->SetBackgroundColor({0.2f, 0.2f, 0.25f, 1});
    SceneViewer->setMinimumSize(500, 400);
    outer->addWidget(SceneViewer, 1);
    // The viewer reports through callbacks. The press decides whether a drag starts, the moves act
    // on it, and the release ends it.
    SceneViewer->OnMouseDown = [this](void*, gls::TMouseButton, vk::TShiftState shift, int x, int y) {
        ViewMouseDown(shift, x, y);
    };
    // Releasing any button ends the drag, even if another is still held, so a two-button pan stops
    // when the first one comes up.
    SceneViewer->OnMouseUp = [this](void*, gls::TMouseButton, vk::TShiftState, int, int) {
        FMouseDown = false;
    };
    SceneViewer->OnMouseMove = [this](void*, vk::TShiftState shift, int x, int y) {
        ViewMouseMove(shift, x, y);
    };
    SceneViewer->OnMouseWheel = [this](void*, vk::TShiftState, int delta, int, int) {
        ViewMouseWheel(delta);
    };
    // The filter lets the dialog see the viewer's resize events, from which it sets the focal
    // length.
    SceneViewer->installEventFilter(this);
    ShowPage(0);
}

TGWizForm::~TGWizForm() {
    // the viewer's renderer goes while its context still exists, before the scene it shows
    delete SceneViewer;
}

// Creates the fixed objects once; later changes only refill or move them. The constructor must
// call it before it makes the viewer.
void TGWizForm::BuildScene() {
    AddMaterial(Materials, "Copper", {0.890f, 0.557f, 0.255f, 1});
    AddMaterial(Materials, "Board", {0, 0.396f, 0.055f, 1}, 0.4f);
    AddMaterial(Materials, "Drills", {1, 1, 0, 1});
    AddMaterial(Materials, "DrillsDisabled", {1, 1, 0, 1}, 0.7f);
    auto& root = Scene.Objects();
    Lamp = root.AddNewChild<gls::TGLLightSource>();
    Lamp->SetPosition(50, -100, 300);
    auto* lamp2 = root.AddNewChild<gls::TGLLightSource>();
    lamp2->SetPosition(-50, 100, 300);
    CameraTarget = root.AddNewChild<gls::TGLDummyCube>();
    // The camera is a child of its target, so moving the target carries the camera along and the
    // view pans without turning. Camera positions are therefore relative to the target.
    Camera = CameraTarget->AddNewChild<gls::TGLCamera>();
    Camera->DepthOfView = 5000;
    Camera->FocalLength = 50;
    Camera->TargetObject = CameraTarget;
    Camera->SetPosition(0, -60, 120);
    Camera->SetUp({0, 0, 1});
    Camera->PointTo({0, 0, 0}, {0, 0, 1});
    Circuit = root.AddNewChild<gls::TGLExtrusionSolid>();
    Circuit->Height = 0.1f;
    Circuit->SetPosition(0, 0, 0.05f);
    Materials.ApplyTo(Circuit->Material, "Copper");
    Drills = root.AddNewChild<gls::TGLDummyCube>();
    CircuitBoard = root.AddNewChild<gls::TGLCube>();
    Materials.ApplyTo(CircuitBoard->Material, "Board");
    // The path is drawn by a callback instead of being stored as geometry, so a new calculation
    // shows on the next repaint without a rebuild. It starts hidden until ShowCutterPath turns it
    // on.
    CutterPath = root.AddNewChild<gls::TGLDirectOpenGL>();
    CutterPath->Name = "CutterPath";
    CutterPath->SetVisible(false);
    CutterPath->OnRender = [this](void*) { RenderCutterPath(); };
}

// The event is handed on to the base class after the focal length is set, so the viewer still
// receives its own resize. A width of 400 gives 50, the value BuildScene starts with.
bool TGWizForm::eventFilter(QObject* Watched, QEvent* Event) {
    // The view keeps its scale as it grows: the focal length follows its width.
    if (Watched == SceneViewer && Event->type() == QEvent::Resize)
        Camera->FocalLength = static_cast<float>(SceneViewer->width()) / 8;
    return QDialog::eventFilter(Watched, Event);
}

// Keeps the remembered flag and the visibility of the scene object in step, so change the path's
// visibility through here.
void TGWizForm::ShowCutterPath(bool Show) {
    FCutterPathShown = Show;
    CutterPath->SetVisible(Show);
    if (SceneViewer) SceneViewer->update();
}

// Runs inside the viewer's drawing, with its OpenGL context current, so it must not be called
// directly. Lighting is off so the lines keep their plain white whatever the lamps do.
void TGWizForm::RenderCutterPath() {
    glDisable(GL_LIGHTING);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1.5f);
    glColor4f(1, 1, 1, 1);
    auto draw = [&](const gls::TGLMultiPolygon& poly) {
        for (const auto& loop : poly.GetOutline()) {
            if (loop.empty()) continue;
            glBegin(GL_LINE_STRIP);
            // The index runs one past the end and wraps, which closes the loop: four points give
            // five vertices, the last equal to the first. The modulo is why empty loops are
            // skipped beforehand.
            for (size_t i = 0; i <= loop.size(); ++i) {
                const auto& p = loop[i % loop.size()];
                const gls::TAffineVector at = Place(p.X, p.Y);
                glVertex3f(at.X, at.Y, 0.1f);
            }
            glEnd();
        }
    };
    draw(Wizard.ToolPath);
    // The chosen number of passes can be larger than the number of paths calculated so far, so the
    // loop stops at whichever is smaller.
    if (Wizard.AdditionalPasses)
        for (int32_t n = 0;
             n < Wizard.NumberOfPasses && n < static_cast<int32_t>(Wizard.IsolationToolPaths.size()); ++n)
            draw(Wizard.IsolationToolPaths[static_cast<size_t>(n)]);
}

// Builds one row per drill group. Row i, DrillGroupList[i] and child i of Drills all mean the same
// group, and the handlers rely on that shared index.
void TGWizForm::FillDrillList() {
    // Only direct children are listed, because deleting a widget deletes its own children too; a
    // recursive list would leave pointers to widgets already gone.
    for (QWidget* w : DrillBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    int pos = 8;
    const bool inch = Wizard.FUnits == TUnits::Inch;
    for (size_t i = 0; i < Wizard.DrillGroupList.size(); ++i) {
        TPcbDrillGroup& g = Wizard.DrillGroupList[i];
        // Diameters are kept in millimetres and converted only for the label, so a 25.4 mm drill
        // reads as 1 inch when the units are inches.
        auto* check =
            new QCheckBox(QString::fromStdString(
                              FloatToStrU(inch ? g.DrillDiameter / 25.4 : g.DrillDiameter, Wizard.FUnits) +
                              (inch ? "\"" : "mm")),
                          DrillBox);
        check->setObjectName(QString("DrillGroup%1").arg(i));
        QFont f = check->font();
        f.setPointSize(10);
        check->setFont(f);
        check->setGeometry(12, pos, 95, 22);
        check->setChecked(g.Checked);
        check->setProperty("tag", static_cast<int>(i));
        auto* label = new QLabel("Tool.", DrillBox);
        label->setGeometry(112, pos + 3, 41, 18);
        auto* tool = ToolChoice(DrillBox);
        tool->setObjectName(QString("DrillTool%1").arg(i));
        tool->setGeometry(140, pos, 60, 22);
        // The clamp keeps a tool number outside 1 to 16 from selecting nothing. As the handler is
        // connected afterwards, merely showing the row does not alter the group's stored number.
        tool->setCurrentIndex(std::clamp(g.DrillToolNo, 1, 16) - 1);
        // Updates the group and hides or shows its holes in place, without a rebuild. The range
        // check covers a scene that holds fewer groups than the list.
        connect(check, &QCheckBox::toggled, this, [this, i](bool on) {
            Wizard.DrillGroupList[i].Checked = on;
            if (auto* group = i < Drills->Count() ? Drills->Children(static_cast<int>(i)) : nullptr)
                group->SetVisible(on);
            if (SceneViewer) SceneViewer->update();
        });
        connect(tool, &QComboBox::currentIndexChanged, this, [this, i](int item) {
            // A different tool number changes which tools the job needs, so the flag makes
            // ShowPage or JobFromControls build the tool list again.
            Wizard.DrillGroupList[i].DrillToolNo = item + 1;
            Wizard.ToolsDirty = true;
        });
        pos += 25;
    }
    // The box is sized by hand because the scroll area takes its range from it: three rows end at
    // 83, giving a height of 91.
    DrillBox->resize(260, pos + 8);
}

// Copies the tool choices into the wizard before BuildToolList, then adds a feed and a speed box
// for each tool. Each handler writes to ToolList by row index, so the rows must be refilled
// whenever that list is rebuilt.
void TGWizForm::FillSpeedFeedList() {
    // Qt does not show children added to a parent that is already visible. Hiding the box here and
    // showing it at the end brings up the new rows together.
    SpeedFeedBox->hide();
    for (QWidget* w : SpeedFeedBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    Wizard.CutterTool = ToolNo->currentIndex() + 1;
    Wizard.PilotTool = PilotToolNo->currentIndex() + 1;
    Wizard.PilotOnly = PilotOnly->isChecked();
    Wizard.BuildToolList();
    const bool inch = Wizard.FUnits == TUnits::Inch;
    int pos = 8;
    for (size_t i = 0; i < Wizard.ToolList.size(); ++i) {
        TToolSpeedsFeeds& t = Wizard.ToolList[i];
        auto* fl = new QLabel(QString("T%1 Feed:").arg(t.ToolNumber), SpeedFeedBox);
        fl->setGeometry(4, pos + 3, 56, 18);
        auto* feed = new QDoubleSpinBox(SpeedFeedBox);
        feed->setObjectName(QString("Feed%1").arg(i));
        feed->setGeometry(60, pos, 85, 22);
        // Shown in the display units; kept in mm/min.
        const double scale = inch ? 1 / 25.4 : 1;
        feed->setDecimals(inch ? 4 : 3);
        // The larger of 10 and the maximum feed is used so that the upper limit can never fall
        // below the lower one.
        feed->setRange(10 * scale, std::max(10, Wizard.FMaxFeed) * scale);
        // In inches the step is 101.6 / 25.4, a round 4 inches per minute, close to the metric
        // step of 100.
        feed->setSingleStep(inch ? 101.6 * scale : 100);
        // Set before the handler is connected, so clamping or rounding for display does not change
        // the stored feed. A feed of 254 mm/min appears as 10 in inches, and an edit is divided by
        // the scale to get millimetres back.
        feed->setValue(t.FeedValue * scale);
        connect(feed, &QDoubleSpinBox::valueChanged, this,
                [this, i, scale](double v) { Wizard.ToolList[i].FeedValue = v / scale; });
        pos += 25;
        auto* sl = new QLabel("    Speed:", SpeedFeedBox);
        sl->setGeometry(4, pos + 3, 56, 18);
        auto* speed = new QSpinBox(SpeedFeedBox);
        speed->setObjectName(QString("Speed%1").arg(i));
        speed->setGeometry(60, pos, 100, 22);
        speed->setRange(100, std::max(100, Wizard.FMaxSpeed));
        speed->setSingleStep(500);
        speed->setValue(t.SpeedValue);
        connect(speed, &QSpinBox::valueChanged, this,
                [this, i](int v) { Wizard.ToolList[i].SpeedValue = v; });
        pos += 35;
    }
    SpeedFeedBox->resize(260, pos + 8);
    SpeedFeedBox->show();
}

// Finds a scene object by comparing it with each hole under each group. A null pointer or anything
// that is not a hole, such as the board, gives {-1, -1}; otherwise the pair indexes DrillGroupList
// and its Holes directly.
std::pair<int, int> TGWizForm::HoleOf(const gls::TGLBaseSceneObject* Object) const {
    if (Object == nullptr) return {-1, -1};
    for (int g = 0; g < Drills->Count(); ++g) {
        const gls::TGLBaseSceneObject* group = Drills->Children(g);
        for (int h = 0; h < group->Count(); ++h)
            if (group->Children(h) == Object) return {g, h};
    }
    return {-1, -1};
}

// The reverse of HoleOf: an index out of range gives null instead of reaching past the children.
gls::TGLBaseSceneObject* TGWizForm::HoleObject(int Group, int Hole) const {
    if (Group < 0 || Group >= Drills->Count()) return nullptr;
    gls::TGLBaseSceneObject* group = Drills->Children(Group);
    return Hole >= 0 && Hole < group->Count() ? group->Children(Hole) : nullptr;
}

// Flips the hole under the given viewer position and recolours just that cylinder, so no rebuild
// is needed. Returns false, with nothing changed, when no hole was hit.
bool TGWizForm::ToggleHoleAt(int X, int Y) {
    const auto [g, h] = HoleOf(SceneViewer->GetPickedObject(X, Y));
    if (g < 0) return false;
    TPcbHole& hole = Wizard.DrillGroupList[static_cast<size_t>(g)].Holes[static_cast<size_t>(h)];
    hole.Disabled = !hole.Disabled;
    if (gls::TGLBaseSceneObject* c = HoleObject(g, h))
        Materials.ApplyTo(c->Material, hole.Disabled ? "DrillsDisabled" : "Drills");
    SceneViewer->update();
    return true;
}

// Double click aims the camera again and Ctrl with the left button toggles a hole; both return
// before FMouseDown is set, so moving the mouse afterwards does not drag the view.
void TGWizForm::ViewMouseDown(vk::TShiftState Shift, int X, int Y) {
    FMX = X;
    FMY = Y;
    if (Shift & vk::ssDouble) {
        AimCamera();
        return;
    }
    // Alt is excluded because Ctrl and Alt together move the lamp.
    if ((Shift & vk::ssCtrl) && (Shift & vk::ssLeft) && !(Shift & vk::ssAlt)) {
        ToggleHoleAt(X, Y);
        return;
    }
    FMouseDown = true;
}

// The order of the tests matters: the lamp comes first, and the two-button pan must precede the
// single-button cases, since left and right held together would also match the left-button orbit.
void TGWizForm::ViewMouseMove(vk::TShiftState Shift, int X, int Y) {
    const bool ctrl = Shift & vk::ssCtrl, alt = Shift & vk::ssAlt, left = Shift & vk::ssLeft,
               right = Shift & vk::ssRight, middle = Shift & vk::ssMiddle;
    const float dx = static_cast<float>(FMX - X), dy = static_cast<float>(FMY - Y);
    if (ctrl && alt) {
        Lamp->SetPosition(Lamp->Position().Affine() + gls::TAffineVector{dx, dy, 0});
    } else if (FMouseDown && ((left && right) || middle)) {
        // The target moves against the mouse, so the scene appears to follow it: dragging 10
        // pixels right gives dx = -10 and shifts the target by -2 in X. Vertical movement goes to
        // Y once an orbit has set FXYMode, and to Z before that.
        const gls::TAffineVector p = CameraTarget->Position().Affine();
        CameraTarget->SetPosition(FXYMode ? p + gls::TAffineVector{0.2f * dx, -0.2f * dy, 0}
                                          : p + gls::TAffineVector{0.2f * dx, 0, -0.2f * dy});
    } else if (FMouseDown && left && !ctrl) {
        Camera->SetUp({0, 1, 0});
        Camera->MoveAroundTarget(dy, dx);
        FXYMode = true;
    } else if (FMouseDown && right) {
        // Each two pixels downwards multiply the distance by 1.1, and moving up reverses it by the
        // same factor.
        Camera->AdjustDistanceToTarget(static_cast<float>(std::pow(1.1, (Y - FMY) / 2.0)));
    }
    // Stored on every move, even without a drag, so that dx and dy always cover just the step
    // since the previous event.
    FMX = X;
    FMY = Y;
    if (FMouseDown || (ctrl && alt)) SceneViewer->update();
}

// One notch of 120 scales the distance by 1 / 1.1, about 0.909, so turning the wheel forward moves
// closer and turning it back undoes it.
void TGWizForm::ViewMouseWheel(int Delta) {
    Camera->AdjustDistanceToTarget(static_cast<float>(std::pow(1.1, -Delta / 120.0)));
    SceneViewer->update();
}

// Mirrors a point for a turned board along at most one axis. With MirrorShiftX = 100, X = 30 lands
// at 70. Outline, holes and cutter path all pass through here, which keeps them aligned.
gls::TAffineVector TGWizForm::Place(double X, double Y) const {
    const bool turnX = Wizard.SolderSide && !Wizard.SolderSideY, turnY = Wizard.SolderSideY;
    return {static_cast<float>(turnX ? Wizard.MirrorShiftX - X : X),
            static_cast<float>(turnY ? Wizard.MirrorShiftY - Y : Y), 0};
}

// Brings the scene in line with the wizard's outline, drill groups and billet. Call it after any
// of them changes.
void TGWizForm::RebuildScene() {
    const bool turnX = Wizard.SolderSide && !Wizard.SolderSideY, turnY = Wizard.SolderSideY;
    // Contours keep the order of the outline, because the reversal below depends on position:
    // without a mirror the first stays and the rest are reversed, and with one only the first is
    // reversed.
    Circuit->Contours.clear();
    for (const auto& loop : Wizard.Circuit.GetOutline()) {
        gls::TGLContour c;
        for (const auto& p : loop)
            c.Nodes.Add(Place(p.X, p.Y));
        Circuit->Contours.push_back(std::move(c));
    }
    // Loops come counter-clockwise round copper and clockwise round holes; a mirror swaps both, and
    // the later contours count reversed.
    for (size_t i = 0; i < Circuit->Contours.size(); ++i)
        if ((i > 0) != (turnX || turnY)) Circuit->Contours[i].Nodes.Reverse();
    // The contours were changed in place, so the solid has to be told that its geometry is out of
    // date.
    Circuit->StructureChanged();
    // Every group and hole gets a child, even when unchecked or disabled, because HoleOf and the
    // drill rows treat child positions as list indexes. Skipping one would shift all that follow.
    Drills->DeleteChildren();
    for (const auto& g : Wizard.DrillGroupList) {
        auto* group = Drills->AddNewChild<gls::TGLDummyCube>();
        group->SetVisible(g.Checked);
        for (const auto& h : g.Holes) {
            auto* c = group->AddNewChild<gls::TGLCylinder>();
            c->TopRadius = c->BottomRadius = static_cast<float>(g.DrillDiameter / 2);
            c->Height = 8;
            c->SetPosition(Place(h.X, h.Y));
            // A cylinder lies along its own Y axis, so a quarter turn stands it upright through
            // the board.
            c->Pitch(90);
            Materials.ApplyTo(c->Material, h.Disabled ? "DrillsDisabled" : "Drills");
        }
    }
    CircuitBoard->SetSize(static_cast<float>(Wizard.BilletX), static_cast<float>(Wizard.BilletY),
                          static_cast<float>(Wizard.BilletZ));
    // The cube is centred on its position, so lowering it by half its thickness puts the top face
    // at Z = 0: a thickness of 1.6 places the centre at -0.8.
    CircuitBoard->SetPosition(static_cast<float>(Wizard.BilletCentreX),
                              static_cast<float>(Wizard.BilletCentreY),
                              static_cast<float>(-Wizard.BilletZ / 2));
}

// Centres the target on the artwork and sets the camera back in proportion to its larger side. The
// extents are recalculated first so that a newly loaded outline is used.
void TGWizForm::AimCamera() {
    Wizard.GerberData->GetExtents(Wizard.Circuit);
    const TExtents& e = Wizard.GerberData->Extents;
    CameraTarget->SetPosition(static_cast<float>((e.XMax + e.XMin) / 2),
                              static_cast<float>((e.YMax + e.YMin) / 2), 0);
    // The floor of 10 keeps the camera away from its target when the artwork is tiny. Artwork of
    // 100 by 80 puts the camera at (0, -60, 120) from the target.
    const double size = std::max({e.XMax - e.XMin, e.YMax - e.YMin, 10.0});
    Camera->SetPosition(0, static_cast<float>(-size * 0.6), static_cast<float>(size * 1.2));
    Camera->PointTo(CameraTarget->AbsolutePosition().Affine(), {0, 0, 1});
}

// On failure it shows a message with the wizard's own error added, if there is one, and returns
// false with GerberFile and the scene left alone. On success it enables the Next button, which
// ShowPage keeps disabled on page 0 while no apertures are loaded.
bool TGWizForm::LoadGerber(const std::string& FileName) {
    if (!Wizard.LoadGerber(FileName)) {
        std::string text =
            "Open failed - Either not an RS-274X Gerber file\ror aperture data table is missing";
        if (!Wizard.LastError.empty()) text += "\r" + Wizard.LastError;
        vcl::ShowMessage(text);
        return false;
    }
    GerberFile = FileName;
    RebuildScene();
    AimCamera();
    NextButt->setEnabled(true);
    return true;
}

int TGWizForm::PageIndex() const {
    return Pages->currentIndex();
}

// All navigation goes through here. An index outside 0 to 6 is clamped, so callers may simply add
// or subtract 1.
void TGWizForm::ShowPage(int Index) {
    Pages->setCurrentIndex(std::clamp(Index, 0, 6));
    const int first = Cutvane ? 1 : 0;
    PrevButt->setEnabled(PageIndex() > first);
    NextButt->setEnabled(PageIndex() < 6 && (PageIndex() > 0 || !Wizard.GerberData->Apertures.empty()));
    NextButt->setText(PageIndex() == 3 && Wizard.ToolPathDirty ? "Calculate..." : "Next >");
    if (PageIndex() == 4) FillDrillList();
    // The rows are rebuilt only when the tools changed or no list exists yet, so going back and
    // forth leaves entered feeds and speeds in place.
    if (PageIndex() == 5 && (Wizard.ToolsDirty || Wizard.ToolList.empty())) FillSpeedFeedList();
    // The holes from the drill page on; the cutter paths once calculated and from the speed page on.
    Drills->SetVisible(PageIndex() >= 4);
    ShowCutterPath(PageIndex() >= 5 || (PageIndex() == 3 && !Wizard.ToolPathDirty));
    if (PageIndex() == 6) {
        // Drilling is offered only if at least one group is checked, and spot drilling follows the
        // same condition.
        OutputDrilling->setEnabled(std::any_of(Wizard.DrillGroupList.begin(), Wizard.DrillGroupList.end(),
                                               [](auto& g) { return g.Checked; }));
        SpotDrill->setEnabled(OutputDrilling->isEnabled());
    }
}

// On the cutter page with an outdated path, the first click calculates and stays there so the
// result can be seen; the next click moves on.
void TGWizForm::NextClick() {
    if (PageIndex() == 3 && Wizard.ToolPathDirty) {
        CalculateClick();
        return;
    }
    ShowPage(PageIndex() + 1);
}

void TGWizForm::PrevClick() {
    ShowPage(PageIndex() - 1);
}

// Runs the calculation on the interface thread, so the window does not respond until it ends. The
// old path is hidden first, and the new one is shown before the isolation warning is updated.
void TGWizForm::CalculateClick() {
    Calculating->show();
    ShowCutterPath(false);
    Progress->setValue(0);
    // Lets the waiting label and the hidden path be painted now; otherwise they would not appear
    // until the calculation was over.
    QApplication::processEvents();
    // The diameter is sent again because SetDiam writes the wizard's field directly, without going
    // through SetCutterDiameter.
    Wizard.SetCutterDiameter(DiamEdit->value());
    Wizard.Calculate();
    ShowCutterPath(true);
    Progress->setValue(50);
    Warning->setVisible(Wizard.IsolationWarning);
    Progress->setValue(100);
    NextButt->setText("Next >");
    Progress->setValue(0);
    Calculating->hide();
}

// Changes only how values are shown and written. Feeds and drill diameters stay metric, and the
// list rows take up the new units when they are next built.
void TGWizForm::SetUnits(TUnits U) {
    Wizard.FUnits = U;
}
double TGWizForm::LastDepth() const {
    return DepthEdit->value();
}
void TGWizForm::SetDepth(double v) {
    DepthEdit->setValue(v);
}
double TGWizForm::LastDiam() const {
    return DiamEdit->value();
}
// Blocks the box's signal so that setting a diameter from outside does not run the edit handler.
// The value is then read back, since the box limits and rounds it: 0.01 becomes 0.05.
void TGWizForm::SetDiam(double v) {
    const QSignalBlocker block(DiamEdit);
    DiamEdit->setValue(v);
    Wizard.CutterDiameter = DiamEdit->value();
}
double TGWizForm::LastRetract() const {
    return RetractEdit->value();
}
void TGWizForm::SetRetract(double v) {
    // Anything below the box's minimum, such as 0, falls back to the default of 3 instead of being
    // raised to 0.5.
    RetractEdit->setValue(v < 0.5 ? 3 : v);
}

// Places the billet with its corner at the origin, whatever the artwork's extents: 100 by 80 is
// centred on (50, 40).
void TGWizForm::SetBilletSize(double x, double y) {
    Wizard.BilletX = x;
    Wizard.BilletY = y;
    Wizard.BilletCentreX = x / 2;
    Wizard.BilletCentreY = y / 2;
    Wizard.BilletZ = 1.6;
    ShowBillet();
}

void TGWizForm::ShowBillet() {
    // Without the blockers, setting the first box would run the edit handler while the second
    // still held its old value. With a wizard size of 80 by 60 and both boxes at 100, BilletY
    // would be overwritten with 100 before it was shown.
    const QSignalBlocker bx(BilletXEdit), by(BilletYEdit);
    BilletXEdit->setValue(Wizard.BilletX);
    BilletYEdit->setValue(Wizard.BilletY);
    RebuildScene();
}

// Copies the controls into the wizard before MakeJob, then adds the output options that only the
// dialog knows. It must run after the user's last change, because the job is a snapshot.
TPcbJob TGWizForm::JobFromControls() {
    Wizard.CutDepth = DepthEdit->value();
    Wizard.DrillDepth = DrillDepthEdit->value();
    Wizard.CutterTool = ToolNo->currentIndex() + 1;
    Wizard.PilotTool = PilotToolNo->currentIndex() + 1;
    Wizard.PilotOnly = PilotOnly->isChecked();
    // Covers a job created without a current tool list; a list that is up to date is used with the
    // feeds and speeds as entered.
    if (Wizard.ToolsDirty || Wizard.ToolList.empty()) Wizard.BuildToolList();
    TPcbJob j = Wizard.MakeJob();
    j.RetractString = FloatToStrU(RetractEdit->value(), Wizard.FUnits);
    j.OutputCutterPath = OutputCutterPath->isChecked();
    j.OutputDrilling = OutputDrilling->isChecked();
    j.SpotDrill = SpotDrill->isChecked();
    j.CutCCW = CutCCW->isChecked();
    const std::time_t now = std::time(nullptr);
    // Fills the job's time in local time directly, without the shared buffer that plain localtime
    // uses.
    localtime_r(&now, &j.When);
    return j;
}

// CNCStrings holds the program in both cases. With an empty name the dialog is accepted so the
// caller can read it; with a name the lines are saved and the dialog stays open, showing a message
// if the write fails.
void TGWizForm::CreateCNC(const std::string& FileName) {
    CNCStrings = Wizard.CreateProgram(JobFromControls());
    if (FileName.empty()) {
        accept();
        return;
    }
    vcl::TStringList out;
    for (const auto& l : CNCStrings)
        out.Add(l);
    if (!out.SaveToFile(FileName)) vcl::ShowMessage("Cannot write " + FileName + ": " + out.LastError());
}

int32_t TGWizForm::LastCutter() const {
    return ToolNo->currentIndex() + 1;
}
// Numbers outside the list are moved to the nearest end, so 0 selects tool 1 and 20 selects tool
// 16.
void TGWizForm::SetCutterTool(int32_t Tool) {
    ToolNo->setCurrentIndex(std::clamp(Tool, 1, 16) - 1);
}
int32_t TGWizForm::LastPilotDrill() const {
    return PilotToolNo->currentIndex() + 1;
}
void TGWizForm::SetPilotDrill(int32_t Tool) {
    PilotToolNo->setCurrentIndex(std::clamp(Tool, 1, 16) - 1);
}
bool TGWizForm::PilotOnlyMode() const {
    return PilotOnly->isChecked();
}
void TGWizForm::SetPilotOnly(bool On) {
    PilotOnly->setChecked(On);
}
bool TGWizForm::IsCutCCW() const {
    return CutCCW->isChecked();
}
void TGWizForm::SetCutCCW(bool On) {
    CutCCW->setChecked(On);
}
// Zero or a negative number means no limit was given and keeps the current one. New limits reach
// the feed and speed boxes when their rows are next built.
void TGWizForm::SetMaxima(int32_t MaxSpeed, int32_t MaxFeed) {
    if (MaxSpeed > 0) Wizard.FMaxSpeed = MaxSpeed;
    if (MaxFeed > 0) Wizard.FMaxFeed = MaxFeed;
}
