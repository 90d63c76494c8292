// routersim: a simulated router controller on a new pseudo-terminal, mapped as the COM port given.
//   routersim N
// It prints "COMN <device>" once the port is there and runs until it is stopped (SIGTERM, SIGINT);
// stopping it hangs the line up.
#include "peers/router/RouterSim.h"
#include "platform/win/SerialPort.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) {
    gStop = 1;
}

} // namespace

int main(int argc, char** argv) {
    const int port = argc == 2 ? std::atoi(argv[1]) : 0;
    if (port < 1) {
        std::fprintf(stderr, "usage: routersim N\n");
        return 2;
    }
    win::TPseudoTerminal line;
    if (!line.Open() || !win::MapComPort(port, line.SlaveName())) {
        std::fprintf(stderr, "routersim: cannot make the port\n");
        return 1;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    peers::ControllerModel model;
    peers::RouterSim sim(model);
    sim.Start(line);
    std::printf("COM%d %s\n", port, line.SlaveName().c_str());
    std::fflush(stdout);
    while (!gStop && sim.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sim.Stop();
    line.Close();
    return 0;
}
