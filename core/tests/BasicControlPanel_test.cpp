/*
 * Drives a control panel through its public calls and checks both directions of its traffic:
 * requests going out through OnMachineRequest and changes coming in through ReceiveChange. The
 * fixture gathers the requests in sent, while a TestPanel subclass writes the calls to its
 * overridden hooks as text into Shown. Table-driven tests either build a new panel for a row or
 * clear sent before it, so that rows do not count each other's output. The last test replaces
 * hand-made changes with those of a scripted machine.
 */
#include "core/BasicControlPanel.h"

#include "core/Read_Machinedata_file.h"
#include "core/tests/support/ControlTesting.h"
#include "core/tests/support/ScriptedMachine.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A panel that records what the base leaves to its subclasses.
class TestPanel : public TBasicControlPanel {
public:
    TestPanel() : TBasicControlPanel(nullptr) {}
    // Entries stay in order of arrival, so comparing with one vector checks which hooks ran, with
    // what argument and in what order.
    std::vector<std::string> Shown;
    void SetWorkOffsetName(const std::string& Value) override { Shown.push_back("WorkOffset " + Value); }
    void ChangeReadOut() override { Shown.push_back("ReadOut"); }
    void SetMCodeExecuted(int32_t MCode) override { Shown.push_back("M" + std::to_string(MCode)); }
    void SetGoneIdle(int32_t Idle) override { Shown.push_back("Idle " + std::to_string(Idle)); }
    void InputStatus(int32_t InputValues) override {
        Shown.push_back("Inputs " + std::to_string(InputValues));
    }
};

class BasicControlPanelTest : public ::testing::Test {
protected:
    // Later tests rely on these limits: Initialise takes its starting speed of 500 from the
    // minimum, and ActSpeed stops at the maximum of 5000.
    void SetUp() override {
        data.Spindle.Minimum_Speed = 500;
        data.Spindle.Maximum_Speed = 5000;
        panel.SetMachData(&data);
        panel.OnMachineRequest() = [this](void* Sender, TRequestData& Request) {
            EXPECT_EQ(Sender, &panel);
            // Stores a copy, because the panel goes on using one request object and would
            // otherwise change entries already gathered.
            sent.push_back(Request);
        };
    }
    // Reduces sent to its types in sending order, so one comparison with an expected list covers
    // count and order as well.
    std::vector<TRequestType> SentTypes() const {
        std::vector<TRequestType> types;
        for (const TRequestData& r : sent)
            types.push_back(r.RequestType);
        return types;
    }

    // Declared before panel so that it is destroyed after it; the panel is handed its address in
    // SetUp.
    TRead_Machinedata_file data;
    TestPanel panel;
    std::vector<TRequestData> sent;
};

TEST_F(BasicControlPanelTest, StartsIdleWithItsDefaults) {
    EXPECT_EQ(panel.Request().RequestType, rNone);
    EXPECT_EQ(panel.IncAmount(), 1.0L);
    EXPECT_EQ(panel.ManFeedRate(), 400);
    EXPECT_EQ(panel.HNumber(), 0);
    EXPECT_EQ(panel.DNumber(), 0);
    EXPECT_FALSE(panel.TurboMode());
    for (const vcl::TTimer* timer : {&panel.FeedTimer(), &panel.SpeedTimer()}) {
        EXPECT_EQ(timer->Interval(), 60u);
        EXPECT_FALSE(timer->Enabled());
    }
    // The speeds are checked after this call because it is what brings in the minimum from the
    // machine data.
    panel.Initialise();
    EXPECT_EQ(panel.ManSpeedRate(), 500);
    EXPECT_EQ(panel.Speedrate(), 500);
}

TEST_F(BasicControlPanelTest, EachActionBuildsItsRequest) {
    struct Case {
        const char* name;
        std::function<void(TestPanel&)> act;
        TRequestType type;
        long double real;
        int32_t integer;
        bool boolean;
    };
    // Each row gives the action and then the full content expected in the request. Fields the
    // action does not set are expected at zero or false, which holds only for a panel that has
    // sent nothing before.
    const Case cases[] = {
        {"home all", [](TestPanel& p) { p.HomeAnAxis(6); }, rHomeAnAxis, 0, 6, false},
        {"M code", [](TestPanel& p) { p.DoMcode(nullptr, 8); }, rMCodeExecute, 0, 8, false},
        {"material", [](TestPanel& p) { p.MatOverrideChange(1200, 350.5); }, rMatOverrideChanged, 350.5, 1200,
         false},
        {"mode", [](TestPanel& p) { p.RequestModeChange(modeMDI); }, rModeChange, 0, modeMDI, false},
        {"turbo", [](TestPanel& p) { p.TurboModeChange(true); }, rTurboModeChanged, 0, 0, true},
        {"increment",
         [](TestPanel& p) {
             // Setting the amount must send nothing by itself: the row allows exactly one request
             // for both calls.
             p.SetIncAmount(0.1L);
             p.RequestIncAmountChanged();
         },
         rIncAmountChanged, 0.1L, 0, false},
        {"position", [](TestPanel& p) { p.RequestPositionUpdate(nullptr); }, rPositionUpdate, 0, 0, false},
        {"mode update", [](TestPanel& p) { p.RequestModeUpdate(nullptr); }, rModeUpdate, 0, 0, false},
        {"feed override", [](TestPanel& p) { p.RequestSpeedFeedChange(rFeedOverride, 80); }, rFeedOverride,
         80, 0, false},
        {"speed override", [](TestPanel& p) { p.RequestSpeedFeedChange(rSpeedOverride, 120); },
         rSpeedOverride, 120, 0, false},
        {"other type", [](TestPanel& p) { p.RequestSpeedFeedChange(rFeedAuto, 33.5); }, rFeedAuto, 33.5, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each row, because request fields carry over: on a shared one the 1200 of
        // the material row would still be in IntVar for the turbo row. It also gets no machine
        // data, so the override rows show that those requests go out without it.
        TestPanel fresh;
        std::vector<TRequestData> got;
        fresh.OnMachineRequest() = [&](void*, TRequestData& r) { got.push_back(r); };
        c.act(fresh);
        // ASSERT rather than EXPECT, since got[0] below must not be reached with an empty vector.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].RequestType, c.type);
        // Exact equality works because the call and the table both write 0.1L; a detour through
        // double would change the value where long double is wider.
        EXPECT_EQ(got[0].RealVar, c.real);
        EXPECT_EQ(got[0].IntVar, c.integer);
        EXPECT_EQ(got[0].BoolVar, c.boolean);
    }
    TestPanel turbo;
    // The panel's own flag follows the request at once, with no handler attached and no answer
    // from a machine.
    turbo.TurboModeChange(true);
    EXPECT_TRUE(turbo.TurboMode());
}

TEST_F(BasicControlPanelTest, RequestKeepsTheFieldsItDoesNotName) {
    panel.MatOverrideChange(1200, 350.5);
    // This action sets only the type. The 1200 and 350.5 of the material request before it travel
    // along, so a receiver has to go by the type to know which fields count.
    panel.RequestPositionUpdate(nullptr);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].RequestType, rPositionUpdate);
    EXPECT_EQ(sent[1].IntVar, 1200);
    EXPECT_EQ(sent[1].RealVar, 350.5L);
}

TEST_F(BasicControlPanelTest, NoHandlerDropsRequests) {
    panel.OnMachineRequest() = nullptr;
    panel.HomeAnAxis(0);
    panel.RequestJogAxis(jStop);
    // Requests are still built without a handler; the one left in the panel is the last, from
    // jStop, not the homing request.
    EXPECT_EQ(panel.Request().RequestType, rJogStop);
}

TEST_F(BasicControlPanelTest, OverridesYieldToTheMachinesKnobsOnlyOnTheRealMachine) {
    struct Case {
        bool real, feedPot, speedPot;
        std::vector<TRequestType> expected;
    };
    // A knob suppresses its own override only when real is true. With real and feedPot set, only
    // the speed override goes out; with real false, both go out although both knobs are present.
    const Case cases[] = {
        {false, true, true, {rFeedOverride, rSpeedOverride}},
        {true, true, false, {rSpeedOverride}},
        {true, false, true, {rFeedOverride}},
        {true, false, false, {rFeedOverride, rSpeedOverride}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.real << c.feedPot << c.speedPot);
        sent.clear();
        // Changed in data after SetMachData received its address, so the panel has to look there
        // again instead of relying on the values from SetUp.
        data.Machine_Capability.Feed_pot = c.feedPot;
        data.Machine_Capability.Speed_Pot = c.speedPot;
        panel.SetIsReal(c.real);
        panel.RequestSpeedFeedChange(rFeedOverride, 90);
        panel.RequestSpeedFeedChange(rSpeedOverride, 110);
        EXPECT_EQ(SentTypes(), c.expected);
    }
}

// A held key or a dragged knob gives a burst of changes: one request with the last value, after
// the delay.
TEST_F(BasicControlPanelTest, ManualFeedAndSpeedBurstsSendOnceWithTheLastValue) {
    // timer is a reference and kept a function, so both show the panel's state at the moment of
    // the check, not when the table was built.
    struct Case {
        TRequestType type;
        const vcl::TTimer& timer;
        std::function<int32_t()> kept;
    };
    const Case cases[] = {
        {rFeedMan, panel.FeedTimer(), [this] { return panel.ManFeedRate(); }},
        {rSpeedMan, panel.SpeedTimer(), [this] { return panel.ManSpeedRate(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        sent.clear();
        // The calls follow one another without a wait, so the delay cannot run out between them
        // and nothing has been sent when the loop ends.
        for (long double value : {100.0L, 200.0L, 300.0L, 400.0L, 250.5L})
            panel.RequestSpeedFeedChange(c.type, value);
        EXPECT_TRUE(sent.empty());
        EXPECT_TRUE(c.timer.Enabled());
        // The panel's own rate changes at once; only the request waits for the timer. For 250.5
        // the two nearest whole numbers are 250 and 251, and the even one is kept.
        EXPECT_EQ(c.kept(), 250); // rounded, halves to even

        ASSERT_TRUE(controltest::WaitUntil([&] { return !sent.empty(); }));
        vcl::Delay(200); // a timer left running would send again
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].RequestType, c.type);
        EXPECT_EQ(sent[0].IntVar, 250);
        EXPECT_FALSE(c.timer.Enabled());
    }
}

TEST_F(BasicControlPanelTest, JogKeysActOnlyInTheJogModes) {
    struct Case {
        TMachineMode mode;
        int32_t feed;
        TJogKeys key;
        std::vector<TRequestType> expected;
    };
    // A feed rate of 500 differs from the manual rate of 400, so rFeedMan goes out before the jog;
    // at 400 it is left out. In modeJog this happens even for jSpeedDown, which sends no jog
    // request of its own. jStop is the exception to the mode rule: it passes in modeAuto too, and
    // without a feed request despite the 500.
    const Case cases[] = {
        {modeJog, 500, jXplus, {rFeedMan, rJogXPlus}},
        {modeJog, 400, jXplus, {rJogXPlus}},
        {modeJog, 400, jXminus, {rJogXMinus}},
        {modeIncJog, 400, jYplus, {rJogYPlus}},
        {modeIncJog, 400, jYminus, {rJogYMinus}},
        {modeJog, 400, jZplus, {rJogZPlus}},
        {modeJog, 400, jZminus, {rJogZMinus}},
        {modeJog, 400, jIVPlus, {rJogIVPlus}},
        {modeIncJog, 400, jIVMinus, {rJogIVMinus}},
        {modeJog, 400, jStop, {rJogStop}},
        {modeJog, 400, jFeedUp, {}},
        {modeJog, 500, jSpeedDown, {rFeedMan}},
        {modeAuto, 500, jXplus, {}},
        {modeAuto, 500, jStop, {rJogStop}},
        {modeHome, 400, jZminus, {}},
    };
    panel.SetIncAmount(0.01L);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.key);
        sent.clear();
        panel.MachineModeChanged(c.mode);
        // Sets the current feed rate only. The manual rate keeps its default of 400 through all
        // rows, which is what makes 500 a mismatch.
        panel.SetFeedRate(c.feed);
        panel.RequestJogAxis(c.key);
        EXPECT_EQ(SentTypes(), c.expected);
        for (const TRequestData& r : sent) {
            if (r.RequestType == rFeedMan) {
                // The request carries the manual rate the panel wants, not the 500 it was showing.
                EXPECT_EQ(r.IntVar, 400);
            } else if (r.RequestType != rJogStop) {
                // The increment goes with every jog move, in modeJog as well as modeIncJog. Stop
                // requests are left out of this check.
                EXPECT_EQ(r.RealVar, 0.01L);
            }
        }
    }
}

TEST_F(BasicControlPanelTest, ActualFeedAndSpeedFollowTheOverrides) {
    panel.SetFeedOverride(50);
    panel.SetFeedRate(800);
    // 800 at 50 percent gives 400. Raising the override to 150 below gives 1200 from the same 800,
    // with no new feed rate set.
    EXPECT_DOUBLE_EQ(panel.ActFeed(), 400);
    panel.SetFeedOverride(150);
    EXPECT_DOUBLE_EQ(panel.ActFeed(), 1200);

    panel.SetSpeedOverride(100);
    panel.SetSpeedRate(20000);
    EXPECT_DOUBLE_EQ(panel.ActSpeed(), 5000); // the machine's maximum
    // 3000 at 150 percent is 4500, under the limit of 5000, so this time the product comes through
    // uncut.
    panel.SetSpeedRate(3000);
    panel.SetSpeedOverride(150);
    EXPECT_DOUBLE_EQ(panel.ActSpeed(), 4500);
    // These setters take in values and must not send them back out as requests.
    EXPECT_TRUE(sent.empty());
}

TEST_F(BasicControlPanelTest, StatusFlagsFollowEStopGuardAndAir) {
    // The three setters differ in sense: true raises the emergency stop flag, while for the guard
    // and the air it is false that raises one.
    panel.SetEstop(true);
    panel.SetSafe(false);
    panel.SetAirPressure(false);
    // Comparing the whole set also proves that no flag beyond these three is up.
    EXPECT_EQ(panel.MachStatuses().to_ulong(), 0b111u);
    panel.SetEstop(false);
    EXPECT_FALSE(panel.MachStatuses()[stEStopped]);
    panel.SetSafe(true);
    EXPECT_FALSE(panel.MachStatuses()[stGuardOpen]);
    panel.SetAirPressure(true);
    EXPECT_TRUE(panel.MachStatuses().none());
    EXPECT_TRUE(panel.AirPressure());
}

TEST_F(BasicControlPanelTest, LosingHomeDropsEveryAxisIncludingXAndYTogether) {
    for (bool fourthAxis : {false, true}) {
        SCOPED_TRACE(fourthAxis);
        panel.SetFourthAxis(fourthAxis);
        for (int axis : {0, 1, 2, 3, 6, 13})
            panel.SetHomed(axis);
        panel.HasNotHomed();
        for (int axis : {0, 1, 2, 3, 6})
            EXPECT_FALSE(panel.HasHomed(axis)) << axis;
        // Index 13 goes with the fourth axis: without one, its flag survives HasNotHomed; with
        // one, it is dropped like the others.
        EXPECT_EQ(panel.HasHomed(13), !fourthAxis);
        // Homing Z alone afterwards must not look like a homed machine (Z with X and Y together).
        panel.SetHomed(2);
        EXPECT_FALSE(panel.HasHomed(3));
    }
    panel.SetHomed(99); // not an axis: ignored
    // Asking about an index that is not an axis answers false instead of failing.
    EXPECT_FALSE(panel.HasHomed(99));
}

TEST_F(BasicControlPanelTest, NotificationsReachTheirSetters) {
    // shown checks the panel's state and may be null where a change has only a hook call to show;
    // calls lists the hook calls expected, and an empty list means none at all.
    struct Case {
        TChangeData change;
        std::function<bool(const TestPanel&)> shown;
        std::vector<std::string> calls;
    };
    auto change = [](TChangeType type, int32_t i, bool b = false, std::string s = {}) {
        TChangeData c;
        c.ChangeType = type;
        c.IntVar = i;
        c.BoolVar = b;
        c.StringVar = std::move(s);
        return c;
    };
    // Some rows carry more than a plain copy. An emergency stop also runs M5, but its release does
    // not. cToggleTurbo carries no value and flips the flag, which starts off. cGoneIdle reports 1
    // although IntVar is 0. 0x7000 appears as decimal 28672. The last two rows must reach no hook.
    const Case cases[] = {
        {change(cModeChange, modeJog), [](const TestPanel& p) { return p.MachineMode() == modeJog; }, {}},
        {change(cEstop, 0, true), [](const TestPanel& p) { return p.Estop(); }, {"M5"}},
        {change(cEstop, 0, false), [](const TestPanel& p) { return !p.Estop(); }, {}},
        {change(cSafe, 0, false), [](const TestPanel& p) { return !p.Safe(); }, {}},
        {change(cSafe, 0, true), [](const TestPanel& p) { return p.Safe(); }, {}},
        {change(cCycleState, csPaused), [](const TestPanel& p) { return p.CycleState() == csPaused; }, {}},
        {change(cFeed, 700), [](const TestPanel& p) { return p.Feedrate() == 700; }, {}},
        {change(cSpeed, 2000), [](const TestPanel& p) { return p.Speedrate() == 2000; }, {}},
        {change(cFeedOverride, 70), [](const TestPanel& p) { return p.FeedOverride() == 70; }, {}},
        {change(cSpeedOverride, 90), [](const TestPanel& p) { return p.SpeedOverride() == 90; }, {}},
        {change(cSingleBlock, 0, true), [](const TestPanel& p) { return p.SingleStep(); }, {}},
        {change(cBlockSkip, 0, true), [](const TestPanel& p) { return p.BlockSkip(); }, {}},
        {change(cInPosition, 0, true), [](const TestPanel& p) { return p.InPosition(); }, {}},
        {change(cHomedChanged, 13), [](const TestPanel& p) { return p.HasHomed(13); }, {}},
        {change(cToolNumber, 7), [](const TestPanel& p) { return p.ToolNumber() == 7; }, {}},
        {change(cToolOffset, 4), [](const TestPanel& p) { return p.ToolOffsetNumber() == 4; }, {}},
        {change(cWorkOffset, 0, false, "G55"), nullptr, {"WorkOffset G55"}},
        {change(cToggleTurbo, 0), [](const TestPanel& p) { return p.TurboMode(); }, {}},
        {change(cGoneIdle, 0), nullptr, {"Idle 1"}},
        {change(cMcodeExec, 8), nullptr, {"M8"}},
        {change(cInputStatus, 0x7000), nullptr, {"Inputs 28672"}},
        {change(cAirPressureChange, 0, false),
         [](const TestPanel& p) { return p.MachStatuses()[stLowAirPressure]; },
         {}},
        {change(cConnected, 1, true), nullptr, {}},
        {change(cMachStatus, 4), nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.ChangeType);
        TestPanel p;
        p.ReceiveChange(c.change);
        // A std::function made from nullptr tests false; calling it would throw.
        if (c.shown) {
            EXPECT_TRUE(c.shown(p));
        }
        EXPECT_EQ(p.Shown, c.calls);
    }
    {
        // The guard opening during a running cycle adds M5; the same change in the table, on a
        // panel that is not running, calls no hook.
        TestPanel running;
        running.SetCycleState(csRunning);
        running.ReceiveChange(change(cSafe, 0, false));
        EXPECT_EQ(running.Shown, std::vector<std::string>{"M5"});
    }
    // Both changes must clear the single axis 0 and also index 6, the one HomeAnAxis uses for
    // homing all.
    for (TChangeType lost : {cAxesNotHomed, cHomeTimedOut}) {
        SCOPED_TRACE(lost);
        TestPanel p;
        p.SetHomed(0);
        p.SetHomed(6);
        p.ReceiveChange(change(lost, 0));
        EXPECT_FALSE(p.HasHomed(0));
        EXPECT_FALSE(p.HasHomed(6));
    }
}

// The machine's own reports, passed on as the control core does, leave the panel showing them.
TEST_F(BasicControlPanelTest, EStopFromTheMachineLeavesThePanelInHomeModeNotHomed) {
    vcl::SetWaitScale(0.01);
    cvtest::MachineRig rig;
    cvtest::ScriptedMachine machine;
    rig.Bind(machine);
    // Connected before Initialise so that the panel receives changes from the start. The rig is
    // local and goes before the fixture, so the captured panel outlives this callback.
    rig.Owner.OnChange = [this](TChangeData& Change) { panel.ReceiveChange(Change); };
    ASSERT_TRUE(machine.Initialise());
    // From here the test calls PositionCheck itself, so changes arrive at known points.
    machine.StopPolling();
    machine.PositionCheck(nullptr);
    machine.OverrideHome();
    machine.SetMode(modeJog);
    // The starting state has to be the opposite of the expected end, or the checks after the stop
    // would prove nothing.
    ASSERT_TRUE(panel.HasHomed(6));
    ASSERT_EQ(panel.MachineMode(), modeJog);
    // Drops the calls made during setup, so that front() below belongs to the emergency stop.
    panel.Shown.clear();

    machine.EStopState = true;
    // The changed state reaches the panel through this check, which reports it by way of OnChange.
    machine.PositionCheck(nullptr);
    EXPECT_TRUE(panel.Estop());
    EXPECT_TRUE(panel.MachStatuses()[stEStopped]);
    EXPECT_EQ(panel.MachineMode(), modeHome);
    EXPECT_FALSE(panel.HasHomed(6));
    ASSERT_FALSE(panel.Shown.empty());
    // Only the first call is fixed: M5 must come before whatever else the stop brings about.
    EXPECT_EQ(panel.Shown.front(), "M5");
    // sent was not cleared in this test, so this covers setup too: the panel takes in the
    // machine's reports without answering with a request.
    EXPECT_TRUE(sent.empty());
    vcl::SetWaitScale(1.0);
}

} // namespace
