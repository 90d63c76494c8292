/*
 * Checks the output that turns finished blocks into a post file of statements. Execute asks for
 * the file name and writes the header statements, each Do_It adds the statements of one block, and
 * the rewind after the end of the program saves the file. The output remembers tool, spindle and
 * position so that it writes only what changes, which makes a block's statements depend on the
 * blocks before it. Dialog answers are queued before Execute, and the pipeline harness and
 * OutputRig feed whole programs through.
 */
#include "interpreter/CNC_to_Generic.h"

#include "core/NetUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TextFile.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "support/OutputRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Directives, a tool change, spindle, feeds, an arc and the move back to its start, a dwell, a
// reference return, a T word followed by a lone M6, the end.
const char* const kSmallProgram = "[BILLET X100 Y50 Z20]\n"
                                  "T1 M6\n"
                                  "S1000 M3\n"
                                  "G0 X0 Y0 Z5\n"
                                  "G1 Z-1 F100\n"
                                  "G1 X10 Y0 F300\n"
                                  "G2 X20 Y0 I5 J0\n"
                                  "G1 X10\n"
                                  "G4 P2500\n"
                                  "G28 Z10\n"
                                  "T2\n"
                                  "M6\n"
                                  "M30\n";

// Each test gets its own temporary folder, so a check for a missing file cannot be upset by
// another test.
class GenericTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = cvtest::MakeTempDir("gnc");
        rig.Attach(output, oGeneric);
        // The program's own name; its folder is where the save dialog opens when no other has been
        // stored.
        output.NCFileName = (dir / "prog.fnc").string();
    }

    // Runs the program to its end and rewinds, as the core does after the end of the program.
    void RunAndRewind(const char* program) {
        h.SetProgramText(program);
        rig.RunProgram(h);
        // A fatal failure in a helper ends only the helper, not the test that called it. Without
        // the rewind the file is not saved, so the test's later checks fail as well.
        ASSERT_FALSE(rig.stalled);
        rig.Rewind(h);
    }

    static std::vector<std::string> Lines(const fs::path& file) {
        std::string text;
        EXPECT_TRUE(vcl::ReadTextFile(file.string(), text));
        return vcl::SplitLines(text);
    }

    // The written file line by line against the expected one; the date is today's.
    static void ExpectLikeFixture(const fs::path& file) {
        const std::vector<std::string> actual = Lines(file);
        const std::vector<std::string> expected = Lines(cvtest::FixtureDir() / "small_program.GNC");
        // The sizes must match first, since the loop uses the index of the expected line in both
        // lists.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i + 1);
            if (expected[i].rfind("DATE = ", 0) == 0)
                EXPECT_TRUE(std::regex_match(actual[i], std::regex(R"(DATE = \d\d/\d\d/\d{4})")))
                    << actual[i];
            else
                EXPECT_EQ(actual[i], expected[i]);
        }
    }

    fs::path dir;
    TPipelineHarness h;
    OutputRig rig;
    TCNC_to_Generic output;
    cvtest::ScriptedDialogs dialogs;
};

TEST_F(GenericTest, SmallProgramGivesTheExpectedFile) {
    const fs::path file = dir / "small.GNC";
    dialogs.SaveFile(file.string());
    RunAndRewind(kSmallProgram);

    // Read as bytes because Lines splits the text and would hide which line ends the file has.
    std::string raw;
    ASSERT_TRUE(vcl::ReadFileBytes(file.string(), raw));
    EXPECT_NE(raw.find("PROLOGUE\r\n"), std::string::npos) << "lines end with CR LF";
    ExpectLikeFixture(file);
    EXPECT_FALSE(output.Busy());
}

TEST_F(GenericTest, StatementsOfSingleBlocks) {
    dialogs.SaveFile((dir / "single.GNC").string());
    output.Execute();
    // Drops the report made by Execute; only the statements matter from here on.
    rig.TakeReports();
    // Gives just the statements that one block adds, by comparing the count before and after. The
    // blocks below build on each other: the tool, the pending T and the position carry over from
    // call to call.
    auto body = [&](TCNC_data d) {
        const int before = output.Statements().Count();
        output.Do_It(d);
        std::vector<std::string> lines;
        for (int i = before; i < output.Statements().Count(); ++i)
            lines.push_back(output.Statements()[i]);
        return lines;
    };
    auto block = [](int32_t G) {
        TCNC_data d;
        d.G = G;
        d.S = 0; // the spindle stays as it is after the header
        d.F = 0;
        return d;
    };

    TCNC_data toolDef = block(ToolDef);
    toolDef.T = 7;
    EXPECT_TRUE(body(toolDef).empty()) << "a TOOLDEF is no tool change";
    // This also shows that the T7 of the tool definition was not kept as a pending tool, or M6
    // would change to it.
    TCNC_data lone = block(fnc_noOperation);
    lone.M = 6;
    EXPECT_TRUE(body(lone).empty()) << "M6 without any T word before it changes nothing";

    // A T word alone only selects the tool and writes nothing; the change comes with M6. Repeating
    // the block writes nothing, as tool 5 is already in.
    TCNC_data t5 = block(fnc_noOperation);
    t5.T = 5;
    EXPECT_TRUE(body(t5).empty());
    t5.M = 6;
    EXPECT_EQ(body(t5), (std::vector<std::string>{"tool = 5", "CHANGE_TOOL"}));
    EXPECT_TRUE(body(t5).empty()) << "the same tool again";

    TCNC_data dwell = block(fnc_dwell);
    dwell.X = 2500; // milliseconds, as the finished block carries it
    EXPECT_EQ(body(dwell), (std::vector<std::string>{"dwelltime =   2.5000", "DWELL"}));

    // A skipped block must leave no trace in the remembered position either. The same X40 is
    // written in full once the switch is off, which it would not be if 40 had been stored.
    TCNC_data skipped = block(fnc_linear);
    skipped.X = 40;
    skipped.Skip = true;
    output.skippy = true;
    EXPECT_TRUE(body(skipped).empty());
    output.skippy = false;
    EXPECT_EQ(body(skipped), (std::vector<std::string>{"x =  40.0000", "LINEAR_TRAV"}));

    // The reference return makes the output forget the position, so the X40 below is written again
    // although it was the last value sent.
    TCNC_data reference = block(fnc_gotoReference);
    EXPECT_EQ(body(reference), std::vector<std::string>{"TRAV_HOME"});
    skipped.Skip = false;
    EXPECT_EQ(body(skipped), (std::vector<std::string>{"x =  40.0000", "LINEAR_TRAV"}))
        << "after G28 all again";

    TCNC_data noSpindle = block(fnc_noOperation);
    // A spindle word that is not given is written as speed 0, unlike the S of 0 set by the block
    // helper, which matches the state after the header and writes nothing.
    noSpindle.S = NotGivenWord;
    EXPECT_EQ(body(noSpindle), (std::vector<std::string>{"spindle = 0", "CHANGE_SPINDLE"}));
}

TEST_F(GenericTest, TheToolDefinitionReachesTheNextConsumerIntact) {
    dialogs.SaveFile((dir / "tooldef.GNC").string());
    output.Execute();
    TCNC_data d;
    d.G = ToolDef;
    d.T = 2;
    d.X = 6;
    d.Z = 30;
    output.Do_It(d);
    EXPECT_EQ(d.T, 2);
    EXPECT_EQ(d.G, ToolDef);
}

TEST_F(GenericTest, PauseAndResumeWriteOneFileOnce) {
    const fs::path file = dir / "paused.GNC";
    dialogs.SaveFile(file.string()); // a second dialog would fail the test
    h.SetProgramText(kSmallProgram);
    h.CycleRewind();
    rig.Start(h);
    // Stops partway, after five steps, so that statements exist on both sides of the pause.
    // Resuming must neither ask for a name again nor write a second header.
    rig.Step(h, 5);
    rig.Pause();
    rig.Resume();
    rig.Step(h);
    ASSERT_FALSE(rig.stalled);
    rig.Rewind(h);
    ExpectLikeFixture(file); // the whole run, one header

    // A second rewind finds nothing to save.
    fs::remove(file);
    rig.Rewind(h);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(GenericTest, ACancelledDialogLetsTheRunGoOnWithoutAFile) {
    // No value stands for the cancel button. The run must go on asking for blocks, which the stall
    // check in RunAndRewind confirms.
    dialogs.SaveFile(std::nullopt);
    RunAndRewind(kSmallProgram);
    EXPECT_FALSE(output.Busy());
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(GenericTest, TheChosenFolderIsKeptInTheSettings) {
    TNetUtilStart start;
    start.ProgramName = "Cutvane6";
    start.CurrentDir = dir.string();
    TNetUtil settings(start);
    // The global settings pointer refers to a local object and is cleared before the assertions
    // below, so that an early return cannot leave it dangling.
    NetUtil = &settings;
    const fs::path posts = dir / "posts";
    fs::create_directories(posts);
    dialogs.SaveFile((posts / "first.GNC").string()).SaveFile((posts / "second.GNC").string());

    output.Execute(); // the first time: the program's folder
    EXPECT_EQ(output.NCFileName, (posts / "first.GNC").string());
    EXPECT_EQ(settings.MainIni->ReadString("directories", "GNC Folder", ""), posts.string() + "/");
    // A new output with the same program folder: only the stored setting can lead its dialog to
    // the posts folder.
    TCNC_to_Generic next;
    next.NCFileName = (dir / "prog.fnc").string();
    next.Execute(); // then the folder of the last post file
    NetUtil = nullptr;

    const auto shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(fs::path(shown[0].InitialDir), fs::path(dir.string() + "/"));
    EXPECT_EQ(shown[0].Filter, GenericFileFilter);
    EXPECT_EQ(shown[0].DefaultExt, "GNC");
    EXPECT_EQ(fs::path(shown[1].InitialDir), fs::path(posts.string() + "/"));
}

} // namespace
