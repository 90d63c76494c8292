// INI files: order and case rules, typed values, comments, write-through and failures.
#include "platform/rtl/IniFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/rtl/TextFile.h"
#include "platform/testing/CommaLocale.h"
#include "platform/testing/TestRoot.h"

using namespace vcl;

namespace {

// Drives TMemIniFile and TIniFile against real files in a directory the fixture obtains for the
// running test. A typical test puts raw bytes on disk, opens them through an ini object, changes
// values, then compares the object's answers or the file's exact bytes. TMemIniFile holds changes
// in memory, so tests that look at the disk call UpdateFile first; TIniFile writes at once and has
// no such step. Expected bytes spell out the line breaks, so a change of layout fails just as a
// wrong value does.
std::string FileText(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(name, bytes));
    return bytes;
}

// Binary mode keeps "\r\n" and code-page bytes exactly as given. The stream is a temporary that is
// destroyed at the end of the statement, so the data is flushed and closed before the caller opens
// the file.
void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

std::vector<std::string> ItemsOf(const TStringList& l) {
    return l.Items();
}
using V = std::vector<std::string>;

class IniFiles : public testing::Test {
protected:
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // Made anew for each test, because gtest constructs a fresh fixture object per test. The
    // permissions test counts the entries in here, so helpers must not leave extra files behind.
    std::filesystem::path dir_ = cvtest::MakeTempDir();
};

TEST_F(IniFiles, RoundTripKeepsOrderCaseAndComments) {
    const std::string name = Path("machine.ini");
    WriteBytes(name, "; machine definition\r\n"
                     "[Millers]\r\n"
                     "Folder = Mills\\ \r\n"
                     "; the travel\r\n"
                     "X Travel=300\r\n"
                     "\r\n"
                     "[Spindle]\r\n"
                     "Max Speed=24000\r\n");
    TMemIniFile ini(name);
    EXPECT_EQ(ini.ReadString("MILLERS", "folder", "?"), "Mills\\"); // blanks around value dropped
    EXPECT_EQ(ini.ReadInteger("spindle", "MAX SPEED", 0), 24000);
    ini.WriteString("millers", "x travel", "350");       // existing key keeps its place and spelling
    ini.WriteString("Millers", "Y Travel", "200");       // new key: end of its section, before the blank
    ini.WriteString("Tool Change", "Tool Rack", "TRUE"); // new section at the end
    ASSERT_TRUE(ini.UpdateFile());
    // Folder was not written by the test, yet its line loses the blanks around "=" and at its end:
    // saving normalises key lines, while comments and the blank line between sections come back as
    // they were. The new section is set off by a blank line that the input did not have.
    EXPECT_EQ(FileText(name), "; machine definition\r\n"
                              "[Millers]\r\n"
                              "Folder=Mills\\\r\n"
                              "; the travel\r\n"
                              "X Travel=350\r\n"
                              "Y Travel=200\r\n"
                              "\r\n"
                              "[Spindle]\r\n"
                              "Max Speed=24000\r\n"
                              "\r\n"
                              "[Tool Change]\r\n"
                              "Tool Rack=TRUE\r\n");

    // Reads the saved bytes back through a second object, so the lists come from parsing and not
    // from the first object's memory. The same list serves three reads, and the expected items
    // hold nothing from the read before, so a read must replace the list's content.
    TMemIniFile again(name);
    TStringList l;
    again.ReadSections(l);
    EXPECT_EQ(ItemsOf(l), (V{"Millers", "Spindle", "Tool Change"}));
    again.ReadSection("MILLERS", l);
    EXPECT_EQ(ItemsOf(l), (V{"Folder", "X Travel", "Y Travel"}));
    again.ReadSectionValues("millers", l);
    EXPECT_EQ(ItemsOf(l), (V{"Folder=Mills\\", "X Travel=350", "Y Travel=200"}));
}

TEST_F(IniFiles, TypedReadsWithDefaults) {
    cvtest::InstallCommaDecimalLocale(); // reals are read and written with "." regardless
    // The file does not exist and UpdateFile is not called, so this test works on memory alone.
    TMemIniFile ini(Path("typed.ini"));
    ini.WriteFloat("S", "Real", 2.5);
    ini.WriteFloat("S", "Mark", 9e9);
    ini.WriteInteger("S", "Int", -42);
    ini.WriteString("S", "Hex", "0x1F");
    ini.WriteString("S", "Dollar", "$10");
    ini.WriteString("S", "Comma", "2,5");
    ini.WriteString("S", "Empty", "");
    EXPECT_EQ(ini.ReadString("S", "Real", ""), "2.5");
    EXPECT_EQ(ini.ReadString("S", "Mark", ""), "9000000000");
    EXPECT_EQ(ini.ReadFloat("S", "Real", 0), 2.5);
    // A comma is not a decimal sign here even though the locale says so; the text is no number,
    // and the default comes back. An empty value behaves the same for numbers, unlike in
    // ReadString.
    EXPECT_EQ(ini.ReadFloat("S", "Comma", -1), -1);
    EXPECT_EQ(ini.ReadFloat("S", "Empty", -1), -1);
    EXPECT_EQ(ini.ReadFloat("S", "Missing", 7.5), 7.5);
    EXPECT_EQ(ini.ReadInteger("S", "Int", 0), -42);
    EXPECT_EQ(ini.ReadInteger("S", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("S", "Dollar", 0), 16);
    // "2.5" is not cut to 2: text that is not a whole number gives the default.
    EXPECT_EQ(ini.ReadInteger("S", "Real", 5), 5);
    EXPECT_EQ(ini.ReadString("S", "Empty", "def"), ""); // present but empty is not missing
    EXPECT_TRUE(ini.ValueExists("s", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("s", "Missing"));
    EXPECT_FALSE(ini.ValueExists("Nope", "Int"));
}

TEST_F(IniFiles, BothBooleanForms) {
    TMemIniFile ini(Path("bool.ini"));
    ini.WriteBool("B", "Lib", true);
    ini.WriteBoolText("B", "Own", true);
    EXPECT_EQ(ini.ReadString("B", "Lib", ""), "1");
    EXPECT_EQ(ini.ReadString("B", "Own", ""), "TRUE");
    // ReadBool takes the value as an integer, non-zero being true, and falls back to the default
    // for text such as "TRUE" or "yes"; hence those rows differ between its two columns.
    // ReadBoolText is true for "TRUE" in any case and false for other present text, even "1" with
    // a true default. Its default counts when the key is missing, as the checks after the loop
    // show.
    const struct {
        const char* text;
        bool libTrueDefault, libFalseDefault, ownTrueDefault, ownFalseDefault;
    } cases[] = {
        {"1", true, true, false, false},      {"0", false, false, false, false},
        {"-5", true, true, false, false},     {"TRUE", true, false, true, true},
        {"true", true, false, true, true},    {"True", true, false, true, true},
        {"FALSE", true, false, false, false}, {"yes", true, false, false, false},
    };
    for (const auto& c : cases) {
        ini.WriteString("B", "K", c.text);
        EXPECT_EQ(ini.ReadBool("B", "K", true), c.libTrueDefault) << c.text;
        EXPECT_EQ(ini.ReadBool("B", "K", false), c.libFalseDefault) << c.text;
        EXPECT_EQ(ini.ReadBoolText("B", "K", true), c.ownTrueDefault) << c.text;
        EXPECT_EQ(ini.ReadBoolText("B", "K", false), c.ownFalseDefault) << c.text;
    }
    EXPECT_TRUE(ini.ReadBool("B", "Missing", true));
    EXPECT_TRUE(ini.ReadBoolText("B", "Missing", true));
    EXPECT_FALSE(ini.ReadBoolText("B", "Missing", false));
}

TEST_F(IniFiles, EraseDeleteAndOddLines) {
    const std::string name = Path("odd.ini");
    WriteBytes(name, "stray=before any section\n"
                     "[A]\nk=1\nk=2\nno equals sign\n=novalue\n"
                     "[b]\nx=1\n"
                     "[a]\nlate=3\n"); // a repeated section joins the first
    TMemIniFile ini(name);
    EXPECT_EQ(ini.ReadString("a", "k", ""), "1"); // the first of two wins
    EXPECT_EQ(ini.ReadString("a", "late", ""), "3");
    // Lines ahead of the first header belong to no section, not even to one with an empty name,
    // but GetStrings below still returns them.
    EXPECT_EQ(ini.ReadString("", "stray", "none"), "none");
    ini.DeleteKey("A", "K");
    EXPECT_FALSE(ini.ValueExists("A", "k")); // no second "k" shows through
    ini.EraseSection("B");
    EXPECT_FALSE(ini.SectionExists("b"));
    EXPECT_TRUE(ini.SectionExists("a"));
    TStringList lines;
    ini.GetStrings(lines);
    // The second header "[a]" is gone and its key sits under "[A]", whose spelling came first. The
    // lines without a usable name stay, since erasing keys must not drop text the reader could not
    // interpret.
    EXPECT_EQ(ItemsOf(lines), (V{"stray=before any section", "[A]", "no equals sign", "=novalue", "late=3"}));
    lines.Add("[C]");
    lines.Add("z = 9");
    ini.SetStrings(lines);
    EXPECT_EQ(ini.ReadInteger("c", "Z", 0), 9);
    ini.Clear();
    // The list still holds the lines passed to SetStrings, so a count of 0 shows both that Clear
    // removed the sections and that ReadSections empties its target.
    ini.ReadSections(lines);
    EXPECT_EQ(lines.Count(), 0);
}

TEST_F(IniFiles, ValuesCannotAddLines) {
    const std::string name = Path("inject.ini");
    TMemIniFile ini(name);
    // Written raw, this value would end its line and open a section of its own. CR and LF each
    // become one blank, so "\r\n" leaves two, and the whole text reads back as one value.
    ini.WriteString("S", "Name", "x\r\n[Other]\r\nEvil=1");
    ASSERT_TRUE(ini.UpdateFile());
    TMemIniFile back(name);
    EXPECT_FALSE(back.SectionExists("Other"));
    EXPECT_EQ(back.ReadString("S", "Name", ""), "x  [Other]  Evil=1");
}

TEST_F(IniFiles, MissingFilesAndFailedWrites) {
    TMemIniFile missing(Path("none.ini"));
    TStringList l;
    missing.ReadSections(l);
    EXPECT_EQ(l.Count(), 0);
    // A file that does not exist counts as an empty one and is not reported as an error.
    EXPECT_EQ(missing.LastError(), "");
    EXPECT_EQ(missing.ReadString("a", "b", "d"), "d");

    TMemIniFile nowhere(Path("no/such/folder.ini"));
    nowhere.WriteString("a", "b", "c");
    EXPECT_FALSE(nowhere.UpdateFile());
    EXPECT_NE(nowhere.LastError(), "");
    EXPECT_EQ(nowhere.ReadString("a", "b", ""), "c"); // memory is kept for a later try

    // TIniFile tries to save inside WriteString itself, so the failure shows in Ok and LastError
    // without a further call.
    TIniFile direct(Path("no/such/direct.ini"));
    direct.WriteString("a", "b", "c");
    EXPECT_FALSE(direct.Ok());
    EXPECT_NE(direct.LastError(), "");
}

TEST_F(IniFiles, RenameAndReload) {
    const std::string first = Path("first.ini"), second = Path("second.ini");
    WriteBytes(second, "[S]\nK=from second\n");
    TMemIniFile ini(first);
    ini.WriteString("S", "K", "in memory");
    ini.Rename(second, false); // keeps memory, writes there
    EXPECT_EQ(ini.ReadString("S", "K", ""), "in memory");
    // With the reload flag set, the unsaved value in memory gives way to the file's. That the file
    // still says "from second" also shows that the first Rename wrote nothing to it.
    ini.Rename(second, true);
    EXPECT_EQ(ini.ReadString("S", "K", ""), "from second");
    EXPECT_FALSE(std::filesystem::exists(first));
}

TEST_F(IniFiles, IniFileWritesThroughAndSeesOtherWriters) {
    const std::string name = Path("view.ini");
    TIniFile a(name);
    a.WriteBool("View", "Grid", true);
    EXPECT_TRUE(a.Ok());
    EXPECT_EQ(FileText(name), "[View]\r\nGrid=1\r\n");

    TIniFile b(name);
    EXPECT_TRUE(b.ReadBool("view", "grid", false));
    b.WriteInteger("View", "Zoom", 3);
    EXPECT_EQ(a.ReadInteger("VIEW", "ZOOM", 0), 3); // a reads the file as it is now
    // Quotes protect the blank at the end of the value. TIniFile drops the enclosing pair when
    // reading, TMemIniFile hands it back, so the same line gives two answers below.
    a.WriteString("View", "Quoted", "\"with blanks \"");
    EXPECT_EQ(b.ReadString("View", "Quoted", ""), "with blanks ");
    TMemIniFile mem(name);
    EXPECT_EQ(mem.ReadString("View", "Quoted", ""), "\"with blanks \"");
}

TEST_F(IniFiles, WindowsCodePageFileIsRead) {
    const std::string name = Path("legacy.ini");
    // F6 followed by "r" is not well-formed UTF-8, so the file is taken as Windows-1252: F6
    // becomes C3 B6 and 96, an en dash there, becomes E2 80 93. Saving without a change then turns
    // the file into UTF-8.
    WriteBytes(name, "[Material]\r\nName=M\xF6rtel \x96 fein\r\n");
    TMemIniFile ini(name);
    EXPECT_EQ(ini.ReadString("material", "name", ""), "M\xC3\xB6rtel \xE2\x80\x93 fein");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(FileText(name), "[Material]\r\nName=M\xC3\xB6rtel \xE2\x80\x93 fein\r\n");
}

TEST_F(IniFiles, UpdateKeepsPermissionsAndLeavesNoTemporaryFiles) {
    const std::string name = Path("perm.ini");
    WriteBytes(name, "[S]\nK=1\n");
    // A save that renames a new file over the old one, as WriteFileAtomic does, would lose this
    // mode unless it is carried over to the new file.
    ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
    TMemIniFile ini(name);
    ini.WriteString("S", "K", "2");
    ASSERT_TRUE(ini.UpdateFile());
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The directory must hold the ini file alone; a temporary file left beside it would make the
    // count 2.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_))
        ++files;
    EXPECT_EQ(files, 1);
}

} // namespace
