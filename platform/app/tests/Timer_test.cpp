/*
 * Checks timer behaviour against the wall clock: default values, restarts, disabling, nested waits
 * and scaled time. Ticks are delivered while this thread processes events, so each test sets a
 * timer up and then pumps through DelayKeepCursor or ProcessUntil. TickLog stores the moment of
 * each tick for tests that measure gaps; the others count calls in a handler of their own. The
 * wait scale is shared state and has to be put back after use.
 */
#include "platform/app/Application.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "support/EventWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace vcl;

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Wall-clock moments of every tick of a timer.
struct TickLog {
    std::vector<Clock::time_point> ticks;
    // Replaces the timer's current handler and keeps a pointer to this log, so the log must stay
    // in place for as long as the timer can fire.
    void Attach(TTimer& timer) {
        timer.OnTimer = [this](void*) { ticks.push_back(Clock::now()); };
    }
    // Ticks at or after the moment.
    std::vector<Clock::time_point> After(Clock::time_point t) const {
        std::vector<Clock::time_point> later;
        for (auto tick : ticks)
            if (tick >= t) later.push_back(tick);
        return later;
    }
};

// Coarse Qt timers may fire up to 5 % early; anything earlier means the interval was not restarted.
constexpr double kEarly = 0.9;

} // namespace

TEST(Timer, DefaultsAndSenderFollowTheComponent) {
    int owner = 0;
    TTimer owned(&owner);
    EXPECT_EQ(owned.Interval(), 1000u);
    EXPECT_TRUE(owned.Enabled());
    EXPECT_EQ(owned.Sender(), &owner);
    TTimer alone;
    EXPECT_EQ(alone.Sender(), &alone);
}

TEST(Timer, IntervalZeroNeverFires) {
    TTimer timer;
    TickLog log;
    log.Attach(timer);
    timer.SetInterval(0);
    timer.SetEnabled(false);
    // Switching on again must not start a timer whose interval is 0.
    timer.SetEnabled(true);
    DelayKeepCursor(150);
    EXPECT_TRUE(log.ticks.empty());
}

TEST(Timer, FiresRepeatedlyWithItsSenderOnTheUIThread) {
    int owner = 0;
    TTimer timer(&owner);
    std::vector<void*> senders;
    timer.OnTimer = [&](void* sender) { senders.push_back(sender); };
    timer.SetInterval(10);
    ASSERT_TRUE(apptest::ProcessUntil([&] { return senders.size() >= 3; }));
    EXPECT_EQ(senders[0], &owner);
    timer.SetEnabled(false);
    const size_t stopped = senders.size();
    // Six intervals long, so a timer still running would be noticed.
    DelayKeepCursor(60);
    EXPECT_EQ(senders.size(), stopped) << "a disabled timer fired";
}

TEST(Timer, DisableThenEnableRestartsTheInterval) {
    constexpr uint32_t kInterval = 400;
    TTimer timer;
    TickLog log;
    log.Attach(timer);
    timer.SetInterval(kInterval);
    // Waits 300 of the 400 ms. If enabling only continued the old interval, the tick would come
    // about 100 ms after the restart, far below the 360 ms required.
    DelayKeepCursor(kInterval * 3 / 4);
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    // Taken after the restart, so the measured gap can come out slightly short but not too long
    // through this line; kEarly leaves room for that.
    const auto restarted = Clock::now();
    ASSERT_TRUE(apptest::ProcessUntil([&] { return !log.After(restarted).empty(); }));
    EXPECT_GE(MsBetween(restarted, log.After(restarted)[0]), kEarly * kInterval);
}

TEST(Timer, IntervalChangeWhileRunningRestartsWithTheNewInterval) {
    TTimer timer;
    TickLog log;
    log.Attach(timer);
    timer.SetInterval(60000);
    // Lets the 60 second interval get under way; it is too long to tick here, so ticks[0] belongs
    // to the new one and must come at least 45 ms after the change.
    DelayKeepCursor(20);
    timer.SetInterval(50);
    const auto changed = Clock::now();
    ASSERT_TRUE(apptest::ProcessUntil([&] { return log.ticks.size() >= 2; }));
    EXPECT_GE(MsBetween(changed, log.ticks[0]), kEarly * 50);
}

TEST(Timer, HandlerRunningANestedWaitIsNotReenteredByItsOwnTimer) {
    TTimer timer;
    int depth = 0, maxDepth = 0, calls = 0;
    timer.OnTimer = [&](void*) {
        ++calls;
        // Depth is raised before it is compared, so a plain call counts as 1 and a re-entered one
        // as 2.
        maxDepth = std::max(maxDepth, ++depth);
        // Only the first call waits, for fifteen intervals, which gives the timer ample chance to
        // re-enter. Reaching three calls then shows that it goes on afterwards.
        if (calls == 1) DelayKeepCursor(150);
        --depth;
    };
    timer.SetInterval(10);
    ASSERT_TRUE(apptest::ProcessUntil([&] { return calls >= 3; }));
    EXPECT_EQ(maxDepth, 1);
}

TEST(Timer, HandlerMayDestroyOrReconfigureItsTimer) {
    auto timer = std::make_unique<TTimer>();
    int calls = 0;
    timer->OnTimer = [&](void*) {
        ++calls;
        // Destroys the timer that owns the running handler, so counting comes first and nothing is
        // touched afterwards.
        timer.reset();
    };
    timer->SetInterval(5);
    ASSERT_TRUE(apptest::ProcessUntil([&] { return timer == nullptr; }));
    // Eight intervals in which a surviving timer would tick again.
    DelayKeepCursor(40);
    EXPECT_EQ(calls, 1);

    TTimer once;
    int ticks = 0;
    once.OnTimer = [&](void*) {
        ++ticks;
        once.SetEnabled(false);
    };
    once.SetInterval(5);
    ASSERT_TRUE(apptest::ProcessUntil([&] { return ticks == 1; }));
    DelayKeepCursor(40);
    EXPECT_EQ(ticks, 1);
}

TEST(Timer, WaitScaleShortensTheRealInterval) {
    // At this scale the 600000 ms interval takes about 600 ms of real time, well inside the 20
    // second limit below.
    SetWaitScale(0.001);
    TTimer timer;
    TickLog log;
    log.Attach(timer);
    timer.SetInterval(600000);
    const bool fired = apptest::ProcessUntil([&] { return !log.ticks.empty(); }, 20000);
    // Restored before any check. The outcome is kept in a variable because an ASSERT on it would
    // leave the test with the scale still changed.
    SetWaitScale(1.0);
    EXPECT_TRUE(fired);
    EXPECT_EQ(timer.Interval(), 600000u);
}

TEST(Timer, OtherTimersAndMessagesRunInsideAHandlersWait) {
    TTimer poll, timeout;
    bool timedOut = false, sawTimeout = false;
    // Disabled before it gets its interval, so that it starts only from inside poll's handler.
    timeout.SetEnabled(false);
    timeout.SetInterval(30);
    timeout.OnTimer = [&](void*) { timedOut = true; };
    poll.SetInterval(5);
    poll.OnTimer = [&](void*) {
        // Without this, poll would start its wait anew on later ticks.
        poll.SetEnabled(false);
        timeout.SetEnabled(true);
        for (int i = 0; i < 500 && !timedOut; ++i)
            DelayKeepCursor(10);
        sawTimeout = timedOut;
    };
    // timedOut turns true inside poll's nested wait, but ProcessUntil gets control back only when
    // that handler has returned, so sawTimeout is settled by then.
    ASSERT_TRUE(apptest::ProcessUntil([&] { return timedOut; }));
    EXPECT_TRUE(sawTimeout) << "a timer could not fire while another timer's handler waited";
}
