/*
 * Lists, changes and probes network connections by running the ip and ping tools and reading their
 * text output. RunTool starts a tool and collects what it prints; the parsers turn that into
 * adapter records or a yes or no, and IpConfigText lays the records out in the style of ipconfig.
 * Callers reach this through NetConfig, which hands out the Linux implementation unless
 * SetNetConfig has installed another. The setters return an empty string for success and a message
 * otherwise.
 */
#include "NetConfig.h"

#include "platform/rtl/StringList.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <sstream>

extern char** environ;

namespace win {

namespace {

std::vector<std::string> Words(const std::string& Line) {
    std::vector<std::string> out;
    std::istringstream in(Line);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Runs a program found on the path with its arguments, no shell; its output and errors as text.
std::string RunTool(const std::string& Program, const std::vector<std::string>& Arguments, int& Status) {
    // Stays -1 if the pipe or the start fails or a signal ends the tool, so 0 means that it ran
    // and reported success.
    Status = -1;
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the tool. The copies made on 1 and 2
    // do not inherit that flag, so they stay open there.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<std::string> args{Program};
    args.insert(args.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The tool sees these two variables and nothing of this program's environment. The C locale
    // keeps its messages in English, which the searches for "File exists" and " bytes from "
    // depend on.
    std::vector<std::string> envText = {"LC_ALL=C", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    std::vector<char*> env;
    for (auto& e : envText)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, Program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its writing end before it reads; otherwise the pipe would never
    // report its end and the loop would wait for ever.
    close(pipeFds[1]);
    std::string output;
    if (started == 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 && output.size() < (1u << 20))
            output.append(buffer, static_cast<size_t>(n));
        int status = 0;
        // Collects the exit status and also releases the ended child, which would otherwise remain
        // as a zombie.
        waitpid(pid, &status, 0);
        Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(pipeFds[0]);
    return output;
}

// Asks for the effective capabilities of the calling thread instead of testing for user 0, so a
// process granted just this right passes too. Version 3 spreads the set over two 32-bit words;
// CAP_NET_ADMIN is number 12, hence word 0, bit 12.
bool HasNetAdmin() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_NET_ADMIN / 32].effective & (1u << (CAP_NET_ADMIN % 32))) != 0;
}

const char* kNoRights = "Changing the address of a connection needs administrator rights (CAP_NET_ADMIN).";

class TLinuxNetConfig final : public INetConfig {
public:
    std::string ListAdapters() override { return IpConfigText(Adapters()); }

    std::string SetStatic(const std::string& Adapter, const std::string& Address,
                          const std::string& Mask) override {
        if (!HasNetAdmin()) return kNoRights;
        const int32_t prefix = PrefixOfMask(Mask);
        // All input is checked before the flush, so a bad mask or unknown connection leaves the
        // present addresses alone. It also means that the tool receives only a listed name and a
        // plain dotted address.
        if (!Known(Adapter) || !IsDottedIPv4(Address) || prefix < 0)
            return "The connection or address is not valid.";
        int status = 0;
        RunTool("ip", {"-4", "addr", "flush", "dev", Adapter}, status);
        const std::string out =
            RunTool("ip", {"addr", "add", Address + "/" + std::to_string(prefix), "dev", Adapter}, status);
        if (status == 0) return {};
        if (out.find("File exists") != std::string::npos) return "The object already exists.";
        return out.empty() ? std::string("The address could not be set.") : out;
    }

    std::string SetAutomatic(const std::string& Adapter) override {
        if (!HasNetAdmin()) return kNoRights;
        if (!Known(Adapter)) return "The connection is not valid.";
        int status = 0;
        const std::string out = RunTool("ip", {"-4", "addr", "flush", "dev", Adapter}, status);
        return status == 0 ? std::string() : out;
    }

    std::string CheckRights() override { return HasNetAdmin() ? std::string() : kNoRights; }

    std::string Ping(const std::string& Address, int32_t TimeoutMs) override {
        const std::string host = Address.substr(0, Address.find(':'));
        if (!IsDottedIPv4(host)) return {};
        int status = 0;
        // ping takes its wait in seconds, fractions written with a point.
        const int32_t ms = std::max<int32_t>(1, TimeoutMs);
        // The fraction needs its leading zeros: 50 ms must become 0.050, as 0.50 would be half a
        // second. 1500 ms gives 1.500.
        std::string thousandths = std::to_string(ms % 1000);
        thousandths.insert(0, 3 - thousandths.size(), '0');
        const std::string seconds = std::to_string(ms / 1000) + "." + thousandths;
        const std::string out = RunTool("ping", {"-n", "-c", "1", "-W", seconds, host}, status);
        // The reply line is a fixed text around the host; its size, time and TTL are constants and
        // not measured values.
        return PingAnswered(out, host) ? "Reply from " + host + ": bytes=32 time<1ms TTL=64\n"
                                       : std::string("Request timed out.\n");
    }

private:
    std::vector<TIpAdapter> Adapters() {
        int status = 0;
        const std::string links = RunTool("ip", {"-o", "link", "show"}, status);
        const std::string addresses = RunTool("ip", {"-o", "-4", "addr", "show"}, status);
        return ParseIpLinks(links, addresses);
    }
    // Lists the adapters afresh on each call, so one plugged in or removed meanwhile is judged by
    // its present state. Only adapters that ParseIpLinks keeps are known, which leaves out the
    // loopback device.
    bool Known(const std::string& Adapter) {
        const auto all = Adapters();
        return std::any_of(all.begin(), all.end(), [&](const TIpAdapter& a) { return a.Name == Adapter; });
    }
};

// Returns a reference so that SetNetConfig can assign through it. The static inside the function
// is ready at first use, even from the initialisers of other files.
INetConfig*& Installed() {
    static INetConfig* installed = nullptr;
    return installed;
}

} // namespace

INetConfig& NetConfig() {
    static TLinuxNetConfig linux;
    return Installed() != nullptr ? *Installed() : linux;
}

// Returns the previous pointer so that a caller can put it back; null brings back the Linux
// implementation. The object is not owned here and must outlive its use through NetConfig.
INetConfig* SetNetConfig(INetConfig* Config) {
    INetConfig* old = Installed();
    Installed() = Config;
    return old;
}

std::vector<std::string> OutputLines(const std::string& Text) {
    vcl::TStringList list;
    list.SetText(Text);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}

// Takes exactly four parts of one to three digits, each at most 255. Two dots in a row or a dot at
// the end make an empty part, which is refused, and so is an empty text.
bool IsDottedIPv4(const std::string& Text) {
    int parts = 0;
    size_t i = 0;
    while (i <= Text.size()) {
        size_t j = Text.find('.', i);
        if (j == std::string::npos) j = Text.size();
        const std::string part = Text.substr(i, j - i);
        int v = -1;
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ::isdigit))
            return false;
        std::from_chars(part.data(), part.data() + part.size(), v);
        if (v < 0 || v > 255) return false;
        ++parts;
        i = j + 1;
        if (j == Text.size()) break;
    }
    return parts == 4 && !Text.empty() && Text.back() != '.';
}

std::string MaskOfPrefix(int32_t Prefix) {
    if (Prefix < 0 || Prefix > 32) return {};
    // Shifting a 32-bit value by 32 is undefined, so prefix 0 is handled apart. Prefix 24 shifts
    // by 8 and gives 255.255.255.0.
    const uint32_t mask = Prefix == 0 ? 0 : ~uint32_t{0} << (32 - Prefix);
    return std::to_string(mask >> 24) + "." + std::to_string((mask >> 16) & 255) + "." +
           std::to_string((mask >> 8) & 255) + "." + std::to_string(mask & 255);
}

int32_t PrefixOfMask(const std::string& Mask) {
    for (int32_t p = 0; p <= 32; ++p)
        if (MaskOfPrefix(p) == Mask) return p;
    return -1;
}

// Works in two passes: the first collects the Ethernet links, the second attaches IPv4 addresses
// to them by name. Lines of another shape are skipped.
std::vector<TIpAdapter> ParseIpLinks(const std::string& Links, const std::string& Addresses) {
    std::vector<TIpAdapter> out;
    for (const std::string& line : OutputLines(Links)) {
        if (line.find("link/ether") == std::string::npos) continue;
        const auto w = Words(line);
        if (w.size() < 3 || w[1].empty() || w[1].back() != ':') continue;
        TIpAdapter a;
        a.Name = w[1].substr(0, w[1].size() - 1);
        // A virtual link is listed with its parent, as in eth0.5@eth0; the part before the sign is
        // the name that ip accepts after "dev".
        a.Name = a.Name.substr(0, a.Name.find('@'));
        if (a.Name.empty() || a.Name.size() > 15) continue;
        // LOWER_UP among the flags means that the link has a carrier. Plain UP only says that the
        // interface is switched on, which also holds with the cable unplugged.
        a.Up = w[2].find("LOWER_UP") != std::string::npos;
        out.push_back(std::move(a));
    }
    for (const std::string& line : OutputLines(Addresses)) {
        const auto w = Words(line);
        if (w.size() < 4 || w[2] != "inet") continue;
        const size_t slash = w[3].find('/');
        if (slash == std::string::npos) continue;
        const std::string address = w[3].substr(0, slash);
        int32_t prefix = -1;
        const std::string p = w[3].substr(slash + 1);
        std::from_chars(p.data(), p.data() + p.size(), prefix);
        if (!IsDottedIPv4(address) || prefix < 0 || prefix > 32) continue;
        // An address whose device the first pass left out, such as that of the loopback device,
        // matches nothing and is dropped.
        for (TIpAdapter& a : out)
            if (a.Name == w[1]) a.IPv4.emplace_back(address, prefix);
    }
    return out;
}

std::string IpConfigText(const std::vector<TIpAdapter>& Adapters) {
    std::string text = "Linux IP Configuration\n\n";
    for (const TIpAdapter& a : Adapters) {
        text += "Ethernet adapter " + a.Name + ":\n\n";
        if (!a.Up) text += "   Media State . . . . . . . . . . . : Media disconnected\n";
        text += "   Description . . . . . . . . . . . : Ethernet " + a.Name + "\n";
        // An adapter without addresses simply gets no address lines. ParseIpLinks has limited the
        // prefixes to 0 to 32, so MaskOfPrefix does not return an empty text for them.
        for (const auto& [address, prefix] : a.IPv4) {
            text += "   IPv4 Address. . . . . . . . . . . : " + address + "\n";
            text += "   Subnet Mask . . . . . . . . . . . : " + MaskOfPrefix(prefix) + "\n";
        }
        text += "\n";
    }
    return text;
}

bool PingAnswered(const std::string& Output, const std::string& Address) {
    for (const std::string& line : OutputLines(Output))
        if (line.find(" bytes from " + Address + ":") != std::string::npos) return true;
    return false;
}

} // namespace win
