/*
 * Turns the words of each program line into absolute positions, and arcs into an absolute centre,
 * a radius and a signed sweep. BeforeLine has to run before a line's words enter the record, so
 * that Convert can undo a skipped line. Convert first refuses what cannot be run, then converts
 * positions, then works out the arc, and only then moves the last position on, because an arc
 * starts from where the previous line ended. That position carries over from line to line, so
 * lines must pass through in program order.
 */
#include "interpreter/CNC_ABS.h"

#include "core/Vectors.h"
#include "platform/rtl/NumberText.h"

#include <cmath>
#include <string>

namespace {

const std::string kIncrementalError = "(G91) Incremental Error";
const std::string kInvalidRadius = "Invalid Radius";
const std::string kBadEndPoint = "Bad ARC End Point";
const std::string kRotationError = "Rotation error";
const std::string kCannotRotate = "Cannot rotate arcs in current plane";
const std::string kFeedError = "Feed Error";
const std::string kNoFeed = "A cutting move needs a feed rate above 0";

bool Given(const TCNC_Groups& ops, int kind) {
    // Tests the flag and not the value, because the record still holds values from earlier lines.
    return ops.Changed[kind];
}

bool IsArc(const TCNC_Groups& ops) {
    return ops.groups[group01] == fnc_clockwise || ops.groups[group01] == fnc_counterClockwise;
}

bool LineSetNonModal(const TCNC_Groups& ops) {
    return ops.group_changed[group00];
}

// G51 and G68 read X, Y and Z as the centre of the scaling or rotation: the tool does not go there.
bool CentreLine(const TCNC_Groups& ops) {
    return (ops.group_changed[group11] && ops.groups[group11] == fnc_ScaleOn) ||
           (ops.group_changed[group16] && ops.groups[group16] == fnc_RotationOn);
}

bool FeedMove(const TCNC_Groups& ops, bool cycle) {
    const int32_t motion = ops.groups[group01];
    // G1 F0 without an axis word is no cutting move yet and just sets the modes.
    return (motion == fnc_linear || IsArc(ops)) && !ops.group_changed[group00] && !cycle &&
           (Given(ops, xPrefix) || Given(ops, yPrefix) || Given(ops, zPrefix));
}

// A word of the arc on the line: without one an arc line only changes the modal motion.
bool AnyArcWord(const TCNC_Groups& ops) {
    const auto& c = ops.Changed;
    return c[xPrefix] || c[yPrefix] || c[zPrefix] || c[aPrefix] || c[bprefix] || c[cPrefix] || c[iprefix] ||
           c[jPrefix] || c[kprefix] || c[rPrefix];
}

} // namespace

TCNC_ABS::TCNC_ABS() {
    Reset();
}

void TCNC_ABS::SetLastPosition(double X, double Y, double Z, double A, double B, double C) {
    last_x = X, last_y = Y, last_z = Z, last_A = A, last_B = B, last_C = C;
    // From here on incremental moves of X, Y and Z are accepted without a preceding absolute one.
    FLastXUnknown = FLastYUnknown = FLastZUnknown = false;
}

void TCNC_ABS::Reset() {
    FLastXUnknown = FLastYUnknown = FLastZUnknown = true;
    FRestorePosition = false;
    FFeedGiven = false;
    // For X, Y and Z these zeros are placeholders: the unknown flags set above keep an incremental
    // move from starting at them.
    last_x = last_y = last_z = last_A = last_B = last_C = 0;
    FCylinderWrapMode = CylinderModeOff;
}

void TCNC_ABS::SwapArcDirections(TCNC_Groups& ops) {
    // Whatever is not clockwise becomes clockwise, so this may be called for arcs only.
    ops.groups[group01] = ops.groups[group01] == fnc_clockwise ? fnc_counterClockwise : fnc_clockwise;
}

void TCNC_ABS::BeforeLine(const TCNC_Groups& ops) {
    // Records whether a snapshot exists, so that Convert does not restore arrays that were never
    // filled.
    FBeforeKept = FBlockSkipOn;
    if (!FBeforeKept) return;
    FBeforeGroups = ops.groups;
    FBeforeValues = ops.Values;
}

// The skipped line is not run: the record gets back the modal state from before it, and nothing of
// the line is marked as given, so no later stage acts on it. Only the skip mark stays.
void TCNC_ABS::UndoSkippedLine(TCNC_Groups& ops) {
    ops.groups = FBeforeGroups;
    ops.Values = FBeforeValues;
    ops.group_changed.fill(false);
    ops.Changed.fill(false);
    // The skip mark has to be set after the fills above, which would wipe it.
    ops.groups[group_skip] = 1;
    ops.group_changed[group_skip] = true;
    ops.Changed[SkipPrefix] = true;
    ops.Misc_Message.clear();
}

bool TCNC_ABS::Convert(TCNC_Groups& ops) {
    const bool kept = FBeforeKept;
    // A snapshot serves one line. Clearing it here keeps an old state from being restored into a
    // later line.
    FBeforeKept = false;
    // Without a snapshot a skipped line goes on through the conversion, and the skipped test
    // further down keeps it from moving the last position.
    if (kept && ops.groups[group_skip] == 1 && FBlockSkipOn) {
        UndoSkippedLine(ops);
        return false;
    }
    // Nothing in this stage changes the canned-cycle group, so it is looked at once.
    const bool cycle = CannedCycleActive(ops);
    // Has to come before the checks and the conversion, which work on the values put back here.
    if (FRestorePosition) RestorePosition(ops, cycle);
    if (UnknownStart(ops)) return false;
    if (ops.group_changed[group_morvane]) return false;
    if (!FeedAboveZero(ops, cycle)) return false;
    FPlane = ops.groups[group02];

    // A skipped block is not run, so the blocks after it start where the tool really is; the words of
    // a centre line are no position either. The record keeps them for the stages behind this one and
    // gets the position back with the next line.
    const bool skipped = ops.groups[group_skip] == 1 && FBlockSkipOn;
    const bool centre = CentreLine(ops);
    bool converted = !LineSetNonModal(ops) && !centre;
    if (LineSetNonModal(ops) && ops.groups[group00] == fnc_gotoReference) {
        const bool allZero = ops.Values[xPrefix] == 0 && ops.Values[yPrefix] == 0 && ops.Values[zPrefix] == 0;
        const bool anyGiven = Given(ops, xPrefix) || Given(ops, yPrefix) || Given(ops, zPrefix);
        // A reference move is converted for its intermediate point. The zero test reads the modal
        // values as well, so G28 Z0 counts as converted while the record still holds X50.
        converted = !allZero && anyGiven;
    }
    if (converted) ConvertPositions(ops, cycle);
    if (!LineSetNonModal(ops) && !centre) {
        // Must precede UpdateLastPosition: the arc's start point is the last position, which would
        // otherwise already be its end.
        if (IsArc(ops) && AnyArcWord(ops)) DoArc(ops);
        if (!skipped) UpdateLastPosition(ops, cycle);
    }
    FRestorePosition = skipped || centre;
    MirrorCodes(ops);
    CylinderWrap(ops);
    // False does not by itself mean an error: a dwell line also gives it, having no position to
    // convert.
    return converted;
}

inline void TCNC_ABS::RestorePosition(TCNC_Groups& ops, bool cycle) {
    FRestorePosition = false;
    auto& v = ops.Values;
    // Say the tool is at X20 and a skipped line wrote X100 into the record. A following line with
    // just Y5 would carry X100 on, so X goes back to 20; a word on the line itself is kept.
    if (!Given(ops, xPrefix)) v[xPrefix] = last_x;
    if (!Given(ops, yPrefix)) v[yPrefix] = last_y;
    // In a canned cycle Z is the hole's bottom, which stays modal.
    if (!Given(ops, zPrefix) && !cycle) v[zPrefix] = last_z;
}

// F0 or a negative feed would leave a cutting move standing or running backwards. A program that
// never gives F keeps the machine's own feed.
inline bool TCNC_ABS::FeedAboveZero(const TCNC_Groups& ops, bool cycle) {
    // Noted for every line that gets this far, cutting or not. F0 on a line of its own therefore
    // passes, and the next cutting move is refused under its own line number.
    if (Given(ops, fPrefix)) FFeedGiven = true;
    if (!FFeedGiven || ops.Values[fPrefix] > 0 || !FeedMove(ops, cycle)) return true;
    // A skipped line does not cut, so its feed does not matter.
    if (ops.groups[group_skip] == 1 && FBlockSkipOn) return true;
    RefuseFeed(ops);
    return false;
}

void TCNC_ABS::RefuseFeed(const TCNC_Groups& ops) {
    RaiseError(ops.LineNumber, kFeedError,
               kNoFeed + " (F" + vcl::FloatToStr(static_cast<double>(ops.Values[fPrefix])) + ")");
}

// An incremental move of an axis whose position nobody has told us yet: moving from an assumed 0
// could drive the machine anywhere, so the line is refused.
inline bool TCNC_ABS::UnknownStart(const TCNC_Groups& ops) {
    if (ops.groups[group03] != fnc_incremental || ops.groups[group00] == fnc_gotoReference) return false;
    return RefuseUnknownStart(ops);
}

bool TCNC_ABS::RefuseUnknownStart(const TCNC_Groups& ops) {
    // Only axes on this line count: G91 X10 runs with X known even if Z is still unknown.
    const bool x = Given(ops, xPrefix) && FLastXUnknown;
    const bool y = Given(ops, yPrefix) && FLastYUnknown;
    const bool z = Given(ops, zPrefix) && FLastZUnknown;
    if (!x && !y && !z) return false;
    std::string axes;
    // With no axis known the text names all three, whatever the line gives. Otherwise it names the
    // first offending one: Y and Z both given and unknown, with X known, reports Y.
    if (FLastXUnknown && FLastYUnknown && FLastZUnknown)
        axes = "Axes: X Y, and Z";
    else
        axes = x ? "Axis: X" : y ? "Axis: Y" : "Axis: Z";
    const std::string message =
        std::string("Cannot run an incremental move from") + CR + "Position(s) unknown:" + CR + axes;
    RaiseError(ops.LineNumber, kIncrementalError, message);
    return true;
}

inline void TCNC_ABS::ConvertPositions(TCNC_Groups& ops, bool cycle) {
    auto& v = ops.Values;
    const bool incremental = ops.groups[group03] == fnc_incremental;
    const bool polar = ops.groups[group17] == fnc_PolarOn;
    if (incremental && !polar && ops.groups[group00] != fnc_floatingDatum &&
        ops.groups[group00] != fnc_dwell) {
        // The bare steps are saved before the last position is added, because UpdateLastPosition
        // needs them for repeated cycles. From X10 a step of X5 leaves 5 here and 15 in X.
        v[KXprefix] = Given(ops, xPrefix) ? v[xPrefix] : 0;
        v[KYprefix] = Given(ops, yPrefix) ? v[yPrefix] : 0;
        if (Given(ops, xPrefix)) v[xPrefix] += last_x;
        if (Given(ops, yPrefix)) v[yPrefix] += last_y;
        if (Given(ops, zPrefix) && !cycle) v[zPrefix] += last_z;
        if (Given(ops, aPrefix)) v[aPrefix] += last_A;
        if (Given(ops, bprefix)) v[bprefix] += last_B;
        if (Given(ops, cPrefix)) v[cPrefix] += last_C;
    } else {
        // Clears the steps of an earlier incremental line, which would otherwise stay in the
        // record.
        v[KXprefix] = 0;
        v[KYprefix] = 0;
    }
    // With polar coordinates on, X is the length and Y the angle. The length is kept here, before
    // X is overwritten below, so that a later line can give a new angle alone.
    if (Given(ops, xPrefix)) FLast_Polar_length = static_cast<double>(v[xPrefix]);

    const int motion = ops.groups[group01];
    if (polar && (motion == fnc_fastTraverse || motion == fnc_linear) &&
        (Given(ops, xPrefix) || Given(ops, yPrefix))) {
        // Absolute polar words turn about the origin, incremental ones about the tool. Length 10
        // at 90 degrees ends at 0,10, or at 5,15 when the tool stands at 5,5 in G91.
        const double cx = incremental ? last_x : 0;
        const double cy = incremental ? last_y : 0;
        const double angle = Degrees_Radians(static_cast<double>(v[yPrefix]));
        v[xPrefix] = cx + FLast_Polar_length * std::cos(angle);
        v[yPrefix] = cy + FLast_Polar_length * std::sin(angle);
        // An angle alone moves both axes, so both must count as given or the last position would
        // miss one of them.
        ops.Changed[xPrefix] = ops.Changed[yPrefix] = true;
    }
    if (cycle && v[kprefix] == 0) v[kprefix] = 1; // the repeat count defaults to one
}

inline void TCNC_ABS::UpdateLastPosition(const TCNC_Groups& ops, bool cycle) {
    const auto& v = ops.Values;
    // K repeats an incremental canned-cycle step: the position after the last repeat. K is a repeat
    // count only while a cycle is active (elsewhere it is an arc centre offset).
    const bool repeats =
        ops.groups[group03] == fnc_incremental && cycle && Given(ops, kprefix) && v[kprefix] > 1;
    if (Given(ops, xPrefix)) {
        last_x = static_cast<double>(v[xPrefix]);
        // X already holds the end of the first step, so K - 1 more are added: from X10, X5 with K3
        // gives 15 + 2 * 5 = 25.
        if (repeats) last_x = static_cast<double>(v[xPrefix] + (v[kprefix] - 1) * v[KXprefix]);
        FLastXUnknown = false;
    }
    if (Given(ops, yPrefix)) {
        last_y = static_cast<double>(v[yPrefix]);
        if (repeats) last_y = static_cast<double>(v[yPrefix] + (v[kprefix] - 1) * v[KYprefix]);
        FLastYUnknown = false;
    }
    // In a cycle Z is the bottom of the hole and not where the tool is left, so the last Z stays.
    if (Given(ops, zPrefix) && !cycle) {
        last_z = static_cast<double>(v[zPrefix]);
        FLastZUnknown = false;
    }
    last_A = static_cast<double>(v[aPrefix]);
    last_B = static_cast<double>(v[bprefix]);
    last_C = static_cast<double>(v[cPrefix]);
}

inline void TCNC_ABS::MirrorCodes(TCNC_Groups& ops) const {
    if (ops.groups[group_skip] == 1 && FBlockSkipOn) return;
    if (!ops.group_changed[group_m]) return;
    // Two independent bits, both of which may be on: M70 then M71 gives 3, and M80 after that
    // leaves 2. Other bits of the group are not touched.
    int32_t& bits = ops.groups[group22];
    switch (ops.groups[group_m]) {
    case 70:
        bits |= 1;
        break;
    case 71:
        bits |= 2;
        break;
    case 80:
        bits &= ~1;
        break;
    case 81:
        bits &= ~2;
        break;
    default:
        break;
    }
}

inline void TCNC_ABS::CylinderWrap(TCNC_Groups& ops) {
    if (LineSetNonModal(ops) && ops.groups[group00] == fnc_CylindricalInterp) {
        const auto& v = ops.Values;
        FCylinderWrapMode = CylinderModeOff;
        ops.CylinderRad = 0;
        const struct {
            int kind;
            int32_t mode;
        } axes[] = {{xPrefix, XCylinderMode}, {yPrefix, YCylinderMode}, {zPrefix, ZCylinderMode}};
        for (const auto& a : axes) {
            // The first axis with a word other than zero wins, in the order X, Y, Z, and its value
            // becomes the radius. If none has one, the wrap stays off as set above.
            if (Given(ops, a.kind) && v[a.kind] != 0) {
                FCylinderWrapMode = a.mode;
                ops.CylinderRad = static_cast<double>(v[a.kind]);
                break;
            }
        }
    }
    // The mode is stamped on every record that reaches this point, while the radius is written
    // just on the line that sets it.
    ops.CylinderMode = FCylinderWrapMode;
}

// ---------------------------------------------------------------------------------------------------
// Arcs

void TCNC_ABS::DoArc(TCNC_Groups& ops) {
    // With X as first and Z as second axis this plane is seen from its other side, so the
    // directions trade places. The record keeps the swapped code, so a following line without its
    // own G2 or G3 must not swap it back.
    if (FPlane == fnc_PlaneSelectXZ && ops.group_changed[group01]) SwapArcDirections(ops);
    SetPlaneAxisValues(ops);

    const bool offsets = Given(ops, iprefix) || Given(ops, jPrefix) || Given(ops, kprefix);
    Tarc_data arc;
    // R wins over centre offsets on the same line. With neither, the R still held in the record is
    // used.
    const bool ok = (Given(ops, rPrefix) || !offsets) ? RadiusArc(ops, arc) : CentreArc(ops, arc);
    if (!ok) return;
    const bool planeXY = FPlane != fnc_PlaneSelectXZ && FPlane != fnc_PlaneSelectYZ; // others count as 17
    if (ops.groups[group16] == fnc_RotationOn && !planeXY) {
        RaiseError(ops.LineNumber, kRotationError, kCannotRotate);
        return;
    }

    const bool clockwise = ops.groups[group01] == fnc_clockwise;
    long double start = Degree_Angle(static_cast<double>(LastAxis1 - arc.arcCentreX),
                                     static_cast<double>(LastAxis2 - arc.arcCentreY));
    long double end = Degree_Angle(static_cast<double>(Axis1 - arc.arcCentreX),
                                   static_cast<double>(Axis2 - arc.arcCentreY));
    // Equal angles would give a sweep of 0. With both at 90 degrees, clockwise goes from 450 to 90
    // and sweeps 360, the other way -360. R alone cannot fix the centre of a full circle, hence
    // the test for offsets.
    if (offsets && std::fabs(start - end) < 0.0001L) { // a full circle
        if (clockwise)
            start += 360;
        else
            end += 360;
    }
    SetOpsFromPlane(ops, arc);

    long double swept;
    if (clockwise) {
        // Keeps the sweep going the right way past 0 degrees: clockwise from 10 to 350 becomes 370
        // to 350, a sweep of 20.
        if (start < end) start += 360;
        swept = std::fabs(start - end);
    } else {
        // The mirror case: from 350 to 10 the end becomes 370 and the sweep -20.
        if (start > end) end += 360;
        swept = -std::fabs(start - end);
    }
    ops.Values[arcAngle] = swept;
    // A very flat arc of a huge radius runs better as the straight line it nearly is.
    if (std::fabs(swept) <= 1 && std::fabs(arc.Radius) > 2000) ops.groups[group01] = fnc_linear;
}

void TCNC_ABS::SetPlaneAxisValues(const TCNC_Groups& ops) {
    const auto& v = ops.Values;
    // A missing offset must count as 0, because the record may still hold the absolute centre that
    // SetOpsFromPlane wrote for an earlier arc.
    auto offset = [&](int kind) { return Given(ops, kind) ? v[kind] : 0.0L; };
    // Maps the plane onto two general axes, so the arc calculations are written once;
    // SetOpsFromPlane maps the centre back and must follow the same axis order.
    switch (FPlane) {
    case fnc_PlaneSelectXZ:
        Axis1 = v[xPrefix], Axis2 = v[zPrefix];
        LastAxis1 = last_x, LastAxis2 = last_z;
        Centre1 = offset(iprefix), Centre2 = offset(kprefix);
        break;
    case fnc_PlaneSelectYZ:
        Axis1 = v[yPrefix], Axis2 = v[zPrefix];
        LastAxis1 = last_y, LastAxis2 = last_z;
        Centre1 = offset(jPrefix), Centre2 = offset(kprefix);
        break;
    default:
        Axis1 = v[xPrefix], Axis2 = v[yPrefix];
        LastAxis1 = last_x, LastAxis2 = last_y;
        Centre1 = offset(iprefix), Centre2 = offset(jPrefix);
        break;
    }
}

bool TCNC_ABS::RadiusArc(TCNC_Groups& ops, Tarc_data& arc) {
    const long double R = ops.Values[rPrefix];
    const long double absR = std::fabs(R);
    ops.Values[arcRadius] = R;
    auto invalid = [&] {
        RaiseError(ops.LineNumber, kInvalidRadius, kInvalidRadius, kInvalidRadius);
        return false;
    };
    if (absR < 0.05L || absR > 30000) return invalid();
    // Half the chord from start to end. The centre lies on the normal through the chord's
    // midpoint, at a distance of sqrt(R * R - halfChord * halfChord).
    const long double xOff = (Axis1 - LastAxis1) / 2;
    const long double yOff = (Axis2 - LastAxis2) / 2;
    const long double halfChord = std::sqrt(xOff * xOff + yOff * yOff);
    // The small allowance accepts end points rounded in the program. R5 with a half chord of
    // 5.0005 passes, and minDistance then becomes 0, which puts the centre on the midpoint; 5.002
    // is refused.
    if (absR + 0.001L < halfChord || absR < 0.01L) return invalid();

    const bool clockwise = ops.groups[group01] == fnc_clockwise;
    // Start and end coincide, so there is no chord to take a normal from.
    if (std::fabs(xOff) < 0.001L && std::fabs(yOff) < 0.001L) {
        arc.arcCentreY = LastAxis2;
        arc.arcCentreX = clockwise ? LastAxis1 + absR : Axis1 - absR;
        arc.Radius = 0;
        return true;
    }
    const long double grown = absR + 0.0000001L;
    const long double minDistance = absR >= halfChord ? std::sqrt(grown * grown - halfChord * halfChord) : 0;
    // A positive R takes the short way round, a negative one the long way. Clockwise from 0,0 to
    // 10,0, R10 puts the centre at 5,-8.66 and sweeps 60 degrees; R-10 puts it at 5,8.66 and
    // sweeps 300.
    const bool toRight = (R > 0) == clockwise;
    const double direction =
        NormalToLine(ArcTan2(static_cast<double>(xOff), static_cast<double>(yOff)), toRight);
    arc.arcCentreX = LastAxis1 + xOff + minDistance * std::cos(direction);
    arc.arcCentreY = LastAxis2 + yOff + minDistance * std::sin(direction);
    // The sign is kept, so code that needs the size of the radius has to take the absolute value.
    arc.Radius = R;
    return true;
}

bool TCNC_ABS::CentreArc(const TCNC_Groups& ops, Tarc_data& arc) {
    arc.arcCentreX = LastAxis1 + Centre1;
    arc.arcCentreY = LastAxis2 + Centre2;
    const long double startRadius = std::sqrt(Centre1 * Centre1 + Centre2 * Centre2);
    const long double d1 = Axis1 - arc.arcCentreX;
    const long double d2 = Axis2 - arc.arcCentreY;
    const long double endRadius = std::sqrt(d1 * d1 + d2 * d2);
    bool ok = true;
    if (startRadius < 0.01L) {
        RaiseError(ops.LineNumber, kInvalidRadius, kInvalidRadius, kInvalidRadius);
        ok = false;
    }
    // The end must lie on the circle to within 0.2. From 0,0 with I5, an end at 10.1,0 is 5.1 from
    // the centre and passes; 10.3,0 is refused. Both checks run, so one line can report two
    // errors.
    if (std::fabs(startRadius - endRadius) > 0.2L) {
        RaiseError(ops.LineNumber, kBadEndPoint, kBadEndPoint, kBadEndPoint);
        ok = false;
    }
    // The start radius is the one passed on; any difference within the tolerance is left at the
    // end point.
    arc.Radius = startRadius;
    return ok;
}

void TCNC_ABS::SetOpsFromPlane(TCNC_Groups& ops, const Tarc_data& arc) const {
    auto& v = ops.Values;
    v[arcRadius] = arc.Radius;
    ops.Changed[arcRadius] = true;
    // Replaces the offsets by the absolute centre: from 10,20 in the XY plane, I5 J0 becomes I15
    // J20. The axis outside the plane gets its last position. The offsets must have been read by
    // SetPlaneAxisValues before this.
    switch (FPlane) {
    case fnc_PlaneSelectXZ:
        v[iprefix] = arc.arcCentreX, v[jPrefix] = last_y, v[kprefix] = arc.arcCentreY;
        break;
    case fnc_PlaneSelectYZ:
        v[iprefix] = last_x, v[jPrefix] = arc.arcCentreX, v[kprefix] = arc.arcCentreY;
        break;
    default:
        v[iprefix] = arc.arcCentreX, v[jPrefix] = arc.arcCentreY, v[kprefix] = last_z;
        break;
    }
}
