// A same-user client on a raw local socket, for the servers' read time-outs: it sends what it is
// given (half a frame, say) and then watches for the server to close the connection.
#pragma once

#include <string>

namespace wintest {

class THalfFramePeer {
public:
    // Connects to the local socket at Path; Connected() tells whether that worked.
    explicit THalfFramePeer(const std::string& Path);
    ~THalfFramePeer();
    THalfFramePeer(const THalfFramePeer&) = delete;
    THalfFramePeer& operator=(const THalfFramePeer&) = delete;

    bool Connected() const { return fd_ >= 0; }
    bool Send(const std::string& Bytes);
    // Serves the event loop until the server has closed the connection (true) or Rounds rounds of
    // about 10 ms went by with it still open (false). Whatever the server sent is kept in Received.
    bool WaitClosed(int Rounds = 3000);
    // Reads what has arrived, without waiting; false once the server has closed the connection.
    bool StillOpen();

    std::string Received;

private:
    int fd_ = -1;
};

} // namespace wintest
