// The typed-column string grid without input: cells and their types and options, rows, sorting,
// searching, hidden and frozen columns and the two layout stores.
#include "core/kstrgrid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/NumberText.h"
#include "platform/win/Registry.h"

namespace {

// Works on a grid that is never shown, using the same calls a program would make. Columns must be
// called before Rows, since cells are addressed by visible column and data row and an index
// outside the grid raises an error.
class TKStringGridData : public ::testing::Test {
protected:
    // Adds columns named by their captions.
    void Columns(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            TKGridColumn* c = grid.Columns().Add();
            c->SetName(n);
            c->SetCaption(n);
        }
    }
    // Fills the rows, one vector of texts per row, in display order.
    void Rows(const std::vector<std::vector<std::string>>& rows) {
        // The row count comes first because SetCells needs the rows to exist. A row vector shorter
        // than the column count leaves the remaining cells as they were.
        grid.SetRowCount(static_cast<int32_t>(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                grid.SetCells(static_cast<int32_t>(c), static_cast<int32_t>(r), rows[r][c]);
    }
    // Reads a visible column from top to bottom, so after a sort or a move the result is the
    // displayed order and can be compared in one go.
    std::vector<std::string> Column(int32_t col) {
        std::vector<std::string> texts;
        for (int32_t r = 0; r < grid.RowCount(); ++r)
            texts.push_back(grid.Cells(col, r));
        return texts;
    }

    TKStringGrid grid;
};

// The number is read from the start of the text, blanks around it ignored, up to the first
// character that doesn't fit: 7x9 gives 7. With no number at all, as in abc or an empty text, 0 is
// stored.
TEST_F(TKStringGridData, IntegerCellsKeepOnlyTheIntegerOfTheText) {
    Columns({"n"});
    Rows({{""}});
    grid.SetCellType(0, 0, vtInteger);
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"", "0"}, {" 42 ", "42"}, {"7x9", "7"}, {"-3", "-3"}, {"abc", "0"}};
    for (const auto& c : cases) {
        grid.SetCells(0, 0, c.typed);
        EXPECT_EQ(grid.Cells(0, 0), c.stored) << "typed \"" << c.typed << "\"";
    }
}

TEST_F(TKStringGridData, MultiLineTextIsStoredInCommaFormAndStaysAList) {
    Columns({"s"});
    Rows({{""}});
    grid.SetCells(0, 0, "a\r\nb c");
    // The two lines a and b c are joined with a comma, and the second is quoted because it
    // contains a space. Reading the cell turns this back into lines.
    EXPECT_EQ(grid.Columns()[0]->StoredValue(0), "a,\"b c\"");
    EXPECT_EQ(grid.Cells(0, 0), "a\r\nb c");
    EXPECT_TRUE(grid.CellOptions(0, 0).Contains(voList));
    grid.SetCells(0, 0, "x");
    EXPECT_EQ(grid.Cells(0, 0), "x");
    // One line of text doesn't undo the option: once a list, the cell stays one until its options
    // are changed.
    EXPECT_TRUE(grid.CellOptions(0, 0).Contains(voList));
}

TEST_F(TKStringGridData, IntegerCellsTakeOnlyTheReadOnlyOptionAndConvertTheirText) {
    Columns({"n"});
    Rows({{"12abc"}});
    grid.SetCellType(0, 0, vtInteger);
    // The text was there before the type, so changing the type has to convert what is stored.
    EXPECT_EQ(grid.Cells(0, 0), "12");
    grid.SetCellOptions(0, 0, {voButton});
    EXPECT_TRUE(grid.CellOptions(0, 0).Empty());
    grid.SetCellOptions(0, 0, {voReadOnly, voList});
    // For an integer cell SetCellOptions drops what doesn't apply and keeps the rest, instead of
    // refusing the whole set.
    EXPECT_EQ(grid.CellOptions(0, 0), TValueOptions({voReadOnly}));
    EXPECT_EQ(GetValType(ValOptTypeToInt({voReadOnly}, vtInteger)), vtInteger);
    // Packing itself doesn't filter: list and button both survive next to the integer type, and
    // come back as 3. The filtering is done when options are set on a cell.
    EXPECT_EQ(GetValOpt(ValOptTypeToInt({voList, voButton}, vtInteger)), 3);
}

// The name leads and the quantity breaks ties. banana and Banana count as equal without case, so
// descending quantity puts the one with 3 before the one with 1.
TEST_F(TKStringGridData, SortingIgnoresCaseBreaksTiesAndKeepsRowsTogether) {
    Columns({"name", "qty", "hidden"});
    Rows({{"cherry", "1", "h0"}, {"Banana", "1", "h1"}, {"apple", "1", "h2"}, {"banana", "3", "h3"}});
    int data[4] = {0, 1, 2, 3};
    for (int r = 0; r < 4; ++r)
        grid.SetRowData(r, &data[r]);
    // Hidden before sorting, so that the sort has to carry along cells that aren't on display.
    grid.Columns()[2]->SetVisible(false);
    grid.Columns()[1]->SetSortOrder(csDsc);
    grid.Columns()[0]->SetSortOrder(csAsc);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"apple", "banana", "Banana", "cherry"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"1", "3", "1", "1"}));
    // Row data and the hidden column's cells moved with their rows.
    EXPECT_EQ(grid.RowData(1), &data[3]);
    // The rows now run h2, h3, h1, h0. Values goes through the column itself and so still reaches
    // a hidden one.
    EXPECT_EQ(grid.Columns()[2]->Values(1), "h3");
    EXPECT_EQ(grid.Columns()[2]->Values(3), "h0");
    EXPECT_EQ(grid.IndexOfRowData(&data[2]), 0);
}

TEST_F(TKStringGridData, EmptyStateHasNoRowsAndRefusesCells) {
    Columns({"a", "b"});
    Rows({{"1", "2"}, {"3", "4"}});
    // Both ends of the range are included, so 0 to RowCount - 1 removes everything.
    grid.DeleteRows(0, grid.RowCount() - 1);
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_EQ(grid.Row(), -1);
    EXPECT_TRUE(grid.EmptyRows());
    // Header plus the one blank row that stays when there is no data, so 2 here doesn't mean that
    // a data row exists.
    EXPECT_EQ(grid.BaseRowCount(), 2);
    try {
        grid.Cells(0, 0);
        ADD_FAILURE() << "no error";
    } catch (const EKGridError& e) {
        EXPECT_STREQ(e.what(), "Wrong row index");
    }
    EXPECT_THROW(grid.Cells(2, 0), EKGridError);
    // Asking for options outside the data gives an empty set, whereas asking for the text raises
    // an error.
    EXPECT_TRUE(grid.CellOptions(0, 0).Empty());
}

TEST_F(TKStringGridData, DeleteRowsWithAnEmptyRangeOnlyResizes) {
    Columns({"a"});
    Rows({{"0"}, {"1"}, {"2"}, {"3"}, {"4"}});
    // The last row lies before the first, so nothing is deleted: 5 data rows and the header still
    // make 6 base rows.
    grid.DeleteRows(3, 2);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.BaseRowCount(), 6);
    // A proper range includes both ends: rows 1 and 2 go, and 0, 3 and 4 remain.
    grid.DeleteRows(1, 2);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"0", "3", "4"}));
}

// A column added after the rows must be filled up to the row count, or reading its cells would run
// past the end.
TEST_F(TKStringGridData, NewColumnsGetAnEmptyCellPerRow) {
    Columns({"a"});
    Rows({{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
    TKGridColumn* c = grid.Columns().Add();
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(c->Values(r), "");
        EXPECT_EQ(c->ValueType(r), vtString);
    }
    EXPECT_EQ(c->GridIndex(), 1);
}

TEST_F(TKStringGridData, HiddenColumnsKeepCellsAndComeBackToTheirPlace) {
    Columns({"a", "b", "c"});
    Rows({{"a0", "b0", "c0"}});
    grid.Columns()[1]->SetVisible(false);
    EXPECT_EQ(grid.VisibleColumns().Count(), 2);
    // Cells counts visible columns, so with b hidden index 1 means c. Code that must reach a
    // particular column whatever is hidden uses the column object instead.
    EXPECT_EQ(grid.Cells(1, 0), "c0");
    EXPECT_EQ(grid.Columns()[1]->Values(0), "b0");
    grid.Columns()[1]->SetVisible(true);
    EXPECT_EQ(grid.Cells(1, 0), "b0");
    EXPECT_EQ(grid.Cells(2, 0), "c0");
    // A tie of recorded places goes by collection order.
    grid.Columns()[2]->SetVisible(false);
    // Column c now records place 0, where a already stands. As a comes earlier in the collection
    // it stays first, and c follows at place 1, ahead of b.
    grid.Columns()[2]->SetGridIndex(0);
    grid.Columns()[2]->SetVisible(true);
    EXPECT_EQ(grid.VisibleColumns()[0]->Name(), "a");
    EXPECT_EQ(grid.VisibleColumns()[1]->Name(), "c");
}

// The frozen count is cut to one less than the visible columns and never falls below zero: 3 asked
// with 2 visible gives 1, and 3 asked with 1 or none visible gives 0.
TEST_F(TKStringGridData, FrozenColumnsLeaveOneToScroll) {
    Columns({"a", "b"});
    const struct {
        int32_t requested;
        int32_t visible;
        int32_t frozen;
    } cases[] = {{3, 2, 1}, {1, 2, 1}, {3, 1, 0}, {3, 0, 0}};
    for (const auto& c : cases) {
        grid.Columns()[0]->SetVisible(c.visible >= 1);
        grid.Columns()[1]->SetVisible(c.visible >= 2);
        grid.SetFixedCols(c.requested);
        EXPECT_EQ(grid.FixedCols(), c.frozen) << c.requested << " asked, " << c.visible << " visible";
    }
}

TEST_F(TKStringGridData, MovedRowsTakeTextsTagsAndRowDataAlong) {
    Columns({"a"});
    Rows({{"0"}, {"1"}, {"2"}, {"3"}, {"4"}});
    grid.SetCellType(0, 3, vtInteger);
    int marker = 0;
    grid.SetRowData(3, &marker);
    std::vector<std::pair<int32_t, int32_t>> moves;
    grid.OnRowMoved = [&](void*, int32_t from, int32_t to) { moves.emplace_back(from, to); };
    grid.BaseMoveRow(4, 2); // the user dragged grid row 4 (data row 3) onto grid row 2
    // Base row 4 is data row 3 and base row 2 is data row 1, so 3 moves in front of 1. The handler
    // likewise reports the move as data rows 3 and 1.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"0", "3", "1", "2", "4"}));
    EXPECT_EQ(grid.CellType(0, 1), vtInteger);
    EXPECT_EQ(grid.RowData(1), &marker);
    grid.MoveRow(0, 2); // forward moves land on the row asked for too
    // MoveRow takes data rows. The text 0 leaves the top and ends at index 2 exactly, with 1 and 2
    // on either side of it.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"3", "1", "0", "2", "4"}));
    EXPECT_EQ(moves, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {0, 2}}));
}

TEST_F(TKStringGridData, DuplicateNamesAndBadPlacesAreRefused) {
    Columns({"Tool", "Dia"});
    try {
        // Names are compared without case, so TOOL clashes with Tool. The refused name leaves the
        // old one in place.
        grid.Columns()[1]->SetName("TOOL");
        ADD_FAILURE() << "no error";
    } catch (const EKGridColumnsError& e) {
        EXPECT_STREQ(e.what(), "Column name \"TOOL\" already exists");
    }
    EXPECT_EQ(grid.Columns()[1]->Name(), "Dia");
    EXPECT_THROW(grid.Columns()[1]->SetGridIndex(-1), EKGridError);
    grid.Columns()[1]->SetVisible(false);
    grid.Columns()[0]->SetVisible(false);
    EXPECT_THROW(grid.SetCol(0), EKGridError);
    // With every column hidden there is no current column, which is reported as -1, and even
    // column 0 can't be selected.
    EXPECT_EQ(grid.Col(), -1);
}

TEST_F(TKStringGridData, BinarySearchFindsBeginningsOrExactTexts) {
    Columns({"a"});
    Rows({{"b"}, {"aa"}, {"abc"}});
    // The search relies on the sorted order, here aa, abc, b. Without options it accepts the
    // beginning of a text and ignores case, so ab finds row 1.
    grid.Columns()[0]->SetSortOrder(csAsc);
    EXPECT_EQ(grid.BinarySearch("ab", {}), 1);
    EXPECT_EQ(grid.BinarySearch("ab", {soExactly}), -1);
    EXPECT_EQ(grid.BinarySearch("ABC", {soExactly}), 1);
    EXPECT_EQ(grid.BinarySearch("ABC", {soExactly, soCaseSensitive}), -1);
    EXPECT_EQ(grid.BinarySearch("b", {}), 2);
    EXPECT_EQ(grid.BinarySearch("c", {}), -1);
}

// The search text is matched against the sort keys run together, letter then digit, so a2 means
// letter a and digit 2. Digits descend within a letter, so each step has to compare in the
// direction of the key that decides.
TEST_F(TKStringGridData, BinarySearchFollowsEachSortKeysOwnDirection) {
    Columns({"letter", "digit"});
    Rows({{"a", "1"}, {"b", "9"}, {"a", "3"}, {"a", "2"}, {"b", "1"}, {"c", "5"}});
    grid.Columns()[1]->SetSortOrder(csDsc);
    grid.Columns()[0]->SetSortOrder(csAsc);
    ASSERT_EQ(Column(0), (std::vector<std::string>{"a", "a", "a", "b", "b", "c"}));
    ASSERT_EQ(Column(1), (std::vector<std::string>{"3", "2", "1", "9", "1", "5"}));
    const struct {
        const char* s;
        int32_t row;
    } cases[] = {{"a3", 0}, {"a2", 1}, {"a1", 2}, {"b9", 3}, {"b1", 4}, {"c5", 5}, {"b", 3}, {"a4", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(grid.BinarySearch(c.s, {}), c.row) << c.s;
}

class TKStringGridLayout : public TKStringGridData {
protected:
    // Sets something different from the defaults for each kind of property that is stored. Hiding
    // Len and then moving Dia to place 0 leaves Dia, Tool on display, while the collection keeps
    // the order Tool, Dia, Len.
    void Shape() {
        Columns({"Tool", "Dia", "Len"});
        grid.Columns()[0]->SetCaption("Tool no.");
        grid.Columns()[1]->SetColor(vclui::clNone);
        grid.Columns()[2]->SetColor(vclui::clBtnFace);
        grid.Columns()[1]->SetWidth(120);
        grid.Columns()[2]->SetVisible(false);
        grid.Columns()[1]->SetGridIndex(0);
        grid.Columns()[0]->SetSortOrder(csDsc);
    }
    void ExpectShape(TKStringGrid& g) {
        ASSERT_EQ(g.Columns().Count(), 3);
        // Looked up in lower case on purpose: finding a column by name ignores case.
        const TKGridColumn* tool = g.Columns().ColumnByName("tool");
        const TKGridColumn* dia = g.Columns().ColumnByName("Dia");
        const TKGridColumn* len = g.Columns().ColumnByName("Len");
        // Stops here if a column is missing, as the checks below use the pointers. In a helper
        // this ends the helper and not the calling test.
        ASSERT_TRUE(tool && dia && len);
        EXPECT_EQ(tool->Caption(), "Tool no.");
        EXPECT_EQ(tool->SortOrder(), csDsc);
        EXPECT_EQ(dia->Color(), vclui::clNone);
        EXPECT_EQ(len->Color(), vclui::clBtnFace);
        EXPECT_EQ(dia->Width(), 120);
        EXPECT_FALSE(len->Visible());
        EXPECT_EQ(g.VisibleColumns()[0], dia);
        EXPECT_EQ(g.VisibleColumns()[1], tool);
    }
};

TEST_F(TKStringGridLayout, TextLinesRoundTripTheLayout) {
    Shape();
    vcl::TStringList lines;
    grid.Columns().SaveToStrings(lines);
    EXPECT_EQ(lines[0], "[Columns]");
    EXPECT_EQ(lines[1], "Tool");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "[Column:Tool]");
    // Tool has index 1 because Dia was moved ahead of it. The section follows the list of three
    // names and a blank line.
    EXPECT_EQ(lines[6], "Index=1");
    EXPECT_NE(lines.IndexOf("Color=536870911"), -1);
    // Colours are written as signed decimal numbers, so a system colour such as clBtnFace comes
    // out negative and has to be read back with its sign.
    EXPECT_NE(lines.IndexOf("Color=-16777201"), -1);
    TKStringGrid other;
    other.Columns().LoadFromStrings(lines, loRenew);
    ExpectShape(other);
}

// Both grids start with just Dia. loUpdate changes Dia and ignores the two unknown columns;
// loAddUpdate also creates them and ends with the full layout.
TEST_F(TKStringGridLayout, LoadOptionsDecideAboutUnknownColumns) {
    Shape();
    vcl::TStringList lines;
    grid.Columns().SaveToStrings(lines);
    TKStringGrid update, add;
    for (TKStringGrid* g : {&update, &add}) {
        TKGridColumn* c = g->Columns().Add();
        c->SetName("Dia");
        c->SetCaption("old");
    }
    update.Columns().LoadFromStrings(lines, loUpdate);
    EXPECT_EQ(update.Columns().Count(), 1);
    EXPECT_EQ(update.Columns()[0]->Width(), 120);
    add.Columns().LoadFromStrings(lines, loAddUpdate);
    EXPECT_EQ(add.Columns().Count(), 3);
    ExpectShape(add);
}

TEST_F(TKStringGridLayout, TextLinesWithBadNumbersRaiseAndLeaveTheGridUsable) {
    vcl::TStringList lines;
    // Blanks around the heading and keys in any case are accepted; what fails is a number that is
    // empty or not numeric.
    for (const char* line : {"  [columns]  ", "", "A", "[Column:A]", "width=", "INDEX=x"})
        lines.Add(line);
    EXPECT_THROW(grid.Columns().LoadFromStrings(lines, loAddUpdate), vcl::EConvertError);
    // The exception must not leave the grid locked in an update. Column A was created before the
    // bad number was met and stays.
    EXPECT_FALSE(grid.Updating());
    ASSERT_EQ(grid.Columns().Count(), 1);
    EXPECT_EQ(grid.Columns()[0]->Name(), "A");
}

TEST_F(TKStringGridLayout, RegistryRoundTripsTheLayout) {
    Shape();
    // Saved with a trailing backslash and loaded without one: both spellings have to lead to the
    // same key. Each column gets a subkey named after it.
    grid.Columns().SaveToRegistry("\\Software\\Morvane\\Grids\\Tools\\");
    win::TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Morvane\\Grids\\Tools\\Dia"));
    EXPECT_EQ(reg.ReadInteger("Index"), 0);
    EXPECT_EQ(reg.ReadInteger("Width"), 120);
    EXPECT_EQ(reg.ReadInteger("Color"), vclui::clNone);
    TKStringGrid other;
    other.Columns().LoadFromRegistry("\\Software\\Morvane\\Grids\\Tools", loRenew);
    ExpectShape(other);
    // Saving again replaces what was there.
    grid.Columns().Delete(2);
    grid.Columns().SaveToRegistry("\\Software\\Morvane\\Grids\\Tools");
    // Len was dropped from the collection, so its subkey from the first save has to be removed
    // too; otherwise a later load would bring the column back.
    EXPECT_FALSE(reg.KeyExists("\\Software\\Morvane\\Grids\\Tools\\Len"));
}

TEST_F(TKStringGridLayout, MissingRegistryKeysLoadNothingAndUnwritableKeysRaise) {
    Shape();
    grid.Columns().LoadFromRegistry("\\Software\\Nothing\\Here", loRenew);
    // loRenew empties the collection even when there is no key to read. That also lets Shape add
    // the same names again without a clash.
    EXPECT_EQ(grid.Columns().Count(), 0);
    Shape();
    // A file where the key's folder should be makes the key impossible to create.
    const std::filesystem::path root = win::TRegistry::RootFolder(win::HKEY_CURRENT_USER);
    std::filesystem::create_directories(root / "Software");
    // The temporary stream is closed at the end of the statement, so the file is in place before
    // the save is tried.
    std::ofstream(root / "Software" / "Blocked") << "x";
    try {
        grid.Columns().SaveToRegistry("\\Software\\Blocked");
        ADD_FAILURE() << "no error";
    } catch (const EKGridColumnsError& e) {
        EXPECT_STREQ(e.what(), "Can not open registry key \"\\Software\\Blocked\"");
    }
}

} // namespace
