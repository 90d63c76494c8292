// mintsim: a simulated Mint controller on a new pseudo-terminal, mapped as the COM port given.
//   mintsim N [--type 0|4|5|6] [--host] [--plain-acks] [--vn TEXT] [--ver TEXT]
// It prints "COMN <device>" once the port is there and runs until it is stopped (SIGTERM, SIGINT);
// stopping it hangs the line up.
#include "peers/mintserial/MintSerialSim.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: mintsim N [--type 0|4|5|6] [--host] [--plain-acks] [--vn TEXT] [--ver TEXT]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const int port = std::atoi(argv[1]);
    if (port < 1) return Usage();
    peers::TMintSimConfig config;
    config.EchoFramesOnCommandLine = true; // as a terminal shows what the machine finder sends
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--type" && hasValue) {
            const std::string type = argv[++i];
            config.DataLength = type == "6";
            // Type 4: the FIFO program runs from power-up and answers with status bytes.
            if (type == "4") config.HostMode = true;
            if (type == "0") {
                config.VersionReply = "vnMINT 2.0/Morvane host";
                config.CommandLineVersion = "MINT Version 2.0/3";
            }
        } else if (arg == "--host") {
            config.HostMode = true;
        } else if (arg == "--plain-acks") {
            config.StatusByteAnswers = false;
        } else if (arg == "--vn" && hasValue) {
            config.VersionReply = argv[++i];
        } else if (arg == "--ver" && hasValue) {
            config.CommandLineVersion = argv[++i];
        } else {
            return Usage();
        }
    }
    peers::ControllerModel model;
    peers::MintSerialSim sim(model, config);
    return peers::ServePeer("mintsim", port, sim);
}
