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
    for (const Case& c : cases) {
        std::string value = "unset";
        ini.ReadStrings("Button Map", c.key, value, c.index, "-1");
        EXPECT_EQ(value, c.expected) << c.key << " field " << c.index;
    }
    std::string kept = "kept";
    ini.ReadStrings("Button Map", "6", kept, -1, "-1");
    EXPECT_EQ(kept, "kept");
}

TEST(DIniFile, LongValuesAreCutAtTheLineLimit) {
    std::string value(1500, 'a');
    value += ",tail";
    TDIniFile shortLines(WriteIni("[S]\nk=" + value + "\n"), 1024);
    std::string field;
    shortLines.ReadStrings("S", "k", field, 1, "none");
    EXPECT_EQ(field, "none");
    TDIniFile longLines(shortLines.FileName());
    longLines.ReadStrings("S", "k", field, 1, "none");
    EXPECT_EQ(field, "tail");
}

} // namespace
