// The cadencer: drives the scene's progress from the program clock while enabled, or one step at a
// time by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace vcl {
class TTimer;
}

namespace gls {

class TGLScene;

class TGLCadencer {
public:
    TGLCadencer();
    ~TGLCadencer();
    TGLCadencer(const TGLCadencer&) = delete;
    TGLCadencer& operator=(const TGLCadencer&) = delete;

    TGLScene* Scene = nullptr;
    double TimeMultiplier = 1;
    // Ticks of the enabled cadencer, program-clock milliseconds.
    uint32_t TickInterval = 10;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);
    // One progress now: the time since the last one (times the multiplier) goes to the scene.
    void Progress();
    double CurrentTime() const { return currentTime_; }
    // After the scene's progress.
    std::function<void(void* Sender, double deltaTime, double newTime)> OnProgress;

private:
    bool enabled_ = false;
    double currentTime_ = 0;
    uint64_t lastTick_ = 0;
    std::unique_ptr<vcl::TTimer> timer_;
};

} // namespace gls
