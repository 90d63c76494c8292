// TQueuedController: what the router driver and the FIFO Mint driver share: the serial port
// (TVSSComm32) on fixed line settings, the local comms array in place of the controller's locations,
// the command queue pumped by a timer on the user-interface thread, the send waits that keep the
// window alive and end on the answer, a time-out, Escape, a lost line or destruction, and the debug
// window with its command line.
#pragma once

#include "controllers/BasicController.h"
#include "controllers/VSSComm32.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace vcl {
class TTimer;
}

enum TNexorMode : int32_t { cmMan, cmAuto, cmUnknown };

// The debug window of the two drivers as they see it (NexorDebug.cpp builds it).
class INexorDebugWindow {
public:
    virtual ~INexorDebugWindow() = default;
    virtual void AddSent(const std::string& Line) = 0;
    virtual void AddReceived(const std::string& Line) = 0;
    // A line typed on the window's command line.
    std::function<void(void* Sender, const std::string& Text)> OnSendEvent;
};

// Makes the window with the given caption (a child window of the main window when there is one), or
// null where no windows can be shown.
std::unique_ptr<INexorDebugWindow> NewNexorDebugWindow(const std::string& Caption);

class TQueuedController : public TBasicController {
public:
    // Interval: the queue pump's period in milliseconds.
    explicit TQueuedController(uint32_t Interval);
    ~TQueuedController() override;

    // ---- Shared fields ---------------------------------------------------------------------------
    std::unique_ptr<INexorDebugWindow> Debug;
    std::array<double, 100> CommsArray{};
    int32_t CurrentX = 0, CurrentY = 0, CurrentZ = 0;
    int32_t CurrentMFO = 100;
    std::unique_ptr<TVSSComm32> Comms;
    std::string InputBuffer, LastReply, LastCommand;
    bool GotReply = false;
    bool Polling = false;
    std::unique_ptr<vcl::TTimer> FIFOTimer;
    bool HaveTimedOut = false;
    TNexorMode CurrentMode = cmMan;
    bool GuardOpen = false;
    bool EStop = false;
    bool AllIdle = true;
    bool AutoMoveSent = false;
    std::deque<std::string> CommandFIFO;
    std::deque<std::string> ContourFIFO;
    bool SendingCommand = false;
    bool AxisHomed = false;
    bool Destroying = false;
    // The line went away (the device vanished or a write failed); told once, then WM_USER+4 posted.
    bool LinkLost = false;
    // The last OpenPort failed (told once through the error event): nothing is queued or sent.
    bool PortFailed = false;

    // The debug window logs every line, not only while the debug flag is on.
    bool LogAlways = false;
    // Every send waits at most this long for each answer (program-clock milliseconds).
    uint32_t AnswerTimeout = 2000;

    // ---- Shared operations -----------------------------------------------------------------------
    void SetErrorNotify(EErrorNotify Value) override;
    void SetFeed(int32_t f) override;
    void SetSpeed(int32_t s) override;
    int32_t GetMFO() override;
    void SetMFO(int32_t newMFO) override;
    int32_t GetMSO() override;
    void SetMSO(int32_t newMSO) override;
    void WriteComms(uint8_t Index, double Value) override;
    double ReadComms(uint8_t index) override;
    bool GetStopFlag() override;
    bool Safe() override;
    void TurboOn(bool Yes) override;
    void IdleNotify(void* Sender, bool Idle) override;
    bool Idle() override;
    bool GetInput(int32_t id) override;
    void SetOutput(int32_t id, const std::string& state) override;

    // The pump: one command from the head of the queue per tick unless one is being sent.
    void FIFOTimerEvent(void* Sender);
    void CheckFIFO();

protected:
    // Opens the port with the driver's fixed settings; false, told through the error event, when the
    // port cannot be opened.
    bool OpenPort(int32_t cp, TBaudRate Baud, TParity Parity, TDataBits Bits, bool hhs);
    // Sends one queued command and waits for its answer; false when the send failed (already reported).
    virtual bool SendAndWait(const std::string& Command) = 0;
    // One received byte.
    virtual void ReceiveByte(uint8_t b) = 0;
    virtual void SetMode(TNexorMode newMode) = 0;
    virtual void DoMcode(int32_t Mcode) = 0;
    virtual void DebugSendString(const std::string& Text) = 0;
    // Called after the last command of a queue emptied by a failure.
    virtual void SendFailed() {}

    // The end of a move, told to the link by the pump once no send is under way: the link's next
    // block may wait for the controller, and it could not while a send waits beneath it.
    void ReportIdle();
    // Appends to the queue unless the driver is going.
    void Enqueue(const std::string& Command);
    // How a wait ended.
    enum TWaitEnd { weDone, weTimedOut, weEscape, weEnded };
    // Keeps the window alive until Done, the time-out (0: none), Escape held, a lost line, HaveTimedOut
    // or destruction.
    TWaitEnd WaitUntil(const std::function<bool()>& Done, uint32_t TimeoutMs);
    // A send that got no answer: the error event names what is missing, the queue is emptied and
    // nothing counts as done.
    void FailSend(TWaitEnd Why, const std::string& What);
    // A controller that stops answering is told of once: true for the first send that went
    // unanswered since the last one answered. The sends that follow it (the stop the core queues on
    // that report among them) fail without a word, so that no box follows another.
    bool FirstUnanswered();
    void RaiseError(const std::string& Message, const std::string& Details);
    void AddSent(const std::string& Line);
    void AddReceived(const std::string& Line);
    void ConnectDebug();
    void ClearCommsArray() { CommsArray.fill(0); }

private:
    void Hangup();
    void PostLoss();
    void DeliverIdle();
    bool FLostPosted = false;
    bool FUnanswered = false;
    bool FIdleDue = false;
    vcl::HWND FWnd = 0; // where the idle report is posted
};
