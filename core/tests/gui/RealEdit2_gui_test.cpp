/*
 * Sends real key, mouse, clipboard and focus events to the number edit, the spin edit and the
 * calculator, and checks what they display and hand back. In the number edit, typed text waits for
 * Enter or a loss of focus, while a paste commits at once. A commit calls OnChange first and
 * limits the value afterwards, so the handler can see a number above the maximum. The calculator
 * is modal, so its input is queued before it opens and runs inside its event loop.
 */
#include "core/RealEdit2.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

#include "core/CalculatorForm.h"
#include "core/GeneralUtils.h"
#include "core/RSpin.h"
#include "core/tests/support/ControlTesting.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/Colors.h"

namespace {

using controltest::GiveFocus;
using controltest::MoveFocus;
using controltest::WaitUntil;

// A window with the control under test and a second edit to move the focus to.
class TRealEditWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The separator is shared state outside the widgets, so it is set here for the typed texts
        // with a point to be read the same way each time.
        SetDecimalSeperator(".");
        window.resize(300, 200);
        edit = new TRealEdit(&window);
        edit->setGeometry(100, 60, 100, 24);
        other = new QLineEdit(&window);
        other->setGeometry(100, 120, 100, 24);
        // Counts commits and records the value as it stands during the call, which can differ from
        // the value after limiting. A test can turn the reading off and count commits alone.
        edit->OnChange = [this](TRealEditLogic*) {
            ++changes;
            if (readOnChange) readValue = edit->GetRValue();
        };
        window.show();
        ASSERT_TRUE(GiveFocus(*edit));
    }

    // Empties the edit through a key press, then types key by key so that each character passes
    // the filter. Refused characters simply go missing: "1a5x0" leaves "150". Nothing is committed
    // here.
    void Retype(const QString& keys) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, keys);
    }

    QWidget window;
    TRealEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    int changes = 0;
    bool readOnChange = true;
    long double readValue = -1;
};

TEST_F(TRealEditWindow, TypedValuesCommitOnEnterAndClampToTheLimit) {
    edit->SetMax(100);
    Retype(QStringLiteral("1a5x0"));
    EXPECT_EQ(edit->text(), "150");
    EXPECT_EQ(changes, 0); // typing commits nothing
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(changes, 1);
    // The handler saw 150 although the edit ends at 100, so the limit is applied after OnChange.
    EXPECT_EQ(readValue, 150);
    EXPECT_EQ(edit->text(), "100");
    EXPECT_EQ(edit->GetRValue(), 100);

    // The filter: one separator, "-" only where allowed.
    Retype(QStringLiteral("-1.2.3"));
    EXPECT_EQ(edit->text(), "-1.23");
    QTest::keyClick(edit, Qt::Key_Minus);
    EXPECT_EQ(edit->text(), "-1.23");
    // Switching to positive only removes a sign that is already in the text, without waiting for a
    // commit.
    edit->SetPosOnly(true);
    EXPECT_EQ(edit->text(), "1.23");
    // A minus is accepted at the start of a number, so the cursor goes there to show that the
    // refusal comes from the positive-only setting and not from the position.
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Minus);
    EXPECT_EQ(edit->text(), "1.23");
}

TEST_F(TRealEditWindow, PastingCommitsAndClamps) {
    edit->SetMax(100);
    QApplication::clipboard()->setText(QStringLiteral("250"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(readValue, 250);
    EXPECT_EQ(edit->text(), "100");

    // Unreadable pasted text reads as 0.
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(readValue, 0);
    EXPECT_EQ(edit->text(), "0");
}

TEST_F(TRealEditWindow, LeavingCommitsEveryTimeAfterAnEditAndAnEmptiedEditShowsZero) {
    ASSERT_TRUE(MoveFocus(*edit, *other));
    EXPECT_EQ(changes, 0); // never modified
    ASSERT_TRUE(GiveFocus(*edit));
    readOnChange = false;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_TRUE(MoveFocus(*edit, *other));
    EXPECT_EQ(edit->text(), "0");
    EXPECT_EQ(changes, 2); // the emptied text, then the modification
    ASSERT_TRUE(MoveFocus(*other, *edit));
    ASSERT_TRUE(MoveFocus(*edit, *other));
    // Nothing was typed during this second visit, yet leaving commits once more: the edit still
    // counts as modified after the earlier change.
    EXPECT_EQ(changes, 3);
}

TEST_F(TRealEditWindow, InchDisplay) {
    // The value stays in millimetres and only the display changes: 50.8 / 25.4 shows as 2, and a
    // typed 3 reads back as 3 x 25.4 = 76.2.
    edit->SetRValue(50.8L);
    edit->SetMetric(false);
    EXPECT_EQ(edit->text(), "2");
    Retype(QStringLiteral("3"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_NEAR(static_cast<double>(readValue), 76.2, 1e-9);
    EXPECT_EQ(edit->maxLength(), 10);
}

TEST_F(TRealEditWindow, CaptionLabelFollowsTheEdit) {
    edit->SetLabelCaption("Depth");
    QLabel* label = edit->Label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), &window);
    EXPECT_EQ(label->text(), "Depth");
    EXPECT_TRUE(label->isVisible());
    // The caption sits above the edit, with its left side at 100 and a gap of 4 pixels over the
    // edit's top at 60.
    EXPECT_EQ(label->pos(), QPoint(100, 60 - label->height() - 4));

    edit->SetLabelPosition(lpLeftCenter);
    const int captionWidth = label->fontMetrics().horizontalAdvance("Depth");
    EXPECT_EQ(label->x(), 100 - captionWidth - 4);
    // The label is a sibling of the edit, not its child, so Qt does not move or hide it along with
    // the edit; the edit has to pass such changes on.
    edit->move(150, 70);
    EXPECT_EQ(label->x(), 150 - captionWidth - 4);
    EXPECT_EQ(label->y(), 70 + (24 - label->height()) / 2);

    edit->setReadOnly(true);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), vclui::ColorToQColor(vclui::clBtnShadow));
    EXPECT_EQ(edit->palette().color(QPalette::Text), vclui::ColorToQColor(vclui::clGray));
    // Disabling takes precedence over read-only: the label drops the shadow colour for the normal
    // text colour and is disabled itself.
    edit->setEnabled(false);
    EXPECT_FALSE(label->isEnabled());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), vclui::ColorToQColor(vclui::clWindowText));
    edit->hide();
    EXPECT_FALSE(label->isVisible());
}

// ---- TRSpinEdit ----------------------------------------------------------------------------------

TEST(RSpinEditWindow, ArrowsKeysAndButtonsStepAndLeavingClamps) {
    SetDecimalSeperator(".");
    QWidget window;
    auto* spin = new TRSpinEdit(&window);
    spin->setGeometry(10, 10, 120, 24);
    auto* other = new QLineEdit(&window);
    other->setGeometry(10, 50, 120, 24);
    spin->SetMinValue(0);
    spin->SetMaxValue(10);
    spin->SetValue(9.5L);
    window.show();
    ASSERT_TRUE(GiveFocus(*spin));

    // A step that would pass the maximum stops on it: 9.5 + 1 gives 10, not 10.5. The later steps
    // down start from 10.
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->text(), "10");
    QTest::mouseClick(spin->Button()->DownButton(), Qt::LeftButton);
    EXPECT_EQ(spin->text(), "9");
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(spin->text(), "8");

    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("2a5"));
    // Typing may exceed the maximum of 10 for a while; the limit is applied when the focus leaves.
    EXPECT_EQ(spin->text(), "25");
    ASSERT_TRUE(MoveFocus(*spin, *other));
    EXPECT_EQ(spin->text(), "10");

    spin->SetEditorEnabled(false);
    // With everything selected, an accepted key would replace the whole text and so be noticed.
    // Typing, deleting and pasting are blocked, while the arrow key still steps.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("3"));
    QTest::keyClick(spin, Qt::Key_Backspace);
    EXPECT_EQ(spin->text(), "10");
    QApplication::clipboard()->setText(QStringLiteral("4"));
    QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spin->text(), "10");
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(spin->text(), "9");
}

// ---- TCalculator ---------------------------------------------------------------------------------

// Runs the calculator modally; act drives it once it is up.
int RunCalculator(TCalculator& calc, const std::function<void(TCalculator&)>& act) {
    // exec() blocks until the dialog closes, so the action is queued first and runs in the
    // dialog's own event loop. It must end by closing the calculator, or exec() would not return.
    QTimer::singleShot(0, &calc, [&] {
        EXPECT_TRUE(WaitUntil([&] { return calc.isVisible(); }));
        act(calc);
    });
    return calc.exec();
}

TEST(CalculatorWindow, ButtonsAndKeysWorkTheDisplayAndOkHandsItBack) {
    TCalculator calc;
    calc.SetDisplay("7");
    const int result = RunCalculator(calc, [](TCalculator& c) {
        QTest::mouseClick(c.Button(TCalculatorLogic::cmdDivide), Qt::LeftButton);
        // After an operator the next digit starts a new number, so the display shows "2" and not
        // "72". The result, 7 / 2, comes back with four decimals.
        QTest::keyClick(&c, Qt::Key_2, Qt::KeypadModifier);
        EXPECT_EQ(c.DisplayLabel()->text(), "2");
        QTest::mouseClick(c.Button(22), Qt::LeftButton); // "<<": evaluate and close
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(calc.Display(), "3.5000");

    // Reused: each use starts from SetDisplay; Enter evaluates, Escape cancels.
    calc.SetDisplay("12");
    EXPECT_EQ(calc.DisplayLabel()->text(), "12");
    const int cancelled = RunCalculator(calc, [](TCalculator& c) {
        QTest::keyClick(&c, Qt::Key_Asterisk, Qt::KeypadModifier);
        QTest::keyClick(&c, Qt::Key_3);
        // Enter works out 12 x 3 but leaves the window open, so Escape is still needed to end the
        // run, and it gives a rejected result.
        QTest::keyClick(&c, Qt::Key_Return);
        EXPECT_EQ(c.Display(), "36.0000");
        QTest::keyClick(&c, Qt::Key_Escape);
    });
    EXPECT_EQ(cancelled, QDialog::Rejected);
}

TEST(CalculatorWindow, AnUnreadableDisplayIsReportedAndKeepsTheCalculatorOpen) {
    cvtest::ScriptedDialogs dialogs;
    // Scripted before the calculator runs, since the message appears while exec() is still
    // blocking. One message is expected for the three presses together.
    dialogs.Message("is not a valid floating point value");
    TCalculator calc;
    calc.SetDisplay("1..2");
    const int result = RunCalculator(calc, [](TCalculator& c) {
        QTest::mouseClick(c.Button(TCalculatorLogic::cmdAdd), Qt::LeftButton);
        QTest::mouseClick(c.Button(3), Qt::LeftButton);
        QTest::mouseClick(c.Button(22), Qt::LeftButton);
        // The last press would normally accept and close. After the error the window stays open
        // with the typed 3, so the run has to be ended with the cancelling button.
        EXPECT_TRUE(c.isVisible());
        EXPECT_EQ(c.Display(), "3");
        QTest::mouseClick(c.Button(23), Qt::LeftButton); // "X"
    });
    EXPECT_EQ(result, QDialog::Rejected);
}

} // namespace
