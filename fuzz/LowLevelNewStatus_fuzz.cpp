// "zz" replies of a Mint card as the FIFO Mint driver reads them: positions are integers or the
// not-given mark, and an idle axis is one whose field reads exactly 1.
#include "controllers/LowLevelNew.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string reply(reinterpret_cast<const char*>(Data), Size);
    const TLowLevelNewStatus s = ParseLowLevelNewStatus(reply);
    if (reply.find(',') == std::string::npos) cvfuzz::Check(!s.XIdle && !s.YIdle && !s.ZIdle);
    if (reply.empty()) cvfuzz::Check(s.X == 9999999 && s.Y == 9999999 && s.Z == 9999999);
    return 0;
}
