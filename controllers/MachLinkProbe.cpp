// TMachLink's tool-length probing: Z home, over the probe, then down at the probing feed until the
// controller latches the probe's trigger or the Z travel ends.
#include "controllers/BasicController.h"
#include "controllers/CommsLocations.h"
#include "controllers/MachLink.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kProbeArmed = 2, kProbeDisarmed = 3;
// How long after the probing move the latch may still be on its way from the controller.
constexpr uint32_t kLatchGrace = 250;

int32_t RoundCount(double value) {
    return static_cast<int32_t>(std::lround(value));
}

} // namespace

void TMachLink::ProbeToolLength() {
    TBasicMachine::ProbeToolLength();
    if (!controller || machineData == nullptr) return;
    TBusy busy(*this);
    vcl::ClearEscape(); // a press from before the probing does not cancel it
    // The probing's moves are the link's own: their completion posts no block.
    DoingMyOwnMoves = true;
    struct TOwnMoves {
        bool& Flag;
        ~TOwnMoves() { Flag = false; }
    } ownMoves{DoingMyOwnMoves};
    DisableControlPanel();
    ProbedPos = 0;
    const TFeed& feed = machineData->Feed;
    const double zScale = feed.MMPerStepZ * feed.MMPerStepMul;

    SetFeed(RoundCount(feed.Maximum_Rate_Z));
    controller->SendZHome();
    WaitMoveFinished();
    GetCurrentPos();
    const int32_t ppx = PositionCounts(TMachineAxis::X, machineData->Probing.Probe_Pos_X);
    const int32_t ppy = PositionCounts(TMachineAxis::Y, machineData->Probing.Probe_Pos_Y);
    const int32_t ppz = PositionCounts(TMachineAxis::Z, machineData->Home.Z);
    const int32_t ppiv = CurrentCounts()[3]; // the fourth axis stays where it is
    canContour = false;
    DoRapid(ppx, ppy, ppz, ppiv, 0);
    SetFeed(RoundCount(machineData->Probing.Probing_Feed));
    if (!WaitMoveFinished()) {
        EnableControlPanel();
        return;
    }

    // Only a latch made during this probing move counts: an earlier one, or a driver's untouched 0,
    // must not read as a found probe.
    controller->FProbePos = std::numeric_limits<double>::quiet_NaN();
    auto latched = [this] { return controller && !std::isnan(controller->FProbePos); };
    controller->WriteComms(clProbeControl, kProbeArmed);
    DoLinear(ppx, ppy, PositionCounts(TMachineAxis::Z, machineData->Machine_Capability.Travel_Z_neg), ppiv,
             0);
    if (!WaitMoveFinished()) {
        if (controller) {
            controller->WriteComms(clProbeControl, kProbeDisarmed);
            if (!latched()) controller->FProbePos = 0;
        }
        vcl::ShowMessage("Probing failed or cancelled");
        EnableControlPanel();
        return;
    }
    if (!latched()) WaitUntil(latched, kLatchGrace);
    controller->WriteComms(clProbeControl, kProbeDisarmed);
    GetCurrentPos();
    if (!latched()) {
        controller->FProbePos = 0;
        vcl::ShowMessage("Probe not found:");
        EnableControlPanel();
        return;
    }
    const double probePos = controller->FProbePos;
    ProbedPos = probePos;
    DoLinear(ppx, ppy, RoundCount(zScale + probePos), ppiv, 0);
    WaitMoveFinished();
    vcl::ShowMessage("Probed OK:" + vcl::FloatToStr(probePos / zScale));
    EnableControlPanel();
}
