/*
 * Runs real threads against a suspendable thread class and a nesting read/write lock. Counter
 * loops over SafePoint, where it can be parked or told to end, and counts its rounds so that a
 * test can see whether the body moves. Tests on it wait through ProcessUntil, which keeps this
 * thread's event loop turning for synchronized calls and the terminate notification. The lock
 * tests hold one side, give a competing thread time to arrive, and check when it gets in.
 */
#include "platform/app/Thread.h"

#include "support/EventWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace vcl;

namespace {

// Counts loop rounds; every round is a safe point.
class Counter : public TThread {
public:
    explicit Counter(bool suspended) : TThread(suspended) {}
    // The order matters: with Terminate first, a parked body that is resumed ends at its next
    // SafePoint, and without Resume WaitFor could wait forever. It belongs in this class because
    // Execute uses fields that are gone once the base destructor runs.
    ~Counter() override {
        Terminate();
        Resume();
        WaitFor();
    }
    std::atomic<int> Rounds{0};
    std::atomic<bool> SawUIThread{false};
    // Not atomic, so set it before Resume, while the body is not yet running.
    bool SyncEveryRound = false;

protected:
    void Execute() override {
        while (!SafePoint()) {
            ++Rounds;
            if (SyncEveryRound)
                Synchronize([this] {
                    if (QThread::currentThread() == QCoreApplication::instance()->thread())
                        SawUIThread = true;
                });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Reached once SafePoint has returned true; WaitFor hands this value back.
        ReturnValue = 7;
    }
};

TEST(ThreadTest, LifeCycle) {
    Counter t(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(t.Rounds, 0) << "created suspended, nothing runs";
    EXPECT_TRUE(t.Suspended());
    t.Resume();
    EXPECT_TRUE(apptest::ProcessUntil([&] { return t.Rounds > 3; }));

    // Suspend returns with the body parked: the count stands still.
    t.Suspend();
    EXPECT_TRUE(t.Suspended());
    // Read after Suspend has returned, so the body can no longer be in the middle of a round.
    const int parked = t.Rounds;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(t.Rounds, parked);
    t.Resume();
    EXPECT_TRUE(apptest::ProcessUntil([&] { return t.Rounds > parked + 2; }));

    int terminated = 0;
    // The handler refers to a local declared after t, which is destroyed before t. The test
    // therefore waits for the notification before it leaves.
    t.OnTerminate = [&](void* sender) {
        EXPECT_EQ(sender, &t);
        ++terminated;
    };
    t.Terminate();
    EXPECT_EQ(t.WaitFor(), 7u);
    EXPECT_TRUE(t.Finished());
    EXPECT_TRUE(apptest::ProcessUntil([&] { return terminated == 1; }));
}

TEST(ThreadTest, SynchronizeRunsOnTheUIThreadAndWaitForKeepsAnswering) {
    Counter t(true);
    t.SyncEveryRound = true;
    t.Resume();
    EXPECT_TRUE(apptest::ProcessUntil([&] { return t.Rounds > 3; }));
    EXPECT_TRUE(t.SawUIThread);
    // The body sits in Synchronize half the time: Suspend and WaitFor must not wait for each other.
    t.Suspend();
    t.Resume();
    t.Terminate();
    // The body may be inside a Synchronize that needs this thread, so WaitFor has to serve such
    // calls while it waits, or both would stand still.
    t.WaitFor();
}

TEST(ThreadTest, NeverStartedThreadGoesQuietly) {
    // Never resumed by the test; the destructor has to end a thread whose body has not begun.
    Counter t(true);
    t.SetPriority(tpLower);
    EXPECT_EQ(t.Priority(), tpLower);
}

TEST(MultiReadExclusiveWriteTest, WriterExcludesReadersAndNests) {
    TMultiReadExclusiveWriteSynchronizer lock;
    // The writer may take either side again.
    EXPECT_TRUE(lock.BeginWrite());
    EXPECT_TRUE(lock.BeginWrite());
    lock.BeginRead();
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        lock.BeginRead();
        lock.BeginRead(); // readers nest too
        readerIn = true;
        lock.EndRead();
        lock.EndRead();
    });
    // Time for a reader that was wrongly let in to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(readerIn) << "a reader waits while the writer holds the lock";
    lock.EndRead();
    // Two write holds were taken, so one remains after this call; the reader gets in after the
    // last EndWrite.
    lock.EndWrite();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(readerIn) << "the nested write side is still held";
    lock.EndWrite();
    reader.join();
    EXPECT_TRUE(readerIn);
}

TEST(MultiReadExclusiveWriteTest, SharedCounterStaysConsistent) {
    TMultiReadExclusiveWriteSynchronizer lock;
    // Plain integers on purpose: the lock alone protects them. A reader let in between the two
    // increments would see a one ahead of b.
    int64_t a = 0, b = 0;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                lock.BeginWrite();
                ++a;
                ++b;
                lock.EndWrite();
            }
        });
    for (int r = 0; r < 3; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                lock.BeginRead();
                if (a != b) torn = true;
                lock.EndRead();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(torn);
    // Two writers with 2000 rounds each; a lost increment would leave less.
    EXPECT_EQ(a, 4000);
    // A writer that had to wait for another writer learns of it.
    lock.BeginRead();
    std::atomic<bool> otherDone{false};
    std::thread other([&] {
        lock.BeginWrite();
        lock.EndWrite();
        otherDone = true;
    });
    // Lets the writer reach BeginWrite while the read side is held. EndRead must come before the
    // join, or neither thread could go on.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.EndRead();
    other.join();
    EXPECT_TRUE(otherDone);
}

} // namespace
