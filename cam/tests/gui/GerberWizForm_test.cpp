/*
 * Runs the PCB wizard form on a demo Gerber board, from loading through page changes, tool path
 * calculation and program output. Pages are switched with ShowPage or NextClick, and widgets built
 * at run time are found by object names that end in their row index. Edits made in those widgets
 * are then read back from form.Wizard, the data behind all pages. The tool path carries a dirty
 * flag, which decides whether Next on page 3 calculates or moves on. Later tests share a fixture
 * with the board already loaded and shown, and drive the 3D view through its mouse handlers.
 */
#include "cam/GerberWizForm.h"

#include "core/tests/support/Screenshot.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

std::string Sample(const char* name) {
    return std::string(CV_SOURCE_TREE) + "/data/samples/pcb/" + name;
}

bool Has(const std::vector<std::string>& lines, const std::string& s) {
    return std::find(lines.begin(), lines.end(), s) != lines.end();
}

} // namespace

TEST(GerberWizForm, DemoBoardThroughThePagesToAProgram) {
    cvtest::ScriptedDialogs dialogs;
    TGWizForm form;
    form.Cutvane = true;
    EXPECT_EQ(form.windowTitle().toStdString(), "PCB Manufacture Wizard");
    form.resize(1100, 700);
    form.show();
    ASSERT_TRUE(form.LoadGerber(Sample("DEMO.GBL")));
    // The pads with holes give drill groups of their own diameters, tools 2, 3, ...
    ASSERT_EQ(form.Wizard.DrillGroupList.size(), 2u); // 0.8 (round and obround pads) and 0.9
    EXPECT_EQ(form.Wizard.DrillGroupList[0].DrillToolNo, 2);
    EXPECT_EQ(form.Wizard.DrillGroupList[1].DrillToolNo, 3);
    form.ShowPage(1);
    // Two clicks lead from page 1 to page 3.
    for (int page = 1; page < 3; ++page)
        form.NextClick();
    EXPECT_EQ(form.PageIndex(), 3);
    // The path is still dirty here, so this click calculates and stays on page 3. The next click,
    // with the flag cleared, is the one that leaves the page.
    form.NextClick(); // calculates
    EXPECT_EQ(form.PageIndex(), 3);
    EXPECT_FALSE(form.Wizard.ToolPathDirty);
    for (int page = 3; page < 6; ++page)
        form.NextClick();
    EXPECT_EQ(form.PageIndex(), 6);
    vcl::Delay(200);
    EXPECT_TRUE(cvtest::SaveScreenshot(form, "GerberWizForm"));
    form.CreateCNC("");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const auto& p = form.CNCStrings;
    // Fatal on purpose, because the first line is indexed just below.
    ASSERT_GT(p.size(), 50u);
    EXPECT_EQ(p[0], "(Morvane Gerber to NC Wizard ");
    EXPECT_TRUE(Has(p, "[TOOLDEF T0101 D0.2500"));
    EXPECT_TRUE(Has(p, "M30"));
}

TEST(GerberWizForm, FailedOpenSaysWhyAndKeepsTheBoard) {
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Open failed - Either not an RS-274X Gerber file");
    TGWizForm form;
    ASSERT_TRUE(form.LoadGerber(Sample("DEMO.GBL")));
    const size_t apertures = form.Wizard.GerberData->Apertures.size();
    const std::string bad = (cvtest::MakeTempDir("gerber") / "macro.gbl").string();
    // Defines an aperture macro and an aperture that uses it. The loader does not support this
    // macro, and its message has to name it.
    std::ofstream(bad) << "%FSLAX23Y23*%\n%AMTHERM*7,0,0,1,0.8,0.2,0*9,1*%\n%ADD10THERM*%\n";
    EXPECT_FALSE(form.LoadGerber(bad));
    EXPECT_TRUE(dialogs.WasShown("Unsupported aperture macro: THERM"));
    // A failed load must leave the earlier board in place, so both the aperture count and the file
    // name still belong to the demo.
    EXPECT_EQ(form.Wizard.GerberData->Apertures.size(), apertures);
    EXPECT_EQ(form.GerberFile, Sample("DEMO.GBL"));
}

// The demo board loaded into the wizard as the main window runs it, shown.
class GerberWizFormOnDemo : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body, so the tests can rely on a
    // loaded board.
    void SetUp() override {
        form.Cutvane = true;
        form.resize(1100, 700);
        form.show();
        ASSERT_TRUE(form.LoadGerber(Sample("DEMO.GBL")));
    }
    // Declared before the form, so it is constructed first and destroyed last, and covers dialogs
    // raised at any point in the form's life.
    cvtest::ScriptedDialogs dialogs;
    TGWizForm form;
};

TEST_F(GerberWizFormOnDemo, DrillGroupsAndSpeedsAreListsToEdit) {
    form.ShowPage(4);
    auto* first = form.DrillBox->findChild<QCheckBox*>("DrillGroup0");
    auto* tool = form.DrillBox->findChild<QComboBox*>("DrillTool1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(first->text(), "0.800mm");
    EXPECT_EQ(first->geometry().topLeft(), QPoint(12, 8));
    // Rows are 25 pixels apart, starting at 8, which puts the second at 33.
    EXPECT_EQ(tool->geometry().top(), 8 + 25);
    EXPECT_EQ(tool->currentText(), "3");
    first->setChecked(false);
    EXPECT_FALSE(form.Wizard.DrillGroupList[0].Checked);
    // Cleared first, so that the flag seen below can only come from the combo box change.
    form.Wizard.ToolsDirty = false;
    // The list starts at tool 1, so index 6 selects tool 7.
    tool->setCurrentIndex(6);
    EXPECT_EQ(form.Wizard.DrillGroupList[1].DrillToolNo, 7);
    EXPECT_TRUE(form.Wizard.ToolsDirty);
    // Pilot drilling with the cutter's own tool lists that tool twice; edits write back in mm.
    form.SetCutterTool(1);
    form.SetPilotDrill(1);
    form.SetPilotOnly(true);
    form.ShowPage(5);
    ASSERT_EQ(form.Wizard.ToolList.size(), 2u);
    auto* feed = form.SpeedFeedBox->findChild<QDoubleSpinBox*>("Feed1");
    auto* speed = form.SpeedFeedBox->findChild<QSpinBox*>("Speed0");
    ASSERT_NE(feed, nullptr);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(form.SpeedFeedBox->findChildren<QLabel*>().size(), 4);
    EXPECT_EQ(feed->value(), 600);
    // Feed is edited in row 1 and speed in row 0, so a handler that wrote to the wrong row would
    // be noticed.
    feed->setValue(750);
    speed->setValue(12000);
    EXPECT_EQ(form.Wizard.ToolList[1].FeedValue, 750);
    EXPECT_EQ(form.Wizard.ToolList[0].SpeedValue, 12000);
    EXPECT_EQ(speed->maximum(), form.Wizard.FMaxSpeed);
    EXPECT_TRUE(cvtest::SaveScreenshot(form, "GerberWizForm_speeds"));
}

TEST_F(GerberWizFormOnDemo, TheCutterPathShowsOnceCalculatedAndTheViewNavigates) {
    form.ShowPage(3);
    form.SetDiam(0.3);
    // Marks the path as out of date and shows the page again, since an outdated path must not be
    // drawn.
    form.Wizard.ToolPathDirty = true;
    form.ShowPage(3);
    EXPECT_FALSE(form.CutterPathShown());
    form.NextClick(); // "Calculate..."
    EXPECT_TRUE(form.CutterPathShown());
    EXPECT_TRUE(form.Calculating->isHidden());
    // Page 2 hides the path and page 6 shows it again without another calculation.
    form.ShowPage(2);
    EXPECT_FALSE(form.CutterPathShown());
    form.ShowPage(6);
    EXPECT_TRUE(form.CutterPathShown());
    vcl::Delay(100);
    EXPECT_TRUE(cvtest::SaveScreenshot(form, "GerberWizForm_cutterpath"));

    EXPECT_FLOAT_EQ(form.ViewCamera()->FocalLength, form.View()->width() / 8.0f);
    // The wheel zooms by 1.1 a notch; a left drag orbits; a middle drag pans in XY.
    gls::TGLCamera* cam = form.ViewCamera();
    const float d0 = cam->DistanceToTarget();
    form.ViewMouseWheel(120);
    // One notch is 120, and zooming in divides the distance by 1.1. The tolerance scales with the
    // distance because the values are floats.
    EXPECT_NEAR(cam->DistanceToTarget(), d0 / 1.1f, d0 * 1e-3);
    const auto before = cam->AbsolutePosition();
    // The press records the starting point from which the following move is measured, so the two
    // calls belong together.
    form.ViewMouseDown(vclui::VirtualKeys::ssLeft, 100, 100);
    form.ViewMouseMove(vclui::VirtualKeys::ssLeft, 130, 100);
    // Checks merely that the camera moved sideways, not by how much.
    EXPECT_GT(std::abs(cam->AbsolutePosition().X - before.X) + std::abs(cam->AbsolutePosition().Y - before.Y),
              0.01f);
    const auto target = form.ViewTarget()->Position();
    form.ViewMouseDown(vclui::VirtualKeys::ssMiddle, 100, 100);
    form.ViewMouseMove(vclui::VirtualKeys::ssMiddle, 90, 110);
    // The pointer goes 10 pixels left and 10 down, and the target moves by +2 in both X and Y: 0.2
    // units per pixel, with X running against the drag.
    EXPECT_NEAR(form.ViewTarget()->Position().X, target.X + 2, 1e-4);
    EXPECT_NEAR(form.ViewTarget()->Position().Y, target.Y + 2, 1e-4);
}

TEST_F(GerberWizFormOnDemo, CtrlClickOnAHoleLeavesItOut) {
    form.ShowPage(4);
    ASSERT_FALSE(form.Wizard.DrillGroupList.empty());
    // Held by reference, so the toggles made through the view below show up here.
    const TPcbHole& hole = form.Wizard.DrillGroupList[0].Holes.at(0);
    // Look straight down at the hole: it is under the view's centre.
    gls::TGLBaseSceneObject* object = form.HoleObject(0, 0);
    ASSERT_NE(object, nullptr);
    const auto at = object->AbsolutePosition();
    // Aiming the camera at a target placed on the hole puts the hole at the middle of the view,
    // where its pixel is known without projecting coordinates.
    form.ViewTarget()->SetPosition(at.X, at.Y, 0);
    form.ViewCamera()->SetPosition(0, 0.01f, 30);
    form.ViewCamera()->PointTo(form.ViewTarget()->AbsolutePosition().Affine(), {0, 1, 0});
    vcl::Delay(100);
    gls::TGLSceneViewer* view = form.View();
    const int cx = view->width() / 2, cy = view->height() / 2;
    // The pair is group index, then hole index. Checking the pick first separates a picking
    // failure from a toggling one.
    EXPECT_EQ(form.HoleOf(view->GetPickedObject(cx, cy)), (std::pair<int, int>{0, 0}));
    form.ViewMouseDown(vclui::VirtualKeys::ssLeft | vclui::VirtualKeys::ssCtrl, cx, cy);
    EXPECT_TRUE(hole.Disabled);
    // The same click again brings the hole back.
    form.ViewMouseDown(vclui::VirtualKeys::ssLeft | vclui::VirtualKeys::ssCtrl, cx, cy);
    EXPECT_FALSE(hole.Disabled);
    // Nothing under the pointer: nothing changes.
    form.ViewCamera()->SetPosition(0, 0.01f, 30);
    EXPECT_FALSE(form.ToggleHoleAt(2, 2) && form.HoleOf(view->GetPickedObject(2, 2)).first >= 0);
}
