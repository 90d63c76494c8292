// Lettering of a drawing as outlines that can be cut.
#pragma once

#include "platform/devices/Vecad.h"

#include <cstdint>

// Breaks a text entity into closed polylines along its letters' outlines (the desktop's sans-serif
// font scaled so that capitals stand the text's height), at its point, angle, width factor and
// alignment, on its layer and in its colour; the text stays. The pieces get consecutive
// identifiers. False, with a count of 0, for other kinds, blank text or without a font to draw with
// (no window system).
bool ExplodeText(dev::TVecad& VeCad, int32_t hEnt, int32_t& Count, int32_t& FirstID);
