/*
 * Sets up one process-wide simulated card: it gets a height field, then its clock, and is
 * registered last, so it is complete once callers can reach it.
 */
#include "peers/analogcard/AnalogCardSetup.h"

#include "peers/analogcard/AnalogCardSim.h"
#include "peers/controller/ControllerModel.h"

#include <cmath>
#include <sstream>

namespace peers {

double DemoHeight(const std::array<double, 4>& Counts) {
    constexpr double perMM = 200;
    const double x = Counts[0] / perMM, y = Counts[1] / perMM;
    // A full turn is 72000 counts, so whole turns count as not turned and the plate and dome are
    // seen again.
    if (std::fmod(std::fabs(Counts[3]), 360 * perMM) > 1e-6) return 10 + 0.1 * (x + y);
    const double r2 = (x - 50) * (x - 50) + (y - 50) * (y - 50);
    return 5 + (r2 < 400 ? std::sqrt(400 - r2) : 0);
}

AnalogCardSim& AnalogCardSimulator() {
    static AnalogCardSim card;
    return card;
}

bool InstallAnalogCardSimulator(const std::string& Simulators, ControllerModel& Clock) {
    bool named = false;
    std::stringstream list(Simulators);
    // Items must match exactly, since spaces around the commas are not trimmed.
    for (std::string item; std::getline(list, item, ',');)
        named = named || item == "analogue";
    if (!named) return false;
    AnalogCardSim& card = AnalogCardSimulator();
    card.SetHeightField(DemoHeight);
    Clock.SetCaptureSink([&card](const std::array<double, 4>& at) { card.Pulse(at); });
    dev::RegisterAnalogCard(&card);
    return true;
}

} // namespace peers
