/*
 * Opens sample drawings and small DXF files written on the spot in the layers page of the import
 * wizard, and checks what the page leaves in the CAD document. TPage does the work in its
 * constructor: it wires control, path generator and page together, sets the file name and loads
 * the layers, so a test starts from the finished result. The tests then read entities layer by
 * layer and tell their origin by the tag that the global UserDataList holds for them. Where a
 * message is expected, the ScriptedDialogs must exist before the TPage.
 */
#include "cam/ImportWizLayers.h"
#include "cam/PathGenerator.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QListWidget>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

std::string Sample(const char* name) {
    return (std::filesystem::path(CV_SOURCE_TREE) / "data" / "samples" / name).string();
}

// The layers page on a CAD control with the drawing opened and prepared.
struct TPage {
    // The page holds pointers to the control and the generator, so it is declared after them:
    // members are destroyed in reverse order and the page goes first.
    dev::TVecadControl cad;
    TPathGenerator gen;
    TIWLayers page;
    int readyCalls = 0;
    // Starts as an address that is neither null nor the page, so a test can tell "called with
    // null" from "not called at all".
    void* lastReady = reinterpret_cast<void*>(1);

    explicit TPage(const std::string& file, bool inch = false) {
        gen.FVeCad = &cad.Document();
        page.SetVeCAD(&cad);
        page.SetPathGen(&gen);
        // Set before the file is opened so that calls made during loading are counted. The sender
        // is the page when Next may be used and null when it may not.
        page.OnReady = [this](void* sender) {
            ++readyCalls;
            lastReady = sender;
        };
        if (inch) page.RBInch->setChecked(true);
        page.SetFileName(file);
        page.GetLayers();
    }
    dev::TVecad& Doc() { return cad.Document(); }
    // Collects the handles in the layer's own order, which the tests rely on when they index the
    // result; handle 0 ends the walk.
    std::vector<int32_t> On(const std::string& layer) {
        std::vector<int32_t> out;
        const int32_t h = Doc().GetLayerByName(layer);
        for (int32_t e = Doc().LayerGetFirstEntity(h); e; e = Doc().LayerGetNextEntity(h, e))
            out.push_back(e);
        return out;
    }
    // The entity's user data is a key into UserDataList, not the tag itself. A key without an
    // entry gives an empty string, which matches none of the expected tags.
    std::string Tag(int32_t h) {
        const TUserData* d = UserDataList->Get(Doc().EntityGetUserData(h));
        return d ? d->Name : std::string();
    }
    int Count(const std::string& layer, const std::string& tag) {
        int n = 0;
        for (int32_t h : On(layer))
            n += Tag(h) == tag;
        return n;
    }
};

// Longest distance between neighbouring vertices; fewer than two vertices give 0. The closing side
// of a closed polyline would not be measured, which does not matter for the open ones the page
// makes.
double MaxChord(dev::TVecad& cad, int32_t h) {
    double m = 0;
    for (int32_t i = 1; i < cad.PlineGetNumVers(h); ++i)
        m = std::max(m, std::hypot(cad.PlineGetX(h, i) - cad.PlineGetX(h, i - 1),
                                   cad.PlineGetY(h, i) - cad.PlineGetY(h, i - 1)));
    return m;
}

TEST(ImportWizLayers, PocketComesOutAsPlainOpenPolylinesWithTheCircleCentre) {
    TPage p(Sample("POCKET.DXF"));
    ASSERT_EQ(p.page.Layers().size(), 1u);
    EXPECT_EQ(p.page.Layers()[0].Name, "POCKET");
    EXPECT_EQ(p.page.LayerList->count(), 1);
    EXPECT_EQ(p.lastReady, &p.page);
    const auto ents = p.On("POCKET");
    ASSERT_EQ(ents.size(), 3u);
    for (int32_t h : ents) {
        EXPECT_EQ(p.Doc().EntityGetType(h), dev::VC_ENT_POLYLINE);
        EXPECT_FALSE(p.Doc().PlineGetClosed(h));
        EXPECT_EQ(p.Doc().PlineGetFit(h), dev::VC_PLINE_LINEAR);
    }
    // The square: five vertices, the last on the first.
    EXPECT_EQ(p.Doc().PlineGetNumVers(ents[0]), 5);
    // Compared without a tolerance: the polyline is flagged open, so only an exact repeat of the
    // first vertex closes the square.
    EXPECT_EQ(p.Doc().PlineGetX(ents[0], 4), p.Doc().PlineGetX(ents[0], 0));
    EXPECT_EQ(p.Doc().PlineGetY(ents[0], 4), p.Doc().PlineGetY(ents[0], 0));
    EXPECT_EQ(p.Tag(ents[0]), "Polyline");
    // The circle: chords of 0.15 mm, tagged as a circle; its centre on the hidden centre layer.
    int32_t circle = 0;
    for (int32_t h : ents)
        if (p.Tag(h) == "Circle") circle = h;
    ASSERT_NE(circle, 0);
    EXPECT_LE(MaxChord(p.Doc(), circle), 0.15 + 1e-3);
    // The circumference at radius 30 is about 188.5 mm, which makes some 1256.6 chords of 0.15 mm,
    // so at least 1252 vertices are needed. A piece of the circle would pass the chord check above
    // but fail here.
    EXPECT_GT(p.Doc().PlineGetNumVers(circle), 2 * M_PI * 30 / 0.15 - 5);
    const auto centres = p.On("LayersCenterLayer");
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_EQ(p.Tag(centres[0]), "Circle Center");
    EXPECT_NEAR(p.Doc().PointGetX(centres[0]), 50, 1e-9);
    EXPECT_FALSE(p.Doc().LayerGetVisible(p.Doc().GetLayerByName("LayersCenterLayer")));
    // A lookup by name returns 0 when there is no such layer.
    EXPECT_EQ(p.Doc().GetLayerByName("LayersWorkLayer"), 0) << "the work layer is gone";
    EXPECT_NE(p.Doc().GetLinetypeByName("DOTTY"), 0);
}

TEST(ImportWizLayers, BracketBulgesArcsPointsInsertAndSpline) {
    TPage p(Sample("BRACKET.DXF"));
    ASSERT_EQ(p.page.Layers().size(), 2u) << "the empty layer is not listed";
    // HOLES: four circles, two lines, two slot arcs; the drill points went to the centre layer.
    EXPECT_EQ(p.Count("HOLES", "Circle"), 4);
    EXPECT_EQ(p.Count("HOLES", "Line"), 2);
    EXPECT_EQ(p.Count("HOLES", "Arc"), 2);
    // 4 circles, 2 lines and 2 arcs make up all 8, so no leftover original or untagged entity
    // remains on the layer.
    EXPECT_EQ(p.On("HOLES").size(), 8u);
    EXPECT_EQ(p.Count("LayersCenterLayer", "Point"), 2);
    EXPECT_EQ(p.Count("LayersCenterLayer", "Circle Center"), 4);
    EXPECT_EQ(p.Count("LayersCenterLayer", "Arc Center"), 2) << "the outline's bulge and the tab's";
    EXPECT_EQ(p.Count("LayersCenterLayer", "Ellipse Center"), 1);
    // OUTLINE: the bulged outline rebuilt as one plain polyline, the tab's polyline and ellipse, the
    // spline's segments.
    for (int32_t h : p.On("OUTLINE")) {
        EXPECT_NE(p.Doc().EntityGetType(h), dev::VC_ENT_INSERT);
        if (p.Doc().EntityGetType(h) == dev::VC_ENT_POLYLINE)
            for (int32_t i = 0; i < p.Doc().PlineGetNumVers(h); ++i)
                EXPECT_EQ(p.Doc().PlineGetBulge(h, i), 0);
    }
    // Picks the outline as the polyline with the most vertices among those wider than 100. Without
    // the width test a small shape cut into many chords could win on its vertex count.
    int longest = 0;
    int32_t outline = 0;
    for (int32_t h : p.On("OUTLINE"))
        if (p.Doc().EntityGetType(h) == dev::VC_ENT_POLYLINE && p.Doc().PlineGetNumVers(h) > longest) {
            // Starting far outside the drawing lets the first vertex replace both limits.
            double l = 1e9, r = -1e9;
            for (int32_t i = 0; i < p.Doc().PlineGetNumVers(h); ++i) {
                l = std::min(l, p.Doc().PlineGetX(h, i));
                r = std::max(r, p.Doc().PlineGetX(h, i));
            }
            if (r - l > 100) {
                longest = p.Doc().PlineGetNumVers(h);
                outline = h;
            }
        }
    ASSERT_NE(outline, 0);
    // Straight sides may stay single long chords, so the limit here is a side's length and not the
    // chord length of an arc.
    EXPECT_LE(MaxChord(p.Doc(), outline), 120);
    // The rounded corner runs from (110, 0) to (120, 10) about (110, 10): every chord point on it.
    for (int32_t i = 0; i < p.Doc().PlineGetNumVers(outline); ++i) {
        const double x = p.Doc().PlineGetX(outline, i), y = p.Doc().PlineGetY(outline, i);
        // The small margins leave out the arc's end points and the vertices of the straight sides.
        // The middle of the corner, for example, is near (117.07, 2.93), which is 7.07 from the
        // centre both ways and so 10 away.
        if (x > 110 + 1e-6 && y < 10 - 1e-6) EXPECT_NEAR(std::hypot(x - 110, y - 10), 10, 1e-3);
    }
}

TEST(ImportWizLayers, NestedInsertsExplodeDownToPlainEntities) {
    const auto dir = cvtest::MakeTempDir();
    const std::string file = (dir / "nested.dxf").string();
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the page opens it. Block OUT holds a line and an insert of block IN, and IN holds a
    // circle of radius 1.
    std::ofstream(file)
        << "0\nSECTION\n2\nBLOCKS\n"
           "0\nBLOCK\n8\n0\n2\nIN\n70\n0\n10\n0\n20\n0\n30\n0\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1\n"
           "0\nENDBLK\n8\n0\n"
           "0\nBLOCK\n8\n0\n2\nOUT\n70\n0\n10\n0\n20\n0\n30\n0\n0\nINSERT\n8\n0\n2\nIN\n10\n5\n20\n0\n"
           "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\nP\n2\nOUT\n10\n10\n20\n10\n0\nENDSEC\n0\nEOF\n";
    TPage p(file);
    // The blocks draw on layer 0, and such entities take the layer of the insert that places them,
    // here P.
    const auto ents = p.On("P");
    ASSERT_EQ(ents.size(), 2u);
    // The line comes first although the block lists the inner insert before it; the test fixes
    // this order as well.
    EXPECT_EQ(p.Doc().EntityGetType(ents[0]), dev::VC_ENT_LINE);
    EXPECT_EQ(p.Doc().EntityGetType(ents[1]), dev::VC_ENT_POLYLINE);
    EXPECT_EQ(p.Tag(ents[1]), "Circle");
    const auto centres = p.On("LayersCenterLayer");
    ASSERT_EQ(centres.size(), 1u);
    // The offsets of both inserts add up: 0 in the circle's own block, 5 from the inner insert and
    // 10 from the outer one.
    EXPECT_NEAR(p.Doc().PointGetX(centres[0]), 15, 1e-9);
}

TEST(ImportWizLayers, InchFilesAreScaledOnTheResultLayerAndBack) {
    TPage p(Sample("INCHPART.DXF"), true);
    const int32_t centre = p.On("LayersCenterLayer").at(0);
    // Read before scaling, as the checks below compare against the value in file units.
    const double fileX = p.Doc().PointGetX(centre);
    p.page.scalePoints(true);
    // The page hands out a layer ID, which must be turned into a handle before the entity and
    // visibility calls can use it.
    const int32_t id = p.page.GetResultLayerID();
    ASSERT_NE(id, 0);
    const int32_t result = p.Doc().GetLayerByID(id);
    EXPECT_EQ(p.Doc().LayerGetName(result), "LayersResultLayer");
    EXPECT_FALSE(p.Doc().LayerGetVisible(p.Doc().GetLayerByName("PART")));
    // Guards the loop below, which would pass without checking a length if no line had reached the
    // result layer.
    bool sawLine = false;
    for (int32_t h = p.Doc().LayerGetFirstEntity(result); h; h = p.Doc().LayerGetNextEntity(result, h)) {
        if (p.Tag(h) != "Line") continue;
        sawLine = true;
        const double len = std::hypot(p.Doc().PlineGetX(h, 1) - p.Doc().PlineGetX(h, 0),
                                      p.Doc().PlineGetY(h, 1) - p.Doc().PlineGetY(h, 0));
        EXPECT_NEAR(len, 1.5 * 25.4, 1e-9) << "1.5 inch long in the file";
    }
    EXPECT_TRUE(sawLine);
    EXPECT_NEAR(p.Doc().PointGetX(centre), fileX * 25.4, 1e-9) << "the drawing starts at 0";
    // Undoes both effects of going forward: the centre points return to file units and the source
    // layers show again. The result layer is hidden here, and its handle can still be used.
    p.page.BackTrack();
    EXPECT_NEAR(p.Doc().PointGetX(centre), fileX, 1e-9);
    EXPECT_TRUE(p.Doc().LayerGetVisible(p.Doc().GetLayerByName("PART")));
    EXPECT_FALSE(p.Doc().LayerGetVisible(result));
    // A second Next makes the result layer anew.
    EXPECT_NE(p.page.GetResultLayerID(), 0);
    // Counted by walking the layers, because a lookup by name returns a single handle and would
    // not reveal a second layer of the same name.
    int results = 0;
    for (int32_t h = p.Doc().GetFirstLayer(); h; h = p.Doc().GetNextLayer(h))
        results += p.Doc().LayerGetName(h) == "LayersResultLayer";
    EXPECT_EQ(results, 1);
}

TEST(ImportWizLayers, UntickingEveryLayerDisablesNextAndTickingEnablesIt) {
    TPage p(Sample("BRACKET.DXF"));
    // The rows of LayerList and the entries of Layers() share one index, so row 1 below is this
    // layer.
    const int32_t holes = p.page.Layers()[1].hLayer;
    p.page.LayerList->item(1)->setCheckState(Qt::Unchecked);
    // Another layer is still ticked, so the page goes on reporting itself as ready.
    EXPECT_EQ(p.lastReady, &p.page);
    EXPECT_FALSE(p.Doc().LayerGetVisible(holes));
    // The layer's user data carries the tick: 0 for unticked and 1 for ticked.
    EXPECT_EQ(p.Doc().LayerGetUserData(holes), 0);
    // Calls the handler itself, which has to update the list item too, as the check two lines down
    // shows.
    p.page.LayerListClickCheck(0, false);
    EXPECT_EQ(p.lastReady, nullptr);
    EXPECT_EQ(p.page.LayerList->item(0)->checkState(), Qt::Unchecked);
    p.page.LayerList->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(p.lastReady, &p.page);
    EXPECT_EQ(p.Doc().LayerGetUserData(p.page.Layers()[0].hLayer), 1);
}

TEST(ImportWizLayers, ADrawingThatCannotBeOpenedSaysWhyAndLeavesNextDisabled) {
    const auto dir = cvtest::MakeTempDir();
    const std::string file = (dir / "broken.dxf").string();
    // The file breaks off inside the LINE, before its coordinates and without ENDSEC or EOF.
    std::ofstream(file) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n";
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("incomplete");
    TPage p(file);
    EXPECT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_NE(dialogs.Shown().at(0).Text.find("broken.dxf"), std::string::npos);
    EXPECT_TRUE(p.page.Layers().empty());
    // Next is not reported at all here, not even with a null sender.
    EXPECT_EQ(p.readyCalls, 0);
    EXPECT_TRUE(p.page.FileName().empty());
}

// A drawing of nothing the page can turn into lines says so, naming what it holds, and Next stays
// disabled.
TEST(ImportWizLayers, ADrawingOfNothingThatCanBeCutSaysWhatItHolds) {
    const auto dir = cvtest::MakeTempDir();
    const std::string file = (dir / "shapes.dxf").string();
    std::ofstream(file) << "0\nSECTION\n2\nENTITIES\n0\nSHAPE\n8\n0\n10\n1\n20\n2\n40\n1\n2\nBOLT\n"
                           "0\nSHAPE\n8\n0\n10\n5\n20\n2\n40\n1\n2\nBOLT\n0\nWIPEOUT\n8\n0\n10\n0\n20\n0\n"
                           "0\nENDSEC\n0\nEOF\n";
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("nothing that can be cut");
    TPage p(file);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    // Equal shapes are gathered under their name with a count, (2) for the two BOLT entries, while
    // the single WIPEOUT stands without one.
    EXPECT_NE(dialogs.Shown()[0].Text.find("Shape \"BOLT\" (2), WIPEOUT."), std::string::npos)
        << dialogs.Shown()[0].Text;
    EXPECT_TRUE(p.page.Layers().empty());
    EXPECT_EQ(p.readyCalls, 0);
}

} // namespace
