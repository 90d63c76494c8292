// The optimiser: the first pulled stage. Holds each feed within the machine's per-axis maximum rates
// and its minimum rate, and drops very short straight moves that continue almost in the same
// direction.
#pragma once

#include "interpreter/Base_cnc.h"

#include <array>
#include <cstdint>

class TOptimise : public TBase_cnc {
public:
    TOptimise() = default;

    // The machine's feed values: moves at most MinLength long may be dropped (0 or less: none is),
    // MaxAngle the largest direction change in degrees at which one still may be; the maximum rates
    // of X, Y, Z and the minimum rate in mm/min.
    void Initialise(double MinLength, double MaxAngle, double Max_X, double Max_Y, double Max_Z,
                    double Min_F);
    // Delivers the next record into data, pulling records towards the absolute stage through
    // OnNextNotify. Data stays as it was when there is none.
    void Get_data(TCNC_Groups& data);
    // Judges the candidate (window entry 2) between its predecessor and successor: true keeps it.
    bool keepblock();

    // The pull towards the absolute stage (answered by the control core).
    const EOnNextNotify& OnNextNotify() const { return FOnNextNotify; }
    void SetOnNextNotify(EOnNextNotify handler) { FOnNextNotify = std::move(handler); }

    bool Stopped() const { return stopped; }
    void SetStopped(bool on) { stopped = on; }
    // Empties the window (the control core does it when a cycle starts).
    void ResetStack() { StackCount = 0; }
    int32_t GetStackCount() const { return StackCount; }
    double GetLastFeed() const { return LastFeed; }
    double GetAccumulator() const { return Accumulator; }

private:
    void LimitFeed(TCNC_Groups& candidate, const TCNC_Groups* previous);
    bool KeepForWord(const TCNC_Groups& candidate);

    // Entry i of the window: 0 the oldest (next to deliver), 1 the candidate. The entries move by
    // their slot numbers, never by copying the records.
    TCNC_Groups& Stack(int i) { return OptimiseStack[FSlotOf[static_cast<std::size_t>(i)]]; }

    std::array<TCNC_Groups, 3> OptimiseStack;
    std::array<uint8_t, 3> FSlotOf = {0, 1, 2};
    double Accumulator = 0;
    double MinVectorLength = 0;
    double MaxContourAngle = 0;
    int32_t LastS = 0, LastM = -1, LastT = -1, LastF = -1;
    double Maximum_Rate_X = 0, Maximum_Rate_Y = 0, Maximum_Rate_Z = 0;
    double Minimum_Rate = 0;
    double LastFeed = 0;
    double NewFeed = 0;
    EOnNextNotify FOnNextNotify;
    bool stopped = false;
    int32_t StackCount = 0;
};
