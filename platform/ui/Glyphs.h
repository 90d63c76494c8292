// The small pictures the controls take from their resources by name, drawn here: "SPNUP" and
// "SPNDWN" (spin-slider arrows), "RSpinUp" and "RSpinDown" (spin-button arrows), "CALC" (calculator).
#pragma once

#include <string_view>

class QPixmap;

namespace vclui {

// The named glyph in the button-text colour on a transparent ground; a null pixmap for an unknown
// name. Needs a QGuiApplication.
QPixmap GlyphResource(std::string_view name);

} // namespace vclui
