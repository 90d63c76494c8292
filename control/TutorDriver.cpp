/*
 * Reads bytes from a serial keypad and turns them into typed keys or command numbers. Load fills a
 * table of 128 entries from an INI file, SetComPort opens the port and starts the timer, and each
 * tick polls the port, which hands received bytes to DataRecieved. There the low seven bits of a
 * byte pick the entry and the top bit tells a release from a press.
 */
#include "control/TutorDriver.h"

#include "core/DInifiles.h"
#include "core/KeyInput.h"
#include "core/MachineCmdTypes.h"
#include "core/NetUtils.h"
#include "platform/app/Timer.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/CommPortDriver.h"

namespace {

constexpr const char* KeySection = "TutorKeyCommands";

// Returns one modifier for the text 0, 1 or 2; empty, unreadable or other text means no modifier.
vclui::TShiftState ModifierOf(const std::string& text) {
    if (text.empty()) return 0;
    switch (vcl::StrToIntDef(text, -1)) {
    case 0:
        return vclui::ssShift;
    case 1:
        return vclui::ssAlt;
    case 2:
        return vclui::ssCtrl;
    default:
        return 0;
    }
}

bool HasFolder(const std::string& name) {
    return name.find('/') != std::string::npos;
}

} // namespace

TTutorDriver::TTutorDriver(void* Owner) : MyOwner(Owner) {
    FTimer = std::make_unique<vcl::TTimer>(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(50);
    FTimer->OnTimer = [this](void* sender) { TimerEvent(sender); };
}

TTutorDriver::~TTutorDriver() {
    if (FComPort && FComPort->Connected()) {
        FTimer->SetEnabled(false);
        FComPort->Disconnect();
    }
}

void TTutorDriver::Load(const std::string& FileName) {
    TutorFile = FileName;
    if (!HasFolder(TutorFile) && NetUtil != nullptr) TutorFile = NetUtil->Get_app_path() + TutorFile;
    if (!vcl::FileExists(TutorFile)) {
        // Clears the whole table, so keys of a map loaded earlier do not stay active.
        Buttons.fill(TButtons{});
        return;
    }
    TDIniFile ini(TutorFile, 1023);
    for (int32_t n = 0; n < static_cast<int32_t>(Buttons.size()); ++n) {
        try {
            const std::string key = std::to_string(n);
            std::string command, modifier;
            // Each value holds the command first and the modifier second; a missing command reads
            // as 0, which leaves the key unmapped.
            ini.ReadStrings(KeySection, key, command, 0, "0");
            ini.ReadStrings(KeySection, key, modifier, 1, "");
            command = vcl::UpperCase(command);
            TButtons entry;
            entry.Shift = ModifierOf(modifier);
            // A known command name wins; otherwise the text is read as a number, so 65 gives key
            // code 65 and unreadable text gives 0.
            const int32_t named = GetOpsCmdFromName(command);
            entry.KeyCommand = named > 0 ? named : vcl::StrToIntDef(command, 0);
            Buttons[static_cast<size_t>(n)] = entry;
        } catch (...) {
            // A key that cannot be read keeps its mapping; the others are still read.
        }
    }
}

void TTutorDriver::SetComPort(int32_t PortNumber) {
    if (PortNumber <= 0) return;
    if (!FComPort) {
        FComPort = std::make_unique<win::TCommPortDriver>();
        FComPort->BaudRate = 9600;
        FComPort->DataBits = 8;
        FComPort->Parity = win::TSerialParity::None;
        FComPort->StopBits = win::TSerialStopBits::Two;
        FComPort->HwFlow = false;
        FComPort->SwFlow = false;
        FComPort->EnableDTR = true;
        FComPort->PollingDelay = 0; // this driver polls on its own timer
        FComPort->OnReceiveData = [this](void* sender, const uint8_t* data, uint32_t size) {
            DataRecieved(sender, data, size);
        };
    }
    // The port number is changed only while disconnected, so a second call can move the keypad to
    // another port with the same driver object.
    if (FComPort->Connected()) FComPort->Disconnect();
    FComPort->Port = PortNumber;
    if (!FComPort->Connect() && OnPortError)
        OnPortError("Tutor keypad: could not open COM" + std::to_string(PortNumber) + " (" +
                    FComPort->LastError() + ")");
    // The timer also runs when the port did not open; TimerEvent then does nothing while Connected
    // is false.
    FTimer->SetEnabled(true);
    FComPort->FlushBuffers(true, true);
}

void TTutorDriver::TimerEvent(void*) {
    if (FComPort && FComPort->Connected()) FComPort->Poll(0);
}

void TTutorDriver::DataRecieved(void*, const uint8_t* DataPtr, uint32_t DataSize) {
    for (uint32_t i = 0; i < DataSize; ++i) {
        const uint8_t c = DataPtr[i];
        // Nothing here clears the flag again, so after the first non-zero byte a zero byte counts
        // as key 0.
        if (c != 0) NormalButtonPressed = true;
        // The line's noise before the first key press is no key.
        if (!NormalButtonPressed) return;
        // The mask keeps the index within the 128 entries: byte 0x05 is the press of key 5 and
        // byte 0x85 its release.
        const TButtons& entry = Buttons[c & 0x7F];
        if (c >= 128) {
            if (OnOpsCommandStop) OnOpsCommandStop(this, entry.KeyCommand);
        } else if (entry.KeyCommand >= 255) {
            if (OnOpsCommand) OnOpsCommand(this, entry.KeyCommand);
        } else if (entry.KeyCommand > 0) {
            // An unmapped key (command 0) types nothing.
            const auto key = static_cast<uint16_t>(entry.KeyCommand);
            if (OnTypeKey)
                OnTypeKey(key, entry.Shift);
            else
                PostKeyEx32(key, entry.Shift, false);
        }
    }
}
