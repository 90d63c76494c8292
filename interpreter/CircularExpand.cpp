#include "interpreter/CircularExpand.h"

#include "core/GeneralUtils.h"
#include "core/Vectors.h"

#include <cmath>
#include <numbers>

namespace {

// Which axes turn in a plane, which centre words belong to them, and the axis across the plane.
struct TPlaneAxes {
    int first, second, across;
    int centre1, centre2;
};

TPlaneAxes AxesOf(int32_t plane) {
    switch (plane) {
    case fnc_PlaneSelectXZ:
        return {xPrefix, zPrefix, yPrefix, iprefix, kprefix};
    case fnc_PlaneSelectYZ:
        return {yPrefix, zPrefix, xPrefix, jPrefix, kprefix};
    default:
        return {xPrefix, yPrefix, zPrefix, iprefix, jPrefix};
    }
}

bool IsArc(const TCNC_Groups& ops) {
    return ops.groups[group01] == fnc_clockwise || ops.groups[group01] == fnc_counterClockwise;
}

} // namespace

bool TCircularExpand::Get_data(TCNC_Groups& data) {
    // Stopping when nothing new comes (the cycle is not running) keeps the start point of the next
    // arc where the last record left it.
    PullUntilStored(this, FOnCycleNextNotify, store_count,
                    [this](const TCNC_Groups& upstream) { Convert(upstream); });
    if (store_count < 1) return false;
    data = std::move(Stored_data.front());
    Stored_data.pop_front();
    --store_count;
    return true;
}

bool TCircularExpand::Convert(const TCNC_Groups& Current) {
    ExpandOp = Current;
    WhichPlane = Current.groups[group02];
    if (WhichPlane < fnc_PlaneSelectXY || WhichPlane > fnc_PlaneSelectYZ) WhichPlane = fnc_PlaneSelectXY;
    // Cylinder wrapping needs straight moves; expansion stays on until the machine definition is
    // applied again.
    if (Current.CylinderMode > 0) FExpandArcs = true;

    const auto& changed = Current.Changed;
    const bool arc = IsArc(Current);
    const bool moves = changed[xPrefix] || changed[yPrefix] || changed[zPrefix] || changed[arcRadius];
    const bool expandArc = (FExpandArcs || WhichPlane == fnc_PlaneSelectYZ) && moves && arc;
    const bool expandHelical = arc && changed[AxesOf(WhichPlane).across];

    if (expandHelical) {
        ExpandHelicalToLines(Current);
    } else if (expandArc) {
        ExpandArcsToLines(Current);
    } else {
        Last_X = static_cast<double>(Current.Values[xPrefix]);
        Last_Y = static_cast<double>(Current.Values[yPrefix]);
        last_Z = static_cast<double>(Current.Values[zPrefix]);
        Stored_data.push_back(ExpandOp);
        ++store_count;
    }
    return true;
}

void TCircularExpand::ExpandArcsToLines(const TCNC_Groups& Current) {
    Expand(Current, false);
}

void TCircularExpand::ExpandHelicalToLines(const TCNC_Groups& Current) {
    Expand(Current, true);
}

// Chords from the last position round the block's absolute centre; the radius comes from the start
// point. The step count is truncated, so each chord is at least the set chord length. A helix also
// climbs the axis across the plane by an equal share per chord from the second point on.
void TCircularExpand::Expand(const TCNC_Groups& Current, bool helical) {
    const TPlaneAxes axes = AxesOf(WhichPlane);
    auto lastOf = [this](int kind) { return kind == xPrefix ? Last_X : kind == yPrefix ? Last_Y : last_Z; };

    ExpandOp = Current;
    ExpandOp.groups[group01] = fnc_linear;
    ExpandOp.Changed[axes.first] = true;
    ExpandOp.Changed[axes.second] = true;
    if (helical) ExpandOp.Changed[axes.across] = true;

    const double start1 = lastOf(axes.first);
    const double start2 = lastOf(axes.second);
    const double centre1 = static_cast<double>(Current.Values[axes.centre1]);
    const double centre2 = static_cast<double>(Current.Values[axes.centre2]);
    // The chord points are laid round the centre as the control keeps it, in single precision.
    const float singleCentre1 = static_cast<float>(centre1);
    const float singleCentre2 = static_cast<float>(centre2);

    const double sweepAngle = static_cast<double>(Current.Values[arcAngle]);
    double startAngle = Radians_Degrees(std::atan2(start2 - centre2, start1 - centre1));
    if (startAngle < 0) startAngle += 360.0;
    const double radius = std::hypot(start1 - centre1, start2 - centre2);
    const double arcLength = std::fabs(2.0 * std::numbers::pi * radius * sweepAngle / 360.0);
    const float steps = static_cast<float>(arcLength / FMinChordLength);
    // A chord length of 0 would ask for endless chords: such an arc is one straight move.
    const int32_t stepCount = std::isfinite(steps) ? static_cast<int32_t>(std::trunc(steps)) : 0;

    if (stepCount >= 1) {
        const double angleIncrement = std::fabs(sweepAngle) / stepCount;
        double thirdIncrement = 0;
        if (helical) {
            const double thirdStart = lastOf(axes.across);
            thirdIncrement = (static_cast<double>(Current.Values[axes.across]) - thirdStart) / stepCount;
            ExpandOp.Values[axes.across] = thirdStart;
        }
        double angle = startAngle;
        for (int32_t n = 0; n <= stepCount; ++n) {
            if (angle > 360.0) angle -= 360.0;
            if (angle < 0.0) angle += 360.0;
            ExpandOp.Values[axes.first] = singleCentre1 + radius * std::cos(Degrees_Radians(angle));
            ExpandOp.Values[axes.second] = singleCentre2 + radius * std::sin(Degrees_Radians(angle));
            if (helical && n >= 1) ExpandOp.Values[axes.across] += thirdIncrement;
            StoreLine();
            angle = sweepAngle >= 0 ? angle - angleIncrement : angle + angleIncrement;
        }
    }

    // The last record lands exactly on the programmed end point.
    ExpandOp.Values[xPrefix] = Current.Values[xPrefix];
    ExpandOp.Values[yPrefix] = Current.Values[yPrefix];
    ExpandOp.Values[zPrefix] = Current.Values[zPrefix];
    StoreLine();

    Last_X = static_cast<double>(Current.Values[xPrefix]);
    Last_Y = static_cast<double>(Current.Values[yPrefix]);
    last_Z = static_cast<double>(Current.Values[zPrefix]);
}

void TCircularExpand::StoreLine() {
    ++store_count;
    Stored_data.push_back(ExpandOp);
    Stored_data.back().Cycle_description =
        "Arc to linear expansion-chord length:" + FloatToStrU(FMinChordLength, Metric) + "mm";
}

void TCircularExpand::Reset() {
    Stored_data.clear();
    store_count = 0;
}
