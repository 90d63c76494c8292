#include "interpreter/CutterComp.h"

#include <cmath>
#include <utility>

namespace {

constexpr const char* CompError = "Compensation Error";
// An offset arc radius this far below zero is no rounding of a radius equal to the tool's.
constexpr float TightArcTolerance = 0.001f;
// A straight move shorter than this in the plane has no direction to offset it by (the point a
// helix's chords start from, a last chord that lands where the one before it ended), mm.
constexpr double NoPlaneMove = 0.0001;

bool LinearIn(const TCNC_Groups& data) {
    return (data.Changed[xPrefix] || data.Changed[yPrefix]) &&
           (data.groups[group01] == fnc_fastTraverse || data.groups[group01] == fnc_linear);
}

bool GoesNowhere(const TCNC_Groups& data, double fromX, double fromY) {
    return LinearIn(data) && std::hypot(static_cast<double>(data.Values[xPrefix]) - fromX,
                                        static_cast<double>(data.Values[yPrefix]) - fromY) < NoPlaneMove;
}

} // namespace

bool TCutter_comp::check_Comp_off(const TCNC_Groups& data) {
    return data.group_changed[group07] && data.groups[group07] == fnc_noComp;
}

bool TCutter_comp::FindNextValid(int32_t& Lblock) const {
    return FindNextValid(Lblock, NotGivenReal, NotGivenReal);
}

bool TCutter_comp::FindNextValid(int32_t& Lblock, double fromX, double fromY) const {
    Lblock = lookAheadCount + 1;
    for (int32_t i = 1; i <= lookAheadCount; ++i) {
        const TCNC_Groups& entry = LookAheadData[i];
        if (check_Comp_off(entry)) {
            Lblock = i;
            return false;
        }
        // A straight move that stays on the point the joint is at gives the joint no direction.
        if (GoesNowhere(entry, fromX, fromY)) continue;
        if (check_linear_block(entry) || check_arc_block(entry)) {
            Lblock = i;
            return true;
        }
    }
    return false;
}

bool TCutter_comp::CanContour(TCNC_Groups& LastData, TCNC_Groups& PresentData, TCNC_Groups& NextData) {
    const TJoint joint = MeasureJoint(LastData, PresentData, NextData);
    bool ZMoveInOrOutOfArc = ZMoveAtArc(PresentData, NextData);
    if (FControlType == 10) ZMoveInOrOutOfArc = false;

    if (TurboMode()) {
        ApplyTurboCeiling(PresentData, maxContourFeed);
        ApplyTurboCeiling(NextData, maxContourFeed);
    }

    const bool CanBufferFeeds = !NextData.Changed[fPrefix] || (FControlType >= 9 && FControlType <= 11);
    // A move too short to have a direction does not turn the path; a real reversal does.
    const bool deflectionOK = joint.angle < maxContourAngle || (FControlType >= 7 && FControlType <= 11) ||
                              (joint.angle == 180 && joint.Degenerate);
    // The word tests last: they cost the most and most joints are settled before them.
    const bool result = deflectionOK && !ZMoveInOrOutOfArc && CanBufferFeeds && !NextData.Changed[sPrefix] &&
                        !NextData.Changed[mCode] &&
                        GCodeIn(NextData, fnc_fastTraverse, fnc_counterClockwise) &&
                        GCodeIn(PresentData, fnc_fastTraverse, fnc_counterClockwise);

    StoreJoint(joint, PresentData, NextData);
    return result;
}

bool TCutter_comp::Convert(const TCNC_Groups& Current) {
    const int32_t op = Current.groups[group07] - fnc_noComp;
    const int32_t motion = Current.groups[group01];
    const bool linearMotion = motion == fnc_fastTraverse || motion == fnc_linear;
    const bool arcMotion = motion == fnc_clockwise || motion == fnc_counterClockwise;

    if (Current.group_changed[group07] && linearMotion) {
        if (op == 1 || op == 2)
            comp_state = Turn_on;
        else if (op == 0 && !Current.Changed[xPrefix] && !Current.Changed[yPrefix])
            comp_state = Turn_off;
    }
    if (Current.group_changed[group07] && arcMotion)
        RaiseError(Current.LineNumber, CompError, "Cannot Start or End with an Arc");

    // Current stays as it is until it is passed on or stored below.
    const bool linear = check_linear_block(Current);
    const bool isMove = linear || check_arc_block(Current);
    if ((op == 1 || op == 2) && isMove) {
        const double diameter = FToolDiameter ? FToolDiameter() : 0.0;
        FCompAmount = diameter / 2;
        if (FCompAmount == 0) RaiseError(Current.LineNumber, CompError, "Offset value can not be zero");
        SetUpEngine(op == 1);

        // A straight move that goes nowhere in the plane keeps the tool where it stands (its Z still
        // moves): the start point of a helix's chords, a last chord that lands on the one before.
        if (GoesNowhere(Current, LastX, LastY)) {
            StayWhereTheToolIs(Current);
            return true;
        }
        int32_t Lblock = 0;
        const double endX = static_cast<double>(Current.Values[xPrefix]);
        const double endY = static_cast<double>(Current.Values[yPrefix]);
        if (FindNextValid(Lblock, endX, endY) && Lblock <= lookAheadCount) {
            CompensateJoint(Current, LookAheadData[Lblock]);
            return true;
        }
        // The last straight move before G40 keeps the tool one radius off the wall to its end, as if
        // the line went on; the G40 move then leaves from there.
        if (Lblock <= lookAheadCount && linear) {
            TCNC_Groups ahead = Current;
            ahead.Values[xPrefix] = 2 * Current.Values[xPrefix] - LastX;
            ahead.Values[yPrefix] = 2 * Current.Values[yPrefix] - LastY;
            ahead.Changed[xPrefix] = ahead.Changed[yPrefix] = true;
            if (!CutterComp.CompareV(PlanePoint(Current.Values[xPrefix], Current.Values[yPrefix]),
                                     PlanePoint(LastX, LastY))) {
                CompensateJoint(Current, ahead);
                return true;
            }
            StayWhereTheToolIs(Current);
            LastCompState = comp_state;
            return true;
        }
        // The last move of a contour is an arc while the tool stands on its offset: it stays on its
        // own offset circle to the end.
        const TVector4f tool = PlanePoint(LastoffsetX, LastoffsetY);
        if (check_arc_block(Current) && !CutterComp.CompareV(tool, PlanePoint(LastX, LastY))) {
            DepartAlongArc(Current);
            return true;
        }
    }
    // A tool standing exactly on the programmed point is on the path (the usual case without
    // compensation), without the comparison in the plane.
    const bool onPoint = LastoffsetX == LastX && LastoffsetY == LastY;
    const bool offPath = linear && !onPoint &&
                         !CutterComp.CompareV(PlanePoint(LastoffsetX, LastoffsetY), PlanePoint(LastX, LastY));
    TCNC_Groups& passed = DoNoComp(Current);
    LastCompState = Turn_off;
    // A move that leaves the offset path must reach its programmed end on both axes, also when the
    // block names only one of them.
    if (offPath) {
        for (int axis : {xPrefix, yPrefix})
            if (passed.Values[axis] != NotGivenReal) passed.Changed[axis] = true;
    }
    return true;
}

void TCutter_comp::StayWhereTheToolIs(const TCNC_Groups& Current) {
    TakeProgrammedEnd(Current);
    TCNC_Groups& passed = PassOn(Current);
    passed.Values[xPrefix] = LastoffsetX;
    passed.Values[yPrefix] = LastoffsetY;
}

// The offsets are worked out on the X and Y words. A record of the XZ or YZ plane comes into the
// window with its plane's two axes in those words and goes out with them back in place, so the axis
// across the plane is never moved. G18 is seen from +Y, where Z runs to the right and X up; with X
// first and Z second it is seen mirrored, so tool left is tool right there (the absolute stage turned
// the arc directions the same way).
void TCutter_comp::Received(TCNC_Groups& data) {
    ToPlane(data, true);
}

void TCutter_comp::Delivering(TCNC_Groups& data) {
    ToPlane(data, false);
}

void TCutter_comp::ToPlane(TCNC_Groups& data, bool into) {
    auto& v = data.Values;
    auto& c = data.Changed;
    auto swap = [&](int a, int b) {
        std::swap(v[a], v[b]);
        std::swap(c[a], c[b]);
    };
    switch (data.groups[group02]) {
    case fnc_PlaneSelectXZ:
        swap(yPrefix, zPrefix);
        swap(jPrefix, kprefix);
        if (data.groups[group07] == fnc_leftComp)
            data.groups[group07] = fnc_rightComp;
        else if (data.groups[group07] == fnc_rightComp)
            data.groups[group07] = fnc_leftComp;
        break;
    case fnc_PlaneSelectYZ: // (X, Y, Z) := (Y, Z, X) into the plane, and back
        if (into) {
            swap(xPrefix, yPrefix), swap(yPrefix, zPrefix);
            swap(iprefix, jPrefix), swap(jPrefix, kprefix);
        } else {
            swap(yPrefix, zPrefix), swap(xPrefix, yPrefix);
            swap(jPrefix, kprefix), swap(iprefix, jPrefix);
        }
        break;
    default:
        break;
    }
}

// Chords of an expanded arc are straight records that keep the arc's radius flag and its absolute
// centre. Such a chord may be swallowed by a corner when the arc's offset stays a real circle: the arc
// is convex to the tool, or concave and wider than the tool.
bool TCutter_comp::ChordInsideCorner(const TCNC_Groups& chord) const {
    if (!check_linear_block(chord) || !chord.Changed[arcRadius]) return false;
    const double sx = LastX, sy = LastY;
    const double ex = static_cast<double>(chord.Values[xPrefix]),
                 ey = static_cast<double>(chord.Values[yPrefix]);
    const double cx = static_cast<double>(chord.Values[iprefix]),
                 cy = static_cast<double>(chord.Values[jPrefix]);
    const double radius = std::hypot(ex - cx, ey - cy);
    if (!std::isfinite(radius)) return false;
    const bool centreLeft = (ex - sx) * (cy - sy) - (ey - sy) * (cx - sx) > 0;
    const bool concave = centreLeft == CutterComp.CompLeft;
    return !concave || radius > FCompAmount;
}

void TCutter_comp::SetUpEngine(bool compLeft) {
    // Positions in the records are millimetres whatever the program's units, so are the tolerances.
    CutterComp.SetUnits(Metric);
    CutterComp.CutRadius = static_cast<float>(FCompAmount);
    CutterComp.CompLeft = compLeft;
}

bool TCutter_comp::ArcTooTight(const TCompItem& item, const TCNC_Groups& record) {
    if (!item.Arc || !item.Concave(CutterComp.CompLeft)) return false;
    if (CutterComp.OffsetRadius(item) >= -TightArcTolerance) return false;
    RaiseError(record.LineNumber, CompError, "Arc radius is smaller than the tool radius");
    return true;
}

namespace {

// A chord of an expanded arc or helix: a straight record that keeps the arc's radius flag and its
// absolute centre.
bool IsChord(const TCNC_Groups& data) {
    return LinearIn(data) && data.Changed[arcRadius] && data.Values[iprefix] != NotGivenReal &&
           data.Values[jPrefix] != NotGivenReal;
}

// Where a straight move turns into the chords of an arc with the tool inside the turn, the joint is
// worked out on the arc itself: the offset of the first chord, taken as a line, would meet the
// move's offset beyond the chord's own ends and off the offset circle, and the tool would cut into the
// wall there. The chord from (X, Y) becomes the arc piece it stands for. Elsewhere (the tool outside
// the turn, a reversal) the chord stays a line and the corner pieces go round its start.
void ChordAsArc(TCompItem& item, const TCompItem& before, const TCNC_Groups& chord,
                const TCNC_Groups& beforeRecord, bool compLeft) {
    if (!IsChord(chord) || before.Arc || IsChord(beforeRecord)) return;
    const TVector4f centre = PlanePoint(chord.Values[iprefix], chord.Values[jPrefix]);
    const TVector4f fromCentre = item.StartV - centre;
    const TVector4f along = item.EndV - item.StartV;
    const float startRadius = VectorLength(fromCentre), endRadius = VectorLength(item.EndV - centre);
    if (startRadius < 0.01f || std::fabs(startRadius - endRadius) > 0.01f * startRadius) return;
    const bool cw = fromCentre.X * along.Y - fromCentre.Y * along.X < 0;
    // The arc's direction at the joint, and the turn from the move into it.
    const TVector4f tangent =
        cw ? TVector4f{fromCentre.Y, -fromCentre.X, 0, 0} : TVector4f{-fromCentre.Y, fromCentre.X, 0, 0};
    const TVector4f in = before.EndV - before.StartV;
    // The sine of the turn, left positive; under a degree either way is no turn to be inside of.
    const float turn = (in.X * tangent.Y - in.Y * tangent.X) / (VectorLength(in) * VectorLength(tangent));
    if (!(std::fabs(turn) > 0.0175f) || (turn > 0) != compLeft) return;
    item.Arc = true;
    item.CenterV = centre;
    item.CW = cw;
}

} // namespace

void TCutter_comp::CompensateJoint(const TCNC_Groups& Current, const TCNC_Groups& Next) {
    const TCompItem C1(Current, LastX, LastY);
    TCompItem C2(Next, Current.Values[xPrefix], Current.Values[yPrefix]);
    ChordAsArc(C2, C1, Next, Current, CutterComp.CompLeft);
    if (ArcTooTight(C1, Current) || ArcTooTight(C2, Next)) return;

    TCompList& list = FCompList;
    list.clear();
    CutterComp.GetComp(C1, C2, list);
    if (CutterComp.error != TCutterComp::NoError) {
        RaiseError(Current.LineNumber, CompError, CutterComp.error);
        return;
    }
    for (std::size_t k = 0; k + 1 < list.size(); ++k) {
        if (k == 0 && LastCompState == comp_state && FOnErrorEvent &&
            CutterComp.NotSameDirec(list[0], Current, LastX, LastY, LastoffsetX, LastoffsetY)) {
            // A short chord of an expanded arc lies wholly inside the corner before it: it is left
            // out, and the next chord runs on from the same point.
            if (ChordInsideCorner(Current)) return;
            RaiseError(Current.LineNumber, CompError,
                       "Unable to compensate for a groove smaller than the tool radius");
            return;
        }
        // Compensation that starts with an arc first brings the tool onto the arc's offset circle.
        if (k == 0 && LastCompState == Turn_off && list[0].Arc &&
            !CutterComp.CompareV(list[0].StartV, PlanePoint(LastoffsetX, LastoffsetY))) {
            TCompItem leadIn;
            leadIn.StartV = PlanePoint(LastoffsetX, LastoffsetY);
            leadIn.EndV = list[0].StartV;
            AddToStore(Current);
            leadIn.GetGroups(Stored_data.back(), LastoffsetX, LastoffsetY);
            LastoffsetX = leadIn.EndV.X;
            LastoffsetY = leadIn.EndV.Y;
        }
        AddToStore(Current);
        list[k].GetGroups(Stored_data.back(), LastoffsetX, LastoffsetY);
        LastoffsetX = list[k].EndV.X;
        LastoffsetY = list[k].EndV.Y;
    }
    if (!list.empty()) {
        LastoffsetX = list.back().StartV.X;
        LastoffsetY = list.back().StartV.Y;
    }
    TakeProgrammedEnd(Current);
    LastCompState = comp_state;
}

void TCutter_comp::DepartAlongArc(const TCNC_Groups& Current) {
    const TCompItem programmed(Current, LastX, LastY);
    if (ArcTooTight(programmed, Current)) return;

    TCompItem offsetArc = programmed;
    offsetArc.SetRadius(CutterComp.OffsetRadius(programmed));
    offsetArc.StartV = PlanePoint(LastoffsetX, LastoffsetY);
    AddToStore(Current);
    offsetArc.GetGroups(Stored_data.back(), LastoffsetX, LastoffsetY);
    // The tool stays at the offset end: a move from there to the programmed end would put the tool
    // centre on the wall. The G40 move leaves from the offset end.
    TakeProgrammedEnd(Current);
    LastoffsetX = offsetArc.EndV.X;
    LastoffsetY = offsetArc.EndV.Y;
    LastCompState = comp_state;
}
