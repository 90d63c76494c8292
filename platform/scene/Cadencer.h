// The cadencer: drives the scene's progress and the time events bound to it, either by itself while
// enabled (as soon as possible, every SleepLength milliseconds) or one step at a time by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vcl {
class TTimer;
}

namespace gls {

class TGLScene;
class TGLTimeEventsMGR;

// cmASAP: an enabled cadencer advances by itself; cmManual: only Progress calls advance it.
enum TGLCadencerMode { cmASAP, cmManual };

class TGLCadencer {
public:
    TGLCadencer();
    ~TGLCadencer();
    TGLCadencer(const TGLCadencer&) = delete;
    TGLCadencer& operator=(const TGLCadencer&) = delete;

    TGLScene* Scene = nullptr;
    // Cadencer seconds per program-clock second.
    double TimeMultiplier = 1;
    // Above 0, every advance moves the clock by exactly this many seconds, whatever time has passed.
    double FixedDeltaTime = 0;
    // Without a fixed step: an advance that would move the clock by less waits for more time to
    // pass (0: every advance counts); a longer gap counts as MaxDeltaTime (0: no limit).
    double MinDeltaTime = 0, MaxDeltaTime = 0;
    // Program-clock milliseconds between the advances of an enabled cadencer in cmASAP.
    uint32_t SleepLength = 10;
    TGLCadencerMode Mode() const { return mode_; }
    void SetMode(TGLCadencerMode m);

    // While disabled the clock stands still and advances do nothing.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);
    // One advance now: the clock moves on and the scene and the time events follow. An advance asked
    // for inside an advance (by a handler it runs) does nothing.
    void Progress();
    double CurrentTime() const { return currentTime_; }
    // After the scene's progress.
    std::function<void(void* Sender, double deltaTime, double newTime)> OnProgress;

private:
    friend class TGLTimeEventsMGR;
    void UpdateTimer();
    bool enabled_ = false, progressing_ = false;
    TGLCadencerMode mode_ = cmASAP;
    double currentTime_ = 0;
    uint64_t lastTick_ = 0;
    std::unique_ptr<vcl::TTimer> timer_;
    std::vector<TGLTimeEventsMGR*> listeners_;
};

} // namespace gls
