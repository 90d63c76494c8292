// TPseudoTerminal: the controller end of a pseudo-terminal, for simulated controllers that a serial
// port of this program opens by the slave's path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace win {

class TPseudoTerminal {
public:
    TPseudoTerminal() = default;
    ~TPseudoTerminal();
    TPseudoTerminal(const TPseudoTerminal&) = delete;
    TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

    // Makes the pair; the slave starts raw (no echo, no line editing), so nothing is echoed back
    // before the other end has set its line up. A slave handle is kept open so that the master stays
    // usable while no port has the slave open.
    bool Open();
    // Hangs the line up: every opener of the slave sees the device go.
    void Close();
    bool IsOpen() const { return FMaster >= 0; }
    const std::string& SlaveName() const { return FSlaveName; }

    // As TSerialPort::Read and Write: count, 0, or -1 when closed or failed.
    int32_t Read(uint8_t* Data, size_t Size, int32_t TimeoutMs);
    int32_t Write(const uint8_t* Data, size_t Size);
    bool WriteText(const std::string& Text);

private:
    int FMaster = -1;
    int FSlave = -1;
    std::string FSlaveName;
};

} // namespace win
