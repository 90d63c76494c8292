/*
 * Drives the billet material dialog through its static helpers, its settings files and its
 * controls, then checks the stored values, the preview material and what was written back. The
 * tests share two files under one root folder, MorvisM.ini and MorvisM.col, and write the contents
 * they need before loading. Answers for the colour and file pickers are queued in ScriptedDialogs
 * before the click that asks for them. Where the dialog runs modally, the clicks are queued on a
 * timer first, because ShowModal does not return until one of them closes it.
 */
#include "sim3d/MrvsMatSetup.h"

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/TextFile.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// CUTVANE_ROOT must be set before any test runs: getenv returns null for a missing variable, and a
// std::string cannot be built from null.
std::string Root() {
    return std::getenv("CUTVANE_ROOT");
}

// Each call replaces the whole ini file. The temporary stream closes at the end of its statement,
// so the text is on disk before the name is returned. The colour file beside it is left alone.
std::string SettingsFile(const std::string& body) {
    const std::string file = Root() + "/MorvisM.ini";
    std::ofstream(file) << "[Morvis]\n" << body;
    return file;
}

std::string ReadAll(const std::string& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Returned by value, so a colour kept from before an edit can be compared with the one after it.
gls::TColorVector Diffuse(const TMrvsMatSetupF& d) {
    return d.PreviewMaterial().FrontProperties.Diffuse;
}

} // namespace

TEST(MrvsMatSetup, MeshGridRoundsTheSingleProduct) {
    TMrvsMatSetupF dlg;
    dlg.SetMeshGrid(0.55f);
    EXPECT_EQ(dlg.Values().BilletResolution, 6);
    EXPECT_FLOAT_EQ(dlg.MeshGrid(), 0.6f);
    // The resolution is the grid in whole tenths. In single precision 0.55 * 10 is exactly 5.5 and
    // 0.45 * 10 exactly 4.5; the expected 6 and 4 fit rounding halves to even, while rounding
    // halves up would give 5 here.
    dlg.SetMeshGrid(0.45f);
    EXPECT_EQ(dlg.Values().BilletResolution, 4);
    EXPECT_EQ(dlg.Resolution->value(), 4);
    EXPECT_EQ(TMrvsMatSetupF::ResolutionText(10), "1.0");
    EXPECT_EQ(TMrvsMatSetupF::ResolutionText(6), "0.6");
    EXPECT_EQ(dlg.windowTitle(), "VR Billet Setup");
}

TEST(MrvsMatSetup, CustomColourFileAndSwatches) {
    const std::string col = Root() + "/MorvisM.col";
    EXPECT_EQ(TMrvsMatSetupF::CustomColourFile(Root() + "/MorvisM.ini"), col);
    auto colours = TMrvsMatSetupF::ReadCustomColours(col);
    // This needs MorvisM.col to be absent, which is why the test writes the file only afterwards.
    for (uint32_t c : colours)
        EXPECT_EQ(c, 0xFFFFFFu) << "no file: sixteen whites";
    // Values are hexadecimal. 1000000 is one more than FFFFFF, the largest colour, and zz is no
    // number; both entries fall back to white while the good one between them is kept.
    std::ofstream(col) << "ColorA=1000000\nColorB=12AB34\nColorC=zz\n";
    colours = TMrvsMatSetupF::ReadCustomColours(col);
    EXPECT_EQ(colours[0], 0xFFFFFFu);
    EXPECT_EQ(colours[1], 0x12AB34u);
    EXPECT_EQ(colours[2], 0xFFFFFFu);
    colours[3] = 0x0000FF;
    ASSERT_TRUE(TMrvsMatSetupF::WriteCustomColours(col, colours));
    // Entries are lettered by index, 3 as D and 15 as P, and padded to six digits, so 0xFF is
    // written as 0000FF.
    const std::string text = ReadAll(col);
    EXPECT_NE(text.find("ColorB=12AB34"), std::string::npos);
    EXPECT_NE(text.find("ColorD=0000FF"), std::string::npos);
    EXPECT_NE(text.find("ColorP=FFFFFF"), std::string::npos);

    const QImage white = TMrvsMatSetupF::SwatchPicture(0xFFFFFF);
    EXPECT_EQ(white.size(), QSize(18, 18));
    EXPECT_EQ(white.pixelColor(0, 0), QColor(255, 0, 255));
    EXPECT_EQ(white.pixelColor(9, 9), QColor(255, 255, 255));
    // The low byte is red, so 0x0000FF paints pure red. The corner pixel differs from the fill in
    // both swatches: white around red, magenta around white.
    const QImage red = TMrvsMatSetupF::SwatchPicture(0x0000FF);
    EXPECT_EQ(red.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(red.pixelColor(9, 9), QColor(255, 0, 0));
}

TEST(MrvsMatSetup, SettingsRoundTripWithOneAndZeroBooleans) {
    // Colours are decimal here: 255 is 0x0000FF, red, and 65280 is 0x00FF00, green. Line Colour_2
    // is left out on purpose for the checks below, which expect its default.
    const std::string ini = SettingsFile("Plastic Colour=255\nMaterial Type=4\nBillet Resolution=3\n"
                                         "Rapid Collision=0\nLine Colour_3=65280\nLine Width=4\n");
    std::ofstream(Root() + "/MorvisM.col") << "ColorA=12AB34\n";
    TMrvsMatSetupF dlg(nullptr, 0x123456);
    dlg.load_settings(ini, "Morvis");
    EXPECT_EQ(dlg.Values().PlasticColour, 255);
    EXPECT_EQ(dlg.BilletColor(), 255) << "a plastic billet takes the material colour";
    EXPECT_FLOAT_EQ(dlg.MeshGrid(), 0.3f);
    EXPECT_FALSE(dlg.RapidCollision());
    EXPECT_EQ(dlg.LineColours()[3], 65280);
    EXPECT_EQ(dlg.LineColours()[2], 0x008000);
    EXPECT_EQ(dlg.LineWidth(), 4);
    EXPECT_EQ(dlg.DomeColour(), 0x123456) << "the background defaults to the view's colour";
    EXPECT_EQ(dlg.CustomColours()[0], 0x12AB34u);
    EXPECT_EQ(dlg.TextureFileLabel->text(), "*.bmp");
    EXPECT_EQ(dlg.Values().CustomTexture.back(), '/')
        << "a missing texture falls back to the pictures folder";

    cvtest::ScriptedDialogs dialogs;
    dialogs.Color(0x00FF00);
    // Queued before ShowModal, which blocks; the lambda runs once the modal loop handles events,
    // and its OK click ends that loop.
    QTimer::singleShot(0, [&] {
        dlg.MaterialSwatch->click();
        dlg.RapidCheck->setChecked(true);
        dlg.Resolution->setValue(10);
        cvtest::SaveScreenshot(dlg, "BilletSetup");
        dlg.OKBtn->click();
    });
    EXPECT_EQ(dlg.ShowModal(), vcl::mrOk);
    // OK raises this flag and save_settings clears it again, so the flag tells whether accepted
    // values still wait to be written.
    EXPECT_TRUE(dlg.SaveSettings);
    dlg.save_settings();
    EXPECT_FALSE(dlg.SaveSettings);
    vcl::TMemIniFile saved(ini);
    EXPECT_EQ(saved.ReadString("Morvis", "Plastic Colour", ""), "65280");
    EXPECT_EQ(saved.ReadString("Morvis", "Rapid Collision", ""), "1");
    // The loaded file had neither this key nor Line Colour_7. Saving writes out defaults too, not
    // just the keys that were read.
    EXPECT_EQ(saved.ReadString("Morvis", "Use Texture Colour", ""), "1");
    EXPECT_EQ(saved.ReadString("Morvis", "Billet Resolution", ""), "10");
    EXPECT_EQ(saved.ReadString("Morvis", "Line Colour_7", ""), std::to_string(0x00FF00));
    EXPECT_NE(ReadAll(Root() + "/MorvisM.col").find("ColorA=12AB34"), std::string::npos);
}

TEST(MrvsMatSetup, CancelRestoresValuesAndPreview) {
    TMrvsMatSetupF dlg;
    dlg.load_settings(SettingsFile("Plastic Colour=255\nMaterial Type=5\n"), "Morvis");
    const auto before = dlg.Values();
    const auto diffuse = Diffuse(dlg);
    EXPECT_FLOAT_EQ(diffuse.X, 1.0f);
    cvtest::ScriptedDialogs dialogs;
    // Answers are used in order: the first, blue with red in the low byte, goes to the material
    // swatch and the second to the line swatch. That is why the Z component of the diffuse colour
    // rises to 1.
    dialogs.Color(0xFF0000).Color(0x00FFFF);
    QTimer::singleShot(0, [&] {
        dlg.MaterialSwatch->click();
        EXPECT_FLOAT_EQ(Diffuse(dlg).Z, 1.0f) << "the preview shows the new colour at once";
        dlg.LineSwatches[0]->click();
        dlg.MaterialType->button(tWood)->click();
        dlg.CancelBtn->click();
    });
    EXPECT_EQ(dlg.ShowModal(), vcl::mrCancel);
    EXPECT_EQ(dlg.Values(), before);
    EXPECT_EQ(Diffuse(dlg), diffuse);
    // Clicking wood changed the material type before the cancel, so the preview must be back to
    // untextured plastic, not just the stored values.
    EXPECT_FALSE(dlg.PreviewMaterial().Texture.Enabled());
    EXPECT_TRUE(dlg.MaterialType->button(tPlasticMatt)->isChecked());
    EXPECT_FALSE(dlg.SaveSettings);
}

TEST(MrvsMatSetup, WoodBilletSamplesItsTexture) {
    TMrvsMatSetupF dlg;
    dlg.load_settings(SettingsFile("Material Type=0\n"), "Morvis");
    ASSERT_TRUE(dlg.PreviewMaterial().Texture.Enabled()) << "the wood picture is among the resources";
    dlg.SampleTextureColour();
    const TColor c = dlg.BilletColor();
    EXPECT_NE(c, 0xFFFFFF);
    EXPECT_NE(c, 0);
    EXPECT_GT(vclui::GetRValue(c), vclui::GetBValue(c)) << "wood is warmer than it is blue";
    dlg.show();
    // Pending events are handled first so that the shown dialog is laid out and painted before the
    // screenshot.
    QApplication::processEvents();
    cvtest::SaveScreenshot(dlg, "BilletSetupWood");
}

TEST(MrvsMatSetup, ImagePictureDefaultsAndWireFrame) {
    TMrvsMatSetupF dlg(nullptr, 0x00AA00);
    dlg.load_settings("", "Morvis");
    EXPECT_EQ(dlg.Values().MaterialType, tPlasticMatt);
    EXPECT_FALSE(dlg.BrowseBtn->isEnabled());
    // A picture of our own as the custom texture, chosen in the picture dialog.
    const std::string picture = Root() + "/photo.jpg";
    {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(QColor(20, 40, 200));
        // JPG is lossy, but the checks use only the path and whether the texture is on, never the
        // pixel values.
        ASSERT_TRUE(img.save(QString::fromStdString(picture), "JPG"));
    }
    // Custom has to be chosen first: the browse button is disabled for the other type seen above,
    // and clicking a disabled button does nothing.
    dlg.MaterialType->button(tCustom)->click();
    ASSERT_TRUE(dlg.BrowseBtn->isEnabled());
    cvtest::ScriptedDialogs dialogs;
    dialogs.OpenFile(picture).Color(0x0000FF);
    dlg.BrowseBtn->click();
    EXPECT_EQ(dialogs.Shown().at(0).InitialDir.back(), '/') << "opens in the pictures folder";
    EXPECT_EQ(dlg.TextureFileLabel->text().toStdString(), picture);
    EXPECT_TRUE(dlg.PreviewMaterial().Texture.Enabled());

    // Gives line colour 3 a new value, so that the defaults button has something to undo.
    dlg.LineSwatches[3]->click();
    dlg.LineDefaults->click();
    dlg.BackDefaults->click();
    dlg.OKBtn->click();
    EXPECT_EQ(dlg.Values().CustomTexture, picture);
    EXPECT_EQ(dlg.LineColours(), TMrvsMatSetupF::kDefaultLineColours);
    EXPECT_EQ(dlg.DomeColour(), 0x00AA00);

    QKeyEvent altW(QEvent::KeyPress, Qt::Key_W, Qt::AltModifier);
    // sendEvent delivers the key directly and returns after it is handled, so the dialog needs no
    // focus and the mode can be checked at once. The same key switches back.
    QApplication::sendEvent(&dlg, &altW);
    EXPECT_EQ(dlg.PreviewMaterial().PolygonMode, gls::pmLines);
    QApplication::sendEvent(&dlg, &altW);
    EXPECT_EQ(dlg.PreviewMaterial().PolygonMode, gls::pmFill);
}
