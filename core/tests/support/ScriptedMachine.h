// Test support for machine links: a TBasicMachine whose hardware answers are set by the test and
// whose every call is recorded, an owner that records what the machine reports, and a rig that holds
// a small machine definition, its converter and a tool list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/BasicMachine.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/convert.h"

namespace cvtest {

// A machine without hardware. The state fields answer the machine's questions (Safe, EStop, Ready,
// GetInPosition, AirPressured, GetInputBank, GetPosOnly and Get_Pos); every overridden operation
// is recorded as "Name(arg,arg,...)" in Calls, then runs the base behaviour where the base has one.
class ScriptedMachine : public TBasicMachine {
public:
    explicit ScriptedMachine(void* AOwner = nullptr) : TBasicMachine(AOwner) {}

    // ---- Scripted answers ----
    bool SafeState = true;
    bool EStopState = false;
    bool ReadyState = true;
    bool InPositionState = true;
    bool AirState = true;
    uint16_t InputBankValue = 0;
    TXYZPos PosCounts;            // the machine position in counts
    bool PositionUnknown = false; // GetPosOnly answers X = 9999999
    bool ThrowOnGetPosOnly = false;
    // Run inside Home(axis) after it is recorded: a test makes the homing finish, time out, open
    // the guard, press Escape ...
    std::function<void(int32_t Axis)> OnHome;

    // ---- Record ----
    std::vector<std::string> Calls;
    // Calls whose name (the text before "(") is Name.
    int Count(const std::string& Name) const;
    // The recorded calls whose name is Name, in order.
    std::vector<std::string> CallsOf(const std::string& Name) const;
    void ClearCalls() { Calls.clear(); }

    // Stops the status poll timer from firing on its own (the poll still runs when called).
    void StopPolling();

    // ---- Overrides ----
    void SetUnits(TUnits newUnits) override;
    bool DoGCode(TControl_data& data) override;
    void DoSCode(TControl_data& data) override;
    void DoFCode(TControl_data& data) override;
    bool Send_It(TControl_data& data) override;
    void DoLinear(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) override;
    void DoRapid(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) override;
    void DoArc(int32_t X, int32_t Y, int32_t Z, int32_t I, int32_t J, int32_t K, int32_t arcRadius,
               long double arcAngle, int32_t Plane, int32_t LineNumber) override;
    void DoReference(int32_t X, int32_t Y, int32_t Z, int32_t IV) override;
    void DoDwell() override;
    void SetFeed(int32_t f) override;
    void SetSpeed(int32_t s) override;
    void SetTool(int32_t t) override;
    void SetMFO(int32_t newMFO) override;
    void SetMSO(int32_t newMSO) override;
    void SetTurbo(bool turbo) override;
    void SetMode(TMachineMode mode) override;
    void SetCycleState(TCycleState StateChange) override;
    bool GetInPosition() override;
    bool EStop() override;
    void SetManFeed(int32_t Value) override;
    void SetManSpeed(int32_t Value) override;
    void SetIncAmount(double Value) override;
    void SetSingleStep(bool Value) override;
    void DoTCode(TControl_data& data) override;
    uint16_t GetInputBank(int32_t Bank) override;
    bool Initialise() override;
    void CallTheNextBlock() override;
    void Get_Pos(TXYZ_Data& result) override;
    void Do_It(const TCNC_data& data) override;
    void Execute() override;
    void StopJog() override;
    void Stop() override;
    void DoMCode(int32_t& MCode) override;
    void Home(int32_t Axis) override;
    void HomeCompleted(int32_t Axis) override;
    bool Jog(int32_t axis, int32_t feed, bool direction) override;
    void Jog_step(int32_t axis, int32_t feed, double step) override;
    void Set_Material(double PosX, double PosY, double SizeX, double SizeY, double SizeZ) override;
    bool Safe() override;
    bool AirPressured() override;
    bool Ready() override;
    void SetupTooling(int32_t toolNumber) override;
    void IdleNotify(void* Sender, int32_t Idle) override;
    void GetPosOnly(TXYZPos& pos) override;
    void OffsetChanged() override;
    void ProbeToolLength() override;
    void ForceCurrentTool(int32_t NewTool) override;

private:
    void Record(const std::string& Name, std::initializer_list<double> Args = {});
};

// One error as the machine reported it.
struct RecordedError {
    int32_t Pos = 0;
    std::string Caption; // error_string
    std::string Message; // error_message
    std::string Details;
};

// The machine's owner: Wire sets every owner handler of a machine to record here.
struct MachineOwnerRecorder {
    std::vector<TChangeData> Changes;
    std::vector<RecordedError> Errors;
    std::vector<TMachinePosition> Positions;
    std::vector<bool> TurboEvents;
    std::vector<bool> DisableEvents;
    int NextBlockRequests = 0; // PostNextBlockNoMessage calls
    int NextNotifies = 0;      // OnNextNotify calls
    // Run after a change is recorded (a test answers cHomeTimedOut as the control core does, ...).
    std::function<void(TChangeData& Change)> OnChange;
    // Run after a next-block request is counted.
    std::function<void()> OnNextBlock;

    void Wire(TBasicMachine& Machine);
    void Clear();
    // Changes of one type, in order.
    std::vector<TChangeData> ChangesOf(TChangeType Type) const;
    // The change types in order.
    std::vector<TChangeType> ChangeTypes() const;
};

// A small milling machine: 100 counts per mm on X, Y, Z and IV, travel X 0..300, Y 0..200,
// Z -100..0, rates X/Y 5000, Z 3000, minimum 10, contour feed 2000, spindle 500..10000, home
// time-out 30000 ms, no automatic tool changer, no feed or speed knob; 10 tools. Bind gives a machine
// the definition, converter and tools, and wires the recorder as its owner.
struct MachineRig {
    MachineRig();
    TRead_Machinedata_file MachineData;
    std::unique_ptr<TConvert> Convert;
    TToolOffsets Tools;
    MachineOwnerRecorder Owner;

    void Bind(TBasicMachine& Machine);
};

} // namespace cvtest
