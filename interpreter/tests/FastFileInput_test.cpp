/*
 * Checks that TFileInput and TFastFileInput read programs and sub-programs alike, by running one
 * set of parameterized tests on both through TBasicInput. The fixture writes programs to a
 * temporary folder and plays the part of the core: it opens a window, loads a sub-program into it,
 * reads to the end mark and returns to the caller. Windows are numbered from 0, the main program,
 * and a window can be used again after its sub-program has returned. The tests at the end cover
 * what just one of the sources offers, such as line display or views into the text.
 */
#include "interpreter/FastFileInput.h"
#include "interpreter/FileInput.h"
#include "platform/rtl/StringList.h"

#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What one GetNextLine call handed out.
struct TRead {
    // A position of 0 or more for a line, -1 at the end of the main program and -2 at the end of a
    // sub-program.
    int32_t Result;
    std::string Line;
    // Counted from 1. The end mark carries the number after the last line, so three lines end with
    // 4.
    int32_t LineNumber;
    int32_t Window;
    bool operator==(const TRead&) const = default;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of TRead.
// Without it a failed comparison would print raw bytes.
void PrintTo(const TRead& r, std::ostream* os) {
    *os << "{" << r.Result << ", \"" << r.Line << "\", " << r.LineNumber << ", " << r.Window << "}";
}

TRead Next(TBasicInput& source) {
    // No test expects window -9, so a source that forgets to set the window is noticed.
    TRead r{0, "", 0, -9};
    r.Result = source.GetNextLine(r.Line, r.LineNumber, r.Window);
    return r;
}

// Every line up to and including the end mark (at most a bound, so a source that never ends fails).
std::vector<TRead> ReadToEnd(TBasicInput& source) {
    std::vector<TRead> reads;
    for (int i = 0; i < 1000; ++i) {
        reads.push_back(Next(source));
        // The end mark is stored before this test, so callers find it as the last element.
        if (reads.back().Result < 0) break;
    }
    return reads;
}

// The lines a run executes: what the core parses before it meets the end mark.
std::vector<std::string> Executed(TBasicInput& source) {
    std::vector<std::string> lines;
    for (const TRead& r : ReadToEnd(source))
        if (r.Result >= 0) lines.push_back(r.Line);
    return lines;
}

// Binary mode keeps the line breaks exactly as the test wrote them. The stream is a temporary,
// closed at the end of its statement, so the file is complete when the path is returned.
std::string WriteFile(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

enum class Kind { File, Fast };

std::unique_ptr<TBasicInput> Make(Kind kind) {
    if (kind == Kind::File) return std::make_unique<TFileInput>(nullptr);
    return std::make_unique<TFastFileInput>(nullptr);
}

// Slots() is reached through the concrete classes. The reference cast throws if a third kind of
// source is ever added without a branch here.
const TProgramSlots& SlotsOf(TBasicInput& source) {
    if (auto* file = dynamic_cast<TFileInput*>(&source)) return file->Slots();
    return dynamic_cast<TFastFileInput&>(source).Slots();
}

// ---- Both sources read programs and sub-programs the same way ----------------------------------

class ProgramSourceTest : public ::testing::TestWithParam<Kind> {
protected:
    ProgramSourceTest() : dir(cvtest::MakeTempDir()), source(Make(GetParam())) {}

    bool Load(const std::string& fileName) {
        // LoadFile can write the name chosen in the dialog back into its argument, so it gets a
        // copy.
        std::string name = fileName;
        return source->LoadFile(name);
    }
    // The core's M98: a new window called from `caller`, then the sub-program's file.
    void EnterSubProgram(int32_t caller, const std::string& fileName) {
        // The window must be opened first, because a load fills a new window only right after this
        // call; otherwise it replaces the whole program. A failed ASSERT leaves just this helper,
        // and the calling test goes on.
        ASSERT_TRUE(source->ShowSubProgram(caller));
        ASSERT_TRUE(Load(fileName));
    }
    // The core's M99 after the last repetition.
    void Return(int32_t from, int32_t to) {
        // Resetting alone leaves the reader in the sub-program, at its first line, which is how a
        // repetition starts. The second call is what moves it back to the caller.
        source->ResetSubProg(from);
        source->SetEditorInput(to);
    }
    int32_t SlotCount() { return SlotsOf(*source).Count(); }
    // The answer for a line: the file source gives where it starts, the fast source where it ends.
    static int32_t Pos(int32_t start, int32_t end) { return GetParam() == Kind::File ? start : end; }

    std::filesystem::path dir;
    std::unique_ptr<TBasicInput> source;
};

TEST_P(ProgramSourceTest, ReadsEveryLineWithNumbersThenTheEndMark) {
    ASSERT_TRUE(Load(WriteFile(dir, "MAIN.FNC", "G0 X1\r\nG1 Y22\r\nM30\r\n")));
    EXPECT_EQ(source->LineCount(), 3);
    // Positions count characters without the line breaks: 5 for the first line, then 5 + 6 = 11,
    // then 11 + 3 = 14.
    const std::vector<TRead> expected = {
        {Pos(0, 5), "G0 X1", 1, 0},
        {Pos(5, 11), "G1 Y22", 2, 0},
        {Pos(11, 14), "M30", 3, 0},
        {-1, "", 4, 0},
    };
    EXPECT_EQ(ReadToEnd(*source), expected);
    // Past the end every call gives the end mark again.
    EXPECT_EQ(Next(*source).Result, -1);
    EXPECT_EQ(Next(*source).Result, -1);

    source->Rewind();
    EXPECT_EQ(Executed(*source), (std::vector<std::string>{"G0 X1", "G1 Y22", "M30"}));
}

TEST_P(ProgramSourceTest, OneStringReadIntoOverAndOverHoldsExactlyEachLine) {
    // As the core reads: the same string for every line, lines longer and shorter than the last.
    const std::vector<std::string> lines = {"G1 X100 Y200 F300",      "G0", "",
                                            "G1 X1 Y2 Z3 F400 S9000", "M3", "M30"};
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    ASSERT_TRUE(Load(WriteFile(dir, "R.FNC", text)));
    // The old text is longer than some of the lines, so a source that appends, or leaves a tail
    // behind, fails on the comparison.
    std::string line = "left over from before";
    int32_t number = 0, window = 0;
    for (const std::string& expected : lines) {
        ASSERT_GE(source->GetNextLine(line, number, window), 0);
        EXPECT_EQ(line, expected);
    }
    EXPECT_EQ(source->GetNextLine(line, number, window), -1);
    // The end mark also clears the string, so the last line cannot be parsed a second time.
    EXPECT_EQ(line, "");
}

TEST_P(ProgramSourceTest, LastLineWithoutLineBreakStillExecutes) {
    ASSERT_TRUE(Load(WriteFile(dir, "P.FNC", "G0 X0\nG1 X50 F100")));
    EXPECT_EQ(Executed(*source), (std::vector<std::string>{"G0 X0", "G1 X50 F100"}));
}

TEST_P(ProgramSourceTest, EmptyAndMissingPrograms) {
    ASSERT_TRUE(Load(WriteFile(dir, "EMPTY.FNC", "")));
    EXPECT_EQ(ReadToEnd(*source), (std::vector<TRead>{{-1, "", 1, 0}}));

    EXPECT_FALSE(Load((dir / "MISSING.FNC").string()));
    EXPECT_EQ(source->LineCount(), 0);
    EXPECT_EQ(Next(*source).Result, -1);
}

TEST_P(ProgramSourceTest, DecodesUtf8AndWindows1252AndEveryLineBreak) {
    // The first two cases hold the same text in both encodings. Byte E4 followed by an s is not
    // valid UTF-8, so that file has to be read as Windows-1252. The third drops the byte order
    // mark and mixes LF, CR and CRLF. The literals are split before 10 so that its digits do not
    // join the hex escape.
    struct {
        const char* Bytes;
        std::vector<std::string> Lines;
    } const cases[] = {
        {"(Fr\xC3\xA4se \xC3\x98"
         "10)\r\nG0 X1\r\n",
         {"(Fräse Ø10)", "G0 X1"}},
        {"(Fr\xE4se \xD8"
         "10)\r\nG0 X1",
         {"(Fräse Ø10)", "G0 X1"}},
        {"\xEF\xBB\xBFG0 X1\nG1 Y2\rG1 Z3\r\nM30", {"G0 X1", "G1 Y2", "G1 Z3", "M30"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Load(WriteFile(dir, "ENC.FNC", c.Bytes)));
        EXPECT_EQ(Executed(*source), c.Lines) << c.Bytes;
    }
}

TEST_P(ProgramSourceTest, CompiledFilesBelongToTheirOwnSource) {
    const std::string compiled = WriteFile(dir, "RUN.XNC", std::string(120, '\0'));
    EXPECT_FALSE(Load(compiled));
    // This one holds plain text and a lower-case extension and is still refused, so the name
    // decides, whatever the content or case.
    EXPECT_FALSE(Load(WriteFile(dir, "run.xnc", "G0 X1\n")));
}

TEST_P(ProgramSourceTest, AFileNameWithoutFileAsksWithTheOpenDialog) {
    const std::string chosen = WriteFile(dir, "CHOSEN.FNC", "G0 X1\nM30\n");
    cvtest::ScriptedDialogs dialogs;
    // The answers are used in order: the first request gets the file, the second is cancelled.
    dialogs.OpenFile(chosen, "Open CNC File").OpenFile(std::nullopt);
    // The closing slash makes this a folder without a file name, which then becomes the folder the
    // dialog opens in.
    std::string name = dir.string() + "/";
    ASSERT_TRUE(source->LoadFile(name));
    EXPECT_EQ(name, chosen);
    const vcl::TDialogRequest request = dialogs.Shown().at(0);
    EXPECT_EQ(request.Filter, "Fanuc Miller File (*.fnc)|*.FNC|All Files (*.*)|*.*");
    EXPECT_EQ(request.DefaultExt, "FNC");
    EXPECT_EQ(request.InitialDir, dir.string() + "/");
    EXPECT_EQ(Executed(*source), (std::vector<std::string>{"G0 X1", "M30"}));

    // An empty name asks as well, and a cancelled dialog counts as a failed load.
    std::string none;
    EXPECT_FALSE(source->LoadFile(none)); // cancelled
}

TEST_P(ProgramSourceTest, InputPosFollowsTheReader) {
    EXPECT_EQ(source->GetInputPos(), csBegin); // nothing loaded
    ASSERT_TRUE(Load(WriteFile(dir, "THREE.FNC", "G0 X1\nG0 X2\nG0 X3\n")));
    std::vector<TInputPos> seen{source->GetInputPos()};
    for (int i = 0; i < 4; ++i) {
        Next(*source);
        seen.push_back(source->GetInputPos());
    }
    // The end is reported as soon as the last line is next, not after it is read: with three lines
    // that is after the second read.
    EXPECT_EQ(seen, (std::vector<TInputPos>{csBegin, csMiddle, csEnd, csEnd, csEnd}));

    // A one-line program can be started; once read it is at its end.
    ASSERT_TRUE(Load(WriteFile(dir, "ONE.FNC", "G0 X1\n")));
    // With one line, first and last are the same, and the beginning wins until that line is read.
    EXPECT_EQ(source->GetInputPos(), csBegin);
    Next(*source);
    EXPECT_EQ(source->GetInputPos(), csEnd);

    ASSERT_TRUE(Load(WriteFile(dir, "NONE.FNC", "")));
    // An empty program is at its end, unlike a source with nothing loaded, which stands at the
    // beginning.
    EXPECT_EQ(source->GetInputPos(), csEnd);
}

TEST_P(ProgramSourceTest, LabelsAreFoundOnEveryLineAndTheJumpGoesThere) {
    ASSERT_TRUE(Load(
        WriteFile(dir, "LBL.FNC", "N10 G0 X0\nG1 X5 N200\nn20 G1 Y5\nN0020 X1\nN20. Y1\nN30 M99 P10\n")));
    struct {
        const char* Token;
        // Indexes count from 0, unlike line numbers. The search for N20 passes over N200 on the
        // line before, ignores case and takes the first match. N200 is found although it does not
        // start its line.
        int32_t Index;
    } const cases[] = {{"N10", 0}, {"N20", 2}, {"N30", 5}, {"N200", 1}, {"N40", -1}, {"N2.5", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(source->GetLineContaining(c.Token), c.Index) << c.Token;

    // The core's M99 P20: find the line, then continue there.
    ASSERT_EQ(source->GetLineContaining("N20"), 2);
    // SetNextLine takes the same index from 0 that the search returned.
    source->SetNextLine(2);
    EXPECT_EQ(Next(*source).Line, "n20 G1 Y5");

    // A failed search leaves the reader where it was.
    EXPECT_EQ(source->GetLineContaining("N99"), -1);
    EXPECT_EQ(Next(*source).Line, "N0020 X1");
}

TEST_P(ProgramSourceTest, SubProgramRunsInItsOwnWindowAndReturnsToTheCaller) {
    ASSERT_TRUE(Load(WriteFile(dir, "MAIN.FNC", "G0 X0\nM98 P1000\nG0 X9\n")));
    const std::string sub = WriteFile(dir, "1000.FNC", "G1 X1\nG1 X2\n");
    EXPECT_EQ(Next(*source).Line, "G0 X0");
    EXPECT_EQ(Next(*source).Line, "M98 P1000");

    EnterSubProgram(0, sub);
    // The file source still names window 0 as active here, although both sources read from window
    // 1, as the next check shows.
    EXPECT_EQ(source->GetActiveEditor(), GetParam() == Kind::File ? 0 : 1);
    EXPECT_EQ(ReadToEnd(*source),
              (std::vector<TRead>{{Pos(0, 5), "G1 X1", 1, 1}, {Pos(5, 10), "G1 X2", 2, 1}, {-2, "", 3, 1}}));
    // A repetition starts the sub-program again.
    source->ResetSubProg(1);
    EXPECT_EQ(Executed(*source), (std::vector<std::string>{"G1 X1", "G1 X2"}));
    // The last repetition returns to the line after the call.
    Return(1, 0);
    // The position goes on from where the caller stopped: 5 for G0 X0 plus 9 for M98 P1000 is 14,
    // and the line ends at 19.
    EXPECT_EQ(ReadToEnd(*source).front(), (TRead{Pos(14, 19), "G0 X9", 3, 0}));
    EXPECT_EQ(Next(*source).Result, -1);

    source->Rewind();
    // Rewinding closes the sub-program windows as well, so just the main program is left.
    EXPECT_EQ(SlotCount(), 1);
    EXPECT_EQ(Next(*source).Line, "G0 X0");
}

TEST_P(ProgramSourceTest, LabelSearchUsesTheCurrentWindow) {
    ASSERT_TRUE(Load(WriteFile(dir, "MAIN.FNC", "N10 M98 P2000\nN20 M30\n")));
    EnterSubProgram(0, WriteFile(dir, "2000.FNC", "N20 G0 X1\nN30 M99 P20\n"));
    // The main program has no N30, so an answer of 1 proves that the sub-program was searched.
    EXPECT_EQ(source->GetLineContaining("N30"), 1);
    source->SetNextLine(1);
    // After a jump the position counts from the target line: 0 to 11, not 9 to 20 as it would from
    // the start of the file.
    EXPECT_EQ(Next(*source), (TRead{Pos(0, 11), "N30 M99 P20", 2, 1}));
}

TEST_P(ProgramSourceTest, ASubProgramCalledInALoopKeepsOneSlot) {
    ASSERT_TRUE(Load(WriteFile(dir, "MAIN.FNC", "M98 P1000\nM99\n")));
    const std::string sub = WriteFile(dir, "1000.FNC", "G1 X1\nM99\n");
    for (int pass = 0; pass < 50; ++pass) {
        EnterSubProgram(0, sub);
        const std::vector<TRead> reads = ReadToEnd(*source);
        ASSERT_EQ(reads.size(), 3u);
        EXPECT_EQ(reads[0], (TRead{Pos(0, 5), "G1 X1", 1, 1}));
        EXPECT_EQ(reads.back().Result, -2);
        Return(1, 0);
    }
    // The returned window is taken again on each pass, so 50 calls need one slot besides the main
    // program. Otherwise a program that loops for ever would keep adding windows.
    EXPECT_EQ(SlotCount(), 2);
}

TEST_P(ProgramSourceTest, NestedCallsReuseOnlySlotsThatHaveReturned) {
    ASSERT_TRUE(Load(WriteFile(dir, "MAIN.FNC", "M98 P1\n")));
    const std::string a = WriteFile(dir, "0001.FNC", "M98 P2\nM98 P2\n");
    const std::string b = WriteFile(dir, "0002.FNC", "G1 X2\n");
    EnterSubProgram(0, a); // window 1
    EnterSubProgram(1, b); // window 2, called from 1
    Return(2, 1);
    // This works because of the return just before it. Window 2 is free and belongs to the same
    // file, so no new one is opened.
    EnterSubProgram(1, b); // B again: its returned window
    EXPECT_EQ(Next(*source).Window, 2);
    EXPECT_EQ(SlotCount(), 3);

    // A sub-program calling itself is still running: it gets a window of its own.
    EnterSubProgram(2, b);
    // Window 2 is still running, and loading into it would lose the place where the outer call
    // must continue.
    EXPECT_EQ(Next(*source).Window, 3);
    EXPECT_EQ(SlotCount(), 4);
    // A file of another name never shares a window.
    Return(3, 2);
    Return(2, 1);
    EnterSubProgram(1, WriteFile(dir, "0003.FNC", "G1 X3\n"));
    // Windows 2 and 3 are both free by now, but they belong to 0002.FNC, so 0003.FNC gets window
    // 4.
    EXPECT_EQ(Next(*source), (TRead{Pos(0, 5), "G1 X3", 1, 4}));
}

TEST_P(ProgramSourceTest, HideAndDecrementChangeTheCurrentWindow) {
    ASSERT_TRUE(Load(WriteFile(dir, "MAIN.FNC", "G0 X0\nG0 X1\n")));
    Next(*source);
    EnterSubProgram(0, WriteFile(dir, "1000.FNC", "G1 X1\n"));
    source->DecrementInput();
    // One line was read before the call, so the main program continues with its second.
    EXPECT_EQ(Next(*source).Line, "G0 X1");
    source->HideSubProgram(0); // the main program stays
    source->HideSubProgram(1);
    // The slot of a closed window stays in the list as null, so code that walks the slots must
    // check for it.
    EXPECT_EQ(SlotsOf(*source).Slot(1), nullptr);
    source->SetEditorInput(1); // a closed window reads as ended
    EXPECT_EQ(Next(*source).Result, -2);
}

TEST_P(ProgramSourceTest, LoadingANewProgramClosesTheOldSubPrograms) {
    ASSERT_TRUE(Load(WriteFile(dir, "OLD.FNC", "M98 P1000\n")));
    EnterSubProgram(0, WriteFile(dir, "1000.FNC", "G1 X1\nG1 X2\n"));
    Next(*source); // stopped inside the sub-program
    // The reader is inside window 1, but no window was opened for this load, so it counts as a new
    // main program.
    ASSERT_TRUE(Load(WriteFile(dir, "NEW.FNC", "G0 Z5\n")));
    EXPECT_EQ(SlotCount(), 1);
    EXPECT_EQ(Next(*source), (TRead{Pos(0, 5), "G0 Z5", 1, 0}));
}

// The name function makes tests end in File or Fast instead of a number, so a failure shows which
// source it came from.
INSTANTIATE_TEST_SUITE_P(Sources, ProgramSourceTest, ::testing::Values(Kind::File, Kind::Fast),
                         [](const auto& info) { return info.param == Kind::File ? "File" : "Fast"; });

// ---- What differs ---------------------------------------------------------------------------------

TEST(FileInputLines, GetLineNumberGivesEveryLineCountedFromOne) {
    TFileInput source(nullptr);
    EXPECT_EQ(source.GetLineNumber(1), "");
    vcl::TStringList lines{"G0 X1", "G1 Y2", "M30"};
    source.SetText(lines);
    struct {
        int32_t Number;
        const char* Text;
    } const cases[] = {{0, ""}, {1, "G0 X1"}, {2, "G1 Y2"}, {3, "M30"}, {4, ""}, {-1, ""}};
    // Numbers outside 1 to 3 give an empty string, so a caller need not check the range first.
    for (const auto& c : cases)
        EXPECT_EQ(source.GetLineNumber(c.Number), c.Text) << c.Number;
}

TEST(FastFileInputText, SetTextReplacesTheMainProgramAndRewinds) {
    const std::filesystem::path dir = cvtest::MakeTempDir();
    TFastFileInput source(nullptr);
    source.SetText("G0 X1\r\nG0 X2\r\n");
    EXPECT_EQ(source.LineCount(), 2);
    std::string line;
    int32_t number = 0;
    int32_t window = 0;
    // A line is read and a sub-program opened first, so that the new text has to reset both the
    // reading place and the windows.
    source.GetNextLine(line, number, window);
    source.ShowSubProgram(0);
    std::string sub = WriteFile(dir, "1000.FNC", "G1 X1\n");
    ASSERT_TRUE(source.LoadFile(sub));

    source.SetText("G0 Z1\nG0 Z2\nM30");
    EXPECT_EQ(source.Slots().Count(), 1);
    EXPECT_EQ(source.GetActiveEditor(), 0);
    EXPECT_EQ(Executed(source), (std::vector<std::string>{"G0 Z1", "G0 Z2", "M30"}));
    EXPECT_EQ(source.GetLineNumber(1), ""); // the fast source has no line display
}

TEST(FastFileInputText, LineViewsMatchTheCopiesAndStayValidWhileTheirTextIsOpen) {
    const std::filesystem::path dir = cvtest::MakeTempDir();
    TFastFileInput source(nullptr);
    source.SetText("G0 X1\nG0 X2");
    std::string_view first, sub, second, after;
    int32_t number = 0, window = 0;
    // The fast source answers with the end of the line, 5 here. The second line of the main
    // program ends at 5 + 5 = 10, whatever was read in window 1 in between.
    EXPECT_EQ(source.GetNextLineView(first, number, window), 5);
    source.ShowSubProgram(0);
    std::string name = WriteFile(dir, "1000.FNC", "G1 X1\n");
    ASSERT_TRUE(source.LoadFile(name));
    EXPECT_EQ(source.GetNextLineView(sub, number, window), 5);
    EXPECT_EQ(window, 1);
    source.DecrementInput();
    EXPECT_EQ(source.GetNextLineView(second, number, window), 10);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(source.GetNextLineView(after, number, window), -1);
    EXPECT_EQ(after, "");
    // Reading on, in either window, moves no text.
    EXPECT_EQ(first, "G0 X1");
    EXPECT_EQ(sub, "G1 X1");
    EXPECT_EQ(second, "G0 X2");
}

} // namespace
