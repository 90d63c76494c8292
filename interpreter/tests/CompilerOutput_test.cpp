/*
 * Runs a small G-code program through the pipeline into the recorder, then loads the recorded file
 * with the compiled-block source and compares the two byte for byte. The common currency is the
 * fixed-size stored record: delivered blocks are converted to it, so a file is checked by its
 * length and by its bytes. File dialogs are answered from a script queued before the run, and the
 * files live in a temporary folder made for the test. The later tests leave the recorder out and
 * write record files by hand, to pin down how the source loads, rewinds, reports its position and
 * ends.
 */
#include "interpreter/CompilerOutput.h"

#include "interpreter/CompiledInput.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "support/OutputRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Blocks of every kind a recording holds: directives, tool change, dwell, arcs, skip, end.
const char* const kProgram = "[BILLET X100 Y80 Z20]\n"
                             "[TOOLDEF T2 D6 L30]\n"
                             "T2 M6\n"
                             "S1200 M3\n"
                             "G0 X0 Y0 Z5\n"
                             "G1 Z-1 F150\n"
                             "G1 X10 Y0 F300\n"
                             "G2 X20 Y0 R5\n"
                             "G3 X10 Y0 I-5 J0\n"
                             "G4 P250\n"
                             "/G1 X30\n"
                             "G28\n"
                             "M30\n";

// Collects records up to and including the EndOfFile one, so a file with no such record gives one
// more entry than it holds. The source goes on returning true at its end, so the loop stops on
// that record; the limit bounds a source that never delivers it.
std::vector<TCNC_dataF> ReadAll(TCompiledInput& source, size_t limit = 1000) {
    std::vector<TCNC_dataF> records;
    TCNC_dataF record;
    while (records.size() < limit && source.GetNextBlock(record)) {
        records.push_back(record);
        if (record.G == EndOfFile) break;
    }
    return records;
}

// Converts a delivered block the way a record is stored, so that expected and replayed data can be
// compared as bytes, across all stored fields at once.
TCNC_dataF::Bytes Stored(const TCNC_data& block) {
    TCNC_dataF record;
    StoreCNCData(block, record);
    return record.ToBytes();
}

// Joins the program, the pipeline harness and the recorder under test. A test queues its dialog
// answer before starting the run, because the recorder asks for a file name when recording begins.
class CompilerOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = cvtest::MakeTempDir("xnc");
        h.SetProgramText(kProgram);
        rig.Attach(output, oCompiled);
        // Gives the recorder a program path whose folder the save dialog starts in. The program
        // file itself is not created, so the folder stays empty until a recording is written.
        output.NCFileName = (dir / "prog.fnc").string();
    }

    std::string Path(const char* name) const { return (dir / name).string(); }

    fs::path dir;
    TPipelineHarness h;
    OutputRig rig;
    TCompilerOutput output;
    cvtest::ScriptedDialogs dialogs;
};

TEST_F(CompilerOutputTest, ARecordedRunReplaysByteForByte) {
    dialogs.SaveFile(Path("run.XNC"));
    const std::vector<TCNC_data> given = rig.RunProgram(h);
    ASSERT_FALSE(rig.stalled);
    ASSERT_GT(given.size(), 10u);
    ASSERT_EQ(given.back().G, EndOfFile);
    EXPECT_FALSE(output.Recording()) << "the end-of-program record closes the file";
    // The file is bare records with no header or trailer, so its length is the block count times
    // the record size.
    EXPECT_EQ(fs::file_size(Path("run.XNC")), given.size() * TCNC_dataF::Size);

    TCompiledInput source(nullptr);
    std::string name = Path("run.XNC");
    ASSERT_TRUE(source.LoadFile(name));
    const std::vector<TCNC_dataF> records = ReadAll(source);
    ASSERT_EQ(records.size(), given.size());
    TCNC_data replayed;
    for (size_t i = 0; i < given.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].ToBytes(), Stored(given[i]));
        // As the core turns a record back into a block: every word it reads comes back.
        RestoreCNCData(records[i], replayed);
        // Storing the restored block again closes the circle: record to block to record. Fields
        // lost on the way would show up as differing bytes.
        TCNC_dataF back = TCNC_dataF::FromBytes(Stored(replayed));
        back.V = records[i].V; // V and angle are stored but not read back
        back.angle = records[i].angle;
        EXPECT_EQ(back.ToBytes(), Stored(given[i]));
        if (given[i].G == fnc_clockwise || given[i].G == fnc_counterClockwise) {
            EXPECT_EQ(replayed.arcAngle, static_cast<double>(given[i].arcAngle));
            EXPECT_EQ(replayed.arcRadius, static_cast<double>(given[i].arcRadius));
        }
    }
    // The kinds that matter are all there: the TOOLDEF keeps its tool, the dwell its milliseconds.
    auto find = [&](int32_t G) {
        // Takes the first record with this code, or a default one if there is none.
        for (const auto& r : records)
            if (r.G == G) return r;
        return TCNC_dataF{};
    };
    EXPECT_EQ(find(ToolDef).T, 2);
    // The P word of G4 P250 is stored in X.
    EXPECT_EQ(find(fnc_dwell).X, 250);
    EXPECT_EQ(find(BilletDef).Y, 80);
    // The G3 runs from X20 to X10 with I-5, so its centre is X15 and it covers half a circle;
    // counterclockwise sweeps are negative, hence -180.
    EXPECT_EQ(find(fnc_counterClockwise).A, -180);
}

// A run stopped after two blocks leaves a file without an end-of-program record, and the source
// has to supply one itself.
TEST_F(CompilerOutputTest, AStoppedRecordingEndsItsReplay) {
    dialogs.SaveFile(Path("stopped.XNC"));
    h.CycleRewind();
    rig.Start(h);
    const std::vector<TCNC_data> given = rig.Step(h, 2);
    rig.Stop(h);
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(fs::file_size(Path("stopped.XNC")), 2 * TCNC_dataF::Size);

    TCompiledInput source(nullptr);
    std::string name = Path("stopped.XNC");
    ASSERT_TRUE(source.LoadFile(name));
    TCNC_dataF record;
    ASSERT_TRUE(source.GetNextBlock(record));
    EXPECT_EQ(record.G, given[0].G);
    ASSERT_TRUE(source.GetNextBlock(record));
    EXPECT_EQ(record.ToBytes(), Stored(given[1])) << "the last record is the block it holds";
    // The position is already at the end once the last record has been read, before the end of the
    // program has been handed out.
    EXPECT_EQ(source.GetInputPos(), csEnd);
    // Past the last record: the end of the program, with the words of the last block.
    ASSERT_TRUE(source.GetNextBlock(record));
    // The supplied end record is the last block with nothing but its G code replaced.
    TCNC_dataF expected = TCNC_dataF::FromBytes(Stored(given[1]));
    expected.G = EndOfFile;
    EXPECT_EQ(record.ToBytes(), expected.ToBytes());
}

TEST_F(CompilerOutputTest, ResumingAfterAPauseKeepsOneFile) {
    dialogs.SaveFile(Path("paused.XNC")); // asked once: a second dialog would fail the test
    h.CycleRewind();
    rig.Start(h);
    std::vector<TCNC_data> given = rig.Step(h, 4);
    rig.Pause();
    rig.Resume();
    for (const TCNC_data& b : rig.Step(h))
        given.push_back(b);
    ASSERT_FALSE(rig.stalled);
    ASSERT_EQ(given.back().G, EndOfFile);
    // Four blocks from before the pause plus the rest must all be in the file; reopening it on
    // resume would lose the first four.
    EXPECT_EQ(fs::file_size(Path("paused.XNC")), given.size() * TCNC_dataF::Size);
}

TEST_F(CompilerOutputTest, ACancelledDialogLetsTheRunGoOnUnrecorded) {
    dialogs.SaveFile(std::nullopt);
    const std::vector<TCNC_data> given = rig.RunProgram(h);
    EXPECT_FALSE(rig.stalled);
    ASSERT_FALSE(given.empty());
    EXPECT_EQ(given.back().G, EndOfFile);
    EXPECT_FALSE(output.Recording());
    // No file may appear under a default name either.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(CompilerOutputTest, AFileThatCannotBeCreatedIsReported) {
    // The parent folders do not exist, so opening the file fails although the dialog was answered.
    dialogs.SaveFile(Path("missing/folder/x.XNC"));
    std::vector<std::string> errors;
    output.FOnErrorEvent = [&](void*, int32_t, const std::string&, const std::string& message,
                               const std::string&) { errors.push_back(message); };
    const std::vector<TCNC_data> given = rig.RunProgram(h);
    EXPECT_FALSE(rig.stalled);
    // One report for the whole run, not one per block.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("x.XNC"), std::string::npos);
}

TEST_F(CompilerOutputTest, TheSaveDialogStartsInTheProgramsFolder) {
    dialogs.SaveFile(Path("a.XNC"));
    output.Execute();
    const auto shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].DefaultExt, "XNC");
    EXPECT_EQ(shown[0].Filter, CompiledFileFilter);
    // The folder is given with a trailing separator, and path comparison tells "dir/" from "dir",
    // so the expected value needs the slash too.
    EXPECT_EQ(fs::path(shown[0].InitialDir), fs::path(dir.string() + "/"));
    // The chosen file replaces the program's path in the same field.
    EXPECT_EQ(output.NCFileName, Path("a.XNC"));
}

// ---- The compiled-block source ---------------------------------------------------------------

void WriteRecords(const std::string& path, const std::vector<TCNC_dataF>& records, size_t extraBytes = 0) {
    // Binary mode keeps newline bytes inside a record from being translated on platforms that do
    // so.
    std::ofstream out(path, std::ios::binary);
    for (const auto& r : records) {
        const auto bytes = r.ToBytes();
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // Filler shorter than a record imitates a file cut off in the middle of a write.
    out << std::string(extraBytes, '\x7f');
}

TCNC_dataF Record(int32_t G, double X) {
    TCNC_dataF r;
    r.G = G;
    r.X = X;
    r.T = 4;
    return r;
}

TEST(CompiledInput, LoadsOnlyCompiledFiles) {
    const auto dir = cvtest::MakeTempDir("load");
    WriteRecords((dir / "lower.xnc").string(), {Record(1, 5)});
    // Same content as the accepted file, so the refusal can come from the extension alone; the
    // lower-case one shows that case does not matter.
    WriteRecords((dir / "prog.fnc").string(), {Record(1, 5)});
    TCompiledInput source(nullptr);
    const struct {
        std::string name;
        bool loads;
    } cases[] = {{(dir / "lower.xnc").string(), true},
                 {(dir / "prog.fnc").string(), false},
                 {(dir / "absent.XNC").string(), false}};
    for (const auto& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(source.LoadFile(name), c.loads) << c.name;
    }
    TCompiledInput unloaded(nullptr);
    TCNC_dataF record;
    EXPECT_EQ(unloaded.GetInputPos(), csBegin);
    // With no file loaded the call returns false, yet the record is still marked as the end.
    EXPECT_FALSE(unloaded.GetNextBlock(record));
    EXPECT_EQ(record.G, EndOfFile);
}

TEST(CompiledInput, AnEmptyNameAsksWithTheOpenDialog) {
    const auto dir = cvtest::MakeTempDir("ask");
    WriteRecords((dir / "chosen.XNC").string(), {Record(1, 5)});
    cvtest::ScriptedDialogs dialogs;
    dialogs.OpenFile((dir / "chosen.XNC").string());
    TCompiledInput source(nullptr);
    std::string name;
    ASSERT_TRUE(source.LoadFile(name));
    // The chosen path is written back through the argument, which is why callers pass a named
    // string.
    EXPECT_EQ(name, (dir / "chosen.XNC").string());
    const auto shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "Open Compiled File");
    EXPECT_EQ(shown[0].DefaultExt, "XNC");
}

TEST(CompiledInput, PositionsRewindAndDamagedEnds) {
    const auto dir = cvtest::MakeTempDir("read");
    const std::string empty = (dir / "empty.XNC").string(), one = (dir / "one.XNC").string(),
                      two = (dir / "two.XNC").string(), damaged = (dir / "damaged.XNC").string();
    WriteRecords(empty, {});
    WriteRecords(one, {Record(1, 7)});
    WriteRecords(two, {Record(0, 1), Record(1, 2)});
    WriteRecords(damaged, {Record(0, 1)}, 50);

    TCompiledInput source(nullptr);
    TCNC_dataF record;
    std::string name = empty;
    ASSERT_TRUE(source.LoadFile(name));
    // An empty file loads and is at its end at once. Unlike the unloaded source, it returns true
    // with the end record.
    EXPECT_EQ(source.GetInputPos(), csEnd);
    EXPECT_TRUE(source.GetNextBlock(record));
    EXPECT_EQ(record.G, EndOfFile);

    name = one;
    ASSERT_TRUE(source.LoadFile(name));
    ASSERT_TRUE(source.GetNextBlock(record));
    EXPECT_EQ(record.G, 1) << "a single record holds a move, not the end";
    EXPECT_EQ(record.X, 7);

    name = two;
    ASSERT_TRUE(source.LoadFile(name));
    EXPECT_EQ(source.GetInputPos(), csBegin);
    source.GetNextBlock(record);
    // With two records the position goes from begin to middle after the first and to end after the
    // second, while the status line counts the records read.
    EXPECT_EQ(source.GetInputPos(), csMiddle);
    source.GetNextBlock(record);
    EXPECT_EQ(source.GetInputPos(), csEnd);
    EXPECT_EQ(source.LineStatusText(), "Current Line = 2");
    source.Rewind();
    EXPECT_EQ(source.GetInputPos(), csBegin);
    EXPECT_EQ(source.LineStatusText(), "Current Line = 0");
    ASSERT_TRUE(source.GetNextBlock(record));
    EXPECT_EQ(record.X, 1);
    EXPECT_EQ(source.LineStatusText(), "Current Line = 1");

    name = damaged;
    ASSERT_TRUE(source.LoadFile(name));
    // One whole record plus the supplied end; the 50 stray bytes add nothing.
    EXPECT_EQ(ReadAll(source).size(), 2u);
    source.Rewind();
    ASSERT_TRUE(source.GetNextBlock(record));
    ASSERT_TRUE(source.GetNextBlock(record));
    EXPECT_EQ(record.G, EndOfFile);
    EXPECT_EQ(record.X, 1) << "the partial record's bytes are not taken";
}

} // namespace
