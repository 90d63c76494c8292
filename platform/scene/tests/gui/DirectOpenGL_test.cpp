/*
 * Renders a small scene off screen to check that an object drawing with its own OpenGL calls shows
 * up in the picture without disturbing what is drawn after it, and checks the geometry of an arrow
 * line. Stage puts the direct object before the cube, so state left behind by its handler would
 * reach the cube. The first test renders the scene with and without the direct object and compares
 * the cube's pixel. The arrow test needs no rendering and reads the extents of the built
 * triangles.
 */
#include "platform/scene/DirectOpenGL.h"

#include "platform/scene/Geometry.h"
#include "platform/scene/Objects.h"
#include "platform/scene/OffscreenRender.h"
#include "platform/testing/Artifacts.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

using namespace gls;

namespace {

// A lit red cube seen from +Z, with a direct-GL object drawn before it that draws a green line
// and leaves lighting off, blending odd, a wide line and another colour behind.
struct Stage {
    TGLScene scene;
    TGLCamera* camera;
    TGLDirectOpenGL* direct;
    int calls = 0;
    Stage() {
        camera = scene.Objects().AddNewChild<TGLCamera>();
        camera->SetPosition(0, 0, 5);
        camera->SetDirection({0, 0, -1});
        camera->DepthOfView = 100;
        scene.Objects().AddNewChild<TGLLightSource>()->SetPosition(2, 3, 5);
        direct = scene.Objects().AddNewChild<TGLDirectOpenGL>();
        // The handler holds this, so a Stage has to stay at the address where it was built.
        direct->OnRender = [this](void* sender) {
            EXPECT_EQ(sender, direct);
            ++calls;
            glDisable(GL_LIGHTING);
            glEnable(GL_BLEND);
            // This blending keeps the old pixel and discards the new one; left in force, it would
            // make the cube invisible.
            glBlendFunc(GL_ZERO, GL_ONE);
            glLineWidth(9);
            glColor3f(0, 1, 0);
            glMatrixMode(GL_MODELVIEW);
            // Moves the model space by 100. The vertices below take it back, so the line runs from
            // X -2 to 2, but a cube drawn with this matrix would be out of view.
            glTranslatef(100, 0, 0);
            // Plain overwriting for the line alone, which would otherwise leave no trace; the odd
            // blending returns after it.
            glBlendFunc(GL_ONE, GL_ZERO);
            glBegin(GL_LINES);
            glVertex3f(-100 - 2, 1.1f, 0);
            glVertex3f(-100 + 2, 1.1f, 0);
            glEnd();
            glBlendFunc(GL_ZERO, GL_ONE);
        };
        auto* cube = scene.Objects().AddNewChild<TGLCube>();
        cube->Material.FrontProperties.Diffuse = {1, 0, 0, 1};
        cube->SetTurnAngle(30);
        cube->SetPitchAngle(20);
    }
};

TEST(DirectOpenGL, DrawsInTheScenePassAndPutsTheStateBack) {
    Stage s;
    const QImage with = RenderSceneToImage(*s.camera, 160, 120, {0, 0, 0, 1});
    ASSERT_FALSE(with.isNull());
    EXPECT_TRUE(cvtest::SaveArtifact(with, "scene_direct_gl"));
    // At least once, since a render may draw the scene in more than one pass.
    EXPECT_GE(s.calls, 1);
    s.direct->SetVisible(false);
    const QImage without = RenderSceneToImage(*s.camera, 160, 120, {0, 0, 0, 1});
    // the cube is lit and red either way, and where it is drawn the pictures agree
    const QColor a = with.pixelColor(80, 60), b = without.pixelColor(80, 60);
    EXPECT_GT(a.red(), 100);
    EXPECT_EQ(a, b);
    // the line was drawn green above the cube
    bool green = false;
    // Row 0 is the top of the image, so rows below 60 are the upper half, where the line at Y 1.1
    // falls. Low red keeps the cube's pixels from counting.
    for (int x = 0; x < 160; ++x)
        for (int y = 0; y < 60; ++y)
            green = green || (with.pixelColor(x, y).green() > 150 && with.pixelColor(x, y).red() < 50);
    EXPECT_TRUE(green);
}

TEST(ArrowLine, PartsGiveTheShaftAndTheHeadsAtTheirEnds) {
    TGLArrowLine arrow;
    arrow.Height = 8;
    arrow.TopArrowHeadHeight = arrow.BottomArrowHeadHeight = 3;
    // Bit 0 is the shaft, bit 1 the top head and bit 2 the bottom head. Height 8 centred on the
    // origin gives -4 to 4, and heads stay within it; the top head alone, 3 high, spans 4 - 3 = 1
    // to 4.
    struct Case {
        TArrowLineParts parts;
        float lo, hi;
    } cases[] = {{TArrowLineParts{0x3}, -4, 4},
                 {TArrowLineParts{0x5}, -4, 4},
                 {TArrowLineParts{0x1}, -4, 4},
                 {TArrowLineParts{0x2}, 1, 4}};
    for (const auto& c : cases) {
        // Adds the part bits to a failure message, so the failing case can be told from the
        // others.
        SCOPED_TRACE(c.parts.to_string());
        arrow.SetParts(c.parts);
        TGeometry g;
        arrow.BuildGeometry(g);
        TAffineVector lo, hi;
        ASSERT_TRUE(g.GetExtents(lo, hi));
        EXPECT_FLOAT_EQ(lo.Z, c.lo);
        EXPECT_FLOAT_EQ(hi.Z, c.hi);
        // the tips are single points on the axis
        for (size_t i = 0; i < g.TriPos.size(); ++i)
            if (g.TriPos[i].Z == c.hi && c.parts.test(alTopArrow)) EXPECT_FLOAT_EQ(g.TriPos[i].X, 0);
    }
    TGeometry both;
    arrow.SetParts(TArrowLineParts{0x5});
    arrow.BuildGeometry(both);
    bool tip = false;
    // Looks for the bottom head's point on the axis, as the loop above checks only the top one.
    for (const auto& p : both.TriPos)
        tip = tip || (p.Z == -4 && p.X == 0 && p.Y == 0);
    EXPECT_TRUE(tip);
}

} // namespace
