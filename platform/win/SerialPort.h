// TSerialPort: one serial device on termios (exclusive, raw), with the line settings the controller
// links use, the output-queue count, flushing and line-error counts; and the COMn map that names
// devices as the system's port numbers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace win {

enum class TSerialParity : uint8_t { None, Odd, Even, Mark, Space };
enum class TSerialStopBits : uint8_t { One, OneAndHalf, Two };

struct TSerialLine {
    uint32_t BaudRate = 9600; // any rate; rates without a termios constant go through termios2
    int32_t DataBits = 8;     // 5 to 8
    TSerialParity Parity = TSerialParity::None;
    // A POSIX line has no 1.5 stop bits: OneAndHalf is applied as Two, and reads back as Two.
    TSerialStopBits StopBits = TSerialStopBits::One;
    bool RtsCts = false;
    bool XonXoff = false; // software flow control both ways
    bool operator==(const TSerialLine&) const = default;
};

// The termios control flags (c_cflag) a line asks for: rate, size, parity, stop bits, flow control;
// 0 for data bits outside 5 to 8. A pseudo-terminal keeps only rate, stop bits and flow control.
uint32_t SerialControlFlags(const TSerialLine& Line);

class TSerialPort {
public:
    TSerialPort() = default;
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens the device for reading and writing, refused when another opener holds it; raw mode,
    // non-blocking, the line settings of the moment. False with LastError set.
    bool Open(const std::string& Device);
    void Close();
    bool IsOpen() const { return FFd >= 0; }
    const std::string& Device() const { return FDevice; }
    const std::string& LastError() const { return FLastError; }
    // What Configure had to change in the settings asked for (also written to the error log); empty
    // when it took them as they were.
    const std::string& LastNote() const { return FLastNote; }

    // Applies the settings (false when the device refuses them) and reads them back.
    bool Configure(const TSerialLine& Line);
    bool ReadLine(TSerialLine& Line) const;

    // Waits up to TimeoutMs (0: not at all) for received bytes and reads at most Size of them. The
    // count read, 0 for none, -1 when the device has gone away or failed (it stays open until Close).
    int32_t Read(uint8_t* Data, size_t Size, int32_t TimeoutMs);
    // Writes what the device takes, waiting up to TimeoutMs for room; the count written or -1.
    int32_t Write(const uint8_t* Data, size_t Size, int32_t TimeoutMs);
    // Bytes handed over but not yet sent; 0 when closed.
    int32_t OutputQueue() const;
    int32_t InputQueue() const;
    void Flush(bool Input, bool Output);
    // Raises or drops DTR; false where the device has no modem lines (a pseudo-terminal).
    bool SetDTR(bool On);
    // True once the device has reported a hang-up or a failure.
    bool Gone() const { return FGone; }

    // Framing, parity, overrun and break errors the driver counted since Open, plus injected ones.
    uint32_t LineErrors() const;
    // Counts one line error as a device would (a pseudo-terminal never has one). Any thread.
    void InjectLineError() { ++FInjected; }

private:
    int FFd = -1;
    std::string FDevice;
    std::string FLastError;
    std::string FLastNote;
    std::atomic<bool> FGone{false};
    uint32_t FDriverErrorsAtOpen = 0;
    std::atomic<uint32_t> FInjected{0};
};

// The COMn map: registry key HKEY_LOCAL_MACHINE "HARDWARE\DEVICEMAP\SERIALCOMM", one value per
// device, the value name the device path and its data "COMn". The first use fills it from
// /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* in that order; a device keeps its number once given, and
// a device seen later takes the next free number.
inline constexpr const char* kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The device of COMn, or "" when the number is not mapped.
std::string ComPortDevice(int32_t Number);
// The device of a port name ("COM3", any case; a path is taken as it stands), or "".
std::string ComPortDeviceByName(const std::string& Name);
// The number a device has, or 0.
int32_t ComPortNumber(const std::string& Device);
// Gives the device the number, taking it from any other device that had it.
bool MapComPort(int32_t Number, const std::string& Device);
// Every mapping, by number.
std::vector<std::pair<int32_t, std::string>> ComPorts();

} // namespace win
