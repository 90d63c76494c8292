/*
 * Runs a Nexor router by queuing text commands and sending them one at a time over the serial
 * port. The motion, mode and M-code methods put text in the FIFO; SendAndWait sends a command
 * character by character, and ReceiveByte supplies the echo and the reply it waits for. Position,
 * guard, emergency stop and idle state are updated from the answers to "xz?", which GetPos queues
 * while Polling is on. LastCommand ties a reply to its command, so only one command may be under
 * way at a time.
 */
#include "controllers/ControllerNexor.h"

#include "controllers/ControllerDrivers.h"
#include "core/Read_Machinedata_file.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"

#include <charconv>
#include <cmath>

namespace {

constexpr uint8_t kCR = 13, kDC1 = 17;

bool Contains(const std::string& s, const char* what) {
    return s.find(what) != std::string::npos;
}

// The text of one position: the character at Pos and the decimal digits straight after it.
std::string FieldAt(const std::string& s, size_t& Pos) {
    if (Pos >= s.size()) return "";
    // The first character is taken unchecked so that a minus sign is kept: from "-20z5" the field
    // is "-20" and Pos stops on the z.
    std::string field(1, s[Pos++]);
    while (Pos < s.size() && std::isdigit(static_cast<unsigned char>(s[Pos])))
        field += s[Pos++];
    return field;
}

bool ToInt(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end;
}

} // namespace

bool ParseNexorStatus(const std::string& Reply, const std::string& Command, TNexorStatus& Status) {
    // The echo of the command leads the reply; the status proper starts after it.
    const std::string s =
        Reply.compare(0, Command.size(), Command) == 0 ? Reply.substr(Command.size()) : Reply;
    if (!Contains(s, "x") || !Contains(s, "y") || !Contains(s, "z")) return false;
    // Skips the letter x. From "x100y-20z5go" the fields are 100, -20 and 5, each ++pos steps over
    // the next letter, and Info becomes "go".
    size_t pos = 1;
    const std::string x = FieldAt(s, pos);
    ++pos;
    const std::string y = FieldAt(s, pos);
    ++pos;
    const std::string z = FieldAt(s, pos);
    TNexorStatus out;
    // An empty field, as z in "x5y6z", is accepted without setting its Has flag; a bad number
    // rejects the whole reply. Status is written only at the end, so a rejected reply leaves it
    // unchanged.
    if (!x.empty() && !(out.HasX = ToInt(x, out.X))) return false;
    if (!y.empty() && !(out.HasY = ToInt(y, out.Y))) return false;
    if (!z.empty() && !(out.HasZ = ToInt(z, out.Z))) return false;
    out.Info = pos < s.size() ? s.substr(pos) : "";
    Status = out;
    return true;
}

TControllerNexor::TControllerNexor() : TQueuedController(30) {}

TControllerNexor::~TControllerNexor() {
    // Set before the pause: SendAndWait and the wait in Home test it and leave, and the pause
    // gives them time to.
    Destroying = true;
    vcl::DelayKeepCursor(10);
    Polling = false;
}

void TControllerNexor::ShowDebugScreen(bool Show) {
    TBasicController::ShowDebugScreen(Show);
    if (Show && !Debug) {
        Debug = NewNexorDebugWindow("NexorDebugForm");
        ConnectDebug();
    } else if (!Show) {
        Debug.reset();
    }
}

bool TControllerNexor::Initialise(int32_t cp, int32_t, int32_t, bool hhs) {
    ClearCommsArray();
    CurrentX = 50000;
    CurrentY = 50000;
    CurrentZ = 15000;
    Polling = false;
    GuardOpen = false;
    AllIdle = true;
    EStop = false;
    if (!OpenPort(cp, ___9600, Even, _7, hhs)) return false;
    // With the mode unknown, the next SetMode to manual or automatic is bound to queue its
    // command.
    CurrentMode = cmUnknown;
    for (const char* c : {"xz?", "mode0", "lathe", "o", "S200"})
        AddToFIFO(c);
    // Turned on after the start commands are queued, so GetPos cannot put an "xz?" between them.
    Polling = true;
    return true;
}

std::string TControllerNexor::GetVersionInfo() {
    return "Nexor Router V1";
}

// ---- Sending and receiving ------------------------------------------------------------------------

bool TControllerNexor::SendAndWait(const std::string& Command) {
    if (Destroying) return false;
    AddSent(Command);
    // The flags and LastCommand are set before the first byte goes out, because ReceiveByte and
    // ProcessReply use them as soon as bytes arrive.
    HaveTimedOut = false;
    GotReply = false;
    FSendFailed = false;
    LastCommand = Command;
    const std::string line = Command + static_cast<char>(kCR);
    for (char c : line) {
        GotEcho = false;
        if (Destroying) return false;
        const uint8_t byte = static_cast<uint8_t>(c);
        EchoChar = static_cast<char16_t>(byte);
        Comms->WriteCommData(&byte, 1);
        // Printable characters and the closing CR each wait for their echo before the next is
        // sent; codes below CR go out without a wait.
        if (byte >= kCR) {
            const TWaitEnd end = WaitUntil([this] { return GotEcho; }, AnswerTimeout);
            if (end != weDone) {
                FailSend(end, "echo");
                return false;
            }
        }
    }
    if (Contains(Command, "G01")) Contouring = MoveCanContour();
    if (Contains(Command, "G")) {
        AllIdle = false;
        AutoMoveSent = true;
    }
    const TWaitEnd end = WaitUntil([this] { return GotReply; }, AnswerTimeout);
    if (end != weDone) {
        FailSend(end, "reply");
        return false;
    }
    // Capital M followed by a digit: "M03 S200" counts, "man" and "mode0" do not.
    if (FMCodeOut && Command.size() > 1 && Command[0] == 'M' && Command.find_first_of("0123456789") == 1) {
        // The M code has been answered: the link's handshake on location 1 may go on.
        FMCodeOut = false;
        CommsArray[1] = 0;
    }
    return true;
}

void TControllerNexor::SendFailed() {
    FSendFailed = true;
    Contouring = false;
}

void TControllerNexor::ReceiveByte(uint8_t b) {
    if (b == EchoChar) GotEcho = true;
    // Codes below 20, CR and DC1 among them, never enter the buffer. The echoed command does,
    // which is why ParseNexorStatus cuts it off. DC1 closes the reply.
    if (b >= 20) InputBuffer += static_cast<char>(b);
    if (b != kDC1) return;
    LastReply = InputBuffer;
    AddReceived(LastReply);
    InputBuffer.clear();
    GotReply = true;
    ProcessReply();
}

void TControllerNexor::ProcessReply() {
    if (LastCommand == "xz?")
        GetPosData();
    else if (Contains(LastCommand, "park"))
        AxisHomed = true;
}

void TControllerNexor::GetPosData() {
    TNexorStatus status;
    if (!ParseNexorStatus(LastReply, LastCommand, status)) return;
    if (status.HasX) CurrentX = status.X;
    if (status.HasY) CurrentY = status.Y;
    if (status.HasZ) CurrentZ = status.Z;
    GuardOpen = Contains(status.Info, "go");
    if (GuardOpen) SetMode(cmMan);
    EStop = Contains(status.Info, "es");
    if (!AllIdle && AutoMoveSent && !Contains(status.Info, "G")) AllIdle = true;
    // A contoured move is reported at the first good status after it was sent, even with G still
    // showing, so the next move can be asked for while it runs; others wait for a status without
    // G. Clearing AutoMoveSent keeps it to one report per move.
    if ((AllIdle || Contouring) && AutoMoveSent) {
        Contouring = false;
        AutoMoveSent = false;
        ReportIdle();
    }
}

bool TControllerNexor::MoveCanContour() {
    if (ContourFIFO.empty()) return false;
    const bool yes = ContourFIFO.front() == "Y";
    ContourFIFO.pop_front();
    return yes;
}

// ---- Operations -----------------------------------------------------------------------------------

void TControllerNexor::SetMode(TNexorMode newMode) {
    // Repeating a mode sends nothing. CurrentMode is the mode asked for, not one the controller
    // has confirmed.
    if (newMode != CurrentMode) {
        if (newMode == cmMan) AddToFIFO("man");
        if (newMode == cmAuto) AddToFIFO("auto");
    }
    CurrentMode = newMode;
}

void TControllerNexor::Linear(int32_t x, int32_t y, int32_t z, int32_t, int32_t, bool CanContourIt) {
    SetMode(cmAuto);
    AddToFIFO("G01X" + std::to_string(x) + "Y" + std::to_string(y) + "Z" + std::to_string(z) + "F" +
              std::to_string(currentFeed));
    AddToContourBuffer(CanContourIt);
}

void TControllerNexor::Rapid(int32_t x, int32_t y, int32_t z, int32_t, int32_t, bool) {
    SetMode(cmAuto);
    const int64_t f = machineData ? vcl::Round(machineData->Feed.Maximum_Rate_Z) : currentFeed;
    AddToFIFO("G00X" + std::to_string(x) + "Y" + std::to_string(y) + "Z" + std::to_string(z) + "F" +
              std::to_string(f));
}

void TControllerNexor::Arc(int32_t x, int32_t y, int32_t, int32_t i, int32_t j, int32_t, int32_t arcRadius,
                           double arcAngle, bool, int32_t WhichPlane, int32_t) {
    // The controller takes arcs in the XY form only.
    if (WhichPlane != 17) {
        RaiseError("Arcs outside the XY plane are not possible on this controller",
                   "Plane G" + std::to_string(WhichPlane) + " refused");
        return;
    }
    // A full circle or a quarter ending on its start line would be a degenerate arc to the controller.
    int32_t targetX = x, targetY = y;
    if (arcAngle == 360) targetX = x + 1;
    if (arcAngle == -360) targetX = x - 1;
    if (std::abs(arcAngle - 90) < 0.001) targetY = y + 1;
    if (std::abs(arcAngle + 90) < 0.001) targetY = y - 1;
    SetMode(cmAuto);
    AddToFIFO(std::string(arcAngle > 0 ? "G02X" : "G03X") + std::to_string(targetX) + "Y" +
              std::to_string(targetY) + "I" + std::to_string(j) + "K" + std::to_string(i) + "R" +
              std::to_string(arcRadius) + "F" + std::to_string(currentFeed));
    AddToContourBuffer(false);
}

void TControllerNexor::LinearJog(int32_t axis, int32_t Value) {
    // The axes not named keep their last reported position, since each jog goes out as a full XYZ
    // move.
    if (axis == 0) Linear(Value, CurrentY, CurrentZ, 0, 0, false);
    if (axis == 1) Linear(CurrentX, Value, CurrentZ, 0, 0, false);
    if (axis == 2) Linear(CurrentX, CurrentY, Value, 0, 0, false);
}

void TControllerNexor::MoveRel(int32_t axisNo, int32_t Offset) {
    if (axisNo == 0) LinearJog(0, CurrentX + Offset);
    if (axisNo == 1) LinearJog(1, CurrentY + Offset);
    if (axisNo == 2) LinearJog(2, CurrentZ + Offset);
}

void TControllerNexor::Stop() {
    AddToFIFO("q");
}

void TControllerNexor::Home(int32_t axisNo, int32_t homeType) {
    Polling = false;
    vcl::Delay(300);
    SetMode(cmMan);
    if (Destroying) return;
    // The operator asked for homing: only now is an emergency stop cleared on the controller.
    if (EStop) {
        AddToFIFO("reset");
        AddToFIFO("xz?");
        WasEstopped = true;
    }
    AxisHomed = false;
    static const char* park[3][2] = {{"park+x", "park-x"}, {"park+y", "park-y"}, {"park+z", "park-z"}};
    static const char* setPos[3] = {"xdX", "ydY", "zdZ"};
    const int32_t home[3] = {XHomePos, YHomePos, ZHomePos};
    if (axisNo >= 0 && axisNo <= 2) {
        // Axis 0 with homeType 2 and XHomePos 100 queues "park-x" and then "xdX100".
        AddToFIFO(park[axisNo][homeType == 2 ? 1 : 0]);
        AddToFIFO(setPos[axisNo] + std::to_string(home[axisNo]));
    }
    FSendFailed = false;
    const bool queued = axisNo >= 0 && axisNo <= 2 && !CommandFIFO.empty();
    // Ends on the park reply, a failed send, Escape, destruction or a lost link; the loop keeps
    // the queue moving itself by calling CheckFIFO.
    while (queued && !AxisHomed && !FSendFailed && !vcl::EscapeDown() && !Destroying && !LinkLost) {
        vcl::DelayKeepCursor(1);
        if (!SendingCommand) CheckFIFO();
    }
    Polling = true;
}

bool TControllerNexor::GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t&) {
    if (Destroying) return true;
    // Home sets WasEstopped; once a status no longer shows the stop, the start commands "mode0"
    // and "lathe" are queued once more.
    if (!EStop && WasEstopped) {
        WasEstopped = false;
        AddToFIFO("mode0");
        AddToFIFO("lathe");
        CurrentMode = cmMan;
    }
    // Skipped with two or more commands waiting, so status requests do not pile up.
    if (Polling && CommandFIFO.size() < 2) AddToFIFO("xz?");
    x = CurrentX;
    y = CurrentY;
    z = CurrentZ;
    return true;
}

void TControllerNexor::DoMcode(int32_t Mcode) {
    SetMode(cmAuto);
    // Has to come before codeOf, which indexes MCodes without a check.
    if (Mcode < 0 || Mcode > Max_M_code) {
        RaiseError("M" + std::to_string(Mcode) + " is not in the M-code table", "M codes run from 0 to 173");
        return;
    }
    auto codeOf = [this](int32_t m) { return machineData ? machineData->MCodes[m].code : 0; };
    const std::string speed = std::to_string(currentSpeed);
    std::string command;
    // For M3 at speed 12000, table code 3 gives "M03 S12000"; a table code of 0 falls back on the
    // same text.
    if (Mcode == 3 || Mcode == 4) {
        const int32_t code = codeOf(Mcode);
        command =
            code > 0 ? "M0" + std::to_string(code) + " S" + speed : (Mcode == 3 ? "M03 S" : "M04 S") + speed;
    } else if (Mcode == 30) {
        command = "M05";
    } else {
        // A code of 8 becomes "M08" and 12 becomes "M12"; 0 means no command, so nothing is queued
        // and location 1 stays as it was.
        const int32_t code = codeOf(Mcode);
        if (code > 9)
            command = "M" + std::to_string(code);
        else if (code > 0)
            command = "M0" + std::to_string(code);
    }
    if (!command.empty()) {
        AddToFIFO(command);
        // Location 1 holds the command until the controller has answered it.
        FMCodeOut = true;
        CommsArray[1] = 18;
    }
    vcl::Delay(50);
}

// The text takes the same queue as the driver's own commands, so SendAndWait treats one with a
// capital G in it as a move.
void TControllerNexor::DebugSendString(const std::string& Text) {
    AddToFIFO(Text);
}

void RegisterNexorDriver() {
    RegisterControllerDriver(2, [] { return std::make_unique<TControllerNexor>(); });
}
