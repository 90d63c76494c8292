// TCommThread: the machine finder's protocol thread on a serial port: it sends the Mint host
// protocol's query and instruction frames and plain command-line text the window thread hands it one at
// a time, collects what comes back, and keeps a link status with its text.
#pragma once

#include "controllers/MintProtocol.h"
#include "platform/app/Thread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace win {
class TCommPortDriver;
}
namespace vcl {
class TTimer;
}

enum TThreadStatus : int32_t { tsCommand, tsReady, tsAwaitingReply };
enum TpendingCommand : int32_t { cpNone, cpIdle, cpCommand, cpQuery, cpMove, cpSendString };
enum TCommstatus : int32_t { cUnknown, cTimedOut, cComPortInvalid, cBaudInvalid, cCouldNotConnect };

class TCommThread : public vcl::TThread {
public:
    explicit TCommThread(bool CreateSuspended);
    ~TCommThread() override;

    std::unique_ptr<vcl::TTimer> Timeout;
    vcl::TMultiReadExclusiveWriteSynchronizer SyncObj;
    std::unique_ptr<win::TCommPortDriver> ComPortDrv;
    std::function<void(void* Sender)> FErrorNotify;

    // ---- Shared with the window thread (under SyncObj) ---------------------------------------
    TThreadStatus ThreadStatus = tsReady;
    TReceiveStatus ReceiveStatus = rsIdle;
    TpendingCommand commandPending = cpNone;
    uint16_t threadAxes = 0;
    std::string threadCommand, threadData;
    std::string StringToSend;
    TCommstatus CommStatus = cUnknown;
    std::string StatusText;
    std::string InComing;
    int32_t ComPossiblyInUse = -1;

    std::function<void(void* Sender)>& OnError() { return FErrorNotify; }

    void Initialise(int32_t PortNumber, int32_t Baud_rate);
    void SetComPort(int32_t PortNumber);
    void Connect();
    void Disconnect();
    void SuspendThread();
    void ResumeThread();
    void TerminateThread();

    void QueryMint(uint16_t axes, const std::string& command, const std::string& data);
    void InstructMint(uint16_t axes, const std::string& data, const std::string& Command);
    void MoveMint(uint16_t axes, const std::string& data, const std::string& Command);
    void SendString(const std::string& Command);

    // Under the lock: the text received, the link status and its setter.
    std::string Received();
    void ClearReceived();
    TCommstatus Status();
    void SetStatus(TCommstatus Value);
    int32_t PortNumber() const { return FPortNumber; }

    // The bytes of the port, as the component hands them over (protocol thread).
    void ReceiveData(const uint8_t* Data, uint32_t Size);
    void TimedOut(void* Sender);

protected:
    void Execute() override;

private:
    void HandOver(TpendingCommand Kind, uint16_t axes, const std::string& command, const std::string& data);
    void Send(const std::string& Frame);
    int32_t FPortNumber = 0;
};
