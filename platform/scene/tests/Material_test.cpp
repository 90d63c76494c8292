/*
 * Checks that JPEG textures enter a material library, that damaged or absent ones are refused, and
 * how a material bound to a library entry behaves. The first test writes its own image to a
 * temporary directory; the second works on materials in memory.
 */
#include "platform/scene/Material.h"
#include "platform/testing/TestRoot.h"
#include "support/SceneTestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace gls;

TEST(Materials, JpegTexturesLoadIntoTheLibraryAndBadOnesAreRefused) {
    const auto dir = cvtest::MakeTempDir();
    const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
    cvtest::WriteJpeg(dir / "t.jpg", 64, 32, red, blue);
    TGLMaterialLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.LoadTexture("Wood", dir / "t.jpg", &error)) << error;
    // Stored as "Wood" and looked up as "wood": names match regardless of case.
    auto* m = lib.LibMaterialByName("wood");
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->Material.Texture.Enabled());
    EXPECT_EQ(m->Material.Texture.Image->Width, 64);
    const auto mean = m->Material.Texture.Image->MeanColor();
    // Equal parts of red and blue average to (0.5, 0, 0.5); the tolerance leaves room for JPEG
    // loss.
    EXPECT_NEAR(mean.X, 0.5, 0.03);
    EXPECT_NEAR(mean.Y, 0.0, 0.03);
    EXPECT_NEAR(mean.Z, 0.5, 0.03);

    std::ifstream in(dir / "t.jpg", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t cut : {size_t(0), size_t(10), bytes.size() / 3}) {
        TGLImage img;
        EXPECT_FALSE(DecodeJPEG(bytes.data(), cut, img, &error)) << cut;
    }
    // A failed load must not leave an empty material behind under the requested name.
    EXPECT_FALSE(lib.LoadTexture("Missing", dir / "none.jpg"));
    EXPECT_EQ(lib.LibMaterialByName("Missing"), nullptr);
}

TEST(Materials, BindingTransparencyAndWireFrame) {
    TGLMaterialLibrary lib;
    auto* steel = lib.AddTextureMaterial("Steel");
    steel->Material.FrontProperties.Diffuse = {0.5f, 0.5f, 0.6f, 1};
    steel->Material.PolygonMode = pmLines;
    TGLMaterial own;
    EXPECT_FALSE(lib.ApplyTo(own, "Brass"));
    // After a failed lookup the material stays unbound and is its own effective material.
    EXPECT_EQ(&own.Effective(), &own);
    ASSERT_TRUE(lib.ApplyTo(own, "steel"));
    EXPECT_EQ(own.Effective().PolygonMode, pmLines);
    own.SetTransparency(0.25f);
    // Alpha becomes 1 - 0.25 = 0.75, and the blending mode follows the transparency in both
    // directions.
    EXPECT_FLOAT_EQ(own.FrontProperties.Diffuse.W, 0.75f);
    EXPECT_EQ(own.BlendingMode, bmTransparency);
    own.SetTransparency(0);
    EXPECT_EQ(own.BlendingMode, bmOpaque);
}
