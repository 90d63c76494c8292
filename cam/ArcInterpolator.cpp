/*
 * Turns arcs given by start, end, centre and normal into points, angles and extents. The helpers
 * pick a principal plane from the normal, reduce each point to two coordinates in it and take the
 * sweep from the two angles. ArcInterp and GetArcData share them, so both read the same sense from
 * a normal, and GetQuadrantPoints works from what GetArcData gives. The extents, range and min/max
 * functions pass their work to TMoveValidator. Nothing is kept between calls.
 */
#include "cam/ArcInterpolator.h"

#include "core/MoveValidator.h"
#include "core/Vectors.h"
#include "platform/rtl/NumberText.h"

#include <cmath>

using namespace gls;

namespace {

// A unit normal within about 0.8 degrees of an axis counts as lying on it. Components are compared
// as they come, so the normal must be of unit length.
constexpr float OnAxis = 0.9999f;
constexpr double TwoPiS = c2PI;

// 18, 19, 17 or 0, tested in that order.
int32_t ArcPlane(const TAffineVector& n) {
    if (std::fabs(n.Y) > OnAxis) return 18;
    if (std::fabs(n.X) > OnAxis) return 19;
    if (std::fabs(n.Z) > OnAxis) return 17;
    return 0;
}

// The Y sign is opposite to the others because plane 18 is read as (X, Z): a counter-clockwise
// turn about +Y goes from Z towards X, which is clockwise in those coordinates.
bool ArcIsCW(const TAffineVector& n) {
    return n.X < -OnAxis || n.Y > OnAxis || n.Z < -OnAxis;
}

// The two coordinates of a plane: (X, Y) for 17 and none, (X, Z) for 18, (Y, Z) for 19.
void PlaneCoords(int32_t plane, const TAffineVector& v, double& a, double& b) {
    a = plane == 19 ? v.Y : v.X;
    b = plane == 17 || plane == 0 ? v.Y : v.Z;
}

double PlaneAngle(int32_t plane, const TAffineVector& v) {
    double a, b;
    PlaneCoords(plane, v, a, b);
    return ArcTan2(a, b);
}

// Sweep from A1 to A2 in the arc's sense; equal angles make a full circle.
double Sweep(double A1, double A2, bool CW) {
    double sweep;
    // Clockwise from 0 to 90 degrees gives 0 + (360 - 90) = 270; counter-clockwise from 270 to 0
    // gives 360 - 270 + 0 = 90. The result is positive in both senses.
    if (CW)
        sweep = A2 > A1 ? A1 + (TwoPiS - A2) : A1 - A2;
    else
        sweep = A2 >= A1 ? A2 - A1 : TwoPiS - A1 + A2;
    return sweep == 0 ? TwoPiS : sweep;
}

bool Finite(const TAffineVector& v) {
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

TAffineVector DivideBy(const TAffineVector& v, float d) {
    return {v.X / d, v.Y / d, v.Z / d};
}

// Octant position of an angle in degrees: even on the axes, odd between them.
int32_t QuadrantPosition(double angle) {
    // Rounding to a thousandth of a degree first lets 89.9999999 count as exactly 90. 90 gives q =
    // 1 and position 2; 135 gives q = 1.5, so 2 plus the odd step, 3.
    const double q = static_cast<double>(vcl::Round(angle * 1000)) / 1000 / 90;
    int32_t pos = static_cast<int32_t>(2 * static_cast<int64_t>(std::trunc(q)) % 8);
    if (q != std::trunc(q)) ++pos;
    return ((pos % 8) + 8) % 8;
}

} // namespace

bool ArcInterp(const TAffineVector& ArcStart, const TAffineVector& ArcEnd, const TAffineVector& ArcCentre,
               const TAffineVector& ArcNormal, double StepDistance, TAffineVectorList* Interps) {
    if (!Interps) return false;
    Interps->Clear();
    if (!Finite(ArcStart) || !Finite(ArcEnd) || !Finite(ArcCentre) || !Finite(ArcNormal) ||
        !std::isfinite(StepDistance))
        return false;
    TAffineVector S = ArcStart - ArcCentre;
    const TAffineVector E = ArcEnd - ArcCentre;
    const double radius = VectorLength(S);
    const int32_t plane = ArcPlane(ArcNormal);
    double sweep;
    if (plane != 0) {
        sweep = Sweep(PlaneAngle(plane, S), PlaneAngle(plane, E), ArcIsCW(ArcNormal));
    } else {
        // Without a principal plane the sense is unknown, so the angle between the two radii is
        // used and the arc is never more than half a turn. The zero test avoids dividing by zero
        // when an end lies on the centre.
        const float lengths = VectorLength(S) * VectorLength(E);
        sweep = ArcCos(lengths == 0 ? 0 : VectorDotProduct(S, E) / lengths);
    }
    const double arcLength = TwoPiS * radius * (sweep / TwoPiS);
    const double steps = std::fabs(arcLength / StepDistance);
    // Written as a negation so that NaN (zero radius with zero step) is refused along with
    // infinity, before the value is rounded to an integer.
    if (!(steps < MaxArcPoints)) return false;
    // The step is adjusted to fit the arc: a quarter turn of radius 10 is 15.708 long, so a
    // StepDistance of 2 gives 7.85, rounded to 8 equal steps.
    int64_t n = std::llabs(vcl::Round(arcLength / StepDistance));
    double step;
    if (n < 1) {
        n = 1;
        step = sweep;
    } else {
        step = sweep / static_cast<double>(n);
    }
    const TAffineVector axis = VectorNormalize(ArcNormal);
    // What the start, turned by the whole sweep, still misses the end by is split over the n
    // steps. A helix rising 5 in 10 steps gains 0.5 with each.
    const TAffineVector H =
        DivideBy(E - RotateVector(S, axis, static_cast<float>(sweep)), static_cast<float>(n));
    Interps->Add(ArcStart);
    for (int64_t k = 1; k < n; ++k) {
        S = RotateVector(S, axis, static_cast<float>(step)) + H;
        Interps->Add(S + ArcCentre);
    }
    // The end is added as given, not as computed, so the rounding gathered over the rotations
    // can't move it. With n = 1 the loop adds nothing and the list is just the two ends.
    Interps->Add(ArcEnd);
    return true;
}

bool GetPolyGonPoints(double Radius, int32_t NumberOfSides, TAffineVectorList* PointList) {
    if (!PointList) return false;
    PointList->Clear();
    if (NumberOfSides < 1 || NumberOfSides > MaxArcPoints || !std::isfinite(Radius)) return false;
    const double step = 360.0 / NumberOfSides;
    // The first vertex isn't repeated at the end, so a closed outline needs the caller to close
    // it.
    for (int32_t k = 0; k < NumberOfSides; ++k) {
        const double a = Degrees_Radians(k * step);
        PointList->Add(static_cast<float>(Radius * std::cos(a)), static_cast<float>(Radius * std::sin(a)), 0);
    }
    return true;
}

// The sense here doesn't follow ArcIsCW: a +Y normal gives 3, just as +X and +Z do. A normal on no
// axis keeps 999 and 2.
void PlaneFromNormal(double NormalX, double NormalY, double NormalZ, int32_t& PlaneG, int32_t& ArcG) {
    PlaneG = 999;
    ArcG = 2;
    if (std::fabs(NormalZ) > OnAxis) {
        PlaneG = 17;
        ArcG = NormalZ > OnAxis ? 3 : 2;
    } else if (std::fabs(NormalY) > OnAxis) {
        PlaneG = 18;
        ArcG = NormalY < -OnAxis ? 2 : 3;
    } else if (std::fabs(NormalX) > OnAxis) {
        PlaneG = 19;
        ArcG = NormalX < -OnAxis ? 2 : 3;
    }
}

void ArcExtents(double StartX, double StartY, double EndX, double EndY, double CentreX, double CentreY,
                bool DirectionCW, double& MinX, double& MinY, double& MaxX, double& MaxY) {
    TMoveValidator::ArcExtents(StartX, StartY, EndX, EndY, CentreX, CentreY, DirectionCW, MinX, MinY, MaxX,
                               MaxY);
}

void DegreeArcExtents(double cx, double cy, double radius, double startAngle, double endAngle, double& minX,
                      double& minY, double& maxX, double& maxY) {
    // The validator takes these in a different order, with maxY before maxX and the inputs
    // reversed. They are all doubles, so the compiler won't notice a swap.
    TMoveValidator::DegreeArcExtents(minX, minY, maxY, maxX, endAngle, startAngle, radius, cy, cx);
}

bool DegreeAngleInRange(double angle, double startAngle, double endAngle) {
    return TMoveValidator::DegreeAngleInRange(angle, startAngle, endAngle);
}

bool InRealRange(double value, double first, double last) {
    return first <= last ? TMoveValidator::InRealRange(value, first, last)
                         : TMoveValidator::InRealRange(value, last, first);
}

void SwapReals(double& a, double& b) {
    TMoveValidator::SwapReals(a, b);
}

void MinMaxReal(double a, double b, double& smaller, double& larger) {
    TMoveValidator::MinMaxReal(a, b, smaller, larger);
}

double MinReal(double a, double b) {
    return TMoveValidator::MinReal(a, b);
}

double MaxReal(double a, double b) {
    return TMoveValidator::MaxReal(a, b);
}

// Radius is measured in the plane alone, so a height difference doesn't enter it. Without a
// principal plane ArcAngle and CW are left untouched, and the caller must have set them
// beforehand.
void GetArcData(const TAffineVector& ArcStart, const TAffineVector& ArcEnd, const TAffineVector& ArcCentre,
                const TAffineVector& ArcNormal, double& Radius, double& StartAngle, double& EndAngle,
                double& ArcAngle, bool& CW) {
    StartAngle = 0;
    EndAngle = 0;
    const int32_t plane = ArcPlane(ArcNormal);
    const TAffineVector S = ArcStart - ArcCentre;
    const TAffineVector E = ArcEnd - ArcCentre;
    double a, b;
    PlaneCoords(plane, S, a, b);
    Radius = std::sqrt(a * a + b * b);
    if (plane == 0) return;
    CW = ArcIsCW(ArcNormal);
    StartAngle = PlaneAngle(plane, S);
    EndAngle = PlaneAngle(plane, E);
    ArcAngle = Sweep(StartAngle, EndAngle, CW);
}

void GetQuadrantPoints(const TAffineVector& ArcStart, const TAffineVector& ArcEnd,
                       const TAffineVector& ArcCentre, const TAffineVector& ArcNormal,
                       TAffineVectorList* PointList) {
    if (!PointList) return;
    PointList->Clear();
    double radius = 0, startAngle = 0, endAngle = 0, sweep = 0;
    bool cw = false;
    GetArcData(ArcStart, ArcEnd, ArcCentre, ArcNormal, radius, startAngle, endAngle, sweep, cw);
    sweep = std::fabs(Radians_Degrees(sweep));
    int32_t s = QuadrantPosition(Radians_Degrees(startAngle));
    const int32_t e = QuadrantPosition(Radians_Degrees(endAngle));
    // Equal positions with a small sweep mean that no axis is passed; equal positions with a large
    // one mean that the arc goes right round.
    if (s != e || sweep > 90) {
        const float r = static_cast<float>(radius);
        const TAffineVector axisPoints[4] = {{ArcCentre.X + r, ArcCentre.Y, ArcEnd.Z},
                                             {ArcCentre.X, ArcCentre.Y + r, ArcEnd.Z},
                                             {ArcCentre.X - r, ArcCentre.Y, ArcEnd.Z},
                                             {ArcCentre.X, ArcCentre.Y - r, ArcEnd.Z}};
        do {
            // Adding 7 modulo 8 is one step back. Counter-clockwise from 45 to 180 degrees runs
            // from 1 through 2, 3 and 4 and adds the points at 90 and 180. Testing after the step
            // lets a full circle visit all eight positions.
            s = (s + (cw ? 7 : 1)) % 8;
            if (s % 2 == 0) PointList->Add(axisPoints[s / 2]);
        } while (s != e);
    }
    if (e % 2 == 1) PointList->Add(ArcEnd);
}
