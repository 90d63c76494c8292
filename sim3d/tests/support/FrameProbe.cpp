/*
 * Reads the state of a view's machine scene through View.Frame() and hands it back as plain
 * numbers, rectangles and colours. The probes test the frame before following it, and answer with
 * a neutral value such as zero, false, black or an empty rectangle when there is none. Positions
 * relative to the billet come from a part's absolute position taken into a corner's local frame.
 * Screen positions go the other way, from local to absolute and then through the camera.
 * WatchViewWaits differs from the rest in that it changes the frame, by setting its wait callback.
 */
#include "sim3d/tests/support/FrameProbe.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Movement.h"
#include "platform/scene/SceneViewer.h"
#include "sim3d/MorvisFrame.h"
#include "sim3d/NavPanel.h"
#include "sim3d/ObjectUnit.h"
#include "sim3d/ViewMotion.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace cvtest {

int32_t SpindleTag(IViewMotion& View) {
    TMorvisFrame* f = View.Frame();
    return f && f->ToolVR ? f->ToolVR->Tag : 0;
}

size_t ToolPathNodes(IViewMotion& View) {
    TMorvisFrame* f = View.Frame();
    return f && f->FObjectModule && f->FObjectModule->ToolPath ? f->FObjectModule->ToolPath->Nodes.size() : 0;
}

// Without a frame or object module the result is 0, the same as for untouched material, so a
// reading of 0 says something only beside others below zero.
double BilletHeight(IViewMotion& View, double X, double Y) {
    TMorvisFrame* f = View.Frame();
    return f && f->FObjectModule ? f->FObjectModule->GetPointHeight(float(X), float(Y)) : 0;
}

namespace {

// The tip of a tool model in the frame of a billet corner whose axes are machine X, Y and Z.
bool TipFromCorner(gls::TGLBaseSceneObject* Tool, gls::TGLBaseSceneObject* Corner, double& X, double& Y,
                   double& Z) {
    if (!Tool || !Corner) return false;
    const gls::TGLBaseSceneObject* tip = TObjectModule::FindChildSimilar(Tool, "ToolAxes", true);
    if (!tip) return false;
    // The result is relative to the corner, so it stays the same when tool and corner move
    // together. X, Y and Z are written only on success; on false the caller's values stand.
    const gls::TVector v = Corner->AbsoluteToLocal(tip->AbsolutePosition());
    X = v.X, Y = v.Y, Z = v.Z;
    return true;
}

} // namespace

bool ToolTipFromBilletCorner(IViewMotion& View, double& X, double& Y, double& Z) {
    TMorvisFrame* f = View.Frame();
    return f && TipFromCorner(f->ToolVR, f->PosBillet, X, Y, Z);
}

bool Tool3D2DFromProxyCorner(IViewMotion& View, double& X, double& Y, double& Z) {
    TMorvisFrame* f = View.Frame();
    return f && TipFromCorner(f->Tool3D2D, f->ProxyPosBillet, X, Y, Z);
}

QWidget* MainViewer(IViewMotion& View) {
    TMorvisFrame* f = View.Frame();
    return f ? f->Viewer : nullptr;
}

QWidget* NavigationPanel(IViewMotion& View) {
    TMorvisFrame* f = View.Frame();
    return f ? f->NavPanel : nullptr;
}

QRect NavButtonRect(IViewMotion& View, int Button) {
    TMorvisFrame* f = View.Frame();
    // The range is tested before the cast, so only 0, 1 and 2 ever become a TBtns value.
    if (!f || !f->NavPanel || Button < 0 || Button > 2) return {};
    const TNavPanel::TNavBtn& b = f->NavPanel->Btn(TBtns(Button));
    // A button's X and Y count from the bar's origin, which is added to get panel co-ordinates; a
    // bar at (10, 5) and a button at (30, 0) give (40, 5). The size is that of the button's
    // bitmap.
    return QRect(f->NavPanel->BarOrigin() + QPoint(b.X, b.Y), b.Bmp.size());
}

TCameraPose CameraPose(IViewMotion& View) {
    TCameraPose pose;
    TMorvisFrame* f = View.Frame();
    // Without a camera the pose stays all zeros, which a real one cannot be mistaken for, since
    // its direction has length 1.
    if (!f || !f->Camera) return pose;
    const gls::TAffineVector p = f->Camera->Position().Affine();
    const gls::TAffineVector d = gls::VectorNormalize(f->Camera->Direction().Affine());
    pose.P[0] = p.X, pose.P[1] = p.Y, pose.P[2] = p.Z;
    pose.D[0] = d.X, pose.D[1] = d.Y, pose.D[2] = d.Z;
    return pose;
}

bool PartOnViewer(IViewMotion& View, const char* Name, QPoint& Pixel) {
    TMorvisFrame* f = View.Frame();
    if (!f || !f->Camera || !f->Viewer || !f->Machines) return false;
    const gls::TGLBaseSceneObject* part = f->Machines->FindChild(Name);
    if (!part) return false;
    float x = 0, y = 0;
    // A viewer not yet laid out may have no width or height; at least 1 keeps the projection from
    // working with an empty size.
    if (!f->Camera->WorldToScreen(std::max(1, f->Viewer->width()), std::max(1, f->Viewer->height()),
                                  f->Viewer->Dpi(), part->AbsolutePosition().Affine(), x, y))
        return false;
    // The conversion drops the fraction, so 120.7 becomes pixel 120.
    Pixel = QPoint(int(x), int(y));
    return true;
}

bool PartFromBilletCorner(IViewMotion& View, const char* Name, double& X, double& Y, double& Z) {
    TMorvisFrame* f = View.Frame();
    // The frame, the machines and the billet corner are tested together, so the one null check
    // below covers a lack of these as well as an unknown name.
    const gls::TGLBaseSceneObject* part =
        f && f->Machines && f->PosBillet ? f->Machines->FindChild(Name) : nullptr;
    if (!part) return false;
    const gls::TVector v = f->PosBillet->AbsoluteToLocal(part->AbsolutePosition());
    X = v.X, Y = v.Y, Z = v.Z;
    return true;
}

QColor PartColour(IViewMotion& View, const char* Name) {
    TMorvisFrame* f = View.Frame();
    const gls::TGLBaseSceneObject* part = f && f->Machines ? f->Machines->FindChild(Name) : nullptr;
    if (!part) return QColor(0, 0, 0);
    // A part bound to a library material is drawn in that material's colour.
    const gls::TGLMaterial& own = part->Material;
    // The library's material wins only when the part has a library, a name and a match for that
    // name; otherwise the part's own material gives the colour.
    const gls::TGLLibMaterial* lib = own.MaterialLibrary && !own.LibMaterialName.empty()
                                         ? own.MaterialLibrary->LibMaterialByName(own.LibMaterialName)
                                         : nullptr;
    const gls::TColorVector c = (lib ? lib->Material : own).FrontProperties.Diffuse;
    return QColor::fromRgbF(c.X, c.Y, c.Z);
}

bool ChangerPose(IViewMotion& View, TChangerPose& Pose) {
    TMorvisFrame* f = View.Frame();
    gls::TGLBaseSceneObject* changer = f ? TMorvisFrame::FindPart(f->Machines, ptToolChanger) : nullptr;
    auto* movement = changer ? changer->FindBehaviour<gls::TGLMovement>() : nullptr;
    // The park is the first node of the first path, so a changer without such a node has nothing
    // to be measured from. Pose is left untouched in that case.
    if (!movement || movement->Paths.empty() || movement->Paths[0].Nodes.empty()) return false;
    const gls::TAffineVector park = movement->Paths[0].Nodes.front().Position;
    const gls::TAffineVector at = changer->Position().Affine();
    // This is the straight-line distance, without a sign: 3 along one axis and 4 along another
    // give 5.
    Pose.FromPark = gls::VectorLength(at - park);
    gls::TGLBaseSceneObject* turret = TMorvisFrame::FindPart(changer, ptToolTurret);
    // A changer without a turret still counts as found, with a turn of 0.
    Pose.TurretTurn = turret ? turret->TurnAngle() : 0;
    Pose.Tool = f->FToolNo;
    return true;
}

void WatchViewWaits(IViewMotion& View, std::function<void()> Watch) {
    // The callback stays set after this returns, so anything Watch captures by reference must live
    // until it is replaced or the waits are over.
    if (TMorvisFrame* f = View.Frame()) f->OnWaitPass = std::move(Watch);
}

bool WalkerRunning(IViewMotion& View) {
    TMorvisFrame* f = View.Frame();
    return f && f->AnimationOn(TMorvisFrame::aeCamera);
}

namespace {

// Takes a point of the cut billet's own frame to viewer pixels. Callers must have checked
// CutBillet, Camera and Viewer. On false the point passed in keeps its value, which
// BilletTopOnScreen relies on.
bool OnScreen(TMorvisFrame& f, const gls::TVector& local, QPointF& at) {
    const gls::TAffineVector p = f.CutBillet->LocalToAbsolute(local).Affine();
    float x = 0, y = 0;
    if (!f.Camera->WorldToScreen(f.Viewer->width(), f.Viewer->height(), f.Viewer->Dpi(), p, x, y))
        return false;
    at = {x, y};
    return true;
}

} // namespace

QRectF BilletScreenBox(IViewMotion& View) {
    TMorvisFrame* f = View.Frame();
    if (!f || !f->CutBillet || !f->Camera || !f->Viewer) return {};
    const TMeshBillet& b = *f->CutBillet;
    // The limits start inside out, so the first corner replaces all four.
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (int i = 0; i < 8; ++i) {
        QPointF at;
        // The three bits of i choose the far side in width, depth and height: i = 5 has bits 1 and
        // 4 set and gives (Width, 0, -Height). The top lies at height 0 and the body below it. One
        // corner that cannot be projected empties the whole result, as a box round the rest would
        // be too small.
        if (!OnScreen(*f, {i & 1 ? b.Width() : 0, i & 2 ? b.Depth() : 0, i & 4 ? -b.Height() : 0, 1}, at))
            return {};
        x0 = std::min(x0, at.x()), y0 = std::min(y0, at.y());
        x1 = std::max(x1, at.x()), y1 = std::max(y1, at.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QColor BilletColour(IViewMotion& View) {
    TMorvisFrame* f = View.Frame();
    if (!f || !f->CutBillet) return QColor(0, 0, 0);
    const gls::TColorVector c = f->CutBillet->Material.FrontProperties.Diffuse;
    return QColor::fromRgbF(c.X, c.Y, c.Z);
}

QPointF BilletTopOnScreen(IViewMotion& View, double X, double Y) {
    TMorvisFrame* f = View.Frame();
    // (-1, -1) lies outside the viewer and is what the caller gets when something is absent or the
    // point cannot be projected.
    QPointF at(-1, -1);
    if (f && f->CutBillet && f->Camera && f->Viewer) OnScreen(*f, {float(X), float(Y), 0, 1}, at);
    return at;
}

void ExpectTheBracketCut(IViewMotion& View) {
    EXPECT_NEAR(BilletHeight(View, 65, 20), -2, 0.3);
    EXPECT_NEAR(BilletHeight(View, 30, 45), -2, 0.3);
    EXPECT_NEAR(BilletHeight(View, 35, 10), -1, 0.3);
    EXPECT_NEAR(BilletHeight(View, 15, 30), -3, 0.3);
    // Uncut material must read exactly 0, so no tolerance is given. As a view without a billet
    // model reads 0 too, it is the four cuts above that show there was a billet to measure.
    EXPECT_EQ(BilletHeight(View, 35, 22), 0);
}

} // namespace cvtest
