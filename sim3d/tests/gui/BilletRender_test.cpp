/*
 * Cuts one straight slot through a mesh billet and compares pictures of the scene rendered off
 * screen before and after it. Camera, light and billet stay as they are between the two pictures,
 * so a changed pixel comes from the cut alone. The cut goes through a start, a middle and an end
 * call, and the billet is told of its new structure before the second picture is taken. The
 * changed rows must then form a band near the middle, with untouched billet on both sides.
 */
#include "sim3d/GLInherited2_Billet.h"

#include "platform/scene/Camera.h"
#include "platform/scene/OffscreenRender.h"
#include "platform/testing/Artifacts.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace gls;

TEST(BilletRender, SlotChangesOnlyThePixelsOfItsWalls) {
    TGLScene scene;
    auto* camera = scene.Objects().AddNewChild<TGLCamera>();
    camera->SetPosition(25, -35, 55);
    camera->PointTo({25, 25, -5}, {0, 0, 1});
    camera->DepthOfView = 500;
    auto* light = scene.Objects().AddNewChild<TGLLightSource>();
    light->SetPosition(60, -20, 80);
    auto* billet = scene.Objects().AddNewChild<TMeshBillet>();
    billet->SetupMesh(50, 50, 10, 0.25f);
    billet->InitTool(ctSlot, 3, 0);
    billet->Material.FrontProperties.Diffuse = {0.8f, 0.7f, 0.4f, 1};

    const TColorVector black{0, 0, 0, 1};
    const QImage before = RenderSceneToImage(*camera, 320, 240, black);
    ASSERT_FALSE(before.isNull());
    bool update = false;
    // The line starts and ends 5 outside the billet's 50, so the slot is open at both ends and no
    // end wall is left standing.
    const TVector a = PointMake(-5, 25, -4), b = PointMake(55, 25, -4);
    billet->CutLine(a, a, paStart, false, update);
    ASSERT_TRUE(billet->CutLine(a, b, paMiddle, false, update));
    billet->StructureChanged();
    billet->CutLine(a, b, paEnd, false, update);
    billet->StructureChanged();
    const QImage after = RenderSceneToImage(*camera, 320, 240, black);
    cvtest::SaveArtifact(before, "BilletBeforeSlot");
    cvtest::SaveArtifact(after, "BilletSlot");

    // Rows with changed pixels form one band across the billet's middle; the rest is as before.
    int first = -1, last = -1, changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                if (first < 0) first = y;
                last = y;
                ++changed;
            }
    ASSERT_GT(changed, 500);
    EXPECT_LT(first, after.height() / 2);
    EXPECT_GT(last, after.height() / 2 - 20);
    EXPECT_LT(last - first, after.height() / 2);
    // The band alone could also pass if the billet filled nothing else, so the centre column must
    // show billet pixels above and below it.
    int billetRowsAbove = 0, billetRowsBelow = 0;
    for (int y = 0; y < first; ++y)
        billetRowsAbove += before.pixel(after.width() / 2, y) != qRgb(0, 0, 0);
    for (int y = last + 1; y < after.height(); ++y)
        billetRowsBelow += before.pixel(after.width() / 2, y) != qRgb(0, 0, 0);
    EXPECT_GT(billetRowsAbove, 10) << "untouched billet beyond the slot";
    EXPECT_GT(billetRowsBelow, 10) << "untouched billet before the slot";
}
