// The Mint controller control: one interface for its three editions, reached over USB or a serial
// link. Every call answers true on success and false where the control would raise its exception;
// nothing is thrown across it. Events are raised on the user-interface thread once installed.
//
// There is no vendor control on this platform: an implementation is registered with
// RegisterMintController (the simulator of peers/mintax in tests, or when asked for), and without one
// CreateMintController gives none.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace dev {

// The editions by type library: 5852 (control types 9 to 12 and the I/O window), 5118 (type 8) and
// 5023 (types 1 and 7).
enum class TMintEdition { e5852, e5118, e5023 };

class IMintController {
public:
    virtual ~IMintController() = default;
    virtual TMintEdition Edition() const = 0;

    // ---- Link --------------------------------------------------------------------------------------
    virtual bool SetUSBControllerLink(int32_t Node) = 0;
    // Serial links: NextStep ST, NextMove ES and ESB. Open false closes the port.
    virtual bool SetNextMoveSTLink(int32_t Node, int32_t Port, int32_t Baud, bool Open) = 0;
    virtual bool SetNextMoveESLink(int32_t Node, int32_t Port, int32_t Baud, bool Open) = 0;
    virtual bool SetNextMoveESBLink(int32_t Node, int32_t Port, int32_t Baud, bool Open) = 0;
    // The rate of the controller's own serial port (the link must then be opened again at it).
    virtual bool SetSerialBaud(int32_t ControllerPort, int32_t Baud) = 0;
    virtual bool SetNullLink() = 0;
    virtual bool SetVirtualControllerLink() = 0;

    // ---- Identity ----------------------------------------------------------------------------------
    // Fails when no controller answers.
    virtual bool AAABuild(int32_t& Build) = 0;
    virtual bool ControllerType(int32_t& Type) = 0;
    virtual bool Platform(int32_t& Value) = 0;
    virtual bool Get_MintStatus(int32_t Index, int32_t& Value) = 0;
    virtual bool GetCPLDInfo(int32_t Board, int16_t& DecodeCPLD, int16_t& IOCPLD,
                             std::array<int16_t, 3>& Asic) = 0;
    virtual bool DoUpdateFirmware(const std::string& File) = 0;

    // ---- Program -----------------------------------------------------------------------------------
    virtual bool DoMintFileDownload(const std::string& File) = 0;
    virtual bool DoMintRun() = 0;
    virtual bool DoMintBreak() = 0;
    virtual bool Get_MintRunning(bool& Running) = 0;

    // ---- Comms locations and NV memory -------------------------------------------------------------
    virtual bool Get_Comms(int32_t Location, float& Value) = 0;
    virtual bool Set_Comms(int32_t Location, float Value) = 0;
    virtual bool Get_NVLong(int32_t Index, int32_t& Value) = 0;
    virtual bool Set_NVLong(int32_t Index, int32_t Value) = 0;

    // ---- Motion ------------------------------------------------------------------------------------
    // A straight move of the axes to absolute targets, queued in the move buffer.
    virtual bool VectorA(std::span<const int16_t> Axes, std::span<const float> Positions) = 0;
    // A circle of two axes about an absolute centre through Angle degrees, queued.
    virtual bool CircleA(int16_t Axis1, int16_t Axis2, float Centre1, float Centre2, float Angle) = 0;
    // Load a single-axis move; DoGo starts the loaded moves of the axes.
    virtual bool Set_MoveA(int32_t Axis, float Target) = 0;
    virtual bool Set_MoveR(int32_t Axis, float Distance) = 0;
    virtual bool DoGo(std::span<const int16_t> Axes) = 0;
    virtual bool DoStop(int32_t Axis) = 0;
    virtual bool DoCancel(int32_t Axis) = 0;
    virtual bool DoCancelAll() = 0;
    virtual bool Set_Home(int32_t Axis, int32_t HomeType) = 0;
    virtual bool Set_DriveEnable(int32_t Axis, bool On) = 0;
    virtual bool Set_Suspend(int32_t Axis, bool On) = 0;
    virtual bool Set_Feedrate(int32_t Axis, float CountsPerSecond) = 0;
    virtual bool Get_FeedrateOverride(int32_t Axis, float& Percent) = 0;
    virtual bool Get_FeedrateMode(int32_t Axis, int32_t& Mode) = 0;
    virtual bool Set_FeedrateMode(int32_t Axis, int32_t Mode) = 0;
    virtual bool Set_ContourMode(int32_t Axis, int32_t Mode) = 0;
    virtual bool Set_ContourAngle(int32_t Axis, float Angle) = 0;
    virtual bool Set_ContourParameter(int32_t Axis, int32_t Parameter, float Value) = 0;
    virtual bool Set_Backlash(int32_t Axis, float Counts) = 0;
    virtual bool Set_BacklashMode(int32_t Axis, int32_t Mode) = 0;
    virtual bool Get_MoveBufferSize(int32_t Axis, int32_t& Size) = 0;
    virtual bool Get_MoveBufferFree(int32_t Axis, int32_t& Free) = 0;

    // ---- State -------------------------------------------------------------------------------------
    virtual bool Get_Idle(int32_t Axis, bool& Idle) = 0;
    virtual bool Get_PosDemand(int32_t Axis, double& Counts) = 0;
    virtual bool Get_Pos(int32_t Axis, double& Counts) = 0;
    virtual bool Set_Pos(int32_t Axis, double Counts) = 0;
    virtual bool Get_StopSwitch(int32_t Axis, bool& Active) = 0;
    virtual bool Get_Config(int32_t Axis, int32_t& Config) = 0;
    virtual bool Get_ScaleFactor(int32_t Axis, double& Factor) = 0;
    virtual bool Get_In_(int32_t Bank, int32_t& Bits) = 0;
    virtual bool Get_InStateX(int32_t Bit, bool& On) = 0;
    virtual bool Get_Out(int32_t Bank, int32_t& Bits) = 0;
    virtual bool Set_Out(int32_t Bank, int32_t Bits) = 0;
    virtual bool Get_OutX(int32_t Bit, bool& On) = 0;
    virtual bool Set_OutX(int32_t Bit, bool On) = 0;
    virtual bool Get_AnalogueInput(int32_t Channel, float& Value) = 0;
    virtual bool Get_AuxEncoder(int32_t Channel, float& Value) = 0;
    virtual bool Set_AuxDAC(int32_t Channel, float Value) = 0;

    // ---- Capture -----------------------------------------------------------------------------------
    // Writes the captured data as text to File.
    virtual bool GetCapturedData(const std::string& File, bool Option1, bool Option2, bool Option3) = 0;

    // ---- Events ------------------------------------------------------------------------------------
    // Axis idle (axis bit pattern) and the controller program's changed comms location.
    std::function<void(void* Sender, int32_t AxisPattern)> OnAxisIdleEvent;
    std::function<void(void* Sender, int32_t Location)> OnDPREvent;
    virtual bool InstallAxisIdleEventHandler(bool On) = 0;
    virtual bool InstallDPREventHandler(bool On) = 0;
    virtual bool InstallErrorEventHandler(bool On) = 0;
};

using TMintControllerFactory = std::function<std::unique_ptr<IMintController>(TMintEdition Edition)>;

// Puts the implementation that CreateMintController gives; an empty factory takes it off again.
void RegisterMintController(TMintControllerFactory Factory);
bool MintControllerRegistered();
// A new control of the edition, or null when no implementation is registered.
std::unique_ptr<IMintController> CreateMintController(TMintEdition Edition);

} // namespace dev
