// Mouse navigation: the VR walker, orbit, zoom and pan in 3D, the 2D zoom window, pan, cross hairs
// and path hover, part picks and the billet drag, and the navigation panel's drags.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Timer.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"
#include "sim3d/AskSavePos.h"
#include "sim3d/MorvisPictures.h"
#include "sim3d/NavPanel.h"
#include "sim3d/ObjectUnit.h"

#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>

using gls::TAffineVector;
using gls::TGLBaseSceneObject;
using namespace vclui::VirtualKeys;

namespace {

constexpr double kDeg = M_PI / 180;

// Turns v about the world Y axis; a positive angle turns to the right seen from above.
TAffineVector TurnY(const TAffineVector& v, double radians) {
    // Check of the sense: (0, 0, -1) turned by a quarter turn becomes (1, 0, 0).
    const double c = std::cos(radians), s = std::sin(radians);
    return {float(v.X * c - v.Z * s), v.Y, float(v.X * s + v.Z * c)};
}

// Elevation of a direction in degrees.
double PitchOf(const TAffineVector& d) {
    return std::atan2(d.Y, std::hypot(d.X, d.Z)) / kDeg;
}

// Keeps the heading, replaces the elevation and returns a unit vector: (3, 0, -4) at 30 degrees
// gives about (0.52, 0.5, -0.69). A vertical direction has no heading, so -z is taken. The limit
// of 89.9 degrees keeps the result from losing its heading.
TAffineVector WithPitch(const TAffineVector& d, double degrees) {
    double h = std::hypot(d.X, d.Z);
    double x = d.X, z = d.Z;
    if (h < 1e-9) x = 0, z = -1, h = 1;
    const double p = std::clamp(degrees, -89.9, 89.9) * kDeg;
    return {float(x / h * std::cos(p)), float(std::sin(p)), float(z / h * std::cos(p))};
}

// Moves a point around a centre: turn degrees about the vertical, pitch degrees of elevation.
TAffineVector Orbit(const TAffineVector& point, const TAffineVector& centre, double pitch, double turn) {
    // The distance to the centre is kept, since the direction alone is turned and then scaled
    // back. A point on the centre has no direction and is returned as it is. WithPitch stops the
    // movement short of the vertical.
    const TAffineVector v = point - centre;
    const double len = gls::VectorLength(v);
    if (len < 1e-9) return point;
    TAffineVector u = TurnY(v * float(1 / len), turn * kDeg);
    u = WithPitch(u, PitchOf(u) + pitch);
    return centre + u * float(len);
}

int Sign(double v) {
    return (v > 0) - (v < 0);
}

} // namespace

// ---- mouse down ----

void TMorvisFrame::ViewerMouseDown(void* Sender, int Button, TShiftState Shift, int X, int Y) {
    if (!FFace) return;
    if (VisualMode == mVr || VisualMode == m3D || (VisualMode == m2D && ProgramRunning)) {
        if (VisualMode == m3D) {
            EnableDrawing();
            // An exact comparison: both buttons and no modifier key.
            if (Shift == (ssLeft | ssRight) && CenterBillet) CenterBillet->ShowAxes = true;
        }
        // The pick runs on the user-interface thread once the press has returned, one at a time,
        // so it never meets a render half way. A quick click's release can come before it: that
        // release is played again after the pick, so the walker it started stops as after a slower
        // click.
        if (!FindingPick && !FPickPosted) {
            // Marks the pick as pending until the queued call starts. Meanwhile further presses
            // post nothing, and ViewerMouseUp stores its release. A release left over from before
            // is dropped first.
            FPickPosted = true;
            FLateRelease.reset();
            QMetaObject::invokeMethod(
                FFace,
                [this, Sender, Button, Shift, X, Y] {
                    // Cleared before the replay, or ViewerMouseUp would store the replayed release
                    // once more.
                    FPickPosted = false;
                    HandleObjectSelect(Sender, Button, Shift, X, Y);
                    if (const auto up = std::exchange(FLateRelease, std::nullopt))
                        ViewerMouseUp(up->Sender, up->Button, up->Shift, up->X, up->Y);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    if (Button == 0) {
        // In 2D the click order matters: placing the cross hairs comes first, then picking up
        // existing section lines, then a highlighted path segment, and last the zoom window.
        if (CrossHairs->Visible()) {
            PositionSectionLines();
            return;
        }
        // Pressing on the crossing of the section lines turns them back into movable cross hairs.
        // Move2D sets FSectionCursor when the mouse is near enough.
        if (SectionLines->Visible() && Viewer->cursor().shape() == Qt::BitmapCursor && FSectionCursor) {
            EnableDrawing();
            SectionLines->SetVisible(false);
            CrossHairs->SetVisible(true);
            return;
        }
        if (FObjectModule->ToolPath && FObjectModule->ToolPath->Visible() &&
            !FObjectModule->ToolPath->Nodes.empty() && HighlitedSegment >= 0) {
            ShowLinePosition();
        } else if (!SectionBtn->isChecked() && BilletScale() < 10) {
            const TAffineVector p = MouseWorldPos(ProxyPosBillet, X, Y);
            ZoomRect->SetVisible(true);
            // Raised by 3 above the billet's proxy so that the frame lies over it. The nodes start
            // at zero, leaving a point until Move2D stretches it.
            ZoomRect->SetAbsolutePosition({p.X, ProxyPosBillet->AbsolutePosition().Y + 3, p.Z});
            for (auto& n : ZoomRect->Nodes)
                n.X = n.Y = n.Z = 0;
            ZoomRect->NodesChanged();
        }
    }
    // At a scale of 1 there is nothing to pan. ViewerMouseUp later recognises the pan by
    // Mover.Shift.
    if (Shift == ssRight && BilletScale() > 1) {
        DoUnselectObject();
        LastCameraPos = Camera->Position().Affine();
        Mover.Shift = Shift;
        Mover.CurrentP = Mover.StartP = {X, Y};
    }
}

void TMorvisFrame::HandleObjectSelect(void* Sender, int /*Button*/, TShiftState Shift, int X, int Y) {
    // Blocks another pick from being posted and the hover timer from being armed. Each way out of
    // this method has to clear it.
    FindingPick = true;
    TGLBaseSceneObject* picked = nullptr;
    if ((Shift & ssLeft) && Sender != NavPanel && Machines) {
        // Parts with nothing selectable in them are hidden during the pick so that they cannot
        // cover one that has. Parts already invisible are not listed, so restoring the list does
        // not reveal them.
        std::vector<TGLBaseSceneObject*> hidden;
        for (int i = 0; i < Machines->Count(); ++i) {
            TGLBaseSceneObject* part = Machines->Children(i);
            const bool selectable = FindPick(part, piMove) || FindPick(part, piMoveChild) ||
                                    FindPick(part, piPathChild) || FindPick(part, piVisibleBtn);
            if (!selectable && part->Visible()) {
                part->SetVisible(false);
                hidden.push_back(part);
            }
        }
        picked = Viewer->GetPickedObject(X, Y);
        for (auto* part : hidden)
            part->SetVisible(true);
    }
    if (picked && picked != CurrentPick && VisualMode == mVr) {
        DoUnselectObject();
        // Climbs from the picked piece to the nearest parent with the given tag and gives up at
        // Machines, so tags above the machine are not considered.
        const auto ancestor = [this](TGLBaseSceneObject* o, int32_t tag) -> TGLBaseSceneObject* {
            for (o = o->Parent(); o && o != Machines; o = o->Parent())
                if (o->Tag == tag) return o;
            return nullptr;
        };
        bool goOn = true;
        switch (picked->Tag) {
        case piMove:
            // Selecting does not yet drag: without Shift the code below goes on to StartWalker,
            // which drops the selection again.
            CurrentPick = picked;
            break;
        case piMoveChild:
            if (auto* a = ancestor(picked, piMove))
                CurrentPick = a;
            else
                goOn = false;
            break;
        case piPathChild:
            if (auto* a = ancestor(picked, piPath))
                if (a != Guard || !ProgramRunning) MovePick(a);
            GLCadencer.SetEnabled(true);
            goOn = false;
            break;
        case piVisibleBtn:
            VisibleObj(picked);
            goOn = false;
            break;
        default:
            break;
        }
        if (DoorHingeSwitches && IsDoorHinge(picked)) btnSwitchDoorClick(this);
        if (!goOn) {
            FindingPick = false;
            return;
        }
    }
    if (CurrentPick && (Shift & ssShift)) {
        // Shift with a selected part begins a drag. The world position stored here is the
        // reference for the first DragBillet, and ViewerMouseMove does not drag before the flag is
        // set.
        DoSelectObject();
        Viewer->setCursor(Qt::SizeAllCursor);
        lastMouseWorldPos = MouseWorldPos(CurrentPick, X, Y);
        FLastMouseWorldPosSet = true;
    } else {
        StartWalker(Sender, Shift, X, Y);
    }
    FindingPick = false;
}

void TMorvisFrame::StartWalker(void* Sender, TShiftState Shift, int X, int Y) {
    DoUnselectObject();
    LastCameraPos = Camera->Position().Affine();
    Mover.Shift = Shift;
    // Start and current point are equal, so the walker stands still until the mouse moves away
    // from the press point.
    Mover.CurrentP = Mover.StartP = {X, Y};
    const bool reserved =
        Shift == (ssLeft | ssShift) || Shift == (ssRight | ssShift) || Shift == (ssRight | ssCtrl);
    if (Sender != NavPanel && VisualMode == mVr && !reserved) {
        CenterSqr->move(X - CenterSqr->width() / 2, Y - CenterSqr->height() / 2);
        CenterSqr->show();
        CenterSqr->raise();
    }
    // A press on the panel starts the camera only if one of its buttons is active.
    if (VisualMode == mVr && (Sender != NavPanel || NavPanel->ActiveBtn() != acNone))
        SetAnimation(aeCamera, true);
}

// Depth first, testing the object itself before its children, and returning the first match or
// null.
TGLBaseSceneObject* TMorvisFrame::FindPick(TGLBaseSceneObject* Obj, TPick Kind) {
    if (!Obj) return nullptr;
    if (Obj->Tag == Kind) return Obj;
    for (int i = 0; i < Obj->Count(); ++i)
        if (auto* f = FindPick(Obj->Children(i), Kind)) return f;
    return nullptr;
}

void TMorvisFrame::DoSelectObject() {
    if (!CurrentPick) return;
    if (CurrentPick == Billet && CutBillet) {
        // The billet shows its axes through the cut billet, which has to be told of the change.
        // DoUnselectObject undoes this the same way.
        CutBillet->ShowAxes = true;
        CutBillet->StructureChanged();
        UpdateBilletPos();
    } else {
        CurrentPick->ShowAxes = true;
    }
}

void TMorvisFrame::DoUnselectObject() {
    // The axes being shown is the sign that the billet was really selected for a drag, so the
    // question about saving its position is not asked after an ordinary click.
    if (CurrentPick == Billet && Billet && CutBillet && CutBillet->ShowAxes) {
        CutBillet->ShowAxes = false;
        CutBillet->StructureChanged();
        if (SavePosAsk && SavePosAsk->Execute()) BilletPosChange(Material.Pos_X, Material.Pos_Y);
    } else if (CurrentPick) {
        CurrentPick->ShowAxes = false;
    }
    CurrentPick = nullptr;
    FLastMouseWorldPosSet = false;
}

// ---- the VR walker ----

bool TMorvisFrame::StopNavigationMover(TShiftState Shift) {
    // Does nothing while buttons are reported as held. ViewerMouseUp passes 0 to end the movement
    // regardless of its own shift state.
    if (Shift != 0) return false;
    SetAnimation(aeCamera, false);
    Mover.Shift = 0;
    Viewer->unsetCursor();
    CenterSqr->hide();
    Viewer->update();
    EndNavigate();
    return true;
}

// One step of the walker. The distance from the press point sets the speed, so a mouse held still
// away from it keeps the camera moving. The event switches itself off on entry and on again at the
// end, until Mover.Shift is zero.
void TMorvisFrame::DoCameraEvent() {
    SetAnimation(aeCamera, false);
    if (Mover.Shift == 0 || VisualMode != mVr) return;
    const double r = NavSpeed * 2;
    const double dX = Mover.CurrentP.X - Mover.StartP.X, dY = Mover.CurrentP.Y - Mover.StartP.Y;
    World.BeginUpdate();
    const TAffineVector D = Camera->Direction().Affine();
    // Read at each step, so the panel's Ctrl state can switch between turning and orbiting in the
    // middle of a drag.
    if (NavPanel->ActiveBtn() == acRotate) Mover.Shift = NavPanel->GetCtrl() ? (ssCtrl | ssLeft) : ssLeft;
    const bool panel = NavPanel->ActiveBtn() != acNone;
    // A level unit vector to the right of the view: looking along (0, 0, -1) it is (1, 0, 0).
    const TAffineVector S = TurnY(gls::VectorNormalize(TAffineVector{D.X, 0, D.Z}), M_PI / 2);
    TAffineVector p = Camera->Position().Affine();
    switch (Mover.Shift) {
    case ssLeft | ssRight:
        if (!panel) Viewer->setCursor(ViewCursor(cr2DPan));
        p.Y += float(-dY * r);
        p = p + S * float(-dX * r);
        Camera->SetPosition(p);
        break;
    case ssLeft: {
        if (!panel) Viewer->setCursor(ViewCursor(crRotate));
        const double pitch = PitchOf(D);
        Camera->SetUp({0, 1, 0});
        // The turn is in radians and the pitch in degrees, hence the different factors. With r =
        // 1, a distance of 100 pixels turns by 0.08 rad and tilts by 5 degrees in a step.
        Camera->SetDirection(WithPitch(TurnY(D, dX * 0.0008 * r), pitch - dY * 0.05 * r));
        break;
    }
    case ssCtrl | ssLeft: {
        Viewer->setCursor(ViewCursor(crAround));
        // The middle of the billet: its Y runs along scene -z and its height goes down from
        // PosBillet. A billet of 100 x 60 x 20 gives the offset (50, -10, -30).
        const TAffineVector c = PosBillet ? PosBillet->AbsolutePosition().Affine() +
                                                TAffineVector{float(FObjectModule->BilletSizeX / 2),
                                                              float(-FObjectModule->BilletSizeZ / 2),
                                                              float(-FObjectModule->BilletSizeY / 2)}
                                          : TAffineVector{};
        if (CenterBillet) CenterBillet->SetAbsolutePosition(c);
        const TAffineVector u0 = gls::VectorNormalize(p - c);
        Camera->SetUp({0, 1, 0});
        p = Orbit(p, c, dY * 0.03 * r, dX * 0.03 * r);
        Camera->SetPosition(p);
        const TAffineVector u1 = gls::VectorNormalize(p - c);
        // The view turns by as much as the line to the centre has turned. If the camera looked
        // straight at the centre, D is -u0 and the result is -u1, so it still does; an off-centre
        // view keeps roughly its offset.
        Camera->SetDirection(gls::VectorNormalize(D + u0 - u1));
        break;
    }
    case ssRight:
        if (!panel) Viewer->setCursor(ViewCursor(crPanZoom));
        p = p + S * float(-dX * 0.5 * r) + D * float(-dY * 0.5 * r);
        Camera->SetPosition(p);
        break;
    default:
        break;
    }
    // Checked after the step, whichever way the camera was moved, before the next step builds on
    // its position.
    CheckCameraPos();
    MarkPosBtnMoved();
    World.EndUpdate();
    if (Mover.Shift != 0) SetAnimation(aeCamera, true);
}

// ---- mouse move ----

void TMorvisFrame::ViewerMouseMove(void* Sender, TShiftState Shift, int X, int Y) {
    if (!FFace) return;
    // Each move puts the hover pick off, so the pick runs once the mouse has come to rest.
    tmrStopMovement->SetEnabled(false);
    if (Sender == Viewer) Viewer->unsetCursor();
    // Move2D returns true when it has used the move; otherwise the common handling below goes on.
    if (VisualMode == m2D && Move2D(Shift, X, Y)) return;
    if (VisualMode == m3D && (Shift & (ssLeft | ssRight))) {
        Move3D(Shift, X, Y);
        return;
    }
    Mover.CurrentP = {X, Y};
    Mover.Shift = Shift;
    if (PotPick && OverrideMove()) return;
    if (CurrentPick && CurrentPick == Billet && FLastMouseWorldPosSet && (Shift & (ssLeft | ssRight))) {
        DragBillet(X, Y);
        return;
    }
    if (VisualMode == mVr && !ProgramRunning && !AnimationOn(aeCamera) && !FindingPick) {
        // Kept for tmrStopMovementTimer, which has no mouse event of its own. Hovering is left out
        // while a program, the camera or another pick is busy.
        mouseShift = Shift;
        mouseX = X;
        mouseY = Y;
        tmrStopMovement->SetEnabled(true);
    }
}

bool TMorvisFrame::Move2D(TShiftState Shift, int X, int Y) {
    const TAffineVector P = MouseWorldPos(ProxyPosBillet, X, Y);
    const TAffineVector proxy = ProxyPosBillet->AbsolutePosition().Affine();
    if (CrossHairs->Visible()) {
        PositionCrossHairs(P.X - proxy.X, P.Z - proxy.Z);
        return true;
    }
    if (SectionLines->Visible()) {
        // The lines cross where the Y line stands in x and the X line in z. Within 4 units in both
        // directions the cursor changes, and ViewerMouseDown then accepts a press there.
        const TAffineVector cross{SectionLineY->AbsolutePosition().X, 0, SectionLineX->AbsolutePosition().Z};
        FSectionCursor = std::fabs(P.X - cross.X) <= 4 && std::fabs(P.Z - cross.Z) <= 4;
        if (FSectionCursor)
            Viewer->setCursor(ViewCursor(cr2DSection));
        else
            Viewer->unsetCursor();
        return true;
    }
    if (ZoomRect->Visible() && (Shift & ssLeft)) {
        // Five nodes close the frame by repeating the first corner. Pressed at (10, 20) and
        // dragged to (40, 50), they run (0, 0), (30, 0), (30, 30), (0, 30), (0, 0) relative to the
        // press point.
        static const float corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
        const TAffineVector w = ZoomRect->AbsolutePosition().Affine();
        const float dx = P.X - w.X, dz = P.Z - w.Z;
        for (int i = 0; i < 5 && i < int(ZoomRect->Nodes.size()); ++i) {
            ZoomRect->Nodes[i].X = corners[i][0] * dx;
            ZoomRect->Nodes[i].Y = 0;
            ZoomRect->Nodes[i].Z = corners[i][1] * dz;
        }
        ZoomRect->NodesChanged();
        return true;
    }
    if (BilletScale() > 1 && Shift == ssRight) {
        // The start is moved up to the last point, so the pan follows the mouse step by step,
        // unlike the walker, which measures from the press point.
        Mover.StartP = Mover.CurrentP;
        Mover.CurrentP = {X, Y};
        Mover.Shift = Shift;
        Viewer->setCursor(ViewCursor(cr2DPan));
        TAffineVector c = Camera->Position().Affine();
        c.X -= float(X - Mover.StartP.X);
        c.Z -= float(Y - Mover.StartP.Y);
        Camera->SetPosition(c);
        CheckCameraPos();
        return true;
    }
    if (ToolBtnPaths->isChecked() && (Shift & (ssLeft | ssRight | ssMiddle)) == 0) {
        PathHover(P - proxy);
        return true;
    }
    return false;
}

// P is relative to the billet proxy. The old highlight is removed first, so leaving the path
// clears it. Segment i joins nodes i - 1 and i, which is why -1 can stand for none.
void TMorvisFrame::PathHover(TAffineVector P) {
    auto* path = FObjectModule->ToolPath;
    if (HighlitedSegment >= 0) {
        ResetToolPathColours();
        HighlitedSegment = -1;
    }
    if (!path) return;
    P.Y = 0;
    const float s = BilletScale();
    for (size_t i = 1; i < path->Nodes.size(); ++i) {
        const auto& a = path->Nodes[i - 1];
        const auto& b = path->Nodes[i];
        // Nodes are scaled to the view and billet Y is turned to scene -z, to match P. The height
        // is zero throughout, so the test is made in the plane.
        const TAffineVector C = ClosestPointOnLine({a.X * s, 0, -a.Y * s}, {b.X * s, 0, -b.Y * s}, P);
        if (std::fabs(C.X - P.X) < 1 && std::fabs(C.Z - P.Z) < 1) {
            HighliteSegment(int32_t(i));
            HighlitedSegment = int32_t(i);
            return;
        }
    }
}

void TMorvisFrame::Move3D(TShiftState Shift, int X, int Y) {
    EnableDrawing();
    Mover.StartP = Mover.CurrentP;
    Mover.CurrentP = {X, Y};
    Mover.Shift = Shift;
    World.BeginUpdate();
    Camera->SetUp({0, 1, 0});
    const TAffineVector centre = CenterBillet->AbsolutePosition().Affine();
    TAffineVector cam = Camera->Position().Affine();
    const float BX = FObjectModule->BilletSizeX, BY = FObjectModule->BilletSizeY;
    if (Shift == ssLeft) {
        // One pixel is one degree. The camera circles the centre at a constant distance.
        cam = Orbit(cam, centre, Mover.StartP.Y - Y, Mover.StartP.X - X);
        TAffineVector d = gls::VectorNormalize(centre - cam);
        // Keeps the camera from going below the centre: it is set level with it and the direction
        // is taken again, so that it still looks at the centre.
        if (d.Y > -0.01f) {
            cam.Y = centre.Y;
            d = gls::VectorNormalize(centre - cam);
        }
        Camera->SetPosition(cam);
        Camera->SetDirection(d);
    } else if (Shift == ssRight) {
        // A drag over a tenth of the view's height changes the distance by a tenth of the zoom
        // range; downwards moves away. The lower limit of 1 avoids a division by zero.
        Zoom3D(float(Y - Mover.StartP.Y) / float(std::max(1, Viewer->height())));
    } else if (Shift == (ssLeft | ssRight)) {
        // Both mouse points must be taken on the level plane through the centre, even when the
        // machine is tilted, because the shift below is level.
        FIgnoreTilt = true;
        const TAffineVector s = MouseWorldPos(CenterBillet, Mover.StartP.X, Mover.StartP.Y);
        const TAffineVector e = MouseWorldPos(CenterBillet, X, Y);
        FIgnoreTilt = false;
        TAffineVector delta = s - e;
        const TAffineVector P = PosBillet->AbsolutePosition().Affine();
        // The centre may leave the billet by one billet size on each side. With P.X = 0 and BX =
        // 100 it stays between -100 and 200; in z the billet lies towards the negative side, so
        // the limits are reversed.
        if (centre.X + delta.X > P.X + 2 * BX) delta.X = P.X + 2 * BX - centre.X;
        if (centre.X + delta.X < P.X - BX) delta.X = P.X - BX - centre.X;
        if (centre.Z + delta.Z > P.Z + BY) delta.Z = P.Z + BY - centre.Z;
        if (centre.Z + delta.Z < P.Z - 2 * BY) delta.Z = P.Z - 2 * BY - centre.Z;
        const TAffineVector shift{delta.X, 0, delta.Z};
        CenterBillet->SetAbsolutePosition(centre + shift);
        // Camera and centre get the same shift, which leaves distance and viewing angle as they
        // were.
        Camera->SetPosition(cam + shift);
        Camera->SetDirection(gls::VectorNormalize(centre + shift - (cam + shift)));
    }
    World.EndUpdate();
    MarkPosBtnMoved();
}

void TMorvisFrame::Zoom3D(float Share) {
    const TAffineVector centre = CenterBillet->AbsolutePosition().Affine();
    const TAffineVector cam = Camera->Position().Affine();
    const float BX = FObjectModule->BilletSizeX, BY = FObjectModule->BilletSizeY,
                BZ = FObjectModule->BilletSizeZ;
    const float L = gls::VectorLength(centre - cam);
    const TAffineVector d = gls::VectorNormalize(centre - cam);
    // For a billet of 300 x 400 x 100 the distance runs from 50 to 1000, and a share of 0.1 is a
    // step of 95. A positive share moves away. The step is cut at the limits, not refused.
    const float maxD = 2 * std::sqrt(BX * BX + BY * BY), minD = BZ * 0.5f;
    float step = (maxD - minD) * Share;
    if (L + step > maxD) step = maxD - L;
    if (L + step < minD) step = minD - L;
    Camera->SetPosition(cam - d * step);
    // Still looking at the centre (the level up of the drag must not level the view).
    Camera->SetDirection(d);
}

void TMorvisFrame::ViewerMouseWheel(TShiftState, int WheelDelta, int, int) {
    if (!FFace || !Camera || WheelDelta == 0) return;
    // A wheel notch is 120 units; finer wheels give fractions, which work as well.
    const float notches = float(WheelDelta) / 120;
    if (VisualMode == m2D) {
        if (!CutBillet || ProgramRunning || SectionBtn->isChecked()) return;
        // Each notch is a factor of 1.25, so two from scale 1 give 1.5625. At 1 or below the view
        // returns to the whole billet.
        const float scale = std::min(10.f, BilletScale() * std::pow(1.25f, notches));
        if (scale <= 1) {
            ZoomAll2DClick(nullptr);
            return;
        }
        const TAffineVector c = Camera->Position().Affine();
        Scale2D({c.X, ProxyPosBillet->AbsolutePosition().Y, c.Z}, scale);
        CheckCameraPos();
        SectionBtn->setEnabled(false);
        TBZoomAll2D->setEnabled(true);
        return;
    }
    World.BeginUpdate();
    if (VisualMode == mVr) {
        // A notch forwards walks a tenth of a metre along the view, within the room.
        const TAffineVector d = gls::VectorNormalize(Camera->Direction().Affine());
        Camera->SetPosition(Camera->Position().Affine() + d * (100 * notches));
        CheckCameraPos();
    } else {
        // A notch forwards comes a tenth of the zoom range nearer, within the drag's limits.
        EnableDrawing();
        Zoom3D(-0.1f * notches);
    }
    World.EndUpdate();
    MarkPosBtnMoved();
}

void TMorvisFrame::DragBillet(int X, int Y) {
    const TAffineVector now = MouseWorldPos(Billet, X, Y);
    // MouseWorldPos returns zero when the mouse ray misses the plane. Using it would throw the
    // billet far away.
    if (now.X == 0 && now.Y == 0 && now.Z == 0) return;
    // Adding the difference, instead of setting the mouse position, keeps the billet under the
    // spot where it was gripped.
    const TAffineVector abs = Billet->AbsolutePosition().Affine() + (now - lastMouseWorldPos);
    Billet->SetAbsolutePosition(abs);
    if (auto* area = dynamic_cast<gls::TGLCube*>(WorkArea); area && dynamic_cast<gls::TGLCube*>(Billet)) {
        auto* cube = static_cast<gls::TGLCube*>(Billet);
        TAffineVector p = Billet->Position().Affine();
        const TAffineVector half{area->CubeWidth / 2, area->CubeHeight / 2, area->CubeDepth / 2};
        // InsideArea corrects p when it lies outside, and the corrected place is then written
        // back. The limit needs the sizes of both objects and is applied when both are cubes.
        if (!InsideArea(-half, half, p, cube->CubeWidth, cube->CubeDepth)) Billet->SetPosition(p);
    }
    ShowDatum();
    UpdateBilletPos();
    lastMouseWorldPos = now;
}

void TMorvisFrame::tmrStopMovementTimer() {
    FindingPick = true;
    TGLBaseSceneObject* o = Viewer->GetPickedObject(mouseX, mouseY);
    // The hand appears over parts that react to a click, and over a movable part when Shift alone
    // is held, the key that starts its drag.
    const bool hand = o && (o->Tag == piPathChild || o->Tag == piVisibleBtn || IsDoorHinge(o) ||
                            (o->Tag == piMoveChild && mouseShift == ssShift));
    if (hand)
        Viewer->setCursor(Qt::PointingHandCursor);
    else
        Viewer->unsetCursor();
    FindingPick = false;
    tmrStopMovement->SetEnabled(false);
}

// ---- mouse up ----

void TMorvisFrame::ViewerMouseUp(void* Sender, int Button, TShiftState Shift, int X, int Y) {
    if (!FFace) return;
    // The pick of this press has not run yet. The release is handled now and again after the pick,
    // as that may start the walker.
    if (FPickPosted) FLateRelease = TLateRelease{Sender, Button, Shift, X, Y};
    if (!(Shift & ssCtrl)) DoUnselectObject();
    if (VisualMode == mVr || (VisualMode == m2D && Mover.Shift == ssRight)) {
        StopNavigationMover(0);
        return;
    }
    if (VisualMode == m2D && ZoomRect->Visible()) {
        const TAffineVector Q = MouseWorldPos(ProxyPosBillet, X, Y);
        const TAffineVector w = ZoomRect->AbsolutePosition().Affine();
        // A frame of 5 units or less in either direction counts as a click and does not zoom.
        if (std::fabs(Q.X - w.X) > 5 && std::fabs(Q.Z - w.Z) > 5) {
            SectionBtn->setEnabled(false);
            Do2DZoom();
            TBZoomAll2D->setEnabled(true);
        }
        ZoomRect->SetVisible(false);
    }
    if (VisualMode == m2D) Viewer->unsetCursor();
    if (VisualMode == m3D && CenterBillet) CenterBillet->ShowAxes = false;
    // The drag is over: a 3D right-button zoom left behind would pass for a 2D pan at the next
    // release and swallow the first zoom window after a switch to 2D.
    Mover.Shift = 0;
    if (PotPick) OverrideViewerMouseUp(0, Shift, X, Y);
}

// ---- geometry helpers ----

TAffineVector TMorvisFrame::MouseWorldPos(TGLBaseSceneObject* Obj, int X, int Y) {
    if (!Obj || !Viewer) return {};
    const int t = (Machines && !FIgnoreTilt) ? Machines->Tag : 0;
    TAffineVector point, normal, hit;
    if (t != 0) {
        // Machines->Tag is read as a tilt in degrees. A tag of 30 gives an angle of 60 and the
        // normal (0, 0.87, 0.5); a tag of 90 gives an upright plane.
        const double a = Sign(t) * (90 - std::abs(t)) * kDeg;
        point = {0, float(std::cos(a)), float(std::sin(a))};
        normal = {0, float(std::sin(a)), float(std::cos(a))};
    } else {
        point = {0, Obj->AbsolutePosition().Y, 0};
        normal = {0, 1, 0};
    }
    if (!Viewer->ScreenVectorIntersectWithPlane(X, Y, point, normal, hit)) return {};
    return hit;
}

// Corrects Point in place and returns true if it needed no correction; the height is not looked
// at. The limits are widened by half the object's size: with an area from -200 to 200 and a width
// of 100, X may go from -250 to 250.
bool TMorvisFrame::InsideArea(const TAffineVector& AreaMin, const TAffineVector& AreaMax,
                              TAffineVector& Point, float Width, float Depth) {
    const TAffineVector before = Point;
    Point.X = std::clamp(Point.X, AreaMin.X - Width / 2, AreaMax.X + Width / 2);
    Point.Z = std::clamp(Point.Z, AreaMin.Z - Depth / 2, AreaMax.Z + Depth / 2);
    return before.X == Point.X && before.Z == Point.Z;
}

// Treats A to B as a segment, so the result does not pass its ends; equal ends give A. For (0, 0,
// 0) to (10, 0, 0) and P (4, 0, 3), t is 0.4 and the result (4, 0, 0).
TAffineVector TMorvisFrame::ClosestPointOnLine(const TAffineVector& A, const TAffineVector& B,
                                               const TAffineVector& P) {
    const TAffineVector ab = B - A;
    const float len2 = ab.X * ab.X + ab.Y * ab.Y + ab.Z * ab.Z;
    if (len2 <= 0) return A;
    const float t = ((P.X - A.X) * ab.X + (P.Y - A.Y) * ab.Y + (P.Z - A.Z) * ab.Z) / len2;
    if (t <= 0) return A;
    if (t >= 1) return B;
    return A + ab * t;
}

// ---- navigation panel ----

QPoint TMorvisFrame::ViewerPoint(const QWidget* From, int X, int Y) const {
    return Viewer->mapFromGlobal(From->mapToGlobal(QPoint(X, Y)));
}

// Translates the active panel button into the mouse buttons that do the same in the view, so that
// the viewer's handlers serve both. In a zoomed 2D view panning is the right button alone, the one
// combination Move2D pans with.
TMorvisFrame::TShiftState TMorvisFrame::NavShift() const {
    switch (NavPanel->ActiveBtn()) {
    case acPanZoom:
        return ssRight;
    case acRotate:
        return NavPanel->CtrlMode() ? (ssCtrl | ssLeft) : ssLeft;
    case acPanUDLR:
        return (VisualMode == m2D && BilletScale() > 1) ? ssRight : (ssLeft | ssRight);
    default:
        return 0;
    }
}

void TMorvisFrame::NavPanelMouseDown(int Button, TShiftState, int X, int Y) {
    ViewerMouseDown(NavPanel, Button, NavShift(), X, Y);
}

void TMorvisFrame::NavPanelMouseMove(TShiftState Shift, int X, int Y) {
    // With a button active the co-ordinates stay the panel's own, as in the press, so their
    // differences remain right. Otherwise the mouse is merely passing over the panel and the point
    // is converted for the view below it.
    if (NavPanel->ActiveBtn() != acNone) {
        ViewerMouseMove(NavPanel, NavShift(), X, Y);
        return;
    }
    const QPoint p = ViewerPoint(NavPanel, X, Y);
    ViewerMouseMove(Viewer, Shift, p.x(), p.y());
}

void TMorvisFrame::NavPanelMouseUp(int Button, TShiftState, int X, int Y) {
    ViewerMouseUp(NavPanel, Button, NavShift(), X, Y);
}
