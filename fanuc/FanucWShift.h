// TFanucWShiftForm: the WORK SHIFT page of the emulated controls: X, Y and Z of the current work
// offset, edited from the key-in line. What it shares with the OFFSET page (selection, colours, range
// check, key-in values) is TFanucValuePage (FanucValuePage).
#pragma once

#include "fanuc/FanucValuePage.h"

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class TWorkOffsets;

enum TWShiftBoxType : int32_t { btShift, btMeasurement };

class TFanucWShiftForm : public TFanucValuePage {
    Q_OBJECT
public:
    static constexpr int32_t MaxEntries = 3, BoxCount = 3;

    explicit TFanucWShiftForm(QWidget* Parent);

    void Initialise(TWorkOffsets* WorkOffsets, TUnits Units);
    void UpdateDisplay();
    void HighLight(int32_t& Index);
    void MyKeyPress(int32_t Code, const std::string& Text);
    bool CheckData(double Value);
    double GetOffsetValue(int32_t Index) const;
    void SetUnits(TUnits Units);
    void UpdateOffset(int32_t Index, double Value);

    std::array<QLabel*, BoxCount> OffsetBoxes{};
    QLabel* XLabel = nullptr;

protected:
    std::span<QLabel* const> ValueBoxes() const override { return OffsetBoxes; }

private:
    void CreateWShifts();
    TWorkOffsets* FWorkOffsets = nullptr;
};
