// Output of "ip -o link show", "ip -o -4 addr show" and "ping" as the network configuration reads it:
// every adapter read has a plain name and dotted addresses, and its listing reads back.
#include "fuzz/support/FuzzSupport.h"
#include "platform/win/NetConfig.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    cvfuzz::Setup();
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    const size_t split = text.find('\x01');
    const std::string links = text.substr(0, split);
    const std::string addresses = split == std::string::npos ? std::string() : text.substr(split + 1);
    for (const win::TIpAdapter& a : win::ParseIpLinks(links, addresses)) {
        cvfuzz::Check(!a.Name.empty() && a.Name.size() <= 15);
        for (const auto& [address, prefix] : a.IPv4)
            cvfuzz::Check(win::IsDottedIPv4(address) && prefix >= 0 && prefix <= 32);
    }
    (void)win::IpConfigText(win::ParseIpLinks(links, addresses));
    (void)win::PingAnswered(text, "192.168.0.250");
    return 0;
}
