// The sample machine seen from a fixed camera: the table and the head are drawn where the model puts
// them, and opening the door changes the picture.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Waits.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Movement.h"
#include "platform/scene/OffscreenRender.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kW = 640, kH = 480;
const gls::TColorVector kBackground{0, 0, 0, 1};

// A pixel counts as cleared only when all three channels are under 8. A part drawn that dark would
// pass for background too, so the tests add a light source before they probe any pixel.
bool IsBackground(QColor c) {
    return c.red() < 8 && c.green() < 8 && c.blue() < 8;
}

// create_directories makes missing parents and accepts a folder that is already there, so callers
// can save in any order without preparing it.
void Save(const QImage& img, const char* name) {
    const fs::path dir(CV_ARTIFACT_DIR);
    fs::create_directories(dir);
    img.save(QString::fromStdString((dir / name).string()));
}

} // namespace

TEST(MorvisFrameRender, SampleMachineRendersAndItsDoorOpens) {
    cvtest::ScriptedDialogs dialogs;
    vcl::SetWaitScale(0.05);
    TMorvisFrame f;
    f.SetMachineDLL((fs::path(CV_DATA_DIR) / "Wrenbench.dll").string());
    ASSERT_NE(f.Machines, nullptr);
    f.Machines->SetVisible(true);
    auto* camera = f.World.Objects().AddNewChild<gls::TGLCamera>();
    camera->SetPosition(300, 700, 1500);
    // The direction need not have unit length. From (300, 700, 1500) the line of sight reaches z =
    // 0 after 1500 steps of it, at x = 300 - 300 = 0 and y = 700 - 450 = 250.
    camera->SetDirection({-0.2f, -0.3f, -1});
    camera->DepthOfView = 5000;
    camera->FocalLength = 120;
    auto* light = f.World.Objects().AddNewChild<gls::TGLLightSource>();
    light->SetPosition(500, 1500, 1500);

    const QImage closed = gls::RenderSceneToImage(*camera, kW, kH, kBackground);
    ASSERT_FALSE(closed.isNull());
    Save(closed, "sim3d_wrenbench_closed.png");
    // Probes on the table and on the head.
    for (auto* part : {f.XAxis, f.ZAxis}) {
        const gls::TVector p = part->AbsolutePosition();
        float x, y;
        ASSERT_TRUE(camera->WorldToScreen(kW, kH, 96, {p.X, p.Y, p.Z}, x, y)) << part->Name;
        // pixelColor gives an invalid colour, which reads as black, for a point outside the image.
        // A part projected off the picture therefore fails here as well.
        EXPECT_FALSE(IsBackground(closed.pixelColor(int(x), int(y)))) << part->Name;
    }

    f.btnSwitchDoorClick(nullptr);
    auto* movement = f.Guard->FindBehaviour<gls::TGLMovement>();
    // The door travels over time. The second picture must wait for the end of the travel, or it
    // would catch the door part way.
    while (movement->InTravel())
        vcl::Delay(20);
    // The cadencer is switched off only now, so it stays enabled for the whole wait above.
    f.GLCadencer.SetEnabled(false);
    ASSERT_TRUE(f.GuardOpen());
    const QImage open = gls::RenderSceneToImage(*camera, kW, kH, kBackground);
    Save(open, "sim3d_wrenbench_open.png");
    int changed = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            changed += closed.pixel(x, y) != open.pixel(x, y);
    // Both pictures share camera, size and background, so a differing pixel comes from the scene.
    // At least 6145 must differ: 640 * 480 / 50 is 6144, two percent of the picture.
    EXPECT_GT(changed, kW * kH / 50);
}

// The gantry routers close up: the table, the gantry's beam, the head and the tool changer are drawn
// where the model puts them; the ATC router is also drawn with its carousel in under the spindle.
TEST(MorvisFrameRender, RouterModelsShowTheirGantryAndChanger) {
    cvtest::ScriptedDialogs dialogs;
    vcl::SetWaitScale(0.05);
    for (const char* model : {"Router4100", "Router7700", "PanelRouter"}) {
        SCOPED_TRACE(model);
        TMorvisFrame f;
        f.SetMachineDLL((fs::path(CV_DATA_DIR) / (std::string(model) + ".dll")).string());
        ASSERT_NE(f.Machines, nullptr);
        f.Machines->SetVisible(true);
        if (auto* table = f.World.Objects().FindChild("CTable")) table->SetVisible(false);
        const gls::TAffineVector at =
            f.Machines->AbsolutePosition().Affine() + gls::TAffineVector{0, 200, -50};
        auto* camera = f.World.Objects().AddNewChild<gls::TGLCamera>();
        // The camera is placed relative to the point it looks at, so the framing follows the
        // machine wherever the model puts it. The distance is about 1409, well inside the depth of
        // view.
        camera->SetPosition(at + gls::TAffineVector{750, 650, 1000});
        camera->DepthOfView = 8000;
        camera->FocalLength = 170;
        camera->PointTo(at, {0, 1, 0});
        auto* light = f.World.Objects().AddNewChild<gls::TGLLightSource>();
        light->SetPosition(500, 2000, 1500);
        auto* changer = TMorvisFrame::FindPart(f.Machines, ptToolChanger);
        ASSERT_NE(changer, nullptr);
        // An ASSERT in this lambda leaves only the lambda, so the remaining models still run. Part
        // positions are read afresh on each call, which lets the second shot probe the changer
        // where it has been moved to.
        const auto shoot = [&](const char* name) {
            const QImage img = gls::RenderSceneToImage(*camera, kW, kH, kBackground);
            EXPECT_FALSE(img.isNull());
            Save(img, name);
            for (auto* part :
                 {f.Machines->FindChild("Table"), f.Machines->FindChild("Beam"), f.ZAxis, changer}) {
                ASSERT_NE(part, nullptr);
                const gls::TVector p = part->AbsolutePosition();
                float x, y;
                ASSERT_TRUE(camera->WorldToScreen(kW, kH, 96, {p.X, p.Y, p.Z}, x, y)) << part->Name;
                // The range is checked on the floats, before truncation: -0.5 would become pixel 0
                // and look as if it were inside.
                ASSERT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << part->Name;
                // Up to 49 pixels are sampled, a 7 by 7 square, and at least 11 must be drawn.
                // Near an edge fewer remain: around pixel (0, 0) only 16 lie inside the image.
                int drawn = 0; // the part or what stands before it
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx) {
                        const QPoint q(int(x) + dx, int(y) + dy);
                        if (img.rect().contains(q)) drawn += !IsBackground(img.pixelColor(q));
                    }
                EXPECT_GT(drawn, 10) << part->Name;
            }
        };
        shoot((std::string("sim3d_") + model + ".png").c_str());
        if (std::string(model) == "Router4100") {
            // The carousel in under the spindle at the change position, as the first path ends.
            auto* movement = changer->FindBehaviour<gls::TGLMovement>();
            ASSERT_TRUE(movement && !movement->Paths.empty());
            // The changer is put straight onto the last node of its first path; the movement
            // itself is not run.
            changer->SetPosition(movement->Paths[0].Nodes.back().Position);
            shoot("sim3d_Router4100_changer_in.png");
        }
    }
}
