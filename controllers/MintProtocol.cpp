/*
 * Builds and decodes the byte frames exchanged with a Mint controller, and converts the numbers
 * carried in them. The frame builders are pure functions, while TMintReceiver keeps state between
 * bytes: its owner sets Status to rsWaitQuery when a query goes out, then passes incoming bytes to
 * Receive and acts on the returned flags. TMintResend counts the failed attempts and works on
 * times passed in by its caller, so it reads no clock itself. MintWritePaced is the one function
 * here that touches the port.
 */
#include "controllers/MintProtocol.h"

#include "platform/rtl/NumberText.h"
#include "platform/win/CommPortDriver.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <thread>

char MintAxisChar(int32_t Axis) {
    return static_cast<char>(0x30 + Axis);
}

// A query carries no checksum: "VN" on axis 6 with no data is 04 'V' 'N' '6' 05.
std::string MintQuery(const std::string& Command, int32_t Axis, const std::string& Data) {
    std::string frame(1, static_cast<char>(MINT_EOT));
    frame += Command;
    frame += MintAxisChar(Axis);
    frame += Data;
    frame += static_cast<char>(MINT_ENQ);
    return frame;
}

std::string MintInstruction(TMintVariant Variant, const std::string& Command, int32_t Axis,
                            const std::string& Data) {
    std::string frame(1, static_cast<char>(MINT_EOT));
    frame += Command;
    frame += MintAxisChar(Axis);
    // The length is sent as one character offset by 0x21, so one data character gives 0x22. A byte
    // has room for up to 222 data characters.
    if (Variant == mvDataLength && Command != "CT" && Command != "ST")
        frame += static_cast<char>(0x21 + Data.size());
    frame += Data;
    frame += static_cast<char>(MINT_ETX);
    // The checksum covers the frame from EOT through ETX. The plain break is 04 4D 33 31 30 03,
    // which gives 78.
    uint8_t sum = 0;
    for (const char c : frame)
        sum ^= static_cast<uint8_t>(c);
    frame += static_cast<char>(sum);
    return frame;
}

std::string MintBreak(TMintVariant Variant) {
    return MintInstruction(Variant, "M3", 1, "0");
}
std::string MintActivate(TMintVariant Variant) {
    return MintInstruction(Variant, "M3", 1, "2");
}

uint8_t MintReplyChecksum(const std::string& Text) {
    // Starting from ETX has the same effect as adding it last, since the order does not matter in
    // an exclusive-or. STX is left out: the text "5" gives 35 ^ 03 = 36.
    uint8_t sum = MINT_ETX;
    for (const char c : Text)
        sum ^= static_cast<uint8_t>(c);
    return sum;
}

std::string MintReplyFrame(const std::string& Text) {
    std::string frame(1, static_cast<char>(MINT_STX));
    frame += Text;
    frame += static_cast<char>(MINT_ETX);
    frame += static_cast<char>(MintReplyChecksum(Text));
    return frame;
}

bool ChecksumOK(const std::string& CheckString, uint8_t Checksum) {
    return MintReplyChecksum(CheckString) == Checksum;
}

uint8_t MintStatusByte(bool Stopped, TBufferState Buffer, bool Nak) {
    // Bit 7 marks the byte as status. Stopped with an empty buffer and no NAK gives 0x80 + 0x08 +
    // 0x04 = 0x8C.
    uint8_t b = 0x80;
    if (Stopped) b |= 0x08;
    if (Buffer == mbFull) b |= 0x02;
    if (Buffer == mbHalf) b |= 0x10;
    if (Buffer == mbEmpty) b |= 0x04;
    if (Nak) b |= 0x01;
    return b;
}

uint8_t MintEventByte(bool Stopped, TBufferState Buffer, bool LocationChanged) {
    uint8_t b = static_cast<uint8_t>(MintStatusByte(Stopped, Buffer, false) | 0x40);
    if (LocationChanged) b |= 0x20;
    return b;
}

TMintByteResult TMintReceiver::Receive(uint8_t Byte) {
    TMintByteResult result;
    uint8_t b = Byte;
    // Bytes with bit 7 set are status or event bytes and can arrive in the middle of a reply. A
    // 7-bit reply text has a 7-bit checksum, so neither is mistaken for one.
    if (b & 0x80) {
        StopFlag = (b & 0x08) != 0;
        // Full, then half, then empty; a later match overrides, no match keeps the state.
        if (b & 0x02) BufferState = mbFull;
        if (b & 0x10) BufferState = mbHalf;
        // The mask makes the empty bit count only when the full and half bits are clear: 0x94
        // stays half.
        if ((b & 0x16) == 0x04) BufferState = mbEmpty;
        // An event byte updates the stop flag and buffer state but leaves Status and the collected
        // text alone, so a reply in progress continues.
        if (b & 0x40) {
            result.LocationChanged = (b & 0x20) != 0;
            return result;
        }
        const bool nak = (b & 0x01) != 0;
        if (Status == rsWaitQuery && !nak) return result;
        // Translated to the plain control character, so both forms of answer share the switch
        // below.
        b = nak ? MINT_NAK : MINT_ACK;
    }
    // Must come before the switch, because a checksum can have the value of any control character.
    if (Status == rsWaitChecksum) {
        if (ChecksumOK(Incoming, b)) {
            result.Reply = true;
            result.ReplyText = Incoming;
            Status = rsIdle;
            // STX sends the switch to a harmless branch, so an accepted reply does not also report
            // Ack.
            b = MINT_STX;
        } else {
            result.BadChecksum = true;
            // The reply is still awaited after the resend. The NAK set next makes the switch
            // report Nak along with BadChecksum.
            Status = rsWaitQuery;
            b = MINT_NAK;
        }
        Incoming.clear();
    }
    switch (b) {
    case MINT_STX:
        Incoming.clear();
        break;
    case MINT_ETX:
        Status = rsWaitChecksum;
        break;
    case MINT_ACK:
        Status = rsIdle;
        result.Ack = true;
        break;
    case MINT_NAK:
        // Status is left as it was, since the same frame is to be sent again.
        result.Nak = true;
        break;
    default:
        Incoming += static_cast<char>(b);
    }
    return result;
}

void TMintResend::Start(uint64_t Now) {
    FCount = 0;
    FRunning = true;
    FDeadline = Now + TimeoutMs;
}

// Call it for a NAK as well as for a time-out. With the first send from Start, 20 failures allow
// 21 sends; the 21st returns false and leaves the time-out stopped, so Expired stays false.
bool TMintResend::Failure(uint64_t Now) {
    FRunning = false;
    ++FCount;
    if (FCount > MaxResends) return false;
    FRunning = true;
    FDeadline = Now + TimeoutMs;
    return true;
}

// In "4,,7", item 1 is empty and item 2 is "7". Item 3 is missing and also gives "", so callers
// cannot tell the two cases apart.
std::string getCommaSep(int32_t item, const std::string& text) {
    size_t start = 0;
    for (int32_t i = 0; i < item; ++i) {
        const size_t comma = text.find(',', start);
        if (comma == std::string::npos) return {};
        start = comma + 1;
    }
    const size_t end = text.find(',', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

bool ParseInt(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    // The whole text must be used up: "12a" fails, as does a number too large for 32 bits.
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

int32_t MintZZInt(const std::string& zzdata, TzzType Field) {
    int32_t value = 0;
    return ParseInt(getCommaSep(Field, zzdata), value) ? value : 9999999;
}

uint8_t MintZZByte(const std::string& zzdata, TzzType Field) {
    int32_t value = 0;
    return ParseInt(getCommaSep(Field, zzdata), value) ? static_cast<uint8_t>(value & 0xFF) : 0;
}

bool MintZZBool(const std::string& zzdata, TzzType Field) {
    return getCommaSep(Field, zzdata) == "1";
}

std::string MintIntText(int64_t Value) {
    return std::to_string(Value);
}

std::string MintRealText(double Value) {
    return vcl::FloatToStr(Value);
}

std::string MintAngleText(double Value) {
    std::string text = vcl::FormatFloat("0.0", Value);
    // A small negative value such as -0.04 rounds to "-0.0"; the sign is dropped.
    return text == "-0.0" ? "0.0" : text;
}

double MintReplyValue(const std::string& Text, double Default) {
    std::string t = Text;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\r' || t.back() == '\n'))
        t.pop_back();
    size_t first = t.find_first_not_of(' ');
    if (first == std::string::npos) return Default;
    // NaN marks text that cannot be parsed, so one finite check sends it, and infinities, to
    // Default. " 12.5\r\n" gives 12.5.
    const double value = vcl::StrToFloatDef(t.substr(first), std::nan(""));
    return std::isfinite(value) ? value : Default;
}

std::string MintLocationText(int32_t Location) {
    return (Location < 10 && Location >= 0 ? "0" : "") + std::to_string(Location);
}

// Blocks the calling thread for the whole frame. Receive runs on that same thread between the
// checks, so incoming bytes can be handled while the output drains.
bool MintWritePaced(win::TCommPortDriver& Port, const std::string& Frame, void (*Receive)(void*),
                    void* Context) {
    using namespace std::chrono_literals;
    for (const char c : Frame) {
        while (!Port.OutputQueueEmpty()) {
            if (Receive) Receive(Context);
            std::this_thread::sleep_for(1ms);
        }
        // Tested for every byte, so if the port closes midway the rest of the frame is skipped and
        // the result is still true.
        if (!Port.Connected()) continue;
        if (!Port.SendByte(static_cast<uint8_t>(c))) return false;
    }
    std::this_thread::sleep_for(2ms);
    return true;
}
