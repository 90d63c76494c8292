/*
 * Answers small questions about Qt controls and applies small changes to them; the functions keep
 * no state between calls and work from the control, event or reason they are given.
 */
#include "platform/ui/Controls.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace vclui {

bool IsTabStop(const QWidget& control) {
    return (control.focusPolicy() & Qt::TabFocus) != 0;
}

void SetTabStop(QWidget& control, bool tabStop) {
    control.setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

bool CanFocus(const QWidget& control) {
    return control.focusPolicy() != Qt::NoFocus && control.isEnabled() && control.isVisible();
}

void MessageBeep() {
    // The application object may be a QCoreApplication or missing altogether, and
    // QApplication::beep needs the full widget application.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) QApplication::beep();
}

bool LeavesControl(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

int EditMinHeight(const QWidget& edit) {
    const int own = QFontMetrics(edit.font()).height();
    const int system = QFontMetrics(QApplication::font()).height();
    constexpr int borderHeight = 1;
    // With an edit font 16 high and an application font 13 high this gives 16 + 13 / 4 + 4 + 2 =
    // 25, the quarter being rounded down to 3.
    return own + std::min(system, own) / 4 + 4 * borderHeight + 2;
}

void SelectAllOnEntry(QLineEdit& edit) {
    if (!QApplication::mouseButtons().testFlag(Qt::LeftButton)) edit.selectAll();
}

bool IsPasteOrCutKey(const QKeyEvent& event) {
    return event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut);
}

QMenu* EditContextMenu(QLineEdit& edit, bool allowPasteAndCut) {
    QMenu* menu = edit.createStandardContextMenu();
    // The entries are found by the object names Qt gives its standard actions, which do not change
    // with the translation of the menu.
    if (!allowPasteAndCut)
        for (QAction* action : menu->actions())
            if (action->objectName() == QLatin1String("edit-paste") ||
                action->objectName() == QLatin1String("edit-cut"))
                action->setEnabled(false);
    return menu;
}

} // namespace vclui
