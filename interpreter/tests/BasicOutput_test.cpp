/*
 * Checks what an output does with a finished block: Send_It hands its words to the operations in a
 * fixed order, DoGCode picks the motion by G, and Do_It runs a block and then reports that the
 * next one may come. RecordingOutput replaces the operations with text entries, so the dispatch
 * can be compared as a list. OutputRig collects the reports, each being the slot number of the
 * output that made it. An output has to be attached and executed before its reports mean anything,
 * and after Stop it makes none.
 */
#include "interpreter/BasicOutput.h"

#include "core/Read_Machinedata_file.h"
#include "interpreter/CNC_to_Generic.h"
#include "interpreter/CompilerOutput.h"
#include "interpreter/ParsedOutput.h"
#include "platform/app/Waits.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "support/OutputRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An output that records which operations the base dispatch calls, in order.
class RecordingOutput : public TBasicOutput {
public:
    // One entry for each operation, in call order, with its numbers as std::to_string prints them,
    // that is with six decimals.
    std::vector<std::string> calls;
    // The M that the next DoMCode writes back into the block; NotGivenWord leaves the block's M
    // alone.
    int32_t rewriteMTo = NotGivenWord;

    void DoRapid(double x, double, double) override { calls.push_back("Rapid " + std::to_string(x)); }
    void DoLinear(double x, double, double) override { calls.push_back("Linear " + std::to_string(x)); }
    void DoArc(double x, double, double, double i, double, double, long double angle,
               long double radius) override {
        calls.push_back("Arc " + std::to_string(x) + " " + std::to_string(i) + " " +
                        std::to_string(static_cast<double>(angle)) + " " +
                        std::to_string(static_cast<double>(radius)));
    }
    void DoReference(double, double, double) override { calls.push_back("Reference"); }
    void DoDwell(double seconds) override { calls.push_back("Dwell " + std::to_string(seconds)); }
    // M is a reference into the block being sent, so a change made here is seen by the rest of
    // Send_It. The entry is recorded before the change and shows the M that came in.
    void DoMCode(int32_t& M) override {
        calls.push_back("M" + std::to_string(M));
        // The comma keeps both assignments under the if. The request is cleared once used, so the
        // second M call of the same block records the new value without changing it again.
        if (rewriteMTo != NotGivenWord) M = rewriteMTo, rewriteMTo = NotGivenWord;
    }
    void DoSCode(TCNC_data&) override { calls.push_back("S"); }
    void DoTCode(TCNC_data&) override { calls.push_back("T"); }
    void DoFCode(TCNC_data&) override { calls.push_back("F"); }
    // Reports under a fixed slot, so a test must attach this output as oDraw2D3D.
    void PostNextBlock() override { ReportBlockDone(oDraw2D3D); }
};

TCNC_data Block(int32_t G, double X = NotGivenReal) {
    TCNC_data d;
    d.G = G;
    d.X = X;
    return d;
}

// M is called twice, around the motion: M3 comes in, DoMCode turns it into 8, and the call after
// the linear move sees M8. T, S and F are called although the block sets none of them, so an
// override has to deal with words that are not given.
TEST(BasicOutput, SendItCallsTMSFGAndMAgain) {
    RecordingOutput out;
    TCNC_data d = Block(fnc_linear, 10);
    d.M = 3;
    out.rewriteMTo = 8;
    EXPECT_TRUE(out.Send_It(d));
    const std::vector<std::string> expected{"T", "M3", "S", "F", "Linear 10.000000", "M8"};
    EXPECT_EQ(out.calls, expected);
    // The end block makes Send_It return false, which tells the caller that nothing follows.
    TCNC_data end = Block(EndOfFile);
    EXPECT_FALSE(out.Send_It(end));
}

TEST(BasicOutput, GCodeDispatchAndDwellInSeconds) {
    const struct {
        int32_t G;
        double X;
        std::string call; // "" when nothing is called
    } cases[] = {
        {fnc_fastTraverse, 5, "Rapid 5.000000"},
        {fnc_linear, 6, "Linear 6.000000"},
        {fnc_clockwise, 7, "Arc 7.000000 1.000000 90.000000 4.000000"},
        {fnc_counterClockwise, 8, "Arc 8.000000 1.000000 90.000000 4.000000"},
        // The finished block carries the dwell in milliseconds (G4 X2.5 and G4 P2500 alike).
        {fnc_dwell, 2500, "Dwell 2.500000"},
        {fnc_gotoReference, 0, "Reference"},
        {BilletDef, 100, ""},
        {fnc_noOperation, 1, ""},
        {ToolDef, 6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.G);
        RecordingOutput out;
        TCNC_data d = Block(c.G, c.X);
        // Set for all the cases, though only the two arcs pass them on. The arc entries show that
        // I, angle and radius arrive in the right places.
        d.I = 1;
        d.arcAngle = 90;
        d.arcRadius = 4;
        out.DoGCode(d);
        EXPECT_EQ(out.calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
    }
    // A dwell without a time must count as 0 s; dividing the not-given marker by 1000 would give a
    // meaningless wait.
    EXPECT_DOUBLE_EQ(DwellSeconds(Block(fnc_dwell, NotGivenReal)), 0);
}

TEST(BasicOutput, BaseDwellWaitsAndEndsOnStop) {
    // The scale shortens real waiting for the whole process, so it is put back to 1.0 at the end
    // for the tests that follow.
    vcl::SetWaitScale(0.01);
    RecordingOutput out;
    // The qualified call goes past the recording override to the base version, which is the one
    // that waits.
    out.TBasicOutput::DoDwell(2.0); // 2 s of program time
    EXPECT_FALSE(out.Dwelling());
    out.TBasicOutput::DoDwell(0); // nothing to wait for: returns at once
    out.stopped = true;
    out.TBasicOutput::DoDwell(3600); // a stopped output does not dwell
    EXPECT_FALSE(out.Dwelling());
    vcl::SetWaitScale(1.0);
}

TEST(BasicOutput, DoItReportsOnTheOwnerHandleAndKeepsTheCallersBlock) {
    OutputRig rig;
    RecordingOutput out;
    rig.Attach(out, oDraw2D3D);
    out.Execute();
    // Execute itself makes one report, which asks for the first block. TakeReports also empties
    // the list, so each later check sees only what came after it.
    EXPECT_EQ(rig.TakeReports(), std::vector<int>{oDraw2D3D});

    TCNC_data d = Block(fnc_linear, 1);
    d.M = 3;
    out.rewriteMTo = 5;
    out.Do_It(d);
    EXPECT_EQ(rig.TakeReports(), std::vector<int>{oDraw2D3D});
    EXPECT_EQ(d.M, 3) << "an output changes only its own copy of the block";

    // The end of the program is not reported, running or stopped, and stays G -101 for the others.
    for (TCycleState state : {csRunning, csStopped}) {
        // The state is set directly, without Execute, so no start report mixes with the check that
        // follows.
        out.SetCycleState(state);
        TCNC_data end = Block(EndOfFile);
        out.Do_It(end);
        EXPECT_TRUE(rig.TakeReports().empty());
        EXPECT_EQ(end.G, EndOfFile);
    }
}

TEST(BasicOutput, EveryOutputReportsWithItsOwnSlot) {
    cvtest::ScriptedDialogs dialogs;
    const auto dir = cvtest::MakeTempDir("slots");
    // The answers are queued in the order in which the outputs below are executed, since the
    // dialogs take them in turn.
    dialogs.SaveFile((dir / "a.XNC").string()).SaveFile((dir / "a.GNC").string());
    OutputRig rig;
    TCompilerOutput compiled;
    TCNC_to_Generic generic;
    TParsedOutput parsed;
    const std::pair<TBasicOutput*, int> outputs[] = {
        {&compiled, oCompiled}, {&generic, oGeneric}, {&parsed, oParsed}};
    // Each output goes through the same life: one report on starting, one for the block done, none
    // once stopped.
    for (auto [out, slot] : outputs) {
        rig.Attach(*out, slot);
        out->Execute();
        EXPECT_EQ(rig.TakeReports(), std::vector<int>{slot});
        out->Do_It(Block(fnc_linear, 1));
        EXPECT_EQ(rig.TakeReports(), std::vector<int>{slot});
        out->Stop();
        out->Do_It(Block(fnc_linear, 2));
        EXPECT_TRUE(rig.TakeReports().empty()) << "a stopped output reports nothing";
    }
}

TEST(BasicOutput, UnitsAndMaterialLimits) {
    RecordingOutput out;
    out.SetUnits(Inch);
    EXPECT_EQ(out.decimalPlaces, 4);
    out.SetUnits(Metric);
    EXPECT_EQ(out.decimalPlaces, 3);

    TRead_Machinedata_file machine;
    machine.Material.maxX = 300;
    machine.Material.maxY = 200;
    machine.Material.maxZ = 100;
    out.machineData = &machine;
    // One value above its limit, one exactly on it and one negative: 301 is cut to 300, 200 stays,
    // and -5 stays because it exceeds no maximum.
    double x = 301, y = 200, z = -5;
    out.Validate_Material(x, y, z);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(z, -5);

    // Five different numbers, so that two swapped arguments would show.
    out.Set_Material(1, 2, 3, 4, 5);
    EXPECT_EQ(out.BPosX, 1);
    EXPECT_EQ(out.BPosY, 2);
    EXPECT_EQ(out.Bwidth, 3);
    EXPECT_EQ(out.Bheight, 4);
    EXPECT_EQ(out.BTop, 5);
}

} // namespace
