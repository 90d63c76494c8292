/*
 * Passes the core's machine reports on to the emulated control's window. Most reports go to the
 * base class first, which keeps the state, and then to a label, an LED or the window's own
 * handler. In the other direction, feed knob movements become speed requests to the core. LED keys
 * are looked up through the window's own Leds table, so a window with another key layout works
 * with the same code.
 */
#include "fanuc/FanucControlPanel.h"

#include "core/Read_Machinedata_file.h"
#include "fanuc/Fanuc21Screen.h"
#include "fanuc/FanucButtons.h"
#include "platform/rtl/NumberText.h"

#include <QLabel>

#include <cmath>

TFanucControlPanel::TFanucControlPanel(TFanucScreen* Screen)
    : TBasicControlPanel(Screen), theScreen(Screen) {}

void TFanucControlPanel::MachineModeChanged(TMachineMode NewMode) {
    TBasicControlPanel::MachineModeChanged(NewMode);
    theScreen->MachineModeChanged(NewMode);
}

void TFanucControlPanel::MachPosChanged(TMachinePosition& NewPos) {
    const TMachinePosition copy = NewPos;
    theScreen->MachPosChanged(copy);
}

void TFanucControlPanel::SetHomed(int32_t Axis) {
    TBasicControlPanel::SetHomed(Axis);
    const auto light = [this](int32_t led) {
        // A panel may have no key at this number, so the lookup is tested before use.
        if (TLedButton* b = theScreen->OpsButton(led)) b->SetLedStatus(true);
    };
    // Axis 6 stands for all three axes here and lights X, Y and Z together.
    if (Axis == 0 || Axis == 6) light(theScreen->Leds.XPLED);
    if (Axis == 1 || Axis == 6) light(theScreen->Leds.YPLED);
    if (Axis == 2 || Axis == 6) light(theScreen->Leds.ZPLED);
}

void TFanucControlPanel::SetToolNumber(int32_t Value) {
    TBasicControlPanel::SetToolNumber(Value);
    theScreen->ToolLabel->setText(QString::fromStdString(vcl::Format("%.2d", Value)));
}

void TFanucControlPanel::SetToolOffsetNumber(int32_t Value) {
    TBasicControlPanel::SetToolOffsetNumber(Value);
    theScreen->OffsetLabel->setText(QString::fromStdString(vcl::Format("%.2d", Value)));
}

void TFanucControlPanel::SetWorkOffsetName(const std::string&) {}

void TFanucControlPanel::SetCycleState(TCycleState NewCycleState) {
    TBasicControlPanel::SetCycleState(NewCycleState);
    // The window gets the state the base class now holds, not the argument.
    theScreen->SetCycleState(CycleState());
}

void TFanucControlPanel::SetSingleStep(bool Value) {
    TBasicControlPanel::SetSingleStep(Value);
    if (TLedButton* b = theScreen->OpsButton(theScreen->Leds.SINLED)) b->SetLedStatus(Value);
}

void TFanucControlPanel::SetBlockSkip(bool Value) {
    TBasicControlPanel::SetBlockSkip(Value);
    if (TLedButton* b = theScreen->OpsButton(theScreen->Leds.BLKLED)) b->SetLedStatus(Value);
}

void TFanucControlPanel::SetInPosition(bool Value) {
    TBasicControlPanel::SetInPosition(Value);
    theScreen->SetStatDisplay(Value ? sdClear3 : sdMtn);
}

void TFanucControlPanel::Initialise() {}

void TFanucControlPanel::ChangeReadOut() {}

void TFanucControlPanel::FeedSpeedChange(int32_t Tag, int32_t KnobValue) {
    if (Tag == 1) {
        // The knob is a percentage of the rapid jog feed: 50 with a rapid of 3000 requests 1500.
        // Without machine data the rate is 0.
        const double rapid = FMachData != nullptr ? FMachData->Feed.RapidFeedJog : 0;
        FManFeedRate = static_cast<int32_t>(std::lround(KnobValue / 100.0 * rapid));
        RequestSpeedFeedChange(rFeedMan, FManFeedRate);
    } else if (Tag == 3) {
        // On a real machine that has its own feed pot, the knob on the screen must not request an
        // override.
        if (MachineIsReal() && FMachData != nullptr && FMachData->Machine_Capability.Feed_pot) return;
        RequestSpeedFeedChange(rFeedOverride, KnobValue);
    }
}
