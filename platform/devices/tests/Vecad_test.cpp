/*
 * Exercises the drawing document without a window: entities, layers, blocks, polylines, hatches,
 * exploding and the resolved draw list. Entities are created in the current block and layer and
 * addressed by handle, while identifiers are a separate, consecutive numbering that copying and
 * exploding continue. Polylines and hatches are built in two steps, first collecting vertices or
 * paths in the document and then creating the entity from them. Refused calls answer 0 or false,
 * and several tests also check that the old state survived.
 */
#include "platform/devices/Vecad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dev;

namespace {

// With closeByVertex the first corner is repeated as a fifth vertex; without it the outline has
// four. Clearing first keeps vertices left from an earlier polyline out of this one.
int32_t Square(TVecad& cad, double x0, double y0, double size, bool closeByVertex = true) {
    cad.ClearVertices();
    cad.AddVertex(x0, y0);
    cad.AddVertex(x0 + size, y0);
    cad.AddVertex(x0 + size, y0 + size);
    cad.AddVertex(x0, y0 + size);
    if (closeByVertex) cad.AddVertex(x0, y0);
    return cad.AddPolyline();
}

TEST(Vecad, HandlesAndIdentifiersStayStableUntilPurge) {
    TVecad cad;
    const int32_t a = cad.AddLine(0, 0, 1, 0);
    const int32_t b = cad.AddPoint(2, 2);
    const int32_t idA = cad.EntityGetID(a);
    EXPECT_NE(a, idA) << "a handle is not an identifier";
    EXPECT_EQ(cad.GetEntityByID(idA), a);
    EXPECT_EQ(cad.EntityGetID(b), idA + 1);

    // Erasing only marks the entity: its handle and identifier still resolve, and a layer walk can
    // continue from it. Purging ends that, after which the identifier finds 0 and the handle has
    // type 0, while the handle of b stays valid.
    ASSERT_TRUE(cad.EntityErase(a));
    EXPECT_EQ(cad.GetEntityByID(idA), a) << "erased entities stay addressable";
    EXPECT_TRUE(cad.EntityIsErased(a));
    const int32_t layer = cad.GetCurLayer();
    EXPECT_EQ(cad.LayerGetFirstEntity(layer), b) << "layer walks skip erased entities";
    EXPECT_EQ(cad.LayerGetNextEntity(layer, a), b) << "the walk goes on from an erased entity";

    cad.Purge(VC_PURGE_ERASED);
    EXPECT_EQ(cad.GetEntityByID(idA), 0);
    EXPECT_EQ(cad.EntityGetType(a), 0);
    EXPECT_EQ(cad.EntityGetType(b), VC_ENT_POINT);

    const int32_t other = cad.AddLayer("Other", 3);
    cad.SetCurLayer(other);
    cad.AddLine(0, 0, 5, 5);
    // This purge empties the current layer, which is now the new one; the point on the first layer
    // has to survive.
    cad.Purge(VC_PURGE_LAYER);
    EXPECT_EQ(cad.LayerGetEntityCount(other), 0);
    EXPECT_EQ(cad.LayerGetEntityCount(layer), 1) << "other layers are left alone";
}

TEST(Vecad, LayersCarryNameColourVisibilityLockAndUserData) {
    TVecad cad;
    const int32_t h = cad.AddLayer("Cut 1", 5);
    EXPECT_EQ(cad.GetLayerByName("cut 1"), h);
    EXPECT_EQ(cad.GetLayerByID(cad.LayerGetID(h)), h);
    EXPECT_EQ(cad.LayerGetColor(h), 5);
    cad.LayerPutVisible(h, false);
    cad.LayerPutLock(h, true);
    cad.LayerPutUserData(h, 42);
    EXPECT_FALSE(cad.LayerGetVisible(h));
    EXPECT_TRUE(cad.LayerGetLock(h));
    EXPECT_EQ(cad.LayerGetUserData(h), 42);
    EXPECT_EQ(cad.GetNextLayer(cad.GetFirstLayer()), h);

    const int32_t e = cad.AddPoint(1, 1);
    EXPECT_TRUE(cad.EntityPutLayerID(e, cad.LayerGetID(h)));
    EXPECT_FALSE(cad.EntityPutLayerID(e, 999)) << "no such layer";
    EXPECT_EQ(cad.LayerGetFirstEntity(h), e);
}

TEST(Vecad, NonFiniteCoordinatesAreRefusedWhereTheyEnter) {
    TVecad cad;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(cad.AddLine(0, 0, nan, 1), 0);
    EXPECT_EQ(cad.AddCircle(0, 0, inf), 0);
    EXPECT_EQ(cad.AddCircle(0, 0, 0), 0);
    EXPECT_FALSE(cad.AddVertex(inf, 0));
    const int32_t p = Square(cad, 0, 0, 1);
    EXPECT_FALSE(cad.PlinePutX(p, 0, nan));
    EXPECT_EQ(cad.PlineGetX(p, 0), 0);
    EXPECT_FALSE(cad.EntityMove(p, inf, 0));
    // The product exceeds the range of a double and becomes infinity, so this is a non-finite
    // factor.
    EXPECT_FALSE(cad.EntityScale(p, 0, 0, 1e308 * 10));
    EXPECT_EQ(cad.PlineGetX(p, 1), 1);
}

TEST(Vecad, PolylineVerticesCanBeInsertedDeletedAndResized) {
    TVecad cad;
    const int32_t p = Square(cad, 0, 0, 10, false);
    ASSERT_EQ(cad.PlineGetNumVers(p), 4);
    // The fresh vertex is filled in at index 4, while index 3 keeps y = 10. Deleting index 1 then
    // moves (10, 10) down into its place, and shrinking to 2 vertices leaves index 5 out of range
    // for the last insertion.
    ASSERT_TRUE(cad.PlineInsertVer(p, 3));
    cad.PlinePutX(p, 4, 0);
    cad.PlinePutY(p, 4, 0);
    EXPECT_EQ(cad.PlineGetNumVers(p), 5);
    EXPECT_EQ(cad.PlineGetY(p, 3), 10);
    EXPECT_TRUE(cad.PlineDeleteVer(p, 1));
    EXPECT_EQ(cad.PlineGetNumVers(p), 4);
    EXPECT_EQ(cad.PlineGetX(p, 1), 10);
    EXPECT_TRUE(cad.PlinePutNumVers(p, 2));
    EXPECT_EQ(cad.PlineGetNumVers(p), 2);
    EXPECT_FALSE(cad.PlineInsertVer(p, 5));
    EXPECT_FALSE(cad.PlinePutStartTangent(p, NAN, 0));
    EXPECT_TRUE(cad.PlinePutStartTangent(p, 1, 2));
    double tx, ty;
    cad.PlineGetStartTangent(p, tx, ty);
    EXPECT_EQ(ty, 2);
}

TEST(Vecad, ExplodeGivesConsecutiveIdentifiersAndKeepsTheSource) {
    TVecad cad;
    cad.ClearVertices();
    cad.AddVertex(0, 0);
    cad.AddVertex(10, 0, 0, 1); // a half circle to (10, 10), counter-clockwise
    cad.AddVertex(10, 10);
    cad.AddVertex(0, 10);
    const int32_t p = cad.AddPolyline(VC_PLINE_LINEAR, true);
    int32_t count = 0, first = 0;
    ASSERT_TRUE(cad.EntityExplode(p, count, first));
    EXPECT_EQ(count, 4);
    // The pieces are numbered in vertex order: first is the bottom line, first + 1 the arc, first
    // + 3 the line from (0, 10) back to (0, 0). With bulge 1 the arc's chord from (10, 0) to (10,
    // 10) is its diameter, hence centre (10, 5) and radius 5.
    EXPECT_EQ(first, cad.EntityGetID(p) + 1);
    EXPECT_EQ(cad.EntityGetType(p), VC_ENT_POLYLINE);
    const int32_t arc = cad.GetEntityByID(first + 1);
    ASSERT_EQ(cad.EntityGetType(arc), VC_ENT_ARC);
    EXPECT_EQ(cad.ArcGetType(arc), VC_ARC_ARC);
    EXPECT_NEAR(cad.ArcGetCenterX(arc), 10, 1e-9);
    EXPECT_NEAR(cad.ArcGetCenterY(arc), 5, 1e-9);
    EXPECT_NEAR(cad.ArcGetRadius(arc), 5, 1e-9);
    double x, y, z;
    cad.ArcGetStartPt(arc, x, y, z);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    EXPECT_EQ(cad.EntityGetType(cad.GetEntityByID(first + 3)), VC_ENT_LINE) << "the closing segment";

    // count and first still hold the results of the successful explode, so the zeros show that a
    // refused one overwrites both.
    for (int32_t h : {cad.AddText("A", 0, 0, 5), cad.AddShape("S", 0, 0), cad.AddPoint(1, 1)}) {
        EXPECT_FALSE(cad.EntityExplode(h, count, first));
        EXPECT_EQ(count, 0);
        EXPECT_EQ(first, 0);
    }
}

TEST(Vecad, MirroredInsertExplodesTheWayItsRepairsExpect) {
    TVecad cad;
    const int32_t block = cad.AddBlock("B");
    cad.SetCurBlock(block);
    cad.ClearVertices();
    cad.AddVertex(0, 0, 0, 0.5);
    cad.AddVertex(10, 0);
    cad.AddPolyline();
    cad.AddEllipse(5, 5, 4, 2);
    cad.AddCircle(20, 5, 3);
    cad.AddArc(0, 20, 2, 0, 90);
    cad.SetCurBlock(0);
    // Block 0 is current again, so the insert does not land in the block it places. With scale (1,
    // -1) at (100, 0) a point (x, y) maps to (100 + x, -y), which takes the polyline's second
    // vertex from (10, 0) to (110, 0).
    const int32_t ins = cad.AddInsert(block, 100, 0, 1, -1, 0);
    EXPECT_EQ(cad.EntityGetType(ins), VC_ENT_INSERT);
    EXPECT_EQ(cad.InsertGetScaleY(ins), -1);
    EXPECT_EQ(cad.BlockGetNextEntity(block, cad.BlockGetFirstEntity(block)) - cad.BlockGetFirstEntity(block),
              1);

    int32_t count = 0, first = 0;
    ASSERT_TRUE(cad.EntityExplode(ins, count, first));
    ASSERT_EQ(count, 4);
    const int32_t pl = cad.GetEntityByID(first);
    EXPECT_EQ(cad.PlineGetY(pl, 1), 0);
    EXPECT_EQ(cad.PlineGetX(pl, 1), 110);
    EXPECT_EQ(cad.PlineGetBulge(pl, 0), 0.5) << "the bulge comes out unmirrored";
    const int32_t ell = cad.GetEntityByID(first + 1);
    EXPECT_NEAR(cad.ArcGetCenterY(ell), 5, 1e-9) << "ellipses are placed unmirrored";
    EXPECT_EQ(cad.ArcGetRadV(ell), 4) << "and lose their second radius";
    // Mirroring takes the centre from y = 20 to y = -20 and turns the span 0..90 degrees into
    // -90..0, reported as a start of 270 with the sweep still 90.
    const int32_t arc = cad.GetEntityByID(first + 3);
    EXPECT_NEAR(cad.ArcGetCenterY(arc), -20, 1e-9) << "plain arcs are mirrored properly";
    EXPECT_NEAR(cad.ArcGetStartAngle(arc), 270, 1e-9);
    EXPECT_NEAR(cad.ArcGetAngle(arc), 90, 1e-9);
}

TEST(Vecad, MirrorCopyScaleAndMove) {
    TVecad cad;
    const int32_t c = cad.AddArc(10, 10, 5, 0, 90);
    const int32_t copy = cad.EntityCopy(c);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(cad.EntityGetID(copy), cad.EntityGetID(c) + 1);
    // The axis runs through the two given points, here the X axis. The copy's span 0..90 becomes
    // 270..360, so its end lies at angle 0 from the centre (10, -10), at (15, -10).
    ASSERT_TRUE(cad.EntityMirror(copy, 0, 0, 1, 0));
    EXPECT_NEAR(cad.ArcGetCenterY(copy), -10, 1e-9);
    double x, y, z;
    cad.ArcGetEndPt(copy, x, y, z);
    EXPECT_NEAR(x, 15, 1e-9);
    EXPECT_NEAR(y, -10, 1e-9);
    // Scaling about the origin moves the centre to (20, 20) as well as doubling the radius, and
    // the move then gives x = 21.
    ASSERT_TRUE(cad.EntityScale(c, 0, 0, 2));
    EXPECT_NEAR(cad.ArcGetRadius(c), 10, 1e-9);
    ASSERT_TRUE(cad.EntityMove(c, 1, 2));
    EXPECT_NEAR(cad.ArcGetCenterX(c), 21, 1e-9);

    const int32_t p = Square(cad, 0, 0, 1);
    cad.PlinePutBulge(p, 0, 0.3);
    // Mirroring reverses the sense of turning, so the bulge must change sign along with the
    // coordinates, or the curve would swell to the wrong side.
    cad.EntityMirror(p, 0, 0, 0, 1);
    EXPECT_EQ(cad.PlineGetBulge(p, 0), -0.3);
    EXPECT_EQ(cad.PlineGetX(p, 1), -1);
}

TEST(Vecad, HatchExplodesIntoLinesWithIslandsLeftOut) {
    TVecad cad;
    const int32_t outer = Square(cad, 0, 0, 10);
    const int32_t island = Square(cad, 4, 4, 2);
    // Paths collect in the document until AddHatch takes them, which leaves the list empty. The
    // refused line does not count as a path.
    EXPECT_TRUE(cad.AddHatchPath(outer));
    EXPECT_TRUE(cad.AddHatchPath(island));
    EXPECT_FALSE(cad.AddHatchPath(cad.AddLine(0, 0, 1, 1))) << "a line bounds nothing";
    const int32_t hatch = cad.AddHatch("", "0,0,0,0,1", 1, 0);
    ASSERT_NE(hatch, 0);
    EXPECT_EQ(cad.EntityGetType(hatch), VC_ENT_HATCH);
    EXPECT_EQ(cad.HatchGetNumPaths(hatch), 2);
    EXPECT_EQ(cad.GetHatchPathCount(), 0);

    int32_t count = 0, first = 0;
    ASSERT_TRUE(cad.EntityExplode(hatch, count, first));
    // rows y = 1 .. 9; the island's rows 5 are split, y = 4 and 6 touch its edges only
    int32_t rows5 = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t l = cad.GetEntityByID(first + i);
        ASSERT_EQ(cad.EntityGetType(l), VC_ENT_LINE);
        EXPECT_LT(cad.LineGetX1(l), cad.LineGetX2(l));
        EXPECT_EQ(cad.LineGetY1(l), cad.LineGetY2(l));
        if (cad.LineGetY1(l) == 5) ++rows5;
    }
    // Row 5 meets the island between x = 4 and x = 6, giving one line from 0 to 4 and one from 6
    // to 10.
    EXPECT_EQ(rows5, 2);
    EXPECT_GE(count, 9);

    // A square of 1e9 at a spacing of 0.0001 would need about 1e13 rows, so the explode has to
    // give up and report no pieces at all.
    const int32_t huge = Square(cad, 0, 0, 1e9);
    cad.AddHatchPath(huge);
    const int32_t dense = cad.AddHatch("", "0,0,0,0,0.0001", 1, 0);
    EXPECT_FALSE(cad.EntityExplode(dense, count, first)) << "past the budget nothing comes out";
    EXPECT_EQ(count, 0);
    // A usable path is supplied before each attempt, so that the refusals come from the pattern
    // text: a spacing of 0, then one that is not a number.
    cad.AddHatchPath(outer);
    EXPECT_EQ(cad.AddHatch("", "0,0,0,0,0", 1, 0), 0) << "no spacing";
    cad.AddHatchPath(outer);
    EXPECT_EQ(cad.AddHatch("", "45,0,0,0,x", 1, 0), 0);
}

TEST(Vecad, ViewIsToldToRegenerate) {
    // The document is given a plain pointer, so the view is declared first and outlives it. The
    // call before SetView must not reach it, which is why the count ends at 1.
    struct View : TVecadView {
        int regens = 0, redraws = 0;
        void Regen() override { ++regens; }
        void Redraw() override { ++redraws; }
    } view;
    TVecad cad;
    cad.Regen(); // no view: nothing happens
    cad.SetView(&view);
    cad.Regen();
    cad.Redraw();
    EXPECT_EQ(view.regens, 1);
    EXPECT_EQ(view.redraws, 1);
}

} // namespace

namespace {

TEST(Vecad, BlocksCannotContainThemselvesAndSurviveAPurge) {
    TVecad cad;
    const int32_t a = cad.AddBlock("A");
    const int32_t b = cad.AddBlock("B");
    cad.SetCurBlock(a);
    const int32_t line = cad.AddLine(0, 0, 1, 1);
    // Inserts go into the current block. Once B holds A, adding B to A would make a cycle that no
    // expansion could finish, so indirect containment has to be refused as well as direct.
    EXPECT_EQ(cad.AddInsert(a, 0, 0), 0) << "A in A";
    cad.SetCurBlock(b);
    EXPECT_NE(cad.AddInsert(a, 0, 0), 0) << "A in B";
    cad.SetCurBlock(a);
    EXPECT_EQ(cad.AddInsert(b, 0, 0), 0) << "B in A would be A in A";
    cad.SetCurBlock(0);
    cad.EntityErase(line);
    cad.Purge(VC_PURGE_ERASED);
    EXPECT_EQ(cad.BlockGetFirstEntity(a), 0);
    int32_t count = 0, first = 0;
    EXPECT_FALSE(cad.EntityExplode(cad.AddInsert(a, 0, 0), count, first)) << "an empty block gives nothing";
}

} // namespace

// Line types and weights resolve by layer and by block, and dashes scale with the insert that
// places them.
TEST(Vecad, DrawListCarriesDashesAndWeightsResolvedByLayerAndBlock) {
    TVecad cad;
    cad.AddLinetype("WIDEDASH", "10, -5");
    const int32_t hb = cad.AddBlock("B");
    cad.SetCurBlock(hb);
    const int32_t byBlock = cad.AddLine(0, 0, 1, 0);
    cad.EntityPutLinetype(byBlock, "BYBLOCK");
    // A weight of -2 means by block: the insert's 50, in hundredths of a millimetre, comes out as
    // 0.5.
    cad.EntityPutLineweight(byBlock, -2);
    const int32_t own = cad.AddLine(0, 1, 1, 1);
    cad.EntityPutLinetype(own, "WIDEDASH");
    cad.SetCurBlock(0);
    const int32_t insert = cad.AddInsert(hb, 0, 0, 2, 2);
    cad.EntityPutLinetype(insert, "WIDEDASH");
    cad.EntityPutLineweight(insert, 50);
    const int32_t layer = cad.AddLayer("DASHED");
    cad.LayerPutLinetype(layer, "WIDEDASH");
    cad.LayerPutLineweight(layer, 35);
    cad.SetCurLayer(layer);
    cad.AddLine(0, 5, 1, 5);
    cad.EntityPutLinetype(cad.AddLine(0, 6, 1, 6), "Continuous"); // solid whatever the layer
    std::vector<TVecad::TDrawItem> items;
    ASSERT_TRUE(cad.BuildDrawList(items));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].dashes, (std::vector<double>{10, -5})) << "by block: the insert's";
    EXPECT_DOUBLE_EQ(items[0].weight, 0.5);
    // The line's own pattern lies inside the block, so the insert's scale of 2 turns 10, -5 into
    // 20, -10. The by-block pattern above belongs to the insert and stays unscaled.
    EXPECT_EQ(items[1].dashes, (std::vector<double>{20, -10})) << "its own, scaled by the insert";
    EXPECT_DOUBLE_EQ(items[1].weight, 0);
    EXPECT_EQ(items[2].dashes, (std::vector<double>{10, -5})) << "by layer";
    EXPECT_DOUBLE_EQ(items[2].weight, 0.35);
    EXPECT_TRUE(items[3].dashes.empty());
}
