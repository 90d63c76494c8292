/*
 * Starts the simulator on a port the system picks, registers a factory for drivers aimed at that
 * port, and on destruction stops the simulator and clears row 100.
 */
#include "TrioLoopback.h"

#include "controllers/ControllerDrivers.h"
#include "controllers/ControllerTrioMotion.h"

#include <memory>
#include <string>

namespace cvtest {

TrioLoopback::TrioLoopback(peers::ControllerModel& Model) : Sim(Model) {
    Listening = Sim.Listen(0);
    const std::string address = "127.0.0.1:" + std::to_string(Sim.Port());
    // The address is captured by copy because the factory runs after this constructor has
    // returned.
    RegisterControllerDriver(100, [address] {
        auto d = std::make_unique<TControllerTrioMotion>();
        d->ControllerAddress = address;
        return d;
    });
}

TrioLoopback::~TrioLoopback() {
    Sim.Stop();
    RegisterControllerDriver(100, nullptr);
}

} // namespace cvtest
