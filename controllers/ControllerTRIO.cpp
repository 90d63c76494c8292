/*
 * Drives a motion controller over a serial command line, with one protocol thread doing the
 * sending, resending and parsing. A driver call goes through Hand, which puts the command into a
 * single slot guarded by SyncObj and waits until Execute has sent it and freed the slot. When no
 * command is waiting, Execute polls the status table, and GotReply turns the answer into
 * positions, guard state and idle flags that the driver reads back. Progress reaches the owner
 * window as posted messages. The owner handle and error handler must be set before Initialise,
 * which copies them to the thread object before starting it.
 */
#include "ControllerTRIO.h"

#include "controllers/ControllerDrivers.h"
#include "core/ControllerTypes.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Messages.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cmath>
#include <thread>

using namespace controllers;

namespace {

// Marks a status cell for which the last answer held no number. GetPos returns false when a
// position cell carries it.
constexpr double kNoValue = 9999999;
// One limit for both waits in Hand together: for the slot to come free and for the command to be
// done.
constexpr uint32_t kCommandTimeoutMs = 30000;
constexpr uint32_t kNextMessageWaitMs = 50;

// Runs a message box or event on the user-interface thread without holding the protocol thread.
void Later(const std::shared_ptr<bool>& Alive, std::function<void()> Call) {
    // Without an application object there is no event loop to run the call, so it is dropped.
    // Otherwise the flag is tested when the call runs, not when it is queued, so calls left over
    // from a destroyed thread object do nothing.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app,
        [Alive, Call = std::move(Call)] {
            if (*Alive) Call();
        },
        Qt::QueuedConnection);
}

} // namespace

// ---- The protocol thread -------------------------------------------------------------------------

TLowLevelTRIO::TLowLevelTRIO() : vcl::TThread(true) {
    comms[19] = 1;
    zztable.fill(kNoValue);
}

// The order matters. Clearing the flag disarms queued calls that hold this object, and a thread
// that was never started must be resumed or it would never see the termination request. The
// members may go only after WaitFor has returned.
TLowLevelTRIO::~TLowLevelTRIO() {
    *FAlive = false;
    Terminate();
    if (Suspended()) Resume();
    WaitFor();
}

bool TLowLevelTRIO::Initialise() {
    if (!threadComPortDrv) threadComPortDrv = std::make_unique<win::TCommPortDriver>();
    if (Com_Port < 1 || Com_Port > 6) {
        vcl::ShowMessage("COM Port Number unsupported");
        return false;
    }
    win::TCommPortDriver& port = *threadComPortDrv;
    port.Port = Com_Port;
    port.DataBits = DataBits;
    port.Parity = Parity;
    switch (Baud_Rate) {
    case 1200:
    case 2400:
    case 4800:
    case 9600:
    case 14400:
    case 19200:
    case 38400:
    case 56000:
        port.BaudRate = static_cast<uint32_t>(Baud_Rate);
        break;
    default:
        vcl::ShowMessage("Baud Rate Number unsupported");
        break;
    }
    port.StopBits = Stop_Bits;
    port.InBufSize = port.OutBufSize = 2048;
    port.PollingDelay = 0;
    port.OnReceiveData = [this](void*, const uint8_t* Data, uint32_t Size) { ReceiveData(Data, Size); };
    ReceiveStatus = rsIdle;
    if (!port.Connect()) return false;
    // The thread is resumed only after the port has opened, because Execute uses the port without
    // testing the pointer. After a failed start it stays suspended, and Hand then returns at once.
    ThreadStatus = tsReady;
    Resume();
    return true;
}

// Empty data gives the bare command whatever the axis, so "RS" stays "RS". Data "1,2,3" with
// TrioAllAxes and "MA" gives "MA(1,2,3)"; data "4" with axis 1 and "DATUM" gives "DATUM(4)
// AXIS(1)".
std::string TLowLevelTRIO::BuildLine(int16_t Axis, const std::string& Command, const std::string& Data) {
    if (Data.empty()) return Command;
    if (Axis == TrioAllAxes) return Command + "(" + Data + ")";
    return Command + "(" + Data + ") AXIS(" + std::to_string(Axis) + ")";
}

// The slot is tested and filled inside one write section, so Execute cannot see the new command
// with the old axis or data. A false result leaves the slot as it was, and the caller has to try
// again.
bool TLowLevelTRIO::InstructMint(int16_t Axis, const std::string& Data, const std::string& Command) {
    SyncObj.BeginWrite();
    const bool free = commandPending == cpNone;
    if (free) commandPending = cpCommand, threadAxes = Axis, threadData = Data, threadCommand = Command;
    SyncObj.EndWrite();
    return free;
}

// Works as InstructMint does, but cpMove also makes Execute clear the idle flag and report the end
// of the motion later.
bool TLowLevelTRIO::MoveMint(int16_t Axis, const std::string& Data, const std::string& Command) {
    SyncObj.BeginWrite();
    const bool free = commandPending == cpNone;
    if (free) commandPending = cpMove, threadAxes = Axis, threadData = Data, threadCommand = Command;
    SyncObj.EndWrite();
    return free;
}

bool TLowLevelTRIO::CommandDone() {
    SyncObj.BeginRead();
    const bool done = commandPending == cpNone;
    SyncObj.EndRead();
    return done;
}

// An index outside 0 to 19 gives kNoValue, as an empty cell does. The read lock keeps out a table
// that GotReply is just refilling.
double TLowLevelTRIO::Status(int Index) {
    SyncObj.BeginRead();
    const double v = Index >= 0 && Index < static_cast<int>(zztable.size())
                         ? zztable[static_cast<size_t>(Index)]
                         : kNoValue;
    SyncObj.EndRead();
    return v;
}

bool TLowLevelTRIO::HasGuard() {
    SyncObj.BeginRead();
    const bool has = FHasGuard;
    SyncObj.EndRead();
    return has;
}

void TLowLevelTRIO::Report(const std::string& Text) {
    Later(FAlive, [this, Text] {
        vcl::ShowMessage(Text);
        if (FErrorNotify) FErrorNotify(this, 0, "Trio RS232", Text, "");
    });
}

// The awaited state is set before the text goes out; set afterwards, it could overwrite the idle
// state of a prompt that had already come. The line is kept without its carriage return so that
// AwaitPrompt can send it again.
void TLowLevelTRIO::Send(const std::string& Line, TReceiveStatus Awaiting) {
    SyncObj.BeginWrite();
    ReceiveStatus = Awaiting;
    SyncObj.EndWrite();
    StringToSend = Line;
    threadComPortDrv->SendString(Line + "\r");
}

// Polls the port until ReceiveData has seen a prompt. With 21 sends of 1000 ms each it gives up
// after about 21 seconds plus the short pauses between sends, which is inside the 30 seconds Hand
// allows.
bool TLowLevelTRIO::AwaitPrompt(const std::string& Command) {
    int sends = 1;
    uint64_t due = vcl::GetTickCount64() + ReplyTimeoutMs;
    for (;;) {
        if (Terminated() || threadComPortDrv->Gone()) return false;
        threadComPortDrv->Poll(5);
        SyncObj.BeginRead();
        const bool answered = ReceiveStatus == rsIdle;
        SyncObj.EndRead();
        if (answered) {
            FUnanswered = false;
            return true;
        }
        if (vcl::GetTickCount64() < due) continue;
        if (sends >= MaxSends) {
            // One box and one error for a controller that has stopped answering: the stop the core
            // sends on that report, and the polls, give up without a word until a prompt comes again.
            if (!FUnanswered) Report("Major Timeout Problem sending - " + StringToSend + "(" + Command + ")");
            FUnanswered = true;
            // Giving up puts the states back as a prompt would, so the next command starts from
            // idle.
            SyncObj.BeginWrite();
            ReceiveStatus = rsIdle;
            ThreadStatus = tsReady;
            SyncObj.EndWrite();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(vcl::ScaledInterval(10)));
        threadComPortDrv->SendString(StringToSend + "\r");
        ++sends;
        due = vcl::GetTickCount64() + ReplyTimeoutMs;
    }
}

// Each round sends the waiting command or, failing that, counts towards the next status poll.
// After that it posts what the answers have changed. The loop ends on termination or when the port
// is gone.
void TLowLevelTRIO::Execute() {
    while (!SafePoint()) {
        // A copy is enough here: InstructMint and MoveMint refuse new work until commandPending is
        // cpNone again, so the slot cannot change while the line is being sent.
        SyncObj.BeginRead();
        const TpendingCommand pending = commandPending;
        const int16_t axis = threadAxes;
        const std::string command = threadCommand, data = threadData;
        SyncObj.EndRead();
        if (pending == cpCommand || pending == cpMove) {
            SyncObj.BeginWrite();
            ThreadStatus = tsCommand;
            SyncObj.EndWrite();
            if (pending == cpMove) {
                // Cleared before the line goes out, so Idle already reads false while the move is
                // on its way.
                idleFlag = false;
                FLastWasMove = true;
                FMoveOutstanding = true;
            }
            Send(BuildLine(axis, command, data), rsWaitAck);
            // The result is not needed: the slot is freed below after an answer and after giving
            // up alike, since Hand would otherwise wait out its full time.
            AwaitPrompt(command);
            SyncObj.BeginWrite();
            commandPending = cpNone;
            SyncObj.EndWrite();
            FRounds = 0;
            if (pending == cpMove) FMovePending = false;
        } else if (++FRounds > pollingDelay) {
            SyncObj.BeginWrite();
            ThreadStatus = tsZZing;
            SyncObj.EndWrite();
            FRounds = 0;
            Send(BuildLine(TrioAllAxes, "TABLEVALUES", "0,20,0"), rsWaitQuery);
            AwaitPrompt("TABLEVALUES");
        }
        // goneIdle is raised by each status answer, not just by idle ones; idleFlag says whether
        // the axes rest. The exchange reads and clears it in one step, so one answer is handled
        // once.
        if (goneIdle.exchange(false)) {
            if (safe) {
                // Idle is reported only by an answer that came after the move and shows every axis
                // at rest; an answer taken before the controller started it would end the move early.
                if (idleFlag && FMoveOutstanding) {
                    FMoveOutstanding = false;
                    vcl::PostMessage(ownerHandle, vcl::WM_USER + 1, 0, 0);
                }
            } else {
                vcl::PostMessage(ownerHandle, vcl::WM_USER + 2, 0, 0);
            }
        }
        // In turbo mode the next move is asked for as soon as the last line has been dealt with,
        // without waiting for rest. FMovePending limits this to one message until another move has
        // been sent.
        if (FLastWasMove && turboModeOn && safe && !FMovePending) {
            vcl::PostMessage(ownerHandle, vcl::WM_USER, 0, 0);
            FMovePending = true;
        }
        if (threadComPortDrv->Gone()) break;
        threadComPortDrv->Poll(0);
        SyncObj.BeginWrite();
        if (ReceiveStatus == rsIdle) ThreadStatus = tsReady;
        SyncObj.EndWrite();
        std::this_thread::sleep_for(std::chrono::milliseconds(vcl::ScaledInterval(10)));
    }
    // The device went away under the line: told once, then the owner releases the machine (the
    // link's waits end with the connection lost), as on every other line.
    if (Terminated() || !threadComPortDrv->Gone()) return;
    const vcl::HWND owner = ownerHandle;
    Later(FAlive, [this, owner] {
        if (FErrorNotify)
            FErrorNotify(this, 0, "Trio RS232", "Connection to the machine lost",
                         "COM" + std::to_string(Com_Port) + " has gone away");
        vcl::PostMessage(owner, vcl::WM_USER + 4, 0, 0);
    });
}

// An answer may arrive split over several calls, so its text collects in Incoming until the ">"
// comes. Characters beyond 4096 are dropped until then.
void TLowLevelTRIO::ReceiveData(const uint8_t* Data, uint32_t Size) {
    for (uint32_t i = 0; i < Size; ++i) {
        const char c = static_cast<char>(Data[i]);
        if (c == '\r' || c == '\n') continue;
        if (c != '>') {
            if (Incoming.size() < 4096) Incoming += c;
            continue;
        }
        const std::string answer = Incoming;
        Incoming.clear();
        // The answer is taken apart before the state turns idle, so AwaitPrompt returns with the
        // table already up to date.
        GotReply(answer);
        SyncObj.BeginWrite();
        ReceiveStatus = rsIdle;
        SyncObj.EndWrite();
    }
}

// Sorts an answer by its text: a status table, a box value starting "mb", an error starting "er"
// or a version starting "vn".
void TLowLevelTRIO::GotReply(const std::string& Answer) {
    TRIOReply = Answer;
    if (vcl::UpperCase(Answer).find("TABLEVALUES") != std::string::npos) {
        const size_t close = Answer.find(')');
        SyncObj.BeginWrite();
        zzdata = close == std::string::npos ? std::string() : Answer.substr(close + 1);
        // The whole table is emptied first, so a short answer leaves no old values behind. An
        // empty or unreadable item still uses up its place: "TABLEVALUES(0,20,0)5,,7" gives cell 0
        // the value 5, leaves cell 1 at kNoValue and gives cell 2 the value 7.
        zztable.fill(kNoValue);
        size_t i = 0, item = 0;
        while (item < zztable.size() && i <= zzdata.size()) {
            size_t j = zzdata.find(',', i);
            if (j == std::string::npos) j = zzdata.size();
            double v = 0;
            const std::string text = vcl::Trim(zzdata.substr(i, j - i));
            if (!text.empty() && vcl::TryStrToFloat(text, v) && std::isfinite(v)) zztable[item] = v;
            ++item;
            i = j + 1;
        }
        FHasGuard = zztable[TGuard] != kNoValue;
        SyncObj.EndWrite();
        if (FHasGuard) {
            const bool nowSafe = zztable[TGuard] != 0;
            // These two lines catch the changes, not the state. Opening the guard sets WasNotSafe;
            // closing it again sets GoneSafe, which makes SetFeed send the feed once more. They
            // must run before safe takes its new value.
            if (!nowSafe && safe) WasNotSafe = true, GoneSafe = false;
            if (nowSafe && !safe && WasNotSafe) WasNotSafe = false, GoneSafe = true;
            safe = nowSafe;
            comms[19] = zztable[TGuard];
        }
        idleFlag = zztable[TIdleX] != 1 && zztable[TIdleY] != 1 && zztable[TIdleZ] != 1;
        goneIdle = true;
        return;
    }
    // The answer does not name its box, so boxNumber has to hold it: with boxNumber 6, "mb12.5"
    // puts 12.5 into comms[6].
    if (Answer.starts_with("mb") && boxNumber >= 1 && boxNumber <= 99) {
        double v = 0;
        if (vcl::TryStrToFloat(Answer.substr(2), v)) {
            comms[static_cast<size_t>(boxNumber)] = v;
            if (boxNumber == 19) {
                const bool nowSafe = v == 1;
                if (!nowSafe && safe) WasNotSafe = true, GoneSafe = false;
                if (nowSafe && !safe && WasNotSafe) WasNotSafe = false, GoneSafe = true;
                safe = nowSafe;
            }
        }
        return;
    }
    if (Answer.starts_with("er")) {
        Later(FAlive, [Answer] { vcl::ShowMessage(Answer); });
        return;
    }
    if (Answer.starts_with("vn")) versionInfo = Answer;
}

// ---- The driver ----------------------------------------------------------------------------------

TControllerTRIO::TControllerTRIO() : LowLevel(std::make_unique<TLowLevelTRIO>()) {}

TControllerTRIO::~TControllerTRIO() {
    LowLevel.reset();
}

void TControllerTRIO::SetPollingDelay(int32_t NewPollingDelay) {
    LowLevel->pollingDelay = NewPollingDelay;
}

// The caller's rate and stop bits are ignored: the line is fixed at 38400 baud, 7 data bits, even
// parity and 2 stop bits.
bool TControllerTRIO::Initialise(int32_t cp, int32_t, int32_t, bool) {
    LowLevel->ownerHandle = ownerHandle;
    LowLevel->FErrorNotify = FErrorNotify;
    LowLevel->Com_Port = cp;
    LowLevel->Baud_Rate = 38400;
    LowLevel->Stop_Bits = win::TSerialStopBits::Two;
    LowLevel->Parity = win::TSerialParity::Even;
    LowLevel->DataBits = 7;
    const bool open = LowLevel->Initialise();
    currentMFO = 0;
    currentMSO = 0;
    vcl::Delay(200);
    return open;
}

// Blocks the caller until the command has been answered or given up, while messages still run. It
// returns nothing, so a timeout looks the same to the caller as success.
void TControllerTRIO::Hand(bool Move, int16_t Axis, const std::string& Data, const std::string& Command) {
    if (LowLevel->Finished() || LowLevel->Suspended()) return;
    // What the protocol thread posted (idle, not safe, next move) is handled before the next line:
    // the next message is awaited first, for a bounded while, as a quiet queue must not hold it.
    vcl::Application.HandleMessage(kNextMessageWaitMs);
    const uint64_t until = vcl::GetTickCount64() + kCommandTimeoutMs;
    // One command at a time: wait for the one before to be done, then for this one.
    while (!(Move ? LowLevel->MoveMint(Axis, Data, Command) : LowLevel->InstructMint(Axis, Data, Command))) {
        if (vcl::GetTickCount64() > until || LowLevel->Finished()) return;
        vcl::DelayKeepCursor(5);
    }
    while (!LowLevel->CommandDone() && !LowLevel->Finished() && vcl::GetTickCount64() <= until)
        vcl::DelayKeepCursor(5);
}

void TControllerTRIO::InstructControl(int16_t Axis, const std::string& Data, const std::string& Command) {
    Hand(false, Axis, Data, Command);
}

void TControllerTRIO::MoveControl(int16_t Axis, const std::string& Data, const std::string& Command) {
    Hand(true, Axis, Data, Command);
}

void TControllerTRIO::SetFeed(int32_t f) {
    if (f != currentFeed && f != 9999999) {
        currentFeed = f;
        InstructControl(TrioAllAxes, std::to_string(f), "SP");
    }
    // After the guard has opened and closed, the feed is sent even if it equals currentFeed.
    if (LowLevel->GoneSafe) {
        currentFeed = f;
        InstructControl(TrioAllAxes, std::to_string(f), "SP");
        LowLevel->GoneSafe = false;
    }
}

int32_t TControllerTRIO::GetMSO() {
    return static_cast<int32_t>(std::trunc(LowLevel->comms[6]));
}

bool TControllerTRIO::Safe() {
    MachineProblem = static_cast<uint8_t>(std::lround(LowLevel->comms[33]));
    // The guard is cell 19 of the status answer; true until an answer has carried one.
    return !LowLevel->HasGuard() || LowLevel->safe;
}

// Axis numbers above 10 are brought down by 10, so 12 means axis 2.
void TControllerTRIO::Home(int32_t axisNo, int32_t homeType) {
    const int32_t axis = axisNo > 10 ? axisNo - 10 : axisNo;
    InstructControl(TrioAllAxes, "10000", "SP");
    InstructControl(static_cast<int16_t>(axis), homeType != 0 ? "3" : "4", "DATUM");
    vcl::Delay(100);
    // Homing goes out as a plain command, for which Execute does not clear the idle flag, so it is
    // cleared here.
    LowLevel->idleFlag = false;
}

// Values come from the last status answer, without asking the controller. The fourth position is
// left untouched.
bool TControllerTRIO::GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t&) {
    const double px = LowLevel->Status(TPosX), py = LowLevel->Status(TPosY), pz = LowLevel->Status(TPosZ);
    x = static_cast<int32_t>(std::lround(px));
    y = static_cast<int32_t>(std::lround(py));
    z = static_cast<int32_t>(std::lround(pz));
    return px != kNoValue && py != kNoValue && pz != kNoValue;
}

// Returns once the line has been dealt with, not when the axes have arrived; the end of the motion
// is posted as WM_USER+1.
void TControllerTRIO::Linear(int32_t x, int32_t y, int32_t z, int32_t, int32_t, bool) {
    MoveControl(TrioAllAxes, std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z), "MA");
}

void TControllerTRIO::Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) {
    Linear(x, y, z, iv, MoveID, CanContourIt);
}

void TControllerTRIO::TurboOn(bool Yes) {
    LowLevel->turboModeOn = Yes;
}

// Sends an absolute target for one axis: axis 12 with value 500 becomes "MA(500) AXIS(2)".
void TControllerTRIO::LinearJog(int32_t axis, int32_t Value) {
    MoveControl(static_cast<int16_t>(axis > 10 ? axis - 10 : axis), std::to_string(Value), "MA");
}

// The offset carries its own brackets inside those of BuildLine: axis 1 with -50 becomes
// "MO((-50)) AXIS(1)".
void TControllerTRIO::MoveRel(int32_t axisNo, int32_t Offset) {
    MoveControl(static_cast<int16_t>(axisNo > 10 ? axisNo - 10 : axisNo), "(" + std::to_string(Offset) + ")",
                "MO");
}

// The stop takes the same single slot as other commands, so it waits for the one before it to
// finish.
void TControllerTRIO::Stop() {
    InstructControl(TrioAllAxes, "", "RS");
}

void TControllerTRIO::Arc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, double, bool,
                          int32_t, int32_t) {
    // The controller's command line takes no arcs from this driver: refusing them keeps a program
    // from running on as if its arcs had been cut.
    if (FErrorNotify)
        FErrorNotify(this, 0, "Arc", "Arcs cannot be sent to this controller", "Expand the arcs into lines");
}

void TControllerTRIO::IdleNotify(void* Sender, bool Idle) {
    if (FIdle) FIdle(Sender, Idle);
}

bool TControllerTRIO::Idle() {
    return LowLevel->idleFlag;
}

// Outputs 0 to 7 are accepted and other numbers are dropped silently. Output 3 with state "1"
// becomes "OP(3,1)".
void TControllerTRIO::SetOutput(int32_t id, const std::string& state) {
    if (id < 0 || id >= 8) return;
    InstructControl(TrioAllAxes, std::to_string(id) + "," + state, "OP");
}

void RegisterTrioRS232Driver() {
    RegisterControllerDriver(CONTROLLER_TRIO, [] { return std::make_unique<TControllerTRIO>(); });
}
