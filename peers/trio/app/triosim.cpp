// triosim: a simulated Trio controller, serving the Ethernet link on 127.0.0.1 and the RS232 command
// line on a new pseudo-terminal mapped as a COM port.
//   triosim [--port N] [--com N] [--version V] [--blank] [--start-delay MS] [--machine CODE] [--spindle]
// --machine puts a machine-type code into VR 2; --spindle gives the controller a spindle whose measured
// speed follows its drive (1024 counts a revolution, DAC = 2 * RPM + 10), on the lathe encoder axis 3
// for codes 35, 37 and 40, else on axis 0. It prints "PORT <n>" and "COM<n> <device>" once both are there and
// runs until it is stopped (SIGTERM, SIGINT), on the program clock of CUTVANE_WAIT_SCALE. --blank starts a
// controller without its program (VR 0 = 0).
#include "peers/trio/TrioSim.h"
#include "core/ControllerTypes.h"
#include "peers/controller/PtyPeer.h"
#include "platform/devices/TrioLine.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) {
    gStop = 1;
}

int Usage() {
    std::fprintf(stderr, "usage: triosim [--port N] [--com N] [--version V] [--blank] [--start-delay MS] "
                         "[--machine CODE] [--spindle]\n");
    return 2;
}

bool Whole(const char* Text, int Low, int High, int& Value) {
    const auto v = dev::trioline::ParseNumber(Text);
    if (!v || *v < Low || *v > High || *v != static_cast<int>(*v)) return false;
    Value = static_cast<int>(*v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int port = peers::TrioSim::TrioPort, com = 4, machine = -1;
    bool spindle = false;
    peers::TTrioSimConfig config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        int value = 0;
        if (arg == "--port" && hasValue && Whole(argv[++i], 0, 65535, value)) {
            port = value;
        } else if (arg == "--com" && hasValue && Whole(argv[++i], 1, 255, value)) {
            com = value;
        } else if (arg == "--version" && hasValue && Whole(argv[++i], 0, 1000000, value)) {
            config.Version = value;
        } else if (arg == "--start-delay" && hasValue && Whole(argv[++i], 0, 600000, value)) {
            config.StartDelayMs = static_cast<uint32_t>(value);
        } else if (arg == "--machine" && hasValue && Whole(argv[++i], 0, TMachineIDCount - 1, value)) {
            machine = value;
        } else if (arg == "--spindle") {
            spindle = true;
        } else if (arg == "--blank") {
            config.Version = 0;
            config.ProgramRunning = false;
        } else {
            return Usage();
        }
    }
    peers::UseWaitScaleOfEnvironment();
    peers::ControllerModel model;
    peers::TrioSim sim(model, config);
    if (machine >= 0) sim.SetVR(vr_machine, machine);
    if (spindle) {
        const bool encoder = machine == 35 || machine == 37 || machine == 40;
        sim.SetSpindleLine(encoder ? 3 : 0, 512.0 / 60, -5120.0 / 60);
    }
    if (!sim.Listen(port)) {
        std::fprintf(stderr, "triosim: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    win::TPseudoTerminal line;
    if (!line.Open() || !win::MapComPort(com, line.SlaveName()) || !sim.StartSerial(line)) {
        std::fprintf(stderr, "triosim: cannot make the port\n");
        return 1;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::printf("PORT %d\nCOM%d %s\n", sim.Port(), com, line.SlaveName().c_str());
    std::fflush(stdout);
    while (!gStop)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sim.Stop();
    line.Close();
    return 0;
}
