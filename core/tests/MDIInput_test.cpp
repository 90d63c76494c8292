/*
 * Checks the text functions behind manual data input: reading a memo line by line, counting and
 * limiting its lines, finding a block by its number and working out selections. The reader keeps
 * its place in two integers owned by the caller, so the tests pass the same pair from call to call
 * to move on. Positions are character indexes into text whose lines end in CR LF, which is why
 * each break adds two to the expected numbers.
 */
#include "core/MDIInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// n lines "G1 X<i>" joined with CR LF.
std::string NumberedLines(int n, bool finalBreak = false) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) text += "\r\n";
        text += "G1 X" + std::to_string(i);
    }
    if (finalBreak) text += "\r\n";
    return text;
}

// Holds the parts of a read step that the tables compare. The answer is the index of the line's
// first character, or -1 at the end. The restart flag is left out and checked separately.
struct Step {
    std::string line;
    int32_t number;
    int32_t answer;
};

// The place is passed by reference, so a caller can go on reading after the last step taken here.
std::vector<Step> Read(std::string_view text, int steps, int32_t& charIndex, int32_t& counter) {
    std::vector<Step> got;
    for (int i = 0; i < steps; ++i) {
        const mdi::TReadStep s = mdi::NextLine(text, charIndex, counter);
        got.push_back({s.Line, s.LineNumber, s.Answer});
    }
    return got;
}

bool operator==(const Step& a, const Step& b) {
    return a.line == b.line && a.number == b.number && a.answer == b.answer;
}
// GoogleTest finds this through the namespace of Step and uses it to print mismatches readably.
void PrintTo(const Step& s, std::ostream* os) {
    *os << "{\"" << s.line << "\", " << s.number << ", " << s.answer << "}";
}

TEST(MDIText, ReaderHandsOutLinesWithTheirStartsThenEndsAndStartsAgain) {
    int32_t charIndex = 0, counter = 0;
    const std::string text = "G0 X0\r\nM30";
    // G0 X0 has five characters and its line break two, so M30 starts at 7. The end is a step of
    // its own, with an empty line and the answer -1.
    EXPECT_EQ(Read(text, 3, charIndex, counter),
              (std::vector<Step>{{"G0 X0", 1, 0}, {"M30", 2, 7}, {"", 3, -1}}));
    // A counter of 0 makes the next call start again at the first line, and that call says so
    // through Restarted.
    EXPECT_EQ(counter, 0);
    const mdi::TReadStep again = mdi::NextLine(text, charIndex, counter);
    EXPECT_TRUE(again.Restarted);
    EXPECT_EQ(again.Line, "G0 X0");
    EXPECT_EQ(again.Answer, 0);
    EXPECT_EQ(again.LineNumber, 1);
}

TEST(MDIText, ReaderShapes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Step> steps;
    };
    // In the first row the empty line starts at 7 and its break fills 7 and 8, so M30 starts at 9.
    // A final line break adds no further line, and an empty memo stays at line number 1 however
    // often it is read.
    const Case cases[] = {
        {"empty line kept with its position",
         "G0 X0\r\n\r\nM30",
         {{"G0 X0", 1, 0}, {"", 2, 7}, {"M30", 3, 9}, {"", 4, -1}}},
        {"final line break", "G0\r\nM30\r\n", {{"G0", 1, 0}, {"M30", 2, 4}, {"", 3, -1}}},
        {"empty memo", "", {{"", 1, -1}, {"", 1, -1}}},
        // A last line of one character is no block: the reader ends there.
        {"one-character last line", "G0\r\nX", {{"G0", 1, 0}, {"X", 2, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t charIndex = 0, counter = 0;
        EXPECT_EQ(Read(c.text, static_cast<int>(c.steps.size()), charIndex, counter), c.steps);
    }
}

TEST(MDIText, LinesAndTheirCount) {
    EXPECT_EQ(mdi::LineCount(""), 0);
    EXPECT_EQ(mdi::LineCount("G0"), 1);
    EXPECT_EQ(mdi::LineCount("G0\r\n"), 1); // the caret's empty last line does not count
    // The second break closes an empty line, and that one does count.
    EXPECT_EQ(mdi::LineCount("G0\r\n\r\n"), 2);
    EXPECT_EQ(mdi::Lines("AB\r\n\r\nF"), (std::vector<std::string>{"AB", "", "F"}));
}

TEST(MDIText, LimitRefusesNewTextButNeverEditingKeys) {
    constexpr char32_t Enter = 13, Backspace = 8, Tab = 9, CtrlZ = 26, CtrlC = 3;
    struct Case {
        char32_t key;
        int32_t lines;
        bool refused;
    };
    // Enter is refused from 100 lines on because it would add another, while other text is refused
    // only above 100, so the hundredth line can still be typed. Backspace and control keys other
    // than Enter and Tab pass, so that a text over the limit can be shortened.
    const Case cases[] = {
        {Enter, 99, false},      {Enter, 100, true},      {Enter, 101, true},  {U'X', 100, false},
        {U'X', 101, true},       {U' ', 150, true},       {Tab, 101, true},    {U'é', 101, true},
        {Backspace, 101, false}, {Backspace, 150, false}, {CtrlZ, 101, false}, {CtrlC, 101, false},
        {27, 101, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<uint32_t>(c.key) << " at " << c.lines);
        EXPECT_EQ(mdi::KeyRefused(c.key, c.lines), c.refused);
    }
}

TEST(MDIText, LimitCutKeepsTheFirstHundredLines) {
    EXPECT_EQ(mdi::LimitCut(NumberedLines(100)), -1);
    EXPECT_EQ(mdi::LimitCut(NumberedLines(100, true)), -1);
    const std::string text = NumberedLines(150);
    const int32_t cut = mdi::LimitCut(text);
    ASSERT_GT(cut, 0);
    EXPECT_EQ(text.substr(0, static_cast<size_t>(cut)), NumberedLines(100));
}

TEST(MDIText, LineContainingFindsTheBlockNumber) {
    const std::vector<std::string> lines = {"G0 X0", "N10 G1 X5", "n20 M3", "N30G0", "G4 N-1"};
    struct Case {
        const char* token;
        int32_t index;
    };
    // The word may stand anywhere in the line, in either case and without a space after it, as in
    // N30G0. An empty token or one whose number is not whole gives -1 and does not throw.
    const Case cases[] = {{"N10", 1}, {"N20", 2}, {"N30", 3}, {"N40", -1}, {"X5", 1},
                          {"X0", 0},  {"N-1", 4}, {"", -1},   {"N1.5", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(mdi::LineContaining(lines, c.token), c.index);
    }
    EXPECT_EQ(mdi::LineContaining({}, "N10"), -1);
}

// A block number that is not whole names no line; the search goes on to the lines after it.
TEST(MDIText, LineContainingSkipsNumbersThatAreNotWhole) {
    const std::vector<std::string> lines = {"N1.5 G0 X0", "N1 G1 X2", "N-.+ M3"};
    EXPECT_NO_THROW(EXPECT_EQ(mdi::LineContaining(lines, "N1"), 1));
    EXPECT_EQ(mdi::LineContaining({"N1.5 G0"}, "N1"), -1);
    EXPECT_EQ(mdi::LineContaining({"N-.+ M3"}, "N20"), -1);
}

TEST(MDIText, SelectionsOfALine) {
    const std::string text = "AB\r\nCDE\r\nF";
    const std::vector<std::string> lines = mdi::Lines(text);
    struct Case {
        int32_t index;
        int32_t start, length;
    };
    // Here the index is a line number. Each start adds up the earlier lines and their breaks: 2 +
    // 2 = 4, then 4 + 3 + 2 = 9. An index outside the list gives start 0 and length -1.
    for (const Case& c : {Case{0, 0, 2}, Case{1, 4, 3}, Case{2, 9, 1}, Case{3, 0, -1}, Case{-1, 0, -1}}) {
        SCOPED_TRACE(c.index);
        const mdi::TSelection s = mdi::LineSelection(lines, c.index);
        EXPECT_EQ(s.Start, c.start);
        EXPECT_EQ(s.Length, c.length);
    }
    // Here the index is a character position. A negative one counts as 0, and one past the end is
    // set to the text length, 10, with nothing selected.
    for (const Case& c : {Case{0, 0, 2}, Case{4, 4, 3}, Case{9, 9, 1}, Case{-1, 0, 2}, Case{99, 10, 0}}) {
        SCOPED_TRACE(c.index);
        const mdi::TSelection s = mdi::LineFrom(text, c.index);
        EXPECT_EQ(s.Start, c.start);
        EXPECT_EQ(s.Length, c.length);
    }
}

} // namespace
