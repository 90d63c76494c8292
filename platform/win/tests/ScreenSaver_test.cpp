// Holding the screen saver off through the desktop's screen-saver service on a private session bus.
#include "platform/win/ScreenSaver.h"

#include "platform/testing/ScreenSaverPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the event loop in slices of up to 10 ms, since D-Bus messages are handled there, until the
// condition holds or 20 seconds pass. The last call decides the result, so a condition met at the
// very end still counts.
bool WaitFor(const std::function<bool()>& Done) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

} // namespace

TEST(ScreenSaver, AHoldInhibitsOnceAndItsReleaseHandsTheCookieBack) {
    cvtest::ScreenSaverPeer peer;
    ASSERT_TRUE(peer.Ready) << "dbus-daemon could not be started";
    // Declared after the peer, so it is destroyed first, while the peer still exists.
    win::TScreenSaverHold hold;
    hold.Hold("Cutvane6", "A program is running");
    hold.Hold("Cutvane6", "again"); // held already
    ASSERT_TRUE(WaitFor([&] { return peer.Calls.size() == 1; }));
    EXPECT_EQ(peer.Calls[0].Member, "Inhibit");
    EXPECT_EQ(peer.Calls[0].Application, "Cutvane6");
    EXPECT_EQ(peer.Calls[0].Reason, "A program is running");
    // Let the cookie come back, then release.
    QElapsedTimer settle;
    // The peer records the call before its reply has reached the hold, so the loop has to run a
    // little longer for the cookie to arrive.
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    hold.Release();
    hold.Release();
    ASSERT_TRUE(WaitFor([&] { return peer.Calls.size() == 2; }));
    // Had the second Hold sent its own Inhibit, that call would stand here instead.
    EXPECT_EQ(peer.Calls[1].Member, "UnInhibit");
    EXPECT_EQ(peer.Calls[1].Cookie, peer.Calls[0].Cookie);
    EXPECT_EQ(peer.Holds(), 0u);
}

TEST(ScreenSaver, AReleaseBeforeTheCookieArrivesStillHandsItBack) {
    cvtest::ScreenSaverPeer peer;
    ASSERT_TRUE(peer.Ready);
    {
        win::TScreenSaverHold hold;
        hold.Hold("Cutvane6", "run");
        hold.Release(); // at once, before any reply
    }
    // The hold is already destroyed, so the cookie has to be handed back without it once the reply
    // comes.
    ASSERT_TRUE(WaitFor([&] { return peer.Calls.size() == 2; }));
    EXPECT_EQ(peer.Calls[1].Member, "UnInhibit");
    EXPECT_EQ(peer.Calls[1].Cookie, peer.Calls[0].Cookie);
}

TEST(ScreenSaver, WithoutASessionBusNothingHappens) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    win::TScreenSaverHold hold;
    hold.Hold("Cutvane6", "run");
    // Held follows Hold and Release even when there is no service to ask.
    EXPECT_TRUE(hold.Held());
    hold.Release();
    EXPECT_FALSE(hold.Held());
}
