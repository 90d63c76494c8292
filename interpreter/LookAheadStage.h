// The frame the corner and compensation stages share: a window of the next upstream records, the
// contour decision rolled over it, and a store of produced records handed out one per request.
#pragma once

#include "interpreter/Base_cnc.h"
#include "interpreter/JointMeasure.h"
#include "interpreter/RecordRing.h"

#include <cstdint>
#include <functional>
#include <memory>

// The pull of a record by exchange of holders: the handler leaves a record of upstream in Data and
// keeps the one Data held as a free slot of its own, or leaves Data alone when it has nothing.
using ETakeNextNotify = std::function<void(void* Sender, TRecordHolder& Data)>;

class TLookAheadStage : public TBase_cnc {
public:
    // The steady state looks three entries back from the newest.
    static constexpr int32_t MinLookAhead = 4;

    int32_t LookAhead() const { return lookAheadCount; }
    // Window of n records (raised to MinLookAhead); existing records stay.
    void SetLookAheadCount(int32_t n);

    // Delivers the next produced record into Data. Nothing changes while Stopped, or when upstream
    // gives nothing (the handler acts only while the cycle runs).
    void Get_data(TCNC_Groups& Data);
    // The same delivery by exchange of holders: Data holds the produced record afterwards, and the
    // stage keeps the record Data held as a free slot. A caller that keeps its records in holders
    // takes them this way, so no record is copied on the way.
    void Take_data(TRecordHolder& Data) {
        if (!stopped) Deliver(Data);
    }
    // The pull by exchange, used instead of the stage's record pull when set: for an upstream stage
    // that delivers through Take_data.
    void SetOnTakeNextNotify(ETakeNextNotify handler) { FTake = std::move(handler); }
    // Turns one upstream record into produced records in the store (a record passed on as it is,
    // through PassOn, may stay where it stands instead).
    virtual bool Convert(const TCNC_Groups& Current) = 0;

    bool TurboMode() const { return FTurboDown; }
    void SetTurboMode(bool TurboDown) { FTurboDown = TurboDown; }
    int32_t ControlType() const { return FControlType; }
    void SetControlType(int32_t type) { FControlType = type; }

    // Appends a copy of data to the store; takes the oldest stored record into data (when any).
    void AddToStore(const TCNC_Groups& data) { Stored_data.push_back(data); }
    void RemoveFromStore(TCNC_Groups& data);
    std::size_t StoredCount() const { return Stored_data.size(); }

    // Block classes: a linear move has X or Y with G0/G1; an arc move X, Y or a radius with G2/G3.
    static bool check_linear_block(const TCNC_Groups& data);
    static bool check_arc_block(const TCNC_Groups& data);

    // Run control by the owner: a stopped stage's Get_data returns at once; clearing started makes the
    // next request start a new run (fresh window, empty store).
    bool Stopped() const { return stopped; }
    void SetStopped(bool on) { stopped = on; }
    bool Started() const { return started; }
    void SetStarted(bool on) { started = on; }

protected:
    TLookAheadStage() {
        SetEventSender(this);
        SetLookAheadCount(30);
    }
    ~TLookAheadStage() = default;

    // Every record pulled into the window passes Received first; every record handed out passes
    // Delivering last.
    virtual void Received(TCNC_Groups&) {}
    virtual void Delivering(TCNC_Groups&) {}
    // Pulls the next upstream record into the record Data holds, or exchanges it for one (through
    // Received).
    void Pull(TRecordHolder& Data);
    bool HasUpstream() const { return FTake || FPull; }

    // The contour decision for the joint at the end of PresentData.
    virtual bool Decide(TCNC_Groups& LastData, TCNC_Groups& PresentData, TCNC_Groups& NextData) = 0;

    // Deflection at the joint in degrees (0 straight or tangent, 180 reversal), with the distances to
    // the neighbours; Degenerate when one of them is too short to have a direction. The measures are
    // remembered for the next stage; a joint no stage measured before (the first stage to measure
    // every joint) is measured without a look for it.
    using TJoint = TJointMeasure;
    static TJoint MeasureJoint(const TCNC_Groups& LastData, const TCNC_Groups& PresentData,
                               const TCNC_Groups& NextData, bool NotMeasuredBefore = false);
    // Keeps the joint's measures in its records: the distances in each one's vectorLength, the
    // deflection in PresentData's Angle.
    static void StoreJoint(const TJoint& joint, TCNC_Groups& PresentData, TCNC_Groups& NextData);
    // A Z move into an arc or out of one at the joint.
    static bool ZMoveAtArc(const TCNC_Groups& PresentData, const TCNC_Groups& NextData);
    // In turbo mode a feed move above the contour feed ceiling is slowed just below it.
    void ApplyTurboCeiling(TCNC_Groups& data, double ceiling) const {
        if (FTurboDown && GCodeIn(data, fnc_linear, fnc_counterClockwise) && ceiling < data.Values[fPrefix])
            data.Values[fPrefix] = ceiling - 1;
    }
    // The G word is one of the whole numbers low .. high.
    static bool GCodeIn(const TCNC_Groups& data, int32_t low, int32_t high) {
        const long double g = data.Values[gCode];
        return g >= low && g <= high && WholeWordValue(g);
    }

    // Passes Current on unchanged; the tool then stands at its programmed end. The record passed on,
    // for changes to it.
    TCNC_Groups& DoNoComp(const TCNC_Groups& Current) {
        TakeProgrammedEnd(Current);
        LastoffsetX = LastX;
        LastoffsetY = LastY;
        return PassOn(Current);
    }
    // Hands Current on as it is: where it stands when it is the record Get_data converts and the
    // store is empty (delivered from there, no copy made), else as a copy at the end of the store.
    // The record passed on, for changes to it.
    TCNC_Groups& PassOn(const TCNC_Groups& Current) {
        if (&Current == FConverting && Stored_data.empty()) {
            FPassedInPlace = true;
            return *FConverting;
        }
        return PassOnStored(Current);
    }
    // Programmed end of the last record converted becomes the programmed start of the next.
    void TakeProgrammedEnd(const TCNC_Groups& Current) {
        LastX = static_cast<double>(Current.Values[xPrefix]);
        LastY = static_cast<double>(Current.Values[yPrefix]);
        lastZ = static_cast<double>(Current.Values[zPrefix]);
    }

    EGetCompNextNotify FPull;
    int32_t lookAheadCount = 0;
    TRecordWindow LookAheadData; // entries 1 .. lookAheadCount, 1 the nearest
    TRecordQueue Stored_data;
    double LastX = 0, LastY = 0, lastZ = 0;  // programmed end of the last record converted
    double LastoffsetX = 0, LastoffsetY = 0; // where the tool stands after the last record emitted
    bool FTurboDown = false;
    int32_t FControlType = 0;
    bool stopped = false;
    bool started = false; // the window has been filled for this run

private:
    void Deliver(TRecordHolder& Data);
    TCNC_Groups& PassOnStored(const TCNC_Groups& Current);
    void ApplyDecision(int32_t entry, bool canContour);
    ETakeNextNotify FTake;
    // The record the plain Get_data delivers through before it is copied out.
    TRecordHolder FOutside = std::make_unique<TCNC_Groups>();
    TCNC_Groups* FConverting = nullptr; // the record Get_data converts, in the caller's place
    bool FPassedInPlace = false;        // Convert passed that record on where it stands
    // Entries 1 .. FNoContourBelow are known to have contour false already, so a "no" to a joint
    // clears only the entries above them.
    int32_t FNoContourBelow = 0;
};
