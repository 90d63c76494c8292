#include "control/DummyLinkMill.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/convert.h"
#include "platform/app/Timer.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

// The shipped settings as a fresh installation reads them: the sample bench mill (400 counts per mm
// on every axis and on F, Y motor reversed, travel X -250..0, Y -150..0, Z -120..0, rapid rates
// X 2500 and Z 1500, home feed 1000).
struct ShippedSettings : IMachineDataSettings {
    ShippedSettings() : main((cvtest::ShippedDataDir() / "Cutvane6.ini").string()) {}
    vcl::TCustomIniFile* MainIni() override { return &main; }
    std::string ProgramFolder() override { return cvtest::ShippedDataDir().string() + "/"; }
    vcl::TMemIniFile main;
};

constexpr double CountsPerMm = 400;

// One interpolation tick as the link left it.
struct Tick {
    TXYZPos Pos;
    bool InPosition = false;
    int Reports = 0; // next-block reports so far
};

TCNC_data Move(int32_t G, double X, double Y, double Z, double F = NotGivenReal) {
    TCNC_data block;
    block.G = G;
    block.X = X;
    block.Y = Y;
    block.Z = Z;
    block.F = F;
    return block;
}

TCNC_data EndOfProgram() {
    TCNC_data block;
    block.G = -101;
    return block;
}

// The link on the sample machine with a stand-in for the control core: the link's next-block
// report and its own requests for a block both hand it the next block of Program, as the core does
// once every party has reported.
class DummyLinkMillTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::SetWaitScale(0.01); // a 100 ms tick lasts 1 ms
        MachineData.Settings = &Settings;
        MachineData.load_active_machine_data();
        ASSERT_EQ(MachineData.machine, "WRENBENCH");
        Convert = std::make_unique<TConvert>(&MachineData);
        Tools.SetCount(20);
        MakeLink();
    }

    // A fresh link, program and record, bound as the core binds it.
    void MakeLink() {
        Link.reset();
        Ticks.clear(), Positions.clear(), Program.clear();
        Next = 0, Finished = false, Reports = 0, Depth = 0, MaxDepth = 0;
        Link = std::make_unique<TDummyLinkMill>(nullptr);
        Link->machineData = &MachineData;
        Link->machineTooling = &Tools;
        Link->SetConvertor(Convert.get());
        Link->FOnChangeEvent = [](void*, TChangeData&) {};
        Link->FErrorNotify = [this](void*, int32_t, const std::string& Caption, const std::string& Message,
                                    const std::string&) { Errors.push_back(Caption + ": " + Message); };
        Link->FMachPosChanged = [this](void*, TMachinePosition& Position) { Positions.push_back(Position); };
        Link->FNextNotify = [this](void*) {
            ++Reports;
            FeedNext();
        };
        Link->PostNextBlockNoMessage = [this] { FeedNext(); };
        ASSERT_TRUE(Link->Initialise());
        Link->PositionCheck(nullptr); // the first poll puts the machine in home mode, not homed

        auto interpolate = Link->InterpTimer->OnTimer;
        Link->InterpTimer->OnTimer = [this, interpolate](void* Sender) {
            interpolate(Sender);
            Ticks.push_back({Link->CurrentPos, Link->InPosition(), Reports});
        };
    }

    void TearDown() override {
        Link.reset();
        vcl::SetWaitScale(1.0);
        EXPECT_TRUE(Errors.empty()) << Errors.front();
    }

    void FeedNext() {
        ++Depth;
        MaxDepth = std::max(MaxDepth, Depth);
        if (Next < Program.size())
            Link->Do_It(Program[Next++]);
        else
            Finished = true;
        --Depth;
    }

    // Starts the program as the core's cycle start does; the first block goes out inside.
    void Run(std::vector<TCNC_data> Blocks) {
        Program = std::move(Blocks);
        Link->SetCycleState(csRunning);
        Link->Execute();
    }

    static bool WaitUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i)
            vcl::DelayKeepCursor(10);
        return done();
    }
    bool WaitTicks(size_t n) {
        const size_t until = Ticks.size() + n;
        return WaitUntil([&] { return Ticks.size() >= until; });
    }

    ShippedSettings Settings;
    TRead_Machinedata_file MachineData;
    std::unique_ptr<TConvert> Convert;
    TToolOffsets Tools;
    std::unique_ptr<TDummyLinkMill> Link;

    std::vector<TCNC_data> Program;
    size_t Next = 0;
    bool Finished = false;
    int Reports = 0;
    int Depth = 0, MaxDepth = 0;
    std::vector<Tick> Ticks;
    std::vector<TMachinePosition> Positions;
    std::vector<std::string> Errors;
};

// ---- Program moves ---------------------------------------------------------------------------------

struct FeedCase {
    const char* Name;
    TCNC_data Block;
    int32_t Override;
    TXYZPos Target; // counts
    TXYZPos Step;   // counts per tick
};

TEST_F(DummyLinkMillTest, MovesRunAtTheProgrammedFeedAndEndOnTheTickAfterArrival) {
    // A tick moves what the feed covers in one second: counts per tick = feed (mm/min) x 400 counts/mm
    // / 60, so 600 mm/min is 4000 counts a tick.
    const FeedCase cases[] = {
        {"feed 600", Move(1, -100, 0, 0, 600), 100, {-40000, 0, 0, 0}, {-4000, 0, 0, 0}},
        {"feed 600 at 50 %", Move(1, -100, 0, 0, 600), 50, {-40000, 0, 0, 0}, {-2000, 0, 0, 0}},
        {"feed 1200 at 150 %", Move(1, -200, 0, 0, 1200), 150, {-80000, 0, 0, 0}, {-12000, 0, 0, 0}},
        {"feed 20 raised to 50", Move(1, 0, 0, -5, 20), 100, {0, 0, -2000, 0}, {0, 0, -50 * 400 / 60.0, 0}},
        // The WRENBENCH's Z rate is 1500 mm/min: 10000 counts a tick.
        {"rapid at the Z rate", Move(0, -200, 0, 0), 100, {-80000, 0, 0, 0}, {-10000, 0, 0, 0}},
        // Y is reversed on this machine: -40 mm is +16000 counts; 600 mm/min along a 3-4-5 line.
        {"diagonal feed 600", Move(1, -30, -40, 0, 600), 100, {-12000, 16000, 0, 0}, {-2400, 3200, 0, 0}},
    };
    for (const FeedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeLink();
        Link->SetMFO(c.Override);
        Run({c.Block, EndOfProgram()});
        // The first step runs inside the call that commands the move.
        const TXYZPos first = Link->CurrentPos;
        EXPECT_NEAR(first.X, c.Step.X, 1e-6);
        EXPECT_NEAR(first.Y, c.Step.Y, 1e-6);
        EXPECT_NEAR(first.Z, c.Step.Z, 1e-6);
        Ticks.clear();
        ASSERT_TRUE(WaitUntil([&] { return Finished; }));

        const double distance = std::hypot(c.Target.X, c.Target.Y, c.Target.Z);
        const double perTick = std::hypot(c.Step.X, c.Step.Y, c.Step.Z);
        const size_t steps = static_cast<size_t>(std::ceil(distance / perTick - 1e-9));
        const size_t arrival = steps - 2; // the tick whose step lands on the target
        ASSERT_GT(Ticks.size(), arrival + 1);
        for (size_t i = 0; i < arrival; ++i) {
            const double n = double(i + 2);
            EXPECT_NEAR(Ticks[i].Pos.X, n * c.Step.X, 1e-6) << "tick " << i;
            EXPECT_NEAR(Ticks[i].Pos.Y, n * c.Step.Y, 1e-6) << "tick " << i;
            EXPECT_NEAR(Ticks[i].Pos.Z, n * c.Step.Z, 1e-6) << "tick " << i;
            EXPECT_FALSE(Ticks[i].InPosition);
            EXPECT_EQ(Ticks[i].Reports, 0);
        }
        EXPECT_NEAR(Ticks[arrival].Pos.X, c.Target.X, 1e-6);
        EXPECT_NEAR(Ticks[arrival].Pos.Y, c.Target.Y, 1e-6);
        EXPECT_NEAR(Ticks[arrival].Pos.Z, c.Target.Z, 1e-6);
        EXPECT_EQ(Ticks[arrival].Reports, 0);
        EXPECT_TRUE(Ticks[arrival + 1].InPosition);
        EXPECT_EQ(Ticks[arrival + 1].Reports, 1);
        EXPECT_EQ(Reports, 1);
    }
}

TEST_F(DummyLinkMillTest, FeedHoldHoldsTheMoveUntilTheOverrideRises) {
    // 200 mm at 600 mm/min: ten ticks of 4000 counts.
    Run({Move(1, -200, 0, 0, 600), EndOfProgram()});
    ASSERT_TRUE(WaitTicks(3));
    Link->SetMFO(0);
    ASSERT_TRUE(WaitTicks(1));
    const TXYZPos held = Link->CurrentPos;
    ASSERT_TRUE(WaitTicks(10));
    EXPECT_EQ(Link->CurrentPos, held);
    EXPECT_GT(held.X, -80000);
    EXPECT_FALSE(Link->GetInPosition());
    EXPECT_EQ(Reports, 0);

    Link->SetMFO(100);
    ASSERT_TRUE(WaitUntil([&] { return Finished; }));
    EXPECT_EQ(Reports, 1);
    EXPECT_DOUBLE_EQ(Link->CurrentPos.X, -80000);
}

TEST_F(DummyLinkMillTest, StopEndsTheMoveAtTheNextTickWithoutAReport) {
    Run({Move(1, -200, 0, 0, 600), EndOfProgram()});
    ASSERT_TRUE(WaitTicks(3));
    Link->Stop();
    const TXYZPos stopped = Link->CurrentPos;
    ASSERT_TRUE(WaitTicks(10));
    EXPECT_EQ(Link->CurrentPos, stopped);
    EXPECT_TRUE(Link->GetInPosition());
    EXPECT_EQ(Reports, 0);
    EXPECT_FALSE(Finished);
    // The stop position is the last commanded position a restart moves on from.
    EXPECT_DOUBLE_EQ(Link->LastXMC, stopped.X / CountsPerMm);
}

TEST_F(DummyLinkMillTest, ZeroLengthMovesReportInsideTheCallThatCommandsThem) {
    // Each move starts where it ends: its first step finds it there and reports before the call
    // returns, so the whole program has run by the time Run comes back, without a tick.
    Run(std::vector<TCNC_data>(5, Move(1, 0, 0, 0, 600)));
    EXPECT_EQ(Reports, 5);
    EXPECT_TRUE(Finished);
    EXPECT_TRUE(Ticks.empty());
}

TEST_F(DummyLinkMillTest, PositionsReachTheObserversThroughThePositionEvents) {
    Run({Move(1, -10, -10, 0, 1200), EndOfProgram()});
    ASSERT_TRUE(WaitUntil([&] { return Finished; }));
    ASSERT_TRUE(WaitUntil([&] { return !Positions.empty() && Positions.back().MachPos.X == -10; }));
    double lastX = 0;
    for (const TMachinePosition& p : Positions) {
        EXPECT_LE(p.MachPos.X, lastX); // on the way, never back
        EXPECT_GE(p.MachPos.X, -10);
        EXPECT_NEAR(p.MachPos.Y, p.MachPos.X, 1e-9);
        EXPECT_DOUBLE_EQ(p.MachPos.Z, 0);
        lastX = p.MachPos.X;
    }
    EXPECT_DOUBLE_EQ(Positions.back().AbsPos.X, -10);
    EXPECT_DOUBLE_EQ(Positions.back().AbsPos.Y, -10);

    TXYZ_Data counts;
    Link->Get_Pos(counts);
    EXPECT_DOUBLE_EQ(counts.X, -4000);
    EXPECT_DOUBLE_EQ(counts.Y, 4000);
    EXPECT_TRUE(counts.Safe);
    EXPECT_FALSE(counts.eStop);
    std::string about;
    Link->About(about);
    EXPECT_EQ(about, "Dummy Link Milling");
}

TEST_F(DummyLinkMillTest, OnlyABlockWithAnSWordChangesTheSpindleSpeed) {
    Link->SetSpeed(3000);
    TCNC_data withS = Move(1, -2, 0, 0, 600);
    withS.S = 4000;
    Run({Move(1, -1, 0, 0, 600), EndOfProgram()});
    ASSERT_TRUE(WaitUntil([&] { return Finished; }));
    EXPECT_EQ(Link->S(), 3000);
    MakeLink();
    Run({withS, EndOfProgram()});
    ASSERT_TRUE(WaitUntil([&] { return Finished; }));
    EXPECT_EQ(Link->S(), 4000);
}

// ---- Manual moves ----------------------------------------------------------------------------------

TEST_F(DummyLinkMillTest, ContinuousJogRunsOnlyInJogModeTowardsTheTravelEndUntilStopped) {
    EXPECT_FALSE(Link->Jog(axis_X, 1500, false));
    ASSERT_TRUE(WaitTicks(3));
    EXPECT_EQ(Link->CurrentPos, TXYZPos{});

    Link->OverrideHome();
    Link->SetMode(modeJog);
    ASSERT_EQ(Link->Mode(), modeJog);
    EXPECT_TRUE(Link->Jog(axis_X, 1500, false));
    EXPECT_DOUBLE_EQ(Link->TargetPos.X, -250 * CountsPerMm);
    ASSERT_TRUE(WaitTicks(3));
    Link->StopJog();
    Link->Stop();
    const TXYZPos stopped = Link->CurrentPos;
    ASSERT_TRUE(WaitTicks(3));
    EXPECT_EQ(Link->CurrentPos, stopped);
    EXPECT_LT(stopped.X, 0);
    EXPECT_EQ(Reports, 0); // jogs report nothing
}

TEST_F(DummyLinkMillTest, StepJogsMoveInMillimetresAndStopAtTheTravelEnds) {
    // Each step's arrival is told as the machine going idle, so the panel takes the next step.
    int idle = 0;
    Link->FOnChangeEvent = [&](void*, TChangeData& change) { idle += change.ChangeType == cGoneIdle; };
    // Y runs reversed: 5 mm towards minus is +2000 counts.
    Link->Jog_step(axis_Y, 1000, -5);
    ASSERT_TRUE(WaitUntil([&] { return idle == 1; }));
    EXPECT_DOUBLE_EQ(Link->CurrentPos.Y, 2000);
    // X stands at its plus end: a further plus step goes nowhere, and Y stays where it is.
    Link->Jog_step(axis_X, 1000, 5);
    ASSERT_TRUE(WaitUntil([&] { return Link->Ready(); }));
    EXPECT_DOUBLE_EQ(Link->CurrentPos.X, 0);
    EXPECT_DOUBLE_EQ(Link->CurrentPos.Y, 2000);
    // A step past the minus end stops at it.
    Link->Jog_step(axis_Z, 1000, -500);
    EXPECT_DOUBLE_EQ(Link->TargetPos.Z, -120 * CountsPerMm);
    EXPECT_EQ(Reports, 0);
}

TEST_F(DummyLinkMillTest, HomingBringsZThenXAndYToTheHomePosition) {
    MachineData.Home.Y = -1; // millimetres, as every position of the definition
    for (int axis : {axis_X, axis_Y, axis_Z}) {
        Link->Jog_step(axis, 1000, -5);
        ASSERT_TRUE(WaitUntil([&] { return Link->Ready(); }));
    }
    ASSERT_EQ(Link->CurrentPos, (TXYZPos{-2000, 2000, -2000, 0}));

    ASSERT_TRUE(Link->HomeAxis(axis_Z));
    EXPECT_EQ(Link->CurrentPos, (TXYZPos{-2000, 2000, 0, 0}));
    ASSERT_TRUE(Link->HomeAxis(axis_XY));
    EXPECT_EQ(Link->CurrentPos, (TXYZPos{0, 400, 0, 0}));
    EXPECT_TRUE(Link->HasHomed());
    EXPECT_EQ(Reports, 0);
}

} // namespace
