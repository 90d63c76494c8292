/*
 * Builds the scene, tool panel and viewer for editing a mesh, then turns, crops, mirrors or
 * inverts that mesh and moves it through open and save dialogs. BuildEditScene has to run first,
 * because the panel reads the style it stores and the viewer needs its camera. Turns are first
 * shown as angles on WorkingModel; Bake writes them into the vertices, measures the result and
 * refits the cutting plane. The crop, mirror and invert tools bake before they change the mesh and
 * finish with Apply, which bakes, centres and bakes again. Mode, the Updating flag and the
 * measured extents are shared by these steps.
 */
#include "cam/MeshEditor.h"

#include "cam/CropMesh.h"
#include "cam/MeshTools.h"
#include "cam/ScanMesh.h"
#include "core/FileUtils.h"
#include "core/GeneralUtils.h"
#include "platform/app/Dialogs.h"
#include "platform/app/ErrorBox.h"
#include "platform/scene/MeshFiles.h"

#include <GL/gl.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <stdexcept>

using gls::TAffineVector;
namespace vk = vclui::VirtualKeys;

namespace {

// A handler of the panel: an exception leaving it goes to the error box.
template <class F> auto Handler(F f) {
    // The generic argument list swallows whatever a signal passes, such as the checked flag of
    // clicked, so f can be written without parameters. f is captured by value because the
    // connection outlives this call.
    return [f](auto&&...) { vcl::Guarded(f); };
}

// Ambient is 30 percent of the diffuse colour, so a diffuse red of 0.8 gives an ambient red of
// 0.24. Transparency is set only when it is above zero.
void AddMaterial(gls::TGLMaterialLibrary& lib, const std::string& name, gls::TColorVector diffuse,
                 gls::TPolygonMode mode = gls::pmFill, float transparency = 0) {
    auto* m = lib.AddTextureMaterial(name);
    m->Material.FrontProperties.Diffuse = diffuse;
    m->Material.FrontProperties.Ambient = {diffuse.X * 0.3f, diffuse.Y * 0.3f, diffuse.Z * 0.3f, 1};
    m->Material.PolygonMode = mode;
    if (transparency > 0) m->Material.SetTransparency(transparency);
}

// The starting value of 0 is set before the caller attaches OnChange, so building a field does not
// run its change handler.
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

// A mesh object may exist without vertices, so a non-empty MeshObjects list is not enough; one
// object with vertices settles it.
bool HasVertices(const gls::TGLFreeForm& m) {
    for (const auto& mo : m.MeshObjects)
        if (mo.Vertices.Count() > 0) return true;
    return false;
}

} // namespace

TMeshEditor::~TMeshEditor() {
    // the viewer's renderer goes while its context still exists, before the scene it shows
    delete SceneViewer;
}

// Keeps a copy of Style, which BuildEditPanel and the mouse handlers read later. The materials are
// added before the models because ApplyTo looks them up by name.
void TMeshEditor::BuildEditScene(const TMeshEditorStyle& Style) {
    FStyle = Style;
    AddMaterial(MaterialLibrary, "Gold", {0.85f, 0.65f, 0.13f, 1});
    AddMaterial(MaterialLibrary, "White", {0.9f, 0.9f, 0.9f, 1});
    AddMaterial(MaterialLibrary, "wire", {0.8f, 0.8f, 0.8f, 1}, gls::pmLines);
    AddMaterial(MaterialLibrary, "WhiteOutline", {1, 1, 1, 1}, gls::pmLines);
    AddMaterial(MaterialLibrary, "red", {0.8f, 0, 0, 1});
    AddMaterial(MaterialLibrary, "BrightRed", {1, 0.1f, 0.1f, 1}, gls::pmFill, 0.5f);

    auto& root = Scene.Objects();
    LampAbove = root.AddNewChild<gls::TGLLightSource>();
    LampAbove->Name = "LampAbove";
    LampAbove->SetPosition(Style.LampAbovePosition.X, Style.LampAbovePosition.Y, Style.LampAbovePosition.Z);
    LampBelow = root.AddNewChild<gls::TGLLightSource>();
    LampBelow->Name = "LampBelow";
    LampBelow->SetPosition(Style.LampBelowPosition.X, Style.LampBelowPosition.Y, Style.LampBelowPosition.Z);
    CameraTarget = root.AddNewChild<gls::TGLDummyCube>();
    CameraTarget->Name = "CameraTarget";
    // the camera rides on its target, so moving the target pans the view
    Camera = CameraTarget->AddNewChild<gls::TGLCamera>();
    Camera->Name = "Camera";
    Camera->DepthOfView = 1800;
    Camera->FocalLength = 50;
    Camera->TargetObject = CameraTarget;
    Camera->SetPosition(Style.CameraPosition.X, Style.CameraPosition.Y, Style.CameraPosition.Z);
    Camera->SetUp({0, 0, 1});
    Camera->PointTo({0, 0, 0}, {0, 0, 1});
    GLGrid = root.AddNewChild<gls::TGLDirectOpenGL>();
    GLGrid->Name = "GLGrid";
    // The callback holds this, so the editor must exist for as long as the scene is drawn.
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

    // The slice and the arrows are children of this plane, so showing, hiding or moving the plane
    // takes them all along.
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
    // Half of the arrow height of 8 set above. The tool starts with the crop arrows;
    // CropButtonClick swaps them for the mirror tool.
    SetArrows(true, 4);
}

// Needs BuildEditScene to have run, since the cap caption and the choice of an outer cap come from
// FStyle. Connections use the panel as their context object, so Qt drops them when the panel is
// destroyed.
QWidget* TMeshEditor::BuildEditPanel(QWidget* Parent) {
    EditPanel = new QWidget(Parent);
    EditPanel->setObjectName("EditPanel");
    QWidget* const ctx = EditPanel;
    auto* wiz = new QVBoxLayout(EditPanel);

    auto* rot = new QGridLayout;
    wiz->addLayout(rot);
    auto rotationRow = [&](int row, const char* axis, TSpinSliderEdit*& edit, QToolButton*& ccw,
                           QToolButton*& cw) {
        rot->addWidget(new QLabel(QString("Rotate %1").arg(axis), EditPanel), row, 0);
        // The range reaches one quarter turn below 0 and up to a full turn, so that a step from 0
        // to -90 or from 270 to 360 is accepted and RotationEditChange can wrap it.
        edit = RealEdit(EditPanel, -90, 360, -5);
        rot->addWidget(edit, row, 1);
        ccw = new QToolButton(EditPanel);
        ccw->setText("+90");
        ccw->setToolTip("Turn 90 degrees counter-clockwise");
        cw = new QToolButton(EditPanel);
        cw->setText("-90");
        cw->setToolTip("Turn 90 degrees clockwise");
        rot->addWidget(ccw, row, 2);
        rot->addWidget(cw, row, 3);
        // The handlers copy this pointer, because the reference parameter edit ends with the
        // lambda call while the handlers run much later.
        TSpinSliderEdit* e = edit;
        e->OnChange = [this, e](TSpinSliderLogic*) { vcl::Guarded([&] { RotationEditChange(e); }); };
        QObject::connect(ccw, &QToolButton::clicked, ctx, Handler([this, e] { RotateClick(e, 90); }));
        QObject::connect(cw, &QToolButton::clicked, ctx, Handler([this, e] { RotateClick(e, -90); }));
    };
    rotationRow(0, "X", XRotationEdit, rotateXccw, rotateXcw);
    rotationRow(1, "Y", YRotationEdit, rotateYccw, rotateYcw);
    rotationRow(2, "Z", ZRotationEdit, rotateZccw, rotateZcw);

    auto* applyRow = new QHBoxLayout;
    ResetRotations = new QPushButton("Reset", EditPanel);
    UpdateButt = new QPushButton("Apply", EditPanel);
    QFont bold = UpdateButt->font();
    bold.setBold(true);
    UpdateButt->setFont(bold);
    applyRow->addWidget(ResetRotations);
    applyRow->addWidget(UpdateButt);
    wiz->addLayout(applyRow);
    QObject::connect(ResetRotations, &QPushButton::clicked, ctx, Handler([this] { ResetRotationsClick(); }));
    QObject::connect(UpdateButt, &QPushButton::clicked, ctx, Handler([this] { UpdateButtClick(); }));

    auto* modes = new QHBoxLayout;
    auto* group = new QButtonGroup(EditPanel);
    group->setExclusive(true);
    // The tag is at once the group id and the Mode value: 0 crop, 1 mirror, 2 invert. It is
    // captured by value, so each button keeps its own.
    auto modeButton = [&](const char* text, int tag) {
        auto* b = new QToolButton(EditPanel);
        b->setText(text);
        b->setCheckable(true);
        b->setProperty("Tag", tag);
        group->addButton(b, tag);
        modes->addWidget(b);
        QObject::connect(b, &QToolButton::clicked, ctx, Handler([this, tag] { CropButtonClick(tag); }));
        return b;
    };
    CropButton = modeButton("Crop", 0);
    MirrorButt = modeButton("Mirror", 1);
    InvertButt = modeButton("Invert", 2);
    InvertButt->setChecked(true);
    wiz->addLayout(modes);

    CropPanel = new QWidget(EditPanel);
    auto* crop = new QGridLayout(CropPanel);
    CropAboveButt = new QPushButton("Crop Above", CropPanel);
    CropAboveButt->setToolTip("Clear all ABOVE the clipping plane (in the direction of the arrows)");
    CropBelowButt = new QPushButton("Crop Below", CropPanel);
    CropBelowButt->setToolTip("Clear all BELOW the clipping plane (in the direction of the arrows)");
    cbCaps = new QCheckBox(QString::fromStdString(FStyle.CapCaption), CropPanel);
    cbCaps->setChecked(true);
    crop->addWidget(CropAboveButt, 0, 0);
    crop->addWidget(CropBelowButt, 0, 1);
    crop->addWidget(cbCaps, 1, 0);
    // Without the outer cap style cbCapOuter gets no check box, which is why its users test the
    // pointer first.
    if (FStyle.OuterCap) {
        cbCapOuter = new QCheckBox("Outer Cap", CropPanel);
        crop->addWidget(cbCapOuter, 1, 1);
    }
    QObject::connect(CropAboveButt, &QPushButton::clicked, ctx, Handler([this] { CropAboveButtClick(); }));
    QObject::connect(CropBelowButt, &QPushButton::clicked, ctx, Handler([this] { CropBelowButtClick(); }));
    QObject::connect(cbCaps, &QCheckBox::clicked, ctx, Handler([this] { cbCapsClick(); }));

    MirrorPanel = new QWidget(EditPanel);
    auto* mirror = new QHBoxLayout(MirrorPanel);
    MirrorItButt = new QPushButton("Mirror", MirrorPanel);
    mirror->addWidget(MirrorItButt);
    QObject::connect(MirrorItButt, &QPushButton::clicked, ctx, Handler([this] { MirrorItButtClick(); }));

    InvertPanel = new QWidget(EditPanel);
    auto* invert = new QHBoxLayout(InvertPanel);
    InvertModelButt = new QPushButton("Invert", InvertPanel);
    invert->addWidget(InvertModelButt);
    QObject::connect(InvertModelButt, &QPushButton::clicked, ctx,
                     Handler([this] { InvertModelButtClick(); }));

    ClipHeightPanel = new QWidget(EditPanel);
    auto* clip = new QVBoxLayout(ClipHeightPanel);
    lblClip = new QLabel("Clipping Plane Position", ClipHeightPanel);
    ssClipHeight = RealEdit(ClipHeightPanel, -10000, 10000, 1);
    ssClipHeight->OnChange = [this](TSpinSliderLogic*) { vcl::Guarded([this] { ssClipHeightChange(); }); };
    clip->addWidget(lblClip);
    clip->addWidget(ssClipHeight);

    // The tool panels share one column. Qt layouts give hidden widgets no room, so showing one and
    // hiding the others swaps them in place.
    for (QWidget* w : {CropPanel, MirrorPanel, InvertPanel, ClipHeightPanel})
        wiz->addWidget(w);
    lblWidth = new QLabel(EditPanel);
    lblDepth = new QLabel(EditPanel);
    lblHeight = new QLabel(EditPanel);
    for (QLabel* l : {lblWidth, lblDepth, lblHeight})
        wiz->addWidget(l);
    wiz->addStretch();
    // Must come last, as it touches the buttons, check boxes and panels created above.
    ResetTools();
    return EditPanel;
}

// Camera must already exist, so BuildEditScene comes first. The mouse handlers drop the button
// argument; the drag code reads the held buttons from the shift state instead.
gls::TGLSceneViewer* TMeshEditor::BuildViewer(QWidget* Parent) {
    SceneViewer = new gls::TGLSceneViewer(Parent);
    SceneViewer->SetCamera(Camera);
    SceneViewer->SetBackgroundColor({0, 51 / 255.0f, 0, 1});
    SceneViewer->setMinimumSize(400, 300);
    SceneViewer->OnMouseDown = [this](void*, gls::TMouseButton, vk::TShiftState shift, int x, int y) {
        vcl::Guarded([&] { SceneViewerMouseDown(shift, x, y); });
    };
    SceneViewer->OnMouseMove = [this](void*, vk::TShiftState shift, int x, int y) {
        vcl::Guarded([&] { SceneViewerMouseMove(shift, x, y); });
    };
    SceneViewer->OnMouseWheel = [this](void*, vk::TShiftState, int delta, int, int) {
        vcl::Guarded([&] { SceneViewerMouseWheel(delta); });
    };
    return SceneViewer;
}

// Puts the panel into invert mode. Mode is set by hand because setChecked does not emit clicked,
// so CropButtonClick does not run. The cutting plane is left alone; Bake sets its visibility.
void TMeshEditor::ResetTools() {
    Mode = 2;
    Updating = false;
    InvertButt->setChecked(true);
    UpdateButt->setEnabled(false);
    if (cbCapOuter) cbCapOuter->setEnabled(cbCaps->isChecked());
    CropPanel->hide();
    MirrorPanel->hide();
    ClipHeightPanel->hide();
    InvertPanel->show();
}

// ---- Turning -------------------------------------------------------------------------------------

void TMeshEditor::RotationEditChange(TSpinSliderEdit* Edit) {
    // 360 and -90 are replaced by the equal angles 0 and 270, so a button press at 270 (270 + 90 =
    // 360) ends at 0, and one at 0 (0 - 90 = -90) ends at 270.
    const double v = Edit->GetValueFloat();
    if (v == 360) {
        Edit->SetValueFloat(0); // runs this handler again with the wrapped value
        return;
    }
    if (v == -90) {
        Edit->SetValueFloat(270);
        return;
    }
    // ClearRotationFields is zeroing the fields after a bake; neither the model nor the Apply
    // button may react to that.
    if (Updating) return;
    UpdateButt->setEnabled(true);
    // The angle goes only to the model's transform. The vertices keep their old coordinates until
    // Bake, so the size labels do not follow the turn yet.
    if (Edit == XRotationEdit) WorkingModel->SetPitchAngle(float(v));
    if (Edit == YRotationEdit) WorkingModel->SetTurnAngle(float(v));
    if (Edit == ZRotationEdit) WorkingModel->SetRollAngle(float(v));
}

// Changes the field only; its OnChange handler wraps the angle and turns the model.
void TMeshEditor::RotateClick(TSpinSliderEdit* Edit, double Degrees) {
    Edit->SetValueFloat(Edit->GetValueFloat() + Degrees);
}

// Undoes only turns that are not baked yet. Baked ones are part of the vertices, and their fields
// were already cleared. The fields go first, since their handlers set angles on the model, and
// ResetRotations then has the last word.
void TMeshEditor::ResetRotationsClick() {
    for (TSpinSliderEdit* e : {XRotationEdit, YRotationEdit, ZRotationEdit})
        e->SetValueFloat(0);
    WorkingModel->ResetRotations();
}

void TMeshEditor::ClearRotationFields() {
    // Unlike in ResetRotationsClick, the handlers are muted here. Without the flag, a field going
    // back to 0 would enable the Apply button that Measure has just disabled.
    Updating = true;
    for (TSpinSliderEdit* e : {XRotationEdit, YRotationEdit, ZRotationEdit})
        e->SetValueFloat(0);
    Updating = false;
}

// ---- Measure, bake, apply ------------------------------------------------------------------------

void TMeshEditor::Measure() {
    // The extents are only looked for when there are vertices; an empty model measures 0 in all
    // three directions.
    if (HasVertices(*WorkingModel)) {
        Find3DModelExtents(*WorkingModel, ModelMin, ModelMax);
    } else {
        ModelMin = ModelMax = {0, 0, 0}; // a crop that kept nothing
    }
    // Sizes are maximum minus minimum, so X from -10 to 30 gives a width of 40.
    ModelWidth = ModelMax.X - ModelMin.X;
    ModelDepth = ModelMax.Y - ModelMin.Y;
    ModelHeight = ModelMax.Z - ModelMin.Z;
    lblWidth->setText(QString::fromStdString("Width (X): " + FloatToStrU(ModelWidth, Metric) + "mm"));
    lblDepth->setText(QString::fromStdString("Depth (Y): " + FloatToStrU(ModelDepth, Metric) + "mm"));
    lblHeight->setText(QString::fromStdString("Height (Z): " + FloatToStrU(ModelHeight, Metric) + "mm"));
    // The sizes now describe the mesh as it stands, so nothing is waiting to be applied until a
    // rotation field changes again.
    UpdateButt->setEnabled(false);
}

// The order matters. The transform goes into the vertices before the rotations are reset, or the
// turn would be lost; without the reset it would be applied twice. Measure has to precede
// SizeCuttingPlane, which uses the new extents.
void TMeshEditor::Bake() {
    ApplyMatrixToMesh(*WorkingModel);
    WorkingModel->ResetRotations();
    WorkingModel->StructureChanged();
    Measure();
    ClearRotationFields();
    SizeCuttingPlane();
    // The plane belongs to crop (0) and mirror (1); invert (2) works without it.
    ShowCuttingPlane(Mode != 2);
}

// The first Bake gives the centring a mesh with its turns written in. The second takes up what the
// centring changed, so the labels and the cutting plane match the final position.
void TMeshEditor::Apply() {
    Bake();
    Centre3DModel(*WorkingModel, true, true, false);
    WorkingModel->StructureChanged();
    Bake();
}

void TMeshEditor::SizeCuttingPlane() {
    // Size and position are relative to CuttingPlane, which carries the clip height, so the slice
    // stays at local Z 0. With X from -10 to 30 it is 40 wide and centred on X 10.
    CuttingSlice->SetSize(ModelWidth, ModelDepth, 0.001f);
    CuttingSlice->SetPosition((ModelMin.X + ModelMax.X) / 2, (ModelMin.Y + ModelMax.Y) / 2, 0);
    const float corners[4][2] = {{ModelMin.X, ModelMin.Y},
                                 {ModelMin.X, ModelMax.Y},
                                 {ModelMax.X, ModelMax.Y},
                                 {ModelMax.X, ModelMin.Y}};
    // One arrow per corner of the model's X/Y bounds. Z is passed through unchanged because
    // SetArrows owns it.
    for (int i = 0; i < 4; ++i)
        Arrows[i]->SetPosition(corners[i][0], corners[i][1], Arrows[i]->Position().Z);
}

void TMeshEditor::ShowCuttingPlane(bool Show) {
    CuttingPlane->SetVisible(Show);
}

// Changes the drawn parts and the height of the arrows but keeps X and Y, which belong to
// SizeCuttingPlane.
void TMeshEditor::SetArrows(bool Top, float Z) {
    for (auto* a : Arrows) {
        a->SetParts(Top ? gls::TArrowLineParts{0x3} : gls::TArrowLineParts{0x5});
        a->SetPosition(a->Position().X, a->Position().Y, Z);
    }
}

// ---- Tools ---------------------------------------------------------------------------------------

void TMeshEditor::CropButtonClick(int Tag) {
    // A click on the tool already in use does nothing, and so does not bake a pending turn.
    // Changing to another tool does, through the Bake at the end.
    if (Tag == Mode) return;
    CropPanel->hide();
    MirrorPanel->hide();
    InvertPanel->hide();
    switch (Tag) {
    case 0:
        CropPanel->show();
        // The height field serves both crop and mirror, so it keeps its value when changing
        // between them; just its caption differs.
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

void TMeshEditor::ssClipHeightChange() {
    // Only the parent moves. The slice and arrows follow as its children, and the mesh is
    // untouched until a tool button is pressed.
    CuttingPlane->SetPosition(0, 0, float(ssClipHeight->GetValueFloat()));
}

// PreviousModel holds the mesh as it was before the cut and is the source for CropMesh, with
// WorkingModel as the target. Baking comes first so that the source includes any pending turn and
// the height is measured against the vertices as seen.
void TMeshEditor::CropCommand(bool KeepBelow) {
    PreviousModel->MeshObjects.clear();
    Bake();
    PreviousModel->MeshObjects = WorkingModel->MeshObjects;
    // The null test comes first, so a panel without the outer cap box passes false.
    CropMesh(KeepBelow, cbCaps->isChecked(), cbCapOuter && cbCapOuter->isChecked(), *PreviousModel,
             *WorkingModel, float(ssClipHeight->GetValueFloat()));
    Apply();
}

void TMeshEditor::MirrorItButtClick() {
    PreviousModel->MeshObjects.clear();
    Bake();
    PreviousModel->MeshObjects = WorkingModel->MeshObjects;
    // The same height is used for the cut and for the mirror plane, so the cut edge lies on that
    // plane, where points are their own mirror image.
    const float h = float(ssClipHeight->GetValueFloat());
    // Both cap flags are off here, whatever the boxes on the crop panel say.
    CropMesh(false, false, false, *PreviousModel, *WorkingModel, h);
    MirrorMeshAboutZ(*WorkingModel, h, 0);
    WorkingModel->StructureChanged();
    Apply();
}

void TMeshEditor::InvertModelButtClick() {
    // Writes a pending turn into the vertices first, so the inversion works on the mesh as it is
    // shown.
    Bake();
    InvertMesh(*WorkingModel);
    WorkingModel->StructureChanged();
    Apply();
}

void TMeshEditor::cbCapsClick() {
    // An outer cap can only be chosen while caps are on; ResetTools sets up the same state at the
    // start.
    if (cbCapOuter) cbCapOuter->setEnabled(cbCaps->isChecked());
}

// ---- View ----------------------------------------------------------------------------------------

bool TMeshEditor::ToggleWireFrame(gls::TGLFreeForm& Model, bool CtrlDown, int Key) {
    // Returns false for other keys, so the caller can tell whether Ctrl+W was handled here.
    if (Key != Qt::Key_W || !CtrlDown) return false;
    // Any material other than Gold turns to Gold, so a model still in White becomes Gold at the
    // first press, not an outline.
    const bool gold = Model.Material.LibMaterialName == "Gold";
    MaterialLibrary.ApplyTo(Model.Material, gold ? "WhiteOutline" : "Gold");
    Model.StructureChanged();
    return true;
}

void TMeshEditor::SceneViewerMouseDown(vk::TShiftState, int X, int Y) {
    // The pressed point is the origin from which the next move takes its differences.
    FMouseDown = true;
    FX0 = X;
    FY0 = Y;
}

void TMeshEditor::Zoom(int Pixels) {
    // The distance changes by a factor of 1.1 for every two pixels, so 10 gives 1.1 to the power
    // 5, about 1.61. Equal steps in opposite directions cancel out.
    Camera->AdjustDistanceToTarget(float(std::pow(1.1, Pixels / 2.0)));
}

// Takes the vertical difference first, the reverse of Pan, and passes one unit of angle per pixel.
void TMeshEditor::Orbit(int Dy, int Dx) {
    Camera->MoveAroundTarget(float(Dy), float(Dx));
}

void TMeshEditor::Pan(int Dx, int Dy) {
    // Moves the target, and with it the camera, in the scene's own X and Z whatever the viewing
    // direction. Differences of 10 and 5 shift it by 2 in X and -1 in Z.
    const TAffineVector p = CameraTarget->Position().Affine();
    CameraTarget->SetPosition(p + TAffineVector{0.2f * Dx, 0, -0.2f * Dy});
}

void TMeshEditor::SceneViewerMouseMove(vk::TShiftState Shift, int X, int Y) {
    const bool ctrl = Shift & vk::ssCtrl, alt = Shift & vk::ssAlt;
    const bool left = Shift & vk::ssLeft, right = Shift & vk::ssRight;
    // Ctrl+Alt moves both lamps by one unit per pixel. Storing the position here leaves dx and dy
    // at zero below, so the view stays still during a lamp drag.
    if (ctrl && alt) {
        const TAffineVector d{float(FX0 - X), float(FY0 - Y), 0};
        for (auto* lamp : {LampAbove, LampBelow})
            lamp->SetPosition(lamp->Position().Affine() + d);
        FX0 = X;
        FY0 = Y;
    }
    if (!FMouseDown) return;
    Camera->SetUp({0, 0, 1});
    // Differences are old minus new, so dragging down gives a negative dy and Zoom(-dy) moves the
    // camera away.
    const int dx = FX0 - X, dy = FY0 - Y;
    // LeftDragPans selects the layout: left, both and right buttons pan, zoom and orbit with it,
    // and orbit, pan and zoom without it. Ctrl with the left button orbits in either layout; Ctrl
    // with both buttons does nothing.
    if (left && !ctrl && !right) {
        if (FStyle.LeftDragPans)
            Pan(dx, dy);
        else
            Orbit(dy, dx);
    } else if (left && right && !ctrl) {
        if (FStyle.LeftDragPans)
            Zoom(-dy);
        else
            Pan(dx, dy);
    } else if (right && !left) {
        if (FStyle.LeftDragPans)
            Orbit(dy, dx);
        else
            Zoom(-dy);
    } else if (left && ctrl && !right) {
        Orbit(dy, dx);
    }
    // Stored even when no branch matched, so the next move counts from here and the view does not
    // jump.
    FX0 = X;
    FY0 = Y;
}

void TMeshEditor::SceneViewerMouseWheel(int Delta) {
    Camera->SetUp({0, 0, 1});
    // Only the sign of Delta counts. A turn forward scales the distance by about 0.79, and a turn
    // back by about 1.27.
    Zoom(Delta > 0 ? -5 : 5);
}

void TMeshEditor::GLGridRender() {
    // With lighting or texturing on, the lines would not show the plain glColor values. Blending
    // is needed for the grid's alpha of 0.6.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1);
    glColor4f(0.05f, 0.7f, 0.05f, 0.6f);
    glBegin(GL_LINES);
    for (int i = -500; i <= 500; i += 20) {
        // The lines through the origin are left out, since the thicker coloured axes are drawn
        // there.
        if (i == 0) continue;
        glVertex3f(float(i), -500, 0);
        glVertex3f(float(i), 500, 0);
        glVertex3f(-500, float(i), 0);
        glVertex3f(500, float(i), 0);
    }
    glEnd();
    // The line width cannot change between glBegin and glEnd, so the axes need a batch of their
    // own: X red, Y blue, Z green. glColor3f also sets alpha back to 1, which makes them opaque.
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

// ---- Model files ---------------------------------------------------------------------------------

bool AskModelFileToOpen(std::string& FileName) {
    vcl::TOpenDialog dialog;
    dialog.DefaultExt = "stl";
    dialog.Filter = "STL files (*.stl)|*.stl|3DS files (*.3ds)|*.3ds|All Files (*.*)|*.*";
    // On cancel FileName keeps its old value.
    if (!dialog.Execute()) return false;
    FileName = dialog.FileName;
    return true;
}

bool ReadModelFile(const std::string& FileName, gls::TGLFreeForm& Into, std::string& Why) {
    if (!gls::FindVectorFileReader(FileName)) {
        Why = "no reader for files of this kind";
        return false;
    }
    // Read into a loose model first: a file that cannot be read leaves the model as it was.
    gls::TGLFreeForm loaded;
    // The empty test has to stand before front(), which is undefined on an empty list. A file
    // whose first mesh object has no vertices is refused as well.
    if (!loaded.LoadFromFile(FileName, &Why) || loaded.MeshObjects.empty() ||
        loaded.MeshObjects.front().Vertices.Count() == 0)
        return false;
    // Only the mesh objects are taken over, so the target keeps its own material, visibility and
    // transform.
    Into.MeshObjects = std::move(loaded.MeshObjects);
    Into.StructureChanged();
    return true;
}

// Returns false when the user cancels, the name is refused or overwriting is declined; a failed
// write throws instead. LastFile changes only after a successful write, so the next dialog opens
// at the last file really saved.
bool SaveModelWithDialog(gls::TGLFreeForm& Model, std::string& LastFile) {
    vcl::TSaveDialog SaveSTL;
    SaveSTL.DefaultExt = "stl";
    SaveSTL.Filter = "STL binary file (*.STL)|*.stl";
    SaveSTL.Title = "Export Model as STL";
    if (!LastFile.empty()) {
        SaveSTL.InitialDir = std::filesystem::path(LastFile).parent_path().string();
        SaveSTL.FileName = LastFile;
    }
    if (!SaveSTL.Execute()) return false;
    const std::string name = SaveSTL.FileName;
    if (!IsSTLName(name)) {
        vcl::ShowMessage("Filename \"" + name + "\" Invalid.\nMust be ?????????.STL");
        return false;
    }
    // Asked after the name check, so the user is not questioned about a file that would be refused
    // anyway.
    if (!OkToOverwrite(name)) return false;
    std::string error;
    if (!SaveModelSTL(name, Model, &error))
        throw std::runtime_error("Could not write " + name + ": " + error);
    LastFile = name;
    return true;
}
