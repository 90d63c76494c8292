// The arc and helix expansion stage: breaks circular moves into runs of straight G01 chords.
//
// Arcs are expanded when the machine asks for it (ExpandArcs), in cylinder mode, in the YZ plane and
// whenever they are helices; every other record passes through unchanged. The stage pulls its input
// one modal record at a time through OnNextCycleNotify and delivers its output through Get_data.
#pragma once

#include "interpreter/Base_cnc.h"
#include "interpreter/RecordRing.h"

#include <cstdint>
#include <string>

class TCircularExpand : public TBase_cnc {
public:
    // Chords one arc may be cut into; an arc that needs more ends the run with an error naming its
    // line (a full circle of R500 at 0.01 mm needs about 314,000).
    static constexpr int32_t MaxChordsPerArc = 2000000;

    TCircularExpand() = default;

    // Fills the given record with the next upstream record; a handler that has nothing leaves it as
    // it was.
    const EGetCycleNextNotify& OnNextCycleNotify() const { return FOnCycleNextNotify; }
    void SetOnNextCycleNotify(EGetCycleNextNotify handler) { FOnCycleNextNotify = std::move(handler); }

    // Expand every arc, not only YZ arcs and helices.
    bool ExpandArcs() const { return FExpandArcs; }
    void SetExpandArcs(bool on) { FExpandArcs = on; }
    // The chord length the expansion aims at, mm (0.2 after creation).
    double MinimumChordLength() const { return FMinChordLength; }
    void SetMinimumChordLength(double mm) { FMinChordLength = mm; }

    // Delivers the next record into data, pulling and converting upstream records until one is
    // made; a record that passes through is pulled into data itself. False when the upstream had
    // nothing to give: data keeps its line number, and is untouched unless an arc that made nothing
    // (an error) was pulled into it.
    bool Get_data(TCNC_Groups& data);
    // Expands or passes through one upstream record into the store. Always true.
    bool Convert(const TCNC_Groups& Current);
    void ExpandArcsToLines(const TCNC_Groups& Current);
    void ExpandHelicalToLines(const TCNC_Groups& Current);
    // The chord record: a copy of ExpandOp, described as a chord of this expansion.
    void ChordRecord(TCNC_Groups& chord) const;
    // Empties the store; the last position is kept and overwritten by the next record that passes.
    void Reset();

    // Records made and not yet delivered, the chords of the arc being expanded among them.
    int32_t StoreCount() const { return store_count; }
    // End point of the last record that went through: the start point of the next arc.
    double Last_X = 0;
    double Last_Y = 0;
    double last_Z = 0;

private:
    // An arc being expanded: its chords are made one at a time as they are asked for, so no arc,
    // however fine its chords, is held in memory at once.
    struct TChordRun {
        bool active = false;
        bool helical = false;
        int first = 0, second = 0, across = 0;
        double radius = 0, angle = 0, angleIncrement = 0, thirdIncrement = 0;
        float centre1 = 0, centre2 = 0;
        bool clockwise = true;
        int32_t next = 0, stepCount = -1; // chords 0..stepCount, then the end point
        TCNC_Groups end;                  // the record as programmed
    };

    // Starts the expansion of Current when it is an arc to expand (false); true when it passes
    // through unchanged.
    inline bool Route(const TCNC_Groups& Current);
    // Starts the expansion of the arc Current when it is one to expand (true).
    bool ExpandsArc(const TCNC_Groups& Current);
    void Expand(const TCNC_Groups& Current, bool helical);
    void NextChord(TCNC_Groups& data);

    EGetCycleNextNotify FOnCycleNextNotify;
    TChordRun FRun;
    TRecordQueue Stored_data;            // produced and not yet delivered, oldest first
    TCNC_Groups ExpandOp;                // working copy of the record being expanded
    mutable std::string FChordText;      // the chord description, for FChordTextLength
    mutable double FChordTextLength = 0; // the chord length FChordText was laid out for
    bool FExpandArcs = false;
    double FMinChordLength = 0.2;
    int32_t WhichPlane = fnc_PlaneSelectXY;
    int32_t store_count = 0;
};
