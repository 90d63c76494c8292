/*
 * Puts the scanner's machine interface on top of the live link. Positions, move waits and homing
 * go to the link, coordinate conversion goes to the converter, and feed, stop, moves and capture
 * go to the controller. The methods that need the controller fetch it afresh from the link and
 * cope with there being none: commands then do nothing and queries give a fixed answer.
 */
#include "control/ScanMachineLink.h"

#include "controllers/BasicController.h"
#include "controllers/ControllerTRIO.h"
#include "controllers/ControllerTrioMotion.h"
#include "controllers/MachLink.h"
#include "controllers/NextStepModels.h"
#include "core/MachineCmdTypes.h"
#include "core/Read_Machinedata_file.h"
#include "core/convert.h"
#include "platform/devices/MintController.h"

#include <cmath>

namespace {

// Rounds to the nearest whole count, halves away from zero: 2.5 gives 3 and -2.5 gives -3, where a
// bare cast would give 2 and -2. The result must fit in 32 bits.
int32_t Counts(double v) {
    return static_cast<int32_t>(std::lround(v));
}

} // namespace

TLinkScanMachine::TLinkScanMachine(TMachLink& Link, TConvert& Convert, TRead_Machinedata_file& MachData)
    : FLink(Link), FConvert(Convert), FDef(MachData) {}

// The link keeps ownership; the pointer is fetched for one call and not stored.
TBasicController* TLinkScanMachine::Controller() const {
    return FLink.controller.get();
}

TScanFamily TLinkScanMachine::FamilyOf(const TBasicController* Controller) {
    if (Controller == nullptr) return TScanFamily::sfOther;
    if (dynamic_cast<const TControllerNextStep52xx*>(Controller) != nullptr)
        return TScanFamily::sfNextStep52xx;
    if (dynamic_cast<const TControllerNextStep56xx*>(Controller) != nullptr)
        return TScanFamily::sfNextStep56xx;
    if (dynamic_cast<const TControllerTrioMotion*>(Controller) != nullptr ||
        dynamic_cast<const TControllerTRIO*>(Controller) != nullptr)
        return TScanFamily::sfTrio;
    // Asked last, after the known driver types, and only when set, since calling an empty
    // std::function throws.
    if (IsTrioDriver && IsTrioDriver(*Controller)) return TScanFamily::sfTrio;
    return TScanFamily::sfOther;
}

TScanFamily TLinkScanMachine::Family() const {
    return FamilyOf(Controller());
}

// The reference is to the one FData member, so the next call overwrites what an earlier caller
// still holds; copy it to compare old and new values.
const TScanMachineData& TLinkScanMachine::MachData() const {
    // Read each time: the definition may be reloaded while the scanner is open.
    const TFeed& f = FDef.Feed;
    const TMachine_Capability& c = FDef.Machine_Capability;
    FData.StepsPerMMX = f.MMPerStepX;
    FData.StepsPerMMY = f.MMPerStepY;
    FData.StepsPerMMIV = f.MMPerStepIV;
    FData.StepMultiplier = f.MMPerStepMul;
    FData.MaxRateX = f.Maximum_Rate_X;
    FData.XMin = c.Travel_X_neg;
    FData.XMax = c.Travel_X_pos;
    FData.YMin = c.Travel_Y_neg;
    FData.YMax = c.Travel_Y_pos;
    FData.MachineName = FDef.machine;
    return FData;
}

// The converter changes p in place, so the caller's position stays as it was. Array order is X, Y,
// Z, IV.
TScanPos TLinkScanMachine::ToMachine(const TScanPos& Program) const {
    TXYZPos p{Program[0], Program[1], Program[2], Program[3]};
    FConvert.ToMachineCoordsQuick(p);
    return {p.X, p.Y, p.Z, p.IV};
}

TScanPos TLinkScanMachine::ToProgram(const TScanPos& Machine) const {
    TXYZPos p{Machine[0], Machine[1], Machine[2], Machine[3]};
    FConvert.FromMachineCoOrdsQuick(p);
    return {p.X, p.Y, p.Z, p.IV};
}

TScanPos TLinkScanMachine::GetPosOnly() {
    TXYZPos p;
    FLink.GetPosOnly(p);
    return {p.X, p.Y, p.Z, p.IV};
}

void TLinkScanMachine::SetFeed(int32_t CountsPerSecond) {
    if (TBasicController* c = Controller()) c->SetFeed(CountsPerSecond);
}

bool TLinkScanMachine::WaitMoveFinished() {
    return FLink.WaitMoveFinished();
}

bool TLinkScanMachine::HasHomed() const {
    return FLink.HasHomed();
}

// No controller counts as idle, so a loop waiting for idle can end.
bool TLinkScanMachine::Idle() {
    TBasicController* c = Controller();
    return c == nullptr || c->Idle();
}

// No controller reads as stopped, so a caller polling the flag does not carry on without a
// machine.
bool TLinkScanMachine::GetStopFlag() {
    TBasicController* c = Controller();
    return c == nullptr || c->GetStopFlag();
}

void TLinkScanMachine::Stop() {
    if (TBasicController* c = Controller()) c->Stop();
}

void TLinkScanMachine::ReleaseStop() {
    if (TBasicController* c = Controller()) c->ReleaseStop();
}

// The values are rounded but not scaled, so the caller must already give them in controller
// counts.
void TLinkScanMachine::Linear(double X, double Y, double Z, double IV, int32_t MoveNo, bool Contour) {
    if (TBasicController* c = Controller())
        c->Linear(Counts(X), Counts(Y), Counts(Z), Counts(IV), MoveNo, Contour);
}

void TLinkScanMachine::Rapid(double X, double Y, double Z, double IV, int32_t MoveNo, bool Contour) {
    if (TBasicController* c = Controller())
        c->Rapid(Counts(X), Counts(Y), Counts(Z), Counts(IV), MoveNo, Contour);
}

void TLinkScanMachine::SetupCapture(const std::string& FileName, int16_t Axis1, int32_t Distance1,
                                    int16_t Axis2, int32_t Distance2) {
    if (TBasicController* c = Controller()) c->SetupCapture(FileName, Axis1, Distance1, Axis2, Distance2);
}

void TLinkScanMachine::WriteComms(int32_t Index, double Value) {
    // The index is cut to 8 bits: 0 to 255 pass unchanged, 256 would become 0.
    if (TBasicController* c = Controller()) c->WriteComms(static_cast<uint8_t>(Index), Value);
}

bool TLinkScanMachine::FFourthAxis() const {
    const TBasicController* c = Controller();
    return c != nullptr && c->FourthAxis();
}

// Zero stands for no factor: another kind of driver, no MintController, or a failed read. Test for
// it before dividing.
double TLinkScanMachine::Get_ScaleFactor(int16_t Axis) {
    auto* ns = dynamic_cast<TNextStepModelDriver*>(Controller());
    if (ns == nullptr || ns->MintController == nullptr) return 0;
    double factor = 0;
    return ns->MintController->Get_ScaleFactor(Axis, factor) ? factor : 0;
}
