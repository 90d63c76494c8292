// The shipped ROUTER 4100 ATC on the real control core, through its Mint ActiveX driver, over the
// simulated Mint control.
#include "controllers/NextStepModels.h"
#include "controllers/tests/support/ModelDriver.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/WorkOffsets.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "support/MintRouterRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using cvtest::RealMachineRig;
using cvtest::RouterRig;

namespace {

// Runs the sample bracket, in turbo or not, and answers the moves the control queued.
std::vector<std::string> RunBracket(RouterRig& r, bool Turbo) {
    RealMachineRig& rig = r.rig;
    // The link may already exist: the turbo test connects first to attach its error log, while a
    // fresh rig is connected here.
    if (!rig.Link()) {
        EXPECT_TRUE(rig.Connect());
    }
    rig.MakeReady();
    rig.LoadProgram((cvtest::ShippedDataDir() / "samples" / "BRACKET.FNC").string());
    rig.Core->WorkOffsets->LoadFrom((cvtest::ShippedDataDir() / "AllOffsets.MOF").string(), "WORKOFFSETS");
    rig.Core->WorkOffsetChanged(nullptr, rig.Core->WorkOffsets->CurrentIndex());
    rig.Core->TurboEvent(nullptr, Turbo);
    rig.Link()->SetTurbo(Turbo);
    // Clearing the log after connecting and setting up keeps earlier calls out of the moves
    // returned below.
    r.Sim().Calls.clear();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    rig.Core->CycleStart();
    rig.RunMessages(120);
    // EXPECT rather than ASSERT, because a gtest ASSERT can only stand in a function returning
    // void; a failure is recorded and the moves are still returned.
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    return r.Moves();
}

TEST(MintActiveXRouter, ConnectsOverUSBOrBySerialSearch) {
    for (bool usb : {true, false}) {
        RouterRig r(usb);
        ASSERT_TRUE(r.rig.Connect()) << usb;
        auto* driver = dynamic_cast<TControllerNextStep56xx*>(r.rig.Link()->controller.get());
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->UsingUSB, usb);
        EXPECT_EQ(std::filesystem::path(r.Sim().Downloaded).filename(), "BigMint3.mex");
        EXPECT_EQ(r.rig.Link()->MachID, Router4100ATC);
        EXPECT_TRUE(r.rig.Link()->R77004100WithPushInATC);
        if (!usb) {
            // Without USB the port found by the search has to end up in the machine's settings.
            EXPECT_EQ(r.rig.FileValue("Communications", "Com Port"), "3");
        }
    }
}

TEST(MintActiveXRouter, BracketInTurboWithASmallBufferMakesEveryMoveOnce) {
    std::vector<std::string> plain, turbo;
    {
        // The inner scope destroys the plain run's rig before the turbo rig is built, so only the
        // list of moves outlives it.
        RouterRig r;
        plain = RunBracket(r, false);
    }
    RouterRig r(true, 1);
    cvtest::LinkErrorLog errors;
    ASSERT_TRUE(r.rig.Connect());
    errors.Attach(*r.rig.Link());
    turbo = RunBracket(r, true);
    // Guards the comparison below, which two empty runs would also pass.
    EXPECT_GE(plain.size(), 30u);
    EXPECT_EQ(turbo, plain) << "the same moves, each once, in the same order";
    EXPECT_TRUE(errors.Strings.empty());
    // LastXMC is scaled by 400 to the model's units: a LastXMC of 10 needs a model position from
    // 3998 to 4002.
    EXPECT_NEAR(r.rig.Model.Position()[0], r.rig.Link()->LastXMC * 400, 2);
}

TEST(MintActiveXRouter, PushInToolChangeMovesTheModelsTools) {
    RouterRig r;
    ASSERT_TRUE(r.rig.Connect());
    r.rig.MakeReady();
    TMachLink& link = *r.rig.Link();
    // Gives the change a tool to put back: tool 1 must return to pot 1, and pot 3 must read 0 once
    // its tool is in the spindle.
    link.ForceCurrentTool(1);
    link.SetTool(3);
    EXPECT_EQ(r.rig.Model.SpindleTool(), 3);
    EXPECT_EQ(r.rig.Model.PotTool(1), 1);
    EXPECT_EQ(r.rig.Model.PotTool(3), 0);
    EXPECT_EQ(link.tool, 3);
}

TEST(MintActiveXRouter, AFailedPositionReadReleasesTheMachine) {
    RouterRig r;
    ASSERT_TRUE(r.rig.Connect());
    // Set only after connecting, so that the connection itself does not meet the failure.
    r.Sim().Failing.insert("Get_PosDemand");
    TXYZPos pos;
    r.rig.Link()->GetPosOnly(pos);
    ASSERT_TRUE(r.rig.RunUntil([&] { return r.rig.Core->TheMachine == nullptr; }));
    EXPECT_FALSE(r.rig.Main.Down[mcMachine]) << "the Machine button is released";
}

// A driver over the model that records the link clearing its move buffering.
class BufferingDriver : public cvtest::ModelDriver {
public:
    using ModelDriver::ModelDriver;
    // Latches on the first false: the calls true, false, true leave Cleared true.
    void SetBuffering(bool Value) override { Cleared = Cleared || !Value; }
    // Static because the link owns the driver the factory makes; the test therefore resets it for
    // each type.
    static inline bool Cleared = false;
};

TEST(MintActiveXRouter, StopClearsBufferingOfEveryControlType) {
    for (int32_t type : {7, 8, 9, 10, 11, 12}) {
        RealMachineRig rig("MODEL MILL", type, -1);
        RegisterControllerDriver(type, [&] { return std::make_unique<BufferingDriver>(rig.Model); });
        BufferingDriver::Cleared = false;
        ASSERT_TRUE(rig.Connect()) << type;
        rig.Link()->Stop();
        EXPECT_TRUE(BufferingDriver::Cleared) << type;
        rig.Core->ShowRealMachine(false, false);
        // The factory holds this pass's rig by reference, so it is removed before the rig goes out
        // of scope.
        RegisterControllerDriver(type, nullptr);
    }
}

} // namespace
