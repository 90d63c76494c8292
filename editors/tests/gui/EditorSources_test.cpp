// The editors as program sources: the reading contract of both, the restart from the caret, jumps,
// block numbers, sub-program windows and tabs, the running-line display, and the tabs kept between
// runs of the program.
#include "editors/EditorForm.h"
#include "editors/EditorInput.h"
#include "editors/ModernEditor.h"
#include "editors/ModernEditorInput.h"
#include "editors/tests/support/EditorTesting.h"

#include "core/NetUtils.h"
#include "platform/app/Waits.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/RichEdit.h"

#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

using cvtest::EditorRig;
using cvtest::ScriptedDialogs;

namespace {

// One GetNextLine call, its return value beside its three outputs. The defaulted equality compares
// all four fields, so an expected list pins result, text, number and source index together.
struct Read {
    int32_t Result;
    std::string Line;
    int32_t Number;
    int32_t Source;
    bool operator==(const Read&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as Read.
void PrintTo(const Read& r, std::ostream* os) {
    *os << "{" << r.Result << ", \"" << r.Line << "\", " << r.Number << ", " << r.Source << "}";
}

// The braces zero the record first, so an output the source leaves unset compares as 0 or empty
// rather than as a stray value.
Read Next(TBasicInput& source) {
    Read r{};
    r.Result = source.GetNextLine(r.Line, r.Number, r.Source);
    return r;
}

// Makes exactly count calls and does not stop at a negative result, so a test can also pin what
// reads past the end return.
std::vector<Read> Reads(TBasicInput& source, int count) {
    std::vector<Read> reads;
    for (int i = 0; i < count; ++i)
        reads.push_back(Next(source));
    return reads;
}

// Both sources on one rig; the windows of each live in the rig's MDI area.
class EditorSources : public ::testing::Test {
protected:
    // The modified marks are cleared before the sources are destroyed, so no document left edited
    // by a test still counts as unsaved then. The sources go before the rig because their windows
    // live in its MDI area.
    void TearDown() override {
        // A slot can be null after HideSubProgram, hence the check in the loop. Without a classic
        // source the loop runs over an empty vector.
        for (TEditorDocument* w : classic ? classic->Editors() : std::vector<TEditorDocument*>{})
            if (w) w->Control()->SetModified(false);
        classic.reset();
        if (modern)
            for (TEditorDocument* w : modern->Editors())
                if (auto* f = dynamic_cast<TModernEditorFrame*>(w)) f->changed = false;
        modern.reset();
        rig.reset();
    }
    // Creates the source anew on each call; the reference is good until the next call or until
    // TearDown.
    TEditorInput& Classic() {
        classic = std::make_unique<TEditorInput>(rig->Area);
        classic->Initialise();
        return *classic;
    }
    TModernEditorInput& Modern() {
        modern = std::make_unique<TModernEditorInput>(rig->Area);
        modern->Initialise();
        return *modern;
    }
    // Puts text in directly, without a file. The marks are cleared after SetText because changing
    // the text can set them, and Rewind comes last so that the next read counts as the first one.
    static void SetText(TEditorSource& source, const std::string& text) {
        source.GetEditor()->Control()->SetText(text);
        source.GetEditor()->Control()->SetModified(false);
        if (auto* f = dynamic_cast<TModernEditorFrame*>(source.GetEditor())) f->changed = false;
        source.Rewind();
    }
    // The caret at the start of a 0-based line, nothing selected.
    static void ClickLine(TEditorSource& source, int32_t line) {
        vclui::TRichEdit* edit = source.GetEditor()->Control();
        edit->SetSelStart(edit->LineIndex(line));
    }
    // Declared before the sources, so it is also destroyed after them; both are built on its Area.
    std::unique_ptr<EditorRig> rig = std::make_unique<EditorRig>();
    std::unique_ptr<TEditorInput> classic;
    std::unique_ptr<TModernEditorInput> modern;
};

} // namespace

// The result of a classic read is the index of the line's first character, with a line break
// counting as one. Indexes count characters, not bytes: the two-byte letter in the last case makes
// its line five characters long, so M30 starts at 6. A trailing break yields one more empty line,
// an empty text still yields one, and at the end the number stays at the last line.
TEST_F(EditorSources, ClassicReadsGiveCharacterIndexesAndEndWithMinusOne) {
    TEditorInput& source = Classic();
    struct Case {
        std::string Text;
        std::vector<Read> Expected;
    };
    const Case cases[] = {
        {"A\rB", {{0, "A", 1, 0}, {2, "B", 2, 0}, {-1, "", 2, 0}, {-1, "", 2, 0}}},
        {"A\r", {{0, "A", 1, 0}, {2, "", 2, 0}, {-1, "", 2, 0}}},
        {"", {{0, "", 1, 0}, {-1, "", 1, 0}}},
        {"G0 X\xC3\x98\rM30", {{0, "G0 X\xC3\x98", 1, 0}, {6, "M30", 2, 0}, {-1, "", 2, 0}}},
    };
    for (const Case& c : cases) {
        SetText(source, c.Text);
        // The expected list sets how many reads are made, so its final entries are the reads at
        // and past the end.
        EXPECT_EQ(Reads(source, static_cast<int>(c.Expected.size())), c.Expected) << c.Text;
    }
}

// A tabbed read returns 0 for any line and -1 at the end, and the number goes on counting on the
// end reads too: after "A\nB" the end comes as number 3.
TEST_F(EditorSources, ModernReadsGiveLineNumbersAndAnEmptyTabEndsAtOnce) {
    TModernEditorInput& source = Modern();
    EXPECT_EQ(Reads(source, 2), (std::vector<Read>{{-1, "", 1, 0}, {-1, "", 2, 0}}));
    SetText(source, "A\nB");
    EXPECT_EQ(Reads(source, 3), (std::vector<Read>{{0, "A", 1, 0}, {0, "B", 2, 0}, {-1, "", 3, 0}}));
}

// The two sources live on the rig side by side and must behave alike here. Rewind is what makes
// the next read a first read again, so it precedes each new caret case.
TEST_F(EditorSources, BothRestartFromTheClickedLineOnlyBeforeTheFirstRead) {
    const std::string text = "L1\nL2\nL3\nL4\nL5\nL6";
    for (TEditorSource* source :
         {static_cast<TEditorSource*>(&Classic()), static_cast<TEditorSource*>(&Modern())}) {
        SCOPED_TRACE(dynamic_cast<TEditorInput*>(source) ? "classic" : "tabbed");
        SetText(*source, text);
        ClickLine(*source, 4);
        Read r = Next(*source);
        EXPECT_EQ(r.Line, "L5");
        EXPECT_EQ(r.Number, 5);
        ClickLine(*source, 1); // once a line is read the caret no longer matters
        EXPECT_EQ(Next(*source).Line, "L6");

        // A caret at the very start, or a selection, runs from the first line.
        source->Rewind();
        ClickLine(*source, 0);
        EXPECT_EQ(Next(*source).Line, "L1");
        source->Rewind();
        ClickLine(*source, 2);
        // Two characters selected on the third line are enough to turn the restart off.
        source->GetEditor()->Control()->SetSelLength(2);
        EXPECT_EQ(Next(*source).Line, "L1");

        // A jump: SetNextLine(3) reads 0-based line 3 as number 4; 0 changes nothing.
        source->SetNextLine(3);
        r = Next(*source);
        EXPECT_EQ(r.Line, "L4");
        EXPECT_EQ(r.Number, 4);
        // The jump has just read L4, so an ignored 0 shows as L5, where a jump to the first line
        // would give L1.
        source->SetNextLine(0);
        EXPECT_EQ(Next(*source).Line, "L5");
    }
}

// Two line countings meet here: GetLineContaining returns a 0-based line, or -1 when nothing
// matches, while GetLineNumber takes a 1-based line and returns its text, empty outside 1 to 10.
TEST_F(EditorSources, BlockNumbersLineTextsAndTheInputPosition) {
    const std::string text = "(NOTE) N20\nG1 X5 N20\nN2.5\nn20 G0\nG0\nG0\nG0\nG0\nG0\nM30";
    for (TEditorSource* source :
         {static_cast<TEditorSource*>(&Classic()), static_cast<TEditorSource*>(&Modern())}) {
        const bool tabbed = dynamic_cast<TModernEditorInput*>(source) != nullptr;
        SCOPED_TRACE(tabbed ? "tabbed" : "classic");
        SetText(*source, text);
        EXPECT_EQ(source->GetLineContaining("N20"), 1);
        EXPECT_EQ(source->GetLineContaining("N99"), -1);
        SetText(*source, "N2.5\nG0 N21 n20\nG0 N20");
        EXPECT_EQ(source->GetLineContaining("N20"), 2);
        SetText(*source, "G1\nG0 n20");
        EXPECT_EQ(source->GetLineContaining("N20"), 1); // lower case only when no N at all

        SetText(*source, text);
        EXPECT_EQ(source->GetLineNumber(10), "M30");
        EXPECT_EQ(source->GetLineNumber(1), "(NOTE) N20");
        EXPECT_EQ(source->GetLineNumber(0), "");
        EXPECT_EQ(source->GetLineNumber(11), "");

        // The tabbed source counts its position from 1 and the classic one from 0. A rewound
        // tabbed source therefore reports the middle already, and the same last line is 10 for one
        // and 9 for the other, where the classic source still reports the middle.
        EXPECT_EQ(source->GetInputPos(), tabbed ? csMiddle : csBegin);
        source->SetCurrentLine(tabbed ? 10 : 9); // the last of ten lines
        EXPECT_EQ(source->GetInputPos(), tabbed ? csEnd : csMiddle);
    }
}

TEST_F(EditorSources, ClassicSubProgramWindowsReadToMinusTwoAndSitBesideTheMain) {
    TEditorInput& source = Classic();
    const std::string sub = rig->Write("SUB.FNC", "G1 X1\r\nM99\r\n");
    // A main window wider than tall gets the sub-program below it, a taller one gets it to the
    // right. QRect::right() is left + width - 1, so the + 1 makes the frames touch: a left edge of
    // 10 and a width of 300 put the second window at 310.
    for (const auto& [size, beside] : {std::pair{QSize(600, 400), false}, std::pair{QSize(300, 500), true}}) {
        // Closes the sub-program window of the previous round, so that the new one gets index 1
        // again.
        source.Rewind();
        source.Window(0)->Frame()->setGeometry(QRect(QPoint(10, 20), size));
        ASSERT_TRUE(source.ShowSubProgram(0));
        EXPECT_EQ(source.CurrentEditorIndex(), 1);
        // LoadFile can write to its argument, so it is given a copy of the constant path.
        std::string name = sub;
        EXPECT_TRUE(source.LoadFile(name));
        const QRect m = source.Window(0)->Frame()->geometry(), s = source.Window(1)->Frame()->geometry();
        EXPECT_EQ(s.size(), m.size());
        if (beside)
            EXPECT_EQ(s.topLeft(), QPoint(m.right() + 1, m.top()));
        else
            EXPECT_EQ(s.topLeft(), QPoint(m.left(), m.bottom() + 1));
        // The end of a sub-program is -2, not the -1 of a main program, and the number keeps
        // rising on repeated end reads. M99 starts at 6 although the file has two-character line
        // ends, since a break counts as one.
        EXPECT_EQ(Reads(source, 4),
                  (std::vector<Read>{{0, "G1 X1", 1, 1}, {6, "M99", 2, 1}, {-2, "", 3, 1}, {-2, "", 4, 1}}));
        source.ResetSubProg(1);
        EXPECT_EQ(Next(source).Line, "G1 X1");
    }
    // A modified sub-program window is offered for saving with Yes and No only, and goes on Rewind.
    source.Window(1)->Control()->appendPlainText("M30");
    ScriptedDialogs dialogs;
    dialogs.Message("Save alterations?", vcl::mrNo);
    source.Rewind();
    // One question in all: the main program is unmodified and asks nothing.
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_FALSE(dialogs.Shown()[0].Buttons.Contains(vcl::mbCancel));
    EXPECT_EQ(source.Editors().size(), 1u);
    EXPECT_EQ(source.CurrentEditorIndex(), 0);
    // An emptied slot is skipped by every later operation.
    source.ShowSubProgram(0);
    // Hiding leaves a null in the slot, unlike Rewind, which shrank the list to one entry. Code
    // that walks Editors() has to check each pointer.
    source.HideSubProgram(1);
    source.SetTurbo(true);
    source.Setunits(Inch);
    source.SetTurbo(false);
    EXPECT_EQ(source.Editors()[1], nullptr);
}

// Of the two listed extensions the file with the first is loaded and the one with the second is
// refused; the upper-case file names show that case is ignored.
TEST_F(EditorSources, AFileOfAnotherSourceIsRefusedAndLoadsReturnTrue) {
    TEditorInput& source = Classic();
    source.SetExtentList({"fnc", "xnc"});
    std::string compiled = rig->Write("PART.XNC", "x");
    EXPECT_FALSE(source.LoadFile(compiled));
    std::string nc = rig->Write("PART.FNC", "G0\n");
    EXPECT_TRUE(source.LoadFile(nc));
    // No file part: the open dialog asks for one.
    ScriptedDialogs dialogs;
    dialogs.OpenFile(nc, "Open CNC File");
    // The closing slash leaves the path without a file name, which brings up the dialog. The
    // chosen path is then written back into the argument.
    std::string folder = rig->Folder.string() + "/";
    EXPECT_TRUE(source.LoadFile(folder));
    EXPECT_EQ(folder, nc);
}

TEST_F(EditorSources, ClassicNewOffersAModifiedProgramForSavingFirst) {
    TEditorInput& source = Classic();
    SetText(source, "G0 X1");
    // SetText cleared the modified mark, so this append is what makes New ask.
    source.GetEditor()->Control()->appendPlainText("G0 X2");
    {
        ScriptedDialogs dialogs;
        dialogs.Message("Save alterations?", vcl::mrCancel);
        source.New();
    }
    // Cancel abandons New altogether, and the appended line survives. GetText joins lines with a
    // carriage return.
    EXPECT_EQ(source.GetText(), "G0 X1\rG0 X2");
    {
        ScriptedDialogs dialogs;
        dialogs.Message("Save alterations?", vcl::mrNo);
        source.New();
    }
    EXPECT_EQ(source.GetText(), "");
    EXPECT_EQ(source.GetEditor()->currentLineNumber, 0);
}

// Two reads leave the position at the third line. Inserting the eight characters of "(ADDED)\n"
// above it moves that line to index 3, so it is read as number 4 with result 8 + 6 + 6 = 20.
TEST_F(EditorSources, AnEditDuringAPauseMovesTheReadPositionWithTheText) {
    TEditorInput& source = Classic();
    SetText(source, "G0 X1\rG0 X2\rG0 X3\rG0 X4");
    EXPECT_EQ(Next(source).Line, "G0 X1");
    EXPECT_EQ(Next(source).Line, "G0 X2");
    source.SetCycleState(csPaused);
    vclui::TRichEdit* edit = source.GetEditor()->Control();
    // A fresh cursor stands at position 0 and edits the document without moving the editor's own
    // caret.
    QTextCursor c(edit->document());
    c.insertText("(ADDED)\n");
    Read r = Next(source);
    EXPECT_EQ(r.Line, "G0 X3");
    EXPECT_EQ(r.Number, 4);
    EXPECT_EQ(r.Result, edit->LineIndex(3));
    // A line break removed over the read position: the next read starts at a line's start.
    c.setPosition(edit->LineIndex(4) - 1);
    // Joins the fourth and fifth lines. The read position was the start of the fifth, which now
    // lies in the middle of a line.
    c.deleteChar();
    r = Next(source);
    // Converting an index to its line and back returns the same index only if it was a line start.
    EXPECT_EQ(r.Result, edit->LineIndex(edit->LineFromChar(r.Result)));
    // While the program runs the text cannot be edited.
    source.SetCycleState(csRunning);
    EXPECT_TRUE(edit->isReadOnly());
    source.SetCycleState(csStopped);
    EXPECT_FALSE(edit->isReadOnly());
}

TEST_F(EditorSources, ClassicShowsTheRunningLineBySelectingItAndBlinksErrorLinesOnce) {
    // Shortens the waits of the blinking. The scale is not tied to this fixture, so it is put back
    // at the end for later tests.
    vcl::SetWaitScale(0.01);
    TEditorInput& source = Classic();
    SetText(source, "G0\rG1 X10\rM30");
    // Index 3 is the start of "G1 X10"; the selection covers its six characters without the break.
    source.ShowChar(3, 0);
    vclui::TRichEdit* edit = source.GetEditor()->Control();
    EXPECT_EQ(edit->SelStart(), 3);
    EXPECT_EQ(edit->SelLength(), 6);
    // A blink runs with the program's events; a second one asked meanwhile is not nested.
    int nested = 0;
    QTimer::singleShot(1, [&] {
        source.ShowLine(0);
        ++nested;
    });
    source.ShowLine(2);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(edit->SelStart(), edit->LineIndex(2));
    EXPECT_EQ(edit->SelLength(), 3);
    vcl::SetWaitScale(1.0);
}

TEST_F(EditorSources, ModernShowsTheRunningRowAsTheFifthVisibleRow) {
    TModernEditorInput& source = Modern();
    std::string text;
    // Sixty lines give the editor enough text to scroll row 20 away from the bottom.
    for (int i = 1; i <= 60; ++i)
        text += "G1 X" + std::to_string(i) + "\n";
    SetText(source, text);
    auto* frame = source.Frame(0);
    source.ShowLine(20);
    cvtest::Settle();
    EXPECT_EQ(frame->highlightLineNumber(), 20);
    // With 16 on top, the rows 16, 17, 18, 19 and 20 make row 20 the fifth.
    EXPECT_EQ(frame->SynEdit()->TopLine(), 16);
    EXPECT_EQ(frame->getCurrentLine(), 20);
    source.ShowLine(2);
    // Four rows above row 2 would be -2, so the top stops at the first row.
    EXPECT_EQ(frame->SynEdit()->TopLine(), 1);
    source.Rewind();
    EXPECT_EQ(frame->highlightLineNumber(), -1);
    EXPECT_EQ(frame->getCurrentLine(), 1);
}

TEST_F(EditorSources, ModernOpensAFileOnceKeepsOneTabAndNamesTheTabs) {
    TModernEditorInput& source = Modern();
    QTabWidget* tabs = source.Holder()->pgcEditorFrames;
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0).toStdString(), "New Page 1");
    EXPECT_FALSE(source.Holder()->btnClose->isEnabled());
    // The holder is an MDI child without border icons.
    const Qt::WindowFlags flags = source.Holder()->Frame()->windowFlags();
    // Qt parents an MDI child to the viewport of the area, so the area itself is two steps up.
    EXPECT_EQ(source.Holder()->Frame()->parentWidget()->parentWidget(), rig->Area);
    EXPECT_FALSE(flags &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint));
    std::string a = rig->Write("A.FNC", "G0 X1\n");
    EXPECT_TRUE(source.LoadFile(a));
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1).toStdString(), "A.FNC");
    EXPECT_EQ(tabs->tabToolTip(1).toStdString(), a);
    EXPECT_EQ(source.Holder()->windowTitle().toStdString(), a);
    EXPECT_TRUE(source.Holder()->btnClose->isEnabled());
    // Leaves the file's tab first, so that the second load has to bring it back to the front.
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(source.LoadFile(a)); // activated and loaded again, no new tab
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(source.CurrentEditorIndex(), 1);
    // An edit stars the tab.
    source.GetEditor()->Control()->appendPlainText("M30");
    EXPECT_EQ(tabs->tabText(1).toStdString(), "*A.FNC");
    // Closing: the changed tab asks; Cancel keeps it.
    {
        ScriptedDialogs dialogs;
        dialogs.Message("Save alterations to " + a + "?", vcl::mrCancel);
        source.closeEditorClick();
        EXPECT_EQ(tabs->count(), 2);
        // The second answer is scripted only after the cancelled close was checked; each close
        // asks anew because the tab is still changed.
        dialogs.Message("Save alterations to " + a + "?", vcl::mrNo);
        source.closeEditorClick();
    }
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_FALSE(source.Holder()->btnClose->isEnabled());
    source.closeEditorClick(); // the only tab cannot go
    EXPECT_EQ(tabs->count(), 1);
    cvtest::SaveShot(*rig->Main, "modern_editor");
}

TEST_F(EditorSources, ModernReadingStaysOnTheRunningTabWhenAnotherIsShown) {
    TModernEditorInput& source = Modern();
    std::string a = rig->Write("A.FNC", "A1\nA2\nA3\n"), b = rig->Write("B.FNC", "B1\nB2\n");
    source.LoadFile(a);
    source.LoadFile(b);
    QTabWidget* tabs = source.Holder()->pgcEditorFrames;
    // Tab 0 is the first page, so A is tab 1 and B is tab 2. A has to be current before Rewind and
    // the running state for reading to start there.
    tabs->setCurrentIndex(1); // A
    ASSERT_EQ(source.CurrentEditorIndex(), 1);
    source.Rewind();
    source.SetCycleState(csRunning);
    EXPECT_EQ(Next(source).Line, "A1");
    EXPECT_FALSE(source.Holder()->btnClose->isEnabled());
    tabs->setCurrentIndex(2); // the user looks at B
    EXPECT_EQ(Next(source).Line, "A2");
    // While running, this index names the tab being read, not the one on show.
    EXPECT_EQ(source.CurrentEditorIndex(), 1);
    source.SetCycleState(csStopped);
    // Tab 2 is already the shown one, and QTabWidget signals no change when the current index is
    // set again. Going through tab 1 makes the choice of tab 2 a real change that the source can
    // follow.
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(2);
    EXPECT_EQ(source.CurrentEditorIndex(), 2);
}

// The main tab keeps its read position during the call: after the sub-program's -2 the test resets
// it, selects input 0 again, and reading resumes with M30 as number 2.
TEST_F(EditorSources, ModernSubProgramLoadsIntoItsOwnTabAndReturnsAtItsEnd) {
    TModernEditorInput& source = Modern();
    SetText(source, "M98 P1\nM30");
    const std::string sub = rig->Write("SUB.FNC", "G1 X1\nG1 X2\n");
    QTabWidget* tabs = source.Holder()->pgcEditorFrames;
    source.SetCycleState(csRunning);
    EXPECT_EQ(Next(source).Line, "M98 P1");
    ASSERT_TRUE(source.ShowSubProgram(0));
    std::string name = sub;
    EXPECT_TRUE(source.LoadFile(name));
    EXPECT_EQ(tabs->count(), 2); // one tab for the sub-program, none left empty
    EXPECT_EQ(tabs->tabText(1).toStdString(), "SUB.FNC");
    EXPECT_EQ(Reads(source, 3), (std::vector<Read>{{0, "G1 X1", 1, 1}, {0, "G1 X2", 2, 1}, {-2, "", 3, 1}}));
    source.ResetSubProg(1);
    source.SetEditorInput(0);
    EXPECT_EQ(Next(source), (Read{0, "M30", 2, 0}));
    EXPECT_EQ(Next(source).Result, -1);
    source.SetCycleState(csStopped);
}

// The list of open files is written when the source is destroyed, each key carrying its tab's
// index. Tabs without a file write no key, so tabs 1 and 3 give file1 and file3.
TEST_F(EditorSources, ModernTabsComeBackAtTheNextStartWithTheirGaps) {
    std::string a = rig->Write("A.FNC", "G0 X1\n"), c = rig->Write("C.FNC", "G0 X3\n");
    {
        TModernEditorInput& source = Modern();
        source.LoadFile(a); // tab 1 (tab 0 is the empty first page)
        source.New();       // tab 2: no file
        source.LoadFile(c); // tab 3
        source.Setunits(Inch);
        for (TEditorDocument* w : source.Editors())
            EXPECT_EQ(w->FUnits, Inch);
        modern.reset();
    }
    vcl::TStringList keys;
    NetUtil->MainIni->ReadSection("LoadedFiles", keys);
    EXPECT_EQ(keys.CommaText(), "file1,file3");
    // Reads the file through a second object, so the check covers what reached the disk and not
    // just what MainIni holds in memory.
    vcl::TMemIniFile disk(NetUtil->get_EXE_INI());
    EXPECT_EQ(disk.ReadString("LoadedFiles", "file3", ""), c);

    // The next start opens them again, a file that is gone included (its tab stays empty); the
    // setters reach every tab.
    std::filesystem::remove(a);
    TModernEditorInput& again = Modern();
    QTabWidget* tabs = again.Holder()->pgcEditorFrames;
    // The gap in the key numbers is not rebuilt: two keys give tabs 0 and 1, with no empty first
    // page before them.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(again.Frame(0)->Control()->Text(), "");
    EXPECT_EQ(again.Frame(1)->current_filename, c);
    TXYZ_Position billet;
    billet.X = 94;
    again.SetBilletSize(billet);
    again.Setunits(Inch);
    for (TEditorDocument* w : again.Editors()) {
        EXPECT_EQ(w->FBilletSize.X, 94);
        EXPECT_EQ(w->FUnits, Inch);
    }
    modern.reset();
    NetUtil->MainIni->ReadSection("LoadedFiles", keys);
    // C now sits in tab 1 and is saved under that index. The tab of the removed file has no key,
    // and the old file3 is gone, so the section is replaced and not added to.
    EXPECT_EQ(keys.CommaText(), "file1");
}
