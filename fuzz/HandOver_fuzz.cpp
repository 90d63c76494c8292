// The single-instance hand-over: bytes as they arrive on the instance socket, read as a frame, and
// its payload read as the file name the running program then opens.
#include "control/main_form3_2.h"
#include "fuzz/support/FuzzSupport.h"
#include "platform/win/SingleInstance.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    win::TCopyData frame;
    const int64_t length = win::DecodeCopyDataFrame(bytes, frame);
    if (length > static_cast<int64_t>(Size)) std::abort();
    if (length <= 0) {
        // A payload sent as it is, without its frame, as a sender might mean it.
        frame.Bytes.assign(bytes);
    }
    if (frame.Bytes.size() > win::TInstanceServer::MaxPayload) return 0;
    const std::string name = HandOverFileName(frame);
    (void)HandOverPayload(name);
    return 0;
}
