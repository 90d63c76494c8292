// MintSerialSim: a Mint motion controller on the controller end of a serial line, over the simulated
// controller program: its command line ("ver", LOAD, the program text closed by SUB, "run") and, once
// its host-protocol program runs, the host protocol (queries, checksummed instructions, ACK and NAK as
// status bytes or plain bytes, event bytes for changed locations). Faults a real line shows can be
// switched on. Runs on its own thread; every call is thread-safe.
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

struct TMintSimConfig {
    bool DataLength = true;        // instructions carry the length character (control type 6)
    bool StatusByteAnswers = true; // ACK and NAK as status bytes, else plain 0x06 and 0x15
    bool HostMode = false;         // the host-protocol program runs from the start
    std::string VersionReply = "vnMINT 5.3/Morvane host"; // the whole "vn" reply
    std::string CommandLineVersion = "MINT Version 5.3";  // what "ver" prints before its prompt
    int32_t Major = 2, Minor = 10; // locations 31 and 32 while no loaded program names them
    int32_t BufferSize = 8;
    // The command line echoes the printable characters of host frames sent to it.
    bool EchoFramesOnCommandLine = false;
};

// One text line the command line received, with the program-clock time it was complete.
struct TMintSimLine {
    uint64_t At = 0;
    std::string Text;
};

class MintSerialSim : public TPtyPeer {
public:
    MintSerialSim(ControllerModel& Model, TMintSimConfig Config);
    ~MintSerialSim() override;

    // ---- Faults ---------------------------------------------------------------------------------
    void SetSilent(bool On) { FSilent = On; }
    // The next Count frames are answered with NAK.
    void NakNext(int32_t Count) { FNakNext = Count; }
    // The next Count instructions arrive with a damaged checksum (and are refused with NAK).
    void CorruptIncoming(int32_t Count) { FCorruptIn = Count; }
    // The next Count replies carry a wrong checksum.
    void CorruptNextReplies(int32_t Count) { FCorruptNext = Count; }
    // Every answer goes out a byte at a time with this many program-clock milliseconds between bytes.
    void SetByteDelay(uint32_t Milliseconds) { FByteDelay = Milliseconds; }
    // A stray status byte (no NAK bit) goes before every reply.
    void SetStrayStatus(bool On) { FStray = On; }

    // ---- What happened --------------------------------------------------------------------------
    bool HostMode() const { return FHostMode; }
    // Every frame received in host mode, as received (a bad one included).
    std::vector<std::string> Frames() const;
    // Instructions accepted (checksum and length good), as "CMD axis data".
    std::vector<std::string> Accepted() const;
    std::vector<TMintSimLine> Lines() const;
    std::vector<std::string> Program() const;
    void ClearLog();

private:
    void Run() override;
    void Byte(uint8_t b);
    void CommandLineByte(uint8_t b);
    void CommandLine(const std::string& line);
    void HostByte(uint8_t b);
    void Query(const std::string& frame);
    void Instruction(const std::string& frame);
    void Execute(const std::string& command, int32_t axis, const std::string& data);
    void Answer(bool ok);
    void Reply(const std::string& text);
    void Send(const std::string& bytes);
    void Events();
    uint8_t StatusBits() const;
    std::string StatusRecord() const;
    void StartProgram();

    ControllerModel& FModel;
    TMintSimConfig FConfig;
    std::atomic<bool> FSilent{false}, FStray{false}, FHostMode{false};
    std::atomic<int32_t> FNakNext{0}, FCorruptNext{0}, FCorruptIn{0};
    std::atomic<uint32_t> FByteDelay{0};

    // Thread-only state.
    std::string FText;  // command line text so far
    std::string FFrame; // host frame so far (from EOT)
    bool FInFrame = false, FWantChecksum = false;
    bool FLoading = false, FBreakPending = false;
    std::deque<int> FEvents; // changed locations not yet announced
    bool FEventOut = false;  // an event is announced and location 99 not yet read
    uint64_t FEventAt = 0;

    mutable std::mutex FLogLock;
    std::vector<std::string> FFrames, FAccepted, FProgram;
    std::vector<TMintSimLine> FLines;
};

} // namespace peers
