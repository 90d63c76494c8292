/*
 * Implements a string grid whose cell texts live in its columns rather than in the base grid. A
 * collection owns the columns; a second list of plain pointers holds the visible ones in display
 * order. The base grid counts the header as row 0, so data row r is base row r + 1, and code
 * crossing that border shifts by one. Row operations change the column values and the row data
 * together, then the base row count. Layout changes rebuild the visible list and push widths to
 * the base grid, with flags holding back the echo. Sorting, searching, painting and editing read
 * cells through the visible list.
 */
#include "core/kstrgrid.h"

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <optional>

#include "core/GeneralUtils.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Controls.h"
#include "platform/win/Registry.h"

using namespace vclui;
using namespace vclui::VirtualKeys;

namespace {

constexpr const char* kWrongColumn = "Wrong column index";
constexpr const char* kWrongRow = "Wrong row index";

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// A stored string reads back as itself when it holds nothing the comma form quotes or splits at.
bool IsPlain(const std::string& stored) {
    // Codes up to 32 cover the space, tabs and line breaks, so text holding any of those also
    // takes the slower conversion in ReadBack.
    for (unsigned char c : stored)
        if (c <= 32 || c == '"' || c == ',') return false;
    return true;
}

// Cells are kept in the form StringToComma makes. Plain text skips the conversion back, which
// matters because painting, sorting and searching call this for many cells.
std::string ReadBack(const std::string& stored) {
    return IsPlain(stored) ? stored : CommaToString(stored);
}

std::string KeyError(const std::string& key) {
    return "Can not open registry key \"" + key + "\"";
}

// Column subkeys are built as key + "\" + name, so "App\Grid\" has to become "App\Grid" first or
// the path would hold two backslashes in a row. One backslash is removed at most.
std::string WithoutTrailingBackslash(std::string key) {
    if (!key.empty() && key.back() == '\\') key.pop_back();
    return key;
}

// The value of key "Name=value" in a section's lines, by a name compared without regard to case.
std::optional<std::string> SectionValue(const vcl::TStringList& section, const std::string& name) {
    // The first matching line wins. The value is all that follows the first equals sign, so
    // "Caption=a=b" yields "a=b", while a line without that sign is skipped.
    for (int i = 0; i < section.Count(); ++i) {
        const std::string& line = section[i];
        const size_t eq = line.find('=');
        if (eq != std::string::npos && vcl::SameText(line.substr(0, eq), name)) return line.substr(eq + 1);
    }
    return std::nullopt;
}

// A missing key reaches XStrToInt as an empty string instead of raising an error here, unlike the
// registry loader, which throws when a value is absent.
int32_t SectionInteger(const vcl::TStringList& section, const std::string& name) {
    return XStrToInt(SectionValue(section, name).value_or(""));
}

// One stored column applied in the order both layout stores keep; integer reads a value by name.
void ApplyLayout(TKGridColumn& c, const std::string& name, const std::function<int32_t(const char*)>& integer,
                 const std::string& caption) {
    // The name goes first because SetName throws on a duplicate, and then none of the other
    // settings of this column have been touched.
    c.SetName(name);
    c.SetGridIndex(integer("Index"));
    c.SetCaption(caption);
    c.SetColor(integer("Color"));
    // The stored number is clamped before the cast, so a stored 7 becomes 2 and a stored -1
    // becomes 0, and the cast gets a number from 0 to 2.
    c.SetSortOrder(static_cast<TColumnSorting>(std::clamp(integer("SortOrder"), 0, 2)));
    c.SetVisible(integer("Visible") != 0);
    c.SetWidth(integer("Width"));
}

// The hourglass while the rows sort, back to the default cursor also when sorting fails.
class THourglass {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; constructor and
    // destructor form that pair. Both test for an application object, so sorting also works where
    // none exists.
    THourglass() {
        if (QApplication::instance()) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~THourglass() {
        if (QApplication::instance()) QApplication::restoreOverrideCursor();
    }
};

TFont SchemeFont(vclui::TFontStyles style, TColor color) {
    TFont f;
    f.Name = "MS Sans Serif";
    f.Size = 8;
    f.Style = style;
    f.Color = color;
    return f;
}

} // namespace

// The low three bits of a cell's Tag hold its option set; the type sits from bit 16 upwards.
int32_t GetValOpt(int32_t N) {
    return N & 7;
}

int32_t GetValType(int32_t N) {
    return N >> 16;
}

// Packs both parts into one Tag. Option bits 5 with a type numbered 1 give 65536 + 5 = 65541, from
// which GetValOpt returns 5 and GetValType returns 1.
int32_t ValOptTypeToInt(TValueOptions Options, TValueType ValueType) {
    return static_cast<int32_t>(Options.Bits() & 7) | (static_cast<int32_t>(ValueType) << 16);
}

// ---- TKGridColumn ----------------------------------------------------------------------------------

TKGridColumn::TKGridColumn(TKGridColumns& Collection)
    : FCollection(Collection), FColor(clNone), FHeaderColor(clNone) {
    // A new column starts with the grid's fonts and default width, and with one blank cell per
    // existing row. All columns, hidden ones too, must hold as many cells as the grid has rows,
    // because the row operations index them without checking.
    if (TKStringGrid* g = Collection.FGrid) {
        FFont = g->Font();
        FHeaderFont = g->HeaderFont();
        FWidth = g->DefaultColWidth();
        FValues.resize(g->RowCount());
    }
}

TKGridColumn::~TKGridColumn() = default;

std::string TKGridColumn::GetDisplayName() const {
    return FCaption.empty() ? "TKGridColumn" + std::to_string(Index()) : FCaption;
}

// Goes through the collection, whose pointer is set to null when the grid or the collection is
// torn down. From then on the column acts as one without a grid, which is why callers test the
// result.
TKStringGrid* TKGridColumn::Grid() const {
    return FCollection.FGrid;
}

int32_t TKGridColumn::Index() const {
    return FCollection.IndexOf(this);
}

void TKGridColumn::Repaint() const {
    if (TKStringGrid* g = Grid()) g->InvalidateGrid();
}

// Index is a data row, hence the + 1 for the header. A hidden column has no place in the visible
// list and nothing to repaint.
void TKGridColumn::RepaintCell(int32_t Index) const {
    TKStringGrid* g = Grid();
    if (!g) return;
    const int32_t place = g->FVisibleColumns.IndexOf(this);
    if (place >= 0) g->InvalidateCell(place, Index + 1);
}

bool TKGridColumn::Fixed() const {
    TKStringGrid* g = Grid();
    return g && FVisible && FGridIndex >= 0 && FGridIndex < g->FixedCols();
}

void TKGridColumn::SetCaption(const std::string& Value) {
    FCaption = Value;
    Repaint();
}

void TKGridColumn::SetColor(TColor Value) {
    FColor = Value;
    Repaint();
}

void TKGridColumn::SetHeaderColor(TColor Value) {
    FHeaderColor = Value;
    Repaint();
}

void TKGridColumn::SetFont(const TFont& Value) {
    FFont = Value;
    // A font set directly cuts the tie to the grid, so later changes of the grid's font pass this
    // column by until SetParentFont(true).
    FParentFont = false;
    Repaint();
}

void TKGridColumn::SetHeaderFont(const TFont& Value) {
    FHeaderFont = Value;
    FParentHeaderFont = false;
    Repaint();
}

void TKGridColumn::SetParentFont(bool Value) {
    if (Value == FParentFont) return;
    // Turning the tie on copies the grid's font at once. Turning it off leaves the current font in
    // place, now as the column's own.
    if (Value && Grid()) FFont = Grid()->Font();
    FParentFont = Value;
    Repaint();
}

void TKGridColumn::SetParentHeaderFont(bool Value) {
    if (Value == FParentHeaderFont) return;
    if (Value && Grid()) FHeaderFont = Grid()->HeaderFont();
    FParentHeaderFont = Value;
    Repaint();
}

void TKGridColumn::SetAlignment(TAlignment Value) {
    FAlignment = Value;
    Repaint();
}

// Names identify columns in both layout stores and are compared without regard to case, so "Price"
// and "PRICE" clash. Changing the case of a column's own name is allowed, as the column is not
// compared with itself.
void TKGridColumn::SetName(const std::string& Value) {
    if (Value == FName) return;
    for (int32_t i = 0; i < FCollection.Count(); ++i) {
        const TKGridColumn* other = FCollection.Columns(i);
        if (other != this && vcl::SameText(other->FName, Value))
            throw EKGridColumnsError("Column name \"" + Value + "\" already exists");
    }
    FName = Value;
}

void TKGridColumn::SetWidth(int32_t Value) {
    // A stored layout may hold any number; a column is never wider than the base grid allows.
    FWidth = std::clamp(Value, 0, 100000);
    TKStringGrid* g = Grid();
    // For a hidden column, or during a load, the width is just recorded; RefreshGrid hands it to
    // the base grid once the visible list is rebuilt.
    if (!g || !FVisible || g->FUpdating) return;
    const int32_t place = g->FVisibleColumns.IndexOf(this);
    if (place >= 0) g->SetColWidths(place, Value);
}

void TKGridColumn::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    TKStringGrid* g = Grid();
    if (!g) return;
    g->RefreshVisibleColumns();
    // Clearing the active column makes the reselection treat whichever column now stands at the
    // current place as newly active, so OnActiveColChanged fires with no old column.
    g->FActiveCol = nullptr;
    g->ReselectCurrent();
}

// For a visible column this is a move inside the visible list, which renumbers the columns there.
// Without a grid, during a load, or for a hidden column the number is just stored and takes effect
// when the visible list is next built.
void TKGridColumn::SetGridIndex(int32_t NewIndex) {
    if (NewIndex == FGridIndex) return;
    if (NewIndex < 0) throw EKGridError(kWrongColumn);
    TKStringGrid* g = Grid();
    if (!g || g->FUpdating) {
        FGridIndex = NewIndex;
        return;
    }
    TKGridColumnList& list = g->FVisibleColumns;
    const int32_t place = list.IndexOf(this);
    if (place < 0) {
        FGridIndex = NewIndex;
        return;
    }
    // A place past the end means the last one: with four visible columns, index 9 moves the column
    // to place 3.
    list.Move(place, std::min(NewIndex, list.Count() - 1));
    g->RefreshGrid();
}

void TKGridColumn::SetIndex(int32_t Value) {
    // The collection order and the display order are separate, so both are changed. Move clamps
    // its target, while SetGridIndex throws on a negative one.
    FCollection.Move(Index(), Value);
    SetGridIndex(Value);
}

std::string TKGridColumn::GetValue(int32_t Index) const {
    if (Index < 0 || Index >= static_cast<int32_t>(FValues.size())) throw EKGridError(kWrongRow);
    return ReadBack(FValues[Index].Text);
}

// Index is a data row. An integer cell stores the number SafeStrToInt makes of the text, so its
// stored form may differ from what was passed in; a string cell stores the comma form.
void TKGridColumn::SetValue(int32_t Index, const std::string& Value) {
    if (Index < 0 || Index >= static_cast<int32_t>(FValues.size())) throw EKGridError(kWrongRow);
    TCell& cell = FValues[Index];
    if (GetValueType(Index) == vtInteger) {
        cell.Text = std::to_string(SafeStrToInt(Value));
    } else {
        cell.Text = StringToComma(Value);
        // Text with a line break turns the cell into a list cell, since the editor and the painter
        // choose their multi-line handling by voList. Later text without breaks does not take the
        // option away again.
        if (HasLineBreak(Value)) {
            TValueOptions options = GetValueOptions(Index);
            options.Include(voList);
            cell.Tag = ValOptTypeToInt(options, vtString);
        }
    }
    RepaintCell(Index);
}

TValueOptions TKGridColumn::GetValueOptions(int32_t Index) const {
    if (Index < 0 || Index >= static_cast<int32_t>(FValues.size())) throw EKGridError(kWrongRow);
    return TValueOptions::FromBits(static_cast<uint32_t>(GetValOpt(FValues[Index].Tag)));
}

TValueType TKGridColumn::GetValueType(int32_t Index) const {
    if (Index < 0 || Index >= static_cast<int32_t>(FValues.size())) throw EKGridError(kWrongRow);
    return GetValType(FValues[Index].Tag) == vtInteger ? vtInteger : vtString;
}

void TKGridColumn::SetValueOptions(int32_t Index, TValueOptions Value) {
    // GetValueOptions also checks the row and throws on a bad one, so the unchecked access to
    // FValues below depends on this call coming first.
    if (Value == GetValueOptions(Index)) return;
    TCell& cell = FValues[Index];
    // voList cannot be removed while the text still holds line breaks. Integer cells go the other
    // way and lose both voList and voButton, whatever the caller asked for.
    if (HasLineBreak(ReadBack(cell.Text))) Value.Include(voList);
    const TValueType type = GetValueType(Index);
    if (type == vtInteger) {
        Value.Exclude(voList);
        Value.Exclude(voButton);
    }
    cell.Tag = ValOptTypeToInt(Value, type);
    RepaintCell(Index);
}

void TKGridColumn::SetValueType(int32_t Index, TValueType Value) {
    // This comparison doubles as the row check for the direct access below. Changing to integer
    // rewrites the stored text as a number, and changing back does not restore the earlier text.
    if (Value == GetValueType(Index)) return;
    TCell& cell = FValues[Index];
    cell.Tag = ValOptTypeToInt(GetValueOptions(Index), Value);
    if (Value == vtInteger) cell.Text = std::to_string(SafeStrToInt(cell.Text));
    RepaintCell(Index);
}

void TKGridColumn::SetSortOrder(TColumnSorting Value) {
    if (Value == FSortOrder) return;
    FSortOrder = Value;
    TKStringGrid* g = Grid();
    // With automatic sorting on, a new direction reorders the rows at once. Setting csNone leaves
    // the rows as they are and just repaints, which removes the arrow from the header.
    if (g && g->AutoSort() && Value != csNone) {
        THourglass hourglass;
        g->Sort();
    } else {
        Repaint();
    }
}

// ---- TKGridColumnList ------------------------------------------------------------------------------

int32_t TKGridColumnList::Add(TKGridColumn* Col) {
    // A grid index of -1 means no place chosen yet, and the column goes to the end. Otherwise it
    // is inserted before the first column with a greater index, so equal ones keep their order of
    // arrival: adding index 2 to 0, 2, 5 gives place 2. The others are not renumbered here.
    if (Col->FGridIndex == -1) Col->FGridIndex = Count();
    auto at = std::find_if(FItems.begin(), FItems.end(),
                           [Col](const TKGridColumn* c) { return c->FGridIndex > Col->FGridIndex; });
    const int32_t place = static_cast<int32_t>(at - FItems.begin());
    FItems.insert(at, Col);
    return place;
}

// NewIndex is the place the column has afterwards, counted once it has been taken out: moving 1 to
// 3 in A B C D gives A C D B. Renumbering then brings FGridIndex back in line with the places.
void TKGridColumnList::Move(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex < 0 || CurIndex >= Count() || NewIndex < 0 || NewIndex >= Count())
        throw EKGridError(kWrongColumn);
    TKGridColumn* c = FItems[CurIndex];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, c);
    RefreshIndexes();
}

void TKGridColumnList::RefreshIndexes() {
    for (int32_t i = 0; i < Count(); ++i)
        FItems[i]->FGridIndex = i;
}

int32_t TKGridColumnList::IndexOf(const TKGridColumn* Col) const {
    auto it = std::find(FItems.begin(), FItems.end(), Col);
    return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

// ---- TKGridColumns ---------------------------------------------------------------------------------

TKGridColumns::TKGridColumns(TKStringGrid* AGrid) : FGrid(AGrid) {}

TKGridColumns::~TKGridColumns() {
    // Cut off the grid before the columns are destroyed, so nothing reached through them on the
    // way can call back into it.
    FGrid = nullptr;
    FItems.clear();
}

int32_t TKGridColumns::IndexOf(const TKGridColumn* Col) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (FItems[i].get() == Col) return i;
    return -1;
}

void TKGridColumns::Move(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex < 0 || CurIndex >= Count()) return;
    NewIndex = std::clamp(NewIndex, 0, Count() - 1);
    std::unique_ptr<TKGridColumn> c = std::move(FItems[CurIndex]);
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, std::move(c));
}

TKGridColumn* TKGridColumns::Add() {
    FItems.push_back(std::make_unique<TKGridColumn>(*this));
    TKGridColumn* column = FItems.back().get();
    if (FGrid) {
        // ColumnAdded brings the base column count up to date first; the fixed columns are
        // adjusted afterwards because their number is limited by that count.
        FGrid->ColumnAdded(column);
        FGrid->UpdateFixedCols(FGrid->FVisibleColumns.Count());
    }
    return column;
}

void TKGridColumns::Delete(int32_t Index) {
    if (Index < 0 || Index >= Count()) throw EKGridError(kWrongColumn);
    // The column is taken out of the collection but kept alive until the method returns, because
    // the visible list and the active column may still point to it until ColumnRemoved has dealt
    // with both.
    std::unique_ptr<TKGridColumn> gone = std::move(FItems[Index]);
    FItems.erase(FItems.begin() + Index);
    if (FGrid) FGrid->ColumnRemoved(gone.get());
}

void TKGridColumns::Clear() {
    while (Count() > 0)
        Delete(Count() - 1);
}

TKGridColumn* TKGridColumns::ColumnByName(const std::string& Name) const {
    for (const auto& c : FItems)
        if (vcl::SameText(c->FName, Name)) return c.get();
    return nullptr;
}

// Empties the cells of each column but keeps the columns. It leaves the row data and the row count
// alone, so the caller has to reset those as well, as ClearAll does.
void TKGridColumns::ClearValues() {
    for (auto& c : FItems)
        c->FValues.clear();
}

// Index is not checked here; the grid's InsertRow does that and inserts the matching row data
// entry. Hidden columns get the blank cell too, so all columns stay equally long.
void TKGridColumns::InsertEmptyRow(int32_t Index) {
    for (auto& c : FItems)
        c->FValues.insert(c->FValues.begin() + Index, TKGridColumn::TCell{});
}

void TKGridColumns::DeleteRow(int32_t Index) {
    for (auto& c : FItems)
        c->FValues.erase(c->FValues.begin() + Index);
}

// Copies the look and layout of the columns but not their cell values; the new columns keep the
// blank cells made for this grid's rows.
void TKGridColumns::Assign(const TKGridColumns& Source) {
    if (&Source == this) return;
    Clear();
    for (const auto& s : Source.FItems) {
        TKGridColumn* c = Add();
        // Fields are written directly because the setters would repaint, clear the parent-font
        // flags or start a sort for each column. The single rebuild after the loop puts the copied
        // places, widths and visibility into effect.
        c->FCaption = s->FCaption;
        c->FWidth = s->FWidth;
        c->FFont = s->FFont;
        c->FColor = s->FColor;
        c->FHeaderColor = s->FHeaderColor;
        c->FHeaderFont = s->FHeaderFont;
        c->FName = s->FName;
        c->FReadOnly = s->FReadOnly;
        c->FImeName = s->FImeName;
        c->FImeMode = s->FImeMode;
        c->FAlignment = s->FAlignment;
        c->FParentFont = s->FParentFont;
        c->FParentHeaderFont = s->FParentHeaderFont;
        c->FSortOrder = s->FSortOrder;
        c->FVisible = s->FVisible;
        c->FGridIndex = s->FGridIndex;
    }
    if (FGrid) FGrid->RefreshVisibleColumns();
}

// Decides what a stored column without a counterpart does: with loUpdate the null result tells the
// loaders to skip it, otherwise a new column is added for it.
TKGridColumn* TKGridColumns::ColumnForLoad(const std::string& Name, TKColumnsLoadOptions Options) {
    if (TKGridColumn* c = ColumnByName(Name)) return c;
    return Options == loUpdate ? nullptr : Add();
}

void TKGridColumns::SaveToRegistry(const std::string& RegKey) {
    const std::string key = WithoutTrailingBackslash(RegKey);
    // The old key is deleted first, so columns that no longer exist leave no subkeys behind to
    // come back at the next load.
    DelRegKey(key);
    win::TRegistry reg(win::HKEY_CURRENT_USER);
    if (!reg.OpenKey(key, true)) throw EKGridColumnsError(KeyError(key));
    for (const auto& c : FItems) {
        const std::string sub = key + "\\" + c->FName;
        if (!reg.OpenKey(sub, true)) throw EKGridColumnsError(KeyError(sub));
        const bool written =
            reg.WriteInteger("Index", c->FGridIndex) && reg.WriteString("Caption", c->FCaption) &&
            reg.WriteInteger("Color", c->FColor) &&
            reg.WriteInteger("SortOrder", static_cast<int32_t>(c->FSortOrder)) &&
            reg.WriteInteger("Visible", c->FVisible ? 1 : 0) && reg.WriteInteger("Width", c->FWidth);
        // The writes are chained with &&, so the first one that fails stops the rest and the error
        // names this column's subkey. Columns written before it stay in the registry.
        if (!written) throw EKGridColumnsError(KeyError(sub));
        reg.CloseKey();
    }
}

void TKGridColumns::LoadFromRegistry(const std::string& RegKey, TKColumnsLoadOptions Options) {
    const std::string key = WithoutTrailingBackslash(RegKey);
    // With loRenew the present columns go before the key is opened, so a missing key ends with no
    // columns. With the other options a missing key leaves the columns untouched.
    if (Options == loRenew) Clear();
    win::TRegistry reg(win::HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(key)) return;
    const std::vector<std::string> names = reg.GetKeyNames();
    // The subkey names are copied out first, since the same registry object is opened again for
    // each column below.
    reg.CloseKey();
    auto readInteger = [&reg](const char* name) {
        if (!reg.ValueExists(name))
            throw EKGridColumnsError(std::string("Invalid data type for '") + name + "'");
        return reg.ReadInteger(name);
    };
    Loading([&] {
        for (const std::string& name : names) {
            TKGridColumn* c = ColumnForLoad(name, Options);
            if (!c) continue;
            const std::string sub = key + "\\" + name;
            if (!reg.OpenKeyReadOnly(sub)) throw EKGridColumnsError(KeyError(sub));
            ApplyLayout(*c, name, readInteger, reg.ReadString("Caption"));
            reg.CloseKey();
        }
    });
}

// The list starts with the section [Columns] holding the names, followed by one section per
// column. A column named Price gets "[Column:Price]" with lines such as "Index=0", "Visible=1" and
// "Width=80"; LoadFromStrings looks the sections up by these names.
void TKGridColumns::SaveToStrings(vcl::TStringList& Strings) {
    Strings.Clear();
    Strings.Add("[Columns]");
    for (const auto& c : FItems)
        Strings.Add(c->FName);
    Strings.Add("");
    for (const auto& c : FItems) {
        Strings.Add("[Column:" + c->FName + "]");
        Strings.Add("Index=" + std::to_string(c->FGridIndex));
        Strings.Add("Caption=" + c->FCaption);
        Strings.Add("Color=" + std::to_string(c->FColor));
        Strings.Add("SortOrder=" + std::to_string(static_cast<int32_t>(c->FSortOrder)));
        Strings.Add(std::string("Visible=") + (c->FVisible ? "1" : "0"));
        Strings.Add("Width=" + std::to_string(c->FWidth));
        Strings.Add("");
    }
}

void TKGridColumns::LoadFromStrings(const vcl::TStringList& Strings, TKColumnsLoadOptions Options) {
    if (Options == loRenew) Clear();
    vcl::TStringList names;
    ReadSLSectionValues(Strings, "Columns", names);
    Loading([&] {
        for (int i = 0; i < names.Count(); ++i) {
            const std::string name = names[i];
            TKGridColumn* c = ColumnForLoad(name, Options);
            // Reached for a name the grid does not have when the option is loUpdate; its section
            // is then not read at all.
            if (!c) continue;
            vcl::TStringList section;
            ReadSLSectionValues(Strings, "Column:" + name, section);
            ApplyLayout(
                *c, name, [&section](const char* key) { return SectionInteger(section, key); },
                SectionValue(section, "Caption").value_or(""));
        }
    });
}

void TKGridColumns::Loading(const std::function<void()>& load) {
    // Places and widths are only recorded while loading; the visible list is rebuilt once at the
    // end, also when the load fails half-way (the columns changed so far keep their values).
    if (FGrid) FGrid->FUpdating = true;
    try {
        load();
    } catch (...) {
        if (FGrid) {
            // The flag has to be cleared before the exception goes on, or later width and place
            // changes would no longer reach the base grid.
            FGrid->FUpdating = false;
            FGrid->RefreshVisibleColumns();
        }
        throw;
    }
    if (FGrid) {
        FGrid->FUpdating = false;
        FGrid->RefreshVisibleColumns();
    }
}

// ---- TKStringGrid: columns and rows ----------------------------------------------------------------

TKStringGrid::TKStringGrid(QWidget* parent)
    : TCustomGrid(parent), FColumns(std::make_unique<TKGridColumns>(this)),
      FActiveHeaderFont(SchemeFont(vclui::fsBold, clWhite)),
      FHeaderFont(SchemeFont(vclui::fsBold, clWindowText)), FActiveFixedFont(SchemeFont(0, clWhite)),
      FFixedFont(SchemeFont(0, clWindowText)) {
    // The grid starts with no columns and two base rows, the header and one blank row. The row
    // count is set before the fixed row, so that one row below the header remains for scrolling.
    SetBaseFixedCols(0);
    SetColCount(0);
    SetBaseRowCount(2);
    SetFixedRows(1);
    SetDefaultRowHeight(18);
}

TKStringGrid::~TKStringGrid() {
    // The editor and then the columns go first; neither may call back into a grid being destroyed.
    ReleaseEditor();
    FColumns->FGrid = nullptr;
    FColumns.reset();
}

// Tests the format alone; the payload is not looked at.
bool TKStringGrid::IsGridDrag(const QMimeData* Data) {
    return Data != nullptr && Data->hasFormat(DragFormat);
}

// The payload is the address of this grid as decimal text, which has a meaning inside this process
// only. QDrag takes over the mime data, and exec returns the chosen action once the drag has
// ended, with copy as the default.
Qt::DropAction TKStringGrid::BeginDrag() {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(DragFormat, QByteArray::number(reinterpret_cast<quintptr>(this)));
    drag->setMimeData(data);
    return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

// A column that lands at the first visible place becomes the active one. A hidden column gets
// place -1, so it changes neither the visible list nor the active column.
void TKStringGrid::ColumnAdded(TKGridColumn* Column) {
    const int32_t place = Column->FVisible ? FVisibleColumns.Add(Column) : -1;
    if (place == 0) {
        TKGridColumn* old = FActiveCol;
        FActiveCol = Column;
        ActiveColChanged(old == Column ? nullptr : old, Column);
    }
    RefreshGrid();
}

void TKStringGrid::ColumnRemoved(TKGridColumn* Column) {
    // Must come before the rebuild, which may select a cell and would then report the removed
    // column as the old active one.
    if (FActiveCol == Column) FActiveCol = nullptr;
    RefreshVisibleColumns();
    ReselectCurrent();
}

// Runs the selection logic again for the present cell, so the active column is looked up anew
// after the visible list has changed under it.
void TKStringGrid::ReselectCurrent() {
    SelectCell(BaseCol(), BaseRow());
}

void TKStringGrid::SetFixedCols(int32_t Value) {
    // The wished number is kept even when there are too few columns for it; UpdateFixedCols
    // applies as much of it as fits.
    FFixedCols = std::max(0, Value);
    RefreshVisibleColumns();
}

void TKStringGrid::UpdateFixedCols(int32_t AColCount) {
    if (ColCount() != AColCount) SetColCount(AColCount);
    // At least one column stays scrollable. A wish for 3 fixed columns with 2 visible ones gives
    // 1, and grows back to 3 once there are 4 or more.
    SetBaseFixedCols(AColCount == 0 ? 0 : std::min(FFixedCols, AColCount - 1));
}

void TKStringGrid::RefreshGrid() {
    // SetColWidths can report back through ColWidthsChanged, which copies all base widths into the
    // columns. Without the flag, setting the first width would overwrite the widths of columns not
    // yet transferred.
    FRefreshing = true;
    try {
        SetColCount(FVisibleColumns.Count());
        for (int32_t i = 0; i < FVisibleColumns.Count(); ++i)
            SetColWidths(i, FVisibleColumns[i]->FWidth);
    } catch (...) {
        FRefreshing = false;
        // The override ignored the changes made under the flag, so the base grid's own handler is
        // called directly, once for all of them.
        TCustomGrid::ColWidthsChanged();
        throw;
    }
    FRefreshing = false;
    TCustomGrid::ColWidthsChanged();
    InvalidateGrid();
}

// Rebuilds the display order from scratch: visible columns are sorted in by their grid index and
// then numbered without gaps, so 0, 3, 7 become 0, 1, 2. Hidden columns keep their old number.
// Base column count, fixed columns and widths follow from the new list.
void TKStringGrid::RefreshVisibleColumns() {
    const int32_t noted = Col();
    FVisibleColumns.Clear();
    for (int32_t i = 0; i < FColumns->Count(); ++i) {
        TKGridColumn* c = FColumns->Columns(i);
        if (c->FVisible) FVisibleColumns.Add(c);
    }
    FVisibleColumns.RefreshIndexes();
    UpdateFixedCols(FVisibleColumns.Count());
    RefreshGrid();
    // The current column is read before and after the rebuild. If it moved, for instance because
    // columns vanished, a selection is made so that the active column matches again.
    if (Col() != noted) SelectCell(BaseCol(), FEmptyRows ? 0 : 1);
}

void TKStringGrid::Loaded() {
    RefreshVisibleColumns();
}

void TKStringGrid::CheckRow(int32_t ARow) const {
    if (ARow < 0 || ARow >= RowCount()) throw EKGridError(kWrongRow);
}

void TKStringGrid::CheckCell(int32_t ACol, int32_t ARow) const {
    if (ACol < 0 || ACol >= FVisibleColumns.Count()) throw EKGridError(kWrongColumn);
    CheckRow(ARow);
}

std::string TKStringGrid::Cells(int32_t ACol, int32_t ARow) const {
    CheckCell(ACol, ARow);
    return FVisibleColumns[ACol]->GetValue(ARow);
}

void TKStringGrid::SetCells(int32_t ACol, int32_t ARow, const std::string& Value) {
    CheckCell(ACol, ARow);
    FVisibleColumns[ACol]->SetValue(ARow, Value);
}

TValueOptions TKStringGrid::CellOptions(int32_t ACol, int32_t ARow) const {
    // An empty grid answers with no options instead of throwing, unlike Cells, so callers can ask
    // about the current cell without testing first.
    if (Empty()) return {};
    CheckCell(ACol, ARow);
    return FVisibleColumns[ACol]->GetValueOptions(ARow);
}

void TKStringGrid::SetCellOptions(int32_t ACol, int32_t ARow, TValueOptions Value) {
    CheckCell(ACol, ARow);
    FVisibleColumns[ACol]->SetValueOptions(ARow, Value);
}

TValueType TKStringGrid::CellType(int32_t ACol, int32_t ARow) const {
    if (Empty()) return vtString;
    CheckCell(ACol, ARow);
    return FVisibleColumns[ACol]->GetValueType(ARow);
}

void TKStringGrid::SetCellType(int32_t ACol, int32_t ARow, TValueType Value) {
    CheckCell(ACol, ARow);
    FVisibleColumns[ACol]->SetValueType(ARow, Value);
}

void* TKStringGrid::RowData(int32_t Index) const {
    CheckRow(Index);
    return FRowData[Index];
}

void TKStringGrid::SetRowData(int32_t Index, void* Value) {
    CheckRow(Index);
    FRowData[Index] = Value;
}

int32_t TKStringGrid::RowCount() const {
    // The base grid keeps one row below the header even when there is no data, so its count cannot
    // tell no rows from one row; FEmptyRows makes that difference.
    return FEmptyRows ? 0 : BaseRowCount() - 1;
}

void TKStringGrid::SetRowCount(int32_t Value) {
    const int32_t count = RowCount();
    if (Value == count) return;
    const bool wasEmpty = FEmptyRows;
    if (Value > count)
        AddRows(Value - count);
    else
        DeleteRows(std::max(0, Value), count - 1);
    if (wasEmpty) ReselectCurrent();
}

bool TKStringGrid::MultilineCell() const {
    return !Empty() && CellOptions(Col(), Row()).Contains(voList);
}

int32_t TKStringGrid::Col() const {
    return EmptyCols() ? -1 : BaseCol();
}

void TKStringGrid::SetCol(int32_t Value) {
    if (EmptyCols()) throw EKGridError("Column list is empty");
    SetBaseCol(Value);
}

int32_t TKStringGrid::Row() const {
    return FEmptyRows ? -1 : BaseRow() - 1;
}

void TKStringGrid::SetRow(int32_t Value) {
    if (!FEmptyRows) SetBaseRow(Value + 1);
}

TGridRect TKStringGrid::Selection() const {
    TGridRect r = BaseSelection();
    // Base rows become data rows by subtracting the header; SetSelection adds it back.
    --r.Top;
    --r.Bottom;
    return r;
}

void TKStringGrid::SetSelection(const TGridRect& Value) {
    SetBaseSelection({Value.Left, Value.Top + 1, Value.Right, Value.Bottom + 1});
}

// A point on the header gives Y = -1, since the header is base row 0.
TGridCoord TKStringGrid::MouseCoord(int32_t X, int32_t Y) const {
    TGridCoord c = BaseMouseCoord(X, Y);
    --c.Y;
    return c;
}

void TKStringGrid::ClearAll() {
    HideCellButton();
    // The editor closes while its cell still exists, because ending an edit can write the text
    // back into the cell.
    if (EditorMode()) HideEditor();
    FColumns->ClearValues();
    FRowData.clear();
    FEmptyRows = true;
    SetBaseRowCount(2);
    InvalidateGrid();
}

// Index may equal the row count, which appends. The size of FRowData serves as the true row count,
// because the base grid also shows a row when there is none.
void TKStringGrid::InsertRow(int32_t Index) {
    const int32_t count = static_cast<int32_t>(FRowData.size());
    if (Index < 0 || Index > count) throw EKGridError(kWrongRow);
    FColumns->InsertEmptyRow(Index);
    FRowData.insert(FRowData.begin() + Index, nullptr);
    FEmptyRows = false;
    // The old count plus the new row plus the header: inserting into 3 rows sets the base count to
    // 5.
    SetBaseRowCount(count + 2);
    InvalidateGrid();
}

void TKStringGrid::AddRows(int32_t Count) {
    for (int32_t i = 0; i < Count; ++i)
        InsertRow(static_cast<int32_t>(FRowData.size()));
}

// Both ends are included, and a range whose end lies before its start deletes nothing. The range
// is checked before the editor is closed and before any row is removed, so a bad one changes no
// data.
void TKStringGrid::DeleteRows(int32_t Index1, int32_t Index2) {
    HideCellButton();
    const int32_t count = RowCount();
    if (Index2 >= Index1 && (Index1 < 0 || Index2 >= count)) throw EKGridError(kWrongRow);
    if (EditorMode()) HideEditor();
    for (int32_t i = Index1; i <= Index2; ++i) {
        // Index1 is used on every pass because the following rows move up: deleting 2 to 4 removes
        // whatever stands at 2 three times.
        FColumns->DeleteRow(Index1);
        FRowData.erase(FRowData.begin() + Index1);
    }
    const int32_t remaining = count - std::max(0, Index2 - Index1 + 1);
    if (remaining == 0) {
        FEmptyRows = true;
        // The base count stays at 2 with no data left, the same state ClearAll leaves behind.
        SetBaseRowCount(2);
    } else {
        FEmptyRows = false;
        SetBaseRowCount(remaining + 1);
    }
    InvalidateGrid();
}

void TKStringGrid::DeleteSelectedRows() {
    const TGridRect s = Selection();
    DeleteRows(s.Top, s.Bottom);
}

// Neither checks the rows nor repaints, so sorting can call it many times; ExchangeRows is the
// checked form. Hidden columns and the row data are swapped too, which keeps each row together.
void TKStringGrid::SwapRows(int32_t Index1, int32_t Index2) {
    for (int32_t i = 0; i < FColumns->Count(); ++i) {
        auto& values = FColumns->Columns(i)->FValues;
        std::swap(values[Index1], values[Index2]);
    }
    std::swap(FRowData[Index1], FRowData[Index2]);
}

void TKStringGrid::ExchangeRows(int32_t Index1, int32_t Index2) {
    CheckRow(Index1);
    CheckRow(Index2);
    SwapRows(Index1, Index2);
    InvalidateGrid();
}

void TKStringGrid::MoveRow(int32_t FromIndex, int32_t ToIndex) {
    if (FromIndex == ToIndex) return;
    CheckRow(FromIndex);
    CheckRow(ToIndex);
    // Either way the row lands at ToIndex.
    BaseMoveRow(FromIndex + 1, ToIndex + 1);
}

void TKStringGrid::RowMoved(int32_t FromIndex, int32_t ToIndex) {
    TCustomGrid::RowMoved(FromIndex, ToIndex);
    const int32_t From = FromIndex - 1;
    // To is the insertion place while the old entry is still in the list. Moving base row 2 to 4
    // in a b c d gives From 1 and To 4: b is added at the end, then entry 1 goes, leaving a c d b.
    // Moving 4 to 2 inserts d at 1 and erases entry 4, leaving a d b c.
    const int32_t To = FromIndex < ToIndex ? ToIndex : ToIndex - 1;
    auto move = [From, To](auto& list) {
        // Copied before the insert, which can reallocate the list and leave a reference dangling.
        auto copy = list[From];
        list.insert(list.begin() + To, copy);
        list.erase(list.begin() + (From > To ? From + 1 : From));
    };
    for (int32_t i = 0; i < FColumns->Count(); ++i)
        move(FColumns->Columns(i)->FValues);
    move(FRowData);
    // The event names the data row the row landed on.
    if (OnRowMoved) OnRowMoved(this, From, ToIndex - 1);
    InvalidateGrid();
}

void TKStringGrid::ColumnMoved(int32_t FromIndex, int32_t ToIndex) {
    TCustomGrid::ColumnMoved(FromIndex, ToIndex);
    // The display order is updated before the event, so a handler already sees the column at its
    // new place. The order in the collection does not change.
    FVisibleColumns.Move(FromIndex, ToIndex);
    if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
    InvalidateGrid();
}

void TKStringGrid::ColWidthsChanged() {
    // While widths are pushed to the base grid, or a fixed column is being dragged, the columns
    // must not take the widths back.
    if (FRefreshing) return;
    TCustomGrid::ColWidthsChanged();
    for (int32_t i = 0; i < FVisibleColumns.Count() && i < ColCount(); ++i)
        FVisibleColumns[i]->FWidth = ColWidths(i);
}

void TKStringGrid::RowHeightsChanged() {
    TCustomGrid::RowHeightsChanged();
    // The first row, header included, whose height differs from the default gives the new default,
    // so dragging one row border sets the height for the grid rather than for that row.
    for (int32_t r = 0; r <= RowCount() && r < BaseRowCount(); ++r) {
        if (RowHeights(r) != DefaultRowHeight()) {
            SetDefaultRowHeight(RowHeights(r));
            break;
        }
    }
}

// ---- Sorting and searching -------------------------------------------------------------------------

void TKStringGrid::SetAutoSort(bool Value) {
    FAutoSort = Value;
    if (Value) Sort();
}

void TKStringGrid::Sort() {
    TKGridColumnList sorted;
    // Add orders by grid index, so the leftmost column with a sort direction is the first key and
    // those to its right break ties.
    for (int32_t i = 0; i < FVisibleColumns.Count(); ++i)
        if (FVisibleColumns[i]->FSortOrder != csNone) sorted.Add(FVisibleColumns[i]);
    FSortedColumns = &sorted;
    try {
        QuickSort(0, RowCount() - 1);
    } catch (...) {
        // The list is a local variable, so the pointer to it must be cleared on this path as well.
        // Rows swapped before the failure stay swapped, which is why the grid is repainted here
        // too.
        FSortedColumns = nullptr;
        InvalidateGrid();
        throw;
    }
    FSortedColumns = nullptr;
    InvalidateGrid();
}

// Sorts the rows from Left to Right in place, both included. Equal rows may change places, so
// their earlier order is not kept.
void TKStringGrid::QuickSort(int32_t Left, int32_t Right) {
    while (Left < Right) {
        int32_t P = (Left + Right) / 2, I = Left, J = Right;
        while (I <= J) {
            // These scans have no bound of their own; they stop because the pivot row compares as
            // equal to itself. An OnCompareRows handler must therefore give a consistent order,
            // with 0 for a row against itself.
            while (CompareRows(I, P) < 0)
                ++I;
            while (CompareRows(J, P) > 0)
                --J;
            if (I < J) {
                SwapRows(I, J);
                // The pivot is known by its row number and not by a copy of its values, so P has
                // to follow when a swap carries that row elsewhere.
                if (I == P)
                    P = J;
                else if (J == P)
                    P = I;
                ++I;
                --J;
            } else if (I == J) {
                if (I < Right)
                    ++I;
                else
                    --J;
            }
        }
        // The smaller part recursively, the larger one in the loop, so deep recursion cannot happen.
        if (J - Left < Right - I) {
            QuickSort(Left, J);
            Left = I;
        } else {
            QuickSort(I, Right);
            Right = J;
        }
    }
}

// The handler receives the default result and may replace it. It is asked only while a sort with
// at least one key column is running.
int32_t TKStringGrid::CompareRows(int32_t Index1, int32_t Index2) {
    int32_t result = DefaultCompareRows(Index1, Index2);
    if (OnCompareRows && FSortedColumns && FSortedColumns->Count() > 0)
        OnCompareRows(FSortedColumns, Index1, Index2, result);
    return result;
}

int32_t TKStringGrid::DefaultCompareRows(int32_t Index1, int32_t Index2) {
    if (!FSortedColumns) return 0;
    for (int32_t k = 0; k < FSortedColumns->Count(); ++k) {
        const TKGridColumn* c = (*FSortedColumns)[k];
        const std::string& a = c->FValues[Index1].Text;
        const std::string& b = c->FValues[Index2].Text;
        // Values are compared as text without regard to case, integer cells included, so "10"
        // comes before "9". Plain values are compared as stored, which saves building two strings
        // per comparison.
        int32_t r =
            IsPlain(a) && IsPlain(b) ? vcl::CompareText(a, b) : vcl::CompareText(ReadBack(a), ReadBack(b));
        r = r < 0 ? -1 : (r > 0 ? 1 : 0);
        if (c->FSortOrder == csDsc) r = -r;
        if (r != 0) return r;
    }
    return 0;
}

// Compares S with the key values of a row as if they were joined, and returns 0 once S is used up.
// For "SmithAn" against Smith and Anna, the first key matches and moves pos to 5; "An" then begins
// "Anna", so the answer is 0. In a descending column the sign is turned, so a positive result
// means S belongs below this row. Keys must not be empty.
int32_t TKStringGrid::CompareSearch(const std::string& S, int32_t Row, const std::vector<TKGridColumn*>& Keys,
                                    bool CaseSensitive) const {
    auto compare = [CaseSensitive](std::string_view a, std::string_view b) {
        const int r = CaseSensitive ? a.compare(b) : vcl::CompareText(a, b);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    };
    size_t pos = 0;
    for (const TKGridColumn* key : Keys) {
        if (pos >= S.size()) return 0;
        const std::string text = key->GetValue(Row);
        const std::string_view part = std::string_view(S).substr(pos);
        const std::string_view head = part.substr(0, text.size());
        int32_t r = compare(head, text);
        if (r != 0 && head.size() < text.size() &&
            compare(head, std::string_view(text).substr(0, head.size())) == 0)
            return 0; // S ends inside this key: the row begins with S
        if (r != 0) return key->FSortOrder == csDsc ? -r : r;
        pos += text.size();
    }
    // S goes on after all keys matched, so it is the greater one, and the last key's direction
    // decides on which side of the row that lies.
    if (pos < S.size()) return Keys.back()->FSortOrder == csDsc ? -1 : 1;
    return 0;
}

// Relies on the rows being sorted by the columns that carry a direction, as Sort leaves them.
// Returns -1 when there are no such columns, no rows or no match, and does not move the selection.
int32_t TKStringGrid::BinarySearch(const std::string& S, TKGridSearchOptions Options) {
    std::vector<TKGridColumn*> keys;
    for (int32_t i = 0; i < FVisibleColumns.Count(); ++i)
        if (FVisibleColumns[i]->FSortOrder != csNone) keys.push_back(FVisibleColumns[i]);
    if (keys.empty() || RowCount() == 0) return -1;
    const bool reverse = keys.front()->FSortOrder == csDsc;
    const bool caseSensitive = Options.Contains(soCaseSensitive);
    int32_t low = 0, high = RowCount() - 1;
    // Cuts the range at the current row: from there to the end when the first key ascends, from
    // the top to there when it descends.
    if (Options.Contains(soFromCurrent) && Row() >= 0) {
        if (reverse)
            high = Row();
        else
            low = Row();
    }
    auto test = [&](int32_t row) {
        std::string joined;
        for (const TKGridColumn* key : keys)
            joined += key->GetValue(row);
        return joined;
    };
    auto matches = [&](int32_t row) {
        const std::string t = test(row);
        auto same = [caseSensitive](std::string_view a, std::string_view b) {
            return caseSensitive ? a == b : vcl::SameText(a, b);
        };
        // With soExactly, S must equal the joined key values; otherwise it is enough that they
        // begin with S.
        if (Options.Contains(soExactly)) return same(S, t);
        return t.size() >= S.size() && same(std::string_view(t).substr(0, S.size()), S);
    };
    while (low != high) {
        const int32_t mid = (low + high) / 2;
        const bool after = CompareSearch(S, mid, keys, caseSensitive) > 0;
        if (!after) {
            // A row that matches stays in the range as its upper end, so the search closes in on
            // the first match. For B in A B B C, high goes from 3 to 1, row 0 then proves too
            // small, and row 1 is returned.
            high = mid;
        } else if (low != mid) {
            low = mid;
        } else {
            // Two neighbouring rows are left and S lies after the lower one. Setting low to mid
            // would change nothing and loop forever, so both rows are tested directly.
            if (matches(low)) return low;
            return matches(high) ? high : -1;
        }
    }
    return matches(low) ? low : -1;
}

// Returns the first row with this pointer. Inserted rows start with null, so searching for null
// finds the first row that was given no data.
int32_t TKStringGrid::IndexOfRowData(void* Item) const {
    for (int32_t i = 0; i < RowCount(); ++i)
        if (FRowData[i] == Item) return i;
    return -1;
}

// ---- Look ------------------------------------------------------------------------------------------

void TKStringGrid::SetActiveColColor(TColor Value) {
    FActiveColColor = Value;
    InvalidateCol(BaseCol());
}

void TKStringGrid::SetActiveRowFontColor(TColor Value) {
    FActiveRowFontColor = Value;
    InvalidateRow(BaseRow());
}

void TKStringGrid::SetHeaderFont(const TFont& Value) {
    FHeaderFont = Value;
    for (int32_t i = 0; i < FColumns->Count(); ++i)
        if (FColumns->Columns(i)->FParentHeaderFont) FColumns->Columns(i)->FHeaderFont = Value;
    InvalidateGrid();
}

void TKStringGrid::SetFont(const TFont& font) {
    TCustomGrid::SetFont(font);
    for (int32_t i = 0; i < FColumns->Count(); ++i)
        if (FColumns->Columns(i)->FParentFont) FColumns->Columns(i)->FFont = font;
}

// ---- Drawing ---------------------------------------------------------------------------------------

void TKStringGrid::DrawCell(int32_t ACol, int32_t ARow, const TRect& ARect, TGridDrawState AState) {
    if (EmptyCols() || ACol < 0 || ACol >= FVisibleColumns.Count()) return;
    TKGridColumn* C = FVisibleColumns[ACol];
    TCanvas& canvas = *Canvas();
    const bool look = FDefaultLook;
    const bool rowSelect = (Options() & goRowSelect) != 0;
    // The canvas colours are read before anything is set, because they are what the default look
    // paints with.
    const TColor canvasFont = canvas.Font().Color;
    const TColor canvasBrush = canvas.BrushColor();
    auto either = [](TColor own, TColor fallback, bool useFallback) {
        return own == clNone || useFallback ? fallback : own;
    };

    // 1. The scheme's colours, each derived from the one before when it is clNone.
    const TColor cellColor = C->Color() == clNone ? Color() : C->Color();
    const TColor cellFontColor = C->Font().Color;
    const TColor fixedFontColor = either(FFixedFont.Color, canvasFont, look);
    const TColor headerFontColor = either(C->HeaderFont().Color, canvasFont, look);
    const TColor activeFixedFontColor = either(FActiveFixedFont.Color, fixedFontColor, look);
    const TColor activeHeaderFontColor = either(FActiveHeaderFont.Color, headerFontColor, look);
    const TColor activeRowFontColor = look ? canvasFont : either(FActiveRowFontColor, cellFontColor, false);
    const TColor selectedFontColor = look ? canvasFont : either(FSelectedFontColor, cellFontColor, false);
    const TColor fixedColor = look ? canvasBrush : either(FFixedColor, cellColor, false);
    const TColor ownHeader = C->HeaderColor() != clNone ? C->HeaderColor() : FHeaderColor;
    const TColor headerColor = look ? canvasBrush : either(ownHeader, cellColor, false);
    const TColor activeFixedColor = either(FActiveFixedColor, fixedColor, look);
    const TColor activeHeaderColor = either(FActiveHeaderColor, headerColor, look);
    const TColor activeColColor = either(FActiveColColor, cellColor, look);
    const TColor activeRowColor =
        look ? (rowSelect ? canvasBrush : cellColor) : either(FActiveRowColor, cellColor, false);
    const TColor selectedColor = look ? canvasBrush : either(FSelectedColor, cellColor, false);

    TColor background;
    TFont font;
    std::string text;
    TAlignment alignment = C->Alignment();
    if (ARow == 0) { // 2. the header
        if (ACol == BaseCol()) {
            background = activeHeaderColor;
            font = FActiveHeaderFont;
            font.Color = activeHeaderFontColor;
        } else {
            background = headerColor;
            font = C->HeaderFont();
            font.Color = headerFontColor;
        }
        text = C->Caption();
        canvas.SetFont(font);
    } else { // 3. a data cell
        const int32_t r = ARow - 1;
        if (ACol < BaseFixedCols()) {
            // In a fixed column only the current row stands out; the active column and the
            // selection have no effect there.
            if (r == Row()) {
                background = activeFixedColor;
                font = FActiveFixedFont;
                font.Color = activeFixedFontColor;
            } else {
                background = fixedColor;
                font = FFixedFont;
                font.Color = fixedFontColor;
            }
        } else {
            background = cellColor;
            font = C->Font();
            // Later assignments win: the current row covers the active column's colour, and with
            // row selection the selected colour covers both.
            if (ACol == BaseCol()) background = activeColColor;
            if (r == Row()) {
                background = activeRowColor;
                font.Color = activeRowFontColor;
                if (rowSelect) {
                    background = selectedColor;
                    font.Color = selectedFontColor;
                }
            } else if (((AState & gdSelected) && !(AState & gdFocused)) ||
                       ((AState & (gdSelected | gdFocused)) && (Options() & goDrawFocusSelected))) {
                background = selectedColor;
                font.Color = selectedFontColor;
            }
        }
        canvas.SetFont(font);
        // The handler gets the colours and alignment chosen so far and may change them, so it has
        // the last word before painting. It also runs for the blank row of a grid without data.
        TKCellProperties props{font, background, alignment};
        if (OnGetCellProps) {
            OnGetCellProps(this, ACol, r, props);
            canvas.SetFont(props.Font);
        }
        background = props.Color;
        alignment = props.Alignment;
        // List cells are drawn in their stored comma form, which keeps several lines on one. In an
        // empty grid there is no value to read, and GetValue would throw.
        if (!FEmptyRows) text = C->GetValueOptions(r).Contains(voList) ? C->StoredValue(r) : C->GetValue(r);
    }

    // 4. Background and text.
    canvas.SetBrushClear(false);
    canvas.SetBrushColor(background);
    canvas.FillRect(ARect);
    const int32_t h = canvas.TextHeight(text);
    // Centres the text vertically: in an 18 pixel row, text 13 pixels high starts 2 pixels below
    // the top. At the sides a margin of 3 pixels is kept.
    const int32_t y = ARect.Top + (ARect.Height() - h) / 2;
    int32_t x = ARect.Left + 3;
    if (alignment == taRightJustify)
        x = ARect.Right - 3 - canvas.TextWidth(text);
    else if (alignment == taCenter)
        x = ARect.Left + (ARect.Width() - canvas.TextWidth(text)) / 2;
    canvas.TextRect(ARect, x, y, text);

    // 5.-7. The sort arrow, the canvas colours kept around it.
    if (ARow == 0 && C->SortOrder() != csNone) {
        const TColor keptBrush = canvas.BrushColor(), keptPen = canvas.PenColor();
        const int32_t x0 = ARect.Right - 20, y0 = ARect.Top + 10;
        canvas.SetBrushColor(background);
        // The strip under the arrow is cleared first, because a long or right-aligned caption may
        // have been drawn there.
        canvas.FillRect({x0 - 3, ARect.Top + 2, ARect.Right - 1, ARect.Bottom - 2});
        canvas.SetBrushColor(clSilver);
        canvas.SetPenColor(clBlack);
        if (C->SortOrder() == csAsc) {
            canvas.Polygon({{x0, y0}, {x0, y0 - 1}, {x0 + 4, y0 - 5}, {x0 + 8, y0 - 1}, {x0 + 8, y0}});
            canvas.SetPenColor(clWhite);
            canvas.MoveTo(x0, y0 - 1);
            canvas.LineTo(x0 + 4, y0 - 5);
        } else {
            canvas.Polygon({{x0, y0 - 5}, {x0 + 8, y0 - 5}, {x0 + 8, y0 - 4}, {x0 + 4, y0}, {x0, y0 - 4}});
            canvas.SetPenColor(clWhite);
            canvas.MoveTo(x0, y0 - 4);
            canvas.LineTo(x0 + 4, y0);
        }
        canvas.SetBrushColor(keptBrush);
        canvas.SetPenColor(keptPen);
    }

    // 8.-9. The cell button and the owner's drawing.
    if (ARow == 0) {
        if (OnDrawHeader) OnDrawHeader(this, ACol, ARect, AState);
    } else {
        // The button is placed as part of painting the current cell. Code that hides it after a
        // scroll or a selection change can thus rely on the next repaint to bring it back at the
        // right spot.
        if (NeedShowButton(ACol, ARow - 1)) UpdateCellButton(ACol, ARow - 1);
        if (OnDrawCell) OnDrawCell(this, ACol, ARow - 1, ARect, AState);
    }
}

// ---- Selection and editing -------------------------------------------------------------------------

bool TKStringGrid::SelectCell(int32_t ACol, int32_t ARow) {
    if (EmptyCols()) {
        FActiveCol = nullptr;
        return false;
    }
    bool answer = true;
    if (!FEmptyRows) {
        if (OnSelectCell) OnSelectCell(this, ACol, ARow - 1, answer);
        if (!answer) return false;
        // Both the old and the new row change colour, so both are repainted.
        InvalidateRow(BaseRow());
        InvalidateRow(ARow);
        HideCellButton();
    }
    if (ACol < 0 || ACol >= FVisibleColumns.Count()) return answer;
    TKGridColumn* column = FVisibleColumns[ACol];
    // OnActiveColChanged is thus not raised for moves up and down within one column.
    if (FActiveCol == column) return answer;
    TKGridColumn* old = FActiveCol;
    FActiveCol = column;
    ActiveColChanged(old, column);
    return answer;
}

void TKStringGrid::ActiveColChanged(TKGridColumn* OldCol, TKGridColumn* NewCol) {
    if (OldCol) InvalidateCol(FVisibleColumns.IndexOf(OldCol));
    if (NewCol) InvalidateCol(FVisibleColumns.IndexOf(NewCol));
    if (OnActiveColChanged) OnActiveColChanged(this, OldCol, NewCol);
}

std::string TKStringGrid::GetEditText(int32_t ACol, int32_t ARow) {
    // Base row 0 is the header, which has no text to edit.
    if (Empty() || ARow < 1) return "";
    std::string text = Cells(ACol, ARow - 1);
    if (OnGetEditText) OnGetEditText(this, ACol, ARow - 1, text);
    return text;
}

void TKStringGrid::SetEditText(int32_t ACol, int32_t ARow, const std::string& Value) {
    if (Empty() || ARow < 1) return;
    SetCells(ACol, ARow - 1, Value);
    // The value is stored in any case; FNoUpdateData just keeps the event silent while Escape puts
    // the old text back.
    if (!FNoUpdateData && OnSetEditText) OnSetEditText(this, ACol, ARow - 1, Value);
}

// Beyond the base grid's own conditions, the column and the cell must both be writable. A cell
// that shows a button is changed through OnButtonClick and gets no text editor.
bool TKStringGrid::CanEditShow() {
    if (!TCustomGrid::CanEditShow() || EmptyCols() || FEmptyRows) return false;
    const int32_t c = Col(), r = Row();
    if (c < 0 || c >= FVisibleColumns.Count() || FVisibleColumns[c]->ReadOnly()) return false;
    return !NeedShowButton(c, r) && !CellOptions(c, r).Contains(voReadOnly);
}

TInplaceEdit* TKStringGrid::CreateEditor() {
    return new TKSGInplaceEdit(*this);
}

TKSGInplaceEdit* TKStringGrid::InplaceEditor() const {
    // The cast holds because CreateEditor makes no other kind of editor.
    return static_cast<TKSGInplaceEdit*>(TCustomGrid::InplaceEditor());
}

void TKStringGrid::TopLeftChanged() {
    HideCellButton();
    TCustomGrid::TopLeftChanged();
}

void TKStringGrid::EditorTextChanged() {
    // Without the always-shown editor the text reaches the cell when the editing ends, so that
    // Escape can still give the stored value back.
    if (Options() & goAlwaysShowEditor) TCustomGrid::EditorTextChanged();
}

void TKStringGrid::SelChange() {
    if (OnSelChange) OnSelChange(this);
}

// ---- Cell button -----------------------------------------------------------------------------------

bool TKStringGrid::NeedShowButton(int32_t ACol, int32_t ARow) const {
    if (Empty() || ACol != Col() || ARow != Row()) return false;
    const TValueOptions o = CellOptions(ACol, ARow);
    return o.Contains(voButton) && !o.Contains(voReadOnly);
}

void TKStringGrid::UpdateCellButton(int32_t ACol, int32_t ARow) {
    if (!FCellButton) {
        // Created on first use as a child of the viewport, so it scrolls and clips with the cells
        // and Qt deletes it along with its parent.
        FCellButton = new QToolButton(viewport());
        FCellButton->setText(QString::fromUtf8("\u00B7\u00B7\u00B7"));
        TFont f;
        f.Name = "Arial";
        f.Size = 10;
        FCellButton->setFont(f.ToQFont(logicalDpiY()));
        // Clicking the button must not take the keyboard focus away from the grid.
        FCellButton->setFocusPolicy(Qt::NoFocus);
        FCellButton->setAutoRaise(false);
        connect(FCellButton, &QToolButton::clicked, this, [this] {
            try {
                // Exceptions are caught here because Qt does not support them passing out of a
                // slot into its event loop.
                CellButtonClick();
            } catch (const std::exception& e) {
                ReportHandlerError("button", e);
            }
        });
    }
    const TRect r = CellRect(ACol, ARow);
    // A square that leaves one pixel above and below. A cell 18 pixels high gets a 16 pixel button
    // and must be at least 19 wide, otherwise the button stays hidden.
    const int32_t h = r.Height() - 2;
    const int32_t w = h;
    if (r.Width() < w + 3 || h <= 0) {
        FCellButton->hide();
        return;
    }
    const QRect place(r.Right - w, r.Top + 1, w, h);
    // This runs during painting, so geometry and visibility are touched only when they differ, to
    // avoid needless repaints.
    if (FCellButton->geometry() != place) FCellButton->setGeometry(place);
    if (!FCellButton->isVisible()) FCellButton->show();
}

void TKStringGrid::HideCellButton() {
    if (FCellButton) FCellButton->hide();
}

void TKStringGrid::CellButtonClick() {
    if (OnButtonClick) OnButtonClick(this);
    // Looked up again after the handler, which may have dropped the option or removed the rows.
    if (FCellButton && !(Empty() ? false : CellOptions(Col(), Row()).Contains(voButton))) FCellButton->hide();
    InvalidateCell(BaseCol(), BaseRow());
}

// ---- Keys, mouse, menu -----------------------------------------------------------------------------

void TKStringGrid::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (Key == VK_ESCAPE && !(Shift & ssCtrl) && EditorMode() && !(Options() & goAlwaysShowEditor)) {
        // Escape writes the stored text into the editor before closing it, because closing can
        // commit what the editor holds. The flag keeps that write from being reported as an edit;
        // OnCancelEdit is raised instead.
        FNoUpdateData = true;
        try {
            const int32_t c = Col(), r = Row();
            const std::string stored = Cells(c, r);
            if (TInplaceEdit* editor = TCustomGrid::InplaceEditor()) editor->SetText(stored);
            HideEditor();
            if (OnCancelEdit) OnCancelEdit(this, c, r, Cells(c, r));
        } catch (...) {
            // Cleared on failure too, or later real edits would no longer raise OnSetEditText.
            FNoUpdateData = false;
            Key = 0;
            throw;
        }
        FNoUpdateData = false;
        Key = 0;
        return;
    }
    if (Key == VK_RETURN && (Shift & ssCtrl)) {
        Key = 0;
        return;
    }
    TCustomGrid::KeyDown(Key, Shift);
}

void TKStringGrid::KeyPress(char32_t& Key) {
    // Outside an edit, character 10 first marks the current cell as a list and then acts as Enter,
    // so the editor opens with several lines. SetCellOptions drops the mark again for an integer
    // cell.
    if (Key == 10 && !EditorMode()) {
        if (!Empty() && !NeedShowButton(Col(), Row())) {
            TValueOptions o = CellOptions(Col(), Row());
            o.Include(voList);
            SetCellOptions(Col(), Row(), o);
        }
        char32_t enter = 13;
        KeyPress(enter);
        Key = 0;
        return;
    }
    if (Key == 13 && !Empty()) {
        // Enter on a button cell acts as a click on the button, and on a read-only cell it is
        // swallowed.
        if (NeedShowButton(Col(), Row())) {
            CellButtonClick();
            Key = 0;
            return;
        }
        if (CellOptions(Col(), Row()).Contains(voReadOnly)) {
            Key = 0;
            return;
        }
    }
    TCustomGrid::KeyPress(Key);
}

int32_t TKStringGrid::HeaderBandHeight() const {
    return FixedRows() * DefaultRowHeight();
}

int32_t TKStringGrid::HeaderIndexAt(int32_t X) const {
    const int32_t last = LeftCol() + VisibleColCount();
    for (int32_t c = 0; c < ColCount() && c <= last; ++c) {
        // Skips the columns scrolled out of sight between the fixed ones and the first one shown.
        if (c >= BaseFixedCols() && c < LeftCol()) continue;
        const TRect r = BaseCellRect(c, 0);
        // The pixels at the borders belong to no header: a column from 100 to 150 answers for X
        // from 102 to 148.
        if (r.Width() > 0 && r.Left + 1 < X && X < r.Right - 1) return c;
    }
    return -1;
}

void TKStringGrid::MouseDown(Qt::MouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == Qt::LeftButton && Y >= 0 && Y < HeaderBandHeight()) {
        // MouseMove has found the pointer on the edge of a fixed column, so the press starts a
        // resize handled in this class and not by the base grid.
        if (FFixedSizeCursor) {
            ShowCursor(Qt::SplitHCursor);
            FSizingFixed = true;
            FLastMouseX = X;
            return;
        }
        if (ShownCursor() != Qt::SplitHCursor) {
            // The press on a header is only noted. It becomes a click in MouseUp, or a drag in
            // MouseMove once the pointer has gone far enough, and until then the base grid is not
            // told.
            FMDownHeaderIndex = HeaderIndexAt(X);
            FLastMouseX = X;
            if (!hasFocus()) setFocus(Qt::MouseFocusReason);
            return;
        }
    }
    if (Button == Qt::LeftButton && !Empty() && CellOptions(Col(), Row()).Contains(voReadOnly)) {
        const TGridCoord cell = MouseCoord(X, Y);
        if (cell.X == Col() && cell.Y == Row()) return;
    }
    TCustomGrid::MouseDown(Button, Shift, X, Y);
}

void TKStringGrid::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (FSizingFixed) {
        // Works from the last pointer position: a column of 80 pixels with the pointer going from
        // 200 to 206 becomes 86. Widths of zero or less are skipped.
        const int32_t width = ColWidths(FSizedFixedCol) + X - FLastMouseX;
        if (width > 0) {
            FRefreshing = true; // the column takes the width at the release
            SetColWidths(FSizedFixedCol, width);
            FRefreshing = false;
        }
        FLastMouseX = X;
        return;
    }
    if (FMDownHeaderIndex >= 0) {
        // A drag on the header becomes the base grid's drag once the pointer really moves.
        if (std::abs(X - FLastMouseX) < QApplication::startDragDistance()) return;
        // Forgetting the header keeps the release from counting as a click. The base grid then
        // gets the held-back press at its original X, followed by this move.
        FMDownHeaderIndex = -1;
        TCustomGrid::MouseDown(Qt::LeftButton, Shift, FLastMouseX, Y);
        TCustomGrid::MouseMove(Shift, X, Y);
        return;
    }
    TCustomGrid::MouseMove(Shift, X, Y);
    if (MouseButtonsDown() != Qt::NoButton || Shift != 0) return;
    FFixedSizeCursor = false;
    if (Y < 0 || Y >= HeaderBandHeight()) return;
    for (int32_t c = 0; c < BaseFixedCols(); ++c) {
        const int32_t right = BaseCellRect(c, 0).Right;
        // The edge can be grabbed from 2 pixels before it to 2 pixels after it.
        if (right - 3 < X && X < right + 3) {
            ShowCursor(Qt::SplitHCursor);
            FFixedSizeCursor = true;
            FSizedFixedCol = c;
            break;
        }
    }
}

void TKStringGrid::MouseUp(Qt::MouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (FSizingFixed) {
        FSizingFixed = false;
        // The drag ran with FRefreshing set, so this call is what finally copies the new width
        // into the column.
        ColWidthsChanged();
    } else if (FMDownHeaderIndex >= 0) {
        const int32_t index = HeaderIndexAt(X);
        // A click counts only when the button is released over the header it was pressed on.
        if (index == FMDownHeaderIndex && Y >= 0 && Y < HeaderBandHeight() &&
            index < FVisibleColumns.Count()) {
            TKGridColumn* column = FVisibleColumns[index];
            if (FAutoSort) {
                // Read before the loop resets all columns, hidden ones included. An ascending
                // column turns descending and any other state turns ascending, and that last
                // assignment is what triggers the sort.
                const TColumnSorting was = column->SortOrder();
                for (int32_t i = 0; i < FColumns->Count(); ++i)
                    FColumns->Columns(i)->SetSortOrder(csNone);
                column->SetSortOrder(was == csAsc ? csDsc : csAsc);
            }
            if (OnHeaderClick) OnHeaderClick(this, index);
            InvalidateCol(index);
            // The clicked column was cut off at the right edge, so the grid scrolls on by one
            // column.
            if (index >= LeftCol() + VisibleColCount()) SetLeftCol(LeftCol() + 1);
        }
    }
    FMDownHeaderIndex = -1;
    TCustomGrid::MouseUp(Button, Shift, X, Y);
}

void TKStringGrid::ContextPopup(QPoint screenPos, bool fromKeyboard) {
    QPoint p = screenPos;
    if (fromKeyboard) {
        // From the keyboard there is no useful pointer position, so the menu opens at the top left
        // corner of the current cell.
        const TRect r = Empty() ? BaseCellRect(BaseCol(), BaseRow()) : CellRect(Col(), Row());
        p = viewport()->mapToGlobal(QPoint(r.Left, r.Top));
    }
    if (OnContextPopup) OnContextPopup(this, p.x(), p.y());
    if (PopupMenu) PopupMenu->popup(p);
}

// ---- TKSGInplaceEdit -------------------------------------------------------------------------------

TKSGInplaceEdit::TKSGInplaceEdit(TKStringGrid& grid) : TInplaceEdit(grid) {}

TKStringGrid& TKSGInplaceEdit::Grid() const {
    return static_cast<TKStringGrid&>(TInplaceEdit::Grid());
}

// Negative arguments mean the current cell. ARow is a base row, so the header row 0 also falls
// back to the current row.
void TKSGInplaceEdit::UpdateStyle(int32_t ACol, int32_t ARow) {
    TKStringGrid& g = Grid();
    const int32_t c = ACol < 0 ? g.Col() : ACol;
    const int32_t r = ARow - 1 < 0 ? g.Row() : ARow - 1;
    const bool multi = !g.Empty() && c >= 0 && r >= 0 && g.CellOptions(c, r).Contains(voList);
    SetWantReturns(multi);
    setVerticalScrollBarPolicy(multi ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setFrameShape(multi ? QFrame::Box : QFrame::NoFrame);
}

void TKSGInplaceEdit::Showing() {
    UpdateStyle(-1, -1);
    selectAll();
}

void TKSGInplaceEdit::BoundsChanged() {
    TKStringGrid& g = Grid();
    if (!g.ActiveCol()) return;
    if (g.MultilineCell()) {
        QRect r = geometry();
        // A multi-line editor grows to 100 pixels, and moves up by the growth if it would pass the
        // bottom of the grid. At top 180 with height 18 the growth is 82; the top goes to 98, and
        // the lower edge stays at 198 where the cell ends.
        const int growth = 100 - r.height();
        r.setHeight(100);
        if (r.bottom() + 1 >= g.ClientHeight()) r.translate(0, -growth);
        setGeometry(r);
    }
    setFont(g.ActiveCol()->Font().ToQFont(logicalDpiY()));
    ensureCursorVisible();
}

void TKSGInplaceEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (Grid().MultilineCell()) {
        if (Key == VK_RETURN) {
            // Neither form of Return reaches the inherited handler in a list cell; KeyPress
            // settles what the resulting character does.
            if (!(Shift & ssCtrl)) Key = 0;
            return;
        }
        // Arrows and paging are kept from the inherited handler, so they move within the text of
        // the list cell.
        if (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN) return;
    }
    TInplaceEdit::KeyDown(Key, Shift);
}

void TKSGInplaceEdit::KeyPress(char32_t& Key) {
    TKStringGrid& g = Grid();
    if (!g.Empty() && g.CellType(g.Col(), g.Row()) == vtInteger) {
        // Integer cells take digits, backspace, Escape and the two Enter characters; anything else
        // beeps and is dropped.
        const bool passes = Key == 8 || Key == 10 || Key == 13 || Key == 27 || (Key >= '0' && Key <= '9');
        if (!passes) {
            Beep();
            Key = 0;
            return;
        }
    }
    if (g.MultilineCell()) {
        // In a list cell characters 13 and 10 trade places, so the key that normally ends an edit
        // starts a new line and the other one takes over ending it.
        if (Key == 13)
            Key = 10;
        else if (Key == 10)
            Key = 13;
    }
    TInplaceEdit::KeyPress(Key);
}

void TKSGInplaceEdit::Beep() {
    MessageBeep();
}

void TKSGInplaceEdit::CheckSelChange() {
    const QTextCursor cursor = textCursor();
    const int32_t length = cursor.selectionEnd() - cursor.selectionStart();
    // Only the length is compared, so a cursor moving without a selection raises no event.
    if (length != FMSelLength) {
        FMSelLength = length;
        Grid().SelChange();
    }
}
