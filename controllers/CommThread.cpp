/*
 * Passes Mint commands from the window thread to a protocol thread that owns the sending and
 * polling of the serial port. HandOver stores one command and waits until Execute has taken it;
 * Execute frames it, sends it and polls for what comes back, and ReceiveData turns the bytes into
 * InComing and ReceiveStatus. The pending command and the status fields are shared under SyncObj.
 * Initialise must have set up the port before a command can go out, and failures reach the owner
 * through SetStatus and FErrorNotify.
 */
#include "controllers/CommThread.h"

#include "platform/app/Application.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/win/CommPortDriver.h"

#include <chrono>
#include <thread>

namespace {

// Holds the write lock for a scope, so that it is released on every way out, including an early
// return or break.
struct TWriteLock {
    explicit TWriteLock(vcl::TMultiReadExclusiveWriteSynchronizer& s) : S(s) { S.BeginWrite(); }
    ~TWriteLock() { S.EndWrite(); }
    vcl::TMultiReadExclusiveWriteSynchronizer& S;
};

// Indexed by TCommstatus, so the order and number of texts must follow that enumeration.
const char* const kStatusTexts[] = {"No error", "Timed out waiting for reply", "Com port number is invalid",
                                    "Baud rate is invalid", "Could not open com port"};

} // namespace

TCommThread::TCommThread(bool CreateSuspended)
    : vcl::TThread(CreateSuspended), Timeout(std::make_unique<vcl::TTimer>(this)) {
    // Stays off until HandOver starts it; the interval is 5 seconds.
    Timeout->SetEnabled(false);
    Timeout->SetInterval(5000);
    Timeout->OnTimer = [this](void* Sender) { TimedOut(Sender); };
    SetPriority(vcl::tpNormal);
}

TCommThread::~TCommThread() {
    // The order matters: a suspended thread cannot see the terminate flag, so it is resumed before
    // the wait, and the port is freed only once Execute can no longer be polling it.
    Terminate();
    while (Suspended())
        Resume();
    WaitFor();
    Timeout.reset();
    ComPortDrv.reset();
}

void TCommThread::Initialise(int32_t PortNumber, int32_t Baud_rate) {
    if (!ComPortDrv) {
        ComPortDrv = std::make_unique<win::TCommPortDriver>();
        ComPortDrv->OnReceiveData = [this](void*, const uint8_t* Data, uint32_t Size) {
            ReceiveData(Data, Size);
        };
    }
    // The thread is held while the port is reconfigured. The two early returns below leave it
    // suspended, and HandOver takes that as a sign that nobody will collect a command.
    SuspendThread();
    Disconnect();
    if (PortNumber < 1 || PortNumber > 6) {
        SetStatus(cComPortInvalid);
        return;
    }
    static const int32_t rates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 115200};
    if (std::find(std::begin(rates), std::end(rates), Baud_rate) == std::end(rates)) {
        SetStatus(cBaudInvalid);
        return;
    }
    FPortNumber = PortNumber;
    ComPortDrv->Port = PortNumber;
    ComPortDrv->HwFlow = false;
    ComPortDrv->BaudRate = static_cast<uint32_t>(Baud_rate);
    ComPortDrv->StopBits = win::TSerialStopBits::Two;
    ComPortDrv->InBufSize = ComPortDrv->OutBufSize = 2048;
    Connect();
    // A port that fails to open is reported, yet the thread still runs; Send then drops frames
    // because the port is not connected.
    if (!ComPortDrv->Connected()) SetStatus(cCouldNotConnect);
    ResumeThread();
    TWriteLock hold(SyncObj);
    ThreadStatus = tsReady;
}

void TCommThread::SetComPort(int32_t PortNumber) {
    // Changes the port number alone and keeps the baud rate and the other settings made by
    // Initialise. The number is not range-checked here.
    SuspendThread();
    if (ComPortDrv) {
        ComPortDrv->StopMe = true;
        ComPortDrv->Disconnect();
        FPortNumber = PortNumber;
        ComPortDrv->Port = PortNumber;
        ComPortDrv->Connect();
        ComPortDrv->StopMe = false;
    }
    vcl::ProcessMessages();
    ResumeThread();
    vcl::ProcessMessages();
}

void TCommThread::Connect() {
    if (!ComPortDrv) return;
    ComPortDrv->Connect();
    ComPortDrv->StopMe = false;
}
void TCommThread::Disconnect() {
    if (ComPortDrv) ComPortDrv->Disconnect();
}
void TCommThread::SuspendThread() {
    if (!Suspended()) Suspend();
}
void TCommThread::ResumeThread() {
    while (Suspended())
        Resume();
}
void TCommThread::TerminateThread() {
    Terminate();
}

// ---- Handing commands over (window thread) ----------------------------------------------------------

void TCommThread::HandOver(TpendingCommand Kind, uint16_t axes, const std::string& command,
                           const std::string& data) {
    {
        // All four fields change under one lock, so the thread cannot see the new kind with the
        // old text.
        TWriteLock hold(SyncObj);
        threadAxes = axes;
        threadCommand = command;
        threadData = data;
        commandPending = Kind;
    }
    // Covers the handover only: for a query it is stopped once the frame is out, and the answer
    // gathers in InComing for Received to return.
    Timeout->SetEnabled(true);
    // The thread takes the command first; a query is done once it is on its way.
    for (;;) {
        SyncObj.BeginRead();
        const bool taken = commandPending == cpNone;
        // A query is accepted at tsAwaitingReply because Execute does not return it to tsReady by
        // itself; the other kinds wait for tsReady.
        const bool ready = ThreadStatus == tsReady || (Kind == cpQuery && ThreadStatus == tsAwaitingReply);
        SyncObj.EndRead();
        if (taken && ready) break;
        if (Suspended() || Finished()) {
            // Nothing will take it: a port that could not be set up.
            TWriteLock hold(SyncObj);
            commandPending = cpNone;
            break;
        }
        vcl::DelayKeepCursor(1);
    }
    Timeout->SetEnabled(false);
}

void TCommThread::QueryMint(uint16_t axes, const std::string& command, const std::string& data) {
    HandOver(cpQuery, axes, command, data);
}
void TCommThread::InstructMint(uint16_t axes, const std::string& data, const std::string& Command) {
    HandOver(cpCommand, axes, Command, data);
}
void TCommThread::MoveMint(uint16_t axes, const std::string& data, const std::string& Command) {
    HandOver(cpMove, axes, Command, data);
}
void TCommThread::SendString(const std::string& Command) {
    HandOver(cpSendString, 0, Command, "");
}

std::string TCommThread::Received() {
    SyncObj.BeginRead();
    std::string s = InComing;
    SyncObj.EndRead();
    return s;
}
void TCommThread::ClearReceived() {
    TWriteLock hold(SyncObj);
    InComing.clear();
}
TCommstatus TCommThread::Status() {
    SyncObj.BeginRead();
    const TCommstatus s = CommStatus;
    SyncObj.EndRead();
    return s;
}

// A time-out also stops the port driver and records the port as possibly in use. ThreadStatus
// becomes ready after a failure too, so that a waiting HandOver is not held up by it.
void TCommThread::SetStatus(TCommstatus Value) {
    {
        TWriteLock hold(SyncObj);
        CommStatus = Value;
        StatusText = kStatusTexts[Value];
        if (Value == cTimedOut) {
            if (ComPortDrv) ComPortDrv->StopMe = true;
            ComPossiblyInUse = FPortNumber;
        }
        ThreadStatus = tsReady;
    }
    // Called with the lock released, so the handler can use Status and Received. It runs on
    // whichever thread reported the status.
    if (FErrorNotify) FErrorNotify(this);
}

void TCommThread::TimedOut(void*) {
    // Makes the repeating timer fire once for each handover.
    Timeout->SetEnabled(false);
    SetStatus(cTimedOut);
}

// ---- The protocol thread --------------------------------------------------------------------------

void TCommThread::Send(const std::string& Frame) {
    {
        TWriteLock hold(SyncObj);
        StringToSend = Frame;
    }
    // Without a connection the frame is kept in StringToSend but goes nowhere, and no status is
    // set.
    if (ComPortDrv && ComPortDrv->Connected()) ComPortDrv->SendString(Frame);
}

void TCommThread::Execute() {
    while (!Terminated()) {
        if (SafePoint()) break;
        TpendingCommand pending;
        uint16_t axes;
        std::string command, data;
        {
            // Works on copies taken under the lock, so the lock is not held during port traffic.
            // The pending kind itself stays set until the command has been dealt with.
            TWriteLock hold(SyncObj);
            pending = commandPending;
            axes = threadAxes;
            command = threadCommand;
            data = threadData;
            if (pending != cpNone) ThreadStatus = tsCommand;
        }
        switch (pending) {
        case cpCommand: {
            {
                TWriteLock hold(SyncObj);
                ReceiveStatus = rsWaitAck;
            }
            Send(MintInstruction(mvPlain, command, axes, data));
            // An instruction holds the loop until ReceiveData sees an ACK, a time-out is recorded,
            // or polling fails. HandOver therefore does not return from InstructMint before one of
            // these.
            for (;;) {
                if (Terminated() || !ComPortDrv || !ComPortDrv->Poll(5)) break;
                SyncObj.BeginRead();
                const bool done = ReceiveStatus == rsIdle || CommStatus == cTimedOut;
                SyncObj.EndRead();
                if (done) break;
            }
            break;
        }
        case cpQuery: {
            {
                TWriteLock hold(SyncObj);
                // Set before the frame goes out, so a quick reply finds the right receive state.
                ThreadStatus = tsAwaitingReply;
                ReceiveStatus = rsWaitQuery;
            }
            Send(MintQuery(command, axes, data));
            break;
        }
        case cpMove: {
            // The braces end the lock before Send, which takes it itself. Unlike cpCommand, a move
            // does not loop for its ACK; the general poll below picks it up.
            TWriteLock hold(SyncObj);
            ReceiveStatus = rsWaitAck;
        }
            Send(MintInstruction(mvPlain, command, axes, data));
            break;
        case cpSendString: {
            TWriteLock hold(SyncObj);
            // The text goes out as given, without Mint framing, and no acknowledgement is
            // expected.
            ReceiveStatus = rsIdle;
        }
            Send(command);
            break;
        default:
            break;
        }
        {
            TWriteLock hold(SyncObj);
            // Cleared after sending, as this is half of what HandOver waits for; the other half is
            // the thread status.
            if (pending != cpNone) commandPending = cpNone;
        }
        // Waits on the port for what comes back instead of spinning.
        if (ComPortDrv && ComPortDrv->Connected())
            ComPortDrv->Poll(5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        TWriteLock hold(SyncObj);
        // A query keeps its waiting state across rounds until the next command or a SetStatus
        // replaces it.
        if (ThreadStatus != tsAwaitingReply) ThreadStatus = tsReady;
    }
}

void TCommThread::ReceiveData(const uint8_t* Data, uint32_t Size) {
    bool nak = false;
    {
        TWriteLock hold(SyncObj);
        for (uint32_t i = 0; i < Size; ++i) {
            const uint8_t c = Data[i];
            if (c == MINT_STX) {
                // A new frame drops the previous answer: STX, 1, 2, ETX leaves "12" in InComing
                // and rsWaitChecksum as the state.
                InComing.clear();
            } else if (c == MINT_ETX) {
                ReceiveStatus = rsWaitChecksum;
            } else if (c == MINT_ACK) {
                // This is what releases the cpCommand loop in Execute.
                ReceiveStatus = rsIdle;
            } else if (c == MINT_NAK) {
                nak = true;
            } else if (c >= 0x20 && c < 0x7F) {
                // Only text counts as an answer: line noise and status bytes do not make a machine.
                InComing += static_cast<char>(c);
            }
        }
    }
    // A refusal is reported with the same status as a time-out, which also ends the cpCommand
    // loop. It waits until the lock is released because SetStatus takes the lock itself.
    if (nak) SetStatus(cTimedOut);
}
