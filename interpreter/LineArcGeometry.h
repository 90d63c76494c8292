// Plane geometry of the cutter compensation and corner engines: the move element (line or arc in XY)
// and the primitives both engines use (normals, tolerant comparison, segment, circle and arc crossings).
//
// Everything here is two-dimensional and single precision: values of a record are rounded to float
// when an element is built and written back as long doubles. Z and W are carried as 0. Positions are
// millimetres; the unit setting only selects the comparison tolerances.
#pragma once

#include "core/data_types.h"

#include <cmath>

// A point or direction with four single-precision components (Z and W stay 0 in the plane geometry).
struct TVector4f {
    float X = 0;
    float Y = 0;
    float Z = 0;
    float W = 0;

    friend TVector4f operator+(const TVector4f& a, const TVector4f& b) {
        return {a.X + b.X, a.Y + b.Y, a.Z + b.Z, a.W + b.W};
    }
    friend TVector4f operator-(const TVector4f& a, const TVector4f& b) {
        return {a.X - b.X, a.Y - b.Y, a.Z - b.Z, a.W - b.W};
    }
    friend TVector4f operator-(const TVector4f& a) { return {-a.X, -a.Y, -a.Z, -a.W}; }
    friend TVector4f operator*(const TVector4f& a, float s) { return {a.X * s, a.Y * s, a.Z * s, a.W * s}; }
    friend TVector4f operator*(float s, const TVector4f& a) { return a * s; }
    friend bool operator==(const TVector4f&, const TVector4f&) = default;
};

// A plane point (Z = W = 0) from record values, rounded to single precision.
inline TVector4f PlanePoint(long double x, long double y) {
    return {static_cast<float>(x), static_cast<float>(y), 0, 0};
}
// Length over X, Y and Z.
inline float VectorLength(const TVector4f& v) {
    return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
}
// X, Y, Z divided by the length; a zero vector stays zero; W becomes 0.
TVector4f VectorNormalize(const TVector4f& v);
// The distance of two points in XY.
inline float PlaneDistance(const TVector4f& a, const TVector4f& b) {
    const float dx = a.X - b.X;
    const float dy = a.Y - b.Y;
    return std::sqrt(dx * dx + dy * dy);
}

// The single-precision value nearest 9e9 marks a point that was not found.
inline constexpr float NoPointValue = 8999999488.0f;
inline constexpr TVector4f NoPoint = {NoPointValue, NoPointValue, 0, 0};
// Found: the marker has X and Y above 8e9; a point with either there is no real position.
inline bool IsNoPoint(const TVector4f& v) {
    return v.X > 8e9f || v.Y > 8e9f;
}

inline constexpr float PiF = 3.14159265358979f;

// ---------------------------------------------------------------------------------------------------
// One move in the plane: a line (rapid or feed) or a circular arc about CenterV.
class TMoveItem {
public:
    TVector4f StartV;
    TVector4f EndV;
    TVector4f CenterV;
    bool Arc = false;
    bool FastTrav = false;
    bool CW = false;
    bool InCycle = false;

    TMoveItem() = default;
    // The move of a record that starts at (X, Y): end from X/Y words, centre from I/J (absolute at
    // this stage), kind from the motion group.
    TMoveItem(const TCNC_Groups& AGroups, long double X, long double Y) { SetGroups(AGroups, X, Y); }

    void SetGroups(const TCNC_Groups& AGroups, long double X, long double Y);
    void Copy(const TMoveItem& Source) { *this = Source; }

    // The arc's centre lies on the side named by CompLeft (true: left of the direction of travel).
    bool Concave(bool CompLeft) const { return CW != CompLeft; }
    // Unit direction from StartV to EndV.
    TVector4f LineVector() const { return VectorNormalize(EndV - StartV); }

    float GetRadius() const { return VectorLength(EndV - CenterV); }
    // Moves both ends along their radials to radius r; a negative r puts them beyond the centre.
    void SetRadius(float r);
    float Radius() const { return GetRadius(); }

    // Angles of the ends (or of a point) about the centre, radians anticlockwise from +X.
    float GetAngleS() const { return GetAngleSL(StartV.X, StartV.Y); }
    float GetAngleE() const { return GetAngleSL(EndV.X, EndV.Y); }
    float GetAngleSL(float X, float Y) const;
    // Signed sweep in degrees from (X, Y) to EndV: positive clockwise, negative anticlockwise; a full
    // circle gives 0.
    float GetArcAngle(float X, float Y) const;

protected:
    // Writes the element into AGroups (already a copy of the source block), the move starting at
    // (X, Y): end point, G code, for an arc radius and sweep (and with WriteCentre the centre into I
    // and J), vectorLength := PathLength, and the block text.
    void WriteGroups(TCNC_Groups& AGroups, long double X, long double Y, bool WriteCentre,
                     float PathLength) const;
};

// ---------------------------------------------------------------------------------------------------
// The primitives. The side rule of IntersectingCircles is the engine's GetNormal.
class TLineArcGeometry {
public:
    virtual ~TLineArcGeometry() = default;

    TUnits Units() const { return FUnits; }
    void SetUnits(TUnits units) { FUnits = units; }

    // (StartV + DircV * Amount) in XY.
    static TVector4f TranslateV(const TVector4f& StartV, const TVector4f& DircV, float Amount);
    // Right normal (Y, -X) when ToRight, else the left normal (-Y, X).
    static TVector4f GetAbsNormal(const TVector4f& Vect, bool ToRight);
    // The engine's side rule; the base is the absolute rule.
    virtual TVector4f GetNormal(const TVector4f& Vect, bool ToRight) const {
        return GetAbsNormal(Vect, ToRight);
    }

    // |V1 - V2| below the unit tolerance (0.05 mm, 0.0019685 inch), or below Diff.
    bool Compare(float V1, float V2) const;
    static bool Compare(float V1, float V2, float Diff) { return std::fabs(V1 - V2) < Diff; }
    bool CompareV(const TVector4f& A, const TVector4f& B) const {
        return Compare(A.X, B.X) && Compare(A.Y, B.Y);
    }
    static bool CompareV(const TVector4f& A, const TVector4f& B, float Diff) {
        return Compare(A.X, B.X, Diff) && Compare(A.Y, B.Y, Diff);
    }
    float SmallDiff() const;

    // Crossing of S1->E1 with S2->E2; each start excluded, each end included. IncludeEnds also admits
    // a crossing at either end of the second segment. NoPoint when there is none.
    TVector4f GetIntersection(const TVector4f& S1, const TVector4f& E1, const TVector4f& S2,
                              const TVector4f& E2, bool IncludeEnds) const;
    // A meeting point of two circles, on the side of the centre line that Direc picks. Circles that
    // do not meet give the point R1 from C1 on the centre line; concentric circles give NoPoint.
    TVector4f IntersectingCircles(const TVector4f& C1, const TVector4f& C2, float R1, float R2,
                                  bool Direc) const;
    // Stretches ALine to run from M + Dist*Vec to M - Dist*Vec about its midpoint M.
    static void ExtendLine(float Dist, const TVector4f& Vec, TMoveItem& ALine);
    // Inter := NoPoint unless it lies strictly inside the arc's span (ends excluded).
    void CheckAngle(TVector4f& Inter, const TMoveItem& Arc, bool FindClose) const;
    // Crossings of a line and an arc (C1, C2 in either order): SInter the one nearer the line's start,
    // EInter the other; each NoPoint when missing or outside the arc's span.
    void GetArcLineInter(const TMoveItem& C1, const TMoveItem& C2, float MaxDist, bool FindClose,
                         TVector4f& SInter, TVector4f& EInter) const;

protected:
    TUnits FUnits = Metric;

private:
    // Foot of the perpendicular from Centre on Line: the crossing of Line with the normal Normal from
    // Centre (MaxDist long), or with the opposite one when that misses; NoPoint when both miss.
    TVector4f PerpendicularFoot(const TMoveItem& Line, const TVector4f& Centre, const TVector4f& Normal,
                                float MaxDist, bool IncludeEnds) const;
};
