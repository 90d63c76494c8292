/*
 * Feeds moves to a Trio controller through its TABLE memory. The add methods queue entries; the
 * thread's Execute polls the position, and WriteBatch copies entries behind the controller's write
 * index, reads them back and only then advances the index. Once the index passes TrioWrapIndex,
 * Wrap waits for the controller to finish and sets both indexes to 0. usingTable guards the
 * control and FQueueLock the queue; where both are needed usingTable is taken first, and that
 * order must hold to avoid a deadlock.
 */
#include "TrioThread.h"

#include "platform/app/Waits.h"

#include <chrono>
#include <cmath>
#include <thread>

// A row starts with its kind: 0 here, 1 for a rapid move, 2 to 4 for an arc, 10 for a speed. Its
// length follows from the kind: 5, 5, 7 and 2 cells.
void TMove::AppendRow(std::vector<double>& Row) const {
    Row.insert(Row.end(), {0, x, y, z, iv});
}

void TRapidMove::AppendRow(std::vector<double>& Row) const {
    Row.insert(Row.end(), {1, x, y, z, iv});
}

void TArc::AppendRow(std::vector<double>& Row) const {
    const double plane = axisType == axXZ ? 4 : axisType == axYZ ? 3 : 2;
    Row.insert(Row.end(),
               {plane, static_cast<double>(end1), static_cast<double>(end2), static_cast<double>(centre1),
                static_cast<double>(centre2), static_cast<double>(direction),
                static_cast<double>(static_cast<int32_t>(axisType))});
}

void TNewSpeed::AppendRow(std::vector<double>& Row) const {
    Row.insert(Row.end(), {10, newSpeed});
}

namespace {

void Sleep(uint32_t ProgramMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(vcl::ScaledInterval(ProgramMs)));
}

} // namespace

TTrioThread::TTrioThread(bool CreateSuspended) : vcl::TThread(CreateSuspended), FaxPC(dev::CreateTrioPC()) {}

TTrioThread::~TTrioThread() {
    Terminate();
    // A suspended thread would never see the request to end, and WaitFor would not return.
    if (Suspended()) Resume();
    WaitFor();
}

// Must succeed before the thread starts to run, as Execute ends at once when the port is not open.
bool TTrioThread::openTrio(const std::string& Host) {
    std::lock_guard lock(usingTable);
    FaxPC->SetHostAddress(Host);
    return FaxPC->Open(2, TrioEthernetPort);
}

void TTrioThread::closeTrio() {
    std::lock_guard lock(usingTable);
    FaxPC->Close();
}

bool TTrioThread::IsOpen() {
    std::lock_guard lock(usingTable);
    return FaxPC->IsOpen(TrioEthernetPort);
}

void TTrioThread::Append(std::unique_ptr<TTrioQueueEntry> Entry) {
    std::lock_guard lock(FQueueLock);
    moves.push_back(std::move(Entry));
}

void TTrioThread::addMove(int32_t x, int32_t y, int32_t z, int32_t iv) {
    auto m = std::make_unique<TMove>();
    m->x = static_cast<float>(x), m->y = static_cast<float>(y), m->z = static_cast<float>(z),
    m->iv = static_cast<float>(iv);
    LastX = x, LastY = y, LastZ = z, LastIV = iv;
    Append(std::move(m));
}

void TTrioThread::addRapidMove(int32_t x, int32_t y, int32_t z, int32_t iv) {
    auto m = std::make_unique<TRapidMove>();
    m->x = static_cast<float>(x), m->y = static_cast<float>(y), m->z = static_cast<float>(z),
    m->iv = static_cast<float>(iv);
    LastX = x, LastY = y, LastZ = z, LastIV = iv;
    Append(std::move(m));
}

// Takes absolute positions and queues them relative to the last queued point. From X 100, Y 50 in
// axXY, end (300, 80) and centre (200, 50) are stored as (200, 30) and (100, 0), and LastX, LastY
// become 300, 80. The add calls must therefore come in path order.
void TTrioThread::addArc(int32_t end1, int32_t end2, int32_t centre1, int32_t centre2, int32_t direction,
                         TAxisMoveType axisType) {
    auto a = std::make_unique<TArc>();
    a->direction = direction;
    a->axisType = axisType;
    int32_t* first = nullptr;
    int32_t* second = nullptr;
    if (axisType == axXY) first = &LastX, second = &LastY;
    if (axisType == axXZ) first = &LastX, second = &LastZ;
    if (axisType == axYZ) first = &LastY, second = &LastZ;
    if (first != nullptr) {
        a->end1 = end1 - *first, a->end2 = end2 - *second;
        a->centre1 = centre1 - *first, a->centre2 = centre2 - *second;
        *first = end1, *second = end2;
    }
    Append(std::move(a));
}

void TTrioThread::addNewSpeed(float newSpeed) {
    auto s = std::make_unique<TNewSpeed>();
    s->newSpeed = newSpeed;
    Append(std::move(s));
}

void TTrioThread::purgeMoves() {
    std::lock_guard lock(usingTable);
    const std::vector<double> zero{0};
    FaxPC->SetTable(TrioWriteIndexCell, 1, zero);
    FaxPC->SetTable(TrioReadIndexCell, 1, zero);
    // Tells a WriteBatch that is waiting for usingTable to write nothing this round.
    purged = true;
    {
        std::lock_guard queue(FQueueLock);
        moves.clear();
    }
    FRowsWritten = 0;
    FaxPC->SetTable(TrioWriteIndexCell, 1, zero);
    FaxPC->SetTable(TrioReadIndexCell, 1, zero);
}

// Gives 9e9 without a control and 0 when the read fails. Wrap relies on the 0: a failed read then
// looks like "not finished yet".
double TTrioThread::ReadComms(int32_t index) {
    if (!FaxPC) return 9e9;
    std::lock_guard lock(usingTable);
    std::vector<double> v;
    if (!FaxPC->GetTable(index, 1, v)) return 0;
    return v[0];
}

// The lock is held for the whole call, so Call should be short; false means no control or a failed
// call.
bool TTrioThread::WithControl(const std::function<bool(dev::ITrioPC& Control)>& Call) {
    if (!FaxPC) return false;
    std::lock_guard lock(usingTable);
    return Call(*FaxPC);
}

size_t TTrioThread::QueueLength() const {
    std::lock_guard lock(FQueueLock);
    return moves.size();
}

void TTrioThread::Execute() {
    SetPriority(vcl::tpHighest);
    while (!SafePoint() && IsOpen()) {
        PollPosition();
        if (canMove && QueueLength() > 0) WriteBatch();
        // Cleared only after WriteBatch, which has to see a purge made earlier in the round.
        // Entries queued after that purge go out in the next one.
        purged = false;
        Sleep(100);
    }
}

void TTrioThread::PollPosition() {
    const uint64_t now = vcl::GetTickCount64();
    if (now - FLastPoll <= 100 && FLastPoll != 0) return;
    // Set before the read, so a failed read also waits its turn.
    FLastPoll = now;
    std::vector<double> v;
    if (!WithControl([&](dev::ITrioPC& c) { return c.GetTable(110, 4, v); })) return;
    posX = static_cast<int32_t>(std::lround(v[0]));
    posY = static_cast<int32_t>(std::lround(v[1]));
    posZ = static_cast<int32_t>(std::lround(v[2]));
    posIV = static_cast<int32_t>(std::lround(v[3]));
}

void TTrioThread::WriteBatch() {
    std::unique_lock lock(usingTable);
    // A stop taken since the round began empties the queue: nothing of the old batch may follow it.
    if (purged) return;
    std::vector<double> index;
    if (!FaxPC->GetTable(TrioWriteIndexCell, 1, index)) return;
    const int32_t start = static_cast<int32_t>(index[0]);
    std::vector<double> batch;
    int motion = 0;
    {
        std::lock_guard queue(FQueueLock);
        // MAXMOVEHEAP counts entries, not cells: a move and an arc make 5 + 7 = 12 cells. With
        // start at 40 they fill offsets 40 to 51 and the index becomes 52.
        for (int i = 0; i < MAXMOVEHEAP && !moves.empty(); ++i) {
            moves.front()->AppendRow(batch);
            if (moves.front()->IsMotion()) ++motion;
            moves.pop_front();
        }
    }
    if (batch.empty()) return;
    const int32_t cells = static_cast<int32_t>(batch.size());
    bool written = false;
    for (int attempt = 0; attempt < MaxWriteAttempts && !written && !Terminated(); ++attempt) {
        std::vector<double> back;
        if (!FaxPC->SetTable(TrioMoveAreaCell + start, cells, batch) ||
            !FaxPC->GetTable(TrioMoveAreaCell + start, cells, back))
            return; // the control has lost the link and says so itself
        written = back == batch;
    }
    if (!written) {
        // The controller keeps giving back something else: the link cannot be trusted any more.
        FaxPC->Close();
        // Synchronize waits for the main thread, which may itself be waiting for this lock.
        lock.unlock();
        Synchronize([this] {
            if (OnLinkLost) OnLinkLost();
        });
        return;
    }
    FaxPC->SetTable(TrioWriteIndexCell, 1, {static_cast<double>(start + cells)});
    FRowsWritten += motion;
    // Released before Wrap, which sleeps for as long as the queued moves take while others need
    // the control.
    lock.unlock();
    // Tested after the write, so the move area needs room for one full batch beyond TrioWrapIndex.
    if (start + cells > TrioWrapIndex) Wrap(start + cells);
}

// False means the thread is ending or the link is closed; the caller must then leave the indexes
// alone.
bool TTrioThread::WaitForCells(const std::function<bool()>& Done) {
    while (!Terminated() && IsOpen()) {
        if (Done()) return true;
        Sleep(100);
    }
    return false;
}

void TTrioThread::Wrap(int32_t Index) {
    // The controller must have consumed everything and finished every move before its indexes go
    // back to 0; a rapid stop while a contour still runs would cut it.
    if (!WaitForCells([&] { return ReadComms(TrioReadIndexCell) == Index; })) return;
    if (!WaitForCells([&] {
            // ReadComms takes the same lock again, so usingTable has to remain recursive.
            // FRowsWritten is not reset by a wrap: cell 200 is compared with the motion rows
            // written since the last purge.
            std::lock_guard lock(usingTable);
            return ReadComms(118) != 0 && ReadComms(200) >= static_cast<double>(FRowsWritten);
        }))
        return;
    std::lock_guard lock(usingTable);
    if (purged) return; // a stop has reset both indexes already
    FaxPC->Run("RAPIDSTOP(2)");
    for (int32_t axis : {0, 1, 2}) {
        // Cancel acts on the axis chosen by Base, so each axis is selected first; axis 0 is
        // selected again afterwards.
        FaxPC->Base({axis});
        FaxPC->Cancel(2);
    }
    FaxPC->Base({0});
    FaxPC->SetTable(TrioWriteIndexCell, 1, {0});
    Sleep(10);
    FaxPC->SetTable(TrioReadIndexCell, 1, {0});
}
