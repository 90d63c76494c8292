// "VR Machine" through the core: the simulated machine switched on with an off-screen view, a
// program run to its end, and switching it off.
#include "control/base.h"

#include "control/tests/support/CoreTesting.h"
#include "core/BasicMachine.h"
#include "core/Read_Machinedata_file.h"
#include "core/WorkOffsets.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "sim3d/Draw2D3D.h"
#include "sim3d/MorvisLink.h"
#include "sim3d/tests/support/FrameProbe.h"

#include <gtest/gtest.h>

#include <functional>

using cvtest::CoreRig;

namespace {

// "VR Machine" on an off-screen view, homed and in auto mode: the link, or none.
// beforeFirstCheck sees the link before its first position check, to change the machine it drives.
TMorvisLink* SimulatedMachineInAuto(CoreRig& rig,
                                    const std::function<void(TMorvisLink&)>& beforeFirstCheck = {}) {
    rig.Core->MorvisViewMaker = [] { return MakeOffscreenMachine(); };
    rig.Core->ShowMorvisMachine(true);
    auto* link = dynamic_cast<TMorvisLink*>(rig.Core->TheMachine.get());
    if (link == nullptr) return nullptr;
    if (beforeFirstCheck) beforeFirstCheck(*link);
    link->PositionCheck(nullptr);
    link->OverrideHome();
    link->SetMode(modeAuto);
    return link;
}

} // namespace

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

// A work offset beside a move is selected before the move on the simulated machine too: G55, 30 mm
// from G54 in X, moves the end of the line that selects it.
TEST(MorvisMachine, AWorkOffsetBesideAMoveMovesThatMove) {
    vcl::SetWaitScale(0.02);
    CoreRig rig;
    TMorvisLink* link = SimulatedMachineInAuto(rig);
    ASSERT_NE(link, nullptr);
    TWorkOffsets& offsets = *rig.Core->WorkOffsets;
    while (offsets.Count() < 2)
        offsets.AddItem();
    for (int32_t n = 1; n <= offsets.Count(); ++n) {
        offsets.Items(n)->Clear();
        offsets.Items(n)->Description = n == 1 ? "G54" : n == 2 ? "G55" : "spare";
    }
    offsets.Items(2)->SetOffsetX(-30);
    offsets.SetCurrentIndex(1);
    rig.Core->WorkOffsetChanged(nullptr, 1);
    rig.LoadProgram(rig.WriteProgram("G55.FNC", "G0 X-20 Y-20 Z-5\nG55 G0 X-10 Y-20\nM30\n"));
    rig.Run();
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    double x, y, z;
    ASSERT_TRUE(link->GetPos(x, y, z));
    EXPECT_NEAR(x, -10 - 30, 1e-2) << "X-10 in G55, not in G54";
    EXPECT_NEAR(y, -20, 1e-2);
    EXPECT_NEAR(z, -5, 1e-2);
    EXPECT_EQ(offsets.CurrentIndex(), 2);
    rig.Core->ShowMorvisMachine(false);
    vcl::SetWaitScale(1.0);
}

// Every axis driven the other way round: the read-out, a datum taken from the machine and a second run
// all see the positions the view moved to, with their signs.
TEST(MorvisMachine, MotorsTurningTheOtherWayReadBackTheirSignsForDatumsAndASecondRun) {
    vcl::SetWaitScale(0.02);
    CoreRig rig;
    TMorvisLink* link = SimulatedMachineInAuto(rig, [](TMorvisLink& l) {
        TFeed& feed = l.machineData->Feed;
        feed.MotorDirX = feed.MotorDirY = feed.MotorDirZ = -1;
    });
    ASSERT_NE(link, nullptr);
    rig.Core->WorkOffsets->CurrentData()->Clear();
    rig.Core->WorkOffsetChanged(nullptr, rig.Core->WorkOffsets->CurrentIndex());
    // Machine co-ordinates run from home at 0 into negative travel on every axis.
    rig.LoadProgram(rig.WriteProgram("BOX.FNC", "G21 G90\nG0 X-10 Y-12 Z-5\nG1 Z-6 F2000\nG1 X-50\nG1 Y-52\n"
                                                "G1 X-10\nG1 Y-12\nG0 Z-5\nM30\n"));
    for (int run = 1; run <= 2; ++run) {
        rig.Run();
        ASSERT_EQ(rig.Finishes, run) << "run " << run << " reached its M30 without a limit error";
        double x, y, z;
        ASSERT_TRUE(link->GetPos(x, y, z));
        EXPECT_NEAR(x, -10, 1e-2);
        EXPECT_NEAR(y, -12, 1e-2);
        EXPECT_NEAR(z, -5, 1e-2);
        link->PositionCheck(nullptr);
        EXPECT_NEAR(link->PositionData.MachPos.X, -10, 1e-2) << "run " << run;
        EXPECT_NEAR(link->PositionData.MachPos.Y, -12, 1e-2) << "run " << run;
        EXPECT_NEAR(link->PositionData.MachPos.Z, -5, 1e-2) << "run " << run;
        rig.Core->CycleRewind();
    }
    // A datum of 0 here puts the work offset at the machine's position.
    double result = 0;
    rig.Core->SetDatum(0, 0, true, result);
    EXPECT_NEAR(result, -10, 1e-2);
    rig.Core->SetDatum(1, 0, true, result);
    EXPECT_NEAR(result, -12, 1e-2);
    EXPECT_NEAR(rig.Core->WorkOffsets->CurrentData()->OffsetY(), -12, 1e-2);
    rig.Core->ShowMorvisMachine(false);
    vcl::SetWaitScale(1.0);
}

TEST(MorvisMachine, RunsTheSampleProgramWithTheAutomaticDatumToItsEndInTurbo) {
    vcl::SetWaitScale(0.02);
    CoreRig rig;
    TMorvisLink* link = SimulatedMachineInAuto(rig);
    ASSERT_NE(link, nullptr);
    link->SetTurbo(true);
    link->View->SetAutoDatum(true);
    link->GetAutoDatumPos(nullptr);
    rig.LoadProgram((cvtest::ShippedDataDir() / "samples" / "BRACKET.FNC").string());
    rig.Run();
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    EXPECT_EQ(rig.Finishes, 1) << "the program ran to its M30";
    // It ends at X0 Y0 Z20 from the billet's front-left top corner.
    double x, y, z, dx, dy, dz;
    ASSERT_TRUE(link->GetPos(x, y, z));
    link->View->AutoDatumPos(dx, dy, dz);
    EXPECT_NEAR(x - dx, 0, 1e-2);
    EXPECT_NEAR(y - dy, 0, 1e-2);
    EXPECT_NEAR(z - dz, 20, 1e-2);
    // The profile's right-hand side and back, the pocket's ring and a hole are cut where the program
    // puts them; the pocket's middle stands.
    cvtest::ExpectTheBracketCut(*link->View);
    rig.Core->ShowMorvisMachine(false);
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

TEST(DrawingOutput, RunsTheSampleProgramInTurboToItsEndAndSwitchesOff) {
    vcl::SetWaitScale(0.02);
    CoreRig rig;
    rig.Core->Draw2D3DViewMaker = [] { return MakeOffscreenDrawing(); };
    bool show = true;
    rig.Main.Down[mcDraw2D3D] = true; // as the main window's button is when it asks
    rig.Core->Show2D3D(show);
    ASSERT_TRUE(show);
    auto* draw = dynamic_cast<T2D3DOutput*>(rig.Core->Outputs[oDraw2D3D].get());
    ASSERT_NE(draw, nullptr);
    EXPECT_FALSE(rig.Main.Enabled[mcVRMachine]);
    draw->View->SetTurbo(true);
    rig.LoadProgram((cvtest::ShippedDataDir() / "samples" / "BRACKET.FNC").string());
    rig.Run();
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    EXPECT_EQ(rig.Finishes, 1) << "the program ran to its M30";
    double x, y, z, dx, dy, dz, sx, sy, sz;
    ASSERT_TRUE(draw->View->GetPos(x, y, z));
    draw->View->AutoDatumPos(dx, dy, dz);
    draw->View->DatumSense(sx, sy, sz);
    EXPECT_NEAR((x - dx) * sx, 0, 1e-2);
    EXPECT_NEAR((y - dy) * sy, 0, 1e-2);
    EXPECT_NEAR((z - dz) * sz, 20, 1e-2);
    EXPECT_EQ(draw->View->Speed(), 3000);
    // The core gave the output the machine's default billet at its place on the work area.
    const TMaterial& m = rig.Core->MachData->Material;
    EXPECT_EQ(draw->BPosX, m.Position_X);
    EXPECT_EQ(draw->BPosY, m.Position_Y);
    EXPECT_EQ(draw->Bwidth, 100);
    EXPECT_EQ(draw->Bheight, 80);
    EXPECT_EQ(draw->BTop, 25);

    show = false;
    rig.Main.Down[mcDraw2D3D] = false;
    rig.Core->Show2D3D(show);
    EXPECT_EQ(rig.Core->Outputs[oDraw2D3D], nullptr);
    EXPECT_TRUE(rig.Main.Enabled[mcVRMachine]);
    vcl::SetWaitScale(1.0);
}

TEST(DrawingOutput, AMissingModelLibraryClosesTheOutputDown) {
    cvtest::ScriptedDialogs dialogs;
    CoreRig rig;
    rig.Core->MachData->InputDevices.MorvisDLL = "C:\\Morvane\\NoSuch.dll";
    dialogs.Message("Unable to initialise output, file 'NoSuch.dll' not found, closing output down.");
    bool show = true;
    rig.Core->Show2D3D(show);
    EXPECT_FALSE(show);
    EXPECT_EQ(rig.Core->Outputs[oDraw2D3D], nullptr);
    EXPECT_TRUE(rig.Main.Enabled[mcVRMachine]);
}
