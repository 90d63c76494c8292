// The absolute stage: turns incremental and polar positions into absolute ones, keeps the last known
// position, resolves arcs given by radius or by centre offsets, and tracks the mirror M codes and the
// cylinder-wrap mode.
#pragma once

#include "interpreter/Base_cnc.h"

#include <array>
#include <cstdint>

struct Tarc_data {
    long double arcCentreY = 0;
    long double arcCentreX = 0;
    long double Radius = 0;
};

class TCNC_ABS : public TBase_cnc {
public:
    // Starts as after Reset: no axis position is known, so an incremental move needs an absolute
    // position of its axes first.
    TCNC_ABS();

    // Block skip switched on by the operator: a "/" line then does nothing at all. Its codes and
    // words change no modal state, so the lines after it run as if it were not there.
    bool Skippy() const { return FBlockSkipOn; }
    void SetSkippy(bool on) { FBlockSkipOn = on; }
    // Told the modal record as it stands before the next line is parsed into it: with block skip on,
    // a skipped line is given back this state by Convert (without it, only its position is undone).
    void BeforeLine(const TCNC_Groups& ops);

    // Converts the line's positions in ops to absolute millimetres, resolves its arc (absolute centre
    // in I, J, K, arc radius and swept angle in Values[arcRadius], Values[arcAngle]) and updates the
    // last position. True when positions were converted; false after an incremental move from an
    // unknown position (reported through the error event), on a directive line, and on a line with a
    // non-modal code that carries no position to convert.
    bool Convert(TCNC_Groups& ops);
    // Every axis unknown at 0, cylinder wrapping off. The polar radius is kept.
    void Reset();
    // Motion group 2 becomes 3; anything else becomes 2.
    static void SwapArcDirections(TCNC_Groups& ops);

    int32_t CylinderWrapMode() const { return FCylinderWrapMode; }
    bool LastXUnknown() const { return FLastXUnknown; }
    bool LastYUnknown() const { return FLastYUnknown; }
    bool LastZUnknown() const { return FLastZUnknown; }
    double Last_Polar_length() const { return FLast_Polar_length; }

    // The last absolute position, mm (A, B, C in their own units). The control core sets them itself
    // when a run starts from a chosen line.
    double last_x = 0;
    double last_y = 0;
    double last_z = 0;
    double last_A = 0;
    double last_B = 0;
    double last_C = 0;
    // Sets the last position and marks X, Y and Z known (a run started from a chosen line).
    void SetLastPosition(double X, double Y, double Z, double A, double B, double C);

private:
    // The steps of Convert, defined (inline) beside it; those that depend on a canned cycle are told
    // whether one is active (cycle), looked at once a line.
    inline bool UnknownStart(const TCNC_Groups& ops);
    bool RefuseUnknownStart(const TCNC_Groups& ops);
    inline void ConvertPositions(TCNC_Groups& ops, bool cycle);
    inline void RestorePosition(TCNC_Groups& ops, bool cycle);
    inline bool FeedAboveZero(const TCNC_Groups& ops, bool cycle);
    void RefuseFeed(const TCNC_Groups& ops);
    inline void UpdateLastPosition(const TCNC_Groups& ops, bool cycle);
    inline void MirrorCodes(TCNC_Groups& ops) const;
    inline void CylinderWrap(TCNC_Groups& ops);
    void UndoSkippedLine(TCNC_Groups& ops);

    // An arc line with at least one word of the arc.
    void DoArc(TCNC_Groups& ops);
    void SetPlaneAxisValues(const TCNC_Groups& ops);
    bool RadiusArc(TCNC_Groups& ops, Tarc_data& arc);
    bool CentreArc(const TCNC_Groups& ops, Tarc_data& arc);
    void SetOpsFromPlane(TCNC_Groups& ops, const Tarc_data& arc) const;

    bool FBlockSkipOn = false;
    bool FRestorePosition = false; // the last line's words were no position (skipped, or a centre)
    // The modal state before the line being converted, kept by BeforeLine while block skip is on.
    bool FBeforeKept = false;
    std::array<int32_t, TCNC_Groups::GroupCount> FBeforeGroups{};
    std::array<long double, TCNC_Groups::ValueCount> FBeforeValues{};
    bool FFeedGiven = false; // the program has given F since the rewind
    int32_t FPlane = fnc_PlaneSelectXY;
    int32_t FCylinderWrapMode = CylinderModeOff;
    long double Axis1 = 0, Axis2 = 0;
    long double LastAxis1 = 0, LastAxis2 = 0;
    long double Centre1 = 0, Centre2 = 0;
    bool FLastXUnknown = true;
    bool FLastYUnknown = true;
    bool FLastZUnknown = true;
    double FLast_Polar_length = 0;
};
