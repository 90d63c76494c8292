#include "platform/app/TerminateSignal.h"
#include "support/EventWait.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// SIGTERM reaches the handler on this thread from the event loop, once a signal, and never inside the
// signal itself; a handler set later replaces the first.
TEST(TerminateSignal, EachSignalRunsTheHandlerFromTheEventLoop) {
    int calls = 0, other = 0;
    bool insideRaise = false;
    vcl::OnTerminateSignal([&] {
        EXPECT_FALSE(insideRaise);
        ++calls;
    });
    insideRaise = true;
    ASSERT_EQ(::raise(SIGTERM), 0); // without the handler the process would end here
    insideRaise = false;
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(apptest::ProcessUntil([&] { return calls == 1; }));
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(apptest::ProcessUntil([&] { return calls == 2; }));

    vcl::OnTerminateSignal([&] { ++other; });
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(apptest::ProcessUntil([&] { return other == 1; }));
    EXPECT_EQ(calls, 2);
    vcl::OnTerminateSignal([] {});
}

} // namespace
