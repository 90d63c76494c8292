// TBasicControlPanel: the operator panel's logic shared by the standard and the emulated panels: the
// machine state they show and the requests they send for the operator's actions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/MachineCmdTypes.h"
#include "core/data_types.h"

class TBasicInput;
class TConvert;
class TMDIInput;
class TMaterialList;
class TRead_Machinedata_file;
class TToolOffsets;
namespace vcl {
class TTimer;
}

// The panel hands its MDI source to the control core (Activate true) and takes it back (false); the
// source stays the panel's.
using TMDISourceEvent = std::function<void(void* Sender, TBasicInput*& MDIInput, bool Activate)>;

// Manual feed and speed changes are sent this long after the last one (milliseconds), so that a held
// key or a dragged knob sends one request with the final value.
inline constexpr uint32_t SpeedFeedSendDelay = 60;

// Homed flags by axis number: 0 X, 1 Y, 2 Z, 3 X and Y together, 6 homing overridden, 13 fourth axis.
inline constexpr int PanelHomedCount = 14;

// Two directions of traffic only. Out: every operator action fills the one request record ARequest
// (the type and the fields named for that request; the others keep their previous values) and passes
// it through OnMachineRequest. In: the control core calls the virtual setters below when the machine
// link reports a change (ReceiveChange holds that mapping). User-interface thread only.
class TBasicControlPanel {
public:
    // The owner is only carried for subclasses (it may be null).
    explicit TBasicControlPanel(void* AOwner);
    virtual ~TBasicControlPanel();
    TBasicControlPanel(const TBasicControlPanel&) = delete;
    TBasicControlPanel& operator=(const TBasicControlPanel&) = delete;

    // ---- Virtual operations, in slot order ("stores": keeps the value, nothing else) ------------
    // Passes ARequest to OnMachineRequest when one is set.
    virtual void DoMachineRequest();
    virtual void MachineModeChanged(TMachineMode NewMode);
    // rMatOverrideChanged: RealVar = Feed, IntVar = Speed.
    virtual void MatOverrideChange(int32_t Speed, double Feed);
    // Nothing here; subclasses update their read-outs.
    virtual void MachPosChanged(TMachinePosition& NewPos);
    virtual void SetUnits(TUnits NewUnits);
    virtual void SetHomed(int32_t Axis);
    // rHomeAnAxis, IntVar = Axis (6 = all axes).
    virtual void HomeAnAxis(int32_t Axis);
    // Manual feed and speed: kept and sent after the delay. Overrides: sent at once unless a knob on
    // the real machine rules them. Any other type: sent at once with RealVar = Value.
    virtual void RequestSpeedFeedChange(TRequestType SpeedFeedType, long double Value);
    virtual void SetFeedOverride(int32_t Value);
    // The actual speed is capped at the machine's maximum speed.
    virtual void SetSpeedOverride(int32_t Value);
    virtual void SetFeedRate(int32_t Value);
    virtual void SetSpeedRate(int32_t Value);
    // rMCodeExecute, IntVar = Mcode.
    virtual void DoMcode(void* Sender, int32_t Mcode);
    virtual void SetToolNumber(int32_t Value);
    virtual void SetToolOffsetNumber(int32_t Value);
    virtual void SetAirPressure(bool AirPressure);
    // The work offset's name for display; every panel shows it its own way.
    virtual void SetWorkOffsetName(const std::string& Value) = 0;
    virtual void SetCycleState(TCycleState NewCycleState);
    virtual void SetSingleStep(bool Value);
    virtual void SetBlockSkip(bool Value);
    virtual void SetInPosition(bool Value);
    virtual void SetEstop(bool Estop);
    virtual void SetSafe(bool Safe);
    virtual void SetIsReal(bool MachineIsReal);
    virtual void SetGoneIdle(int32_t Idle);
    virtual void SetFourthAxis(bool Value);
    // Nothing here; subclasses light their M-code indicators.
    virtual void SetMCodeExecuted(int32_t MCode);
    // Nothing here; subclasses disable their controls.
    virtual void SetDisableControls(int32_t Value);
    virtual void CPLFormFocus(void* Sender);
    // Manual and programmed speed start at the machine's minimum speed.
    virtual void Initialise();
    // Every homed flag drops (the fourth axis's only when one is fitted).
    virtual void HasNotHomed();
    // Refreshes the read-outs; every panel has its own.
    virtual void ChangeReadOut() = 0;
    virtual void RequestPositionUpdate(void* Sender);
    virtual void RequestModeUpdate(void* Sender);
    virtual void SetHValues(int32_t HNumber, double HValue);
    virtual void SetDValues(int32_t DNumber, double DValue);
    // Follows the machine's turbo state; sends nothing.
    virtual void ToggleTurboMode();
    virtual void RefreshMaterials();
    // Nothing here; subclasses show the machine's inputs.
    virtual void InputStatus(int32_t InputValues);

    // ---- Plain request operations ---------------------------------------------------------------
    void RequestModeChange(TMachineMode NewMode);
    void TurboModeChange(bool TurboMode);
    void RequestIncAmountChanged();
    // A jog key: in modeJog and modeIncJog the move (after rFeedMan when the programmed feed is not
    // the manual one); in any other mode only jStop acts.
    void RequestJogAxis(TJogKeys JogCommand);
    // Restart the delay of the manual feed (speed) send.
    void ChangeFeedOnDelay();
    void ChangeSpeedOnDelay();
    // The timers' handlers: send the kept manual feed (speed).
    void UpdateFeedTimedOut(void* Sender);
    void UpdateSpeedTimedOut(void* Sender);

    // Passes one machine notification to the operation that shows it (the control core's mapping);
    // an emergency stop pressed, or a guard opened during a run, first puts the M-code indicators to
    // M5 (the spindle stops with them). Notifications the panel does not show are ignored. What the
    // core does besides (stopping the cycle, the temporary home override) stays with the core.
    void ReceiveChange(const TChangeData& TheChange);

    // ---- Properties -----------------------------------------------------------------------------
    TUnits Units() const { return FUnits; }
    TMachineRequestEvent& OnMachineRequest() { return FMachineRequestEvent; }
    TMachineMode MachineMode() const { return FMachineMode; }
    const TRequestData& Request() const { return ARequest; }
    long double IncAmount() const { return FIncAmount; }
    void SetIncAmount(long double Value) { FIncAmount = Value; }
    bool HasHomed(int32_t Axis) const { return Axis >= 0 && Axis < PanelHomedCount && FHomed[Axis]; }
    int32_t FeedOverride() const { return FFeedOverride; }
    int32_t SpeedOverride() const { return FSpeedOverride; }
    int32_t Feedrate() const { return FFeedRate; }
    int32_t ManFeedRate() const { return FManFeedRate; }
    int32_t Speedrate() const { return FSpeedRate; }
    int32_t ManSpeedRate() const { return FManSpeedRate; }
    double ActFeed() const { return FActFeed; }
    double ActSpeed() const { return FActSpeed; }
    int32_t ToolNumber() const { return FToolNumber; }
    int32_t ToolOffsetNumber() const { return FToolOffsetNumber; }
    TRead_Machinedata_file* MachData() const { return FMachData; }
    void SetMachData(TRead_Machinedata_file* Value) { FMachData = Value; }
    TMDISourceEvent& MDISourceIP() { return FMDISourceIP; }
    TCycleState CycleState() const { return FCycleState; }
    bool SingleStep() const { return FSingleStep; }
    bool BlockSkip() const { return FBlockSkip; }
    bool InPosition() const { return FInPosition; }
    bool AirPressure() const { return FAirPressure; }
    bool Estop() const { return FEstop; }
    bool Safe() const { return FSafe; }
    TToolOffsets* MachineTooling() const { return FMachineTooling; }
    void SetMachineTooling(TToolOffsets* Value) { FMachineTooling = Value; }
    bool MachineIsReal() const { return FIsReal; }
    int32_t HNumber() const { return FHNumber; }
    double HValue() const { return FHvalue; }
    int32_t DNumber() const { return FDNumber; }
    double DValue() const { return FDvalue; }
    bool TurboMode() const { return FTurboMode; }
    bool FourthAxis() const { return FFourthAxis; }
    const std::string& FourthAxisChar() const { return FFourthAxisChar; }
    void SetFourthAxisChar(std::string Value) { FFourthAxisChar = std::move(Value); }
    TConvert* Convertor() const { return FConvert; }
    void SetConvertor(TConvert* Value) { FConvert = Value; }
    const TMachStatuses& MachStatuses() const { return FMachStatuses; }
    PTJogKeyDefinitions GetJogKeyDefinitions() const { return JogKeyDefinitions; }
    void SetJogKeyDefinitions(PTJogKeyDefinitions Value) { JogKeyDefinitions = Value; }
    TMaterialList* GetMaterials() const { return Materials; }
    void SetMaterials(TMaterialList* Value) { Materials = Value; }
    TMDIInput* GetMDIInput() const { return MDIInput; }
    // The delay timers, for the subclasses and tests that watch them.
    const vcl::TTimer& FeedTimer() const { return *ChangeFeedTimer; }
    const vcl::TTimer& SpeedTimer() const { return *ChangeSpeedTimer; }

protected:
    // Sets the type and passes ARequest on (the fields of the request are set before).
    void SendRequest(TRequestType Type);

    void* theOwner = nullptr;

    // ---- Fields, in declaration order -----------------------------------------------------------
    TUnits FUnits = Metric;
    TMachineRequestEvent FMachineRequestEvent;
    TMachineMode FMachineMode = modeHome;
    TRequestData ARequest;
    long double FIncAmount = 1.0; // millimetres
    std::array<bool, PanelHomedCount> FHomed{};
    int32_t FFeedOverride = 0, FSpeedOverride = 0; // percent
    int32_t FFeedRate = 0;                         // programmed
    int32_t FManFeedRate = 400;
    int32_t FSpeedRate = 0; // programmed
    int32_t FManSpeedRate = 0;
    double FActFeed = 0, FActSpeed = 0; // after the overrides
    std::unique_ptr<vcl::TTimer> ChangeSpeedTimer, ChangeFeedTimer;
    bool FPerRevMode = false, FCSSMode = false;
    int32_t FToolNumber = 0, FToolOffsetNumber = 0;
    TRead_Machinedata_file* FMachData = nullptr; // not owned
    TMDIInput* MDIInput = nullptr;               // not owned here; the standard panel makes it
    TMDISourceEvent FMDISourceIP;
    TCycleState FCycleState = csStopped;
    bool FSingleStep = false, FBlockSkip = false, FInPosition = false, FAirPressure = false, FEstop = false,
         FSafe = false;
    TToolOffsets* FMachineTooling = nullptr; // not owned
    bool FIsReal = false;
    int32_t FHNumber = 0, FDNumber = 0;
    double FHvalue = 0, FDvalue = 0;
    bool FTurboMode = false;
    bool FFourthAxis = false;
    std::string FFourthAxisChar;
    TConvert* FConvert = nullptr; // not owned
    TMachStatuses FMachStatuses;
    PTJogKeyDefinitions JogKeyDefinitions = nullptr; // not owned
    TMaterialList* Materials = nullptr;              // not owned

private:
    // The programmed feed (speed) after its override.
    void UpdateActFeed();
    void UpdateActSpeed();
};
