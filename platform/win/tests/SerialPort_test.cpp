/*
 * Tests the serial port code on pseudo-terminals, so no hardware is needed: the test holds the
 * master side and the port or driver opens the slave side. The fixture opens a fresh pair and maps
 * its slave as COM7 before each of its tests. From there the tests go through port numbers,
 * exclusive opening, line settings and raw traffic in both directions up to the hang-up. Ports
 * that cannot be opened are tested without the fixture.
 */
#include "platform/win/CommPortDriver.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using win::TSerialLine;
using win::TSerialParity;
using win::TSerialStopBits;

struct Pty : ::testing::Test {
    win::TPseudoTerminal pty;
    void SetUp() override {
        // The slave has a name to map only after Open. A failed ASSERT in SetUp makes gtest skip
        // the test body.
        ASSERT_TRUE(pty.Open());
        ASSERT_TRUE(win::MapComPort(7, pty.SlaveName()));
    }
};

TEST_F(Pty, MappedAsCom7AndOpenedByNumberOrName) {
    EXPECT_EQ(win::ComPortDevice(7), pty.SlaveName());
    EXPECT_EQ(win::ComPortDeviceByName("com7"), pty.SlaveName());
    EXPECT_EQ(win::ComPortNumber(pty.SlaveName()), 7);
    // Taking the number from a device that had it leaves one device on it.
    win::TPseudoTerminal other;
    ASSERT_TRUE(other.Open());
    ASSERT_TRUE(win::MapComPort(7, other.SlaveName()));
    EXPECT_EQ(win::ComPortDevice(7), other.SlaveName());
    // 0 means that the device has no number, and an unmapped number gives an empty device name.
    EXPECT_EQ(win::ComPortNumber(pty.SlaveName()), 0);
    EXPECT_EQ(win::ComPortDevice(99), "");
}

TEST_F(Pty, SecondOpenIsRefusedUntilTheFirstCloses) {
    win::TSerialPort first, second;
    ASSERT_TRUE(first.Open(pty.SlaveName()));
    EXPECT_FALSE(second.Open(pty.SlaveName()));
    // The refusal must name its cause, which a caller can show to the user.
    EXPECT_NE(second.LastError().find("in use"), std::string::npos);
    first.Close();
    EXPECT_TRUE(second.Open(pty.SlaveName()));
}

TEST_F(Pty, LineSettingsReadBack) {
    win::TSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlaveName()));
    // 14400, 56000, 128000 and 256000 have no speed constant of their own in Linux termios, so
    // these lines show that free rates get through as well.
    const std::vector<TSerialLine> lines = {
        {9600, 8, TSerialParity::None, TSerialStopBits::One, false},
        {14400, 7, TSerialParity::Even, TSerialStopBits::Two, true},
        {56000, 5, TSerialParity::Odd, TSerialStopBits::One, false},
        {128000, 6, TSerialParity::Mark, TSerialStopBits::Two, false},
        {256000, 8, TSerialParity::Space, TSerialStopBits::One, true},
        {19200, 8, TSerialParity::None, TSerialStopBits::Two, false},
    };
    for (const TSerialLine& line : lines) {
        SCOPED_TRACE(line.BaudRate);
        ASSERT_TRUE(port.Configure(line));
        TSerialLine back;
        ASSERT_TRUE(port.ReadLine(back));
        // A pseudo-terminal keeps the rate, the stop bits and the flow control.
        EXPECT_EQ(back.BaudRate, line.BaudRate);
        EXPECT_EQ(back.StopBits, line.StopBits);
        EXPECT_EQ(back.RtsCts, line.RtsCts);
    }
    // Size and parity as the control flags carry them.
    struct Flags {
        TSerialLine Line;
        uint32_t Size, Parity;
    };
    // Linux values of the control flags, in octal. The size field counts up from 5 bits in steps
    // of 020, so 7 bits give 2 * 020 = 040. CMSPAR turns odd parity into mark and even parity into
    // space.
    constexpr uint32_t CSIZE_ = 0000060, PARENB_ = 0000400, PARODD_ = 0001000, CMSPAR_ = 010000000000;
    const std::vector<Flags> flags = {
        {{9600, 5, TSerialParity::None}, 0000000, 0},
        {{9600, 6, TSerialParity::Odd}, 0000020, PARENB_ | PARODD_},
        {{9600, 7, TSerialParity::Even}, 0000040, PARENB_},
        {{9600, 8, TSerialParity::Mark}, 0000060, PARENB_ | PARODD_ | CMSPAR_},
        {{9600, 8, TSerialParity::Space}, 0000060, PARENB_ | CMSPAR_},
    };
    for (const Flags& f : flags) {
        // The flags are computed without a port, because the pseudo-terminal cannot confirm size
        // and parity.
        const uint32_t c = win::SerialControlFlags(f.Line);
        EXPECT_EQ(c & CSIZE_, f.Size) << f.Line.DataBits;
        EXPECT_EQ(c & (PARENB_ | PARODD_ | CMSPAR_), f.Parity) << static_cast<int>(f.Line.Parity);
    }
    // One and a half stop bits do not exist here: two are used.
    TSerialLine half{9600, 8, TSerialParity::None, TSerialStopBits::OneAndHalf, false};
    ASSERT_TRUE(port.Configure(half));
    TSerialLine back;
    ASSERT_TRUE(port.ReadLine(back));
    EXPECT_EQ(back.StopBits, TSerialStopBits::Two);
    EXPECT_NE(port.LastNote().find("1.5 stop bits are not available"), std::string::npos);
    // A setting that is met exactly clears the note left by the one before.
    ASSERT_TRUE(port.Configure({9600, 8, TSerialParity::None, TSerialStopBits::Two, false}));
    EXPECT_EQ(port.LastNote(), "");
    // Data bits run from 5 to 8 in the settings above; 9 is refused.
    EXPECT_FALSE(port.Configure({9600, 9, TSerialParity::None, TSerialStopBits::One, false}));
}

TEST_F(Pty, BytesBothWaysRawAndTheHangUpSeen) {
    win::TCommPortDriver driver;
    driver.Port = 7;
    std::string received;
    // The driver hands over data in pieces of its own choosing, so they are appended and compared
    // as a whole.
    driver.OnReceiveData = [&](void*, const uint8_t* data, uint32_t size) {
        received.append(reinterpret_cast<const char*>(data), size);
    };
    ASSERT_TRUE(driver.Connect());
    // These bytes mean something to a terminal in line mode: 0x04 ends the input, 0x03 interrupts,
    // 0x15 erases the line, and CR and LF may be converted. They arrive unchanged only if the line
    // is raw.
    const std::string frame("\x04MB6\r\n\x03\x15\xff", 9);
    ASSERT_TRUE(driver.SendString(frame));
    std::string got;
    uint8_t buffer[64];
    // One read may return part of the frame, so up to 50 reads of 20 ms are joined, about a second
    // together.
    for (int i = 0; i < 50 && got.size() < frame.size(); ++i) {
        const int32_t n = pty.Read(buffer, sizeof buffer, 20);
        if (n > 0) got.append(reinterpret_cast<char*>(buffer), n);
    }
    EXPECT_EQ(got, frame);
    EXPECT_TRUE(driver.OutputQueueEmpty());
    // The length is given because the text holds a zero byte; without it the string would end
    // after 5 of its 7 bytes.
    ASSERT_TRUE(pty.WriteText(std::string("\x02zz\r\n\x00\x03", 7)));
    for (int i = 0; i < 50 && received.size() < 7; ++i)
        driver.Poll(20);
    EXPECT_EQ(received, std::string("\x02zz\r\n\x00\x03", 7));
    EXPECT_EQ(driver.Device().LineErrors(), 0u);
    driver.Device().InjectLineError();
    EXPECT_EQ(driver.Device().LineErrors(), 1u);

    // Closing the master is what the slave side sees as a hang-up. Poll may need several rounds to
    // notice it, then returns false.
    pty.Close();
    bool alive = true;
    for (int i = 0; i < 50 && alive; ++i)
        alive = driver.Poll(20);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(driver.Gone());
}

TEST(ComPorts, UnknownPortsFailToConnect) {
    win::TCommPortDriver driver;
    driver.Port = 250;
    EXPECT_FALSE(driver.Connect());
    // The message names the port as the user knows it.
    EXPECT_NE(driver.LastError().find("COM250"), std::string::npos);
    driver.PortName = "/nonexistent/tty";
    EXPECT_FALSE(driver.Connect());
    win::TSerialPort port;
    EXPECT_FALSE(port.Open("/dev/null")); // not a serial device
}

} // namespace
