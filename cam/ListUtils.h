// Boolean masks: one flag per contour or per segment.
#pragma once

#include <vector>

using TBooleanArray = std::vector<bool>;

void ClearBoolArray(TBooleanArray& values);
void ClearBoolArray(TBooleanArray& values, bool value);
