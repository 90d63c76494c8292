// The Mint RS232 host protocol: query and instruction frames in both variants, the byte-by-byte
// receiver with status and event bytes, the resend rule, the "zz" status record and the number texts
// of the data fields.
#pragma once

#include "core/data_types.h"

#include <cstdint>
#include <string>

namespace win {
class TCommPortDriver;
}

inline constexpr uint8_t MINT_EOT = 0x04, MINT_ENQ = 0x05, MINT_STX = 0x02, MINT_ETX = 0x03, MINT_ACK = 0x06,
                         MINT_NAK = 0x15, MINT_SUB = 0x1A;

// plain: no length character; data-length: a length character after the axis (not for "CT", "ST").
enum TMintVariant : int32_t { mvPlain, mvDataLength };

enum TReceiveStatus : int32_t { rsWaitAck, rsIdle, rsWaitQuery, rsWaitChecksum };
enum TBufferState : int32_t { mbFull, mbHalf, mbEmpty };

// ---- Frames ---------------------------------------------------------------------------------------
// 0x30 plus the axis number ('6' for 6, '=' for 13).
char MintAxisChar(int32_t Axis);
// EOT, command, axis character, data, ENQ.
std::string MintQuery(const std::string& Command, int32_t Axis, const std::string& Data);
// EOT, command, axis character, [length], data, ETX, checksum.
std::string MintInstruction(TMintVariant Variant, const std::string& Command, int32_t Axis,
                            const std::string& Data);
// The break instruction (M3 on axis 1 with "0"); a lone ENQ goes after it.
std::string MintBreak(TMintVariant Variant);
// The activate instruction (M3 on axis 1 with "2").
std::string MintActivate(TMintVariant Variant);
// Exclusive-or of the reply text and ETX: the checksum a reply frame carries.
uint8_t MintReplyChecksum(const std::string& Text);
// A whole reply frame (controller side): STX, text, ETX, checksum.
std::string MintReplyFrame(const std::string& Text);
// True when a received checksum belongs to the text.
bool ChecksumOK(const std::string& CheckString, uint8_t Checksum);

// ---- Status bits --------------------------------------------------------------------------------
inline bool IsMintStatusByte(uint8_t b) {
    return (b & 0xC0) == 0x80;
}
inline bool IsMintEventByte(uint8_t b) {
    return (b & 0xC0) == 0xC0;
}
// A status byte (controller side) with its bits: stopped, the buffer state, ACK or NAK.
uint8_t MintStatusByte(bool Stopped, TBufferState Buffer, bool Nak);
// An event byte; LocationChanged sets bit 5.
uint8_t MintEventByte(bool Stopped, TBufferState Buffer, bool LocationChanged);

// ---- Receiver ---------------------------------------------------------------------------------------
// What one received byte meant.
struct TMintByteResult {
    bool Ack = false;             // the outstanding frame was accepted
    bool Nak = false;             // the frame is to be sent again (a bad checksum included)
    bool BadChecksum = false;     // a reply was dropped for its checksum
    bool LocationChanged = false; // an event byte with bit 5: location 99 names the location
    bool Reply = false;           // ReplyText holds a good reply
    std::string ReplyText;
};

// The host's receive state. A status byte that comes while a query's reply is awaited carries its
// status bits only: taken as ACK it would end the wait with no reply; one with bit 0 set still asks
// for a resend.
class TMintReceiver {
public:
    TReceiveStatus Status = rsIdle;
    std::string Incoming;
    bool StopFlag = false;
    TBufferState BufferState = mbEmpty;

    TMintByteResult Receive(uint8_t Byte);
};

// ---- The resend rule --------------------------------------------------------------------------------
// 1000 ms per attempt, a new frame sent at most 21 times.
class TMintResend {
public:
    static constexpr int32_t MaxResends = 20;
    static constexpr uint32_t TimeoutMs = 1000;

    // A new frame: the counter goes to 0 and the time-out starts.
    void Start(uint64_t Now);
    void Stop() { FRunning = false; }
    bool Running() const { return FRunning; }
    // The time-out has run out.
    bool Expired(uint64_t Now) const { return FRunning && Now >= FDeadline; }
    // One more failure: true to send again (restarting the time-out), false once the frame is given up.
    bool Failure(uint64_t Now);
    int32_t Count() const { return FCount; }

private:
    bool FRunning = false;
    int32_t FCount = 0;
    uint64_t FDeadline = 0;
};

// ---- The status record -------------------------------------------------------------------------
// The item-th comma-separated field (0-based), "" when the text has fewer.
std::string getCommaSep(int32_t item, const std::string& text);
// Integer fields: 9999999 when empty or not an integer.
int32_t MintZZInt(const std::string& zzdata, TzzType Field);
// Bit-mask fields: 0 when empty or not an integer, low 8 bits.
uint8_t MintZZByte(const std::string& zzdata, TzzType Field);
// Flags: true only for exactly "1".
bool MintZZBool(const std::string& zzdata, TzzType Field);

// ---- Number texts -------------------------------------------------------------------------------
std::string MintIntText(int64_t Value);
// General form, up to 15 significant digits, decimal point.
std::string MintRealText(double Value);
// Fixed with one decimal ("-90.0").
std::string MintAngleText(double Value);
// The value of an "mb" reply text (after the tag); Default when it is not a number.
double MintReplyValue(const std::string& Text, double Default);
// The location text of an "MB" instruction: two digits below 10.
std::string MintLocationText(int32_t Location);

// ---- Pacing --------------------------------------------------------------------------------------
// Writes a new frame one byte at a time, each once the output queue is empty, calling Receive while
// it waits (1 ms between checks) and pausing 2 ms after the last byte. A closed port holds nothing
// up. False when the port failed.
bool MintWritePaced(win::TCommPortDriver& Port, const std::string& Frame, void (*Receive)(void*),
                    void* Context);
