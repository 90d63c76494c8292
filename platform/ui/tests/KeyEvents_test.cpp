/*
 * Checks how Qt key events are turned into virtual keys, shift states and typed characters. Each
 * test runs a table of cases through one conversion and compares the result with the expected
 * value. The comparisons are EXPECTs that print the Qt key in hex, so one wrong row is named and
 * the remaining rows still run.
 */
#include "platform/ui/KeyEvents.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using namespace vclui;

TEST(KeyEvents, QtKeysGiveTheirVirtualKeys) {
    struct TCase {
        int QtKey;
        bool Keypad;
        uint16_t Expected;
    };
    // The keypad flag tells apart keys that share one Qt code: Key_5 gives '5' without it and
    // VK_NUMPAD0 + 5 with it. Plus and Equal share VK_OEM_PLUS, and an asterisk typed off the
    // keypad gives '8', as on a US keyboard. A key with no counterpart, such as Key_Launch0, gives
    // 0.
    const TCase cases[] = {
        {Qt::Key_5, false, '5'},
        {Qt::Key_5, true, VK_NUMPAD0 + 5},
        {Qt::Key_P, false, 'P'},
        {Qt::Key_Plus, true, VK_ADD},
        {Qt::Key_Plus, false, VK_OEM_PLUS},
        {Qt::Key_Equal, false, VK_OEM_PLUS},
        {Qt::Key_Minus, true, VK_SUBTRACT},
        {Qt::Key_Minus, false, VK_OEM_MINUS},
        {Qt::Key_Period, true, VK_DECIMAL},
        {Qt::Key_Period, false, VK_OEM_PERIOD},
        {Qt::Key_Asterisk, true, VK_MULTIPLY},
        {Qt::Key_Asterisk, false, '8'},
        {Qt::Key_Slash, true, VK_DIVIDE},
        {Qt::Key_Return, false, VK_RETURN},
        {Qt::Key_Enter, true, VK_RETURN},
        {Qt::Key_Backspace, false, VK_BACK},
        {Qt::Key_Delete, false, VK_DELETE},
        {Qt::Key_Insert, false, VK_INSERT},
        {Qt::Key_Up, false, VK_UP},
        {Qt::Key_F5, false, VK_F1 + 4},
        {Qt::Key_Escape, false, VK_ESCAPE},
        {Qt::Key_Backtab, false, VK_TAB},
        {Qt::Key_Launch0, false, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(VirtualKeyOf(c.QtKey, c.Keypad), c.Expected)
            << std::hex << c.QtKey << " keypad " << c.Keypad;

    // This overload gets no separate flag: the keypad has to be read from the event's modifiers.
    const QKeyEvent keypadSeven(QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"));
    EXPECT_EQ(VirtualKeyOf(keypadSeven), VK_NUMPAD0 + 7);
    EXPECT_EQ(ShiftStateOf(Qt::ControlModifier | Qt::ShiftModifier), ssCtrl | ssShift);
    // KeypadModifier is no shift state and must leave no bit behind.
    EXPECT_EQ(ShiftStateOf(Qt::AltModifier | Qt::KeypadModifier), ssAlt);
}

TEST(KeyEvents, TypedCharactersAsKeyPressHandlersSeeThem) {
    struct TCase {
        int QtKey;
        Qt::KeyboardModifiers Modifiers;
        QString Text;
        char32_t Expected;
    };
    // The character follows the event's text, not its key: Ctrl+V carries 0x16 and gives 22, and
    // the bytes c3 a9 give U+00E9 though the key is unknown. Delete is the exception, giving 0 in
    // spite of its 0x7f text.
    const TCase cases[] = {
        {Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), U'a'},
        {Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","), U','},
        {Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), KeyBackspace},
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), KeyReturn},
        {Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), 27},
        {Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"), 22},
        {Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), 0},
        {Qt::Key_Left, Qt::NoModifier, QString(), 0},
        {Qt::Key_Shift, Qt::ShiftModifier, QString(), 0},
        {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\xc3\xa9"), U'\u00e9'},
    };
    for (const TCase& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.QtKey, c.Modifiers, c.Text);
        EXPECT_EQ(KeyCharOf(event), c.Expected) << std::hex << c.QtKey;
    }
}

// The window's own keys pass an edit's filter untouched; every other typed character is judged.
TEST(KeyEvents, EditFiltersJudgeAllButTheWindowKeys) {
    struct TCase {
        int QtKey;
        QString Text;
        char32_t Expected;
    };
    // Return and Escape give 0 here although KeyCharOf gives their characters. Backspace still
    // reaches the filter.
    const TCase cases[] = {
        {Qt::Key_Tab, QStringLiteral("\t"), 0},
        {Qt::Key_Return, QStringLiteral("\r"), 0},
        {Qt::Key_Enter, QStringLiteral("\r"), 0},
        {Qt::Key_Escape, QStringLiteral("\x1b"), 0},
        {Qt::Key_A, QStringLiteral("a"), U'a'},
        {Qt::Key_Backspace, QStringLiteral("\b"), KeyBackspace},
        {Qt::Key_Left, QString(), 0},
    };
    for (const TCase& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.QtKey, Qt::NoModifier, c.Text);
        EXPECT_EQ(EditFilterCharOf(event), c.Expected) << std::hex << c.QtKey;
    }
}

} // namespace
