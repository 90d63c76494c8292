// TControllerTRIO: the driver of a Trio controller on a serial port (control type 3). It speaks the
// controller's command line (one line per command ended by a carriage return, answers ended by the
// prompt ">") through its protocol thread TLowLevelTRIO, which owns the port, sends the lines, polls
// the status table with TABLEVALUES(0,20,0) and posts WM_USER (move pending), WM_USER+1 (idle) and
// WM_USER+2 (not safe) to the core. Straight moves, jogs, relative moves, homing, stop, feed and
// outputs; arcs are refused.
#pragma once

#include "controllers/BasicController.h"
#include "controllers/MintProtocol.h"
#include "platform/app/Thread.h"
#include "platform/win/CommPortDriver.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

// The Mint serial thread has its own commands and states under these names.
namespace controllers {
enum TpendingCommand : int32_t { cpNone, cpIdle, cpCommand, cpQuery, cpMove };
enum TThreadStatus : int32_t { tsCommand, tsReady, tsZZing, tsComms99, tsIdle, tsAwaitingReply };
} // namespace controllers

// Places in the status answer: TPosX .. TIdleZ of the shared TzzType, and the guard.

inline constexpr int TGuard = 19;
// Axis number meaning every axis.
inline constexpr int16_t TrioAllAxes = 6;

class TLowLevelTRIO : public vcl::TThread {
public:
    TLowLevelTRIO();
    ~TLowLevelTRIO() override;

    // Opens the port and lets the thread run; false when the port does not open.
    bool Initialise();
    // Hands a command or a move to the thread; false when it is busy with another.
    bool InstructMint(int16_t Axis, const std::string& Data, const std::string& Command);
    bool MoveMint(int16_t Axis, const std::string& Data, const std::string& Command);
    // True once the handed command has been sent and answered, or given up.
    bool CommandDone();
    // The line the thread builds for a command.
    static std::string BuildLine(int16_t Axis, const std::string& Command, const std::string& Data);
    // Takes one answer (the text before a prompt) as the receive handler does.
    void GotReply(const std::string& Answer);
    void ReceiveData(const uint8_t* Data, uint32_t Size);

    // Status values; 9999999 for a value the last answer did not hold.
    double Status(int Index);
    bool HasGuard();

    std::unique_ptr<win::TCommPortDriver> threadComPortDrv;
    int32_t Com_Port = 1, Baud_Rate = 38400, DataBits = 7;
    win::TSerialParity Parity = win::TSerialParity::Even;
    win::TSerialStopBits Stop_Bits = win::TSerialStopBits::Two;
    std::atomic<int32_t> pollingDelay{0};
    vcl::TMultiReadExclusiveWriteSynchronizer SyncObj;
    controllers::TpendingCommand commandPending = controllers::cpNone;
    int16_t threadAxes = 0;
    std::string threadCommand, threadData;
    controllers::TThreadStatus ThreadStatus = controllers::tsReady;
    TReceiveStatus ReceiveStatus = rsIdle;
    std::string Incoming, TRIOReply, zzdata;
    std::array<double, 20> zztable{};
    std::array<double, 100> comms{};
    int32_t boxNumber = 0;
    std::atomic<bool> idleFlag{true}, goneIdle{false};
    std::atomic<bool> safe{true};
    bool WasNotSafe = false, GoneSafe = false;
    std::atomic<bool> turboModeOn{false};
    vcl::HWND ownerHandle = 0;
    EErrorNotify FErrorNotify;
    std::string versionInfo;
    // Reply time-out and the number of sends before a command is given up.
    static constexpr uint32_t ReplyTimeoutMs = 1000;
    static constexpr int MaxSends = 21;

protected:
    void Execute() override;

private:
    void Send(const std::string& Line, TReceiveStatus Awaiting);
    // Pumps the port until the prompt, resending on the reply time-out; false when given up.
    bool AwaitPrompt(const std::string& Command);
    void Report(const std::string& Text);
    std::string StringToSend;
    bool FLastWasMove = false, FMovePending = false, FMoveOutstanding = false;
    bool FStatusSeen = false, FHasGuard = false;
    bool FUnanswered = false; // a command has been given up since the last prompt
    int32_t FRounds = 0;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TControllerTRIO : public TBasicController {
public:
    TControllerTRIO();
    ~TControllerTRIO() override;

    void SetErrorNotify(EErrorNotify Value) override { FErrorNotify = std::move(Value); }
    void SetFeed(int32_t f) override;
    void SetSpeed(int32_t s) override { currentSpeed = s; }
    int32_t GetMFO() override { return 100; }
    void SetMFO(int32_t newMFO) override { currentMFO = newMFO; }
    int32_t GetMSO() override;
    void SetMSO(int32_t newMSO) override { currentMSO = newMSO; }
    void SetPollingDelay(int32_t NewPollingDelay) override;
    bool Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) override;
    void WriteComms(uint8_t, double) override {}
    double ReadComms(uint8_t) override { return 0; }
    bool Safe() override;
    void Home(int32_t axisNo, int32_t homeType) override;
    bool GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv) override;
    void Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) override;
    void TurboOn(bool Yes) override;
    void LinearJog(int32_t axis, int32_t Value) override;
    void MoveRel(int32_t axisNo, int32_t Offset) override;
    void Stop() override;
    void Arc(int32_t x, int32_t y, int32_t z, int32_t i, int32_t j, int32_t k, int32_t arcRadius,
             double arcAngle, bool CanContour, int32_t WhichPlane, int32_t MoveID) override;
    void IdleNotify(void* Sender, bool Idle) override;
    bool Idle() override;
    bool GetInput(int32_t) override { return false; }
    void SetOutput(int32_t id, const std::string& state) override;

    void InstructControl(int16_t Axis, const std::string& Data, const std::string& Command);
    void MoveControl(int16_t Axis, const std::string& Data, const std::string& Command);

    std::unique_ptr<TLowLevelTRIO> LowLevel;

private:
    void Hand(bool Move, int16_t Axis, const std::string& Data, const std::string& Command);
};

// Puts the driver on control type 3.
void RegisterTrioRS232Driver();
