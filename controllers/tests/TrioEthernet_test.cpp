/*
 * Tests the Ethernet Trio driver, its move thread and its program updater against the simulated
 * controller held by TrioRig. A move goes from the driver into the thread's queue; the thread
 * writes it as a row into the controller's table from cell 1000 on, reads it back and then
 * publishes it by raising the write index. The controller's progress comes back through the read
 * index and through cell 200, the count of completed moves. Other threads do much of this, so
 * tests await results with WaitFor and pump the message queue before counting posted messages. The
 * last test runs the simulator as a separate process.
 */
#include "controllers/ControllerTrioMotion.h"
#include "controllers/TrioThread.h"
#include "controllers/TrioUpdateProgress.h"
#include "platform/app/Application.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/devices/TrioLine.h"
#include "platform/testing/ScriptedDialogs.h"
#include "support/TrioRig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using cvtest::TrioRig;
constexpr vcl::UINT WM_IDLE = vcl::WM_USER + 1;
constexpr vcl::UINT WM_LINKLOST = vcl::WM_USER + 4;

std::vector<double> Cells(const TrioRig& rig, int from, int count) {
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        v.push_back(rig.Sim->Table(from + i));
    return v;
}

// The number of values of a "SETTABLE start v..." request and its start.
std::pair<int, int> TableWrite(const std::string& line) {
    // The first number is the start cell and the rest are values, so "SETTABLE 1000 0 7 8 9 0"
    // gives {1000, 5}. Pass only lines that carry at least a start cell, because Numbers is
    // dereferenced and indexed without a check.
    const auto q = dev::trioline::ParseRequest(line);
    return {static_cast<int>((*q.Numbers)[0]), static_cast<int>(q.Numbers->size()) - 1};
}

// ---- The move thread ------------------------------------------------------------------------------

struct TrioThreadTest : ::testing::Test {
    TrioRig rig;
    // Starts suspended, so a test can fill the queue before Resume and the batch sizes do not
    // depend on timing. It is declared after rig and therefore destroyed first, while the
    // simulator it talks to still exists.
    TTrioThread thread{true};
    void SetUp() override {
        rig.Sim->SetConsumption(0); // the rows stay as written
        ASSERT_TRUE(thread.openTrio(rig.Address()));
    }
    std::vector<std::pair<int, int>> AreaWrites() const {
        std::vector<std::pair<int, int>> w;
        // Writes below the move area, such as those of the index cells, are left out, so what
        // remains is the batches of rows in the order they were sent.
        for (const auto& line : rig.Requests("SETTABLE "))
            if (TableWrite(line).first >= TrioMoveAreaCell) w.push_back(TableWrite(line));
        return w;
    }
};

// A plain move takes five cells: a 0 and four coordinates. Twenty moves make 100 cells, sent as 16
// * 5 = 80 from cell 1000 and 4 * 5 = 20 from cell 1080. The write index counts cells from 1000,
// so it ends at 100, and the twentieth row starts at 1000 + 19 * 5 = 1095.
TEST_F(TrioThreadTest, TwentyMovesGoAsBatchesOfSixteenAndFour) {
    for (int i = 1; i <= 20; ++i)
        thread.addMove(i * 10, i * 20, -i, 0);
    thread.Resume();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Sim->Table(TrioWriteIndexCell) == 100; }));
    const std::vector<std::pair<int, int>> expected = {{1000, 80}, {1080, 20}};
    EXPECT_EQ(AreaWrites(), expected);
    EXPECT_EQ(Cells(rig, 1000, 5), (std::vector<double>{0, 10, 20, -1, 0}));
    EXPECT_EQ(Cells(rig, 1095, 5), (std::vector<double>{0, 200, 400, -20, 0}));
}

// Rows differ in length: a speed takes 2 cells, a move 5 and an arc 7, so the index ends at 2 + 5
// + 7 + 5 + 7 + 7 = 33. Arc rows hold the end and centre as offsets from the previous end, which
// the thread has to track while queueing. The first arc ends at 1500 - 1000 = 500 and -40 + 50 =
// 10, with its centre at 250 and 0.
TEST_F(TrioThreadTest, MixedBatchAndArcsRelativeToTheLastEnd) {
    thread.addNewSpeed(250);
    thread.addMove(1000, 2000, -50, 0);
    thread.addArc(1500, -40, 1250, -50, 1, axXZ); // from x 1000, z -50
    thread.addMove(1000, 2000, 0, 0);
    thread.addArc(1100, 2100, 1000, 2100, 0, axXY); // from (1000, 2000)
    thread.addArc(1200, 2000, 1200, 2100, 1, axXY); // from the first arc's end
    thread.Resume();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Sim->Table(TrioWriteIndexCell) == 33; }));
    EXPECT_EQ(Cells(rig, 1000, 14),
              (std::vector<double>{10, 250, 0, 1000, 2000, -50, 0, 4, 500, 10, 250, 0, 1, 1}));
    EXPECT_EQ(Cells(rig, 1019, 7), (std::vector<double>{2, 100, 100, 0, 100, 0, 0}));
    EXPECT_EQ(Cells(rig, 1026, 7), (std::vector<double>{2, 100, -100, 100, 0, 1, 0}));
}

// A batch is published only once its read-back matches. The repeat therefore goes to the same
// cells (three moves, 15 cells from 1000) and the index does not move in between, so the
// controller is not pointed at rows that failed the comparison.
TEST_F(TrioThreadTest, AReadBackMismatchIsWrittenAgainInPlace) {
    rig.Sim->CorruptReadBacks(1);
    for (int i = 0; i < 3; ++i)
        thread.addMove(i, i, i, 0);
    thread.Resume();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Sim->Table(TrioWriteIndexCell) == 15; }));
    const std::vector<std::pair<int, int>> expected = {{1000, 15}, {1000, 15}};
    EXPECT_EQ(AreaWrites(), expected);
    // The index was written once, after the matching read-back.
    EXPECT_EQ(rig.Requests("SETTABLE 999 15").size(), 1u);
}

// After MaxWriteAttempts failed comparisons the thread gives up, reports the lost link and ends.
// The write index must still be 0, so the unconfirmed row is not offered to the controller.
TEST_F(TrioThreadTest, AReadBackThatNeverMatchesLosesTheLink) {
    rig.Sim->CorruptReadBacks(1000);
    bool lost = false;
    thread.OnLinkLost = [&] { lost = true; };
    thread.addMove(1, 2, 3, 0);
    thread.Resume();
    ASSERT_TRUE(rig.WaitFor([&] { return lost && thread.Finished(); }));
    EXPECT_EQ(AreaWrites().size(), static_cast<size_t>(TTrioThread::MaxWriteAttempts));
    EXPECT_EQ(rig.Sim->Table(TrioWriteIndexCell), 0);
}

// Equal indexes of 40 stand for a controller that has caught up partway through the area. The
// purge clears the queue and sets both cells to 0 before it returns, which is why they are checked
// without waiting. The next row then goes to cell 1000 and not to 1040.
TEST_F(TrioThreadTest, AStopEmptiesTheQueueAndTheNextMovesStartAtCell1000) {
    rig.Sim->SetTable(TrioWriteIndexCell, 40);
    rig.Sim->SetTable(TrioReadIndexCell, 40);
    for (int i = 0; i < 10; ++i)
        thread.addMove(i, 0, 0, 0);
    thread.purgeMoves();
    EXPECT_EQ(thread.QueueLength(), 0u);
    EXPECT_EQ(rig.Sim->Table(TrioWriteIndexCell), 0);
    EXPECT_EQ(rig.Sim->Table(TrioReadIndexCell), 0);
    thread.addMove(7, 8, 9, 0);
    thread.Resume();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Sim->Table(TrioWriteIndexCell) == 5; }));
    const std::vector<std::pair<int, int>> expected = {{1000, 5}};
    EXPECT_EQ(AreaWrites(), expected);
    EXPECT_EQ(Cells(rig, 1000, 5), (std::vector<double>{0, 7, 8, 9, 0}));
}

// Four moves take the index from 499990 to 500010, past the point where the thread wants to start
// again at cell 1000. It may do so only when the read index has caught up, because resetting
// earlier would discard rows not yet run. With consumption at 0 no rapid stop may appear; once
// rows are consumed, the stop and both resets follow.
TEST_F(TrioThreadTest, TheWrapWaitsForTheControllerThenResetsBothIndexes) {
    rig.Sim->SetTable(TrioWriteIndexCell, 499990);
    rig.Sim->SetTable(TrioReadIndexCell, 499990);
    for (int i = 1; i <= 4; ++i)
        thread.addMove(i * 100, 0, 0, 0);
    thread.Resume();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Sim->Table(TrioWriteIndexCell) == 500010; }));
    EXPECT_TRUE(rig.Requests("RUN RAPIDSTOP").empty()); // nothing consumed yet
    rig.Sim->SetConsumption(-1);
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.Requests("RUN RAPIDSTOP(2)").empty(); }));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Sim->Table(TrioReadIndexCell) == 0; }));
    EXPECT_EQ(rig.Sim->Table(TrioWriteIndexCell), 0);
    EXPECT_GE(rig.Sim->Table(200), 4); // every move had ended before the rapid stop
    EXPECT_EQ(std::lround(rig.Model.Position()[0]), 400);
    thread.addMove(5, 5, 5, 0);
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Sim->Table(TrioWriteIndexCell) == 5; }));
    EXPECT_EQ(TableWrite(rig.Requests("SETTABLE 1000 ").back()).second, 5);
}

TEST_F(TrioThreadTest, TheThreadEndsWithTheLinkAndPollsPositions) {
    rig.Model.SetPosition({1200, -300, 45, 0});
    thread.Resume();
    ASSERT_TRUE(rig.WaitFor([&] { return thread.posX == 1200 && thread.posY == -300 && thread.posZ == 45; }));
    rig.Sim->DropLinks();
    EXPECT_TRUE(rig.WaitFor([&] { return thread.Finished(); }));
}

// ---- The driver -----------------------------------------------------------------------------------

struct TrioDriverTest : ::testing::Test {
    TrioRig rig;
    // Held by pointer so that a test can destroy the driver itself. It is declared after rig, so
    // it is also destroyed before the simulator.
    std::unique_ptr<TControllerTrioMotion> d = std::make_unique<TControllerTrioMotion>();
    void SetUp() override {
        rig.Attach(*d);
        d->ControllerAddress = rig.Address();
    }
    void TearDown() override {
        if (d) d->DeInitialise(0, 0);
    }
    void Connect() {
        ASSERT_TRUE(d->Initialise(0, 0, 0, false));
        // Drops the requests of the connection set-up, so a test sees only what its own calls
        // send.
        rig.Sim->ClearLog();
    }
};

// The serial number is read from VR 10 onwards, one character code per variable. The expected
// cells are compared as an ordered list, so adding, removing or moving a set-up write in the
// driver means changing this list too.
TEST_F(TrioDriverTest, ACurrentProgramConnectsWithTheSetUpWritesInOrder) {
    rig.Model.SetIdentity(idUnknown, "");
    rig.Sim->SetVR(2, 3);
    const std::string serial = "TR1234";
    for (size_t i = 0; i < serial.size(); ++i)
        rig.Sim->SetVR(10 + static_cast<int>(i), serial[i]);
    ASSERT_TRUE(d->Initialise(0, 0, 0, false));
    std::vector<int> written;
    for (const auto& line : rig.Requests("SETTABLE "))
        written.push_back(TableWrite(line).first);
    const std::vector<int> setUp = {42, 43, 44, 45, 46, 47, 72, 1,   14, 15,
                                    35, 39, 71, 91, 92, 93, 94, 200, 119};
    std::vector<int> seen;
    for (int cell : written)
        if (cell < 256) seen.push_back(cell);
    EXPECT_EQ(seen, setUp);
    EXPECT_EQ(rig.Sim->Table(42), 50000);
    EXPECT_EQ(rig.Sim->Table(47), -12000);
    EXPECT_EQ(rig.Sim->Table(14), 10000);
    EXPECT_EQ(rig.Sim->Table(119), 1);
    EXPECT_EQ(d->MachSNO, serial);
    EXPECT_TRUE(d->trioControlThread->Suspended() == false);
}

// The simulated controller powers up with its override knobs at 100 %, which is what the driver shows.
TEST_F(TrioDriverTest, TheOverridesOfAControllerJustStartedAreAHundredPerCent) {
    Connect();
    EXPECT_EQ(d->GetMFO(), 100);
    EXPECT_EQ(d->GetMSO(), 100);
}

// VR 0 holds the program version and table cell 100 shows whether the program has started, so zero
// in both looks like a controller without a program. Accepting the dialog must lead to one loader
// pass, version 12 in VR 0 and MAIN set to run by itself.
TEST_F(TrioDriverTest, ABlankControllerIsUpdatedOnOK) {
    rig.Sim->SetVR(0, 0);
    rig.Sim->SetTable(100, 0);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("The code on the machine needs to be updated.", vcl::mrOk).Message("Update Complete");
    ASSERT_TRUE(d->Initialise(0, 0, 0, false));
    EXPECT_EQ(rig.Sim->VR(0), 12);
    EXPECT_TRUE(rig.Sim->ProgramStarted());
    EXPECT_EQ(rig.Sim->LoaderPasses(), 1);
    EXPECT_FALSE(rig.Requests("EXECUTE RUNTYPE \"MAIN\", 1, 0").empty());
}

// Cancel skips the update but does not fail the connection: Initialise still returns true, with no
// loader pass and version 11 left in place.
TEST_F(TrioDriverTest, AnOlderProgramNamesBothVersionsAndCancelConnects) {
    rig.Sim->SetVR(0, 11);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message(
        "The code in this installation is V12 and the code on the machine is V11. The machine will now "
        "be updated.",
        vcl::mrCancel);
    ASSERT_TRUE(d->Initialise(0, 0, 0, false));
    EXPECT_EQ(rig.Sim->LoaderPasses(), 0);
    EXPECT_EQ(rig.Sim->VR(0), 11);
}

TEST_F(TrioDriverTest, AMissingOrBadVersionFileFailsNamingIt) {
    // An empty file and one without a number have to fail alike, with exactly one error each; the
    // list is cleared per case so the count is not carried over.
    for (const char* text : {"", "twelve"}) {
        rig.WriteVersionFile(text);
        rig.Errors.clear();
        EXPECT_FALSE(d->Initialise(0, 0, 0, false)) << text;
        ASSERT_EQ(rig.Errors.size(), 1u);
        EXPECT_NE(rig.Errors[0].find("triocode/version.txt"), std::string::npos);
    }
}

TEST_F(TrioDriverTest, NoControllerFailsWithinTheOpenTime) {
    d->ControllerAddress = "127.0.0.1:1";
    EXPECT_FALSE(d->Initialise(0, 0, 0, false));
}

TEST_F(TrioDriverTest, CommandLocationsAndEvents) {
    Connect();
    d->WriteComms(18, 5);
    d->WriteComms(19, 0);
    d->WriteComms(3, 1500);
    // Of the three writes, only the first is followed by its own location number in cell 1. The
    // exact list also catches an extra or reordered request.
    EXPECT_EQ(rig.Requests("SETTABLE "), (std::vector<std::string>{"SETTABLE 18 5", "SETTABLE 1 18",
                                                                   "SETTABLE 19 0", "SETTABLE 3 1500"}));
    rig.Model.SetComms(5, 300);
    rig.Model.SetComms(37, 1);
    // The driver learns of both values by polling, so they are awaited together before the stop
    // flag is relied on below.
    ASSERT_TRUE(rig.WaitFor([&] { return d->GetStopFlag() && d->GetMFO() == 44; }));
    EXPECT_EQ(rig.Sim->Table(108), 0);
    // Under an emergency stop moves are dropped without a report.
    rig.Posted.clear();
    d->Linear(100, 0, 0, 0, 1, false);
    // Both counts are unsigned, so a sum of 0 means the move is neither waiting in the queue nor
    // written to the controller.
    EXPECT_EQ(d->trioControlThread->QueueLength() + rig.Requests("SETTABLE 1000").size(), 0u);
    vcl::ProcessMessages();
    EXPECT_EQ(rig.Count(WM_IDLE), 0);
}

TEST_F(TrioDriverTest, MovesRunOnTheControllerAndReportIdle) {
    Connect();
    // With turbo off the call returns only after the move has ended, so the model's position can
    // be checked straight away. The idle report is posted, not called directly, and needs the pump
    // first.
    d->Linear(1000, 500, -200, 0, 1, false);
    vcl::ProcessMessages();
    EXPECT_EQ(rig.Count(WM_IDLE), 1);
    EXPECT_EQ(rig.Model.Position()[0], 1000);
    ASSERT_TRUE(rig.WaitFor([&] { return d->trioControlThread->posX == 1000; }));
    // A rapid down to z 0 goes across at the current height first; it is reported at its end.
    d->Rapid(3000, 4000, 0, 0, 2, false);
    const auto rapids = rig.Requests("SETTABLE 10");
    ASSERT_FALSE(rapids.empty());
    // Two rows go out in one request. The first keeps x 1000 and y 500 and brings z from -200 to
    // 0; the second goes across to 3000, 4000 at z 0. They start at 1005 because the earlier move
    // filled cells 1000 to 1004.
    EXPECT_EQ(rapids.back(), "SETTABLE 1005 1 1000 500 0 0 1 3000 4000 0 0");
    EXPECT_EQ(rig.Model.Position()[1], 4000);
    // An XZ arc's row is relative to the last end.
    d->TurboOn(true);
    // In turbo mode the call does not wait for the arc, hence the wait on the index: 5 + 10 cells
    // are used already and the arc adds 7, making 22. From x 3000, z 0 the end is 200, -200 away
    // and the centre 100, -100.
    d->Arc(3200, 4000, -200, 3100, 0, -100, 0, 90, false, 18, 3);
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Sim->Table(TrioWriteIndexCell) == 22; }));
    EXPECT_EQ(Cells(rig, 1015, 7), (std::vector<double>{4, 200, -200, 100, -100, 1, 1}));
}

TEST_F(TrioDriverTest, MovesWaitForRoomInTheQueueAndForTheControllerToCatchUp) {
    Connect();
    d->TurboOn(true);
    rig.Sim->SetConsumption(0); // nothing completes: cell 200 stays where the test puts it
    int issued = 0;
    auto send = [&](int Count) {
        // The count rises only after Linear has returned, so while a call is being held the move
        // in question is number issued + 1. The timer below depends on this.
        for (int i = 0; i < Count; ++i, ++issued)
            d->Linear((issued + 1) * 10, 0, 0, 0, issued + 1, true);
    };
    // The thread holds its queue: four batches and one more are taken, the next move waits until
    // the thread writes again.
    d->trioControlThread->canMove = false;
    send(4 * MAXMOVEHEAP + 1);
    EXPECT_EQ(d->trioControlThread->QueueLength(), 4u * MAXMOVEHEAP + 1);
    size_t queuedAtRelease = 0;
    vcl::TTimer release;
    release.SetInterval(200);
    // Runs while the held call pumps messages. It records the queue length before letting the
    // thread write; a length of 66 would mean the move had not waited.
    release.OnTimer = [&](void*) {
        release.SetEnabled(false);
        queuedAtRelease = d->trioControlThread->QueueLength();
        d->trioControlThread->canMove = true;
    };
    send(1);
    release.SetEnabled(false);
    EXPECT_EQ(queuedAtRelease, 4u * MAXMOVEHEAP + 1) << "the move went into a full queue";
    d->trioControlThread->canMove = true;
    // Every seventeenth move checks the controller's backlog: more than eight batches of moves sent
    // and not completed hold it, with the thread's queue long written, until cell 200 catches up.
    constexpr int firstHeld = 8 * (MAXMOVEHEAP + 1);
    int heldAt = 0;
    vcl::TTimer catchUp;
    catchUp.SetInterval(20);
    catchUp.OnTimer = [&](void*) {
        // Acts only when 135 moves are sent and the thread's queue is empty, so the controller's
        // backlog alone can be what holds the call. Setting cell 200 to the sent count clears that
        // backlog and lets the remaining moves through.
        if (d->movessent != firstHeld - 1 || d->trioControlThread->QueueLength() != 0) return;
        catchUp.SetEnabled(false);
        heldAt = issued + 1;
        rig.Sim->SetTable(200, d->movessent);
    };
    send(10 * MAXMOVEHEAP - issued);
    EXPECT_EQ(heldAt, firstHeld) << "the first check with more than eight batches outstanding";
    EXPECT_EQ(issued, 10 * MAXMOVEHEAP);
}

TEST_F(TrioDriverTest, FeedHoldAppliesWhateverTheGuardSays) {
    Connect();
    // A hold must reach the axes even with the guard flag false. Feed 0 sets the look-ahead factor
    // of axes 0 to 2 to 0; a later non-zero feed puts it back to 1 and writes the feed to cell 3.
    d->SafeFlag = false;
    d->SetFeed(0);
    EXPECT_TRUE(d->paused);
    for (int a = 0; a <= 2; ++a)
        EXPECT_EQ(rig.Sim->AxisParameter(a, "LOOKAHEAD_FACTOR"), 0) << a;
    d->SafeFlag = true;
    d->SetFeed(800);
    EXPECT_FALSE(d->paused);
    EXPECT_EQ(rig.Sim->AxisParameter(1, "LOOKAHEAD_FACTOR"), 1);
    EXPECT_EQ(rig.Sim->Table(3), 800);
}

TEST_F(TrioDriverTest, InputBankAndIdleTable) {
    Connect();
    rig.Model.SetInput(1, true);
    rig.Model.SetInput(2, false);
    rig.Model.SetInput(3, true);
    // Inputs 1 and 3 on with input 2 off must give exactly bit 13, which is 8192.
    EXPECT_EQ(d->GetInputBank(0), 8192);

    d->movessent = 10;
    rig.Sim->SetTable(118, 1);
    struct Case {
        int completed;
        int sent;
        bool moving;
        bool idle;
    };
    // A still machine counts as idle with 8 of 10 moves completed but not with 7, while any
    // remaining motion rules it out. With a single move sent, 0 completed is not idle even though
    // the shortfall is only one.
    for (const Case c : {Case{10, 10, false, true}, Case{8, 10, false, true}, Case{8, 10, true, false},
                         Case{7, 10, false, false}, Case{0, 1, false, false}, Case{1, 1, false, true}}) {
        rig.Model.Stop();
        if (c.moving) rig.Model.MoveRel(0, 100000);
        d->movessent = c.sent;
        rig.Sim->SetTable(200, c.completed);
        // The model takes up the motion on its own time; asking Idle() earlier could find the
        // machine still at rest.
        if (c.moving) ASSERT_TRUE(rig.WaitFor([&] { return rig.Model.Remaining()[0] != 0; }));
        EXPECT_EQ(d->Idle(), c.idle) << c.completed << "/" << c.sent << (c.moving ? " moving" : "");
    }
    // With cell 118 at 0 the driver is not idle, whatever the move counts say.
    rig.Sim->SetTable(118, 0);
    d->movessent = 0;
    EXPECT_FALSE(d->Idle());
}

TEST_F(TrioDriverTest, StopJogStopsTheJog) {
    Connect();
    d->LinearJog(0, 1000000);
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Model.Position()[0] > 0; }));
    d->StopJog();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Model.Idle(); }, 500));
    // Falling short of the target shows that the jog was stopped and did not simply run to its
    // end.
    EXPECT_LT(rig.Model.Position()[0], 1000000);
    EXPECT_EQ(rig.Sim->AxisParameter(2, "ACCEL"), 5000);
}

TEST_F(TrioDriverTest, HomingDatumsTheGivenAxis) {
    Connect();
    rig.Model.SetPosition({0, 0, 500, 0});
    d->Home(12, 0);
    EXPECT_FALSE(rig.Requests("DATUM 4 2").empty());
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Model.Idle(); }));
    d->homeCompleted(2);
    EXPECT_EQ(rig.Sim->Table(118), -1);
    EXPECT_EQ(rig.Sim->Table(114), 1);
}

TEST_F(TrioDriverTest, ALostLinkPostsOnceAndIsToldAsLost) {
    Connect();
    rig.Errors.clear();
    rig.Sim->DropLinks();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.Count(WM_LINKLOST) == 1; }));
    EXPECT_TRUE(d->LinkLost());
    // Told once as a link that went, not with the form of a connection that never came up.
    EXPECT_EQ(rig.Errors, std::vector<std::string>{"Connection to the machine lost"});
    // Waits end at once and nothing more is queued or posted.
    d->Linear(100, 0, 0, 0, 1, false);
    vcl::ProcessMessages();
    EXPECT_EQ(rig.Count(WM_LINKLOST), 1);
}

TEST_F(TrioDriverTest, DisconnectEndsWhenTheControllerStaysSilent) {
    Connect();
    rig.Sim->SetSilent(true);
    d->DeInitialise(0, 0);
    vcl::ProcessMessages(); // no connection-problem dialog after the host has left
    EXPECT_TRUE(d->trioControlThread->Finished());
    // Leaves d null, so TearDown does not call DeInitialise a second time.
    d.reset();
}

TEST_F(TrioDriverTest, StopEmptiesEverything) {
    // Turbo mode with no consumption leaves moves both in the thread's queue and in the
    // controller's table, so Stop has to clear both sides and the sent count. Forty moves stay
    // below the limits at which Linear would wait.
    Connect();
    d->TurboOn(true);
    rig.Sim->SetConsumption(0);
    for (int i = 1; i <= 40; ++i)
        d->Linear(i * 100, 0, 0, 0, i, true);
    d->Stop();
    EXPECT_EQ(d->trioControlThread->QueueLength(), 0u);
    EXPECT_EQ(rig.Sim->Table(TrioWriteIndexCell), 0);
    EXPECT_EQ(d->movessent, 0);
    // The idle reports of the forty moves may still wait in the queue: they go before the count starts.
    vcl::ProcessMessages();
    rig.Posted.clear();
    d->Linear(5, 5, 5, 0, 41, false); // stopped: only reported
    vcl::ProcessMessages();
    EXPECT_EQ(rig.Count(WM_IDLE), 1);
    EXPECT_EQ(d->trioControlThread->QueueLength(), 0u);
}

// ---- The program update ---------------------------------------------------------------------------

std::vector<int> StepNumbers(const TfrmTrioUpdateProgress& u) {
    std::vector<int> s;
    for (const auto& step : u.Steps)
        s.push_back(step.first);
    return s;
}

// One failed load is repeated within the same step: LOAD 1 is sent twice, yet the steps still run
// 0 to 6 and it remains a single loader pass.
TEST(TrioUpdate, OnePassShowsTheSevenStepsAndReloadsAProjectThatDidNotLoad) {
    TrioRig rig;
    rig.Sim->SetLoadFailures(1);
    TfrmTrioUpdateProgress u;
    u.ControllerAddress = rig.Address();
    ASSERT_TRUE(u.startUpdate());
    EXPECT_EQ(StepNumbers(u), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(u.Steps[2].second, "Loading project...");
    EXPECT_EQ(u.Position(), 6);
    EXPECT_EQ(u.ProgressText(), "Closing connection...");
    EXPECT_EQ(rig.Requests("LOADER LOAD 1").size(), 2u);
    EXPECT_EQ(rig.Requests("LOADER LOAD 0").size(), 1u);
    EXPECT_NE(rig.Requests("LOADER LOAD 1").back().find("triocode/Mill.mpv3prj"), std::string::npos);
    EXPECT_EQ(rig.Sim->LoaderPasses(), 1);
}

TEST(TrioUpdate, OneErrorRetriesAfterTheWaitAndThreeEndIt) {
    struct Case {
        int errors;
        bool ok;
        int passes;
    };
    // One failing pass is followed by a good second one. Five failing passes are more than the
    // updater attempts, so it stops after the third and returns false. Each case has its own rig,
    // so pass counts and error settings start afresh.
    for (const Case c : {Case{1, true, 2}, Case{5, false, 3}}) {
        TrioRig rig;
        rig.Sim->SetLoaderErrorPasses(c.errors);
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("An error has occurred while updating. The code is 7. Press OK to retry.");
        if (!c.ok)
            dialogs.Message("An error has occurred while updating.")
                .Message("could not be updated. The code is 7.");
        TfrmTrioUpdateProgress u;
        u.ControllerAddress = rig.Address();
        std::vector<uint64_t> at;
        u.OnStep = [&](TfrmTrioUpdateProgress&) { at.push_back(vcl::GetTickCount64()); };
        EXPECT_EQ(u.startUpdate(), c.ok);
        EXPECT_EQ(rig.Sim->LoaderPasses(), c.passes);
        ASSERT_GE(at.size(), 9u);
        // The first pass fills entries 0 to 6, so entry 7 opens the second, which starts at step 1
        // and not at 0. The gap between entries 6 and 7 must include the wait between passes,
        // measured on the program clock.
        EXPECT_EQ(u.Steps[7].first, 1); // the next pass begins with the halt, after the wait
        EXPECT_GE(at[7] - at[6], TfrmTrioUpdateProgress::PassWaitMs);
    }
}

// ---- The simulator as its own program -------------------------------------------------------------

TEST(TrioSimProgram, ServesTheLinkOnItsPort) {
    TrioRig rig; // the program folder and the wait scale
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, which is how the test learns the
    // port: port 0 leaves the choice to the program, and it prints the result.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(CV_TRIOSIM), const_cast<char*>("--port"), const_cast<char*>("0"),
                    const_cast<char*>("--com"),    const_cast<char*>("9"),      nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, CV_TRIOSIM, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its copy of the write end; otherwise a child that died early would
    // leave fscanf waiting forever in place of seeing the end of the file.
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    int port = 0;
    ASSERT_EQ(std::fscanf(lines, "PORT %d\n", &port), 1);
    char com[64] = {}, device[256] = {};
    ASSERT_EQ(std::fscanf(lines, "%63s %255s", com, device), 2);
    EXPECT_STREQ(com, "COM9");
    auto pc = dev::CreateTrioPC();
    pc->SetHostAddress("127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(pc->Open(2, 3240));
    double version = 0;
    EXPECT_TRUE(pc->GetVr(0, version));
    EXPECT_EQ(version, 12);
    std::vector<double> started;
    EXPECT_TRUE(pc->GetTable(100, 1, started));
    EXPECT_EQ(started, std::vector<double>{7});
    // The program has to handle SIGTERM and exit with status 0; being killed by the signal would
    // fail WIFEXITED. waitpid also makes sure the process is gone before the last read, which must
    // then fail.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::fclose(lines);
    EXPECT_FALSE(pc->GetVr(0, version));
}

} // namespace
