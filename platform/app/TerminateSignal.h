// The end of a desktop session: SIGTERM turned into a call on the user-interface thread, so that the
// program closes its main window (and saves its settings) instead of being killed where it stands.
#pragma once

#include <functional>

namespace vcl {

// From now on SIGTERM runs Handler on the user-interface thread, once per signal, from the event
// loop (a nested loop of a modal dialog included). The signal handler only writes a byte to a pipe
// that a socket notifier of the UI thread reads, so nothing runs inside the signal itself. A second
// call replaces the handler; an empty one puts back the system's default action (the process ends).
// Needs a QCoreApplication; call it on the user-interface thread.
void OnTerminateSignal(std::function<void()> Handler);

} // namespace vcl
