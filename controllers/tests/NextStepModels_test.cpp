// Start-up and shut-down of the four Mint ActiveX models on the simulated control.
#include "controllers/CommsLocations.h"
#include "controllers/NextStepModels.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "support/MintRig.h"

#include <gtest/gtest.h>

#include <algorithm>

using cvtest::MintRig;

namespace {

// The driver of a model; the simulated control reports a build the model accepts unless Build is given.
std::unique_ptr<TNextStepModelDriver> MakeModel(MintRig& rig, int32_t type, int32_t build = 0) {
    // The default builds differ because no single one is used for all types: 5300 lies in the
    // ranges of types 9 and 10, while type 9 refuses 5500 and type 11 refuses 5300.
    rig.Scenario.Build = build != 0 ? build : type >= 11 ? 5500 : 5300;
    // The control is installed with the scenario before the driver exists, so a test has to fill
    // in rig.Scenario before it calls this function.
    peers::SimMintController::Install(rig.Model, rig.Scenario);
    std::unique_ptr<TNextStepModelDriver> d;
    switch (type) {
    case 9:
        d = std::make_unique<TControllerNextStep52xx>();
        break;
    case 10:
        d = std::make_unique<TControllerNextMoveESB>();
        break;
    case 11:
        d = std::make_unique<TControllerNextStep56xx>();
        break;
    // Type 12 comes here, and so would any number not listed above.
    default:
        d = std::make_unique<TControllerNextMoveE100>();
        break;
    }
    rig.Attach(*d);
    return d;
}

// Every program file any model may ask for beside router.mnt.
void TouchPrograms(MintRig& rig) {
    // These are the names for three axes. A start with a fourth axis would ask for others, such as
    // BigMint4.mex, and would need its own file.
    for (const char* f : {"router.52xx.mex", "router.55xx.mex", "router.ESB.mex", "router.ESB55.mex",
                          "BigMint3.mex", "BigMint3e.mex"})
        rig.Touch(f);
}

// The calls of the control that make up the end of a start-up, in order.
std::vector<std::string> EndOrder(const std::vector<std::string>& calls) {
    // Only the names are kept, in the order of the calls. The open bracket in "Set_Backlash("
    // leaves out Set_BacklashMode, and of the writes to locations only those to 72 count.
    // Switching the drives off, Set_DriveEnable(0,0), is left out too.
    std::vector<std::string> order;
    for (const std::string& c : calls) {
        if (c == "DoCancelAll()" || c == "InstallAxisIdleEventHandler(1)" || c == "Get_MoveBufferSize(0)" ||
            c.rfind("Set_Comms(72,", 0) == 0 || c == "Set_DriveEnable(0,1)" ||
            c.rfind("Set_Backlash(", 0) == 0)
            order.push_back(c.substr(0, c.find('(')));
    }
    return order;
}

TEST(NextStepModelsTest, BuildRangesPerModel) {
    // The rows stand on both sides of a limit: type 9 takes 5200 to 5404, type 10 takes 5200 to
    // 5600 and type 11 takes 5404 to 5600. For type 12 only the upper limit of 5800 is tried.
    // Controller type 23 is accepted by type 10 alone.
    const struct {
        int32_t Type, Build, ControllerType;
        bool Accepted;
    } cases[] = {
        {9, 5199, 0, false},   {9, 5200, 0, true},    {9, 5404, 0, true},  {9, 5405, 0, false},
        {9, 5300, 23, false},  {10, 5200, 0, true},   {10, 5600, 0, true}, {10, 5601, 0, false},
        {10, 5300, 23, true},  {11, 5403, 0, false},  {11, 5404, 0, true}, {11, 5600, 0, true},
        {11, 5601, 0, false},  {11, 5500, 23, false}, {12, 5800, 0, true}, {12, 5801, 0, false},
        {12, 5500, 23, false},
    };
    for (const auto& c : cases) {
        MintRig rig;
        // All programs are present, so a refusal can come only from the build or the controller
        // type.
        TouchPrograms(rig);
        rig.Scenario.ControllerType = c.ControllerType;
        auto d = MakeModel(rig, c.Type, c.Build);
        // The time is taken before the start so that the one-second wait after a refused build can
        // be measured. Only a lower bound is checked, since a slow computer may take longer.
        const uint64_t start = vcl::GetTickCount64();
        EXPECT_EQ(d->Initialise(1, 57600, 2, false), c.Accepted)
            << c.Type << " build " << c.Build << " type " << c.ControllerType;
        // Type 9 waits a second after refusing a build of the right kind.
        if (c.Type == 9 && c.Build == 5405) {
            EXPECT_GE(vcl::GetTickCount64() - start, 1000u);
        }
        if (c.Accepted) {
            EXPECT_TRUE(rig.Sim().ProgramRunning()) << c.Type << " " << c.Build;
        }
    }
}

TEST(NextStepModelsTest, Type9PicksTheProgramOfItsFirmware) {
    // Both builds are accepted by type 9, but 5300 loads the 52xx program and 5400 the 55xx one. A
    // wrong choice would still start, so the downloaded name is compared.
    for (int32_t build : {5300, 5400}) {
        MintRig rig;
        TouchPrograms(rig);
        auto d = MakeModel(rig, 9, build);
        ASSERT_TRUE(d->Initialise(1, 57600, 2, false));
        EXPECT_EQ(std::filesystem::path(rig.Sim().Downloaded).filename(),
                  build == 5300 ? "router.52xx.mex" : "router.55xx.mex");
    }
}

TEST(NextStepModelsTest, ProgramFileNames) {
    // Types 9 and 10 build the name from the Mint file and add "_4Axis" for a fourth axis, unless
    // the name already holds it in any case, as mill4axis does. Types 11 and 12 use fixed BigMint
    // names in the same folder; testbox on type 11 keeps its own. The case of the ending is part
    // of the result.
    const struct {
        int32_t Type;
        const char* Mint;
        bool Fourth, V55;
        const char* Expected;
    } cases[] = {
        {9, "/m/mill.mnt", false, false, "/m/mill.52xx.mex"},
        {9, "/m/mill.mnt", false, true, "/m/mill.55xx.mex"},
        {9, "/m/mill.mnt", true, false, "/m/mill_4Axis.52xx.MEX"},
        {9, "/m/mill4axis.mnt", true, false, "/m/mill4axis.52xx.mex"},
        {10, "/m/mill.mnt", false, true, "/m/mill.ESB55.mex"},
        {10, "/m/mill.mnt", true, false, "/m/mill_4Axis.ESB.MEX"},
        {11, "/m/testbox.Mnt", true, false, "/m/testbox.MEX"},
        {11, "/m/mill.mnt", true, false, "/m/BigMint4.mex"},
        {11, "/m/mill.mnt", false, false, "/m/BigMint3.mex"},
        {12, "/m/mill.mnt", true, false, "/m/BigMint4e.mex"},
        {12, "/m/mill.mnt", false, false, "/m/BigMint3e.mex"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextStepMintFile(*NextStepModelOf(c.Type), c.Mint, c.Fourth, c.V55), c.Expected)
            << c.Type << " " << c.Mint;
}

TEST(NextStepModelsTest, SerialSearchFromPortThreeWithoutUSB) {
    MintRig rig;
    rig.Scenario.USB = false;
    rig.Scenario.SerialPort = 0; // nobody answers
    auto d = MakeModel(rig, 11);
    EXPECT_FALSE(d->Initialise(3, 57600, 2, false));
    // The given port 3 is tried first and then ports 1 to 8 in order, with 3 coming up a second
    // time. Four rates on each of the nine passes make 36 attempts, and the order is part of the
    // check.
    std::vector<std::string> expected;
    for (int port : {3, 1, 2, 3, 4, 5, 6, 7, 8})
        for (int rate : {57600, 115200, 19200, 38400})
            expected.push_back("SetNextMoveSTLink(2," + std::to_string(port) + "," + std::to_string(rate) +
                               ",1)");
    EXPECT_EQ(rig.Sim().CallsOf("SetNextMoveSTLink"), expected);
}

TEST(NextStepModelsTest, SerialSearchFindsThePortAndStoresIt) {
    MintRig rig;
    TouchPrograms(rig);
    rig.Scenario.USB = false;
    // The control answers on port 4 although the start asks for 3, so the search has to move on
    // and the port found must replace the given one, both in the driver and in the machine data.
    rig.Scenario.SerialPort = 4;
    rig.Scenario.SerialBaud = 19200;
    auto d = MakeModel(rig, 10);
    ASSERT_TRUE(d->Initialise(3, 57600, 2, false));
    EXPECT_EQ(d->ComPortUsed, 4);
    EXPECT_EQ(rig.Data.Communications.Com_Port, 4);
    EXPECT_FALSE(d->UsingUSB);
    // The last attempt is the one that succeeded, which shows that the search stops as soon as the
    // control answers.
    EXPECT_EQ(rig.Sim().CallsOf("SetNextMoveESBLink").back(), "SetNextMoveESBLink(2,4,19200,1)");
}

TEST(NextStepModelsTest, CountsMultiplierAndSecondLimits) {
    // A multiplier of 2 from the control replaces the machine's 1. With 0 from the control the
    // machine's 3 stays, and if both are 0 the result is 1, so the limits are never scaled to
    // nothing. The 25 is not taken over.
    const struct {
        double Comms48, Machine;
        bool Second;
        double Expected;
    } cases[] = {{2, 1, false, 2}, {0, 3, false, 3}, {0, 0, false, 1}, {25, 1, true, 1}};
    for (const auto& c : cases) {
        MintRig rig;
        TouchPrograms(rig);
        rig.Model.SetCountsMultiplier(c.Comms48);
        rig.Model.SetSecondLimits(c.Second);
        rig.Data.Feed.MMPerStepMul = c.Machine;
        auto d = MakeModel(rig, 11);
        ASSERT_TRUE(d->Initialise(1, 57600, 2, false));
        EXPECT_EQ(rig.Data.Feed.MMPerStepMul, c.Expected) << c.Comms48 << " " << c.Machine;
        // X's positive limit in counts, scaled by the multiplier, from the limit set the controller chose.
        EXPECT_EQ(rig.Model.Comms(clLimitXPos), (c.Second ? 400 : 500) * 400 * c.Expected);
        EXPECT_EQ(rig.Data.Machine_Capability.Travel_X_pos, c.Second ? 400 : 500);
    }
}

TEST(NextStepModelsTest, AMissingProgramIsShownOnceAndTouchesNothing) {
    MintRig rig;
    // No program file is created here, which is what makes the start fail.
    auto d = MakeModel(rig, 11);
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message(" does not exist !");
    EXPECT_FALSE(d->Initialise(1, 57600, 2, false));
    EXPECT_EQ(dialogs.Shown().size(), 1u);
    // The file is looked for before the control is changed: the drives are not switched and no
    // download begins.
    EXPECT_TRUE(rig.Sim().CallsOf("Set_DriveEnable").empty());
    EXPECT_TRUE(rig.Sim().CallsOf("DoMintFileDownload").empty());
}

TEST(NextStepModelsTest, ContourSequencesAndBacklashInOrder) {
    // 19.8999996185303 is 19.9 held in single precision and printed with 15 digits, so the text
    // changes if the value is passed as a double.
    const std::vector<std::string> a = {"Set_ContourParameter(0,1,0)",
                                        "Set_ContourAngle(0,20)",
                                        "Set_ContourParameter(0,1,19.8999996185303)",
                                        "Set_ContourParameter(0,3,60)",
                                        "Set_ContourParameter(0,4,2)",
                                        "Set_ContourMode(0,9)"};
    // Type 12 sets no contour angle, and it sets the mode before parameter 1 is cleared and filled
    // again. In the other list the mode comes last.
    const std::vector<std::string> b = {"Set_ContourParameter(0,2,46)",
                                        "Set_ContourParameter(0,0,45)",
                                        "Set_ContourMode(0,9)",
                                        "Set_ContourParameter(0,1,0)",
                                        "Set_ContourParameter(0,3,60)",
                                        "Set_ContourParameter(0,4,2)",
                                        "Set_ContourParameter(0,1,19.8999996185303)"};
    for (int32_t type : {9, 10, 11, 12}) {
        MintRig rig;
        TouchPrograms(rig);
        rig.Data.Feed.BacklashX = 4;
        auto d = MakeModel(rig, type);
        ASSERT_TRUE(d->Initialise(1, 57600, 2, false)) << type;
        std::vector<std::string> axis0;
        // CallsOf also returns longer names that begin with the given text, here the parameter,
        // angle and mode calls together. The filter keeps axis 0, and the order among these calls
        // stays as recorded.
        for (const std::string& c : rig.Sim().CallsOf("Set_Contour"))
            if (c.find("(0,") != std::string::npos) axis0.push_back(c);
        EXPECT_EQ(axis0, type == 12 ? b : a) << type;
        const auto backlash = rig.Sim().CallsOf("Set_Backlash");
        // Only type 10 sends backlash to the control. The three values go out before the three
        // modes, and axes with a value of 0 get their mode too.
        if (type == 10)
            EXPECT_EQ(backlash, std::vector<std::string>({"Set_Backlash(0,4)", "Set_Backlash(1,0)",
                                                          "Set_Backlash(2,0)", "Set_BacklashMode(0,1)",
                                                          "Set_BacklashMode(1,0)", "Set_BacklashMode(2,0)"}));
        else
            EXPECT_TRUE(backlash.empty()) << type;
    }
}

TEST(NextStepModelsTest, TheEndOfTheStartUpByModel) {
    using V = std::vector<std::string>;
    // Types 9 and 10 enable the drives before they cancel old moves. Types 11 and 12 do so near
    // the end, after the write to location 72, and install the idle handler last.
    const V early = {"Set_DriveEnable", "DoCancelAll", "InstallAxisIdleEventHandler", "Get_MoveBufferSize"};
    const V late = {"DoCancelAll", "Get_MoveBufferSize", "Set_Comms", "Set_DriveEnable",
                    "InstallAxisIdleEventHandler"};
    for (int32_t type : {9, 10, 11, 12}) {
        MintRig rig;
        TouchPrograms(rig);
        auto d = MakeModel(rig, type);
        ASSERT_TRUE(d->Initialise(1, 57600, 2, false)) << type;
        V expected = type <= 10 ? early : late;
        // One Set_Backlash for each of three axes follows the early order; the mode calls do not
        // appear because EndOrder drops them.
        if (type == 10) expected.insert(expected.end(), {"Set_Backlash", "Set_Backlash", "Set_Backlash"});
        EXPECT_EQ(EndOrder(rig.Sim().Calls), expected) << type;
        EXPECT_EQ(d->MoveBufferSize, 201);
        EXPECT_EQ(d->MachID, Router4100ATC) << "identity read from NV memory";
        EXPECT_EQ(d->MachSNO, "AB1234/567");
    }
}

TEST(NextStepModelsTest, ShutDownReleasesTheDrivesOnlyAfterASuccessfulStart) {
    for (bool started : {true, false}) {
        MintRig rig;
        TouchPrograms(rig);
        // Build 9000 is above the 5600 that type 11 accepts, so this start is refused; 0 picks the
        // default build, which is accepted.
        auto d = MakeModel(rig, 11, started ? 0 : 9000);
        EXPECT_EQ(d->Initialise(1, 57600, 2, false), started);
        // The start-up's own calls are dropped, so what is found below comes from DeInitialise
        // alone.
        rig.Sim().Calls.clear();
        d->DeInitialise(1, 57600);
        // Each comparison works both ways: after a good start the call must be there, and after a
        // refused one it must be absent.
        EXPECT_EQ(!rig.Sim().CallsOf("Set_DriveEnable(0,0)").empty(), started);
        EXPECT_EQ(!rig.Sim().CallsOf("SetNullLink").empty(), started);
    }
}

} // namespace
