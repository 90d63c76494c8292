/*
 * Turns machine operations into text frames of the Mint host protocol, queues them, and follows
 * the machine through the bytes that come back. Operations go through AddToFIFO into the base
 * class's queue; SendAndWait writes one frame and waits until ReceiveByte has seen an answer.
 * Status replies run on through ProcessReply and GetPosData, which refresh the cached position and
 * report the end of a move. GotReply, FMoveFrame, MoveAcked and WasBusy link the sending and
 * receiving halves, so the order in which they are set and cleared matters.
 */
#include "controllers/LowLevelNew.h"

#include "controllers/ControllerDrivers.h"
#include "controllers/MintProtocol.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"

namespace {

bool Contains(const std::string& s, const char* what) {
    return s.find(what) != std::string::npos;
}

} // namespace

TLowLevelNewStatus ParseLowLevelNewStatus(const std::string& Reply) {
    // Letters, STX, ETX and the checksum drop out; digits, signs, points and commas stay.
    std::string fields;
    // The kept range runs from code 14 to '9' (57), so a reply of STX, "zz", "100,-20,5" and ETX
    // leaves "100,-20,5", and field 0 starts at the first digit.
    for (char c : Reply)
        if (static_cast<uint8_t>(c) >= 14 && static_cast<uint8_t>(c) <= 57) fields += c;
    TLowLevelNewStatus s;
    s.X = MintZZInt(fields, TPosX);
    s.Y = MintZZInt(fields, TPosY);
    s.Z = MintZZInt(fields, TPosZ);
    s.XIdle = MintZZBool(fields, TIdleX);
    s.YIdle = MintZZBool(fields, TIdleY);
    s.ZIdle = MintZZBool(fields, TIdleZ);
    s.Pending =
        MintZZBool(fields, TPendingX) || MintZZBool(fields, TPendingY) || MintZZBool(fields, TPendingZ);
    return s;
}

TControllerLowLevelNew::TControllerLowLevelNew()
    : TQueuedController(50), TimeOut(std::make_unique<vcl::TTimer>(this)) {
    // The timer is left disabled here and armed for one frame at a time in SendAndWait; TimedOut
    // switches it off again, which makes it a one-shot.
    LogAlways = true;
    TimeOut->SetEnabled(false);
    TimeOut->SetInterval(1000);
    TimeOut->OnTimer = [this](void* Sender) { TimedOut(Sender); };
    Debug = NewNexorDebugWindow("LowLevelNewDebugForm");
    ConnectDebug();
}

TControllerLowLevelNew::~TControllerLowLevelNew() {
    Destroying = true;
    // The pump keeps running and drops one queued frame per tick.
    while (!CommandFIFO.empty() && !vcl::EscapeDown())
        vcl::DelayKeepCursor(1);
    // Clearing Polling satisfies the wait condition in SendAndWait, so a frame still waiting there
    // is let go.
    Polling = false;
    TimeOut->SetEnabled(false);
}

// The baud rate and stop bits passed in are ignored, because the line settings are fixed here.
// WasBusy and MoveAcked are cleared before the port opens, so the first idle status after
// connecting is not taken for the end of a move. The closing "zz" query fetches the first
// position.
bool TControllerLowLevelNew::Initialise(int32_t cp, int32_t, int32_t, bool hhs) {
    ClearCommsArray();
    CurrentX = CurrentY = CurrentZ = 0;
    Polling = true;
    GuardOpen = false;
    AllIdle = true;
    WasBusy = false;
    MoveAcked = false;
    EStop = false;
    if (!OpenPort(cp, __19200, None, _8, hhs)) return false;
    CurrentMode = cmUnknown;
    AddToFIFO("zz", 6, "", false);
    return true;
}

std::string TControllerLowLevelNew::GetVersionInfo() {
    return "New Lowlevel V1";
}

void TControllerLowLevelNew::AddToFIFO(const std::string& Command, int32_t Axis, const std::string& Data,
                                       bool Instruct) {
    Enqueue(Instruct ? MintInstruction(mvPlain, Command, Axis, Data) : MintQuery(Command, Axis, Data));
}

// Runs when no answer came within the interval set by SendAndWait. HaveTimedOut lets SendAndWait
// tell a silent controller from other ends of its wait, and FirstUnanswered decides whether the
// operator is told.
void TControllerLowLevelNew::TimedOut(void*) {
    TimeOut->SetEnabled(false);
    HaveTimedOut = true;
    if (FErrorNotify && FirstUnanswered())
        FErrorNotify(this, -1, "ERROR", "Could not find a Morvane machine",
                     "Timed out sending to RS232\n\rCheck COM port settings");
}

// ---- Sending and receiving ------------------------------------------------------------------------

bool TControllerLowLevelNew::SendAndWait(const std::string& Frame) {
    if (Destroying) return false;
    AddSent(Frame);
    // The flags are reset before the first byte goes out, so an answer that arrives quickly is not
    // wiped afterwards.
    HaveTimedOut = false;
    GotReply = false;
    FSendFailed = false;
    LastCommand = Frame;
    // Remembers whether this frame starts a move, since the acknowledging byte does not say what
    // it acknowledges; ReceiveByte uses this to set MoveAcked.
    FMoveFrame = Frame.size() > 2 && (Contains(Frame, "VA") || Contains(Frame, "MA") ||
                                      Contains(Frame, "HM") || Contains(Frame, "CA"));
    for (char c : Frame) {
        const uint8_t byte = static_cast<uint8_t>(c);
        Comms->WriteCommData(&byte, 1);
    }
    // The machine counts as busy from the moment of sending, without waiting for a status reply to
    // show it.
    if (Contains(Frame, "VA") || Contains(Frame, "MA")) {
        AllIdle = false;
        AutoMoveSent = true;
    }
    // The wait for an answer is capped at one second: an AnswerTimeout of 3000 becomes 1000, while
    // 400 stays 400.
    TimeOut->SetInterval(AnswerTimeout > 1000 ? 1000 : AnswerTimeout);
    TimeOut->SetEnabled(true);
    const TWaitEnd end = WaitUntil([this] { return GotReply || !Polling; }, 0);
    TimeOut->SetEnabled(false);
    // The wait also ends as done when Polling goes off, so GotReply is set here to treat that
    // frame as answered.
    if (end == weDone) {
        GotReply = true;
        return true;
    }
    if (end == weEscape)
        FailSend(end, "answer");
    else if (HaveTimedOut && !Destroying) {
        // The time-out has told the operator already; what waited behind the frame goes.
        CommandFIFO.clear();
        ContourFIFO.clear();
        SendFailed();
    }
    return false;
}

// FSendFailed releases the loop in Home. Dropping FMoveFrame keeps a late acknowledgement from
// being counted as the start of a move that was given up.
void TControllerLowLevelNew::SendFailed() {
    FSendFailed = true;
    FMoveFrame = false;
    AutoMoveSent = false;
}

void TControllerLowLevelNew::ReceiveByte(uint8_t b) {
    if (b == MINT_STX) {
        InputBuffer.clear();
        FInReply = true;
    }
    if ((b & 0x80) != 0) {
        // Status and event bytes carry the stop flag in bit 3.
        EStop = (b & 0x08) != 0;
        // Inside a reply a status byte is status only.
        if (FInReply) return;
    }
    InputBuffer += static_cast<char>(b);
    // An acknowledgement has bit 7 set and bits 6 and 0 clear: 0x80 and 0x88 match, 0x81 and 0xC0
    // do not. 0x88 also has bit 3 set, so it acknowledges the frame and raises EStop together.
    if ((b & 0xC1) == 0x80) {
        AddReceived("[EVENT ACK]");
        GotReply = true;
        InputBuffer.clear();
        if (FMoveFrame) MoveAcked = true;
        FMoveFrame = false;
        // The frame that put 18 into location 1 has been accepted, so the local copy goes back to
        // 0 and the M code counts as taken.
        if (CommsArray[1] == 18 && Contains(LastCommand, "01,18")) CommsArray[1] = 0;
    }
    if (b == MINT_ETX && FInReply) {
        FInReply = false;
        LastReply = InputBuffer;
        AddReceived(LastReply);
        InputBuffer.clear();
        GotReply = true;
        ProcessReply();
    }
}

void TControllerLowLevelNew::ProcessReply() {
    if (Contains(LastReply, "zz")) GetPosData();
}

// A move normally shows as one or more busy replies and then an idle one. While an idle reply
// still has a move pending, WasBusy and MoveAcked stay set, so a later reply can report the end.
void TControllerLowLevelNew::GetPosData() {
    const TLowLevelNewStatus s = ParseLowLevelNewStatus(LastReply);
    CurrentX = s.X;
    CurrentY = s.Y;
    CurrentZ = s.Z;
    XIDle = s.XIdle;
    YIdle = s.YIdle;
    ZIdle = s.ZIdle;
    AllIdle = XIDle && YIdle && ZIdle;
    if (!AllIdle) {
        WasBusy = true;
        return;
    }
    // A move over before any reply showed it busy still ends once its frame was taken.
    if ((WasBusy || MoveAcked) && !s.Pending) {
        AxisHomed = true;
        // Both flags are cleared before the notification, because its handler may start the next
        // move, whose own flags must survive.
        WasBusy = false;
        MoveAcked = false;
        JustGoneIdleNotify();
    }
}

void TControllerLowLevelNew::JustGoneIdleNotify() {
    ReportIdle();
}

// ---- Operations -----------------------------------------------------------------------------------

void TControllerLowLevelNew::SetMode(TNexorMode newMode) {
    CurrentMode = newMode;
}

// An unchanged feed is not sent again, and 9999999 is refused as a feed.
void TControllerLowLevelNew::SetFeed(int32_t f) {
    if (f == currentFeed || f == 9999999) return;
    currentFeed = f;
    // The controller's program takes the feed from location 3.
    if (Comms->Opened()) AddToFIFO("MB", 6, MintLocationText(3) + "," + std::to_string(f), true);
}

bool TControllerLowLevelNew::Safe() {
    return manualToolChangeInProgress || !GuardOpen;
}

void TControllerLowLevelNew::Linear(int32_t x, int32_t y, int32_t z, int32_t, int32_t, bool) {
    AddToFIFO("VA", 6, std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z), true);
}

void TControllerLowLevelNew::Rapid(int32_t x, int32_t y, int32_t z, int32_t, int32_t, bool) {
    AddToFIFO("MA", 6, std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z), true);
}

// The controller gets the centre offsets and the sweep with its sign turned, so 90 degrees goes
// out as -90; the end point is not sent. Planes other than G17 are refused before anything is
// queued.
void TControllerLowLevelNew::Arc(int32_t, int32_t, int32_t, int32_t i, int32_t j, int32_t, int32_t,
                                 double arcAngle, bool, int32_t WhichPlane, int32_t) {
    if (WhichPlane != 17) {
        RaiseError("Arcs outside the XY plane are not possible on this controller",
                   "Plane G" + std::to_string(WhichPlane) + " refused");
        return;
    }
    SetMode(cmAuto);
    AddToFIFO("CA", 3, std::to_string(i) + "," + std::to_string(j) + "," + MintAngleText(-arcAngle), true);
    ContourFIFO.push_back("N");
}

void TControllerLowLevelNew::LinearJog(int32_t axis, int32_t Value) {
    if (Debug) Debug->AddSent("SENDING" + std::string(SendingCommand ? "1" : "0"));
    Polling = false;
    AddToFIFO("MA", axis, std::to_string(Value), true);
    Polling = true;
}

void TControllerLowLevelNew::MoveRel(int32_t, int32_t) {}

void TControllerLowLevelNew::Stop() {
    AddToFIFO("ST", 6, "", true);
}

// Blocks until homing ends. It first lets the frame in progress finish, then sends the same
// rounded home feed for three axes, so 1000.4 goes out as "1000,1000,1000", and then the homing
// command.
void TControllerLowLevelNew::Home(int32_t axisNo, int32_t homeType) {
    Polling = true;
    while (SendingCommand && !vcl::EscapeDown() && !Destroying)
        vcl::DelayKeepCursor(1);
    const std::string h = std::to_string(vcl::Round(HomeFeedRate));
    AddToFIFO("HS", 6, h + "," + h + "," + h, true);
    AxisHomed = false;
    if (axisNo >= 0 && axisNo <= 2) AddToFIFO("HM", axisNo, std::to_string(homeType), true);
    // A failure left from an earlier frame must not end the wait below before homing has begun.
    FSendFailed = false;
    while (!AxisHomed && !FSendFailed && !vcl::EscapeDown() && !Destroying && !LinkLost && !PortFailed) {
        // The end of homing shows only in a status reply.
        if (CommandFIFO.empty()) AddToFIFO("zz", 6, "", false);
        vcl::DelayKeepCursor(1);
    }
}

// Returns the position from the last status reply at once and queues a new query for a later call.
// The query is added only to an empty queue, so frequent calls do not pile up queries ahead of
// real commands. The fourth axis value is left as the caller set it.
bool TControllerLowLevelNew::GetPos(int32_t& x, int32_t& y, int32_t& z, int32_t&) {
    if (Polling && CommandFIFO.empty()) AddToFIFO("zz", 6, "", false);
    x = CurrentX;
    y = CurrentY;
    z = CurrentZ;
    return true;
}

void TControllerLowLevelNew::DoMcode(int32_t Mcode) {
    SetMode(cmAuto);
    if (Mcode < 0 || Mcode > Max_M_code) {
        RaiseError("M" + std::to_string(Mcode) + " is not in the M-code table", "M codes run from 0 to 173");
        return;
    }
    // The M code goes into location 18 and its command number into location 1, as the Mint serial
    // drivers write it; location 1 reads 18 until the controller has taken it.
    AddToFIFO("MB", 6, MintLocationText(18) + "," + std::to_string(Mcode), true);
    AddToFIFO("MB", 6, MintLocationText(1) + "," + MintLocationText(18), true);
    CommsArray[1] = 18;
}

// Wraps the typed text between EOT and ENQ and sends it through the same queue as other frames.
void TControllerLowLevelNew::DebugSendString(const std::string& Text) {
    Enqueue(std::string(1, static_cast<char>(MINT_EOT)) + Text + static_cast<char>(MINT_ENQ));
}

void RegisterLowLevelNewDriver() {
    RegisterControllerDriver(4, [] { return std::make_unique<TControllerLowLevelNew>(); });
}
