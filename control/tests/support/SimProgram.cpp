#include "SimProgram.h"

#include <csignal>
#include <cstdlib>

namespace cvtest {

SimProgram::SimProgram(const std::string& Program, const std::vector<std::string>& Arguments) {
    if (!FPeer.Start(Program, Arguments)) return;
    // Its output ends when the program does, so a program that cannot start never leaves this waiting.
    for (std::string line = FPeer.ReadLine(); FComLine.empty() && !line.empty(); line = FPeer.ReadLine()) {
        if (line.rfind("PORT ", 0) == 0) FTcpPort = std::atoi(line.c_str() + 5);
        if (line.rfind("COM", 0) == 0) FComLine = line;
    }
}

SimProgram::~SimProgram() {
    FPeer.Signal(SIGTERM);
}

void SimProgram::Kill() {
    FPeer.Signal(SIGKILL);
}

} // namespace cvtest
