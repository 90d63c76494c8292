// DDE frames as they arrive on a service socket: a frame read is bounded by the bytes given, and
// writing it again gives the same bytes back.
#include "fuzz/support/FuzzSupport.h"
#include "platform/win/Dde.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    // Every frame in the input, in turn, as a server reads a stream.
    for (int frames = 0; frames < 64 && !bytes.empty(); ++frames) {
        win::TDdeFrame frame;
        const int64_t length = win::DecodeDdeFrame(bytes, frame);
        cvfuzz::Check(length <= static_cast<int64_t>(bytes.size()));
        if (length <= 0) break;
        cvfuzz::Check(length <= static_cast<int64_t>(win::MaxDdeFrame));
        cvfuzz::Check(win::EncodeDdeFrame(frame) == bytes.substr(0, static_cast<size_t>(length)));
        bytes.remove_prefix(static_cast<size_t>(length));
    }
    return 0;
}
