// The run-time driver of the current Mint controllers on the simulated control.
#include "controllers/CommsLocations.h"
#include "controllers/ControllerDrivers.h"
#include "controllers/NextStepModels.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/devices/MintController.h"
#include "support/MintRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using cvtest::MintRig;

namespace {

// The whole recorded text must match, arguments included, so "Set_Suspend(2,1)" is not found when
// the control was called with other arguments. Where the call stands in the list, or how often,
// does not matter.
bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// A type 11 driver started on the simulated control over USB.
std::unique_ptr<TControllerNextStep56xx> Started(MintRig& rig) {
    // The start needs this program file in the rig's folder and a build that type 11 accepts (5404
    // to 5600), so both are set before the driver is made.
    rig.Touch("BigMint3.mex");
    rig.Scenario.Build = 5500;
    auto d = rig.Make<TControllerNextStep56xx>();
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value. The test
    // goes on after a failed start.
    EXPECT_TRUE(d->Initialise(1, 57600, 2, false));
    // Events left over from the start-up are delivered first and then dropped together with the
    // recorded calls. Without this order a late start-up event would be counted by Idles() in the
    // test itself.
    rig.Pump();
    rig.Posted.clear();
    rig.Sim().Calls.clear();
    return d;
}

// Runs until the simulated axes are at rest and the idle events are through.
void Settle(MintRig& rig) {
    // Rest of the axes alone is not enough, because the driver hears of it through an event. The
    // second pump lets that event arrive before a test counts reports.
    rig.PumpUntil([&] { return rig.Model.Idle(); });
    rig.Pump(40);
}

TEST(NextMoveTest, NoControlOnThisComputerMeansNoConnection) {
    MintRig rig;
    // The control goes away before a driver is created. The factory must still hand out a driver
    // for each type, and the missing control shows only as a false result of Initialise.
    peers::SimMintController::Uninstall();
    for (int32_t type : {9, 10, 11, 12}) {
        RegisterNextStepModels();
        auto d = CreateControllerDriver(type);
        ASSERT_NE(d, nullptr) << type;
        EXPECT_FALSE(d->Initialise(1, 57600, 2, false)) << type;
    }
}

TEST(NextMoveTest, RunTimeCasesOnTheSimulatedControl) {
    struct Case {
        const char* Name;
        std::function<void(MintRig&, TNextMove&)> Check;
    };
    // Each entry gets a started driver with no recorded calls or events. Idles() keeps counting
    // through a case, so the expected numbers are running totals and not the reports of the last
    // step.
    const Case cases[] = {
        {"a move to the last position sends nothing and reports at once",
         [](MintRig& rig, TNextMove& d) {
             // This move makes 400 the last position. The calls are cleared afterwards so that its
             // own VectorA does not hide whether the second, equal move sent one.
             d.Linear(400, 0, 0, 0, 1, false);
             Settle(rig);
             EXPECT_EQ(rig.Idles(), 1);
             rig.Sim().Calls.clear();
             d.Linear(400, 0, 0, 0, 2, false);
             rig.Pump();
             EXPECT_TRUE(rig.Sim().CallsOf("VectorA").empty());
             EXPECT_EQ(rig.Idles(), 2);
         }},
        {"in emergency stop a move neither moves nor reports",
         [](MintRig& rig, TNextMove& d) {
             rig.Model.SetEStop(true);
             // EStopFlag is false while the emergency stop is active. The wait is needed because
             // the driver learns of the stop through an event; a move sent earlier could still go
             // out.
             rig.PumpUntil([&] { return !d.EStopFlag; });
             d.Linear(400, 0, 0, 0, 1, false);
             rig.Pump(100);
             EXPECT_TRUE(rig.Sim().CallsOf("VectorA").empty());
             EXPECT_EQ(rig.Idles(), 0);
         }},
        {"turbo with an override above 0 reports at once",
         [](MintRig& rig, TNextMove& d) {
             // With turbo on and an override above 0 the driver buffers, so the report comes while
             // the axes still move. The distance of 4000 is long enough for the model to be busy
             // after one short pump.
             d.TurboOn(true);
             d.SetMFO(80);
             d.Linear(4000, 0, 0, 0, 1, true);
             EXPECT_TRUE(d.Buffering);
             rig.Pump(1);
             EXPECT_EQ(rig.Idles(), 1);
             EXPECT_FALSE(rig.Model.Idle());
         }},
        {"turbo with an override of 0 waits for the axis-idle event",
         [](MintRig& rig, TNextMove& d) {
             d.TurboOn(true);
             // The override of 0 keeps Buffering false although turbo is on and the move asks for
             // it, so the report has to wait until the axis is at rest.
             d.SetMFO(0);
             d.Linear(400, 0, 0, 0, 1, true);
             EXPECT_FALSE(d.Buffering);
             rig.Pump(1);
             EXPECT_EQ(rig.Idles(), 0);
             Settle(rig);
             EXPECT_EQ(rig.Idles(), 1);
         }},
        {"turbo off after buffered moves reports at the next axis-idle event",
         [](MintRig& rig, TNextMove& d) {
             d.TurboOn(true);
             d.SetMFO(100);
             d.Linear(400, 0, 0, 0, 1, true);
             // Both buffered moves report at once, which gives 2. Turning turbo off ends
             // buffering, and the axis-idle event after the last move adds the third report, with
             // no move of its own.
             d.Linear(800, 0, 0, 0, 2, true);
             rig.Pump(1);
             EXPECT_EQ(rig.Idles(), 2);
             d.TurboOn(false);
             EXPECT_FALSE(d.Buffering);
             Settle(rig);
             EXPECT_EQ(rig.Idles(), 3);
         }},
        {"MoveRel 0 reports at once, any other offset at the axis-idle event",
         [](MintRig& rig, TNextMove& d) {
             // An offset of 0 moves nothing, so no axis-idle event would follow and the driver has
             // to report by itself. The 400 on axis 1 must still stand at one report after the
             // short pump.
             d.MoveRel(0, 0);
             rig.Pump(1);
             EXPECT_EQ(rig.Idles(), 1);
             d.MoveRel(1, 400);
             rig.Pump(1);
             EXPECT_EQ(rig.Idles(), 1);
             Settle(rig);
             EXPECT_EQ(rig.Idles(), 2);
             EXPECT_NEAR(rig.Model.Position()[1], 400, 0.5);
         }},
        {"while buffering the position is the last commanded one",
         [](MintRig& rig, TNextMove& d) {
             d.TurboOn(true);
             d.SetMFO(100);
             d.Linear(4000, 800, -400, 0, 1, true);
             rig.Sim().Calls.clear();
             // The 7 makes sure that the 0 expected in iv was written by GetPos and was not there
             // before.
             int32_t x = 0, y = 0, z = 0, iv = 7;
             // False comes back here with a good position, and also in the test of the lost link,
             // so the result alone does not tell a caller that the read failed.
             EXPECT_FALSE(d.GetPos(x, y, z, iv));
             EXPECT_EQ(std::vector<int32_t>({x, y, z, iv}), std::vector<int32_t>({4000, 800, -400, 0}));
             EXPECT_TRUE(rig.Sim().CallsOf("Get_PosDemand").empty());
         }},
        {"feed 0 suspends, 500 resumes and reports, 9999999 changes nothing",
         [](MintRig& rig, TNextMove& d) {
             // The guard is marked closed so that the feed of 500 goes out unchanged; with it open
             // the feed can be held lower, as the next case shows.
             d.SafeFlag = true;
             d.SetFeed(0);
             EXPECT_TRUE(d.Suspended);
             EXPECT_TRUE(Has(rig.Sim().Calls, "Set_Suspend(2,1)"));
             d.SetFeed(500);
             EXPECT_FALSE(d.Suspended);
             EXPECT_TRUE(Has(rig.Sim().Calls, "Set_Suspend(0,0)"));
             EXPECT_TRUE(Has(rig.Sim().Calls, "Set_Feedrate(1,500)"));
             rig.Pump(1);
             EXPECT_EQ(rig.Idles(), 1);
             rig.Sim().Calls.clear();
             // This value is neither sent nor stored: the control sees no call and currentFeed
             // keeps the 500 set before.
             d.SetFeed(9999999);
             EXPECT_TRUE(rig.Sim().Calls.empty());
             EXPECT_EQ(d.currentFeed, 500);
         }},
        {"with the guard open a running feed is held at 200 mm/min",
         [](MintRig& rig, TNextMove& d) {
             d.SafeFlag = false;
             // The feed is put in directly, so the driver takes it as running without a call to
             // the control. At 400 counts per mm, 200 mm/min is 80000 counts a minute, or 1333 a
             // second, which is the number sent instead of 600.
             d.currentFeed = 300;
             d.SetFeed(600);
             EXPECT_TRUE(Has(rig.Sim().Calls, "Set_Feedrate(0,1333)"));
         }},
        {"location 0 reads 9e9 without asking the control",
         [](MintRig& rig, TNextMove& d) {
             // ReadComms gives the same 9e9 when a read fails, so a caller sees no difference
             // between location 0 and a failed read.
             EXPECT_EQ(d.ReadComms(0), 9e9);
             EXPECT_TRUE(rig.Sim().Calls.empty());
         }},
        {"a command location is followed by its number in location 1, others are not",
         [](MintRig& rig, TNextMove& d) {
             // The value is written before the command's number goes to location 1, so the 45 is
             // in place when the number arrives. Comparing the full list also proves that location
             // 4 is followed by nothing.
             d.WriteComms(18, 45);
             d.WriteComms(4, 1200);
             EXPECT_EQ(
                 rig.Sim().CallsOf("Set_Comms"),
                 std::vector<std::string>({"Set_Comms(18,45)", "Set_Comms(1,18)", "Set_Comms(4,1200)"}));
         }},
        {"controller events 6, 19, 33, 37 and 80 set the driver's state",
         [](MintRig& rig, TNextMove& d) {
             rig.Model.SetComms(6, 90);
             rig.Model.SetGuardClosed(true);
             rig.Model.SetStatusBits(5);
             rig.Model.SetComms(80, -1234);
             // The emergency stop is raised last and is the one waited for. The checks below rely
             // on the earlier events having been handled by the time its flag drops.
             rig.Model.SetEStop(true);
             rig.PumpUntil([&] { return !d.EStopFlag; });
             EXPECT_EQ(d.GetMSO(), 90);
             EXPECT_TRUE(d.SafeFlag);
             EXPECT_EQ(d.MachineProblem, 5);
             EXPECT_EQ(d.ProbePos(), -1234);
             EXPECT_TRUE(d.GetStopFlag());
             rig.Model.SetEStop(false);
             rig.PumpUntil([&] { return d.EStopFlag; });
             rig.Sim().Calls.clear();
             // Between clearing the calls and the check below only GetStopFlag runs, so this query
             // itself enables the drives after an emergency stop. It must be called for that to
             // happen.
             EXPECT_FALSE(d.GetStopFlag());
             EXPECT_TRUE(Has(rig.Sim().Calls, "Set_DriveEnable(0,1)")) << "leaving e-stop enables the drives";
         }},
        {"event 60 writes the capture file, acknowledges and tells the scanner",
         [](MintRig& rig, TNextMove& d) {
             const std::string base = (rig.Folder / "scan").string();
             d.SetupCapture(base, 0, 400, 1, 800);
             EXPECT_EQ(rig.Model.Comms(62), 400);
             int32_t read = 0;
             // The handler is set before the trigger, since the wait below ends only when it
             // stores a count other than 0. The count is also put into the file name: 3 gives
             // "scan3.txt".
             d.OnReadScans() = [&](void*, int32_t n) { read = n; };
             rig.Model.TriggerCapture(3);
             rig.PumpUntil([&] { return read != 0; });
             EXPECT_EQ(read, 3);
             EXPECT_TRUE(std::filesystem::exists(base + "3.txt"));
             EXPECT_EQ(rig.Model.Comms(65), 1);
         }},
        {"event 70 switches the limit set and tells the link",
         [](MintRig& rig, TNextMove& d) {
             int changed = 0;
             d.fATCChanged = [&](void*) { ++changed; };
             rig.Data.SetSecondLimits(true);
             // The second limits are switched on beforehand, so the X travel of 500 shows that
             // removing the TC brings back the first set.
             rig.Model.SetTCRemoved(true);
             rig.PumpUntil([&] { return changed > 0; });
             EXPECT_TRUE(d.TCRemoved());
             EXPECT_EQ(rig.Data.Machine_Capability.Travel_X_pos, 500) << "the first set";
         }},
        {"home of axis 13 homes axis 3 and a rotary position of -100 becomes 28700",
         [](MintRig& rig, TNextMove& d) {
             d.FFourthAxis = true;
             // The arrays are built after the fourth axis is switched on, so that they can take it
             // in.
             d.BuildAxisArrays();
             d.RotaryWrap = 28800;
             rig.Model.SetPosition({0, 0, 0, -100});
             // A negative position is lifted by one turn: -100 + 28800 = 28700. The result is also
             // written back, so that driver and control agree.
             d.ResetCurrentRotaryPos();
             EXPECT_EQ(d.CurrentRotaryPos, 28700);
             EXPECT_EQ(rig.Model.Position()[3], 28700);
             d.Home(13, 1);
             EXPECT_TRUE(Has(rig.Sim().Calls, "Set_Home(3,1)"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new rig and driver for each case keep flags, feeds and counted reports from leaking
        // into the next one.
        MintRig rig;
        auto d = Started(rig);
        c.Check(rig, *d);
    }
}

TEST(NextMoveTest, AFullMoveBufferMakesTheMoveWaitAndThenGoOut) {
    MintRig rig;
    // The size has to be set before the start, because the driver reads it from the control during
    // start-up.
    rig.Scenario.BufferSize = 2;
    auto d = Started(rig);
    d->TurboOn(true);
    d->SetMFO(100);
    rig.Model.SetFeed(40000);
    // Linear itself waits when the two places are taken and returns once its move is out, so all
    // eight calls are recorded when the loop ends. The high feed keeps these waits short.
    for (int i = 1; i <= 8; ++i)
        d->Linear(400 * i, 0, 0, 0, i, true);
    EXPECT_EQ(rig.Sim().CallsOf("VectorA").size(), 8u);
    EXPECT_TRUE(rig.Errors.empty());
    rig.Pump(1);
    EXPECT_EQ(rig.Idles(), 8);
    Settle(rig);
    EXPECT_NEAR(rig.Model.Position()[0], 3200, 0.5) << "every move was made";
}

TEST(NextMoveTest, AWaitForBufferSpaceEndsOnStopAndEStopWithAnError) {
    for (bool estop : {false, true}) {
        MintRig rig;
        rig.Scenario.BufferSize = 1;
        auto d = Started(rig);
        d->TurboOn(true);
        d->SetMFO(100);
        // At this feed a move of 40000 does not end during the test, so no place in the buffer
        // comes free and only the timer can end the wait.
        rig.Model.SetFeed(10);
        // The timer fires while Linear waits, which works only because that wait keeps handling
        // messages. It is declared after the driver and so is destroyed before it.
        vcl::TTimer ender(nullptr);
        ender.SetInterval(100);
        ender.OnTimer = [&](void*) {
            ender.SetEnabled(false);
            if (estop)
                d->EStopFlag = false; // as controller event 37 sets it
            else
                d->Stop();
        };
        int sent = 0;
        // The target grows with each pass, as a move to the last position would send nothing. The
        // limit of 10 ends the loop if no error ever comes.
        while (rig.Errors.empty() && sent < 10) {
            ++sent;
            d->Linear(40000 * sent, 0, 0, 0, sent, true);
        }
        ASSERT_EQ(rig.Errors.size(), 1u) << estop;
        EXPECT_EQ(rig.Errors[0].Details, estop ? "Emergency stop" : "Stopped");
        EXPECT_GT(sent, 1);
        rig.Pump(1);
        // A stop itself is reported once the axes are at rest; under an emergency stop nothing is.
        if (estop) {
            EXPECT_EQ(rig.Idles(), sent - 1) << "the move that waited is not reported";
        }
    }
}

TEST(NextMoveTest, ARefusedMoveIsReportedAndNeverFinished) {
    MintRig rig;
    auto d = Started(rig);
    rig.Sim().Failing.insert("VectorA");
    d->Linear(400, 0, 0, 0, 1, false);
    // The wait gives a wrong report the time to show up before the count is checked.
    Settle(rig);
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_EQ(rig.Errors[0].What, "Move Error");
    EXPECT_EQ(rig.Idles(), 0);
    EXPECT_FALSE(d->MoveJustSent);
}

TEST(NextMoveTest, AFailedReadIsALostLinkPostedOnce) {
    MintRig rig;
    auto d = Started(rig);
    // Three reads fail below, in two different calls, yet the loss is posted once. MajorError then
    // keeps later commands from reaching the control.
    rig.Sim().Failing.insert("Get_PosDemand");
    rig.Sim().Failing.insert("Get_Comms");
    int32_t x, y, z, iv;
    EXPECT_FALSE(d->GetPos(x, y, z, iv));
    EXPECT_EQ(d->ReadComms(7), 9e9);
    EXPECT_FALSE(d->GetPos(x, y, z, iv));
    rig.Pump();
    EXPECT_TRUE(d->MajorError);
    EXPECT_EQ(rig.Losses(), 1);
    rig.Sim().Calls.clear();
    d->DriveEnable(true);
    d->SetNumberOfAxes();
    EXPECT_TRUE(rig.Sim().Calls.empty()) << "nothing after a major error";
}

TEST(NextMoveTest, ZHomeStartsTheLoadedMove) {
    MintRig rig;
    auto d = Started(rig);
    // Z first goes to -800, so that the way home has a length. Ending near 0 proves that the
    // loaded move was really started by DoGo.
    d->Linear(0, 0, -800, 0, 1, false);
    Settle(rig);
    d->SendZHome();
    EXPECT_EQ(rig.Sim().CallsOf("DoGo").back(), "DoGo(1,2)");
    Settle(rig);
    EXPECT_NEAR(rig.Model.Position()[2], 0, 0.5);
}

TEST(NextMoveTest, ArcsGoAboutTheirPlaneAndOtherPlanesAreRefused) {
    MintRig rig;
    auto d = Started(rig);
    // Plane 17 turns about axes 0 and 1 and plane 19 about axes 1 and 2. The centre goes out as
    // the two values of that plane, and the direction flag false makes the angle negative, so 90
    // becomes -90.
    d->Arc(0, 0, 0, 400, 0, 0, 400, 90, false, 17, 1);
    EXPECT_EQ(rig.Sim().CallsOf("CircleA"), std::vector<std::string>({"CircleA(0,1,400,0,-90)"}));
    d->Arc(0, 0, 0, 0, 0, 400, 400, 45, false, 19, 2);
    EXPECT_EQ(rig.Sim().CallsOf("CircleA").back(), "CircleA(1,2,0,400,-45)");
    // Plane 20 gives one error and no third CircleA, so nothing moves.
    d->Arc(0, 0, 0, 0, 0, 0, 400, 45, false, 20, 3);
    ASSERT_EQ(rig.Errors.size(), 1u);
    EXPECT_EQ(rig.Sim().CallsOf("CircleA").size(), 2u);
}

} // namespace
