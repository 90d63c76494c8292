// termios2 lets a port run at rates that have no Bxxx constant (14400, 56000, 128000, 256000); it
// lives in the kernel's own header, which cannot share a unit with <termios.h>.
#include "platform/win/SerialPort.h"

#include "platform/rtl/Strings.h"
#include "platform/win/Registry.h"

#include <algorithm>
#include <asm/termbits.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <iostream>
#include <linux/serial.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace win {

namespace {

struct TDataBitsFlag {
    int32_t Bits;
    tcflag_t Flag;
};
// Used in both directions: SerialControlFlags looks up the flag for a bit count, and ReadLine the
// bit count for a flag.
constexpr TDataBitsFlag kDataBits[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};

// The driver's counts are running totals that opening the port does not reset, so Open keeps a
// starting value and LineErrors subtracts it.
uint32_t DriverErrors(int Fd) {
    serial_icounter_struct counts{};
    if (ioctl(Fd, TIOCGICOUNT, &counts) != 0) return 0; // pseudo-terminals keep no counts
    return static_cast<uint32_t>(counts.frame + counts.parity + counts.overrun + counts.brk +
                                 counts.buf_overrun);
}

// Reads errno, so it must run before any other system call, such as the close on an error path,
// can change it.
std::string ErrnoText(const std::string& What) {
    return What + ": " + std::strerror(errno);
}

} // namespace

TSerialPort::~TSerialPort() {
    Close();
}

// Claims the device and puts it in raw mode. The fields are set only after every required step has
// worked, so a failed Open leaves the port closed with the cause in FLastError.
bool TSerialPort::Open(const std::string& Device) {
    Close();
    FLastError.clear();
    // O_NONBLOCK keeps the open from waiting for a carrier signal and later keeps Write from
    // blocking. O_NOCTTY stops the device from becoming the program's controlling terminal.
    const int fd = ::open(Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        FLastError = ErrnoText(Device);
        return false;
    }
    termios2 tio{};
    // Only terminal devices answer this request, so it also rejects ordinary files.
    if (ioctl(fd, TCGETS2, &tio) != 0) {
        FLastError = Device + ": not a serial device";
        ::close(fd);
        return false;
    }
    // TIOCEXCL keeps out other openers without privileges; the lock keeps out every other opener
    // that asks for it, this program's own ports included.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        FLastError = Device + ": in use by another program";
        ::close(fd);
        return false;
    }
    ioctl(fd, TIOCEXCL);
    // Turns off translation, echo, line editing, signal characters and flow control, so bytes pass
    // unchanged. Configure may turn XON/XOFF on again.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CREAD enables the receiver; CLOCAL ignores the modem status lines, so a missing carrier does
    // not count as a hang-up.
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (ioctl(fd, TCSETS2, &tio) != 0) {
        FLastError = ErrnoText(Device);
        ::close(fd);
        return false;
    }
    FFd = fd;
    FDevice = Device;
    FGone = false;
    FDriverErrorsAtOpen = DriverErrors(fd);
    FInjected = 0;
    return true;
}

void TSerialPort::Close() {
    if (FFd < 0) return;
    // The exclusive mark belongs to the terminal, not to this descriptor, so it is taken off
    // before the close.
    ioctl(FFd, TIOCNXCL);
    ::close(FFd); // drops the lock as well
    FFd = -1;
}

// Translates line settings to control flags. Seven data bits with even parity and one stop bit
// give CS7 and PARENB on top of the three flags that are always set. Because of those three a
// valid result is never 0, which leaves 0 free to mean an unsupported number of data bits.
uint32_t SerialControlFlags(const TSerialLine& Line) {
    const auto bits = std::find_if(std::begin(kDataBits), std::end(kDataBits),
                                   [&](const TDataBitsFlag& d) { return d.Bits == Line.DataBits; });
    if (bits == std::end(kDataBits)) return 0;
    tcflag_t flags = BOTHER | CREAD | CLOCAL | bits->Flag;
    switch (Line.Parity) {
    case TSerialParity::None:
        break;
    case TSerialParity::Odd:
        flags |= PARENB | PARODD;
        break;
    case TSerialParity::Even:
        flags |= PARENB;
        break;
    case TSerialParity::Mark:
        // CMSPAR makes the parity bit constant; PARODD then selects 1 (mark) instead of 0 (space).
        flags |= PARENB | CMSPAR | PARODD;
        break;
    case TSerialParity::Space:
        flags |= PARENB | CMSPAR;
        break;
    }
    if (Line.StopBits != TSerialStopBits::One) flags |= CSTOPB;
    if (Line.RtsCts) flags |= CRTSCTS;
    return flags;
}

bool TSerialPort::Configure(const TSerialLine& Line) {
    if (FFd < 0) return false;
    const uint32_t flags = SerialControlFlags(Line);
    if (flags == 0) return false;
    FLastNote.clear();
    if (Line.StopBits == TSerialStopBits::OneAndHalf) {
        FLastNote = FDevice + ": 1.5 stop bits are not available on this line; 2 are used";
        std::cerr << FLastNote << '\n';
    }
    termios2 tio{};
    if (ioctl(FFd, TCGETS2, &tio) != 0) return false;
    // The old fields must be cleared before the new flags are added: CS6 left in place under CS7
    // would read as CS8. BOTHER lies within CBAUD, so it too has to be set after this line.
    tio.c_cflag &= ~(CBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= flags;
    // With BOTHER set the kernel takes the rate from these numbers instead of from a Bxxx
    // constant.
    tio.c_ispeed = tio.c_ospeed = Line.BaudRate;
    if (Line.Parity == TSerialParity::None)
        tio.c_iflag &= ~INPCK;
    else
        tio.c_iflag |= INPCK;
    if (Line.XonXoff)
        tio.c_iflag |= IXON | IXOFF;
    else
        tio.c_iflag &= ~(IXON | IXOFF);
    return ioctl(FFd, TCSETS2, &tio) == 0;
}

bool TSerialPort::SetDTR(bool On) {
    if (FFd < 0) return false;
    int bits = TIOCM_DTR;
    // These requests change only the lines named in bits, so RTS keeps its state.
    return ioctl(FFd, On ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

// Reports what the driver holds, not what was asked for: after Configure with 1.5 stop bits this
// gives Two.
bool TSerialPort::ReadLine(TSerialLine& Line) const {
    if (FFd < 0) return false;
    termios2 tio{};
    if (ioctl(FFd, TCGETS2, &tio) != 0) return false;
    Line.BaudRate = tio.c_ospeed;
    Line.DataBits = 8;
    for (const auto& d : kDataBits)
        if ((tio.c_cflag & CSIZE) == d.Flag) Line.DataBits = d.Bits;
    if (!(tio.c_cflag & PARENB))
        Line.Parity = TSerialParity::None;
    else if (tio.c_cflag & CMSPAR)
        Line.Parity = (tio.c_cflag & PARODD) ? TSerialParity::Mark : TSerialParity::Space;
    else
        Line.Parity = (tio.c_cflag & PARODD) ? TSerialParity::Odd : TSerialParity::Even;
    Line.StopBits = (tio.c_cflag & CSTOPB) ? TSerialStopBits::Two : TSerialStopBits::One;
    Line.RtsCts = (tio.c_cflag & CRTSCTS) != 0;
    Line.XonXoff = (tio.c_iflag & IXON) != 0;
    return true;
}

// Gives the number of bytes read, 0 when none came in time or a signal interrupted the call, and
// -1 when the port is closed or fails. Size must be at least 1, since a read of 0 bytes after
// POLLIN counts as end of file. Once FGone is set, reads and writes fail until the next Open.
int32_t TSerialPort::Read(uint8_t* Data, size_t Size, int32_t TimeoutMs) {
    if (FFd < 0 || FGone) return -1;
    pollfd p{FFd, POLLIN, 0};
    const int ready = ::poll(&p, 1, TimeoutMs);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    if (ready == 0) return 0;
    // Looked at before any hang-up flag, so bytes that arrived before the device went away are
    // still delivered.
    if (p.revents & POLLIN) {
        const ssize_t n = ::read(FFd, Data, Size);
        if (n > 0) return static_cast<int32_t>(n);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    }
    // A hang-up, an error, or end of file on a readable device: the device is no longer there.
    FGone = true;
    return -1;
}

// May take fewer bytes than Size because the descriptor does not block; the caller sends the rest
// with another call. 0 means nothing was taken in time.
int32_t TSerialPort::Write(const uint8_t* Data, size_t Size, int32_t TimeoutMs) {
    if (FFd < 0 || FGone) return -1;
    if (Size == 0) return 0;
    pollfd p{FFd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, TimeoutMs);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    if (ready == 0) return 0;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        FGone = true;
        return -1;
    }
    const ssize_t n = ::write(FFd, Data, Size);
    if (n >= 0) return static_cast<int32_t>(n);
    if (errno == EAGAIN || errno == EINTR) return 0;
    FGone = true;
    return -1;
}

int32_t TSerialPort::OutputQueue() const {
    int n = 0;
    if (FFd < 0 || ioctl(FFd, TIOCOUTQ, &n) != 0) return 0;
    return n;
}

int32_t TSerialPort::InputQueue() const {
    int n = 0;
    if (FFd < 0 || ioctl(FFd, FIONREAD, &n) != 0) return 0;
    return n;
}

void TSerialPort::Flush(bool Input, bool Output) {
    // With neither side chosen the expression below would pick the output queue, so that case
    // returns here.
    if (FFd < 0 || (!Input && !Output)) return;
    ioctl(FFd, TCFLSH, Input && Output ? TCIOFLUSH : (Input ? TCIFLUSH : TCOFLUSH));
}

// Errors since Open plus the injected ones: 7 driver errors at Open, 9 now and 1 injected give 3.
// On a closed port only the injected ones count.
uint32_t TSerialPort::LineErrors() const {
    const uint32_t driver = FFd >= 0 ? DriverErrors(FFd) - FDriverErrorsAtOpen : 0;
    return driver + FInjected.load();
}

// ---- The COMn map ------------------------------------------------------------------------------------

namespace {

// Held for a whole pass over the map, so two threads do not both fill a new key. It is not
// recursive: code that holds it must call OpenMap, not ComPorts.
std::mutex gMapLock;

// Takes the number out of "COM12" in either case; anything else gives 0, which callers treat as no
// port.
int32_t NumberOfData(const std::string& Data) {
    const std::string upper = vcl::UpperCase(Data);
    if (upper.size() < 4 || upper.compare(0, 3, "COM") != 0) return 0;
    int32_t n = 0;
    for (size_t i = 3; i < upper.size(); ++i) {
        // The limit is tested before the next digit is added, so n stays at or below 1000009 and
        // cannot overflow.
        if (upper[i] < '0' || upper[i] > '9' || n > 100000) return 0;
        n = n * 10 + (upper[i] - '0');
    }
    return n;
}

// Each value is named after a device and holds its COM name. Values that are not of that form are
// left out, and the rest are sorted by number.
std::vector<std::pair<int32_t, std::string>> ReadMap(TRegistry& reg) {
    std::vector<std::pair<int32_t, std::string>> map;
    for (const std::string& name : reg.GetValueNames()) {
        const int32_t n = NumberOfData(reg.ReadString(name));
        if (n > 0) map.emplace_back(n, name);
    }
    std::sort(map.begin(), map.end());
    return map;
}

std::vector<std::string> PresentDevices() {
    std::vector<std::string> devices;
    for (const char* pattern : {"/dev/ttyS*", "/dev/ttyUSB*", "/dev/ttyACM*"}) {
        glob_t found{};
        if (glob(pattern, 0, nullptr, &found) == 0) {
            std::vector<std::string> group(found.gl_pathv, found.gl_pathv + found.gl_pathc);
            // ttyS2 before ttyS10.
            std::sort(group.begin(), group.end(), [](const std::string& a, const std::string& b) {
                return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
            // Groups keep the order of the patterns, so on a new map the built-in ports get lower
            // numbers than USB ones.
            devices.insert(devices.end(), group.begin(), group.end());
        }
        globfree(&found);
    }
    return devices;
}

// Opens the key, filling it on the first use and numbering devices seen for the first time.
std::vector<std::pair<int32_t, std::string>> OpenMap(TRegistry& reg) {
    // Asked before OpenKey creates the key, since only a key that was missing is filled from the
    // devices present. With ttyS0, ttyS1 and ttyUSB0 these become COM1, COM2 and COM3.
    const bool existed = reg.KeyExists(kSerialCommKey);
    if (!reg.OpenKey(kSerialCommKey, true)) return {};
    auto map = ReadMap(reg);
    if (existed) return map;
    int32_t next = 1;
    for (const std::string& device : PresentDevices()) {
        if (std::any_of(map.begin(), map.end(), [&](const auto& m) { return m.second == device; })) continue;
        while (std::any_of(map.begin(), map.end(), [&](const auto& m) { return m.first == next; }))
            ++next;
        reg.WriteString(device, "COM" + std::to_string(next));
        map.emplace_back(next, device);
    }
    std::sort(map.begin(), map.end());
    return map;
}

} // namespace

std::vector<std::pair<int32_t, std::string>> ComPorts() {
    std::lock_guard lock(gMapLock);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    return OpenMap(reg);
}

std::string ComPortDevice(int32_t Number) {
    for (const auto& [n, device] : ComPorts())
        if (n == Number) return device;
    return {};
}

std::string ComPortDeviceByName(const std::string& Name) {
    // A name starting with "/" is taken as a device path and returned without looking at the map.
    if (!Name.empty() && Name[0] == '/') return Name;
    const int32_t n = NumberOfData(Name);
    return n > 0 ? ComPortDevice(n) : std::string();
}

int32_t ComPortNumber(const std::string& Device) {
    for (const auto& [n, device] : ComPorts())
        if (device == Device) return n;
    return 0;
}

// Gives a number to a device and takes it from any other. With ttyS0 as COM1 and ttyUSB0 as COM3,
// mapping 1 to ttyUSB0 deletes the ttyS0 value and rewrites ttyUSB0 as COM1; its old number is
// then free, because a device has one value.
bool MapComPort(int32_t Number, const std::string& Device) {
    if (Number <= 0 || Device.empty()) return false;
    std::lock_guard lock(gMapLock);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    // OpenMap also makes the key current for the calls below. The loop runs over its returned
    // list, so deleting values does not disturb it.
    for (const auto& [n, device] : OpenMap(reg))
        if (n == Number && device != Device) reg.DeleteValue(device);
    return reg.WriteString(Device, "COM" + std::to_string(Number));
}

} // namespace win
