/*
 * Drives three older Mint controllers through one class that branches on the control type: 1 is a
 * PCI card, 7 and 8 are serial controllers. The card only has its program started and is asked for
 * its state, while the serial types are searched for, loaded with a program and report state
 * changes through DPREvent. A move is checked against the present position, sent, and reported as
 * done either at once, when moves are being queued, or later from the axis idle event.
 * MoveJustSent, UseIdleEvent, Buffering and Suspended decide which of the two happens, so a change
 * to one move method usually touches the others. Initialise has to succeed before moves are sent,
 * and for the serial types DeInitialise has to run while the link still stands.
 */
#include "controllers/OlderNextMove.h"

#include "controllers/CommsLocations.h"
#include "controllers/ControllerDrivers.h"
#include "core/ControllerTypes.h"
#include "core/GeneralUtils.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/devices/MintController.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

#include <cmath>

namespace {

// ReadComms returns this when there is no controller, when a serial type is shutting down or when
// the read fails.
constexpr double kNoValue = 9e9;
// SetFeed takes this value as "no change" and keeps the current feed.
constexpr int32_t kFeedIgnored = 9999999;
// Milliseconds between two tries at reading the position.
constexpr uint32_t kPositionRetryWait = 10;

int32_t RoundCount(double value) {
    // Halves round away from zero: 0.5 gives 1 and -0.5 gives -1.
    return static_cast<int32_t>(std::lround(value));
}

std::string N(double value) {
    // Used for log and message text. Truth values passed in come out as 1 or 0.
    return vcl::FloatToStr(value);
}

dev::TMintEdition EditionOf(int32_t type) {
    // Types 1 and 7 share one edition of the control; type 8 needs the other.
    return type == 8 ? dev::TMintEdition::e5118 : dev::TMintEdition::e5023;
}

// True means missing, with the user already told. Calls joined by || therefore stop at the first
// missing file and show one message.
bool FileMissing(const std::string& what, const std::string& file) {
    if (vcl::FileExists(file)) return false;
    vcl::ShowMessage(what + file + " does not exist !");
    return true;
}

// The folder the program's own files lie in.
std::string ProgramFolder() {
    // File names are added straight onto this path, so it has to end with a separator.
    return DUtils::Get_app_path();
}

} // namespace

void RegisterOlderNextMoveDrivers() {
    RegisterControllerDriver(1, [] { return std::make_unique<TControllerNextMove>(); });
    RegisterControllerDriver(7, [] { return std::make_unique<TControllerNextMoveES>(); });
    RegisterControllerDriver(8, [] { return std::make_unique<TControllerNextStep>(); });
}

// ---- Creation -----------------------------------------------------------------------------------

TOlderNextMove::TOlderNextMove(int32_t ControlType) : Type(ControlType) {
    // The splash exists before the first step is shown, because ShowStep passes text on only when
    // there is one.
    if (Type == 1) {
        MintSplash = NewMintSplash();
        ShowStep("Initialising controller . . .");
    }
    if (Type == 7) WriteRegTimeOutKey();
    vcl::Delay(40);
    // This can leave a null pointer. The constructor goes on regardless, and Initialise then
    // reports the failure.
    MintController = dev::CreateMintController(EditionOf(Type));
    if (Type == 1) {
        // The constructor runs before the link sets the node: the card's own link.
        if (MintController) MintController->SetNextMoveESLink(0, 1, 57600, true);
        // The card's group moves use axes numbered 1 to 3, though its single-axis calls in this
        // class use 0 to 2. Types 7 and 8 count from 0 in both.
        AllAxes = {1, 2, 3};
        AxesPositions = {0, 0, 0};
    } else {
        BuildAxisArrays();
    }
}

TOlderNextMove::~TOlderNextMove() {
    if (Type == 1) {
        MintSplash.reset();
        DriveEnable(false);
    } else {
        // From here on ReadComms and WriteComms return at once for the serial types, so nothing
        // more goes to the controller through them.
        ShuttingDown = true;
        // Type 8 leaves its log on screen for two more seconds before the window closes.
        if (OwnDebugWin && Type == 8) vcl::Delay(2000);
        OwnDebugWin.reset();
    }
    AllAxes.clear();
    AxesPositions.clear();
    // Goes last, because DriveEnable above still needs the control.
    MintController.reset();
}

// AllAxes and AxesPositions must stay the same length, since VectorA takes them as a pair. An axis
// count of 4 gives LastAxisID 3, axes 0 to 3 and four zero positions.
void TOlderNextMove::BuildAxisArrays() {
    LastAxisID = AxisCount() - 1;
    AllAxes.clear();
    for (int16_t a = 0; a <= LastAxisID; ++a)
        AllAxes.push_back(a);
    AxesPositions.assign(AllAxes.size(), 0.0f);
}

// The axes that are addressed one at a time, for feed, suspend and idle. Only type 7 adds the
// rotary axis; type 8 stays with three even when a fourth is fitted.
std::vector<int16_t> TOlderNextMove::SingleAxes() const {
    std::vector<int16_t> axes = {0, 1, 2};
    if (Type == 7 && FFourthAxis) axes.push_back(3);
    return axes;
}

// ---- Log, failures and reports ------------------------------------------------------------------

void TOlderNextMove::AddDebug(const std::string& Line) {
    if (OwnDebugWin) OwnDebugWin->AddLine(Line);
}

void TOlderNextMove::ShowDebugScreen(bool Show) {
    TBasicController::ShowDebugScreen(Show);
    // Hiding does not destroy the window here. If none could be made, the pointer stays null,
    // AddDebug drops its lines, and the next call to show tries again.
    if (Type != 1 && Show && !OwnDebugWin) OwnDebugWin = NewNextStepDebugWindow();
}

void TOlderNextMove::ShowStep(const std::string& Step) {
    // Steps are recorded even when there is no splash to show them.
    SplashSteps.push_back(Step);
    if (MintSplash) MintSplash->SetStep(Step);
}

// Null means that a wait may go on. Asking is not free of effects on the card: GetStopFlag enables
// the drives again when it finds the stop input released.
const char* TOlderNextMove::WaitEndReason() {
    // The PCI card has no controller events: its stop input is read.
    if (Type == 1 && !FStopRequested && !MajorError) return GetStopFlag() ? "Emergency stop" : nullptr;
    return TMintActiveXDriver::WaitEndReason();
}

void TOlderNextMove::IdleNotify(void*, bool Idle) {
    if (Type == 1) {
        if (FIdle) FIdle(this, Idle);
        return;
    }
    // A feed of zero holds the axes still, and that must not pass for a finished move. SetFeed
    // reports the end itself on resuming if the axes are idle by then.
    if (Suspended) return;
    AddDebug("IDLE NOTIFY");
    // Posted rather than called, so the owner window deals with it from its message loop and not
    // inside the controller's event.
    vcl::PostMessage(ownerHandle, vcl::WM_USER + 1);
}

// ---- Connection ---------------------------------------------------------------------------------

bool TOlderNextMove::Initialise(int32_t cp, int32_t br, int32_t, bool) {
    // Without the control nothing else can work, so MintError is set and the later steps and
    // DeInitialise keep away from it.
    if (!MintController) {
        MintError = true;
        AddDebug("No Mint controller control");
        return false;
    }
    return Type == 1 ? InitialisePCI() : InitialiseSerial(cp, br);
}

bool TOlderNextMove::InitialisePCI() {
    WasInEstop = false;
    XIdle = YIdle = ZIdle = true;
    dev::IMintController& c = *MintController;
    // The first missing file ends the start-up with false, before the card has been touched.
    if (FileMissing("Firmware file:", ProgramFolder() + "nmpci.chx") ||
        FileMissing("Config file:", vcl::ChangeFileExt(mintFile, ".cfg")) ||
        FileMissing("Mint file:", mintFile))
        return false;
    // The card keeps its firmware, configuration and program: only the steps that are done are shown.
    ShowStep("Starting Mint program");
    if (!c.DoMintRun()) {
        MintError = true;
        return false;
    }
    ShowStep("Enabling Drives");
    vcl::Delay(300);
    DriveEnable(true);
    // Single axes count from 0 here, unlike the group 1 to 3 in AllAxes.
    for (int16_t a : {0, 1, 2}) {
        c.Set_ContourMode(a, 3);
        c.Set_FeedrateMode(a, 3);
    }
    WriteComms(clMaxSpindle, MaxSpindleSpeed);
    // Cleared before the idle handler goes in, so that no earlier move seems to be waiting for its
    // end.
    MoveJustSent = false;
    c.OnAxisIdleEvent = [this](void* sender, int32_t pattern) { AxisIdleEventHandler(sender, pattern); };
    c.InstallAxisIdleEventHandler(true);
    c.InstallErrorEventHandler(true);
    ShowStep("Finished !");
    vcl::Delay(200);
    // A start-up that fails earlier leaves the splash up until the destructor removes it.
    MintSplash.reset();
    return true;
}

// Open false closes the same link, which is how CloseAndFail and DeInitialise use it.
bool TOlderNextMove::OpenSerial(int32_t Port, int32_t Baud, bool Open) {
    return Type == 7 ? MintController->SetNextMoveESLink(FNode, Port, Baud, Open)
                     : MintController->SetNextMoveSTLink(FNode, Port, Baud, Open);
}

// Tries ports and rates until one answers with a build number, then brings the controller to the
// wanted rate. The link is left open on success, and ComPortUsed changes only then.
bool TOlderNextMove::FindController(int32_t cp, int32_t br) {
    dev::IMintController& c = *MintController;
    const int32_t port = SearchMintSerialPorts(cp, [&](int32_t port, int32_t rate) {
        AddDebug("Connecting to COM:" + std::to_string(port) + " Baud:" + std::to_string(rate));
        bool answered = OpenSerial(port, rate, true);
        if (Type == 7) vcl::Delay(200);
        // The build is asked for only when the link opened, and it is the reply that counts as an
        // answer.
        answered = answered && c.AAABuild(Build);
        vcl::Delay(Type == 7 ? 200 : 50);
        if (answered) {
            if (rate != br) {
                AddDebug("Changing Control Baudrate to " + std::to_string(br));
                // The order matters: the new rate must be sent over the link that still runs at
                // the old one, and only then is the link dropped and opened again. A controller
                // found at 9600 with 57600 wanted is told 57600, disconnected, and reopened at
                // 57600.
                c.SetSerialBaud(1, br);
                AddDebug("Reconnecting to COM:" + std::to_string(port) + " Baud:" + std::to_string(br));
                c.SetNullLink();
                OpenSerial(port, br, true);
                vcl::Delay(Type == 7 ? 200 : 50);
            }
            return true;
        }
        // A link without an answer is released before the next try.
        c.SetNullLink();
        AddDebug("Failed !");
        return false;
    });
    if (port < 0) return false;
    ComPortUsed = port;
    return true;
}

// Closes the link and always answers false, so that a failing step can end with one return.
// MintError then tells DeInitialise that neither drives nor link are left to release.
bool TOlderNextMove::CloseAndFail(int32_t br) {
    OpenSerial(ComPortUsed, br, false);
    if (Type == 8) AddDebug("Minterror - exiting");
    MintError = true;
    return false;
}

bool TOlderNextMove::InitialiseSerial(int32_t cp, int32_t br) {
    dev::IMintController& c = *MintController;
    AddDebug(Type == 7 ? "Trying Controller NextStep 5035" : "Trying Controller NextStep 51xx");
    if (Type == 7) {
        // The base class runs first, and the axis arrays made in the constructor are then rebuilt
        // from the axis count as it now stands.
        TBasicController::Initialise(cp, br, 0, false);
        BuildAxisArrays();
    }
    MintError = false;
    ComPortUsed = cp;
    Build = 0;
    // Under inspection the given port and rate are opened directly, without a search and without a
    // change of rate.
    const bool inspection = machineData != nullptr && machineData->Machine_Capability.Under_Inspection;
    if (inspection) {
        if (Type == 8)
            AddDebug("SetNextMoveSTLink-Node:" + std::to_string(FNode) + " Port:" + std::to_string(cp) +
                     " Baudrate:" + std::to_string(br));
        MintError = !OpenSerial(cp, br, true);
    } else {
        MintError = !FindController(cp, br);
    }
    if (!MintError) {
        c.GetCPLDInfo(0, CPLDVer, FPGAVer, AsicArray);
        AddDebug("Firmware: V " + std::to_string(Build));
        AddDebug("FPGA: V " + std::to_string(FPGAVer));
        AddDebug("CPLD: V " + std::to_string(CPLDVer));
    }
    // The two types split the builds between them: type 7 takes those up to 5035 and type 8 those
    // from 5036 to 5200, limits included.
    const bool refused = Type == 7 ? Build > 5035 : Build < 5036 || Build > 5200;
    if (MintError || refused) return CloseAndFail(br);

    SetNewComPort();
    WasInEstop = false;
    XIdle = YIdle = ZIdle = IVIdle = true;

    // Firmware comes from the program's own folder only, never from wherever the program was started.
    const std::string firmware = ProgramFolder() + (Type == 7 ? "nStep.chx" : "nStep51xx.chx");
    std::string mint;
    if (Type == 7) {
        // "Job.mnt" gives "Job.MEX", or "Job_4Axis.MEX" with a fourth axis. A name that already
        // contains 4axis is not marked again.
        mint = vcl::ChangeFileExt(mintFile, ".MEX");
        if (FFourthAxis && vcl::UpperCase(mint).find("4AXIS") == std::string::npos)
            mint = vcl::ChangeFileExt(mintFile, "") + "_4Axis.MEX";
    } else {
        // Type 8 gives "Job.51xx.mex", or "Job_4Axis.MEX" with a fourth axis.
        mint = FFourthAxis ? vcl::ChangeFileExt(mintFile, "") + "_4Axis.MEX"
                           : vcl::ChangeFileExt(mintFile, ".51xx.mex");
    }
    mint = win::ResolvePath(mint);
    if (Type == 8) {
        int32_t platform = 0, status = 0;
        c.Platform(platform);
        c.Get_MintStatus(0, status);
        AddDebug("Firmware file: " + firmware);
        AddDebug("Mint file: " + mint);
        AddDebug("Mint Platform: " + std::to_string(platform));
        AddDebug("Compiler: " + std::to_string(status));
    }
    if (inspection) {
        if (FileMissing("Firmware file: ", firmware)) return false;
        c.DoUpdateFirmware(firmware);
    }
    // Leaves with MintError still false, so DeInitialise will disable the drives and take down the
    // link that is open by now.
    if (FileMissing("Mint file:", mint)) return false;

    vcl::Delay(50);
    AddDebug("Downloading Mint:" + mint);
    if (!c.DoMintFileDownload(mint)) return CloseAndFail(br);
    vcl::Delay(250);
    if (Type == 7) AddDebug("Doing DPR");
    // Set before DoMintRun, so that events raised as soon as the program starts are not lost.
    c.OnDPREvent = [this](void* sender, int32_t code) { DPREvent(sender, code); };
    c.InstallDPREventHandler(true);
    if (Type == 7) AddDebug("Doing MintRun");
    if (!c.DoMintRun()) return CloseAndFail(br);
    AddDebug("MintRun");
    vcl::Delay(300);
    // The program has had 300 ms to start by now; DriveEnable also writes a comms value for it to
    // read.
    DriveEnable(true);

    if (machineData != nullptr) {
        const TFeed& feed = machineData->Feed;
        const float angle = static_cast<float>(feed.ContourAngle);
        if (Type == 7) {
            for (int16_t a : AllAxes)
                c.Set_ContourAngle(a, angle);
        } else {
            // Each setting goes to all three axes before the next setting begins. Parameter 1 is
            // zeroed ahead of the angle and afterwards gets 0.1 less than it, so 45 ends as 44.9.
            // The mode comes last, once the parameters it goes with are written.
            const int16_t axes[] = {0, 1, 2};
            for (int16_t a : axes)
                c.Set_ContourParameter(a, 1, 0);
            for (int16_t a : axes)
                c.Set_ContourAngle(a, angle);
            for (int16_t a : axes)
                c.Set_ContourParameter(a, 1, angle - 0.1f);
            for (int16_t a : axes)
                c.Set_ContourParameter(a, 3, static_cast<float>(feed.MaxContourAngle));
            for (int16_t a : axes)
                c.Set_ContourParameter(a, 4, static_cast<float>(feed.CreepFactor));
            for (int16_t a : axes)
                c.Set_ContourMode(a, 9);
        }
        // These types have no step multiplier and no second limits, hence 1.0 and false.
        LoadMintMachineFigures(*this, c, 1.0, false);
    }
    // Cancelling comes before the idle handler is installed, so the handler starts with no old
    // motion pending.
    c.DoCancelAll();
    c.OnAxisIdleEvent = [this](void* sender, int32_t pattern) { AxisIdleEventHandler(sender, pattern); };
    c.InstallAxisIdleEventHandler(true);
    vcl::Delay(200);
    const bool result = !MintError;
    WasNotSafe = true;
    // Only type 7 has its machine number and serial number read from the controller's memory, and
    // only after a start-up without errors.
    if (Type == 7 && !MintError) {
        TMintNVReader reader(c);
        GetMachineDetails(&reader, MachID, MachSNO);
    }
    return result;
}

void TOlderNextMove::DeInitialise(int32_t, int32_t br) {
    // The card has nothing to do here; its drives are released in the destructor.
    if (Type == 1) return;
    // With this flag already set, the DriveEnable below still cancels and disables the axes, but
    // its comms write is skipped.
    ShuttingDown = true;
    if (MintController) MintController->InstallDPREventHandler(false);
    if (!MintError) DriveEnable(false);
    vcl::Delay(60);
    if (!MintController || MintError) return;
    // Type 7 closes its serial port by reopening the link with Open false. Type 8 switches to the
    // virtual controller instead.
    if (Type == 7)
        OpenSerial(ComPortUsed, br, false);
    else
        MintController->SetVirtualControllerLink();
}

std::string TOlderNextMove::GetVersionInfo() {
    if (Type == 1) return "NextMove PCI Mint V4.2";
    if (Type == 8) return "Ver: " + std::to_string(Build);
    return "\rController NextMove ES (type 7) Ver: " + std::to_string(Build) + "\rFPGA: V " +
           std::to_string(FPGAVer) + "\rCPLD: V " + std::to_string(CPLDVer);
}

// Cancels each axis before changing its drive, and stops at the first axis that refuses. The comms
// value for the serial types is written even then. GetStopFlag calls this to bring the drives back
// after a stop.
void TOlderNextMove::DriveEnable(bool Enable) {
    if (!MintController) return;
    const std::vector<int16_t> axes = Type == 7 ? AllAxes : std::vector<int16_t>{0, 1, 2};
    for (int16_t a : axes)
        if (!MintController->DoCancel(a) || !MintController->Set_DriveEnable(a, Enable)) break;
    if (Type != 1) WriteComms(clDriveEnable, Enable ? 1 : 0);
}

// ---- Comms, overrides and feed ------------------------------------------------------------------

void TOlderNextMove::WriteComms(uint8_t Index, double Value) {
    if (!MintController || (Type != 1 && ShuttingDown)) return;
    // A failed write is passed to LinkFailed and ends the call, so no command follows a value that
    // did not arrive.
    if (!MintController->Set_Comms(Index, static_cast<float>(Value))) return LinkFailed("Set_Comms");
    if (Type == 8) AddDebug("Write Comms:" + N(Index) + ";" + N(Value));
    const TControllerFamily family =
        Type == 1 ? TControllerFamily::NextMovePCI : TControllerFamily::MintActiveX78;
    // For a command location the program is also told which location to act on. The value has to
    // be written first, so that it is in place when the command number arrives.
    if (IsCommandLocation(family, Index) && !MintController->Set_Comms(clCommand, Index))
        LinkFailed("Set_Comms");
}

double TOlderNextMove::ReadComms(uint8_t index) {
    if (!MintController || (Type != 1 && ShuttingDown)) return kNoValue;
    float value = 0;
    if (!MintController->Get_Comms(index, value)) {
        LinkFailed("Get_Comms");
        return kNoValue;
    }
    if (Type != 1) AddDebug("Read Comms:" + N(index) + ";" + N(value));
    return value;
}

void TOlderNextMove::SetSpeed(int32_t s) {
    // An unchanged speed costs no traffic to the controller.
    if (s == currentSpeed) return;
    currentSpeed = s;
    WriteComms(clSpeed, s);
}

int32_t TOlderNextMove::GetMFO() {
    // Stays 0 when there is no controller or the read fails, so 0 can also mean "not known".
    float value = 0;
    if (HasControl() && !MintController->Get_FeedrateOverride(0, value)) LinkFailed("Get_FeedrateOverride");
    if (Type == 8) FeedOverrideLast = value;
    return RoundCount(value);
}

void TOlderNextMove::SetMFO(int32_t newMFO) {
    if (newMFO == currentMFO) return;
    currentMFO = newMFO;
    // On a serial machine with a feed knob, the new figure is remembered but not sent, which
    // leaves the override to the knob. The card is always written to.
    if (Type == 1 || machineData == nullptr || !machineData->Machine_Capability.Feed_pot)
        WriteComms(clFeedOverride, newMFO);
}

int32_t TOlderNextMove::GetMSO() {
    // The card is asked each time; the serial types answer with the last value held in memory.
    return Type == 1 ? RoundCount(ReadComms(clSpeedOverride)) : SpeedOverrideLast;
}

void TOlderNextMove::SetMSO(int32_t newMSO) {
    if (newMSO == currentMSO) return;
    currentMSO = newMSO;
    // The same rule as for the feed: a speed knob on a serial machine takes the place of this
    // write.
    if (Type == 1 || machineData == nullptr || !machineData->Machine_Capability.Speed_Pot)
        WriteComms(clSpeedOverride, newMSO);
}

void TOlderNextMove::SetCycleState(TCycleState NewCycleState) {
    TBasicController::SetCycleState(NewCycleState);
    // The serial types' Mint program is told about a stopped cycle; other states are not passed
    // on.
    if (Type != 1 && NewCycleState == csStopped) WriteComms(clCycleStopped, 1);
}

void TOlderNextMove::SetFeed(int32_t f) {
    if (Type == 1) {
        if (f == currentFeed || f == kFeedIgnored) return;
        currentFeed = f;
        // Feed goes to each axis in turn, and the first refusal ends the loop with one message.
        for (int16_t a : {0, 1, 2})
            if (HasControl() && !MintController->Set_Feedrate(a, static_cast<float>(f)))
                return MoveRefused("Feed", "The machine refused the feed rate");
        return;
    }
    // Has to be worked out before currentFeed is overwritten, as it depends on the old feed.
    const bool wasSuspended = (currentFeed == 0 && f != 0) || Suspended;
    // Done ahead of the early return, so even a repeated feed ends buffering and lets GetPos read
    // again.
    Buffering = false;
    if (f == currentFeed || f == kFeedIgnored) return;
    currentFeed = f;
    if (!HasControl()) return;
    const std::vector<int16_t> axes = SingleAxes();
    // Zero is never written as a feed rate; it suspends the axes instead. Going from 500 to 0 sets
    // Suspended, and going back to 500 lifts the suspension on each axis and then writes 500.
    if (f == 0) {
        AddDebug("SUSPEND");
        Suspended = true;
        for (int16_t a : axes)
            MintController->Set_Suspend(a, true);
        return;
    }
    if (wasSuspended) {
        AddDebug("RESUME");
        Suspended = false;
        for (int16_t a : axes)
            MintController->Set_Suspend(a, false);
        // IdleNotify stays silent while suspended, so a move that has already ended would
        // otherwise never be reported.
        if (Idle()) ReportMoved();
    }
    AddDebug("MintController Set feed:" + N(f));
    for (int16_t a : axes)
        if (!MintController->Set_Feedrate(a, static_cast<float>(f)))
            return MoveRefused("Feed", "The machine refused the feed rate");
}

// ---- Emergency stop and guard -------------------------------------------------------------------

bool TOlderNextMove::GetStopFlag() {
    if (Type == 1) {
        bool active = false;
        if (HasControl() && !MintController->Get_StopSwitch(0, active)) LinkFailed("Get_StopSwitch");
        // Reading the input also acts on it: the first call that finds the switch released after a
        // stop enables the drives again. WasInEstop keeps that to once per stop.
        if (!active && WasInEstop) {
            WasInEstop = false;
            DriveEnable(true);
        } else if (active) {
            WasInEstop = true;
        }
        return active;
    }
    AddDebug("Get ESTOP stat");
    // EStopFlag is true while there is no stop, so it is turned round here.
    const bool inEStop = !EStopFlag;
    if (!inEStop && WasInEstop) {
        WasInEstop = false;
        DriveEnable(true);
    } else if (inEStop && !WasInEstop) {
        WasInEstop = true;
        // Motion is cancelled only on the change into the stop. Three calls during one stop cancel
        // once, and the first call after it enables the drives.
        if (HasControl()) MintController->DoCancelAll();
    }
    return inEStop;
}

bool TOlderNextMove::Safe() {
    if (Type == 1) {
        // The status bits are read before the guard, so MachineProblem is renewed each time the
        // guard is asked for.
        MachineProblem = static_cast<uint8_t>(RoundCount(ReadComms(clStatusBits)));
        return ReadComms(clGuardClosed) != 0;
    }
    // A manual tool change in progress counts the same as a set SafeFlag, whatever the guard says.
    return SafeAnswer(manualToolChangeInProgress || SafeFlag);
}

// ---- Positions and idle -------------------------------------------------------------------------

bool TOlderNextMove::GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv) {
    // The card gives the measured position and leaves iv as the caller had it. The serial types
    // below read the demanded position instead.
    if (Type == 1) {
        double p[3] = {};
        for (int a = 0; a < 3; ++a)
            if (!HasControl() || !MintController->Get_Pos(a, p[a])) {
                LinkFailed("Get_Pos");
                return false;
            }
        x = RoundCount(p[0]);
        y = RoundCount(p[1]);
        z = RoundCount(p[2]);
        return true;
    }
    // No position is given while moves are being buffered. Linear and Rapid therefore clear
    // Buffering before they compare positions.
    if (!HasControl() || Buffering) return false;
    double p[4] = {};
    const int last = Type == 7 && FFourthAxis ? 3 : 2;
    // One failed axis fails the whole read, and the caller's values stay untouched until all axes
    // have been read.
    for (int a = 0; a <= last; ++a)
        if (!MintController->Get_PosDemand(a, p[a])) return false;
    x = RoundCount(p[0]);
    y = RoundCount(p[1]);
    z = RoundCount(p[2]);
    // With type 7 and no fourth axis iv becomes 0; type 8 does not change it.
    if (Type == 7) iv = FFourthAxis ? RoundCount(p[3]) : 0;
    AddDebug(std::string(Type == 7 ? "Get Pos X:" : "Get Pos") + N(x) + "Y:" + N(y) + "Z:" + N(z) +
             "IV:" + N(iv));
    return true;
}

bool TOlderNextMove::Idle() {
    if (!HasControl()) return false;
    // Axes that are not read count as idle, so a machine without a fourth axis is not held up by
    // it.
    bool idle[4] = {true, true, true, true};
    for (int16_t a : SingleAxes())
        if (!MintController->Get_Idle(a, idle[a])) {
            // A failed read answers "not idle" and leaves the four stored flags at their last
            // values.
            LinkFailed("Get_Idle");
            return false;
        }
    XIdle = idle[0];
    YIdle = idle[1];
    ZIdle = idle[2];
    IVIdle = idle[3];
    if (Type == 7) AddDebug("Get Idle:" + N(XIdle) + ";" + N(YIdle) + ";" + N(ZIdle) + ";" + N(IVIdle));
    if (Type == 8) AddDebug("Get Idle:" + N(XIdle) + ";" + N(YIdle) + ";" + N(ZIdle) + ";");
    return XIdle && YIdle && ZIdle && IVIdle;
}

// Answers 1 when the target differs, 0 when the machine is already there and -1 when the position
// could not be read. Callers must test for -1 first, and for 0 they report the move as done
// without sending it, since no motion would mean no idle event.
int TOlderNextMove::NotAtSamePosition(int32_t x, int32_t y, int32_t z, int32_t iv) {
    int32_t px = 0, py = 0, pz = 0, piv = 0;
    if (Type == 1) {
        if (!GetPos(px, py, pz, piv)) return -1;
        // The card compares exactly, without the tolerance used for the serial types.
        return x != px || y != py || z != pz ? 1 : 0;
    }
    // A failed read is tried again, a bounded number of times; Stop, Escape and an emergency stop end
    // the tries at once.
    bool read = false;
    for (int tries = 0; tries < PositionReadTries && !read; ++tries) {
        AddDebug("Check NotAtSamePos #1");
        read = GetPos(px, py, pz, piv);
        if (read) break;
        const char* why = FStopRequested ? "Stopped" : !EStopFlag ? "Emergency stop" : nullptr;
        if (why == nullptr && vcl::CheckForEscape()) why = "Escape pressed";
        if (why != nullptr) {
            // The refusal is reported here, so the serial callers simply return on -1.
            MoveRefused("Move", why);
            return -1;
        }
        vcl::Delay(kPositionRetryWait);
    }
    if (!read) {
        MoveRefused("Move", "The machine's position could not be read");
        return -1;
    }
    // A difference equal to the tolerance still counts as the same place: with a tolerance of 2, a
    // target of 1000 matches 1002 but not 1003.
    const int32_t t = Tolerance();
    const bool differs = std::abs(x - px) > t || std::abs(y - py) > t || std::abs(z - pz) > t ||
                         (Type == 7 && FFourthAxis && std::abs(iv - piv) > t);
    AddDebug(differs ? "NotAtSamePos is TRUE" : "NotAtSamePos is FALSE");
    return differs ? 1 : 0;
}

// ---- Moves --------------------------------------------------------------------------------------

bool TOlderNextMove::StartLoaded(const std::vector<int16_t>& Axes) {
    // Starts targets that were loaded before it. A move loaded on the card does not run until this
    // is called.
    return MintController->DoGo(Axes);
}

void TOlderNextMove::LinearQuick(int32_t x, int32_t y, int32_t z, int32_t iv) {
    // When the wait ends without a free place, the move is not sent.
    if (!WaitForBufferPlace(1)) return;
    AxesPositions[0] = static_cast<float>(x);
    AxesPositions[1] = static_cast<float>(y);
    AxesPositions[2] = static_cast<float>(z);
    // The fourth position exists only when BuildAxisArrays counted a fourth axis.
    if (AxesPositions.size() > 3) AxesPositions[3] = static_cast<float>(iv);
    if (Type == 7)
        AddDebug("SetVector X:" + N(x) + " Y:" + N(y) + " Z:" + N(z) + (FFourthAxis ? " IV:" + N(iv) : ""));
    // Set before sending, so that an idle event following at once is recognised as belonging to
    // this move.
    MoveJustSent = true;
    if (!MintController->VectorA(AllAxes, AxesPositions)) MoveRefused("Move", "The machine refused the move");
}

void TOlderNextMove::Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t, bool CanContourIt) {
    // A new move clears an earlier stop request, which would otherwise end the waits below
    // immediately.
    FStopRequested = false;
    if (!HasControl()) return MoveRefused("Move", "No controller");
    if (Type == 1) {
        int32_t free = 0;
        if (!MintController->Get_MoveBufferFree(0, free)) return LinkFailed("Get_MoveBufferFree");
        // With too few places left, the moves already loaded are started so that the buffer can
        // drain, and the new one waits until the reserve is free again.
        if (free < BufferReserve) {
            if (!StartLoaded(AllAxes)) return MoveRefused("Move", "The machine refused the move");
            if (!WaitForBufferPlace(BufferReserve)) return;
        }
        // Targets in X, Y, Z order onto the group axes 1, 2, 3.
        AxesPositions = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        const int differs = NotAtSamePosition(x, y, z, iv);
        if (differs < 0) return MoveRefused("Move", "The machine's position could not be read");
        if (differs == 0) return ReportMoved();
        MoveJustSent = true;
        if (!MintController->VectorA(AllAxes, AxesPositions) || !StartLoaded(AllAxes))
            return MoveRefused("Move", "The machine refused the move");
        // When contouring, the move is reported as soon as it is sent, so the next one can follow
        // without a halt. Otherwise the idle event reports it.
        if (CanContourIt && TurboMode) ReportMoved();
        return;
    }
    // During an emergency stop the move is dropped without a report.
    if (!EStopFlag) return;
    // The rotary target is converted before both the comparison and the sending, so that the two
    // use the same figure.
    if (Type == 7 && FFourthAxis) iv = GetRotaryCommand(iv);
    if (CanContourIt && TurboMode) {
        // Queued moves are reported when sent. UseIdleEvent is turned off so that an idle event
        // does not report them a second time.
        Buffering = true;
        UseIdleEvent = false;
        LinearQuick(x, y, z, iv);
        if (MoveJustSent) ReportMoved();
        return;
    }
    // Must be cleared before the comparison, because GetPos refuses to answer while it is set.
    Buffering = false;
    const int differs = NotAtSamePosition(x, y, z, iv);
    if (differs < 0) return;
    if (differs == 0) return ReportMoved();
    LinearQuick(x, y, z, iv);
    if (MoveJustSent) UseIdleEvent = true;
}

void TOlderNextMove::Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t, bool) {
    FStopRequested = false;
    if (!HasControl()) return MoveRefused("Move", "No controller");
    // Type 7 sends a rapid as one vector over all its axes; the other two load each axis and then
    // start them together.
    if (Type == 7) {
        if (FFourthAxis) iv = GetRotaryCommand(iv);
        Buffering = false;
        const int differs = NotAtSamePosition(x, y, z, iv);
        if (differs < 0) return;
        if (differs == 0) return ReportMoved();
        UseIdleEvent = true;
        LinearQuick(x, y, z, iv);
        return;
    }
    Buffering = false;
    const int differs = NotAtSamePosition(x, y, z, iv);
    if (differs < 0) return;
    if (differs == 0) return ReportMoved();
    // The loaded targets are started here, so that X, Y and Z move together.
    const bool sent = MintController->Set_MoveA(0, static_cast<float>(x)) &&
                      MintController->Set_MoveA(1, static_cast<float>(y)) &&
                      MintController->Set_MoveA(2, static_cast<float>(z)) &&
                      StartLoaded(Type == 1 ? AllAxes : std::vector<int16_t>{0, 1, 2});
    if (!sent) return MoveRefused("Move", "The machine refused the move");
    // The card needs neither flag, because its idle handler does not look at them.
    if (Type == 8) {
        UseIdleEvent = true;
        MoveJustSent = true;
    }
}

// Only the centre offsets, the angle and the plane are used, and the angle changes sign on its way
// out: 90 is sent as -90. There is no same-position check as for lines, because it would drop a
// full circle, which ends where it began.
void TOlderNextMove::Arc(int32_t, int32_t, int32_t, int32_t i, int32_t j, int32_t k, int32_t, double arcAngle,
                         bool CanContour, int32_t WhichPlane, int32_t) {
    FStopRequested = false;
    if (!HasControl()) return MoveRefused("Arc", "No controller");
    if (Type == 1) {
        if (WhichPlane != 17)
            return MoveRefused("Arc", "Arcs are cut in the XY plane only on this controller");
        if (!MintController->CircleA(0, 1, static_cast<float>(i), static_cast<float>(j),
                                     static_cast<float>(-arcAngle)) ||
            !StartLoaded(AllAxes))
            MoveRefused("Arc", "The machine refused the arc");
        return;
    }
    // A buffered arc is reported once it is sent; any other arc waits for the idle event.
    const bool buffered = CanContour && TurboMode;
    Buffering = buffered;
    UseIdleEvent = !buffered;
    // Each plane picks two axes and their centre offsets: 17 gives axes 0 and 1 with i and j, 18
    // gives 0 and 2 with i and k, 19 gives 1 and 2 with j and k.
    int16_t a1 = 0, a2 = 1;
    int32_t c1 = i, c2 = j;
    if (WhichPlane == 18)
        a2 = 2, c2 = k;
    else if (WhichPlane == 19)
        a1 = 1, a2 = 2, c1 = j, c2 = k;
    else if (WhichPlane != 17)
        return MoveRefused("Arc", "Arc plane " + N(WhichPlane) + " is not supported");
    if (!WaitForBufferPlace(1)) return;
    MoveJustSent = true;
    if (!MintController->CircleA(a1, a2, static_cast<float>(c1), static_cast<float>(c2),
                                 static_cast<float>(-arcAngle)))
        return MoveRefused("Arc", "The machine refused the arc");
    if (buffered) ReportMoved();
}

void TOlderNextMove::LinearJog(int32_t axis, int32_t Value) {
    // Type 7 also accepts axis numbers raised by ten, so 13 means axis 3. MoveRel and Home do the
    // same.
    if (Type == 7 && axis > 10) axis -= 10;
    if (!HasControl()) return;
    const std::vector<int16_t> go = Type == 1 ? AllAxes : Type == 8 ? std::vector<int16_t>{0, 1, 2} : AllAxes;
    // The value is an absolute target, not a distance; MoveRel is the method for distances.
    if (!MintController->Set_MoveA(axis, static_cast<float>(Value)) || !StartLoaded(go))
        MoveRefused("Jog", "The machine refused the jog");
}

void TOlderNextMove::MoveRel(int32_t axisNo, int32_t Offset) {
    if (Type == 7 && axisNo > 10) axisNo -= 10;
    if (Type != 1) {
        // A zero offset causes no motion and so no idle event, which is why it is reported here.
        if (Offset == 0) {
            MoveJustSent = false;
            return ReportMoved();
        }
        MoveJustSent = true;
        UseIdleEvent = true;
    }
    if (!HasControl()) return MoveRefused("Move", "No controller");
    const std::vector<int16_t> go = Type == 8 ? std::vector<int16_t>{0, 1, 2} : AllAxes;
    if (!MintController->Set_MoveR(axisNo, static_cast<float>(Offset)) || !StartLoaded(go))
        MoveRefused("Move", "The machine refused the move");
}

// For homeType 0 the card gets mode 2 and the serial types get 0. For any other homeType the card
// gets 0 and the serial types get 2.
void TOlderNextMove::Home(int32_t axisNo, int32_t homeType) {
    if (Type == 7 && axisNo > 10) axisNo -= 10;
    // The PCI card numbers its home modes the other way round.
    const int32_t mode = (homeType == 0) == (Type == 1) ? 2 : 0;
    if (HasControl() && !MintController->Set_Home(axisNo, mode))
        return MoveRefused("Home", "The machine refused to home");
    // After homing, the rotary position within the turn starts afresh, so later rotary targets are
    // not worked out from the old one.
    if (Type == 7 && FFourthAxis) ResetCurrentRotaryPos();
}

void TOlderNextMove::Stop() {
    // Set before the axes are stopped, so that a position retry in progress gives up at its next
    // check.
    FStopRequested = true;
    if (HasControl()) {
        const std::vector<int16_t> axes = Type == 7 ? SingleAxes() : std::vector<int16_t>{0, 1, 2};
        for (int16_t a : axes)
            if (!MintController->DoStop(a)) {
                LinkFailed("DoStop");
                break;
            }
    }
    if (Type == 1) return;
    AddDebug("STOP");
    if (Type == 7 && FFourthAxis) ResetCurrentRotaryPos();
    // If a move was still pending, the idle event that follows the halt can now report it.
    UseIdleEvent = true;
}

void TOlderNextMove::TurboOn(bool Yes) {
    TurboMode = Yes;
    // Turning turbo off hands reporting back to the idle event. MoveJustSent is set so that the
    // end of the moves still queued is reported once.
    if (Type == 1 || Yes) return;
    Buffering = false;
    UseIdleEvent = true;
    MoveJustSent = true;
}

void TOlderNextMove::AxisIdleEventHandler(void*, int32_t) {
    if (Type == 1) {
        // The axes are read again instead of trusting the event's pattern, and nothing is reported
        // during a stop.
        if (Idle() && !GetStopFlag()) ReportMoved();
        return;
    }
    if (MoveJustSent && UseIdleEvent && Idle() && !GetStopFlag()) {
        // Cleared before reporting, because the report may lead to the next move, which sets the
        // flag again.
        MoveJustSent = false;
        ReportMoved();
    }
}

void TOlderNextMove::ResetCurrentRotaryPos() {
    ResetRotaryWithinTurn();
}

// ---- Inputs and controller events ---------------------------------------------------------------

uint16_t TOlderNextMove::GetInputBank(int32_t Bank) {
    // Only the card has its input banks read; the serial types answer 0. The low 16 bits are
    // returned.
    if (Type != 1) return 0;
    int32_t bits = 0;
    if (HasControl() && !MintController->Get_In_(Bank, bits)) LinkFailed("Get_In_");
    return static_cast<uint16_t>(bits);
}

bool TOlderNextMove::GetInput(int32_t id) {
    int32_t bits = 0;
    if (HasControl() && !MintController->Get_In_(0, bits)) LinkFailed("Get_In_");
    // The range test comes first, so the shift is never made with a negative or too large count.
    // Bits of 5 make inputs 0 and 2 true, and a failed read makes every input false.
    return id >= 0 && id < 16 && (bits >> id & 1) != 0;
}

void TOlderNextMove::DPREvent(void*, int32_t nCode) {
    // The event code doubles as the comms location that holds the new state, so the value is
    // fetched from there and passed on together with the code.
    HandleStateEvent(nCode, ReadComms(static_cast<uint8_t>(nCode)));
}
