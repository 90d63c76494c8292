// The editor commands on real windows: colouring, highlighting and value alteration, the bulk line
// edits with their dialogs and undo, the syntax check, find, go to line, printing and the keyboard
// help, in the classic window and the tabbed frame.
#include "editors/EditorForm.h"
#include "editors/ModernEditor.h"
#include "editors/SynSampleSyn.h"
#include "editors/tests/support/EditorTesting.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/HelpViewer.h"
#include "platform/app/Waits.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/Colors.h"
#include "platform/ui/FindDialog.h"
#include "platform/ui/Printers.h"
#include "platform/ui/RichEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using cvtest::EditorRig;
using cvtest::ScriptedDialogs;

namespace {

// Runs the editor commands on live windows and checks lines, colours, caret, undo and dialogs. The
// EditorOps fixture opens a classic form with four token letters coloured; its tests set the text,
// queue the dialog answers, call the menu handler and read the result back. The ModernEditorOps
// tests build the tabbed frame themselves. Help hooks, the dialog responder, the Escape state and
// the printer are shared by the whole program, so tests that change them put them back. Colours
// have blue in the high byte and red in the low one.
constexpr int32_t Blue = 0xFF0000, Green = 0x00FF00, Grey = 0x808080;

// Gives every test its own rig and form. The helpers fill the editor, read lines and colours back,
// and send keys.
class EditorOps : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TEditorForm(rig->Area);
        form->Frame()->show();
        // G, X, Y and "(" coloured; the format file is the main INI.
        form->FormatData.CharData.colours[1] = Blue;
        form->FormatData.CharData.colours[6] = Green;
        form->FormatData.CharData.colours[7] = Green;
        form->FormatData.CharData.colours[11] = Grey;
        form->FormatData.padding = " ";
        // Writes the colours to the format file as well, so the form and its stored settings agree
        // from the start.
        form->save_col_data();
    }
    void TearDown() override {
        // The texts are throwaway, so the flag is cleared before the form is deleted, and the rig
        // goes last.
        form->Control()->SetModified(false);
        delete form;
        rig.reset();
    }
    // Leaves the caret at the start with nothing selected. Commands then work from the first line
    // to the end, because without a selection they take the caret's line and all below it.
    void Text(const std::string& Text) {
        form->Control()->SetText(Text);
        form->Control()->SetSelStart(0);
    }
    std::vector<std::string> Lines() const { return form->Control()->Lines(); }
    // Line and column both count from zero; LineIndex turns the line into the offset of its first
    // character.
    int32_t ColourAt(int32_t Line, int32_t Column) const {
        return form->Control()->ColorAt(form->Control()->LineIndex(Line) + Column);
    }
    // Delivered straight to the editor, so neither focus nor an active window is needed, and the
    // key has been handled when this returns.
    void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, Key, Modifiers);
        QApplication::sendEvent(form->Control(), &press);
    }
    std::unique_ptr<EditorRig> rig = std::make_unique<EditorRig>();
    TEditorForm* form = nullptr;
};

// Builds a percentage request; the fields not set here keep their defaults.
TAlterRequest Percent(int32_t Value, bool Confirm = false) {
    TAlterRequest r;
    r.Percentage = Value;
    r.Confirm = Confirm;
    return r;
}

} // namespace

TEST_F(EditorOps, ColouringFollowsTheTokenLettersAndComments) {
    Text("G1 X10 Y20\ng1 x10\nG1 X10 (MOVE)\n(X10)\n[BILLET X94\nG1 x10");
    // Set on purpose, to show that colouring puts the flag back instead of clearing it.
    form->Control()->SetModified(true);
    ASSERT_TRUE(form->Format(true));
    EXPECT_TRUE(form->Control()->Modified()); // the modified flag is kept
    EXPECT_EQ(ColourAt(0, 0), Blue);
    // The letter's colour also covers the digits that follow it, up to the blank.
    EXPECT_EQ(ColourAt(0, 1), Blue);
    EXPECT_EQ(ColourAt(0, 2), vclui::clNone); // blanks keep the default
    EXPECT_EQ(ColourAt(0, 3), Green);
    EXPECT_EQ(ColourAt(0, 8), Green);
    EXPECT_EQ(ColourAt(1, 0), vclui::clNone); // only lower case: not coloured
    EXPECT_EQ(ColourAt(2, 0), Grey);          // an inline comment colours the whole line
    EXPECT_EQ(ColourAt(2, 3), Grey);
    EXPECT_EQ(ColourAt(3, 1), Grey);
    EXPECT_EQ(ColourAt(4, 8), vclui::clNone); // a directive line gets no letter colours
    EXPECT_EQ(ColourAt(5, 3), Green);         // a typed capital colours the lower-case words too
    EXPECT_EQ(form->StatusBar1->currentMessage().toStdString(), "Press ESC, to stop colour formatting.");
    EXPECT_EQ(form->Control()->SelStart(), 0);
    cvtest::SaveShot(*form, "editor_ops_colours");

    // 6 is X, the same index as in the colour table.
    form->Hilite(6);
    EXPECT_EQ(ColourAt(0, 3), vclui::clRed);
    EXPECT_TRUE(form->Control()->StyleAt(form->Control()->LineIndex(0) + 3)[0]);
    EXPECT_EQ(ColourAt(0, 0), Blue); // earlier colours stay where not covered
    EXPECT_TRUE(form->ShowNormal1->isEnabled());
    // Colours by token again, so X returns from red to its own green, and then the command
    // disables itself because no highlight is left.
    form->ShowNormal1Click();
    EXPECT_EQ(ColourAt(0, 3), Green);
    EXPECT_FALSE(form->ShowNormal1->isEnabled());
}

TEST_F(EditorOps, EscapeHeldStopsColouringBetweenLines) {
    Text("G1\nG2\nG3");
    vcl::SetEscapePressed(true);
    form->Format(true);
    // The key state outlives this test, so both the held key and the remembered press are cleared,
    // or the next colouring could stop early.
    vcl::SetEscapePressed(false);
    vcl::ClearEscape();
    EXPECT_EQ(ColourAt(0, 0), Blue);
    EXPECT_EQ(ColourAt(1, 0), vclui::clNone);
}

// Runs each row on fresh text without confirmation and compares all lines. The rows cover number
// format, comments, words without a number and shifts at one value.
TEST_F(EditorOps, ValueAlteration) {
    struct Case {
        const char* Before;
        // Picks the letter to alter; in these rows 1 is F, 3 is X and 5 is Z.
        int32_t Tag;
        TAlterRequest Request;
        const char* After;
    };
    // Takes 1 off values equal to 10 only. The comparison is by number, so Z10.000 matches and
    // becomes Z9, while Z10.5 stays.
    TAlterRequest shiftAt;
    shiftAt.Shift = -1;
    shiftAt.Reference = 10;
    shiftAt.At = true;
    // 100 percent and a shift of 0 change nothing, so the text has to come back exactly as it was.
    TAlterRequest none = Percent(100);
    none.Shift = 0;
    none.At = true;
    // Results carry only the decimals they need: half of 201 is 100.5, half of 10 is 5. A blank
    // between letter and number disappears when the value is rewritten, and numbers inside
    // comments are left alone.
    const Case cases[] = {
        {"G1 X10 Y20", 3, Percent(50), "G1 X5 Y20"},
        {"G1 X 10", 3, Percent(50), "G1 X5"},
        {"G1 X201", 3, Percent(50), "G1 X100.5"},
        {"Z10.000\nZ10.5", 5, shiftAt, "Z9\nZ10.5"},
        {"G1 X10 Y20", 3, none, "G1 X10 Y20"},
        {"G1 F100 (FEED)", 1, Percent(50), "G1 F50 (FEED)"},
        {"G1 X X\xC3\x98 X4", 3, Percent(50), "G1 X X\xC3\x98 X2"}, // no number: skipped, the run goes on
        {"(X10)\nX8", 3, Percent(50), "(X10)\nX4"},
        {"G1 X2 (X10)", 3, Percent(50), "G1 X1 (X10)"},
    };
    for (const Case& c : cases) {
        Text(c.Before);
        form->RunAlteration(c.Tag, c.Request);
        // Joins the lines with line feeds, so the whole text compares against one string.
        std::string after;
        for (const std::string& l : Lines())
            after += (after.empty() ? "" : "\n") + l;
        EXPECT_EQ(after, c.After) << c.Before;
    }
    // Altered values are shown in red; one undo takes the whole run back.
    Text("X10\nX20");
    form->RunAlteration(3, Percent(50));
    EXPECT_EQ(ColourAt(0, 0), vclui::clRed);
    // Both lines were altered but a single undo restores them, so the run has to be one edit step.
    form->Control()->undo();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"X10", "X20"}));
}

TEST_F(EditorOps, ConfirmationAnswersAllAndCancel) {
    Text("X10\nX20\nX30");
    {
        ScriptedDialogs dialogs;
        // All, given at the first entry, answers for the rest too. Three lines are halved with one
        // question.
        dialogs.Message("Change this entry", vcl::mrAll);
        form->RunAlteration(3, Percent(50, true));
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"X5", "X10", "X15"}));
    Text("X10\nX20\nX30");
    {
        ScriptedDialogs dialogs;
        // No skips X10, Cancel at X20 ends the run, and X30 is never asked about, so two answers
        // are enough and nothing changes.
        dialogs.Message("Change this entry", vcl::mrNo).Message("Change this entry", vcl::mrCancel);
        form->RunAlteration(3, Percent(50, true));
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"X10", "X20", "X30"}));
}

TEST_F(EditorOps, SelectionEndingAtALineStartLeavesThatLine) {
    Text("X10\nX20\nX30");
    form->Control()->SetSelStart(0);
    form->Control()->SetSelLength(form->Control()->LineIndex(1));
    int32_t first = -1, last = -1;
    form->getselection(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    form->RunAlteration(3, Percent(50));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"X5", "X20", "X30"}));
    // Without a selection: the caret's line and every line below.
    form->Control()->SetSelStart(form->Control()->LineIndex(1) + 1);
    form->getselection(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
}

TEST_F(EditorOps, TheChangeDialogEnablesOneGroup) {
    TGlobal_changer dialog(form, 260, "Alter all X values by %", "Alter X values at \xC3\x9F");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Change ");
    // The dialog opens in percentage mode at 100, which alters nothing until the user changes it.
    EXPECT_TRUE(dialog.GroupBox1->isEnabled());
    EXPECT_FALSE(dialog.GroupBox2->isEnabled());
    EXPECT_EQ(dialog.Percentage->value(), 100);
    // Switching the mode disables the percentage group and enables the controls of the other one.
    dialog.Mode2->setChecked(true);
    EXPECT_FALSE(dialog.GroupBox1->isEnabled());
    EXPECT_TRUE(dialog.AtBox->isEnabled());
    // Scripted through the menu entry: cancel changes nothing, OK runs.
    Text("X10");
    {
        ScriptedDialogs dialogs;
        // No input stands for Cancel.
        dialogs.Input("Alter all X values by %", std::nullopt);
        form->AlterFeedRates1Click(3);
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"X10"}));
    {
        ScriptedDialogs dialogs;
        // Fills the dialog's fields in order; the 50 is the percentage, which turns X10 into X5.
        dialogs.Input("Alter all X values by %", "0 50 0 0 0 0 0");
        form->AlterFeedRates1Click(3);
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{"X5"}));
}

// Runs the line commands one after another. The stored tokens carry over between them, so the
// order of the steps counts.
TEST_F(EditorOps, BulkLineEdits) {
    ScriptedDialogs dialogs;
    Text("G0 X0\n(CUT)\nN0005 G1 X5");
    // Numbers rise by 10 and are padded to four digits, giving N0010 and N0020. The old N0005 is
    // replaced, and the comment line gets no number and uses none up.
    dialogs.Input("Line Numbering", "N 10 10 4 0");
    form->LineNumbering1Click();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"N0010 G0 X0", "(CUT)", "N0020 G1 X5"}));
    EXPECT_EQ(form->FormatData.numberInc, 10);
    form->Control()->undo(); // one undo step
    EXPECT_EQ(Lines(), (std::vector<std::string>{"G0 X0", "(CUT)", "N0005 G1 X5"}));

    Text("N0020 G1 X5");
    // With true the call takes numbers away instead of adding them.
    form->RealLineNumbering("N", 10, true, 4, 10);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"G1 X5"}));

    Text("G1 X10 (A B)\n(A B)");
    dialogs.Input("Enter Padding Token(s) below", " ");
    // 1 removes padding. Blanks go from the code and from a comment behind it, but a line that is
    // only a comment stays as it is. The stored padding becomes empty too.
    form->AddPadding1Click(1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"G1X10(AB)", "(A B)"}));
    EXPECT_EQ(form->FormatData.padding, "");
    dialogs.Input("Enter Padding Token(s) below", " ");
    // 0 adds padding and starts from the closed-up "G1X10(AB)" left by the step before, so words
    // are found by their letters and not by blanks.
    form->AddPadding1Click(0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"G1 X10 ( A B )", "(A B)"})); // every word is padded

    Text("G1 X10;");
    // The token is added even if the line already ends with one: one semicolon and two more make
    // three.
    dialogs.Input("Enter Line End Token(s) below", ";;");
    form->AppendLineEndToken1Click();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"G1 X10;;;"}));
    dialogs.Input("Enter Line End Token(s) below", std::nullopt);
    form->AppendLineEndToken1Click();
    EXPECT_EQ(form->FormatData.LineEnd_Store, ";;"); // Cancel stores nothing

    Text("G1;\nG2\n(A);");
    // The token is taken off code lines only; the comment line keeps its semicolon.
    dialogs.Input("Enter Line End Token(s) below", ";");
    form->RemoveLineEndToken1Click();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"G1", "G2", "(A);"}));

    // A partial selection works on its whole lines and leaves the others.
    Text("g1 x1\ng2 x2\ng3 x3");
    form->Control()->SetSelStart(form->Control()->LineIndex(1) + 2);
    form->Control()->SetSelLength(2);
    form->ChangeCase(0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"g1 x1", "G2 X2", "g3 x3"}));
    EXPECT_EQ(form->Control()->SelStart(), 0);
    // Checks that every answer queued above was asked for, so no command left out its dialog.
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST_F(EditorOps, TheNumberingDialogKeepsItsRules) {
    TLine_numbering dialog(form);
    // There is nothing to number with while the token is empty, so OK stays disabled until one is
    // typed.
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
    dialog.NumberToken->setText("N");
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    // 1500 has four digits, and the minimum length follows to 4.
    dialog.StartNumber->setValue(1500);
    EXPECT_EQ(dialog.MinLength->value(), 4);
}

TEST_F(EditorOps, SyntaxCheck) {
    Text("G0 X0\nG1 X1\nG1 X2");
    form->CheckSyntax1Click();
    EXPECT_EQ(form->StatusBar1->currentMessage().toStdString(), "CNC syntax checked, no errors found.");
    EXPECT_EQ(form->Control()->CaretLine(), 0);

    // An X without a number behind it, which the checker reports. It stands at index 4, after four
    // correct lines.
    const std::string bad = "G1 X#";
    Text("G0\nG1\nG2\nG3\n" + bad + "\nG1 X1\nG1 X2");
    {
        ScriptedDialogs dialogs;
        // Cancel ends the check at the first report and leaves the caret on the faulty line.
        dialogs.Message("Press OK to continue checking", vcl::mrCancel);
        form->CheckSyntax1Click();
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    EXPECT_EQ(form->StatusBar1->currentMessage().toStdString(), "CNC syntax checked, error(s) found.");
    EXPECT_EQ(form->Control()->CaretLine(), 4);
    {
        ScriptedDialogs dialogs;
        // OK goes on to the end. The two correct lines that follow do not wipe out the result: the
        // status still says that errors were found.
        dialogs.Message("Press OK to continue checking", vcl::mrOk);
        form->CheckSyntax1Click();
    }
    EXPECT_EQ(form->StatusBar1->currentMessage().toStdString(), "CNC syntax checked, error(s) found.");
    EXPECT_EQ(form->Control()->CaretLine(), 6); // the last line checked
}

TEST_F(EditorOps, TwoReportsOnOneLineMoveTheCheckOnOnce) {
    Text("G1 X# Y#\nG1 X#");
    ScriptedDialogs dialogs;
    // Three answers for three reports: X# and Y# on the first line, X# on the second. If each
    // report moved on by a line, the second would skip a line and leave an answer unused.
    for (int i = 0; i < 3; ++i)
        dialogs.Message("Press OK to continue checking", vcl::mrOk);
    form->CheckSyntax1Click();
    // Every report was asked for: the second line was checked too.
    EXPECT_EQ(dialogs.Pending(), 0u);
}

TEST_F(EditorOps, KeyboardHelp) {
    std::vector<std::pair<std::string, int32_t>> topics;
    std::vector<int32_t> contexts;
    // Collects the requests instead of opening help.
    vcl::Application.OnHelpTopic = [&](const std::string& file, int32_t topic) {
        topics.emplace_back(file, topic);
    };
    vcl::Application.OnHelp = [&](int32_t context) { contexts.push_back(context); };
    Text("G81 X10 Y10 Z-5 R2\nM06 T2\n(COMMENT)");
    for (int32_t l = 0; l < 3; ++l) {
        form->Control()->SetSelStart(form->Control()->LineIndex(l));
        // Ctrl+F1 looks up the code on the caret's line: G81 gives 10081, M06 gives 20006 and a
        // comment line gives the general topic 10.
        Key(Qt::Key_F1, Qt::ControlModifier);
    }
    Key(Qt::Key_F1);
    // The handlers refer to vectors of this test, so they have to be detached before those go
    // away.
    vcl::Application.OnHelpTopic = nullptr;
    vcl::Application.OnHelp = nullptr;
    // Stops here if a request is absent, because the checks below index into the list.
    ASSERT_EQ(topics.size(), 3u);
    EXPECT_EQ(topics[0], (std::pair<std::string, int32_t>{"Mill.chm", 10081}));
    EXPECT_EQ(topics[1].second, 20006);
    EXPECT_EQ(topics[2].second, 10);
    EXPECT_EQ(contexts, (std::vector<int32_t>{560}));
}

TEST_F(EditorOps, FindAndGotoLine) {
    Text("G1 X1\ng1 x2\nM30");
    Key(Qt::Key_F3); // before any search: the dialog
    ASSERT_NE(form->FindDialog1(), nullptr);
    EXPECT_TRUE(form->FindDialog1()->isVisible());
    form->FindDialog1()->SetFindText("G1");
    // The search starts at the caret, so the match at offset 0 counts as the first.
    form->FindDialog1Find();
    EXPECT_EQ(form->Control()->SelStart(), 0);
    Key(Qt::Key_F3);
    // Finds "g1" although "G1" was typed, so case makes no difference.
    EXPECT_EQ(form->Control()->SelStart(), form->Control()->LineIndex(1));
    EXPECT_EQ(form->Control()->SelLength(), 2);
    const int32_t pos = form->search_pos;
    Key(Qt::Key_F3); // nothing more: selection and position stay
    EXPECT_EQ(form->search_pos, pos);
    EXPECT_EQ(form->Control()->SelStart(), form->Control()->LineIndex(1));
    form->FindDialog1()->hide();

    ScriptedDialogs dialogs;
    dialogs.Input("Enter Line number", "1");
    form->GotoLineNumber1Click();
    EXPECT_EQ(form->Control()->SelStart(), 0);
    // Lines are entered counting from one, and the whole line is selected: "G1 X1" has 5
    // characters.
    EXPECT_EQ(form->Control()->SelLength(), 5);
    dialogs.Input("Enter Line number", "0");
    form->GotoLineNumber1Click();
    EXPECT_EQ(form->Control()->CaretLine(), 0);
    // The text has only three lines, so a larger number puts the caret at the end of the text.
    dialogs.Input("Enter Line number", "4");
    form->GotoLineNumber1Click();
    EXPECT_EQ(form->Control()->SelStart(), form->Control()->TextLength());
}

TEST_F(EditorOps, MenusAndTheirEnabling) {
    Text("G1 X1");
    // Opening the menu is what updates its entries, so the handler is called again after each
    // change of the selection.
    form->Edit1Click();
    EXPECT_FALSE(form->Cut1->isEnabled());
    EXPECT_TRUE(form->SelectAll1->isEnabled());
    EXPECT_FALSE(form->Redo1->isEnabled());
    form->Control()->SetSelLength(2);
    form->Edit1Click();
    EXPECT_TRUE(form->Copy1->isEnabled());
    form->PopupMenu1Popup();
    EXPECT_FALSE(form->Show2DDrawElement1->isEnabled());
    std::vector<int32_t> lines;
    // The simulation entry is enabled only while someone listens for the line, and the popup
    // handler tests that each time it opens.
    form->OnHiliteOutput = [&](void*, int32_t l) { lines.push_back(l); };
    form->PopupMenu1Popup();
    EXPECT_TRUE(form->Show2DDrawElement1->isEnabled());
    form->Show2DDrawElement1Click();
    // The classic window passes the line counted from zero, unlike the tabbed frame, which counts
    // from one.
    EXPECT_EQ(lines, (std::vector<int32_t>{0}));
    std::vector<std::string> popup;
    for (QAction* a : form->PopupMenu1->actions())
        popup.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(popup, (std::vector<std::string>{"Copy", "Cut", "Paste", "Select All", "Update Format",
                                               "Check Syntax", "-", "Highlight in Simulation", "-"}));
    EXPECT_EQ(HelpContextOf(form->EditorMenu), 1020);
    EXPECT_EQ(HelpContextOf(form->SearchMenu), 1040);
}

namespace {

// Confirms the print dialog with a number of copies.
class CopiesResponder : public vcl::DialogResponder {
public:
    explicit CopiesResponder(int Copies) : FCopies(Copies) {}
    // Confirms print dialogs only; any other dialog gets its cancel answer, so nothing else is
    // accepted by accident.
    std::optional<vcl::TDialogAnswer> Respond(const vcl::TDialogRequest& request) override {
        if (request.Kind != vcl::TDialogKind::Print) return vcl::CancelAnswerFor(request);
        vcl::TDialogAnswer a = vcl::AnswerWith(vcl::mrOk);
        a.Copies = FCopies;
        return a;
    }

private:
    int FCopies;
};

// Reads in binary, since a PDF is not text. A file that cannot be opened gives an empty string,
// and the "%PDF" check then fails.
std::string ReadAll(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST_F(EditorOps, PrintingTwoCopiesGivesTwoJobsAndBringsTheBackgroundBack) {
    const std::string pdf = (rig->Folder / "print.pdf").string();
    // Set before the reset, so the printer is set up again with the PDF path already in place.
    setenv(vclui::PdfPrinterVariable, pdf.c_str(), 1);
    vclui::ResetPrinter();
    Text("G1 X10 Y20\n(COMMENT)");
    form->Format(true);
    // A background other than the default, so the check after printing shows that the user's
    // colour came back.
    form->Control()->SetColor(0x00FFFF);
    form->current_filename = "PART.FNC";
    CopiesResponder responder(2);
    // The responder lives on this test's stack, so the earlier one is put back as soon as the
    // command returns.
    vcl::DialogResponder* old = vcl::SetDialogResponder(&responder);
    form->Print1Click();
    vcl::SetDialogResponder(old);
    // On a printer each copy is a job of its own, while printing to a file puts all copies into
    // one job.
    EXPECT_EQ(form->PrintJobs, 2);
    EXPECT_EQ(form->Control()->Color(), 0x00FFFF);
    EXPECT_EQ(vclui::Printer().Title, "Morvane CNC File - PART.FNC");
    const std::string bytes = ReadAll(pdf);
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    // The variable goes first and the printer is reset after it, so later tests do not print into
    // this rig's folder.
    unsetenv(vclui::PdfPrinterVariable);
    vclui::ResetPrinter();
}

TEST(ModernEditorOps, TheFrameFindsOnAndPrintsLikeTheClassicWindow) {
    // Declared before the frame, so it is destroyed after it.
    EditorRig rig;
    TModernEditorFrame frame;
    frame.resize(500, 300);
    frame.show();
    frame.Initialise(false);
    frame.Control()->SetText("G1 X1\nG1 X2");
    frame.Control()->SetSelStart(0);
    frame.Searchfor1Click();
    frame.FindDialog1()->SetFindText("g1");
    frame.FindDialog1Find();
    frame.FindDialog1Find();
    EXPECT_EQ(frame.Control()->SelStart(), frame.Control()->LineIndex(1));
    frame.FindDialog1()->hide();
    std::vector<int32_t> lines;
    frame.OnHiliteOutput = [&](void*, int32_t l) { lines.push_back(l); };
    frame.Show2DDrawElement1Click();
    EXPECT_EQ(lines.back(), 2); // the frame passes its row counted from 1

    const std::string pdf = (rig.Folder / "frame.pdf").string();
    setenv(vclui::PdfPrinterVariable, pdf.c_str(), 1);
    vclui::ResetPrinter();
    {
        ScriptedDialogs dialogs;
        dialogs.Print("");
        frame.Print1Click();
    }
    EXPECT_EQ(frame.PrintJobs, 1);
    unsetenv(vclui::PdfPrinterVariable);
    vclui::ResetPrinter();
    cvtest::SaveShot(frame, "editor_ops_frame");
}

// Here the real help window opens, unlike in the test that catches the requests; the page names
// and the place inside the page are checked.
TEST_F(EditorOps, F1AndCtrlF1OpenTheEditorsPageAndTheCodesPage) {
    Text("G81 X10 Y10 Z-5 R2\nM06 T2");
    form->Frame()->activateWindow();
    form->Control()->setFocus();
    // Activation is up to the window system and takes time, so the keys are sent only after it has
    // happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Frame()));
    // The leading zero does not matter: M06 leads to the anchor m6.
    struct Case {
        int line;
        Qt::KeyboardModifiers modifiers;
        std::string file, page;
    } cases[] = {{0, Qt::NoModifier, "Cutvane6.chm", "editor"},
                 {0, Qt::ControlModifier, "Mill.chm", "g-codes#g81"},
                 {1, Qt::ControlModifier, "Mill.chm", "m-codes#m6"}};
    for (const Case& c : cases) {
        form->Control()->SetSelStart(form->Control()->LineIndex(c.line));
        QTest::keyClick(form->Control(), Qt::Key_F1, c.modifiers);
        EXPECT_EQ(vcl::Application.LastHelpShown().File, c.file);
        EXPECT_EQ(vcl::Application.LastHelpShown().Page, c.page);
        EXPECT_TRUE(vcl::Application.LastHelpShown().Shown) << c.page;
    }
    ASSERT_NE(vcl::HelpWindow(), nullptr);
    auto* browser = vcl::HelpWindow()->findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    // The browser stands where the last case left it, at the M code.
    EXPECT_EQ(browser->source().fileName(), "m-codes.html");
    EXPECT_EQ(browser->source().fragment(), "m6");
    cvtest::SaveScreenshot(*vcl::HelpWindow(), "editor_ctrl_f1_m06");
    // The help window belongs to the program and not to the form, so the test closes it itself.
    vcl::HelpWindow()->close();
}

TEST_F(EditorOps, MenusCarryTheirGroupsAndF1OverAnEntryOpensItsHelp) {
    EXPECT_EQ(vclui::MenuGroup(form->EditorMenu), 2);
    for (QMenu* sub : {form->HiLightMenu, form->EditMenu, form->SearchMenu, form->ModifyMenu})
        EXPECT_EQ(vclui::MenuGroup(sub), 5) << sub->objectName().toStdString();
    EXPECT_EQ(vclui::MenuGroup(form->PreferencesMenu), 3);
    for (const char* name : {"PrinterSetup1", "Print1"})
        EXPECT_EQ(vclui::ActionGroup(form->EditorMenu->findChild<QAction*>(name)), 10) << name;

    std::vector<int32_t> shown;
    vcl::Application.OnHelp = [&](int32_t context) { shown.push_back(context); };
    // Sends F1 to a menu directly; the entry active at that moment decides which help opens.
    auto f1 = [](QMenu* menu) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
    };
    // popup returns at once, where exec would block the test until the menu closed.
    form->SearchMenu->popup(QPoint(10, 10));
    QAction* find = nullptr;
    for (QAction* a : form->SearchMenu->actions())
        if (a->text() == "&Find...") find = a;
    ASSERT_NE(find, nullptr);
    form->SearchMenu->setActiveAction(find);
    f1(form->SearchMenu);
    form->SearchMenu->hide();
    form->EditorMenu->popup(QPoint(10, 10));
    form->EditorMenu->setActiveAction(form->ModifyMenu->menuAction());
    f1(form->EditorMenu); // a submenu entry: the submenu's help
    form->EditorMenu->setActiveAction(form->ShowNormal1);
    f1(form->EditorMenu); // an entry without help of its own: the menu's
    form->EditorMenu->hide();
    vcl::Application.OnHelp = nullptr;
    // In order: the help of "&Find..." itself, that of the Modify submenu, and the editor menu's
    // own 1020 for the entry without any.
    EXPECT_EQ(shown, (std::vector<int32_t>{2020, 1050, 1020}));
    EXPECT_EQ(form->HelpContextValue, 1020);
}

TEST_F(EditorOps, PrintingToAFileKeepsEveryCopyInIt) {
    const std::string pdf = (rig->Folder / "copies.pdf").string();
    Text("G1 X10 Y20");
    class ToFile : public vcl::DialogResponder {
    public:
        explicit ToFile(std::string Path) : FPath(std::move(Path)) {}
        std::optional<vcl::TDialogAnswer> Respond(const vcl::TDialogRequest& request) override {
            // Giving a path with OK sends the print to that file instead of the printer.
            vcl::TDialogAnswer a = vcl::AnswerWith(vcl::mrOk, FPath);
            a.Copies = 3;
            return request.Kind == vcl::TDialogKind::Print ? std::optional(a) : vcl::CancelAnswerFor(request);
        }
        std::string FPath;
    } responder(pdf);
    vcl::DialogResponder* old = vcl::SetDialogResponder(&responder);
    form->Print1Click();
    vcl::SetDialogResponder(old);
    // One job holds the three copies, so a later copy cannot overwrite an earlier one in the same
    // file.
    EXPECT_EQ(form->PrintJobs, 1);
    const std::string bytes = ReadAll(pdf);
    ASSERT_EQ(bytes.rfind("%PDF", 0), 0u);
    int pages = 0;
    // The text searched for is also the beginning of "/Type /Pages", the node that groups the
    // pages, so those hits are sorted out by comparing all 12 characters.
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos;
         at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    EXPECT_EQ(pages, 3);
}

TEST(ModernEditorOps, ShowNormalGivesEveryHighlightedClassItsOwnBackgroundBack) {
    EditorRig rig;
    TModernEditorFrame frame;
    frame.show();
    frame.Initialise(false);
    frame.Control()->SetText("G1 X10 Y20");
    vclui::TSynHighlighterAttributes* g = frame.HLHighlighter->GComment();
    vclui::TSynHighlighterAttributes* x = frame.HLHighlighter->XComment();
    // Noted before any highlight, because afterwards both attributes show the same yellow and
    // their own colours could no longer be told.
    const int32_t gOwn = g->Background(), xOwn = x->Background();
    frame.Hilite(1);
    frame.Hilite(6);
    EXPECT_EQ(g->Background(), 0x00FFFF);
    EXPECT_EQ(x->Background(), 0x00FFFF);
    EXPECT_TRUE(frame.ShowNormal1->isEnabled());
    cvtest::SaveShot(frame, "editor_ops_frame_hilite");
    // Highlighting the same class again switches it off and leaves G highlighted.
    frame.Hilite(6); // a second time: back to its own
    EXPECT_EQ(x->Background(), xOwn);
    // Takes the rest back: G is still yellow here and X already has its own colour, which must not
    // change again.
    frame.ShowNormal1Click();
    EXPECT_EQ(g->Background(), gOwn);
    EXPECT_EQ(x->Background(), xOwn);
    EXPECT_FALSE(frame.ShowNormal1->isEnabled());
}
