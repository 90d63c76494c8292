/*
 * Simulates a motion controller in memory, driven from outside through numbered comms locations,
 * variables, inputs, outputs and a move queue. Calls from the host or the test only change state
 * or queue work; time does the rest, as Tick or Advance splits the elapsed milliseconds into small
 * steps that first move the axes and then carry out the commands that are due. Public methods take
 * the one mutex, which is not recursive, while those ending in "Locked" expect it to be held.
 * Changes the controller makes through SetComms are noted by location until the transport collects
 * them.
 */
#include "peers/controller/ControllerModel.h"

#include "platform/app/Waits.h"

#include <algorithm>
#include <cmath>

namespace peers {
namespace {

// Milliseconds from the write into location 1 until a command acts, when neither the command nor
// its M code has a latency of its own.
constexpr uint32_t kDefaultLatency = 50;
constexpr int kAirInput = 2;
constexpr int kATCInput = 23;
// Output bits whose switching order releases and clamps the spindle; see SetOutput.
constexpr int kReleaseFirst = 5, kReleaseSecond = 2;

// A bit outside 0 to 63 is ignored, since shifting a 64-bit value by 64 or more, or by a negative
// count, is undefined. The one is widened before the shift because a plain int would overflow for
// the higher bits.
void SetBit(uint64_t& bits, int bit, bool on) {
    if (bit < 0 || bit >= 64) return;
    if (on)
        bits |= uint64_t{1} << bit;
    else
        bits &= ~(uint64_t{1} << bit);
}

// The fourth axis is number 13 to callers but sits at index 3 in the arrays. Other numbers pass
// through unchanged, even bad ones, so every caller checks the range before indexing.
int AxisIndex(int axis) {
    return axis == 13 ? 3 : axis;
}

bool ValidLocation(int location) {
    return location >= 0 && location < ControllerModel::Locations;
}

} // namespace

// The start values go straight into the arrays, so nothing is queued as changed and the first
// TakeChanged returns only what happened after construction.
ControllerModel::ControllerModel() {
    FLastTick = vcl::GetTickCount64();
    FComms[19] = 1; // guard closed
    FComms[37] = 1; // no emergency stop (Mint sense)
    FComms[73] = 1; // air present
    FComms[48] = 1;
    FComms[5] = 100; // the feed and speed override knobs at 100 %
    FComms[6] = 100;
    // Input 2 must agree with location 73 set above; SetAirPressure later changes both together.
    FInputs |= uint64_t{1} << kAirInput;
    SetIdentity(idUnknown, "H00000/000");
}

// ---- Clock -----------------------------------------------------------------------------------------------

void ControllerModel::SetProgramClock(bool On) {
    std::lock_guard lock(FMutex);
    FProgramClock = On;
    // Restarts the measurement, so time spent with the program clock off is not made up in one
    // jump at the next Tick.
    FLastTick = vcl::GetTickCount64();
}

void ControllerModel::Tick() {
    std::lock_guard lock(FMutex);
    if (!FProgramClock) return;
    const uint64_t now = vcl::GetTickCount64();
    const uint64_t elapsed = now - FLastTick;
    FLastTick = now;
    AdvanceLocked(elapsed);
}

void ControllerModel::Advance(uint32_t Milliseconds) {
    std::lock_guard lock(FMutex);
    AdvanceLocked(Milliseconds);
}

uint64_t ControllerModel::Now() const {
    std::lock_guard lock(FMutex);
    return FNow;
}

// An advance of 12 ms runs as steps of 5, 5 and 2. The axes move before the commands run, so a
// capture move queued by a command starts in the next step, and a command acts at the end of the
// step in which it falls due.
void ControllerModel::AdvanceLocked(uint64_t Milliseconds) {
    // Motion in steps of at most 5 ms, so that a probe trigger or a command falls due in time.
    while (Milliseconds > 0) {
        const uint64_t step = std::min<uint64_t>(Milliseconds, 5);
        FNow += step;
        Milliseconds -= step;
        MoveLocked(static_cast<double>(step));
        RunCommandsLocked();
    }
}

// ---- Comms locations and commands ----------------------------------------------------------------------

double ControllerModel::Comms(int Location) const {
    std::lock_guard lock(FMutex);
    return ValidLocation(Location) ? FComms[static_cast<size_t>(Location)] : 0;
}

float ControllerModel::CommsSingle(int Location) const {
    return static_cast<float>(Comms(Location));
}

// A host write is not queued as changed, unlike SetComms. The parameters of a command must be in
// their locations before its number goes into location 1, because that write starts it and fixes
// its latency at once.
void ControllerModel::WriteComms(int Location, double Value) {
    std::lock_guard lock(FMutex);
    if (!ValidLocation(Location)) return;
    FComms[static_cast<size_t>(Location)] = Value;
    if (Location == 1 && Value != 0) {
        const int number = static_cast<int>(std::lround(Value));
        // With the default latency, a command written at time 1000 falls due at 1050.
        FCommands.push_back({number, FNow + LatencyLocked(number)});
    }
    // The host's acknowledgement of a capture clears the capture number.
    if (Location == 65 && Value != 0) FComms[60] = 0;
}

void ControllerModel::SetComms(int Location, double Value, bool Report) {
    std::lock_guard lock(FMutex);
    SetCommsLocked(Location, Value, Report);
}

// The location is queued even if the value is the same as before, so two calls give two entries.
// Only the number is kept: a transport that reads the value later gets the newest one.
void ControllerModel::SetCommsLocked(int Location, double Value, bool Report) {
    if (!ValidLocation(Location)) return;
    FComms[static_cast<size_t>(Location)] = Value;
    if (Report) FChanged.push_back(Location);
}

std::vector<int> ControllerModel::TakeChanged() {
    std::lock_guard lock(FMutex);
    std::vector<int> changed(FChanged.begin(), FChanged.end());
    FChanged.clear();
    return changed;
}

// For command 18 the M code waiting in location 18 is looked up first. Without an entry there, the
// latency of command 18 itself applies, and then the default.
uint32_t ControllerModel::LatencyLocked(int Number) const {
    if (Number == 18) {
        auto it = FMCodeLatency.find(static_cast<int>(std::lround(FComms[18])));
        if (it != FMCodeLatency.end()) return it->second;
    }
    auto it = FCommandLatency.find(Number);
    return it != FCommandLatency.end() ? it->second : kDefaultLatency;
}

// Commands run strictly in the order written, as only the front one is tested. If command 7 is due
// at 200 and a later command 18 at 50, the M code still waits until 200.
void ControllerModel::RunCommandsLocked() {
    while (!FCommands.empty() && FCommands.front().Due <= FNow) {
        const int number = FCommands.front().Number;
        FCommands.pop_front();
        switch (number) {
        case 18: {
            // The M code is read now, not when the command was written, so a new value put into
            // location 18 during the latency is the one carried out.
            const int m = static_cast<int>(std::lround(FComms[18]));
            FMCodesDone.push_back(m);
            // M codes not listed in these two lines leave the spindle as it is.
            if (m == 3 || m == 4 || m == 13 || m == 14) FSpindleOn = true;
            if (m == 5 || m == 0 || m == 2 || m == 30) FSpindleOn = false;
            // The number of the last capture is cleared before the new capture move is queued.
            if (m == 45) {
                FComms[60] = 0;
                StartCaptureLocked();
            }
            break;
        }
        case 36:
            FDrivesEnabled = FComms[36] != 0;
            break;
        case 72:
            FAxisCount = static_cast<int>(std::lround(FComms[72]));
            break;
        default: // 7 (the tool stays in 7), 17 and 20 need nothing further here
            break;
        }
        // Location 1 is the busy sign, so it falls to 0 only when no command is left waiting. With
        // the stuck switch on, a tool change that ends the queue leaves it set.
        if (FCommands.empty() && !(number == 7 && FToolChangeStuck)) FComms[1] = 0;
    }
}

void ControllerModel::SetCommandLatency(int Location, uint32_t Milliseconds) {
    std::lock_guard lock(FMutex);
    FCommandLatency[Location] = Milliseconds;
}

void ControllerModel::SetMCodeLatency(int MCode, uint32_t Milliseconds) {
    std::lock_guard lock(FMutex);
    FMCodeLatency[MCode] = Milliseconds;
}

std::vector<int> ControllerModel::MCodesDone() const {
    std::lock_guard lock(FMutex);
    return FMCodesDone;
}

bool ControllerModel::SpindleOn() const {
    std::lock_guard lock(FMutex);
    return FSpindleOn;
}

bool ControllerModel::DrivesEnabled() const {
    std::lock_guard lock(FMutex);
    return FDrivesEnabled;
}

int ControllerModel::AxisCount() const {
    std::lock_guard lock(FMutex);
    return FAxisCount;
}

// ---- NV and VR -------------------------------------------------------------------------------------------

int32_t ControllerModel::NV(int Index) const {
    std::lock_guard lock(FMutex);
    return Index >= 0 && Index < NVs ? FNV[static_cast<size_t>(Index)] : 0;
}

void ControllerModel::SetNV(int Index, int32_t Value) {
    std::lock_guard lock(FMutex);
    if (Index >= 0 && Index < NVs) FNV[static_cast<size_t>(Index)] = Value;
}

double ControllerModel::VR(int Index) const {
    std::lock_guard lock(FMutex);
    return Index >= 0 && Index < VRs ? FVR[static_cast<size_t>(Index)] : 0;
}

void ControllerModel::SetVR(int Index, double Value) {
    std::lock_guard lock(FMutex);
    if (Index >= 0 && Index < VRs) FVR[static_cast<size_t>(Index)] = Value;
}

// Type 13, for example, gives NV 5 = 1, NV 6 = 3 and VR 2 = 13. The serial number is stored as one
// character code per variable.
void ControllerModel::SetIdentity(TMachineID Id, const std::string& Serial) {
    std::lock_guard lock(FMutex);
    const int id = static_cast<int>(Id);
    FNV[5] = id / 10;
    FNV[6] = id % 10;
    FVR[2] = id;
    // The NV form leaves out the "/" after the sixth character; the Trio form keeps ten characters.
    std::string nv = Serial;
    // "H00000/000" becomes "H00000000", which fills the nine variables NV 7 to 15 exactly.
    if (nv.size() > 6 && nv[6] == '/') nv.erase(6, 1);
    // A shorter serial number is padded with zeros, which also wipes what a longer one left
    // behind; characters beyond the ninth are dropped.
    for (int i = 0; i < 9; ++i)
        FNV[static_cast<size_t>(7 + i)] =
            i < static_cast<int>(nv.size()) ? static_cast<unsigned char>(nv[i]) : 0;
    for (int i = 0; i < 10; ++i)
        FVR[static_cast<size_t>(10 + i)] =
            i < static_cast<int>(Serial.size()) ? static_cast<unsigned char>(Serial[i]) : 0;
}

// The read as made over the link: it fails, leaving Value untouched, when the controller is
// silent, the link is lost or the index is out of range. NV reads the same variable regardless of
// those faults.
bool ControllerModel::Get_NVLong(int32_t Index, int32_t& Value) {
    std::lock_guard lock(FMutex);
    if (FSilent || FLost || Index < 0 || Index >= NVs) return false;
    Value = FNV[static_cast<size_t>(Index)];
    return true;
}

bool ControllerModel::GetVr(int32_t Index, double& Value) {
    std::lock_guard lock(FMutex);
    if (FSilent || FLost || Index < 0 || Index >= VRs) return false;
    Value = FVR[static_cast<size_t>(Index)];
    return true;
}

// ---- Axes ----------------------------------------------------------------------------------------------

void ControllerModel::SetBufferSize(int Moves) {
    std::lock_guard lock(FMutex);
    FBufferSize = std::max(1, Moves);
}

void ControllerModel::SetFeed(double CountsPerSecond) {
    std::lock_guard lock(FMutex);
    FFeed = CountsPerSecond;
}

void ControllerModel::SetFeedOverrideApplies(bool On) {
    std::lock_guard lock(FMutex);
    FOverrideApplies = On;
}

double ControllerModel::Feed() const {
    std::lock_guard lock(FMutex);
    return FFeed;
}

void ControllerModel::SetRapidFeed(double CountsPerSecond) {
    std::lock_guard lock(FMutex);
    FRapidFeed = CountsPerSecond;
}

// The one test for taking a move, shared by QueueMove, MoveRel and the capture. It guards only the
// entry to the buffer; MoveLocked does not ask again.
bool ControllerModel::CanMoveLocked() const {
    const bool estop = FEStopZeroActive ? FComms[37] == 0 : FComms[37] != 0;
    return !FRefuse && !FStopFlag && !estop && !FLost;
}

// The limit counts waiting moves only. With a size of 4, a fifth move fits once a time step has
// taken the first out of the buffer to run it.
bool ControllerModel::QueueMove(const TModelMove& Move) {
    std::lock_guard lock(FMutex);
    if (!CanMoveLocked() || static_cast<int>(FBuffer.size()) >= FBufferSize) return false;
    FBuffer.push_back(Move);
    if (FTaken.size() < 100000) FTaken.push_back(Move);
    return true;
}

std::vector<TModelMove> ControllerModel::MovesTaken() const {
    std::lock_guard lock(FMutex);
    return FTaken;
}

void ControllerModel::ClearMovesTaken() {
    std::lock_guard lock(FMutex);
    FTaken.clear();
}

int ControllerModel::Queued() const {
    std::lock_guard lock(FMutex);
    return static_cast<int>(FBuffer.size());
}

bool ControllerModel::Idle() const {
    std::lock_guard lock(FMutex);
    return !FMoving && FBuffer.empty() &&
           std::none_of(FHoming.begin(), FHoming.end(), [](bool h) { return h; });
}

// Measured against the running move only: queued moves and homing do not show here.
std::array<double, ControllerModel::Axes> ControllerModel::Remaining() const {
    std::lock_guard lock(FMutex);
    std::array<double, Axes> left{};
    if (!FMoving) return left;
    for (size_t a = 0; a < left.size(); ++a)
        left[a] = FCurrent.Target[a] - FPos[a];
    return left;
}

std::array<double, ControllerModel::Axes> ControllerModel::Position() const {
    std::lock_guard lock(FMutex);
    return FPos;
}

// Meant for an axis system at rest: a running move works out each position from its own start
// point, so the next step would overwrite the counts set here.
void ControllerModel::SetPosition(const std::array<double, Axes>& Counts) {
    std::lock_guard lock(FMutex);
    FPos = Counts;
}

// Only marks the axis; the travel to 0 happens in MoveLocked as time advances.
void ControllerModel::Home(int Axis) {
    std::lock_guard lock(FMutex);
    const int i = AxisIndex(Axis);
    if (i >= 0 && i < Axes && !FLost) FHoming[static_cast<size_t>(i)] = true;
}

void ControllerModel::SetHomeFeed(double CountsPerSecond) {
    std::lock_guard lock(FMutex);
    FHomeFeed = CountsPerSecond;
}

// Offset counts from the position at the time of the call, not from the end of the queued moves,
// and the other axes get their present rounded counts as target. The move skips the buffer limit
// and is not listed in MovesTaken.
void ControllerModel::MoveRel(int Axis, int32_t Offset) {
    std::lock_guard lock(FMutex);
    const int i = AxisIndex(Axis);
    if (i < 0 || i >= Axes || !CanMoveLocked()) return;
    TModelMove move;
    for (int a = 0; a < Axes; ++a)
        move.Target[static_cast<size_t>(a)] = static_cast<int32_t>(std::lround(FPos[static_cast<size_t>(a)]));
    move.Target[static_cast<size_t>(i)] += Offset;
    FBuffer.push_back(move);
}

// The axes stay where they had got to, and new moves are taken again at once, unlike with
// SetStopFlag.
void ControllerModel::Stop() {
    std::lock_guard lock(FMutex);
    FBuffer.clear();
    FMoving = false;
    FCapturing = false;
    FHoming.fill(false);
}

void ControllerModel::SetStopFlag(bool On) {
    std::lock_guard lock(FMutex);
    FStopFlag = On;
    // The moves are dropped, not paused: clearing the flag later lets new ones in but does not
    // resume the old.
    if (On) {
        FBuffer.clear();
        FMoving = false;
    }
}

bool ControllerModel::StopFlag() const {
    std::lock_guard lock(FMutex);
    return FStopFlag;
}

// Homing axes step first, then the time is spent on the buffered moves.
void ControllerModel::MoveLocked(double Milliseconds) {
    for (int i = 0; i < Axes; ++i) {
        if (!FHoming[static_cast<size_t>(i)]) continue;
        double& p = FPos[static_cast<size_t>(i)];
        const double step = FHomeFeed * Milliseconds / 1000.0;
        // At 2000 counts per second a 5 ms step is 10 counts, so an axis at -25 goes to -15, -5
        // and then 0. The last step sets exactly 0, which is why the comparison below can be
        // exact.
        p = std::fabs(p) <= step ? 0 : p - std::copysign(step, p);
        if (p == 0) FHoming[static_cast<size_t>(i)] = false;
    }
    double budget = Milliseconds;
    // Time left over when a move ends goes to the next one. At 1000 counts per second a move of 2
    // counts uses 2 of 5 ms, and its successor gets the other 3.
    while (budget > 0) {
        if (!FMoving) {
            if (FBuffer.empty()) return;
            FCurrent = FBuffer.front();
            FBuffer.pop_front();
            FStart = FPos;
            double sq = 0;
            for (int a = 0; a < Axes; ++a) {
                const double d = FCurrent.Target[static_cast<size_t>(a)] - FStart[static_cast<size_t>(a)];
                sq += d * d;
            }
            // A given length sets how long the move takes, while the position still runs straight
            // from start to target.
            FLength = FCurrent.Length >= 0 ? FCurrent.Length : std::sqrt(sq);
            FDone = 0;
            FMoving = true;
            FCapturing = FCurrent.Capture;
            if (FCapturing) {
                FPulses = 0;
                FCaptureStart = FStart[static_cast<size_t>(FCaptureAxis)];
                // Decided once at the start, so that the pulse positions are laid out from the
                // start point in the direction of travel.
                FCaptureSign = FCurrent.Target[static_cast<size_t>(FCaptureAxis)] >= FCaptureStart ? 1 : -1;
            }
        }
        // Feed and override are read in every step, so a change acts on the move already running.
        // At a feed of 1000 and an override of 50 the move goes at 500; rapid moves ignore the
        // override.
        const double feed = FOverrideApplies ? FFeed * FComms[5] / 100.0 : FFeed;
        // The floor of 1 count per second keeps the division below from dividing by zero, and lets
        // a move creep on at an override of 0.
        const double speed = std::max(1.0, FCurrent.Rapid ? FRapidFeed : feed);
        const double left = FLength - FDone;
        const double can = speed * budget / 1000.0;
        const double go = std::min(left, can);
        FDone += go;
        budget -= go / speed * 1000.0;
        // A move without length counts as complete at once and uses no time.
        const double t = FLength > 0 ? FDone / FLength : 1.0;
        const double zBefore = FPos[2];
        for (int a = 0; a < Axes; ++a) {
            const size_t ai = static_cast<size_t>(a);
            FPos[ai] = FStart[ai] + (FCurrent.Target[ai] - FStart[ai]) * t;
        }
        // Must come before the end of the move is handled, which clears FCapturing; otherwise the
        // pulses of the last stretch would be lost.
        if (FCapturing) PulseCaptureLocked();
        // The probe: a Z move down past the trigger height stops there and latches.
        if (FComms[81] == 2 && FPos[2] < zBefore && FPos[2] <= FProbeTrigger) {
            // The step may have carried Z below the trigger height, so it is set back to it before
            // the height is latched.
            FPos[2] = FProbeTrigger;
            FComms[81] = 0;
            SetCommsLocked(80, FProbeTrigger, true);
            // The probed move ends here with everything queued behind it, and does not count among
            // the tagged moves done even if it has a MoveID.
            FMoving = false;
            FBuffer.clear();
            return;
        }
        if (FDone < FLength) return;
        FMoving = false;
        FCapturing = false;
        if (FCurrent.MoveID != 0) ++FTaggedDone;
    }
}

uint64_t ControllerModel::TaggedMovesDone() const {
    std::lock_guard lock(FMutex);
    return FTaggedDone;
}

void ControllerModel::SetCaptureSink(TCaptureSink Sink) {
    std::lock_guard lock(FMutex);
    FCaptureSink = std::move(Sink);
}

int ControllerModel::CapturePulses() const {
    std::lock_guard lock(FMutex);
    return FPulses;
}

// Takes the axis number from location 61 and the signed distance from location 62. If the axis is
// invalid or moves are not being taken, no move is queued, although the M code still counts as
// done.
void ControllerModel::StartCaptureLocked() {
    const int axis = AxisIndex(static_cast<int>(std::lround(FComms[61])));
    if (axis < 0 || axis >= Axes || !CanMoveLocked()) return;
    FCaptureAxis = axis;
    TModelMove move;
    // From where the last queued move ends, or from here.
    const TModelMove* last = !FBuffer.empty() ? &FBuffer.back() : FMoving ? &FCurrent : nullptr;
    for (size_t a = 0; a < Axes; ++a)
        move.Target[a] = last ? last->Target[a] : static_cast<int32_t>(std::lround(FPos[a]));
    move.Target[static_cast<size_t>(axis)] += static_cast<int32_t>(std::lround(FComms[62]));
    move.Capture = true;
    FBuffer.push_back(move);
}

// One pulse as the move starts and one for every ten counts after, each with the position it was
// taken at.
void ControllerModel::PulseCaptureLocked() {
    const size_t ai = static_cast<size_t>(FCaptureAxis);
    const double travelled = std::fabs(FPos[ai] - FCaptureStart);
    // After 25 counts of travel, pulses 0, 1 and 2 have been given, at 0, 10 and 20 counts. A long
    // step gives several at once. The small allowance keeps rounding from delaying a pulse that
    // falls exactly on a multiple of ten.
    for (; FPulses * 10.0 <= travelled + 1e-9; ++FPulses) {
        // Without a sink the pulses are still counted, so CapturePulses stays right.
        if (!FCaptureSink) continue;
        std::array<double, Axes> at = FPos;
        // The capture axis gets the exact count of this pulse; the other axes have the position at
        // the end of the step.
        at[ai] = FCaptureStart + FCaptureSign * 10.0 * FPulses;
        FCaptureSink(at);
    }
}

// ---- The machine around the controller -------------------------------------------------------------------

void ControllerModel::SetEStopZeroMeansActive(bool Value) {
    std::lock_guard lock(FMutex);
    // Read in the old sense before the switch, so that the stop state survives it. A 1 meaning "no
    // stop" becomes 0 when the sense changes to "not 0 is active".
    const bool active = FEStopZeroActive ? FComms[37] == 0 : FComms[37] != 0;
    FEStopZeroActive = Value;
    FComms[37] = (active == Value) ? 0 : 1;
}

void ControllerModel::SetEStop(bool Active) {
    std::lock_guard lock(FMutex);
    // Active and zero-means-active both true give 0, both false give 0 as well, and a mixed pair
    // gives 1.
    SetCommsLocked(37, (Active == FEStopZeroActive) ? 0 : 1, true);
    if (Active) {
        FBuffer.clear();
        FMoving = false;
    }
}

bool ControllerModel::EStop() const {
    std::lock_guard lock(FMutex);
    return FEStopZeroActive ? FComms[37] == 0 : FComms[37] != 0;
}

// This setter and those like it rely on SetComms or SetInput to take the mutex, so they must not
// hold it themselves.
void ControllerModel::SetGuardClosed(bool Closed) {
    SetComms(19, Closed ? 1 : 0);
}

void ControllerModel::SetStatusBits(uint8_t Bits) {
    SetComms(33, Bits);
}

void ControllerModel::SetAirPressure(bool Present) {
    SetInput(kAirInput, Present);
    SetComms(73, Present ? 1 : 0);
}

void ControllerModel::SetATCFitted(bool Fitted) {
    SetInput(kATCInput, Fitted);
}

void ControllerModel::SetCountsMultiplier(double Value) {
    SetComms(48, Value, false);
}

void ControllerModel::SetSecondLimits(bool On) {
    SetComms(49, On ? 1 : 0, false);
}

void ControllerModel::SetTCRemoved(bool Removed) {
    SetComms(70, Removed ? 1 : 0);
}

void ControllerModel::SetProbeTriggerHeight(double ZCount) {
    std::lock_guard lock(FMutex);
    FProbeTrigger = ZCount;
}

void ControllerModel::TriggerCapture(int N) {
    SetComms(60, N);
}

void ControllerModel::SetInput(int Bit, bool On) {
    std::lock_guard lock(FMutex);
    SetBit(FInputs, Bit, On);
}

bool ControllerModel::Input(int Bit) const {
    std::lock_guard lock(FMutex);
    return Bit >= 0 && Bit < 64 && (FInputs >> Bit & 1) != 0;
}

// Bank 1 holds inputs 16 to 31, so input 23 shows as bit 7 of it.
uint16_t ControllerModel::InputBank(int Bank) const {
    std::lock_guard lock(FMutex);
    return Bank >= 0 && Bank < 4 ? static_cast<uint16_t>(FInputs >> (16 * Bank)) : 0;
}

void ControllerModel::SetOutput(int Bit, bool On) {
    std::lock_guard lock(FMutex);
    // Both states are taken before the bit changes, so that the tests below see a real switch and
    // not a repeated write of the same value.
    const bool first = (FOutputs >> kReleaseFirst & 1) != 0, second = (FOutputs >> kReleaseSecond & 1) != 0;
    SetBit(FOutputs, Bit, On);
    const int pot = PotHereLocked();
    if (Bit == kReleaseSecond && On && !second && first && !FReleased) {
        FReleased = true;
        // The tool passes to the pot only if the spindle stands at an empty one. Anywhere else the
        // spindle opens but the tool stays recorded in it.
        if (pot >= 0 && FSpindleTool != 0 && FPots[static_cast<size_t>(pot)].Tool == 0) {
            FPots[static_cast<size_t>(pot)].Tool = FSpindleTool;
            FSpindleTool = 0;
        }
    } else if (Bit == kReleaseFirst && !On && first && !second && FReleased) {
        FReleased = false;
        // The spindle is empty here, so the swap moves the tool: with tool 3 in the pot, the
        // spindle gets 3 and the pot 0. At an empty pot nothing changes.
        if (pot >= 0 && FSpindleTool == 0) std::swap(FSpindleTool, FPots[static_cast<size_t>(pot)].Tool);
    }
}

// ---- Tool changer ----------------------------------------------------------------------------------------

int ControllerModel::PotHereLocked() const {
    // Compares X, Y and Z only. If two pots lie within reach, the one added first wins. The index
    // counts from 0, while PotTool takes pot numbers from 1.
    for (size_t i = 0; i < FPots.size(); ++i) {
        bool here = true;
        for (size_t a = 0; a < 3; ++a)
            here = here && std::fabs(FPos[a] - FPots[i].At[a]) <= 2;
        if (here) return static_cast<int>(i);
    }
    return -1;
}

void ControllerModel::AddPot(const std::array<double, 3>& Counts, int32_t Tool) {
    std::lock_guard lock(FMutex);
    FPots.push_back({Counts, Tool});
}

int32_t ControllerModel::PotTool(int Pot) const {
    std::lock_guard lock(FMutex);
    return Pot >= 1 && Pot <= static_cast<int>(FPots.size()) ? FPots[static_cast<size_t>(Pot - 1)].Tool : 0;
}

int32_t ControllerModel::SpindleTool() const {
    std::lock_guard lock(FMutex);
    return FSpindleTool;
}

void ControllerModel::SetSpindleTool(int32_t Tool) {
    std::lock_guard lock(FMutex);
    FSpindleTool = Tool;
}

bool ControllerModel::SpindleReleased() const {
    std::lock_guard lock(FMutex);
    return FReleased;
}

void ControllerModel::SetToolChangeNeverClears(bool On) {
    std::lock_guard lock(FMutex);
    FToolChangeStuck = On;
}

bool ControllerModel::Output(int Bit) const {
    std::lock_guard lock(FMutex);
    return Bit >= 0 && Bit < 64 && (FOutputs >> Bit & 1) != 0;
}

// ---- Faults ----------------------------------------------------------------------------------------------

void ControllerModel::SetSilent(bool On) {
    // Silence makes the variable reads of Get_NVLong and GetVr fail; time, moves and commands go
    // on inside the model.
    std::lock_guard lock(FMutex);
    FSilent = On;
}

bool ControllerModel::Silent() const {
    std::lock_guard lock(FMutex);
    return FSilent;
}

void ControllerModel::SetRefuseMoves(bool On) {
    std::lock_guard lock(FMutex);
    FRefuse = On;
}

bool ControllerModel::RefusesMoves() const {
    std::lock_guard lock(FMutex);
    return FRefuse;
}

void ControllerModel::SetLinkLost(bool On) {
    // A lost link also stops new moves and homing from being accepted, but moves already in the
    // buffer still run to their end.
    std::lock_guard lock(FMutex);
    FLost = On;
}

bool ControllerModel::LinkLost() const {
    std::lock_guard lock(FMutex);
    return FLost;
}

} // namespace peers
