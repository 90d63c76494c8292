// Bytes from either end of the Trio simulator link: split into lines, each read as a request and as
// an answer; numbers that are read must write back to the same value.
#include "fuzz/support/FuzzSupport.h"
#include "platform/devices/TrioLine.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    namespace tl = dev::trioline;
    tl::TLineBuffer buffer;
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    // Arrives in two pieces, as a socket may deliver it.
    buffer.Add(bytes.substr(0, Size / 2));
    buffer.Add(bytes.substr(Size / 2));
    while (auto line = buffer.Next()) {
        cvfuzz::Check(line->size() <= tl::MaxLine);
        const tl::TRequest q = tl::ParseRequest(*line);
        if (q.Numbers) {
            cvfuzz::Check(q.Numbers->size() <= static_cast<size_t>(tl::MaxValues));
            for (double v : *q.Numbers)
                cvfuzz::Check(tl::ParseNumber(tl::Number(v)) == v);
        }
        tl::TAnswer a;
        if (tl::ParseAnswer(*line, a)) cvfuzz::Check(a.Ok || a.Values.empty());
    }
    return 0;
}
