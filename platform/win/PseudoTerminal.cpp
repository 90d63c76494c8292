/*
 * Opens a pseudo-terminal pair and moves bytes through its master end. Open keeps both
 * descriptors, and an FMaster of -1 marks the closed state that Read and Write test first. The
 * master does not block, so both use poll to wait.
 */
#include "platform/win/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace win {

TPseudoTerminal::~TPseudoTerminal() {
    Close();
}

bool TPseudoTerminal::Open() {
    // Opening again drops the earlier pair first, so its descriptors don't leak.
    Close();
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    // Without this a full line would hold write itself, and the EAGAIN handling in Write would
    // never run.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    FMaster = master;
    FSlave = slave;
    FSlaveName = name;
    return true;
}

void TPseudoTerminal::Close() {
    if (FMaster >= 0) ::close(FMaster);
    if (FSlave >= 0) ::close(FSlave);
    FMaster = FSlave = -1;
}

int32_t TPseudoTerminal::Read(uint8_t* Data, size_t Size, int32_t TimeoutMs) {
    if (FMaster < 0) return -1;
    pollfd p{FMaster, POLLIN, 0};
    const int ready = ::poll(&p, 1, TimeoutMs);
    // A timeout or a signal counts as no data yet, not as a failure.
    if (ready <= 0) return ready < 0 && errno != EINTR ? -1 : 0;
    const ssize_t n = ::read(FMaster, Data, Size);
    if (n >= 0) return static_cast<int32_t>(n);
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

int32_t TPseudoTerminal::Write(const uint8_t* Data, size_t Size) {
    if (FMaster < 0) return -1;
    size_t done = 0;
    while (done < Size) {
        const ssize_t n = ::write(FMaster, Data + done, Size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
        // The line is full or a signal came: wait up to 10 ms for room, then go on with the rest.
        pollfd p{FMaster, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    return static_cast<int32_t>(done);
}

bool TPseudoTerminal::WriteText(const std::string& Text) {
    // True only when the whole text was taken.
    return Write(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()) ==
           static_cast<int32_t>(Text.size());
}

} // namespace win
