#include "sim3d/MorvisTypes.h"

#include <cmath>

TAction objectAction;

namespace {

// One digit of the working value: through single precision first, so a remainder such as
// 0.99999999 comes back as the digit 1; the rest moves up one decimal in double precision.
// A digit too large for a byte keeps its low byte, as a byte field takes it; a tag that is not a
// finite number decodes as 0.
uint8_t NextDigit(double& w) {
    const float asSingle = static_cast<float>(w);
    const double d = std::trunc(asSingle);
    if (!(std::fabs(d) < 2147483647.0)) {
        w = 0;
        return 0;
    }
    w = (w - d) * 10;
    return static_cast<uint8_t>(static_cast<int32_t>(d));
}

} // namespace

TAction GetAction(float FloatTag) {
    TAction a;
    const float scaled = FloatTag * 10000.0f;
    double w = static_cast<double>(std::nearbyint(scaled)) / 10000.0; // ties to even
    a.PathMove = static_cast<TPathMove>(NextDigit(w));
    a.AxisMove = static_cast<TAxisMove>(NextDigit(w));
    if (a.AxisMove >= amXAxis && a.AxisMove <= amZAxis) {
        a.AxisType = static_cast<TAxisType>(NextDigit(w));
    } else if (a.AxisMove == amNone) {
        a.PartType = static_cast<TPartType>(NextDigit(w));
        switch (a.PartType) {
        case ptWorkArea:
            a.WorkArea = static_cast<TWorkArea>(NextDigit(w));
            break;
        case ptToolHolder:
        case ptToolTurret:
            a.ToolHolder = static_cast<TToolHolder>(NextDigit(w));
            break;
        case ptToolChanger:
            a.ToolChangeType = static_cast<TToolChangeType>(NextDigit(w));
            break;
        case ptMovePipe:
            a.PipeAnchor = static_cast<TAxisMove>(NextDigit(w));
            break;
        default:
            break;
        }
    }
    objectAction = a;
    return a;
}

TPoint3D Point3D(float AX, float AY, float AZ) {
    return {AX, AY, AZ};
}

TAxisStart::TAxisStart(gls::TGLBaseSceneObject* AxisObj_, int32_t Axis_, TAxisType AxisType)
    : AxisObj(AxisObj_), Axis(Axis_) {
    Negative = (AxisType % 2) == 1;
    MoveBed = AxisType == atPosBedMove || AxisType == atNegBedMove;
    Start = AxisObj && Axis >= 0 && Axis <= 2 ? AxisObj->Position()[Axis] : 0;
}

float TAxisStart::Offset(float Value) const {
    return Negative ? Start - Value : Start + Value;
}

float TAxisStart::GetAxisPos() const {
    if (!AxisObj || Axis < 0 || Axis > 2) return 0;
    const float travel = AxisObj->Position()[Axis] - Start;
    return Negative ? -travel : travel;
}

float TAxisStart::GetDircValue(float Value) const {
    return Negative ? -Value : Value;
}

void TPosObj::Copy(const TMorvisObject* Source) {
    const auto* s = dynamic_cast<const TPosObj*>(Source);
    if (!s) return;
    Position = s->Position;
    Direction = s->Direction;
    Up = s->Up;
    Hint = s->Hint;
    HasValue = s->HasValue;
}
