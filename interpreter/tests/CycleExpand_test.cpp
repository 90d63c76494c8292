#include "interpreter/CycleExpand.h"

#include "interpreter/CircularExpand.h"
#include "interpreter/FullPipeline.h"
#include "interpreter/PipelineHarness.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double NG = NotGivenReal;

// A modal record as the absolute stage hands a line on.
struct Rec {
    TCNC_Groups r;
    Rec() {
        r.Clear();
        r.groups[group01] = fnc_fastTraverse;
        r.groups[group02] = fnc_PlaneSelectXY;
        r.groups[group03] = fnc_absolute;
        r.groups[group06] = fnc_metric;
        r.groups[group09] = fnc_deactivate;
        r.groups[group10] = fnc_rPointReturn;
        r.LineNumber = 7;
    }
    Rec& Cycle(int32_t g, int32_t ret = fnc_rPointReturn) {
        r.groups[group09] = g;
        r.groups[group10] = ret;
        return *this;
    }
    Rec& Incremental() {
        r.groups[group03] = fnc_incremental;
        return *this;
    }
    Rec& Word(int kind, double v) {
        r.Values[kind] = v;
        r.Changed[kind] = true;
        return *this;
    }
    // A value held in the modal record but not given on the line.
    Rec& Modal(int kind, double v) {
        r.Values[kind] = v;
        return *this;
    }
    Rec& Hole(double x, double y, double z, double rLevel) {
        return Word(xPrefix, x).Word(yPrefix, y).Word(zPrefix, z).Word(rPrefix, rLevel);
    }
    operator TCNC_Groups() const { return r; }
};

struct Move {
    int32_t G;
    double X, Y, Z; // NG: the axis does not move
};

std::string Describe(const TCNC_Groups& r) {
    auto axis = [&](char c, int kind) {
        return r.Changed[kind] ? std::string(" ") + c + std::to_string(static_cast<double>(r.Values[kind]))
                               : "";
    };
    return "G" + std::to_string(r.groups[group01]) + axis('X', xPrefix) + axis('Y', yPrefix) +
           axis('Z', zPrefix);
}

void ExpectMoves(const std::vector<TCNC_Groups>& out, const std::vector<Move>& expected) {
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "record " << i << ": " << Describe(out[i]));
        const Move& m = expected[i];
        EXPECT_EQ(out[i].groups[group01], m.G);
        const struct {
            int kind;
            double want;
        } axes[] = {{xPrefix, m.X}, {yPrefix, m.Y}, {zPrefix, m.Z}};
        for (const auto& a : axes) {
            EXPECT_EQ(out[i].Changed[a.kind], a.want != NG);
            if (a.want != NG) {
                EXPECT_NEAR(static_cast<double>(out[i].Values[a.kind]), a.want, 1e-9);
            }
        }
    }
}

struct Error {
    int32_t pos;
    std::string text, message;
};

// The stage with a scripted upstream and its own cycles.ini in a fresh program folder.
class CycleExpandTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = cvtest::MakeTempDir("cycles");
        setenv("CUTVANE_DATA_DIR", folder.c_str(), 1);
        stage.SetOnNextCycleNotify([this](void*, TCNC_Groups& d) {
            if (upstream.empty()) return;
            d = upstream.front();
            upstream.pop_front();
        });
        stage.SetOnErrorEvent(
            [this](void*, int32_t pos, const std::string& text, const std::string& message) {
                errors.push_back({pos, text, message});
            });
    }

    // The script a run starts with: written, and the stage set to look at it as at a run's start.
    void Script(const std::string& text) {
        Edit(text);
        stage.LookAgain();
    }
    // An edit of the script while the stage runs.
    void Edit(const std::string& text) { std::ofstream(folder / "cycles.ini") << text; }

    // The initial level: a move to Z passed through the stage.
    void StartAt(double z) {
        upstream.push_back(Rec().Word(zPrefix, z));
        Drain();
    }

    std::vector<TCNC_Groups> Run(const TCNC_Groups& block) {
        upstream.push_back(block);
        return Drain();
    }

    std::vector<TCNC_Groups> Drain() {
        std::vector<TCNC_Groups> out;
        TCNC_Groups d;
        while (stage.Get_data(d))
            out.push_back(d);
        return out;
    }

    std::filesystem::path folder;
    TCycleExpand stage;
    std::deque<TCNC_Groups> upstream;
    std::vector<Error> errors;
};

const char* kDrill = "[81]\nRAPID XYZ=\nCUT Z=\nRAPID R=\n";

TEST_F(CycleExpandTest, DrillReturnsToTheInitialOrTheRLevel) {
    Script(kDrill);
    const struct {
        int32_t ret;
        double level;
    } cases[] = {{fnc_rPointReturn, 2}, {fnc_initReturn, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ret);
        StartAt(20);
        const auto out = Run(Rec().Cycle(81, c.ret).Hole(10, 5, -5, 2));
        ExpectMoves(out, {{0, 10, 5, c.level}, {1, NG, NG, -5}, {0, NG, NG, c.level}});
        ASSERT_EQ(out.size(), 3u);
        EXPECT_TRUE(out[0].InCycle);
        EXPECT_TRUE(out[1].InCycle);
        EXPECT_FALSE(out[2].InCycle); // no further steps of the block follow
        EXPECT_EQ(out[1].Cycle_description, "G1 Z-5.000 ");
    }
    EXPECT_TRUE(errors.empty());
}

// Hole after hole the levels come round, each Z move described with its own motion and units: the
// same level fed and rapid, in millimetres and in inches, and a level that changes.
TEST_F(CycleExpandTest, ZMovesDescribeTheirOwnMotionAndUnits) {
    Script("[81]\nRAPID XYZ=\nCUT Z=\nCUT R=\nRAPID R=\n");
    const struct {
        bool inch;
        double bottom;
        std::vector<std::string> texts;
    } cases[] = {
        {false, -5, {"G1 Z-5.000 ", "G1 Z2.000 ", "G0 Z2.000 "}},
        {false, -5, {"G1 Z-5.000 ", "G1 Z2.000 ", "G0 Z2.000 "}},
        {true, -5, {"G1 Z-0.197 ", "G1 Z0.079 ", "G0 Z0.079 "}},
        {false, -6, {"G1 Z-6.000 ", "G1 Z2.000 ", "G0 Z2.000 "}},
        {false, -5, {"G1 Z-5.000 ", "G1 Z2.000 ", "G0 Z2.000 "}},
    };
    StartAt(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bottom);
        Rec hole = Rec().Cycle(81).Hole(10, 5, c.bottom, 2);
        if (c.inch) hole.r.groups[group06] = fnc_imperial;
        const auto out = Run(hole);
        ASSERT_EQ(out.size(), 4u);
        for (std::size_t k = 0; k < c.texts.size(); ++k)
            EXPECT_EQ(out[k + 1].Cycle_description, c.texts[k]);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(CycleExpandTest, KRepeatsStepByTheIncrementalAmount) {
    Script(kDrill);
    StartAt(20);
    // As the absolute stage leaves G91 X10 K3: X already absolute, the step in KX.
    const auto out = Run(Rec().Cycle(81).Hole(10, 5, -5, 2).Word(kprefix, 3).Modal(KXprefix, 10));
    ASSERT_EQ(out.size(), 9u);
    ExpectMoves({out[0], out[3], out[6]}, {{0, 10, 5, 2}, {0, 20, 5, 2}, {0, 30, 5, 2}});
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].InCycle, i + 1 < out.size());
}

TEST_F(CycleExpandTest, PeckSequencesRunFromTheRLevel) {
    const struct {
        const char* name;
        const char* script;
        double rLevel, bottom, q;
        std::vector<Move> moves;
    } cases[] = {
        {"deep peck, ends on a peck",
         "[83]\nPECK Z=1\n",
         2,
         -10,
         4,
         {{0, NG, NG, 2},
          {1, NG, NG, -2},
          {0, NG, NG, 2},
          {0, NG, NG, -1},
          {1, NG, NG, -6},
          {0, NG, NG, 2},
          {0, NG, NG, -5},
          {1, NG, NG, -10},
          {0, NG, NG, 2}}},
        {"deep peck, last part cut after the pecks",
         "[83]\nPECK Z=1\n",
         2,
         -7,
         4,
         {{0, NG, NG, 2},
          {1, NG, NG, -2},
          {0, NG, NG, 2},
          {0, NG, NG, -1},
          {1, NG, NG, -6},
          {0, NG, NG, 2},
          {0, NG, NG, -5},
          {1, NG, NG, -7}}},
        {"high-speed peck from R 0",
         "[73]\nRAPID PECK Z=0.5\n",
         0,
         -3,
         1,
         {{1, NG, NG, -1},
          {0, NG, NG, -0.5},
          {1, NG, NG, -2},
          {0, NG, NG, -1.5},
          {1, NG, NG, -3},
          {0, NG, NG, -2.5},
          {1, NG, NG, -3}}},
        // The work surface above zero: the pecks start at R and never pass the bottom.
        {"high-speed peck above zero",
         "[73]\nRAPID PECK Z=0.5\n",
         12,
         8,
         1,
         {{1, NG, NG, 11},
          {0, NG, NG, 11.5},
          {1, NG, NG, 10},
          {0, NG, NG, 10.5},
          {1, NG, NG, 9},
          {0, NG, NG, 9.5},
          {1, NG, NG, 8},
          {0, NG, NG, 8.5},
          {1, NG, NG, 8}}},
        // Without Q the hole is still drilled: to the R level, then one feed to the bottom.
        {"Q 0: one feed", "[83]\nPECK Z=1\n", 2, -10, 0, {{0, NG, NG, 2}, {1, NG, NG, -10}}},
        {"Q 0, rapid pecks: one feed", "[73]\nRAPID PECK Z=1\n", 2, -10, 0, {{1, NG, NG, -10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.script);
        StartAt(20);
        const int32_t g = std::string(c.script).starts_with("[83]") ? 83 : 73;
        const auto out = Run(Rec().Cycle(g).Hole(0, 0, c.bottom, c.rLevel).Word(qPrefix, c.q));
        ExpectMoves(out, c.moves);
        for (const auto& r : out)
            EXPECT_GE(static_cast<double>(r.Values[zPrefix]), c.bottom);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(CycleExpandTest, IncrementalLevelsCountFromTheInitialLevel) {
    Script(kDrill);
    StartAt(20);
    // G91: R is the distance from the initial level, Z the distance from R.
    const auto out = Run(Rec().Cycle(81).Incremental().Hole(10, 5, -12, -18));
    ExpectMoves(out, {{0, 10, 5, 2}, {1, NG, NG, -10}, {0, NG, NG, 2}});
}

TEST_F(CycleExpandTest, ExpansionStopsAtTheRecordLimit) {
    Script(kDrill);
    const struct {
        int k;
        bool handler;
        size_t records;
        size_t errors;
    } cases[] = {{99, true, 297, 0}, {100, true, 299, 1}, {1000, true, 299, 1}, {100, false, 299, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        errors.clear();
        if (!c.handler) stage.SetOnErrorEvent(nullptr);
        StartAt(20);
        upstream.push_back(Rec().Cycle(81).Hole(0, 0, -5, 2).Word(kprefix, c.k).Modal(KXprefix, 1));
        upstream.push_back(Rec().Word(zPrefix, 50)); // the next block still comes through
        const auto out = Drain();
        ASSERT_EQ(out.size(), c.records + 1);
        EXPECT_EQ(static_cast<double>(out.back().Values[zPrefix]), 50);
        ASSERT_EQ(errors.size(), c.errors);
        if (c.errors) {
            EXPECT_EQ(errors[0].pos, 7); // the cycle block's line
            EXPECT_EQ(errors[0].text, "Cycle expansion exceeds limits");
            EXPECT_EQ(errors[0].message, "Check parameters and units are correct");
        }
    }
}

TEST_F(CycleExpandTest, OnlyBlocksThatPositionRunTheModalCycle) {
    Script(kDrill);
    const struct {
        const char* name;
        TCNC_Groups block;
        size_t records;
    } cases[] = {
        {"comment line", Rec().Cycle(81).Modal(xPrefix, 10).Modal(zPrefix, -5), 1},
        {"M code line",
         [] {
             Rec r;
             r.Cycle(81).Modal(zPrefix, -5);
             r.r.groups[group_m] = 8;
             r.r.group_changed[group_m] = true;
             return r.r;
         }(),
         1},
        {"feed change", Rec().Cycle(81).Word(fPrefix, 200), 1},
        {"dwell line",
         [] {
             Rec r;
             r.Cycle(81).Word(pPrefix, 100).Word(xPrefix, 1);
             r.r.groups[group00] = fnc_dwell;
             r.r.group_changed[group00] = true;
             return r.r;
         }(),
         1},
        {"motion code ends the cycle for its line",
         [] {
             Rec r;
             r.Cycle(81).Word(xPrefix, 30);
             r.r.groups[group01] = fnc_linear;
             r.r.group_changed[group01] = true;
             return r.r;
         }(),
         1},
        {"new X", Rec().Cycle(81).Word(xPrefix, 20).Modal(zPrefix, -5).Modal(rPrefix, 2), 3},
        {"new R", Rec().Cycle(81).Word(rPrefix, 3).Modal(zPrefix, -5), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartAt(20);
        const auto out = Run(c.block);
        ASSERT_EQ(out.size(), c.records);
        if (c.records == 1) {
            EXPECT_FALSE(out[0].InCycle);
            EXPECT_TRUE(out[0].Cycle_description.empty());
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(CycleExpandTest, MissingScriptOrSectionIsReportedNamingTheCycle) {
    const struct {
        const char* name;
        const char* script; // nullptr: no cycles.ini at all
        std::vector<std::string> inMessage;
    } cases[] = {
        {"no cycles.ini", nullptr, {"G82", "cycles.ini"}},
        {"no section", kDrill, {"G82", "[82]"}},
        {"empty section", "[82]\n; nothing yet\n[81]\nCUT Z=\n", {"G82", "[82]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        std::filesystem::remove(folder / "cycles.ini");
        if (c.script) Script(c.script);
        upstream.push_back(Rec().Cycle(82).Hole(0, 0, -5, 2).Word(pPrefix, 100));
        upstream.push_back(Rec().Word(zPrefix, 50));
        const auto out = Drain();
        // The block gives nothing; the next upstream block is pulled and delivered.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(static_cast<double>(out[0].Values[zPrefix]), 50);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].pos, 7);
        EXPECT_EQ(errors[0].text, "Canned cycle not defined");
        for (const auto& part : c.inMessage)
            EXPECT_NE(errors[0].message.find(part), std::string::npos) << errors[0].message;
    }
}

// The script is read again only when it changed, but every change reaches the cycle blocks after the
// next rewind (a hole of the modal cycle) or the next block that programs the cycle: one of another
// size, and one of the same size with only its time stamp to tell.
TEST_F(CycleExpandTest, AnEditedScriptReachesTheNextCycleBlock) {
    const auto hole = [this] { return Run(Rec().Cycle(81).Hole(10, 5, -5, 2)).size(); };
    const auto programmed = [this] {
        Rec block = Rec().Cycle(81).Hole(10, 5, -5, 2);
        block.r.group_changed[group09] = true;
        return Run(block).size();
    };
    const auto rewind = [this] {
        stage.Reset();
        StartAt(20);
    };
    Script(kDrill);
    StartAt(20);
    EXPECT_EQ(hole(), 3u);
    EXPECT_EQ(hole(), 3u);
    Edit("[81]\nRAPID XYZ=\nCUT Z=\nCUT R=\nRAPID R=\n");
    rewind();
    EXPECT_EQ(hole(), 4u);
    EXPECT_EQ(hole(), 4u);
    // As long as the last one, with a step fewer; the clock may not have moved since the last write.
    const auto before = std::filesystem::last_write_time(folder / "cycles.ini");
    Edit("[81]\nRAPID XYZ=\nCUT Z=\n;;;;;;;;;;;;;;;\n");
    std::filesystem::last_write_time(folder / "cycles.ini", before + std::chrono::seconds(1));
    EXPECT_EQ(programmed(), 2u);
    EXPECT_EQ(hole(), 2u);
    Edit(kDrill);
    rewind();
    EXPECT_EQ(hole(), 3u);
    std::filesystem::remove(folder / "cycles.ini");
    rewind();
    EXPECT_EQ(hole(), 0u);
    EXPECT_EQ(errors.size(), 1u);
    // Put back, the script is found by the next hole without a rewind.
    Edit(kDrill);
    EXPECT_EQ(hole(), 3u);
    EXPECT_EQ(errors.size(), 1u);
}

// A run of the whole pipeline uses the script as it stands when the run starts: an edit between two
// runs of one program changes every hole of the second, modal holes included.
TEST(CycleScriptEdit, AnEditBetweenRunsChangesEveryHole) {
    const auto folder = cvtest::MakeTempDir("cycles_runs");
    setenv("CUTVANE_DATA_DIR", folder.c_str(), 1);
    std::ofstream(folder / "cycles.ini") << kDrill;
    TFullPipeline p;
    p.Harness.SetUpGeneral(0.05, 5, 5000, 5000, 2000, 10, 0);
    p.Harness.SetProgramText("G21 G17 G90\nG0 X0 Y0 Z20\nG99 G81 X0 Y0 Z-5 R2 F100\nX10\nX20\nG80\nM30\n");
    const auto cuts = [&p] {
        p.Harness.CycleStop();
        p.Harness.CycleRewind();
        int n = 0;
        p.Harness.Run([&n](const TCNC_data& block) { n += block.G == 1; });
        return n;
    };
    EXPECT_EQ(cuts(), 3);
    std::ofstream(folder / "cycles.ini") << "[81]\nRAPID XYZ=\nCUT Z=\nCUT R=\nRAPID R=\n";
    EXPECT_EQ(cuts(), 6);
    EXPECT_TRUE(p.Errors().empty());
}

TEST_F(CycleExpandTest, PeckValueThatIsNoNumberIsReported) {
    const char* values[] = {"deep", "", "1,5"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        errors.clear();
        Script(std::string("[83]\nRAPID XYZ=\nPECK Z=") + value + "\nRAPID R=\n");
        StartAt(20);
        std::vector<TCNC_Groups> out;
        EXPECT_NO_THROW(out = Run(Rec().Cycle(83).Hole(0, 0, -10, 2).Word(qPrefix, 4)));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, "Canned cycle step error");
        EXPECT_NE(errors[0].message.find("G83"), std::string::npos);
        EXPECT_NE(errors[0].message.find(std::string("\"") + value + "\""), std::string::npos);
        // The steps before the bad one stand; nothing after it is made.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_FALSE(out[0].InCycle);
    }
}

TEST_F(CycleExpandTest, SingleRecordSteps) {
    const struct {
        const char* line;
        double p;
        std::string description;
        double recordP;
    } cases[] = {
        {"DWELL=0", 500, "G04 P500", 500},
        {"DWELL=", 250.4, "G04 P250", 250.4},
        {"DWELL=300", 500, "G04 P300", 300},
        {"SPINDLE CW=", 0, "M03", 0},
        {"spindle ccw=", 0, "M04", 0},
        {"SPINDLE ORIENTATE+=", 0, "G0 X9.500 ", 0}, // Q as given, sign included
        {"SPINDLE ORIENTATE-=", 0, "G0 X10.500 ", 0},
        {"FLOOD COOLANT=", 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Script(std::string("[82]\n") + c.line + "\n");
        StartAt(20);
        const auto out = Run(Rec().Cycle(82).Hole(10, 5, -5, 2).Word(pPrefix, c.p).Word(qPrefix, -0.5));
        if (c.description.empty()) {
            EXPECT_TRUE(out.empty()); // an unknown step word makes nothing, in any number of repeats
            EXPECT_TRUE(Run(Rec().Cycle(82).Hole(10, 5, -5, 2).Word(kprefix, 2e9)).empty());
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        const TCNC_Groups& r = out[0];
        EXPECT_EQ(r.Cycle_description, c.description);
        EXPECT_FALSE(r.Changed[yPrefix] || r.Changed[zPrefix]); // never the block's own Z
        if (c.description.starts_with("G04")) {
            EXPECT_EQ(r.groups[group00], fnc_dwell);
            EXPECT_TRUE(r.Changed[pPrefix]);
            EXPECT_EQ(static_cast<double>(r.Values[pPrefix]), c.recordP);
        } else if (c.description.starts_with("M")) {
            EXPECT_TRUE(r.group_changed[group_m]);
            EXPECT_EQ(static_cast<double>(r.Values[mCode]), c.description == "M03" ? 3 : 4);
            EXPECT_FALSE(r.Changed[xPrefix]);
        } else {
            EXPECT_EQ(r.groups[group01], fnc_fastTraverse);
            EXPECT_TRUE(r.Changed[xPrefix]);
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(CycleExpandTest, ReferenceReturnGoesThroughTheIntermediatePoint) {
    Script(kDrill);
    auto g28 = [](int32_t cycle) {
        Rec r;
        r.Cycle(cycle).Word(xPrefix, 0).Word(yPrefix, 0).Modal(zPrefix, 15);
        r.r.groups[group00] = fnc_gotoReference;
        r.r.group_changed[group00] = true;
        return r.r;
    };
    // Also while a cycle is modal: the intermediate point is no hole.
    for (int32_t cycle : {fnc_deactivate, fnc_boring_81}) {
        SCOPED_TRACE(cycle);
        const auto out = Run(g28(cycle));
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].groups[group00], fnc_gotoReference);
        EXPECT_TRUE(out[0].InCycle);
        EXPECT_EQ(out[0].Cycle_description, "G0 X0.000 Y0.000 Z15.000 ");
        EXPECT_EQ(out[1].groups[group00], fnc_gotoReference);
        EXPECT_FALSE(out[1].InCycle);
        EXPECT_EQ(static_cast<double>(out[1].Values[xPrefix]), NG);
        EXPECT_EQ(static_cast<double>(out[1].Values[zPrefix]), NG);
    }
}

TEST_F(CycleExpandTest, NothingFromUpstreamGivesNothing) {
    TCNC_Groups data = Rec().Word(zPrefix, 3);
    EXPECT_FALSE(stage.Get_data(data));
    EXPECT_EQ(static_cast<double>(data.Values[zPrefix]), 3);
    EXPECT_EQ(stage.StoreCount(), 0);
}

// ---------------------------------------------------------------------------------------------------
// The shipped script through the whole pipeline: parser, metric, absolute, optimiser, arcs, cycles,
// final block.

struct Pipeline {
    TPipelineHarness h;
    TCircularExpand arc;
    TCycleExpand cycles;
    std::vector<Error> errors;

    Pipeline() {
        arc.SetOnNextCycleNotify([this](void*, TCNC_Groups& d) { h.PullOptimised(d); });
        cycles.SetOnNextCycleNotify([this](void*, TCNC_Groups& d) {
            if (h.CycleState() == csRunning) arc.Get_data(d);
        });
        // The core's interpreter error report stops the run.
        cycles.SetOnErrorEvent(
            [this](void*, int32_t pos, const std::string& text, const std::string& message) {
                errors.push_back({pos, text, message});
                h.CycleStop();
            });
        h.SetLaterStages({[this](TCNC_Groups& d) {
                              if (h.CycleState() == csRunning) cycles.Get_data(d);
                          },
                          nullptr,
                          [this] {
                              cycles.Reset();
                              arc.Reset();
                          }});
    }
    std::vector<TCNC_data> Run(const std::string& program) {
        h.SetProgramText(program);
        return h.RunProgram();
    }
};

std::vector<TCNC_data> Moves(const std::vector<TCNC_data>& blocks) {
    std::vector<TCNC_data> out;
    for (const auto& b : blocks)
        if (b.G >= 0 && b.G <= 3) out.push_back(b);
    return out;
}

TEST(ShippedCycles, EveryCycleRunsThroughThePipeline) {
    setenv("CUTVANE_DATA_DIR", cvtest::ShippedDataDir().c_str(), 1);
    vcl::TMemIniFile ini(TCycleExpand::CyclesFileName());
    const char* known[] = {
        "RAPID XY",          "RAPID R LEVEL", "RAPID XYZ", "RAPID R",    "CUT Z",       "CUT R",
        "RAPID PECK Z",      "PECK Z",        "DWELL",     "SPINDLE CW", "SPINDLE CCW", "SPINDLE ORIENTATE+",
        "SPINDLE ORIENTATE-"};

    for (int32_t g : {73, 74, 76, 81, 82, 83, 84, 85, 86, 87, 89}) {
        SCOPED_TRACE(g);
        vcl::TStringList steps;
        ini.ReadSection(std::to_string(g), steps);
        ASSERT_GT(steps.Count(), 0);
        for (int i = 0; i < steps.Count(); ++i)
            EXPECT_TRUE(std::any_of(std::begin(known), std::end(known), [&](const char* w) {
                return steps[i] == w;
            })) << steps[i];

        Pipeline p;
        const auto blocks = p.Run("G21 G90 G17\nG0 X0 Y0 Z20\nG98 G" + std::to_string(g) +
                                  " X10 Y5 Z-6 R2 Q2 P100 F100\nX30\nG80\nG0 Z50\nM30\n");
        EXPECT_TRUE(p.errors.empty()) << p.errors.front().message;
        const auto moves = Moves(blocks);
        // Both holes are reached at the bottom; nothing goes below it; each hole ends at the initial
        // level, since G98 returns there.
        int bottoms = 0;
        for (const auto& m : moves) {
            if (m.Z != NG) {
                EXPECT_GE(m.Z, -6.0 - 1e-9);
            }
            if (m.Z == -6.0 && m.G == 1) ++bottoms;
        }
        EXPECT_GE(bottoms, 2);
        bool at30 = false;
        for (const auto& m : moves)
            at30 = at30 || m.X == 30;
        EXPECT_TRUE(at30);
        ASSERT_GE(moves.size(), 2u);
        EXPECT_EQ(moves.back().Z, 50);
    }
}

TEST(ShippedCycles, IncrementalRepeatsAndHelicesInTheFullPipeline) {
    setenv("CUTVANE_DATA_DIR", cvtest::ShippedDataDir().c_str(), 1);
    Pipeline p;
    const auto blocks = p.Run("G21 G90 G17\nG0 X0 Y0 Z20\nG91 G99 G81 X10 Z-10 R-18 K3 F100\nG80 G90\n"
                              "G0 X10 Y0 Z0\nG2 X0 Y-10 Z-2 I-10 J0 F200\nG19 G3 Y0 Z8 J10 K0\nM30\n");
    EXPECT_TRUE(p.errors.empty());
    EXPECT_TRUE(p.h.Errors().empty()) << p.h.Errors().front().error_string;
    const auto moves = Moves(blocks);
    // Three holes 10 apart, each reached over the hole and then at the R level 2, down to Z -8.
    std::vector<double> holes;
    for (size_t i = 0; i + 1 < moves.size(); ++i)
        if (moves[i].G == 0 && moves[i].X != NG && moves[i].Z == NG && moves[i + 1].Z == 2)
            holes.push_back(moves[i].X);
    EXPECT_EQ(holes, (std::vector<double>{10, 20, 30}));
    int drills = 0, chords = 0;
    for (const auto& m : moves) {
        if (m.G == 1 && m.Z == -8) ++drills;
        if (m.G == 1 && m.Z != NG && m.Z < 0 && m.Z > -2) ++chords; // the helix climbing down
        EXPECT_NE(m.G, 2);
        EXPECT_NE(m.G, 3); // the helix and the YZ arc are both expanded
    }
    EXPECT_EQ(drills, 3);
    EXPECT_GT(chords, 50);
}

} // namespace
