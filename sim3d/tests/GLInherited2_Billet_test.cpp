/*
 * Tests the two billets a tool can cut: TMeshBillet, a triangle mesh whose top vertices are
 * lowered, and TBillet, a grid of integer heights in thousandths. Most mesh tests set up a billet
 * and tool with Billet(), feed it CutLine calls in the order paStart, paMiddle, paEnd, and read
 * the vertices back by grid index. The top lies at Z 0 and cuts go down to minus the height.
 * Normals lag behind the cuts, so tests that compare them first call StructureChanged and
 * CleanupAllIndexList. The later mesh tests work out heights, normals and changed vertices
 * independently and compare them with the billet's own.
 */
#include "sim3d/GLInherited2_Billet.h"

#include "platform/scene/ClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace gls;

namespace {

TVector P(float x, float y, float z) {
    return PointMake(x, y, z);
}

// One move as the view cuts it: start, the middle steps, end; true when any call cut.
bool Move(TMeshBillet& b, const std::vector<TVector>& points, bool arc = false) {
    // Needs at least two points, because the last call reads the one before the end. The paStart
    // call only places the tool, so its result is not counted.
    bool update = false, cut = false;
    b.CutLine(points.front(), points.front(), paStart, arc, update);
    for (size_t i = 1; i < points.size(); ++i)
        if (b.CutLine(points[i - 1], points[i], paMiddle, arc, update)) {
            // StructureChanged follows only the middle steps that cut. What the paEnd call changes
            // is left pending, which is why callers that look at changes or normals call
            // StructureChanged again.
            cut = true;
            b.StructureChanged();
        }
    // The last segment is passed a second time as paEnd, since a middle step stops short of its
    // end point and a plunge cuts nothing until then. The |= still makes the call when cut is
    // already true.
    cut |= b.CutLine(points[points.size() - 2], points.back(), paEnd, arc, update);
    return cut;
}

// A straight move split into steps of the given length.
std::vector<TVector> Steps(TVector from, TVector to, float step) {
    // Rounding up keeps each piece no longer than step: a length of 10 with step 3 gives 4 pieces
    // of 2.5. The minimum of 1 still yields two points, as Move needs, when from and to coincide.
    const float len = VectorDistance(from.Affine(), to.Affine());
    const int n = std::max(1, int(std::ceil(len / step)));
    std::vector<TVector> out;
    for (int i = 0; i <= n; ++i)
        out.push_back(from + (to - from) * (float(i) / n));
    return out;
}

// Vertices are stored row by row, i along X and j along Y. A row of FFCountX cells has FFCountX +
// 1 points, so that is the stride.
float Z(const TMeshBillet& b, int i, int j) {
    return b.Mesh().Vertices[j * (b.FFCountX + 1) + i].Z;
}

// Stops at TopCount because the bottom vertices of the walls follow in the same array and would
// mix -Height into the result.
std::vector<float> TopHeights(const TMeshBillet& b) {
    std::vector<float> z;
    for (int i = 0; i < b.TopCount; ++i)
        z.push_back(b.Mesh().Vertices[i].Z);
    return z;
}

// The flute length matters to the engraving and V cutters, whose slope depends on it; the other
// cutters here leave it at 0.
TMeshBillet Billet(float w, float d, float h, float a, TCutterType cutter, float r, float flute = 0) {
    TMeshBillet b;
    b.SetupMesh(w, d, h, a);
    b.InitTool(cutter, r, flute);
    return b;
}

} // namespace

TEST(MeshBillet, LayoutIndicesAndStrips) {
    TMeshBillet b;
    b.SetupMesh(2, 1.5f, 5, 0.5f);
    ASSERT_EQ(b.FFCountX, 4);
    ASSERT_EQ(b.FFCountY, 3);
    // 4 by 3 cells give 5 * 4 = 20 top points. The bottom edges follow with 5, 4, 5 and 4 points,
    // so each count is the index just past its block: 25, 29, 34, 38. Bottom corners are stored
    // once for each wall, which lets the two walls have different normals there.
    EXPECT_EQ(b.TopCount, 20);
    EXPECT_EQ(b.FrontCount, 25);
    EXPECT_EQ(b.RightCount, 29);
    EXPECT_EQ(b.BackCount, 34);
    EXPECT_EQ(b.LeftCount, 38);
    const auto& mo = b.Mesh();
    EXPECT_EQ(mo.Vertices[2 * 5 + 3], (TAffineVector{1.5f, 1, 0}));
    EXPECT_EQ(mo.Vertices[b.TopCount + 1], (TAffineVector{0.5f, 0, -5}));
    EXPECT_EQ(mo.Vertices[b.FrontCount + 3], (TAffineVector{2, 1.5f, -5}));
    EXPECT_EQ(mo.Vertices[b.RightCount], (TAffineVector{2, 1.5f, -5})); // back edge runs right to left
    EXPECT_EQ(mo.Vertices[b.BackCount], (TAffineVector{0, 1.5f, -5}));  // left edge runs back to front
    EXPECT_EQ(mo.TexCoords[2 * 5 + 3].S, 0.75f);
    EXPECT_EQ(mo.TexCoords[b.TopCount + 1].T, 0.5f);

    // One strip for each of the three rows of cells, then a single strip running round all four
    // walls.
    ASSERT_EQ(mo.FaceGroups.size(), 4u);
    const auto& row0 = mo.FaceGroups[0].VertexIndices;
    // A row's strip alternates between the farther and the nearer row of points, here 5 and 6 from
    // row 1 against 0 and 1 from row 0.
    EXPECT_EQ((std::vector<int>{row0[0], row0[1], row0[2], row0[3]}), (std::vector<int>{5, 0, 6, 1}));
    const auto& walls = mo.FaceGroups[3].VertexIndices;
    // Each wall point gives a pair, top then bottom: 18 pairs, 36 indices.
    ASSERT_EQ(walls.Count(), 2 * (5 + 4 + 5 + 4));
    EXPECT_EQ(walls[0], 19); // back-right top corner over the first back-edge vertex
    EXPECT_EQ(walls[1], b.RightCount);
    EXPECT_EQ(walls[walls.Count() - 2], 19); // closes at the back-right corner
    // The strip closes in position but not in index: it began on vertex 29 and ends on 28. Both
    // stand at (2, 1.5, -5), one belonging to the back wall and one to the right wall.
    EXPECT_EQ(walls[walls.Count() - 1], b.RightCount - 1);

    // Border normals: row 0, last column, last row, column 0, the later rule winning at corners.
    EXPECT_EQ(mo.Normals[0], (TAffineVector{-1, 0, 0}));
    // Point 4 is in row 0 and in the last column; the column's rule comes later and wins.
    EXPECT_EQ(mo.Normals[4], (TAffineVector{1, 0, 0}));
    EXPECT_EQ(mo.Normals[2], (TAffineVector{0, -1, 0}));
    EXPECT_EQ(mo.Normals[3 * 5 + 2], (TAffineVector{0, 1, 0}));
    EXPECT_EQ(mo.Normals[5 + 2], (TAffineVector{0, 0, 1}));
    EXPECT_EQ(mo.Normals[b.RightCount + 1], (TAffineVector{0, 1, 0}));
    EXPECT_EQ(mo.Normals[b.BackCount + 1], (TAffineVector{-1, 0, 0}));
    EXPECT_EQ(mo.Normals[b.TopCount + 1], (TAffineVector{0, -1, 0}));
    EXPECT_EQ(mo.Normals[b.FrontCount + 1], (TAffineVector{1, 0, 0}));
}

TEST(MeshBillet, CellCapCoarsensTheAccuracy) {
    // At 0.2 a 200 square would need 1000 * 1000 cells. Coarsened to 0.3 it has 200 / 0.3 = 666.7,
    // rounded up to 667 a side, or 444,889 cells, which is accepted. A 1000 square still has a
    // million cells at accuracy 1, so the callback gets false, yet the mesh is built at that
    // accuracy.
    struct Case {
        float size;
        float accuracy;
        int count;
        bool success;
    } cases[] = {{200, 0.3f, 667, true}, {1000, 1.0f, 1000, false}};
    for (const auto& c : cases) {
        TMeshBillet b;
        std::vector<bool> events;
        b.OnReAssignAccuracy = [&](void*, bool ok) { events.push_back(ok); };
        b.SetupMesh(c.size, c.size, 20, 0.2f);
        EXPECT_FLOAT_EQ(b.Accuracy(), c.accuracy);
        EXPECT_EQ(b.FFCountX, c.count);
        EXPECT_EQ(events, std::vector<bool>{c.success});
    }
    TMeshBillet small;
    int fired = 0;
    small.OnReAssignAccuracy = [&](void*, bool) { ++fired; };
    small.SetupMesh(100, 100, 20, 0.2f);
    // 500 * 500 cells fit at the requested accuracy, so the callback must stay silent.
    EXPECT_EQ(small.FFCountX * small.FFCountY, 250000);
    EXPECT_EQ(fired, 0);
}

TEST(MeshBillet, LevelMoveSnapsBandEdgesAndNeverRaises) {
    auto b = Billet(50, 50, 10, 0.25f, ctSlot, 2);
    EXPECT_TRUE(Move(b, {P(10, 25, -1), P(40, 25, -1)}));
    int snapped = 0;
    for (int i = 0; i < b.TopCount; ++i) {
        const auto& v = b.Mesh().Vertices[i];
        EXPECT_LE(v.Z, 0);
        EXPECT_GE(v.Z, -1);
        // Leaves out the round ends of the cut, where points snap along both axes and the plain
        // distance in Y no longer tells the tool's edge.
        if (v.X > 11 && v.X < 39) {
            // The tool reaches 2 from Y 25, but points within a cell diagonal of the edge (1.414 *
            // 0.25 = 0.354) may be snapped instead of lowered. Up to 1.6 is inside the remaining
            // 1.646, so these must be at full depth.
            if (std::fabs(v.Y - 25) < 1.6f) {
                EXPECT_EQ(v.Z, -1) << v.X << "," << v.Y;
            }
            // The grid row comes from the index, not from Y: a vertex whose Y differs from its
            // row's has been moved sideways to the edge of the cut.
            const int gj = i / (b.FFCountX + 1);
            if (v.Z == 0 && std::fabs(gj * 0.25f - v.Y) > 1e-4f) {
                EXPECT_NEAR(std::fabs(v.Y - 25), 2, 1e-4) << "snapped onto the tool circle";
                ++snapped;
            }
        }
    }
    EXPECT_GT(snapped, 100);

    // The same cut again: CutLine still returns true, so its result says that the tool worked in
    // the billet, not that a height changed.
    const auto before = TopHeights(b);
    bool update = false;
    b.CutLine(P(10, 25, -1), P(10, 25, -1), paStart, false, update);
    EXPECT_TRUE(b.CutLine(P(10, 25, -1), P(40, 25, -1), paMiddle, false, update));
    EXPECT_TRUE(b.Modified());
    EXPECT_EQ(TopHeights(b), before);
}

TEST(MeshBillet, ShortLevelStepsCutTheFullBand) {
    auto whole = Billet(30, 30, 10, 0.2f, ctSlot, 3);
    auto stepped = Billet(30, 30, 10, 0.2f, ctSlot, 3);
    Move(whole, {P(5, 15, -1), P(25, 15, -1)});
    // Steps of 0.1 are half a cell, the case where handling each step by itself could leave the
    // band too narrow or broken.
    Move(stepped, Steps(P(5, 15, -1), P(25, 15, -1), 0.1f));
    // Columns 40 to 110 are X 8 to 22, which keeps the tool radius of 3 away from the ends at X 5
    // and 25.
    for (int i = 40; i <= 110; ++i)
        for (int j = 62; j <= 88; ++j) // y 12.4 .. 17.6: well inside the band
            ASSERT_EQ(Z(stepped, i, j), -1) << i << "," << j;
    for (int i = 40; i <= 110; ++i)
        EXPECT_EQ(Z(stepped, i, 75), Z(whole, i, 75));
}

TEST(MeshBillet, PlungeCutsOnlyItsEndDiscAndStopsAtTheBottom) {
    auto b = Billet(20, 20, 10, 0.25f, ctSlot, 2);
    bool update = false;
    b.CutLine(P(10, 10, 0), P(10, 10, 0), paStart, false, update);
    // A vertical move has no path in the plane, so its middle step reports no cut and leaves the
    // top untouched.
    EXPECT_FALSE(b.CutLine(P(10, 10, 0), P(10, 10, -30), paMiddle, false, update));
    const auto untouched = TopHeights(b);
    EXPECT_EQ(*std::min_element(untouched.begin(), untouched.end()), 0);
    EXPECT_TRUE(b.CutLine(P(10, 10, 0), P(10, 10, -30), paEnd, false, update));
    EXPECT_EQ(Z(b, 40, 40), -10) << "clamped at -Height";
    // Six cells are 1.5 from the axis, within the radius of 2 less the snapping band; ten cells
    // are 2.5, outside the tool.
    EXPECT_EQ(Z(b, 40 + 6, 40), -10);
    EXPECT_EQ(Z(b, 40 + 10, 40), 0);
    EXPECT_EQ(b.IndexDirtyListAll.Count(), 0) << "the end of a move smooths everything queued";
}

TEST(MeshBillet, RampStampsDiscsOneCellApartAndReportsItsCut) {
    auto b = Billet(30, 30, 10, 0.2f, ctSlot, 1);
    bool update = false;
    b.CutLine(P(10, 15, 0), P(10, 15, 0), paStart, false, update);
    // Cleared again so that a true value afterwards can only come from the middle step.
    update = false;
    EXPECT_TRUE(b.CutLine(P(10, 15, 0), P(20, 15, -2), paMiddle, false, update));
    EXPECT_TRUE(update);
    // Along the centre line the depth follows the disc stamped one cell ahead of each point.
    float previous = 0;
    // Columns 50 to 95 are X 10 to 19 and row 75 is Y 15, the path's centre line. The ramp
    // descends, so each height may be no higher than the one before.
    for (int i = 50; i <= 95; ++i) {
        const float z = Z(b, i, 75);
        EXPECT_LE(z, previous + 1e-5f);
        previous = z;
    }
    EXPECT_GT(Z(b, 100, 75), -2) << "the middle step does not reach the end point";
    // Column 108 is X 21.6, more than the tool radius of 1 beyond the end at X 20.
    EXPECT_EQ(Z(b, 108, 75), 0);
    EXPECT_TRUE(b.CutLine(P(10, 15, 0), P(20, 15, -2), paEnd, false, update));
    EXPECT_EQ(Z(b, 100, 75), -2);
}

TEST(MeshBillet, RampFromFarAwayStampsOnlyOverTheBillet) {
    auto b = Billet(30, 30, 10, 0.2f, ctSlot, 1);
    bool update = false;
    // With a stamp every 0.2 the whole path would take about 50 million of them, nearly all away
    // from the billet. A descent of 12 over such a length is also next to nothing across 30, so
    // the tool crosses the billet at about -2.
    b.CutLine(P(-1e7f, 15, 10), P(-1e7f, 15, 10), paStart, false, update);
    EXPECT_TRUE(b.CutLine(P(-1e7f, 15, 10), P(20, 15, -2), paMiddle, false, update));
    EXPECT_LT(Z(b, 95, 75), -1.5f);
    EXPECT_EQ(Z(b, 108, 75), 0);
}

TEST(MeshBillet, SlowlyAnimatedRampIsCutAsItGoes) {
    auto whole = Billet(30, 30, 10, 0.2f, ctSlot, 1);
    auto stepped = Billet(30, 30, 10, 0.2f, ctSlot, 1);
    bool update = false;
    whole.CutLine(P(10, 15, 0), P(10, 15, 0), paStart, false, update);
    whole.CutLine(P(10, 15, 0), P(20, 15, -2), paMiddle, false, update);
    // Each step is about half a cell long, less than the distance between two stamps, so the
    // billet has to carry the path covered from one call to the next.
    const auto points = Steps(P(10, 15, 0), P(20, 15, -2), 0.1f);
    stepped.CutLine(points[0], points[0], paStart, false, update);
    int reported = 0;
    for (size_t k = 1; k < points.size(); ++k)
        reported += stepped.CutLine(points[k - 1], points[k], paMiddle, false, update) ? 1 : 0;
    // The path is sqrt(10 * 10 + 2 * 2) = 10.198 long and is split into 102 steps. Its 103 points
    // set the limit at 50 reports, against about 51 cells of path.
    EXPECT_GE(reported, int(points.size()) / 2 - 1) << "a stamp at least every A of path";
    for (int i = 50; i <= 95; ++i) {
        EXPECT_LT(Z(stepped, i, 75), 0) << i;
        // The ramp falls 0.2 for each unit of X, or 0.04 a cell, so 0.05 lets the stamps of the
        // two billets differ by one cell.
        EXPECT_NEAR(Z(stepped, i, 75), Z(whole, i, 75), 0.05f) << i;
    }
}

TEST(MeshBillet, ArcJointGetsTheBisectorFillOnlyWhenTheDirectionChanges) {
    // Only the second segment carries the arc flag, so any difference between two runs comes from
    // the joint at b or from that segment.
    auto run = [](TVector a, TVector b, TVector c, bool arc) {
        auto billet = Billet(40, 40, 10, 0.25f, ctSlot, 3);
        bool update = false;
        billet.CutLine(a, a, paStart, false, update);
        billet.CutLine(a, b, paMiddle, false, update);
        billet.CutLine(b, c, paMiddle, arc, update);
        return TopHeights(billet);
    };
    // With all three points in line there is no wedge to fill at b, and the flag must change
    // nothing.
    const auto straight = run(P(5, 20, -1), P(15, 20, -1), P(25, 20, -1), true);
    EXPECT_EQ(straight, run(P(5, 20, -1), P(15, 20, -1), P(25, 20, -1), false));
    const auto turned = run(P(5, 20, -1), P(15, 20, -1), P(25, 30, -1), true);
    const auto plain = run(P(5, 20, -1), P(15, 20, -1), P(25, 30, -1), false);
    int deeper = 0;
    for (size_t i = 0; i < turned.size(); ++i) {
        // The fill may only take more material away; the count makes sure that it does so
        // somewhere.
        EXPECT_LE(turned[i], plain[i]);
        deeper += turned[i] < plain[i] ? 1 : 0;
    }
    EXPECT_GT(deeper, 0);
}

TEST(MeshBillet, ProfileDepthsAndShrinkingContactRadius) {
    // The d column is the distance from the tool axis and height is how far the cutter's surface
    // there lies above its tip. Flat cutters give 0. The ball gives 2 - sqrt(4 - 1) = 0.268 at d =
    // 1, and its full radius beyond its edge. The drill rises by d / sqrt(3). The engraving and V
    // cutters rise by d * flute / radius: 0.5 * 2 / 1 = 1 and 1 * 1 / 2 = 0.5.
    struct Case {
        TCutterType cutter;
        float radius, flute, d, height;
    } cases[] = {
        {ctSlot, 2, 0, 1, 0},       {ctEnd, 2, 0, 1.5f, 0},         {ctSlab, 2, 0, 1, 0},
        {ctUnknown, 2, 0, 1, 0},    {ctBall, 2, 0, 1, 0.2679492f},  {ctBall, 2, 0, 0, 0},
        {ctBall, 2, 0, 3, 2},       {ctDrill, 2, 0, 1, 0.5773503f}, {ctEngrave, 1, 2, 0.5f, 1},
        {ctVCutter, 2, 1, 1, 0.5f},
    };
    for (const auto& c : cases) {
        TMeshBillet b;
        b.InitTool(c.cutter, c.radius, c.flute);
        EXPECT_NEAR(b.ProfileHeight(c.d), c.height, 1e-5) << int(c.cutter) << " at " << c.d;
    }
    // A ball 0.5 deep meets the top at sqrt(R^2 - (R - 0.5)^2) = 1.3229 from its axis.
    auto b = Billet(20, 20, 10, 0.1f, ctBall, 2);
    Move(b, {P(5, 10, -0.5f), P(15, 10, -0.5f)});
    EXPECT_NEAR(Z(b, 100, 100), -0.5f, 1e-5);
    // Full stamping ends a cell diagonal inside the contact circle, at 1.3229 - 0.1414 = 1.181.
    // Row 111 is 1.1 from the axis and is lowered; row 112 is 1.2 away, so it keeps Z 0 and moves
    // out in Y.
    EXPECT_LT(Z(b, 100, 100 + 11), 0);
    EXPECT_EQ(Z(b, 100, 100 + 12), 0) << "inside R but above the top: snapped onto the shrunk circle";
    EXPECT_NEAR(b.Mesh().Vertices[112 * 201 + 100].Y, 10 + 1.3228756f, 1e-4);
}

TEST(MeshBillet, SectionsCopyTheCutAndDrawTheirOutline) {
    auto cut = Billet(10, 8, 4, 0.5f, ctSlot, 1);
    Move(cut, {P(1, 4, -2), P(9, 4, -2)});
    TGLPolygon outline;
    TMeshBillet vert;
    vert.SectionPolygon = &outline;
    vert.Section(seVert, 5, &cut);
    ASSERT_EQ(vert.FFCountX, 20);
    // The section at X 5 falls on column 10. That column keeps the heights of the cut, and the one
    // after it drops to the bottom to open the section face.
    const int k = 10;
    EXPECT_EQ(Z(vert, k + 1, 8), -4);
    EXPECT_EQ(vert.Mesh().Normals[8 * 21 + k + 1], (TAffineVector{0, 1, 0}));
    EXPECT_EQ(Z(vert, k, 8), -2);
    EXPECT_EQ(Z(vert, 3, 8), Z(cut, 3, 8));
    // One node for each of the 17 points across Y, with a node at the bottom before and after them
    // to close the outline.
    ASSERT_EQ(outline.Nodes.Count(), vert.FFCountY + 1 + 2);
    EXPECT_EQ(outline.Nodes[0], (TAffineVector{8, 4, 0}));
    EXPECT_EQ(outline.Nodes[1], (TAffineVector{8, 0, 0}));
    // In this outline X is 8 - Y of the billet and Y is the depth below the top, so row 8, at Y 4
    // in the groove, becomes (4, 2).
    EXPECT_EQ(outline.Nodes[1 + 8], (TAffineVector{4, 2, 0}));
    EXPECT_EQ(outline.Nodes.Last(), (TAffineVector{0, 4, 0}));

    TMeshBillet horz;
    horz.SectionPolygon = &outline;
    horz.Section(seHorz, 4, &cut);
    // Here the side before the section is removed: row 7 goes to the bottom while row 8, at Y 4,
    // keeps its cut.
    EXPECT_EQ(Z(horz, 5, 7), -4);
    EXPECT_EQ(horz.Mesh().Normals[7 * 21 + 5], (TAffineVector{-1, 0, 0}));
    EXPECT_EQ(Z(horz, 5, 8), -2);
    // The same polygon is used again, so the exact count also shows that the nodes of the previous
    // section were dropped.
    ASSERT_EQ(outline.Nodes.Count(), horz.FFCountX + 1 + 2);
    EXPECT_EQ(outline.Nodes[0], (TAffineVector{-4, 0, 0}));
    // This outline has the height as X and the billet's X as Y: column 5 in the groove gives (-2,
    // 2.5).
    EXPECT_EQ(outline.Nodes[1 + 5], (TAffineVector{-2, 2.5f, 0}));
    EXPECT_EQ(outline.Nodes.Last(), (TAffineVector{-4, 10, 0}));

    TMeshBillet none;
    none.Section(seVert, 5, nullptr);
    EXPECT_EQ(none.GetPointHeight(1, 1), 0); // the default mesh is not built
}

TEST(MeshBillet, PointHeightIsZeroOutsideTheBillet) {
    auto b = Billet(10, 10, 5, 0.5f, ctSlot, 1);
    // The groove runs along row 11 over the full width, so a lookup that slips into that row is
    // noticed.
    Move(b, {P(0, 5.5f, -3), P(10, 5.5f, -3)});
    EXPECT_EQ(b.GetPointHeight(5, 5.5f), -3);
    // X 10.5 would be column 21 of a row of 21 points. In row 10 that is index 231, the first
    // point of row 11, which the groove has cut.
    EXPECT_EQ(b.GetPointHeight(10.5f, 5), 0) << "beyond the width: not the next row";
    EXPECT_EQ(b.GetPointHeight(-0.5f, 5.5f), 0);
    EXPECT_EQ(b.GetPointHeight(5, 30), 0);
}

TEST(MeshBillet, CutSendsOnlyTheChangedRangeAndSmoothsInTwoStages) {
    auto b = Billet(50, 50, 10, 0.25f, ctSlot, 2);
    const auto version = b.StructureVersion();
    bool update = false;
    b.CutLine(P(20, 25, -1), P(20, 25, -1), paStart, false, update);
    ASSERT_TRUE(b.CutLine(P(20, 25, -1), P(30, 25, -1), paMiddle, false, update));
    // Both coordinates divided by the cell of 0.25 give 100, and a row has 201 points.
    const int cutIndex = 100 * 201 + 100; // (25, 25)
    b.StructureChanged();
    EXPECT_EQ(b.StructureVersion(), version) << "no full rebuild";
    ASSERT_FALSE(b.Mesh().RecentChanges().empty());
    const auto range = b.Mesh().RecentChanges().back();
    EXPECT_LE(range.First, cutIndex);
    EXPECT_GT(range.First + range.Count, cutIndex);
    EXPECT_LT(range.Count, b.Mesh().Vertices.Count() / 4);
    EXPECT_GT(b.IndexDirtyList2.Count(), 0);
    // A vertex on the wall of the band keeps its normal until its neighbours have settled.
    const int wall = 106 * 201 + 100;
    EXPECT_EQ(b.Mesh().Normals[wall], (TAffineVector{0, 0, 1}));
    const int queued = b.IndexDirtyList2.Count();
    // The second call smooths what the first one left in IndexDirtyList2 and passes the same
    // number of entries on to IndexDirtyListAll.
    b.StructureChanged();
    const auto n = b.Mesh().Normals[wall];
    EXPECT_NE(n, (TAffineVector{0, 0, 1}));
    EXPECT_NEAR(VectorLength(n), 1, 1e-5);
    EXPECT_GT(n.Z, 0);
    EXPECT_EQ(b.IndexDirtyList2.Count(), 0);
    EXPECT_EQ(b.IndexDirtyListAll.Count(), queued) << "queued again for the second smoothing";
    // Returns true when there was something left to smooth and false on an empty list, so a caller
    // can repeat it until nothing remains.
    EXPECT_TRUE(b.CleanupAllIndexList());
    EXPECT_EQ(b.IndexDirtyListAll.Count(), 0);
    EXPECT_FALSE(b.CleanupAllIndexList());
}

TEST(MeshBillet, StreamedByClassName) {
    auto o = CreateObjectOfClass("TMeshBillet");
    ASSERT_NE(o, nullptr);
    // SetupMesh is not called here: the 20 cells come from the Width and Accuracy properties
    // alone.
    ASSERT_TRUE(SetObjectProperty(*o, "Width", 20.0));
    ASSERT_TRUE(SetObjectProperty(*o, "Accuracy", 1.0));
    EXPECT_EQ(dynamic_cast<TMeshBillet&>(*o).FFCountX, 20);
    auto h = CreateObjectOfClass("TBillet");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(SetObjectProperty(*h, "ToolType", std::string("ctBall")));
    EXPECT_EQ(dynamic_cast<TBillet&>(*h).ToolType(), ctBall);
}

TEST(HeightFieldBillet, BallFootprintDepths) {
    TBillet b;
    // Index 0 is the height, 1 the size in X, 2 the size in Y and 3 the sampling step. The tests
    // rely on a default step of 0.1, so cell 50 lies at 5.
    b.SetDimensions(0, 10);
    b.SetDimensions(1, 10);
    b.SetDimensions(2, 10);
    EXPECT_FALSE(b.PushInto(5, 5, -1)) << "no footprint yet";
    b.SetToolType(ctBall);
    b.SetToolRadius(1);
    EXPECT_TRUE(b.PushInto(5, 5, -0.5f));
    EXPECT_EQ(b.FMesh[50][50], -500);
    // Eight cells are 0.8 from the axis, where the ball is 1 - sqrt(1 - 0.64) = 0.4 above its tip:
    // -0.5 + 0.4 = -0.1, stored as -100. At 0.9 the surface is already above the top and the cell
    // stays 0.
    EXPECT_EQ(b.FMesh[58][50], -100);
    EXPECT_EQ(b.FMesh[50][42], -100);
    EXPECT_EQ(b.FMesh[59][50], 0);
    EXPECT_EQ(b.FMesh[61][50], 0);
    EXPECT_FALSE(b.PushInto(5, 5, -0.5f)) << "heights only go down";

    TBillet slot;
    slot.SetDimensions(0, 2);
    slot.SetDimensions(1, 10);
    slot.SetDimensions(2, 10);
    slot.SetToolType(ctSlot);
    slot.SetToolRadius(-0.5f);
    EXPECT_EQ(slot.ToolRadius(), 0.5f);
    EXPECT_TRUE(slot.PushInto(5, 5, -9));
    EXPECT_EQ(slot.FMesh[50][50], -2000) << "stops at -Height";
    // Five cells are exactly the radius of 0.5, which still counts as under the tool.
    EXPECT_EQ(slot.FMesh[55][50], -2000);
    EXPECT_EQ(slot.FMesh[56][50], 0);
}

TEST(HeightFieldBillet, SetPointBoundsAndSizeChangeClearsCuts) {
    TBillet b;
    b.SetDimensions(0, 5);
    b.SetDimensions(1, 10);
    b.SetDimensions(2, 8);
    ASSERT_EQ(b.FMeshCountX, 100);
    ASSERT_EQ(b.FMeshCountY, 80);
    EXPECT_TRUE(b.SetPoint(10, 4, -1));
    // X 10 is the far edge and still valid, but 10 / 0.1 = 100 is past the last cell, so the point
    // goes into cell 99.
    EXPECT_EQ(b.FMesh[99][40], -1000);
    EXPECT_FALSE(b.SetPoint(10.001f, 4, -2));
    EXPECT_FALSE(b.SetPoint(-0.001f, 4, -2));
    EXPECT_FALSE(b.SetPoint(1, 8.01f, -2));
    EXPECT_FALSE(b.SetPoint(10, 4, -0.5f));
    b.SetDimensions(3, 0.25f);
    EXPECT_EQ(b.FMesh[99][40], 0);
    EXPECT_EQ(b.XSamplingScale.Step, 0.25f);
}

namespace {

// The disc a ball nose of radius R stamps with its tip at z, worked out cell by cell: every grid
// point closer to the axis than the contact radius less the snapping band drops to the tip height
// plus the profile there, never below the bottom. Half: 0 the whole disc, -1 only the cells ahead
// of a move along angle theta (the half that ends a move).
// The contact radius is that at contactZ, the height the cutter is heading for.
void ReferenceDisc(std::vector<float>& z, int nx, int ny, float A, float R, float H, TAffineVector at,
                   float contactZ, int half, double theta) {
    // Distances below are measured from this grid point, not from the exact tip, so a disc moves
    // in whole cells.
    const int xi = RoundUp(at.X / A), yi = RoundUp(at.Y / A);
    float contact = R;
    // At or below -R the full radius is in the material. Higher up it is the circle where the ball
    // meets the top: for R 1.5 and contactZ -0.5, k is 1 and the contact radius sqrt(2.25 - 1) =
    // 1.118.
    if (contactZ > -R) {
        const double k = double(R) - std::fabs(contactZ);
        contact = float(std::sqrt(std::max(0.0, double(R) * R - k * k)));
    }
    const float inner = contact - 1.41421356f * A;
    for (int gy = 0; gy <= ny; ++gy)
        for (int gx = 0; gx <= nx; ++gx) {
            const float ox = (gx - xi) * A, oy = (gy - yi) * A;
            const float d = float(std::sqrt(double(ox) * ox + double(oy) * oy));
            if (!(d <= inner)) continue;
            // The product is the distance in cells along the move. The limit of -1 instead of 0
            // also keeps the points less than one cell behind the axis.
            if (half != 0 && !((gx - xi) * std::cos(theta) + (gy - yi) * std::sin(theta) > -1)) continue;
            const double rest = double(R) * R - double(d) * d;
            const float profile = rest > 0 ? float(R - std::sqrt(rest)) : R;
            float& h = z[size_t(gy * (nx + 1) + gx)];
            // The outer min keeps a deeper earlier cut; the inner max stops the disc at the
            // bottom.
            h = std::min(h, std::max(at.Z + profile, -H));
        }
}

// Outward normal of a top-grid point from the eight triangles of its neighbourhood, each weighed by
// its area; straight up where the whole neighbourhood is the untouched top.
TAffineVector ReferenceNormal(const TMeshBillet& b, int i, int j) {
    // Reads all eight neighbours without checking bounds, so it may be called for interior points
    // only.
    const auto& v = b.Mesh().Vertices;
    const int W = b.FFCountX + 1;
    const int around[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    const TAffineVector c = v[j * W + i];
    bool flat = c.Z == 0;
    TAffineVector sum{0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        const TAffineVector a = v[(j + around[k][1]) * W + i + around[k][0]];
        const TAffineVector n = v[(j + around[(k + 1) % 8][1]) * W + i + around[(k + 1) % 8][0]];
        flat = flat && a.Z == 0;
        // The cross product is twice the triangle's area in length, so adding them unnormalised
        // does the weighting. The neighbours are listed clockwise seen from above, which makes the
        // sum point down; hence the minus sign at the end.
        sum += VectorCrossProduct(a - c, n - c);
    }
    return flat ? TAffineVector{0, 0, 1} : VectorNormalize(-sum);
}

} // namespace

// Ramps stamp a full disc every grid step of their path and end with the half disc ahead of them;
// a plunge stamps its end disc. The billet's heights are exactly those of the discs computed one
// by one, the cut points sit on their grid positions and every interior normal is the one its
// neighbourhood gives.
TEST(MeshBillet, CutHeightsAndNormalsMatchDiscsComputedOneByOne) {
    const float A = 0.25f, R = 1.5f, H = 4;
    auto b = Billet(16, 12, H, A, ctBall, R);
    const int nx = b.FFCountX, ny = b.FFCountY;
    std::vector<float> z(size_t((nx + 1) * (ny + 1)), 0);
    struct Leg {
        TVector from, to;
    };
    // Each leg goes through Move with its own paStart, so a leg need not begin where the last one
    // ended, as the plunge shows.
    const std::vector<Leg> legs = {
        {P(2, 3, -0.5f), P(13, 3.6f, -1.75f)}, // shallow ramp: the contact radius shrinks
        {P(13, 3.6f, -1.75f), P(12.2f, 9, -0.25f)},
        {P(12.2f, 9, -0.25f), P(3.1f, 8.3f, -3.5f)},
        {P(6, 6, 1), P(6, 6, -5)}, // plunge through the bottom
        {P(3.1f, 8.3f, -3.5f), P(2, 3, -0.5f)},
    };
    for (const auto& leg : legs) {
        Move(b, {leg.from, leg.to});
        b.StructureChanged();
        const TAffineVector s = leg.from.Affine(), e = leg.to.Affine();
        if (s.X == e.X && s.Y == e.Y) {
            ReferenceDisc(z, nx, ny, A, R, H, e, e.Z, 0, 0);
            continue;
        }
        const double dx = double(e.X) - s.X, dy = double(e.Y) - s.Y, dz = double(e.Z) - s.Z;
        const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double unit[3] = {dx / L, dy / L, dz / L};
        auto at = [&](double t) {
            return TAffineVector{float(s.X + unit[0] * t), float(s.Y + unit[1] * t),
                                 float(s.Z + unit[2] * t)};
        };
        // Stamps lie at 0, A, 2A and so on, strictly before the end. Each takes its tip height
        // from its own position but its contact radius from the next stamp's height.
        for (int k = 0; k * double(A) < L; ++k)
            ReferenceDisc(z, nx, ny, A, R, H, at(k * double(A)), at((k + 1) * double(A)).Z, 0, 0);
        ReferenceDisc(z, nx, ny, A, R, H, e, e.Z, -1, std::atan2(dy, dx));
    }
    // Carries the pending points through both smoothing stages before the normals are compared.
    b.StructureChanged();
    b.StructureChanged();
    b.CleanupAllIndexList();
    int cut = 0;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const TAffineVector v = b.Mesh().Vertices[j * (nx + 1) + i];
            ASSERT_EQ(v.Z, z[size_t(j * (nx + 1) + i)]) << "at " << i << ", " << j;
            if (v.Z < 0) {
                ++cut;
                // Only points left at the top may be snapped sideways; a lowered one has to stay
                // on its grid position.
                EXPECT_EQ(v.X, i * A);
                EXPECT_EQ(v.Y, j * A);
            }
            // Border points keep the normals of the walls and lack some of the neighbours that
            // ReferenceNormal reads.
            if (i == 0 || j == 0 || i == nx || j == ny) continue;
            const TAffineVector n = b.Mesh().Normals[j * (nx + 1) + i], want = ReferenceNormal(b, i, j);
            ASSERT_LT(VectorDistance(n, want), 1e-5f) << "normal at " << i << ", " << j;
        }
    // Guards against a comparison of two billets that were hardly cut; the next check proves that
    // the plunge reached the bottom.
    EXPECT_GT(cut, 600);
    EXPECT_EQ(*std::min_element(z.begin(), z.end()), -H);
}

// What the viewers are told covers every point whose position or normal changed, row by row, and
// not the whole rows a cut crosses.
TEST(MeshBillet, ChangedSpansCoverEveryChangeAndNoWholeRows) {
    auto b = Billet(60, 40, 10, 0.2f, ctBall, 3);
    const int W = b.FFCountX + 1;
    Move(b, {P(10, 10, 1), P(10, 10, -2)});
    b.StructureChanged();
    struct Case {
        TVector from, to;
    };
    const std::vector<Case> cases = {
        {P(10, 10, -2), P(14, 10, -2.5f)}, // along a row
        {P(14, 10, -2.5f), P(14, 30, -1)}, // across the rows
        {P(14, 30, -1), P(40, 12, -3)},    // diagonal ramp
        {P(40, 12, -3), P(40.3f, 12, -3)}, // a short step
        {P(50, 35, 1), P(50, 35, -4)},     // plunge
    };
    for (const auto& c : cases) {
        const auto vertices = b.Mesh().Vertices;
        const auto normals = b.Mesh().Normals;
        // Changes with a serial above this one belong to the move that follows; older ones may
        // still be in the list.
        const uint64_t seen = b.Mesh().ChangeSerial();
        Move(b, {c.from, c.to});
        // The first call sends the moved points, the second the normals smoothed after them, so
        // both must run before the spans are gathered.
        b.StructureChanged();
        b.StructureChanged();
        std::vector<bool> sent(size_t(b.Mesh().Vertices.Count()), false);
        int sentCount = 0;
        for (const auto& r : b.Mesh().RecentChanges()) {
            if (r.Serial <= seen) continue;
            // A change without spans stands for the one range of First and Count.
            std::vector<TVertexSpan> spans = r.Spans;
            if (spans.empty()) spans.push_back({r.First, r.Count});
            for (const auto& s : spans) {
                EXPECT_LT(s.Count, W) << "a whole row sent";
                for (int k = s.First; k < s.First + s.Count; ++k)
                    sent[size_t(k)] = true;
                sentCount += s.Count;
            }
        }
        int changed = 0;
        for (int k = 0; k < b.Mesh().Vertices.Count(); ++k) {
            // Checked in one direction only: a point may be sent without having changed, within
            // the limit on sentCount below, but a changed point that was not sent would leave the
            // viewers with an old surface.
            if (b.Mesh().Vertices[k] == vertices[k] && b.Mesh().Normals[k] == normals[k]) continue;
            ++changed;
            ASSERT_TRUE(sent[size_t(k)]) << "changed but not sent: " << k % W << ", " << k / W;
        }
        EXPECT_GT(changed, 0);
        // A disc's rows are as wide as the disc: a little more than what changed, never the rows.
        EXPECT_LT(sentCount, 2 * changed + 4 * (b.FFCountY + 1)) << changed;
    }
}
