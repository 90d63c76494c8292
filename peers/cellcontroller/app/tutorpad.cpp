// tutorpad: a tutor keypad on a new pseudo-terminal, mapped as the COM port given (set the machine's
// "Com Port" to N). Each line read from the standard input is "p K" (press key K) or "r K" (release
// it), K from 0 to 127.
//   tutorpad N
#include "peers/cellcontroller/CellController.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    win::TPseudoTerminal line;
    if (port < 1 || !line.Open() || !win::MapComPort(port, line.SlaveName())) {
        std::fprintf(stderr, "usage: tutorpad N (cannot make the port)\n");
        return port < 1 ? 2 : 1;
    }
    std::printf("COM%d %s\n", port, line.SlaveName().c_str());
    std::fflush(stdout);
    peers::TTutorKeypadPeer pad(line);
    std::string what;
    int key = 0;
    while (std::cin >> what >> key) {
        if (key < 0 || key > 127) continue;
        if (what == "p") pad.Press(static_cast<uint8_t>(key));
        if (what == "r") pad.Release(static_cast<uint8_t>(key));
    }
    return 0;
}
