// The analogue input card of the laser scanner, with the Universal Library calls the scanner makes.
// Every call returns the library's status: 0 is success. A scan started with the BACKGROUND option
// returns at once and fills its buffer as the card's clock pulses arrive; cbGetStatus tells how far
// it got and cbStopBackground ends it.
//
// There is no vendor card on this platform: an implementation is registered with RegisterAnalogCard
// (the simulator of peers/analogcard in tests, or when asked for); without one every call answers
// BOARDNOTFOUND.
#pragma once

#include <cstdint>

namespace dev {

inline constexpr int32_t NOERRORS = 0;
inline constexpr int32_t BADBOARD = 1;
inline constexpr int32_t BOARDNOTFOUND = 2;
inline constexpr int32_t BADMEMHANDLE = 3;
inline constexpr int32_t BADCOUNT = 4;
// Option bit of cbAInScan: return at once and scan in the background.
inline constexpr int32_t BACKGROUND = 0x0001;
// cbGetStatus: Status values and the function number of an analogue input scan.
inline constexpr int16_t IDLE = 0;
inline constexpr int16_t RUNNING = 1;
inline constexpr int32_t AIFUNCTION = 1;

using TWinBufHandle = intptr_t;

class TAnalogCard {
public:
    virtual ~TAnalogCard() = default;
    virtual int32_t cbDeclareRevision(float& RevNum) = 0;
    virtual int32_t cbErrHandling(int32_t ErrReporting, int32_t ErrHandling) = 0;
    virtual int32_t cbAIn(int32_t BoardNum, int32_t Chan, int32_t Range, uint16_t& DataValue) = 0;
    // 0 when no buffer could be had.
    virtual TWinBufHandle cbWinBufAlloc(int32_t NumPoints) = 0;
    virtual int32_t cbAInScan(int32_t BoardNum, int32_t LowChan, int32_t HighChan, int32_t Count,
                              int32_t& Rate, int32_t Range, TWinBufHandle MemHandle, int32_t Options) = 0;
    virtual int32_t cbGetStatus(int32_t BoardNum, int16_t& Status, int32_t& CurCount, int32_t& CurIndex,
                                int32_t FunctionType) = 0;
    virtual int32_t cbStopBackground(int32_t BoardNum, int32_t FunctionType) = 0;
    virtual int32_t cbWinBufToArray(TWinBufHandle MemHandle, uint16_t* DataArray, int32_t FirstPoint,
                                    int32_t Count) = 0;
    virtual int32_t cbWinBufFree(TWinBufHandle MemHandle) = 0;
};

// The card the program uses (never null: without a registered one, a card that is not there). The
// registered card is not owned; registering nullptr goes back to no card.
TAnalogCard& AnalogCard();
void RegisterAnalogCard(TAnalogCard* Card);

} // namespace dev
