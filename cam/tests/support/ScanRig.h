// The laser scanner's test rig: the simulated controller behind the scan interface (as a Trio or a
// NextStep), running on its own thread, and the simulated analogue card it clocks. Every poll of the
// scanner (the card's status, the machine's idle state) first brings the controller up to the program
// clock, so what the scanner sees at a given program time does not depend on when the ticker thread ran.
#pragma once

#include "cam/ScanMachine.h"
#include "peers/analogcard/AnalogCardSim.h"
#include "peers/controller/ControllerModel.h"

#include <atomic>
#include <thread>

namespace cvtest {

// The card as the rig wires it: its status poll first lets the controller catch up with the program clock.
class PolledCard : public peers::AnalogCardSim {
public:
    explicit PolledCard(peers::ControllerModel& Model) : FModel(Model) {}
    int32_t cbGetStatus(int32_t BoardNum, int16_t& Status, int32_t& CurCount, int32_t& CurIndex,
                        int32_t FunctionType) override {
        FModel.Tick();
        return AnalogCardSim::cbGetStatus(BoardNum, Status, CurCount, CurIndex, FunctionType);
    }

private:
    peers::ControllerModel& FModel;
};

class ModelScanMachine : public IScanMachine {
public:
    explicit ModelScanMachine(TScanFamily Family);
    ~ModelScanMachine() override;

    peers::ControllerModel Model;
    PolledCard Card{Model};
    TScanMachineData Data;
    TScanFamily Kind;
    double ScaleFactor = 1;
    bool FourthAxis = true;
    // Whether the controller's capture clocks the card.
    void ConnectCard(bool On);

    TScanFamily Family() const override { return Kind; }
    const TScanMachineData& MachData() const override { return Data; }
    TScanPos ToMachine(const TScanPos& Program) const override { return Program; }
    TScanPos ToProgram(const TScanPos& Machine) const override { return Machine; }
    TScanPos GetPosOnly() override;
    void SetFeed(int32_t CountsPerSecond) override;
    bool WaitMoveFinished() override;
    bool HasHomed() const override { return true; }
    bool Idle() override {
        Model.Tick();
        return Model.Idle();
    }
    bool GetStopFlag() override { return Model.StopFlag(); }
    void Stop() override { Model.Stop(); }
    void ReleaseStop() override {}
    void Linear(double X, double Y, double Z, double IV, int32_t MoveNo, bool Contour) override;
    void Rapid(double X, double Y, double Z, double IV, int32_t MoveNo, bool Contour) override;
    void SetupCapture(const std::string& FileName, int16_t Axis1, int32_t Distance1, int16_t Axis2,
                      int32_t Distance2) override;
    void WriteComms(int32_t Index, double Value) override;
    bool FFourthAxis() const override { return FourthAxis; }
    double Get_ScaleFactor(int16_t) override { return ScaleFactor; }

private:
    void Move(double X, double Y, double Z, double IV, bool Rapid);
    std::atomic<bool> FRun{true};
    std::thread FTicker;
};

} // namespace cvtest
