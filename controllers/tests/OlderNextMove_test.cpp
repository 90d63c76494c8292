// The drivers of the older Mint controllers (types 1, 7 and 8) on the simulated control.
#include "controllers/CommsLocations.h"
#include "controllers/ControllerDrivers.h"
#include "controllers/NextStepModels.h"
#include "controllers/OlderNextMove.h"
#include "core/NetUtils.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/win/Registry.h"
#include "support/MintRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using cvtest::MintRig;

namespace {

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Returns the driver built but not started, so a test can still change the baud rate, silence the
// controller or set the inspection flag first. The scenario puts the controller on port 2, which
// is why callers pass 2 as the first argument of Initialise.
template <typename TDriver> std::unique_ptr<TDriver> Serial(MintRig& rig, int32_t build) {
    rig.Scenario.USB = false;
    rig.Scenario.SerialPort = 2;
    rig.Scenario.Build = build;
    rig.Touch("router.MEX");
    rig.Touch("router.51xx.mex");
    return rig.Make<TDriver>();
}

// Type 1 started, with the card's own files in place.
std::unique_ptr<TControllerNextMove> StartedPCI(MintRig& rig) {
    rig.Scenario.USB = false;
    rig.Scenario.SerialPort = 1;
    rig.Scenario.GroupAxesFromOne = true;
    rig.Scenario.ProgramResident = true;
    rig.Touch("router.mnt");
    rig.Touch("router.cfg");
    std::ofstream(rig.ProgramFolder / "nmpci.chx") << "placeholder\n";
    auto d = rig.Make<TControllerNextMove>();
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and would not
    // compile in a function that returns the driver.
    EXPECT_TRUE(d->Initialise(1, 57600, 2, false));
    // The log is emptied after the start, so the exact call lists compared in the tests hold
    // nothing from Initialise.
    rig.Sim().Calls.clear();
    return d;
}

TEST(OlderNextMoveTest, TheMintServerTimeOutIsWrittenByTypes7And9To12) {
    MintRig rig;
    RegisterNextStepModels();
    RegisterOlderNextMoveDrivers();
    for (int32_t type : {1, 7, 8, 9, 10, 11, 12}) {
        {
            // Removes the value before each type; otherwise the one written for type 7 would still
            // be there when type 8 is checked.
            win::TRegistry reg(win::HKEY_LOCAL_MACHINE);
            if (reg.OpenKey("\\Software\\Baldor\\MILServer\\", true)) reg.DeleteValue("ICMTimeoutBBP2");
        }
        // Creating the driver is enough: Initialise is not called here, so the value has to be
        // written by the time the factory returns.
        auto d = CreateControllerDriver(type);
        ASSERT_NE(d, nullptr) << type;
        win::TRegistry reg(win::HKEY_LOCAL_MACHINE);
        const bool written =
            reg.OpenKeyReadOnly("\\Software\\Baldor\\MILServer") && reg.ValueExists("ICMTimeoutBBP2");
        // Of the seven types, 1 and 8 must leave the value absent; 7 and 9 to 12 must have written
        // it.
        EXPECT_EQ(written, type == 7 || type >= 9) << type;
    }
}

TEST(OlderNextMoveTest, BuildRangesOfTypes7And8) {
    // The cases sit on both sides of each limit: type 7 takes builds 1 to 5035 and type 8 takes
    // 5036 to 5200, so the two ranges meet without overlapping.
    const struct {
        bool Type7;
        int32_t Build;
        bool Accepted;
    } cases[] = {{true, 0, false},     {true, 1, true},     {true, 5035, true},  {true, 5036, false},
                 {false, 5035, false}, {false, 5036, true}, {false, 5200, true}, {false, 5201, false}};
    for (const auto& c : cases) {
        // A new rig for each case keeps the silence set for build 0, or a link closed by a
        // refusal, from reaching the next case.
        MintRig rig;
        std::unique_ptr<TOlderNextMove> d;
        if (c.Type7)
            d = Serial<TControllerNextMoveES>(rig, c.Build);
        else
            d = Serial<TControllerNextStep>(rig, c.Build);
        // A build of 0 is no answer at all: the controller stays silent.
        if (c.Build == 0) rig.Model.SetSilent(true);
        EXPECT_EQ(d->Initialise(2, 57600, 2, false), c.Accepted) << c.Type7 << " " << c.Build;
        if (!c.Accepted) {
            EXPECT_FALSE(rig.Sim().Linked()) << "a refused controller's link is closed";
        }
    }
}

TEST(OlderNextMoveTest, AControllerAtAnotherRateIsSwitchedToTheMachinesRate) {
    MintRig rig;
    auto d = Serial<TControllerNextMoveES>(rig, 5000);
    // The simulated control already exists here and has a Scenario of its own beside the rig's, so
    // the rate is set in both. The controller then talks at 115200 while Initialise asks for
    // 57600.
    rig.Scenario.SerialBaud = 115200;
    rig.Sim().Scenario.SerialBaud = 115200;
    ASSERT_TRUE(d->Initialise(2, 57600, 2, false));
    EXPECT_TRUE(Has(rig.Sim().Calls, "SetSerialBaud(1,57600)"));
    // The last link call is the one that counts, as links at other rates may come before it; it
    // must carry the 57600 that was asked for.
    EXPECT_EQ(rig.Sim().CallsOf("SetNextMoveESLink").back(), "SetNextMoveESLink(2,2,57600,1)");
    EXPECT_TRUE(rig.Sim().Linked());
    EXPECT_EQ(d->MachID, Router4100ATC);
}

TEST(OlderNextMoveTest, InspectionFlashesFirmwareFromTheProgramFolderOnly) {
    MintRig rig;
    rig.Data.Machine_Capability.Under_Inspection = true;
    auto d = Serial<TControllerNextMoveES>(rig, 5000);
    const std::string own = (rig.ProgramFolder / "nStep.chx").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("does not exist !");
        EXPECT_FALSE(d->Initialise(2, 57600, 2, false));
        // The message must show the full path in the program folder, which proves where the driver
        // looked for the firmware.
        EXPECT_TRUE(dialogs.WasShown(own));
    }
    EXPECT_TRUE(rig.Sim().CallsOf("AAABuild").empty()) << "under inspection the build is not read";
    EXPECT_TRUE(rig.Sim().Firmware.empty());
    // The temporary stream closes at the end of this statement, so the firmware file is complete
    // on disk before the second start looks for it.
    std::ofstream(own) << "ours\n";
    auto again = rig.Make<TControllerNextMoveES>();
    ASSERT_TRUE(again->Initialise(2, 57600, 2, false));
    EXPECT_EQ(rig.Sim().Firmware, own);
}

TEST(OlderNextMoveTest, TolerancesOfTheSamePositionCheck) {
    for (bool type7 : {true, false}) {
        MintRig rig;
        std::unique_ptr<TOlderNextMove> d;
        if (type7)
            d = Serial<TControllerNextMoveES>(rig, 5000);
        else
            d = Serial<TControllerNextStep>(rig, 5100);
        ASSERT_TRUE(d->Initialise(2, 57600, 2, false));
        rig.Model.SetPosition({1000, 0, 0, 0});
        EXPECT_EQ(d->NotAtSamePosition(1001, 0, 0, 0), 0);
        // With X at 1000, type 7 lets a difference of 1 pass and reports 3, while type 8 still
        // lets 3 pass and reports 4.
        EXPECT_EQ(d->NotAtSamePosition(1003, 0, 0, 0), type7 ? 1 : 0);
        EXPECT_EQ(d->NotAtSamePosition(1004, 0, 0, 0), 1);
    }
}

TEST(OlderNextMoveTest, AnUnreadablePositionEndsWithAnErrorAndNoReport) {
    MintRig rig;
    auto d = Serial<TControllerNextStep>(rig, 5100);
    ASSERT_TRUE(d->Initialise(2, 57600, 2, false));
    // The failure is switched on after the start, so Initialise runs with working position reads
    // and the move is the first to meet it.
    rig.Sim().Failing.insert("Get_PosDemand");
    d->Linear(4000, 0, 0, 0, 1, false);
    rig.Pump(50);
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_EQ(rig.Errors[0].Details, "The machine's position could not be read");
    // The count is exact: the driver tries PositionReadTries times, gives up with one error and
    // does not begin again while events are pumped.
    EXPECT_EQ(rig.Sim().CallsOf("Get_PosDemand").size(), size_t(TOlderNextMove::PositionReadTries) * 1);
    EXPECT_EQ(rig.Idles(), 0);
}

TEST(OlderNextMoveTest, Type8RapidMovesAllThreeAxesTogether) {
    MintRig rig;
    auto d = Serial<TControllerNextStep>(rig, 5100);
    ASSERT_TRUE(d->Initialise(2, 57600, 2, false));
    d->Rapid(400, 800, -400, 0, 1, false);
    // The result of PumpUntil is not looked at; the check that follows catches a report that never
    // came.
    rig.PumpUntil([&] { return rig.Idles() == 1; });
    EXPECT_EQ(rig.Idles(), 1);
    EXPECT_NEAR(rig.Model.Position()[1], 800, 0.5);
}

TEST(OlderNextMoveTest, HomeModesAndSpindleOverrideByType) {
    MintRig rig;
    auto pci = StartedPCI(rig);
    pci->Home(0, 0);
    pci->Home(1, 1);
    EXPECT_EQ(rig.Sim().CallsOf("Set_Home"), std::vector<std::string>({"Set_Home(0,2)", "Set_Home(1,0)"}));
    // With false as the last argument the location changes without its event. Type 1 gets 70
    // because it reads the location itself; type 7 below still shows 0 until a write that does
    // raise the event brings 80.
    rig.Model.SetComms(clSpeedOverride, 70, false);
    EXPECT_EQ(pci->GetMSO(), 70) << "type 1 reads comms 6";

    MintRig rig7;
    auto es = Serial<TControllerNextMoveES>(rig7, 5000);
    ASSERT_TRUE(es->Initialise(2, 57600, 2, false));
    rig7.Sim().Calls.clear();
    es->Home(0, 0);
    // An axis argument of 11 still homes axis 1, but with mode 2, where 0 gave mode 0 on axis 0.
    es->Home(11, 1);
    EXPECT_EQ(rig7.Sim().CallsOf("Set_Home"), std::vector<std::string>({"Set_Home(0,0)", "Set_Home(1,2)"}));
    rig7.Model.SetComms(clSpeedOverride, 70, false);
    EXPECT_EQ(es->GetMSO(), 0) << "types 7 and 8 keep the value of event 6";
    rig7.Model.SetComms(clSpeedOverride, 80);
    rig7.PumpUntil([&] { return es->GetMSO() == 80; });
    EXPECT_EQ(es->GetMSO(), 80);
}

TEST(OlderNextMoveTest, PCIShowsOnlyTheStepsItDoes) {
    MintRig rig;
    auto d = StartedPCI(rig);
    EXPECT_EQ(d->SplashSteps,
              std::vector<std::string>({"Initialising controller . . .", "Starting Mint program",
                                        "Enabling Drives", "Finished !"}));
    EXPECT_EQ(d->MintSplash, nullptr);
}

TEST(OlderNextMoveTest, PCIVectorTargetsGoInXYZOrderOntoItsGroupAxes) {
    MintRig rig;
    auto d = StartedPCI(rig);
    d->Linear(400, 800, -1200, 0, 1, false);
    // The call text proves the order of the targets; the positions checked afterwards prove that
    // each one reached its own axis.
    EXPECT_EQ(rig.Sim().CallsOf("VectorA"), std::vector<std::string>({"VectorA(3,400,800,-1200)"}));
    rig.PumpUntil([&] { return rig.Model.Idle(); });
    const auto p = rig.Model.Position();
    EXPECT_NEAR(p[0], 400, 0.5);
    EXPECT_NEAR(p[1], 800, 0.5);
    EXPECT_NEAR(p[2], -1200, 0.5);
}

TEST(OlderNextMoveTest, PCIRefusesArcsOutsideTheXYPlane) {
    MintRig rig;
    auto d = StartedPCI(rig);
    d->Arc(0, 0, 0, 0, 0, 400, 400, 90, false, 18, 1);
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_TRUE(rig.Sim().CallsOf("CircleA").empty());
    // The same driver takes an arc in plane 17 right after refusing plane 18, so a refusal does
    // not block later moves.
    d->Arc(0, 0, 0, 400, 0, 0, 400, 90, false, 17, 2);
    EXPECT_EQ(rig.Sim().CallsOf("CircleA").size(), 1u);
}

TEST(OlderNextMoveTest, PCIBufferWaitEndsOnStopWithAnError) {
    MintRig rig;
    rig.Scenario.BufferSize = 4;
    auto d = StartedPCI(rig);
    // A slow feed and a buffer of 4 make the moves pile up until Linear has to wait for room.
    rig.Model.SetFeed(10);
    vcl::TTimer stop(nullptr);
    stop.SetInterval(100);
    // The loop below never processes events itself, so this timer can fire only from inside the
    // wait in Linear. It switches itself off first, so Stop is called once.
    stop.OnTimer = [&](void*) {
        stop.SetEnabled(false);
        d->Stop();
    };
    int sent = 0;
    while (rig.Errors.empty() && sent < 10) {
        ++sent;
        d->Linear(40000 * sent, 0, 0, 0, sent, true);
    }
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_EQ(rig.Errors[0].Details, "Stopped");
    // At least one move went in without an error before the stop ended a later one.
    EXPECT_GE(sent, 2);
}

} // namespace
