/*
 * Checks the Mint serial protocol without a port, a card or a real clock. Outgoing frames are
 * compared byte for byte, and incoming bytes are fed singly to a TMintReceiver, whose Status
 * decides how the next byte is understood. The resend rule gets its times as plain numbers, and
 * the remaining tests cover the parsing of status records and the writing and reading of number
 * texts.
 */
#include "controllers/MintProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes ints so that control codes and XOR results can stand beside letters in the expected
// frames.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

// Queries end in 5 and carry no checksum. Instructions end in 3 followed by the XOR of all bytes
// before it, the leading 4 and the 3 included: for the plain break 4 ^ 'M' ^ '3' ^ '1' ^ '0' ^ 3
// is 0x78, 'x'.
TEST(MintProtocol, FramesAreByteExact) {
    struct Row {
        const char* Name;
        std::string Frame, Expected;
    };
    // The data-length form puts one character before the data, '!' plus the length: seven
    // characters in "03,1500" give '(', one gives '"', none gives '!'. The axis is '0' plus its
    // number, so 13 becomes '='.
    const std::vector<Row> rows = {
        {"ZZ query", MintQuery("ZZ", 6, ""), Bytes({4, 'Z', 'Z', '6', 5})},
        {"MB query", MintQuery("MB", 6, "99"), Bytes({4, 'M', 'B', '6', '9', '9', 5})},
        {"MB plain, checksum equal to NAK", MintInstruction(mvPlain, "MB", 6, "03,1500"),
         Bytes({4, 'M', 'B', '6', '0', '3', ',', '1', '5', '0', '0', 3, 0x15})},
        {"MB data-length", MintInstruction(mvDataLength, "MB", 6, "03,1500"),
         Bytes({4, 'M', 'B', '6', '(', '0', '3', ',', '1', '5', '0', '0', 3, '='})},
        {"break plain", MintBreak(mvPlain), Bytes({4, 'M', '3', '1', '0', 3, 'x'})},
        {"break data-length", MintBreak(mvDataLength), Bytes({4, 'M', '3', '1', '"', '0', 3, 'Z'})},
        {"ST data-length has no length", MintInstruction(mvDataLength, "ST", 6, ""),
         Bytes({4, 'S', 'T', '6', 3, 4 ^ 'S' ^ 'T' ^ '6' ^ 3})},
        {"CT data-length has no length", MintInstruction(mvDataLength, "CT", 6, ""),
         Bytes({4, 'C', 'T', '6', 3, 4 ^ 'C' ^ 'T' ^ '6' ^ 3})},
        {"empty data gives '!'", MintInstruction(mvDataLength, "HS", 6, ""),
         Bytes({4, 'H', 'S', '6', '!', 3, 4 ^ 'H' ^ 'S' ^ '6' ^ '!' ^ 3})},
        {"one-letter output command", MintInstruction(mvPlain, "O", 0, "31"),
         Bytes({4, 'O', '0', '3', '1', 3, 4 ^ 'O' ^ '0' ^ '3' ^ '1' ^ 3})},
        {"axis 13", MintQuery("MA", 13, ""), Bytes({4, 'M', 'A', '=', 5})},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.Frame, r.Expected) << r.Name;
}

TEST(MintProtocol, StatusAndEventBytes) {
    TMintReceiver rx;
    rx.Status = rsWaitAck;
    rx.StopFlag = true;
    // While an acknowledgement is awaited, 0x92 does several things at once: it acknowledges,
    // reports the buffer half full, clears StopFlag and ends the wait.
    TMintByteResult r = rx.Receive(0x92);
    EXPECT_TRUE(r.Ack);
    EXPECT_EQ(rx.BufferState, mbHalf);
    EXPECT_FALSE(rx.StopFlag);
    EXPECT_EQ(rx.Status, rsIdle);

    rx.Status = rsWaitAck;
    // A NAK does not end the wait: Status is still rsWaitAck when the next byte arrives.
    r = rx.Receive(0x85);
    EXPECT_TRUE(r.Nak);
    EXPECT_FALSE(r.Ack);
    EXPECT_EQ(rx.BufferState, mbEmpty);

    // Bit 0 is clear here as in 0x92, yet this event byte is no acknowledgement. It sets StopFlag
    // and reports a changed location without ending the wait or entering Incoming.
    r = rx.Receive(0xE8);
    EXPECT_TRUE(rx.StopFlag);
    EXPECT_TRUE(r.LocationChanged);
    EXPECT_FALSE(r.Ack || r.Nak);
    EXPECT_EQ(rx.Status, rsWaitAck);
    EXPECT_TRUE(rx.Incoming.empty());

    // A byte that matches no buffer pattern keeps the state.
    rx.BufferState = mbFull;
    rx.Receive(0x80);
    EXPECT_EQ(rx.BufferState, mbFull);
}

TEST(MintProtocol, StrayStatusBytesWhileAReplyIsAwaited) {
    TMintReceiver rx;
    rx.Status = rsWaitQuery;
    // With its clear bit 0 this byte could pass for an acknowledgement, but in rsWaitQuery only a
    // reply may end the wait. The NAK in 0x85 is still reported.
    TMintByteResult r = rx.Receive(0x84);
    EXPECT_FALSE(r.Ack);
    EXPECT_EQ(rx.Status, rsWaitQuery);
    r = rx.Receive(0x85);
    EXPECT_TRUE(r.Nak);
    // The reply still ends the wait.
    bool got = false;
    for (char c : MintReplyFrame("mb12.0")) {
        r = rx.Receive(static_cast<uint8_t>(c));
        // Each result describes just the byte handed in, so the flag has to be looked at after
        // every call.
        if (r.Reply) {
            got = true;
            EXPECT_EQ(r.ReplyText, "mb12.0");
        }
    }
    EXPECT_TRUE(got);
    EXPECT_EQ(rx.Status, rsIdle);
}

TEST(MintProtocol, ChecksumIsTheByteAfterEtx) {
    // A reply whose checksum is 0x06: a status byte with bit 0 clear stands for it.
    std::string text = "vn";
    uint8_t sum = MintReplyChecksum(text);
    // Varies two letters after "vn" until the checksum comes to MINT_ACK; both loops stop at the
    // first hit.
    for (int c = 'A'; c <= 'z' && sum != MINT_ACK; ++c)
        for (int d = 'A'; d <= 'z' && sum != MINT_ACK; ++d) {
            text = "vn" + std::string(1, static_cast<char>(c)) + static_cast<char>(d);
            sum = MintReplyChecksum(text);
        }
    ASSERT_EQ(sum, MINT_ACK);
    TMintReceiver rx;
    rx.Status = rsWaitQuery;
    // The frame is fed without its checksum, so that 0x94 arrives exactly in the checksum's place.
    for (char c : std::string(1, MINT_STX) + text + std::string(1, MINT_ETX))
        rx.Receive(c);
    TMintByteResult r = rx.Receive(0x94);
    EXPECT_TRUE(r.Reply);
    EXPECT_EQ(r.ReplyText, text);

    // A bad checksum drops the reply and asks again; bytes before STX are dropped by it.
    rx.Status = rsWaitQuery;
    // The full frame has ten bytes: STX, seven of text, ETX and the checksum. Cutting it at nine
    // leaves room for the wrong checksum 0x41.
    for (char c : std::string("junk") + MintReplyFrame("zz1,2,3").substr(0, 9))
        rx.Receive(c);
    r = rx.Receive(0x41);
    EXPECT_TRUE(r.BadChecksum);
    EXPECT_TRUE(r.Nak);
    EXPECT_FALSE(r.Reply);
    // Still waiting and with an empty buffer, the receiver can take the repeated reply from its
    // start.
    EXPECT_EQ(rx.Status, rsWaitQuery);
    EXPECT_TRUE(rx.Incoming.empty());
}

// A time-out expires at exactly 1000 ms, not at 999. Failures at 1000, 2000 and so on up to 20000
// each allow a resend; the one at 21000 returns false and stops the timer.
TEST(MintProtocol, ResendRuleGivesUpAtTheTwentyFirstFailure) {
    TMintResend resend;
    resend.Start(0);
    EXPECT_FALSE(resend.Expired(999));
    EXPECT_TRUE(resend.Expired(1000));
    int resends = 0;
    uint64_t now = 1000;
    while (resend.Failure(now)) {
        ++resends;
        now += 1000;
    }
    EXPECT_EQ(resends, 20);
    EXPECT_FALSE(resend.Running());
}

TEST(MintProtocol, StatusRecords) {
    const std::string full = "10,20,30,1,1,1,0,0,0,5,0,0,0,0,0,0";
    EXPECT_EQ(MintZZInt(full, TPosX), 10);
    EXPECT_EQ(MintZZInt(full, TPosY), 20);
    EXPECT_EQ(MintZZInt(full, TPosZ), 30);
    EXPECT_TRUE(MintZZBool(full, TIdleX) && MintZZBool(full, TIdleY) && MintZZBool(full, TIdleZ));
    EXPECT_EQ(MintZZByte(full, TZZInputs), 5);

    // A record may be short: its last field needs no comma after it, missing flags read false and
    // missing bytes read 0.
    const std::string three = "10,20,30";
    EXPECT_EQ(MintZZInt(three, TPosZ), 30);
    EXPECT_FALSE(MintZZBool(three, TIdleX));
    EXPECT_EQ(MintZZByte(three, TZZInputs), 0);
    EXPECT_EQ(MintZZByte(three, TXIO3), 0);

    // Positions that are not whole numbers, or are empty, read 9999999. A flag must be exactly
    // "1", so "01" and "1 " are false. Bytes keep the low eight bits: 300 gives 44 and -1 gives
    // 255.
    const std::string odd = "1.5,,x,01,1 ,1,0,0,0,300,0,0,0,-1";
    EXPECT_EQ(MintZZInt(odd, TPosX), 9999999);
    EXPECT_EQ(MintZZInt(odd, TPosY), 9999999);
    EXPECT_EQ(MintZZInt(odd, TPosZ), 9999999);
    EXPECT_FALSE(MintZZBool(odd, TIdleX));
    EXPECT_FALSE(MintZZBool(odd, TIdleY));
    EXPECT_EQ(MintZZByte(odd, TZZInputs), 300 & 0xFF);
    EXPECT_EQ(MintZZByte(odd, TXIO1), 0xFF);
    EXPECT_EQ(getCommaSep(20, odd), "");
}

// Plain reals drop needless decimals, angles keep one even when whole, and negative zero loses its
// sign. Locations are padded to two digits.
TEST(MintProtocol, NumberTexts) {
    EXPECT_EQ(MintRealText(60), "60");
    EXPECT_EQ(MintRealText(0.25), "0.25");
    EXPECT_EQ(MintRealText(2500), "2500");
    EXPECT_EQ(MintAngleText(-90), "-90.0");
    EXPECT_EQ(MintAngleText(-0.0), "0.0");
    EXPECT_EQ(MintLocationText(7), "07");
    EXPECT_EQ(MintLocationText(15), "15");
    EXPECT_EQ(MintReplyValue("12.5", -1), 12.5);
    // Blanks and line ends around a number are ignored. Text without a number, or none, returns
    // the second argument, so callers choose a value they can tell from a real answer.
    EXPECT_EQ(MintReplyValue(" 3.0\r\n", -1), 3.0);
    EXPECT_EQ(MintReplyValue("abc", -1), -1);
    EXPECT_EQ(MintReplyValue("", 9e9), 9e9);
}

} // namespace
