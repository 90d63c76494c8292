/*
 * Checks the key layout functions without a window: the place of a key index in the grid, the
 * names of PC keys and control functions, and the text file a layout is saved to and loaded from.
 * The helpers build the same key data the loader is expected to produce, so a saved layout can be
 * compared with its reloaded copy by plain equality. Files go to temporary folders and are read
 * back as raw bytes, which lets the round trips compare whole files. Other cases feed the loader
 * odd entries by hand and look at the key each one leaves behind.
 */
#include "tools/padloom/KeyLayout.h"

#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line ends exactly as given. The stream is a temporary that closes at the
// end of its statement, so the file is complete before its path is returned.
std::string WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Drops a trailing carriage return and skips blank lines, so the comparison of a saved file
// depends on its entries and their order alone, not on line ends or spacing.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Builds the key as the loader would: the text is the key's own name and the caption puts the
// modifier's prefix before it, so code 65 with Shift gives "SHIFT- A key".
TKeyData PcKey(uint8_t code, uint8_t modifier) {
    TKeyData key;
    key.KeyCode = code;
    key.Modifier = modifier;
    key.KeyText = GetKeyName(code);
    key.Caption = ModifierPrefix(modifier) + key.KeyText;
    return key;
}

// Key code and modifier stay at their defaults; the function number is kept as the picture, and
// text and caption are both the function's name.
TKeyData FunctionKey(int32_t number) {
    TKeyData key;
    key.Control = true;
    key.KeyText = key.Caption = GetControlFunctionName(number);
    key.Picture = number;
    return key;
}

TEST(KeyLayout, KeysStandInTheirRowAndColumn) {
    struct Place {
        int32_t Index, Row, Column;
    };
    // Rows count upwards from the bottom within a column of eight: key 0 is in row 7, key 7 in row
    // 0. Columns follow the index up to key 47 (47 / 8 = 5), then run backwards from 12 at key 48
    // to 6 at key 96, and the last eight keys take column 13.
    for (const Place& p : std::vector<Place>{{0, 7, 0},
                                             {7, 0, 0},
                                             {8, 7, 1},
                                             {47, 0, 5},
                                             {48, 7, 12},
                                             {55, 0, 12},
                                             {96, 7, 6},
                                             {103, 0, 6},
                                             {104, 7, 13},
                                             {111, 0, 13}}) {
        EXPECT_EQ(KeyRow(p.Index), p.Row) << p.Index;
        EXPECT_EQ(KeyColumn(p.Index), p.Column) << p.Index;
    }
    // Every place of the 14 x 8 grid holds exactly one key.
    std::vector<int> used(kKeyRows * kKeyColumns, 0);
    // The place is row times the column count plus column. Two keys on one place would leave a 2
    // there and a 0 elsewhere, so the loop below catches both.
    for (int32_t i = 0; i < kKeyCount; ++i)
        ++used[KeyRow(i) * kKeyColumns + KeyColumn(i)];
    for (int n : used)
        EXPECT_EQ(n, 1);
}

TEST(KeyLayout, NamesOfPcKeysAndFunctions) {
    struct Name {
        int32_t Code;
        const char* Text;
    };
    for (const Name& n : std::vector<Name>{{8, "BACKSPACE key"},
                                           {32, "SPACE BAR"},
                                           {41, "SELECT key"},
                                           {42, ""},
                                           {48, "0 key"},
                                           {57, "9 key"},
                                           {65, "A key"},
                                           {90, "Z key"},
                                           {91, "Start Key"},
                                           {92, ""},
                                           {96, "Numeric 0 key"},
                                           {105, "Numeric 9 key"},
                                           {111, "Divide key"},
                                           {112, "F1 key"},
                                           {135, "F24 key"},
                                           {136, ""},
                                           {144, "NUM LOCK key"},
                                           {145, "SCROLL LOCK key"},
                                           {0, ""},
                                           {255, ""}})
        EXPECT_EQ(GetKeyName(n.Code), n.Text) << n.Code;
    // Counts the codes that have a name over the whole byte range, which catches a stray name
    // between the codes sampled above. The expected sum is 100.
    int named = 0;
    for (int32_t code = 0; code <= 255; ++code)
        named += GetKeyName(code).empty() ? 0 : 1;
    EXPECT_EQ(named, 21 + 10 + 26 + 1 + 10 + 6 + 24 + 2);
    EXPECT_EQ(GetControlFunctionName(0), "CycleStart");
    EXPECT_EQ(GetControlFunctionName(5), "Cont or Inc Mode");
    EXPECT_EQ(GetControlFunctionName(49), "Mcode");
    EXPECT_EQ(GetControlFunctionName(50), "");
}

TEST(KeyLayout, SaveWritesMarkersKeysAndFunctionsInOrder) {
    TKeyLayout keys;
    keys[0] = PcKey(65, kModShift);
    keys[1] = PcKey(66, kModAlt);
    keys[2] = PcKey(67, kModCtrl);
    keys[3] = PcKey(13, kModNone);
    keys[20] = FunctionKey(5);
    const fs::path file = cvtest::MakeTempDir() / "layout.keys";
    std::string error;
    ASSERT_TRUE(SaveKeyLayout(file.string(), keys, error)) << error;

    std::vector<std::string> expected = {"[buttons]"};
    // A marker goes before each group of eight keys and takes its number from KeyColumn, not from
    // the group's position: key 48 opens the seventh group, yet its marker is Column12.
    for (int32_t i = 0; i < kKeyCount; ++i) {
        if (i % 8 == 0) expected.push_back("Column" + std::to_string(KeyColumn(i)) + "=");
        // A function key has no entry among the buttons; it appears only under [Control], as the
        // function's name and the key index.
        if (i == 20) continue;
        // An entry is code, modifier and key text. No modifier is an empty field, not a 0, because
        // 0 stands for Shift.
        std::string entry = std::to_string(i) + "=0,,";
        if (i == 0) entry = "0=65,0,A key";
        if (i == 1) entry = "1=66,1,B key";
        if (i == 2) entry = "2=67,2,C key";
        if (i == 3) entry = "3=13,,ENTER key";
        expected.push_back(entry);
    }
    expected.push_back("[Control]");
    expected.push_back("Cont or Inc Mode=20");
    std::vector<std::string> lines = Lines(ReadText(file));
    EXPECT_EQ(lines, expected);
    // The column markers run 0..5, then 12 down to 6, then 13.
    std::vector<std::string> markers;
    for (const std::string& l : lines)
        if (l.rfind("Column", 0) == 0) markers.push_back(l);
    EXPECT_EQ(markers,
              (std::vector<std::string>{
                  "Column0=", "Column1=", "Column2=", "Column3=", "Column4=", "Column5=", "Column12=",
                  "Column11=", "Column10=", "Column9=", "Column8=", "Column7=", "Column6=", "Column13="}));

    // The file holds no caption, so the loader has to rebuild it from the modifier and the text.
    TKeyLayout again;
    LoadKeyLayout(file.string(), again);
    EXPECT_EQ(again[0].Caption, "SHIFT- A key");
    for (int32_t i : {0, 1, 2, 3, 20})
        EXPECT_EQ(again[i], keys[i]) << i;
}

TEST(KeyLayout, LoadTakesEachEntryAsItStands) {
    const fs::path file = cvtest::MakeTempDir() / "odd.keys";
    WriteText(file, "[BUTTONS]\n"
                    "0=65,0,A key\n"
                    "1=66,1,\n"      // no text: the key's own name
                    "2=300,2,Big\n"  // code keeps its low byte
                    "3=abc,x,Word\n" // no number, no known modifier
                    "4=65,,A,with comma\n"
                    "6=0,,\n"
                    "7=\n"
                    "[control]\n"
                    "cyclestart=9\n"
                    "JogX+=500\n"    // no such key
                    "Mcode=none\n"); // not a number: key 0
    TKeyLayout keys;
    LoadKeyLayout(file.string(), keys);
    EXPECT_EQ(keys[0].KeyCode, 65);
    EXPECT_EQ(keys[1].Caption, "ALT- B key");
    EXPECT_EQ(keys[1].KeyText, "B key");
    // 300 is 256 + 44, so the key code becomes 44.
    EXPECT_EQ(keys[2].KeyCode, 300 & 0xFF);
    EXPECT_EQ(keys[2].Caption, "CTRL- Big");
    EXPECT_EQ(keys[3].KeyCode, 0);
    EXPECT_EQ(keys[3].Modifier, kModNone);
    EXPECT_EQ(keys[3].Caption, "Word");
    // The text ends at the next comma, so the rest of the entry is dropped.
    EXPECT_EQ(keys[4].KeyText, "A");
    // Four ways to stay empty: key 5 has no entry, key 6 has code 0 and no text, key 7 has an
    // empty value, and key 8 is not mentioned.
    for (int32_t empty : {5, 6, 7, 8})
        EXPECT_EQ(keys[empty], TKeyData()) << empty;
    EXPECT_TRUE(keys[9].Control);
    EXPECT_EQ(keys[9].Caption, "CycleStart");
    EXPECT_EQ(keys[9].Picture, 0);
    // Key 0 was filled by the buttons section first. The function then replaces its caption and
    // picture, while the key code 65 checked above remains.
    EXPECT_EQ(keys[0].Caption, "Mcode");
    EXPECT_EQ(keys[0].Picture, 49);
}

TEST(KeyLayout, TheSampleLayoutSavesAsItStands) {
    const fs::path sample = cvtest::ShippedDataDir() / "samples" / "Sample.keys";
    TKeyLayout keys;
    LoadKeyLayout(sample.string(), keys);
    EXPECT_EQ(keys[0].Caption, "A key");
    EXPECT_EQ(keys[55].Caption, "SHIFT- TAB key");
    EXPECT_EQ(keys[56].Caption, "CycleStart");
    EXPECT_EQ(keys[105].Picture, 49);
    // A function is saved with one key number, so the byte comparison below can hold only if no
    // function sits on two keys.
    EXPECT_TRUE(FunctionsOnSeveralKeys(keys).empty());
    const fs::path copy = cvtest::MakeTempDir() / "Sample.keys";
    std::string error;
    ASSERT_TRUE(SaveKeyLayout(copy.string(), keys, error)) << error;
    EXPECT_EQ(ReadText(copy), ReadText(sample));
}

TEST(KeyLayout, AKeyTextTooLongForTheFileIsSavedAsItReadsBack) {
    // The loader reads 1,024 characters of a value ("0,," and the text): the save writes no more, so
    // what it saved is what comes back, and a second save changes nothing. "\u00e9" is two bytes of
    // one character, and the cut falls on it.
    TKeyLayout keys;
    // The prefix takes 3 characters and the x's 1,020, so the first accented letter is character
    // 1,024 and is kept whole; the second one and "xyz" are lost.
    keys[4].KeyText = std::string(1020, 'x') + "\u00e9\u00e9xyz";
    keys[4].Caption = keys[4].KeyText;
    const fs::path file = cvtest::MakeTempDir() / "long.keys";
    std::string error;
    ASSERT_TRUE(SaveKeyLayout(file.string(), keys, error)) << error;
    TKeyLayout once;
    LoadKeyLayout(file.string(), once);
    EXPECT_EQ(once[4].KeyText, std::string(1020, 'x') + "\u00e9");
    const std::string saved = ReadText(file);
    ASSERT_TRUE(SaveKeyLayout(file.string(), once, error)) << error;
    EXPECT_EQ(ReadText(file), saved);
    TKeyLayout twice;
    LoadKeyLayout(file.string(), twice);
    EXPECT_EQ(twice, once);
}

TEST(KeyLayout, AFunctionOnSeveralKeysIsNamedWithItsKeys) {
    TKeyLayout keys;
    keys[3] = FunctionKey(0);
    keys[17] = FunctionKey(0);
    keys[40] = FunctionKey(1);
    const std::vector<TFunctionOnKeys> doubled = FunctionsOnSeveralKeys(keys);
    // Key 40 is the only holder of its function, so that function is not reported.
    ASSERT_EQ(doubled.size(), 1u);
    EXPECT_EQ(doubled[0].Name, "CycleStart");
    EXPECT_EQ(doubled[0].Keys, (std::vector<int32_t>{3, 17}));
}

} // namespace
