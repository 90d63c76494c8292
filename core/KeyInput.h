// Synthesised key strokes for this program's own windows (never the desktop's): the keypads type
// into the widget that has the focus.
#pragma once

#include "platform/ui/VirtualKeys.h"

#include <cstdint>

class QWidget;

// Presses the modifier keys of Shift, presses and releases the key of the virtual-key code, and
// releases the modifiers, all sent to Target (the focused widget of this program when null; nothing
// when none has the focus). SpecialKey marks the key as an extended (keypad) key. A code without a
// key types nothing. False when nothing was sent.
bool PostKeyEx32(uint16_t Key, vclui::TShiftState Shift, bool SpecialKey, QWidget* Target = nullptr);
