// The laser scanner's machine over the real-machine link: the link's position, feed, move wait and
// homing, its controller's direct moves and capture, and the controller family the scanner adjusts
// its step scaling for.
#pragma once

#include "cam/ScanMachine.h"

#include <functional>

class TBasicController;
class TConvert;
class TMachLink;
class TRead_Machinedata_file;

class TLinkScanMachine : public IScanMachine {
public:
    // None is owned; all must outlive the scanner that uses this.
    TLinkScanMachine(TMachLink& Link, TConvert& Convert, TRead_Machinedata_file& MachData);

    // The family of a controller driver (sfOther for none).
    static TScanFamily FamilyOf(const TBasicController* Controller);
    // The Trio Ethernet and RS232 drivers are known; any other Trio driver recognises itself here.
    static inline std::function<bool(const TBasicController&)> IsTrioDriver;

    TScanFamily Family() const override;
    const TScanMachineData& MachData() const override;
    TScanPos ToMachine(const TScanPos& Program) const override;
    TScanPos ToProgram(const TScanPos& Machine) const override;
    TScanPos GetPosOnly() override;
    void SetFeed(int32_t CountsPerSecond) override;
    bool WaitMoveFinished() override;
    bool HasHomed() const override;
    bool Idle() override;
    bool GetStopFlag() override;
    void Stop() override;
    void ReleaseStop() override;
    void Linear(double X, double Y, double Z, double IV, int32_t MoveNo, bool Contour) override;
    void Rapid(double X, double Y, double Z, double IV, int32_t MoveNo, bool Contour) override;
    void SetupCapture(const std::string& FileName, int16_t Axis1, int32_t Distance1, int16_t Axis2,
                      int32_t Distance2) override;
    void WriteComms(int32_t Index, double Value) override;
    bool FFourthAxis() const override;
    double Get_ScaleFactor(int16_t Axis) override;

private:
    TBasicController* Controller() const;
    TMachLink& FLink;
    TConvert& FConvert;
    TRead_Machinedata_file& FDef;
    mutable TScanMachineData FData;
};
