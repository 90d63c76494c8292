// A timer whose waiting runs on a worker thread of its own: the worker measures the interval on the
// steady clock and hands each tick to the user-interface thread, blocking until it has run there.
// So OnTimer always runs on the user-interface thread, between other handlers, and needs its event
// loop (or a wait that processes messages) to run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace gls {

class TGLAsyncTimer {
public:
    TGLAsyncTimer();
    // Disables the timer, ends the worker and waits for it.
    ~TGLAsyncTimer();
    TGLAsyncTimer(const TGLAsyncTimer&) = delete;
    TGLAsyncTimer& operator=(const TGLAsyncTimer&) = delete;

    // Milliseconds of the program clock (the wait scale shortens them); 0 never ticks. Default 1000.
    uint32_t Interval() const;
    void SetInterval(uint32_t Milliseconds);
    // Enabling lets the worker run (the interval starts then; enabling an enabled timer changes
    // nothing); disabling parks it. A tick already handed over runs only while the timer is enabled.
    bool Enabled() const;
    void SetEnabled(bool Value);
    // Runs on the user-interface thread with Sender = this timer.
    std::function<void(void* Sender)> OnTimer;
    // Ticks handed to the user-interface thread so far.
    int64_t Ticks() const;

    struct Worker;

private:
    std::unique_ptr<Worker> worker_;
};

} // namespace gls
