// TTimer: a timer on the user-interface thread with the VCL component's rules.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace vcl {

// Rules: Interval in milliseconds (default 1000); an Interval of 0 never fires. Enabled (default true)
// false then true restarts the interval; setting the same value again changes nothing. Changing the
// Interval while enabled restarts it with the new value. OnTimer(Sender) runs on the user-interface
// thread with Sender = the Sender given at construction (the owner, as in VCL), or this timer when none
// was given. A handler that processes messages (Delay, ProcessMessages) does not receive its own timer
// again while it runs: ticks that fall due meanwhile are dropped. The timer may be destroyed or
// reconfigured from inside its own handler. The wait scale (Waits.h) shortens the real interval.
// Create, use and destroy it on the user-interface thread.
class TTimer {
public:
    explicit TTimer(void* sender = nullptr);
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // The tick handler; empty means ticks do nothing.
    std::function<void(void* sender)> OnTimer;

    // The Sender handed to OnTimer.
    void* Sender() const { return sender_; }

    struct Impl;

private:
    void Update();

    void* sender_;
    uint32_t interval_ = 1000;
    bool enabled_ = true;
    std::unique_ptr<Impl> impl_;
};

} // namespace vcl
