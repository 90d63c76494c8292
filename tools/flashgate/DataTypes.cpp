/*
 * Holds the signal names of the controller's inputs and outputs as fixed tables of eight and picks
 * the tables that go with a machine code. IONamesFor returns pointers into these constant tables,
 * so the caller owns nothing, and IOName turns a table and an index into text. Unknown codes,
 * missing tables and bad indexes all end in an empty name rather than an error.
 */
#include "DataTypes.h"

// The position in a table is the wiring: entry i names input i, so entries must not be reordered
// or closed up.
const TIOStrings inputStrings4100 = {"E-Stop",
                                     "X Datum",
                                     "Y Datum",
                                     "Z Datum",
                                     "Vacuum Bed Push Button",
                                     "Air pressure (One is high)",
                                     "Tool Release",
                                     "Guard Closed"};
// Entry 0 names output 8, as the outputs are numbered from there. An empty string holds the place
// of a channel without a name.
const TIOStrings outputStrings4100 = {
    "Spindle Enable", "Guard Release", "ZBrake Release", "Vacuum Bed On", "Tool Release Drawbar", "", "", ""};
const TIOStrings inputStringsVMC = {"E-Stop",
                                    "X Datum",
                                    "Y Datum",
                                    "Z Datum",
                                    "Vice Open/Close Push Button",
                                    "Air pressure (One is high)",
                                    "Tool Release",
                                    "Guard Closed"};
// Continues the table before it: entry 0 is input 8, so "Door Fully Open R" at entry 6 is input
// 14.
const TIOStrings inputStringsVMCExtra = {"8 Position Tool Changer", "Tool Changer Fitter",
                                         "Carocel Counter",         "Input 1 (Wait) R",
                                         "Input 2 (Vice) R",        "",
                                         "Door Fully Open R",       ""};
const TIOStrings outputStringsVMC = {"Spindle Enable",  "Guard Release",        "ZBrake Release",
                                     "Vice Open/Close", "Tool Release Drawbar", "Coolant On",
                                     "Carocel Power",   "Carocel Direction"};
// Entry 0 is output 16, so "Spindle Direction" at entry 5 is output 21.
const TIOStrings outputStringsVMCExtra = {
    "Aux Out 1 R", "Aux Out 2 R", "Open Guard R", "Close Guard R", "", "Spindle Direction", "", ""};
// There is no Y datum here, and the Z datum sits on input 2 instead of 3.
const TIOStrings inputStringsPinrel = {
    "E-Stop", "X Datum", "Z Datum", "", "", "Encoder Input Counter", "Encoder Input Pulse", "Guard Closed"};
const TIOStrings outputStringsPinrel = {
    "Spindle Enable", "Guard Release", "AUX Out1", "AUX Out2", "", "", "", ""};
const TIOStrings inputStringsTamblet = {"E-Stop", "X Datum", "Y Datum",        "Z Datum",
                                        "",       "",        "Wait For Input", "Guard Closed"};
const TIOStrings outputStringsTamblet = {
    "Spindle Enable", "Guard Release", "AUX Out1", "AUX Out2", "", "", "", ""};
const TIOStrings inputStringsLumeth = {"E-Stop", "X Datum", "Y Datum", "Z Datum", "", "", "", "Guard Closed"};
const TIOStrings outputStringsLumeth = {"Spindle Enable", "", "", "", "", "", "", ""};
const TIOStrings inputStringsZ9Router = {"E-Stop", "X Datum", "Y Datum", "Z Datum",
                                         "",       "",        "",        "Guard Closed"};
const TIOStrings outputStringsZ9Router = {"Spindle Enable", "Guard Release", "", "", "", "", "", ""};
const TIOStrings inputCompact3300 = {"E-Stop", "X Datum", "Y Datum",     "Z Datum", "Vacuum Bed Push Button",
                                     "",       "",        "Guard Closed"};
const TIOStrings outputCompact3300 = {
    "Spindle Enable", "Guard Release", "ZBrake Release", "Vacuum Bed On", "", "", "", ""};
const TIOStrings inputStringsTurn510 = {"E-Stop",
                                        "X Datum",
                                        "Z Datum",
                                        "Turret Datum",
                                        "Manual Turret Index",
                                        "Air pressure (One is high)",
                                        "Turret Strobe",
                                        "Guard Closed"};
const TIOStrings outputStringsTurn510 = {
    "Spindle Enable", "Guard Release", "", "Coolant On", "Chuck Open", "", "", ""};

// Several codes can share one pair of tables. A new code needs a case here, or its channels are
// listed without names.
TIONames IONamesFor(int32_t MachineCode) {
    switch (MachineCode) {
    case 11:
    case 28:
        return {&inputStringsTamblet, &outputStringsTamblet};
    case 17:
    case 40:
        return {&inputStringsPinrel, &outputStringsPinrel};
    case 20:
    case 21:
    case 30:
    case 31:
    case 32:
    case 34:
        return {&inputStrings4100, &outputStrings4100};
    case 22:
    case 23:
        return {&inputCompact3300, &outputCompact3300};
    case 24:
    case 25:
        // This case alone fills the two extra tables, and their presence makes the grids sixteen
        // rows long.
        return {&inputStringsVMC, &outputStringsVMC, &inputStringsVMCExtra, &outputStringsVMCExtra};
    case 35:
    case 37:
        return {&inputStringsTurn510, &outputStringsTurn510};
    case 41:
        return {&inputStringsZ9Router, &outputStringsZ9Router};
    case 42:
        return {&inputStringsLumeth, &outputStringsLumeth};
    default:
        // All four pointers stay null, which IOName answers with empty text.
        return {};
    }
}

// The null test comes first because the size is read through the pointer. Indexes below 0 or from
// 8 up give an empty string.
std::string IOName(const TIOStrings* Table, int32_t Index) {
    if (Table == nullptr || Index < 0 || Index >= static_cast<int32_t>(Table->size())) return {};
    return (*Table)[static_cast<size_t>(Index)];
}
