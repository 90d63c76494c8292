/*
 * Keeps named timers and fires those that are due when the clock advances. SetCadencer enters the
 * manager in a cadencer's listener list, and DoProgress then walks the events in the order they
 * were added, updating each one's state before calling its handler.
 */
#include "platform/scene/TimeEvents.h"

#include "platform/scene/Cadencer.h"

#include <algorithm>
#include <cmath>

namespace gls {

TGLTimeEventsMGR::~TGLTimeEventsMGR() {
    SetCadencer(nullptr);
}

// Leaves the old listener list before joining the new one, so the manager is listed with one
// cadencer at most; null just detaches, as the destructor does.
void TGLTimeEventsMGR::SetCadencer(TGLCadencer* c) {
    if (c == cadencer_) return;
    if (cadencer_) {
        auto& l = cadencer_->listeners_;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    cadencer_ = c;
    if (c) c->listeners_.push_back(this);
}

TTimeEvent& TGLTimeEventsMGR::Add(const std::string& Name, double Period, bool Enabled) {
    auto& e = *events_.emplace_back(std::make_unique<TTimeEvent>());
    e.Name = Name;
    e.Period = Period;
    e.Enabled = Enabled;
    if (cadencer_) e.StartTime = cadencer_->CurrentTime();
    return e;
}

TTimeEvent* TGLTimeEventsMGR::Find(const std::string& Name) {
    for (auto& e : events_)
        if (e->Name == Name) return e.get();
    return nullptr;
}

void TGLTimeEventsMGR::DoProgress(double NewTime) {
    if (!Enabled) return;
    // Indexing, with each event in its own allocation, keeps e valid if a handler adds events;
    // those are then visited in this same pass.
    for (size_t i = 0; i < events_.size(); ++i) {
        TTimeEvent& e = *events_[i];
        if (!e.Enabled) continue;
        switch (e.EventType) {
        case etContinuous:
            break;
        case etOneShot:
            if (NewTime < e.StartTime) continue;
            // Cleared before the handler runs, so a handler can set Enabled again to rearm the
            // event.
            e.Enabled = false;
            break;
        case etPeriodic: {
            // Clock times are sums of steps: a due time a rounding error ahead counts as reached.
            const double period = e.Period > 0 ? e.Period : 0,
                         slack = 1e-9 * std::max(1.0, std::fabs(NewTime));
            if (NewTime + slack < e.StartTime + period * double(e.TickCount)) continue;
            ++e.TickCount;
            // Ticks missed while the clock ran ahead (a long gap, a disabled event) are skipped.
            if (period > 0 && NewTime + slack >= e.StartTime + period * double(e.TickCount))
                e.TickCount = int64_t(std::floor((NewTime + slack - e.StartTime) / period)) + 1;
            break;
        }
        }
        e.lastTime_ = NewTime;
        if (e.OnEvent) e.OnEvent(&e);
    }
}

} // namespace gls
