/*
 * Tests the serial port component over a pseudo-terminal mapped as COM5. The fixture sets the port
 * up but does not open it; each test calls StartComm itself. Received bytes and hang-up requests
 * arrive through callbacks that run while messages are pumped, so tests wait with WaitFor, while
 * written data is read back at the terminal's master end.
 */
#include "controllers/VSSComm32.h"

#include "platform/app/Application.h"
#include "platform/app/Waits.h"
#include "platform/testing/TestRoot.h"
#include "platform/win/PseudoTerminal.h"
#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

struct VSSComm32 : ::testing::Test {
    // Declared before comm so that it outlives it: members are destroyed in reverse order.
    win::TPseudoTerminal pty;
    TVSSComm32 comm;
    std::vector<std::vector<uint8_t>> deliveries;
    int hangups = 0;

    void SetUp() override {
        ASSERT_TRUE(pty.Open());
        ASSERT_TRUE(win::MapComPort(5, pty.SlaveName()));
        comm.CommPort = Com3;
        // The port name wins over the CommPort number: the fixture maps only COM5, and data has to
        // pass although Com3 is selected.
        comm.NewComport = "COM5";
        comm.BaudRate = __19200;
        comm.DataBits = _8;
        comm.OnReceiveData = [this](void*, const uint8_t* b, uint16_t n) {
            // Reads one byte past the n received, so the sender's buffer must hold n + 1 bytes,
            // even for an empty block.
            EXPECT_EQ(b[n], 0); // every block ends in a zero
            deliveries.emplace_back(b, b + n);
        };
        comm.OnRequestHangup = [this](void*) { ++hangups; };
    }
    template <class F> bool WaitFor(F done) {
        for (int i = 0; i < 300 && !done(); ++i) {
            vcl::ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    std::string ReadMaster(size_t n) {
        std::string got;
        uint8_t buffer[512];
        // The attempts are bounded, so lost data gives a short string and a failed comparison, not
        // a hang. 30004 bytes at 100 per read need at least 301 of the 1000 attempts.
        for (int i = 0; i < 1000 && got.size() < n; ++i) {
            // A slow reader: the writer meets a full queue and goes on in parts.
            const int32_t k = pty.Read(buffer, 100, 5);
            if (k > 0) got.append(reinterpret_cast<char*>(buffer), k);
        }
        return got;
    }
};

TEST_F(VSSComm32, OpensTheNamedPortAndDeliversOneBytePerBlock) {
    EXPECT_FALSE(comm.WriteCommData(reinterpret_cast<const uint8_t*>("x"), 1));
    comm.StopComm(); // nothing open: nothing happens
    ASSERT_TRUE(comm.StartComm());
    win::TSerialLine line;
    ASSERT_TRUE(comm.Port()->ReadLine(line));
    EXPECT_EQ(line.BaudRate, 19200u);
    // The refused second start must leave the open port alone, as the deliveries that follow show.
    try {
        comm.StartComm();
        ADD_FAILURE() << "a second start";
    } catch (const ECommsError& e) {
        EXPECT_STREQ(e.what(), "Already have a comm file open");
    }
    EXPECT_TRUE(comm.Opened());
    ASSERT_TRUE(pty.WriteText("ab\x03"));
    ASSERT_TRUE(WaitFor([&] { return deliveries.size() == 3; }));
    EXPECT_EQ(deliveries[0], std::vector<uint8_t>{'a'});
    EXPECT_EQ(deliveries[2], std::vector<uint8_t>{3});

    // A line error is passed on as a block of length 0, so receivers have to accept n == 0.
    comm.Port()->InjectLineError();
    ASSERT_TRUE(WaitFor([&] { return deliveries.size() == 4; }));
    EXPECT_TRUE(deliveries[3].empty());

    // Stopped and started again: the same port, working.
    comm.StopComm();
    EXPECT_FALSE(comm.Opened());
    ASSERT_TRUE(comm.StartComm());
    ASSERT_TRUE(pty.WriteText("z"));
    ASSERT_TRUE(WaitFor([&] { return deliveries.size() == 5; }));
}

TEST_F(VSSComm32, ALargeWriteLeavesWholeAndInOrder) {
    ASSERT_TRUE(comm.StartComm());
    std::string data;
    for (int i = 0; i < 30000; ++i)
        data += static_cast<char>('A' + i % 26);
    const std::string tail = "-end";
    // Lengths are 16-bit, so one call can carry at most 65535 bytes. Both calls return before the
    // first read, so the tail has to wait behind whatever the terminal has not yet taken.
    ASSERT_TRUE(comm.WriteCommData(reinterpret_cast<const uint8_t*>(data.data()),
                                   static_cast<uint16_t>(data.size())));
    ASSERT_TRUE(comm.WriteCommData(reinterpret_cast<const uint8_t*>(tail.data()),
                                   static_cast<uint16_t>(tail.size())));
    EXPECT_EQ(ReadMaster(data.size() + tail.size()), data + tail);
}

TEST_F(VSSComm32, OpenErrorsNameThePort) {
    struct Row {
        std::string Name, Text;
    };
    const auto file = cvtest::MakeTempDir("mint") / "cv_not_a_port";
    std::ofstream(file) << "x";
    // COM9 is not mapped and cannot be opened, while the plain file opens but is no serial device.
    // The trailing space belongs to the expected text.
    const std::vector<Row> rows = {{"COM9", "Error opening com port: COM9"},
                                   {file.string(), "File handle is not a comm handle. "}};
    for (const Row& r : rows) {
        comm.NewComport = r.Name;
        try {
            comm.StartComm();
            ADD_FAILURE() << r.Name;
        } catch (const ECommsError& e) {
            EXPECT_EQ(e.what(), r.Text);
        }
        EXPECT_FALSE(comm.Opened());
    }
}

TEST_F(VSSComm32, AVanishedDeviceAsksForAHangUpAndWritesEnd) {
    ASSERT_TRUE(comm.StartComm());
    pty.Close();
    ASSERT_TRUE(WaitFor([&] { return hangups >= 1; }));
    const uint8_t byte = 'q';
    // The result is ignored because this write may still be accepted; once the writer has failed,
    // later calls must return false. StopComm then has to finish although the device is gone.
    comm.WriteCommData(&byte, 1); // the writer finds the device gone
    ASSERT_TRUE(WaitFor([&] { return !comm.WriteCommData(&byte, 1); }));
    comm.StopComm();
    EXPECT_FALSE(comm.Opened());
}

} // namespace
