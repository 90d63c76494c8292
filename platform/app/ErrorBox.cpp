/*
 * Delivers Qt events with exceptions caught and shown in a message box.
 */
#include "platform/app/ErrorBox.h"

#include "platform/app/Dialogs.h"

namespace vcl {

void ShowException(const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK});
}

bool TErrorBoxApplication::notify(QObject* receiver, QEvent* event) {
    // Stays false when delivery throws, so the event counts as unhandled.
    bool handled = false;
    Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace vcl
