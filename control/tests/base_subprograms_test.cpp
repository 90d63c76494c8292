/*
 * Checks subprogram calls by running small programs from the rig's folder and comparing the X of
 * each move that comes out, since the order of those values shows which program ran when. The
 * subprogram files are written first, then RunMain writes, loads and runs the main program.
 * Further checks look at the core's call table and declaration table, which have to be empty again
 * after a normal end and must hold their limits when calls or declarations go on too long.
 */
#include "control/base.h"

#include "control/tests/support/CoreTesting.h"
#include "platform/testing/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using cvtest::CoreRig;
using cvtest::OutputLog;

namespace {

// Runs the main program of the rig's folder into a post output and answers the X of every move.
std::vector<double> RunMain(CoreRig& rig, const std::string& Main) {
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", Main));
    // The output writes into this local log, which ends with the function. A test that runs the
    // same rig twice keeps a log of its own.
    OutputLog log;
    rig.AddOutput(oGeneric, log);
    rig.Run();
    return CoreRig::MovesX(log.Blocks);
}

} // namespace

TEST(BaseSubprograms, M98WithARepeatCountRunsTheSubprogramThatOftenAndReturns) {
    struct Case {
        const char* name;
        // The last four digits of P name the program and any digits before them give the count, so
        // P20012 runs 0012 twice. Without such digits an L word gives the count, and without
        // either it is one.
        const char* main;
        // A subprogram whose text runs out before any M99 returns just as if it had one, and
        // repeats in the same way.
        const char* sub;
        std::vector<double> moves;
    } cases[] = {
        {"one pass", "G0 X1\nM98 P12\nG0 X9\n", "G0 X5\nG0 X6\nM99\n", {1, 5, 6, 9}},
        {"two passes", "G0 X1\nM98 P20012\nG0 X9\n", "G0 X5\nG0 X6\nM99\n", {1, 5, 6, 5, 6, 9}},
        {"end of file returns", "G0 X1\nM98 P30012\nG0 X9\n", "G0 X5\n", {1, 5, 5, 5, 9}},
        {"called twice", "M98 P12\nG0 X2\nM98 P12\nG0 X9\n", "G0 X5\nM99\n", {5, 2, 5, 9}},
        {"count as an L word", "G0 X1\nM98 P12 L3\nG0 X9\n", "G0 X5\nM99\n", {1, 5, 5, 5, 9}},
        {"count in P wins over L", "G0 X1\nM98 P20012 L5\nG0 X9\n", "G0 X5\nM99\n", {1, 5, 5, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreRig rig;
        rig.WriteProgram("0012.FNC", c.sub);
        EXPECT_EQ(RunMain(rig, c.main), c.moves);
        EXPECT_EQ(rig.Core->SubProgramCount, 0);
        // Returning lowers the count but leaves the entry as it was; the first call is stored at
        // index 1.
        EXPECT_EQ(rig.Core->SubProgram[1].Id, "O0012");
    }
}

TEST(BaseSubprograms, ARepeatCountOutOfRangeStopsTheRunNamingTheLine) {
    // These are a count below the range, one above it, one that is not whole, and one above the
    // range inside P, where 10000 stands in front of 0012.
    for (const char* call : {"M98 P12 L0", "M98 P12 L10000", "M98 P12 L2.5", "M98 P100000012"}) {
        SCOPED_TRACE(call);
        CoreRig rig;
        rig.WriteProgram("0012.FNC", "G0 X5\nM99\n");
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("Sub Program call on line 2: the repeat count must be a whole number from 1 to 9999");
        const std::vector<double> moves = RunMain(rig, std::string("G0 X1\n") + call + "\nG0 X9\n");
        // Neither the subprogram's X5 nor the X9 after the call may come out: a refused call ends
        // the run and is not skipped.
        EXPECT_EQ(std::count(moves.begin(), moves.end(), 5.0) + std::count(moves.begin(), moves.end(), 9.0),
                  0);
        EXPECT_EQ(rig.Core->CycleState(), csStopped);
    }
}

TEST(BaseSubprograms, NestedCallsReturnToTheirCallers) {
    CoreRig rig;
    rig.WriteProgram("0001.FNC", "G0 X2\nM98 P2\nG0 X4\nM99\n");
    rig.WriteProgram("0002.FNC", "G0 X3\nM99\n");
    // Main moves to 1, program 1 to 2, program 2 to 3, then program 1 resumes with 4 and main with
    // 5.
    EXPECT_EQ(RunMain(rig, "G0 X1\nM98 P1\nG0 X5\n"), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(BaseSubprograms, AMissingSubprogramFileStopsTheRun) {
    CoreRig rig;
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("0077.FNC not found - check file and path.");
    RunMain(rig, "G0 X1\nM98 P77\nG0 X9\n");
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    // The hint about the folder belongs to the same message, which the script matched by its first
    // part only.
    EXPECT_TRUE(dialogs.WasShown("Subprog directory must be same as the calling program"));
}

TEST(BaseSubprograms, ADeclarationNamesTheFileOfAProgramNumber) {
    CoreRig rig;
    rig.WriteProgram("OTHER.FNC", "G0 X7\nM99\n");
    rig.WriteProgram("0012.FNC", "G0 X5\nM99\n");
    // The declaration wins although 0012.FNC exists, which would give 5, and the name works
    // without its extension.
    EXPECT_EQ(RunMain(rig, "[SUBPROGRAM 12 OTHER]\nG0 X1\nM98 P12\n"), (std::vector<double>{1, 7}));
}

TEST(BaseSubprograms, DeclarationsAreForgottenOnRewind) {
    CoreRig rig;
    rig.WriteProgram("OTHER.FNC", "G0 X7\nM99\n");
    rig.WriteProgram("0012.FNC", "G0 X5\nM99\n");
    // The call comes before the declaration: on every run it finds the numbered file.
    rig.LoadProgram(rig.WriteProgram("MAIN.FNC", "M98 P12\n[SUBPROGRAM 12 OTHER.FNC]\nG0 X1\n"));
    OutputLog log;
    rig.AddOutput(oGeneric, log);
    rig.Run();
    EXPECT_EQ(CoreRig::MovesX(log.Blocks), (std::vector<double>{5, 1}));
    log.Blocks.clear();
    rig.Run(); // the end of the first run rewound it
    // A declaration kept from the first run would send the call to OTHER.FNC and start this list
    // with 7.
    EXPECT_EQ(CoreRig::MovesX(log.Blocks), (std::vector<double>{5, 1}));
}

TEST(BaseSubprograms, TheTablesAreNeverOverrun) {
    {
        // More declarations than the table holds: the extra ones are not kept.
        CoreRig rig;
        std::string main;
        // The numbers start at 1 while the table starts at index 0, so declaration 301 lands at
        // index 300, the last one, and 302 to 320 find no room.
        for (int i = 1; i <= 320; ++i)
            main += "[SUBPROGRAM " + std::to_string(i) + " F" + std::to_string(i) + ".FNC]\n";
        main += "G0 X1\n";
        rig.LoadProgram(rig.WriteProgram("MAIN.FNC", main));
        OutputLog log;
        cvtest::TestOutput& out = rig.AddOutput(oGeneric, log);
        int32_t count = 0;
        std::string last;
        // The table is read while the run is still going, at the single G0 after the declarations,
        // because the rewind at the end forgets them.
        out.OnBlock = [&](const TCNC_data& b) {
            if (b.G != 0) return;
            count = rig.Core->IdentCount;
            last = rig.Core->SubIdentity[300].IdentNumber;
        };
        rig.Run();
        EXPECT_EQ(count, 301);
        EXPECT_EQ(last, "0301");
    }
    {
        // A subprogram that calls itself for ever: the run stops when the call table is full.
        CoreRig rig;
        rig.WriteProgram("0012.FNC", "M98 P12\n");
        cvtest::ScriptedDialogs dialogs;
        dialogs.Message("nested too deeply");
        RunMain(rig, "M98 P12\n");
        EXPECT_EQ(rig.Core->CycleState(), csStopped);
        // A run stopped by the full table is not unwound, so the 300 open calls still stand in the
        // count.
        EXPECT_EQ(rig.Core->SubProgramCount, 300);
    }
}

TEST(BaseSubprograms, ACallAfterARepeatedCallReturnedNestsAgain) {
    CoreRig rig;
    rig.WriteProgram("0012.FNC", "G0 X5\nM99\n");
    rig.WriteProgram("0013.FNC", "G0 X7\nM98 P12\nG0 X8\nM99\n");
    // The repeated call gives 5, 5; program 13 then gives 7, calls 12 for another 5, and goes on
    // with 8 before main ends with 9.
    EXPECT_EQ(RunMain(rig, "M98 P20012\nM98 P13\nG0 X9\n"), (std::vector<double>{5, 5, 7, 5, 8, 9}));
}

TEST(BaseSubprograms, ACallFromAWindowHandedOutAgainNestsOneLevelDeeper) {
    // 12 and 14 have returned before 13 calls 12: the source hands 12 its first window again, and
    // 12's own call to 14 is then made from a window numbered below the levels already open.
    struct Case {
        const char* name;
        const char* main;
        // One pass of 12 gives 5, 3 from 14, then 6. One pass of 13 puts 7 before that and 8 after
        // it, so a return to the wrong level shows up as a missing or misplaced value.
        std::vector<double> moves;
    } cases[] = {
        {"through a window used before", "M98 P12\nM98 P13\nG0 X9\n", {5, 3, 6, 7, 5, 3, 6, 8, 9}},
        {"repeated, then through it", "M98 P20012\nM98 P13\nG0 X9\n", {5, 3, 6, 5, 3, 6, 7, 5, 3, 6, 8, 9}},
        {"called from the repeated one", "M98 P20013\nG0 X9\n", {7, 5, 3, 6, 8, 7, 5, 3, 6, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreRig rig;
        rig.WriteProgram("0012.FNC", "G0 X5\nM98 P14\nG0 X6\nM99\n");
        rig.WriteProgram("0013.FNC", "G0 X7\nM98 P12\nG0 X8\nM99\n");
        rig.WriteProgram("0014.FNC", "G0 X3\nM99\n");
        EXPECT_EQ(RunMain(rig, c.main), c.moves);
        EXPECT_EQ(rig.Core->CycleState(), csStopped);
        EXPECT_EQ(rig.Core->SubProgramCount, 0);
        // Zero is the main program, so each level that was opened has also been closed.
        EXPECT_EQ(rig.Core->CurrentSubProg, 0);
    }
}

TEST(BaseSubprograms, SubprogramsCallingEachOtherForEverStopTheRunOnceTheCallTableIsFull) {
    CoreRig rig;
    rig.WriteProgram("0012.FNC", "G0 X5\nM98 P13\nM99\n");
    // The count of 2 never comes into play: the first pass calls back into 12 before it can
    // return.
    rig.WriteProgram("0013.FNC", "G0 X7\nM98 P20012\nM99\n");
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Sub Program calls nested too deeply: no more than 300 calls can be open at once.");
    const std::vector<double> moves = RunMain(rig, "M98 P12\nG0 X9\n");
    EXPECT_EQ(rig.Core->CycleState(), csStopped);
    EXPECT_EQ(rig.Core->SubProgramCount, 300);
    // The blocks still in the look-ahead when the run stops are not handed out.
    ASSERT_FALSE(moves.empty());
    // Each open call makes one move before it calls on, so 300 calls cannot give more than 300
    // moves.
    EXPECT_LE(moves.size(), 300u);
    // Program 12 is called first and moves to 5, and 13 answers with 7, so even places hold 5 and
    // odd ones 7.
    for (std::size_t i = 0; i < moves.size(); ++i)
        ASSERT_EQ(moves[i], i % 2 == 0 ? 5.0 : 7.0) << "move " << i;
}
