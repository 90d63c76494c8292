// Single-instance hand-over: a running program's top-level window, found by its class name, receives
// a WM_COPYDATA payload over a per-user local socket in a private runtime folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// The WM_COPYDATA payload: the number the sender chose and its bytes (lpData, cbData).
struct TCopyData {
    uintptr_t dwData = 0;
    std::string Bytes;
};

// Reads one hand-over frame from the front of Bytes (what has arrived so far): the frame's length
// with Data filled once it is whole, 0 while more bytes are due, -1 when the frame is refused (not a
// hand-over, or a payload over TInstanceServer::MaxPayload).
int64_t DecodeCopyDataFrame(std::string_view Bytes, TCopyData& Data);

// The private folder that holds the hand-over sockets, without trailing separator: with CUTVANE_ROOT
// set, $XDG_RUNTIME_DIR when it lies below the root, else <root>/run; without it $XDG_RUNTIME_DIR,
// else /tmp/cutvane6-<uid>. The folder (and a sub-folder we create) must belong to the user and give
// nobody else any access; "" when no such folder can be had, and then there is no hand-over.
std::string RuntimeFolder();

// The socket path of a window class in RuntimeFolder(); "" without a runtime folder.
std::string InstanceSocketPath(const std::string& windowClass);
// A socket path in RuntimeFolder(): Prefix, Name with every character but letters, digits, "-" and
// "_" made "_", and ".sock"; "" without a runtime folder.
std::string RuntimeSocketPath(const std::string& Prefix, const std::string& Name);
// True when the process at the other end of a connected local socket runs as this user.
bool PeerIsSameUser(intptr_t SocketDescriptor);

// The listening side: the first instance registers its main window class. Connections are taken only
// from processes of the same user (the peer's credentials are checked); anything else is closed
// unanswered. Payloads are handled one at a time on the user-interface thread, in arrival order, and
// the handler's result goes back to the sender. Needs the Qt event loop.
class TInstanceServer {
public:
    using THandler = std::function<intptr_t(const TCopyData& data)>;

    explicit TInstanceServer(std::string windowClass);
    ~TInstanceServer();
    TInstanceServer(const TInstanceServer&) = delete;
    TInstanceServer& operator=(const TInstanceServer&) = delete;

    // Starts listening. False when another live instance already listens, or there is no runtime
    // folder. A socket left behind by an instance that died is replaced.
    bool Listen();
    bool Listening() const;
    // Runs for every accepted payload; an unset handler answers 0.
    THandler OnCopyData;

    // Payloads larger than this are refused (the connection is closed unanswered).
    static constexpr uint32_t MaxPayload = 64 * 1024;
    // Program-clock milliseconds a client has, from connecting, to send its whole request; after
    // that the connection is closed unanswered.
    static constexpr uint32_t RequestTimeoutMs = 5000;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// True when an instance of the window class listens (FindWindow by class).
bool FindInstanceWindow(const std::string& windowClass);

// Sends the payload to the running instance of the window class and waits for its answer
// (SendMessage with WM_COPYDATA): the handler's result, or nothing when no instance answered within
// the time-out. Blocks the calling thread; must not run on the listening instance's own UI thread.
std::optional<intptr_t> SendCopyData(const std::string& windowClass, const TCopyData& data,
                                     int32_t timeoutMs = 60000);

} // namespace win
