// TFanucWShiftForm: the WORK SHIFT page of the emulated controls: X, Y and Z of the current work
// offset, edited from the key-in line.
#pragma once

#include "core/MachineCmdTypes.h"
#include "core/data_types.h"
#include "fanuc/FanucOffsets.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class TWorkOffsets;

enum TWShiftBoxType : int32_t { btShift, btMeasurement };

class TFanucWShiftForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int32_t MaxEntries = 3, BoxCount = 3;

    explicit TFanucWShiftForm(QWidget* Parent);

    void Initialise(TWorkOffsets* WorkOffsets, TUnits Units);
    void UpdateDisplay();
    void HighLight(int32_t& Index);
    // The page in other colours, its selected box inverted in them.
    void SetColours(const TFanucColours& Colours);
    void MyKeyPress(int32_t Code, const std::string& Text);
    bool CheckData(double Value);
    double GetOffsetValue(int32_t Index) const;
    void SetUnits(TUnits Units);
    void UpdateOffset(int32_t Index, double Value);

    TFanucErrorNotify FErrorNotify;
    TXYZPos MachPos;
    int32_t LastSelected = 0, CurrentSelected = 0;
    TFanucColours Colours;
    std::array<QLabel*, BoxCount> OffsetBoxes{};
    QLabel* XLabel = nullptr;

private:
    void CreateWShifts();
    TWorkOffsets* FWorkOffsets = nullptr;
    TUnits FUnits = Metric;
};
