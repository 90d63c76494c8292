/*
 * Checks how the open dialog finds, shows and places the picture that belongs to a selected
 * program file. The lookup works on names beside the selection, DoSelectionChange loads what it
 * finds and sets the label and preview state, and PictureRect fits the size into the pane.
 * Pictures are real bitmaps of different sizes in a temporary folder.
 */
#include "core/DOpenPicDlg.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

void WritePicture(const fs::path& file, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
}

void WriteText(const fs::path& file, const char* text) {
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

TEST(DOpenPicDlg, ThePictureBesideTheFileIsTakenInItsOrder) {
    const fs::path dir = cvtest::MakeTempDir("pic");
    WritePicture(dir / "PART.bmp", 10, 10);
    WritePicture(dir / "PART.bm2", 11, 11);
    WritePicture(dir / "ONLY.bm3", 12, 12);
    WritePicture(dir / "ONLY.bm2", 13, 13);
    WritePicture(dir / "Shout.BMP", 14, 14);
    WriteText(dir / "PART.FNC", "G0X0\n");
    struct TCase {
        const char* Selected;
        const char* Picture;
    };
    // A bmp wins over a bm2, and a bm3 over a bm2. The selected file itself need not exist, and
    // "Shout.BMP" is found although its extension is in capitals.
    const TCase cases[] = {
        {"PART.FNC", "PART.bmp"}, {"ONLY.FNC", "ONLY.bm3"}, {"NONE.FNC", ""}, {"Shout.fnc", "Shout.BMP"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Selected);
        const std::string expected = *c.Picture ? (dir / c.Picture).string() : std::string();
        EXPECT_EQ(TDOpenPictureDialog::PictureFileFor((dir / c.Selected).string()), expected);
    }
}

TEST(DOpenPicDlg, SelectionChangeShowsThePictureAndItsSize) {
    const fs::path dir = cvtest::MakeTempDir("pic");
    WritePicture(dir / "ONLY.bm3", 30, 20);
    WriteText(dir / "BROKEN.bmp", "not a picture");
    TDOpenPictureDialog dialog;

    dialog.DoSelectionChange((dir / "ONLY.FNC").string());
    EXPECT_EQ(dialog.Picture().size(), QSize(30, 20));
    EXPECT_EQ(dialog.PictureLabelText(), " (30x20)");
    EXPECT_TRUE(dialog.PreviewEnabled());

    // No extension: the picture goes, the label keeps its text.
    dialog.DoSelectionChange((dir / "README").string());
    EXPECT_TRUE(dialog.Picture().isNull());
    EXPECT_EQ(dialog.PictureLabelText(), " (30x20)");

    for (const char* none : {"NONE.FNC", "BROKEN.FNC"}) {
        SCOPED_TRACE(none);
        // A good picture is loaded first, so the cleared state below must come from the second
        // selection. BROKEN has a file that cannot be decoded and ends up like NONE, which has no
        // file.
        dialog.DoSelectionChange((dir / "ONLY.FNC").string());
        dialog.DoSelectionChange((dir / none).string());
        EXPECT_TRUE(dialog.Picture().isNull());
        EXPECT_EQ(dialog.PictureLabelText(), "Picture:");
        EXPECT_FALSE(dialog.PreviewEnabled());
    }
}

TEST(DOpenPicDlg, PictureRectKeepsProportionsInsideThePane) {
    const QRect box(4, 6, 200, 150);
    struct TCase {
        const char* Name;
        QSize Picture;
        QRect Expected;
    };
    // Smaller pictures are centred: (200 - 50) / 2 = 75 from the left. Larger ones shrink by the
    // tighter side and start at the pane's corner: 100x400 becomes 100 * 150 / 400 = 37.5, rounded
    // to 38 wide. For 300x290 the height decides, 300 * 150 / 290 = 155; fitting the width would
    // give a height of 193.
    const TCase cases[] = {
        {"small: centred, unscaled", {50, 40}, {4 + 75, 6 + 55, 50, 40}},
        {"exact fit", {200, 150}, {4, 6, 200, 150}},
        {"wide", {400, 100}, {4, 6, 200, 50}},
        {"tall", {100, 400}, {4, 6, 38, 150}},
        // Wider than high but less so than the pane: scaling to the pane's width would overflow it.
        {"wide but nearly square", {300, 290}, {4, 6, 155, 150}},
        {"too wide only", {300, 100}, {4, 6, 200, 67}},
        {"none", {0, 0}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QRect r = TDOpenPictureDialog::PictureRect(c.Picture, box);
        EXPECT_EQ(r, c.Expected);
        if (!r.isEmpty()) {
            EXPECT_TRUE(box.contains(r));
        }
    }
}

TEST(DOpenPicDlg, StartsWithThePictureFilter) {
    TDOpenPictureDialog dialog;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(dialog.Filter.rfind("All (*.bm2;*.bm3;*.bmp", 0), 0u) << dialog.Filter;
    EXPECT_NE(dialog.Filter.find("|Bitmaps (*.bm3)|*.bm3"), std::string::npos);
    EXPECT_NE(dialog.Filter.find("*.png"), std::string::npos);
}

} // namespace
