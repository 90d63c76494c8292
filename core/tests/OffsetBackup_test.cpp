/*
 * Checks how offset lists are saved to and restored from .MOF backup files, in temporary folders.
 * The path runs from the machine name and serial to a file name, from the folder's files to a
 * listing with one entry selected, and from that entry back to the real file. The round trip then
 * writes three lists to one backup and reads them into fresh lists, while each list must stay
 * bound to its own working file.
 */
#include "core/OffsetBackup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/GeneralUtils.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file) {
    std::ofstream(file) << "[X]\n";
}

// Characters that could form a path become "_" one for one: the three in "../" give "___", so
// "../up/M" turns into "___up_M". An empty serial and the all-zero serial, in both its "/" and "_"
// spelling, add nothing, which leaves just the machine name.
TEST(OffsetBackup, FileNamesCarryTheSafeSerialAndNoPathParts) {
    struct Case {
        const char* Machine;
        const char* Serial;
        const char* Name;
    };
    for (const Case& c :
         {Case{"M", "H00000/000", "M.MOF"}, Case{"M", "H00000_000", "M.MOF"}, Case{"M", "", "M.MOF"},
          Case{"M", "H01234/005", "M_H01234_005.MOF"}, Case{"M", "H01@34/005", "M_H01_34_005.MOF"},
          Case{"../up/M", "H01234/005", "___up_M_H01234_005.MOF"}, Case{"C:\\M", "", "C__M.MOF"}})
        EXPECT_EQ(OffsetBackup::BackupFileName(c.Machine, c.Serial), c.Name) << c.Machine << " " << c.Serial;
}

// The accepted texts have an H, five digits, a slash and up to three digits. Unfilled mask places
// are dropped, so "H01234/0__" is stored as "H01234/0", and a serial that ends at the slash still
// passes.
TEST(OffsetBackup, SerialTextFollowsTheMaskUpperCased) {
    struct Case {
        const char* Typed;
        bool Ok;
        const char* Stored;
    };
    for (const Case& c :
         {Case{"h01234/005", true, "H01234/005"}, Case{"H01234/0__", true, "H01234/0"},
          Case{"H01234/", true, "H01234/"}, Case{"101234/005", false, ""}, Case{"H0123/005", false, ""},
          Case{"H01234-005", false, ""}, Case{"H01234/00A", false, ""}}) {
        // NormaliseSerial rewrites its argument in place, so it needs a string of its own. After a
        // refusal the content is not checked.
        std::string serial = c.Typed;
        EXPECT_EQ(OffsetBackup::NormaliseSerial(serial), c.Ok) << c.Typed;
        if (c.Ok) EXPECT_EQ(serial, c.Stored);
    }
}

// The folder holds four files for machine M, one of them in lower case, and one for another
// machine. Tests count on these five names, so a file added here changes the expected sizes and
// lists.
class BackupListing : public ::testing::Test {
protected:
    void SetUp() override {
        folder = cvtest::MakeTempDir("backups");
        for (const char* name :
             {"M.MOF", "m_h01234_005.mof", "M_H99999_001.MOF", "OTHER.MOF", "M_H01_34_005.MOF"})
            Touch(folder / name);
    }
    // ListBackups takes the serial in its file name form, which is why it goes through
    // SafeSerialNumber first. An empty serial is passed on as it is and stands for no serial.
    OffsetBackup::TBackupListing List(const std::string& Serial, bool All = false) {
        return OffsetBackup::ListBackups(folder.string(), "M", Serial.empty() ? "" : SafeSerialNumber(Serial),
                                         All);
    }
    fs::path folder;
};

TEST_F(BackupListing, TheMachinesBackupsWithTheSerialsOneSelected) {
    auto listing = List("H01234/005");
    EXPECT_FALSE(listing.ShowAll);
    // Names come back upper-cased and sorted by character code: "M_H01234_005" precedes
    // "M_H01_34_005" because "2" sorts before "_". OTHER.MOF is left out because it belongs to
    // another machine.
    EXPECT_EQ(listing.Names, (std::vector<std::string>{"M.MOF", "M_H01234_005.MOF", "M_H01_34_005.MOF",
                                                       "M_H99999_001.MOF"}));
    // Selected is -1 when nothing is listed, so it must be checked before it is used as an index.
    ASSERT_GE(listing.Selected, 0);
    EXPECT_EQ(listing.Names[listing.Selected], "M_H01234_005.MOF");
    // The upper-cased name leads to the real, lower-case file.
    EXPECT_EQ(
        fs::path(OffsetBackup::ResolveBackup(folder.string(), listing.Names[listing.Selected])).filename(),
        "m_h01234_005.mof");

    // "@" is stored as "_"; a lower-case serial finds the same name; no match keeps the first entry.
    listing = List("H01@34/005");
    EXPECT_EQ(listing.Names[listing.Selected], "M_H01_34_005.MOF");
    listing = List("h99999/001");
    EXPECT_EQ(listing.Names[listing.Selected], "M_H99999_001.MOF");
    listing = List("H55555/555");
    EXPECT_EQ(listing.Selected, 0);

    listing = List("", true);
    EXPECT_TRUE(listing.ShowAll);
    EXPECT_EQ(listing.Names.size(), 5u);
}

TEST_F(BackupListing, NoBackupOfTheMachineListsEveryBackupAndAnEmptyFolderNone) {
    auto listing = OffsetBackup::ListBackups(folder.string(), "NEWMACH", "", false);
    // The caller passed false, yet ShowAll comes back true because no file matched the machine.
    // The result, not the argument, tells which kind of list was made.
    EXPECT_TRUE(listing.ShowAll);
    EXPECT_EQ(listing.Names.size(), 5u);
    listing = OffsetBackup::ListBackups(cvtest::MakeTempDir("empty").string(), "M", "", false);
    EXPECT_TRUE(listing.Names.empty());
    EXPECT_EQ(listing.Selected, -1);
}

TEST(OffsetBackup, BackupKeepsEachListBoundAndRestoreReadsItBack) {
    const fs::path dir = cvtest::MakeTempDir("offsets");
    const std::string own = (dir / "MILL.MOF").string(), backup = (dir / "M.MOF").string();
    TWorkOffsets work;
    TToolOffsets tools, library;
    // Items counts from 1, so Items(2) is the last of two records. Filling the last one also
    // proves that the whole list is written, not just its start.
    work.SetCount(2);
    work.Items(2)->Description = "Vice";
    work.Items(2)->SetOffsetX(12.5);
    tools.SetCount(3);
    tools.Items(3)->SetDiameter(6);
    library.SetCount(1);
    library.Items(1)->SetDescription("Slot 6");
    for (auto* list : std::initializer_list<TOffsetData*>{&work, &tools, &library})
        list->SetCurrentFile(own);

    std::string error;
    ASSERT_TRUE(OffsetBackup::BackupOffsetsTo(backup, &work, &tools, &library, error)) << error;
    // Writing the backup must not rebind the lists to the backup file; otherwise a later save of
    // the working offsets would land there.
    EXPECT_EQ(work.CurrentFile(), own);
    EXPECT_EQ(tools.CurrentFile(), own);
    EXPECT_EQ(library.CurrentFile(), own);

    TWorkOffsets work2;
    TToolOffsets tools2, library2;
    work2.SetCurrentFile(own);
    // A missing file makes the restore return false. The same lists are then used for the real
    // restore, which must still succeed.
    EXPECT_FALSE(OffsetBackup::RestoreOffsetsFrom((dir / "GONE.MOF").string(), &work2, &tools2, &library2));
    ASSERT_TRUE(OffsetBackup::RestoreOffsetsFrom(backup, &work2, &tools2, &library2));
    // Restoring takes over the records but not the file they came from: work2 stays bound to the
    // path it was given before.
    EXPECT_EQ(work2.CurrentFile(), own);
    ASSERT_EQ(work2.Count(), 2);
    EXPECT_EQ(work2.Items(2)->Description, "Vice");
    EXPECT_DOUBLE_EQ(work2.Items(2)->OffsetX(), 12.5);
    ASSERT_EQ(tools2.Count(), 3);
    EXPECT_DOUBLE_EQ(tools2.Items(3)->Diameter(), 6);
    EXPECT_EQ(library2.Items(1)->Description(), "Slot 6");
}

TEST(OffsetBackup, AnUnwritableTargetIsReportedAndNothingWritten) {
    const fs::path dir = cvtest::MakeTempDir("locked");
    // Without the write right the folder can still be searched, but no file can be created in it.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    TWorkOffsets work;
    work.SetCount(1);
    std::string error;
    // The tool and library lists may be null; the work offsets alone are enough for the call.
    EXPECT_FALSE(OffsetBackup::BackupOffsetsTo((dir / "M.MOF").string(), &work, nullptr, nullptr, error));
    EXPECT_EQ(error, "Cannot write to: " + (dir / "M.MOF").string() + " Check permissions !");
    EXPECT_FALSE(fs::exists(dir / "M.MOF"));
    std::string target;
    const fs::path source = cvtest::MakeTempDir("src") / "M.MOF";
    Touch(source);
    // The full rights have to return before the copies below, because the last one writes into
    // this same folder.
    fs::permissions(dir, fs::perms::owner_all);
    // A copy that fails (here: no such folder) is reported as a failure.
    EXPECT_FALSE(OffsetBackup::CopyBackup(source.string(), (dir / "missing").string(), "M.MOF", target));
    EXPECT_TRUE(OffsetBackup::CopyBackup(source.string(), dir.string(), "M.MOF", target));
    // The target comes back as the full path of the copy, joined from folder and name.
    EXPECT_EQ(target, (dir / "M.MOF").string());
    EXPECT_TRUE(fs::exists(dir / "M.MOF"));
}

TEST(OffsetBackup, TheBackupFolderIsTheMakersCutvane6Folder) {
    const std::string folder = OffsetBackup::BackupFolder();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_NE(folder.find("Morvane/"), std::string::npos);
}

} // namespace
