/*
 * These tests drive the real main form through its buttons, edits and menu handlers and check the
 * labels, the scene objects and the saved files. Each test gets a fresh form, shown before the
 * test body starts. Dialogs are answered by a ScriptedDialogs object, which has to be alive when
 * the action that opens the dialog runs, hence the many small blocks. Files written on the way go
 * under the folder named by CUTVANE_ROOT, and saved meshes are read back to check size and
 * closedness. The last test sweeps over all controls and closes the window.
 */
#include "tools/facetwork/FacetworkMainForm.h"

#include "core/GLFileSTL_MORVANE.h"
#include "core/tests/support/Model3DSBuilder.h"
#include "core/tests/support/STLBuilder.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/GuiSweep.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using gls::TAffineVector;

std::string Sample(const char* name) {
    return std::string(CV_SOURCE_TREE) + "/data/samples/" + name;
}

// The environment variable has to be set before the tests run, since getenv gives null otherwise
// and a path can't be built from that.
fs::path Root() {
    return fs::path(std::getenv("CUTVANE_ROOT"));
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
    const fs::path p = Root() / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller opens the file.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Text(QLabel* l) {
    return l->text().toStdString();
}

// The working model's triangles as read back from a saved file.
gls::TMeshObject Saved(const std::string& name) {
    // A failed read is reported with the reader's own error text, but the test goes on with
    // whatever is in the mesh object.
    const std::string bytes = ReadFile(name);
    gls::TMeshObject mo;
    std::string error;
    EXPECT_TRUE(
        TGLSTLVectorFile::ReadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), mo, error))
        << error;
    return mo;
}

// Every edge is used by exactly two triangles: the surface is closed. (A file read back may turn a
// triangle of no area over, since its stated normal is zero, so the edges are counted undirected.)
bool Closed(const gls::TMeshObject& mo) {
    using Point = std::tuple<long, long, long>;
    auto key = [](const TAffineVector& v) {
        // Rounds to hundredths, so corners that differ by float noise after saving and reading
        // still meet in one key.
        auto r = [](float f) { return std::lround(f * 100); };
        return Point{r(v.X), r(v.Y), r(v.Z)};
    };
    std::map<std::pair<Point, Point>, int> edges;
    for (int i = 0; i + 2 < mo.Vertices.Count(); i += 3)
        for (int k = 0; k < 3; ++k) {
            Point a = key(mo.Vertices[i + k]), b = key(mo.Vertices[i + (k + 1) % 3]);
            // Puts the smaller point first, so both directions of an edge are counted in one
            // entry.
            if (b < a) std::swap(a, b);
            ++edges[{a, b}];
        }
    for (const auto& [e, n] : edges)
        if (n != 2) return false;
    // A mesh without triangles has no faulty edge either, yet it must not pass as closed.
    return !edges.empty();
}

class Facetwork : public testing::Test {
protected:
    void SetUp() override {
        // The widgets' isVisible gives true only once the window itself is shown, so the
        // visibility checks depend on this.
        form.show();
        QApplication::processEvents();
    }
    // Centred means symmetric about 0 in X and Y but standing on 0 in Z, so ModelMax.Z is the
    // height.
    void ExpectCentred() {
        EXPECT_NEAR(form.ModelMin.X, -form.ModelMax.X, 1e-3);
        EXPECT_NEAR(form.ModelMin.Y, -form.ModelMax.Y, 1e-3);
        EXPECT_NEAR(form.ModelMin.Z, 0, 1e-3);
    }
    TMainForm form;
};

TEST_F(Facetwork, StartsEmptyAndLoadsTheSampleCentred) {
    EXPECT_EQ(form.windowTitle().toStdString(), "Morvane Mesh Editor");
    EXPECT_FALSE(form.WizPanel->isEnabled());
    EXPECT_FALSE(form.UpdateButt->isEnabled());
    // Mode 2 belongs to the checked InvertButt; MirrorButt sets 1.
    EXPECT_EQ(form.Mode, 2);
    EXPECT_TRUE(form.InvertButt->isChecked());
    EXPECT_FALSE(form.CuttingPlane->Visible());
    EXPECT_TRUE(form.cbCaps->isChecked());
    EXPECT_FALSE(form.cbCapOuter->isChecked());
    EXPECT_TRUE(form.InvertPanel->isVisible());
    EXPECT_FALSE(form.ClipHeightPanel->isVisible());

    form.LoadSTLFile(Sample("BRACKET.STL"));
    EXPECT_EQ(form.windowTitle().toStdString(), "Morvane Mesh Editor - BRACKET.STL");
    EXPECT_TRUE(form.WizPanel->isEnabled());
    EXPECT_TRUE(form.WorkingModel->Visible());
    EXPECT_FALSE(form.STLModel->Visible());
    EXPECT_TRUE(form.CuttingPlane->Visible());
    ExpectCentred();
    EXPECT_EQ(Text(form.lblWidth), "Width (X): 60.000mm");
    EXPECT_EQ(Text(form.lblDepth), "Depth (Y): 30.000mm");
    EXPECT_EQ(Text(form.lblHeight), "Height (Z): 40.000mm");
    // The slice takes on the footprint of the model, 60 by 30, and the arrow below stands at its
    // corner, at half of each: 30 and 15.
    EXPECT_FLOAT_EQ(form.CuttingSlice->CubeWidth, 60);
    EXPECT_FLOAT_EQ(form.CuttingSlice->CubeHeight, 30);
    EXPECT_FLOAT_EQ(form.Arrows[2]->Position().X, 30);
    EXPECT_FLOAT_EQ(form.Arrows[2]->Position().Y, 15);
    // the binary sample is the same model
    form.LoadSTLFile(Sample("BRACKET_BIN.STL"));
    EXPECT_EQ(Text(form.lblWidth), "Width (X): 60.000mm");
    // Crop mode and a height within the model bring the cutting plane into the screenshot.
    form.CropButton->click();
    form.ssClipHeight->SetValueFloat(20);
    vcl::Delay(100);
    EXPECT_TRUE(cvtest::SaveScreenshot(form, "Facetwork"));
}

TEST_F(Facetwork, SmallModelAsksForInches) {
    const std::string cube = WriteFile("cube.stl", cvtest::AsciiSTL(cvtest::BoxFacets(10, 10, 10)));
    {
        cvtest::ScriptedDialogs dialogs;
        // A 10 mm box is small enough to raise the question. Yes scales it by 25.4, giving 254;
        // No, further down, leaves it at 10.
        dialogs.Message("Model appears to be saved in Imperial units (Inches)", vcl::mrYes);
        form.LoadSTLFile(cube);
        EXPECT_TRUE(dialogs.WasShown("Is this correct ?"));
    }
    EXPECT_EQ(Text(form.lblWidth), "Width (X): 254.000mm");
    EXPECT_EQ(Text(form.lblHeight), "Height (Z): 254.000mm");
    ExpectCentred();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Imperial", vcl::mrNo);
        form.LoadSTLFile(cube);
    }
    EXPECT_EQ(Text(form.lblWidth), "Width (X): 10.000mm");
    // 20 or more in any direction is never asked about (a strict responder fails on any dialog)
    form.LoadSTLFile(WriteFile("flat.stl", cvtest::AsciiSTL(cvtest::BoxFacets(20, 1, 1))));
    EXPECT_EQ(Text(form.lblWidth), "Width (X): 20.000mm");
}

TEST_F(Facetwork, RotationEditsWrapAndTurnTheModel) {
    form.LoadSTLFile(Sample("BRACKET.STL"));
    // Angles are brought into the range from 0 up to but not including 360: 360 shows as 0 and -90
    // as 270.
    form.XRotationEdit->SetValueFloat(360);
    EXPECT_EQ(form.XRotationEdit->Text(), "0.000");
    form.XRotationEdit->SetValueFloat(-90);
    EXPECT_EQ(form.XRotationEdit->Text(), "270.000");
    EXPECT_FLOAT_EQ(form.WorkingModel->PitchAngle(), 270);
    EXPECT_TRUE(form.UpdateButt->isEnabled());
    form.rotateXccw->click(); // 270 + 90 = 360 shows 0
    EXPECT_EQ(form.XRotationEdit->Text(), "0.000");
    // Clockwise takes 90 off: 0 - 90 wraps to 270.
    form.rotateZcw->click();
    EXPECT_EQ(form.ZRotationEdit->Text(), "270.000");
    form.rotateYccw->click();
    EXPECT_FLOAT_EQ(form.WorkingModel->TurnAngle(), 90);
    // Switched off by hand, so that finding it on again below can only come from the reset.
    form.UpdateButt->setEnabled(false);
    form.ResetRotations->click();
    EXPECT_TRUE(form.UpdateButt->isEnabled()); // the edits' handlers ran
    EXPECT_FLOAT_EQ(form.WorkingModel->TurnAngle(), 0);
}

TEST_F(Facetwork, ApplyBakesTheTurnAndCentres) {
    form.LoadSTLFile(Sample("BRACKET.STL"));
    form.rotateXccw->click(); // depth and height change places
    form.UpdateButt->click();
    EXPECT_FALSE(form.UpdateButt->isEnabled());
    EXPECT_EQ(form.XRotationEdit->Text(), "0.000");
    EXPECT_FLOAT_EQ(form.WorkingModel->PitchAngle(), 0);
    // The bracket is 60 by 30 by 40; a quarter turn about X swaps the last two.
    EXPECT_EQ(Text(form.lblDepth), "Depth (Y): 40.000mm");
    EXPECT_EQ(Text(form.lblHeight), "Height (Z): 30.000mm");
    ExpectCentred();
}

TEST_F(Facetwork, PressingTheChosenModeDoesNothing) {
    form.LoadSTLFile(Sample("BRACKET.STL"));
    form.rotateXccw->click();
    form.InvertButt->click(); // the mode already chosen: not even a bake
    EXPECT_FLOAT_EQ(form.WorkingModel->PitchAngle(), 90);
    EXPECT_TRUE(form.UpdateButt->isEnabled());
    form.MirrorButt->click();
    EXPECT_EQ(form.Mode, 1);
    // Changing the mode applies a pending turn to the mesh first, so the angle goes back to 0.
    EXPECT_FLOAT_EQ(form.WorkingModel->PitchAngle(), 0); // baked
    EXPECT_EQ(Text(form.lblClip), "Mirror Plane Position");
    EXPECT_TRUE(form.MirrorPanel->isVisible());
    EXPECT_TRUE(form.CuttingPlane->Visible());
    EXPECT_TRUE(form.Arrows[0]->Parts.test(gls::alBottomArrow));
    // The arrow hangs below the plane in mirror mode and stands above it, at +4, in crop mode.
    EXPECT_FLOAT_EQ(form.Arrows[0]->Position().Z, -4);
    form.CropButton->click();
    EXPECT_EQ(Text(form.lblClip), "Clipping Plane Position");
    EXPECT_TRUE(form.Arrows[0]->Parts.test(gls::alTopArrow));
    EXPECT_FLOAT_EQ(form.Arrows[0]->Position().Z, 4);
    form.InvertButt->click();
    EXPECT_FALSE(form.CuttingPlane->Visible());
    EXPECT_FALSE(form.ClipHeightPanel->isVisible());
}

TEST_F(Facetwork, CropMirrorAndInvertTheSample) {
    form.LoadSTLFile(Sample("TUBE.STL"));
    form.CropButton->click();
    form.ssClipHeight->SetValueFloat(25);
    EXPECT_FLOAT_EQ(form.CuttingPlane->Position().Z, 25);
    form.CropAboveButt->click(); // keeps below 25, capped
    // The part from 0 to 25 stays, and it already stands on 0.
    EXPECT_EQ(Text(form.lblHeight), "Height (Z): 25.000mm");
    EXPECT_EQ(form.PreviousModel->TriangleCount(), 48 * 8);
    const std::string out = (Root() / "tube.stl").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(out, "Export Model as STL");
        form.MSaveSTLClick();
    }
    // A closed result shows that the cap fits the cut edge without gaps, also after the trip
    // through the file.
    EXPECT_TRUE(Closed(Saved(out)));
    form.ssClipHeight->SetValueFloat(5);
    form.cbCapOuter->setChecked(true);
    form.CropBelowButt->click(); // keeps above 5 with the outer cap
    // The model is 25 high after the first crop, so cutting away the lowest 5 leaves 20.
    EXPECT_EQ(Text(form.lblHeight), "Height (Z): 20.000mm");
    // The tube is 40 wide and the cap adds 1 on either side.
    EXPECT_EQ(Text(form.lblWidth), "Width (X): 42.000mm"); // the outer cap reaches 1 past the tube

    form.LoadSTLFile(Sample("BRACKET.STL"));
    form.MirrorButt->click();
    form.ssClipHeight->SetValueFloat(30);
    // The bracket is 40 high, so 10 lies above the plane at 30, and its mirror image makes that
    // 20.
    form.MirrorItButt->click(); // the part above 30 and its mirror image below
    EXPECT_EQ(Text(form.lblHeight), "Height (Z): 20.000mm");
    ExpectCentred();

    form.LoadSTLFile(Sample("BRACKET.STL"));
    const float topBefore = form.WorkingModel->MeshObjects[0].Vertices[0].Z;
    form.InvertButt->click();
    form.InvertModelButt->click();
    // Inverting turns the model over within its height: a corner at 40 goes to 0 and one at 10 to
    // 30. Comparing the same vertex index relies on the mesh order staying put.
    EXPECT_FLOAT_EQ(form.WorkingModel->MeshObjects[0].Vertices[0].Z, 40 - topBefore);
    EXPECT_EQ(Text(form.lblHeight), "Height (Z): 40.000mm");
}

TEST_F(Facetwork, TurnApplyCropCapSaveAndOpenAgain) {
    form.LoadSTLFile(Sample("BRACKET_BIN.STL"));
    form.rotateXccw->click();
    form.UpdateButt->click();
    form.CropButton->click();
    form.ssClipHeight->SetValueFloat(12);
    form.CropAboveButt->click();
    // The applied turn made the model 30 high, so a plane at 12 cuts through it.
    EXPECT_EQ(Text(form.lblHeight), "Height (Z): 12.000mm");
    const std::string out = (Root() / "BRACKET_CUT.STL").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(out);
        form.MSaveSTLClick();
    }
    EXPECT_TRUE(Closed(Saved(out)));
    form.LoadSTLFile(out);
    EXPECT_EQ(form.windowTitle().toStdString(), "Morvane Mesh Editor - BRACKET_CUT.STL");
    EXPECT_EQ(Text(form.lblHeight), "Height (Z): 12.000mm");
}

TEST_F(Facetwork, CropThatKeepsNothingLeavesAnEmptyModel) {
    form.LoadSTLFile(Sample("BRACKET.STL"));
    form.CropButton->click();
    // The plane is far above the 40 mm bracket, and the part above it is empty.
    form.ssClipHeight->SetValueFloat(100);
    form.CropBelowButt->click();
    EXPECT_EQ(Text(form.lblWidth), "Width (X): 0.000mm");
    EXPECT_EQ(Text(form.lblHeight), "Height (Z): 0.000mm");
    // Mode change, inversion and saving must all cope with a model that has no triangles.
    form.InvertButt->click();
    form.InvertModelButt->click();
    const std::string out = (Root() / "empty.stl").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(out);
        form.MSaveSTLClick();
    }
    // A binary STL file with no facets is its 80 byte header and a 4 byte count of 0.
    EXPECT_EQ(ReadFile(out).size(), 84u);
}

TEST_F(Facetwork, SaveChecksTheNameAndWritesTheUnturnedMesh) {
    form.LoadSTLFile(Sample("BRACKET.STL"));
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile((Root() / "part.txt").string());
        dialogs.Message("Must be ?????????.STL");
        form.MSaveSTLClick();
        EXPECT_TRUE(dialogs.WasShown("Filename \"" + (Root() / "part.txt").string() + "\" Invalid.\n"));
        const auto shown = dialogs.Shown();
        ASSERT_FALSE(shown.empty());
        // The dialog opens in the folder of the model that is loaded.
        EXPECT_EQ(shown.front().InitialDir, fs::path(Sample("BRACKET.STL")).parent_path().string());
        EXPECT_EQ(shown.front().Filter, "STL binary file (*.STL)|*.stl");
    }
    // The name is refused before anything is written.
    EXPECT_FALSE(fs::exists(Root() / "part.txt"));
    form.rotateXccw->click(); // not applied: the file keeps the mesh as it was
    const std::string out = (Root() / "PART.STL").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(out);
        form.MSaveSTLClick();
    }
    const auto saved = Saved(out);
    // The count matches the working mesh corner for corner, so saving neither drops nor merges
    // triangles.
    ASSERT_EQ(saved.Vertices.Count(), form.WorkingModel->MeshObjects[0].Vertices.Count());
    TAffineVector lo, hi;
    saved.GetExtents(lo, hi);
    // The pending turn would have made the height 30; 40 shows the file holds the mesh without it.
    EXPECT_NEAR(hi.Z - lo.Z, 40, 1e-4);
    EXPECT_EQ(form.FileName, out);
    // declining the overwrite question saves nothing
    form.UpdateButt->click();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(out);
        dialogs.Message("already exists", vcl::mrNo);
        form.MSaveSTLClick();
    }
    Saved(out).GetExtents(lo, hi);
    EXPECT_NEAR(hi.Z - lo.Z, 40, 1e-4);
}

TEST_F(Facetwork, OpensA3DSModelFromTheFileMenu) {
    const std::string cube = (Root() / "BOX.3DS").string();
    // All sides are above the limit for the inches question, so the open dialog is the only one
    // that needs an answer.
    ASSERT_TRUE(cvtest::Write3DS(cube, cvtest::BoxFacets(30, 40, 50)));
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(cube);
        form.MOpenSTL->trigger();
    }
    EXPECT_EQ(form.windowTitle().toStdString(), "Morvane Mesh Editor - BOX.3DS");
    EXPECT_EQ(form.WorkingModel->TriangleCount(), 12);
    EXPECT_EQ(Text(form.lblWidth), "Width (X): 30.000mm");
    EXPECT_EQ(Text(form.lblDepth), "Depth (Y): 40.000mm");
    EXPECT_EQ(Text(form.lblHeight), "Height (Z): 50.000mm");
    ExpectCentred();
    EXPECT_TRUE(cvtest::SaveScreenshot(form, "Facetwork3DS"));
}

TEST_F(Facetwork, BadFilesLeaveTheOpenModel) {
    form.LoadSTLFile(Sample("BRACKET.STL"));
    const int triangles = form.WorkingModel->TriangleCount();
    // 300 bytes hold the 84 of header and count, four whole facets of 50 bytes, and 16 bytes of a
    // fifth, hence the message about 4 facets.
    const std::string truncated = WriteFile("cut.stl", ReadFile(Sample("BRACKET_BIN.STL")).substr(0, 300));
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Could not read from file:");
        form.LoadSTLFile(truncated);
        EXPECT_TRUE(
            dialogs.WasShown("Could not read from file:\r" + truncated + "\rThe file holds 4 of its"));
    }
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("File does not exist !");
        form.LoadSTLFile((Root() / "missing.stl").string());
    }
    // These two bytes match the start of a 3DS main chunk, but nothing follows them, so the reader
    // itself has to refuse the file.
    const std::string model3ds = WriteFile("part.3ds", "MM");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(model3ds);
        dialogs.Message("Could not read from file:\r" + model3ds + "\r3DS file: not a 3DS file");
        form.MOpenSTL->trigger();
        const auto shown = dialogs.Shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front().Filter,
                  "STL files (*.stl)|*.stl|3DS files (*.3ds)|*.3ds|All Files (*.*)|*.*");
        EXPECT_EQ(shown.front().DefaultExt, "stl");
    }
    const std::string other = WriteFile("part.ply", "ply");
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(other);
        dialogs.Message("Unknown file extension \".ply\"");
        form.MOpenSTL->trigger(); // the handler's exception is shown, the window goes on
        const auto shown = dialogs.Shown();
        ASSERT_FALSE(shown.empty());
        // Two dialogs come up here, first the open dialog and then the error, so the error is the
        // last one shown.
        EXPECT_EQ(shown.back().Type, vcl::mtError);
    }
    // After four failed loads the title, the mesh and the file name must all still belong to the
    // bracket.
    EXPECT_EQ(form.windowTitle().toStdString(), "Morvane Mesh Editor - BRACKET.STL");
    EXPECT_EQ(form.WorkingModel->TriangleCount(), triangles);
    EXPECT_EQ(form.FileName, Sample("BRACKET.STL"));
}

TEST_F(Facetwork, CtrlWSwitchesTheMaterialAndTheMouseTurnsTheView) {
    form.LoadSTLFile(Sample("BRACKET.STL"));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    QApplication::sendEvent(&form, &key);
    EXPECT_EQ(form.WorkingModel->Material.LibMaterialName, "Gold");
    // The same key sent to an edit field switches the material back, so the shortcut works
    // wherever the focus is.
    QApplication::sendEvent(form.XRotationEdit, &key); // the window sees it before the edit
    EXPECT_EQ(form.WorkingModel->Material.LibMaterialName, "WhiteOutline");

    namespace vk = vclui::VirtualKeys;
    const float distance = form.Camera->DistanceToTarget();
    form.SceneViewerMouseMove(vk::ssLeft, 10, 10); // no button went down in the viewer yet
    EXPECT_FLOAT_EQ(form.Camera->DistanceToTarget(), distance);
    // The press records the start point that the following moves are measured from.
    form.SceneViewerMouseDown(vk::ssRight, 10, 10);
    // The pointer goes down 20 pixels, which multiplies the distance by about 2.59.
    form.SceneViewerMouseMove(vk::ssRight, 10, 30); // 1.1 ^ 10 further away
    EXPECT_NEAR(form.Camera->DistanceToTarget(), distance * std::pow(1.1, 10), distance * 1e-3);
    const TAffineVector target = form.CameraTarget->Position().Affine();
    // With both buttons held the view is shifted instead: 10 pixels to the right move the target
    // by -2 in X.
    form.SceneViewerMouseMove(vk::ssLeft | vk::ssRight, 20, 30);
    EXPECT_FLOAT_EQ(form.CameraTarget->Position().X, target.X - 2);
    const TAffineVector lamp = form.LampAbove->Position().Affine();
    form.SceneViewerMouseLeave();
    // The move is still measured from (20, 30), although the pointer has left the viewer in
    // between: +5 and -10 pixels move the lamp by -5 and +10.
    form.SceneViewerMouseMove(vk::ssCtrl | vk::ssAlt, 25, 20);
    EXPECT_FLOAT_EQ(form.LampAbove->Position().X, lamp.X - 5);
    EXPECT_FLOAT_EQ(form.LampAbove->Position().Y, lamp.Y + 10);
}

// The sweep: every control driven with the pointer, the buttons, the wheel, drags and keys, every
// menu command clicked, each dialog swept and closed by Escape; then the window closes as the user
// closes it.
TEST_F(Facetwork, SweptEveryControlAndCommandItStillCloses) {
    cvtest::GuiSweep sweep;
    EXPECT_TRUE(sweep.SweepProgramWindow(form, "facetwork")) << sweep.Summary();
    // Guards against a sweep that passes because it found no controls at all.
    EXPECT_GT(sweep.ControlsDriven(), 0);
}

} // namespace
