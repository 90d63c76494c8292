// The simulated Mint controller a user may ask Cutvane6 to connect to, by naming it in the
// CUTVANE_SIMULATORS list (comma-separated): "mint" is a ROUTER 4100 ATC controller answering on USB,
// "mint-serial" the same controller without USB, answering on COM3 at 19200 baud, "mint-7700" the
// controller of a ROUTER 7700 PRO on USB. Nothing is
// registered unless asked for, so that no one is connected to a simulator by accident.
#pragma once

#include <string>

namespace peers {

class ControllerModel;
struct TMintScenario;

// The ROUTER 4100 ATC of data/ConfigM as its controller sees it: identity, the push-in changer fitted
// with its eight pots (tool n in pot n, tool 1 in the spindle), the second limit set.
void SetUpRouter4100ATC(ControllerModel& Model);
// Its controller's answers: firmware of a NextStep 56xx, on USB or (without) on COM3 at 19200 baud.
TMintScenario Router4100ATCScenario(bool USB);

// Registers the simulated control when the list names it; true when it did.
bool InstallMintSimulators(const std::string& Simulators);
// The controller behind it (created at the first call).
ControllerModel& MintSimulatorModel();

} // namespace peers
