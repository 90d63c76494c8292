// "VR Machine" through the core: the simulated machine switched on with an off-screen view, a
// program run to its end, and switching it off.
#include "control/base.h"

#include "control/tests/support/CoreTesting.h"
#include "core/BasicMachine.h"
#include "core/WorkOffsets.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "sim3d/MorvisLink.h"

#include <gtest/gtest.h>

using cvtest::CoreRig;

TEST(MorvisMachine, RunsAProgramToItsEndAndSwitchesOff) {
    vcl::SetWaitScale(0.02);
    CoreRig rig;
    rig.Core->MorvisViewMaker = [] { return MakeOffscreenMachine(); };
    int freed = 0;
    rig.Core->OnMachineLinkFreed = [&] { ++freed; };
    rig.Core->ShowMorvisMachine(true);
    ASSERT_EQ(rig.Core->MachineKind, mlSimulated);
    auto* link = dynamic_cast<TMorvisLink*>(rig.Core->TheMachine.get());
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(rig.Main.Enabled.count(mcDraw2D3D) && rig.Main.Enabled[mcDraw2D3D]);
    link->PositionCheck(nullptr);
    link->OverrideHome();
    link->SetMode(modeAuto);
    rig.Core->WorkOffsets->CurrentData()->Clear();
    rig.Core->WorkOffsetChanged(nullptr, rig.Core->WorkOffsets->CurrentIndex());
    rig.LoadProgram(rig.WriteProgram("SQUARE.FNC", "G0 X-20 Y-20 Z-5\nM3 S3000\nG1 Z-10 F2000\nG1 X-30\n"
                                                   "G1 Y-30\nG2 X-20 Y-20 I0 J10\nM30\n"));
    rig.Run();
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    double x, y, z;
    ASSERT_TRUE(link->GetPos(x, y, z));
    EXPECT_NEAR(x, -20, 1e-2);
    EXPECT_NEAR(y, -20, 1e-2);
    EXPECT_NEAR(z, -10, 1e-2);

    rig.Core->ShowMorvisMachine(false);
    EXPECT_NE(rig.Core->MachineKind, mlSimulated);
    EXPECT_EQ(freed, 1);
    vcl::SetWaitScale(1.0);
}

TEST(MorvisMachine, BlockSearchTakesTheAutomaticDatumAsItsSafePosition) {
    CoreRig rig;
    TXYZPos safe{};
    EXPECT_FALSE(rig.Core->AutoDatumSafePosition(safe)); // the hardware-free link has none
    rig.Core->MorvisViewMaker = [] { return MakeOffscreenMachine(); };
    rig.Core->ShowMorvisMachine(true);
    auto* link = dynamic_cast<TMorvisLink*>(rig.Core->TheMachine.get());
    ASSERT_NE(link, nullptr);
    link->AutoOffset = {120, -80, 35, 0};
    link->View->SetAutoDatum(false);
    EXPECT_FALSE(rig.Core->AutoDatumSafePosition(safe));
    link->View->SetAutoDatum(true);
    ASSERT_TRUE(rig.Core->AutoDatumSafePosition(safe));
    EXPECT_DOUBLE_EQ(safe.X, -120);
    EXPECT_DOUBLE_EQ(safe.Y, 80);
    EXPECT_DOUBLE_EQ(safe.Z, -35);
    rig.Core->ShowMorvisMachine(false);
}
