/*
 * Shows the X, Y and Z of the current work offset in three boxes and edits them from key-in text.
 * Initialise creates the boxes and has to come before key presses, which read and invert them. A
 * new value goes straight into the work offset, and UpdateDisplay then fills the boxes from there.
 */
#include "fanuc/FanucWShift.h"

#include "core/GeneralUtils.h"
#include "core/WorkOffsets.h"
#include "fanuc/FScreenLabels.h"

#include <QLabel>

TFanucWShiftForm::TFanucWShiftForm(QWidget* Parent) : TFanucValuePage(Parent) {
    struct Fixed {
        const char* Text;
        int X, Y;
    } fixed[] = {{"NO.", 8, 4}, {"01", 8, 32}, {"(G54)", 8, 48}, {"DATA", 56, 4},
                 {"X", 56, 32}, {"Y", 56, 48}, {"Z", 56, 64}};
    for (const Fixed& f : fixed) {
        auto* label = new QLabel(f.Text, this);
        label->setFont(FanucScreenFont());
        label->move(f.X, f.Y);
        // Kept because the value boxes are placed from it: they land at x = 71 and y = 32, 48 and
        // 64, beside the X, Y and Z labels.
        if (std::string(f.Text) == "X") XLabel = label;
    }
}

void TFanucWShiftForm::Initialise(TWorkOffsets* WorkOffsets, TUnits Units) {
    FWorkOffsets = WorkOffsets;
    FUnits = Units;
    CreateWShifts();
}

void TFanucWShiftForm::CreateWShifts() {
    for (int32_t i = 0; i < BoxCount; ++i)
        OffsetBoxes[static_cast<size_t>(i)] = NewFanucValueBox(this, XLabel->x() + 15, XLabel->y() + 16 * i);
    UpdateDisplay();
    int32_t first = 0;
    HighLight(first);
}

// Gives 0 when there is no offset table or it is empty. An index other than 0 or 1 reads Z.
double TFanucWShiftForm::GetOffsetValue(int32_t Index) const {
    const TWorkOffsetData* offset =
        FWorkOffsets != nullptr && FWorkOffsets->Count() > 0 ? FWorkOffsets->CurrentData() : nullptr;
    if (offset == nullptr) return 0;
    return Index == 0 ? offset->OffsetX() : Index == 1 ? offset->OffsetY() : offset->OffsetZ();
}

void TFanucWShiftForm::UpdateDisplay() {
    // Boxes not yet created are skipped, so SetUnits can be called before Initialise.
    for (int32_t i = 0; i < BoxCount; ++i)
        if (QLabel* box = OffsetBoxes[static_cast<size_t>(i)])
            box->setText(QString::fromStdString(FloatToStrU(GetOffsetValue(i), FUnits)));
}

// Goes to the opposite end instead of wrapping by the count: page down from Z gives 4 and lands on
// X, while page up from Y gives -1 and lands on Z.
void TFanucWShiftForm::HighLight(int32_t& Index) {
    if (Index >= BoxCount) Index = 0;
    if (Index < 0) Index = BoxCount - 1;
    Select(Index);
}

bool TFanucWShiftForm::CheckData(double Value) {
    return InRange(Value);
}

void TFanucWShiftForm::MyKeyPress(int32_t Code, const std::string& Text) {
    auto set = [&](bool add) {
        const double value = KeyInValue(Text, add);
        if (!CheckData(value)) return;
        UpdateOffset(CurrentSelected, value);
    };
    if (OffsetEntryOf(Code) != oeMove) {
        set(OffsetEntryOf(Code) == oeAdd);
        return;
    }
    const TMove moves[] = {{33, -2}, {34, 2}, {37, -1}, {38, -1}, {39, 1}, {40, 1}};
    if (std::optional<int32_t> index = MovedIndex(Code, moves)) HighLight(*index);
}

void TFanucWShiftForm::SetUnits(TUnits Units) {
    FUnits = Units;
    UpdateDisplay();
}

// Asks for the current offset on each call, so an edit goes to whichever one is current at that
// moment.
void TFanucWShiftForm::UpdateOffset(int32_t Index, double Value) {
    if (FWorkOffsets == nullptr || FWorkOffsets->Count() == 0) return;
    TWorkOffsetData* offset = FWorkOffsets->CurrentData();
    if (Index == 0)
        offset->SetOffsetX(Value);
    else if (Index == 1)
        offset->SetOffsetY(Value);
    else
        offset->SetOffsetZ(Value);
    UpdateDisplay();
}
