/*
 * Carries bytes between a serial device and the owner's callbacks, using one reading and one
 * writing thread that share an eventfd as their stop signal. Received blocks go into FIn with one
 * posted message each, and WndProc takes one block per message and passes it to OnReceiveData.
 * Outgoing blocks wait in the writer's own queue. StartComm sets up the port, then the signal,
 * then the threads; StopComm signals, waits for both threads and only then frees what they use. A
 * failing device makes a thread post a hangup request rather than close the port itself.
 */
#include "controllers/VSSComm32.h"

#include "platform/win/SerialPort.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Looks without waiting and without reading the counter, so the event stays set and both threads
// see it.
bool CloseSet(int Event) {
    pollfd p{Event, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

} // namespace

// ---- Reader --------------------------------------------------------------------------------------

class TVSSComm32::TReadThread : public vcl::TThread {
public:
    explicit TReadThread(TVSSComm32& Owner) : vcl::TThread(true), FOwner(Owner) {}
    // The wait stands in this destructor because Execute uses FOwner, which must not go while the
    // thread still runs.
    ~TReadThread() override { WaitFor(); }

protected:
    void Execute() override {
        win::TSerialPort& port = *FOwner.FPort;
        // The count at the start is the baseline, so errors from before the thread began are not
        // reported. Several errors between two rounds give one empty delivery.
        uint32_t errors = port.LineErrors();
        // INPUTBUFFERSIZE is 1, so each received byte travels as a block and a message of its own.
        uint8_t buffer[INPUTBUFFERSIZE];
        for (;;) {
            pollfd p{FOwner.hCloseEvent, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) break;
            const uint32_t now = port.LineErrors();
            if (now != errors) {
                errors = now;
                FOwner.Deliver({});
            }
            const int32_t n = port.Read(buffer, sizeof buffer, 5);
            if (n < 0) {
                // A read that fails while the port is being stopped is expected and must not ask
                // for another hangup.
                if (!CloseSet(FOwner.hCloseEvent)) FOwner.RequestHangup();
                break;
            }
            if (n > 0) FOwner.Deliver(std::vector<uint8_t>(buffer, buffer + n));
        }
        port.Flush(true, false);
    }

private:
    TVSSComm32& FOwner;
};

// ---- Writer --------------------------------------------------------------------------------------

class TVSSComm32::TWriteThread : public vcl::TThread {
public:
    explicit TWriteThread(TVSSComm32& Owner) : vcl::TThread(true), FOwner(Owner) {}
    // Waking alone does not end Execute: it leaves only on the close event or a failed write, so
    // the event must be set before this destructor waits.
    ~TWriteThread() override {
        Wake();
        WaitFor();
    }

    // True means queued, not written. FEnded is tested under the same lock that Execute holds when
    // it sets it and clears the queue, so no block can slip in afterwards.
    bool Post(std::vector<uint8_t> Block) {
        std::lock_guard lock(FLock);
        if (FEnded) return false;
        FQueue.push_back(std::move(Block));
        FChanged.notify_one();
        return true;
    }
    void Wake() {
        std::lock_guard lock(FLock);
        FChanged.notify_all();
    }
    bool Ended() {
        std::lock_guard lock(FLock);
        return FEnded;
    }

protected:
    void Execute() override {
        for (;;) {
            std::vector<uint8_t> block;
            {
                std::unique_lock lock(FLock);
                // Setting the eventfd does not notify the condition variable; the 20 ms limit
                // makes the thread notice a stop even without Wake.
                FChanged.wait_for(lock, std::chrono::milliseconds(20),
                                  [&] { return !FQueue.empty() || CloseSet(FOwner.hCloseEvent); });
                // The stop is tested before the queue, so blocks still waiting at that moment are
                // dropped.
                if (CloseSet(FOwner.hCloseEvent)) break;
                if (FQueue.empty()) continue;
                // The block leaves the queue under the lock but is written after its release, so
                // Post does not wait for the device.
                block = std::move(FQueue.front());
                FQueue.pop_front();
            }
            if (!WriteBlock(block)) break;
        }
        std::lock_guard lock(FLock);
        FEnded = true;
        FQueue.clear();
        FOwner.FPort->Flush(false, true);
    }

private:
    // Every byte, in order, however few the device takes at a time.
    bool WriteBlock(const std::vector<uint8_t>& block) {
        size_t done = 0;
        while (done < block.size()) {
            if (CloseSet(FOwner.hCloseEvent)) return false;
            // If 4 of 10 bytes are taken, the next call starts at offset 4 with 6 left. A result
            // of 0 just goes round again, through the close check.
            const int32_t n = FOwner.FPort->Write(block.data() + done, block.size() - done, 20);
            if (n < 0) {
                FOwner.RequestHangup();
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    TVSSComm32& FOwner;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<std::vector<uint8_t>> FQueue;
    bool FEnded = false;
};

// ---- The component ---------------------------------------------------------------------------------

TVSSComm32::TVSSComm32() {
    FHWnd = vcl::AllocateHWnd([this](vcl::TMessage& m) { WndProc(m); });
}

// The threads post to FHWnd, so they must have ended before the handle is released.
TVSSComm32::~TVSSComm32() {
    StopComm();
    vcl::DeallocateHWnd(FHWnd);
}

// The table follows the order of TBaudRate: ___9600 has the value 6 and finds 9600. A value
// outside the enumeration also gives 9600.
uint32_t TVSSComm32::BaudOf(TBaudRate Rate) {
    static constexpr uint32_t kRates[] = {110,   300,   600,   1200,  2400,   4800,  9600,
                                          14400, 19200, 38400, 56000, 128000, 256000};
    return Rate >= ____110 && Rate <= _256000 ? kRates[Rate] : 9600;
}

bool TVSSComm32::Opened() const {
    return FPort != nullptr;
}

bool TVSSComm32::StartComm() {
    if (FPort) throw ECommsError("Already have a comm file open");
    const std::string device = win::ComPortDeviceByName(NewComport);
    struct stat info {};
    if (device.empty() || ::stat(device.c_str(), &info) != 0)
        throw ECommsError("Error opening com port: " + NewComport);
    if (!S_ISCHR(info.st_mode)) throw ECommsError("File handle is not a comm handle. ");
    // The port stays local until the setup has succeeded; an exception or the false return below
    // leaves FPort null, so Opened stays false and StartComm can be called again.
    auto port = std::make_unique<win::TSerialPort>();
    if (!port->Open(device)) throw ECommsError("Error opening com port: " + NewComport);
    win::TSerialLine line;
    // Starts from the line's present settings, so fields not assigned below are kept; RTS/CTS is
    // only switched on here, not off.
    port->ReadLine(line);
    line.BaudRate = BaudOf(BaudRate);
    static constexpr win::TSerialParity kParity[] = {win::TSerialParity::None, win::TSerialParity::Odd,
                                                     win::TSerialParity::Even, win::TSerialParity::Mark,
                                                     win::TSerialParity::Space};
    line.Parity = kParity[Parity >= None && Parity <= Space ? Parity : None];
    // The enumeration counts from 0 for four bits, so _8, with the value 4, gives 8.
    line.DataBits = 4 + DataBits;
    // Both _1_5 and _2 become two stop bits.
    line.StopBits = StopBits == _1 ? win::TSerialStopBits::One : win::TSerialStopBits::Two;
    if (HandShaking) line.RtsCts = true;
    // A POSIX line has no 4-bit characters: the port keeps its size then.
    if (!port->Configure(line)) {
        // The second try changes only the character size; it follows any failure of the first, and
        // only its own failure raises the error.
        line.DataBits = 8;
        if (!port->Configure(line)) throw ECommsError("Error opening com port: " + NewComport);
    }
    hCloseEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (hCloseEvent < 0) return false;
    // The threads use FPort and hCloseEvent from their first step, so both must be set before
    // either Resume.
    FPort = std::move(port);
    ReadThread = std::make_unique<TReadThread>(*this);
    ReadThread->SetPriority(vcl::tpHighest);
    ReadThread->Resume();
    WriteThread = std::make_unique<TWriteThread>(*this);
    WriteThread->SetPriority(vcl::tpHigher);
    WriteThread->Resume();
    return true;
}

void TVSSComm32::StopComm() {
    if (!FPort) return;
    // An eventfd takes an 8-byte count; as neither thread reads it back, one write stops both.
    const uint64_t one = 1;
    (void)!::write(hCloseEvent, &one, sizeof one);
    // Both threads end at their next step; waiting for them keeps them off a freed port.
    if (ReadThread) {
        ReadThread->WaitFor();
        ReadThread.reset();
    }
    if (WriteThread) {
        WriteThread->Wake();
        WriteThread->WaitFor();
        WriteThread.reset();
    }
    ::close(hCloseEvent);
    hCloseEvent = -1;
    FPort.reset();
    // Undelivered blocks are discarded; messages already posted for them then find an empty queue.
    std::lock_guard lock(FInLock);
    FIn.clear();
}

bool TVSSComm32::WriteCommData(const uint8_t* pDataToWrite, uint16_t dwSizeofDataToWrite) {
    if (!WriteThread || WriteThread->Ended()) return false;
    return WriteThread->Post(std::vector<uint8_t>(pDataToWrite, pDataToWrite + dwSizeofDataToWrite));
}

void TVSSComm32::Deliver(std::vector<uint8_t> Block) {
    // The length is taken before the move empties Block. The block is queued before its message is
    // posted, so the message cannot arrive ahead of it.
    const auto length = Block.size();
    {
        std::lock_guard lock(FInLock);
        FIn.push_back(std::move(Block));
    }
    vcl::PostMessage(FHWnd, PWM_GOTCOMMDATA, length);
}

void TVSSComm32::RequestHangup() {
    vcl::PostMessage(FHWnd, PWM_REQUESTHANGUP);
}

// The lock is released before the callback runs, so a handler may call StopComm, which takes the
// same lock.
void TVSSComm32::WndProc(vcl::TMessage& Message) {
    if (Message.Msg == PWM_GOTCOMMDATA) {
        std::vector<uint8_t> block;
        {
            std::lock_guard lock(FInLock);
            if (FIn.empty()) return; // the port was stopped since
            block = std::move(FIn.front());
            FIn.pop_front();
        }
        // The zero is not counted: one received byte makes a two-byte block reported with length
        // 1, and a line error makes a one-byte block reported with length 0.
        block.push_back(0); // the block carries a zero after its data
        if (OnReceiveData) OnReceiveData(this, block.data(), static_cast<uint16_t>(block.size() - 1));
    } else if (Message.Msg == PWM_REQUESTHANGUP) {
        if (OnRequestHangup) OnRequestHangup(this);
    }
}
