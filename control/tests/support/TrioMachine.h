// WRENBENCH's Trio controller over Ethernet for the core's tests: the simulator on a loopback port
// behind control type 100, and the bracket sample with its datum.
#pragma once

#include "peers/trio/TrioSim.h"

#include <string>

namespace cvtest {

class RealMachineRig;

class TrioEthernetMachine {
public:
    // Listens on a free loopback port and puts a driver for it on control type 100.
    explicit TrioEthernetMachine(peers::ControllerModel& Model);
    // Takes the driver off control type 100.
    ~TrioEthernetMachine();
    bool Listening() const { return FListening; }

    peers::TrioSim Sim;

private:
    bool FListening = false;
};

// The shipped BRACKET sample (or another shipped sample) loaded into the core with the shipped work
// offsets it is drawn on.
void LoadBracket(RealMachineRig& Rig, const std::string& Sample = "BRACKET.FNC");

} // namespace cvtest
