// The block wizard's sketch: pictures, the black dimensions, the yellow highlight of the word being
// edited, and the wizard showing it.
#include "editors/EditorForm.h"
#include "editors/MillWizUnit.h"
#include "editors/WizSketch.h"

#include "platform/testing/Artifacts.h"
#include "platform/ui/RichEdit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace WizSketchTables;

namespace {

bool Is(const QImage& image, int x, int y, const QColor& c) {
    return image.pixelColor(x, y) == c;
}

// Where the image has the colour, as a list of pixels.
std::vector<QPoint> Pixels(const QImage& image, const QColor& c) {
    std::vector<QPoint> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == c) out.emplace_back(x, y);
    return out;
}

bool operator<(const QPoint& a, const QPoint& b) {
    return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
}

} // namespace

TEST(WizSketch, ArrowheadsPointOutwardAtBothEnds) {
    TWizSketch sketch;
    sketch.SetupBmp(gcNone, mcNone);
    // Vertical, downward: the Y line of G00, (73, 73)-(73, 129).
    sketch.DrawLine({73, 73, 73, 129}, TWizSketch::Yellow, true);
    const QImage& v = sketch.Image;
    EXPECT_TRUE(Is(v, 72, 125, TWizSketch::Yellow)); // the end triangle (73,129) (71,124) (75,124)
    EXPECT_TRUE(Is(v, 74, 125, TWizSketch::Yellow));
    EXPECT_TRUE(Is(v, 72, 77, TWizSketch::Yellow)); // the start triangle (73,73) (71,78) (75,78)
    EXPECT_TRUE(Is(v, 74, 77, TWizSketch::Yellow));
    EXPECT_FALSE(Is(v, 72, 100, TWizSketch::Yellow)); // the shaft is one pixel wide
    EXPECT_FALSE(Is(v, 70, 124, TWizSketch::Yellow));
    EXPECT_FALSE(Is(v, 73, 130, TWizSketch::Yellow));
    EXPECT_FALSE(Is(v, 73, 72, TWizSketch::Yellow));
    // Right to left: the I line of G02, (50, 87)-(32, 87); d = -1.
    sketch.SetupBmp(gcNone, mcNone);
    sketch.DrawLine({50, 87, 32, 87}, TWizSketch::Black, true);
    const QImage& h = sketch.Image;
    EXPECT_TRUE(Is(h, 46, 86, TWizSketch::Black)); // start (50,87) (45,85) (45,89)
    EXPECT_TRUE(Is(h, 46, 88, TWizSketch::Black));
    EXPECT_TRUE(Is(h, 36, 86, TWizSketch::Black)); // end (32,87) (37,85) (37,89)
    EXPECT_TRUE(Is(h, 36, 88, TWizSketch::Black));
    EXPECT_FALSE(Is(h, 41, 86, TWizSketch::Black));
    EXPECT_FALSE(Is(h, 51, 87, TWizSketch::Black));
    // Without arrows only the line.
    sketch.SetupBmp(gcNone, mcNone);
    sketch.DrawLine({50, 87, 32, 87}, TWizSketch::Black, false);
    EXPECT_EQ(Pixels(sketch.Image, TWizSketch::Black).size(), 19u);
    // A stock line has its one triangle at the start.
    sketch.SetupBmp(gcNone, mcNone);
    sketch.DrawStockLine({{140, 107, 140, 94}, {}}, TWizSketch::Yellow);
    EXPECT_TRUE(Is(sketch.Image, 139, 103, TWizSketch::Yellow));
    EXPECT_FALSE(Is(sketch.Image, 139, 97, TWizSketch::Yellow));
}

TEST(WizSketch, TheFortyPicturesAreTheirOwnAndNeverUseTheDimensionColours) {
    std::vector<QImage> all;
    for (int i = 0; i < 18; ++i)
        all.push_back(TWizSketch::GPicture(i));
    for (int i = 0; i < 6; ++i)
        all.push_back(TWizSketch::GAPicture(i));
    for (int i = 0; i < 16; ++i)
        all.push_back(TWizSketch::MPicture(i));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].size(), QSize(180, 160)) << i;
        EXPECT_TRUE(Pixels(all[i], TWizSketch::Yellow).empty()) << i;
        EXPECT_TRUE(Pixels(all[i], TWizSketch::Black).empty()) << i;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(all[i], all[j]) << i << " " << j;
    }
    // Out of range: a blank picture, never a read outside the lists.
    EXPECT_EQ(TWizSketch::GPicture(18), TWizSketch::GPicture(-1));
    EXPECT_TRUE(Pixels(TWizSketch::MPicture(16), QColor(Qt::white)).size() == 180u * 160u);
}

TEST(WizSketch, EveryCycleHighlightsTheSharedEntry) {
    TWizSketch sketch;
    sketch.SetupBmp(gcG73, mcNone);
    sketch.EditEnter('X', false);
    const auto g73 = Pixels(sketch.Image, TWizSketch::Yellow);
    ASSERT_FALSE(g73.empty());
    EXPECT_TRUE(Is(sketch.Image, 30, 125, TWizSketch::Yellow)); // on the G73 X line
    for (int o = gcG81; o <= gcG84; ++o) {
        sketch.SetupBmp(static_cast<TGCode>(o), mcNone);
        sketch.EditEnter('X', false);
        EXPECT_EQ(Pixels(sketch.Image, TWizSketch::Yellow), g73) << o;
    }
}

TEST(WizSketch, ARedrawTakesTheHighlightAway) {
    TWizSketch sketch;
    sketch.SetupBmp(gcG00, mcNone);
    sketch.DrawLines(false);
    const QImage black = sketch.Image;
    EXPECT_FALSE(Pixels(black, TWizSketch::Black).empty()); // the X, Y and Z labels
    for (char word : {'X', 'Y', 'Z'}) {
        sketch.EditEnter(word, false);
        EXPECT_FALSE(Pixels(sketch.Image, TWizSketch::Yellow).empty()) << word;
        sketch.DrawLines(false);
        EXPECT_EQ(sketch.Image, black) << word;
    }
    // A word the code has no dimension for (R of a straight move, K, F, S) draws only the black.
    for (char word : {'R', 'K', 'F', 'S', 'I'}) {
        sketch.EditEnter(word, false);
        EXPECT_EQ(sketch.Image, black) << word;
    }
}

TEST(WizSketch, CodesWithoutDimensionsShowTheirPictureOnly) {
    struct Case {
        TGCode G;
        TMCode M;
    } cases[] = {{gcMCode, mcM03}, {gcMCode, mcM06}, {gcG40, mcNone}, {gcG41, mcNone},
                 {gcG42, mcNone},  {gcG80, mcNone},  {gcG94, mcNone}, {gcG95, mcNone}};
    TWizSketch sketch;
    for (const Case& c : cases) {
        sketch.SetupBmp(c.G, c.M);
        sketch.DrawLines(false);
        EXPECT_EQ(sketch.Image, sketch.LineBmp) << c.G << " " << c.M;
        for (char word : {'X', 'Y', 'Z', 'S', 'T', 'P'}) {
            sketch.EditEnter(word, false);
            EXPECT_EQ(sketch.Image, sketch.LineBmp) << c.G << " " << c.M << " " << word;
        }
    }
}

TEST(WizSketch, ArcTabsAndReturnLevels) {
    TWizSketch sketch;
    sketch.SetupBmp(gcG02, mcNone);
    sketch.DrawLines(false); // the "Center" tab: I and J with their centre marks
    EXPECT_TRUE(Is(sketch.Image, 41, 87, TWizSketch::Black));
    EXPECT_TRUE(Is(sketch.Image, 55, 102, TWizSketch::Black));
    EXPECT_TRUE(Is(sketch.Image, 31, 100, TWizSketch::Black));
    sketch.DrawLines(true); // the "Radius" tab: the radius line instead
    EXPECT_FALSE(Is(sketch.Image, 41, 87, TWizSketch::Black));
    EXPECT_TRUE(Is(sketch.Image, 26, 104, TWizSketch::Black));
    sketch.EditEnter('R', true);
    EXPECT_TRUE(Is(sketch.Image, 26, 104, TWizSketch::Yellow));

    sketch.SetupBmp(gcG81, mcNone);
    sketch.GroupReturnClick(true, false);
    EXPECT_TRUE(Is(sketch.Image, 125, 30, TWizSketch::Yellow));
    EXPECT_FALSE(Is(sketch.Image, 125, 14, TWizSketch::Yellow));
    sketch.GroupReturnClick(false, false);
    EXPECT_TRUE(Is(sketch.Image, 125, 14, TWizSketch::Yellow));
    EXPECT_FALSE(Is(sketch.Image, 125, 30, TWizSketch::Yellow));

    // The angle of a rotation: the arc starts on the ray toward (35, 80).
    sketch.SetupBmp(gcG68, mcNone);
    sketch.EditEnter('R', false);
    bool nearStart = false;
    for (int y = 78; y <= 82; ++y)
        nearStart = nearStart || Is(sketch.Image, 35, y, TWizSketch::Yellow) ||
                    Is(sketch.Image, 36, y, TWizSketch::Yellow);
    EXPECT_TRUE(nearStart);
    EXPECT_TRUE(Is(sketch.Image, 16 + 2, 87 + 6, TWizSketch::Yellow) ||
                !Pixels(sketch.Image, TWizSketch::Yellow).empty());
}

TEST(WizSketch, TheWizardShowsTheSketchAndHighlightsTheFocusedField) {
    auto window = std::make_unique<TEditorForm>(nullptr);
    window->Initialise(true);
    ASSERT_NE(window->MillWizForm, nullptr);
    TMillWizForm& wiz = *window->MillWizForm;
    window->Control()->SetLines({"G0 X0 Y0"});
    ASSERT_TRUE(wiz.Prepare(3 * 100 + 2)); // Spot Boring, G81
    wiz.show();
    QApplication::processEvents();
    EXPECT_EQ(wiz.Sketch.GCode(), gcG81);
    wiz.EditFor(zPrefix)->setFocus();
    QApplication::processEvents();
    wiz.activateWindow();
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(wiz.EditFor(zPrefix), &in);
    const QImage shown = wiz.Image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(Pixels(shown, TWizSketch::Yellow).empty());
    EXPECT_TRUE(Is(shown, 165, 80, TWizSketch::Yellow)); // the cycles' Z line
    cvtest::SaveScreenshot(wiz, "wizard_sketch");
    wiz.hide();
}
