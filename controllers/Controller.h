// The serial Mint drivers: TController (control type 5 and every unknown type), TControllerNewComms
// (type 0) and TControllerNewCommsNewChip (type 6), each over its protocol thread.
#pragma once

#include "controllers/BasicController.h"

#include <memory>

class TLowLevel;

class TController : public TBasicController {
public:
    TController();
    ~TController() override;

    std::unique_ptr<TLowLevel> LowLevel;

    void SetErrorNotify(EErrorNotify Value) override;
    void SetPollingDelay(int32_t NewPollingDelay) override;
    void SetFeed(int32_t f) override;
    void SetSpeed(int32_t s) override;
    int32_t GetMFO() override;
    void SetMFO(int32_t newMFO) override;
    int32_t GetMSO() override;
    void SetMSO(int32_t newMSO) override;
    bool Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) override;
    void WriteComms(uint8_t Index, double Value) override;
    // 9e9 when the controller did not answer.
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
    // Arcs in the XY plane only: the controller's arc has no Z and no fourth axis.
    void Arc(int32_t x, int32_t y, int32_t z, int32_t i, int32_t j, int32_t k, int32_t arcRadius,
             double arcAngle, bool CanContour, int32_t WhichPlane, int32_t MoveID) override;
    void IdleNotify(void* Sender, bool Idle) override;
    bool Idle() override;
    bool GetInput(int32_t id) override;
    void SetOutput(int32_t id, const std::string& state) override;

    bool InstructControl(int32_t axisNo, const std::string& data, const std::string& command);
    bool MoveControl(int32_t axisNo, const std::string& data, const std::string& command);

protected:
    enum class TGeneration { Old, NewComms, NewChip };
    explicit TController(TGeneration Generation);

private:
    // Refuses a move the controller would make without one of its axes; true when refused.
    bool RefuseMove(const std::string& Why);
    bool FourthAxisMoves(int32_t iv);
    TGeneration FGeneration;
    int32_t FLastZ = 9999999;
    int32_t FLastIV = 9999999;
};

class TControllerNewComms : public TController {
public:
    TControllerNewComms() : TController(TGeneration::NewComms) {}
};

class TControllerNewCommsNewChip : public TController {
public:
    TControllerNewCommsNewChip() : TController(TGeneration::NewChip) {}
};

// Puts the three drivers on their control-type rows (0, 5, 6 and the rows no family has taken) and
// the Mint program check on the machine link.
void RegisterMintSerialDrivers();
