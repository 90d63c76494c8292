#include "interpreter/CNC_Metric.h"

namespace {

constexpr long double MmPerInch = 25.4L;

// True when the word on this line is no length and keeps its value in inch mode.
bool KeepsItsValue(const TCNC_Groups& ops, int kind) {
    switch (kind) {
    case pPrefix:
        return true;
    case yPrefix:
        return ops.groups[group17] == fnc_PolarOn;
    case iprefix:
    case jPrefix:
        return ops.groups[group11] == fnc_ScaleOn && ops.group_changed[group11];
    case kprefix:
        return (ops.groups[group11] == fnc_ScaleOn && ops.group_changed[group11]) || CannedCycleActive(ops);
    case rPrefix:
        return ops.groups[group16] == fnc_RotationOn && ops.group_changed[group16];
    default:
        return false;
    }
}

} // namespace

void TCNC_Metric::ToMillimetres(TCNC_Groups& ops) {
    for (int kind = xPrefix; kind <= cPrefix; ++kind)
        if (ops.Changed[kind] && !KeepsItsValue(ops, kind)) ops.Values[kind] *= MmPerInch;
}
