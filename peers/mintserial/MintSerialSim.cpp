/*
 * Plays a Mint controller at the far end of a serial line. Run reads bytes and passes each to the
 * command line or to the host protocol, as FHostMode selects; "run" switches to the protocol, and
 * an M3 break followed by ENQ switches back. Complete frames become queries, answered from the
 * model, or instructions, carried out on it and then acknowledged. Between frames, changed
 * locations are announced with event bytes. The parsing state belongs to the Run thread, the logs
 * are shared with callers under FLogLock, and the fault switches are atomics.
 */
#include "peers/mintserial/MintSerialSim.h"

#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <cmath>

namespace peers {

namespace {

constexpr uint8_t EOT = 0x04, ENQ = 0x05, STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15, SUB = 0x1A,
                  LF = 0x0A, CR = 0x0D;

std::vector<std::string> Fields(const std::string& data) {
    // Starting with one empty field means the result is never empty: "" gives one field, "1,,3"
    // gives three with an empty middle one.
    std::vector<std::string> out(1);
    for (char c : data) {
        if (c == ',')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Text that is not a number counts as 0, so a malformed field does not stop an instruction.
int32_t Int(const std::string& s) {
    return vcl::StrToIntDef(vcl::Trim(s), 0);
}

// The number after "comms(N)" and its "=" on a program line, or -1.
int32_t CommsValue(const std::string& line, int32_t location) {
    const std::string lower = vcl::LowerCase(line);
    // The closing bracket is part of the key, so looking for location 3 does not match
    // "comms(31)".
    const std::string key = "comms(" + std::to_string(location) + ")";
    const size_t at = lower.find(key);
    if (at == std::string::npos) return -1;
    const size_t eq = lower.find('=', at);
    if (eq == std::string::npos) return -1;
    // Whatever stands between "=" and the first digit is skipped, and reading ends at the first
    // non-digit: "COMMS(31) = 2.5" gives 2.
    size_t i = lower.find_first_of("0123456789", eq);
    if (i == std::string::npos) return -1;
    int32_t n = 0;
    for (; i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])); ++i)
        n = n * 10 + (lower[i] - '0');
    return n;
}

} // namespace

MintSerialSim::MintSerialSim(ControllerModel& Model, TMintSimConfig Config)
    : FModel(Model), FConfig(std::move(Config)) {
    FHostMode = FConfig.HostMode;
    FModel.SetBufferSize(FConfig.BufferSize);
    FModel.SetFeedOverrideApplies(true);
    FModel.SetComms(31, FConfig.Major, false);
    FModel.SetComms(32, FConfig.Minor, false);
}

MintSerialSim::~MintSerialSim() {
    // The thread runs this class's Run and uses its members, so it has to end before they are
    // destroyed.
    Stop();
}

std::vector<std::string> MintSerialSim::Frames() const {
    // A copy is returned under the lock, so the caller can go through it while the thread keeps
    // appending.
    std::lock_guard lock(FLogLock);
    return FFrames;
}
std::vector<std::string> MintSerialSim::Accepted() const {
    std::lock_guard lock(FLogLock);
    return FAccepted;
}
std::vector<TMintSimLine> MintSerialSim::Lines() const {
    std::lock_guard lock(FLogLock);
    return FLines;
}
std::vector<std::string> MintSerialSim::Program() const {
    std::lock_guard lock(FLogLock);
    return FProgram;
}
void MintSerialSim::ClearLog() {
    // FProgram is left alone: it is the loaded program, which a later "run" still reads.
    std::lock_guard lock(FLogLock);
    FFrames.clear();
    FAccepted.clear();
    FLines.clear();
}

void MintSerialSim::Run() {
    uint8_t buffer[256];
    while (!FStopWanted) {
        // The short wait lets the model tick and the stop flag be seen while the line is quiet.
        // Zero bytes is a normal result; a negative one ends the thread.
        const int32_t n = FLine->Read(buffer, sizeof buffer, 2);
        if (n < 0) break;
        for (int32_t i = 0; i < n; ++i)
            Byte(buffer[i]);
        FModel.Tick();
        // Events wait until the frame being received is complete, so its answer is not preceded by
        // an event byte sent halfway through it.
        if (FHostMode && !FInFrame) Events();
    }
}

void MintSerialSim::Byte(uint8_t b) {
    if (FSilent) return;
    if (FHostMode)
        HostByte(b);
    else
        CommandLineByte(b);
}

// ---- Command line --------------------------------------------------------------------------------

void MintSerialSim::CommandLineByte(uint8_t b) {
    // Host frames reaching the command line are read whole and ignored.
    if (FInFrame) {
        // A command line shows what is typed at it: the printable part of the frame.
        if (FConfig.EchoFramesOnCommandLine && b >= 0x20 && b < 0x7F && !FWantChecksum)
            Send(std::string(1, static_cast<char>(b)));
        // The checksum can have any value, ENQ and ETX included, so a byte awaited as checksum
        // ends the frame before its value is looked at.
        if (FWantChecksum || b == ENQ) {
            FInFrame = FWantChecksum = false;
        } else if (b == ETX) {
            FWantChecksum = true;
        }
        return;
    }
    // EOT opens a frame only at the start of a line; after typed text it is taken as one more
    // character.
    if (b == EOT && FText.empty()) {
        FInFrame = true;
        return;
    }
    if (b == ENQ && FText.empty()) return;
    // LF alone completes a line, so lines ending in CR LF and in LF read the same.
    if (b == CR) return;
    if (b != LF) {
        FText += static_cast<char>(b);
        return;
    }
    std::string line;
    line.swap(FText);
    {
        // The lock ends with this block because CommandLine takes it again, and a std::mutex must
        // not be locked twice by one thread.
        std::lock_guard lock(FLogLock);
        FLines.push_back({vcl::GetTickCount64(), line});
    }
    CommandLine(line);
}

void MintSerialSim::CommandLine(const std::string& line) {
    // While loading, each line is stored as program text, even "run" or "ver", until a line
    // holding just SUB brings the prompt back.
    if (FLoading) {
        if (line == std::string(1, static_cast<char>(SUB))) {
            FLoading = false;
            Send("\r\n>");
            return;
        }
        std::lock_guard lock(FLogLock);
        FProgram.push_back(line);
        return;
    }
    const std::string upper = vcl::UpperCase(vcl::Trim(line));
    // LOAD may stand anywhere in the line, unlike VER and RUN, which must be the whole line. It
    // discards the previous program at once.
    if (upper.find("LOAD") != std::string::npos) {
        {
            std::lock_guard lock(FLogLock);
            FProgram.clear();
        }
        FLoading = true;
        Send("LOAD\r\n");
    } else if (upper == "VER") {
        Send(FConfig.CommandLineVersion + "\r\n>");
    } else if (upper == "RUN") {
        StartProgram();
    } else {
        Send("\r\n>");
    }
}

void MintSerialSim::StartProgram() {
    int32_t major = -1, minor = -1;
    for (const std::string& line : Program()) {
        // The first line naming a location wins, and -1 marks one not found yet. A location the
        // program does not name keeps its present value.
        if (major < 0) major = CommsValue(line, 31);
        if (minor < 0) minor = CommsValue(line, 32);
    }
    if (major >= 0) FModel.SetComms(31, major, false);
    if (minor >= 0) FModel.SetComms(32, minor, false);
    Send("Morvane host program running\r\n");
    FHostMode = true;
    // A break left from an earlier session must not let a single ENQ end the new one.
    FBreakPending = false;
}

// ---- Host protocol -------------------------------------------------------------------------------

void MintSerialSim::HostByte(uint8_t b) {
    // Between frames just two bytes count: EOT, which opens a frame, and ENQ after a break, which
    // returns to the command line. Inside a frame ENQ ends a query instead, so the two uses cannot
    // be confused.
    if (!FInFrame) {
        if (b == EOT) {
            FInFrame = true;
            FFrame.assign(1, static_cast<char>(b));
        } else if (b == ENQ && FBreakPending) {
            FHostMode = false;
            FBreakPending = false;
            FText.clear();
        }
        return;
    }
    FFrame += static_cast<char>(b);
    // Tested first because the checksum byte may happen to equal ENQ or ETX.
    if (FWantChecksum) {
        FInFrame = FWantChecksum = false;
        Instruction(FFrame);
    } else if (b == ENQ) {
        FInFrame = false;
        Query(FFrame);
    } else if (b == ETX) {
        FWantChecksum = true;
    }
}

void MintSerialSim::Query(const std::string& frame) {
    {
        std::lock_guard lock(FLogLock);
        FFrames.push_back(frame);
    }
    // The refused query is already in FFrames but is not looked at further, so a refused read of
    // location 99 does not release the next event.
    if (FNakNext > 0) {
        --FNakNext;
        Answer(false);
        return;
    }
    const std::string command = vcl::UpperCase(frame.substr(1, 2));
    // The data lies between the character after the command and the closing ENQ: for EOT "MB031"
    // ENQ, 7 bytes long, two characters from index 4 give "31".
    const std::string data = frame.size() > 5 ? frame.substr(4, frame.size() - 5) : "";
    if (command == "ZZ") {
        Reply("zz" + StatusRecord());
    } else if (command == "VN") {
        Reply(FConfig.VersionReply);
    } else if (command == "MB") {
        const int32_t location = Int(data);
        // Reading location 99 tells that the host has taken the announcement, which frees Events
        // to send the next.
        if (location == 99) FEventOut = false;
        Reply("mb" + vcl::FormatFloat("0.0#####", FModel.Comms(location)));
    } else {
        Reply("erUnknown command " + command);
    }
}

void MintSerialSim::Instruction(const std::string& frame) {
    {
        std::lock_guard lock(FLogLock);
        FFrames.push_back(frame);
    }
    // The checksum is the XOR of all bytes before it, EOT and ETX included: EOT "ST0" ETX gives
    // 0x30.
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < frame.size(); ++i)
        sum ^= static_cast<uint8_t>(frame[i]);
    // The computed sum is altered, not the frame, so the log still shows what was received.
    if (FCorruptIn > 0) {
        --FCorruptIn;
        sum ^= 0x01; // a bit lost on the line
    }
    const bool oneLetter = frame.size() > 1 && (frame[1] == 'O' || frame[1] == 'X');
    const size_t commandLength = oneLetter ? 1 : 2;
    // A frame refused for its checksum also uses up one pending NAK, so the count covers refused
    // frames whatever the reason.
    if (frame.size() < 3 + commandLength || sum != static_cast<uint8_t>(frame.back()) || FNakNext > 0) {
        if (FNakNext > 0) --FNakNext;
        Answer(false);
        return;
    }
    const std::string command = frame.substr(1, commandLength);
    const int32_t axis = frame[1 + commandLength] - 0x30;
    std::string data = frame.substr(2 + commandLength, frame.size() - 4 - commandLength);
    // The length character is 0x21 plus the number of characters after it: "#12" is right, as "#"
    // is 0x23 and two characters follow.
    const bool lengthOk = !data.empty() && static_cast<uint8_t>(data[0]) == 0x21 + data.size() - 1;
    if (command == "M3") {
        // The break and activate come in either form: the sender may not know which chip it has.
        if (lengthOk) data.erase(0, 1);
    } else if (FConfig.DataLength && command != "CT" && command != "ST") {
        if (!lengthOk) {
            Answer(false);
            return;
        }
        data.erase(0, 1);
    }
    {
        std::lock_guard lock(FLogLock);
        FAccepted.push_back(command + " " + std::to_string(axis) + " " + data);
    }
    // Execution comes before the answer, so a status byte sent as the answer already counts a move
    // just queued.
    Execute(command, axis, data);
    Answer(true);
}

// Carries out an accepted instruction on the model. A command that fits no branch changes nothing
// and is still acknowledged by Instruction.
void MintSerialSim::Execute(const std::string& command, int32_t axis, const std::string& data) {
    const std::vector<std::string> f = Fields(data);
    const auto pos = FModel.Position();
    auto move = [&](std::array<int32_t, 4> target, bool rapid, double length) {
        TModelMove m;
        m.Target = target;
        m.Rapid = rapid;
        m.Length = length;
        FModel.QueueMove(m);
    };
    const std::array<int32_t, 4> here = {
        static_cast<int32_t>(std::lround(pos[0])), static_cast<int32_t>(std::lround(pos[1])),
        static_cast<int32_t>(std::lround(pos[2])), static_cast<int32_t>(std::lround(pos[3]))};
    if (command == "MB" && f.size() >= 2) {
        FModel.WriteComms(Int(f[0]), vcl::StrToFloatDef(f[1], 0));
    } else if ((command == "VA" || command == "MA") && f.size() >= 3) {
        move({Int(f[0]), Int(f[1]), Int(f[2]), here[3]}, command == "MA", -1);
    } else if (command == "MA" && axis >= 0 && axis < 4) {
        // Reached with fewer than three fields: one axis moves and the others keep their rounded
        // present position.
        auto target = here;
        target[static_cast<size_t>(axis)] = Int(data);
        move(target, true, -1);
    } else if (command == "MR" && axis >= 0) {
        // Axis 13 arrives as the character "=" (0x3D less 0x30) and stands for the fourth axis,
        // index 3.
        FModel.MoveRel(axis == 13 ? 3 : axis, Int(data));
    } else if (command == "CA" && f.size() >= 3) {
        // The centre in absolute counts; the angle as the host sends it, clockwise positive.
        const double cx = Int(f[0]), cy = Int(f[1]);
        // The minus sign turns the host's clockwise angle into the counterclockwise one the
        // rotation below expects. With the centre at 0,0, a start at 100,0 and an angle of 90, the
        // target is 0,-100.
        const double angle = -vcl::StrToFloatDef(f[2], 0) * M_PI / 180.0;
        const double dx = here[0] - cx, dy = here[1] - cy;
        const double x = cx + dx * std::cos(angle) - dy * std::sin(angle);
        const double y = cy + dx * std::sin(angle) + dy * std::cos(angle);
        // The arc's own length is passed because the target alone does not give it: a full circle
        // of radius 100 ends where it began but is about 628 counts long.
        move({static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)), here[2], here[3]},
             false, std::abs(angle) * std::hypot(dx, dy));
    } else if (command == "HS" && !f.empty()) {
        FModel.SetHomeFeed(Int(f[0]));
    } else if (command == "HM") {
        FModel.Home(axis);
    } else if (command == "ST") {
        FModel.Stop();
    } else if ((command == "O" || command == "X") && data.size() >= 2) {
        // The last character is the state and those before it the output number; X adds 8, so X
        // with "21" switches output 10 on.
        FModel.SetOutput(Int(data.substr(0, data.size() - 1)) + (command == "X" ? 8 : 0), data.back() == '1');
    } else if (command == "M3" && !f.empty() && f[0] == "0") {
        // "0" alone from the serial drivers, "0,0,0" from the machine finder.
        FBreakPending = true;
    }
}

void MintSerialSim::Answer(bool ok) {
    if (FConfig.StatusByteAnswers)
        Send(std::string(1, static_cast<char>(StatusBits() | (ok ? 0 : 1))));
    else
        Send(std::string(1, static_cast<char>(ok ? ACK : NAK)));
}

void MintSerialSim::Reply(const std::string& text) {
    // The stray byte goes ahead of STX, so a host has to skip it to find the reply.
    if (FStray) Send(std::string(1, static_cast<char>(StatusBits())));
    // Starting from ETX includes it in the checksum; STX is left out.
    uint8_t sum = ETX;
    for (char c : text)
        sum ^= static_cast<uint8_t>(c);
    if (FCorruptNext > 0) {
        --FCorruptNext;
        sum ^= 0x5A;
    }
    Send(std::string(1, static_cast<char>(STX)) + text + std::string(1, static_cast<char>(ETX)) +
         std::string(1, static_cast<char>(sum)));
}

void MintSerialSim::Send(const std::string& bytes) {
    WritePaced(bytes, FByteDelay);
}

uint8_t MintSerialSim::StatusBits() const {
    // Bit 7 marks a status byte, apart from ASCII text. One of three queue bits is set: with a
    // buffer of 8, eight queued moves give 0x82, three give 0x90 and none gives 0x84, each with
    // 0x08 added while the stop flag is up.
    uint8_t b = 0x80;
    if (FModel.StopFlag()) b |= 0x08;
    const int queued = FModel.Queued();
    if (queued >= FConfig.BufferSize)
        b |= 0x02;
    else if (queued > 0)
        b |= 0x10;
    else
        b |= 0x04;
    return b;
}

// Builds 16 comma-separated fields: three positions, three idle flags, three pending flags, then
// the input bytes with three zeros after the first. The idle and pending flags are the model's as
// a whole, repeated for each axis.
std::string MintSerialSim::StatusRecord() const {
    const auto pos = FModel.Position();
    const std::string idle = FModel.Idle() ? "1" : "0";
    const uint16_t low = FModel.InputBank(0), high = FModel.InputBank(1);
    std::string r;
    for (int i = 0; i < 3; ++i)
        r += std::to_string(std::lround(pos[static_cast<size_t>(i)])) + ",";
    // Fields 6 to 8: a move waits behind the running one.
    const std::string pending = FModel.Queued() > 0 ? "1" : "0";
    r += idle + "," + idle + "," + idle + "," + pending + "," + pending + "," + pending + ",";
    r += std::to_string(low & 0xFF) + ",0,0,0,";
    r += std::to_string(low >> 8) + "," + std::to_string(high & 0xFF) + "," + std::to_string(high >> 8);
    return r;
}

void MintSerialSim::Events() {
    // Changes are collected even when none can be announced now, so they wait in order in FEvents.
    for (int location : FModel.TakeChanged())
        FEvents.push_back(location);
    const uint64_t now = vcl::GetTickCount64();
    // One announcement at a time: the next once the host has read location 99, or after a while.
    if (FEvents.empty() || (FEventOut && now - FEventAt < 2000)) return;
    const int location = FEvents.front();
    FEvents.pop_front();
    // A program that writes location 99 itself names there what it wants read.
    if (location != 99) FModel.SetComms(99, location, false);
    FEventOut = true;
    FEventAt = now;
    // Sent last, so location 99 already holds the number when the host reacts. The two added bits
    // set an event apart from an answer: 0x84 becomes 0xE4.
    Send(std::string(1, static_cast<char>(StatusBits() | 0x40 | 0x20)));
}

} // namespace peers
