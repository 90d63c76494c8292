// The drawing-import wizard from billet to posted program, page by page under a real display, with
// scripted dialogs and a scripted host.
#include "cam/DxfCAMMain.h"
#include "cam/VeCadUtils.h"
#include "core/Spinsld.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TextFile.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/Ezdxf.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The variable must be set before the tests run: getenv gives null otherwise, and a path cannot be
// built from null.
fs::path Root() {
    return fs::path(std::getenv("CUTVANE_ROOT"));
}

// Metric; travel 300 x 200 x 100; tools 6 and 3 mm; feed 800, speed 12000, step-down 50 %.
TInfoProc Host(double tool1 = 6, double tool2 = 3) {
    // The diameters are captured by value, so the returned function stays valid after this call. A
    // code outside the ranges below leaves value as the caller had it, with the text emptied.
    return [=](int32_t code, double& value, std::string& text) {
        text.clear();
        // Slot 0 is a filler, so tool numbers 1 and 2 index the array directly.
        const double tools[3] = {0, tool1, tool2};
        // The thousands select the question and the remainder the tool: 1002 asks for the diameter
        // of tool 2, 2002 for half of it.
        const int32_t n = code % 1000;
        if (code == 0)
            value = 1;
        else if (code >= 1 && code <= 3)
            value = code == 1 ? 300 : code == 2 ? 200 : 100;
        else if (code > 1000 && code < 2000) {
            // Tool numbers above 2 answer 0 and no text, which is how the host says that there are
            // no more tools.
            value = n <= 2 ? tools[n] : 0;
            if (n <= 2) text = n == 1 ? "Slot drill" : "End mill";
        } else if (code > 2000 && code < 3000)
            value = n <= 2 ? tools[n] / 2 : 0;
        else if (code > 3000 && code < 4000)
            value = 800;
        else if (code > 4000 && code < 9000)
            value = 12000;
        else if (code == 9000)
            value = 50;
    };
}

// A constant time keeps the posted program comparable with the stored one. tm_year counts from
// 1900 and tm_mon from 0.
std::tm FixedClock() {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 19;
    t.tm_hour = 9;
    t.tm_min = 30;
    return t;
}

// The limits start inside out, so the first point sets all four. A polyline without vertices keeps
// them that way and matches no contour that a test looks for.
struct TBounds {
    double l = 1e300, b = 1e300, r = -1e300, t = -1e300;
};

TBounds BoundsOf(const dev::TVecad& cad, int32_t h) {
    TBounds out;
    // Vertices alone are measured, so an arc that bulges past its end points does not widen the
    // box.
    for (int32_t i = 0; i < cad.PlineGetNumVers(h); ++i) {
        out.l = std::min(out.l, cad.PlineGetX(h, i));
        out.r = std::max(out.r, cad.PlineGetX(h, i));
        out.b = std::min(out.b, cad.PlineGetY(h, i));
        out.t = std::max(out.t, cad.PlineGetY(h, i));
    }
    return out;
}

// The wizard on a copy of a sample drawing in Parts/, with its host's answers.
struct Wizard : ::testing::Test {
    fs::path drawing;
    std::unique_ptr<TCAMMain> form;

    void Open(const char* sample = "BRACKET.DXF", TInfoProc host = Host()) {
        OpenFile(fs::path(CV_SOURCE_TREE) / "data" / "samples" / sample, host);
    }
    void OpenFile(const fs::path& source, TInfoProc host = Host()) {
        fs::create_directories(Root() / "Parts");
        drawing = Root() / "Parts" / source.filename();
        // Working on a copy puts the program, which is written beside the drawing, into the test's
        // own folder and leaves the samples untouched.
        fs::copy_file(source, drawing, fs::copy_options::overwrite_existing);
        // A program left by an earlier test would bring up the overwrite question and make the
        // later checks for the file meaningless.
        fs::remove(fs::path(drawing).replace_extension(".fnc"));
        // The global hook is set before the form is built, so the host can already be asked during
        // construction; the form then gets the same host for itself.
        InfoProc = host;
        form = std::make_unique<TCAMMain>();
        form->SetInfoProc(host);
        form->SetImportFile(drawing.string());
        form->PostProcessor->PostProc().FClock = FixedClock;
        form->resize(900, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Being exposed is not enough: the tests click straight away, so they wait up to ten
        // seconds for the first paint to be over and Next to be enabled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->FirstPaint && form->BtnNext->isEnabled(); }, 10000));
    }
    void TearDown() override {
        // The form goes first, while the hook and the cut list still stand. Both are globals and
        // would otherwise carry over into the next test.
        form.reset();
        InfoProc = nullptr;
        CutTypeList.Clear();
    }
    // The reference points into the form's control and is good until TearDown destroys the form.
    dev::TVecad& Cad() { return form->Vecad->Document(); }
    void Next() {
        // A click on a disabled button does nothing, so without this check the test would go on
        // from the wrong page.
        ASSERT_TRUE(form->BtnNext->isEnabled());
        form->BtnNext->click();
    }
    // Clicks the CAD view on the middle of an entity's first edge (a point: on it).
    void ClickEntity(int32_t h) {
        double x, y;
        if (Cad().EntityGetType(h) == dev::VC_ENT_POINT) {
            x = Cad().PointGetX(h), y = Cad().PointGetY(h);
        } else {
            // The middle of an edge keeps clear of the corners, where neighbouring entities could
            // meet. For an edge from (0, 0) to (120, 0) the click lands on (60, 0), converted to
            // window pixels.
            x = (Cad().PlineGetX(h, 0) + Cad().PlineGetX(h, 1)) / 2;
            y = (Cad().PlineGetY(h, 0) + Cad().PlineGetY(h, 1)) / 2;
        }
        int32_t px, py;
        form->Vecad->CoordModelToWin(x, y, px, py);
        QTest::mouseClick(form->Vecad, Qt::LeftButton, {}, QPoint(px, py));
    }
    // The result layer's closed contour with these bounds (to 0.5).
    int32_t Contour(double l, double b, double r, double t) {
        for (int32_t h : LayerEntities(Cad(), Cad().GetLayerByID(form->FResultLayerID))) {
            // The type is tested first because BoundsOf reads polyline vertices, which other
            // entities do not have.
            if (Cad().EntityGetType(h) != dev::VC_ENT_POLYLINE) continue;
            const TBounds k = BoundsOf(Cad(), h);
            if (std::fabs(k.l - l) < 0.5 && std::fabs(k.b - b) < 0.5 && std::fabs(k.r - r) < 0.5 &&
                std::fabs(k.t - t) < 0.5)
                return h;
        }
        // 0 stands for no entity, so callers compare the result with 0 before they use it.
        return 0;
    }
    std::vector<int32_t> CentrePoints(double x) {
        std::vector<int32_t> out;
        // Y is left open: several centres above one another at the same X all come back.
        for (int32_t h : LayerEntities(Cad(), Cad().GetLayerByID(form->FCenterLayerID)))
            if (Cad().EntityGetType(h) == dev::VC_ENT_POINT && std::fabs(Cad().PointGetX(h) - x) < 1e-6)
                out.push_back(h);
        return out;
    }
    // Adds a cut of the kind through the editor, clicking the entities, with the tool at that index.
    void AddCut(TCutType kind, const std::vector<int32_t>& entities, int toolIndex, double depth,
                const char* shot = nullptr) {
        const int32_t before = CutTypeList.Count();
        // The buttons are indexed by cut kind, so the order of TCutType and that of the buttons
        // must agree.
        form->AddCutType->BtnsAdd[static_cast<size_t>(kind)]->click();
        TWizSelectEnts& ed = *form->SelectEnts;
        ASSERT_TRUE(ed.isVisible());
        ASSERT_FALSE(form->BtnNext->isVisible()) << "the wizard's buttons make way for the editor's";
        // This is a position in the list, not a tool number: index 0 is tool 1, index 1 is tool 2.
        ed.ToolNoList->setCurrentIndex(toolIndex);
        for (int32_t h : entities)
            ClickEntity(h);
        // A click that missed, or that hit an entity already chosen and took it out, shows here
        // before a toolpath is calculated from the wrong selection.
        ASSERT_EQ(ed.Cut().GetEntityCount(), static_cast<int32_t>(entities.size()));
        ed.EditDepthCut->SetValueFloat(depth);
        ASSERT_TRUE(ed.BtnApply->isEnabled());
        // Apply calculates and leaves the editor open, so the results can be checked and
        // photographed before OK closes it.
        ed.BtnApply->click();
        EXPECT_EQ(ed.CalculatingPanel->text(), "Finished !");
        EXPECT_GT(ed.Cut().GetResultCount(), 0);
        if (shot) cvtest::SaveScreenshot(*form, shot);
        ed.BtnOK->click();
        ASSERT_FALSE(ed.isVisible());
        // OK must append exactly one cut; Apply before it must not have added another.
        ASSERT_EQ(CutTypeList.Count(), before + 1);
        EXPECT_TRUE(form->BtnNext->isVisible());
    }
    std::string Output() { return fs::path(drawing).replace_extension(".fnc").string(); }
    std::string ReadAll(const std::string& name) {
        // Binary mode keeps the line ends for exact comparison. A file that cannot be opened reads
        // as an empty string.
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Layers, billet and the cut list with the outline's outside offset.
    void ToTheCutList() {
        Next();
        // Pages count from 0: layers, billet, cut list, and then the post page as 3.
        ASSERT_EQ(form->FCurrFrame, 1);
        Next();
        ASSERT_EQ(form->FCurrFrame, 2);
    }
};

TEST_F(Wizard, BracketFromDrawingToPostedProgram) {
    cvtest::ScriptedDialogs dialogs;
    Open();
    cvtest::SaveScreenshot(*form, "DrawingWizard_layers");
    Next();
    TIWBillet& billet = *form->IWBillet;
    EXPECT_TRUE(billet.isVisible());
    // The size proposed must match the bracket's outline, 120 by 80.
    EXPECT_DOUBLE_EQ(billet.GetBilletDim().Width, 120);
    EXPECT_DOUBLE_EQ(billet.GetBilletDim().Depth, 80);
    EXPECT_DOUBLE_EQ(billet.GetBilletDim().Height, 14);
    // Room round the outline for the outside offset's tool.
    billet.CBOrigOrigin->click();
    // Starting at -10 with 140 by 100, the billet spans X -10 to 130 and Y -10 to 90, ten beyond
    // the outline on all sides. The 6 mm tool running outside the outline fits within that.
    billet.EditOriginX->SetValueFloat(-10);
    billet.EditOriginY->SetValueFloat(-10);
    billet.EditWidthB->SetValueFloat(140);
    billet.EditDepthB->SetValueFloat(100);
    cvtest::SaveScreenshot(*form, "DrawingWizard_billet");
    Next();
    EXPECT_FALSE(form->BtnNext->isEnabled()) << "no cut yet";
    EXPECT_TRUE(form->AddCutType->BtnsAdd[ctDrill]->isEnabled());
    cvtest::SaveScreenshot(*form, "DrawingWizard_cutlist_empty");

    const int32_t outline = Contour(0, 0, 120, 80);
    const int32_t slot = Contour(35, 35, 85, 45);
    ASSERT_NE(outline, 0);
    ASSERT_NE(slot, 0) << "two lines and two arcs joined into one contour";
    const int32_t n = Cad().PlineGetNumVers(slot);
    // Compared exactly: the joined contour must end on the very point it started from, not on one
    // recalculated from the last arc.
    EXPECT_EQ(Cad().PlineGetX(slot, 0), Cad().PlineGetX(slot, n - 1));
    EXPECT_EQ(Cad().PlineGetY(slot, 0), Cad().PlineGetY(slot, n - 1));
    // The tab: the block's closed outline.
    int32_t tab = 0;
    for (int32_t h : LayerEntities(Cad(), Cad().GetLayerByID(form->FResultLayerID))) {
        const TBounds k = BoundsOf(Cad(), h);
        // The outline and slot are ruled out by handle; what is left must begin at X 20 and be
        // wider than 9, so a small circle at the same place is not taken for the tab.
        if (Cad().EntityGetType(h) == dev::VC_ENT_POLYLINE && h != outline && h != slot && k.r - k.l > 9 &&
            std::fabs(k.l - 20) < 1e-6)
            tab = h;
    }
    ASSERT_NE(tab, 0);
    const std::vector<int32_t> points = CentrePoints(60);
    // Two centres at X 60 are needed, and both go into the drill cut below.
    ASSERT_EQ(points.size(), 2u);

    // The four cuts take different routes through the editor: an offset with the 6 mm tool, two
    // clearances with the 3 mm one, and drilling, which picks points where the others pick
    // contours.
    AddCut(ctOffOutside, {outline}, 0, 3, "DrawingWizard_editor");
    EXPECT_TRUE(form->BtnNext->isEnabled());
    AddCut(ctAreaClear, {slot}, 1, 2);
    AddCut(ctRasterClear, {tab}, 1, 1);
    AddCut(ctDrill, points, 1, 5);
    EXPECT_EQ(form->AddCutType->ListBox->count(), 4);
    cvtest::SaveScreenshot(*form, "DrawingWizard_cutlist");

    Next();
    TWizPostProcess& post = *form->PostProcessor;
    EXPECT_EQ(post.LabelFilename->text().toStdString(), (Root() / "Parts").string() + "/");
    EXPECT_EQ(post.EditFileName->text(), "BRACKET.fnc");
    EXPECT_EQ(form->BtnNext->text(), "OK");
    post.AnimationSpeed->setValue(20);
    // Check Output writes the program but leaves the wizard open, so the file can be read before
    // Post Output accepts the form.
    post.CheckOutputButt->click();
    EXPECT_FALSE(post.WarningVisible()) << "every move stays on the billet";
    // A cleared flag means that the file matches the current cuts, which lets Post Output close
    // without posting again.
    EXPECT_FALSE(post.PostDirty);
    EXPECT_TRUE(fs::exists(Output()));
    cvtest::SaveScreenshot(*form, "DrawingWizard_post");
    const std::string checked = ReadAll(Output());
    post.PostOutputButt->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->CNCFile(), Output());
    EXPECT_EQ(ReadAll(Output()), checked) << "Post Output after Check Output posts nothing new";

    // The program names the drawing it came from, which lies in the test's own folder.
    std::string normalised = checked;
    const std::string here = drawing.string(), marker = "<DRAWING>";
    // The search restarts from the front after each replacement. It ends because the marker does
    // not contain the path.
    for (size_t at; (at = normalised.find(here)) != std::string::npos;)
        normalised.replace(at, here.size(), marker);
    const std::string expectedFile =
        (fs::path(CV_SOURCE_TREE) / "cam/tests/data/BRACKET_expected.fnc").string();
    // With the variable set, the stored program is overwritten with this run's result, so the
    // comparison below then passes by construction. The new file has to be read through by hand.
    if (std::getenv("CV_UPDATE_EXPECTED")) vcl::WriteFileAtomic(expectedFile, normalised);
    EXPECT_EQ(normalised, ReadAll(expectedFile));
    // cam_test's PostGoldenParse runs the expected program through the interpreter.
}

// The cutting moves' end points of a posted program, split into the regions the filter names.
std::vector<std::pair<double, double>> CuttingPoints(const std::string& program) {
    std::vector<std::pair<double, double>> out;
    std::istringstream lines(program);
    // Position and motion mode carry over from line to line as in G-code: after X5 Y3, a line with
    // just X8 means (8, 3).
    double x = 0, y = 0, z = 0;
    int motion = 0;
    for (std::string line; std::getline(lines, line);) {
        // Lines that open with a bracket carry no moves, and letters inside them would be misread
        // as words.
        if (line.empty() || line[0] == '(' || line[0] == '[') continue;
        bool moved = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c != 'G' && c != 'X' && c != 'Y' && c != 'Z') continue;
            size_t used = 0;
            const double v = std::stod(line.substr(i + 1), &used);
            // Moves to the last character of the number, and the loop steps past it. In X10.5Y2
            // four characters are used, so i goes from 0 to 4 and the next turn sees the Y.
            i += used;
            // Codes outside 0 to 3, such as G90, leave the motion mode alone.
            if (c == 'G' && v >= 0 && v <= 3) motion = static_cast<int>(v);
            if (c == 'X') x = v, moved = true;
            if (c == 'Y') y = v, moved = true;
            if (c == 'Z') z = v;
        }
        // Judged at the end of the line, so a Z on the same line counts. Rapids, moves at or above
        // Z 0 and plain plunges are left out, and an arc adds just its end point.
        if (moved && motion != 0 && z < 0) out.emplace_back(x, y);
    }
    return out;
}

// Lettering from an independent writer is cut along its letters' outlines, standing where the
// drawing puts it at its height, turned and aligned; a shape, which has no outline without its
// font file, is named instead of vanishing.
TEST_F(Wizard, LetteringIsCutAlongItsOutlinesAndWhatCannotBeIsNamed) {
    const fs::path source = cvtest::MakeTempDir() / "LETTERS.dxf";
    ASSERT_TRUE(cvtest::WriteWithEzdxf(source.string(), R"(
doc = ezdxf.new("R2010")
msp = doc.modelspace()
msp.add_text("HI", height=5, dxfattribs={"insert": (10, 20)})
msp.add_text("I", height=5, rotation=90, dxfattribs={"insert": (80, 20)})
msp.add_mtext("E\\PF", dxfattribs={"char_height": 4, "insert": (40, 60), "attachment_point": 1})
msp.add_shape("BOLT", insert=(3, 4), size=2)
doc.saveas(path)
)")) << "python3-ezdxf (scripts/setup installs it)";
    cvtest::ScriptedDialogs dialogs;
    // The answer has to be queued before the drawing is opened, because the message appears while
    // it loads.
    dialogs.Message("Shape \"BOLT\"");
    OpenFile(source);
    cvtest::SaveScreenshot(*form, "DrawingWizard_lettering");
    Next();
    TIWBillet& billet = *form->IWBillet;
    billet.CBOrigOrigin->click();
    billet.EditOriginX->SetValueFloat(0);
    billet.EditOriginY->SetValueFloat(0);
    // A billet from 0 to 100 both ways takes in all the lettering, which reaches from about X 10
    // to 80 and Y 20 to 60.
    billet.EditWidthB->SetValueFloat(100);
    billet.EditDepthB->SetValueFloat(100);
    Next();
    ASSERT_EQ(form->FCurrFrame, 2);
    std::vector<int32_t> outlines;
    for (int32_t h : LayerEntities(Cad(), Cad().GetLayerByID(form->FResultLayerID)))
        if (Cad().EntityGetType(h) == dev::VC_ENT_POLYLINE) outlines.push_back(h);
    ASSERT_EQ(outlines.size(), 5u) << "H, I, the turned I, E and F: one outline each";
    AddCut(ctFollow, outlines, 1, 1);
    Next();
    form->PostProcessor->CheckOutputButt->click();
    ASSERT_TRUE(fs::exists(Output()));
    cvtest::SaveScreenshot(*form, "DrawingWizard_lettering_post");
    // The points are taken from the checked program before Post Output closes the wizard.
    const auto points = CuttingPoints(ReadAll(Output()));
    form->PostProcessor->PostOutputButt->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);

    auto region = [&](double l, double b, double r, double t) {
        // A window without cutting points returns the inside-out limits, which fail the
        // comparisons below, so missing letters cannot pass unnoticed.
        TBounds k;
        for (const auto& [x, y] : points)
            if (x >= l && x <= r && y >= b && y <= t) {
                k.l = std::min(k.l, x), k.r = std::max(k.r, x);
                k.b = std::min(k.b, y), k.t = std::max(k.t, y);
            }
        return k;
    };
    constexpr double exact = 0.05; // the letters' curves as chords, the program's three decimals
    // "HI" at (10, 20), 5 high: capitals stand on the baseline and reach the height; the letters
    // start within a side bearing right of the point, two letters a height or so wide.
    const TBounds hi = region(0, 0, 30, 30);
    EXPECT_NEAR(hi.b, 20, exact);
    EXPECT_NEAR(hi.t, 25, exact);
    EXPECT_GE(hi.l, 10 - exact);
    EXPECT_LE(hi.l, 11);
    EXPECT_GT(hi.r - hi.l, 2.5);
    EXPECT_LT(hi.r - hi.l, 10);
    // The I turned a quarter at (80, 20): its top points to -X, so it stands across X from 75 to 80.
    const TBounds turned = region(70, 0, 100, 40);
    // Turned a quarter to the left, the letter's height of 5 runs towards -X: from the baseline at
    // 80 to 80 - 5 = 75.
    EXPECT_NEAR(turned.l, 75, exact);
    EXPECT_NEAR(turned.r, 80, exact);
    EXPECT_GE(turned.b, 20 - exact);
    EXPECT_LE(turned.b, 21);
    // E over F hanging from (40, 60), 4 high: the E's top on the point, the F's foot one line
    // (five thirds of the height) lower.
    const TBounds lines = region(30, 40, 70, 70);
    EXPECT_NEAR(lines.t, 60, exact);
    // The E reaches from 60 down to 56. One line is 4 * 5 / 3 = 6.667, which puts the F's top at
    // 53.333 and its foot at 49.333.
    EXPECT_NEAR(lines.b, 60 - 4 - 4 * 5.0 / 3, exact);
    EXPECT_GE(lines.l, 40 - exact);
    EXPECT_LE(lines.l, 41);
}

TEST_F(Wizard, BilletGripsAndOrigin) {
    Open();
    Next();
    TIWBillet& b = *form->IWBillet;
    // The grips reach five window pixels, so their size in drawing units depends on the zoom and
    // is asked for once the page is up.
    const double g = form->Vecad->DistWinToModel(5);
    struct {
        bool useOrigin;
        double x, y;
        // Moving belongs to the grip at the origin, resizing to the one at the far corner (120,
        // 80). The point (0.9 g, -0.9 g) is more than g away in a straight line and still counts,
        // so the two axes are tested separately.
        bool moving, resizing;
    } const cases[] = {
        {true, 0.2 * g, 0.2 * g, false, false}, // the origin grip is off with the drawing origin
        {false, 0.9 * g, -0.9 * g, true, false},          {false, g, 0, false, false}, // strictly within G
        {true, 120 + 0.5 * g, 80 - 0.5 * g, false, true}, {false, 120 - g, 80, false, false},
    };
    for (const auto& c : cases) {
        // A click toggles the box, so it is sent just when the case needs the other state.
        if (b.CBOrigOrigin->isChecked() != c.useOrigin) b.CBOrigOrigin->click();
        b.VeCADMouseDown(1, c.x, c.y);
        EXPECT_EQ(b.Moving(), c.moving) << c.x << "," << c.y;
        EXPECT_EQ(b.Resizing(), c.resizing) << c.x << "," << c.y;
        // Ends the drag, so the next case does not start with a grip still held.
        b.VeCADMouseUp();
    }
    b.CBOrigOrigin->setChecked(false);
    b.CBOrigOrigin->click(); // ticked again: origin (0, 0)
    // With the origin at (0, 0) the dragged corner gives the size directly: dropping it at (150,
    // 90) makes the billet 150 by 90.
    b.VeCADMouseDown(1, 120, 80);
    b.VeCADMouseMove(150, 90);
    b.VeCADMouseUp();
    EXPECT_DOUBLE_EQ(b.GetBilletDim().Width, 150);
    EXPECT_DOUBLE_EQ(b.GetBilletDim().Depth, 90);
    b.CBOrigOrigin->click();
    b.CBUseDrawExtents->setChecked(false);
    b.BtnAutoSize->click();
    // The drawing's 120 plus a tenth is 132; the 150 dragged before plays no part.
    EXPECT_NEAR(b.GetBilletDim().Width, 132, 1e-9);
    EXPECT_NEAR(b.GetOriginP().X, -6.6, 1e-9);
    b.EditWidthB->SetValueFloat(1000);
    // The host answers 300 for the X travel, so 1000 is cut down to that.
    EXPECT_EQ(b.GetBilletDim().Width, 300) << "within the X travel";
    auto focus = [](QWidget* w, QEvent::Type type) {
        // The events are sent straight to the fields, so the markers can be tested even if the
        // window system does not give this window the focus.
        QFocusEvent e(type, Qt::TabFocusReason);
        QApplication::sendEvent(w, &e);
    };
    focus(b.EditWidthB, QEvent::FocusIn);
    EXPECT_TRUE(b.MarkerRed(0));
    focus(b.EditWidthB, QEvent::FocusOut);
    focus(b.EditDepthB, QEvent::FocusIn);
    EXPECT_FALSE(b.MarkerRed(0));
    EXPECT_TRUE(b.MarkerRed(1));
}

TEST_F(Wizard, CutListOrderTicksAndDeletion) {
    cvtest::ScriptedDialogs dialogs;
    Open();
    ToTheCutList();
    const int32_t outline = Contour(0, 0, 120, 80), slot = Contour(35, 35, 85, 45);
    AddCut(ctFollow, {outline}, 0, 1);
    AddCut(ctOffInside, {slot}, 1, 1);
    TWizAddCutType& list = *form->AddCutType;
    ASSERT_EQ(list.ListBox->currentRow(), 1) << "the cut just added";
    TCutTypeObj* first = CutTypeList.GetItem(0);
    list.ListBox->setCurrentRow(0);
    // The cut moves from row 0 to row 1 and the selection goes with it. As the last row it cannot
    // go lower, so the button turns off.
    list.BtnDownClick();
    EXPECT_EQ(CutTypeList.GetItem(1), first);
    EXPECT_EQ(list.ListBox->currentRow(), 1);
    EXPECT_FALSE(list.BtnDown->isEnabled());
    // Unticking both cuts disables Next; the check box is on the selected item.
    for (int row : {1, 0}) {
        list.ListBox->setCurrentRow(row);
        QTest::mouseClick(list.ListBox->viewport(), Qt::LeftButton, {},
                          list.ListBox->CheckRect(row).center());
    }
    EXPECT_FALSE(form->BtnNext->isEnabled());
    // The loop ended on row 0, so that item is still selected and a click on its box reaches it.
    // One ticked cut is enough for Next.
    QTest::mouseClick(list.ListBox->viewport(), Qt::LeftButton, {}, list.ListBox->CheckRect(0).center());
    EXPECT_TRUE(form->BtnNext->isEnabled());
    EXPECT_FALSE(form->BtnBack->isEnabled() && form->FCurrFrame == 1);

    // The answer is queued before the click, since the dialog is answered while the click is still
    // being handled. After No, both cuts must remain.
    dialogs.Message("Are you sure you wish delete this cut?", vcl::mrNo);
    list.BtnDelete->click();
    EXPECT_EQ(CutTypeList.Count(), 2);
    dialogs.Message("Confirm Deletion", vcl::mrYes);
    // Deleting the last row leaves no item at that index, so the selection has to fall back to row
    // 0.
    list.ListBox->setCurrentRow(1);
    list.BtnDelete->click();
    EXPECT_EQ(CutTypeList.Count(), 1);
    EXPECT_EQ(list.ListBox->currentRow(), 0) << "the new last item";
    list.ListBox->setFocus();
    QTest::keyClick(list.ListBox, Qt::Key_Delete);
    EXPECT_EQ(CutTypeList.Count(), 0) << "the Delete key asks nothing";
    EXPECT_FALSE(list.BtnProperties->isEnabled());
}

TEST_F(Wizard, EditorSelectionToolsAndDescriptions) {
    Open();
    ToTheCutList();
    const int32_t outline = Contour(0, 0, 120, 80), slot = Contour(35, 35, 85, 45);
    form->AddCutType->BtnsAdd[ctAreaClear]->click();
    TWizSelectEnts& ed = *form->SelectEnts;
    ASSERT_EQ(ed.ToolNoList->count(), 2);
    EXPECT_EQ(ed.ToolNoList->itemText(0), "T:1 - Diam: 6.000 mm");
    EXPECT_EQ(ed.LToolDiameter->text(), "Tool Diameter : 6.000 mm\r\nSlot drill");
    // The automatic text is put together from the cut kind, the tool number, the diameter and the
    // host's tool text.
    EXPECT_EQ(ed.EditDesc->text(), "Area Clearance Cut - Tool 1 - 6.000mm Diameter. Description: Slot drill");
    ClickEntity(outline);
    ClickEntity(outline);
    EXPECT_EQ(ed.Cut().GetEntityCount(), 0) << "a second click takes it out again";
    EXPECT_FALSE(ed.BtnOK->isEnabled());
    ed.BtnSelectAllClick();
    EXPECT_TRUE(ed.BtnOK->isEnabled());
    EXPECT_GT(ed.TreeView->topLevelItemCount(), 0);
    ed.BtnDeselectAllClick();
    EXPECT_EQ(ed.Cut().GetEntityCount(), 0);
    EXPECT_EQ(ed.TreeView->topLevelItemCount(), 0);
    EXPECT_FALSE(ed.BtnOK->isEnabled());
    // A rectangle over the outline and slot adds them; released with shift it takes them out.
    auto drag = [&](Qt::KeyboardModifiers mods) {
        int32_t x1, y1, x2, y2;
        // From (-5, 85) to (125, -5) the rectangle clears the 120 by 80 outline by five on all
        // sides.
        form->Vecad->CoordModelToWin(-5, 85, x1, y1);
        form->Vecad->CoordModelToWin(125, -5, x2, y2);
        QTest::mousePress(form->Vecad, Qt::LeftButton, {}, QPoint(x1, y1));
        // Built by hand so that the move carries the held left button, which marks it as part of a
        // drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(x2, y2), form->Vecad->mapToGlobal(QPointF(x2, y2)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(form->Vecad, &move);
        // The modifiers go with the release and not the press, so the choice between adding and
        // removing is made when the button comes up.
        QTest::mouseRelease(form->Vecad, Qt::LeftButton, mods, QPoint(x2, y2));
    };
    drag({});
    const int32_t all = ed.Cut().GetEntityCount();
    EXPECT_GE(all, 3);
    ed.BtnAdvanced->click();
    EXPECT_TRUE(ed.TreeView->isVisible());
    cvtest::SaveScreenshot(*form, "DrawingWizard_editor_tree");
    drag(Qt::ShiftModifier);
    EXPECT_EQ(ed.Cut().GetEntityCount(), 0);
    ClickEntity(slot);
    // Typing a description stops the automatic ones until "*".
    ed.EditDesc->setText("My pocket");
    // Changing the tool would normally rewrite the description, so the typed text surviving it
    // shows that automatic updates have stopped.
    ed.ToolNoList->setCurrentIndex(1);
    EXPECT_EQ(ed.EditDesc->text(), "My pocket");
    ed.BtnUpdateDescr->click();
    // The first 29 characters end just after the tool number's dash, so the test does not depend
    // on the rest of the text.
    EXPECT_EQ(ed.EditDesc->text().left(29), "Area Clearance Cut - Tool 2 -");
    ed.BtnOK->click();
    EXPECT_EQ(CutTypeList.GetItem(0)->FToolNo, 2);
    // The next cut starts from this one's settings, on its own toolpath layer.
    form->AddCutType->BtnsAdd[ctRasterClear]->click();
    EXPECT_EQ(ed.Cut().FToolNo, 2);
    // The layer number moves on to 1 for the second cut, while the first keeps its toolpaths on
    // layer 0.
    EXPECT_EQ(Cad().LayerGetName(ed.Cut().FLayer), "GenerateLayer1");
    EXPECT_EQ(Cad().LayerGetName(CutTypeList.GetItem(0)->FLayer), "GenerateLayer0");
    ed.BtnCancel->click();
    EXPECT_EQ(CutTypeList.Count(), 1);
}

TEST_F(Wizard, NoToolThatCutsKeepsOkAndApplyDisabled) {
    // Neither a zero nor a negative diameter can cut, so the list is left with a single notice in
    // place of tools.
    Open("BRACKET.DXF", Host(0, -1));
    ToTheCutList();
    form->AddCutType->BtnsAdd[ctFollow]->click();
    TWizSelectEnts& ed = *form->SelectEnts;
    EXPECT_EQ(ed.ToolNoList->itemText(0), "No tools available !");
    ClickEntity(Contour(0, 0, 120, 80));
    EXPECT_EQ(ed.Cut().GetEntityCount(), 1);
    EXPECT_FALSE(ed.BtnOK->isEnabled());
    EXPECT_FALSE(ed.BtnApply->isEnabled());
    // Calls the handler directly, past the disabled button: it must refuse by itself and add no
    // cut.
    ed.BtnOKClick();
    EXPECT_EQ(CutTypeList.Count(), 0);
    ed.BtnCancel->click();
}

TEST_F(Wizard, EscapeDuringOkStopsAndCancels) {
    Open();
    ToTheCutList();
    form->AddCutType->BtnsAdd[ctAreaClear]->click();
    TWizSelectEnts& ed = *form->SelectEnts;
    ClickEntity(Contour(0, 0, 120, 80));
    int regens = 0;
    auto regen = form->PathGen->FOnRegen;
    // The key is pressed from inside the calculation, on the first redraw, because the click on OK
    // does not return until the work has ended. The earlier handler is still called afterwards.
    form->PathGen->FOnRegen = [&](void* s) {
        if (++regens == 1) QTest::keyClick(form.get(), Qt::Key_Escape);
        if (regen) regen(s);
    };
    ed.BtnOK->click();
    // The handler refers to local variables of this test, so it is taken out before they go.
    form->PathGen->FOnRegen = regen;
    EXPECT_GE(regens, 1);
    EXPECT_EQ(CutTypeList.Count(), 0) << "no cut appended";
    EXPECT_FALSE(ed.isVisible());
    // 0 means that no such layer is found: cancelling must remove the layer made for the cut, not
    // just leave the cut off the list.
    EXPECT_EQ(Cad().GetLayerByName("GenerateLayer0"), 0) << "the new cut's toolpaths went with it";
}

struct PostPage : Wizard {
    void ToPost(bool narrow = false) {
        Open();
        Next();
        if (narrow) {
            // The outline is 120 wide and its offset runs 3 mm outside that, so a billet of 100 is
            // passed in X while Z stays within bounds.
            form->IWBillet->EditWidthB->SetValueFloat(100); // the outline's offset passes X
        }
        Next();
        AddCut(ctOffOutside, {Contour(0, 0, 120, 80)}, 0, 1);
        Next();
        ASSERT_EQ(form->FCurrFrame, 3);
    }
};

TEST_F(PostPage, TheWarningStaysUntilPostOutputClosesWithoutPostingAgain) {
    cvtest::ScriptedDialogs dialogs;
    ToPost(true);
    TWizPostProcess& post = *form->PostProcessor;
    post.CheckOutputButt->click();
    EXPECT_TRUE(post.WarningVisible());
    EXPECT_TRUE(post.AxisLabelVisible(0));
    EXPECT_FALSE(post.AxisLabelVisible(2));
    EXPECT_TRUE(form->isVisible()) << "a warning keeps the wizard open";
    cvtest::SaveScreenshot(*form, "DrawingWizard_post_warning");
    // The time is noted after Check Output. If it is still the same at the end, Post Output closed
    // the form without writing the file again.
    const auto written = fs::last_write_time(Output());
    post.PostOutputButt->click();
    EXPECT_FALSE(post.WarningVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(fs::last_write_time(Output()), written);
}

TEST_F(PostPage, PostOutputWithAWarningStaysOpenAndOkCloses) {
    ToPost(true);
    TWizPostProcess& post = *form->PostProcessor;
    // Here nothing was checked before, so this click does post; the warning it raises holds the
    // form open until OK is pressed.
    post.PostOutputButt->click();
    EXPECT_TRUE(post.WarningVisible());
    EXPECT_NE(form->result(), QDialog::Accepted);
    form->BtnNext->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->CNCFile(), Output());
}

TEST_F(PostPage, AnExistingOutputIsReplacedOnlyWhenAllowed) {
    cvtest::ScriptedDialogs dialogs;
    ToPost();
    // Written after ToPost, because opening the drawing deletes an existing program of that name.
    ASSERT_TRUE(vcl::WriteFileAtomic(Output(), "keep me"));
    TWizPostProcess& post = *form->PostProcessor;
    dialogs.Message("already exists", vcl::mrNo);
    post.PostOutputButt->click();
    EXPECT_EQ(ReadAll(Output()), "keep me");
    EXPECT_NE(form->result(), QDialog::Accepted);
    // Refusing must leave the page still due for posting, so the next attempt asks and writes
    // again.
    EXPECT_TRUE(post.PostDirty);
    dialogs.Message("already exists", vcl::mrYes);
    post.CheckOutputButt->click();
    EXPECT_NE(ReadAll(Output()), "keep me");
    post.CheckOutputButt->click(); // the same name again: not asked twice
}

TEST_F(PostPage, AFailedWriteRestoresThePage) {
    cvtest::ScriptedDialogs dialogs;
    ToPost();
    TWizPostProcess& post = *form->PostProcessor;
    // The page takes its target folder from this label, so pointing it at a missing folder makes
    // the write fail.
    post.LabelFilename->setText(QString::fromStdString((Root() / "no such folder").string() + "/"));
    dialogs.Message("Cannot write to: ", vcl::mrOk);
    post.CheckOutputButt->click();
    // After the failure the button must work again and the animation be put away, so the user can
    // correct the path and retry.
    EXPECT_TRUE(post.CheckOutputButt->isEnabled());
    EXPECT_TRUE(post.AnimationPanel->isHidden());
    EXPECT_TRUE(post.PostDirty);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(PostPage, ARefusedArcWritesNothing) {
    cvtest::ScriptedDialogs dialogs;
    ToPost();
    TWizPostProcess& post = *form->PostProcessor;
    post.PostFile = (Root() / "TINYSTEP.ppl").string();
    ASSERT_TRUE(
        vcl::WriteFileAtomic(post.PostFile, "[ARC MOVES]\nEXPAND ARCS=TRUE\nARC STEP SIZE=0.0000001\n"));
    dialogs.Message("Nothing was written", vcl::mrOk);
    post.PostOutputButt->click();
    // Giving up must not leave part of a program on disk.
    EXPECT_FALSE(fs::exists(Output()));
    EXPECT_NE(form->result(), QDialog::Accepted);
}

TEST_F(PostPage, WhilePostingOnlyEscapeAndTheSpeedAct) {
    ToPost();
    TWizPostProcess& post = *form->PostProcessor;
    int moves = 0;
    auto inner = form->PathGen->FOnOutputMoveEvent;
    form->PathGen->FOnOutputMoveEvent = [&](void* s, TMachiningItem* item) {
        // On the fifth move, with posting under way, all the other ways of acting on the wizard
        // are tried at once. None may post again, change the page or close the form.
        if (++moves == 5) {
            post.PostOutputButt->click();
            form->BtnBack->click();
            form->BtnCancel->click();
            form->BtnNext->click();
            form->close();
        }
        // Called for each move, the tried clicks included, so posting itself goes on as usual.
        inner(s, item);
    };
    post.CheckOutputButt->click();
    form->PathGen->FOnOutputMoveEvent = inner;
    // Fewer than five moves would mean that the clicks above were not tried at all.
    EXPECT_GE(moves, 5);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->FCurrFrame, 3);
    EXPECT_FALSE(post.PostDirty);
    EXPECT_FALSE(post.Busy());
}

TEST(WizardPages, PostPageProposesTheDrawingsNameAndFolder) {
    TWizPostProcess post;
    post.SetFileName("/home/me/Parts/Bracket.dxf");
    EXPECT_EQ(post.LabelFilename->text(), "/home/me/Parts/");
    EXPECT_EQ(post.EditFileName->text(), "Bracket.fnc");
    EXPECT_EQ(post.GetFileName(), "/home/me/Parts/Bracket.fnc");
    cvtest::ScriptedDialogs dialogs;
    // The dialog returns one full path, which the page must split into folder and file name again.
    dialogs.SaveFile((Root() / "out" / "Other.fnc").string());
    post.BtnBrowse->click();
    EXPECT_EQ(post.GetFileName(), (Root() / "out" / "Other.fnc").string());
    EXPECT_EQ(post.EditFileName->text(), "Other.fnc");
    // An empty answer stands for a cancelled dialog.
    dialogs.SaveFile(std::nullopt);
    post.BtnBrowse->click();
    EXPECT_EQ(post.EditFileName->text(), "Other.fnc") << "cancelled: unchanged";
}

TEST(WizardPages, DrillDisabledWithoutCentres) {
    dev::TVecadControl cad;
    TPicModule pics;
    // The page's pictures come from this global, so it is set before the page is built and cleared
    // at the end, before the local object it points to is gone.
    PicModule = &pics;
    TWizAddCutType page;
    page.SetVeCAD(&cad);
    dev::TVecad& doc = cad.Document();
    // The centre layer stays empty while the input layer gets a line, so drilling alone lacks
    // something to work on.
    const int32_t input = doc.AddLayer("In"), centre = doc.AddLayer("Centres");
    doc.SetCurLayer(input);
    doc.AddLine(0, 0, 1, 1);
    page.Initialise(doc.LayerGetID(input), doc.LayerGetID(centre));
    EXPECT_FALSE(page.BtnsAdd[ctDrill]->isEnabled());
    // Relies on the drill following the contour cuts in the enumeration: all kinds from ctFollow
    // up to it must be on offer.
    for (int32_t kind = ctFollow; kind < ctDrill; ++kind)
        EXPECT_TRUE(page.BtnsAdd[static_cast<size_t>(kind)]->isEnabled()) << kind;
    EXPECT_EQ(page.BtnsAdd[ctRasterClear]->text(), "Raster Clearance Cut");
    page.show();
    cvtest::SaveScreenshot(page, "DrawingWizard_addbuttons");
    PicModule = nullptr;
}

} // namespace
