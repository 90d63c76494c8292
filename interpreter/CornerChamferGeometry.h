// The geometry of programmed corner rounds and chamfers: cuts two adjoining moves (lines and arcs in
// XY) back from their joint and inserts a tangent arc or a straight chamfer, in single precision.
#pragma once

#include "interpreter/LineArcGeometry.h"

#include <memory>
#include <string>
#include <vector>

// A move element of the corner engine. Written back, an arc also carries its centre in I and J (a
// round's centre is new).
class TCrnChmfItem : public TMoveItem {
public:
    using TMoveItem::TMoveItem;

    // |sweep| in degrees from its own start.
    float GetAngleOfArc() const { return std::fabs(GetArcAngle(StartV.X, StartV.Y)); }
    float AngleOfArc() const { return GetAngleOfArc(); }
    // Path length from its own start.
    float VecLength() const;
    float LineLength() const { return VecLength(); }
    void GetGroups(TCNC_Groups& AGroups, long double X, long double Y) const;
};

using TCrnChmfList = std::vector<std::unique_ptr<TCrnChmfItem>>;

class TCornerChamfer : public TLineArcGeometry {
public:
    static constexpr const char* NoError = "No error; please ignore!";
    static constexpr const char* GeneralError = "General calculation error";
    static constexpr const char* TooShortError =
        "The move distance is less than the chamfer or corner R amount";

    float Amount = 0;   // mm: radius of the round or length of the chamfer
    bool Corner = true; // true: round, false: chamfer
    std::string error = NoError;

    // On success C1's end and C2's start are cut back and copies of C1, the inserted element and C2
    // are appended; on failure error tells why and nothing is appended.
    void GetCornerChamfer(TCrnChmfItem& C1, TCrnChmfItem& C2, TCrnChmfList& CompList);

    void AddCornerLineLine(TCrnChmfItem& Line1, TCrnChmfItem& Line2, TCrnChmfList& CompList);
    void AddCornerLineArc(TCrnChmfItem& Line, TCrnChmfItem& Arc, TCrnChmfList& CompList);
    void AddCornerArcLine(TCrnChmfItem& Arc, TCrnChmfItem& Line, TCrnChmfList& CompList);
    void AddCornerArcArc(TCrnChmfItem& Arc1, TCrnChmfItem& Arc2, TCrnChmfList& CompList);
    void AddChamferLineLine(TCrnChmfItem& Line1, TCrnChmfItem& Line2, TCrnChmfList& CompList);
    void AddChamferLineArc(TCrnChmfItem& Line, TCrnChmfItem& Arc, TCrnChmfList& CompList);
    void AddChamferArcLine(TCrnChmfItem& Arc, TCrnChmfItem& Line, TCrnChmfList& CompList);
    void AddChamferArcArc(TCrnChmfItem& Arc1, TCrnChmfItem& Arc2, TCrnChmfList& CompList);

    // The path turns clockwise at the joint of C1 and C2: the round lies on the right.
    bool TurnsRight(const TCrnChmfItem& C1, const TCrnChmfItem& C2) const;

private:
    void AddCornerLineArcBoth(TCrnChmfItem& Line, TCrnChmfItem& Arc, bool LineFirst, TCrnChmfItem& First,
                              TCrnChmfItem& Second, TCrnChmfList& CompList);
    void Append(TCrnChmfItem& C1, std::unique_ptr<TCrnChmfItem> inserted, TCrnChmfItem& C2,
                TCrnChmfList& CompList);
    std::unique_ptr<TCrnChmfItem> RoundArc(const TVector4f& from, const TVector4f& to,
                                           const TVector4f& centre, bool cw) const;
    // Central angle (radians) of a chord of length Amount on radius r; false when the chord does not fit.
    bool ChordAngle(float r, float& angle) const;
    // ChordAngle on Arc's radius, and the arc sweeps at least that angle.
    bool ChordFits(const TCrnChmfItem& Arc, float& angle) const;
    // Cuts C1 back to S and C2 to E and appends C1, the straight chamfer S-E and C2.
    void AppendChamfer(TCrnChmfItem& C1, const TVector4f& S, const TVector4f& E, TCrnChmfItem& C2,
                       TCrnChmfList& CompList);
};
