// serilinkpeer: a machine control's tape port on a new pseudo-terminal, mapped as the COM port given.
//   serilinkpeer N [--file PROGRAM] [--cr] [--chunk BYTES] [--pause MS] [--nuls COUNT] [--log FILE]
// It prints "COMN <device>" once the port is there. What it receives goes to the log file (or is
// counted); DC2 (ASCII 18, sent with "Send Char Now") makes it punch the program file back; "WH" CR
// LF is answered with a position line. It runs until it is stopped (SIGTERM, SIGINT).
#include "peers/serilink/TransferPeer.h"
#include "platform/rtl/StringList.h"
#include "platform/win/SerialPort.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) {
    gStop = 1;
}

int Usage() {
    std::fprintf(stderr, "usage: serilinkpeer N [--file PROGRAM] [--cr] [--chunk BYTES] [--pause MS] "
                         "[--nuls COUNT] [--log FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const int port = std::atoi(argv[1]);
    if (port < 1) return Usage();
    peers::TPunchFormat format;
    std::string file, log;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--file" && hasValue)
            file = argv[++i];
        else if (arg == "--cr")
            format.LineEnd = "\r";
        else if (arg == "--chunk" && hasValue)
            format.ChunkSize = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
        else if (arg == "--pause" && hasValue)
            format.PauseMs = static_cast<uint32_t>(std::max(0, std::atoi(argv[++i])));
        else if (arg == "--nuls" && hasValue)
            format.NulsBetween = static_cast<uint32_t>(std::max(0, std::atoi(argv[++i])));
        else if (arg == "--log" && hasValue)
            log = argv[++i];
        else
            return Usage();
    }
    win::TPseudoTerminal line;
    if (!line.Open() || !win::MapComPort(port, line.SlaveName())) {
        std::fprintf(stderr, "serilinkpeer: cannot make the port\n");
        return 1;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    peers::TTransferPeer peer;
    if (!file.empty()) {
        vcl::TStringList lines;
        if (!lines.LoadFromFile(file)) {
            std::fprintf(stderr, "serilinkpeer: cannot read %s\n", file.c_str());
            return 1;
        }
        std::vector<std::string> program;
        for (int32_t i = 0; i < lines.Count(); ++i)
            program.push_back(lines[i]);
        peer.SetPunchOnRequest(std::move(program), format);
    }
    peer.Start(line);
    std::printf("COM%d %s\n", port, line.SlaveName().c_str());
    std::fflush(stdout);
    size_t logged = 0;
    while (!gStop && peer.Running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string got = peer.Received();
        if (got.size() > logged && !log.empty()) {
            std::ofstream out(log, std::ios::app | std::ios::binary);
            out << got.substr(logged);
        }
        logged = got.size();
    }
    peer.Stop();
    line.Close();
    return 0;
}
