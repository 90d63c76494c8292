// routersim: a simulated router controller on a new pseudo-terminal, mapped as the COM port given.
//   routersim N
// It prints "COMN <device>" once the port is there and runs until it is stopped (SIGTERM, SIGINT);
// stopping it hangs the line up.
#include "peers/router/RouterSim.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int port = argc == 2 ? std::atoi(argv[1]) : 0;
    if (port < 1) {
        std::fprintf(stderr, "usage: routersim N\n");
        return 2;
    }
    peers::ControllerModel model;
    peers::RouterSim sim(model);
    return peers::ServePeer("routersim", port, sim);
}
