// TFanucOffs: the OFFSET page of the emulated controls: length (H) and diameter (D) of every tool of
// the tool offsets, edited from the key-in line.
#pragma once

#include "core/MachineCmdTypes.h"
#include "core/data_types.h"
#include "fanuc/FScreenLabels.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class TToolOffsets;

using TFanucErrorNotify = std::function<void(void* Sender, const std::string& Message)>;

enum TBoxType : int32_t { btLength, btDiam };

// What a key does on the offset and work-shift pages: set the selected value from the key-in text
// (Enter, INPUT and the 0M's input keys), add it (ALTER of the 21i, "+INPUT" of the 0M), or move the
// selection (anything else).
enum TOffsetEntry : int32_t { oeMove, oeSet, oeAdd };
TOffsetEntry OffsetEntryOf(int32_t Code);

class TFanucOffs : public QWidget {
    Q_OBJECT
public:
    explicit TFanucOffs(QWidget* Parent);
    ~TFanucOffs() override;

    void Initialise(TToolOffsets* Tooling, TUnits Units);
    void UpdateDisplay();
    int32_t GetIndex(int32_t Tool, TBoxType Type) const;
    void HighLight(int32_t& Index);
    // The page in other colours, its selected box inverted in them.
    void SetColours(const TFanucColours& Colours);
    // One key of the page with the key-in text; without tools every key is ignored.
    void MyKeyPress(int32_t Code, const std::string& Text);
    bool CheckData(TBoxType Type, double Value);
    double GetValue(int32_t Index) const;
    void SetUnits(TUnits Units);
    int32_t GetOffset(int32_t Index) const;
    TBoxType GetBoxType(int32_t Index) const;
    void UpdateOffset(int32_t Tool, TBoxType Type);

    TFanucErrorNotify FErrorNotify;
    TXYZPos MachPos;
    int32_t LastSelected = 0, CurrentSelected = 0;
    TFanucColours Colours;
    int32_t MaxOffsets = 0;
    std::vector<QLabel*> OffsetBoxes, Labels;
    QLineEdit* Heading = nullptr;
    QScrollArea* ScrollBox = nullptr;

private:
    void CreateOffsets();
    TToolOffsets* FMachineTooling = nullptr;
    TUnits FUnits = Metric;
    QWidget* FContent = nullptr;
};
