// TPtyPeer: the thread on which a simulated controller serves its end of a pseudo-terminal, and
// ServePeer, the body of a simulator program that makes the terminal, maps it as COMn and serves it
// until it is stopped.
#pragma once

#include "platform/app/Waits.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace peers {

class TPtyPeer {
public:
    TPtyPeer() = default;
    // A derived peer stops the thread in its own destructor, before its state goes.
    virtual ~TPtyPeer() = default;
    TPtyPeer(const TPtyPeer&) = delete;
    TPtyPeer& operator=(const TPtyPeer&) = delete;

    // Serves the controller end until Stop or until the line fails; the terminal is not owned.
    void Start(win::TPseudoTerminal& Line) {
        Stop();
        FLine = &Line;
        FStopWanted = false;
        FRunning = true;
        FThread = std::thread([this] {
            Run();
            FRunning = false;
        });
    }
    void Stop() {
        FStopWanted = true;
        if (FThread.joinable()) FThread.join();
        FRunning = false;
    }
    bool Running() const { return FRunning; }

protected:
    // Runs until FStopWanted or until the line fails.
    virtual void Run() = 0;
    // Writes Bytes one at a time, DelayMs of the program clock after each (all at once for 0). Every
    // byte keeps its own time from the first, so a late wake-up on a busy machine does not push back
    // the bytes after it: the whole takes its length times DelayMs, as on a slow line.
    void WritePaced(const std::string& Bytes, uint32_t DelayMs) {
        if (DelayMs == 0) {
            FLine->WriteText(Bytes);
            return;
        }
        using namespace std::chrono;
        const duration<double, std::milli> step(DelayMs * vcl::WaitScale());
        const auto start = steady_clock::now();
        for (size_t i = 0; i < Bytes.size(); ++i) {
            FLine->WriteText(std::string(1, Bytes[i]));
            std::this_thread::sleep_until(start +
                                          duration_cast<steady_clock::duration>(step * double(i + 1)));
        }
    }
    win::TPseudoTerminal* FLine = nullptr;
    std::atomic<bool> FRunning{false}, FStopWanted{false};

private:
    std::thread FThread;
};

namespace detail {
inline volatile std::sig_atomic_t gPeerStop = 0;
inline void OnPeerSignal(int) {
    gPeerStop = 1;
}
} // namespace detail

// A simulator program runs on the program clock that CUTVANE_WAIT_SCALE gives (the wait scale, 1 when
// unset): the host's tests run the whole sample program on a faster clock, moves and answers alike.
inline void UseWaitScaleOfEnvironment() {
    if (const char* scale = std::getenv("CUTVANE_WAIT_SCALE")) vcl::SetWaitScale(std::atof(scale));
}

// Prints "COMn <device>" once the port is there and serves until SIGTERM or SIGINT; stopping hangs the
// line up. The exit code of the program.
inline int ServePeer(const char* Name, int Port, TPtyPeer& Peer) {
    UseWaitScaleOfEnvironment();
    win::TPseudoTerminal line;
    if (!line.Open() || !win::MapComPort(Port, line.SlaveName())) {
        std::fprintf(stderr, "%s: cannot make the port\n", Name);
        return 1;
    }
    std::signal(SIGTERM, detail::OnPeerSignal);
    std::signal(SIGINT, detail::OnPeerSignal);
    Peer.Start(line);
    std::printf("COM%d %s\n", Port, line.SlaveName().c_str());
    std::fflush(stdout);
    while (!detail::gPeerStop && Peer.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Peer.Stop();
    line.Close();
    return 0;
}

} // namespace peers
