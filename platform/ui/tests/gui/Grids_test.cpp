// The base grid and the plain string grid on the display: geometry, the current cell and keys,
// the in-place editor, dragging rows and columns.
#include "platform/ui/Grids.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/testing/Artifacts.h"

namespace {

using namespace vclui;

// Sends the event straight to the widget and returns once it has been handled, so a test can check
// the result on its next line. The position is in the target's own coordinates; buttons is the
// state after the event, hence empty for a release.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// One move is enough for the grid to follow a drag. The move names no button of its own but
// reports the left one as held, which marks it as a drag and not as hovering.
void Drag(QWidget* target, QPoint from, QPoint to) {
    SendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Gives each test a fresh, shown and focused grid of 4 columns and 5 rows. Each cell's text is its
// column letter and row number, such as "c2" at column 2, row 2, so a cell that was moved still
// tells where it came from.
class TStringGridWindow : public ::testing::Test {
protected:
    void SetUp() override {
        grid.SetColCount(4);
        grid.SetBaseRowCount(5);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c)
                grid.SetCells(c, r, std::string(1, static_cast<char>('a' + c)) + std::to_string(r));
        grid.resize(300, 200);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.activateWindow();
        grid.setFocus();
        QApplication::processEvents();
    }
    // The middle of a cell in viewport coordinates, so it must be sent to grid.viewport() and not
    // to the grid.
    QPoint Centre(int32_t col, int32_t row) {
        const TRect r = grid.BaseCellRect(col, row);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    TStringGrid grid;
};

TEST_F(TStringGridWindow, CellsAndPointsMapBothWays) {
    const TRect r = grid.BaseCellRect(2, 3);
    // A column takes 65 pixels, 64 for the cell and 1 for its line; a row takes 24 + 1. Cell (2,
    // 3) therefore spans 130 to 194 across and 75 to 99 down, with its lines at x = 194 and y =
    // 99.
    EXPECT_EQ(r, (TRect{2 * 65, 3 * 25, 2 * 65 + 64, 3 * 25 + 24}));
    EXPECT_EQ(grid.BaseMouseCoord(r.Left, r.Top), (TGridCoord{2, 3}));
    EXPECT_EQ(grid.BaseMouseCoord(r.Right, r.Bottom), (TGridCoord{2, 3})); // the grid line belongs to it
    // The four columns end at 4 * 65 = 260, so x = 290 lies beyond them and the expected column is
    // -1.
    EXPECT_EQ(grid.BaseMouseCoord(290, 190).X, 4 * 65 <= 290 ? -1 : 4);
    EXPECT_EQ(grid.BaseCellRect(9, 0), TRect{});
    QImage shot;
    EXPECT_TRUE(cvtest::SaveScreenshot(grid, "stringgrid", &shot));
}

TEST_F(TStringGridWindow, KeysMoveTheCurrentCellAndScroll) {
    // Row 0 and column 0 are fixed, so the first cell that can be current is (1, 1).
    EXPECT_EQ(grid.BaseCol(), 1);
    EXPECT_EQ(grid.BaseRow(), 1);
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.BaseCol(), 2);
    EXPECT_EQ(grid.BaseRow(), 2);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.BaseCol(), 3);
    EXPECT_EQ(grid.BaseRow(), 4);
    // The last column is scrolled fully into view.
    EXPECT_LE(grid.BaseCellRect(3, 4).Right, grid.ClientWidth());
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.BaseCol(), 1);
    EXPECT_EQ(grid.LeftCol(), 1);
    // Fixed cells are never current.
    QTest::keyClick(&grid, Qt::Key_Left);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(grid.BaseCol(), 1);
    EXPECT_EQ(grid.BaseRow(), 1);
    EXPECT_TRUE(cvtest::SaveScreenshot(grid, "stringgrid_keys"));
}

TEST_F(TStringGridWindow, TheEditorWritesOnEnterAndGivesBackOnEscape) {
    grid.SetOptions(grid.Options() | goEditing);
    // The key that opens the editor is also its first character: "n" followed by "ew" makes "new".
    QTest::keyClick(&grid, Qt::Key_N);
    ASSERT_TRUE(grid.EditorMode());
    QTest::keyClicks(grid.InplaceEditor(), "ew");
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Return);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cells(1, 1), "new");
    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_TRUE(grid.EditorMode());
    QTest::keyClicks(grid.InplaceEditor(), "gone");
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Escape);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cells(1, 1), "new");
    // Moving on with the arrows keeps what was typed.
    QTest::keyClick(&grid, Qt::Key_K);
    // The arrow key goes to the editor, not the grid: it has to store the text, then move the
    // current row from 1 to 2.
    QTest::keyClicks(grid.InplaceEditor(), "ept");
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Down);
    EXPECT_EQ(grid.Cells(1, 1), "kept");
    EXPECT_EQ(grid.BaseRow(), 2);
    EXPECT_TRUE(cvtest::SaveScreenshot(grid, "stringgrid_editor"));
}

TEST_F(TStringGridWindow, RowsAndColumnsAreDraggedInTheFixedBand) {
    grid.SetOptions(grid.Options() | goRowMoving | goColMoving);
    // The dragged row is inserted, not swapped: row 4 lands at 1 and the old row 1 moves down to
    // 2.
    Drag(grid.viewport(), Centre(0, 4), Centre(0, 1));
    EXPECT_EQ(grid.Cells(1, 1), "b4");
    EXPECT_EQ(grid.Cells(1, 2), "b1");
    // Going right, column b lands at 3 and the columns it passed move left, so c is now at 1.
    Drag(grid.viewport(), Centre(1, 0), Centre(3, 0));
    EXPECT_EQ(grid.Cells(3, 0), "b0");
    EXPECT_EQ(grid.Cells(1, 0), "c0");
    EXPECT_TRUE(cvtest::SaveScreenshot(grid, "stringgrid_dragged"));
}

TEST_F(TStringGridWindow, ColumnsAreSizedAtTheirHeaderBorder) {
    grid.SetOptions(grid.Options() | goColSizing);
    // The line right of column 1 is at x = 65 + 64 = 129, and y = 10 is inside the fixed top row.
    const QPoint border(grid.BaseCellRect(1, 0).Right, 10);
    SendMouse(grid.viewport(), QEvent::MouseMove, border, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(grid.ShownCursor(), Qt::SplitHCursor);
    // Dragging 20 pixels to the left narrows the column from 64 to 44.
    Drag(grid.viewport(), border, border + QPoint(-20, 0));
    EXPECT_EQ(grid.ColWidths(1), 44);
    EXPECT_TRUE(cvtest::SaveScreenshot(grid, "stringgrid_sized"));
}

} // namespace
