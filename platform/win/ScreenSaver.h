// Holding the desktop's screen saver off while a program runs a machine: the session's
// org.freedesktop.ScreenSaver service is asked over D-Bus, and where no session bus or no such service
// is there nothing happens. The calls never wait on the service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace win {

class TScreenSaverHold {
public:
    TScreenSaverHold();
    ~TScreenSaverHold(); // lets go of a hold still in force
    TScreenSaverHold(const TScreenSaverHold&) = delete;
    TScreenSaverHold& operator=(const TScreenSaverHold&) = delete;

    // Asks the desktop to keep the screen saver off, naming the program and the reason; a second
    // Hold while held changes nothing.
    void Hold(const std::string& Application, const std::string& Reason);
    // Gives the hold back; nothing when none is held.
    void Release();
    bool Held() const { return FHeld; }

private:
    struct TState;
    std::shared_ptr<TState> FState; // shared with replies still on their way
    bool FHeld = false;
};

} // namespace win
