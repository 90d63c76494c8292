#include "tools/facetwork/FacetworkMainForm.h"

#include "cam/CropMesh.h"
#include "cam/MeshTools.h"
#include "core/FileUtils.h"
#include "core/GLFileSTL_MORVANE.h"
#include "core/GeneralUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/app/ErrorBox.h"
#include "platform/rtl/TextFile.h"
#include "platform/scene/MeshFiles.h"

#include <GL/gl.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using gls::TAffineVector;
namespace vk = vclui::VirtualKeys;

namespace {

const char* const Caption = "Morvane Mesh Editor";

// A handler of the window: an exception leaving it goes to the error box.
template <class F> auto Handler(F f) {
    return [f](auto&&...) { vcl::Guarded(f); };
}

void AddMaterial(gls::TGLMaterialLibrary& lib, const std::string& name, gls::TColorVector diffuse,
                 gls::TPolygonMode mode = gls::pmFill, float transparency = 0) {
    auto* m = lib.AddTextureMaterial(name);
    m->Material.FrontProperties.Diffuse = diffuse;
    m->Material.FrontProperties.Ambient = {diffuse.X * 0.3f, diffuse.Y * 0.3f, diffuse.Z * 0.3f, 1};
    m->Material.PolygonMode = mode;
    if (transparency > 0) m->Material.SetTransparency(transparency);
}

TSpinSliderEdit* RealEdit(QWidget* parent, double lo, double hi, int sliderSpeed) {
    auto* e = new TSpinSliderEdit(parent);
    e->SetNumberType(ntFloat);
    e->SetMinValueFloat(lo);
    e->SetMaxValueFloat(hi);
    e->SetIncrement(1);
    e->SetSliderSpeed(sliderSpeed);
    e->SetFormatString("0.000");
    e->SetValueFloat(0);
    return e;
}

bool HasVertices(const gls::TGLFreeForm& m) {
    for (const auto& mo : m.MeshObjects)
        if (mo.Vertices.Count() > 0) return true;
    return false;
}

std::string UpperExtension(const std::string& name) {
    std::string e = std::filesystem::path(name).extension().string();
    for (auto& c : e)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return e;
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    RegisterSTLVectorFile();
    setWindowTitle(Caption);
    BuildScene();
    BuildControls();
    FormCreate();
}

TMainForm::~TMainForm() {
    // the viewer's renderer goes while its context still exists, before the scene it shows
    delete SceneViewer;
}

void TMainForm::BuildScene() {
    AddMaterial(MaterialLibrary, "Gold", {0.85f, 0.65f, 0.13f, 1});
    AddMaterial(MaterialLibrary, "White", {0.9f, 0.9f, 0.9f, 1});
    AddMaterial(MaterialLibrary, "wire", {0.8f, 0.8f, 0.8f, 1}, gls::pmLines);
    AddMaterial(MaterialLibrary, "WhiteOutline", {1, 1, 1, 1}, gls::pmLines);
    AddMaterial(MaterialLibrary, "red", {0.8f, 0, 0, 1});
    AddMaterial(MaterialLibrary, "BrightRed", {1, 0.1f, 0.1f, 1}, gls::pmFill, 0.5f);

    auto& root = Scene.Objects();
    LampAbove = root.AddNewChild<gls::TGLLightSource>();
    LampAbove->Name = "LampAbove";
    LampAbove->SetPosition(200, -300, 600);
    LampBelow = root.AddNewChild<gls::TGLLightSource>();
    LampBelow->Name = "LampBelow";
    LampBelow->SetPosition(-200, 300, -600);
    CameraTarget = root.AddNewChild<gls::TGLDummyCube>();
    CameraTarget->Name = "CameraTarget";
    // the camera rides on its target, so moving the target pans the view
    Camera = CameraTarget->AddNewChild<gls::TGLCamera>();
    Camera->Name = "Camera";
    Camera->DepthOfView = 1800;
    Camera->FocalLength = 50;
    Camera->TargetObject = CameraTarget;
    Camera->SetPosition(110, -150, 100);
    Camera->SetUp({0, 0, 1});
    Camera->PointTo({0, 0, 0}, {0, 0, 1});
    GLGrid = root.AddNewChild<gls::TGLDirectOpenGL>();
    GLGrid->Name = "GLGrid";
    GLGrid->OnRender = [this](void*) { GLGridRender(); };

    auto model = [&](const char* name, const char* material) {
        auto* m = root.AddNewChild<gls::TGLFreeForm>();
        m->Name = name;
        MaterialLibrary.ApplyTo(m->Material, material);
        return m;
    };
    STLModel = model("STLModel", "Gold");
    STLModel->SetVisible(false);
    WorkingModel = model("WorkingModel", "White");
    WorkingModel->SetVisible(false);
    PreviousModel = model("PreviousModel", "White");
    PreviousModel->SetVisible(false);

    CuttingPlane = root.AddNewChild<gls::TGLDummyCube>();
    CuttingPlane->Name = "CuttingPlane";
    CuttingPlane->SetVisible(false);
    CuttingSlice = CuttingPlane->AddNewChild<gls::TGLCube>();
    CuttingSlice->Name = "CuttingSlice";
    MaterialLibrary.ApplyTo(CuttingSlice->Material, "BrightRed");
    for (int i = 0; i < 4; ++i) {
        Arrows[i] = CuttingPlane->AddNewChild<gls::TGLArrowLine>();
        Arrows[i]->Name = "Arrow" + std::to_string(i + 1);
        Arrows[i]->Height = 8;
        Arrows[i]->TopRadius = Arrows[i]->BottomRadius = 0.4f;
        Arrows[i]->TopArrowHeadHeight = Arrows[i]->BottomArrowHeadHeight = 3;
        Arrows[i]->TopArrowHeadRadius = Arrows[i]->BottomArrowHeadRadius = 1.2f;
        MaterialLibrary.ApplyTo(Arrows[i]->Material, "BrightRed");
    }
    SetArrows(true, 4);
}

void TMainForm::BuildControls() {
    FileMenu = menuBar()->addMenu("File");
    MOpenSTL = FileMenu->addAction("Open STL");
    MSaveSTL = FileMenu->addAction("Save STL");
    FileMenu->addSeparator();
    MExit = FileMenu->addAction("Exit");
    connect(MOpenSTL, &QAction::triggered, this, Handler([this] { MOpenSTLClick(); }));
    connect(MSaveSTL, &QAction::triggered, this, Handler([this] { MSaveSTLClick(); }));
    connect(MExit, &QAction::triggered, this, Handler([this] { MExitClick(); }));

    auto* split = new QSplitter(this);
    WizPanel = new QWidget(split);
    WizPanel->setObjectName("WizPanel");
    auto* wiz = new QVBoxLayout(WizPanel);

    auto* rot = new QGridLayout;
    wiz->addLayout(rot);
    auto rotationRow = [&](int row, const char* axis, TSpinSliderEdit*& edit, QToolButton*& ccw,
                           QToolButton*& cw) {
        rot->addWidget(new QLabel(QString("Rotate %1").arg(axis), WizPanel), row, 0);
        edit = RealEdit(WizPanel, -90, 360, -5);
        rot->addWidget(edit, row, 1);
        ccw = new QToolButton(WizPanel);
        ccw->setText("+90");
        ccw->setToolTip("Turn 90 degrees counter-clockwise");
        cw = new QToolButton(WizPanel);
        cw->setText("-90");
        cw->setToolTip("Turn 90 degrees clockwise");
        rot->addWidget(ccw, row, 2);
        rot->addWidget(cw, row, 3);
        TSpinSliderEdit* e = edit;
        e->OnChange = [this, e](TSpinSliderLogic*) { vcl::Guarded([&] { RotationEditChange(e); }); };
        connect(ccw, &QToolButton::clicked, this, Handler([this, e] { RotateClick(e, 90); }));
        connect(cw, &QToolButton::clicked, this, Handler([this, e] { RotateClick(e, -90); }));
    };
    rotationRow(0, "X", XRotationEdit, rotateXccw, rotateXcw);
    rotationRow(1, "Y", YRotationEdit, rotateYccw, rotateYcw);
    rotationRow(2, "Z", ZRotationEdit, rotateZccw, rotateZcw);

    auto* applyRow = new QHBoxLayout;
    ResetRotations = new QPushButton("Reset", WizPanel);
    UpdateButt = new QPushButton("Apply", WizPanel);
    QFont bold = UpdateButt->font();
    bold.setBold(true);
    UpdateButt->setFont(bold);
    applyRow->addWidget(ResetRotations);
    applyRow->addWidget(UpdateButt);
    wiz->addLayout(applyRow);
    connect(ResetRotations, &QPushButton::clicked, this, Handler([this] { ResetRotationsClick(); }));
    connect(UpdateButt, &QPushButton::clicked, this, Handler([this] { UpdateButtClick(); }));

    auto* modes = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    auto modeButton = [&](const char* text, int tag) {
        auto* b = new QToolButton(WizPanel);
        b->setText(text);
        b->setCheckable(true);
        b->setProperty("Tag", tag);
        group->addButton(b, tag);
        modes->addWidget(b);
        connect(b, &QToolButton::clicked, this, Handler([this, tag] { CropButtonClick(tag); }));
        return b;
    };
    CropButton = modeButton("Crop", 0);
    MirrorButt = modeButton("Mirror", 1);
    InvertButt = modeButton("Invert", 2);
    InvertButt->setChecked(true);
    wiz->addLayout(modes);

    CropPanel = new QWidget(WizPanel);
    auto* crop = new QGridLayout(CropPanel);
    CropAboveButt = new QPushButton("Crop Above", CropPanel);
    CropBelowButt = new QPushButton("Crop Below", CropPanel);
    cbCaps = new QCheckBox("Add Caps", CropPanel);
    cbCaps->setChecked(true);
    cbCapOuter = new QCheckBox("Outer Cap", CropPanel);
    crop->addWidget(CropAboveButt, 0, 0);
    crop->addWidget(CropBelowButt, 0, 1);
    crop->addWidget(cbCaps, 1, 0);
    crop->addWidget(cbCapOuter, 1, 1);
    connect(CropAboveButt, &QPushButton::clicked, this, Handler([this] { CropAboveButtClick(); }));
    connect(CropBelowButt, &QPushButton::clicked, this, Handler([this] { CropBelowButtClick(); }));
    connect(cbCaps, &QCheckBox::clicked, this, Handler([this] { cbCapsClick(); }));

    MirrorPanel = new QWidget(WizPanel);
    auto* mirror = new QHBoxLayout(MirrorPanel);
    MirrorItButt = new QPushButton("Mirror", MirrorPanel);
    mirror->addWidget(MirrorItButt);
    connect(MirrorItButt, &QPushButton::clicked, this, Handler([this] { MirrorItButtClick(); }));

    InvertPanel = new QWidget(WizPanel);
    auto* invert = new QHBoxLayout(InvertPanel);
    InvertModelButt = new QPushButton("Invert", InvertPanel);
    invert->addWidget(InvertModelButt);
    connect(InvertModelButt, &QPushButton::clicked, this, Handler([this] { InvertModelButtClick(); }));

    ClipHeightPanel = new QWidget(WizPanel);
    auto* clip = new QVBoxLayout(ClipHeightPanel);
    lblClip = new QLabel("Clipping Plane Position", ClipHeightPanel);
    ssClipHeight = RealEdit(ClipHeightPanel, -10000, 10000, 1);
    ssClipHeight->OnChange = [this](TSpinSliderLogic*) { vcl::Guarded([this] { ssClipHeightChange(); }); };
    clip->addWidget(lblClip);
    clip->addWidget(ssClipHeight);

    for (QWidget* w : {CropPanel, MirrorPanel, InvertPanel, ClipHeightPanel})
        wiz->addWidget(w);
    lblWidth = new QLabel(WizPanel);
    lblDepth = new QLabel(WizPanel);
    lblHeight = new QLabel(WizPanel);
    for (QLabel* l : {lblWidth, lblDepth, lblHeight})
        wiz->addWidget(l);
    wiz->addStretch();

    SceneViewer = new gls::TGLSceneViewer(split);
    SceneViewer->SetCamera(Camera);
    SceneViewer->SetBackgroundColor({0, 51 / 255.0f, 0, 1});
    SceneViewer->setMinimumSize(400, 300);
    SceneViewer->OnMouseDown = [this](void*, gls::TMouseButton, vk::TShiftState shift, int x, int y) {
        vcl::Guarded([&] { SceneViewerMouseDown(shift, x, y); });
    };
    SceneViewer->OnMouseMove = [this](void*, vk::TShiftState shift, int x, int y) {
        vcl::Guarded([&] { SceneViewerMouseMove(shift, x, y); });
    };
    split->addWidget(WizPanel);
    split->addWidget(SceneViewer);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);
    resize(1000, 700);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void TMainForm::FormCreate() {
    Mode = 2;
    Updating = false;
    WizPanel->setEnabled(false);
    UpdateButt->setEnabled(false);
    cbCapOuter->setEnabled(cbCaps->isChecked());
    CropPanel->hide();
    MirrorPanel->hide();
    ClipHeightPanel->hide();
    InvertPanel->show();
}

// ---- File --------------------------------------------------------------------------------------

void TMainForm::MOpenSTLClick() {
    vcl::TOpenDialog dialog;
    dialog.DefaultExt = "stl";
    dialog.Filter = "STL files (*.stl)|*.stl|3DS files (*.3ds)|*.3ds|All Files (*.*)|*.*";
    if (dialog.Execute()) LoadSTLFile(dialog.FileName);
}

void TMainForm::LoadSTLFile(const std::string& name) {
    if (!std::filesystem::is_regular_file(name)) {
        vcl::ShowMessage("File does not exist !");
        return;
    }
    if (!gls::FindVectorFileReader(name))
        throw std::runtime_error("Unknown file extension \"" +
                                 std::filesystem::path(name).extension().string() + "\": no reader for " +
                                 name);
    // Read into a loose model first: a file that cannot be read leaves the open model as it was.
    gls::TGLFreeForm loaded;
    std::string why;
    if (!loaded.LoadFromFile(name, &why) || loaded.MeshObjects.empty() ||
        loaded.MeshObjects.front().Vertices.Count() == 0) {
        vcl::ShowMessage("Could not read from file:\r" + name + (why.empty() ? "" : "\r" + why));
        return;
    }
    FileName = name;
    PreviousModel->MeshObjects.clear();
    STLModel->MeshObjects = std::move(loaded.MeshObjects);
    STLModel->StructureChanged();
    setWindowTitle(QString::fromStdString(std::string(Caption) + " - " +
                                          std::filesystem::path(name).filename().string()));
    WizPanel->setEnabled(true);
    WorkingModel->MeshObjects = STLModel->MeshObjects;
    WorkingModel->ResetRotations();
    Updating = true;
    for (TSpinSliderEdit* e : {XRotationEdit, YRotationEdit, ZRotationEdit})
        e->SetValueFloat(0);
    Updating = false;
    Centre3DModel(*WorkingModel, true, true, false);
    Measure();
    WorkingModel->StructureChanged();
    if (ModelWidth < 20 && ModelDepth < 20 && ModelHeight < 20) {
        CheckImperialUnits();
        Centre3DModel(*WorkingModel, true, true, false);
        Measure();
        WorkingModel->StructureChanged();
    }
    SizeCuttingPlane();
    ShowCuttingPlane(true);
    WorkingModel->SetVisible(true);
}

void TMainForm::CheckImperialUnits() {
    if (vcl::MessageDlg("Model appears to be saved in Imperial units (Inches)\n\rIs this correct ?",
                        vcl::mtConfirmation, vcl::mbYesNo) != vcl::mrYes)
        return;
    for (auto& mo : WorkingModel->MeshObjects)
        mo.Vertices.Scale(25.4f);
    WorkingModel->StructureChanged();
}

void TMainForm::MSaveSTLClick() {
    vcl::TSaveDialog SaveSTL;
    SaveSTL.DefaultExt = "stl";
    SaveSTL.Filter = "STL binary file (*.STL)|*.stl";
    SaveSTL.Title = "Export Model as STL";
    if (!FileName.empty()) {
        SaveSTL.InitialDir = std::filesystem::path(FileName).parent_path().string();
        SaveSTL.FileName = FileName;
    }
    if (!SaveSTL.Execute()) return;
    const std::string name = SaveSTL.FileName;
    if (UpperExtension(name) != ".STL") {
        vcl::ShowMessage("Filename \"" + name + "\" Invalid.\nMust be ?????????.STL");
        return;
    }
    if (!OkToOverwrite(name)) return;
    std::ostringstream out;
    TGLSTLVectorFile(*WorkingModel).SaveToStream(out);
    std::string error;
    if (!vcl::WriteFileAtomic(name, out.str(), &error))
        throw std::runtime_error("Could not write " + name + ": " + error);
    FileName = name;
}

void TMainForm::MExitClick() {
    close();
}

// ---- Turning -------------------------------------------------------------------------------------

void TMainForm::RotationEditChange(TSpinSliderEdit* edit) {
    const double v = edit->GetValueFloat();
    if (v == 360) {
        edit->SetValueFloat(0); // runs this handler again with the wrapped value
        return;
    }
    if (v == -90) {
        edit->SetValueFloat(270);
        return;
    }
    if (Updating) return;
    UpdateButt->setEnabled(true);
    if (edit == XRotationEdit) WorkingModel->SetPitchAngle(float(v));
    if (edit == YRotationEdit) WorkingModel->SetTurnAngle(float(v));
    if (edit == ZRotationEdit) WorkingModel->SetRollAngle(float(v));
}

void TMainForm::RotateClick(TSpinSliderEdit* edit, double degrees) {
    edit->SetValueFloat(edit->GetValueFloat() + degrees);
}

void TMainForm::ResetRotationsClick() {
    for (TSpinSliderEdit* e : {XRotationEdit, YRotationEdit, ZRotationEdit})
        e->SetValueFloat(0);
    WorkingModel->ResetRotations();
}

// ---- Measure, bake, apply ------------------------------------------------------------------------

void TMainForm::Measure() {
    if (HasVertices(*WorkingModel)) {
        Find3DModelExtents(*WorkingModel, ModelMin, ModelMax);
    } else {
        ModelMin = ModelMax = {0, 0, 0}; // a crop that kept nothing
    }
    ModelWidth = ModelMax.X - ModelMin.X;
    ModelDepth = ModelMax.Y - ModelMin.Y;
    ModelHeight = ModelMax.Z - ModelMin.Z;
    lblWidth->setText(QString::fromStdString("Width (X): " + FloatToStrU(ModelWidth, Metric) + "mm"));
    lblDepth->setText(QString::fromStdString("Depth (Y): " + FloatToStrU(ModelDepth, Metric) + "mm"));
    lblHeight->setText(QString::fromStdString("Height (Z): " + FloatToStrU(ModelHeight, Metric) + "mm"));
    UpdateButt->setEnabled(false);
}

void TMainForm::Bake() {
    ApplyMatrixToMesh(*WorkingModel);
    WorkingModel->ResetRotations();
    WorkingModel->StructureChanged();
    Measure();
    Updating = true;
    for (TSpinSliderEdit* e : {XRotationEdit, YRotationEdit, ZRotationEdit})
        e->SetValueFloat(0);
    Updating = false;
    SizeCuttingPlane();
    ShowCuttingPlane(Mode != 2);
}

void TMainForm::Apply() {
    Bake();
    Centre3DModel(*WorkingModel, true, true, false);
    WorkingModel->StructureChanged();
    Bake();
}

void TMainForm::SizeCuttingPlane() {
    CuttingSlice->SetSize(ModelWidth, ModelDepth, 0.001f);
    CuttingSlice->SetPosition((ModelMin.X + ModelMax.X) / 2, (ModelMin.Y + ModelMax.Y) / 2, 0);
    const float corners[4][2] = {{ModelMin.X, ModelMin.Y},
                                 {ModelMin.X, ModelMax.Y},
                                 {ModelMax.X, ModelMax.Y},
                                 {ModelMax.X, ModelMin.Y}};
    for (int i = 0; i < 4; ++i)
        Arrows[i]->SetPosition(corners[i][0], corners[i][1], Arrows[i]->Position().Z);
}

void TMainForm::ShowCuttingPlane(bool show) {
    CuttingPlane->SetVisible(show);
}

void TMainForm::SetArrows(bool top, float z) {
    for (auto* a : Arrows) {
        a->SetParts(top ? gls::TArrowLineParts{0x3} : gls::TArrowLineParts{0x5});
        a->SetPosition(a->Position().X, a->Position().Y, z);
    }
}

// ---- Modes and commands --------------------------------------------------------------------------

void TMainForm::CropButtonClick(int tag) {
    if (tag == Mode) return;
    CropPanel->hide();
    MirrorPanel->hide();
    InvertPanel->hide();
    switch (tag) {
    case 0:
        CropPanel->show();
        ClipHeightPanel->show();
        Mode = 0;
        SetArrows(true, 4);
        lblClip->setText("Clipping Plane Position");
        break;
    case 1:
        MirrorPanel->show();
        ClipHeightPanel->show();
        Mode = 1;
        SetArrows(false, -4);
        lblClip->setText("Mirror Plane Position");
        break;
    default:
        InvertPanel->show();
        ClipHeightPanel->hide();
        Mode = 2;
        break;
    }
    Bake(); // shows the plane for crop and mirror, hides it for invert
}

void TMainForm::ssClipHeightChange() {
    CuttingPlane->SetPosition(0, 0, float(ssClipHeight->GetValueFloat()));
}

void TMainForm::CropCommand(bool keepBelow) {
    PreviousModel->MeshObjects.clear();
    Bake();
    PreviousModel->MeshObjects = WorkingModel->MeshObjects;
    CropMesh(keepBelow, cbCaps->isChecked(), cbCapOuter->isChecked(), *PreviousModel, *WorkingModel,
             float(ssClipHeight->GetValueFloat()));
    Apply();
}

void TMainForm::CropAboveButtClick() {
    CropCommand(true);
}

void TMainForm::CropBelowButtClick() {
    CropCommand(false);
}

void TMainForm::MirrorItButtClick() {
    PreviousModel->MeshObjects.clear();
    Bake();
    PreviousModel->MeshObjects = WorkingModel->MeshObjects;
    const float h = float(ssClipHeight->GetValueFloat());
    CropMesh(false, false, false, *PreviousModel, *WorkingModel, h);
    MirrorMeshAboutZ(*WorkingModel, h, 0);
    WorkingModel->StructureChanged();
    Apply();
}

void TMainForm::InvertModelButtClick() {
    Bake();
    InvertMesh(*WorkingModel);
    WorkingModel->StructureChanged();
    Apply();
}

void TMainForm::cbCapsClick() {
    cbCapOuter->setEnabled(cbCaps->isChecked());
}

// ---- Keys, mouse, grid ---------------------------------------------------------------------------

bool TMainForm::FormKeyDown(const QKeyEvent& event) {
    if (event.key() != Qt::Key_W || !(event.modifiers() & Qt::ControlModifier)) return false;
    const bool gold = WorkingModel->Material.LibMaterialName == "Gold";
    MaterialLibrary.ApplyTo(WorkingModel->Material, gold ? "WhiteOutline" : "Gold");
    WorkingModel->StructureChanged();
    return true;
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyDown(*event)) QMainWindow::keyPressEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SceneViewer && event->type() == QEvent::Leave) SceneViewerMouseLeave();
    // the window sees a key before the control that has the focus
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<const QKeyEvent&>(*event))) return true;
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::SceneViewerMouseDown(vk::TShiftState, int x, int y) {
    FMouseDown = true;
    FX0 = x;
    FY0 = y;
}

void TMainForm::SceneViewerMouseMove(vk::TShiftState shift, int x, int y) {
    const bool ctrl = shift & vk::ssCtrl, alt = shift & vk::ssAlt;
    const bool left = shift & vk::ssLeft, right = shift & vk::ssRight;
    if (ctrl && alt) {
        const TAffineVector d{float(FX0 - x), float(FY0 - y), 0};
        for (auto* lamp : {LampAbove, LampBelow})
            lamp->SetPosition(lamp->Position().Affine() + d);
        FX0 = x;
        FY0 = y;
    }
    if (!FMouseDown) return;
    Camera->SetUp({0, 0, 1});
    if (left && !ctrl && !right) {
        Camera->MoveAroundTarget(float(FY0 - y), float(FX0 - x));
        FOrbiting = true;
    } else if (left && right && !ctrl) {
        const TAffineVector p = CameraTarget->Position().Affine();
        CameraTarget->SetPosition(p + TAffineVector{0.2f * (FX0 - x), 0, -0.2f * (FY0 - y)});
    } else if (right && !left) {
        Camera->AdjustDistanceToTarget(float(std::pow(1.1, (y - FY0) / 2.0)));
    } else if (left && ctrl && !right) {
        Camera->MoveAroundTarget(float(FY0 - y), float(FX0 - x));
    }
    FX0 = x;
    FY0 = y;
}

void TMainForm::GLGridRender() {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1);
    glColor4f(0.05f, 0.7f, 0.05f, 0.6f);
    glBegin(GL_LINES);
    for (int i = -500; i <= 500; i += 20) {
        if (i == 0) continue;
        glVertex3f(float(i), -500, 0);
        glVertex3f(float(i), 500, 0);
        glVertex3f(-500, float(i), 0);
        glVertex3f(500, float(i), 0);
    }
    glEnd();
    glLineWidth(2);
    glBegin(GL_LINES);
    glColor3f(1, 0, 0);
    glVertex3f(-200, 0, 0);
    glVertex3f(200, 0, 0);
    glColor3f(0, 0, 1);
    glVertex3f(0, 200, 0);
    glVertex3f(0, -200, 0);
    glColor3f(0, 1, 0);
    glVertex3f(0, 0, 200);
    glVertex3f(0, 0, -200);
    glEnd();
}
