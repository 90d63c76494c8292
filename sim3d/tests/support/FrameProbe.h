// Plain-number looks into the view's machine for tests whose files hold the core's types, which
// cannot meet the view's own in one file.
#pragma once

#include <cstddef>
#include <cstdint>

class IViewMotion;

namespace cvtest {

// The spindle state of the tool model: 9999 clockwise, -9999 anticlockwise, 0 stopped.
int32_t SpindleTag(IViewMotion& View);
size_t ToolPathNodes(IViewMotion& View);
// The billet's top at X, Y millimetres from its front-left corner: 0 untouched, below 0 cut.
double BilletHeight(IViewMotion& View, double X, double Y);

} // namespace cvtest
