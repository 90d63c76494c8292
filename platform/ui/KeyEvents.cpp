/*
 * Translates between Qt keys and virtual-key codes, between the two forms of the modifier state,
 * and from a key event to the character it types. Digits, letters and function keys are mapped by
 * arithmetic; the rest comes from two tables searched in order. The keypad flag picks the table
 * and the digit codes, so it goes in with a Qt key and comes back out with a virtual-key code. No
 * state is kept between calls.
 */
#include "platform/ui/KeyEvents.h"

#include <QKeyEvent>

namespace vclui {

namespace {

struct TKeyPair {
    int QtKey;
    uint16_t VirtualKey;
};

// Keys of the main block and the navigation keys. Shifted punctuation gives the key it is typed with
// on the US layout, as virtual-key codes name keys, not characters.
constexpr TKeyPair MainKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Select, VK_SELECT},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Execute, VK_EXECUTE},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// The keypad's operators and decimal key.
constexpr TKeyPair KeypadKeys[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},       {Qt::Key_Comma, VK_SEPARATOR},
    {Qt::Key_Minus, VK_SUBTRACT},    {Qt::Key_Period, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
    {Qt::Key_Enter, VK_RETURN},
};

// Scans a table from the front and returns the first match. 0 means no match, which lets
// VirtualKeyOf test the result directly and go on to the next table.
uint16_t Lookup(const TKeyPair* begin, const TKeyPair* end, int qtKey) {
    for (const TKeyPair* k = begin; k != end; ++k)
        if (k->QtKey == qtKey) return k->VirtualKey;
    return 0;
}

} // namespace

uint16_t VirtualKeyOf(int qtKey, bool keypad) {
    // Qt's codes for digits and letters equal the ASCII codes that virtual keys use, so main-block
    // keys pass unchanged. On the keypad, 7 becomes VK_NUMPAD0 + 7.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<uint16_t>(keypad ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : qtKey);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<uint16_t>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
    // The keypad table goes first because both tables hold some of the same keys: an asterisk is
    // VK_MULTIPLY on the keypad but '8' in the main block. Keypad keys missing from it, such as
    // Home or the arrows, fall through to MainKeys.
    if (keypad) {
        if (const uint16_t vk = Lookup(std::begin(KeypadKeys), std::end(KeypadKeys), qtKey)) return vk;
    }
    return Lookup(std::begin(MainKeys), std::end(MainKeys), qtKey);
}

int QtKeyOf(uint16_t VirtualKey, bool& Keypad) {
    Keypad = false;
    if ((VirtualKey >= '0' && VirtualKey <= '9') || (VirtualKey >= 'A' && VirtualKey <= 'Z'))
        return VirtualKey;
    if (VirtualKey >= VK_NUMPAD0 && VirtualKey <= VK_NUMPAD0 + 9) {
        Keypad = true;
        return Qt::Key_0 + (VirtualKey - VK_NUMPAD0);
    }
    if (VirtualKey >= VK_F1 && VirtualKey < VK_F1 + 24) return Qt::Key_F1 + (VirtualKey - VK_F1);
    // VK_RETURN stands in both tables and is passed over here, so it resolves to the main block's
    // Key_Return with Keypad still false.
    for (const TKeyPair& k : KeypadKeys)
        if (k.VirtualKey == VirtualKey && k.VirtualKey != VK_RETURN) {
            Keypad = true;
            return k.QtKey;
        }
    // The first row with the code wins, so the unshifted key must stay ahead of the shifted one:
    // VK_OEM_1 gives the semicolon, not the colon, and VK_TAB gives Key_Tab, not Key_Backtab.
    for (const TKeyPair& k : MainKeys)
        if (k.VirtualKey == VirtualKey) return k.QtKey;
    return 0;
}

Qt::KeyboardModifiers ModifiersOf(TShiftState shift) {
    Qt::KeyboardModifiers m;
    if (shift & ssShift) m |= Qt::ShiftModifier;
    if (shift & ssAlt) m |= Qt::AltModifier;
    if (shift & ssCtrl) m |= Qt::ControlModifier;
    return m;
}

uint16_t VirtualKeyOf(const QKeyEvent& event) {
    return VirtualKeyOf(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

// The keypad and Meta modifiers have no counterpart here and are dropped.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    TShiftState state = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) state |= ssShift;
    if (modifiers.testFlag(Qt::AltModifier)) state |= ssAlt;
    if (modifiers.testFlag(Qt::ControlModifier)) state |= ssCtrl;
    return state;
}

char32_t KeyCharOf(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Backspace:
        return KeyBackspace;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyReturn;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    // Ctrl with a letter is computed from the key, not taken from the event's text: Ctrl+C is 67 -
    // 65 + 1 = 3.
    if (event.modifiers().testFlag(Qt::ControlModifier) && event.key() >= Qt::Key_A &&
        event.key() <= Qt::Key_Z)
        return static_cast<char32_t>(event.key() - Qt::Key_A + 1);
    // Counting in UCS-4 makes a character outside the basic plane one element instead of two
    // surrogates. Empty text, longer text, control characters and DEL (127) give 0.
    const QList<uint> text = event.text().toUcs4();
    if (text.size() != 1 || text.front() < 32 || text.front() == 127) return 0;
    return static_cast<char32_t>(text.front());
}

char32_t EditFilterCharOf(const QKeyEvent& event) {
    const char32_t key = KeyCharOf(event);
    const bool windowKey = key == 9 || key == KeyReturn || key == 27;
    return windowKey ? 0 : key;
}

} // namespace vclui
