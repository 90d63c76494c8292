/*
 * Joins the core's machine model to one controller driver, picked by control type. Initialise
 * creates the driver, gives it settings and callbacks, connects it and writes the machine's
 * options; blocks, M codes, jogs and homing then go to it as counts and comms locations. The
 * driver answers through IdleNotify, which asks the core for the next block. Long operations sit
 * in WaitUntil, which watches StopPressed, FLinkLost and the emergency stop, while TBusy guards
 * hold back the closing of a lost machine until they have returned.
 */
#include "controllers/MachLink.h"

#include "controllers/BasicController.h"
#include "controllers/CommsLocations.h"
#include "controllers/ControllerDrivers.h"
#include "controllers/MachineFile.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/convert.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kWaitStep = 10;       // ms between looks during a wait
constexpr uint32_t kFallBackPause = 150; // ms before the next control type is tried
constexpr uint32_t kSpindleRunUp = 2000; // ms after a spindle start
constexpr uint32_t kStepJogPositionWait = 2000;
constexpr uint32_t kFirstPositionWait = 5000; // ms for a driver's first position after connecting
constexpr int32_t kSpindleStop = 5;
constexpr int32_t kDisconnectOffset = 200; // the core sends M205 when it disconnects
constexpr int32_t kATCInput = 23;          // on when the 4100/7700 tool changer is fitted

// Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3, which treats both directions
// of travel alike.
int32_t RoundCount(double value) {
    return static_cast<int32_t>(std::lround(value));
}

// Used twice in DoMCode: to ask the operator on a machine with a manual spindle, and to allow
// run-up time after the code is done.
bool IsSpindleStartCode(int32_t m) {
    return m == 3 || m == 4 || m == 13 || m == 14;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// M codes the core carries out itself: they need no controller.
bool CoreCarriesOut(int32_t m) {
    return m == 0 || m == 1 || m == 2 || m == 30;
}

} // namespace

// Guards nest, so the count falls from 2 to 1 without effect and the step to 0 acts. If LinkLost
// marked a close meanwhile, it is posted now, when no guarded method is still using the
// controller. The flag is cleared first, so one loss posts one message.
TMachLink::TBusy::~TBusy() {
    if (--FLink.FBusy > 0 || !FLink.FClosePending) return;
    FLink.FClosePending = false;
    vcl::PostMessage(FLink.ownerHandle, static_cast<vcl::UINT>(WM_CLOSEMACHINE));
}

// ---- Creation and destruction -------------------------------------------------------------------------

TMachLink::TMachLink(void* AOwner) : TBasicMachine(AOwner) {
    // The controller servers of the other platform are neither registered nor started here.
    isReal = true;
    Current_Speed = 0;
    // No real feed equals -1, so the first block with a feed sends it to the controller.
    LastControllerF = -1;
    MTimer = std::make_unique<vcl::TTimer>(this);
    // Both timers work as one-shots: the handler disables its timer and leaves a flag for the
    // waiting code to see.
    MTimer->SetEnabled(false);
    MTimer->OnTimer = [this](void*) {
        MTimer->SetEnabled(false);
        MCodeTimedOut = true;
    };
    ATimer = std::make_unique<vcl::TTimer>(this);
    ATimer->SetEnabled(false);
    ATimer->OnTimer = [this](void*) {
        ATimer->SetEnabled(false);
        ATimerFinished = true;
    };
    ATimerFinished = true;
    FEstop = false;
    DoingMyOwnMoves = false;
}

TMachLink::~TMachLink() {
    // Ends a wait still in progress as if the link were lost, and keeps EstopChanged from
    // notifying while the object goes down.
    FDestroying = true;
    MTimer->SetEnabled(false);
    if (controller) {
        if (machineData != nullptr)
            controller->DeInitialise(machineData->Communications.Com_Port,
                                     machineData->Communications.Baud_rate);
        controller.reset();
    }
    MTimer.reset();
    ATimer.reset();
}

// ---- Connection ---------------------------------------------------------------------------------------

bool TMachLink::Initialise() {
    if (machineData == nullptr) return false;
    TBusy busy(*this);
    FFourthAxis = machineData->Machine_Capability.IVLetter > 0;
    const int32_t original = machineData->Communications.ControlType;
    bool connected = InitialiseController();
    // One pass over the Mint ActiveX types, each step only from the type just tried.
    static constexpr std::pair<int32_t, int32_t> kFallBack[] = {{7, 8}, {8, 9}, {9, 11}, {11, 7}};
    for (const auto& [from, to] : kFallBack) {
        // A lost link ends the search too, since waits in further attempts would fail at once.
        if (connected || FLinkLost) break;
        if (machineData->Communications.ControlType != from) continue;
        vcl::Delay(kFallBackPause);
        machineData->Communications.ControlType = to;
        connected = InitialiseController();
    }
    // Only a type that connected is recorded; a failed chain leaves memory and file as they were.
    const int32_t reached = machineData->Communications.ControlType;
    machineData->Communications.ControlType = original;
    if (!connected) {
        FControlType = original;
        return false;
    }
    if (reached != original) SetNewControl(reached);
    return true;
}

// Makes one connection attempt with the control type now in the machine data. Settings and
// callbacks are handed over before the driver's Initialise, so the driver has its limits and can
// report errors while connecting. On failure the driver is released, and the methods that test
// controller then do nothing.
bool TMachLink::InitialiseController() {
    TBusy busy(*this);
    TCommunications& comms = machineData->Communications;
    FControlType = comms.ControlType;
    int32_t controlType = FControlType;
    if ((controlType == 0 || controlType == 6) && MintProgramCheck && !MintProgramCheck(*this, controlType))
        return false;
    // The type is copied back after the check, so the member and the driver created below agree on
    // it.
    FControlType = controlType;

    const bool debuggingOn =
        NetUtil != nullptr && NetUtil->MainIni &&
        vcl::UpperCase(NetUtil->MainIni->ReadString("Default Settings", "MintDebug", "False")) == "TRUE";
    controller = CreateControllerDriver(controlType);
    if (!controller) return false;
    if (DriverHasDebugScreen(controlType)) controller->ShowDebugScreen(debuggingOn);

    CopySettingsToDriver();
    MCodeTimeOut = comms.MCodeTimeOut;
    TCodeTimeOut = comms.TCodeTimeOut;
    controller->FIdle = [this](void* sender, bool idle) { IdleNotify(sender, idle ? 1 : 0); };
    controller->SetErrorNotify(
        [this](void* sender, int32_t pos, const std::string& s, const std::string& msg,
               const std::string& details) { ErrorNotify(sender, pos, s, msg, details); });
    controller->fATCChanged = [this](void* sender) { ATCChanged(sender); };
    controller->FOnEstopChanged = [this](void* sender) { EstopChanged(sender); };
    controller->isInspection = machineData->Machine_Capability.Under_Inspection;
    controller->SetPollingDelay(comms.PollingDelay);
    controller->FFourthAxis = FFourthAxis;
    controller->FNode = comms.Node;

    // Kept to notice whether connecting changed the multiplier, which CopySettingsToDriver has
    // already used.
    const double multiplier = machineData->Feed.MMPerStepMul;
    if (!controller->Initialise(comms.Com_Port, comms.Baud_rate, comms.Stop_bits,
                                comms.HardwareHandshaking)) {
        controller.reset();
        return false;
    }
    // A driver that reads the counts multiplier from its controller changes every count the copies
    // above were made with.
    if (machineData->Feed.MMPerStepMul != multiplier) CopySettingsToDriver();
    SetUpController();

    if (controlType == 7 || controlType == 9 || controlType == 10 || controlType == 11 || controlType == 100)
        LastToolInMachine = RoundCount(controller->ReadComms(clToolChange));
    // Goes through this class's own SetSpeed, so the core and the new driver start from the same
    // speed.
    SetSpeed(machineData->Spindle.Minimum_Speed);
    TBasicMachine::Initialise();
    return true;
}

// MMPerStep multiplies here, so it acts as counts per millimetre despite its name: 2.5 mm at 400
// with a multiplier of 1 gives 1000 counts.
int32_t TMachLink::Counts(double Millimetres, double MMPerStep) const {
    return RoundCount(Millimetres * MMPerStep * machineData->Feed.MMPerStepMul);
}

int32_t TMachLink::PositionCounts(TMachineAxis Axis, double Millimetres) const {
    return TConvert::AxisToCounts(machineData->Feed, Axis, Millimetres);
}

// Turns millimetres per minute into counts per second: 600 mm/min at 400 counts per mm with a
// multiplier of 1 is 240000 counts a minute, so 4000.
int32_t TMachLink::FeedCounts(double MMPerMinute) const {
    return RoundCount(MMPerMinute * machineData->Feed.MMPerStepF * machineData->Feed.MMPerStepMul / 60.0);
}

// Recomputes every value from the machine data, so it can be called again when the multiplier
// changes. Control types other than 2 get a home of zero on all four axes.
void TMachLink::CopySettingsToDriver() {
    const TFeed& feed = machineData->Feed;
    const THome& home = machineData->Home;
    if (FControlType == 2) {
        // The home is a machine position like any other, so its counts carry the motor direction as
        // a block's do. This departs on purpose from setting the controller's home by counts per mm
        // alone, which puts a reversed axis's home at its mirror image.
        HomePosX = PositionCounts(TMachineAxis::X, home.X);
        HomePosY = PositionCounts(TMachineAxis::Y, home.Y);
        HomePosZ = PositionCounts(TMachineAxis::Z, home.Z);
        HomePosIV = PositionCounts(TMachineAxis::IV, home.IV);
    } else {
        HomePosX = HomePosY = HomePosZ = HomePosIV = 0;
    }
    TBasicController& c = *controller;
    c.machineData = machineData;
    c.ownerHandle = ownerHandle;
    c.XHomePos = HomePosX;
    c.YHomePos = HomePosY;
    c.ZHomePos = HomePosZ;
    c.IVHomePos = HomePosIV;
    c.MaxSpindleSpeed = machineData->Spindle.Maximum_Speed;
    c.MinSpindleSpeed = machineData->Spindle.Minimum_Speed;
    // The axis limits use the same counts-per-second scale as FeedCounts, but with each axis's own
    // step value and without rounding.
    c.MaxFeedRateX = feed.Maximum_Rate_X * feed.MMPerStepX * feed.MMPerStepMul / 60.0;
    c.MaxFeedRateY = feed.Maximum_Rate_Y * feed.MMPerStepY * feed.MMPerStepMul / 60.0;
    c.MaxFeedRateZ = feed.Maximum_Rate_Z * feed.MMPerStepZ * feed.MMPerStepMul / 60.0;
    // The shortest move and the home feed are scaled with the Z step value, whichever axis later
    // uses them.
    c.shortestMove = Counts(feed.shortestMove, feed.MMPerStepZ);
    // Multiplied by 1000, so 0.05 becomes 50.
    c.shortestTime = RoundCount(feed.shortestTime * 1000.0);
    c.HomeFeedRate = home.Feed * feed.MMPerStepZ * feed.MMPerStepMul / 60.0;
    c.mintFile = machineData->Communications.Mint_File;
}

// Needs a connected driver, as it writes the fitted options as 1 or 0 and then reads back the
// machine's identity. Check4100Atc comes last because it reads an input from the controller and
// may change the tool rack setting.
void TMachLink::SetUpController() {
    const TFeed& feed = machineData->Feed;
    const TMachine_Capability& capability = machineData->Machine_Capability;
    controller->SetFeed(FeedCounts(feed.Maximum_Rate_Z));
    controller->WriteComms(clFeedKnob, capability.Feed_pot ? 1 : 0);
    controller->WriteComms(clSpeedKnob, capability.Speed_Pot ? 1 : 0);
    controller->WriteComms(clATCFitted, machineData->Tool_Change.Auto ? 1 : 0);
    controller->WriteComms(clRemoteControl, machineData->InputDevices.RemoteControl ? 1 : 0);
    controller->WriteComms(clRemoteVice, machineData->InputDevices.RemoteVice ? 1 : 0);
    MachID = controller->MachID;
    MachSNO = controller->MachSNO;
    SaveSerialNumber();
    controller->AddDebug("Setup Controller and Check ATC");
    Check4100Atc();
}

// Types from 13 up are used for the session but not recorded, so memory and file keep the previous
// type.
void TMachLink::SetNewControl(int32_t NewControlType) {
    if (NewControlType >= 13) return;
    machineData->Communications.ControlType = NewControlType;
    WriteActiveMachineValue("Communications", "Control Type", std::to_string(NewControlType));
}

// The new port goes into memory first, so a listener that reads the machine data sees the same
// number it is passed.
void TMachLink::SaveNewComPort(int32_t NewComPort) {
    machineData->Communications.Com_Port = NewComPort;
    if (FOnFoundNewComPort) FOnFoundNewComPort(this, NewComPort);
    WriteActiveMachineValue("Communications", "Com Port", std::to_string(NewComPort));
}

void TMachLink::SaveSerialNumber() {
    if (NetUtil != nullptr && NetUtil->MainIni)
        NetUtil->MainIni->WriteString("Default Settings", "Active Machine Serial Number", MachSNO);
}

// The machine id comes from the controller, so it is checked against the table before being used
// as an index; an id out of range leaves the name blank.
void TMachLink::About(std::string& text) {
    const std::string version = controller ? controller->GetVersionInfo().substr(0, 255) : std::string();
    const int id = static_cast<int>(MachID);
    const char* name = id >= 0 && id < TMachineIDCount ? MachineDescription[static_cast<size_t>(id)] : "";
    text = "MINT Version " + version + "\r" + "Nextmove Machine name: " + name + "\r" +
           "Machine Serial No: " + MachSNO;
}

// Brings the tool changer settings in line with the input the controller reports, for 4100 and
// 7700 routers on control types 9 and 11. When the tool rack setting changes, the new state is
// saved, the tooling is reloaded and the operator is told to check the offsets. Other machines
// just have both changer flags cleared.
void TMachLink::Check4100Atc() {
    TTool_Change& toolChange = machineData->Tool_Change;
    TMachine_Capability& capability = machineData->Machine_Capability;
    const bool atcWasFitted = toolChange.ToolRack;
    R77004100WithATC = false;
    R77004100WithPushInATC = false;
    const std::string& name = machineData->machine;
    const std::string upper = vcl::UpperCase(name);
    const bool router = Contains(name, "4100") || Contains(name, "7700");
    if (router && (FControlType == 9 || FControlType == 11) && controller) {
        const bool fitted = controller->GetInputBit(kATCInput);
        if (fitted) {
            R77004100WithATC = true;
            R77004100WithPushInATC = Contains(name, "ATC");
            controller->AddDebug("**** ROUTER 7700/4100 with ATC fitted ****");
            toolChange.ToolRack = true;
            capability.Speed_Pot = Contains(name, "ATC");
            capability.ExternalSpeedPot = true;
        } else {
            controller->AddDebug("** ROUTER 7700/4100 NO ATC **");
            // The search for "PRO" uses the upper-case name and so ignores case, unlike the
            // searches for "ATC" and the model numbers.
            if (Contains(upper, "PRO")) {
                capability.Speed_Pot = true;
                capability.ExternalSpeedPot = false;
            }
            toolChange.ToolRack = false;
        }
        // M24 and M25 are available just while the changer is fitted.
        machineData->MCodes[24].enabled = fitted;
        machineData->MCodes[25].enabled = fitted;
    }
    // With the rack setting unchanged, nothing is written and no message appears, so repeated
    // checks are silent.
    if (toolChange.ToolRack == atcWasFitted) return;
    ATCChangedStatus = true;
    WriteActiveMachineValue("Tool Change", "Tool Rack", toolChange.ToolRack ? "TRUE" : "FALSE");
    if (FReloadTooling) FReloadTooling(this);
    // The state has changed by this point, so a changer that was fitted before must have been
    // removed, and the other way round.
    vcl::MessageDlg(atcWasFitted
                        ? "Please check the active tool and offsets are correct after REMOVING the Auto "
                          "Tool Changer (ATC)"
                        : "Please check the active tool and offsets are correct after FITTING the Auto "
                          "Tool Changer (ATC)",
                    vcl::mtWarning, {vcl::mbOK});
}

void TMachLink::ATCChanged(void*) {
    TBusy busy(*this);
    const std::string& name = machineData->machine;
    if (!Contains(name, "4100") && !Contains(name, "7700")) return;
    const bool removed = controller && controller->FTCRemoved;
    // Acts only when the driver's report contradicts the remembered state: removed while
    // R77004100WithATC is set, or present while it is clear. Check4100Atc then reads the input
    // itself and does not rely on the report.
    if ((removed && R77004100WithATC) || (!removed && !R77004100WithATC)) {
        if (controller) controller->AddDebug("ATCChanged");
        Check4100Atc();
    }
}

// ---- Waits ---------------------------------------------------------------------------------------------

void TMachLink::LinkLost() {
    // Set first because WaitUntil looks at it on each round. MajorError then keeps Stop from
    // writing to the controller. The machine is not closed here: if a guarded method is running,
    // the close is left to the last TBusy.
    FLinkLost = true;
    if (controller) controller->MajorError = true;
    if (FBusy > 0) FClosePending = true;
}

TMachLink::TWaitEnd TMachLink::WaitUntil(const std::function<bool()>& Done, uint32_t TimeOut,
                                         bool EndOnEStop) {
    // A TimeOut of 0 means no limit. The order of the looks matters: the controller is tested
    // before Done, because many conditions use it directly, and StopPressed comes before Done, so
    // a stop wins even when the condition holds. Everything is tested again after each pause,
    // since it may have changed meanwhile.
    const uint64_t start = vcl::GetTickCount64();
    for (;;) {
        if (FLinkLost || FDestroying || !controller) return weLinkLost;
        if (StopPressed) return weStopped;
        if (Done()) return weDone;
        if (EndOnEStop && EStop()) return weEStop;
        if (TimeOut > 0 && vcl::GetTickCount64() - start >= TimeOut) return weTimedOut;
        if (vcl::CheckForEscape()) return weEscape;
        vcl::DelayKeepCursor(kWaitStep);
    }
}

// Turns the end of a wait into a yes or no and reports the failures. The texts are picked by the
// numeric value of End, so their order must follow the TWaitEnd enumeration.
bool TMachLink::WaitSucceeded(TWaitEnd End, const std::string& What) {
    static constexpr const char* kWhy[] = {"",
                                           "The machine did not answer in time",
                                           "Escape pressed",
                                           "Stopped",
                                           "Emergency stop",
                                           "Connection to the machine lost"};
    if (End == weDone) return true;
    ReportError(-1, What + " Error", "Program Aborted", kWhy[End]);
    return false;
}

// ---- Blocks ----------------------------------------------------------------------------------------------

void TMachLink::Do_It(const TCNC_data& data) {
    // Held for the whole block, so a link lost in the middle closes the machine only after the
    // core's code has returned.
    TBusy busy(*this);
    TBasicMachine::Do_It(data);
}

// The core's own handling runs first. The tool is set only if the block names one that differs
// from the current tool.
void TMachLink::DoTCode(TControl_data& data) {
    TBasicMachine::DoTCode(data);
    if (FEstop || data.T == NotGivenWord || data.G == -3) return;
    if (data.T != tool) SetTool(data.T);
}

// A speed equal to the present one is dropped, so on a manual spindle the operator is asked only
// about real changes. Cancelling leaves the old speed in force.
void TMachLink::DoSCode(TControl_data& data) {
    if (FEstop || data.S == NotGivenWord || data.S == FSpeed) return;
    if (machineData->Spindle.Manual) {
        TBusy busy(*this);
        if (vcl::MessageDlg("Change manual spindle speed to S" + std::to_string(data.S), vcl::mtInformation,
                            vcl::mbOKCancel) != vcl::mrOk) {
            ReportError(-1, "S Code Error", "Program Aborted",
                        "Manual spindle speed change cancelled by user");
            return;
        }
    }
    SetSpeed(data.S);
}

// Sends an M code by writing its number to the controller and waiting until the command location
// reads 0 again. The core's checks, the operator's confirmation for a manual spindle and the test
// for a reachable controller come before that. Setting MCode to NotGivenWord marks the code as
// dealt with, for the caller.
void TMachLink::DoMCode(int32_t& MCode) {
    TBusy busy(*this);
    // The core's M205 at a disconnect is the spindle stop; reduced first, so that the machine's own
    // checks let it through as they let every spindle stop through.
    const bool disconnecting = MCode >= kDisconnectOffset;
    // M205 becomes 205 - 200 = 5, the spindle stop.
    if (disconnecting) MCode -= kDisconnectOffset;
    TBasicMachine::DoMCode(MCode);
    // The core may have used up the code itself, in which case nothing is left to send.
    if (MCode == NotGivenWord) return;
    if (FEstop && MCode != kSpindleStop) return;

    if (machineData->Spindle.Manual) {
        const bool start = IsSpindleStartCode(MCode);
        const bool stop = MCode == 5 || MCode == 0 || MCode == 1 || MCode == 2;
        if (start || stop) {
            const std::string prompt =
                std::string(start ? "START" : "STOP") + " the spindle manually - M" + std::to_string(MCode);
            if (vcl::MessageDlg(prompt, vcl::mtInformation, vcl::mbOKCancel) != vcl::mrOk) {
                ReportError(-1, "Spindle Error", "Program Aborted",
                            start ? "Manual spindle start cancelled by user"
                                  : "Manual spindle stop cancelled by user");
                return;
            }
        }
    }
    // Nothing reaches a controller that is gone; the lost link is reported as such.
    if (!controller || FLinkLost) {
        MCode = NotGivenWord;
        return;
    }
    const std::string name = "\"M" + std::to_string(MCode) + "\"";

    // A controller the host cannot reach carries out no code: say so unless the core does it itself.
    if (!HasCommsPath(FamilyOfControlType(FControlType))) {
        if (!CoreCarriesOut(MCode) && !disconnecting)
            ReportError(-1, "Mcode error", name + " cannot be sent to this controller", "");
        MCode = NotGivenWord;
        return;
    }

    // An Escape pressed before this code must not end its wait.
    vcl::ClearEscape();
    MCodeTimedOut = false;
    // A Stop before the code (the disconnect's M5 follows one) does not keep it from going out; one
    // pressed meanwhile still ends the wait this code may sit in.
    const bool stoppedBefore = StopPressed;
    StopPressed = false;
    // Puts the earlier stop back on every way out of the function. The flag ends up set if Stop
    // was pressed before the code, during it or both, and clear otherwise.
    struct TKeepStop {
        bool& Flag;
        bool Before;
        ~TKeepStop() { Flag = Flag || Before; }
    } keepStop{StopPressed, stoppedBefore};
    // The controller takes the code once it is ready and has finished the last command. Under an
    // emergency stop only the spindle stop gets here, and it is sent without waiting for ready.
    const TWaitEnd ready =
        WaitUntil([this] { return (FEstop || Ready()) && controller->ReadComms(clCommand) == 0; }, 0, false);
    // If the first wait fails, the code is not written, and its result goes through the same
    // reporting as the second wait's.
    TWaitEnd done = ready;
    if (ready == weDone) {
        controller->WriteComms(clMCode, MCode);
        // The clamp keeps the lookup inside the M-code table whatever number arrives. A time-out
        // of 0 leaves the timer off, so the wait then has no time limit.
        const int32_t timeOut = machineData->MCodes[std::clamp(MCode, 0, Max_M_code)].TimeOut;
        MTimer->SetEnabled(false);
        MCodeTimedOut = false;
        if (timeOut > 0) {
            MTimer->SetInterval(static_cast<uint32_t>(timeOut));
            MTimer->SetEnabled(true);
        }
        done = WaitUntil([this] { return MCodeTimedOut || controller->ReadComms(clCommand) == 0; }, 0, false);
        // A busy computer can see the timer and the controller's answer in one look: a code the controller
        // has finished is done, whenever its timer ran out.
        if (done == weDone && MCodeTimedOut && controller->ReadComms(clCommand) != 0) done = weTimedOut;
        MTimer->SetEnabled(false);
    }
    // Only a wait that ran out of time, or that the operator gave up with Escape, is a time-out. A
    // stop ends the wait as the operator asked: nothing to report. A lost link is said as such.
    if (done == weTimedOut || done == weEscape)
        ReportError(-1, "Mcode error", name + " operation Timed Out", "");
    else if (done == weLinkLost || done == weEStop)
        WaitSucceeded(done, "Mcode");
    if (done == weDone && IsSpindleStartCode(MCode)) vcl::Delay(kSpindleRunUp);
    if (done == weDone && MCode == 27) ActivateTool(1);
    MCode = NotGivenWord;
}

// Limits the feed to the fastest of the X, Y and Z rates, compared in counts per second. G0 and
// G28 do not use the block's feed: they get the Z maximum, or the fourth axis's maximum when that
// axis is commanded, because the later call replaces the earlier one.
void TMachLink::DoFCode(TControl_data& data) {
    if (FEstop || !controller) return;
    const TFeed& feed = machineData->Feed;
    const int32_t largest = std::max(
        {FeedCounts(feed.Maximum_Rate_X), FeedCounts(feed.Maximum_Rate_Y), FeedCounts(feed.Maximum_Rate_Z)});
    const int32_t f = std::min(data.F, largest);
    if (data.G != 0 && data.G != 28) {
        if (f != LastControllerF) controller->SetFeed(f);
    } else {
        controller->SetFeed(FeedCounts(feed.Maximum_Rate_Z));
        if (FFourthAxis && data.IVAxisCommanded) controller->SetFeed(FeedCounts(feed.Maximum_Rate_IV));
    }
    // Takes the feed the driver reports, not the one asked for, so the next comparison is made
    // against what the driver really holds.
    LastControllerF = controller->GetFeed();
}

void TMachLink::DoLinear(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t MoveID) {
    if (FEstop || !controller) return;
    controller->FCylinderMode = CylinderMode;
    // Set before the driver is called, because IdleNotify ignores a report that comes while this
    // is clear, and the next block would then not be requested.
    AutoMoveSent = true;
    controller->Linear(X, Y, Z, IV, MoveID, canContour);
}

void TMachLink::DoRapid(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t MoveID) {
    if (FEstop || !controller) return;
    controller->FCylinderMode = CylinderMode;
    AutoMoveSent = true;
    controller->Rapid(X, Y, Z, IV, MoveID, canContour);
}

void TMachLink::DoArc(int32_t X, int32_t Y, int32_t Z, int32_t I, int32_t J, int32_t K, int32_t arcRadius,
                      long double arcAngle, int32_t, int32_t MoveID) {
    if (FEstop || !controller) return;
    AutoMoveSent = true;
    // The arc length in counts: a radius of 1000 and 90 degrees give about 1571.
    const long double distance = std::fabs(arcAngle * (2.0L * arcRadius * 3.14159265358979323846L / 360.0L));
    // An angle of practically zero stands for a full circle, so this test must come before the
    // length test, which would drop it as too short.
    if (std::fabs(arcAngle) < 0.0001L) {
        controller->Arc(X, Y, Z, I, J, K, arcRadius, 360.0, canContour, FPlane, MoveID);
    } else if (distance > 1) {
        controller->Arc(X, Y, Z, I, J, K, arcRadius, static_cast<double>(arcAngle), canContour, FPlane,
                        MoveID);
    } else {
        // An arc of one count or less is not sent: radius 10 and 5 degrees give about 0.87. No
        // idle report will follow it, so the next block is requested here.
        AutoMoveSent = false;
        PostNextBlock();
    }
}

void TMachLink::DoReference(int32_t X, int32_t Y, int32_t Z, int32_t IV) {
    if (FEstop || !controller) return;
    // If any of X, Y or Z is given, no reference move is made and the program just goes on to the
    // next block.
    if (X != NotGivenCount || Y != NotGivenCount || Z != NotGivenCount) {
        PostNextBlock();
        return;
    }
    TBusy busy(*this);
    StopPressed = false;
    controller->SendZHome();
    // Gives the controller time to start moving; otherwise Ready could see the idle state from
    // before the command and end the wait too early.
    vcl::Delay(50);
    // A negative setting becomes 0, which WaitUntil takes as no limit.
    const uint32_t limit = static_cast<uint32_t>(std::max(0, machineData->Home.HomeTimeOut));
    if (!WaitSucceeded(WaitUntil([this] { return Ready(); }, limit), "Reference return")) return;
    const TFeed& feed = machineData->Feed;
    // The counts are turned back into machine units, so the core's last position agrees with the
    // target of the rapid below.
    LastXMC = TConvert::AxisFromCounts(feed, TMachineAxis::X, HomePosX);
    LastYMC = TConvert::AxisFromCounts(feed, TMachineAxis::Y, HomePosY);
    LastZMC = TConvert::AxisFromCounts(feed, TMachineAxis::Z, HomePosZ);
    // Without contouring, IdleNotify holds the next block until the machine is really idle at
    // home.
    canContour = false;
    DoRapid(HomePosX, HomePosY, HomePosZ, IV, 0);
}

void TMachLink::DoDwell() {
    // On the other control types the machine must come to rest first, so that the dwell time is
    // not used up while the last move is still running.
    if (FControlType != 2 && FControlType != 3 && controller) {
        TBusy busy(*this);
        StopPressed = false;
        if (!WaitSucceeded(WaitUntil([this] { return controller->Idle(); }, 0), "Dwell")) return;
    }
    TBasicMachine::DoDwell();
}

// ---- Completion ------------------------------------------------------------------------------------------

void TMachLink::IdleNotify(void*, int32_t Idle) {
    // Decides whether a driver's report should bring the next block. With Idle set, the move is
    // over and the next block is posted. With Idle clear, it is posted only when contouring, so
    // that it arrives while the machine is still moving. Reports during the link's own moves post
    // nothing.
    TBusy busy(*this);
    if (DoingMyOwnMoves) {
        AutoMoveSent = false;
        return;
    }
    FInPosition = Idle != 0;
    if (WasPaused && controller) controller->AddDebug("START from PAUSED");
    // Without an automatic move or a pause, the report belongs to something like a jog, and no
    // block may follow from it.
    if (!AutoMoveSent && !WasPaused) return;
    if (Idle != 0) {
        // Cleared before posting, so a second report for the same move does not request another
        // block.
        AutoMoveSent = false;
        if (controller)
            controller->AddDebug(vcl::Format("IDLENOTIFY - PausedWhileMoving %d", PausedWhileMoving ? 1 : 0));
        PostNextBlock();
        if (controller) controller->AddDebug("Posted block");
        PausedWhileMoving = false;
    } else if (canContour) {
        AutoMoveSent = false;
        PostNextBlock();
    }
}

void TMachLink::ErrorNotify(void*, int32_t Error_pos, const std::string& error_string,
                            const std::string& error_message, const std::string& details) {
    // Keeps the machine from being closed while the error handler is still running.
    TBusy busy(*this);
    if (FErrorNotify) FErrorNotify(this, Error_pos, error_string, error_message, details);
}

void TMachLink::EstopChanged(void*) {
    TBusy busy(*this);
    if (!FDestroying) NotifyChangeBool(cEstop, true);
}

// ---- State and manual actions ----------------------------------------------------------------------------

void TMachLink::Execute() {
    if (FEstop) return;
    // Read before the core starts, so the program is worked out from where the machine really
    // stands.
    GetCurrentPos();
    if (controller) controller->TurboOn(turboMode);
    TBasicMachine::Execute();
}

// StopPressed is set first so that a running WaitUntil ends. The feed is forgotten, so the next
// block sends it again, and the command location is zeroed, so a later M code does not wait for
// one that was broken off. After a major error nothing is sent, but the core still stops.
void TMachLink::Stop() {
    StopPressed = true;
    if (controller) {
        LastControllerF = -1;
        if (!controller->MajorError) {
            controller->Stop();
            controller->WriteComms(clCommand, 0);
            // Every buffering driver stops reporting the commanded position once stopped.
            controller->SetBuffering(false);
        }
    }
    TBasicMachine::Stop();
}

// Asks the controller and stores the answer in FEstop. Methods that test FEstop directly see the
// result of the last call, not the present state.
bool TMachLink::EStop() {
    FEstop = controller && controller->GetStopFlag();
    return FEstop;
}

bool TMachLink::Safe() {
    // A machine whose link is gone is not safe to run; this also ends the homing wait.
    return controller && !FLinkLost && controller->Safe();
}

bool TMachLink::AirPressured() {
    return controller && controller->AirPressured();
}

// Besides answering, it updates FInPosition, which GetInPosition later returns without asking the
// controller.
bool TMachLink::Ready() {
    FInPosition = controller && controller->Idle() && !controller->GetStopFlag();
    return FInPosition;
}

bool TMachLink::GetInPosition() {
    return FInPosition;
}

// The values are counts as the driver gives them. Without a controller the result keeps its
// defaults, and the emergency stop is looked up only for a valid position.
void TMachLink::Get_Pos(TXYZ_Data& result) {
    result = TXYZ_Data{};
    if (!controller) return;
    int32_t x = 0, y = 0, z = 0, iv = 0;
    result.valid = controller->GetPos(x, y, z, iv);
    result.X = x;
    result.Y = y;
    result.Z = z;
    result.IV = iv;
    result.contour = canContour;
    if (result.valid) result.eStop = controller->GetStopFlag();
}

void TMachLink::GetPosOnly(TXYZPos& pos) {
    int32_t x = 0, y = 0, z = 0, iv = 0;
    if (controller && controller->GetPos(x, y, z, iv)) {
        pos = TXYZPos{double(x), double(y), double(z), double(iv)};
        return;
    }
    pos = TXYZPos{NotGivenCount, NotGivenCount, NotGivenCount, NotGivenCount};
}

// A result of true means the position is no longer the not-given mark; it may still be flagged as
// not valid, which CurrentCounts checks for itself.
bool TMachLink::ReadPosition(TXYZ_Data& Position) {
    // A driver marks a position it has not yet read from its controller (a serial controller before
    // its first status answer) with the not-given count. The mark is never taken as where the
    // machine stands: the link waits a bounded while for the first real position.
    auto notYetRead = [&] {
        return !Position.valid &&
               (Position.X == NotGivenCount || Position.Y == NotGivenCount || Position.Z == NotGivenCount);
    };
    Get_Pos(Position);
    if (!notYetRead()) return true;
    // How the wait ended is ignored, because the last position read decides the result below.
    WaitUntil(
        [&] {
            Get_Pos(Position);
            return !notYetRead();
        },
        kFirstPositionWait, false);
    return !notYetRead();
}

void TMachLink::GetCurrentPos() {
    TXYZ_Data position;
    // Without a position the last one the link knows stays.
    if (!ReadPosition(position)) return;
    // Without a converter the position stays in counts.
    if (FConvert != nullptr) FConvert->FromMachineUnits(position);
    LastXMC = position.X;
    LastYMC = position.Y;
    LastZMC = position.Z;
    LastIVMC = position.IV;
}

// Returns four zeros when no valid position can be had, so a caller cannot tell that from a
// machine standing at zero.
std::array<int32_t, 4> TMachLink::CurrentCounts() {
    TXYZ_Data position;
    if (!ReadPosition(position) || !position.valid) return {};
    return {RoundCount(position.X), RoundCount(position.Y), RoundCount(position.Z), RoundCount(position.IV)};
}

void TMachLink::PositionCheck(void* Sender) {
    if (!controller || controller->MajorError) return;
    MachStatusBits = controller->MachineProblem;
    TBasicMachine::PositionCheck(Sender);
}

void TMachLink::Home(int32_t Axis) {
    if (!controller) return;
    const THome& home = machineData->Home;
    // Axis 3 homes X and then Y, 0 and 1 home one of them, 2 is Z and 13 is the fourth axis. Each
    // uses its own homing style from the machine data.
    if (Axis == 0 || Axis == 3) controller->Home(0, home.StyleX);
    if (Axis == 1 || Axis == 3) controller->Home(1, home.StyleY);
    if (Axis == 2) controller->Home(2, home.StyleZ);
    if (Axis == 13) controller->Home(13, home.StyleIV);
}

bool TMachLink::HomeAxis(int32_t axis) {
    TBusy busy(*this);
    return TBasicMachine::HomeAxis(axis);
}

void TMachLink::HomeCompleted(int32_t Axis) {
    // Makes the next block send its feed again instead of relying on the one from before homing.
    LastControllerF = -1;
    if (controller) controller->homeCompleted(Axis);
}

// A jog is one long move to the axis limit in the chosen direction, which is later broken off. The
// feed is cut to the axis maximum, so 5000 with a maximum of 3000 runs at 3000.
bool TMachLink::Jog(int32_t axis, int32_t F, bool direction) {
    StillJogging = true;
    if (!controller) return true;
    const TFeed& feed = machineData->Feed;
    int32_t target = 0;
    const double* rate = axis == 0    ? &feed.Maximum_Rate_X
                         : axis == 1  ? &feed.Maximum_Rate_Y
                         : axis == 2  ? &feed.Maximum_Rate_Z
                         : axis == 13 ? &feed.Maximum_Rate_IV
                                      : nullptr;
    if (rate != nullptr) {
        F = std::min(F, RoundCount(*rate));
        target = GetLimits(axis, direction, HomeHasTimedOut);
    }
    controller->SetFeed(FeedCounts(F));
    controller->LinearJog(axis, target);
    // If the jog was ended while LinearJog was still running, the move just sent must be stopped
    // here.
    if (!StillJogging) Stop();
    return true;
}

// Moves by a fixed distance, shortened at the axis limits, and so needs a valid position before it
// can work out the step.
void TMachLink::Jog_step(int32_t axis, int32_t F, double Step) {
    if (!controller) return;
    TBusy busy(*this);
    StopPressed = false;
    TXYZ_Data position;
    const TWaitEnd end = WaitUntil(
        [&] {
            Get_Pos(position);
            return position.valid;
        },
        kStepJogPositionWait);
    if (!WaitSucceeded(end, "Jog")) return;
    const TFeed& feed = machineData->Feed;
    double step = 0;
    if (axis >= 0 && axis <= 2) {
        const double perStep[] = {feed.MMPerStepX, feed.MMPerStepY, feed.MMPerStepZ};
        const double current[] = {position.X, position.Y, position.Z};
        step = Step * perStep[axis] * feed.MMPerStepMul;
        const double negative = GetLimits(axis, false, false), positive = GetLimits(axis, true, false);
        // From 9900 with an upper limit of 10000, a step of 400 counts would reach 10300, so it is
        // cut to 100.
        if (current[axis] + step < negative) step = negative - current[axis];
        if (current[axis] + step > positive) step = positive - current[axis];
    }
    controller->SetFeed(FeedCounts(F));
    controller->MoveRel(axis, RoundCount(step));
}

void TMachLink::StopJog() {
    if (!controller) return;
    // Jogging set a feed of its own, so the next block must send its feed again.
    LastControllerF = -1;
    controller->StopJog();
}

void TMachLink::SetTurbo(bool turbo) {
    TBasicMachine::SetTurbo(turbo);
    if (controller) controller->TurboOn(turbo);
}

void TMachLink::SetFeed(int32_t f) {
    TBasicMachine::SetFeed(f);
    if (!controller) return;
    // Read before the new feed goes out; it records a pause that began while the machine had not
    // yet come to rest.
    PausedWhileMoving = WasPaused && !controller->Idle();
    controller->SetFeed(FeedCounts(FFeed));
    LastControllerF = controller->GetFeed();
}

// The driver gets FSpeed, the value the core has stored, and not the argument.
void TMachLink::SetSpeed(int32_t s) {
    TBasicMachine::SetSpeed(s);
    if (controller) controller->SetSpeed(FSpeed);
}

// With a feed pot fitted, the override comes from the controller; otherwise the core's own value
// is used.
int32_t TMachLink::GetMFO() {
    if (controller && machineData->Machine_Capability.Feed_pot) return controller->GetMFO();
    return TBasicMachine::GetMFO();
}

void TMachLink::SetMFO(int32_t newMFO) {
    TBasicMachine::SetMFO(newMFO);
    if (controller) controller->SetMFO(newMFO);
}

int32_t TMachLink::GetMSO() {
    if (controller && machineData->Machine_Capability.Speed_Pot) return controller->GetMSO();
    return TBasicMachine::GetMSO();
}

void TMachLink::SetMSO(int32_t newMSO) {
    TBasicMachine::SetMSO(newMSO);
    if (controller) controller->SetMSO(newMSO);
}

void TMachLink::SetMode(TMachineMode mode) {
    TBasicMachine::SetMode(mode);
    if (controller) controller->WriteComms(clMode, static_cast<double>(mode));
}

void TMachLink::SetCycleState(TCycleState StateChange) {
    FCycleState = StateChange;
    if (controller) controller->SetCycleState(StateChange);
    TBasicMachine::SetCycleState(StateChange);
}

void TMachLink::SetIncAmount(double Value) {
    if (controller) controller->WriteComms(clIncJog, Value);
}

uint16_t TMachLink::GetInputBank(int32_t Bank) {
    return controller ? controller->GetInputBank(Bank) : 0;
}

bool TMachLink::WaitMoveFinished() {
    if (!controller) return false;
    TBusy busy(*this);
    // The pause lets a move that was just sent begin, so that the idle state before it is not
    // taken for its end.
    vcl::DelayKeepCursor(50);
    StopPressed = false;
    const TWaitEnd end = WaitUntil([this] { return controller->Idle(); }, 0, false);
    // The emergency stop does not end this wait, so FEstop is checked afterwards, and a machine
    // that went idle because of one does not count as finished.
    return end == weDone && !FEstop;
}

// Unlike WaitMoveFinished, it leaves StopPressed alone, so a stop pressed before the call ends the
// wait at once and gives false.
bool TMachLink::WaitForOutput(int32_t Output) {
    if (!controller) return false;
    TBusy busy(*this);
    vcl::DelayKeepCursor(50);
    const TWaitEnd end = WaitUntil([this, Output] { return controller->GetOutputBit(Output); }, 0, false);
    return end == weDone && !FEstop;
}
