#include "interpreter/CutterCompGeometry.h"

#include <algorithm>

namespace {

constexpr float TwoPiF = 2.0f * PiF;
constexpr double ThreeHalfPi = 4.71238898038469;
constexpr double Rad190 = 3.3161255787892263;
constexpr const char* ErrorText = "General calculation error";

// The angle between two vectors as the arc cosine of their cosine; 0 when one has no direction.
float AngleBetween(const TVector4f& a, const TVector4f& b) {
    if (a.X == 0 && a.Y == 0) return 0;
    if (b.X == 0 && b.Y == 0) return 0;
    const float la = VectorLength(a);
    const float lb = VectorLength(b);
    float c = (a.X * b.X + a.Y * b.Y + a.Z * b.Z) / (la * lb);
    c = std::clamp(c, -1.0f, 1.0f);
    return std::acos(c);
}

TCompItem LineFrom(const TCompItem& source, const TVector4f& from, const TVector4f& to) {
    TCompItem item(source);
    item.Arc = false;
    item.CW = false;
    item.CenterV = {};
    item.StartV = from;
    item.EndV = to;
    return item;
}

// Connecting pieces the engine inserts are feed moves.
TCompItem NewLine(const TVector4f& from, const TVector4f& to) {
    TCompItem item;
    item.StartV = from;
    item.EndV = to;
    return item;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TCompItem

float TCompItem::VecLength(float X, float Y, float Angle) const {
    if (Arc) return std::fabs(Angle) * PiF / 180.0f * GetRadius();
    return PlaneDistance({X, Y, 0, 0}, EndV);
}

void TCompItem::GetGroups(TCNC_Groups& AGroups, long double X, long double Y) const {
    const float fx = static_cast<float>(X);
    const float fy = static_cast<float>(Y);
    const float sweep = Arc ? GetArcAngle(fx, fy) : 0.0f;
    WriteGroups(AGroups, X, Y, false, VecLength(fx, fy, sweep));
}

// ---------------------------------------------------------------------------------------------------
// Normals and measures

TVector4f TCutterComp::GetNormal(const TVector4f& Vect, bool ToRight) const {
    const bool right = (ToRight && !CompLeft) || (!ToRight && CompLeft);
    return GetAbsNormal(Vect, right);
}

float TCutterComp::GetAngle(const TVector4f& v) {
    if (v.X == 0) return v.Y >= 0 ? 0.0f : PiF;
    if (v.Y == 0) return v.X > 0 ? PiF / 2 : -PiF / 2;
    return std::atan2(v.X, v.Y);
}

float TCutterComp::OffsetRadius(const TCompItem& Arc) const {
    const float r = Arc.GetRadius();
    return Arc.Concave(CompLeft) ? r - CutRadius : r + CutRadius;
}

TVector4f TCutterComp::ArcTangent(const TCompItem& Arc, const TVector4f& Q, bool Backwards) const {
    const TVector4f c = VectorNormalize(Arc.CenterV - Q);
    const bool concave = Arc.Concave(CompLeft);
    return GetNormal(c, Backwards ? concave : !concave);
}

TVector4f TCutterComp::GetLineVector(const TVector4f& Prev, const TVector4f& Curr,
                                     const TVector4f& Next) const {
    const TVector4f in = GetNormal(VectorNormalize(Prev - Curr), false);
    const TVector4f out = GetNormal(VectorNormalize(Next - Curr), true);
    return VectorNormalize(in + out);
}

float TCutterComp::GetAngleBetween(const TVector4f& Prev, const TVector4f& Curr,
                                   const TVector4f& Next) const {
    const TVector4f p = Prev - Curr;
    const TVector4f q = Next - Curr;
    const TVector4f n = GetLineVector(Prev, Curr, Next);
    const TVector4f n10 = n * 10.0f;
    if (n10.X == 0 && n10.Y == 0) return 0;
    return AngleBetween(p, n) + AngleBetween(q, n);
}

float TCutterComp::GetMoveDist(const TVector4f& Prev, const TVector4f& Curr, const TVector4f& Next,
                               float Distance) const {
    const float s = std::sin(GetAngleBetween(Prev, Curr, Next) / 2);
    return s == 0 ? Distance : Distance / s;
}

// ---------------------------------------------------------------------------------------------------
// Joint points

float TCutterComp::GetLineToLine(const TVector4f& Prev, const TVector4f& Curr, const TVector4f& Next,
                                 float Dist, TVector4f& ResP3D) const {
    const float theta = GetAngleBetween(Prev, Curr, Next);
    TVector4f V = GetLineVector(Prev, Curr, Next);
    if (V.X == 0 && V.Y == 0) V = GetNormal(VectorNormalize(Next - Curr), true); // full reversal
    ResP3D = TranslateV(Curr, V, Dist);
    return theta;
}

TVector4f TCutterComp::MeetOffsetArc(const TVector4f& LineSP, const TVector4f& LineEP, const TCompItem& ArcP,
                                     const TVector4f& Fallback) const {
    TCompItem line;
    line.StartV = LineSP;
    line.EndV = LineEP;
    TVector4f SInter, EInter;
    GetArcLineInter(line, ArcP, 10.0f * ArcP.GetRadius(), true, SInter, EInter);
    auto found = [](const TVector4f& v) { return !(v.X > 8e9f && v.Y > 8e9f); };
    return found(SInter) ? SInter : found(EInter) ? EInter : Fallback;
}

// A line and an arc that meet at a turn of under 0.001 radians either way are tangent: CAM output
// rounded to four places leaves such joints a few microradians off. Their offsets meet at the offset
// of the joint, where intersecting the offset line with the offset circle is ill-conditioned: a line
// all but touching a circle cuts it at two points far apart, or misses it.
bool TCutterComp::TangentJoint(float theta) {
    return std::fabs(theta - PiF) < 0.001f;
}

float TCutterComp::GetLineToArc(const TVector4f& StartP, const TVector4f& EndP, const TCompItem& Current,
                                float Dist, TVector4f& LineEnd, TVector4f& ArcStart) const {
    const TVector4f LineV = VectorNormalize(EndP - StartP);
    const TVector4f side = GetNormal(LineV, true);
    const TVector4f LineSP = TranslateV(StartP, side, Dist);
    const TVector4f LineEP = TranslateV(EndP, side, Dist);
    const TVector4f CenNormV = ArcTangent(Current, EndP, false);

    float theta = CompLeft ? GetAngle(CenNormV) - GetAngle(-LineV) : GetAngle(-LineV) - GetAngle(CenNormV);
    if (theta < 0 && !Compare(0, theta)) theta += TwoPiF;

    TCompItem ArcP = Current;
    ArcP.SetRadius(OffsetRadius(Current));
    if (TangentJoint(theta)) {
        ArcStart = ArcP.StartV;
        LineEnd = ArcStart;
        return PiF;
    }
    if (theta <= PiF) {
        ArcStart = MeetOffsetArc(LineSP, LineEP, ArcP, ArcP.StartV);
        LineEnd = ArcStart;
    } else {
        LineEnd = LineEP;
        ArcStart = ArcP.StartV;
    }
    return theta;
}

float TCutterComp::GetArcToLine(const TVector4f& StartP, const TVector4f& EndP, const TCompItem& Current,
                                float Dist, TVector4f& ArcEnd, TVector4f& LineStart) const {
    const TVector4f LineV = VectorNormalize(EndP - StartP);
    const TVector4f side = GetNormal(LineV, true);
    const TVector4f LineSP = TranslateV(StartP, side, Dist);
    const TVector4f LineEP = TranslateV(EndP, side, Dist);
    const TVector4f CenNormV = ArcTangent(Current, StartP, true);

    float theta = CompLeft ? GetAngle(LineV) - GetAngle(CenNormV) : GetAngle(CenNormV) - GetAngle(LineV);
    if (theta < 0 && !Compare(0, theta)) theta += TwoPiF;

    TCompItem ArcP = Current;
    ArcP.SetRadius(OffsetRadius(Current));
    if (TangentJoint(theta)) {
        ArcEnd = ArcP.EndV;
        LineStart = ArcEnd;
        return PiF;
    }
    if (theta <= PiF) {
        ArcEnd = MeetOffsetArc(LineSP, LineEP, ArcP, ArcP.EndV);
        LineStart = ArcEnd;
    } else {
        LineStart = LineSP;
        ArcEnd = ArcP.EndV;
    }
    return theta;
}

// The joint of two arcs at First's end P. Side normals m1, m2 of the radials give the corner angle;
// an outside corner is closed at one point a cutter radius from P, an inside or tangent one where the
// two offset circles meet.
float TCutterComp::ArcArcJoint(const TCompItem& First, const TCompItem& Second, float R1, float R2,
                               TVector4f& ResP3D) const {
    const TVector4f P = First.EndV;
    const TVector4f u1 = VectorNormalize(P - First.CenterV);
    const TVector4f u2 = VectorNormalize(P - Second.CenterV);
    const bool concave1 = First.Concave(CompLeft);
    const bool concave2 = Second.Concave(CompLeft);
    const bool mixed = concave1 != concave2;
    const TVector4f m1 = GetNormal(u1, !mixed);
    const TVector4f m2 = GetNormal(u2, false);
    const float theta =
        GetAngleBetween(TranslateV(P, m1, First.GetRadius()), P, TranslateV(P, m2, Second.GetRadius()));
    const float a = theta - PiF;

    if (a > 0.001f) {
        // The tool side of an arc is its outward radial when convex, the inward one when concave; the
        // closing point lies on the bisector of the two tool-side normals.
        const TVector4f n1 = concave1 ? -u1 : u1;
        const TVector4f n2 = concave2 ? -u2 : u2;
        ResP3D = TranslateV(P, VectorNormalize(n1 + n2), CutRadius);
    } else if (std::fabs(a) < 0.001f && !mixed) {
        // Tangent arcs: their offset circles touch (or nearly coincide) at the offset of the joint, where
        // intersecting them is ill-conditioned.
        ResP3D = TranslateV(P, concave1 ? -u1 : u1, CutRadius);
    } else if (CompareV(First.CenterV, Second.CenterV)) {
        // One circle run on in two arcs: the offsets are the same circle and meet at the offset joint.
        // Concentric circles of different radii never meet.
        ResP3D = Compare(R1, R2) ? TranslateV(First.CenterV, u1, R1) : NoPoint;
    } else {
        ResP3D = IntersectingCircles(First.CenterV, Second.CenterV, R1, R2, !mixed);
    }
    return theta;
}

float TCutterComp::GetConcaveToConcave(const TCompItem& First, const TCompItem& Second, float R1, float R2,
                                       TVector4f& ResP3D) const {
    return ArcArcJoint(First, Second, R1, R2, ResP3D);
}
float TCutterComp::GetConvextToConvext(const TCompItem& First, const TCompItem& Second, float R1, float R2,
                                       TVector4f& ResP3D) const {
    return ArcArcJoint(First, Second, R1, R2, ResP3D);
}
float TCutterComp::GetConvextToConcave(const TCompItem& First, const TCompItem& Second, float R1, float R2,
                                       TVector4f& ResP3D) const {
    return ArcArcJoint(First, Second, R1, R2, ResP3D);
}
float TCutterComp::GetConcaveToConvext(const TCompItem& First, const TCompItem& Second, float R1, float R2,
                                       TVector4f& ResP3D) const {
    return ArcArcJoint(First, Second, R1, R2, ResP3D);
}

// ---------------------------------------------------------------------------------------------------
// Joins

void TCutterComp::GetComp(const TCompItem& C1, const TCompItem& C2, TCompList& CompList) {
    error = NoError;
    const std::size_t before = CompList.size();
    if (!C1.Arc && !C2.Arc)
        AddLineLine(C1, C2, CompList);
    else if (!C1.Arc)
        AddLineArc(C1, C2, CompList);
    else if (!C2.Arc)
        AddArcLine(C1, C2, CompList);
    else
        AddArcArc(C1, C2, CompList);
    if (error != NoError) CompList.resize(before);
}

void TCutterComp::AddLineLine(const TCompItem& Line1, const TCompItem& Line2, TCompList& CompList) {
    const float R = CutRadius;
    const TVector4f J = Line1.EndV;
    const float Dist = GetMoveDist(Line1.StartV, J, Line2.EndV, R);
    TVector4f EndP;
    const float theta = GetLineToLine(Line1.StartV, J, Line2.EndV, Dist, EndP);
    if (theta <= ThreeHalfPi || Compare(theta, 4.712389f)) {
        CompList.push_back(LineFrom(Line1, Line1.StartV, EndP));
        CompList.push_back(LineFrom(Line2, EndP, Line2.EndV));
        return;
    }
    // An outside corner sharper than a square one: extend both offset lines by one radius and join.
    const TVector4f d1 = Line1.LineVector();
    const TVector4f d2 = Line2.LineVector();
    const TVector4f P1 = TranslateV(TranslateV(J, GetNormal(d1, true), R), d1, R);
    const TVector4f P2 = TranslateV(TranslateV(J, GetNormal(d2, true), R), d2, -R);
    CompList.push_back(LineFrom(Line1, Line1.StartV, P1));
    CompList.push_back(NewLine(P1, P2));
    CompList.push_back(LineFrom(Line2, P2, Line2.EndV));
}

void TCutterComp::AddLineArc(const TCompItem& Line, const TCompItem& Arc, TCompList& CompList) {
    const float R = CutRadius;
    TCompItem LP = LineFrom(Line, Line.StartV, Line.EndV);
    TVector4f LEndP, AStartP;
    const float theta = GetLineToArc(Line.StartV, Line.EndV, Arc, R, LEndP, AStartP);

    TCompItem AP(Arc);
    AP.StartV = AStartP;
    AP.SetRadius(OffsetRadius(Arc));
    const TVector4f back = ArcTangent(Arc, Arc.StartV, true);
    const TVector4f dir = Line.LineVector();

    if (theta <= PiF) {
        LP.EndV = LEndP;
        CompList.push_back(LP);
        AP.StartV = AStartP;
    } else if (theta <= ThreeHalfPi) {
        LP.EndV = LEndP;
        CompList.push_back(LP);
        const TVector4f P1 = TranslateV(LEndP, dir, 10.0f * R);
        const TVector4f P2 = TranslateV(AStartP, back, 10.0f * R);
        const TVector4f X = GetIntersection(LEndP, P1, AStartP, P2, false);
        if (X.X < 8e9f) {
            CompList.push_back(NewLine(LEndP, X));
            CompList.push_back(NewLine(X, AStartP));
        } else if (!CompareV(LEndP, AStartP, 0.01f)) {
            CompList.push_back(NewLine(LEndP, AStartP));
        }
    } else {
        const TVector4f P1 = TranslateV(TranslateV(Line.EndV, GetNormal(dir, true), R), dir, R);
        LP.EndV = P1;
        CompList.push_back(LP);
        const TVector4f P2 = TranslateV(AP.StartV, back, R);
        CompList.push_back(NewLine(P1, P2));
        CompList.push_back(NewLine(P2, AP.StartV));
    }
    CompList.push_back(AP);
}

void TCutterComp::AddArcLine(const TCompItem& Arc, const TCompItem& Line, TCompList& CompList) {
    const float R = CutRadius;
    const std::size_t arcAt = CompList.size();
    CompList.push_back(Arc);
    CompList[arcAt].SetRadius(OffsetRadius(Arc));
    // The list may grow below, so the offset arc is reached by its place in it.
    auto AP = [&]() -> TCompItem& { return CompList[arcAt]; };

    TVector4f AEndP, LStartP;
    const float theta = GetArcToLine(Line.StartV, Line.EndV, Arc, R, AEndP, LStartP);
    const TVector4f dir = Line.LineVector();

    if (theta <= PiF) {
        AP().EndV = AEndP;
        CompList.push_back(LineFrom(Line, LStartP, Line.EndV));
    } else if (theta < ThreeHalfPi) {
        const TVector4f P1 = TranslateV(LStartP, dir, -10.0f * R);
        const TVector4f P2 = TranslateV(AP().EndV, ArcTangent(Arc, Line.StartV, false), 10.0f * R);
        const TVector4f X = GetIntersection(LStartP, P1, AEndP, P2, false);
        if (X.X < 8e9f) {
            CompList.push_back(NewLine(AEndP, X));
            CompList.push_back(LineFrom(Line, X, LStartP));
        } else if (!CompareV(AEndP, LStartP, 0.01f)) {
            CompList.push_back(LineFrom(Line, AEndP, LStartP));
        }
        CompList.push_back(LineFrom(Line, LStartP, Line.EndV));
    } else {
        const TVector4f arcEnd = AP().EndV;
        const TVector4f P1 = TranslateV(arcEnd, ArcTangent(Arc, arcEnd, false), R);
        CompList.push_back(NewLine(arcEnd, P1));
        const TVector4f P3 = TranslateV(Line.StartV, GetNormal(dir, true), R);
        const TVector4f P2 = TranslateV(P3, dir, -R);
        CompList.push_back(NewLine(P1, P2));
        CompList.push_back(NewLine(P2, P3));
        CompList.push_back(LineFrom(Line, P3, Line.EndV));
    }
}

void TCutterComp::AddArcArc(const TCompItem& Arc1, const TCompItem& Arc2, TCompList& CompList) {
    const float R = CutRadius;
    TCompItem A1(Arc1);
    TCompItem A2(Arc2);
    const float R1 = OffsetRadius(Arc1);
    const float R2 = OffsetRadius(Arc2);
    A1.SetRadius(R1);
    A2.SetRadius(R2);
    TVector4f EndP;
    const float theta = ArcArcJoint(Arc1, Arc2, R1, R2, EndP);
    // Without a meeting point there is nothing to cut the offset arcs back to.
    if (IsNoPoint(EndP)) {
        error = ErrorText;
        return;
    }
    const bool concave1 = Arc1.Concave(CompLeft);
    const bool concave2 = Arc2.Concave(CompLeft);

    if (theta <= Rad190) {
        A1.EndV = EndP;
        A2.StartV = EndP;
        CompList.push_back(A1);
    } else if (theta < ThreeHalfPi) {
        const TVector4f c1 = VectorNormalize(A1.CenterV - A1.EndV);
        const TVector4f c2 = VectorNormalize(A2.CenterV - A2.StartV);
        const TVector4f P1 = TranslateV(A1.EndV, GetNormal(c1, !concave1), 10.0f * R);
        const TVector4f P2 = TranslateV(A2.StartV, GetNormal(c2, concave2), 10.0f * R);
        const TVector4f X = GetIntersection(A1.EndV, P1, A2.StartV, P2, true);
        // The two tangents must meet within their length for the corner to be closed.
        if (IsNoPoint(X)) {
            error = ErrorText;
            return;
        }
        const TVector4f from = A1.EndV;
        const TVector4f to = A2.StartV;
        CompList.push_back(A1);
        CompList.push_back(NewLine(from, X));
        CompList.push_back(NewLine(X, to));
    } else {
        const TVector4f P1 =
            TranslateV(A1.EndV, GetNormal(VectorNormalize(Arc1.CenterV - Arc1.EndV), !concave1), R);
        const TVector4f P2 =
            TranslateV(A2.StartV, GetNormal(VectorNormalize(A2.StartV - Arc2.CenterV), !concave2), R);
        const TVector4f from = A1.EndV;
        const TVector4f to = A2.StartV;
        CompList.push_back(A1);
        CompList.push_back(NewLine(from, P1));
        CompList.push_back(NewLine(P1, P2));
        CompList.push_back(NewLine(P2, to));
    }
    CompList.push_back(A2);
}

// ---------------------------------------------------------------------------------------------------
// Groove test

bool TCutterComp::NotSameDirec(const TCompItem& ACompItem, const TCNC_Groups& Current, long double BeforeX,
                               long double BeforeY, long double AfterX, long double AfterY) const {
    if (ACompItem.Arc) return false;
    const TVector4f BeforeV = VectorNormalize(PlanePoint(Current.Values[xPrefix], Current.Values[yPrefix]) -
                                              PlanePoint(BeforeX, BeforeY));
    const TVector4f AfterV = VectorNormalize(ACompItem.EndV - PlanePoint(AfterX, AfterY));
    // A groove narrower than the tool turns the offset move round against the programmed one. A
    // direction that is merely a little off (the short chords of an expanded arc or helix, CAM
    // output rounded to four places) is no groove.
    return BeforeV.X * AfterV.X + BeforeV.Y * AfterV.Y < 0;
}
