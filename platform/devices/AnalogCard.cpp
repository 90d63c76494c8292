/*
 * Gives callers one analog card to talk to, present or not. AnalogCard returns the card last
 * passed to RegisterAnalogCard or, while that is null, a fallback whose board calls report
 * failure. The registered card is not owned and must outlive its use.
 */
#include "platform/devices/AnalogCard.h"

#include <atomic>

namespace dev {
namespace {

class TNoCard : public TAnalogCard {
public:
    int32_t cbDeclareRevision(float&) override { return NOERRORS; }
    int32_t cbErrHandling(int32_t, int32_t) override { return NOERRORS; }
    int32_t cbAIn(int32_t, int32_t, int32_t, uint16_t&) override { return BOARDNOTFOUND; }
    TWinBufHandle cbWinBufAlloc(int32_t) override { return 0; }
    int32_t cbAInScan(int32_t, int32_t, int32_t, int32_t, int32_t&, int32_t, TWinBufHandle,
                      int32_t) override {
        return BOARDNOTFOUND;
    }
    // The outputs are filled in although the call fails, so a caller that reads them sees an idle
    // board with no samples.
    int32_t cbGetStatus(int32_t, int16_t& Status, int32_t& CurCount, int32_t& CurIndex, int32_t) override {
        Status = IDLE;
        CurCount = 0;
        CurIndex = -1;
        return BOARDNOTFOUND;
    }
    int32_t cbStopBackground(int32_t, int32_t) override { return BOARDNOTFOUND; }
    int32_t cbWinBufToArray(TWinBufHandle, uint16_t*, int32_t, int32_t) override { return BADMEMHANDLE; }
    int32_t cbWinBufFree(TWinBufHandle) override { return BADMEMHANDLE; }
};

TNoCard NoCard;
std::atomic<TAnalogCard*> Registered{nullptr};

} // namespace

TAnalogCard& AnalogCard() {
    TAnalogCard* card = Registered.load();
    return card ? *card : NoCard;
}

void RegisterAnalogCard(TAnalogCard* Card) {
    Registered.store(Card);
}

} // namespace dev
