// The abstract machine through a scripted subclass: the road of a block (pseudo blocks, filling of
// missing axes, limit refusals, S and F words, sending), tools, M words, overrides, modes, the status
// poll, homing with its time-out and jogging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BasicMachine.h"
#include "core/tests/support/ScriptedMachine.h"
#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"

namespace {

using cvtest::MachineRig;
using cvtest::ScriptedMachine;

// Words that are not passed stay NotGivenReal, which the machine takes as absent and not as zero.
// A test therefore names just the words it is about.
TCNC_data Block(int32_t G, double X = NotGivenReal, double Y = NotGivenReal, double Z = NotGivenReal,
                double F = NotGivenReal, int32_t Line = 1) {
    TCNC_data b;
    b.G = G;
    b.X = X;
    b.Y = Y;
    b.Z = Z;
    b.F = F;
    b.LineNumber = Line;
    return b;
}

class BasicMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The wait scale and the Escape flag live outside the fixture, so TearDown puts both back,
        // even after a failed test. Otherwise later tests would run with shortened waits or a
        // pressed key.
        vcl::SetWaitScale(0.01);
        rig.Bind(m);
        // A failed assertion here keeps the test body from running on a machine that is not set
        // up.
        ASSERT_TRUE(m.Initialise());
        // With the poll stopped, a test calls PositionCheck itself and knows which reports come
        // from it. A poll running alongside could add entries to the records being compared.
        m.StopPolling();
    }
    void TearDown() override {
        vcl::SetEscapePressed(false);
        vcl::SetWaitScale(1.0);
    }
    // Homed (by override), in automatic mode, running, with the records cleared.
    void MakeRunning() {
        // The order matters: SetMode falls back to home mode unless the machine counts as homed,
        // so the override comes first. Clearing comes last so that the reports of these three
        // steps are not counted by the test.
        m.OverrideHome();
        m.SetMode(modeAuto);
        m.SetCycleState(csRunning);
        Clear();
    }
    // Empties the owner's records and the machine's call log together. The machine keeps its own
    // state, such as the last feed, so a test can clear halfway and go on from there.
    void Clear() {
        rig.Owner.Clear();
        m.ClearCalls();
    }
    // Keeps the order of the reports, so one comparison checks their number, values and sequence.
    std::vector<int32_t> IntsOf(TChangeType type) const {
        std::vector<int32_t> v;
        for (const TChangeData& c : rig.Owner.ChangesOf(type))
            v.push_back(c.IntVar);
        return v;
    }

    // Declared before the machine because members are destroyed in reverse order: the machine goes
    // first, while the rig it is bound to still exists.
    MachineRig rig;
    ScriptedMachine m;
};

// ---- The road of a block ---------------------------------------------------------------------------

TEST_F(BasicMachineTest, PseudoAndSkippedBlocksOnlyAskForTheNextBlock) {
    MakeRunning();
    // A block is skipped when its own Skip mark and the machine's skippy switch are both on. The
    // last two rows set one without the other, and the move is sent.
    struct Case {
        int32_t G;
        bool skip, skippy;
        bool sent;
    } cases[] = {
        {EndOfFile, false, false, false}, {ToolDef, false, false, false},  {fnc_linear, true, true, false},
        {fnc_linear, true, false, true},  {fnc_linear, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.G);
        Clear();
        m.skippy = c.skippy;
        TCNC_data b = Block(c.G, 10, 10, -5, 100);
        b.Skip = c.skip;
        m.Do_It(b);
        EXPECT_EQ(m.Count("Send_It"), c.sent ? 1 : 0);
        // A move starts and waits for the machine; a pseudo or skipped block is done at once.
        EXPECT_EQ(rig.Owner.NextBlockRequests, c.sent ? 0 : 1);
    }
}

TEST_F(BasicMachineTest, NothingHappensWhileTheCycleIsStopped) {
    m.OverrideHome();
    m.SetMode(modeAuto);
    Clear();
    m.Do_It(Block(fnc_linear, 10, 10, -5, 100));
    // The sole entry is Do_It itself. The block is dropped before any axis is filled or word is
    // run, and no next block is requested, so a stopped cycle does not run on.
    EXPECT_EQ(m.Calls, std::vector<std::string>{"Do_It(1,1)"});
    EXPECT_EQ(rig.Owner.NextBlockRequests, 0);
}

TEST_F(BasicMachineTest, NoMotionBlockRunsItsMWordThenAsksAtOnce) {
    MakeRunning();
    TCNC_data b = Block(fnc_noOperation);
    b.M = 8;
    m.Do_It(b);
    EXPECT_EQ(m.CallsOf("DoMCode"), std::vector<std::string>{"DoMCode(8)"});
    EXPECT_EQ(IntsOf(cMcodeExec), std::vector<int32_t>{8});
    // Without a move there is nothing to wait for, so the request is made before Do_It returns.
    EXPECT_EQ(rig.Owner.NextBlockRequests, 1);
}

TEST_F(BasicMachineTest, FirstMoveFillsMissingAxesFromTheMachineReadOnce) {
    MakeRunning();
    // The machine works at 100 counts per mm, so the given X 50 is sent as 5000, while Y and Z go
    // out as the counts read here, 2000 and -500.
    m.PosCounts = TXYZPos{1000, 2000, -500, 0}; // 10, 20, -5 mm
    m.Do_It(Block(fnc_linear, 50, NotGivenReal, NotGivenReal, 100, 7));
    EXPECT_EQ(m.Count("Get_Pos"), 1);
    EXPECT_EQ(m.CallsOf("DoLinear"), std::vector<std::string>{"DoLinear(5000,2000,-500,0,7)"});
    // The block has no fourth axis word, so that axis goes out as 0 and is marked as not
    // commanded.
    EXPECT_FALSE(m.controlData.IVAxisCommanded);
    EXPECT_EQ(m.LastXMC, 50);
    EXPECT_EQ(m.LastYMC, 20);

    // Known now: the next block takes the last commanded position, without asking the machine.
    m.Do_It(Block(fnc_linear, NotGivenReal, 30, NotGivenReal, 100, 8));
    // The count is still the 1 of the first block. X stays at the commanded 5000 and not at the
    // 1000 that PosCounts still holds, so a second read would show up as a wrong X.
    EXPECT_EQ(m.Count("Get_Pos"), 1);
    EXPECT_EQ(m.CallsOf("DoLinear").back(), "DoLinear(5000,3000,-500,0,8)");
}

TEST_F(BasicMachineTest, BlockIsSentInTheOrderTSMFThenMotion) {
    MakeRunning();
    TCNC_data b = Block(fnc_fastTraverse, 10, 10, -5);
    b.T = 2;
    b.S = 1200;
    b.M = 8;
    m.Do_It(b);
    // Picks five names out of the call log and keeps the log's order. The added "(" makes the
    // whole name match, and rfind with position 0 works as a test for how the entry starts.
    std::vector<std::string> order;
    for (const std::string& c : m.Calls)
        for (const char* name : {"DoTCode", "DoSCode", "DoMCode", "DoFCode", "DoRapid"})
            if (c.rfind(std::string(name) + "(", 0) == 0) order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"DoTCode", "DoSCode", "DoMCode", "DoFCode", "DoRapid"}));
    EXPECT_EQ(m.CallsOf("DoSCode"), std::vector<std::string>{"DoSCode(1200)"});
}

TEST_F(BasicMachineTest, LinearMoveBeyondTheTravelIsRefusedWithItsText) {
    MakeRunning();
    // This accepted move makes the position known, so the blocks below fill their absent Y and Z
    // from the last commanded values and not from a machine read.
    m.Do_It(Block(fnc_fastTraverse, 10, 10, -5, NotGivenReal, 1));
    Clear();

    // The X travel ends at 300 mm. An excess of 0.04 is let through and one of 0.06 is refused, so
    // the check has a small tolerance between the two, while the text gives the excess from the
    // travel end itself: 300.060 - 300 = 0.060.
    struct Case {
        double x;
        bool refused;
    } cases[] = {{300.06, true}, {300.04, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Clear();
        // The accepted case would leave X near 300. Setting the start again keeps each row
        // independent and gives the "from: X10.000" in the text.
        m.LastXMC = 10, m.LastYMC = 10, m.LastZMC = -5;
        m.Do_It(Block(fnc_fastTraverse, c.x, NotGivenReal, NotGivenReal, NotGivenReal, 12));
        EXPECT_EQ(m.Count("Send_It"), c.refused ? 0 : 1);
        // Zero in both rows, for different reasons: the refused block ends the run, and the
        // accepted move is still waiting for the machine.
        EXPECT_EQ(rig.Owner.NextBlockRequests, 0);
        // Must be fatal, because the lines below read the first entry.
        ASSERT_EQ(rig.Owner.Errors.size(), c.refused ? 1u : 0u);
        if (!c.refused) continue;
        const cvtest::RecordedError& e = rig.Owner.Errors[0];
        EXPECT_EQ(e.Pos, 12);
        EXPECT_EQ(e.Caption, "M/C Limit Error");
        EXPECT_EQ(e.Message, "Linear Move Exceeds Limits");
        EXPECT_EQ(e.Details, "Error at line number: 12\rThe X axis move from: X10.000 to: X300.060\r"
                             "Exceeds machine limits by: 0.060\r" +
                                 std::string(65, '-') + "\r");
        // The refused move makes the poll report the true position once.
        EXPECT_EQ(rig.Owner.Positions.size(), 1u);
    }
}

TEST_F(BasicMachineTest, ArcBeyondTheTravelInG18ListsXAndZOnly) {
    MakeRunning();
    m.LastXMC = 285, m.LastYMC = 10, m.LastZMC = -5;
    // A full circle round (295, -5) with radius 10 reaches X 305 and Z 5.
    TCNC_data arc = Block(fnc_clockwise, 285, NotGivenReal, -5, 100, 20);
    arc.Plane = fnc_PlaneSelectXZ;
    arc.I = 295;
    arc.K = -5;
    m.Do_It(arc);
    EXPECT_EQ(m.Count("Send_It"), 0);
    EXPECT_EQ(rig.Owner.NextBlockRequests, 0);
    ASSERT_EQ(rig.Owner.Errors.size(), 1u);
    const std::string& d = rig.Owner.Errors[0].Details;
    EXPECT_EQ(rig.Owner.Errors[0].Message, "Arc Move Exceeds Limits");
    // The text names the end points of the block, both X285, although it is the far side of the
    // circle at X305 that leaves the 300 mm travel. A check of end points alone would let this arc
    // through.
    EXPECT_NE(d.find("The X axis move from: X285.000 to: X285.000"), std::string::npos) << d;
    EXPECT_NE(d.find("The Z axis"), std::string::npos) << d;
    // Y lies outside the XZ plane and does not move, so it gets no line.
    EXPECT_EQ(d.find("The Y axis"), std::string::npos) << d;
}

TEST_F(BasicMachineTest, FeedIsSentOnceForEqualFeedsAndAgainAfterARapid) {
    MakeRunning();
    m.Do_It(Block(fnc_linear, 10, 10, -5, 100));
    m.Do_It(Block(fnc_linear, 20, 10, -5, 100));
    m.Do_It(Block(fnc_fastTraverse, 30, 10, -5));
    m.Do_It(Block(fnc_linear, 40, 10, -5, 100));
    // Four moves give three sends. The second repeats 100 and is left out; the rapid puts in 3000,
    // so the next 100 has to go out again or the cut would run at the rapid's rate.
    EXPECT_EQ(m.CallsOf("SetFeed"),
              (std::vector<std::string>{"SetFeed(100)", "SetFeed(3000)", "SetFeed(100)"}));
    EXPECT_EQ(IntsOf(cFeed), (std::vector<int32_t>{100, 3000, 100}));
}

TEST_F(BasicMachineTest, MissingOrHugeWordsNeitherStartTheSpindleNorOverflowTheFeed) {
    MakeRunning();
    m.Do_It(Block(fnc_linear, 10, 10, -5, 100));
    Clear();
    // No S word stays no S word (not the minimum speed); no F word keeps the feed.
    m.Do_It(Block(fnc_linear, 20, 10, -5, NotGivenReal));
    // -1000 is the mark for an absent S word. It reaches DoSCode unchanged, because raising it to
    // the minimum of 500 would turn "no speed given" into a spindle speed.
    EXPECT_EQ(m.CallsOf("DoSCode"), std::vector<std::string>{"DoSCode(-1000)"});
    EXPECT_EQ(m.Count("SetFeed"), 0);
    EXPECT_EQ(m.F(), 100);

    TCNC_data b = Block(fnc_linear, 30, 10, -5, 1e12);
    b.S = 100;
    m.Do_It(b);
    // 1e12 does not fit in 32 bits, so it is held at the largest int32_t before SetFeed is called.
    // SetFeed then lowers it to 5000, and the given S 100 is raised to 500.
    EXPECT_EQ(m.CallsOf("SetFeed"), std::vector<std::string>{"SetFeed(2147483647)"});
    EXPECT_EQ(m.F(), 5000); // the feed ceiling
    EXPECT_EQ(m.CallsOf("DoSCode").back(), "DoSCode(500)");
}

// A Stop, or the cycle stopping, among the messages handled just before the send keeps the block back.
TEST_F(BasicMachineTest, StopWhileMessagesRunBeforeTheSendKeepsTheBlockBack) {
    for (bool byCycleState : {false, true}) {
        SCOPED_TRACE(byCycleState);
        // Repeated for each pass, since the first one leaves the machine stopped and would keep
        // the second block back for the wrong reason.
        MakeRunning();
        vcl::HWND h = vcl::AllocateHWnd([&](vcl::TMessage&) {
            if (byCycleState)
                m.SetCycleState(csStopped);
            else
                m.Stop();
        });
        // Posting just queues the message. The handler runs later, when Do_It handles messages,
        // which is after the cycle was found running and before the send. The check before the
        // send must therefore look at the state again.
        ASSERT_TRUE(vcl::PostMessage(h, vcl::WM_USER));
        m.Do_It(Block(fnc_linear, 10, 10, -5, 100));
        // The handler refers to locals of this pass, so the window has to go before the pass ends.
        vcl::DeallocateHWnd(h);
        EXPECT_EQ(m.Count("Send_It"), 0);
        EXPECT_EQ(rig.Owner.NextBlockRequests, 0);
    }
}

TEST_F(BasicMachineTest, WithoutOwnerHandlersNothingIsCalledAndLimitErrorsStillShow) {
    MakeRunning();
    m.FOnChangeEvent = nullptr;
    m.PostNextBlockNoMessage = nullptr;
    m.FErrorNotify = nullptr;
    // A pseudo block would ask for the next block at once. With no handler set, the request must
    // be left out and not called through a null.
    m.Do_It(Block(EndOfFile));
    m.SetFeed(200);
    EXPECT_EQ(m.F(), 200);

    cvtest::ScriptedDialogs dialogs;
    // With no error handler the refusal goes to a message dialog, which the script answers. X 400
    // lies well past the 300 mm end.
    dialogs.Message("Linear Move Exceeds Limits");
    m.LastXMC = 10, m.LastYMC = 10, m.LastZMC = -5;
    m.Do_It(Block(fnc_fastTraverse, 400, 10, -5));
    EXPECT_EQ(m.Count("Send_It"), 0);
}

TEST_F(BasicMachineTest, ExecuteAsksForTheFirstBlockOnlyWhenSafe) {
    m.Execute();
    EXPECT_EQ(rig.Owner.NextBlockRequests, 1);
    m.SafeState = false;
    m.Execute();
    // The records are not cleared in between, so this is still the 1 of the first call: the
    // refused Execute adds none.
    EXPECT_EQ(rig.Owner.NextBlockRequests, 1);
    ASSERT_EQ(rig.Owner.Errors.size(), 1u);
    EXPECT_EQ(rig.Owner.Errors[0].Caption, "Machine Error");
    EXPECT_EQ(rig.Owner.Errors[0].Message, "Machine not safe");
    EXPECT_EQ(rig.Owner.Errors[0].Details, "Cannot Run Machine\nClose the Guard !");
}

// ---- Feeds, speeds, overrides ----------------------------------------------------------------------

TEST_F(BasicMachineTest, OverridesAreClampedAndReportedOnlyForARealMachineWithAKnob) {
    // Both values are clamped in all four rows, 200 to 150 and 10 to 50, while a report needs the
    // knob and a real machine together. In the last row the values are already 150 and 50 from the
    // rows before, so a report does not depend on a change.
    struct Case {
        bool pot, real;
        bool reported;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pot << c.real);
        Clear();
        rig.MachineData.Machine_Capability.Feed_pot = rig.MachineData.Machine_Capability.Speed_Pot = c.pot;
        m.isReal = c.real;
        m.SetMFO(200);
        m.SetMSO(10);
        EXPECT_EQ(m.MFO(), 150);
        EXPECT_EQ(m.MSO(), 50);
        EXPECT_EQ(IntsOf(cFeedOverride), c.reported ? std::vector<int32_t>{150} : std::vector<int32_t>{});
        EXPECT_EQ(IntsOf(cSpeedOverride), c.reported ? std::vector<int32_t>{50} : std::vector<int32_t>{});
    }
}

TEST_F(BasicMachineTest, MaterialOverrideIsHeldWithinTheMachinesRanges) {
    // The requested speed is held between 500 and 10000. A requested feed of 9000 ends at 5000
    // without a Z word, 3000 with one and 2000 in turbo mode, and a feed of 1 is raised to 10.
    struct Case {
        int32_t G;
        double Z;
        bool turbo;
        int32_t speed;
        double feed;
        int32_t wantS;
        double wantF;
    } cases[] = {
        {fnc_linear, -5, false, 20000, 9000, 10000, 3000}, // Z given: the Z rate
        {fnc_linear, NotGivenReal, false, 100, 9000, 500, 5000},
        {fnc_linear, -5, true, 1000, 9000, 1000, 2000}, // turbo contour feed
        {fnc_linear, -5, false, 1000, 1, 1000, 10},     // the minimum rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantF);
        m.turboMode = c.turbo;
        // F starts at 100 and no row expects 100 back: the override replaces the programmed feed,
        // and the ranges are applied to the new value.
        TCNC_data b = Block(c.G, 10, 10, c.Z, 100);
        m.OverrideFeedsSpeeds(b, c.speed, c.feed);
        EXPECT_EQ(b.S, c.wantS);
        EXPECT_EQ(b.F, c.wantF);
    }
}

// ---- Tools and M words -----------------------------------------------------------------------------

TEST_F(BasicMachineTest, ManualToolChangeAsksTheOperator) {
    Clear();
    {
        // The inner scope ends this script before the next one starts, so each tool change meets
        // its own answer.
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Change the tool in the machine to Tool Number 3", vcl::mrOk);
        m.SetTool(3);
    }
    EXPECT_EQ(m.T(), 3);
    EXPECT_EQ(rig.Tools.CurrentIndex(), 3);
    EXPECT_EQ(IntsOf(cToolNumber), std::vector<int32_t>{3});
    EXPECT_EQ(m.LastFFeed, 10);
    EXPECT_FALSE(m.manualToolChangeInProgress);

    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Tool Number 5", vcl::mrCancel);
        m.SetTool(5);
    }
    // A cancelled change keeps tool 3 as the current one and is reported as an aborted program, so
    // the machine does not go on as if tool 5 were fitted.
    EXPECT_EQ(m.T(), 3);
    ASSERT_EQ(rig.Owner.Errors.size(), 1u);
    EXPECT_EQ(rig.Owner.Errors[0].Caption, "Toolchange  Error");
    EXPECT_EQ(rig.Owner.Errors[0].Message, "Program Aborted");
    EXPECT_EQ(rig.Owner.Errors[0].Details, "Tool Change cancelled by user");

    // An automatic changer in use changes without asking; once out of use, the operator is asked.
    rig.MachineData.Tool_Change.Auto = true;
    // No dialog script is active at this point, so the automatic change has to finish without
    // asking.
    m.SetTool(4);
    EXPECT_EQ(m.T(), 4);
    // Auto stays true. TCRemoved overrules it and brings the question to the operator back.
    m.TCRemoved = true;
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Tool Number 6", vcl::mrOk);
    m.SetTool(6);
    EXPECT_EQ(m.T(), 6);
}

TEST_F(BasicMachineTest, OpenGuardRefusesSpindleStartsOnly) {
    m.SafeState = false;
    for (int32_t code : {3, 4, 13, 14, 8}) {
        SCOPED_TRACE(code);
        Clear();
        // DoMCode takes the word by reference and overwrites a refused one with NotGivenWord,
        // which tells the caller that it was not run. The copy keeps the original code for the
        // comparison.
        int32_t mcode = code;
        m.DoMCode(mcode);
        const bool start = code != 8;
        EXPECT_EQ(mcode, start ? NotGivenWord : code);
        EXPECT_EQ(IntsOf(cMcodeExec).size(), start ? 0u : 1u);
        ASSERT_EQ(rig.Owner.Errors.size(), start ? 1u : 0u);
        if (start) {
            EXPECT_EQ(rig.Owner.Errors[0].Caption, "Spindle M functions Error");
            EXPECT_EQ(rig.Owner.Errors[0].Details, "Machine is not safe to start the spindle or run M Codes");
        }
    }
}

// ---- Modes and homing ------------------------------------------------------------------------------

TEST_F(BasicMachineTest, HomedMeansXYZOrZWithXYOrOverride) {
    // Flags 0, 1 and 2 are X, Y and Z, 3 is X and Y homed as a pair, and 6 alone is enough as the
    // override. Z alone, or X and Y without Z, is not.
    struct Case {
        std::vector<int> axes;
        bool homed;
    } cases[] = {{{0, 1, 2}, true}, {{2, 3}, true}, {{6}, true}, {{2}, false}, {{0, 1}, false}, {{3}, false}};
    for (const Case& c : cases) {
        // Clears the flags of the row before, which could otherwise complete a set that should
        // count as unhomed.
        m.Homed.fill(false);
        for (int a : c.axes)
            m.Homed[static_cast<size_t>(a)] = true;
        EXPECT_EQ(m.HasHomed(), c.homed) << testing::PrintToString(c.axes);
    }
}

TEST_F(BasicMachineTest, ModesOtherThanHomeNeedTheMachineHomed) {
    Clear();
    m.SetMode(modeAuto);
    EXPECT_EQ(m.Mode(), modeHome);
    // The refusal is not silent: the report carries the mode the machine ended up in, so the owner
    // can show home and not the automatic mode it asked for.
    EXPECT_EQ(IntsOf(cModeChange), std::vector<int32_t>{modeHome});
    m.OverrideHome();
    m.SetMode(modeAuto);
    EXPECT_EQ(m.Mode(), modeAuto);
    // Leaving automatic mode stops the spindle.
    Clear();
    m.SetMode(modeJog);
    EXPECT_EQ(m.CallsOf("DoMCode"), std::vector<std::string>{"DoMCode(5)"});
    // The spindle stop is reported ahead of the mode change, so the M word is handled before the
    // owner hears of the new mode.
    EXPECT_EQ(rig.Owner.ChangeTypes(), (std::vector<TChangeType>{cMcodeExec, cModeChange}));
}

TEST_F(BasicMachineTest, HomingAxesOneByOne) {
    // Z alone does not complete the homing. The XY pair that follows does, and each step starts
    // the move, completes it and reports the same number, 2 for Z and 3 for XY.
    m.HomeAxis(axis_Z);
    EXPECT_FALSE(m.HasHomed());
    EXPECT_TRUE(m.HomeAxis(axis_XY));
    EXPECT_TRUE(m.HasHomed());
    EXPECT_EQ(m.CallsOf("Home"), (std::vector<std::string>{"Home(2)", "Home(3)"}));
    EXPECT_EQ(m.CallsOf("HomeCompleted"), (std::vector<std::string>{"HomeCompleted(2)", "HomeCompleted(3)"}));
    EXPECT_EQ(IntsOf(cHomedChanged), (std::vector<int32_t>{2, 3}));
    EXPECT_TRUE(rig.Owner.Errors.empty());
}

TEST_F(BasicMachineTest, HomingIsRefusedOutsideHomeModeOrWithTheGuardOpen) {
    struct Case {
        bool safe;
        bool homeMode;
        const char* message;
        const char* details;
    } cases[] = {{true, false, "Must be in Home mode", "Select Home mode on machine !"},
                 {false, true, "Machine not safe - Homing aborted", "Close the Guard !"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Needed in each row: without it jog mode would be refused. It also makes the machine
        // count as homed, so the later HasHomed check shows that a refused homing takes that away
        // again.
        m.OverrideHome();
        m.SetMode(c.homeMode ? modeHome : modeJog);
        // The guard state is set after the mode, so the refusal comes from HomeAxis and not from
        // the preparation.
        m.SafeState = c.safe;
        Clear();
        EXPECT_FALSE(m.HomeAxis(axis_Z));
        EXPECT_EQ(m.Count("Home"), 0);
        EXPECT_EQ(m.Count("Stop"), 1);
        EXPECT_FALSE(m.HasHomed());
        ASSERT_EQ(rig.Owner.Errors.size(), 1u);
        EXPECT_EQ(rig.Owner.Errors[0].Caption, "Homing Error");
        EXPECT_EQ(rig.Owner.Errors[0].Message, c.message);
        EXPECT_EQ(rig.Owner.Errors[0].Details, c.details);
        // Closes the guard again before the next row, which would otherwise start under the wrong
        // condition.
        m.SafeState = true;
        m.SetMode(modeHome);
    }
}

TEST_F(BasicMachineTest, EscapeDuringHomingAbortsIt) {
    // A machine that does not become ready keeps HomeAxis waiting. The hook presses Escape as the
    // homing move starts, so the wait itself has to notice the key.
    m.ReadyState = false;
    m.OnHome = [](int32_t) { vcl::SetEscapePressed(true); };
    EXPECT_FALSE(m.HomeAxis(axis_Z));
    vcl::SetEscapePressed(false);
    EXPECT_FALSE(m.Homed[axis_Z]);
    ASSERT_EQ(rig.Owner.Errors.size(), 1u);
    EXPECT_EQ(rig.Owner.Errors[0].Details, "User pressed escape during the homing sequence");
    EXPECT_EQ(m.Count("HomeCompleted"), 0);
}

TEST_F(BasicMachineTest, HomeTimeOutLeavesTheMachineRestrictedUntilOverridden) {
    // The control core answers a time-out with the temporary override.
    rig.Owner.OnChange = [this](TChangeData& c) {
        if (c.ChangeType == cHomeTimedOut) m.OverrideHomeTemp();
    };
    // Nothing ends this wait but the time-out, which raises cHomeTimedOut and through the handler
    // above sets the temporary override before HomeAxis returns.
    m.ReadyState = false;
    EXPECT_FALSE(m.HomeAxis(axis_Z));
    ASSERT_EQ(rig.Owner.Errors.size(), 1u);
    EXPECT_EQ(rig.Owner.Errors[0].Caption, "Homing Error");
    EXPECT_EQ(rig.Owner.Errors[0].Message,
              "Axes did not home out within 30.000 seconds\rYou may jog the machine to find the problem (see "
              "details)");
    EXPECT_EQ(rig.Owner.Errors[0].Details.rfind("1. Check the axis movement is not restricted", 0), 0u);
    EXPECT_EQ(rig.Owner.ChangesOf(cHomeTimedOut).size(), 1u);
    // Fatal because the rest of the test is about the restricted state that this flag marks.
    ASSERT_TRUE(m.HomeHasTimedOut);
    Clear();

    // Jogging works, at no more than the safety feed.
    m.SetMode(modeJog);
    EXPECT_EQ(m.Mode(), modeJog);
    // 800 is cut to 500, and the stored manual feed is cut with it, so the jog below goes out at
    // 500 too.
    m.SetManFeed(800);
    EXPECT_EQ(m.F(), 500);
    EXPECT_EQ(m.ManFeed(), 500);
    m.ControlPanelJog(axis_X, true, 0);
    EXPECT_EQ(m.CallsOf("Jog"), std::vector<std::string>{"Jog(0,500,1)"});

    // Automatic mode, M and T words are refused; the spindle stop is not.
    m.SetMode(modeAuto);
    EXPECT_EQ(m.Mode(), modeHome);
    ASSERT_EQ(rig.Owner.Errors.size(), 1u);
    EXPECT_EQ(rig.Owner.Errors[0].Caption, "Homing error  Error");
    EXPECT_EQ(rig.Owner.Errors[0].Message, "Machine has not yet homed");
    Clear();
    // Two variables, because the refused M3 is overwritten while M5 must come back unchanged.
    // Stopping the spindle has to work under the restriction too.
    int32_t m3 = 3, m5 = 5;
    m.DoMCode(m3);
    EXPECT_EQ(m3, NotGivenWord);
    ASSERT_EQ(rig.Owner.Errors.size(), 1u);
    EXPECT_EQ(rig.Owner.Errors[0].Caption, "M functions Error");
    m.DoMCode(m5);
    EXPECT_EQ(m5, 5);
    EXPECT_EQ(IntsOf(cMcodeExec), std::vector<int32_t>{5});
    TControl_data t;
    t.T = 2;
    m.DoTCode(t);
    EXPECT_EQ(rig.Owner.Errors.back().Caption, "Tool change Error");

    // Leaving automatic mode under the restriction stops the spindle once, without recursing.
    m.currentMode = modeAuto;
    Clear();
    m.SetMode(modeJog);
    EXPECT_EQ(m.CallsOf("DoMCode"), std::vector<std::string>{"DoMCode(5)"});
    EXPECT_EQ(m.Mode(), modeJog);

    // The full override lifts the restriction.
    m.OverrideHome();
    m.SetManFeed(800);
    EXPECT_EQ(m.F(), 800);
    m.SetMode(modeAuto);
    EXPECT_EQ(m.Mode(), modeAuto);
}

TEST_F(BasicMachineTest, GuardOpeningDuringTheHomingWaitAbortsIt) {
    // The guard opens during the wait: the homing is aborted with the guard's text.
    m.ReadyState = false;
    // The guard opens once the homing move has started, so the check at the start of HomeAxis has
    // passed and the one inside the wait must catch it.
    m.OnHome = [this](int32_t) { m.SafeState = false; };
    EXPECT_FALSE(m.HomeAxis(axis_Z));
    ASSERT_EQ(rig.Owner.Errors.size(), 1u);
    EXPECT_EQ(rig.Owner.Errors[0].Message, "Machine not safe - Homing aborted");
}

// ---- Status poll -----------------------------------------------------------------------------------

TEST_F(BasicMachineTest, FirstPollReportsEverythingAndLeavesTheMachineInHomeMode) {
    // The first poll has no earlier state to compare with, so the emergency stop counts as
    // changed. That sends the machine to home mode and cancels this override, as the cAxesNotHomed
    // report and the HasHomed check below show.
    m.OverrideHome();
    Clear();
    m.PositionCheck(nullptr);
    EXPECT_EQ(rig.Owner.ChangeTypes(),
              (std::vector<TChangeType>{cInPosition, cEstop, cModeChange, cAxesNotHomed, cFeed, cSafe,
                                        cMachStatus, cInputStatus}));
    EXPECT_FALSE(m.HasHomed());
    EXPECT_EQ(rig.Owner.Positions.size(), 1u);
    // Sending the feed again on the closed guard keeps the manual feed.
    EXPECT_EQ(m.ManFeed(), 100);
}

TEST_F(BasicMachineTest, EStopAndGuardChangesAreReported) {
    // Takes up the reports of the first poll. The override has to follow it, because that poll
    // drops the homed state.
    m.PositionCheck(nullptr);
    m.OverrideHome();
    // Release is treated like pressing: both send the machine to home mode and drop the homed
    // state, so it has to be homed again after the button is let go.
    for (bool pressed : {true, false}) {
        SCOPED_TRACE(pressed);
        Clear();
        m.EStopState = pressed;
        m.PositionCheck(nullptr);
        EXPECT_EQ(rig.Owner.ChangeTypes(),
                  (std::vector<TChangeType>{cEstop, cModeChange, cAxesNotHomed, cInputStatus}));
        EXPECT_EQ(rig.Owner.Changes[0].BoolVar, pressed);
        EXPECT_EQ(rig.Owner.Changes[1].IntVar, modeHome);
        EXPECT_FALSE(m.HasHomed());
        m.OverrideHome();
    }
    // Cleared once for two polls. Opening the guard gives the first two reports and closing it the
    // other three, where the feed is sent again ahead of cSafe.
    Clear();
    m.SafeState = false;
    m.PositionCheck(nullptr);
    m.SafeState = true;
    m.PositionCheck(nullptr);
    EXPECT_EQ(rig.Owner.ChangeTypes(),
              (std::vector<TChangeType>{cSafe, cInputStatus, cFeed, cSafe, cInputStatus}));
    EXPECT_FALSE(rig.Owner.Changes[0].BoolVar);
    EXPECT_EQ(rig.Owner.Changes[2].IntVar, m.F());
    EXPECT_TRUE(rig.Owner.Changes[3].BoolVar);
}

TEST_F(BasicMachineTest, PollPublishesThePositionAndItsLimits) {
    m.PositionCheck(nullptr);
    // The offset is taken off the machine position: 300 - 100 = 200 in AbsPos. The target equals
    // the position, so nothing is left to go.
    rig.Convert->xOffset = 100;
    m.PositionData.TargetPos = TXYZPos{300, 50, -10, 0};
    m.PosCounts = TXYZPos{30000, 5000, -1000, 0}; // X on its plus end
    Clear();
    m.PositionCheck(nullptr);
    ASSERT_EQ(rig.Owner.Positions.size(), 1u);
    const TMachinePosition& p = rig.Owner.Positions[0];
    EXPECT_EQ(p.MachPos, (TXYZPos{300, 50, -10, 0}));
    EXPECT_EQ(p.AbsPos, (TXYZPos{200, 50, -10, 0}));
    EXPECT_EQ(p.ToGo, (TXYZPos{0, 0, 0, 0}));
    EXPECT_TRUE(p.CurrentLimits.test(limXplus));
    // 30000 counts are 300 mm, exactly the end of X. Reaching the end already sets the limit, and
    // no other axis may set one.
    EXPECT_EQ(p.CurrentLimits.count(), 1u);

    // Unchanged: nothing published. Unknown or failed: the last commanded counts stand in, and a
    // failed read skips the knob and input reads of that poll.
    Clear();
    m.PositionCheck(nullptr);
    EXPECT_TRUE(rig.Owner.Positions.empty());
    // 1000 counts give the 10 mm expected below and -100 give -1, so the published position can be
    // told from the last one read.
    m.DummyPos = TXYZPos{1000, 1000, -100, 0};
    m.ThrowOnGetPosOnly = true;
    Clear();
    m.PositionCheck(nullptr);
    ASSERT_EQ(rig.Owner.Positions.size(), 1u);
    EXPECT_EQ(rig.Owner.Positions[0].MachPos, (TXYZPos{10, 10, -1, 0}));
    EXPECT_TRUE(rig.Owner.ChangesOf(cInputStatus).empty());
}

// ---- Jogging and limits ----------------------------------------------------------------------------

TEST_F(BasicMachineTest, JogKeysFollowTheMode) {
    m.OverrideHome();
    m.SetManFeed(250);
    struct Case {
        TMachineMode mode;
        int32_t axis;
        bool plus;
        const char* call; // "" = nothing
    } cases[] = {
        {modeJog, axis_Y, false, "Jog(1,250,0)"},
        {modeIncJog, axis_Z, false, "Jog_step(2,250,-0.5)"},
        {modeIncJog, axis_X, true, "Jog_step(0,250,0.5)"},
        {modeJog, axis_IV, true, ""}, // no fourth axis
        {modeHome, axis_X, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Set directly, so that the rules and side effects of SetMode stay out of the jog log.
        m.currentMode = c.mode;
        m.ClearCalls();
        m.ControlPanelJog(c.axis, c.plus, 0.5L);
        // Continuous jogs pass the direction as 1 or 0 and steps pass it as the sign of the
        // distance. The two are logged under different names and joined here, so a call of the
        // wrong kind also fails the row.
        std::vector<std::string> jogs = m.CallsOf("Jog");
        for (const std::string& s : m.CallsOf("Jog_step"))
            jogs.push_back(s);
        EXPECT_EQ(jogs, std::string(c.call).empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{c.call});
    }
}

TEST_F(BasicMachineTest, TravelEndsInCounts) {
    // With the last argument true the ends are ±999999 for each number tried, even for 7, which
    // has no travel and gives 0 below.
    for (int axis : {0, 1, 2, 7, 13}) {
        EXPECT_EQ(m.GetLimits(axis, true, true), 999999);
        EXPECT_EQ(m.GetLimits(axis, false, true), -999999);
    }
    // A reversed Z motor turns the sign of the Z counts, so its minus end comes out as +10000. X
    // keeps its 300 mm x 100 = 30000.
    rig.MachineData.Feed.MotorDirZ = -1;
    EXPECT_EQ(m.GetLimits(axis_X, true, false), 30000);
    EXPECT_EQ(m.GetLimits(axis_Z, false, false), 10000);
    EXPECT_EQ(m.GetLimits(axis_IV, false, false), -36000);
    EXPECT_EQ(m.GetLimits(7, true, false), 0);
}

} // namespace
