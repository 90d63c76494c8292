/*
 * Exercises a spin edit with a slider whose value lives in its text: setters format and clamp into
 * the text, getters parse and clamp out of it. Integer and real modes differ in what a getter
 * writes back, and inch mode changes the text alone while values and increments stay in
 * millimetres. Arrow clicks and slider drags go through the same limits. Change events come at
 * once or, with a delay set, from a timer, so the last test has to wait in a way that lets timers
 * run.
 */
#include "core/Spinsld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "core/GeneralUtils.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"

namespace {

class TCountingSpin : public TSpinSliderLogic {
public:
    int Beeps = 0;
    // Replaces the sound with a count, which is how the read-only tests see that an action was
    // refused.
    void Beep() override { ++Beeps; }
};

class SpinSliderLogic : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeperator("."); }
    TCountingSpin spin;
};

TEST_F(SpinSliderLogic, StartsAsPlacedOnAWindow) {
    EXPECT_EQ(spin.Text(), "0");
    EXPECT_EQ(spin.Increment(), 1.0);
    EXPECT_EQ(spin.FormatString(), "0.000");
    EXPECT_EQ(spin.NumberType(), ntInteger);
    EXPECT_EQ(spin.MaxValueFloat(), 100.0);
    EXPECT_EQ(spin.SliderSpeed(), 1);
    EXPECT_TRUE(spin.EditorEnabled());
    EXPECT_EQ(spin.ChangeDelayTime(), 0);
}

TEST_F(SpinSliderLogic, RealValuesShowWithTheFormatAndReadBackInMillimetres) {
    spin.SetNumberType(ntFloat);
    spin.SetMinValueFloat(-1000);
    spin.SetMaxValueFloat(1000);
    spin.SetValueFloat(12.3456);
    // The format cuts the value to three decimals, and since the text is what gets read, 12.346
    // comes back and not 12.3456.
    EXPECT_EQ(spin.Text(), "12.346");
    EXPECT_DOUBLE_EQ(spin.GetValueFloat(), 12.346);

    struct TCase {
        const char* Text;
        double Value;
    };
    // Letters and blanks are skipped, a comma counts as a point, and later points are dropped, so
    // "-2.5.3" reads as -2.53. Empty text or a lone sign is 0, whereas a text that still forms no
    // number falls to the lower limit.
    const TCase cases[] = {
        {"", 0},           {"-", 0},   {"+", 0},       {"1,5 mm", 1.5},
        {"-2.5.3", -2.53}, {" 7 ", 7}, {"1-2", -1000}, // no number: the lower limit
    };
    for (const TCase& c : cases) {
        spin.SetText(c.Text);
        EXPECT_DOUBLE_EQ(spin.GetValueFloat(), c.Value) << c.Text;
    }

    // The process's separator shows in the text.
    SetDecimalSeperator(",");
    spin.SetValueFloat(2.5);
    EXPECT_EQ(spin.Text(), "2,500");
    EXPECT_DOUBLE_EQ(spin.GetValueFloat(), 2.5);
}

TEST_F(SpinSliderLogic, RealLimits) {
    spin.SetNumberType(ntFloat);
    spin.SetMinValueFloat(-10);
    spin.SetMaxValueFloat(40);
    spin.SetText("55");
    EXPECT_EQ(spin.GetValueFloat(), 40);
    EXPECT_EQ(spin.Text(), "40"); // above: the text shows the limit
    spin.SetText("-12");
    EXPECT_EQ(spin.GetValueFloat(), -10);
    EXPECT_EQ(spin.Text(), "-12"); // below: the text stays
    // The setter clamps and then applies the format, giving "40.000", whereas the getter above
    // wrote the bare limit "40".
    spin.SetValueFloat(99);
    EXPECT_EQ(spin.Text(), "40.000");

    // Equal limits: the setter takes anything, the getter still clamps.
    spin.SetMinValueFloat(0);
    spin.SetMaxValueFloat(0);
    spin.SetValueFloat(7);
    EXPECT_EQ(spin.Text(), "7.000");
    EXPECT_EQ(spin.GetValueFloat(), 0);
}

TEST_F(SpinSliderLogic, InchModeShowsInchesAndReturnsMillimetres) {
    spin.SetNumberType(ntFloat);
    spin.SetMaxValueFloat(1000);
    spin.SetValueFloat(25.4);
    // Switching the mode rewrites the text from the value, 25.4 / 25.4 = 1, and sets a pattern
    // with five decimals.
    spin.SetInchMode(true);
    EXPECT_EQ(spin.FormatString(), "0.00000");
    EXPECT_EQ(spin.Text(), "1.00000");
    spin.SetText("2");
    EXPECT_DOUBLE_EQ(spin.GetValueFloat(), 50.8);
    // The text still says 2 inches, or 50.8 mm. The read returns the limit 40 and writes 40 / 25.4
    // to the text without the display pattern, hence the long fraction.
    spin.SetMaxValueFloat(40);
    EXPECT_DOUBLE_EQ(spin.GetValueFloat(), 40);
    EXPECT_EQ(spin.Text(), "1.5748031496063");
    // An increment of 25.4 steps one shown inch.
    spin.SetMaxValueFloat(1000);
    spin.SetIncrement(25.4);
    spin.SetValueFloat(25.4);
    spin.UpClick();
    EXPECT_EQ(spin.Text(), "2.00000");
    spin.SetInchMode(false);
    EXPECT_EQ(spin.Text(), "50.800");
    // Every call resets the pattern, a changed mode or not.
    spin.SetFormatString("0.0");
    spin.SetInchMode(false);
    EXPECT_EQ(spin.FormatString(), "0.000");
}

TEST_F(SpinSliderLogic, IntegerValuesClampAtBothLimits) {
    spin.SetMinValue(10);
    spin.SetMaxValue(100);
    struct TCase {
        const char* Text;
        int32_t Value;
        const char* TextAfter;
    };
    // Unlike in real mode, a number below the minimum also rewrites the text, so 5 becomes 10.
    // Empty text and a lone sign read as 0 although that lies under the minimum, and texts that
    // are not whole numbers read as the minimum but stay as typed.
    const TCase cases[] = {
        {"250", 100, "100"}, {"5", 10, "10"}, {"-7", 10, "10"},   {"50", 50, "50"},
        {"", 0, ""},         {"+", 0, "+"},   {"1.5", 10, "1.5"}, {"abc", 10, "abc"},
    };
    for (const TCase& c : cases) {
        spin.SetText(c.Text);
        EXPECT_EQ(spin.GetValue(), c.Value) << c.Text;
        EXPECT_EQ(spin.Text(), c.TextAfter) << c.Text;
    }
    spin.SetValue(1000);
    EXPECT_EQ(spin.Text(), "100");
    spin.SetText("7");
    // Confirm applies the limits without a getter being called.
    spin.Confirm();
    EXPECT_EQ(spin.Text(), "10");
}

TEST_F(SpinSliderLogic, ArrowsSnapToTheIncrementGridAndStayInTheLimits) {
    spin.SetNumberType(ntFloat);
    spin.SetMinValueFloat(-10);
    spin.SetMaxValueFloat(10);
    spin.SetIncrement(0.5);
    struct TCase {
        double Start;
        bool Up;
        const char* Shown;
    };
    // A click goes to the next multiple of the increment and does not simply add it: 1.23 goes up
    // to 1.5 and not to 1.73. A value already on the grid moves a whole step, and -1.23 goes up to
    // -1.0, toward zero.
    const TCase cases[] = {
        {1.23, true, "1.500"},    {1.23, false, "1.000"}, {1.5, true, "2.000"},   {-1.23, true, "-1.000"},
        {-1.23, false, "-1.500"}, {9.8, true, "10.000"},  {10.0, true, "10.000"}, {-10.0, false, "-10.000"},
    };
    for (const TCase& c : cases) {
        spin.SetValueFloat(c.Start);
        c.Up ? spin.UpClick() : spin.DownClick();
        EXPECT_EQ(spin.Text(), c.Shown) << c.Start << (c.Up ? " up" : " down");
    }
    // Decimal steps that binary cannot hold exactly still move on.
    spin.SetIncrement(0.1);
    // In doubles 0.3 / 0.1 comes out just below 3. Taking the whole part and adding one would land
    // on 0.3 again, and the arrow would be stuck.
    spin.SetValueFloat(0.3);
    spin.UpClick();
    EXPECT_EQ(spin.Text(), "0.400");
    spin.DownClick();
    spin.DownClick();
    EXPECT_EQ(spin.Text(), "0.200");

    TCountingSpin integer;
    integer.SetMinValue(0);
    integer.SetMaxValue(100);
    integer.SetIncrement(5);
    const std::pair<int32_t, bool> steps[] = {{12, true}, {12, false}, {10, true}, {10, false}};
    const char* shown[] = {"15", "10", "15", "5"};
    for (size_t i = 0; i < std::size(steps); ++i) {
        integer.SetValue(steps[i].first);
        steps[i].second ? integer.UpClick() : integer.DownClick();
        EXPECT_EQ(integer.Text(), shown[i]) << i;
    }
    integer.SetValue(98);
    integer.UpClick();
    EXPECT_EQ(integer.Text(), "100");
    integer.SetValue(2);
    integer.DownClick();
    EXPECT_EQ(integer.Text(), "0");

    integer.SetReadOnly(true);
    integer.UpClick();
    integer.DownClick();
    EXPECT_EQ(integer.Text(), "0");
    EXPECT_EQ(integer.Beeps, 2);
}

TEST_F(SpinSliderLogic, SliderDragStepsBySpeed) {
    spin.SetMinValue(-1000);
    spin.SetMaxValue(1000);
    TSliderDrag drag{true, 100, 100};
    spin.SetSliderSpeed(5);
    // A positive speed multiplies: 100 - 98 = 2 pixels, times 5, is 10. The reference position
    // then moves to 98, so the next move is measured from there.
    spin.Move(drag, 98); // two pixels up: ten steps
    EXPECT_EQ(spin.Text(), "10");
    EXPECT_EQ(drag.PressedY, 98);

    spin.SetSliderSpeed(-5); // five pixels a step; smaller moves accumulate
    // Three pixels are less than one step of five, so both value and reference stay. If the
    // reference moved here, a slow drag would never add up to a step.
    spin.Move(drag, 95);
    EXPECT_EQ(spin.Text(), "10");
    EXPECT_EQ(drag.PressedY, 98);
    // Now 98 - 92 = 6 pixels have gathered, enough for one step. The following move goes down by
    // 11 pixels, which is two whole steps back.
    spin.Move(drag, 92);
    EXPECT_EQ(spin.Text(), "11");
    spin.Move(drag, 103);
    EXPECT_EQ(spin.Text(), "9");

    spin.SetSliderSpeed(0);
    // A speed of 0 is replaced by 1, so one pixel gives one step.
    spin.Move(drag, 102);
    EXPECT_EQ(spin.SliderSpeed(), 1);
    EXPECT_EQ(spin.Text(), "10");

    drag.Pressed = false;
    // A move without the button pressed is ignored silently; the single beep counted at the end
    // belongs to the read-only move.
    spin.Move(drag, 0);
    EXPECT_EQ(spin.Text(), "10");
    drag.Pressed = true;
    spin.SetReadOnly(true);
    spin.Move(drag, 0);
    EXPECT_EQ(spin.Text(), "10");
    EXPECT_EQ(spin.Beeps, 1);
}

TEST_F(SpinSliderLogic, TypingFilter) {
    for (char32_t c : {U'+', U'-', U'5', char32_t(8), char32_t(3)})
        EXPECT_TRUE(spin.IsValidChar(c)) << int(c);
    for (char32_t c : {U'.', U',', U'a', char32_t(13)})
        EXPECT_FALSE(spin.IsValidChar(c)) << int(c);
    // Real mode accepts both separators, whichever one the process uses, to match the reader,
    // which takes either.
    spin.SetNumberType(ntFloat);
    EXPECT_TRUE(spin.IsValidChar(U'.'));
    EXPECT_TRUE(spin.IsValidChar(U','));
    spin.SetEditorEnabled(false);
    for (char32_t c : {U'5', U'.', char32_t(8)})
        EXPECT_FALSE(spin.IsValidChar(c)) << int(c);
    EXPECT_TRUE(spin.IsValidChar(char32_t(3)));
}

TEST_F(SpinSliderLogic, CalculatorClickHandsTheTextToTheHandler) {
    spin.CalcClick(1, 2); // no handler: nothing
    EXPECT_EQ(spin.Text(), "0");
    // The text is passed by reference, and whatever the handler leaves in it becomes the text of
    // the edit.
    spin.OnCalcClick = [&](TSpinSliderLogic* sender, int32_t x, int32_t y, std::string& text) {
        EXPECT_EQ(sender, &spin);
        EXPECT_EQ(x, 30);
        EXPECT_EQ(y, 40);
        EXPECT_EQ(text, "0");
        text = "17";
    };
    spin.CalcClick(30, 40);
    EXPECT_EQ(spin.Text(), "17");
}

// Polls instead of sleeping once, so the test goes on as soon as the condition holds. The time
// limit turns an event that never comes into a failure instead of a hang, and the last call
// decides the result when time runs out.
bool WaitUntil(const std::function<bool()>& done, int limitMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done() && std::chrono::steady_clock::now() < end)
        vcl::DelayKeepCursor(10);
    return done();
}

TEST_F(SpinSliderLogic, ChangeDelayFiresOnceAfterABurst) {
    int changes = 0;
    spin.OnChange = [&](TSpinSliderLogic*) { ++changes; };
    spin.SetText("1");
    EXPECT_EQ(changes, 1); // no delay: at once
    spin.SetValue(1);      // the same text: no change
    EXPECT_EQ(changes, 1);

    spin.SetChangeDelayTime(300);
    spin.SetText("12");
    spin.SetText("123");
    spin.SetValue(124);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(spin.ChangeDelayTimer().Enabled());
    EXPECT_EQ(spin.ChangeDelayTimer().Interval(), 300u);
    vcl::Delay(150); // well inside the delay
    // Without the restart, the 300 ms begun at 124 would be over by the end of the second wait.
    // The change to 125 starts them anew, so about half is still left when the count is checked.
    spin.SetText("125");
    vcl::Delay(150);
    EXPECT_EQ(changes, 1); // each change restarted the wait

    ASSERT_TRUE(WaitUntil([&] { return changes == 2; }));
    EXPECT_FALSE(spin.ChangeDelayTimer().Enabled());
    // Longer than the delay, so a timer that kept running would show up as a third change.
    vcl::Delay(400);
    EXPECT_EQ(changes, 2);
}

} // namespace
