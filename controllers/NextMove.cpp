/*
 * Turns motion, feed and input/output orders into calls on the Mint control and decides when a
 * move counts as finished. A buffered move is reported as soon as it is queued; another one leaves
 * MoveJustSent and UseIdleEvent set, and AxisIdleEventHandler reports it once the axes in use are
 * idle. The Last values hold the commanded target: they let Linear skip a move to the same place
 * and answer GetPos while moves are buffered. After a stop they no longer match the machine, so
 * Stop reads them back from the control.
 */
#include "controllers/NextMove.h"

#include "controllers/CommsLocations.h"
#include "core/ControllerTypes.h"
#include "core/GeneralUtils.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Waits.h"
#include "platform/devices/MintController.h"
#include "platform/rtl/NumberText.h"

#include <cmath>

namespace {

// What ReadComms answers when there is no control, the index is 0 or the read fails.
constexpr double kNoValue = 9e9;
// SetFeed takes this value as "leave the feed as it is".
constexpr int32_t kFeedIgnored = 9999999;

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3, so both directions are treated alike; a
// plain cast would cut the fraction off.
int32_t RoundCount(double value) {
    return static_cast<int32_t>(std::lround(value));
}

std::string N(double value) {
    return vcl::FloatToStr(value);
}

// The link names the fourth axis 13; the control names it 3.
int32_t ControlAxis(int32_t axis) {
    // 13 becomes 3, while 0 to 10 pass unchanged.
    return axis > 10 ? axis - 10 : axis;
}

} // namespace

TNextMove::TNextMove() {
    WriteRegTimeOutKey();
    vcl::Delay(40);
    MintController = dev::CreateMintController(dev::TMintEdition::e5852);
}

TNextMove::~TNextMove() {
    ShuttingDown = true;
    AllAxes.clear();
    AxesPositions.clear();
    MintController.reset();
}

// VectorA gets both arrays and pairs them by index, so they must have the same length. LinearQuick
// calls this only while there are fewer than three positions; after a change of FFourthAxis it has
// to be called again.
void TNextMove::BuildAxisArrays() {
    LastAxisID = FFourthAxis ? 3 : 2;
    AllAxes = AxesUpTo(LastAxisID);
    AxesPositions.assign(AllAxes.size(), 0.0f);
}

std::vector<int16_t> TNextMove::AxesUpTo(int32_t Last) const {
    std::vector<int16_t> axes;
    for (int16_t a = 0; a <= Last; ++a)
        axes.push_back(a);
    return axes;
}

// ---- Settings -----------------------------------------------------------------------------------

void TNextMove::SetFeed(int32_t f) {
    // Worked out before currentFeed is overwritten below, as the step from 0 to a running feed
    // could not be seen afterwards.
    const bool wasSuspended = (currentFeed == 0 && f != 0) || Suspended;
    Buffering = false;
    if (f == currentFeed || f == kFeedIgnored) return;
    int32_t feed = f;
    if (!SafeFlag && currentFeed > 0 && machineData != nullptr)
        feed = RoundCount(200.0 * machineData->Feed.MMPerStepX / 60.0);
    currentFeed = feed;
    if (!HasControl()) return;
    if (feed == 0) {
        AddDebug("SUSPEND");
        // A feed of 0 is sent as a suspend on each axis, not as a feed rate. The flag goes up
        // before the calls, so IdleNotify already ignores axes that the pause brings to rest.
        Suspended = true;
        for (int16_t a : AllAxes)
            if (!MintController->Set_Suspend(a, true))
                return MoveRefused("Feed", "The machine refused to pause");
        return;
    }
    if (wasSuspended) {
        DebugCycleState();
        AddDebug("RESUME");
        Suspended = false;
        for (int16_t a : AllAxes)
            if (!MintController->Set_Suspend(a, false))
                return MoveRefused("Feed", "The machine refused to resume");
        // With the axes already at rest, or in TurboMode, the move is reported here instead of
        // waiting for an idle event. The new feed rate is still sent below.
        if (Idle() || TurboMode) ReportMoved();
    }
    AddDebug("MintController Set feed:" + N(feed));
    for (int16_t a : AllAxes)
        if (!MintController->Set_Feedrate(a, static_cast<float>(feed)))
            return MoveRefused("Feed", "The machine refused the feed rate");
}

void TNextMove::SetSpeed(int32_t s) {
    if (s == currentSpeed) return;
    currentSpeed = s;
    WriteComms(clSpeed, s);
}

// Axis 0 stands for all axes. Without a control, or when the read fails, the last known override
// is returned.
int32_t TNextMove::GetMFO() {
    if (!HasControl()) return RoundCount(FeedOverrideLast);
    float value = 0;
    if (!MintController->Get_FeedrateOverride(0, value)) {
        LinkFailed("Get_FeedrateOverride");
        return RoundCount(FeedOverrideLast);
    }
    FeedOverrideLast = value;
    AddDebug("Reading Feed Override:" + FloatToStrU(value, Metric));
    return RoundCount(value);
}

// With a feed pot fitted the new value is only remembered and nothing is sent. FeedOverrideLast
// changes only along with a write, because Linear uses it to judge whether a buffered move can be
// reported at once.
void TNextMove::SetMFO(int32_t newMFO) {
    if (machineData != nullptr) FFeedPotFitted = machineData->Machine_Capability.Feed_pot;
    if (newMFO == currentMFO) return;
    currentMFO = newMFO;
    if (FFeedPotFitted) return;
    WriteComms(clFeedOverride, newMFO);
    FeedOverrideLast = static_cast<float>(newMFO);
}

// Unlike GetMFO this does not ask the control; it answers from the stored value.
int32_t TNextMove::GetMSO() {
    return SpeedOverrideLast;
}

void TNextMove::SetMSO(int32_t newMSO) {
    if (machineData != nullptr) FSpeedPotFitted = machineData->Machine_Capability.Speed_Pot;
    if (newMSO == currentMSO) return;
    currentMSO = newMSO;
    if (!FSpeedPotFitted) WriteComms(clSpeedOverride, newMSO);
}

void TNextMove::SetCycleState(TCycleState NewCycleState) {
    TBasicController::SetCycleState(NewCycleState);
    if (NewCycleState == csStopped) WriteComms(clCycleStopped, 1);
}

// Without a control the answer is 0, which a caller cannot tell from a real mode 0.
int32_t TNextMove::GetFeedrateMode() {
    int32_t mode = 0;
    if (HasControl() && !MintController->Get_FeedrateMode(0, mode)) LinkFailed("Get_FeedrateMode");
    return mode;
}

void TNextMove::SetFeedrateMode(int32_t Value) {
    if (!HasControl()) return;
    for (int16_t a : AxesUpTo(LastAxisID))
        if (!MintController->Set_FeedrateMode(a, Value)) return LinkFailed("Set_FeedrateMode");
}

// ---- Connection ---------------------------------------------------------------------------------

void TNextMove::DeInitialise(int32_t cp, int32_t br) {
    TBasicController::DeInitialise(cp, br);
}

bool TNextMove::Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) {
    TBasicController::Initialise(cp, br, stopbits, hhs);
    // The result of the base start is not used; MintError decides both whether the machine details
    // are read and what is returned.
    if (!MintError && MintController) {
        TMintNVReader reader(*MintController);
        GetMachineDetails(&reader, MachID, MachSNO);
    }
    return !MintError;
}

std::string TNextMove::GetVersionInfo() {
    return "\rController 52xx Ver: " + std::to_string(Build) + "\rFPGA: V " + std::to_string(FPGAVer) +
           "\rCPLD: V " + std::to_string(CPLDVer) + "\rUsing USB ? " + (UsingUSB ? "Yes" : "No");
}

void TNextMove::DriveEnable(bool Enable) {
    if (MajorError) return;
    WriteComms(clDriveEnable, Enable ? 1 : 0);
    if (HasControl()) {
        for (int16_t a : AxesUpTo(LastAxisID)) {
            // Each axis is cancelled before its drive is switched, and a refused cancel leaves
            // that drive as it was. The first refusal ends the loop, so lower axes may already be
            // switched.
            if (!MintController->DoCancel(a) || !MintController->Set_DriveEnable(a, Enable)) {
                MoveRefused("Drive", "The machine refused to switch its drives");
                break;
            }
        }
    }
    LastX = LastY = LastZ = LastIV = 0;
}

void TNextMove::SetNumberOfAxes() {
    // LastAxisID counts from 0: with three axes it is 2 and 3 is sent.
    if (!MajorError) WriteComms(clAxisCount, LastAxisID + 1);
}

// ---- Comms locations ----------------------------------------------------------------------------

void TNextMove::WriteComms(uint8_t Index, double Value) {
    if (!HasControl()) return;
    if (!MintController->Set_Comms(Index, static_cast<float>(Value))) return LinkFailed("Set_Comms");
    AddDebug("Write Comms:" + N(Index) + ";" + N(Value));
    // For a command location the index is then written to clCommand. The value has to go first, so
    // that it is in place when the controller program sees the command.
    if (IsCommandLocation(TControllerFamily::MintActiveX912, Index)) {
        if (!MintController->Set_Comms(clCommand, Index)) return LinkFailed("Set_Comms");
        AddDebug("Write Comms1 (command):" + N(Index));
    }
}

double TNextMove::ReadComms(uint8_t index) {
    if (!HasControl() || index == 0) return kNoValue;
    float value = 0;
    if (!MintController->Get_Comms(index, value)) {
        LinkFailed("Get_Comms");
        return kNoValue;
    }
    AddDebug("Read Comms:" + N(index) + ";" + N(value));
    return value;
}

// ---- Emergency stop and guard -------------------------------------------------------------------

bool TNextMove::GetStopFlag() {
    const bool inEStop = !EStopFlag;
    if (!inEStop && WasInEstop) {
        WasInEstop = false;
        DriveEnable(true);
    } else if (inEStop && !WasInEstop) {
        WasInEstop = true;
        if (HasControl() && !MintController->DoCancelAll()) LinkFailed("DoCancelAll");
    }
    return inEStop;
}

bool TNextMove::Safe() {
    bool answer = SafeFlag;
    if (manualToolChangeInProgress) {
        answer = true;
        // Set without being sent, so the next SetFeed with a value other than 1 is not taken for a
        // repeat.
        currentFeed = 1;
    }
    return SafeAnswer(answer);
}

// ---- Positions ----------------------------------------------------------------------------------

bool TNextMove::GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv) {
    if (!HasControl() || Buffering) {
        x = LastX;
        y = LastY;
        z = LastZ;
        iv = FFourthAxis ? LastIV : 0;
        AddDebug("Get Pos (Using Last) X:" + N(x) + "Y:" + N(y) + "Z:" + N(z) + "IV:" + N(iv));
        return false;
    }
    double p[4] = {};
    if (!ReadDemand(p)) return false;
    x = RoundCount(p[0]);
    y = RoundCount(p[1]);
    z = RoundCount(p[2]);
    iv = FFourthAxis ? RoundCount(p[3]) : 0;
    AddDebug("Get Pos X:" + N(x) + "Y:" + N(y) + "Z:" + N(z) + "IV:" + N(iv));
    return true;
}

// Uses MintController unchecked, so callers test HasControl first. A failure on a later axis
// leaves the earlier entries filled, which is why callers read into a local array and copy it only
// on success.
bool TNextMove::ReadDemand(double (&Counts)[4]) {
    for (int a = 0; a <= (FFourthAxis ? 3 : 2); ++a) {
        if (!MintController->Get_PosDemand(a, Counts[a])) {
            LinkFailed("Get_PosDemand");
            return false;
        }
    }
    return true;
}

void TNextMove::RecaptureLast() {
    double p[4] = {};
    if (!ReadDemand(p)) return;
    LastX = RoundCount(p[0]);
    LastY = RoundCount(p[1]);
    LastZ = RoundCount(p[2]);
    if (FFourthAxis) LastIV = RoundCount(p[3]);
}

bool TNextMove::Idle() {
    if (!HasControl()) return false;
    // Starts as true so that a fourth axis that is not fitted, and so not asked, cannot hold back
    // the result.
    bool idle[4] = {true, true, true, true};
    for (int a = 0; a <= (FFourthAxis ? 3 : 2); ++a) {
        if (!MintController->Get_Idle(a, idle[a])) {
            LinkFailed("Get_Idle");
            return false;
        }
    }
    XIdle = idle[0];
    YIdle = idle[1];
    ZIdle = idle[2];
    IVIdle = idle[3];
    return XIdle && YIdle && ZIdle && IVIdle;
}

void TNextMove::IdleNotify(void*, bool) {
    // A suspended move stands still without being finished, so its idle notice must not reach the
    // owner.
    if (Suspended) return;
    AddDebug("IDLE NOTIFY");
    vcl::PostMessage(ownerHandle, vcl::WM_USER + 1);
}

// ---- Moves --------------------------------------------------------------------------------------

bool TNextMove::NotAtSamePosition(int32_t x, int32_t y, int32_t z, int32_t iv) {
    AddDebug("TARGET pos: X" + N(x) + " Y:" + N(y) + " Z:" + N(z) + " IV:" + N(iv));
    AddDebug("LAST pos: X" + N(LastX) + " Y:" + N(LastY) + " Z:" + N(LastZ) + " IV:" + N(LastIV));
    // The fourth axis counts only when fitted: without it, a target that differs in iv alone is
    // "already at position".
    const bool differs = x != LastX || y != LastY || z != LastZ || (FFourthAxis && iv != LastIV);
    AddDebug(differs ? "Not at same position" : "Already at position");
    return differs;
}

// Queues one straight move to an absolute target. The wait for a buffer place comes before
// anything is stored, so if it fails the Last values still describe the move commanded before.
void TNextMove::LinearQuick(int32_t x, int32_t y, int32_t z, int32_t iv) {
    if (!HasControl()) return MoveRefused("Move", "No controller");
    if (!WaitForBufferPlace(1)) return;
    if (AxesPositions.size() < 3) BuildAxisArrays();
    AxesPositions[0] = static_cast<float>(x);
    AxesPositions[1] = static_cast<float>(y);
    AxesPositions[2] = static_cast<float>(z);
    if (FFourthAxis && AxesPositions.size() > 3) AxesPositions[3] = static_cast<float>(iv);
    LastX = x;
    LastY = y;
    LastZ = z;
    LastIV = iv;
    AddDebug("** VECTOR X:" + N(x) + " Y:" + N(y) + " Z:" + N(z) + (FFourthAxis ? " IV:" + N(iv) : ""));
    // Must be set before the call: Linear reads the flag afterwards to tell a refused move from a
    // queued one, and setting it later would hide the refusal.
    MoveJustSent = true;
    if (!MintController->VectorA(AllAxes, AxesPositions)) MoveRefused("Move", "The machine refused the move");
}

void TNextMove::Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) {
    if (!EStopFlag) return;
    // A new move withdraws an earlier Stop, which would otherwise end the wait for a buffer place.
    FStopRequested = false;
    // Converted before the comparison with LastIV, since LinearQuick stores the converted value
    // there.
    if (FFourthAxis) iv = GetRotaryCommand(iv);
    if (CanContourIt && TurboMode) {
        // A buffered move is reported once queued, so the caller can send the next while the
        // machine is still moving. The idle event is switched off to avoid a second report.
        Buffering = true;
        UseIdleEvent = false;
        AddToDebugFile("L Move," + N(MoveID) + ", Buff");
        LinearQuick(x, y, z, iv);
        if (!MoveJustSent) return; // refused, and reported as such
        // With the feed override last known as 0 the move is not reported yet; the idle event
        // takes over and reports it when the axes have finished.
        if (FeedOverrideLast > 0) {
            ReportMoved();
        } else {
            Buffering = false;
            UseIdleEvent = true;
        }
        return;
    }
    Buffering = false;
    // Without motion no idle event would follow, so the move is reported here.
    if (!NotAtSamePosition(x, y, z, iv)) {
        ReportMoved();
        return;
    }
    AddToDebugFile("L Move," + N(MoveID) + ", -");
    LinearQuick(x, y, z, iv);
    if (MoveJustSent) UseIdleEvent = true;
}

// A rapid is never contoured: the caller's flag is ignored and the move is reported only after the
// axes come to rest.
void TNextMove::Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool) {
    Linear(x, y, z, iv, MoveID, false);
}

void TNextMove::SendArc(int16_t Axis1, int16_t Axis2, int32_t c1, int32_t c2, double A, const char* Name) {
    // The second letter of Name picks the label of the second axis: "XY X:" gives Y, "XZ X:" and
    // "YZ Y:" give Z. Name needs at least two characters.
    AddDebug(std::string("** ARC ") + Name + N(c1) + (Name[1] == 'Y' ? " Y:" : " Z:") + N(c2) + " A:" + N(A));
    if (!HasControl()) return MoveRefused("Arc", "No controller");
    if (!WaitForBufferPlace(1)) return;
    MoveJustSent = true;
    // The control is given the angle with the opposite sign: an A of 90 is sent as -90.
    if (!MintController->CircleA(Axis1, Axis2, static_cast<float>(c1), static_cast<float>(c2),
                                 static_cast<float>(-A)))
        MoveRefused("Arc", "The machine refused the arc");
}

void TNextMove::ArcQuickXY(int32_t x, int32_t y, double A) {
    SendArc(0, 1, x, y, A, "XY X:");
}

void TNextMove::ArcQuickXZ(int32_t x, int32_t z, double A) {
    SendArc(0, 2, x, z, A, "XZ X:");
}

void TNextMove::ArcQuickYZ(int32_t y, int32_t z, double A) {
    SendArc(1, 2, y, z, A, "YZ Y:");
}

void TNextMove::Arc(int32_t x, int32_t y, int32_t z, int32_t i, int32_t j, int32_t k, int32_t,
                    double arcAngle, bool CanContour, int32_t WhichPlane, int32_t MoveID) {
    FStopRequested = false;
    const bool buffered = CanContour && TurboMode;
    AddToDebugFile("A Move," + N(MoveID) + (buffered ? ", Buff" : ", -"));
    Buffering = buffered;
    UseIdleEvent = !buffered;
    // The planes carry their G-code numbers, 17 for XY, 18 for XZ and 19 for YZ. The control gets
    // only i, j or k and the angle; the end point is not sent but kept in the Last values of the
    // two plane axes, so it has to agree with the arc.
    switch (WhichPlane) {
    case 17:
        LastX = x;
        LastY = y;
        ArcQuickXY(i, j, arcAngle);
        break;
    case 18:
        LastX = x;
        LastZ = z;
        ArcQuickXZ(i, k, arcAngle);
        break;
    case 19:
        LastY = y;
        LastZ = z;
        ArcQuickYZ(j, k, arcAngle);
        break;
    default:
        return MoveRefused("Arc", "Arc plane " + N(WhichPlane) + " is not supported");
    }
    if (buffered && MoveJustSent) ReportMoved();
}

void TNextMove::LinearJog(int32_t axis, int32_t Value) {
    axis = ControlAxis(axis);
    AddDebug("Jogging to:" + N(Value) + " on axis:" + N(axis));
    if (!HasControl()) return;
    // Set_MoveA only loads the target and DoGo starts it. A jog does not set MoveJustSent, so it
    // asks for no finished report.
    if (!MintController->Set_MoveA(axis, static_cast<float>(Value)) || !MintController->DoGo(AllAxes))
        MoveRefused("Jog", "The machine refused the jog");
}

void TNextMove::MoveRel(int32_t axisNo, int32_t Offset) {
    axisNo = ControlAxis(axisNo);
    // A zero offset causes no motion and no idle event. The flag is cleared so that a later idle
    // event does not report the move again.
    if (Offset == 0) {
        MoveJustSent = false;
        ReportMoved();
        return;
    }
    MoveJustSent = true;
    UseIdleEvent = true;
    if (!HasControl()) return MoveRefused("Move", "No controller");
    if (!MintController->Set_MoveR(axisNo, static_cast<float>(Offset)) || !MintController->DoGo(AllAxes))
        MoveRefused("Move", "The machine refused the move");
}

void TNextMove::Home(int32_t axisNo, int32_t homeType) {
    axisNo = ControlAxis(axisNo);
    AddDebug("Home Axis" + N(axisNo) + " HomeType:" + N(homeType));
    // A refusal returns before the Last values are zeroed, so they keep the last commanded target.
    if (HasControl() && !MintController->Set_Home(axisNo, homeType))
        return MoveRefused("Home", "The machine refused to home");
    if (FFourthAxis) ResetCurrentRotaryPos();
    LastX = LastY = LastZ = LastIV = 0;
}

void TNextMove::Stop() {
    // Raised first, since a move may be waiting for a buffer place and this ends the wait.
    FStopRequested = true;
    AddDebug("STOP");
    if (HasControl()) {
        for (int16_t a : AxesUpTo(FFourthAxis ? 3 : 2))
            if (!MintController->DoStop(a)) {
                LinkFailed("DoStop");
                break;
            }
    }
    if (FFourthAxis) ResetCurrentRotaryPos();
    UseIdleEvent = true;
    // The commanded target was not reached, so the demand position replaces it; after a lost link
    // there is nothing to read. The axes may still be slowing down, so CapturePositions has the
    // next axis idle event read it once more.
    if (HasControl() && !MajorError) RecaptureLast();
    CapturePositions = true;
}

void TNextMove::SendZHome() {
    Buffering = false;
    // Z was already commanded to 0, so there is nothing to send.
    if (LastZ == 0) return;
    LastZ = 0;
    if (!HasControl()) return;
    // The loaded target is started here, so that Z rises on its own before X and Y move.
    const int16_t z[] = {2};
    if (!MintController->Set_MoveA(2, 0) || !MintController->DoGo(z))
        MoveRefused("Reference return", "The machine refused the Z move");
}

void TNextMove::TurboOn(bool Yes) {
    TurboMode = Yes;
    if (Yes) return;
    // Leaving turbo hands the finished report back to the idle event. MoveJustSent is raised
    // because the buffered moves were sent with that event off, and the handler reports only when
    // both flags are set.
    Buffering = false;
    UseIdleEvent = true;
    MoveJustSent = true;
}

void TNextMove::AxisIdleEventHandler(void*, int32_t AxisPattern) {
    if (CapturePositions && HasControl()) {
        RecaptureLast();
        CapturePositions = false;
    }
    AddDebug("axis idle event handler called:" + N(AxisPattern));
    AddDebug(MoveJustSent ? "move just sent=TRUE" : "move just sent=FALSE");
    // The event may concern a single axis, so Idle asks all axes in use. GetStopFlag comes last
    // because it can cancel motion or enable drives, and it is reached only when a report is due.
    if (MoveJustSent && UseIdleEvent && Idle() && !GetStopFlag()) {
        // Cleared before the report, so that a move started from within it keeps its own flag.
        MoveJustSent = false;
        ReportMoved();
    }
}

// ---- Inputs and outputs -------------------------------------------------------------------------

uint16_t TNextMove::GetInputBank(int32_t) {
    int32_t bits = 0;
    if (HasControl() && !MintController->Get_In_(0, bits)) LinkFailed("Get_In_");
    return static_cast<uint16_t>(bits);
}

bool TNextMove::GetInput(int32_t id) {
    // With bits 0x0005, input 2 gives 5 >> 2 & 1 = 1, so true, and input 1 gives false. Numbers
    // outside 0 to 15 are false without a read.
    return id >= 0 && id < 16 && (GetInputBank(0) >> id & 1) != 0;
}

void TNextMove::SetOutput(int32_t, const std::string&) {}

void TNextMove::SetOutputBit(int32_t OutputBit, bool OutputOn) {
    if (HasControl() && !MintController->Set_OutX(OutputBit, OutputOn)) LinkFailed("Set_OutX");
}

// Without a control the answer is false, the same as an output that is off; GetInputBit does
// likewise.
bool TNextMove::GetOutputBit(int32_t OutputBit) {
    bool on = false;
    if (HasControl() && !MintController->Get_OutX(OutputBit, on)) LinkFailed("Get_OutX");
    return on;
}

bool TNextMove::GetInputBit(int32_t WhichBit) {
    bool on = false;
    if (HasControl() && !MintController->Get_InStateX(WhichBit, on)) LinkFailed("Get_InStateX");
    return on;
}

void TNextMove::SetNVLocation(int32_t Location, int32_t Value) {
    if (HasControl() && !MintController->Set_NVLong(Location, Value)) LinkFailed("Set_NVLong");
}

// ---- Controller events --------------------------------------------------------------------------

void TNextMove::DPREvent(void*, int32_t nCode) {
    AddDebug("DPREVent EVENT ***********" + N(nCode));
    const double value = ReadComms(static_cast<uint8_t>(nCode));
    AddDebug("EVENT VALUE:" + N(value));
    if (HandleStateEvent(nCode, value)) return;
    switch (nCode) {
    case 60:
        ReadCaptureData(RoundCount(value));
        break;
    case 70:
        FTCRemoved = value != 0;
        // The second limits follow the inverse: a value of 1 sets FTCRemoved and passes false.
        if (machineData != nullptr) machineData->SetSecondLimits(!FTCRemoved);
        if (fATCChanged) fATCChanged(this);
        break;
    case 80:
        FProbePos = value;
        break;
    default:
        break;
    }
}

// ---- Position capture and the fourth axis -------------------------------------------------------

void TNextMove::SetupCapture(const std::string& FileName, int16_t Axis1, int32_t Distance1, int16_t Axis2,
                             int32_t Distance2) {
    FCaptureFile = FileName;
    FAxis1 = Axis1;
    FDistance1 = Distance1;
    FAxis2 = Axis2;
    FDistance2 = Distance2;
    WriteComms(clCaptureAxis1, Axis1);
    WriteComms(clCaptureDistance1, Distance1);
    WriteComms(clCaptureAxis2, Axis2);
    WriteComms(clCaptureDistance2, Distance2);
}

void TNextMove::ReadCaptureData(int32_t Number) {
    if (!HasControl() || FCaptureFile.empty()) return;
    // A name ending in "scan" and Number 3 give "scan3.txt". Only after the data has been fetched
    // is clCaptureRead written and the listener called; a failure does neither.
    if (!MintController->GetCapturedData(FCaptureFile + std::to_string(Number) + ".txt", false, false, false))
        return LinkFailed("GetCapturedData");
    WriteComms(clCaptureRead, 1);
    if (FOnReadScans) FOnReadScans(this, Number);
}

void TNextMove::ResetCurrentRotaryPos() {
    if (!ResetRotaryWithinTurn()) return;
    // LastIV has to follow the changed rotary position, or the next comparison in Linear would use
    // the old one.
    LastIV = CurrentRotaryPos;
}
