// TDownCounter: the small borderless window that counts a dwell down in tenths of a second.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/app/Timer.h"

class QFrame;
class QLabel;

// Shown as soon as it is created, centred on its owner's window (the screen without one). Enabling it
// starts the count from Interval; every 100 ms tick takes 100 ms off, and the first tick that reaches
// zero or below stops the timer and fires OnTimedOut. Without a handler the count goes on below zero.
class TDownCounter : public QWidget {
public:
    explicit TDownCounter(QWidget* owner = nullptr);
    ~TDownCounter() override;

    QFrame* TimeDisplay;
    QLabel* Label1; // "Dwell"
    QLabel* Count;  // seconds left, one decimal

    // Sender is the form.
    std::function<void(void* Sender)> OnTimedOut;

    bool Enabled() const { return FEnabled; }
    void SetMeEnabled(bool Value);
    // Milliseconds to count down from (default 1000).
    int32_t GetInterval() const { return FInterval; }
    void SetInterval(int32_t Value) { FInterval = Value; }

    // One tick of the count-down timer.
    void TickTimerTimer(void* Sender);
    const vcl::TTimer& TickTimer() const { return *FTickTimer; }
    int32_t CounterVal() const { return FCounterVal; }

private:
    void ShowCount();

    int32_t FCounterVal = 0;
    bool FEnabled = false;
    int32_t FInterval = 1000;
    std::unique_ptr<vcl::TTimer> FTickTimer;
};
