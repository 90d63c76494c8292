// The simulated analogue card a user may ask Cutvane6 for by naming "analogue" in the
// CUTVANE_SIMULATORS list: a laser looking at a dome on a plate, clocked by the capture moves of the
// simulated controller it is given. Nothing is registered unless asked for.
#pragma once

#include <array>
#include <string>

namespace peers {

class ControllerModel;
class AnalogCardSim;

// The object under the laser, in machine millimetres at 200 counts per mm: a plate 5 mm high with a
// dome of radius 20 mm at (50, 50); turned on the fourth axis, a radius of 10 mm growing 0.1 mm per mm
// along X and Y.
double DemoHeight(const std::array<double, 4>& Counts);

// Registers the simulated card clocked by Clock when the list names "analogue"; true when it did.
bool InstallAnalogCardSimulator(const std::string& Simulators, ControllerModel& Clock);
AnalogCardSim& AnalogCardSimulator();

} // namespace peers
