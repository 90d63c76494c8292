// The control core's command numbers, panel requests and link notifications, on a scripted link and
// a recording panel.
#include "control/base.h"
#include "control/tests/support/CoreTesting.h"
#include "control/tests/support/RecordingPanel.h"
#include "core/Read_Machinedata_file.h"
#include "core/tests/support/ScriptedMachine.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives each test a fresh core with a scripted link that records its calls and a panel that
// records what it is told. The core owns the link and the fixture keeps a bare pointer to it; the
// panel belongs to the fixture, and the core only points to it. Tests send command numbers or
// requests and then compare the recorded calls as text, arguments included.
class ControlCommands : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::SetWaitScale(0.01); // homing waits a second before it looks
        rig = std::make_unique<cvtest::CoreRig>();
        auto machine = std::make_unique<cvtest::ScriptedMachine>();
        // Taken before the move below, which hands ownership to the core; it is valid until the
        // rig is reset.
        link = machine.get();
        core().SetMachineLink(std::move(machine), mlSimulated);
        // Without this, polling could add calls of its own to the record between a command and its
        // check.
        link->StopPolling();
        link->Initialise();
        core().TheControlPanel = &panel;
        // Drops the calls made by the setup, so a test sees only what its own commands cause.
        link->ClearCalls();
    }
    void TearDown() override {
        // The panel is detached first, so the core is torn down without reaching for it.
        core().TheControlPanel = nullptr;
        rig.reset();
        // The wait scale is global to the process and would otherwise shorten the waits of later
        // tests.
        vcl::SetWaitScale(1.0);
    }
    TBaseForm& core() { return *rig->Core; }
    void Command(int32_t number) { core().ControlPanelCommand(nullptr, number); }
    // The link homed (overridden) and in the mode.
    void InMode(TMachineMode mode) {
        link->OverrideHome();
        link->SetMode(mode);
        link->ClearCalls();
    }

    std::unique_ptr<cvtest::CoreRig> rig;
    cvtest::ScriptedMachine* link = nullptr;
    cvtest::RecordingPanel panel;
};

TEST_F(ControlCommands, OverrideStepsStopAtTheirLimitsAndThePanelShowsWhatTheLinkHolds) {
    struct Case {
        int32_t Command;
        int32_t From;
        // What the core sends. Feed moves in steps of 5 and the core stops it at the limits, so
        // 148 goes out as 150 and 3 as 0. Spindle speed moves in steps of 10 and goes out as it
        // is, so 115 becomes 125.
        int32_t Requested;
        // What the link made of the request, which the panel must show: a spindle request of 125
        // is held at 120, one of 45 at 50.
        int32_t Shown;
    };
    // The link takes feed overrides of 0..150 and spindle overrides of 50..120.
    const Case cases[] = {
        {FEEDPLUS, 148, 150, 150}, {FEEDPLUS, 150, 150, 150},  {FEEDMINUS, 3, 0, 0},
        {FEEDMINUS, 100, 95, 95},  {SPEEDPLUS, 100, 110, 110}, {SPEEDPLUS, 115, 125, 120},
        {SPEEDMINUS, 55, 45, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        const bool feed = c.Command == FEEDPLUS || c.Command == FEEDMINUS;
        if (feed)
            link->SetMFO(c.From);
        else
            link->SetMSO(c.From);
        // Setting the starting value is itself a recorded call and would spoil the comparison
        // below.
        link->ClearCalls();
        Command(c.Command);
        EXPECT_EQ(link->CallsOf(feed ? "SetMFO" : "SetMSO"),
                  std::vector<std::string>{std::string(feed ? "SetMFO(" : "SetMSO(") +
                                           std::to_string(c.Requested) + ")"});
        EXPECT_EQ(feed ? panel.FeedOverride() : panel.SpeedOverride(), c.Shown);
    }
}

TEST_F(ControlCommands, JogCommandsJogInJogModesHomeInHomeModeAndDoNothingInAuto) {
    InMode(modeAuto);
    Command(JOGXPLUS);
    Command(JOGZMINUS);
    EXPECT_TRUE(link->Calls.empty());

    InMode(modeHome);
    Command(JOGXPLUS);
    // Axis 0 is X; in home mode a plus key homes its axis instead of jogging it.
    EXPECT_EQ(link->CallsOf("Home"), std::vector<std::string>{"Home(0)"});
    Command(JOGXMINUS); // no homing for the minus keys
    EXPECT_EQ(link->Count("Home"), 1);

    // INC1 in inch units: a thousandth of an inch, sent in millimetres with the next step jog.
    core().SetUnits(Inch);
    InMode(modeIncJog);
    Command(INC1);
    // One thousandth of an inch is 0.001 * 25.4 = 0.0254 mm; the step is held in millimetres
    // whatever the units shown.
    EXPECT_DOUBLE_EQ(static_cast<double>(core().CurrentJogStep), 0.0254);
    Command(JOGZMINUS);
    ASSERT_EQ(link->Count("Jog_step"), 1);
    // The arguments are axis 2 for Z, the manual feed the link holds at that moment, and the step
    // with the sign of the key.
    EXPECT_EQ(link->CallsOf("Jog_step")[0], "Jog_step(2," + std::to_string(link->ManFeed()) + ",-0.0254)");
    EXPECT_TRUE(link->StillJogging);
    // Letting go of the key ends the jog, even one that was sent as a step.
    core().ControlPanelCommandOff(nullptr, JOGZMINUS);
    EXPECT_EQ(link->Count("StopJog"), 1);
    EXPECT_FALSE(link->StillJogging);

    core().SetUnits(Metric);
    Command(INCHIGH);
    EXPECT_DOUBLE_EQ(static_cast<double>(core().CurrentJogStep), 5.0);
}

TEST_F(ControlCommands, HomeAllHomesXAndYOnlyAfterZ) {
    cvtest::ScriptedDialogs dialogs;
    InMode(modeHome);
    Command(HOMEALL);
    // Home(2) is Z and has to come first; the single Home(3) after it covers X and Y.
    EXPECT_EQ(link->CallsOf("Home"), (std::vector<std::string>{"Home(2)", "Home(3)"}));

    link->ClearCalls();
    // The hook runs inside the link's Home call, so the safe state is already lost when the core
    // decides whether to go on to X and Y.
    link->OnHome = [&](int32_t axis) {
        if (axis == axis_Z) link->SafeState = false; // the guard opens while Z homes
    };
    dialogs.Message("Homing aborted");
    Command(HOMEALL);
    EXPECT_EQ(link->CallsOf("Home"), std::vector<std::string>{"Home(2)"});
}

TEST_F(ControlCommands, MCodeCommandsAreRefusedWhileRunningAndTheManualEntryRunsOnlyACode) {
    InMode(modeJog);
    Command(COOLANTON);
    Command(SPINDLESTOP);
    // Coolant on is M8 and spindle stop is M5.
    EXPECT_EQ(link->CallsOf("DoMCode"), (std::vector<std::string>{"DoMCode(8)", "DoMCode(5)"}));

    link->ClearCalls();
    // The negative answer stands for no code entered and must send nothing; 14 is sent as it is.
    std::vector<int32_t> answers = {-1, 14};
    // Each call uses up one answer, and front() on an empty vector is undefined, so there must be
    // as many answers as prompts. The list is empty by the time the cycle is running, where the
    // command must not ask.
    core().OnManualMCode = [&] {
        const int32_t a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    Command(MANMCODE);
    Command(MANMCODE);
    EXPECT_EQ(link->CallsOf("DoMCode"), std::vector<std::string>{"DoMCode(14)"});

    link->ClearCalls();
    // The state is forced without a real run, and set back before the rig is torn down.
    core().FCycleState = csRunning;
    Command(SPINDLEFWD);
    Command(MANMCODE); // not even asked
    core().FCycleState = csStopped;
    EXPECT_TRUE(link->CallsOf("DoMCode").empty());
}

TEST_F(ControlCommands, ClicksActOnlyOnEnabledControls) {
    cvtest::TestMainWindow& main = rig->Main;
    main.Enabled[mcUnits] = false;
    main.Enabled[mcPostOutput] = false;
    Command(UNITSCHANGE);
    Command(OUTPUTPOST);
    EXPECT_TRUE(main.Clicks.empty());

    main.Enabled[mcUnits] = true;
    // The commands go through the main window's controls as clicks, in the order sent; single step
    // has no control of its own here and toggles the continuous one.
    for (int32_t c : {UNITSCHANGE, SINGLSTEP, BLOCKSKIPOP, OPENFILE, SAVEFILE, OUTPUT2D})
        Command(c);
    EXPECT_EQ(main.Clicks,
              (std::vector<TMainControl>{mcUnits, mcContinuous, mcBlockSkip, mcFileM, mcSaveAs, mcDraw2D3D}));
    Command(WINDOW);
    EXPECT_EQ(main.NextChildActivations, 1);
}

TEST_F(ControlCommands, OffsetsCommandsKeepThePageAndOpenTheEditor) {
    cvtest::TestMainWindow& main = rig->Main;
    core().TheControlPanel = nullptr; // they need no panel or link
    Command(TOOLLIB);
    // Page 2 shows the tools and page 0 the work offsets; the page is stored so that the editor
    // can open on it.
    EXPECT_EQ(core().SetWorkOffsetPage, 2);
    EXPECT_EQ(main.Clicks, std::vector<TMainControl>{mcOffsetsTools});
    Command(WORKOFFS);
    EXPECT_EQ(core().SetWorkOffsetPage, 0);

    // Commands of the machine do nothing without a panel.
    Command(COOLANTON);
    Command(HOMEMODE);
    EXPECT_TRUE(link->Calls.empty());
}

TEST_F(ControlCommands, ModeChangesRewindAnAutoRunAndReachThePanelAndTheToolbar) {
    cvtest::TestMainWindow& main = rig->Main;
    InMode(modeAuto);
    Command(HOMEMODE);
    // Mode 0 is home mode.
    EXPECT_EQ(link->CallsOf("SetMode"), std::vector<std::string>{"SetMode(0)"});
    EXPECT_EQ(panel.Modes.back(), modeHome);
    // File control is available in auto mode only, so leaving auto disables it and coming back
    // enables it.
    EXPECT_FALSE(main.Enabled[mcFileControl]);
    Command(AUTOMODE);
    EXPECT_EQ(panel.MachineMode(), modeAuto);
    EXPECT_TRUE(main.Enabled[mcFileControl]);
}

TEST_F(ControlCommands, NotificationsOfInputsMachineStatusAndTurbo) {
    cvtest::ScriptedDialogs dialogs;
    TChangeData change;
    change.ChangeType = cInputStatus;
    change.IntVar = 0x3F00F;
    core().MachineChanged(nullptr, change);
    // Only the low 16 bits reach the panel: 0x3F00F loses bits 16 and 17 and becomes 0xF00F.
    EXPECT_EQ(panel.Inputs, std::vector<int32_t>{0xF00F});

    dialogs.Message("Machine air pressure is too low !")
        .Message("Tool changer is not fitted or plugged in correctly ! (Check Input 23)")
        .Message("Emergency Stop or Guard cross-monitor tests have failed.");
    change = TChangeData{};
    change.ChangeType = cMachStatus;
    // Three status bits in one notification raise three separate messages, which is why three were
    // queued above.
    change.IntVar = 4 | 8 | 16;
    core().MachineChanged(nullptr, change);
    change.IntVar = 1; // other bits say nothing
    core().MachineChanged(nullptr, change);

    Command(TURBOCHANGE);
    EXPECT_TRUE(panel.TurboMode());
    TRequestData turbo{rTurboModeChanged, 0, 0, true};
    core().MachineRequest(nullptr, turbo);
    // There is one call after both the command and the request, so the link is not told of the
    // change twice.
    EXPECT_EQ(link->CallsOf("SetTurbo"), std::vector<std::string>{"SetTurbo(1)"});
}

TEST_F(ControlCommands, RequestsReachTheLink) {
    InMode(modeJog);
    struct Case {
        TRequestData Request;
        std::string Call;
    };
    const Case cases[] = {
        {{rFeedMan, 0, 750, false}, "SetManFeed(750)"},
        {{rSpeedMan, 0, 3000, false}, "SetManSpeed(3000)"},
        {{rFeedOverride, 80.6L, 0, false}, "SetMFO(81)"},
        {{rMCodeExecute, 0, 8, false}, "DoMCode(8)"},
        {{rIncAmountChanged, 0.5L, 0, false}, "SetIncAmount(0.5)"},
        {{rJogYMinus, 2.5L, 0, false}, "Jog(1,750,0)"},
    };
    // The order of the cases matters: clearing the calls keeps the link's values, so the manual
    // feed of 750 set by the first case is the feed of the Y jog in the last. The override of 80.6
    // is rounded to 81.
    for (const Case& c : cases) {
        link->ClearCalls();
        TRequestData r = c.Request;
        core().MachineRequest(nullptr, r);
        const std::string name = c.Call.substr(0, c.Call.find('('));
        EXPECT_EQ(link->CallsOf(name), std::vector<std::string>{c.Call});
    }
    // The increment is also kept in the core, where later step jogs take it from.
    EXPECT_DOUBLE_EQ(static_cast<double>(core().CurrentJogStep), 0.5);
    TRequestData material{rMatOverrideChanged, 250, 4000, false};
    core().MachineRequest(nullptr, material);
    EXPECT_EQ(link->MaterialFeed(), 250);
    EXPECT_EQ(link->MaterialSpeed(), 4000);
}

TEST_F(ControlCommands, ASingleMoveRunsOnlyInAutoOrMDI) {
    cvtest::ScriptedDialogs dialogs;
    TLinearMove move;
    move.EndPos = {-10, -20, -5, 0};
    move.Feed = 300;
    InMode(modeJog);
    dialogs.Message("Please select AUTO mode for this command");
    // The flag decides whether a refusal is shown. One message is queued for two refused requests,
    // so a second box would fail the test.
    core().LinearRequest(nullptr, move, true);
    core().LinearRequest(nullptr, move, false); // silent
    EXPECT_EQ(link->Count("Do_It"), 0);

    InMode(modeAuto);
    core().LinearRequest(nullptr, move, false);
    EXPECT_EQ(link->CallsOf("Do_It"), std::vector<std::string>{"Do_It(1,0)"});
    // A single move is not a program run, so the cycle state stays stopped.
    EXPECT_EQ(core().FCycleState, csStopped);
}

} // namespace
