/*
 * Runs program blocks on a machine and reports the machine's state, with the axis drive itself
 * left to virtual operations that do little or nothing here. Do_It takes a block through
 * coordinate conversion, filling of absent axes, limit checks and feed, then Send_It hands out its
 * words; the next block is posted at once only when the block has no motion or dwell to wait for.
 * PositionCheck, driven by a timer, compares the machine's signals with the last known ones and
 * notifies changes. The Last...MC positions tie the two together with Stop, because each new move
 * is completed and checked from them. Initialise needs machineData set beforehand, and homing
 * decides which modes SetMode grants.
 */
#include "core/BasicMachine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/DownCounter.h"
#include "core/GeneralUtils.h"
#include "core/MoveValidator.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/convert.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"

namespace {

// Poll interval in milliseconds for PositionCheck when the settings give none.
constexpr int32_t DefaultScreenUpdate = 300;

// Nearest integer, halves to even, saturated to the 32-bit range (a huge feed must not wrap).
int32_t RoundToInt(double value) {
    const int64_t r = vcl::Round(value);
    return static_cast<int32_t>(
        std::clamp<int64_t>(r, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Codes that DoMCode refuses while Safe() is false.
bool IsSpindleStart(int32_t MCode) {
    return MCode == 3 || MCode == 4 || MCode == 13 || MCode == 14;
}

constexpr int32_t SpindleStop = 5;

} // namespace

// ---- Life cycle ------------------------------------------------------------------------------------

TBasicMachine::TBasicMachine(void* AOwner) : theOwner(AOwner) {
    // The manual feed the safety cap puts back must be the real one from the start.
    OriginalManFeed = FManFeed;
    controlData.IVAxisCommanded = false;
}

TBasicMachine::~TBasicMachine() {
    // Set before anything is released, so that a poll, a homing wait or a block still in progress
    // backs out instead of using the timers.
    FDestroying = true;
    FreeStopWatch();
    if (PosCheckTimer) PosCheckTimer->SetEnabled(false);
    if (HomeTimer) HomeTimer->SetEnabled(false);
    PosCheckTimer.reset();
    HomeTimer.reset();
    Validator.reset();
}

bool TBasicMachine::Initialise() {
    // Without machine data nothing is created and no timer runs; the caller must set the data and
    // call again.
    if (machineData == nullptr) return false;
    Validator = std::make_unique<TMoveValidator>(machineData);
    Validator->SetMachData(machineData);
    const TFeed& feed = machineData->Feed;
    // The fastest axis sets the ceiling for SetFeed: rates of 3000, 3000 and 2000 give 3000.
    FMaxFeed = RoundToInt(std::max({feed.Maximum_Rate_X, feed.Maximum_Rate_Y, feed.Maximum_Rate_Z}));
    SetMSO(100);
    SetMFO(100);
    // A last tool below 1 means none is known, so tool 1 is taken.
    if (!ATCChangedStatus) ActivateTool(LastToolInMachine < 1 ? 1 : LastToolInMachine);
    SetMode(modeHome);
    NotifyNotHomed();

    HomeTimer = std::make_unique<vcl::TTimer>(this);
    // Stays off until Waitforhome starts it for one homing sequence.
    HomeTimer->SetEnabled(false);
    HomeTimer->SetInterval(static_cast<uint32_t>(std::max(0, machineData->Home.HomeTimeOut)));
    HomeTimer->OnTimer = [this](void* sender) { HomeTimeOutTimer(sender); };

    int32_t screenUpdate = DefaultScreenUpdate;
    if (NetUtil != nullptr && NetUtil->MainIni)
        screenUpdate = NetUtil->MainIni->ReadInteger("Default Settings", "ScreenUpdate", DefaultScreenUpdate);
    PosCheckTimer = std::make_unique<vcl::TTimer>(this);
    PosCheckTimer->SetInterval(static_cast<uint32_t>(std::max(0, screenUpdate)));
    PosCheckTimer->OnTimer = [this](void* sender) { PositionCheck(sender); };
    PosCheckTimer->SetEnabled(true);

    FFourthAxis = machineData->Machine_Capability.IVLetter > 0;
    // Makes the first poll publish a position even if it equals the initial LastMachpos.
    ForcePositionUpdate = true;
    return true;
}

// ---- Notifications and errors ----------------------------------------------------------------------

void TBasicMachine::NotifyChange(TChangeType Type, int32_t IntVar) {
    // AChange is one record shared by the notifications. Only the type and this value are written,
    // so the other fields still hold what an earlier notification left.
    AChange.ChangeType = Type;
    AChange.IntVar = IntVar;
    if (FOnChangeEvent) FOnChangeEvent(this, AChange);
}

void TBasicMachine::NotifyChangeBool(TChangeType Type, bool BoolVar) {
    AChange.ChangeType = Type;
    AChange.BoolVar = BoolVar;
    if (FOnChangeEvent) FOnChangeEvent(this, AChange);
}

void TBasicMachine::ReportError(int32_t Error_pos, const std::string& error_string,
                                const std::string& error_message, const std::string& details) {
    // An installed handler replaces the message box entirely.
    if (FErrorNotify) {
        FErrorNotify(this, Error_pos, error_string, error_message, details);
        return;
    }
    vcl::MessageDlgCaption(error_string, error_message + "\r" + details, vcl::mtError, {vcl::mbOK});
}

// ---- Simple slots ----------------------------------------------------------------------------------

void TBasicMachine::SetUnits(TUnits newUnits) {
    currentUnits = newUnits;
    decimalPlaces = newUnits == Inch ? 4 : 3;
}

void TBasicMachine::DoSCode(TControl_data&) {}
void TBasicMachine::DoFCode(TControl_data&) {}
void TBasicMachine::DoLinear(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void TBasicMachine::DoRapid(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void TBasicMachine::DoArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, long double, int32_t,
                          int32_t) {}
void TBasicMachine::DoReference(int32_t, int32_t, int32_t, int32_t) {}
int32_t TBasicMachine::GetFeed() {
    return FFeed;
}
int32_t TBasicMachine::GetSpeed() {
    return FSpeed;
}
int32_t TBasicMachine::GetTool() {
    return tool;
}
int32_t TBasicMachine::GetMFO() {
    return feedOverride;
}
int32_t TBasicMachine::GetMSO() {
    return speedOverride;
}
bool TBasicMachine::GetInPosition() {
    return true;
}
bool TBasicMachine::EStop() {
    return false;
}
void TBasicMachine::SetIncAmount(double) {}
void TBasicMachine::SetSingleStep(bool Value) {
    FSingleStep = Value;
}
uint16_t TBasicMachine::GetInputBank(int32_t) {
    return 0;
}
void TBasicMachine::StopJog() {}
void TBasicMachine::Home(int32_t) {}
void TBasicMachine::HomeCompleted(int32_t) {}
bool TBasicMachine::Jog(int32_t, int32_t, bool) {
    return true;
}
void TBasicMachine::Jog_step(int32_t, int32_t, double) {}
void TBasicMachine::Set_Material(double, double, double, double, double) {}
bool TBasicMachine::Safe() {
    return true;
}
bool TBasicMachine::AirPressured() {
    return true;
}
bool TBasicMachine::Ready() {
    return true;
}
void TBasicMachine::SetupTooling(int32_t) {}
void TBasicMachine::IdleNotify(void*, int32_t) {}
void TBasicMachine::About(std::string& text) {
    text = "No Version Information Available";
}
void TBasicMachine::OffsetChanged() {}
bool TBasicMachine::WaitMoveFinished() {
    return true;
}
void TBasicMachine::ProbeToolLength() {}
void TBasicMachine::ForceCurrentTool(int32_t NewTool) {
    tool = NewTool;
}

void TBasicMachine::Get_Pos(TXYZ_Data& result) {
    result.X = result.Y = result.Z = result.IV = result.F = 0;
    result.contour = false;
}

void TBasicMachine::GetPosOnly(TXYZPos& pos) {
    pos.X = pos.Y = pos.Z = 8888.888;
}

void TBasicMachine::SetTurbo(bool turbo) {
    // Stored before the event, so a handler that asks for the state gets the new one.
    // OverrideFeedsSpeeds uses it to choose the feed ceiling.
    turboMode = turbo;
    if (FOnTurboEvent) FOnTurboEvent(this, turbo);
}

void TBasicMachine::CallTheNextBlock() {
    if (FNextNotify) FNextNotify(this);
}

void TBasicMachine::PostNextBlock() {
    if (PostNextBlockNoMessage) PostNextBlockNoMessage();
}

// ---- Running ---------------------------------------------------------------------------------------

void TBasicMachine::Execute() {
    // Asks only for the first block; after that the blocks request one another. The cycle state
    // must already be other than csStopped, or Do_It drops the block.
    if (Safe())
        PostNextBlock();
    else
        ReportError(-1, "Machine Error", "Machine not safe",
                    std::string("Cannot Run Machine") + LF + "Close the Guard !");
}

void TBasicMachine::Do_It(const TCNC_data& data) {
    if (FCycleState == csStopped) return;
    // Taken before the skip test, so a plane carried by a skipped block still governs later arcs.
    FPlane = data.Plane;
    // Negative codes from -999 to -1 and blocks marked Skip while skippy is on send nothing, but
    // must still ask for the next block or the run would stand still.
    if ((data.G >= -999 && data.G <= -1) || (data.Skip && skippy)) {
        PostNextBlock();
        return;
    }
    // G4 carries its time in X; without one there is nothing to wait for.
    if (data.G == fnc_dwell) dwellTime = data.X == NotGivenReal ? 0 : std::max(0, RoundToInt(data.X));

    // A reference move is not a position in the program's coordinates, so it is copied as it
    // stands.
    if (data.G == fnc_gotoReference || FConvert == nullptr)
        McData = data;
    else
        FConvert->ToMachineCoOrds(data, McData);
    // Both material values must be positive; one alone leaves the block's own feed and speed in
    // force.
    if (FMaterialFeed > 0 && FMaterialSpeed > 0) OverrideFeedsSpeeds(McData, FMaterialSpeed, FMaterialFeed);
    controlData.IVAxisCommanded = false;
    FillMissingAxes(data.G);

    // The limit check has already reported the error. Returning without a post halts the run here,
    // with the Last...MC values still at the previous position.
    if (!MoveInRange(data)) return;

    // A block without an S word leaves the spindle alone.
    if (McData.S != NotGivenWord && Validator) McData.S = Validator->SpeedInRange(McData.S);
    // Must follow the limit check, which uses the old position as the start of the move.
    TrackPosition(data.G);
    SendFeedOf(data.G);

    if (FConvert != nullptr) FConvert->ToMachineUnits(McData, controlData);
    canContour = McData.Contour;
    CylinderMode = McData.CylinderMode > 0;

    // Timer events and operator input run here; a Stop among them must keep this block from going out.
    const uint32_t stopsBefore = FStopCount;
    vcl::ProcessMessages();
    // The count catches a Stop followed by a new start while messages were processed. If it was 4
    // and is now 5, this block belongs to the stopped run, although the cycle state may say
    // running again.
    if (FDestroying || FCycleState == csStopped || FStopCount != stopsBefore) return;
    // True means nothing is left to wait for. After a move or dwell the next block has to be
    // posted when that ends, as DwellTimeElapsed does.
    if (Send_It(controlData)) PostNextBlock();
}

void TBasicMachine::FillMissingAxes(int32_t G) {
    // The actual position is read at most once per block, and only when an axis is absent from
    // both the block and the last known position.
    bool haveActual = false;
    TXYZ_Data actual;
    auto actualPos = [&]() -> const TXYZ_Data& {
        if (!haveActual) {
            Get_Pos(actual);
            if (FConvert != nullptr) FConvert->FromMachineUnits(actual);
            haveActual = true;
        }
        return actual;
    };
    // Order of preference: the block's value, the last commanded one, the actual one. With X10 in
    // the block, a last Y of 20 and no last Z, the move gets X10, Y20 and the machine's real Z.
    auto fill = [&](double& value, double last, double TXYZ_Data::*axis) {
        if (value != NotGivenReal) return;
        value = last != NotGivenReal ? last : actualPos().*axis;
    };
    // A reference move fills only the fourth axis; X, Y and Z stay absent when the block leaves
    // them out.
    if (G == fnc_gotoReference) {
        fill(McData.IV, LastIVMC, &TXYZ_Data::IV);
        return;
    }
    fill(McData.X, LastXMC, &TXYZ_Data::X);
    fill(McData.Y, LastYMC, &TXYZ_Data::Y);
    fill(McData.Z, LastZMC, &TXYZ_Data::Z);
    // Tested before filling, because afterwards a filled value looks just like a commanded one.
    if (McData.IV != NotGivenReal)
        controlData.IVAxisCommanded = true;
    else
        fill(McData.IV, LastIVMC, &TXYZ_Data::IV);
}

bool TBasicMachine::MoveInRange(const TCNC_data& data) {
    if (!Validator) return true;
    // NotGivenReal marks an axis with no overrun; AxisWarning leaves such axes out of its text.
    double xe = NotGivenReal, ye = NotGivenReal, ze = NotGivenReal;
    if (data.G == fnc_fastTraverse || data.G == fnc_linear) {
        if (Validator->LinearInRange(xe, ye, LastXMC, LastYMC, LastZMC, McData.X, McData.Y, McData.Z, ze))
            return true;
        TXYZPos start{LastXMC, LastYMC, LastZMC, 0};
        // The warning quotes the block's own coordinates as the end point, so the start is
        // converted back from machine coordinates to match.
        if (FConvert != nullptr) FConvert->FromMachineCoOrdsQuick(start);
        // Forces a position report before the error appears, so that the display shows where the
        // machine stands.
        ForcePositionUpdate = true;
        PositionCheck(this);
        AxisWarning(data.LineNumber, "Linear Move Exceeds Limits", start.X, start.Y, start.Z, data.X, data.Y,
                    data.Z, xe, ye, ze);
        return false;
    }
    if ((data.G == fnc_clockwise || data.G == fnc_counterClockwise) && McData.CylinderMode <= 0) {
        // The arc is checked as two axes with their centre: X, Y with I, J by default, X, Z with
        // I, K in the XZ plane, and Y, Z with J, K in the YZ plane. Cylinder blocks skip this
        // check.
        double sa = LastXMC, sb = LastYMC, ea = McData.X, eb = McData.Y, ca = McData.I, cb = McData.J;
        if (FPlane == fnc_PlaneSelectXZ) {
            sb = LastZMC, eb = McData.Z, cb = McData.K;
        } else if (FPlane == fnc_PlaneSelectYZ) {
            sa = LastYMC, sb = LastZMC, ea = McData.Y, eb = McData.Z, ca = McData.J, cb = McData.K;
        }
        double firstE = NotGivenReal, secondE = NotGivenReal;
        if (Validator->ArcInRange(data.G, FPlane, sa, sb, ea, eb, ca, cb, firstE, secondE)) return true;
        // The two overruns come back in plane order and must be put on the right axes; in the YZ
        // plane the first belongs to Y and the second to Z.
        if (FPlane == fnc_PlaneSelectXZ)
            xe = firstE, ze = secondE;
        else if (FPlane == fnc_PlaneSelectYZ)
            ye = firstE, ze = secondE;
        else
            xe = firstE, ye = secondE;
        AxisWarning(data.LineNumber, "Arc Move Exceeds Limits", LastXMC, LastYMC, LastZMC, McData.X, McData.Y,
                    McData.Z, xe, ye, ze);
        return false;
    }
    return true;
}

void TBasicMachine::TrackPosition(int32_t G) {
    TXYZPos& target = PositionData.TargetPos;
    if (G >= 0 && G != fnc_gotoReference) {
        // G4's X is a time, not a position.
        const bool dwell = G == fnc_dwell;
        // The datum codes move nothing, so the start point for the next move is kept although the
        // displayed target changes.
        if (G != fnc_floatingDatum && G != fnc_floatingDatumCancel) {
            if (!dwell) LastXMC = McData.X;
            LastYMC = McData.Y;
            LastZMC = McData.Z;
            LastIVMC = McData.IV;
        }
        if (!dwell) target.X = McData.X;
        target.Y = McData.Y;
        target.Z = McData.Z;
        target.IV = McData.IV;
    } else if (G == fnc_gotoReference) {
        // Only the fourth axis was filled for a reference move, so only it can be recorded.
        LastIVMC = McData.IV;
        target.IV = McData.IV;
    }
}

void TBasicMachine::SendFeedOf(int32_t G) {
    int32_t feed = 0;
    // Rapid and reference moves ignore the F word and take the Z axis maximum.
    if (G == fnc_fastTraverse || G == fnc_gotoReference) {
        if (machineData == nullptr) return;
        feed = RoundToInt(machineData->Feed.Maximum_Rate_Z);
    } else {
        // No F word (9e9) or F0 keeps the feed that is set.
        if (McData.F == 0 || McData.F == NotGivenReal || !std::isfinite(McData.F)) return;
        feed = RoundToInt(McData.F);
    }
    // Compares requests, not the capped result. With FMaxFeed at 3000, F5000 sets 3000 but is
    // remembered as 5000, so a second F5000 sends nothing.
    if (feed == lastFeedSent) return;
    SetFeed(feed);
    lastFeedSent = feed;
}

bool TBasicMachine::Send_It(TControl_data& data) {
    // DoMCode blanks a refused code in place; working on a copy keeps controlData as the block
    // gave it.
    TControl_data copy = data;
    DoTCode(copy);
    // The speed comes before the M word so that it is already handed over when a spindle start
    // follows, and the feed likewise precedes the motion.
    DoSCode(copy);
    DoMCode(copy.M);
    DoFCode(copy);
    return DoGCode(copy);
}

bool TBasicMachine::DoGCode(TControl_data& data) {
    // Keeps the commanded end point for PositionCheck, which shows it when the machine gives no
    // position. A dwell is left out because its X is a time.
    if (data.G != fnc_dwell)
        DummyPos = TXYZPos{double(data.X), double(data.Y), double(data.Z), double(data.IV)};
    switch (data.G) {
    case fnc_fastTraverse:
        DoRapid(data.X, data.Y, data.Z, data.IV, data.LineNumber);
        return false;
    case fnc_linear:
        DoLinear(data.X, data.Y, data.Z, data.IV, data.LineNumber);
        return false;
    case fnc_clockwise:
    case fnc_counterClockwise:
        // A machine that is not real goes straight to the arc's end point.
        if (isReal)
            DoArc(data.X, data.Y, data.Z, data.I, data.J, data.K, data.arcRadius, data.arcAngle, FPlane,
                  data.LineNumber);
        else
            DoLinear(data.X, data.Y, data.Z, data.IV, data.LineNumber);
        return false;
    case fnc_dwell:
        DoDwell();
        return false;
    case fnc_gotoReference:
        DoReference(data.X, data.Y, data.Z, data.IV);
        return false;
    default:
        // Codes without motion or waiting let Do_It post the next block at once.
        return true;
    }
}

void TBasicMachine::DoDwell() {
    // A counter still running from an earlier dwell would otherwise post a block of its own.
    FreeStopWatch();
    StopWatch = std::make_unique<TDownCounter>();
    StopWatch->SetInterval(dwellTime);
    StopWatch->OnTimedOut = [this](void* sender) { DwellTimeElapsed(sender); };
    StopWatch->SetMeEnabled(true);
}

void TBasicMachine::DwellTimeElapsed(void*) {
    // The counter goes before the post, so a new dwell begins with none in place.
    FreeStopWatch();
    PostNextBlock();
}

void TBasicMachine::FreeStopWatch() {
    if (!StopWatch) return;
    // Detached first so that a counter being released cannot report a time-out.
    StopWatch->OnTimedOut = nullptr;
    StopWatch.reset();
}

void TBasicMachine::Stop() {
    // Lets a Do_It that is processing messages notice the stop.
    ++FStopCount;
    // Ends a dwell without posting the next block.
    FreeStopWatch();
    Get_Pos(XYZPos);
    CNCData.X = XYZPos.X;
    CNCData.Y = XYZPos.Y;
    CNCData.Z = XYZPos.Z;
    CNCData.IV = XYZPos.IV;
    if (FConvert == nullptr) return;
    FConvert->FromMachineUnits(CNCData);
    // The next move must start from where the axes really stand. If a move to X100 is stopped at
    // X42, a following block without X stays at 42 instead of running on to 100.
    LastXMC = CNCData.X;
    LastYMC = CNCData.Y;
    LastZMC = CNCData.Z;
}

void TBasicMachine::AxisWarning(int32_t LineNumber, const std::string& Description, double XL, double YL,
                                double ZL, double XC, double YC, double ZC, double XExceeds, double YExceeds,
                                double ZExceeds) {
    const std::string rule(65, '-');
    std::string text = "Error at line number: " + std::to_string(LineNumber) + CR;
    const struct {
        const char* name;
        double from, to, exceeds;
    } axes[] = {{"X", XL, XC, XExceeds}, {"Y", YL, YC, YExceeds}, {"Z", ZL, ZC, ZExceeds}};
    for (const auto& a : axes) {
        // Only the axes that overrun are listed, each with its start, end and excess in the
        // current units.
        if (a.exceeds == NotGivenReal) continue;
        text += std::string("The ") + a.name + " axis move from: " + a.name +
                FloatToStrU(a.from, currentUnits) + " to: " + a.name + FloatToStrU(a.to, currentUnits) + CR +
                "Exceeds machine limits by: " + FloatToStrU(a.exceeds, currentUnits) + CR + rule + CR;
    }
    ReportError(LineNumber, "M/C Limit Error", Description, text);
}

// ---- Feeds, speeds, overrides ----------------------------------------------------------------------

void TBasicMachine::OverrideFeedsSpeeds(TCNC_data& MCdata, int32_t NewSpeed, double NewFeed) {
    if (machineData == nullptr) return;
    const TSpindle& spindle = machineData->Spindle;
    const TFeed& feed = machineData->Feed;
    // The minimum is applied last, so it wins if the limits contradict each other. In a range of
    // 100 to 4000, a speed of 5000 becomes 4000 and 50 becomes 100.
    NewSpeed = std::max(std::min(NewSpeed, spindle.Maximum_Speed), spindle.Minimum_Speed);
    double ceiling = 0;
    // Turbo raises or lowers the ceiling to ContourFeed for cutting moves only. Otherwise a block
    // that gives Z is held to the Z rate; this works because absent axes are not filled until
    // later in Do_It.
    if (turboMode && MCdata.G >= fnc_linear && MCdata.G <= fnc_counterClockwise)
        ceiling = feed.ContourFeed;
    else
        ceiling = MCdata.Z != NotGivenReal ? feed.Maximum_Rate_Z : feed.Maximum_Rate_X;
    NewFeed = std::max(std::min(NewFeed, ceiling), feed.Minimum_Rate);
    MCdata.S = NewSpeed;
    MCdata.F = NewFeed;
}

void TBasicMachine::SetFeed(int32_t f) {
    // Must be judged before FFeed is overwritten: true only when the feed goes from zero to
    // something else.
    WasPaused = FFeed == 0 && f != 0;
    FFeed = std::min(f, FMaxFeed);
    // Runs after the general cap and may lower FFeed further while homing has timed out; otherwise
    // it puts the operator's manual feed back.
    SetSafetyFeed(HomeHasTimedOut);
    // Repeated values are not notified. Code that needs a repeat changes LastFFeed first, as
    // PositionCheck does when the guard closes.
    if (FFeed == LastFFeed) return;
    LastFFeed = FFeed;
    NotifyChange(cFeed, FFeed);
}

void TBasicMachine::SetSpeed(int32_t s) {
    if (machineData != nullptr) {
        s = std::min(s, machineData->Spindle.Maximum_Speed);
        s = std::max(s, machineData->Spindle.Minimum_Speed);
    }
    FSpeed = s;
    NotifyChange(cSpeed, FSpeed);
}

void TBasicMachine::SetMFO(int32_t newMFO) {
    // Kept from 0 to 150 percent, so 200 becomes 150. The notification goes out only for a real
    // machine with a feed knob.
    feedOverride = std::clamp(newMFO, 0, 150);
    if (machineData != nullptr && machineData->Machine_Capability.Feed_pot && isReal)
        NotifyChange(cFeedOverride, feedOverride);
}

void TBasicMachine::SetMSO(int32_t newMSO) {
    // The spindle override has a floor: 30 becomes 50, and 150 becomes 120.
    speedOverride = std::clamp(newMSO, 50, 120);
    if (machineData != nullptr && machineData->Machine_Capability.Speed_Pot && isReal)
        NotifyChange(cSpeedOverride, speedOverride);
}

void TBasicMachine::SetSafetyFeed(bool Yes) {
    if (Yes) {
        // Caps both feeds but leaves OriginalManFeed alone, since that is the value restored once
        // homing is settled.
        FFeed = std::min(FFeed, SafetyFeedCap);
        FManFeed = std::min(FManFeed, SafetyFeedCap);
    } else {
        FManFeed = OriginalManFeed;
    }
}

void TBasicMachine::SetManFeed(int32_t Value) {
    // Both are written so that lifting the safety cap brings back this value and not an older one.
    // It reaches the running feed only in the jog modes.
    FManFeed = OriginalManFeed = Value;
    if (currentMode == modeJog || currentMode == modeIncJog) SetFeed(Value);
}

void TBasicMachine::SetManSpeed(int32_t Value) {
    FManSpeed = Value;
    if (currentMode == modeJog || currentMode == modeIncJog) SetSpeed(Value);
}

// ---- Tools, T and M words --------------------------------------------------------------------------

void TBasicMachine::SetTool(int32_t t) {
    // With a working automatic changer no question is asked; otherwise the operator must confirm
    // the change by hand.
    if (machineData != nullptr && machineData->Tool_Change.Auto && !TCRemoved) {
        ActivateTool(t);
        return;
    }
    manualToolChangeInProgress = true;
    const int answer = vcl::MessageDlg("Change the tool in the machine to Tool Number " + std::to_string(t),
                                       vcl::mtInformation, vcl::mbOKCancel);
    manualToolChangeInProgress = false;
    // On cancel the previous tool stays active and no tool change is notified.
    if (answer != vcl::mrOk) {
        ReportError(-1, "Toolchange  Error", "Program Aborted", "Tool Change cancelled by user");
        return;
    }
    LastFFeed = 10;
    ActivateTool(t);
}

void TBasicMachine::ActivateTool(int32_t ToolNumber) {
    tool = ToolNumber;
    // The offset table follows before the notification, so a handler reading offsets finds the new
    // tool's entry.
    if (machineTooling != nullptr) machineTooling->SetCurrentIndex(ToolNumber);
    NotifyChange(cToolNumber, tool);
}

void TBasicMachine::DoTCode(TControl_data& data) {
    // Acts only while homing has timed out; in normal running a T word passes unchanged.
    if (!HomeHasTimedOut || data.T == NotGivenWord) return;
    ReportError(-1, "Tool change Error", "Machine not homes",
                "Tool change not allowed until machine has homed !");
    SetMode(modeHome);
}

void TBasicMachine::DoMCode(int32_t& MCode) {
    // A spindle stop is always let through: refusing it would leave the spindle turning and, from
    // SetMode, call SetMode again.
    if (HomeHasTimedOut && MCode != NotGivenWord && MCode != SpindleStop) {
        // Blanked before the mode change, and through the reference, so neither the checks below
        // nor the caller still see the refused code.
        MCode = NotGivenWord;
        ReportError(-1, "M functions Error", "Machine has not yet homed",
                    "M functions not allowed until machine has homed !");
        SetMode(modeHome);
    }
    if (IsSpindleStart(MCode) && !Safe()) {
        MCode = NotGivenWord;
        ReportError(-1, "Spindle M functions Error", "Machine is not safe",
                    "Machine is not safe to start the spindle or run M Codes");
    }
    // Only an accepted code is announced; an absent or refused one stays silent.
    if (MCode != NotGivenWord) NotifyChange(cMcodeExec, MCode);
}

// ---- Modes and cycle state -------------------------------------------------------------------------

void TBasicMachine::SetMode(TMachineMode mode) {
    // Leaving automatic mode stops the spindle. currentMode is still modeAuto here, and M5 passes
    // DoMCode's homing check, so this does not come back into SetMode.
    if (currentMode == modeAuto && mode != modeAuto) {
        int32_t m5 = SpindleStop;
        DoMCode(m5);
    }
    // Until the machine has homed, any request other than home mode ends in home mode.
    currentMode = (mode == modeHome || HasHomed()) ? mode : modeHome;
    // A temporary home override satisfies HasHomed but leaves HomeHasTimedOut set, so jogging is
    // granted while automatic and MDI are turned back to home mode.
    if ((mode == modeAuto || mode == modeMDI) && HomeHasTimedOut) {
        ReportError(
            -1, "Homing error  Error", "Machine has not yet homed",
            "Machine has not yet homed - you may jog the machine carefully to check for obstructions");
        currentMode = modeHome;
    }
    // Reports the mode granted, which may differ from the one requested, so the panel follows the
    // machine.
    NotifyChange(cModeChange, currentMode);
}

void TBasicMachine::SetCycleState(TCycleState StateChange) {
    FCycleState = StateChange;
    TChangeType type = cNone;
    switch (StateChange) {
    case csStopped:
        type = cCycleStop;
        break;
    case csPaused:
        type = cCyclePause;
        break;
    case csRunning:
        type = cCycleStart;
        break;
    case csRewind:
        type = cCycleReset;
        break;
    default:
        // Block search and single stepping have no notification of their own.
        return;
    }
    AChange.ChangeType = type;
    if (FOnChangeEvent) FOnChangeEvent(this, AChange);
}

// ---- Status poll -----------------------------------------------------------------------------------

void TBasicMachine::PositionCheck(void*) {
    if (FDestroying) return;
    // The timer stays off during a poll because handlers may process messages and let it fire
    // again. The guard object turns it back on at any exit, exceptions included, unless the
    // machine is being destroyed.
    if (PosCheckTimer) PosCheckTimer->SetEnabled(false);
    struct ReEnable {
        TBasicMachine& m;
        ~ReEnable() {
            if (!m.FDestroying && m.PosCheckTimer) m.PosCheckTimer->SetEnabled(true);
        }
    } reEnable{*this};

    const bool inPosition = GetInPosition();
    if (inPosition != LastInPosition) {
        // Stored before the notification, so a nested poll from a handler does not report the same
        // change twice.
        LastInPosition = inPosition;
        NotifyChangeBool(cInPosition, inPosition);
    }
    const bool estop = EStop();
    // Both pressing and releasing the stop drop the mode to home and clear the homed flags, as
    // does the first poll, so the machine must be homed again.
    if (estop != LastEstop || FirstPosCheck) {
        LastEstop = estop;
        NotifyChangeBool(cEstop, estop);
        SetMode(modeHome);
        NotifyNotHomed();
    }
    const bool safe = Safe();
    if (safe != LastSafe || FirstPosCheck) {
        LastSafe = safe;
        if (safe) {
            // No feed was notified as -1, so SetFeed announces the current feed again although its
            // value has not changed.
            LastFFeed = -1;
            SetFeed(FFeed);
        }
        NotifyChangeBool(cSafe, safe);
    }
    if (MachStatusBits != LastMachStatusBits || FirstPosCheck) {
        LastMachStatusBits = MachStatusBits;
        NotifyChange(cMachStatus, MachStatusBits);
    }
    const bool air = AirPressured();
    if (air != LastAirPressured) {
        LastAirPressured = air;
        NotifyChangeBool(cAirPressureChange, air);
    }

    bool failed = false;
    TXYZPos pos;
    // A failed read must not break the poll; it falls back to the last commanded position and
    // leaves out the override and input reads below.
    try {
        GetPosOnly(pos);
    } catch (...) {
        failed = true;
    }
    TXYZPos& mach = PositionData.MachPos;
    mach = (!failed && pos.X != NotGivenCount) ? pos : DummyPos;
    if (FConvert != nullptr) FConvert->FromMachineUnitsQuick(mach);

    // The fourth axis counts as movement only when one is fitted.
    if (mach.X != LastMachpos.X || mach.Y != LastMachpos.Y || mach.Z != LastMachpos.Z ||
        (FFourthAxis && mach.IV != LastMachpos.IV))
        ForcePositionUpdate = true;
    if (ForcePositionUpdate) {
        ForcePositionUpdate = false;
        LastMachpos = mach;
        const TXYZPos& target = PositionData.TargetPos;
        // Target and actual position are both in machine coordinates here: a target X of 100 with
        // the axis at 40 leaves 60 to go.
        PositionData.ToGo = TXYZPos{target.X - mach.X, target.Y - mach.Y, target.Z - mach.Z, target.IV};
        PositionData.AbsPos = mach;
        // AbsPos starts as a copy and is converted on its own, so MachPos remains in machine
        // coordinates for the limit check.
        if (FConvert != nullptr) FConvert->FromMachineCoOrdsQuick(PositionData.AbsPos);
        CheckLimits(PositionData);
        if (FMachPosChanged) FMachPosChanged(this, PositionData);
    }
    if (!failed) {
        const int32_t mfo = GetMFO();
        if (mfo != feedOverride) SetMFO(mfo);
        const int32_t mso = GetMSO();
        if (mso != speedOverride) SetMSO(mso);
        IndicateHomeSwitches(GetInputBank(0));
    }
    FirstPosCheck = false;
}

void TBasicMachine::CheckLimits(TMachinePosition& Position) {
    Position.CurrentLimits.reset();
    if (machineData == nullptr) return;
    const TMachine_Capability& c = machineData->Machine_Capability;
    const TXYZPos& p = Position.MachPos;
    TMachLimits& l = Position.CurrentLimits;
    // Standing exactly on a travel limit already counts: with an upper X limit of 0, X 0 sets
    // limXplus.
    if (p.X >= c.Travel_X_pos) l.set(limXplus);
    if (p.X <= c.Travel_X_neg) l.set(limXMinus);
    if (p.Y >= c.Travel_Y_pos) l.set(limYPlus);
    if (p.Y <= c.Travel_Y_neg) l.set(limYMinus);
    if (p.Z >= c.Travel_Z_pos) l.set(limZPlus);
    if (p.Z <= c.Travel_Z_neg) l.set(limZMinus);
}

int32_t TBasicMachine::GetLimits(int32_t axis, bool PlusDir, bool LimitOverride) const {
    // Tested first, so overridden limits need no machine data and apply to any axis number.
    if (LimitOverride) return PlusDir ? OverriddenLimitCounts : -OverriddenLimitCounts;
    if (machineData == nullptr) return 0;
    const TFeed& f = machineData->Feed;
    const TMachine_Capability& c = machineData->Machine_Capability;
    double steps = 0, travel = 0;
    int32_t dir = 1;
    switch (axis) {
    case axis_X:
        steps = f.MMPerStepX, dir = f.MotorDirX, travel = PlusDir ? c.Travel_X_pos : c.Travel_X_neg;
        break;
    case axis_Y:
        steps = f.MMPerStepY, dir = f.MotorDirY, travel = PlusDir ? c.Travel_Y_pos : c.Travel_Y_neg;
        break;
    case axis_Z:
        steps = f.MMPerStepZ, dir = f.MotorDirZ, travel = PlusDir ? c.Travel_Z_pos : c.Travel_Z_neg;
        break;
    case axis_IV:
        steps = f.MMPerStepIV, dir = f.MotorDirIV, travel = PlusDir ? c.Travel_IV_pos : c.Travel_IV_neg;
        break;
    default:
        return 0;
    }
    // Turns travel into drive counts, with the motor direction setting the sign. If the two step
    // factors multiply to 200, a travel of 400 with direction -1 gives -80000.
    return RoundToInt(f.MMPerStepMul * steps * travel * dir);
}

void TBasicMachine::NeedPos(void*, TXYZ_Data& MachPos, TXYZ_Data& ConvertedPos) {
    // The caller gets the same reading twice, once in machine units and once converted, both with
    // the same guard state.
    Get_Pos(MachPos);
    ConvertedPos = MachPos;
    if (FConvert != nullptr) FConvert->FromMachineUnits(ConvertedPos);
    MachPos.Safe = ConvertedPos.Safe = Safe();
}

void TBasicMachine::IndicateHomeSwitches(int32_t InputValues) {
    NotifyChange(cInputStatus, InputValues);
}

void TBasicMachine::DisableControlPanel() {
    if (FDisableControlPanelEvent) FDisableControlPanelEvent(this, true);
}

void TBasicMachine::EnableControlPanel() {
    if (FDisableControlPanelEvent) FDisableControlPanelEvent(this, false);
}

// ---- Homing ----------------------------------------------------------------------------------------

bool TBasicMachine::HasHomed() const {
    // Homing is complete with X, Y and Z done singly, with X and Y done together plus Z, or by an
    // override. The fourth axis is not required.
    return (Homed[axis_X] && Homed[axis_Y] && Homed[axis_Z]) || Homed[HomedOverride] ||
           (Homed[axis_XY] && Homed[axis_Z]);
}

bool TBasicMachine::HomeAxis(int32_t axis) {
    // A second home request while one waits would restart the wait under the first.
    if (FHomingWait) return false;
    // A refused request also stops the machine and clears the homed flags.
    if (!Safe() || EStop() || currentMode != modeHome) {
        Stop();
        NotifyNotHomed();
        if (Safe())
            ReportError(-1, "Homing Error", "Must be in Home mode", "Select Home mode on machine !");
        else
            ReportError(-1, "Homing Error", "Machine not safe - Homing aborted", "Close the Guard !");
        return false;
    }
    Home(axis);
    if (!Waitforhome()) return false;
    // The flag is set before NotifyHomed, which looks at all flags to decide whether homing is now
    // complete.
    if (axis >= 0 && axis < static_cast<int32_t>(Homed.size())) Homed[static_cast<size_t>(axis)] = true;
    NotifyHomed(axis);
    HomeCompleted(axis);
    return true;
}

bool TBasicMachine::Waitforhome() {
    FHomingWait = true;
    // Clears the waiting flag on every way out; left set, it would make HomeAxis refuse all later
    // requests.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{FHomingWait};

    ::Delay(1000);
    HomeTimedOut = false;
    if (HomeTimer) {
        // Switching off and on restarts the full interval from this moment.
        HomeTimer->SetEnabled(false);
        HomeTimer->SetEnabled(true);
    }
    // Forgets an Escape pressed earlier, which would otherwise abort this homing at once.
    vcl::ClearEscape();
    bool escape = false;
    while (true) {
        if (::CheckForEscape()) {
            escape = true;
            break;
        }
        // The loop ends on success and failure alike; the causes are told apart below.
        if (Ready() || !Safe() || EStop() || HomeTimedOut || FDestroying) break;
        ::DelayKeepCursor(10);
    }
    if (HomeTimer) HomeTimer->SetEnabled(false);

    bool guardConfirmed = true;
    // The guard has to read closed eleven times, about 20 ms apart, before homing can succeed; a
    // single open reading rejects it.
    for (int i = 0; i < 11; ++i) {
        if (!Safe()) {
            guardConfirmed = false;
            break;
        }
        ::DelayKeepCursor(20);
    }
    vcl::ProcessMessages();

    // The order of these tests picks the message: Escape first, then emergency stop or guard, then
    // the time-out. A guard opened as the time runs out is reported as the guard.
    if (escape) {
        Stop();
        ReportError(-1, "Homing Error", "Homing aborted", "User pressed escape during the homing sequence");
        NotifyNotHomed();
        return false;
    }
    const bool estop = EStop();
    if (!guardConfirmed || estop) {
        Stop();
        if (estop)
            ReportError(-1, "Homing Error", "E STOP - Homing aborted",
                        "Release Emergency Stop button to continue");
        else
            ReportError(-1, "Homing Error", "Machine not safe - Homing aborted", "Close the Guard !");
        NotifyNotHomed();
        return false;
    }
    if (HomeTimedOut) {
        // Held in milliseconds and shown in seconds, so 30000 reads as 30.
        const uint32_t interval = HomeTimer ? HomeTimer->Interval() : 0;
        ReportError(
            -1, "Homing Error",
            "Axes did not home out within " + FloatToStrU(interval / 1000.0, Metric) + " seconds" + CR +
                "You may jog the machine to find the problem (see details)",
            std::string("1. Check the axis movement is not restricted (eg, by dust build up the axis "
                        "slides)") +
                CR + "2. Check and clean out the switches - dust inside the switches is a common problem" +
                CR + "3. Check the machine home switches are being made by the activator on the axis" + CR +
                "4. Electrically test that the home switch opens and closes circuit (Qualified personnel "
                "only)");
        NotifyHomeTimedOut();
        return false;
    }
    return true;
}

void TBasicMachine::HomeTimeOutTimer(void*) {
    // Fires once per homing; the flag it sets is picked up by the loop in Waitforhome.
    if (HomeTimer) HomeTimer->SetEnabled(false);
    HomeTimedOut = true;
}

void TBasicMachine::NotifyHomed(int32_t Axis) {
    // A complete homing, or an override, lifts the time-out restrictions on tools, M codes and
    // modes.
    if (HasHomed()) HomeHasTimedOut = false;
    NotifyChange(cHomedChanged, Axis);
}

namespace {
void ClearHomed(std::array<bool, 14>& Homed, bool fourthAxis) {
    for (int axis : {axis_X, axis_Y, axis_Z, axis_XY, HomedOverride})
        Homed[static_cast<size_t>(axis)] = false;
    // The fourth axis flag is touched only when that axis is fitted.
    if (fourthAxis) Homed[axis_IV] = false;
}
} // namespace

void TBasicMachine::NotifyNotHomed() {
    ClearHomed(Homed, FFourthAxis);
    // Passing the record's own IntVar back leaves that field as it was; the type alone carries the
    // message.
    NotifyChange(cAxesNotHomed, AChange.IntVar);
}

void TBasicMachine::NotifyHomeTimedOut() {
    ClearHomed(Homed, FFourthAxis);
    NotifyChange(cHomeTimedOut, AChange.IntVar);
}

void TBasicMachine::OverrideHome() {
    // A full override: with the time-out cleared, automatic and MDI become available too.
    HomeHasTimedOut = false;
    Homed[HomedOverride] = true;
    NotifyHomed(HomedOverride);
}

void TBasicMachine::OverrideHomeTemp() {
    Homed[HomedOverride] = true;
    NotifyHomed(HomedOverride);
    // Must come after NotifyHomed, which clears this flag because the override counts as homed.
    // Set the other way round, the temporary override would also open automatic mode and lift the
    // feed cap.
    HomeHasTimedOut = true;
}

// ---- Jogging ---------------------------------------------------------------------------------------

void TBasicMachine::ControlPanelJog(int32_t axis, bool direction, long double StepAmount) {
    // Jog keys of an axis that is not fitted are ignored.
    if (axis == axis_IV && !FFourthAxis) return;
    if (currentMode == modeJog)
        Jog(axis, FManFeed, direction);
    else if (currentMode == modeIncJog)
        Jog_step(axis, FManFeed, static_cast<double>(direction ? StepAmount : -StepAmount));
}
