/*
 * Runs a simulated controller as the scan machine and lets its capture pulses clock the simulated
 * card. A background thread keeps ticking the model while the caller queues moves and polls. Moves
 * and captures reach the controller as queued targets and numbered comms values.
 */
#include "ScanRig.h"

#include "platform/app/Waits.h"

#include <chrono>
#include <cmath>

namespace cvtest {

ModelScanMachine::ModelScanMachine(TScanFamily Family) : Kind(Family) {
    Model.SetRapidFeed(200000);
    Model.SetCommandLatency(18, 20);
    ConnectCard(true);
    FTicker = std::thread([this] {
        while (FRun) {
            Model.Tick();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
}

// The thread is joined before the sink is cleared, so the ticker cannot call into the rig while
// its members are being destroyed.
ModelScanMachine::~ModelScanMachine() {
    FRun = false;
    FTicker.join();
    Model.SetCaptureSink({});
}

void ModelScanMachine::ConnectCard(bool On) {
    if (On)
        Model.SetCaptureSink([this](const std::array<double, 4>& at) { Card.Pulse(at); });
    else
        Model.SetCaptureSink({});
}

TScanPos ModelScanMachine::GetPosOnly() {
    const auto p = Model.Position();
    return {p[0], p[1], p[2], p[3]};
}

void ModelScanMachine::SetFeed(int32_t CountsPerSecond) {
    Model.SetFeed(CountsPerSecond);
}

// Returns false on Escape or a stop, but both are looked at only while the machine is still busy.
bool ModelScanMachine::WaitMoveFinished() {
    vcl::Delay(50);
    while (!Idle()) {
        if (vcl::EscapeDown() || Model.StopFlag()) return false;
        vcl::Delay(10);
    }
    return true;
}

void ModelScanMachine::Move(double X, double Y, double Z, double IV, bool Rapid) {
    peers::TModelMove m;
    // The negative way to |IV| ends at the same angle here.
    m.Target = {int32_t(std::lround(X)), int32_t(std::lround(Y)), int32_t(std::lround(Z)),
                int32_t(std::lround(std::fabs(IV)))};
    m.Rapid = Rapid;
    Model.QueueMove(m);
}

void ModelScanMachine::Linear(double X, double Y, double Z, double IV, int32_t, bool) {
    Move(X, Y, Z, IV, false);
}
void ModelScanMachine::Rapid(double X, double Y, double Z, double IV, int32_t, bool) {
    Move(X, Y, Z, IV, true);
}

void ModelScanMachine::SetupCapture(const std::string&, int16_t Axis1, int32_t Distance1, int16_t Axis2,
                                    int32_t Distance2) {
    WriteComms(61, Axis1);
    WriteComms(62, Distance1);
    WriteComms(63, Axis2);
    WriteComms(64, Distance2);
}

// The value is written before the command number goes to index 1, so it is in place when the
// command is seen. WriteComms(17, 5) writes 5 to index 17, then 17 to index 1; index 61 gets just
// the one write.
void ModelScanMachine::WriteComms(int32_t Index, double Value) {
    Model.WriteComms(Index, Value);
    for (int command : {7, 17, 18, 20, 36, 72})
        if (Index == command) Model.WriteComms(1, Index);
}

} // namespace cvtest
