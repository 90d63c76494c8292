// TBasicController: the base of every controller driver: the operations the machine link, the laser
// scanner and the debug windows call (each with a harmless default), the state every driver shares, the
// debug log, the rotary-axis command, the Mint server time-out key and the saving of the port used.
//
// Units on this interface: positions in controller counts (millimetres, degrees for the fourth axis,
// times the axis's MMPerStep and MMPerStepMul), feeds in counts per second, speeds in rpm, overrides in
// percent. Axes 0 X, 1 Y, 2 Z, 13 the fourth axis; planes 17, 18, 19. MoveID -1 and 0 mark the link's
// own moves. Every operation runs on the user-interface thread; drivers with protocol threads guard
// their shared state themselves and post WM_USER+n to ownerHandle.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ControllerTypes.h"
#include "core/data_types.h"
#include "platform/app/Messages.h"

class TRead_Machinedata_file;
namespace vcl {
class TStringList;
}

// The debug log window as a driver sees it; the window itself is TNextStepdebug.
class IDebugLogWindow {
public:
    virtual ~IDebugLogWindow() = default;
    virtual void AddLine(const std::string& Line) = 0;
    // The "Save Debug Strings" button.
    std::function<void(void* Sender)> OnSave;
};

// Makes the debug log window, or null where no windows can be shown (NextStepDebugForm.cpp).
std::unique_ptr<IDebugLogWindow> NewNextStepDebugWindow();

class TBasicController {
public:
    TBasicController();
    virtual ~TBasicController();
    TBasicController(const TBasicController&) = delete;
    TBasicController& operator=(const TBasicController&) = delete;

    // ---- Fields, in declaration order ----------------------------------------------------------
    EErrorNotify FErrorNotify;
    std::function<void(void* Sender)> fATCChanged;
    std::function<void(void* Sender)> FOnEstopChanged;
    int32_t currentFeed = 1;
    int32_t currentSpeed = 0;
    int32_t currentMFO = 100;
    int32_t currentMSO = 100;
    bool FShowDebug = false;
    TCycleState FCycleState = csStopped;
    int16_t FPGAVer = 0;
    int16_t CPLDVer = 0;
    std::array<int16_t, 3> AsicArray{};
    bool FFourthAxis = false;
    int32_t CurrentRotaryPos = 0;
    int32_t RotaryWrap = 28800;
    bool FCylinderMode = false;
    int32_t LastAxisID = 0;
    int32_t FNode = 2;
    double FCapturePos = 0;
    double FProbePos = 0;
    bool FUseSecondLimits = false;
    bool FTCRemoved = false;
    std::unique_ptr<IDebugLogWindow> DebugWin;
    std::unique_ptr<vcl::TStringList> DebugStrings;
    vcl::HWND ownerHandle = 0;
    int32_t MaxSpindleSpeed = 0;
    int32_t MinSpindleSpeed = 0;
    double MaxFeedRateX = 0, MaxFeedRateY = 0, MaxFeedRateZ = 0;
    EIdleNotify FIdle;
    std::function<void(void* Sender)> FStopSwitch;
    double HomeFeedRate = 0;
    int32_t XHomePos = 0, YHomePos = 0, ZHomePos = 0, IVHomePos = 0;
    bool Contouring = false;
    bool TurboMode = false;
    std::string mintFile;
    bool isInspection = false;
    int32_t shortestMove = 0;
    int32_t shortestTime = 0;
    int32_t MintVersionMaj = 0, MintVersionMin = 0;
    uint8_t MachineProblem = 0;
    TRead_Machinedata_file* machineData = nullptr; // not owned
    bool manualToolChangeInProgress = false;
    bool MajorError = false;
    int32_t ComPortUsed = 0;
    TMachineID MachID = idUnknown;
    std::string MachSNO = "H00000/000";

    // ---- Virtual operations, in slot order -------------------------------------------------------
    virtual void SetErrorNotify(EErrorNotify Value);
    virtual void SetPollingDelay(int32_t NewPollingDelay);
    virtual int32_t GetFeed();
    virtual void SetFeed(int32_t f);
    virtual int32_t GetSpeed();
    virtual void SetSpeed(int32_t s);
    virtual int32_t GetMFO();
    virtual void SetMFO(int32_t newMFO);
    virtual int32_t GetMSO();
    virtual void SetMSO(int32_t newMSO);
    virtual void ShowDebugScreen(bool Show);
    virtual void SetCycleState(TCycleState NewCycleState);
    virtual int32_t GetFeedrateMode();
    virtual void SetFeedrateMode(int32_t Value);
    virtual void DeInitialise(int32_t cp, int32_t br);
    // Opens the controller; false when none was reached (the owner then frees the driver).
    virtual bool Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs);
    virtual void WriteComms(uint8_t Index, double Value);
    virtual double ReadComms(uint8_t index);
    virtual std::string GetVersionInfo();
    virtual bool GetStopFlag();
    virtual bool Safe();
    virtual void Home(int32_t axisNo, int32_t homeType);
    virtual void homeCompleted(int32_t axisNo);
    virtual bool GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv);
    virtual void Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt);
    virtual void TurboOn(bool Yes);
    virtual void LinearJog(int32_t axis, int32_t Value);
    virtual void MoveRel(int32_t axisNo, int32_t Offset);
    virtual void Stop();
    virtual void Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt);
    virtual void Arc(int32_t x, int32_t y, int32_t z, int32_t i, int32_t j, int32_t k, int32_t arcRadius,
                     double arcAngle, bool CanContour, int32_t WhichPlane, int32_t MoveID);
    virtual void IdleNotify(void* Sender, bool Idle);
    virtual bool Idle();
    virtual bool GetInput(int32_t id);
    virtual uint16_t GetInputBank(int32_t Bank);
    virtual void SetOutput(int32_t id, const std::string& state);
    virtual void SendZHome();
    virtual void SetupCapture(const std::string& FileName, int16_t Axis1, int32_t Distance1, int16_t Axis2,
                              int32_t Distance2);
    virtual void SetOutputBit(int32_t OutputBit, bool OutputOn);
    virtual bool GetOutputBit(int32_t OutputBit);
    virtual bool GetInputBit(int32_t WhichBit);
    virtual void SetNVLocation(int32_t Location, int32_t Value);
    virtual bool AirPressured();
    virtual void StopJog();
    virtual void ReleaseStop();
    // The move-buffering flag of the Mint ActiveX drivers (cleared by the link's Stop); others have none.
    virtual void SetBuffering(bool) {}

    // ---- Plain operations ------------------------------------------------------------------------
    // The window's log only; nothing without a window.
    void AddDebug(const std::string& DebugString);
    // The lines kept for saving; nothing without a window.
    void AddToDebugFile(const std::string& DebugString);
    // Writes the kept lines to the debug file (DebugStringsFile); warns, naming the file, when it cannot.
    void SaveDebugStrings(void* Sender);
    void DebugCycleState();
    // A rotary target (count within one turn, the sign choosing the direction) as an absolute command.
    int32_t GetRotaryCommand(int32_t Angle);
    // Copies the main INI's "BBPTimeOut" into the Mint server's registry key.
    void WriteRegTimeOutKey();
    // Records ComPortUsed in the machine data and, when it can be written, in the machine file.
    void SetNewComPort();

    // The debug file: debugstrings.txt in the per-user data folder.
    static std::string DebugStringsFile();

    // ---- Properties ------------------------------------------------------------------------------
    std::function<void(void* Sender)>& OnATCChanged() { return fATCChanged; }
    std::function<void(void* Sender)>& OnEstopChanged() { return FOnEstopChanged; }
    int32_t F() { return GetFeed(); }
    int32_t S() { return GetSpeed(); }
    int32_t MFO() { return GetMFO(); }
    int32_t MSO() { return GetMSO(); }
    bool ShowDebug() const { return FShowDebug; }
    TCycleState CycleState() const { return FCycleState; }
    bool FourthAxis() const { return FFourthAxis; }
    void SetFourthAxis(bool Value) { FFourthAxis = Value; }
    bool CylinderMode() const { return FCylinderMode; }
    void SetCylinderMode(bool Value) { FCylinderMode = Value; }
    int32_t Node() const { return FNode; }
    void SetNode(int32_t Value) { FNode = Value; }
    double ProbePos() const { return FProbePos; }
    bool UseSecondLimits() const { return FUseSecondLimits; }
    bool TCRemoved() const { return FTCRemoved; }
    std::string VersionInfo() { return GetVersionInfo(); }
    bool StopFlag() { return GetStopFlag(); }
    int32_t FeedrateMode() { return GetFeedrateMode(); }
};
