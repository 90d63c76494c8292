// Drawings and measurements shared by the path generator tests and the benchmark.
#pragma once

#include "platform/devices/Vecad.h"
#include "platform/scene/VectorLists.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace camtest {

using TRing = std::vector<std::pair<double, double>>;

// A polyline through the points; closed by repeating the first point unless open.
int32_t AddPolyline(dev::TVecad& cad, const TRing& pts, bool closeByVertex = true);
int32_t AddRect(dev::TVecad& cad, double x0, double y0, double x1, double y1, bool closeByVertex = true);
// A circle as a polyline of chords about chord long, closed.
int32_t AddChordCircle(dev::TVecad& cad, double cx, double cy, double r, double chord);
// The vertices of a polyline.
TRing Vertices(const dev::TVecad& cad, int32_t hEnt);
// Distance from a point to the nearest edge of a closed ring.
double DistanceToRing(const TRing& ring, double x, double y);
// Even-odd point-in-ring test.
bool InsideRing(const TRing& ring, double x, double y);

} // namespace camtest
