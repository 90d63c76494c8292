/*
 * Checks how program text becomes a list of tokens and back, and how the program memory built on
 * it behaves. The free functions ParseLine, MainProgToTokens and TokensToMainProg are tested on
 * bare string lists. The other tests write a small file to a temporary directory, load it through
 * the input object, edit through EditKey, and then compare the tokens, the lines read back and the
 * file on disk. Loading fills both tokens and lines; an edit changes the tokens first and the
 * lines are rebuilt from them.
 */
#include "fanuc/Fanuc21Input.h"
#include "fanuc/FanucMemory.h"

#include "platform/rtl/StringList.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// CommaText puts quotes around an entry that holds a space, so a token "G " shows up as "\"G \""
// in the expected strings.
std::string Tokens(const std::string& line) {
    vcl::TStringList tokens;
    ParseLine(line, tokens);
    return tokens.CommaText();
}

TEST(FanucTokeniser, SplitsLinesIntoWords) {
    // Letters are folded to upper case, ":" becomes O, and "%" vanishes but still splits the word
    // around it. The bytes C3 98 count as the digit 0. A token holds at most 32 bytes: X with 33
    // digits gives X and 31 digits, then "23". The literals with hex escapes are cut in two
    // because a following 1 would be taken as part of the escape.
    struct Case {
        const char* line;
        const char* tokens;
    } cases[] = {
        {"n10 g1x-1.5y2.", "N10,G1,X-1.5,Y2."},
        {":1234", "O1234"},
        {"%  O12%34", "O12,34"},
        {"G\xC3\x98"
         "1 X\xC3\x98",
         "G01,X0"},
        {"(ABC);", "(,ABC),;"},
        {"G 01", "\"G \",01"},
        {"X+5 Z-.5", "X+5,Z-.5"},
        {"\t\x01 ", ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH1", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF,GH1"},
        {"X123456789012345678901234567890123", "X1234567890123456789012345678901,23"},
        {"G\xC3\xA9"
         "1",
         "G\xC3\xA9,1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
}

TEST(FanucTokeniser, LinesAndTokensRoundTrip) {
    vcl::TStringList lines{"O1234", "N10 G00 X0 Y0;", "", "m30"}, tokens, back;
    MainProgToTokens(lines, tokens);
    // Each line closes with exactly one ";", whether or not it was typed: the second line has its
    // own and gets no other, while the empty line gives a lone ";".
    EXPECT_EQ(tokens.CommaText(), "O1234,;,N10,G00,X0,Y0,;,;,M30,;");
    TokensToMainProg(tokens, back);
    // Going back, ";" ends the line and is dropped, and each other token is followed by a space,
    // hence the trailing blanks.
    EXPECT_EQ(back.CommaText(), "\"O1234 \",\"N10 G00 X0 Y0 \",,\"M30 \"");
    vcl::TStringList again;
    MainProgToTokens(back, again);
    EXPECT_EQ(again.CommaText(), tokens.CommaText());
    // A line with two block ends becomes two lines, and from then on lines and blocks stay one to one.
    vcl::TStringList ends{"X1", ";;", ""}, first, lines2, second;
    MainProgToTokens(ends, first);
    TokensToMainProg(first, lines2);
    EXPECT_EQ(lines2.CommaText(), "\"X1 \",,,");
    MainProgToTokens(lines2, second);
    EXPECT_EQ(second.CommaText(), first.CommaText());
    // Empty lists change nothing.
    vcl::TStringList none;
    MainProgToTokens(none, tokens);
    // Still the 10 tokens of the first conversion: an empty source leaves the target as it was, it
    // does not clear it.
    EXPECT_EQ(tokens.Count(), 10);
}

// Members are built in the order declared, so the sinks must stay ahead of the memory and the
// memory ahead of the input that refers to it.
struct Memory {
    THeadlessFScreenSink programSink, mdiSink;
    TFanucMemory memory{programSink, mdiSink};
    TFanuc21Input input{nullptr, memory};
    std::filesystem::path dir = cvtest::MakeTempDir();

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        // Binary mode keeps "\n" as written, and the temporary stream closes at the end of the
        // statement, so the file is complete before it is loaded.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Reads on from the current line, not from the start, until GetNextLine returns a negative
    // number.
    std::vector<std::string> ReadAll() {
        std::vector<std::string> lines;
        std::string line;
        int32_t number = 0, source = 0;
        while (input.GetNextLine(line, number, source) >= 0)
            lines.push_back(line);
        return lines;
    }
};

TEST(FanucMemory, StartsWithAnEmptyProgramAndNewGivesO0000) {
    Memory m;
    EXPECT_EQ(m.memory.TokenList.CommaText(), "O0000,%");
    EXPECT_EQ(m.memory.TokenMDIList.CommaText(), "%");
    std::string caption = "x";
    m.memory.OnCaption = [&](const std::string& c) { caption = c; };
    m.input.New();
    EXPECT_EQ(m.memory.TokenList.CommaText(), "O0000,;");
    EXPECT_EQ(caption, "");
}

TEST(FanucMemory, LoadedProgramIsReadLineByLineAndEndsWithOneEmptyLine) {
    Memory m;
    std::string name = m.Write("p.fnc", "O1234\nN10 G00 X0 Y0;\n");
    ASSERT_TRUE(m.input.LoadFile(name));
    EXPECT_EQ(m.memory.TokenList.CommaText(), "O1234,;,N10,G00,X0,Y0,;");
    EXPECT_EQ(m.memory.FFileName, name);
    // Source starts at 7 so that the 0 expected below proves GetNextLine wrote it.
    int32_t number = 0, source = 7;
    std::string line;
    EXPECT_EQ(m.input.GetNextLine(line, number, source), 0);
    EXPECT_EQ(line, "O1234");
    EXPECT_EQ(source, 0);
    EXPECT_EQ(m.input.GetNextLine(line, number, source), 1);
    EXPECT_EQ(m.input.GetNextLine(line, number, source), 2);
    EXPECT_EQ(line, "");
    EXPECT_EQ(m.input.GetNextLine(line, number, source), -1);
    EXPECT_EQ(m.input.GetLineContaining("N10"), 1);
    EXPECT_EQ(m.input.GetLineContaining("N99"), -1);
    // Line numbers count from 0, and setting one restarts reading even after the end was reached.
    m.input.SetNextLine(1);
    EXPECT_EQ(m.ReadAll(), (std::vector<std::string>{"N10 G00 X0 Y0;", ""}));
}

TEST(FanucMemory, EditsRebuildTheLinesTheInterpreterReads) {
    Memory m;
    std::string name = m.Write("p.fnc", "O1234\nN10 G00;\n");
    ASSERT_TRUE(m.input.LoadFile(name));
    TFScreen& screen = *m.memory.FanucEditor;
    screen.SetCursorAtIndex(3); // G00
    // One insert can bring several tokens: G01 and X5 go in behind G00 and the cursor ends on X5,
    // which is why the next key turns X5 into Y7 and Left then lands on G01 for the delete.
    EXPECT_TRUE(m.memory.EditKey(FanucKeyInsert, "G01X5"));
    EXPECT_EQ(m.memory.TokenList.CommaText(), "O1234,;,N10,G00,G01,X5,;");
    EXPECT_TRUE(m.memory.ProgramChanged);
    m.memory.EditKey(FanucKeyAlter, "Y7");
    m.memory.EditKey(FanucKeyLeft, "");
    m.memory.EditKey(FanucKeyDelete, "");
    EXPECT_EQ(m.memory.MainProg.CommaText(), "\"O1234 \",\"N10 G00 Y7 \"");
    // In AUTO the screen refuses edits and nothing changes.
    m.memory.ProgramChanged = false;
    screen.SetMode(mAuto);
    m.memory.EditKey(FanucKeyDelete, "");
    m.memory.EditKey(FanucKeyInsert, "M30");
    EXPECT_FALSE(m.memory.ProgramChanged);
    EXPECT_EQ(m.memory.TokenList.Count(), 6);
}

TEST(FanucMemory, MdiModeReadsTheMdiProgramWithItsOwnCounter) {
    Memory m;
    std::string name = m.Write("p.fnc", "G00 X1\nG00 X2\n");
    ASSERT_TRUE(m.input.LoadFile(name));
    std::string line;
    int32_t number = 0, source = 0;
    m.input.GetNextLine(line, number, source);
    // Two switches are involved: this one sends keys to the MDI program, while MDIMode on the
    // input picks the program that GetNextLine reads.
    m.memory.SetMDICurrent(true);
    m.memory.FanucMDIEditor->SetMode(mEdit);
    m.memory.EditKey(FanucKeyInsert, "G01X9;");
    m.input.MDIMode = true;
    EXPECT_EQ(m.ReadAll(), (std::vector<std::string>{"G01 X9 ", ""}));
    m.input.MDIMode = false;
    m.input.GetNextLine(line, number, source);
    // The main program goes on at its second line, as the MDI reads did not move its counter.
    EXPECT_EQ(line, "G00 X2");
    EXPECT_FALSE(m.memory.ProgramChanged);
}

TEST(FanucMemory, AFileOfAnotherSourceIsRefused) {
    Memory m;
    m.input.SetExtentList({"fnc", "xnc", "sim"});
    std::string name = m.Write("p.xnc", "G00 X1\n");
    // Being in the extent list is not enough for xnc; the refusal also empties the name passed in.
    EXPECT_FALSE(m.input.LoadFile(name));
    EXPECT_EQ(name, "");
    EXPECT_EQ(m.memory.TokenList.CommaText(), "O0000,%");
}

TEST(FanucMemory, AnUnchangedProgramIsNeverRewritten) {
    Memory m;
    const std::string text = "o1000 (first part)\nn10 g0 x1.5\n";
    std::string first = m.Write("a.fnc", text);
    std::string second = m.Write("b.fnc", "G00\n");
    ASSERT_TRUE(m.input.LoadFile(first));
    ASSERT_TRUE(m.input.LoadFile(second));
    m.input.New();
    std::ifstream in(first, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    // The interpreter reads the lines as written, comments and lower case included.
    ASSERT_TRUE(m.input.LoadFile(first));
    // Until an edit rebuilds them, the lines are the file's own text, not text put together from
    // tokens.
    EXPECT_EQ(m.ReadAll().front(), "o1000 (first part)");
}

TEST(FanucMemory, AChangedProgramIsOfferedForSavingBeforeNewAndOpen) {
    Memory m;
    std::string first = m.Write("a.fnc", "G00 X1\n");
    ASSERT_TRUE(m.input.LoadFile(first));
    m.memory.FanucEditor->SetCursorAtIndex(1);
    m.memory.EditKey(FanucKeyAlter, "X2");
    std::string saved = (m.dir / "saved.fnc").string();
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.SaveFile(saved);
        // The altered program makes New ask for a file name first; once saved, the changed flag is
        // down again.
        m.input.New();
    }
    vcl::TStringList lines;
    ASSERT_TRUE(lines.LoadFromFile(saved));
    EXPECT_EQ(lines.CommaText(), "\"G00 X2 \"");
    EXPECT_FALSE(m.memory.ProgramChanged);
    // Cancelling the save loses nothing on disk.
    m.memory.EditKey(FanucKeyInsert, "M30");
    {
        cvtest::ScriptedDialogs dialogs;
        // An empty optional stands for a cancelled dialog, here for both the save and the open
        // that LoadNotify may ask for.
        dialogs.SaveFile(std::nullopt);
        dialogs.OpenFile(std::nullopt);
        m.input.LoadNotify();
    }
    EXPECT_TRUE(lines.LoadFromFile(saved));
    EXPECT_EQ(lines.CommaText(), "\"G00 X2 \"");
}

TEST(FanucMemory, AnEmptyFileIsAnEmptyProgram) {
    Memory m;
    std::string name = m.Write("empty.fnc", "");
    ASSERT_TRUE(m.input.LoadFile(name));
    EXPECT_EQ(m.memory.TokenList.CommaText(), "%");
    // Even with no text there is one empty line to read before the end.
    EXPECT_EQ(m.ReadAll(), std::vector<std::string>{""});
}

TEST(FanucMemory, AMissingFileIsReportedAndTheMemoryKept) {
    Memory m;
    std::string name = (m.dir / "missing.fnc").string();
    cvtest::ScriptedDialogs dialogs;
    dialogs.Message("Cannot open");
    EXPECT_FALSE(m.input.LoadFile(name));
    EXPECT_EQ(m.memory.TokenList.CommaText(), "O0000,%");
}

TEST(FanucMemory, ShowCharMovesTheBlockHighlightToTheLineRun) {
    Memory m;
    std::string name = m.Write("p.fnc", "O1\nG00 X1\nG00 X2\nM30\n");
    ASSERT_TRUE(m.input.LoadFile(name));
    TFScreen& screen = *m.memory.FanucEditor;
    screen.SetMode(mAuto);
    // The line index equals the block number here because each file line is one block; the calls
    // below also show the highlight moving backwards.
    m.input.ShowChar(2, 0);
    EXPECT_EQ(screen.GetLineIndex(), 2);
    m.input.ShowChar(3, 0);
    EXPECT_EQ(screen.GetLineIndex(), 3);
    m.input.ShowChar(1, 0);
    EXPECT_EQ(screen.GetLineIndex(), 1);
    // Past the end it stops.
    m.input.ShowChar(40, 0);
    EXPECT_LE(m.input.HighlightedLine, 5);
}

} // namespace

TEST(FanucMemory, The0MKeepsTheLastTokenInTheLastLine) {
    vcl::TStringList tokens, lines;
    for (const char* t : {"O1234", ";", "G0", "X1."})
        tokens.Add(t);
    // Without the flag the last token is taken as the terminator and left out, which costs nothing
    // when the list ends in ";" but loses X1. here. With true it is kept. Count stays 2 after the
    // second call, so the target is replaced, not appended to.
    TokensToMainProg(tokens, lines);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[1], "G0 ");
    TokensToMainProg(tokens, lines, true);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[1], "G0 X1. ");
}
