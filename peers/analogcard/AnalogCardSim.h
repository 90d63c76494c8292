// AnalogCardSim: the scanner's analogue input card with a laser sensor looking at an object the test
// gives as a height field over the machine position. A background scan takes one sample on each clock
// pulse (Pulse, which the simulated controller's capture calls); a single reading samples the last
// position. Samples are in the card's raw scale: raw = height / HeightScale + 32767, clamped to 16 bits.
// Thread-safe: the controller's thread pulses while the scanner polls.
#pragma once

#include "platform/devices/AnalogCard.h"

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace peers {

class AnalogCardSim : public dev::TAnalogCard {
public:
    using TPosition = std::array<double, 4>; // controller counts
    using THeightField = std::function<double(const TPosition& Counts)>;

    explicit AnalogCardSim(double HeightScale = 0.001);

    void SetHeightField(THeightField Field);
    // One clock pulse with the machine position it came at.
    void Pulse(const TPosition& Counts);
    // Injected failures: the status a named call returns from now on ("cbAIn", "cbAInScan",
    // "cbWinBufToArray", "cbWinBufFree", "cbGetStatus"); 0 clears it.
    void SetFailure(const std::string& Call, int32_t Status);
    // The arguments of every cbAInScan, as text, oldest first.
    std::vector<std::string> Calls() const;
    int32_t BuffersHeld() const;
    uint16_t RawOf(double HeightMM) const;

    int32_t cbDeclareRevision(float& RevNum) override;
    int32_t cbErrHandling(int32_t ErrReporting, int32_t ErrHandling) override;
    int32_t cbAIn(int32_t BoardNum, int32_t Chan, int32_t Range, uint16_t& DataValue) override;
    dev::TWinBufHandle cbWinBufAlloc(int32_t NumPoints) override;
    int32_t cbAInScan(int32_t BoardNum, int32_t LowChan, int32_t HighChan, int32_t Count, int32_t& Rate,
                      int32_t Range, dev::TWinBufHandle MemHandle, int32_t Options) override;
    int32_t cbGetStatus(int32_t BoardNum, int16_t& Status, int32_t& CurCount, int32_t& CurIndex,
                        int32_t FunctionType) override;
    int32_t cbStopBackground(int32_t BoardNum, int32_t FunctionType) override;
    int32_t cbWinBufToArray(dev::TWinBufHandle MemHandle, uint16_t* DataArray, int32_t FirstPoint,
                            int32_t Count) override;
    int32_t cbWinBufFree(dev::TWinBufHandle MemHandle) override;

private:
    uint16_t SampleLocked(const TPosition& Counts) const;
    int32_t FailureLocked(const std::string& Call) const;

    mutable std::mutex FMutex;
    double FHeightScale;
    THeightField FField;
    TPosition FLast{};
    std::map<std::string, int32_t> FFailures;
    std::vector<std::string> FCalls;
    std::map<dev::TWinBufHandle, std::vector<uint16_t>> FBuffers;
    dev::TWinBufHandle FNextHandle = 1;
    // The running background scan.
    bool FRunning = false;
    dev::TWinBufHandle FScanBuffer = 0;
    int32_t FScanCount = 0, FTaken = 0;
};

} // namespace peers
