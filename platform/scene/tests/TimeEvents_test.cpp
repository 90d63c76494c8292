#include "platform/app/Waits.h"
#include "platform/scene/AsyncTimer.h"
#include "platform/scene/Cadencer.h"
#include "platform/scene/TimeEvents.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>

using namespace gls;

namespace {

// A cadencer that moves a tenth of a second per advance, only when told.
struct TestClock {
    TGLCadencer cadencer;
    TGLTimeEventsMGR events;
    TestClock() {
        cadencer.FixedDeltaTime = 0.1;
        cadencer.SetMode(cmManual);
        cadencer.SetEnabled(true);
        events.SetCadencer(&cadencer);
    }
    void Advance(int n) {
        for (int i = 0; i < n; ++i)
            cadencer.Progress();
    }
};

} // namespace

TEST(TimeEvents, PeriodsFireOnTheCadencersClockOncePerAdvanceAtMost) {
    TestClock c;
    int fired[4] = {};
    const double periods[4] = {0.1, 0.2, 0.5, 0.05};
    for (int i = 0; i < 4; ++i)
        c.events.Add("E" + std::to_string(i), periods[i], true).OnEvent = [&fired, i](TTimeEvent*) {
            ++fired[i];
        };
    c.Advance(10); // one second: the first firing at once, then one a period
    EXPECT_EQ(fired[0], 10);
    EXPECT_EQ(fired[1], 6);
    EXPECT_EQ(fired[2], 3);
    EXPECT_EQ(fired[3], 10); // shorter than a step: once an advance, no catching up

    // A disabled event stands; a disabled cadencer stands with every event.
    c.events[0].Enabled = false;
    c.Advance(3);
    EXPECT_EQ(fired[0], 10);
    c.cadencer.SetEnabled(false);
    c.Advance(5);
    EXPECT_EQ(fired[1], 7);
    EXPECT_DOUBLE_EQ(c.cadencer.CurrentTime(), 1.3);

    // Enabled again after a long stand, it fires at the next advance and then keeps its period.
    c.cadencer.SetEnabled(true);
    c.events[0].Enabled = true;
    c.Advance(1);
    EXPECT_EQ(fired[0], 11);
    c.Advance(1);
    EXPECT_EQ(fired[0], 12);
}

TEST(TimeEvents, RephasingGivesOneStepAtOnceThenTheNewPeriod) {
    TestClock c;
    int fired = 0;
    TTimeEvent& e = c.events.Add("Spin", 0.5, true);
    e.OnEvent = [&](TTimeEvent*) { ++fired; };
    c.Advance(10);
    ASSERT_EQ(fired, 3); // at 0.1, 0.5 and 1.0
    // A new period of 0.3 seconds: due at once, then 0.3 and 0.6 seconds after the change.
    e.Period = 0.3;
    e.StartTime = c.cadencer.CurrentTime() - e.Period * double(e.TickCount);
    const int expected[] = {4, 4, 5, 5, 5, 6};
    for (int n : expected) {
        c.Advance(1);
        EXPECT_EQ(fired, n);
    }
}

TEST(TimeEvents, AnAdvanceInsideAnEventAndAManagerGoneMidRunAreSafe) {
    TestClock c;
    auto late = std::make_unique<TGLTimeEventsMGR>();
    late->SetCadencer(&c.cadencer);
    int nested = 0, lateFired = 0;
    late->Add("Late", 0.1, true).OnEvent = [&](TTimeEvent*) { ++lateFired; };
    c.events.Add("Nested", 0.1, true).OnEvent = [&](TTimeEvent*) {
        ++nested;
        c.cadencer.Progress(); // ignored: the clock is already advancing
        late.reset();          // the next manager goes while the events run
    };
    c.Advance(2);
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(lateFired, 0);
    EXPECT_DOUBLE_EQ(c.cadencer.CurrentTime(), 0.2);
}

TEST(AsyncTimer, TicksRunOnTheUserInterfaceThreadAndTwoEnablesGiveOneTick) {
    vcl::SetWaitScale(1);
    TGLAsyncTimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    int ticks = 0;
    bool onUiThread = false;
    timer.OnTimer = [&](void* sender) {
        EXPECT_EQ(sender, &timer);
        onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        ++ticks;
        timer.SetEnabled(false); // as the tool-change step does
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    timer.SetEnabled(true);
    for (int i = 0; i < 50 && ticks == 0; ++i)
        vcl::Delay(10);
    vcl::Delay(60);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(onUiThread);
    EXPECT_FALSE(timer.Enabled());

    // Enabled, it ticks on; destroyed while enabled, it ends without hanging.
    timer.OnTimer = [&](void*) { ++ticks; };
    timer.SetEnabled(true);
    for (int i = 0; i < 100 && ticks < 4; ++i)
        vcl::Delay(10);
    EXPECT_GE(ticks, 4);
}
