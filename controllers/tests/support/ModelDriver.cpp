/*
 * Carries moves and comms between the user-interface side and a simulated controller, recording
 * what was asked on the way. Linear, Rapid, Arc and LinearJog put moves in FOutbox, and a protocol
 * thread started by Initialise feeds them to the model in order. Feed changes, comms writes,
 * homing and relative moves go straight to the model instead. Each round of the thread then posts
 * pending and idle messages to the owner and runs event callbacks through Synchronize. FOutbox and
 * FWasIdle are shared by both threads and are touched only under FLock.
 */
#include "ModelDriver.h"

#include "controllers/ControllerDrivers.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Messages.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace cvtest {

class ModelDriver::TProtocolThread : public vcl::TThread {
public:
    explicit TProtocolThread(ModelDriver& Driver) : TThread(true), FDriver(Driver) {}
    ~TProtocolThread() override {
        // A thread that was created but never resumed would never end by itself, so it is resumed
        // after Terminate to let WaitFor return.
        Terminate();
        Resume();
        WaitFor();
    }
    using TThread::Synchronize;

protected:
    void Execute() override {
        while (!SafePoint()) {
            FDriver.ProtocolRound(*this);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    ModelDriver& FDriver;
};

ModelDriver::ModelDriver(peers::ControllerModel& Model, TControllerFamily Family)
    : Model(Model), Family(Family) {
    Last = this;
}

ModelDriver::~ModelDriver() {
    // The thread must end before the members go: FOutbox and FLock are declared after FThread, so
    // they would be destroyed first while a round could still be using them.
    StopThread();
    // A newer driver may already have taken Last, and destroying the older one must not clear it.
    if (Last == this) Last = nullptr;
}

void ModelDriver::Install(int32_t Row, peers::ControllerModel& Model, TControllerFamily Family) {
    // The factory holds Model by reference, so the model must live until the row is uninstalled
    // and every driver made from it is gone.
    RegisterControllerDriver(Row, [&Model, Family] { return std::make_unique<ModelDriver>(Model, Family); });
}

void ModelDriver::Uninstall(int32_t Row) {
    RegisterControllerDriver(Row, nullptr);
}

void ModelDriver::ShowDebugScreen(bool Show) {
    ShowDebugAsked = true;
    TBasicController::ShowDebugScreen(Show);
}

bool ModelDriver::Initialise(int32_t cp, int32_t br, int32_t stopbits, bool hhs) {
    // A silent controller fails here, before any thread exists.
    if (Model.Silent()) return false;
    TBasicController::Initialise(cp, br, stopbits, hhs);
    GetMachineDetails(&Model, MachID, MachSNO);
    // The newer Mint controls report the counts multiplier of the machine.
    if (Family == TControllerFamily::MintActiveX912 && machineData != nullptr) {
        const double multiplier = ReadComms(clCountsMultiplier);
        // A multiplier outside 1 to 20 is ignored and the machine definition keeps the value it
        // had.
        if (multiplier >= 1 && multiplier <= 20) machineData->Feed.MMPerStepMul = multiplier;
    }
    FThread = std::make_unique<TProtocolThread>(*this);
    FThread->SetPriority(vcl::tpHigher);
    FThread->Resume();
    return true;
}

void ModelDriver::DeInitialise(int32_t, int32_t) {
    StopThread();
}

void ModelDriver::StopThread() {
    FThread.reset();
}

void ModelDriver::SetFeed(int32_t f) {
    currentFeed = f;
    Feeds.push_back(f);
    Model.SetFeed(f);
}

void ModelDriver::WriteComms(uint8_t Index, double Value) {
    if (Family == TControllerFamily::TrioRS232) return;
    Writes.emplace_back(Index, Value);
    Model.WriteComms(Index, Value);
    // Writing to a command location also writes its number to clCommand. The value goes first, so
    // it is in place when the command arrives; Writes gains two entries for the one call.
    if (IsCommandLocation(Family, Index)) {
        Writes.emplace_back(clCommand, Index);
        Model.WriteComms(clCommand, Index);
    }
}

double ModelDriver::ReadComms(uint8_t index) {
    if (Family == TControllerFamily::TrioRS232) return 0;
    if (Family == TControllerFamily::Nexor && index == clCommand) return 0;
    // A read brings the controller up to the program clock first, so what the link sees at a given
    // program time does not depend on when the protocol thread last ran.
    Model.Tick();
    return Model.Comms(index);
}

bool ModelDriver::GetStopFlag() {
    return Model.EStop() || Model.StopFlag();
}

bool ModelDriver::Safe() {
    return Model.Comms(clGuardClosed) != 0;
}

void ModelDriver::Home(int32_t axisNo, int32_t homeType) {
    Homes.emplace_back(axisNo, homeType);
    Model.Home(axisNo);
}

bool ModelDriver::GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t& iv) {
    const auto p = Model.Position();
    // Positions round to the nearest count with halves away from zero, so 10.5 gives 11 and -10.5
    // gives -11. The outputs are filled in even when the result is false.
    x = static_cast<int32_t>(std::lround(p[0]));
    y = static_cast<int32_t>(std::lround(p[1]));
    z = static_cast<int32_t>(std::lround(p[2]));
    iv = static_cast<int32_t>(std::lround(p[3]));
    return !Model.LinkLost() && !Model.Silent();
}

void ModelDriver::Queue(const peers::TModelMove& Move) {
    Moves.push_back(Move);
    MoveTimes.push_back(vcl::GetTickCount64());
    FLock.BeginWrite();
    FOutbox.push_back(Move);
    // Cleared under the same lock as the push, so a move that is taken and finished within one
    // round still counts as a change to idle and gets its WM_IDLE.
    FWasIdle = false;
    FLock.EndWrite();
}

void ModelDriver::Linear(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) {
    Contouring = CanContourIt;
    Queue({{x, y, z, FFourthAxis ? GetRotaryCommand(iv) : iv}, false, MoveID, -1, CanContourIt});
}

void ModelDriver::Rapid(int32_t x, int32_t y, int32_t z, int32_t iv, int32_t MoveID, bool CanContourIt) {
    Contouring = CanContourIt;
    Queue({{x, y, z, FFourthAxis ? GetRotaryCommand(iv) : iv}, true, MoveID, -1, CanContourIt});
}

void ModelDriver::Arc(int32_t x, int32_t y, int32_t z, int32_t, int32_t, int32_t, int32_t arcRadius,
                      double arcAngle, bool CanContour, int32_t, int32_t MoveID) {
    Contouring = CanContour;
    ArcAngles.push_back(arcAngle);
    const auto p = Model.Position();
    peers::TModelMove move{{x, y, z, static_cast<int32_t>(std::lround(p[3]))}, false, MoveID, -1, CanContour};
    // The path length is the angle in radians times the radius: -90 degrees at radius 1000 gives
    // about 1571. The fourth axis is held at its present position.
    move.Length = std::fabs(arcAngle) * std::fabs(static_cast<double>(arcRadius)) * 3.14159265358979 / 180.0;
    Queue(move);
}

void ModelDriver::LinearJog(int32_t axis, int32_t Value) {
    const auto p = Model.Position();
    peers::TModelMove move{{static_cast<int32_t>(std::lround(p[0])), static_cast<int32_t>(std::lround(p[1])),
                            static_cast<int32_t>(std::lround(p[2])), static_cast<int32_t>(std::lround(p[3]))},
                           false,
                           -1};
    // Axis 13 is the fourth entry of the target. Value is an absolute target for that axis, while
    // the others stay at their present position.
    const int index = axis == 13 ? 3 : axis;
    if (index >= 0 && index < 4) move.Target[static_cast<size_t>(index)] = Value;
    Queue(move);
}

void ModelDriver::MoveRel(int32_t axisNo, int32_t Offset) {
    Model.MoveRel(axisNo, Offset);
}

void ModelDriver::Stop() {
    ++Stops;
    FLock.BeginWrite();
    // The outbox is emptied before the model stops; otherwise the protocol thread could hand over
    // a waiting move after the stop.
    FOutbox.clear();
    FLock.EndWrite();
    Model.Stop();
}

bool ModelDriver::Idle() {
    FLock.BeginRead();
    // A move still in the outbox is unknown to the model, so the model alone could report idle too
    // early.
    const bool waiting = !FOutbox.empty();
    FLock.EndRead();
    return !waiting && Model.Idle();
}

void ModelDriver::ProtocolRound(TProtocolThread& Thread) {
    Model.Tick();
    if (Model.LinkLost()) {
        if (!FLostPosted) vcl::PostMessage(ownerHandle, static_cast<vcl::UINT>(WM_CLOSEMACHINE));
        // The loss is posted once per driver. Later rounds return here and hand over no more
        // moves.
        FLostPosted = true;
        return;
    }
    int accepted = 0;
    bool refused = false;
    FLock.BeginWrite();
    // A move the model does not take stays at the front and is tried again next round, which keeps
    // the order.
    while (!FOutbox.empty() && Model.QueueMove(FOutbox.front())) {
        FOutbox.pop_front();
        ++accepted;
    }
    if (!FOutbox.empty() && Model.RefusesMoves()) {
        // A refusal drops all waiting moves but raises a single error.
        FOutbox.clear();
        refused = true;
    }
    const bool idle = FOutbox.empty() && Model.Idle();
    const bool becameIdle = idle && !FWasIdle;
    FWasIdle = idle;
    FLock.EndWrite();

    // Messages and Synchronize calls come after the lock is released: Synchronize waits for the
    // user-interface thread, which may itself be waiting for the lock in Queue or Stop.
    for (int i = 0; i < accepted; ++i)
        vcl::PostMessage(ownerHandle, static_cast<vcl::UINT>(WM_PENDING));
    if (becameIdle) vcl::PostMessage(ownerHandle, static_cast<vcl::UINT>(WM_IDLE));
    if (refused)
        Thread.Synchronize([this] {
            if (FErrorNotify)
                FErrorNotify(this, -1, "Controller Error", "Move refused by the controller", "");
        });
    for (int location : Model.TakeChanged()) {
        Thread.Synchronize([this, location] {
            const double value = Model.Comms(location);
            switch (location) {
            case clEStop:
                if (FOnEstopChanged) FOnEstopChanged(this);
                break;
            case clStatusBits:
                MachineProblem = static_cast<uint8_t>(value);
                break;
            case clTCRemoved:
                FTCRemoved = value != 0;
                if (fATCChanged) fATCChanged(this);
                break;
            case clProbePosition:
                FProbePos = value;
                break;
            default:
                break;
            }
        });
    }
}

} // namespace cvtest
