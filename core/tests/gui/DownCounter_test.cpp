/*
 * Checks a countdown that holds milliseconds, shows seconds with one decimal and loses 100 with
 * each tick. The first two tests call the tick handler directly, which makes the counts exact; the
 * last one lets the real timer run in the event loop.
 */
#include "core/DownCounter.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DownCounter, CountsDownInTenthsAndEndsOnTheFirstTickAtZero) {
    struct TCase {
        int Interval;
        int Ticks;
        const char* Start;
    };
    // The count ends once a tick leaves it at zero or below: 250 goes 150, 50, -50, so three
    // ticks, while 0 still needs one.
    const TCase cases[] = {{250, 3, "0.3"}, {0, 1, "0.0"}, {2000, 20, "2.0"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Interval);
        TDownCounter counter;
        EXPECT_TRUE(counter.isVisible());
        EXPECT_EQ(counter.Count->text(), "0.0");
        int timeouts = 0;
        void* sender = nullptr;
        counter.OnTimedOut = [&](void* s) {
            ++timeouts;
            sender = s;
        };
        counter.SetInterval(c.Interval);
        counter.SetMeEnabled(true);
        EXPECT_TRUE(counter.TickTimer().Enabled());
        EXPECT_EQ(counter.TickTimer().Interval(), 100u);
        int ticks = 0;
        // The cap turns a handler that is never called into a failed count instead of an endless
        // loop.
        while (timeouts == 0 && ticks < 100) {
            counter.TickTimerTimer(&counter);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.Ticks);
        EXPECT_EQ(sender, &counter);
        EXPECT_FALSE(counter.TickTimer().Enabled());
    }
}

TEST(DownCounter, WithoutAHandlerTheCountGoesOn) {
    TDownCounter counter;
    counter.SetInterval(100);
    counter.SetMeEnabled(true);
    EXPECT_EQ(counter.Count->text(), "0.1");
    counter.TickTimerTimer(&counter);
    counter.TickTimerTimer(&counter);
    // From 100 the two ticks give 0 and then -100, and nothing stops the timer.
    EXPECT_EQ(counter.CounterVal(), -100);
    EXPECT_EQ(counter.Count->text(), "-0.1");
    EXPECT_TRUE(counter.TickTimer().Enabled());
}

// The machine frees the window from its own time-out handler.
TEST(DownCounter, TheTimerRunsTheCountAndTheHandlerMayFreeTheWindow) {
    auto* counter = new TDownCounter;
    bool done = false;
    counter->OnTimedOut = [&](void* sender) {
        // The counter is deleted while its own tick is calling the handler, so the tick code must
        // not touch the object afterwards.
        delete static_cast<TDownCounter*>(sender);
        done = true;
    };
    counter->SetInterval(200);
    counter->SetMeEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
}

} // namespace
