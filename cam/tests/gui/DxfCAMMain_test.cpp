/*
 * Exercises the drawing import wizard, from the blocking ImportDXF call down to the arithmetic
 * behind its view and billet checks. Tests that go through ImportDXF queue a zero-delay timer
 * first, and its callback inspects the form from inside the modal loop and then cancels it. The
 * other form tests build TCAMMain directly and call its handlers by hand, so button clicks and
 * timer ticks happen in a fixed order. Host supplies the machine's answers in both styles. CAMMain
 * and CutTypeList are global, so a test that changes them has to leave them as it found them.
 */
#include "cam/DxfCAMMain.h"
#include "core/Spinsld.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Sample(const char* name) {
    return (fs::path(CV_SOURCE_TREE) / "data" / "samples" / name).string();
}

// Answers code 0 with the units flag and codes 1 to 3 with 100, 200 and 300, which the form reads
// as width, depth and height. For other codes the value stays as the caller set it.
TInfoProc Host(bool metric = true) {
    return [metric](int32_t code, double& value, std::string& text) {
        text.clear();
        if (code == 0) value = metric ? 1 : 0;
        if (code >= 1 && code <= 3) value = 100.0 * code;
    };
}

// Without a callback the import returns false before a form or dialog appears, and the caller's
// name is untouched.
TEST(DxfCAMMain, NoCallbackMeansNoWizard) {
    cvtest::ScriptedDialogs dialogs;
    std::string name = Sample("BRACKET.DXF");
    EXPECT_FALSE(ImportDXF(name, nullptr, nullptr));
    EXPECT_EQ(name, Sample("BRACKET.DXF"));
    EXPECT_TRUE(dialogs.Shown().empty());
    EXPECT_EQ(CAMMain, nullptr);
}

TEST(DxfCAMMain, AMissingDrawingBringsTheOpenDialogAndCancelLeavesTheName) {
    const fs::path dir = cvtest::MakeTempDir();
    std::string name = (dir / "gone.dxf").string();
    cvtest::ScriptedDialogs dialogs;
    // An empty optional scripts a cancelled open dialog. The missing path is split for that
    // dialog: its folder becomes the initial directory and "gone" the suggested name, without the
    // extension.
    dialogs.OpenFile(std::nullopt);
    EXPECT_FALSE(ImportDXF(name, Host(), nullptr));
    EXPECT_EQ(name, (dir / "gone.dxf").string());
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].InitialDir, dir.string());
    EXPECT_EQ(dialogs.Shown()[0].Value, "gone");
    EXPECT_EQ(dialogs.Shown()[0].DefaultExt, "DXF");
    EXPECT_EQ(CAMMain, nullptr) << "the form is freed";
}

TEST(DxfCAMMain, OpensTheDrawingPreparedWithItsLayersAndCancels) {
    std::string name = Sample("BRACKET.DXF");
    bool checked = false;
    // Must be queued before ImportDXF, which does not return until the form closes. The callback
    // then runs inside that call.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(CAMMain, nullptr);
        TCAMMain& form = *CAMMain;
        // A failed ASSERT leaves just this lambda, so the guard clicks Cancel on every exit from
        // here on. Without it the modal loop would never end and the test would hang.
        const auto closer = qScopeGuard([&] { form.BtnCancel->click(); });
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !form.FirstPaint && form.IWLayers->LayerList->count() > 0; }));
        EXPECT_EQ(form.windowTitle(), "Drawing Import CAM");
        EXPECT_EQ(form.FCurrFrame, 0);
        EXPECT_EQ(form.IWLayers->LayerList->count(), 2);
        EXPECT_TRUE(form.BtnNext->isEnabled());
        EXPECT_FALSE(form.BtnBack->isEnabled());
        EXPECT_TRUE(form.IWLayers->RGMetric->isVisible());
        EXPECT_TRUE(form.ToolBarZoom->isVisible());
        EXPECT_EQ(form.Extents().Depth, 200);
        EXPECT_EQ(form.Vecad->GetPointMode(), dev::VC_POINT_CIRCLE_CROSS);
        // The drawing is 120 wide, so the expected point size is 120 / 30 = 4.
        EXPECT_NEAR(form.Vecad->GetPointSize(), 120.0 / 30, 1e-9);
        // The view holds the drawing with a border of a tenth of its width on each side.
        double l, b, r, t;
        form.Vecad->GetWinRect(l, b, r, t);
        // A tenth of 120 is 12, so the view has to reach from -12 to 132. Inequalities are used
        // because the window may show more than that.
        EXPECT_LE(l, -12 + 1e-6);
        EXPECT_GE(r, 132 - 1e-6);
        QTest::qWait(50);
        cvtest::SaveScreenshot(form, "DxfCAMMain_bracket");
        checked = true;
    });
    EXPECT_FALSE(ImportDXF(name, Host(), nullptr));
    // Failures inside the callback do not stop this function. The flag proves the callback ran to
    // its end.
    EXPECT_TRUE(checked);
    EXPECT_EQ(name, Sample("BRACKET.DXF"));
    EXPECT_EQ(CAMMain, nullptr);
}

TEST(DxfCAMMain, ABrokenDrawingSaysWhyAndNextStaysDisabled) {
    const fs::path dir = cvtest::MakeTempDir();
    std::string name = (dir / "broken.dxf").string();
    // A section is opened and the file ends there. The temporary stream is destroyed at the end of
    // the statement, so the text is on disk before the import reads it.
    std::ofstream(name) << "0\nSECTION\n";
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("cannot be opened");
    bool checked = false;
    QTimer::singleShot(0, [&] {
        TCAMMain& form = *CAMMain;
        const auto closer = qScopeGuard([&] { form.BtnCancel->click(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.FirstPaint; }));
        EXPECT_FALSE(form.BtnNext->isEnabled());
        EXPECT_EQ(form.IWLayers->LayerList->count(), 0);
        checked = true;
    });
    EXPECT_FALSE(ImportDXF(name, Host(), nullptr));
    EXPECT_TRUE(checked);
    EXPECT_EQ(dialogs.Shown().size(), 1u);
}

// A form shown without running it modally, for the parts that need no wizard run.
struct TForm {
    // The info callback is set before the form is shown. The constructor uses EXPECT because
    // ASSERT returns from the function, which a constructor does not allow.
    TCAMMain form;
    TForm() {
        form.SetInfoProc(Host());
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
};

TEST(DxfCAMMain, WithoutADrawingThereIsNoPageToGoTo) {
    TForm f;
    TCAMMain& form = f.form;
    EXPECT_FALSE(form.BtnNext->isEnabled());
    EXPECT_FALSE(form.BtnBack->isEnabled());
    // Calling the handler directly gets past the disabled button, so this proves the handler
    // itself refuses to move on. Page -1 means no page has been opened yet.
    form.BtnNextClick();
    EXPECT_EQ(form.result(), 0) << "not closed with OK";
    EXPECT_EQ(form.FCurrFrame, -1);
}

TEST(DxfCAMMain, ZoomStopsAtItsLimits) {
    TForm f;
    TCAMMain& form = f.form;
    form.Vecad->Document().AddLine(0, 0, 100, 100);
    form.Vecad->Regen();
    const int w = form.Vecad->width();
    // Spreading 0.0105 * w units over w pixels aims at about 0.0105 units per pixel, just above
    // the lower limit of 0.01, so a single zoom step crosses it.
    form.Vecad->ViewRect(0, 0, 0.0105 * w, 0.0105 * w);
    ASSERT_GT(form.Scale(), 0.01);
    form.ZoomPress(1);
    EXPECT_LT(form.Scale(), 0.01);
    // ClickTimer is called by hand in place of the repeat timer that runs while the button is
    // held. Once the limit is passed these ticks must change nothing; the floor of 0.01 / 1.6 =
    // 0.00625 would be broken by a second full step.
    for (int i = 0; i < 3; ++i)
        form.ClickTimer();
    EXPECT_LT(form.Scale(), 0.01);
    EXPECT_GT(form.Scale(), 0.01 / 1.6) << "no further zoom once past the limit";
    EXPECT_FALSE(form.Click.Enabled());
    const double before = form.Scale();
    form.ZoomPress(1);
    EXPECT_EQ(form.Scale(), before);
    form.ZoomRelease();
    // The same from the other side: zooming out from about 0.45 may pass 0.5 once, so the result
    // stays below 0.5 * 1.6 = 0.8 however many ticks follow.
    form.Vecad->ViewRect(0, 0, 0.45 * w, 0.45 * w);
    form.ZoomPress(2);
    for (int i = 0; i < 5; ++i)
        form.ClickTimer();
    EXPECT_GE(form.Scale(), 0.5);
    EXPECT_LT(form.Scale(), 0.5 * 1.6);
    form.ZoomRelease();
    EXPECT_EQ(form.ClickTag, 0);
}

TEST(DxfCAMMain, PanStopsHalfTheExtentsPastTheDrawing) {
    TForm f;
    TCAMMain& form = f.form;
    form.Vecad->Document().AddLine(0, 0, 100, 100);
    form.Vecad->Regen();
    form.Vecad->ViewRect(0, 0, 100, 100);
    int pans = 0;
    // Pan returns false once it may go no further. The cap of 1000 keeps a missing limit from
    // looping forever.
    while (form.Pan(6) && pans < 1000)
        ++pans;
    EXPECT_GT(pans, 0);
    EXPECT_LT(pans, 1000);
    double l, b, r, t;
    form.Vecad->GetWinRect(l, b, r, t);
    // The line spans 0 to 100, and half of that extent past its end is 100 + 50 = 150.
    EXPECT_GE(r, 150);
}

TEST(DxfCAMMain, TheOriginSymbolStaysWithinItsClamps) {
    struct {
        double scale;
        // Integer division makes the clamps 800 / 35 = 22 and 800 / 150 = 5. A tiny scale hits the
        // upper one, a huge scale the lower one, and 0.1 gives 16 in between. Scale 0 must also
        // yield 5.
        int32_t want;
    } const cases[] = {{1e-6, 800 / 35}, {1000, 800 / 150}, {0.1, 16}, {0, 800 / 150}};
    for (const auto& c : cases)
        EXPECT_EQ(TCAMMain::DatumHalfSize(32, c.scale, 800, 600), c.want) << c.scale;
}

TEST(DxfCAMMain, MovesAreCheckedAgainstTheBillet) {
    TForm f;
    TCAMMain& form = f.form;
    form.InitFrames();
    dev::TVecad& cad = form.Vecad->Document();
    const int32_t layer = cad.AddLayer("Drawing");
    cad.SetCurLayer(layer);
    cad.AddLine(0, 0, 50, 20);
    form.IWBillet->Initialise(cad.LayerGetID(layer));
    form.IWBillet->CBOrigOrigin->click();
    form.IWBillet->EditOriginX->SetValueFloat(10);
    form.IWBillet->EditOriginY->SetValueFloat(20);
    form.IWBillet->EditWidthB->SetValueFloat(100);
    form.IWBillet->EditDepthB->SetValueFloat(50);
    form.IWBillet->EditHeightB->SetValueFloat(30);
    // Confirms that the billet page took the typed values, so a later failure points at the move
    // check and not at the input.
    ASSERT_EQ(form.IWBillet->GetOriginP().X, 10);
    ASSERT_EQ(form.IWBillet->GetBilletDim().Height, 30);
    auto move = [&](TMachiningType type, double x, double y, double z, double radius) {
        TMachiningItem item;
        item.MachiningType = type;
        item.Axes = AxesOf({0, 1, 2});
        item.Positions = MakePositions(x, y, z);
        item.ToolRadius = radius;
        form.OutputMoveEvent(&form, &item);
        // One bit per axis: X is 1, Y is 2 and Z is 4.
        return form.LastMoveOutside;
    };
    // In X, 105 - 10 + 5 = 100 equals the width and still counts as inside; 106 gives 101 and sets
    // the X bit. For the rapid move, y 14 lies 6 below the origin at 20, more than the radius of
    // 5.
    EXPECT_FALSE(move(mtFeed, 105, 40, 0, 5).any()) << "x - OX + R = W touches the edge";
    EXPECT_EQ(move(mtFeed, 106, 40, 0, 5).to_ulong(), 1u);
    EXPECT_EQ(move(mtRapid, 50, 14, 0, 5).to_ulong(), 2u);
    EXPECT_EQ(move(mtZDepth, 500, 500, 31, 5).to_ulong(), 4u) << "a depth move is checked in Z only";
    // The last move left in Z alone, yet the X label is still showing: warnings add up until
    // ClearWarning.
    EXPECT_TRUE(form.PostProcessor->AxisLabelVisible(0));
    EXPECT_TRUE(form.PostProcessor->AxisLabelVisible(2));
    EXPECT_TRUE(form.PostProcessor->WarningVisible());
    form.PostProcessor->ClearWarning();
    // A full circle about (60, 45) of radius 20 from (80, 45): inside; of radius 30: leaves in Y.
    move(mtFeed, 80, 45, 0, 1);
    TMachiningItem arc;
    arc.MachiningType = mtArc;
    arc.Axes = AxesOf({0, 1});
    // The arc starts where the previous move ended, so giving that same point as its end makes a
    // full circle. With radius 20 it spans y 25 to 65, which is 5 to 45 on a billet 50 deep.
    arc.Positions = MakePositions(80, 45);
    arc.Centre = MakePositions(60, 45, 0);
    arc.Normal = MakePositions(0, 0, 1);
    arc.ToolRadius = 1;
    form.OutputMoveEvent(&form, &arc);
    EXPECT_FALSE(form.LastMoveOutside.any());
    // Radius 30 reaches y 15 to 75, or -5 to 55 from the origin, while x stays within 20 to 80.
    // Only the Y bit may be set.
    move(mtFeed, 90, 45, 0, 1);
    arc.Positions = MakePositions(90, 45);
    form.OutputMoveEvent(&form, &arc);
    EXPECT_EQ(form.LastMoveOutside.to_ulong(), 2u) << "a full circle leaving the billet";
    EXPECT_TRUE(form.PostProcessor->WarningVisible());
    EXPECT_FALSE(form.PostProcessor->AxisLabelVisible(0));
}

TEST(DxfCAMMain, BackIsBarredFromTheBilletPageOnceACutExists) {
    TForm f;
    TCAMMain& form = f.form;
    form.InitFrames();
    EXPECT_EQ(form.FCurrFrame, 0);
    EXPECT_FALSE(form.BtnNext->isEnabled());
    // FrameReady reports the current page as complete, which has to come before the handler will
    // leave a page that waits for input.
    auto next = [&] {
        form.FrameReady(&form);
        form.BtnNextClick();
    };
    next();
    EXPECT_EQ(form.FCurrFrame, 1);
    EXPECT_TRUE(form.BtnBack->isEnabled());
    EXPECT_TRUE(form.BtnNext->isEnabled()) << "the billet page always allows Next";
    CutTypeList.Add(ctFollow);
    // Going back and forward enters the billet page again, so its buttons are worked out with the
    // cut now in the list.
    form.BtnBackClick();
    form.BtnNextClick();
    EXPECT_EQ(form.FCurrFrame, 1);
    EXPECT_FALSE(form.BtnBack->isEnabled()) << "billet page with a cut";
    next();
    EXPECT_TRUE(form.BtnBack->isEnabled()) << "cut list";
    next();
    EXPECT_EQ(form.FCurrFrame, 3);
    EXPECT_EQ(form.BtnNext->text(), "OK");
    EXPECT_TRUE(form.BtnBack->isEnabled()) << "post page";
    form.BtnBackClick();
    EXPECT_EQ(form.BtnNext->text(), "Next >");
    EXPECT_EQ(form.FCurrFrame, 2);
    // The list is global, and a leftover cut would bar Back in later tests.
    CutTypeList.Clear();
}

TEST(DxfCAMMain, TheHostSetsUnitsAndTravel) {
    TCAMMain form;
    form.SetInfoProc(Host(false));
    EXPECT_FALSE(form.Metric());
    EXPECT_FALSE(form.IWLayers->Metric());
    EXPECT_EQ(form.Extents().Width, 100);
    EXPECT_EQ(form.Extents().Height, 300);
    TCAMMain silent;
    // This callback never writes to the value, so metric units and a zero extent are what the form
    // falls back to.
    silent.SetInfoProc([](int32_t, double&, std::string&) {});
    EXPECT_TRUE(silent.Metric()) << "an unanswered question leaves the default";
    EXPECT_EQ(silent.Extents().Width, 0);
}

} // namespace
