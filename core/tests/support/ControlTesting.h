// Helpers for the windowed tests of the entry controls. Other test programs may show windows on the
// same display at the same time and take the activation away, so focus moves are made only while
// this program's window is active.
#pragma once

#include <functional>

class QWidget;

namespace controltest {

// Processes events until done() holds or a generous wall-clock limit passes; returns done().
bool WaitUntil(const std::function<bool()>& done, int limitMs = 5000);
// Makes the widget the focus widget of its active window (activating it again when needed).
bool GiveFocus(QWidget& widget);
// Moves the focus from one widget to another as the user tabbing on would: from holds the focus of
// the active window first, so the move is one synchronous focus change.
bool MoveFocus(QWidget& from, QWidget& to);

} // namespace controltest
