// The view frame on the sample machine: output modes, settings, views and cameras, mouse rules, the
// navigation panel, the 2D tools, billet placement and what the viewer shows.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "sim3d/AskSavePos.h"
#include "sim3d/BaseTypeForm.h"
#include "sim3d/MrvsMatSetup.h"
#include "sim3d/NavPanel.h"
#include "sim3d/NavSettings.h"
#include "sim3d/ObjectUnit.h"
#include "sim3d/StatusPanels.h"
#include "sim3d/ViewMotion.h"
#include "sim3d/tests/support/FrameProbe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace vclui::VirtualKeys;
using gls::TAffineVector;

namespace {

// The file is written once and then kept, so settings can pass from one test to the next within
// the same test root. Tests that need a first run remove MorvisM.ini from this folder before they
// build a Host.
std::string MainIni() {
    const fs::path p = cvtest::TestRoot() / "settings" / "Cutvane6.ini";
    fs::create_directories(p.parent_path());
    if (!fs::exists(p)) std::ofstream(p) << "[Default Settings]\n";
    return p.string();
}

// Answers the next modal dialog: runs before on it, then closes it with the result.
void AnswerNextModal(int result, std::function<void(QDialog&)> before = nullptr) {
    // Call this before the code that opens the dialog, because that code does not return until the
    // dialog closes. The timer fires once, inside the dialog's own event loop. If no dialog is up
    // after 50 ms the answer is lost and the dialog stays open. The lambda holds copies of its
    // arguments since this function has returned by then.
    QTimer::singleShot(50, [result, before] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        if (before) before(*d);
        d->done(result);
    });
}

// A frame in a shown window, ready for a test. The window is declared before the frame, so the
// frame is destroyed first, while the window that holds its face still exists.
struct Host {
    cvtest::ScriptedDialogs dialogs;
    QWidget window;
    TMorvisFrame f;

    explicit Host(TxOutputModeType mode, bool withIni = true, bool load = true) {
        vcl::SetWaitScale(0.05);
        f.Initialise();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(f.Face());
        window.resize(800, 600);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The order matters: the settings path comes first, then the machine, then the mode,
        // because setting the mode has no effect until a model is loaded.
        if (withIni) f.SetIniFile(MainIni());
        if (!load) return;
        f.SetMachineDLL((fs::path(CV_DATA_DIR) / "Wrenbench.dll").string());
        f.Set_OutputMode(mode);
        QApplication::processEvents();
    }
    // Asks whether the widget would show inside the frame's face, so the answer does not depend on
    // the state of the window around it.
    bool Shown(QWidget* w) const { return w->isVisibleTo(f.Face()); }
};

float Dist(const TAffineVector& a, const TAffineVector& b) {
    return gls::VectorLength(a - b);
}

} // namespace

// ---- output modes ----

TEST(MorvisFrameFace, EachOutputModeShowsItsButtonsBarsModelAndStartView) {
    // One row holds the expected state of the whole face for a mode. The same frame runs through
    // the rows in turn, so a mode must also hide what the row before it showed. A mode with a
    // single view, such as mtVR or mt2D, has no view buttons at all.
    struct Row {
        TxOutputModeType Mode;
        bool VR, D3, D2, BilletBar, CNCBar, Toolbar, Machine;
        TVisualMode Start;
    };
    const Row rows[] = {
        {mtAll, true, true, true, true, false, true, true, mVr},
        {mtVR, false, false, false, true, false, true, true, mVr},
        {mt3D, false, false, false, false, true, true, false, m3D},
        {mt2D, false, false, false, false, true, true, false, m2D},
        {mt3D2D, false, true, true, false, true, true, false, m3D},
        {mtFanucAll, false, false, false, false, false, false, true, mVr},
        {mtFanuc3D2D, false, false, false, false, false, false, false, m3D},
    };
    Host h(mtAll, false);
    for (const Row& r : rows) {
        h.f.Set_OutputMode(r.Mode);
        SCOPED_TRACE(int(r.Mode));
        EXPECT_EQ(h.Shown(h.f.BtnVR), r.VR);
        EXPECT_EQ(h.Shown(h.f.Btn3D), r.D3);
        EXPECT_EQ(h.Shown(h.f.Btn2D), r.D2);
        EXPECT_EQ(h.Shown(h.f.BilletPosStatus), r.BilletBar);
        EXPECT_EQ(h.Shown(h.f.CNCStatusBar), r.CNCBar);
        EXPECT_EQ(h.Shown(h.f.PosBtnToolBar), r.Toolbar);
        EXPECT_EQ(h.f.Machines->Visible(), r.Machine);
        EXPECT_EQ(h.f.VisualMode, r.Start);
    }
    // Without a toolbar the host still switches views through the menu route.
    h.f.Set_OutputMode(mtFanucAll);
    h.f.MSelectBtn(cb3D);
    EXPECT_EQ(h.f.VisualMode, m3D);
}

TEST(MorvisFrameFace, BeforeAModelTheModeChangesNothingAndCaptionsGiveNames) {
    Host h(mtAll, false, false);
    h.f.Set_OutputMode(mt2D);
    EXPECT_EQ(h.f.Get_OutputMode(), mtAll);
    EXPECT_EQ(h.f.VisualMode, mVr);
    h.f.SetCaption("MY MACHINE");
    // The machine's name is the caption with its first letter kept large and the rest made small,
    // while the caption itself stays as given. This name is also the prefix of the machine's keys
    // in the settings.
    EXPECT_EQ(h.f.FMachineName, "My machine");
    EXPECT_EQ(h.f.Caption(), "MY MACHINE");
    h.f.SetCaption("");
    EXPECT_EQ(h.f.FMachineName, "");
    // A file that does not exist leaves the settings path as it was.
    h.f.SetIniFile((cvtest::TestRoot() / "none.ini").string());
    EXPECT_EQ(h.f.IniFile(), "");
    h.f.SetIniFile(MainIni());
    // The frame does not write into the file it is given. It takes that file's folder and keeps
    // its own MorvisM.ini there.
    EXPECT_EQ(h.f.IniFile(), (fs::path(MainIni()).parent_path() / "MorvisM.ini").string());
}

TEST(MorvisFrameFace, StatusAndOptionButtons) {
    Host h(mt3D2D, false);
    h.f.FX = 12.5;
    h.f.FFeed = 1200;
    h.f.UpdateCNCProperties();
    EXPECT_EQ(h.f.CNCStatusBar->Text(0).toStdString(), " X : 12.500");
    EXPECT_EQ(h.f.CNCStatusBar->Text(3).toStdString(), " F : 1200");
    // A feed of 9e9 stands for no value: the bar goes on showing the last real feed, 1200.
    h.f.FFeed = 9e9;
    h.f.UpdateCNCProperties();
    EXPECT_EQ(h.f.CNCStatusBar->Text(3).toStdString(), " F : 1200");
    h.f.Set_OptionBtns(true);
    EXPECT_TRUE(h.Shown(h.f.TurboBtn));
    EXPECT_TRUE(h.Shown(h.f.OverrideBtn));
    // The option buttons depend on the mode and on the override setting as well as on their own
    // switch. They are switched on again after each change here, and still the turbo button stays
    // away in mtAll and the override button with osxNone.
    h.f.Set_OutputMode(mtAll);
    h.f.Set_OptionBtns(true);
    EXPECT_FALSE(h.Shown(h.f.TurboBtn));
    h.f.Set_OverrideVisible(osxNone);
    h.f.Set_OptionBtns(true);
    EXPECT_FALSE(h.Shown(h.f.OverrideBtn));
    EXPECT_TRUE(h.Shown(h.f.ToolBtnPaths));
}

TEST(MorvisFrameFace, AFirstRunWritesTheViewKeysAtShutdownAndEveryTimerStops) {
    // The old file must go before the Host is built, as the frame reads its settings while it
    // starts. The values checked first are therefore the defaults.
    fs::remove(fs::path(MainIni()).parent_path() / "MorvisM.ini");
    Host h(mtAll);
    EXPECT_DOUBLE_EQ(h.f.NavSpeed, 0.5);
    EXPECT_TRUE(h.f.NavSetForm->ShowNavPanel->isChecked());
    EXPECT_TRUE(h.Shown(h.f.NavPanel));
    // The timer is started by hand so that there is a running one for shutDown to stop.
    h.f.tmrStopMovement->SetEnabled(true);
    h.f.shutDown();
    EXPECT_FALSE(h.f.tmrStopMovement->Enabled());
    vcl::TMemIniFile ini(h.f.IniFile());
    for (const char* k : {"Navigation Speed", "Navigation Panel", "AutoDatum Pos", "AutoDatum UpperPos",
                          "AutoDatum ShiftX", "AutoDatum ShiftY", "AutoDatum ShiftZ", "AutoDatum Shifted",
                          "AutoDatum", "Show Option Buttons", "TurboCount", "AskShowPos"})
        EXPECT_TRUE(ini.ValueExists("Morvis", k)) << k;
    EXPECT_EQ(ini.ReadString("Morvis", "TurboCount", ""), "100");
}

TEST(MorvisFrameFace, NavigationSettingsCancelKeepsThePanelBox) {
    Host h(mtAll);
    h.f.NavSpeed = 0.5;
    // The dialog shows the speed as a percentage, 0.5 as 50. On a cancel the frame has to put back
    // the box that was cleared here and ignore the 90; on acceptance 100 becomes a speed of 1.0.
    AnswerNextModal(QDialog::Rejected, [&](QDialog&) {
        EXPECT_EQ(h.f.NavSetForm->Pos(), 50);
        h.f.NavSetForm->ShowNavPanel->setChecked(false);
        h.f.NavSetForm->SetPos(90);
    });
    h.f.MNavSettings();
    EXPECT_TRUE(h.f.NavSetForm->ShowNavPanel->isChecked());
    EXPECT_DOUBLE_EQ(h.f.NavSpeed, 0.5);
    AnswerNextModal(QDialog::Accepted, [&](QDialog&) { h.f.NavSetForm->SetPos(100); });
    h.f.MNavSettings();
    EXPECT_DOUBLE_EQ(h.f.NavSpeed, 1.0);
    h.f.Set_OutputMode(mt3D2D);
    AnswerNextModal(QDialog::Rejected,
                    [&](QDialog&) { EXPECT_FALSE(h.f.NavSetForm->ShowNavPanel->isVisible()); });
    h.f.MNavSettings();
}

// ---- views and cameras ----

TEST(MorvisFrameFace, LeavingVRAndComingBackRestoresItsCamera) {
    Host h(mtAll);
    // The views share one camera, so leaving VR must store its place and direction before the 3D
    // view moves it. The test first makes sure that it did move, or the return would prove
    // nothing.
    h.f.Camera->SetPosition(300, 900, 1200);
    h.f.Camera->SetDirection(gls::VectorNormalize(TAffineVector{-0.3f, -0.2f, -1}));
    const TAffineVector p = h.f.Camera->Position().Affine(), d = h.f.Camera->Direction().Affine();
    h.f.MSelectBtn(cb3D);
    EXPECT_GT(Dist(h.f.Camera->Position().Affine(), p), 1);
    h.f.MSelectBtn(cbVR);
    EXPECT_LT(Dist(h.f.Camera->Position().Affine(), p), 1e-3f);
    EXPECT_LT(Dist(h.f.Camera->Direction().Affine(), d), 1e-3f);
    // 2D: the position buttons go, and their hints with them; 3D brings the hints back.
    h.f.MSelectBtn(cb2D);
    EXPECT_FALSE(h.Shown(h.f.PosBtns[0]));
    EXPECT_TRUE(h.f.PosBtns[1]->toolTip().isEmpty());
    h.f.MSelectBtn(cb3D);
    EXPECT_EQ(h.f.PosBtns[0]->toolTip().toStdString(), "Start");
    EXPECT_EQ(h.f.PosBtns[2]->toolTip().toStdString(), "Position 2");
}

TEST(MorvisFrameFace, TheVRCameraKeepsOffTheWallsAndItsPitchInBounds) {
    Host h(mtAll);
    h.f.Camera->SetPosition(0, 1250, 5000);
    // This direction points up at about 89.94 degrees, just past the bound of 89. The position is
    // beyond the wall as well, so one call has to correct both.
    h.f.Camera->SetDirection(gls::VectorNormalize(TAffineVector{0, 1, -0.001f}));
    h.f.CheckCameraPos();
    EXPECT_FLOAT_EQ(h.f.Camera->Position().Z, 1900);
    const TAffineVector d = h.f.Camera->Direction().Affine();
    EXPECT_NEAR(std::atan2(d.Y, std::hypot(d.X, d.Z)) * 180 / M_PI, 89, 0.01);
    h.f.Camera->SetPosition(0, 1, 0);
    h.f.CheckCameraPos();
    EXPECT_FLOAT_EQ(h.f.Camera->Position().Y, 50);
    // The 3D view is free.
    h.f.MSelectBtn(cb3D);
    h.f.Camera->SetPosition(0, 1250, 5000);
    h.f.CheckCameraPos();
    EXPECT_FLOAT_EQ(h.f.Camera->Position().Z, 5000);
}

TEST(MorvisFrameFace, BilletPicturesTakeTheBilletsShape) {
    int w, h;
    // The longer side of the billet gets 200 pixels and the other follows in proportion: 100 by 50
    // gives 200 by 100, and 50 by 100 gives 100 by 200. A square is the exception, with 200 by
    // 180.
    TMorvisFrame::BitmapSize(100, 100, w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 180);
    TMorvisFrame::BitmapSize(100, 50, w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    TMorvisFrame::BitmapSize(50, 100, w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 200);
    Host host(mt3D2D);
    host.f.SetBilletSizePos(10, 10, 100, 50, 20);
    const std::string file = (cvtest::TestRoot() / "billet.bmp").string();
    ASSERT_TRUE(host.f.SaveBitmap(file));
    std::ifstream in(file, std::ios::binary);
    // The first 26 bytes of a bitmap file reach to the end of its size fields, with the width at
    // offset 18 and the height at 22. The height may be negative for rows stored from the top
    // down, hence the absolute value.
    char head[26];
    in.read(head, 26);
    EXPECT_EQ(std::string(head, 2), "BM");
    int32_t bw, bh;
    std::memcpy(&bw, head + 18, 4);
    std::memcpy(&bh, head + 22, 4);
    EXPECT_EQ(bw, 200);
    EXPECT_EQ(std::abs(bh), 100);
    EXPECT_EQ(host.f.VisualMode, m3D);
}

// ---- mouse ----

TEST(MorvisFrameFace, TheVRWalkerTurnsByTheNavigationSpeed) {
    Host h(mtAll);
    h.f.NavSpeed = 0.5;
    h.f.Camera->SetDirection({0, 0, -1});
    h.f.Mover.Shift = ssLeft;
    // The mover is filled in directly, without mouse events, so that one call makes exactly one
    // step of the walk: a drag of 50 pixels at speed 0.5 turns the camera by 0.04 radians. The
    // sign is not checked here.
    h.f.Mover.StartP = {100, 100};
    h.f.Mover.CurrentP = {150, 100};
    h.f.DoCameraEvent();
    const TAffineVector d = h.f.Camera->Direction().Affine();
    EXPECT_NEAR(std::atan2(std::fabs(d.X), -d.Z), 0.04, 1e-4);
    EXPECT_TRUE(h.f.AnimationOn(TMorvisFrame::aeCamera));
    EXPECT_TRUE(h.f.StopNavigationMover(0));
    EXPECT_FALSE(h.f.AnimationOn(TMorvisFrame::aeCamera));
    EXPECT_FALSE(h.f.CenterSqr->isVisible());
    // A right press with Shift shows no square.
    h.f.StartWalker(h.f.Viewer, ssRight | ssShift, 200, 200);
    EXPECT_FALSE(h.f.CenterSqr->isVisible());
    h.f.StartWalker(h.f.Viewer, ssLeft, 200, 200);
    EXPECT_TRUE(h.f.CenterSqr->isVisible());
    h.f.ViewerMouseUp(h.f.Viewer, 0, 0, 200, 200);
    EXPECT_FALSE(h.f.CenterSqr->isVisible());
}

TEST(MorvisFrameFace, ThreeDZoomAndOrbitKeepTheirLimits) {
    Host h(mt3D);
    h.f.SetBilletSizePos(10, 10, 100, 50, 20);
    const TAffineVector c = h.f.CenterBillet->AbsolutePosition().Affine();
    const float BX = h.f.FObjectModule->BilletSizeX, BY = h.f.FObjectModule->BilletSizeY;
    // The distance limits come from the billet. For 100 by 50 by 20 the farthest is 2 *
    // sqrt(12500), about 223.6, and the nearest is 20 / 2 = 10. The drags below are far longer
    // than needed, so they must end on the limits.
    const float maxD = 2 * std::sqrt(BX * BX + BY * BY), minD = h.f.FObjectModule->BilletSizeZ / 2;
    h.f.Mover.CurrentP = {400, 0};
    for (int y = 0; y < 4000; y += 200)
        h.f.ViewerMouseMove(h.f.Viewer, ssRight, 400, y);
    EXPECT_NEAR(Dist(h.f.Camera->Position().Affine(), c), maxD, 0.05f);
    for (int y = 4000; y > -4000; y -= 200)
        h.f.ViewerMouseMove(h.f.Viewer, ssRight, 400, y);
    EXPECT_NEAR(Dist(h.f.Camera->Position().Affine(), c), minD, 0.05f);
    // A left drag orbits the billet. However far it goes, the camera may not sink below the height
    // of the billet's centre.
    for (int y = 0; y < 400; y += 10)
        h.f.ViewerMouseMove(h.f.Viewer, ssLeft, 400, y);
    EXPECT_GE(h.f.Camera->Position().Y, c.Y - 1e-3f);
    // Ctrl with the left button changes nothing.
    const TAffineVector before = h.f.Camera->Position().Affine();
    h.f.ViewerMouseMove(h.f.Viewer, ssLeft | ssCtrl, 450, 450);
    EXPECT_LT(Dist(h.f.Camera->Position().Affine(), before), 1e-4f);
}

TEST(MorvisFrameFace, TwoDZoomWindowScales) {
    Host h(mt2D);
    h.f.SetBilletSizePos(0, 0, 100, 50, 20);
    // Every window is measured from the unzoomed view, which is why ZoomAll2D comes first. The
    // scale is the larger of the two ratios of billet to window: 10 by 30 gives max(100 / 10, 50 /
    // 30) = 10, and 40 by 10 gives max(2.5, 5) = 5. A window only 0.5 wide leaves the scale at 1.
    const auto zoom = [&](float w, float d) {
        h.f.ZoomAll2D();
        h.f.ZoomRect->SetAbsolutePosition(h.f.ProxyPosBillet->AbsolutePosition().Affine());
        h.f.ZoomRect->Nodes[2].X = w;
        h.f.ZoomRect->Nodes[2].Z = d;
        h.f.Do2DZoom();
        return h.f.BilletScale();
    };
    EXPECT_FLOAT_EQ(zoom(10, 30), 10);
    EXPECT_FLOAT_EQ(zoom(40, 10), 5);
    EXPECT_FLOAT_EQ(zoom(0.5f, 10), 1);
    // A window under 5 units drawn with the mouse does not zoom.
    h.f.ZoomAll2D();
    h.f.ViewerMouseDown(h.f.Viewer, 0, ssLeft, 400, 300);
    ASSERT_TRUE(h.f.ZoomRect->Visible());
    h.f.ViewerMouseMove(h.f.Viewer, ssLeft, 402, 302);
    h.f.ViewerMouseUp(h.f.Viewer, 0, 0, 402, 302);
    EXPECT_FALSE(h.f.ZoomRect->Visible());
    EXPECT_FLOAT_EQ(h.f.BilletScale(), 1);
    EXPECT_FALSE(h.f.TBZoomAll2D->isEnabled());
}

TEST(MorvisFrameFace, ADraggedBilletStopsTouchingTheWorkAreaAndAsks) {
    Host h(mtAll);
    double reportedX = -1;
    h.f.OnBilletPosChange = [&](void*, double X, double) { reportedX = X; };
    auto* area = dynamic_cast<gls::TGLCube*>(h.f.WorkArea);
    auto* billet = dynamic_cast<gls::TGLCube*>(h.f.Billet);
    ASSERT_TRUE(area && billet);
    // The pick is set by hand in place of a press on the billet. The drag works from the last
    // world position of the mouse, so that position and its flag must be set before the first
    // move.
    h.f.CurrentPick = h.f.Billet;
    h.f.DoSelectObject();
    h.f.lastMouseWorldPos = h.f.MouseWorldPos(h.f.Billet, 400, 300);
    h.f.FLastMouseWorldPosSet = true;
    for (int x = 400; x < 2400; x += 100)
        h.f.ViewerMouseMove(h.f.Viewer, ssLeft | ssShift, x, 300);
    // The billet may leave the work area until its left edge touches the area's right edge, so the
    // centre stops at half of each width added together. Measured from the area's left edge, its
    // own left edge is then at the full width, which is the X reported after the dialog.
    EXPECT_FLOAT_EQ(billet->Position().X, area->CubeWidth / 2 + billet->CubeWidth / 2);
    AnswerNextModal(6, [](QDialog& d) { EXPECT_EQ(d.windowTitle(), "Save Billet Position"); });
    h.f.ViewerMouseUp(h.f.Viewer, 0, 0, 2400, 300);
    EXPECT_NEAR(reportedX, area->CubeWidth, 0.01);
}

TEST(MorvisFrameFace, PanelNudgesFollowTheDrag) {
    Host h(mtAll);
    TNavPanel& p = *h.f.NavPanel;
    const QPoint o = p.BarOrigin();
    const int x = o.x() + p.Btn(bnPanZoom).X + 10, y = o.y() + p.Btn(bnPanZoom).Y + 10;
    p.DoMouseDown(0, ssLeft, x, y);
    ASSERT_EQ(p.ActiveBtn(), acPanZoom);
    // Each direction is judged alone. A drag of 10 or 8 pixels moves the picture by a fixed 3,
    // while 2 pixels are too few to move it.
    p.DoMouseMove(ssLeft, x + 10, y + 2);
    EXPECT_EQ(p.Btn(bnPanZoom).dX, 3);
    EXPECT_EQ(p.Btn(bnPanZoom).dY, 0);
    p.DoMouseMove(ssLeft, x + 10, y + 8);
    EXPECT_EQ(p.Btn(bnPanZoom).dX, 3);
    EXPECT_EQ(p.Btn(bnPanZoom).dY, 3);
    p.DoMouseUp(0, 0, x + 10, y + 8);
    EXPECT_EQ(p.ActiveBtn(), acNone);
    EXPECT_EQ(p.Btn(bnPanZoom).dX, 0);
    // The Around picture's place selects Rotate.
    p.DoMouseDown(0, ssLeft | ssCtrl, o.x() + p.Btn(bnAround).X + 5, o.y() + 10);
    EXPECT_EQ(p.ActiveBtn(), acRotate);
    EXPECT_TRUE(p.CtrlMode());
    p.DoMouseUp(0, 0, 0, 0);
}

// The override pots' viewer lies over the view: what it does not take itself goes on to the view in
// the view's own co-ordinates, with the pointer really moved over it.
TEST(MorvisFrameFace, ThePointerOverThePotsViewerReachesTheViewBehindIt) {
    Host h(mtAll);
    h.f.Set_OptionBtns(true);
    h.f.Set_OverrideVisible(osxBoth);
    ASSERT_TRUE(h.f.OverrideBtn->isVisible());
    QTest::mouseClick(h.f.OverrideBtn, Qt::LeftButton);
    QWidget* pots = h.f.OverrideViewer;
    ASSERT_TRUE(pots->isVisible());
    QTest::mouseMove(pots, pots->rect().center());
    // The second move makes sure the pots' viewer sees the pointer travel to this corner, away
    // from the pots in its middle.
    QTest::mouseMove(pots, QPoint(4, 4));
    QTest::qWait(300); // the view's hover check runs for the point under the pots, too
    // A left press beside the pots walks the VR camera: dragging right turns it to the right.
    h.f.Camera->SetDirection({0, 0, -1});
    QTest::mousePress(pots, Qt::LeftButton, {}, QPoint(4, 4));
    // The press only asks for a pick, and the walker starts once that pick has run, so the test
    // waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.f.AnimationOn(TMorvisFrame::aeCamera); }, 20000));
    EXPECT_EQ(h.f.Mover.StartP.X, h.f.Viewer->mapFromGlobal(pots->mapToGlobal(QPoint(4, 4))).x());
    QTest::mouseMove(pots, QPoint(40, 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.f.Camera->Direction().X > 1e-3f; }, 20000));
    QTest::mouseRelease(pots, Qt::LeftButton, {}, QPoint(40, 4));
    EXPECT_FALSE(h.f.AnimationOn(TMorvisFrame::aeCamera));
    EXPECT_FALSE(h.f.CenterSqr->isVisible());
    cvtest::SaveScreenshot(h.window, "morvis_frame_pots_viewer");
}

// A click whose release comes before its press's pick has run leaves no walker behind: the camera
// stands still and the centre square is gone, as after a slower click.
TEST(MorvisFrameFace, AQuickClickInVRLeavesNoWalkerRunning) {
    Host h(mtAll);
    const QPoint at(60, h.f.Viewer->height() / 2);
    QTest::mouseMove(h.f.Viewer, at);
    for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mouseClick(h.f.Viewer, b, {}, at);
        // Both flags have to be clear: one covers the time until the pick starts and the other the
        // pick itself. Checking sooner could miss a walker that the late pick would start.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !h.f.FPickPosted && !h.f.FindingPick; }, 20000));
        QApplication::processEvents();
        EXPECT_FALSE(h.f.AnimationOn(TMorvisFrame::aeCamera)) << int(b);
        EXPECT_FALSE(h.f.CenterSqr->isVisible()) << int(b);
        EXPECT_EQ(h.f.Mover.Shift, 0) << int(b);
    }
    cvtest::SaveScreenshot(h.window, "morvis_frame_quick_click");
}

// ---- 2D tools, lights and pots ----

TEST(MorvisFrameFace, SectionLightsAndPots) {
    Host h(mt2D);
    h.f.SetBilletSizePos(0, 0, 100, 50, 20);
    h.f.SectionBtn->setChecked(true);
    h.f.SectionBtnClick(h.f.SectionBtn);
    // With the section on, the cross hairs start 1 inside the right edge of the 100 wide billet
    // and on the edge where Z is 0. Depth runs towards negative Z, so a position far outside is
    // brought back to 99 and -49.
    EXPECT_FLOAT_EQ(h.f.CrossHairY->Position().X, 99);
    EXPECT_FLOAT_EQ(h.f.CrossHairX->Position().Z, 0);
    EXPECT_TRUE(h.f.SectionLines->Visible());
    EXPECT_FALSE(h.f.CrossHairs->Visible());
    EXPECT_TRUE(h.f.FObjectModule->SecRightBillet->Visible());
    h.f.PositionCrossHairs(500, -500);
    EXPECT_FLOAT_EQ(h.f.CrossHairY->Position().X, 99);
    EXPECT_FLOAT_EQ(h.f.CrossHairX->Position().Z, -49);

    h.f.PotPick = h.f.FeedPot;
    h.f.FeedPotAngle = 0;
    h.f.Mover.StartP = {0, 0};
    // The feed pot turns in steps of 90 degrees. A drag of 30 pixels is too short for a step and
    // 60 is enough for one.
    h.f.Mover.CurrentP = {0, 30};
    h.f.Mover.Shift = ssLeft;
    h.f.OverrideMove();
    EXPECT_FLOAT_EQ(h.f.FeedPotAngle, 0);
    h.f.Mover.StartP = {0, 0};
    h.f.Mover.CurrentP = {0, 60};
    h.f.OverrideMove();
    EXPECT_FLOAT_EQ(h.f.FeedPotAngle, 90);

    h.f.OverrideBtn->setChecked(true);
    // The pots and the light share the place over the view, so opening one closes the other and
    // releases its button.
    h.f.OverrideBtnClick(nullptr);
    EXPECT_TRUE(h.Shown(h.f.OverrideViewer));
    h.f.LightPosBtn->setChecked(true);
    h.f.LightPosBtnClick(nullptr);
    EXPECT_TRUE(h.Shown(h.f.LightViewer));
    EXPECT_FALSE(h.Shown(h.f.OverrideViewer));
    EXPECT_FALSE(h.f.OverrideBtn->isChecked());
    h.f.LightViewerMouseDown(1, 0, 0);
    h.f.LightViewerMouseUp();
    EXPECT_FLOAT_EQ(h.f.LightPos[m2D][0], -2000);
    h.f.MSelectBtn(cbOverride);
    EXPECT_FALSE(h.Shown(h.f.LightViewer));
    h.f.Set_OverrideVisible(osxNone);
    EXPECT_FALSE(h.Shown(h.f.OverrideViewer));
    EXPECT_FALSE(h.f.OverrideBtn->isChecked());
}

// ---- billet placement ----

TEST(MorvisFrameFace, PlacementKeepsEdgesAndGrowsTheHolderForAPlate) {
    Host h(mtAll);
    auto* area = dynamic_cast<gls::TGLCube*>(h.f.WorkArea);
    auto* billet = dynamic_cast<gls::TGLCube*>(h.f.Billet);
    // Positions are those of the centres, measured from the middle of the work area, so half of
    // each width turns them into an edge distance. The front edge is measured the other way round
    // because Z grows towards the front.
    const auto leftEdge = [&] { return area->CubeWidth / 2 + billet->Position().X - billet->CubeWidth / 2; };
    const auto frontEdge = [&] {
        return -(billet->Position().Z - area->CubeDepth / 2 + billet->CubeDepth / 2);
    };
    h.f.Set_WorkHolder(whTape);
    h.f.Material = {};
    h.f.SetBilletSizePos(10, 20, 80, 40, 10);
    // A position of 9e9 means keep the present one. The edges stay at 10 and 20 while the size
    // changes, so it is the centre that moves.
    h.f.SetBilletSizePos(9e9, 9e9, 100, 50, 20);
    EXPECT_NEAR(leftEdge(), 10, 1e-3);
    EXPECT_NEAR(frontEdge(), 20, 1e-3);
    EXPECT_NEAR(h.f.Material.Pos_X, 10, 1e-3);

    h.f.Set_WorkHolder(whBottomLeft);
    // The plate adds 48 to the width and 11 to the depth: 100 becomes 148 and 50 becomes 61. The
    // outer cube stands for billet and plate together, and PosBillet marks the place inside it, 36
    // from the left and 11 from the front.
    EXPECT_FLOAT_EQ(billet->CubeWidth, 148);
    EXPECT_FLOAT_EQ(billet->CubeDepth, 61);
    EXPECT_FLOAT_EQ(h.f.PosBillet->Position().X + billet->CubeWidth / 2, 36);
    EXPECT_FLOAT_EQ(billet->CubeDepth / 2 - h.f.PosBillet->Position().Z, 11);
    EXPECT_TRUE(h.f.LPlate->Visible());
    EXPECT_EQ(h.f.LPlate->Parent(), h.f.Billet);
    h.f.Set_WorkHolder(whTape);
    EXPECT_EQ(h.f.LPlate->Parent(), h.f.Fixtures);
    EXPECT_FALSE(h.f.LPlate->Visible());

    double px, py, sx, sy, sz;
    // When the host answers with zeros, the frame falls back on its own values: position 50, 50
    // and a billet of 100 by 100 by 10.
    h.f.OnMaterialPos = [](void*, double& a, double& b, double& c, double& d, double& e) {
        a = b = c = d = e = 0;
    };
    h.f.MaterialPos(px, py, sx, sy, sz);
    EXPECT_EQ(std::vector<double>({px, py, sx, sy, sz}), std::vector<double>({50, 50, 100, 100, 10}));

    // A new machine takes the beds and the plate off the old one.
    h.f.Set_WorkHolder(whBottomRight);
    h.f.CreateBed(btMDF);
    h.f.SetMachineDLL((fs::path(CV_DATA_DIR) / "Wrenbench.dll").string());
    EXPECT_EQ(h.f.MDFBed, nullptr);
    EXPECT_EQ(h.f.LPlate->Parent(), h.f.Fixtures);
    h.f.Set_OutputMode(mtAll);
    EXPECT_NE(h.f.CollisionBed, nullptr);

    h.f.MrvsMatSetupF->SetMeshGrid(0.5f);
    h.f.ResetBillet();
    EXPECT_FLOAT_EQ(h.f.MrvsMatSetupF->MeshGrid(), 0.2f);
    EXPECT_FALSE(h.f.Loading);
}

TEST(MorvisFrameFace, TheWorkAreaOfAMachineSurvivesARestart) {
    const std::string ini = (fs::path(MainIni()).parent_path() / "MorvisM.ini").string();
    fs::remove(ini);
    {
        Host h(mtAll);
        h.f.SetCaption("Wrenbench");
        h.f.Set_WorkHolder(whTopRight);
        h.f.BaseTypeF->BaseHeight = 12;
        h.f.shutDown();
    }
    vcl::TMemIniFile back(ini);
    // The work holder is stored as a number under a key that begins with the machine's name, so
    // each machine has its own. The second frame is given no caption and still has to find these
    // values.
    EXPECT_EQ(back.ReadString("Morvis", "Wrenbench_WorkHolder", ""), "3");
    Host again(mtAll);
    EXPECT_EQ(again.f.Get_WorkHolder(), whTopRight);
    EXPECT_FLOAT_EQ(again.f.BaseTypeF->BaseHeight, 12);
}

// ---- what the viewer shows ----

TEST(MorvisFrameFace, PixelProbesOfTheThreeViews) {
    Host h(mtAll);
    QApplication::processEvents();
    const QImage vr = h.f.Viewer->RenderToImage();
    ASSERT_FALSE(vr.isNull());
    cvtest::SaveArtifact(vr, "vr");
    // The machine stands in the middle of its room: the centre differs from the floor and walls.
    const QColor centre = vr.pixelColor(vr.width() / 2, vr.height() / 2);
    const QColor floor = vr.pixelColor(vr.width() / 2, vr.height() - 3);
    const QColor wall = vr.pixelColor(vr.width() / 2, 3);
    EXPECT_NE(centre, floor);
    EXPECT_NE(floor, wall);
    EXPECT_NE(wall, QColor(0, 0, 0));

    h.f.MSelectBtn(cb3D);
    const QImage d3 = h.f.Viewer->RenderToImage();
    cvtest::SaveArtifact(d3, "3d");
    const QColor background = d3.pixelColor(2, 2);
    EXPECT_NE(d3.pixelColor(d3.width() / 2, d3.height() / 2), background);

    h.f.MSelectBtn(cb2D);
    h.f.SetBilletSizePos(50, 50, 100, 50, 20);
    h.f.ResetBillet();
    QApplication::processEvents();
    const QImage d2 = h.f.Viewer->RenderToImage();
    cvtest::SaveArtifact(d2, "2d");
    // The corner pixel serves as the background colour. The billet has to fit the view with some
    // of that colour left beyond each side.
    const QColor back2 = d2.pixelColor(2, 2);
    EXPECT_NE(d2.pixelColor(d2.width() / 2, d2.height() / 2), back2);
    // A margin of background on all four sides.
    for (QPoint p : {QPoint(d2.width() / 2, 3), QPoint(d2.width() / 2, d2.height() - 4),
                     QPoint(3, d2.height() / 2), QPoint(d2.width() - 4, d2.height() / 2)})
        EXPECT_EQ(d2.pixelColor(p), back2) << p.x() << "," << p.y();
}

TEST(MorvisFrameFace, FramesKeepTheirOwnDialogsAndAPickRunsAfterThePressOneAtATime) {
    Host h(mtAll);
    {
        // The second frame lives only in this block. If the two shared a dialog or an object
        // module, its end would take them from the first frame, and opening the settings below
        // would fail.
        TMorvisFrame other;
        other.Initialise();
        EXPECT_NE(other.NavSetForm.get(), h.f.NavSetForm.get());
        EXPECT_NE(other.FObjectModule.get(), h.f.FObjectModule.get());
    }
    // The later frame is gone; this one still has its own dialog.
    AnswerNextModal(QDialog::Rejected);
    h.f.MNavSettings();
    EXPECT_TRUE(h.f.NavSetForm);

    // The press only posts the pick, so the walker is not running yet. It starts when the events
    // are processed, and the second press in between must not queue another pick.
    h.f.ViewerMouseDown(h.f.Viewer, 0, ssRight, 400, 300);
    EXPECT_TRUE(h.f.FPickPosted);
    EXPECT_FALSE(h.f.AnimationOn(TMorvisFrame::aeCamera));
    h.f.ViewerMouseDown(h.f.Viewer, 0, ssRight, 400, 300); // no second pick while one waits
    QApplication::processEvents();
    EXPECT_FALSE(h.f.FPickPosted);
    EXPECT_FALSE(h.f.FindingPick);
    EXPECT_TRUE(h.f.AnimationOn(TMorvisFrame::aeCamera));
    EXPECT_TRUE(h.f.CenterSqr->isVisible());
    h.f.ViewerMouseUp(h.f.Viewer, 1, 0, 400, 300);
    EXPECT_FALSE(h.f.AnimationOn(TMorvisFrame::aeCamera));
}

TEST(MorvisFrameFace, TheLoadingTextShowsUntilTheBilletIsFirstReset) {
    Host h(mtAll, false, false);
    ASSERT_TRUE(h.f.Loading);
    // Counts clearly red pixels in a band of 25 rows around the middle, where the loading text is
    // drawn. Limits on the colours are used because smoothed letters have no single exact red.
    const auto redNearCentre = [&] {
        const QImage img = h.f.Viewer->RenderToImage();
        int red = 0;
        for (int y = img.height() / 2 - 20; y < img.height() / 2 + 5; ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return red;
    };
    cvtest::SaveArtifact(h.f.Viewer->RenderToImage(), "sim3d_loading");
    EXPECT_GT(redNearCentre(), 20);
    h.f.ResetBillet();
    EXPECT_FALSE(h.f.Loading);
    EXPECT_EQ(redNearCentre(), 0);
}

// ---- the tool of the 3D and 2D views ----

TEST(MorvisFrameFace, TheThreeDToolStandsOverTheProxyBilletWhereTheMachinesToolStandsOverTheBillet) {
    Host h(mt3D2D);
    // Both handlers must be in place before the tooling is loaded, since that is when the frame
    // asks for the current tool and its dimensions.
    h.f.OnCurrentTool = [](void*, int32_t& t) { t = 1; };
    h.f.OnNeedTool = [](void*, int32_t, TxCutterType& type, double& d, double& l, double&, double& fl,
                        double&) { type = ctxSlot, d = 6, l = 40, fl = 15; };
    ASSERT_TRUE(h.f.LoadTooling(0));
    h.f.SetBilletSizePos(0, 0, 100, 50, 20);
    h.f.ResetBillet();
    auto view = MakeFrameMotion(h.f);
    view->SetAutoDatum(true);
    view->SetFeed(3000);
    view->SetCycle(1);
    // Animated, every move places the tool of the 3D and 2D views; a turbo run leaves it where it
    // stood until the cycle stops.
    for (bool turbo : {false, true}) {
        SCOPED_TRACE(turbo ? "turbo" : "animated");
        view->SetTurbo(turbo);
        // The turbo run goes to 40 and the animated one to 20, so a tool left behind can be told
        // from one that has followed.
        const double x = turbo ? 40 : 20;
        view->Rapid(x, 15, 3);
        view->Linear(x, 15, -1);
        double vx, vy, vz, px, py, pz;
        ASSERT_TRUE(cvtest::ToolTipFromBilletCorner(*view, vx, vy, vz));
        EXPECT_NEAR(vx, x, 0.01);
        EXPECT_NEAR(vy, 15, 0.01);
        EXPECT_NEAR(vz, -1, 0.01);
        ASSERT_TRUE(cvtest::Tool3D2DFromProxyCorner(*view, px, py, pz));
        if (turbo) {
            EXPECT_NEAR(px, 20, 0.01) << "still where the animated run left it";
            // Stopping the cycle is what brings the tool of the 3D and 2D views up to date after a
            // turbo run, so its tip is measured again before the comparison.
            view->SetCycle(0);
            ASSERT_TRUE(cvtest::Tool3D2DFromProxyCorner(*view, px, py, pz));
        }
        EXPECT_NEAR(px, vx, 0.01);
        EXPECT_NEAR(py, vy, 0.01);
        EXPECT_NEAR(pz, vz, 0.01);
        view->SetCycle(1);
    }
    QApplication::processEvents();
    EXPECT_TRUE(cvtest::SaveScreenshot(h.window, "sim3d_tool3d2d"));
    view->SetCycle(0);
}
