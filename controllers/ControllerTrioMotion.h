// TControllerTrioMotion: the driver of a Trio Motion Coordinator over Ethernet (control type 100). It
// exchanges comms locations as TABLE cells, queues contouring moves for its move thread, commands jogs,
// relative moves, homing and stops as axis commands, polls the controller's event cell every 10 ms and
// reports idle axes by posting WM_USER+1 to the core. All its operations run on the user-interface
// thread.
#pragma once

#include "controllers/BasicController.h"
#include "controllers/TrioThread.h"

#include <array>
#include <memory>
#include <string>

namespace vcl {
class TTimer;
}

class TControllerTrioMotion : public TBasicController {
public:
    TControllerTrioMotion();
    ~TControllerTrioMotion() override;

    // ---- Overrides ---------------------------------------------------------------------------------
    void SetErrorNotify(EErrorNotify Value) override { FErrorNotify = std::move(Value); }
    void SetFeed(int32_t f) override;
    void SetSpeed(int32_t s) override;
    int32_t GetMFO() override;
    void SetMFO(int32_t newMFO) override;
    int32_t GetMSO() override;
    void SetMSO(int32_t newMSO) override;
    void ShowDebugScreen(bool Show) override;
    void SetCycleState(TCycleState NewCycleState) override;
    void DeInitialise(int32_t cp, int32_t br) override;
    bool Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) override;
    void WriteComms(uint8_t Index, double Value) override;
    double ReadComms(uint8_t index) override;
    std::string GetVersionInfo() override { return {}; }
    bool GetStopFlag() override;
    bool Safe() override;
    void Home(int32_t axisNo, int32_t homeType) override;
    void homeCompleted(int32_t axisNo) override;
    bool GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv) override;
    void Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void TurboOn(bool Yes) override;
    void LinearJog(int32_t axis, int32_t Value) override;
    void MoveRel(int32_t axisNo, int32_t Offset) override;
    void Stop() override;
    void Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void Arc(int32_t x, int32_t y, int32_t z, int32_t i, int32_t j, int32_t k, int32_t arcRadius,
             double angle, bool CanContourIt, int32_t plane, int32_t MoveID) override;
    void IdleNotify(void* Sender, bool Idle) override;
    bool Idle() override;
    uint16_t GetInputBank(int32_t Bank) override;
    void SetupCapture(const std::string& FileName, int16_t Axis1, int32_t Distance1, int16_t Axis2,
                      int32_t Distance2) override;
    bool AirPressured() override { return airPressure; }
    void StopJog() override;
    void ReleaseStop() override { stopped = false; }

    // ---- Further operations ------------------------------------------------------------------------
    void eventCheck(void* Sender);
    void WaitForEndOfMove();
    void LinearQuick(int32_t x, int32_t y, int32_t z, int32_t iv, bool rapid);
    bool NotAtSamePosition(int32_t x, int32_t y, int32_t z, int32_t iv);
    void ArcQuickXY(int32_t end1, int32_t end2, int32_t centre1, int32_t centre2, int32_t direction);
    void ArcQuickXZ(int32_t end1, int32_t end2, int32_t centre1, int32_t centre2, int32_t direction);
    void ArcQuickYZ(int32_t end1, int32_t end2, int32_t centre1, int32_t centre2, int32_t direction);
    void axPCMessage(void* Sender, const std::string& Message);
    // Runs Call with the control under the move thread's table lock (the debug window's reads too).
    bool WithControl(const std::function<bool(dev::ITrioPC& Control)>& Call);
    // True once the link was lost (the control's "Cannot open port" or a failed read-back).
    bool LinkLost() const { return FLinkLost; }

    // ---- Fields ------------------------------------------------------------------------------------
    std::unique_ptr<TTrioThread> trioControlThread;
    dev::ITrioPC* TrioController = nullptr;
    std::unique_ptr<vcl::TTimer> eventTimer;
    bool ShuttingDown = false;
    bool EStopFlag = true;
    bool SafeFlag = true;
    bool WasNotSafe = false;
    int32_t SpeedOverrideLast = 100, FeedOverrideLast = 100;
    bool airPressure = true;
    bool MoveJustSent = false;
    bool paused = false;
    bool stopped = false;
    int32_t movessent = 0;
    int32_t linearHeapCheck = 0;
    double oldLookAheadFactor = 1.0;
    double axisHomingSpeed = 0;
    std::array<int32_t, 4> AxesPositions{};
    std::string FCaptureFile;
    int16_t FAxis1 = 0, FAxis2 = 0;
    int32_t FDistance1 = 0, FDistance2 = 0;
    // The controller's address (the main INI's "Trio" "Controller Address" at creation).
    std::string ControllerAddress;

    // Bounds of the waits the controller may never end (program-clock milliseconds).
    static constexpr uint32_t OpenTimeoutMs = 2000;
    static constexpr uint32_t StartTimeoutMs = 15000;
    static constexpr uint32_t ReopenTimeoutMs = 10000;
    static constexpr uint32_t UpdateStartTimeoutMs = 60000;
    static constexpr uint32_t DisconnectTimeoutMs = 3000;
    static constexpr uint32_t EndOfMoveTimeoutMs = 600000;
    static constexpr uint32_t BacklogTimeoutMs = 60000;

private:
    enum class TWaitEnd { Done, TimedOut, Ended };
    // Waits until Done holds. With Messages the window messages are processed in 10 ms steps, and
    // Escape or a Stop end the wait too; a lost link always ends it.
    TWaitEnd WaitUntil(const std::function<bool()>& Done, uint32_t TimeoutMs, bool Messages,
                       uint32_t StepMs = 10);
    bool UpdateControllerProgram(int32_t Installed);
    void WriteSetUp();
    // Selects one axis and sets a parameter on it, as one unit under the table lock.
    bool SetAxisVariable(int32_t Axis, const std::string& Name, double Value);
    bool GetAxisVariable(int32_t Axis, const std::string& Name, double& Value);
    bool SelectAxis(int32_t Axis);
    bool AxesAtRest();
    bool FLinkLost = false;
    bool FInEventCheck = false;
};

// Puts the driver on control type 100.
void RegisterTrioEthernetDriver();
