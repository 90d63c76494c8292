#include "control/DummyLinkMill.h"

#include <algorithm>
#include <cmath>

#include "core/Read_Machinedata_file.h"
#include "core/convert.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"

namespace {

// Below this distance (counts) an axis counts as arrived and takes its target exactly.
constexpr double ArrivalTolerance = 1.0;

int32_t RoundToInt(double value) {
    return static_cast<int32_t>(vcl::Round(value));
}

double& AxisOf(TXYZPos& pos, int axis) {
    return axis == axis_X ? pos.X : axis == axis_Y ? pos.Y : pos.Z;
}

double& AxisOf(TXYZ_Data& pos, int axis) {
    return axis == axis_X ? pos.X : axis == axis_Y ? pos.Y : pos.Z;
}

} // namespace

TDummyLinkMill::TDummyLinkMill(void* AOwner) : TBasicMachine(AOwner) {
    isReal = false; // arcs reach this link as straight moves to their end point
    FInPosition = true;
    InterpTimer = std::make_unique<vcl::TTimer>(this);
    InterpTimer->SetInterval(InterpolationInterval);
    InterpTimer->OnTimer = [this](void* Sender) { OnInterpTimer(Sender); };
    InterpTimer->SetEnabled(true);
}

TDummyLinkMill::~TDummyLinkMill() {
    FDestroying = true;
    InterpTimer->SetEnabled(false);
    InterpTimer.reset();
}

bool TDummyLinkMill::Initialise() {
    const bool done = TBasicMachine::Initialise();
    VRMFO = 100;
    ApplyOverride();
    return done;
}

// ---- Block words ---------------------------------------------------------------------------------

void TDummyLinkMill::DoSCode(TControl_data& data) {
    // A block without an S word leaves the spindle alone.
    if (data.S != NotGivenWord) SetSpeed(data.S);
}

void TDummyLinkMill::DoFCode(TControl_data& data) {
    // Other blocks keep the programmed feed the base has already set.
    if (data.G == fnc_fastTraverse || data.G == fnc_gotoReference) SetFeed(RapidFeed());
}

void TDummyLinkMill::DoTCode(TControl_data& data) {
    FLastTCode = data.T;
}

void TDummyLinkMill::DoLinear(int32_t X, int32_t Y, int32_t Z, int32_t, int32_t) {
    WasMoving = true;
    DummyLinear(X, Y, Z);
}

void TDummyLinkMill::DoRapid(int32_t X, int32_t Y, int32_t Z, int32_t IV, int32_t LineNumber) {
    DoLinear(X, Y, Z, IV, LineNumber);
}

void TDummyLinkMill::DoReference(int32_t X, int32_t Y, int32_t Z, int32_t) {
    SetFeed(RapidFeed());
    WasMoving = true;
    DummyLinear(X, Y, Z);
}

// ---- Feed, overrides and tools -------------------------------------------------------------------

void TDummyLinkMill::SetFeed(int32_t f) {
    TBasicMachine::SetFeed(std::max(f, MinimumFeed));
    ApplyOverride();
}

void TDummyLinkMill::SetMFO(int32_t newMFO) {
    TBasicMachine::SetMFO(newMFO);
    // An override of 0 is a feed hold: the motion waits until the override rises again.
    VRMFO = feedOverride;
    ApplyOverride();
}

void TDummyLinkMill::ApplyOverride() {
    DummyFeed = static_cast<long double>(FFeed) * VRMFO / 100;
}

void TDummyLinkMill::SetTool(int32_t t) {
    ActivateTool(t);
}

int32_t TDummyLinkMill::RapidFeed() const {
    if (machineData == nullptr) return FFeed;
    const TFeed& f = machineData->Feed;
    return RoundToInt(f.Maximum_Rate_Z < f.Maximum_Rate_X ? f.Maximum_Rate_Z : f.Maximum_Rate_X);
}

double TDummyLinkMill::CountsPerMillimetre(int axis) const {
    if (machineData == nullptr) return 0;
    const TFeed& f = machineData->Feed;
    switch (axis) {
    case axis_X:
        return f.MMPerStepMul * f.MMPerStepX * f.MotorDirX;
    case axis_Y:
        return f.MMPerStepMul * f.MMPerStepY * f.MotorDirY;
    default:
        return f.MMPerStepMul * f.MMPerStepZ * f.MotorDirZ;
    }
}

// ---- State the owner and the status poll read ----------------------------------------------------

bool TDummyLinkMill::GetInPosition() {
    return FInPosition;
}

bool TDummyLinkMill::WaitMoveFinished() {
    vcl::ClearEscape();
    while (!FInPosition && !StopPressed && !vcl::CheckForEscape())
        vcl::DelayKeepCursor(1);
    return FInPosition;
}

bool TDummyLinkMill::Ready() {
    return FInPosition;
}

bool TDummyLinkMill::Safe() {
    return true;
}

void TDummyLinkMill::Get_Pos(TXYZ_Data& result) {
    PositionRecord.X = CurrentPos.X;
    PositionRecord.Y = CurrentPos.Y;
    PositionRecord.Z = CurrentPos.Z;
    PositionRecord.eStop = false;
    PositionRecord.Safe = true;
    result = PositionRecord;
}

void TDummyLinkMill::GetPosOnly(TXYZPos& pos) {
    pos = CurrentPos;
}

void TDummyLinkMill::About(std::string& text) {
    text = "Dummy Link Milling";
}

// ---- Running and stopping ------------------------------------------------------------------------

void TDummyLinkMill::Execute() {
    TXYZPos pos;
    GetPosOnly(pos);
    if (FConvert != nullptr) {
        FConvert->FromMachineUnitsQuick(pos);
        LastXMC = pos.X;
        LastYMC = pos.Y;
        LastZMC = pos.Z;
    }
    TBasicMachine::Execute();
}

void TDummyLinkMill::Stop() {
    TBasicMachine::Stop();
    TargetPos = CurrentPos;
    WasMoving = false;
}

void TDummyLinkMill::IdleNotify(void*, int32_t) {
    // A move that ends while paused is not reported: Execute asks for the next block at the restart.
    if (FCycleState != csPaused) CallTheNextBlock();
}

// ---- Homing and jogging --------------------------------------------------------------------------

void TDummyLinkMill::Home(int32_t Axis) {
    if (machineData == nullptr || FConvert == nullptr) return;
    const THome& home = machineData->Home;
    SetFeed(RoundToInt(home.Feed));
    TXYZPos homeCounts{home.X, home.Y, home.Z, home.IV};
    FConvert->ToMachineUnitsQuick(homeCounts);
    const double notGiven = NotGivenCount;
    const bool x = Axis == axis_X || Axis == axis_XY, y = Axis == axis_Y || Axis == axis_XY,
               z = Axis == axis_Z;
    DummyLinear(x ? homeCounts.X : notGiven, y ? homeCounts.Y : notGiven, z ? homeCounts.Z : notGiven);
}

bool TDummyLinkMill::Jog(int32_t axis, int32_t feed, bool direction) {
    if (currentMode != modeJog) return false;
    SetFeed(feed);
    TXYZ_Data machPos, converted;
    NeedPos(this, machPos, converted);
    if (axis == axis_X || axis == axis_Y || axis == axis_Z)
        AxisOf(machPos, axis) = GetLimits(axis, direction, false);
    // The jog runs towards the travel end until the owner's jog stop calls Stop.
    DummyLinear(machPos.X, machPos.Y, machPos.Z);
    return true;
}

void TDummyLinkMill::Jog_step(int32_t axis, int32_t feed, double step) {
    SetFeed(feed);
    TXYZ_Data machPos, converted;
    NeedPos(this, machPos, converted);
    if (axis == axis_X || axis == axis_Y || axis == axis_Z)
        AxisOf(machPos, axis) += step * CountsPerMillimetre(axis);
    for (int a : {axis_X, axis_Y, axis_Z}) {
        // A reversed motor turns the travel ends round in counts.
        const double minusEnd = GetLimits(a, false, false), plusEnd = GetLimits(a, true, false);
        AxisOf(machPos, a) =
            std::clamp(AxisOf(machPos, a), std::min(minusEnd, plusEnd), std::max(minusEnd, plusEnd));
    }
    StillJogging = false;
    FStepJogging = true;
    DummyLinear(machPos.X, machPos.Y, machPos.Z);
}

// ---- Interpolation -------------------------------------------------------------------------------

void TDummyLinkMill::DummyLinear(double X, double Y, double Z) {
    if (X != NotGivenCount) TargetPos.X = X;
    if (Y != NotGivenCount) TargetPos.Y = Y;
    if (Z != NotGivenCount) TargetPos.Z = Z;
    FInPosition = false;
    InterpTimer->SetEnabled(false);
    Interpolate(false);
}

void TDummyLinkMill::OnInterpTimer(void*) {
    Interpolate(true);
}

void TDummyLinkMill::Interpolate(bool MayReport) {
    InterpTimer->SetEnabled(false);
    std::array<double, 3> toGo{};
    double length = 0;
    for (int a : {axis_X, axis_Y, axis_Z}) {
        toGo[a] = AxisOf(TargetPos, a) - AxisOf(CurrentPos, a);
        Vector[a] = static_cast<float>(toGo[a]);
        length += toGo[a] * toGo[a];
    }
    length = std::sqrt(length);
    VectorLen = static_cast<float>(length);

    if (length <= 0) {
        FInPosition = true;
    } else {
        // Each tick moves the distance the feed covers in one second, so that a program runs through
        // in a tenth of its machining time.
        const double countsPerMinute =
            static_cast<double>(DummyFeed) *
            (machineData ? machineData->Feed.MMPerStepF * machineData->Feed.MMPerStepMul : 0);
        const double perTick = countsPerMinute / 60.0;
        std::array<double, 3> steps{};
        bool arrived = true;
        for (int a : {axis_X, axis_Y, axis_Z}) {
            double step = toGo[a] == 0 ? 0 : perTick * toGo[a] / length;
            if (std::fabs(step) > std::fabs(toGo[a])) step = toGo[a];
            if (std::fabs(toGo[a]) < ArrivalTolerance) {
                AxisOf(CurrentPos, a) = AxisOf(TargetPos, a);
                step = 0;
            } else {
                // Still short of the target: under a feed hold the step is 0 but the move goes on.
                arrived = false;
            }
            steps[a] = step;
            VectorSegment[a] = static_cast<float>(step);
        }
        FInPosition = arrived;
        for (int a : {axis_X, axis_Y, axis_Z})
            AxisOf(CurrentPos, a) += steps[a];
    }
    InterpTimer->SetEnabled(true);

    if (MayReport && FStepJogging && FInPosition) {
        FStepJogging = false;
        NotifyChange(cGoneIdle, 1);
    }
    // A move that is already there reports inside the call that commanded it; the core holds such a
    // report until its hand-out of the block has ended.
    if (WasMoving && FInPosition) {
        WasMoving = false;
        // The owner may start the next move, or free this link, from here: nothing follows.
        IdleNotify(this, 1);
    }
}
