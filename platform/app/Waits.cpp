#include "platform/app/Waits.h"

#include "platform/app/Messages.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace vcl {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The program clock: it runs at 1/scale of the wall clock. A change of scale keeps the clock
// continuous, so it never goes backwards.
struct ProgramClock {
    std::mutex mutex;
    double scale = 1.0;
    SteadyClock::time_point realBase = SteadyClock::now();
    double programBase =
        std::chrono::duration<double, std::milli>(SteadyClock::now().time_since_epoch()).count();

    double NowLocked() const {
        double real = std::chrono::duration<double, std::milli>(SteadyClock::now() - realBase).count();
        return programBase + real / scale;
    }
};

ProgramClock& Clock() {
    static ProgramClock clock;
    return clock;
}

std::atomic<bool> g_escapeDown{false};
std::atomic<bool> g_escapePressed{false};

class EscapeKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                // Auto-repeat sends release/press pairs while the key is held: only a real release
                // ends the held state.
                if (type == QEvent::KeyPress)
                    SetEscapePressed(true);
                else if (!key->isAutoRepeat())
                    SetEscapePressed(false);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<EscapeKeyFilter>& FilterInstance() {
    static QPointer<EscapeKeyFilter> filter;
    return filter;
}

void Wait(uint32_t milliseconds, bool hourglass) {
    const uint64_t end = GetTickCount64() + milliseconds;
    if (QCoreApplication::instance() == nullptr || !IsUIThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ScaledInterval(milliseconds)));
        return;
    }
    InstallEscapeKeyFilter();
    const bool cursor = hourglass && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The timer wakes the event loop when the time is up; in between the thread sleeps until an event
    // arrives. processEvents rather than a nested QEventLoop: a nested loop returns at once after the
    // application was asked to quit, which would turn this wait into a spin.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        DispatchPostedMessages();
        const uint64_t now = GetTickCount64();
        if (now >= end) break;
        if (!wake.isActive()) wake.start(static_cast<int>(ScaledInterval(static_cast<uint32_t>(end - now))));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (cursor) QGuiApplication::restoreOverrideCursor();
}

} // namespace

uint64_t GetTickCount64() {
    ProgramClock& c = Clock();
    std::lock_guard lock(c.mutex);
    return static_cast<uint64_t>(c.NowLocked());
}

uint32_t GetTickCount() {
    return static_cast<uint32_t>(GetTickCount64());
}

void SetWaitScale(double scale) {
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
    ProgramClock& c = Clock();
    std::lock_guard lock(c.mutex);
    c.programBase = c.NowLocked();
    c.realBase = SteadyClock::now();
    c.scale = scale;
}

double WaitScale() {
    ProgramClock& c = Clock();
    std::lock_guard lock(c.mutex);
    return c.scale;
}

uint32_t ScaledInterval(uint32_t milliseconds) {
    if (milliseconds == 0) return 0;
    const double real = std::ceil(milliseconds * WaitScale());
    return static_cast<uint32_t>(std::clamp(real, 1.0, 2147483647.0));
}

void Delay(uint32_t milliseconds) {
    Wait(milliseconds, true);
}

void DelayKeepCursor(uint32_t milliseconds) {
    Wait(milliseconds, false);
}

bool CheckForEscape() {
    InstallEscapeKeyFilter();
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && IsUIThread()) {
        DispatchPostedMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        DispatchPostedMessages();
    }
    const bool pressed = g_escapePressed.exchange(false);
    return pressed || g_escapeDown.load();
}

bool EscapeDown() {
    return g_escapeDown.load();
}

void ClearEscape() {
    g_escapePressed = false;
}

void SetEscapePressed(bool pressed) {
    g_escapeDown = pressed;
    if (pressed) g_escapePressed = true;
}

void InstallEscapeKeyFilter() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !IsUIThread()) return;
    QPointer<EscapeKeyFilter>& filter = FilterInstance();
    if (filter) return;
    filter = new EscapeKeyFilter(app);
    app->installEventFilter(filter);
}

} // namespace vcl

namespace {
// Installed as soon as the application object exists, so that presses before the first wait count.
void InstallEscapeKeyFilterAtStartup() {
    vcl::InstallEscapeKeyFilter();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(InstallEscapeKeyFilterAtStartup)
