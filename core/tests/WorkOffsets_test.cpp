/*
 * Checks the list of work offsets and its storage in an INI file shared with other lists. Offsets
 * are numbered from 1, one of them is current, and OnActiveChange reports the new index when that
 * changes. SaveTo writes the records to a section named "Mill_" plus the given name and the
 * current index to a second section ending in "_CURRENT"; LoadFrom rebuilds the list from both. A
 * refused save has to leave the file, the list and the remembered file name as they were.
 */
#include "core/WorkOffsets.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/tests/support/ListFilesSupport.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

// Reads a key through an INI object of its own, so the check does not depend on LoadFrom. The
// fallback text tells an absent key from an empty value.
std::string OnDisk(const fs::path& file, const char* section, const char* key) {
    vcl::TIniFile ini(file.string());
    return ini.ReadString(section, key, "<missing>");
}

// Names the offsets from G54 upwards: index 1 gives 53 + 1. The loop starts at 1 because
// GetItemData does.
void Fill(TWorkOffsets& work, int32_t count) {
    work.SetCount(count);
    for (int32_t n = 1; n <= count; ++n)
        work.GetItemData(n)->Description = "G" + std::to_string(53 + n);
}

// ---- Removing and finding -------------------------------------------------------------------------

TEST(WorkOffsets, TheLastOffsetStaysAndTheCurrentRecordStaysCurrent) {
    TWorkOffsets work;
    std::vector<int32_t> actives;
    work.OnActiveChange = [&](void*, int32_t i) { actives.push_back(i); };
    work.SetCount(1);
    // A list of one refuses to become empty, so the call changes nothing.
    work.DestroyItem(1);
    EXPECT_EQ(work.Count(), 1);

    Fill(work, 5);
    work.SetCurrentIndex(4);
    // Kept as a pointer to show that the same record stays current while its index moves from 4 to
    // 3.
    TWorkOffsetData* current = work.CurrentData();
    // Drops the reports caused by the setup, leaving just those of DestroyItem.
    actives.clear();
    work.DestroyItem(2);
    EXPECT_EQ(work.Count(), 4);
    EXPECT_EQ(work.CurrentIndex(), 3);
    EXPECT_EQ(work.CurrentData(), current);
    EXPECT_EQ(actives, std::vector<int32_t>{3});

    // Removing the current offset at the end makes the new last one current.
    work.SetCurrentIndex(4);
    work.DestroyItem(4);
    EXPECT_EQ(work.CurrentIndex(), 3);
    // Three offsets remain, so each of these indexes lies outside 1 to 3 and must be ignored.
    for (int32_t bad : {0, -1, 4, 99})
        work.DestroyItem(bad);
    EXPECT_EQ(work.Count(), 3);
    // Reading, unlike removing, moves a bad index to the nearest end. G55 and G58 are gone by now,
    // leaving G54, G56 and G57.
    EXPECT_EQ(work.GetItemData(0)->Description, "G54");
    EXPECT_EQ(work.GetItemData(99)->Description, "G57");
}

TEST(WorkOffsets, DescriptionsAreFoundWithoutRegardToCase) {
    TWorkOffsets work;
    Fill(work, 3);
    work.GetItemData(3)->Description = "VICE JAW LEFT";
    // The text may stand anywhere in the description, and the first match wins: "G" fits offsets 1
    // and 2 and gives 1. The result 0 means not found, and an empty search text gives it too.
    EXPECT_EQ(work.FindItemFromDescription("g55"), 2);
    EXPECT_EQ(work.FindItemFromDescription("jaw"), 3);
    EXPECT_EQ(work.FindItemFromDescription("G"), 1);
    EXPECT_EQ(work.FindItemFromDescription(""), 0);
    EXPECT_EQ(work.FindItemFromDescription("G59"), 0);
}

// ---- The offsets file -----------------------------------------------------------------------------

TEST(WorkOffsets, RealAndVirtualValuesAndTheCurrentOffsetRoundTrip) {
    const fs::path file = cvtest::MakeTempDir() / "AllOffsets.MOF";
    // A section of another list, written first to show that saving replaces only its own sections.
    cvtest::WriteFile(file, "[MILL_TOOLS]\n1_LENGTH=50\n");
    TWorkOffsets work;
    Fill(work, 3);
    TWorkOffsetData* second = work.GetItemData(2);
    second->XReal = -120.5;
    second->YReal = -80.25;
    second->ZReal = -95.125;
    second->XVR = -110.5;
    // Small enough that a fixed number of decimals would store it as 0.
    second->YVR = 1e-7;
    second->ZVR = -90;
    work.SetCurrentIndex(2);
    ASSERT_TRUE(work.SaveTo(file.string(), "WORKOFFSETS"));
    EXPECT_EQ(work.CurrentFile(), file.string());

    const std::string text = cvtest::FileLines(file);
    // Pins the order of the keys and the number format: whole numbers carry no decimals, and zeros
    // are written out.
    EXPECT_NE(text.find("[Mill_WORKOFFSETS]\n1_REALX=0\n1_REALY=0\n1_REALZ=0\n1_VRX=0\n1_VRY=0\n1_VRZ=0\n"
                        "1_DESCRIPTION=G54\n2_REALX=-120.5\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(OnDisk(file, "Mill_WORKOFFSETS_CURRENT", "CURRENT_ACTIVE"), "2");
    EXPECT_EQ(OnDisk(file, "MILL_TOOLS", "1_LENGTH"), "50"); // other lists stay

    TWorkOffsets loaded;
    std::vector<int32_t> actives;
    loaded.OnActiveChange = [&](void*, int32_t i) { actives.push_back(i); };
    loaded.LoadFrom(file.string(), "WORKOFFSETS");
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.CurrentIndex(), 2);
    // Loading reports the current offset once, with its final index, and not for each record read.
    EXPECT_EQ(actives, std::vector<int32_t>{2});
    const TWorkOffsetData* back = loaded.GetItemData(2);
    EXPECT_EQ(back->XReal, -120.5);
    EXPECT_EQ(back->YReal, -80.25);
    EXPECT_EQ(back->ZReal, -95.125);
    EXPECT_EQ(back->XVR, -110.5);
    EXPECT_EQ(back->YVR, 1e-7);
    EXPECT_EQ(back->ZVR, -90);
    EXPECT_EQ(back->Description, "G55");
    EXPECT_EQ(loaded.CurrentFile(), file.string());
}

TEST(WorkOffsets, AMissingFileOrShortSectionGivesTheDefaultOffset) {
    const fs::path dir = cvtest::MakeTempDir();
    // The section holds two of the seven keys of a record, and the current index 3 points past its
    // end.
    cvtest::WriteFile(dir / "short.MOF",
                      "[Mill_WORKOFFSETS]\n1_REALX=5\n1_REALY=6\n[Mill_WORKOFFSETS_CURRENT]\n"
                      "CURRENT_ACTIVE=3\n");
    for (const char* name : {"missing.MOF", "short.MOF"}) {
        SCOPED_TRACE(name);
        TWorkOffsets work;
        Fill(work, 4);
        work.GetItemData(1)->XReal = 9;
        work.SetCurrentFile("before.MOF");
        work.LoadFrom((dir / name).string(), "WORKOFFSETS");
        ASSERT_EQ(work.Count(), 1);
        EXPECT_EQ(work.GetItemData(1)->Description, "Default Offset");
        // Neither the 9 set in memory nor the 5 in the short file may survive in the default
        // offset.
        EXPECT_EQ(work.GetItemData(1)->XReal, 0);
        EXPECT_EQ(work.CurrentIndex(), 1);
        // A missing file leaves the remembered name alone, while one that exists takes its place
        // even when its contents fall short. The std::string makes this a comparison of text and
        // not of pointers.
        EXPECT_EQ(work.CurrentFile(),
                  name == std::string("missing.MOF") ? "before.MOF" : (dir / name).string());
    }
}

TEST(WorkOffsets, AFileWrittenWithDecimalCommasKeepsItsValues) {
    TWorkOffsets work;
    work.LoadFrom((cvtest::FixtureDir() / "offsets" / "Comma.MOF").string(), "WORKOFFSETS");
    ASSERT_EQ(work.Count(), 1);
    const TWorkOffsetData* g54 = work.GetItemData(1);
    // Reading must take the comma as the decimal mark; stopping at it would lose the fraction and
    // give -120.
    EXPECT_EQ(g54->XReal, -120.5);
    EXPECT_EQ(g54->YReal, -80.25);
    EXPECT_EQ(g54->ZReal, -95.125);
    EXPECT_EQ(g54->XVR, -110.5);
    EXPECT_EQ(g54->YVR, -70.75);
    EXPECT_EQ(g54->ZVR, -90);

    // Saved again, the values carry the "." whatever separator the user has.
    const fs::path copy = cvtest::MakeTempDir() / "copy.MOF";
    ASSERT_TRUE(work.SaveTo(copy.string(), "WORKOFFSETS"));
    // Checked as text, since a number read back could hide a comma.
    EXPECT_EQ(OnDisk(copy, "Mill_WORKOFFSETS", "1_REALX"), "-120.5");
    EXPECT_EQ(OnDisk(copy, "Mill_WORKOFFSETS", "1_VRY"), "-70.75");
}

TEST(WorkOffsets, AnUnwritableFileIsRefusedWithAWarningAndNothingIsLost) {
    const fs::path dir = cvtest::MakeTempDir();
    const fs::path file = dir / "AllOffsets.MOF";
    const std::string before = "[Mill_WORKOFFSETS]\n1_REALX=1\n";
    cvtest::WriteFile(file, before);
    TWorkOffsets work;
    Fill(work, 2);
    work.GetItemData(2)->XVR = -33.5;
    work.SetCurrentFile("kept.MOF");
    {
        cvtest::ReadOnlyFolder readOnly(dir);
        cvtest::ScriptedDialogs dialogs;
        // Expected before SaveTo runs, because the warning appears during that call.
        dialogs.Message("You do not have permissions to write to the file:");
        EXPECT_FALSE(work.SaveTo(file.string(), "WORKOFFSETS"));
    }
    EXPECT_EQ(cvtest::FileText(file), before);
    EXPECT_EQ(work.Count(), 2);
    EXPECT_EQ(work.GetItemData(2)->XVR, -33.5);
    // The name changes only when a save succeeds, so a refused file does not become the current
    // one.
    EXPECT_EQ(work.CurrentFile(), "kept.MOF");
}

TEST(WorkOffsets, TheMainIniIsRefused) {
    cvtest::RunningSettings settings;
    const std::string mainIni = settings.MainIniPath();
    const std::string before = cvtest::FileText(mainIni);
    // With an empty file the comparison at the end would prove nothing.
    ASSERT_FALSE(before.empty());
    TWorkOffsets work;
    Fill(work, 1);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("WARNING - Cannot save tool data to the Main INI file: " + mainIni);
    EXPECT_FALSE(work.SaveTo(mainIni, "WORKOFFSETS"));
    EXPECT_EQ(cvtest::FileText(mainIni), before);
}

} // namespace
