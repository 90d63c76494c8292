// ControllerModel: the program running on a simulated motion controller, shared by every family's
// simulator: the comms locations with their command handshake, the NV and VR variables, four axes with
// a move buffer, homing, stop, probing, capture, the machine's inputs and outputs, and switches for the
// faults a real link shows. Each transport reports its changed locations its own way from ChangedQueue.
//
// Thread-safe: a transport thread and a test may call it at once. Times are program-clock milliseconds:
// either the model follows the program clock (Tick) or a test steps it (Advance).
#pragma once

#include "core/ControllerTypes.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace peers {

// One move as the controller's buffer holds it; positions in counts, feed in counts per second.
struct TModelMove {
    std::array<int32_t, 4> Target{}; // X, Y, Z, IV
    bool Rapid = false;
    int32_t MoveID = 0;
    double Length = -1;   // path length in counts; below 0 the straight line to the target
    bool Contour = false; // the host may blend it with the next move
    bool Capture = false; // the scanner's capture move: pulses the capture sink
};

class ControllerModel : public IMintNVReader, public ITrioVrReader {
public:
    static constexpr int Locations = 256, NVs = 34, VRs = 20, Axes = 4;

    ControllerModel();

    // ---- Clock ------------------------------------------------------------------------------------
    // True (default): Tick catches up with the program clock. False: only Advance moves time.
    void SetProgramClock(bool On);
    void Tick();
    void Advance(uint32_t Milliseconds);
    uint64_t Now() const;

    // ---- Comms locations --------------------------------------------------------------------------
    double Comms(int Location) const;
    // The Mint controls' single-precision view.
    float CommsSingle(int Location) const;
    // A host write. Writing n (not 0) into location 1 starts command n; it acts after its latency
    // and location 1 returns to 0.
    void WriteComms(int Location, double Value);
    // A change made by the controller itself; queued for the transport unless Report is false.
    void SetComms(int Location, double Value, bool Report = true);
    // The changed locations, oldest first, emptied by the call.
    std::vector<int> TakeChanged();

    // Latencies of the commands (7 tool, 18 M code, 20, 36, 72); an M code may have its own.
    void SetCommandLatency(int Location, uint32_t Milliseconds);
    void SetMCodeLatency(int MCode, uint32_t Milliseconds);
    // M codes carried out so far, in order.
    std::vector<int> MCodesDone() const;
    bool SpindleOn() const;
    bool DrivesEnabled() const;
    int AxisCount() const;

    // ---- NV and VR variables ----------------------------------------------------------------------
    int32_t NV(int Index) const;
    void SetNV(int Index, int32_t Value);
    double VR(int Index) const;
    void SetVR(int Index, double Value);
    // Machine type and serial number in NV 5, 6 and 7..15 ("H00000/000" form) and VR 2, 10..19.
    void SetIdentity(TMachineID Id, const std::string& Serial);
    bool Get_NVLong(int32_t Index, int32_t& Value) override;
    bool GetVr(int32_t Index, double& Value) override;

    // ---- Axes -------------------------------------------------------------------------------------
    void SetBufferSize(int Moves);
    void SetFeed(double CountsPerSecond);
    double Feed() const;
    void SetRapidFeed(double CountsPerSecond);
    // On: a feed move goes at its feed times the feed override of location 5 (per cent), as the
    // serial controllers' knob scales it. Off (default): at its feed whatever the override shows.
    void SetFeedOverrideApplies(bool On);
    // False when the buffer is full or moves are refused.
    bool QueueMove(const TModelMove& Move);
    // Every move the buffer has taken, in order (the last 100000).
    std::vector<TModelMove> MovesTaken() const;
    void ClearMovesTaken();
    int Queued() const; // moves waiting behind the running one
    bool Idle() const;  // nothing running, nothing queued, no homing
    std::array<double, Axes> Position() const;
    // Moves with a MoveID other than 0 run to their end so far.
    uint64_t TaggedMovesDone() const;
    // What the running move has still to go on each axis, in counts; 0 at rest.
    std::array<double, Axes> Remaining() const;
    void SetPosition(const std::array<double, Axes>& Counts);
    // Homes an axis (0, 1, 2, 13) to count 0 at the homing feed.
    void Home(int Axis);
    void SetHomeFeed(double CountsPerSecond);
    // A relative move of one axis; a jog toward a target count.
    void MoveRel(int Axis, int32_t Offset);
    // Ends every motion and empties the buffer.
    void Stop();
    // The stop input (a stop button held): moves are not taken while it is set.
    void SetStopFlag(bool On);
    bool StopFlag() const;

    // ---- The machine around the controller --------------------------------------------------------
    // Location 37's sense: Mint controls read 0 as an emergency stop, Trio not 0.
    void SetEStopZeroMeansActive(bool Value);
    void SetEStop(bool Active);
    bool EStop() const;
    void SetGuardClosed(bool Closed);       // 19
    void SetStatusBits(uint8_t Bits);       // 33
    void SetAirPressure(bool Present);      // 73 and input 2
    void SetATCFitted(bool Fitted);         // input 23
    void SetCountsMultiplier(double Value); // 48
    void SetSecondLimits(bool On);          // 49
    void SetTCRemoved(bool Removed);        // 70
    // Probing: while location 81 is 2 a Z move down to the trigger height stops there and latches
    // the Z count into 80.
    void SetProbeTriggerHeight(double ZCount);
    // A capture of number N is ready (60); the host acknowledges with 65 := 1.
    void TriggerCapture(int N);
    // The scanner's capture: once 61 to 64 are set, M code 45 (45 in 18, command 18) moves axis (61)
    // by (62) counts at the feed, pulsing the sink with the position as it starts and every ten counts.
    // The sink runs inside the model's lock: it must not call the model.
    using TCaptureSink = std::function<void(const std::array<double, 4>& Counts)>;
    void SetCaptureSink(TCaptureSink Sink);
    int CapturePulses() const; // pulses of the last capture move
    // Inputs and outputs by bit; a bank holds 16 bits.
    void SetInput(int Bit, bool On);
    bool Input(int Bit) const;
    uint16_t InputBank(int Bank) const;
    void SetOutput(int Bit, bool On);
    bool Output(int Bit) const;

    // ---- Tool changer -----------------------------------------------------------------------------
    // Pot n (from 1) at a position in counts (X, Y and the spindle's Z when clamped in it) holding a
    // tool (0: empty). The spindle lets its tool go when output 5 and then output 2 switch on, and
    // clamps when output 2 and then output 5 switch off; it leaves or takes a tool only at a pot's
    // position and height (within two counts).
    void AddPot(const std::array<double, 3>& Counts, int32_t Tool);
    int32_t PotTool(int Pot) const;
    int32_t SpindleTool() const;
    void SetSpindleTool(int32_t Tool);
    bool SpindleReleased() const;
    // The tool-change command (location 7) is taken but location 1 never returns to 0.
    void SetToolChangeNeverClears(bool On);

    // ---- Faults -----------------------------------------------------------------------------------
    void SetSilent(bool On); // the controller answers nothing (the transport cannot connect)
    bool Silent() const;
    void SetRefuseMoves(bool On);
    bool RefusesMoves() const;
    void SetLinkLost(bool On); // the link breaks while connected
    bool LinkLost() const;

private:
    struct TCommand {
        int Number;
        uint64_t Due;
    };
    void AdvanceLocked(uint64_t Milliseconds);
    void RunCommandsLocked();
    void MoveLocked(double Milliseconds);
    void SetCommsLocked(int Location, double Value, bool Report);
    uint32_t LatencyLocked(int Number) const;
    bool CanMoveLocked() const;

    mutable std::mutex FMutex;
    bool FProgramClock = true;
    uint64_t FNow = 0, FLastTick = 0;
    std::array<double, Locations> FComms{};
    std::array<int32_t, NVs> FNV{};
    std::array<double, VRs> FVR{};
    std::deque<int> FChanged;
    std::deque<TCommand> FCommands;
    std::map<int, uint32_t> FCommandLatency, FMCodeLatency;
    std::vector<int> FMCodesDone;
    bool FSpindleOn = false, FDrivesEnabled = true;
    int FAxisCount = 3;

    int FBufferSize = 4;
    std::deque<TModelMove> FBuffer;
    std::vector<TModelMove> FTaken;
    bool FMoving = false;
    TModelMove FCurrent;
    std::array<double, Axes> FStart{}, FPos{};
    double FDone = 0, FLength = 0; // counts along the running move
    double FFeed = 1000, FRapidFeed = 10000, FHomeFeed = 2000;
    bool FOverrideApplies = false;
    std::array<bool, Axes> FHoming{};
    bool FStopFlag = false;
    uint64_t FTaggedDone = 0;

    bool FEStopZeroActive = true;
    double FProbeTrigger = -1e18;
    uint64_t FInputs = 0, FOutputs = 0;
    bool FSilent = false, FRefuse = false, FLost = false;

    struct TPot {
        std::array<double, 3> At{};
        int32_t Tool = 0;
    };
    int PotHereLocked() const; // index of the pot the spindle is at, -1 for none
    std::vector<TPot> FPots;
    int32_t FSpindleTool = 0;
    bool FReleased = false, FToolChangeStuck = false;

    void StartCaptureLocked();
    void PulseCaptureLocked();
    TCaptureSink FCaptureSink;
    bool FCapturing = false;
    int FCaptureAxis = 0, FPulses = 0;
    double FCaptureStart = 0, FCaptureSign = 1;
};

} // namespace peers
