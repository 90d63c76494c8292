// Polygon tessellation on the GLU tessellator: boundary loops of the covered area, or its triangles.
#pragma once

#include "platform/scene/VectorGeometry.h"

#include <string>
#include <vector>

namespace gls {

enum TWindingRule { wrOdd, wrNonZero, wrPositive, wrNegative, wrAbsGeqTwo };

using TPointLoop = std::vector<TAffineVector>;
using TPolygonList = std::vector<TPointLoop>;

// Hands the contours to the tessellator in the order and orientation given, with the normal given.
// boundaryOnly: the result is the boundary loops of the covered area (exterior loops counter-clockwise
// and holes clockwise about the normal); otherwise it is a triangle list, three points per triangle, in
// one loop. Returns false with the tessellator's reason on an error; the result is then empty.
bool Tessellate(const TPolygonList& contours, TWindingRule rule, bool boundaryOnly,
                const TAffineVector& normal, TPolygonList& result, std::string* error = nullptr);

// Signed area of a loop's projection on the X-Y plane: positive when counter-clockwise seen from +Z.
double SignedAreaXY(const TPointLoop& loop);

} // namespace gls
