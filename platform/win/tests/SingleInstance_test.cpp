#include "platform/win/SingleInstance.h"

#include "platform/app/Waits.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/tests/support/HalfFramePeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Runs the sender on its own thread, as a second process would, while this thread serves.
std::optional<intptr_t> SendWhileServing(const std::string& cls, const win::TCopyData& data) {
    std::atomic<bool> done{false};
    std::optional<intptr_t> result;
    std::thread sender([&] {
        result = win::SendCopyData(cls, data, 10000);
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    return result;
}

} // namespace

TEST(SingleInstance, HandOverReachesTheRunningInstanceAndItsAnswerComesBack) {
    win::TInstanceServer server("TTestWindow");
    std::vector<win::TCopyData> got;
    server.OnCopyData = [&](const win::TCopyData& d) {
        got.push_back(d);
        return intptr_t{1};
    };
    ASSERT_TRUE(server.Listen());
    EXPECT_TRUE(win::FindInstanceWindow("TTestWindow"));
    EXPECT_FALSE(win::FindInstanceWindow("TOtherWindow"));

    const std::string text("a\0b\xff", 4);
    auto answer = SendWhileServing("TTestWindow", {231166, text});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].dwData, 231166u);
    EXPECT_EQ(got[0].Bytes, text);

    server.OnCopyData = [](const win::TCopyData&) { return intptr_t{0}; };
    answer = SendWhileServing("TTestWindow", {7, "x"});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, 0);
}

// A client that stops half-way through its request is dropped after the time-out on the program
// clock, and the next hand-over is served as usual.
TEST(SingleInstance, HalfARequestIsDroppedAfterTheTimeOut) {
    vcl::SetWaitScale(0.01);
    win::TInstanceServer server("THalfWindow");
    int calls = 0;
    server.OnCopyData = [&](const win::TCopyData&) { return intptr_t{++calls}; };
    ASSERT_TRUE(server.Listen());
    for (const std::string& part : {std::string(), std::string("CVCD\x07\0\0\0", 8)}) {
        wintest::THalfFramePeer peer(win::InstanceSocketPath("THalfWindow"));
        ASSERT_TRUE(peer.Connected());
        ASSERT_TRUE(peer.Send(part));
        EXPECT_TRUE(peer.WaitClosed()) << part.size() << " bytes sent";
        EXPECT_TRUE(peer.Received.empty());
    }
    EXPECT_EQ(calls, 0);
    const auto answer = SendWhileServing("THalfWindow", {7, "x"});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, 1);
}

TEST(SingleInstance, OnlyOneInstanceListensAndALeftOverSocketIsReplaced) {
    {
        win::TInstanceServer first("TOnce");
        ASSERT_TRUE(first.Listen());
        win::TInstanceServer second("TOnce");
        EXPECT_FALSE(second.Listen());
    }
    EXPECT_FALSE(win::SendCopyData("TOnce", {1, "x"}, 500).has_value());

    // A socket file whose instance died: nobody answers it, so the next instance takes its place.
    const std::string path = win::InstanceSocketPath("TStale");
    {
        QLocalServer dead;
        ASSERT_TRUE(dead.listen(QString::fromStdString(path)));
    }
    std::ofstream(path).put('x');
    win::TInstanceServer next("TStale");
    EXPECT_TRUE(next.Listen());
}

TEST(SingleInstance, RuntimeFolderIsPrivateToTheUser) {
    const fs::path root = cvtest::TestRoot();
    const std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";

    EXPECT_EQ(win::RuntimeFolder(), (root / "run").string());

    // A runtime folder others may enter is not used: the private folder below the root is.
    const fs::path open = cvtest::MakeTempDir("openrun");
    chmod(open.c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    EXPECT_EQ(win::RuntimeFolder(), (root / "run").string());

    // One outside the root is not used either.
    setenv("XDG_RUNTIME_DIR", "/tmp", 1);
    EXPECT_EQ(win::RuntimeFolder(), (root / "run").string());

    // A private folder below the root that is open to others makes no hand-over at all.
    unsetenv("XDG_RUNTIME_DIR");
    chmod((root / "run").c_str(), 0777);
    EXPECT_EQ(win::RuntimeFolder(), "");
    EXPECT_EQ(win::InstanceSocketPath("TX"), "");
    win::TInstanceServer server("TX");
    EXPECT_FALSE(server.Listen());
    chmod((root / "run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);

    struct stat st {};
    ASSERT_EQ(stat((root / "run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}
