/*
 * Drives a PCB wizard with small Gerber and drill files written on the spot, and checks the drill
 * groups, the billet and mirror shifts, the passes and the finished program. Each test builds its
 * own wizard and loads a Gerber board first, because the later steps work on that board. Calculate
 * fills the tool paths, then MakeJob and CreateProgram turn them into text lines that the tests
 * count.
 */
#include "cam/PcbWizard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The temporary stream is destroyed at the end of its statement, so the file is flushed and closed
// before the path reaches a loader. Writing the same name again replaces the earlier file.
std::string Write(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// Coordinates carry three decimals, so X10000 is 10. Each of the two apertures has a hole and is
// flashed twice, which makes two drill groups of two holes.
const char* const TwoHoleBoard = "%FSLAX23Y23*%\n%ADD10C,1.6X0.8*%\n%ADD11C,2X1.0*%\nD10*\nX10000Y10000D03*\n"
                                 "X20000Y10000D03*\nD11*\nX30000Y20000D03*\nX10000Y20000D03*\nM02*\n";

} // namespace

TEST(PcbWizard, DrillGroupsFromPadsAndDrillFiles) {
    TPcbWizard w;
    ASSERT_TRUE(w.LoadGerber(Write("two.gbl", TwoHoleBoard)));
    ASSERT_EQ(w.DrillGroupList.size(), 2u);
    EXPECT_DOUBLE_EQ(w.DrillGroupList[0].DrillDiameter, 0.8);
    EXPECT_EQ(w.DrillGroupList[0].DrillToolNo, 2);
    EXPECT_EQ(w.DrillGroupList[0].Holes.size(), 2u);
    EXPECT_EQ(w.DrillGroupList[1].DrillToolNo, 3);
    EXPECT_EQ(w.LoadDrillFile(Write("two.drl", "T1\nX10000Y10000\nT2\nX20000Y10000\n")), "");
    ASSERT_EQ(w.DrillGroupList.size(), 2u);
    // The drill file gives no diameters, yet the groups stay distinct: T1 becomes 0.801 and T2
    // 0.802.
    EXPECT_NEAR(w.DrillGroupList[0].DrillDiameter, 0.801, 1e-12);
    EXPECT_NEAR(w.DrillGroupList[1].DrillDiameter, 0.802, 1e-12);
    // X1234000 is 1234, far beyond pads that lie between 10 and 30. This failure empties the
    // groups, and AutoDrill brings them back from the board still loaded; the file without holes
    // further down leaves the groups alone.
    EXPECT_EQ(w.LoadDrillFile(Write("far.drl", "T1\nX1234000Y10000\n")),
              "Error - The drill file does not match the Gerber file");
    EXPECT_TRUE(w.DrillGroupList.empty());
    w.AutoDrill();
    EXPECT_EQ(w.DrillGroupList.size(), 2u);
    EXPECT_EQ(w.LoadDrillFile(Write("none.drl", "M48\n")), "Open failed - Not a valid drill file");
    EXPECT_EQ(w.DrillGroupList.size(), 2u);
}

TEST(PcbWizard, FailedReadKeepsTheBoard) {
    TPcbWizard w;
    ASSERT_TRUE(w.LoadGerber(Write("two.gbl", TwoHoleBoard)));
    const size_t loops = w.Circuit.GetOutline().size();
    // The address is compared later, so a failed load must keep the very same reader, not an equal
    // copy.
    const TGerberReader* before = w.GerberData.get();
    EXPECT_FALSE(
        w.LoadGerber(Write("macro.gbl", "%FSLAX23Y23*%\n%AMBOX*21,1,1,1,0,0,0*9,1*%\n%ADD10BOX*%\n")));
    EXPECT_EQ(w.LastError, "Unsupported aperture macro: BOX9,1");
    EXPECT_EQ(w.GerberData.get(), before);
    EXPECT_EQ(w.GerberData->Apertures.size(), 2u);
    EXPECT_EQ(w.Circuit.GetOutline().size(), loops);
    EXPECT_TRUE(w.GerberFile.ends_with("two.gbl"));
}

TEST(PcbWizard, BlankTurningAndPasses) {
    TPcbWizard w;
    // The 1 x 1 pads centred at -19.5 and 29.5 span X from -20 to 30. The billet of 55 centred at
    // 7.5 runs from -20 to 35, so the extra 5 lies on the high side.
    ASSERT_TRUE(w.LoadGerber(
        Write("wide.gbl", "%FSLAX23Y23*%\n%ADD10R,1X1*%\nD10*\nX-19500Y500D03*\nX29500Y9500D03*\n")));
    w.AutoSize();
    EXPECT_NEAR(w.BilletX, 55, 1e-4);
    EXPECT_NEAR(w.BilletCentreX, 7.5, 1e-4);
    w.SetSide(true, false);
    // This is 15, twice the centre 7.5: x -> 15 - x swaps the billet edges -20 and 35.
    EXPECT_NEAR(w.MirrorShiftX, 2 * -20 + 55, 1e-4);
    EXPECT_DOUBLE_EQ(w.MirrorShiftY, 0);
    w.SetSide(true, true);
    EXPECT_DOUBLE_EQ(w.MirrorShiftX, 0);

    w.SetPasses(true, 2, 5);
    EXPECT_DOUBLE_EQ(w.PassOffset(1), 0.5);
    EXPECT_DOUBLE_EQ(w.PassOffset(2), 0.75);
    w.Calculate();
    EXPECT_FALSE(w.ToolPathDirty);
    // A change of the passes after the calculation is calculated again before the program is written.
    w.SetPasses(true, 3, 5);
    EXPECT_TRUE(w.ToolPathDirty);
    TPcbJob job = w.MakeJob();
    const auto program = w.CreateProgram(job);
    EXPECT_FALSE(w.ToolPathDirty);
    EXPECT_FALSE(w.IsolationToolPaths[2].Contours.empty());
    // Only lines equal to the whole text are counted, so a plunge with a feed word added would be
    // missed.
    const size_t plunges = std::count(program.begin(), program.end(), "G1Z-0.300");
    EXPECT_EQ(plunges, 4u * 2); // two pads, four paths each

    w.PilotOnly = true;
    w.PilotTool = 1;
    w.BuildToolList();
    ASSERT_EQ(w.ToolList.size(), 2u);
    EXPECT_EQ(w.ToolList[1].ToolNumber, 1);
    EXPECT_EQ(w.ToolList[0].SpeedValue, 25000);
}

TEST(PcbWizard, IsolationWarningOnlyWhereCopperAreasMerge) {
    const std::string warning = "(Possible track isolation problem - inspect board closely !";
    // Net A: ring pads (hole 0.8) at (10, 10) and (20, 10) joined by a 0.4 track. Net B: pads at
    // (12, Y + 5) and (18, Y + 5), its 0.4 track down to Y, across and up again. A 0.8 cutter closes
    // the pads' holes in its path, which isolates nothing less; with Y = 15 the nets are 4.6 apart,
    // with Y = 10.9 the tracks run 0.5 apart, a gap the cutter cannot pass.
    struct Case {
        const char* name;
        int y; // thousandths of a mm
        bool warns;
    } cases[] = {{"clean two-net board", 15000, false}, {"tracks closer than the cutter", 10900, true}};
    for (const auto& c : cases) {
        const std::string y = std::to_string(c.y), top = std::to_string(c.y + 5000);
        const std::string board = "%FSLAX23Y23*%\n%MOMM*%\n%ADD10C,1.6X0.8*%\n%ADD11C,0.4*%\nD11*\n"
                                  "X10000Y10000D02*\nX20000Y10000D01*\n"
                                  "X12000Y" +
                                  top + "D02*\nX12000Y" + y + "D01*\nX18000Y" + y + "D01*\nX18000Y" + top +
                                  "D01*\n"
                                  "D10*\nX10000Y10000D03*\nX20000Y10000D03*\nX12000Y" +
                                  top + "D03*\nX18000Y" + top + "D03*\nM02*\n";
        // A fresh wizard for each case keeps the warning of one board from reaching the next.
        TPcbWizard w;
        ASSERT_TRUE(w.LoadGerber(Write("nets.gbl", board))) << c.name;
        w.CutterDiameter = 0.8;
        w.Calculate();
        EXPECT_EQ(w.IsolationWarning, c.warns) << c.name;
        TPcbJob job = w.MakeJob();
        const auto program = w.CreateProgram(job);
        EXPECT_EQ(std::count(program.begin(), program.end(), warning), c.warns ? 1 : 0) << c.name;
    }
}
