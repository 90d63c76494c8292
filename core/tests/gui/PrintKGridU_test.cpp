// Grid printing to the PDF printer, read back with the poppler tools: page breaks in portrait and
// landscape, titles, captions, footers, two grids, hidden columns, and the preview window.
#include "core/PrintKGridU.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/kstrgrid.h"
#include "core/tests/support/PdfText.h"
#include "platform/rtl/NumberText.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/Printers.h"

namespace {

using pdftest::Find;
using pdftest::PageText;
using pdftest::Words;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TGridPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        folder = cvtest::MakeTempDir("print");
        pdf = folder / "grid.pdf";
        setenv(vclui::PdfPrinterVariable, pdf.c_str(), 1);
        vclui::ResetPrinter();
    }
    void TearDown() override {
        grids.clear();
        vclui::ResetPrinter();
    }

    // A grid of the given column widths and rows "r01c0" ...; captions "col0" ...
    TKStringGrid& Grid(const std::vector<int32_t>& widths, int rows, const std::string& hint = "") {
        auto g = std::make_unique<TKStringGrid>();
        for (size_t c = 0; c < widths.size(); ++c) {
            TKGridColumn* col = g->Columns().Add();
            col->SetName("c" + std::to_string(c));
            col->SetCaption("col" + std::to_string(c));
            col->SetWidth(widths[c]);
        }
        g->SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (size_t c = 0; c < widths.size(); ++c)
                g->SetCells(static_cast<int32_t>(c), r, vcl::Format("r%.2dc%d", r + 1, static_cast<int>(c)));
        g->Hint = hint;
        grids.push_back(std::move(g));
        return *grids.back();
    }
    TGridList List() {
        TGridList list;
        for (auto& g : grids)
            list.push_back(g.get());
        return list;
    }
    void Print(const std::string& fileName) {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Print("");
        PrintGrid(List(), fileName);
    }

    std::filesystem::path folder, pdf;
    std::vector<std::unique_ptr<TKStringGrid>> grids;
};

TEST_F(TGridPrinting, PortraitTablesSpanThePageAndBreakBeforeTheLastRowHeight) {
    Grid({100, 100, 100, 100, 100}, 40);
    Print("PORTRAIT.OFF");
    ASSERT_EQ(pdftest::PageCount(pdf), 2);
    cvtest::SaveArtifact(pdftest::PageImage(pdf, 1, 50), "grid_print_portrait");
    // Printable page 4658 x 6716 at 600 dpi; inner rectangle 4192 x 6044 from (233, 336); the 500
    // pixel table is scaled by 8.384, a row is 151 pixels. Row k sits 151 k below the inner top, so
    // row 37 leaves more than a row below it and row 38 would not.
    const std::string first = PageText(pdf, 1), second = PageText(pdf, 2);
    EXPECT_TRUE(Has(first, "r37c0"));
    EXPECT_FALSE(Has(first, "r38c0"));
    EXPECT_TRUE(Has(second, "r38c0"));
    EXPECT_TRUE(Has(second, "r40c4"));
    const auto words = Words(pdf, 1);
    const pdftest::TWord* left = Find(words, "r01c0");
    const pdftest::TWord* right = Find(words, "r01c4");
    ASSERT_TRUE(left && right);
    // The columns are 838 pixels apart (100 x 8.384), the first starts just inside the inner left.
    EXPECT_NEAR((right->XMin - left->XMin) * 600 / 72, 4 * 838, 8);
    EXPECT_NEAR(left->XMin * 600 / 72, 150 + 233, 60);
}

TEST_F(TGridPrinting, LandscapePagesFitTheRowsToTheHeightWithTitleAndHeaderOnEachPage) {
    TKStringGrid& g = Grid({80, 80}, 7, "Tools");
    g.Columns()[1]->SetCaption("");
    // A landscape page whose inner rectangle is 700 pixels high (778 less 39 on each side): each of
    // the seven 18-pixel rows becomes 100 pixels high.
    GetPages({0, 0, 1200, 778}, List(), "LIB.OFF", 600);
    ASSERT_EQ(Pages().Count(), 2);
    vclui::TPrinter& printer = vclui::Printer();
    ASSERT_TRUE(printer.BeginDoc());
    for (int32_t i = 0; i < Pages().Count(); ++i) {
        if (i > 0) printer.NewPage();
        CanvasPrint(printer.Canvas(), i, true);
    }
    printer.EndDoc();
    cvtest::SaveArtifact(pdftest::PageImage(pdf, 2, 100), "grid_print_landscape_page2");
    const std::string first = PageText(pdf, 1), second = PageText(pdf, 2);
    for (const std::string* page : {&first, &second}) {
        EXPECT_TRUE(Has(*page, "LIB.OFF - Tools"));
        EXPECT_TRUE(Has(*page, "col0"));
        EXPECT_TRUE(Has(*page, "?"));
    }
    EXPECT_TRUE(Has(first, "r04c1"));
    EXPECT_FALSE(Has(first, "r05c0"));
    EXPECT_TRUE(Has(second, "r05c0"));
    EXPECT_TRUE(Has(second, "r07c1"));
    EXPECT_TRUE(Has(first, "Page 1"));
    EXPECT_TRUE(Has(second, "Page 2"));
    const auto words = Words(pdf, 1);
    const pdftest::TWord* header = Find(words, "col0");
    const pdftest::TWord* r1 = Find(words, "r01c0");
    const pdftest::TWord* r4 = Find(words, "r04c0");
    ASSERT_TRUE(header && r1 && r4);
    EXPECT_NEAR((r1->YMin - header->YMin) * 600 / 72, 100, 2);
    EXPECT_NEAR((r4->YMin - r1->YMin) * 600 / 72, 300, 2);
    // The printable area starts at the gutter; the header row lies 100 pixels below the inner top.
    EXPECT_NEAR((header->YMin * 600 / 72) - 150 - 39 - 100, (100 - 0.8 * 100) / 2, 12);
}

TEST_F(TGridPrinting, WideLandscapeTablesStayInsideThePage) {
    vclui::Printer().SetOrientation(vclui::poLandscape);
    Grid(std::vector<int32_t>(10, 200), 3);
    Print("WIDE.OFF");
    const QImage page = pdftest::PageImage(pdf, 1, 60);
    ASSERT_FALSE(page.isNull());
    cvtest::SaveArtifact(page, "grid_print_wide_landscape");
    // The inner rectangle ends 150 + 233 + 6250 = 6633 pixels (at 600 dpi) from the paper's left.
    int rightmostInk = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) rightmostInk = std::max(rightmostInk, x);
    EXPECT_LE(rightmostInk, 6633 / 10 + 1);
    EXPECT_GE(rightmostInk, 6633 / 10 - 3);
    EXPECT_TRUE(Has(PageText(pdf, 1), "r03c9"));
}

TEST_F(TGridPrinting, TwoGridsFollowEachOtherWithTheirOwnTitles) {
    Grid({250, 250}, 2, "First");
    Grid({250, 250}, 2, "Second");
    Print("TWO.OFF");
    ASSERT_EQ(pdftest::PageCount(pdf), 1);
    cvtest::SaveArtifact(pdftest::PageImage(pdf, 1, 50), "grid_print_two_grids");
    const auto words = Words(pdf, 1);
    const pdftest::TWord* last = nullptr;
    std::vector<const pdftest::TWord*> rows, headers;
    for (const pdftest::TWord& w : words) {
        if (w.Text == "r02c0") rows.push_back(&w);
        if (w.Text == "col0") headers.push_back(&w);
    }
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(headers.size(), 2u);
    last = rows[0];
    // Closing rule, a gap of two rows and the title lie between them: four rows of 151 pixels.
    EXPECT_NEAR((headers[1]->YMin - last->YMin) * 600 / 72, 4 * 151, 3);
    const std::string text = PageText(pdf, 1);
    EXPECT_LT(text.find("TWO.OFF - First"), text.find("TWO.OFF - Second"));
}

TEST_F(TGridPrinting, OnlyVisibleColumnsPrintInDisplayOrder) {
    TKStringGrid& g = Grid({100, 100, 100}, 2);
    g.Columns()[1]->SetVisible(false);
    g.Columns()[2]->SetGridIndex(0);
    Print("");
    const std::string text = PageText(pdf, 1);
    EXPECT_FALSE(Has(text, "col1"));
    EXPECT_LT(text.find("col2"), text.find("col0"));
}

TEST_F(TGridPrinting, ACancelledDialogOrNoPrinterPrintsNothing) {
    Grid({100}, 1);
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Print(std::nullopt);
        PrintGrid(List(), "X");
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
    PrintGrid({}, "X"); // no grids: not even a dialog
    unsetenv(vclui::PdfPrinterVariable);
    vclui::ResetPrinter();
    if (vclui::Printer().Printers().empty()) {
        EXPECT_FALSE(IsPrinter());
        PrintGrid(List(), "X");
        PrintPreview(List(), "X");
    }
}

TEST_F(TGridPrinting, ThePreviewPagesThroughTheRenderedPages) {
    Grid({100, 100, 100, 100, 100}, 60, "Preview");
    TPagePreview preview(nullptr, "PREVIEW.OFF", List());
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_EQ(preview.windowTitle(), "Print preview");
    EXPECT_EQ(preview.size(), QSize(524, 584));
    ASSERT_EQ(Pages().Count(), 2);
    EXPECT_EQ(preview.LPage->text(), "Page : 1");
    EXPECT_FALSE(preview.BtnPrev->isEnabled());
    EXPECT_TRUE(preview.BtnNext->isEnabled());
    QImage shot;
    EXPECT_TRUE(cvtest::SaveScreenshot(preview, "grid_preview_page1", &shot));
    QTest::mouseClick(preview.BtnNext, Qt::LeftButton);
    EXPECT_EQ(preview.LPage->text(), "Page : 2");
    EXPECT_TRUE(preview.BtnPrev->isEnabled());
    EXPECT_FALSE(preview.BtnNext->isEnabled());
    EXPECT_TRUE(cvtest::SaveScreenshot(preview, "grid_preview_page2"));
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Print(std::nullopt);
        QTest::mouseClick(preview.BtnPrint, Qt::LeftButton);
    }
    QTest::mouseClick(preview.BtnPrev, Qt::LeftButton);
    EXPECT_EQ(preview.LPage->text(), "Page : 1");
    QTest::mouseClick(preview.BtnClose, Qt::LeftButton);
    EXPECT_FALSE(preview.isVisible());
}

} // namespace
