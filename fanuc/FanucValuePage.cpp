/*
 * Keeps the selection and the key-in arithmetic for pages made of value boxes. A derived page
 * supplies its boxes through ValueBoxes and asks OffsetEntryOf what a key does. It then either
 * computes a value with KeyInValue and checks it with InRange, or takes an index from MovedIndex,
 * brings it into range and hands it to Select.
 */
#include "fanuc/FanucValuePage.h"

#include "core/GeneralUtils.h"

#include <QLabel>

namespace {
constexpr double ValueLimit = 999;
}

TOffsetEntry OffsetEntryOf(int32_t Code) {
    switch (Code) {
    case 13:
    case 29:
    case 147:
    case 151:
        return oeSet;
    case 233:
    case 146:
        return oeAdd;
    default:
        return oeMove;
    }
}

TFanucValuePage::TFanucValuePage(QWidget* Parent) : QWidget(Parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xE1, 0xE1, 0xE1));
    setPalette(palette);
}

void TFanucValuePage::SetColours(const TFanucColours& NewColours) {
    Colours = NewColours;
    PaintFanucPage(this, ValueBoxes(), CurrentSelected, Colours);
}

// The old box is restored before the new one is inverted, so selecting the same box again leaves
// it inverted.
void TFanucValuePage::Select(int32_t Index) {
    const std::span<QLabel* const> boxes = ValueBoxes();
    SetFanucInverted(boxes[static_cast<size_t>(LastSelected)], false, Colours);
    SetFanucInverted(boxes[static_cast<size_t>(Index)], true, Colours);
    LastSelected = Index;
    CurrentSelected = Index;
}

bool TFanucValuePage::InRange(double Value) {
    if (Value >= -ValueLimit && Value <= ValueLimit) return true;
    if (FErrorNotify) FErrorNotify(this, "TOO MANY DIGITS");
    return false;
}

std::optional<int32_t> TFanucValuePage::MovedIndex(int32_t Code, std::span<const TMove> Moves) const {
    for (const TMove& move : Moves)
        if (move.Code == Code) return CurrentSelected + move.Step;
    return std::nullopt;
}

double TFanucValuePage::KeyInValue(const std::string& Text, bool Add) const {
    double value = StrToFloatU(StrToValidNumber(Text), FUnits);
    // A box showing 1.5 and a key-in of 0.2 give 1.7. The pages check the sum, so adding 1 to 999
    // is refused.
    if (Add)
        value +=
            StrToFloatU(ValueBoxes()[static_cast<size_t>(CurrentSelected)]->text().toStdString(), FUnits);
    return value;
}
