// The view's settings file: defaults, key order, forms of stored values, camera entries and work areas.
#include "sim3d/MorvisSettings.h"

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Deletes a leftover from an earlier run and returns only the path, so each test starts with no
// file on disk. Removing a file that is not there is no error.
std::string FreshIni(const char* name) {
    const auto p = cvtest::TestRoot() / name;
    std::filesystem::remove(p);
    return p.string();
}

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the next call opens the file. Existing content is replaced.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

} // namespace

TEST(MorvisSettings, DefaultsThenTheTwelveViewKeysInTheirOrder) {
    const std::string ini = FreshIni("MorvisM.ini");
    const TMorvisViewSettings defaults = ReadMorvisViewSettings(ini);
    EXPECT_EQ(defaults, TMorvisViewSettings{});
    // Equality with a default-constructed struct would still hold if a default were changed by
    // mistake, so some values are also pinned as literals.
    EXPECT_DOUBLE_EQ(defaults.NavigationSpeed, 0.5);
    EXPECT_TRUE(defaults.NavigationPanel);
    EXPECT_EQ(defaults.AutoDatumPos, 3);
    EXPECT_EQ(defaults.TurboCount, 100);
    ASSERT_TRUE(WriteMorvisViewSettings(ini, defaults));
    vcl::TStringList lines;
    ASSERT_TRUE(lines.LoadFromFile(ini));
    const char* keys[] = {"Navigation Speed=0.5",  "Navigation Panel=1",  "AutoDatum Pos=3",
                          "AutoDatum UpperPos=1",  "AutoDatum ShiftX=0",  "AutoDatum ShiftY=0",
                          "AutoDatum ShiftZ=0",    "AutoDatum Shifted=0", "AutoDatum=0",
                          "Show Option Buttons=0", "TurboCount=100",      "AskShowPos=0"};
    // Thirteen lines are the section header plus twelve keys, so an extra key or a blank line
    // fails here. The loop below skips the header with i + 1.
    ASSERT_EQ(lines.Count(), 13);
    EXPECT_EQ(lines[0], "[Morvis]");
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(lines[i + 1], keys[i]);
    // Without a file nothing is written.
    EXPECT_FALSE(WriteMorvisViewSettings("", defaults));
}

TEST(MorvisSettings, StoredFormsReadBack) {
    const std::string ini = FreshIni("forms.ini");
    WriteText(ini,
              "[Morvis]\nTurboCount=abc\nNavigation Speed=0,75\nNavigation Panel=7\nAutoDatum ShiftX=-5\n"
              "AutoDatum Pos=x\n");
    const TMorvisViewSettings s = ReadMorvisViewSettings(ini);
    // Text that is not a number falls back to the default instead of zero: "abc" gives 100 here,
    // and "x" gives 3 for the datum position.
    EXPECT_EQ(s.TurboCount, 100);
    EXPECT_DOUBLE_EQ(s.NavigationSpeed, 0.75); // a decimal comma of an older file still reads
    // A stored flag need not be exactly 1; the 7 reads as true.
    EXPECT_TRUE(s.NavigationPanel);
    // The X shift is stored with its sign turned: -5 in the file reads as 5, and 5 is written as
    // -5 below. Reading and writing must both turn it, or a load followed by a save would flip the
    // shift.
    EXPECT_DOUBLE_EQ(s.DatumShiftX, 5);
    EXPECT_EQ(s.AutoDatumPos, 3);
    TMorvisViewSettings shifted;
    shifted.DatumShiftX = 5;
    ASSERT_TRUE(WriteMorvisViewSettings(ini, shifted));
    vcl::TMemIniFile back(ini);
    EXPECT_EQ(back.ReadString("Morvis", "AutoDatum ShiftX", ""), "-5");
}

TEST(MorvisSettings, CameraEntriesAreWrittenWholeOrDeletedWhole) {
    const std::string ini = FreshIni("cams.ini");
    TPosList vr, d3;
    LoadCameraPositions(ini, "Mill", vr, d3);
    // Loading from a missing file still fills the list with eight entries, so callers can index
    // them at once. Each entry checked here has its default: a hint made from its index, and no
    // value.
    ASSERT_EQ(vr.size(), 8u);
    EXPECT_EQ(vr[3]->Hint, "Position 3");
    EXPECT_FALSE(vr[0]->HasValue);
    vr[1]->HasValue = true;
    vr[1]->Position = {1.5f, 2, 3, 1};
    vr[1]->Direction = {0, 0, -1, 0};
    vr[1]->Up = {0, 1, 0, 0};
    vr[1]->Hint = "Door";
    d3[7]->HasValue = true; // no button shows it, it is kept all the same
    d3[7]->Position = {7, 8, 9, 1};
    ASSERT_TRUE(SaveCameraPositions(ini, "Mill", vr, d3));
    // Loading into new lists makes sure that the values checked below come from the file and not
    // from the objects just saved.
    TPosList vr2, d32;
    LoadCameraPositions(ini, "Mill", vr2, d32);
    EXPECT_TRUE(vr2[1]->HasValue);
    EXPECT_EQ(vr2[1]->Hint, "Door");
    EXPECT_FLOAT_EQ(vr2[1]->Position.X, 1.5f);
    EXPECT_FLOAT_EQ(vr2[1]->Direction.Z, -1);
    EXPECT_TRUE(d32[7]->HasValue);
    EXPECT_FLOAT_EQ(d32[7]->Position.Z, 9);
    // Cleared: all ten keys go.
    vr2[1]->HasValue = false;
    // Position and hint are still filled in on this entry, so the cleared HasValue alone decides
    // that its keys are deleted.
    ASSERT_TRUE(SaveCameraPositions(ini, "Mill", vr2, d32));
    // The file is read into memory on construction, so this object has to be created after the
    // save.
    vcl::TMemIniFile back(ini);
    for (const char* k : {"_PX", "_PY", "_PZ", "_DX", "_DY", "_DZ", "_UX", "_UY", "_UZ", "_Hint"})
        EXPECT_FALSE(back.ValueExists("Mill Camera Positions", std::string("VR_1") + k)) << k;
    // An empty machine name leaves the leading space in the section name.
    EXPECT_EQ(CameraSectionName(""), " Camera Positions");
}

TEST(MorvisSettings, WorkAreaByMachineAndRole) {
    const std::string ini = FreshIni("area.ini");
    // With nothing stored yet, the role picks the base: waMDFSlot starts with MDF and waNone with
    // no base.
    EXPECT_EQ(ReadWorkAreaSettings(ini, "Mill", waMDFSlot).BaseType, btMDF);
    EXPECT_EQ(ReadWorkAreaSettings(ini, "Mill", waNone).BaseType, btNone);
    EXPECT_DOUBLE_EQ(ReadWorkAreaSettings(ini, "Mill", waNone).BaseHeight, 10);
    ASSERT_TRUE(WriteWorkAreaSettings(ini, "Mill", {btNone, 12.5, whTopLeft}));
    const TWorkAreaSettings s = ReadWorkAreaSettings(ini, "Mill", waMDFSlot);
    // The stored btNone wins over the MDF default that the same role gave before the write.
    EXPECT_EQ(s.BaseType, btNone);
    EXPECT_DOUBLE_EQ(s.BaseHeight, 12.5);
    EXPECT_EQ(s.WorkHolder, whTopLeft);
    // A fixed T-slot table keeps its base whatever is stored.
    EXPECT_EQ(ReadWorkAreaSettings(ini, "Mill", waSlot).BaseType, btSlot);
    // No machine name: nothing read, nothing written.
    EXPECT_FALSE(WriteWorkAreaSettings(ini, "", {btMDF, 3, whTape}));
    EXPECT_EQ(ReadWorkAreaSettings(ini, "", waNone), TWorkAreaSettings{});
}
