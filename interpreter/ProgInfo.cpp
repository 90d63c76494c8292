/*
 * Shows a pre-scanned program as coloured lines inside the machine's travel box, beside the
 * billet, the datum mark and a panel of figures. The constructor makes the widgets, then the
 * scene, then loads the colours, as each step uses pointers set by the one before. Path does the
 * walk and the limit checks; RebuildPath runs it, and two scene objects turn its segments into
 * geometry, one for moves within limits and one for the rest. Path.DatumPos is shared state: it
 * places the datum mark and the billet, and the walk shifts its Z at tool changes. The path is not
 * walked until the view has been painted once.
 */
#include "interpreter/ProgInfo.h"

#include "core/FormPosSize.h"
#include "core/GeneralUtils.h"
#include "core/HelpKey.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/UiUtils.h"
#include "interpreter/ParsedOutput.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/IniFiles.h"
#include "platform/scene/Geometry.h"
#include "platform/scene/MultiPolygon.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"
#include "platform/ui/ChildWindows.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The tool path as one scene object: its line pairs are built once per rebuild and kept by the
// renderer, so orbiting and zooming replay them without walking the list again.
class TProgInfoPathObject : public gls::TGLBaseSceneObject {
    GLS_OBJECT(TProgInfoPathObject)
    const TProgInfoPath* Path = nullptr;
    // Borrowed from the window's ColorVectors. The colours are copied into the geometry as it is
    // built, so a change there shows only after StructureChanged.
    const std::array<std::array<float, 4>, 5>* Colors = nullptr;
    // Selects which segments this object draws as well as its line width. One geometry carries one
    // width, so thin and thick lines need two objects over the same list.
    bool Wide = false;
    // Mutable because BuildGeometry is const. It grows with each line handed out and is not reset,
    // so compare two readings to see whether a rebuild took place.
    mutable size_t Built = 0;
    void BuildGeometry(gls::TGeometry& out) const override {
        out.LineWidth = Wide ? 3.0F : 1.0F;
        if (Path == nullptr || Colors == nullptr) return;
        for (const TPathSegment& s : Path->Segments) {
            if (s.Wide != Wide) continue;
            // Kind is the colour index with no range check, so the order of TPathKind has to match
            // Colors, kColorKeys and kColorHints.
            const auto& c = (*Colors)[s.Kind];
            const gls::TColorVector colour{c[0], c[1], c[2], c[3]};
            out.AddLine({s.A[0], s.A[1], s.A[2]}, {s.B[0], s.B[1], s.B[2]}, colour, colour);
            ++Built;
        }
    }
};

namespace {

const char* kSection = "3DGraphics";
// Entry i names the stored value of Colors[i]. Reordering these without the colours would load a
// saved colour into another kind of move.
const char* kColorKeys[] = {"rapid colour", "linear colour", "circular colour", "tool change colour",
                            "exceed limits colour"};
const char* kColorHints[] = {"Rapid Move (G00/28)", "Linear Move (G01)", "Circular Move (G02/03)",
                             "Tool change position move", "Move exceeds limits (outside working envelope)"};

// Red sits in the lowest byte: 8388736 is 128 + 128 * 65536 and gives rgb(128, 0, 128).
QString ColorStyle(uint32_t c) {
    return QStringLiteral("background-color: rgb(%1, %2, %3);")
        .arg(c & 255)
        .arg((c >> 8) & 255)
        .arg((c >> 16) & 255);
}

// The label starts without a parent. Adding it to a grid already installed on a widget hands it to
// that widget, which then deletes it.
QLabel* Cell(QGridLayout* grid, const QString& text, int row, int column) {
    auto* label = new QLabel(text);
    grid->addWidget(label, row, column);
    return label;
}

} // namespace

// Widgets made here belong to their Qt parents, the scene objects to Scene, and FormPosSize1 is
// deleted by hand in the destructor. Ini is kept as a plain pointer that the destructor still
// writes through, so it must outlive the window; null switches loading and saving off.
TProgInfo::TProgInfo(QWidget* owner, vcl::TCustomIniFile* Ini) : FIni(Ini) {
    setObjectName(QStringLiteral("ProgInfo"));
    setProperty("HelpContext", HelpContext);
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The toolbar docks in a window of its own, so the user can move it and its place is kept.
    ToolbarHost = new QMainWindow(this);
    ToolbarHost->setWindowFlags(Qt::Widget); // a main window is made a window of its own
    ToolbarHost->setObjectName(QStringLiteral("ProgInfo"));
    ToolbarHost->setAnimated(false);
    layout->addWidget(ToolbarHost);
    auto* central = new QWidget(ToolbarHost);
    ToolbarHost->setCentralWidget(central);
    Toolbar = new QToolBar(QStringLiteral("Program Information"), ToolbarHost);
    Toolbar->setObjectName(QStringLiteral("ProgInfoToolbar"));
    ToolbarHost->addToolBar(Toolbar);
    auto toggle = [this](const char* name, const char* text, const char* hint) {
        QAction* a = Toolbar->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromUtf8(name));
        a->setToolTip(QString::fromUtf8(hint));
        a->setCheckable(true);
        return a;
    };
    Refresh = toggle("Refresh", "Refresh", "Refresh current program paths");
    InfoAdvanced = toggle("InfoAdvanced", "Advanced", "Advanced information");
    UseTOffsetsButt = toggle("UseTOffsetsButt", "Tool Offsets", "Toggle Tool length offsets on or off");
    // Checked before the toggled handler is connected further down, so this neither writes to Path
    // nor asks the owner for a scan.
    UseTOffsetsButt->setChecked(true);
    HelpBtn = Toolbar->addAction(QStringLiteral("Help"));
    HelpBtn->setToolTip(QStringLiteral("Help"));
    // From here on layout means the one inside the central widget, so the viewer and the arcs hint
    // stay within the toolbar's docking area.
    layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);

    GLSceneViewer = new gls::TGLSceneViewer(central);
    GLSceneViewer->setObjectName(QStringLiteral("GLSceneViewer"));
    GLSceneViewer->SetBackgroundColor({211 / 255.0F, 211 / 255.0F, 211 / 255.0F, 1});
    GLSceneViewer->FaceCulling = false;
    layout->addWidget(GLSceneViewer, 1);
    ArcsHint =
        new QLabel(QStringLiteral("Large program - arcs shown only as lines (start to end point)"), central);
    ArcsHint->hide();
    layout->addWidget(ArcsHint);

    ErrorWin = new QWidget(this, Qt::Tool);
    ErrorWin->setWindowTitle(QStringLiteral(" Machine movement error !"));
    auto* errorLayout = new QVBoxLayout(ErrorWin);
    WarningLog = new QPlainTextEdit(ErrorWin);
    WarningLog->setReadOnly(true);
    WarningLog->setStyleSheet(QStringLiteral("background: yellow; font-weight: bold;"));
    errorLayout->addWidget(WarningLog);
    ErrorWin->resize(460, 220);
    ErrorWin->hide();

    MoreInfo = new QWidget(this, Qt::Tool);
    MoreInfo->setWindowTitle(QStringLiteral(" Advanced Information"));
    auto* grid = new QGridLayout(MoreInfo);
    Cell(grid, QStringLiteral(" Billet:    "), 0, 0);
    Cell(grid, QStringLiteral("X:"), 0, 1);
    BilletXText = Cell(grid, {}, 0, 2);
    Cell(grid, QStringLiteral(" Y:"), 0, 3);
    BilletYText = Cell(grid, {}, 0, 4);
    Cell(grid, QStringLiteral(" Z:"), 0, 5);
    BilletZText = Cell(grid, {}, 0, 6);
    Cell(grid, QStringLiteral(" Tools Used: "), 1, 0);
    ToolsUsedPanel = new QWidget(MoreInfo);
    new QHBoxLayout(ToolsUsedPanel);
    grid->addWidget(ToolsUsedPanel, 1, 1, 1, 8);
    const char* axes[] = {"X:", " Y:", " Z:", " F:"};
    Cell(grid, QStringLiteral(" Max Move: "), 2, 0);
    Cell(grid, QStringLiteral(" Min Move: "), 3, 0);
    // Axis i takes a caption column and a value column: X uses 1 and 2, F uses 7 and 8. The tools
    // panel above spans the same eight columns.
    for (int i = 0; i < 4; ++i) {
        Cell(grid, QString::fromUtf8(axes[i]), 2, 1 + 2 * i);
        MaxText[static_cast<size_t>(i)] = Cell(grid, {}, 2, 2 + 2 * i);
        Cell(grid, QString::fromUtf8(axes[i]), 3, 1 + 2 * i);
        MinText[static_cast<size_t>(i)] = Cell(grid, {}, 3, 2 + 2 * i);
    }
    Cell(grid, QStringLiteral(" Color Key: "), 4, 0);
    for (int i = 0; i < 5; ++i) {
        auto* square = new QPushButton(MoreInfo);
        square->setFixedSize(18, 18);
        square->setToolTip(QString::fromUtf8(kColorHints[i]));
        // The index is captured by value, so each square keeps its own number after the loop has
        // moved on.
        connect(square, &QPushButton::clicked, this, [this, i] { ChooseSquareColor(i); });
        grid->addWidget(square, 4, 1 + i);
        ColorSquares[static_cast<size_t>(i)] = square;
    }
    MoreInfo->hide();

    // The action is checkable only to look pressed while the owner scans. Unchecking it emits
    // toggled but not triggered, so the handler does not call itself.
    connect(Refresh, &QAction::triggered, this, [this] {
        if (OnUpdateEvent) OnUpdateEvent(this);
        Refresh->setChecked(false);
        ZoomAll();
    });
    connect(InfoAdvanced, &QAction::toggled, this, [this](bool down) { MoreInfo->setVisible(down); });
    connect(UseTOffsetsButt, &QAction::toggled, this, [this](bool down) {
        // Set before the callback, so that a rebuild made from inside it already works with the
        // new switch position.
        Path.UseToolOffsets = down;
        if (OnUpdateEvent) OnUpdateEvent(this);
    });
    // Help presses F1, which opens the window's context help.
    connect(HelpBtn, &QAction::triggered, this, [this] { PressHelpKey(*this); });

    GLSceneViewer->OnMouseDown = [this](void*, gls::TMouseButton b, vclui::VirtualKeys::TShiftState, int x,
                                        int y) { MouseDown(b, x, y); };
    GLSceneViewer->OnMouseMove = [this](void*, vclui::VirtualKeys::TShiftState, int x, int y) {
        MouseMove(QGuiApplication::mouseButtons(), x, y);
    };
    GLSceneViewer->OnMouseWheel = [this](void*, vclui::VirtualKeys::TShiftState, int delta, int, int) {
        // One wheel notch is a delta of 120: forwards gives 1.1 to the power -2, about 0.83 of the
        // distance, and backwards gives 1.21 times the distance.
        Camera->AdjustDistanceToTarget(std::pow(1.1F, -delta / 60.0F));
    };
    GLSceneViewer->OnPostRender = [this](void*, QPainter&) {
        if (!FirstRender) return;
        // Cleared before the timer fires: RebuildPath returns at once while the flag is set, and
        // later paints must not queue the call again. Passing this as the timer's context drops
        // the call if the window is destroyed first.
        FirstRender = false;
        // After the drawing, not inside it: both let pending events run, which must not happen while
        // the window is being shown or painted.
        QTimer::singleShot(0, this, [this] {
            ZoomAll();
            RebuildPath();
        });
    };

    BuildScene();
    // Needs both the colour squares and the two path objects, because SetupColors writes to the
    // squares and marks the path objects as changed.
    LoadColors();
    FFrame = PlaceChildWindow(this, owner);
    SetChildWindowCaption(this, FFrame, QStringLiteral("Program Information"));
    // Position and size are those of the frame, not of this widget, so the frame has to exist
    // first.
    FormPosSize1 = new TFormPosSize(FFrame);
    FormPosSize1->SetControlName("ProgInfo");
    FormPosSize1->Loaded();
}

// The toolbar places and colours are written while the widgets and the ini object are still there
// to be used.
TProgInfo::~TProgInfo() {
    delete FormPosSize1;
    if (FIni != nullptr) MemIniSaveToolbarPositions(*this, *FIni);
    SaveColors();
    // Members are destroyed before the QWidget base deletes its children, so the viewer outlives
    // Scene. Without this it would be left holding a camera that is gone.
    GLSceneViewer->SetCamera(nullptr);
}

void TProgInfo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show restores the toolbars. Hiding and showing the window again keeps
    // whatever place the user has since given them.
    if (FIni != nullptr && !FToolbarsLoaded) MemIniLoadToolbarPositions(*this, *FIni);
    FToolbarsLoaded = true;
}

void TProgInfo::keyPressEvent(QKeyEvent* event) {
    // Plain F1 is consumed here; with a modifier held it goes on to the base class like any other
    // key.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        vcl::Application.HelpContext(HelpContext);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TProgInfo::BuildScene() {
    Scene = std::make_unique<gls::TGLScene>();
    auto& root = Scene->Objects();
    Target = root.AddNewChild<gls::TGLDummyCube>();
    Camera = root.AddNewChild<gls::TGLCamera>();
    Camera->DepthOfView = 100000;
    // The camera looks at this invisible cube. Orbiting and zooming work relative to it, and
    // panning moves the cube itself.
    Camera->TargetObject = Target;
    Camera->SetPosition(400, -600, 400);
    Camera->SetUp({0, 0, 1});
    TravelBox = root.AddNewChild<gls::TGLCube>();
    TravelBox->Material.PolygonMode = gls::pmLines;
    TravelBox->Material.FrontProperties.Diffuse = {0.2F, 0.2F, 0.2F, 1};
    Billet = root.AddNewChild<gls::TGLCube>();
    Billet->Material.PolygonMode = gls::pmLines;
    Billet->Material.FrontProperties.Diffuse = {0.1F, 0.1F, 0.6F, 1};
    DatumDisk = root.AddNewChild<gls::TGLDisk>();
    DatumDisk->OuterRadius = 5;
    DatumDisk->InnerRadius = 4;
    DatumDisk->Material.FrontProperties.Diffuse = {0, 0, 0, 1};
    // The datum mark: two opposite quarter discs inside the ring.
    for (float start : {0.0F, 180.0F}) {
        auto* quarter = DatumDisk->AddNewChild<gls::TGLDisk>();
        quarter->OuterRadius = 4;
        quarter->StartAngle = start;
        quarter->SweepAngle = 90;
        quarter->Material.FrontProperties.Diffuse = {0, 0, 0, 1};
    }
    BuildAxisTexts();
    PathLines = root.AddNewChild<TProgInfoPathObject>();
    WarningLines = root.AddNewChild<TProgInfoPathObject>();
    // Both objects read the same segment list and colour table inside this window. Those members
    // are declared before Scene and so outlive the objects that point at them.
    for (TProgInfoPathObject* lines : {PathLines, WarningLines}) {
        lines->Path = &Path;
        lines->Colors = &ColorVectors;
    }
    WarningLines->Wide = true;
    GLSceneViewer->SetCamera(Camera);
    Camera->PointTo({0, 0, 0}, {0, 0, 1});
}

size_t TProgInfo::SegmentsBuilt() const {
    return PathLines->Built + WarningLines->Built;
}

// Brings the whole view up to date once Path's data pointers are set. Limits and offsets can be
// shown without a program; the figures need ParsedData.
void TProgInfo::CreateInfo() {
    CreateLimits();
    UpdateOffsets();
    if (Path.ParsedData != nullptr) {
        DrawInfo();
        UpdateBilletPos();
    }
}

void TProgInfo::SetUnits(TUnits Units) {
    FUnits = Units;
    // Path formats the distances in its warnings, so it needs the units as well as the panel.
    Path.Units = Units;
    DrawInfo();
}

// The order matters: Path takes the datum from the offsets first, then the mark and the billet are
// placed from it, and the rebuild comes last because its tool changes alter DatumPos[2].
void TProgInfo::UpdateOffsets() {
    Path.UpdateOffsets();
    DatumDisk->SetPosition(Path.DatumPos[0], Path.DatumPos[1], Path.DatumPos[2]);
    UpdateBilletPos();
    RebuildPath();
}

void TProgInfo::UpdateBilletPos() {
    const TParsedList* list = Path.ParsedData;
    const float x = list ? static_cast<float>(list->BilletX) : 0,
                y = list ? static_cast<float>(list->BilletY) : 0,
                z = list ? static_cast<float>(list->BilletZ) : 0;
    // A missing or flat billet still gets a box of 0.01 a side. Only the size is raised; the
    // position below uses the real figures.
    Billet->SetSize(std::max(x, 0.01F), std::max(y, 0.01F), std::max(z, 0.01F));
    // A cube is placed by its centre, while the datum is at the billet's low X and Y corner on its
    // top face. A 100 x 50 x 20 billet with the datum at (0, 0, -50) is centred at (50, 25, -60),
    // its top at -50.
    Billet->SetPosition(Path.DatumPos[0] + x / 2, Path.DatumPos[1] + y / 2, Path.DatumPos[2] - z / 2);
    ResetCamera();
}

void TProgInfo::CreateLimits() {
    // Without machine data the travel box keeps the size and place it had.
    if (Path.MachineData == nullptr) return;
    const auto& c = Path.MachineData->Machine_Capability;
    LimitsPlus = {static_cast<float>(c.Travel_X_pos), static_cast<float>(c.Travel_Y_pos),
                  static_cast<float>(c.Travel_Z_pos)};
    LimitsMinus = {static_cast<float>(c.Travel_X_neg), static_cast<float>(c.Travel_Y_neg),
                   static_cast<float>(c.Travel_Z_neg)};
    // The size is the distance between the two limits and the position their midpoint: travel from
    // -100 to 300 gives a box 400 long centred at 100. The absolute value keeps the size positive
    // whichever limit is the larger.
    TravelBox->SetSize(std::fabs(LimitsMinus[0] - LimitsPlus[0]), std::fabs(LimitsMinus[1] - LimitsPlus[1]),
                       std::fabs(LimitsMinus[2] - LimitsPlus[2]));
    TravelBox->SetPosition((LimitsMinus[0] + LimitsPlus[0]) / 2, (LimitsMinus[1] + LimitsPlus[1]) / 2,
                           (LimitsMinus[2] + LimitsPlus[2]) / 2);
}

void TProgInfo::DrawInfo() {
    QLayout* tools = ToolsUsedPanel->layout();
    // Deleting a layout item does not delete its widget, so both go, the widget first while the
    // item can still name it. This runs before the null check, so a window without a program shows
    // no tools.
    while (QLayoutItem* item = tools->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const TParsedList* list = Path.ParsedData;
    if (list == nullptr) return;
    // Labels are appended while walking the list backwards, so its last tool stands leftmost.
    for (auto it = list->ToolArray.rbegin(); it != list->ToolArray.rend(); ++it) {
        std::string description;
        // Tool numbers count from 1 to Count inclusive. A number outside that range, or a missing
        // tool table, still gets a label, with \"Undefined\" as its description.
        if (Path.ToolData != nullptr && *it >= 1 && *it <= Path.ToolData->Count())
            description = Path.ToolData->GetItemData(*it)->Description();
        auto* label = new QLabel(QStringLiteral(" %1 ").arg(*it), ToolsUsedPanel);
        label->setStyleSheet(QStringLiteral("background: white;"));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setToolTip(
            QString::fromStdString("Tool: " + std::to_string(*it) + "\r" +
                                   (description.empty() ? std::string("Undefined") : description)));
        tools->addWidget(label);
        tools->addWidget(new QLabel(QStringLiteral(" "), ToolsUsedPanel));
    }
    auto text = [this](double v) { return QString::fromStdString(FloatToStrU(v, FUnits)); };
    const double maxima[] = {list->MaxX, list->MaxY, list->MaxZ, list->MaxF};
    const double minima[] = {list->MinX, list->MinY, list->MinZ, list->MinF};
    for (size_t i = 0; i < 4; ++i) {
        MaxText[i]->setText(text(maxima[i]));
        MinText[i]->setText(text(minima[i]));
    }
    BilletXText->setText(text(list->BilletX));
    BilletYText->setText(text(list->BilletY));
    BilletZText->setText(text(list->BilletZ));
}

void TProgInfo::RebuildPath() {
    // The first drawing of the view only zooms; the path follows from the second on.
    if (FirstRender) return;
    // Path.Rebuild replaces the segments in place. The scene objects keep the geometry they built
    // earlier until StructureChanged tells them to read the list again.
    Path.Rebuild();
    ArcsHint->setVisible(Path.ArcsHintVisible);
    PathLines->StructureChanged();
    WarningLines->StructureChanged();
    ShowLog();
}

void TProgInfo::ShowLog() {
    WarningLog->clear();
    for (const std::string& line : Path.WarningLog)
        WarningLog->appendPlainText(QString::fromStdString(line));
    ErrorWin->setVisible(Path.ErrorWinVisible);
    // Lets the error window paint at once instead of after the caller returns. Other pending
    // events run here too, so callers must expect handlers to be entered during a rebuild.
    if (Path.ErrorWinVisible) QCoreApplication::processEvents();
}

void TProgInfo::ZoomAll() {
    QCoreApplication::processEvents();
    // The travel box holds the scene: stand off twice its size.
    const float size = std::max({TravelBox->CubeWidth, TravelBox->CubeHeight, TravelBox->CubeDepth, 100.0F});
    const gls::TAffineVector target = Target->Position().Affine();
    Camera->SetPosition(target.X + size, target.Y - 1.5F * size, target.Z + size);
    Camera->PointTo(target, {0, 0, 1});
}

// Puts the orbit centre back on the billet, which discards any panning done with the mouse. The
// camera keeps its position and only turns to face the new target.
void TProgInfo::ResetCamera() {
    Target->SetPosition(Billet->Position().Affine());
    Target->ResetRotations();
    Camera->PointTo(Target->Position().Affine(), {0, 0, 1});
}

// Stores where the drag begins, so that the first move measures from the press and not from the
// end of an earlier drag.
void TProgInfo::MouseDown(int, int X, int Y) {
    mx = X;
    my = Y;
}

void TProgInfo::MouseMove(Qt::MouseButtons Buttons, int X, int Y) {
    const bool left = Buttons & Qt::LeftButton, right = Buttons & Qt::RightButton;
    if (left && !right) {
        // The differences are per event, since mx and my are brought up to date at the end of each
        // move.
        Camera->MoveAroundTarget(static_cast<float>(my - Y), static_cast<float>(mx - X));
    } else if (right && !left) {
        // Two pixels of travel are one step of 1.1: dragging down 10 pixels multiplies the
        // distance by 1.1 to the power 5, about 1.61.
        Camera->AdjustDistanceToTarget(std::pow(1.1F, (Y - my) / 2.0F));
    } else if ((left && right) || (Buttons & Qt::MiddleButton)) {
        // Left and right together pan like the middle button. The shift is along world X and Y at
        // 0.8 units a pixel, whatever way the camera faces: 10 pixels to the right take 8 from X.
        gls::TAffineVector p = Target->Position().Affine();
        p.X += 0.8F * static_cast<float>(mx - X);
        p.Y += -0.8F * static_cast<float>(my - Y);
        Target->SetPosition(p);
    }
    mx = X;
    my = Y;
}

namespace {

// Casts a ray from p towards larger X and flips the answer at each edge it crosses. An odd number
// of crossings means inside.
bool InsideLoop(const gls::TPointLoop& loop, const gls::TAffineVector& p) {
    bool inside = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const gls::TAffineVector &a = loop[i], &b = loop[j];
        // An edge counts only if one end lies above p and the other does not. That gives a vertex
        // shared by two edges one crossing where the outline passes through, and it rules out
        // level edges, so the division cannot be by zero.
        if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X)
            inside = !inside;
    }
    return inside;
}

// One glyph's outlines (text units, y down) as the contours of an extrusion solid in its X-Y plane
// (y up): the solid covers the area inside an even number of outlines - the strokes, less their holes.
// The solid counts its first contour as it stands and every later one reversed, so the first is an
// outer outline turning counter-clockwise, later outer outlines turn clockwise and holes
// counter-clockwise.
gls::TPolygonList GlyphContours(const QPainterPath& glyph, float scale, float dx) {
    gls::TPolygonList loops;
    for (const QPolygonF& outline : glyph.toSubpathPolygons()) {
        gls::TPointLoop loop;
        for (const QPointF& q : outline) {
            const gls::TAffineVector p{static_cast<float>(q.x()) * scale + dx,
                                       static_cast<float>(-q.y()) * scale, 0};
            // Repeated neighbouring points are dropped, as they would make edges of no length in
            // the solid.
            if (loop.empty() || p.X != loop.back().X || p.Y != loop.back().Y) loop.push_back(p);
        }
        // Closed subpaths repeat their first point at the end, while a contour here is closed by
        // implication.
        while (loop.size() > 1 && loop.front().X == loop.back().X && loop.front().Y == loop.back().Y)
            loop.pop_back();
        // Fewer than three points or no area leaves nothing to extrude, and no turning direction
        // to correct below.
        if (loop.size() >= 3 && gls::SignedAreaXY(loop) != 0) loops.push_back(std::move(loop));
    }
    std::vector<char> hole(loops.size());
    for (size_t i = 0; i < loops.size(); ++i) {
        int around = 0;
        // Counts the other outlines around this one's first point; one point is enough as long as
        // outlines do not cross. In a ring the outer outline counts 0 and the inner one 1, and the
        // odd count marks a hole.
        for (size_t k = 0; k < loops.size(); ++k)
            around += k != i && InsideLoop(loops[k], loops[i][0]);
        hole[i] = around % 2 == 1 ? 1 : 0;
    }
    // An outer outline first.
    const auto first = std::find(hole.begin(), hole.end(), 0);
    // Also the way out for a glyph without any outline, such as a space.
    if (first == hole.end()) return {};
    const size_t f = static_cast<size_t>(first - hole.begin());
    std::swap(loops[0], loops[f]);
    // Swapped along with the loops so that hole[i] still describes loops[i] in the direction pass.
    std::swap(hole[0], hole[f]);
    for (size_t i = 0; i < loops.size(); ++i) {
        // With y up a positive signed area means counter-clockwise. Reversing the points changes
        // the direction and leaves the shape alone.
        const bool counterClockwise = gls::SignedAreaXY(loops[i]) > 0;
        const bool wanted = i == 0 || hole[i] != 0;
        if (counterClockwise != wanted) std::reverse(loops[i].begin(), loops[i].end());
    }
    return loops;
}

} // namespace

void TProgInfo::BuildAxisTexts() {
    // The axis names as solid letters, standing upright a little way along each axis from the datum
    // and facing the front; they move with it. Each glyph is its own extrusion solid.
    const float reach = 80, height = 25, depth = 4;
    const struct {
        const char* text;
        float dx, dy, dz;
    } axes[] = {{"X+", reach, 0, 0}, {"Y+", 0, reach, 0}, {"Z+", 0, 0, reach}};
    QFont font(QStringLiteral("DejaVu Sans"));
    // Outlines are taken at 100 pixels and scaled by 25 / 100, so curves are flattened at the
    // larger size and one font pixel becomes 0.25 scene units.
    font.setPixelSize(100);
    const QFontMetricsF metrics(font);
    const float scale = height / 100.0F;
    for (const auto& a : axes) {
        auto* label = DatumDisk->AddNewChild<gls::TGLDummyCube>();
        label->SetPosition(a.dx, a.dy, a.dz);
        float advance = 0;
        for (const QChar c : QString::fromUtf8(a.text)) {
            QPainterPath glyph;
            glyph.addText(0, 0, font, QString(c));
            gls::TPolygonList contours = GlyphContours(glyph, scale, advance);
            // Moved on before the empty check, so a glyph without outlines still leaves its gap.
            // The contours already include the old advance, which is why the solids need no
            // position of their own.
            advance += static_cast<float>(metrics.horizontalAdvance(c)) * scale;
            if (contours.empty()) continue;
            auto* solid = label->AddNewChild<gls::TGLExtrusionSolid>();
            solid->Name = QString(c).toStdString();
            solid->Height = depth;
            solid->Parts.set(gls::espStartPolygon).set(gls::espStopPolygon).set(gls::espOutside);
            solid->Material.FrontProperties.Diffuse = {0.1F, 0.1F, 0.1F, 1};
            solid->VisibilityCulling = gls::vcNone;
            // The glyph's plane upright, text x along X and text up along Z, the depth towards the
            // front (-Y), where the camera looks from.
            solid->SetDirection({0, -1, 0});
            solid->SetUp({0, 0, 1});
            for (const gls::TPointLoop& loop : contours) {
                gls::TGLContour& contour = solid->AddContour();
                for (const gls::TAffineVector& p : loop)
                    contour.Nodes.Add(p);
            }
            solid->StructureChanged();
        }
        AxisTexts.push_back(label);
    }
}

void TProgInfo::SetupColors() {
    for (size_t i = 0; i < Colors.size(); ++i) {
        const uint32_t c = Colors[i];
        // Splits red, green and blue out of the low three bytes and scales 0 to 255 onto 0 to 1,
        // with full opacity.
        ColorVectors[i] = {(c & 255) / 255.0F, ((c >> 8) & 255) / 255.0F, ((c >> 16) & 255) / 255.0F, 1};
        if (ColorSquares[i] != nullptr) ColorSquares[i]->setStyleSheet(ColorStyle(c));
    }
    // The lines carry their colours in the built geometry, so both objects have to build again.
    PathLines->StructureChanged();
    WarningLines->StructureChanged();
}

void TProgInfo::LoadColors() {
    // The present value is passed as the default, so a key missing from the ini keeps the built-in
    // colour. SetupColors runs even without an ini, as ColorVectors starts out all zero.
    if (FIni != nullptr)
        for (size_t i = 0; i < Colors.size(); ++i)
            Colors[i] = static_cast<uint32_t>(
                FIni->ReadInteger(kSection, kColorKeys[i], static_cast<int32_t>(Colors[i])));
    SetupColors();
}

void TProgInfo::SaveColors() {
    if (FIni == nullptr) return;
    for (size_t i = 0; i < Colors.size(); ++i)
        FIni->WriteInteger(kSection, kColorKeys[i], static_cast<int32_t>(Colors[i]));
}

void TProgInfo::ChooseSquareColor(int Index) {
    uint32_t colour = Colors[static_cast<size_t>(Index)];
    // The dialog works on a copy, so a refused choice leaves the table and the lines untouched.
    if (!vcl::ChooseColor(colour)) return;
    Colors[static_cast<size_t>(Index)] = colour;
    SetupColors();
}
