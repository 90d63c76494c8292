// The frame every pipeline stage shares: error reporting, the pull events and record helpers.
//
// The pull convention: a stage that needs its next input raises its pull event with a record to fill;
// the owner's handler asks the upstream stage for its next output into that record. Handlers act only
// while the cycle runs and otherwise leave the record as it was, so a stage prepares the record with
// PrepareFreshRecord and, when RecordReceived is false afterwards, ends its work for that pull.
#pragma once

#include "core/data_types.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

// The plain request for more, for stages that need no record passed (TCalc_CNC).
using EGetNextNotify = std::function<void(void* Sender)>;
// The record pulls of the later stages; Data is filled by the upstream stage.
using EOnNextNotify = std::function<void(void* Sender, TCNC_Groups& Data)>;         // TOptimise
using EGetCycleNextNotify = std::function<void(void* Sender, TCNC_Groups& Data)>;   // arcs, cycles
using EGetCrnChmfNextNotify = std::function<void(void* Sender, TCNC_Groups& Data)>; // corners
using EGetCompNextNotify = std::function<void(void* Sender, TCNC_Groups& Data)>;    // compensation

class TBase_cnc {
public:
    using EErrorNotify = interpreter::EErrorNotify;

    TBase_cnc(const TBase_cnc&) = delete;
    TBase_cnc& operator=(const TBase_cnc&) = delete;

    // Also show errors in a message box (the stages that have a box text for the error).
    bool ShowErrorDialogueBox() const { return show_errors; }
    void SetShowErrorDialogueBox(bool on) { show_errors = on; }
    // The error report: Sender (the stage), the record's LineNumber, error_string, error_message.
    const EErrorNotify& OnErrorEvent() const { return FOnErrorEvent; }
    void SetOnErrorEvent(EErrorNotify handler) { FOnErrorEvent = std::move(handler); }
    const EGetNextNotify& OnNextNotify() const { return FOnNextNotify; }
    void SetOnNextNotify(EGetNextNotify handler) { FOnNextNotify = std::move(handler); }

protected:
    TBase_cnc() = default;
    ~TBase_cnc() = default; // stages are owned by their own types, never through the base

    // Raises the error event (when attached); with show_errors and a box text also shows the box.
    void RaiseError(int32_t Error_pos, const std::string& error_string, const std::string& error_message,
                    const std::string& boxText = "");

    // The Sender of the stage's events: the stage object itself. A stage whose class adds virtual
    // operations to this base sets it to its own address, which is not this base's.
    void SetEventSender(void* sender) { FSender = sender; }

    bool show_errors = false;
    void* FSender = this;
    EErrorNotify FOnErrorEvent;
    EGetNextNotify FOnNextNotify;
};

// ---------------------------------------------------------------------------------------------------
// Record helpers shared by the stages.

// The line number of a record prepared for a pull; no program line has it.
inline constexpr int32_t NoRecordLine = std::numeric_limits<int32_t>::min();
// Record := a blank record marked as not yet filled.
void PrepareFreshRecord(TCNC_Groups& record);
// Record := marked as not yet filled, the rest left as it is: for a record that is dropped unless
// the pull fills it, where every upstream stage either delivers a whole record or leaves it alone.
inline void PrepareRecordForDelivery(TCNC_Groups& record) {
    record.LineNumber = NoRecordLine;
}
// True when a pull handler filled the record prepared by PrepareFreshRecord.
inline bool RecordReceived(const TCNC_Groups& record) {
    return record.LineNumber != NoRecordLine;
}

// The pull loop of a stage that stores what it produces, run while nothing is stored (storeCount is
// 0): pulls upstream records through the handler straight into Data, the caller's own record, and
// hands each to route. A record route passes on (it returns true) stays in Data, changed there or
// not, and is delivered without a copy; a record route stores from, or drops, is followed by the next
// pull until something is stored. Stops as soon as the handler has nothing: routing a record nobody
// filled would feed the stage a move to 0,0,0. True with the passed record in Data; false when
// something is stored or the handler had nothing. Data then keeps its line number (and what route
// stored from); Sender is the stage.
template <class Route>
bool PullPassingOn(void* Sender, const std::function<void(void* Sender, TCNC_Groups& Data)>& pull,
                   const int32_t& storeCount, TCNC_Groups& Data, Route&& route) {
    const int32_t line = Data.LineNumber;
    while (storeCount == 0 && pull) {
        PrepareRecordForDelivery(Data);
        pull(Sender, Data);
        if (!RecordReceived(Data)) break;
        if (route(Data)) return true;
    }
    Data.LineNumber = line;
    return false;
}

// True when the canned-cycle group holds a cycle (73, 74, 76, 81 to 87, 89); 80 and anything else
// is no cycle.
inline bool CannedCycleActive(const TCNC_Groups& ops) {
    // One bit for each code from 73 on.
    constexpr uint32_t kCycles =
        1u << (fnc_peckDrill_73 - 73) | 1u << (fnc_tapping_74 - 73) | 1u << (fnc_boring_76 - 73) |
        1u << (fnc_boring_81 - 73) | 1u << (fnc_boring_82 - 73) | 1u << (fnc_peckDrill - 73) |
        1u << (fnc_tapping - 73) | 1u << (fnc_boring_85 - 73) | 1u << (fnc_boring_86 - 73) |
        1u << (fnc_boring_87 - 73) | 1u << (fnc_boring_89 - 73);
    const uint32_t code = static_cast<uint32_t>(ops.groups[group09]) - 73u;
    return code < 32 && ((kCycles >> code) & 1u) != 0;
}
// A value within the range of a 32-bit word is a whole number. Adding 3 * 2^62 rounds to a whole
// number in the 64-bit mantissa of extended precision (whatever the rounding mode) and taking it away
// again is exact, so only a whole number comes back unchanged; no change of the rounding mode needed.
inline bool WholeWordValue(long double value) {
    static_assert(std::numeric_limits<long double>::digits == 64, "needs x87 extended precision");
    constexpr long double kRoundToWhole = 0x3p62L;
    return (value + kRoundToWhole) - kRoundToWhole == value;
}
// The rounding of a word within 32 bits that is not a whole number.
int32_t RoundWordFraction(long double value);
// A word's value rounded to an integer word (halves to even); a value outside 32 bits or not a
// number (9e9 among them) gives -1000, the mark of a word not given.
inline int32_t RoundWord(long double value) {
    constexpr long double limit = 2147483647.0L;
    if (!(std::fabs(value) <= limit)) return NotGivenWord; // also NaN
    // Most words are whole numbers already; they go over to 32 bits exactly through double.
    if (WholeWordValue(value)) return static_cast<int32_t>(static_cast<double>(value));
    return RoundWordFraction(value);
}
