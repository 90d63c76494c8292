/*
 * Plays a machine for tests: commands become text entries in Calls, and state queries are answered
 * from fields the test sets. Many commands then go on to TBasicMachine, so its own logic runs;
 * motion, homing and jogging end here. MachineOwnerRecorder takes the owner's place and stores the
 * events the machine raises. MachineRig holds the settings, tools and converter; a machine is
 * bound to it before it is driven, and the rig has to outlive that use.
 */
#include "ScriptedMachine.h"

#include <stdexcept>

#include "platform/app/Timer.h"
#include "platform/rtl/NumberText.h"

namespace cvtest {

// ---- ScriptedMachine -------------------------------------------------------------------------------

void ScriptedMachine::Record(const std::string& Name, std::initializer_list<double> Args) {
    // An entry reads like a call: DoRapid with 10, 20, 0, 0 and 7 gives "DoRapid(10,20,0,0,7)".
    // CallsOf relies on the bracket straight after the name.
    std::string text = Name + "(";
    bool first = true;
    for (double a : Args) {
        if (!first) text += ",";
        text += vcl::FloatToStr(a);
        first = false;
    }
    Calls.push_back(text + ")");
}

int ScriptedMachine::Count(const std::string& Name) const {
    return static_cast<int>(CallsOf(Name).size());
}

std::vector<std::string> ScriptedMachine::CallsOf(const std::string& Name) const {
    std::vector<std::string> result;
    // The opening bracket is part of the match, so "Jog" finds "Jog(1,200,1)" but no Jog_step
    // entry, and "Home" leaves out "HomeCompleted(1)".
    for (const std::string& c : Calls)
        if (c.compare(0, Name.size() + 1, Name + "(") == 0) result.push_back(c);
    return result;
}

void ScriptedMachine::StopPolling() {
    // A zero interval keeps the timer from firing; a machine without a timer is left as it is.
    if (PosCheckTimer) PosCheckTimer->SetInterval(0);
}

void ScriptedMachine::SetUnits(TUnits newUnits) {
    // The entry is made before the base class runs, here and in the other forwarding methods, so
    // recorded calls the base makes in turn come after the one that caused them.
    Record("SetUnits", {double(newUnits)});
    TBasicMachine::SetUnits(newUnits);
}
bool ScriptedMachine::DoGCode(TControl_data& data) {
    Record("DoGCode", {double(data.G)});
    return TBasicMachine::DoGCode(data);
}
// Ends here, as DoFCode does: the base class's handling of the word does not run.
void ScriptedMachine::DoSCode(TControl_data& data) {
    Record("DoSCode", {double(data.S)});
}
void ScriptedMachine::DoFCode(TControl_data& data) {
    Record("DoFCode", {double(data.F)});
}
bool ScriptedMachine::Send_It(TControl_data& data) {
    Record("Send_It", {double(data.G), double(data.LineNumber)});
    return TBasicMachine::Send_It(data);
}
// Recording is all a move does: PosCounts stays as it was, and GetInPosition goes on answering
// what the test set.
void ScriptedMachine::DoLinear(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) {
    Record("DoLinear", {double(X), double(Y), double(Z), double(IV), double(LineNumber)});
}
void ScriptedMachine::DoRapid(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) {
    Record("DoRapid", {double(X), double(Y), double(Z), double(IV), double(LineNumber)});
}
void ScriptedMachine::DoArc(int32_t X, int32_t Y, int32_t Z, int32_t I, int32_t J, int32_t K,
                            int32_t arcRadius, long double arcAngle, int32_t Plane, int32_t LineNumber) {
    Record("DoArc", {double(X), double(Y), double(Z), double(I), double(J), double(K), double(arcRadius),
                     double(arcAngle), double(Plane), double(LineNumber)});
}
void ScriptedMachine::DoReference(int32_t X, int32_t Y, int32_t Z, int32_t IV) {
    Record("DoReference", {double(X), double(Y), double(Z), double(IV)});
}
void ScriptedMachine::DoDwell() {
    // Read before the base class runs, so the entry holds the dwell time as it stood at the call.
    Record("DoDwell", {double(dwellTime)});
    TBasicMachine::DoDwell();
}
void ScriptedMachine::SetFeed(int32_t f) {
    Record("SetFeed", {double(f)});
    TBasicMachine::SetFeed(f);
}
void ScriptedMachine::SetSpeed(int32_t s) {
    Record("SetSpeed", {double(s)});
    TBasicMachine::SetSpeed(s);
}
void ScriptedMachine::SetTool(int32_t t) {
    Record("SetTool", {double(t)});
    TBasicMachine::SetTool(t);
}
void ScriptedMachine::SetMFO(int32_t newMFO) {
    Record("SetMFO", {double(newMFO)});
    TBasicMachine::SetMFO(newMFO);
}
void ScriptedMachine::SetMSO(int32_t newMSO) {
    Record("SetMSO", {double(newMSO)});
    TBasicMachine::SetMSO(newMSO);
}
void ScriptedMachine::SetTurbo(bool turbo) {
    Record("SetTurbo", {double(turbo)});
    TBasicMachine::SetTurbo(turbo);
}
void ScriptedMachine::SetMode(TMachineMode mode) {
    Record("SetMode", {double(mode)});
    TBasicMachine::SetMode(mode);
}
void ScriptedMachine::SetCycleState(TCycleState StateChange) {
    Record("SetCycleState", {double(StateChange)});
    TBasicMachine::SetCycleState(StateChange);
}
// The plain state queries leave no entry, so repeated polling does not fill Calls.
bool ScriptedMachine::GetInPosition() {
    return InPositionState;
}
bool ScriptedMachine::EStop() {
    return EStopState;
}
void ScriptedMachine::SetManFeed(int32_t Value) {
    Record("SetManFeed", {double(Value)});
    TBasicMachine::SetManFeed(Value);
}
void ScriptedMachine::SetManSpeed(int32_t Value) {
    Record("SetManSpeed", {double(Value)});
    TBasicMachine::SetManSpeed(Value);
}
// Not passed on, unlike SetManFeed and SetManSpeed, so this call leaves the base class's state
// alone.
void ScriptedMachine::SetIncAmount(double Value) {
    Record("SetIncAmount", {Value});
}
void ScriptedMachine::SetSingleStep(bool Value) {
    Record("SetSingleStep", {double(Value)});
    TBasicMachine::SetSingleStep(Value);
}
void ScriptedMachine::DoTCode(TControl_data& data) {
    Record("DoTCode", {double(data.T)});
    TBasicMachine::DoTCode(data);
}
uint16_t ScriptedMachine::GetInputBank(int32_t) {
    return InputBankValue;
}
bool ScriptedMachine::Initialise() {
    Record("Initialise");
    return TBasicMachine::Initialise();
}
void ScriptedMachine::CallTheNextBlock() {
    Record("CallTheNextBlock");
    TBasicMachine::CallTheNextBlock();
}
// Answers from PosCounts even when PositionUnknown or ThrowOnGetPosOnly is set; those two are
// looked at in GetPosOnly.
void ScriptedMachine::Get_Pos(TXYZ_Data& result) {
    Record("Get_Pos");
    result.X = PosCounts.X;
    result.Y = PosCounts.Y;
    result.Z = PosCounts.Z;
    result.IV = PosCounts.IV;
    result.F = 0;
    result.contour = false;
}
void ScriptedMachine::Do_It(const TCNC_data& data) {
    Record("Do_It", {double(data.G), double(data.LineNumber)});
    TBasicMachine::Do_It(data);
}
void ScriptedMachine::Execute() {
    Record("Execute");
    TBasicMachine::Execute();
}
void ScriptedMachine::StopJog() {
    Record("StopJog");
}
void ScriptedMachine::Stop() {
    Record("Stop");
    TBasicMachine::Stop();
}
void ScriptedMachine::DoMCode(int32_t& MCode) {
    Record("DoMCode", {double(MCode)});
    TBasicMachine::DoMCode(MCode);
}
void ScriptedMachine::Home(int32_t Axis) {
    Record("Home", {double(Axis)});
    // A test can play out the homing in OnHome, for instance by setting PosCounts; without it the
    // request is recorded and nothing follows.
    if (OnHome) OnHome(Axis);
}
void ScriptedMachine::HomeCompleted(int32_t Axis) {
    Record("HomeCompleted", {double(Axis)});
}
bool ScriptedMachine::Jog(int32_t axis, int32_t feed, bool direction) {
    Record("Jog", {double(axis), double(feed), double(direction)});
    return true;
}
void ScriptedMachine::Jog_step(int32_t axis, int32_t feed, double step) {
    Record("Jog_step", {double(axis), double(feed), step});
}
void ScriptedMachine::Set_Material(double PosX, double PosY, double SizeX, double SizeY, double SizeZ) {
    Record("Set_Material", {PosX, PosY, SizeX, SizeY, SizeZ});
}
bool ScriptedMachine::Safe() {
    return SafeState;
}
bool ScriptedMachine::AirPressured() {
    return AirState;
}
bool ScriptedMachine::Ready() {
    return ReadyState;
}
void ScriptedMachine::SetupTooling(int32_t toolNumber) {
    Record("SetupTooling", {double(toolNumber)});
}
void ScriptedMachine::IdleNotify(void*, int32_t Idle) {
    Record("IdleNotify", {double(Idle)});
}
void ScriptedMachine::GetPosOnly(TXYZPos& pos) {
    // Thrown before pos is written, so the caller's value stays untouched.
    if (ThrowOnGetPosOnly) throw std::runtime_error("no position");
    pos = PosCounts;
    // X alone carries the marker; Y, Z and IV keep their PosCounts values.
    if (PositionUnknown) pos.X = NotGivenCount;
}
void ScriptedMachine::OffsetChanged() {
    Record("OffsetChanged");
}
void ScriptedMachine::ProbeToolLength() {
    Record("ProbeToolLength");
}
void ScriptedMachine::ForceCurrentTool(int32_t NewTool) {
    Record("ForceCurrentTool", {double(NewTool)});
    TBasicMachine::ForceCurrentTool(NewTool);
}

// ---- MachineOwnerRecorder --------------------------------------------------------------------------

void MachineOwnerRecorder::Wire(TBasicMachine& Machine) {
    // The handlers capture this recorder's address, so it must stay alive and in place while the
    // machine can raise events. They replace handlers set earlier: wiring the machine to a second
    // recorder cuts off the first.
    Machine.FOnChangeEvent = [this](void*, TChangeData& Change) {
        // Stored before OnChange runs, so the callback finds this event already last in Changes.
        Changes.push_back(Change);
        if (OnChange) OnChange(Change);
    };
    Machine.FErrorNotify = [this](void*, int32_t Pos, const std::string& Caption, const std::string& Message,
                                  const std::string& Details) {
        Errors.push_back({Pos, Caption, Message, Details});
    };
    Machine.FMachPosChanged = [this](void*, TMachinePosition& Position) { Positions.push_back(Position); };
    Machine.FOnTurboEvent = [this](void*, bool On) { TurboEvents.push_back(On); };
    Machine.FDisableControlPanelEvent = [this](void*, bool Disable) { DisableEvents.push_back(Disable); };
    Machine.FNextNotify = [this](void*) { ++NextNotifies; };
    Machine.PostNextBlockNoMessage = [this]() {
        // The request is just counted; no block is started unless OnNextBlock does it, which lets
        // a test step through a program.
        ++NextBlockRequests;
        if (OnNextBlock) OnNextBlock();
    };
}

// Empties the records and counters; the wiring and the OnChange and OnNextBlock callbacks stay, so
// a test can clear after its set-up and check what follows.
void MachineOwnerRecorder::Clear() {
    Changes.clear();
    Errors.clear();
    Positions.clear();
    TurboEvents.clear();
    DisableEvents.clear();
    NextBlockRequests = 0;
    NextNotifies = 0;
}

std::vector<TChangeData> MachineOwnerRecorder::ChangesOf(TChangeType Type) const {
    std::vector<TChangeData> result;
    for (const TChangeData& c : Changes)
        if (c.ChangeType == Type) result.push_back(c);
    return result;
}

// Keeps order and repeats, so a whole sequence of events can be compared at once.
std::vector<TChangeType> MachineOwnerRecorder::ChangeTypes() const {
    std::vector<TChangeType> result;
    for (const TChangeData& c : Changes)
        result.push_back(c.ChangeType);
    return result;
}

// ---- MachineRig ------------------------------------------------------------------------------------

MachineRig::MachineRig() {
    TFeed& f = MachineData.Feed;
    f.MMPerStepX = f.MMPerStepY = f.MMPerStepZ = f.MMPerStepIV = f.MMPerStepF = 100;
    f.MMPerStepMul = 1;
    f.Maximum_Rate_X = f.Maximum_Rate_Y = 5000;
    f.Maximum_Rate_Z = 3000;
    f.Maximum_Rate_IV = 3000;
    f.Minimum_Rate = 10;
    f.ContourFeed = 2000;
    MachineData.Spindle.Minimum_Speed = 500;
    MachineData.Spindle.Maximum_Speed = 10000;
    TMachine_Capability& c = MachineData.Machine_Capability;
    c.Travel_X1_neg = 0, c.Travel_X1_pos = 300;
    c.Travel_Y1_neg = 0, c.Travel_Y1_pos = 200;
    // Z runs from zero downwards: -40 lies within the travel, 5 is above its upper end.
    c.Travel_Z1_neg = -100, c.Travel_Z1_pos = 0;
    c.Travel_IV1_neg = -360, c.Travel_IV1_pos = 360;
    MachineData.SetSecondLimits(false);
    MachineData.Home.HomeTimeOut = 30000;
    MachineData.Tool_Change.Auto = false;
    MachineData.Tool_Change.Maximum_number = 10;
    Convert = std::make_unique<TConvert>(&MachineData);
    // The same number as Tool_Change.Maximum_number; change the two together.
    Tools.SetCount(10);
}

void MachineRig::Bind(TBasicMachine& Machine) {
    // The machine gets pointers to the rig's own members, not copies: later changes to MachineData
    // or Tools reach it, and machines bound to one rig share them. The rig keeps ownership of the
    // converter.
    Machine.machineData = &MachineData;
    Machine.machineTooling = &Tools;
    Machine.SetConvertor(Convert.get());
    Owner.Wire(Machine);
}

} // namespace cvtest
