// Positions between program co-ordinates, machine co-ordinates (millimetres from machine home) and
// controller counts. Pure arithmetic on the caller's data with the offsets held here.
//
// Every way back is the inverse of its way there: machine -> program undoes program -> machine, and
// counts -> millimetres undoes millimetres -> counts (motor direction included).
#pragma once

#include "core/MachineCmdTypes.h"
#include "core/data_types.h"

class TRead_Machinedata_file;
struct TFeed;

// The axes of a machine position, in the order of its records.
enum class TMachineAxis { X, Y, Z, IV };

class TConvert {
public:
    // Binds the machine definition (not owned); every offset starts at 0.
    explicit TConvert(TRead_Machinedata_file* machineDefinition) : machData(machineDefinition) {}

    TCNC_data machineData;                        // scratch block of ToMachineCoOrds
    double xOffset = 0, yOffset = 0, zOffset = 0; // current work offset: machine position of the datum
    double IVOffset = 0;                          // fourth-axis offset, degrees
    double G92XOffset = 0, G92YOffset = 0, G92ZOffset = 0;
    double X1_offset = 0, Y1_offset = 0, Z1_offset = 0; // default billet position; no conversion uses it
    double ToolZ_offset = 0;                            // current tool's length offset
    TRead_Machinedata_file* machData = nullptr;

    // Program -> machine for a block: ConvertedData receives a full copy with X, Y, Z (tool length on
    // Z), the arc centre I, J, K and IV shifted; values not given (9e9) stay 9e9.
    void ToMachineCoOrds(const TCNC_data& WorkPieceData, TCNC_data& ConvertedData);
    // The same shift on a bare position, without tests for values not given.
    void ToMachineCoordsQuick(TXYZPos& data) const;
    // Machine -> program, in place; the inverse of the two above (no tests for values not given).
    void FromMachineCoOrds(TCNC_data& FromData) const;
    void FromMachineCoOrdsQuick(TXYZPos& XYZPosition) const;
    // Divides F, X, Y and Z by 25.4 in place; I, J, K, R and IV are left alone.
    static void ToImperial(TCNC_data& data);

    // Millimetres -> counts, rounded with halves to the even neighbour; 9e9 gives 9999999. F becomes
    // counts per second.
    void ToMachineUnits(const TCNC_data& data, TControl_data& ConvertedControlData) const;
    // Millimetres -> counts for a position, in place, kept as reals (rounded).
    void ToMachineUnitsQuick(TXYZPos& data) const;
    // Counts -> millimetres (F: counts per second -> millimetres per minute), in place.
    void FromMachineUnits(TXYZ_Data& data) const;
    void FromMachineUnitsQuick(TXYZPos& data) const;

    // One axis of a machine position (millimetres from machine home) in counts, by the rule of
    // ToMachineUnits: counts per mm, motor direction and multiplier; 9e9 gives 9999999. Whatever a
    // link moves to on its own (home, tool change, probe) goes through this, so that its counts mean
    // the same place as those of a block.
    static int32_t AxisToCounts(const TFeed& Feed, TMachineAxis Axis, double Millimetres);
    // The way back: counts of one axis in millimetres, motor direction included.
    static double AxisFromCounts(const TFeed& Feed, TMachineAxis Axis, double Counts);
};
