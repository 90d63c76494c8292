// TDummyLinkMill: the machine link that stands for a milling machine when no real or simulated
// machine is connected; it interpolates its own position on a timer at the commanded feed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/BasicMachine.h"

namespace vcl {
class TTimer;
}

// The link keeps its position in controller counts, as TConvert produces them from millimetres, so
// the base class's move targets are taken as they come. It has no controller: it is always safe,
// never in emergency stop and never short of air. Everything runs on the user-interface thread.
//
// In position: the base field FInPosition (the InPosition property) is the link's own in-position
// state: true when the last step found nothing left to move.
class TDummyLinkMill : public TBasicMachine {
public:
    // The interpolation period (program-clock milliseconds).
    static constexpr uint32_t InterpolationInterval = 100;
    // Feeds below this are raised to it (mm/min).
    static constexpr int32_t MinimumFeed = 50;

    // Builds the interpolation timer, running from here until destruction.
    explicit TDummyLinkMill(void* AOwner);
    ~TDummyLinkMill() override;

    // ---- Fields -----------------------------------------------------------------------------------
    // Feed override in percent as this link applies it (0 holds the motion).
    int32_t VRMFO = 0;
    TXYZ_Data PositionRecord;             // what Get_Pos returns
    TXYZPos CurrentPos;                   // counts
    TXYZPos TargetPos;                    // counts
    std::array<float, 3> Vector{};        // TargetPos - CurrentPos at the last step (X, Y, Z)
    std::array<float, 3> VectorSegment{}; // the step applied at the last tick
    float VectorLen = 0;
    std::unique_ptr<vcl::TTimer> InterpTimer;
    long double DummyFeed = 0; // mm/min after the link's override: FFeed * VRMFO / 100
    // A program move (linear, rapid or reference) is under way and is reported when it arrives.
    bool WasMoving = false;

    // ---- Overrides of TBasicMachine ---------------------------------------------------------------
    void DoSCode(TControl_data& data) override;
    void DoFCode(TControl_data& data) override;
    void DoLinear(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) override;
    void DoRapid(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) override;
    void DoReference(int32_t X, int32_t Y, int32_t Z, int32_t IV) override;
    void SetFeed(int32_t f) override;
    // Tools change at once: there is nobody at this machine to ask.
    void SetTool(int32_t t) override;
    void SetMFO(int32_t newMFO) override;
    bool GetInPosition() override;
    void DoTCode(TControl_data& data) override;
    bool Initialise() override;
    void Get_Pos(TXYZ_Data& result) override;
    void Execute() override;
    // Ends the motion at the next tick; a stopped move is not reported as done.
    void Stop() override;
    void Home(int32_t Axis) override;
    bool Jog(int32_t axis, int32_t feed, bool direction) override;
    void Jog_step(int32_t axis, int32_t feed, double step) override;
    bool Safe() override;
    bool Ready() override;
    // Processes messages until the move has arrived, or Stop or Escape ends the wait; true when in
    // position. A single move of the block search waits here before the next one is asked.
    bool WaitMoveFinished() override;
    void IdleNotify(void* Sender, int32_t Idle) override;
    void About(std::string& text) override;
    void GetPosOnly(TXYZPos& pos) override;

    // ---- Own operations ---------------------------------------------------------------------------
    // Starts a move to the target in counts; an axis given as 9999999 keeps its target.
    void DummyLinear(double X, double Y, double Z);
    // The interpolation timer's handler: one step towards the target.
    void OnInterpTimer(void* Sender);

    // The T word of the last block (tools change through SetTool).
    int32_t LastTCode() const { return FLastTCode; }

private:
    // One interpolation step; MayReport is false for the step run at the start of a move, which
    // leaves a step jog's idle report to the next tick (a program move reports at once).
    void Interpolate(bool MayReport);
    void ApplyOverride();
    // The smaller of the X and Z rapid rates (X when equal), rounded.
    int32_t RapidFeed() const;
    // Counts per millimetre of axis 0, 1 or 2, motor direction included.
    double CountsPerMillimetre(int axis) const;

    int32_t FLastTCode = NotGivenWord;
    // A step jog is under way: its arrival is reported as the machine going idle, which lets the
    // panel take the next step.
    bool FStepJogging = false;
};
