// Tools in the view: the models in the holder and the turret pockets, and the animated tool change.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"
#include "platform/scene/Collision.h"
#include "platform/scene/Movement.h"
#include "sim3d/ObjectUnit.h"

#include <algorithm>
#include <cmath>
#include <functional>

using gls::TGLBaseSceneObject;

namespace {

float Wrap(float a) {
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return a;
}

gls::TGLMovement* MovementOf(TGLBaseSceneObject* o) {
    return o ? o->FindBehaviour<gls::TGLMovement>() : nullptr;
}

// Puts the object on the current (last reached) node of its active path.
void PlaceOnCurrentNode(TGLBaseSceneObject& o, gls::TGLMovement& m, bool angleOnly) {
    const auto* path = m.ActivePath();
    if (!path || path->Nodes.empty()) return;
    const auto& node = path->Nodes.back();
    if (o.TurnAngle() != node.TurnAngle) o.SetTurnAngle(node.TurnAngle);
    if (!angleOnly) o.SetPosition(node.Position);
}

} // namespace

int32_t TMorvisFrame::CurrentTool() {
    int32_t tool = 0;
    if (OnCurrentTool) OnCurrentTool(this, tool);
    return tool;
}

void TMorvisFrame::NeedTool(int32_t Index, TToolInfo& Tool) {
    Tool.Diameter = Tool.Length = Tool.Offset = Tool.FluteLen = 0;
    TxCutterType type = ctxSlot;
    if (OnNeedTool)
        OnNeedTool(this, Index, type, Tool.Diameter, Tool.Length, Tool.Offset, Tool.FluteLen, Tool.ToolAngle);
    if (Tool.Length < 10) Tool.Length = 10;
    if (Tool.FluteLen > 0.9 * Tool.Length) Tool.FluteLen = 0.9 * Tool.Length;
    if (Tool.FluteLen < 0.1 * Tool.Length) Tool.FluteLen = 0.1 * Tool.Length;
    Tool.ToolType = static_cast<TCutterType>(type);
}

void TMorvisFrame::AddTools(int32_t toolNumber) {
    if (!Turret || Turret->Count() == 0) return;
    while (Turret->Count() < toolNumber)
        Turret->AddChild(Turret->Children(0)->Clone());
}

void TMorvisFrame::HangTool(TGLBaseSceneObject* Tool) {
    Tool->MoveTo(ToolHolder);
    ToolVR = Tool;
    ToolAxesVR = TObjectModule::FindChildSimilar(ToolVR, "ToolAxes", true);
    FObjectModule->AssignTool(*ToolVR, *Tool3D2D);
    ToolAxes3D2D = TObjectModule::FindChildSimilar(Tool3D2D, "ToolAxes", true);
}

bool TMorvisFrame::LoadTooling(int32_t ToolNumber) {
    ToolHolder = FindPart(Machines, ptToolHolder);
    if (!ToolHolder) return false;
    const int32_t spindle = ToolVR ? ToolVR->Tag : 0;
    const int32_t oldTool = FToolNo;
    FToolNo = CurrentTool();
    Turret = FindPart(Machines, ptToolTurret);
    std::vector<int32_t> build;
    TToolHolder armature = thNone;
    if (Turret) {
        AddTools(std::max(FToolNo, ToolNumber));
        armature = GetAction(Turret->TagFloat).ToolHolder;
        if (ToolNumber >= 1) {
            build = {ToolNumber};
        } else {
            for (int32_t n = 1; n <= Turret->Count(); ++n) {
                Turret->Children(n - 1)->DeleteChildren();
                build.push_back(n);
            }
            RotateTurret(FToolNo, oldTool, false);
        }
    } else if (FToolNo > 0) {
        build = {FToolNo};
    }
    for (int32_t n : build) {
        TToolInfo info;
        NeedTool(n, info);
        TCutterType type = info.ToolType;
        auto model = FObjectModule->CreateTool(float(info.Diameter), float(info.Length - info.FluteLen),
                                               float(info.FluteLen), armature, type, float(info.ToolAngle));
        info.ToolType = type;
        auto* collision = model->GetOrCreateBehaviour<gls::TGLBCollision>();
        collision->GroupIndex = 4;
        collision->BoundingMode = gls::cbmCube;
        collision->SetManager(&CollisionManager);
        if (n == FToolNo) {
            if (ToolVR && ToolVR->Parent() != ToolHolder) ToolVR = nullptr; // left in a pocket
            ToolHolder->DeleteChildren();
            TGLBaseSceneObject* tool = ToolHolder->AddChild(std::move(model));
            HangTool(tool);
            FObjectModule->SetToolData(info);
            if (FToolNo == oldTool) ToolVR->Tag = spindle;
        } else if (Turret && n <= Turret->Count()) {
            TGLBaseSceneObject* pocket = Turret->Children(n - 1);
            pocket->DeleteChildren();
            pocket->AddChild(std::move(model));
        }
    }
    return !build.empty();
}

void TMorvisFrame::ReportUnknownTool(int32_t ToolNo) {
    if (OnForceStop)
        OnForceStop(
            this,
            vcl::Format("Tool %d is unassigned or incorrectly defined (ie Diameter=0),%s unable to continue.",
                        ToolNo, std::string("\r")));
}

bool TMorvisFrame::WaitEnded() const {
    return FStopRequested || vcl::CheckForEscape();
}

void TMorvisFrame::SetTool(int32_t Tool) {
    if (ChangingTool) return;
    if (Tool == FToolNo) {
        if (FObjectModule->ToolData.ToolType == ctUnknown && VisualMode != mVr) ReportUnknownTool(Tool);
        return;
    }
    ChangingTool = true;
    FStopRequested = false;
    FNewToolLoaded = false;
    ToolChanger = FindPart(Machines, ptToolChanger);
    Turret = FindPart(ToolChanger, ptToolTurret);
    ToolHolder = FindPart(Machines, ptToolHolder);
    if (!ToolChanger || !Turret || !ToolHolder) {
        ChangingTool = false;
        return;
    }
    TToolChangeType type = GetAction(ToolChanger->TagFloat).ToolChangeType;
    if ((TurboMode && ProgramRunning) || VisualMode != mVr) type = tcNone;
    auto* movement = MovementOf(ToolChanger);
    // A changer without paths cannot travel, nor one without a clock to travel on (the scene's paths
    // move with the cadencer); it changes at once.
    if (!movement || movement->Paths.empty() || !AnimationClockRuns()) type = tcNone;
    if (type != tcNone && Pacing.ClockOnDemand) GLCadencer.SetEnabled(true);
    DoSpindle(0); // the spindle stops for the change
    NewToolNo = Tool;
    const int32_t oldTool = FToolNo;
    if (type == tcAllInTC || type == tcZAxisComboTC) DoSound(sTCMoveIn); // the changer moves in
    switch (type) {
    case tcAllInTC:
        movement->SetActivePathIndex(0);
        movement->OnTravelStop = [this](void* Sender) { ToolPathStop(Sender); };
        movement->StartPathTravel();
        break;
    case tcZAxisComboTC:
        movement->SetActivePathIndex(int(movement->Paths.size()) - 1);
        movement->OnTravelStop = nullptr;
        movement->OnAllPathTravelledOver = [this](void* Sender) { ToolPathStop(Sender); };
        movement->StartPathTravel();
        break;
    default:
        UnloadTool();
        RotateTurret(NewToolNo, FToolNo, false);
        LoadTool();
        ChangingTool = false;
        FToolNo = Tool;
        break;
    }
    while (ChangingTool && !WaitEnded()) {
        if (OnWaitPass) OnWaitPass();
        vcl::DelayKeepCursor(5);
    }
    if (ChangingTool) {
        // Stopped: the travel ends where it stands and the tool that is in the holder stays there.
        if (movement) {
            movement->OnTravelStop = nullptr;
            movement->OnAllPathTravelledOver = nullptr;
            movement->StopPathTravel();
        }
        if (ToolPathTimer) ToolPathTimer->SetEnabled(false);
        SetAnimation(aeTurret, false);
        if (ToolVR && ToolVR->Parent() != ToolHolder) HangTool(ToolVR);
        FToolNo = FNewToolLoaded ? NewToolNo : oldTool;
        ChangingTool = false;
    }
}

void TMorvisFrame::ToolPathStop(void* /*Sender*/) {
    if (!ToolPathTimer) {
        ToolPathTimer = std::make_unique<gls::TGLAsyncTimer>();
        ToolPathTimer->OnTimer = [this](void* Sender) { ToolChangeTick(Sender); };
    }
    ToolPathTimer->SetInterval(10);
    ToolPathTimer->SetEnabled(true);
}

void TMorvisFrame::ToolChangeTick(void* /*Sender*/) {
    ToolPathTimer->SetEnabled(false);
    auto* m = MovementOf(ToolChanger);
    if (!ChangingTool || !m || !Turret || !ToolHolder) return;
    const int last = int(m->Paths.size()) - 1;
    switch (GetAction(ToolChanger->TagFloat).ToolChangeType) {
    case tcAllInTC: {
        PlaceOnCurrentNode(*ToolChanger, *m, false);
        const int ended = m->ActivePathIndex();
        if (ended == 0) UnloadTool();
        if (ended == 1) RotateTurret(NewToolNo, FToolNo, true);
        if (ended == 2) LoadTool();
        DoSound(ended == 0 ? sTCMoveIn : sTCMoveOut);
        if (!ChangingTool) return; // stopped meanwhile
        if (ended + 1 > last) {    // a changer with fewer paths ends here
            ToolChangeFinal(this);
            return;
        }
        m->SetActivePathIndex(ended + 1);
        if (ended >= 2)
            m->OnTravelStop = [this](void* Sender) { ToolChangeFinal(Sender); };
        else
            m->OnTravelStop = [this](void* Sender) { ToolPathStop(Sender); };
        m->StartPathTravel();
        break;
    }
    case tcZAxisComboTC: {
        if (m->ActivePathIndex() != last) return;
        m->OnAllPathTravelledOver = nullptr;
        PlaceOnCurrentNode(*ToolChanger, *m, true);
        if (ZAxis && AxisStart[amZAxis - 1] && Turret->Count() > 0) {
            const auto pocketDrop = [this] {
                return Turret->Children(0)->AbsolutePosition().Y - ToolHolder->AbsolutePosition().Y;
            };
            const float startY = AxisStart[amZAxis - 1]->Start;
            // Each step waits for the one before; Stop or Escape ends the sequence where it stands.
            const std::function<void()> steps[] = {
                [&] { MoveZBy(pocketDrop()); },
                [&] { UnloadTool(); },
                [&] { MoveZBy(startY - ZAxis->Position().Y); },
                [&] { RotateTurret(NewToolNo, FToolNo, true); },
                [&] { MoveZBy(pocketDrop()); },
                [&] { LoadTool(); },
                [&] { MoveZBy(startY - ZAxis->Position().Y); },
            };
            for (const auto& step : steps) {
                if (!ChangingTool || WaitEnded()) return;
                step();
            }
        }
        if (!ChangingTool) return;
        DoSound(sTCMoveOut);
        if (last < 1) {
            ToolChangeFinal(this);
            return;
        }
        m->SetActivePathIndex(last - 1);
        m->OnTravelStop = [this](void* Sender) { ToolChangeFinal(Sender); };
        m->StartPathTravel();
        break;
    }
    default:
        break;
    }
}

// A linear move of the Z axis alone that waits for its end; a machine without X and Y axes or without
// a tool to follow has its Z axis placed at once.
void TMorvisFrame::MoveZBy(float dy) {
    const gls::TVector p = ZAxis->Position();
    if (XAxis && YAxis && ToolPoint() && !FMoveWaiting) {
        const TAxisMoveCmd kept = FAxisMoveCmd;
        FAxisMoveCmd = mcFeed;
        DoLinear(XAxis->Position()[AxisToMoveA[amXAxis]], YAxis->Position()[AxisToMoveA[amYAxis]], p.Y + dy,
                 true);
        FAxisMoveCmd = kept;
        return;
    }
    ZAxis->SetPosition(p.X, p.Y + dy, p.Z);
}

void TMorvisFrame::ToolChangeFinal(void* /*Sender*/) {
    if (auto* m = MovementOf(ToolChanger)) {
        m->OnTravelStop = nullptr;
        PlaceOnCurrentNode(*ToolChanger, *m, false);
    }
    FToolNo = NewToolNo;
    ChangingTool = false;
}

void TMorvisFrame::RotateTurret(int32_t ToolNo, int32_t LastToolNo, bool ShowMove) {
    auto* changer = FindPart(Machines, ptToolChanger);
    if (!Turret || !changer || GetAction(changer->TagFloat).ToolChangeType == tcNone || Turret->Count() == 0)
        return;
    float rotation = std::nearbyint(360.0f / float(Turret->Count()) * float(ToolNo - LastToolNo));
    TurretTarget = Wrap(Turret->TurnAngle() + rotation);
    rotation = Wrap(rotation);
    if (!ShowMove) {
        Turret->SetTurnAngle(TurretTarget);
        return;
    }
    // The turn is counted in degree ticks, so it ends on its last tick; the target is then set exactly.
    // While the clock stands the turn ends at once.
    TurretTicksLeft = AnimationClockRuns() ? int32_t(std::lround(rotation)) : 0;
    const bool turning = TurretTicksLeft != 0;
    if (turning) DoSound(sTurretRot);
    SetAnimation(aeTurret, turning);
    while (AnimationOn(aeTurret) && !WaitEnded()) {
        if (OnWaitPass) OnWaitPass();
        vcl::DelayKeepCursor(5);
    }
    if (turning) DoSound(sNone);
    SetAnimation(aeTurret, false);
    TurretTicksLeft = 0;
    Turret->SetTurnAngle(TurretTarget);
}

void TMorvisFrame::TurretTick(void* /*Sender*/) {
    SetAnimation(aeTurret, false);
    if (!Turret || TurretTicksLeft == 0) return;
    const int step = TurretTicksLeft > 0 ? 1 : -1;
    Turret->SetTurnAngle(Wrap(Turret->TurnAngle() + float(step)));
    TurretTicksLeft -= step;
    SetAnimation(aeTurret, TurretTicksLeft != 0);
}

void TMorvisFrame::UnloadTool() {
    if (!ToolVR || !Turret || FToolNo < 1) return;
    if (ToolAxesVR) ToolAxesVR->ShowAxes = false;
    if (ToolAxes3D2D) ToolAxes3D2D->ShowAxes = false;
    AddTools(FToolNo);
    if (FToolNo > Turret->Count()) return;
    TGLBaseSceneObject* pocket = Turret->Children(FToolNo - 1);
    pocket->DeleteChildren(); // a copy made when the pocket was added
    ToolVR->MoveTo(pocket);
}

void TMorvisFrame::LoadTool() {
    if (!ToolHolder || !Turret) {
        ChangingTool = false;
        return;
    }
    AddTools(NewToolNo);
    if (NewToolNo <= 0 || NewToolNo > Turret->Count() || Turret->Children(NewToolNo - 1)->Count() == 0)
        return;
    ToolHolder->DeleteChildren(); // nothing but a tool hangs there
    HangTool(Turret->Children(NewToolNo - 1)->Children(0));
    FNewToolLoaded = true;
    TToolInfo info;
    NeedTool(NewToolNo, info);
    if (!(info.Diameter > 0)) info.ToolType = ctUnknown;
    FObjectModule->SetToolData(info);
    ToolVR->Tag = 0;
    if (OnPosChange) OnPosChange(this);
    if (info.ToolType == ctUnknown && VisualMode != mVr) ReportUnknownTool(NewToolNo);
}
