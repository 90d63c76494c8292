#include "core/ControllerTypes.h"

#include <cmath>
#include <optional>
#include <string_view>

// A short table would leave null entries at its end.
static_assert(std::string_view(MachineDescription[idUnknown]) == "Unlisted/Other");
static_assert(std::string_view(MachineDescription[Tracemill]) == "Tracemill");
static_assert(Tracemill + 1 == TMachineIDCount);
static_assert(std::string_view(nvDescriptions[nvZOffset]) == "ZOffset");

namespace {

constexpr int32_t FirstSerialVr = 10;
constexpr int32_t LastSerialVr = 19;
constexpr int SerialSlashAfter = 6; // characters before the "/" of a Mint serial number

bool IsPrintable(int64_t code) {
    return code >= 32 && code <= 126;
}

// A controller variable truncated towards zero; none for a value no integer holds (infinite, NaN or
// beyond 64 bits), which converting would make undefined.
std::optional<int64_t> TruncatedCode(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) return std::nullopt;
    return static_cast<int64_t>(std::trunc(value));
}

} // namespace

TMachineID MachineIDFromCode(int64_t Code) {
    if (Code < 0 || Code >= TMachineIDCount) return idUnknown;
    return static_cast<TMachineID>(Code);
}

std::string MachineDescriptionOf(TMachineID MachID) {
    return MachineDescription[MachineIDFromCode(MachID)];
}

bool GetMachineDetails(IMintNVReader* Control, TMachineID& MachID, std::string& MachSNO) {
    MachSNO.clear();
    if (Control == nullptr) return false;

    int32_t tens = 0;
    int32_t units = 0;
    const bool typeRead = Control->Get_NVLong(nvMachIDx10, tens) && Control->Get_NVLong(nvMachIDx1, units);
    // 64 bits: a stray slot value times ten must not overflow.
    int64_t code = int64_t{tens} * 10;
    if (code < 0) code = 0;
    code += units;
    MachID = typeRead ? MachineIDFromCode(code) : idUnknown;

    std::string serial;
    bool serialRead = true;
    for (int i = 0; i <= nvSNO_8 - nvSNO_0; ++i) {
        int32_t value = 0;
        if (!Control->Get_NVLong(nvSNO_0 + i, value)) {
            serialRead = false;
            break;
        }
        if (IsPrintable(value))
            serial += static_cast<char>(value);
        else
            serial += i == 0 ? 'H' : '0';
        if (i + 1 == SerialSlashAfter) serial += '/';
    }
    if (serialRead) MachSNO = serial;
    return typeRead && serialRead;
}

bool GetTrioMachineDetails(ITrioVrReader* TrioController, TMachineID& MachID, std::string& MachSNO) {
    MachSNO.clear();
    if (TrioController == nullptr) return false;

    double value = 0;
    const bool typeRead = TrioController->GetVr(vr_machine, value);
    const std::optional<int64_t> code = typeRead ? TruncatedCode(value) : std::nullopt;
    MachID = code ? MachineIDFromCode(*code) : idUnknown;

    std::string serial;
    bool serialRead = true;
    for (int32_t vr = FirstSerialVr; vr <= LastSerialVr; ++vr) {
        value = 0;
        if (!TrioController->GetVr(vr, value)) {
            serialRead = false;
            break;
        }
        // Control and non-ASCII codes would break the settings line and the file names the serial
        // number goes into.
        if (const std::optional<int64_t> c = TruncatedCode(value); c && IsPrintable(*c))
            serial += static_cast<char>(*c);
    }
    if (serialRead) MachSNO = serial;
    return typeRead && serialRead;
}
