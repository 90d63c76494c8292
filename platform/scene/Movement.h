// Movement behaviours: numbered paths of nodes that an object travels on the program clock, with
// travel-stop, path-end and all-travelled events. Travel runs from the first start on its own timer,
// whether or not a cadencer drives the scene.
#pragma once

#include "platform/scene/SceneObject.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TTimer;
}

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
    TGLMovement();
    ~TGLMovement() override;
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

    // Program-clock seconds count this many times (faster or slower animation).
    double TimeMultiplier = 1;
    // Clock tick of the travel, in program-clock milliseconds.
    uint32_t TickInterval = 20;

    // Starts the active path from its first node; a path without nodes ends at once.
    void StartPathTravel();
    // Ends a travel where it stands (OnTravelStop follows).
    void StopPathTravel();
    bool InTravel() const { return travelling_; }

    // Events, in the order they come at the end of a path: the path's end (Looped may be set to travel
    // it again), then the travel's stop, then - after the last path - all travelled.
    std::function<void(void* Sender, TGLMovementPath* Path, bool& Looped)> OnPathTravelStop;
    std::function<void(void* Sender)> OnTravelStop;
    std::function<void(void* Sender)> OnAllPathTravelledOver;

    void DoProgress(double deltaTime, double newTime) override;
    // Moves the object to where the travel stands now; called by the timer and by progress.
    void UpdateTravel();

private:
    void ApplyPose(const TGLMovementNode& n);
    void FinishPath();

    int active_ = -1;
    bool travelling_ = false;
    uint64_t startTick_ = 0;
    uint64_t travelId_ = 0;
    std::unique_ptr<vcl::TTimer> timer_;
};

} // namespace gls
