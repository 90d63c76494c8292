/*
 * Exercises the mesh helpers on models small enough to work out by hand: extents and centring,
 * adding triangles, splitting at a height, baking in a transform, chaining cut segments, and
 * mirroring. Triangles travel as flat vertex lists, three entries to a triangle, and segments as
 * pairs. Several tests run one model or list through a sequence of calls, so later expectations
 * depend on what the earlier calls left behind.
 */
#include "cam/MeshTools.h"

#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gls;

namespace {

void AddBox(TGLFreeForm& model, TAffineVector lo, TAffineVector hi) {
    TAffineVectorList tris;
    // two triangles, enough for the box's extents
    tris.Add(lo);
    tris.Add(TAffineVector{hi.X, lo.Y, lo.Z});
    tris.Add(hi);
    tris.Add(lo);
    tris.Add(hi);
    tris.Add(TAffineVector{lo.X, hi.Y, hi.Z});
    AddVerticesToMesh(tris, model, true);
}

TEST(MeshTools, CentringAndExtents) {
    TGLFreeForm model;
    // Preset to values no model produced, so that a call which writes nothing can be recognised.
    TAffineVector lo{1, 1, 1}, hi{2, 2, 2};
    Find3DModelExtents(model, lo, hi);
    EXPECT_EQ(lo, (TAffineVector{1, 1, 1})) << "no mesh objects: left alone";
    AddBox(model, {10, 20, 5}, {30, 60, 15});
    // X and Y are centred, so 10 to 30 becomes -10 to 10. The false flag leaves Z uncentred but
    // still moves its lowest point to 0, so 5 to 15 becomes 0 to 10.
    Centre3DModel(model, true, true, false);
    Find3DModelExtents(model, lo, hi);
    EXPECT_EQ(lo, (TAffineVector{-10, -20, 0}));
    EXPECT_EQ(hi, (TAffineVector{10, 20, 10}));
    // -10 + 100 gives 90. Had centring been kept in the position rather than in the vertices,
    // setting the position here would have discarded it and given 110.
    model.SetPosition(100, 0, 0);
    Find3DModelExtents(model, lo, hi);
    EXPECT_EQ(lo.X, 90) << "the position counts once";
}

TEST(MeshTools, FaceGroupMeshesUseTheirIndicesOrSayTheyCannot) {
    TGLFreeForm model;
    TMeshObject& m = model.MeshObjects.emplace_back();
    m.Mode = momFaceGroups;
    m.Vertices.Add(0, 0, 0);
    m.Vertices.Add(5, 5, 5);
    // No index refers to this vertex. If it were counted, the lowest X would be -100 instead of 0.
    m.Vertices.Add(-100, 0, 0);
    m.FaceGroups.emplace_back();
    for (int32_t i : {0, 1, 1, 7})
        m.FaceGroups[0].VertexIndices.Add(i);
    TAffineVector lo, hi;
    Find3DModelExtents(model, lo, hi);
    EXPECT_EQ(lo.X, 0) << "only indexed vertices, a bad index skipped";
    EXPECT_EQ(hi.Z, 5);
    // Triangle strips are not understood by the extents code, which reports this to the user.
    m.FaceGroups[0].Mode = fgmmTriangleStrip;
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Cannot understand this type of 3D mesh");
    Find3DModelExtents(model, lo, hi);
}

TEST(MeshTools, AddingTrianglesWithNormals) {
    TGLFreeForm model;
    TAffineVectorList v;
    // Four points make one whole triangle and one point left over. The triangle runs
    // counter-clockwise seen from above, hence its normal of +Z.
    for (auto p : {TAffineVector{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}})
        v.Add(p);
    AddVerticesToMesh(v, model, true);
    ASSERT_EQ(model.MeshObjects.size(), 1u);
    EXPECT_EQ(model.MeshObjects[0].Vertices.Count(), 3) << "a trailing part triangle is ignored";
    EXPECT_EQ(model.MeshObjects[0].Normals[2], (TAffineVector{0, 0, 1}));
    // With false the triangle joins the existing mesh object, so its vertices go from 3 to 6 and
    // no second object appears.
    AddVerticesToMesh(v, model, false);
    EXPECT_EQ(model.MeshObjects[0].Vertices.Count(), 6);

    TIntegerList idx;
    // The first triple walks the same triangle the other way round, which turns its normal to -Z.
    // The second refers to vertex 99 of a list of four, so the whole triple is dropped.
    for (int32_t i : {0, 2, 1, 0, 1, 99})
        idx.Add(i);
    AddTriListToMesh(idx, v, model);
    ASSERT_EQ(model.MeshObjects.size(), 2u);
    EXPECT_EQ(model.MeshObjects[1].Vertices.Count(), 3) << "a bad index drops its triangle";
    EXPECT_EQ(model.MeshObjects[1].Normals[0], (TAffineVector{0, 0, -1}));

    const TPolygonList tris{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    AddTesselatedPolygonsToMesh(tris, model, false);
    // The flag reverses the facing. Both calls add a mesh object of their own, at indices 2 and 3,
    // which the comparison relies on.
    AddTesselatedPolygonsToMesh(tris, model, true);
    EXPECT_EQ(model.MeshObjects[2].Normals[0], -model.MeshObjects[3].Normals[0]);
}

TEST(MeshTools, SplittingAtAHeight) {
    TAffineVectorList v;
    // One triangle per row, taking three indices each: 0 to 2 lie wholly above, 3 to 5 wholly
    // below, and the last two rows each have a vertex exactly at 0.
    const float zs[][3] = {{1, 2, 3}, {-1, -2, -3}, {-1, 0, -2}, {0, 1, 2}};
    for (const auto& z : zs)
        for (int k = 0; k < 3; ++k)
            v.Add(float(k), float(k % 2), z[k]);
    TIntegerList above, below, on;
    SplitVerticesZ(v, above, below, on, 0);
    EXPECT_EQ(above.Count(), 3);
    EXPECT_EQ(above[0], 0);
    EXPECT_EQ(below.Count(), 3);
    EXPECT_EQ(below[0], 3);
    ASSERT_EQ(on.Count(), 6) << "touching or at the height counts as crossing";
    EXPECT_EQ(on[0], 6);
    EXPECT_EQ(on[3], 9);

    // One corner is below the plane and two above. The cut leaves one triangle below and a
    // four-sided piece above, which becomes two triangles, or six vertices.
    TAffineVectorList crossing;
    crossing.Add(0, 0, -1);
    crossing.Add(2, 0, 1);
    crossing.Add(0, 2, 1);
    TIntegerList list;
    for (int32_t i : {0, 1, 2})
        list.Add(i);
    TAffineVectorList up, down, added;
    SplitTrianglesInListZ(list, crossing, up, down, added, 0);
    EXPECT_EQ(down.Count(), 3);
    EXPECT_EQ(up.Count(), 6);
    // The two points where the cut crosses the edges. From Z -1 to 1 the crossing is halfway, so
    // the edge to (2, 0) is cut at X 1.
    ASSERT_EQ(added.Count(), 2);
    EXPECT_NEAR(added[0].X, 1, 1e-6);
}

TEST(MeshTools, ApplyingTheMatrixTurnsNormalsWithoutMovingThem) {
    TGLFreeForm model;
    TAffineVectorList v;
    for (auto p : {TAffineVector{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
        v.Add(p);
    AddVerticesToMesh(v, model, true);
    model.SetPosition(10, 20, 30);
    model.SetScale(2, 2, 2);
    ApplyMatrixToMesh(model);
    const TMeshObject& m = model.MeshObjects[0];
    // Scaled first and then moved: 1 * 2 + 10 = 12. A normal treated in the same way would end at
    // Z 32, and one merely scaled would have length 2.
    EXPECT_EQ(m.Vertices[1], (TAffineVector{12, 20, 30}));
    for (const TAffineVector& n : m.Normals) {
        EXPECT_NEAR(n.Z, 1, 1e-6) << "not moved by the translation";
        EXPECT_NEAR(VectorLength(n), 1, 1e-6) << "and still of unit length";
    }
}

TEST(MeshTools, ChainingCutSegmentsIntoContours) {
    TAffineVectorList segs;
    // A unit square as four segments, the last three of them drawn against the direction of
    // travel. The chain has to turn them round, and it repeats its first point to close.
    for (auto p : {TAffineVector{0, 0, 0},
                   {1, 0, 0},
                   {1, 1, 0},
                   {1, 0, 0},
                   {0, 1, 0},
                   {1, 1, 0},
                   {0, 0, 0},
                   {0, 1, 0}})
        segs.Add(p);
    TGLMultiPolygon poly;
    CreateContoursFromLines(segs, poly);
    ASSERT_EQ(poly.Contours.size(), 1u);
    const TAffineVectorList& n = poly.Contours[0].Nodes;
    ASSERT_EQ(n.Count(), 5);
    const TAffineVector expected[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(n[i], expected[i]);

    segs.Add(5, 5, 0);
    segs.Add(6, 5, 0);
    CreateContoursFromLines(segs, poly);
    // poly still held the square from the first call. Two contours rather than three show that the
    // earlier result is replaced, not added to.
    EXPECT_EQ(poly.Contours.size(), 2u) << "a chain that cannot close stays open in its own contour";
    segs.Add(7, 7, 7);
    TGLMultiPolygon untouched;
    untouched.AddContour().Nodes.Add(9, 9, 9);
    CreateContoursFromLines(segs, untouched);
    EXPECT_EQ(untouched.Contours.size(), 1u) << "an odd number of points changes nothing";
}

TEST(MeshTools, MirrorAndInvert) {
    TGLFreeForm model;
    TAffineVectorList v;
    for (auto p : {TAffineVector{0, 0, 0}, {1, 0, 7}, {0, 1, 10}})
        v.Add(p);
    AddVerticesToMesh(v, model, true);
    // Z becomes 10 - Z about the height 5. Two vertices of the triangle change places as well, so
    // the one that was at index 1 is found at index 2.
    MirrorMeshAboutZ(model, 5, 0);
    ASSERT_EQ(model.MeshObjects.size(), 2u);
    EXPECT_EQ(model.MeshObjects[1].Vertices[2].Z, 3) << "Z 7 maps to 3, the order swapped";
    EXPECT_EQ(model.MeshObjects[1].Normals[0], model.MeshObjects[0].Normals[0]);

    TGLFreeForm one;
    AddVerticesToMesh(v, one, true);
    one.MeshObjects[0].Vertices[0].Z = 2;
    // Vertex 0 was the one at Z 0 and has just been raised to 2. Lowering this one to 0 keeps the
    // model's range at 0 to 10, on which the expected 8 depends.
    one.MeshObjects[0].Vertices[1].Z = 0;
    InvertMesh(one);
    EXPECT_EQ(one.MeshObjects[0].Vertices[0].Z, 8) << "Z 2 of a model from 0 to 10 maps to 8";
}

} // namespace
