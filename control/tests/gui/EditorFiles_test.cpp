// The editors as a user meets them in the main window: the source picked and the program opened and
// saved through the File menu with the mouse, a line typed with the keyboard, and the file on disk
// afterwards (its line breaks kept, nothing but the typed line changed); undo in the tabbed editor
// back to the loaded text, with nothing left to save when the source changes.
#include "control/tests/support/MainWindowTesting.h"

#include "editors/EditorDocument.h"
#include "editors/EditorFast.h"
#include "editors/EditorFastForm.h"
#include "editors/EditorSource.h"
#include "editors/ModernEditor.h"
#include "platform/app/Application.h"
#include "platform/app/HelpViewer.h"
#include "platform/testing/Artifacts.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/ui/RichEdit.h"

#include <QMenu>
#include <QMenuBar>
#include <QTextBlock>
#include <QtTest/QTest>
#include <algorithm>

namespace {

using cvtest::WaitFor;
namespace fs = std::filesystem;

QString Plain(QString text) {
    return text.remove('&');
}

// Each editor with a file of each kind of line break, with and without a break after its last line.
struct TEditorCase {
    const char* Source;
    const char* Break;
    bool FinalBreak = true;
};

class EditorFiles : public cvtest::MainWindowTest {
protected:
    bool Menu(const std::vector<QString>& path) { return cvtest::ClickMenus(form->menuBar(), path); }

    // Picks the source with the mouse; true once the core has it.
    bool PickSource(const char* caption) {
        return Menu({"File", "Source", caption}) &&
               WaitFor([&] { return BaseForm->theInput != nullptr && Picked(caption); }, 5000);
    }
    bool Picked(const char* caption) {
        for (QAction* a : form->SourceMenu()->actions())
            if (Plain(a->text()) == caption) return a->isChecked();
        return false;
    }

    // Clicks at the end of the second line of whichever editor is the source and types there.
    void TypeOnSecondLine(const char* keys) {
        if (auto* fast = dynamic_cast<TEditorFast*>(BaseForm->theInput)) {
            TEditorFastForm* window = fast->Form();
            QLineEdit* line = nullptr;
            ASSERT_TRUE(WaitFor([&] {
                for (TEditLine* e : window->Lines())
                    if (e->ProgLineNo == 1 && e->isVisible()) line = e;
                return line != nullptr;
            }));
            const QPoint at(line->width() - 4, line->height() / 2);
            QTest::mouseMove(line, at);
            QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, at);
            QTest::keyClick(line, Qt::Key_End);
            QTest::keyClicks(line, keys);
            return;
        }
        auto* source = dynamic_cast<TEditorSource*>(BaseForm->theInput);
        ASSERT_NE(source, nullptr);
        vclui::TRichEdit* edit = source->GetEditor()->Control();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit->window()));
        ASSERT_TRUE(WaitFor([edit] { return edit->isVisible(); }));
        QTextCursor second(edit->document()->findBlockByNumber(1));
        const QPoint at = edit->cursorRect(second).center() + QPoint(2, 0);
        QTest::mouseMove(edit->viewport(), at);
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, keys);
    }

    std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

std::string Joined(const std::vector<std::string>& lines, const TEditorCase& c) {
    std::string text;
    for (const std::string& line : lines)
        text += line + c.Break;
    if (!c.FinalBreak) text.resize(text.size() - std::string(c.Break).size());
    return text;
}

TEST_F(EditorFiles, EachEditorSavesTheTypedLineAndKeepsTheLineBreaksOfTheFile) {
    Start();
    const std::vector<std::string> lines{"G21 G90 G17", "G0 X0 Y0 Z5", "G1 Z-1 F200", "M30"};
    std::vector<std::string> edited = lines;
    edited[1] += " F300";
    const TEditorCase cases[] = {
        {"Editor", "\n"},        {"Editor", "\r\n"},        {"Editor", "\n", false},
        {"Modern Editor", "\n"}, {"Modern Editor", "\r\n"}, {"Modern Editor", "\r\n", false},
        {"Fast Editor", "\n"},   {"Fast Editor", "\r\n"},   {"Fast Editor", "\n", false},
    };
    int n = 0;
    for (const TEditorCase& c : cases) {
        const std::string kind =
            std::string(std::string(c.Break) == "\n" ? "LF" : "CRLF") + (c.FinalBreak ? "" : "-unended");
        SCOPED_TRACE(std::string(c.Source) + ", " + kind);
        const fs::path program = work / ("PART" + std::to_string(++n) + ".FNC");
        std::ofstream(program, std::ios::binary) << Joined(lines, c);
        cvtest::ScriptedDialogs dialogs;
        if (!Picked(c.Source)) {
            ASSERT_TRUE(PickSource(c.Source));
        }
        dialogs.OpenFile(program.string());
        ASSERT_TRUE(Menu({"File", "Open..."}));
        ASSERT_TRUE(WaitFor([&] { return BaseForm->MainCNCFileName() == program.string(); }));
        TypeOnSecondLine(" F300");
        ASSERT_TRUE(Menu({"File", "Save"}));
        EXPECT_EQ(Read(program), Joined(edited, c));
        // The windows of the sources picked before are gone, as the main loop would have them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::string shot = std::string("editor-files-") + c.Source + "-" + kind;
        cvtest::SaveScreenshot(*form, shot);
        // The editor's own window too, wherever the main window placed it.
        if (auto* fast = dynamic_cast<TEditorFast*>(BaseForm->theInput))
            cvtest::SaveScreenshot(*fast->Form(), shot + "-window");
        else if (auto* source = dynamic_cast<TEditorSource*>(BaseForm->theInput))
            cvtest::SaveScreenshot(*source->GetEditor(), shot + "-window");
    }
}

// A long program in the fast editor: Ctrl+End brings its last line into the window, a word typed there
// is saved with every other byte of the file as it was, and nothing is left to ask about at Exit.
TEST_F(EditorFiles, TheFastEditorSavesAnEditOfTheLastLineOfALongProgramByteForByte) {
    Start();
    std::string text;
    for (int i = 0; i < 50000; ++i)
        text += "N" + std::to_string(i * 10) + " G1 X" + std::to_string(i % 200) + ".125 Y-" +
                std::to_string(i % 150) + ".5 F300\r\n";
    text += "M30 (END)";
    const fs::path program = work / "LONG.FNC";
    std::ofstream(program, std::ios::binary) << text;
    ASSERT_TRUE(PickSource("Fast Editor"));
    {
        cvtest::ScriptedDialogs dialogs;
        dialogs.OpenFile(program.string());
        ASSERT_TRUE(Menu({"File", "Open..."}));
        ASSERT_TRUE(WaitFor([&] { return BaseForm->MainCNCFileName() == program.string(); }));
    }
    auto* fast = dynamic_cast<TEditorFast*>(BaseForm->theInput);
    ASSERT_NE(fast, nullptr);
    TEditorFastForm* window = fast->Form();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->Frame()));
    // The line of a program line in the window, once it shows one.
    auto showing = [&](int32_t line) {
        TEditLine* found = nullptr;
        WaitFor([&] {
            for (TEditLine* e : window->Lines())
                if (e->ProgLineNo == line && e->isVisible()) found = e;
            return found != nullptr;
        });
        return found;
    };
    TEditLine* first = showing(0);
    ASSERT_NE(first, nullptr);
    QTest::mouseMove(first, first->rect().center());
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, first->rect().center());
    QTest::keyClick(first, Qt::Key_End, Qt::ControlModifier);
    TEditLine* last = showing(50000);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text().toStdString(), "M30 (END)");
    const QPoint at(last->width() - 4, last->height() / 2);
    QTest::mouseMove(last, at);
    QTest::mouseClick(last, Qt::LeftButton, Qt::NoModifier, at);
    QTest::keyClick(last, Qt::Key_End);
    QTest::keyClicks(last, " M2");
    cvtest::SaveScreenshot(*window, "editor-files-fast-long-last-line");
    ASSERT_TRUE(Menu({"File", "Save"}));
    // The file's breaks stay, and so does its last line without one. (Compared by hand: a diff of two
    // files of 50,000 lines would take the test's time.)
    const std::string edited = text + " M2";
    auto firstDifference = [&] {
        const std::string saved = Read(program);
        const auto at = std::mismatch(saved.begin(), saved.end(), edited.begin(), edited.end());
        if (at.first == saved.end() && at.second == edited.end()) return std::string("none");
        const size_t i = static_cast<size_t>(at.first - saved.begin());
        return "at byte " + std::to_string(i) + " of " + std::to_string(saved.size()) + ": \"" +
               saved.substr(i, 20) + "\" for \"" + edited.substr(i, 20) + "\"";
    };
    EXPECT_EQ(firstDifference(), "none");
    ASSERT_TRUE(Menu({"File", "Exit"}));
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }, 10000));
    EXPECT_EQ(firstDifference(), "none");
}

TEST_F(EditorFiles, TheTabbedEditorOpensQuietlyAndUndoesBackToTheLoadedFileOnly) {
    Start();
    const fs::path program = work / "UNDO.FNC";
    const std::string text = "G21 G90 G17\nG0 X0 Y0 Z5\nM30\n";
    std::ofstream(program, std::ios::binary) << text;
    for (const char* before : {"NC File", "Fast Editor", "Editor"}) {
        // Opening the tabbed editor asks nothing and tells nothing, whichever source it follows.
        SCOPED_TRACE(before);
        cvtest::ScriptedDialogs none;
        if (!Picked(before)) {
            ASSERT_TRUE(PickSource(before));
        }
        const int helpCalls = vcl::Application.LastHelpShown().Calls;
        ASSERT_TRUE(PickSource("Modern Editor"));
        QTest::qWait(200); // a dialog would have come by now
        EXPECT_TRUE(none.Shown().empty());
        // Nor does it ask for help of its own accord: no page, no note of a missing one.
        EXPECT_EQ(vcl::Application.LastHelpShown().Calls, helpCalls);
        EXPECT_EQ(vcl::HelpWindow(), nullptr);
    }
    cvtest::ScriptedDialogs dialogs;
    dialogs.OpenFile(program.string());
    ASSERT_TRUE(Menu({"File", "Open..."}));
    ASSERT_TRUE(WaitFor([&] { return BaseForm->MainCNCFileName() == program.string(); }));
    TypeOnSecondLine("F12345"); // seven characters with the one below
    auto* source = dynamic_cast<TEditorSource*>(BaseForm->theInput);
    ASSERT_NE(source, nullptr);
    vclui::TRichEdit* edit = source->GetEditor()->Control();
    QTest::keyClick(edit, Qt::Key_6);
    ASSERT_EQ(edit->LineText(1), "G0 X0 Y0 Z5F123456");
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "G21 G90 G17\rG0 X0 Y0 Z5\rM30");
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), "G21 G90 G17\rG0 X0 Y0 Z5\rM30");
    cvtest::SaveScreenshot(*form, "editor-files-modern-undone");
    // Nothing is left to save: the next source change asks nothing, and the file is as it was.
    ASSERT_TRUE(PickSource("Editor"));
    EXPECT_EQ(Read(program), text);
}

} // namespace
