/*
 * Plays a router controller that takes text lines over a serial line. Run queues incoming bytes in
 * FIn; Byte echoes each one and gathers text until CR, then RunLine acts on the model and answers
 * with text closed by DC1. A park is the exception: its answer waits until CheckParks finds the
 * model idle after a tick. The logs are shared with callers under FLogLock.
 */
#include "peers/router/RouterSim.h"

#include "platform/app/Waits.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <chrono>
#include <cmath>
#include <map>

namespace peers {

namespace {

constexpr uint8_t CR = 13, DC1 = 17;

// The letter words of a motion line ("G01X100Y-2F50"): letter -> integer.
std::map<char, int32_t> Words(const std::string& line) {
    // "X100Y-2F50" gives X 100, Y -2 and F 50. A letter without digits is left out, a repeated
    // letter keeps its last value, and a fraction is dropped: "X1.5" gives 1.
    std::map<char, int32_t> words;
    size_t i = 0;
    while (i < line.size()) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
        size_t j = i + 1;
        if (j < line.size() && (line[j] == '-' || line[j] == '+')) ++j;
        while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j])))
            ++j;
        if (std::isalpha(static_cast<unsigned char>(letter)) && j > i + 1)
            words[letter] = vcl::StrToIntDef(line.substr(i + 1, j - i - 1), 0);
        // Moves past the number, or by one character if there was none, so the loop always
        // advances.
        i = j > i + 1 ? j : i + 1;
    }
    return words;
}

bool StartsWith(const std::string& s, const std::string& head) {
    return s.compare(0, head.size(), head) == 0;
}

} // namespace

RouterSim::RouterSim(ControllerModel& Model) : FModel(Model) {}

RouterSim::~RouterSim() {
    // Run uses this class's members from its thread, so the thread must end before they go.
    Stop();
}

void RouterSim::SetEStopPressed(bool Pressed) {
    FEStopPressed = Pressed;
    if (Pressed) {
        // Releasing the button does not clear the latch; that takes a "reset" line while the
        // button is up.
        FEStopLatched = true;
        FModel.Stop();
    }
}

std::vector<std::string> RouterSim::Lines() const {
    std::lock_guard lock(FLogLock);
    return FLines;
}
std::vector<std::string> RouterSim::MLines() const {
    std::lock_guard lock(FLogLock);
    return FMLines;
}
void RouterSim::ClearLog() {
    std::lock_guard lock(FLogLock);
    FLines.clear();
    FMLines.clear();
    FAhead = 0;
}

// Moves what has arrived into the input queue; false once the line failed.
bool RouterSim::Drain(int32_t TimeoutMs) {
    uint8_t buffer[256];
    const int32_t n = FLine->Read(buffer, sizeof buffer, TimeoutMs);
    // A timeout gives zero bytes and still counts as success; only a negative count means the line
    // has failed.
    if (n < 0) return false;
    FIn.insert(FIn.end(), buffer, buffer + n);
    return true;
}

void RouterSim::Run() {
    while (!FStopWanted) {
        // Waits for input only when nothing is queued, and then briefly, so the model keeps
        // ticking on a quiet line.
        if (FIn.empty() && !Drain(2)) break;
        while (!FIn.empty() && !FStopWanted) {
            const uint8_t b = FIn.front();
            // The byte leaves the queue before Byte sees it, so whatever FIn holds there was sent
            // after it.
            FIn.pop_front();
            Byte(b);
        }
        FModel.Tick();
        CheckParks();
    }
}

void RouterSim::Byte(uint8_t b) {
    if (FSilent) return;
    if (FByteDelay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(vcl::ScaledInterval(FByteDelay)));
    // A host that waits for each echo has sent nothing more yet.
    if (!Drain(0)) return;
    // Counts bytes whose successor arrived before their echo went out. "xz?" and CR sent in one go
    // add 3; a host that waits for each echo adds none.
    if (!FIn.empty()) ++FAhead;
    FLine->WriteText(std::string(1, static_cast<char>(b)));
    if (b != CR) {
        // Other control characters are echoed but do not become part of the line.
        if (b >= 0x20) FText += static_cast<char>(b);
        return;
    }
    std::string line;
    line.swap(FText);
    {
        std::lock_guard lock(FLogLock);
        FLines.push_back(line);
    }
    // With FNoReply set, the line is echoed and logged but not carried out either.
    if (!FNoReply) RunLine(line);
}

void RouterSim::RunLine(const std::string& line) {
    const std::string lower = vcl::LowerCase(line);
    if (lower == "xz?") {
        Answer(Status());
    } else if (StartsWith(lower, "park") && lower.size() == 6) {
        const int axis = lower[5] == 'x' ? 0 : lower[5] == 'y' ? 1 : lower[5] == 'z' ? 2 : -1;
        if (axis < 0) {
            Answer("?");
            return;
        }
        // Homing only starts here. Answering at once would tell the host that the axis is parked
        // while it still moves.
        FModel.Home(axis);
        FParkAxis = axis; // answered once the axis has homed
    } else if (lower.size() > 3 && lower[1] == 'd' &&
               (lower[0] == 'x' || lower[0] == 'y' || lower[0] == 'z')) {
        auto pos = FModel.Position();
        // Sets the axis position without a move. The letters x, y and z follow one another, so
        // subtracting "x" gives index 0, 1 or 2; the number starts at the fourth character.
        pos[static_cast<size_t>(lower[0] - 'x')] = vcl::StrToIntDef(line.substr(3), 0);
        FModel.SetPosition(pos);
        Answer("ok");
    } else if (StartsWith(lower, "g0") && lower.size() > 3 && lower[2] >= '0' && lower[2] <= '3') {
        if (FEStopLatched) {
            Answer("es");
            return;
        }
        // Skipping "G0n" leaves just the words. An axis not named keeps its present position,
        // rounded to whole counts.
        auto w = Words(line.substr(3));
        const auto pos = FModel.Position();
        TModelMove move;
        move.Target = {w.count('X') ? w['X'] : static_cast<int32_t>(std::lround(pos[0])),
                       w.count('Y') ? w['Y'] : static_cast<int32_t>(std::lround(pos[1])),
                       w.count('Z') ? w['Z'] : static_cast<int32_t>(std::lround(pos[2])),
                       static_cast<int32_t>(std::lround(pos[3]))};
        if (w.count('F') && w['F'] > 0) {
            // The feed is set on the model, not on the move, so later lines without F keep it.
            // Rapid moves take it too.
            FModel.SetFeed(w['F'] * FFeedFactor);
            FModel.SetRapidFeed(w['F'] * FFeedFactor);
        }
        move.Rapid = lower[2] == '0';
        if (lower[2] >= '2' && w.count('R')) {
            // Roughly the path of a half turn: enough for the arc to take its time.
            move.Length = std::max(M_PI * std::abs(w['R']),
                                   std::hypot(move.Target[0] - pos[0], move.Target[1] - pos[1]));
        }
        FModel.QueueMove(move);
        // Tells that the move is queued, not finished; the host sees the end when " G" leaves the
        // status.
        Answer("ok");
    } else if (lower.size() > 1 && lower[0] == 'm' && std::isdigit(static_cast<unsigned char>(lower[1]))) {
        {
            std::lock_guard lock(FLogLock);
            // M lines are recorded for MLines and acknowledged; they do not touch the model.
            FMLines.push_back(line);
        }
        Answer("ok");
    } else if (lower == "q") {
        FModel.Stop();
        Answer("ok");
    } else if (lower == "reset") {
        // A reset with the button still pressed is answered "ok" but leaves the latch, so motion
        // lines keep getting "es".
        if (!FEStopPressed) FEStopLatched = false;
        Answer("ok");
    } else if (lower == "man" || lower == "auto" || lower == "mode0" || lower == "lathe" || lower == "o" ||
               StartsWith(lower, "s")) {
        Answer("ok");
    } else {
        Answer("?");
    }
}

void RouterSim::CheckParks() {
    // -1 means no park is waiting. Idle covers the whole model, so other motion also holds the
    // answer back.
    if (FParkAxis < 0 || !FModel.Idle()) return;
    FParkAxis = -1;
    Answer("parked");
}

std::string RouterSim::Status() const {
    const auto pos = FModel.Position();
    // A moving machine with a latched stop might report "x100y-2z0 G es"; the flags appear only
    // while they apply.
    std::string s = "x" + std::to_string(std::lround(pos[0])) + "y" + std::to_string(std::lround(pos[1])) +
                    "z" + std::to_string(std::lround(pos[2]));
    if (!FModel.Idle()) s += " G";
    if (FGuardOpen) s += " go";
    if (FEStopLatched) s += " es";
    return s;
}

void RouterSim::Answer(const std::string& text) {
    // DC1 marks the end of an answer, which sets it apart from the echoed characters before it.
    Send(text + std::string(1, static_cast<char>(DC1)));
}

void RouterSim::Send(const std::string& bytes) {
    WritePaced(bytes, FByteDelay);
}

} // namespace peers
