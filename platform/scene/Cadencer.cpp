#include "platform/scene/Cadencer.h"

#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/scene/SceneObject.h"

namespace gls {

TGLCadencer::TGLCadencer() : lastTick_(vcl::GetTickCount64()) {}
TGLCadencer::~TGLCadencer() = default;

void TGLCadencer::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (e) {
        lastTick_ = vcl::GetTickCount64(); // the time while disabled does not count
        if (!timer_) {
            timer_ = std::make_unique<vcl::TTimer>(this);
            timer_->OnTimer = [this](void*) { Progress(); };
        }
        timer_->SetInterval(TickInterval > 0 ? TickInterval : 1);
        timer_->SetEnabled(true);
    } else if (timer_) {
        timer_->SetEnabled(false);
    }
}

void TGLCadencer::Progress() {
    const uint64_t now = vcl::GetTickCount64();
    const double delta = double(now - lastTick_) / 1000.0 * TimeMultiplier;
    lastTick_ = now;
    currentTime_ += delta;
    if (Scene) Scene->Progress(delta, currentTime_);
    if (OnProgress) OnProgress(this, delta, currentTime_);
}

} // namespace gls
