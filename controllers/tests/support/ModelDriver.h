// A controller driver over the simulated controller program: it speaks to the model as a transport
// would, runs a protocol thread that hands the moves over under the shared lock, and reports through
// the real path: WM_USER (move pending), WM_USER+1 (idle) and WM_USER+4 (link lost) posted to the core,
// emergency stop, tool-changer and error events synchronised onto the user-interface thread.
#pragma once

#include "controllers/BasicController.h"
#include "controllers/CommsLocations.h"
#include "peers/controller/ControllerModel.h"
#include "platform/app/Thread.h"
#include "platform/app/Waits.h"

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace cvtest {

class ModelDriver : public TBasicController {
public:
    explicit ModelDriver(peers::ControllerModel& Model,
                         TControllerFamily Family = TControllerFamily::MintActiveX912);
    ~ModelDriver() override;

    // Puts a ModelDriver over Model on a control-type row of the driver table; Last is the newest.
    static void Install(int32_t Row, peers::ControllerModel& Model,
                        TControllerFamily Family = TControllerFamily::MintActiveX912);
    static void Uninstall(int32_t Row);
    static inline ModelDriver* Last = nullptr;

    peers::ControllerModel& Model;
    TControllerFamily Family;
    // What the link asked of the driver (user-interface thread only).
    std::vector<std::pair<int, double>> Writes; // comms writes, location 1 included
    std::vector<peers::TModelMove> Moves;
    std::vector<uint64_t> MoveTimes; // the program clock when each move was handed over
    struct TOutputChange {
        int32_t Bit;
        bool On;
        uint64_t At; // the program clock
    };
    std::vector<TOutputChange> OutputChanges;
    int32_t FeedrateMode = 0;
    std::vector<double> ArcAngles;
    std::vector<int32_t> Feeds;
    int Stops = 0;
    std::vector<std::pair<int32_t, int32_t>> Homes; // axis, style
    bool ShowDebugAsked = false;

    void SetErrorNotify(EErrorNotify Value) override { FErrorNotify = std::move(Value); }
    void ShowDebugScreen(bool Show) override;
    bool Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) override;
    void DeInitialise(int32_t cp, int32_t br) override;
    int32_t GetFeed() override { return currentFeed; }
    void SetFeed(int32_t f) override;
    void SetSpeed(int32_t s) override { currentSpeed = s; }
    void WriteComms(uint8_t Index, double Value) override;
    double ReadComms(uint8_t index) override;
    std::string GetVersionInfo() override { return "Simulated controller 1.0"; }
    bool GetStopFlag() override;
    bool Safe() override;
    void Home(int32_t axisNo, int32_t homeType) override;
    bool GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv) override;
    void Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void Arc(int32_t x, int32_t y, int32_t z, int32_t i, int32_t j, int32_t k, int32_t arcRadius,
             double arcAngle, bool CanContour, int32_t WhichPlane, int32_t MoveID) override;
    void LinearJog(int32_t axis, int32_t Value) override;
    void MoveRel(int32_t axisNo, int32_t Offset) override;
    void Stop() override;
    void StopJog() override { Model.Stop(); }
    void SendZHome() override { Model.Home(2); }
    bool Idle() override;
    bool GetInputBit(int32_t WhichBit) override { return Model.Input(WhichBit); }
    uint16_t GetInputBank(int32_t Bank) override { return Model.InputBank(Bank); }
    void SetOutputBit(int32_t OutputBit, bool OutputOn) override {
        OutputChanges.push_back({OutputBit, OutputOn, vcl::GetTickCount64()});
        Model.SetOutput(OutputBit, OutputOn);
    }
    int32_t GetFeedrateMode() override { return FeedrateMode; }
    void SetFeedrateMode(int32_t Value) override { FeedrateMode = Value; }
    bool GetOutputBit(int32_t OutputBit) override { return Model.Output(OutputBit); }
    void SetNVLocation(int32_t Location, int32_t Value) override { Model.SetNV(Location, Value); }
    bool AirPressured() override { return Model.Comms(clAirPressure) != 0; }

private:
    class TProtocolThread;
    friend class TProtocolThread;
    void Queue(const peers::TModelMove& Move);
    // Protocol thread side: one round of hand-over and reports; false once the link is lost.
    void ProtocolRound(TProtocolThread& Thread);
    void StopThread();

    std::unique_ptr<TProtocolThread> FThread;
    vcl::TMultiReadExclusiveWriteSynchronizer FLock; // guards the hand-over fields below
    std::deque<peers::TModelMove> FOutbox;
    bool FWasIdle = true;
    bool FLostPosted = false;
};

} // namespace cvtest
