/*
 * Serves the text of a memo line by line as a program and holds it to MDILineLimit lines. MemoText
 * makes a CR LF copy of the memo for each request, the mdi functions work on that copy, and
 * QtPosition turns their positions into document positions before anything is selected or cut. The
 * reader's whole state is currentCharIndex and currentLineNumber, which edits, stops and rewinds
 * set back to 0. Typed characters are checked before they enter the memo, while pastes are cut
 * back afterwards. Initialise fills the menu and the memo; SetBounds then makes the memo visible.
 */
#include "core/MDIInput.h"

#include "core/GeneralUtils.h"
#include "core/Read_Machinedata_file.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/KeyEvents.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>

// ---- Text rules --------------------------------------------------------------------------------

namespace mdi {

namespace {
constexpr std::string_view LineBreak = "\r\n";

// Enter, Tab and everything from the blank upwards except DEL (127) count as text. Other control
// codes, such as 8 for Backspace or 22 for Ctrl+V, do not, which is what lets them through in an
// over-full memo.
bool AddsText(char32_t Key) {
    return Key == 13 || Key == 9 || (Key >= 32 && Key != 127);
}
} // namespace

std::vector<std::string> Lines(std::string_view Text) {
    std::vector<std::string> lines;
    size_t from = 0;
    // The loop stops once from reaches the end, so a closing break opens no further line: "G0\r\n"
    // gives one line, "G0\r\n\r\n" gives two with the second empty, and an empty text gives none.
    while (from < Text.size()) {
        const size_t at = Text.find(LineBreak, from);
        if (at == std::string_view::npos) {
            lines.emplace_back(Text.substr(from));
            break;
        }
        lines.emplace_back(Text.substr(from, at - from));
        from = at + LineBreak.size();
    }
    return lines;
}

int32_t LineCount(std::string_view Text) {
    return static_cast<int32_t>(Lines(Text).size());
}

// LineCount is the count before the key takes effect. With a limit of 100, Enter passes at 99
// lines and is refused at 100; a letter still passes at 100, since it may extend an existing line,
// and is refused at 101.
bool KeyRefused(char32_t Key, int32_t LineCount) {
    if (Key == 13 && LineCount >= MDILineLimit) return true;
    return LineCount > MDILineLimit && AddsText(Key);
}

int32_t LimitCut(std::string_view Text) {
    if (LineCount(Text) <= MDILineLimit) return -1;
    size_t at = 0;
    for (int32_t line = 0; line < MDILineLimit; ++line) {
        at = Text.find(LineBreak, line == 0 ? 0 : at + LineBreak.size());
        if (at == std::string_view::npos) return -1;
    }
    return static_cast<int32_t>(at);
}

TReadStep NextLine(std::string_view Text, int32_t& CharIndex, int32_t& LineCounter) {
    TReadStep step;
    step.LineNumber = ++LineCounter;
    step.Restarted = CharIndex == -1;
    if (step.Restarted) CharIndex = 0;
    // The size is made signed because size - 2 below goes negative for texts shorter than two
    // characters; unsigned, it would wrap to a huge value and the end would be missed.
    const auto size = static_cast<int32_t>(Text.size());
    const std::string_view rest =
        CharIndex >= 0 && CharIndex < size ? Text.substr(static_cast<size_t>(CharIndex)) : std::string_view();
    step.Line = std::string(rest.substr(0, rest.find('\r')));
    if (rest.empty() || CharIndex > size - 2) {
        // The end: the next step starts again at the first line.
        CharIndex = -1;
        // step.LineNumber was taken before this reset, so the end step still reports one more than
        // the lines handed out before it.
        LineCounter = 0;
        step.Answer = -1;
        return step;
    }
    step.Answer = CharIndex;
    // The 2 stands for CR LF. After a last line without a break this points past the end of the
    // text, which the next step sees as an empty rest.
    CharIndex += static_cast<int32_t>(step.Line.size()) + 2;
    return step;
}

int32_t LineContaining(const std::vector<std::string>& Lines, const std::string& Token) {
    for (size_t i = 0; i < Lines.size(); ++i) {
        // The try sits inside the loop so that one unreadable number skips only its own line and
        // the search goes on with the next.
        try {
            if (FindToken(Token, Lines[i])) return static_cast<int32_t>(i);
        } catch (const vcl::EConvertError&) {
            // A number that is not whole ("N1.5") names no line.
        }
    }
    return -1;
}

TSelection LineFrom(std::string_view Text, int32_t CharIndex) {
    const auto size = static_cast<int32_t>(Text.size());
    // A position outside the text is pulled to its nearest end: -1 selects the first line, one
    // past the end gives an empty selection there.
    const int32_t start = std::clamp(CharIndex, 0, size);
    const size_t cr = Text.find('\r', static_cast<size_t>(start));
    const int32_t end = cr == std::string_view::npos ? size : static_cast<int32_t>(cr);
    return {start, end - start};
}

TSelection LineSelection(const std::vector<std::string>& Lines, int32_t LineIndex) {
    // Length -1 tells a missing line from an empty one, whose length is 0. For the lines "G0" and
    // "M3", index 1 gives start 4 and length 2.
    if (LineIndex < 0 || LineIndex >= static_cast<int32_t>(Lines.size())) return {0, -1};
    int32_t start = 0;
    for (int32_t i = 0; i < LineIndex; ++i)
        start += static_cast<int32_t>(Lines[i].size()) + 2;
    return {start, static_cast<int32_t>(Lines[LineIndex].size())};
}

} // namespace mdi

// ---- The memo ----------------------------------------------------------------------------------

namespace {

// The plain-text memo with the key hooks of the source: a typed character may be refused, and the
// key release is reported (to catch the paste keys).
class TMDIMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    std::function<bool(char32_t Key)> OnKeyPress;
    std::function<void(uint16_t Key, vclui::TShiftState Shift)> OnKeyUp;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const char32_t key = vclui::KeyCharOf(*e);
        // A key that types no character comes as 0 and goes straight to the editor, so arrows and
        // the like are not checked. Accepting a refused key keeps it from travelling on to the
        // parent widget.
        if (key != 0 && OnKeyPress && !OnKeyPress(key)) {
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        // The editor handles the release first, and only the final release of a held key is
        // reported. A paste is inserted on the press, so its text is already in the memo by then.
        QPlainTextEdit::keyReleaseEvent(e);
        if (OnKeyUp && !e->isAutoRepeat())
            OnKeyUp(vclui::VirtualKeyOf(*e), vclui::ShiftStateOf(e->modifiers()));
    }
};

// A position of the CR LF text as a position of the memo's document, where a line break is one
// character and the text is counted in UTF-16 units.
int QtPosition(const std::string& Text, int32_t Position) {
    const auto p = static_cast<size_t>(std::clamp<int32_t>(Position, 0, static_cast<int32_t>(Text.size())));
    // Each CR before the position is one character that the document does not have. In "G0\r\nM3"
    // position 4 becomes 3; a two-byte UTF-8 letter shrinks to one unit through the QString
    // conversion.
    const auto breaks = std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(p), '\r');
    return static_cast<int>(QString::fromUtf8(Text.data(), static_cast<qsizetype>(p)).size() - breaks);
}

// The values are the tags EditClick takes. They start at 1 because 0 marks a separator in
// Initialise and MDIPopupPopup.
enum EditTag : int32_t { tagUndo = 1, tagCut, tagCopy, tagPaste, tagDelete, tagSelectAll };

QAction* AddTagged(QMenu& menu, const QString& caption, int32_t tag) {
    QAction* action = menu.addAction(caption);
    action->setData(tag);
    return action;
}

} // namespace

TMDIInput::TMDIInput(QWidget* AOwner) : TBasicInput(AOwner) {
    canSave = false;
    MDIPopup = new QMenu(AOwner);
    auto* memo = new TMDIMemo(AOwner);
    MDIMemo = memo;
    memo->hide();
    // With this policy the memo emits customContextMenuRequested instead of opening the editor's
    // standard menu, so the menu built in Initialise can take its place.
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    // The executing line stays visible while the operator works elsewhere.
    QPalette palette = memo->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    memo->setPalette(palette);
    memo->OnKeyPress = [this](char32_t Key) { return MemoKeyPress(Key); };
    memo->OnKeyUp = [this](uint16_t Key, vclui::TShiftState Shift) { MemoKeyUp(Key, Shift); };
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this] { MemoChanged(); });
    QObject::connect(memo, &QWidget::customContextMenuRequested, memo, [this](const QPoint& at) {
        if (!MDIPopup || !MDIMemo) return;
        // The item states are set before the menu opens, as they depend on the selection and the
        // undo stack of this moment.
        MDIPopupPopup();
        MDIPopup->popup(MDIMemo->mapToGlobal(at));
    });
}

TMDIInput::~TMDIInput() {
    // The owner may have destroyed the memo or the menu already; the QPointers are then null and
    // deleting them does nothing. While the memo lives, its signals and hooks are cut first, since
    // their lambdas hold this object.
    if (MDIMemo) {
        MDIMemo->disconnect();
        static_cast<TMDIMemo*>(MDIMemo.data())->OnKeyPress = nullptr;
        static_cast<TMDIMemo*>(MDIMemo.data())->OnKeyUp = nullptr;
    }
    delete MDIPopup.data();
    delete MDIMemo.data();
}

void TMDIInput::Initialise(const vcl::TStringList& Contents) {
    // A second call rebuilds the menu from empty, but Contents is then added below the lines the
    // memo already has.
    if (MDIPopup) {
        MDIPopup->clear();
        QMenu* mcodes = MDIPopup->addMenu(QStringLiteral("M Codes"));
        QMenu* edit = MDIPopup->addMenu(QStringLiteral("Edit"));
        QAction* clear = MDIPopup->addAction(QStringLiteral("Clear all MDI"));
        QObject::connect(clear, &QAction::triggered, MDIPopup, [this] { ClearMemo(); });

        if (FMachData) {
            // The upper bound is included, so MCodes must have an entry at index Max_M_code.
            for (int32_t m = 0; m <= Max_M_code; ++m) {
                const TMCodeData& code = FMachData->MCodes[m];
                // The number comes from the name after its first letter, not from the index m:
                // "M3" gives 3. The test for an empty name must come first, because substr(1)
                // throws on an empty string.
                int32_t number = 0;
                // A code whose name carries no number cannot be typed into a block.
                if (!code.enabled || code.Name.empty() || !vcl::TryStrToInt(code.Name.substr(1), number))
                    continue;
                QAction* item =
                    AddTagged(*mcodes, QString::fromStdString(code.Name + " - " + code.Description), number);
                QObject::connect(item, &QAction::triggered, MDIPopup, [this, number] { MCodeClick(number); });
            }
        }

        const std::pair<const char*, int32_t> editItems[] = {{"Undo", tagUndo},
                                                             {"", 0},
                                                             {"Cut", tagCut},
                                                             {"Copy", tagCopy},
                                                             {"Paste", tagPaste},
                                                             {"Delete", tagDelete},
                                                             {"", 0},
                                                             {"Select All", tagSelectAll}};
        for (const auto& [caption, tag] : editItems) {
            if (tag == 0) {
                edit->addSeparator()->setData(0);
                continue;
            }
            QAction* item = AddTagged(*edit, QString::fromLatin1(caption), tag);
            QObject::connect(item, &QAction::triggered, MDIPopup, [this, tag = tag] { EditClick(tag); });
        }
    }
    if (MDIMemo)
        for (const std::string& line : Contents)
            MDIMemo->appendPlainText(QString::fromStdString(line));
}

void TMDIInput::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    if (!MDIMemo) return;
    MDIMemo->setGeometry(ALeft, ATop, AWidth, AHeight);
    MDIMemo->show();
}

void TMDIInput::GetContents(vcl::TStringList& Lines) const {
    Lines.Clear();
    for (std::string& line : mdi::Lines(MemoText()))
        Lines.Add(std::move(line));
}

std::string TMDIInput::MemoText() const {
    if (!MDIMemo) return {};
    // The document reports a break as a single LF, while the mdi functions look for CR LF.
    // Positions in the result count UTF-8 bytes.
    return MDIMemo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
}

// ---- Memo and menu handlers ----------------------------------------------------------------------

void TMDIInput::MemoChanged() {
    if (mdi::LineCount(MemoText()) <= MDILineLimit) Message("");
    // The old position may lie in the middle of a changed line, so reading starts over at the top.
    // The value is 0 and not -1, so the next step does not count as a restart and leaves the
    // selection alone.
    currentCharIndex = 0;
    currentLineNumber = 0;
}

bool TMDIInput::MemoKeyPress(char32_t Key) {
    if (!mdi::KeyRefused(Key, mdi::LineCount(MemoText()))) return true;
    Message(MDILineLimitMessage);
    return false;
}

void TMDIInput::MemoKeyUp(uint16_t Key, vclui::TShiftState Shift) {
    if ((Key == 'V' && (Shift & vclui::ssCtrl)) || (Key == vclui::VK_INSERT && (Shift & vclui::ssShift)))
        LimitPaste();
}

void TMDIInput::LimitPaste() {
    if (!MDIMemo) return;
    const std::string text = MemoText();
    const int32_t cut = mdi::LimitCut(text);
    if (cut < 0) return;
    QTextCursor cursor(MDIMemo->document());
    // The cut is a position in the CR LF text and must be converted; with 99 breaks before it, the
    // document position is at least 99 lower.
    cursor.setPosition(QtPosition(text, cut));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TMDIInput::EditClick(int32_t Tag) {
    if (!MDIMemo) return;
    switch (Tag) {
    case tagUndo:
        MDIMemo->undo();
        break;
    case tagCut:
        MDIMemo->cut();
        break;
    case tagCopy:
        MDIMemo->copy();
        break;
    case tagPaste:
        MDIMemo->paste();
        // A paste from the menu produces no key release, so MemoKeyUp would not trim it.
        LimitPaste();
        break;
    case tagDelete:
        // textCursor returns a copy, but the copy edits the shared document, so the memo's text
        // does change.
        MDIMemo->textCursor().removeSelectedText();
        break;
    case tagSelectAll:
        MDIMemo->selectAll();
        break;
    default:
        break;
    }
    MDIMemo->setFocus();
}

void TMDIInput::MCodeClick(int32_t Tag) {
    if (MDIMemo) MDIMemo->insertPlainText(QStringLiteral("M%1").arg(Tag));
}

void TMDIInput::MDIPopupPopup() {
    if (!MDIPopup || !MDIMemo) return;
    const QTextCursor cursor = MDIMemo->textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    // toPlainText counts a break as one character, just as the cursor positions do. MemoText would
    // count two, and Select All would stay enabled with everything selected.
    const int whole = static_cast<int>(MDIMemo->toPlainText().size());
    for (QAction* top : MDIPopup->actions()) {
        // The submenu is found by its caption, which must stay the same as the one given in
        // Initialise. Paste has no case below and so keeps its state.
        if (!top->menu() || top->text() != QStringLiteral("Edit")) continue;
        for (QAction* item : top->menu()->actions()) {
            switch (item->data().toInt()) {
            case tagUndo:
                item->setEnabled(MDIMemo->document()->isUndoAvailable());
                break;
            case tagCut:
            case tagCopy:
            case tagDelete:
                item->setEnabled(selected > 0);
                break;
            case tagSelectAll:
                item->setEnabled(selected < whole);
                break;
            default:
                break;
            }
        }
    }
}

void TMDIInput::ClearMemo() {
    // clear also drops the undo history, so Undo cannot bring the lines back. The counters are set
    // here as well, so they are right even when the memo is gone.
    if (MDIMemo) MDIMemo->clear();
    currentCharIndex = 0;
    currentLineNumber = 0;
}

// ---- Program source ----------------------------------------------------------------------------

void TMDIInput::SetCycleState(TCycleState State) {
    TBasicInput::SetCycleState(State);
    if (State == csStopped) {
        if (mdi::LineCount(MemoText()) <= MDILineLimit) Message("");
        currentLineNumber = 0;
        currentCharIndex = 0;
        // Moving the caret does not change the text, so this does not set off MemoChanged.
        SelectStart();
    } else if (State == csRewind) {
        Rewind();
    }
}

void TMDIInput::New() {
    ClearMemo();
}

// Refuses every file and leaves FileName as it was; lines come in through Initialise or the memo
// itself.
bool TMDIInput::LoadFile(std::string& FileName) {
    (void)FileName;
    return false;
}

void TMDIInput::Save() {}

void TMDIInput::Rewind() {
    SelectStart();
    currentCharIndex = 0;
    currentLineNumber = 0;
}

int32_t TMDIInput::GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) {
    mdi::TReadStep step = mdi::NextLine(MemoText(), currentCharIndex, currentLineNumber);
    // After an end the caret returns to the top only when the next line is asked for, so the last
    // line shown stays selected until then.
    if (step.Restarted) SelectStart();
    Line = std::move(step.Line);
    LineNumber = step.LineNumber;
    InputSource = 0;
    return step.Answer;
}

int32_t TMDIInput::GetLineContaining(const std::string& Text) {
    return mdi::LineContaining(mdi::Lines(MemoText()), Text);
}

std::string TMDIInput::GetLineNumber(int32_t Number) {
    const std::vector<std::string> lines = mdi::Lines(MemoText());
    if (Number < 0 || Number >= static_cast<int32_t>(lines.size())) return {};
    return lines[static_cast<size_t>(Number)];
}

TInputPos TMDIInput::GetInputPos() {
    return csBegin;
}

void TMDIInput::ShowChar(int32_t CharIndex, int32_t InputSource) {
    (void)InputSource;
    const mdi::TSelection line = mdi::LineFrom(MemoText(), CharIndex);
    Select(line.Start, line.Length);
}

void TMDIInput::ShowLine(int32_t LineIndex) {
    if (!MDIMemo) return;
    // The memo takes the focus even when LineIndex names no line; the selection then stays as it
    // is.
    MDIMemo->setFocus();
    const mdi::TSelection line = mdi::LineSelection(mdi::Lines(MemoText()), LineIndex);
    if (line.Length >= 0) Select(line.Start, line.Length);
}

void TMDIInput::ShowInput(bool Show) {
    (void)Show;
}
void TMDIInput::ShowExpanded(const std::string& Text) {
    (void)Text;
}
void TMDIInput::HideExpanded() {}
bool TMDIInput::ShowSubProgram(int32_t InputSource) {
    (void)InputSource;
    return false;
}
void TMDIInput::HideSubProgram(int32_t WhichOne) {
    (void)WhichOne;
}
void TMDIInput::DecrementInput() {}
void TMDIInput::ResetSubProg(int32_t InputSource) {
    (void)InputSource;
}

// ---- Helpers -----------------------------------------------------------------------------------

void TMDIInput::Message(const std::string& Text) {
    if (FShowMessage) FShowMessage(this, Text);
}

void TMDIInput::Select(int32_t Start, int32_t Length) {
    if (!MDIMemo) return;
    const std::string text = MemoText();
    QTextCursor cursor(MDIMemo->document());
    cursor.setPosition(QtPosition(text, Start));
    // Both ends are converted separately, because breaks or multi-byte letters between them change
    // the length too. The anchor stays at Start and the caret ends up behind the last selected
    // character.
    cursor.setPosition(QtPosition(text, Start + Length), QTextCursor::KeepAnchor);
    MDIMemo->setTextCursor(cursor);
}

void TMDIInput::SelectStart() {
    Select(0, 0);
}
