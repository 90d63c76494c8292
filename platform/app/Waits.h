// Waits that keep the user interface alive, the Escape key state, and the program clock whose waits
// tests can shorten.
#pragma once

#include <cstdint>

namespace vcl {

// Milliseconds of the program clock (wraps after 49.7 days), as GetTickCount. The program clock runs
// 1/WaitScale() times as fast as the wall clock, so every wait measured on it shortens with the scale.
uint32_t GetTickCount();
// The same clock without wrapping.
uint64_t GetTickCount64();

// Wait scale: 1.0 (default) is real time; 0.01 makes every Delay, TTimer interval and program-clock
// interval a hundred times shorter. Tests set it; values <= 0 are taken as 1.0. Safe from any thread.
void SetWaitScale(double scale);
double WaitScale();
// Real milliseconds for a program-clock interval under the current scale (at least 1 for a non-zero
// interval).
uint32_t ScaledInterval(uint32_t milliseconds);

// Waits until the given program-clock milliseconds have passed, processing events all the while
// (timers, posted messages and input can run inside), with the hourglass cursor shown when there is a
// window system. Never spins: it sleeps in the event loop between events. Off the user-interface thread
// it simply sleeps.
void Delay(uint32_t milliseconds);
// Delay without touching the cursor.
void DelayKeepCursor(uint32_t milliseconds);

// Processes pending events once, then returns true when the Escape key is down or was pressed since the
// last call (the pressed mark is cleared by the call).
bool CheckForEscape();
// True while the Escape key is held down (no event processing, nothing cleared).
bool EscapeDown();
// Forgets an Escape press not yet seen by CheckForEscape (the held state stays).
void ClearEscape();
// Feeds the Escape state as the key filter does: true = pressed (and down), false = released.
// Tests use it to simulate the key; safe from any thread.
void SetEscapePressed(bool pressed);
// Installs the application-wide key filter that feeds the Escape state (idempotent). Done
// automatically when the QCoreApplication starts and by the waits above; call it if the application
// object is created later than this library is first used.
void InstallEscapeKeyFilter();

} // namespace vcl
