/*
 * Sets the size and origin of the billet for an imported drawing, by typing, by dragging in the
 * CAD view or from the drawing's extents. The five edits hold the values; DrawBillet reads them
 * back, refreshes the origin fields and rebuilds the 3D box with its dimension lines. SetVeCAD
 * must come before Initialise, which stores the input layer ID; while that ID is 0, GetExtents and
 * DrawBillet return at once. GetResultLayerID finally hands the values on to build the result
 * layer.
 */
#include "cam/ImportWizBillet.h"

#include "cam/VeCadUtils.h"
#include "core/Spinsld.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Lines.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double OriginRange = 9999;
const gls::TColorVector Red{1, 0, 0, 1}, Black{0, 0, 0, 1};

TSpinSliderEdit* SizeEdit(QWidget* parent, const char* name, double min, double max) {
    auto* e = new TSpinSliderEdit(parent);
    e->setObjectName(name);
    e->SetNumberType(ntFloat);
    e->SetFormatString("0.000");
    e->SetIncrement(5);
    e->SetMinValueFloat(min);
    e->SetMaxValueFloat(max);
    return e;
}

} // namespace

TIWBillet::TIWBillet(QWidget* parent) : QFrame(parent) {
    setObjectName("IWBillet");
    setProperty("HelpContext", HelpContext);
    setMinimumHeight(484);
    auto* layout = new QVBoxLayout(this);
    LabelInfo =
        new QLabel("Set the size of the billet. Tip - If design seems too small you may have imported a "
                   "dxf which was saved as Inch units",
                   this);
    LabelInfo->setWordWrap(true);
    layout->addWidget(LabelInfo);

    // The preview: the box with a marker line along each of its three dimensions.
    Scene = std::make_unique<gls::TGLScene>();
    Camera = Scene->Objects().AddNewChild<gls::TGLCamera>();
    Camera->DepthOfView = 100000;
    Scene->Objects().AddNewChild<gls::TGLLightSource>()->SetPosition(1000, 2000, 3000);
    Billet = Scene->Objects().AddNewChild<gls::TGLCube>();
    Billet->Name = "Billet";
    Billet->Material.FrontProperties.Diffuse = {0.75f, 0.75f, 0.8f, 1};
    const char* dimNames[3] = {"DimWidth", "DimDepth", "DimHeight"};
    for (size_t i = 0; i < 3; ++i) {
        Dims[i] = Scene->Objects().AddNewChild<gls::TGLLines>();
        Dims[i]->Name = dimNames[i];
        Dims[i]->LineColor = Black;
        Dims[i]->LineWidth = 2;
    }
    Viewer = new gls::TGLSceneViewer(this);
    Viewer->setObjectName("Viewer");
    Viewer->SetCamera(Camera);
    Viewer->SetBackgroundColor({1, 1, 1, 1});
    Viewer->setMinimumHeight(140);
    layout->addWidget(Viewer, 1);

    auto* sizes = new QFormLayout;
    EditWidthB = SizeEdit(this, "EditWidthB", 0, DesignedMax);
    EditDepthB = SizeEdit(this, "EditDepthB", 0, DesignedMax);
    EditHeightB = SizeEdit(this, "EditHeightB", 0, DesignedMax);
    sizes->addRow("Width (X)", EditWidthB);
    sizes->addRow("Depth (Y)", EditDepthB);
    sizes->addRow("Height (Z)", EditHeightB);
    layout->addLayout(sizes);
    CBOrigOrigin = new QCheckBox("Use Drawing Origin", this);
    CBOrigOrigin->setObjectName("CBOrigOrigin");
    CBOrigOrigin->setChecked(true);
    AutoJoin = new QCheckBox("Auto Join Entities", this);
    AutoJoin->setObjectName("AutoJoin");
    AutoJoin->setChecked(true);
    AutoJoin->setToolTip("Default is on. Turn off if you wish to keep individual lines. Turn on if you want "
                         "lines joining together where possible");
    layout->addWidget(CBOrigOrigin);
    layout->addWidget(AutoJoin);
    GBOrigin = new QGroupBox("Change Origin", this);
    GBOrigin->setObjectName("GBOrigin");
    auto* origin = new QFormLayout(GBOrigin);
    EditOriginX = SizeEdit(GBOrigin, "EditOriginX", -OriginRange, OriginRange);
    EditOriginY = SizeEdit(GBOrigin, "EditOriginY", -OriginRange, OriginRange);
    origin->addRow("Origin X", EditOriginX);
    origin->addRow("Origin Y", EditOriginY);
    BtnAutoSize = new QPushButton("Auto Size", GBOrigin);
    BtnAutoSize->setObjectName("BtnAutoSize");
    CBUseDrawExtents = new QCheckBox("Use Drawing Extents", GBOrigin);
    CBUseDrawExtents->setObjectName("CBUseDrawExtents");
    origin->addRow(BtnAutoSize);
    origin->addRow(CBUseDrawExtents);
    layout->addWidget(GBOrigin);
    layout->addStretch(1);

    for (TSpinSliderEdit* e : {EditWidthB, EditDepthB, EditHeightB, EditOriginX, EditOriginY})
        e->OnChange = [this](TSpinSliderLogic*) { DrawBillet(); };
    for (TSpinSliderEdit* e : {EditWidthB, EditDepthB, EditHeightB})
        e->installEventFilter(this);
    // setChecked does not emit clicked, so the constructor ends by calling the handler itself to
    // bring the origin group in line with the ticked box.
    connect(CBOrigOrigin, &QCheckBox::clicked, this, [this] { CBOrigOriginClick(); });
    connect(BtnAutoSize, &QPushButton::clicked, this, [this] { GetExtents(true); });
    CBOrigOriginClick();
}

// The viewer is a child widget, deleted by the base class after the members, so it outlives Scene
// and must let go of the camera first.
TIWBillet::~TIWBillet() {
    Viewer->SetCamera(nullptr);
}

// Handlers already set on the control are kept and called first, so the host's own mouse handling
// goes on. Presses and moves reach the billet only while this page is visible.
void TIWBillet::SetVeCAD(dev::TVecadControl* Value) {
    FVeCAD = Value;
    if (!FVeCAD) return;
    FPrevDown = FVeCAD->OnMouseDown;
    FPrevMove = FVeCAD->OnMouseMove;
    FPrevUp = FVeCAD->OnMouseUp;
    FVeCAD->OnMouseDown = [this](void* s, int32_t b, int32_t sh, double x, double y, int32_t px, int32_t py) {
        if (FPrevDown) FPrevDown(s, b, sh, x, y, px, py);
        if (isVisible()) VeCADMouseDown(b, x, y);
    };
    FVeCAD->OnMouseMove = [this](void* s, int32_t b, int32_t sh, double x, double y, int32_t px, int32_t py) {
        if (FPrevMove) FPrevMove(s, b, sh, x, y, px, py);
        if (isVisible()) VeCADMouseMove(x, y);
    };
    // Not tied to visibility: a drag ends even if the page was hidden before the button came up.
    FVeCAD->OnMouseUp = [this](void* s, int32_t b, int32_t sh, double x, double y, int32_t px, int32_t py) {
        if (FPrevUp) FPrevUp(s, b, sh, x, y, px, py);
        VeCADMouseUp();
    };
    GetExtents(false);
}

// The old result layer is deleted before GetExtents, so the drawing is measured without it. The
// layer ID is stored first because GetExtents and DrawBillet do nothing while it is 0.
void TIWBillet::Initialise(int32_t AInputLayerID) {
    FInputLayerID = AInputLayerID;
    if (!FVeCAD) return;
    dev::TVecad& cad = Doc();
    if (!cad.GetLayerByName(BilletWorkLayerName)) cad.AddLayer(BilletWorkLayerName, 1);
    if (const int32_t old = cad.GetLayerByName(BilletResultLayerName)) {
        cad.DeleteLayer(old);
        cad.Purge(dev::VC_PURGE_ERASED);
    }
    GetExtents(false);
    cad.Regen();
    if (OnReady) OnReady(this);
    DrawBillet();
}

// Hides the result and shows the input again. The result layer itself stays until Initialise
// deletes it.
void TIWBillet::BackTrack() {
    if (!FVeCAD) return;
    dev::TVecad& cad = Doc();
    if (const int32_t h = cad.GetLayerByName(BilletResultLayerName)) cad.LayerPutVisible(h, false);
    if (const int32_t h = cad.GetLayerByID(FInputLayerID)) cad.LayerPutVisible(h, true);
    cad.Redraw();
    if (OnReady) OnReady(this);
}

// Fills the edits from a suggestion, overwriting what the user typed. If the input layer is not
// found, the sizes come from a default TBilletSuggestion and the origin stays as it was.
void TIWBillet::GetExtents(bool AutoSize) {
    if (!FVeCAD || !FInputLayerID) return;
    // Holds off DrawBillet while the edits change one by one; otherwise it could read a
    // half-filled set and copy the old origin back over BilletOX and BilletOY before they reach
    // the edits.
    Updating = true;
    for (TSpinSliderEdit* e : {EditWidthB, EditDepthB, EditHeightB, EditOriginX, EditOriginY}) {
        e->SetInchMode(!FMetric);
        e->SetIncrement(FMetric ? 5.0 : 3.175);
        e->SetFormatString(FMetric ? "0.000" : "0.0000");
    }
    TBilletSuggestion s;
    dev::TVecad& cad = Doc();
    if (const int32_t hInput = cad.GetLayerByID(FInputLayerID)) {
        double l = 0, b = 0, r = 0, t = 0;
        if (!cad.GetExtents(l, b, r, t)) l = b = r = t = 0;
        LExtents = DRect(l, t, r, b);
        s = SuggestBillet(l, b, r, t, AutoSize, CBUseDrawExtents->isChecked());
        BilletOX = s.OriginX;
        BilletOY = s.OriginY;
    }
    const double travel[3] = {Travel.Width, Travel.Depth, Travel.Height};
    TSpinSliderEdit* edits[3] = {EditWidthB, EditDepthB, EditHeightB};
    for (int i = 0; i < 3; ++i) {
        const TBilletRange range = BilletRange(travel[i], DesignedMax);
        edits[i]->SetMinValueFloat(range.Min);
        edits[i]->SetMaxValueFloat(range.Max);
    }
    EditDepthB->SetValueFloat(s.Depth);
    EditWidthB->SetValueFloat(s.Width);
    // Worked out from the values the two edits now hold, so width and depth must be set before it.
    EditHeightB->SetValueFloat(BilletHeight(EditWidthB->GetValueFloat(), EditDepthB->GetValueFloat()));
    EditOriginX->SetValueFloat(BilletOX);
    EditOriginY->SetValueFloat(BilletOY);
    Updating = false;
    DrawBillet();
    ShowAll();
}

TBilletDim TIWBillet::GetBilletDim() const {
    return {EditWidthB->GetValueFloat(), EditDepthB->GetValueFloat(), EditHeightB->GetValueFloat()};
}

void TIWBillet::DrawBillet() {
    if (Updating || !FInputLayerID) return;
    const TBilletDim d = GetBilletDim();
    BilletOX = EditOriginX->GetValueFloat();
    BilletOY = EditOriginY->GetValueFloat();
    const float w = static_cast<float>(d.Width), h = static_cast<float>(d.Height),
                dp = static_cast<float>(d.Depth);
    // In the scene Y points up, so the billet's height goes to Y and its depth to Z.
    Billet->SetSize(w, h, dp);
    const float off = (w + dp + h) / 9;
    // Markers just off the box's edges: width along X in front, depth along Z at the side, height up.
    const float x0 = -w / 2, x1 = w / 2, y0 = -h / 2, y1 = h / 2, z0 = -dp / 2, z1 = dp / 2;
    const float marks[3][6] = {{x0, y0, z1 + off, x1, y0, z1 + off},
                               {x1 + off, y0, z0, x1 + off, y0, z1},
                               {x0 - off, y0, z1, x0 - off, y1, z1}};
    for (size_t i = 0; i < 3; ++i) {
        gls::TGLLines& l = *Dims[i];
        // Clearing the nodes loses their colours, so they are taken from LineColor again; a marker
        // turned red by focus stays red through a redraw.
        const gls::TColorVector colour = l.LineColor;
        l.Nodes.clear();
        const float* m = marks[i];
        // The line with a tick across each end.
        l.AddNode(m[0], m[1], m[2]);
        l.AddNode(m[3], m[4], m[5]);
        for (auto& n : l.Nodes)
            n.Color = colour;
        l.NodesChanged();
    }
    // The camera keeps its direction and backs off with the longest side: for 100 it stands at
    // (130, 110, 180). The floor of 1 keeps it off the point it looks at when all sizes are 0.
    const float size = std::max({w, h, dp, 1.0f});
    Camera->SetPosition(size * 1.3f, size * 1.1f, size * 1.8f);
    Camera->PointTo({0, 0, 0}, {0, 1, 0});
    Viewer->update();
    if (FVeCAD) FVeCAD->update();
}

// Fits drawing and billet into the CAD view. The margin is the larger offset between the billet's
// origin and the drawing's lower left corner, or a tenth of the drawing's longer side when that
// offset is below 1. For a 100 by 50 drawing at 0,0, a billet origin there gives a margin of 10;
// an origin at -20,0 gives 20, so the view starts at x = -40.
void TIWBillet::ShowAll() {
    if (!FVeCAD) return;
    double l, b, r, t;
    if (!FVeCAD->GetExtentRect(l, b, r, t)) l = b = r = t = 0;
    const TBilletDim d = GetBilletDim();
    double m = std::max(std::fabs(BilletOX - l), std::fabs(BilletOY - b));
    if (m < 1) m = 0.1 * std::max(r - l, t - b);
    const double left = std::min(BilletOX, l), bottom = std::min(BilletOY, b);
    const double right = std::max(BilletOX + d.Width, r), top = std::max(BilletOY + d.Depth, t);
    FVeCAD->ViewRect(left - m, bottom - m, right + m, top + m);
}

int32_t TIWBillet::GetResultLayerID() {
    if (!FVeCAD) return 0;
    const int32_t id =
        MakeBilletResultLayer(Doc(), FInputLayerID, GetOriginP(), GetBilletDim(), AutoJoin->isChecked());
    FVeCAD->update();
    return id;
}

// The reach of 5 window units is converted to model units, so it looks the same at any zoom. The
// origin corner is tested first and moves the billet, but only when the drawing origin is not in
// use; the opposite corner resizes it.
void TIWBillet::VeCADMouseDown(int32_t button, double x, double y) {
    if (button != 1 || !FVeCAD) return;
    const double g = FVeCAD->DistWinToModel(5);
    const TBilletDim d = GetBilletDim();
    if (!CBOrigOrigin->isChecked() && std::fabs(x - BilletOX) < g && std::fabs(y - BilletOY) < g)
        FMoving = true;
    else if (std::fabs(x - (BilletOX + d.Width)) < g && std::fabs(y - (BilletOY + d.Depth)) < g)
        FResizing = true;
}

// A move changes only the origin, so the size stays. A resize measures from the fixed origin: with
// BilletOX at 10, a pointer at x = 110 asks for a width of 100. The height is left alone in both.
void TIWBillet::VeCADMouseMove(double x, double y) {
    if (FMoving) {
        EditOriginX->SetValueFloat(x);
        EditOriginY->SetValueFloat(y);
    } else if (FResizing) {
        EditWidthB->SetValueFloat(x - BilletOX);
        EditDepthB->SetValueFloat(y - BilletOY);
    } else {
        return;
    }
    DrawBillet();
}

void TIWBillet::VeCADMouseUp() {
    FMoving = FResizing = false;
}

// With the drawing origin in use, the origin controls are locked and set to 0. DrawBillet must run
// before ShowAll because it copies the zeros into BilletOX and BilletOY, from which ShowAll fits
// the view.
void TIWBillet::CBOrigOriginClick() {
    const bool own = !CBOrigOrigin->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{GBOrigin, EditOriginX, EditOriginY, BtnAutoSize, CBUseDrawExtents})
        w->setEnabled(own);
    if (own) return;
    EditOriginX->SetValueFloat(0);
    EditOriginY->SetValueFloat(0);
    DrawBillet();
    ShowAll();
}

bool TIWBillet::MarkerRed(int32_t dim) const {
    return dim >= 0 && dim < 3 && Dims[static_cast<size_t>(dim)]->LineColor.X == 1;
}

// Needs dim from 0 to 2. LineColor carries the colour over to later redraws, while the present
// nodes are recoloured so that it shows at once.
void TIWBillet::MarkDimension(int32_t dim, bool red) {
    gls::TGLLines& l = *Dims[static_cast<size_t>(dim)];
    l.LineColor = red ? Red : Black;
    for (auto& n : l.Nodes)
        n.Color = l.LineColor;
    l.NodesChanged();
    Viewer->update();
}

// Focus only turns the matching marker red, or black again when it leaves; the event still goes on
// to the base class.
bool TIWBillet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const bool in = event->type() == QEvent::FocusIn;
        if (watched == EditWidthB) MarkDimension(0, in);
        if (watched == EditDepthB) MarkDimension(1, in);
        if (watched == EditHeightB) MarkDimension(2, in);
    }
    return QFrame::eventFilter(watched, event);
}

// The work layer is erased on show as well as on hide, so what was drawn on it does not carry over
// from one visit to the next.
void TIWBillet::showEvent(QShowEvent* event) {
    if (FVeCAD) EraseBilletWorkLayer(Doc());
    DrawBillet();
    QFrame::showEvent(event);
}

void TIWBillet::hideEvent(QHideEvent* event) {
    if (FVeCAD) EraseBilletWorkLayer(Doc());
    QFrame::hideEvent(event);
}
