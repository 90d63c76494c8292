#include "platform/app/TerminateSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vcl {

namespace {

// The self-pipe: [0] read by the notifier, [1] written by the signal handler.
int gPipe[2] = {-1, -1};

struct TTerminateState {
    std::function<void()> Handler;
    QSocketNotifier* Notifier = nullptr;
};

TTerminateState& State() {
    static TTerminateState state;
    return state;
}

extern "C" void WriteTerminateByte(int) {
    const int saved = errno;
    const char byte = 'T';
    // A full pipe already holds a pending request: the byte may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

void DrainPipe() {
    char buffer[64];
    while (::read(gPipe[0], buffer, sizeof buffer) > 0) {
    }
}

bool OpenPipe() {
    if (gPipe[0] >= 0) return true;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return false;
    }
    return true;
}

} // namespace

void OnTerminateSignal(std::function<void()> Handler) {
    TTerminateState& state = State();
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (!Handler) {
        state.Handler = nullptr;
        action.sa_handler = SIG_DFL;
        ::sigaction(SIGTERM, &action, nullptr);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !OpenPipe()) return;
    state.Handler = std::move(Handler);
    if (state.Notifier == nullptr) {
        state.Notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, app);
        QObject::connect(state.Notifier, &QSocketNotifier::activated, app, [] {
            DrainPipe();
            // Copied: the handler may install another one while it runs.
            if (std::function<void()> handler = State().Handler) handler();
        });
    }
    action.sa_handler = WriteTerminateByte;
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace vcl
