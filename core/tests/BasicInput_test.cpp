/*
 * Checks a TBasicInput built with a null pointer: its reading, saving and window calls give an
 * empty, zero or negative answer, while the cycle state, hilite handler and filter index are kept
 * as set. The filter tests follow one path, where CreateFilter starts a new list, AddFilter
 * appends to it, and the filter text, extension list and count must then agree. MatchExtent is
 * asked last, since its answer depends on what was put in before.
 */
#include "core/BasicInput.h"

#include "core/DOpenPicDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BasicInputBase, ABaseSourceEndsAtOnceAndDispatchesNothing) {
    TBasicInput source(nullptr);
    std::string line = "kept";
    int32_t lineNumber = 7;
    int32_t window = 3;
    EXPECT_EQ(source.GetNextLine(line, lineNumber, window), -1);
    TCNC_dataF block;
    EXPECT_FALSE(source.GetNextBlock(block));
    EXPECT_EQ(source.GetInputPos(), csBegin);
    EXPECT_EQ(source.GetLineContaining("N10"), -1);
    EXPECT_EQ(source.GetLineNumber(1), "");
    std::string fileName = "/tmp/a.fnc";
    EXPECT_FALSE(source.LoadFile(fileName));
    EXPECT_EQ(source.SaveAs(), "");
    EXPECT_FALSE(source.ShowSubProgram(0));
    EXPECT_EQ(source.GetActiveEditor(), 0);
    EXPECT_EQ(source.GetCurrentLine(), 0);
    EXPECT_FALSE(source.CanSave());
    source.ShowInput(false); // no expanded-code window: nothing happens
    source.ShowExpanded("G81 expanded");
    source.HideExpanded();

    source.SetCycleState(csRunning);
    EXPECT_EQ(source.CycleState(), csRunning);
    int32_t hilited = -1;
    // The handler writes to a local by reference, so it must not be called once this test ends.
    // Starting from -1 shows that the 12 came through the stored handler.
    source.SetOnHilite([&](void*, int32_t Line) { hilited = Line; });
    source.OnHilite()(nullptr, 12);
    EXPECT_EQ(hilited, 12);
}

TEST(BasicInputBase, OpenDialogStartsForFanucMillFiles) {
    TBasicInput source(nullptr);
    EXPECT_EQ(source.GetFilter(), "Fanuc Mill File (*.fnc)|*.fnc|All Files (*.*)|*.*");
    EXPECT_EQ(source.GetOpenDialog().DefaultExt, "fnc");
    EXPECT_EQ(source.GetOpenDialog().Title, "Open Fanuc Mill File");
    // One call must reach both the source and its dialog. Filter indexes count from 1, so 2 picks
    // "All Files".
    source.SetFilterIndex(2);
    EXPECT_EQ(source.GetFilterIndex(), 2);
    EXPECT_EQ(source.GetOpenDialog().FilterIndex, 2);
}

TEST(BasicInputFilter, CreateFilterListsEachExtensionOnce) {
    TBasicInput source(nullptr);
    // Eight kinds give three entries. iFile, iCompiled and iEdgeCAM bring fnc, xnc and sim, and
    // the other five add no fourth.
    source.CreateFilter({iNone, iFile, iCompiled, iMDI, iEditor, iBMP, iEdgeCAM, iFastFile});
    EXPECT_EQ(source.GetFilter(), "Fanuc Miller file (*.fnc)|*.FNC|"
                                  "Morvane Compiled CNC file (*.xnc)|*.XNC|"
                                  "EdgeCAM SIM file (*.sim)|*.SIM|");
    EXPECT_EQ(source.GetExtentList(), (std::vector<std::string>{"fnc", "xnc", "sim"}));
    EXPECT_EQ(source.GetFilterCount(), 3);

    // Built again from scratch, not appended.
    source.CreateFilter({iEdgeCAM});
    EXPECT_EQ(source.GetFilter(), "EdgeCAM SIM file (*.sim)|*.SIM|");
    EXPECT_EQ(source.GetExtentList(), (std::vector<std::string>{"sim"}));
    EXPECT_EQ(source.GetFilterCount(), 1);
}

TEST(BasicInputFilter, AddFilterAppendsUtilityEntriesWithTheirIndex) {
    TBasicInput source(nullptr);
    source.CreateFilter({iFile, iCompiled});
    const std::string before = source.GetFilter();

    // A description without extensions is refused with index 0, and the text and count stay as
    // they were.
    EXPECT_EQ(source.AddFilter("Nothing file", {}), 0);
    EXPECT_EQ(source.GetFilter(), before);
    EXPECT_EQ(source.GetFilterCount(), 2);

    // The result is the new entry's index counted from 1: two entries exist, so this is 3 and the
    // next is 4.
    EXPECT_EQ(source.AddFilter("Drawing file", {"Dxf", "dwg"}), 3);
    EXPECT_EQ(source.AddFilter("Any file", {"*"}), 4);
    // "Dxf" is lowered in the label and raised in the mask, but the extension list keeps its
    // spelling.
    EXPECT_EQ(source.GetFilter(), before + "Drawing file (*.dxf;*.dwg)|*.DXF;*.DWG|Any file (*.*)|*.*|");
    EXPECT_EQ(source.GetExtentList(), (std::vector<std::string>{"fnc", "xnc", "Dxf", "dwg", "*"}));
    EXPECT_TRUE(source.InExtentList("DXF"));
    EXPECT_FALSE(source.InExtentList("gbr"));
}

TEST(BasicInputFilter, MatchExtentRefusesOnlyOtherSourcesTypes) {
    TBasicInput source(nullptr);
    source.CreateFilter({iFile, iCompiled, iEdgeCAM});
    // A match needs the leading dot and ignores case. ".FNC" is listed too, yet refused because it
    // equals the second argument.
    struct {
        const char* Extent;
        bool Match;
    } const cases[] = {
        {".XNC", true}, {".xnc", true}, {".Sim", true},  {".FNC", false},
        {"", false},    {"XNC", false}, {".TXT", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(source.MatchExtent(c.Extent, "fnc"), c.Match) << c.Extent;

    TBasicInput empty(nullptr);
    EXPECT_FALSE(empty.MatchExtent(".XNC", "fnc"));
}

TEST(BasicInputFilter, FilterAndExtensionsCarryOverToAnotherSource) {
    TBasicInput oldSource(nullptr);
    oldSource.CreateFilter({iFile, iCompiled});
    TBasicInput newSource(nullptr);
    // Text and extensions are separate settings, so both are carried over.
    newSource.SetFilter(oldSource.GetFilter());
    newSource.SetExtentList(oldSource.GetExtentList());
    EXPECT_EQ(newSource.GetFilter(), oldSource.GetFilter());
    EXPECT_TRUE(newSource.MatchExtent(".XNC", "fnc"));
}

} // namespace
