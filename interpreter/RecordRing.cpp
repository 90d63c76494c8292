#include "interpreter/RecordRing.h"

#include <algorithm>
#include <utility>

namespace {

// Every slot of a new slot vector that got no record from the old one gets a blank record.
void GiveEmptySlotsARecord(std::vector<TRecordHolder>& slots) {
    for (TRecordHolder& slot : slots)
        if (!slot) slot = std::make_unique<TCNC_Groups>();
}

} // namespace

void TRecordWindow::Resize(int32_t n) {
    std::vector<TRecordHolder> slots(static_cast<std::size_t>(std::max(n, 1)));
    for (int32_t e = 1; e <= std::min(n, FCount); ++e)
        slots[static_cast<std::size_t>(e - 1)] = std::move(Holder(e));
    GiveEmptySlotsARecord(slots);
    FSlots = std::move(slots);
    FSlotCount = FSlots.size();
    FFirst = 0;
    FCount = n;
}

void TRecordQueue::Grow() {
    std::vector<TRecordHolder> slots(std::max<std::size_t>(8, FSlots.size() * 2));
    // The records held keep their order from the front; the free slots come along as they are.
    for (std::size_t i = 0; i < FSlots.size(); ++i)
        slots[i] = std::move(FSlots[Slot(i)]);
    GiveEmptySlotsARecord(slots);
    FSlots = std::move(slots);
    FFirst = 0;
}
