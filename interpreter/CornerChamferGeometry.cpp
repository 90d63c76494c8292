/*
 * Replaces the joint of two adjoining moves by a tangent arc or a straight chamfer.
 * GetCornerChamfer picks the routine from Corner and from which of the two moves are arcs, so
 * Corner and Amount have to be set before the call. A round's centre is where both moves, shifted
 * by Amount towards the inside of the turn, meet; the tangent points follow from that centre. A
 * chamfer instead runs between two points that lie Amount away from the joint. On success the
 * caller's items are shortened in place and copies of them go into the list around the new
 * element, while a failure is reported through error alone.
 */
#include "interpreter/CornerChamferGeometry.h"

#include <cmath>

namespace {

constexpr float DegPerRad = 180.0f / PiF;

// The angle is in radians and positive means anticlockwise: (1, 0) turned about the origin by a
// quarter turn gives (0, 1). Just X and Y are carried over; the other two components come back as
// zero.
TVector4f RotateAbout(const TVector4f& P, const TVector4f& C, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float dx = P.X - C.X;
    const float dy = P.Y - C.Y;
    return {C.X + dx * c - dy * s, C.Y + dx * s + dy * c, 0, 0};
}

// An arc's end point moved along the direction of travel (or against it) by angle about the centre.
TVector4f TurnAlongArc(const TMoveItem& Arc, const TVector4f& P, float angle, bool forward) {
    // Forward on an anticlockwise arc and backward on a clockwise one are both anticlockwise
    // turns; the other two cases need the negative angle.
    const bool anticlockwise = forward != Arc.CW;
    return RotateAbout(P, Arc.CenterV, anticlockwise ? angle : -angle);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TCrnChmfItem

float TCrnChmfItem::VecLength() const {
    // The sweep is in degrees and has to become radians before it is multiplied by the radius: 90
    // degrees on radius 10 gives about 15.7.
    if (Arc) return GetAngleOfArc() * PiF / 180.0f * GetRadius();
    return VectorLength(EndV - StartV);
}

// The length is worked out from the present end points, so an item written after the cut reports
// its shortened path.
void TCrnChmfItem::GetGroups(TCNC_Groups& AGroups, long double X, long double Y) const {
    WriteGroups(AGroups, X, Y, true, VecLength());
}

// ---------------------------------------------------------------------------------------------------
// Dispatch and helpers

void TCornerChamfer::GetCornerChamfer(TCrnChmfItem& C1, TCrnChmfItem& C2, TCrnChmfList& CompList) {
    if (Corner) {
        // Once the case of two lines is settled, a first move that is no arc implies that the
        // second one is, so the later branches test one item each.
        if (!C1.Arc && !C2.Arc)
            AddCornerLineLine(C1, C2, CompList);
        else if (!C1.Arc)
            AddCornerLineArc(C1, C2, CompList);
        else if (!C2.Arc)
            AddCornerArcLine(C1, C2, CompList);
        else
            AddCornerArcArc(C1, C2, CompList);
    } else {
        if (!C1.Arc && !C2.Arc)
            AddChamferLineLine(C1, C2, CompList);
        else if (!C1.Arc)
            AddChamferLineArc(C1, C2, CompList);
        else if (!C2.Arc)
            AddChamferArcLine(C1, C2, CompList);
        else
            AddChamferArcArc(C1, C2, CompList);
    }
}

bool TCornerChamfer::TurnsRight(const TCrnChmfItem& C1, const TCrnChmfItem& C2) const {
    const TVector4f J = C1.EndV;
    TVector4f Prev = C1.StartV;
    // An arc's chord can point well away from its direction at the joint, so the arc is replaced
    // by a straight piece of equal length along its tangent there.
    if (C1.Arc) {
        const TVector4f back = GetAbsNormal(VectorNormalize(C1.EndV - C1.CenterV), !C1.CW);
        Prev = TranslateV(C1.EndV, back, C1.VecLength());
    }
    TVector4f Next = C2.EndV;
    if (C2.Arc) {
        const TVector4f ahead = GetAbsNormal(VectorNormalize(C2.StartV - C2.CenterV), C2.CW);
        Next = TranslateV(C2.StartV, ahead, C2.VecLength());
    }
    const TVector4f a = J - Prev;
    const TVector4f b = Next - J;
    // The sign of the cross product gives the side: arriving along (10, 0) and leaving along (0,
    // -5) gives -50, a right turn. Zero, for a path that runs straight on or straight back, counts
    // as left.
    return a.X * b.Y - a.Y * b.X < 0;
}

// The two moves are copied as they stand, so their ends must be cut before this call; later
// changes to C1 or C2 do not reach the list. The order of the three entries is the order of
// travel.
void TCornerChamfer::Append(TCrnChmfItem& C1, std::unique_ptr<TCrnChmfItem> inserted, TCrnChmfItem& C2,
                            TCrnChmfList& CompList) {
    CompList.push_back(std::make_unique<TCrnChmfItem>(C1));
    CompList.push_back(std::move(inserted));
    CompList.push_back(std::make_unique<TCrnChmfItem>(C2));
}

// The callers pass the turn direction as cw, so the round bends the same way as the path does at
// the joint.
std::unique_ptr<TCrnChmfItem> TCornerChamfer::RoundArc(const TVector4f& from, const TVector4f& to,
                                                       const TVector4f& centre, bool cw) const {
    auto round = std::make_unique<TCrnChmfItem>();
    round->Arc = true;
    round->StartV = from;
    round->EndV = to;
    round->CenterV = centre;
    round->CW = cw;
    round->SetRadius(Amount);
    return round;
}

bool TCornerChamfer::ChordAngle(float r, float& angle) const {
    // A chord longer than the diameter has no central angle: the arc cannot take the chamfer.
    if (!(r > 0)) return false;
    // Half the chord over the radius is the sine of half the central angle: with Amount 10 on
    // radius 10 the ratio is 0.5, half the angle is 30 degrees and the result is 60 degrees, about
    // 1.047 radians.
    const float ratio = Amount / (2.0f * r);
    if (ratio > 1) return false;
    angle = 2.0f * std::asin(ratio);
    return true;
}

bool TCornerChamfer::ChordFits(const TCrnChmfItem& Arc, float& angle) const {
    // ChordAngle has to come first, because angle is not set when it fails. The sweep is in
    // degrees and the chord angle in radians, hence the conversion.
    return ChordAngle(Arc.GetRadius(), angle) && !(Arc.GetAngleOfArc() < angle * DegPerRad);
}

void TCornerChamfer::AppendChamfer(TCrnChmfItem& C1, const TVector4f& S, const TVector4f& E, TCrnChmfItem& C2,
                                   TCrnChmfList& CompList) {
    C1.EndV = S;
    C2.StartV = E;
    auto chamfer = std::make_unique<TCrnChmfItem>();
    chamfer->StartV = S;
    chamfer->EndV = E;
    Append(C1, std::move(chamfer), C2, CompList);
}

// ---------------------------------------------------------------------------------------------------
// Rounds

void TCornerChamfer::AddCornerLineLine(TCrnChmfItem& Line1, TCrnChmfItem& Line2, TCrnChmfList& CompList) {
    // The message outlives a call, so it is reset here; otherwise an earlier failure would still
    // be reported after a success.
    error = NoError;
    const bool ToRight = TurnsRight(Line1, Line2);
    // Both lengths are kept from before the cut, as the check further down compares against them.
    const float len1 = Line1.VecLength();
    const float len2 = Line2.VecLength();
    const TVector4f d1 = Line1.LineVector();
    const TVector4f d2 = Line2.LineVector();
    const TVector4f N1 = GetAbsNormal(d1, ToRight);
    const TVector4f N2 = GetAbsNormal(d2, ToRight);
    const TVector4f S1 = TranslateV(Line1.StartV, N1, Amount);
    // The shifted line is drawn at twice the length so that it runs on past the joint. The second
    // one starts at its far end and runs backwards for the same reason.
    const TVector4f E1 = TranslateV(S1, d1, 2.0f * len1);
    const TVector4f S2 = TranslateV(Line2.EndV, N2, Amount);
    const TVector4f E2 = TranslateV(S2, d2, -2.0f * len2);
    const TVector4f CenterV = GetIntersection(S1, E1, S2, E2, false);
    // Shifted lines that do not meet give no centre; both moves are still uncut at this point.
    if (IsNoPoint(CenterV)) {
        error = GeneralError;
        return;
    }
    // Going back by Amount along each normal lands on the original lines. For (0,0)-(10,0)-(10,10)
    // and Amount 2 the centre is (8, 2) and the tangent points are (8, 0) and (10, 2).
    const TVector4f T1 = TranslateV(CenterV, N1, -Amount);
    const TVector4f T2 = TranslateV(CenterV, N2, -Amount);
    Line1.EndV = T1;
    Line2.StartV = T2;
    // Cutting back can only shorten a move, so a longer one means its tangent point is off the
    // move. The ends have already been moved when this error is set.
    if (Line1.VecLength() > len1 || Line2.VecLength() > len2) {
        error = TooShortError;
        return;
    }
    Append(Line1, RoundArc(T1, T2, CenterV, ToRight), Line2, CompList);
}

void TCornerChamfer::AddCornerLineArc(TCrnChmfItem& Line, TCrnChmfItem& Arc, TCrnChmfList& CompList) {
    AddCornerLineArcBoth(Line, Arc, true, Line, Arc, CompList);
}

void TCornerChamfer::AddCornerArcLine(TCrnChmfItem& Arc, TCrnChmfItem& Line, TCrnChmfList& CompList) {
    AddCornerLineArcBoth(Line, Arc, false, Arc, Line, CompList);
}

// Line and Arc are the same two objects as First and Second, named by shape for the geometry and
// by order of travel for the turn and the output. LineFirst tells how the pairs match.
void TCornerChamfer::AddCornerLineArcBoth(TCrnChmfItem& Line, TCrnChmfItem& Arc, bool LineFirst,
                                          TCrnChmfItem& First, TCrnChmfItem& Second, TCrnChmfList& CompList) {
    error = NoError;
    const bool ToRight = TurnsRight(First, Second);
    const float LLen = Line.VecLength();
    const float AAng = Arc.GetAngleOfArc();
    const TVector4f dir = Line.LineVector();
    const TVector4f N = GetAbsNormal(dir, ToRight);
    const float r = Arc.GetRadius();
    const bool concave = Arc.Concave(!ToRight);
    // A round on the same side as the arc's centre touches it from inside, otherwise from outside:
    // radius 10 with Amount 2 gives 8 or 12 as the distance between the two centres.
    const float offsetRadius = concave ? r - Amount : r + Amount;
    // A round larger than the concave arc it has to touch from inside does not exist.
    if (!(offsetRadius > 0)) {
        error = TooShortError;
        return;
    }
    TCrnChmfItem AnArc = Arc;
    AnArc.SetRadius(offsetRadius);

    TCrnChmfItem offsetLine;
    // In both orders the shifted line starts at the end away from the joint and runs through it,
    // which for a line that comes second means against its direction.
    if (LineFirst) {
        offsetLine.StartV = TranslateV(Line.StartV, N, Amount);
        offsetLine.EndV = TranslateV(offsetLine.StartV, dir, 2.0f * LLen);
    } else {
        offsetLine.StartV = TranslateV(Line.EndV, N, Amount);
        offsetLine.EndV = TranslateV(offsetLine.StartV, dir, -2.0f * LLen);
    }
    TVector4f SInter, EInter;
    GetArcLineInter(offsetLine, AnArc, 2.0f * LLen, false, SInter, EInter);
    // Coordinates of 8e9 or more stand for an intersection that does not exist.
    auto found = [](const TVector4f& v) { return v.X < 8e9f && v.Y < 8e9f; };
    TVector4f CenterV;
    if (found(SInter))
        CenterV = SInter;
    else if (found(EInter))
        CenterV = EInter;
    else {
        error = GeneralError;
        return;
    }
    const TVector4f lineTangent = TranslateV(CenterV, N, -Amount);
    // Two touching circles meet on the line through their centres, so the point lies at the arc's
    // own radius r towards the round's centre, whether the contact is from inside or outside.
    const TVector4f arcTangent = TranslateV(Arc.CenterV, VectorNormalize(CenterV - Arc.CenterV), r);
    if (LineFirst) {
        Line.EndV = lineTangent;
        Arc.StartV = arcTangent;
    } else {
        Arc.EndV = arcTangent;
        Line.StartV = lineTangent;
    }
    if (Line.VecLength() > LLen || Arc.GetAngleOfArc() > AAng) {
        error = TooShortError;
        return;
    }
    // The ends just cut are read back through First and Second, which puts the tangent points in
    // travel order without another test of LineFirst.
    Append(First, RoundArc(First.EndV, Second.StartV, CenterV, ToRight), Second, CompList);
}

void TCornerChamfer::AddCornerArcArc(TCrnChmfItem& Arc1, TCrnChmfItem& Arc2, TCrnChmfList& CompList) {
    error = NoError;
    const bool ToRight = TurnsRight(Arc1, Arc2);
    const float AAng1 = Arc1.GetAngleOfArc();
    const float AAng2 = Arc2.GetAngleOfArc();
    const float r1 = Arc1.GetRadius();
    const float r2 = Arc2.GetRadius();
    const bool concave1 = Arc1.Concave(!ToRight);
    const bool concave2 = Arc2.Concave(!ToRight);
    const float Radius1 = concave1 ? r1 - Amount : r1 + Amount;
    const float Radius2 = concave2 ? r2 - Amount : r2 + Amount;
    // Written as a negated comparison so that a radius that is not a number is refused together
    // with zero and negative ones.
    if (!(Radius1 > 0) || !(Radius2 > 0)) {
        error = TooShortError;
        return;
    }
    // The round's centre is the meeting point of the two offset circles next to the joint. Which side
    // of the centre line that is depends on the turn as well as on the arcs' concavity, so the point
    // the concavity rule names is taken only when it is the nearer one.
    const TVector4f J = Arc1.EndV;
    TVector4f CenterV =
        IntersectingCircles(Arc1.CenterV, Arc2.CenterV, Radius1, Radius2, !(concave1 || concave2));
    const TVector4f other =
        IntersectingCircles(Arc1.CenterV, Arc2.CenterV, Radius1, Radius2, concave1 || concave2);
    // The second point has to exist before its distance to the joint means anything.
    if (!IsNoPoint(other) && PlaneDistance(other, J) < PlaneDistance(CenterV, J)) CenterV = other;
    if (IsNoPoint(CenterV)) {
        error = GeneralError;
        return;
    }
    Arc1.EndV = TranslateV(Arc1.CenterV, VectorNormalize(CenterV - Arc1.CenterV), r1);
    Arc2.StartV = TranslateV(Arc2.CenterV, VectorNormalize(CenterV - Arc2.CenterV), r2);
    if (Arc1.GetAngleOfArc() > AAng1 || Arc2.GetAngleOfArc() > AAng2) {
        error = TooShortError;
        return;
    }
    Append(Arc1, RoundArc(Arc1.EndV, Arc2.StartV, CenterV, ToRight), Arc2, CompList);
}

// ---------------------------------------------------------------------------------------------------
// Chamfers

void TCornerChamfer::AddChamferLineLine(TCrnChmfItem& Line1, TCrnChmfItem& Line2, TCrnChmfList& CompList) {
    error = NoError;
    // A move exactly as long as Amount is accepted and is left with no length.
    if (Line1.VecLength() < Amount || Line2.VecLength() < Amount) {
        error = TooShortError;
        return;
    }
    // Amount is measured along each move, not along the chamfer: with Amount 2,
    // (0,0)-(10,0)-(10,10) gets a chamfer from (8, 0) to (10, 2), about 2.83 long.
    const TVector4f S = TranslateV(Line1.EndV, Line1.LineVector(), -Amount);
    const TVector4f E = TranslateV(Line2.StartV, Line2.LineVector(), Amount);
    AppendChamfer(Line1, S, E, Line2, CompList);
}

void TCornerChamfer::AddChamferLineArc(TCrnChmfItem& Line, TCrnChmfItem& Arc, TCrnChmfList& CompList) {
    error = NoError;
    float CAngle = 0;
    if (!ChordFits(Arc, CAngle) || Line.VecLength() < Amount) {
        error = TooShortError;
        return;
    }
    const TVector4f S = TranslateV(Line.EndV, Line.LineVector(), -Amount);
    // Turning by the chord's angle puts this point at a straight distance of Amount from the
    // joint, rather than Amount along the curve.
    const TVector4f E = TurnAlongArc(Arc, Arc.StartV, CAngle, true);
    AppendChamfer(Line, S, E, Arc, CompList);
}

void TCornerChamfer::AddChamferArcLine(TCrnChmfItem& Arc, TCrnChmfItem& Line, TCrnChmfList& CompList) {
    error = NoError;
    float CAngle = 0;
    if (!ChordFits(Arc, CAngle) || Line.VecLength() < Amount) {
        error = TooShortError;
        return;
    }
    // The arc comes first here, so its end is turned back against the travel while the line gives
    // way at its start.
    const TVector4f S = TurnAlongArc(Arc, Arc.EndV, CAngle, false);
    const TVector4f E = TranslateV(Line.StartV, Line.LineVector(), Amount);
    AppendChamfer(Arc, S, E, Line, CompList);
}

void TCornerChamfer::AddChamferArcArc(TCrnChmfItem& Arc1, TCrnChmfItem& Arc2, TCrnChmfList& CompList) {
    error = NoError;
    float CAngle1 = 0;
    float CAngle2 = 0;
    // Each arc gets its own angle, since the same chord spans a larger angle on a smaller radius.
    if (!ChordFits(Arc1, CAngle1) || !ChordFits(Arc2, CAngle2)) {
        error = TooShortError;
        return;
    }
    const TVector4f S = TurnAlongArc(Arc1, Arc1.EndV, CAngle1, false);
    const TVector4f E = TurnAlongArc(Arc2, Arc2.StartV, CAngle2, true);
    AppendChamfer(Arc1, S, E, Arc2, CompList);
}
