// Storage for the records that flow between the pipeline stages, built so that the steady state of a
// run neither allocates nor copies whole records to move them along: a fixed window that turns
// instead of shifting, and a first-in first-out store whose slots are used again.
//
// Every record lives in a holder of its own. A stage that hands a record on to a stage that also
// keeps its records in holders exchanges holders with it (the receiver's free record goes the other
// way as the giver's new free slot), so the record itself stays where it is in memory.
#pragma once

#include "core/data_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A record in a slot of its own; holders are exchanged, never the records.
using TRecordHolder = std::unique_ptr<TCNC_Groups>;

// A look-ahead window of Count records numbered 1 (the nearest) to Count. Advance drops entry 1 and
// makes every other entry one nearer; the slot entry 1 had becomes entry Count, its old content
// still in it for the caller to refill.
class TRecordWindow {
public:
    int32_t Count() const { return FCount; }
    // A window of n entries; the entries both windows have keep their records, new ones are blank.
    void Resize(int32_t n);

    TCNC_Groups& operator[](int32_t Entry) { return *FSlots[Slot(Entry)]; }
    const TCNC_Groups& operator[](int32_t Entry) const { return *FSlots[Slot(Entry)]; }
    // The holder of an entry, for handing its record on by exchange; it must keep holding a record.
    TRecordHolder& Holder(int32_t Entry) { return FSlots[Slot(Entry)]; }

    void Advance() {
        if (++FFirst == static_cast<std::size_t>(FCount)) FFirst = 0;
    }

private:
    std::size_t Slot(int32_t Entry) const {
        std::size_t s = FFirst + static_cast<std::size_t>(Entry - 1);
        return s >= FSlotCount ? s - FSlotCount : s;
    }

    std::vector<TRecordHolder> FSlots;
    std::size_t FSlotCount = 0; // FSlots.size(), kept at hand for the turns
    std::size_t FFirst = 0;     // the slot of entry 1
    int32_t FCount = 0;
};

// Records produced and not yet handed on, oldest first. Slots freed at the front are filled again at
// the back, so a stage that produces about as much as it hands on keeps the same few slots.
class TRecordQueue {
public:
    bool empty() const { return FSize == 0; }
    std::size_t size() const { return FSize; }
    void clear() {
        FFirst = 0;
        FSize = 0;
    }

    void push_back(const TCNC_Groups& Record) {
        if (FSize == FSlots.size()) Grow();
        *FSlots[Slot(FSize)] = Record;
        ++FSize;
    }
    TCNC_Groups& front() { return *FSlots[FFirst]; }
    TCNC_Groups& back() { return *FSlots[Slot(FSize - 1)]; }
    // Moves the oldest record into Record (only when not empty).
    void pop_front(TCNC_Groups& Record) {
        Record = std::move(*FSlots[FFirst]);
        Drop();
    }
    // Hands the oldest record over by exchange: Record holds it afterwards, and the record Record held
    // becomes a free slot of the queue (only when not empty).
    void pop_front(TRecordHolder& Record) {
        std::swap(Record, FSlots[FFirst]);
        Drop();
    }

private:
    std::size_t Slot(std::size_t Index) const {
        const std::size_t s = FFirst + Index;
        return s >= FSlots.size() ? s - FSlots.size() : s;
    }
    void Drop() {
        if (++FFirst == FSlots.size()) FFirst = 0;
        --FSize;
    }
    void Grow();

    std::vector<TRecordHolder> FSlots;
    std::size_t FFirst = 0;
    std::size_t FSize = 0;
};
