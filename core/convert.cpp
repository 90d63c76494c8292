/*
 * Converts positions between work coordinates in millimetres and motor counts, in two separate
 * steps. Going out, the offsets are added first and the result is then scaled to counts; coming
 * back, counts must be turned into millimetres before the offsets are taken off. The offsets live
 * in the converter, while the scaling factors are read through machData, which must be set before
 * the unit conversions that use it. The full versions leave values marked as not given alone; the
 * quick ones do plain arithmetic on all four axes.
 */
#include "core/convert.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/Read_Machinedata_file.h"
#include "platform/rtl/NumberText.h"

namespace {

// The fourth axis carries the direction of rotation in its sign and the angle in its magnitude; the
// offset works on the magnitude.
double IVToMachine(double iv, double offset) {
    // With offset 10, 90 becomes 100 and -90 becomes -100.
    return iv >= 0 ? iv + offset : iv - offset;
}
double IVFromMachine(double iv, double offset) {
    // Undoes IVToMachine as long as adding the offset did not change the sign, since the sign is
    // now read from the machine value.
    return iv >= 0 ? iv - offset : iv + offset;
}

int32_t ToCount(double value) {
    const int64_t rounded = vcl::Round(value);
    // Clamped while still 64 bits wide, so 3000000000 becomes 2147483647 instead of wrapping to a
    // negative count.
    return static_cast<int32_t>(std::clamp<int64_t>(rounded, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Counts of one value with its axis factors, in the order value x steps x dir x mul.
int32_t AxisCount(double value, double steps, int32_t dir, double mul) {
    // Tested before scaling, as a multiplied marker would pass for a real position. Otherwise 10
    // mm with steps 200, dir -1 and mul 1 gives -2000.
    if (value == NotGivenReal) return NotGivenCount;
    return ToCount(value * steps * dir * mul);
}

// Counts per mm and motor direction of one axis.
struct AxisFactors {
    double steps;
    int32_t dir;
};
AxisFactors FactorsOf(const TFeed& f, TMachineAxis axis) {
    switch (axis) {
    case TMachineAxis::X:
        return {f.MMPerStepX, f.MotorDirX};
    case TMachineAxis::Y:
        return {f.MMPerStepY, f.MotorDirY};
    case TMachineAxis::Z:
        return {f.MMPerStepZ, f.MotorDirZ};
    case TMachineAxis::IV:
        // Leaves the switch for the return below, so the function returns a value on every path.
        break;
    }
    return {f.MMPerStepIV, f.MotorDirIV};
}

// Counts -> millimetres on X, Y, Z and IV of a position record: the inverse of the count rule, motor
// direction included.
template <class Position> void CountsToMillimetres(Position& data, const TFeed& f) {
    data.X = TConvert::AxisFromCounts(f, TMachineAxis::X, data.X);
    data.Y = TConvert::AxisFromCounts(f, TMachineAxis::Y, data.Y);
    data.Z = TConvert::AxisFromCounts(f, TMachineAxis::Z, data.Z);
    data.IV = TConvert::AxisFromCounts(f, TMachineAxis::IV, data.IV);
}

} // namespace

void TConvert::ToMachineCoOrds(const TCNC_data& WorkPieceData, TCNC_data& ConvertedData) {
    // Working on a copy lets both arguments be the same record, and machineData keeps the last
    // converted position. Fields not touched below pass through unchanged.
    machineData = WorkPieceData;
    TCNC_data& d = machineData;
    if (d.X != NotGivenReal) d.X = d.X + xOffset + G92XOffset;
    if (d.Y != NotGivenReal) d.Y = d.Y + yOffset + G92YOffset;
    if (d.Z != NotGivenReal) d.Z = d.Z + zOffset + G92ZOffset + ToolZ_offset;
    // I, J and K take the same shifts as X, Y and Z, so they are handled as positions and not as
    // distances from the start point.
    if (d.I != NotGivenReal) d.I = d.I + xOffset + G92XOffset;
    if (d.J != NotGivenReal) d.J = d.J + yOffset + G92YOffset;
    if (d.K != NotGivenReal) d.K = d.K + zOffset + G92ZOffset + ToolZ_offset;
    if (d.IV != NotGivenReal) d.IV = IVToMachine(d.IV, IVOffset);
    ConvertedData = machineData;
}

// Has no test for values not given: all four fields must hold real positions, or the marker itself
// would be shifted.
void TConvert::ToMachineCoordsQuick(TXYZPos& data) const {
    data.X = data.X + xOffset + G92XOffset;
    data.Y = data.Y + yOffset + G92YOffset;
    data.Z = data.Z + zOffset + G92ZOffset + ToolZ_offset;
    data.IV = IVToMachine(data.IV, IVOffset);
}

void TConvert::FromMachineCoOrds(TCNC_data& FromData) const {
    TCNC_data& d = FromData;
    // Values not given stay so, as on the way there.
    if (d.X != NotGivenReal) d.X = d.X - xOffset - G92XOffset;
    if (d.Y != NotGivenReal) d.Y = d.Y - yOffset - G92YOffset;
    if (d.Z != NotGivenReal) d.Z = d.Z - zOffset - G92ZOffset - ToolZ_offset;
    if (d.I != NotGivenReal) d.I = d.I - xOffset - G92XOffset;
    if (d.J != NotGivenReal) d.J = d.J - yOffset - G92YOffset;
    if (d.K != NotGivenReal) d.K = d.K - zOffset - G92ZOffset - ToolZ_offset;
    if (d.IV != NotGivenReal) d.IV = IVFromMachine(d.IV, IVOffset);
}

void TConvert::FromMachineCoOrdsQuick(TXYZPos& XYZPosition) const {
    XYZPosition.X = XYZPosition.X - xOffset - G92XOffset;
    XYZPosition.Y = XYZPosition.Y - yOffset - G92YOffset;
    XYZPosition.Z = XYZPosition.Z - zOffset - G92ZOffset - ToolZ_offset;
    XYZPosition.IV = IVFromMachine(XYZPosition.IV, IVOffset);
}

// Changes the record in place, so calling it twice divides twice: 50.8 becomes 2, then about
// 0.079. Only the feed and the three linear axes are converted.
void TConvert::ToImperial(TCNC_data& data) {
    data.F = data.F / 25.4;
    data.X = data.X / 25.4;
    data.Y = data.Y / 25.4;
    data.Z = data.Z / 25.4;
}

void TConvert::ToMachineUnits(const TCNC_data& data, TControl_data& ConvertedControlData) const {
    const TFeed& f = machData->Feed;
    const double mul = f.MMPerStepMul;
    TControl_data& c = ConvertedControlData;
    // Feed goes from per minute to per second and takes no motor direction. F 600 with MMPerStepF
    // 100 and mul 1 gives 1000.
    c.F = data.F == NotGivenReal ? NotGivenCount : ToCount(data.F * f.MMPerStepF * mul / 60);
    c.X = AxisCount(data.X, f.MMPerStepX, f.MotorDirX, mul);
    c.Y = AxisCount(data.Y, f.MMPerStepY, f.MotorDirY, mul);
    c.Z = AxisCount(data.Z, f.MMPerStepZ, f.MotorDirZ, mul);
    c.IV = AxisCount(data.IV, f.MMPerStepIV, f.MotorDirIV, mul);
    c.I = AxisCount(data.I, f.MMPerStepX, f.MotorDirX, mul);
    c.J = AxisCount(data.J, f.MMPerStepY, f.MotorDirY, mul);
    c.K = AxisCount(data.K, f.MMPerStepZ, f.MotorDirZ, mul);
    // Radii have no axis of their own and use the X factors, motor direction included.
    c.R = AxisCount(data.R, f.MMPerStepX, f.MotorDirX, mul);
    c.arcRadius = AxisCount(static_cast<double>(data.arcRadius), f.MMPerStepX, f.MotorDirX, mul);
    // The angle and the codes below are not lengths, so they are copied unscaled.
    c.arcAngle = static_cast<double>(data.arcAngle);
    c.G = data.G;
    c.M = data.M;
    c.S = data.S;
    c.T = data.T;
    c.H = data.H;
    c.LineNumber = data.LineNumber;
}

void TConvert::ToMachineUnitsQuick(TXYZPos& data) const {
    const TFeed& f = machData->Feed;
    const double mul = f.MMPerStepMul;
    // The rounded counts replace the millimetres in the same double fields, without the int32
    // clamp of ToCount. The record must go through FromMachineUnitsQuick before it is used as
    // millimetres again.
    data.X = static_cast<double>(vcl::Round(data.X * f.MMPerStepX * f.MotorDirX * mul));
    data.Y = static_cast<double>(vcl::Round(data.Y * f.MMPerStepY * f.MotorDirY * mul));
    data.Z = static_cast<double>(vcl::Round(data.Z * f.MMPerStepZ * f.MotorDirZ * mul));
    data.IV = static_cast<double>(vcl::Round(data.IV * f.MMPerStepIV * f.MotorDirIV * mul));
}

void TConvert::FromMachineUnits(TXYZ_Data& data) const {
    CountsToMillimetres(data, machData->Feed);
    // Reverses the feed rule: 1000 / (1 x 100) x 60 = 600. Both factors must be non-zero.
    data.F = data.F / (machData->Feed.MMPerStepMul * machData->Feed.MMPerStepF) * 60;
}

void TConvert::FromMachineUnitsQuick(TXYZPos& data) const {
    CountsToMillimetres(data, machData->Feed);
}

// Uses the same AxisCount as ToMachineUnits, so a single value gets the same count, clamp and
// not-given marker as it would in a full record.
int32_t TConvert::AxisToCounts(const TFeed& Feed, TMachineAxis Axis, double Millimetres) {
    const AxisFactors a = FactorsOf(Feed, Axis);
    return AxisCount(Millimetres, a.steps, a.dir, Feed.MMPerStepMul);
}

double TConvert::AxisFromCounts(const TFeed& Feed, TMachineAxis Axis, double Counts) {
    const AxisFactors a = FactorsOf(Feed, Axis);
    // The three factors must be non-zero. -2000 counts with steps 200, dir -1 and mul 1 give 10
    // mm; the fraction lost when the count was rounded does not come back.
    return Counts / (a.steps * a.dir * Feed.MMPerStepMul);
}
