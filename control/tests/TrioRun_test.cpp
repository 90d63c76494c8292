// The control core on WRENBENCH: its Trio controller over Ethernet, simulated on a loopback port.
#include "control/tests/support/RealMachineRig.h"
#include "control/tests/support/TrioLoopback.h"
#include "controllers/ControllerTrioMotion.h"
#include "core/WorkOffsets.h"
#include "peers/trio/TrioSim.h"
#include "platform/app/Waits.h"
#include "platform/devices/TrioLine.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace {

TEST(TrioRun, TheBracketRunsEveryMoveOnceAndALostLinkReleasesTheMachine) {
    cvtest::RealMachineRig rig("WRENBENCH", 100, -1);
    vcl::SetWaitScale(0.05);
    cvtest::TrioLoopback trio(rig.Model);
    ASSERT_TRUE(trio.Listening);
    peers::TrioSim& sim = trio.Sim;
    ASSERT_TRUE(rig.Connect());
    ASSERT_NE(dynamic_cast<TControllerTrioMotion*>(rig.Link()->controller.get()), nullptr);
    rig.MakeReady();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    std::ifstream in(cvtest::ShippedDataDir() / "samples" / "BRACKET.FNC");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rig.LoadProgram(rig.WriteProgram("BRACKET.FNC", text));
    rig.Core->WorkOffsets->LoadFrom((cvtest::ShippedDataDir() / "AllOffsets.MOF").string(), "WORKOFFSETS");
    rig.Core->WorkOffsetChanged(nullptr, rig.Core->WorkOffsets->CurrentIndex());
    sim.ClearLog();
    rig.Core->CycleStart();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Core->CycleState() == csStopped; }, 120000));
    // Every batch went to its own place once: no row was written twice, none was skipped.
    std::set<int> starts;
    int cells = 0;
    for (const std::string& line : sim.Log()) {
        if (!line.starts_with("SETTABLE ")) continue;
        const auto q = dev::trioline::ParseRequest(line);
        const int start = static_cast<int>((*q.Numbers)[0]);
        if (start < 1000) continue;
        if (starts.empty()) cells = start - 1000; // a feed change may have gone before the run
        EXPECT_TRUE(starts.insert(start).second) << start;
        EXPECT_EQ(start, 1000 + cells);
        cells += static_cast<int>(q.Numbers->size()) - 1;
    }
    EXPECT_GT(starts.size(), 20u);
    // Stopping the controller's link releases "Machine" with the dialog.
    dialogs.Message("ethernet cable");
    sim.Stop();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Core->TheMachine == nullptr; }, 20000));
}

} // namespace
