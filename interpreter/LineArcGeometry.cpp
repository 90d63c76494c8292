/*
 * Builds plane lines and arcs from program records, writes them back, and finds where such
 * elements cross. SetGroups rounds a record to single precision, and WriteGroups puts the
 * element's end, G code and arc data into a copy of the block. GetArcLineInter gets the foot of
 * the perpendicular through PerpendicularFoot and GetIntersection, steps from it to the circle by
 * Pythagoras, and lets CheckAngle discard points off the arc. A miss is passed along as NoPoint,
 * so test a result before using its coordinates. The unit setting picks the tolerances and must be
 * right beforehand.
 */
#include "interpreter/LineArcGeometry.h"

#include "core/MoveText.h"

#include <algorithm>

namespace {

constexpr float TwoPiF = 2.0f * PiF;
constexpr float DegPerRad = 180.0f / PiF;

// Tolerances by unit: inch values are the millimetre ones divided by 25.4.
constexpr float MetricTolerance = 0.05f;
constexpr float InchTolerance = 0.0019685f;
// Serves as a distance in GetIntersection and as an angle in radians in CheckAngle. From 16
// upwards neighbouring floats lie farther apart than 1e-6, so for such coordinates the test comes
// down to equality.
constexpr float MetricSmallDiff = 1e-6f;
constexpr float InchSmallDiff = 3.937008e-8f;

// One added turn is enough, since GetAngleSL gives nothing below -pi: -90 degrees becomes 270.
float AngleDegrees0To360(float radians) {
    float a = radians * DegPerRad;
    if (a < 0) a += 360.0f;
    return a;
}

} // namespace

TVector4f VectorNormalize(const TVector4f& v) {
    const float len = VectorLength(v);
    if (len == 0) return {0, 0, 0, 0};
    return {v.X / len, v.Y / len, v.Z / len, 0};
}

// ---------------------------------------------------------------------------------------------------
// TMoveItem

void TMoveItem::SetGroups(const TCNC_Groups& AGroups, long double X, long double Y) {
    StartV = PlanePoint(X, Y);
    EndV = PlanePoint(AGroups.Values[xPrefix], AGroups.Values[yPrefix]);
    const int32_t motion = AGroups.groups[group01];
    FastTrav = motion == fnc_fastTraverse;
    Arc = motion == fnc_clockwise || motion == fnc_counterClockwise;
    // For a line, CenterV and CW keep their former values, so an element filled again may still
    // hold those of an earlier arc.
    if (Arc) {
        CenterV = PlanePoint(AGroups.Values[iprefix], AGroups.Values[jPrefix]);
        CW = motion == fnc_clockwise;
    }
    InCycle = AGroups.InCycle;
}

void TMoveItem::SetRadius(float r) {
    // Each end is scaled along its own radial: about (0, 0), an end at (3, 4) goes to (6, 8) for r
    // = 10 and to (-6, -8) for r = -10. An end at the centre has no radial and stays there.
    StartV = CenterV + r * VectorNormalize(StartV - CenterV);
    EndV = CenterV + r * VectorNormalize(EndV - CenterV);
}

float TMoveItem::GetAngleSL(float X, float Y) const {
    const float dx = X - CenterV.X;
    const float dy = Y - CenterV.Y;
    if (dx == 0 && dy == 0) return 0;
    // The negative X axis gives -pi whatever the sign of the zero in dy, where atan2 would choose
    // between pi and -pi by that sign.
    if (dy == 0) return dx > 0 ? 0.0f : -PiF;
    if (dx == 0) return dy > 0 ? PiF / 2 : -PiF / 2;
    return std::atan2(dy, dx);
}

float TMoveItem::GetArcAngle(float X, float Y) const {
    const float a1 = AngleDegrees0To360(GetAngleSL(X, Y));
    const float a2 = AngleDegrees0To360(GetAngleE());
    // The difference is taken in the direction of travel and wrapped into one turn: anticlockwise
    // from 270 to 0 degrees gives 0 - 270 + 360 = 90, returned as -90.
    float d = CW ? a1 - a2 : a2 - a1;
    if (d < 0) d += 360.0f;
    return CW ? d : -d;
}

void TMoveItem::WriteGroups(TCNC_Groups& AGroups, long double X, long double Y, bool WriteCentre,
                            float PathLength) const {
    AGroups.Values[xPrefix] = EndV.X;
    AGroups.Values[yPrefix] = EndV.Y;
    int32_t G = FastTrav ? fnc_fastTraverse : fnc_linear;
    if (Arc) {
        G = CW ? fnc_clockwise : fnc_counterClockwise;
        if (WriteCentre) {
            AGroups.Values[iprefix] = CenterV.X;
            AGroups.Values[jPrefix] = CenterV.Y;
            AGroups.Changed[iprefix] = true;
            AGroups.Changed[jPrefix] = true;
        }
        // Measured at EndV, so a start at another distance from the centre has no influence on it.
        AGroups.Values[arcRadius] = GetRadius();
        // A full circle starts where it ends: its sweep is the whole turn the block programmed, not 0,
        // also when its offset ends a hair beyond its start (the joints at its two ends all but one
        // point) and would otherwise be a sliver of a degree.
        const long double programmed = AGroups.Values[arcAngle];
        float sweep = GetArcAngle(static_cast<float>(X), static_cast<float>(Y));
        // The programmed sweep must be read before it is overwritten below. A clockwise circle
        // ending 0.3 degrees beyond its start becomes 360.3, an anticlockwise one -360.3.
        if (std::fabs(sweep) < 1 && std::fabs(programmed) > 359.99L) sweep += CW ? 360.0f : -360.0f;
        AGroups.Values[arcAngle] = sweep;
        AGroups.Changed[arcRadius] = true;
        AGroups.Changed[arcAngle] = true;
    }
    AGroups.Values[gCode] = G;
    // The motion group must agree with the G word, because SetGroups takes the kind of move from
    // the group.
    AGroups.groups[group01] = G;
    AGroups.Changed[gCode] = true;
    AGroups.Changed[xPrefix] = true;
    AGroups.Changed[yPrefix] = true;
    AGroups.vectorLength = PathLength;
    WriteMoveText(AGroups.Cycle_description, G, AGroups.groups[group06] == fnc_metric, EndV.X, EndV.Y,
                  NotGivenReal, NotGivenReal);
}

// ---------------------------------------------------------------------------------------------------
// TLineArcGeometry

TVector4f TLineArcGeometry::TranslateV(const TVector4f& StartV, const TVector4f& DircV, float Amount) {
    // Amount is a distance only when DircV has unit length.
    return {StartV.X + DircV.X * Amount, StartV.Y + DircV.Y * Amount, 0, 0};
}

TVector4f TLineArcGeometry::GetAbsNormal(const TVector4f& Vect, bool ToRight) {
    if (ToRight) return {Vect.Y, -Vect.X, 0, 0};
    return {-Vect.Y, Vect.X, 0, 0};
}

bool TLineArcGeometry::Compare(float V1, float V2) const {
    return std::fabs(V1 - V2) < (FUnits == Metric ? MetricTolerance : InchTolerance);
}

float TLineArcGeometry::SmallDiff() const {
    return FUnits == Metric ? MetricSmallDiff : InchSmallDiff;
}

TVector4f TLineArcGeometry::GetIntersection(const TVector4f& S1, const TVector4f& E1, const TVector4f& S2,
                                            const TVector4f& E2, bool IncludeEnds) const {
    const float d = (E1.X - S1.X) * (E2.Y - S2.Y) - (E1.Y - S1.Y) * (E2.X - S2.X);
    // d is the cross product of the two directions: zero for parallel segments and for one without
    // length, which would otherwise divide by zero.
    if (d == 0) return NoPoint;
    // ua and ub are the fractions of the way along each segment. For (0, 0) to (10, 0) and (4, -2)
    // to (4, 2), d is 40, ua 0.4 and ub 0.5, so P is (4, 0).
    const float ua = ((E2.X - S2.X) * (S1.Y - S2.Y) - (E2.Y - S2.Y) * (S1.X - S2.X)) / d;
    const bool uaInside = ua > 0 && ua <= 1;
    const float ub = uaInside ? ((E1.X - S1.X) * (S1.Y - S2.Y) - (E1.Y - S1.Y) * (S1.X - S2.X)) / d : 0.0f;
    const TVector4f P = {S1.X + ua * (E1.X - S1.X), S1.Y + ua * (E1.Y - S1.Y), 0, 0};
    const bool SOK = ub > 0 && ub <= 1;
    const bool EOK = CompareV(S2, P, SmallDiff()) || CompareV(E2, P, SmallDiff());
    if ((SOK || (IncludeEnds && EOK)) && uaInside) return P;
    return NoPoint;
}

TVector4f TLineArcGeometry::IntersectingCircles(const TVector4f& C1, const TVector4f& C2, float R1, float R2,
                                                bool Direc) const {
    const float dist = PlaneDistance(C1, C2);
    // Concentric circles have no centre line to pick a side of: no meeting point to offer.
    if (dist == 0) return NoPoint;
    // With R1 zero the divisor would vanish; any other value will do, since x and y then come out
    // zero and the result is C1.
    const float D1 = R1 == 0 ? 1.0f : 2.0f * R1;
    // The law of cosines gives the angle at C1 between the centre line and the meeting point. For
    // R1 = 3, R2 = 4 and dist = 5, c is 0.6, x is 1.8 and y is 2.4.
    float c = (dist * dist + R1 * R1 - R2 * R2) / (D1 * dist);
    // Circles that do not meet, or rounding at a tangency, can push c past 1, where acos has no
    // value.
    if (std::fabs(c) > 1) c = c > 0 ? 1.0f : -1.0f;
    const float alpha = std::acos(c);
    const float x = R1 * std::cos(alpha);
    const float y = R1 * std::sin(alpha);
    const TVector4f u = VectorNormalize(C2 - C1);
    const TVector4f n = GetNormal(u, Direc);
    return {C1.X + x * u.X + y * n.X, C1.Y + x * u.Y + y * n.Y, 0, 0};
}

void TLineArcGeometry::ExtendLine(float Dist, const TVector4f& Vec, TMoveItem& ALine) {
    const TVector4f M = {(ALine.StartV.X + ALine.EndV.X) / 2, (ALine.StartV.Y + ALine.EndV.Y) / 2, 0, 0};
    // Dist is half the new length, and the start goes to the Vec side, so a Vec along the travel
    // reverses the line.
    ALine.StartV = TranslateV(M, Vec, Dist);
    ALine.EndV = TranslateV(M, Vec, -Dist);
}

void TLineArcGeometry::CheckAngle(TVector4f& Inter, const TMoveItem& Arc, bool /*FindClose*/) const {
    if (!Arc.Arc) {
        Inter = NoPoint;
        return;
    }
    if (Inter.X >= 8e9f || Inter.Y >= 8e9f) return;
    const float S = Arc.GetAngleS();
    const float E = Arc.GetAngleE();
    const float Q = Arc.GetAngleSL(Inter.X, Inter.Y);
    float span = Arc.CW ? S - E : E - S;
    float A = Arc.CW ? S - Q : Q - S;
    // Wrapping carries the test across the jump at pi: clockwise from 0 to 90 degrees the span is
    // -90 + 360 = 270, and a point at -180 has A = 180, inside.
    if (span < 0) span += TwoPiF;
    if (A < 0) A += TwoPiF;
    const bool inside =
        A >= 0 && std::fabs(A) >= SmallDiff() && A <= span && std::fabs(A - span) >= SmallDiff();
    if (!inside) Inter = NoPoint;
}

TVector4f TLineArcGeometry::PerpendicularFoot(const TMoveItem& Line, const TVector4f& Centre,
                                              const TVector4f& Normal, float MaxDist,
                                              bool IncludeEnds) const {
    const TVector4f P =
        GetIntersection(Line.StartV, Line.EndV, Centre, TranslateV(Centre, Normal, MaxDist), IncludeEnds);
    if (!(P.X > 8e9f)) return P;
    // Trying both directions makes the side of Normal irrelevant, but a foot farther away than
    // MaxDist is missed either way.
    return GetIntersection(Line.StartV, Line.EndV, Centre, TranslateV(Centre, -Normal, MaxDist), IncludeEnds);
}

void TLineArcGeometry::GetArcLineInter(const TMoveItem& C1, const TMoveItem& C2, float MaxDist,
                                       bool FindClose, TVector4f& SInter, TVector4f& EInter) const {
    SInter = NoPoint;
    EInter = NoPoint;
    if (C1.Arc == C2.Arc) return;
    const TMoveItem& line = C1.Arc ? C2 : C1;
    const TMoveItem& arc = C1.Arc ? C1 : C2;

    const TVector4f centre = arc.CenterV;
    const float r = arc.GetRadius();
    const float SDist = PlaneDistance(centre, line.StartV);
    const float EDist = PlaneDistance(centre, line.EndV);
    const float LineDist = PlaneDistance(line.StartV, line.EndV);
    TVector4f VecL = line.LineVector();
    const bool CloseToEnds = Compare(r, SDist) || Compare(r, EDist);

    // One end inside the circle: one crossing, from the foot of the perpendicular out along the line.
    if ((SDist < r && r < EDist) || (SDist > r && r > EDist) || (FindClose && CloseToEnds)) {
        const TVector4f VecLN = GetAbsNormal(VecL, true);
        // VecL must point to the end farther from the centre, as the crossing lies on that side of
        // the foot.
        if (SDist > EDist) VecL = -VecL;
        TMoveItem InterLine = line;
        // The foot may lie off the programmed segment, so it is sought on a line lengthened about
        // the midpoint.
        ExtendLine(MaxDist, VecL, InterLine);
        TVector4f InterP = PerpendicularFoot(InterLine, centre, VecLN, MaxDist, true);
        if (InterP.X > 8e9f && InterP.Y > 8e9f) InterP = centre;
        // The cap at r keeps the root's argument from going negative when the line passes just
        // outside the circle; SInter is then the foot itself.
        const float CDist = std::min(PlaneDistance(InterP, centre), r);
        const float RDist = std::sqrt(r * r - CDist * CDist);
        SInter = TranslateV(InterP, VecL, RDist);
    }

    // Both ends outside: the line may cut the circle twice.
    if (r < SDist && r < EDist && std::fabs(r - SDist) >= SmallDiff() &&
        std::fabs(r - EDist) >= SmallDiff()) {
        const TVector4f VecLN = GetAbsNormal(VecL, false);
        // The line is not lengthened here: with both ends outside, a foot beyond either end means
        // the segment does not cut the circle.
        TVector4f InterP = PerpendicularFoot(line, centre, VecLN, MaxDist, false);
        if (InterP.X > 8e9f) {
            // No perpendicular foot: the line may still run through the centre itself.
            const TVector4f ThroughCen = TranslateV(line.StartV, VecL, SDist);
            if (!CompareV(centre, ThroughCen) || SDist >= LineDist) return;
            InterP = centre;
        }
        const float CDist = PlaneDistance(InterP, centre);
        // A line that merely touches the circle counts as not crossing it.
        if (r <= CDist) return;
        const float RDist = std::sqrt(r * r - CDist * CDist);
        // With the centre at (0, 0), r = 5 and a line from (-10, 3) to (10, 3), the foot is (0, 3)
        // and RDist 4, giving SInter (-4, 3) and EInter (4, 3).
        EInter = TranslateV(InterP, VecL, RDist);
        SInter = TranslateV(InterP, VecL, -RDist);
    }

    CheckAngle(SInter, arc, FindClose);
    CheckAngle(EInter, arc, FindClose);
}
