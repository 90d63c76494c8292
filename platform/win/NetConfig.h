// The network configuration the Ethernet set-up window needs: the adapters with their state and IPv4
// addresses, a static address in a /24 subnet or automatic addressing, and a ping. The answers are the
// texts of the tools the window was made for ("ipconfig /all", "netsh", "ping"), so one reading of
// them serves every backend. The Linux backend runs "ip" and "ping" with argument lists, never a
// shell, and changes nothing without CAP_NET_ADMIN; tests install their own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace win {

class INetConfig {
public:
    virtual ~INetConfig() = default;
    // The Ethernet adapters as "ipconfig /all" lists them.
    virtual std::string ListAdapters() = 0;
    // "" when done; "The object already exists." when the address is taken; a text naming the
    // administrator when the rights are missing; anything else is an error text.
    virtual std::string SetStatic(const std::string& Adapter, const std::string& Address,
                                  const std::string& Mask) = 0;
    virtual std::string SetAutomatic(const std::string& Adapter) = 0;
    // "" when this process may change the configuration, else the refusal naming the administrator.
    virtual std::string CheckRights() { return {}; }
    // Lines "Reply from <address>: ..." for each answer.
    virtual std::string Ping(const std::string& Address, int32_t TimeoutMs) = 0;
};

// The installed configuration (the Linux backend unless a test installed its own).
INetConfig& NetConfig();
// Installs one (not owned; nullptr puts the Linux backend back) and answers the previous one.
INetConfig* SetNetConfig(INetConfig* Config);

// ---- The Linux backend's readings, on the tools' recorded output ----------------------------------
struct TIpAdapter {
    std::string Name;
    bool Up = false;
    std::vector<std::pair<std::string, int32_t>> IPv4; // address, prefix length
};
// "ip -o link show" and "ip -o -4 addr show": the Ethernet adapters (link/ether) in order.
std::vector<TIpAdapter> ParseIpLinks(const std::string& Links, const std::string& Addresses);
// The adapters as "ipconfig /all" would list them.
std::string IpConfigText(const std::vector<TIpAdapter>& Adapters);
// True when "ping" output holds an answer from Address.
bool PingAnswered(const std::string& Output, const std::string& Address);
// The lines of a tool's output, whatever its line breaks.
std::vector<std::string> OutputLines(const std::string& Text);
// Four dotted decimal octets, nothing else.
bool IsDottedIPv4(const std::string& Text);
// The mask of a prefix length ("255.255.255.0" for 24); the prefix of a mask, -1 for none.
std::string MaskOfPrefix(int32_t Prefix);
int32_t PrefixOfMask(const std::string& Mask);

} // namespace win
