/*
 * Builds small scenes, renders them off screen and checks single pixels, pixel counts or colour
 * averages of the image that comes back. Most tests start from a Stage, add objects with a
 * material and call its Render, which goes through RenderSceneToImage; Save then leaves the
 * picture in the artifacts folder. Sizes and positions are chosen so that edges fall on pixels
 * that can be worked out by hand. Where a test alters an object's size or vertices after a render,
 * it notifies the object before rendering again.
 */
#include "../support/SceneTestFiles.h"
#include "platform/scene/Camera.h"
#include "platform/scene/DirectOpenGL.h"
#include "platform/scene/Lines.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/MultiPolygon.h"
#include "platform/scene/Objects.h"
#include "platform/scene/OffscreenRender.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>

#include <cmath>
#include <fstream>

using namespace gls;

namespace {

// Components run from 0 to 1, with alpha last. IsBlack and NonBackground tell objects from the
// background by this colour, so they suit renders that keep it.
const TColorVector kBlack{0, 0, 0, 1};

// A scene with an omni light beside a camera at (0, 0, dist) looking down -Z.
struct Stage {
    // The scene's object tree creates the camera and the light; the two pointers just give access
    // and are not deleted here.
    TGLScene scene;
    TGLCamera* camera;
    TGLLightSource* light;
    // At the default distance the plane z = 0 lies 5 units ahead. The depth of view of 1000 still
    // reaches it for a stage built with 500. The light shares the camera's z, so it shines on the
    // sides that face the camera.
    explicit Stage(float dist = 5) {
        camera = scene.Objects().AddNewChild<TGLCamera>();
        camera->SetPosition(0, 0, dist);
        camera->SetDirection({0, 0, -1});
        camera->DepthOfView = 1000;
        light = scene.Objects().AddNewChild<TGLLightSource>();
        light->SetPosition(2, 3, dist);
    }
    // Draws the scene as it stands at the call, so a test can change an object and render again to
    // compare. No dpi is passed; a test that depends on it calls RenderSceneToImage itself.
    QImage Render(int w, int h, const TColorVector& bg = kBlack) {
        return RenderSceneToImage(*camera, w, h, bg);
    }
};

// ASSERT_FALSE returns from this function alone: the test is marked as failed but the caller goes
// on. The result of save is not checked, so a picture that cannot be written does not fail a test.
void Save(const QImage& img, const std::string& name) {
    ASSERT_FALSE(img.isNull());
    img.save(QString::fromStdString((cvtest::ArtifactsDir() / (name + ".png")).string()));
}

// The limit of 10 out of 255 leaves room for rounding. All three channels must be below it, so a
// pure but dim blue of 50 still counts as drawn.
bool IsBlack(QColor c) {
    return c.red() < 10 && c.green() < 10 && c.blue() < 10;
}

// Counts drawn pixels by colour, so an object painted nearly black would count as background.
int NonBackground(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += !IsBlack(img.pixelColor(x, y));
    return n;
}

} // namespace

// The centre pixel (100, 75) looks along the view axis at the cube in the origin, while the four
// corners must miss it. Green and blue get a limit of 30, since the material has neither.
TEST(Render, LitRedCubeOnBlack) {
    Stage s;
    auto* cube = s.scene.Objects().AddNewChild<TGLCube>();
    cube->Material.FrontProperties.Diffuse = {1, 0, 0, 1};
    cube->SetTurnAngle(30);
    cube->SetPitchAngle(20);
    const QImage img = s.Render(200, 150);
    Save(img, "scene_red_cube");
    ASSERT_EQ(img.width(), 200);
    ASSERT_EQ(img.height(), 150);
    const QColor centre = img.pixelColor(100, 75);
    EXPECT_GT(centre.red(), 100);
    EXPECT_LT(centre.green(), 30);
    EXPECT_LT(centre.blue(), 30);
    // The first element names std::pair and thereby fixes the list's type; the bare braces after
    // it would not be enough to deduce one.
    for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 149}, {199, 149}})
        EXPECT_TRUE(IsBlack(img.pixelColor(x, y))) << x << "," << y;
    // Without the light only the ambient share of the red remains: darker, still red.
    s.light->Shining = false;
    // A render has already taken place, so the change of the plain field is announced. Tests that
    // clear Shining before their first render make no such call.
    s.light->StructureChanged();
    const QColor unlit = s.Render(200, 150).pixelColor(100, 75);
    // The bound is relative to the lit value: with a lit red of 200, the unlit red must be above
    // 180.
    EXPECT_GT(unlit.red(), centre.red() * 0.9); // no lights: drawn in its own colour
}

// With 2 units across 200 pixels, one unit is 100 pixels and the view runs from -1 to 1 both ways.
// A square of side 2 therefore has to reach the outermost pixels, which the corner samples 0 and
// 199 test.
TEST(Render, OrthogonalCameraFramesASquareEdgeToEdge) {
    Stage s;
    s.camera->CameraStyle = csOrthogonal;
    s.camera->FocalLength = 50;
    s.camera->SceneScale = 1; // 100 * bias / (f * scale) = 2 units across
    s.light->Shining = false;
    auto* plane = s.scene.Objects().AddNewChild<TGLPlane>();
    plane->Width = plane->Height = 2;
    plane->Material.FrontProperties.Diffuse = {1, 1, 1, 1};
    QImage img = s.Render(200, 200);
    Save(img, "scene_ortho_square");
    for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 199}, {199, 199}, {100, 100}})
        EXPECT_GT(img.pixelColor(x, y).red(), 200) << x << "," << y;
    // Half of 1.8 is 0.9, so the edges move to columns 10 and 190. The samples at 5 and 194 lie
    // outside them, those at 15 and 184 inside.
    plane->Width = plane->Height = 1.8f; // 10 pixels short on every side
    plane->StructureChanged();
    img = s.Render(200, 200);
    EXPECT_TRUE(IsBlack(img.pixelColor(5, 100)));
    EXPECT_TRUE(IsBlack(img.pixelColor(194, 100)));
    EXPECT_GT(img.pixelColor(15, 100).red(), 200);
    EXPECT_GT(img.pixelColor(184, 100).red(), 200);
}

TEST(Render, TwoDFocalLengthFramesOnePointThreeTimesTheBillet) {
    // The 2D view's focal length: 25.4 x near plane (at focal length 50) x viewer size /
    // (dpi x 1.3 x largest billet size x scene scale).
    Stage s(500);
    auto& cam = *s.camera;
    cam.CameraStyle = csOrthogonal;
    cam.SceneScale = 0.03f;
    cam.NearPlaneBias = 0.1f;
    const int w = 260, h = 200, dpi = 96;
    const float billet = 100;
    cam.FocalLength = 50;
    // The order matters: ApplyPerspective runs with focal length 50, and NearPlane() is read after
    // it for the formula. Setting the final focal length first would put a near plane for another
    // lens into the calculation.
    cam.ApplyPerspective(w, h, dpi);
    // std::max picks the width here, 260, so the 130 units are measured along x, the direction of
    // the cube's longest side.
    cam.FocalLength = 25.4f * cam.NearPlane() * std::max(w, h) / (dpi * 1.3f * billet * cam.SceneScale);
    s.light->Shining = false;
    auto* b = s.scene.Objects().AddNewChild<TGLCube>();
    b->SetSize(billet, 50, 10);
    b->Material.FrontProperties.Diffuse = {0, 1, 0, 1};
    // Takes the same dpi as the formula; a different value would change the scale and move the
    // edges.
    const QImage img = RenderSceneToImage(cam, w, h, kBlack, dpi);
    Save(img, "scene_2d_focal");
    // The billet is 100 of the 130 units across: 200 of 260 pixels, from 30 to 230.
    EXPECT_TRUE(IsBlack(img.pixelColor(26, 100)));
    // The four samples sit 4 or 5 pixels to either side of columns 30 and 230. The half width is
    // 100 pixels, so a scale that is wrong by about 5% either way fails.
    EXPECT_FALSE(IsBlack(img.pixelColor(34, 100)));
    EXPECT_FALSE(IsBlack(img.pixelColor(225, 100)));
    EXPECT_TRUE(IsBlack(img.pixelColor(234, 100)));
}

// The box spans x from -750 to 750, y from 0 to 1500 and z from -500 to 500. The camera stands
// 1250 high and 1400 in front of the near face. The corners are first projected by calculation,
// then the picture is rendered with the same size and dpi.
TEST(Render, FocalLength2000FramesTheMachineFromTheVRStartCamera) {
    TGLScene scene;
    auto* cam = scene.Objects().AddNewChild<TGLCamera>();
    cam->SetPosition(0, 1250, 1900);
    cam->SetDirection({0, 0, -1});
    cam->SceneScale = 0.03f;
    cam->NearPlaneBias = 0.1f;
    cam->FocalLength = 2000;
    cam->DepthOfView = 6000;
    auto* machine = scene.Objects().AddNewChild<TGLCube>();
    machine->SetSize(1500, 1500, 1000);
    machine->SetPosition(0, 750, 0);
    machine->Material.FrontProperties.Diffuse = {0.2f, 0.4f, 1, 1};
    // The view angle grows with the viewer's size in pixels; a usual main viewer is 800 x 600.
    const int w = 800, h = 600;
    // Each bit of k chooses one side of the box: bit 0 for x, bit 1 for y, bit 2 for z. For
    // example k = 5 gives (750, 0, 500).
    for (int k = 0; k < 8; ++k) {
        const TAffineVector corner{k & 1 ? 750.0f : -750.0f, k & 2 ? 1500.0f : 0.0f,
                                   k & 4 ? 500.0f : -500.0f};
        float x, y;
        // x and y start without a value, so the test stops here if the projection fails rather
        // than compare garbage.
        ASSERT_TRUE(cam->WorldToScreen(w, h, 96, corner, x, y));
        EXPECT_GT(x, 0);
        EXPECT_LT(x, w);
        EXPECT_GT(y, 0);
        EXPECT_LT(y, h);
    }
    const QImage img = RenderSceneToImage(*cam, w, h, kBlack, 96);
    Save(img, "scene_vr_start_camera");
    // One twentieth of 800 x 600 is 24000 pixels.
    EXPECT_GT(NonBackground(img), w * h / 20); // the machine fills a good part of the view
    EXPECT_TRUE(IsBlack(img.pixelColor(2, 2)));
    // The main camera's long lens (8000) sees only the machine's top from there.
    cam->FocalLength = 8000;
    float x, y;
    // The point is the middle of the box's lower front edge. Screen y grows downwards, so a y
    // above 600 puts it below the picture.
    cam->WorldToScreen(w, h, 96, {0, 0, 500}, x, y);
    EXPECT_GT(y, h);
}

// Compares the average of the rendered pixels with the mean of the loaded texture, not with the
// two source colours, because JPEG compression shifts those slightly. The square fills the view,
// so no background enters the average.
TEST(Render, JpegTexturedPlaneShowsTheTexturesMeanColour) {
    const auto dir = cvtest::MakeTempDir();
    const uint8_t orange[3] = {240, 120, 20}, teal[3] = {20, 160, 160};
    cvtest::WriteJpeg(dir / "wood.jpg", 64, 64, orange, teal);
    // Declared before the stage, so it is destroyed after the plane that takes its material from
    // it.
    TGLMaterialLibrary lib;
    ASSERT_TRUE(lib.LoadTexture("Wood", dir / "wood.jpg"));
    Stage s;
    s.camera->CameraStyle = csOrthogonal;
    s.camera->FocalLength = 50; // 2 units across
    auto* plane = s.scene.Objects().AddNewChild<TGLPlane>();
    plane->Width = plane->Height = 2;
    lib.ApplyTo(plane->Material, "Wood");
    const QImage img = s.Render(120, 120);
    Save(img, "scene_jpeg_plane");
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            sum[0] += c.red(), sum[1] += c.green(), sum[2] += c.blue();
        }
    const auto mean = lib.LibMaterialByName("Wood")->Material.Texture.Image->MeanColor();
    // The pixel sums run to 255 per channel and the mean colour to 1, so the factor 255 brings
    // both to one scale. The tolerance of 0.04 is about 10 steps of 255.
    const double n = img.width() * img.height() * 255.0;
    EXPECT_NEAR(sum[0] / n, mean.X, 0.04);
    EXPECT_NEAR(sum[1] / n, mean.Y, 0.04);
    EXPECT_NEAR(sum[2] / n, mean.Z, 0.04);
    // The left half of the picture shows on the left.
    EXPECT_GT(img.pixelColor(20, 60).red(), 200);
    // A mirrored texture would have the same average, so one pixel from each half is compared too:
    // red is 240 in the left colour and 20 in the right one.
    EXPECT_LT(img.pixelColor(100, 60).red(), 60);
}

// Looks at blending first, then adds a wire cube in front of the same two planes and checks its
// faces, its edges and the absence of diagonals.
TEST(Render, WireFrameAndTransparentMaterials) {
    Stage s;
    s.light->Shining = false;
    // The opaque blue plane is added before the half transparent red one and lies 1 unit behind
    // it, so there is blue to blend with. Half of 255 for each gives about 128 red and 128 blue.
    auto* back = s.scene.Objects().AddNewChild<TGLPlane>();
    back->Width = back->Height = 4;
    back->SetPosition(0, 0, -1);
    back->Material.FrontProperties.Diffuse = {0, 0, 1, 1};
    auto* front = s.scene.Objects().AddNewChild<TGLPlane>();
    front->Width = front->Height = 1;
    front->Material.FrontProperties.Diffuse = {1, 0, 0, 1};
    front->Material.SetTransparency(0.5f);
    QImage img = s.Render(100, 100);
    QColor mix = img.pixelColor(50, 50);
    EXPECT_NEAR(mix.red(), 128, 20); // half red over blue
    EXPECT_NEAR(mix.blue(), 128, 20);
    auto* wire = s.scene.Objects().AddNewChild<TGLCube>();
    wire->SetPosition(0, 0, 0.5f); // its front face lies beyond the near plane of a 100-pixel view
    wire->Material.FrontProperties.Diffuse = {0, 1, 0, 1};
    wire->Material.PolygonMode = pmLines;
    img = s.Render(100, 100);
    Save(img, "scene_wire_transparent");
    EXPECT_LT(img.pixelColor(50, 50).green(), 60); // a wire frame leaves the faces open
    int greenPixels = 0;
    // The middle row crosses the upright edges on the left and the right of the cube, which gives
    // at least two bright green pixels.
    for (int x = 0; x < 100; ++x)
        greenPixels += img.pixelColor(x, 50).green() > 150;
    EXPECT_GE(greenPixels, 2); // but draws its edges
    int diagonal = 0;          // and no diagonals across the faces
    // A square face can be split along either diagonal, so both are followed, (i, i) and (i, 99 -
    // i). The range 32 to 67 has to stay inside the outline, or the cube's own edges would be
    // counted.
    for (int i = 32; i < 68; ++i)
        diagonal += img.pixelColor(i, i).green() > 150 || img.pixelColor(i, 99 - i).green() > 150;
    EXPECT_EQ(diagonal, 0);
}

// Reads the written file byte by byte against the BMP layout, then once more through Qt. The width
// of 123 is not a multiple of four, so the rows need padding and a missing pad would show in the
// file size.
TEST(Render, BitmapIsTwentyFourBitsOfTheAskedSize) {
    Stage s;
    s.scene.Objects().AddNewChild<TGLSphere>()->Material.FrontProperties.Diffuse = {1, 1, 0, 1};
    const QImage img = s.Render(123, 77);
    ASSERT_EQ(img.size(), QSize(123, 77));
    const auto file = cvtest::MakeTempDir() / "shot.bmp";
    std::string error;
    ASSERT_TRUE(SaveImageAsBMP24(img, file.string(), &error)) << error;
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 14-byte file header and a 40-byte info header make 54 bytes. The test stops on anything
    // shorter, since the header reads below index without a check.
    ASSERT_GE(b.size(), 54u);
    // Reads a little-endian 32-bit number. The top byte is made unsigned before the shift, because
    // moving a set high bit into the sign of an int would be wrong.
    auto u32 = [&](size_t o) {
        return uint32_t(b[o]) | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24;
    };
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // Offsets 18 and 22 hold width and height, 28 the bits per pixel and 38 the horizontal pixels
    // per metre. 96 / 0.0254 is 3779.5, which rounds to 3780.
    EXPECT_EQ(u32(18), 123u);
    EXPECT_EQ(u32(22), 77u);
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(u32(38), 3780u); // 96 dpi
    // Rounds the row up to a multiple of four: 123 x 3 = 369 bytes become 372. With 77 rows the
    // file has 54 + 28644 = 28698 bytes.
    const uint32_t stride = (123 * 3 + 3) & ~3u;
    EXPECT_EQ(b.size(), 54 + stride * 77);
    // Qt reads it back as the same picture.
    const QImage back(QString::fromStdString(file.string()));
    ASSERT_EQ(back.size(), img.size());
    EXPECT_EQ(back.pixelColor(61, 38), img.pixelColor(61, 38));
}

// Runs a table of factories through one common check. A factory adds its object under the given
// parent and sets its shape; the loop sets the colour, renders and counts. A new kind needs one
// more entry, plus an exception below if its middle stays open.
TEST(Render, EveryObjectKindDraws) {
    struct Kind {
        const char* name;
        // The lambdas return pointers to different classes; std::function converts them to the
        // common base, so they fit into one table.
        std::function<TGLBaseSceneObject*(TGLBaseSceneObject&)> make;
    };
    const std::vector<Kind> kinds = {
        {"dummy_cube",
         [](TGLBaseSceneObject& p) {
             auto* o = p.AddNewChild<TGLDummyCube>();
             // Makes the dummy cube draw itself. The sorting test leaves the flag alone and uses
             // the same class as a plain group.
             o->VisibleAtRunTime = true;
             o->CubeSize = 2;
             return o;
         }},
        {"cube", [](TGLBaseSceneObject& p) { return p.AddNewChild<TGLCube>(); }},
        {"cylinder", [](TGLBaseSceneObject& p) { return p.AddNewChild<TGLCylinder>(); }},
        {"cone", [](TGLBaseSceneObject& p) { return p.AddNewChild<TGLCone>(); }},
        {"disk", [](TGLBaseSceneObject& p) { return p.AddNewChild<TGLDisk>(); }},
        {"sphere", [](TGLBaseSceneObject& p) { return p.AddNewChild<TGLSphere>(); }},
        {"dome",
         [](TGLBaseSceneObject& p) {
             auto* d = p.AddNewChild<TGLDome>();
             d->SetPitchAngle(-90); // open side towards the camera
             return d;
         }},
        {"plane", [](TGLBaseSceneObject& p) { return p.AddNewChild<TGLPlane>(); }},
        {"polygon",
         [](TGLBaseSceneObject& p) {
             auto* o = p.AddNewChild<TGLPolygon>();
             // The corners run anticlockwise as seen from the camera on the +Z side.
             for (auto [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {0.f, 1.f}})
                 o->Nodes.Add(x, y, 0);
             return o;
         }},
        {"multipolygon",
         [](TGLBaseSceneObject& p) {
             auto* o = p.AddNewChild<TGLMultiPolygon>();
             auto& a = o->AddContour();
             for (auto [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}})
                 a.Nodes.Add(x, y, 0);
             // This contour lies inside the first and runs the same way round. The first one is
             // filled before this is added, so its reference is not used after the list has grown.
             auto& b = o->AddContour();
             for (auto [x, y] : {std::pair{-.4f, -.4f}, {.4f, -.4f}, {.4f, .4f}, {-.4f, .4f}})
                 b.Nodes.Add(x, y, 0);
             return o;
         }},
        {"extrusion",
         [](TGLBaseSceneObject& p) {
             auto* o = p.AddNewChild<TGLExtrusionSolid>();
             auto& a = o->AddContour();
             for (auto [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {0.f, 1.f}})
                 a.Nodes.Add(x, y, 0);
             o->Height = 0.5f;
             // The turn brings a side wall into view next to the front.
             o->SetTurnAngle(30);
             return o;
         }},
        {"revolution",
         [](TGLBaseSceneObject& p) {
             auto* o = p.AddNewChild<TGLRevolutionSolid>();
             for (auto [x, y] : {std::pair{0.2f, -1.f}, {0.8f, -0.3f}, {0.5f, 0.5f}, {0.1f, 1.f}})
                 o->Nodes.Add(x, y, 0);
             // x is the distance from the axis and y the height. The nodes stay between 0.1 and
             // 0.8 from the axis, so the solid is open along it, and the inside is added to the
             // drawn parts.
             o->SplineMode = lsmCubicSpline;
             o->Parts.set(rspInside);
             return o;
         }},
        {"freeform",
         [](TGLBaseSceneObject& p) {
             auto* o = p.AddNewChild<TGLFreeForm>();
             // One triangle of nine floats gives 84 + 50 = 134 bytes, loaded from memory without a
             // file.
             const auto stl = cvtest::BinaryStl({-1, -1, 0, 1, -1, 0, 0, 1, 0}, 1);
             o->LoadFromBytes("t.stl", stl.data(), stl.size());
             return o;
         }},
        {"heightfield",
         [](TGLBaseSceneObject& p) {
             auto* o = p.AddNewChild<TGLHeightField>();
             o->OnGetHeight = [](float x, float y, float& z, TColorVector&) {
                 z = 0.2f * std::sin(3 * x) * y;
             };
             return o;
         }},
        {"lines",
         [](TGLBaseSceneObject& p) {
             auto* o = p.AddNewChild<TGLLines>();
             o->LineWidth = 3;
             o->NodesAspect = lnaCube;
             o->NodeSize = 0.1f;
             o->AddNode(-1, -1, 0);
             o->AddNode(0, 1, 0);
             o->AddNode(1, -1, 0);
             return o;
         }},
        {"pipe",
         [](TGLBaseSceneObject& p) {
             auto* o = p.AddNewChild<TGLPipe>();
             o->Radius = 0.15f;
             o->AddNode(-1, -1, 0);
             o->AddNode(0, 0.5f, 0);
             o->AddNode(1, -1, 0);
             return o;
         }},
        {"particles",
         [](TGLBaseSceneObject& p) {
             auto* o = p.AddNewChild<TGLParticles>();
             // The sphere is added before the particles are created. They stand at x = -0.8, 0 and
             // 0.8, which leaves gaps between spheres of radius 0.2.
             o->AddNewChild<TGLSphere>()->Radius = 0.2f;
             for (int i = 0; i < 3; ++i)
                 o->CreateParticle()->SetPosition(-0.8f + 0.8f * i, 0, 0);
             return o;
         }},
    };
    for (const auto& k : kinds) {
        // A fresh stage for each kind keeps the previous object out of the picture.
        Stage s;
        auto* o = k.make(s.scene.Objects());
        o->Material.FrontProperties.Diffuse = {0.9f, 0.7f, 0.2f, 1};
        const QImage img = s.Render(160, 120);
        Save(img, std::string("scene_kind_") + k.name);
        EXPECT_GT(NonBackground(img), 200) << k.name;
        // Fails when the centre is black, except for the kinds named here. The path of the lines,
        // for one, crosses y = 0 at x = -0.5 and 0.5 and misses the middle. The names are wrapped
        // in std::string because comparing the bare pointers would compare addresses.
        EXPECT_FALSE(IsBlack(img.pixelColor(80, 60)) && std::string(k.name) != "multipolygon" &&
                     std::string(k.name) != "particles" && std::string(k.name) != "lines" &&
                     std::string(k.name) != "pipe" && std::string(k.name) != "dummy_cube")
            << k.name;
    }
}

TEST(Render, MeshVertexRangesUpdateInPlace) {
    Stage s;
    s.light->Shining = false;
    auto* mesh = s.scene.Objects().AddNewChild<TGLBaseMesh>();
    mesh->Material.FrontProperties.Diffuse = {1, 1, 1, 1};
    TMeshObject mo;
    mo.Mode = momFaceGroups;
    for (auto [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}})
        mo.Vertices.Add(x, y, 0);
    mo.FaceGroups.push_back({fgmmTriangleStrip, {}, ""});
    // The strip order 0, 1, 3, 2 gives the triangles 0-1-3 and 1-3-2, which share a diagonal and
    // fill the square. The plain order 0, 1, 2, 3 would overlap them and leave a gap.
    for (int i : {0, 1, 3, 2})
        mo.FaceGroups[0].VertexIndices.Add(i);
    mesh->MeshObjects.push_back(mo);
    mesh->StructureChanged();
    const TGLFacts facts = OffscreenGLFacts();
    EXPECT_FALSE(facts.Vendor.empty());
    EXPECT_FALSE(facts.Version.empty());
    // Eight lights is the least that fixed-function OpenGL promises.
    EXPECT_GE(facts.MaxLights, 8);
    EXPECT_GT(facts.MaxTextureSize, 0);
    EXPECT_GT(facts.MaxViewportWidth, 0);
    EXPECT_NE(facts.Extensions.find("GL_"), std::string::npos);
    // llvmpipe is Mesa's software rasteriser; the generic flag must be set exactly when the
    // renderer string names it.
    EXPECT_EQ(facts.GenericFormat, facts.Renderer.find("llvmpipe") != std::string::npos);
    // The renderer keeps buffers per context; one off-screen render after another sees the change.
    QImage before = s.Render(100, 100);
    EXPECT_FALSE(IsBlack(before.pixelColor(80, 80)));
    EXPECT_FALSE(IsBlack(before.pixelColor(70, 50)));
    mesh->MeshObjects[0].Vertices[1] = {0, -1, 0};
    mesh->MeshObjects[0].Vertices[2] = {0, 1, 0};
    // Names mesh object 0 and its vertices 1 and 2, the two just moved from x = 1 to x = 0.
    // StructureChanged is not called, so the new picture depends on this range update: the right
    // half empties and the left half stays.
    mesh->VerticesChanged(0, 1, 2);
    const QImage after = s.Render(100, 100);
    Save(after, "scene_mesh_range");
    EXPECT_TRUE(IsBlack(after.pixelColor(70, 50)));
    EXPECT_FALSE(IsBlack(after.pixelColor(20, 50)));
}

TEST(Render, FarthestFirstDrawsBlendedChildrenBackToFront) {
    Stage s;
    s.light->Shining = false; // unlit: each plane shows its own colour
    auto* group = s.scene.Objects().AddNewChild<TGLDummyCube>();
    // The near green plane comes first among the children, the far red one second.
    const struct {
        float z;
        TColorVector colour;
    } planes[] = {{1, {0, 1, 0, 1}}, {-1, {1, 0, 0, 1}}};
    for (const auto& p : planes) {
        auto* plane = group->AddNewChild<TGLPlane>();
        plane->Width = plane->Height = 2;
        plane->SetPosition(0, 0, p.z);
        plane->Material.FrontProperties.Diffuse = p.colour;
        plane->Material.SetTransparency(0.5f);
    }
    // Drawn as they stand the near plane hides the far one from the depth test: half green on black.
    group->ObjectsSorting = osNone;
    // The near plane is drawn first and enters the depth buffer, so red stays below 20 and green
    // is half of 255.
    QColor c = s.Render(120, 120).pixelColor(60, 60);
    EXPECT_LT(c.red(), 20);
    EXPECT_NEAR(c.green(), 128, 12);
    // Farthest first: half red on black, then half green over that.
    group->ObjectsSorting = osRenderFarthestFirst;
    const QImage img = s.Render(120, 120);
    Save(img, "scene_farthest_first_blend");
    c = img.pixelColor(60, 60);
    // Red is halved twice, 255 to 128 to 64, as the green plane goes over it. Green is blended
    // last and keeps its 128.
    EXPECT_NEAR(c.red(), 64, 12);
    EXPECT_NEAR(c.green(), 128, 12);

    // The draw calls themselves follow the distance, and follow it as the camera moves round.
    std::vector<int> drawn;
    auto* order = s.scene.Objects().AddNewChild<TGLDummyCube>();
    order->ObjectsSorting = osRenderFarthestFirst;
    for (int k = 0; k < 3; ++k) {
        auto* d = order->AddNewChild<TGLDirectOpenGL>();
        d->SetPosition(0, 0, float(k) - 1); // -1, 0, 1
        // k is captured by value, so each object reports its own number; drawn is shared by
        // reference and collects them in call order.
        d->OnRender = [&drawn, k](void*) { drawn.push_back(k); };
    }
    s.Render(40, 40);
    // From z = 5 the objects at -1, 0 and 1 are 6, 5 and 4 away, which gives 0, 1, 2. From z = -5
    // the distances are 4, 5 and 6 and the order turns round. The list is cleared in between, as
    // the callbacks only append.
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2}));
    drawn.clear();
    s.camera->SetPosition(0, 0, -5);
    s.camera->SetDirection({0, 0, 1});
    s.Render(40, 40);
    EXPECT_EQ(drawn, (std::vector<int>{2, 1, 0}));
}
