/*
 * Lets the 21i's panel take a reported feed override before the window shows it, and drops knob
 * changes while there is no machine data.
 */
#include "fanuc/FanucOMControlPanel.h"

#include "fanuc/FanucOMScreen.h"

TFanucOMControlPanel::TFanucOMControlPanel(TFanucScreenOM* Screen)
    : TFanucControlPanel(Screen), theOMScreen(Screen) {}

void TFanucOMControlPanel::SetFeedOverride(int32_t Value) {
    TFanucControlPanel::SetFeedOverride(Value);
    theOMScreen->ShowFeedOverride(Value);
}

void TFanucOMControlPanel::FeedSpeedChange(int32_t Tag, int32_t KnobValue) {
    if (FMachData == nullptr) return;
    TFanucControlPanel::FeedSpeedChange(Tag, KnobValue);
}
