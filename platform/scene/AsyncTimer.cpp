/*
 * Waits out intervals on a worker thread and hands each elapsed one to the user-interface thread
 * through Synchronize. The setters change Enabled or Interval under Mutex, raise Run and notify
 * Changed, on which the worker parks while there is nothing to time. Otherwise it copies Interval
 * and Run, sleeps in short steps and compares Run to see whether its copy is stale. A new interval
 * starts after the tick has run, so handler time adds to the period.
 */
#include "platform/scene/AsyncTimer.h"

#include "platform/app/Thread.h"
#include "platform/app/Waits.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace gls {

struct TGLAsyncTimer::Worker : vcl::TThread {
    // Created suspended: the base is built before Mutex and Changed, which Execute needs.
    explicit Worker(TGLAsyncTimer& owner) : vcl::TThread(true), Owner(owner) {
        SetPriority(vcl::tpTimeCritical);
    }
    ~Worker() override {
        {
            // Setting Quit under the lock keeps the worker from missing it between testing its
            // condition and falling asleep.
            std::lock_guard lock(Mutex);
            Quit = true;
        }
        Changed.notify_all();
        Terminate();
        WaitFor();
    }

    void Execute() override {
        using Clock = std::chrono::steady_clock;
        for (;;) {
            uint32_t interval;
            uint64_t run;
            {
                std::unique_lock lock(Mutex);
                Changed.wait(lock, [&] { return Quit || (Enabled && Interval > 0); });
                if (Quit) return;
                interval = Interval;
                run = Run;
            }
            const auto start = Clock::now();
            const auto due = std::chrono::milliseconds(vcl::ScaledInterval(interval));
            bool still = true;
            while (Clock::now() - start < due) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::lock_guard lock(Mutex);
                if (Quit) return;
                // Run catches what Enabled alone would hide: switching off and on within one sleep
                // raises Run by 2 but leaves Enabled true, and the interval must start again.
                if (!Enabled || Run != run) {
                    still = false;
                    break;
                }
            }
            if (!still || Terminated()) continue;
            Synchronize([this] {
                ++TickCount;
                bool enabled;
                {
                    // The lock ends before OnTimer runs, since a handler may call SetEnabled or
                    // SetInterval, which take the same non-recursive mutex.
                    std::lock_guard lock(Mutex);
                    enabled = Enabled;
                }
                if (enabled && Owner.OnTimer) Owner.OnTimer(&Owner);
            });
        }
    }

    TGLAsyncTimer& Owner;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Enabled = false, Quit = false;
    uint32_t Interval = 1000;
    uint64_t Run = 0; // a new interval: the wait under way starts again
    int64_t TickCount = 0;
};

TGLAsyncTimer::TGLAsyncTimer() : worker_(std::make_unique<Worker>(*this)) {
    worker_->Resume(); // it parks on its condition until enabled
}

TGLAsyncTimer::~TGLAsyncTimer() {
    SetEnabled(false);
    worker_.reset();
}

uint32_t TGLAsyncTimer::Interval() const {
    std::lock_guard lock(worker_->Mutex);
    return worker_->Interval;
}

void TGLAsyncTimer::SetInterval(uint32_t Milliseconds) {
    {
        std::lock_guard lock(worker_->Mutex);
        if (worker_->Interval == Milliseconds) return;
        worker_->Interval = Milliseconds;
        ++worker_->Run;
    }
    worker_->Changed.notify_all();
}

bool TGLAsyncTimer::Enabled() const {
    std::lock_guard lock(worker_->Mutex);
    return worker_->Enabled;
}

void TGLAsyncTimer::SetEnabled(bool Value) {
    {
        std::lock_guard lock(worker_->Mutex);
        if (worker_->Enabled == Value) return;
        worker_->Enabled = Value;
        ++worker_->Run;
    }
    worker_->Changed.notify_all();
}

int64_t TGLAsyncTimer::Ticks() const {
    return worker_->TickCount;
}

} // namespace gls
