/*
 * Polls a condition while events keep running, and builds focus changes on that polling because
 * the window system may grant activation only after the call that asked for it.
 */
#include "core/tests/support/ControlTesting.h"

#include <QWidget>

#include <chrono>

#include "platform/app/Waits.h"

namespace controltest {

bool WaitUntil(const std::function<bool()>& done, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done() && std::chrono::steady_clock::now() < end)
        vcl::DelayKeepCursor(10);
    // Asked once more, so a condition met during the last delay counts.
    return done();
}

bool GiveFocus(QWidget& widget) {
    return WaitUntil([&] {
        if (widget.hasFocus()) return true;
        widget.window()->raise();
        widget.window()->activateWindow();
        widget.setFocus(Qt::OtherFocusReason);
        return widget.hasFocus();
    });
}

bool MoveFocus(QWidget& from, QWidget& to) {
    if (!GiveFocus(from)) return false;
    to.setFocus(Qt::TabFocusReason);
    return to.hasFocus();
}

} // namespace controltest
