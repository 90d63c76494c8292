// The default error box: an exception that leaves an event handler is shown with its text, and the
// program goes on.
#pragma once

#include <QApplication>

#include <exception>
#include <utility>

namespace vcl {

// Shows the exception's text in an error box (through the dialog service).
void ShowException(const std::exception& e);

// Runs a handler; an exception leaving it goes to the error box.
template <class F> void Guarded(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

// The application object of a program whose handlers may raise: every event is delivered inside
// Guarded, so no exception reaches the event loop.
class TErrorBoxApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vcl
