/*
 * Plays the outside partner of the milling program over a serial line, a DDE conversation or a
 * keypad wire. On the serial line a command goes out with a CR, and reply bytes collect in a
 * pending buffer until a CR LF completes a line. RunJob builds on that exchange to load a program
 * and poll it to its end. Over DDE, texts carry a closing zero byte that is added on sending and
 * cut off on receipt.
 */
#include "peers/cellcontroller/CellController.h"

#include "platform/win/Dde.h"
#include "platform/win/PseudoTerminal.h"

#include <chrono>
#include <thread>

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

std::string UpToZero(const std::string& Text) {
    const size_t zero = Text.find('\0');
    return zero == std::string::npos ? Text : Text.substr(0, zero);
}

TCellControllerLine::TCellControllerLine(win::TPseudoTerminal& Line, TPump Pump)
    : FLine(Line), FPump(std::move(Pump)) {}

bool TCellControllerLine::Send(const std::string& Bytes) {
    return FLine.WriteText(Bytes);
}

std::optional<std::string> TCellControllerLine::ReadLine(int32_t TimeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        // The buffer is searched before the deadline is tested, so a line already received is
        // returned even with a timeout of 0.
        const size_t crlf = FPending.find("\r\n");
        if (crlf != std::string::npos) {
            std::string line = FPending.substr(0, crlf);
            // Bytes after the CR LF stay for the next call: "OK\r\nEX" yields "OK" and keeps "EX".
            FPending.erase(0, crlf + 2);
            return line;
        }
        if (Clock::now() >= end) return std::nullopt;
        uint8_t buffer[256];
        // With a pump the read does not wait, so the program's events can run in this same thread
        // whenever no bytes have come; without one it waits up to 10 ms.
        const int32_t n = FLine.Read(buffer, sizeof buffer, FPump ? 0 : 10);
        if (n < 0) return std::nullopt;
        FPending.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
        if (n == 0 && FPump) FPump();
    }
}

std::optional<std::string> TCellControllerLine::Ask(const std::string& Command, int32_t TimeoutMs) {
    // Drops leftovers already buffered, so that they are not taken for the reply to this command.
    FPending.clear();
    if (!Send(Command + "\r")) return std::nullopt;
    return ReadLine(TimeoutMs);
}

TCellControllerLine::TJob TCellControllerLine::RunJob(const std::string& FileName, int32_t PollMs,
                                                      int32_t TimeoutMs) {
    TJob job;
    job.LoadReply = Load(FileName).value_or("");
    if (job.LoadReply != "EXEC") return job;
    // The limit is tested only between polls, and each request has its own timeout, so a job can
    // run somewhat past TimeoutMs.
    const auto end = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (Clock::now() < end) {
        const auto status = Status();
        if (!status) return job;
        job.Statuses.push_back(*status);
        const auto block = Block();
        if (!block) return job;
        job.Blocks.push_back(*block);
        // A '0' as the second character of the status ends the job. The test comes after the block
        // request, so a finished job has as many blocks as statuses.
        if (status->size() >= 2 && (*status)[1] == '0') {
            job.Finished = true;
            return job;
        }
        const auto wake = Clock::now() + std::chrono::milliseconds(PollMs);
        while (Clock::now() < wake) {
            if (FPump)
                FPump();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return job;
}

TCellControllerDde::TCellControllerDde(win::TDdeClient& Client) : FClient(Client) {
    // The handler captures this, so the object must stay in place for as long as the client can
    // deliver values.
    FClient.OnAdvise = [this](void*, const std::string&, const std::string&, const std::string& data) {
        Advised.push_back(UpToZero(data));
    };
}

bool TCellControllerDde::Connect(const std::string& Service, const std::string& Topic) {
    return FClient.Connect(Service, Topic);
}

bool TCellControllerDde::Poke(const std::string& Text) {
    return FClient.Poke("status", Text + '\0');
}

// Number 5 with "BRACKET.FNC" gives "DoCommand 5 BRACKET.FNC"; an empty argument leaves no
// trailing space.
bool TCellControllerDde::DoCommand(int32_t Number, const std::string& Argument) {
    return Poke("DoCommand " + std::to_string(Number) + (Argument.empty() ? "" : " " + Argument));
}

std::optional<std::string> TCellControllerDde::Status() {
    const auto value = FClient.Request("status");
    if (!value) return std::nullopt;
    return UpToZero(*value);
}

bool TCellControllerDde::Advise() {
    return FClient.StartAdvise("status");
}

// A partial write counts as failure.
bool TTutorKeypadPeer::SendBytes(const std::vector<uint8_t>& Bytes) {
    return FLine.Write(Bytes.data(), Bytes.size()) == static_cast<int32_t>(Bytes.size());
}

// Masking bit 7 keeps a press from looking like a release: key 5 sends 0x05 here and 0x85 from
// Release.
bool TTutorKeypadPeer::Press(uint8_t Key) {
    return SendBytes({static_cast<uint8_t>(Key & 0x7F)});
}

bool TTutorKeypadPeer::Release(uint8_t Key) {
    return SendBytes({static_cast<uint8_t>(Key | 0x80)});
}

} // namespace peers
