// The router driver (type 2) over the simulated router and the FIFO Mint driver (type 4) over the
// simulated Mint card, each on a real pseudo-terminal.
#include "controllers/ControllerNexor.h"
#include "controllers/LowLevelNew.h"
#include "controllers/MintProtocol.h"
#include "core/Read_Machinedata_file.h"
#include "peers/controller/ControllerModel.h"
#include "peers/mintserial/MintSerialSim.h"
#include "peers/router/RouterSim.h"
#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Processes messages between checks, because the drivers' timers run on this thread and would
// stand still in a plain sleep. The condition is evaluated once more after the loop, even when it
// has just been true, so one with side effects, such as sending a poll, runs an extra time.
template <class F> bool WaitFor(F done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
        vcl::ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// What both fixtures share: the line, the model, the owner window and the driver's events.
template <class Driver> struct LinkRig : ::testing::Test {
    win::TPseudoTerminal pty;
    peers::ControllerModel model;
    TRead_Machinedata_file data;
    // Declared after the line and the machine data, so if TearDown never ran it would still be
    // destroyed before the data it points to.
    std::unique_ptr<Driver> drv;
    std::vector<vcl::UINT> posted;
    vcl::HWND owner = 0;
    std::vector<std::string> errors;
    int idles = 0;

    void Open() {
        ASSERT_TRUE(pty.Open());
        // Maps COM2 to the far end of the pseudo-terminal, so the driver opens it by port number
        // like a real port.
        ASSERT_TRUE(win::MapComPort(2, pty.SlaveName()));
        owner = vcl::AllocateHWnd([this](vcl::TMessage& m) { posted.push_back(m.Msg); });
        drv = std::make_unique<Driver>();
        drv->ownerHandle = owner;
        drv->machineData = &data;
        // Counts just the reports that say idle, so a test can tell a move reported once from one
        // reported twice.
        drv->FIdle = [this](void*, bool idle) { idles += idle ? 1 : 0; };
        drv->SetErrorNotify([this](void*, int32_t, const std::string&, const std::string& msg,
                                   const std::string&) { errors.push_back(msg); });
    }
    void TearDown() override {
        // The Escape state is global to the process; left set, it would end the sends of the next
        // test.
        vcl::SetEscapePressed(false);
        // The driver goes before its owner window, since it posts messages to that handle.
        drv.reset();
        vcl::DeallocateHWnd(owner);
    }
    // Everything queued has been sent and answered.
    bool Drained(int ms = 5000) {
        // An empty queue is not enough: a command being sent or waiting for its answer also counts
        // as unfinished.
        return WaitFor([this] { return drv->CommandFIFO.empty() && !drv->SendingCommand; }, ms);
    }
};

// ---- Router ---------------------------------------------------------------------------------------

struct Router : LinkRig<TControllerNexor> {
    peers::RouterSim sim{model};
    void SetUp() override {
        Open();
        // The simulated router must be running before Initialise, because the start-up commands
        // need its echoes and replies.
        sim.Start(pty);
        model.SetFeed(100000);
        // The 19200 passed here has no effect on the line, which the first test finds at 9600.
        ASSERT_TRUE(drv->Initialise(2, 19200, 1, false));
        ASSERT_TRUE(Drained());
    }
    void TearDown() override {
        // The driver is torn down while the router still answers; the simulation stops afterwards.
        LinkRig::TearDown();
        sim.Stop();
    }
    // Polls as the link does until the driver has reported the move's end.
    bool PollUntilIdle(int wanted) {
        // The end of a move is learned from status replies, so the condition itself calls GetPos
        // to keep them coming. The wanted number is the total since the fixture started, not since
        // this call.
        return WaitFor([&] {
            int32_t x, y, z, iv;
            drv->GetPos(x, y, z, iv);
            return idles >= wanted;
        });
    }
};

TEST_F(Router, OpensTheFixedLineAndSendsTheStartUpCommands) {
    EXPECT_EQ(drv->Comms->NewComport, "COM2");
    EXPECT_EQ(drv->Comms->BaudRate, ___9600);
    EXPECT_EQ(drv->Comms->Parity, Even);
    EXPECT_EQ(drv->Comms->DataBits, _7);
    EXPECT_EQ(drv->Comms->StopBits, _2);
    win::TSerialLine line;
    ASSERT_TRUE(drv->Comms->Port()->ReadLine(line));
    EXPECT_EQ(line.BaudRate, 9600u); // a pseudo-terminal keeps the rate and the stop bits only
    EXPECT_EQ(line.StopBits, win::TSerialStopBits::Two);
    EXPECT_EQ(sim.Lines(), (std::vector<std::string>{"xz?", "mode0", "lathe", "o", "S200"}));
    EXPECT_EQ(drv->GetVersionInfo(), "Nexor Router V1");
    // A port that is not there fails the start, told through the error event.
    TControllerNexor other;
    // Shares the fixture's error handler, so the message of the second driver lands in the same
    // list. COM60 is not mapped to anything.
    other.SetErrorNotify(drv->FErrorNotify);
    EXPECT_FALSE(other.Initialise(60, 9600, 2, false));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Could not open COM60");
    // The echo leads every reply as received.
    EXPECT_EQ(drv->LastReply, "S200ok");
}

TEST_F(Router, AMoveGoesOutOneByteAfterEachEchoAndEndsOnce) {
    // A slow echo makes sending ahead visible: a driver that did not wait for each echo would
    // leave BytesAhead above 0.
    sim.SetByteDelay(3);
    sim.ClearLog();
    drv->SetFeed(50);
    model.SetFeed(0); // the move's F sets the pace
    drv->Linear(100, 200, 300, 0, 1, false);
    ASSERT_TRUE(Drained());
    EXPECT_EQ(sim.Lines(), (std::vector<std::string>{"auto", "G01X100Y200Z300F50"}));
    // Eighteen characters and the closing carriage return make the nineteen bytes of the command
    // line.
    EXPECT_EQ(std::string("G01X100Y200Z300F50").size() + 1, 19u);
    EXPECT_EQ(sim.BytesAhead(), 0);
    // Drained means the command was answered, not that the move is over.
    EXPECT_FALSE(drv->Idle());
    sim.SetByteDelay(0);
    model.SetFeed(100000); // no need to watch it crawl
    ASSERT_TRUE(PollUntilIdle(1));
    EXPECT_TRUE(drv->Idle());
    int32_t x, y, z, iv = 7;
    ASSERT_TRUE(Drained());
    // GetPos hands back the position of the last reply and asks for a new one, so the fresh values
    // show up on a later call. The argument iv stays at 7 because the driver does not write to it.
    drv->GetPos(x, y, z, iv);
    ASSERT_TRUE(Drained());
    drv->GetPos(x, y, z, iv);
    EXPECT_EQ(std::make_tuple(x, y, z, iv), std::make_tuple(100, 200, 300, 7));
    // The polls made after the end must not report it a second time.
    EXPECT_EQ(idles, 1);
}

TEST_F(Router, AContourableMoveIsReportedAtTheFirstStatusReply) {
    // At 10 counts a second, 100000 counts take about 10000 seconds, so an idle report within the
    // wait cannot come from the move being finished.
    drv->SetFeed(10); // ten counts a second: it runs for a long time
    drv->Linear(100000, 0, 0, 0, 1, true);
    ASSERT_TRUE(Drained());
    ASSERT_TRUE(PollUntilIdle(1));
    EXPECT_FALSE(model.Idle());
    EXPECT_FALSE(drv->Idle()); // the reply said " G"
}

TEST(NexorStatus, ParsesAfterTheEchoAndIgnoresBrokenReplies) {
    struct Case {
        const char* reply;
        bool ok;
        int32_t x, y, z;
        const char* info;
    } cases[] = {
        {"xz?x1234y-56z78", true, 1234, -56, 78, ""},
        {"xz?x1234y-56z78 G", true, 1234, -56, 78, " G"},
        {"x1234y-56z78 go es", true, 1234, -56, 78, " go es"},
        {"xz?xAy1z2", false, 0, 0, 0, ""},
        {"xz?x99999999999y1z2", false, 0, 0, 0, ""},
        {"xz?ok", false, 0, 0, 0, ""},
        {"xz?", false, 0, 0, 0, ""},
    };
    // The echo is optional and the text after Z is kept with its leading space. A letter in place
    // of a number, a missing axis or a value beyond 32 bits, such as 99999999999, makes the whole
    // reply invalid; the fields are then not looked at.
    for (const Case& c : cases) {
        TNexorStatus s;
        ASSERT_EQ(ParseNexorStatus(c.reply, "xz?", s), c.ok) << c.reply;
        if (!c.ok) continue;
        EXPECT_EQ(std::make_tuple(s.X, s.Y, s.Z, s.Info), std::make_tuple(c.x, c.y, c.z, std::string(c.info)))
            << c.reply;
    }
}

TEST_F(Router, AnEmergencyStopIsResetOnlyWhenHomingIsAsked) {
    sim.SetEStopPressed(true);
    sim.ClearLog();
    int32_t x, y, z, iv;
    // Repeated polls during the stop must raise the flag without ever sending a reset.
    for (int i = 0; i < 5; ++i) {
        drv->GetPos(x, y, z, iv);
        ASSERT_TRUE(Drained());
    }
    EXPECT_TRUE(drv->GetStopFlag());
    EXPECT_EQ(Count(sim.Lines(), "reset"), 0);
    sim.SetEStopPressed(false);
    sim.ClearLog();
    drv->XHomePos = 1234;
    drv->Home(0, 2);
    ASSERT_TRUE(Drained());
    // The reset goes out in manual mode and is followed by a status query before the axis is
    // parked. XHomePos then becomes the new X value: 1234 gives xdX1234.
    EXPECT_EQ(sim.Lines(), (std::vector<std::string>{"man", "reset", "xz?", "park-x", "xdX1234"}));
    EXPECT_FALSE(drv->GetStopFlag());
    sim.ClearLog();
    drv->GetPos(x, y, z, iv);
    ASSERT_TRUE(Drained());
    drv->GetPos(x, y, z, iv);
    ASSERT_TRUE(Drained());
    // The poll waits while two commands do.
    EXPECT_EQ(sim.Lines(), (std::vector<std::string>{"mode0", "lathe", "xz?"}));
    // The value returned here comes from the xz? answered before this call.
    drv->GetPos(x, y, z, iv);
    EXPECT_EQ(x, 1234);
}

TEST_F(Router, ArcsAreNudgedAndOnlyTheXYPlaneGoes) {
    drv->SetFeed(5000);
    sim.ClearLog();
    // An angle of 360 ends where it starts, and the end point goes out as X1001 instead of 1000.
    // The angle of -90 gives G03 and moves Y from 2000 to 1999. The centre 10, 20 appears
    // crosswise, as I20 and K10.
    drv->Arc(1000, 2000, 0, 10, 20, 0, 500, 360, false, 17, 1);
    drv->Arc(1000, 2000, 0, 10, 20, 0, 500, -90, false, 17, 1);
    drv->Arc(1000, 2000, 0, 10, 20, 0, 500, 90, false, 18, 1);
    ASSERT_TRUE(Drained());
    // A single auto covers both arcs, because the mode command is not repeated while the mode
    // stays the same.
    EXPECT_EQ(sim.Lines(), (std::vector<std::string>{"auto", "G02X1001Y2000I20K10R500F5000",
                                                     "G03X1000Y1999I20K10R500F5000"}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("XY plane"), std::string::npos);
}

TEST_F(Router, LocationTwoSwitchesTheModeAndEighteenRunsTheMCode) {
    sim.ClearLog();
    drv->WriteComms(2, 2.0);
    // Writing the same mode again sends nothing, so three writes give two commands.
    drv->WriteComms(2, 2.0);
    drv->WriteComms(2, 0.0);
    ASSERT_TRUE(Drained());
    EXPECT_EQ(sim.Lines(), (std::vector<std::string>{"auto", "man"}));

    data.MCodes[8].code = 8;
    // Code 3 goes out although its table entry is 0, and it takes the current speed with it: M03
    // S12000. Code 30 is sent as M05.
    data.MCodes[3].code = 0;
    drv->currentSpeed = 12000;
    EXPECT_EQ(drv->ReadComms(1), 0);
    // Location 1 acts as the busy mark: it reads 18 from this write until the reply arrives, then
    // 0 again.
    drv->WriteComms(18, 8);
    EXPECT_EQ(drv->ReadComms(1), 18); // until the controller has answered
    ASSERT_TRUE(Drained());
    EXPECT_EQ(drv->ReadComms(1), 0);
    drv->WriteComms(18, 3);
    drv->WriteComms(18, 30);
    ASSERT_TRUE(Drained());
    EXPECT_EQ(sim.MLines(), (std::vector<std::string>{"M08", "M03 S12000", "M05"}));
    // Code 200 is refused with an error that names it.
    drv->WriteComms(18, 200);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("M200"), std::string::npos);
}

TEST_F(Router, SilenceOrEscapeEndsASendWithAnError) {
    drv->AnswerTimeout = 300;
    sim.SetSilent(true);
    // Two commands are queued on a silent line. When the first gets no echo the second is dropped
    // with it, and the dropped move must not be reported as finished.
    drv->Stop();
    drv->Linear(1, 2, 3, 0, 1, false);
    ASSERT_TRUE(WaitFor([&] { return !errors.empty(); }));
    EXPECT_NE(errors[0].find("No echo"), std::string::npos);
    EXPECT_TRUE(drv->CommandFIFO.empty());
    EXPECT_EQ(idles, 0);

    sim.SetSilent(false);
    // Now the echo comes but the reply does not. The answer timeout of 60 seconds is far longer
    // than the 5 seconds of WaitFor, so the wait can end in time only through Escape.
    sim.SetNoReply(true);
    drv->AnswerTimeout = 60000;
    drv->Stop();
    // The send waits inside this thread's event processing: the key comes from outside.
    std::thread operatorHand([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        vcl::SetEscapePressed(true);
    });
    ASSERT_TRUE(WaitFor([&] { return errors.size() == 2; }));
    operatorHand.join();
    vcl::SetEscapePressed(false);
    EXPECT_NE(errors[1].find("Escape"), std::string::npos);
    EXPECT_EQ(idles, 0);
}

TEST_F(Router, SplitAndLateBytesMakeOneReply) {
    // The simulation is stopped so that it does not compete with the thread below for the bytes.
    sim.Stop();
    // The controller end by hand: echoes as they come, then the reply in pieces with pauses.
    std::thread controller([this] {
        std::string line;
        uint8_t b;
        while (line.find('\r') == std::string::npos) {
            // A read that brings nothing within its limit ends the thread, so the join below
            // cannot hang on a driver that stopped sending.
            if (pty.Read(&b, 1, 2000) != 1) return;
            line += static_cast<char>(b);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Each byte has to be echoed, since the driver holds the next one back until its echo
            // has come.
            pty.Write(&b, 1);
        }
        // The cuts fall inside the X value and between the letter Z's field and the one before it:
        // x12 and 3y-4 must join to X 123 and Y -4. The last byte, 0x11, closes the reply and is
        // not kept in LastReply.
        for (const char* piece : {"x12", "3y-4", "z5 G", "\x11"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            pty.WriteText(piece);
        }
    });
    int32_t x, y, z, iv;
    drv->GetPos(x, y, z, iv);
    ASSERT_TRUE(Drained());
    controller.join();
    EXPECT_EQ(drv->LastReply, "xz?x123y-4z5 G");
    EXPECT_EQ(std::make_tuple(drv->CurrentX, drv->CurrentY, drv->CurrentZ), std::make_tuple(123, -4, 5));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Router, AHungUpLinePostsTheLossOnceAndEndsTheWaits) {
    sim.SetNoReply(true);
    // With a timeout this long, the lost line is what ends the wait, not the clock.
    drv->AnswerTimeout = 60000;
    drv->Stop();
    std::thread unplug([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sim.Stop();
        // Closes the line from another thread while the driver waits inside message processing on
        // the main one.
        pty.Close();
    });
    ASSERT_TRUE(WaitFor([&] { return std::count(posted.begin(), posted.end(), vcl::WM_USER + 4) == 1; }));
    unplug.join();
    EXPECT_FALSE(drv->SendingCommand);
    ASSERT_TRUE(WaitFor([&] { return std::count(posted.begin(), posted.end(), vcl::WM_USER + 4) == 1; }));
    // After the loss, homing neither waits for the axis nor queues a command.
    drv->Home(1, 1); // returns at once
    EXPECT_TRUE(drv->CommandFIFO.empty());
    EXPECT_EQ(errors, (std::vector<std::string>{"Connection to the machine lost"}));
}

} // namespace

// ---- FIFO Mint ------------------------------------------------------------------------------------

namespace {

peers::TMintSimConfig FifoCard() {
    peers::TMintSimConfig c;
    c.DataLength = false;
    c.HostMode = true; // the program runs from power-up
    return c;
}

struct Fifo : LinkRig<TControllerLowLevelNew> {
    std::unique_ptr<peers::MintSerialSim> sim;
    void SetUp() override {
        Open();
        sim = std::make_unique<peers::MintSerialSim>(model, FifoCard());
        sim->Start(pty);
        model.SetFeed(100000);
        model.SetRapidFeed(100000);
        // As with the router, the rate passed in is not used: the line opens at 19200 whatever the
        // 9600 here says.
        ASSERT_TRUE(drv->Initialise(2, 9600, 1, false));
        ASSERT_TRUE(Drained());
    }
    void TearDown() override {
        LinkRig::TearDown();
        sim->Stop();
    }
    bool Accepted(const std::string& entry) const {
        // Keeps one copy of the list, so both iterators of the search belong to the same vector.
        const auto a = sim->Accepted();
        return std::find(a.begin(), a.end(), entry) != a.end();
    }
    void Poll() {
        int32_t x, y, z, iv;
        drv->GetPos(x, y, z, iv);
        // The result is dropped on purpose of the callers' own checks: a poll that was not
        // answered shows up there as a missing value or report.
        Drained();
    }
};

} // namespace

TEST_F(Fifo, OpensTheFixedLineAndAsksForTheStatus) {
    EXPECT_EQ(drv->Comms->BaudRate, __19200);
    EXPECT_EQ(drv->Comms->Parity, None);
    EXPECT_EQ(drv->Comms->DataBits, _8);
    EXPECT_EQ(drv->Comms->StopBits, _2);
    win::TSerialLine line;
    ASSERT_TRUE(drv->Comms->Port()->ReadLine(line));
    EXPECT_EQ(line.BaudRate, 19200u);
    // The status query is framed by EOT and ENQ and carries no checksum, unlike the commands that
    // end in ETX.
    EXPECT_EQ(sim->Frames(), (std::vector<std::string>{"\x04zz6\x05"}));
    EXPECT_EQ(drv->LastReply.substr(0, 3), "\x02zz");
    EXPECT_EQ(std::make_tuple(drv->CurrentX, drv->CurrentY, drv->CurrentZ), std::make_tuple(0, 0, 0));
    EXPECT_EQ(drv->GetVersionInfo(), "New Lowlevel V1");
}

TEST_F(Fifo, FramesCarryTheirChecksums) {
    sim->SetSilent(true); // the frames stay in the queue to be looked at
    drv->Stop();
    drv->LinearJog(2, -500);
    ASSERT_GE(drv->CommandFIFO.size(), 1u);
    const std::vector<std::string> queued(drv->CommandFIFO.begin(), drv->CommandFIFO.end());
    // The last character is the XOR of all bytes before it, EOT and ETX included: 04, 53, 54, 36
    // and 03 give 36, the character 6. It stands in a literal of its own because "\x036" would be
    // read as one hex escape. The jog frame works out to 21 in the same way.
    EXPECT_EQ(queued[0], std::string("\x04ST6\x03") + "6");
    EXPECT_EQ(queued.back(), std::string("\x04MA2-500\x03") + "\x21");
    const size_t before = drv->CommandFIFO.size();
    int32_t x, y, z, iv;
    drv->GetPos(x, y, z, iv); // nothing is added to a queue that still holds frames
    EXPECT_LE(drv->CommandFIFO.size(), before);
    EXPECT_EQ(std::count(drv->CommandFIFO.begin(), drv->CommandFIFO.end(), std::string("\x04zz6\x05")), 0);
}

TEST_F(Fifo, ABusyMoveIsReportedOnceWhenAllAxesStop) {
    // At 20000 counts a second the 4000 counts take about 0.2 seconds, long enough for some status
    // replies to say busy.
    model.SetFeed(20000);
    drv->Linear(4000, 0, 0, 0, 1, false);
    ASSERT_TRUE(Drained());
    ASSERT_TRUE(WaitFor([&] {
        Poll();
        return idles > 0;
    }));
    EXPECT_TRUE(model.Idle());
    for (int i = 0; i < 5; ++i)
        Poll();
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(drv->CurrentX, 4000);
    EXPECT_TRUE(drv->Idle());
}

TEST_F(Fifo, AMoveOverBeforeAnyBusyReplyIsStillReported) {
    drv->Rapid(3, 0, 0, 0, 1, false); // done long before the next status reply
    ASSERT_TRUE(Drained());
    // The move of 3 counts is over before the first poll, so no reply ever shows it busy. The
    // driver must still report its end, and do so once.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Poll();
    EXPECT_EQ(idles, 1);
    Poll();
    EXPECT_EQ(idles, 1);
}

TEST_F(Fifo, FeedsArcsAndMCodesGoAsMintWords) {
    drv->SetFeed(50);
    drv->Arc(100, 0, 0, 50, 0, 0, 50, 90, false, 17, 1);
    drv->Arc(100, 0, 0, 50, 0, 0, 50, 90, false, 19, 1);
    drv->WriteComms(18, 8);
    EXPECT_EQ(drv->ReadComms(1), 18);
    ASSERT_TRUE(Drained());
    EXPECT_EQ(drv->ReadComms(1), 0);
    EXPECT_TRUE(Accepted("MB 6 03,50"));
    // The sign of the angle is turned round on the way: 90 is sent as -90.0, after the centre 50,0
    // relative to the start.
    EXPECT_TRUE(Accepted("CA 3 50,0,-90.0"));
    EXPECT_TRUE(Accepted("MB 6 18,8"));
    // The M code takes two writes, its number to location 18 and then 18 to location 1, which is
    // why ReadComms(1) shows 18 until the queue is answered.
    EXPECT_TRUE(Accepted("MB 6 01,18"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("XY plane"), std::string::npos);
}

TEST_F(Fifo, TheStopFlagOfTheStatusBytesIsTheEmergencyStop) {
    model.SetStopFlag(true);
    Poll();
    drv->Stop();
    ASSERT_TRUE(Drained());
    EXPECT_TRUE(drv->GetStopFlag());
    model.SetStopFlag(false);
    // The flag comes from the card's answers, so a change in the model reaches the driver only
    // after another exchange; this Stop provides it.
    drv->Stop();
    ASSERT_TRUE(Drained());
    EXPECT_FALSE(drv->GetStopFlag());
}

TEST_F(Fifo, AStatusByteInsideAReplyLeavesItWholeAndSplitBytesJoin) {
    sim->Stop();
    std::thread controller([this] {
        uint8_t b = 0;
        while (b != MINT_ENQ)
            if (pty.Read(&b, 1, 2000) != 1) return;
        // The byte 0x84 arrives between the second and third values and must be taken out without
        // breaking the reply, which still reads 1, 2, 3. The one character after ETX comes in a
        // piece of its own, so the driver has to wait for it too.
        for (const char* piece : {"\x02zz1,2", "\x84", ",3,1,1", ",1,0,0,0\x03", "x"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            pty.WriteText(piece);
        }
    });
    int32_t x, y, z, iv;
    drv->GetPos(x, y, z, iv);
    ASSERT_TRUE(Drained());
    controller.join();
    EXPECT_EQ(std::make_tuple(drv->CurrentX, drv->CurrentY, drv->CurrentZ), std::make_tuple(1, 2, 3));
    EXPECT_TRUE(drv->Idle());
    EXPECT_TRUE(errors.empty());
}

TEST_F(Fifo, SilenceTimesOutWithTheDriversTexts) {
    sim->SetSilent(true);
    drv->Stop();
    // The second frame has no timeout of its own: it is dropped when the first fails, so a single
    // error is reported.
    drv->Stop();
    ASSERT_TRUE(WaitFor([&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0], "Could not find a Morvane machine");
    EXPECT_TRUE(Drained());
    EXPECT_EQ(errors.size(), 1u); // the second frame went with the first
    EXPECT_EQ(idles, 0);
}

TEST_F(Fifo, DestructionDropsOneQueuedFramePerTick) {
    sim->ClearLog();
    // With the timer off, the six frames stay in the queue and none is sent before the destructor
    // runs.
    drv->FIFOTimer->SetEnabled(false);
    for (int i = 0; i < 6; ++i)
        drv->Stop();
    drv->FIFOTimer->SetEnabled(true);
    const auto start = std::chrono::steady_clock::now();
    // Destruction blocks until the queue is empty, and it needs the timer running to get there,
    // hence the switch back on just before.
    drv.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    // Six frames dropped one per tick span at least five intervals, counted here as 45 ms each:
    // 225 ms in all.
    EXPECT_GE(took, std::chrono::milliseconds(5 * 45));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The frames were thrown away, not sent: the card received nothing since the log was cleared.
    EXPECT_TRUE(sim->Frames().empty());
}

TEST_F(Fifo, AHungUpLinePostsTheLossOnce) {
    sim->Stop();
    // The line is already gone before anything is queued, so the loss must be noticed by the
    // driver's attempt to use it.
    pty.Close();
    drv->Stop();
    ASSERT_TRUE(WaitFor([&] { return std::count(posted.begin(), posted.end(), vcl::WM_USER + 4) == 1; }));
    drv->Home(0, 1); // returns at once
    EXPECT_TRUE(drv->CommandFIFO.empty());
    EXPECT_EQ(errors, (std::vector<std::string>{"Connection to the machine lost"}));
}

TEST(LowLevelNewStatus, FieldsKeepDigitsAndMissingOnesReadNotGiven) {
    // A field counts only when it is a whole integer: -12 is taken, while "34." and "x" give the
    // marker 9999999. The bad fields do not shift the ones after them, so the three idle flags are
    // still read from their places.
    const TLowLevelNewStatus s = ParseLowLevelNewStatus("\x02zz-12,34.,x,1,1,1,0,1,0\x03q");
    EXPECT_EQ(s.X, -12);
    EXPECT_EQ(s.Y, 9999999); // "34." is no integer
    EXPECT_EQ(s.Z, 9999999);
    EXPECT_TRUE(s.XIdle && s.YIdle && s.ZIdle);
    EXPECT_TRUE(s.Pending);
    const TLowLevelNewStatus e = ParseLowLevelNewStatus("");
    EXPECT_EQ(e.X, 9999999);
    // An empty reply must not look like a machine standing at zero: the position is the marker and
    // the axis is not idle.
    EXPECT_FALSE(e.XIdle);
}

// A port another program holds (the pseudo-terminal opened and locked first): the open fails and is
// told once. The core stops the cycle on that report, and while its box is up the pump keeps ticking:
// the stop queues nothing and nothing is sent to the port that never opened.
template <class Driver> void ThePortOfAnotherProgramIsToldOnce() {
    win::TPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    ASSERT_TRUE(win::MapComPort(7, pty.SlaveName()));
    win::TSerialPort holder;
    // This handle stays open for the whole test, which is what makes the driver's own open fail.
    ASSERT_TRUE(holder.Open(pty.SlaveName()));
    Driver drv;
    std::vector<std::string> errors;
    int ticks = 0;
    // The original handler is kept and called from the wrapper, so the pump does its usual work
    // while the ticks are counted.
    auto pump = drv.FIFOTimer->OnTimer;
    drv.FIFOTimer->OnTimer = [&](void* sender) {
        pump(sender);
        ++ticks;
    };
    drv.SetErrorNotify([&](void*, int32_t, const std::string&, const std::string& msg, const std::string&) {
        errors.push_back(msg);
        // The steps below run for the first report alone; a second one is recorded for the count
        // and does not start another nested wait.
        if (errors.size() > 1) return;
        drv.Stop();
        EXPECT_TRUE(drv.CommandFIFO.empty());
        const int seen = ticks;
        // Waits inside the error handler, so three more ticks run while Initialise has not yet
        // returned, as they would with a message box open.
        EXPECT_TRUE(WaitFor([&] { return ticks >= seen + 3; }, 60000));
    });
    EXPECT_FALSE(drv.Initialise(7, 9600, 2, false));
    EXPECT_EQ(errors, (std::vector<std::string>{"Could not open COM7"}));
    EXPECT_TRUE(drv.CommandFIFO.empty());
    EXPECT_FALSE(drv.Comms->Opened());
    // Once Initialise has failed, later commands must stay without effect: Stop and Home queue
    // nothing, Home does not wait, and the error count stays at 1.
    drv.Stop();
    EXPECT_TRUE(drv.CommandFIFO.empty());
    drv.Home(0, 1); // nothing to wait for on a port that never opened
    EXPECT_TRUE(drv.CommandFIFO.empty());
    EXPECT_EQ(errors.size(), 1u);
}

TEST(PortOfAnotherProgram, RouterToldOnceNothingQueued) {
    ThePortOfAnotherProgramIsToldOnce<TControllerNexor>();
}

TEST(PortOfAnotherProgram, FifoMintToldOnceNothingQueued) {
    ThePortOfAnotherProgramIsToldOnce<TControllerLowLevelNew>();
}
