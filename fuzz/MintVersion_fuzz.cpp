// What a Mint card answers the version form on RS232, in deliveries of any size: the version probe
// keeps the text characters only and completes at an ETX or a line after "MINT"; a location's answer
// read as ReadComms reads it gives a finite number (-1 when there is none), and a whole number only
// within reach of the value.
#include "controllers/GetMintVersion.h"
#include "fuzz/support/FuzzSupport.h"

#include <algorithm>
#include <cmath>

namespace {

bool Text(uint8_t c) {
    return c >= 14 && c <= 132;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    if (Size < 1) return 0;
    const size_t piece = Data[0] % 16 + 1;
    const uint8_t* bytes = Data + 1;
    const size_t n = Size - 1;

    std::string version;
    size_t kept = 0;
    for (size_t at = 0; at < n; at += piece) {
        const uint32_t size = static_cast<uint32_t>(std::min(piece, n - at));
        const bool complete = MintVersionReceive(version, bytes + at, size);
        const bool ender =
            std::any_of(bytes + at, bytes + at + size, [](uint8_t c) { return c == 3 || c == '\n'; });
        cvfuzz::Check(!complete || ender);
        kept += static_cast<size_t>(std::count_if(bytes + at, bytes + at + size, Text));
    }
    cvfuzz::Check(version.size() == kept);
    cvfuzz::Check(
        std::all_of(version.begin(), version.end(), [](char c) { return Text(static_cast<uint8_t>(c)); }));

    // ReadComms: waits for the ETX, then reads the text between the tag and the last two characters.
    std::string incoming;
    bool done = false;
    for (size_t at = 0; at < n; at += piece)
        done = MintAnswerReceive(incoming, done, "", 3, bytes + at,
                                 static_cast<uint32_t>(std::min(piece, n - at)));
    const double value = MintCommsAnswerValue(incoming);
    cvfuzz::Check(std::isfinite(value));
    if (incoming.size() < 4) cvfuzz::Check(value == -1);
    if (const std::optional<int32_t> whole = MintWholeValue(value))
        cvfuzz::Check(std::abs(*whole - value) <= 0.5);
    else
        cvfuzz::Check(std::abs(value) >= 2e9);
    return 0;
}
