#include "controllers/ControllerTRIO.h"
#include "peers/trio/TrioSim.h"
#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace {

// A type 3 driver on COM4 over the simulated controller's command line on a pseudo-terminal.
struct TrioRS232 : ::testing::Test {
    peers::ControllerModel model;
    std::unique_ptr<peers::TrioSim> sim;
    win::TPseudoTerminal pty;
    std::vector<vcl::UINT> posted;
    std::vector<std::string> errors;
    vcl::HWND owner = 0;
    std::unique_ptr<TControllerTRIO> d;

    void SetUp() override {
        // The reply time-out (1000 ms of the program clock) is 250 real ms: room for the answers on
        // a busy test machine, where a late one would send its line again.
        vcl::SetWaitScale(0.25);
        ASSERT_TRUE(pty.Open());
        ASSERT_TRUE(win::MapComPort(4, pty.SlaveName()));
        sim = std::make_unique<peers::TrioSim>(model);
        ASSERT_TRUE(sim->StartSerial(pty));
        owner = vcl::AllocateHWnd([this](vcl::TMessage& m) { posted.push_back(m.Msg); });
        d = std::make_unique<TControllerTRIO>();
        d->ownerHandle = owner;
        d->SetErrorNotify([this](void*, int32_t, const std::string&, const std::string& msg,
                                 const std::string&) { errors.push_back(msg); });
        d->SetPollingDelay(5);
    }
    void TearDown() override {
        d.reset();
        sim->Stop();
        vcl::DeallocateHWnd(owner);
        vcl::SetWaitScale(1.0);
    }
    std::vector<std::string> Commands() const {
        std::vector<std::string> c;
        for (const auto& line : sim->Log())
            if (line != "TABLEVALUES(0,20,0)") c.push_back(line);
        return c;
    }
    // True once no status poll is under way and none has started for a while.
    bool PollsHaveStopped() {
        auto polls = [&] {
            const auto log = sim->Log();
            return std::count(log.begin(), log.end(), "TABLEVALUES(0,20,0)");
        };
        auto quiet = [&] {
            TLowLevelTRIO& low = *d->LowLevel;
            low.SyncObj.BeginRead();
            const bool idle = low.ReceiveStatus == rsIdle && low.ThreadStatus != controllers::tsZZing;
            low.SyncObj.EndRead();
            return idle;
        };
        auto seen = polls();
        int stillFor = 0;
        return WaitFor([&] {
            const auto now = polls();
            stillFor = now == seen && quiet() ? stillFor + 1 : 0;
            seen = now;
            return stillFor >= 25;
        });
    }
    bool WaitFor(const std::function<bool()>& Done, int RealMs = 3000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(RealMs);
        while (!Done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            vcl::ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

TEST_F(TrioRS232, CommandLinesAndTheirAnswers) {
    ASSERT_TRUE(d->Initialise(4, 38400, 2, false));
    sim->ClearLog();
    d->Linear(100, -20, 5, 0, 1, false);
    d->LinearJog(1, 250);
    d->MoveRel(2, -40);
    d->SetOutput(9, "1");
    d->SetOutput(3, "1");
    d->Stop();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"MA(100,-20,5)", "MA(250) AXIS(1)", "MO((-40)) AXIS(2)",
                                                    "OP(3,1)", "RS"}));
    EXPECT_TRUE(model.Output(3));
}

TEST_F(TrioRS232, TheStatusAnswerGivesPositionIdleAndGuard) {
    TLowLevelTRIO& low = *d->LowLevel;
    EXPECT_TRUE(d->Safe()); // no answer with a guard yet
    low.GotReply("TABLEVALUES(0,20,0)1000,2000,-300,0,0,0");
    int32_t x = 0, y = 0, z = 0, iv = 7;
    EXPECT_TRUE(d->GetPos(x, y, z, iv));
    EXPECT_EQ(std::vector<int32_t>({x, y, z, iv}), std::vector<int32_t>({1000, 2000, -300, 7}));
    EXPECT_TRUE(d->Idle());
    EXPECT_EQ(low.Status(6), 9999999);
    EXPECT_TRUE(d->Safe());
    low.GotReply("TABLEVALUES(0,20,0)1,2,,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_FALSE(d->GetPos(x, y, z, iv));
    EXPECT_FALSE(d->Idle());
    EXPECT_FALSE(d->Safe());
}

TEST_F(TrioRS232, AMoveIsReportedIdleOnlyAfterItHasRun) {
    ASSERT_TRUE(d->Initialise(4, 38400, 2, false));
    model.SetFeed(20000);
    d->Linear(4000, 0, 0, 0, 1, false);
    ASSERT_TRUE(WaitFor([&] { return std::count(posted.begin(), posted.end(), vcl::WM_USER + 1) == 1; }));
    EXPECT_EQ(model.Position()[0], 4000);
    int32_t x = 0, y = 0, z = 0, iv = 0;
    ASSERT_TRUE(WaitFor([&] { return d->GetPos(x, y, z, iv) && x == 4000; }));
}

// Answers that arrive in small pieces make one reply each: the move is reported once at its end and
// no line goes out twice.
TEST_F(TrioRS232, AnswersInPiecesMakeOneReplyEach) {
    sim->SetSerialPieces(7);
    ASSERT_TRUE(d->Initialise(4, 38400, 2, false));
    model.SetFeed(20000);
    sim->ClearLog();
    d->Linear(4000, -300, 0, 0, 1, false);
    ASSERT_TRUE(WaitFor([&] { return std::count(posted.begin(), posted.end(), vcl::WM_USER + 1) == 1; }));
    d->SetOutput(3, "1");
    int32_t x = 0, y = 0, z = 0, iv = 0;
    ASSERT_TRUE(WaitFor([&] { return d->GetPos(x, y, z, iv) && x == 4000 && y == -300; }));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"MA(4000,-300,0)", "OP(3,1)"}));
    EXPECT_TRUE(model.Output(3));
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(TrioRS232, WhatTheThreadPostedIsHandledBeforeTheNextCommand) {
    ASSERT_TRUE(d->Initialise(4, 38400, 2, false));
    std::string handedWhenHandled = "not handled";
    const vcl::HWND other = vcl::AllocateHWnd([&](vcl::TMessage&) {
        TLowLevelTRIO& low = *d->LowLevel;
        low.SyncObj.BeginRead();
        handedWhenHandled = low.threadCommand;
        low.SyncObj.EndRead();
    });
    vcl::PostMessage(other, vcl::WM_USER + 1, 0, 0);
    d->SetOutput(2, "1");
    EXPECT_EQ(handedWhenHandled, "") << "the command was handed over before the waiting message ran";
    // With nothing waiting the command still goes out.
    d->SetOutput(3, "1");
    EXPECT_TRUE(model.Output(3));
    vcl::DeallocateHWnd(other);
}

TEST_F(TrioRS232, ArcsAreRefusedAndAPortThatDoesNotOpenFails) {
    d->Arc(0, 0, 0, 10, 10, 0, 10, 90, false, 17, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Arcs"), std::string::npos);
    auto other = std::make_unique<TControllerTRIO>();
    EXPECT_FALSE(other->Initialise(5, 38400, 2, false)); // COM5 is not mapped
}

TEST_F(TrioRS232, ASilentControllerGetsTwentyOneSendsThenTheBox) {
    ASSERT_TRUE(d->Initialise(4, 38400, 2, false));
    // A status poll in flight when the line goes quiet would time out first: the polls stop, and
    // the one under way is answered, before the controller falls silent.
    d->SetPollingDelay(std::numeric_limits<int32_t>::max());
    ASSERT_TRUE(PollsHaveStopped());
    // Nothing answers from here on, so nothing can answer late: the time-outs run ten times as fast.
    vcl::SetWaitScale(0.1);
    sim->SetSilent(true);
    sim->ClearLog();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Major Timeout Problem sending - OP(2,1)(OP)");
    d->SetOutput(2, "1");
    ASSERT_TRUE(WaitFor([&] { return !errors.empty(); }, 8000));
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "Major Timeout Problem sending - OP(2,1)(OP)"), 1);
    const auto log = sim->Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "OP(2,1)"), TLowLevelTRIO::MaxSends);
}

} // namespace
