/*
 * Tests the user-directory helpers directly, without opening a window. Tests that touch files
 * build their own temporary folders, write small inputs there, call one helper and compare the
 * result or the bytes on disk. Inputs use other letter cases than the names asked for, so lookups
 * that depend on case would fail here.
 */
#include "tools/netroster/UserDirectory.h"

#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace netroster;

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(UserDirectory, DoubledBackslashesBecomeOne) {
    struct Case {
        const char* In;
        const char* Out;
    };
    // Backslashes are halved pair by pair and the result is not scanned again: the four before
    // "server" become two, not one. Single backslashes and forward slashes stay.
    for (const Case& c : {Case{"c:\\\\prog\\\\", "c:\\prog\\"}, Case{"\\\\\\\\server", "\\\\server"},
                          Case{"/plain/path", "/plain/path"}, Case{"a\\b", "a\\b"}})
        EXPECT_EQ(ReduceDoubledBackslashes(c.In), c.Out) << c.In;
}

TEST(UserDirectory, SettingsAndTheirDefaults) {
    const fs::path program = cvtest::MakeTempDir("program");
    // With no INI in the folder the result must be the struct's own initial values, not an error.
    TRosterSettings none = ReadRosterSettings(program.string());
    EXPECT_FALSE(none.UseDefaults);
    EXPECT_EQ(none.ShortcutName, "Cutvane user");
    EXPECT_FALSE(none.AutoMillSetup);
    EXPECT_FALSE(none.Auto3DSetup);

    // Any number but 0 is true; the destination is read only when the defaults are used.
    WriteText(program / "netroster.INI", "[defaults]\nUse Defaults=0\nDefault Destination=/x\n"
                                         "Default Shortcut Name=Mill user\nAutoMillSetup=2\nAuto3DSetup=1\n");
    TRosterSettings set = ReadRosterSettings(program.string());
    EXPECT_FALSE(set.UseDefaults);
    EXPECT_EQ(set.DefaultDestination, "");
    EXPECT_EQ(set.ShortcutName, "Mill user");
    EXPECT_TRUE(set.AutoMillSetup);
    EXPECT_TRUE(set.Auto3DSetup);
    // -1 counts as true like any other nonzero number, and only now does the destination come
    // through.
    WriteText(program / "netroster.INI", "[Defaults]\nUse Defaults=-1\nDefault Destination=/x\n");
    EXPECT_EQ(ReadRosterSettings(program.string()).DefaultDestination, "/x");
}

TEST(UserDirectory, CopyFindsTheSourceInAnyCaseAndReplacesAReadOnlyTarget) {
    const fs::path from = cvtest::MakeTempDir("from");
    const fs::path to = cvtest::MakeTempDir("to");
    WriteText(from / "CUTVANE5.INI", "new");
    WriteText(to / "Cutvane5.ini", "old");
    // Without the write bit, plainly opening the target for writing would be refused to an
    // ordinary user.
    fs::permissions(to / "Cutvane5.ini", fs::perms::owner_read);
    std::string error;
    ASSERT_TRUE(CopyProgramFile((from / "Cutvane5.ini").string(), (to / "Cutvane5.ini").string(), error))
        << error;
    EXPECT_EQ(ReadText(to / "Cutvane5.ini"), "new");
    EXPECT_NE(fs::status(to / "Cutvane5.ini").permissions() & fs::perms::owner_write, fs::perms::none);
    // One entry means the copy took over the existing name and left no second file under the
    // source's spelling.
    EXPECT_EQ(std::distance(fs::directory_iterator(to), fs::directory_iterator()), 1);

    EXPECT_FALSE(CopyProgramFile((from / "none.ini").string(), (to / "none.ini").string(), error));
    EXPECT_NE(error.find((from / "none.ini").string()), std::string::npos) << error;
}

} // namespace
