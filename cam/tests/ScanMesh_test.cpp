/*
 * Builds scan lines and simple solids in memory, runs the mesh tools on them and judges the result
 * by triangle counts, normals, extents and open edges. Scan tests pass rows of points through
 * Lines to CreateMeshFrom; the crop and mirror tests start from box or tube facets and look at
 * what is left on either side of a Z plane. The point and STL tests write into the temp directory
 * and read the bytes or the model back. No models are shared between tests, so they can run in any
 * order.
 */
#include "cam/ScanMesh.h"

#include "cam/MeshTools.h"
#include "cam/tests/support/MeshChecks.h"
#include "core/GLFileSTL_MORVANE.h"
#include "core/tests/support/STLBuilder.h"
#include "platform/rtl/TextFile.h"
#include "platform/win/ShellFolders.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

using gls::TAffineVector;

namespace {

gls::TGLMultiPolygon Lines(const std::vector<std::vector<TAffineVector>>& lines) {
    gls::TGLMultiPolygon p;
    for (const auto& l : lines) {
        gls::TGLContour& c = p.AddContour();
        for (const auto& v : l)
            c.Nodes.Add(v);
    }
    return p;
}

// Points run along X one unit apart at height 1: Row(1, 3) gives (0, 1, 1), (1, 1, 1), (2, 1, 1).
std::vector<TAffineVector> Row(float y, int n) {
    std::vector<TAffineVector> r;
    for (int i = 0; i < n; ++i)
        r.push_back({float(i), y, 1});
    return r;
}

using cvtest::OpenEdges;

// The triangles lying in the plane Z = h.
std::vector<std::array<TAffineVector, 3>> CapTriangles(const gls::TGLFreeForm& m, float h) {
    std::vector<std::array<TAffineVector, 3>> caps;
    for (const auto& mo : m.MeshObjects)
        for (int i = 0; i + 2 < mo.Vertices.Count(); i += 3) {
            const std::array<TAffineVector, 3> t{mo.Vertices[i], mo.Vertices[i + 1], mo.Vertices[i + 2]};
            // The comparison is exact, so a wall triangle that touches the plane with one edge has
            // a corner elsewhere and is left out.
            if (t[0].Z == h && t[1].Z == h && t[2].Z == h) caps.push_back(t);
        }
    return caps;
}

TEST(ScanMesh, TrianglesBetweenLines) {
    gls::TGLFreeForm model;
    CreateMeshFrom(Lines({Row(0, 3), Row(1, 5)}), smkLinearY, model);
    ASSERT_EQ(model.MeshObjects.size(), 1u);
    const gls::TMeshObject& mo = model.MeshObjects[0];
    // Five points make four neighbouring pairs, so 4 * 2 = 8 triangles, although the other line
    // has just three points.
    EXPECT_EQ(mo.TriangleCount(), 8) << "two per point pair of the longer line";
    EXPECT_EQ(mo.Normals.Count(), mo.Vertices.Count());
    // The shorter line's last point stands in for its missing ones.
    EXPECT_EQ(mo.Vertices[mo.Vertices.Count() - 1], (TAffineVector{2, 0, 1}));

    // The same model is filled again, so these checks also need the earlier 8 triangles to be gone
    // from the first mesh object.
    CreateMeshFrom(Lines({Row(0, 4)}), smkLinearY, model);
    EXPECT_EQ(model.MeshObjects[0].TriangleCount(), 0) << "one line makes no mesh";
    CreateMeshFrom(Lines({Row(0, 4), {}}), smkLinearY, model);
    EXPECT_EQ(model.MeshObjects[0].TriangleCount(), 0) << "an empty line makes none";
}

TEST(ScanMesh, WindingsFollowTheScanKind) {
    // Lines along X, stepped in +Y: every kind's triangles must face one way, up or down as it
    // should for the lines' layout.
    const struct {
        TScanMeshKind kind;
        gls::TGLMultiPolygon lines;
        // The Z of a unit normal: 1 faces up, -1 down. The last two cases both run along Y and
        // step in +X, so their opposite signs come from the kind alone.
        float expectZ;
    } cases[] = {
        {smkLinearX, Lines({Row(0, 3), Row(1, 3)}), 1},
        {smkLinearY, Lines({{{0, 0, 1}, {0, 1, 1}, {0, 2, 1}}, {{1, 0, 1}, {1, 1, 1}, {1, 2, 1}}}), 1},
        {smkRotaryNegative, Lines({{{0, 0, 1}, {0, 1, 1}}, {{1, 0, 1}, {1, 1, 1}}}), -1},
    };
    for (const auto& c : cases) {
        gls::TGLFreeForm model;
        CreateMeshFrom(c.lines, c.kind, model);
        const auto& n = model.MeshObjects[0].Normals;
        // Without a normal the loop below would pass while checking nothing.
        ASSERT_GT(n.Count(), 0);
        for (int i = 0; i < n.Count(); ++i)
            EXPECT_FLOAT_EQ(n[i].Z, c.expectZ) << "kind " << c.kind << " normal " << i;
    }
}

TEST(ScanMesh, PointFileIsExactWhateverTheLocale) {
    // The last value lies just off 1 in the fifth decimal and must come out as 1.0000, which pins
    // the four fixed decimals.
    const auto lines = Lines({{{1, 2, 3.5f}, {-0.25f, 0, 10}}, {{1, 3, 0}, {2, 3, 1.00005f}}});
    const std::string file = win::TempDirectory() + "/points.asc";
    ASSERT_TRUE(SavePointCloud(file, lines));
    // Binary mode keeps the carriage returns, so the line ends are compared as they were written.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1.0000,2.0000,3.5000\r\n-0.2500,0.0000,10.0000\r\n1.0000,3.0000,0.0000\r\n"
                          "2.0000,3.0000,1.0000\r\n");
    EXPECT_FALSE(SavePointCloud(win::TempDirectory() + "/no/such/folder/p.asc", lines));
}

TEST(ScanMesh, STLNamesAndFiles) {
    // Case does not matter, but the name must end in the extension with its dot: "stl" alone and
    // "a.stl.txt" both fail.
    for (const auto& [name, ok] : std::vector<std::pair<std::string, bool>>{{"a.stl", true},
                                                                            {"a.STL", true},
                                                                            {"a.Stl", true},
                                                                            {"a.txt", false},
                                                                            {"stl", false},
                                                                            {"a.stl.txt", false}})
        EXPECT_EQ(IsSTLName(name), ok) << name;

    gls::TGLFreeForm model;
    CreateMeshFrom(Lines({Row(0, 3), Row(1, 3), Row(2, 3)}), smkLinearX, model);
    const std::string file = win::TempDirectory() + "/scan.stl";
    ASSERT_TRUE(SaveModelSTL(file, model));
    gls::TGLFreeForm back;
    std::ifstream in(file, std::ios::binary);
    // The reader fills the model it is constructed with, so the result is looked up in back and
    // not in the reader.
    TGLSTLVectorFile reader(back);
    reader.LoadFromStream(in);
    ASSERT_EQ(back.MeshObjects.size(), 1u) << reader.LastError();
    ASSERT_EQ(back.MeshObjects[0].Vertices.Count(), model.MeshObjects[0].Vertices.Count());
    for (int i = 0; i < back.MeshObjects[0].Vertices.Count(); ++i)
        EXPECT_EQ(back.MeshObjects[0].Vertices[i], model.MeshObjects[0].Vertices[i]);
}

TEST(ScanMesh, CropAboveKeepsTheLowerHalfClosedWithTheCapUp) {
    const gls::TGLFreeForm cube = cvtest::FacetModel(cvtest::BoxFacets(10, 10, 10));
    gls::TGLFreeForm out;
    // The first flag cuts away what lies above the height, the second closes the cut with a cap.
    // The cube spans Z 0 to 10, so 0 to 5 remains.
    CropModel(true, true, out, cube, 5);
    TAffineVector lo{}, hi{};
    Find3DModelExtents(out, lo, hi);
    EXPECT_FLOAT_EQ(hi.Z, 5);
    EXPECT_FLOAT_EQ(lo.Z, 0);
    EXPECT_EQ(OpenEdges(out), 0) << "every edge in two triangles";
    double capArea = 0;
    for (const auto& [a, b, c] : CapTriangles(out, 5)) {
        // The cross product is twice the signed area seen from above, positive when
        // counter-clockwise. Corners (0, 0), (10, 0), (10, 10) give 10 * 10 - 0 * 10 = 100, an
        // area of 50; two of those fill the cap's 100. Zero is let through for slivers without
        // area.
        const double twice = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
        EXPECT_GE(twice, 0) << "the cap faces up";
        capArea += twice / 2;
    }
    EXPECT_NEAR(capArea, 100, 1e-3) << "one square cap";
    gls::TGLFreeForm open;
    CropModel(true, false, open, cube, 5);
    EXPECT_GT(OpenEdges(open), 0) << "without the cap the cut stays open";
}

TEST(ScanMesh, ACroppedRingKeepsItsBore) {
    const gls::TGLFreeForm ring = cvtest::FacetModel(cvtest::TubeFacets(10, 5, 10, 24));
    gls::TGLFreeForm out;
    CropModel(false, true, out, ring, 5);
    EXPECT_EQ(OpenEdges(out), 0);
    const auto caps = CapTriangles(out, 5);
    // An empty cap list would make the loop below pass without testing the bore.
    EXPECT_FALSE(caps.empty());
    for (const auto& [a, b, c] : caps)
        EXPECT_GT(std::hypot((a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3), 4.5f)
            << "no cap triangle over the bore";
}

TEST(ScanMesh, MirrorAndInvert) {
    gls::TGLFreeForm model = cvtest::FacetModel(cvtest::BoxFacets(10, 10, 10));
    const size_t objects = model.MeshObjects.size();
    gls::TGLFreeForm half;
    CropModel(false, false, half, model, 4);
    // The part kept spans Z 4 to 10. Reflecting 10 about 4 gives 2 * 4 - 10 = -2, so the pair
    // spans -2 to 10.
    MirrorMeshAboutZ(half, 4, 0);
    TAffineVector lo{}, hi{};
    Find3DModelExtents(half, lo, hi);
    EXPECT_FLOAT_EQ(lo.Z, -2);
    EXPECT_FLOAT_EQ(hi.Z, 10);
    // The reflected meshes are added beside the originals and do not replace them, hence at least
    // twice the count.
    EXPECT_GE(half.MeshObjects.size(), 2 * objects);
    InvertMesh(half);
    Find3DModelExtents(half, lo, hi);
    // The height alone is compared, so an inversion that shifts the mesh in Z would still pass.
    EXPECT_FLOAT_EQ(hi.Z - lo.Z, 12);
}

} // namespace
