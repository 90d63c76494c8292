// The text rules of the editor commands: token occurrences and values, the bulk line rewrites and
// the code the keyboard help opens.
#include "editors/EditorOps.h"

#include "interpreter/NCLineParser.h"

#include "platform/testing/CommaLocale.h"

#include <gtest/gtest.h>

#include <locale>

#include <clocale>

// The size counts bytes from the token letter to the end of its number. With padding " " the text
// "X 10" gives 1 + 1 + 2 = 4, but with no padding, or with two blanks that do not match the single
// one, only the letter counts. The two-byte character between X and 1 is included, giving 4.
TEST(EditorOps, TokenOccurrenceLength) {
    struct Case {
        const char* Text;
        size_t Pos;
        const char* Padding;
        int32_t Size;
    } cases[] = {
        {"G1 X10 Y20", 3, " ", 3},
        {"G1 X 10", 3, " ", 4},
        {"G1 X 10", 3, "", 1},
        {"G1 X 10", 3, "  ", 1},
        {"X-1.5E", 0, "", 5},
        {"X", 0, " ", 1},
        {"X\xC3\x98"
         "1",
         0, "", 4},
        {"F100 (FEED)", 0, "", 4},
        {"X+.5Y", 0, "", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNumberSize(c.Text, c.Pos, c.Padding), c.Size) << c.Text;
}

TEST(EditorOps, ValuesReadAndWriteWithAPointInEveryLocale) {
    // A comma locale must change neither the reading nor the writing.
    ASSERT_FALSE(cvtest::InstallCommaDecimalLocale().empty());
    double v = 0;
    EXPECT_TRUE(ReadTokenValue("10.5", v));
    EXPECT_DOUBLE_EQ(v, 10.5);
    EXPECT_TRUE(ReadTokenValue(" 10", v));
    EXPECT_DOUBLE_EQ(v, 10);
    // A comma is refused and not taken as a decimal point, even while the comma locale is active.
    for (const char* bad : {"", "\xC3\x98", "12,5", "(FEED)"})
        EXPECT_FALSE(ReadTokenValue(bad, v)) << bad;
    EXPECT_EQ(WriteTokenValue(201 * 0.5), "100.5");
    EXPECT_EQ(WriteTokenValue(75), "75");
    EXPECT_EQ(WriteTokenValue(9), "9");
    // The locale is process-wide in both the C and the C++ library, so both are put back for the
    // tests that follow.
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
}

TEST(EditorOps, CaseAndPadding) {
    // Case changes reach into comments but leave the two bytes of the non-ASCII letter as they
    // are.
    EXPECT_EQ(ChangeLineCase("g1 x10 (move \xC3\xA4)", true), "G1 X10 (MOVE \xC3\xA4)");
    EXPECT_EQ(ChangeLineCase("G1 X10", false), "g1 x10");
    EXPECT_EQ(AddLinePadding("G1X10Y20", " "), "G1 X10 Y20");
    EXPECT_EQ(AddLinePadding("G1 X10", " "), "G1   X10"); // blanks are words too
    // A line that starts with a comment is left alone by both padding functions, whereas a comment
    // after code loses its blanks too, as "(A B)" becomes "(AB)" below.
    EXPECT_EQ(AddLinePadding("(A B)", " "), "(A B)");
    EXPECT_EQ(AddLinePadding("", " "), "");
    EXPECT_EQ(RemoveLinePadding("G1 X10 (A B)", " "), "G1X10(AB)");
    EXPECT_EQ(RemoveLinePadding("(A B)", " "), "(A B)");
    EXPECT_EQ(RemoveLinePadding("G1--X1", "--"), "G1X1");
}

TEST(EditorOps, LineEndTokenComparesTheWholeToken) {
    EXPECT_EQ(AppendLineEnd("G1 X10;", ";"), "G1 X10;");
    EXPECT_EQ(AppendLineEnd("G1 X10", ";"), "G1 X10;");
    // The line ends in one semicolon, which is only half of the token ";;", so the whole token is
    // added and three stand at the end.
    EXPECT_EQ(AppendLineEnd("G1 X10;", ";;"), "G1 X10;;;");
    EXPECT_EQ(AppendLineEnd(AppendLineEnd("G1", ";;"), ";;"), "G1;;"); // not again on a second run
    EXPECT_EQ(AppendLineEnd("(A)", ";"), "(A)");
    EXPECT_EQ(AppendLineEnd("", ";"), "");
    EXPECT_EQ(RemoveLineEnd("G1;", ";"), "G1");
    EXPECT_EQ(RemoveLineEnd("G2", ";"), "G2");
    EXPECT_EQ(RemoveLineEnd("(A);", ";"), "(A);");
    EXPECT_EQ(RemoveLineEnd("G1;;", ";;"), "G1");
}

TEST(EditorOps, Numbering) {
    const std::vector<std::string> lines = {"G0 X0", "(CUT)", "", "N0005 G1 X5"};
    // The comment line is kept but uses up no number, the empty line is dropped, and the old N0005
    // is replaced, so the last block gets 20 and not 40.
    EXPECT_EQ(NumberLines(lines, "N", 10, false, 4, 10, " "),
              (std::vector<std::string>{"N0010 G0 X0", "(CUT)", "N0020 G1 X5"}));
    EXPECT_EQ(NumberLines({"N0020 G1 X5"}, "N", 10, true, 4, 10, " "), (std::vector<std::string>{"G1 X5"}));
    // Without padding the number runs into the line; no width means no leading zeros.
    EXPECT_EQ(NumberLines({"G1"}, "N", 7, false, 0, 1, ""), (std::vector<std::string>{"N7G1"}));
}

// Topics are 10000 plus the G number or 20000 plus the M number, so G81 gives 10081 and M06 gives
// 20006. With both on a line the G code decides, and a line without a code falls back to 10.
TEST(EditorOps, CodeHelpTopics) {
    CNCLineParser parser;
    struct Case {
        const char* Line;
        int32_t Topic;
    } cases[] = {
        {"G81 X10 Y10 Z-5 R2", 10081}, {"M06 T2", 20006}, {"(COMMENT)", 10},
        {"G1 M3 S100", 10001},         {"", 10},          {"G0 X1\rjunk", 10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeHelpTopic(parser, c.Line), c.Topic) << c.Line;
}
