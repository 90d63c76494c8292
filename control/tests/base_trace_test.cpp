// The core's own run traced block by block: a program with macro lines, canned cycles and nested
// sub-program calls through the file source gives exactly the blocks recorded, so a change made for
// speed anywhere in the pipeline cannot alter one of them unnoticed.
#include "control/base.h"

#include "control/tests/support/CoreTesting.h"
#include "interpreter/tests/support/BlockTrace.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <string>

TEST(BaseTrace, SubprogramsMacroLinesAndCyclesGiveTheRecordedBlocks) {
    cvtest::CoreRig rig;
    rig.WriteProgram("0012.FNC", "G91 G1 X5 F300\n#1=#1+1\nG1 Y5\nG90\nM99\n");
    rig.WriteProgram("0013.FNC", "G0 Z5\nM98 P14\nG0 Z2\nM99\n");
    rig.WriteProgram("0014.FNC", "G1 X10 Y0 F150\n#2=#2*2\nG3 X0 Y10 I-10 J0\nG1 X#2\nM99\n");
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "G21 G90 G17\n#1=0\n#2=2.5\nG0 X0 Y0 Z5\nG1 Z-1 F200\n"
                                                 "M98 P13\nM98 P20012\nG1 X#1 Y#2\n(HOLES)\n"
                                                 "G98 G81 X10 Y10 Z-3 R2 F100\nX20\nG80\nG0 Z50\nM30\n"));
    cvtest::OutputLog log;
    rig.AddOutput(oGeneric, log);
    rig.Run();
    std::string trace;
    for (const TCNC_data& b : log.Blocks)
        trace += cvtest::BlockTraceLine(b) + "\n";
    cvtest::ExpectRecordedTrace(trace, cvtest::FixtureDir() / "trace" / "subprograms.trace");
}
