// What a cell controller sends: bytes on the serial line, cut into receive events at the input's
// zero bytes, framed into lines and their commands; and the same bytes poked as a DDE command text.
#include "control/CIMProtocol.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    TCIMLineFramer framer;
    size_t start = 0;
    while (start <= Size) {
        size_t end = start;
        while (end < Size && Data[end] != 0)
            ++end;
        std::string line;
        if (framer.Feed(Data + start, static_cast<uint32_t>(end - start), line)) {
            cvfuzz::Check(line.find_first_of("\r\n") == std::string::npos);
            cvfuzz::Check(framer.InString.empty());
            std::string name;
            if (ClassifyCIMLine(line, name) == crFile) {
                cvfuzz::Check(name.size() < line.size());
                cvfuzz::Check(name.empty() || (name.front() != ' ' && name.back() != ' '));
            }
        }
        cvfuzz::Check(framer.InString.size() <= Size);
        start = end + 1;
    }

    Tdevice_type d;
    d.file_name = "kept";
    std::string reply;
    const std::string poked = cvfuzz::Text(Data, Size);
    SplitDDECommand(poked, d, reply);
    if (poked.find("DoCommand") == std::string::npos) {
        cvfuzz::Check(reply == "IDLE " && d.commandtxt.empty() && d.file_name == "kept");
    } else {
        cvfuzz::Check(reply == "BUSY " + d.numbtxt + d.commandtxt);
        cvfuzz::Check(d.commandtxt.size() <= 256);
        cvfuzz::Check(d.numbtxt.find(' ') == std::string::npos);
    }
    return 0;
}
