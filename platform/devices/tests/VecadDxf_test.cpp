/*
 * Opens DXF drawings with TVecad and checks what arrives through its public getters: entities,
 * layers, blocks, progress reports and error texts. Input comes from stored fixtures and samples,
 * from strings of DXF group pairs put together by the helpers below, and from drawings written by
 * the ezdxf library. The helpers walk a layer or block into a vector of handles, so tests can
 * refer to entities by position, and a size check comes before the indexing. Refusal tests also
 * look at the drawing that was open before, since a failed load must leave it as it was.
 */
#include "platform/devices/Vecad.h"
#include "platform/testing/Ezdxf.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace dev;

namespace {

std::string Fixture(const char* name) {
    return (cvtest::FixtureDir() / name).string();
}

std::string Sample(const char* name) {
    return (std::filesystem::path(CV_SOURCE_TREE) / "data" / "samples" / name).string();
}

std::vector<int32_t> Entities(const TVecad& cad, const std::string& layer = "0") {
    std::vector<int32_t> out;
    const int32_t h = cad.GetLayerByName(layer);
    // The walk ends at handle 0. The order in which the layer hands out its entities is what gives
    // the indices in the tests their meaning.
    for (int32_t e = cad.LayerGetFirstEntity(h); e; e = cad.LayerGetNextEntity(h, e))
        out.push_back(e);
    return out;
}

std::vector<int32_t> BlockEntities(const TVecad& cad, int32_t block) {
    std::vector<int32_t> out;
    for (int32_t e = cad.BlockGetFirstEntity(block); e; e = cad.BlockGetNextEntity(block, e))
        out.push_back(e);
    return out;
}

std::string WriteFile(const std::string& name, const std::string& text) {
    const auto path = cvtest::MakeTempDir() / name;
    // Binary mode writes the bytes unchanged, which the binary DXF and byte-order-mark cases need.
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// A drawing from group pairs "code\nvalue\n..." wrapped into an entities section.
std::string Drawing(const std::string& blocks, const std::string& entities) {
    // The sections follow the usual DXF order, with block definitions ahead of the entities that
    // insert them. An empty blocks string leaves the BLOCKS section out altogether.
    std::string s = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n";
    if (!blocks.empty()) s += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
    return s + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

std::string Block(const std::string& name, const std::string& body) {
    // The block sits on layer 0 with its base point at the origin, so its contents are not shifted
    // when inserted. The body must consist of complete group pairs, each ending in a newline.
    return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n" + body + "0\nENDBLK\n8\n0\n";
}

std::string Insert(const std::string& name, const std::string& extra = "") {
    // The extra pairs go last and therefore still belong to this INSERT; the array case uses them
    // for column and row counts and spacings.
    return "0\nINSERT\n8\n0\n2\n" + name + "\n10\n0\n20\n0\n30\n0\n" + extra;
}

// A line from (0,0) to (1,1) on layer 0, which makes the extents of a drawing holding nothing else
// easy to predict.
const std::string OneLine = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";

TEST(VecadDxf, PointsAndLinesLandOnTheirLayers) {
    TVecad cad;
    ASSERT_TRUE(cad.FileOpen(Fixture("points_lines.dxf"))) << cad.GetLastError();
    const auto edges = Entities(cad, "EDGES");
    // A fatal assertion, because the lines below index the vector.
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(cad.EntityGetType(edges[0]), VC_ENT_LINE);
    EXPECT_DOUBLE_EQ(cad.LineGetX2(edges[0]), 10);
    EXPECT_DOUBLE_EQ(cad.LineGetY2(edges[0]), 5);
    const auto zero = Entities(cad);
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_EQ(cad.EntityGetType(zero[0]), VC_ENT_POINT);
    EXPECT_DOUBLE_EQ(cad.PointGetX(zero[0]), 3);
    EXPECT_EQ(cad.LayerGetColor(cad.GetLayerByName("EDGES")), 1);
}

TEST(VecadDxf, CirclesArcsAndEllipsesAreArcLikeWithTheirSubTypes) {
    TVecad cad;
    ASSERT_TRUE(cad.FileOpen(Fixture("arcs.dxf"))) << cad.GetLastError();
    const auto e = Entities(cad);
    ASSERT_EQ(e.size(), 5u);
    // Rows pair with the entities by index. A full ellipse is expected as VC_ENT_ARC with the
    // ellipse subtype, while a partial one has its own type, VC_ENT_ELLARC.
    struct {
        int32_t kind, sub;
        double cx, start, sweep;
    } const want[] = {
        {VC_ENT_ARC, VC_ARC_CIRCLE, 10, 0, 360},
        {VC_ENT_ARC, VC_ARC_ARC, 0, 0, 90},
        {VC_ENT_ARC, VC_ARC_ELLIPSE, 20, 0, 360},
        {VC_ENT_ELLARC, VC_ARC_ELLIPSE, 30, 0, 180},
        // an arc seen from below (extrusion 0,0,-1) is mirrored in X: 0..90 becomes 90..180
        {VC_ENT_ARC, VC_ARC_ARC, -5, 90, 90},
    };
    for (size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cad.EntityGetType(e[i]), want[i].kind);
        EXPECT_EQ(cad.ArcGetType(e[i]), want[i].sub);
        EXPECT_NEAR(cad.ArcGetCenterX(e[i]), want[i].cx, 1e-9);
        EXPECT_NEAR(cad.ArcGetStartAngle(e[i]), want[i].start, 1e-9);
        // The absolute value leaves the direction of the sweep open, so only its size is checked
        // here.
        EXPECT_NEAR(std::fabs(cad.ArcGetAngle(e[i])), want[i].sweep, 1e-9);
    }
    EXPECT_NEAR(cad.ArcGetRadH(e[2]), 4, 1e-12);
    EXPECT_NEAR(cad.ArcGetRadV(e[2]), 2, 1e-12);
    EXPECT_NEAR(cad.ArcGetRotAngle(e[3]), 90, 1e-9) << "major axis along Y";
}

TEST(VecadDxf, PolylinesKeepBulgesClosedFlagAndFit) {
    TVecad cad;
    ASSERT_TRUE(cad.FileOpen(Fixture("polylines.dxf"))) << cad.GetLastError();
    const auto e = Entities(cad);
    ASSERT_EQ(e.size(), 3u);
    for (int32_t h : e)
        EXPECT_EQ(cad.EntityGetType(h), VC_ENT_POLYLINE);
    EXPECT_EQ(cad.PlineGetNumVers(e[0]), 4);
    EXPECT_TRUE(cad.PlineGetClosed(e[0]));
    EXPECT_EQ(cad.PlineGetFit(e[0]), VC_PLINE_LINEAR);
    // A bulge of 1 is a half circle, since tan(180° / 4) = 1. It belongs to the segment that
    // starts at vertex 1, so vertex 0 still begins a straight one.
    EXPECT_DOUBLE_EQ(cad.PlineGetBulge(e[0], 1), 1.0);
    EXPECT_DOUBLE_EQ(cad.PlineGetBulge(e[0], 0), 0.0);
    EXPECT_EQ(cad.PlineGetFit(e[1]), VC_PLINE_SPLINE) << "a spline-fit POLYLINE";
    EXPECT_EQ(cad.PlineGetNumVers(e[1]), 3);
    EXPECT_FALSE(cad.PlineGetClosed(e[2]));
    // The negative sign means the arc runs clockwise, and it has to survive reading from separate
    // VERTEX records.
    EXPECT_DOUBLE_EQ(cad.PlineGetBulge(e[2], 1), -0.5) << "old-style vertices carry their bulge";
}

TEST(VecadDxf, SplineBecomesASplineFitPolylineOnTheCurveThatExplodesIntoLines) {
    TVecad cad;
    ASSERT_TRUE(cad.FileOpen(Fixture("spline.dxf"))) << cad.GetLastError();
    const auto e = Entities(cad);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(cad.EntityGetType(e[0]), VC_ENT_POLYLINE);
    EXPECT_EQ(cad.PlineGetFit(e[0]), VC_PLINE_SPLINE);
    const int32_t n = cad.PlineGetNumVers(e[0]);
    // More than eight vertices shows that the curve was sampled and not merely replaced by its
    // control points.
    ASSERT_GT(n, 8);
    // A clamped cubic passes through its end control points; its middle is at (15, 0).
    EXPECT_NEAR(cad.PlineGetX(e[0], 0), 0, 1e-9);
    EXPECT_NEAR(cad.PlineGetX(e[0], n - 1), 30, 1e-9);
    // Index n / 2 is the exact middle only for an odd number of vertices: with 9 it is 4, leaving
    // four on either side. A change to the sampling that gives an even number would break this
    // check.
    EXPECT_NEAR(cad.PlineGetX(e[0], n / 2), 15, 1e-9);
    EXPECT_NEAR(cad.PlineGetY(e[0], n / 2), 0, 1e-9);
    int32_t count = 0, first = 0;
    ASSERT_TRUE(cad.EntityExplode(e[0], count, first));
    // An open run of n vertices has n - 1 segments, each becoming a line.
    EXPECT_EQ(count, n - 1);
    // EntityExplode reports the ID of the first new entity, not its handle, so it has to go
    // through GetEntityByID.
    EXPECT_EQ(cad.EntityGetType(cad.GetEntityByID(first)), VC_ENT_LINE);
}

TEST(VecadDxf, InsertsKeepScaleRotationArraysAndNestedBlocks) {
    TVecad cad;
    ASSERT_TRUE(cad.FileOpen(Fixture("blocks.dxf"))) << cad.GetLastError();
    const auto e = Entities(cad, "PARTS");
    // The total is 1 + 3 * 2 = 7, and the array elements take indices 1 to 6.
    ASSERT_EQ(e.size(), 7u) << "one insert, a 3 x 2 array; an insert of an unknown block is dropped";
    EXPECT_EQ(cad.EntityGetType(e[0]), VC_ENT_INSERT);
    EXPECT_DOUBLE_EQ(cad.InsertGetScaleX(e[0]), 2);
    EXPECT_DOUBLE_EQ(cad.InsertGetScaleY(e[0]), -1);
    EXPECT_DOUBLE_EQ(cad.InsertGetAngle(e[0]), 30);
    const int32_t outer = cad.InsertGetBlock(e[0]);
    EXPECT_EQ(cad.BlockGetName(outer), "OUTER");
    const auto inner = BlockEntities(cad, outer);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(cad.BlockGetName(cad.InsertGetBlock(inner[0])), "INNER") << "block names ignore case";
    // The array steps 5 along X and 4 along Y.
    double x = 0, y = 0;
    // The last element stands in the third column and second row: 2 * 5 = 10 along X and 1 * 4 = 4
    // along Y.
    ASSERT_TRUE(cad.InsertGetPoint(e[6], x, y));
    EXPECT_DOUBLE_EQ(x, 10);
    EXPECT_DOUBLE_EQ(y, 4);
    // Exploded twice, the nested insert gives its line, placed by both inserts.
    int32_t count = 0, first = 0;
    // The count and first ID are reused by the second explode, so the nested handle is fetched
    // before that call.
    ASSERT_TRUE(cad.EntityExplode(e[0], count, first));
    ASSERT_EQ(count, 2);
    const int32_t nested = cad.GetEntityByID(first);
    ASSERT_EQ(cad.EntityGetType(nested), VC_ENT_INSERT);
    ASSERT_TRUE(cad.EntityExplode(nested, count, first));
    const int32_t line = cad.GetEntityByID(first);
    ASSERT_EQ(cad.EntityGetType(line), VC_ENT_LINE);
    // INNER's (0,0)-(1,0) at (2,0) in OUTER, scaled (2,-1) and turned 30 degrees about (10,20).
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    EXPECT_NEAR(cad.LineGetX1(line), 10 + 4 * c, 1e-9);
    EXPECT_NEAR(cad.LineGetY1(line), 20 + 4 * s, 1e-9);
    EXPECT_NEAR(cad.LineGetX2(line), 10 + 6 * c, 1e-9);
}

TEST(VecadDxf, TextIsTextAndOtherKindsAreKeptAsForeign) {
    TVecad cad;
    ASSERT_TRUE(cad.FileOpen(Fixture("text_other.dxf"))) << cad.GetLastError();
    const auto e = Entities(cad);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(cad.EntityGetType(e[0]), VC_ENT_TEXT);
    EXPECT_EQ(cad.TextGetText(e[0]), "Hello");
    EXPECT_EQ(cad.EntityGetType(e[1]), VC_ENT_TEXT);
    EXPECT_EQ(cad.TextGetText(e[1]), "Two\nlines") << "a paragraph break starts a new line";
    EXPECT_EQ(cad.EntityGetType(e[2]), VC_ENT_FOREIGN);
    // For a kind that is not interpreted, the text getter returns the DXF entity name, so the
    // drawing can still say what it holds.
    EXPECT_EQ(cad.TextGetText(e[2]), "HATCH");
    EXPECT_EQ(cad.TextGetText(e[3]), "SOLID");
    int32_t count = 0, first = 0;
    // A foreign entity has no known geometry to break up, so exploding it must report failure.
    EXPECT_FALSE(cad.EntityExplode(e[2], count, first));
}

TEST(VecadDxf, LayerTableGivesNamesColoursAndVisibility) {
    TVecad cad;
    ASSERT_TRUE(cad.FileOpen(Fixture("layers.dxf"))) << cad.GetLastError();
    ASSERT_EQ(cad.GetLayerCount(), 4);
    // Layer indices start at 0, so 3 is the last of the four. The expected bytes are UTF-8, which
    // means the name was converted from its code page on reading.
    EXPECT_EQ(cad.LayerGetName(cad.GetLayer(3)), "Schr\xc3\xa4g") << "a Windows-1252 name read as such";
    const int32_t off = cad.GetLayerByName("OFF");
    EXPECT_FALSE(cad.LayerGetVisible(off)) << "a negative colour switches the layer off";
    // The sign serves as the visibility flag, and the colour comes back without it.
    EXPECT_EQ(cad.LayerGetColor(off), 3);
    EXPECT_TRUE(cad.LayerGetVisible(cad.GetLayerByName("RED")));
    // The table entry alone creates the layer, even though no entity lies on it.
    EXPECT_EQ(cad.LayerGetEntityCount(cad.GetLayerByName("RED")), 0);
}

TEST(VecadDxf, SamplesLoadWithTheirEntityCounts) {
    struct {
        const char* file;
        const char* layer;
        int32_t count;
    } const cases[] = {
        {"BRACKET.DXF", "OUTLINE", 3}, {"BRACKET.DXF", "HOLES", 10}, {"BRACKET.DXF", "EMPTY", 0},
        {"POCKET.DXF", "POCKET", 3},   {"INCHPART.DXF", "PART", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.layer);
        TVecad cad;
        ASSERT_TRUE(cad.FileOpen(Sample(c.file))) << cad.GetLastError();
        // Separates an empty layer from a missing one; without this check the EMPTY row, which
        // expects 0 entities, could pass for a layer that was not read.
        ASSERT_NE(cad.GetLayerByName(c.layer), 0);
        EXPECT_EQ(cad.LayerGetEntityCount(cad.GetLayerByName(c.layer)), c.count);
    }
    TVecad cad;
    ASSERT_TRUE(cad.FileOpen(Sample("BRACKET.DXF")));
    // The contents of a block are reached through the block itself, which is why TAB is walked
    // with BlockEntities and not by layer.
    const int32_t tab = cad.GetBlockByName("TAB");
    ASSERT_NE(tab, 0);
    const auto parts = BlockEntities(cad, tab);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(cad.EntityGetType(parts[0]), VC_ENT_POLYLINE);
    EXPECT_EQ(cad.ArcGetType(parts[1]), VC_ARC_ELLIPSE);
}

TEST(VecadDxf, ProgressRunsFromStartToEndByBytesRead) {
    TVecad cad;
    std::vector<std::pair<int32_t, int32_t>> steps;
    // Step 0 opens the sequence, step 1 reports progress and step 2 closes it. The callback
    // captures steps by reference, so clearing the vector later starts a fresh record for the
    // second load.
    cad.OnProgress = [&](void* sender, int32_t mode, int32_t step, int32_t percent) {
        EXPECT_EQ(sender, &cad);
        EXPECT_EQ(mode, 0);
        steps.emplace_back(step, percent);
    };
    ASSERT_TRUE(cad.FileOpen(Sample("BRACKET.DXF")));
    // At least three reports are needed because the checks below read the first, the last and the
    // one before the last.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front(), std::make_pair(0, 0));
    EXPECT_EQ(steps.back(), std::make_pair(2, 100));
    EXPECT_EQ(steps[steps.size() - 2], std::make_pair(1, 100));
    steps.clear();
    EXPECT_FALSE(cad.FileOpen(Fixture("missing.dxf")));
    // The percentage is left open for a failed load; what counts is that a view waiting for step 2
    // receives it.
    EXPECT_EQ(steps.back().first, 2) << "a failed load still ends its progress";
}

// Files that must be refused with a reason, leaving the drawing that was open.
TEST(VecadDxf, HostileAndBrokenFilesAreRefusedAndTheDrawingStays) {
    // B0 inserts B1 and so on down to B999, which holds a line. No block is repeated, so the cycle
    // check does not apply and the refusal has to come from the nesting depth.
    const std::string deep = [] {
        std::string blocks;
        for (int i = 0; i < 1000; ++i)
            blocks +=
                Block("B" + std::to_string(i), i + 1 < 1000 ? Insert("B" + std::to_string(i + 1)) : OneLine);
        return Drawing(blocks, Insert("B0"));
    }();
    // This one is only ten levels deep and holds a hundred entities in its definitions, so neither
    // depth nor file size gives it away; the expanded count must be bounded separately.
    const std::string wide = [] {
        // Ten blocks each inserting the next ten times: 10^10 lines once expanded.
        std::string blocks;
        for (int i = 0; i < 10; ++i) {
            std::string body;
            for (int k = 0; k < 10; ++k)
                body += i < 9 ? Insert("W" + std::to_string(i + 1)) : OneLine;
            blocks += Block("W" + std::to_string(i), body);
        }
        return Drawing(blocks, Insert("W0"));
    }();
    // Each reason is a fragment expected in the error text, so a file refused on other grounds
    // fails the test. The first row is cut at 60 characters: 28 of header, 21 opening ENTITIES and
    // 11 of the LINE, which ends just after its layer. The binary signature is given with its
    // length of 22 because it contains a NUL that would otherwise end the string.
    struct {
        const char* name;
        std::string text;
        const char* reason;
    } const cases[] = {
        {"a.dxf", Drawing("", OneLine).substr(0, 60), "incomplete"},
        {"a.dxf", "hello world\n", "not a DXF"},
        {"a.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "junk", "binary DXF"},
        {"a.dwg", "AC1015 and more", "DWG"},
        {"a.dxf", Drawing("", "0\nLINE\n8\n0\n10\nnan\n20\n0\n11\n1\n21\n1\n"), "number"},
        {"a.dxf", Drawing("", "0\nLINE\n8\n0\n10\n1e308\n20\n0\n11\n1\n21\n1\n"), "out of range"},
        {"a.dxf", Drawing("", "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1e300\n"), "out of range"},
        {"a.dxf", Drawing("", "0\nLINE\n8\n0\n10\n\n20\n0\n"), "number was expected"},
        {"a.dxf", Drawing(Block("SELF", Insert("SELF")), Insert("SELF")), "inserts itself"},
        {"a.dxf", Drawing(Block("P", Insert("Q")) + Block("Q", Insert("P")), Insert("P")), "inserts itself"},
        {"a.dxf", deep, "nested"},
        {"a.dxf", wide, "expands"},
        {"a.dxf", Drawing(Block("A", OneLine), Insert("A", "70\n100000\n71\n100000\n44\n1\n45\n1\n")),
         "array"},
        {"a.dxf",
         Drawing("", "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n10\n1\n20\n1\n10\n2\n20\n2\n"),
         "more data than its count"},
        {"a.dxf", Drawing("", "0\nLWPOLYLINE\n8\n0\n90\n2\n42\n1\n10\n0\n20\n0\n"),
         "before its first vertex"},
        {"a.dxf", Drawing("", "0\nLWPOLYLINE\n8\n0\n90\n999999999\n"), "count out of range"},
        {"a.dxf", Drawing("", "0\nSPLINE\n8\n0\n40\n0\n72\n1\n"), "more data than its count"},
        {"a.dxf", Drawing("", "0\nTEXT\n8\n0\n1\n" + std::string(5000, 'x') + "\n"), "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        TVecad cad;
        // A new drawing with one known line for every case, so the counts after the refusal show
        // that nothing was removed and nothing from the bad file was added.
        cad.AddLine(0, 0, 5, 5);
        EXPECT_FALSE(cad.FileOpen(WriteFile(c.name, c.text)));
        EXPECT_NE(cad.GetLastError().find(c.reason), std::string::npos) << cad.GetLastError();
        EXPECT_EQ(cad.GetEntityCount(), 1) << "the drawing that was open stays";
        EXPECT_EQ(cad.GetLayerCount(), 1);
    }
}

TEST(VecadDxf, ControlCharactersInNamesAreMadeVisible) {
    TVecad cad;
    // The literal is split after \x01 because B is also a hexadecimal digit and would otherwise be
    // read as part of the escape.
    const std::string text = Drawing("", "0\nLINE\n8\nA\x01"
                                         "B\n10\n0\n20\n0\n11\n1\n21\n1\n");
    ASSERT_TRUE(cad.FileOpen(WriteFile("c.dxf", text))) << cad.GetLastError();
    EXPECT_NE(cad.GetLayerByName("A?B"), 0);
}

TEST(VecadDxf, ASuccessfulOpenReplacesTheDrawingAndTellsTheView) {
    // Counts full regenerations and ignores redraws. The view is declared before the drawing that
    // keeps its address, so it is destroyed after it.
    struct TCount : TVecadView {
        int regens = 0;
        void Regen() override { ++regens; }
        void Redraw() override {}
    } view;
    TVecad cad;
    cad.SetView(&view);
    cad.AddLayer("OLD");
    cad.AddLine(0, 0, 1, 1);
    ASSERT_TRUE(cad.FileOpen(Fixture("points_lines.dxf")));
    EXPECT_EQ(cad.GetLayerByName("OLD"), 0);
    EXPECT_EQ(cad.GetEntityCount(), 2);
    // The view was attached before the layer and line were added, so the total of one covers those
    // edits as well as the load.
    EXPECT_EQ(view.regens, 1);
    EXPECT_TRUE(cad.GetLastError().empty());
}

} // namespace

using cvtest::WriteWithEzdxf;

// A part drawn in model space and a layout's sheet (border and title) in paper space, as a CAD
// program writes them: headers and layouts full of "no extents" values, and a byte-order mark.
TEST(VecadDxf, DrawingsFromAnIndependentWriterOpenWithTheirModelGeometryOnly) {
    // A Python script run by WriteWithEzdxf, which supplies path. It saves the same drawing in two
    // DXF versions, with a sheet far larger than the part so that any leak from paper space shows
    // in the extents.
    const std::string body = R"(
for version in ("R12", "R2010"):
    doc = ezdxf.new(version, setup=True)
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 0))
    msp.add_circle((50, 30), 10)
    sheet = doc.layout("Layout1")
    sheet.add_polyline2d([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
    sheet.add_line((300, 0), (300, 40))
    doc.saveas(path + "." + version + ".dxf")
)";
    const std::string base = (cvtest::MakeTempDir() / "part").string();
    ASSERT_TRUE(WriteWithEzdxf(base, body)) << "python3-ezdxf (scripts/setup installs it)";
    for (const char* version : {"R12", "R2010"}) {
        SCOPED_TRACE(version);
        const std::string path = base + "." + version + ".dxf";
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Checks the input and not the reader: without these values in the file, opening it would
        // say nothing about how they are handled.
        ASSERT_NE(text.find("1e+20"), std::string::npos) << "the writer's own no-extents values are there";
        // Both variants must give the same drawing, so the three bytes of the UTF-8 mark may not
        // disturb the first group code.
        for (const std::string& file : {path, WriteFile("bom.dxf", "\xEF\xBB\xBF" + text)}) {
            TVecad cad;
            ASSERT_TRUE(cad.FileOpen(file)) << cad.GetLastError();
            EXPECT_EQ(Entities(cad).size(), 2u) << "the line and the circle, no sheet border";
            double left = 0, bottom = 0, right = 0, top = 0;
            // The line spans 0 to 100 in X, and the circle reaches 30 + 10 = 40 in Y. A sheet
            // border let in by mistake would push these to 420 and 297.
            ASSERT_TRUE(cad.GetExtents(left, bottom, right, top));
            EXPECT_NEAR(left, 0, 1e-9);
            EXPECT_NEAR(right, 100, 1e-9);
            EXPECT_NEAR(bottom, 0, 1e-9);
            EXPECT_NEAR(top, 40, 0.05); // the circle drawn as chords
        }
    }
}

// The range check covers the numbers the drawing is built from, wherever they stand, and no others.
TEST(VecadDxf, OnlyNumbersTheGeometryUsesAreRangeChecked) {
    // The placeholder extents sit in the header and, further down, in a LAYOUT object. Neither
    // contributes geometry, so the first file must open in spite of them.
    const std::string header = "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n1e+20\n20\n1e+20\n30\n1e+20\n"
                               "9\n$EXTMAX\n10\n-1e+20\n20\n-1e+20\n30\n-1e+20\n0\nENDSEC\n";
    const std::string objects = "0\nSECTION\n2\nOBJECTS\n0\nLAYOUT\n5\n1A\n14\n1e+20\n24\n1e+20\n0\nENDSEC\n";
    const std::string entities = "0\nSECTION\n2\nENTITIES\n" + OneLine + "0\nENDSEC\n";
    TVecad cad;
    EXPECT_TRUE(cad.FileOpen(WriteFile("ok.dxf", header + entities + objects + "0\nEOF\n")))
        << cad.GetLastError();
    EXPECT_EQ(cad.GetEntityCount(), 1);
    const std::string far =
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n1e+20\n11\n1\n21\n1\n0\nENDSEC\n";
    EXPECT_FALSE(cad.FileOpen(WriteFile("far.dxf", header + far + "0\nEOF\n")));
    EXPECT_NE(cad.GetLastError().find("out of range"), std::string::npos) << cad.GetLastError();
    // The error names the line of the offending value: the header takes 22 lines, and the 1e+20 is
    // the twelfth line after it. Changing either string means recounting.
    EXPECT_NE(cad.GetLastError().find("line 34:"), std::string::npos) << cad.GetLastError();
    // Block B is not inserted anywhere, yet its radius is still checked, so a definition cannot
    // carry an out-of-range number into the drawing unnoticed.
    const std::string inBlock =
        "0\nSECTION\n2\nBLOCKS\n" + Block("B", "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1e+20\n") + "0\nENDSEC\n";
    EXPECT_FALSE(cad.FileOpen(WriteFile("block.dxf", header + inBlock + entities + "0\nEOF\n")));
    EXPECT_NE(cad.GetLastError().find("out of range"), std::string::npos) << cad.GetLastError();
}

// Entities flagged for paper space are left out of the drawing, also when written by hand.
TEST(VecadDxf, PaperSpaceEntitiesStayOutOfTheModel) {
    // Some group codes are padded with leading blanks, as many writers do, and the paper-space
    // flag must be recognised in that form too.
    const std::string paperLine = "0\nLINE\n5\n90\n 67\n1\n  8\n0\n10\n0\n20\n0\n11\n420\n21\n297\n";
    // An old-style polyline spans several records, so skipping it means skipping its vertices and
    // SEQEND as well.
    const std::string paperPline =
        "0\nPOLYLINE\n8\n0\n67\n1\n66\n1\n70\n1\n10\n0\n20\n0\n30\n0\n"
        "0\nVERTEX\n8\n0\n67\n1\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n67\n1\n10\n420\n20\n0\n"
        "0\nSEQEND\n8\n0\n67\n1\n";
    TVecad cad;
    // Paper and model entities alternate, which shows that skipping one ends in the right place
    // and that the flag does not carry over to the next entity.
    ASSERT_TRUE(cad.FileOpen(WriteFile("p.dxf", Drawing("", paperLine + OneLine + paperPline + OneLine))))
        << cad.GetLastError();
    EXPECT_EQ(cad.GetEntityCount(), 2);
    double left = 0, bottom = 0, right = 0, top = 0;
    ASSERT_TRUE(cad.GetExtents(left, bottom, right, top));
    // The two model lines end at (1,1); the paper line would have stretched the extents to 420 by
    // 297.
    EXPECT_NEAR(right, 1, 1e-9);
    EXPECT_NEAR(top, 1, 1e-9);
}

// Lettering keeps its placement; shapes and kinds the parser does not read stay in the drawing by
// name, whether the drawing is written as text or in binary (one-byte group codes before release 13).
TEST(VecadDxf, LetteringShapesAndUnreadKindsComeInAsTextOrBinary) {
    // Saves one drawing as text and as binary, plus an R12 drawing in binary. The raw string
    // passes the double backslash on to Python, which turns it into the single one of the
    // paragraph code \P.
    const std::string body = R"(
from ezdxf.enums import TextEntityAlignment
doc = ezdxf.new("R2010")
msp = doc.modelspace()
doc.layers.add("LETTERS")
msp.add_text("HI", height=5, rotation=90, dxfattribs={"layer": "LETTERS", "width": 0.8}).set_placement(
    (10, 20), align=TextEntityAlignment.MIDDLE_CENTER)
msp.add_mtext("E\\PF", dxfattribs={"char_height": 4, "insert": (40, 60), "attachment_point": 1})
msp.add_shape("BOLT", insert=(3, 4), size=2)
msp.add_mline([(0, 0), (10, 0)])
doc.saveas(path + ".dxf")
doc.saveas(path + ".bin.dxf", fmt="bin")
old = ezdxf.new("R12")
old.modelspace().add_line((0, 0), (7, 3))
old.modelspace().add_text("%%c12 %%p1%%d 50%%%", height=2, dxfattribs={"insert": (1, 2)})
old.saveas(path + ".r12.bin.dxf", fmt="bin")
)";
    const std::string base = (cvtest::MakeTempDir() / "letters").string();
    ASSERT_TRUE(WriteWithEzdxf(base, body)) << "python3-ezdxf (scripts/setup installs it)";
    // The same expectations run against both encodings, so a difference between the text and
    // binary readers shows up under its suffix.
    for (const char* suffix : {".dxf", ".bin.dxf"}) {
        SCOPED_TRACE(suffix);
        TVecad cad;
        ASSERT_TRUE(cad.FileOpen(base + suffix)) << cad.GetLastError();
        const auto letters = Entities(cad, "LETTERS");
        ASSERT_EQ(letters.size(), 1u) << "on its layer";
        auto e = Entities(cad);
        ASSERT_EQ(e.size(), 3u);
        // Puts the text from layer LETTERS in front, so indices 0 to 3 follow the order in the
        // script: text, paragraph text, shape, multiline.
        e.insert(e.begin(), letters[0]);
        double x = 0, y = 0;
        // Starting at -1, which is not among the expected values, keeps an unwritten output from
        // passing as an alignment.
        int32_t h = -1, v = -1;
        ASSERT_EQ(cad.EntityGetType(e[0]), VC_ENT_TEXT);
        EXPECT_EQ(cad.TextGetText(e[0]), "HI");
        ASSERT_TRUE(cad.TextGetPoint(e[0], x, y));
        EXPECT_NEAR(x, 10, 1e-9);
        EXPECT_NEAR(y, 20, 1e-9);
        EXPECT_NEAR(cad.TextGetHeight(e[0]), 5, 1e-9);
        EXPECT_NEAR(cad.TextGetAngle(e[0]), 90, 1e-9) << "degrees";
        EXPECT_NEAR(cad.TextGetWidthFactor(e[0]), 0.8, 1e-9);
        ASSERT_TRUE(cad.TextGetAlign(e[0], h, v));
        // These are the DXF alignment codes: horizontal 1 is centred and vertical 2 is middle. The
        // paragraph text below, attached at its top left, maps to 0 and 3.
        EXPECT_EQ(h, 1);
        EXPECT_EQ(v, 2);
        ASSERT_EQ(cad.EntityGetType(e[1]), VC_ENT_TEXT);
        EXPECT_EQ(cad.TextGetText(e[1]), "E\nF");
        ASSERT_TRUE(cad.TextGetPoint(e[1], x, y));
        EXPECT_NEAR(x, 40, 1e-9);
        EXPECT_NEAR(y, 60, 1e-9);
        ASSERT_TRUE(cad.TextGetAlign(e[1], h, v));
        EXPECT_EQ(h, 0) << "top left";
        EXPECT_EQ(v, 3);
        EXPECT_EQ(cad.EntityGetType(e[2]), VC_ENT_SHAPE);
        EXPECT_EQ(cad.TextGetText(e[2]), "BOLT");
        // The multiline is not read as geometry but keeps its place in the drawing under its
        // entity name.
        EXPECT_EQ(cad.EntityGetType(e[3]), VC_ENT_FOREIGN);
        EXPECT_EQ(cad.TextGetText(e[3]), "MLINE");
    }
    TVecad cad;
    ASSERT_TRUE(cad.FileOpen(base + ".r12.bin.dxf")) << cad.GetLastError();
    const auto e = Entities(cad);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_NEAR(cad.LineGetX2(e[0]), 7, 1e-12);
    EXPECT_NEAR(cad.LineGetY2(e[0]), 3, 1e-12);
    // The %% codes become UTF-8 characters and the closing %%% a single percent sign. The literal
    // is split wherever a digit follows an escape, since the digit would be taken as part of it.
    EXPECT_EQ(cad.TextGetText(e[1]), "\xC3\x98"
                                     "12 \xC2\xB1"
                                     "1\xC2\xB0 50%")
        << "diameter, plus or minus, degrees";
    // A damaged binary drawing says where.
    std::ifstream in(base + ".bin.dxf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Half of the file ends in the middle of the data. It is opened on the TVecad that already
    // holds the R12 drawing, so the two entities counted last are the ones loaded before.
    EXPECT_FALSE(cad.FileOpen(WriteFile("cut.dxf", bytes.substr(0, bytes.size() / 2))));
    EXPECT_NE(cad.GetLastError().find("of the binary DXF drawing"), std::string::npos) << cad.GetLastError();
    EXPECT_EQ(Entities(cad).size(), 2u) << "the drawing stays";
}
