/*
 * Plays a bare client on a local stream socket so that a test can send incomplete data and see
 * when the server hangs up. The constructor connects, Send writes, and WaitClosed alternates
 * between running Qt events and polling StillOpen.
 */
#include "platform/win/tests/support/HalfFramePeer.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace wintest {

// A failed step leaves fd_ at -1, which the other methods check.
THalfFramePeer::THalfFramePeer(const std::string& Path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, Path.c_str(), sizeof(addr.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return;
    }
    fd_ = fd;
}

THalfFramePeer::~THalfFramePeer() {
    if (fd_ >= 0) close(fd_);
}

// MSG_NOSIGNAL turns a write to a closed connection into a false result instead of a SIGPIPE that
// would end the test process.
bool THalfFramePeer::Send(const std::string& Bytes) {
    return fd_ >= 0 &&
           send(fd_, Bytes.data(), Bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Bytes.size());
}

bool THalfFramePeer::StillOpen() {
    if (fd_ < 0) return false;
    for (;;) {
        char buf[256];
        const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            Received.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return false;
        // Nothing to read yet means open; another error, such as a reset, counts as closed.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

bool THalfFramePeer::WaitClosed(int Rounds) {
    for (int i = 0; i < Rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!StillOpen()) return true;
        usleep(10000);
    }
    return false;
}

} // namespace wintest
