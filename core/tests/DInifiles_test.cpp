/*
 * Writes small INI files into temporary folders and reads them back through TDIniFile. The checks
 * cover fields picked from a comma-separated value by index, the line limit passed to the
 * constructor, and the counting of keys. Counting can also change the file, so the last test opens
 * the same name again with new objects.
 */
#include "core/DInifiles.h"

#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string WriteIni(const std::string& text) {
    const std::string name = (cvtest::MakeTempDir() / "keys.ini").string();
    std::ofstream(name) << text;
    return name;
}

TEST(DIniFile, ReadStringsTakesOneFieldUntrimmedOrTheDefault) {
    TDIniFile ini(WriteIni("[Button Map]\n6=88,85\n7=89 , 86\n8=90\n9=\n"));
    struct Case {
        const char* key;
        int32_t index;
        const char* expected;
    } cases[] = {{"6", 0, "88"}, {"6", 1, "85"}, {"6", 2, "-1"}, {"7", 0, "89 "}, {"7", 1, " 86"},
                 {"8", 1, "-1"}, {"9", 0, ""},   {"9", 1, "-1"}, {"99", 0, "-1"}};
    // Index 2 of "88,85" lies past the last field and gives the default, while "9=" still has one
    // empty field 0.
    for (const Case& c : cases) {
        std::string value = "unset";
        ini.ReadStrings("Button Map", c.key, value, c.index, "-1");
        EXPECT_EQ(value, c.expected) << c.key << " field " << c.index;
    }
    // A negative index leaves the caller's string alone; not even the default is written.
    std::string kept = "kept";
    ini.ReadStrings("Button Map", "6", kept, -1, "-1");
    EXPECT_EQ(kept, "kept");
}

TEST(DIniFile, LongValuesAreCutAtTheLineLimit) {
    std::string value(1500, 'a');
    value += ",tail";
    // The comma comes after 1500 characters, so the 1024 limit cuts it off and field 1 is missing.
    TDIniFile shortLines(WriteIni("[S]\nk=" + value + "\n"), 1024);
    std::string field;
    shortLines.ReadStrings("S", "k", field, 1, "none");
    EXPECT_EQ(field, "none");
    TDIniFile longLines(shortLines.FileName());
    longLines.ReadStrings("S", "k", field, 1, "none");
    EXPECT_EQ(field, "tail");
}

TEST(DIniFile, TheCutCountsCharactersAndNeverSplitsOne) {
    // That makes 1025 characters in 1028 bytes; 1024 characters remain, so two of the three
    // two-byte letters survive.
    const std::string text = std::string(1022, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9";
    TDIniFile ini(WriteIni("[S]\nk=" + text + "\n"), 1024);
    std::string field;
    ini.ReadStrings("S", "k", field, 0, "none");
    EXPECT_EQ(field, std::string(1022, 'a') + "\xC3\xA9\xC3\xA9");
}

} // namespace

TEST(DIniFile, KeyCountsAndTheEmptyThirdField) {
    const std::string name =
        WriteIni("[Keys]\n0=JOGMODE,,\n5=a,b,,d\n-1=x\n-2=y\nname=z\n007=w\n[Empty]\n[Other]\n1=1\n");
    TDIniFile ini(name, 1023);
    const char* expected[] = {"a", "b", "", "d", "dflt"};
    for (int i = 0; i < 5; ++i) {
        std::string v;
        ini.ReadStrings("Keys", "5", v, i, "dflt");
        EXPECT_EQ(v, expected[i]) << "item " << i;
    }
    // "-1" is the conversion's own failure answer, so it counts as no number; "-2" and "007" count.
    EXPECT_EQ(ini.CountIntegerKeys("Keys"), 4);
    EXPECT_EQ(ini.CountKeys("Keys", true), 6);
    EXPECT_EQ(ini.CountKeys("Empty", false), 0);
    EXPECT_TRUE(ini.SectionExists("Empty"));
    // Passing true drops a section without keys, whereas the call with false left it in place.
    EXPECT_EQ(ini.CountKeys("Empty", true), 0);
    EXPECT_FALSE(ini.SectionExists("Empty"));
    EXPECT_FALSE(TDIniFile(name).SectionExists("Empty")); // erased in the file itself
    EXPECT_TRUE(TDIniFile(name).SectionExists("Other"));
}
