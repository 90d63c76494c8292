/*
 * Exercises the STL reader and writer through bytes in memory, streams and files on disk. The
 * reader first judges from the bytes whether the data is text or binary, then turns each facet
 * into three vertices and three normals, or fails with a reason and an empty mesh. The writer's
 * output is fed back through the same reader, and BoxFacets and the builders supply larger models.
 * The last test changes valid files at random to check that these rules hold for damaged input
 * too.
 */
#include "core/GLFileSTL_MORVANE.h"

#include "core/tests/support/STLBuilder.h"
#include "platform/scene/MeshFiles.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

namespace {

using cvtest::STLFacet;
using gls::TAffineVector;

// A facet lists its normal first, then the three corners; here both point up along Z.
const STLFacet Up{{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

struct Result {
    bool ok;
    gls::TMeshObject mesh;
    std::string error;
};

// Gathers success, mesh and reason in one value, so that a test can also look at the mesh of a
// failed read.
Result Read(const std::string& bytes) {
    Result r;
    r.ok = TGLSTLVectorFile::ReadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r.mesh,
                                       r.error);
    return r;
}

void ExpectVertices(const gls::TMeshObject& m, const std::vector<TAffineVector>& v) {
    // A wrong count ends the helper here, before an index could run past the mesh. The values
    // below are compared exactly, because no rounding is expected.
    ASSERT_EQ(m.Vertices.Count(), int(v.size()));
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(m.Vertices[int(i)].X, v[i].X) << i;
        EXPECT_EQ(m.Vertices[int(i)].Y, v[i].Y) << i;
        EXPECT_EQ(m.Vertices[int(i)].Z, v[i].Z) << i;
    }
}

// One text facet without the "solid" line, so that tests can put their own start and end around
// it.
const std::string Facet =
    "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
    "endfacet\n";

TEST(STLReader, AsciiVariantsReadLikeThePlainForm) {
    // The same facet in tolerated spellings: capitals, keywords split or joined, commas and tabs
    // as separators, CR LF breaks, a plus sign or exponent, and a missing end line.
    const std::string variants[] = {
        "solid a\n" + Facet + "endsolid a\n",
        "SOLID A\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nVERTEX 1 0 0\nVERTEX 0 1 "
        "0\nENDLOOP\nENDFACET\n"
        "ENDSOLID A\n",
        "Solid\n" + Facet + "endsolid with a longer model name behind it\n",
        "solid\n facet normal 0 0 1\n outer loop\n vertex 0 0 0\n vertex 1 0 0\n vertex 0 1 0\n end loop\n"
        " end facet\nend solid\n",
        "solid\nfacetnormal 0 0 1\nouterloop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
        "endsolid\n",
        "solid\r\n\tfacet\tnormal  0,0,1\r\n\t\touter   loop\r\n\t\t\tvertex\t0 0 0\r\n\t\t\tvertex 1\t0 "
        "0\r\n"
        "\t\t\tvertex 0 1 0\r\n\t\tendloop\r\n\tendfacet\r\nendsolid\r\n",
        "solid x\n" + Facet, // the end keyword may be missing
        "solid x\nfacet normal +0 0 1.0e0\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
        "endfacet\nendsolid\n",
    };
    for (const auto& text : variants) {
        SCOPED_TRACE(text);
        const Result r = Read(text);
        ASSERT_TRUE(r.ok) << r.error;
        ExpectVertices(r.mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        // The facet's normal is stored once for each of its corners, so one facet gives three.
        ASSERT_EQ(r.mesh.Normals.Count(), 3);
        EXPECT_EQ(r.mesh.Normals[2].Z, 1);
    }
}

TEST(STLReader, BrokenAsciiFailsWithItsReason) {
    // Each text is broken at one place and must report the reason for that place. 1e999 is too
    // large for a number and is reported like nan, as not finite.
    const struct {
        std::string text, error;
    } cases[] = {
        {"solid\nfacet normal 0 0 1 extra\nouter loop\n", STLInvalidNormal},
        {"solid\nfacet normal 0 1\nouter loop\n", STLInvalidNormal},
        {"solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0\n", STLInvalidVertex},
        {"solid\nfacet normal 0 0 1\nouter loop\nvortex 0 0 0\n", STLInvalidVertex},
        {"solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\n",
         STLEndOfLoop},
        {"solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nfacet\n",
         STLEndOfFacet},
        {"solid\n" + Facet + "\n" + Facet + "endsolid\n", STLEndOfFacet}, // a blank line between facets
        {"solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n", STLUnexpectedEnd},
        {"solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 nan\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
         "endfacet\n",
         "not finite"},
        {"solid\nfacet normal 0 0 1e999\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
         "endfacet\n",
         "not finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Result r = Read(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        // Facets read before the fault are dropped as well: the text with a blank line has one
        // complete facet in front of it.
        EXPECT_EQ(r.mesh.Vertices.Count(), 0);
    }
}

TEST(STLReader, TextWithoutSolidAndNumbersThatDoNotConvertAreNoErrors) {
    // Without a "solid" line the facet is not looked at, and the result is a valid, empty model.
    const Result none = Read("hello world\n" + Facet);
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.mesh.Vertices.Count(), 0);
    // A word in place of a number reads as 0, unlike a missing number, which is an error.
    const Result zero = Read("solid\nfacet normal 0 0 1\nouter loop\nvertex abc 0 0\nvertex 1 0 0\n"
                             "vertex 0 1 0\nendloop\nendfacet\n");
    ASSERT_TRUE(zero.ok) << zero.error;
    EXPECT_EQ(zero.mesh.Vertices[0].X, 0);
}

TEST(STLReader, WindingFollowsTheStatedNormal) {
    const TAffineVector a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        // The corners a, b, c turn counter-clockwise, so their own normal is +Z. The first facet
        // agrees and keeps its order; the second states -Z and is stored as c, b, a. A zero normal
        // agrees with nothing and is reversed as well, so only a stated normal on the same side
        // keeps the order.
        const std::vector<STLFacet> facets = {
            {{0, 0, 1}, a, b, c}, {{0, 0, -1}, a, b, c}, {{0, 0, 0}, a, b, c}};
        const Result r = Read(binary ? cvtest::BinarySTL(facets) : cvtest::AsciiSTL(facets));
        ASSERT_TRUE(r.ok) << r.error;
        ExpectVertices(r.mesh, {a, b, c, c, b, a, c, b, a});
        EXPECT_EQ(r.mesh.Normals[3].Z, -1); // the stated normal is kept as it stands
    }
}

TEST(STLReader, FormIsJudgedByTheBytes) {
    // a binary file whose header says "solid" and whose numbers give bytes of 14-31 or 127-255
    const std::vector<STLFacet> facets = {{{0, 0, 1}, {0.5f, 0, 0}, {100, 0, 0}, {0, 7, 0}}};
    // The word "solid" in the header must not decide the form, since binary writers use it too.
    const Result bin = Read(cvtest::BinarySTL(facets, "solid made by a binary writer"));
    ASSERT_TRUE(bin.ok) << bin.error;
    EXPECT_EQ(bin.mesh.Vertices[1].X, 100);
    // an ASCII file with a UTF-8 model name is still text
    const Result utf8 = Read("solid Halter f\xC3\xBCr Rohr\n" + Facet + "endsolid Halter f\xC3\xBCr Rohr\n");
    ASSERT_TRUE(utf8.ok) << utf8.error;
    EXPECT_EQ(utf8.mesh.Vertices.Count(), 3);
    EXPECT_TRUE(TGLSTLVectorFile::LooksBinary(reinterpret_cast<const uint8_t*>("\x1f"), 1));
    // The length of 6 includes the zero byte at the end, which, like tab, CR and LF, does not
    // count as a sign of binary data.
    EXPECT_FALSE(TGLSTLVectorFile::LooksBinary(reinterpret_cast<const uint8_t*>("a\tb\r\n\0"), 6));
}

TEST(STLReader, BadBinaryFilesFailWithoutAMesh) {
    // The first facet is valid and the second is not, so the message must name facet 2 and the
    // first must not remain in the mesh.
    std::string nan = cvtest::BinarySTL(
        {Up, {{0, 0, 1}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    // A binary file has 84 bytes of header and count, then 50 for each facet. Cutting at 84 + 70
    // leaves one whole facet and 20 bytes of the second, hence "1 of its 2". The count 0xFFFFFFFF
    // must be refused by comparing it with the data at hand.
    const struct {
        std::string bytes, error;
    } cases[] = {
        {cvtest::BinarySTL({Up, Up}).substr(0, 84 + 70), "holds 1 of its 2 facets"},
        {cvtest::BinarySTL({Up}, "\x01", 0xFFFFFFFFll), "of its 4294967295 facets"},
        {std::string("\x1f\x02\x03", 3), STLShortHeader},
        {std::string("\x01\x02\x03", 3), ""}, // judged text: no "solid", so an empty model
        {nan, "Facet 2 holds a number that is not finite"},
        {cvtest::BinarySTL(
             {{{0, 0, 1}, {0, std::numeric_limits<float>::infinity(), 0}, {1, 0, 0}, {0, 1, 0}}}),
         "Facet 1"},
    };
    for (const auto& c : cases) {
        const Result r = Read(c.bytes);
        // An empty expected reason stands for a successful read. The search below finds an empty
        // text anywhere, so this line carries the check for that row.
        EXPECT_EQ(r.ok, c.error.empty());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_EQ(r.mesh.Vertices.Count(), 0);
    }
}

TEST(STLReader, StreamLoadAppendsOrKeepsTheReason) {
    gls::TGLFreeForm model;
    TGLSTLVectorFile file(model);
    std::istringstream good(cvtest::AsciiSTL({Up}));
    file.LoadFromStream(good);
    EXPECT_EQ(model.MeshObjects.size(), 1u);
    EXPECT_TRUE(file.LastError().empty());
    // The normal has two numbers instead of three. The failed load adds no mesh object and leaves
    // its reason in LastError.
    std::istringstream bad("solid\nfacet normal 1 2\n");
    file.LoadFromStream(bad);
    EXPECT_EQ(model.MeshObjects.size(), 1u);
    EXPECT_EQ(file.LastError(), STLInvalidNormal);
}

TEST(STLWriter, RoundTripKeepsCountAndVertexOrder) {
    gls::TGLFreeForm model;
    gls::TMeshObject strip; // a strip of two triangles and a list of twelve
    // Four strip vertices make two triangles, so the writer has to expand the strip into separate
    // facets.
    strip.Mode = gls::momTriangleStrip;
    for (TAffineVector v : {TAffineVector{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}})
        strip.Vertices.Add(v);
    model.MeshObjects.push_back(strip);
    model.MeshObjects.emplace_back();
    for (const auto& f : cvtest::BoxFacets(2, 3, 4))
        for (const auto& v : {f.A, f.B, f.C})
            model.MeshObjects.back().Vertices.Add(v);
    model.SetPosition(100, 0, 0); // never applied to the file
    std::ostringstream out;
    TGLSTLVectorFile(model).SaveToStream(out);
    const std::string bytes = out.str();
    // 2 + 12 facets of 50 bytes follow the 84 bytes of header and count, 784 in all.
    ASSERT_EQ(bytes.size(), 84u + 14 * 50);
    // The text has 18 characters, so the length of 19 includes its closing zero. Bytes 18 to 79 of
    // the header are then all zero.
    EXPECT_EQ(bytes.substr(0, 19), std::string("GLScene STL export\0", 19));
    EXPECT_EQ(bytes.substr(18, 62), std::string(62, '\0'));
    // The reader reverses facets whose normal disagrees with their corners, so an unchanged order
    // also shows that the written normals fit.
    const Result r = Read(bytes);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.mesh.Vertices.Count(), 42);
    std::vector<TAffineVector> expected;
    // The strip's indices give its triangles in the order in which the file must hold them.
    for (int32_t i : strip.TriangleIndices())
        expected.push_back(strip.Vertices[i]);
    for (const auto& v : model.MeshObjects.back().Vertices)
        expected.push_back(v);
    ExpectVertices(r.mesh, expected);
}

TEST(STLWriter, EmptyModelIsAHeaderWithCountZero) {
    gls::TGLFreeForm model;
    // A mesh object without vertices is present, yet it must add nothing to the count.
    model.MeshObjects.emplace_back();
    std::ostringstream out;
    TGLSTLVectorFile(model).SaveToStream(out);
    ASSERT_EQ(out.str().size(), 84u);
    EXPECT_EQ(out.str().substr(80), std::string(4, '\0'));
}

TEST(STLReader, RegisteredForStlFilesOfTheFreeForm) {
    // The free form picks its reader by file extension, which is why the STL class is registered
    // before loading.
    RegisterSTLVectorFile();
    EXPECT_EQ(gls::VectorFileFormatDescription("stl"), "Stereolithography files");
    gls::TGLFreeForm model;
    const std::string utf8 = "solid f\xC3\xBCr\n" + Facet + "endsolid\n";
    // The extension is matched without regard to case, as "PART.STL" shows.
    EXPECT_TRUE(model.LoadFromBytes("PART.STL", reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
    ASSERT_EQ(model.MeshObjects.size(), 1u);
    std::string why;
    const std::string bad = "solid\nfacet normal 0 0 1\nouter loop\nvertex 1\n";
    EXPECT_FALSE(
        model.LoadFromBytes("a.stl", reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &why));
    EXPECT_EQ(why, STLInvalidVertex);
    EXPECT_EQ(model.MeshObjects.size(), 1u); // the model is kept
}

// Models larger than the reader's blocks, loaded from disk as the mesh editor loads them, give what
// their bytes give: binary, and text with every kind of line break, the breaks shifted through every
// place of a line so that one of them straddles the end of a block; also a text whose fault is in its
// last facet, and one with more than a kilobyte of blanks before "solid".
TEST(STLReader, FilesReadFromDiskMatchTheirBytes) {
    RegisterSTLVectorFile();
    std::vector<STLFacet> facets;
    // 560 boxes of 12 facets make 6720 facets with varying sizes and positions, so a facet lost or
    // repeated at a block's end shows up as a difference.
    for (int i = 0; i < 560; ++i)
        for (const auto& f : cvtest::BoxFacets(1.5f + i % 7, 2.25f, 3.125f + i, {i * 1.37f, -i * 0.011f, 7}))
            facets.push_back(f);
    std::vector<STLFacet> many;
    // Binary facets take far fewer bytes than text. One set would be 336,084 bytes, below the size
    // demanded further down; five sets give 1,680,084.
    for (int i = 0; i < 5; ++i)
        many.insert(many.end(), facets.begin(), facets.end());
    std::vector<std::pair<std::string, std::string>> files{{"binary", cvtest::BinarySTL(many)}};
    const std::string text = cvtest::AsciiSTL(facets);
    auto breaks = [&](const std::string& with) {
        std::string out;
        for (char c : text)
            out += c == '\n' ? with : std::string(1, c);
        return out;
    };
    files.emplace_back("CR", breaks("\r"));
    files.emplace_back("LF", text);
    const std::string crlf = breaks("\r\n");
    // Each leading blank moves the rest of the file by one byte, so 64 shifts place the line
    // breaks differently against a block's end.
    for (int shift = 0; shift < 64; ++shift)
        files.emplace_back("CR LF shifted " + std::to_string(shift), std::string(size_t(shift), ' ') + crlf);
    // Cuts the text at its last vertex line and puts one with two numbers there, so the fault
    // comes after nearly all of the file has been read.
    files.emplace_back("broken last facet", text.substr(0, text.rfind("vertex")) + "vertex 1 2\nendsolid\n");
    files.emplace_back("blanks first", std::string(3000, ' ') + text);
    const std::filesystem::path path = cvtest::TestRoot() / "read_from_disk.stl";
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // Fails if a change to the models makes a file too small to be read in several blocks.
        ASSERT_GT(bytes.size(), size_t(1) << 20);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before it is loaded. Binary mode keeps the line breaks as built.
        std::ofstream(path, std::ios::binary) << bytes;
        const Result expected = Read(bytes);
        gls::TGLFreeForm model;
        std::string why;
        ASSERT_EQ(model.LoadFromFile(path.string(), &why), expected.ok) << why;
        if (!expected.ok) {
            // The reason must be the same by either way, not merely the failure.
            EXPECT_EQ(why, expected.error);
            continue;
        }
        // Without this floor, two readers that both returned an empty mesh would agree and pass.
        ASSERT_GE(expected.mesh.Vertices.Count(), int(facets.size() * 3));
        ASSERT_EQ(model.MeshObjects.size(), 1u);
        const gls::TMeshObject& got = model.MeshObjects.front();
        ASSERT_EQ(got.Vertices.Count(), expected.mesh.Vertices.Count());
        ASSERT_EQ(got.Normals.Count(), expected.mesh.Normals.Count());
        for (int i = 0; i < got.Vertices.Count(); ++i) {
            ASSERT_EQ(got.Vertices[i], expected.mesh.Vertices[i]) << i;
            ASSERT_EQ(got.Normals[i], expected.mesh.Normals[i]) << i;
        }
    }
}

} // namespace

namespace {

// Seeded mutations of both forms (bytes changed, inserted, cut off, and facet counts made huge): every
// read either fails with a reason and no vertex, or gives whole facets of finite numbers that the
// bytes can hold.
TEST(STLReader, MutatedFilesNeverCrashOrRunAway) {
    const auto box = cvtest::BoxFacets(10, 20, 30);
    const std::string seeds[] = {cvtest::AsciiSTL(box), cvtest::BinarySTL(box),
                                 cvtest::BinarySTL(box, "solid but binary")};
    // A fixed seed gives the same sequence of numbers on each run, so a failing round can be
    // repeated.
    std::mt19937 random(4711);
    const char* words[] = {"facet", "normal", "endloop", "end loop", "vertex",
                           "nan",   "1e40",   "\n",      ",",        "\xC3\xBC"};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = seeds[round % 3];
        const int edits = 1 + int(random() % 8);
        // A cut at position 0 leaves nothing, and the remainder by a size of zero below would be
        // undefined, so the edits end there.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 5) {
            case 0:
                bytes[at] = char(random());
                break;
            case 1:
                bytes.insert(at, words[random() % std::size(words)]);
                break;
            case 2:
                bytes.resize(at);
                break;
            case 3:
                // Bytes 80 to 83 hold the facet count of a binary file, low byte first, so this
                // claims 2147483647 facets. In a text seed it merely overwrites four characters.
                if (bytes.size() >= 84) bytes.replace(80, 4, "\xff\xff\xff\x7f", 4);
                break;
            default:
                // The position is inside the string, and erase stops at its end when fewer than
                // the wanted bytes are left.
                bytes.erase(at, 1 + random() % 40);
                break;
            }
        }
        const Result r = Read(bytes);
        if (!r.ok) {
            ASSERT_FALSE(r.error.empty());
            ASSERT_EQ(r.mesh.Vertices.Count(), 0);
            continue;
        }
        ASSERT_EQ(r.mesh.Vertices.Count() % 3, 0);
        // A loose bound of four bytes of input for each facet: an unchanged binary box of 684
        // bytes allows at most 171, and it holds 12. A mesh built from a false count would exceed
        // it.
        ASSERT_LE(size_t(r.mesh.Vertices.Count() / 3) * 4, bytes.size());
        for (const auto& v : r.mesh.Vertices)
            ASSERT_TRUE(std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z));
    }
}

} // namespace
