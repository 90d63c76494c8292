// RouterSim: the router controller on the controller end of a serial line, over the simulated
// controller program. It echoes every byte it receives (CR included) and, at each CR, runs the line and
// answers with text ended by DC1: "xz?" gives the position as "x<X>y<Y>z<Z>" with " G" while moving,
// " go" while the guard is open and " es" while the emergency stop is latched; a park command answers
// once its axis has homed; "xd", "yd", "zd" set positions; G00 to G03 move at their F; M lines are
// recorded. Faults a real line shows can be switched on. Runs on its own thread; every call is
// thread-safe.
#pragma once

#include "peers/controller/ControllerModel.h"
#include "peers/controller/PtyPeer.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

class RouterSim : public TPtyPeer {
public:
    explicit RouterSim(ControllerModel& Model);
    ~RouterSim() override;

    // ---- The machine ----------------------------------------------------------------------------
    void SetGuardOpen(bool Open) { FGuardOpen = Open; }
    // The emergency stop button: pressing latches "es"; "reset" clears the latch once it is released.
    void SetEStopPressed(bool Pressed);

    // Moves run this many times faster than their F (tests that need no real-time run).
    void SetFeedFactor(double Factor) { FFeedFactor = Factor; }

    // ---- Faults ---------------------------------------------------------------------------------
    void SetSilent(bool On) { FSilent = On; }   // neither echo nor reply
    void SetNoReply(bool On) { FNoReply = On; } // echoes, but answers no line
    // Each echo and each reply byte waits this many program-clock milliseconds.
    void SetByteDelay(uint32_t Milliseconds) { FByteDelay = Milliseconds; }

    // ---- What happened --------------------------------------------------------------------------
    // Every line received, without its CR.
    std::vector<std::string> Lines() const;
    // The M-code lines among them.
    std::vector<std::string> MLines() const;
    // Bytes that had arrived before the echo of the byte ahead of them went out.
    int32_t BytesAhead() const { return FAhead; }
    bool EStopLatched() const { return FEStopLatched; }
    void ClearLog();

private:
    void Run() override;
    void Byte(uint8_t b);
    void RunLine(const std::string& line);
    void Answer(const std::string& text);
    void Send(const std::string& bytes);
    bool Drain(int32_t TimeoutMs);
    std::string Status() const;
    void CheckParks();

    ControllerModel& FModel;
    std::atomic<bool> FSilent{false}, FNoReply{false}, FGuardOpen{false};
    std::atomic<bool> FEStopPressed{false}, FEStopLatched{false};
    std::atomic<uint32_t> FByteDelay{0};
    std::atomic<double> FFeedFactor{1.0};
    std::atomic<int32_t> FAhead{0};

    // Thread-only state.
    std::deque<uint8_t> FIn; // received, not yet handled
    std::string FText;       // the line so far
    int FParkAxis = -1;      // a park waiting for its axis to home

    mutable std::mutex FLogLock;
    std::vector<std::string> FLines, FMLines;
};

} // namespace peers
