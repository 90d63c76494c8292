/*
 * Runs DDE clients and servers against each other inside one process and compares what the client
 * is told with the calls the server's callback recorded. A server has to be initialized before it
 * can register a service name, and a client connects by that name. Two tests do without the client
 * class and send raw frames over a local socket, one through a helper peer and one from a forked
 * process. Since the servers live in the test process, waiting loops here have to keep processing
 * events.
 */
#include "platform/win/Dde.h"

#include "platform/app/Waits.h"
#include "platform/win/tests/support/HalfFramePeer.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A server that records every call and answers as a small status service would.
struct RecordingServer {
    std::vector<win::TDdeCall> Calls;
    // The current value of the item "status". Its trailing space has to reach the client
    // untrimmed.
    std::string Value = "IDLE ";
    bool AcceptConnect = true;
    // The callback captures this, so the struct must stay where it was built. Being declared last,
    // the server is destroyed first, while Calls and Value still exist.
    win::TDdeServer Server{[this](const win::TDdeCall& c) { return Answer(c); }};

    win::TDdeAnswer Answer(const win::TDdeCall& c) {
        // Recorded before the answer is chosen, so refused calls appear in the list too.
        Calls.push_back(c);
        win::TDdeAnswer a;
        switch (c.Type) {
        case win::TDdeXType::Connect:
            a.Ok = AcceptConnect;
            break;
        case win::TDdeXType::WildConnect:
            // The empty pair counts as a pair of its own: two such servers give the client four.
            a.Pairs = {{"miller", "data"}, {"", ""}};
            break;
        case win::TDdeXType::Request:
        case win::TDdeXType::AdvReq:
            // For any other item Data stays unset, which the client sees as nullopt and not as an
            // empty string.
            if (c.Item == "status") a.Data = Value;
            break;
        case win::TDdeXType::AdvStart:
        case win::TDdeXType::AdvStop:
            a.Ok = c.Item == "status";
            break;
        case win::TDdeXType::Poke:
            a.Ok = c.Item == "status";
            // A later Request or AdvReq returns this new text, which lets a test see that the poke
            // arrived.
            if (a.Ok) Value = "GOT " + c.Data;
            break;
        default:
            break;
        }
        return a;
    }
    std::vector<win::TDdeXType> Types() const {
        std::vector<win::TDdeXType> t;
        for (const auto& c : Calls)
            t.push_back(c.Type);
        return t;
    }
};

using X = win::TDdeXType;

} // namespace

TEST(Dde, ConversationRunsEveryTransactionThroughTheServerCallback) {
    RecordingServer s;
    ASSERT_TRUE(s.Server.Initialize());
    EXPECT_NE(s.Server.Instance(), 0u);
    ASSERT_EQ(s.Server.RegisterService("miller"), win::DdeNoError);

    win::TDdeClient client;
    std::vector<std::string> advised;
    client.OnAdvise = [&](void*, const std::string& topic, const std::string& item, const std::string& data) {
        advised.push_back(topic + "/" + item + "=" + data);
    };
    ASSERT_TRUE(client.Connect("MILLER", "data")); // names compare without regard to case
    EXPECT_EQ(s.Server.ConversationCount(), 1);
    EXPECT_EQ(client.Request("status"), std::optional<std::string>("IDLE "));
    EXPECT_EQ(client.Request("other"), std::nullopt);
    EXPECT_TRUE(client.StartAdvise("status"));
    EXPECT_FALSE(client.StartAdvise("other"));
    // The length is given because the text ends in a NUL: 11 characters and the NUL make 12.
    // Without it the string would stop before the NUL.
    EXPECT_TRUE(client.Poke("status", std::string("DoCommand 1\0", 12)));
    EXPECT_FALSE(client.Poke("other", "x"));
    // The names differ in case from the ones the client used, yet the open advise loop is found.
    // The server then fetches the current value through AdvReq.
    s.Server.PostAdvise("DATA", "STATUS");
    client.ProcessFor(100);
    ASSERT_EQ(advised.size(), 1u);
    // 12 characters of "data/status=", 4 of "GOT " and the 12 poked bytes make 28.
    EXPECT_EQ(advised[0], std::string("data/status=GOT DoCommand 1\0", 28));
    EXPECT_TRUE(client.StopAdvise("status"));
    EXPECT_FALSE(client.StopAdvise("status")); // no loop open any more
    // With the loop closed this must neither reach the client nor ask the callback; the expected
    // list below holds a single AdvReq.
    s.Server.PostAdvise("data", "status");
    client.ProcessFor(50);
    EXPECT_EQ(advised.size(), 1u);
    client.Disconnect();
    QCoreApplication::processEvents();
    // The server notices the disconnect only when its events are processed, so this polls for up
    // to 20 rounds of 10 ms and stops as soon as the conversation is gone.
    for (int i = 0; i < 20 && s.Server.ConversationCount() > 0; ++i)
        client.ProcessFor(10);

    // Request, AdvStart and Poke stand twice because the refused item also reaches the callback.
    // AdvStop stands once: the second StopAdvise fails without asking the server.
    const std::vector<X> expected{X::Connect,  X::ConnectConfirm, X::Request,   X::Request,
                                  X::AdvStart, X::AdvStart,       X::Poke,      X::Poke,
                                  X::AdvReq,   X::AdvStop,        X::Disconnect};
    EXPECT_EQ(s.Types(), expected);
    EXPECT_EQ(s.Calls[0].Topic, "data");
    EXPECT_EQ(s.Calls[1].Conv, s.Calls[0].Conv);
    EXPECT_EQ(s.Calls[6].Data, std::string("DoCommand 1\0", 12));
    EXPECT_EQ(s.Server.ConversationCount(), 0);
}

TEST(Dde, RefusedAndUnknownServicesGiveNoConversation) {
    RecordingServer s;
    s.AcceptConnect = false;
    ASSERT_TRUE(s.Server.Initialize());
    ASSERT_EQ(s.Server.RegisterService("refuser"), win::DdeNoError);
    win::TDdeClient client;
    client.TimeoutMs = 1000;
    EXPECT_FALSE(client.Connect("refuser", "data"));
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.Connect("nobody-serves-this", "data"));
    // Without a conversation the calls report failure through their normal results.
    EXPECT_EQ(client.Request("status"), std::nullopt);
    EXPECT_FALSE(client.Poke("status", "x"));
}

TEST(Dde, WildcardConnectAsksEveryRegisteredService) {
    RecordingServer a, b;
    ASSERT_TRUE(a.Server.Initialize());
    ASSERT_TRUE(b.Server.Initialize());
    ASSERT_EQ(a.Server.RegisterService("wildone"), win::DdeNoError);
    ASSERT_EQ(b.Server.RegisterService("wildtwo"), win::DdeNoError);
    win::TDdeClient client;
    const auto all = client.WildConnect("", "");
    EXPECT_EQ(all.size(), 4u); // two pairs from each
    const auto one = client.WildConnect("wildone", "");
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0], (win::TDdeServiceTopic{"miller", "data"}));
    ASSERT_FALSE(a.Calls.empty());
    // The callback is told the service name the client asked for, not just that a wildcard connect
    // took place.
    EXPECT_EQ(a.Calls.back().Type, X::WildConnect);
    EXPECT_EQ(a.Calls.back().Service, "wildone");
}

TEST(Dde, RegistrationErrorsKeepTheirCodes) {
    RecordingServer s, second;
    EXPECT_EQ(s.Server.RegisterService("codes"), win::DdeNotInitialized);
    ASSERT_TRUE(s.Server.Initialize());
    EXPECT_EQ(s.Server.RegisterService(""), win::DdeInvalidParameter);
    ASSERT_EQ(s.Server.RegisterService("codes"), win::DdeNoError);
    ASSERT_TRUE(second.Server.Initialize());
    EXPECT_NE(second.Server.Instance(), s.Server.Instance());
    // The name is taken across server instances and regardless of case.
    EXPECT_EQ(second.Server.RegisterService("Codes"), win::DdeDllUsage);
    EXPECT_EQ(second.Server.LastError(), win::DdeDllUsage);

    // Unregistering frees the name; an open conversation goes on.
    win::TDdeClient client;
    ASSERT_TRUE(client.Connect("codes", "data"));
    s.Server.UnregisterService();
    EXPECT_FALSE(s.Server.Registered());
    EXPECT_EQ(client.Request("status"), std::optional<std::string>("IDLE "));
    // The name can be taken again although the first server's conversation is still open.
    EXPECT_EQ(second.Server.RegisterService("codes"), win::DdeNoError);
}

TEST(Dde, FramesAreBoundedAndBrokenBytesEndTheConversation) {
    win::TDdeFrame f{'P', {"status", "1", std::string(1000, 'x')}};
    const std::string bytes = win::EncodeDdeFrame(f);
    win::TDdeFrame back;
    // The decoder returns the number of bytes used. It gives 0 while a frame is still incomplete
    // and -1 when the bytes can never become a valid one.
    EXPECT_EQ(win::DecodeDdeFrame(bytes, back), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(back.Fields, f.Fields);
    EXPECT_EQ(win::DecodeDdeFrame(std::string_view(bytes).substr(0, 20), back), 0);
    EXPECT_EQ(win::DecodeDdeFrame("XXXX", back), -1);
    // The field alone is as long as a whole frame may be, so nothing is left for the rest of the
    // frame, and encoding gives an empty string.
    EXPECT_TRUE(win::EncodeDdeFrame({'P', {std::string(win::MaxDdeFrame, 'x')}}).empty());
    std::string tooLong = bytes;
    // The damaged frame now claims a huge length. The result must be -1 and not 0, or a reader
    // would go on waiting for bytes that never come.
    tooLong[5] = tooLong[6] = tooLong[7] = '\x7f';
    EXPECT_EQ(win::DecodeDdeFrame(tooLong, back), -1);

    RecordingServer s;
    ASSERT_TRUE(s.Server.Initialize());
    ASSERT_EQ(s.Server.RegisterService("bounded"), win::DdeNoError);
    win::TDdeClient client;
    client.TimeoutMs = 1000;
    ASSERT_TRUE(client.Connect("bounded", "data"));
    // An oversized poke fails on the client's side and leaves the conversation usable, as the
    // 60000 byte poke after it shows.
    EXPECT_FALSE(client.Poke("status", std::string(70000, 'x'))); // never sent
    EXPECT_TRUE(client.Connected());
    EXPECT_TRUE(client.Poke("status", std::string(60000, 'x')));
}

// A conversation may stay idle between whole frames, but a frame that stops half-way ends it once
// the time-out has passed on the program clock.
TEST(Dde, HalfAFrameEndsTheConversationAfterTheTimeOut) {
    vcl::SetWaitScale(0.01);
    RecordingServer s;
    ASSERT_TRUE(s.Server.Initialize());
    ASSERT_EQ(s.Server.RegisterService("halting"), win::DdeNoError);
    wintest::THalfFramePeer peer(win::DdeServiceSocketPath("halting"));
    ASSERT_TRUE(peer.Connected());
    ASSERT_TRUE(peer.Send(win::EncodeDdeFrame({'C', {"halting", "data"}})));
    // Three time-outs pass with no byte sent after a whole frame, and the peer must still be
    // connected.
    vcl::Delay(3 * win::DdeFrameTimeoutMs);
    EXPECT_TRUE(peer.StillOpen());
    EXPECT_FALSE(peer.Received.empty()); // the connect was answered
    ASSERT_FALSE(s.Calls.empty());
    EXPECT_EQ(s.Calls[0].Type, X::Connect);
    // Calls after this point may include the end of the conversation, so the loop below rules out
    // only a Poke.
    const size_t before = s.Calls.size();

    const std::string poke = win::EncodeDdeFrame({'P', {"status", "1", "HALF"}});
    ASSERT_TRUE(peer.Send(poke.substr(0, poke.size() / 2)));
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_EQ(s.Value, "IDLE ");
    for (size_t i = before; i < s.Calls.size(); ++i)
        EXPECT_NE(s.Calls[i].Type, X::Poke);
}

// A peer of another user is closed unanswered. Needs root to switch the connecting process's user.
TEST(Dde, PeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "switching a process to another user needs root";
    RecordingServer s;
    ASSERT_TRUE(s.Server.Initialize());
    ASSERT_EQ(s.Server.RegisterService("guarded"), win::DdeNoError);
    // Path and frame are prepared before the fork, which leaves the child with little more than
    // system calls to make.
    const std::string path = win::DdeServiceSocketPath("guarded");
    const std::string frame = win::EncodeDdeFrame({'C', {"guarded", "data"}});

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another user for the peer's credentials, root's file access kept to reach the private folder.
        if (setresuid(65534, 65534, 0) != 0) _exit(10);
        // Allowed because the saved user id was left at 0. It affects file access only; the
        // effective user is still the other one.
        setfsuid(0);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(11);
        if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) _exit(12);
        char buf[64];
        const ssize_t n = read(fd, buf, sizeof buf);
        // The exit code tells the parent which step failed: 10 the user switch, 11 the connect, 12
        // the write, 13 an unexpected answer. _exit keeps the child from running the exit handlers
        // copied from the test process.
        _exit(n <= 0 ? 0 : 13); // closed unanswered
    }
    int status = 0;
    pid_t reaped = 0;
    // A blocking waitpid would hang: the child waits in read until the server closes the socket,
    // and the server runs on this process's events. The loop gives up after 500 rounds, about five
    // seconds of sleep.
    for (int i = 0; i < 500 && reaped == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        reaped = waitpid(child, &status, WNOHANG);
        if (reaped == 0) usleep(10000);
    }
    ASSERT_EQ(reaped, child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The refusal happens before the callback is asked, so not even a Connect is recorded.
    EXPECT_TRUE(s.Calls.empty());
}
