/*
 * Runs whole programs through the pipeline with the parsed output attached and checks the list it
 * collects: extents, billet size, tools, M codes and positions. The fixture attaches the output
 * before each test, and PreParse then loads a program, runs it and returns the list. The later
 * tests drive the output or the list directly to check reporting and reset.
 */
#include "interpreter/ParsedOutput.h"

#include "core/convert.h"
#include "support/OutputRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ParsedOutputTest : public ::testing::Test {
protected:
    void SetUp() override { rig.Attach(output, oParsed); }

    // A pre-parse of the whole program, as the core runs it.
    const TParsedList& PreParse(const std::string& program) {
        // The result refers to the list inside output, so another PreParse changes what an earlier
        // reference shows.
        h.SetProgramText(program);
        rig.RunProgram(h);
        EXPECT_FALSE(rig.stalled);
        return *output.ParseList;
    }

    TPipelineHarness h;
    OutputRig rig;
    TParsedOutput output;
};

TEST_F(ParsedOutputTest, ExtentsAndBilletEstimate) {
    // The billet is as wide as the travel in X and Y, but its height is the depth below Z0: from
    // -12 to 5 gives 12, not 17. In the first arc case the centre is X-30 plus I30, so X0 with
    // radius 30, and Y reaches 30 and -30 though both end points lie on Y0.
    const struct {
        const char* name;
        std::string program;
        double minX, maxX, minY, maxY, minZ, maxZ;
        double billetX, billetY, billetZ;
    } cases[] = {
        {"from the origin", "G0 X0 Y0 Z5\nG1 Z-12 F100\nX80\nY40\nM30", 0, 80, 0, 40, -12, 5, 80, 40, 12},
        {"centred on the origin", "G0 X-40 Y-25 Z2\nG1 Z-3 F100\nX40\nY25\nX-40\nM30", -40, 40, -25, 25, -3,
         2, 80, 50, 3},
        {"all on the negative side", "G0 X-70 Y-30 Z1\nG1 Z-2 F100\nX-10 Y-5\nM30", -70, -10, -30, -5, -2, 1,
         70, 30, 2},
        // A clockwise half circle over the top, then back under the bottom.
        {"arcs bulge beyond their end points",
         "G0 X-30 Y0 Z5\nG1 Z-4 F200\nG2 X30 Y0 I30 J0\nG2 X-30 Y0 I-30 J0\nG0 Z5\nM30", -30, 30, -30, 30, -4,
         5, 60, 60, 4},
        {"a counter-clockwise quarter", "G0 X20 Y0 Z1\nG1 Z-1 F100\nG3 X0 Y20 R20\nM30", 0, 20, 0, 20, -1, 1,
         20, 20, 1},
        {"a full circle", "G0 X10 Y0 Z1\nG1 Z-1 F100\nG3 X10 Y0 I-10 J0\nM30", -10, 10, -10, 10, -1, 1, 20,
         20, 1},
        // Clockwise as seen from +Y: from X-10 under the centre to X10.
        {"an arc in the XZ plane", "G18\nG0 X0 Y0 Z0\nG1 X-10 F100\nG2 X10 Z0 I10 K0\nM30", -10, 10, 0, 0,
         -10, 0, 20, 0, 10},
        {"a BILLET block is kept", "[BILLET X100 Y80 Z20]\nG0 X0 Y0 Z5\nG1 X10 Y10 Z-1 F100\nM30", 0, 10, 0,
         10, -1, 5, 100, 80, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TParsedList& list = PreParse(c.program);
        EXPECT_NEAR(list.MinX, c.minX, 1e-6);
        EXPECT_NEAR(list.MaxX, c.maxX, 1e-6);
        EXPECT_NEAR(list.MinY, c.minY, 1e-6);
        EXPECT_NEAR(list.MaxY, c.maxY, 1e-6);
        EXPECT_NEAR(list.MinZ, c.minZ, 1e-6);
        EXPECT_NEAR(list.MaxZ, c.maxZ, 1e-6);
        EXPECT_NEAR(list.BilletX, c.billetX, 1e-6);
        EXPECT_NEAR(list.BilletY, c.billetY, 1e-6);
        EXPECT_NEAR(list.BilletZ, c.billetZ, 1e-6);
    }
}

TEST_F(ParsedOutputTest, ToolsAndMCodes) {
    const TParsedList& list =
        PreParse("[TOOLDEF T7 D6 L30]\nT3 M6\nM8\nG0 X10 Y10 Z5\nM6\nT4\nM9\nM6\nG1 Z-1 F250\nM30");
    // The three entries match the three M6: the first with T3, the second with tool 3 still in
    // force, the third after T4.
    EXPECT_EQ(list.ToolArray, (std::vector<int32_t>{3, 3, 4})) << "a TOOLDEF's T is no tool selection";
    // Repeated codes are kept, in program order.
    EXPECT_EQ(list.MCodeArray, (std::vector<int32_t>{6, 8, 6, 9, 6, 30}));
    EXPECT_EQ(list.MaxF, 250);
}

TEST_F(ParsedOutputTest, PositionsG92AndTheEndBlock) {
    TConvert convert(nullptr);
    // Added to programmed X positions: X20 is collected as 25 and X10 as 15.
    convert.G92XOffset = 5;
    output.SetConvertor(&convert);
    output.Initialise();
    const TParsedList& list = PreParse("G0 X20 Y0 Z5\nG1 Z-5 F100\nG1 X10\nG4 X1.5\nM30");
    // Stops the test here if the list is too short for the items read below.
    ASSERT_GE(list.Count(), 5);
    const TParsedObj& plunge = list.Items(1);
    EXPECT_EQ(plunge.X, 25) << "an axis not given is the last position";
    EXPECT_EQ(plunge.CurrentX, 25);
    EXPECT_EQ(list.Items(2).X, 15);
    EXPECT_EQ(list.MaxX, 25);
    EXPECT_EQ(list.MinX, 15);
    EXPECT_EQ(list.Items(3).G, fnc_dwell);
    EXPECT_EQ(list.Items(3).X, 1500) << "a dwell's X is collected unchanged";
    const TParsedObj& end = list.Items(list.Count() - 1);
    EXPECT_EQ(end.LineNumber, -1);
    EXPECT_EQ(end.G, list.Items(list.Count() - 2).G) << "the end block has the G of the block before";
    EXPECT_EQ(output.GetLineCount(), list.Count());
}

TEST_F(ParsedOutputTest, ASecondPreParseStartsAfresh) {
    PreParse("G0 X0 Y10 Z0\nG1 Y50 F100\nM30");
    const TParsedList& again = PreParse("G0 X0 Y20 Z0\nG1 Y30 F100\nM30");
    // Extents left from the first program would give 10 and 50 here.
    EXPECT_EQ(again.MinY, 20);
    EXPECT_EQ(again.MaxY, 30);
    EXPECT_EQ(again.Count(), output.GetLineCount());
}

TEST_F(ParsedOutputTest, TheEndIsNotReported) {
    output.Execute();
    // TakeReports also empties the record of reports, so each check sees what came since the one
    // before.
    EXPECT_EQ(rig.TakeReports(), std::vector<int>{oParsed});
    TCNC_data block;
    block.G = fnc_linear;
    output.Do_It(block);
    EXPECT_EQ(rig.TakeReports(), std::vector<int>{oParsed});
    block.G = EndOfFile;
    output.Do_It(block);
    EXPECT_TRUE(rig.TakeReports().empty());
    // The end block is stored like the linear one although it causes no report.
    EXPECT_EQ(output.ParseList->Count(), 2);
}

TEST(ParsedList, ResetEmptiesEverything) {
    TParsedList list;
    // Fills position, tool and M code, so that Reset has something to remove from each.
    TCNC_data d;
    d.G = fnc_linear;
    d.X = 5;
    d.T = 2;
    d.M = 6;
    list.AddCNCDataItem(d);
    list.Reset();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.ToolArray.empty());
    EXPECT_TRUE(list.MCodeArray.empty());
    EXPECT_EQ(list.MaxX, ParsedMaxStart);
    // Minimum and maximum must return to their start values, or the next program would be measured
    // together with this one.
    EXPECT_EQ(list.MinX, ParsedMinStart);
    EXPECT_EQ(list.LastX, NotGivenReal);
    EXPECT_EQ(list.LastTool, NotGivenWord);
}

} // namespace
