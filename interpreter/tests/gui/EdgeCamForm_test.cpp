/*
 * Builds a small simulation file with SimWriter and runs it through an EdgeCAM source whose form
 * sits in an MDI area. LoadFile and Rewind prepare the source, and pulling blocks then lets the
 * tools, the header memo and the progress reach the form. The checks therefore come after the
 * reads, apart from those on the grid's empty state.
 */
#include "interpreter/EdgeCAMInput.h"
#include "interpreter/tests/support/SimWriter.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/TestRoot.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

TEST(EdgeCamFormWindow, ShowsHeaderToolsAndProgress) {
    const auto dir = cvtest::MakeTempDir("simwin");
    const std::string path = (dir / "POCKET.SIM").string();
    cvtest::SimWriter w;
    w.Header().BoxStock(0, 0, -10, 80, 40, 0).MillTool(3, "EM6", 6, 0, 30).MillTool(4, "BN6", 6, 3, 30);
    w.ToolPath("Contour", 300, 2500,
               {{1, 0, 0, 0, 0, 1, 1, 5}, {2, 0, 0, 0, 0, 1, 1, -1}, {2, 0, 0, 0, 0, 79, 1, -1}});
    w.Save(path);

    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(800, 600);
    main.show();
    auto source = std::make_unique<TEdgeCAMInput>(&main);
    TEdgeCamForm* form = source->Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(form->ToolGrid->columnCount(), 4);
    EXPECT_EQ(form->ToolGrid->horizontalHeaderItem(0)->text(), "Tool No.");
    EXPECT_EQ(form->ToolGrid->horizontalHeaderItem(3)->text(), "Length");
    // Before a file is loaded the grid already has one row below its headings; with the two tools
    // it has two, not three.
    EXPECT_EQ(form->ToolGrid->rowCount(), 1);

    std::string file = path;
    ASSERT_TRUE(source->LoadFile(file));
    source->Rewind();
    TCNC_dataF block;
    // The form is checked only after five successful reads; a failed read ends the test here.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(source->GetNextBlock(block));
    EXPECT_EQ(form->windowTitle(), "EdgeCAM Input - POCKET.SIM");
    ASSERT_EQ(form->ToolGrid->rowCount(), 2);
    EXPECT_EQ(form->ToolGrid->item(0, 1)->text(), "End Mill");
    // The first column shows 2 for the second tool, although its MillTool call was given 4 as
    // first argument.
    EXPECT_EQ(form->ToolGrid->item(1, 0)->text(), "2");
    EXPECT_EQ(form->ToolGrid->item(1, 1)->text(), "Ballnose");
    EXPECT_EQ(form->ToolGrid->item(1, 2)->text(), "6.000 mm");
    const QString memo = form->HeaderMemo->toPlainText();
    EXPECT_TRUE(memo.startsWith("EdgeCAM Milling\nMetric Units")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("  X = 80.000 mm"));
    // ToolPath was given 300 and then 2500; the memo shows them the other way round, S first.
    EXPECT_TRUE(memo.contains("Contour\nS = 2500.000  F = 300.000"));
    EXPECT_GT(form->ProgBar->value(), 0);
    EXPECT_TRUE(form->Panel0->text().startsWith("Completed = "));
    int widths = 0;
    for (int c = 0; c < 4; ++c)
        widths += form->ToolGrid->columnWidth(c);
    // The four columns together fill the visible width less 5 pixels, with 4 pixels allowed either
    // way.
    EXPECT_NEAR(widths, form->ToolGrid->viewport()->width() - 5, 4);
    EXPECT_TRUE(cvtest::SaveScreenshot(main, "EdgeCamForm"));
}

} // namespace
