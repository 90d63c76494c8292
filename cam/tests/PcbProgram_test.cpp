/*
 * Checks the NC program text that CreateCNC writes into CNCStrings: complete for one square, by
 * chosen lines for inches, the solder side and drilling, and by running a sample board through the
 * interpreter. TFixedOutline feeds known loops in place of a computed outline, and MetricJob
 * supplies the common settings that the tests change before the program is made. The last test
 * follows the whole path from Gerber and drill files over the circuit outline and a written
 * program file to interpreted blocks.
 */
#include "cam/GerberRead.h"
#include "cam/PcbProgram.h"
#include "interpreter/PipelineHarness.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace gls;

namespace {

// A cutter path whose outline is exactly the given loops.
class TFixedOutline : public TGLMultiPolygon {
public:
    // The base receives one empty contour, so it does not look like a path without contours. The
    // points themselves come from RetrieveOutline.
    explicit TFixedOutline(TPolygonList loops) : loops_(std::move(loops)) { AddContour(); }

protected:
    // Replaces the contents of P with a copy, so the loops remain for a second CreateCNC on the
    // same path.
    void RetrieveOutline(TPolygonList& P) const override { P = loops_; }

private:
    TPolygonList loops_;
};

// Four corners, counterclockwise, without repeating the first; the closing move has to come from
// the program writer.
TPolygonList Square() {
    return {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}};
}

// The job keeps a pointer to the path, so the path must outlive each CreateCNC made with the job.
TPcbJob MetricJob(const TGLMultiPolygonBase* path) {
    TPcbJob j;
    j.GerberFile = "/boards/DEMO.GBL";
    j.ToolPath = path;
    j.SpotDrill = true;
    // Tool number, feed and spindle speed, as they show up in T1, F600.000 and S25000.
    j.ToolList = {{1, 600, 25000}};
    // Years in a tm count from 1900 and months from 0, so 126 and 11 stand for December 2026, the
    // 19/12/2026 of the header.
    j.When.tm_year = 126;
    j.When.tm_mon = 11;
    j.When.tm_mday = 19;
    j.When.tm_hour = 9;
    j.When.tm_min = 5;
    return j;
}

// Returns the lines from the first match to the end. Without a match the result is empty, so a
// comparison with expected lines fails instead of passing.
std::vector<std::string> After(const std::vector<std::string>& lines, const std::string& from) {
    auto it = std::find(lines.begin(), lines.end(), from);
    return {it, lines.end()};
}

} // namespace

TEST(PcbProgram, MetricSquareLineByLine) {
    TFixedOutline path(Square());
    TPcbProgram p;
    p.CreateCNC(MetricJob(&path));
    // MetricJob sets no depths, cutter diameter or billet, so the values expected for them here
    // and in the body are defaults.
    const std::vector<std::string> header = {"(Morvane Gerber to NC Wizard ",
                                             "(---------------------------",
                                             "(Filename: DEMO.GBL",
                                             "(Date: 19/12/2026",
                                             "(Time: 09:05:00",
                                             "(Board Side: Component Side",
                                             "(Track Cutting Depth: 0.300mm",
                                             "(Track Cutting Tool: T1 Diameter: 0.250mm",
                                             "[TOOLDEF T0101 D0.2500",
                                             "(Drilling Depth: 2.000mm",
                                             "(---------------------------"};
    // Guards the range of 11 lines taken from the front just below.
    ASSERT_GE(p.CNCStrings.size(), header.size());
    EXPECT_EQ(std::vector<std::string>(p.CNCStrings.begin(), p.CNCStrings.begin() + 11), header);
    // The square is cut in reverse of its given order, up the left side first, and ends with a
    // repeated X0.000Y0.000 that closes the loop.
    const std::vector<std::string> body = {"G21",
                                           "[BILLET X100.000 Y100.000 Z1.600",
                                           "G90",
                                           "G91 G28 X0 Y0 Z0",
                                           "M05",
                                           "G90 M6 T1",
                                           "M03 S25000",
                                           "G0X0Y0",
                                           "Z3",
                                           "G1Z3F600.000",
                                           "G0Z3",
                                           "G0X0.000Y0.000",
                                           "G1Z-0.300",
                                           "X0.000Y0.000",
                                           "X0.000Y10.000",
                                           "X10.000Y10.000",
                                           "X10.000Y0.000",
                                           "X0.000Y0.000",
                                           "G1Z3",
                                           "M03 S25000",
                                           "G91 G28 X0 Y0 Z0",
                                           "M30"};
    EXPECT_EQ(After(p.CNCStrings, "G21"), body);
}

TEST(PcbProgram, InchProgramWritesToolDiameterInInches) {
    TFixedOutline path(Square());
    TPcbJob j = MetricJob(&path);
    j.Units = TUnits::Inch;
    TPcbProgram p;
    p.CreateCNC(j);
    // 0.25 mm / 25.4 is 0.0098 inch, and the corner at 10 mm becomes 0.3937, written with four
    // decimals where metric coordinates have three.
    EXPECT_NE(std::find(p.CNCStrings.begin(), p.CNCStrings.end(), "[TOOLDEF T0101 D0.0098"),
              p.CNCStrings.end());
    EXPECT_NE(std::find(p.CNCStrings.begin(), p.CNCStrings.end(), "G20"), p.CNCStrings.end());
    EXPECT_NE(std::find(p.CNCStrings.begin(), p.CNCStrings.end(), "X0.3937Y0.3937"), p.CNCStrings.end());
}

TEST(PcbProgram, LoopOrderDrillingAndTurnedBoard) {
    // Loops starting at (5, 1) and (1, 2): keys 105 and 201.
    TFixedOutline path({{{1, 2, 0}, {3, 2, 0}, {3, 4, 0}}, {{5, 1, 0}, {7, 1, 0}, {7, 3, 0}}});
    TPcbJob j = MetricJob(&path);
    j.SpotDrill = true;
    j.OutputDrilling = true;
    j.PilotOnly = false;
    j.SolderSide = true;
    // On the solder side X becomes 100 - X: the loop starts at 5 and 1 move to 95 and 99, and the
    // holes at 20 and 30 to 80 and 70.
    j.MirrorShiftX = 100;
    j.CutCCW = true; // with the solder side: reversed loops
    // The third number of a group is its tool, and the flag on a hole marks it as disabled.
    j.DrillGroupList = {{0.8, true, 2, {{20, 5, false}, {30, 5, true}}}, {1.0, true, 3, {{10, 10, false}}}};
    j.ToolList.push_back({2, 300, 18000});
    TPcbProgram p;
    p.CreateCNC(j);
    const auto& L = p.CNCStrings;
    auto index = [&](const std::string& s) { return std::find(L.begin(), L.end(), s) - L.begin(); };
    EXPECT_LT(index("G0X95.000Y1.000"), index("G0X99.000Y2.000"));
    EXPECT_EQ(L[index("G0X95.000Y1.000") + 2], "X95.000Y1.000");
    // The given loop goes on from (5, 1) to (7, 1), but the cut goes to its last point (7, 3),
    // mirrored to 93, which proves the reversal.
    EXPECT_EQ(L[index("G0X95.000Y1.000") + 3], "X93.000Y3.000");
    EXPECT_EQ(L[index("(Board Side: Solder Side (Turned horizontally - left to right in the X axis)")],
              "(Board Side: Solder Side (Turned horizontally - left to right in the X axis)");
    // The disabled hole is spot drilled but only commented in the drilling.
    EXPECT_EQ(std::count(L.begin(), L.end(), "G0X70.000Y5.000"), 1);
    EXPECT_EQ(std::count(L.begin(), L.end(), "(Ghost Drill at: X30.000Y5.000"), 1);
    // An enabled hole is visited twice, once for spot drilling and once for drilling.
    EXPECT_EQ(std::count(L.begin(), L.end(), "G0X80.000Y5.000"), 2);
    EXPECT_NE(index("[TOOLDEF T0303 D1.0000"), static_cast<long>(L.size()));
    EXPECT_EQ(L[index("(Drill group: 0") + 1], "G91 G28 X0 Y0 Z0");
    // The first group uses tool 2, so the speed of 18000 and the feed of 300 must come from that
    // tool's entry, not from the track cutter's.
    EXPECT_EQ(L[index("(Drill group: 0") + 4], "M03 S18000");
    EXPECT_EQ(L[index("(Drill group: 0") + 6], "G1Z3F300.000");
    // Pilot only: one tool change for three groups.
    j.PilotOnly = true;
    j.PilotTool = 4;
    j.DrillGroupList.push_back({1.2, true, 5, {{1, 1, false}}});
    // The same object is used again. Had the lines of the first program been kept, its two group
    // headings would make five instead of the three counted below.
    p.CreateCNC(j);
    EXPECT_EQ(std::count(p.CNCStrings.begin(), p.CNCStrings.end(), "G90 M6 T4"), 1);
    EXPECT_EQ(std::count_if(p.CNCStrings.begin(), p.CNCStrings.end(),
                            [](const std::string& s) { return s.rfind("(Drill group: ", 0) == 0; }),
              3);
}

TEST(PcbProgram, DemoBoardProgramRunsThroughTheInterpreter) {
    TGerberReader r;
    ASSERT_TRUE(r.ReadFile(std::string(CV_SOURCE_TREE) + "/data/samples/pcb/DEMO.GBL"));
    ASSERT_TRUE(r.ReadDrillFile(std::string(CV_SOURCE_TREE) + "/data/samples/pcb/DEMO.DRL"));
    TGLMultiPolygon path;
    ASSERT_TRUE(r.DrawCircuit(path, nullptr, nullptr, 0.25));
    TPcbJob j = MetricJob(&path);
    j.BilletX = 45;
    j.OutputDrilling = true;
    j.BilletY = 25;
    // Holes of equal diameter go into one group. Exact comparison is enough, because equal sizes
    // come out of the same drill file as equal numbers.
    for (const TDrillPos& d : r.DrillList) {
        auto g = std::find_if(j.DrillGroupList.begin(), j.DrillGroupList.end(),
                              [&](const TPcbDrillGroup& x) { return x.DrillDiameter == d.Diam; });
        if (g == j.DrillGroupList.end()) {
            // The first group gets tool 2, the next one 3 and so on, since tool 1 is the track
            // cutter.
            j.DrillGroupList.push_back({d.Diam, true, static_cast<int32_t>(j.DrillGroupList.size() + 2), {}});
            // The insertion may move the vector's storage, so the iterator is taken anew before
            // the hole is added.
            g = j.DrillGroupList.end() - 1;
        }
        g->Holes.push_back({d.XPos, d.YPos, false});
    }
    TPcbProgram p;
    p.CreateCNC(j);
    EXPECT_GT(p.CNCStrings.size(), 100u);
    const std::string file = testing::TempDir() + "/demo.fnc";
    {
        // The inner block closes the stream, so the whole text is on disk before the interpreter
        // loads it.
        std::ofstream out(file);
        for (const auto& l : p.CNCStrings)
            out << l << "\r\n";
    }
    TPipelineHarness h;
    h.SetUpGeneral(0, 0, 1e9, 1e9, 1e9, 0, 1);
    ASSERT_TRUE(h.LoadProgram(file));
    const auto blocks = h.RunProgram();
    // Interpreter errors are reported one by one with their text, so a failing run shows what was
    // rejected.
    for (const TPipelineHarness::TError& e : h.Errors())
        ADD_FAILURE() << e.error_string << " " << e.error_message;
    // A run that ended early without an error would still be caught by the low number of blocks.
    EXPECT_GT(blocks.size(), 100u);
}
