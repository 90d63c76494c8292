/*
 * Turns elapsed program-clock time into steps of the cadencer's own clock and passes them on in a
 * fixed order: scene, bound time-event managers, OnProgress. Progress does this, called by hand or
 * by a timer that UpdateTimer creates when first needed. lastTick_ marks the time already
 * accounted for.
 */
#include "platform/scene/Cadencer.h"

#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TimeEvents.h"

#include <algorithm>

namespace gls {

TGLCadencer::TGLCadencer() : lastTick_(vcl::GetTickCount64()) {}

TGLCadencer::~TGLCadencer() {
    // Bound managers point back to this cadencer and would otherwise keep a dangling pointer.
    for (TGLTimeEventsMGR* m : listeners_)
        m->cadencer_ = nullptr;
}

void TGLCadencer::SetMode(TGLCadencerMode m) {
    mode_ = m;
    UpdateTimer();
}

void TGLCadencer::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (e) lastTick_ = vcl::GetTickCount64(); // the time while disabled does not count
    UpdateTimer();
}

void TGLCadencer::UpdateTimer() {
    const bool run = enabled_ && mode_ == cmASAP;
    if (run && !timer_) {
        timer_ = std::make_unique<vcl::TTimer>(this);
        timer_->SetEnabled(false);
        timer_->OnTimer = [this](void*) { Progress(); };
    }
    if (!timer_) return;
    // SleepLength is read here, so a change takes effect when this next runs.
    timer_->SetInterval(std::max<uint32_t>(1, SleepLength));
    timer_->SetEnabled(run);
}

void TGLCadencer::Progress() {
    if (!enabled_ || progressing_) return;
    const uint64_t now = vcl::GetTickCount64();
    double delta;
    if (FixedDeltaTime > 0) {
        delta = FixedDeltaTime;
    } else {
        // With TimeMultiplier 2, 50 ms give 0.1 s. A MaxDeltaTime of 0.05 cuts that to 0.05, and
        // the rest is lost because lastTick_ still moves to now.
        delta = double(now - lastTick_) / 1000.0 * TimeMultiplier;
        if (delta < MinDeltaTime) return; // the time so far counts with the next advance
        if (MaxDeltaTime > 0) delta = std::min(delta, MaxDeltaTime);
    }
    lastTick_ = now;
    currentTime_ += delta;
    progressing_ = true;
    // Clears the flag even when a handler throws; otherwise later advances would do nothing.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{progressing_};
    if (Scene) Scene->Progress(delta, currentTime_);
    // A manager may unbind itself (or be destroyed) while its events run.
    const std::vector<TGLTimeEventsMGR*> listeners = listeners_;
    for (TGLTimeEventsMGR* m : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), m) != listeners_.end())
            m->DoProgress(currentTime_);
    if (OnProgress) OnProgress(this, delta, currentTime_);
}

} // namespace gls
