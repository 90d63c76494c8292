// Movement behaviours: numbered paths of nodes that an object travels in the scene's time, with
// travel-stop, path-end and all-travelled events. A travel moves on as the scene progresses (the
// cadencer's advances, by their time step), so a manual, stopped or faster cadencer holds it back or
// speeds it up alike.
#pragma once

#include "platform/scene/SceneObject.h"

#include <string>
#include <vector>

namespace gls {

struct TGLMovementNode {
    TAffineVector Position;
    float PitchAngle = 0, TurnAngle = 0, RollAngle = 0; // degrees
    // Travel speed from this node to the next: units per second along the way, or degrees per second
    // when only the angles change. 0 or less jumps at once.
    float Speed = 1;
};

class TGLMovementPath {
public:
    std::string Name;
    std::vector<TGLMovementNode> Nodes;
    bool Looped = false;
    TGLMovementNode& AddNode() { return Nodes.emplace_back(); }
    // Seconds the whole path takes.
    double Duration() const;
    // The pose after t seconds (clamped to the path).
    TGLMovementNode PoseAt(double t) const;
};

class TGLMovement : public TGLBehaviour {
public:
    TGLMovement() = default;
    TGLMovement(const TGLMovement& other);
    TGLMovement& operator=(const TGLMovement&) = delete;
    std::unique_ptr<TGLBehaviour> Clone() const override { return std::make_unique<TGLMovement>(*this); }

    std::vector<TGLMovementPath> Paths;
    TGLMovementPath& AddPath() { return Paths.emplace_back(); }
    int ActivePathIndex() const { return active_; }
    void SetActivePathIndex(int i); // stops a travel under way
    TGLMovementPath* ActivePath() {
        return active_ >= 0 && active_ < int(Paths.size()) ? &Paths[active_] : nullptr;
    }

    // Scene seconds count this many times on the path (faster or slower animation).
    double TimeMultiplier = 1;

    // Starts the active path from its first node; a path that takes no time ends at once.
    void StartPathTravel();
    // Ends a travel where it stands (OnTravelStop follows).
    void StopPathTravel();
    bool InTravel() const { return travelling_; }
    // Path seconds travelled on the active path since its start.
    double TravelTime() const { return travelTime_; }

    // Events, in the order they come at the end of a path: the path's end (Looped may be set to travel
    // it again), then the travel's stop, then - after the last path - all travelled.
    std::function<void(void* Sender, TGLMovementPath* Path, bool& Looped)> OnPathTravelStop;
    std::function<void(void* Sender)> OnTravelStop;
    std::function<void(void* Sender)> OnAllPathTravelledOver;

    // The travel moves on by deltaTime scene seconds.
    void DoProgress(double deltaTime, double newTime) override;

private:
    void UpdateTravel();
    void ApplyPose(const TGLMovementNode& n);
    void FinishPath();

    int active_ = -1;
    bool travelling_ = false;
    double travelTime_ = 0;
    uint64_t travelId_ = 0;
};

} // namespace gls
