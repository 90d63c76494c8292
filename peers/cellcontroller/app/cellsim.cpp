// cellsim: a cell controller on a new pseudo-terminal, mapped as the COM port given, that loads a
// program into Cutvane6 and follows its run.
//   cellsim N FILE [--poll MS]
// It prints "COMN <device>", waits for Cutvane6 to open the port (set the machine's "CIM RS232 Com
// Port" to N), sends the load request and prints every reply until the cycle has ended.
#include "peers/cellcontroller/CellController.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cellsim N FILE [--poll MS]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const std::string file = argv[2];
    int poll = 500;
    if (argc >= 5 && std::string(argv[3]) == "--poll") poll = std::atoi(argv[4]);
    win::TPseudoTerminal line;
    if (port < 1 || !line.Open() || !win::MapComPort(port, line.SlaveName())) {
        std::fprintf(stderr, "cellsim: cannot make the port\n");
        return 1;
    }
    std::printf("COM%d %s\n", port, line.SlaveName().c_str());
    std::fflush(stdout);
    peers::TCellControllerLine cell(line);
    // The program answers once it has the port open; ask until it does.
    for (;;) {
        const auto status = cell.Status();
        if (status) {
            std::printf("status %s\n", status->c_str());
            break;
        }
    }
    const auto job = cell.RunJob(file, poll, 24 * 3600 * 1000);
    std::printf("load %s\n", job.LoadReply.c_str());
    for (size_t i = 0; i < job.Statuses.size(); ++i)
        std::printf("status %s line %s\n", job.Statuses[i].c_str(), job.Blocks[i].c_str());
    return job.Finished ? 0 : 1;
}
