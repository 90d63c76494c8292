// Tool changes and tool-length probing of the real-machine link on the simulated controller.
#include "controllers/BasicController.h"
#include "controllers/tests/support/ModelDriver.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "support/RealMachineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

using cvtest::ModelDriver;
using cvtest::RealMachineRig;
using ErrorLog = cvtest::LinkErrorLog;

namespace {

constexpr double kPerMM = 400; // the model mill's counts per millimetre
// RackRig's constructor checks this against "Motor Direction Y" of the machine file, so a changed
// definition fails there and not later as a puzzling Y target.
constexpr int kDirY = -1;      // its "Motor Direction Y": Y counts run against the millimetres

// Counts the control panel's disable and enable calls; Enabled is how it was left.
struct PanelLog {
    // True here does not prove that the panel was ever disabled, since it starts that way; a test
    // that needs the proof looks at Disabled as well.
    bool Enabled = true;
    int Disabled = 0;
    void Attach(TBasicMachine& m) {
        // The handler holds this object's address, so the log must not be copied or moved once it
        // is attached.
        m.OnDisableControlPanel() = [this](void*, bool disable) {
            Enabled = !disable;
            Disabled += disable ? 1 : 0;
        };
    }
};

// Counts of a machine position in millimetres on the model mill.
std::array<int32_t, 3> MM(double x, double y, double z) {
    // The cast cuts toward zero, which costs nothing for whole millimetres: MM(-50, -100, -60)
    // gives {-20000, 40000, -24000}, Y positive because its motor is reversed.
    return {static_cast<int32_t>(x * kPerMM), static_cast<int32_t>(y * kPerMM * kDirY),
            static_cast<int32_t>(z * kPerMM)};
}

// Presses Escape once the condition holds (looked at every 5 ms).
struct EscapeWhen {
    vcl::TTimer Timer;
    // The calls under test block until they are finished, so the key has to be pressed from a
    // timer that fires inside their waits.
    explicit EscapeWhen(std::function<bool()> Condition) {
        Timer.SetInterval(5);
        Timer.OnTimer = [this, Condition](void*) {
            if (!Condition()) return;
            // Switched off before the press, so a condition that stays true still gives a single
            // press.
            Timer.SetEnabled(false);
            // One press: latched until a wait sees it.
            vcl::SetEscapePressed(true);
            vcl::SetEscapePressed(false);
        };
    }
    // Drops a press that no wait has taken, which would otherwise end the first wait of the next
    // test.
    ~EscapeWhen() { vcl::ClearEscape(); }
};

// A rack router: pots along X (RackAlignedTo 0) or along Y, pot n holding tool n except pot 2, whose
// tool 2 is in the spindle.
class RackRig {
public:
    // The order matters: file settings, pots and spindle tool are in place before Connect, while
    // the link-side logs and the current tool need the link that Connect creates. At the end link,
    // NV 1 and model spindle agree on tool 2.
    explicit RackRig(int Aligned, const std::string& Machine = "RACK ROUTER", bool PushIn = false)
        : rig(Machine, 9, 9) {
        const bool alongX = Aligned == 0;
        AlongX = alongX;
        // With pots 30 mm apart the rack along Y reaches -140 at pot 5, inside the travel of -150,
        // and -170 at pot 6, outside it. The limit test depends on this start value.
        Pot1 = alongX ? std::array<double, 2>{-50, -100} : std::array<double, 2>{-200, -20};
        const std::pair<const char*, std::string> settings[] = {
            {"Auto Changer", "TRUE"},
            {"Tool Rack", "TRUE"},
            {"Rack Aligned To Axis", std::to_string(Aligned)},
            {"Pot1 X", std::to_string(Pot1[0])},
            {"Pot1 Y", std::to_string(Pot1[1])},
            {"Pot1 Z", "-60"},
            {"Pot Spacing", "-30"},
            {"Back Plate Position", "1"},
            {"Toolchange Feedrate", "1000"}};
        for (const auto& [key, value] : settings)
            rig.SetFileValue("Tool Change", key, value);
        // On "ROUTER 4100 ATC" connecting rewrites Tool Rack from this input, so it must be on
        // before Connect or the TRUE written above becomes FALSE.
        if (PushIn) rig.Model.SetATCFitted(true);
        EXPECT_EQ(rig.FileValue("Feed", "Motor Direction Y"), std::to_string(kDirY));
        // Each pot stands where the rack's millimetres put it, in the controller's counts.
        for (int n = 1; n <= 5; ++n) {
            const auto at = MM(Pot(n)[0], Pot(n)[1], -60);
            // The model gets five pots. The test that asks for tool 6 is refused on the way there,
            // so it needs no sixth.
            rig.Model.AddPot({double(at[0]), double(at[1]), double(at[2])}, n == 2 ? 0 : n);
        }
        rig.Model.SetSpindleTool(2);
        EXPECT_TRUE(rig.Connect());
        rig.MakeReady();
        link = rig.Link();
        driver = rig.Driver();
        errors.Attach(*link);
        panel.Attach(*link);
        // On control type 9 this also writes NV 1, so both the link and the controller start from
        // tool 2.
        link->ForceCurrentTool(2);
    }
    // Repeats the link's own arithmetic and must follow "Pot Spacing" in the constructor. Pot 3
    // lies at X -50 - 60 = -110 on the rack along X, and at Y -20 - 60 = -80 on the one along Y.
    std::array<double, 2> Pot(int n) const {
        return AlongX ? std::array<double, 2>{Pot1[0] - 30.0 * (n - 1), Pot1[1]}
                      : std::array<double, 2>{Pot1[0], Pot1[1] - 30.0 * (n - 1)};
    }
    // Pass the number of moves logged so far to leave out those made while the rig was set up. The
    // fourth axis is dropped, so the result compares directly with MM().
    std::vector<std::array<int32_t, 3>> MoveTargets(size_t from = 0) const {
        std::vector<std::array<int32_t, 3>> targets;
        for (size_t i = from; i < driver->Moves.size(); ++i)
            targets.push_back(
                {driver->Moves[i].Target[0], driver->Moves[i].Target[1], driver->Moves[i].Target[2]});
        return targets;
    }
    // Writes each change as bit number and sign in the order it happened: output 5 on, 2 on, 2
    // off, 5 off reads "5+2+2-5-".
    std::string OutputTrace() const {
        std::string trace;
        for (const auto& c : driver->OutputChanges)
            trace += std::to_string(c.Bit) + (c.On ? "+" : "-");
        return trace;
    }

    // Declared first and so destroyed last: link and driver below point to objects reached through
    // it.
    RealMachineRig rig;
    TMachLink* link = nullptr;
    ModelDriver* driver = nullptr;
    ErrorLog errors;
    PanelLog panel;
    std::array<double, 2> Pot1{};
    bool AlongX = true;
};

} // namespace

// ---- Rack sequences --------------------------------------------------------------------------------------

TEST(MachLinkToolChange, RackSequencePutsTheOldToolAwayAndTakesTheNewOne) {
    // Feeds go out in counts per second. The "Toolchange Feedrate" of 1000 mm/min is 1000 * 400 /
    // 60 = 6666.67, compared as 6667 after rounding; 1500 mm/min is 10000.
    const double slow = 1000.0 * 400 / 60, rapid = 1500.0 * 400 / 60;
    for (int aligned : {0, 1}) {
        SCOPED_TRACE(aligned);
        RackRig r(aligned);
        const auto p2 = r.Pot(2), p3 = r.Pot(3);
        // Along X the approach line lies 35 mm in front in Y; along Y in X.
        auto front = [&](const std::array<double, 2>& p, double z) {
            // The line is reached by moving one axis, the other staying at 0. For pot 2 of the
            // rack along X, at (-80, -100), that is MM(0, -65, 0), and X follows in the next move.
            return aligned == 0 ? MM(0, p[1] + 35, z) : MM(p[0] + 35, 0, z);
        };
        auto atPot = [&](const std::array<double, 2>& p, double z) { return MM(p[0], p[1], z); };
        auto frontOf = [&](const std::array<double, 2>& p, double z) {
            return aligned == 0 ? MM(p[0], p[1] + 35, z) : MM(p[0] + 35, p[1], z);
        };
        // The old tool goes in from the front: down to -55 before the pot, sideways into it, down
        // to -60, then straight up without the tool. The new one is met from above, held at -60,
        // lifted to -55 and drawn out to the front. Raising or sliding in another order would pull
        // a held tool through its pot.
        const std::vector<std::pair<std::array<int32_t, 3>, double>> expected = {
            {MM(0, 0, 0), rapid},      {front(p2, 0), rapid},   {frontOf(p2, 0), rapid},
            {frontOf(p2, -55), rapid}, {atPot(p2, -55), slow},  {atPot(p2, -60), slow},
            {atPot(p2, 0), rapid},     {atPot(p3, 0), rapid},   {atPot(p3, -55), slow},
            {atPot(p3, -60), slow},    {atPot(p3, -55), slow},  {frontOf(p3, -55), slow},
            {frontOf(p3, 0), rapid},   {MM(-10, -10, 0), rapid}};
        const size_t firstMove = r.driver->Moves.size();
        r.driver->Feeds.clear();
        // Set to a value the check at the end can recognise, since the link has to put back the
        // mode it found.
        r.driver->FeedrateMode = 4;
        r.link->SetTool(3);
        EXPECT_TRUE(r.errors.Strings.empty()) << (r.errors.Details.empty() ? "" : r.errors.Details[0]);
        const auto moves = r.MoveTargets(firstMove);
        ASSERT_EQ(moves.size(), expected.size());
        ASSERT_GE(r.driver->Feeds.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(moves[i], expected[i].first) << "move " << i;
            // More feeds than moves may have been sent, so the lists are matched from their ends:
            // with 14 moves and 16 feeds, move 0 is compared with Feeds[2].
            EXPECT_EQ(r.driver->Feeds[r.driver->Feeds.size() - expected.size() + i],
                      std::lround(expected[i].second))
                << "feed of move " << i;
        }
        // The current pot is entered no earlier than 10 s after the first move.
        EXPECT_GE(r.driver->MoveTimes[firstMove + 4] - r.driver->MoveTimes[firstMove], 10000u);
        // One visit to a pot is "5+2+2-5-". It appears twice, first to let go of tool 2 and then
        // to take tool 3; a change that puts nothing away shows it once.
        EXPECT_EQ(r.OutputTrace(), "5+2+2-5-5+2+2-5-");
        const auto& o = r.driver->OutputChanges;
        // Output 5 must be on for 250 ms before output 2 follows, at both pots, and at the new pot
        // it stays on for 250 ms after 2 has gone off.
        EXPECT_GE(o[1].At - o[0].At, 250u);
        EXPECT_GE(o[5].At - o[4].At, 250u);
        EXPECT_GE(o[7].At - o[6].At, 250u);
        // The tool number is kept by NV 1, by the model's spindle and by the link; a finished
        // change has to leave all three at 3.
        EXPECT_EQ(r.rig.Model.NV(1), 3);
        EXPECT_EQ(r.rig.Model.SpindleTool(), 3);
        EXPECT_EQ(r.rig.Model.PotTool(2), 2);
        EXPECT_EQ(r.rig.Model.PotTool(3), 0);
        EXPECT_EQ(r.link->tool, 3);
        // The spindle stop comes before the sequence. 106 and 107 do not prove success, because
        // the air-loss test sees them after an aborted change too.
        EXPECT_EQ(r.rig.Model.MCodesDone(), (std::vector<int>{5, 106, 107}));
        EXPECT_EQ(r.driver->FeedrateMode, 4) << "the feed-rate mode is restored";
        EXPECT_FALSE(r.link->DoingMyOwnMoves);
        EXPECT_TRUE(r.panel.Enabled);
        EXPECT_EQ(r.panel.Disabled, 1);
    }
}

// This changer has no stop at -55: the old tool slides into pot 2 and the new one out of pot 3 at
// -60 itself, which makes 11 moves instead of 14.
TEST(MachLinkToolChange, PushInChangerSlidesInAndOutAtClampHeight) {
    RackRig r(0, "ROUTER 4100 ATC", true);
    // Without this flag the link would run the other sequence, and the list below would fail move
    // by move without showing why.
    ASSERT_TRUE(r.link->R77004100WithPushInATC);
    const size_t firstMove = r.driver->Moves.size();
    r.link->SetTool(3);
    EXPECT_TRUE(r.errors.Strings.empty());
    const auto p2 = r.Pot(2), p3 = r.Pot(3);
    const std::vector<std::array<int32_t, 3>> expected = {MM(0, 0, 0),
                                                          MM(0, p2[1] + 35, 0),
                                                          MM(p2[0], p2[1] + 35, 0),
                                                          MM(p2[0], p2[1] + 35, -60),
                                                          MM(p2[0], p2[1], -60),
                                                          MM(p2[0], p2[1], 0),
                                                          MM(p3[0], p3[1], 0),
                                                          MM(p3[0], p3[1], -60),
                                                          MM(p3[0], p3[1] + 35, -60),
                                                          MM(p3[0], p3[1] + 35, 0),
                                                          MM(-10, -10, 0)};
    EXPECT_EQ(r.MoveTargets(firstMove), expected);
    EXPECT_EQ(r.rig.Model.SpindleTool(), 3);
    EXPECT_EQ(r.rig.Model.PotTool(2), 2);
    EXPECT_EQ(r.rig.Model.NV(1), 3);
    EXPECT_EQ(r.link->tool, 3);
}

TEST(MachLinkToolChange, NegativeCurrentToolGoesStraightToTheTargetPot) {
    RackRig r(0);
    r.rig.Model.SetSpindleTool(0);
    // A negative number means that there is no tool to put away. The spindle is emptied above so
    // that the model agrees.
    r.link->ForceCurrentTool(-1);
    const size_t firstMove = r.driver->Moves.size();
    r.link->SetTool(3);
    const auto moves = r.MoveTargets(firstMove);
    // The full sequence has 14 moves; without the five that enter and leave the old pot, 9 remain.
    // Z 0 and the approach line still come first, so move 2 is already above pot 3.
    ASSERT_EQ(moves.size(), 9u);
    EXPECT_EQ(moves[2], MM(r.Pot(3)[0], r.Pot(3)[1], 0));
    EXPECT_EQ(r.OutputTrace(), "5+2+2-5-");
    EXPECT_EQ(r.rig.Model.SpindleTool(), 3);
    EXPECT_EQ(r.link->tool, 3);
}

TEST(MachLinkToolChange, AirLossAndLimitsAbortWithTheirDetails) {
    {
        RackRig r(0);
        r.rig.Model.SetAirPressure(false);
        const size_t firstMove = r.driver->Moves.size();
        r.link->SetTool(3);
        EXPECT_EQ(r.driver->Moves.size(), firstMove) << "no axis moves";
        EXPECT_EQ(r.OutputTrace(), "2-5-2-5-") << "outputs are still switched off";
        ASSERT_EQ(r.errors.Messages.size(), 1u);
        EXPECT_EQ(r.errors.Strings[0], "Toolchange Error");
        EXPECT_EQ(r.errors.Messages[0], "\"T3\" ATC sequence aborted - confirm active tool no. is correct");
        EXPECT_EQ(r.errors.Details[0], "Air pressure too low to perform toolchange");
        EXPECT_EQ(r.rig.Model.MCodesDone(), (std::vector<int>{5, 106, 107}));
        EXPECT_EQ(r.link->tool, 2);
        EXPECT_TRUE(r.panel.Enabled);
    }
    {
        // Pots along Y run out of the Y travel (-150) at pot 6.
        RackRig r(1);
        // Pot 6 would be at Y -20 - 150 = -170. The old tool is put away before the link finds
        // that this target is out of reach.
        const size_t firstMove = r.driver->Moves.size();
        r.link->SetTool(6);
        ASSERT_EQ(r.errors.Details.size(), 1u);
        EXPECT_EQ(r.errors.Details[0], "Tool change exceeded limits in Y NEGATIVE direction\r");
        // Z 0, approach, put-away (6 moves), then the refused move to pot 6.
        EXPECT_EQ(r.driver->Moves.size() - firstMove, 7u);
        // The tool already stands in its pot, yet the link and NV 1 keep number 2: an aborted
        // change does not alter the recorded tool.
        EXPECT_EQ(r.rig.Model.PotTool(2), 2);
        EXPECT_EQ(r.link->tool, 2);
        EXPECT_EQ(r.rig.Model.NV(1), 2);
    }
}

TEST(MachLinkToolChange, EscapeBeforeTheClampAbortsAndAfterItKeepsTheNewTool) {
    {
        RackRig r(0);
        const auto clampZ = -55 * kPerMM;
        // Six output changes mean that output 2 is on for the second time, at pot 3. Z below
        // -22100 counts, a quarter millimetre under -55 mm, places the press in the last descent,
        // before the new tool is held.
        EscapeWhen escape(
            [&] { return r.driver->OutputChanges.size() >= 6 && r.rig.Model.Position()[2] < clampZ - 100; });
        r.link->SetTool(3);
        ASSERT_EQ(r.errors.Details.size(), 1u) << r.errors.Messages.back();
        EXPECT_EQ(r.errors.Details[0], "Tool change sequence escaped by user");
        EXPECT_EQ(r.rig.Model.NV(1), 2) << "NV 1 names the tool the spindle holds";
        EXPECT_EQ(r.link->tool, 2);
        // An abort must not leave an output on, although both were on when Escape was pressed.
        EXPECT_FALSE(r.rig.Model.Output(2));
        EXPECT_FALSE(r.rig.Model.Output(5));
        EXPECT_TRUE(r.panel.Enabled);
    }
    {
        RackRig r(0);
        const size_t first = r.driver->Moves.size();
        // The eleventh move is the lift from -60 to -55 with tool 3 already held. From there the
        // change is carried through and counts as done, so Escape raises no error.
        EscapeWhen escape([&] { return r.driver->Moves.size() >= first + 11; });
        r.link->SetTool(3);
        EXPECT_TRUE(r.errors.Strings.empty());
        EXPECT_EQ(r.link->tool, 3);
        EXPECT_EQ(r.rig.Model.NV(1), 3);
    }
}

TEST(MachLinkToolChange, SameToolOrZeroChangesNothingAfterTheSpindleStop) {
    RackRig r(0);
    for (int32_t t : {2, 0}) {
        const size_t moves = r.driver->Moves.size();
        r.link->SetTool(t);
        EXPECT_EQ(r.driver->Moves.size(), moves) << t;
        EXPECT_EQ(r.link->tool, 2);
    }
    // Both calls stop the spindle before they find nothing to change, and neither gets as far as
    // 106 or 107.
    EXPECT_EQ(r.rig.Model.MCodesDone(), (std::vector<int>{5, 5}));
}

// ---- Change through the controller program ---------------------------------------------------------------

class MachLinkProgramChange : public ::testing::Test {
protected:
    // The default rig has no rack settings, so SetTool hands the change to the controller's own
    // program through clToolChange. The time-out of 60000 is far above the latency of 500, so a
    // test has to lower it to see one expire.
    void SetUp() override {
        ASSERT_TRUE(rig.Connect());
        rig.MakeReady();
        link = rig.Link();
        errors.Attach(*link);
        panel.Attach(*link);
        rig.Model.SetCommandLatency(clToolChange, 500);
        link->TCodeTimeOut = 60000;
        // Kept because a failed change must leave the link at the tool it started with.
        before = link->tool;
    }
    int32_t before = 0;
    RealMachineRig rig;
    TMachLink* link = nullptr;
    ErrorLog errors;
    PanelLog panel;
};

TEST_F(MachLinkProgramChange, OperatorPromptAnsweredOkOrCancel) {
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Change the tool in the machine to Tool Number 5");
        link->SetTool(5);
        EXPECT_TRUE(errors.Strings.empty());
        EXPECT_EQ(link->tool, 5);
        // The location keeps the tool number after the command is finished, which lets other tests
        // use it as the sign that the command went out.
        EXPECT_EQ(rig.Model.Comms(clToolChange), 5);
        const auto p = rig.Model.Position();
        EXPECT_EQ(p[0], -10 * kPerMM);
        EXPECT_EQ(p[1], -10 * kPerMM * kDirY);
    }
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Tool Number 6", vcl::mrCancel);
        link->SetTool(6);
        // The count guards the index below, and also shows that the accepted change before it
        // reported nothing.
        ASSERT_EQ(errors.Details.size(), 1u);
        EXPECT_EQ(errors.Details[0], "Tool Change cancelled by user");
        EXPECT_EQ(link->tool, 5);
    }
    EXPECT_TRUE(panel.Enabled);
}

TEST_F(MachLinkProgramChange, TimeOutStopAndGuardAreReported) {
    // Slower than its time-out.
    link->TCodeTimeOut = 200;
    rig.Model.SetCommandLatency(clToolChange, 5000);
    link->SetTool(5);
    ASSERT_EQ(errors.Messages.size(), 1u);
    EXPECT_EQ(errors.Strings[0], "Toolchange Error");
    EXPECT_EQ(errors.Messages[0], "\"T5\" operation Timed Out");
    EXPECT_EQ(link->tool, before);
    EXPECT_TRUE(panel.Enabled);

    // Stopped while the controller program runs.
    rig.RunUntil([&] { return rig.Model.Comms(clCommand) == 0; });
    // Zero means no time-out, so Stop is what ends this wait.
    link->TCodeTimeOut = 0;
    vcl::TTimer stop;
    stop.SetInterval(200);
    stop.OnTimer = [&](void*) {
        // Waits until the command is at the controller; a Stop before that would not test the wait
        // for the program.
        if (rig.Model.Comms(clCommand) != static_cast<double>(clToolChange)) return;
        stop.SetEnabled(false);
        link->Stop();
    };
    link->SetTool(5);
    ASSERT_EQ(errors.Messages.size(), 2u);
    EXPECT_EQ(errors.Messages[1], "\"T5\" Toolchange aborted");
    EXPECT_EQ(link->tool, before);
    EXPECT_TRUE(panel.Enabled);

    // The guard opened during the change.
    rig.Model.SetCommandLatency(clToolChange, 100);
    rig.RunUntil([&] { return rig.Model.Comms(clCommand) == 0; });
    link->TCodeTimeOut = 60000;
    vcl::TTimer guard;
    guard.SetInterval(5);
    // Looks every 5 ms at a command that takes 100, so the guard opens while the change is still
    // running.
    guard.OnTimer = [&](void*) {
        if (rig.Model.Comms(clCommand) != static_cast<double>(clToolChange)) return;
        guard.SetEnabled(false);
        rig.Model.SetGuardClosed(false);
    };
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Tool Number 5");
    link->SetTool(5);
    ASSERT_EQ(errors.Messages.size(), 3u);
    EXPECT_EQ(errors.Messages[2], "\"T5\" ");
    EXPECT_EQ(errors.Details[2], "Guard must be closed after manual toolchange");
    // The guard error comes after the operator has confirmed the change, so the new number stays
    // although an error is reported.
    EXPECT_EQ(link->tool, 5);
}

TEST_F(MachLinkProgramChange, WithoutTimeOutEscapeEndsAControllerThatNeverAnswers) {
    link->TCodeTimeOut = 0;
    rig.Model.SetToolChangeNeverClears(true);
    // The number 5 in this location shows that the command was sent. The controller does not clear
    // it and there is no time-out, so Escape is the way out.
    EscapeWhen escape([&] { return rig.Model.Comms(clToolChange) == 5; });
    link->SetTool(5);
    ASSERT_EQ(errors.Messages.size(), 1u);
    EXPECT_EQ(errors.Messages[0], "\"T5\" Toolchange aborted");
    EXPECT_EQ(link->tool, before);
    EXPECT_TRUE(panel.Enabled);
}

TEST(MachLinkForceTool, NVOneOnlyOnTypesNineAndEleven) {
    for (int32_t type : {8, 9}) {
        RealMachineRig rig("MODEL MILL", type, type);
        ASSERT_TRUE(rig.Connect());
        // Starts from a value other than 7, so that an unwritten NV 1 can be told from a written
        // one.
        rig.Model.SetNV(1, 0);
        rig.Link()->ForceCurrentTool(7);
        EXPECT_EQ(rig.Link()->tool, 7);
        EXPECT_EQ(rig.Model.NV(1), type == 9 ? 7 : 0) << type;
    }
}

// ---- Probing ----------------------------------------------------------------------------------------------

class MachLinkProbing : public ::testing::Test {
protected:
    void SetUp() override {
        // Z gets 1000 counts per millimetre, so latch values read as thousandths: -12000 is -12
        // mm. X and Y keep 400.
        rig.SetFileValue("Feed", "Steps per mill Z", "1000");
        rig.SetFileValue("Probing", "Probing Feed", "1500");
        ASSERT_TRUE(rig.Connect());
        rig.MakeReady();
        link = rig.Link();
        panel.Attach(*link);
    }
    RealMachineRig rig;
    TMachLink* link = nullptr;
    PanelLog panel;
};

TEST_F(MachLinkProbing, TriggerRetractsOneMillimetreAndReportsTheLatch) {
    {
        rig.Model.SetProbeTriggerHeight(-12000);
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Probed OK:-12");
        link->ProbeToolLength();
        // The retract is one millimetre up from the latch: -12000 + 1000 = -11000.
        EXPECT_EQ(rig.Model.Position()[2], -11000);
        EXPECT_EQ(link->ProbedPos, -12000);
        // The location holds 2 during the descent and 3 once probing is over, also when a Stop
        // ended it, as the next test shows.
        EXPECT_EQ(rig.Model.Comms(clProbeControl), 3);
        // Over the probe of the definition ("Probe Position" -240, -140), Y in its motor's direction.
        EXPECT_EQ(rig.Model.Position()[0], -240 * kPerMM);
        EXPECT_EQ(rig.Model.Position()[1], -140 * kPerMM * kDirY);
    }
    {
        // Just above the end of travel (-120 mm) is still a trigger.
        rig.Model.SetProbeTriggerHeight(-119999.5);
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Probed OK:-119.9995");
        link->ProbeToolLength();
    }
    {
        // No trigger: the earlier latch must not count.
        rig.Model.SetProbeTriggerHeight(-1e18);
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Probe not found:");
        link->ProbeToolLength();
        EXPECT_EQ(rig.Model.Position()[2], -120000) << "no retract";
    }
    EXPECT_TRUE(panel.Enabled);
}

TEST_F(MachLinkProbing, EscapeOverTheProbeIsSilentAndStopWhileDescendingDisarms) {
    rig.Model.SetProbeTriggerHeight(-1e18);
    // Cleared first, so that the 0 read after the escape proves the probe was not armed on the
    // way.
    rig.Model.SetComms(clProbeControl, 0, false);
    {
        // Pressed while X is still on its way to -240 mm, before the descent. No dialog is
        // scripted here, because this escape is meant to show none.
        EscapeWhen escape([&] { return rig.Model.Position()[0] < -100 * kPerMM; });
        link->ProbeToolLength();
        EXPECT_EQ(rig.Model.Comms(clProbeControl), 0);
        EXPECT_TRUE(panel.Enabled);
    }
    // The escaped travel may still be running, and the second run has to begin from a standing
    // machine.
    rig.RunUntil([&] { return rig.Model.Idle(); });
    vcl::TTimer stop;
    stop.SetInterval(5);
    stop.OnTimer = [&](void*) {
        // Stop has to hit the armed descent: control at 2 and Z at least 20 mm down, which is
        // -20000 counts at 1000 per millimetre.
        if (rig.Model.Comms(clProbeControl) != 2 || rig.Model.Position()[2] > -20000) return;
        stop.SetEnabled(false);
        link->Stop();
    };
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Probing failed or cancelled");
    link->ProbeToolLength();
    EXPECT_EQ(rig.Model.Comms(clProbeControl), 3);
    EXPECT_TRUE(panel.Enabled);
}
