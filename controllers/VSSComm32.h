// TVSSComm32: the serial-port component of the router and FIFO Mint drivers. A reader thread hands
// every received byte, and every line error as a delivery of length 0, to the user-interface thread;
// a writer thread writes the blocks callers hand it, so a caller never waits on the port.
#pragma once

#include "platform/app/Messages.h"
#include "platform/app/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace win {
class TSerialPort;
}

enum TCommPort : int32_t { Com1, Com2, Com3, Com4 };
enum TParity : int32_t { None, Odd, Even, Mark, Space };
enum TStopBits : int32_t { _1, _1_5, _2 };
enum TDataBits : int32_t { _4, _5, _6, _7, _8 };
enum TBaudRate : int32_t {
    ____110,
    ____300,
    ____600,
    ___1200,
    ___2400,
    ___4800,
    ___9600,
    __14400,
    __19200,
    __38400,
    __56000,
    _128000,
    _256000
};

inline constexpr vcl::UINT PWM_GOTCOMMDATA = vcl::WM_USER + 192;
inline constexpr vcl::UINT PWM_REQUESTHANGUP = vcl::WM_USER + 193;
inline constexpr vcl::UINT PWM_COMMWRITE = vcl::WM_USER + 194;
inline constexpr uint32_t INPUTBUFFERSIZE = 1;

// Raised by StartComm; its callers catch it.
class ECommsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TVSSComm32 {
public:
    TVSSComm32();
    // Stops the port first when it is still open.
    ~TVSSComm32();
    TVSSComm32(const TVSSComm32&) = delete;
    TVSSComm32& operator=(const TVSSComm32&) = delete;

    // ---- Properties ---------------------------------------------------------------------------
    TCommPort CommPort = Com1; // kept for the callers; the port opened is NewComport
    std::string NewComport = "COM1";
    TBaudRate BaudRate = ____110;
    TParity Parity = None;
    TDataBits DataBits = _4;
    TStopBits StopBits = _1;
    bool HandShaking = false;
    // A block of received bytes, valid during the call; length 0 reports a line error.
    std::function<void(void* Sender, const uint8_t* Buffer, uint16_t BufferLength)> OnReceiveData;
    // A thread asks for the port to be closed (the device went, a write failed).
    std::function<void(void* Sender)> OnRequestHangup;

    // Opens NewComport with the line settings of the moment and starts both threads. Raises
    // ECommsError; false when the close signal cannot be made.
    bool StartComm();
    // Ends both threads (waiting for them) and closes the port; nothing when no port is open.
    void StopComm();
    bool Opened() const;
    // Hands a copy of the bytes to the writer; false without a writer or once it has ended.
    bool WriteCommData(const uint8_t* pDataToWrite, uint16_t dwSizeofDataToWrite);
    // The open device, for tests and line-error injection; null when closed.
    win::TSerialPort* Port() { return FPort.get(); }

    static uint32_t BaudOf(TBaudRate Rate);

private:
    class TReadThread;
    class TWriteThread;
    friend class TReadThread;
    friend class TWriteThread;

    void WndProc(vcl::TMessage& Message);
    void Deliver(std::vector<uint8_t> Block);
    void RequestHangup();

    std::unique_ptr<TReadThread> ReadThread;
    std::unique_ptr<TWriteThread> WriteThread;
    std::unique_ptr<win::TSerialPort> FPort;
    int hCloseEvent = -1;
    vcl::HWND FHWnd = 0;
    std::mutex FInLock;
    std::deque<std::vector<uint8_t>> FIn; // blocks posted to the window, in order
};
