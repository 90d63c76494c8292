/*
 * Drives a motion controller over Ethernet through a control object owned by a worker thread.
 * Program moves are queued to that thread and counted in movessent, while jogs, homing and stops
 * go straight to the control; numbered table cells carry settings and state both ways. Idle
 * compares movessent with the controller's own count in cell 200, and WaitForEndOfMove builds on
 * it. A timer calls eventCheck, which copies changed cells into the flags that Safe and the moves
 * test. Initialise must succeed before moves are sent, and DeInitialise must say goodbye to the
 * controller before the thread is stopped.
 */
#include "ControllerTrioMotion.h"

#include "controllers/ControllerDrivers.h"
#include "controllers/StartForm.h"
#include "controllers/TrioSettings.h"
#include "controllers/TrioUpdateProgress.h"
#include "core/ControllerTypes.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Messages.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr vcl::UINT WM_LINKLOST = vcl::WM_USER + 4;

// Locations whose write the controller program takes as a command (their number goes into cell 1).
bool IsCommandLocation(uint8_t Location) {
    switch (Location) {
    case 7:
    case 17:
    case 18:
    case 20:
    case 36:
    case 72:
        return true;
    default:
        return false;
    }
}

// Blocks without running messages, unlike vcl::DelayKeepCursor, so no handler can come in between.
void SleepProgram(uint32_t Ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(vcl::ScaledInterval(Ms)));
}

// Numbers above 10 are brought down by 10: 12 becomes 2, while 2 stays 2.
int32_t RealAxis(int32_t Axis) {
    return Axis > 10 ? Axis - 10 : Axis;
}

// The controller's variables through the control, for the machine identity.
class TVrReader : public ITrioVrReader {
public:
    // Holds a plain reference, so the reader must not outlive the driver; Initialise uses it as a
    // local.
    explicit TVrReader(TControllerTrioMotion& Driver) : FDriver(Driver) {}
    bool GetVr(int32_t Index, double& Value) override {
        return FDriver.WithControl([&](dev::ITrioPC& c) { return c.GetVr(Index, Value); });
    }

private:
    TControllerTrioMotion& FDriver;
};

} // namespace

// The timer stays off until Initialise has a working link, since eventCheck reads cells through
// it. A link lost in the thread is passed on with the same text the control uses, so both ways end
// in axPCMessage.
TControllerTrioMotion::TControllerTrioMotion()
    : trioControlThread(std::make_unique<TTrioThread>(true)), eventTimer(std::make_unique<vcl::TTimer>(this)),
      ControllerAddress(TrioControllerAddress()) {
    eventTimer->SetInterval(10);
    eventTimer->SetEnabled(false);
    eventTimer->OnTimer = [this](void* Sender) { eventCheck(Sender); };
    trioControlThread->OnLinkLost = [this] { axPCMessage(this, "Cannot open port"); };
}

// The timer and the control's callback are disarmed before the thread goes, because both call back
// into this object.
TControllerTrioMotion::~TControllerTrioMotion() {
    eventTimer->SetEnabled(false);
    if (TrioController != nullptr) TrioController->OnMessage = nullptr;
    trioControlThread.reset();
}

// ---- Waits and control helpers -------------------------------------------------------------------

TControllerTrioMotion::TWaitEnd TControllerTrioMotion::WaitUntil(const std::function<bool()>& Done,
                                                                 uint32_t TimeoutMs, bool Messages,
                                                                 uint32_t StepMs) {
    // Done is tested first, so a condition that already holds wins over a lost link or an expired
    // time. With Messages set, the wait runs the message loop and Escape ends it; other methods of
    // this object, Stop among them, can then run before it returns. Callers must test their flags
    // again afterwards.
    const uint64_t until = vcl::GetTickCount64() + TimeoutMs;
    for (;;) {
        if (Done()) return TWaitEnd::Done;
        if (FLinkLost || ShuttingDown) return TWaitEnd::Ended;
        if (vcl::GetTickCount64() >= until) return TWaitEnd::TimedOut;
        if (Messages) {
            vcl::DelayKeepCursor(StepMs);
            if (vcl::CheckForEscape()) return TWaitEnd::Ended;
        } else {
            SleepProgram(StepMs);
        }
    }
}

// Returns false without calling anything when there is no controller, so callers need no test of
// their own.
bool TControllerTrioMotion::WithControl(const std::function<bool(dev::ITrioPC& Control)>& Call) {
    if (TrioController == nullptr || !trioControlThread) return false;
    return trioControlThread->WithControl(Call);
}

// The selected axis stays in force for later calls, which is why methods that walk over the axes
// go back to axis 0.
bool TControllerTrioMotion::SelectAxis(int32_t Axis) {
    return WithControl([&](dev::ITrioPC& c) { return c.Base({Axis}); });
}

// Selecting the axis and writing the variable share one call, and a failed selection skips the
// write, so the value cannot land on the axis chosen before.
bool TControllerTrioMotion::SetAxisVariable(int32_t Axis, const std::string& Name, double Value) {
    return WithControl([&](dev::ITrioPC& c) { return c.Base({Axis}) && c.SetVariable(Name, Value); });
}

bool TControllerTrioMotion::GetAxisVariable(int32_t Axis, const std::string& Name, double& Value) {
    return WithControl([&](dev::ITrioPC& c) { return c.Base({Axis}) && c.GetVariable(Name, Value); });
}

// ---- Overrides -----------------------------------------------------------------------------------

void TControllerTrioMotion::SetFeed(int32_t f) {
    trioControlThread->canMove = false;
    // A hold is taken whatever the guard says: a hold dropped while it is open would let the run go
    // on once it closes.
    if (f != currentFeed && f >= 0 && (f == 0 || Safe())) {
        currentFeed = f;
        if (f == 0) {
            // Feed 0 is a hold: the look-ahead factor of axis 0 is remembered and the factor of
            // each axis set to 0. While paused is set, IdleNotify stays silent, so the core is not
            // asked for another move. If the read fails, the factor remembered earlier is kept.
            paused = true;
            double factor = 1.0;
            if (GetAxisVariable(0, "LOOKAHEAD_FACTOR", factor)) oldLookAheadFactor = factor;
            for (int32_t a = 0; a <= LastAxisID; ++a)
                SetAxisVariable(a, "LOOKAHEAD_FACTOR", 0);
            SelectAxis(0);
        } else {
            // Leaving a hold gives the axes their look-ahead factor back before the new speed is
            // passed on.
            if (paused) {
                paused = false;
                for (int32_t a = 0; a <= LastAxisID; ++a)
                    SetAxisVariable(a, "LOOKAHEAD_FACTOR", oldLookAheadFactor);
                SelectAxis(0);
            }
            WriteComms(3, f);
            trioControlThread->addNewSpeed(static_cast<float>(f));
        }
    }
    trioControlThread->canMove = true;
}

void TControllerTrioMotion::SetSpeed(int32_t s) {
    if (s == currentSpeed) return;
    currentSpeed = s;
    WriteComms(4, s);
    // The call returns after the running move has ended, so what follows does not overlap with it.
    WaitForEndOfMove();
}

// Returns the override last reported by the controller in cell 5, not the value last asked for
// with SetMFO.
int32_t TControllerTrioMotion::GetMFO() {
    return FeedOverrideLast;
}

void TControllerTrioMotion::SetMFO(int32_t newMFO) {
    if (newMFO == currentMFO) return;
    currentMFO = newMFO;
    // With a feed potentiometer on the machine, cell 5 belongs to the controller and is not
    // written from here. Without machine data the value is written.
    if (machineData == nullptr || !machineData->Machine_Capability.Feed_pot) WriteComms(5, newMFO);
}

int32_t TControllerTrioMotion::GetMSO() {
    return SpeedOverrideLast;
}

void TControllerTrioMotion::SetMSO(int32_t newMSO) {
    if (newMSO == currentMSO) return;
    currentMSO = newMSO;
    if (machineData == nullptr || !machineData->Machine_Capability.Speed_Pot) WriteComms(6, newMSO);
}

void TControllerTrioMotion::ShowDebugScreen(bool Show) {
    TBasicController::ShowDebugScreen(Show);
}

void TControllerTrioMotion::SetCycleState(TCycleState NewCycleState) {
    TBasicController::SetCycleState(NewCycleState);
    if (NewCycleState == csStopped) WriteComms(98, 1);
    // This is where a stop is lifted. Until the cycle runs again, Linear, Rapid and Arc queue
    // nothing and just report idle.
    if (NewCycleState == csRunning) stopped = false;
}

// Opens the link, makes sure the controller program is there and started, then reads the starting
// state and writes the machine's settings. The timer and thread are started only after the program
// check, and a false result means that no usable connection was made.
bool TControllerTrioMotion::Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) {
    paused = false;
    FLinkLost = false;
    AddDebug("Trying Trio Motion Controller");
    TBasicController::Initialise(cp, br, stopbits, hhs);

    trioControlThread->openTrio(ControllerAddress);
    SleepProgram(100);
    if (WaitUntil([&] { return trioControlThread->IsOpen(); }, OpenTimeoutMs, false, 100) != TWaitEnd::Done)
        return false;
    TrioController = trioControlThread->Control();
    TrioController->OnMessage = [this](void* Sender, const std::string& Message) {
        axPCMessage(Sender, Message);
    };

    int32_t installed = 0;
    std::string versionFile;
    if (!ReadTrioCodeVersion(installed, versionFile)) {
        if (FErrorNotify)
            FErrorNotify(this, 0, "Controller program version",
                         "The controller program version cannot be read from " + versionFile, "");
        trioControlThread->closeTrio();
        TrioController = nullptr;
        return false;
    }
    double onMachine = 0;
    WithControl([&](dev::ITrioPC& c) { return c.GetVr(vr_version, onMachine); });
    const int32_t machineVersion = static_cast<int32_t>(std::trunc(onMachine));
    // A version of 0, which is also what a failed read leaves, means no program to wait for, so
    // the wait for cell 100 to read 7 is skipped and the update is offered at once.
    bool started = false;
    if (machineVersion > 0)
        started =
            WaitUntil([&] { return ReadComms(100) == 7; }, StartTimeoutMs, false, 100) == TWaitEnd::Done;
    if (!started || machineVersion != installed) {
        const std::string text = started ? "The code in this installation is V" + std::to_string(installed) +
                                               " and the code on the machine is V" +
                                               std::to_string(static_cast<int32_t>(std::lround(onMachine))) +
                                               ". The machine will now be updated."
                                         : "The code on the machine needs to be updated.";
        // Cancel goes on with the program already on the machine; Initialise returns false here
        // only when an accepted update fails.
        if (vcl::MessageDlg(text, vcl::mtInformation, vcl::mbOKCancel) == vcl::mrOk &&
            !UpdateControllerProgram(installed)) {
            trioControlThread->closeTrio();
            TrioController = nullptr;
            return false;
        }
    }
    // The message box and the update both take time, and the link may have gone meanwhile.
    if (FLinkLost || !trioControlThread->IsOpen()) return false;

    trioControlThread->Resume();
    eventTimer->SetEnabled(true);

    // EStopFlag is true when moving is allowed: cell 37 reading 0 sets it, and Linear and Rapid do
    // nothing while it is false. GetStopFlag returns the opposite.
    EStopFlag = ReadComms(37) == 0;
    SafeFlag = ReadComms(19) != 0;
    // With the guard closed this starts as true, so the first call of Safe clears currentFeed and
    // the first feed is sent even if its value is unchanged.
    WasNotSafe = SafeFlag;
    MoveJustSent = false;
    AxesPositions = {};
    // Has to come before WriteSetUp, which writes LastAxisID + 1 as the number of axes.
    LastAxisID = FFourthAxis ? 3 : 2;
    WriteSetUp();
    TVrReader reader(*this);
    GetTrioMachineDetails(&reader, MachID, MachSNO);
    // eventCheck brings later changes only, so the starting values of the overrides are read here.
    SpeedOverrideLast = static_cast<int32_t>(std::trunc(ReadComms(6)));
    FeedOverrideLast = static_cast<int32_t>(std::trunc(ReadComms(5)));
    WriteComms(200, 0);
    // Cell 119 tells the controller program that the host is present. WaitForEndOfMove does not
    // wait while it reads 0, and DeInitialise clears it.
    WriteComms(119, 1);
    oldLookAheadFactor = 1.0;
    return true;
}

// Closes the link for the update, opens it again, records the new version and starts the program.
// True means that the program has reported itself started through cell 100.
bool TControllerTrioMotion::UpdateControllerProgram(int32_t Installed) {
    trioControlThread->closeTrio();
    SleepProgram(100);
    WaitUntil([&] { return !trioControlThread->IsOpen(); }, ReopenTimeoutMs, true);
    bool updated = false;
    {
        // The inner block destroys the progress form before the link is opened again.
        TfrmTrioUpdateProgress update;
        update.ControllerAddress = ControllerAddress;
        updated = update.startUpdate();
    }
    if (!updated) return false;
    trioControlThread->openTrio(ControllerAddress);
    SleepProgram(100);
    // A loss noted while the link was closed must be forgotten here, or the next WaitUntil would
    // give up at once.
    FLinkLost = false;
    if (WaitUntil(
            [&] { return trioControlThread->IsOpen() || trioControlThread->openTrio(ControllerAddress); },
            ReopenTimeoutMs, true, 100) != TWaitEnd::Done)
        return false;
    // The steps are chained, so the program is not started unless the version and its run type
    // were accepted. The stored version is what the next Initialise compares.
    WithControl([&](dev::ITrioPC& c) {
        return c.SetVr(vr_version, Installed) && c.Execute("RUNTYPE \"MAIN\", 1, 0") && c.Run("MAIN");
    });
    if (WaitUntil([&] { return ReadComms(100) == 7; }, UpdateStartTimeoutMs, true, 1000) != TWaitEnd::Done)
        return false;
    vcl::Delay(8000);
    vcl::ShowMessage("Update Complete");
    return true;
}

// Passes the machine data to the controller in its own units. Without machine data nothing is
// written.
void TControllerTrioMotion::WriteSetUp() {
    if (machineData == nullptr) return;
    TRead_Machinedata_file& m = *machineData;
    TFeed& f = m.Feed;
    f.MMPerStepMul = 1;
    // The choice of limits is settled before the travel values are read below.
    m.SetSecondLimits(ReadComms(49) > 0);
    FUseSecondLimits = m.UseSecondLimits();
    if (ReadComms(70) > 0) {
        FTCRemoved = true;
        if (fATCChanged) fATCChanged(this);
    } else {
        FTCRemoved = false;
    }
    const TMachine_Capability& c = m.Machine_Capability;
    const double mul = f.MMPerStepMul;
    // Turns millimetres into whole controller units: 300 mm at 100 units per mm, with the
    // multiplier of 1 set above, gives 30000.
    auto limit = [&](double mm, double perMM) { return std::round(mm * perMM * mul); };
    WriteComms(42, limit(c.Travel_X_pos, f.MMPerStepX));
    WriteComms(43, limit(c.Travel_X_neg, f.MMPerStepX));
    WriteComms(44, limit(c.Travel_Y_pos, f.MMPerStepY));
    WriteComms(45, limit(c.Travel_Y_neg, f.MMPerStepY));
    WriteComms(46, limit(c.Travel_Z_pos, f.MMPerStepZ));
    WriteComms(47, limit(c.Travel_Z_neg, f.MMPerStepZ));
    WriteComms(72, LastAxisID + 1);
    // The division by 60 turns a rate per minute into one per second: 6000 at 100 units per mm
    // gives 10000.
    WriteComms(14, f.Maximum_Rate_X * f.MMPerStepX * mul / 60);
    WriteComms(15, MaxSpindleSpeed);
    WriteComms(35, MinSpindleSpeed);
    WriteComms(39, f.MMPerStepF * mul);
    WriteComms(71, m.Tool_Change.TCHeightAdjust);
    WriteComms(91, m.Home.Feed);
    WriteComms(92, f.AccelJog * f.MMPerStepF);
    WriteComms(93, f.AccelProgram * f.MMPerStepF);
    WriteComms(94, f.Maximum_Rate_Z * f.MMPerStepZ / 60);
}

void TControllerTrioMotion::DeInitialise(int32_t, int32_t) {
    if (TrioController == nullptr) return;
    eventTimer->SetEnabled(false);
    // Once the host is leaving, a link that breaks is no news to the user.
    TrioController->OnMessage = nullptr;
    trioControlThread->OnLinkLost = nullptr;
    WriteComms(119, 0);
    // The controller program clears the cell once it has seen the host go; a controller that never
    // does (or a link already gone) must not keep the program from closing.
    WaitUntil([&] { return ReadComms(119) == 0; }, DisconnectTimeoutMs, false, 100);
    // Must not be set earlier: from here on WriteComms drops its writes and ReadComms returns 0,
    // so the goodbye would not be sent and the wait above would end at once.
    ShuttingDown = true;
    trioControlThread->Terminate();
    trioControlThread->closeTrio();
    trioControlThread->WaitFor();
    // The control belongs to the thread object, so the pointer is dropped once the thread has
    // finished with it.
    TrioController = nullptr;
}

void TControllerTrioMotion::WriteComms(uint8_t Index, double Value) {
    if (TrioController == nullptr || ShuttingDown) return;
    WithControl([&](dev::ITrioPC& c) {
        // The value goes in before its number is put into cell 1, so the controller program finds
        // the new value when it sees the command. Writing 3 to location 72 puts 3 into cell 72 and
        // then 72 into cell 1. A failed write announces nothing.
        const bool ok = c.SetTable(Index, 1, {Value});
        if (ok && IsCommandLocation(Index)) c.SetTable(1, 1, {static_cast<double>(Index)});
        return ok;
    });
}

// Without a controller the answer is 9e9, which Idle takes as every move done, so waits do not
// hang on a missing machine. During shutdown it is 0.
double TControllerTrioMotion::ReadComms(uint8_t index) {
    if (ShuttingDown) return 0;
    if (TrioController == nullptr) return 9e9;
    return trioControlThread->ReadComms(index);
}

bool TControllerTrioMotion::GetStopFlag() {
    return !EStopFlag;
}

bool TControllerTrioMotion::Safe() {
    const bool safe = SafeFlag || manualToolChangeInProgress;
    // When the guard has closed again, currentFeed is forgotten so that the next SetFeed does not
    // take the same non-zero value for unchanged. A manual tool change counts as safe even with
    // the guard open.
    if (safe && WasNotSafe) currentFeed = 0;
    WasNotSafe = !safe;
    return safe;
}

// Prepares the axis and starts the search for its datum, then returns without waiting for it.
// homeCompleted has to follow, to put limits, deceleration and speed back.
void TControllerTrioMotion::Home(int32_t axisNo, int32_t homeType) {
    if (machineData == nullptr) return;
    const int32_t axis = RealAxis(axisNo);
    const TFeed& f = machineData->Feed;
    WriteComms(109, 1);
    // The speed the axes had before homing goes back to them once homing has completed.
    double speed = 0;
    if (GetAxisVariable(axis, "SPEED", speed)) axisHomingSpeed = speed;
    // A feed per minute becomes a speed per second: 600 at 100 units per mm gives 1000.
    SetAxisVariable(axis, "SPEED", std::round(machineData->Home.Feed * f.MMPerStepF / 60));
    SetAxisVariable(axis, "DECEL", f.AccelJog * f.MMPerStepF * 2);
    // Idle returns false as long as cell 118 reads 0; homeCompleted writes -1 there.
    WriteComms(118, 0);
    double rep = 0;
    GetAxisVariable(axis, "REP_DIST", rep);
    // The soft limits are moved out to the repeat distance on both sides, because limits counted
    // from an unknown position could stop the search short.
    SetAxisVariable(axis, "FS_LIMIT", rep);
    SetAxisVariable(axis, "RS_LIMIT", -rep);
    WithControl(
        [&](dev::ITrioPC& c) { return c.Base({axis}) && c.MoveRelSP(5) && c.MoveRelSP(-5) && c.Cancel(2); });
    vcl::Delay(200);
    WithControl([&](dev::ITrioPC& c) { return c.Base({axis}) && c.Datum(homeType != 0 ? 3 : 4, axis); });
}

void TControllerTrioMotion::homeCompleted(int32_t axisNo) {
    if (machineData == nullptr) return;
    const TFeed& f = machineData->Feed;
    const TMachine_Capability& c = machineData->Machine_Capability;
    // Sends the axis to 0 and sets its soft limits from the travel. The upper limit gets 0.05 mm
    // extra: 300 mm at 100 units per mm gives 30005, while a lower limit of -10 mm gives exactly
    // -1000.
    auto limits = [&](int32_t axis, double pos, double neg, double perMM) {
        WithControl([&](dev::ITrioPC& pc) {
            return pc.Base({axis}) && pc.MoveAbs(0) && pc.SetVariable("FS_LIMIT", (pos + 0.05) * perMM) &&
                   pc.SetVariable("RS_LIMIT", neg * perMM);
        });
    };
    // Axis number 3 stands for X and Y homed together, not for the fourth axis.
    if (axisNo == 0 || axisNo == 3) limits(0, c.Travel_X_pos, c.Travel_X_neg, f.MMPerStepX);
    if (axisNo == 1 || axisNo == 3) limits(1, c.Travel_Y_pos, c.Travel_Y_neg, f.MMPerStepY);
    if (axisNo == 2) limits(2, c.Travel_Z_pos, c.Travel_Z_neg, f.MMPerStepZ);
    for (int32_t a : {0, 1, 2})
        SetAxisVariable(a, "DECEL", f.AccelProgram * f.MMPerStepF);
    SelectAxis(0);
    vcl::Delay(500);
    // If the machine is not idle after the half second, the homing cells and the speeds stay as
    // they are.
    if (!Idle()) return;
    WriteComms(109, 0);
    WriteComms(114, 1);
    WriteComms(118, -1);
    for (int32_t a : {0, 1, 2})
        SetAxisVariable(a, "SPEED", axisHomingSpeed);
    SelectAxis(0);
}

// Gives the position the thread last read, without asking the controller. It returns true even
// without a controller, when the coordinates are all 0, so the result does not show whether a
// machine is connected.
bool TControllerTrioMotion::GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv) {
    if (TrioController == nullptr || ShuttingDown) {
        x = y = z = iv = 0;
        return true;
    }
    trioControlThread->canMove = false;
    x = trioControlThread->posX;
    y = trioControlThread->posY;
    z = trioControlThread->posZ;
    iv = FFourthAxis ? trioControlThread->posIV.load() : 0;
    trioControlThread->canMove = true;
    return true;
}

// With the emergency stop active the move is dropped without an idle report, so the core is not
// asked to go on. After Stop it is dropped too, but idle is reported.
void TControllerTrioMotion::Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t, bool) {
    if (!EStopFlag) return;
    if (stopped) {
        IdleNotify(this, true);
        return;
    }
    iv = GetRotaryCommand(iv);
    // Holds the program back while the thread's own queue is too long. This costs no exchange with
    // the controller, so it is done for each move.
    WaitUntil([&] { return trioControlThread->QueueLength() <= 4 * MAXMOVEHEAP; }, BacklogTimeoutMs, true);
    // The controller's backlog is checked once in MAXMOVEHEAP + 1 moves, as it means reading cell
    // 200. The backlog is the moves sent less those counted there.
    if (++linearHeapCheck > MAXMOVEHEAP) {
        linearHeapCheck = 0;
        WaitUntil([&] { return movessent - ReadComms(200) <= 8 * MAXMOVEHEAP; }, BacklogTimeoutMs, true);
    }
    // Both waits run messages, so Stop or a lost link may have come in since the first test.
    if (stopped || FLinkLost) return;
    // Turbo mode queues the move and reports idle at once, so that moves can follow each other
    // without a halt. Otherwise a move to the present position is skipped, and a real one is
    // waited for.
    if (TurboMode) {
        LinearQuick(x, y, z, iv, false);
        AddDebug("Adding next move immediately");
    } else if (NotAtSamePosition(x, y, z, iv)) {
        LinearQuick(x, y, z, iv, false);
        WaitForEndOfMove();
    }
    IdleNotify(this, true);
}

void TControllerTrioMotion::LinearQuick(int32_t x, int32_t y, int32_t z, int32_t iv, bool rapid) {
    // Counted before it is queued, so Idle cannot find the controller level with movessent while
    // this move is still on its way.
    ++movessent;
    AxesPositions[0] = x, AxesPositions[1] = y, AxesPositions[2] = z;
    if (FFourthAxis) AxesPositions[3] = iv;
    MoveJustSent = true;
    const int32_t fourth = FFourthAxis ? iv : 0;
    if (rapid)
        trioControlThread->addRapidMove(x, y, z, fourth);
    else
        trioControlThread->addMove(x, y, z, fourth);
    AddDebug("Moving to X:" + std::to_string(x) + " Y:" + std::to_string(y) + " Z:" + std::to_string(z));
}

// A difference of one unit counts as the same place: with the axis at 1000, a target of 1001 is no
// move and 1002 is one.
bool TControllerTrioMotion::NotAtSamePosition(int32_t x, int32_t y, int32_t z, int32_t iv) {
    AddDebug("Check NotAtSamePos #1");
    int32_t cx = 0, cy = 0, cz = 0, civ = 0;
    GetPos(cx, cy, cz, civ);
    const bool differs = std::abs(x - cx) > 1 || std::abs(y - cy) > 1 || std::abs(z - cz) > 1 ||
                         (FFourthAxis && std::abs(iv - civ) > 1);
    AddDebug(differs ? "NotAtSamePos is TRUE" : "NotAtSamePos is FALSE");
    return differs;
}

void TControllerTrioMotion::TurboOn(bool Yes) {
    TurboMode = Yes;
    if (!Yes) {
        // Leaving turbo mode waits for the moves already queued. Setting MoveJustSent gives the
        // last of them time to show as motion before idle is believed.
        MoveJustSent = true;
        WaitForEndOfMove();
    }
}

// Sends an absolute target straight to the control, past the move queue and without waiting. The
// jog speeds are set only when Safe allows it.
void TControllerTrioMotion::LinearJog(int32_t axis, int32_t Value) {
    if (machineData == nullptr) return;
    const int32_t a = RealAxis(axis);
    const TFeed& f = machineData->Feed;
    const bool safe = Safe();
    WithControl([&](dev::ITrioPC& c) {
        if (!c.Base({a})) return false;
        if (safe) c.SetVariable("FORCE_SPEED", currentFeed), c.SetVariable("ENDMOVE_SPEED", currentFeed);
        c.SetVariable("ACCEL", f.AccelJog * f.MMPerStepX);
        c.SetVariable("DECEL", f.AccelJog * f.MMPerStepX);
        return c.MoveAbsSP(Value);
    });
    MoveJustSent = true;
    WriteComms(114, 1);
}

void TControllerTrioMotion::StopJog() {
    if (machineData == nullptr) return;
    const TFeed& f = machineData->Feed;
    // A released jog key must stop the axis: without the cancel it would run on to its target.
    WithControl([&](dev::ITrioPC& c) {
        // Results are ignored inside the loop, so trouble with one axis does not keep the others
        // from being cancelled.
        for (int32_t a : {0, 1, 2}) {
            c.Base({a});
            c.Cancel(2);
            c.SetVariable("ACCEL", f.AccelProgram * f.MMPerStepX);
            c.SetVariable("DECEL", f.AccelProgram * f.MMPerStepX);
        }
        return c.Base({0});
    });
}

// A zero offset sends nothing but still reports idle, since the core would otherwise wait for an
// end that never comes.
void TControllerTrioMotion::MoveRel(int32_t axisNo, int32_t Offset) {
    MoveJustSent = true;
    if (Offset != 0) {
        const int32_t a = RealAxis(axisNo);
        WithControl([&](dev::ITrioPC& c) { return c.Base({a}) && c.MoveRelSP(Offset); });
        WaitForEndOfMove();
    } else {
        MoveJustSent = false;
    }
    IdleNotify(this, true);
}

void TControllerTrioMotion::Stop() {
    // Set first, so that a Linear or Rapid called from now on queues nothing and a Linear held in
    // one of its waits gives up. The queue is emptied next, before the axes are stopped, so that
    // its moves do not follow the stop.
    stopped = true;
    trioControlThread->purgeMoves();
    WithControl([&](dev::ITrioPC& c) {
        c.RapidStop();
        c.Run("STOPALLAXES");
        c.Base({0, 1, 2});
        c.Cancel(2);
        c.Base({1});
        c.Cancel(2);
        c.Base({2});
        c.Cancel(2);
        if (FFourthAxis) c.Base({3}), c.Cancel(2);
        return true;
    });
    AddDebug("STOP");
    // Both counts go back to 0 together, as Idle compares them. Cell 200 is cleared again after
    // the wait, in case the controller counted a move while stopping.
    movessent = 0;
    WriteComms(200, 0);
    WaitForEndOfMove();
    WriteComms(200, 0);
}

void TControllerTrioMotion::Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t, bool) {
    if (!EStopFlag) return;
    iv = GetRotaryCommand(iv);
    if (stopped) {
        IdleNotify(this, true);
        return;
    }
    auto queue = [&] {
        // A rapid to Z 0 lifts first and travels afterwards. From 10, 20, -5 to 50, 60, 0 it
        // queues 10, 20, 0 and then 50, 60, 0, and LinearQuick counts both.
        if (z == 0) {
            int32_t cx = 0, cy = 0, cz = 0, civ = 0;
            GetPos(cx, cy, cz, civ);
            LinearQuick(cx, cy, 0, iv, true);
        }
        LinearQuick(x, y, z, iv, true);
    };
    if (TurboMode) {
        queue();
        AddDebug("Adding next move immediately");
    } else if (NotAtSamePosition(x, y, z, iv)) {
        // The rapid is reported once it has ended, so that the next position check reads where it stopped.
        queue();
        WaitForEndOfMove();
    }
    IdleNotify(this, true);
}

void TControllerTrioMotion::Arc(int32_t x, int32_t y, int32_t z, int32_t i, int32_t j, int32_t k, int32_t,
                                double angle, bool, int32_t plane, int32_t) {
    if (stopped) {
        IdleNotify(this, true);
        return;
    }
    // A positive angle gives direction 1, while zero or a negative angle gives 0. Planes 17, 18
    // and 19 are the G-code planes XY, XZ and YZ; just the two coordinates of the plane are passed
    // on.
    const int32_t direction = angle > 0 ? 1 : 0;
    ++movessent;
    if (plane == 17) ArcQuickXY(x, y, i, j, direction);
    if (plane == 18) ArcQuickXZ(x, z, i, k, direction);
    if (plane == 19) ArcQuickYZ(y, z, j, k, direction);
    if (!TurboMode) MoveJustSent = true;
    IdleNotify(this, true);
}

void TControllerTrioMotion::ArcQuickXY(int32_t end1, int32_t end2, int32_t centre1, int32_t centre2,
                                       int32_t direction) {
    trioControlThread->addArc(end1, end2, centre1, centre2, direction, axXY);
}

void TControllerTrioMotion::ArcQuickXZ(int32_t end1, int32_t end2, int32_t centre1, int32_t centre2,
                                       int32_t direction) {
    trioControlThread->addArc(end1, end2, centre1, centre2, direction, axXZ);
}

void TControllerTrioMotion::ArcQuickYZ(int32_t end1, int32_t end2, int32_t centre1, int32_t centre2,
                                       int32_t direction) {
    trioControlThread->addArc(end1, end2, centre1, centre2, direction, axYZ);
}

void TControllerTrioMotion::IdleNotify(void*, bool) {
    if (paused) return;
    AddDebug("IDLE NOTIFY");
    // Posted, not called, so the moving method returns before the core handles the message and
    // sends its next move.
    vcl::PostMessage(ownerHandle, static_cast<vcl::UINT>(WM_IDLE), 0, 0);
}

bool TControllerTrioMotion::AxesAtRest() {
    return WithControl([&](dev::ITrioPC& c) {
        for (int32_t a : {0, 1, 2}) {
            // Starts at 1, so a remaining distance that cannot be read counts as motion. A failed
            // call likewise means not at rest.
            double left = 1;
            if (!c.Base({a}) || !c.GetVariable("REMAIN", left) || left != 0) return false;
        }
        return c.Base({0});
    });
}

// Not idle while moves wait in the thread's queue or homing holds cell 118 at 0. Beyond that, with
// 10 moves sent, a count of 10 is idle, 8 or 9 is idle only if the axes stand, and 7 is not. A
// count of 0 or 1 does not qualify for that allowance.
bool TControllerTrioMotion::Idle() {
    if (!trioControlThread) return true;
    if (trioControlThread->QueueLength() > 0 || ReadComms(118) == 0) return false;
    const double c = ReadComms(200);
    if (c >= movessent) return true;
    // Two moves may still be outstanding only while the axes stand: otherwise an M code or a dwell
    // would act in the middle of the cut.
    return c > 1 && c >= movessent - 2 && AxesAtRest();
}

void TControllerTrioMotion::WaitForEndOfMove() {
    // With the controller program not started or the host signed off, no end of move would ever be
    // reported, so there is nothing to wait for.
    if (!(ReadComms(100) >= 7 && ReadComms(119) != 0)) {
        MoveJustSent = false;
        return;
    }
    WriteComms(115, 1);
    const uint64_t start = vcl::GetTickCount64();
    bool stillIdle = true;
    WaitUntil(
        [&] {
            // There are three ways out: the machine was seen busy and is idle again; no move had
            // just been sent and it is idle; or a move was just sent but the machine has looked
            // idle for over 100 ms, as when the move ended between two looks. Without the last, a
            // very short move would hold the wait until its timeout.
            const bool idle = Idle();
            if (!idle) stillIdle = false;
            if (!stillIdle && idle) return true;
            if (!MoveJustSent && idle) return true;
            return MoveJustSent && stillIdle && vcl::GetTickCount64() - start > 100;
        },
        EndOfMoveTimeoutMs, true);
    MoveJustSent = false;
}

uint16_t TControllerTrioMotion::GetInputBank(int32_t Bank) {
    int32_t bits = 0;
    if (!WithControl([&](dev::ITrioPC& c) { return c.In(1, 3, bits); })) return static_cast<uint16_t>(Bank);
    uint16_t result = 0;
    // Inputs are reported inverted: a low input sets its bit. If inputs 1 and 3 are on and input 2
    // is off, bits is 5 and the result is 8192.
    if ((bits & 1) == 0) result |= 4096;
    if ((bits & 2) == 0) result |= 8192;
    if ((bits & 4) == 0) result |= 16384;
    return result;
}

// Stores the settings and hands both axes and distances to the controller in cells 61 to 64; no
// motion is started here.
void TControllerTrioMotion::SetupCapture(const std::string& FileName, int16_t Axis1, int32_t Distance1,
                                         int16_t Axis2, int32_t Distance2) {
    FCaptureFile = FileName;
    FAxis1 = Axis1, FDistance1 = Distance1, FAxis2 = Axis2, FDistance2 = Distance2;
    WriteComms(61, Axis1);
    WriteComms(62, Distance1);
    WriteComms(63, Axis2);
    WriteComms(64, Distance2);
}

// The controller puts the number of a changed cell into cell 108. That cell is read and its flag
// updated, and then 108 is cleared to free it for the next change. The timer is off meanwhile, and
// FInEventCheck keeps a nested call out.
void TControllerTrioMotion::eventCheck(void*) {
    if (FInEventCheck || TrioController == nullptr || ShuttingDown) return;
    FInEventCheck = true;
    eventTimer->SetEnabled(false);
    const int32_t n = static_cast<int32_t>(std::trunc(ReadComms(108)));
    if (n > 0 && n < 256) {
        // The value is cut to its lowest byte, so 300 would arrive as 44 and -1 as 255.
        const uint8_t b =
            static_cast<uint8_t>(static_cast<int64_t>(std::trunc(ReadComms(static_cast<uint8_t>(n)))) & 0xFF);
        switch (n) {
        case 5:
            FeedOverrideLast = b;
            break;
        case 6:
            SpeedOverrideLast = b;
            break;
        case 19:
            SafeFlag = b != 0;
            break;
        case 33:
            MachineProblem = b;
            break;
        case 37:
            // Inverted as in Initialise: 0 in cell 37 allows motion.
            EStopFlag = b == 0;
            break;
        case 73:
            airPressure = b != 0;
            break;
        default:
            break;
        }
    }
    if (n > 0) WriteComms(108, 0);
    // Once the link is lost or the driver is closing, the timer stays off.
    if (!FLinkLost && !ShuttingDown) eventTimer->SetEnabled(true);
    FInEventCheck = false;
}

void TControllerTrioMotion::axPCMessage(void*, const std::string& Message) {
    // Other messages of the control are ignored, and a loss is told once: the thread and the
    // control may both report the same one.
    if (Message != "Cannot open port" || FLinkLost) return;
    // Set before anything is shown, as this flag ends the WaitUntil loops still running and blocks
    // a second report.
    FLinkLost = true;
    MajorError = true;
    eventTimer->SetEnabled(false);
    vcl::PostMessage(ownerHandle, WM_LINKLOST, 0, 0);
    // A link that was up and went is told as lost, with the words of every other line; the form that
    // says the machine could not be connected is for a connection that never came up.
    if (FErrorNotify)
        FErrorNotify(this, 0, "Trio Ethernet", "Connection to the machine lost",
                     "The controller at " + ControllerAddress +
                         " no longer answers: check its Ethernet cable and its power");
    else
        ShowConnectionProblem(true);
}

void RegisterTrioEthernetDriver() {
    RegisterControllerDriver(CONTROLLER_TRIOMOTION, [] { return std::make_unique<TControllerTrioMotion>(); });
}
