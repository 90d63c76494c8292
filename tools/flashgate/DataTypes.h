// The names of the signals wired to a Trio controller's digital inputs and outputs, by machine type.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using TIOStrings = std::array<const char*, 8>;

extern const TIOStrings inputStrings4100;
extern const TIOStrings outputStrings4100;
extern const TIOStrings inputStringsVMC;
extern const TIOStrings inputStringsVMCExtra;
extern const TIOStrings outputStringsVMC;
extern const TIOStrings outputStringsVMCExtra;
extern const TIOStrings inputStringsPinrel;
extern const TIOStrings outputStringsPinrel;
extern const TIOStrings inputStringsTamblet;
extern const TIOStrings outputStringsTamblet;
extern const TIOStrings inputStringsLumeth;
extern const TIOStrings outputStringsLumeth;
extern const TIOStrings inputStringsZ9Router;
extern const TIOStrings outputStringsZ9Router;
extern const TIOStrings inputCompact3300;
extern const TIOStrings outputCompact3300;
extern const TIOStrings inputStringsTurn510;
extern const TIOStrings outputStringsTurn510;

// The tables of one machine type: inputs 0..7 and outputs 8..15, and for the machining centres the
// further inputs 8..15 and outputs 16..23 (nullptr where a machine has none).
struct TIONames {
    const TIOStrings* Inputs = nullptr;
    const TIOStrings* Outputs = nullptr;
    const TIOStrings* ExtraInputs = nullptr;
    const TIOStrings* ExtraOutputs = nullptr;
};
// Every code without tables (and 0, before a connection) gives no names.
TIONames IONamesFor(int32_t MachineCode);
// Entry Index of a table; "" for none.
std::string IOName(const TIOStrings* Table, int32_t Index);
