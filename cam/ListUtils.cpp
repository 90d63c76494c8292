/*
 * Sets each flag of an existing mask to one value; the mask's length stays unchanged.
 */
#include "cam/ListUtils.h"

#include <algorithm>

void ClearBoolArray(TBooleanArray& values) {
    ClearBoolArray(values, false);
}

void ClearBoolArray(TBooleanArray& values, bool value) {
    std::fill(values.begin(), values.end(), value);
}
