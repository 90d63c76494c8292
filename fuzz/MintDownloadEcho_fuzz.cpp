// What a Mint card's command line echoes while a program is downloaded, in deliveries of any size:
// the download of the serial threads sees a prompt in a delivery that holds ">", and the version
// form's download waits for ">", "LOAD" or "Morvane" (or an ETX, a status byte, a line): the answer is
// complete exactly when its text holds what was waited for, and nothing is added once it is.
#include "controllers/GetMintVersion.h"
#include "controllers/StdMint.h"
#include "fuzz/support/FuzzSupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    if (Size < 1) return 0;
    static const char* const kWaits[] = {">", "LOAD", "Morvane", ""};
    const std::string wait = kWaits[Data[0] & 3];
    const char16_t waitChar = (Data[0] & 4) ? 3 : 0;
    const size_t piece = (Data[0] >> 3) + 1;
    const uint8_t* bytes = Data + 1;
    const size_t n = Size - 1;

    std::string incoming;
    bool done = false;
    size_t before = 0;
    for (size_t at = 0; at < n; at += piece) {
        const uint32_t size = static_cast<uint32_t>(std::min(piece, n - at));
        cvfuzz::Check(MintPromptIn(bytes + at, size) ==
                      std::any_of(bytes + at, bytes + at + size, [](uint8_t c) { return c == '>'; }));
        const bool was = done;
        done = MintAnswerReceive(incoming, done, wait, waitChar, bytes + at, size);
        if (was) cvfuzz::Check(done && incoming.size() == before);
        before = incoming.size();
        if (!wait.empty() && !done) cvfuzz::Check(incoming.find(wait) == std::string::npos);
        if (!wait.empty() && done && waitChar == 0) cvfuzz::Check(incoming.find(wait) != std::string::npos);
        if (wait.empty() && waitChar == 0) cvfuzz::Check(!done);
    }
    cvfuzz::Check(std::all_of(incoming.begin(), incoming.end(), [](char c) {
        const auto b = static_cast<uint8_t>(c);
        return b >= 14 && b <= 132;
    }));
    return 0;
}
