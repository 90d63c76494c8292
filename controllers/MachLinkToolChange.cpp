// TMachLink's tool changes: the rack and push-in sequences the link drives itself, and the change
// handed to the program running on the controller.
#include "controllers/BasicController.h"
#include "controllers/CommsLocations.h"
#include "controllers/MachLink.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"

#include <array>
#include <cmath>

namespace {

// DoMove and MachPosInLimits recognise this value with an exact ==, so it has to reach them
// unaltered; adding an offset to it would turn it into a real target far outside the limits.
constexpr double kKeep = 9e9;           // an axis given so stays where it is
constexpr double kApproach = 35;        // mm in front of the rack
constexpr int32_t kAirInput = 2;        // on while the air pressure is present
constexpr int32_t kReleaseFirst = 5;    // on first to release, off last to clamp
constexpr int32_t kReleaseSecond = 2;   // on second to release, off first to clamp
constexpr uint32_t kRackTimer = 10000;  // ms between the first move and entering the current pot
constexpr uint32_t kMoveSettle = 100;   // ms after each move of a sequence
constexpr int32_t kToolInSpindleNV = 1; // NV location naming the tool in the spindle
constexpr int32_t kRackStart = 106, kRackEnd = 107;

// The trailing space lets a caller append its message directly: tool 5 gives "T5" in quotes, then
// a space.
std::string ToolName(int32_t t) {
    return "\"T" + std::to_string(t) + "\" ";
}

struct TPot {
    double X = 0, Y = 0;
};

} // namespace

void TMachLink::ReportToolChangeError(int32_t t, const std::string& What, const std::string& Details) {
    if (FErrorNotify) FErrorNotify(this, -1, "Toolchange Error", ToolName(t) + What, Details);
}

// ---- Choosing the change ------------------------------------------------------------------------------

void TMachLink::SetTool(int32_t t) {
    if (!controller || machineData == nullptr) return;
    TBusy busy(*this);
    controller->AddDebug("Start of SetTool");
    Check4100Atc();
    // The spindle stop goes out ahead of the checks below, so a change that is then refused has
    // still sent it.
    int32_t spindleStop = 5;
    DoMCode(spindleStop);
    // A Stop pressed before this change must not count against it: ChangeToolByProgram tests the
    // flag once its waits are over.
    StopPressed = false;
    if (HomeHasTimedOut) {
        vcl::MessageDlg("Tool change not allowed until machine has homed !", vcl::mtWarning, {vcl::mbOK});
        SetMode(modeHome);
        return;
    }
    if (currentMode == modeHome) {
        vcl::MessageDlg("Tool change not allowed in home mode !", vcl::mtWarning, {vcl::mbOK});
        return;
    }
    if (GetMFO() == 0)
        vcl::MessageDlg("The feed override is 0%. Please increased it.", vcl::mtInformation, {vcl::mbOK});
    // Numbers below 1 and the tool already active end here without a message.
    if (t < 1 || t == tool) return;
    if (!Safe()) {
        if (FErrorNotify)
            FErrorNotify(this, -1, "Toolchange Error", "Machine not safe",
                         "Cannot Toolchange\rClose the Guard !");
        return;
    }
    const TTool_Change& toolChange = machineData->Tool_Change;
    // The two R77004100 flags win over the machine definition, and the push-in flag is tested
    // first. The definition picks the rack only with Auto and ToolRack both set on control type 9
    // or 11; any other case goes to the controller's program.
    if (R77004100WithPushInATC)
        ChangeToolRackATC(t);
    else if (R77004100WithATC)
        ChangeToolRack(t);
    else if (toolChange.Auto && toolChange.ToolRack && (FControlType == 9 || FControlType == 11))
        ChangeToolRack(t);
    else
        ChangeToolByProgram(t);
}

void TMachLink::ForceCurrentTool(int32_t NewTool) {
    TBasicMachine::ForceCurrentTool(NewTool);
    if (controller && (FControlType == 9 || FControlType == 11))
        controller->SetNVLocation(kToolInSpindleNV, NewTool);
}

// ---- The change through the controller program ---------------------------------------------------------

void TMachLink::ChangeToolByProgram(int32_t t) {
    // Moves to the change position, writes the tool number to clToolChange and waits until
    // clCommand reads 0. The base class learns of the new tool only when that wait ended normally
    // with no stop pending.
    const TFeed& feed = machineData->Feed;
    const TTool_Change& toolChange = machineData->Tool_Change;
    DisableControlPanel();
    GetCurrentPos();
    const int32_t tcx = PositionCounts(TMachineAxis::X, toolChange.X);
    const int32_t tcy = PositionCounts(TMachineAxis::Y, toolChange.Y);
    const int32_t tcz = PositionCounts(TMachineAxis::Z, toolChange.Z);
    // X, Y and the fourth axis stay at the counts the controller reports.
    const std::array<int32_t, 4> here = CurrentCounts();
    // The Z count at index 2 is left out because the first move already takes Z to the change
    // height.
    const int32_t cx = here[0], cy = here[1], tciv = here[3];

    controller->SetFeed(FeedCounts(feed.Maximum_Rate_Z));
    vcl::DelayKeepCursor(200);
    controller->ReleaseStop();
    // Z goes to the change height over the present X and Y, and only the second move travels
    // sideways, so the two moves must keep this order.
    controller->Linear(cx, cy, tcz, tciv, -1, false);
    vcl::DelayKeepCursor(100);
    controller->Linear(tcx, tcy, tcz, tciv, -1, false);
    vcl::DelayKeepCursor(100);
    // The move to the change position ends like every other wait: Stop, Escape, an emergency stop
    // or a lost link abort the change before the controller is told the tool.
    TWaitEnd end = WaitUntil([this] { return Ready(); }, 0);
    if (end == weDone) {
        LastXMC = toolChange.X;
        LastYMC = toolChange.Y;
        LastZMC = toolChange.Z;
        controller->WriteComms(clToolChange, t);
        // The timer is stopped before its flag is cleared, so that a timeout left from earlier use
        // cannot end this wait. With TCodeTimeOut at 0 or below it is not started again and the
        // wait has no time limit.
        MTimer->SetEnabled(false);
        MCodeTimedOut = false;
        if (TCodeTimeOut > 0) {
            MTimer->SetInterval(static_cast<uint32_t>(TCodeTimeOut));
            MTimer->SetEnabled(true);
        }
        end = WaitUntil([this] { return MCodeTimedOut || controller->ReadComms(clCommand) == 0; }, 0);
        // The wait reports weDone for the timeout as well as for a finished command, so the flag
        // has to tell them apart.
        if (end == weDone && MCodeTimedOut) end = weTimedOut;
        MTimer->SetEnabled(false);
    }
    const bool stopFlag = controller && !FLinkLost && controller->GetStopFlag();
    // A timeout with the controller's stop flag set is not reported as one; it falls through to
    // the abort below.
    if (end == weTimedOut && !stopFlag) {
        EnableControlPanel();
        ReportToolChangeError(t, "operation Timed Out", "");
        return;
    }
    if (end != weDone || stopFlag || StopPressed) {
        StopPressed = false;
        ReportToolChangeError(t, "Toolchange aborted", "");
        EnableControlPanel();
        return;
    }
    EnableControlPanel();
    controller->manualToolChangeInProgress = true;
    TCRemoved = controller->FTCRemoved;
    // The qualified name runs the base class's version; a plain SetTool would start this whole
    // change again.
    TBasicMachine::SetTool(t);
    if (controller) controller->manualToolChangeInProgress = false;
    // The new tool is already registered here, so an open guard is reported without undoing the
    // change.
    if (!Safe()) ReportToolChangeError(t, "", "Guard must be closed after manual toolchange");
}

// ---- Rack sequences ------------------------------------------------------------------------------------

void TMachLink::ChangeToolRack(int32_t t) {
    RunRackSequence(t, false);
}

void TMachLink::ChangeToolRackATC(int32_t t) {
    RunRackSequence(t, true);
}

// Returns the current tool to its pot, fetches the target tool and clamps it. The lambdas share
// allOK: once a step fails, later moves, pauses and switch-on commands are skipped, while
// switch-off commands and the closing restore still run. PushIn enters and leaves a pot at its
// final height, the plain rack sequence 5 mm above it.
void TMachLink::RunRackSequence(int32_t t, bool PushIn) {
    const TTool_Change& tc = machineData->Tool_Change;
    int32_t code = kRackStart;
    DoMCode(code);
    DoingMyOwnMoves = true;
    ErrorDetails.clear();
    DisableControlPanel();
    const int32_t oldFeedrateMode = controller->GetFeedrateMode();
    controller->SetFeedrateMode(1);

    // With Pot1Z at -80 and a spacing of 10, position 0 gives -90, position 2 gives -70 and any
    // other position -80.
    const double posZ = tc.BackPlatePosition == 0   ? tc.Pot1Z - tc.BackPlateSpacing
                        : tc.BackPlatePosition == 2 ? tc.Pot1Z + tc.BackPlateSpacing
                                                    : tc.Pot1Z;
    const bool alongY = tc.RackAlignedTo == 1;
    // Pots are counted from 1 along the rack. With Pot1X at 100, a spacing of 50 and alignment 0,
    // pot 3 lies at X = 100 + 2 * 50 = 200 and keeps Pot1Y.
    auto potOf = [&](int32_t n) {
        if (tc.RackAlignedTo == 0) return TPot{tc.Pot1X + (n - 1) * tc.PotSpacing, tc.Pot1Y};
        if (tc.RackAlignedTo == 1) return TPot{tc.Pot1X, tc.Pot1Y + (n - 1) * tc.PotSpacing};
        return TPot{};
    };
    const TPot current = potOf(tool), target = potOf(t);
    const double slow = tc.ToolchangeFeedrate;

    bool allOK = true, toolDidChange = false;
    auto pause = [&](uint32_t ms) {
        if (allOK) vcl::DelayKeepCursor(ms);
    };
    // The air input is read before each move, not just once at the start. Nothing here sets allOK
    // back to true after a failure, so one failed step ends the motion for good.
    auto step = [&](double x, double y, double z, double feed) {
        if (controller && !controller->GetInputBit(kAirInput)) {
            allOK = false;
            ErrorDetails = "Air pressure too low to perform toolchange";
        }
        if (allOK) allOK = DoMove(x, y, z, feed);
        pause(kMoveSettle);
    };
    // Switching off ignores allOK so that an aborted sequence still drops its outputs; switching
    // on needs a sequence that is still good.
    auto output = [&](int32_t bit, bool on) {
        if (controller && (!on || allOK)) controller->SetOutputBit(bit, on);
    };
    auto release = [&](uint32_t hold) {
        output(kReleaseFirst, true);
        pause(250);
        output(kReleaseSecond, true);
        pause(hold);
    };
    // Reverses the order of release. After a failure both outputs still go off, but without the
    // pauses between them.
    auto clamp = [&] {
        output(kReleaseSecond, false);
        pause(250);
        output(kReleaseFirst, false);
        pause(500);
    };
    // The line in front of the rack, and the same line opposite a pot.
    auto approach = [&](const TPot& pot, double feed) {
        if (alongY)
            step(pot.X + kApproach, kKeep, kKeep, feed);
        else
            step(kKeep, pot.Y + kApproach, kKeep, feed);
    };

    // The clock starts before the first move, so travel time counts towards the 10 seconds that
    // ATimerWait completes before the pot is entered.
    ATimerStart(kRackTimer);
    // Z goes to 0 before any sideways move. A feed of 0 makes DoMove use Maximum_Rate_Z.
    step(kKeep, kKeep, 0, 0);
    approach(current, 0);
    if (tool >= 0) {
        // Lines up with the pot while still in front of the rack, so that the slow move below
        // enters it straight.
        if (alongY)
            step(kKeep, current.Y, kKeep, 0);
        else
            step(current.X, kKeep, kKeep, 0);
        step(kKeep, kKeep, PushIn ? posZ : posZ + 5, 0);
        ATimerWait();
        step(current.X, current.Y, kKeep, slow);
        if (!PushIn) step(kKeep, kKeep, posZ, slow);
        release(750);
        // Rises with the release outputs still on, leaving the tool in its pot; they are switched
        // off only at Z 0.
        step(kKeep, kKeep, 0, 0);
        output(kReleaseSecond, false);
        output(kReleaseFirst, false);
    }
    // Z is at 0 here whether or not a tool was put back, so the target pot is reached from above.
    step(target.X, target.Y, kKeep, 0);
    if (!PushIn) step(kKeep, kKeep, posZ + 5, slow);
    // The release opens before the last descent so that the spindle can go down over the tool;
    // clamp closes it at posZ.
    release(1000);
    step(kKeep, kKeep, posZ, slow);
    clamp();
    // Remembers that the tool is held, so a failure on the way out of the rack still activates t
    // below.
    toolDidChange = allOK;
    // The controller is told the tool in the spindle only once it is clamped there.
    if (allOK && controller) controller->SetNVLocation(kToolInSpindleNV, t);
    if (!PushIn) step(kKeep, kKeep, posZ + 5, slow);
    approach(target, slow);
    // Z returns to 0 before the travel to the change position.
    step(kKeep, kKeep, 0, 0);
    step(tc.X, tc.Y, 0, 0);

    EnableControlPanel();
    if (controller) controller->SetFeedrateMode(oldFeedrateMode);
    if (allOK || toolDidChange)
        ActivateTool(t);
    else
        ReportToolChangeError(t, "ATC sequence aborted - confirm active tool no. is correct", ErrorDetails);
    // The closing code is sent after an aborted sequence too, pairing with kRackStart.
    code = kRackEnd;
    DoMCode(code);
    DoingMyOwnMoves = false;
}

// Checks the limits before sending anything, then queues one linear move and blocks until it ends.
// False means a limit was exceeded, there is no controller, or the wait ended early.
bool TMachLink::DoMove(double x, double y, double z, double feed) {
    if (!MachPosInLimits(x, y, z)) return false;
    if (!controller) return false;
    // The position is refreshed first because kept axes and the fourth axis are sent back as their
    // current counts.
    GetCurrentPos();
    // A kept axis keeps the count the controller reports, whatever its motor direction.
    const std::array<int32_t, 4> here = CurrentCounts();
    const TFeed& f = machineData->Feed;
    canContour = false;
    SetFeed(static_cast<int32_t>(std::lround(feed > 0 ? feed : f.Maximum_Rate_Z)));
    controller->Linear(x == kKeep ? here[0] : PositionCounts(TMachineAxis::X, x),
                       y == kKeep ? here[1] : PositionCounts(TMachineAxis::Y, y),
                       z == kKeep ? here[2] : PositionCounts(TMachineAxis::Z, z), here[3], 0, false);
    if (WaitMoveFinished()) return true;
    ErrorDetails += "Tool change sequence escaped by user";
    return false;
}

bool TMachLink::MachPosInLimits(double x, double y, double z) {
    const TMachine_Capability& c = machineData->Machine_Capability;
    const struct {
        double Value, Positive, Negative;
        const char* Axis;
    } axes[] = {{x, c.Travel_X1_pos, c.Travel_X1_neg, "X"},
                {y, c.Travel_Y1_pos, c.Travel_Y1_neg, "Y"},
                {z, c.Travel_Z1_pos, c.Travel_Z1_neg, "Z"}};
    bool inside = true;
    // All three axes are checked even after one fails, so the details name each one outside. A
    // value exactly on a limit passes: with a positive limit of 500, 500 is accepted and 500.1 is
    // not.
    for (const auto& a : axes) {
        if (a.Value == kKeep) continue;
        const char* direction = a.Value > a.Positive   ? "POSITIVE"
                                : a.Value < a.Negative ? "NEGATIVE"
                                                       : nullptr;
        if (direction == nullptr) continue;
        ErrorDetails +=
            std::string("Tool change exceeded limits in ") + a.Axis + " " + direction + " direction\r";
        inside = false;
    }
    return inside;
}

void TMachLink::ATimerStart(uint32_t Delayms) {
    // Disabled while it is set up, so that an earlier run cannot mark the new one finished.
    ATimer->SetEnabled(false);
    ATimer->SetInterval(Delayms);
    ATimerFinished = false;
    FATimerStarted = vcl::GetTickCount64();
    ATimer->SetEnabled(true);
}

void TMachLink::ATimerWait() {
    // The timer may fire a step early: the wait lasts its full interval on the program clock. A timer
    // never started or long finished does not wait.
    while (!FDestroying && !FLinkLost &&
           (!ATimerFinished || vcl::GetTickCount64() - FATimerStarted < ATimer->Interval()))
        vcl::DelayKeepCursor(10);
}
