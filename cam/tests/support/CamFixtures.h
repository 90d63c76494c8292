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

// The benchmark drawing: a 600 x 400 plate with 500 holes of 10 mm in a 25 x 20 grid on the left and
// 40 pockets of 40 x 30 with a round island each in a 4 x 10 grid on the right, arcs as 0.25 mm chords,
// and an empty layer "Result" for the paths.
struct TPlate {
    static constexpr double Chord = 0.25;
    dev::TVecad cad;
    int32_t layer = 0;
    gls::TIntegerList holes, pockets, islands;
    TPlate();
};

// Answers the host's questions as a machine with tool 1 of 6 mm would: diameter, radius, feeds and speeds.
void AnswerToolQuestions();

// The resident set of the process in MB.
double ResidentMB();

} // namespace camtest
