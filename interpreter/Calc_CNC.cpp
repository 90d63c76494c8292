#include "interpreter/Calc_CNC.h"

#include <cmath>
#include <numbers>

namespace {

bool Given(const TCNC_Groups& ops, int kind) {
    return ops.Changed[kind];
}

bool LineSet(const TCNC_Groups& ops, int group, int32_t code) {
    return ops.group_changed[group] && ops.groups[group] == code;
}

// Motion group 0 to 3: the moves that the transformations act on.
bool Moves(const TCNC_Groups& ops) {
    return ops.groups[group01] >= fnc_fastTraverse && ops.groups[group01] <= fnc_counterClockwise;
}

bool IsArc(int32_t motion) {
    return motion == fnc_clockwise || motion == fnc_counterClockwise;
}

int32_t OtherArcDirection(int32_t motion) {
    if (motion == fnc_clockwise) return fnc_counterClockwise;
    if (motion == fnc_counterClockwise) return fnc_clockwise;
    return motion;
}

double Real(long double value) {
    return static_cast<double>(value);
}

// No mirror, rotation, scaling or cylinder wrap is active or set up on this line, so the
// transformations step has nothing to do.
bool NoTransform(const TCNC_data& D, const TCNC_Groups& R) {
    return (R.groups[group22] & 3) == 0 && R.groups[group16] != fnc_RotationOn && !R.group_changed[group11] &&
           R.groups[group11] != fnc_ScaleOn && R.groups[group00] != fnc_CylindricalInterp &&
           D.CylinderMode <= CylinderModeOff;
}

} // namespace

TCalc_CNC::TCalc_CNC() = default;

void TCalc_CNC::ResetStore() {
    store_count = 0;
    FCodeCount = FCodeNext = 0;
    Ldata[0] = Ldata[1];
}

bool TCalc_CNC::Get_data(TCNC_data& data) {
    // A stopped run has no block to give; handing out the store would repeat a stale block.
    if (stopped) {
        data_there = false;
        return false;
    }
    if (store_count == 0 && FOnNextNotify) FOnNextNotify(this);
    if (store_count > 0 && FCodeNext < FCodeCount) {
        data = FCodeBlocks[static_cast<size_t>(FCodeNext++)];
        if (FCodeNext == FCodeCount) FCodeCount = FCodeNext = 0;
        return true;
    }
    if (store_count < 0) {
        data_there = false;
        return false;
    }
    data = Ldata[0];
    if (data.G == EndOfFile || data.LineNumber < 0) {
        data_there = false;
        return false;
    }
    Ldata[0] = Ldata[1];
    --store_count;
    if (store_count < 0) data_there = false;
    return data_there;
}

bool TCalc_CNC::Convert(TCNC_Groups& R) {
    // One block at a time: the store is emptied by Get_data on the same thread, so waiting here for
    // it could never end. A block not yet taken is kept and the record refused.
    if (store_count != 0) return false;
    store_count = 1;
    TCNC_data& D = Ldata[0];

    D.G = fnc_noOperation;
    D.LineNumber = R.LineNumber;
    D.charIndex = R.CharIndex;
    D.InputSource = R.InputSource;
    // The store's block starts blank, and a record rarely carries a message.
    if (!R.Misc_Message.empty() || !D.Misc_Message.empty()) D.Misc_Message = R.Misc_Message;
    D.V = R.vectorLength;
    D.angle = R.Angle;
    D.CylinderMode = R.CylinderMode;

    const bool moving = Given(R, xPrefix) || Given(R, yPrefix) || Given(R, zPrefix);
    if (moving || Given(R, aPrefix) || Given(R, bprefix) || Given(R, cPrefix) || Given(R, arcRadius) ||
        Given(R, pPrefix))
        SetMotion(D, R);
    // A feed-mode or work-offset code on a line that moves does not take the move's place: the block
    // stays the move, and the code goes out as a block of its own just before it (below).
    const bool motion = D.G != fnc_noOperation;
    if (LineSet(R, group00, fnc_floatingDatumCancel)) D.G = fnc_floatingDatumCancel;
    if (R.group_changed[group05] && !motion) D.G = R.groups[group05];
    if (R.group_changed[group_morvane]) SetDirective(D, R);
    if (R.group_changed[group_t]) D.T = RoundWord(R.Values[tPrefix]);
    D.Contour = R.contour;
    if (R.group_changed[group_m] || Given(R, mCode)) D.M = RoundWord(R.Values[mCode]);
    SetWords(D, R);
    if (Given(R, plingPrefix)) D.G = ShowExclimation;
    if (Given(R, questionPrefix)) D.G = ShowQuestion;
    if (R.group_changed[group14] && !motion) D.G = R.groups[group14];
    D.Plane = R.groups[group02];
    data_there = true;

    if (!R.group_changed[group_morvane] && !NoTransform(D, R)) Transform(D, R, moving);
    // The feed mode and the work offset are selected before the line's own block runs.
    FCodeCount = FCodeNext = 0;
    if (R.group_changed[group05] && D.G != R.groups[group05]) AddCodeBlock(D, R.groups[group05]);
    if (R.group_changed[group14] && D.G != R.groups[group14]) AddCodeBlock(D, R.groups[group14]);

    last_x = Real(R.Values[xPrefix]);
    last_y = Real(R.Values[yPrefix]);
    last_z = Real(R.Values[zPrefix]);
    last_A = Real(R.Values[aPrefix]);
    last_B = Real(R.Values[bprefix]);
    last_C = Real(R.Values[cPrefix]);
    return true;
}

// A block of the line that carries only the code: no axes, and no M, S, T or F, which go with the
// line's own block.
void TCalc_CNC::AddCodeBlock(const TCNC_data& D, int32_t Code) {
    TCNC_data& block = FCodeBlocks[static_cast<size_t>(FCodeCount++)];
    block = Ldata[1];
    block.G = Code;
    block.LineNumber = D.LineNumber;
    block.charIndex = D.charIndex;
    block.InputSource = D.InputSource;
    block.Plane = D.Plane;
    block.Offset = D.Offset;
    block.Skip = D.Skip;
    block.Contour = D.Contour;
    block.CylinderMode = D.CylinderMode;
}

inline void TCalc_CNC::SetXYZ(TCNC_data& D, const TCNC_Groups& R) const {
    D.X = Given(R, xPrefix) ? Real(R.Values[xPrefix]) : NotGivenReal;
    D.Y = Given(R, yPrefix) ? Real(R.Values[yPrefix]) : NotGivenReal;
    D.Z = Given(R, zPrefix) ? Real(R.Values[zPrefix]) : NotGivenReal;
    D.IV = NotGivenReal;
    static constexpr int kIVWords[] = {aPrefix, bprefix, cPrefix};
    if (IVAxis >= 1 && IVAxis <= 3 && Given(R, kIVWords[IVAxis - 1]))
        D.IV = Real(R.Values[kIVWords[IVAxis - 1]]);
}

inline void TCalc_CNC::SetMotion(TCNC_data& D, const TCNC_Groups& R) const {
    const int32_t motion = R.groups[group01];
    if (motion == fnc_fastTraverse || motion == fnc_linear) {
        SetXYZ(D, R);
        D.G = motion;
    } else if (IsArc(motion)) {
        SetXYZ(D, R);
        D.I = Real(R.Values[iprefix]);
        D.J = Real(R.Values[jPrefix]);
        D.K = Real(R.Values[kprefix]);
        D.arcRadius = R.Values[arcRadius];
        D.arcAngle = R.Values[arcAngle];
        D.G = motion;
    }
    switch (R.groups[group00]) {
    case fnc_dwell:
        // X in seconds (already multiplied by 25.4 in inch mode), P in milliseconds.
        if (Given(R, xPrefix)) {
            D.X = Real(R.Values[xPrefix] * 1000);
            if (R.groups[group06] == fnc_imperial) D.X /= 25.4;
        }
        if (Given(R, pPrefix)) D.X = Real(R.Values[pPrefix]);
        D.G = fnc_dwell;
        break;
    case fnc_gotoReference:
        D.G = fnc_gotoReference;
        break;
    case fnc_floatingDatum:
        if (Given(R, xPrefix)) D.X = Real(R.Values[xPrefix]);
        if (Given(R, yPrefix)) D.Y = Real(R.Values[yPrefix]);
        if (Given(R, zPrefix)) D.Z = Real(R.Values[zPrefix]);
        D.G = fnc_floatingDatum;
        break;
    default:
        break;
    }
}

void TCalc_CNC::SetDirective(TCNC_data& D, TCNC_Groups& R) const {
    auto takePosition = [&](int32_t code) {
        D.G = code;
        D.X = Real(R.Values[xPrefix]);
        D.Y = Real(R.Values[yPrefix]);
        D.Z = Real(R.Values[zPrefix]);
        R.Values[xPrefix] = R.Values[yPrefix] = R.Values[zPrefix] = NotGivenReal;
    };
    switch (R.groups[group_morvane]) {
    case billetdefdirective:
        takePosition(BilletDef);
        break;
    case edgemovedirective:
        takePosition(EdgeMove);
        break;
    case tooldefdirective:
        D.G = ToolDef;
        D.T = RoundWord(R.Values[tPrefix]);
        D.X = Real(R.Values[dprefix]);
        D.Z = Real(R.Values[lprefix]);
        R.group_changed[group_t] = false; // the T word names the tool defined, it changes no tool
        break;
    case clearmessagesdirective:
        D.G = ClearMessage;
        break;
    case stepdirective:
        D.G = StepDef;
        break;
    case nostepdirective:
        D.G = NoStepDef;
        break;
    default: // SHOW, NOSHOW, SUBPROGRAM and an invalid directive
        break;
    }
}

inline void TCalc_CNC::SetWords(TCNC_data& D, const TCNC_Groups& R) const {
    D.S = RoundWord(R.Values[sPrefix]);
    D.F = Real(R.Values[fPrefix]);
    D.H = RoundWord(R.Values[hPrefix]);
    if (R.group_changed[group08]) D.LengthOffset = R.groups[group08];
    D.Skip = R.groups[group_skip] == 1;
    D.Offset = R.groups[group14];
    D.P = Real(R.Values[pPrefix]);
}

// The set-ups of rotation and scaling take effect on any line that switches them on, with or without
// a move; the transformations themselves act on moves only. A dwell's X is a time and is left alone.
void TCalc_CNC::Transform(TCNC_data& D, TCNC_Groups& R, bool moving) {
    const bool dwell = R.groups[group00] == fnc_dwell;
    // The X, Y and Z of a G51 or G68 line are its centre, not a place to go.
    const bool centre = LineSet(R, group11, fnc_ScaleOn) || LineSet(R, group16, fnc_RotationOn);
    const bool positions = moving && !dwell && !centre;
    if (positions && Moves(R)) {
        if (R.groups[group22] & 1) Mirror(D, R, xPrefix, iprefix);
        if (R.groups[group22] & 2) Mirror(D, R, yPrefix, jPrefix);
    }
    if (LineSet(R, group16, fnc_RotationOn)) SetUpRotation(D, R);
    if (positions && R.groups[group16] == fnc_RotationOn && Moves(R)) Rotate(D, R);
    if (R.group_changed[group11]) SetUpScaling(D, R);
    if (positions && R.groups[group11] == fnc_ScaleOn && Moves(R)) Scale(D, R);
    if (LineSet(R, group00, fnc_CylindricalInterp) || (positions && D.CylinderMode > CylinderModeOff))
        DoCylinderWrap(D, R);
    if (centre) D.X = D.Y = D.Z = D.IV = NotGivenReal;
}

void TCalc_CNC::Mirror(TCNC_data& D, TCNC_Groups& R, int axisKind, int centreKind) const {
    double& axis = axisKind == xPrefix ? D.X : D.Y;
    double& centre = centreKind == iprefix ? D.I : D.J;
    if (axis != NotGivenReal) {
        axis = -axis;
        R.Values[axisKind] = -R.Values[axisKind];
    }
    if (centre != NotGivenReal) {
        centre = -centre;
        R.Values[centreKind] = -R.Values[centreKind];
    }
    D.G = OtherArcDirection(D.G);
    R.groups[group01] = OtherArcDirection(R.groups[group01]);
    D.arcAngle = -D.arcAngle;
}

void TCalc_CNC::SetUpRotation(TCNC_data& D, const TCNC_Groups& R) {
    FRotCentreX = R.Values[xPrefix] == NotGivenReal ? last_x : Real(R.Values[xPrefix]);
    FRotCentreY = R.Values[yPrefix] == NotGivenReal ? last_y : Real(R.Values[yPrefix]);
    FRotAngle = -Real(R.Values[rPrefix]);
    D.G = fnc_RotationOn;
    D.R = Real(R.Values[rPrefix]);
}

void TCalc_CNC::Rotate(TCNC_data& D, TCNC_Groups& R) const {
    // Angles are measured from the Y axis here; turning by -RotAngle is counter-clockwise.
    auto turn = [&](long double& x, long double& y) {
        const double dx = Real(x) - FRotCentreX;
        const double dy = Real(y) - FRotCentreY;
        const double a = std::atan2(dx, dy) + FRotAngle * std::numbers::pi / 180;
        const double r = std::sqrt(dx * dx + dy * dy);
        x = FRotCentreX + r * std::sin(a);
        y = FRotCentreY + r * std::cos(a);
    };
    turn(R.Values[xPrefix], R.Values[yPrefix]);
    D.X = Real(R.Values[xPrefix]);
    D.Y = Real(R.Values[yPrefix]);
    if (IsArc(R.groups[group01])) {
        turn(R.Values[iprefix], R.Values[jPrefix]);
        D.I = Real(R.Values[iprefix]);
        D.J = Real(R.Values[jPrefix]);
    }
}

void TCalc_CNC::SetUpScaling(TCNC_data& D, const TCNC_Groups& R) {
    if (R.groups[group11] == fnc_ScaleOn) {
        static constexpr int kAxes[] = {xPrefix, yPrefix, zPrefix};
        static constexpr int kFactors[] = {iprefix, jPrefix, kprefix};
        for (int i = 0; i < 3; ++i) {
            const long double centre = R.Values[kAxes[i]];
            const long double factor = R.Values[kFactors[i]];
            ScaleCentre[i] = centre == NotGivenReal ? 0.0f : static_cast<float>(centre);
            // A factor not given on the line is 1: I, J and K hold older arc centres otherwise.
            ScaleFactor[i] =
                !Given(R, kFactors[i]) || factor == NotGivenReal ? 1.0f : static_cast<float>(factor);
        }
        D.G = fnc_ScaleOn;
    } else if (R.groups[group11] == fnc_ScaleOff) {
        D.G = fnc_ScaleOff;
    }
}

void TCalc_CNC::Scale(TCNC_data& D, TCNC_Groups& R) const {
    auto scale = [&](long double& value, int axis) {
        if (value == NotGivenReal) return;
        const float offset = static_cast<float>(value - ScaleCentre[axis]);
        value = static_cast<long double>(offset) * ScaleFactor[axis] + ScaleCentre[axis];
    };
    auto& v = R.Values;
    scale(v[xPrefix], 0);
    scale(v[yPrefix], 1);
    scale(v[zPrefix], 2);
    const bool arc = IsArc(R.groups[group01]);
    if (arc) {
        scale(v[iprefix], 0);
        scale(v[jPrefix], 1);
        scale(v[kprefix], 2);
        // The radius follows the scaled end point and centre, in the arc's own plane.
        if (v[arcRadius] != 0) {
            long double d1 = v[xPrefix] - v[iprefix], d2 = v[yPrefix] - v[jPrefix];
            if (R.groups[group02] == fnc_PlaneSelectXZ) d2 = v[zPrefix] - v[kprefix];
            if (R.groups[group02] == fnc_PlaneSelectYZ)
                d1 = v[yPrefix] - v[jPrefix], d2 = v[zPrefix] - v[kprefix];
            const long double radius = std::sqrt(d1 * d1 + d2 * d2);
            v[arcRadius] = v[arcRadius] < 0 ? -radius : radius;
            D.arcRadius = v[arcRadius];
        }
    }
    // An axis the block does not move stays where it is (scaled by the block that moved it last).
    if (D.X != NotGivenReal) D.X = Real(v[xPrefix]);
    if (D.Y != NotGivenReal) D.Y = Real(v[yPrefix]);
    if (D.Z != NotGivenReal) D.Z = Real(v[zPrefix]);
    D.I = Real(v[iprefix]);
    D.J = Real(v[jPrefix]);
    D.K = Real(v[kprefix]);
    D.R = Real(v[rPrefix]);
}

void TCalc_CNC::DoCylinderWrap(TCNC_data& CNCData, const TCNC_Groups& CNCOps) {
    // The G107 line switches wrapping on or off and carries no motion.
    if (LineSet(CNCOps, group00, fnc_CylindricalInterp)) {
        CNCData.X = CNCData.Y = CNCData.Z = CNCData.IV = NotGivenReal;
        return;
    }
    if (!Moves(CNCOps)) return;
    double* axis = nullptr;
    switch (CNCData.CylinderMode) {
    case XCylinderMode:
        axis = &CNCData.X;
        break;
    case YCylinderMode:
        axis = &CNCData.Y;
        break;
    case ZCylinderMode:
        axis = &CNCData.Z;
        break;
    default:
        return;
    }
    if (*axis == NotGivenReal) {
        CNCData.IV = NotGivenReal;
        return;
    }
    const double radius = CNCOps.CylinderRad;
    if (radius == 0 || !std::isfinite(radius)) {
        // Without a cylinder there is no rotation to turn the distance into: the wrapped move is left
        // out rather than run along the straight axis.
        RaiseError(CNCOps.LineNumber, "Cylinder wrap error",
                   "Cylinder radius is 0: the wrapped move is left out");
        *axis = NotGivenReal;
        CNCData.IV = NotGivenReal;
        return;
    }
    CNCData.IV = *axis * 360 / (2 * std::numbers::pi * radius);
    *axis = NotGivenReal;
}
