// The comms locations a driver shares with the program on the controller: their numbers, which ones are
// commands (the value, then the location's own number into location 1, which the controller program
// clears when done), and per controller family whether the host can reach them at all.
#pragma once

#include <cstdint>
#include <span>

// Location numbers (real values on the host side; booleans as 1 and 0).
enum TCommsLocation : uint8_t {
    clCommand = 1,       // number of the command just written; 0 when done
    clMode = 2,          // machine mode ordinal
    clFeed = 3,          // counts per second
    clSpeed = 4,         // rpm
    clFeedOverride = 5,  // percent
    clSpeedOverride = 6, // percent
    clToolChange = 7,    // command: tool number; also the tool in the machine
    clFeedKnob = 8,      // feed override knob fitted
    clSpeedKnob = 9,     // spindle override knob fitted
    clATCFitted = 10,    // automatic tool changer fitted
    clMaxFeedX = 14,     // counts per second
    clMaxSpindle = 15,   // rpm
    clCommand17 = 17,    // declared a command; not written by the host
    clMCode = 18,        // command: M number
    clGuardClosed = 19,  // not 0: closed
    clConnect = 20,      // command written at connection
    clVersionMajor = 31,
    clVersionMinor = 32,
    clStatusBits = 33, // 8 status bits
    clRemoteControl = 34,
    clMinSpindle = 35,
    clDriveEnable = 36, // command
    clEStop = 37,       // sense per family, see EStopActive
    clRemoteVice = 38,
    clFeedScale = 39,
    clIncJog = 41, // millimetres
    clLimitXPos = 42,
    clLimitXNeg = 43,
    clLimitYPos = 44,
    clLimitYNeg = 45,
    clLimitZPos = 46,
    clLimitZNeg = 47,
    clCountsMultiplier = 48, // 1 to 20
    clSecondLimits = 49,
    clCaptureReady = 60,
    clCaptureAxis1 = 61,
    clCaptureDistance1 = 62,
    clCaptureAxis2 = 63,
    clCaptureDistance2 = 64,
    clCaptureRead = 65,
    clScannerActive = 66,
    clTCRemoved = 70,
    clTCHeightAdjust = 71,
    clAxisCount = 72, // command on the newer Mint controls
    clAirPressure = 73,
    clProbePosition = 80,
    clProbeControl = 81, // 2 arm, 3 disarm
    clCycleStopped = 98,
    clChangedPointer = 99,
};

// Controller families as far as the comms locations go.
enum class TControllerFamily : int32_t {
    MintSerial,     // types 0, 5, 6 and any type not listed
    NextMovePCI,    // type 1
    MintActiveX78,  // types 7, 8
    MintActiveX912, // types 9 to 12
    TrioEthernet,   // type 100
    TrioRS232,      // type 3: nothing is written, everything reads 0
    Nexor,          // types 2 and 4: kept by the driver, location 1 always 0
};

TControllerFamily FamilyOfControlType(int32_t ControlType);
// The locations after whose write the driver writes their number into location 1.
std::span<const uint8_t> CommandLocations(TControllerFamily Family);
bool IsCommandLocation(TControllerFamily Family, uint8_t Location);
// False when the host cannot reach the controller program's locations (no M code gets through).
bool HasCommsPath(TControllerFamily Family);
// Location 37's value read as an emergency stop in force: 0 on the Mint controls, not 0 on Trio.
bool EStopActive(TControllerFamily Family, double Value);
