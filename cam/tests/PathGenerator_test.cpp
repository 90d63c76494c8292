/*
 * Builds tool paths from small drawings and measures the resulting vertices against the source
 * shapes, so most expectations are distances and containment tests rather than stored coordinates.
 * The fixture holds a drawing, a generator pointed at it and a result layer; Run turns entity
 * handles into the ids CreateToolPath takes, and Path turns a returned id back into a ring of
 * vertices. Within one test the drawing keeps its shapes and earlier results, while Run rebuilds
 * the selection for its own cut. Further tests reach below CreateToolPath, to outline merging,
 * raster rows and the area sort.
 */
#include "cam/PathGenerator.h"

#include "support/CamFixtures.h"

#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace gls;
using namespace camtest;

namespace {

class PathGenerator : public ::testing::Test {
protected:
    // The generator works on the fixture's own drawing through a plain pointer. The current layer
    // is set to the first one explicitly, and the handle of the result layer is kept for the cuts
    // and for the layer checks.
    PathGenerator() {
        gen.FVeCad = &cad;
        gen.FResolution = 0.25f;
        layer = cad.AddLayer("Result");
        cad.SetCurLayer(cad.GetFirstLayer());
    }

    // Handles are translated to ids because the selection lists hold ids. The default step-over of
    // 50 percent is taken of the tool diameter: radius 3 gives a diameter of 6 and passes 3 apart,
    // which the pocket and raster tests count on. A null result means no path list at all, which
    // differs from an empty list.
    std::unique_ptr<TIntegerList> Run(TOpType op, std::initializer_list<int32_t> handles, double radius,
                                      std::initializer_list<int32_t> islands = {}, double stepOver = 50,
                                      double angle = 0) {
        selected.Clear();
        islandIds.Clear();
        for (int32_t h : handles)
            selected.Add(cad.EntityGetID(h));
        for (int32_t h : islands)
            islandIds.Add(cad.EntityGetID(h));
        // A test may have set the stop flag during an earlier cut, so it is cleared before the
        // next one.
        gen.SetStop(false);
        return gen.CreateToolPath(op, layer, radius, stepOver, angle, &selected, &islandIds);
    }

    // The list holds ids, so the entity handle is looked up again before its vertices are read.
    // The index must be below the list's Count.
    TRing Path(const TIntegerList& list, int i) { return Vertices(cad, cad.GetEntityByID(list[i])); }

    // Declared before the generator, which keeps a pointer to it, so the drawing is destroyed
    // after the generator.
    dev::TVecad cad;
    TPathGenerator gen;
    int32_t layer = 0;
    TIntegerList selected, islandIds;
};

TEST_F(PathGenerator, ArgumentsThatGiveNone) {
    const int32_t sq = AddRect(cad, 0, 0, 20, 20);
    EXPECT_EQ(Run(opInner, {sq}, 3, {}, 4.9), nullptr) << "step-over below 5 percent";
    EXPECT_NE(Run(opInner, {sq}, 3, {}, 5), nullptr);
    selected.Clear();
    selected.Add(cad.EntityGetID(sq));
    // Called directly because Run passes the result layer and both lists. Here layer and radius
    // are both 0; the next call has a layer and a radius but a null selection.
    EXPECT_EQ(gen.CreateToolPath(opOuter, 0, 0, 50, 0, &selected, nullptr), nullptr) << "no layer, no radius";
    EXPECT_EQ(gen.CreateToolPath(opOuter, layer, 3, 50, 0, nullptr, nullptr), nullptr);
    auto zero = Run(opOuter, {sq}, 0);
    ASSERT_NE(zero, nullptr) << "a zero radius is accepted with a layer";
    ASSERT_EQ(zero->Count(), 1);
    EXPECT_EQ(Run(opOuter, {sq}, -1), nullptr) << "an undefined tool (radius -1) offsets nothing";
    // An operation that makes nothing still returns a list, so callers have to tell null from a
    // Count of 0.
    auto none = Run(opNone, {sq}, 3);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Count(), 0) << "opNone gives an empty list";
}

TEST_F(PathGenerator, OutsideAndInsideOffsetsKeepTheToolRadius) {
    const TRing shape{{0, 0}, {30, 0}, {30, 10}, {15, 10}, {15, 25}, {0, 25}}; // an L with a concave corner
    const int32_t h = AddPolyline(cad, shape);
    for (TOpType op : {opOuter, opInner}) {
        auto list = Run(op, {h}, 3);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count(), 1) << op;
        const int32_t path = cad.GetEntityByID((*list)[0]);
        EXPECT_EQ(cad.EntityGetLayerID(path), cad.LayerGetID(layer));
        const TRing ring = Vertices(cad, path);
        EXPECT_EQ(ring.front(), ring.back()) << "closed";
        for (const auto& [x, y] : ring) {
            EXPECT_EQ(InsideRing(shape, x, y), op == opInner) << x << "," << y;
            // Together with the upper limit this demands rounded corners: a mitred corner of a
            // square turn would lie 3 * sqrt(2), about 4.24, from the outline, well past 3.01.
            EXPECT_GE(DistanceToRing(shape, x, y), 3 - 0.01) << x << "," << y;
            EXPECT_LE(DistanceToRing(shape, x, y), 3 + 0.01) << x << "," << y;
        }
    }
}

TEST_F(PathGenerator, OverlappingOutsideOffsetsMergeIntoOnePolyline) {
    const int32_t a = AddRect(cad, 0, 0, 10, 10);
    const int32_t b = AddRect(cad, 14, 0, 24, 10); // 4 apart: the 3 mm offsets overlap
    const int32_t c = AddRect(cad, 50, 0, 60, 10);
    // The first two offsets span x from -3 to 13 and from 11 to 27, so they join into one ring
    // from -3 to 27. The third starts at 47 and stays by itself, which leaves two paths.
    auto list = Run(opOuter, {a, b, c}, 3);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2);
    int merged = 0;
    for (int i = 0; i < 2; ++i) {
        const TRing r = Path(*list, i);
        double minX = 1e9, maxX = -1e9;
        for (const auto& [x, y] : r)
            minX = std::min(minX, x), maxX = std::max(maxX, x);
        // The order of the two paths is not assumed: both are measured, and exactly one must have
        // the merged extent.
        if (std::fabs(minX + 3) < 0.02 && std::fabs(maxX - 27) < 0.02) ++merged;
    }
    EXPECT_EQ(merged, 1);
}

// An outline grown as the generator grew it before it kept its contours' boxes: every earlier
// contour tested against the new one, the overlapping ones replaced by their union.
void AddTestingEveryContour(const TGLContour& contour, TGLMultiPolygon& out) {
    out.AddContour().Nodes = contour.Nodes;
    const size_t last = out.Contours.size() - 1;
    // Makes the first contour counterclockwise and later ones clockwise. With last == 0 a
    // clockwise contour is reversed; with last > 0 one that is not clockwise is. The comparison is
    // exact, so this winding has to match the generator's.
    if (NodesAreCW(out.Contours[last].Nodes) == (last == 0)) out.Contours[last].Nodes.Reverse();
    // Sized after the append, so the new contour has a flag of its own at index last.
    TBooleanArray overlapping(out.Contours.size(), false);
    bool any = false;
    for (size_t i = 0; i < last; ++i)
        if (TestContourInContour(out.Contours[i], out.Contours[last], false) == cOverlap)
            overlapping[i] = any = true;
    // Without an overlap the new contour simply stays appended. Pairs for which the test gives
    // another result than cOverlap, whatever their position, are not merged.
    if (!any) return;
    // The new contour belongs to the union as well; unflagged, it would be left out of the set
    // handed to CombineContours.
    overlapping[last] = true;
    CombineContours(out, overlapping);
}

// Crowded contours (crossing, nested, sharing an edge, with equal boxes, repeated) added to two
// outlines, a run of them to one and then a run to the other, one emptied half way: each outline is the one testing every contour
// builds, contour for contour.
TEST_F(PathGenerator, MergedOutlineIsTheOneTestingEveryContour) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        TGLMultiPolygon shapes;
        for (int i = 0; i < 80; ++i) {
            // Corners fall on an 8 by 8 grid with a spacing of 10, so 80 shapes have to share
            // cells. The sizes are 4, 7, 10 or 13: a square of 10 touches its neighbour's edge and
            // one of 13 reaches into the next cell.
            const double x = std::floor(unit(random) * 8) * 10, y = std::floor(unit(random) * 8) * 10;
            const double s = 4 + std::floor(unit(random) * 4) * 3, kind = unit(random);
            TAffineVectorList& n = shapes.AddContour().Nodes;
            // Coordinates are rounded to float here, once, so both ways of building the outline
            // start from identical nodes. The shapes repeat their first point at the end.
            auto add = [&](double px, double py) { n.Add({float(px), float(py), 0}); };
            if (kind < 0.3) { // a square
                for (auto [px, py] : {std::pair{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}})
                    add(px, py);
            } else if (kind < 0.5) { // the diamond in the same box
                for (auto [px, py] : {std::pair{x + s / 2, y},
                                      {x + s, y + s / 2},
                                      {x + s / 2, y + s},
                                      {x, y + s / 2},
                                      {x + s / 2, y}})
                    add(px, py);
            } else if (kind < 0.7) { // a notched square
                for (auto [px, py] : {std::pair{x, y},
                                      {x + s, y},
                                      {x + s, y + s},
                                      {x + s / 2, y + s / 3},
                                      {x, y + s},
                                      {x, y}})
                    add(px, py);
            } else if (kind < 0.85) { // a small square in the middle of the cell
                for (auto [px, py] : {std::pair{x + 4, y + 4},
                                      {x + 6, y + 4},
                                      {x + 6, y + 6},
                                      {x + 4, y + 6},
                                      {x + 4, y + 4}})
                    add(px, py);
            } else { // a circle of chords
                // 25 points make 24 chords, the last point coming back onto the first.
                for (int k = 0; k <= 24; ++k)
                    add(x + s / 2 + s / 2 * std::cos(2 * M_PI * k / 24),
                        y + s / 2 + s / 2 * std::sin(2 * M_PI * k / 24));
            }
        }
        TGLMultiPolygon mine[2], reference[2];
        for (int i = 0; i < static_cast<int>(shapes.Contours.size()); ++i) {
            // Contour 35 falls in the middle of the run 30 to 44 that goes to outline 0. Clearing
            // there drops contours 0 to 14 and 30 to 34, and what the generator remembers of them
            // must not affect the contours that follow.
            if (i == 35) {
                mine[0].Clear();
                reference[0].Clear();
            }
            // Integer division gives runs of 15: contours 0 to 14 go to outline 0, 15 to 29 to
            // outline 1, 30 to 44 to outline 0 again. Switching back tests that the generator does
            // not mix up what it knows of the two outlines.
            const int to = i / 15 % 2;
            gen.AddContourToMainOutline(shapes, mine[to], i);
            AddTestingEveryContour(shapes.Contours[static_cast<size_t>(i)], reference[to]);
            // Compared after each addition, so a failure names the first contour at which the two
            // outlines part, including a difference in contour order.
            ASSERT_EQ(mine[to].Contours, reference[to].Contours) << "contour " << i;
        }
        // Of 80 contours, 20 are dropped by the clearing, so 60 would remain without any merging.
        // Fewer than 50 shows that the comparison really exercised unions.
        EXPECT_LT(mine[0].Contours.size() + mine[1].Contours.size(), 50u) << "many contours merged";
    }
}

TEST_F(PathGenerator, LinesAreNoBoundaryButAnIslandIsTheToolsSweep) {
    const int32_t line = cad.AddLine(10, 20, 50, 20);
    auto inner = Run(opInner, {line}, 3);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Count(), 0);
    auto outer = Run(opOuter, {line}, 3);
    ASSERT_EQ(outer->Count(), 1) << "outside a line: its slot";
    for (const auto& [x, y] : Path(*outer, 0)) {
        // The position of the nearest point on the segment, from 0 at x = 10 to 1 at x = 50.
        // Clamping makes the ends round: for x = 8 it gives 0, and the distance is taken to (10,
        // 20).
        const double t = std::clamp((x - 10) / 40, 0.0, 1.0);
        EXPECT_NEAR(std::hypot(x - 10 - 40 * t, y - 20), 3, 0.01);
    }

    const int32_t pocket = AddRect(cad, 0, 0, 60, 40);
    auto withIsland = Run(opInner, {pocket}, 3, {line});
    ASSERT_NE(withIsland, nullptr);
    ASSERT_EQ(withIsland->Count(), 2) << "the boundary's offset and the slot around the line";
    for (int i = 0; i < 2; ++i)
        for (const auto& [x, y] : Path(*withIsland, i)) {
            const double t = std::clamp((x - 10) / 40, 0.0, 1.0);
            // No upper limit is possible here, because the list also holds the pocket's own
            // offset, which lies far from the line.
            EXPECT_GE(std::hypot(x - 10 - 40 * t, y - 20), 3 - 0.01) << "the tool keeps clear of the line";
        }
}

TEST_F(PathGenerator, CirclesOffsetAlongTheirRadiusWhereverTheyStart) {
    for (double start : {0.0, 45.0, 200.0}) {
        const int32_t c = cad.AddCircle(50, 50, 10, start);
        for (TOpType op : {opOuter, opInner}) {
            auto list = Run(op, {c}, 3);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->Count(), 1) << start;
            // The start angle moves the first vertex round the circle but must not change the
            // offset: radius 10 becomes 13 outside and 7 inside.
            for (const auto& [x, y] : Path(*list, 0))
                EXPECT_NEAR(std::hypot(x - 50, y - 50), op == opOuter ? 13 : 7, 0.01) << "start " << start;
        }
    }
    const int32_t arc = cad.AddArc(0, 0, 10, 0, 90);
    EXPECT_EQ(Run(opOuter, {arc}, 3)->Count(), 0) << "arcs that are not full circles are skipped";
    EXPECT_EQ(Run(opInner, {cad.AddCircle(0, 0, 2)}, 3)->Count(), 0) << "a circle smaller than the tool";
}

TEST_F(PathGenerator, NarrowShapesGiveNoInsideOffset) {
    // A tool of radius 2 needs a width of 4, so the shape 2 wide has no room. In the one 5 wide
    // the path keeps 2 from either side, which leaves x = 2 and x = 3.
    EXPECT_EQ(Run(opInner, {AddRect(cad, 0, 0, 2, 20)}, 2)->Count(), 0);
    auto wide = Run(opInner, {AddRect(cad, 0, 0, 5, 20)}, 2);
    ASSERT_EQ(wide->Count(), 1);
    for (const auto& [x, y] : Path(*wide, 0)) {
        EXPECT_NEAR(x, x < 2.5 ? 2 : 3, 0.01);
        EXPECT_GE(y, 2 - 0.01);
    }
}

TEST_F(PathGenerator, PocketClearingAddsRingsInwardsEachOnce) {
    auto list = Run(opClearance, {cad.AddCircle(0, 0, 20)}, 3);
    ASSERT_NE(list, nullptr);
    // the full rings in the order they were added; what an offset of the last ring leaves over lies
    // inside it
    std::vector<double> rings;
    for (int i = 0; i < list->Count(); ++i) {
        const TRing r = Path(*list, i);
        double lo = 1e9, hi = 0;
        for (const auto& [x, y] : r)
            lo = std::min(lo, std::hypot(x, y)), hi = std::max(hi, std::hypot(x, y));
        // A full ring has many vertices at nearly one distance from the centre. Whatever fails
        // this is a leftover of the innermost offset and has to stay within radius 2, with a
        // little tolerance.
        if (r.size() > 20 && hi - lo < 0.02)
            rings.push_back((lo + hi) / 2);
        else
            EXPECT_LT(hi, 2.01) << i;
    }
    // The first ring is 20 - 3 = 17 and the next ones are 3 smaller. After 2 the next radius would
    // be -1, so clearing ends there.
    const std::vector<double> expected{17, 14, 11, 8, 5, 2};
    ASSERT_EQ(rings.size(), expected.size());
    for (size_t i = 0; i < rings.size(); ++i)
        EXPECT_NEAR(rings[i], expected[i], 0.02) << i;
    EXPECT_EQ(gen.LastEntityList.Count(), 0) << "the queue ends empty";
}

TEST_F(PathGenerator, AStopFromTheRedrawEndsThePocketWithNone) {
    int regens = 0;
    gen.FOnRegen = [&](void* sender) {
        EXPECT_EQ(sender, &gen);
        // The redraw callback runs inside CreateToolPath, so the stop arrives in the middle of the
        // pocket. The count of exactly 2 checked below shows that no further redraw follows it.
        if (++regens == 2) gen.SetStop(true); // Escape pressed while the drawing is redrawn
    };
    const int32_t before = cad.GetEntityCount();
    EXPECT_EQ(Run(opClearance, {cad.AddCircle(0, 0, 20)}, 3), nullptr);
    EXPECT_EQ(regens, 2);
    // The count was taken before the source circle was drawn, so before + 1 is the circle alone
    // and anything above it is a ring.
    EXPECT_GT(cad.GetEntityCount(), before + 1) << "rings already added stay in the drawing";
    // The callback is removed so that the second cut runs undisturbed. Its fresh start depends on
    // Run clearing the stop flag.
    gen.FOnRegen = nullptr;
    EXPECT_NE(Run(opClearance, {cad.AddCircle(100, 0, 20)}, 3), nullptr) << "the next cut starts afresh";
}

TEST_F(PathGenerator, PocketWithAnIslandStaysClearOfIt) {
    const int32_t pocket = AddRect(cad, 0, 0, 60, 40);
    const int32_t island = cad.AddCircle(30, 20, 5);
    auto list = Run(opClearance, {pocket}, 3, {island});
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->Count(), 3);
    const TRing boundary{{0, 0}, {60, 0}, {60, 40}, {0, 40}};
    for (int i = 0; i < list->Count(); ++i)
        for (const auto& [x, y] : Path(*list, i)) {
            EXPECT_TRUE(InsideRing(boundary, x, y));
            EXPECT_GE(DistanceToRing(boundary, x, y), 3 - 0.01);
            // The island has radius 5 and the tool 3, so path vertices must stay at least 8 from
            // the island's centre.
            EXPECT_GE(std::hypot(x - 30, y - 20), 8 - 0.01) << "island radius plus tool radius";
        }
}

TEST_F(PathGenerator, OpenContoursAskOncePerCut) {
    const int32_t open1 = AddRect(cad, 0, 0, 20, 20, false);
    const int32_t open2 = AddRect(cad, 40, 0, 60, 20, false);
    {
        // Each block has its own script, so the answer given to one cut cannot serve the other.
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Your selection contains open contours", vcl::mrNo);
        EXPECT_EQ(Run(opOuter, {open1, open2}, 3), nullptr) << "No ends the call with none";
    }
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Continue anyway ?", vcl::mrYes);
        auto list = Run(opOuter, {open1, open2}, 3);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Count(), 2);
        EXPECT_EQ(dialogs.Shown().size(), 1u) << "Yes once suppresses the question";
    }
    // Indices start at 0, so vertex 4 is the fifth one, added at the x of the first corner. The
    // source entity itself is changed, not a copy.
    EXPECT_EQ(cad.PlineGetNumVers(open1), 5) << "the offset closed the polyline in the drawing";
    EXPECT_EQ(cad.PlineGetX(open1, 4), 0);
}

TEST_F(PathGenerator, FollowCopiesOntoTheResultLayer) {
    const int32_t line = cad.AddLine(0, 0, 10, 0);
    const int32_t arc = cad.AddArc(0, 0, 5, 0, 90);
    const int32_t text = cad.AddText("T", 0, 0, 3);
    auto list = Run(opFollow, {line, arc, text}, 3);
    ASSERT_NE(list, nullptr);
    // Three entities are selected but two come back: the line and the arc are copied, while the
    // text gives no path.
    ASSERT_EQ(list->Count(), 2);
    for (int32_t id : *list) {
        const int32_t h = cad.GetEntityByID(id);
        EXPECT_EQ(cad.EntityGetLayerID(h), cad.LayerGetID(layer));
        EXPECT_NE(h, line);
        EXPECT_NE(h, arc);
    }
}

TEST_F(PathGenerator, RasterOfARectangleIsOneZigZag) {
    // the boundary's offset (4..38, 4..19) lies on no raster row (multiples of 3)
    auto list = Run(opRaster, {AddRect(cad, 1, 1, 41, 22)}, 3, {}, 50, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2) << "the boundary outline, then one raster polyline";
    const TRing zig = Path(*list, 1);
    ASSERT_GE(zig.size(), 8u);
    std::vector<double> rows;
    // A row is a long horizontal stretch. The length limit of 10 keeps short connecting moves
    // between rows out of the list.
    for (size_t i = 0; i + 1 < zig.size(); ++i)
        if (zig[i].second == zig[i + 1].second && std::fabs(zig[i].first - zig[i + 1].first) > 10) {
            rows.push_back(zig[i].second);
            // The row was just added, so the size is odd for the first, third and fifth row, which
            // run left to right.
            EXPECT_EQ(zig[i].first < zig[i + 1].first, rows.size() % 2 == 1) << "every second row reversed";
        }
    ASSERT_GE(rows.size(), 4u);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i] - rows[i - 1], 3, 1e-6) << "rows the step distance apart";
    for (const auto& [x, y] : zig) {
        EXPECT_GE(x, 4 - 0.01);
        EXPECT_LE(x, 38 + 0.01);
        EXPECT_GE(y, 4 - 0.01);
        EXPECT_LE(y, 19 + 0.01);
    }
}

TEST_F(PathGenerator, AnIslandSplitsTheRasterAndTheListEndsWithTheLastPolylineMadeFirst) {
    const int32_t pocket = AddRect(cad, 0, 0, 60, 40);
    const int32_t island = AddRect(cad, 25, 10, 35, 30);
    auto list = Run(opRaster, {pocket}, 2, {island}, 50, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->Count(), 4) << "two boundaries and at least two raster polylines";
    const int32_t firstRaster = 2;
    for (int i = 0; i < firstRaster; ++i)
        EXPECT_EQ(Path(*list, i).front(), Path(*list, i).back()) << "boundaries first";
    // the last polyline made stands first: it holds the highest rows
    const TRing top = Path(*list, firstRaster), bottom = Path(*list, list->Count() - 1);
    // Compares the end of the polyline listed first with the start of the one listed last, which
    // is enough to show that the order of making is turned round.
    EXPECT_GT(top.back().second, bottom.front().second);
    for (int i = firstRaster; i < list->Count(); ++i)
        for (const auto& [x, y] : Path(*list, i)) {
            // The island grown by the tool radius covers 23 to 37 by 8 to 32. It is shrunk by 0.01
            // here so that vertices lying on its edge do not count as inside.
            const bool inIsland =
                x > 25 - 2 + 0.01 && x < 35 + 2 - 0.01 && y > 10 - 2 + 0.01 && y < 30 + 2 - 0.01;
            EXPECT_FALSE(inIsland) << x << "," << y;
        }
}

TEST(RasterRows, RowsLinesAndTheirOrder) {
    TSortYLines rows;
    rows.FindOrCreate(0, 5, 0)->AddLine(10, 5, 0, 5, 0);
    // Rows are matched by Y within about 0.01. The differing first argument, 3 instead of 0, does
    // not prevent the match.
    EXPECT_EQ(rows.FindOrCreate(3, 5.009, 0), rows.Rows[0].get()) << "0.009 apart: one row";
    EXPECT_NE(rows.FindOrCreate(3, 5.011, 0), rows.Rows[0].get()) << "0.011 apart: two rows";
    const TSortLine& l = *rows.Rows[0]->Lines[0];
    EXPECT_EQ(l.SX, 0) << "a line given right to left is stored left to right";
    EXPECT_EQ(l.XLevel, 0);
    TSortYLine& row = *rows.Rows[0];
    row.AddLine(20, 5, 30, 5, 0);
    row.AddLine(12, 5, 15, 5, 0);
    row.SortList();
    EXPECT_EQ(row.Lines[1]->SX, 12);
    // Inverting reverses both the order of the lines and their direction: the line from 20 to 30
    // comes first and runs from 30 to 20. A second real inversion would put 0 first again.
    row.Invert();
    row.Invert(); // once only
    EXPECT_EQ(row.Lines[0]->SX, 30);
    EXPECT_EQ(row.Lines[0]->EX, 20);
    rows.SortList();
    EXPECT_EQ(rows.Rows[0]->YLevel, 5);

    double rx, ry;
    // The vector (0, 1) at an angle of 90 degrees becomes (1, 0), so raster rows can be sorted as
    // horizontal ones whatever the hatch angle.
    RasterFrame(0, 1, M_PI / 2, rx, ry);
    EXPECT_NEAR(rx, 1, 1e-12) << "the frame turns the raster direction onto X";
    EXPECT_NEAR(ry, 0, 1e-12);
}

TEST_F(PathGenerator, AreasAndTheirSort) {
    const int32_t big = AddRect(cad, 0, 0, 10, 10);
    const int32_t circle = cad.AddCircle(0, 0, 1);
    const int32_t small = AddRect(cad, 0, 0, 2, 2);
    EXPECT_NEAR(gen.CalcArea(cad.EntityGetID(big)), 100, 1e-9);
    EXPECT_NEAR(gen.CalcArea(cad.EntityGetID(circle)), M_PI, 1e-9);
    EXPECT_EQ(gen.CalcArea(0), 0);
    TIntegerList ids;
    for (int32_t h : {big, circle, small})
        ids.Add(cad.EntityGetID(h));
    // The areas are 100 for the large square, about 3.14 for the circle and 4 for the small
    // square, so ascending order is circle, small, big.
    gen.ExtentsSort(&ids, true);
    EXPECT_EQ(ids[0], cad.EntityGetID(circle));
    EXPECT_EQ(ids[2], cad.EntityGetID(big));
    gen.ExtentsSort(&ids, false);
    EXPECT_EQ(ids[0], cad.EntityGetID(big));
    EXPECT_FALSE(gen.MakePolyLineClosed(big)) << "already closed";
    EXPECT_FALSE(gen.MakePolyLineClosed(circle));
}

TEST_F(PathGenerator, GeneratedContoursHoldTheirPropertiesOnRandomShapes) {
    std::mt19937 rng(4343);
    std::uniform_real_distribution<double> jitter(-4, 4);
    for (int round = 0; round < 12; ++round) {
        // star-shaped polygons: simple, with concave and convex corners
        TRing shape;
        const int n = 5 + round % 6;
        for (int i = 0; i < n; ++i) {
            // The radius stays between 17 and 33 while the angle rises steadily, so the edges
            // cannot cross, however the jitter falls.
            const double a = 2 * M_PI * i / n, r = 25 + jitter(rng) * 2;
            shape.push_back({100 + r * std::cos(a), 100 + r * std::sin(a)});
        }
        const int32_t h = AddPolyline(cad, shape);
        const double R = 1.5 + round % 3;
        for (TOpType op : {opOuter, opInner, opClearance}) {
            auto list = Run(op, {h}, R);
            ASSERT_NE(list, nullptr);
            ASSERT_GE(list->Count(), 1) << round << " " << op;
            for (int i = 0; i < list->Count(); ++i)
                for (const auto& [x, y] : Path(*list, i)) {
                    EXPECT_EQ(InsideRing(shape, x, y), op != opOuter);
                    // Only a lower limit holds for all three operations, since clearing passes lie
                    // deeper inside than one tool radius.
                    EXPECT_GE(DistanceToRing(shape, x, y), R - 0.01) << round << " " << op;
                }
        }
    }
}

TEST_F(PathGenerator, HostileShapesEndWithBoundedWork) {
    // spikes, zero-length edges, coincident contours and huge radii
    const int32_t spiky =
        AddPolyline(cad, {{0, 0}, {50, 0}, {50, 0}, {25, 100}, {25.001, 0.5}, {25, 100}, {0, 40}});
    const int32_t twin1 = AddRect(cad, 200, 0, 220, 20);
    const int32_t twin2 = AddRect(cad, 200, 0, 220, 20);
    const int32_t tiny = AddRect(cad, 300, 0, 300.0001, 0.0001);
    for (TOpType op : {opOuter, opInner, opClearance, opRaster}) {
        // One of the coincident squares is selected and is also the island, so a boundary and an
        // island share the same edges.
        auto list = Run(op, {spiky, twin1, twin2, tiny}, 2, {twin2});
        EXPECT_NE(list, nullptr) << op;
    }
    auto huge = Run(opOuter, {cad.AddCircle(0, 0, 1e9)}, 3);
    EXPECT_EQ(huge, nullptr) << "past the point budget";
    // Tells the exhausted budget apart from the other reasons for a null list, and is read before
    // the next cut runs.
    EXPECT_TRUE(gen.FBudgetExceeded);
    // A step-over of 5 percent of a diameter of 6 is 0.3, so a side of 1e7 would need about 33
    // million rows.
    auto hugeHatch = Run(opRaster, {AddRect(cad, 0, 0, 1e7, 1e7)}, 3, {}, 5);
    EXPECT_NE(hugeHatch, nullptr) << "a raster past the hatch budget gives the boundary only";
}

} // namespace
