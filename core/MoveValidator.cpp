/*
 * Checks moves against the machine's travel limits and brings speeds and feeds into the permitted
 * range. The two range checks reload the limits and reset the exceed values before testing. A
 * straight move is judged by its start and end points, an arc by two opposite corners of its
 * bounding box, which ArcExtents derives from angles and radius.
 */
#include "core/MoveValidator.h"

#include <cmath>

#include "core/Read_Machinedata_file.h"
#include "core/data_types.h"

namespace {

constexpr double LinearTolerance = 0.05;
// Stands for an extent not reached yet; it lies so far out that the first end point compared
// replaces it.
constexpr double NoExtent = 9e29;

} // namespace

TMoveValidator::TMoveValidator(TRead_Machinedata_file* machineData) : InternalmachData(machineData) {
    TakeLimits();
}

void TMoveValidator::TakeLimits() {
    if (InternalmachData == nullptr) return;
    const TMachine_Capability& c = InternalmachData->Machine_Capability;
    minusLimit.Store(c.Travel_X_neg, c.Travel_Y_neg, c.Travel_Z_neg);
    plusLimit.Store(c.Travel_X_pos, c.Travel_Y_pos, c.Travel_Z_pos);
}

bool TMoveValidator::LinearInRange(double& XExceeds, double& YExceeds, double startX, double startY,
                                   double startZ, double endX, double endY, double endZ, double& ZExceeds) {
    // Reloading on each call lets changed machine data take effect without a new validator.
    TakeLimits();
    XExceeds = NotGivenReal;
    YExceeds = NotGivenReal;
    ZExceeds = NotGivenReal;
    // Where the machine stands on an axis is not known yet: that axis of the start is taken as lying
    // on its minus end, so only the end point is judged on it.
    Vector start;
    start.Store(startX == NotGivenReal ? minusLimit.x : startX,
                startY == NotGivenReal ? minusLimit.y : startY,
                startZ == NotGivenReal ? minusLimit.z : startZ);
    // A failing start returns at once, so the exceed values then describe the start and the end is
    // not tested.
    if (!start.InRangeLimitCheck(minusLimit, plusLimit, XExceeds, YExceeds, ZExceeds, LinearTolerance))
        return false;
    Vector end;
    end.Store(endX, endY, endZ);
    return end.InRangeLimitCheck(minusLimit, plusLimit, XExceeds, YExceeds, ZExceeds, LinearTolerance);
}

bool TMoveValidator::ArcInRange(int32_t Direction, int32_t WhichPlane, double startX, double startY,
                                double endX, double endY, double centreX, double centreY, double& XExceeds,
                                double& YExceeds) {
    TakeLimits();
    XExceeds = NotGivenReal;
    YExceeds = NotGivenReal;
    double minX = 0, minY = 0, maxY = 0, maxX = 0;
    ArcExtents(startX, startY, endX, endY, centreX, centreY, Direction == fnc_clockwise, minX, minY, maxX,
               maxY);
    // The limits are a range per axis, so the low and the high corner stand for the whole box.
    Vector2 corner;
    corner.Store(minX, minY);
    if (!corner.InRangeLimitCheck(minusLimit, plusLimit, WhichPlane, XExceeds, YExceeds)) return false;
    corner.Store(maxX, maxY);
    return corner.InRangeLimitCheck(minusLimit, plusLimit, WhichPlane, XExceeds, YExceeds);
}

int32_t TMoveValidator::SpeedInRange(int32_t Speed) const {
    const TSpindle& s = InternalmachData->Spindle;
    if (Speed < s.Minimum_Speed) return s.Minimum_Speed;
    return Speed < s.Maximum_Speed ? Speed : s.Maximum_Speed;
}

double TMoveValidator::FeedInRange(double Feed, double startX, double startY, double startZ, double endX,
                                   double endY, double endZ) const {
    const TFeed& f = InternalmachData->Feed;
    double feed = Feed;
    // An axis that does not move sets no cap. With feed 500, Z limit 200 and X limit 400, a move
    // in X and Z gets 200. The minimum is applied last and so wins over a lower axis limit.
    if (startZ != endZ) feed = MinReal(feed, f.Maximum_Rate_Z);
    if (startX != endX) feed = MinReal(feed, f.Maximum_Rate_X);
    if (startY != endY) feed = MinReal(feed, f.Maximum_Rate_Y);
    return MaxReal(feed, f.Minimum_Rate);
}

void TMoveValidator::ArcExtents(double startX, double startY, double endX, double endY, double centreX,
                                double centreY, bool directionCW, double& minX, double& minY, double& maxX,
                                double& maxY) {
    Vector2 centre, toStart, toEnd;
    centre.Store(centreX, centreY);
    toStart.Store(startX, startY);
    toEnd.Store(endX, endY);
    double startDist = 0, radius = 0;
    toStart.SetVector(toStart, centre, startDist);
    toEnd.SetVector(toEnd, centre, radius);
    double a1 = Degree_Angle(toStart.x, toStart.y);
    double a2 = Degree_Angle(toEnd.x, toEnd.y);
    // The extents are worked out counterclockwise. A clockwise arc from 90 to 0 covers the same
    // points as a counterclockwise one from 0 to 90, so swapping the angles is enough.
    if (directionCW) SwapReals(a1, a2);
    // Mind the argument order: maxY before maxX, end angle before start angle, centreY before
    // centreX.
    DegreeArcExtents(minX, minY, maxY, maxX, a2, a1, std::fabs(radius), centreY, centreX);
}

void TMoveValidator::DegreeArcExtents(double& minX, double& minY, double& maxY, double& maxX, double endAngle,
                                      double startAngle, double radius, double centreY, double centreX) {
    // For an arc from 45 to 135 with radius 10 about 0,0, only 90 is crossed, so maxY is 10; the
    // end points then give x from -7.07 to 7.07 and minY 7.07.
    maxY = DegreeAngleInRange(90, startAngle, endAngle) ? centreY + radius : -NoExtent;
    minY = DegreeAngleInRange(270, startAngle, endAngle) ? centreY - radius : NoExtent;
    minX = DegreeAngleInRange(180, startAngle, endAngle) ? centreX - radius : NoExtent;
    maxX = DegreeAngleInRange(0, startAngle, endAngle) ? centreX + radius : -NoExtent;
    for (double a : {startAngle, endAngle}) {
        const double x = centreX + radius * std::cos(Degrees_Radians(a));
        const double y = centreY + radius * std::sin(Degrees_Radians(a));
        minX = MinReal(minX, x);
        maxX = MaxReal(maxX, x);
        minY = MinReal(minY, y);
        maxY = MaxReal(maxY, y);
    }
}

bool TMoveValidator::DegreeAngleInRange(double angle, double startAngle, double endAngle) {
    if (startAngle == 360) startAngle = 0;
    if (startAngle < endAngle) return InRealRange(angle, startAngle, endAngle);
    // An arc from 270 to 90 passes through 0 and is tested as 270 to 360 and 0 to 90. Equal angles
    // also come here and count as a full circle.
    return InRealRange(angle, startAngle, 360) || InRealRange(angle, 0, endAngle);
}

void TMoveValidator::MinMaxReal(double a, double b, double& smaller, double& larger) {
    smaller = MinReal(a, b);
    larger = MaxReal(a, b);
}

void TMoveValidator::SwapReals(double& a, double& b) {
    const double t = a;
    a = b;
    b = t;
}
