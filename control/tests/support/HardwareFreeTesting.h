// The control core with the machine link without hardware in auto mode, its interpolation ticks
// recorded, on a shortened program clock.
#pragma once

#include "control/DummyLinkMill.h"
#include "control/base.h"
#include "control/tests/support/CoreTesting.h"
#include "core/Read_Machinedata_file.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace cvtest {

// Processes messages until Done, giving up after 200 s of program clock.
inline bool WaitUntil(const std::function<bool()>& Done) {
    for (int i = 0; i < 20000 && !Done(); ++i)
        vcl::DelayKeepCursor(10);
    return Done();
}

class HardwareFreeRun : public ::testing::Test {
protected:
    struct Tick {
        double X = 0;
        TCycleState State = csStopped;
    };

    void SetUp() override {
        vcl::SetWaitScale(0.01); // a 100 ms tick lasts 1 ms
        rig = std::make_unique<CoreRig>();
        rig->Core->StartDummyMachine();
        link = dynamic_cast<TDummyLinkMill*>(rig->Core->TheMachine.get());
        ASSERT_NE(link, nullptr);
        // The first position check puts it into home mode; without hardware there is nothing to home.
        link->PositionCheck(nullptr);
        link->OverrideHome();
        link->SetMode(modeAuto);
        // Programs run in the machine's own co-ordinates, whatever an earlier rig of this process saved.
        rig->Core->WorkOffsets->CurrentData()->Clear();
        rig->Core->WorkOffsetChanged(nullptr, rig->Core->WorkOffsets->CurrentIndex());
        auto interpolate = link->InterpTimer->OnTimer;
        link->InterpTimer->OnTimer = [this, interpolate](void* Sender) {
            interpolate(Sender);
            ticks.push_back({link->CurrentPos.X, rig->Core->CycleState()});
            if (OnTick) OnTick(ticks.back());
        };
    }
    void TearDown() override {
        rig.reset();
        vcl::SetWaitScale(1.0);
    }

    bool WaitTicks(size_t N) {
        const size_t until = ticks.size() + N;
        return WaitUntil([&] { return ticks.size() >= until; });
    }
    // Counts per tick at Feed (mm/min) from the machine definition: a 100 ms tick covers a tenth of
    // the distance fed in a second.
    double CountsPerTick(double Feed) const {
        const TFeed& f = rig->Core->MachData->Feed;
        // A tick moves the distance the feed covers in one second.
        return Feed * f.MMPerStepF * f.MMPerStepMul / 60.0;
    }
    double CountsX(double Millimetres) const {
        TXYZPos pos{Millimetres, 0, 0, 0};
        rig->Core->Convert->ToMachineUnitsQuick(pos);
        return pos.X;
    }

    std::unique_ptr<CoreRig> rig;
    TDummyLinkMill* link = nullptr;
    std::vector<Tick> ticks;
    // Run after each tick is recorded, inside the timer's handler.
    std::function<void(const Tick&)> OnTick;
};

} // namespace cvtest
