// Time events on a cadencer's clock: each event fires when its period has passed in cadencer time,
// at most once per advance, so a clock that was held back never fires a burst of missed ticks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gls {

class TGLCadencer;
class TGLTimeEventsMGR;

// etOneShot fires once and disables itself; etContinuous fires at every advance; etPeriodic fires
// every Period seconds.
enum TTimeEventType { etOneShot, etContinuous, etPeriodic };

class TTimeEvent {
public:
    std::string Name;
    TTimeEventType EventType = etPeriodic;
    // Cadencer seconds between two firings (etPeriodic).
    double Period = 1;
    // The firing after TickCount firings is due at StartTime + Period * TickCount.
    double StartTime = 0;
    int64_t TickCount = 0;
    bool Enabled = false;
    // Sender is this event; the handler may change Enabled, Period and StartTime.
    std::function<void(TTimeEvent* Event)> OnEvent;
    // The cadencer time of the last firing.
    double ElapsedTime() const { return lastTime_ - StartTime; }

private:
    friend class TGLTimeEventsMGR;
    double lastTime_ = 0;
};

class TGLTimeEventsMGR {
public:
    TGLTimeEventsMGR() = default;
    ~TGLTimeEventsMGR();
    TGLTimeEventsMGR(const TGLTimeEventsMGR&) = delete;
    TGLTimeEventsMGR& operator=(const TGLTimeEventsMGR&) = delete;

    TGLCadencer* Cadencer() const { return cadencer_; }
    void SetCadencer(TGLCadencer* c);
    // When false no event fires.
    bool Enabled = true;

    TTimeEvent& Add(const std::string& Name, double Period, bool Enabled = false);
    int Count() const { return static_cast<int>(events_.size()); }
    TTimeEvent& operator[](int Index) { return *events_.at(size_t(Index)); }
    const TTimeEvent& operator[](int Index) const { return *events_.at(size_t(Index)); }
    TTimeEvent* Find(const std::string& Name);

    // Runs the events due at this cadencer time, in their order (the cadencer calls it).
    void DoProgress(double NewTime);

private:
    friend class TGLCadencer;
    TGLCadencer* cadencer_ = nullptr;
    std::vector<std::unique_ptr<TTimeEvent>> events_;
};

} // namespace gls
