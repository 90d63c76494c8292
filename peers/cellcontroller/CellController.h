// A scripted cell controller as the milling program meets it: on the controller end of a serial
// line (load a program, read the status and the line being run), over DDE (poke "DoCommand" texts
// into "status" and follow its value), and a tutor keypad writing its press and release bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win {
class TDdeClient;
class TPseudoTerminal;
} // namespace win

namespace peers {

// Runs while a peer waits for an answer; in-process tests process the program's events here.
using TPump = std::function<void()>;

class TCellControllerLine {
public:
    // Line: the controller end of the pty whose slave the program opens (not owned).
    TCellControllerLine(win::TPseudoTerminal& Line, TPump Pump = {});

    // Sends Command and a CR, and answers the next reply line (without its CR LF); none when no line
    // came within TimeoutMs.
    std::optional<std::string> Ask(const std::string& Command, int32_t TimeoutMs = 5000);
    // Sends raw bytes as they stand.
    bool Send(const std::string& Bytes);
    // The next reply line that arrives.
    std::optional<std::string> ReadLine(int32_t TimeoutMs = 5000);

    std::optional<std::string> Load(const std::string& FileName) { return Ask("$$MACHINE FROM " + FileName); }
    std::optional<std::string> Status() { return Ask("$STATUS"); }
    std::optional<std::string> Block() { return Ask("$$BLOCK"); }

    // The cell controller's job: load the program, then ask the status (and the line being run) every
    // PollMs until the cycle has ended. The replies in order; false when a reply was missing or the
    // load was refused.
    struct TJob {
        std::string LoadReply;
        std::vector<std::string> Statuses, Blocks;
        bool Finished = false;
    };
    TJob RunJob(const std::string& FileName, int32_t PollMs = 100, int32_t TimeoutMs = 60000);

private:
    win::TPseudoTerminal& FLine;
    TPump FPump;
    std::string FPending;
};

// The DDE side: service "miller", topic "data", item "status".
class TCellControllerDde {
public:
    explicit TCellControllerDde(win::TDdeClient& Client);
    bool Connect(const std::string& Service = "miller", const std::string& Topic = "data");
    // Pokes "DoCommand N ARG" (with its zero byte); true when acknowledged.
    bool DoCommand(int32_t Number, const std::string& Argument = {});
    bool Poke(const std::string& Text);
    // The status text up to its zero byte; none when not served.
    std::optional<std::string> Status();
    bool Advise();
    // Every value the advise loop delivered, up to its zero byte.
    std::vector<std::string> Advised;

private:
    win::TDdeClient& FClient;
};

// The keypad's wire: a press is the key number, a release the number with bit 7 set.
class TTutorKeypadPeer {
public:
    explicit TTutorKeypadPeer(win::TPseudoTerminal& Line) : FLine(Line) {}
    bool Press(uint8_t Key);
    bool Release(uint8_t Key);
    bool SendBytes(const std::vector<uint8_t>& Bytes);

private:
    win::TPseudoTerminal& FLine;
};

// The text up to its first zero byte.
std::string UpToZero(const std::string& Text);

} // namespace peers
