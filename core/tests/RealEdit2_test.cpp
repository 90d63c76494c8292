/*
 * Pins down the logic behind the number edit, its label, the spin edit and the calculator without
 * opening a window. The edit stores millimetres and shows them in the unit of its mode, so most
 * tests put a value in through one side, the number or the text, and read it from the other.
 * Limits, filters and change events are then checked on the same objects, and many lines depend on
 * the state that earlier lines left behind. The decimal separator belongs to the whole process, so
 * the edit and spin tests set it before they format or parse anything.
 */
#include "core/RealEdit2.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/CalculatorForm.h"
#include "core/GeneralUtils.h"
#include "core/RSpin.h"
#include "platform/ui/KeyEvents.h"

namespace {

class RealEditLogic : public ::testing::Test {
protected:
    // Runs before every test of the fixture, so a separator left over from another test cannot
    // change what is parsed here. The handler also checks that the edit passes itself as the
    // sender.
    void SetUp() override {
        SetDecimalSeperator(".");
        edit.OnChange = [this](TRealEditLogic* sender) {
            EXPECT_EQ(sender, &edit);
            ++changes;
        };
    }

    TRealEditLogic edit;
    int changes = 0;
};

TEST_F(RealEditLogic, DisplaysInTheUnitOfItsMode) {
    struct TCase {
        bool Metric;
        bool Meter;
        bool Feet;
        bool Ignore;
        long double Mm;
        const char* Shown;
    };
    // Metric and inch values keep six significant digits: 1234.5678 gives 1234.57, and 100 / 25.4
    // gives 3.93701. Metres keep four, so 12345678 mm is 12345.678 m and turns into 1.235E04. The
    // last row shows that the ignore flag leaves 25.4 unconverted even though the edit is
    // imperial.
    const TCase cases[] = {
        {true, false, false, false, 12.5L, "12.5"},  {true, false, false, false, 1234.5678L, "1234.57"},
        {true, false, false, false, 0.000001L, "0"}, {true, false, false, false, -0.25L, "-0.25"},
        {true, true, false, false, 1234, "1.234"},   {true, true, false, false, 12345678, "1.235E04"},
        {false, false, false, false, 25.4L, "1"},    {false, false, false, false, 100, "3.93701"},
        {false, false, true, false, 304.8L, "1"},    {false, false, false, true, 25.4L, "25.4"},
    };
    for (const TCase& c : cases) {
        // A new edit for each row, so no mode carries over from the row before.
        TRealEditLogic e;
        e.SetMetricMeter(c.Meter); // ignored in imperial mode, so set before leaving metric
        e.SetMetric(c.Metric);
        e.SetImperialFeet(c.Feet);
        e.SetIgnoreImperialConversion(c.Ignore);
        e.SetRValue(c.Mm);
        EXPECT_EQ(e.Text(), c.Shown) << static_cast<double>(c.Mm);
    }
}

// Reading parses the text and multiplies by the unit in force at that moment: 1.5 m is 1500, 2
// inches are 2 * 25.4 = 50.8, and 2 feet are 2 * 304.8 = 609.6.
TEST_F(RealEditLogic, ReadsMillimetresFromTheText) {
    edit.SetText("2");
    EXPECT_DOUBLE_EQ(static_cast<double>(edit.GetRValue()), 2.0);
    edit.SetMetricMeter(true);
    edit.SetText("1.5");
    EXPECT_DOUBLE_EQ(static_cast<double>(edit.GetRValue()), 1500.0);
    edit.SetMetricMeter(false);
    edit.SetMetric(false);
    EXPECT_EQ(edit.MaxLength(), 10);
    edit.SetText("2");
    EXPECT_DOUBLE_EQ(static_cast<double>(edit.GetRValue()), 50.8);
    edit.SetImperialFeet(true);
    edit.SetText("2");
    EXPECT_NEAR(static_cast<double>(edit.GetRValue()), 609.6, 1e-9);
    // Not a number: 0, and the text says so.
    edit.SetText("1.2.3");
    EXPECT_EQ(edit.GetRValue(), 0);
    EXPECT_EQ(edit.Text(), "0");
}

TEST_F(RealEditLogic, ChangingTheModeShowsTheSameStoredValue) {
    edit.SetRValue(50.8L);
    edit.SetMetric(false);
    EXPECT_EQ(edit.Text(), "2");
    edit.SetImperialFeet(true);
    EXPECT_EQ(edit.Text(), "0.1667");
    edit.SetMetric(true);
    EXPECT_EQ(edit.MaxLength(), 8);
    EXPECT_EQ(edit.Text(), "50.8");
}

TEST_F(RealEditLogic, LimitsClampTheValueAndTheTextAfterTheRead) {
    edit.SetMax(100);
    // 150 passes the limit while it is being typed. The first read returns it and then rewrites
    // the text, so two reads in a row give different numbers and the order of the next three
    // checks matters.
    edit.UserEdit("150");
    EXPECT_EQ(edit.GetRValue(), 150); // the read itself gives what was typed ...
    EXPECT_EQ(edit.Text(), "100");    // ... and leaves the limit behind
    EXPECT_EQ(edit.GetRValue(), 100);

    // Min 0 is "no limit" for SetMin, but SetMaxMin applies it.
    edit.SetRValue(-5);
    edit.SetMin(0);
    EXPECT_EQ(edit.Text(), "-5");
    // The maximum comes first in SetMaxMin. The stored -5 is below the new minimum 0 and is pulled
    // up at once, without a read in between.
    edit.SetMaxMin(10, 0);
    EXPECT_EQ(edit.Text(), "0");
    // A value set by the program is clamped on the way to the text, so 12 shows as 10 straight
    // away, unlike typed text, which waits for a read.
    edit.SetRValue(12);
    EXPECT_EQ(edit.Text(), "10");

    // Limits in mm, shown in the display unit.
    TRealEditLogic inch;
    inch.SetMetric(false);
    inch.SetMax(25.4L);
    // 3 inches are 76.2 mm, above the limit of 25.4 mm. The read returns 76.2, and the text then
    // shows the limit in inches, 25.4 / 25.4 = 1.
    inch.SetText("3");
    EXPECT_NEAR(static_cast<double>(inch.GetRValue()), 76.2, 1e-9);
    EXPECT_EQ(inch.Text(), "1");
    // A reversed pair is not stored.
    inch.SetMaxMin(1, 5);
    EXPECT_EQ(inch.Max(), 25.4L);
}

TEST_F(RealEditLogic, IntegerEditsRoundTheirLimitsAndDropTheSeparator) {
    edit.SetText("12.5");
    // Switching to integers removes the separator character and keeps the digits, so 12.5 becomes
    // 125 and not 12 or 13.
    edit.SetEditType(etInt);
    EXPECT_EQ(edit.Text(), "125");
    // 99.6 is rounded to 100 when it is stored. GetIValue then follows the same order as
    // GetRValue: it returns the 125 that is in the text and leaves 100 behind.
    edit.SetMax(99.6L);
    EXPECT_EQ(edit.Max(), 100);
    EXPECT_EQ(edit.GetIValue(), 125);
    EXPECT_EQ(edit.Text(), "100");
    edit.SetText("abc");
    EXPECT_EQ(edit.GetIValue(), 0);
    edit.SetIValue(42);
    EXPECT_EQ(edit.Text(), "42");
}

TEST_F(RealEditLogic, TypingFilter) {
    // IsValid judges a character against the text already present, the edit type and the sign
    // setting, so the text is set up before each group of checks.
    edit.SetText("5");
    for (char32_t c : {U'0', U'9', U'.', U'-', vclui::KeyBackspace})
        EXPECT_TRUE(edit.IsValid(c)) << int(c);
    for (char32_t c : {U'a', U'+', U',', U' ', vclui::KeyReturn, char32_t(22)})
        EXPECT_FALSE(edit.IsValid(c)) << int(c);
    edit.SetText("1.5");
    EXPECT_FALSE(edit.IsValid(U'.')); // a second separator
    edit.SetText("-5");
    EXPECT_FALSE(edit.IsValid(U'-')); // caret at the end, a "-" is there already
    edit.SetEditType(etInt);
    edit.SetText("5");
    EXPECT_FALSE(edit.IsValid(U'.'));
    edit.SetText("-5");
    // Allowing only positive numbers also strips the sign from text already there, so -5 becomes
    // 5, and from then on a minus is refused.
    edit.SetPosOnly(true);
    EXPECT_EQ(edit.Text(), "5");
    EXPECT_FALSE(edit.IsValid(U'-'));

    // The separator is the process's.
    SetDecimalSeperator(",");
    // With a comma as separator the point is refused, and both directions follow: "1,5" reads as
    // 1.5, and 2.25 is shown as "2,25".
    TRealEditLogic comma;
    EXPECT_TRUE(comma.IsValid(U','));
    EXPECT_FALSE(comma.IsValid(U'.'));
    comma.SetText("1,5");
    EXPECT_DOUBLE_EQ(static_cast<double>(comma.GetRValue()), 1.5);
    comma.SetRValue(2.25L);
    EXPECT_EQ(comma.Text(), "2,25");
    // Puts the process-wide value back for the tests that follow. The checks above are EXPECT and
    // not ASSERT, so a failed one still reaches this line.
    SetDecimalSeperator(".");
}

TEST_F(RealEditLogic, OnChangeOnlyAtCommitPoints) {
    edit.SetText("7"); // the program writing the text commits nothing
    edit.KeyUp(vclui::VK_RETURN);
    edit.DoExit();
    EXPECT_EQ(changes, 0);

    // UserEdit marks the text as modified, which SetText does not do. An ordinary key going up
    // commits nothing; Enter does.
    edit.UserEdit("8");
    edit.KeyUp('8');
    EXPECT_EQ(changes, 0);
    edit.KeyUp(vclui::VK_RETURN);
    EXPECT_EQ(changes, 1);
    // Enter on an unfinished number commits nothing.
    for (const char* unfinished : {"-", ".", "3."}) {
        // Each of these texts is modified, so it is the unfinished form alone that holds the
        // commit back. "3." counts as unfinished although it starts with a digit.
        edit.UserEdit(unfinished);
        edit.KeyUp(vclui::VK_RETURN);
    }
    EXPECT_EQ(changes, 1);
    edit.UserEdit("9");
    edit.Pasted();
    EXPECT_EQ(changes, 2);
    // The modified mark stays: every exit commits again.
    edit.DoExit();
    edit.DoExit();
    // One change from Enter after "8", one from the paste and one from each of the two exits make
    // four.
    EXPECT_EQ(changes, 4);
}

TEST_F(RealEditLogic, LeavingAnEmptiedEditShowsZeroUnlessTheOwnerHandlesTheExit) {
    TRealEditLogic untouched;
    int untouchedChanges = 0;
    untouched.OnChange = [&](TRealEditLogic*) { ++untouchedChanges; };
    // Set by the program, so the edit is not modified. The one change counted below therefore
    // comes from replacing the empty text with "0" on exit.
    untouched.SetText("");
    untouched.DoExit();
    EXPECT_EQ(untouched.Text(), "0");
    EXPECT_EQ(untouchedChanges, 1);

    int exits = 0;
    // Once an exit handler is attached, DoExit leaves the empty text to it. OnChange still fires,
    // this time because UserEdit marked the edit as modified.
    edit.OnExit = [&](TRealEditLogic*) { ++exits; };
    edit.UserEdit("");
    edit.DoExit();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(edit.Text(), "");
    EXPECT_EQ(changes, 1); // modified
}

TEST(RealEditLabel, PlacementTable) {
    // Edit at (100, 50), 80 x 20; label 40 x 14 with a 30-pixel caption; margin 4.
    struct TCase {
        TLabelPos Position;
        TLabelPlace Expected;
    };
    // Left placements subtract the caption, 100 - 30 - 4 = 66, while the three names ending in
    // Left after a left position subtract the margin alone, 100 - 4 = 96. Centring above or below
    // uses the label's width, 100 + (80 - 40) / 2 = 120. Vertically, 50 - 14 - 4 = 32 is above, 50
    // + 20 + 4 = 74 below, and 50 + (20 - 14) / 2 = 53 is the middle.
    const TCase cases[] = {
        {lpLeftTop, {66, 50}},        {lpLeftCenter, {66, 53}},     {lpLeftBottom, {66, 56}},
        {lpTopLeft, {100, 32}},       {lpBottomLeft, {100, 74}},    {lpLeftTopLeft, {96, 50}},
        {lpLeftCenterLeft, {96, 53}}, {lpLeftBottomLeft, {96, 56}}, {lpTopCenter, {120, 32}},
        {lpBottomCenter, {120, 74}},  {lpRightTop, {184, 50}},      {lpRightCenter, {184, 53}},
        {lpRighBottom, {184, 56}},
    };
    for (const TCase& c : cases) {
        const TLabelPlace place = PlaceLabel(c.Position, 100, 50, 80, 20, 40, 14, 30, 4);
        EXPECT_EQ(place, c.Expected) << c.Position;
    }
    // Halves truncate toward zero.
    EXPECT_EQ(PlaceLabel(lpTopCenter, 0, 20, 10, 5, 15, 10, 0, 0).Left, -2);
}

// ---- TRSpinEdit ----------------------------------------------------------------------------------

class TBeepingSpin : public TRSpinEditLogic {
public:
    int Beeps = 0;
    // Counts instead of making a sound, so a test can tell a refused click from one that merely
    // changed nothing.
    void Beep() override { ++Beeps; }
};

TEST(RSpinEditLogic, SpinsWithinTheLimitsAndReadsTheMinimumForNoNumber) {
    SetDecimalSeperator(".");
    TBeepingSpin spin;
    EXPECT_EQ(spin.Text(), "0");
    EXPECT_EQ(spin.Increment(), 1);
    spin.SetMinValue(0);
    spin.SetMaxValue(10);
    spin.SetValue(9.5L);
    // 9.5 + 1 would be 10.5, so the step is cut to the maximum 10, and the next click stays there.
    spin.UpClick();
    EXPECT_EQ(spin.Text(), "10");
    spin.UpClick();
    EXPECT_EQ(spin.Text(), "10");
    spin.SetIncrement(0.25L);
    spin.DownClick();
    EXPECT_EQ(spin.Text(), "9.75");
    spin.SetValue(-3);
    EXPECT_EQ(spin.Text(), "0");

    spin.SetText("abc");
    EXPECT_EQ(spin.GetValue(), 0);
    // The text is still "abc". It now reads as 2 because the minimum stands in at the time of the
    // read and was never stored as a value.
    spin.SetMinValue(2);
    EXPECT_EQ(spin.GetValue(), 2);
    // Equal limits: none.
    spin.SetMaxValue(2);
    spin.SetValue(1234.5L);
    EXPECT_EQ(spin.Text(), "1234.5");
    spin.SetValue(1.0L / 3);
    EXPECT_EQ(spin.Text(), "0.333333333333333");

    spin.SetReadOnly(true);
    spin.UpClick();
    spin.DownClick();
    EXPECT_EQ(spin.Beeps, 2);
    EXPECT_EQ(spin.Text(), "0.333333333333333");
}

TEST(RSpinEditLogic, ExitClampsTypedValuesAndTheFilterFollowsEditorEnabled) {
    SetDecimalSeperator(".");
    TRSpinEditLogic spin;
    int changes = 0;
    spin.OnChange = [&](TRSpinEditLogic*) { ++changes; };
    spin.SetMinValue(-5);
    spin.SetMaxValue(5);
    // In this class a text written by the program does fire OnChange, unlike in TRealEditLogic.
    spin.SetText("12");
    EXPECT_EQ(changes, 1);
    // The exit replaces 12 with the limit 5, and that new text is the second change. The next exit
    // finds 5 within the limits, writes nothing new and fires nothing.
    spin.DoExit();
    EXPECT_EQ(spin.Text(), "5");
    spin.DoExit();
    EXPECT_EQ(changes, 2);

    for (char32_t c : {U'+', U'-', U'7', U'.', vclui::KeyBackspace, char32_t(3)})
        EXPECT_TRUE(spin.IsValidChar(c));
    for (char32_t c : {U'a', U',', U'e', vclui::KeyReturn})
        EXPECT_FALSE(spin.IsValidChar(c));
    // With the editor disabled, even digits and backspace are refused, while control character 3
    // still passes.
    spin.SetEditorEnabled(false);
    EXPECT_TRUE(spin.IsValidChar(char32_t(3)));
    for (char32_t c : {U'7', U'-', vclui::KeyBackspace})
        EXPECT_FALSE(spin.IsValidChar(c));
}

// ---- TCalculator ---------------------------------------------------------------------------------

// Runs the commands of a text: digits, "." and "p" for pi; + - * / =; "c" clear, "e" CE, "s" sign.
std::string Press(TCalculatorLogic& calc, std::string_view keys) {
    for (char k : keys) {
        // A digit's command number is the digit itself. A character outside the table keeps -1,
        // which is passed on to DoCommand like the others.
        int32_t command = -1;
        if (k >= '0' && k <= '9') command = k - '0';
        switch (k) {
        case '.':
            command = TCalculatorLogic::cmdPoint;
            break;
        case 'p':
            command = TCalculatorLogic::cmdPi;
            break;
        case '+':
            command = TCalculatorLogic::cmdAdd;
            break;
        case '-':
            command = TCalculatorLogic::cmdSubtract;
            break;
        case '*':
            command = TCalculatorLogic::cmdMultiply;
            break;
        case '/':
            command = TCalculatorLogic::cmdDivide;
            break;
        case '=':
            command = TCalculatorLogic::cmdEquals;
            break;
        case 'c':
            command = TCalculatorLogic::cmdClear;
            break;
        case 'e':
            command = TCalculatorLogic::cmdDeleteLast;
            break;
        case 's':
            command = TCalculatorLogic::cmdChangeSign;
            break;
        default:
            break;
        }
        calc.DoCommand(command);
    }
    return calc.Display();
}

TEST(CalculatorLogic, Commands) {
    struct TCase {
        const char* Start;
        const char* Keys;
        const char* Shown;
    };
    // A calculated result gets four decimals, while typed digits stay as typed and a sign change
    // on 0 leaves 0. Dividing by zero shows 0. In "5+3+4=" the second plus replaces the pending 5
    // with 3, hence 7. Input stops at nineteen digits, and a second point is accepted, which the
    // next test relies on.
    const TCase cases[] = {
        {"0", "7/2=", "3.5000"},
        {"0", "c=", "0"},
        {"0", "5s", "-5"},
        {"0", "5ss", "5"},
        {"0", "0s", "0"},
        {"5", "e", "0"},
        {"12", "e", "1"},
        {"0", "5+3+4=", "7.0000"}, // no chaining: the second "+" keeps only 3
        {"0", "9/0=", "0"},
        {"0", "6*7=", "42.0000"},
        {"0", "2-5=", "-3.0000"},
        {"0", "p", "3.14159265358979"},
        {"12.5", "*2=", "25.0000"},
        {"0", "1..2", "1..2"},
        {"0", "1234567890123456789012", "1234567890123456789"},
    };
    for (const TCase& c : cases) {
        TCalculatorLogic calc;
        calc.SetDisplay(c.Start);
        EXPECT_EQ(Press(calc, c.Keys), c.Shown) << c.Start << " " << c.Keys;
    }
}

TEST(CalculatorLogic, EvaluatingNoNumberKeepsTheState) {
    TCalculatorLogic calc;
    // The plus moves "1..2" into the accumulator as text without parsing it, so the mistake
    // surfaces only at the equals command. That command must fail without touching accumulator,
    // display or operator, or the entry would be lost.
    Press(calc, "1..2+3");
    std::string error;
    EXPECT_FALSE(calc.DoCommand(TCalculatorLogic::cmdEquals, &error));
    EXPECT_EQ(error, "'1..2' is not a valid floating point value");
    EXPECT_EQ(calc.Accumulator, "1..2");
    EXPECT_EQ(calc.Display(), "3");
    EXPECT_EQ(calc.Operator, opAdd);
}

TEST(CalculatorLogic, KeyTable) {
    struct TCase {
        uint16_t Key;
        int32_t Command;
    };
    // These are key codes and not characters. The plus of the main keyboard and that of the keypad
    // give different commands, 12 and 11, and VK_OEM_MINUS gives none although VK_SUBTRACT does.
    const TCase cases[] = {
        {'0', 0},
        {'9', 9},
        {'P', 10},
        {vclui::VK_ADD, 11},
        {vclui::VK_OEM_PLUS, 12},
        {vclui::VK_SUBTRACT, 13},
        {vclui::VK_RETURN, 14},
        {0x3D, 15},
        {vclui::VK_BACK, 16},
        {vclui::VK_DELETE, 17},
        {vclui::VK_DECIMAL, 18},
        {vclui::VK_DIVIDE, 19},
        {vclui::VK_MULTIPLY, 20},
        {vclui::VK_INSERT, 21},
        {vclui::VK_NUMPAD0 + 4, 4}, // keypad digits act as digits
        {vclui::VK_OEM_MINUS, -1},
        {'A', -1},
        {vclui::VK_ESCAPE, -1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TCalculatorLogic::CommandOfKey(c.Key), c.Command) << std::hex << c.Key;
}

} // namespace
