// The emulated 0M's output buttons on the sample machine's Trio controller, simulated on a loopback
// port: REAL MACHINE connects and runs the program in the control's memory with the 2D/3D drawing
// following it, and OFF disconnects, leaving the drawing alone on the link without hardware.
#include "control/DummyLinkMill.h"
#include "control/tests/support/RealMachineRig.h"
#include "control/tests/support/TrioMachine.h"
#include "controllers/ControllerTrioMotion.h"
#include "core/WorkOffsets.h"
#include "fanuc/FanucControlPanel.h"
#include "fanuc/FanucGraphics.h"
#include "fanuc/FanucOMInput.h"
#include "fanuc/FanucOMScreen.h"
#include "peers/trio/TrioSim.h"
#include "platform/app/Waits.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "sim3d/Draw2D3D.h"

#include <QApplication>
#include <QToolButton>

#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(FanucRealMachine, RealMachineRunsTheProgramWithTheDrawingAndOffGoesBackToTheDrawingAlone) {
    cvtest::RealMachineRig rig("WRENBENCH", 100, -1);
    vcl::SetWaitScale(0.05);
    cvtest::TrioEthernetMachine trio(rig.Model);
    ASSERT_TRUE(trio.Listening());
    peers::TrioSim& sim = trio.Sim;
    TBaseForm& core = *rig.Core;
    core.SelectSource(iFanucOM);
    auto* screen = dynamic_cast<TFanucScreenOM*>(core.FanucScreen.data());
    ASSERT_NE(screen, nullptr);
    TFanucGraphics& view = screen->Graphics();
    const auto drawing = [&] { return dynamic_cast<T2D3DOutput*>(core.Outputs[oDraw2D3D].get()); };
    // OFF at the start: the drawing alone, on the link without hardware.
    ASSERT_NE(drawing(), nullptr);
    EXPECT_NE(dynamic_cast<TDummyLinkMill*>(core.TheMachine.get()), nullptr);

    view.OutputRealBtn->click();
    EXPECT_EQ(view.MachIndex, 2);
    ASSERT_NE(rig.Link(), nullptr);
    EXPECT_NE(dynamic_cast<TControllerTrioMotion*>(rig.Link()->controller.get()), nullptr);
    ASSERT_NE(drawing(), nullptr);
    EXPECT_EQ(core.TheControlPanel, static_cast<TBasicControlPanel*>(screen->FanucControlPanel()));

    const auto file = cvtest::MakeTempDir("om") / "REAL.FNC";
    std::ofstream(file) << "O0007\nG21 G90 G17\nG0 X10 Y10 Z5\nG1 Z-1 F500\nG1 X40\nG1 Y30\nG0 Z5\nM30\n";
    std::string name = file.string();
    ASSERT_TRUE(screen->FanucOMInput()->LoadFile(name));
    core.WorkOffsets->LoadFrom((cvtest::ShippedDataDir() / "AllOffsets.MOF").string(), "WORKOFFSETS");
    core.WorkOffsetChanged(nullptr, core.WorkOffsets->CurrentIndex());
    rig.MakeReady();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    sim.ClearLog();
    core.CycleStart();
    ASSERT_TRUE(rig.RunUntil([&] { return core.CycleState() == csStopped; }, 60000));
    EXPECT_GT(sim.RowsExecuted(), 0);
    // The drawing took the same blocks.
    EXPECT_DOUBLE_EQ(drawing()->lastX, 40);
    EXPECT_DOUBLE_EQ(drawing()->lastY, 30);
    cvtest::SaveScreenshot(*screen, "FanucOM_real_machine");

    dialogs.Message("Do you really want to disconnect from the Milling Machine", vcl::mrYes);
    view.OutputOffBtn->click();
    EXPECT_EQ(view.MachIndex, 0);
    EXPECT_EQ(rig.Link(), nullptr);
    EXPECT_NE(dynamic_cast<TDummyLinkMill*>(core.TheMachine.get()), nullptr);
    EXPECT_NE(drawing(), nullptr);
}

} // namespace
