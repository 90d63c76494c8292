/*
 * Plays a machine control's end of a serial line from one worker thread. Callers append chunks to
 * a queue under FLock, and Run takes them one at a time, writes each and goes on reading while its
 * pause lasts. Handle records what was read and may queue more output itself, so answers and
 * punched programs leave through the same queue in the order they were queued. Start keeps just
 * the address of the line, which must therefore outlive the thread until Stop has joined it.
 */
#include "peers/serilink/TransferPeer.h"

#include <algorithm>
#include <chrono>

namespace peers {

namespace {
constexpr char kDc2 = 18;
}

std::vector<std::string> PunchChunks(const std::vector<std::string>& Lines, const TPunchFormat& Format) {
    // The cuts ignore line borders: "N1" and "N2" with CR, one NUL and size 3 make 8 bytes, so
    // chunks of 3, 3 and 2.
    std::string all;
    for (const std::string& line : Lines)
        all += line + Format.LineEnd + std::string(Format.NulsBetween, '\0');
    std::vector<std::string> chunks;
    // With a size of 0 the loop below would not advance.
    const size_t size = std::max<size_t>(1, Format.ChunkSize);
    for (size_t at = 0; at < all.size(); at += size)
        chunks.push_back(all.substr(at, size));
    return chunks;
}

TTransferPeer::~TTransferPeer() {
    Stop();
}

void TTransferPeer::Start(win::TPseudoTerminal& Line) {
    // Assigning to a thread that is still joinable ends the program, so an earlier run is joined
    // first.
    Stop();
    FLine = &Line;
    FStop = false;
    FRunning = true;
    FThread = std::thread([this] { Run(); });
}

void TTransferPeer::Stop() {
    FStop = true;
    FChanged.notify_all();
    if (FThread.joinable()) FThread.join();
    FRunning = false;
}

std::string TTransferPeer::Received() const {
    std::lock_guard lock(FLock);
    return FReceived;
}

void TTransferPeer::ClearReceived() {
    std::lock_guard lock(FLock);
    FReceived.clear();
}

bool TTransferPeer::WaitReceived(size_t Count, uint32_t TimeoutMs) const {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, std::chrono::milliseconds(TimeoutMs),
                             [&] { return FReceived.size() >= Count; });
}

void TTransferPeer::SetPositionLine(std::string Line) {
    std::lock_guard lock(FLock);
    FPosition = std::move(Line);
}

void TTransferPeer::Queue(std::vector<TChunk> Chunks) {
    // One lock for the whole list keeps another caller's bytes from landing inside a program.
    std::lock_guard lock(FLock);
    for (TChunk& c : Chunks)
        FOut.push_back(std::move(c));
}

void TTransferPeer::Punch(const std::vector<std::string>& Lines, const TPunchFormat& Format) {
    std::vector<TChunk> chunks;
    for (std::string& bytes : PunchChunks(Lines, Format))
        chunks.push_back({std::move(bytes), Format.PauseMs});
    Queue(std::move(chunks));
}

void TTransferPeer::SendRaw(std::string Bytes) {
    Queue({{std::move(Bytes), 0}});
}

bool TTransferPeer::Busy() const {
    std::lock_guard lock(FLock);
    // FWriting covers the chunk already taken off the queue, its pause included.
    return FWriting || !FOut.empty();
}

void TTransferPeer::SetPunchOnRequest(std::vector<std::string> Lines, TPunchFormat Format) {
    std::lock_guard lock(FLock);
    FRequestLines = std::move(Lines);
    FRequestFormat = std::move(Format);
}

void TTransferPeer::Handle(const std::string& Bytes) {
    bool answer = false, punch = false;
    std::vector<std::string> lines;
    TPunchFormat format;
    std::string position;
    {
        std::lock_guard lock(FLock);
        const size_t before = FReceived.size();
        FReceived += Bytes;
        // "WH" CR LF complete in what has now arrived (it may come in pieces).
        const size_t from = before >= 3 ? before - 3 : 0;
        answer = FReceived.find("WH\r\n", from) != std::string::npos;
        position = FPosition;
        punch = Bytes.find(kDc2) != std::string::npos && !FRequestLines.empty();
        if (punch) {
            lines = FRequestLines;
            format = FRequestFormat;
        }
    }
    FChanged.notify_all();
    // SendRaw and Punch take FLock themselves, so they run after it is released.
    if (answer) SendRaw(position + "\r\n");
    if (punch) Punch(lines, format);
}

void TTransferPeer::Run() {
    uint8_t buffer[1024];
    while (!FStop) {
        TChunk next;
        bool have = false;
        {
            std::lock_guard lock(FLock);
            if (!FOut.empty()) {
                next = std::move(FOut.front());
                FOut.pop_front();
                // Set under the same lock as the removal, so Busy sees no gap between the two.
                have = FWriting = true;
            }
        }
        if (have) {
            FLine->Write(reinterpret_cast<const uint8_t*>(next.Bytes.data()), next.Bytes.size());
            // Read while pausing, so a query or XOFF answer is never held up by a long pause.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(next.PauseMs);
            // The body runs at least once, so a long queue without pauses still gets its input
            // read.
            do {
                const int32_t n = FLine->Read(buffer, sizeof buffer, next.PauseMs ? 5 : 0);
                if (n < 0) break;
                if (n > 0) Handle(std::string(reinterpret_cast<char*>(buffer), n));
            } while (!FStop && std::chrono::steady_clock::now() < until);
            std::lock_guard lock(FLock);
            FWriting = false;
            continue;
        }
        const int32_t n = FLine->Read(buffer, sizeof buffer, 10);
        if (n < 0) break;
        if (n > 0) Handle(std::string(reinterpret_cast<char*>(buffer), n));
    }
    FRunning = false;
}

} // namespace peers
