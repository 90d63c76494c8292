/*
 * Checks the delays, the scalable program clock and the Escape key state. A delay on the UI thread
 * has to process messages and yet sleep between them, while on another thread it simply has to
 * last its time. CheckForEscape combines a remembered press with the current key state, and pumps
 * messages before it answers. Scale and key state outlive a test, so each one leaves them reset.
 */
#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/app/Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

using namespace vcl;

TEST(Waits, DelayRunsPostedMessagesAndTakesAtLeastItsTime) {
    int handled = 0;
    HWND h = AllocateHWnd([&](TMessage&) { ++handled; });
    std::thread poster([h] {
        for (int i = 0; i < 5; ++i)
            PostMessage(h, WM_USER);
    });
    // All five posts are queued before the delay begins, so the delay alone has to deliver them.
    poster.join();
    const uint32_t before = GetTickCount();
    Delay(100);
    // Unsigned subtraction gives the right span even if the 32-bit count wraps in between.
    EXPECT_GE(GetTickCount() - before, 100u);
    EXPECT_EQ(handled, 5);
    DeallocateHWnd(h);
}

TEST(Waits, DelaySleepsInsteadOfSpinning) {
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    DelayKeepCursor(400);
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    // Processor time is compared with elapsed time: for a wait of 400 ms, less than 100 ms of
    // computing is allowed.
    EXPECT_LT(cpuMs, wallMs / 4) << "the wait burned the processor";
}

TEST(Waits, WaitScaleShortensDelaysAndSpeedsTheProgramClock) {
    SetWaitScale(0.001);
    const uint64_t before = GetTickCount64();
    const auto wallStart = std::chrono::steady_clock::now();
    // Takes about 600 ms of real time at this scale, while the program clock must advance by the
    // full 600000.
    Delay(600000);
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    const uint64_t after = GetTickCount64();
    // Put back before the checks, so the later clock reading also covers the change of scale.
    SetWaitScale(1.0);
    EXPECT_GE(after - before, 600000u);
    EXPECT_LT(wallMs, 60000.0);
    EXPECT_GE(GetTickCount64(), after) << "the program clock went backwards on a scale change";
    EXPECT_EQ(ScaledInterval(0), 0u);
}

TEST(Waits, DelayOffTheUIThreadSleeps) {
    uint32_t elapsed = 0;
    std::thread worker([&] {
        const uint32_t before = GetTickCount();
        Delay(50);
        elapsed = GetTickCount() - before;
    });
    // The join also makes the plain variable elapsed readable here.
    worker.join();
    EXPECT_GE(elapsed, 50u);
}

TEST(Waits, CheckForEscapeReportsAPressOnceAndAHeldKeyUntilReleased) {
    EXPECT_FALSE(CheckForEscape());

    SetEscapePressed(true);
    // The key is already up when the query comes, so the press has to be remembered; the first
    // query uses it up.
    SetEscapePressed(false);
    EXPECT_TRUE(CheckForEscape()) << "a press since the last query must count";
    EXPECT_FALSE(CheckForEscape());

    SetEscapePressed(true);
    EXPECT_TRUE(EscapeDown());
    EXPECT_TRUE(CheckForEscape());
    EXPECT_TRUE(CheckForEscape()) << "a held key stays reported";
    SetEscapePressed(false);
    EXPECT_FALSE(CheckForEscape());

    SetEscapePressed(true);
    SetEscapePressed(false);
    // Forgets a press that no query has picked up yet.
    ClearEscape();
    EXPECT_FALSE(CheckForEscape());
}

TEST(Waits, CheckForEscapeProcessesPendingMessages) {
    bool handled = false;
    HWND h = AllocateHWnd([&](TMessage&) {
        handled = true;
        // The press happens inside the handler, so the query can return true only if it delivers
        // the message before it looks at the key.
        SetEscapePressed(true);
        SetEscapePressed(false);
    });
    PostMessage(h, WM_USER);
    EXPECT_TRUE(CheckForEscape());
    EXPECT_TRUE(handled);
    DeallocateHWnd(h);
}
