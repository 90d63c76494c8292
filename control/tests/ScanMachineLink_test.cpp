// The laser scanner's machine over the real-machine link: positions, conversions, moves, capture and
// the controller family.
#include "control/ScanMachineLink.h"
#include "control/tests/support/RealMachineRig.h"
#include "controllers/ControllerTRIO.h"
#include "controllers/ControllerTrioMotion.h"
#include "controllers/NextStepModels.h"
#include "controllers/tests/support/ModelDriver.h"
#include "core/Read_Machinedata_file.h"
#include "core/convert.h"

#include <gtest/gtest.h>

using cvtest::RealMachineRig;

// One machine object is built over the rig's connected link, its unit converter and its machine
// definition, so every check below passes through the same three objects the core itself uses.
TEST(ScanMachineLink, PositionsConversionsAndMovesGoThroughTheLink) {
    RealMachineRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.MakeReady();
    TMachLink* link = rig.Link();
    // Stops the test here on a null link, because the link is dereferenced just below.
    ASSERT_NE(link, nullptr);
    TRead_Machinedata_file& def = *rig.Core->MachData;
    TLinkScanMachine m(*link, *rig.Core->Convert, def);

    const TScanMachineData& d = m.MachData();
    // The expected values are read from the loaded definition rather than written as numbers, so
    // the checks hold whatever that definition contains.
    EXPECT_EQ(d.StepsPerMMX, def.Feed.MMPerStepX);
    EXPECT_EQ(d.MaxRateX, def.Feed.Maximum_Rate_X);
    EXPECT_EQ(d.XMin, def.Machine_Capability.Travel_X_neg);
    EXPECT_EQ(d.YMax, def.Machine_Capability.Travel_Y_pos);
    EXPECT_EQ(d.MachineName, def.machine);
    EXPECT_EQ(m.Family(), TScanFamily::sfOther);
    EXPECT_TRUE(m.HasHomed());

    // Program co-ordinates go to machine co-ordinates by the work offset, and back.
    rig.Core->Convert->xOffset = 12;
    rig.Core->Convert->yOffset = -4;
    // The offset is added going to machine co-ordinates: 1 + 12 = 13 and 2 - 4 = -2. Going back
    // subtracts it and gives 1 and 2 again.
    const TScanPos machine = m.ToMachine({1, 2, 3, 0});
    EXPECT_DOUBLE_EQ(machine[0], 13);
    EXPECT_DOUBLE_EQ(machine[1], -2);
    const TScanPos back = m.ToProgram(machine);
    EXPECT_DOUBLE_EQ(back[0], 1);
    EXPECT_DOUBLE_EQ(back[1], 2);

    // A direct move in counts reaches the controller, the wait ends idle, and the position reads it.
    m.SetFeed(4000);
    // The target is in counts and is read back unscaled as 800 and 400. The position is read only
    // after the wait, when the move has ended.
    m.Linear(800, 400, 0, 0, 1, false);
    EXPECT_TRUE(m.WaitMoveFinished());
    EXPECT_TRUE(m.Idle());
    const TScanPos p = m.GetPosOnly();
    EXPECT_DOUBLE_EQ(p[0], 800);
    EXPECT_DOUBLE_EQ(p[1], 400);
    m.WriteComms(66, 1);
    ASSERT_FALSE(rig.Driver()->Writes.empty());
    EXPECT_EQ(rig.Driver()->Writes.back(), (std::pair<int, double>{66, 1}));
    EXPECT_EQ(m.Get_ScaleFactor(0), 0); // only the NextStep drivers have one
}

TEST(ScanMachineLink, TheFamilyFollowsTheDriver) {
    EXPECT_EQ(TLinkScanMachine::FamilyOf(nullptr), TScanFamily::sfOther);
    TControllerNextStep52xx ns52;
    TControllerNextStep56xx ns56;
    TControllerNextMoveESB esb;
    EXPECT_EQ(TLinkScanMachine::FamilyOf(&ns52), TScanFamily::sfNextStep52xx);
    EXPECT_EQ(TLinkScanMachine::FamilyOf(&ns56), TScanFamily::sfNextStep56xx);
    EXPECT_EQ(TLinkScanMachine::FamilyOf(&esb), TScanFamily::sfOther);
    TControllerTrioMotion trioEthernet;
    TControllerTRIO trioSerial;
    EXPECT_EQ(TLinkScanMachine::FamilyOf(&trioEthernet), TScanFamily::sfTrio);
    EXPECT_EQ(TLinkScanMachine::FamilyOf(&trioSerial), TScanFamily::sfTrio);
    // The hook is static and holds a reference to a local, so it must be cleared before the test
    // ends. While set, it turns the same driver that was sfOther above into sfTrio.
    TLinkScanMachine::IsTrioDriver = [&](const TBasicController& c) { return &c == &esb; };
    EXPECT_EQ(TLinkScanMachine::FamilyOf(&esb), TScanFamily::sfTrio);
    TLinkScanMachine::IsTrioDriver = nullptr;
}
