// The tabbed editor frame: closing questions, rows counted from 1, the status line, the caret's line
// for the drawing, the highlighter and the running-row colours.
#include "editors/ModernEditor.h"
#include "editors/SynSampleSyn.h"
#include "editors/tests/support/EditorTesting.h"

#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/Colors.h"

#include <QImage>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using cvtest::EditorRig;
using cvtest::ScriptedDialogs;

namespace {

// Gives each test a new frame that is already initialised and on screen, because several tests
// send keys, ask what is visible or read pixels. The rig supplies a folder for the program files.
class ModernFrame : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new TModernEditorFrame;
        frame->resize(500, 400);
        frame->Initialise(true);
        frame->show();
    }
    void TearDown() override {
        // With the flag cleared, edits left by a test no longer count as something to save. The
        // rig goes last, so it is still there while the frame is destroyed.
        frame->changed = false;
        delete frame;
        rig.reset();
    }
    // Every line ends in a newline, so the editor shows one more, empty row: Numbered(10) makes 11
    // rows.
    std::string Numbered(int lines) const {
        std::string text;
        for (int i = 1; i <= lines; ++i)
            text += "G1 X" + std::to_string(i) + "\n";
        return text;
    }
    std::unique_ptr<EditorRig> rig = std::make_unique<EditorRig>();
    TModernEditorFrame* frame = nullptr;
};

} // namespace

TEST_F(ModernFrame, ClosingAsksByNameAndANewDocumentGoesToSaveAs) {
    const std::string path = rig->Write("TAB.FNC", "G0 X1\n");
    ASSERT_TRUE(frame->LoadFile(path));
    EXPECT_FALSE(frame->changed);
    {
        // An empty script: no question is expected here.
        ScriptedDialogs none;
        EXPECT_TRUE(frame->Closing(true)); // loaded and unchanged
    }
    frame->Control()->appendPlainText("M30");
    EXPECT_TRUE(frame->changed);
    {
        ScriptedDialogs dialogs;
        dialogs.Message("Save alterations to " + path + "?", vcl::mrCancel);
        // Cancel must return false, which tells the caller to keep the tab. Yes saves first and
        // then lets it close.
        EXPECT_FALSE(frame->Closing(true));
        dialogs.Message("Save alterations to " + path + "?", vcl::mrYes);
        EXPECT_TRUE(frame->Closing(false));
    }
    // The final newline of the file is not loaded as an extra row, so the appended M30 follows
    // directly, and saving puts a newline after the last line again.
    EXPECT_EQ(EditorRig::Read(path), "G0 X1\nM30\n");
    EXPECT_FALSE(frame->changed);

    frame->New();
    frame->Control()->appendPlainText("G0");
    ScriptedDialogs dialogs;
    // Two dialogs in a row: Yes to saving, then a file dialog that is cancelled, which
    // std::nullopt stands for. Closing has to fail then, or the text would be lost.
    dialogs.Message("Save alterations to new file?", vcl::mrYes)
        .SaveFile(std::nullopt, "Save Editor Contents");
    EXPECT_FALSE(frame->Closing(true)); // no name chosen: the text stays
    EXPECT_TRUE(frame->changed);
    const std::string chosen = (rig->Folder / "NEW.FNC").string();
    dialogs.SaveFile(chosen, "Save Editor Contents");
    EXPECT_TRUE(frame->Save()); // a save without a name asks for one
    // The chosen path becomes the document's name, so the frame no longer counts as unnamed.
    EXPECT_EQ(frame->current_filename, chosen);
    EXPECT_EQ(EditorRig::Read(chosen), "G0\n");
}

TEST_F(ModernFrame, UndoStopsAtTheLoadedTextAndLeavesNothingToSave) {
    const std::string text = "G0 X1\nG1 Y2\nM30\n";
    const std::string path = rig->Write("UNDO.FNC", text);
    ASSERT_TRUE(frame->LoadFile(path));
    // The click below needs real row positions, which exist once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    vclui::TRichEdit* edit = frame->Control();
    const QPoint row2 = frame->SynEdit()->RowRect(2).center().toPoint();
    QTest::mouseMove(edit->viewport(), row2);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, row2);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, " F1234"); // seven characters: the blank and "F1234" and one more
    QTest::keyClick(edit, Qt::Key_5);
    EXPECT_EQ(edit->LineText(1), "G1 Y2 F12345");
    EXPECT_TRUE(frame->DocumentChanged());
    // Seven characters were typed, so 12 undos are more than enough. The surplus ones would empty
    // the editor if loading the file had been an undo step.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    // Text() joins the lines with a carriage return, unlike the file, which has newlines.
    EXPECT_EQ(edit->Text(), "G0 X1\rG1 Y2\rM30");
    // The changed state follows the undo history back to the loaded text; it does not stay set
    // because something was once typed.
    EXPECT_FALSE(frame->DocumentChanged());
    cvtest::SaveShot(*frame, "modern-editor-undone-to-the-loaded-text");
    {
        ScriptedDialogs none; // back at the loaded text: no question
        EXPECT_TRUE(frame->Closing(false));
    }
    EXPECT_EQ(EditorRig::Read(path), text);
    // A new program is no undo step either.
    frame->New();
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "");
}

TEST_F(ModernFrame, RowsCountFromOneAndTheStatusLineAndDrawingFollowTheCaret) {
    frame->Control()->SetText(Numbered(10));
    std::vector<int32_t> hilited;
    frame->OnHiliteOutput = [&](void* sender, int32_t line) {
        EXPECT_EQ(sender, static_cast<void*>(frame->SynEdit()));
        hilited.push_back(line);
    };
    frame->setCurrentLine(5);
    EXPECT_EQ(frame->getCurrentLine(), 5);
    EXPECT_EQ(frame->Control()->CaretLine(), 4);
    EXPECT_EQ(frame->currentLineNumber, 5);
    EXPECT_EQ(frame->StatusBar1->currentMessage().toStdString(), "Line: 5 / 11, Column: 1");
    ASSERT_FALSE(hilited.empty());
    EXPECT_EQ(hilited.back(), 4); // the drawing counts from 0
    // Three characters past the start of the row is column 4, as columns count from 1 too. Moving
    // the caret in the control alone must refresh the status line.
    frame->Control()->SetSelStart(frame->Control()->SelStart() + 3);
    EXPECT_EQ(frame->StatusBar1->currentMessage().toStdString(), "Line: 5 / 11, Column: 4");
    EXPECT_EQ(frame->getCurrentColumn(), 4);
}

TEST_F(ModernFrame, TheHighlighterColoursTheTextWithoutMarkingItChanged) {
    frame->Control()->SetText("G01 X10.5 (OPEN\nY-3");
    // SetText() may count as a change, so the flag is cleared before the highlighter gets its
    // turn; the last check then sees the highlighter's effect alone.
    frame->changed = false;
    cvtest::Settle();
    EXPECT_FALSE(frame->HLHighlighter->closedBrackets);
    const QTextBlock first = frame->Control()->document()->firstBlock();
    // The highlighter's colours are kept in the block's layout, not in the document's own formats.
    // A position outside every range gives an invalid colour, which equals none of the expected
    // ones.
    auto colourAt = [](const QTextBlock& block, int position) {
        for (const auto& r : block.layout()->formats())
            if (position >= r.start && position < r.start + r.length) return r.format.foreground().color();
        return QColor();
    };
    EXPECT_EQ(colourAt(first, 0), vclui::ColorToQColor(vclui::clTeal));
    // In "G01 X10.5 (OPEN" position 0 is the G, 5 the first digit after X, and 12 a letter inside
    // the comment.
    EXPECT_EQ(colourAt(first, 5), vclui::ColorToQColor(vclui::clGreen));
    EXPECT_EQ(colourAt(first, 12), vclui::ColorToQColor(vclui::clNavy));
    // The open comment ends with its line.
    EXPECT_EQ(colourAt(first.next(), 0), vclui::ColorToQColor(vclui::clOlive));
    EXPECT_FALSE(frame->changed);
}

TEST_F(ModernFrame, TheRunningRowIsYellowAndTheRowsAboveItGrey) {
    frame->Control()->SetText(Numbered(30));
    frame->SetHighlightLineNumber(10);
    // Row 1 is scrolled to the top so that rows 1 to 11 can be read from one picture.
    frame->SynEdit()->SetTopLine(1);
    cvtest::Settle();
    QWidget* viewport = frame->SynEdit()->viewport();
    const QImage shot = viewport->grab().toImage();
    cvtest::SaveShot(*frame, "modern_editor_running_line");
    // The grabbed image is in device pixels and the row rectangles in logical ones, so coordinates
    // are multiplied by this ratio.
    const qreal ratio = shot.devicePixelRatio();
    auto rowColour = [&](int row) {
        const QRectF r = frame->SynEdit()->RowRect(row);
        // Samples three pixels from the right edge at half the row's height, well past the short
        // text, so that it meets background and not a letter.
        return shot.pixelColor(static_cast<int>((viewport->width() - 3) * ratio),
                               static_cast<int>((r.top() + r.height() / 2) * ratio));
    };
    for (int row = 1; row <= 9; ++row)
        EXPECT_EQ(rowColour(row), QColor(0xF0, 0xF0, 0xF0)) << "row " << row;
    EXPECT_EQ(rowColour(10), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(rowColour(11), frame->SynEdit()->palette().color(QPalette::Base));
    EXPECT_EQ(frame->SynEdit()->RowBackground(1), 0xF0F0F0);
    // These values hold red in the lowest byte, so 0x00FFFF is the same yellow as QColor(0xFF,
    // 0xFF, 0x00) above.
    EXPECT_EQ(frame->SynEdit()->RowBackground(10), 0x00FFFF);
    // clNone means the row has no colour of its own, and the palette's base shows through.
    EXPECT_EQ(frame->SynEdit()->RowBackground(11), vclui::clNone);
    // -1 stands for no running row, and the grey above it has to go too.
    frame->SetHighlightLineNumber(-1);
    EXPECT_EQ(frame->SynEdit()->RowBackground(1), vclui::clNone);
}

TEST_F(ModernFrame, TurboShowsTheNoticeInPlaceOfTheText) {
    frame->SetTurbo(true);
    EXPECT_TRUE(frame->LinesPanel->isVisible());
    EXPECT_FALSE(frame->SynEdit()->isVisible());
    // The status line goes away together with the text, and leaving turbo brings the text back.
    EXPECT_FALSE(frame->StatusBar1->isVisible());
    frame->SetTurbo(false);
    EXPECT_TRUE(frame->SynEdit()->isVisible());
}
