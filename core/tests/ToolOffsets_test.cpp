/*
 * Checks the tool list and its offsets file by saving lists, loading them into other lists and
 * looking at the raw keys on disk. Helper functions build tools whose values follow from their
 * number, so a mixed-up tool or field shows at once. A load depends on whether the list may change
 * its count: a free list takes the size of the file, while a fixed one keeps its own and fills the
 * gaps with defaults. The remaining tests cover what a save does to tiny values, the separator and
 * files it must refuse.
 */
#include "core/ToolOffsets.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/GeneralUtils.h"
#include "core/WorkOffsets.h"
#include "core/tests/support/ListFilesSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

// Opens the file anew and returns the raw string, so a test sees what was written and not what the
// list makes of it. The fallback text tells an absent key from an empty one.
std::string OnDisk(const fs::path& file, const char* section, const char* key) {
    vcl::TIniFile ini(file.string());
    return ini.ReadString(section, key, "<missing>");
}

// Tool n of a list saved by this test: length 40 + n, diameter n, type by position, and distinct
// real and virtual length offsets.
void Fill(TToolOffsets& tools, int32_t count) {
    tools.SetCount(count);
    for (int32_t n = 1; n <= count; ++n) {
        TToolData* t = tools.GetItemData(n);
        // Tool 1 gets -101.25 and -201.5. Quarters and halves are exact in binary, so the round
        // trip can be compared with EXPECT_EQ.
        t->ZOffsetReal = -100 - n - 0.25;
        t->ZOffsetVR = -200 - n - 0.5;
        t->SetLength(40 + n);
        t->SetDiameter(n);
        t->SetFluteLength(10 + n);
        t->SetToolType(static_cast<TCutterTypes>(n % TCutterTypesCount));
        t->SetDescription("Tool " + std::to_string(n));
        // Not zero, because a zero angle in the file is replaced by a calculated one on loading.
        t->SetAngle(n == 1 ? 0.5 : 90);
    }
}

fs::path SavedFile(int32_t tools, int32_t current = 1) {
    const fs::path file = cvtest::MakeTempDir() / "AllOffsets.MOF";
    TToolOffsets list;
    Fill(list, tools);
    list.SetCurrentIndex(current);
    // EXPECT and not ASSERT, since a function that returns a value cannot use the ASSERT macros.
    EXPECT_TRUE(list.SaveTo(file.string(), "TOOLS"));
    return file;
}

// What a tool gets when the file holds other tools but not this one. The angle is the cone
// calculated from diameter 6 and flute length 35.
void ExpectReadDefaults(const TToolData& t) {
    EXPECT_EQ(t.ZOffsetReal, 0);
    EXPECT_EQ(t.ZOffsetVR, 0);
    EXPECT_EQ(t.Length(), 50);
    EXPECT_EQ(t.Diameter(), 6);
    EXPECT_EQ(t.FluteLength(), 35);
    EXPECT_EQ(t.ToolType(), ctBallNose);
    EXPECT_EQ(t.Description(), "");
    EXPECT_DOUBLE_EQ(t.ToolAngle(), 9.798);
}

// What a tool gets when the file yields no tool at all. The flute length of 40 and the description
// set it apart from the read defaults.
void ExpectDefaultTool(const TToolData& t) {
    EXPECT_EQ(t.ZOffsetReal, 0);
    EXPECT_EQ(t.ZOffsetVR, 0);
    EXPECT_EQ(t.Length(), 50);
    EXPECT_EQ(t.Diameter(), 6);
    EXPECT_EQ(t.FluteLength(), 40);
    EXPECT_EQ(t.ToolType(), ctBallNose);
    EXPECT_EQ(t.Description(), "6mm Ball Nose (Default)");
}

// ---- The list -------------------------------------------------------------------------------------

TEST(ToolOffsets, RemovalsLeaveTheCurrentPositionAndReadersFallBack) {
    TToolOffsets tools;
    Fill(tools, 4);
    tools.SetCurrentIndex(4);
    // Removes the current tool; the calls with 0 and 9 are out of range and do nothing. The
    // current index stays at 4 with three tools left, so CurrentData falls back to the first tool,
    // while GetItemData with a number too high gives the last.
    tools.DestroyItem(4);
    tools.DestroyItem(0);
    tools.DestroyItem(9);
    EXPECT_EQ(tools.Count(), 3);
    EXPECT_EQ(tools.CurrentIndex(), 4);
    EXPECT_EQ(tools.CurrentData(), tools.GetItemData(1));
    EXPECT_EQ(tools.GetItemData(99), tools.GetItemData(3));

    // Blanks the tools but keeps their count.
    tools.ClearEntries();
    EXPECT_EQ(tools.Count(), 3);
    EXPECT_EQ(tools.GetItemData(2)->ToolAngle(), 30);
    EXPECT_EQ(tools.GetItemData(2)->ToolType(), ctUnknown);
    EXPECT_EQ(tools.GetItemData(2)->Length(), 0);
}

// ---- The offsets file -----------------------------------------------------------------------------

TEST(ToolOffsets, ToolsWithBothLengthOffsetsAndTheCurrentToolRoundTrip) {
    const fs::path file = SavedFile(3, 3);
    EXPECT_EQ(OnDisk(file, "MILL_TOOLS_CURRENT", "CURRENT_ACTIVE"), "3");
    const std::string text = cvtest::FileLines(file);
    // Eight keys per tool, each with the tool's number in front, in this order. The current tool
    // is stored in a section of its own.
    EXPECT_NE(text.find("[MILL_TOOLS]\n1_ZOFFSETVR=-201.5\n1_ZOFFSETREAL=-101.25\n1_LENGTH=41\n1_DIAMETER=1\n"
                        "1_FLUTELENGTH=11\n1_TOOLTYPE=1\n1_DESCRIPTION=Tool 1\n1_TOOLANGLE=0.5\n2_ZOFFSETVR"),
              std::string::npos)
        << text;

    TToolOffsets loaded;
    // Selects which of the two length offsets ZOffset returns; both are loaded either way.
    loaded.SetVROffsets(true);
    loaded.LoadFrom(file.string(), "TOOLS", true);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.CurrentIndex(), 3);
    for (int32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const TToolData* t = loaded.GetItemData(n);
        EXPECT_EQ(t->ZOffsetReal, -100 - n - 0.25);
        EXPECT_EQ(t->ZOffset(), -200 - n - 0.5); // the virtual value in virtual mode
        EXPECT_EQ(t->Length(), 40 + n);
        EXPECT_EQ(t->Diameter(), n);
        EXPECT_EQ(t->FluteLength(), 10 + n);
        EXPECT_EQ(t->ToolType(), n % TCutterTypesCount);
        EXPECT_EQ(t->Description(), "Tool " + std::to_string(n));
    }
    EXPECT_EQ(loaded.GetItemData(1)->ToolAngle(), 0.5);

    // Without ReadActive the position stays as it was (clamped to the new count).
    TToolOffsets library;
    Fill(library, 6);
    library.SetCurrentIndex(2);
    library.LoadFrom(file.string(), "TOOLS", false);
    EXPECT_EQ(library.CurrentIndex(), 2);
    library.SetCurrentIndex(6);
    library.LoadFrom(file.string(), "TOOLS", false);
    EXPECT_EQ(library.CurrentIndex(), 3);
}

TEST(ToolOffsets, OddKeysAnglesAndOutOfRangeTypes) {
    TToolOffsets tools;
    tools.LoadFrom((cvtest::FixtureDir() / "offsets" / "Odd.MOF").string(), "TOOLS", true);
    // The count comes from the number of keys, 17 / 8 = 2 with one left over.
    ASSERT_EQ(tools.Count(), 2); // 17 keys: the stray one is ignored
    EXPECT_EQ(tools.CurrentIndex(), 2);
    EXPECT_EQ(tools.GetItemData(1)->ToolType(), ctUnknown);
    EXPECT_EQ(tools.GetItemData(2)->ToolType(), ctUnknown);
    // Angle 0 in the file: the cone from the flute's end to the radius.
    EXPECT_EQ(tools.GetItemData(1)->ToolAngle(), 180); // diameter 10, flute length 0
    EXPECT_DOUBLE_EQ(tools.GetItemData(2)->ToolAngle(), 8.578);
    // Twice the arctangent of 3 / 35, in degrees, rounded to three decimals.
    EXPECT_DOUBLE_EQ(TToolOffsets::ConeAngle(6, 35), 9.798);

    // The type is saved as a valid ordinal.
    const fs::path copy = cvtest::MakeTempDir() / "copy.MOF";
    ASSERT_TRUE(tools.SaveTo(copy.string(), "TOOLS"));
    EXPECT_EQ(OnDisk(copy, "MILL_TOOLS", "1_TOOLTYPE"), "10");
}

// With ten tools in the file the list takes the first six; with two it takes those and gives the
// other four read defaults. The flag must still be false afterwards, or a later load could resize
// the list.
TEST(ToolOffsets, AFixedListReadsItsOwnCount) {
    struct Case {
        int32_t inFile;
        int32_t fromFile;
    } cases[] = {{10, 6}, {2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inFile);
        const fs::path file = SavedFile(c.inFile);
        TToolOffsets tools;
        tools.SetCount(6);
        tools.AllowCountChange = false;
        tools.LoadFrom(file.string(), "TOOLS", true);
        ASSERT_EQ(tools.Count(), 6);
        EXPECT_FALSE(tools.AllowCountChange);
        for (int32_t n = 1; n <= c.fromFile; ++n)
            EXPECT_EQ(tools.GetItemData(n)->Length(), 40 + n);
        for (int32_t n = c.fromFile + 1; n <= 6; ++n)
            ExpectReadDefaults(*tools.GetItemData(n));
    }
}

TEST(ToolOffsets, AMissingFileOrShortSectionFillsAFixedListWithDefaultTools) {
    const fs::path dir = cvtest::MakeTempDir();
    // Two keys are fewer than the eight of one tool, so the file counts as holding none, and even
    // the length 70 is not used.
    cvtest::WriteFile(dir / "short.MOF", "[MILL_TOOLS]\n1_LENGTH=70\n1_DIAMETER=3\n");
    for (const char* name : {"missing.MOF", "short.MOF"}) {
        SCOPED_TRACE(name);
        const std::string file = (dir / name).string();
        TToolOffsets tools;
        Fill(tools, 6);
        tools.AllowCountChange = false;
        tools.SetCurrentIndex(4);
        // The current position 4 survives because the active tool is not read, and the file name
        // is remembered even if the file does not exist.
        tools.LoadFrom(file, "TOOLS", false);
        ASSERT_EQ(tools.Count(), 6);
        EXPECT_FALSE(tools.AllowCountChange);
        for (int32_t n = 1; n <= 6; ++n)
            ExpectDefaultTool(*tools.GetItemData(n));
        EXPECT_EQ(tools.CurrentData(), tools.GetItemData(4));
        EXPECT_EQ(tools.CurrentFile(), file);

        // A list whose count may change (the library) holds the one default tool.
        TToolOffsets library;
        Fill(library, 5);
        library.LoadFrom(file, "LIBRARY", false);
        ASSERT_EQ(library.Count(), 1);
        ExpectDefaultTool(*library.GetItemData(1));
    }
}

TEST(ToolOffsets, TinyValuesAreSavedAndKeptAsZero) {
    const fs::path file = cvtest::MakeTempDir() / "AllOffsets.MOF";
    TToolOffsets tools;
    Fill(tools, 1);
    TToolData* t = tools.GetItemData(1);
    // Magnitudes below 0.00001 are set to 0 by the save, in the file and in the list itself, so
    // memory and disk agree afterwards. The diameter sits exactly on the limit and is kept.
    t->SetFluteLength(0.000004);
    t->ZOffsetVR = -0.000009;
    t->SetDiameter(0.00001); // not below the limit
    std::vector<int32_t> changes;
    // Attached after the values are set, so it records only what the save changes: one call for
    // tool 1, although two of its values became 0.
    tools.GetItemData(1)->OnChange = [&](void*, int32_t i) { changes.push_back(i); };
    ASSERT_TRUE(tools.SaveTo(file.string(), "TOOLS"));
    EXPECT_EQ(t->FluteLength(), 0);
    EXPECT_EQ(t->ZOffsetVR, 0);
    EXPECT_EQ(t->Diameter(), 0.00001);
    EXPECT_EQ(changes, std::vector<int32_t>{1});
    EXPECT_EQ(OnDisk(file, "MILL_TOOLS", "1_FLUTELENGTH"), "0");
    EXPECT_EQ(OnDisk(file, "MILL_TOOLS", "1_ZOFFSETVR"), "0");
    EXPECT_EQ(OnDisk(file, "MILL_TOOLS", "1_DIAMETER"), "1E-5");
}

TEST(ToolOffsets, RealsAreWrittenWithADotWhateverTheUserSeparator) {
    const std::string kept = GetDecimalSeperator();
    SetDecimalSeperator(",");
    const fs::path file = cvtest::MakeTempDir() / "AllOffsets.MOF";
    TToolOffsets tools;
    Fill(tools, 1);
    tools.GetItemData(1)->SetDiameter(6.35);
    const bool saved = tools.SaveTo(file.string(), "TOOLS");
    // Restored before the ASSERT, which leaves the test on failure and would otherwise pass the
    // comma on to later tests.
    SetDecimalSeperator(kept);
    ASSERT_TRUE(saved);
    EXPECT_EQ(OnDisk(file, "MILL_TOOLS", "1_DIAMETER"), "6.35");
    EXPECT_EQ(OnDisk(file, "MILL_TOOLS", "1_ZOFFSETREAL"), "-101.25");

    // And a file written with commas reads its values.
    TToolOffsets comma;
    comma.LoadFrom((cvtest::FixtureDir() / "offsets" / "Comma.MOF").string(), "TOOLS", true);
    ASSERT_EQ(comma.Count(), 1);
    EXPECT_EQ(comma.GetItemData(1)->ZOffsetVR, -42.5);
    EXPECT_EQ(comma.GetItemData(1)->ZOffsetReal, -41.75);
    EXPECT_EQ(comma.GetItemData(1)->Diameter(), 6.35);
    EXPECT_EQ(comma.GetItemData(1)->FluteLength(), 19.05);
}

TEST(ToolOffsets, UnwritableFilesAndTheMainIniAreRefusedWithAWarning) {
    cvtest::RunningSettings settings;
    const fs::path dir = cvtest::MakeTempDir();
    const fs::path file = dir / "AllOffsets.MOF";
    cvtest::WriteFile(file, "[MILL_TOOLS]\n1_LENGTH=1\n");
    const std::string fileBefore = cvtest::FileText(file);
    const std::string mainBefore = cvtest::FileText(settings.MainIniPath());

    TToolOffsets tools;
    Fill(tools, 2);
    // A successful save would turn this into 0. Finding it unchanged at the end shows that a
    // refused save leaves the list alone.
    tools.GetItemData(2)->SetFluteLength(0.000001);
    tools.SetCurrentFile("kept.MOF");
    {
        cvtest::ReadOnlyFolder readOnly(dir);
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("You do not have permissions to write to the file:");
        EXPECT_FALSE(tools.SaveTo(file.string(), "TOOLS"));
    }
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("WARNING - Cannot save tool data to the Main INI file: ");
        // The path is upper-cased to show that the main INI file is recognised whatever the case
        // of its name.
        EXPECT_FALSE(tools.SaveTo(vcl::UpperCase(settings.MainIniPath()), "TOOLS"));
    }
    EXPECT_EQ(cvtest::FileText(file), fileBefore);
    EXPECT_EQ(cvtest::FileText(settings.MainIniPath()), mainBefore);
    EXPECT_EQ(tools.Count(), 2);
    EXPECT_EQ(tools.GetItemData(2)->FluteLength(), 0.000001);
    EXPECT_EQ(tools.CurrentFile(), "kept.MOF");
}

TEST(ToolOffsets, TheShippedSampleFillsTheSampleMachine) {
    const std::string file = (cvtest::ShippedDataDir() / "AllOffsets.MOF").string();
    // One file serves three lists; the section name passed to each load picks which one is read.
    TWorkOffsets work;
    work.LoadFrom(file, "WORKOFFSETS");
    ASSERT_EQ(work.Count(), 6);
    EXPECT_EQ(work.FindItemFromDescription("G55"), 2);
    EXPECT_NE(work.CurrentData()->XReal, work.CurrentData()->XVR);

    TToolOffsets tools; // the sample machine has 20 tool positions
    tools.SetCount(20);
    // Set after the count, so the list keeps its 20 positions, while the library below takes its 8
    // tools from the file.
    tools.AllowCountChange = false;
    tools.LoadFrom(file, "TOOLS", true);
    ASSERT_EQ(tools.Count(), 20);
    EXPECT_EQ(tools.CurrentData()->Description(), "6mm Slot Mill");
    EXPECT_EQ(tools.GetItemData(11)->ToolType(), ctTapered);
    EXPECT_NE(tools.GetItemData(3)->ZOffsetReal, tools.GetItemData(3)->ZOffsetVR);

    TToolOffsets library;
    library.LoadFrom(file, "LIBRARY", false);
    EXPECT_EQ(library.Count(), 8);
}

} // namespace
