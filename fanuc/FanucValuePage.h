// TFanucValuePage: what the OFFSET page (TFanucOffs, FanucOffsets) and the WORK SHIFT page
// (TFanucWShiftForm, FanucWShift) share: the grey paper, the selected value box and its move, the
// page colours, the range check of a keyed-in value, the value a key sets or adds, and which keys set,
// add or move.
#pragma once

#include "core/MachineCmdTypes.h"
#include "core/data_types.h"
#include "fanuc/FScreenLabels.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

class QLabel;

using TFanucErrorNotify = std::function<void(void* Sender, const std::string& Message)>;

// What a key does on the offset and work-shift pages: set the selected value from the key-in text
// (Enter, INPUT and the 0M's input keys), add it (ALTER of the 21i, "+INPUT" of the 0M), or move the
// selection (anything else).
enum TOffsetEntry : int32_t { oeMove, oeSet, oeAdd };
TOffsetEntry OffsetEntryOf(int32_t Code);

class TFanucValuePage : public QWidget {
    Q_OBJECT
public:
    // The page in other colours, its selected box inverted in them.
    void SetColours(const TFanucColours& Colours);

    TFanucErrorNotify FErrorNotify;
    TXYZPos MachPos;
    int32_t LastSelected = 0, CurrentSelected = 0;
    TFanucColours Colours;

protected:
    explicit TFanucValuePage(QWidget* Parent);
    // The page's value boxes, in the order of their indexes.
    virtual std::span<QLabel* const> ValueBoxes() const = 0;
    // The selection from the last selected box to the box Index (a valid index).
    void Select(int32_t Index);
    // A value within 999 either way; else "TOO MANY DIGITS" goes to the window and it is refused.
    bool InRange(double Value);
    // The value the key-in text gives the selected box: the text's number, or for an add that number
    // plus the box's value.
    double KeyInValue(const std::string& Text, bool Add) const;
    // A move key and how many boxes it moves the selection.
    struct TMove {
        int32_t Code;
        int32_t Step;
    };
    // The index a move key of the page's table takes the selection to (not yet brought into range);
    // none for a key the table lacks.
    std::optional<int32_t> MovedIndex(int32_t Code, std::span<const TMove> Moves) const;

    TUnits FUnits = Metric;
};
