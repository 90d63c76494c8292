#include "interpreter/RecordRing.h"

#include <algorithm>
#include <utility>

void TRecordWindow::Resize(int32_t n) {
    std::vector<TCNC_Groups> slots(static_cast<std::size_t>(std::max(n, 1)));
    for (int32_t e = 1; e <= std::min(n, FCount); ++e)
        slots[static_cast<std::size_t>(e - 1)] = std::move((*this)[e]);
    FSlots = std::move(slots);
    FFirst = 0;
    FCount = n;
}

void TRecordQueue::Grow() {
    std::vector<TCNC_Groups> slots(std::max<std::size_t>(8, FSlots.size() * 2));
    for (std::size_t i = 0; i < FSize; ++i)
        slots[i] = std::move(FSlots[Slot(i)]);
    FSlots = std::move(slots);
    FFirst = 0;
}
