// A control panel that keeps what the control core tells it (the base keeps the values) and counts
// the operations the base leaves empty.
#pragma once

#include "core/BasicControlPanel.h"

#include <string>
#include <vector>

namespace cvtest {

class RecordingPanel : public TBasicControlPanel {
public:
    RecordingPanel() : TBasicControlPanel(nullptr) {}
    std::vector<int32_t> Inputs; // InputStatus values
    std::vector<int32_t> MCodes; // SetMCodeExecuted values
    std::vector<int32_t> Modes;  // MachineModeChanged values
    int ReadOutChanges = 0;
    void SetWorkOffsetName(const std::string&) override {}
    void ChangeReadOut() override { ++ReadOutChanges; }
    void InputStatus(int32_t Value) override { Inputs.push_back(Value); }
    void SetMCodeExecuted(int32_t MCode) override { MCodes.push_back(MCode); }
    void MachineModeChanged(TMachineMode Mode) override {
        TBasicControlPanel::MachineModeChanged(Mode);
        Modes.push_back(Mode);
    }
};

} // namespace cvtest
