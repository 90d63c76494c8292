/*
 * Simulates a card whose background scan advances only when the controller pulses it. A scan needs
 * a buffer from cbWinBufAlloc; cbAInScan arms it, Pulse stores one sample at a time, and
 * cbGetStatus and cbWinBufToArray let another thread follow and fetch the result. One
 * non-recursive mutex guards the scan state, the buffers and the injected failures, so the helpers
 * ending in Locked expect the caller to hold it already.
 */
#include "peers/analogcard/AnalogCardSim.h"

#include <algorithm>
#include <cmath>

namespace peers {

// A scale of zero or less falls back to 0.001, because RawOf divides by it.
AnalogCardSim::AnalogCardSim(double HeightScale) : FHeightScale(HeightScale > 0 ? HeightScale : 0.001) {}

void AnalogCardSim::SetHeightField(THeightField Field) {
    std::lock_guard lock(FMutex);
    FField = std::move(Field);
}

// At a scale of 0.001 a height of 10 mm gives 10000 + 32767 = 42767. Clamping before the cast
// makes heights above 32.768 mm read 65535 instead of wrapping round.
uint16_t AnalogCardSim::RawOf(double HeightMM) const {
    const double raw = std::round(HeightMM / FHeightScale) + 32767;
    return static_cast<uint16_t>(std::clamp(raw, 0.0, 65535.0));
}

// The height field runs with the mutex held, so it must not call back into the card's locking
// methods. With no field set the height is 0 and the sample 32767.
uint16_t AnalogCardSim::SampleLocked(const TPosition& Counts) const {
    return RawOf(FField ? FField(Counts) : 0.0);
}

void AnalogCardSim::Pulse(const TPosition& Counts) {
    std::lock_guard lock(FMutex);
    // The position is kept even when no scan is running, because cbAIn samples it later.
    FLast = Counts;
    if (!FRunning || FTaken >= FScanCount) return;
    auto it = FBuffers.find(FScanBuffer);
    if (it != FBuffers.end() && FTaken < static_cast<int32_t>(it->second.size()))
        it->second[static_cast<size_t>(FTaken)] = SampleLocked(Counts);
    // The pulse that takes the last sample also ends the scan, so the status turns idle with the
    // count equal to the number asked for.
    if (++FTaken >= FScanCount) FRunning = false;
}

void AnalogCardSim::SetFailure(const std::string& Call, int32_t Status) {
    std::lock_guard lock(FMutex);
    if (Status == 0)
        FFailures.erase(Call);
    else
        FFailures[Call] = Status;
}

int32_t AnalogCardSim::FailureLocked(const std::string& Call) const {
    auto it = FFailures.find(Call);
    return it == FFailures.end() ? 0 : it->second;
}

std::vector<std::string> AnalogCardSim::Calls() const {
    std::lock_guard lock(FMutex);
    return FCalls;
}

int32_t AnalogCardSim::BuffersHeld() const {
    std::lock_guard lock(FMutex);
    return static_cast<int32_t>(FBuffers.size());
}

int32_t AnalogCardSim::cbDeclareRevision(float&) {
    return dev::NOERRORS;
}
int32_t AnalogCardSim::cbErrHandling(int32_t, int32_t) {
    return dev::NOERRORS;
}

int32_t AnalogCardSim::cbAIn(int32_t BoardNum, int32_t, int32_t, uint16_t& DataValue) {
    std::lock_guard lock(FMutex);
    if (BoardNum != 0) return dev::BADBOARD;
    if (const int32_t f = FailureLocked("cbAIn")) return f;
    DataValue = SampleLocked(FLast);
    return dev::NOERRORS;
}

// Handles start at 1, which leaves 0 free to mean that the allocation was refused. The buffer
// starts zeroed, so points not yet sampled read as 0.
dev::TWinBufHandle AnalogCardSim::cbWinBufAlloc(int32_t NumPoints) {
    std::lock_guard lock(FMutex);
    if (NumPoints <= 0) return 0;
    const dev::TWinBufHandle h = FNextHandle++;
    FBuffers[h].assign(static_cast<size_t>(NumPoints), 0);
    return h;
}

int32_t AnalogCardSim::cbAInScan(int32_t BoardNum, int32_t LowChan, int32_t HighChan, int32_t Count,
                                 int32_t& Rate, int32_t Range, dev::TWinBufHandle MemHandle,
                                 int32_t Options) {
    std::lock_guard lock(FMutex);
    // Logged before any check, so refused scans appear in Calls too.
    FCalls.push_back(std::to_string(BoardNum) + "," + std::to_string(LowChan) + "," +
                     std::to_string(HighChan) + "," + std::to_string(Count) + "," + std::to_string(Rate) +
                     "," + std::to_string(Range) + "," + std::to_string(Options));
    if (BoardNum != 0) return dev::BADBOARD;
    if (const int32_t f = FailureLocked("cbAInScan")) return f;
    auto it = FBuffers.find(MemHandle);
    if (it == FBuffers.end()) return dev::BADMEMHANDLE;
    if (Count <= 0 || Count > static_cast<int32_t>(it->second.size())) return dev::BADCOUNT;
    // Only background scans are served: a foreground one would hold the caller until the
    // controller's pulses arrive.
    if ((Options & dev::BACKGROUND) == 0) return dev::BADCOUNT;
    // Arming restarts the count at zero and replaces whatever scan was running before.
    FScanBuffer = MemHandle;
    FScanCount = Count;
    FTaken = 0;
    FRunning = true;
    return dev::NOERRORS;
}

int32_t AnalogCardSim::cbGetStatus(int32_t BoardNum, int16_t& Status, int32_t& CurCount, int32_t& CurIndex,
                                   int32_t) {
    std::lock_guard lock(FMutex);
    if (BoardNum != 0) return dev::BADBOARD;
    Status = FRunning ? dev::RUNNING : dev::IDLE;
    CurCount = FTaken;
    // The index is that of the newest sample, so it is -1 until the first pulse arrives.
    CurIndex = FTaken - 1;
    // An injected failure changes only the return value; the outputs are already filled in.
    return FailureLocked("cbGetStatus");
}

int32_t AnalogCardSim::cbStopBackground(int32_t BoardNum, int32_t) {
    std::lock_guard lock(FMutex);
    if (BoardNum != 0) return dev::BADBOARD;
    FRunning = false;
    return dev::NOERRORS;
}

int32_t AnalogCardSim::cbWinBufToArray(dev::TWinBufHandle MemHandle, uint16_t* DataArray, int32_t FirstPoint,
                                       int32_t Count) {
    std::lock_guard lock(FMutex);
    if (const int32_t f = FailureLocked("cbWinBufToArray")) return f;
    auto it = FBuffers.find(MemHandle);
    if (it == FBuffers.end() || !DataArray) return dev::BADMEMHANDLE;
    // The range must lie inside the buffer: with 100 points, 10 points from 90 are accepted and 11
    // are not.
    if (FirstPoint < 0 || Count < 0 || FirstPoint + Count > static_cast<int32_t>(it->second.size()))
        return dev::BADCOUNT;
    std::copy_n(it->second.begin() + FirstPoint, Count, DataArray);
    return dev::NOERRORS;
}

int32_t AnalogCardSim::cbWinBufFree(dev::TWinBufHandle MemHandle) {
    std::lock_guard lock(FMutex);
    // Freeing the buffer being filled ends its scan first, so later pulses have no missing buffer
    // to write to.
    if (FRunning && MemHandle == FScanBuffer) FRunning = false;
    if (FBuffers.erase(MemHandle) == 0) return dev::BADMEMHANDLE;
    return FailureLocked("cbWinBufFree");
}

} // namespace peers
