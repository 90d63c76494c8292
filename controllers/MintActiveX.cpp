/*
 * Holds what the Mint drivers share: queueing moves only when the controller has room, reporting
 * failures, and loading machine figures. A driver calls WaitForBufferPlace before a move; this
 * polls through WaitForMintBufferPlace, which asks WaitEndReason on each pass whether to give up.
 * Failures split two ways: LinkFailed marks the link as lost in MajorError, while MoveRefused
 * clears the move flags and reports an error. The flags that HandleStateEvent stores from
 * controller events feed back into those waits.
 */
#include "controllers/MintActiveX.h"

#include "controllers/CommsLocations.h"
#include "core/ControllerTypes.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Waits.h"
#include "platform/devices/MintController.h"

#include <cmath>

namespace {

constexpr uint32_t kBufferWaitStep = 10;

int32_t RoundCount(double value) {
    return static_cast<int32_t>(std::lround(value));
}

} // namespace

bool TMintNVReader::Get_NVLong(int32_t Index, int32_t& Value) {
    return FControl.Get_NVLong(Index, Value);
}

std::string WaitForMintBufferPlace(dev::IMintController& Control, int32_t Needed,
                                   const std::function<const char*()>& EndReason, bool& ReadFailed) {
    ReadFailed = false;
    // No real count is -1, so the first pass that has to wait sees a change and starts the stall
    // clock.
    int32_t lastFree = -1;
    double lastPos = 0;
    uint64_t since = vcl::GetTickCount64();
    for (;;) {
        int32_t free = 0;
        double pos = 0;
        if (!Control.Get_MoveBufferFree(0, free) || !Control.Get_PosDemand(0, pos)) {
            ReadFailed = true;
            return "Connection to the machine lost";
        }
        // A reason to stop wins over a place that a stop may just have freed.
        const char* why = EndReason ? EndReason() : nullptr;
        if (why != nullptr) return why;
        if (free >= Needed) return {};
        if (vcl::CheckForEscape()) why = "Escape pressed";
        // Either a changed count of free places or a changed position restarts the clock, so one
        // long move that keeps the buffer full does not count as a stall.
        if (free != lastFree || pos != lastPos) {
            lastFree = free;
            lastPos = pos;
            since = vcl::GetTickCount64();
        } else if (why == nullptr &&
                   vcl::GetTickCount64() - since >= TMintActiveXDriver::BufferStallTimeOut) {
            why = "The machine's move buffer stays full";
        }
        if (why != nullptr) return why;
        vcl::Delay(kBufferWaitStep);
    }
}

int32_t RotaryWithinTurn(double Position, int32_t RotaryWrap) {
    const int64_t wrap = RotaryWrap > 0 ? RotaryWrap : 28800;
    // The remainder takes the sign of the position, hence the correction below: with a wrap of
    // 28800, -100 becomes 28700 and 57700 becomes 100. A wrap of 0 or less is replaced by 28800.
    int64_t rest = static_cast<int64_t>(std::llround(Position)) % wrap;
    if (rest < 0) rest += wrap;
    return static_cast<int32_t>(rest);
}

int32_t SearchMintSerialPorts(int32_t FirstPort,
                              const std::function<bool(int32_t Port, int32_t Rate)>& TryAt) {
    bool testedFirst = false;
    // Starting at port 3 the order is 3, then 1, 2, 3 and on to 8; starting at 1 each port is
    // tried once. A first port of 9 or more tries nothing and gives -1.
    for (int32_t port = FirstPort; port < 9;) {
        for (int32_t rate : NextStepBaudRates)
            if (TryAt(port, rate)) return port;
        if (port > 1 && !testedFirst) {
            testedFirst = true;
            port = 1;
        } else {
            ++port;
        }
    }
    return -1;
}

void LoadMintMachineFigures(TBasicController& Driver, dev::IMintController& Control, double Mul,
                            bool SecondLimits) {
    const TFeed& feed = Driver.machineData->Feed;
    const TMachine_Capability& c = Driver.machineData->Machine_Capability;
    const double limits[6] = {
        SecondLimits ? c.Travel_X2_pos : c.Travel_X_pos, SecondLimits ? c.Travel_X2_neg : c.Travel_X_neg,
        SecondLimits ? c.Travel_Y2_pos : c.Travel_Y_pos, SecondLimits ? c.Travel_Y2_neg : c.Travel_Y_neg,
        SecondLimits ? c.Travel_Z2_pos : c.Travel_Z_pos, SecondLimits ? c.Travel_Z2_neg : c.Travel_Z_neg};
    const double perStep[6] = {feed.MMPerStepX, feed.MMPerStepX, feed.MMPerStepY,
                               feed.MMPerStepY, feed.MMPerStepZ, feed.MMPerStepZ};
    // The six limits must stay in this order, since entry i goes to location clLimitXPos + i. A
    // limit of 500 with a factor of 100 and Mul 1 is written as 50000.
    for (int i = 0; i < 6; ++i)
        Driver.WriteComms(static_cast<uint8_t>(clLimitXPos + i), RoundCount(limits[i] * perStep[i] * Mul));
    for (int16_t a = 0; a <= Driver.LastAxisID; ++a)
        Control.Set_FeedrateMode(a, 3);
    // Dividing by 60 turns the per-minute rate into counts per second: 6000 at a factor of 100 and
    // Mul 1 gives 10000.
    Driver.WriteComms(clMaxFeedX, feed.Maximum_Rate_X * feed.MMPerStepX * Mul / 60.0);
    Driver.WriteComms(clMaxSpindle, Driver.MaxSpindleSpeed);
    Driver.WriteComms(clMinSpindle, Driver.MinSpindleSpeed);
    Driver.WriteComms(clFeedScale, feed.MMPerStepF * Mul);
    Driver.WriteComms(clTCHeightAdjust, Driver.machineData->Tool_Change.TCHeightAdjust);
}

// ---- The shared driver state --------------------------------------------------------------------

void TMintActiveXDriver::SetErrorNotify(EErrorNotify Value) {
    FErrorNotify = std::move(Value);
}

void TMintActiveXDriver::LinkFailed(const std::string& What) {
    Log(What + " failed at the controller");
    // Every failure is logged, but the window is told only for the first one while MajorError
    // stays set.
    if (MajorError) return;
    MajorError = true;
    vcl::PostMessage(ownerHandle, vcl::WM_USER + 4);
}

void TMintActiveXDriver::MoveRefused(const std::string& What, const std::string& Details) {
    Log(What + " refused: " + Details);
    // The flags are cleared before the error handler runs, so it already sees a driver with no
    // move under way.
    MoveJustSent = false;
    UseIdleEvent = false;
    Buffering = false;
    if (FErrorNotify) FErrorNotify(this, -1, What + " Error", "Program Aborted", Details);
}

const char* TMintActiveXDriver::WaitEndReason() {
    // The first match names the reason, so a requested stop is reported even when the link is lost
    // as well.
    if (FStopRequested) return "Stopped";
    if (!EStopFlag) return "Emergency stop";
    if (MajorError || ShuttingDown) return "Connection to the machine lost";
    return nullptr;
}

bool TMintActiveXDriver::WaitForBufferPlace(int32_t Needed) {
    if (!HasControl() || MajorError) {
        MoveRefused("Move", "Connection to the machine lost");
        return false;
    }
    bool readFailed = false;
    const std::string why = WaitForMintBufferPlace(
        *MintController, Needed, [this] { return WaitEndReason(); }, readFailed);
    // A failed read does both: it marks the link as lost here, and its non-empty reason then
    // refuses the move below.
    if (readFailed) LinkFailed("Get_MoveBufferFree");
    if (why.empty()) return true;
    MoveRefused("Move", why);
    return false;
}

bool TMintActiveXDriver::SafeAnswer(bool Answer) {
    // Only the first safe answer after an unsafe one clears the feed; repeated safe answers leave
    // it alone.
    if (Answer && WasNotSafe) {
        WasNotSafe = false;
        currentFeed = 0;
    } else if (!Answer) {
        WasNotSafe = true;
    }
    return Answer;
}

bool TMintActiveXDriver::HandleStateEvent(int32_t nCode, double Value) {
    switch (nCode) {
    case 6:
        SpeedOverrideLast = RoundCount(Value);
        return true;
    case 19:
        SafeFlag = Value != 0;
        return true;
    case 33:
        MachineProblem = static_cast<uint8_t>(RoundCount(Value));
        return true;
    case 37:
        EStopFlag = Value != 0;
        return true;
    default:
        return false;
    }
}

bool TMintActiveXDriver::ResetRotaryWithinTurn() {
    if (!HasControl()) return false;
    const uint64_t start = vcl::GetTickCount64();
    for (;;) {
        bool idle = false;
        if (!MintController->Get_Idle(3, idle)) {
            LinkFailed("Get_Idle");
            return false;
        }
        // Escape and the time limit end the wait without an error, and the position is then taken
        // as it stands.
        if (idle || vcl::CheckForEscape() || vcl::GetTickCount64() - start >= BufferStallTimeOut) break;
    }
    double pos = 0;
    if (!MintController->Get_Pos(3, pos)) {
        LinkFailed("Get_Pos");
        return false;
    }
    CurrentRotaryPos = RotaryWithinTurn(pos, RotaryWrap);
    if (!MintController->Set_Pos(3, CurrentRotaryPos)) {
        LinkFailed("Set_Pos");
        return false;
    }
    return true;
}
