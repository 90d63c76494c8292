/*
 * Drives the spin edit in a real window with key, mouse and clipboard events, so that its filters,
 * clamping and focus handling run as they do for a user. The fixture puts the edit beside a plain
 * line edit, which serves to take the focus away, and counts OnChange calls. Typed text is turned
 * into a value on Return or on leaving the edit, so the tests type first, commit, and then read
 * both the text and the value.
 */
#include "core/Spinsld.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "core/CalculatorForm.h"
#include "core/GeneralUtils.h"
#include "core/tests/support/ControlTesting.h"
#include "platform/app/Waits.h"

namespace {

using controltest::GiveFocus;
using controltest::MoveFocus;
using controltest::WaitUntil;

// Delivers the event at once, without the event queue, so the result can be checked on the next
// line. The button argument is the one that changed and buttons are those held: a drag move passes
// NoButton with LeftButton held.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

class TSpinSliderWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the separator so that expected texts such as "1.00000" do not depend on the
        // locale.
        SetDecimalSeperator(".");
        window.resize(300, 200);
        spin = new TSpinSliderEdit(&window);
        spin->setGeometry(20, 20, 150, 24);
        other = new QLineEdit(&window);
        other->setGeometry(20, 80, 150, 24);
        // Setup calls may count too, so a test that needs an exact number has to start from a
        // known count.
        spin->OnChange = [this](TSpinSliderLogic*) { ++changes; };
        window.show();
        ASSERT_TRUE(GiveFocus(*spin));
    }

    // Goes through key events rather than setText(), so the edit's own character filter sees each
    // key.
    void Retype(const QString& keys) {
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Backspace);
        QTest::keyClicks(spin, keys);
    }

    QWidget window;
    TSpinSliderEdit* spin = nullptr;
    QLineEdit* other = nullptr;
    int changes = 0;
};

TEST_F(TSpinSliderWindow, TypedIntegersClampOnEnterAndOnLeaving) {
    spin->SetMinValue(10);
    spin->SetMaxValue(100);
    // An integer edit drops the point and the letter, which leaves 2, 5 and 0: the text is "250"
    // and is not yet clamped. Return then brings it down to the maximum of 100.
    Retype(QStringLiteral("2.5a0"));
    EXPECT_EQ(spin->text(), "250");
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(spin->text(), "100");
    EXPECT_EQ(spin->Value(), 100);
    // 5 lies below the minimum of 10, and losing the focus commits just as Return does.
    Retype(QStringLiteral("5"));
    ASSERT_TRUE(MoveFocus(*spin, *other));
    EXPECT_EQ(spin->text(), "10");
    EXPECT_EQ(spin->Value(), 10);
}

TEST_F(TSpinSliderWindow, InchModeShowsInchesAndTakesThemAsMillimetres) {
    spin->SetNumberType(ntFloat);
    spin->SetMaxValueFloat(1000);
    // The value is held in millimetres whatever the display shows: 25.4 mm reads as 1 inch, and a
    // typed 2 is stored as 2 x 25.4 = 50.8.
    spin->SetValueFloat(25.4);
    spin->SetInchMode(true);
    EXPECT_EQ(spin->text(), "1.00000");
    Retype(QStringLiteral("2"));
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(spin->text(), "2.00000");
    EXPECT_DOUBLE_EQ(spin->ValueFloat(), 50.8);
    // The increment is in millimetres as well, so 25.4 is one inch per step: 50.8 + 25.4 = 76.2
    // mm, shown as 3.00000.
    spin->SetIncrement(25.4);
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->text(), "3.00000");
    spin->SetMaxValueFloat(40);
    Retype(QStringLiteral("2"));
    ASSERT_TRUE(MoveFocus(*spin, *other));
    // The limit is 40 mm, and 40 / 25.4 = 1.574803, which five decimals cut to 1.57480. Read back
    // that is 39.99992 mm, hence the tolerance below.
    EXPECT_EQ(spin->text(), "1.57480");
    // Read back from five shown decimals of an inch.
    EXPECT_NEAR(spin->ValueFloat(), 40, 0.0003);
}

TEST_F(TSpinSliderWindow, ArrowsStepAndTheSliderStepsWhileDragged) {
    spin->SetMinValue(-50);
    spin->SetMaxValue(50);
    spin->SetValue(0);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(spin->text(), "1");
    // The focus is moved away first, so that the hasFocus() check after the click proves the
    // button brought it back.
    ASSERT_TRUE(MoveFocus(*spin, *other));
    QTest::mouseClick(spin->Button()->UpButton(), Qt::LeftButton);
    EXPECT_EQ(spin->text(), "2");
    EXPECT_TRUE(spin->hasFocus()); // pressing a button focuses the edit

    QWidget* slider = spin->Button()->SliderButton();
    ASSERT_TRUE(spin->Button()->SliderEnabled());
    EXPECT_EQ(slider->cursor().shape(), Qt::SplitVCursor);
    spin->SetSliderSpeed(2);
    // The drag starts from the value 2 with two units per pixel: 4 pixels up give 2 + 8 = 10, and
    // 10 pixels down from there give 10 - 20 = -10.
    SendMouse(slider, QEvent::MouseButtonPress, {5, 1}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(spin->Button()->SliderPressed());
    SendMouse(slider, QEvent::MouseMove, {5, -3}, Qt::NoButton, Qt::LeftButton); // 4 pixels up
    EXPECT_EQ(spin->text(), "10");
    SendMouse(slider, QEvent::MouseMove, {5, 7}, Qt::NoButton, Qt::LeftButton); // 10 pixels down
    EXPECT_EQ(spin->text(), "-10");
    SendMouse(slider, QEvent::MouseButtonRelease, {5, 7}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(spin->Button()->SliderPressed());
    // After the release a move without a held button must leave the value alone, however far it
    // goes.
    SendMouse(slider, QEvent::MouseMove, {5, -40}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(spin->text(), "-10");

    // A speed of zero switches dragging off, and the cursor shape that advertises it goes too.
    spin->SetSliderSpeed(0);
    EXPECT_FALSE(spin->Button()->SliderEnabled());
    EXPECT_NE(slider->cursor().shape(), Qt::SplitVCursor);

    // Read-only blocks stepping by key and by button, not just typing.
    spin->setReadOnly(true);
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::mouseClick(spin->Button()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(spin->text(), "-10");
}

TEST_F(TSpinSliderWindow, PasteClampsWhenReadAndIsRefusedWithTheEditorDisabled) {
    spin->SetNumberType(ntFloat);
    spin->SetMaxValueFloat(40);
    spin->SetValueFloat(1);
    // 55 is above the maximum of 40, but a paste is shown as it came; the limit is applied when
    // Return reads the text.
    QApplication::clipboard()->setText(QStringLiteral("55"));
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spin->text(), "55");
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(spin->text(), "40.000");

    spin->SetEditorEnabled(false);
    QApplication::clipboard()->setText(QStringLiteral("7"));
    // With everything selected, an accepted paste, cut, digit or Backspace would visibly change
    // the text.
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(spin, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClicks(spin, QStringLiteral("12"));
    QTest::keyClick(spin, Qt::Key_Backspace);
    EXPECT_EQ(spin->text(), "40.000");
    // Stepping still works with the editor disabled: 40 - 1 = 39.
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(spin->text(), "39.000");
}

TEST_F(TSpinSliderWindow, ChangeDelayFiresOnceAfterTyping) {
    spin->SetMaxValue(100000);
    spin->SetChangeDelayTime(300);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("123"));
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(WaitUntil([&] { return changes >= 1; }));
    // Waits longer than the 300 ms delay once more, so a second, late report would be counted.
    vcl::Delay(450);
    EXPECT_EQ(changes, 1);

    // Without a delay every change reports at once.
    spin->SetChangeDelayTime(0);
    // Two keys give two reports on top of the earlier one: 1 + 2 = 3.
    QTest::keyClicks(spin, QStringLiteral("45"));
    EXPECT_EQ(changes, 3);
}

TEST_F(TSpinSliderWindow, TheCalculatorsResultLandsInTheEdit) {
    spin->SetNumberType(ntFloat);
    spin->SetMaxValueFloat(1000);
    spin->SetValueFloat(12);
    QToolButton* calcButton = nullptr;
    spin->SetCalculator(true);
    calcButton = spin->CalcButton();
    ASSERT_NE(calcButton, nullptr);
    EXPECT_EQ(calcButton->width(), 20);
    EXPECT_LT(calcButton->geometry().right(), spin->Button()->geometry().left());

    TCalculator calculator;
    QPoint shownAt;
    // The handler gets a screen position and the edit's text by reference; what it leaves in text
    // becomes the edit's new content. If the calculator is cancelled, text stays as it was.
    spin->OnCalcClick = [&](TSpinSliderLogic*, int32_t x, int32_t y, std::string& text) {
        shownAt = QPoint(x, y);
        calculator.move(x, y);
        calculator.SetDisplay(text);
        // Queued before exec(), which blocks: the clicks run inside the dialog's own event loop.
        // They compute 12 x 2, and the last one also accepts the dialog.
        QTimer::singleShot(0, &calculator, [&] {
            EXPECT_TRUE(WaitUntil([&] { return calculator.isVisible(); }));
            QTest::mouseClick(calculator.Button(TCalculatorLogic::cmdMultiply), Qt::LeftButton);
            QTest::mouseClick(calculator.Button(2), Qt::LeftButton);
            QTest::mouseClick(calculator.Button(22), Qt::LeftButton);
        });
        if (calculator.exec() == QDialog::Accepted) text = calculator.Display();
    };
    changes = 0;
    QTest::mouseClick(calcButton, Qt::LeftButton, {}, QPoint(5, 6));
    // The click was at (5, 6) inside the button, but the handler is given the button's top left
    // corner.
    EXPECT_EQ(shownAt, calcButton->mapToGlobal(QPoint(0, 0)));
    // The calculator's text is taken over unchanged with four decimals; leaving the edit formats
    // it to three.
    EXPECT_EQ(spin->text(), "24.0000");
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(MoveFocus(*spin, *other));
    EXPECT_EQ(spin->text(), "24.000");
    EXPECT_DOUBLE_EQ(spin->ValueFloat(), 24);

    spin->SetCalculator(false);
    EXPECT_EQ(spin->CalcButton(), nullptr);
}

} // namespace
