// The MorvisXM control: the 3D view form and the object a host talks to through IMorvisFormXM.
#pragma once

#include "platform/com/Com.h"
#include "sim3d/MorvisFrame.h"

#include <atomic>
#include <string>

namespace activex {

// The control's form: the 3D view with what the control keeps for its members.
class TMorvisFormXM : public TMorvisFrame {
public:
    TMorvisFormXM() = default;

    double FeedValue = 0, SpeedValue = 0;
    double CurrentFO = 100, CurrentSO = 100;
    int32_t CycleState = 0, LineNumber = -1, MachMode = 0;
    bool MachineLoaded = false;

    // Feed and speed override from the knobs' turn angles, within their ranges.
    static double FeedOverrideOf(double angle);
    static double SpeedOverrideOf(double angle);
    double KnobFeedAngle() const { return FeedPotAngle; }
    double KnobSpeedAngle() const { return SpeedPotAngle; }
};

// Makes a new control and gives the host the interface asked for.
com::HRESULT CreateMorvisFormXM(const com::IID& iid, void** object);
// Controls alive in this process.
int32_t LiveControls();

} // namespace activex
