/*
 * Exercises mesh loading from STL, OBJ and 3DS data, the registry of readers, and the triangle and
 * change bookkeeping of a single mesh object. Inputs are built in memory or written to temporary
 * files, then loaded into a TGLFreeForm and judged by triangle counts, extents and error texts.
 * The refusal tests load a good model first, so that they can also show that a failed load leaves
 * it untouched.
 */
#include "core/tests/support/Model3DSBuilder.h"
#include "platform/scene/MeshFiles.h"
#include "platform/testing/TestRoot.h"
#include "support/SceneTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

using namespace gls;

namespace {

// Nine floats per triangle, three corners of X, Y, Z. The extents are 0 to 4 in X and Y and 0 to 2
// in Z, which the centring test relies on.
const std::vector<float> kTwoTriangles = {0, 0, 0, 1, 0, 0, 0, 1, 0, /**/ 2, 2, 2, 4, 2, 2, 2, 4, 2};

const char* kAsciiStl =
    "solid part\n"
    " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
    "  endloop\n endfacet\n"
    " facet normal 0 0 1\n  outer loop\n   vertex 10 0 0\n   vertex 11 0 0\n"
    "   vertex 10 1 0\n  endloop\n endfacet\n"
    "endsolid part\n";

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

} // namespace

TEST(MeshFiles, BinaryAndAsciiStlAndObjLoadByExtension) {
    const auto dir = cvtest::MakeTempDir();
    // The mixed-case extensions check that a reader is chosen regardless of case. Both STL forms
    // share one extension, so there the content has to tell binary from ASCII.
    cvtest::WriteBytes(dir / "a.STL", cvtest::BinaryStl(kTwoTriangles, 2));
    cvtest::WriteText(dir / "b.stl", kAsciiStl);
    // One face with four corners, which has to come out as two triangles. Each corner is written
    // as vertex//normal, leaving the texture index out.
    cvtest::WriteText(dir / "c.Obj", "# quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\n"
                                     "usemtl Steel\nf 1//1 2//1 3//1 4//1\n");
    struct Case {
        const char* file;
        int triangles;
    } cases[] = {{"a.STL", 2}, {"b.stl", 2}, {"c.Obj", 2}};
    for (const auto& c : cases) {
        TGLFreeForm ff;
        std::string error;
        ASSERT_TRUE(ff.LoadFromFile(dir / c.file, &error)) << c.file << ": " << error;
        EXPECT_EQ(ff.TriangleCount(), c.triangles) << c.file;
    }
    TGLFreeForm obj;
    ASSERT_TRUE(obj.LoadFromFile(dir / "c.Obj"));
    EXPECT_EQ(obj.MeshObjects[0].FaceGroups[0].MaterialName, "Steel");
}

TEST(MeshFiles, BadDataIsRefusedAndTheMeshKept) {
    auto truncated = cvtest::BinaryStl(kTwoTriangles, 2);
    // The count still says two triangles, but the data now ends inside the second one.
    truncated.resize(truncated.size() - 10);
    // Claims far more triangles than the data holds; a reader has to compare the count with the
    // size before relying on it.
    const auto overCount = cvtest::BinaryStl(kTwoTriangles, 0x7FFFFFFF);
    std::vector<float> nan = kTwoTriangles;
    // Index 4 is the Y of the second corner of the first triangle.
    nan[4] = std::numeric_limits<float>::quiet_NaN();
    const std::string ascii = kAsciiStl;
    struct Case {
        const char* name;
        const char* file;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated binary", "x.stl", truncated},
        {"count past the end", "x.stl", overCount},
        {"NaN vertex", "x.stl", cvtest::BinaryStl(nan, 2)},
        {"short header", "x.stl", {1, 2, 3}},
        {"truncated ASCII", "x.stl", Bytes(ascii.substr(0, ascii.size() / 2))},
        {"ASCII NaN", "x.stl", Bytes("solid a\nfacet normal 0 0 1\nouter loop\nvertex nan 0 0\n")},
        {"OBJ index past the end", "x.obj", Bytes("v 0 0 0\nv 1 0 0\nf 1 2 3\n")},
        {"OBJ truncated vertex", "x.obj", Bytes("v 0 0 0\nv 1 0\n")},
        {"OBJ infinite", "x.obj", Bytes("v 0 0 1e99\n")},
        {"no reader", "x.ply", Bytes("v 0 0 0")},
    };
    for (const auto& c : cases) {
        TGLFreeForm ff;
        // Gives the form a known model of two triangles, so the count after the refused load shows
        // whether that model survived.
        ASSERT_TRUE(ff.LoadFromBytes("ok.stl", cvtest::BinaryStl(kTwoTriangles, 2).data(),
                                     cvtest::BinaryStl(kTwoTriangles, 2).size()));
        std::string error;
        EXPECT_FALSE(ff.LoadFromBytes(c.file, c.bytes.data(), c.bytes.size(), &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(ff.TriangleCount(), 2) << c.name;
    }
}

TEST(MeshFiles, AutoCentringAndReaderRegistry) {
    TGLFreeForm ff;
    // X spans 0 to 4 and is shifted by -2 to run from -2 to 2, so minimum and maximum add up to 0;
    // Y does the same.
    ff.AutoCentering.set(macCenterX).set(macCenterY);
    const auto stl = cvtest::BinaryStl(kTwoTriangles, 2);
    ASSERT_TRUE(ff.LoadFromBytes("p.stl", stl.data(), stl.size()));
    TAffineVector mn, mx;
    ff.GetExtents(mn, mx);
    EXPECT_FLOAT_EQ(mn.X + mx.X, 0);
    EXPECT_FLOAT_EQ(mn.Y + mx.Y, 0);
    EXPECT_FLOAT_EQ(mn.Z, 0); // Z not centred
    // This reader ignores its input and returns one fixed triangle, which lets the load below pass
    // null data of size 0. It is registered as "TRI" and found for "x.tri", and the form created
    // earlier can use it.
    RegisterVectorFileFormat("TRI", [](const uint8_t*, size_t, std::vector<TMeshObject>& out, std::string&) {
        out.assign(1, TMeshObject{});
        out[0].Vertices.Add(0, 0, 0);
        out[0].Vertices.Add(1, 0, 0);
        out[0].Vertices.Add(0, 1, 0);
        return true;
    });
    ASSERT_TRUE(ff.LoadFromBytes("x.tri", nullptr, 0));
    // One triangle, not three: a successful load replaces the earlier model instead of adding to
    // it.
    EXPECT_EQ(ff.TriangleCount(), 1);
}

TEST(BaseMesh, FaceGroupsStripsAndChangedRanges) {
    TMeshObject mo;
    // Lays out two columns by three rows in the order (0,0), (1,0), (0,1), (1,1) and so on. As a
    // strip, six vertices give 6 - 2 = 4 triangles, hence 12 indices.
    for (int i = 0; i < 6; ++i)
        mo.Vertices.Add(float(i % 2), float(i / 2), 0);
    mo.Mode = momTriangleStrip;
    const auto strip = mo.TriangleIndices();
    ASSERT_EQ(strip.size(), 12u);
    // Every strip triangle keeps the first one's orientation.
    for (size_t i = 0; i < strip.size(); i += 3)
        EXPECT_GT(
            CalcPlaneNormal(mo.Vertices[strip[i]], mo.Vertices[strip[i + 1]], mo.Vertices[strip[i + 2]]).Z,
            0);
    mo.Mode = momFaceGroups;
    mo.FaceGroups.push_back({});
    // The six indices form triangles 0, 1, 2 and 1, 3, 99; the second is dropped whole, which
    // leaves one.
    for (int i : {0, 1, 2, 1, 3, 99})
        mo.FaceGroups[0].VertexIndices.Add(i); // 99: a bad index is skipped
    EXPECT_EQ(mo.TriangleCount(), 1);
    EXPECT_EQ(mo.ChangeSerial(), 0u);
    // The two ranges are marked out of order to show that they are recorded as separate entries in
    // the order of the calls, the newest carrying the current serial.
    mo.MarkVerticesChanged(2, 3);
    mo.MarkVerticesChanged(0, 1);
    ASSERT_EQ(mo.RecentChanges().size(), 2u);
    EXPECT_EQ(mo.RecentChanges()[0].First, 2);
    EXPECT_EQ(mo.RecentChanges()[1].Serial, mo.ChangeSerial());
}

TEST(MeshFiles, ThreeDSModelsWrittenByTheLibrary) {
    const std::string path = testing::TempDir() + "/cube.3ds";
    // A box of 10 by 20 by 30 with its low corner at (5, 0, -1) reaches up to (15, 20, 29). Its
    // six sides of two triangles each give the 12 expected below.
    ASSERT_TRUE(cvtest::Write3DS(path, cvtest::BoxFacets(10, 20, 30, {5, 0, -1})));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> cube((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(cube.size(), 100u);

    TGLFreeForm ff;
    std::string error;
    ASSERT_TRUE(ff.LoadFromBytes("CUBE.3DS", cube.data(), cube.size(), &error)) << error;
    EXPECT_EQ(ff.TriangleCount(), 12);
    // Starts with the limits reversed and far outside the box, so the first vertex replaces both.
    TAffineVector mn{1e9f, 1e9f, 1e9f}, mx{-1e9f, -1e9f, -1e9f};
    for (const auto& mo : ff.MeshObjects)
        for (const auto& v : mo.Vertices) {
            mn = {std::min(mn.X, v.X), std::min(mn.Y, v.Y), std::min(mn.Z, v.Z)};
            mx = {std::max(mx.X, v.X), std::max(mx.Y, v.Y), std::max(mx.Z, v.Z)};
        }
    EXPECT_FLOAT_EQ(mn.X, 5);
    EXPECT_FLOAT_EQ(mx.X, 15);
    EXPECT_FLOAT_EQ(mn.Y, 0);
    EXPECT_FLOAT_EQ(mx.Y, 20);
    EXPECT_FLOAT_EQ(mn.Z, -1);
    EXPECT_FLOAT_EQ(mx.Z, 29);

    // Broken files are refused with a reason and leave the model as it was.
    auto withSize = [&](size_t at, uint32_t size) {
        auto b = cube;
        for (int k = 0; k < 4; ++k)
            b[at + 2 + k] = static_cast<uint8_t>(size >> (8 * k));
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"cut in half", std::vector<uint8_t>(cube.begin(), cube.begin() + cube.size() / 2), "past"},
        {"not a 3DS file", Bytes("MM"), "not a 3DS file"},
        {"main chunk longer than the file", withSize(0, 0x00FFFFFF), "past the end of the file"},
        {"chunk of size zero", withSize(6, 0), "past its parent"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ff.LoadFromBytes("x.3ds", c.bytes.data(), c.bytes.size(), &why)) << c.name;
        // Matches part of the message, so each case has to fail for its own reason and not merely
        // fail.
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(ff.TriangleCount(), 12) << c.name;
    }
}
