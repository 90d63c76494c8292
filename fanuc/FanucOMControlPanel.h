// TFanucOMControlPanel: the control panel of the core while the emulated 0M is the program source:
// the 21i's panel on the 0M's LEDs; the feed override the machine reports is shown on the window.
#pragma once

#include "fanuc/FanucControlPanel.h"

class TFanucScreenOM;

class TFanucOMControlPanel : public TFanucControlPanel {
public:
    explicit TFanucOMControlPanel(TFanucScreenOM* Screen);

    // Shown on the window's feed label; the value just notified is never requested again.
    void SetFeedOverride(int32_t Value) override;
    // Nothing without machine data.
    void FeedSpeedChange(int32_t Tag, int32_t KnobValue) override;

    TFanucScreenOM* theOMScreen;
};
