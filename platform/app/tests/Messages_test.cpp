/*
 * Drives the window-handle message queue with posts, sends, freed handles and nested loops. The
 * thread running the tests stands in as the UI thread, so a posted message reaches its handler
 * when this thread pumps, through ProcessMessages, ProcessUntil, HandleMessage or a delay. Tests
 * therefore post first, pump, and then look at what the handler left behind. Recorder keeps the
 * arrivals together with their thread and frees its handle at scope end; a test that allocates a
 * bare handle has to free it itself.
 */
#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/app/Waits.h"
#include "support/EventWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace vcl;

namespace {

// Records every message a handle receives and the thread it arrived on.
struct Recorder {
    std::vector<TMessage> received;
    std::vector<std::thread::id> threads;
    // The handler captures this, so a Recorder must not be copied or moved. The two vectors are
    // declared before the handle so that they exist when it is allocated and are still alive when
    // the destructor frees it.
    HWND handle = AllocateHWnd([this](TMessage& m) {
        received.push_back(m);
        threads.push_back(std::this_thread::get_id());
        // The copy is recorded before Result is set. Doubling WParam gives a sender a value it can
        // check.
        m.Result = static_cast<LRESULT>(m.WParam) * 2;
    });
    ~Recorder() { DeallocateHWnd(handle); }
};

} // namespace

TEST(Messages, PostedFromOtherThreadsArriveOnTheUIThreadInOrder) {
    Recorder r;
    constexpr int kPerThread = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&, t] {
            // Message number and parameters identify the sender and position: the sixth post of
            // thread 2 is WM_USER + 2 with 5 and -5.
            for (int i = 0; i < kPerThread; ++i)
                EXPECT_TRUE(PostMessage(r.handle, WM_USER + t, i, -i));
        });
    // Joining pumps nothing, so all 600 posts are made before this thread starts to deliver them.
    for (std::thread& p : posters)
        p.join();
    ASSERT_TRUE(apptest::ProcessUntil([&] { return r.received.size() == 3 * kPerThread; }));

    std::vector<WPARAM> next(3, 0);
    for (size_t k = 0; k < r.received.size(); ++k) {
        const TMessage& m = r.received[k];
        // The subtraction is unsigned, so a number below WM_USER wraps to a huge value and fails
        // the check too. That check must stay an ASSERT, because t indexes next.
        const UINT t = m.Msg - WM_USER;
        ASSERT_LT(t, 3u);
        // Each sender has its own counter: the three streams may interleave freely, but within one
        // stream WParam must run 0, 1, 2 and so on.
        EXPECT_EQ(m.WParam, next[t]++) << "messages of one thread out of order";
        EXPECT_EQ(m.LParam, -static_cast<LPARAM>(m.WParam));
        EXPECT_EQ(r.threads[k], std::this_thread::get_id());
    }
}

TEST(Messages, PostReturnsBeforeDeliveryAndProcessMessagesDelivers) {
    Recorder r;
    ASSERT_TRUE(PostMessage(r.handle, WM_USER + 5, 3));
    // Posting from the UI thread itself is queued as well; the handler must not run inside
    // PostMessage.
    EXPECT_TRUE(r.received.empty());
    ProcessMessages();
    ASSERT_EQ(r.received.size(), 1u);
    EXPECT_EQ(r.received[0].Msg, WM_USER + 5);
}

TEST(Messages, SendFromOtherThreadBlocksUntilHandled) {
    std::atomic<bool> handled{false};
    std::thread::id handlerThread;
    HWND h = AllocateHWnd([&](TMessage& m) {
        handlerThread = std::this_thread::get_id();
        // Set before the handler returns, so a sender that finds it true after SendMessage has
        // seen the handler's work.
        handled = true;
        m.Result = 42;
    });
    std::atomic<bool> sent{false};
    LRESULT result = 0;
    bool handledWhenReturned = false;
    // The send needs its own thread while this one pumps. Joining before pumping would deadlock,
    // since the handler runs here. The plain variables the sender writes are read only after the
    // join.
    std::thread sender([&] {
        result = SendMessage(h, WM_USER + 1, 0, 0);
        handledWhenReturned = handled.load();
        sent = true;
    });
    ASSERT_TRUE(apptest::ProcessUntil([&] { return sent.load(); }));
    sender.join();
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(handledWhenReturned);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    DeallocateHWnd(h);
}

TEST(Messages, SendOnTheUIThreadCallsTheHandlerDirectly) {
    Recorder r;
    // Nothing pumps in this test, so the handler has to run inside the call: 21 doubled comes back
    // as 42.
    EXPECT_EQ(SendMessage(r.handle, WM_USER + 2, 21), 42);
    EXPECT_EQ(r.received.size(), 1u);
}

TEST(Messages, FreedHandleDropsQueuedMessagesAndRefusesNewOnes) {
    int calls = 0;
    HWND h = AllocateHWnd([&](TMessage&) { ++calls; });
    ASSERT_TRUE(PostMessage(h, WM_USER));
    ASSERT_TRUE(PostMessage(h, WM_USER + 1));
    // Both messages are still queued at this point; the later ProcessMessages must find nothing to
    // deliver for them.
    DeallocateHWnd(h);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_USER + 2));
    // Sending to a freed handle returns 0 at once instead of waiting for an answer.
    EXPECT_EQ(SendMessage(h, WM_USER + 3), 0);
    ProcessMessages();
    EXPECT_EQ(calls, 0);

    // A new handle never reuses the freed number, so stale posts cannot reach a new owner.
    Recorder r;
    EXPECT_NE(r.handle, h);
    EXPECT_FALSE(PostMessage(0, WM_USER));
}

TEST(Messages, HandlerMayFreeItsOwnHandle) {
    int calls = 0;
    HWND h = 0;
    // Captured by reference because h gets its value only after AllocateHWnd returns; a copy taken
    // here would stay 0.
    h = AllocateHWnd([&](TMessage&) {
        ++calls;
        DeallocateHWnd(h);
    });
    ASSERT_TRUE(PostMessage(h, WM_USER));
    // This second message is already queued when the first one frees the handle, so it is dropped
    // and calls ends at 1.
    ASSERT_TRUE(PostMessage(h, WM_USER));
    ProcessMessages();
    EXPECT_EQ(calls, 1);
}

TEST(Messages, HandlerRunningANestedLoopReceivesLaterMessagesInside) {
    std::vector<int> order;
    HWND h = 0;
    h = AllocateHWnd([&](TMessage& m) {
        order.push_back(static_cast<int>(m.WParam));
        if (m.WParam == 1) {
            // Delivers message 2 while the handler for message 1 is still on the stack, which
            // gives 1, 2, -1. Without nested delivery the order would be 1, -1, 2.
            ProcessMessages();
            order.push_back(-1);
        }
    });
    PostMessage(h, WM_USER, 1);
    PostMessage(h, WM_USER, 2);
    ProcessMessages();
    EXPECT_EQ(order, (std::vector<int>{1, 2, -1}));
    DeallocateHWnd(h);
}

TEST(Messages, HandlerWaitingInANestedDelayReceivesWhatAThreadPostsMeanwhile) {
    // The control core's pattern: a message handler waits, processing messages, until a protocol
    // thread reports back with another message.
    bool idle = false, waitedForIdle = false;
    // Declared outside the handler so that it outlives the call and can be joined; destroying a
    // joinable std::thread terminates the process.
    std::thread protocol;
    HWND h = 0;
    h = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == WM_USER + 5) {
            protocol = std::thread([h] { PostMessage(h, WM_USER + 1); });
            // At most 500 waits of 10 ms, about 5 seconds, so a lost message ends in a failed test
            // and not in a hang.
            for (int i = 0; i < 500 && !idle; ++i)
                DelayKeepCursor(10);
            waitedForIdle = idle;
        } else if (m.Msg == WM_USER + 1) {
            idle = true;
        }
    });
    PostMessage(h, WM_USER + 5);
    ASSERT_TRUE(apptest::ProcessUntil([&] { return waitedForIdle; }));
    protocol.join();
    DeallocateHWnd(h);
}

TEST(Messages, HandleMessageWithABoundEndsOnTheNextMessageOrTheBound) {
    Recorder r;
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Nothing comes: the bound ends the wait.
    Application.HandleMessage(20);
    // Far above the 20 ms bound, to leave room for a slow machine.
    EXPECT_LT(seconds(), 5.0);
    // A message posted from another thread ends a long wait and is handled by it.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessage(r.handle, WM_USER + 7);
    });
    // The loop allows for a call that returns before the message has come. The 30 second check
    // below is shorter than one 60 second bound, so passing it shows that the post ended the wait.
    for (int i = 0; i < 50 && r.received.empty(); ++i)
        Application.HandleMessage(60000);
    poster.join();
    ASSERT_EQ(r.received.size(), 1u);
    EXPECT_EQ(r.received[0].Msg, WM_USER + 7);
    EXPECT_LT(seconds(), 30.0);
}
