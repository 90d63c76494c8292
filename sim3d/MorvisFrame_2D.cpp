// The 2D view's plan camera and zoom window, the section with its cross hairs and read-out, the
// light viewer and the override pots.
#include "sim3d/MorvisFrame.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"
#include "sim3d/MorvisPictures.h"
#include "sim3d/ObjectUnit.h"
#include "sim3d/StatusPanels.h"
#include "sim3d/ViewUnits.h"

#include <QToolButton>

#include <algorithm>
#include <cmath>

using gls::TAffineVector;
using gls::TGLBaseSceneObject;
using namespace vclui::VirtualKeys;

// Zooms the plan view by scaling the billet, tool path and wire box under a common proxy object
// while an orthogonal camera looks down on them, so the zoom in force is read back from the
// billet's own scale. Showing the whole billet returns that scale to 1, and the cross hair code
// then uses positions as billet sizes without scaling them. Billet Y runs along negative world Z,
// hence the sign changes. The two small viewers share a corner of the main one, so opening one
// closes the other, and mouse events that miss a pot go on to the main viewer.
float TMorvisFrame::BilletScale() const {
    return CutBillet ? CutBillet->Scale().X : 1;
}

// ---- 2D camera ----

void TMorvisFrame::ZoomAll2D() {
    // Leaving here, before BeginUpdate, keeps the update calls paired.
    if (!CutBillet || !ProxyPosBillet) return;
    const float SX = FObjectModule->BilletSizeX, SY = FObjectModule->BilletSizeY,
                SZ = FObjectModule->BilletSizeZ;
    World.BeginUpdate();
    // Everything hangs under the proxy, so the local positions set here and in Scale2D are
    // measured from the billet's corner.
    for (TGLBaseSceneObject* o : {static_cast<TGLBaseSceneObject*>(CutBillet),
                                  static_cast<TGLBaseSceneObject*>(FObjectModule->ToolPath), CollisionBillet,
                                  static_cast<TGLBaseSceneObject*>(CubeWire)})
        if (o && o != ProxyPosBillet) o->MoveTo(ProxyPosBillet);
    for (TGLBaseSceneObject* o : {static_cast<TGLBaseSceneObject*>(CutBillet),
                                  static_cast<TGLBaseSceneObject*>(FObjectModule->ToolPath),
                                  static_cast<TGLBaseSceneObject*>(CubeWire)})
        if (o) o->SetScale(1, 1, 1);
    // The extra 0.2 is a fixed lift of the wire box, which Scale2D adds unscaled as well.
    if (CubeWire) CubeWire->SetPosition(SX / 2, SY / 2, -SZ / 2 + 0.2f);
    const TAffineVector proxy = ProxyPosBillet->AbsolutePosition().Affine();
    Base3D->SetAbsolutePosition(proxy + TAffineVector{SX / 2, -SZ, -SY / 2});
    TAffineVector P = Base3D->AbsolutePosition().Affine();
    const int W = Viewer->width(), H = Viewer->height();
    const float largest = float(H < W ? W : H);
    float fullX = SX, fullY = SY;
    // With the section on, the frame must also hold the two cut views: a gap of a quarter billet
    // plus the thickness on each axis. The camera shifts by half of what was added to stay
    // central. For a 200 x 100 x 40 billet fullX is 200 + 50 + 40 = 290 and P.X moves by 25 + 20 =
    // 45. The quarter gap must match the one in PositionSections.
    if (SectionBtn->isChecked()) {
        fullX = SX + SX / 4 + SZ;
        fullY = SY + SY / 4 + SZ;
        P.X += SX / 8 + SZ / 2;
        P.Z += SY / 8 + SZ / 2;
    }
    const float maxDim = fullY > fullX ? fullY : fullX;
    P.Y += 3 * largest;
    Camera->ResetRotations();
    Camera->SetUp({0, 1, 0});
    Camera->SetPosition(P);
    Camera->SetDirection({0, -1, 0});
    // World -Z becomes the top of the screen, so billet Y increases upwards.
    Camera->SetUp({0, 0, -1});
    Camera->CameraStyle = gls::csOrthogonal;
    Camera->FocalLength = Get2DFocalLength(maxDim);
    Camera->TagFloat = gls::VectorLength(P - proxy);
    PositionSections();
    if (Tool3D2D) Tool3D2D->SetVisible(true);
    World.EndUpdate();
}

void TMorvisFrame::ZoomAll2DClick(void* Sender) {
    // AlterBoundBox3D has to follow ZoomAll2D because it reads the scale that call resets. A null
    // Sender marks a call from code and skips EndNavigate.
    if (VisualMode != m2D || !CutBillet) return;
    EnableDrawing();
    ZoomAll2D();
    AlterBoundBox3D();
    // The whole billet again: no window zoom to undo, and the section may be switched on.
    TBZoomAll2D->setEnabled(false);
    SectionBtn->setEnabled(!ProgramRunning);
    if (Sender) EndNavigate();
}

// Returns the focal length that fits MaxDim with a margin factor of 1.3; doubling MaxDim halves
// the result. It also changes the camera, leaving FocalLength at 50, so the caller must assign the
// returned value.
float TMorvisFrame::Get2DFocalLength(float MaxDim) {
    const int W = std::max(1, Viewer->width()), H = std::max(1, Viewer->height());
    const float viewerD = float(H < W ? W : H);
    // The near plane used in the formula is read after applying a known focal length, not the one
    // left by an earlier view.
    Camera->FocalLength = 50;
    const int dpi = Viewer->Dpi();
    Camera->ApplyPerspective(W, H, dpi);
    // An empty billet would otherwise divide by zero.
    if (MaxDim <= 0) return 50;
    return 25.4f * Camera->NearPlane() * viewerD / (float(dpi) * 1.3f * MaxDim * Camera->SceneScale);
}

// Turns the dragged rectangle into a zoom. Node 2 is the corner opposite the rectangle's origin
// and may be negative on either axis, so sizes use its absolute value while the centre uses the
// signed one. Rectangles under one unit on a side are ignored, which also keeps the divisions
// below away from zero.
void TMorvisFrame::Do2DZoom() {
    if (ZoomRect->Nodes.size() < 3) return;
    const float w = std::fabs(ZoomRect->Nodes[2].X), h = std::fabs(ZoomRect->Nodes[2].Z);
    if (w < 1 || h < 1) return;
    const TAffineVector wp = ZoomRect->AbsolutePosition().Affine();
    const TAffineVector centre{wp.X + ZoomRect->Nodes[2].X / 2, wp.Y, wp.Z + ZoomRect->Nodes[2].Z / 2};
    ZoomRect->SetAbsolutePosition(centre);
    // The rectangle was drawn over a billet already scaled by s, so s is multiplied back in. On a
    // 200 wide billet at scale 1, a 40 x 50 rectangle gives 200 / 40 = 5; the same area at scale 2
    // measures 80 x 100 and gives 2 * 200 / 80 = 5 again. The result is capped at 10.
    const float s = BilletScale();
    Scale2D(centre,
            std::min(10.f, h >= w ? s * FObjectModule->BilletSizeX / w : s * FObjectModule->BilletSizeY / h));
}

void TMorvisFrame::Scale2D(const TAffineVector& centre, float scale) {
    const float SX = FObjectModule->BilletSizeX, SY = FObjectModule->BilletSizeY,
                SZ = FObjectModule->BilletSizeZ;
    // The old scale must be read before the loop below overwrites it, or ratio would come out as 1
    // and the camera would miss the chosen centre.
    const float s = BilletScale();
    World.BeginUpdate();
    const float ratio = scale / s;
    for (TGLBaseSceneObject* o : {static_cast<TGLBaseSceneObject*>(CutBillet),
                                  static_cast<TGLBaseSceneObject*>(FObjectModule->ToolPath),
                                  static_cast<TGLBaseSceneObject*>(CubeWire)})
        if (o) o->SetScale(scale, scale, scale);
    if (CubeWire) CubeWire->SetPosition(SX / 2 * scale, SY / 2 * scale, -SZ / 2 * scale + 0.2f);
    const TAffineVector proxy = ProxyPosBillet->AbsolutePosition().Affine();
    // The centre was measured at the old scale, so its distance from the proxy grows with the
    // billet. Going from scale 1 to 5, a point 60 from the proxy ends up 300 away. Camera height
    // stays as it was, since the zoom comes from the objects' size.
    const TAffineVector C = (centre - proxy) * ratio;
    Camera->SetPosition(proxy.X + C.X, Camera->Position().Y, proxy.Z + C.Z);
    if (Tool3D2D) Tool3D2D->SetVisible(false);
    AlterBoundBox3D();
    World.EndUpdate();
}

// Refreshes the billet's box in world space; call it after each change of scale. Billet Y maps to
// -Z, so the low corner lies at Q.Z - s * SY and the high one at Q.Z.
void TMorvisFrame::AlterBoundBox3D() {
    if (!ProxyPosBillet) return;
    const float SX = FObjectModule->BilletSizeX, SY = FObjectModule->BilletSizeY,
                SZ = FObjectModule->BilletSizeZ;
    const float s = BilletScale();
    const TAffineVector Q = ProxyPosBillet->AbsolutePosition().Affine();
    BoundBox3D[0] = {Q.X, Q.Y + SZ, Q.Z - s * SY};
    BoundBox3D[1] = {Q.X + s * SX, Q.Y + s * std::sqrt(SX * SX + SY * SY), Q.Z};
}

// ---- section ----

void TMorvisFrame::SectionBtnClick(void* /*Sender*/) {
    const float SX = FObjectModule->BilletSizeX;
    SectionLines->SetVisible(SectionBtn->isChecked() && !CrossHairs->Visible());
    FObjectModule->SetSectionX(SX);
    FObjectModule->SetSectionY(0);
    // Needed both ways: switching the section changes the area to be framed and shows or hides the
    // cut views through PositionSections.
    ZoomAll2D();
    if (SectionBtn->isChecked()) {
        if (ToolBtnPaths->isChecked()) {
            ButtonChange(cbToolPath);
            ToolBtnPaths->setChecked(false);
        }
        ToolPathRefresh();
        SetUpPathPosBar();
        PathPosBar->show();
        // The order matters, as PositionSectionLines copies the cross hair positions and sets the
        // cut from them. X is clamped on the way, so a 200 wide billet is cut at 199, replacing
        // the 200 set above.
        PositionCrossHairs(SX, 0);
        PositionSectionLines();
        if (CrossHairs->Visible())
            Viewer->setCursor(ViewCursor(cr2DSection));
        else
            Viewer->unsetCursor();
        // ZoomAll2D has just made the tool visible, so it is hidden again here.
        if (Tool3D2D) Tool3D2D->SetVisible(false);
    } else {
        PathPosBar->hide();
        SectionLines->SetVisible(false);
        Viewer->unsetCursor();
    }
    EndNavigate();
}

// Takes X and Z relative to the proxy, with Z running from 0 down to -(SY - 1). CrossHairX is the
// line lying along X, so its Z holds the Y reading, while CrossHairY holds the X reading.
void TMorvisFrame::PositionCrossHairs(float X, float Z) {
    const float SX = FObjectModule->BilletSizeX, SY = FObjectModule->BilletSizeY;
    World.BeginUpdate();
    CrossHairs->SetAbsolutePosition(ProxyPosBillet->AbsolutePosition().Affine() + TAffineVector{0, 2, 0});
    Z = std::clamp(Z, -(SY - 1), 0.f);
    CrossHairX->SetPosition(SX / 2, 0, Z);
    // The inner max keeps the upper bound from dropping below zero, since std::clamp needs ordered
    // bounds.
    X = std::clamp(X, 0.f, std::max(0.f, SX - 1));
    CrossHairY->SetPosition(X, 0, -SY / 2);
    World.EndUpdate();
    ShowCrossHairsPos();
}

void TMorvisFrame::ShowCrossHairsPos() {
    if (!CutBillet) return;
    // The height lookup takes plain billet coordinates; the datum offsets are added just for
    // display. A CrossHairX at Z = -30 with a DatumOffsetY of 5 looks up Y 30 and shows 35.
    const double bx = CrossHairY->Position().X, by = -CrossHairX->Position().Z;
    const double x = bx + DatumOffsetX, y = by + DatumOffsetY;
    const double z = FObjectModule->GetPointHeight(float(bx), float(by)) + DatumOffsetZ;
    const bool inch = FUnits == uInch;
    const std::string text = "  X: " + ViewUnitsText(x, inch) + " " + "Y: " + ViewUnitsText(y, inch) + " " +
                             "Z: " + ViewUnitsText(z, inch);
    PathPosBar->SetText(1, QString::fromStdString(text));
    PathPosBar->FitText(1, 15);
}

// Fixes the cut where the cross hairs stand: the section lines take over their positions, the
// cross hairs are hidden and the object module receives the new cut.
void TMorvisFrame::PositionSectionLines() {
    World.BeginUpdate();
    SectionLines->SetAbsolutePosition(ProxyPosBillet->AbsolutePosition().Affine() + TAffineVector{0, 2, 0});
    SectionLineX->SetPosition(CrossHairX->Position().Affine());
    SectionLineY->SetPosition(CrossHairY->Position().Affine());
    SectionLines->SetVisible(true);
    CrossHairs->SetVisible(false);
    Viewer->unsetCursor();
    World.EndUpdate();
    FObjectModule->SetSectionX(CrossHairY->Position().X);
    FObjectModule->SetSectionY(-CrossHairX->Position().Z);
}

void TMorvisFrame::PositionSections() {
    auto* right = FObjectModule->SecRightBillet;
    auto* bottom = FObjectModule->SecBottomBillet;
    const bool on = SectionBtn && SectionBtn->isChecked() && VisualMode == m2D;
    if (!right || !bottom) return;
    right->SetVisible(on);
    bottom->SetVisible(on);
    if (!on) return;
    const float SX = FObjectModule->BilletSizeX, SY = FObjectModule->BilletSizeY;
    const TAffineVector proxy = ProxyPosBillet->AbsolutePosition().Affine();
    // The bottom view starts a quarter of SY below the plan and the right one a quarter of SX
    // beyond it, so for SX = 200 it begins at 250.
    bottom->SetAbsolutePosition(proxy + TAffineVector{0, SY + 5, SY / 4});
    right->SetAbsolutePosition(proxy + TAffineVector{SX + SX / 4, 5, 0});
}

// ---- lights ----

void TMorvisFrame::SetLights() {
    World.BeginUpdate();
    const auto& lp = LightPos[VisualMode];
    Light->SetPosition(lp[0], Light->Position().Y, lp[1]);
    // The light viewer works at a tenth of the main scene's light coordinates.
    LightingLight->SetPosition(lp[0] / 10, LightingLight->Position().Y, lp[1] / 10);
    World.EndUpdate();
}

void TMorvisFrame::LightPosBtnClick(void* Sender) {
    LightViewer->move(18, 322);
    if (LightPosBtn->isChecked()) {
        OverrideBtn->setChecked(false);
        OverrideViewer->hide();
        if (CutBillet) LightingSphere->Material = CutBillet->Material;
        const auto& lp = LightPos[VisualMode];
        LightingLight->SetPosition(lp[0] / 10, LightingLight->Position().Y, lp[1] / 10);
        LightViewerRepaint = true;
    }
    LightViewer->setVisible(LightPosBtn->isChecked());
    // This moves visible viewers only, so it must come after setVisible.
    ChangesAuxViewerPos();
    ButtonChange(cbLight);
    if (Sender) EndNavigate();
}

void TMorvisFrame::LightViewerMouseDown(int Button, int X, int Y) {
    const float w = float(LightViewer->width());
    if (Button == 0) {
        // Maps the pixel range 0 to w onto -200 to 200, so the middle gives 0. Width serves for
        // both axes. Just the preview light moves here; LightPos is written on drag or release.
        LightingLight->SetPosition((X - w / 2) * 200 / (w / 2), LightingLight->Position().Y,
                                   (Y - w / 2) * 200 / (w / 2));
    } else if (Button == 1) {
        LightingLight->SetPosition(DefLightPos[VisualMode][0] / 10, LightingLight->Position().Y,
                                   DefLightPos[VisualMode][1] / 10);
    }
}

void TMorvisFrame::LightViewerMouseMove(TShiftState Shift, int X, int Y) {
    if (!(Shift & ssLeft)) return;
    const float w = float(LightViewer->width());
    // A drag can leave the viewer, so the position is held to the edge, which limits LightPos to
    // 2000 either way.
    const float x = std::clamp((X - w / 2) * 200 / (w / 2), -200.f, 200.f);
    const float z = std::clamp((Y - w / 2) * 200 / (w / 2), -200.f, 200.f);
    LightingLight->SetPosition(x, LightingLight->Position().Y, z);
    LightPos[VisualMode] = {x * 10, z * 10};
    SetLights();
}

void TMorvisFrame::LightViewerMouseUp() {
    // Reading the preview light back commits a plain click or a return to the default position,
    // neither of which has touched LightPos yet.
    LightPos[VisualMode] = {LightingLight->Position().X * 10, LightingLight->Position().Z * 10};
    SetLights();
    EndNavigate();
}

// ---- override pots ----

void TMorvisFrame::Set_OverrideVisible(TxOverVis Value) {
    // Stored before the FFace test so that the choice is kept even when the controls cannot be
    // updated yet.
    FOverVis = Value;
    if (!FFace) return;
    OverrideBtn->setVisible(Value != osxNone && OptionBtns());
    switch (Value) {
    case osxFeed:
    case osxSpeed: {
        auto* shown = Value == osxFeed ? MFOObject : MSOObject;
        auto* hidden = Value == osxFeed ? MSOObject : MFOObject;
        shown->SetVisible(true);
        shown->SetPosition(0, 0, 0);
        hidden->SetVisible(false);
        OverrideViewer->resize(100, OverrideViewer->height());
        OverrideCamera->FocalLength = 110;
        break;
    }
    case osxBoth:
        MFOObject->SetVisible(true);
        MSOObject->SetVisible(true);
        MFOObject->SetPosition(-45, 0, 0);
        MSOObject->SetPosition(45, 0, 0);
        OverrideViewer->resize(180, OverrideViewer->height());
        OverrideCamera->FocalLength = 55;
        break;
    case osxNone:
        if (OverrideViewer->isVisible() || OverrideBtn->isChecked()) {
            // The button is cleared first because OverrideBtnClick takes the viewer's visibility
            // from it; the null Sender avoids EndNavigate.
            OverrideBtn->setChecked(false);
            OverrideBtnClick(nullptr);
        }
        break;
    }
}

void TMorvisFrame::OverrideBtnClick(void* Sender) {
    if (OverrideBtn->isChecked()) {
        LightPosBtn->setChecked(false);
        LightViewer->hide();
        OverrideViewerRepaint = true;
    }
    OverrideViewer->move(477, 316);
    OverrideViewer->setVisible(OverrideBtn->isChecked());
    ChangesAuxViewerPos();
    ButtonChange(cbOverride);
    if (Sender) EndNavigate();
}

// Turns the picked pot by the vertical travel from StartP to CurrentP, downwards increasing the
// angle. Returns false if no pot is held, so the caller can pass the event on.
bool TMorvisFrame::OverrideMove() {
    if (PotPick != FeedPot && PotPick != SpeedPot) return false;
    float& angle = PotPick == FeedPot ? FeedPotAngle : SpeedPotAngle;
    angle += float(Mover.CurrentP.Y - Mover.StartP.Y);
    // Angles strictly between 0 and 90 snap to the nearer end: 20 becomes 0 and 80 becomes 90.
    if (angle > 0 && angle < 45) angle = 0;
    if (angle > 45 && angle < 90) angle = 90;
    PotPick->SetRollAngle(-angle);
    PosChange();
    // The travel is now used up, so another call without movement, as on mouse up, turns nothing.
    Mover.StartP = Mover.CurrentP;
    if ((Mover.Shift & (ssLeft | ssRight | ssMiddle)) == 0) PotPick = nullptr;
    return true;
}

void TMorvisFrame::OverrideViewerMouseDown(int Button, TShiftState Shift, int X, int Y) {
    PotPick = nullptr;
    if (Button == 0) {
        TGLBaseSceneObject* o = OverrideViewer->GetPickedObject(X, Y);
        // The pick may hit a part of a pot, so the parents are searched; o ends as null when none
        // is a pot.
        for (; o; o = o->Parent())
            if (o == FeedPot || o == SpeedPot) break;
        PotPick = o;
        Mover.CurrentP = Mover.StartP = {X, Y};
    }
    if (!PotPick) {
        const QPoint p = ViewerPoint(OverrideViewer, X, Y);
        ViewerMouseDown(Viewer, Button, Shift, p.x(), p.y());
    }
}

void TMorvisFrame::OverrideViewerMouseMove(TShiftState Shift, int X, int Y) {
    if (PotPick) {
        const bool wasUp = PotUp;
        const bool up = Y < Mover.CurrentP.Y;
        if (Y != Mover.CurrentP.Y) PotUp = up;
        // On a change of direction the start moves to the new point, so that first step turns
        // nothing. After going down from 50 to 60, a move to 57 is absorbed and the next one to 55
        // turns the pot by -2.
        Mover.StartP = (Y != Mover.CurrentP.Y && wasUp != up) ? TScreenPoint{X, Y} : Mover.CurrentP;
        Mover.CurrentP = {X, Y};
        Mover.Shift = Shift;
        if (OverrideMove()) return;
    }
    const QPoint p = ViewerPoint(OverrideViewer, X, Y);
    ViewerMouseMove(Viewer, Shift, p.x(), p.y());
}

void TMorvisFrame::OverrideViewerMouseUp(int Button, TShiftState Shift, int X, int Y) {
    if (PotPick) {
        // With no buttons in Shift, OverrideMove ends the drag.
        Mover.Shift = 0;
        OverrideMove();
        PotPick = nullptr;
        EndNavigate();
        return;
    }
    const QPoint p = ViewerPoint(OverrideViewer, X, Y);
    ViewerMouseUp(Viewer, Button, Shift, p.x(), p.y());
}

void TMorvisFrame::ChangesAuxViewerPos() {
    if (!Viewer) return;
    const QPoint corner = Viewer->geometry().bottomRight();
    for (auto* v : {OverrideViewer, LightViewer})
        if (v->isVisible()) v->move(corner.x() - v->width(), corner.y() - v->height());
}
