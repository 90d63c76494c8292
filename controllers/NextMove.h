// TNextMove: the run-time driver of the current Mint controllers, reached through the Mint controller
// control (dev::IMintController): moves and their buffering, the finished report, positions, feed and
// spindle overrides, emergency stop and guard, inputs and outputs, the controller program's events, the
// fourth axis and position capture. The model drivers of control types 9 to 12 (NextStepModels) add
// the start-up and shut-down.
//
// A control call that fails stands for the control's exception. A failed read (or state write) is a
// lost link: MajorError is set and WM_USER+4 posted once. A failed motion call is a refused move: it is
// reported as an error and never as finished. Before a move is queued the driver waits for a free place
// in the controller's move buffer; Stop, Escape, an emergency stop, a lost link or a controller that no
// longer drains its buffer end the wait with an error.
#pragma once

#include "controllers/MintActiveX.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TNextMove : public TMintActiveXDriver {
public:
    TNextMove();
    ~TNextMove() override;

    // ---- Fields, in declaration order ----------------------------------------------------------
    bool FSpeedPotFitted = false, FFeedPotFitted = false;
    int32_t LastX = 0, LastY = 0, LastZ = 0, LastIV = 0;
    std::string FCaptureFile;
    int16_t FAxis1 = 0, FAxis2 = 0;
    int32_t FDistance1 = 0, FDistance2 = 0;
    std::function<void(void* Sender, int32_t Number)> FOnReadScans;
    bool UsingUSB = false;
    bool CapturePositions = false;
    int32_t MoveBufferSize = 201;
    bool Version55xx = false;

    // ---- Virtual operations ----------------------------------------------------------------------
    void SetFeed(int32_t f) override;
    void SetSpeed(int32_t s) override;
    int32_t GetMFO() override;
    void SetMFO(int32_t newMFO) override;
    int32_t GetMSO() override;
    void SetMSO(int32_t newMSO) override;
    void SetCycleState(TCycleState NewCycleState) override;
    int32_t GetFeedrateMode() override;
    void SetFeedrateMode(int32_t Value) override;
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
    void SetOutput(int32_t id, const std::string& state) override;
    void SendZHome() override;
    void SetupCapture(const std::string& FileName, int16_t Axis1, int32_t Distance1, int16_t Axis2,
                      int32_t Distance2) override;
    void SetOutputBit(int32_t OutputBit, bool OutputOn) override;
    bool GetOutputBit(int32_t OutputBit) override;
    bool GetInputBit(int32_t WhichBit) override;
    void SetNVLocation(int32_t Location, int32_t Value) override;

    // ---- Further operations ----------------------------------------------------------------------
    void DriveEnable(bool Enable);
    void SetNumberOfAxes();
    void LinearQuick(int32_t x, int32_t y, int32_t z, int32_t iv);
    void ArcQuickXY(int32_t x, int32_t y, double A);
    void ArcQuickXZ(int32_t x, int32_t z, double A);
    void ArcQuickYZ(int32_t y, int32_t z, double A);
    bool NotAtSamePosition(int32_t x, int32_t y, int32_t z, int32_t iv);
    void ResetCurrentRotaryPos();
    void ReadCaptureData(int32_t Number);
    void AxisIdleEventHandler(void* Sender, int32_t AxisPattern);
    void DPREvent(void* Sender, int32_t nCode);

    // The axis arrays for three axes or four (with the fourth axis) and LastAxisID.
    void BuildAxisArrays();

    // ---- Properties ------------------------------------------------------------------------------
    bool SpeedPotFitted() const { return FSpeedPotFitted; }
    bool FeedPotFitted() const { return FFeedPotFitted; }
    std::function<void(void* Sender, int32_t Number)>& OnReadScans() { return FOnReadScans; }

protected:
    std::vector<int16_t> AxesUpTo(int32_t Last) const;

private:
    void SendArc(int16_t Axis1, int16_t Axis2, int32_t c1, int32_t c2, double A, const char* Name);
    // The demand positions of the axes in use; false (the link lost) when the control fails.
    bool ReadDemand(double (&Counts)[4]);
    // The last commanded position becomes the demand position.
    void RecaptureLast();
};
