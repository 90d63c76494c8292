// The classic editor window: loading and saving with every question, the turbo display, line
// numbering, drops, the format file and the "&Preferences" commands, and its menu in the main menu bar.
#include "editors/Col_pref.h"
#include "editors/EditorForm.h"
#include "editors/tests/support/EditorTesting.h"

#include "core/NetUtils.h"
#include "core/kstrgrid.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/TestRoot.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/Colors.h"
#include "platform/ui/RichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using cvtest::EditorRig;
using cvtest::ScriptedDialogs;

namespace {

// Opens the classic editor window in a test rig and checks it through its widgets, its text, its
// files on disk and its saved settings. The fixture gives each test a new rig and a shown form. A
// test loads or types text, queues answers in ScriptedDialogs, runs a command and compares the
// outcome. Answers have to be queued before the command, because the command asks while it runs.
// Tests that need settings to survive a window close and reopen the form on the same rig.
class EditorFormTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    // The form goes first because it was built on the rig's area; the rig is released only after
    // that.
    void TearDown() override {
        Close();
        rig.reset();
    }
    void Open() {
        form = new TEditorForm(rig->Area);
        form->Frame()->show();
    }
    // Clearing the modified flag first means leftover test text does not count as unsaved work.
    // The pointer is nulled, so TearDown can call this again after a test has already closed its
    // form.
    void Close() {
        if (form) form->Control()->SetModified(false);
        delete form;
        form = nullptr;
    }
    // Built with the fixture object, so it exists before SetUp opens the form on its area.
    std::unique_ptr<EditorRig> rig = std::make_unique<EditorRig>();
    TEditorForm* form = nullptr;
};

// An existing file that cannot be read, even by the superuser: a socket.
std::string UnreadableFile(const std::filesystem::path& Folder) {
    const std::string path = (Folder / "socket.FNC").string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed-size array; snprintf limits the copy to it and keeps the terminating
    // zero inside.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // Binding is what creates the entry in the folder. Opening a socket as a file fails whatever
    // the permissions are, which removing read rights would not achieve for the superuser.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    // Closing the descriptor leaves the entry on disk, so the path still names an existing file.
    // That matters because LoadFile ignores a missing file silently but reports one it cannot
    // read.
    return path;
}

} // namespace

TEST_F(EditorFormTest, ALargeFileAsksWhetherToSwitchColourFormattingOff) {
    // The two files sit on either side of the limit: 20479 letters and a line feed make 20480
    // bytes and load without a question, one byte more asks.
    const std::string exact = rig->Write("EXACT.FNC", std::string(20479, 'G') + "\n");
    const std::string larger = rig->Write("LARGER.FNC", std::string(20480, 'G') + "\n");
    {
        // Nothing is queued here, and the empty Shown() list proves that no question came up.
        ScriptedDialogs dialogs;
        EXPECT_TRUE(form->LoadFile(exact));
        EXPECT_TRUE(dialogs.Shown().empty());
        EXPECT_TRUE(form->FormatData.allow_formatting);
    }
    // No comes first and leaves formatting on, so the Yes pass starts from the on state. In the
    // other order the flag would already be off when No has to show that it leaves it alone.
    for (int answer : {vcl::mrNo, vcl::mrYes}) {
        ScriptedDialogs dialogs;
        dialogs.Message("The file is large do you wish to turn Colour Formatting off?", answer);
        EXPECT_TRUE(form->LoadFile(larger));
        // The flag and the tick in the menu have to agree after either answer.
        EXPECT_EQ(form->FormatData.allow_formatting, answer == vcl::mrNo);
        EXPECT_EQ(form->ColourFormatText1->isChecked(), answer == vcl::mrNo);
    }
    EXPECT_EQ(form->current_filename, larger);
    EXPECT_EQ(form->windowTitle().toStdString(), "Editor - " + larger);
    EXPECT_FALSE(form->Control()->Modified());
    // The line feed that ends the file does not count as the start of a second line.
    EXPECT_EQ(form->NumberOfLines, 1u);
}

// Runs Closing(true) once per row on a new form. The row says which dialogs to expect, whether the
// window may close and whether the file was written.
TEST_F(EditorFormTest, ClosingAsksOnlyForAModifiedDocumentAndKeepsTheTextUnlessSaved) {
    struct Case {
        const char* Name;
        // True loads the document from a file first. False leaves it without a name, so answering
        // Yes leads to the save dialog.
        bool Named;
        int Answer;                            // to "Save alterations?"
        std::optional<std::string> SaveAsPath; // the save dialog's answer, for an unnamed document
        // Points the document at a folder that does not exist, so the write fails although the
        // document has a name.
        bool WriteFails;
        // What Closing returns: true lets the window go. Answering No gives true without writing
        // anything, so this is separate from Written.
        bool Result;
        // Also decides the modified flag, which is cleared by a successful write and by nothing
        // else in this table.
        bool Written;
    };
    const Case cases[] = {
        {"named, yes", true, vcl::mrYes, {}, false, true, true},
        {"named, no", true, vcl::mrNo, {}, false, true, false},
        {"named, cancel", true, vcl::mrCancel, {}, false, false, false},
        {"named, yes, write fails", true, vcl::mrYes, {}, true, false, false},
        {"new, yes, name cancelled", false, vcl::mrYes, std::nullopt, false, false, false},
        {"new, yes, name chosen", false, vcl::mrYes, std::string("CHOSEN.FNC"), false, true, true},
        {"new, no", false, vcl::mrNo, {}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Close();
        Open();
        std::string path;
        if (c.Named) {
            // Written again for every named row, because the "named, yes" row saves its extra line
            // into the same file.
            path = rig->Write("NAMED.FNC", "G0 X1\r\n");
            ASSERT_TRUE(form->LoadFile(path));
            // Changed only after the load, so the text is there and only the later save meets the
            // missing folder.
            if (c.WriteFails) form->current_filename = (rig->Folder / "gone" / "NAMED.FNC").string();
        }
        form->Control()->appendPlainText("G1 X2");
        ASSERT_TRUE(form->Control()->Modified());
        const std::string text = form->Control()->Text();
        {
            ScriptedDialogs dialogs;
            // Queued in the order the questions come: first this one, then either the save dialog
            // or the error message.
            dialogs.Message("Save alterations?", c.Answer);
            // Only an unnamed document answered with Yes gets as far as choosing a name. No path
            // means that dialog is cancelled, and then Closing must return false as well.
            if (!c.Named && c.Answer == vcl::mrYes)
                dialogs.SaveFile(c.SaveAsPath
                                     ? std::optional<std::string>((rig->Folder / *c.SaveAsPath).string())
                                     : std::nullopt,
                                 "Save Editor Contents");
            if (c.WriteFails) dialogs.Message("Error trying to open file");
            EXPECT_EQ(form->Closing(true), c.Result);
            ASSERT_FALSE(dialogs.Shown().empty());
            // Closing(true) offers Cancel. The same question asked by LoadFile does not, as the
            // test of a load after a failed save checks.
            EXPECT_TRUE(dialogs.Shown()[0].Buttons.Contains(vcl::mbCancel));
        }
        // Compared for every row, since neither saving nor any refusal may alter the text in the
        // window.
        EXPECT_EQ(form->Control()->Text(), text);
        if (c.Written) {
            // The named file keeps its CR LF; a new one takes the platform's LF.
            EXPECT_EQ(EditorRig::Read(form->current_filename), c.Named ? "G0 X1\r\nG1 X2\r\n" : "G1 X2\n");
        }
        // After No the document is still marked modified although Closing returned true; the
        // answer permits closing but does not pretend that the text was saved.
        EXPECT_EQ(form->Control()->Modified(), !c.Written);
    }
    // An unmodified document closes without a question.
    Close();
    Open();
    // No answer is queued, since an unmodified document has nothing to ask about.
    ScriptedDialogs none;
    EXPECT_TRUE(form->Closing(true));
}

// Walks one form through a failed read, a good save, a missing file, a failed write and a save
// without a name, checking after each what the document still holds.
TEST_F(EditorFormTest, AFailedReadKeepsTheDocumentAndAFailedWriteKeepsItModified) {
    const std::string good = rig->Write("GOOD.FNC", "G0 X1\r\nG0 X2\r\n");
    ASSERT_TRUE(form->LoadFile(good));
    {
        ScriptedDialogs dialogs;
        dialogs.Message("Error trying to open file");
        // The read has to fail before the old document is given up; the name and text checked
        // below are still those of GOOD.FNC.
        EXPECT_FALSE(form->LoadFile(UnreadableFile(rig->Folder)));
    }
    EXPECT_EQ(form->current_filename, good);
    // Text() separates lines by a single CR and has no break at the end, whatever the file uses.
    // The CR LF pairs return only when the file is written.
    EXPECT_EQ(form->Control()->Text(), "G0 X1\rG0 X2");
    // Saving now writes the text still shown, not an empty file.
    ASSERT_TRUE(form->Save());
    // The failed read must not disturb the remembered line breaks either, so the file comes back
    // byte for byte.
    EXPECT_EQ(EditorRig::Read(good), "G0 X1\r\nG0 X2\r\n");

    // A missing file is ignored.
    EXPECT_FALSE(form->LoadFile((rig->Folder / "MISSING.FNC").string()));
    EXPECT_EQ(form->current_filename, good);

    form->Control()->appendPlainText("M30");
    // The parent folders do not exist, so the file cannot be created.
    form->current_filename = (rig->Folder / "no" / "such" / "folder.FNC").string();
    {
        ScriptedDialogs dialogs;
        dialogs.Message("Error trying to open file");
        EXPECT_FALSE(form->Save());
    }
    // Still marked modified, so the next close or load asks about the text again.
    EXPECT_TRUE(form->Control()->Modified());

    // A new document has no file to be saved to.
    form->New();
    form->Control()->appendPlainText("G0");
    ScriptedDialogs dialogs;
    dialogs.Message("Error trying to open file");
    // Save reports an error for a document without a name, where Closing would first ask for one.
    EXPECT_FALSE(form->Save());
}

// A load over a modified document saves it first if told to. When that save fails, the load must
// stop, or the only copy of the text would be lost.
TEST_F(EditorFormTest, ALoadAfterASaveThatDidNotHappenKeepsTheDocument) {
    const std::string first = rig->Write("FIRST.FNC", "G0 X1\n"),
                      second = rig->Write("SECOND.FNC", "G0 X2\n");
    ASSERT_TRUE(form->LoadFile(first));
    form->Control()->appendPlainText("M30");
    form->current_filename = (rig->Folder / "gone" / "FIRST.FNC").string();
    {
        ScriptedDialogs dialogs;
        // The two answers belong to one call: Yes to saving, then the error from the write into
        // the missing folder.
        dialogs.Message("Save alterations?", vcl::mrYes).Message("Error trying to open file");
        EXPECT_FALSE(form->LoadFile(second));
        EXPECT_FALSE(dialogs.Shown()[0].Buttons.Contains(vcl::mbCancel));
    }
    EXPECT_EQ(form->Control()->Text(), "G0 X1\rM30");
    // No: the load goes on.
    ScriptedDialogs dialogs;
    dialogs.Message("Save alterations?", vcl::mrNo);
    EXPECT_TRUE(form->LoadFile(second));
    EXPECT_EQ(form->Control()->Text(), "G0 X2");
}

TEST_F(EditorFormTest, FilesAreReadInEitherEncodingAndWrittenAsUtf8WithTheirLineBreaks) {
    // A lone D8 byte followed by a blank is not valid UTF-8, so the file has to be taken as
    // Latin-1, where that byte is the letter Ø.
    const std::string latin = rig->Write("LATIN.FNC", "(D\xD8 5)\nG0\n");
    ASSERT_TRUE(form->LoadFile(latin));
    EXPECT_EQ(form->Control()->LineText(0), "(D\xC3\x98 5)");
    ASSERT_TRUE(form->Save());
    // One byte has become two although nothing was edited, while the LF breaks stay as they were
    // read.
    EXPECT_EQ(EditorRig::Read(latin), "(D\xC3\x98 5)\nG0\n");
}

TEST_F(EditorFormTest, TurboShrinksTheWindowAndShowsTheRunningLine) {
    QWidget* frame = form->Frame();
    frame->resize(600, 400);
    form->Control()->SetText("G0\nG1 X1\nG1 X2\nG1 X3");
    // Counted from zero, so this is the third of the four lines, "G1 X2".
    form->setCurrentLine(2);
    form->SetTurbo(true);
    EXPECT_EQ(frame->size(), QSize(350, 120));
    EXPECT_TRUE(form->LinesPanel->isVisible());
    EXPECT_FALSE(form->Control()->isVisible());
    EXPECT_FALSE(form->StatusBar1->isVisible());
    form->RefreshCaption();
    // The caption counts from one, so index 2 shows as 3.
    EXPECT_EQ(form->Prog->text().toStdString(), "Line:3 / 4");
    EXPECT_EQ(form->LineDisplay->text().toStdString(), "G1 X2");
    // The bar uses the index from zero: 2 of 4 lines gives half of FullBar, rounded to a whole
    // pixel. A FullBar of 301 would give 150.5 and so 151.
    EXPECT_EQ(form->Bar->width(), static_cast<int>(std::lround(form->FullBar->width() * 2 / 4.0)));
    cvtest::SaveShot(*frame, "editor_turbo");
    form->SetTurbo(false);
    EXPECT_EQ(frame->size(), QSize(600, 400));
    EXPECT_TRUE(form->Control()->isVisible());
    // Without a stored size the window keeps the size it has.
    form->SetTurbo(true);
    // Zeroed while turbo is on, so that switching it off finds no size to return to.
    form->StoredHeight = form->StoredWidth = 0;
    form->SetTurbo(false);
    EXPECT_EQ(frame->size(), QSize(350, 120));
}

TEST_F(EditorFormTest, LinesCountFromZeroAndTheCaretLineIsReported) {
    form->Control()->SetText("A\nB\nC\nD\nE\nF\nG");
    std::vector<int32_t> reported;
    // The handler receives lines counted from one: setCurrentLine(5) arrives as 6.
    form->LineSelectChanged = [&](void*, int32_t line) { reported.push_back(line); };
    int hilites = 0;
    form->OnHiliteOutput = [&](void*, int32_t) { ++hilites; };
    form->setCurrentLine(5);
    EXPECT_EQ(form->getCurrentLine(), 5);
    // Moving to a line puts the caret at that line's first character.
    EXPECT_EQ(form->Control()->SelStart(), form->Control()->LineIndex(5));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 6);
    form->setCurrentLine(0);
    EXPECT_EQ(reported.back(), 6); // the first line is not reported
    EXPECT_EQ(hilites, 0);         // the classic window highlights only on request
}

TEST_F(EditorFormTest, DropsLoadOneFileRefuseMoreAndPasteTheClipboard) {
    const std::string a = rig->Write("DROP.FNC", "G0 X1\n");
    {
        ScriptedDialogs dialogs;
        dialogs.Message("Sorry Only Single Files can be Dropped");
        // The count alone matters: the same path given twice is still refused, and nothing is
        // loaded.
        form->DropFiles({a, a});
    }
    EXPECT_TRUE(form->current_filename.empty());
    // A long path arrives whole.
    const std::filesystem::path deep = rig->Folder / std::string(120, 'd') / std::string(120, 'e');
    std::filesystem::create_directories(deep);
    const std::string longName = (deep / "LONG.FNC").string();
    std::filesystem::copy_file(a, longName);
    // Makes sure the path really passes 256 characters; with a shorter one the check below would
    // say nothing about long paths.
    ASSERT_GT(longName.size(), 256u);
    form->DropFiles({longName});
    EXPECT_EQ(form->current_filename, longName);

    QApplication::clipboard()->setText("[ToolDef T1 D6]");
    // DropText inserts at the caret, so placing it at the start puts the clipboard text in front
    // of "G0 X1", the content copied from DROP.FNC.
    form->Control()->SetSelStart(0);
    form->DropText();
    EXPECT_EQ(form->Control()->LineText(0), "[ToolDef T1 D6]G0 X1");
}

TEST_F(EditorFormTest, RangeColoursAreNeitherAnEditNorAnUndoStep) {
    vclui::TRichEdit* edit = form->Control();
    edit->SetText("G1 X5");
    // Sets a clean starting point, so a modified flag seen later can only come from the colouring.
    edit->SetModified(false);
    int changes = 0;
    // Attached after SetText, so filling the editor is not counted as a change.
    form->OnEditorChange = [&](void*) { ++changes; };
    // The undo state is compared with its value before the colouring rather than with zero, so it
    // does not matter what SetText leaves behind.
    const bool couldUndo = edit->document()->isUndoAvailable();
    const int undoSteps = edit->document()->availableUndoSteps();
    vclui::TSynFontStyles bold;
    bold[vclui::synBold] = true;
    // Start 3 and length 2 cover "X5" in "G1 X5": offsets 3 and 4 change, offset 1 must stay
    // without a colour.
    edit->SetRangeFormat(3, 2, 0x0000FF, bold);
    EXPECT_EQ(edit->ColorAt(3), 0x0000FF);
    EXPECT_TRUE(edit->StyleAt(4)[vclui::synBold]);
    EXPECT_EQ(edit->ColorAt(1), vclui::clNone);
    EXPECT_FALSE(edit->Modified());
    EXPECT_EQ(edit->document()->isUndoAvailable(), couldUndo);
    EXPECT_EQ(edit->document()->availableUndoSteps(), undoSteps);
    EXPECT_EQ(changes, 0);
    form->all_to_normal();
    EXPECT_EQ(edit->ColorAt(3), vclui::clNone);
    EXPECT_FALSE(edit->Modified());
}

TEST_F(EditorFormTest, TheMainIniHoldsTheFormatKeysWithoutAFormatFileOfItsOwn) {
    vcl::TMemIniFile& ini = *NetUtil->MainIni;
    const std::string mainIni = NetUtil->get_EXE_INI();
    // rfind with position 0 tests for a prefix. It makes sure the settings written here lie under
    // the test root.
    EXPECT_EQ(mainIni.rfind(cvtest::TestRoot().string(), 0), 0u) << mainIni;
    EXPECT_EQ(form->FFormatFile, mainIni);
    // The handler is called directly, so the tick is set first, as a real click would have done.
    form->ColourFormatText1->setChecked(false);
    form->ColourFormatText1Click();
    // Deleting the form stores its settings, so the keys are read only after this.
    Close();
    EXPECT_EQ(ini.ReadString("EditForm", "formatting", ""), "0");
    EXPECT_EQ(ini.ReadString("EditForm", "FormatFile", ""), mainIni);
    EXPECT_EQ(ini.ReadString("EditForm", "Font Style", ""), "0");
    // A later write of the settings keeps them on disk.
    ini.WriteString("Default Settings", "Later", "1");
    NetUtil->UpdateMemINI();
    // A second object reads the file itself, so it shows what UpdateMemINI put on disk and not
    // what the first one holds in memory.
    vcl::TMemIniFile disk(mainIni);
    EXPECT_EQ(disk.ReadString("EditForm", "formatting", ""), "0");
    Open();
    EXPECT_FALSE(form->FormatData.allow_formatting);
    EXPECT_FALSE(form->ColourFormatText1->isChecked());
}

TEST_F(EditorFormTest, PreferencesChooseFontBackgroundAndFormatFiles) {
    ScriptedDialogs dialogs;
    vcl::TFontSpec font;
    font.Name = "Courier New";
    font.Size = 12;
    font.Bold = true;
    dialogs.Font(font);
    form->Font1Click();
    EXPECT_EQ(form->Control()->font().pointSize(), 12);
    EXPECT_TRUE(form->Control()->font().bold());
    // No font stands for Cancel, and the size chosen before has to stay.
    dialogs.Font(std::nullopt);
    form->Font1Click();
    EXPECT_EQ(form->Control()->font().pointSize(), 12);

    // A format file of its own: the background and the custom colours go into it.
    const std::string ncf = (rig->Folder / "MINE.NCF").string();
    dialogs.SaveFile(ncf);
    form->SaveFormat1Click();
    // Saving a format also makes that file the current one, which is why the background chosen
    // next ends up in it.
    EXPECT_EQ(form->FFormatFile, ncf);
    dialogs.Color(0x00C0FF);
    form->BackgroundColour1Click();
    EXPECT_EQ(form->Control()->Color(), 0x00C0FF);
    {
        vcl::TMemIniFile file(ncf);
        // The background is read as a number, while the custom colour below is stored as
        // hexadecimal text.
        EXPECT_EQ(file.ReadInteger("EditForm", "background colour", 0), 0x00C0FF);
        EXPECT_EQ(file.ReadString("EditForm", "ColorA", ""), "FFFFFF");
        EXPECT_EQ(file.ReadString("EditForm", "Font size", ""), "12");
        EXPECT_EQ(file.ReadString("EditForm", "Font name", ""), "Courier New");
    }
    dialogs.Color(std::nullopt);
    form->BackgroundColour1Click();
    EXPECT_EQ(form->Control()->Color(), 0x00C0FF);

    // The font comes back from the format file at the next window, the style from the main INI.
    Close();
    // The main INI remembers only which format file was in use; the next form follows that entry
    // to find its font size and background.
    EXPECT_EQ(NetUtil->MainIni->ReadString("EditForm", "FormatFile", ""), ncf);
    EXPECT_EQ(NetUtil->MainIni->ReadString("EditForm", "Font Style", ""), "1");
    Open();
    EXPECT_EQ(form->Control()->font().pointSize(), 12);
    EXPECT_TRUE(form->Control()->font().bold());
    EXPECT_EQ(form->Control()->Color(), 0x00C0FF);

    // Choosing another format file reads it.
    const std::string other = rig->Write("OTHER.NCF", "[EditForm]\nbackground colour=255\nnumberInc=10\n");
    dialogs.OpenFile(other);
    form->LoadFormat1Click();
    EXPECT_EQ(form->FFormatFile, other);
    EXPECT_EQ(form->Control()->Color(), 255);
    EXPECT_EQ(form->FormatData.numberInc, 10);
    // The file says nothing about formatting, and the tick has to be on all the same.
    EXPECT_TRUE(form->ColourFormatText1->isChecked());
}

TEST_F(EditorFormTest, ColourPreferencesTakeEffectOnOkOnly) {
    // Cancel goes first: its pass expects the colour and style still at 0, which would no longer
    // hold after the OK pass.
    for (bool ok : {false, true}) {
        // Opens the format file anew at each call, so it reports what is stored rather than what
        // the form holds.
        auto stored = [&] {
            return TFormatIni(form->FFormatFile).Ini().ReadString("EditForm", "Token X Colour", "none");
        };
        const std::string before = stored();
        ScriptedDialogs dialogs;
        dialogs.Color(0x0000FF, "Text Colour");
        // Scheduled before the dialog opens, because DisplayOptions1Click does not return until
        // the dialog closes. The timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TCol_pref*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Selected(), 1);
            EXPECT_TRUE(dialog->Cols->isVisible());
            dialog->Select(6); // X
            // Opens the colour dialog, which takes the answer queued above.
            dialog->FcolorMouseDown();
            dialog->StyleClick(3);
            // The dialog works on its own copy, so the new colour is here at once, while the form
            // gets it only on OK.
            EXPECT_EQ(dialog->CharData.colours[6], 0x0000FF);
            cvtest::SaveShot(*dialog, "colour_preferences");
            if (ok)
                dialog->accept();
            else
                dialog->reject();
        });
        form->DisplayOptions1Click();
        EXPECT_EQ(form->FormatData.CharData.colours[6], ok ? 0x0000FF : 0);
        EXPECT_EQ(StyleCode(form->FormatData.CharData.Styles[6]), ok ? 3 : 0);
        // The INI holds the colour in decimal, so 0x0000FF reads back as 255.
        EXPECT_EQ(stored(), ok ? "255" : before);
    }
}

TEST_F(EditorFormTest, TheEditorMenuJoinsTheMainMenuBarWhileTheWindowIsActive) {
    QMenuBar* bar = rig->Main->menuBar();
    QMenu* windows = bar->addMenu("&Windows");
    // The group decides the place in the merged bar: the editor's menu has group 2 and so lands
    // before this one.
    vclui::SetMenuGroup(windows, 5);
    vclui::InstallMenuMerging(bar, rig->Area);
    // Lists visible entries only, so a menu that is merely hidden counts as absent.
    auto captions = [&] {
        std::vector<std::string> list;
        for (QAction* a : bar->actions())
            if (a->isVisible()) list.push_back(a->text().toStdString());
        return list;
    };
    // The fixture has already shown the editor window, so it is deactivated first to see the bar
    // without its menu.
    rig->Area->setActiveSubWindow(nullptr);
    EXPECT_EQ(captions(), (std::vector<std::string>{"&File", "&Windows"}));
    rig->Area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(form->Frame()));
    EXPECT_EQ(captions(), (std::vector<std::string>{"&File", "E&ditor", "&Windows"}));
    QMenu* editor = form->EditorMenu;
    std::vector<std::string> entries;
    for (QAction* a : editor->actions())
        entries.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(entries,
              (std::vector<std::string>{"&Hi Light", "Show &Normal", "-", "&Edit", "&Search", "&Modify",
                                        "&Preferences", "-", "&Printer Setup...", "Print..."}));
    EXPECT_EQ(form->HiLightMenu->actions().size(), 12);
    // Indexes count from zero, so this is the eleventh of the twelve entries.
    EXPECT_EQ(form->HiLightMenu->actions()[10]->text().toStdString(), "&(");
    // Minimise and maximise only: no close box, no system menu.
    const Qt::WindowFlags flags = form->Frame()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    form->Control()->SetText("(BRACKET)\nG0 X0 Y0\nG1 X10 F100\nM30");
    cvtest::Settle();
    cvtest::SaveShot(*rig->Main, "editor_window");
    rig->Area->setActiveSubWindow(nullptr);
    EXPECT_EQ(captions(), (std::vector<std::string>{"&File", "&Windows"}));
}

// Only the grid's own data format may trigger a paste. Ordinary dragged text is refused both on
// entering and on dropping, and leaves the line as it was.
TEST_F(EditorFormTest, OnlyDragsFromAStringGridPasteTheClipboard) {
    form->Control()->SetText("G0 X1");
    form->Control()->SetSelStart(0);
    QApplication::clipboard()->setText("[ToolDef T2 D8]");
    // A scrolling text widget receives its drag events on the viewport, not on the outer widget.
    QWidget* target = form->Control()->viewport();
    const QPoint at(5, 5);
    // Sends one event synchronously and returns whether the editor accepted it.
    auto send = [&](QEvent::Type type, const QMimeData& data) {
        if (type == QEvent::Drop) {
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            return drop.isAccepted();
        }
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        return enter.isAccepted();
    };
    QMimeData text;
    text.setText("DRAGGED TEXT");
    QMimeData grid;
    grid.setData(TKStringGrid::DragFormat, "1");
    EXPECT_FALSE(send(QEvent::DragEnter, text));
    EXPECT_FALSE(send(QEvent::Drop, text));
    EXPECT_EQ(form->Control()->LineText(0), "G0 X1");
    EXPECT_TRUE(send(QEvent::DragEnter, grid));
    EXPECT_TRUE(send(QEvent::Drop, grid));
    // The inserted text comes from the clipboard; the "1" carried by the drag does not appear.
    EXPECT_EQ(form->Control()->LineText(0), "[ToolDef T2 D8]G0 X1");
}
