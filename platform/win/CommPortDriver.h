// TCommPortDriver: the serial-port component the controller links and tools share: a COMn port with
// its line settings, connect and disconnect, sending with an abort flag, the output-queue state,
// flushing, and a poll that raises the receive event on the polling thread.
#pragma once

#include "platform/win/SerialPort.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace win {

class TCommPortDriver {
public:
    TCommPortDriver() = default;
    ~TCommPortDriver() { Disconnect(); }
    TCommPortDriver(const TCommPortDriver&) = delete;
    TCommPortDriver& operator=(const TCommPortDriver&) = delete;

    // ---- Settings, applied by Connect ----------------------------------------------------------
    int32_t Port = 1;     // COMn through the COMn map
    std::string PortName; // when set, the port name ("COM5") or device path used instead of Port
    uint32_t BaudRate = 9600;
    int32_t DataBits = 8;
    TSerialParity Parity = TSerialParity::None;
    TSerialStopBits StopBits = TSerialStopBits::One;
    bool HwFlow = false;
    bool SwFlow = false;    // XON/XOFF
    bool EnableDTR = false; // DTR raised on connect where the device has the line
    // Kernel drivers size their own queues; these are kept for the callers that set them.
    int32_t InBufSize = 2048, OutBufSize = 2048;
    // How often the owner polls, in milliseconds; the owner drives the poll.
    uint32_t PollingDelay = 50;

    // Raised by Poll, on the polling thread, with the bytes read (valid during the call only).
    std::function<void(void* Sender, const uint8_t* DataPtr, uint32_t DataSize)> OnReceiveData;
    // Set from any thread: a send in progress ends at once.
    std::atomic<bool> StopMe{false};

    // ---- Operations ------------------------------------------------------------------------------
    // Opens the configured port; false (LastError set) when it is unknown, missing, busy or refuses
    // the settings. An open port is closed first.
    bool Connect();
    void Disconnect();
    bool Connected() const { return FPort.IsOpen(); }
    const std::string& LastError() const { return FLastError; }
    // The device a Connect would open.
    std::string DeviceName() const;

    // Sends every byte unless StopMe is set or the device goes; the count sent.
    uint32_t SendData(const uint8_t* Data, uint32_t Size);
    // Each character of the text as one byte; true when all were sent.
    bool SendString(const std::string& Text);
    bool SendByte(uint8_t Byte) { return SendData(&Byte, 1) == 1; }
    // Bytes waiting to leave; 0 when closed.
    int32_t OutQueueCount() const { return FPort.OutputQueue(); }
    // True when nothing waits to leave, or the port is closed.
    bool OutputQueueEmpty() const { return !Connected() || OutQueueCount() == 0; }
    void FlushBuffers(bool Input, bool Output) { FPort.Flush(Input, Output); }
    // Reads what has arrived (waiting up to TimeoutMs for the first byte) and raises OnReceiveData
    // with it. False once the device has gone away.
    bool Poll(int32_t TimeoutMs = 0);
    // True once the device has gone away (a hang-up or a failed read or write).
    bool Gone() const { return FPort.Gone(); }

    TSerialPort& Device() { return FPort; }

private:
    TSerialPort FPort;
    std::string FLastError;
};

} // namespace win
