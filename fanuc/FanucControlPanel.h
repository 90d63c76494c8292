// TFanucControlPanel: the control panel of the core while the emulated 21i is the program source;
// the machine's reports are shown on the 21i window (LEDs, tool and offset numbers, status line).
#pragma once

#include "core/BasicControlPanel.h"

#include <string>

class TFanucScreen;

class TFanucControlPanel : public TBasicControlPanel {
public:
    explicit TFanucControlPanel(TFanucScreen* Screen);

    void MachineModeChanged(TMachineMode NewMode) override;
    void MachPosChanged(TMachinePosition& NewPos) override;
    void SetHomed(int32_t Axis) override;
    void SetToolNumber(int32_t Value) override;
    void SetToolOffsetNumber(int32_t Value) override;
    void SetWorkOffsetName(const std::string& Value) override;
    void SetCycleState(TCycleState NewCycleState) override;
    void SetSingleStep(bool Value) override;
    void SetBlockSkip(bool Value) override;
    void SetInPosition(bool Value) override;
    void Initialise() override;
    void ChangeReadOut() override;

    // The feed requests of the operator panel: tag 1 manual feed, tag 3 feed override.
    virtual void FeedSpeedChange(int32_t Tag, int32_t KnobValue);

    std::string SpeedDisplayType, FeedDisplayType;
    TFanucScreen* theScreen;
};
