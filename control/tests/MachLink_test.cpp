// The real-machine link on the real control core, driving the simulated controller through ModelDriver.
#include "controllers/BasicController.h"
#include "controllers/tests/support/ModelDriver.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "platform/app/Application.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "support/RealMachineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

using cvtest::ModelDriver;
using cvtest::RealMachineRig;
using ErrorLog = cvtest::LinkErrorLog;

namespace {

// Searches what the link sent, not what the controller finished, so a code counts even while the
// controller is still working on it. The log covers the rig's whole life, and an earlier write of
// the same code counts too.
bool WroteMCode(const ModelDriver& d, int m) {
    return std::find(d.Writes.begin(), d.Writes.end(), std::pair<int, double>(clMCode, m)) != d.Writes.end();
}

// ---- Connection ---------------------------------------------------------------------------------------

TEST(MachLinkConnection, UnknownTypesUseTheOldestSerialDriverRow) {
    for (int32_t type : {13, 50}) {
        RealMachineRig rig("MODEL MILL", type, 5, TControllerFamily::MintSerial);
        ASSERT_TRUE(rig.Connect()) << type;
        EXPECT_EQ(rig.Link()->ControlType(), type);
        // A new type offered from outside must not replace the configured one. With 50 a change
        // would show as 13, in memory or in the file.
        rig.Link()->SetNewControl(13);
        EXPECT_EQ(rig.Core->MachData->Communications.ControlType, type);
        EXPECT_EQ(rig.FileValue("Communications", "Control Type"), std::to_string(type));
        EXPECT_FALSE(rig.Driver()->ShowDebugAsked) << "the serial drivers get no debug window";
    }
}

TEST(MachLinkConnection, FallBackWritesOnlyTheTypeThatConnected) {
    // DriverRow is the type whose driver answers, -1 for none. Starting at 7 with row 9 answering
    // must leave 9 in the file, starting at 11 with row 7 must leave 7, and a search that finds
    // nothing must leave the start value.
    const struct {
        int32_t Start, DriverRow;
        bool Connects;
        int32_t Expected;
    } cases[] = {
        {7, -1, false, 7}, {9, -1, false, 9}, {12, -1, false, 12}, {7, 9, true, 9}, {11, 7, true, 7}};
    for (const auto& c : cases) {
        RealMachineRig rig("MODEL MILL", c.Start, c.DriverRow);
        cvtest::ScriptedDialogs dialogs;
        // The box is expected just for the failing cases; in the others the script stays empty, so
        // a connection that works must not show it.
        if (!c.Connects) dialogs.Message("Machine Connection Problem");
        EXPECT_EQ(rig.Connect(), c.Connects) << c.Start;
        EXPECT_EQ(rig.Core->TheMachine != nullptr, c.Connects) << "a failed connection leaves no link";
        EXPECT_EQ(rig.FileValue("Communications", "Control Type"), std::to_string(c.Expected)) << c.Start;
        // Memory is checked as well as the file, since a type tried on the way could stay behind
        // in either.
        EXPECT_EQ(rig.Core->MachData->Communications.ControlType, c.Expected) << c.Start;
        if (!c.Connects) {
            EXPECT_TRUE(dialogs.WasShown("ethernet cable")) << "the program is CUTVANE6";
        }
    }
}

TEST(MachLinkConnection, MintDebugInAnyCaseOpensTheDebugScreenOfTheMintControls) {
    // One type from each side: 8 is a Mint control and opens the screen, 0 belongs to another
    // family and must ignore the same setting.
    for (int32_t type : {8, 0}) {
        RealMachineRig rig("MODEL MILL", type, type, FamilyOfControlType(type));
        NetUtil->MainIni->WriteString("Default Settings", "MintDebug", "tRuE");
        ASSERT_TRUE(rig.Connect());
        EXPECT_EQ(rig.Driver()->ShowDebugAsked, type == 8) << type;
        EXPECT_EQ(rig.Driver()->ShowDebug(), type == 8) << type;
    }
}

TEST(MachLinkConnection, SettingsCopiedToTheDriverFollowTheControllersMultiplier) {
    RealMachineRig rig;
    // Doubles the counts per millimetre to 800, so each value that is copied without the factor
    // comes out at half.
    rig.Model.SetCountsMultiplier(2);
    rig.Model.SetIdentity(Router4100, "AB1234/567");
    cvtest::ScriptedDialogs dialogs;
    // The controller names itself a Router 4100 while the machine file is for another machine. The
    // connection warns of this and still goes on.
    dialogs.Message("Machine mis-match error");
    ASSERT_TRUE(rig.Connect());
    const TBasicController& d = *rig.Link()->controller;
    EXPECT_EQ(rig.Core->MachData->Feed.MMPerStepMul, 2);
    // 2500 mm/min * 800 counts / 60 gives 33333.3 counts per second; the home feed of 1000 gives
    // 13333.3.
    EXPECT_DOUBLE_EQ(d.MaxFeedRateX, 2500.0 * 400 * 2 / 60);
    EXPECT_DOUBLE_EQ(d.HomeFeedRate, 1000.0 * 400 * 2 / 60);
    // 0.05 * 400 * 2 = 40 counts.
    EXPECT_EQ(d.shortestMove, 40); // 0.05 mm
    EXPECT_EQ(d.shortestTime, 20);
    EXPECT_EQ(rig.Link()->MachSNO, "AB1234/567");
    EXPECT_EQ(NetUtil->MainIni->ReadString("Default Settings", "Active Machine Serial Number", ""),
              "AB1234/567");
    std::string about;
    rig.Link()->About(about);
    EXPECT_EQ(about, "MINT Version Simulated controller 1.0\rNextmove Machine name: Router 4100\r"
                     "Machine Serial No: AB1234/567");
    // The set-up locations went to the controller.
    for (int location : {clFeedKnob, clSpeedKnob, clATCFitted, clRemoteControl, clRemoteVice})
        EXPECT_TRUE(std::any_of(rig.Driver()->Writes.begin(), rig.Driver()->Writes.end(), [&](auto w) {
            return w.first == location;
        })) << location;
}

TEST(MachLinkConnection, SerialNumberWithALineBreakStaysOneIniLine) {
    RealMachineRig rig;
    ASSERT_TRUE(rig.Connect());
    // A raw line break would end the entry in the ini file and turn the rest of the number into a
    // line of its own.
    rig.Link()->MachSNO = "AB12\r34/56";
    rig.Link()->SaveSerialNumber();
    const std::string value =
        NetUtil->MainIni->ReadString("Default Settings", "Active Machine Serial Number", "");
    EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos) << value;
    // The part behind the break has to survive, so cutting the number at the break would fail
    // here.
    EXPECT_NE(value.find("34/56"), std::string::npos) << value;
}

TEST(MachLinkConnection, NewComPortReachesMemoryAndEventEvenWhenTheFileIsReadOnly) {
    RealMachineRig rig;
    ASSERT_TRUE(rig.Connect());
    int reported = 0;
    rig.Link()->OnFoundNewComPort() = [&](void*, int32_t port) { reported = port; };
    // With the file read-only the save cannot reach the disk. The event and the value in memory
    // must not depend on it, or the running program would go on with the old port.
    std::filesystem::permissions(rig.MachineFile(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    rig.Link()->SaveNewComPort(4);
    EXPECT_EQ(reported, 4);
    EXPECT_EQ(rig.Core->MachData->Communications.Com_Port, 4);
    EXPECT_EQ(rig.FileValue("Communications", "Com Port"), "1");
    std::filesystem::permissions(rig.MachineFile(), std::filesystem::perms::owner_all);
    // The same call with a writable file shows that the "1" above was due to the permissions.
    rig.Link()->SaveNewComPort(3);
    EXPECT_EQ(rig.FileValue("Communications", "Com Port"), "3");
}

TEST(MachLinkConnection, ToolChangerOfTheRoutersRewritesToolRackAndWarnsOnce) {
    // Input is the changer's fitted signal at the controller. Just "ROUTER 4100 ATC" and "ROUTER
    // 7700 PRO" follow it, and of these the first is the push-in kind; the other two machines
    // ignore a signal that is on.
    const struct {
        const char* Machine;
        int32_t Type;
        bool Input;
        bool Rack, PushIn;
    } cases[] = {
        {"ROUTER 4100 ATC", 9, true, true, true},   {"ROUTER 4100 ATC", 9, false, false, false},
        {"ROUTER 7700 PRO", 11, true, true, false}, {"ROUTER 7700 PRO", 11, false, false, false},
        {"ROUTER 4100", 7, true, false, false},     {"MODEL MILL", 9, true, false, false},
    };
    for (const auto& c : cases) {
        RealMachineRig rig(c.Machine, c.Type, c.Type);
        rig.Model.SetATCFitted(c.Input);
        cvtest::ScriptedDialogs dialogs;
        // The warning belongs to a Tool Rack that turns from FALSE to TRUE. With the signal off
        // nothing changes, and a box would find no answer.
        if (c.Rack) dialogs.Message("after FITTING the Auto Tool Changer (ATC)");
        ASSERT_TRUE(rig.Connect()) << c.Machine;
        TMachLink& link = *rig.Link();
        EXPECT_EQ(rig.Core->MachData->Tool_Change.ToolRack, c.Rack) << c.Machine << c.Input;
        EXPECT_EQ(link.R77004100WithPushInATC, c.PushIn) << c.Machine;
        EXPECT_EQ(link.ATCChangedStatus, c.Rack) << c.Machine;
        EXPECT_EQ(rig.FileValue("Tool Change", "Tool Rack"), c.Rack ? "TRUE" : "FALSE") << c.Machine;
        // The enabled state of M code 24 is checked on types 9 and 11, where it follows the signal
        // on the routers and stays off on the mill.
        if (c.Type == 9 || c.Type == 11) {
            EXPECT_EQ(rig.Core->MachData->MCodes[24].enabled,
                      c.Input && std::string(c.Machine) != "MODEL MILL");
        }
        // The link has already taken over the signal, and the one scripted answer is used up, so a
        // second warning would not go unnoticed.
        link.Check4100Atc(); // no change this time: no warning
    }
}

// ---- Blocks ---------------------------------------------------------------------------------------------

class MachLinkBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        // Inside the travel: a machine standing on its plus ends reads as on its limits.
        rig.Model.SetPosition({-4000, 4000, -4000, 0});
        ASSERT_TRUE(rig.Connect());
        rig.MakeReady();
        link = rig.Link();
        driver = rig.Driver();
        errors.Attach(*link);
        // The block-done reports are counted here instead of fetching the core's next block.
        link->PostNextBlockNoMessage = [this] { ++posted; };
        link->SetCycleState(csRunning);
    }
    // A test that ends early on a failed assertion may leave Escape held down, which would cut
    // short the waits of the tests after it.
    void TearDown() override { vcl::SetEscapePressed(false); }

    // A block in program co-ordinates, as the pipeline hands it on.
    static TCNC_data Block(int32_t G, double X, double Y, double Z, double F = NotGivenReal,
                           bool Contour = false) {
        TCNC_data b;
        b.G = G;
        b.X = X;
        b.Y = Y;
        b.Z = Z;
        // Left out, F says that the block has no feed word; the rapid in the feed test relies on
        // that.
        b.F = F;
        // Decides when the block is reported: with it set, as soon as the controller can queue
        // another move; without it, once the machine stands still.
        b.Contour = Contour;
        b.Plane = 17;
        return b;
    }

    RealMachineRig rig;
    TMachLink* link = nullptr;
    ModelDriver* driver = nullptr;
    ErrorLog errors;
    int posted = 0;
};

TEST_F(MachLinkBlocks, ContourBlockIsReportedOnPendingOthersOnIdle) {
    link->Do_It(Block(1, -10, -10, -1, 60, true));
    ASSERT_TRUE(rig.RunUntil([&] { return posted == 1; }));
    EXPECT_FALSE(rig.Model.Idle()) << "handed on while the move still runs";
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Model.Idle(); }));
    // The condition does not come true, so this runs out its time and gives a second report the
    // chance to arrive.
    rig.RunUntil([] { return false; }, 50);
    EXPECT_EQ(posted, 1) << "the idle report after a contour block posts nothing more";

    link->Do_It(Block(1, -20, -10, -1, 60, false));
    // An empty queue with the machine still moving is the moment at which a contour block would
    // have been reported. This one must still be waiting.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Model.Queued() == 0 && !rig.Model.Idle(); }));
    rig.RunUntil([] { return false; }, 20);
    EXPECT_EQ(posted, 1) << "a block that may not contour waits for idle";
    ASSERT_TRUE(rig.RunUntil([&] { return posted == 2; }));
    EXPECT_TRUE(rig.Model.Idle());
}

TEST_F(MachLinkBlocks, FeedIsSentOncePerChangeAndAlwaysForRapids) {
    // Returns the feeds sent for this one block. It waits for idle so that no feed of the block
    // before slips into the next result.
    auto feedsOf = [&](const TCNC_data& b) {
        const size_t before = driver->Feeds.size();
        link->Do_It(b);
        rig.RunUntil([&] { return rig.Model.Idle(); });
        return std::vector<int32_t>(driver->Feeds.begin() + static_cast<long>(before), driver->Feeds.end());
    };
    // 300 mm/min * 400 / 60 = 2000 counts per second.
    EXPECT_EQ(feedsOf(Block(1, -5, -5, -1, 300)), std::vector<int32_t>{2000});
    EXPECT_TRUE(feedsOf(Block(1, -10, -5, -1, 300)).empty()) << "same F: nothing sent";
    EXPECT_EQ(feedsOf(Block(0, -10, -10, -1)), (std::vector<int32_t>{10000, 10000})) << "rapid feed, always";
    // The rapid has replaced the feed at the controller, so the 300 counts as a change again
    // although it is the last F programmed. Without the new feed this cut would run at rapid
    // speed.
    EXPECT_EQ(feedsOf(Block(1, -5, -10, -1, 300)), std::vector<int32_t>{2000})
        << "sent again after the rapid";
}

TEST_F(MachLinkBlocks, ArcsTooSmallAreSkippedAndNearZeroAnglesAreFullCircles) {
    // An angle this close to zero is what a full circle looks like when its start and end points
    // coincide, so 360 degrees go out.
    link->DoArc(0, 0, 0, 400, 0, 0, 400, 0.00005L, 17, 7);
    ASSERT_EQ(driver->ArcAngles.size(), 1u);
    EXPECT_EQ(driver->ArcAngles[0], 360.0);
    EXPECT_EQ(posted, 0);
    // Radius 1 over 10 degrees gives 1 * 10 * pi / 180 = 0.17 count. No move is sent, so no
    // completion would come to ask for the next block; the link has to post it itself or the
    // program would stand still.
    link->DoArc(1, 0, 0, 1, 0, 0, 1, 10.0L, 17, 8);
    EXPECT_EQ(driver->ArcAngles.size(), 1u) << "about 0.17 count long: not sent";
    EXPECT_EQ(posted, 1) << "the next block follows at once";
    EXPECT_FALSE(link->AutoMoveSent);
}

TEST_F(MachLinkBlocks, ReferenceReturnHomesZThenRapidsHome) {
    rig.Model.SetPosition({-4000, -4000, -4000, 0});
    // One given co-ordinate is enough to turn the return into a block without motion, and it is
    // then reported as done at once.
    link->DoReference(400, NotGivenCount, NotGivenCount, 0);
    EXPECT_EQ(posted, 1) << "with co-ordinates nothing moves";
    EXPECT_TRUE(driver->Moves.empty());
    link->DoReference(NotGivenCount, NotGivenCount, NotGivenCount, 0);
    // Homing Z does not appear among the moves, so the one entry is the rapid that follows it. Z
    // has to be up first, because that rapid moves the other axes.
    ASSERT_EQ(driver->Moves.size(), 1u);
    EXPECT_EQ(rig.Model.Position()[2], 0) << "Z went home first";
    EXPECT_EQ(driver->Moves[0].Target, (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(driver->Moves[0].Rapid);
    EXPECT_EQ(driver->Moves[0].MoveID, 0);
    ASSERT_TRUE(rig.RunUntil([&] { return posted == 2; })) << "its completion posts the next block";
}

TEST_F(MachLinkBlocks, MCodeHandshakeThroughLocationOne) {
    // DoMCode takes the code by reference and sets it to "not given" when it has dealt with it, so
    // the variable is filled again before each call.
    int32_t m = 8;
    link->DoMCode(m);
    EXPECT_EQ(m, NotGivenWord);
    EXPECT_TRUE(errors.Strings.empty());
    EXPECT_EQ(rig.Model.MCodesDone(), std::vector<int>{8});
    EXPECT_TRUE(WroteMCode(*driver, 8));
    // The controller clears location 1 when it is done, and this is what the link waits for.
    EXPECT_EQ(rig.Model.Comms(clCommand), 0);

    // Far slower than its time-out, so that the time-out is seen first however late the link looks.
    rig.Model.SetMCodeLatency(8, 20000);
    m = 8;
    link->DoMCode(m);
    ASSERT_EQ(errors.Strings.size(), 1u);
    EXPECT_EQ(errors.Strings[0], "Mcode error");
    EXPECT_EQ(errors.Messages[0], "\"M8\" operation Timed Out");

    // No time-out: ended by Escape.
    rig.RunUntil([&] { return rig.Model.Comms(clCommand) == 0; });
    rig.Model.SetMCodeLatency(7, 1000000);
    vcl::TTimer escape;
    escape.SetInterval(300);
    escape.OnTimer = [&](void*) {
        escape.SetEnabled(false);
        // Here the key stays down until the test releases it, so the wait sees it however late it
        // looks.
        vcl::SetEscapePressed(true);
    };
    m = 7;
    link->DoMCode(m);
    ASSERT_EQ(errors.Strings.size(), 2u);
    // An escaped wait is reported in the words of a time-out; a wait ended by Stop is not, as the
    // next test shows.
    EXPECT_EQ(errors.Messages[1], "\"M7\" operation Timed Out");
    vcl::SetEscapePressed(false);
}

TEST_F(MachLinkBlocks, AnMCodeWaitEndedByAStopIsNoTimeOut) {
    // The spindle stop, and a code whose wait has no time-out, each stopped while the controller
    // still works on it.
    for (int32_t code : {5, 7}) {
        SCOPED_TRACE(code);
        // Far longer than the test runs, so the code cannot finish by itself and Stop is what ends
        // the wait.
        rig.Model.SetMCodeLatency(code, 1000000);
        vcl::TTimer stop;
        stop.SetInterval(300);
        stop.OnTimer = [&](void*) {
            stop.SetEnabled(false);
            link->Stop();
        };
        stop.SetEnabled(true);
        int32_t m = code;
        link->DoMCode(m);
        EXPECT_EQ(m, NotGivenWord);
        EXPECT_TRUE(WroteMCode(*driver, code));
        EXPECT_TRUE(rig.Model.MCodesDone().empty()) << "the wait ended before the controller was done";
        // The operator who pressed Stop knows why the code did not finish, and an error box would
        // only be in the way.
        EXPECT_TRUE(errors.Messages.empty()) << errors.Messages.front();
        EXPECT_EQ(rig.Model.Comms(clCommand), 0) << "Stop clears location 1";
    }
}

TEST_F(MachLinkBlocks, UnderEmergencyStopOnlyTheSpindleStopGoesOut) {
    rig.Model.SetEStop(true);
    EXPECT_TRUE(link->EStop());
    int32_t m = 8;
    link->DoMCode(m);
    EXPECT_FALSE(WroteMCode(*driver, 8));
    m = 205; // the core's disconnect
    // 205 is no code for the controller: it goes out as the spindle stop 5, which is let through
    // so that a disconnect can still stop the spindle.
    link->DoMCode(m);
    EXPECT_TRUE(WroteMCode(*driver, 5));
    // The core's own stop on the emergency stop may send a spindle stop too, depending on when its
    // status poll sees the stop; nothing but spindle stops reach the controller.
    const std::vector<int> done = rig.Model.MCodesDone();
    ASSERT_FALSE(done.empty());
    for (int code : done)
        EXPECT_EQ(code, 5);
    // Moves are dropped in the same state, before they reach the driver.
    link->DoLinear(100, 100, 0, 0, 3);
    EXPECT_TRUE(driver->Moves.empty());
}

TEST_F(MachLinkBlocks, ManualSpindlePromptsAndTheirCancel) {
    rig.Core->MachData->Spindle.Manual = true;
    cvtest::ScriptedDialogs dialogs;
    // One answer for each call below, in their order: the start is confirmed, the stop and the
    // speed change are refused.
    dialogs.Message("START the spindle manually - M3", vcl::mrOk)
        .Message("STOP the spindle manually - M5", vcl::mrCancel)
        .Message("Change manual spindle speed to S1000", vcl::mrCancel);
    int32_t m = 3;
    link->DoMCode(m);
    // Confirming the prompt does not replace the code; M3 still goes to the controller.
    EXPECT_TRUE(WroteMCode(*driver, 3));
    m = 5;
    link->DoMCode(m);
    EXPECT_FALSE(WroteMCode(*driver, 5));
    TControl_data s;
    s.S = 1000;
    link->DoSCode(s);
    // The confirmed M3 has reported nothing, so index 0 is the stop and index 1 the speed.
    ASSERT_EQ(errors.Details.size(), 2u);
    EXPECT_EQ(errors.Strings[0], "Spindle Error");
    EXPECT_EQ(errors.Details[0], "Manual spindle stop cancelled by user");
    EXPECT_EQ(errors.Strings[1], "S Code Error");
    EXPECT_EQ(errors.Details[1], "Manual spindle speed change cancelled by user");
}

TEST_F(MachLinkBlocks, HomeCodesPickTheAxes) {
    // 3 stands for X and Y together and is split into two calls, axis 0 before axis 1. 4 homes
    // nothing, so the count stays at 2, and 13 is handed to the driver as it is.
    link->Home(3);
    EXPECT_EQ(driver->Homes, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {1, 2}}));
    link->Home(4);
    EXPECT_EQ(driver->Homes.size(), 2u);
    link->Home(13);
    EXPECT_EQ(driver->Homes.back(), (std::pair<int32_t, int32_t>{13, 2}));
}

TEST_F(MachLinkBlocks, WaitsEndOnStopWithoutPostingTheBlock) {
    // Slow enough for the move to be still running when Stop comes after 200 ms; otherwise the
    // dwell would find nothing to wait for.
    rig.Model.SetFeed(10);
    link->DoLinear(4000, 0, 0, 0, 5);
    vcl::TTimer stop;
    stop.SetInterval(200);
    stop.OnTimer = [&](void*) {
        stop.SetEnabled(false);
        link->Stop();
    };
    // A dwell begins after the move before it has ended, so this call blocks in that wait until
    // the timer stops it.
    link->DoDwell();
    ASSERT_EQ(errors.Strings.size(), 1u);
    EXPECT_EQ(errors.Strings[0], "Dwell Error");
    EXPECT_EQ(errors.Details[0], "Stopped");
    EXPECT_EQ(rig.Model.Comms(clCommand), 0) << "Stop clears location 1";
    // The stopped move's idle report posts once, whenever it comes in (the core ends its stopped
    // cycle on it); a dwell begun after all would post a second time.
    rig.RunUntil([] { return false; }, 300);
    EXPECT_TRUE(rig.Model.Idle());
    EXPECT_EQ(posted, 1);
}

TEST_F(MachLinkBlocks, StepJogStaysInsideTheTravel) {
    // Home is the plus end of every axis: a step out of the travel is cut to it.
    rig.Model.SetPosition({-1000, 4000, -4000, 0});
    // 5 mm are 2000 counts, so a step from -1000 would end at 1000; it is cut to 0. The step back
    // has room and goes the full 2000.
    link->Jog_step(0, 600, 5);
    rig.RunUntil([&] { return rig.Model.Idle(); });
    EXPECT_EQ(rig.Model.Position()[0], 0);
    link->Jog_step(0, 600, -5);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Model.Position()[0] == -2000; }));
    EXPECT_TRUE(errors.Strings.empty());
    // Without a position the step jog gives up after its wait and says so.
    rig.Model.SetLinkLost(true);
    link->Jog_step(1, 600, -5);
    ASSERT_EQ(errors.Strings.size(), 1u);
    EXPECT_EQ(errors.Strings[0], "Jog Error");
}

TEST_F(MachLinkBlocks, DebugMachineIOTogglesTheFamilysWindow) {
    int open = 0;
    TBaseForm::DebugWindowMakers[9] = [&](TBasicController&) {
        ++open;
        // The pointer stands for the window and its deleter for the closing: when the core lets go
        // of it, open falls again.
        return std::shared_ptr<void>(&open, [](void* p) { --*static_cast<int*>(p); });
    };
    rig.Core->ShowHideDebugMachine();
    EXPECT_EQ(open, 1);
    EXPECT_TRUE(rig.Main.Down[mcDebugMachineIO]);
    rig.Core->ShowHideDebugMachine();
    EXPECT_EQ(open, 0);
    EXPECT_FALSE(rig.Main.Down[mcDebugMachineIO]);
    rig.Core->ShowHideDebugMachine();
    rig.Core->ShowRealMachine(false, false);
    EXPECT_EQ(open, 0) << "disconnecting closes it";
    // The maker refers to the local counter and the table is static, so a maker left in it would
    // refer to a dead variable in later tests.
    TBaseForm::DebugWindowMakers.erase(9);
}

TEST(MachLinkTrioSerial, MCodesWithoutACommsPathAreReportedUnsent) {
    RealMachineRig rig("MODEL MILL", 3, 3, TControllerFamily::TrioRS232);
    ASSERT_TRUE(rig.Connect());
    rig.MakeReady();
    ErrorLog errors;
    errors.Attach(*rig.Link());
    // 8 needs the controller and cannot be sent here, so it is reported. 30 and 205 pass without
    // an error, and all three are marked as dealt with.
    for (int32_t m : {8, 30, 205}) {
        int32_t code = m;
        rig.Link()->DoMCode(code);
        EXPECT_EQ(code, NotGivenWord);
    }
    ASSERT_EQ(errors.Messages.size(), 1u) << "M30 and the disconnect's M5 need no controller";
    EXPECT_EQ(errors.Strings[0], "Mcode error");
    EXPECT_NE(errors.Messages[0].find("\"M8\""), std::string::npos);
    EXPECT_TRUE(rig.Driver()->Writes.empty());
}

// ---- A lost link ---------------------------------------------------------------------------------------

TEST(MachLinkLost, LostInsideAnMCodeWaitFreesTheLinkOnlyAfterTheWait) {
    RealMachineRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.MakeReady();
    TMachLink* link = rig.Link();
    bool linkDuringWait = false;
    std::string why;
    link->OnError() = [&](void*, int32_t, const std::string&, const std::string&,
                          const std::string& details) {
        // Taken inside the error report, while the wait is still on the stack: freeing the link at
        // this point would leave DoMCode running on a deleted object.
        linkDuringWait = rig.Core->TheMachine.get() == link;
        why = details;
    };
    // M7 has no time-out, so the lost connection is what ends this wait.
    rig.Model.SetMCodeLatency(7, 1000000);
    vcl::TTimer lose;
    lose.SetInterval(200);
    lose.OnTimer = [&](void*) {
        lose.SetEnabled(false);
        rig.Model.SetLinkLost(true);
    };
    int32_t m = 7;
    link->DoMCode(m);
    EXPECT_TRUE(linkDuringWait) << "the wait ended, reported, and the link was still there";
    EXPECT_EQ(why, "Connection to the machine lost") << "a lost link is no time-out";
    // Still there after the call has returned; the core lets go of it later, while messages are
    // run.
    EXPECT_EQ(rig.Core->TheMachine.get(), link);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Core->TheMachine == nullptr; }));
    EXPECT_EQ(rig.Main.Down[mcMachine], false);
    EXPECT_EQ(rig.Model.MCodesDone(), std::vector<int>{}) << "no M205 for a lost link";
}

TEST(MachLinkLost, LostInsideWaitMoveFinished) {
    RealMachineRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.MakeReady();
    TMachLink* link = rig.Link();
    rig.Model.SetFeed(10);
    // At this feed the move takes far longer than the 300 ms until the link is lost, so the wait
    // cannot end because the move is done.
    link->DoLinear(40000, 0, 0, 0, -1);
    vcl::TTimer lose;
    lose.SetInterval(300);
    lose.OnTimer = [&](void*) {
        lose.SetEnabled(false);
        rig.Model.SetLinkLost(true);
    };
    EXPECT_FALSE(link->WaitMoveFinished());
    EXPECT_EQ(rig.Core->TheMachine.get(), link);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Core->TheMachine == nullptr; }));
}

TEST(MachLinkLost, LostWhileHomingEndsTheHomingWait) {
    RealMachineRig rig;
    ASSERT_TRUE(rig.Connect());
    TMachLink* link = rig.Link();
    link->PositionCheck(nullptr);
    // 40000 counts from home at a home feed of 10: the axis is still under way when the link is
    // lost after 1500 ms.
    rig.Model.SetPosition({-40000, 0, 0, 0});
    rig.Model.SetHomeFeed(10);
    vcl::TTimer lose;
    lose.SetInterval(1500);
    lose.OnTimer = [&](void*) {
        lose.SetEnabled(false);
        rig.Model.SetLinkLost(true);
    };
    cvtest::ScriptedDialogs dialogs;
    // An aborted homing shows its own box, so it is scripted here instead of being caught by an
    // error handler.
    dialogs.Message("Homing aborted");
    EXPECT_FALSE(link->HomeAxis(0));
    EXPECT_EQ(rig.Core->TheMachine.get(), link);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Core->TheMachine == nullptr; }));
}

// ---- A whole program --------------------------------------------------------------------------------------

TEST(MachLinkProgram, RunsTheSampleBracketOnTheSimulatedController) {
    RealMachineRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.MakeReady();
    std::ifstream in(cvtest::ShippedDataDir() / "samples" / "BRACKET.FNC");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The parser takes at most five G words a line.
    const std::string first = "N10 G21 G90 G17 G40 G49 G80";
    // A sample whose line is already split passes unchanged, and the assertion below stops the
    // test if neither form is found.
    if (text.find(first) != std::string::npos)
        text.replace(text.find(first), first.size(), "N10 G21 G90 G17\nN15 G40 G49 G80");
    ASSERT_NE(text.find("N10 G21 G90 G17\nN15 G40 G49 G80"), std::string::npos);
    rig.LoadProgram(rig.WriteProgram("BRACKET.FNC", text));
    // The sample's datum: the sample machine's G54, which this machine shares.
    rig.Core->WorkOffsets->LoadFrom((cvtest::ShippedDataDir() / "AllOffsets.MOF").string(), "WORKOFFSETS");
    rig.Core->WorkOffsetChanged(nullptr, rig.Core->WorkOffsets->CurrentIndex());
    // A machine error would show its box, which no script answers.
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    rig.Core->CycleStart();
    rig.RunMessages(60);
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    const std::vector<int> codes = rig.Model.MCodesDone();
    for (int m : {6, 3, 5})
        EXPECT_NE(std::find(codes.begin(), codes.end(), m), codes.end()) << m;
    // Lower limits rather than exact numbers: they show that the program was really run through,
    // and leave room for changes in how it is split into moves.
    EXPECT_GE(rig.Driver()->Moves.size(), 30u);
    EXPECT_GE(rig.Driver()->ArcAngles.size(), 6u);
    // The controller stands where the link last sent it (N350 X0 Y0).
    EXPECT_NEAR(rig.Model.Position()[0], rig.Link()->LastXMC * 400, 2);
}

// "G55 G0 X.. Y.." selects G55 first and the move runs in it, as "G54 G0 .." does for G54 after it.
TEST(MachLinkProgram, AWorkOffsetBesideAMoveIsSelectedBeforeTheMove) {
    RealMachineRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.MakeReady();
    // Two work offsets 80 mm apart in X; the tool has no length offset.
    TWorkOffsets& offsets = *rig.Core->WorkOffsets;
    while (offsets.Count() < 2)
        offsets.AddItem();
    // Each entry is renamed, so that G54 and G55 are found once each, whatever the list held
    // before.
    for (int32_t n = 1; n <= offsets.Count(); ++n)
        offsets.Items(n)->Description = n == 1 ? "G54" : n == 2 ? "G55" : "spare";
    const struct {
        int32_t Item;
        double X, Y, Z;
    } datums[] = {{1, -150, -100, -50}, {2, -70, -100, -50}};
    for (const auto& d : datums) {
        offsets.Items(d.Item)->SetOffsetX(d.X);
        offsets.Items(d.Item)->SetOffsetY(d.Y);
        offsets.Items(d.Item)->SetOffsetZ(d.Z);
    }
    // A tool length would be added to Z. With 0 the expected height is 5 - 50 = -45 mm, or -18000
    // counts.
    rig.Core->ToolOffsets->CurrentData()->SetZOffset(0);
    rig.Core->ToolDataChanged(nullptr, rig.Core->ToolOffsets->CurrentIndex());
    // The run starts in G54, so the first move shows the offset before any change.
    offsets.SetCurrentIndex(1);
    rig.Core->WorkOffsetChanged(nullptr, 1);

    rig.LoadProgram(rig.WriteProgram("OFFSETS.FNC",
                                     "G21 G90 G17\nG0 X0 Y0 Z5\nG55 G0 X10 Y10\nG54 G0 X20 Y20\nG55\nM30\n"));
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    rig.Core->CycleStart();
    rig.RunMessages(60);
    EXPECT_EQ(rig.Core->CycleState(), csStopped);

    // Machine position = program position + the offset; 400 counts a millimetre, Y's motor reversed.
    auto counts = [](double x, double y, double z) {
        // The G55 move to X10 Y10 becomes -60 and -90 mm, which is {-24000, 36000, -18000} in
        // counts.
        return std::array<int32_t, 4>{int32_t(x * 400), int32_t(-y * 400), int32_t(z * 400), 0};
    };
    const std::array<int32_t, 4> expected[] = {
        counts(0 - 150, 0 - 100, 5 - 50),  // G54
        counts(10 - 70, 10 - 100, 5 - 50), // G55: X -60, not -140
        counts(20 - 150, 20 - 100, 5 - 50) // G54 again
    };
    const std::vector<peers::TModelMove>& moves = rig.Driver()->Moves;
    ASSERT_GE(moves.size(), std::size(expected));
    // Counted from the end, since moves made before the program's own may be in the log. The last
    // G55 and M30 add none.
    const std::size_t first = moves.size() - std::size(expected);
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(moves[first + k].Target[0], expected[k][0]);
        EXPECT_EQ(moves[first + k].Target[1], expected[k][1]);
        EXPECT_EQ(moves[first + k].Target[2], expected[k][2]);
    }
    // The last line selects G55 on its own, and the offset stays selected after the run.
    EXPECT_EQ(offsets.CurrentIndex(), 2);
    // The converter must have taken over the new datum as well as the list, or the next move would
    // still run in G54.
    EXPECT_DOUBLE_EQ(rig.Core->Convert->xOffset, -70);
}

TEST(MachLinkProgram, StoppingARunInItsSpindleStopShowsNoTimeOut) {
    RealMachineRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.MakeReady();
    rig.LoadProgram(rig.WriteProgram("SPIN.FNC", "G0 X-1\nM3 S1000\nG1 X-2 F100\nM5\nG0 X-3\nM30\n"));
    // Keeps the controller busy with M5 for longer than the test lasts, so Stop is sure to arrive
    // inside that wait.
    rig.Model.SetMCodeLatency(5, 1000000);
    // The operator presses Stop while the controller is still stopping the spindle.
    vcl::TTimer stop;
    stop.SetInterval(20);
    stop.OnTimer = [&](void*) {
        // Holds the stop back until M5 has been sent; pressed earlier it would end the run in
        // another block.
        if (!WroteMCode(*rig.Driver(), 5)) return;
        stop.SetEnabled(false);
        rig.Core->CycleStop();
    };
    // A machine error would show its box, which no script answers.
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("You are about to run the real machine", vcl::mrYes);
    rig.Core->CycleStart();
    rig.RunMessages(60);
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    EXPECT_TRUE(WroteMCode(*rig.Driver(), 5));
    EXPECT_FALSE(dialogs.WasShown("Timed Out"));
    EXPECT_FALSE(WroteMCode(*rig.Driver(), 30)) << "the run stopped in its M5";
}

// The real-machine warning's "Don't ask me again": ticked, the warning is off in the settings and
// the menu and the next start asks nothing; "No" refuses the start and keeps the warning.
TEST(MachLinkProgram, TheRealMachineWarningCanBeToldNotToAskAgain) {
    RealMachineRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.MakeReady();
    rig.LoadProgram(rig.WriteProgram("TWO.FNC", "G0 X-1\nG1 X-2 F100\nM30\n"));
    // Ticked by hand, so that the tick missing at the end is the work of the answer.
    rig.Main.Down[mcWarnOnPlay] = true;
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("You are about to run the real machine", vcl::mrNo);
        rig.Core->CycleStart();
        EXPECT_NE(rig.Core->CycleState(), csRunning) << "No refuses the start";
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        EXPECT_EQ(dialogs.Shown()[0].CheckText, "Don't ask me again");
    }
    // The default is true, so a missing entry also counts as a warning that is still on.
    EXPECT_TRUE(NetUtil->MainIni->ReadBool("Default Settings", "Warn ON Play", true));
    {
        cvtest::ScriptedDialogs dialogs;
        // The last argument ticks the box before Yes is given.
        dialogs.Message("You are about to run the real machine", vcl::mrYes, true);
        rig.Core->CycleStart();
        rig.RunMessages(60);
    }
    EXPECT_EQ(rig.Finishes, 1);
    // Read with true as the default, so false can only come from an entry that was written.
    EXPECT_FALSE(NetUtil->MainIni->ReadBool("Default Settings", "Warn ON Play", true));
    EXPECT_FALSE(rig.Main.Down[mcWarnOnPlay]) << "the menu item is unticked";
    // The strict responder fails this run if the warning shows again.
    rig.Core->CycleRewind();
    rig.Core->CycleStart();
    rig.RunMessages(60);
    EXPECT_EQ(rig.Finishes, 2);
}

// A start on a real machine that is in jog mode, with no output chosen, asks for auto mode; Yes sends
// the auto-mode command and the program runs.
TEST(MachLinkProgram, AStartOutOfAutoModeAsksAndYesEntersAutoMode) {
    RealMachineRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.MakeReady();
    rig.Link()->SetMode(modeJog);
    // Switches off the other question at the start, so the one about the mode is the only one to
    // answer.
    NetUtil->MainIni->WriteBool("Default Settings", "Warn ON Play", false);
    rig.LoadProgram(rig.WriteProgram("ONE.FNC", "G0 X-1\nM30\n"));
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("The Machine is not in Auto Mode", vcl::mrNo);
        rig.Core->CycleStart();
        EXPECT_NE(rig.Core->CycleState(), csRunning);
        // Refusing must leave the machine as it was and not just hold back the program.
        EXPECT_EQ(rig.Link()->currentMode, modeJog);
    }
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("The Machine is not in Auto Mode", vcl::mrYes);
    rig.Core->CycleStart();
    // The mode has already changed when CycleStart returns, before the messages that carry the
    // program on are run.
    EXPECT_EQ(rig.Link()->currentMode, modeAuto);
    rig.RunMessages(60);
    EXPECT_EQ(rig.Finishes, 1);
}

} // namespace
