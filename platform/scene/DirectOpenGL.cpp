/*
 * Builds the arrow mesh from flat triangles laid between rings around local Z. BuildGeometry first
 * fixes where the shaft ends, then adds the shaft and each chosen head as a separate closed piece.
 * The helpers share the slice count and rely on vertex order to decide which way a face looks.
 */
#include "platform/scene/DirectOpenGL.h"

#include "platform/scene/Geometry.h"

#include <algorithm>
#include <cmath>

namespace gls {

namespace {

// Index i may equal slices: the angle is then a full turn and lands on point 0 again, up to
// rounding, so callers pass i + 1 without wrapping.
TAffineVector Ring(float r, int i, int slices, float z) {
    const double a = 2 * 3.14159265358979323846 * i / slices;
    return {float(r * std::cos(a)), float(r * std::sin(a)), z};
}

void AddDisc(TGeometry& out, float r, float z, bool facingUp, int slices) {
    const TAffineVector centre{0, 0, z};
    for (int i = 0; i < slices; ++i) {
        const TAffineVector a = Ring(r, i, slices, z), b = Ring(r, i + 1, slices, z);
        if (facingUp)
            out.AddFlatTriangle(centre, a, b);
        else
            out.AddFlatTriangle(centre, b, a);
    }
}

// The side from radius r0 at z0 to radius r1 at z1 (z1 > z0; r1 = 0 makes a point), closed at z0.
void AddSide(TGeometry& out, float r0, float z0, float r1, float z1, int slices) {
    for (int i = 0; i < slices; ++i) {
        const TAffineVector a = Ring(r0, i, slices, z0), b = Ring(r0, i + 1, slices, z0),
                            c = Ring(r1, i + 1, slices, z1), d = Ring(r1, i, slices, z1);
        // With r1 = 0, c and d are both the tip; the second triangle would have no area to take a
        // normal from, so it is left out.
        out.AddFlatTriangle(a, b, c);
        if (r1 > 0) out.AddFlatTriangle(a, c, d);
    }
}

} // namespace

void TGLArrowLine::BuildGeometry(TGeometry& out) const {
    const int n = std::max(3, Slices);
    const float top = Height / 2, bottom = -Height / 2;
    // Heads take their length out of Height rather than adding to it. With the defaults, top is
    // 0.5 and the head is 0.5 high, so the shaft runs from -0.5 to 0.
    const float shaftTop = Parts.test(alTopArrow) ? top - TopArrowHeadHeight : top;
    const float shaftBottom = Parts.test(alBottomArrow) ? bottom + BottomArrowHeadHeight : bottom;
    if (Parts.test(alLine)) {
        AddSide(out, BottomRadius, shaftBottom, TopRadius, shaftTop, n);
        AddDisc(out, BottomRadius, shaftBottom, false, n);
        AddDisc(out, TopRadius, shaftTop, true, n);
    }
    if (Parts.test(alTopArrow)) {
        AddSide(out, TopArrowHeadRadius, shaftTop, 0, top, n);
        AddDisc(out, TopArrowHeadRadius, shaftTop, false, n);
    }
    if (Parts.test(alBottomArrow)) {
        // the bottom head points down: built upwards from its tip, closed at its base
        for (int i = 0; i < n; ++i) {
            // AddSide needs its closed end below its point, which is the reverse here. The order
            // tip, b, a keeps the faces looking outwards.
            const TAffineVector tip{0, 0, bottom}, a = Ring(BottomArrowHeadRadius, i, n, shaftBottom),
                                                   b = Ring(BottomArrowHeadRadius, i + 1, n, shaftBottom);
            out.AddFlatTriangle(tip, b, a);
        }
        AddDisc(out, BottomArrowHeadRadius, shaftBottom, true, n);
    }
}

} // namespace gls
