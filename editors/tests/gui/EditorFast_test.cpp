// The fast editor: its window (keys, pastes, height, line help, colour schemes) and the source behind
// it (display, undo, reading, loading and saving, finding and replacing, sub-program buffers, the
// settings it writes back into the machine definition).
#include "editors/EditorFast.h"
#include "editors/EditorFastForm.h"
#include "editors/tests/support/EditorTesting.h"

#include "core/NetUtils.h"
#include "platform/app/Application.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/FindDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using cvtest::EditorRig;
using cvtest::ScriptedDialogs;

namespace {

// Sends a press and a release straight to the widget. sendEvent returns after the handler has run,
// so callers can check the result on the next line, and the events may live on the stack. With the
// default empty text a key acts as a command and types no character.
void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

std::vector<std::string> Numbered(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back("N" + std::to_string(i) + " G1 X" + std::to_string(i));
    return lines;
}

// Each test gets a fresh rig and an editor with a new program. Edit(i) counts the edits on the
// screen, while Line(i) counts lines in the buffer; the two agree only through the line currently
// displayed.
class FastEditor : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<EditorRig>();
        // The editor writes its settings into the active machine's file when it goes: no machine,
        // so that the shipped one stays as it is.
        NetUtil->MainIni->WriteString("Default Settings", "Active Machine", "");
        source = std::make_unique<TEditorFast>(nullptr);
        source->New();
    }
    // The order matters: the modified mark is cleared first so that no change is pending when the
    // editor goes, and the editor goes before the rig because its settings are written on the way
    // out, while the rig's files must still be there.
    void TearDown() override {
        if (source) source->SetModified(false);
        source.reset();
        rig.reset();
    }
    TEditorFastForm& Form() { return *source->Form(); }
    TEditLine* Edit(int i) { return Form().Lines()[static_cast<size_t>(i)]; }
    std::string Line(int i) { return (*source->Buffer())[i]; }
    std::vector<std::string> Text() { return source->Buffer()->Items(); }
    // Shows the window with the focus on the edit of 0-based line n.
    TEditLine* FocusLine(int n) {
        Form().Frame()->show();
        Form().activateWindow();
        source->ShowLine(n);
        EXPECT_TRUE(Form().FocusEdit(source->GetMidLine()));
        cvtest::Settle(20);
        EXPECT_EQ(Form().FocusedLine(), n);
        return Edit(source->GetMidLine());
    }
    std::unique_ptr<EditorRig> rig;
    std::unique_ptr<TEditorFast> source;
};

// ---- The window ---------------------------------------------------------------------------------------

TEST_F(FastEditor, EveryPasteRouteSplitsTheClipboardIntoLines) {
    source->SetText({"G0 X0", "G1 Y5", "M30"});
    TEditLine* edit = FocusLine(1);
    struct PasteCase {
        const char* name;
        std::function<void()> paste;
    };
    // The lambdas hold edit by reference, so the assignment inside the loop below also changes the
    // edit they paste into.
    const std::vector<PasteCase> routes = {
        {"Ctrl+V", [&] { Key(edit, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [&] { Key(edit, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"menu or middle button", [&] { edit->WMPaste(); }},
    };
    for (const PasteCase& route : routes) {
        SCOPED_TRACE(route.name);
        // The text is set again for each route because the one before has already changed the
        // program.
        source->SetText({"G0 X0", "G1 Y5", "M30"});
        edit = FocusLine(1);
        // One line goes in at the caret.
        QApplication::clipboard()->setText("X10");
        edit->setCursorPosition(4);
        route.paste();
        // The caret at 4 stands between Y and 5 of "G1 Y5", so the pasted X10 gives "G1 Y" + "X10"
        // + "5".
        EXPECT_EQ(Line(1), "G1 YX105");
        // Two lines stand before the focused line, the first on top.
        QApplication::clipboard()->setText("G2 X1\r\nG3 X2\r\n");
        route.paste();
        // The line break at the end of the clipboard text adds no empty third line, and the
        // focused line keeps the text from the first paste.
        EXPECT_EQ(Text(), (std::vector<std::string>{"G0 X0", "G2 X1", "G3 X2", "G1 YX105", "M30"}));
    }
    cvtest::SaveShot(*Form().Frame(), "EditorFast_paste");
}

TEST_F(FastEditor, TheWindowSetsItsOwnHeightAndLeavesTheWidthFree) {
    source->SetNumLines(3);
    // The heights below are summed over the form's edits, so their number must be right before the
    // sum means anything.
    ASSERT_EQ(Form().Lines().size(), 3u);
    int edits = 0;
    for (TEditLine* e : Form().Lines())
        edits += e->sizeHint().height();
    Form().show();
    cvtest::Settle(20);
    EXPECT_EQ(Form().height(), edits + 36);
    const int width = Form().width();
    Form().resize(width + 80, edits + 200);
    cvtest::Settle(20);
    // The resize asked for another height and 80 more in width. Only the width is accepted; the
    // height goes back to the edits' sum plus 36.
    EXPECT_EQ(Form().height(), edits + 36);
    EXPECT_EQ(Form().width(), width + 80);
    cvtest::SaveShot(Form(), "EditorFast_three_lines");

    // In the main window's MDI area the frame is fixed in height too, with every edit inside.
    source.reset();
    source = std::make_unique<TEditorFast>(rig->Area);
    source->SetNumLines(5);
    source->SetText(Numbered(20));
    cvtest::Settle(50);
    QWidget* frame = Form().Frame();
    // In the MDI area the form sits inside a separate frame widget, so size limits have to hold on
    // that frame and not just on the form.
    ASSERT_NE(frame, &Form());
    int five = 0;
    for (TEditLine* e : Form().Lines())
        five += e->sizeHint().height();
    EXPECT_GE(Form().height(), five);
    const int frameHeight = frame->height();
    frame->resize(frame->width() + 40, frameHeight + 150);
    cvtest::Settle(20);
    EXPECT_EQ(frame->height(), frameHeight);
    cvtest::SaveShot(*rig->Main, "EditorFast_in_main_window");
}

TEST_F(FastEditor, KeysScrollInsertDeleteOrGoOnToTheEdit) {
    source->SetText(Numbered(40));
    TEditLine* edit = FocusLine(10);
    Key(edit, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(source->DisplayLine(), 39);
    // The middle edit is fetched again after the jump, and the key goes to the edit that now shows
    // the displayed line.
    Key(Edit(source->GetMidLine()), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(source->DisplayLine(), 0);
    // Without Ctrl, End and Home move the caret inside the edit.
    edit = FocusLine(10);
    // The caret starts inside the text so that End and then Home each have to move it.
    edit->setCursorPosition(2);
    Key(edit, Qt::Key_End);
    EXPECT_EQ(source->DisplayLine(), 10);
    EXPECT_EQ(edit->cursorPosition(), static_cast<int>(Line(10).size()));
    Key(edit, Qt::Key_Home);
    EXPECT_EQ(edit->cursorPosition(), 0);
    // Delete takes one character; Shift+Delete the line.
    Key(edit, Qt::Key_Delete);
    EXPECT_EQ(Line(10), "10 G1 X10");
    Key(edit, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(source->Buffer()->Count(), 39);
    EXPECT_EQ(Line(10), "N11 G1 X11");
    // Page keys move by the number of edits.
    Key(Edit(source->GetMidLine()), Qt::Key_PageDown);
    EXPECT_EQ(source->DisplayLine(), 10 + 11);
}

TEST_F(FastEditor, AWheelNotchScrollsOneLine) {
    source->SetText(Numbered(40));
    FocusLine(10);
    // Qt reports one notch as 120, negative when turned towards the user. The event goes to the
    // top edit, not the focused one, so scrolling must not depend on the focus.
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Edit(0), &event);
    };
    wheel(-120);
    EXPECT_EQ(source->DisplayLine(), 11);
    wheel(60); // half a notch waits for the other half
    EXPECT_EQ(source->DisplayLine(), 11);
    // The two halves add up to 120 and move one line up, from 11 to 10. A handler that dropped the
    // remainder would stay on 11.
    wheel(60);
    EXPECT_EQ(source->DisplayLine(), 10);
}

TEST_F(FastEditor, ItemHelpAsksForTheCodeUnderTheClick) {
    std::vector<int32_t> topics;
    // The hook belongs to the global application object and refers to the local list, so it has to
    // be reset before this test returns.
    vcl::Application.OnHelpTopic = [&](const std::string& file, int32_t topic) {
        EXPECT_EQ(file, "Mill.chm");
        topics.push_back(topic);
    };
    source->SetText({"G01 X10", "X5 M3 G2", "X1 Y2"});
    struct HelpCase {
        int line;
        int caret;
        int32_t topic;
    };
    // G01 and its blank; M3 and its blank; a line without codes: the general topic.
    for (const HelpCase& c : {HelpCase{0, 3, 10001}, HelpCase{1, 4, 20003}, HelpCase{2, 1, 10}}) {
        TEditLine* edit = FocusLine(c.line);
        Form().ItemHelp->setChecked(true);
        Form().ItemHelpClick();
        // The release comes at the same point in each case, so the topic is chosen by the caret.
        // Help mode lasts for one click: the release clears the check.
        edit->setCursorPosition(c.caret);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &release);
        EXPECT_FALSE(Form().ItemHelp->isChecked());
    }
    // A block with both words: the M word wins.
    source->ItemHelp(nullptr, "G2 X1 M3");
    EXPECT_EQ(topics, (std::vector<int32_t>{10001, 20003, 10, 20003}));
    vcl::Application.OnHelpTopic = nullptr;
}

TEST_F(FastEditor, CancelInTheSchemeDialogGoesBackToTheSchemeItOpenedWith) {
    TColorScheme& dialog = *Form().CSForm;
    // The timer is set before the dialog opens because the click handler doesn't return until the
    // dialog is closed; the queued clicks run inside the dialog's own event loop. Schemes count
    // from 1 and the buttons from 0, so scheme 3 clicks Opt[2].
    const auto choose = [&](int scheme, bool ok) {
        QTimer::singleShot(0, [&, scheme, ok] {
            dialog.Opt[static_cast<size_t>(scheme - 1)]->click();
            (ok ? dialog.OKBtn : dialog.CancelBtn)->click();
        });
        Form().ColorScheme1Click();
    };
    // The source starts the dialog with scheme 0, which shows the first scheme's colours.
    choose(3, false);
    EXPECT_EQ(dialog.ColorScheme(), 0);
    EXPECT_EQ(dialog.BackColor, vclui::clWhite);
    choose(3, true);
    EXPECT_EQ(dialog.ColorScheme(), 3);
    EXPECT_EQ(dialog.BackColor, 0xB30000);
    EXPECT_EQ(Edit(0)->ShownBack, 0xB30000);
    // Any other number gives the first scheme's colours.
    dialog.SetColorScheme(7);
    EXPECT_EQ(dialog.TextColor, vclui::clBlack);
    EXPECT_EQ(dialog.BackColor, vclui::clWhite);
}

// ---- Display ------------------------------------------------------------------------------------------

TEST_F(FastEditor, TheNumberOfEditsStaysWithinThreeTo49) {
    struct LinesCase {
        int32_t asked, edits, mid;
    };
    for (const LinesCase& c :
         {LinesCase{2, 11, 4}, LinesCase{3, 3, 0}, LinesCase{49, 49, 23}, LinesCase{50, 11, 4}}) {
        source->SetNumLines(c.asked);
        EXPECT_EQ(Form().Lines().size(), static_cast<size_t>(c.edits)) << c.asked;
        EXPECT_EQ(source->GetMidLine(), c.mid) << c.asked;
        // NumLines answers the number asked for, even where the fallback was used, so it can
        // differ from the count of edits on the screen.
        EXPECT_EQ(source->NumLines(), c.asked);
    }
}

TEST_F(FastEditor, TheRunningLineIsDrawnOneEditAboveTheMiddle) {
    source->SetText(Numbered(300));
    source->SetCycleState(csRunning);
    EXPECT_TRUE(Form().speed->isEnabled());
    EXPECT_FALSE(Form().EditPanel->isEnabled());
    source->ShowLine(100);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(Edit(i)->ProgLineNo, 96 + i);
        EXPECT_EQ(Edit(i)->text().toStdString(), Line(96 + i));
        EXPECT_EQ(Edit(i)->ShownBack == Form().CSForm->RunningColor, i == 3) << i;
    }
    Form().show();
    cvtest::Settle(20);
    cvtest::SaveShot(Form(), "EditorFast_running_line");
    // Frozen, the display stays where it was.
    Form().speed->setChecked(true);
    source->ShowLine(200);
    EXPECT_EQ(Edit(0)->ProgLineNo, 96);
    source->SetCycleState(csStopped);
    EXPECT_FALSE(Form().speed->isChecked());
    EXPECT_FALSE(Form().speed->isEnabled());
    // At the ends the edits beyond the program are empty and disabled.
    source->ShowLine(0);
    EXPECT_EQ(Edit(0)->ProgLineNo, -1);
    EXPECT_FALSE(Edit(0)->isEnabled());
    source->ShowLine(299);
    EXPECT_EQ(Edit(10)->ProgLineNo, -2);
    EXPECT_TRUE(Edit(10)->text().isEmpty());
}

// ---- Editing and undo ---------------------------------------------------------------------------------

TEST_F(FastEditor, TheUndoListKeeps501RecordsAndTypingInOneLineMakesOne) {
    source->SetText(Numbered(600));
    for (int i = 0; i < 600; ++i)
        source->EditChanged(nullptr, etEdit, i, "E" + std::to_string(i));
    EXPECT_EQ(source->EditChangesList().size(), 501u);
    EXPECT_TRUE(source->Modified());
    // The last 99 of these calls find an empty list and must do nothing.
    for (int i = 0; i < 600; ++i)
        source->UndoClick();
    EXPECT_TRUE(source->EditChangesList().empty());
    EXPECT_FALSE(Form().Undo->isEnabled());
    // Undo keeps the modified state; the first 99 changes stay.
    EXPECT_TRUE(source->Modified());
    EXPECT_EQ(Line(98), "E98");
    EXPECT_EQ(Line(99), "N99 G1 X99");
    EXPECT_EQ(Line(599), "N599 G1 X599");

    source->SetText({"G1 X1", "G1 X2"});
    source->SetModified(false);
    source->EditChanged(nullptr, etEdit, 0, "G1 X1 ");
    source->EditChanged(nullptr, etEdit, 0, "G1 X1 Y");
    source->EditChanged(nullptr, etEdit, 1, "G1 X2 Z");
    EXPECT_EQ(source->EditChangesList().size(), 2u);
    source->UndoClick();
    source->UndoClick();
    EXPECT_EQ(Text(), (std::vector<std::string>{"G1 X1", "G1 X2"}));
}

TEST_F(FastEditor, EnterAndShiftDeleteAreUndoneExactly) {
    source->SetText({"A", "B", "C"});
    // Enter on the last line appends; on the second-to-last it goes before the last line.
    Key(FocusLine(2), Qt::Key_Return);
    EXPECT_EQ(Text(), (std::vector<std::string>{"A", "B", "C", ""}));
    Key(FocusLine(1), Qt::Key_Return);
    EXPECT_EQ(Text(), (std::vector<std::string>{"A", "B", "", "C", ""}));
    EXPECT_EQ(Form().FocusedLine(), 2);
    // The first undo comes from the keyboard and the second from the button's handler; both must
    // take from the same list, newest first.
    Key(Edit(source->GetMidLine()), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), (std::vector<std::string>{"A", "B", "C", ""}));
    source->UndoClick();
    EXPECT_EQ(Text(), (std::vector<std::string>{"A", "B", "C"}));
    // Shift+Delete on the only line empties it; undo gives its text back.
    source->SetText({"G1 X5"});
    Key(FocusLine(0), Qt::Key_Delete, Qt::ShiftModifier);
    // The buffer keeps one empty line instead of dropping to none, so there is still a line to
    // show and type in.
    EXPECT_EQ(Text(), (std::vector<std::string>{""}));
    source->UndoClick();
    EXPECT_EQ(Text(), (std::vector<std::string>{"G1 X5"}));
}

// ---- Reading ------------------------------------------------------------------------------------------

TEST_F(FastEditor, LinesComeWithARunningSumAndTheEndMarks) {
    source->SetText({"G0 X1", "G1", "M30"});
    struct Read {
        int32_t result;
        std::string line;
        int32_t number;
    };
    // The result is the length of the lines already read, without line breaks: 0, then 5 for "G0
    // X1", then 5 + 2 = 7. At the end it turns to -1, the text is empty and the number, counted
    // from 1, goes on to 4.
    const std::vector<Read> expected = {{0, "G0 X1", 1}, {5, "G1", 2}, {7, "M30", 3}, {-1, "", 4}};
    for (const Read& r : expected) {
        std::string line;
        // The odd starting value for from shows that the call really writes it: 0 stands for the
        // main program here, and 1 for the sub-program below.
        int32_t number = 0, from = -5;
        EXPECT_EQ(source->GetNextLine(line, number, from), r.result) << r.line;
        EXPECT_EQ(line, r.line);
        EXPECT_EQ(number, r.number);
        EXPECT_EQ(from, 0);
    }
    // A sub-program buffer ends with -2.
    const std::string sub = rig->Write("SUB.FNC", "G1 X1\r\nG1 X2\r\nM99\r\n");
    // ShowSubProgram has to come before LoadFile: it makes the sub-program's buffer the active
    // one, so that the file is loaded there and not over the main program.
    ASSERT_TRUE(source->ShowSubProgram(0));
    std::string name = sub;
    ASSERT_TRUE(source->LoadFile(name));
    std::string line;
    int32_t number = 0, from = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(source->GetNextLine(line, number, from), 0);
    EXPECT_EQ(source->GetNextLine(line, number, from), -2);
    EXPECT_EQ(from, 1);
    EXPECT_TRUE(line.empty());
}

TEST_F(FastEditor, InputPositionFollowsTheReader) {
    source->SetText(Numbered(10));
    EXPECT_EQ(source->GetInputPos(), csBegin);
    std::string line;
    int32_t number = 0, from = 0;
    for (int reads = 1; reads <= 9; ++reads) {
        source->GetNextLine(line, number, from);
        // The end is reported one read early: after 9 of 10 lines the reader stands on the last
        // line, which is still unread.
        EXPECT_EQ(source->GetInputPos(), reads < 9 ? csMiddle : csEnd) << reads;
    }
}

TEST_F(FastEditor, BlockNumbersAreFoundFromTheFirstLineAndAMissKeepsTheReader) {
    source->SetText({"N5 G0 X0", "N10 G1 X5", "N15 M30"});
    std::string line;
    int32_t number = 0, from = 0;
    source->GetNextLine(line, number, from);
    source->GetNextLine(line, number, from);
    // Two lines have been read by now, so N5 lies behind the reader and is found only because the
    // search begins at the top.
    EXPECT_EQ(source->GetLineContaining("N5"), 0);
    EXPECT_EQ(source->GetLineContaining("N15"), 2);
    source->SetNextLine(1);
    EXPECT_EQ(source->GetLineContaining("N99"), -1);
    source->GetNextLine(line, number, from);
    EXPECT_EQ(line, "N10 G1 X5");
}

// ---- Loading and saving -------------------------------------------------------------------------------

TEST_F(FastEditor, FilesOfOtherSourcesAndUnreadableFilesLeaveTheBuffer) {
    const std::string good = rig->Write("PART.FNC", "G0 X0\r\nG1 X10\r\n");
    std::string name = good;
    ASSERT_TRUE(source->LoadFile(name));
    EXPECT_EQ(Text(), (std::vector<std::string>{"G0 X0", "G1 X10"}));
    EXPECT_EQ(Form().Frame()->windowTitle().toStdString(), "PART.FNC");
    // The endings are compared without regard to case. These calls fail without a message, unlike
    // the missing file below, for which one is scripted.
    for (const char* other : {"BOARD.GBR", "part.xnc", "Plan.Dwg", "plan.dxf"}) {
        std::string n = rig->Write(other, "G1 X99\n");
        EXPECT_FALSE(source->LoadFile(n)) << other;
    }
    {
        ScriptedDialogs dialogs;
        dialogs.Message("Error trying to open file");
        std::string missing = (rig->Folder / "missing.fnc").string();
        EXPECT_FALSE(source->LoadFile(missing));
        // Nothing pending means that the scripted message was really shown. The same check serves
        // the other scripted dialogs in these tests.
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    EXPECT_EQ(Text(), (std::vector<std::string>{"G0 X0", "G1 X10"}));
    EXPECT_EQ(source->File()->FileName, good);
}

TEST_F(FastEditor, SavingWritesTheBufferOrSaysItCouldNot) {
    const std::string path = rig->Write("PART.FNC", "G0 X0\r\n");
    std::string name = path;
    ASSERT_TRUE(source->LoadFile(name));
    source->EditChanged(nullptr, etEdit, 0, "G0 X5");
    EXPECT_EQ(Form().Frame()->windowTitle().toStdString(), "PART.FNC ** Modified");
    source->Save();
    EXPECT_FALSE(source->Modified());
    // The saved line ends with a carriage return and line feed, as it did in the file that was
    // loaded.
    EXPECT_EQ(EditorRig::Read(path), "G0 X5\r\n");
    // A name under a file is never written: the changes stay.
    ScriptedDialogs dialogs;
    // The path treats an existing file as a folder, so it can't be opened for writing whatever the
    // permissions are. SaveAs answers an empty name for the failure.
    dialogs.SaveFile(path + "/NEW.FNC");
    dialogs.Message("Could not write to file: ");
    source->EditChanged(nullptr, etEdit, 0, "G0 X6");
    EXPECT_EQ(source->SaveAs(), "");
    EXPECT_TRUE(source->Modified());
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST_F(FastEditor, ClosingTheFirstWindowHidesItOnlyOnceNothingIsLost) {
    const std::string file = rig->Write("PART.FNC", "G0 X0\r\n");
    source->File()->FileName = file + "/UNDER_A_FILE.FNC";
    Form().Frame()->show();
    source->EditChanged(nullptr, etEdit, 0, "G0 X1");
    {
        // The save fails: the window stays, and so do the changes.
        ScriptedDialogs dialogs;
        // Yes leads to a save that is bound to fail, since the file name lies under a file. The
        // close must then be called off, or the change would be lost along with the window.
        dialogs.Message("Do you wish to save changes ?", vcl::mrYes);
        dialogs.Message("Could not write to file: ");
        Form().close();
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    EXPECT_TRUE(Form().isVisible());
    EXPECT_TRUE(source->Modified());
    {
        ScriptedDialogs dialogs;
        dialogs.Message("Do you wish to save changes ?", vcl::mrNo);
        Form().close();
    }
    // Hidden, not freed: the source still shows its lines in it and a new program brings it back.
    EXPECT_FALSE(Form().isVisible());
    EXPECT_EQ(source->FormAt(0), &Form());
    // No dialog is scripted from here on, so the modified mark is cleared before New is called.
    source->SetModified(false);
    source->New();
    EXPECT_TRUE(Form().isVisible());
}

// ---- Finding and replacing ----------------------------------------------------------------------------

TEST_F(FastEditor, FindingMovesTheDisplayOnlyToAFoundLine) {
    source->SetText({"G0 X0", "G1 Y5", "G1 X7", "M30"});
    source->ShowLine(0);
    source->FindText(nullptr, "x7", false);
    EXPECT_EQ(source->DisplayLine(), 2);
    source->FindText(nullptr, "Z9", false);
    EXPECT_EQ(source->DisplayLine(), 2);
    source->FindText(nullptr, "y5", true);
    EXPECT_EQ(source->DisplayLine(), 1);
}

TEST_F(FastEditor, TheFindDialogSearchesInTheDirectionChosenInIt) {
    source->SetText(Numbered(20));
    TEditLine* edit = FocusLine(0);
    QTest::keyClick(edit, Qt::Key_F, Qt::ControlModifier);
    vclui::TFindDialog* dialog = Form().FindDialog;
    // The mouse clicks below need a window that is really on the screen, so the test waits for it
    // and stops here if it doesn't appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    ASSERT_TRUE(dialog->Direction->isVisible());
    EXPECT_TRUE(dialog->DownButton->isChecked());
    QTest::keyClicks(dialog->FindEdit, "x1");
    // "X1" stands on lines 1 and 10 to 19: down from line 0, then down again, then up.
    const auto findNext = [&] {
        QTest::mouseMove(dialog->FindNext);
        QTest::mouseClick(dialog->FindNext, Qt::LeftButton);
        return source->DisplayLine();
    };
    EXPECT_EQ(findNext(), 1);
    EXPECT_EQ(findNext(), 10);
    EXPECT_EQ(findNext(), 11);
    QTest::mouseClick(dialog->UpButton, Qt::LeftButton);
    ASSERT_TRUE(dialog->UpButton->isChecked());
    EXPECT_EQ(findNext(), 10);
    EXPECT_EQ(findNext(), 1);
    EXPECT_EQ(findNext(), 1); // nothing above: the display stays
    cvtest::SaveShot(*dialog, "fast-editor-find-up");
    // F3 in the editor searches again in the chosen direction.
    source->ShowLine(15);
    QTest::keyClick(Edit(source->GetMidLine()), Qt::Key_F3);
    EXPECT_EQ(source->DisplayLine(), 14);
    QTest::mouseClick(dialog->DownButton, Qt::LeftButton);
    QTest::keyClick(Edit(source->GetMidLine()), Qt::Key_F3);
    EXPECT_EQ(source->DisplayLine(), 15);
    dialog->hide();
}

TEST_F(FastEditor, ReplaceStartsOnTheFocusedLine) {
    source->SetText({"G0 X0", "G1 X5 x5", "G1 X5"});
    FocusLine(1);
    {
        ScriptedDialogs dialogs;
        dialogs.Message("Replace this occurrence of:", vcl::mrYes);
        dialogs.Message("Replaced [X5] with [X6] on 1 line(s)");
        // One Yes replaces both X5 and x5 on the focused line, because case is ignored, and the
        // message counts lines, not matches. The X5 on the next line stays since replacing all is
        // off.
        source->ReplaceTextEvent(nullptr, "X5", "X6", false, false);
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    EXPECT_EQ(Text(), (std::vector<std::string>{"G0 X0", "G1 X6 X6", "G1 X5"}));
    // Replace all from the first line: Yes to All stops the asking.
    source->SetText({"X5", "G0", "X5", "X5"});
    ScriptedDialogs dialogs;
    // Three lines match but just one question is scripted, so a second one would find no answer.
    // The closing message still counts all three lines.
    dialogs.Message("Replace this occurrence of:", vcl::mrYesToAll);
    dialogs.Message("Replaced [X5] with [Y1] on 3 line(s)");
    source->ReplaceTextEvent(nullptr, "X5", "Y1", true, false);
    EXPECT_EQ(Text(), (std::vector<std::string>{"Y1", "G0", "Y1", "Y1"}));
    EXPECT_EQ(dialogs.Pending(), 0u);
    EXPECT_TRUE(Form().SidePanelCaption->text().isEmpty());
}

// ---- Sub-programs and settings ------------------------------------------------------------------------

TEST_F(FastEditor, ASubProgramCalledInALoopKeepsOneBufferAndWindow) {
    source->SetText({"M98 PSUB", "M30"});
    const std::string sub = rig->Write("SUB.FNC", "G1 X1\r\nM99\r\n");
    for (int pass = 0; pass < 5; ++pass) {
        ASSERT_TRUE(source->ShowSubProgram(0));
        std::string name = sub;
        ASSERT_TRUE(source->LoadFile(name));
        EXPECT_EQ(source->GetActiveEditor(), 1);
        // Input goes back to the main program after each pass, as when a call returns. The next
        // pass must use buffer 1 again; adding one each time would end with 6 buffers instead of
        // 2.
        source->SetEditorInput(0);
    }
    EXPECT_EQ(source->BufferCount(), 2);
    EXPECT_NE(source->FormAt(1), nullptr);
    EXPECT_NE(source->FormAt(1), source->FormAt(0));
    // Rewind leaves the main program alone.
    source->Rewind();
    // Rewind drops the sub-program's buffer, so the text read afterwards is that of the main
    // program.
    EXPECT_EQ(source->BufferCount(), 1);
    EXPECT_EQ(Text(), (std::vector<std::string>{"M98 PSUB", "M30"}));
}

class FastEditorMachine : public FastEditor {
protected:
    // A machine list naming the active machine in upper case, its file and folder in mixed case.
    std::string MachineFile() {
        const std::filesystem::path folder = rig->Folder / "Machines";
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / "Bench Mill.ini";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(file) << "[Input/Output Devices]\nEditor Lines=11\n";
        const std::filesystem::path list = rig->Folder / "Machine List.ini";
        std::ofstream(list) << "[Millers]\nBENCH MILL=" << rig->Folder.string() << "/MACHINES/\n";
        NetUtil->MainIni->WriteString("Default Settings", "Active Machine", "Bench Mill");
        NetUtil->MainIni->WriteString("directories", "machine list file", list.string());
        return file.string();
    }
};

TEST_F(FastEditorMachine, SettingsGoBackIntoAMixedCaseMachineFileUnlessItIsReadOnly) {
    const std::string file = MachineFile();
    source->SetNumLines(21);
    source->SetColorScheme(4);
    source->SaveParams();
    {
        vcl::TMemIniFile ini(file);
        EXPECT_EQ(ini.ReadInteger("Input/Output Devices", "Editor Lines", 0), 21);
        EXPECT_EQ(ini.ReadInteger("Input/Output Devices", "Editor Colour Scheme", 0), 4);
    }
    // With write permission gone, saving 7 must leave the stored 21 and raise no error. The
    // permissions are restored before the check, so the file can be written and removed again
    // during teardown.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    source->SetNumLines(7);
    source->SaveParams();
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    vcl::TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("Input/Output Devices", "Editor Lines", 0), 21);
}

} // namespace
