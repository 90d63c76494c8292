/*
 * Drives the viewer widget in real windows: picking, repainting, camera lifetime, mouse rays and
 * mouse events, with a last test on orbiting a camera round its target. Most tests put a
 * ViewerStage's camera into a TGLSceneViewer, show it and then ask for a picked object or grab the
 * framebuffer. The scene and the viewer have separate lifetimes, and two tests destroy a camera or
 * the whole scene while the viewer lives on.
 */
#include "../support/SceneTestFiles.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

using namespace gls;

namespace {

// A red cube in the origin, seen from 5 units away on the +Z side, so the middle of the window
// falls on it.
struct ViewerStage {
    TGLScene scene;
    TGLCamera* camera;
    TGLCube* cube;
    ViewerStage() {
        camera = scene.Objects().AddNewChild<TGLCamera>();
        camera->SetPosition(0, 0, 5);
        camera->SetDirection({0, 0, -1});
        camera->DepthOfView = 100;
        scene.Objects().AddNewChild<TGLLightSource>()->SetPosition(3, 3, 3);
        cube = scene.Objects().AddNewChild<TGLCube>();
        cube->Name = "Cube";
        cube->Material.FrontProperties.Diffuse = {1, 0, 0, 1};
    }
};

// Waits until the window is really on screen before the caller picks or grabs. A timeout marks the
// test as failed but returns from this function alone.
void Show(TGLSceneViewer& v, int w, int h) {
    v.resize(w, h);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
}

} // namespace

TEST(SceneViewer, PicksTheFrontVisibleObjectAndNothingOnTheBackground) {
    ViewerStage s;
    TGLSceneViewer viewer;
    viewer.SetDpi(96);
    viewer.SetCamera(s.camera);
    Show(viewer, 200, 150);
    EXPECT_EQ(viewer.GetPickedObject(100, 75), s.cube);
    EXPECT_EQ(viewer.GetPickedObject(2, 2), nullptr);
    // The point lies outside the 200 x 150 window, where the answer must be null as well.
    EXPECT_EQ(viewer.GetPickedObject(-1, 500), nullptr);
    // A hidden object in front is never picked; a visible one in front is.
    auto* front = s.scene.Objects().AddNewChild<TGLCube>();
    // At z = 2 the small cube stands between the camera at 5 and the first cube, and covers the
    // centre pixel.
    front->SetPosition(0, 0, 2);
    front->SetScale(0.3f, 0.3f, 0.3f);
    front->SetVisible(false);
    EXPECT_EQ(viewer.GetPickedObject(100, 75), s.cube);
    front->SetVisible(true);
    EXPECT_EQ(viewer.GetPickedObject(100, 75), front);
    // Children of a hidden object are hidden with it.
    auto* holder = s.scene.Objects().AddNewChild<TGLDummyCube>();
    // front itself stays visible after the move; hiding its new parent is what must take it out of
    // picking.
    front->MoveTo(holder);
    holder->SetVisible(false);
    EXPECT_EQ(viewer.GetPickedObject(100, 75), s.cube);
    viewer.grabFramebuffer().save(
        QString::fromStdString((cvtest::ArtifactsDir() / "scene_viewer_pick.png").string()));
}

TEST(SceneViewer, TwoViewersShareOneSceneAndRepaintOnChanges) {
    ViewerStage s;
    auto* side = s.scene.Objects().AddNewChild<TGLCamera>();
    // Looks at the cube from the +X side, so the two viewers show one scene through different
    // cameras.
    side->SetPosition(5, 0, 0);
    side->SetDirection({-1, 0, 0});
    side->DepthOfView = 100;
    TGLSceneViewer a, b;
    a.SetCamera(s.camera);
    b.SetCamera(side);
    b.SetBackgroundColor({0, 0, 0.5f, 1});
    int painted = 0;
    b.OnPostRender = [&](void*, QPainter& p) {
        ++painted;
        p.fillRect(0, 0, 10, 10, Qt::white);
    };
    Show(a, 160, 120);
    Show(b, 160, 120);
    QImage ia = a.grabFramebuffer(), ib = b.grabFramebuffer();
    EXPECT_GT(ia.pixelColor(80, 60).red(), 100);
    EXPECT_GT(ib.pixelColor(80, 60).red(), 100);
    EXPECT_GT(ib.pixelColor(150, 110).blue(), 100); // its own background
    EXPECT_GT(painted, 0);
    EXPECT_EQ(ib.pixelColor(3, 3), QColor(Qt::white)); // the after-render painter draws on top
    ib.save(QString::fromStdString((cvtest::ArtifactsDir() / "scene_viewer_side.png").string()));
    // A change to the shared scene shows in both.
    s.cube->Material.FrontProperties.Diffuse = {0, 1, 0, 1};
    s.cube->StructureChanged();
    // Lets repaints queued by the change run before both windows are read again.
    QApplication::processEvents();
    ia = a.grabFramebuffer();
    ib = b.grabFramebuffer();
    EXPECT_GT(ia.pixelColor(80, 60).green(), 100);
    EXPECT_GT(ib.pixelColor(80, 60).green(), 100);
    // Freeing the camera leaves the viewer without one.
    s.scene.Objects().Remove(side).reset();
    // Remove hands over ownership and reset destroys the camera at once, so the viewer must have
    // let go of its pointer by now. The grab that follows has to work without a camera.
    EXPECT_EQ(b.Camera(), nullptr);
    b.grabFramebuffer();
}

TEST(SceneViewer, OutlivesItsScene) {
    TGLSceneViewer v;
    {
        // The inner block ends the scene's life before the viewer's. Afterwards the camera is
        // null, picking finds nothing and a repaint shows plain black.
        ViewerStage s;
        v.SetCamera(s.camera);
        v.SetDpi(96);
        Show(v, 200, 150);
        EXPECT_EQ(v.GetPickedObject(100, 75), s.cube);
        const TGLFacts facts = v.GLFacts();
        EXPECT_GT(facts.DepthBits, 0);
        EXPECT_EQ(facts.RedBits, 8);
    }
    EXPECT_EQ(v.Camera(), nullptr);
    EXPECT_EQ(v.GetPickedObject(100, 75), nullptr);
    v.update();
    QApplication::processEvents();
    EXPECT_TRUE(v.grabFramebuffer().pixelColor(100, 75) == QColor(Qt::black));
}

// The window is sized but not shown, as the ray needs just the size, dpi and camera. Pixel 30
// covers 30 to 31, so its ray goes through 30.5 and projects back there. The last plane, z = 10,
// lies behind the camera at z = 5 and must not be hit.
TEST(SceneViewer, ScreenRayMeetsThePlaneUnderTheMouse) {
    ViewerStage s;
    TGLSceneViewer v;
    v.SetDpi(96);
    v.SetCamera(s.camera);
    v.resize(200, 200);
    TAffineVector hit;
    // The centre pixel looks straight down -Z.
    ASSERT_TRUE(v.ScreenVectorIntersectWithPlane(100, 100, {0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.X, 0, 0.05f);
    EXPECT_NEAR(hit.Y, 0, 0.05f);
    // A point of the plane projects back to the pixel it came from.
    ASSERT_TRUE(v.ScreenVectorIntersectWithPlane(30, 170, {0, 0, 0}, {0, 0, 1}, hit));
    float x, y;
    ASSERT_TRUE(s.camera->WorldToScreen(200, 200, 96, hit, x, y));
    EXPECT_NEAR(x, 30.5f, 0.01f);
    EXPECT_NEAR(y, 170.5f, 0.01f);
    // Facing away, there is no intersection.
    EXPECT_FALSE(v.ScreenVectorIntersectWithPlane(100, 100, {0, 0, 10}, {0, 0, 1}, hit));
}

TEST(SceneViewer, MouseEventsCarryTheButtonsInTheShiftState) {
    ViewerStage s;
    TGLSceneViewer v;
    v.SetCamera(s.camera);
    Show(v, 100, 100);
    std::vector<int> shifts;
    v.OnMouseDown = [&](void*, TMouseButton, vclui::VirtualKeys::TShiftState sh, int, int) {
        shifts.push_back(sh);
    };
    QTest::mousePress(&v, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    QTest::mouseRelease(&v, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    QTest::mousePress(&v, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(&v, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    // Ctrl counts 4 and the left button 8, together 12; the right button alone is 16.
    EXPECT_EQ(shifts, (std::vector<int>{12, 16}));
}

TEST(Camera, MoveAroundTargetKeepsTheDistanceAndLooksAtTheTarget) {
    TGLScene scene;
    auto* target = scene.Objects().AddNewChild<TGLDummyCube>();
    target->SetPosition(1, 2, 3);
    auto* cam = scene.Objects().AddNewChild<TGLCamera>();
    cam->SetPosition(1, 2, 13);
    cam->TargetObject = target;
    cam->PointTo({1, 2, 3}, {0, 1, 0});
    // The second angle turns about the up axis: from 10 units along +Z, at (1, 2, 13), the camera
    // moves to 10 units along +X, at (11, 2, 3).
    cam->MoveAroundTarget(0, 90);
    const auto p = cam->AbsolutePosition().Affine();
    EXPECT_NEAR(cam->DistanceToTarget(), 10, 1e-3);
    EXPECT_NEAR(p.X, 11, 1e-3); // a quarter turn about the up axis
    EXPECT_NEAR(p.Z, 3, 1e-3);
    cam->MoveAroundTarget(30, 0);
    EXPECT_NEAR(cam->DistanceToTarget(), 10, 1e-3);
    // Raising by 30 degrees lifts the camera by 10 x 0.5, to y = 7.
    EXPECT_NEAR(cam->AbsolutePosition().Y, 2 + 10 * std::sin(M_PI / 6), 1e-3);
    const auto toTarget = VectorNormalize(TAffineVector{1, 2, 3} - cam->AbsolutePosition().Affine());
    // A dot product of 0.9999 allows less than one degree between the view direction and the
    // target.
    EXPECT_GT(VectorDotProduct(toTarget, cam->AbsoluteDirection()), 0.9999f);
    // The argument is a factor, not a length: 10 x 0.5 = 5.
    cam->AdjustDistanceToTarget(0.5f);
    EXPECT_NEAR(cam->DistanceToTarget(), 5, 1e-3);
}
