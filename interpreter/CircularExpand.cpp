#include "interpreter/CircularExpand.h"

#include "core/GeneralUtils.h"
#include "core/Vectors.h"
#include "platform/rtl/NumberText.h"

#include <cmath>
#include <numbers>

namespace {

// A chord length in millimetres with three decimals, and more when it is shorter than that shows.
std::string ChordLengthText(double mm) {
    return vcl::FormatFloat("0.000#######", mm);
}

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
    // arc where the last record left it. A record that passes through is pulled straight into data.
    if (PullPassingOn(this, FOnCycleNextNotify, store_count, data,
                      [this](const TCNC_Groups& upstream) { return Route(upstream); }))
        return true;
    if (store_count < 1) return false;
    if (FRun.active) {
        NextChord(data);
    } else {
        Stored_data.pop_front(data);
    }
    --store_count;
    return true;
}

bool TCircularExpand::Convert(const TCNC_Groups& Current) {
    if (Route(Current)) {
        Stored_data.push_back(Current);
        ++store_count;
    }
    return true;
}

inline bool TCircularExpand::Route(const TCNC_Groups& Current) {
    WhichPlane = Current.groups[group02];
    if (WhichPlane < fnc_PlaneSelectXY || WhichPlane > fnc_PlaneSelectYZ) WhichPlane = fnc_PlaneSelectXY;
    // Cylinder wrapping needs straight moves; expansion stays on until the machine definition is
    // applied again.
    if (Current.CylinderMode > 0) FExpandArcs = true;
    if (IsArc(Current) && ExpandsArc(Current)) return false;
    Last_X = static_cast<double>(Current.Values[xPrefix]);
    Last_Y = static_cast<double>(Current.Values[yPrefix]);
    last_Z = static_cast<double>(Current.Values[zPrefix]);
    return true;
}

bool TCircularExpand::ExpandsArc(const TCNC_Groups& Current) {
    const auto& changed = Current.Changed;
    const bool moves = changed[xPrefix] || changed[yPrefix] || changed[zPrefix] || changed[arcRadius];
    // A canned cycle drills at the block's end point once; its chords would each drill a hole.
    const bool cycle = CannedCycleActive(Current);
    const bool expandArc = (FExpandArcs || WhichPlane == fnc_PlaneSelectYZ) && moves && !cycle;
    const bool expandHelical = changed[AxesOf(WhichPlane).across] && !cycle;
    if (expandHelical) {
        ExpandHelicalToLines(Current);
        return true;
    }
    if (expandArc) {
        ExpandArcsToLines(Current);
        return true;
    }
    return false;
}

void TCircularExpand::ExpandArcsToLines(const TCNC_Groups& Current) {
    Expand(Current, false);
}

void TCircularExpand::ExpandHelicalToLines(const TCNC_Groups& Current) {
    Expand(Current, true);
}

// Chords from the last position round the block's absolute centre; the radius comes from the start
// point. The step count is truncated, so each chord is at least the set chord length. A helix also
// climbs the axis across the plane by an equal share per chord from the second point on. The chords
// are made by NextChord as the next stage asks for them.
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

    const double sweepAngle = static_cast<double>(Current.Values[arcAngle]);
    double startAngle = Radians_Degrees(std::atan2(start2 - centre2, start1 - centre1));
    if (startAngle < 0) startAngle += 360.0;
    const double radius = std::hypot(start1 - centre1, start2 - centre2);
    const double arcLength = std::fabs(2.0 * std::numbers::pi * radius * sweepAngle / 360.0);
    const double steps = std::trunc(static_cast<float>(arcLength / FMinChordLength));
    if (std::isfinite(steps) && steps > MaxChordsPerArc) {
        RaiseError(Current.LineNumber, "Arc Expansion Error",
                   "The arc needs more than " + std::to_string(MaxChordsPerArc) + " chords of " +
                       ChordLengthText(FMinChordLength) + "mm");
        return;
    }

    TChordRun run;
    run.active = true;
    run.helical = helical;
    run.first = axes.first;
    run.second = axes.second;
    run.across = axes.across;
    // The chord points are laid round the centre as the control keeps it, in single precision.
    run.centre1 = static_cast<float>(centre1);
    run.centre2 = static_cast<float>(centre2);
    run.radius = radius;
    run.angle = startAngle;
    run.clockwise = sweepAngle >= 0;
    // A chord length of 0 would ask for endless chords: such an arc is one straight move.
    run.stepCount = std::isfinite(steps) && steps >= 1 ? static_cast<int32_t>(steps) : -1;
    if (run.stepCount >= 1) {
        run.angleIncrement = std::fabs(sweepAngle) / run.stepCount;
        if (helical) {
            const double thirdStart = lastOf(axes.across);
            run.thirdIncrement =
                (static_cast<double>(Current.Values[axes.across]) - thirdStart) / run.stepCount;
            ExpandOp.Values[axes.across] = thirdStart;
        }
    }
    run.end = Current;
    FRun = std::move(run);
    store_count += (FRun.stepCount >= 1 ? FRun.stepCount + 1 : 0) + 1;

    Last_X = static_cast<double>(Current.Values[xPrefix]);
    Last_Y = static_cast<double>(Current.Values[yPrefix]);
    last_Z = static_cast<double>(Current.Values[zPrefix]);
}

void TCircularExpand::NextChord(TCNC_Groups& data) {
    TChordRun& r = FRun;
    if (r.stepCount >= 1 && r.next <= r.stepCount) {
        if (r.angle > 360.0) r.angle -= 360.0;
        if (r.angle < 0.0) r.angle += 360.0;
        ExpandOp.Values[r.first] = r.centre1 + r.radius * std::cos(Degrees_Radians(r.angle));
        ExpandOp.Values[r.second] = r.centre2 + r.radius * std::sin(Degrees_Radians(r.angle));
        if (r.helical && r.next >= 1) ExpandOp.Values[r.across] += r.thirdIncrement;
        r.angle = r.clockwise ? r.angle - r.angleIncrement : r.angle + r.angleIncrement;
        ++r.next;
        ChordRecord(data);
        return;
    }
    // The last record lands exactly on the programmed end point.
    ExpandOp.Values[xPrefix] = r.end.Values[xPrefix];
    ExpandOp.Values[yPrefix] = r.end.Values[yPrefix];
    ExpandOp.Values[zPrefix] = r.end.Values[zPrefix];
    ChordRecord(data);
    r.active = false;
}

void TCircularExpand::ChordRecord(TCNC_Groups& chord) const {
    // The description is laid out once for each chord length, not once for each chord.
    if (FChordTextLength != FMinChordLength || FChordText.empty()) {
        FChordText.assign("Arc to linear expansion-chord length:")
            .append(FloatToStrU(FMinChordLength, Metric))
            .append("mm");
        FChordTextLength = FMinChordLength;
    }
    chord = ExpandOp;
    chord.Cycle_description = FChordText;
}

void TCircularExpand::Reset() {
    Stored_data.clear();
    FRun.active = false;
    store_count = 0;
}
