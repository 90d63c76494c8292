/*
 * Answers the calls of a Mint control from a shared controller model and the settings of a
 * scenario. Nearly every call first passes through Enter, which records it, polls the model and
 * decides whether it may succeed; only then does the call read or change anything. Moves work out
 * an absolute target from LastTarget and reach the model through QueueTo. Poll, run by a timer as
 * well as by Enter, notices changed locations and the end of motion and posts messages to a window
 * handle, from which Handle raises the events.
 */
#include "peers/mintax/SimMintController.h"

#include "platform/app/Timer.h"
#include "platform/devices/MintController.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"

#include <cmath>
#include <fstream>
#include <numbers>

namespace peers {
namespace {

// Handle tells the two events apart by these numbers alone, so they must differ.
constexpr vcl::UINT kAxisIdleMessage = vcl::WM_USER + 60;
constexpr vcl::UINT kDPRMessage = vcl::WM_USER + 61;
constexpr uint32_t kPollInterval = 10;

std::string Text(double v) {
    return vcl::FloatToStr(v);
}

// Arguments are joined by commas after conversion to double, so a bool is recorded as 1 or 0:
// Set_OutX for bit 3 and true becomes "Set_OutX(3,1)". Without arguments the brackets stay, as in
// "SetNullLink()", and Enter relies on the opening one to find the name.
template <typename... T> std::string Call(const char* name, T... args) {
    std::string s = std::string(name) + "(";
    bool first = true;
    ((s += (first ? "" : ",") + Text(static_cast<double>(args)), first = false), ...);
    return s + ")";
}

bool ValidAxis(int32_t axis) {
    return axis >= 0 && axis < ControllerModel::Axes;
}

// Check with ValidAxis first: an axis of -1 would turn into the largest size_t and index far
// outside the arrays.
size_t Index(int32_t axis) {
    return static_cast<size_t>(axis);
}

} // namespace

// The model is held by reference and must outlive this object. The window handle and the timer's
// handler are set before the timer is enabled, because Poll posts to that handle.
SimMintController::SimMintController(ControllerModel& AModel, const TMintScenario& AScenario,
                                     dev::TMintEdition AEdition)
    : Model(AModel), Scenario(AScenario), FEdition(AEdition) {
    Model.SetBufferSize(Scenario.BufferSize);
    FHandle = vcl::AllocateHWnd([this](vcl::TMessage& m) { Handle(m); });
    FTimer = std::make_unique<vcl::TTimer>(this);
    FTimer->SetInterval(kPollInterval);
    FTimer->OnTimer = [this](void*) { Poll(); };
    FTimer->SetEnabled(true);
    Last = this;
}

// The timer goes first, so that no Poll can post to a handle already released. Last is cleared
// only if it still names this object, since a newer controller may have taken its place.
SimMintController::~SimMintController() {
    FTimer.reset();
    vcl::DeallocateHWnd(FHandle);
    if (Last == this) Last = nullptr;
}

// The factory keeps its own copy of the scenario, so a baud rate changed in one controller does
// not carry over to the next. The model is captured by reference and must live as long as the
// factory can be called.
void SimMintController::Install(ControllerModel& Model, const TMintScenario& Scenario) {
    dev::RegisterMintController([&Model, Scenario](dev::TMintEdition edition) {
        return std::make_unique<SimMintController>(Model, Scenario, edition);
    });
}

void SimMintController::Uninstall() {
    dev::RegisterMintController(nullptr);
}

// A bare name also finds longer ones: "Set_Out" matches Set_OutX too, while "Set_Out(" finds just
// the bank call.
std::vector<std::string> SimMintController::CallsOf(const std::string& Prefix) const {
    std::vector<std::string> found;
    for (const std::string& c : Calls)
        if (c.rfind(Prefix, 0) == 0) found.push_back(c);
    return found;
}

// ---- Events -------------------------------------------------------------------------------------

void SimMintController::Poll() {
    // The tick comes first, so that the changes and the idle state read below belong to the
    // present moment. TakeChanged empties the model's list even with no handler installed; such
    // changes are dropped, not saved for a later handler.
    Model.Tick();
    for (int location : Model.TakeChanged())
        if (FDPRInstalled) vcl::PostMessage(FHandle, kDPRMessage, static_cast<vcl::WPARAM>(location));
    // FMoving is set by QueueTo and Set_Home and cleared here, so a chain of moves gives a single
    // event, after the last has ended, and an axis set that was resting all along gives none.
    if (FMoving && Model.Idle()) {
        FMoving = false;
        FHaveQueuedEnd = false;
        if (FIdleInstalled) vcl::PostMessage(FHandle, kAxisIdleMessage, 0x0F);
    }
}

// The installed flags are tested again here because a message may still be waiting when its
// handler is switched off; it is then ignored.
void SimMintController::Handle(vcl::TMessage& Message) {
    const auto value = static_cast<int32_t>(Message.WParam);
    if (Message.Msg == kAxisIdleMessage && FIdleInstalled && OnAxisIdleEvent) OnAxisIdleEvent(this, value);
    if (Message.Msg == kDPRMessage && FDPRInstalled && OnDPREvent) OnDPREvent(this, value);
}

// No link is needed, so handlers can be installed before connecting. Enter polls before the flag
// changes, so anything already due is handled under the old setting.
bool SimMintController::InstallAxisIdleEventHandler(bool On) {
    if (!Enter(Call("InstallAxisIdleEventHandler", On), false)) return false;
    FIdleInstalled = On;
    return true;
}

bool SimMintController::InstallDPREventHandler(bool On) {
    if (!Enter(Call("InstallDPREventHandler", On), false)) return false;
    FDPRInstalled = On;
    return true;
}

bool SimMintController::InstallErrorEventHandler(bool On) {
    return Enter(Call("InstallErrorEventHandler", On), false);
}

// ---- Link and identity --------------------------------------------------------------------------

bool SimMintController::Enter(const std::string& CallText, bool NeedsLink) {
    // The call is recorded before its outcome is known, so refused calls appear in Calls as well.
    // Polling here moves the model on even for a caller that makes call after call without letting
    // the timer run.
    Calls.push_back(CallText);
    Poll();
    // Failing is matched against the bare name, so an entry reads "VectorA", without brackets or
    // arguments.
    const std::string name = CallText.substr(0, CallText.find('('));
    if (Failing.count(name) != 0) return false;
    return !NeedsLink || (FLinked && !Model.Silent() && !Model.LinkLost());
}

// The result says that the link was selected, not that a controller answers: with USBNode 2,
// choosing node 3 returns true but leaves FLinked false, and later calls that need the link fail.
// A USBNode below 0 accepts every node.
bool SimMintController::SetUSBControllerLink(int32_t Node) {
    if (!Enter(Call("SetUSBControllerLink", Node), false)) return false;
    FLinked = Scenario.USB && (Scenario.USBNode < 0 || Scenario.USBNode == Node);
    return true;
}

// Does not call Enter, because the three callers have already recorded the call under their own
// names. A wrong port or rate, or Open false, drops the link and still returns true.
bool SimMintController::SerialLink(int32_t Port, int32_t Baud, bool Open) {
    FLinked = Open && Port == Scenario.SerialPort && Baud == Scenario.SerialBaud;
    return true;
}

bool SimMintController::SetNextMoveSTLink(int32_t Node, int32_t Port, int32_t Baud, bool Open) {
    if (!Enter(Call("SetNextMoveSTLink", Node, Port, Baud, Open), false)) return false;
    return SerialLink(Port, Baud, Open);
}

bool SimMintController::SetNextMoveESLink(int32_t Node, int32_t Port, int32_t Baud, bool Open) {
    if (!Enter(Call("SetNextMoveESLink", Node, Port, Baud, Open), false)) return false;
    return SerialLink(Port, Baud, Open);
}

bool SimMintController::SetNextMoveESBLink(int32_t Node, int32_t Port, int32_t Baud, bool Open) {
    if (!Enter(Call("SetNextMoveESBLink", Node, Port, Baud, Open), false)) return false;
    return SerialLink(Port, Baud, Open);
}

// Needs a working link, as the change is sent over it. To connect again the caller must select the
// serial link with the new rate; the old one no longer matches the scenario.
bool SimMintController::SetSerialBaud(int32_t ControllerPort, int32_t Baud) {
    if (!Enter(Call("SetSerialBaud", ControllerPort, Baud))) return false;
    // The controller now listens at the new rate: the link at the old one is gone.
    Scenario.SerialBaud = Baud;
    FLinked = false;
    return true;
}

bool SimMintController::SetNullLink() {
    if (!Enter(Call("SetNullLink"), false)) return false;
    FLinked = false;
    return true;
}

// Nothing answers behind this link here, so calls that need a controller fail until a real link is
// selected.
bool SimMintController::SetVirtualControllerLink() {
    if (!Enter(Call("SetVirtualControllerLink"), false)) return false;
    FLinked = false;
    return true;
}

// As in the other getters, the output argument is left untouched when Enter refuses the call.
bool SimMintController::AAABuild(int32_t& Build) {
    if (!Enter(Call("AAABuild"))) return false;
    Build = Scenario.Build;
    return true;
}

bool SimMintController::ControllerType(int32_t& Type) {
    if (!Enter(Call("ControllerType"))) return false;
    Type = Scenario.ControllerType;
    return true;
}

bool SimMintController::Platform(int32_t& Value) {
    if (!Enter(Call("Platform"))) return false;
    Value = Scenario.Platform;
    return true;
}

bool SimMintController::Get_MintStatus(int32_t Index, int32_t& Value) {
    if (!Enter(Call("Get_MintStatus", Index))) return false;
    Value = Scenario.MintStatus;
    return true;
}

bool SimMintController::GetCPLDInfo(int32_t Board, int16_t& DecodeCPLD, int16_t& IOCPLD,
                                    std::array<int16_t, 3>& Asic) {
    if (!Enter(Call("GetCPLDInfo", Board))) return false;
    DecodeCPLD = Scenario.DecodeCPLD;
    IOCPLD = Scenario.IOCPLD;
    Asic = {1, 2, 3};
    return true;
}

// The text is put together by hand because Call accepts only numbers. Enter runs before the file
// check, so a request for a missing file is recorded too.
bool SimMintController::DoUpdateFirmware(const std::string& File) {
    if (!Enter("DoUpdateFirmware(" + File + ")") || !vcl::FileExists(File)) return false;
    Firmware = File;
    return true;
}

// ---- Program ------------------------------------------------------------------------------------

bool SimMintController::DoMintFileDownload(const std::string& File) {
    // A successful download stops the running program; DoMintRun must start the new one. A refused
    // one leaves the old program and its running state as they were.
    if (!Enter("DoMintFileDownload(" + File + ")") || !vcl::FileExists(File)) return false;
    Downloaded = File;
    FRunning = false;
    return true;
}

bool SimMintController::DoMintRun() {
    if (!Enter(Call("DoMintRun")) || (Downloaded.empty() && !Scenario.ProgramResident)) return false;
    FRunning = true;
    // The program announces the guard and the emergency-stop circuit as it starts.
    for (int location : {19, 37})
        Model.SetComms(location, Model.Comms(location));
    return true;
}

// Clears just the running flag: queued moves carry on, and the downloaded program stays, so
// DoMintRun can start it again.
bool SimMintController::DoMintBreak() {
    if (!Enter(Call("DoMintBreak"))) return false;
    FRunning = false;
    return true;
}

bool SimMintController::Get_MintRunning(bool& Running) {
    if (!Enter(Call("Get_MintRunning"))) return false;
    Running = FRunning;
    return true;
}

// ---- Comms and NV -------------------------------------------------------------------------------

bool SimMintController::Get_Comms(int32_t Location, float& Value) {
    if (!Enter(Call("Get_Comms", Location))) return false;
    Value = Model.CommsSingle(Location);
    return true;
}

// Uses WriteComms, the host's side of the command handshake, whereas DoMintRun reports the
// program's own values through SetComms.
bool SimMintController::Set_Comms(int32_t Location, float Value) {
    if (!Enter(Call("Set_Comms", Location, Value))) return false;
    Model.WriteComms(Location, Value);
    return true;
}

bool SimMintController::Get_NVLong(int32_t Index, int32_t& Value) {
    if (!Enter(Call("Get_NVLong", Index))) return false;
    // The model has the last word, so this can fail even with a good link.
    return Model.Get_NVLong(Index, Value);
}

bool SimMintController::Set_NVLong(int32_t Index, int32_t Value) {
    if (!Enter(Call("Set_NVLong", Index, Value))) return false;
    Model.SetNV(Index, Value);
    return true;
}

// ---- Motion -------------------------------------------------------------------------------------

std::array<double, 4> SimMintController::LastTarget() const {
    // A new move starts where the queue will end, not where the axes are now. With a move to (100,
    // 50) still running, a vector naming just the first axis, to 200, must aim at (200, 50). Once
    // the axes rest, the model's position is the truth again.
    if (FHaveQueuedEnd && !Model.Idle()) return FQueuedEnd;
    return Model.Position();
}

// The model gets whole counts, but FQueuedEnd keeps the unrounded target, so rounding does not add
// up along a chain: three relative steps of 0.4 end at 0.4, 0.8 and 1.2 and are queued as 0, 1 and
// 1. If the model refuses the move, the remembered end and FMoving stay unchanged.
bool SimMintController::QueueTo(const std::array<double, 4>& Target, double Length) {
    TModelMove move;
    for (size_t a = 0; a < 4; ++a)
        move.Target[a] = static_cast<int32_t>(std::lround(Target[a]));
    move.Length = Length;
    move.Contour = true;
    if (!Model.QueueMove(move)) return false;
    FQueuedEnd = Target;
    FHaveQueuedEnd = true;
    FMoving = true;
    return true;
}

// The record holds the number of axes and then the positions, not the axis numbers: two axes to
// 100 and 50 give "VectorA(2,100,50)". Lists of unequal length are recorded and then refused.
bool SimMintController::VectorA(std::span<const int16_t> Axes, std::span<const float> Positions) {
    std::string text = "VectorA(" + Text(static_cast<double>(Axes.size()));
    for (size_t i = 0; i < Positions.size(); ++i)
        text += "," + Text(Positions[i]);
    if (!Enter(text + ")") || Axes.size() != Positions.size()) return false;
    std::array<double, 4> target = LastTarget();
    for (size_t i = 0; i < Axes.size(); ++i) {
        // With GroupAxesFromOne, axis 1 becomes index 0, and axis 0 becomes -1 and is refused. One
        // bad axis rejects the whole move before anything is queued.
        const int32_t axis = GroupAxis(Axes[i]);
        if (!ValidAxis(axis)) return false;
        target[Index(axis)] = Positions[i];
    }
    return QueueTo(target, -1);
}

// Turns the end of the queue about the centre by Angle degrees; a positive angle turns from Axis1
// towards Axis2. The axis numbers are used as given, without the GroupAxis shift.
bool SimMintController::CircleA(int16_t Axis1, int16_t Axis2, float Centre1, float Centre2, float Angle) {
    if (!Enter(Call("CircleA", Axis1, Axis2, Centre1, Centre2, Angle))) return false;
    if (!ValidAxis(Axis1) || !ValidAxis(Axis2) || Axis1 == Axis2) return false;
    std::array<double, 4> target = LastTarget();
    // From (100, 0) about (0, 0) by 90 degrees, d1 is 100 and d2 is 0, so the target is (0, 100)
    // and the length 100 times pi/2, about 157. The length has to be passed on: a full circle ends
    // where it began, and its target alone would show no travel.
    const double d1 = target[Index(Axis1)] - Centre1, d2 = target[Index(Axis2)] - Centre2;
    const double radians = Angle * std::numbers::pi / 180.0;
    target[Index(Axis1)] = Centre1 + d1 * std::cos(radians) - d2 * std::sin(radians);
    target[Index(Axis2)] = Centre2 + d1 * std::sin(radians) + d2 * std::cos(radians);
    return QueueTo(target, std::hypot(d1, d2) * std::fabs(radians));
}

// Only stores the target; nothing moves until DoGo names the axis. A second load before that
// replaces the first.
bool SimMintController::Set_MoveA(int32_t Axis, float Target) {
    if (!Enter(Call("Set_MoveA", Axis, Target)) || !ValidAxis(Axis)) return false;
    FLoaded[Index(Axis)] = Target;
    FLoadedAxes[Index(Axis)] = true;
    return true;
}

// The distance is turned into an absolute target at once, from the end of the queue. Two loads of
// 10 from rest at 0, with no DoGo between, therefore give 10, not 20.
bool SimMintController::Set_MoveR(int32_t Axis, float Distance) {
    if (!Enter(Call("Set_MoveR", Axis, Distance)) || !ValidAxis(Axis)) return false;
    FLoaded[Index(Axis)] = LastTarget()[Index(Axis)] + Distance;
    FLoadedAxes[Index(Axis)] = true;
    return true;
}

bool SimMintController::DoGo(std::span<const int16_t> Axes) {
    std::string text = "DoGo(" + Text(static_cast<double>(Axes.size()));
    for (int16_t a : Axes)
        text += "," + Text(a);
    if (!Enter(text + ")")) return false;
    std::array<double, 4> target = LastTarget();
    bool any = false;
    for (int16_t group : Axes) {
        const int32_t a = GroupAxis(group);
        // Unlike VectorA, an unknown axis or one with nothing loaded is passed over, and the
        // others still move together as one straight move.
        if (!ValidAxis(a) || !FLoadedAxes[Index(a)]) continue;
        target[Index(a)] = FLoaded[Index(a)];
        FLoadedAxes[Index(a)] = false;
        any = true;
    }
    // With nothing loaded the call succeeds and queues no move, so no idle event follows from it.
    return !any || QueueTo(target, -1);
}

// The axis is only recorded; the whole model stops. FMoving stays set, so the next Poll that finds
// the model at rest still raises the idle event.
bool SimMintController::DoStop(int32_t Axis) {
    if (!Enter(Call("DoStop", Axis))) return false;
    Model.Stop();
    return true;
}

bool SimMintController::DoCancel(int32_t Axis) {
    if (!Enter(Call("DoCancel", Axis))) return false;
    Model.Stop();
    return true;
}

// Also forgets targets loaded but not yet started, which DoStop and DoCancel keep for a later
// DoGo.
bool SimMintController::DoCancelAll() {
    if (!Enter(Call("DoCancelAll"))) return false;
    Model.Stop();
    FLoadedAxes.fill(false);
    return true;
}

bool SimMintController::Set_Home(int32_t Axis, int32_t HomeType) {
    if (!Enter(Call("Set_Home", Axis, HomeType)) || !ValidAxis(Axis)) return false;
    // The model knows the fourth axis as 13 when homing, while the control calls it 3. HomeType is
    // only recorded.
    Model.Home(Axis == 3 ? 13 : Axis);
    FMoving = true;
    return true;
}

// The drive state is kept for inspection; the moves here do not depend on it.
bool SimMintController::Set_DriveEnable(int32_t Axis, bool On) {
    if (!Enter(Call("Set_DriveEnable", Axis, On)) || !ValidAxis(Axis)) return false;
    DrivesOn[Index(Axis)] = On;
    return true;
}

// Suspending sets the model's feed to 0 and keeps FFeed for the return. At feed 1000, suspending,
// setting 500 and resuming gives 0, 0 and then 500. It acts on all axes, whichever is named.
bool SimMintController::Set_Suspend(int32_t Axis, bool On) {
    if (!Enter(Call("Set_Suspend", Axis, On))) return false;
    FSuspended = On;
    Model.SetFeed(On ? 0 : FFeed);
    return true;
}

bool SimMintController::Set_Feedrate(int32_t Axis, float CountsPerSecond) {
    if (!Enter(Call("Set_Feedrate", Axis, CountsPerSecond))) return false;
    FFeed = CountsPerSecond;
    if (!FSuspended) Model.SetFeed(FFeed);
    return true;
}

// The override is only reported; it does not scale the feed given to the model.
bool SimMintController::Get_FeedrateOverride(int32_t Axis, float& Percent) {
    if (!Enter(Call("Get_FeedrateOverride", Axis))) return false;
    Percent = Scenario.FeedOverride;
    return true;
}

bool SimMintController::Get_FeedrateMode(int32_t Axis, int32_t& Mode) {
    if (!Enter(Call("Get_FeedrateMode", Axis)) || !ValidAxis(Axis)) return false;
    Mode = FFeedrateMode[Index(Axis)];
    return true;
}

bool SimMintController::Set_FeedrateMode(int32_t Axis, int32_t Mode) {
    if (!Enter(Call("Set_FeedrateMode", Axis, Mode)) || !ValidAxis(Axis)) return false;
    FFeedrateMode[Index(Axis)] = Mode;
    return true;
}

// This and the contour and backlash setters after it change nothing in the motion; their values
// can be found only in Calls.
bool SimMintController::Set_ContourMode(int32_t Axis, int32_t Mode) {
    return Enter(Call("Set_ContourMode", Axis, Mode));
}

bool SimMintController::Set_ContourAngle(int32_t Axis, float Angle) {
    return Enter(Call("Set_ContourAngle", Axis, Angle));
}

bool SimMintController::Set_ContourParameter(int32_t Axis, int32_t Parameter, float Value) {
    return Enter(Call("Set_ContourParameter", Axis, Parameter, Value));
}

bool SimMintController::Set_Backlash(int32_t Axis, float Counts) {
    return Enter(Call("Set_Backlash", Axis, Counts));
}

bool SimMintController::Set_BacklashMode(int32_t Axis, int32_t Mode) {
    return Enter(Call("Set_BacklashMode", Axis, Mode));
}

bool SimMintController::Get_MoveBufferSize(int32_t Axis, int32_t& Size) {
    if (!Enter(Call("Get_MoveBufferSize", Axis))) return false;
    Size = Scenario.BufferSize;
    return true;
}

bool SimMintController::Get_MoveBufferFree(int32_t Axis, int32_t& Free) {
    if (!Enter(Call("Get_MoveBufferFree", Axis))) return false;
    // The model received its buffer size at construction, so changing Scenario.BufferSize later
    // alters the numbers reported, not the point at which moves are refused. The lower limit of 0
    // keeps such a change from giving a negative count.
    Free = std::max(0, Scenario.BufferSize - Model.Queued());
    return true;
}

// ---- State --------------------------------------------------------------------------------------

bool SimMintController::Get_Idle(int32_t Axis, bool& Idle) {
    if (!Enter(Call("Get_Idle", Axis)) || !ValidAxis(Axis)) return false;
    // The model rests or moves as a whole, so every valid axis gets the same answer.
    Idle = Model.Idle();
    return true;
}

// Demand and actual position are the same value here, so a caller never sees a following error.
bool SimMintController::Get_PosDemand(int32_t Axis, double& Counts) {
    if (!Enter(Call("Get_PosDemand", Axis)) || !ValidAxis(Axis)) return false;
    Counts = Model.Position()[Index(Axis)];
    return true;
}

bool SimMintController::Get_Pos(int32_t Axis, double& Counts) {
    if (!Enter(Call("Get_Pos", Axis)) || !ValidAxis(Axis)) return false;
    Counts = Model.Position()[Index(Axis)];
    return true;
}

bool SimMintController::Set_Pos(int32_t Axis, double Counts) {
    if (!Enter(Call("Set_Pos", Axis, Counts)) || !ValidAxis(Axis)) return false;
    // The model takes all four positions at once, so the other three are read and written back
    // unchanged.
    auto position = Model.Position();
    position[Index(Axis)] = Counts;
    Model.SetPosition(position);
    return true;
}

bool SimMintController::Get_StopSwitch(int32_t Axis, bool& Active) {
    if (!Enter(Call("Get_StopSwitch", Axis))) return false;
    Active = Model.StopFlag() || Model.EStop();
    return true;
}

bool SimMintController::Get_Config(int32_t Axis, int32_t& Config) {
    if (!Enter(Call("Get_Config", Axis))) return false;
    Config = Scenario.Config;
    return true;
}

bool SimMintController::Get_ScaleFactor(int32_t Axis, double& Factor) {
    if (!Enter(Call("Get_ScaleFactor", Axis))) return false;
    Factor = Scenario.ScaleFactor;
    return true;
}

bool SimMintController::Get_In_(int32_t Bank, int32_t& Bits) {
    if (!Enter(Call("Get_In_", Bank))) return false;
    Bits = Model.InputBank(Bank);
    return true;
}

bool SimMintController::Get_InStateX(int32_t Bit, bool& On) {
    if (!Enter(Call("Get_InStateX", Bit))) return false;
    On = Model.Input(Bit);
    return true;
}

// Outputs are numbered eight to a bank: bit 2 of bank 1 is output 10.
bool SimMintController::Get_Out(int32_t Bank, int32_t& Bits) {
    if (!Enter(Call("Get_Out", Bank))) return false;
    Bits = 0;
    for (int b = 0; b < 8; ++b)
        if (Model.Output(Bank * 8 + b)) Bits |= 1 << b;
    return true;
}

// Writes all eight outputs, so zero bits switch off. Bits 5 on bank 1 turns on outputs 8 and 10
// and turns off the other six.
bool SimMintController::Set_Out(int32_t Bank, int32_t Bits) {
    if (!Enter(Call("Set_Out", Bank, Bits))) return false;
    for (int b = 0; b < 8; ++b)
        Model.SetOutput(Bank * 8 + b, (Bits >> b & 1) != 0);
    return true;
}

bool SimMintController::Get_OutX(int32_t Bit, bool& On) {
    if (!Enter(Call("Get_OutX", Bit))) return false;
    On = Model.Output(Bit);
    return true;
}

bool SimMintController::Set_OutX(int32_t Bit, bool On) {
    if (!Enter(Call("Set_OutX", Bit, On))) return false;
    Model.SetOutput(Bit, On);
    return true;
}

// Analogue holds two values, so channels other than 0 and 1 are refused before the index is used.
bool SimMintController::Get_AnalogueInput(int32_t Channel, float& Value) {
    if (!Enter(Call("Get_AnalogueInput", Channel)) || Channel < 0 || Channel > 1) return false;
    Value = Analogue[static_cast<size_t>(Channel)];
    return true;
}

// One value serves every channel; the number is only recorded.
bool SimMintController::Get_AuxEncoder(int32_t Channel, float& Value) {
    if (!Enter(Call("Get_AuxEncoder", Channel))) return false;
    Value = AuxEncoder;
    return true;
}

bool SimMintController::Set_AuxDAC(int32_t Channel, float Value) {
    if (!Enter(Call("Set_AuxDAC", Channel, Value))) return false;
    AuxDAC = Value;
    return true;
}

// ---- Capture ------------------------------------------------------------------------------------

bool SimMintController::GetCapturedData(const std::string& File, bool Option1, bool Option2, bool Option3) {
    if (!Enter("GetCapturedData(" + File + "," + Text(Option1) + "," + Text(Option2) + "," + Text(Option3) +
               ")"))
        return false;
    // An existing file is replaced. It receives a single line with the first three axis positions,
    // separated by tabs, and the options do not affect it.
    std::ofstream out(File, std::ios::trunc);
    const auto p = Model.Position();
    out << Text(p[0]) << "\t" << Text(p[1]) << "\t" << Text(p[2]) << "\n";
    // The stream turns false if the file could not be opened, so a bad path makes the call fail.
    return static_cast<bool>(out);
}

} // namespace peers
