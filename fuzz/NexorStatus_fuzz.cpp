// Replies of the router controller as the router driver takes a status reply apart: a reply it keeps
// holds integers that print back to the digits it read.
#include "controllers/ControllerNexor.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string reply(reinterpret_cast<const char*>(Data), Size);
    TNexorStatus s;
    if (!ParseNexorStatus(reply, "xz?", s)) return 0;
    const std::string text = reply.compare(0, 3, "xz?") == 0 ? reply.substr(3) : reply;
    cvfuzz::Check(text.find('x') != std::string::npos && text.find('y') != std::string::npos &&
                  text.find('z') != std::string::npos);
    cvfuzz::Check(!s.HasX || text.find(std::to_string(s.X)) != std::string::npos || s.X == 0);
    cvfuzz::Check(s.Info.size() <= text.size());
    return 0;
}
