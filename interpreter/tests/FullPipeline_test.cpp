// Whole programs through every stage, as the control core runs them: the finished moves or the error
// and its line, for programs other controls of the same dialect run as written, and the limits that
// end a run before it can grow without bound.
#include "interpreter/FullPipeline.h"
#include "interpreter/tests/support/BlockTrace.h"
#include "platform/rtl/NumberText.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double NG = NotGivenReal;

struct Move {
    int32_t line;
    int32_t g;
    double x, y, z;
};

struct Machine {
    double tool = 0;   // diameter
    double chord = 0;  // arc expansion on with this chord length when above 0
    bool skip = false; // block skip switch
    bool inch = false; // start in G20
};

struct Outcome {
    bool skip = false;
    std::vector<TCNC_data> blocks;
    std::vector<TPipelineHarness::TError> errors;
    const TFullPipeline* pipeline = nullptr;
};

class FullPipeline : public ::testing::Test {
public:
    FullPipeline() { setenv("CUTVANE_DATA_DIR", cvtest::ShippedDataDir().c_str(), 1); }

    Outcome Run(const std::string& program, const Machine& m = {}) { return RunOn(p, program, m); }

    static Outcome RunOn(TFullPipeline& p, const std::string& program, const Machine& m = {}) {
        p.SetToolDiameter(m.tool);
        p.SetArcExpansion(m.chord > 0, m.chord > 0 ? m.chord : 0.2);
        p.Harness.SetBlockSkip(m.skip);
        p.Harness.SetUnits(m.inch ? Inch : Metric);
        Outcome o;
        o.skip = m.skip;
        o.blocks = p.Run(program);
        o.errors = p.Errors();
        o.pipeline = &p;
        return o;
    }

    // The moves (G0 to G3) of the blocks, skipped blocks left out as the outputs leave them out.
    static std::vector<Move> Moves(const Outcome& o) {
        std::vector<Move> moves;
        for (const TCNC_data& b : o.blocks)
            if (b.G >= 0 && b.G <= 3 && !(b.Skip && o.skip))
                moves.push_back({b.LineNumber, b.G, b.X, b.Y, b.Z});
        return moves;
    }

    TFullPipeline p;
};

void ExpectMoves(const std::vector<Move>& actual, const std::vector<Move>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE("move " + std::to_string(k));
        EXPECT_EQ(actual[k].line, expected[k].line);
        EXPECT_EQ(actual[k].g, expected[k].g);
        for (auto [a, e] : {std::pair{actual[k].x, expected[k].x}, std::pair{actual[k].y, expected[k].y},
                            std::pair{actual[k].z, expected[k].z}}) {
            if (e == NG)
                EXPECT_EQ(a, NG);
            else
                EXPECT_NEAR(a, e, 2e-3);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Programs whose moves were wrong

// G81 from Z50 at X10 and X20 (R2, bottom -5): over each hole at the level the tool is at, rapid to R,
// feed to the bottom, rapid to the return level.
std::vector<Move> TwoHoles(double returnZ) {
    std::vector<Move> moves{{1, 0, 0, 0, 50}};
    for (int32_t line : {2, 3}) {
        const std::vector<Move> hole{{line, 0, 10.0 * (line - 1), 0, NG},
                                     {line, 0, NG, NG, 2},
                                     {line, 1, NG, NG, -5},
                                     {line, 0, NG, NG, returnZ}};
        moves.insert(moves.end(), hole.begin(), hole.end());
    }
    return moves;
}

TEST_F(FullPipeline, ProgramsGiveTheMovesOtherControlsMake) {
    struct Case {
        const char* what;
        const char* program;
        Machine machine;
        std::vector<Move> moves;
    };
    const Case cases[] = {
        {"a move beside G94 or G54 keeps its G code",
         "G0 X0 Y0 Z50\nG94 G1 X10 Y10 F100\nG54 G0 X20\n",
         {},
         {{1, 0, 0, 0, 50}, {2, 1, 10, 10, NG}, {3, 0, 20, NG, NG}}},
        {"the usual CAM safety line runs", "G00 G17 G21 G40 G49 G80 G90\nG0 X1 Y1\n", {}, {{2, 0, 1, 1, NG}}},
        {"G81 with G98: over the hole at Z50, rapid to R, feed, back to Z50",
         "G0 X0 Y0 Z50\nG98 G81 X10 Y0 Z-5 R2 F100\nX20\nG80\n",
         {},
         TwoHoles(50)},
        {"G81 with G99: no diagonal rapid down to R",
         "G0 X0 Y0 Z50\nG99 G81 X10 Y0 Z-5 R2 F100\nX20\nG80\n",
         {},
         TwoHoles(2)},
        {"G83 without Q drills to depth in one feed",
         "G0 X0 Y0 Z50\nG83 X10 Y0 Z-5 R2 F100\nG80\n",
         {},
         {{1, 0, 0, 0, 50},
          {2, 0, 10, 0, NG},
          {2, 0, NG, NG, 2},
          {2, 0, NG, NG, 2},
          {2, 1, NG, NG, -5},
          {2, 0, NG, NG, 50}}},
        {"the words of G51 are a centre: no plunge to Z0",
         "G0 X0 Y0 Z50\nG51 X0 Y0 Z0 I1 J1 K1\nG1 X10 F100\n",
         {},
         {{1, 0, 0, 0, 50}, {3, 1, 10, NG, NG}}},
        {"G51 without factors scales by 1",
         "G0 X0 Y0 Z50\nG51 X0 Y0\nG1 X10 Y4 F100\n",
         {},
         {{1, 0, 0, 0, 50}, {3, 1, 10, 4, NG}}},
        {"G51 scales about its centre",
         "G0 X0 Y0 Z5\nG51 X10 Y10 I2 J2\nG1 X15 Y10 F100\n",
         {},
         {{1, 0, 0, 0, 5}, {3, 1, 20, 10, NG}}},
        {"the words of G68 are a centre, the next move starts from where the tool is",
         "G0 X0 Y0 Z50\nG68 X20 Y20 R90\nG1 X10 F100\n",
         {},
         {{1, 0, 0, 0, 50}, {3, 1, 40, 10, NG}}},
        {"a skipped block leaves the position the next blocks start from",
         "G0 X0 Y0\nG91 G1 X5 F100\n/X5\nX5\n",
         {.skip = true},
         {{1, 0, 0, 0, NG}, {2, 1, 5, NG, NG}, {4, 1, 10, NG, NG}}},
        {"a skipped block changes no modal code: neither G91 nor G20 acts",
         "G21 G90 G17\nG0 X0 Y0 Z5\n/G91\nG1 X5 F100\nG1 X5\n/G20\nG1 Y1\nG1 X8\n",
         {.skip = true},
         // Absolute millimetres throughout: X5, X5 again, Y1 (not 25.4), X8.
         {{2, 0, 0, 0, 5}, {4, 1, 5, NG, NG}, {5, 1, 5, NG, NG}, {7, 1, NG, 1, NG}, {8, 1, 8, NG, NG}}},
        {"without block skip the marked block runs",
         "G0 X0 Y0\nG91 G1 X5 F100\n/X5\nX5\n",
         {},
         {{1, 0, 0, 0, NG}, {2, 1, 5, NG, NG}, {3, 1, 10, NG, NG}, {4, 1, 15, NG, NG}}},
        {"the closing side before G40 stays one radius off the wall",
         "G0 X-5 Y-5\nG41 G1 X0 Y0 F100\nY10\nX10\nY0\nX0\nG40 G1 X-5 Y-5\n",
         {.tool = 4},
         {{1, 0, -5, -5, NG},
          {2, 1, -2, 2 * std::sqrt(2.0) - 2, NG},
          {3, 1, -2, 12, NG},
          {4, 1, 12, 12, NG},
          {5, 1, 12, -2, NG},
          {6, 1, 0, -2, NG},
          {7, 1, -5, -5, NG}}},
        {"a contour that ends with an arc leaves from the arc's offset end",
         "G0 X-5 Y0\nG41 G1 X0 Y0 F100\nG1 X10 Y0\nG3 X20 Y10 I0 J10\nG40 G1 X30 Y10\n",
         {.tool = 4},
         // Tool left, radius 2: the lines run on y = 2; the arc about (10, 10) of radius 10 runs on
         // radius 10 - 2 = 8 from (10, 2) to (18, 10); G40 goes on from there, never to (20, 10).
         {{1, 0, -5, 0, NG}, {2, 1, 0, 2, NG}, {3, 1, 10, 2, NG}, {4, 3, 18, 10, NG}, {5, 1, 30, 10, NG}}},
        {"an arc start-up after a G41 line of its own starts on the offset circle",
         "G0 X-10 Y0\nG41\nG3 X0 Y-10 I10 J0 F100\nG1 X10\nG40 G1 X20 Y-20\n",
         {.tool = 4},
         {{1, 0, -10, 0, NG}, {3, 1, -8, 0, NG}, {3, 3, 0, -8, NG}, {4, 1, 10, -8, NG}, {5, 1, 20, -20, NG}}},
        {"a tangent line-arc joint of four-place CAM output keeps its quarter turn",
         "G0 X13.8772 Y90\nG41 G1 X13.8772 Y100 F100\nY106.9544\nG3 X8.3373 Y112.4943 I-5.54 J0\nG1 X0\n"
         "G40 G1 X-5 Y120\n",
         {.tool = 6},
         {{1, 0, 13.8772, 90, NG},
          {2, 1, 10.8772, 100, NG},
          {3, 1, 10.8772, 106.9544, NG},
          {4, 3, 8.3373, 109.4943, NG},
          {5, 1, 0, 109.4943, NG},
          {6, 1, -5, 120, NG}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFullPipeline fresh;
        const Outcome o = RunOn(fresh, c.program, c.machine);
        EXPECT_TRUE(o.errors.empty()) << o.errors.front().error_message;
        ExpectMoves(Moves(o), c.moves);
    }
}

// The chords of a line's expanded arc, each checked to end on the circle of that radius about 0, 0.
int ChordsOnCircle(const Outcome& o, int32_t line, double radius) {
    int chords = 0;
    for (const TCNC_data& b : o.blocks)
        if (b.LineNumber == line && b.G == 1) {
            ++chords;
            EXPECT_NEAR(std::hypot(b.X, b.Y), radius, 0.01);
        }
    return chords;
}

TEST_F(FullPipeline, ArcsUnderCompensationKeepTheirSweep) {
    // A full circle under G41 is cut whole on its offset circle.
    Outcome o =
        Run("G0 X-20 Y0\nG41 G1 X-10 Y0 F100\nG2 X-10 Y0 I10 J0\nG1 Y5\nG40 G1 X-20 Y5\n", {.tool = 4});
    ASSERT_TRUE(o.errors.empty());
    int circles = 0;
    for (const TCNC_data& b : o.blocks)
        if (b.G == 2) {
            ++circles;
            EXPECT_NEAR(static_cast<double>(b.arcAngle), 360, 1e-3);
            EXPECT_NEAR(std::hypot(b.X, b.Y), 12, 2e-3);
        }
    EXPECT_EQ(circles, 1);

    // One helical turn entered square to it: the chords inside the corner are left out, the others
    // lie one tool radius outside the circle.
    o = Run("G0 X-20 Y0 Z0\nG41 G1 X-10 Y0 F100\nG2 X-10 Y0 Z-2 I10 J0\nG40 G1 X-20 Y0\n", {.tool = 2});
    ASSERT_TRUE(o.errors.empty()) << o.errors.front().error_message;
    EXPECT_GT(ChordsOnCircle(o, 3, 11), 300);

    // One helical turn entered along its tangent: every chord one tool radius outside the circle.
    o = Run("G0 X-10 Y-20 Z0\nG41 G1 X-10 Y-10 F100\nY0\nG2 X-10 Y0 Z-2 I10 J0\nG1 Y5\nG40 G1 X-20 Y5\n",
            {.tool = 2});
    ASSERT_TRUE(o.errors.empty()) << o.errors.front().error_message;
    EXPECT_GT(ChordsOnCircle(o, 4, 11), 300);
}

TEST_F(FullPipeline, CompensationInTheXZAndYZPlanesStaysInThatPlane) {
    // G18 is seen from +Y (Z to the right, X up): G41 keeps the tool left of the path there. The
    // square runs anticlockwise in that view, so the tool stays inside it; Y never moves.
    Outcome o = Run("G18 G0 X-5 Z-5\nG41 G1 X0 Z0 F100\nZ10\nX10\nZ0\nG40 G1 X15 Z-5\n", {.tool = 4});
    ASSERT_TRUE(o.errors.empty()) << o.errors.front().error_message;
    std::vector<Move> moves = Moves(o);
    for (const Move& m : moves)
        EXPECT_EQ(m.y, NG);
    ASSERT_EQ(moves.size(), 6u);
    moves.erase(moves.begin(), moves.begin() + 2);
    ExpectMoves(moves, {{3, 1, 2, NG, 8}, {4, 1, 8, NG, 8}, {5, 1, 8, NG, 0}, {6, 1, 15, NG, -5}});

    // G19 is seen from +X (Y to the right, Z up): the same square runs clockwise there, so the tool
    // stays outside it; X never moves.
    o = Run("G19 G0 Y-5 Z-5\nG41 G1 Y0 Z0 F100\nZ10\nY10\nZ0\nG40 G1 Y15 Z-5\n", {.tool = 4});
    ASSERT_TRUE(o.errors.empty()) << o.errors.front().error_message;
    moves = Moves(o);
    for (const Move& m : moves)
        EXPECT_EQ(m.x, NG);
    ASSERT_EQ(moves.size(), 6u);
    moves.erase(moves.begin(), moves.begin() + 2);
    ExpectMoves(moves, {{3, 1, NG, -2, 12}, {4, 1, NG, 12, 12}, {5, 1, NG, 12, 0}, {6, 1, NG, 15, -5}});
}

// ---------------------------------------------------------------------------------------------------
// Errors, each naming its line and its stage

// A program that must end with an error on a line, with a text in one field of the error.
struct ErrorCase {
    const char* what;
    const char* program;
    Machine machine;
    int32_t line;
    const char* text;
};

template <std::size_t N>
void ExpectFirstErrors(const ErrorCase (&cases)[N], std::string TPipelineHarness::TError::*field, bool only) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        TFullPipeline fresh;
        const Outcome o = FullPipeline::RunOn(fresh, c.program, c.machine);
        ASSERT_FALSE(o.errors.empty());
        if (only) {
            EXPECT_EQ(o.errors.size(), 1u);
        }
        EXPECT_EQ(o.errors[0].Error_pos, c.line);
        EXPECT_EQ(o.errors[0].*field, c.text);
        for (const TCNC_data& b : o.blocks)
            for (double v : {b.X, b.Y, b.Z})
                EXPECT_TRUE(std::isfinite(v));
    }
}

TEST_F(FullPipeline, ErrorsNameTheirLine) {
    const ErrorCase cases[] = {
        {"F0 on a feed move",
         "G0 X0 Y0 Z0\nG1 X10 F0\n",
         {},
         2,
         "A cutting move needs a feed rate above 0 (F0)"},
        {"a negative feed",
         "G1 X1 F100\nG1 X10 F-5\n",
         {},
         2,
         "A cutting move needs a feed rate above 0 (F-5)"},
        {"compensation started on an arc",
         "G0 X0 Y0\nG41 G2 X10 Y0 R5 F100\nG1 X20\nG40 G1 X30\n",
         {.tool = 4},
         2,
         "Cannot Start or End with an Arc"},
        {"a round on the last move",
         "G0 X0 Y0\nG1 X5 F100\nX10 ,R2\n",
         {},
         3,
         "No move follows the chamfer or corner R"},
        {"a variable grown past any number",
         "#1=10\n#1=#1*#1\n#1=#1*#1\n#1=#1*#1\n#1=#1*#1\n#1=#1*#1\n#1=#1*#1\n#1=#1*#1\n#1=#1*#1\n#1=#1*#1\n"
         "#1=#1*#1\nG1 X#1 F100\n",
         {},
         12,
         "Error in code, Value is invalid"},
        {"two codes of one group", "G0 G1 X5\n", {}, 1, "Error too many G codes on one line"},
    };
    ExpectFirstErrors(cases, &TPipelineHarness::TError::error_message, true);
}

TEST_F(FullPipeline, StageErrorsComeFromTheStageItself) {
    Outcome o = Run("G0 X0 Y0\nG41 G2 X10 Y0 R5 F100\nG1 X20\nG40 G1 X30\n", {.tool = 4});
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].Sender, static_cast<void*>(&p.Comp));
    o = Run("G0 X0 Y0\nG1 X5 F100\nX10 ,R2\n");
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].Sender, static_cast<void*>(&p.Corner));
}

TEST_F(FullPipeline, AMessageShowsWholeOnItsOwnBlockOnly) {
    const Outcome o = Run("G0 X0 Y0\n?check\nG1 X5 F100\n");
    ASSERT_TRUE(o.errors.empty());
    std::vector<std::string> messages;
    for (const TCNC_data& b : o.blocks)
        if (b.LineNumber > 0) messages.push_back(b.Misc_Message);
    EXPECT_EQ(messages, (std::vector<std::string>{"", "check", ""}));
}

TEST_F(FullPipeline, ASkippedBlockGivesNoFeedSpindleWorkOffsetOrMessage) {
    const char* program = "G0 X0 Y0 Z5\nG1 X1 F100 S500\n/G55 G1 X2 F900 S900 M3\n/?skipped\nG1 X3\n";
    for (bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "skip on" : "skip off");
        TFullPipeline fresh;
        const Outcome o = RunOn(fresh, program, {.skip = skip});
        ASSERT_TRUE(o.errors.empty()) << o.errors.front().error_message;
        int offsets = 0, messages = 0, m3 = 0;
        const TCNC_data* last = nullptr;
        for (const TCNC_data& b : o.blocks) {
            offsets += b.G == 55;
            messages += b.G == ShowQuestion;
            m3 += b.M == 3;
            if (b.LineNumber == 5) last = &b;
        }
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->X, 3);
        // With skip on line 5 still runs at F100 S500 in G54; with it off line 3's words hold.
        EXPECT_EQ(last->F, skip ? 100 : 900);
        EXPECT_EQ(last->S, skip ? 500 : 900);
        EXPECT_EQ(last->Offset, skip ? 54 : 55);
        EXPECT_EQ(offsets, skip ? 0 : 1);
        EXPECT_EQ(messages, skip ? 0 : 1);
        EXPECT_EQ(m3, skip ? 0 : 1);
    }
}

// ---------------------------------------------------------------------------------------------------
// Limits: no program makes the pipeline hold or loop without bound

TEST_F(FullPipeline, AFineArcIsDeliveredChordByChord) {
    // A full circle of R500 in chords of 0.01 mm: 314,000 chords, made one at a time.
    std::size_t chords = 0;
    p.SetArcExpansion(true, 0.01);
    p.Harness.SetProgramText("G0 X-500 Y0 Z0\nG1 F1000\nG2 X-500 Y0 I500 J0\nM30\n");
    p.Harness.CycleRewind();
    p.Harness.Run([&](const TCNC_data& b) {
        if (b.LineNumber == 3) ++chords;
    });
    EXPECT_TRUE(p.Errors().empty());
    EXPECT_GT(chords, 314000u);
    EXPECT_EQ(p.Arcs.StoreCount(), 0);
}

TEST_F(FullPipeline, LimitsEndTheRunWithAnErrorNamingTheLine) {
    const ErrorCase cases[] = {
        {"an arc needing more chords than allowed",
         "G0 X-30000 Y0\nG2 X-30000 Y0 I30000 J0 F100\n",
         {.chord = 0.01},
         2,
         "Arc Expansion Error"},
        {"too many records from one cycle block",
         "G0 X0 Y0 Z10\nG83 X1 Y1 Z-741 R1 Q0.001 F100\n",
         {},
         2,
         "Cycle expansion exceeds limits"},
        {"too many repeats of one cycle block",
         "G0 X0 Y0 Z10\nG91 G81 X1 Z-1 R-8 K100000 F100\n",
         {},
         2,
         "Cycle expansion exceeds limits"},
    };
    ExpectFirstErrors(cases, &TPipelineHarness::TError::error_string, false);
}

TEST_F(FullPipeline, AnArcThatAlsoHoldsACycleDrillsOnce) {
    // G2 and G81 on one line in G20 with arc expansion on: the cycle runs at the block's end point,
    // not at every chord of the arc.
    const Outcome o =
        Run("G20 G0 X0 Y0 Z1\nG2 X5 G81 X1 Y1 Z-741 R1 F10\nG80\n", {.chord = 0.01, .inch = true});
    int feeds = 0;
    for (const TCNC_data& b : o.blocks)
        if (b.G == 1) ++feeds;
    EXPECT_LE(feeds, 1);
    EXPECT_LT(o.blocks.size(), 20u);
}

// ---------------------------------------------------------------------------------------------------
// The hand-on of records

// The look-ahead stages hand records on by exchanging holders; the control core pulls them as plain
// records. Both have to give the same blocks, also when a stage stores pieces while it passes other
// records on where they stand, and when the windows change size during a run or between runs.
TEST_F(FullPipeline, RecordsHandedOnByExchangeGiveTheBlocksOfPlainPulls) {
    const std::string program = "G21 G90 G17\nG0 X0 Y-10 Z5\nG1 Z-1 F300\n"
                                "G41 X0 Y0\nX20 ,R3\nY20 ,C2\nG3 X10 Y30 R10\nG1 X0 ,R2\nY5\n"
                                "G40 X-10 Y-10\nX20 Y0 ,R4\nY20\nX0 ,C1\nY0\nG0 Z5\nM30\n";
    const struct {
        const char* what;
        int32_t window;
        std::size_t resizeAfter; // blocks before the windows change size mid-run (0: they do not)
        int32_t resizedWindow;
    } cases[] = {
        {"as the core wires them", 30, 0, 30},
        {"a window shorter than the contour", 5, 0, 5},
        {"windows grown during the run", 5, 6, 9},
        {"windows shrunk during the run", 12, 4, 6},
    };
    auto plainPulls = [](TFullPipeline& q) {
        q.Comp.SetOnTakeNextNotify({});
        q.Harness.SetLaterStages({[&q](TCNC_Groups& d) { q.Comp.Get_data(d); },
                                  [&q] {
                                      for (TLookAheadStage* s : {static_cast<TLookAheadStage*>(&q.Corner),
                                                                 static_cast<TLookAheadStage*>(&q.Comp)}) {
                                          s->SetStopped(false);
                                          s->SetStarted(false);
                                      }
                                  },
                                  [&q] {
                                      q.Cycles.Reset();
                                      q.Arcs.Reset();
                                  },
                                  [&q] {
                                      q.Corner.SetStopped(true);
                                      q.Comp.SetStopped(true);
                                  }});
    };
    auto setWindow = [](TFullPipeline& q, int32_t n) {
        q.Comp.SetLookAheadCount(n);
        q.Corner.SetLookAheadCount(n);
    };
    // Two runs, the first with its windows resized where the case says, the second from the start;
    // then the errors of both.
    auto trace = [&](TFullPipeline& q, int32_t window, std::size_t resizeAfter, int32_t resized) {
        q.SetToolDiameter(4);
        q.Comp.SetLookAheadOn(true);
        setWindow(q, window);
        q.Harness.SetProgramText(program);
        std::vector<std::string> t(3);
        for (int run = 0; run < 2; ++run) {
            auto sink = [&t, run](const TCNC_data& b) { t[run] += cvtest::BlockTraceLine(b) + "\n"; };
            q.Harness.CycleStop();
            q.Harness.CycleRewind();
            if (resizeAfter > 0 && run == 0) {
                q.Harness.Run(sink, resizeAfter);
                setWindow(q, resized);
            }
            q.Harness.Run(sink);
        }
        for (const TPipelineHarness::TError& e : q.Errors())
            t[2] += std::to_string(e.Error_pos) + " " + e.error_message + "\n";
        return t;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFullPipeline exchanged, plain;
        plainPulls(plain);
        const std::vector<std::string> expected = trace(plain, c.window, c.resizeAfter, c.resizedWindow);
        EXPECT_EQ(trace(exchanged, c.window, c.resizeAfter, c.resizedWindow), expected);
        EXPECT_NE(expected[0].find(" G3 "), std::string::npos); // rounds and arcs were made
        // The run after a resize starts afresh: the blocks of a pipeline set to that window throughout.
        TFullPipeline fresh;
        EXPECT_EQ(expected[1], trace(fresh, c.resizedWindow, 0, c.resizedWindow)[1]);
    }
}

} // namespace
// A compensated helix of radius 10 about (0, 0) with a straight lead-in to (10, 0), from outside for
// G41 (left of a clockwise path: the tool outside) and from the centre for G42 (inside): from its
// first chord to its last the tool keeps one radius off the wall and only goes down.
TEST_F(FullPipeline, ACompensatedHelixStaysOneRadiusOffItsCircle) {
    for (const double tool : {2.0, 6.0})
        for (const char* side : {"G41", "G42"}) {
            SCOPED_TRACE(::testing::Message() << side << " tool " << tool);
            const bool outside = std::string(side) == "G41";
            const std::string program = std::string(outside ? "G0 X20 Y0 Z1\n" : "G0 X0 Y0 Z1\n") + side +
                                        " G1 X10 Y0 F100\nG2 X10 Y0 I-10 J0 Z-2\nG40 G1 X" +
                                        (outside ? "20" : "0") + " Y0\n";
            TFullPipeline fresh;
            const Outcome o = RunOn(fresh, program, {.tool = tool});
            ASSERT_TRUE(o.errors.empty()) << o.errors.front().error_message;
            const double r = tool / 2;
            const double offsetRadius = outside ? 10 + r : 10 - r;
            double x = NG, y = NG;
            int chords = 0;
            double lowestZ = 1;
            for (const TCNC_data& b : o.blocks) {
                if (b.G < 0 || b.G > 3) continue;
                const double nx = b.X != NG ? b.X : x, ny = b.Y != NG ? b.Y : y;
                if (b.LineNumber == 3) {
                    ++chords;
                    // Every point of the move is at least the tool radius from the wall (a chord's
                    // sagitta of under 0.001 mm allowed for), and its end lies on the offset circle.
                    for (int k = 0; k <= 10; ++k) {
                        const double px = x + (nx - x) * k / 10, py = y + (ny - y) * k / 10;
                        EXPECT_GE(std::fabs(std::hypot(px, py) - 10), r - 0.002) << "at " << px << ", " << py;
                    }
                    EXPECT_NEAR(std::hypot(nx, ny), offsetRadius, 0.05) << "end " << nx << ", " << ny;
                    if (b.Z != NG) {
                        EXPECT_LE(b.Z, lowestZ + 1e-9) << "the helix only goes down";
                        lowestZ = b.Z;
                    }
                }
                x = nx, y = ny;
            }
            EXPECT_GT(chords, 100);
            EXPECT_NEAR(lowestZ, -2, 1e-9);
        }
}
// Rounded rectangles as CAM writes them, to four places and turned by odd angles, so that every
// line-arc joint is tangent only to within the rounding. The offset path is worked out independently:
// a rounded rectangle's offset is one again, so every point of the compensated contour lies at the
// signed distance +r (outside, G42 on this anticlockwise contour) or -r (inside, G41) from the
// programmed one, and every corner arc turns 90 degrees.
namespace {

struct RoundedRect {
    double cx, cy, a, b, rc, turn; // centre, half sizes, corner radius, turn in radians

    std::pair<double, double> At(double x, double y) const {
        return {cx + x * std::cos(turn) - y * std::sin(turn), cy + x * std::sin(turn) + y * std::cos(turn)};
    }
    // Signed distance from the contour, negative inside.
    double Distance(double px, double py) const {
        const double x = px - cx, y = py - cy;
        const double lx = x * std::cos(turn) + y * std::sin(turn),
                     ly = -x * std::sin(turn) + y * std::cos(turn);
        const double qx = std::fabs(lx) - (a - rc), qy = std::fabs(ly) - (b - rc);
        return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - rc;
    }
    // From the middle of the bottom side round anticlockwise, with a lead-in square to that side from
    // (sx, sy) and G40 back there.
    std::string Program(const char* side, double& sx, double& sy) const {
        auto word = [](const char* w, double v) {
            return std::string(" ") + w + vcl::FormatFloat("0.0000", v);
        };
        std::tie(sx, sy) = At(0, std::string(side) == "G41" ? -b / 2 : -b - 5);
        std::string p = "G0" + word("X", sx) + word("Y", sy) + " Z1\n";
        auto [x, y] = At(0, -b);
        p += std::string(side) + " G1" + word("X", x) + word("Y", y) + " F100\n";
        const double k = a - rc, l = b - rc;
        const struct {
            double x, y, i, j; // end, and for an arc its centre (local)
            bool arc;
        } path[] = {{k, -b, 0, 0, false},  {a, -l, k, -l, true},   {a, l, 0, 0, false},
                    {k, b, k, l, true},    {-k, b, 0, 0, false},   {-a, l, -k, l, true},
                    {-a, -l, 0, 0, false}, {-k, -b, -k, -l, true}, {0, -b, 0, 0, false}};
        for (const auto& e : path) {
            auto [ex, ey] = At(e.x, e.y);
            // Words as written, so the centre offsets are taken from the rounded start.
            const double wx = std::round(ex * 1e4) / 1e4, wy = std::round(ey * 1e4) / 1e4;
            if (e.arc) {
                auto [ix, iy] = At(e.i, e.j);
                p += "G3" + word("X", wx) + word("Y", wy) + word("I", ix - x) + word("J", iy - y) + "\n";
            } else {
                p += "G1" + word("X", wx) + word("Y", wy) + "\n";
            }
            x = wx, y = wy;
        }
        return p + "G40 G1" + word("X", sx) + word("Y", sy) + "\n";
    }
};

} // namespace

TEST_F(FullPipeline, FourPlaceTangentJointsOfGeneratedContoursStayOneRadiusOff) {
    int programs = 0;
    for (const double turn : {0.3, 1.1, 2.0, 2.9, 4.0, 5.5})
        for (const double rc : {3.1, 5.3, 7.7})
            for (const double tool : {2.0, 4.0, 6.0})
                for (const char* side : {"G41", "G42"}) {
                    if (rc <= tool / 2 + 0.5 && std::string(side) == "G41")
                        continue; // corner tighter than the tool
                    const RoundedRect shape{12.3456, -7.891, 31.7, 22.9, rc, turn};
                    double sx = 0, sy = 0;
                    const std::string program = shape.Program(side, sx, sy);
                    SCOPED_TRACE(program);
                    ++programs;
                    TFullPipeline fresh;
                    const Outcome o = RunOn(fresh, program, {.tool = tool});
                    ASSERT_TRUE(o.errors.empty()) << o.errors.front().error_message;
                    const double want = (std::string(side) == "G41" ? -1 : 1) * tool / 2;
                    double x = NG, y = NG;
                    int corners = 0;
                    for (const TCNC_data& b : o.blocks) {
                        if (b.G < 0 || b.G > 3) continue;
                        const double nx = b.X != NG ? b.X : x, ny = b.Y != NG ? b.Y : y;
                        if (b.LineNumber >= 3 && b.LineNumber <= 11) {
                            // Points of the move: along its arc about (I, J), or its straight line.
                            const bool arc = b.G == 2 || b.G == 3;
                            const double a0 = std::atan2(y - b.J, x - b.I),
                                         radius = std::hypot(x - b.I, y - b.J);
                            const double sweep =
                                arc ? -static_cast<double>(b.arcAngle) * std::numbers::pi / 180 : 0;
                            for (int k = 0; k <= 20; ++k) {
                                const double px = arc ? b.I + radius * std::cos(a0 + sweep * k / 20)
                                                      : x + (nx - x) * k / 20;
                                const double py = arc ? b.J + radius * std::sin(a0 + sweep * k / 20)
                                                      : y + (ny - y) * k / 20;
                                EXPECT_NEAR(shape.Distance(px, py), want, 0.005)
                                    << "line " << b.LineNumber << " at " << px << ", " << py;
                            }
                            if (arc) {
                                ++corners;
                                EXPECT_NEAR(std::fabs(static_cast<double>(b.arcAngle)), 90, 0.5)
                                    << "line " << b.LineNumber;
                            }
                        }
                        x = nx, y = ny;
                    }
                    EXPECT_EQ(corners, 4);
                }
    EXPECT_GT(programs, 90);
}
// Full circles as CAM writes them, to four places: a lead-in along the tangent, the circle, and the
// lead-in run back. The circle is cut whole (about 360 degrees) on its offset circle, and the joints
// at both of its ends lie on that circle too.
TEST_F(FullPipeline, GeneratedFullCirclesAreCutWholeOnTheirOffsetCircle) {
    struct Circle {
        double cx, cy, radius, at; // centre, radius, angle of the start point (radians)
        bool clockwise;
        const char* side;
        double tool;
    };
    std::vector<Circle> circles{{46.9229, 11.6903, 38.9361, 4.31, true, "G42", 2}}; // once cut as 0 degrees
    for (int k = 0; k < 20; ++k)
        circles.push_back({k * 3.31 - 20.17, 15.73 - k * 2.93, 8 + k * 1.6 + 0.1234, k * 0.731 + 0.05,
                           k % 2 == 0, k % 4 < 2 ? "G41" : "G42", 2.0 + 2 * (k % 3)});
    auto word = [](const char* w, double v) { return std::string(" ") + w + vcl::FormatFloat("0.0000", v); };
    for (const Circle& c : circles) {
        const double round4 = 1e4;
        const double px = std::round((c.cx + c.radius * std::cos(c.at)) * round4) / round4;
        const double py = std::round((c.cy + c.radius * std::sin(c.at)) * round4) / round4;
        // The tangent in the direction of travel, and the lead-in point 12 mm back along it.
        const double tx = c.clockwise ? std::sin(c.at) : -std::sin(c.at);
        const double ty = c.clockwise ? -std::cos(c.at) : std::cos(c.at);
        const double sx = px - 12 * tx, sy = py - 12 * ty;
        const std::string program = "G0" + word("X", sx) + word("Y", sy) + " Z1\n" + c.side + " G1" +
                                    word("X", px) + word("Y", py) + " F100\n" + (c.clockwise ? "G2" : "G3") +
                                    word("X", px) + word("Y", py) + word("I", c.cx - px) +
                                    word("J", c.cy - py) + "\nG1" + word("X", sx) + word("Y", sy) +
                                    "\nG40 G1" + word("X", sx + 1) + word("Y", sy + 1) + "\n";
        SCOPED_TRACE(program);
        TFullPipeline fresh;
        const Outcome o = RunOn(fresh, program, {.tool = c.tool});
        ASSERT_TRUE(o.errors.empty()) << o.errors.front().error_message;
        // The centre as the words give it; G41 on G2 and G42 on G3 put the tool outside.
        const double cx = std::round(px * round4 + std::round((c.cx - px) * round4)) / round4;
        const double cy = std::round(py * round4 + std::round((c.cy - py) * round4)) / round4;
        const bool outside = (std::string(c.side) == "G41") == c.clockwise;
        const double offsetRadius = c.radius + (outside ? c.tool / 2 : -c.tool / 2);
        int arcs = 0;
        double x = NG, y = NG;
        for (const TCNC_data& b : o.blocks) {
            if (b.G < 0 || b.G > 3) continue;
            if (b.LineNumber == 3) {
                EXPECT_NEAR(std::hypot(x - cx, y - cy), offsetRadius, 0.005) << "start";
                EXPECT_NEAR(std::hypot(b.X - cx, b.Y - cy), offsetRadius, 0.005) << "end";
                if (b.G == 2 || b.G == 3) {
                    ++arcs;
                    EXPECT_NEAR(std::fabs(static_cast<double>(b.arcAngle)), 360, 0.01);
                }
            }
            x = b.X != NG ? b.X : x, y = b.Y != NG ? b.Y : y;
        }
        EXPECT_EQ(arcs, 1);
    }
}
