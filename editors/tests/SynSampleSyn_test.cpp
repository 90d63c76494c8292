// The G-code highlighter's tokens, ranges and attributes.
#include "editors/SynSampleSyn.h"
#include "platform/ui/Colors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A token pairs the scanned text with the name of its attribute. The defaulted comparison lets
// EXPECT_EQ match whole vectors at once, so a wrong text, a wrong style and a missing token all
// fail the same check.
struct Token {
    std::string Text;
    std::string Style;
    bool operator==(const Token&) const = default;
};

// Google Test finds this overload through the argument's namespace and uses it in failure
// messages, so a mismatch reads as {"G", GComment} instead of raw bytes.
void PrintTo(const Token& t, std::ostream* os) {
    *os << "{\"" << t.Text << "\", " << t.Style << "}";
}

// Scans one line from a range as a host does and answers the tokens it shows (those with text) and
// the range at the line's end.
std::vector<Token> Scan(TSynSampleSyn& h, const std::string& line, int32_t& range) {
    // The range goes in before the line because the loop reads a token before its first call to
    // Next: SetLine has to have scanned the first token already, and that scan depends on the
    // range left by the line before.
    h.SetRange(range);
    h.SetLine(line, 0);
    std::vector<Token> tokens;
    for (;;) {
        // Text is collected before the end test, so a last token that still has text is kept. An
        // empty line has length 0 and is at its end at once, which gives an empty vector.
        if (h.GetTokenLength() > 0) tokens.push_back({h.GetToken(), h.GetTokenAttribute()->Name()});
        if (h.GetEol()) break;
        h.Next();
    }
    range = h.GetRange();
    return tokens;
}

// Each call uses a new highlighter and drops the final range, so cases can't affect each other.
// Note that closedBrackets is false here unless asked for, while a new highlighter starts with
// true.
std::vector<Token> ScanLine(const std::string& line, bool closedBrackets = false) {
    TSynSampleSyn h;
    h.closedBrackets = closedBrackets;
    int32_t range = rsUnKnown;
    return Scan(h, line, range);
}

} // namespace

// A number takes its letter's style only when it follows directly: in "X 12" the blank ends the X
// range and 12 is Unknown. A minus sign belongs to the number after Y or Z, but the plus in
// "F+100" ends the F range, so both "+" and "100" are Unknown. N has no style of its own.
TEST(SynSampleSyn, LettersAndTheirNumbersTakeTheLetterStyle) {
    struct Case {
        std::string Line;
        std::vector<Token> Tokens;
    };
    const Case cases[] = {
        {"G01 X10.5 Y-3",
         {{"G", "GComment"},
          {"01", "GComment"},
          {" ", "Unknown"},
          {"X", "XComment"},
          {"10.5", "XComment"},
          {" ", "Unknown"},
          {"Y", "YComment"},
          {"-3", "YComment"}}},
        {"N10 G1",
         {{"N", "Unknown"}, {"10", "Unknown"}, {" ", "Unknown"}, {"G", "GComment"}, {"1", "GComment"}}},
        {"F+100", {{"F", "FComment"}, {"+", "Unknown"}, {"100", "Unknown"}}},
        {"g1 x5",
         {{"g", "GComment"}, {"1", "GComment"}, {" ", "Unknown"}, {"x", "XComment"}, {"5", "XComment"}}},
        {"X 12", {{"X", "XComment"}, {" ", "Unknown"}, {"12", "Unknown"}}},
        {"M3 S1200 T1 L2 K4 Z-1",
         {{"M", "MComment"},
          {"3", "MComment"},
          {" ", "Unknown"},
          {"S", "SComment"},
          {"1200", "SComment"},
          {" ", "Unknown"},
          {"T", "TComment"},
          {"1", "TComment"},
          {" ", "Unknown"},
          {"L", "LComment"},
          {"2", "LComment"},
          {" ", "Unknown"},
          {"K", "KComment"},
          {"4", "KComment"},
          {" ", "Unknown"},
          {"Z", "ZComment"},
          {"-1", "ZComment"}}},
        {"G1 (CUT) X2",
         {{"G", "GComment"},
          {"1", "GComment"},
          {" ", "Unknown"},
          {"(", "Brace"},
          {"CUT)", "Brace"},
          {" ", "Unknown"},
          {"X", "XComment"},
          {"2", "XComment"}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanLine(c.Line), c.Tokens) << c.Line;
}

TEST(SynSampleSyn, AnOpenBraceCommentEndsWithItsLineOnlyWithoutClosedBrackets) {
    for (bool closed : {false, true}) {
        TSynSampleSyn h;
        h.closedBrackets = closed;
        int32_t range = rsUnKnown;
        const std::vector<Token> first = Scan(h, "G1 (OPEN", range);
        // The five tokens are G, 1, the blank, "(" and OPEN. This has to be an ASSERT because the
        // next checks index elements 3 and 4.
        ASSERT_EQ(first.size(), 5u);
        EXPECT_EQ(first[3], (Token{"(", "Brace"}));
        EXPECT_EQ(first[4], (Token{"OPEN", "Brace"}));
        if (!closed) {
            EXPECT_EQ(range, rsUnKnown);
            // Without closedBrackets the comment is dropped at the line's end, so the following
            // line is scanned from a neutral range and its X gets the X style.
            EXPECT_EQ(Scan(h, "X1", range), (std::vector<Token>{{"X", "XComment"}, {"1", "XComment"}}));
            continue;
        }
        EXPECT_EQ(range, rsBraceComment);
        // An empty line inside the comment stays in it; the next ")" ends it.
        EXPECT_TRUE(Scan(h, "", range).empty());
        EXPECT_EQ(range, rsBraceComment);
        EXPECT_EQ(
            Scan(h, "MORE) X1", range),
            (std::vector<Token>{{"MORE)", "Brace"}, {" ", "Unknown"}, {"X", "XComment"}, {"1", "XComment"}}));
        // The range at the end belongs to the last word scanned: "X1" runs up to the end of the
        // line and leaves the X range, not the neutral one.
        EXPECT_EQ(range, rsXComment);
    }
}

// This highlighter keeps its default closedBrackets of true, so the neutral range after the line
// shows that the setting carries over brace comments but not bracket directives. Inside the
// directive, X94 and Y84 get no letter style.
TEST(SynSampleSyn, ABracketDirectiveRunsToTheEndOfItsLine) {
    TSynSampleSyn h;
    int32_t range = rsUnKnown;
    EXPECT_EQ(Scan(h, "[BILLET X94 Y84 Z10", range),
              (std::vector<Token>{{"[", "Bracket"}, {"BILLET X94 Y84 Z10", "Bracket"}}));
    EXPECT_EQ(range, rsUnKnown);
    EXPECT_EQ(Scan(h, "G0", range), (std::vector<Token>{{"G", "GComment"}, {"0", "GComment"}}));
    // A line break inside the text ends the range as well.
    EXPECT_EQ(
        ScanLine("[A\rX1"),
        (std::vector<Token>{
            {"[", "Bracket"}, {"A", "Bracket"}, {"\r", "Unknown"}, {"X", "XComment"}, {"1", "XComment"}}));
}

TEST(SynSampleSyn, AttributesHaveTheirDefaultsNamesAndOrder) {
    using namespace vclui;
    TSynSampleSyn h;
    struct Expected {
        const char* Name;
        int32_t Fg, Bg;
        bool Bold, Italic;
    };
    // The rows stand in the order of Attributes(), since the loop compares by index. A new
    // attribute needs its row at the same position, and the size check before the loop stops a
    // short list from being read past its end.
    const Expected table[] = {
        {"Brace", clNavy, clNone, false, true},        {"Bracket", clNavy, clNone, true, true},
        {"GComment", clTeal, clWhite, true, false},    {"XComment", clGreen, clNone, false, false},
        {"YComment", clOlive, clNone, false, false},   {"ZComment", clMaroon, clNone, false, false},
        {"MComment", clBlack, clNone, false, false},   {"TComment", clBlack, clNone, false, false},
        {"FComment", clBlack, clNone, false, false},   {"SComment", clBlack, clNone, false, false},
        {"LComment", clBlack, clYellow, false, false}, {"KComment", clBlack, clNone, false, false},
        {"Unknown", clNone, clNone, false, false},
    };
    ASSERT_EQ(h.Attributes().size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        const auto& a = *h.Attributes()[i];
        EXPECT_EQ(a.Name(), table[i].Name);
        EXPECT_EQ(a.FriendlyName(), table[i].Name);
        EXPECT_EQ(a.Foreground(), table[i].Fg) << a.Name();
        EXPECT_EQ(a.Background(), table[i].Bg) << a.Name();
        EXPECT_EQ(a.Style()[synBold], table[i].Bold) << a.Name();
        EXPECT_EQ(a.Style()[synItalic], table[i].Italic) << a.Name();
    }
    EXPECT_EQ(h.GetLanguageName(), "Test");
    EXPECT_EQ(h.GetFriendlyLanguageName(), "Test");
    // The default attribute kinds in this span share the Unknown attribute, while index 5 answers
    // null, so callers must be ready for a null result.
    for (int32_t i = SYN_ATTR_COMMENT; i <= SYN_ATTR_WHITESPACE; ++i)
        EXPECT_EQ(h.GetDefaultAttribute(i), h.Unknown());
    EXPECT_EQ(h.GetDefaultAttribute(5), nullptr);
    EXPECT_TRUE(h.closedBrackets);
    EXPECT_FALSE(h.IsFilterStored());
    h.DefaultFilter = "NC (*.fnc)|*.fnc";
    EXPECT_TRUE(h.IsFilterStored());
    EXPECT_TRUE(h.GetKeyWords(tkGComment).empty());
    EXPECT_FALSE(h.GetSampleSource().empty());

    int changes = 0;
    // One change through an attribute's setter must reach the highlighter's OnChange exactly once;
    // that is how a change of colour becomes known outside the attribute.
    h.OnChange = [&](void*) { ++changes; };
    h.XComment()->SetBackground(clYellow);
    EXPECT_EQ(changes, 1);
}

// The test registers nothing itself, so the name must already be in the list when it runs. The
// cast also yields null when creation fails, and the temporary owner keeps the object alive until
// the comparison is done.
TEST(SynSampleSyn, IsRegisteredAsAPlaceableHighlighter) {
    const auto names = vclui::PlaceableHighlighters();
    EXPECT_NE(std::find(names.begin(), names.end(), "Test"), names.end());
    EXPECT_NE(dynamic_cast<TSynSampleSyn*>(vclui::CreatePlaceableHighlighter("Test").get()), nullptr);
}
