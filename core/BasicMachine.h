// TBasicMachine: the one interface through which the system drives a machine, real or simulated: the
// road of a block (conversion, limit checks, T, S, M, F, then motion), the status poll, modes,
// homing with its time-out, jogging and the manual feed and speed.
//
// Subclasses (the machine without hardware, the simulated 3D machine, the real-machine link) override
// the virtual operations; the base behaviour below is what every link does where it does not.
// Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ControllerTypes.h"
#include "core/MachineCmdTypes.h"
#include "core/data_types.h"
#include "platform/app/Messages.h"

class TConvert;
class TDownCounter;
class TMoveValidator;
class TRead_Machinedata_file;
class TToolOffsets;
namespace vcl {
class TTimer;
}

// Travel ends GetLimits gives when the limits are overridden, in counts.
inline constexpr int32_t OverriddenLimitCounts = 999999;
// The feed cap while the machine runs restricted after a home time-out (mm/min).
inline constexpr int32_t SafetyFeedCap = 500;
// Homed[] index that marks homing as overridden (not an axis).
inline constexpr int HomedOverride = 6;

class TBasicMachine {
public:
    // The constructor stands for the virtual constructor of the contract (operation 33). The owner
    // is only carried for subclasses (it may be null).
    explicit TBasicMachine(void* AOwner);
    virtual ~TBasicMachine();
    TBasicMachine(const TBasicMachine&) = delete;
    TBasicMachine& operator=(const TBasicMachine&) = delete;

    // ---- Fields, in declaration order ---------------------------------------------------------
    EOnTurboEvent FOnTurboEvent;
    std::unique_ptr<TDownCounter> StopWatch; // the dwell count-down while a dwell runs
    int32_t OriginalManFeed = 0;
    EBooleanEvent FDisableControlPanelEvent;
    TXYZPos LastMachpos;
    int32_t LastFFeed = -1;
    bool LastInPosition = false, LastEstop = true, LastSafe = false, LastAirPressured = true;
    TControl_data controlData;
    TCNC_data McData;
    TXYZ_Data XYZPos;  // counts
    TXYZ_Data CNCData; // millimetres
    TMachinePosition PositionData;
    std::unique_ptr<vcl::TTimer> PosCheckTimer, HomeTimer;
    int32_t FFeed = 1;
    int32_t FSpeed = 0;
    int32_t tool = -1;
    int32_t FMaxFeed = 1;
    int32_t dwellTime = 0; // milliseconds
    bool canContour = false;
    bool CylinderMode = false;
    TMachineMode currentMode = modeHome;
    TUnits currentUnits = Metric;
    int32_t decimalPlaces = 3;
    std::function<void(void* Sender)> FNextNotify;
    std::function<void(void* Sender)> FReloadTooling;
    EErrorNotify FErrorNotify;
    void* theOwner = nullptr;
    TCycleState FCycleState = csStopped;
    bool manualToolChangeInProgress = false;
    double lastFeed = 0;
    double LastXMC = NotGivenReal, LastYMC = NotGivenReal, LastZMC = NotGivenReal, LastIVMC = NotGivenReal;
    EOnFoundNewComPort FOnFoundNewComPort;
    TChangeData AChange;
    TMachineChangeEvent FOnChangeEvent;
    TMachPosChanged FMachPosChanged;
    int32_t FManFeed = 100, FManSpeed = 0;
    std::array<bool, 14> Homed{}; // by axis number; [6] marks homing overridden
    std::unique_ptr<TMoveValidator> Validator;
    TConvert* FConvert = nullptr; // not owned
    bool FInPosition = false;
    int32_t LastToolInMachine = 0;
    bool FDestroying = false;
    TXYZPos DummyPos; // last commanded position, counts
    int32_t FPlane = 17;
    int32_t feedOverride = 0, speedOverride = 0;
    bool FSingleStep = false;
    bool FFourthAxis = false;
    double FMaterialFeed = 0;
    int32_t FMaterialSpeed = 0;
    TMachLimits FCurrentLimitStatus, FTargetLimitStatus;
    bool HomeTimedOut = false;
    bool HomeHasTimedOut = false;
    bool FirstPosCheck = true;
    bool TCRemoved = false;
    int32_t MachStatusBits = 0, LastMachStatusBits = 0;
    int32_t FControlType = 0;
    std::string ErrorDetails;
    bool R77004100WithATC = false, R77004100WithPushInATC = false;
    bool ATCChangedStatus = false;
    bool WasPaused = false, PausedWhileMoving = false;
    double currentDebugTime = 0;
    int32_t lastFeedSent = -1;
    int32_t processCount = 0;
    bool skippy = false;
    std::string machIniName;
    TRead_Machinedata_file* machineData = nullptr; // not owned
    TToolOffsets* machineTooling = nullptr;        // not owned
    bool turboMode = false;
    vcl::HWND ownerHandle = 0;
    bool isReal = false;
    bool StillJogging = false;
    bool ForcePositionUpdate = false;
    TMachineID MachID = idUnknown;
    std::string MachSNO;
    bool StopPressed = false;
    // The owner's next-block handler: asks the owner for the next block without a window message.
    std::function<void()> PostNextBlockNoMessage;

    // ---- Virtual operations, in slot order ----------------------------------------------------
    virtual void SetUnits(TUnits newUnits);
    // Dispatches the motion of a block; true when nothing was started.
    virtual bool DoGCode(TControl_data& data);
    virtual void DoSCode(TControl_data& data);
    virtual void DoFCode(TControl_data& data);
    // T, S, M, F, then motion, on a copy of the block; the result of DoGCode.
    virtual bool Send_It(TControl_data& data);
    virtual void DoLinear(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber);
    virtual void DoRapid(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber);
    virtual void DoArc(int32_t X, int32_t Y, int32_t Z, int32_t I, int32_t J, int32_t K, int32_t arcRadius,
                       long double arcAngle, int32_t Plane, int32_t LineNumber);
    virtual void DoReference(int32_t X, int32_t Y, int32_t Z, int32_t IV);
    virtual void DoDwell();
    virtual int32_t GetFeed();
    virtual void SetFeed(int32_t f);
    virtual int32_t GetSpeed();
    virtual void SetSpeed(int32_t s);
    virtual int32_t GetTool();
    virtual void SetTool(int32_t t);
    virtual int32_t GetMFO();
    virtual void SetMFO(int32_t newMFO);
    virtual int32_t GetMSO();
    virtual void SetMSO(int32_t newMSO);
    virtual void SetTurbo(bool turbo);
    virtual void SetMode(TMachineMode mode);
    virtual void SetCycleState(TCycleState StateChange);
    virtual bool GetInPosition();
    // The status poll (the position timer's handler).
    virtual void PositionCheck(void* Sender);
    virtual bool EStop();
    virtual void SetManFeed(int32_t Value);
    virtual void SetManSpeed(int32_t Value);
    virtual void SetIncAmount(double Value);
    virtual void SetSingleStep(bool Value);
    // Material override of a block: NewSpeed into the spindle range, NewFeed under the feed ceiling.
    virtual void OverrideFeedsSpeeds(TCNC_data& MCdata, int32_t NewSpeed, double NewFeed);
    virtual void DoTCode(TControl_data& data);
    virtual uint16_t GetInputBank(int32_t Bank);
    // Needs machineData, Convertor and the owner's handlers set; false without a machine definition.
    virtual bool Initialise();
    virtual void CallTheNextBlock();
    virtual void Get_Pos(TXYZ_Data& result);
    // The road of a block in program co-ordinates.
    virtual void Do_It(const TCNC_data& data);
    virtual void Execute();
    virtual void StopJog();
    virtual void Stop();
    virtual void DoMCode(int32_t& MCode);
    virtual void Home(int32_t Axis);
    virtual void HomeCompleted(int32_t Axis);
    virtual bool Jog(int32_t axis, int32_t feed, bool direction);
    virtual void Jog_step(int32_t axis, int32_t feed, double step);
    virtual void Set_Material(double PosX, double PosY, double SizeX, double SizeY, double SizeZ);
    virtual bool Safe();
    virtual bool AirPressured();
    virtual bool Ready();
    virtual void SetupTooling(int32_t toolNumber);
    virtual void IdleNotify(void* Sender, int32_t Idle);
    virtual void About(std::string& text);
    // The current position in counts; X = 9999999 when the machine cannot tell.
    virtual void GetPosOnly(TXYZPos& pos);
    virtual void OffsetChanged();
    virtual bool WaitMoveFinished();
    virtual void ProbeToolLength();
    virtual void ForceCurrentTool(int32_t NewTool);

    // ---- Plain operations -----------------------------------------------------------------------
    void ActivateTool(int32_t ToolNumber);
    // Asks the owner for the next block.
    void PostNextBlock();
    void DwellTimeElapsed(void* Sender);
    void AxisWarning(int32_t LineNumber, const std::string& Description, double XL, double YL, double ZL,
                     double XC, double YC, double ZC, double XExceeds, double YExceeds, double ZExceeds);

    // Homes one axis (0 X, 1 Y, 2 Z, 3 X and Y, 13 IV) and waits for it; true when homed. Virtual so
    // that a link can keep itself alive across the wait.
    virtual bool HomeAxis(int32_t axis);
    bool Waitforhome();
    void NotifyHomed(int32_t Axis);
    void NotifyNotHomed();
    void NotifyHomeTimedOut();
    void OverrideHome();
    void OverrideHomeTemp();
    bool HasHomed() const;
    void HomeTimeOutTimer(void* Sender);
    void SetSafetyFeed(bool Yes);
    void ControlPanelJog(int32_t axis, bool direction, long double StepAmount);
    void CheckLimits(TMachinePosition& Position);
    int32_t GetLimits(int32_t axis, bool PlusDir, bool LimitOverride) const;
    void NeedPos(void* Sender, TXYZ_Data& MachPos, TXYZ_Data& ConvertedPos);
    void IndicateHomeSwitches(int32_t InputValues);
    void DisableControlPanel();
    void EnableControlPanel();

    // ---- Properties -----------------------------------------------------------------------------
    EOnTurboEvent& OnTurboEvent() { return FOnTurboEvent; }
    EBooleanEvent& OnDisableControlPanel() { return FDisableControlPanelEvent; }
    std::function<void(void* Sender)>& OnNextNotify() { return FNextNotify; }
    std::function<void(void* Sender)>& OnReloadTooling() { return FReloadTooling; }
    EErrorNotify& OnError() { return FErrorNotify; }
    EOnFoundNewComPort& OnFoundNewComPort() { return FOnFoundNewComPort; }
    TMachineChangeEvent& OnChangeEvent() { return FOnChangeEvent; }
    TMachPosChanged& OnPosChangeEvent() { return FMachPosChanged; }
    TConvert* Convertor() const { return FConvert; }
    void SetConvertor(TConvert* Value) { FConvert = Value; }

    int32_t F() const { return FFeed; }
    int32_t S() const { return FSpeed; }
    int32_t T() const { return tool; }
    TMachineMode Mode() const { return currentMode; }
    TUnits Units() const { return currentUnits; }
    TCycleState CycleState() const { return FCycleState; }
    int32_t ManFeed() const { return FManFeed; }
    int32_t ManSpeed() const { return FManSpeed; }
    bool InPosition() const { return FInPosition; }
    int32_t MFO() const { return feedOverride; }
    int32_t MSO() const { return speedOverride; }
    bool SingleStep() const { return FSingleStep; }
    double MaterialFeed() const { return FMaterialFeed; }
    void SetMaterialFeed(double Value) { FMaterialFeed = Value; }
    int32_t MaterialSpeed() const { return FMaterialSpeed; }
    void SetMaterialSpeed(int32_t Value) { FMaterialSpeed = Value; }
    int32_t ControlType() const { return FControlType; }
    bool Turbo() const { return turboMode; }

protected:
    // Fills AChange and passes it to OnChangeEvent (skipped while no handler is set).
    void NotifyChange(TChangeType Type, int32_t IntVar);
    void NotifyChangeBool(TChangeType Type, bool BoolVar);
    // Every error of the machine goes through here: to OnError, or, while none is set, to an error
    // box of the dialog service, so that no refusal or halted run goes unseen.
    void ReportError(int32_t Error_pos, const std::string& error_string, const std::string& error_message,
                     const std::string& details);

private:
    // Fills the axes a block does not give from the last commanded position, else from the machine.
    void FillMissingAxes(int32_t G);
    // Limit check of the converted block; false (reported) when it leaves the travel.
    bool MoveInRange(const TCNC_data& data);
    void TrackPosition(int32_t G);
    void SendFeedOf(int32_t G);
    void FreeStopWatch();

    uint32_t FStopCount = 0;  // Stop calls so far, to see a Stop while messages run inside Do_It
    bool FHomingWait = false; // a homing wait is running
};
