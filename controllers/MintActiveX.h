// What the Mint ActiveX drivers (control types 1 and 7 to 12) share: the state every one of them keeps
// about its control, how a failed control call is handled, the wait for room in the controller's move
// buffer, the controller program's state events, and the family's serial search, machine figures and
// identity read.
//
// A control call that fails stands for the control's exception. A failed read (or state write) is a
// lost link: MajorError is set and WM_USER+4 posted once. A failed motion call is a refused move: it is
// reported as an error and never as finished. Before a move is queued the driver waits for a free place
// in the controller's move buffer; Stop, Escape, an emergency stop, a lost link or a controller that no
// longer drains its buffer end the wait with an error.
#pragma once

#include "controllers/BasicController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dev {
class IMintController;
}

// The core's reader of the machine identity in NV memory, over a Mint control.
class TMintNVReader : public IMintNVReader {
public:
    explicit TMintNVReader(dev::IMintController& Control) : FControl(Control) {}
    bool Get_NVLong(int32_t Index, int32_t& Value) override;

private:
    dev::IMintController& FControl;
};

// Waits, processing messages, until the control's move buffer has Needed free places. EndReason names
// a reason to give up (Stop, an emergency stop) or gives null; Escape and a buffer that stays full with
// the axes at rest end the wait as well. "" when the places are free, else why the wait ended;
// ReadFailed when the control did not answer.
std::string WaitForMintBufferPlace(dev::IMintController& Control, int32_t Needed,
                                   const std::function<const char*()>& EndReason, bool& ReadFailed);
// The serial search of the Mint controls: the four rates of NextStepBaudRates on each port from
// FirstPort, then once more from port 1, ports below 9. The port TryAt answered on, or -1.
int32_t SearchMintSerialPorts(int32_t FirstPort,
                              const std::function<bool(int32_t Port, int32_t Rate)>& TryAt);
// The machine's travel limits (comms 42 to 47, in counts times Mul, from the second set when asked),
// feed-rate mode 3 on every axis, the largest X feed, the spindle range, the feed scale and the
// tool-change height adjustment.
void LoadMintMachineFigures(TBasicController& Driver, dev::IMintController& Control, double Mul,
                            bool SecondLimits);
// A rotary position in counts as a count within one turn (0 up to RotaryWrap).
int32_t RotaryWithinTurn(double Position, int32_t RotaryWrap);

class TMintActiveXDriver : public TBasicController {
public:
    // How long a full move buffer may stay full without the axes moving before the wait gives up.
    static constexpr uint32_t BufferStallTimeOut = 60000;

    std::unique_ptr<dev::IMintController> MintController;
    std::vector<int16_t> AllAxes;
    std::vector<float> AxesPositions;
    bool UseIdleEvent = false;
    bool MoveJustSent = false;
    bool EStopFlag = true; // the emergency-stop circuit is healthy (event 37)
    bool SafeFlag = false; // the guard is closed (event 19)
    int32_t SpeedOverrideLast = 0;
    // The override the driver starts with is the one it assumes the controller runs at (currentMFO).
    float FeedOverrideLast = 100;
    bool Suspended = false;
    bool ShuttingDown = false;
    bool MintError = false;
    int32_t Build = 0;
    bool WasInEstop = false;
    bool XIdle = true, YIdle = true, ZIdle = true, IVIdle = true;
    bool WasNotSafe = false;
    bool Buffering = false;

    void SetErrorNotify(EErrorNotify Value) override;
    void SetBuffering(bool Value) override { Buffering = Value; }

protected:
    bool HasControl() const { return MintController != nullptr && !ShuttingDown; }
    // Where the family's own log lines go.
    virtual void Log(const std::string& Line) { AddDebug(Line); }
    void LinkFailed(const std::string& What);
    // Waits (bounded) for the rotary axis to stop, then takes its position within one turn as the
    // current rotary position and sets the axis there; false (already reported) on a failed call.
    bool ResetRotaryWithinTurn();
    void MoveRefused(const std::string& What, const std::string& Details);
    // Why a buffer wait must end now, or null; Stop, the emergency stop and a lost link by default.
    virtual const char* WaitEndReason();
    // Waits for Needed free places in the move buffer; false (already reported) when the wait ended
    // otherwise.
    bool WaitForBufferPlace(int32_t Needed);
    void ReportMoved() { IdleNotify(this, true); }
    // The guard's answer; once the guard is closed again the feed is forgotten, so that the next one
    // is sent to the control.
    bool SafeAnswer(bool Answer);
    // Events 6, 19, 33 and 37 of the controller program: false for any other location.
    bool HandleStateEvent(int32_t nCode, double Value);
    bool FStopRequested = false;
};
