/*
 * Hands the program to its reader line by line from a list of editor windows. Slot 0 holds the
 * main program and later slots hold sub-programs; CurrentEditor says which slot is being read. The
 * read position is kept in the window itself, as a character index and a line count, so a caller's
 * place survives while a sub-program runs. GetNextLine advances that position, SetNextLine and
 * Rewind set it, and FollowEdit corrects it when the text changes. Released windows leave an empty
 * slot, so indexes stay valid until Rewind cuts the list back to one.
 */
#include "editors/EditorInput.h"

#include "editors/EditorForm.h"
#include "platform/app/Waits.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/RichEdit.h"

#include <QTextDocument>

TEditorInput::TEditorInput(QWidget* AOwner) : TEditorSource(AOwner) {}

TEditorInput::~TEditorInput() {
    // Dropped first, so that closing the windows below cannot call it while this object is being
    // destroyed.
    if (theEditor) theEditor->OnEditorChange = nullptr;
    ReleaseExpanded();
    for (int32_t i = static_cast<int32_t>(EditorList.size()) - 1; i >= 0; --i)
        ReleaseWindow(i);
}

// Null for a slot that ReleaseWindow has emptied, so callers test the result.
TEditorForm* TEditorInput::Window(int32_t Index) const {
    return static_cast<TEditorForm*>(EditorAt(Index));
}

void TEditorInput::Initialise() {
    TEditorForm* main = CreateEditWindow();
    DockExpanded(main);
}

TEditorForm* TEditorInput::CreateEditWindow() {
    auto* window = new TEditorForm(theOwner);
    // Must be asked before push_back, after which the list is no longer empty.
    const bool first = EditorList.empty();
    EditorList.push_back(window);
    theEditor = window;
    SetUpWindow(window, first);
    // With window as the context object, Qt ends this connection when the window is deleted.
    QObject::connect(window->Control()->document(), &QTextDocument::contentsChange, window,
                     [this, window](int position, int removed, int added) {
                         FollowEdit(window, position, removed, added);
                     });
    window->Frame()->show();
    return window;
}

void TEditorInput::ReleaseWindow(int32_t Index) {
    TEditorForm* window = Window(Index);
    if (!window) return;
    window->Closing(false);
    // The slot and theEditor are cleared before the delete, so neither points at a window being
    // destroyed.
    EditorList[static_cast<size_t>(Index)] = nullptr;
    if (theEditor == window) theEditor = nullptr;
    delete window;
}

void TEditorInput::New() {
    // A modified program is offered for saving first; Cancel, or a save that did not happen, keeps it.
    if (!theEditor || !theEditor->Closing(true)) return;
    theEditor->New();
    theEditor->currentCharIndex = 0;
    theEditor->currentLineNumber = 0;
}

bool TEditorInput::LoadFile(std::string& FileName) {
    // When this gives false, the load is skipped, but the read position still goes back to the
    // start.
    const bool ours = PrepareLoad(FileName);
    const bool loaded = ours && theEditor != nullptr && theEditor->LoadFile(FileName);
    if (theEditor) {
        theEditor->currentCharIndex = 0;
        theEditor->currentLineNumber = 0;
    }
    return loaded;
}

void TEditorInput::Rewind() {
    for (int32_t i = static_cast<int32_t>(EditorList.size()) - 1; i >= 1; --i)
        ReleaseWindow(i);
    // ReleaseWindow leaves null slots behind; they are cut off here so the next sub-program gets
    // slot 1 again.
    if (EditorList.size() > 1) EditorList.resize(1);
    CurrentEditor = 0;
    theEditor = Window(0);
    if (theEditor) {
        theEditor->currentCharIndex = 0;
        theEditor->currentLineNumber = 0;
        theEditor->setCurrentLine(0);
    }
    GotStartLine = false;
}

// Returns the character index the line was read from, -1 at the end of the main program, or -2 for
// a sub-program that is used up or has no window. With "G0" and "M30" in the main window, the
// reads start at 0 and 3, the position ends at 7, past the length of 6, and the third call returns
// -1.
int32_t TEditorInput::GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) {
    InputSource = CurrentEditor;
    Line.clear();
    theEditor = Window(CurrentEditor);
    if (!theEditor) {
        LineNumber = 0;
        return CurrentEditor == 0 ? -1 : -2;
    }
    vclui::TRichEdit* edit = theEditor->Control();
    const int32_t length = edit->TextLength();
    int32_t& position = theEditor->currentCharIndex;
    int32_t& count = theEditor->currentLineNumber;
    const bool main = CurrentEditor == 0;
    if (main && (position == -1 || position > length)) {
        position = -1;
        LineNumber = count;
        return -1;
    }
    ++count;
    if (main && !GotStartLine && edit->SelStart() != 0 && edit->SelLength() == 0) {
        // The program runs from the line the user clicked on.
        const int32_t caretLine = edit->CaretLine();
        if (edit->LineIndex(caretLine) != position) {
            count = caretLine + 1;
            position = edit->LineIndex(caretLine);
        }
    }
    // From here on the caret no longer moves the reading; Rewind allows it again.
    GotStartLine = true;
    LineNumber = count;
    const int32_t start = position;
    if (start == -1) return -2; // an exhausted sub-program window: the core takes it as M99
    const int32_t line = edit->LineFromChar(start);
    const QString text = QString::fromStdString(edit->LineText(line)).mid(start - edit->LineIndex(line));
    Line = text.toStdString();
    position = start + static_cast<int32_t>(text.size()) + 1;
    // A sub-program is marked as used up at once, while the main window's end is found by the test
    // at the next call.
    if (!main && position > length) position = -1;
    return start;
}

void TEditorInput::SetNextLine(int32_t LineIndex) {
    if (LineIndex < 1 || !theEditor) return;
    theEditor->setCurrentLine(LineIndex);
    theEditor->currentLineNumber = LineIndex;
    theEditor->currentCharIndex = theEditor->Control()->LineIndex(LineIndex);
}

void TEditorInput::FollowEdit(TEditorDocument* Window, int Position, int Removed, int Added) {
    int32_t& read = Window->currentCharIndex;
    if (Window->changing || read <= 0 || Position >= read) return;
    // An edit before the read position moves it with the text; one that reaches over it puts it at
    // the start of the line the edit ends in. Either way the next read starts at a line's start.
    vclui::TRichEdit* edit = Window->Control();
    // With the read position at 20, five characters typed at 3 move it to 25; deleting 15 to 25
    // puts it at 15. Both are then taken back to the line's start.
    int32_t moved = Position + Removed <= read ? read + Added - Removed : Position + Added;
    if (moved <= edit->TextLength()) {
        const int32_t line = edit->LineFromChar(moved);
        moved = edit->LineIndex(line);
        Window->currentLineNumber = line;
    }
    read = moved;
}

void TEditorInput::ShowChar(int32_t CharIndex, int32_t InputSource) {
    TEditorForm* window = Window(EditorList.size() == 1 ? 0 : InputSource);
    if (window && CharIndex >= 0) {
        vclui::TRichEdit* edit = window->Control();
        if (!edit->hasFocus()) edit->setFocus();
        const int32_t line = edit->LineFromChar(CharIndex);
        edit->SetSelStart(CharIndex + 100);
        edit->SetSelStart(CharIndex);
        edit->ensureCursorVisible();
        // At least one character is selected, so an empty line is asked for a selection too.
        edit->SetSelLength(
            std::max<int32_t>(1, static_cast<int32_t>(QString::fromStdString(edit->LineText(line)).size())));
    }
    theEditor = Window(CurrentEditor);
}

void TEditorInput::ShowLine(int32_t LineIndex) {
    // The blink waits with the program's events running; a second request meanwhile is not nested.
    if (!theEditor || FBlinking) return;
    FBlinking = true;
    TEditorForm* window = Window(CurrentEditor);
    if (!window) window = static_cast<TEditorForm*>(theEditor);
    vclui::TRichEdit* edit = window->Control();
    const int32_t length = static_cast<int32_t>(QString::fromStdString(edit->LineText(LineIndex)).size());
    auto select = [&] {
        window->setCurrentLine(LineIndex);
        edit->SetSelLength(length);
    };
    select();
    vcl::Delay(250);
    for (int i = 0; i < 2; ++i) {
        edit->SetSelStart(edit->SelStart());
        vcl::Delay(250);
        select();
        vcl::Delay(250);
    }
    window->setFocus();
    FBlinking = false;
}

bool TEditorInput::ShowSubProgram(int32_t) {
    TEditorForm* main = Window(0);
    TEditorForm* window = CreateEditWindow();
    if (main) {
        const QRect m = main->Frame()->geometry();
        // A main window taller than wide gets the new one at its right, otherwise below.
        // QRect::right() is the last column inside, hence the 1 added.
        const QPoint at =
            m.height() > m.width() ? QPoint(m.right() + 1, m.top()) : QPoint(m.left(), m.bottom() + 1);
        window->Frame()->setGeometry(QRect(at, m.size()));
    }
    CurrentEditor = static_cast<int32_t>(EditorList.size()) - 1;
    return true;
}

void TEditorInput::HideSubProgram(int32_t WhichOne) {
    if (EditorList.size() < 2) return;
    ReleaseWindow(WhichOne);
    // The emptied slot stays in the list, and CurrentEditor is not changed here; theEditor simply
    // follows it.
    theEditor = Window(CurrentEditor);
}
