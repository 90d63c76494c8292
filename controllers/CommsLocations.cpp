/*
 * Maps a control type to its controller family and answers, per family, what differs in the shared
 * comms locations. Callers start with FamilyOfControlType; the other functions take its result and
 * work from constants, with no state of their own.
 */
#include "controllers/CommsLocations.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<uint8_t, 4> kMintCommands = {7, 17, 18, 20};
constexpr std::array<uint8_t, 5> kMint78Commands = {7, 17, 18, 20, 36};
constexpr std::array<uint8_t, 6> kNewerCommands = {7, 17, 18, 20, 36, 72};

} // namespace

TControllerFamily FamilyOfControlType(int32_t ControlType) {
    switch (ControlType) {
    case 1:
        return TControllerFamily::NextMovePCI;
    case 2:
    case 4:
        return TControllerFamily::Nexor;
    case 3:
        return TControllerFamily::TrioRS232;
    case 7:
    case 8:
        return TControllerFamily::MintActiveX78;
    case 9:
    case 10:
    case 11:
    case 12:
        return TControllerFamily::MintActiveX912;
    case 100:
        return TControllerFamily::TrioEthernet;
    default:
        return TControllerFamily::MintSerial;
    }
}

std::span<const uint8_t> CommandLocations(TControllerFamily Family) {
    switch (Family) {
    case TControllerFamily::MintSerial:
    case TControllerFamily::NextMovePCI:
        // The spans view the constant arrays above, which live as long as the program, so callers
        // may keep them.
        return kMintCommands;
    case TControllerFamily::MintActiveX78:
        return kMint78Commands;
    case TControllerFamily::MintActiveX912:
    case TControllerFamily::TrioEthernet:
        return kNewerCommands;
    case TControllerFamily::TrioRS232:
    case TControllerFamily::Nexor:
        break;
    }
    // TrioRS232 and Nexor have no command locations: the empty span makes IsCommandLocation false
    // for every number.
    return {};
}

bool IsCommandLocation(TControllerFamily Family, uint8_t Location) {
    const auto commands = CommandLocations(Family);
    return std::find(commands.begin(), commands.end(), Location) != commands.end();
}

bool HasCommsPath(TControllerFamily Family) {
    return Family != TControllerFamily::TrioRS232;
}

bool EStopActive(TControllerFamily Family, double Value) {
    // A value of 0 therefore gives true for MintSerial and false for both Trio families.
    const bool trio = Family == TControllerFamily::TrioEthernet || Family == TControllerFamily::TrioRS232;
    return trio ? Value != 0 : Value == 0;
}
