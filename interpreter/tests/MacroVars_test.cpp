/*
 * Exercises a store of numbered macro variables, first directly and then through the line parser
 * that reads and writes it. Parsing a line puts assignments into the store and address words into
 * the record, while structure errors reach both an error callback and a message dialog. The record
 * is kept from line to line, because system variables report the state the previous line left in
 * it. The last test runs the parser with no store attached.
 */
#include "interpreter/MacroVars.h"

#include "interpreter/NCLineParser.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The same text is expected from the callback and in the dialog, so both checks share this
// constant.
const std::string kMacroInvalid = "Macro programming structure is invalid";

// The table takes both sides of each range boundary. Numbers fall into three kinds: writable,
// read-only and not a variable at all.
TEST(MacroVarsStore, RangesAndReadOnlyVariables) {
    TMacroVarsForm store;
    const struct {
        int32_t index;
        bool variable;
        bool writable;
    } cases[] = {{-1, false, false},   {0, true, false},     {1, true, true},     {33, true, true},
                 {34, false, false},   {99, false, false},   {100, true, true},   {149, true, true},
                 {150, false, false},  {499, false, false},  {500, true, true},   {531, true, true},
                 {532, false, false},  {3999, false, false}, {4000, true, false}, {4137, true, false},
                 {4138, false, false}, {5000, false, false}, {5001, true, false}, {5084, true, false},
                 {5085, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The odd starting value shows that the number is written even when the call returns false
        // for something that is no variable.
        int32_t index = 12345;
        EXPECT_EQ(store.GetMacroIndex(std::to_string(c.index), index), c.variable);
        EXPECT_EQ(index, c.index);
        // True means that the variable exists, not that the value was stored: number 4000 returns
        // true and still reads 0 afterwards.
        EXPECT_EQ(store.SetRealVar(c.index, 3.5), c.variable);
        EXPECT_EQ(store.GetValue(c.index), c.writable ? 3.5 : 0.0);
        EXPECT_EQ(store.GetRealVar(std::to_string(c.index)), c.variable ? (c.writable ? 3.5 : 0.0) : 9e9);
    }
    int32_t index = 0;
    // Text that is not a whole number gives -1, unlike a plain number outside the ranges, which is
    // passed back as it is.
    EXPECT_FALSE(store.GetMacroIndex("1.0", index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(store.GetMacroIndex("", index));

    store.SetValue(2, 2.5);
    store.SetValue(3, 3.5);
    store.SetValue(4, -1e30);
    EXPECT_EQ(store.GetIntVar("2"), 2); // halves to even
    EXPECT_EQ(store.GetIntVar("3"), 4);
    // Values beyond the integer range are clamped instead of wrapping. A number that is no
    // variable reads as 9999999, the integer counterpart of the 9e9 from GetRealVar.
    EXPECT_EQ(store.GetIntVar("4"), INT32_MIN);
    EXPECT_EQ(store.GetIntVar("77"), 9999999);
    store.SetValue(2, NAN);
    // Storing NaN is ignored, so the earlier 2.5 remains.
    EXPECT_EQ(store.GetValue(2), 2.5);
}

TEST(MacroVarsStore, SystemVariablesFollowTheRecord) {
    TMacroVarsForm store;
    TCNC_Groups ops;
    ops.Clear();
    ops.groups[group03] = 91;
    ops.groups[group_morvane] = 4;
    ops.Values[xPrefix] = 12.5;
    ops.Values[arcRadius] = 3;
    ops.Values[CornerChamferPrefix] = 8;
    // Numbers that SetRealVar leaves unchanged are filled from the record here: group codes such
    // as group03 appear from 4003, and word values such as X at 4101. The 8 in CornerChamferPrefix
    // must not show up at 4029.
    store.FillInSystemVars(ops);
    EXPECT_EQ(store.GetValue(4003), 91);
    EXPECT_EQ(store.GetValue(4028), 4);
    EXPECT_EQ(store.GetValue(4101), 12.5);
    EXPECT_EQ(store.GetValue(4137), 3);
    EXPECT_EQ(store.GetValue(4029), 0);
    store.ClearVars();
    EXPECT_EQ(store.GetValue(4003), 0);
}

TEST(MacroVarsStore, SavedVariablesSurviveThroughTheSettingsFile) {
    const std::string file = (cvtest::MakeTempDir() / "main.ini").string();
    {
        vcl::TMemIniFile ini(file);
        ini.WriteString("Macro Variables", "501", "junk");
        ini.WriteFloat("Macro Variables", "502", 7.25);
        {
            // The inner scope ends the store while the settings object is still alive, since its
            // destructor writes into that object. This also has to happen before UpdateFile, or
            // the last values would miss the file.
            TMacroVarsForm store;
            store.SetSettings(&ini);
            // An entry that cannot be read as a number loads as 0 and does not disturb its
            // neighbour 502.
            EXPECT_EQ(store.GetValue(501), 0);
            EXPECT_EQ(store.GetValue(502), 7.25);
            store.SetValue(500, 1.5);
            store.SetValue(531, -2);
            store.SetValue(1, 9); // local: not kept
            store.SaveSavedVars();
            EXPECT_EQ(ini.ReadString("Macro Variables", "500", ""), "1.5");
            // Changed after the explicit save, so the -3 found later can have come from the
            // destructor alone.
            store.SetValue(531, -3);
        } // destruction writes them as well
        ASSERT_TRUE(ini.UpdateFile());
    }
    // A new settings object reads the file from disk, so values held just in memory cannot pass.
    vcl::TMemIniFile ini(file);
    TMacroVarsForm store;
    store.SetSettings(&ini);
    EXPECT_EQ(store.GetValue(500), 1.5);
    EXPECT_EQ(store.GetValue(531), -3);
    EXPECT_EQ(store.GetValue(1), 0);
    EXPECT_FALSE(ini.ValueExists("Macro Variables", "1"));
    store.SetSettings(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Macro lines through the parser.

class MacroLineTest : public ::testing::Test {
protected:
    MacroLineTest() {
        parser.SetMacrovars(&store);
        // The handler joins the offending text and the message with a bar, so one string
        // comparison checks both. The reported position has to be the record's line number, not a
        // column.
        parser.SetOnErrorEvent([this](void*, int32_t pos, const std::string& s, const std::string& m) {
            EXPECT_EQ(pos, ops.LineNumber);
            errors.push_back(s + "|" + m);
        });
        ops.Clear();
        ops.LineNumber = 3;
    }

    // Clears the errors, so they describe the latest line, but leaves the record alone because
    // later lines depend on earlier ones.
    bool Parse(const std::string& line) {
        errors.clear();
        return parser.ParseLineContents(line, ops);
    }

    // Declared before the parser, so it is destroyed after the parser that refers to it.
    TMacroVarsForm store;
    CNCLineParser parser;
    TCNC_Groups ops;
    std::vector<std::string> errors;
};

// Operators have no precedence: 2 + 3 * 4 is (2 + 3) * 4 = 20. A leading function takes just its
// own operands, so SQRT 16 + 1 is 4 + 1 and not the root of 17. SIN and COS work in degrees, while
// ATAN takes two operands and answers in radians.
TEST_F(MacroLineTest, ExpressionsEvaluateLeftToRight) {
    const struct {
        const char* line;
        long double expected;
    } cases[] = {
        {"#1 = 2 + 3 * 4", 20},
        {"#1 = 10 / 4", 2.5},
        {"#1=5-3", 2},
        {"#1 = 5 -3", 2},
        {"#1 = 5 - 3", 2},
        {"#1=#2-#3", 6},
        {"#1 = -#2 * 2", -20},
        {"#1 = SIN 30", 0.5},
        {"#1 = COS 60", 0.5},
        {"#1 = 2 * SIN 30", 60}, // a function word after the first value is not applied
        {"#1 = ATAN 1 1", 0.78539816339744830962L},
        {"#1 = ROUND 2.5", 2},
        {"#1 = ROUND 3.5", 4},
        {"#1 = SQRT 16 + 1", 5},
        {"#1 = ABS -3", 3},
        {"#1 = 5 (COMMENT 7", 5},
        {"N20 #1 = 8", 8},
        {"#1 = #5000 + 1", 5001}, // a number that is no variable reads as itself
        {"#1 = -#5000", -5000},
        {"#1 =", 0},
        {"##9 = 4", 4}, // #9 holds 1: the target is #1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Reset for each line because the lines overwrite #1. The 99 also shows that an empty
        // right side really stores 0.
        store.SetValue(1, 99);
        store.SetValue(2, 10);
        store.SetValue(3, 4);
        store.SetValue(9, 1);
        EXPECT_TRUE(Parse(c.line));
        EXPECT_NEAR(static_cast<double>(store.GetValue(1)), static_cast<double>(c.expected), 1e-12);
        EXPECT_TRUE(errors.empty());
    }
}

// Covers read-only targets, a number that is no variable, and results that are not finite; #1 is
// still 0 in the last line, so it divides by zero. All of these are silent: the parse succeeds and
// no error is raised.
TEST_F(MacroLineTest, AssignmentsThatCannotStoreLeaveEverythingAsItWas) {
    const char* lines[] = {"#0 = 3",       "#4001 = 3",      "#50 = 3",      "#5001 = 3",
                           "#101 = 1 / 0", "#101 = SQRT -4", "#101 = 1 / #1"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        store.SetValue(101, 7);
        EXPECT_TRUE(Parse(line));
        EXPECT_EQ(store.GetValue(101), 7);
        EXPECT_EQ(store.GetValue(0), 0);
        EXPECT_EQ(store.GetValue(4001), 0);
        EXPECT_EQ(store.GetValue(5001), 0);
        EXPECT_TRUE(errors.empty());
    }
    // A target that is no number: the tokens left are read as an ordinary line.
    EXPECT_TRUE(Parse("#X5"));
    EXPECT_EQ(ops.Values[xPrefix], 5);
    EXPECT_TRUE(ops.Changed[xPrefix]);
}

TEST_F(MacroLineTest, WordsReadVariablesAndSystemVariablesShowThePreviousLine) {
    ASSERT_TRUE(Parse("#101 = 5"));
    // The minus sign applies to the value read, giving Y-5. Z reads 0 because no group03 code has
    // been seen yet.
    ASSERT_TRUE(Parse("G1 X#101 Y-#101 Z#4003 S#101 M#40"));
    EXPECT_EQ(ops.Values[xPrefix], 5);
    EXPECT_EQ(ops.Values[yPrefix], -5);
    EXPECT_EQ(ops.Values[zPrefix], 0);
    EXPECT_EQ(ops.groups[group_s], 5);
    EXPECT_EQ(ops.groups[group_m], 40); // #40 is no variable: the number itself
    EXPECT_TRUE(errors.empty());

    ASSERT_TRUE(Parse("G91 X#4101"));
    EXPECT_EQ(ops.Values[xPrefix], 5); // X of the line before
    ASSERT_TRUE(Parse("#2 = #4003 + #4001"));
    // G91 from the line before gives 91, and the G1 from two lines before is still in force,
    // giving 1.
    EXPECT_EQ(store.GetValue(2), 92);

    // Words that need a whole number round the variable, so 2.6 becomes 3 for both T and N.
    store.SetValue(3, 2.6);
    ASSERT_TRUE(Parse("T#3 N#3"));
    EXPECT_EQ(ops.groups[group_t], 3);
    EXPECT_EQ(ops.Values[nprefix], 3);
}

TEST_F(MacroLineTest, GotoAndIf) {
    ASSERT_TRUE(Parse("N10 GOTO 25"));
    // A jump is not carried out here but recorded as P25 with M99, leaving whoever uses the record
    // to follow it.
    EXPECT_EQ(ops.Values[pPrefix], 25);
    EXPECT_EQ(ops.Values[mCode], 99);
    EXPECT_TRUE(ops.Changed[pPrefix] && ops.Changed[mCode]);

    store.SetValue(1, 0);
    ASSERT_TRUE(Parse("IF [#1 NE 0] GOTO 5"));
    // A false condition drops the rest of the line. The flag has to be tested rather than the
    // value, because the change flags start afresh on each line while P still holds the 25 from
    // before.
    EXPECT_FALSE(ops.Changed[pPrefix]);
    store.SetValue(1, 5);
    ASSERT_TRUE(Parse("IF [#1 EQ 5] GOTO 10"));
    EXPECT_EQ(ops.Values[pPrefix], 10);
    EXPECT_TRUE(ops.Changed[pPrefix]);

    const struct {
        const char* condition;
        bool holds; // with #1 = 5
    } conditions[] = {{"EQ 5", true}, {"NE 5", false}, {"GT 4", true}, {"GT 5", false},
                      {"GE 5", true}, {"LT 5", false}, {"LT 6", true}, {"LE 5", true}};
    for (const auto& c : conditions) {
        // Starting from 0 and adding 1 tells a single execution from none and from a repeated one.
        store.SetValue(2, 0);
        ASSERT_TRUE(Parse(std::string("IF [#1 ") + c.condition + "] THEN #2 = #2 + 1"));
        EXPECT_EQ(store.GetValue(2), c.holds ? 1 : 0) << c.condition;
    }

    ASSERT_TRUE(Parse("IF [#1 EQ 5] G1 X#1 Y2"));
    EXPECT_EQ(ops.groups[group01], 1);
    EXPECT_EQ(ops.Values[xPrefix], 5);
    EXPECT_EQ(ops.Values[yPrefix], 2);
    // Each true condition hands the rest of the line on, so conditions can be chained, and an
    // assignment may follow without THEN.
    ASSERT_TRUE(Parse("IF [1 EQ 1] IF [2 GT 1] #2 = 42"));
    EXPECT_EQ(store.GetValue(2), 42);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MacroLineTest, StructureErrorsAreReportedAndShown) {
    cvtest::ScriptedDialogs dialogs;
    // One reply is queued for each of the four faulty lines below.
    dialogs.Message(kMacroInvalid).Message(kMacroInvalid).Message(kMacroInvalid).Message(kMacroInvalid);

    EXPECT_TRUE(Parse("IF [#1 XX 0] GOTO 5"));
    // The text before the bar is empty for an unknown comparison, whereas the other faults quote
    // the line with its blanks removed. Parsing still returns true, so callers have to watch the
    // callback to notice a fault.
    EXPECT_EQ(errors, std::vector<std::string>{"|" + kMacroInvalid});
    EXPECT_FALSE(ops.Changed[pPrefix]);

    EXPECT_TRUE(Parse("N5 GOTO X"));
    EXPECT_EQ(errors, std::vector<std::string>{"N5GOTOX|" + kMacroInvalid});

    EXPECT_TRUE(Parse("IF #1 EQ 0 GOTO 5"));
    EXPECT_EQ(errors, std::vector<std::string>{"IF#1EQ0GOTO5|" + kMacroInvalid});

    store.SetValue(1, 1);
    EXPECT_TRUE(Parse("#1 = ATAN 1"));
    EXPECT_EQ(errors, std::vector<std::string>{"#1=ATAN1|" + kMacroInvalid});
    // ATAN with one operand is a structure error, and its target keeps the old value.
    EXPECT_EQ(store.GetValue(1), 1);
}

// With no store, #n stands for n itself: X#101 gives 101, and #1 EQ 1 holds although the first
// line assigned 7. The assignment is dropped without an error.
TEST(MacroLineWithoutStore, NumbersReadAsThemselvesAndNothingIsStored) {
    CNCLineParser parser;
    int errors = 0;
    parser.SetOnErrorEvent([&](void*, int32_t, const std::string&, const std::string&) { ++errors; });
    TCNC_Groups ops;
    ops.Clear();
    EXPECT_TRUE(parser.ParseLineContents("#1 = 5 + 2", ops));
    EXPECT_TRUE(parser.ParseLineContents("X#101 S#20", ops));
    EXPECT_EQ(ops.Values[xPrefix], 101);
    EXPECT_EQ(ops.groups[group_s], 20);
    EXPECT_TRUE(parser.ParseLineContents("IF [#1 EQ 1] GOTO 7", ops));
    EXPECT_EQ(ops.Values[pPrefix], 7);
    EXPECT_EQ(errors, 0);
}

} // namespace
