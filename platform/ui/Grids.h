// TCustomGrid: the base grid of the system's tables on a QAbstractScrollArea: fixed rows and columns,
// the current cell and the selection, scrolling by whole cells, column and row sizing and moving with
// the mouse, and an in-place editor made by a factory. The virtuals are the grid's extension points;
// keys and mouse reach them as KeyDown/KeyPress/MouseDown/MouseMove/MouseUp in client pixels.
// TStringGrid: the plain grid of strings on it.
#pragma once

#include <QAbstractScrollArea>
#include <QPlainTextEdit>

#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/VirtualKeys.h"

namespace vclui {

using VirtualKeys::TShiftState;

enum TGridOption : uint32_t {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
using TGridOptions = uint32_t;

enum TGridDrawStateFlag : uint8_t { gdSelected = 0x01, gdFocused = 0x02, gdFixed = 0x04 };
using TGridDrawState = uint8_t;

struct TGridCoord {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TGridCoord&) const = default;
};

struct TGridRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

class TCustomGrid;

// The in-place editor: a plain text edit placed over the current cell. One line unless WantReturns,
// when a line feed typed inserts a line break. Keys first reach KeyDown (Key 0 stops the key's own
// handling) and the character they type reaches KeyPress (0 drops it); the base KeyDown hands the
// moving keys and Escape to the grid, the base KeyPress hands each character to the grid's KeyPress
// first (Enter ends the editing there).
class TInplaceEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TInplaceEdit(TCustomGrid& grid);

    TCustomGrid& Grid() const { return FGrid; }
    std::string Text() const;
    // Sets the text without reporting it to the grid as typed.
    void SetText(const std::string& text);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool want);

    // Takes the text of the grid's current cell.
    virtual void UpdateContents();
    // The editor was placed over its cell.
    virtual void BoundsChanged() {}
    // The editor is about to show.
    virtual void Showing() { selectAll(); }
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char32_t& Key);
    // After a key release and a mouse move over the editor.
    virtual void AfterKeyOrMouse() {}

    void selectAll();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TCustomGrid;
    TCustomGrid& FGrid;
    bool FWantReturns = false;
    bool FLoading = false;
};

class TCustomGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TCustomGrid(QWidget* parent = nullptr);
    ~TCustomGrid() override;

    // ---- Shape ----
    int32_t ColCount() const { return static_cast<int32_t>(FColWidths.size()); }
    void SetColCount(int32_t count);
    int32_t BaseRowCount() const { return static_cast<int32_t>(FRowHeights.size()); }
    void SetBaseRowCount(int32_t count);
    int32_t BaseFixedCols() const { return FFixedCols; }
    void SetBaseFixedCols(int32_t count);
    int32_t FixedRows() const { return FFixedRows; }
    void SetFixedRows(int32_t count);
    int32_t DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int32_t width);
    int32_t DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int32_t height);
    int32_t ColWidths(int32_t col) const;
    void SetColWidths(int32_t col, int32_t width);
    int32_t RowHeights(int32_t row) const;
    void SetRowHeights(int32_t row, int32_t height);
    int32_t GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int32_t width);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions options);

    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TColor BaseFixedColor() const { return FBaseFixedColor; }
    void SetBaseFixedColor(TColor color);
    const TFont& Font() const { return FFont; }
    virtual void SetFont(const TFont& font);

    // ---- Position (grid rows and columns) ----
    int32_t BaseCol() const { return FCurrent.X; }
    void SetBaseCol(int32_t col);
    int32_t BaseRow() const { return FCurrent.Y; }
    void SetBaseRow(int32_t row);
    // Moves the current cell (through SelectCell); false when refused or outside the grid.
    bool FocusCell(int32_t col, int32_t row, bool moveAnchor = true);
    int32_t BaseTopRow() const { return FTopLeft.Y; }
    void SetBaseTopRow(int32_t row);
    int32_t LeftCol() const { return FTopLeft.X; }
    void SetLeftCol(int32_t col);
    TGridRect BaseSelection() const;
    void SetBaseSelection(const TGridRect& selection);
    // The cell's rectangle in client pixels, empty when the cell is out of view.
    TRect BaseCellRect(int32_t col, int32_t row) const;
    // The cell under a client point; -1 for a co-ordinate beyond the cells.
    TGridCoord BaseMouseCoord(int32_t x, int32_t y) const;
    // Scrolling columns and rows fully in view.
    int32_t VisibleColCount() const;
    int32_t VisibleRowCount() const;
    // The pixels the cells take in the client area.
    int32_t GridWidth() const;
    int32_t GridHeight() const;
    int32_t ClientWidth() const;
    int32_t ClientHeight() const;

    // ---- Moves ----
    // Moves a row (column) so that it lands at ToIndex, then RowMoved (ColumnMoved).
    void BaseMoveRow(int32_t fromIndex, int32_t toIndex);
    void MoveColumn(int32_t fromIndex, int32_t toIndex);

    // ---- Editor ----
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool mode);
    void ShowEditor();
    // Writes the editor's text to its cell and hides it.
    void HideEditor();
    TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }

    // ---- Painting ----
    // The canvas of the paint in progress (only inside DrawCell and the painting it starts).
    TCanvas* Canvas() const { return FCanvas; }
    void InvalidateCell(int32_t col, int32_t row);
    void InvalidateGridRow(int32_t row);
    void InvalidateGridCol(int32_t col);
    void InvalidateGrid();

    // The mouse buttons held during the mouse event being handled.
    Qt::MouseButtons MouseButtonsDown() const { return FMouseButtons; }
    // The cursor the grid shows at present (the split cursors over sizing borders).
    Qt::CursorShape ShownCursor() const;
    void ShowCursor(Qt::CursorShape shape);

    // ---- Extension points (grid rows and columns) ----
    virtual void DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState);
    virtual bool SelectCell(int32_t ACol, int32_t ARow);
    virtual std::string GetEditText(int32_t ACol, int32_t ARow);
    virtual void SetEditText(int32_t ACol, int32_t ARow, const std::string& Value);
    virtual bool CanEditShow();
    virtual TInplaceEdit* CreateEditor();
    virtual void TopLeftChanged();
    virtual void RowHeightsChanged();
    virtual void ColWidthsChanged();
    virtual void RowMoved(int32_t FromIndex, int32_t ToIndex);
    virtual void ColumnMoved(int32_t FromIndex, int32_t ToIndex);
    // The editor's text changed by typing: the base writes it to the cell.
    virtual void EditorTextChanged();
    // A context menu asked for at a screen point; fromKeyboard when the menu key asked.
    virtual void ContextPopup(QPoint screenPos, bool fromKeyboard);

    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char32_t& Key);
    virtual void MouseDown(Qt::MouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(Qt::MouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

    // The character a key event types for KeyPress (Ctrl+Enter types a line feed).
    static char32_t KeyPressChar(const QKeyEvent& event);
    static TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

    // Destroys the editor without writing its text anywhere; destructors call it while the grid is
    // still whole, so the editor's focus loss cannot reach a grid half taken down.
    void ReleaseEditor();

    // Handlers of the system code may raise; no Qt handler lets that through. The error is shown
    // once per kind of handler (an error message posted to the event loop) and the grid goes on.
    void ReportHandlerError(const char* where, const std::exception& error);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class TMouseMode { None, Selecting, SizingCol, SizingRow, MovingCol, MovingRow };

    void Changed();
    void ClampPositions();
    void UpdateScrollBars();
    void ScrollIntoView(int32_t col, int32_t row);
    int32_t ColLeft(int32_t col) const;
    int32_t RowTop(int32_t row) const;
    int32_t MaxTopRow() const;
    int32_t MaxLeftCol() const;
    int32_t SizingColAt(int32_t x, int32_t y) const;
    int32_t SizingRowAt(int32_t x, int32_t y) const;
    void PaintGrid(TCanvas& canvas, const QRect& area);
    void PlaceEditor();
    void SetTopLeft(int32_t col, int32_t row);
    bool MoveCurrent(int32_t col, int32_t row, bool moveAnchor);
    void DefaultKeyDown(uint16_t& Key, TShiftState Shift);

    std::vector<int32_t> FColWidths;
    std::vector<int32_t> FRowHeights;
    int32_t FFixedCols = 1;
    int32_t FFixedRows = 1;
    int32_t FDefaultColWidth = 64;
    int32_t FDefaultRowHeight = 24;
    int32_t FGridLineWidth = 1;
    TGridOptions FOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    TColor FColor = clWindow;
    TColor FBaseFixedColor = clBtnFace;
    TFont FFont;
    TGridCoord FCurrent{1, 1};
    TGridCoord FAnchor{1, 1};
    TGridCoord FTopLeft{1, 1};
    bool FEditorMode = false;
    TInplaceEdit* FInplaceEdit = nullptr;
    TGridCoord FInplaceCell{-1, -1};
    std::string FEditorOriginal; // the cell's text when the editor opened, for Escape
    TCanvas* FCanvas = nullptr;
    TMouseMode FMouseMode = TMouseMode::None;
    int32_t FMouseIndex = -1;
    int32_t FMouseStart = 0;
    int32_t FMouseStartSize = 0;
    int32_t FMoveTarget = -1;
    bool FUpdatingScrollBars = false;
    std::set<std::string> FReportedErrors; // kinds of handler whose failure was shown
    Qt::MouseButtons FMouseButtons = Qt::NoButton;
};

// The plain grid of strings: a text per cell, moving with the rows and columns.
class TStringGrid : public TCustomGrid {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);

    std::string Cells(int32_t col, int32_t row) const;
    void SetCells(int32_t col, int32_t row, const std::string& text);

    void DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) override;
    std::string GetEditText(int32_t ACol, int32_t ARow) override;
    void SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) override;
    void RowMoved(int32_t FromIndex, int32_t ToIndex) override;
    void ColumnMoved(int32_t FromIndex, int32_t ToIndex) override;

private:
    // Rows of columns, grown on demand.
    std::vector<std::vector<std::string>> FCells;
};

} // namespace vclui
