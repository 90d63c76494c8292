// The print object on the PDF printer: flowing lines and the page break at the detail bottom,
// headers, footers and page numbers, margins against the gutters, and table cells.
#include "core/Prnmain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/tests/support/PdfText.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/Printers.h"

namespace {

using pdftest::Find;
using pdftest::PageText;
using pdftest::Words;

// Starts a real print job for each test, so measurements come from the 600 dpi PDF printer and the
// drawn text can be read back. The file is read only after Quit has ended the job.
class TPrintObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        pdf = cvtest::MakeTempDir("report") / "report.pdf";
        // The variable is set before the reset and the reset comes before Start, so the job opens
        // on a printer that writes to this test's file.
        setenv(vclui::PdfPrinterVariable, pdf.c_str(), 1);
        vclui::ResetPrinter();
        report.FReal = true;
        report.Start();
        ASSERT_NE(report.FCanvas, nullptr);
        report.SetFontInformation("Arial", 10, 0);
    }
    // A test that never calls Quit, such as the margins one, or that stops at a failed assertion
    // leaves the job open. It is aborted before the printer is reset.
    void TearDown() override {
        if (vclui::Printer().Printing()) report.Abort();
        vclui::ResetPrinter();
    }
    // Points from the paper's left (or top) to printer pixels.
    static double Px(double points) { return points * 600 / 72; }

    std::filesystem::path pdf;
    TPrintObject report;
};

TEST_F(TPrintObjectTest, FlowingLinesBreakBeforeTheyWouldEndBelowTheDetailArea) {
    report.SetDetailTopBottom(1.0f, 9.4f);
    report.SetHeaderInformation(1, 0.5f, "Offsets report", 0, "Arial", 12, vclui::fsBold);
    report.SetFooterInformation(1, 10.2f, "Footer line", 1, "Arial", 8, 0);
    report.SetPageNumberInformation(10.6f, "Page: %d", 2, "Arial", 8, 0);
    const float lh = report.GetLineHeightInches();
    ASSERT_GT(lh, 0.1f);
    int lines = 0;
    float lastTopOnPage1 = 0;
    while (report.GetPageNumber() == 1 && lines < 200) {
        // A line written at -1 goes one line height below the current position, so its bottom edge
        // is two line heights down. With a height of 0.16, a line written from 9.0 ends at 9.32
        // and fits; the next, from 9.16, would end at 9.48 and must break. The limit of 200 lines
        // ends the loop if no break comes.
        const bool fits = report.GetYPosition() + 2 * lh <= 9.4f;
        if (fits) lastTopOnPage1 = report.GetYPosition() + lh;
        report.WriteLine(1.0f, -1, "line " + std::to_string(++lines));
        if (fits) {
            EXPECT_EQ(report.GetPageNumber(), 1) << lines;
        }
    }
    ASSERT_EQ(report.GetPageNumber(), 2);
    EXPECT_LE(lastTopOnPage1 + lh, 9.4f);
    // The loop checks that no break comes too early; this checks that it does not come too late,
    // as one more line would have crossed 9.4.
    EXPECT_GT(lastTopOnPage1 + 2 * lh, 9.4f);
    // The line that broke the page is the first of page 2, on the detail top.
    EXPECT_FLOAT_EQ(report.GetYPosition(), 1.0f);
    report.Quit();
    ASSERT_EQ(pdftest::PageCount(pdf), 2);
    cvtest::SaveArtifact(pdftest::PageImage(pdf, 1, 50), "print_object_page1");
    const std::string first = PageText(pdf, 1), second = PageText(pdf, 2);
    EXPECT_NE(first.find("Offsets report"), std::string::npos);
    EXPECT_NE(first.find("Footer line"), std::string::npos);
    EXPECT_NE(first.find("Page: 1"), std::string::npos);
    EXPECT_NE(second.find("Page: 2"), std::string::npos);
    EXPECT_NE(second.find("line " + std::to_string(lines)), std::string::npos);
    EXPECT_EQ(first.find("line " + std::to_string(lines) + "\n"), std::string::npos);
    // A left-aligned header line starts at the left margin.
    const auto words = Words(pdf, 1);
    const pdftest::TWord* head = Find(words, "Offsets");
    ASSERT_TRUE(head);
    // The word's position is converted from points to pixels; the tolerance of 12 pixels is 0.02
    // inch.
    EXPECT_NEAR(Px(head->XMin), report.LeftMargin, 12);
}

TEST_F(TPrintObjectTest, MarginsFallBackToTheGutters) {
    ASSERT_EQ(report.GutterLeft, 150); // a quarter inch at 600 dpi
    const struct {
        float top, bottom, left, right;
        int32_t leftPx, rightPx, topPx;
    } cases[] = {
        {0.5f, 0.5f, 0.5f, 0.5f, 300, 300, 300},
        {0, 0, 0, 0, 150, 150, 150},
        {1, 1, 5, 5, 150, 150, 600},       // wider than the paper: both sides take their gutters
        {0.1f, 1, 0.1f, 1, 150, 600, 150}, // smaller than the gutter: raised to it
    };
    // Inputs are inches and results are pixels at 600 dpi, so 0.5 becomes 300 and 0.1 would be 60,
    // which is under the gutter of 150. In the third row 5 + 5 exceeds the paper width of about
    // 8.27, yet the top margin keeps its own 600.
    for (const auto& c : cases) {
        report.SetMargins(c.top, c.bottom, c.left, c.right);
        EXPECT_EQ(report.LeftMargin, c.leftPx) << c.left;
        EXPECT_EQ(report.RightMargin, c.rightPx) << c.right;
        EXPECT_EQ(report.TopMargin, c.topPx) << c.top;
    }
}

TEST_F(TPrintObjectTest, ColumnsTrimTheirTextAndAlignWhatIsDrawn) {
    const std::string text = "WWWWWWWWWW";
    // Half the width of ten letters has room for five. The star takes the place of the fifth,
    // which gives "WWWW*". A single letter comes back whole even when the width is far too small
    // for it.
    const float half = report.PixelsToInchesHorizontal(report.GetTextWidth(text) / 2);
    EXPECT_EQ(report.TrimText(text, half), "WWWW*");
    EXPECT_EQ(report.TrimText(text, 2 * half + 0.1f), text);
    EXPECT_EQ(report.TrimText("W", 0.01f), "W");

    report.SetDetailTopBottom(1.0f, 9.0f);
    report.CreateColumn(1, 1.0f, 0.5f);
    report.CreateColumn(2, 2.0f, 0.5f);
    report.CreateColumn(21, 3.0f, 0.5f); // ignored
    report.WriteLine(1.0f, 2.0f, "start");
    report.WriteLineColumnRight(1, -2, "12");
    report.WriteLineColumnRight(2, -2, "123456789012345678901234567890");
    report.WriteLineColumn(2, 3.0f, "boxed");
    report.WriteLineColShaded(1, 3.0f, "shaded");
    report.Quit();
    const auto words = Words(pdf, 1);
    const pdftest::TWord* shortText = Find(words, "12");
    const pdftest::TWord* cut = nullptr;
    // The star identifies the trimmed text, because how many digits survive depends on the font.
    for (const pdftest::TWord& w : words)
        if (!w.Text.empty() && w.Text.back() == '*') cut = &w;
    ASSERT_TRUE(shortText && cut);
    // Both end at their column's right edge (1.5 and 2.5 inches), the cut text included.
    EXPECT_NEAR(Px(shortText->XMax), 1.5 * 600, 10);
    EXPECT_NEAR(Px(cut->XMax), 2.5 * 600, 10);
    // Right alignment alone would let a long text run out to the left; starting no earlier than
    // 2.0 inches shows that it was trimmed to the column first.
    EXPECT_GE(Px(cut->XMin), 2.0 * 600 - 10);
    EXPECT_NE(PageText(pdf, 1).find("boxed"), std::string::npos);
}

TEST_F(TPrintObjectTest, MeasurementsFollowTheFontAndThePaper) {
    EXPECT_EQ(report.PixelsPerInchHorizontal, 600);
    EXPECT_NEAR(report.TotalPageWidthInches, 8.27f, 0.02f);
    EXPECT_EQ(report.InchesToPixelsVertical(1.5f), 900);
    EXPECT_EQ(report.CalculateLineHeight(),
              report.TextMetrics.tmHeight + report.TextMetrics.tmExternalLeading);
    // Counted with the fixture's 10 point font, so the 20 point font set next must give fewer
    // lines.
    const int32_t lines10 = report.GetLinesPerPage();
    report.SetFontInformation("Arial", 20, 0);
    EXPECT_LT(report.GetLinesPerPage(), lines10);
    // The font set in between differs in name and size, so both checks fail if the restore does
    // nothing.
    report.SaveCurrentFont();
    report.SetFontInformation("Courier New", 8, vclui::fsItalic);
    report.RestoreCurrentFont();
    EXPECT_EQ(report.GetFontName(), "Arial");
    EXPECT_EQ(report.GetFontSize(), 20);
    report.SetHeaderInformation(6, 1, "ignored", 0, "Arial", 8, 0);
    // Header numbers start at 1 and the array at 0, so number 2 is found in Header[1]. Overlong
    // strings are cut, the text to 240 characters and the font name to 80.
    report.SetHeaderInformation(2, 1, std::string(300, 'x'), 0, std::string(100, 'f'), 8, 0);
    EXPECT_EQ(report.Header[1].Text.size(), 240u);
    EXPECT_EQ(report.Header[1].FontName.size(), 80u);
    report.Quit();
}

} // namespace
