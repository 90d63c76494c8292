// SimMintController: the Mint controller control over a simulated controller program. It answers on
// the USB node or the serial port and rate of its scenario, reports the scenario's firmware identity,
// accepts program and firmware files that exist, queues moves in the model's buffer of set size
// (refusing a vector move when it is full), records every call it receives, raises the axis-idle event
// when the axes come to rest and one DPR event per location the model changed, and fails any named
// call on demand. Events are posted to the user-interface thread, so they arrive inside waits too.
#pragma once

#include "peers/controller/ControllerModel.h"
#include "platform/app/Messages.h"
#include "platform/devices/MintController.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vcl {
class TTimer;
}

namespace peers {

struct TMintScenario {
    bool USB = true;        // the controller answers on the USB link
    int32_t USBNode = -1;   // the node it answers on; -1 any
    int32_t SerialPort = 1; // the COM port it answers on over serial (0: none)
    int32_t SerialBaud = 57600;
    int32_t Build = 5300;
    int32_t ControllerType = 0;
    int32_t Platform = 5;
    int32_t MintStatus = 0;
    int16_t DecodeCPLD = 3, IOCPLD = 4;
    int32_t BufferSize = 201;
    int32_t Config = 1;
    double ScaleFactor = 400;
    float FeedOverride = 100;
    // The PCI card numbers the axes of its group commands (VectorA, DoGo) 1, 2, 3 for X, Y, Z.
    bool GroupAxesFromOne = false;
    // The controller keeps a program of its own, so that it runs without a download.
    bool ProgramResident = false;
};

class SimMintController : public dev::IMintController {
public:
    SimMintController(ControllerModel& Model, const TMintScenario& Scenario,
                      dev::TMintEdition Edition = dev::TMintEdition::e5852);
    ~SimMintController() override;

    // Registers a factory that makes SimMintControllers over Model with Scenario; Last is the newest.
    static void Install(ControllerModel& Model, const TMintScenario& Scenario);
    static void Uninstall();
    static inline SimMintController* Last = nullptr;

    ControllerModel& Model;
    TMintScenario Scenario;
    // Every call received, as "Name(arg,arg)" with numbers in the shortest form.
    std::vector<std::string> Calls;
    // Calls named here fail (the control's exception).
    std::set<std::string> Failing;
    // Outcome of the link calls: true while the controller behind the selected link answers.
    bool Linked() const { return FLinked; }
    bool ProgramRunning() const { return FRunning; }
    std::string Downloaded, Firmware;
    std::array<float, 2> Analogue{};
    float AuxEncoder = 0;
    float AuxDAC = 0;
    std::array<bool, 4> DrivesOn{};
    // The calls whose name starts with Prefix, in order.
    std::vector<std::string> CallsOf(const std::string& Prefix) const;
    // Looks at the model now: raises the due events.
    void Poll();

    dev::TMintEdition Edition() const override { return FEdition; }
    bool SetUSBControllerLink(int32_t Node) override;
    bool SetNextMoveSTLink(int32_t Node, int32_t Port, int32_t Baud, bool Open) override;
    bool SetNextMoveESLink(int32_t Node, int32_t Port, int32_t Baud, bool Open) override;
    bool SetNextMoveESBLink(int32_t Node, int32_t Port, int32_t Baud, bool Open) override;
    bool SetSerialBaud(int32_t ControllerPort, int32_t Baud) override;
    bool SetNullLink() override;
    bool SetVirtualControllerLink() override;
    bool AAABuild(int32_t& Build) override;
    bool ControllerType(int32_t& Type) override;
    bool Platform(int32_t& Value) override;
    bool Get_MintStatus(int32_t Index, int32_t& Value) override;
    bool GetCPLDInfo(int32_t Board, int16_t& DecodeCPLD, int16_t& IOCPLD,
                     std::array<int16_t, 3>& Asic) override;
    bool DoUpdateFirmware(const std::string& File) override;
    bool DoMintFileDownload(const std::string& File) override;
    bool DoMintRun() override;
    bool DoMintBreak() override;
    bool Get_MintRunning(bool& Running) override;
    bool Get_Comms(int32_t Location, float& Value) override;
    bool Set_Comms(int32_t Location, float Value) override;
    bool Get_NVLong(int32_t Index, int32_t& Value) override;
    bool Set_NVLong(int32_t Index, int32_t Value) override;
    bool VectorA(std::span<const int16_t> Axes, std::span<const float> Positions) override;
    bool CircleA(int16_t Axis1, int16_t Axis2, float Centre1, float Centre2, float Angle) override;
    bool Set_MoveA(int32_t Axis, float Target) override;
    bool Set_MoveR(int32_t Axis, float Distance) override;
    bool DoGo(std::span<const int16_t> Axes) override;
    bool DoStop(int32_t Axis) override;
    bool DoCancel(int32_t Axis) override;
    bool DoCancelAll() override;
    bool Set_Home(int32_t Axis, int32_t HomeType) override;
    bool Set_DriveEnable(int32_t Axis, bool On) override;
    bool Set_Suspend(int32_t Axis, bool On) override;
    bool Set_Feedrate(int32_t Axis, float CountsPerSecond) override;
    bool Get_FeedrateOverride(int32_t Axis, float& Percent) override;
    bool Get_FeedrateMode(int32_t Axis, int32_t& Mode) override;
    bool Set_FeedrateMode(int32_t Axis, int32_t Mode) override;
    bool Set_ContourMode(int32_t Axis, int32_t Mode) override;
    bool Set_ContourAngle(int32_t Axis, float Angle) override;
    bool Set_ContourParameter(int32_t Axis, int32_t Parameter, float Value) override;
    bool Set_Backlash(int32_t Axis, float Counts) override;
    bool Set_BacklashMode(int32_t Axis, int32_t Mode) override;
    bool Get_MoveBufferSize(int32_t Axis, int32_t& Size) override;
    bool Get_MoveBufferFree(int32_t Axis, int32_t& Free) override;
    bool Get_Idle(int32_t Axis, bool& Idle) override;
    bool Get_PosDemand(int32_t Axis, double& Counts) override;
    bool Get_Pos(int32_t Axis, double& Counts) override;
    bool Set_Pos(int32_t Axis, double Counts) override;
    bool Get_StopSwitch(int32_t Axis, bool& Active) override;
    bool Get_Config(int32_t Axis, int32_t& Config) override;
    bool Get_ScaleFactor(int32_t Axis, double& Factor) override;
    bool Get_In_(int32_t Bank, int32_t& Bits) override;
    bool Get_InStateX(int32_t Bit, bool& On) override;
    bool Get_Out(int32_t Bank, int32_t& Bits) override;
    bool Set_Out(int32_t Bank, int32_t Bits) override;
    bool Get_OutX(int32_t Bit, bool& On) override;
    bool Set_OutX(int32_t Bit, bool On) override;
    bool Get_AnalogueInput(int32_t Channel, float& Value) override;
    bool Get_AuxEncoder(int32_t Channel, float& Value) override;
    bool Set_AuxDAC(int32_t Channel, float Value) override;
    bool GetCapturedData(const std::string& File, bool Option1, bool Option2, bool Option3) override;
    bool InstallAxisIdleEventHandler(bool On) override;
    bool InstallDPREventHandler(bool On) override;
    bool InstallErrorEventHandler(bool On) override;

private:
    // Records the call, ticks the model and says whether it may succeed: not failing on demand and,
    // when NeedsLink, with a controller answering.
    bool Enter(const std::string& Call, bool NeedsLink = true);
    bool SerialLink(int32_t Port, int32_t Baud, bool Open);
    bool QueueTo(const std::array<double, 4>& Target, double Length);
    int32_t GroupAxis(int32_t Axis) const { return Scenario.GroupAxesFromOne ? Axis - 1 : Axis; }
    std::array<double, 4> LastTarget() const;
    void Handle(vcl::TMessage& Message);

    dev::TMintEdition FEdition;
    bool FLinked = false, FRunning = false;
    bool FIdleInstalled = false, FDPRInstalled = false;
    bool FMoving = false; // a move went out since the last axis-idle event
    std::array<double, 4> FLoaded{};
    std::array<bool, 4> FLoadedAxes{};
    std::array<double, 4> FQueuedEnd{};
    bool FHaveQueuedEnd = false;
    std::array<int32_t, 4> FFeedrateMode{};
    double FFeed = 1000;
    bool FSuspended = false;
    vcl::HWND FHandle = 0;
    std::unique_ptr<vcl::TTimer> FTimer;
};

} // namespace peers
