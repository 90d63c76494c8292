// The typed-column string grid on the display: the colour scheme, sort arrows and header clicks, the
// in-place editor's multi-line and integer keys, button cells, frozen-column sizing, the context
// menu point and failing handlers.
#include "core/kstrgrid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "core/tests/support/ControlTesting.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"

namespace {

using controltest::WaitUntil;
using vclui::ColorToQColor;

// Stands in for the real in-place editor so that a refused key shows up as a number a test can
// compare, where the inherited Beep would leave nothing to check.
class TCountingEdit : public TKSGInplaceEdit {
public:
    TCountingEdit(TKStringGrid& grid, int& beeps) : TKSGInplaceEdit(grid), FBeeps(beeps) {}
    void Beep() override { ++FBeeps; }

private:
    // Refers to the Beeps of the grid that created the editor. The count therefore lives in the
    // grid and can be read after the editor has closed.
    int& FBeeps;
};

// The hook that brings the counting editor into play: the grid obtains its editor through the
// virtual CreateEditor, so overriding it is enough and the rest of the grid stays as it is.
class TTestGrid : public TKStringGrid {
public:
    vclui::TInplaceEdit* CreateEditor() override { return new TCountingEdit(*this, Beeps); }
    int Beeps = 0;
};

// Takes pos in the target's own coordinates and derives the global position from it. button is the
// button that changed and buttons the ones held after the event: a press is Left/Left, a drag move
// NoButton/Left, a release Left/NoButton. sendEvent delivers at once, so the event may live on the
// stack and its effects can be checked right after the call.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void Click(QWidget* target, QPoint pos) {
    SendMouse(target, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// Steps 4 right and 3 down from the corner, to read the cell's background clear of the grid lines
// at its edge and of its text.
QPoint Inside(const vclui::TRect& r) {
    return QPoint(r.Left + 4, r.Top + 3);
}

// Gives each test a grid that is shown and focused, since pixels, clicks and keys need a live
// window. Tests name cells by data row, where 0 is the first row under the header; the Base
// functions count the header as row 0.
class TKStringGridWindow : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* n : {"A", "B", "C"}) {
            TKGridColumn* c = grid.Columns().Add();
            c->SetName(n);
            c->SetCaption(n);
            // Three columns of 90 take about 270 of the 360 pixels the window is wide, so the
            // tests can read and click all of them without scrolling.
            c->SetWidth(90);
        }
        grid.SetRowCount(4);
        // Column A is in neither ascending nor descending order, so either sort visibly changes
        // the first row. The digits in column C tell which original row a line came from.
        const char* texts[4][3] = {{"b1", "x", "1"}, {"a2", "y", "2"}, {"d3", "z", "3"}, {"c4", "w", "4"}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                grid.SetCells(c, r, texts[r][c]);
        // Added to the options already set, because the keyboard tests below expect Return to open
        // an editor.
        grid.SetOptions(grid.Options() | vclui::goEditing);
        grid.resize(360, 220);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.activateWindow();
        // Focus can arrive later than the exposure. The comma expression asks for it again and
        // yields false, which keeps WaitUntil polling until the grid really has it.
        ASSERT_TRUE(WaitUntil([&] { return grid.hasFocus() || (grid.setFocus(), false); }));
    }

    // Handles pending events first so that changes made just before are painted. The picture is of
    // the viewport, the same coordinates the cell rectangles use, so points from CellRect can be
    // looked up in it directly.
    QImage Shot(const std::string& name) {
        QApplication::processEvents();
        QImage shot;
        EXPECT_TRUE(cvtest::SaveScreenshot(*grid.viewport(), name, &shot));
        return shot;
    }
    QColor At(const QImage& shot, QPoint p) { return shot.pixelColor(p); }
    // Lies 3 pixels in from the lower left corner of the header cell, where background rather than
    // caption is expected. For clicks and drags the tests add 10 or 20 to x to get away from the
    // column border, which is where sizing starts.
    QPoint HeaderPoint(int32_t col) {
        const vclui::TRect r = grid.BaseCellRect(col, 0);
        return QPoint(r.Left + 3, r.Bottom - 3);
    }

    TTestGrid grid;
};

// With cell (1, 1) current, three backgrounds must differ from the plain ones: the header of
// column 1 turns dark grey, the other cells of row 1 take clInfoBk, and row 2 keeps clWindow.
TEST_F(TKStringGridWindow, DefaultSchemePaintsHeaderCurrentRowAndColumn) {
    grid.SetCol(1);
    grid.SetRow(1);
    const QImage shot = Shot("kstrgrid_scheme");
    EXPECT_EQ(At(shot, HeaderPoint(1)), QColor(128, 128, 128));
    EXPECT_EQ(At(shot, HeaderPoint(0)), ColorToQColor(vclui::clBtnFace));
    EXPECT_EQ(At(shot, Inside(grid.CellRect(0, 1))), ColorToQColor(vclui::clInfoBk));
    EXPECT_EQ(At(shot, Inside(grid.CellRect(2, 1))), ColorToQColor(vclui::clInfoBk));
    EXPECT_EQ(At(shot, Inside(grid.CellRect(0, 2))), ColorToQColor(vclui::clWindow));
    // Column and header colours of the column itself.
    grid.Columns()[2]->SetColor(vclui::clYellow);
    grid.Columns()[2]->SetHeaderColor(vclui::clAqua);
    const QImage coloured = Shot("kstrgrid_column_colours");
    // Read in row 3 because row 1 is still current and its highlight could hide the column's own
    // colour.
    EXPECT_EQ(At(coloured, Inside(grid.CellRect(2, 3))), QColor(255, 255, 0));
    EXPECT_EQ(At(coloured, HeaderPoint(2)), QColor(0, 255, 255));
}

// The data has no rows, yet the grid underneath still draws one row below the header. That row has
// no data index, so it is reached as base row 1, and it must carry the column's colour.
TEST_F(TKStringGridWindow, AGridWithoutRowsShowsHeaderAndOneBlankRow) {
    grid.Columns()[1]->SetColor(vclui::clLime);
    grid.ClearAll();
    EXPECT_EQ(grid.RowCount(), 0);
    const QImage shot = Shot("kstrgrid_empty");
    const vclui::TRect blank = grid.BaseCellRect(1, 1);
    ASSERT_GT(blank.Width(), 0);
    EXPECT_EQ(At(shot, QPoint(blank.Left + 20, blank.Top + 8)), QColor(0, 255, 0));
}

// The first click on a header sorts ascending, the second descending. A click on another header
// starts there with ascending and clears the earlier column.
TEST_F(TKStringGridWindow, SortArrowsFollowTheHeaderClicks) {
    Click(grid.viewport(), HeaderPoint(0) + QPoint(10, 0));
    EXPECT_EQ(grid.Columns()[0]->SortOrder(), csAsc);
    EXPECT_EQ(grid.Cells(0, 0), "a2");
    const vclui::TRect h = grid.BaseCellRect(0, 0);
    // Both points are measured from the right edge of the header: corner is 19 pixels in and 6
    // down, base 16 in and 9 down. The down-triangle is wide at the top, so the higher and more
    // outward point tells the two arrows apart.
    const QPoint corner(h.Right - 20 + 1, h.Top + 10 - 4); // inside the down-triangle only
    const QPoint base(h.Right - 20 + 4, h.Top + 10 - 1);   // inside both
    QImage up = Shot("kstrgrid_sort_up");
    EXPECT_EQ(At(up, base), QColor(192, 192, 192));
    EXPECT_EQ(At(up, corner), QColor(128, 128, 128)); // the current column's header background

    Click(grid.viewport(), HeaderPoint(0) + QPoint(10, 0));
    EXPECT_EQ(grid.Columns()[0]->SortOrder(), csDsc);
    EXPECT_EQ(grid.Cells(0, 0), "d3");
    QImage down = Shot("kstrgrid_sort_down");
    EXPECT_NE(At(down, corner), QColor(128, 128, 128));

    int clicked = -1;
    grid.OnHeaderClick = [&](void*, int32_t col) { clicked = col; };
    Click(grid.viewport(), HeaderPoint(2) + QPoint(10, 0));
    EXPECT_EQ(clicked, 2);
    // A plain header click leaves a single sort key, so column 0 loses its arrow as column 2 gains
    // one. The handler and the sorting both happen on the same click.
    EXPECT_EQ(grid.Columns()[0]->SortOrder(), csNone);
    EXPECT_EQ(grid.Columns()[2]->SortOrder(), csAsc);
}

// The default look drops the scheme's highlights: the current column's header and the current row
// go back to the ordinary button and window colours, and a selection is shown in clHighlight
// instead.
TEST_F(TKStringGridWindow, DefaultLookUsesThePreparedColours) {
    grid.SetCol(1);
    grid.SetRow(1);
    grid.SetDefaultLook(true);
    const QImage shot = Shot("kstrgrid_default_look");
    EXPECT_EQ(At(shot, HeaderPoint(1)), ColorToQColor(vclui::clBtnFace));
    EXPECT_EQ(At(shot, Inside(grid.CellRect(0, 1))), ColorToQColor(vclui::clWindow));
    grid.SetSelection({0, 2, 2, 3});
    const QImage selected = Shot("kstrgrid_default_look_selection");
    EXPECT_EQ(At(selected, Inside(grid.CellRect(0, 2))), ColorToQColor(vclui::clHighlight));
}

// Text with a line break makes the cell a list cell. Return on the grid opens its editor, Return
// inside the editor adds a line, and Ctrl+Return commits.
TEST_F(TKStringGridWindow, MultiLineCellsTakeEnterAsALineBreakAndEscapeRestores) {
    grid.SetCells(0, 0, "a\r\nb c");
    grid.SetCol(0);
    grid.SetRow(0);
    int sets = 0, cancels = 0;
    std::string cancelled;
    grid.OnSetEditText = [&](void*, int32_t, int32_t, const std::string&) { ++sets; };
    grid.OnCancelEdit = [&](void*, int32_t, int32_t, const std::string& v) {
        ++cancels;
        cancelled = v;
    };
    const QImage shown = Shot("kstrgrid_list_cell");
    (void)shown;
    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_TRUE(grid.EditorMode());
    QWidget* editor = grid.InplaceEditor();
    // The list editor gets a height of 100 pixels of its own, to have room for several lines.
    EXPECT_EQ(editor->height(), 100);
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "y");
    EXPECT_TRUE(grid.EditorMode());
    Shot("kstrgrid_list_editor");
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(grid.EditorMode());
    // The typed x replaced the whole old text, as the editor opens with its content selected, and
    // the break typed with Return is stored as CR LF.
    EXPECT_EQ(grid.Cells(0, 0), "x\r\ny");
    // The handler runs once for the whole edit, not for each key.
    EXPECT_EQ(sets, 1);

    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_TRUE(grid.EditorMode());
    QTest::keyClicks(grid.InplaceEditor(), "zzz");
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Escape);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cells(0, 0), "x\r\ny");
    EXPECT_EQ(cancels, 1);
    // The cancel handler receives the text the cell goes back to, not the discarded zzz, and no
    // further set is reported.
    EXPECT_EQ(cancelled, "x\r\ny");
    EXPECT_EQ(sets, 1);
}

// Sent to the grid instead of an open editor, Ctrl+Return turns an ordinary string cell into a
// list cell and starts editing it in one step.
TEST_F(TKStringGridWindow, CtrlEnterMakesACellMultiLineAndOpensIt) {
    grid.SetCol(1);
    grid.SetRow(2);
    QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(grid.CellOptions(1, 2).Contains(voList));
    EXPECT_TRUE(grid.EditorMode());
    Shot("kstrgrid_ctrl_enter");
}

TEST_F(TKStringGridWindow, IntegerCellsBeepAtAnythingButDigits) {
    grid.SetCellType(2, 1, vtInteger);
    grid.SetCol(2);
    grid.SetRow(1);
    QTest::keyClick(&grid, Qt::Key_Minus);
    // The minus opens the editor but is itself refused, although a negative number set from code
    // is accepted.
    EXPECT_EQ(grid.Beeps, 1);
    ASSERT_TRUE(grid.EditorMode());
    QTest::keyClicks(grid.InplaceEditor(), ".a5");
    // The dot and the letter add two beeps to the first one, while the 5 is taken silently.
    EXPECT_EQ(grid.Beeps, 3);
    Shot("kstrgrid_integer_editor");
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(grid.Cells(2, 1), "5");
}

// In a cell with voButton, Return and a mouse click both go to OnButtonClick and no editor opens.
// The button belongs to the current cell, so the cell has to be made current before asking for it.
TEST_F(TKStringGridWindow, ButtonCellsRunTheirButtonInsteadOfAnEditor) {
    int clicks = 0;
    grid.OnButtonClick = [&](void*) { ++clicks; };
    grid.SetCellOptions(1, 3, {voButton});
    grid.SetCol(1);
    grid.SetRow(3);
    Shot("kstrgrid_button_cell");
    ASSERT_TRUE(grid.CellButton());
    EXPECT_TRUE(grid.CellButton()->isVisible());
    EXPECT_EQ(grid.CellButton()->text(), QString::fromUtf8("\u00B7\u00B7\u00B7"));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(grid.EditorMode());
    QTest::mouseClick(grid.CellButton(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    // Too narrow for its button: none shows.
    grid.Columns()[1]->SetWidth(18);
    Shot("kstrgrid_button_narrow");
    // The button object is still there, merely hidden, which is why it can be asked for its
    // visibility.
    EXPECT_FALSE(grid.CellButton()->isVisible());
}

TEST_F(TKStringGridWindow, AClickOnTheCurrentReadOnlyCellDoesNothing) {
    grid.SetCellOptions(0, 1, {voReadOnly});
    grid.SetCol(0);
    grid.SetRow(1);
    Click(grid.viewport(), Inside(grid.CellRect(0, 1)));
    EXPECT_FALSE(grid.EditorMode());
    // A second click elsewhere shows that the grid still reacts to the mouse after the ignored
    // one.
    Click(grid.viewport(), Inside(grid.CellRect(1, 2)));
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 2);
    Shot("kstrgrid_read_only_click");
}

// A frozen column must be sizable like the scrolling ones. The sequence is the one a user
// produces: hovering changes the cursor, then press, move by 30 with the button held, and release,
// taking the width from 90 to 120.
TEST_F(TKStringGridWindow, FrozenColumnsAreSizedAtTheirHeaderBorder) {
    grid.SetFixedCols(1);
    ASSERT_EQ(grid.FixedCols(), 1);
    const int32_t width = grid.Columns()[0]->Width();
    const QPoint border(grid.BaseCellRect(0, 0).Right, 5);
    SendMouse(grid.viewport(), QEvent::MouseMove, border, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(grid.ShownCursor(), Qt::SplitHCursor);
    SendMouse(grid.viewport(), QEvent::MouseButtonPress, border, Qt::LeftButton, Qt::LeftButton);
    SendMouse(grid.viewport(), QEvent::MouseMove, border + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    SendMouse(grid.viewport(), QEvent::MouseButtonRelease, border + QPoint(30, 0), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_EQ(grid.Columns()[0]->Width(), width + 30);
    Shot("kstrgrid_frozen_sized");
}

TEST_F(TKStringGridWindow, RowsAndColumnsDraggedWithTheMouseTakeTheirCellsAlong) {
    grid.SetFixedCols(1);
    grid.SetOptions(grid.Options() | vclui::goRowMoving | vclui::goColMoving);
    // The grid is handed the address of this variable as row data. Its value doesn't matter; the
    // pointer is the tag that shows which row it travelled with.
    int marker = 0;
    grid.SetRowData(3, &marker);
    std::vector<std::pair<int32_t, int32_t>> rows, cols;
    grid.OnRowMoved = [&](void*, int32_t from, int32_t to) { rows.emplace_back(from, to); };
    grid.OnColumnMoved = [&](void*, int32_t from, int32_t to) { cols.emplace_back(from, to); };
    // Data row 3 dragged in the frozen column onto data row 1.
    const QPoint from = Inside(grid.CellRect(0, 3)), to = Inside(grid.CellRect(0, 1));
    SendMouse(grid.viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(grid.viewport(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(grid.viewport(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    // Reported in data rows. The order is now b1, c4, a2, d3, so the texts and the row data of old
    // row 3 are all found at row 1.
    EXPECT_EQ(rows, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}}));
    EXPECT_EQ(grid.Cells(0, 1), "c4");
    EXPECT_EQ(grid.Cells(2, 1), "4");
    EXPECT_EQ(grid.RowData(1), &marker);
    // Header of column C dragged onto column B: a drag, not a click that sorts.
    const QPoint c = HeaderPoint(2) + QPoint(20, 0), b = HeaderPoint(1) + QPoint(20, 0);
    SendMouse(grid.viewport(), QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    SendMouse(grid.viewport(), QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    SendMouse(grid.viewport(), QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(cols, (std::vector<std::pair<int32_t, int32_t>>{{2, 1}}));
    EXPECT_EQ(grid.VisibleColumns()[1]->Name(), "C");
    // The drag changes the place on display and not the collection: C is still Columns()[2] but
    // now shows at place 1, so Cells(1, 0) reads C's text.
    EXPECT_EQ(grid.Columns()[2]->GridIndex(), 1);
    EXPECT_EQ(grid.Columns()[2]->SortOrder(), csNone);
    EXPECT_EQ(grid.Cells(1, 0), "1");
    Shot("kstrgrid_dragged");
}

TEST_F(TKStringGridWindow, TheMenuKeyOpensTheContextMenuAtTheCurrentCell) {
    grid.SetCol(2);
    grid.SetRow(2);
    QPoint asked(-1, -1);
    grid.OnContextPopup = [&](void*, int32_t x, int32_t y) { asked = QPoint(x, y); };
    // A keyboard request carries no useful position. The grid has to work out the corner of the
    // current cell itself; passing on the event's (-1, -1) would fail the comparison below.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(-1, -1));
    QApplication::sendEvent(&grid, &key);
    const vclui::TRect r = grid.CellRect(2, 2);
    EXPECT_EQ(asked, grid.viewport()->mapToGlobal(QPoint(r.Left, r.Top)));
    const QPoint mouse = grid.viewport()->mapToGlobal(QPoint(50, 60));
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(50, 60), mouse);
    QApplication::sendEvent(grid.viewport(), &click);
    // A request made with the mouse keeps its own position, whatever cell is current.
    EXPECT_EQ(asked, mouse);
    Shot("kstrgrid_context_menu_cell");
}

// Rows share one height. Setting it for row 3 also changes the default and every base row, the
// header included.
TEST_F(TKStringGridWindow, SizingOneRowSizesEveryRow) {
    grid.SetRowHeights(3, 30);
    EXPECT_EQ(grid.DefaultRowHeight(), 30);
    for (int32_t r = 0; r < grid.BaseRowCount(); ++r)
        EXPECT_EQ(grid.RowHeights(r), 30);
    Shot("kstrgrid_row_heights");
}

TEST_F(TKStringGridWindow, FailingHandlersAreReportedOnceAndPaintingGoesOn) {
    // One message is scripted while the handler throws on every call during two repaints, so
    // repeated failures have to end in a single report.
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("cell properties failed");
    grid.OnGetCellProps = [](void*, int32_t, int32_t, TKCellProperties&) {
        throw std::runtime_error("cell properties failed");
    };
    // repaint draws at once, so the exception is raised inside painting and has to be caught
    // there. The report may come later, hence the wait.
    grid.viewport()->repaint();
    grid.viewport()->repaint();
    EXPECT_TRUE(WaitUntil([&] { return dialogs.Pending() == 0; }));
    QApplication::processEvents();
    const QImage shot = Shot("kstrgrid_failing_handler");
    // The cell still gets its normal background although its handler threw.
    EXPECT_EQ(At(shot, Inside(grid.CellRect(1, 3))), ColorToQColor(vclui::clWindow));
}

} // namespace
