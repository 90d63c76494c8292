// TTransferPeer: a machine control's tape port on the controller end of a serial line, for the
// RS232 communicator: it records every byte it gets, answers the robot's "WH" query with a position
// line, punches a program back with CR or CR LF line ends in chunks with pauses (NUL bytes between
// lines on request), and sends XOFF and XON when told. Runs on its own thread; every call is
// thread-safe.
#pragma once

#include "platform/win/PseudoTerminal.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

// How a program goes back to the communicator.
struct TPunchFormat {
    std::string LineEnd = "\r\n";
    size_t ChunkSize = 64;    // bytes written at once
    uint32_t PauseMs = 0;     // wall-clock pause after each chunk
    uint32_t NulsBetween = 0; // NUL bytes after each line end (tape leader)
};

class TTransferPeer {
public:
    TTransferPeer() = default;
    ~TTransferPeer();
    TTransferPeer(const TTransferPeer&) = delete;
    TTransferPeer& operator=(const TTransferPeer&) = delete;

    // Serves the controller end until Stop or until the line fails; the terminal is not owned.
    void Start(win::TPseudoTerminal& Line);
    void Stop();
    bool Running() const { return FRunning; }

    // Every byte received since Start or the last ClearReceived.
    std::string Received() const;
    void ClearReceived();
    // Waits (wall clock) until at least Count bytes were received; false on the time-out.
    bool WaitReceived(size_t Count, uint32_t TimeoutMs) const;

    // The answer to "WH" CR LF, sent with CR LF.
    void SetPositionLine(std::string Line);
    // Queues a program; it goes out in the format's chunks and pauses.
    void Punch(const std::vector<std::string>& Lines, const TPunchFormat& Format);
    // Queues bytes as they stand, in one write.
    void SendRaw(std::string Bytes);
    void SendXoff() { SendRaw("\x13"); }
    void SendXon() { SendRaw("\x11"); }
    // True while queued output has not all been written.
    bool Busy() const;
    // DC2 (18) from the communicator runs this: the control's "punch on" request.
    void SetPunchOnRequest(std::vector<std::string> Lines, TPunchFormat Format);

private:
    struct TChunk {
        std::string Bytes;
        uint32_t PauseMs = 0;
    };
    void Run();
    void Queue(std::vector<TChunk> Chunks);
    void Handle(const std::string& Bytes);

    win::TPseudoTerminal* FLine = nullptr;
    std::thread FThread;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FStop{false};
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    std::string FReceived;
    std::string FPosition = "X+250.00 Y+0.00 Z+400.00 A+0.00 B+90.00 C+0.00";
    std::deque<TChunk> FOut;
    bool FWriting = false;
    std::vector<std::string> FRequestLines;
    TPunchFormat FRequestFormat;
};

// The chunks of a punched program: the lines with their ends (and NULs) cut into ChunkSize pieces.
std::vector<std::string> PunchChunks(const std::vector<std::string>& Lines, const TPunchFormat& Format);

} // namespace peers
