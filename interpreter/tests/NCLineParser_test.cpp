/*
 * Runs single NC lines through one parser and compares what they leave in the record: word values,
 * modal groups, change flags and the errors reported on the way. Each test gets a fresh fixture;
 * inside a test the record carries over from one line to the next unless it is reset, and this is
 * how the modal rules are checked. Errors are compared in order and in full. Two tests leave the
 * record out and call the tokenizer, the word matcher and the number reader directly.
 */
#include "interpreter/NCLineParser.h"

#include "interpreter/MacroVars.h"
#include "platform/rtl/NumberText.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The defaulted comparison lets a vector of expected errors be checked in one step, so order,
// count and both texts must agree.
struct Err {
    std::string error_string;
    std::string error_message;
    bool operator==(const Err&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Err; a
// failed comparison then prints both texts.
std::ostream& operator<<(std::ostream& os, const Err& e) {
    return os << "{\"" << e.error_string << "\", \"" << e.error_message << "\"}";
}

// A parser with its error event recorded and a record in the control core's start state.
class ParserTest : public ::testing::Test {
protected:
    ParserTest() {
        // The handler reads ops when an error arrives, so the position reported must equal the
        // line number in the record at that moment.
        parser.SetOnErrorEvent([this](void* sender, int32_t pos, const std::string& s, const std::string& m) {
            EXPECT_EQ(sender, &parser);
            EXPECT_EQ(pos, ops.LineNumber);
            errors.push_back({s, m});
        });
        ResetOps();
    }

    // The control core's start state of the record, on line 7.
    void ResetOps() {
        // Clear comes first because the lines below override its values. With -1 in the other
        // groups a case can tell a group that no word has set from one set to 0.
        ops.Clear();
        ops.groups.fill(-1);
        // A line without a code of this group must turn the start value into 0: the case "X5"
        // expects group00 to be 0 afterwards.
        ops.groups[group00] = -1000;
        ops.groups[group01] = 0;
        ops.groups[group02] = 17;
        ops.groups[group03] = 90;
        ops.groups[group06] = 21;
        ops.groups[group_m] = 0;
        ops.LineNumber = 7;
    }

    // Clears the errors but not the record, so a second call shows what is modal and what lasts
    // for one line.
    bool Parse(const std::string& line) {
        errors.clear();
        return parser.ParseLineContents(line, ops);
    }

    // Collects the flagged word kinds into one set, so that a flag raised by mistake fails a
    // comparison just as a missing one does.
    std::set<int> ChangedKinds() const {
        std::set<int> kinds;
        for (int k = 0; k < TCNC_Groups::ValueCount; ++k)
            if (ops.Changed[k]) kinds.insert(k);
        return kinds;
    }

    CNCLineParser parser;
    TCNC_Groups ops;
    std::vector<Err> errors;
};

const std::string kInvalid = "Error in code, Value is invalid";

// One line in, what it must leave in the record out.
struct LineCase {
    std::string line;
    // True does not mean that nothing was reported: "G0 G1 G2 X5" expects true along with one
    // error, while "M200" expects false.
    bool result;
    std::vector<std::pair<int, long double>> values; // word kind and value
    std::set<int> changed;                           // exactly the Changed flags set
    std::vector<std::pair<int, int32_t>> groups;     // group and value
    std::vector<Err> errors;
};

TEST_F(ParserTest, LinesBecomeTheirModalRecord) {
    // A number may have 11 characters: 1.234567890 is read, 1.2345678901 has 12 and is refused.
    // T101 and T0101 both select tool 1, T10. selects tool 10, and five digits are refused. Codes
    // accept a fraction of zero, as in G2.0 or M3., but not G1.5 or S1200.5.
    const std::vector<LineCase> cases = {
        {"N10 G01 X10.5 Y-3 F200",
         true,
         {{xPrefix, 10.5}, {yPrefix, -3}, {fPrefix, 200}, {nprefix, 10}, {gCode, 1}},
         {nprefix, gCode, xPrefix, yPrefix, fPrefix},
         {{group01, 1}, {group02, 17}, {group03, 90}},
         {}},
        {"g1x10", true, {{xPrefix, 10}}, {gCode, xPrefix}, {{group01, 1}}, {}},
        {"G01X10Y-5", true, {{xPrefix, 10}, {yPrefix, -5}}, {gCode, xPrefix, yPrefix}, {{group01, 1}}, {}},
        // One code of each group is fine, however many groups (the usual CAM safety line).
        {"G00 G17 G21 G40 G49 G80 G90",
         true,
         {},
         {gCode},
         {{group01, 0},
          {group02, 17},
          {group06, 21},
          {group07, 40},
          {group08, 49},
          {group09, 80},
          {group03, 90}},
         {}},
        // Two codes of one group: reported once a line, the later code kept.
        {"G0 G1 G2 X5",
         true,
         {{xPrefix, 5}},
         {gCode, xPrefix},
         {{group01, 2}},
         {{"", "Error too many G codes on one line"}}},
        {"G2.0 X1", true, {{xPrefix, 1}}, {gCode, xPrefix}, {{group01, 2}, {group06, 21}}, {}},
        {"G1.5", false, {}, {}, {{group17, -1}, {group01, 0}}, {{"G1.5", kInvalid}}},
        {"G100", false, {}, {}, {}, {{"G100", kInvalid}}},
        {"G91 G28 Z0", true, {{zPrefix, 0}}, {gCode, zPrefix}, {{group03, 91}, {group00, 28}}, {}},
        {"M3.", true, {{mCode, 3}}, {mCode}, {{group_m, 3}}, {}},
        {"M200", false, {}, {}, {{group_m, 0}}, {{"M200", kInvalid}}},
        {"S1200.0", true, {{sPrefix, 1200}}, {sPrefix}, {{group_s, 1200}}, {}},
        {"S1200.5", false, {}, {}, {{group_s, -1}}, {{"S1200.5", kInvalid}}},
        {"S50001", false, {}, {}, {{group_s, -1}}, {{"S50001", kInvalid}}},
        {"T-1", false, {}, {}, {{group_t, -1}}, {{"T-1", "Error in code, Tool Number Not Valid"}}},
        {"T101", true, {{tPrefix, 1}}, {tPrefix}, {{group_t, 1}}, {}},
        {"T0101", true, {{tPrefix, 1}}, {tPrefix}, {{group_t, 1}}, {}},
        {"T10.", true, {{tPrefix, 10}}, {tPrefix}, {{group_t, 10}}, {}},
        {"T12345", false, {}, {}, {{group_t, -1}}, {{"T12345", "Error in code, Tool Number Not Valid"}}},
        {"X1.2345678901", false, {}, {}, {}, {{"X1.2345678901", kInvalid}}},
        {"X1.234567890", true, {{xPrefix, 1.23456789}}, {xPrefix}, {}, {}},
        {"G1 X",
         false,
         {},
         {gCode},
         {{group01, 1}},
         {{"\"G1 X\"", "Value following X could not be found"}, {"XX", kInvalid}}},
        {"X1.2345678901 Y5", true, {{yPrefix, 5}}, {yPrefix}, {}, {{"X1.2345678901", kInvalid}}},
        {"(X5 Y6", true, {{gCode, -1000}}, {commentPrefix}, {}, {}},
        {"G1 X5 (cut", true, {{xPrefix, 5}, {gCode, -1000}}, {gCode, xPrefix, commentPrefix}, {}, {}},
        {"/X5", true, {{xPrefix, 5}}, {SkipPrefix, xPrefix}, {{group_skip, 1}}, {}},
        {"X5", true, {{xPrefix, 5}}, {xPrefix}, {{group_skip, 0}, {group00, 0}}, {}},
        {"[TOOLDEF T3 D6 L50]",
         true,
         {{tPrefix, 3}, {dprefix, 6}, {lprefix, 50}, {gCode, -1000}},
         {MorvanePrefix, tPrefix, dprefix, lprefix, MorvaneClosePrefix},
         {{group_morvane, tooldefdirective}, {group_t, 3}},
         {}},
        {"[BILLET X100 Y50 Z20] X7",
         true,
         {{xPrefix, 100}, {yPrefix, 50}, {zPrefix, 20}},
         {MorvanePrefix, xPrefix, yPrefix, zPrefix, MorvaneClosePrefix},
         {{group_morvane, billetdefdirective}},
         {}},
        {"[WOBBLE]",
         true,
         {},
         {MorvaneClosePrefix},
         {{group_morvane, invaliddirective}},
         {{"[WOBBLE", kInvalid}}},
        {"X10,R2", true, {{xPrefix, 10}, {CornerChamferPrefix, 2}}, {xPrefix, CornerChamferPrefix}, {}, {}},
        {"X10 ,C1.5", true, {{CornerChamferPrefix, 1.5}}, {xPrefix, CornerChamferPrefix}, {}, {}},
        {"X10 ,Q2", false, {{xPrefix, 10}}, {xPrefix}, {}, {{",2", kInvalid}}},
        {"G1 X5 (C) Copyright 2004", true, {}, {commentPrefix}, {{group01, 0}}, {}},
        {"E5", false, {}, {}, {}, {{"\"E\" in line:7", "Error in code, Token not recognised"}}},
        {"X5 = 3",
         false,
         {{xPrefix, 5}},
         {xPrefix},
         {},
         {{"\"=\" in line:7", "Error in code, Token not recognised"}}},
        {":1234", true, {{oPrefix, 1234}}, {oPrefix}, {}, {}},
        {"X\xC3\x98.5 H2", true, {{xPrefix, 0.5}, {hPrefix, 2}}, {xPrefix, hPrefix}, {}, {}},
        {"%", true, {}, {}, {}, {}},
        {"", true, {}, {}, {}, {}},
        {"x-.5 y+2. z0 a1 b2 c3 u4 v5 w6 p7 q8 r9 i10 j11 k12",
         true,
         {{xPrefix, -0.5},
          {yPrefix, 2},
          {zPrefix, 0},
          {aPrefix, 1},
          {bprefix, 2},
          {cPrefix, 3},
          {uprefix, 4},
          {vPrefix, 5},
          {wPrefix, 6},
          {pPrefix, 7},
          {qPrefix, 8},
          {rPrefix, 9},
          {iprefix, 10},
          {jPrefix, 11},
          {kprefix, 12}},
         {xPrefix, yPrefix, zPrefix, aPrefix, bprefix, cPrefix, uprefix, vPrefix, wPrefix, pPrefix, qPrefix,
          rPrefix, iprefix, jPrefix, kprefix},
         {},
         {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE("line: " + c.line);
        // Every case starts from the same record, so the order of the table does not matter and no
        // value can come from an earlier line.
        ResetOps();
        EXPECT_EQ(Parse(c.line), c.result);
        // Compared as doubles within four units in the last place, because a decimal such as
        // 1.23456789 rounds differently in long double and in double.
        for (const auto& [kind, value] : c.values)
            EXPECT_DOUBLE_EQ(ops.Values[kind], value) << "kind " << kind;
        // The flags must match as a whole set, whereas values and groups are checked just for the
        // entries a case lists.
        EXPECT_EQ(ChangedKinds(), c.changed);
        for (const auto& [group, value] : c.groups)
            EXPECT_EQ(ops.groups[group], value) << "group " << group;
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(ParserTest, RecordIsModalAndLineFlagsAreCleared) {
    // Sets modal state together with things that last for one line: the skip mark, the corner
    // radius and the change flags.
    ASSERT_TRUE(Parse("/G1 G91 X10 F300 ,R2"));
    EXPECT_EQ(ops.CornerR, 2);
    ASSERT_TRUE(Parse("Y5"));
    EXPECT_EQ(ops.groups[group01], 1);
    EXPECT_EQ(ops.groups[group03], 91);
    EXPECT_EQ(ops.Values[xPrefix], 10);
    EXPECT_EQ(ops.Values[fPrefix], 300);
    EXPECT_EQ(ChangedKinds(), std::set<int>{yPrefix});
    // G1 and G91 raised group flags on the first line. Y5 brings no code, so no flag may be left
    // although the group values stay.
    EXPECT_EQ(std::count(ops.group_changed.begin(), ops.group_changed.end(), true), 0);
    EXPECT_EQ(ops.groups[group_skip], 0);
    EXPECT_EQ(ops.CornerR, 0);
    EXPECT_EQ(ops.LineNumber, 7);
}

TEST_F(ParserTest, BadWordLeavesValueAndFlagsAsTheyWere) {
    ASSERT_TRUE(Parse("X4 S100 T2 M5"));
    // Each word fails for its own reason: 12 characters in the number, a speed above 50000, a
    // negative tool and an M code that does not exist. Four errors show that parsing went on after
    // each of them.
    Parse("X1.2345678901 S99999 T-5 M999");
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_EQ(ops.Values[xPrefix], 4);
    EXPECT_EQ(ops.groups[group_s], 100);
    EXPECT_EQ(ops.groups[group_t], 2);
    EXPECT_EQ(ops.groups[group_m], 5);
    // The flags of the first line are cleared when the second begins, so a flag found here would
    // come from a refused word.
    EXPECT_FALSE(ops.group_changed[group_s] || ops.group_changed[group_t] || ops.group_changed[group_m]);
}

TEST_F(ParserTest, MessagesAndSubprogramTextAreTakenFromTheLine) {
    // The space after the mark is not part of the message. As with a comment, the G code value
    // becomes -1000.
    ASSERT_TRUE(Parse("? Check the tool"));
    EXPECT_EQ(ops.Misc_Message, "Check the tool");
    EXPECT_EQ(ChangedKinds(), std::set<int>{questionPrefix});
    EXPECT_EQ(ops.Values[gCode], -1000);

    // A text right after the mark keeps its first character.
    ASSERT_TRUE(Parse("?Check"));
    EXPECT_EQ(ops.Misc_Message, "Check");

    ASSERT_TRUE(Parse("N5 ! Roughing done"));
    EXPECT_EQ(ops.Misc_Message, "Roughing done");
    EXPECT_TRUE(ops.Changed[plingPrefix]);

    // The text runs to the end of the line, so the closing bracket lands in the message instead of
    // being parsed as a word.
    ASSERT_TRUE(Parse("[SUBPROGRAM 1234 = part.fnc]"));
    EXPECT_EQ(ops.groups[group_morvane], subprogramdirective);
    EXPECT_EQ(ops.Misc_Message, "1234 = part.fnc]");
    EXPECT_FALSE(ops.Changed[MorvaneClosePrefix]); // parsing ended with the text
}

TEST_F(ParserTest, TokenizerSplitsWordsSignsAndComments) {
    // Letters come out in upper case and a sign joins the number after it, so 5-3 gives "5" and
    // "-3". A comment becomes "(" and "1", and its text is dropped. NUL, semicolon and percent
    // sign separate words without giving a token. Long runs are cut: 40 letters into 31 and 9, 40
    // digits into 32 and 8.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"G01X10Y-5", {"G", "01", "X", "10", "Y", "-5"}},
        {"#1=5-3", {"#1", "=", "5", "-3"}},
        {"x-#3 IF[#1EQ5]", {"X", "-#3", "IF", "[", "#1", "EQ", "5", "]"}},
        {"G1 (comment X5", {"G", "1", "(", "1"}},
        {"X10,R2", {"X", "10", ",", "R", "2"}},
        {std::string("X1\0Y2;%Z3", 9), {"X", "1", "Y", "2", "Z", "3"}},
        {std::string(40, 'A'), {std::string(31, 'A'), std::string(9, 'A')}},
        {std::string(40, '1'), {std::string(32, '1'), std::string(8, '1')}},
    };
    for (const auto& [line, expected] : cases) {
        TTokenList list;
        CNCLineParser::ParseLine(line, list);
        std::vector<std::string> got;
        while (!list.Empty())
            got.emplace_back(list.Take());
        EXPECT_EQ(got, expected) << line;
    }
    // The first letter decides for XY and ST, but GOTO is not taken for a G word and gives
    // errorPrefix.
    EXPECT_EQ(CNCLineParser::Match("XY", TableList), xPrefix);
    EXPECT_EQ(CNCLineParser::Match("ST", TableList), sPrefix);
    EXPECT_EQ(CNCLineParser::Match(",", TableList), CornerChamferPrefix);
    EXPECT_EQ(CNCLineParser::Match("~", TableList), errorPrefix);
    EXPECT_EQ(CNCLineParser::Match("GOTO", TableList), errorPrefix);
}

TEST_F(ParserTest, ErrorsShowAMessageBoxOnlyWhenAsked) {
    {
        // The inner block ends this script before the next one is set up.
        cvtest::ScriptedDialogs dialogs; // strict: no dialog expected
        Parse("T-1 E5");
        EXPECT_EQ(errors.size(), 2u);
    }
    parser.SetShowErrorDialogueBox(true);
    cvtest::ScriptedDialogs dialogs;
    // The boxes must come in this order. For T-1 the box has the general text, while the error
    // event carries "Error in code, Tool Number Not Valid".
    dialogs.Message("Error in code, Value is invalid")
        .Message("Error too many G codes on one line")
        .Message("Error in code, Token not recognised");
    // G0 and G1 share a group and give one report; G17 and G90 belong to other groups and add
    // none. E5 comes last, so its message is the last one recorded.
    Parse("T-1 G0 G17 G1 G90 E5");
    EXPECT_EQ(errors.back().error_message, "Error in code, Token not recognised");
}

} // namespace

// Word values are read by a short-number path of the parser's own: every plain decimal of up to 11
// characters must read exactly as the run-time library's reader reads it, to the last bit, and any
// other text as before.
TEST_F(ParserTest, WordValuesReadAsTheLibraryReadsThem) {
    // Holds both sides of the length limit, 12345678901 with 11 characters and 123456789012 with
    // 12, besides signs, bare points and malformed numbers.
    std::vector<std::string> texts = {
        "0",   "-0",  "+0.000", "1.",         ".5",         "-.5",         "+.25",         "00012.5000",
        "0.1", "0.3", "2.675",  "-1234.5678", "9999999999", "12345678901", "0.000000001",  "1.7976",
        ".",   "-",   "+",      "1.2.3",      "--1",        "1-2",         "123456789012", "1#2"};
    std::mt19937 random(3);
    // The point stands last, so an index below 10 picks a digit and an index below 11 may also
    // pick the point.
    const char alphabet[] = "0123456789.";
    for (int n = 0; n < 20000; ++n) {
        std::string t = (n % 3 == 0) ? "-" : (n % 7 == 0) ? "+" : "";
        // At most 10 characters, which with a sign makes 11 and stays within the limit.
        const int length = 1 + static_cast<int>(random() % 10);
        for (int k = 0; k < length; ++k)
            t += alphabet[random() % (n % 5 == 0 ? 11 : 10)];
        // Inserting needs a text shorter than 11 so that the result still fits. The place is valid
        // even for one character: 1 / 2 + 1 is 1, which turns "5" into "5.".
        if (n % 2 == 0 && t.find('.') == std::string::npos && t.size() < 11) t.insert(t.size() / 2 + 1, ".");
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        double expected = 0;
        // The length is tested first, so a longer text counts as bad whatever the library would
        // say of it.
        const bool good = t.size() <= 11 && vcl::TryStrToFloat(t, expected);
        long double got = 0;
        EXPECT_EQ(parser.ParseDouble(t, got), good) << t;
        if (!good) continue;
        const double g = static_cast<double>(got);
        // Comparing bytes tells -0 from 0, which == would treat as equal.
        EXPECT_EQ(std::memcmp(&g, &expected, sizeof g), 0) << t << " read " << g << " not " << expected;
    }
}
