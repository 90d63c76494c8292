// celldde: a cell controller on this computer talking to Cutvane6 over DDE (service "miller", topic
// "data", item "status"). Each argument is one command: "N" or "N:ARGUMENT" is poked as "DoCommand N
// ARGUMENT"; every status change is printed until the last command's work has ended.
//   celldde 5:BRACKET.FNC 3:BRACKET.FNC
#include "peers/cellcontroller/CellController.h"
#include "platform/win/Dde.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: celldde N[:ARGUMENT] ...\n");
        return 2;
    }
    win::TDdeClient client;
    peers::TCellControllerDde cell(client);
    if (!cell.Connect()) {
        std::fprintf(stderr, "celldde: no DDE server \"miller\" of this user\n");
        return 1;
    }
    cell.Advise();
    size_t shown = 0;
    auto show = [&] {
        for (; shown < cell.Advised.size(); ++shown)
            std::printf("status %s\n", cell.Advised[shown].c_str());
        std::fflush(stdout);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t colon = arg.find(':');
        const int number = std::atoi(arg.substr(0, colon).c_str());
        cell.DoCommand(number, colon == std::string::npos ? "" : arg.substr(colon + 1));
        // Wait for the command's end: the status leaves "BUSY ".
        for (;;) {
            client.ProcessFor(200);
            show();
            const auto status = cell.Status();
            if (!status || status->rfind("BUSY", 0) != 0) break;
        }
        if (const auto status = cell.Status()) std::printf("done %s\n", status->c_str());
    }
    return 0;
}
