/*
 * Runs the file helpers against real files in temporary folders: cleaning paths, finding free
 * names, probing write access, listing and copying. Many paths are given with backslashes or in
 * another letter case, and the helper has to reach the real entry all the same. Tests that take
 * write rights from a folder give them back at the end. Where a message box is expected, its text
 * and answer are queued in ScriptedDialogs before the call that shows it.
 */
#include "core/FileUtils.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "core/tests/support/FileSupport.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/WinPaths.h"

namespace fs = std::filesystem;

namespace {

// The folder can still be entered and listed, but nothing can be created, renamed or removed in
// it.
constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec;
constexpr fs::perms kReadOnlyFile = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// Gives a folder back its rights when the test ends, so the test root can be removed.
struct RestoreRights {
    fs::path folder;
    ~RestoreRights() { fs::permissions(folder, fs::perms::owner_all); }
};

// Copies the list into a vector so that a whole listing is compared, and printed on failure, in
// one step.
std::vector<std::string> Items(const vcl::TStringList& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

// ---- Paths and names ------------------------------------------------------------------------------

TEST(FileUtils, ValidatePathTable) {
    // Repeated separators shrink to the first of the run, so "/\" becomes "/", but two leading
    // backslashes stay because they begin a server name. The flag only adds a missing separator at
    // the end; false does not strip one that is there. An added separator follows the path's own
    // style, with a backslash for a bare name, and an empty path stays empty.
    struct Case {
        const char* in;
        bool trailing;
        const char* out;
    } cases[] = {
        {"C:\\CNC\\\\Files", true, "C:\\CNC\\Files\\"},
        {"\\\\server\\share", true, "\\\\server\\share\\"},
        {"\\\\\\server\\\\share\\", false, "\\\\server\\share\\"},
        {"", true, ""},
        {"", false, ""},
        {"C:\\a\\", true, "C:\\a\\"},
        {"Machines", true, "Machines\\"},
        {"/tmp//x/common", true, "/tmp/x/common/"},
        {"/tmp/x/common/\\Morvane", true, "/tmp/x/common/Morvane/"},
        {"/tmp/x\\Morvane", false, "/tmp/x\\Morvane"},
    };
    for (const Case& c : cases) {
        std::string path = c.in;
        // The same rule exists as a call that edits its argument and as one that returns the
        // result; both must agree.
        ValidatePath(path, c.trailing);
        EXPECT_EQ(path, c.out) << c.in;
        EXPECT_EQ(fValidatePath(c.in, c.trailing), c.out) << c.in;
    }
}

TEST(FileUtils, ExtractFileValuesTable) {
    // The number at the end is returned and cut from the name, leading zeros included: "A1B007"
    // gives 7 and "A1B". No more than 18 digits are taken, which fits into 64 bits, so of the
    // twenty digits in the last row "12" stays with the name.
    struct Case {
        const char* in;
        int64_t number;
        const char* rest;
    } cases[] = {
        {"PART12", 12, "PART"},
        {"PART", 0, "PART"},
        {"12", 12, ""},
        {"A1B007", 7, "A1B"},
        {"X12345678901234567890", 345678901234567890, "X12"},
    };
    for (const Case& c : cases) {
        std::string name = c.in;
        EXPECT_EQ(ExtractFileValues(name), c.number) << c.in;
        EXPECT_EQ(name, c.rest) << c.in;
    }
}

TEST(FileUtils, MakeUniqueFileNameRaisesTheNumberAtTheEnd) {
    const fs::path dir = cvtest::MakeTempDir("unique");
    std::string path = dir.string() + "\\PathTestFile.txt";
    MakeUniqueFileName(path);
    EXPECT_EQ(path, (dir / "PathTestFile.txt").string()); // nothing there: as given, made real

    cvtest::WriteFile(dir / "PathTestFile.txt", "");
    cvtest::WriteFile(dir / "pathtestfile1.TXT", ""); // the same name under the case rule
    // The plain name and number 1 are both taken, the latter in other letter case, so 2 is the
    // first free one.
    path = (dir / "PathTestFile.txt").string();
    MakeUniqueFileName(path);
    EXPECT_EQ(path, (dir / "PathTestFile2.txt").string());

    // A number already in the name is raised, not followed by another: 7 becomes 8, not 71.
    cvtest::WriteFile(dir / "Backup7.mof", "");
    path = (dir / "Backup7.mof").string();
    MakeUniqueFileName(path);
    EXPECT_EQ(path, (dir / "Backup8.mof").string());

    cvtest::WriteFile(dir / "noext", "");
    path = (dir / "noext").string();
    MakeUniqueFileName(path);
    EXPECT_EQ(path, (dir / "noext1").string());
}

// ---- Write access (these hold when the tests run as root, too) ------------------------------------

TEST(FileUtils, ICanWriteToThisFileTable) {
    const fs::path dir = cvtest::MakeTempDir("write");
    cvtest::WriteFile(dir / "open/Settings.ini", "[Default Settings]\nMetric=1\n");
    cvtest::WriteFile(dir / "open/locked.ini", "x");
    fs::permissions(dir / "open/locked.ini", kReadOnlyFile);
    // The file has to be written before the folder loses its write right.
    cvtest::WriteFile(dir / "closed/kept.ini", "x");
    fs::permissions(dir / "closed", kReadOnlyFolder);
    RestoreRights restore{dir / "closed"};
    const std::string d = dir.string();
    // Rights are judged through the folder as well as the file: a missing file counts as writable
    // when its folder exists and accepts new entries. A folder in place of a file and an empty
    // name both give false.
    struct Case {
        std::string path;
        bool writable;
    } cases[] = {
        {d + "/open/Settings.ini", true},
        {d + "\\OPEN\\SETTINGS.INI", true},
        {d + "/open/new.ini", true},
        {d + "/open/locked.ini", false},
        {d + "/closed/new.ini", false},  // a missing file in a folder the user may not write
        {d + "/closed/kept.ini", false}, // replacing it needs a temporary file in its folder
        {d + "/missing/new.ini", false},
        {d + "/open", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ICanWriteToThisFile(c.path), c.writable) << c.path;
    // Probing never writes: content and time stay as they were.
    const auto stamp = fs::last_write_time(dir / "open/Settings.ini");
    EXPECT_EQ(cvtest::FileText(dir / "open/Settings.ini"), "[Default Settings]\nMetric=1\n");
    EXPECT_EQ(fs::last_write_time(dir / "open/Settings.ini"), stamp);
}

TEST(FileUtils, ICanWriteToThisPathCreatesAndRemovesATestFile) {
    const fs::path dir = cvtest::MakeTempDir("path");
    // This file already has the name one might expect for the probe, so its content shows whether
    // the probe overwrote it.
    cvtest::WriteFile(dir / "PathTestFile.txt", "mine");
    EXPECT_TRUE(ICanWriteToThisPath(dir.string()));
    EXPECT_EQ(cvtest::FileText(dir / "PathTestFile.txt"), "mine");
    // One entry means that the probe's own file is gone again and the user's file is still there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    EXPECT_FALSE(ICanWriteToThisPath((dir / "missing").string()));
    fs::create_directories(dir / "ro");
    fs::permissions(dir / "ro", kReadOnlyFolder);
    RestoreRights restore{dir / "ro"};
    EXPECT_FALSE(ICanWriteToThisPath((dir / "ro").string()));
    EXPECT_TRUE(fs::is_empty(dir / "ro"));
}

TEST(FileUtils, WarningsAboutRights) {
    const fs::path dir = cvtest::MakeTempDir("warn");
    cvtest::WriteFile(dir / "locked.ini", "x");
    fs::permissions(dir / "locked.ini", kReadOnlyFile);
    cvtest::ScriptedDialogs dialogs;
    // The file does not exist, but it could be created, so no warning is due.
    EXPECT_TRUE(SufficientRightsWarning((dir / "free.ini").string()));
    dialogs.Message("You do not have permissions to write to the file:\r" + (dir / "locked.ini").string() +
                    "\r\n\r\nRe-run the program as Administrator");
    EXPECT_FALSE(SufficientRightsWarning((dir / "locked.ini").string()));
    // Zero pending shows that the queued message really appeared; the return value alone would not
    // prove it.
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST(FileUtils, AllUsersFolderCheckWarnsOnlyWhenItCannotBeWritten) {
    const std::string common = GetFolder(fiAppDataCommon);
    // The check looks at this subfolder, so it must exist and be writable for the silent case.
    fs::create_directories(common + "/Morvane");
    cvtest::ScriptedDialogs dialogs;
    CheckApplicationCanWriteToAppPath();
    EXPECT_TRUE(dialogs.Shown().empty());

    fs::permissions(common + "/Morvane", kReadOnlyFolder);
    RestoreRights restore{common + "/Morvane"};
    // The message gives the common folder as it stands and adds the last part with backslashes.
    dialogs.Message("This application must be able to write to the directory " + common +
                    "\\Morvane\\ to be able to save configuration data. Please allow all users access to "
                    "this directory.");
    CheckApplicationCanWriteToAppPath();
}

TEST(FileUtils, OkToOverwriteAsksOnlyForAnExistingFile) {
    const fs::path dir = cvtest::MakeTempDir("over");
    cvtest::WriteFile(dir / "Part.fnc", "x");
    cvtest::ScriptedDialogs dialogs;
    EXPECT_TRUE(OkToOverwrite((dir / "new.fnc").string()));
    // The path differs from the real "Part.fnc" in case and separator, yet it must count as
    // existing, and the question repeats it as it was given.
    const std::string asked = dir.string() + "\\PART.FNC";
    dialogs.Message("The file " + asked + ", already exists.\r\rDo wish to overwrite it?", vcl::mrNo);
    EXPECT_FALSE(OkToOverwrite(asked));
    // Only a part of the text is queued here, since the full wording was checked above; the answer
    // is what matters.
    dialogs.Message("already exists", vcl::mrYes);
    EXPECT_TRUE(OkToOverwrite(asked));
}

// ---- Lists and copies -----------------------------------------------------------------------------

class FileListing : public testing::Test {
protected:
    void SetUp() override {
        dir = cvtest::MakeTempDir("files");
        cvtest::WriteFile(dir / "Progs/a.fnc", "a");
        cvtest::WriteFile(dir / "Progs/B.FNC", "b");
        cvtest::WriteFile(dir / "Progs/notes.txt", "n");
        // Two folders bear names that match *.fnc, one of them read-only, because the listing
        // forms treat them differently.
        fs::create_directories(dir / "Progs/plain.fnc");
        fs::create_directories(dir / "Progs/locked.fnc");
        fs::permissions(dir / "Progs/locked.fnc", kReadOnlyFolder);
    }
    void TearDown() override { fs::permissions(dir / "Progs/locked.fnc", fs::perms::owner_all); }
    fs::path dir;
};

TEST_F(FileListing, GetFilesFormsAndNullLists) {
    // The old entry shows that GetFiles empties the list first, while GetMoreFiles appends to it.
    vcl::TStringList list{"old"};
    const std::string mask = dir.string() + "\\PROGS\\*.FNC";
    GetFiles(&list, mask);
    // The form without a flag gives names in capitals and includes folders that match the mask.
    EXPECT_EQ(Items(list), (std::vector<std::string>{"A.FNC", "B.FNC", "LOCKED.FNC", "PLAIN.FNC"}));
    GetMoreFiles(&list, dir.string() + "/progs/*.txt");
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list[4], "NOTES.TXT");

    GetFiles(&list, dir.string() + "/Progs/*.*");
    EXPECT_EQ(list[0], ".");
    EXPECT_EQ(list[1], "..");

    // The second form leaves out plain folders (and "." and ".."), not a read-only one.
    GetFiles(&list, mask, false);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a.fnc", "B.FNC", "locked.fnc"}));
    // The flag chooses the letter case only: true gives capitals, false the names as they are on
    // disk. The entries are the same three.
    GetFiles(&list, mask, true);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"A.FNC", "B.FNC", "LOCKED.FNC"}));

    GetFiles(&list, dir.string() + "/Progs/*.xyz");
    EXPECT_EQ(list.Count(), 0);
    // A null list must simply be ignored. There is nothing to compare, so the test passes by
    // getting through these calls.
    GetFiles(nullptr, mask);
    GetMoreFiles(nullptr, mask);
    GetFiles(nullptr, mask, true);
    GetFilesKeepPath(nullptr, mask, true);
    CopyFiles(nullptr, dir.string());
}

TEST_F(FileListing, GetFilesKeepPathGivesRealFolders) {
    vcl::TStringList list;
    // The folder is asked for as "\progs", but the entries must carry its real name and slashes so
    // that they can be opened later.
    GetFilesKeepPath(&list, dir.string() + "\\progs\\*.*", false);
    const std::string folder = (dir / "Progs").string() + "/";
    EXPECT_EQ(Items(list), (std::vector<std::string>{folder + "a.fnc", folder + "B.FNC",
                                                     folder + "locked.fnc", folder + "notes.txt"}));
    // Capitals apply to the file name alone; the folder part keeps its real spelling.
    GetFilesKeepPath(&list, dir.string() + "/Progs/*.FNC", true);
    EXPECT_EQ(list[0], folder + "A.FNC");
}

TEST_F(FileListing, CopyFilesNeverOverwrites) {
    const fs::path target = dir / "Target";
    // This file stands in the way of "B.FNC" and must keep its own content.
    cvtest::WriteFile(target / "b.fnc", "theirs");
    vcl::TStringList list;
    GetFilesKeepPath(&list, dir.string() + "/Progs/*.FNC", false);
    // A source that does not exist must not stop the copying or leave an empty file behind.
    list.Add((dir / "Progs/missing.fnc").string());
    CopyFiles(&list, dir.string() + "\\TARGET");
    EXPECT_EQ(cvtest::FileText(target / "a.fnc"), "a");
    EXPECT_EQ(cvtest::FileText(target / "b.fnc"), "theirs"); // "B.FNC" is that file under the case rule
    EXPECT_FALSE(fs::exists(target / "B.FNC"));
    // Only a.fnc is added to the b.fnc already there: the folder locked.fnc and the missing source
    // are left out.
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 2);
}

TEST(FileUtils, ForceDirectoryMakesTheLastLevelOnly) {
    const fs::path dir = cvtest::MakeTempDir("force");
    fs::create_directories(dir / "Morvane");
    // The last part of the path counts as a file name, so "Offsets" is created and
    // "AllOffsets.MOF" is not.
    EXPECT_TRUE(ForceDirectory(dir.string() + "\\MORVANE\\Offsets\\AllOffsets.MOF"));
    EXPECT_TRUE(fs::is_directory(dir / "Morvane/Offsets"));
    // A folder that is already there counts as success, whatever its letter case.
    EXPECT_TRUE(ForceDirectory(dir.string() + "/morvane/offsets/x.mof"));
    // Both "one" and "two" are missing; creating just the last level cannot work, and no half-made
    // path may remain.
    EXPECT_FALSE(ForceDirectory(dir.string() + "/one/two/x.mof"));
    EXPECT_FALSE(fs::exists(dir / "one"));
}

TEST(FileUtils, FileDateOfPresentAndMissingFiles) {
    const fs::path dir = cvtest::MakeTempDir("date");
    cvtest::WriteFile(dir / "f.txt", "x");
    EXPECT_FALSE(GetFileDate((dir / "F.TXT").string()).empty());
    EXPECT_EQ(GetFileDate((dir / "none.txt").string()), "");
}

TEST(FileUtils, DiskExistsForPresentDrivesOnly) {
    // A drive is present when the folder that stands for its root exists, so it is made before
    // asking.
    fs::create_directories(win::DriveRoot('c'));
    EXPECT_TRUE(DiskExists('c'));
    EXPECT_TRUE(DiskExists('C'));
    EXPECT_FALSE(DiskExists('Q'));
    // A character that is not a letter cannot name a drive and gives false.
    EXPECT_FALSE(DiskExists('1'));
}

} // namespace
