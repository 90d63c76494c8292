// TFanucOffs: the OFFSET page of the emulated controls: length (H) and diameter (D) of every tool of
// the tool offsets, edited from the key-in line. What it shares with the WORK SHIFT page (selection,
// colours, range check, key-in values) is TFanucValuePage (FanucValuePage).
#pragma once

#include "fanuc/FanucValuePage.h"

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class TToolOffsets;

enum TBoxType : int32_t { btLength, btDiam };

class TFanucOffs : public TFanucValuePage {
    Q_OBJECT
public:
    explicit TFanucOffs(QWidget* Parent);
    ~TFanucOffs() override;

    void Initialise(TToolOffsets* Tooling, TUnits Units);
    void UpdateDisplay();
    int32_t GetIndex(int32_t Tool, TBoxType Type) const;
    void HighLight(int32_t& Index);
    // One key of the page with the key-in text; without tools every key is ignored.
    void MyKeyPress(int32_t Code, const std::string& Text);
    bool CheckData(TBoxType Type, double Value);
    double GetValue(int32_t Index) const;
    void SetUnits(TUnits Units);
    int32_t GetOffset(int32_t Index) const;
    TBoxType GetBoxType(int32_t Index) const;
    void UpdateOffset(int32_t Tool, TBoxType Type);

    int32_t MaxOffsets = 0;
    std::vector<QLabel*> OffsetBoxes, Labels;
    QLineEdit* Heading = nullptr;
    QScrollArea* ScrollBox = nullptr;

protected:
    std::span<QLabel* const> ValueBoxes() const override { return OffsetBoxes; }

private:
    void CreateOffsets();
    TToolOffsets* FMachineTooling = nullptr;
    QWidget* FContent = nullptr;
};
