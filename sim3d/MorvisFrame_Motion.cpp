// The view's axis motion: moves of the machine become per-axis paths of the X, Y and Z axis objects,
// placed at once or animated on the 25 ms axis timer, with the cut and the tool path following the
// tool point.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Application.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/scene/SceneViewer.h"
#include "sim3d/ObjectUnit.h"

#include <cmath>
#include <cstdio>

using gls::TAffineVector;
using gls::TGLBaseSceneObject;
using gls::TVector;

namespace {

// The order matches the objs arrays built in the moves below (X, Y, Z axis object), so entry i of
// one belongs to entry i of the other. Changing one order alone would give an axis object the path
// of another.
constexpr TAxisMove MovedAxes[3] = {amXAxis, amYAxis, amZAxis};

// Keeps four decimals and drops float noise from the displayed position: 12.34567 becomes 12.3457.
double Round4(float v) {
    return std::round(double(v) * 10000) / 10000;
}

} // namespace

// ---- helpers -------------------------------------------------------------------------------------

TGLBaseSceneObject* TMorvisFrame::ToolPoint() {
    // The tool point is looked up on first use and then cached in ToolAxesVR. The result is null
    // without a tool, and also when the tool has no matching child, so callers test it before
    // moving or cutting.
    if (!ToolVR) return nullptr;
    if (!ToolAxesVR) ToolAxesVR = TObjectModule::FindChildSimilar(ToolVR, "ToolAxes", true);
    return ToolAxesVR;
}

// Gives a point in billet co-ordinates: x along machine X, y along machine Y, z up. In the
// work-area fallback a local point (10, 5, -20) becomes (10, 20, 5). With neither object the
// absolute point comes back unchanged.
TVector TMorvisFrame::BilletLocal(const TVector& Abs) const {
    if (PosBillet) return PosBillet->AbsoluteToLocal(Abs);
    if (!WorkArea) return Abs;
    // Without a billet the work area stands for it: machine Y runs against its z, up is its y.
    const TVector l = WorkArea->AbsoluteToLocal(Abs);
    return gls::VectorMake(l.X, -l.Z, l.Y, 1);
}

// Returns a zero vector without a tool point. DoLinear, DoArc and DoCut test ToolPoint first, so
// that zero is not taken for a real position there.
TVector TMorvisFrame::ToolInBillet() {
    TGLBaseSceneObject* tp = ToolPoint();
    return tp ? BilletLocal(tp->AbsolutePosition()) : TVector{};
}

// An axis counts as active until its move has been closed, not merely until it has reached its
// end: DoAxisEvent clears the flags after the last cut.
bool TMorvisFrame::AnyAxisActive() const {
    for (TAxisMove a : MovedAxes)
        if (AxesMove[a].Active) return true;
    return false;
}

// FMoveWaiting covers the short time after the axes have finished in which WaitForAxes has not yet
// returned. A new move would still be refused then.
bool TMorvisFrame::Moving() const {
    return FMoveWaiting || AnyAxisActive();
}

// Decides how a move's X, Y and Z are read: true means axis positions of the machine, false means
// distances from the billet's datum. FAutoDatum forces the datum reading in any output mode.
bool TMorvisFrame::MachineMove() const {
    return (FOutputMode == mtAll || FOutputMode == mtVR || FOutputMode == mtFanucAll) && !FAutoDatum;
}

// ---- paths ---------------------------------------------------------------------------------------

bool TMorvisFrame::SetPathL(TAxisMove Axis, TGLBaseSceneObject* Obj, const TAffineVector& M, float FeedStep) {
    // Switched off before the object is tested, so that a missing axis object cannot leave the
    // path of the previous move active.
    TAxisPos& rec = AxesMove[Axis];
    rec.Active = false;
    if (!Obj) return false;
    rec.Axis = Obj;
    // M is the whole move in scene order and is the same for the three axes. AxisToMoveA picks the
    // component this axis object carries.
    return SetAxisPathL(rec, Obj->Position().Affine(), AxisToMoveA[Axis], M, FeedStep);
}

// Like SetPathL, but each axis gets the same arc and takes its own component from it. E and C are
// the end and the centre relative to the current position, not scene positions.
bool TMorvisFrame::SetPathA(TAxisMove Axis, TGLBaseSceneObject* Obj, const TAffineVector& E,
                            const TAffineVector& C, const TAffineVector& RotAxis, float A, float R,
                            float FeedStep) {
    TAxisPos& rec = AxesMove[Axis];
    rec.Active = false;
    if (!Obj) return false;
    rec.Axis = Obj;
    return SetAxisPathA(rec, Obj->Position().Affine(), AxisToMoveA[Axis], E, C, RotAxis, A, R, FeedStep);
}

// Places the active axes at one index of their paths without touching rec.Step, which belongs to
// the timer in DoAxisEvent. Inactive axes stay where they are.
void TMorvisFrame::PlaceAt(int32_t Index) {
    for (TAxisMove a : MovedAxes) {
        TAxisPos& rec = AxesMove[a];
        if (!rec.Active || !rec.Axis) continue;
        rec.Axis->SetPosition(AxisPathAt(rec, Index, AxisToMoveA[a]).Affine());
        UpdateMovePipes(rec.Axis);
    }
}

// ---- moves in machine millimetres ----------------------------------------------------------------

bool TMorvisFrame::Linear(double X, double Y, double Z) {
    return StraightMove(X, Y, Z, mcFeed);
}

bool TMorvisFrame::Rapid(double X, double Y, double Z) {
    return StraightMove(X, Y, Z, mcRapid);
}

bool TMorvisFrame::StraightMove(double X, double Y, double Z, TAxisMoveCmd Cmd) {
    if (FMoveWaiting || !AxisStart[0] || !AxisStart[1] || !AxisStart[2]) return false;
    FAxisMoveCmd = Cmd;
    // Asked for while the axes still stand at the start, so the tool path has a node where this
    // move begins.
    AddPathNode(false, paMiddle);
    bool moved;
    if (MachineMove()) {
        moved = DoLinear(AxisStart[0]->Offset(float(X)), AxisStart[1]->Offset(float(Y)),
                         AxisStart[2]->Offset(float(Z)), true);
    } else {
        // The datum is measured again before the move because its axis position depends on the
        // tool point, the billet and the datum settings. The call also renews FDatumSlope, which
        // the divisions below use.
        RelToolPos();
        // A millimetre of program goes a millimetre over the billet, whichever way the axis runs.
        moved = DoLinear(AxisStart[0]->Offset(FDatumAxisPos.X + float(X) / FDatumSlope[0]),
                         AxisStart[1]->Offset(FDatumAxisPos.Z + float(Y) / FDatumSlope[1]),
                         AxisStart[2]->Offset(FDatumAxisPos.Y + float(Z) / FDatumSlope[2]), true);
        FX = X, FY = Y, FZ = Z;
        UpdateCNCProperties();
    }
    return moved;
}

// I, J and K are the centre in the same absolute co-ordinates as the target, not distances from
// the start: they pass through the same conversion. A is the signed angle, and its sign gives the
// sense of rotation.
bool TMorvisFrame::Arc(double X, double Y, double Z, double I, double J, double K, double R, double A,
                       int32_t Plane) {
    if (FMoveWaiting || !AxisStart[0] || !AxisStart[1] || !AxisStart[2]) return false;
    // Taken from A before the sign changes below, so the command keeps the sense the caller asked
    // for even when the scene arc runs the other way.
    FAxisMoveCmd = A >= 0 ? mcArcCW : mcArcCCW;
    if (Plane != 18 && Plane != 19) Plane = 17;
    if (!AxisStart[0]->Negative && !AxisStart[1]->Negative && Plane == 17) A = -A;
    // With d at zero and k at one the three conversions below reduce to a plain axis offset, which
    // is what a machine move needs.
    TAffineVector d{};
    std::array<float, 3> k{1, 1, 1};
    if (!MachineMove()) {
        RelToolPos();
        d = {FDatumAxisPos.X, FDatumAxisPos.Z, FDatumAxisPos.Y}; // machine order
        k = FDatumSlope;
        // An axis that runs against the billet mirrors the arc, and with it its sense.
        const int a = Plane == 18 ? 0 : Plane == 19 ? 1 : 0, b = Plane == 18 ? 2 : Plane == 19 ? 2 : 1;
        // One mirrored axis of the plane reverses the sense, two make a half turn and keep it.
        // Slopes -1 and 1 have the product -1, so A = 90 becomes -90; slopes -1 and -1 leave it at
        // 90.
        if (k[size_t(a)] * k[size_t(b)] < 0) A = -A;
    }
    const auto x = [&](double v) { return AxisStart[0]->Offset(d.X + float(v) / k[0]); };
    const auto y = [&](double v) { return AxisStart[1]->Offset(d.Y + float(v) / k[1]); };
    const auto z = [&](double v) { return AxisStart[2]->Offset(d.Z + float(v) / k[2]); };
    const bool moved = DoArc(x(X), y(Y), z(Z), x(I), y(J), z(K), float(R), float(A), true, Plane);
    if (!MachineMove()) {
        FX = X, FY = Y, FZ = Z;
        UpdateCNCProperties();
    }
    return moved;
}

// Axis 0 to 2 homes X, Y or Z, 3 to 5 homes the pairs XY, XZ and YZ, and 6 homes the three
// together. Other values do nothing.
void TMorvisFrame::HomeAxis(int32_t Axis) {
    if (FMoveWaiting || !XAxis || !YAxis || !ZAxis || !AxisStart[0] || !AxisStart[1] || !AxisStart[2]) return;
    static const bool homes[7][3] = {{true, false, false}, {false, true, false}, {false, false, true},
                                     {true, true, false},  {true, false, true},  {false, true, true},
                                     {true, true, true}};
    if (Axis < 0 || Axis > 6) return;
    float target[3];
    TGLBaseSceneObject* objs[3] = {XAxis, YAxis, ZAxis};
    // An axis that is not homed gets its present co-ordinate as its target, so its share of the
    // move is zero. The component index is needed because machine Y lies along scene z and machine
    // Z along scene y.
    for (int i = 0; i < 3; ++i)
        target[i] = homes[Axis][i] ? AxisStart[i]->Start : objs[i]->Position()[AxisToMoveA[i + 1]];
    FAxisMoveCmd = mcRapid;
    DoLinear(target[0], target[1], target[2], true);
    GetPos(XHomePos, YHomePos, ZHomePos);
}

// Starts the move and returns at once; DoAxisEvent finishes it on the timer. A further jog may
// replace one still running, since the new paths start from where the axes stand. Value is an axis
// position, as in a machine move, not a distance.
void TMorvisFrame::LinearJog(int32_t Axis, double Value) {
    if (FMoveWaiting || Axis < 0 || Axis > 2 || !XAxis || !YAxis || !ZAxis || !AxisStart[Axis]) return;
    // A step jog set by MoveRel is kept; whatever command an earlier move left behind becomes a
    // plain jog.
    if (FAxisMoveCmd != mcJogStep) FAxisMoveCmd = mcJog;
    AddPathNode(false, paMiddle);
    TGLBaseSceneObject* objs[3] = {XAxis, YAxis, ZAxis};
    float target[3];
    for (int i = 0; i < 3; ++i)
        target[i] = i == Axis ? AxisStart[i]->Offset(float(Value)) : objs[i]->Position()[AxisToMoveA[i + 1]];
    DoLinear(target[0], target[1], target[2], false);
}

void TMorvisFrame::MoveRel(int32_t Axis, double Offset) {
    // Set before the call because LinearJog turns any command other than mcJogStep into mcJog.
    FAxisMoveCmd = mcJogStep;
    LinearJog(Axis, Offset);
    FAxisMoveCmd = mcJogStep;
}

void TMorvisFrame::Stop() {
    SetAnimation(aeAxis, false);
    // Tells a WaitForAxes in progress that its move was broken off. Clearing the active flags
    // alone would look to it like a normal end.
    ++FMoveRun;
    // Read before the records are cleared, since the cut and the path need closing at the present
    // position only if a move was under way.
    const bool wasMoving = AnyAxisActive();
    FCycleState = vcStopped;
    ProgramRunning = false;
    for (auto& rec : AxesMove)
        rec.Active = false;
    if (wasMoving) {
        DoCut(paEnd, false);
        AddPathNode(false, paMiddle);
    }
    DoSound(sNone);
}

void TMorvisFrame::ForceStop(const std::string& Message) {
    if (OnForceStop) OnForceStop(this, Message);
}

// ---- the straight move and the arc in scene co-ordinates -----------------------------------------

bool TMorvisFrame::DoLinear(float X, float Y, float Z, bool Wait) {
    if (!ToolPoint() || !XAxis || !YAxis || !ZAxis || FMoveWaiting) return false;
    World.BeginUpdate();
    // Scene order: machine Z is the vertical y and machine Y is z. From zero to X 3, Y 4, Z 0 the
    // vector is (3, 0, 4) and the distance 5.
    const TAffineVector M{X - XAxis->Position()[0], Z - ZAxis->Position()[1], Y - YAxis->Position()[2]};
    const float dist = gls::VectorLength(M);
    const TToolInfo& tool = FObjectModule->ToolData;
    const bool rapidOutside = FAxisMoveCmd == mcRapid && VisualMode != mVr;
    const float feedStep =
        LinearFeedStep(rapidOutside, dist, float(UseFeed), tool.ToolType != ctUnknown, float(tool.Diameter));
    bool moved = false;
    TGLBaseSceneObject* objs[3] = {XAxis, YAxis, ZAxis};
    for (int i = 0; i < 3; ++i)
        moved = SetPathL(MovedAxes[i], objs[i], M, feedStep) || moved;
    // Must be read before an axis moves: DoCut takes this as the start of the piece it cuts and
    // then carries it forward.
    ProgressStartV = ToolInBillet();
    if (!TurboMode) World.EndUpdate();
    bool done = true;
    const bool cameraMoving = AnimationOn(aeCamera);
    if (moved) {
        DoCut(paStart, false);
        if (FCycleState == vcRunning && TurboMode && !cameraMoving) {
            MoveToLinearEnd();
            // TurboStep counts moves between redraws. Starting from 0 with TurboCount 10, ten
            // moves run in this branch, the first of them refreshing the view, and the eleventh
            // calls EnableDrawing. A negative TurboCount has no such limit.
            if (TurboCount < 0 || TurboStep < TurboCount) {
                if (TurboStep == 0) {
                    if (Viewer) Viewer->update();
                    vcl::ProcessMessages();
                }
                ++TurboStep;
            } else {
                EnableDrawing();
            }
        } else if ((feedStep / 2 > dist && !cameraMoving) || VisualMode != mVr || !AnimationClockRuns()) {
            // Short moves, moves outside the machine view and moves while the clock stands end at once.
            MoveToLinearEnd();
            // Short moves are gathered so that each one does not cost a redraw. With a feed step
            // of 2 and moves of 0.4, the sum starting at 0 reaches 1.2 after three moves, and the
            // fourth enables drawing.
            if (CumLinearDist > feedStep / 2) {
                EnableDrawing();
            } else {
                if (MachineMove()) World.BeginUpdate();
                CumLinearDist += dist;
            }
        } else {
            EnableDrawing();
            if (!UpdateSound) DoSound(sAxisMove);
            // A move begun during a pause gets its paths but no ticks. SetCycleState starts the
            // timer when the cycle runs again, and a caller waiting here goes on waiting until
            // then.
            SetAnimation(aeAxis, FCycleState != vcPaused);
            if (Wait) done = WaitForAxes();
        }
    }
    // MoveToLinearEnd leaves the records active, so a waited move is closed here whichever branch
    // carried it out. Otherwise Moving would go on reporting it.
    if (Wait) {
        DoSound(sNone);
        for (TAxisMove a : MovedAxes)
            AxesMove[a].Active = false;
    } else {
        World.EndUpdateAll();
    }
    return moved && done;
}

bool TMorvisFrame::DoArc(float X, float Y, float Z, float I, float J, float K, float R, float A, bool Wait,
                         int32_t Plane) {
    if (!ToolPoint() || !XAxis || !YAxis || !ZAxis || FMoveWaiting) return false;
    World.BeginUpdate();
    const float accuracy = FObjectModule->CutBillet ? FObjectModule->CutBillet->Accuracy() : 0.f;
    const float feedStep = ArcFeedStep(float(UseFeed), accuracy, std::fabs(R));
    const float x = XAxis->Position()[0], y = ZAxis->Position()[1], z = YAxis->Position()[2];
    TAffineVector E, C, rot;
    // The arc is flat: the component along the plane's normal is zero in E and C, so in plane 17
    // the Z and K passed in play no part. The rotation axis is that normal in scene axes, for
    // plane 17 the vertical y.
    switch (Plane) {
    case 18:
        E = {X - x, Z - y, 0}, C = {I - x, K - y, 0}, rot = {0, 0, 1};
        break;
    case 19:
        E = {0, Z - y, Y - z}, C = {0, K - y, J - z}, rot = {1, 0, 0};
        break;
    default:
        E = {X - x, 0, Y - z}, C = {I - x, 0, J - z}, rot = {0, 1, 0};
        break;
    }
    bool moved = false;
    TGLBaseSceneObject* objs[3] = {XAxis, YAxis, ZAxis};
    for (int i = 0; i < 3; ++i)
        moved = SetPathA(MovedAxes[i], objs[i], E, C, rot, A, std::fabs(R), feedStep) || moved;
    ProgressStartV = ToolInBillet();
    bool done = true;
    if (moved) {
        AddPathNode(true, paStart);
        DoCut(paStart, true);
        // MoveToArcEnd walks the whole arc at once when the view is not to animate it. When it
        // declines it has moved nothing, and the timer takes the arc from its start.
        if (!MoveToArcEnd()) {
            World.EndUpdateAll();
            if (!UpdateSound) DoSound(sAxisMove);
            SetAnimation(aeAxis, FCycleState != vcPaused);
            if (Wait) done = WaitForAxes();
        }
    } else {
        World.EndUpdate();
    }
    if (Wait) {
        DoSound(sNone);
        for (TAxisMove a : MovedAxes)
            AxesMove[a].Active = false;
    }
    return moved && done;
}

bool TMorvisFrame::WaitForAxes() {
    // One wait at a time: a move asked for while this one waits starts nothing. Stop ends the wait
    // (the move is then not done); a pause holds the ticks and the wait with them.
    const uint32_t run = FMoveRun;
    FMoveWaiting = true;
    while (AnyAxisActive() && run == FMoveRun) {
        if (OnWaitPass) OnWaitPass();
        vcl::DelayKeepCursor(1);
    }
    FMoveWaiting = false;
    return run == FMoveRun;
}

// Uses the stored end instead of a path step, so rounding in the steps cannot leave an axis short.
// The records stay active for the caller to clear.
void TMorvisFrame::MoveToLinearEnd() {
    for (TAxisMove a : MovedAxes) {
        TAxisPos& rec = AxesMove[a];
        if (!rec.Active || !rec.Axis) continue;
        rec.Axis->SetPosition(rec.EndV.Affine());
        UpdateMovePipes(rec.Axis);
    }
    AddPathNode(false, paMiddle);
    // This call cuts from the start of the move to its end and moves ProgressStartV there; the
    // paEnd call then closes the cut at the same point.
    DoCut(paMiddle, false);
    DoCut(paEnd, false);
}

bool TMorvisFrame::MoveToArcEnd() {
    // An arc is walked at once in turbo mode in the machine view, in the 3D view, or when no clock
    // would deliver its ticks.
    if (!((TurboMode && VisualMode == mVr) || VisualMode == m3D || !AnimationClockRuns())) return false;
    const int32_t n = AxesMove[amXAxis].NoSteps;
    if (n != AxesMove[amYAxis].NoSteps) return false;
    for (int32_t k = 0; k < n; ++k) {
        // The last pass takes index n, the exact end, in place of n - 1. With four steps the
        // indices are 0, 1, 2 and 4.
        PlaceAt(k == n - 1 ? n : k);
        if (OnAnimationStep) OnAnimationStep();
        AddPathNode(true, k == n - 1 ? paEnd : paMiddle);
        DoCut(paMiddle, true);
    }
    DoCut(paEnd, true);
    return true;
}

// One tick of the axis timer. Axes still short of their end advance one step, and the rest are
// held at EndV until the slowest arrives. With NoSteps 4 and Step 0, three ticks take steps 1 to 3
// and the fourth lands on the end and closes the move.
void TMorvisFrame::DoAxisEvent() {
    World.BeginUpdate();
    bool moved = false, atEnd = true, arc = false;
    for (TAxisMove a : MovedAxes) {
        TAxisPos& rec = AxesMove[a];
        if (!rec.Active || !rec.Axis) continue;
        moved = true;
        arc = arc || rec.Arc;
        if (rec.Step < rec.NoSteps - 1) {
            ++rec.Step;
            atEnd = false;
            rec.Axis->SetPosition(AxisPathAt(rec, rec.Step, AxisToMoveA[a]).Affine());
        } else {
            rec.Axis->SetPosition(rec.EndV.Affine());
        }
        UpdateMovePipes(rec.Axis);
    }
    World.EndUpdate();
    if (OnAnimationStep) OnAnimationStep();
    if (moved && !atEnd) {
        // Arcs need nodes along the way to show their curve. A straight move is fully described by
        // its two ends, so its ticks add none.
        if (arc) AddPathNode(true, paMiddle);
        DoCut(paMiddle, arc);
        if (!UpdateSound) DoSound(sAxisMove);
        return;
    }
    // Stopped before messages are processed below, so that no further tick enters this method
    // while the move is being closed.
    SetAnimation(aeAxis, false);
    if (!moved) return;
    // What waited on the move runs before its end is drawn (the control's clock advances once).
    vcl::ProcessMessages();
    if (OnWaitPass) OnWaitPass();
    AddPathNode(arc, arc ? paEnd : paMiddle);
    DoCut(paMiddle, arc);
    DoCut(paEnd, arc);
    // Cleared after the last cut and path node: WaitForAxes watches these flags, and the next move
    // must not start before this one is fully cut.
    for (TAxisMove a : MovedAxes)
        AxesMove[a].Active = false;
    // In a running program the waiting DoLinear or DoArc silences the sound itself; a jog has
    // nobody waiting, so it is done here.
    if (FCycleState != vcRunning && !UpdateSound) DoSound(sNone);
}

// ---- positions -----------------------------------------------------------------------------------

bool TMorvisFrame::GetPos(double& X, double& Y, double& Z) {
    if (!XAxis || !YAxis || !ZAxis || !AxisStart[0] || !AxisStart[1] || !AxisStart[2]) {
        X = FPosX, Y = FPosY, Z = FPosZ;
        return false;
    }
    X = Round4(AxisStart[0]->GetAxisPos());
    Y = Round4(AxisStart[1]->GetAxisPos());
    Z = Round4(AxisStart[2]->GetAxisPos());
    return true;
}

void TMorvisFrame::GetLastXYZ(double& X, double& Y, double& Z) {
    X = lastX, Y = lastY, Z = lastZ;
}

void TMorvisFrame::RelToolPos() {
    FDatumAxisPos = DatumAxisPos();
}

// Billet co-ordinates have their origin at the front left corner of the top face, with z up, so a
// lower datum lies at -Size.Z. For a billet of 100 x 60 x 20, position 1 on the lower face gives
// (100, 60, -20), before any shift.
TAffineVector TMorvisFrame::GetDatumVec(int32_t DatumPos, bool UpperPos, bool Shifted,
                                        const TAffineVector& Shift, const TAffineVector& Size) {
    TAffineVector v{0, 0, UpperPos ? 0.f : -Size.Z};
    switch (DatumPos) {
    case 0: // back left
        v.Y = Size.Y;
        break;
    case 1: // back right
        v.X = Size.X, v.Y = Size.Y;
        break;
    case 2: // front right
        v.X = Size.X;
        break;
    case 4: // centre
        v.X = Size.X / 2, v.Y = Size.Y / 2;
        break;
    default: // front left
        break;
    }
    if (Shifted) v = v + Shift;
    return v;
}

TAffineVector TMorvisFrame::DatumVec() const {
    const TAffineVector size = FObjectModule
                                   ? TAffineVector{FObjectModule->BilletSizeX, FObjectModule->BilletSizeY,
                                                   FObjectModule->BilletSizeZ}
                                   : TAffineVector{};
    return GetDatumVec(FDatumPos, FDatumUpperPos, FDatumShifted,
                       {float(FDatumShiftX), float(FDatumShiftY), float(FDatumShiftZ)}, size);
}

// Finds the axis positions that would bring the tool point onto the datum, and sets FDatumSlope on
// the way. The result is in scene order. With an incomplete rig it is zero and the slopes keep
// their old values.
TAffineVector TMorvisFrame::DatumAxisPos() {
    TGLBaseSceneObject* tp = ToolPoint();
    TGLBaseSceneObject* objs[3] = {XAxis, YAxis, ZAxis};
    if (!tp || !XAxis || !YAxis || !ZAxis || !AxisStart[0] || !AxisStart[1] || !AxisStart[2]) return {};
    // The tool point relative to the datum, in billet co-ordinates (x machine X, y machine Y, z up).
    const TAffineVector before = BilletLocal(tp->AbsolutePosition()).Affine();
    const TAffineVector t = before - DatumVec();
    // How far the tool point goes over the billet for a millimetre of each axis: the model decides
    // whether the tool or the bed moves, and which way.
    World.BeginUpdate();
    float machine[3];
    for (int i = 0; i < 3; ++i) {
        TGLBaseSceneObject* obj = objs[i];
        const TAffineVector old = obj->Position().Affine();
        TAffineVector moved = old;
        const int c = AxisToMoveA[i + 1];
        const float pos = AxisStart[i]->GetAxisPos();
        // Each axis is moved by one millimetre on trial and put back before the next one is tried,
        // so its slope is measured alone. The surrounding update keeps these trial moves from
        // being drawn.
        moved[c] = AxisStart[i]->Offset(pos + 1);
        obj->SetPosition(moved);
        float slope = BilletLocal(tp->AbsolutePosition()).Affine()[i] - before[i];
        obj->SetPosition(old);
        // An axis that hardly shifts the tool point over the billet counts as running with it,
        // which also keeps the division below away from zero.
        if (std::fabs(slope) < 0.5f) slope = 1;
        FDatumSlope[size_t(i)] = slope < 0 ? -1.f : 1.f;
        // With the axis at 150, the tool point 30 beyond the datum and a slope of -1, the result
        // is 150 + 30 = 180: thirty more on the axis takes the tool point back by thirty.
        machine[i] = pos - t[i] / slope;
    }
    World.EndUpdate();
    return {machine[0], machine[2], machine[1]};
}

void TMorvisFrame::AutoDatumPos(double& X, double& Y, double& Z) {
    World.EndUpdateAll();
    FDatumAxisPos = DatumAxisPos();
    // Swaps Y and Z to hand the scene-order result out in machine order.
    X = FDatumAxisPos.X, Y = FDatumAxisPos.Z, Z = FDatumAxisPos.Y;
}

// ---- spindle -------------------------------------------------------------------------------------

void TMorvisFrame::Set_Speed(double V) {
    FSpeed = V;
    SpeedChange();
}

// The spindle state lives in ToolVR->Tag: zero is stopped, and the sign is the sense of rotation.
// ToolEvent, SpeedChange and DoCut read it there, so it has to be set before they are called.
void TMorvisFrame::DoSpindle(int32_t Direction) {
    if (!ToolVR) return;
    HideCollisionCubes(true);
    // A tool of unknown type keeps the spindle state it had.
    if (!FObjectModule || FObjectModule->ToolData.ToolType != ctUnknown) ToolVR->Tag = Direction * 9999;
    if (ToolVR->Tag != 0) {
        DoCut(paStart, false);
        SpeedChange();
    } else {
        for (TGLBaseSceneObject* t :
             {ToolVR, ToolAxesVR, static_cast<TGLBaseSceneObject*>(Tool3D2D), ToolAxes3D2D})
            if (t) t->SetTurnAngle(0);
        Cutting = false;
        SetAnimation(aeTool, false);
    }
    CollisionManager.CheckCollisions();
    UpdateSwarf();
}

uint32_t TMorvisFrame::SpindleTickInterval(double Speed, double MSO) {
    const double rpm = Speed * MSO / 100;
    // Written as a negated comparison so that a NaN also gives 0, the answer for a spindle with no
    // usable speed.
    if (!(rpm > 0) || !std::isfinite(rpm)) return 0;
    // Milliseconds for one turn: 1200 at an override of 50 is 600 turns a minute, or 100 ms.
    // Faster spindles are held at AxisTickInterval.
    const double revolution = 60000.0 / rpm;
    return revolution < AxisTickInterval ? AxisTickInterval : uint32_t(std::lround(revolution));
}

void TMorvisFrame::SpeedChange() {
    UseSpeed = FSpeed * FMSO / 100;
    const double period =
        UseSpeed > 0 && std::isfinite(UseSpeed) && Pacing.SpinPeriod ? Pacing.SpinPeriod(UseSpeed) : 0;
    gls::TTimeEvent& e = AnimationEvent(aeTool);
    if (!(period > 0) || !ToolVR || ToolVR->Tag == 0) {
        SetAnimation(aeTool, false);
        return;
    }
    // The next step comes at the next advance, the ones after it at the new period: no burst of
    // the steps the old period would have owed.
    e.Enabled = false;
    if (e.Period != period) e.Period = period;
    // Moves the start back so that the ticks already counted fit the new period. At time 100 with
    // 10 ticks and a period of 0.5 the start becomes 95, which makes the next tick due now.
    e.StartTime = GLCadencer.CurrentTime() - e.Period * double(e.TickCount);
    SetAnimation(aeTool, true);
}

// Runs from the animation event and also directly from DoCut. The event is switched off on entry
// and on again at the end while the spindle turns.
void TMorvisFrame::ToolEvent() {
    SetAnimation(aeTool, false);
    if (!ToolVR) return;
    if (ToolVR->Tag != 0 && VisualMode != m2D) {
        // The tool turns a step in its sense of rotation; its tool point keeps its heading.
        const float turn = ToolVR->Tag > 0 ? -Pacing.SpinStepDegrees : Pacing.SpinStepDegrees;
        ToolVR->SetTurnAngle(ToolVR->TurnAngle() + turn);
        if (ToolAxesVR) ToolAxesVR->SetTurnAngle(-ToolVR->TurnAngle());
        if (Tool3D2D) Tool3D2D->SetTurnAngle(ToolVR->TurnAngle());
    }
    UpdateSwarf();
    SetAnimation(aeTool, ToolVR->Tag != 0);
}

// ---- feed, overrides and cycle -------------------------------------------------------------------

void TMorvisFrame::Set_Feed(double V) {
    // A zero feed is ignored while a program runs, so the program keeps its last feed.
    if (V != FFeed && !(V == 0 && FCycleState == vcRunning)) FFeed = V;
    FeedChange();
}

void TMorvisFrame::Set_MFO(double V) {
    FMFO = V;
    FeedChange();
}

void TMorvisFrame::FeedChange() {
    // A feed of 500 at an override of 80 gives 400. Moves read UseFeed when their paths are built,
    // so one already under way keeps its step length.
    UseFeed = FFeed * FMFO / 100;
}

void TMorvisFrame::UpdateGM(double G, double M) {
    // A negative value means no change, so a caller can update one code and leave the other.
    if (G >= 0) FG = G;
    if (M >= 0) FM = M;
    UpdateCNCProperties();
}

void TMorvisFrame::SetCycleState(TViewCycle State) {
    if (State == vcRunning) {
        // Resuming needs both a pause and an unfinished move. A pause between moves has nothing to
        // continue and takes the normal start below.
        if (FCycleState == vcPaused && AnyAxisActive()) {
            FCycleState = vcRunning;
            ProgramRunning = true;
            SetAnimation(aeAxis, true); // the paused move goes on
            return;
        }
        FX = FY = FZ = 0;
        AddPathNode(false, paMiddle);
    }
    if (State == vcPaused) SetAnimation(aeAxis, false); // the move holds
    if (State != vcRunning) {
        EnableDrawing();
        PlaceTool3D2D();
    }
    FCycleState = State;
    ProgramRunning = State == vcRunning;
}

// ---- the cut and the tool path -------------------------------------------------------------------

void TMorvisFrame::DoCut(TPathPos PathPos, bool Arc) {
    if (!ToolPoint()) return;
    const TVector end = ToolInBillet();
    if (AxisStart[0] && AxisStart[1] && AxisStart[2]) {
        lastX = AxisStart[0]->GetAxisPos();
        lastY = AxisStart[1]->GetAxisPos();
        lastZ = AxisStart[2]->GetAxisPos();
    }
    CheckForCollisions();
    // Material is removed only with the spindle turning. ToolVR cannot be null here, because
    // ToolPoint would have returned null without it.
    if (ToolVR->Tag != 0 && FObjectModule)
        Cutting = FObjectModule->PushMeshLinear(ProgressStartV, end, Arc, UpdateSound, PathPos);
    if (!TurboMode && UpdateSound) {
        DoSound(sCutting);
        ToolEvent(); // its step ends by showing the swarf
    } else {
        UpdateSwarf();
    }
    // During a turbo run the 2D/3D tool and the position notice are skipped for speed;
    // SetCycleState places the tool when the run ends or pauses.
    if (!(TurboMode && FCycleState == vcRunning)) PlaceTool3D2D();
    ProgressStartV = end;
    if (!(TurboMode && FCycleState == vcRunning)) PosChange();
}
