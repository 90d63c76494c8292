// The protocol threads of the serial Mint drivers: TLowLevel (control type 5 and unknown types),
// TLowLevelNewComms (type 0) and TLowLevelNewCommsNewChip (type 6). Each owns its serial port, carries
// the driver's commands through one command slot, polls the status record between commands, caches
// the comms locations, follows status and event bytes, and posts WM_PENDING, WM_IDLE, WM_NOTSAFE and,
// when the device goes, WM_USER+4 to the core's window.
#pragma once

#include "controllers/MintProtocol.h"
#include "core/data_types.h"
#include "platform/app/Messages.h"
#include "platform/app/Thread.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace win {
class TCommPortDriver;
}

enum TpendingCommand : int32_t { cpNone, cpCommand, cpQuery, cpMove };

// A good reply as the thread takes it, by its two-letter tag: "zz" the status record, "mb" a
// location's value, "er" an error text, "vn" the version.
enum TMintReplyTag : int32_t { rtOther, rtStatus, rtMailBox, rtError, rtVersion };
struct TLowLevelReply {
    TMintReplyTag Tag = rtOther;
    std::string Data;     // the text after the tag
    bool AllIdle = false; // a status record whose three axes are idle
};
TLowLevelReply ReadLowLevelReply(const std::string& ReplyString);
// The location that location 99 names, from its value: the integer part, none when that is no
// number a location can have (the thread then asks for no second location).
std::optional<int32_t> MintNamedLocation(double Value);
enum TThreadStatus : int32_t { tsCommand, tsReady, tsZZing, tsComms99, tsAwaitingReply };

// What tells the three generations apart.
struct TLowLevelTraits {
    TMintVariant Variant = mvPlain;
    int32_t MaxPort = 6;
    bool SetsLine = false;     // sets 8 data bits and no parity itself
    int32_t BufferSize = 2048; // port buffers
    bool PacedWrites = false;  // new frames a byte at a time on an empty output queue
    bool WaitsOnPort = true;   // the loop waits on the port instead of pausing 5 ms
    bool Downloads = true;     // downloads the program when the probe fails
    bool NewChipDownload = false;
    bool ExtendedComms = false; // the cache keeps 80-bit reals
};

class TLowLevel : public vcl::TThread {
public:
    explicit TLowLevel(bool CreateSuspended);
    ~TLowLevel() override;

    // ---- Fields the driver reads and writes ----------------------------------------------------
    EErrorNotify FErrorNotify;
    EErrorNotify& OnError() { return FErrorNotify; }
    vcl::HWND ownerHandle = 0;
    int32_t Com_Port = 1;
    int32_t Baud_Rate = 9600;
    int32_t Stop_Bits = 1;
    bool HardwareHandshake = false;
    int32_t pollingDelay = 0;
    // Read by the driver; written by the thread.
    bool idleFlag = false;
    bool stopFlag = false;
    bool safe = true;
    bool WasNotSafe = false;
    bool GoneSafe = false;
    bool turboModeOn = false;
    std::string versionInfo;
    std::array<long double, 100> comms{}; // 1..99

    // ---- Operations (user-interface thread) ------------------------------------------------------
    // Opens the port, probes the controller, downloads its program where the generation does, and
    // starts the loop. False when the controller cannot be reached (the thread stays suspended).
    bool Initialise(const std::string& mintFile, bool SendAlways);
    // The slot operations; false when the frame was given up or the device has gone.
    bool QueryMint(uint16_t axes, const std::string& command, const std::string& data);
    bool AskMint(uint16_t axes, const std::string& command, const std::string& data, std::string& Result);
    bool InstructMint(uint16_t axes, const std::string& data, const std::string& Command);
    bool MoveMint(uint16_t axes, const std::string& data, const std::string& Command);
    void SetTurboMode(bool setIt) { turboModeOn = setIt; }
    int32_t getzzInt(TzzType dataPos);
    uint8_t getzzbyte(TzzType dataPos);
    bool getzzbool(TzzType dataPos);
    bool FindMachine();
    bool InitialiseStdMint(const std::string& mintFnm);
    void SuspendThread();
    void ResumeThread();
    void TerminateThread();
    void StartTimeout();
    // True once the device has gone; the thread then only waits for its end.
    bool Lost() const;
    void ClearIdleFlag();
    void ClearGoneSafe();
    void StoreComms(int32_t index, double value);
    double CachedComms(int32_t index);

    // The last frame a test or the debug window may look at, as sent.
    std::string LastSent();
    const TLowLevelTraits& Traits() const { return FTraits; }

protected:
    TLowLevel(bool CreateSuspended, const TLowLevelTraits& Traits);
    void Execute() override;

private:
    void ReceiveData(const uint8_t* DataPtr, uint32_t DataSize);
    void GotReply(const std::string& ReplyString);
    void MailBoxReply(const std::string& data);
    void TimedOut();
    void PollPort(int32_t TimeoutMs);
    void SendFrame(const std::string& frame);
    void SendAndAwait(const std::string& frame, TReceiveStatus awaiting);
    void SendNew(const std::string& frame, TReceiveStatus awaiting);
    void Await();
    bool Slot(TpendingCommand kind, uint16_t axes, const std::string& command, const std::string& data);
    void Lose();
    void Box(const std::string& text);
    // Runs on the user-interface thread once it gets to it, the thread going on meanwhile: a handler
    // that calls the driver again must find the thread free to take the command.
    void Notify(std::function<void()> Notice);
    void RunNotices();
    bool OpenPort();
    void ClosePort();
    void Pause(uint32_t ms);
    bool Beep = false;
    vcl::HWND FNoticeWnd = 0;
    std::mutex FNoticeLock;
    std::deque<std::function<void()>> FNotices;

    TLowLevelTraits FTraits;
    mutable vcl::TMultiReadExclusiveWriteSynchronizer SyncObj;
    std::unique_ptr<win::TCommPortDriver> threadComPortDrv;
    TMintReceiver FRx;
    TMintResend FResend;
    std::string Incoming;
    std::string StringToSend;
    std::string zzdata;
    std::string mintReply;
    uint16_t threadAxes = 0;
    std::string threadCommand, threadData;
    TpendingCommand commandPending = cpNone;
    TThreadStatus ThreadStatus = tsReady;
    bool goneIdle = false;
    bool comms99Changed = false;
    int32_t boxNumber = 0;
    bool foundIt = false;
    bool FProbing = false;
    bool FGaveUp = false;     // the slot's frame was given up
    bool FUnanswered = false; // a frame was given up and nothing has been answered since
    bool FLost = false;
    bool FLostPosted = false;
    TBufferState bufferState = mbEmpty;
};

class TLowLevelNewComms : public TLowLevel {
public:
    explicit TLowLevelNewComms(bool CreateSuspended);
};

class TLowLevelNewCommsNewChip : public TLowLevel {
public:
    explicit TLowLevelNewCommsNewChip(bool CreateSuspended);
};
