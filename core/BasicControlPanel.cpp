/*
 * Holds the state an operator panel shows and passes the operator's wishes to the machine.
 * Requests go out through one shared record, ARequest, which SendRequest stamps with a type and
 * DoMachineRequest hands to the event handler. Changes come back through ReceiveChange, which
 * calls the matching virtual method so that a derived panel can react. Most requests leave the
 * stored state alone until the machine reports the change. Manual feed and speed are stored at
 * once but sent by timers, so that a turning knob does not flood the machine.
 */
#include "core/BasicControlPanel.h"

#include "core/Read_Machinedata_file.h"
#include "platform/app/Timer.h"
#include "platform/rtl/NumberText.h"

#include <algorithm>
#include <limits>

namespace {

// A knob or key value as a whole number (halves to even), held inside the integer range.
int32_t RoundToInt32(long double Value) {
    // The clamp works on the 64-bit result, before the narrowing: 3000000000 becomes 2147483647
    // instead of wrapping to a negative number. With halves to even, 2.5 gives 2 and 3.5 gives 4.
    const int64_t rounded = vcl::Round(static_cast<double>(Value));
    return static_cast<int32_t>(std::clamp<int64_t>(rounded, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The request of each jog key; rNone for the keys that move nothing.
TRequestType JogRequestOf(TJogKeys Key) {
    switch (Key) {
    case jXplus:
        return rJogXPlus;
    case jXminus:
        return rJogXMinus;
    case jYplus:
        return rJogYPlus;
    case jYminus:
        return rJogYMinus;
    case jZplus:
        return rJogZPlus;
    case jZminus:
        return rJogZMinus;
    case jIVPlus:
        return rJogIVPlus;
    case jIVMinus:
        return rJogIVMinus;
    case jStop:
        return rJogStop;
    default:
        return rNone;
    }
}

std::unique_ptr<vcl::TTimer> MakeDelayTimer(void* Sender, std::function<void(void*)> OnTimer) {
    auto timer = std::make_unique<vcl::TTimer>(Sender);
    // The timer stays off until a knob moves; ChangeFeedOnDelay or ChangeSpeedOnDelay starts it.
    timer->SetEnabled(false);
    timer->SetInterval(SpeedFeedSendDelay);
    timer->OnTimer = std::move(OnTimer);
    return timer;
}

} // namespace

TBasicControlPanel::TBasicControlPanel(void* AOwner) : theOwner(AOwner) {
    ChangeSpeedTimer = MakeDelayTimer(this, [this](void* Sender) { UpdateSpeedTimedOut(Sender); });
    ChangeFeedTimer = MakeDelayTimer(this, [this](void* Sender) { UpdateFeedTimedOut(Sender); });
    ARequest = TRequestData{rNone, 0, 0, false};
}

TBasicControlPanel::~TBasicControlPanel() = default;

// ---- Virtual operations ------------------------------------------------------------------------

void TBasicControlPanel::DoMachineRequest() {
    // With no handler set the request is dropped without an error.
    if (FMachineRequestEvent) FMachineRequestEvent(this, ARequest);
}

void TBasicControlPanel::MachineModeChanged(TMachineMode NewMode) {
    FMachineMode = NewMode;
}

void TBasicControlPanel::MatOverrideChange(int32_t Speed, double Feed) {
    ARequest.RealVar = Feed;
    ARequest.IntVar = Speed;
    SendRequest(rMatOverrideChanged);
}

void TBasicControlPanel::MachPosChanged(TMachinePosition& NewPos) {
    (void)NewPos;
}

void TBasicControlPanel::SetUnits(TUnits NewUnits) {
    FUnits = NewUnits;
}

void TBasicControlPanel::SetHomed(int32_t Axis) {
    // An axis number outside the array is ignored. This method can only set a flag; HasNotHomed
    // clears them.
    if (Axis >= 0 && Axis < PanelHomedCount) FHomed[Axis] = true;
}

void TBasicControlPanel::HomeAnAxis(int32_t Axis) {
    ARequest.IntVar = Axis;
    SendRequest(rHomeAnAxis);
}

void TBasicControlPanel::RequestSpeedFeedChange(TRequestType SpeedFeedType, long double Value) {
    // The machine's own knobs matter only on a real machine with its data loaded. This test also
    // keeps the two override cases below from reading a null FMachData.
    const bool real = FIsReal && FMachData;
    switch (SpeedFeedType) {
    case rFeedMan:
        // Only the wanted rate is stored here. The request leaves when the timer runs out, and
        // FFeedRate changes when a cFeed notification arrives.
        FManFeedRate = RoundToInt32(Value);
        ChangeFeedOnDelay();
        return;
    case rSpeedMan:
        FManSpeedRate = RoundToInt32(Value);
        ChangeSpeedOnDelay();
        return;
    case rFeedOverride:
        // The knob on the machine rules the feed override.
        if (real && FMachData->Machine_Capability.Feed_pot) return;
        break;
    case rSpeedOverride:
        if (real && FMachData->Machine_Capability.Speed_Pot) return;
        break;
    default:
        break;
    }
    // Overrides that were not blocked, and request types without a case of their own, go out at
    // once with the unrounded value.
    ARequest.RealVar = Value;
    SendRequest(SpeedFeedType);
}

void TBasicControlPanel::SetFeedOverride(int32_t Value) {
    FFeedOverride = Value;
    UpdateActFeed();
}

void TBasicControlPanel::SetSpeedOverride(int32_t Value) {
    FSpeedOverride = Value;
    UpdateActSpeed();
}

void TBasicControlPanel::SetFeedRate(int32_t Value) {
    FFeedRate = Value;
    UpdateActFeed();
}

void TBasicControlPanel::SetSpeedRate(int32_t Value) {
    FSpeedRate = Value;
    UpdateActSpeed();
}

void TBasicControlPanel::UpdateActFeed() {
    // The override is a percentage: a feed of 1500 at 80 gives 1200. Both setters call this, so
    // the result follows whichever changed last.
    FActFeed = static_cast<double>(FFeedRate) * FFeedOverride / 100.0;
}

// The spindle never runs above the machine's top speed, whatever the override.
void TBasicControlPanel::UpdateActSpeed() {
    FActSpeed = static_cast<double>(FSpeedRate) * FSpeedOverride / 100.0;
    // With a top speed of 24000, 18000 at 150 percent works out at 27000 and is held to 24000.
    // Without machine data there is no cap.
    if (FMachData) FActSpeed = std::min<double>(FActSpeed, FMachData->Spindle.Maximum_Speed);
}

void TBasicControlPanel::DoMcode(void* Sender, int32_t Mcode) {
    (void)Sender;
    ARequest.IntVar = Mcode;
    SendRequest(rMCodeExecute);
}

void TBasicControlPanel::SetToolNumber(int32_t Value) {
    FToolNumber = Value;
}

void TBasicControlPanel::SetToolOffsetNumber(int32_t Value) {
    FToolOffsetNumber = Value;
}

void TBasicControlPanel::SetAirPressure(bool AirPressure) {
    FAirPressure = AirPressure;
    // The status is the reverse of the input: it is a warning that lights when pressure is absent.
    // SetSafe does the same with the guard.
    FMachStatuses[stLowAirPressure] = !AirPressure;
}

void TBasicControlPanel::SetCycleState(TCycleState NewCycleState) {
    FCycleState = NewCycleState;
}

void TBasicControlPanel::SetSingleStep(bool Value) {
    FSingleStep = Value;
}

void TBasicControlPanel::SetBlockSkip(bool Value) {
    FBlockSkip = Value;
}

void TBasicControlPanel::SetInPosition(bool Value) {
    FInPosition = Value;
}

void TBasicControlPanel::SetEstop(bool Estop) {
    FEstop = Estop;
    FMachStatuses[stEStopped] = Estop;
}

void TBasicControlPanel::SetSafe(bool Safe) {
    FSafe = Safe;
    FMachStatuses[stGuardOpen] = !Safe;
}

void TBasicControlPanel::SetIsReal(bool MachineIsReal) {
    FIsReal = MachineIsReal;
}

void TBasicControlPanel::SetGoneIdle(int32_t Idle) {
    (void)Idle;
}

void TBasicControlPanel::SetFourthAxis(bool Value) {
    FFourthAxis = Value;
}

void TBasicControlPanel::SetMCodeExecuted(int32_t MCode) {
    (void)MCode;
}

void TBasicControlPanel::SetDisableControls(int32_t Value) {
    (void)Value;
}

void TBasicControlPanel::CPLFormFocus(void* Sender) {
    (void)Sender;
}

void TBasicControlPanel::Initialise() {
    // Without machine data the speeds keep their earlier values. With it, the manual and the
    // current speed both start at the spindle's minimum.
    if (!FMachData) return;
    FManSpeedRate = FMachData->Spindle.Minimum_Speed;
    FSpeedRate = FManSpeedRate;
}

void TBasicControlPanel::HasNotHomed() {
    // The X-and-Y flag drops with the others: left set, homing Z alone afterwards would show the
    // machine homed while the machine itself has forgotten X and Y.
    for (int axis : {0, 1, 2, 3, 6})
        FHomed[axis] = false;
    // Entry 13 is the fourth axis, and it is cleared only when that axis is fitted.
    if (FFourthAxis) FHomed[13] = false;
}

void TBasicControlPanel::RequestPositionUpdate(void* Sender) {
    (void)Sender;
    SendRequest(rPositionUpdate);
}

void TBasicControlPanel::RequestModeUpdate(void* Sender) {
    (void)Sender;
    SendRequest(rModeUpdate);
}

void TBasicControlPanel::SetHValues(int32_t HNumber, double HValue) {
    FHNumber = HNumber;
    FHvalue = HValue;
}

void TBasicControlPanel::SetDValues(int32_t DNumber, double DValue) {
    FDNumber = DNumber;
    FDvalue = DValue;
}

void TBasicControlPanel::ToggleTurboMode() {
    FTurboMode = !FTurboMode;
}

void TBasicControlPanel::RefreshMaterials() {}

void TBasicControlPanel::InputStatus(int32_t InputValues) {
    (void)InputValues;
}

// ---- Plain request operations ------------------------------------------------------------------

void TBasicControlPanel::RequestModeChange(TMachineMode NewMode) {
    // This only asks. FMachineMode changes when the machine answers with cModeChange, so a refused
    // request leaves the panel in its old mode.
    ARequest.IntVar = NewMode;
    SendRequest(rModeChange);
}

void TBasicControlPanel::TurboModeChange(bool TurboMode) {
    // Unlike the mode, the turbo flag is set here at once, without waiting for a notification.
    FTurboMode = TurboMode;
    ARequest.BoolVar = TurboMode;
    SendRequest(rTurboModeChanged);
}

void TBasicControlPanel::RequestIncAmountChanged() {
    ARequest.RealVar = FIncAmount;
    SendRequest(rIncAmountChanged);
}

void TBasicControlPanel::RequestJogAxis(TJogKeys JogCommand) {
    if (FMachineMode != modeJog && FMachineMode != modeIncJog) {
        // A stop gets through in any mode, so a jog can still be ended after the mode has changed.
        // Other keys do nothing outside the two jog modes.
        if (JogCommand == jStop) SendRequest(rJogStop);
        return;
    }
    // The jog runs at the manual feed: tell the machine first when it is not the current one.
    if (FFeedRate != FManFeedRate) {
        ARequest.IntVar = FManFeedRate;
        SendRequest(rFeedMan);
    }
    const TRequestType request = JogRequestOf(JogCommand);
    if (request == rNone) return;
    // The increment goes with the request in both jog modes.
    ARequest.RealVar = FIncAmount;
    SendRequest(request);
}

void TBasicControlPanel::ChangeFeedOnDelay() {
    // Switching off and on restarts the interval, so a run of quick knob changes ends in one
    // request carrying the last value.
    ChangeFeedTimer->SetEnabled(false);
    ChangeFeedTimer->SetEnabled(true);
}

void TBasicControlPanel::ChangeSpeedOnDelay() {
    ChangeSpeedTimer->SetEnabled(false);
    ChangeSpeedTimer->SetEnabled(true);
}

void TBasicControlPanel::UpdateFeedTimedOut(void* Sender) {
    (void)Sender;
    // The timer repeats by nature, so it is switched off to fire once per change. Doing this
    // before the request keeps it from firing again if the handler processes messages.
    ChangeFeedTimer->SetEnabled(false);
    ARequest.IntVar = FManFeedRate;
    SendRequest(rFeedMan);
}

void TBasicControlPanel::UpdateSpeedTimedOut(void* Sender) {
    (void)Sender;
    ChangeSpeedTimer->SetEnabled(false);
    ARequest.IntVar = FManSpeedRate;
    SendRequest(rSpeedMan);
}

// ---- Notifications -----------------------------------------------------------------------------

void TBasicControlPanel::ReceiveChange(const TChangeData& TheChange) {
    const int32_t i = TheChange.IntVar;
    const bool b = TheChange.BoolVar;
    switch (TheChange.ChangeType) {
    case cModeChange:
        MachineModeChanged(static_cast<TMachineMode>(i));
        break;
    case cEstop:
        // M5 is the spindle stop. An emergency stop is passed on as if that code had run, before
        // the stop state itself is set; releasing the emergency stop reports no code.
        if (b) SetMCodeExecuted(5);
        SetEstop(b);
        break;
    case cSafe:
        // A guard opened during a run stops the spindle with the run.
        if (!b && FCycleState == csRunning) SetMCodeExecuted(5);
        SetSafe(b);
        break;
    case cCycleState:
        SetCycleState(static_cast<TCycleState>(i));
        break;
    case cFeed:
        SetFeedRate(i);
        break;
    case cSpeed:
        SetSpeedRate(i);
        break;
    case cFeedOverride:
        SetFeedOverride(i);
        break;
    case cSpeedOverride:
        SetSpeedOverride(i);
        break;
    case cSingleBlock:
        SetSingleStep(b);
        break;
    case cBlockSkip:
        SetBlockSkip(b);
        break;
    case cInPosition:
        SetInPosition(b);
        break;
    case cHomedChanged:
        SetHomed(i);
        break;
    case cAxesNotHomed:
    case cHomeTimedOut:
        // A homing that timed out is treated like lost homing: the flags of all the axes drop,
        // even those homed earlier.
        HasNotHomed();
        break;
    case cToolNumber:
        SetToolNumber(i);
        break;
    case cToolOffset:
        SetToolOffsetNumber(i);
        break;
    case cWorkOffset:
        SetWorkOffsetName(TheChange.StringVar);
        break;
    case cToggleTurbo:
        ToggleTurboMode();
        break;
    case cGoneIdle:
        SetGoneIdle(1);
        break;
    case cMcodeExec:
        SetMCodeExecuted(i);
        break;
    case cInputStatus:
        InputStatus(i);
        break;
    case cAirPressureChange:
        SetAirPressure(b);
        break;
    // Change types the panel has no use for are ignored.
    default:
        break;
    }
}

void TBasicControlPanel::SendRequest(TRequestType Type) {
    // The record is reused and its other fields are not cleared, so they may hold values from an
    // earlier request. After MatOverrideChange, for example, a position update still carries that
    // speed in IntVar. A handler should read only the fields that belong to the type, and callers
    // must fill theirs before calling.
    ARequest.RequestType = Type;
    DoMachineRequest();
}
