// The machine as the laser scanner drives it: the real-machine link's position, feed and move wait,
// and its controller's direct moves and capture set-up. The control core implements it over its link;
// the scanner never sees the link's or the driver's own classes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The controller families the scanner can scan with.
enum class TScanFamily { sfNextStep52xx, sfNextStep56xx, sfTrio, sfOther };

// What the scanner reads of the machine definition.
struct TScanMachineData {
    double StepsPerMMX = 200, StepsPerMMY = 200, StepsPerMMIV = 200;
    double StepMultiplier = 1;                               // 1 to 20
    double MaxRateX = 5000;                                  // mm/min
    double XMin = -1e9, XMax = 1e9, YMin = -1e9, YMax = 1e9; // travel in machine co-ordinates, mm
    std::string MachineName;
};

using TScanPos = std::array<double, 4>; // X, Y, Z, IV

class IScanMachine {
public:
    virtual ~IScanMachine() = default;

    virtual TScanFamily Family() const = 0;
    virtual const TScanMachineData& MachData() const = 0;
    // Program co-ordinates (mm, degrees) to machine co-ordinates and back.
    virtual TScanPos ToMachine(const TScanPos& Program) const = 0;
    virtual TScanPos ToProgram(const TScanPos& Machine) const = 0;

    // ---- The machine link -----------------------------------------------------------------------------
    // Position in controller counts; 9999999 in all four when the driver cannot say.
    virtual TScanPos GetPosOnly() = 0;
    // Controller feed in counts per second.
    virtual void SetFeed(int32_t CountsPerSecond) = 0;
    // Waits with the message loop running until the controller is idle; false on Escape or Stop.
    virtual bool WaitMoveFinished() = 0;
    virtual bool HasHomed() const = 0;

    // ---- The controller -------------------------------------------------------------------------------
    virtual bool Idle() = 0;
    virtual bool GetStopFlag() = 0;
    virtual void Stop() = 0;
    virtual void ReleaseStop() = 0;
    // Absolute moves in counts; an IV below 0 means the angle |IV| reached going the negative way.
    virtual void Linear(double X, double Y, double Z, double IV, int32_t MoveNo, bool Contour) = 0;
    virtual void Rapid(double X, double Y, double Z, double IV, int32_t MoveNo, bool Contour) = 0;
    virtual void SetupCapture(const std::string& FileName, int16_t Axis1, int32_t Distance1, int16_t Axis2,
                              int32_t Distance2) = 0;
    virtual void WriteComms(int32_t Index, double Value) = 0;
    virtual bool FFourthAxis() const = 0;
    // The NextStep drivers' scale factor of axis 0 (X) or 1 (Y); 0 where the driver has none.
    virtual double Get_ScaleFactor(int16_t Axis) = 0;
};
