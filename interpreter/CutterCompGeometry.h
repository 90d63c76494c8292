// The offset geometry of cutter radius compensation: how the tool-centre path turns each joint of two
// programmed moves (lines and arcs) in XY, in single precision.
#pragma once

#include "interpreter/LineArcGeometry.h"

#include <string>
#include <vector>

// A move element of the compensation. An arc keeps the record's programmed centre (offset arcs are
// concentric), so writing it back leaves I and J alone.
class TCompItem : public TMoveItem {
public:
    using TMoveItem::TMoveItem;

    // Path length of the move from (X, Y): an arc |Angle| degrees along its radius.
    float VecLength(float X, float Y, float Angle) const;
    void GetGroups(TCNC_Groups& AGroups, long double X, long double Y) const;
};

using TCompList = std::vector<TCompItem>;

class TCutterComp : public TLineArcGeometry {
public:
    // Text of error when the last GetComp succeeded.
    static constexpr const char* NoError = "No error; please ignore!";

    float CutRadius = 0;  // mm
    bool CompLeft = true; // G41: the tool runs left of the direction of travel
    // The result of the last GetComp: NoError, or why no offset path could be built.
    std::string error = NoError;

    // The tool side normal when ToRight (left for G41, right for G42), the other side otherwise.
    TVector4f GetNormal(const TVector4f& Vect, bool ToRight) const override;
    // Bearing from +Y towards +X, in (-pi, pi].
    static float GetAngle(const TVector4f& Vector);

    // Appends to CompList the compensated path of C1 around the joint with C2, then the compensated
    // element of C2 (only its start matters). C1 and C2 are not changed. On a joint that has no offset
    // point, error is set and nothing is appended.
    void GetComp(const TCompItem& C1, const TCompItem& C2, TCompList& CompList);

    // The groove test: true when the offset line ACompItem, run from (AfterX, AfterY), does not run the
    // programmed direction of Current from (BeforeX, BeforeY).
    bool NotSameDirec(const TCompItem& ACompItem, const TCNC_Groups& Current, long double BeforeX,
                      long double BeforeY, long double AfterX, long double AfterY) const;

    // Corner measures: the bisector of the tool-side normals, the corner angle (pi straight, below pi
    // with the tool inside the corner, above pi outside) and the offset distance along the bisector.
    TVector4f GetLineVector(const TVector4f& Prev, const TVector4f& Curr, const TVector4f& Next) const;
    float GetAngleBetween(const TVector4f& Prev, const TVector4f& Curr, const TVector4f& Next) const;
    float GetMoveDist(const TVector4f& Prev, const TVector4f& Curr, const TVector4f& Next,
                      float Distance) const;

    // A line-arc joint whose corner angle theta is within 0.001 radians of a straight continuation.
    static bool TangentJoint(float theta);
    // Joint points; each returns the corner angle in radians.
    float GetLineToLine(const TVector4f& Prev, const TVector4f& Curr, const TVector4f& Next, float Dist,
                        TVector4f& ResP3D) const;
    float GetLineToArc(const TVector4f& StartP, const TVector4f& EndP, const TCompItem& Current, float Dist,
                       TVector4f& LineEnd, TVector4f& ArcStart) const;
    float GetArcToLine(const TVector4f& StartP, const TVector4f& EndP, const TCompItem& Current, float Dist,
                       TVector4f& ArcEnd, TVector4f& LineStart) const;
    float GetConcaveToConcave(const TCompItem& First, const TCompItem& Second, float R1, float R2,
                              TVector4f& ResP3D) const;
    float GetConvextToConvext(const TCompItem& First, const TCompItem& Second, float R1, float R2,
                              TVector4f& ResP3D) const;
    float GetConvextToConcave(const TCompItem& First, const TCompItem& Second, float R1, float R2,
                              TVector4f& ResP3D) const;
    float GetConcaveToConvext(const TCompItem& First, const TCompItem& Second, float R1, float R2,
                              TVector4f& ResP3D) const;

    void AddLineLine(const TCompItem& Line1, const TCompItem& Line2, TCompList& CompList);
    void AddLineArc(const TCompItem& Line, const TCompItem& Arc, TCompList& CompList);
    void AddArcLine(const TCompItem& Arc, const TCompItem& Line, TCompList& CompList);
    void AddArcArc(const TCompItem& Arc1, const TCompItem& Arc2, TCompList& CompList);

    // The radius of an arc's offset element: r - R on the concave side, r + R on the convex side.
    float OffsetRadius(const TCompItem& Arc) const;

private:
    // Direction of travel of an arc at its end point Q (Backwards: the opposite direction).
    TVector4f ArcTangent(const TCompItem& Arc, const TVector4f& Q, bool Backwards) const;
    // Where the offset line LineSP-LineEP meets the offset arc ArcP (the crossing nearer the line's
    // start first); Fallback when they do not meet.
    TVector4f MeetOffsetArc(const TVector4f& LineSP, const TVector4f& LineEP, const TCompItem& ArcP,
                            const TVector4f& Fallback) const;
    float ArcArcJoint(const TCompItem& First, const TCompItem& Second, float R1, float R2,
                      TVector4f& ResP3D) const;
};
