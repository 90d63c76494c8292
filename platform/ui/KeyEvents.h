// Key events as the controls see them: the virtual-key code and shift state of a Qt key event (the
// key-down and key-up view) and the character it types (the key-press view).
#pragma once

#include <Qt>

#include "platform/ui/VirtualKeys.h"

class QKeyEvent;

namespace vclui {

// The virtual-key code of the key (US layout for punctuation; keypad keys give the VK_NUMPADn and
// keypad operator codes); 0 for a key without one.
uint16_t VirtualKeyOf(const QKeyEvent& event);
// The virtual-key code of a Qt key; keypad tells the keypad's keys from the main block's.
uint16_t VirtualKeyOf(int qtKey, bool keypad);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);
// The Qt key of a virtual-key code (the unshifted key for punctuation); Keypad is set for the
// keypad's keys. 0 for a code without a key.
int QtKeyOf(uint16_t VirtualKey, bool& Keypad);
Qt::KeyboardModifiers ModifiersOf(TShiftState shift);

// The character the key types, as the key-press handlers expect it: printable characters, Backspace
// (8), Tab (9), Enter (13), Escape (27) and Ctrl with a letter (1..26); 0 for keys that type nothing
// (arrows, Delete, function keys, lone modifiers).
char32_t KeyCharOf(const QKeyEvent& event);
// The character an edit's key filter judges: KeyCharOf, but 0 for Tab, Enter and Escape, which still
// reach the window (focus moves, default and cancel buttons) and are never refused.
char32_t EditFilterCharOf(const QKeyEvent& event);

inline constexpr char32_t KeyBackspace = 8;
inline constexpr char32_t KeyReturn = 13;

} // namespace vclui
