/*
 * Runs short NC programs through the whole interpreter pipeline and compares the finished blocks,
 * the errors and the cycle state with values worked out by hand. Each test gives a harness its
 * settings and then a program, from text, a file or a line callback, before RunProgram collects
 * the blocks. A run that reaches the end adds one closing record, so the block counts are one
 * higher than the lines that produce output. A run stopped by an error lacks that record.
 * Settings, modal state and errors live in the harness, so the tests build a new one wherever they
 * need a clean start.
 */
#include "interpreter/PipelineHarness.h"

#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Marks an axis word that the line did not give. It differs from 0, which is a real position:
// after "G0 X0 Y0 Z5", the line "G1 Z-1" must leave X and Y at this marker instead of repeating 0.
constexpr double NG = NotGivenReal;

// Holds the part of a block that the table compares. Positions and feeds are in millimetres even
// for inch programs, and LineNumber is -1 on the closing record.
struct Expected {
    int32_t line;
    int32_t G;
    double X, Y, Z, F;
};

std::string Describe(const TCNC_data& d) {
    return "line " + std::to_string(d.LineNumber) + " G" + std::to_string(d.G) + " X" + std::to_string(d.X) +
           " Y" + std::to_string(d.Y) + " Z" + std::to_string(d.Z) + " F" + std::to_string(d.F);
}

// A different count ends this helper before blocks is indexed by the length of expected. The
// ASSERT returns from the helper alone, so the caller still goes on to look at errors and cycle
// state.
void ExpectBlocks(const std::vector<TCNC_data>& blocks, const std::vector<Expected>& expected) {
    ASSERT_EQ(blocks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Adds the whole block to a failure message, since a single wrong number seldom tells
        // which line went astray.
        SCOPED_TRACE(::testing::Message() << "block " << i << ": " << Describe(blocks[i]));
        const Expected& e = expected[i];
        EXPECT_EQ(blocks[i].LineNumber, e.line);
        EXPECT_EQ(blocks[i].G, e.G);
        EXPECT_NEAR(blocks[i].X, e.X, 1e-6);
        EXPECT_NEAR(blocks[i].Y, e.Y, 1e-6);
        EXPECT_NEAR(blocks[i].Z, e.Z, 1e-6);
        EXPECT_NEAR(blocks[i].F, e.F, 1e-6);
    }
}

// Arguments for SetUpGeneral. The axis limits cap the feed by the axes a line names, and the
// lowest one wins: with 2000, 1000 and 500, F3000 becomes 1000 on "X10 Y10" but 2000 on "X10.01".
struct Feeds {
    double shortest, angle, maxX, maxY, maxZ, minF;
};
// Leaves feeds and short moves untouched: the limits are far above any F in the programs, and a
// shortest length of 0 drops nothing.
constexpr Feeds kNoLimits{0, 0, 1e9, 1e9, 1e9, 0};

TEST(PipelineHarness, NCTextInFinishedBlocksOut) {
    const struct {
        std::string name;
        std::string program;
        Feeds feeds;
        TUnits units;
        std::vector<Expected> blocks;
    } cases[] = {
        {"metric program",
         "G21 G90 G17\nG0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X10 Y0 F300\nG2 X20 Y0 R5\nM30",
         kNoLimits,
         Metric,
         {{1, -1000, NG, NG, NG, 0},
          {2, 0, 0, 0, 5, 0},
          {3, 1, NG, NG, -1, 100},
          {4, 1, 10, 0, NG, 300},
          {5, 2, 20, 0, NG, 300},
          {6, -1000, NG, NG, NG, 300},
          {-1, EndOfFile, NG, NG, NG, 300}}},
        {"inch and incremental",
         "G20 G90 G0 X0 Y0 Z0\nG91 G1 X1 Y1 F10\nX-0.5\nG90 X2",
         kNoLimits,
         Metric,
         {{1, 0, 0, 0, 0, 0},
          {2, 1, 25.4, 25.4, NG, 254},
          {3, 1, 12.7, NG, NG, 254},
          {4, 1, 50.8, NG, NG, 254},
          {-1, EndOfFile, NG, NG, NG, 254}}},
        {"inch units at rewind",
         "G0 X1\nG21 X1",
         kNoLimits,
         Inch,
         {{1, 0, 25.4, NG, NG, 0}, {2, 0, 1, NG, NG, 0}, {-1, EndOfFile, NG, NG, NG, 0}}},
        {"feeds limited, short moves dropped",
         "G90 G1 X0 Y0 Z0 F3000\nX10 Y10\nX10.01\nX10.02\nX10.03\nX10.04\nX10.05\nX10.06\nX20\nZ-5",
         {0.05, 5, 2000, 1000, 500, 10},
         Metric,
         {{1, 1, 0, 0, 0, 500}, // the first record is limited as well: every axis on its line counts
          {2, 1, 10, 10, NG, 1000},
          {3, 1, 10.01, NG, NG, 2000},
          {4, 1, 10.02, NG, NG, 2000},
          {5, 1, 10.03, NG, NG, 2000},
          {8, 1, 10.06, NG, NG, 2000},
          {9, 1, 20, NG, NG, 2000},
          {10, 1, NG, NG, -5, 500},
          {-1, EndOfFile, NG, NG, NG, 3000}}}, // a block without motion keeps its feed
        {"straight on to the end with a wide contour angle",
         "G90 G1 X0 Y0 Z0 F100\nX0.01\nX0.02\nX0.03\nX0.04",
         {0.05, 180, 1e6, 1e6, 1e6, 0},
         Metric,
         {{1, 1, 0, 0, 0, 100},
          {2, 1, 0.01, NG, NG, 100},
          {3, 1, 0.02, NG, NG, 100},
          {4, 1, 0.03, NG, NG, 100},
          {5, 1, 0.04, NG, NG, 100},
          {-1, EndOfFile, NG, NG, NG, 100}}},
        {"directives and messages",
         "[BILLET X100 Y80 Z20]\n? Check the vice\nG90 G0 X1 Y1 Z1\n[TOOLDEF T2 D6 L30]",
         kNoLimits,
         Metric,
         {{1, BilletDef, 100, 80, 20, 0},
          {2, ShowQuestion, NG, NG, NG, 0},
          {3, 0, 1, 1, 1, 0},
          {4, ToolDef, 6, NG, 30, 0},
          {-1, EndOfFile, NG, NG, NG, 0}}},
        {"empty program", "", kNoLimits, Metric, {{-1, EndOfFile, NG, NG, NG, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPipelineHarness h;
        h.SetUpGeneral(c.feeds.shortest, c.feeds.angle, c.feeds.maxX, c.feeds.maxY, c.feeds.maxZ,
                       c.feeds.minF, 0);
        // Gives the units a program starts in until its own G20 or G21. With Inch, a bare "G0 X1"
        // yields 25.4, and "G21 X1" on the next line yields 1.
        h.SetUnits(c.units);
        h.SetProgramText(c.program);
        ExpectBlocks(h.RunProgram(), c.blocks);
        EXPECT_TRUE(h.Errors().empty());
        EXPECT_EQ(h.CycleState(), csStopped);
    }
}

TEST(PipelineHarness, LinesAreNumberedAndPositionedShortLinesSkipped) {
    TPipelineHarness h;
    // The text uses single line feeds, yet positions count two characters for each break: 9 + 2
    // for the first line and 2 for the empty one put X2 at 13. Skipped lines still use up their
    // number and their characters.
    h.SetProgramText("G90 G1 X1\n\nX2\n;\nX3");
    const auto blocks = h.RunProgram();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].LineNumber, 1);
    EXPECT_EQ(blocks[0].charIndex, 0);
    EXPECT_EQ(blocks[1].LineNumber, 3);
    EXPECT_EQ(blocks[1].charIndex, 13);
    EXPECT_EQ(blocks[2].LineNumber, 5);
    EXPECT_EQ(blocks[2].charIndex, 20);
    EXPECT_EQ(blocks[3].charIndex, -1);
}

TEST(PipelineHarness, ErrorsStopTheRun) {
    TPipelineHarness h;
    h.SetProgramText("G91 G1 X5\nG90 X1");
    EXPECT_TRUE(h.RunProgram().empty());
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].error_string, "(G91) Incremental Error");
    EXPECT_EQ(h.Errors()[0].Error_pos, 1);
    EXPECT_EQ(h.CycleState(), csStopped);

    // The blocks already through the window are handed out; the run ends at the bad line.
    TPipelineHarness p;
    p.SetProgramText("G90 G1 X1\nX2\nX3\nX4\nE5\nX6");
    const auto blocks = p.RunProgram();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].X, 2);
    ASSERT_EQ(p.Errors().size(), 1u);
    EXPECT_EQ(p.Errors()[0].Error_pos, 5);
    TCNC_data d;
    EXPECT_FALSE(p.NextBlock(d)); // nothing while stopped
}

TEST(PipelineHarness, RewindRunsTheProgramAgainFromTheStart) {
    TPipelineHarness h;
    h.SetProgramText("G90 G0 X0 Y0 Z0\nG91 G1 X5 F100\nX5\nM70\nG90 X3");
    const auto first = h.RunProgram();
    // The second call needs no new program text. Mirroring from M70 must be undone by the rewind,
    // or the X5 moves before it would come out with another sign this time.
    const auto second = h.RunProgram();
    ASSERT_EQ(first.size(), 6u);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second[i].X, first[i].X);
        EXPECT_EQ(second[i].LineNumber, first[i].LineNumber);
    }
    EXPECT_EQ(first[4].X, -3);           // mirrored
    EXPECT_EQ(h.Ops.groups[group22], 1); // the mirror bit lives in the modal record
}

TEST(PipelineHarness, LaterStagesSlotInBetweenOptimiserAndFinalStage) {
    // A run without extra stages supplies the X values that the added stage must leave alone.
    TPipelineHarness plain;
    plain.SetProgramText("G90 G1 X1 F10\nX2\nX3");
    const auto expected = plain.RunProgram();

    TPipelineHarness h;
    h.SetProgramText("G90 G1 X1 F10\nX2\nX3");
    int records = 0, starts = 0, rewinds = 0;
    h.SetLaterStages({[&](TCNC_Groups& data) {
                          // The stage has to fetch its own input from the optimiser. A pull may
                          // bring no record, so the test on the next line keeps such calls from
                          // being counted or altered.
                          h.PullOptimised(data);
                          if (!RecordReceived(data)) return;
                          ++records;
                          data.Values[yPrefix] = 7; // a stage that changes what passes through
                          // Value and flag are set together, so that Y counts as given although
                          // the program has no Y word.
                          data.Changed[yPrefix] = true;
                      },
                      [&] { ++starts; }, [&] { ++rewinds; }});
    const auto blocks = h.RunProgram();
    ASSERT_EQ(blocks.size(), expected.size());
    // Leaves out the closing record, which carries no X move to compare.
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].X, expected[i].X);
        EXPECT_EQ(blocks[i].Y, 7);
    }
    EXPECT_EQ(records, 4); // three lines and the end
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(rewinds, 1);
}

TEST(PipelineHarness, ProgramsFromFilesAndReaders) {
    const auto dir = cvtest::MakeTempDir();
    const std::string file = (dir / "PART.FNC").string();
    // Binary mode keeps the CR LF pairs as written on every platform. The break after M30 adds no
    // further line, hence two lines and the closing record.
    std::ofstream(file, std::ios::binary) << "G90 G1 X1 Y2 F50\r\nM30\r\n";
    TPipelineHarness h;
    ASSERT_TRUE(h.LoadProgram(file));
    auto blocks = h.RunProgram();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].Y, 2);
    EXPECT_EQ(blocks[1].M, 30);
    EXPECT_FALSE(h.LoadProgram((dir / "MISSING.FNC").string()));

    int n = 0;
    // Callback contract: fill in the text and line number and return the line's position, which
    // becomes charIndex, or a negative value at the end. The second callback restarts the count on
    // rewind, so n has to outlive the run.
    h.SetLineSource(
        [&](std::string& line, int32_t& number, int32_t& window) -> int32_t {
            window = 0;
            number = ++n;
            if (n > 3) return -1;
            line = "G1 X" + std::to_string(n);
            return n * 10;
        },
        [&] { n = 0; });
    blocks = h.RunProgram();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[2].X, 3);
    EXPECT_EQ(blocks[2].charIndex, 30);
}

} // namespace
