/*
 * Simulates a motion controller that a host drives by text lines, over loopback TCP (Serve and
 * Answer) or a serial line (SerialLoop and SerialAnswer). Both act on one ControllerModel, while a
 * program thread ticks about every 5 ms, advances that model, turns rows of the table into moves
 * and publishes its state in table cells. FMutex guards the model, the table and the settings next
 * to it; methods ending in Locked, and the answer helpers, expect it to be held. The client list
 * has its own mutex. The constructor starts the program thread, Listen and StartSerial add the
 * links, and Stop joins them all.
 */
#include "TrioSim.h"

#include "platform/app/Waits.h"
#include "platform/devices/TrioLine.h"
#include "platform/win/PseudoTerminal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <set>
#include <thread>

namespace peers {

namespace {

namespace tl = dev::trioline;

// The first cell of the move rows. Cells 998 (read so far) and 999 (written so far) count from
// here, so an offset of 5 means cell 1005.
constexpr int kMoveArea = 1000;

// The names that variable requests accept. Those without an entry in DefaultParameters, such as
// MPOS or IDLE, are worked out in VariableLocked when read.
const std::set<std::string>& KnownParameters() {
    static const std::set<std::string> names = {"ATYPE",
                                                "P_GAIN",
                                                "I_GAIN",
                                                "D_GAIN",
                                                "OV_GAIN",
                                                "VFF_GAIN",
                                                "UNITS",
                                                "SPEED",
                                                "ACCEL",
                                                "DECEL",
                                                "CREEP",
                                                "JOGSPEED",
                                                "FE_LIMIT",
                                                "DAC",
                                                "SERVO",
                                                "REP_DIST",
                                                "FWD_IN",
                                                "REV_IN",
                                                "DATUM_IN",
                                                "FH_IN",
                                                "FS_LIMIT",
                                                "RS_LIMIT",
                                                "MTYPE",
                                                "NTYPE",
                                                "MPOS",
                                                "DPOS",
                                                "FE",
                                                "AXISSTATUS",
                                                "VPSPEED",
                                                "REMAIN",
                                                "WDOG",
                                                "FORCE_SPEED",
                                                "ENDMOVE_SPEED",
                                                "LOOKAHEAD_FACTOR",
                                                "IDLE",
                                                "MSPEED_FILTER",
                                                "MSPEEDF",
                                                "OFFPOS",
                                                "DAC_OUT",
                                                "CONTROL",
                                                "VERSION",
                                                "SERIAL_NUMBER"};
    return names;
}

// The values an axis starts with. Just DATUM_IN depends on the axis: axes 0 to 3 get inputs 8 to
// 11.
std::map<std::string, double> DefaultParameters(int Axis) {
    return {{"ATYPE", 44},
            {"P_GAIN", 1},
            {"I_GAIN", 0},
            {"D_GAIN", 0},
            {"OV_GAIN", 0},
            {"VFF_GAIN", 10},
            {"UNITS", 1},
            {"SPEED", 10000},
            {"ACCEL", 100000},
            {"DECEL", 100000},
            {"CREEP", 1000},
            {"JOGSPEED", 5000},
            {"FE_LIMIT", 2000},
            {"DAC", 0},
            {"SERVO", 1},
            {"REP_DIST", 5000000},
            {"FWD_IN", -1},
            {"REV_IN", -1},
            {"DATUM_IN", 8 + Axis},
            {"FH_IN", -1},
            {"FS_LIMIT", 2e8},
            {"RS_LIMIT", -2e8},
            {"MTYPE", 0},
            {"NTYPE", 0},
            {"FE", 0},
            {"AXISSTATUS", 0},
            {"VPSPEED", 0},
            {"FORCE_SPEED", 10000},
            {"ENDMOVE_SPEED", 0},
            {"LOOKAHEAD_FACTOR", 1},
            {"MSPEED_FILTER", 1}};
}

// The model's MoveRel and Home are given 13 for axis 3, while its position arrays hold that axis
// at index 3. Convert for those two calls, not for indexing.
int ModelAxis(int Axis) {
    return Axis == 3 ? 13 : Axis;
}

// Builds a good reply: "OK", then each value after a blank. Without values it is "OK" alone.
std::string Ok(const std::vector<double>& Values = {}) {
    std::string s = "OK";
    for (double v : Values)
        s += " " + tl::Number(v);
    return s;
}

// Arc length from the start (0, 0) to End around Centre, both relative to the start.
double ArcLength(double E1, double E2, double C1, double C2, bool Positive) {
    const double r = std::hypot(C1, C2);
    // No radius means no arc, so the straight distance is taken.
    if (r <= 0) return std::hypot(E1, E2);
    // The angles of the start and the end as seen from the centre. For end (10, 10) and centre (0,
    // 10) they are -90 and 0 degrees.
    double a0 = std::atan2(-C2, -C1), a1 = std::atan2(E2 - C2, E1 - C1);
    double sweep = a1 - a0;
    const double turn = 2 * std::numbers::pi;
    // The sweep is brought to the side of the asked direction. In the example above a positive arc
    // sweeps 90 degrees, about 15.7 long, and a negative one 270 degrees, about 47.1. An end equal
    // to the start has no sweep yet and so becomes a full turn.
    if (Positive) {
        while (sweep <= 0)
            sweep += turn;
    } else {
        while (sweep >= 0)
            sweep -= turn;
    }
    return std::fabs(sweep) * r;
}

} // namespace

TrioSim::TrioSim(ControllerModel& Model, TTrioSimConfig Config) : FModel(Model), FConfig(Config) {
    // Holds the cells from ControllerModel::Locations upwards; the lower ones live in the model. A
    // configured size below 1000 counts as 1000, which leaves 744 cells here.
    FTable.assign(static_cast<size_t>(std::max(Config.TableSize, 1000) - 256), 0.0);
    for (int a = 0; a < 4; ++a)
        FAxisParams[static_cast<size_t>(a)] = DefaultParameters(a);
    FModel.SetProgramClock(false);
    FModel.SetFeedOverrideApplies(true);
    FModel.SetEStopZeroMeansActive(false);
    FModel.SetVR(0, Config.Version);
    FModel.SetComms(118, 1, false);
    FModel.SetComms(19, 1, false);
    // Set before the thread starts, so the first tick measures its step from now.
    FLastTick = vcl::GetTickCount64();
    // A 7 in cell 100 marks the program as running. Without it the tick below neither reads rows
    // nor publishes positions until a start request has taken effect.
    if (Config.ProgramRunning) FModel.SetComms(100, 7, false);
    // Started last, because the thread uses what is set up above.
    FProgramThread = std::thread([this] { ProgramLoop(); });
}

TrioSim::~TrioSim() {
    Stop();
}

// Binds to the loopback address alone and starts accepting. On failure the socket is closed and
// nothing is kept, so the call can be repeated with another port.
bool TrioSim::Listen(int Port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(Port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    // The port is read back because port 0 lets the system choose one; FPort then holds the real
    // number.
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FListenFd = fd;
    FAcceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

bool TrioSim::StartSerial(win::TPseudoTerminal& Line) {
    // A joinable thread means a line is already served. The line itself is kept by address and
    // must stay alive until Stop.
    if (!Line.IsOpen() || FSerialThread.joinable()) return false;
    FLine = &Line;
    FSerialThread = std::thread([this] { SerialLoop(); });
    return true;
}

// The order matters. The accept thread is joined before its socket is closed, so it cannot poll a
// number the system has given out again, and before DropLinks, so no new client appears after the
// links are cut. A second call finds nothing left to join or close, which lets the destructor call
// it after an explicit Stop.
void TrioSim::Stop() {
    FStop = true;
    if (FListenFd >= 0) shutdown(FListenFd, SHUT_RDWR);
    if (FAcceptThread.joinable()) FAcceptThread.join();
    if (FListenFd >= 0) ::close(FListenFd);
    FListenFd = -1;
    DropLinks();
    // A connection's thread takes the list's lock as it ends: join them outside it.
    std::vector<TClient> clients;
    {
        std::lock_guard lock(FClientsMutex);
        clients.swap(FClients);
    }
    for (auto& c : clients)
        if (c.Thread.joinable()) c.Thread.join();
    if (FProgramThread.joinable()) FProgramThread.join();
    if (FSerialThread.joinable()) FSerialThread.join();
}

// ---- Memory ----------------------------------------------------------------------------------------

double TrioSim::CellLocked(int Cell) const {
    // Reading outside the table gives 0. The range check with an error reply is made in Answer.
    if (Cell < 0) return 0;
    if (Cell < ControllerModel::Locations) return FModel.Comms(Cell);
    const size_t i = static_cast<size_t>(Cell - ControllerModel::Locations);
    return i < FTable.size() ? FTable[i] : 0;
}

void TrioSim::SetCellLocked(int Cell, double Value, bool Host) {
    if (Cell < 0) return;
    if (Cell < ControllerModel::Locations) {
        // Host tells who writes: the program's own writes go in by SetComms, the host's by
        // WriteComms, apart from the case of cell 119 below.
        if (!Host) {
            FModel.SetComms(Cell, Value, false);
            return;
        }
        // The cell keeps its old value until ProgramTickLocked clears it, about 100 ms later.
        // Another zero from the host within that time starts the wait again.
        if (Cell == 119 && Value == 0 && FModel.Comms(119) != 0) {
            // The program notes the host leaving and clears the cell itself shortly after.
            FClosing = true;
            FCloseDue = vcl::GetTickCount64() + 100;
            return;
        }
        FModel.WriteComms(Cell, Value);
        return;
    }
    const size_t i = static_cast<size_t>(Cell - ControllerModel::Locations);
    if (i < FTable.size()) FTable[i] = Value;
}

double TrioSim::Table(int Cell) const {
    std::lock_guard lock(FMutex);
    return CellLocked(Cell);
}

void TrioSim::SetTable(int Cell, double Value) {
    std::lock_guard lock(FMutex);
    // Written as the program, so a zero in cell 119 takes effect at once here.
    SetCellLocked(Cell, Value, false);
}

double TrioSim::VR(int Index) const {
    std::lock_guard lock(FMutex);
    // Indices the model does not have are kept in a map. Reading one that was never set gives 0
    // and adds no entry.
    if (Index >= 0 && Index < ControllerModel::VRs) return FModel.VR(Index);
    const auto it = FVRs.find(Index);
    return it == FVRs.end() ? 0 : it->second;
}

void TrioSim::SetVR(int Index, double Value) {
    std::lock_guard lock(FMutex);
    if (Index >= 0 && Index < ControllerModel::VRs)
        FModel.SetVR(Index, Value);
    else
        FVRs[Index] = Value;
}

double TrioSim::AxisParameter(int Axis, const std::string& Name) const {
    std::lock_guard lock(FMutex);
    if (Axis < 0 || Axis > 3) return 0;
    // Looks at stored values alone: a name that VariableLocked works out, such as MPOS, gives 0
    // here unless a value was stored under it.
    const auto& m = FAxisParams[static_cast<size_t>(Axis)];
    const auto it = m.find(Name);
    return it == m.end() ? 0 : it->second;
}

void TrioSim::SetAxisParameter(int Axis, const std::string& Name, double Value) {
    std::lock_guard lock(FMutex);
    if (Axis >= 0 && Axis <= 3) FAxisParams[static_cast<size_t>(Axis)][Name] = Value;
}

int TrioSim::BaseAxis() const {
    std::lock_guard lock(FMutex);
    // The first axis of the last accepted BASE request, or 0 before there was one.
    return FBase.empty() ? 0 : FBase.front();
}

bool TrioSim::ProgramStarted() const {
    std::lock_guard lock(FMutex);
    return FModel.Comms(100) == 7;
}

int TrioSim::RowsExecuted() const {
    std::lock_guard lock(FMutex);
    return FRows;
}

std::vector<std::string> TrioSim::Log() const {
    std::lock_guard lock(FMutex);
    return FLog;
}

void TrioSim::ClearLog() {
    std::lock_guard lock(FMutex);
    FLog.clear();
}

int TrioSim::LoaderPasses() const {
    std::lock_guard lock(FMutex);
    return FLoaderPasses;
}

void TrioSim::SetLoaderErrorPasses(int Passes) {
    std::lock_guard lock(FMutex);
    // The number of AUTORUN requests still to be answered with an error; AnswerLoader counts it
    // down.
    FLoaderErrorPasses = Passes;
}

void TrioSim::SetLoadFailures(int Count) {
    std::lock_guard lock(FMutex);
    FLoadFailures = Count;
}

void TrioSim::SetSpindleLine(int Axis, double Slope, double Intercept) {
    std::lock_guard lock(FMutex);
    // The axis travels as a double beside slope and intercept. VariableLocked then gives MSPEEDF
    // as slope times DAC plus intercept: with slope 2, intercept 5 and DAC 100 it reads 205.
    FSpindle = std::array<double, 3>{static_cast<double>(Axis), Slope, Intercept};
}

void TrioSim::ClearSpindle() {
    std::lock_guard lock(FMutex);
    FSpindle.reset();
}

void TrioSim::SetAnalogue(int Channel, double Value) {
    std::lock_guard lock(FMutex);
    // Replaces the built-in reading of a channel, which is its number times 0.25.
    FAnalogues[Channel] = Value;
}

bool TrioSim::MarkerCountRunning() const {
    std::lock_guard lock(FMutex);
    return FMarkerCount;
}

void TrioSim::DropLinks() {
    // Shuts the sockets down without closing them. Each connection's thread then sees its read end
    // and closes its own descriptor.
    std::lock_guard lock(FClientsMutex);
    for (auto& c : FClients)
        if (c.Fd >= 0) shutdown(c.Fd, SHUT_RDWR);
}

void TrioSim::SetSerialPieces(int Bytes) {
    // Replies on both links are cut into pieces of this many bytes; 0 or less sends them whole.
    FSerialPieces = Bytes;
}

void TrioSim::SetSilent(bool On) {
    FSilent = On;
}

void TrioSim::CorruptReadBacks(int Count) {
    std::lock_guard lock(FMutex);
    // Spoils the next Count table replies that start at cell 1000 or above; the table keeps its
    // true values.
    FCorrupt = Count;
}

void TrioSim::SetConsumption(int CellsPer100ms) {
    std::lock_guard lock(FMutex);
    // A positive number limits how many cells are read per 100 ms, 0 stops the reading, and a
    // negative one lifts the limit.
    FConsumption = CellsPer100ms;
}

void TrioSim::SetRefuseConnections(bool On) {
    // Connections are still accepted while this is on, but closed at once and before any greeting.
    FRefuse = On;
}

// ---- The controller program ----------------------------------------------------------------------

void TrioSim::StartProgramLocked(uint64_t Now) {
    // Only schedules the start: cell 100 becomes 7 in the first tick after the delay. A repeated
    // request moves the due time back.
    FStarting = true;
    FStartDue = Now + FConfig.StartDelayMs;
}

void TrioSim::ProgramLoop() {
    while (!FStop) {
        {
            std::lock_guard lock(FMutex);
            ProgramTickLocked(vcl::GetTickCount64());
        }
        // Sleeps outside the lock, so requests get their turn between ticks.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void TrioSim::ProgramTickLocked(uint64_t Now) {
    // A zero LOOKAHEAD_FACTOR on axis 0 holds the motion. FLastTick still moves on, so the held
    // time is not made up in one jump on release.
    const bool held = FAxisParams[0]["LOOKAHEAD_FACTOR"] == 0;
    const uint64_t step = Now > FLastTick ? Now - FLastTick : 0;
    FLastTick = Now;
    // One step covers at most 1000 ms, however late the tick comes.
    if (!held && step > 0) FModel.Advance(static_cast<uint32_t>(std::min<uint64_t>(step, 1000)));
    if (FStarting && Now >= FStartDue) {
        FStarting = false;
        FModel.SetComms(100, 7, false);
    }
    if (FClosing && Now >= FCloseDue) {
        FClosing = false;
        FModel.SetComms(119, 0, false);
    }
    // Adds 1 to cell 123 about every 100 ms. It stands above the test of cell 100, so it counts
    // whether or not the main program runs.
    if (FMarkerCount && Now >= FLastMarker + 100) {
        FLastMarker = Now;
        SetCellLocked(123, CellLocked(123) + 1, false);
    }
    // What follows is the running program's work. While it is stopped the rows stay unread and
    // cells 110 to 113 keep their last values.
    if (FModel.Comms(100) != 7) return;
    ConsumeLocked();
    const auto pos = FModel.Position();
    for (int a = 0; a < 4; ++a)
        FModel.SetComms(110 + a, std::round(pos[static_cast<size_t>(a)]), false);
    // Cell 200 counts the table's moves as they end; the host resets it.
    const uint64_t done = FModel.TaggedMovesDone();
    if (done > FDoneSeen)
        FModel.SetComms(200, FModel.Comms(200) + static_cast<double>(done - FDoneSeen), false);
    FDoneSeen = done;
    // A datum search that has ended leaves the homing state set again.
    if (FHoming && FModel.Idle()) {
        FHoming = false;
        if (FModel.Comms(118) == 0) FModel.SetComms(118, 1, false);
    }
    // Changed cells wait in a queue, each at most once. Cell 108 is left out because it carries
    // the reports and would otherwise report itself.
    for (int n : FModel.TakeChanged())
        if (n != 108 && std::find(FEvents.begin(), FEvents.end(), n) == FEvents.end()) FEvents.push_back(n);
    // One report at a time: the next cell number goes out when cell 108 is back at 0.
    if (FModel.Comms(108) == 0 && !FEvents.empty()) {
        FModel.SetComms(108, FEvents.front(), false);
        FEvents.pop_front();
    }
}

void TrioSim::ConsumeLocked() {
    // Offsets from kMoveArea: r is the next cell to read, w the end of what the host has written.
    int r = static_cast<int>(CellLocked(998)), w = static_cast<int>(CellLocked(999));
    if (r < 0 || w < 0) return;
    const uint64_t now = vcl::GetTickCount64();
    int budget = 1 << 30;
    if (FConsumption == 0) return;
    // Slow reading: at most one batch per 100 ms. The budget is tested before each row and rows
    // are taken whole, so a budget of 12 with five-cell rows takes three rows, 15 cells.
    if (FConsumption > 0) {
        if (now < FLastSlowConsume + 100) return;
        FLastSlowConsume = now;
        budget = FConsumption;
    }
    const int start = r;
    while (r < w && r - start < budget) {
        const int at = kMoveArea + r;
        const int code = static_cast<int>(std::lround(CellLocked(at)));
        // Row lengths with the code included: 5 for a straight move to four targets, 2 for a feed,
        // 7 for an arc, of which the last cell is not read here.
        const int len = (code == 0 || code == 1) ? 5 : code == 10 ? 2 : (code >= 2 && code <= 4) ? 7 : 0;
        if (len == 0) { // not a row: the rest of what was written is skipped
            r = w;
            break;
        }
        // The host has not finished this row yet. It stays where it is and is looked at again in a
        // later tick.
        if (w - r < len) break;
        auto cell = [&](int i) { return CellLocked(at + i); };
        if (code == 10) {
            FModel.SetFeed(std::max(0.0, cell(1)));
        } else {
            TModelMove m;
            // Starts from the end of the last queued move, not from the present position, because
            // arc rows give offsets from there and the machine may still be on its way.
            m.Target = FLastTarget;
            m.MoveID = 1;
            if (code <= 1) {
                for (int a = 0; a < 4; ++a)
                    m.Target[static_cast<size_t>(a)] = static_cast<int32_t>(std::lround(cell(1 + a)));
                m.Rapid = code == 1;
            } else {
                // The code picks the plane: 2 is axes 0 and 1, 3 is axes 1 and 2, 4 is axes 0 and
                // 2. The other two axes keep their targets.
                const int a1 = code == 3 ? 1 : 0, a2 = code == 2 ? 1 : 2;
                const double e1 = cell(1), e2 = cell(2);
                m.Target[static_cast<size_t>(a1)] += static_cast<int32_t>(std::lround(e1));
                m.Target[static_cast<size_t>(a2)] += static_cast<int32_t>(std::lround(e2));
                // The target alone does not tell the path, so the arc's own length goes with the
                // move.
                m.Length = ArcLength(e1, e2, cell(3), cell(4), cell(5) != 0);
            }
            // When the model takes no more moves the row stays unread. Neither r nor FLastTarget
            // has changed, so a later tick can try the same row again.
            if (!FModel.QueueMove(m)) break;
            FLastTarget = m.Target;
            ++FIssued;
        }
        ++FRows;
        r += len;
    }
    // Shows the host how far the rows have been read.
    SetCellLocked(998, r, false);
}

// ---- Ethernet --------------------------------------------------------------------------------------

void TrioSim::AcceptLoop() {
    while (!FStop) {
        // The time-out lets the loop notice FStop when nobody connects.
        pollfd p{FListenFd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (FRefuse) {
            ::close(fd);
            continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The lock is held from before the thread starts until its entry is in the list. A
        // connection that ends at once must wait for it and so finds its entry to mark as closed.
        std::lock_guard lock(FClientsMutex);
        FClients.push_back({fd, std::thread([this, fd] { Serve(fd); })});
    }
}

void TrioSim::Serve(int Fd) {
    // Sends a line with LF, in pieces 2 ms apart if asked, and goes on after a partial send.
    // MSG_NOSIGNAL turns a vanished peer into a false result instead of a signal that would end
    // the process.
    auto send = [this, Fd](const std::string& line) {
        const std::string out = line + "\n";
        const size_t piece = static_cast<size_t>(std::max(0, FSerialPieces.load()));
        size_t sent = 0;
        while (sent < out.size()) {
            if (piece > 0 && sent > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const size_t size = piece > 0 ? std::min(piece, out.size() - sent) : out.size() - sent;
            const ssize_t n = ::send(Fd, out.data() + sent, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    };
    // The greeting goes out before any request is read. A silent controller leaves it out but
    // keeps the connection open.
    bool ok = FSilent || send(std::string(tl::Greeting) + " 1");
    tl::TLineBuffer buffer;
    while (ok && !FStop && !buffer.Broken()) {
        pollfd p{Fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char bytes[4096];
        const ssize_t n = ::recv(Fd, bytes, sizeof bytes, 0);
        if (n <= 0) break;
        buffer.Add(std::string_view(bytes, static_cast<size_t>(n)));
        // One read may bring several requests, so the buffer is emptied before waiting again.
        while (auto line = buffer.Next()) {
            // The request is dropped here, neither run nor logged.
            if (FSilent) continue;
            if (!send(Answer(*line))) {
                ok = false;
                break;
            }
        }
    }
    // The entry is marked and the socket closed under one lock; otherwise DropLinks could shut
    // down a new socket that was given the same number.
    std::lock_guard lock(FClientsMutex);
    for (auto& c : FClients)
        if (c.Fd == Fd) c.Fd = -1;
    ::close(Fd);
}

std::string TrioSim::Answer(const std::string& Line) {
    const tl::TRequest q = tl::ParseRequest(Line);
    // Held for the whole request, so a tick cannot fall between its parts, such as the cells of
    // one SETTABLE.
    std::lock_guard lock(FMutex);
    if (FLog.size() < 100000) FLog.push_back(Line);
    const std::vector<double> none;
    // A request whose numbers are missing gets an empty list, fails the count tests below and ends
    // as an unknown request.
    const std::vector<double>& n = q.Numbers ? *q.Numbers : none;
    const auto axis = [&]() { return FBase.empty() ? 0 : FBase.front(); };
    const auto& w = q.Word;
    if (w == "GETTABLE" && n.size() == 2) {
        const int start = static_cast<int>(n[0]), count = static_cast<int>(n[1]);
        if (start < 0 || count < 0 || count > tl::MaxValues ||
            start + count > ControllerModel::Locations + static_cast<int>(FTable.size()))
            return "ERR table index";
        std::vector<double> v;
        for (int i = 0; i < count; ++i)
            v.push_back(CellLocked(start + i));
        // Just the copy in the reply is changed, so reading the same cells again can give the
        // right value.
        if (start >= kMoveArea && count > 0 && FCorrupt > 0) {
            --FCorrupt;
            v[0] += 1;
        }
        return Ok(v);
    }
    if (w == "SETTABLE" && n.size() >= 1) {
        // The first number is the start cell and the rest are values: 1000, 0, 5, 6 puts 0, 5 and
        // 6 into cells 1000 to 1002.
        const int start = static_cast<int>(n[0]);
        const int count = static_cast<int>(n.size()) - 1;
        if (start < 0 || start + count > ControllerModel::Locations + static_cast<int>(FTable.size()))
            return "ERR table index";
        for (int i = 0; i < count; ++i)
            SetCellLocked(start + i, n[static_cast<size_t>(i) + 1], true);
        return Ok();
    }
    if (w == "GETVR" && n.size() == 1) {
        const int i = static_cast<int>(n[0]);
        if (i >= 0 && i < ControllerModel::VRs) return Ok({FModel.VR(i)});
        const auto it = FVRs.find(i);
        return Ok({it == FVRs.end() ? 0.0 : it->second});
    }
    if (w == "SETVR" && n.size() == 2) {
        const int i = static_cast<int>(n[0]);
        if (i >= 0 && i < ControllerModel::VRs)
            FModel.SetVR(i, n[1]);
        else
            FVRs[i] = n[1];
        return Ok();
    }
    // Names not tested here are answered with OK as well and have no effect.
    if (w == "RUN") {
        if (q.Rest == "MAIN") StartProgramLocked(vcl::GetTickCount64());
        if (q.Rest == "STOPALLAXES" || q.Rest.starts_with("RAPIDSTOP")) FModel.Stop();
        if (q.Rest == "COUNTMARKERPULSE") {
            FMarkerCount = true;
            FLastMarker = vcl::GetTickCount64();
            SetCellLocked(123, 0, false);
        }
        return Ok();
    }
    if (w == "STOP") {
        if (q.Rest == "COUNTMARKERPULSE") FMarkerCount = false;
        return Ok();
    }
    if (w == "EXECUTE") {
        if (q.Rest.starts_with("RUNTYPE \"MAIN\"")) StartProgramLocked(vcl::GetTickCount64());
        return Ok();
    }
    if (w == "BASE" && !n.empty()) {
        // Collected apart and taken over at the end, so a bad axis leaves the old base as it was.
        std::vector<int> base;
        for (double a : n) {
            if (a < 0 || a > 3 || a != std::floor(a)) return "ERR axis";
            base.push_back(static_cast<int>(a));
        }
        FBase = base;
        return Ok();
    }
    // Stops the whole model; CANCEL's number is required but not used.
    if ((w == "CANCEL" && n.size() == 1) || w == "RAPIDSTOP") {
        FModel.Stop();
        return Ok();
    }
    if ((w == "MOVEABS" || w == "MOVEABSSP" || w == "MOVERELSP") && n.size() == 1) {
        const int a = axis();
        // Absolute targets become distances from the present position, since MoveRel takes those:
        // at 30, a MOVEABS to 100 moves by 70.
        const double here = FModel.Position()[static_cast<size_t>(a)];
        const double by = w == "MOVERELSP" ? n[0] : n[0] - here;
        FModel.MoveRel(ModelAxis(a), static_cast<int32_t>(std::lround(by)));
        return Ok();
    }
    if (w == "MOVEREL" && n.size() == 2) {
        // The distance comes first and the axis second; the base is not used.
        const int a = static_cast<int>(n[1]);
        if (a < 0 || a > 3 || n[1] != std::floor(n[1])) return "ERR axis";
        FModel.MoveRel(ModelAxis(a), static_cast<int32_t>(std::lround(n[0])));
        return Ok();
    }
    if (w == "DATUM" && (n.size() == 1 || n.size() == 2)) {
        const int a = n.size() == 2 ? static_cast<int>(n[1]) : axis();
        if (a < 0 || a > 3) return "ERR axis";
        FModel.Home(ModelAxis(a));
        // Lets the tick set cell 118 to 1 once the model is idle, if it reads 0 then.
        FHoming = true;
        return Ok();
    }
    if ((w == "SETVAR" || w == "GETVAR") && !q.Rest.empty()) {
        const std::string name = q.Rest.substr(0, q.Rest.find(' '));
        std::optional<double> value;
        if (w == "SETVAR") {
            // The minimum keeps substr within the text when no value follows: for "SPEED" it
            // starts at 5, the end, and yields an empty piece, where 6 would throw.
            value = tl::ParseNumber(q.Rest.substr(std::min(q.Rest.size(), name.size() + 1)));
            if (!value) return "ERR value";
        }
        // A SETVAR applies to each axis of the base, a GETVAR reads the first.
        return VariableLocked(name, FBase.empty() ? std::vector<int>{0} : FBase, value);
    }
    if ((w == "SETAXISVAR" || w == "GETAXISVAR") && !q.Rest.empty()) {
        // "name axis [value]"
        const size_t blank = q.Rest.find(' ');
        const std::string name = q.Rest.substr(0, blank);
        // The word X is put in front so the request parser can split the numbers: "SPEED 2 500" is
        // read as "X 2 500" and gives axis 2 and value 500.
        const auto rest =
            tl::ParseRequest("X " + (blank == std::string::npos ? std::string() : q.Rest.substr(blank + 1)));
        if (!rest.Numbers || rest.Numbers->size() != (w == "SETAXISVAR" ? 2u : 1u)) return "ERR value";
        const double a = (*rest.Numbers)[0];
        if (a < 0 || a > 3 || a != std::floor(a)) return "ERR axis";
        std::optional<double> value;
        if (w == "SETAXISVAR") value = (*rest.Numbers)[1];
        return VariableLocked(name, {static_cast<int>(a)}, value);
    }
    if (w == "OP" && n.size() == 2) {
        const int o = static_cast<int>(n[0]);
        if (o < 0 || o > 63 || n[0] != std::floor(n[0])) return "ERR channel";
        FModel.SetOutput(o, n[1] != 0);
        return Ok();
    }
    if ((w == "IN" || w == "READOP") && n.size() == 2) {
        const int first = static_cast<int>(n[0]), last = static_cast<int>(n[1]);
        // At most 31 channels fit in one reply.
        if (first < 0 || last < first || last - first > 30 || last > 63) return "ERR channel";
        double bits = 0;
        for (int b = first; b <= last; ++b)
            if (w == "IN" ? FModel.Input(b) : FModel.Output(b)) bits += std::ldexp(1.0, b - first);
        return Ok({bits});
    }
    if (w == "AIN" && n.size() == 1) {
        const int ch = static_cast<int>(n[0]);
        if (ch != 0 && ch != 1 && ch != 32 && ch != 33) return "ERR channel";
        const auto set = FAnalogues.find(ch);
        return Ok({set == FAnalogues.end() ? ch * 0.25 : set->second});
    }
    if (w == "LOADER") return AnswerLoader(q.Rest);
    return "ERR unknown request";
}

std::string TrioSim::VariableLocked(const std::string& Name, const std::vector<int>& Axes,
                                    const std::optional<double>& Value) {
    // Checked before anything is stored, so a misspelt name cannot create a parameter.
    if (!KnownParameters().count(Name)) return "ERR unknown parameter";
    if (Value) {
        for (int b : Axes) {
            if (Name == "OFFPOS") {
                // The offset moves the axis's measured position and is spent at once.
                auto pos = FModel.Position();
                pos[static_cast<size_t>(b)] += *Value;
                FModel.SetPosition(pos);
                continue;
            }
            // Takes effect where the value is next used; a zero LOOKAHEAD_FACTOR for axis 0, for
            // one, holds the motion from the next tick.
            FAxisParams[static_cast<size_t>(b)][Name] = *Value;
        }
        return Ok();
    }
    // Reads answer for one axis. The names that follow come from the model, the configuration or
    // another parameter; the rest fall through to the stored values.
    const size_t a = static_cast<size_t>(Axes.front());
    if (Name == "MPOS" || Name == "DPOS") return Ok({std::round(FModel.Position()[a])});
    if (Name == "REMAIN") return Ok({std::round(FModel.Remaining()[a])});
    if (Name == "WDOG") return Ok({FModel.DrivesEnabled() ? 1.0 : 0.0});
    // True is -1 here, while WDOG above uses 1.
    if (Name == "IDLE") return Ok({FModel.Idle() ? -1.0 : 0.0});
    if (Name == "OFFPOS") return Ok({0.0});
    if (Name == "DAC_OUT") return Ok({FAxisParams[a]["DAC"]});
    if (Name == "CONTROL") return Ok({FConfig.ControlType});
    if (Name == "VERSION") return Ok({FConfig.FirmwareVersion});
    if (Name == "SERIAL_NUMBER") return Ok({FConfig.SerialNumber});
    if (Name == "MSPEEDF") {
        // Just the axis given to SetSpindleLine has a speed; the others read 0. The DAC value is
        // taken from axis 0 whichever axis that is.
        if (!FSpindle || static_cast<size_t>((*FSpindle)[0]) != a) return Ok({0.0});
        return Ok({(*FSpindle)[1] * FAxisParams[0]["DAC"] + (*FSpindle)[2]});
    }
    return Ok({FAxisParams[a][Name]});
}

std::string TrioSim::AnswerLoader(const std::string& Rest) {
    const std::string op = Rest.substr(0, Rest.find(' '));
    if (op == "HALT") {
        FModel.Stop();
        // Cancels a start that is still waiting, which would otherwise set cell 100 back to 7
        // after the halt.
        FStarting = false;
        FModel.SetComms(100, 0, false);
        return Ok();
    }
    if (op == "LOAD") {
        if (FLoadFailures > 0) {
            --FLoadFailures;
            return "ERR 3 project not loaded";
        }
        return Ok();
    }
    if (op == "CHECK" || op == "COMPILE") return Ok();
    if (op == "AUTORUN") {
        // Counts failed passes too, so LoaderPasses gives the attempts.
        ++FLoaderPasses;
        if (FLoaderErrorPasses > 0) {
            --FLoaderErrorPasses;
            return "ERR 7 program did not start";
        }
        StartProgramLocked(vcl::GetTickCount64());
        return Ok();
    }
    return "ERR 1 unknown loader request";
}

// ---- RS232 -----------------------------------------------------------------------------------------

void TrioSim::SerialLoop() {
    std::string line;
    while (!FStop) {
        uint8_t bytes[256];
        const int32_t n = FLine->Read(bytes, sizeof bytes, 50);
        if (n < 0) break;
        for (int32_t i = 0; i < n; ++i) {
            const char c = static_cast<char>(bytes[i]);
            // CR ends a command and LF is skipped, so both CR and CR LF line ends work.
            if (c == '\n') continue;
            if (c != '\r') {
                // Characters beyond 1024 are dropped, which bounds the memory a line without CR
                // can take.
                if (line.size() < 1024) line += c;
                continue;
            }
            std::string reply;
            {
                std::lock_guard lock(FMutex);
                if (FLog.size() < 100000) FLog.push_back(line);
                // A silent controller still logs the line but does not run it.
                if (!FSilent) reply = SerialAnswer(line);
            }
            if (FSilent) {
                line.clear();
                continue;
            }
            // The command is echoed, then comes its text and the prompt: "RS" is answered with
            // "RS" CR LF and ">".
            const std::string answer = line + "\r\n" + reply + ">";
            const size_t piece = static_cast<size_t>(std::max(0, FSerialPieces.load()));
            if (piece == 0) FLine->WriteText(answer);
            for (size_t at = 0; piece > 0 && at < answer.size(); at += piece) {
                if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                FLine->WriteText(answer.substr(at, piece));
            }
            line.clear();
        }
    }
}

// One command line of the controller's RS232 command line; the text before the prompt.
std::string TrioSim::SerialAnswer(const std::string& Line) {
    // Reads the numbers between the first opening and the last closing bracket: "MA(10,20,30)"
    // gives 10, 20 and 30. Pieces that are no number are left out, so callers test the count
    // before using the list.
    auto args = [&](size_t from) {
        std::vector<double> v;
        const size_t open = Line.find('(', from);
        const size_t close = Line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) return v;
        std::string inner = Line.substr(open + 1, close - open - 1);
        std::erase(inner, '(');
        std::erase(inner, ')');
        size_t i = 0;
        while (i <= inner.size()) {
            size_t j = inner.find(',', i);
            if (j == std::string::npos) j = inner.size();
            if (auto x = tl::ParseNumber(inner.substr(i, j - i))) v.push_back(*x);
            i = j + 1;
        }
        return v;
    };
    int axisNo = -1;
    // Splits off the axis: "DATUM(3) AXIS(2)" gives axis 2 and the head "DATUM(3)". Without it
    // axisNo stays -1, which the commands that need an axis refuse.
    const size_t at = Line.find(" AXIS(");
    std::string head = Line;
    if (at != std::string::npos) {
        if (auto a = tl::ParseNumber(Line.substr(at + 6, Line.find(')', at) - at - 6)))
            axisNo = static_cast<int>(*a);
        head = Line.substr(0, at);
    }
    const std::vector<double> v = args(0);
    if (Line == "TABLEVALUES(0,20,0)") {
        const auto pos = FModel.Position();
        const auto left = FModel.Remaining();
        std::string s;
        // Twenty values: three rounded positions, three moving flags, then the model's cells 6 to
        // 19. The first flag is also 1 whenever the model is not idle, so motion of the fourth
        // axis shows there.
        for (int i = 0; i < 20; ++i) {
            double x = 0;
            if (i < 3)
                x = std::round(pos[static_cast<size_t>(i)]);
            else if (i < 6)
                x = (left[static_cast<size_t>(i - 3)] != 0 || (!FModel.Idle() && i == 3)) ? 1 : 0;
            else
                x = FModel.Comms(i);
            s += (i ? "," : "") + tl::Number(x);
        }
        return s + "\r\n";
    }
    if (head.starts_with("MA(") && !v.empty()) {
        TModelMove m;
        // Filled with the present position first, so axes the command does not name stay where
        // they are. Without an axis the values go to the first three axes in order; the fourth
        // moves when it is named.
        const auto pos = FModel.Position();
        for (int a = 0; a < 4; ++a)
            m.Target[static_cast<size_t>(a)] = static_cast<int32_t>(std::lround(pos[static_cast<size_t>(a)]));
        if (axisNo >= 0 && axisNo < 4)
            m.Target[static_cast<size_t>(axisNo)] = static_cast<int32_t>(std::lround(v[0]));
        else
            for (size_t a = 0; a < std::min<size_t>(3, v.size()); ++a)
                m.Target[a] = static_cast<int32_t>(std::lround(v[a]));
        FModel.QueueMove(m);
    } else if (head.starts_with("MO(") && !v.empty() && axisNo >= 0 && axisNo < 4) {
        FModel.MoveRel(ModelAxis(axisNo), static_cast<int32_t>(std::lround(v[0])));
    } else if (head.starts_with("SP(") && !v.empty()) {
        FModel.SetFeed(std::max(0.0, v[0]));
    } else if (head == "RS") {
        FModel.Stop();
    } else if (head.starts_with("OP(") && v.size() == 2 && v[0] >= 0 && v[0] < 64) {
        FModel.SetOutput(static_cast<int>(v[0]), v[1] != 0);
    } else if (head.starts_with("DATUM(") && axisNo >= 0 && axisNo < 4) {
        FModel.Home(ModelAxis(axisNo));
    }
    // Commands return no text, and neither does an unknown or incomplete one, so the host sees
    // just the echo and the prompt.
    return "";
}

} // namespace peers
