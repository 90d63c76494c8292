/*
 * Turns a polygon's contours into the boundary loops of the area they cover. The contours become
 * integer paths, StripUnion clips them to vertical strips on several threads, Stitch joins the
 * strips' loops again, and UnionOutline scales the result back to floats. Small inputs skip the
 * strips and go through one plain union. The join depends on seams that pass through no contour
 * corner, so choosing the seams and dropping the edges on them have to be changed together.
 */
#include "cam/ContourUnion.h"

#include <clipper.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using gls::TAffineVector;
using gls::TPolygonList;

namespace {

// Integer units of the union: a hundred-thousandth of a drawing unit, well below the float
// resolution of board-sized co-ordinates.
constexpr double Scale = 1e5;
// Within the union's integer range.
constexpr double Limit = 1e18;
constexpr size_t MaxThreads = 4;

// Rounds to the nearest unit, so 12.5 becomes 1250000. The clamp comes before the rounding because
// a huge value would not fit the integer; a NaN would pass through the clamp, so ToPaths drops
// those first.
ClipperLib::cInt Units(double Value) {
    return static_cast<ClipperLib::cInt>(std::llround(std::clamp(Value * Scale, -Limit, Limit)));
}

ClipperLib::Paths ToPaths(const TPolygonList& Loops) {
    ClipperLib::Paths paths;
    paths.reserve(Loops.size());
    for (const auto& loop : Loops) {
        ClipperLib::Path path;
        path.reserve(loop.size());
        for (const TAffineVector& p : loop) {
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) continue;
            path.emplace_back(Units(p.X), Units(p.Y));
        }
        // StripUnion reads the first point of each path without asking, so an empty path must not
        // get through; fewer than three corners enclose no area anyway.
        if (path.size() > 2) paths.push_back(std::move(path));
    }
    return paths;
}

ClipperLib::Paths Union(const ClipperLib::Paths& Paths) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(Paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths solution;
    // Positive filling covers a spot where the windings add up to more than zero: two overlapping
    // counter-clockwise contours give 2 and merge, while a clockwise one inside a single
    // counter-clockwise one gives 0 and stays open.
    clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftPositive, ClipperLib::pftPositive);
    return solution;
}

// The strips' loops joined into the board's: the edges along the seams between strips are dropped
// (no contour has a corner on a seam, so the two sides of a seam cover the same stretches) and the
// remaining edges chained end to start.
ClipperLib::Paths Stitch(const std::vector<ClipperLib::Paths>& Strips,
                         const std::vector<ClipperLib::cInt>& Seams) {
    using ClipperLib::IntPoint;
    // The binary search needs Seams in ascending order, which is how StripUnion builds them.
    const auto onSeam = [&](ClipperLib::cInt x) { return std::binary_search(Seams.begin(), Seams.end(), x); };
    std::vector<std::pair<IntPoint, IntPoint>> edges;
    for (const auto& strip : Strips)
        for (const auto& loop : strip)
            for (size_t i = 0; i < loop.size(); ++i) {
                const IntPoint& a = loop[i];
                const IntPoint& b = loop[(i + 1) % loop.size()];
                // A vertical edge on a seam is a cut made by a strip's box, not a piece of a
                // contour. Because seams avoid the corners, no real vertical edge can lie there
                // and be lost.
                if (a.X == b.X && onSeam(a.X)) continue;
                edges.emplace_back(a, b);
            }
    const auto before = [](const IntPoint& a, const IntPoint& b) {
        return a.X < b.X || (a.X == b.X && a.Y < b.Y);
    };
    // Sorted by start point, X first and then Y, so that the edges leaving a point, and those
    // starting along one seam, lie next to each other for the searches below.
    std::sort(edges.begin(), edges.end(),
              [&](const auto& e, const auto& f) { return before(e.first, f.first); });
    std::vector<bool> used(edges.size(), false);
    // The next edge leaving P: one starting there, else, on a seam, the nearest start on it within
    // the rounding of the crossing points.
    const auto next = [&](const IntPoint& p) -> size_t {
        auto it = std::lower_bound(edges.begin(), edges.end(), p,
                                   [&](const auto& e, const IntPoint& q) { return before(e.first, q); });
        for (auto k = it; k != edges.end() && k->first == p; ++k)
            if (!used[static_cast<size_t>(k - edges.begin())]) return static_cast<size_t>(k - edges.begin());
        // Away from the seams both ends come from the same strip's loop and match exactly, so no
        // match means the chain is finished; edges.size() is the sign for that.
        if (!onSeam(p.X)) return edges.size();
        size_t best = edges.size();
        // One more than the largest distance accepted. If a contour leaves one strip at Y 1000 and
        // enters the next at 1001, the distance 1 is below 3 and the two are joined; a start 3
        // units off is not considered.
        ClipperLib::cInt gap = 3;
        for (auto k = std::lower_bound(edges.begin(), edges.end(), IntPoint(p.X, p.Y - 2),
                                       [&](const auto&e, const IntPoint&q) { return before(e.first, q); });
             k != edges.end() && k->first.X == p.X && k->first.Y <= p.Y + 2; ++k) {
            const size_t i = static_cast<size_t>(k - edges.begin());
            if (!used[i] && std::abs(k->first.Y - p.Y) < gap) {
                gap = std::abs(k->first.Y - p.Y);
                best = i;
            }
        }
        return best;
    };
    ClipperLib::Paths loops;
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first]) continue;
        ClipperLib::Path loop;
        // Each edge is marked as used before the next is looked for, so a chain that comes back to
        // its start finds its first edge taken and ends there. Only start points are stored, as
        // each end is the start of the following edge.
        for (size_t e = first; e < edges.size(); e = next(edges[e].second)) {
            used[e] = true;
            loop.push_back(edges[e].first);
        }
        if (loop.size() > 2) loops.push_back(std::move(loop));
    }
    return loops;
}

// The union strip by strip, the strips side by side across the board's width and each worked on its
// own thread, then stitched.
ClipperLib::Paths StripUnion(const ClipperLib::Paths& Paths, size_t ContoursPerStrip) {
    // Whole strips only: 1000 contours at 250 per strip give 4, while 499 give 1 and take the
    // plain union. The lower bound of 1 keeps a zero argument from dividing by zero.
    const size_t strips = Paths.size() / std::max<size_t>(1, ContoursPerStrip);
    if (strips < 2) return Union(Paths);
    ClipperLib::cInt minY = static_cast<ClipperLib::cInt>(Limit), maxY = -minY;
    std::vector<std::pair<ClipperLib::cInt, ClipperLib::cInt>> spans(Paths.size());
    std::vector<ClipperLib::cInt> xs;
    for (size_t i = 0; i < Paths.size(); ++i) {
        auto& s = spans[i];
        s = {Paths[i][0].X, Paths[i][0].X};
        for (const auto& p : Paths[i]) {
            s.first = std::min(s.first, p.X);
            s.second = std::max(s.second, p.X);
            minY = std::min(minY, p.Y);
            maxY = std::max(maxY, p.Y);
            xs.push_back(p.X);
        }
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    // Seams where no corner lies.
    std::vector<ClipperLib::cInt> seams;
    const double width = static_cast<double>(xs.back() - xs.front()) / static_cast<double>(strips);
    for (size_t k = 1; k < strips; ++k) {
        auto c = xs.front() + static_cast<ClipperLib::cInt>(width * static_cast<double>(k));
        // Moves the seam right, one unit at a time, until it misses every corner. Several seams
        // pushed through the same crowd of corners can end at the same place, and the test below
        // keeps just one of them, so there may be fewer seams than planned.
        while (std::binary_search(xs.begin(), xs.end(), c))
            ++c;
        if (seams.empty() || c > seams.back()) seams.push_back(c);
    }
    std::vector<ClipperLib::Paths> parts(seams.size() + 1);
    std::atomic<size_t> taken{0};
    const auto work = [&] {
        // The atomic counter hands each strip number to one worker, so each element of parts has a
        // single writer and needs no lock. The vector has its full size before the threads start,
        // and the paths, spans and seams are only read.
        for (size_t k = taken++; k < parts.size(); k = taken++) {
            // The outermost strips reach one unit past the corners, so the box sides there touch
            // no contour and leave no edges behind that Stitch would not recognise as a seam.
            const ClipperLib::cInt x0 = k == 0 ? xs.front() - 1 : seams[k - 1];
            const ClipperLib::cInt x1 = k == seams.size() ? xs.back() + 1 : seams[k];
            ClipperLib::Clipper clipper;
            // A contour whose X range misses the strip adds no winding inside it, so leaving it
            // out changes nothing but the work.
            for (size_t i = 0; i < Paths.size(); ++i)
                if (spans[i].second >= x0 && spans[i].first <= x1)
                    clipper.AddPath(Paths[i], ClipperLib::ptSubject, true);
            const ClipperLib::Path box{{x0, minY - 1}, {x1, minY - 1}, {x1, maxY + 1}, {x0, maxY + 1}};
            clipper.AddPath(box, ClipperLib::ptClip, true);
            clipper.Execute(ClipperLib::ctIntersection, parts[k], ClipperLib::pftPositive,
                            ClipperLib::pftNonZero);
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    // The calling thread works too, so the pool holds one thread fewer than this count.
    const size_t threads =
        std::min<size_t>({parts.size(), MaxThreads, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
    return Stitch(parts, seams);
}

} // namespace

TPolygonList UnionOutline(const gls::TGLMultiPolygonBase& Poly, size_t ContoursPerStrip) {
    TPolygonList result;
    try {
        const ClipperLib::Paths solution = StripUnion(ToPaths(Poly.TessellatorInput()), ContoursPerStrip);
        result.reserve(solution.size());
        for (const auto& path : solution) {
            gls::TPointLoop loop;
            loop.reserve(path.size());
            for (const ClipperLib::IntPoint& p : path)
                loop.push_back({static_cast<float>(p.X / Scale), static_cast<float>(p.Y / Scale), 0});
            result.push_back(std::move(loop));
        }
    } catch (const ClipperLib::clipperException&) {
        // Co-ordinates beyond the integer range: no area.
        result.clear();
    }
    return result;
}

void SetUnionOutline(const gls::TGLMultiPolygonBase& Poly) {
    Poly.SetOutline(UnionOutline(Poly));
}

void NormaliseContours(gls::TGLMultiPolygon& Poly) {
    TPolygonList outline = UnionOutline(Poly);
    std::vector<gls::TGLContour> contours(outline.size());
    for (size_t i = 0; i < outline.size(); ++i) {
        for (const TAffineVector& p : outline[i])
            contours[i].Nodes.Add(p);
        // Only the copy in the contours is turned; the outline keeps the direction the union gave
        // it, and can be moved away below because the copying is done by then.
        if (i > 0) contours[i].Nodes.Reverse();
    }
    Poly.Contours = std::move(contours);
    Poly.StructureChanged();
    Poly.SetOutline(std::move(outline));
}
