/*
 * Pumps Qt events in slices of up to 20 ms, polling a condition against a steady-clock deadline.
 */
#include "EventWait.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>

namespace apptest {

bool ProcessUntil(const std::function<bool()>& done, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met during the last slice still counts.
    return done();
}

} // namespace apptest
