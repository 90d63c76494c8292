/*
 * Exercises TMDIInput, which hands out the text of a memo line by line as a program and marks
 * lines for the operator. The fixture builds it on a panel and collects its messages; the tests
 * then type, paste or use the menu and read the outcome back through GetNextLine, the selection
 * and those messages. Reading starts again from the top after the end, a stop, a rewind or an
 * edit. New text is held to 100 lines, while a memo that is already longer can still be cut down.
 */
#include "core/MDIInput.h"

#include "core/Read_Machinedata_file.h"
#include "platform/rtl/StringList.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

vcl::TStringList NumberedLines(int n) {
    vcl::TStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.Add("G1 X" + std::to_string(i));
    return lines;
}

class MDIInputTest : public ::testing::Test {
protected:
    // Machine data goes in before Initialise, so a test that wants M codes in the menu has to fill
    // data before calling Make. Messages from the setup are dropped at the end, and each test sees
    // only those it causes.
    void Make(const vcl::TStringList& contents) {
        source = std::make_unique<TMDIInput>(&panel);
        source->SetMachData(&data);
        source->ShowMessage() = [this](void* Sender, const std::string& Text) {
            EXPECT_EQ(Sender, source.get());
            messages.push_back(Text);
        };
        source->Initialise(contents);
        source->SetBounds(4, 4, 300, 200);
        messages.clear();
    }
    QPlainTextEdit& Memo() { return *source->Memo(); }
    std::string SelectedText() { return Memo().textCursor().selectedText().toStdString(); }
    void CaretTo(int position) {
        QTextCursor cursor = Memo().textCursor();
        cursor.setPosition(position);
        Memo().setTextCursor(cursor);
    }
    void CaretToEnd() { CaretTo(static_cast<int>(Memo().toPlainText().size())); }
    // Counts the lines of the text as the source reports it, not the blocks of the widget.
    int32_t LineCount() { return mdi::LineCount(source->MemoText()); }

    QWidget panel;
    TRead_Machinedata_file data;
    // Declared after panel and data, so it is destroyed before the two objects it was given.
    std::unique_ptr<TMDIInput> source;
    std::vector<std::string> messages;
};

TEST_F(MDIInputTest, RunsTheMemoLineByLineAndStartsAgainAfterTheEnd) {
    Make({"G0 X0", "M30"});
    EXPECT_FALSE(Memo().isHidden());
    struct Expect {
        std::string line;
        int32_t number, answer;
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The answer is the position where the line starts: G0 X0 takes 5 bytes and its line
        // ending 2, so M30 starts at 7. Past the last line it is -1 with an empty line, and the
        // following call begins again at 0.
        for (const Expect& e : {Expect{"G0 X0", 1, 0}, Expect{"M30", 2, 7}, Expect{"", 3, -1}}) {
            // The junk values show that each call overwrites its outputs, even at the end of the
            // text.
            std::string line = "junk";
            int32_t number = 0, window = 5;
            EXPECT_EQ(source->GetNextLine(line, number, window), e.answer);
            EXPECT_EQ(line, e.line);
            EXPECT_EQ(number, e.number);
            EXPECT_EQ(window, 0);
        }
        source->ShowChar(7, 0);
        EXPECT_EQ(SelectedText(), "M30");
    }
    // The restart put the selection back to the start.
    std::string line;
    // This call is the first of a third run.
    int32_t number = 0, window = 0;
    source->GetNextLine(line, number, window);
    EXPECT_EQ(Memo().textCursor().position(), 0);
    EXPECT_FALSE(Memo().textCursor().hasSelection());
}

TEST_F(MDIInputTest, StopAndEditsStartTheProgramAgainFromTheTop) {
    Make({"G0 X0", "G1 X5", "M30"});
    std::string line;
    int32_t number = 0, window = 0;
    source->SetCycleState(csRunning);
    source->GetNextLine(line, number, window);
    source->GetNextLine(line, number, window);
    ASSERT_EQ(line, "G1 X5");
    source->SetCycleState(csStopped);
    // A stop sends one empty message and takes the reader back to the first line.
    EXPECT_EQ(messages, std::vector<std::string>{""});
    EXPECT_EQ(source->GetNextLine(line, number, window), 0);
    EXPECT_EQ(number, 1);

    source->GetNextLine(line, number, window);
    CaretToEnd();
    // One space behind everything read so far is enough to restart the program.
    Memo().insertPlainText(" ");
    EXPECT_EQ(source->GetNextLine(line, number, window), 0);
    EXPECT_EQ(line, "G0 X0");

    source->GetNextLine(line, number, window);
    source->SetCycleState(csRewind);
    EXPECT_EQ(source->GetNextLine(line, number, window), 0);
}

TEST_F(MDIInputTest, ShowsLinesByIndexAndByPosition) {
    Make({"AB", "CDE", "F"});
    // Line indexes count from zero, so 2 is the third line.
    source->ShowLine(2);
    EXPECT_EQ(SelectedText(), "F");
    source->ShowLine(7); // no such line: the selection stays
    EXPECT_EQ(SelectedText(), "F");
    // AB and its line ending take 4 bytes, which makes 4 the start of CDE.
    source->ShowChar(4, 3);
    EXPECT_EQ(SelectedText(), "CDE");
    // Despite its name this returns the text at a zero-based index, and an empty string when there
    // is no such line.
    EXPECT_EQ(source->GetLineNumber(1), "CDE");
    EXPECT_EQ(source->GetLineNumber(3), "");
}

// Positions count the text's bytes as the reader hands it out; the memo counts characters.
TEST_F(MDIInputTest, PositionsHoldBehindTextThatIsNotAscii) {
    Make({"(Ø10 – drill)", "G0 X1"});
    std::string line;
    int32_t number = 0, window = 0;
    source->GetNextLine(line, number, window);
    EXPECT_EQ(line, "(Ø10 – drill)");
    // The first line has 13 characters but 16 bytes in UTF-8, as Ø takes two and the dash three.
    // The second line therefore starts at byte 18 with the two-byte line ending, but at character
    // 14 in the memo. Using one count for the other would select the wrong text.
    const int32_t at = source->GetNextLine(line, number, window);
    source->ShowChar(at, 0);
    EXPECT_EQ(SelectedText(), "G0 X1");
}

TEST_F(MDIInputTest, FindsBlockNumbersAndSurvivesOnesThatAreNotWhole) {
    Make({"N1.5 G0 X0", "N10 G1 X5", "N20 M30"});
    EXPECT_EQ(source->GetLineContaining("N20"), 2);
    EXPECT_EQ(source->GetLineContaining("N10"), 1);
    // Numbers match as a whole: N1 finds neither N1.5 nor N10.
    EXPECT_EQ(source->GetLineContaining("N1"), -1);
    source->ClearMemo();
    EXPECT_EQ(source->GetLineContaining("N10"), -1);
}

TEST_F(MDIInputTest, EnterOnTheHundredthLineIsRefused) {
    Make(NumberedLines(100));
    CaretToEnd();
    QTest::keyClick(&Memo(), Qt::Key_Return);
    EXPECT_EQ(LineCount(), 100);
    EXPECT_EQ(messages, std::vector<std::string>{MDILineLimitMessage});
    // At exactly 100 lines only a further line is refused; a letter on the last one still goes in.
    QTest::keyClick(&Memo(), Qt::Key_A);
    EXPECT_EQ(source->GetLineNumber(99), "G1 X100a");
}

// An over-full memo (kept from earlier, or filled beyond the limit) refuses new text only: the
// operator can still edit and move to cut it down.
TEST_F(MDIInputTest, OverFullMemoStillTakesEditingKeys) {
    // Initialise takes all 101 lines without cutting them.
    Make(NumberedLines(101));
    ASSERT_EQ(LineCount(), 101);
    CaretToEnd();
    QTest::keyClick(&Memo(), Qt::Key_A);
    QTest::keyClick(&Memo(), Qt::Key_Return);
    EXPECT_EQ(source->GetLineNumber(100), "G1 X101");
    // Above the limit a letter is refused as well as Enter, and each attempt gives its own
    // message.
    EXPECT_EQ(messages, (std::vector<std::string>{MDILineLimitMessage, MDILineLimitMessage}));

    QTest::keyClick(&Memo(), Qt::Key_Backspace);
    EXPECT_EQ(source->GetLineNumber(100), "G1 X10");
    // The caret moves in front of the 0 of G1 X10, and Delete then removes that digit.
    QTest::keyClick(&Memo(), Qt::Key_Left);
    QTest::keyClick(&Memo(), Qt::Key_Delete);
    EXPECT_EQ(source->GetLineNumber(100), "G1 X1");

    // Joining the last line to the one before brings the memo back to the limit.
    messages.clear();
    QTest::keyClick(&Memo(), Qt::Key_Home);
    QTest::keyClick(&Memo(), Qt::Key_Backspace);
    EXPECT_EQ(LineCount(), 100);
    EXPECT_EQ(messages, std::vector<std::string>{""});
    QTest::keyClick(&Memo(), Qt::Key_Z);
    EXPECT_EQ(source->GetLineNumber(99), "G1 X100zG1 X1");
}

TEST_F(MDIInputTest, PastingBeyondTheLimitKeepsTheFirstHundredLines) {
    Make({});
    QApplication::clipboard()->setText(QString::fromStdString(NumberedLines(150).Text()));
    QTest::keyClick(&Memo(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(LineCount(), 100);
    EXPECT_EQ(source->GetLineNumber(99), "G1 X100");

    source->ClearMemo();
    // Pasting through the menu must obey the same limit as the keyboard. The EditClick numbers
    // follow the order of the Edit menu from 1: Undo, Cut, Copy, Paste, Delete, Select All.
    source->EditClick(4);
    EXPECT_EQ(LineCount(), 100);
    vcl::TStringList kept;
    source->GetContents(kept);
    EXPECT_EQ(kept.Count(), 100);
    EXPECT_EQ(kept[0], "G1 X1");
}

TEST_F(MDIInputTest, MCodeMenuOffersTheMachinesEnabledCodes) {
    auto code = [this](int m, const char* name, const char* description, bool enabled) {
        data.MCodes[m].Name = name;
        data.MCodes[m].Description = description;
        data.MCodes[m].enabled = enabled;
    };
    // M05 is disabled and MX has no number in its name, so both stay out of the menu and two
    // captions remain.
    code(3, "M03", "Spindle CW", true);
    code(5, "M05", "Spindle Stop", false);
    code(8, "M08", "Coolant On", true);
    code(9, "MX", "No number", true);
    Make({"G0 X0"});

    const QList<QAction*> top = source->Popup()->actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), "M Codes");
    EXPECT_EQ(top[1]->text(), "Edit");
    EXPECT_EQ(top[2]->text(), "Clear all MDI");
    QStringList captions;
    for (QAction* a : top[0]->menu()->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"M03 - Spindle CW", "M08 - Coolant On"}));

    CaretToEnd();
    // The second caption is M08, but the text inserted at the caret is M8, without the leading
    // zero.
    top[0]->menu()->actions()[1]->trigger();
    EXPECT_EQ(source->GetLineNumber(0), "G0 X0M8");

    top[2]->trigger();
    EXPECT_TRUE(Memo().toPlainText().isEmpty());
}

TEST_F(MDIInputTest, EditMenuFollowsTheSelection) {
    Make({"G0 X0"});
    QMenu* edit = source->Popup()->actions()[1]->menu();
    auto enabled = [edit] {
        std::vector<bool> state;
        for (QAction* a : edit->actions())
            if (!a->isSeparator()) state.push_back(a->isEnabled());
        return state; // Undo, Cut, Copy, Paste, Delete, Select All
    };
    CaretToEnd();
    // The enabled states are refreshed by this call, not by the selection itself, so it is
    // repeated after each change.
    source->MDIPopupPopup();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, true, false, true}));
    source->EditClick(6);
    source->MDIPopupPopup();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, true, false}));
    source->EditClick(5);
    EXPECT_TRUE(Memo().toPlainText().isEmpty());
    source->EditClick(1);
    EXPECT_EQ(Memo().toPlainText(), "G0 X0");
}

TEST_F(MDIInputTest, HasNoFileAndNoSubPrograms) {
    Make({"G0 X0"});
    std::string name = "/tmp/x.fnc";
    EXPECT_FALSE(source->LoadFile(name));
    EXPECT_FALSE(source->ShowSubProgram(0));
    EXPECT_EQ(source->GetInputPos(), csBegin);
    source->New();
    EXPECT_TRUE(Memo().toPlainText().isEmpty());
}

TEST_F(MDIInputTest, OutlivedByItsOwnerWithoutHarm) {
    auto owner = std::make_unique<QWidget>();
    auto orphan = std::make_unique<TMDIInput>(owner.get());
    orphan->Initialise({"G0 X0"});
    // The panel takes the memo with it. The source must then give a null memo, report the end of
    // the program and ignore ShowLine, rather than use the dead widget.
    owner.reset();
    EXPECT_EQ(orphan->Memo(), nullptr);
    std::string line;
    int32_t number = 0, window = 0;
    EXPECT_EQ(orphan->GetNextLine(line, number, window), -1);
    orphan->ShowLine(0);
}

} // namespace
