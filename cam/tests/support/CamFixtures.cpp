/*
 * Draws test shapes into a TVecad drawing and measures rings of points. The shape helpers all end
 * in AddPolyline, whose handle Vertices takes to read the points back as a ring. DistanceToRing
 * and InsideRing work on such rings alone, without the drawing. TPlate builds its drawing from the
 * same helpers.
 */
#include "CamFixtures.h"

#include "cam/CutTypeUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <unistd.h>

namespace camtest {

// A code that is not listed, such as 3000 or 4000, leaves value as the caller set it; text is
// emptied for every code.
void AnswerToolQuestions() {
    InfoProc = [](int32_t code, double& value, std::string& text) {
        text.clear();
        if (code == 1001) value = 6;
        if (code == 1002) value = 3;
        if (code == 2001) value = 3;
        if (code == 2002) value = 1.5;
        if (code > 3000 && code < 4000) value = 800;
        if (code > 4000 && code < 9000) value = 12000;
        if (code == 9000) value = 50;
    };
}

int32_t AddPolyline(dev::TVecad& cad, const TRing& pts, bool closeByVertex) {
    cad.ClearVertices();
    for (const auto& [x, y] : pts)
        cad.AddVertex(x, y);
    // Reads the first point, so pts must not be empty when closing.
    if (closeByVertex) cad.AddVertex(pts.front().first, pts.front().second);
    return cad.AddPolyline();
}

int32_t AddRect(dev::TVecad& cad, double x0, double y0, double x1, double y1, bool closeByVertex) {
    return AddPolyline(cad, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, closeByVertex);
}

int32_t AddChordCircle(dev::TVecad& cad, double cx, double cy, double r, double chord) {
    // Rounding up keeps each chord no longer than asked: r = 5 and chord = 0.25 give 125.7, so 126
    // sides.
    const int n = std::max(8, static_cast<int>(std::ceil(2 * std::numbers::pi * r / chord)));
    TRing pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return AddPolyline(cad, pts);
}

TRing Vertices(const dev::TVecad& cad, int32_t hEnt) {
    TRing out;
    for (int32_t i = 0; i < cad.PlineGetNumVers(hEnt); ++i)
        out.push_back({cad.PlineGetX(hEnt, i), cad.PlineGetY(hEnt, i)});
    return out;
}

double DistanceToRing(const TRing& ring, double x, double y) {
    double best = 1e300;
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto [ax, ay] = ring[i];
        const auto [bx, by] = ring[(i + 1) % ring.size()];
        const double ux = bx - ax, uy = by - ay, len2 = ux * ux + uy * uy;
        // Clamping keeps the nearest point on the edge: from (0,0) to (10,0), the point (13,4)
        // gives 1.3, clamped to 1, and a distance of 5. A repeated closing point makes a
        // zero-length edge, which would otherwise divide by zero.
        const double t = len2 == 0 ? 0 : std::clamp(((x - ax) * ux + (y - ay) * uy) / len2, 0.0, 1.0);
        best = std::min(best, std::hypot(x - ax - t * ux, y - ay - t * uy));
    }
    return best;
}

bool InsideRing(const TRing& ring, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto [xi, yi] = ring[i];
        const auto [xj, yj] = ring[j];
        // The first test is false for horizontal edges, so yj - yi is never zero in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

TPlate::TPlate() {
    AddRect(cad, 0, 0, 600, 400);
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 20; ++j)
            holes.Add(cad.EntityGetID(AddChordCircle(cad, 10 + i * 15.0, 10 + j * 19.0, 5, Chord)));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 10; ++j) {
            // The last pocket ends at x = 586, y = 386, inside the plate.
            const double x = 390 + i * 52.0, y = 5 + j * 39.0;
            pockets.Add(cad.EntityGetID(AddRect(cad, x, y, x + 40, y + 30)));
            islands.Add(cad.EntityGetID(AddChordCircle(cad, x + 20, y + 15, 5, Chord)));
        }
    layer = cad.AddLayer("Result");
}

double ResidentMB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace camtest
