// The drivers of the older Mint controllers over the older editions of the Mint controller control:
// control type 1 (the NextMove PCI card, edition 5023, with its start-up window "Mint Splash"), type 7
// (NextStep 5035 / NextMove ES, edition 5023) and type 8 (NextStep 51xx, edition 5118). They follow
// TNextMove's design; TOlderNextMove holds the three as one family with their differences by type.
//
// Every wait ends: the buffer-space wait of type 1 and the position reads of types 7 and 8 give up on
// Stop, Escape, an emergency stop or their bound, with an error and no finished report.
#pragma once

#include "controllers/MintActiveX.h"

#include <memory>
#include <string>
#include <vector>

// The start-up window of type 1 as the driver sees it; the window is TMintSplash (MintSplash.cpp).
class IMintSplash {
public:
    virtual ~IMintSplash() = default;
    virtual void SetStep(const std::string& Step) = 0;
    virtual std::string Step() const = 0;
};
// Makes and shows the window, or null where no windows can be shown.
std::unique_ptr<IMintSplash> NewMintSplash();

class TOlderNextMove : public TMintActiveXDriver {
public:
    explicit TOlderNextMove(int32_t ControlType);
    ~TOlderNextMove() override;

    // Position reads of types 7 and 8 before a move gives up.
    static constexpr int PositionReadTries = 20;
    // Free places type 1 keeps in the move buffer.
    static constexpr int32_t BufferReserve = 3;

    const int32_t Type;
    std::unique_ptr<IMintSplash> MintSplash;      // type 1
    std::unique_ptr<IDebugLogWindow> OwnDebugWin; // types 7 and 8
    // The steps the splash window showed, in order (type 1).
    std::vector<std::string> SplashSteps;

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
    std::string GetVersionInfo() override;
    bool GetStopFlag() override;
    bool Safe() override;
    void Home(int32_t axisNo, int32_t homeType) override;
    bool GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv) override;
    void Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void TurboOn(bool Yes) override;
    void LinearJog(int32_t axis, int32_t Value) override;
    void MoveRel(int32_t axisNo, int32_t Offset) override;
    void Stop() override;
    void Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void Arc(int32_t x, int32_t y, int32_t z, int32_t i, int32_t j, int32_t k, int32_t arcRadius,
             double arcAngle, bool CanContour, int32_t WhichPlane, int32_t MoveID) override;
    void IdleNotify(void* Sender, bool Idle) override;
    bool Idle() override;
    bool GetInput(int32_t id) override;
    uint16_t GetInputBank(int32_t Bank) override;

    void DriveEnable(bool Enable);
    void AxisIdleEventHandler(void* Sender, int32_t AxisPattern);
    void DPREvent(void* Sender, int32_t nCode);
    void ResetCurrentRotaryPos();
    // 1: the target differs from the position; 0: already there; -1: the position could not be read
    // (already reported).
    int NotAtSamePosition(int32_t x, int32_t y, int32_t z, int32_t iv);
    void AddDebug(const std::string& Line);

protected:
    void Log(const std::string& Line) override { AddDebug(Line); }
    const char* WaitEndReason() override;

private:
    int32_t Tolerance() const { return Type == 8 ? 3 : Type == 7 ? 1 : 0; }
    int32_t AxisCount() const { return Type == 7 && FFourthAxis ? 4 : 3; }
    void BuildAxisArrays();
    std::vector<int16_t> SingleAxes() const; // 0, 1, 2 (and 3 for type 7 with a fourth axis)
    bool OpenSerial(int32_t Port, int32_t Baud, bool Open);
    bool InitialisePCI();
    bool InitialiseSerial(int32_t cp, int32_t br);
    bool FindController(int32_t cp, int32_t br);
    bool CloseAndFail(int32_t br);
    void ShowStep(const std::string& Step);
    void LinearQuick(int32_t x, int32_t y, int32_t z, int32_t iv);
    bool StartLoaded(const std::vector<int16_t>& Axes);
};

class TControllerNextMove : public TOlderNextMove {
public:
    TControllerNextMove() : TOlderNextMove(1) {}
};
class TControllerNextMoveES : public TOlderNextMove {
public:
    TControllerNextMoveES() : TOlderNextMove(7) {}
};
class TControllerNextStep : public TOlderNextMove {
public:
    TControllerNextStep() : TOlderNextMove(8) {}
};

// Puts the three drivers on control-type rows 1, 7 and 8.
void RegisterOlderNextMoveDrivers();
