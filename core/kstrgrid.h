// TKStringGrid: the system's table control. Named column objects keep the cells of their column with
// a value type and options per cell; row 0 of the base grid is the header. Columns can be hidden,
// reordered, sized, frozen at the left and sorted by a header click, and their layout is stored in
// the registry or in text lines. Every row handed to a caller or an event is a data row (grid row - 1)
// and every column a visible column's place; only the base grid's overrides see grid rows.
#pragma once

#include <QPointer>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "platform/ui/Grids.h"

class QMenu;
class QMimeData;

// A small set of an enumeration's values (the Pascal "set of").
template <typename E> class TSmallSet {
public:
    constexpr TSmallSet() = default;
    // Duplicates collapse because each value is ORed in: {voList, voReadOnly, voList} gives 1 | 4
    // | 1 = 5, and an empty list leaves the mask at 0.
    constexpr TSmallSet(std::initializer_list<E> values) {
        for (E v : values)
            FBits |= Bit(v);
    }
    constexpr bool Contains(E v) const { return (FBits & Bit(v)) != 0; }
    constexpr void Include(E v) { FBits |= Bit(v); }
    // Clears the bit with an AND instead of toggling it, so excluding a value that is not in the
    // set changes nothing.
    constexpr void Exclude(E v) { FBits &= ~Bit(v); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr uint32_t Bits() const { return FBits; }
    // Takes the mask as it is, without dropping bits that no enumerator stands for. Such stray
    // bits make Empty() false and spoil equality, so callers should mask the number first.
    static constexpr TSmallSet FromBits(uint32_t bits) {
        TSmallSet s;
        s.FBits = bits;
        return s;
    }
    // Compares the raw masks, so the order in which values were included does not matter.
    constexpr bool operator==(const TSmallSet&) const = default;

private:
    // The enumerator's number is the shift count, so values must lie in 0..31; a larger or
    // negative one makes the shift undefined. The shift is on an unsigned 1, so bit 31 can be used
    // too.
    static constexpr uint32_t Bit(E v) { return 1u << static_cast<unsigned>(v); }
    uint32_t FBits = 0;
};

// The order is part of the cell tag: voList is 1, voButton 2 and voReadOnly 4 in the mask.
// Reordering changes the meaning of tags already built, and a fourth option would take bit 3,
// beyond the range the tag sets aside for options.
enum TValueOption { voList, voButton, voReadOnly };
using TValueOptions = TSmallSet<TValueOption>;
// vtString has to stay 0, so that a zero tag means a string cell with no options, which is what a
// new cell starts with.
enum TValueType { vtString, vtInteger };
enum TColumnSorting { csNone, csAsc, csDsc };
// Used as a set, so the options combine freely: soExactly with soFromCurrent gives the mask 1 | 4
// = 5.
enum TKGridSearchOption { soExactly, soCaseSensitive, soFromCurrent };
using TKGridSearchOptions = TSmallSet<TKGridSearchOption>;
// One mode is chosen per load and passed as a single value, not as a set like the search options.
enum TKColumnsLoadOptions { loUpdate, loAddUpdate, loRenew };

// OnGetCellProps receives this record by reference, so a handler changes how a cell looks by
// overwriting fields; a field it leaves alone keeps what the caller put there.
struct TKCellProperties {
    vclui::TFont Font;
    vclui::TColor Color = vclui::clWindow;
    vclui::TAlignment Alignment = vclui::taLeftJustify;
};

class EKGridError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A sibling of EKGridError, not derived from it, so a handler for one does not catch the other.
// Catching both together takes std::runtime_error.
class EKGridColumnsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The cell tag: options in bits 0..2, the value type from bit 16.
int32_t GetValOpt(int32_t N);
// With the tag 65542 from the example at ValOptTypeToInt, the type part is 65542 >> 16 = 1,
// vtInteger. Both readers return plain integers, so the option part goes back into a set through
// TValueOptions::FromBits.
int32_t GetValType(int32_t N);
// Example: voButton and voReadOnly make 2 | 4 = 6, vtInteger makes 1 << 16 = 65536, and the tag is
// 65542.
int32_t ValOptTypeToInt(TValueOptions Options, TValueType ValueType);

class TKStringGrid;
class TKGridColumns;

// One column with its look, its state and its own cells, one per data row. It has two positions
// that must not be mixed up: Index is its place in the owning collection, GridIndex its place on
// screen. The collection owns it, while the grid and the display lists refer to it by plain
// pointer, so its address is its identity.
class TKGridColumn {
public:
    // The collection is kept as a reference and cannot be changed later, so it must outlive the
    // column, and a column cannot move to another collection.
    explicit TKGridColumn(TKGridColumns& Collection);
    ~TKGridColumn();
    // A copy would be a second object that the grid's lists know nothing about. Deleting the copy
    // operations also suppresses the implicit moves; settings are transferred with
    // TKGridColumns::Assign.
    TKGridColumn(const TKGridColumn&) = delete;
    TKGridColumn& operator=(const TKGridColumn&) = delete;

    // The caption, or the collection item's standard name when it is empty.
    std::string GetDisplayName() const;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value);
    const vclui::TFont& Font() const { return FFont; }
    void SetFont(const vclui::TFont& Value);
    vclui::TColor Color() const { return FColor; }
    void SetColor(vclui::TColor Value);
    vclui::TColor HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(vclui::TColor Value);
    const vclui::TFont& HeaderFont() const { return FHeaderFont; }
    void SetHeaderFont(const vclui::TFont& Value);
    int32_t GridIndex() const { return FGridIndex; }
    void SetGridIndex(int32_t NewIndex);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    bool ReadOnly() const { return FReadOnly; }
    // Sets the flag alone, with no repaint. It applies to the whole column and is kept apart from
    // voReadOnly, which belongs to one cell.
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    void* Data() const { return FData; }
    // The pointer is just stored for the caller; the column does not take ownership of what it
    // points to.
    void SetData(void* Value) { FData = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TColumnSorting SortOrder() const { return FSortOrder; }
    void SetSortOrder(TColumnSorting Value);
    const std::string& ImeName() const { return FImeName; }
    void SetImeName(const std::string& Value) { FImeName = Value; }
    int32_t ImeMode() const { return FImeMode; }
    void SetImeMode(int32_t Value) { FImeMode = Value; }
    vclui::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(vclui::TAlignment Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    bool ParentHeaderFont() const { return FParentHeaderFont; }
    void SetParentHeaderFont(bool Value);
    // The place in the collection.
    int32_t Index() const;
    void SetIndex(int32_t Value);

    TKStringGrid* Grid() const;
    // Visible, placed, and its place is below the grid's number of fixed columns.
    bool Fixed() const;

    // Cells by data row.
    std::string Values(int32_t Index) const { return GetValue(Index); }
    void SetValues(int32_t Index, const std::string& Value) { SetValue(Index, Value); }
    TValueOptions ValueOptions(int32_t Index) const { return GetValueOptions(Index); }
    void SetValueOptions(int32_t Index, TValueOptions Value);
    TValueType ValueType(int32_t Index) const { return GetValueType(Index); }
    void SetValueType(int32_t Index, TValueType Value);

    std::string GetValue(int32_t Index) const;
    void SetValue(int32_t Index, const std::string& Value);
    TValueOptions GetValueOptions(int32_t Index) const;
    TValueType GetValueType(int32_t Index) const;
    // The stored form of a cell (comma form for strings).
    const std::string& StoredValue(int32_t Index) const { return FValues[Index].Text; }

private:
    friend class TKGridColumns;
    // Lets the display list write FGridIndex directly when places change, without going through
    // SetGridIndex.
    friend class TKGridColumnList;
    friend class TKStringGrid;
    // Text and tag sit in one record, so inserting, erasing or swapping a cell keeps its value
    // together with its options and type.
    struct TCell {
        std::string Text;
        int32_t Tag = 0;
    };
    void Repaint() const;
    void RepaintCell(int32_t Index) const;

    TKGridColumns& FCollection;
    std::string FCaption;
    int32_t FWidth = 64;
    vclui::TFont FFont;
    // The two colours have no initial value here, unlike the width or the alignment, so a change
    // to the constructor must keep them in mind.
    vclui::TColor FColor;
    vclui::TColor FHeaderColor;
    vclui::TFont FHeaderFont;
    // -1 means not placed yet. A new column is therefore visible but has no place, and Fixed() is
    // false for it until it gets one.
    int32_t FGridIndex = -1;
    std::string FName;
    bool FReadOnly = false;
    // Indexed by data row, without the header. StoredValue reads it unchecked and returns a
    // reference into it, so the index must be in range and the reference must not be kept across a
    // change in the number of rows.
    std::vector<TCell> FValues;
    void* FData = nullptr;
    bool FVisible = true;
    TColumnSorting FSortOrder = csNone;
    std::string FImeName;
    int32_t FImeMode = 0;
    vclui::TAlignment FAlignment = vclui::taLeftJustify;
    bool FParentFont = true;
    bool FParentHeaderFont = true;
};

// A plain list of column references in display order; owns nothing.
class TKGridColumnList {
public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // Checked access: with three columns, Items(3) throws std::out_of_range, and so does
    // Items(-1), because the negative index becomes a huge unsigned one.
    TKGridColumn* Items(int32_t Index) const { return FItems.at(Index); }
    // Unchecked, unlike Items, so the caller must already know that the index is within 0..Count()
    // - 1.
    TKGridColumn* operator[](int32_t Index) const { return FItems[Index]; }
    // Places Col by its GridIndex (an unplaced one at the end; equal places in order of arrival).
    int32_t Add(TKGridColumn* Col);
    void Move(int32_t CurIndex, int32_t NewIndex);
    void RefreshIndexes();
    // Drops the references only; the columns live on and keep the GridIndex they had.
    void Clear() { FItems.clear(); }
    int32_t IndexOf(const TKGridColumn* Col) const;

private:
    std::vector<TKGridColumn*> FItems;
};

class TKGridColumns {
public:
    explicit TKGridColumns(TKStringGrid* AGrid);
    ~TKGridColumns();

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // Collection order, hidden columns included.
    TKGridColumn* Columns(int32_t Index) const { return FItems.at(Index).get(); }
    // Checked here as well, unlike the same operator of TKGridColumnList, so a bad index throws
    // std::out_of_range.
    TKGridColumn* operator[](int32_t Index) const { return FItems.at(Index).get(); }
    // The returned pointer is for use, not for keeping as an owner: the collection holds the
    // column and frees it on removal.
    TKGridColumn* Add();
    void Delete(int32_t Index);
    void Clear();
    TKGridColumn* ColumnByName(const std::string& Name) const;
    void ClearValues();
    // Cells are stored by column, so a row exists as one entry in each column. An insertion has to
    // reach the hidden columns too, or their cells would slip against the visible ones. The grid's
    // row pointers are a separate vector and need the same step.
    void InsertEmptyRow(int32_t Index);
    void DeleteRow(int32_t Index);
    // Copies the columns' settings (not their cells) of another collection.
    void Assign(const TKGridColumns& Source);

    void LoadFromRegistry(const std::string& RegKey, TKColumnsLoadOptions Options);
    void SaveToRegistry(const std::string& RegKey);
    void LoadFromStrings(const vcl::TStringList& Strings, TKColumnsLoadOptions Options);
    void SaveToStrings(vcl::TStringList& Strings);

    TKStringGrid* Grid() const { return FGrid; }
    // A position in collection order. It can differ from the place in VisibleColumns(), which
    // leaves hidden columns out and follows GridIndex.
    int32_t IndexOf(const TKGridColumn* Col) const;
    void Move(int32_t CurIndex, int32_t NewIndex);

private:
    friend class TKGridColumn;
    friend class TKStringGrid;
    TKGridColumn* ColumnForLoad(const std::string& Name, TKColumnsLoadOptions Options);
    // The reading itself comes in as a callable, so loads from different sources can share the
    // work done before and after it.
    void Loading(const std::function<void()>& load);

    TKStringGrid* FGrid;
    // Held by unique_ptr so that a column keeps its address when the vector grows or is reordered.
    // The plain pointers in the display list and in FActiveCol depend on this.
    std::vector<std::unique_ptr<TKGridColumn>> FItems;
};

using TCompareRowsEvent =
    std::function<void(TKGridColumnList* SortedColumns, int32_t Index1, int32_t Index2, int32_t& Result)>;
using TKNotifyEvent = std::function<void(void* Sender)>;
using TKMovedEvent = std::function<void(void* Sender, int32_t FromIndex, int32_t ToIndex)>;
using TGetEditEvent = std::function<void(void* Sender, int32_t ACol, int32_t ARow, std::string& Value)>;
using TSetEditEvent = std::function<void(void* Sender, int32_t ACol, int32_t ARow, const std::string& Value)>;
using TSelectCellEvent = std::function<void(void* Sender, int32_t ACol, int32_t ARow, bool& CanSelect)>;
using TActiveColChangedEvent =
    std::function<void(void* Sender, TKGridColumn* OldActiveCol, TKGridColumn* NewActiveCol)>;
using TGetCellPropsEvent =
    std::function<void(void* Sender, int32_t ACol, int32_t ARow, TKCellProperties& CellProps)>;
using TDrawCellEvent = std::function<void(void* Sender, int32_t ACol, int32_t ARow, const vclui::TRect& Rect,
                                          vclui::TGridDrawState State)>;
using TDrawHeaderEvent =
    std::function<void(void* Sender, int32_t ACol, const vclui::TRect& Rect, vclui::TGridDrawState State)>;
using THeaderClickEvent = std::function<void(void* Sender, int32_t ACol)>;
using TContextPopupEvent = std::function<void(void* Sender, int32_t X, int32_t Y)>;

// The grid's in-place editor: multi-line for voList cells, digits only for vtInteger cells.
class TKSGInplaceEdit : public vclui::TInplaceEdit {
    Q_OBJECT
public:
    explicit TKSGInplaceEdit(TKStringGrid& grid);
    TKStringGrid& Grid() const;

    // ACol < 0: the current column; ARow - 1 < 0: the current row (grid row).
    virtual void UpdateStyle(int32_t ACol, int32_t ARow);
    void Showing() override;
    void BoundsChanged() override;
    // The key comes by reference, so the override can change what the caller goes on to process.
    void KeyDown(uint16_t& Key, vclui::TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    // Ties the selection check to the base editor's hook for keys and mouse. Code that changes the
    // selection in another way has to call CheckSelChange itself.
    void AfterKeyOrMouse() override { CheckSelChange(); }
    // The standard message beep for a refused character.
    virtual void Beep();
    void CheckSelChange();

private:
    int32_t FMSelLength = 0;
};

class TKStringGrid : public vclui::TCustomGrid {
    Q_OBJECT
public:
    explicit TKStringGrid(QWidget* parent = nullptr);
    ~TKStringGrid() override;

    // ---- Dragging out of the grid ----
    // Drags a grid starts carry this data format, so a drop target can tell where they come from.
    static constexpr const char* DragFormat = "application/x-cutvane-stringgrid";
    // Static, so a drop target can test the data without having a grid at hand.
    static bool IsGridDrag(const QMimeData* Data);
    // Drags from the grid to another window; returns when the drag ends (dropped or given up).
    Qt::DropAction BeginDrag();

    // ---- Columns ----
    TKGridColumns& Columns() { return *FColumns; }
    const TKGridColumns& Columns() const { return *FColumns; }
    // Copies settings into the existing collection and does not replace it, so references from
    // Columns() stay valid and the cells of Value are not taken over.
    void SetColumns(const TKGridColumns& Value) { FColumns->Assign(Value); }
    TKGridColumnList& VisibleColumns() { return FVisibleColumns; }
    // Null until a column becomes active, so callers must test it.
    TKGridColumn* ActiveCol() const { return FActiveCol; }
    // Reads the base grid's count and not FFixedCols, so the answer is what the base grid works
    // with at that moment.
    int32_t FixedCols() const { return BaseFixedCols(); }
    void SetFixedCols(int32_t Value);
    void UpdateFixedCols(int32_t AColCount);
    void RefreshGrid();
    void RefreshVisibleColumns();
    // After the grid's layout was streamed in.
    void Loaded();

    // ---- Cells and rows (data rows, visible places) ----
    std::string Cells(int32_t ACol, int32_t ARow) const;
    void SetCells(int32_t ACol, int32_t ARow, const std::string& Value);
    TValueOptions CellOptions(int32_t ACol, int32_t ARow) const;
    void SetCellOptions(int32_t ACol, int32_t ARow, TValueOptions Value);
    TValueType CellType(int32_t ACol, int32_t ARow) const;
    void SetCellType(int32_t ACol, int32_t ARow, TValueType Value);
    void* RowData(int32_t Index) const;
    void SetRowData(int32_t Index, void* Value);
    int32_t RowCount() const;
    void SetRowCount(int32_t Value);
    bool EmptyRows() const { return FEmptyRows; }
    bool EmptyCols() const { return FVisibleColumns.Count() == 0; }
    // True as well when there are rows but no visible column: ten rows with all columns hidden
    // still count as empty.
    bool Empty() const { return FEmptyRows || EmptyCols(); }
    bool MultilineCell() const;

    int32_t Col() const;
    void SetCol(int32_t Value);
    int32_t Row() const;
    void SetRow(int32_t Value);
    // Shifts past the header: a base top row of 1 is data row 0. SetTopRow makes the opposite
    // shift, so SetTopRow(0) gives base row 1 and leaves the header out of the scrolled part.
    int32_t TopRow() const { return BaseTopRow() - 1; }
    void SetTopRow(int32_t Value) { SetBaseTopRow(Value + 1); }
    vclui::TGridRect Selection() const;
    void SetSelection(const vclui::TGridRect& Value);
    // Only the row is shifted: CellRect(2, 0) asks the base grid for column 2, row 1, just below
    // the header.
    vclui::TRect CellRect(int32_t ACol, int32_t ARow) const { return BaseCellRect(ACol, ARow + 1); }
    vclui::TGridCoord MouseCoord(int32_t X, int32_t Y) const;

    void ClearAll();
    void InsertRow(int32_t Index);
    void AddRows(int32_t Count);
    void AddRow() { AddRows(1); }
    // Both ends are included, which is why DeleteRow can pass the same index twice to remove a
    // single row.
    void DeleteRows(int32_t Index1, int32_t Index2);
    void DeleteRow(int32_t Index) { DeleteRows(Index, Index); }
    void DeleteSelectedRows();
    void ExchangeRows(int32_t Index1, int32_t Index2);
    void MoveRow(int32_t FromIndex, int32_t ToIndex);

    // ---- Sorting and searching ----
    bool AutoSort() const { return FAutoSort; }
    void SetAutoSort(bool Value);
    void Sort();
    int32_t CompareRows(int32_t Index1, int32_t Index2);
    // Public next to CompareRows, so an OnCompareRows handler can fall back on the built-in order
    // for rows it does not want to decide itself.
    int32_t DefaultCompareRows(int32_t Index1, int32_t Index2);
    // Halving the range works only while the rows are in the order of the sort columns.
    // CompareSearch treats a match of the beginning as equal, so "ab" meets a row starting with
    // "abc" with 0.
    int32_t BinarySearch(const std::string& S, TKGridSearchOptions Options);
    int32_t IndexOfRowData(void* Item) const;

    // ---- Look ----
    vclui::TColor ActiveHeaderColor() const { return FActiveHeaderColor; }
    // Repaints the whole grid without comparing the old and new values, so setting the same colour
    // again costs a repaint too. The other inline look setters work the same way.
    void SetActiveHeaderColor(vclui::TColor Value) {
        FActiveHeaderColor = Value;
        InvalidateGrid();
    }
    vclui::TColor ActiveColColor() const { return FActiveColColor; }
    void SetActiveColColor(vclui::TColor Value);
    vclui::TColor ActiveRowColor() const { return FActiveRowColor; }
    void SetActiveRowColor(vclui::TColor Value) {
        FActiveRowColor = Value;
        InvalidateGrid();
    }
    vclui::TColor ActiveRowFontColor() const { return FActiveRowFontColor; }
    void SetActiveRowFontColor(vclui::TColor Value);
    vclui::TColor HeaderColor() const { return FHeaderColor; }
    void SetHeaderColor(vclui::TColor Value) {
        FHeaderColor = Value;
        InvalidateGrid();
    }
    vclui::TColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(vclui::TColor Value) {
        FSelectedColor = Value;
        InvalidateGrid();
    }
    vclui::TColor SelectedFontColor() const { return FSelectedFontColor; }
    void SetSelectedFontColor(vclui::TColor Value) {
        FSelectedFontColor = Value;
        InvalidateGrid();
    }
    vclui::TColor ActiveFixedColor() const { return FActiveFixedColor; }
    void SetActiveFixedColor(vclui::TColor Value) {
        FActiveFixedColor = Value;
        InvalidateGrid();
    }
    vclui::TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(vclui::TColor Value) {
        FFixedColor = Value;
        InvalidateGrid();
    }
    const vclui::TFont& HeaderFont() const { return FHeaderFont; }
    void SetHeaderFont(const vclui::TFont& Value);
    const vclui::TFont& ActiveHeaderFont() const { return FActiveHeaderFont; }
    void SetActiveHeaderFont(const vclui::TFont& Value) {
        FActiveHeaderFont = Value;
        InvalidateGrid();
    }
    const vclui::TFont& FixedFont() const { return FFixedFont; }
    void SetFixedFont(const vclui::TFont& Value) {
        FFixedFont = Value;
        InvalidateGrid();
    }
    const vclui::TFont& ActiveFixedFont() const { return FActiveFixedFont; }
    void SetActiveFixedFont(const vclui::TFont& Value) {
        FActiveFixedFont = Value;
        InvalidateGrid();
    }
    void SetFont(const vclui::TFont& font) override;
    bool DefaultLook() const { return FDefaultLook; }
    void SetDefaultLook(bool Value) {
        FDefaultLook = Value;
        InvalidateGrid();
    }
    // The grid's hint text (grid printing uses it in the title).
    std::string Hint;
    // Shown by the context menu after OnContextPopup; not owned.
    QMenu* PopupMenu = nullptr;

    TKSGInplaceEdit* InplaceEditor() const;
    // Can be null, both before the button exists and after Qt has destroyed it.
    QToolButton* CellButton() const { return FCellButton; }
    bool NeedShowButton(int32_t ACol, int32_t ARow) const;
    void UpdateCellButton(int32_t ACol, int32_t ARow);
    void HideCellButton();
    void CellButtonClick();
    void InvalidateRow(int32_t ARow) { InvalidateGridRow(ARow); }
    void InvalidateCol(int32_t ACol) { InvalidateGridCol(ACol); }
    void SelChange();

    // ---- Events ----
    TGetEditEvent OnGetEditText;
    TSetEditEvent OnSetEditText;
    TSetEditEvent OnCancelEdit;
    // CanSelect is passed by reference; a handler refuses the cell by setting it to false.
    TSelectCellEvent OnSelectCell;
    TActiveColChangedEvent OnActiveColChanged;
    TGetCellPropsEvent OnGetCellProps;
    TDrawCellEvent OnDrawCell;
    TDrawHeaderEvent OnDrawHeader;
    TKNotifyEvent OnButtonClick;
    TContextPopupEvent OnContextPopup;
    THeaderClickEvent OnHeaderClick;
    TKNotifyEvent OnSelChange;
    TKMovedEvent OnColumnMoved;
    TKMovedEvent OnRowMoved;
    // The handler gives its answer through Result, and SortedColumns hands it the list of columns
    // taking part in the sort.
    TCompareRowsEvent OnCompareRows;

    // ---- Base grid overrides (grid rows) ----
    void DrawCell(int32_t ACol, int32_t ARow, const vclui::TRect& ARect,
                  vclui::TGridDrawState AState) override;
    bool SelectCell(int32_t ACol, int32_t ARow) override;
    // Either pointer can be null: FActiveCol starts out that way, so the first change has no old
    // column.
    virtual void ActiveColChanged(TKGridColumn* OldCol, TKGridColumn* NewCol);
    std::string GetEditText(int32_t ACol, int32_t ARow) override;
    void SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) override;
    bool CanEditShow() override;
    // InplaceEditor() hands the editor out as TKSGInplaceEdit, so an override in a derived grid
    // should return that class or one derived from it.
    vclui::TInplaceEdit* CreateEditor() override;
    void TopLeftChanged() override;
    void RowHeightsChanged() override;
    void ColWidthsChanged() override;
    // Both arguments are grid rows, while OnRowMoved reports data rows: a move from 3 to 1 here is
    // a move from 2 to 0 for the handler. Columns need no such shift.
    void RowMoved(int32_t FromIndex, int32_t ToIndex) override;
    void ColumnMoved(int32_t FromIndex, int32_t ToIndex) override;
    void EditorTextChanged() override;
    void ContextPopup(QPoint screenPos, bool fromKeyboard) override;
    void KeyDown(uint16_t& Key, vclui::TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void MouseDown(Qt::MouseButton Button, vclui::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(vclui::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(Qt::MouseButton Button, vclui::TShiftState Shift, int32_t X, int32_t Y) override;

    // True while a stored layout loads.
    bool Updating() const { return FUpdating; }

private:
    friend class TKGridColumn;
    friend class TKGridColumns;
    friend class TKSGInplaceEdit;

    void CheckCell(int32_t ACol, int32_t ARow) const;
    void CheckRow(int32_t ARow) const;
    // Quicksort is not stable, so rows that compare equal can change their relative order.
    void QuickSort(int32_t Left, int32_t Right);
    // A row is spread over the cell vectors of all columns, hidden ones included, and its entry in
    // FRowData. All of them must be exchanged together, or values and row pointers end up on
    // different rows.
    void SwapRows(int32_t Index1, int32_t Index2);
    void ReselectCurrent();
    // Takes the horizontal position alone, so the caller has to check separately that the mouse is
    // within the header's height.
    int32_t HeaderIndexAt(int32_t X) const;
    int32_t HeaderBandHeight() const;
    void ColumnAdded(TKGridColumn* Column);
    // FVisibleColumns and FActiveCol hold plain pointers, so they must let go of the column before
    // it is freed.
    void ColumnRemoved(TKGridColumn* Column);
    // How S places against a row in the sorted order: negative before, 0 a match of its beginning,
    // positive after.
    int32_t CompareSearch(const std::string& S, int32_t Row, const std::vector<TKGridColumn*>& Keys,
                          bool CaseSensitive) const;

    bool FNoUpdateData = false;
    bool FUpdating = false;
    int32_t FFixedCols = 0;
    // Members are destroyed in reverse order, so the display list, the row pointers and FActiveCol
    // declared below end before the columns do. Anything a column does to the grid while it is
    // freed must therefore happen in the destructor's body, not during this implicit cleanup.
    std::unique_ptr<TKGridColumns> FColumns;
    TKGridColumnList FVisibleColumns;
    bool FEmptyRows = true;
    // One pointer per data row, kept in step with the columns' cells. The vector frees its own
    // storage but not the objects pointed to, which stay with the caller.
    std::vector<void*> FRowData;
    TKGridColumn* FActiveCol = nullptr;
    vclui::TColor FActiveHeaderColor = vclui::clGray;
    vclui::TColor FActiveColColor = vclui::clNone;
    vclui::TColor FActiveRowColor = vclui::clInfoBk;
    vclui::TColor FActiveRowFontColor = vclui::clNone;
    vclui::TColor FHeaderColor = vclui::clBtnFace;
    vclui::TColor FSelectedColor = vclui::clHighlight;
    vclui::TColor FSelectedFontColor = vclui::clHighlightText;
    vclui::TFont FActiveHeaderFont;
    vclui::TFont FHeaderFont;
    vclui::TColor FActiveFixedColor = vclui::clGray;
    vclui::TFont FActiveFixedFont;
    vclui::TColor FFixedColor = vclui::clBtnFace;
    vclui::TFont FFixedFont;
    bool FRefreshing = false;
    // A QPointer turns null by itself when Qt deletes the button, for example along with its
    // parent, so a test before use is enough to avoid a dangling pointer.
    QPointer<QToolButton> FCellButton;
    bool FSizingFixed = false;
    bool FFixedSizeCursor = false;
    // The -1 start value, here and in FMDownHeaderIndex, lies outside the valid places, which
    // begin at 0, so it can stand for no column.
    int32_t FSizedFixedCol = -1;
    int32_t FLastMouseX = 0;
    int32_t FMDownHeaderIndex = -1;
    bool FDefaultLook = false;
    bool FAutoSort = true;
    // Null at first, and a plain pointer, so the list it refers to has to stay alive for as long
    // as the pointer is set.
    TKGridColumnList* FSortedColumns = nullptr;
};
