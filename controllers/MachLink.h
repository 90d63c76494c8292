// TMachLink: the real-machine link. It chooses and connects a controller driver from the machine
// definition's control type (with the fall-back over the Mint ActiveX types), copies the machine's
// settings into it, and turns the core's blocks, codes and manual actions into driver calls, reporting
// each block done at the moment the controller's queue allows.
//
// Every operation runs on the user-interface thread. The waits keep processing messages in 10 ms steps
// and end on the controller's answer, Stop, Escape, an emergency stop, a lost link or their time-out.
// While a wait or a driver's event handler runs the link is in use: the core then marks it lost
// (LinkLost) instead of freeing it, and the link posts WM_USER+4 again once the last of them returned.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/BasicMachine.h"
#include "core/convert.h"

class TBasicController;
namespace vcl {
class TTimer;
}

class TMachLink : public TBasicMachine {
public:
    explicit TMachLink(void* AOwner);
    ~TMachLink() override;

    // ---- Fields, in declaration order ----------------------------------------------------------
    std::unique_ptr<vcl::TTimer> MTimer; // M-code and T-code time-out
    std::unique_ptr<vcl::TTimer> ATimer; // rack tool-change time-out
    bool ATimerFinished = true;
    bool AutoMoveSent = false;
    int32_t MCodeTimeOut = 0;
    int32_t TCodeTimeOut = 0;
    int32_t HomePosX = 0, HomePosY = 0, HomePosZ = 0, HomePosIV = 0;
    std::string MintChipVersion;
    int32_t LastControllerF = -1;
    bool FEstop = false;
    bool MCodeTimedOut = false;
    double ProbedPos = 0;
    bool DoingMyOwnMoves = false;
    std::unique_ptr<TBasicController> controller;
    int32_t Current_Speed = 0;

    // The Mint program check of control types 0 and 6 (version, download, protocol); it may change the
    // type used for this connection. Set by the Mint serial family; without it the attempt goes on to
    // the driver.
    static inline std::function<bool(TMachLink& Link, int32_t& ControlType)> MintProgramCheck;

    // ---- Connection -------------------------------------------------------------------------------
    bool Initialise() override;
    bool InitialiseController();
    void SetNewControl(int32_t NewControlType);
    void SaveNewComPort(int32_t NewComPort);
    void SaveSerialNumber();
    void About(std::string& text) override;
    void Check4100Atc();
    void ATCChanged(void* Sender);

    // ---- Blocks, codes and completion -------------------------------------------------------------
    void Do_It(const TCNC_data& data) override;
    void DoTCode(TControl_data& data) override;
    void DoSCode(TControl_data& data) override;
    void DoMCode(int32_t& MCode) override;
    void DoFCode(TControl_data& data) override;
    void DoLinear(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t MoveID) override;
    void DoRapid(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t MoveID) override;
    void DoArc(int32_t X, int32_t Y, int32_t Z, int32_t I, int32_t J, int32_t K, int32_t arcRadius,
               long double arcAngle, int32_t WhichPlane, int32_t MoveID) override;
    void DoReference(int32_t X, int32_t Y, int32_t Z, int32_t IV) override;
    void DoDwell() override;
    void IdleNotify(void* Sender, int32_t Idle) override;
    void ErrorNotify(void* Sender, int32_t Error_pos, const std::string& error_string,
                     const std::string& error_message, const std::string& details);
    void Execute() override;
    void Stop() override;
    bool EStop() override;
    bool Safe() override;
    bool AirPressured() override;
    bool Ready() override;
    bool GetInPosition() override;
    void Get_Pos(TXYZ_Data& result) override;
    void GetPosOnly(TXYZPos& pos) override;
    void GetCurrentPos();
    void PositionCheck(void* Sender) override;
    void Home(int32_t Axis) override;
    bool HomeAxis(int32_t axis) override;
    void HomeCompleted(int32_t Axis) override;
    bool Jog(int32_t axis, int32_t F, bool direction) override;
    void Jog_step(int32_t axis, int32_t F, double Step) override;
    void StopJog() override;
    void SetTurbo(bool turbo) override;
    void SetFeed(int32_t f) override;
    void SetSpeed(int32_t s) override;
    int32_t GetMFO() override;
    void SetMFO(int32_t newMFO) override;
    int32_t GetMSO() override;
    void SetMSO(int32_t newMSO) override;
    void SetMode(TMachineMode mode) override;
    void SetCycleState(TCycleState StateChange) override;
    void SetIncAmount(double Value) override;
    uint16_t GetInputBank(int32_t Bank) override;
    bool WaitMoveFinished() override;
    bool WaitForOutput(int32_t Output);
    void EstopChanged(void* Sender);

    // ---- Tool changes (MachLinkToolChange.cpp) ----------------------------------------------------
    void SetTool(int32_t t) override;
    void ChangeToolRack(int32_t t);
    void ChangeToolRackATC(int32_t t);
    // One checked move of a rack sequence, millimetres in machine co-ordinates; 9e9 keeps an axis.
    bool DoMove(double x, double y, double z, double feed);
    bool MachPosInLimits(double x, double y, double z);
    void ATimerStart(uint32_t Delayms);
    void ATimerWait();
    void ForceCurrentTool(int32_t NewTool) override;

    // ---- Tool-length probing (MachLinkProbe.cpp) --------------------------------------------------
    void ProbeToolLength() override;

    // ---- Lost link --------------------------------------------------------------------------------
    // True while a wait, a prompt or a driver's handler of this link runs.
    bool InUse() const { return FBusy > 0; }
    // The controller is gone: every wait ends as cancelled, and once none runs any more WM_USER+4 is
    // posted to the owner again so that it can free the link.
    void LinkLost();
    bool IsLinkLost() const { return FLinkLost; }

    // How a wait ended.
    enum TWaitEnd { weDone, weTimedOut, weEscape, weStopped, weEStop, weLinkLost };

private:
    // Marks the link in use for the life of the guard.
    class TBusy {
    public:
        explicit TBusy(TMachLink& Link) : FLink(Link) { ++FLink.FBusy; }
        ~TBusy();

    private:
        TMachLink& FLink;
    };

    // Processes messages in 10 ms steps until Done; TimeOut 0 waits without limit. EndOnEStop false
    // lets an emergency stop pass (the spindle stop is sent under one).
    TWaitEnd WaitUntil(const std::function<bool()>& Done, uint32_t TimeOut, bool EndOnEStop = true);
    // Reports a wait that did not end with the controller; true when it did.
    bool WaitSucceeded(TWaitEnd End, const std::string& What);
    void CopySettingsToDriver();
    void SetUpController();
    bool TryControlType(int32_t ControlType);
    // A length in counts (no direction: a distance, not a place).
    int32_t Counts(double Millimetres, double MMPerStep) const;
    // A machine position on one axis in counts, by the rule every block goes through.
    int32_t PositionCounts(TMachineAxis Axis, double Millimetres) const;
    int32_t FeedCounts(double MMPerMinute) const;
    // The change handed to the controller program (comms location 7).
    void ChangeToolByProgram(int32_t t);
    // The rack sequence; PushIn the variant of the push-in changer.
    void RunRackSequence(int32_t t, bool PushIn);
    // The controller's position in counts (X, Y, Z, IV); zeros when it gives none.
    std::array<int32_t, 4> CurrentCounts();
    // The controller's position, waiting for its first one after connecting; false while the driver
    // still marks it not read.
    bool ReadPosition(TXYZ_Data& Position);
    void ReportToolChangeError(int32_t t, const std::string& What, const std::string& Details);

    int FBusy = 0;
    bool FLinkLost = false;
    bool FClosePending = false;
    uint64_t FATimerStarted = 0; // program clock at ATimerStart
};
