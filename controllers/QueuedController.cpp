/*
 * Queues text commands for a serial controller and sends them one at a time. A timer takes the
 * head of the queue, and the next command leaves only after the wait for the current one has
 * ended. SendingCommand is set for the whole of a send, and meanwhile timer ticks, idle reports
 * and the loss message are held back, to be taken up once the send has unwound. A failed send or a
 * lost link empties both queues, so nothing queued behind the failure still reaches the machine.
 */
#include "controllers/QueuedController.h"

#include "platform/app/Messages.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"

#include <cmath>

TQueuedController::TQueuedController(uint32_t Interval)
    : Comms(std::make_unique<TVSSComm32>()), FIFOTimer(std::make_unique<vcl::TTimer>(this)) {
    FStopSwitch = [](void*) {};
    Contouring = false;
    Comms->OnReceiveData = [this](void*, const uint8_t* Buffer, uint16_t Length) {
        if (Destroying) return;
        // Destroying is tested again before each byte, so if handling one byte starts destruction,
        // the rest of the buffer is dropped.
        for (uint16_t i = 0; i < Length && !Destroying; ++i)
            ReceiveByte(Buffer[i]);
    };
    Comms->OnRequestHangup = [this](void*) { Hangup(); };
    // Receives the messages that ask for an idle report. One that arrives during a send is ignored
    // here, but FIdleDue stays set and CheckFIFO posts again afterwards.
    FWnd = vcl::AllocateHWnd([this](vcl::TMessage&) {
        if (!SendingCommand) DeliverIdle();
    });
    FIFOTimer->SetInterval(Interval);
    FIFOTimer->OnTimer = [this](void* Sender) { FIFOTimerEvent(Sender); };
    FIFOTimer->SetEnabled(true);
}

// The window and the timer go first, so neither can start new work while the port is closing.
// HaveTimedOut makes WaitUntil return weEnded if its condition is not met.
TQueuedController::~TQueuedController() {
    vcl::DeallocateHWnd(FWnd);
    FIFOTimer->SetEnabled(false);
    FIFOTimer.reset();
    Debug.reset();
    HaveTimedOut = true;
    GotReply = false;
    Comms->StopComm();
    Comms.reset();
}

bool TQueuedController::OpenPort(int32_t cp, TBaudRate Baud, TParity Parity, TDataBits Bits, bool hhs) {
    InputBuffer.clear();
    Comms->StopComm();
    Comms->NewComport = "COM" + std::to_string(cp);
    Comms->BaudRate = Baud;
    Comms->Parity = Parity;
    Comms->DataBits = Bits;
    Comms->StopBits = _2;
    Comms->HandShaking = hhs;
    LinkLost = false;
    FLostPosted = false;
    // Counts as failed until StartComm says otherwise, so an exception also leaves the port marked
    // as failed and the queue closed.
    PortFailed = true;
    try {
        PortFailed = !Comms->StartComm();
    } catch (const ECommsError& e) {
        RaiseError(std::string("Could not open ") + Comms->NewComport, e.what());
    }
    return !PortFailed;
}

void TQueuedController::Hangup() {
    if (Destroying) return;
    // Also ends a running WaitUntil with weEnded; CheckFIFO then calls PostLoss once
    // SendingCommand is clear.
    LinkLost = true;
    Polling = false;
    CommandFIFO.clear();
    ContourFIFO.clear();
    // The owner frees the driver on the loss: never while a send of ours is still on the stack.
    if (!SendingCommand) PostLoss();
}

// The loss is told once, in the words every other line uses, then the owner releases the machine:
// the error stops the run (a wait of the link beneath ends on that stop without a word of its own).
void TQueuedController::PostLoss() {
    if (!LinkLost || FLostPosted) return;
    // Set before the error is raised, so a second call from within the handler cannot report the
    // loss again. OpenPort clears it for the next connection.
    FLostPosted = true;
    RaiseError("Connection to the machine lost", Comms->NewComport + " has gone away");
    vcl::PostMessage(ownerHandle, vcl::WM_USER + 4);
}

// ---- The queue ----------------------------------------------------------------------------------

// A port that failed to open takes nothing: its failure has been told once, and a command queued
// for it would only time out into a second report (the core's stop on the first one queues its own).
void TQueuedController::Enqueue(const std::string& Command) {
    if (!Destroying && !LinkLost && !PortFailed) CommandFIFO.push_back(Command);
}

void TQueuedController::FIFOTimerEvent(void*) {
    // Off while a command is being sent, since a send can last much longer than one interval.
    FIFOTimer->SetEnabled(false);
    if (!SendingCommand) CheckFIFO();
    if (FIFOTimer) FIFOTimer->SetEnabled(true);
}

// Posts instead of calling IdleNotify directly, so the handler runs outside the caller's work.
// Several reports before delivery merge into one, because FIdleDue is only a flag.
void TQueuedController::ReportIdle() {
    FIdleDue = true;
    vcl::PostMessage(FWnd, vcl::WM_USER);
}

void TQueuedController::DeliverIdle() {
    if (!FIdleDue || Destroying) return;
    // Cleared before the call, so an idle report made inside the handler is kept for another
    // delivery.
    FIdleDue = false;
    IdleNotify(this, true);
}

void TQueuedController::CheckFIFO() {
    if (CommandFIFO.empty() || SendingCommand) return;
    if (PortFailed) {
        CommandFIFO.clear();
        ContourFIFO.clear();
        return;
    }
    SendingCommand = true;
    const bool sent = SendAndWait(CommandFIFO.front());
    // An answered command arms the timeout report again.
    if (sent) FUnanswered = false;
    // A failure has emptied the queue already; during destruction the head is dropped unsent.
    if (sent || Destroying) {
        // The queue may have been emptied during the send, for example by Hangup.
        if (!CommandFIFO.empty()) CommandFIFO.pop_front();
    }
    SendingCommand = false;
    PostLoss();
    if (FIdleDue) vcl::PostMessage(FWnd, vcl::WM_USER);
}

// Done is tested first, so an answer that has already arrived wins over a stop, Escape or the time
// limit. A TimeoutMs of 0 sets no limit. With 500 and a start at tick 10000, the first check at
// 10500 or later gives weTimedOut.
TQueuedController::TWaitEnd TQueuedController::WaitUntil(const std::function<bool()>& Done,
                                                         uint32_t TimeoutMs) {
    const uint64_t end = vcl::GetTickCount64() + TimeoutMs;
    while (!Done()) {
        if (Destroying || HaveTimedOut || LinkLost) return weEnded;
        if (vcl::EscapeDown()) return weEscape;
        if (TimeoutMs > 0 && vcl::GetTickCount64() >= end) return weTimedOut;
        vcl::DelayKeepCursor(1);
    }
    return weDone;
}

void TQueuedController::FailSend(TWaitEnd Why, const std::string& What) {
    CommandFIFO.clear();
    ContourFIFO.clear();
    AutoMoveSent = false;
    SendFailed();
    // A lost link is reported by PostLoss, so a second error for the same event is held back.
    if (Destroying || LinkLost) return;
    if (Why == weTimedOut && !FirstUnanswered()) return;
    const std::string reason = Why == weEscape ? "Escape pressed while sending \"" + LastCommand + "\""
                               : Why == weTimedOut
                                   ? "No " + What + " from the controller for \"" + LastCommand + "\""
                                   : "Sending \"" + LastCommand + "\" was ended";
    RaiseError(reason, "The commands waiting to be sent have been dropped");
}

// Tests and sets in one step: three timeouts in a row give true, false, false, and only the first
// is reported. After a successful send the next timeout gives true again.
bool TQueuedController::FirstUnanswered() {
    const bool first = !FUnanswered;
    FUnanswered = true;
    return first;
}

void TQueuedController::RaiseError(const std::string& Message, const std::string& Details) {
    if (FErrorNotify) FErrorNotify(this, -1, "ERROR", Message, Details);
}

// ---- Debug window -------------------------------------------------------------------------------

void TQueuedController::AddSent(const std::string& Line) {
    if (Debug && (LogAlways || FShowDebug)) Debug->AddSent(Line);
}
void TQueuedController::AddReceived(const std::string& Line) {
    if (Debug && (LogAlways || FShowDebug)) Debug->AddReceived(Line);
}
// Has an effect only once Debug exists, so it must be called after the window has been made.
void TQueuedController::ConnectDebug() {
    if (Debug) Debug->OnSendEvent = [this](void*, const std::string& Text) { DebugSendString(Text); };
}

// ---- Operations ---------------------------------------------------------------------------------

void TQueuedController::SetErrorNotify(EErrorNotify Value) {
    FErrorNotify = std::move(Value);
}
void TQueuedController::SetFeed(int32_t f) {
    // 9999999 is never stored; the previous feed stays in force.
    if (f != currentFeed && f != 9999999) currentFeed = f;
}
void TQueuedController::SetSpeed(int32_t s) {
    if (s != currentSpeed) currentSpeed = s;
}
int32_t TQueuedController::GetMFO() {
    return 100;
}
void TQueuedController::SetMFO(int32_t newMFO) {
    // Repeating the current value writes nothing, so WriteComms runs only on a change.
    if (newMFO == CurrentMFO) return;
    CurrentMFO = newMFO;
    WriteComms(5, newMFO);
}
int32_t TQueuedController::GetMSO() {
    return static_cast<int32_t>(vcl::Round(CommsArray[6]));
}
void TQueuedController::SetMSO(int32_t newMSO) {
    if (newMSO == currentMSO) return;
    currentMSO = newMSO;
    WriteComms(6, newMSO);
}

// Stores the value first, then acts on two of the slots. Slot 2 selects cmAuto for exactly 2.0 and
// cmMan for anything else; slot 18 runs the rounded value as an M code, so 6.0 calls DoMcode(6).
// An index beyond the array is ignored, and ReadComms returns 0 for it.
void TQueuedController::WriteComms(uint8_t Index, double Value) {
    if (Index >= CommsArray.size()) return;
    CommsArray[Index] = Value;
    if (Index == 2) SetMode(Value == 2.0 ? cmAuto : cmMan);
    if (Index == 18) DoMcode(static_cast<int32_t>(vcl::Round(Value)));
}
double TQueuedController::ReadComms(uint8_t index) {
    return index < CommsArray.size() ? CommsArray[index] : 0;
}

bool TQueuedController::GetStopFlag() {
    return EStop;
}
bool TQueuedController::Safe() {
    return !GuardOpen;
}
void TQueuedController::TurboOn(bool Yes) {
    TurboMode = Yes;
}
void TQueuedController::IdleNotify(void* Sender, bool Idle) {
    if (FIdle) FIdle(Sender, Idle);
}
bool TQueuedController::Idle() {
    return AllIdle;
}
// No input is read here: every id counts as on.
bool TQueuedController::GetInput(int32_t) {
    return true;
}
void TQueuedController::SetOutput(int32_t, const std::string&) {}
