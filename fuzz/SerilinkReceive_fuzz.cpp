// The communicator's received bytes and line reader: the input, cut into chunks at every byte 0x01,
// goes through the line assembly (every byte above 13 reaches a line or the pending text, in order,
// and nothing up to 13 does); the same bytes as editor text are walked line by line for sending,
// which ends, moves forward every step and never yields a CR.
#include "fuzz/support/FuzzSupport.h"
#include "tools/serilink/LineText.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string bytes(reinterpret_cast<const char*>(Data), Size);
    serilink::TReceivedLines lines;
    std::string kept, expected;
    size_t from = 0;
    size_t crs = 0, got = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\x01') continue;
        for (const std::string& line : lines.Add(std::string_view(bytes).substr(from, i - from))) {
            for (const char c : line)
                cvfuzz::Check(static_cast<unsigned char>(c) > 13);
            kept += line;
            ++got;
        }
        from = i + 1;
    }
    kept += lines.Flush();
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) > 13) expected += c;
        if (c == '\r') ++crs;
    }
    cvfuzz::Check(kept == expected);
    cvfuzz::Check(got == crs);

    int32_t position = 0;
    std::string line;
    size_t steps = 0;
    for (bool more = true; more;) {
        const int32_t before = position;
        more = serilink::NextSendLine(bytes, position, line);
        cvfuzz::Check(line.find('\r') == std::string::npos);
        cvfuzz::Check(bytes.empty() || position > before);
        cvfuzz::Check(++steps <= crs + 1);
    }
    return 0;
}
