/*
 * Moves an object along a path of nodes by elapsed time. DoProgress advances the travel's clock,
 * UpdateTravel applies the active path's pose at that time to the owner, and FinishPath runs once
 * the clock reaches the path's duration. Handlers called there may stop or restart the travel, so
 * each start gets a new travelId_ by which FinishPath notices.
 */
#include "platform/scene/Movement.h"

#include <algorithm>
#include <cmath>

namespace gls {

namespace {

// Distance takes precedence over turning: 10 units at speed 5 take 2 seconds whatever the angles
// do. Without distance the largest angle change counts, so 90 and 30 degrees at speed 45 also take
// 2 seconds.
double LegDuration(const TGLMovementNode& a, const TGLMovementNode& b) {
    if (a.Speed <= 0) return 0;
    const double dist = VectorDistance(a.Position, b.Position);
    const double turn =
        std::max({std::fabs(b.PitchAngle - a.PitchAngle), std::fabs(b.TurnAngle - a.TurnAngle),
                  std::fabs(b.RollAngle - a.RollAngle)});
    return (dist > 0 ? dist : turn) / a.Speed;
}

} // namespace

double TGLMovementPath::Duration() const {
    double d = 0;
    for (size_t i = 0; i + 1 < Nodes.size(); ++i)
        d += LegDuration(Nodes[i], Nodes[i + 1]);
    return d;
}

TGLMovementNode TGLMovementPath::PoseAt(double t) const {
    if (Nodes.empty()) return {};
    for (size_t i = 0; i + 1 < Nodes.size(); ++i) {
        const double leg = LegDuration(Nodes[i], Nodes[i + 1]);
        // The strict test passes over legs of no duration, so the division below never meets a
        // zero.
        if (t < leg) {
            const float f = float(t / leg);
            const auto &a = Nodes[i], &b = Nodes[i + 1];
            TGLMovementNode n = a;
            n.Position = a.Position + (b.Position - a.Position) * f;
            n.PitchAngle = a.PitchAngle + (b.PitchAngle - a.PitchAngle) * f;
            n.TurnAngle = a.TurnAngle + (b.TurnAngle - a.TurnAngle) * f;
            n.RollAngle = a.RollAngle + (b.RollAngle - a.RollAngle) * f;
            return n;
        }
        // With legs of 2 and 3 seconds, t = 3.5 leaves 1.5 here, halfway along the second leg.
        t -= leg;
    }
    return Nodes.back();
}

TGLMovement::TGLMovement(const TGLMovement& other)
    : TGLBehaviour(other), Paths(other.Paths), TimeMultiplier(other.TimeMultiplier), active_(other.active_) {
    // A copy does not travel and has no handlers of the original's owner.
}

void TGLMovement::SetActivePathIndex(int i) {
    travelling_ = false;
    active_ = i;
}

void TGLMovement::StartPathTravel() {
    if (!ActivePath()) return;
    travelling_ = true;
    ++travelId_;
    travelTime_ = 0;
    UpdateTravel();
}

void TGLMovement::StopPathTravel() {
    if (!travelling_) return;
    // Cleared before the handler runs, so a travel the handler starts is not cancelled.
    travelling_ = false;
    if (OnTravelStop) OnTravelStop(this);
}

void TGLMovement::DoProgress(double deltaTime, double) {
    if (!travelling_) return;
    // Negative steps count as zero; the clock never runs backwards.
    travelTime_ += std::max(0.0, deltaTime * TimeMultiplier);
    UpdateTravel();
}

void TGLMovement::UpdateTravel() {
    auto* path = ActivePath();
    if (!travelling_ || !path) return;
    ApplyPose(path->PoseAt(travelTime_));
    if (travelTime_ >= path->Duration()) FinishPath();
}

void TGLMovement::FinishPath() {
    auto* path = ActivePath();
    // The handler changes this copy, so its choice holds for this round and path->Looped stays as
    // it was.
    bool looped = path->Looped;
    const uint64_t id = travelId_;
    if (OnPathTravelStop) OnPathTravelStop(this, path, looped);
    if (!travelling_ || id != travelId_) return; // a handler stopped or restarted it
    if (looped) {
        travelTime_ = 0; // the next round starts from the first node at the next step
        return;
    }
    travelling_ = false;
    const bool last = active_ == int(Paths.size()) - 1;
    // The handlers may start another travel; the all-travelled event belongs to this one.
    if (OnTravelStop) OnTravelStop(this);
    if (last && OnAllPathTravelledOver) OnAllPathTravelledOver(this);
}

void TGLMovement::ApplyPose(const TGLMovementNode& n) {
    auto* o = OwnerBaseSceneObject();
    if (!o) return;
    o->SetPosition(n.Position);
    if (o->PitchAngle() != n.PitchAngle) o->SetPitchAngle(n.PitchAngle);
    if (o->TurnAngle() != n.TurnAngle) o->SetTurnAngle(n.TurnAngle);
    if (o->RollAngle() != n.RollAngle) o->SetRollAngle(n.RollAngle);
}

} // namespace gls
