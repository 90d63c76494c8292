// TTutorDriver: the serial tutor keypad. Each key either types a PC key into the program (with Shift,
// Alt or Ctrl held) or sends a control-panel command number; releasing a key sends the stop event.
#pragma once

#include "platform/ui/VirtualKeys.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vcl {
class TTimer;
}
namespace win {
class TCommPortDriver;
}

struct TButtons {
    int32_t KeyCommand = 0;       // below 255 a virtual-key code, else a command number
    vclui::TShiftState Shift = 0; // held while the key is typed
};

class TTutorDriver {
public:
    explicit TTutorDriver(void* Owner = nullptr);
    ~TTutorDriver();
    TTutorDriver(const TTutorDriver&) = delete;
    TTutorDriver& operator=(const TTutorDriver&) = delete;

    // Reads the key map of section "TutorKeyCommands"; a name without a folder is looked for in the
    // program folder. A missing file maps every key to 0.
    void Load(const std::string& FileName);
    // Opens the keypad on COMn (9600 8N2, DTR on where the device has one); 0 or less: no keypad. A
    // port that will not open is told through OnPortError.
    void SetComPort(int32_t PortNumber);
    void DataRecieved(void* Sender, const uint8_t* DataPtr, uint32_t DataSize);
    // The 50 ms poll.
    void TimerEvent(void* Sender);

    std::function<void(void* Sender, int32_t Command)> OnOpsCommand;
    std::function<void(void* Sender, int32_t Command)> OnOpsCommandStop;
    // Types a key (virtual-key code and modifiers); unset: PostKeyEx32 to our focused widget.
    std::function<void(uint16_t Key, vclui::TShiftState Shift)> OnTypeKey;
    // The port could not be opened (its text); the core shows it in the status bar.
    std::function<void(const std::string& Text)> OnPortError;

    bool NormalButtonPressed = false;
    std::array<TButtons, 128> Buttons{};
    std::string TutorFile;
    win::TCommPortDriver* ComPortDriver() const { return FComPort.get(); }
    vcl::TTimer* PollingTimer() const { return FTimer.get(); }

private:
    void* MyOwner = nullptr;
    std::unique_ptr<win::TCommPortDriver> FComPort;
    std::unique_ptr<vcl::TTimer> FTimer;
};
