/*
 * Formats a millimetre value as text through core's FloatToStrU, in inch or metric.
 */
#include "sim3d/ViewUnits.h"

#include "core/GeneralUtils.h"

std::string ViewUnitsText(double valueMm, bool inch) {
    return FloatToStrU(valueMm, inch ? Inch : Metric);
}
