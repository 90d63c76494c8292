// Small habits of the controls: tab stops, whether a control can take the focus, the message beep.
#pragma once

#include <Qt>

class QKeyEvent;
class QLineEdit;
class QMenu;
class QWidget;

namespace vclui {

// True when the control takes the focus from the keyboard (a tab stop).
bool IsTabStop(const QWidget& control);
// Makes the control a tab stop, or one that never takes the focus.
void SetTabStop(QWidget& control, bool tabStop);
// True when the control could take the focus now: enabled, shown with all its parents, focusable.
bool CanFocus(const QWidget& control);
// The standard message beep (nothing without a window system).
void MessageBeep();
// True when a focus loss for this reason means the user left the control: moving to another control
// of the window, not the window losing activation or a popup opening over it.
bool LeavesControl(Qt::FocusReason reason);

// The smallest height of a one-line edit that shows its text whole: the font's height, a quarter of
// the smaller of the application font's and the edit font's heights, four border lines and 2.
int EditMinHeight(const QWidget& edit);
// Entering an edit that auto-selects: selects the whole text unless the left mouse button is down
// (that click places the caret).
void SelectAllOnEntry(QLineEdit& edit);
// True for the paste and cut keys (Ctrl+V, Ctrl+X, Shift+Insert, Shift+Delete).
bool IsPasteOrCutKey(const QKeyEvent& event);
// The edit's context menu with paste and cut enabled only when allowed. The caller owns it.
QMenu* EditContextMenu(QLineEdit& edit, bool allowPasteAndCut);

} // namespace vclui
