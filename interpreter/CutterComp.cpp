#include "interpreter/CutterComp.h"

#include <cmath>
#include <utility>

namespace {

constexpr const char* CompError = "Compensation Error";
// An offset arc radius this far below zero is no rounding of a radius equal to the tool's.
constexpr float TightArcTolerance = 0.001f;

} // namespace

bool TCutter_comp::check_Comp_off(const TCNC_Groups& data) {
    return data.group_changed[group07] && data.groups[group07] == fnc_noComp;
}

bool TCutter_comp::FindNextValid(int32_t& Lblock) const {
    Lblock = lookAheadCount + 1;
    for (int32_t i = 1; i <= lookAheadCount; ++i) {
        const TCNC_Groups& entry = LookAheadData[i];
        if (check_Comp_off(entry)) {
            Lblock = i;
            return false;
        }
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

        int32_t Lblock = 0;
        if (FindNextValid(Lblock) && Lblock <= lookAheadCount) {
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
            // A move that goes nowhere in the plane (the last chord of a helix lands where the one
            // before it ended) keeps the tool where it stands.
            TakeProgrammedEnd(Current);
            TCNC_Groups& passed = PassOn(Current);
            passed.Values[xPrefix] = LastoffsetX;
            passed.Values[yPrefix] = LastoffsetY;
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

void TCutter_comp::CompensateJoint(const TCNC_Groups& Current, const TCNC_Groups& Next) {
    const TCompItem C1(Current, LastX, LastY);
    const TCompItem C2(Next, Current.Values[xPrefix], Current.Values[yPrefix]);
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
