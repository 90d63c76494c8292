/*
 * Drives a motion controller over a serial port from a worker thread, while the user-interface
 * thread hands it one command at a time. Slot stores the command in shared fields and waits;
 * Execute frames it, sends it and reads the port until ReceiveData sees an answer or TimedOut
 * gives up. Between commands the same loop polls status records, follows up changed locations and
 * posts window messages asking for the next move. State shared by the two threads is guarded
 * mainly by SyncObj, and a lost port sets FLost, which releases the waiting loops. Initialise must
 * succeed before commands are issued.
 */
#include "controllers/LowLevel.h"

#include "controllers/StdMint.h"
#include "core/NetUtils.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Controls.h"
#include "platform/win/CommPortDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// A rate outside this table is reported and replaced by 9600 in Initialise: 57600, for instance,
// is not listed, so the port would open at 9600.
constexpr int32_t kBaudRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 115200};

// Releases the lock on each way out of a scope, including the early returns and breaks in the wait
// loops.
struct TReadHold {
    explicit TReadHold(vcl::TMultiReadExclusiveWriteSynchronizer& s) : S(s) { S.BeginRead(); }
    ~TReadHold() { S.EndRead(); }
    vcl::TMultiReadExclusiveWriteSynchronizer& S;
};
// Execute's move branch calls SendNew inside one of these holds, and SendNew takes the same lock
// again, so the lock has to let its owning thread nest holds.
struct TWriteHold {
    explicit TWriteHold(vcl::TMultiReadExclusiveWriteSynchronizer& s) : S(s) { S.BeginWrite(); }
    ~TWriteHold() { S.EndWrite(); }
    vcl::TMultiReadExclusiveWriteSynchronizer& S;
};

void SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TLowLevelTraits OldTraits() {
    return {};
}

// NewChipTraits starts from this set, so a change here reaches both newer variants.
TLowLevelTraits NewCommsTraits() {
    TLowLevelTraits t;
    t.MaxPort = 15;
    t.BufferSize = 128;
    t.PacedWrites = true;
    t.WaitsOnPort = false;
    t.Downloads = false;
    return t;
}

TLowLevelTraits NewChipTraits() {
    TLowLevelTraits t = NewCommsTraits();
    t.Variant = mvDataLength;
    t.SetsLine = true;
    t.Downloads = true;
    t.NewChipDownload = true;
    t.ExtendedComms = true;
    return t;
}

} // namespace

TLowLevel::TLowLevel(bool CreateSuspended) : TLowLevel(CreateSuspended, OldTraits()) {}

// Construct this on the thread that runs the message loop: the notice window belongs to the
// creating thread, and that is where RunNotices will run. Without NetUtil or its ini file, Beep
// keeps its default.
TLowLevel::TLowLevel(bool CreateSuspended, const TLowLevelTraits& Traits)
    : vcl::TThread(CreateSuspended), FTraits(Traits) {
    if (NetUtil != nullptr && NetUtil->MainIni)
        Beep = vcl::UpperCase(NetUtil->MainIni->ReadString("Default Settings", "ChecksumBeep", "False")) ==
               "TRUE";
    SetPriority(vcl::tpLowest);
    FNoticeWnd = vcl::AllocateHWnd([this](vcl::TMessage&) { RunNotices(); });
}

TLowLevelNewComms::TLowLevelNewComms(bool CreateSuspended) : TLowLevel(CreateSuspended, NewCommsTraits()) {}

TLowLevelNewCommsNewChip::TLowLevelNewCommsNewChip(bool CreateSuspended)
    : TLowLevel(CreateSuspended, NewChipTraits()) {}

// The thread goes first because it uses both the port and the notice window. Notices still queued
// when the window is destroyed are not run.
TLowLevel::~TLowLevel() {
    TerminateThread();
    ClosePort();
    vcl::DeallocateHWnd(FNoticeWnd);
}

// Unlike Synchronize, this returns without waiting, so the worker is not held up by a message box.
// The notice must own what it uses, since the caller's locals may be gone when it runs.
void TLowLevel::Notify(std::function<void()> Notice) {
    {
        std::lock_guard lock(FNoticeLock);
        FNotices.push_back(std::move(Notice));
    }
    vcl::PostMessage(FNoticeWnd, vcl::WM_USER);
}

void TLowLevel::RunNotices() {
    for (;;) {
        std::function<void()> notice;
        {
            // The lock covers only taking one entry. A notice may open a dialog that pumps
            // messages and enters RunNotices again, which would block if the lock were still held.
            // One message can drain several entries; the later messages then find the queue empty.
            std::lock_guard lock(FNoticeLock);
            if (FNotices.empty()) return;
            notice = std::move(FNotices.front());
            FNotices.pop_front();
        }
        notice();
    }
}

// ---- Initialisation -----------------------------------------------------------------------------------

bool TLowLevel::Initialise(const std::string& mintFile, bool SendAlways) {
    // The driver is created once and reused, so a later call reconfigures the same object.
    if (!threadComPortDrv) threadComPortDrv = std::make_unique<win::TCommPortDriver>();
    win::TCommPortDriver& port = *threadComPortDrv;
    if (Com_Port < 1 || Com_Port > FTraits.MaxPort) {
        // Going on would open whatever port the object had before.
        vcl::ShowMessage("COM Port Number unsupported");
        return false;
    }
    port.Port = Com_Port;
    port.HwFlow = HardwareHandshake;
    port.DataBits = 8;
    port.Parity = win::TSerialParity::None;
    if (std::find(std::begin(kBaudRates), std::end(kBaudRates), Baud_Rate) != std::end(kBaudRates))
        port.BaudRate = static_cast<uint32_t>(Baud_Rate);
    else {
        vcl::ShowMessage("Baud Rate Number unsupported");
        port.BaudRate = 9600;
    }
    // 0 and 3 both select one and a half stop bits; a value other than 0, 1 or 3 selects two.
    switch (Stop_Bits) {
    case 1:
        port.StopBits = win::TSerialStopBits::One;
        break;
    case 0:
    case 3:
        port.StopBits = win::TSerialStopBits::OneAndHalf;
        break;
    default:
        port.StopBits = win::TSerialStopBits::Two;
    }
    port.InBufSize = port.OutBufSize = FTraits.BufferSize;
    port.OnReceiveData = [this](void*, const uint8_t* data, uint32_t size) { ReceiveData(data, size); };
    {
        TWriteHold hold(SyncObj);
        FRx.Status = rsIdle;
    }
    if (!OpenPort()) return false;
    // Execute posts WM_PENDING only while this is set; it is cleared again once the controller is
    // up.
    turboModeOn = true;
    if (SendAlways) {
        const std::string brk = MintBreak(FTraits.Variant);
        port.SendString(brk);
        vcl::ProcessMessages();
        port.SendByte(MINT_ENQ);
    }
    // The download is tried only when the running program does not answer, and it ends with a
    // second probe of its own.
    bool ok = FindMachine();
    if (!ok) ok = InitialiseStdMint(mintFile);
    if (!ok || Lost()) {
        SuspendThread();
        return false;
    }
    {
        // Leftovers of the probe are cleared before the loop resumes, so the first real command
        // starts with no resend running and no answer expected.
        TWriteHold hold(SyncObj);
        FProbing = false;
        FResend.Stop();
        FRx.Status = rsIdle;
        ThreadStatus = tsReady;
    }
    ResumeThread();
    turboModeOn = false;
    return true;
}

bool TLowLevel::OpenPort() {
    return threadComPortDrv && threadComPortDrv->Connect();
}

void TLowLevel::ClosePort() {
    if (threadComPortDrv) threadComPortDrv->Disconnect();
}

// Decides whether a controller answers by asking for its version. foundIt starts true and is
// cleared by TimedOut or Lose, so the wait ends either on a stored version reply or on a failure.
// The loop is parked before the port is closed so that it does not poll a port being reopened.
bool TLowLevel::FindMachine() {
    SuspendThread();
    ClosePort();
    {
        TWriteHold hold(SyncObj);
        FResend.Stop();
        FProbing = true;
        FRx.Status = rsIdle;
        ThreadStatus = tsReady;
        versionInfo.clear();
        foundIt = true;
    }
    if (!OpenPort()) return false;
    ResumeThread();
    std::string reply;
    // The result is not needed here: GotReply stores the version text and the loop below judges by
    // that.
    AskMint(6, "VN", "", reply);
    for (;;) {
        {
            TReadHold hold(SyncObj);
            if (versionInfo.rfind("vn", 0) == 0 || !foundIt || FLost) break;
        }
        vcl::ProcessMessages();
        SleepMs(1);
    }
    TWriteHold hold(SyncObj);
    FProbing = false;
    return foundIt && !FLost;
}

bool TLowLevel::InitialiseStdMint(const std::string& mintFnm) {
    // TStdMint gets the port number rather than this driver, so the loop is parked and the port
    // released before it starts.
    SuspendThread();
    ClosePort();
    vcl::ProcessMessages();
    bool ok = false;
    if (FTraits.Downloads) {
        TStdMint download(FTraits.NewChipDownload);
        ok = download.Initialise(Com_Port, mintFnm);
    } else {
        // This generation has no download: its program must already be there.
        vcl::Delay(1000);
    }
    // A failed download leaves the loop parked: Initialise fails next.
    if (!ok || !OpenPort()) return false;
    vcl::ProcessMessages();
    ResumeThread();
    // A download counts only once the program it started answers.
    return FindMachine();
}

// ---- The command slot (user-interface thread) -------------------------------------------------------

bool TLowLevel::Slot(TpendingCommand kind, uint16_t axes, const std::string& command,
                     const std::string& data) {
    // Messages are pumped because the worker may be inside Synchronize, which needs this thread to
    // run its call; a plain sleep would leave both waiting. The condition runs under a read hold,
    // so it should only read state.
    auto waitFor = [this](auto done) {
        for (;;) {
            {
                TReadHold hold(SyncObj);
                if (FLost || done()) return;
            }
            vcl::ProcessMessages();
            SleepMs(1);
        }
    };
    // There is a single slot, so an earlier command has to leave it before the fields are
    // overwritten.
    waitFor([this] { return commandPending == cpNone; });
    {
        TWriteHold hold(SyncObj);
        // The port can be lost between the wait and this hold, so the flag is tested again.
        if (FLost) return false;
        threadAxes = axes;
        threadCommand = command;
        threadData = data;
        // Cleared together with storing the command, so a later true value belongs to this command
        // and not to the one before.
        FGaveUp = false;
        commandPending = kind;
    }
    // A query may stop at tsAwaitingReply, because AskMint still has to collect the text. A
    // command waits until its exchange has ended. A move waits only for tsReady, which may still
    // be set before Execute picks the move up, so its true result means queued, not acknowledged.
    switch (kind) {
    case cpQuery:
        waitFor([this] {
            return (ThreadStatus == tsAwaitingReply || ThreadStatus == tsReady) && commandPending == cpNone;
        });
        break;
    case cpCommand:
        waitFor([this] { return ThreadStatus == tsReady && commandPending == cpNone; });
        break;
    default:
        waitFor([this] { return ThreadStatus == tsReady; });
    }
    TReadHold hold(SyncObj);
    return !FLost && (kind == cpMove || !FGaveUp);
}

// On success the status stays at tsAwaitingReply, which holds off the ZZ poll until AskMint or
// other traffic moves it on.
bool TLowLevel::QueryMint(uint16_t axes, const std::string& command, const std::string& data) {
    return Slot(cpQuery, axes, command, data);
}

bool TLowLevel::AskMint(uint16_t axes, const std::string& command, const std::string& data,
                        std::string& Result) {
    bool ok = QueryMint(axes, command, data);
    for (;;) {
        TReadHold hold(SyncObj);
        if (FLost || ((ThreadStatus == tsAwaitingReply || ThreadStatus == tsReady) && FRx.Status == rsIdle))
            break;
        SleepMs(0);
    }
    // The reply is copied before the status returns to tsReady. GotReply writes every reply to
    // mintReply, so a status poll released earlier could overwrite the answer. Result is assigned
    // on failure too and may then hold an older reply; use it only when the call returns true.
    TWriteHold hold(SyncObj);
    Result = mintReply;
    ThreadStatus = tsReady;
    return ok && !FLost && !FGaveUp;
}

// Here and in MoveMint the data comes before the command, the reverse of QueryMint; both are
// strings, so a swapped call still compiles.
bool TLowLevel::InstructMint(uint16_t axes, const std::string& data, const std::string& Command) {
    return Slot(cpCommand, axes, Command, data);
}

bool TLowLevel::MoveMint(uint16_t axes, const std::string& data, const std::string& Command) {
    return Slot(cpMove, axes, Command, data);
}

// These getters decode the last status record received; they send nothing, so the value is as old
// as the latest ZZ reply.
int32_t TLowLevel::getzzInt(TzzType dataPos) {
    TReadHold hold(SyncObj);
    return MintZZInt(zzdata, dataPos);
}
uint8_t TLowLevel::getzzbyte(TzzType dataPos) {
    TReadHold hold(SyncObj);
    return MintZZByte(zzdata, dataPos);
}
bool TLowLevel::getzzbool(TzzType dataPos) {
    TReadHold hold(SyncObj);
    return MintZZBool(zzdata, dataPos);
}

void TLowLevel::SuspendThread() {
    if (!Suspended()) Suspend();
}
void TLowLevel::ResumeThread() {
    // Suspensions can be counted, so one Resume may not be enough to set the thread going.
    while (Suspended())
        Resume();
}
// The flag is set before resuming so that a parked thread wakes, sees it and leaves; waiting on a
// thread still suspended would never end.
void TLowLevel::TerminateThread() {
    Terminate();
    ResumeThread();
    WaitFor();
}

void TLowLevel::StartTimeout() {
    FResend.Start(vcl::GetTickCount64());
}

bool TLowLevel::Lost() const {
    TReadHold hold(SyncObj);
    return FLost;
}

// Lets the next record with all axes idle count as a new transition in GotReply.
void TLowLevel::ClearIdleFlag() {
    TWriteHold hold(SyncObj);
    idleFlag = false;
}
void TLowLevel::ClearGoneSafe() {
    TWriteHold hold(SyncObj);
    GoneSafe = false;
}

void TLowLevel::StoreComms(int32_t index, double value) {
    // Locations run from 1 to 99; other numbers are ignored without a report.
    if (index < 1 || index > 99) return;
    TWriteHold hold(SyncObj);
    comms[static_cast<size_t>(index)] = FTraits.ExtendedComms
                                            ? static_cast<long double>(value)
                                            : static_cast<long double>(static_cast<double>(value));
}

double TLowLevel::CachedComms(int32_t index) {
    // An out-of-range location reads as 0, which a caller cannot tell from a stored zero.
    if (index < 1 || index > 99) return 0;
    TReadHold hold(SyncObj);
    return static_cast<double>(comms[static_cast<size_t>(index)]);
}

std::string TLowLevel::LastSent() {
    TReadHold hold(SyncObj);
    return StringToSend;
}

// ---- The thread -------------------------------------------------------------------------------------

void TLowLevel::Execute() {
    // Counts quiet passes of the loop, not milliseconds, since the last command or status poll.
    int32_t i = 0;
    bool moveRequested = false;
    while (!SafePoint()) {
        // After a loss the loop only idles, but it keeps testing SafePoint so that the destructor
        // can still end it.
        if (Lost()) {
            SleepMs(5);
            continue;
        }
        TpendingCommand pending;
        {
            TReadHold hold(SyncObj);
            pending = commandPending;
        }
        if (pending != cpNone) {
            {
                TWriteHold hold(SyncObj);
                ThreadStatus = tsCommand;
            }
            if (pending == cpQuery) {
                {
                    TWriteHold hold(SyncObj);
                    ThreadStatus = tsAwaitingReply;
                    // A mailbox reply does not say which location it is for, so the number is
                    // noted before the query goes out. Text that is not a number gives 0, which
                    // MailBoxReply discards.
                    if (threadCommand == "MB") boxNumber = vcl::StrToIntDef(threadData, 0);
                }
                SendAndAwait(MintQuery(threadCommand, threadAxes, threadData), rsWaitQuery);
            } else if (pending == cpMove) {
                // The idle flag clears in the same hold as the frame goes out, so no status record
                // read in between can report the move done.
                {
                    TWriteHold hold(SyncObj);
                    idleFlag = false;
                    SendNew(MintInstruction(FTraits.Variant, threadCommand, threadAxes, threadData),
                            rsWaitAck);
                }
                Await();
            } else {
                SendAndAwait(MintInstruction(FTraits.Variant, threadCommand, threadAxes, threadData),
                             rsWaitAck);
            }
            TWriteHold hold(SyncObj);
            // A given-up move asks for no next one.
            if (pending == cpMove && !FGaveUp) moveRequested = false;
            i = 0;
            commandPending = cpNone;
        } else {
            ++i;
            bool awaiting;
            {
                TReadHold hold(SyncObj);
                awaiting = ThreadStatus == tsAwaitingReply;
            }
            // With pollingDelay at 3, the counter reaches 4 on the fourth quiet pass and the poll
            // goes out then. It is withheld while a query's reply is still to be collected.
            if (i > pollingDelay && !awaiting) {
                {
                    TWriteHold hold(SyncObj);
                    ThreadStatus = tsZZing;
                }
                i = 0;
                SendAndAwait(MintQuery("ZZ", 6, ""), rsWaitQuery);
                TWriteHold hold(SyncObj);
                ThreadStatus = tsReady;
            }
        }
        bool changed;
        {
            TReadHold hold(SyncObj);
            changed = comms99Changed;
        }
        // Location 99 holds the number of another location. It is read first, then the one it
        // names: if it reads 19, boxNumber becomes 19, "MB" is sent with "19", and MailBoxReply
        // updates the safe state from the answer.
        if (changed && !Lost()) {
            {
                TWriteHold hold(SyncObj);
                ThreadStatus = tsComms99;
                boxNumber = 99;
            }
            SendAndAwait(MintQuery("MB", 6, "99"), rsWaitQuery);
            if (const std::optional<int32_t> named = MintNamedLocation(CachedComms(99))) {
                {
                    TWriteHold hold(SyncObj);
                    boxNumber = *named;
                }
                SendAndAwait(MintQuery("MB", 6, std::to_string(*named)), rsWaitQuery);
            }
            TWriteHold hold(SyncObj);
            comms99Changed = false;
            ThreadStatus = tsReady;
        }
        bool idle;
        {
            TReadHold hold(SyncObj);
            idle = goneIdle;
        }
        if (idle) {
            bool stopped, isSafe;
            {
                // Taking and clearing goneIdle in one hold makes each transition act once. When
                // not stopped, the owner is asked for a move; when stopped, it hears only if the
                // state is also not safe.
                TWriteHold hold(SyncObj);
                goneIdle = false;
                stopped = stopFlag;
                isSafe = safe;
            }
            if (!stopped) {
                moveRequested = true;
                vcl::PostMessage(ownerHandle, WM_IDLE);
            } else if (!isSafe) {
                vcl::PostMessage(ownerHandle, WM_NOTSAFE);
            }
        }
        {
            TReadHold hold(SyncObj);
            // Asks for a further move while the buffer has room. moveRequested keeps this to one
            // request until a move has gone through, otherwise each pass would post another.
            if (bufferState != mbFull && turboModeOn && !stopFlag && !moveRequested && safe && !FLost) {
                moveRequested = true;
                vcl::PostMessage(ownerHandle, WM_PENDING);
            }
        }
        PollPort(0);
        {
            TWriteHold hold(SyncObj);
            // tsAwaitingReply is left alone because AskMint is the one to end it.
            if (ThreadStatus != tsAwaitingReply) ThreadStatus = tsReady;
        }
        if (FTraits.WaitsOnPort)
            PollPort(5);
        else
            SleepMs(5);
    }
}

void TLowLevel::PollPort(int32_t TimeoutMs) {
    if (!threadComPortDrv || !threadComPortDrv->Connected() || Lost()) return;
    // A failed poll alone is not a loss; the driver must also report the port gone.
    if (!threadComPortDrv->Poll(TimeoutMs) && threadComPortDrv->Gone()) Lose();
}

void TLowLevel::SendFrame(const std::string& frame) {
    {
        TWriteHold hold(SyncObj);
        // Kept so that TimedOut can send the identical frame again.
        StringToSend = frame;
    }
    win::TCommPortDriver& port = *threadComPortDrv;
    // The paced writer is handed PollPort so that incoming bytes can be read during a long write.
    if (FTraits.PacedWrites)
        MintWritePaced(
            port, frame, [](void* self) { static_cast<TLowLevel*>(self)->PollPort(0); }, this);
    else
        port.SendString(frame);
    if (port.Gone()) Lose();
}

void TLowLevel::SendAndAwait(const std::string& frame, TReceiveStatus awaiting) {
    SendNew(frame, awaiting);
    Await();
}

void TLowLevel::SendNew(const std::string& frame, TReceiveStatus awaiting) {
    {
        TWriteHold hold(SyncObj);
        // The expected answer is set before sending, because a paced write polls the port and the
        // answer may arrive before it returns. Set afterwards, it would overwrite rsIdle and Await
        // would wait for an answer already received.
        FRx.Status = awaiting;
    }
    SendFrame(frame);
    StartTimeout();
}

// Runs until the receiver is idle again. TimedOut either resends, and the wait goes on, or sets
// rsIdle, which ends it on the next pass.
void TLowLevel::Await() {
    for (;;) {
        {
            TReadHold hold(SyncObj);
            if (FRx.Status == rsIdle || FLost) return;
        }
        if (Terminated()) return;
        PollPort(1);
        if (FResend.Expired(vcl::GetTickCount64())) TimedOut();
    }
}

void TLowLevel::ReceiveData(const uint8_t* DataPtr, uint32_t DataSize) {
    for (uint32_t k = 0; k < DataSize; ++k) {
        TMintByteResult r;
        {
            // The hold ends before the reply is handled: handlers may call Synchronize, which
            // waits for the user-interface thread, and that thread may be waiting for this lock.
            TWriteHold hold(SyncObj);
            r = FRx.Receive(DataPtr[k]);
            stopFlag = FRx.StopFlag;
            bufferState = FRx.BufferState;
            if (r.LocationChanged) comms99Changed = true;
            // An answer of either kind also clears FUnanswered, so a later silence is reported
            // afresh.
            if (r.Ack || r.Reply) {
                FResend.Stop();
                FUnanswered = false;
            }
            Incoming = FRx.Incoming;
        }
        if (r.Reply) GotReply(r.ReplyText);
        if (r.BadChecksum && Beep) Synchronize([] { vclui::MessageBeep(); });
        // A NAK counts as a failed try at once, without waiting for the timer.
        if (r.Nak) {
            const bool probing = FProbing;
            FProbing = false; // a NAK resends, even during the probe
            TimedOut();
            FProbing = probing;
        }
    }
}

// Splits off the two-letter tag, which is case-sensitive: "mb12.5" gives rtMailBox with data
// "12.5". Text that is too short or has an unknown tag returns with default fields and no data.
TLowLevelReply ReadLowLevelReply(const std::string& ReplyString) {
    TLowLevelReply r;
    const std::string tag = ReplyString.substr(0, 2);
    if (tag == "zz")
        r.Tag = rtStatus;
    else if (tag == "mb")
        r.Tag = rtMailBox;
    else if (tag == "er")
        r.Tag = rtError;
    else if (tag == "vn")
        r.Tag = rtVersion;
    else
        return r;
    r.Data = ReplyString.substr(2);
    r.AllIdle = r.Tag == rtStatus && MintZZBool(r.Data, TIdleX) && MintZZBool(r.Data, TIdleY) &&
                MintZZBool(r.Data, TIdleZ);
    return r;
}

std::optional<int32_t> MintNamedLocation(double Value) {
    // A value past the range of a location number has no integer part to send.
    if (!std::isfinite(Value) || Value <= -2147483649.0 || Value >= 2147483648.0) return std::nullopt;
    return static_cast<int32_t>(Value);
}

void TLowLevel::GotReply(const std::string& ReplyString) {
    const TLowLevelReply reply = ReadLowLevelReply(ReplyString);
    {
        TWriteHold hold(SyncObj);
        mintReply = ReplyString;
    }
    switch (reply.Tag) {
    case rtStatus: {
        TWriteHold hold(SyncObj);
        zzdata = reply.Data;
        // Acts on the change to idle, not on idleness: three idle records in a row raise goneIdle
        // once, until a move or ClearIdleFlag resets idleFlag.
        if (reply.AllIdle && !idleFlag) {
            goneIdle = true;
            idleFlag = true;
        }
        break;
    }
    case rtMailBox:
        MailBoxReply(reply.Data);
        break;
    case rtError:
        // Called with no hold taken here, because the box blocks this thread until it is
        // dismissed.
        Box(ReplyString);
        break;
    case rtVersion: {
        TWriteHold hold(SyncObj);
        versionInfo = ReplyString;
        break;
    }
    case rtOther:
        break;
    }
}

void TLowLevel::MailBoxReply(const std::string& data) {
    int32_t number;
    {
        TReadHold hold(SyncObj);
        number = boxNumber;
    }
    if (number < 1 || number > 99) return;
    const double value = MintReplyValue(data, 0);
    StoreComms(number, value);
    // Location 19 carries the safe state, and only a value of exactly 1 means safe.
    if (number != 19) return;
    TWriteHold hold(SyncObj);
    safe = value == 1;
    // Latches the return to safety. For the values 1, 0, 0, 1, the first 0 sets WasNotSafe and
    // clears GoneSafe, the second changes nothing, and the final 1 sets GoneSafe and rearms
    // WasNotSafe.
    if (!safe && !WasNotSafe) {
        WasNotSafe = true;
        GoneSafe = false;
    }
    if (WasNotSafe && safe && !GoneSafe) {
        WasNotSafe = false;
        GoneSafe = true;
    }
}

// Handles an expired timer or a NAK in one of three ways: end the probe, resend the stored frame,
// or give the command up and free the slot.
void TLowLevel::TimedOut() {
    const uint64_t now = vcl::GetTickCount64();
    if (FProbing) {
        // The probe gives up at the first expiry.
        Synchronize([] { vclui::MessageBeep(); });
        TWriteHold hold(SyncObj);
        foundIt = false;
        FResend.Stop();
        FRx.Status = rsIdle;
        commandPending = cpNone;
        FGaveUp = true;
        ThreadStatus = tsReady;
        return;
    }
    // True means another try is allowed; the frame is then repeated and the receiver keeps its
    // expected status.
    if (FResend.Failure(now)) {
        SleepMs(vcl::ScaledInterval(10));
        threadComPortDrv->SendString(StringToSend);
        return;
    }
    std::string frame, command;
    bool wasMove, told;
    {
        TWriteHold hold(SyncObj);
        frame = StringToSend;
        command = threadCommand;
        // Read before commandPending is cleared below, which would lose the kind of command.
        wasMove = commandPending == cpMove;
        // A move never made must not report itself done by the next idle status record.
        if (wasMove) idleFlag = true;
        commandPending = cpNone;
        FRx.Status = rsIdle;
        ThreadStatus = tsReady;
        FGaveUp = true;
        told = FUnanswered;
        FUnanswered = true;
    }
    // One box and one error for a controller that has stopped answering, however many frames the
    // handlers send it meanwhile.
    if (told) return;
    const std::string text = frame + "(" + command + ")";
    // Queued so that the worker goes on while the box is open; the text is captured by value
    // because this call will have returned by then.
    Notify([this, text] {
        vcl::ShowMessage("Major Timeout Problem sending - " + text);
        if (FErrorNotify)
            FErrorNotify(this, -1, "ERROR", "LowLevel Timed Out", "Major problem sending" + text);
    });
}

void TLowLevel::Box(const std::string& text) {
    // Capturing by reference is sound because Synchronize returns only after the call has run.
    Synchronize([&] { vcl::ShowMessage(text); });
}

// Resets everything a waiting loop tests, so Slot, AskMint, FindMachine and Await all come to an
// end. FLostPosted limits the owner's message to one, however many calls find the port gone.
void TLowLevel::Lose() {
    bool post = false;
    {
        TWriteHold hold(SyncObj);
        if (!FLost) {
            FLost = true;
            post = !FLostPosted;
            FLostPosted = true;
        }
        commandPending = cpNone;
        FRx.Status = rsIdle;
        ThreadStatus = tsReady;
        FGaveUp = true;
        foundIt = false;
    }
    if (post) vcl::PostMessage(ownerHandle, vcl::WM_USER + 4);
}

void TLowLevel::Pause(uint32_t ms) {
    SleepMs(ms);
}
