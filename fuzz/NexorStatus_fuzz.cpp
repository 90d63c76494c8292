// Replies of the router controller as the router driver takes a status reply apart: a reply it keeps
// has its x, y and z, its information text is the end of the reply, and taking it apart again gives
// the same.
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
    cvfuzz::Check(s.Info.size() <= text.size() &&
                  text.compare(text.size() - s.Info.size(), s.Info.size(), s.Info) == 0);
    TNexorStatus again;
    cvfuzz::Check(ParseNexorStatus(reply, "xz?", again) && again.X == s.X && again.Y == s.Y &&
                  again.Z == s.Z && again.Info == s.Info);
    return 0;
}
