/*
 * Checks how Windows-style paths, file masks and directory listings are mapped onto a POSIX file
 * system whose names are case-sensitive. The text conversion is tested on strings alone, while the
 * resolving and listing tests first build small trees of real files and then ask for them in
 * another spelling. Most cases sit in tables, and each failure prints the input that caused it.
 * Trees go into a temporary directory per test, except for the drive-letter test, which has to
 * write under the root itself.
 */
#include "platform/win/WinPaths.h"

#include "platform/testing/TestRoot.h"
#include "platform/win/ShellFolders.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Makes the missing parent folders first, because an ofstream creates a file but no directories.
// An existing file is cut back to the single byte.
void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Only the text changes here, so none of these paths has to exist. A drive becomes a lower-case
// folder under the root, a rooted path without a drive lands on c, and "E:part.fnc" is taken from
// the top of drive e. POSIX absolute and relative paths keep their start and only have their
// backslashes turned.
TEST(WinPaths, TextConversionTable) {
    const std::string root = win::CutvaneRoot();
    ASSERT_FALSE(root.empty());
    struct Case {
        const char* text;
        std::string posix;
    } cases[] = {
        {"C:\\Program Files\\Morvane\\", root + "/drives/c/Program Files/Morvane/"},
        {"c:/temp\\x.ini", root + "/drives/c/temp/x.ini"},
        {"D:", root + "/drives/d"},
        {"E:part.fnc", root + "/drives/e/part.fnc"},
        {"\\\\server\\share\\dir\\f.txt", root + "/network/server/share/dir/f.txt"},
        {"\\Windows\\win.ini", root + "/drives/c/Windows/win.ini"},
        {"/tmp/a\\b/c", "/tmp/a/b/c"},
        {"Machines\\Quillbed.ini", "Machines/Quillbed.ini"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::ToPosixText(c.text), c.posix) << c.text;
}

// Each component is matched against the disk on its own, so one wrong-case folder does not stop
// the next one from being found. A trailing separator survives, and "." and ".." are folded away:
// "machines\..\NAME.ini" ends at name.ini in the base.
TEST(WinPaths, ResolvesEachComponentWithoutRegardToCase) {
    const fs::path base = cvtest::MakeTempDir("resolve");
    Touch(base / "machines/Quillbed.ini");
    Touch(base / "name.ini");
    Touch(base / "Cutvane6.ini");
    fs::create_directories(base / "CNC Files/Sub");
    const std::string b = base.string();
    struct Case {
        const char* text;
        std::string real;
    } cases[] = {
        {"MACHINES\\QUILLBED.INI", b + "/machines/Quillbed.ini"},
        {"NAME.INI", b + "/name.ini"},
        {"cutvane6.INI", b + "/Cutvane6.ini"},
        {"cnc files\\SUB\\", b + "/CNC Files/Sub/"},
        // A file to be created keeps its leaf name in the resolved folders, and so does a new folder.
        {"Machines\\NEW.INI", b + "/machines/NEW.INI"},
        {"MACHINES\\New Dir\\Quillbed.ini", b + "/machines/New Dir/Quillbed.ini"},
        {"machines\\..\\NAME.ini", b + "/name.ini"},
        {".\\Machines\\.\\quillbed.ini", b + "/machines/Quillbed.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::ResolvePath(c.text, b), c.real) << c.text;
    // Without a base argument an absolute path is resolved from its own start, and an empty path
    // stays empty instead of becoming the current directory.
    EXPECT_EQ(win::ResolvePath(b + "\\MACHINES\\quillbed.ini"), b + "/machines/Quillbed.ini");
    EXPECT_EQ(win::ResolvePath(""), "");
}

TEST(WinPaths, ExactNameWinsOverOtherSpellings) {
    const fs::path base = cvtest::MakeTempDir("spell");
    // Three names that differ only in case must be able to exist side by side, so this test needs
    // a case-sensitive file system.
    Touch(base / "part.fnc");
    Touch(base / "PART.FNC");
    Touch(base / "Part.fnc");
    EXPECT_EQ(win::ResolvePath("Part.fnc", base.string()), (base / "Part.fnc").string());
    EXPECT_EQ(win::ResolvePath("part.FNC", base.string()),
              (base / "PART.FNC").string()); // first in byte order
    // Upper-case letters sort before lower-case ones, so PART.FNC comes ahead of Part.fnc and
    // part.fnc when no spelling fits exactly.
    EXPECT_EQ(win::FindEntryNoCase(base.string(), "pArT.fNc"), "PART.FNC");
    EXPECT_EQ(win::FindEntryNoCase(base.string(), "other.fnc"), "");
}

TEST(WinPaths, DriveLettersLieUnderTheRoot) {
    Touch(fs::path(win::CutvaneRoot()) / "drives/c/CNC/Prog.fnc");
    EXPECT_EQ(win::ResolvePath("C:\\cnc\\PROG.FNC"), win::CutvaneRoot() + "/drives/c/CNC/Prog.fnc");
}

// "*.*" and "PART.*" also accept a name with no dot at all, while "?" must consume exactly one
// character. "abcabd" against "*abd" makes the star try again: the first "ab" is followed by c, so
// the match has to restart at the second "ab".
TEST(WinPaths, MaskMatching) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"part.fnc", "*.FNC", true},
        {"PART.FNC", "*.fnc", true},
        {"part.fncx", "*.FNC", false},
        {"part", "*.*", true},
        {"a.b.c", "*.*", true},
        {"part", "PART.*", true},
        {"part1.fnc", "PART?.FNC", true},
        {"part.fnc", "PART?.FNC", false},
        {".", "*", true},
        {"..", "*.*", true},
        {"..", "*.FNC", false},
        {"abcabd", "*abd", true},
        {"Quillbed.ini", "QUILLBED.INI", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

// The mask applies to directories and dot files as well, and the expected order ignores case:
// a.fnc comes before B.FNC, which plain byte order would reverse.
TEST(WinPaths, ListingMatchesCaseInsensitivelyWithAttributes) {
    const fs::path base = cvtest::MakeTempDir("list");
    Touch(base / "Progs/a.fnc");
    Touch(base / "Progs/B.FNC");
    Touch(base / "Progs/c.txt");
    Touch(base / "Progs/.hidden.fnc");
    fs::create_directories(base / "Progs/sub.fnc");
    std::vector<std::string> names;
    for (const win::TFoundFile& f : win::FindFiles(base.string() + "\\PROGS\\*.FNC"))
        names.push_back(f.Name);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.fnc", "a.fnc", "B.FNC", "sub.fnc"}));

    const auto all = win::FindFiles(base.string() + "/progs/*.*");
    // Seven entries are the two dot entries, the four files and the folder sub.fnc. The index
    // checks below rely on the listing order, with the dot entries first.
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[0].Name, ".");
    EXPECT_EQ(all[0].Attr, win::faDirectory);
    EXPECT_EQ(all[1].Name, "..");
    // A leading dot in the name is what reports a file as hidden.
    EXPECT_EQ(all[2].Attr, win::faArchive | win::faHidden);
    EXPECT_EQ(all[3].Attr, win::faArchive);
    EXPECT_EQ(all.back().Attr, win::faDirectory);

    // Taking away the write permission must show up as the read-only attribute. A missing file
    // gives -1, which no combination of attribute bits can be confused with.
    fs::permissions(base / "Progs/c.txt", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(win::FileAttributes((base / "Progs/c.txt").string()), win::faArchive | win::faReadOnly);
    EXPECT_EQ(win::FileAttributes((base / "Progs/none").string()), -1);
    EXPECT_TRUE(win::FindFiles(base.string() + "/nowhere/*.*").empty());
}

} // namespace
