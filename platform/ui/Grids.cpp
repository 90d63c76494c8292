/*
 * Draws and operates a scrollable grid of cells with fixed leading columns and rows, edits one
 * cell in place, and adds a grid that stores its own strings. Qt events become key codes, shift
 * states and cell coordinates, and the handlers turn these into calls of MoveCurrent, SetTopLeft
 * or the editor methods. These share the size lists, the current cell, the selection anchor and
 * the top-left cell; a change of shape ends in Changed, which brings them back into range. Text
 * passes between cell and editor through GetEditText and SetEditText, and exceptions from handlers
 * are shown later from the event loop.
 */
#include "platform/ui/Grids.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include "platform/app/Dialogs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/KeyEvents.h"

namespace vclui {

using namespace VirtualKeys;

namespace {

// Distance in pixels on either side of a cell's edge that still counts as the edge: an edge at 85
// is caught from 83 to 87.
constexpr int kSizingSlop = 2;
// Cell sizes stay well inside what sums of a few thousand cells can hold.
constexpr int32_t kMaxCellSize = 100000;

// Both ends belong to the range. An empty grid passes a high of -1, so no index is in range there.
bool InRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

} // namespace

// ---- TInplaceEdit ----------------------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TCustomGrid& grid) : QPlainTextEdit(grid.viewport()), FGrid(grid) {
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the text edit would insert a tab character instead of passing the focus on.
    setTabChangesFocus(true);
    document()->setDocumentMargin(1);
    hide();
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // Text loaded by SetText, or changed while the editor is hidden, is not the user's typing
        // and must not be written back to a cell.
        if (FLoading || !isVisible()) return;
        try {
            FGrid.EditorTextChanged();
        } catch (const std::exception& e) {
            FGrid.ReportHandlerError("edit", e);
        }
    });
}

std::string TInplaceEdit::Text() const {
    QString text = toPlainText();
    // Line breaks go to the cells as the system writes them.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toStdString();
}

void TInplaceEdit::SetText(const std::string& text) {
    QString s = QString::fromStdString(text);
    // The pairs have to go first: replacing single carriage returns before them would turn one
    // "\r\n" into two line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The earlier value is restored rather than false, so a call nested in another load leaves the
    // outer one still protected.
    const bool loading = FLoading;
    FLoading = true;
    setPlainText(s);
    FLoading = loading;
}

void TInplaceEdit::SetWantReturns(bool want) {
    FWantReturns = want;
}

// Loads the grid's current cell, not FInplaceCell; ShowEditor has just made the two equal when it
// calls this.
void TInplaceEdit::UpdateContents() {
    SetText(FGrid.GetEditText(FGrid.BaseCol(), FGrid.BaseRow()));
}

void TInplaceEdit::selectAll() {
    QPlainTextEdit::selectAll();
}

// Takes the keys that move between cells away from the text: Up moves to the cell above rather
// than the caret up a line. Left, Right, Home and End are left to the caret. Setting Key to 0
// tells keyPressEvent that the key is used up.
void TInplaceEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
        FGrid.KeyDown(Key, Shift);
        Key = 0;
        break;
    case VK_TAB:
        // Without goTabs, Tab stays an ordinary key here and is not used for moving between cells.
        if (!(Shift & ssAlt) && (FGrid.Options() & goTabs)) {
            FGrid.KeyDown(Key, Shift);
            Key = 0;
        }
        break;
    default:
        break;
    }
}

// The grid sees the character first and may close the editor on it or set it to 0. Tab and Escape
// are dropped afterwards even when the grid left them alone, so they never end up in the text.
void TInplaceEdit::KeyPress(char32_t& Key) {
    FGrid.KeyPress(Key);
    if (Key == 9 || Key == 27) Key = 0;
}

// Handles a key in two stages, the key code through KeyDown and then its character through
// KeyPress. The character is still delivered when KeyDown has used the key: Escape, for example,
// is zeroed as a key, yet its character 27 is what makes the grid restore the cell.
void TInplaceEdit::keyPressEvent(QKeyEvent* event) {
    uint16_t key = VirtualKeyOf(*event);
    const TShiftState shift = TCustomGrid::ShiftOf(event->modifiers());
    char32_t ch = TCustomGrid::KeyPressChar(*event);
    try {
        KeyDown(key, shift);
        if (ch != 0) {
            KeyPress(ch);
            // The grid has used the character, or closed the editor on it; inserting now would
            // change a text that has already been handed over.
            if (ch == 0 || !isVisible()) return;
            if (ch == 10) {
                if (FWantReturns) insertPlainText(QStringLiteral("\n"));
            } else if (ch >= 32) {
                // Inserted from ch and not from the event, so a handler that replaced the
                // character gets its replacement into the text.
                insertPlainText(QString::fromUcs4(&ch, 1));
            } else if (ch != 13 && ch != 27 && ch != 9) {
                QPlainTextEdit::keyPressEvent(event); // backspace and the Ctrl letters (copy, paste ...)
            }
            return;
        }
        // Keys without a character, such as Left or Home, reach the text edit unless KeyDown has
        // zeroed them.
        if (key != 0) QPlainTextEdit::keyPressEvent(event);
    } catch (const std::exception& e) {
        FGrid.ReportHandlerError("key", e);
    }
}

void TInplaceEdit::keyReleaseEvent(QKeyEvent* event) {
    // The base class goes first, so AfterKeyOrMouse sees the caret and selection as the event
    // leaves them.
    QPlainTextEdit::keyReleaseEvent(event);
    try {
        AfterKeyOrMouse();
    } catch (const std::exception& e) {
        FGrid.ReportHandlerError("key", e);
    }
}

void TInplaceEdit::mouseMoveEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseMoveEvent(event);
    try {
        AfterKeyOrMouse();
    } catch (const std::exception& e) {
        FGrid.ReportHandlerError("mouse", e);
    }
}

void TInplaceEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // Leaving the grid for another control keeps what was typed.
    QWidget* to = QApplication::focusWidget();
    // The editor stays open while the window is inactive or a popup is up. A move of the focus to
    // the grid itself is left out as well, since HideEditor makes that move on its own.
    if (LeavesControl(event->reason()) && to != &FGrid && to != this && isVisible()) {
        try {
            FGrid.HideEditor();
        } catch (const std::exception& e) {
            FGrid.ReportHandlerError("edit", e);
        }
    }
}

// ---- TCustomGrid: shape ----------------------------------------------------------------------------

TCustomGrid::TCustomGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    FColWidths.assign(5, FDefaultColWidth);
    FRowHeights.assign(5, FDefaultRowHeight);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is down, and the sizing cursor could not
    // appear when the mouse merely passes over an edge.
    viewport()->setMouseTracking(true);
    // PaintGrid fills the background itself.
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    UpdateScrollBars();
}

TCustomGrid::~TCustomGrid() {
    ReleaseEditor();
}

// Drops the editor without writing its text to the cell. The destructor relies on that, because
// the SetEditText of a derived grid is already gone by then. A later ShowEditor creates a new
// editor.
void TCustomGrid::ReleaseEditor() {
    FEditorMode = false;
    delete FInplaceEdit;
    FInplaceEdit = nullptr;
}

// Brings everything that depends on the shape up to date. The order matters: the scroll bars take
// their values from the clamped top-left cell, and the editor's place is worked out from that cell
// too.
void TCustomGrid::Changed() {
    ClampPositions();
    UpdateScrollBars();
    if (FEditorMode) PlaceEditor();
    viewport()->update();
}

void TCustomGrid::ClampPositions() {
    auto clamp = [](int32_t v, int32_t low, int32_t high) {
        // The low end wins when there are no scrollable cells, where std::clamp would be
        // undefined. With 2 columns, both fixed, high is 1 and low is 2, so the current column
        // becomes 2, one past the last. Code that indexes by the current cell must therefore check
        // that a normal cell exists.
        return high < low ? low : std::clamp(v, low, high);
    };
    FCurrent.X = clamp(FCurrent.X, FFixedCols, ColCount() - 1);
    FCurrent.Y = clamp(FCurrent.Y, FFixedRows, BaseRowCount() - 1);
    FAnchor.X = clamp(FAnchor.X, FFixedCols, ColCount() - 1);
    FAnchor.Y = clamp(FAnchor.Y, FFixedRows, BaseRowCount() - 1);
    FTopLeft.X = clamp(FTopLeft.X, FFixedCols, MaxLeftCol());
    FTopLeft.Y = clamp(FTopLeft.Y, FFixedRows, MaxTopRow());
}

void TCustomGrid::SetColCount(int32_t count) {
    count = std::max(0, count);
    if (count == ColCount()) return;
    // The editor is closed while its column still exists, so the typed text can be written to the
    // cell; after the resize HideEditor would find the column out of range and drop it.
    if (FEditorMode && FInplaceCell.X >= count) HideEditor();
    FColWidths.resize(count, FDefaultColWidth);
    // The fixed columns are indexed in FColWidths without a further check, so their number must
    // never exceed the list's length.
    if (FFixedCols > count) FFixedCols = count;
    Changed();
}

void TCustomGrid::SetBaseRowCount(int32_t count) {
    count = std::max(0, count);
    if (count == BaseRowCount()) return;
    // As for columns, the text has to be written back before the row disappears.
    if (FEditorMode && FInplaceCell.Y >= count) HideEditor();
    FRowHeights.resize(count, FDefaultRowHeight);
    if (FFixedRows > count) FFixedRows = count;
    Changed();
}

void TCustomGrid::SetBaseFixedCols(int32_t count) {
    count = std::clamp(count, 0, ColCount());
    if (count == FFixedCols) return;
    FFixedCols = count;
    // Changed moves the current cell out of the fixed part: with column 0 current, one fixed
    // column makes it column 1.
    Changed();
}

void TCustomGrid::SetFixedRows(int32_t count) {
    count = std::clamp(count, 0, BaseRowCount());
    if (count == FFixedRows) return;
    FFixedRows = count;
    Changed();
}

// Sets every column, including those given a width of their own. It does not stop early when the
// default is unchanged, since single columns may still differ from it.
void TCustomGrid::SetDefaultColWidth(int32_t width) {
    FDefaultColWidth = width = std::clamp(width, 0, kMaxCellSize);
    std::fill(FColWidths.begin(), FColWidths.end(), width);
    ColWidthsChanged();
    Changed();
}

void TCustomGrid::SetDefaultRowHeight(int32_t height) {
    FDefaultRowHeight = height = std::clamp(height, 0, kMaxCellSize);
    std::fill(FRowHeights.begin(), FRowHeights.end(), height);
    Changed();
}

// An index outside the grid yields the default width instead of reading past the list.
int32_t TCustomGrid::ColWidths(int32_t col) const {
    return InRange(col, 0, ColCount() - 1) ? FColWidths[col] : FDefaultColWidth;
}

void TCustomGrid::SetColWidths(int32_t col, int32_t width) {
    width = std::clamp(width, 0, kMaxCellSize);
    // Leaving on an equal width keeps ColWidthsChanged quiet, also when an override of it sets the
    // same width again.
    if (!InRange(col, 0, ColCount() - 1) || FColWidths[col] == width) return;
    FColWidths[col] = width;
    ColWidthsChanged();
    Changed();
}

int32_t TCustomGrid::RowHeights(int32_t row) const {
    return InRange(row, 0, BaseRowCount() - 1) ? FRowHeights[row] : FDefaultRowHeight;
}

void TCustomGrid::SetRowHeights(int32_t row, int32_t height) {
    height = std::clamp(height, 0, kMaxCellSize);
    if (!InRange(row, 0, BaseRowCount() - 1) || FRowHeights[row] == height) return;
    FRowHeights[row] = height;
    RowHeightsChanged();
    Changed();
}

void TCustomGrid::SetGridLineWidth(int32_t width) {
    FGridLineWidth = std::max(0, width);
    Changed();
}

void TCustomGrid::SetOptions(TGridOptions options) {
    if (options == FOptions) return;
    FOptions = options;
    // Whole-row selection excludes editing and covers a single row, so an open editor is closed
    // and the anchor is brought to the current row.
    if (FOptions & goRowSelect) {
        if (FEditorMode) HideEditor();
        FAnchor.Y = FCurrent.Y;
    }
    if ((FOptions & goAlwaysShowEditor) && hasFocus()) ShowEditor();
    viewport()->update();
}

void TCustomGrid::SetColor(TColor color) {
    FColor = color;
    viewport()->update();
}

void TCustomGrid::SetBaseFixedColor(TColor color) {
    FBaseFixedColor = color;
    viewport()->update();
}

void TCustomGrid::SetFont(const TFont& font) {
    FFont = font;
    viewport()->update();
}

// ---- Position --------------------------------------------------------------------------------------

void TCustomGrid::SetBaseCol(int32_t col) {
    // Goes through FocusCell, so SelectCell can refuse the move and the column then stays as it
    // was.
    if (col != FCurrent.X) FocusCell(col, FCurrent.Y, true);
}

void TCustomGrid::SetBaseRow(int32_t row) {
    if (row != FCurrent.Y) FocusCell(FCurrent.X, row, true);
}

bool TCustomGrid::FocusCell(int32_t col, int32_t row, bool moveAnchor) {
    return MoveCurrent(col, row, moveAnchor);
}

// The one path for moving the current cell by key, mouse or property. It returns false and changes
// nothing when the grid has no normal cell, the target is fixed or outside, or SelectCell refuses.
// A move to the cell that is already current succeeds, and can still collapse the selection onto
// it.
bool TCustomGrid::MoveCurrent(int32_t col, int32_t row, bool moveAnchor) {
    if (ColCount() <= FFixedCols || BaseRowCount() <= FFixedRows) return false;
    if (!InRange(col, FFixedCols, ColCount() - 1) || !InRange(row, FFixedRows, BaseRowCount() - 1))
        return false;
    if (!SelectCell(col, row)) return false;
    const bool moved = col != FCurrent.X || row != FCurrent.Y;
    // Closed before FCurrent changes, so a SetEditText override still finds the edited cell as the
    // current one.
    if (moved && FEditorMode) HideEditor();
    FCurrent = {col, row};
    // The anchor stays behind only when a range is being extended; without goRangeSelect it
    // follows each move and the selection remains one cell.
    if (moveAnchor || !(FOptions & goRangeSelect)) FAnchor = FCurrent;
    if (FOptions & goRowSelect) FAnchor.Y = FCurrent.Y;
    ScrollIntoView(col, row);
    viewport()->update();
    // Reopened after the scrolling, so the editor is placed at the cell's final position.
    if (moved && (FOptions & goAlwaysShowEditor) && hasFocus()) ShowEditor();
    return true;
}

void TCustomGrid::SetBaseTopRow(int32_t row) {
    SetTopLeft(FTopLeft.X, row);
}

void TCustomGrid::SetLeftCol(int32_t col) {
    SetTopLeft(col, FTopLeft.Y);
}

// Sets the first scrolled column and row, limited so that the view does not scroll further than
// needed to show the last cell. An unchanged position returns early, so TopLeftChanged runs just
// for real changes.
void TCustomGrid::SetTopLeft(int32_t col, int32_t row) {
    col = std::clamp(col, FFixedCols, std::max(FFixedCols, MaxLeftCol()));
    row = std::clamp(row, FFixedRows, std::max(FFixedRows, MaxTopRow()));
    if (col == FTopLeft.X && row == FTopLeft.Y) return;
    FTopLeft = {col, row};
    UpdateScrollBars();
    TopLeftChanged();
    if (FEditorMode) PlaceEditor();
    viewport()->update();
}

// Orders the two corners, whichever way the selection was extended: an anchor at column 4, row 2
// and a current cell at column 1, row 5 give Left 1, Top 2, Right 4, Bottom 5. All four bounds
// belong to the selection.
TGridRect TCustomGrid::BaseSelection() const {
    TGridRect r{std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y),
                std::max(FAnchor.X, FCurrent.X), std::max(FAnchor.Y, FCurrent.Y)};
    if (FOptions & goRowSelect) {
        r.Left = FFixedCols;
        r.Right = ColCount() - 1;
    }
    return r;
}

// Makes the bottom right corner the current cell and the top left one the anchor. SelectCell is
// not asked and nothing is scrolled; corners outside the normal cells are clamped.
void TCustomGrid::SetBaseSelection(const TGridRect& selection) {
    FAnchor = {selection.Left, selection.Top};
    FCurrent = {selection.Right, selection.Bottom};
    ClampPositions();
    viewport()->update();
}

// The x of a column's left edge in the viewport, or INT_MIN when it is scrolled off to the left;
// callers must test for that before adding a width. With one fixed column of 20, others of 64,
// lines of 1 and column 3 leftmost, column 5 starts at 21 + 2 * 65 = 151. The index is not
// checked.
int32_t TCustomGrid::ColLeft(int32_t col) const {
    int32_t x = 0;
    if (col < FFixedCols) {
        for (int32_t c = 0; c < col; ++c)
            x += FColWidths[c] + FGridLineWidth;
        return x;
    }
    if (col < FTopLeft.X) return INT_MIN;
    for (int32_t c = 0; c < FFixedCols; ++c)
        x += FColWidths[c] + FGridLineWidth;
    for (int32_t c = FTopLeft.X; c < col; ++c)
        x += FColWidths[c] + FGridLineWidth;
    return x;
}

// The same for a row's top edge: INT_MIN for a row scrolled off above, and no check of the index.
int32_t TCustomGrid::RowTop(int32_t row) const {
    int32_t y = 0;
    if (row < FFixedRows) {
        for (int32_t r = 0; r < row; ++r)
            y += FRowHeights[r] + FGridLineWidth;
        return y;
    }
    if (row < FTopLeft.Y) return INT_MIN;
    for (int32_t r = 0; r < FFixedRows; ++r)
        y += FRowHeights[r] + FGridLineWidth;
    for (int32_t r = FTopLeft.Y; r < row; ++r)
        y += FRowHeights[r] + FGridLineWidth;
    return y;
}

// The cell's area without the grid lines to its right and below. It is empty for a cell that is
// outside the grid, scrolled off or starting beyond the viewport; a cell that is partly visible
// gets its full rectangle.
TRect TCustomGrid::BaseCellRect(int32_t col, int32_t row) const {
    if (!InRange(col, 0, ColCount() - 1) || !InRange(row, 0, BaseRowCount() - 1)) return {};
    const int32_t x = ColLeft(col), y = RowTop(row);
    if (x == INT_MIN || y == INT_MIN || x >= ClientWidth() || y >= ClientHeight()) return {};
    return {x, y, x + FColWidths[col], y + FRowHeights[row]};
}

// Finds the cell under a point, each axis by itself, with -1 where there is none. A grid line
// counts with the cell before it. With one fixed column of 20, others of 64, lines of 1 and column
// 3 leftmost, x = 100 falls in column 4, which spans 86 to 150.
TGridCoord TCustomGrid::BaseMouseCoord(int32_t x, int32_t y) const {
    TGridCoord cell{-1, -1};
    auto find = [](int32_t p, const std::vector<int32_t>& sizes, int32_t fixed, int32_t first, int32_t line) {
        int32_t pos = 0;
        for (int32_t i = 0; i < static_cast<int32_t>(sizes.size()); ++i) {
            // Columns or rows between the fixed part and the first visible one take up no space on
            // screen.
            if (i >= fixed && i < first) continue;
            const int32_t next = pos + sizes[i] + line;
            if (p >= pos && p < next) return i;
            pos = next;
        }
        return -1;
    };
    if (x >= 0 && x < ClientWidth()) cell.X = find(x, FColWidths, FFixedCols, FTopLeft.X, FGridLineWidth);
    if (y >= 0 && y < ClientHeight()) cell.Y = find(y, FRowHeights, FFixedRows, FTopLeft.Y, FGridLineWidth);
    return cell;
}

int32_t TCustomGrid::VisibleColCount() const {
    int32_t n = 0;
    for (int32_t c = FTopLeft.X; c < ColCount(); ++c) {
        const int32_t x = ColLeft(c);
        // Only whole cells count, so the first one cut off ends the count; its grid line may lie
        // outside.
        if (x == INT_MIN || x + FColWidths[c] > ClientWidth()) break;
        ++n;
    }
    return n;
}

int32_t TCustomGrid::VisibleRowCount() const {
    int32_t n = 0;
    for (int32_t r = FTopLeft.Y; r < BaseRowCount(); ++r) {
        const int32_t y = RowTop(r);
        if (y == INT_MIN || y + FRowHeights[r] > ClientHeight()) break;
        ++n;
    }
    return n;
}

int32_t TCustomGrid::GridWidth() const {
    if (ColCount() == 0) return 0;
    const int32_t last = ColCount() - 1;
    const int32_t x = ColLeft(std::max(last, FTopLeft.X));
    return std::min(ClientWidth(), x == INT_MIN ? 0 : x + FColWidths[last] + FGridLineWidth);
}

int32_t TCustomGrid::GridHeight() const {
    if (BaseRowCount() == 0) return 0;
    const int32_t last = BaseRowCount() - 1;
    const int32_t y = RowTop(std::max(last, FTopLeft.Y));
    return std::min(ClientHeight(), y == INT_MIN ? 0 : y + FRowHeights[last] + FGridLineWidth);
}

int32_t TCustomGrid::ClientWidth() const {
    return viewport()->width();
}

int32_t TCustomGrid::ClientHeight() const {
    return viewport()->height();
}

// The leftmost column at which the last column is in full view, found by adding widths from the
// right. With 200 pixels, a fixed column of 20, lines of 1 and columns 1 to 9 of 64, 179 remain:
// columns 9 and 8 use 130, column 7 would make 195, so the result is 8.
int32_t TCustomGrid::MaxLeftCol() const {
    int32_t avail = ClientWidth();
    for (int32_t c = 0; c < FFixedCols; ++c)
        avail -= FColWidths[c] + FGridLineWidth;
    int32_t left = ColCount() - 1;
    int32_t used = 0;
    for (int32_t c = ColCount() - 1; c >= FFixedCols; --c) {
        used += FColWidths[c] + FGridLineWidth;
        // The last column's grid line may fall outside the viewport, hence the extra line width.
        // If not even the last column fits, it is still the result.
        if (used > avail + FGridLineWidth) break;
        left = c;
    }
    return std::max(left, FFixedCols);
}

// The same search for rows, from the last row upwards against the viewport's height.
int32_t TCustomGrid::MaxTopRow() const {
    int32_t avail = ClientHeight();
    for (int32_t r = 0; r < FFixedRows; ++r)
        avail -= FRowHeights[r] + FGridLineWidth;
    int32_t top = BaseRowCount() - 1;
    int32_t used = 0;
    for (int32_t r = BaseRowCount() - 1; r >= FFixedRows; --r) {
        used += FRowHeights[r] + FGridLineWidth;
        if (used > avail + FGridLineWidth) break;
        top = r;
    }
    return std::max(top, FFixedRows);
}

void TCustomGrid::UpdateScrollBars() {
    // Setting range and value makes Qt call scrollContentsBy, which would go back into SetTopLeft
    // in the middle of the update.
    FUpdatingScrollBars = true;
    // The bars count columns and rows, not pixels. The range is set before the value, since a
    // scroll bar limits its value to the range it has at that moment.
    horizontalScrollBar()->setRange(FFixedCols, std::max(FFixedCols, MaxLeftCol()));
    horizontalScrollBar()->setValue(FTopLeft.X);
    horizontalScrollBar()->setPageStep(std::max(1, VisibleColCount()));
    verticalScrollBar()->setRange(FFixedRows, std::max(FFixedRows, MaxTopRow()));
    verticalScrollBar()->setValue(FTopLeft.Y);
    verticalScrollBar()->setPageStep(std::max(1, VisibleRowCount()));
    FUpdatingScrollBars = false;
}

// The pixel offsets are ignored and the base class is not called: the bars hold cell indexes, so
// the new top-left cell is read from them and the viewport repainted.
void TCustomGrid::scrollContentsBy(int, int) {
    if (FUpdatingScrollBars) return;
    try {
        SetTopLeft(horizontalScrollBar()->value(), verticalScrollBar()->value());
    } catch (const std::exception& e) {
        ReportHandlerError("scroll", e);
    }
}

// Scrolls as little as needed to show the cell whole. With 200 pixels, a fixed part of 21 and
// columns of 65 with their line, going from leftmost column 1 to column 4 tries 1 (right edge 280)
// and 2 (215) and stops at 3 (150). The cell must exist, because its sizes are read unchecked.
void TCustomGrid::ScrollIntoView(int32_t col, int32_t row) {
    int32_t left = FTopLeft.X, top = FTopLeft.Y;
    if (col >= FFixedCols) {
        if (col < left) left = col;
        // Ends at the latest when the column is itself the leftmost, so a cell wider than the
        // viewport is shown from its left edge.
        while (left < col) {
            const int32_t saved = FTopLeft.X;
            // ColLeft works from FTopLeft, so the trial position is put there for the one call and
            // taken back; the real change is left to SetTopLeft.
            FTopLeft.X = left;
            const int32_t x = ColLeft(col);
            FTopLeft.X = saved;
            if (x + FColWidths[col] <= ClientWidth()) break;
            ++left;
        }
    }
    if (row >= FFixedRows) {
        if (row < top) top = row;
        while (top < row) {
            const int32_t saved = FTopLeft.Y;
            FTopLeft.Y = top;
            const int32_t y = RowTop(row);
            FTopLeft.Y = saved;
            if (y + FRowHeights[row] <= ClientHeight()) break;
            ++top;
        }
    }
    SetTopLeft(left, top);
}

void TCustomGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    try {
        // The furthest scroll position depends on the viewport's size: a larger one may pull the
        // top-left cell back.
        Changed();
    } catch (const std::exception& e) {
        ReportHandlerError("resize", e);
    }
}

// ---- Moves -----------------------------------------------------------------------------------------

void TCustomGrid::BaseMoveRow(int32_t fromIndex, int32_t toIndex) {
    if (fromIndex == toIndex || !InRange(fromIndex, 0, BaseRowCount() - 1) ||
        !InRange(toIndex, 0, BaseRowCount() - 1))
        return;
    // The text must be written back while the edited cell still has its old index.
    if (FEditorMode) HideEditor();
    const int32_t h = FRowHeights[fromIndex];
    FRowHeights.erase(FRowHeights.begin() + fromIndex);
    // The target index counts after the removal: moving row 1 to 3 turns A B C D into A C D B.
    // RowMoved has to move the row's contents in the same way.
    FRowHeights.insert(FRowHeights.begin() + toIndex, h);
    RowMoved(fromIndex, toIndex);
    viewport()->update();
}

void TCustomGrid::MoveColumn(int32_t fromIndex, int32_t toIndex) {
    if (fromIndex == toIndex || !InRange(fromIndex, 0, ColCount() - 1) ||
        !InRange(toIndex, 0, ColCount() - 1))
        return;
    // The typed text has to reach its cell before the columns change places.
    if (FEditorMode) HideEditor();
    const int32_t w = FColWidths[fromIndex];
    FColWidths.erase(FColWidths.begin() + fromIndex);
    FColWidths.insert(FColWidths.begin() + toIndex, w);
    ColumnMoved(fromIndex, toIndex);
    viewport()->update();
}

// ---- Editor ----------------------------------------------------------------------------------------

void TCustomGrid::SetEditorMode(bool mode) {
    if (mode)
        ShowEditor();
    else
        HideEditor();
}

// Opens the editor on the current cell, or does nothing when CanEditShow refuses, so callers have
// to look at FEditorMode afterwards. The editor is created at first use and then reused.
void TCustomGrid::ShowEditor() {
    if (FEditorMode && FInplaceEdit && FInplaceEdit->isVisible()) return;
    if (!CanEditShow()) return;
    if (!FInplaceEdit) FInplaceEdit = CreateEditor();
    FEditorMode = true;
    FInplaceCell = FCurrent;
    FInplaceEdit->UpdateContents();
    // Kept for Escape. It is read back from the editor, so its line breaks are already in the form
    // Text returns.
    FEditorOriginal = FInplaceEdit->Text();
    PlaceEditor();
    FInplaceEdit->Showing();
    FInplaceEdit->show();
    FInplaceEdit->setFocus(Qt::OtherFocusReason);
}

// Closes the editor and writes its text to the cell, even when nothing was changed.
void TCustomGrid::HideEditor() {
    if (!FEditorMode) return;
    // Cleared first, so a further call made while the editor loses the focus or the text is being
    // written returns at once.
    FEditorMode = false;
    if (!FInplaceEdit) return;
    // Read before hiding, as a hidden widget loses the focus. The grid takes it over so that the
    // keys keep working.
    const bool hadFocus = FInplaceEdit->hasFocus();
    const TGridCoord cell = FInplaceCell;
    FInplaceCell = {-1, -1};
    FInplaceEdit->hide();
    if (hadFocus) setFocus(Qt::OtherFocusReason);
    if (InRange(cell.X, 0, ColCount() - 1) && InRange(cell.Y, 0, BaseRowCount() - 1))
        SetEditText(cell.X, cell.Y, FInplaceEdit->Text());
    InvalidateCell(cell.X, cell.Y);
}

void TCustomGrid::PlaceEditor() {
    if (!FInplaceEdit) return;
    const TRect r = BaseCellRect(FInplaceCell.X, FInplaceCell.Y);
    if (r.Width() <= 0 || r.Height() <= 0) {
        // The cell is scrolled out of view. FEditorMode stays set, and the editor appears again
        // when a later call finds the cell visible.
        FInplaceEdit->hide();
        return;
    }
    FInplaceEdit->setGeometry(r.ToQRect());
    FInplaceEdit->BoundsChanged();
    if (FEditorMode && !FInplaceEdit->isVisible() && isVisible()) FInplaceEdit->show();
}

// Passes the text to the cell at each change, so the cell is up to date before the editor closes.
// FInplaceCell names the cell that was opened.
void TCustomGrid::EditorTextChanged() {
    if (FEditorMode && InRange(FInplaceCell.X, 0, ColCount() - 1) &&
        InRange(FInplaceCell.Y, 0, BaseRowCount() - 1))
        SetEditText(FInplaceCell.X, FInplaceCell.Y, FInplaceEdit->Text());
}

// ---- Extension points: defaults ----------------------------------------------------------------------

void TCustomGrid::DrawCell(int32_t, int32_t, const TRect& ARect, TGridDrawState) {
    // FCanvas is set just during painting. PaintGrid has already chosen the brush, so this fills
    // the cell in its normal, fixed or highlight colour.
    FCanvas->FillRect(ARect);
}

bool TCustomGrid::SelectCell(int32_t, int32_t) {
    return true;
}

std::string TCustomGrid::GetEditText(int32_t, int32_t) {
    return "";
}

void TCustomGrid::SetEditText(int32_t, int32_t, const std::string&) {}

bool TCustomGrid::CanEditShow() {
    // The last two conditions make sure that a normal cell exists; without one, the current cell
    // lies past the last column or row.
    return (FOptions & goEditing) && !(FOptions & goRowSelect) && ColCount() > FFixedCols &&
           BaseRowCount() > FFixedRows;
}

TInplaceEdit* TCustomGrid::CreateEditor() {
    return new TInplaceEdit(*this);
}

void TCustomGrid::TopLeftChanged() {}
void TCustomGrid::RowHeightsChanged() {}
void TCustomGrid::ColWidthsChanged() {}
void TCustomGrid::RowMoved(int32_t, int32_t) {}
void TCustomGrid::ColumnMoved(int32_t, int32_t) {}
void TCustomGrid::ContextPopup(QPoint, bool) {}

// ---- Painting --------------------------------------------------------------------------------------

void TCustomGrid::InvalidateCell(int32_t col, int32_t row) {
    const TRect r = BaseCellRect(col, row);
    // The lines to the right and below are drawn outside the cell's rectangle and have to be
    // repainted with it.
    if (r.Width() > 0) viewport()->update(r.ToQRect().adjusted(0, 0, FGridLineWidth, FGridLineWidth));
}

void TCustomGrid::InvalidateGridRow(int32_t row) {
    const int32_t y = InRange(row, 0, BaseRowCount() - 1) ? RowTop(row) : INT_MIN;
    if (y != INT_MIN) viewport()->update(QRect(0, y, ClientWidth(), FRowHeights[row] + FGridLineWidth));
}

void TCustomGrid::InvalidateGridCol(int32_t col) {
    const int32_t x = InRange(col, 0, ColCount() - 1) ? ColLeft(col) : INT_MIN;
    if (x != INT_MIN) viewport()->update(QRect(x, 0, FColWidths[col] + FGridLineWidth, ClientHeight()));
}

void TCustomGrid::InvalidateGrid() {
    viewport()->update();
}

void TCustomGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    TCanvas canvas(painter, logicalDpiY());
    FCanvas = &canvas;
    PaintGrid(canvas, event->rect());
    // The canvas is a local object, so the pointer must not outlive the paint event.
    FCanvas = nullptr;
}

// Paints the cells that touch the area, each with brush and font prepared for DrawCell, and adds
// focus frame and grid lines afterwards. The first fill also covers the space beyond the last
// column and row.
void TCustomGrid::PaintGrid(TCanvas& canvas, const QRect& area) {
    canvas.SetBrushColor(FColor);
    canvas.FillRect(TRect::FromQRect(area));
    // While a cell is edited the editor has the focus, and the grid still counts as focused.
    const bool focused = hasFocus() || (FInplaceEdit && FInplaceEdit->hasFocus());
    const TGridRect sel = BaseSelection();
    for (int32_t row = 0; row < BaseRowCount(); ++row) {
        if (row >= FFixedRows && row < FTopLeft.Y) continue;
        const int32_t y = RowTop(row);
        if (y >= ClientHeight()) break;
        for (int32_t col = 0; col < ColCount(); ++col) {
            if (col >= FFixedCols && col < FTopLeft.X) continue;
            const int32_t x = ColLeft(col);
            if (x >= ClientWidth()) break;
            const TRect rect{x, y, x + FColWidths[col], y + FRowHeights[row]};
            const QRect withLines = rect.ToQRect().adjusted(0, 0, FGridLineWidth, FGridLineWidth);
            if (!withLines.intersects(area)) continue;
            const bool fixed = col < FFixedCols || row < FFixedRows;
            TGridDrawState state = fixed ? gdFixed : 0;
            if (!fixed) {
                if (InRange(col, sel.Left, sel.Right) && InRange(row, sel.Top, sel.Bottom))
                    state |= gdSelected;
                if (focused && col == FCurrent.X && row == FCurrent.Y) state |= gdFocused;
            }
            // A copy for each cell, so the highlight text colour does not carry over to the next
            // one.
            TFont font = FFont;
            if (fixed) {
                canvas.SetBrushColor(FBaseFixedColor);
            } else if ((state & gdSelected) &&
                       (!(state & gdFocused) || (FOptions & (goDrawFocusSelected | goRowSelect)))) {
                canvas.SetBrushColor(clHighlight);
                font.Color = clHighlightText;
            } else {
                canvas.SetBrushColor(FColor);
            }
            canvas.SetFont(font);
            canvas.SetBrushClear(false);
            canvas.SetPenColor(clBlack);
            canvas.SetPenWidth(1);
            canvas.Painter().save();
            // Keeps long text or a drawing handler inside its own cell, while the clip already set
            // for the paint event stays in force.
            canvas.Painter().setClipRect(rect.ToQRect(), Qt::IntersectClip);
            try {
                DrawCell(col, row, rect, state);
            } catch (const std::exception& e) {
                // A cell whose handler failed is blanked, and the remaining cells are still
                // painted.
                canvas.SetBrushColor(fixed ? FBaseFixedColor : FColor);
                canvas.SetBrushClear(false);
                canvas.FillRect(rect);
                ReportHandlerError("paint", e);
            }
            canvas.Painter().restore();
            if ((state & gdFocused) && !(FOptions & (goDrawFocusSelected | goRowSelect)) && !FEditorMode) {
                QPen pen(ColorToQColor(clWindowText), 1, Qt::DotLine);
                canvas.Painter().save();
                canvas.Painter().setPen(pen);
                canvas.Painter().setBrush(Qt::NoBrush);
                // A one-pixel outline reaches one pixel beyond the rectangle's size, so it is made
                // smaller to stay inside the cell.
                canvas.Painter().drawRect(rect.ToQRect().adjusted(0, 0, -1, -1));
                canvas.Painter().restore();
            }
            // Drawn after the cell's clip has been removed, because the lines lie outside its
            // rectangle.
            if (FGridLineWidth > 0) {
                const bool vert = fixed ? (FOptions & goFixedVertLine) : (FOptions & goVertLine);
                const bool horz = fixed ? (FOptions & goFixedHorzLine) : (FOptions & goHorzLine);
                const QColor line = ColorToQColor(fixed ? clGray : clSilver);
                if (vert)
                    canvas.Painter().fillRect(
                        QRect(rect.Right, rect.Top, FGridLineWidth, rect.Height() + FGridLineWidth), line);
                if (horz)
                    canvas.Painter().fillRect(
                        QRect(rect.Left, rect.Bottom, rect.Width() + FGridLineWidth, FGridLineWidth), line);
            }
        }
    }
}

void TCustomGrid::ReportHandlerError(const char* where, const std::exception& error) {
    // One report per kind of handler, so a handler failing at every paint does not flood the user.
    if (!FReportedErrors.insert(where).second) return;
    // The message is copied because the exception is gone by the time the queued call runs.
    const std::string text = error.what();
    // Queued, since a modal dialog opened inside a paint or key event would start an event loop in
    // the middle of it. With the grid as context, the call is dropped if the grid is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [text] { vcl::MessageDlg(text, vcl::mtError, {vcl::mbOK}); }, Qt::QueuedConnection);
}

Qt::CursorShape TCustomGrid::ShownCursor() const {
    return viewport()->cursor().shape();
}

void TCustomGrid::ShowCursor(Qt::CursorShape shape) {
    viewport()->setCursor(shape);
}

// ---- Keys ------------------------------------------------------------------------------------------

char32_t TCustomGrid::KeyPressChar(const QKeyEvent& event) {
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    // Ctrl+Enter is told apart from Enter: 10 can become a line break in the editor, whereas 13
    // opens or closes it.
    if (enter && (event.modifiers() & Qt::ControlModifier)) return 10;
    return KeyCharOf(event);
}

TShiftState TCustomGrid::ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons) {
    return ShiftStateOf(modifiers);
}

void TCustomGrid::keyPressEvent(QKeyEvent* event) {
    uint16_t key = VirtualKeyOf(*event);
    const TShiftState shift = ShiftOf(event->modifiers());
    char32_t ch = KeyPressChar(*event);
    try {
        KeyDown(key, shift);
        if (ch != 0) KeyPress(ch);
    } catch (const std::exception& e) {
        ReportHandlerError("key", e);
    }
    // Accepted in any case, so keys the grid has no use for do not reach the parent widget.
    event->accept();
}

bool TCustomGrid::focusNextPrevChild(bool next) {
    // Refusing the focus change makes Qt deliver Tab to keyPressEvent, where it moves between
    // cells.
    if (FOptions & goTabs) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TCustomGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
    DefaultKeyDown(Key, Shift);
}

// Works out the target cell and leaves the move to MoveCurrent. Shift extends the selection only
// together with goRangeSelect, and a page is the number of wholly visible rows, at least 1.
void TCustomGrid::DefaultKeyDown(uint16_t& Key, TShiftState Shift) {
    const bool extend = (Shift & ssShift) && (FOptions & goRangeSelect);
    const bool ctrl = (Shift & ssCtrl) != 0;
    int32_t col = FCurrent.X, row = FCurrent.Y;
    const int32_t page = std::max(1, VisibleRowCount());
    switch (Key) {
    case VK_UP:
        --row;
        break;
    case VK_DOWN:
        ++row;
        break;
    case VK_LEFT:
        if (FOptions & goRowSelect) return;
        --col;
        break;
    case VK_RIGHT:
        if (FOptions & goRowSelect) return;
        ++col;
        break;
    case VK_PRIOR:
        row -= page;
        break;
    case VK_NEXT:
        row += page;
        break;
    case VK_HOME:
        if (ctrl) row = FFixedRows;
        col = FFixedCols;
        break;
    case VK_END:
        if (ctrl) row = BaseRowCount() - 1;
        col = ColCount() - 1;
        break;
    case VK_TAB:
        if (!(FOptions & goTabs)) return;
        col += (Shift & ssShift) ? -1 : 1;
        // Tab wraps to the next row and Shift+Tab to the previous one: with columns 0 to 2 and one
        // fixed, Tab from column 2 goes to column 1 a row below.
        if (col >= ColCount()) {
            col = FFixedCols;
            ++row;
        }
        if (col < FFixedCols) {
            col = ColCount() - 1;
            --row;
        }
        break;
    case VK_F1 + 1: // F2
        ShowEditor();
        return;
    default:
        return;
    }
    // Steps past the edge stop at it: Page Down from row 7 by a page of 5 in a grid of 10 rows
    // gives 12, limited to 9.
    col = std::clamp(col, FFixedCols, std::max(FFixedCols, ColCount() - 1));
    row = std::clamp(row, FFixedRows, std::max(FFixedRows, BaseRowCount() - 1));
    // With Tab, Shift means backwards and must not extend the selection.
    MoveCurrent(col, row, !extend || Key == VK_TAB);
}

// Enter opens or closes the editor, Escape undoes the edit, and a printable character opens the
// editor and is typed into it. Key becomes 0 when used, which the editor's keyPressEvent checks.
// With goAlwaysShowEditor, Enter and Escape are left alone.
void TCustomGrid::KeyPress(char32_t& Key) {
    if (Key == 13 && !(FOptions & goAlwaysShowEditor)) {
        if (FEditorMode)
            HideEditor();
        else
            ShowEditor();
        Key = 0;
    } else if (Key == 27 && FEditorMode && !(FOptions & goAlwaysShowEditor)) {
        // The text typed reached the cell already; Escape gives the cell what it held before.
        if (FInplaceEdit) FInplaceEdit->SetText(FEditorOriginal);
        // SetText does not report a change, so it is this call that writes the restored text to
        // the cell.
        HideEditor();
        Key = 0;
    } else if (Key >= 32 && !FEditorMode && (FOptions & goEditing)) {
        ShowEditor();
        // CanEditShow may have refused to open it; the character is used up all the same.
        if (FEditorMode && FInplaceEdit) {
            // The character that opened the editor replaces the selected text.
            char32_t typed = Key;
            // Goes through the editor's KeyPress, and so through the grid's again, which gives an
            // override the chance to replace or swallow the character before it is inserted.
            FInplaceEdit->KeyPress(typed);
            if (typed >= 32) FInplaceEdit->insertPlainText(QString::fromUcs4(&typed, 1));
        }
        Key = 0;
    }
}

// ---- Mouse -----------------------------------------------------------------------------------------

int32_t TCustomGrid::SizingColAt(int32_t x, int32_t y) const {
    int32_t fixedHeight = 0;
    for (int32_t r = 0; r < FFixedRows; ++r)
        fixedHeight += FRowHeights[r] + FGridLineWidth;
    // Columns are sized in the strip of fixed rows; without fixed rows its height is 0 and no edge
    // can be caught.
    if (y < 0 || y >= fixedHeight) return -1;
    for (int32_t c = 0; c < ColCount(); ++c) {
        const int32_t left = ColLeft(c);
        if (left == INT_MIN) continue;
        const int32_t right = left + FColWidths[c];
        if (std::abs(x - right) <= kSizingSlop) return c;
        // The columns after this one start even further right, so their edges cannot be near x.
        if (left > x) break;
    }
    return -1;
}

int32_t TCustomGrid::SizingRowAt(int32_t x, int32_t y) const {
    int32_t fixedWidth = 0;
    for (int32_t c = 0; c < FFixedCols; ++c)
        fixedWidth += FColWidths[c] + FGridLineWidth;
    // Rows are sized in the strip of fixed columns, so a grid without these offers no edge.
    if (x < 0 || x >= fixedWidth) return -1;
    for (int32_t r = 0; r < BaseRowCount(); ++r) {
        const int32_t top = RowTop(r);
        if (top == INT_MIN) continue;
        const int32_t bottom = top + FRowHeights[r];
        if (std::abs(y - bottom) <= kSizingSlop) return r;
        if (top > y) break;
    }
    return -1;
}

// Decides what a press starts, in this order: sizing at an edge, moving a column or row by its
// fixed cell, opening the editor, selecting. Sizing comes first because an edge also lies within a
// cell.
void TCustomGrid::MouseDown(Qt::MouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button != Qt::LeftButton) return;
    if (!hasFocus() && !(FInplaceEdit && FInplaceEdit->hasFocus())) setFocus(Qt::MouseFocusReason);
    if (FOptions & goColSizing) {
        const int32_t c = SizingColAt(X, Y);
        if (c >= 0) {
            FMouseMode = TMouseMode::SizingCol;
            FMouseIndex = c;
            FMouseStart = X;
            // The drag is measured from the starting size and position, so steps that were ignored
            // on the way do not distort the result.
            FMouseStartSize = FColWidths[c];
            return;
        }
    }
    if (FOptions & goRowSizing) {
        const int32_t r = SizingRowAt(X, Y);
        if (r >= 0) {
            FMouseMode = TMouseMode::SizingRow;
            FMouseIndex = r;
            FMouseStart = Y;
            FMouseStartSize = FRowHeights[r];
            return;
        }
    }
    const TGridCoord cell = BaseMouseCoord(X, Y);
    if (cell.X < 0 || cell.Y < 0) return;
    // The fixed corner cells, which belong to both strips, start no move.
    if (cell.Y < FFixedRows && cell.X >= FFixedCols && (FOptions & goColMoving)) {
        FMouseMode = TMouseMode::MovingCol;
        FMouseIndex = cell.X;
        return;
    }
    if (cell.X < FFixedCols && cell.Y >= FFixedRows && (FOptions & goRowMoving)) {
        FMouseMode = TMouseMode::MovingRow;
        FMouseIndex = cell.Y;
        return;
    }
    if (cell.X < FFixedCols || cell.Y < FFixedRows) return;
    // A press on a cell that is already current opens it for editing; on another cell the press
    // just selects it.
    if (cell == FCurrent && (FOptions & goEditing) && !FEditorMode && !(Shift & ssShift)) {
        ShowEditor();
        return;
    }
    MoveCurrent(cell.X, cell.Y, !(Shift & ssShift));
    FMouseMode = TMouseMode::Selecting;
}

void TCustomGrid::MouseMove(TShiftState, int32_t X, int32_t Y) {
    switch (FMouseMode) {
    case TMouseMode::SizingCol:
        // A drag that would bring the size to 0 or below is ignored, so a column cannot vanish
        // under the mouse. Started at 85 with width 64, a move to 70 gives 49.
        if (FMouseStartSize + X - FMouseStart > 0)
            SetColWidths(FMouseIndex, FMouseStartSize + X - FMouseStart);
        return;
    case TMouseMode::SizingRow:
        if (FMouseStartSize + Y - FMouseStart > 0)
            SetRowHeights(FMouseIndex, FMouseStartSize + Y - FMouseStart);
        return;
    case TMouseMode::Selecting: {
        const TGridCoord cell = BaseMouseCoord(X, Y);
        // Leaving out the current cell spares a new SelectCell call for each pixel moved within
        // it.
        if ((FOptions & goRangeSelect) && cell.X >= FFixedCols && cell.Y >= FFixedRows && !(cell == FCurrent))
            MoveCurrent(cell.X, cell.Y, false);
        return;
    }
    case TMouseMode::MovingCol:
    case TMouseMode::MovingRow:
        return;
    case TMouseMode::None:
        break;
    }
    // A drag that sizes nothing must not change the cursor on its way over an edge.
    if (FMouseButtons != Qt::NoButton) return;
    if ((FOptions & goColSizing) && SizingColAt(X, Y) >= 0)
        ShowCursor(Qt::SplitHCursor);
    else if ((FOptions & goRowSizing) && SizingRowAt(X, Y) >= 0)
        ShowCursor(Qt::SplitVCursor);
    else
        ShowCursor(Qt::ArrowCursor);
}

void TCustomGrid::MouseUp(Qt::MouseButton, TShiftState, int32_t X, int32_t Y) {
    const TMouseMode mode = FMouseMode;
    // Cleared before the move, so an exception from a move handler does not leave the grid in the
    // middle of a drag.
    FMouseMode = TMouseMode::None;
    const TGridCoord cell = BaseMouseCoord(X, Y);
    // A release outside the cells gives -1, which fails this test and drops the move.
    if (mode == TMouseMode::MovingCol && cell.X >= FFixedCols && cell.X != FMouseIndex)
        MoveColumn(FMouseIndex, cell.X);
    else if (mode == TMouseMode::MovingRow && cell.Y >= FFixedRows && cell.Y != FMouseIndex)
        BaseMoveRow(FMouseIndex, cell.Y);
    FMouseIndex = -1;
}

void TCustomGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    FMouseButtons = event->buttons();
    try {
        MouseDown(event->button(), ShiftOf(event->modifiers()), p.x(), p.y());
    } catch (const std::exception& e) {
        ReportHandlerError("mouse", e);
    }
}

void TCustomGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    FMouseButtons = event->buttons();
    try {
        MouseMove(ShiftOf(event->modifiers()), p.x(), p.y());
    } catch (const std::exception& e) {
        ReportHandlerError("mouse", e);
    }
}

void TCustomGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    FMouseButtons = event->buttons();
    try {
        MouseUp(event->button(), ShiftOf(event->modifiers()), p.x(), p.y());
    } catch (const std::exception& e) {
        ReportHandlerError("mouse", e);
    }
}

void TCustomGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second press of a double click as this event in place of a press; passed on, it
    // can open the cell that the first click selected.
    mousePressEvent(event);
}

void TCustomGrid::contextMenuEvent(QContextMenuEvent* event) {
    try {
        ContextPopup(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
    } catch (const std::exception& e) {
        ReportHandlerError("menu", e);
    }
    event->accept();
}

void TCustomGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The focused cell and the dotted frame depend on the focus, so they have to be repainted here
    // and when it is lost.
    viewport()->update();
    if ((FOptions & goAlwaysShowEditor) && !FEditorMode) {
        try {
            ShowEditor();
        } catch (const std::exception& e) {
            ReportHandlerError("edit", e);
        }
    }
}

void TCustomGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---- TStringGrid -----------------------------------------------------------------------------------

TStringGrid::TStringGrid(QWidget* parent) : TCustomGrid(parent) {}

std::string TStringGrid::Cells(int32_t col, int32_t row) const {
    // The stored rows may be fewer or shorter than the grid's; what was never set reads as empty
    // text.
    if (row < 0 || col < 0 || row >= static_cast<int32_t>(FCells.size())) return "";
    const std::vector<std::string>& r = FCells[row];
    return col < static_cast<int32_t>(r.size()) ? r[col] : "";
}

void TStringGrid::SetCells(int32_t col, int32_t row, const std::string& text) {
    if (row < 0 || col < 0) return;
    // The storage grows as far as needed, apart from the grid's own counts: the first SetCells(3,
    // 2) makes three rows, the last with four strings and the others empty.
    if (row >= static_cast<int32_t>(FCells.size())) FCells.resize(row + 1);
    if (col >= static_cast<int32_t>(FCells[row].size())) FCells[row].resize(col + 1);
    FCells[row][col] = text;
    InvalidateCell(col, row);
}

void TStringGrid::DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState) {
    Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Cells(ACol, ARow));
}

std::string TStringGrid::GetEditText(int32_t ACol, int32_t ARow) {
    return Cells(ACol, ARow);
}

void TStringGrid::SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) {
    SetCells(ACol, ARow, Value);
}

void TStringGrid::RowMoved(int32_t FromIndex, int32_t ToIndex) {
    const int32_t need = std::max(FromIndex, ToIndex) + 1;
    // Both indexes must exist in the storage, which may be shorter than the grid: with two stored
    // rows, a move from 0 to 4 first extends it to five.
    if (static_cast<int32_t>(FCells.size()) < need) FCells.resize(need);
    std::vector<std::string> row = std::move(FCells[FromIndex]);
    FCells.erase(FCells.begin() + FromIndex);
    // Inserted after the removal, as with the row heights, so text and height stay together.
    FCells.insert(FCells.begin() + ToIndex, std::move(row));
}

void TStringGrid::ColumnMoved(int32_t FromIndex, int32_t ToIndex) {
    const size_t need = static_cast<size_t>(std::max(FromIndex, ToIndex)) + 1;
    for (std::vector<std::string>& row : FCells) {
        // Rows are stored with different lengths, so each one is widened to hold both columns.
        // Rows not stored at all hold no text and need no move.
        if (row.size() < need) row.resize(need);
        std::string cell = std::move(row[FromIndex]);
        row.erase(row.begin() + FromIndex);
        row.insert(row.begin() + ToIndex, std::move(cell));
    }
}

} // namespace vclui
