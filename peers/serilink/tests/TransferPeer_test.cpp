/*
 * Checks the cutting of a program by itself, then runs a peer on a pseudo-terminal with a serial
 * port opened on its other end.
 */
#include "peers/serilink/TransferPeer.h"

#include "platform/win/SerialPort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the communicator's end of the line reads within the time.
std::string ReadFor(win::TSerialPort& port, size_t count, int rounds = 100) {
    // Returns early once count bytes are in; otherwise it gives up after the given rounds and
    // returns what it has, so a missing answer shows as a mismatch.
    std::string got;
    uint8_t buffer[256];
    for (int i = 0; i < rounds && got.size() < count; ++i) {
        const int32_t n = port.Read(buffer, sizeof buffer, 20);
        if (n > 0) got.append(reinterpret_cast<char*>(buffer), n);
    }
    return got;
}

void Send(win::TSerialPort& port, const std::string& text) {
    ASSERT_EQ(port.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 100),
              static_cast<int32_t>(text.size()));
}

TEST(TransferPeer, PunchFormatsCutIntoChunks) {
    const auto chunks = peers::PunchChunks({"N1", "N2"}, {"\r", 3, 0, 1});
    // The lengths are given because a NUL would otherwise end the literal.
    EXPECT_EQ(chunks, (std::vector<std::string>{std::string("N1\r", 3), std::string("\0N2", 3),
                                                std::string("\r\0", 2)}));
    // "AB" CR LF is 4 bytes, hence 4 chunks.
    EXPECT_EQ(peers::PunchChunks({"AB"}, {"\r\n", 0, 0, 0}).size(), 4u); // a chunk is at least a byte
}

TEST(TransferPeer, RecordsAnswersWhAndPunchesOnDc2) {
    win::TPseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    peers::TTransferPeer peer;
    peer.SetPositionLine("X+1.00 Y+2.00");
    peer.SetPunchOnRequest({"%", "N10 G0 X0", "%"}, {"\r\n", 4, 1, 0});
    peer.Start(pty);
    win::TSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlaveName()));
    Send(port, "W");
    Send(port, "H\r\n"); // the query may arrive in pieces
    // 13 characters and CR LF make 15.
    EXPECT_EQ(ReadFor(port, 15), "X+1.00 Y+2.00\r\n");
    Send(port, "\x12");
    // 3 + 11 + 3 bytes, sent in chunks of 4 and joined again here.
    EXPECT_EQ(ReadFor(port, 17), "%\r\nN10 G0 X0\r\n%\r\n");
    EXPECT_TRUE(peer.WaitReceived(5, 1000));
    // Five bytes: the query's four and DC2.
    EXPECT_EQ(peer.Received(), "WH\r\n\x12");
    peer.Stop();
    EXPECT_FALSE(peer.Running());
}

} // namespace
