// The commands of the editor windows: colour formatting, highlighting and value alteration, the bulk
// line edits, the syntax check, the menus, find, go to line, printing and the keyboard help.
#include "editors/EditorDocument.h"

#include "core/NetUtils.h"
#include "editors/MillWizUnit.h"
#include "interpreter/NCLineParser.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/ui/ChildWindows.h"
#include "platform/ui/Colors.h"
#include "platform/ui/FindDialog.h"
#include "platform/ui/Printers.h"
#include "platform/ui/RichEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>

namespace {

// The hourglass for the length of a command.
class TWaitCursor {
public:
    // Qt stacks override cursors, so each one set needs exactly one restore. The destructor gives
    // it on every way out of a block, and copying is barred because a copy would restore twice.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Serves for searching: CheckForTokens uses positions found in this copy on the original text, so
// the change of case must leave byte offsets alone.
std::string Upper(std::string Text) {
    return ChangeLineCase(Text, true);
}

// One kind of value alteration: the word's letter, the help number of its dialog and the captions
// of the dialog's two groups.
struct TAlterEntry {
    char Letter;
    int32_t HelpContext;
    const char* Group1;
    const char* Group2;
};

// The order is fixed by the menu tags: tag 1 is entry 0 (F) and tag 5 is entry 4 (Z). The captions
// in CreateEditorMenus follow the same order.
const TAlterEntry AlterEntries[] = {
    {'F', 240, "Alter all feed rates by %", "Alter feed rates at \xC3\x9F"},
    {'S', 250, "Alter all spindle speeds by %", "Alter spindle speeds at \xC3\x9F"},
    {'X', 260, "Alter all X values by %", "Alter X values at \xC3\x9F"},
    {'Y', 270, "Alter all Y values by %", "Alter Y values at \xC3\x9F"},
    {'Z', 280, "Alter all Z values by %", "Alter Z values at \xC3\x9F"},
};

TFontStyles Bold() {
    TFontStyles style;
    style[fsBold] = true;
    return style;
}

} // namespace

void SetHelpContext(QObject* Item, int32_t Context) {
    Item->setProperty("HelpContext", Context);
}

// An item without the property gives 0, since an invalid QVariant converts to 0. MenuHelp takes 0
// as "no help of its own".
int32_t HelpContextOf(const QObject* Item) {
    return Item->property("HelpContext").toInt();
}

// ---- Colour formatting -----------------------------------------------------------------------------------

void TEditorDocument::all_to_normal() {
    FControl->ClearRangeFormats();
}

// Fills SCharDataList and Letters in step, entry for entry. Both are cleared first, so the method
// can be called again after the colours change.
void TEditorDocument::GetSCharDataList(std::vector<std::string>& Letters) {
    Letters.clear();
    SCharDataList.clear();
    const TCharData& data = FormatData.CharData;
    for (int i = 1; i <= 12; ++i) {
        // Black on white without a style is how plain text looks, so such a letter needs no pass
        // over the lines.
        if (data.colours[i] == 0 && data.backcolours[i] == 16777215 && data.Styles[i].none()) continue;
        TSingleCharData entry;
        entry.TokenNumb = i;
        entry.Colours = data.colours[i];
        entry.BackColours = data.backcolours[i];
        entry.Styles = data.Styles[i];
        SCharDataList.push_back(entry);
        Letters.emplace_back(TokenLetters[static_cast<size_t>(i)]);
    }
}

bool TEditorDocument::Format(bool) {
    if (!ColoursText()) return true;
    // Colouring is not an edit of the program: the modified flag is saved here and put back at the
    // end.
    const bool modified = FControl->Modified();
    FControl->setUpdatesEnabled(false);
    int32_t caret = 0;
    if (FormatData.allow_formatting) {
        FormattingInProgress = true;
        TWaitCursor wait;
        std::vector<std::string> letters;
        GetSCharDataList(letters);
        // While changing is set, edits are taken as the editor's own; TEditorInput::FollowEdit,
        // for one, then leaves the read position alone.
        changing = true;
        {
            // The colours are read afresh from the format file for each run, so the file wins over
            // colours held in memory.
            TFormatIni format(FFormatFile);
            FormatData.ReadColours(format.Ini());
        }
        // Built again from the colours just read, because FormatLine works from SCharDataList and
        // not from FormatData.
        GetSCharDataList(letters);
        caret = FControl->SelStart();
        if (FControl->TextLength() > 0) SetStatusText("Press ESC, to stop colour formatting.");
        if (!letters.empty()) {
            const int32_t count = FControl->LineCount();
            for (int32_t i = 0; i < count; ++i) {
                const std::string text = FControl->LineText(i);
                const bool any = std::any_of(letters.begin(), letters.end(), [&](const std::string& l) {
                    return text.find(l) != std::string::npos;
                });
                if (any) FormatLine(i);
                if (vcl::EscapeDown()) {
                    // Lines coloured so far keep their colours, and the caret goes to the start of
                    // the text instead of its old place.
                    caret = 0;
                    break;
                }
            }
        }
        changing = false;
        FormattingInProgress = false;
    }
    FControl->SetSelStart(caret);
    FControl->SetModified(modified);
    // Painting is turned on again last, after the caret and the flag are back, so the steps in
    // between are not drawn.
    FControl->setUpdatesEnabled(true);
    return true;
}

// Runs one pass per listed letter, in index order. The brackets are 11 and 12, so their whole-line
// colour is applied after the colours of single words.
void TEditorDocument::FormatLine(int32_t Line) {
    for (const TSingleCharData& entry : SCharDataList)
        CheckForTokens(Line, TokenLetters[static_cast<size_t>(entry.TokenNumb)][0], entry.Colours,
                       entry.BackColours, entry.Styles, moNone, 0, 0);
}

void TEditorDocument::ColourRange(int32_t Start, int32_t Length, int32_t Colour, TFontStyles Style) {
    if (ColoursText()) FControl->SetRangeFormat(Start, Length, Colour, Style);
}

// Works through a cursor of its own, leaving the choice of range independent of the user's
// selection. Start and Length are document positions, not bytes; insertText replaces what the
// cursor has selected and can be undone.
void TEditorDocument::ReplaceRange(int32_t Start, int32_t Length, const std::string& Text) {
    QTextCursor cursor(FControl->document());
    cursor.setPosition(Start);
    cursor.setPosition(Start + Length, QTextCursor::KeepAnchor);
    cursor.insertText(QString::fromStdString(Text));
}

// The result and Change answer two questions: true stops the whole run, while Change says whether
// this one word is altered. No therefore gives false with Change false, and the run goes on to the
// next word.
bool TEditorDocument::Confirm(bool& Change) {
    Change = true;
    if (!Confirm_changes) return false;
    switch (vcl::MessageDlg("Change this entry", vcl::mtConfirmation,
                            {vcl::mbYes, vcl::mbNo, vcl::mbCancel, vcl::mbAll})) {
    case vcl::mrYes:
        return false;
    case vcl::mrAll:
        // All switches the question off for the rest of the run; RunAlteration sets it again from
        // the next request.
        Confirm_changes = false;
        return false;
    case vcl::mrNo:
        Change = false;
        return false;
    // Cancel comes here, as does any other answer: nothing is altered and the run ends.
    default:
        Change = false;
        return true;
    }
}

// Walks through the words of one line that begin with Letter and colours them, or alters their
// values when Mode is not moNone. Returns true only if the user cancelled. Two kinds of position
// are in play: pos and size count bytes in the string, while start and length count characters in
// the control, and CharCount converts between them.
bool TEditorDocument::CheckForTokens(int32_t Line, char Letter, int32_t Colour, int32_t, TFontStyles Style,
                                     Tmodifiers Mode, double Reference, double Amount) {
    std::string text = FControl->LineText(Line);
    const int32_t lineStart = FControl->LineIndex(Line);
    // No such line in the control.
    if (lineStart < 0) return false;
    std::string copy = Upper(text);
    size_t from = 0;
    while (true) {
        const size_t pos = copy.find(Letter, from);
        if (pos == std::string::npos) return false;
        // A bracket anywhere colours the line from its start to its end, so the first one found
        // settles the line and no value is ever altered.
        if (Letter == '(' || Letter == '[') {
            FControl->SetSelStart(lineStart);
            FControl->SetSelLength(CharCount(text, text.size()));
            ColourRange(lineStart, CharCount(text, text.size()), Colour, Style);
            return false;
        }
        // A comment line has no words to colour or alter.
        if (IsCommentLine(text)) return false;
        // Moved on before any of the continue statements below, otherwise a skipped word would be
        // found again without end.
        from = pos + 1;
        // The size includes the letter itself, as the later substr with size - 1 shows: for "F200"
        // it is 4.
        const auto size = static_cast<size_t>(GetNumberSize(text, pos, FormatData.padding));
        const int32_t start = lineStart + CharCount(text, pos);
        const int32_t length = CharCount(text, pos + size) - CharCount(text, pos);
        // The selection also shows the user which word the question in Confirm is about.
        FControl->SetSelStart(start);
        FControl->SetSelLength(length);
        if (Mode == moNone) {
            ColourRange(start, length, Colour, Style);
            continue;
        }
        // Words inside an inline comment are part of the comment, never values.
        const size_t comment = text.find('(');
        if (comment != std::string::npos && pos > comment) continue;
        double value = 0;
        if (!ReadTokenValue(text.substr(pos + 1, size - 1), value)) continue; // no number: left as it is
        bool applies = Mode == moPercentage;
        if (Mode == moabove) applies = value > Reference;
        // Both comparisons are strict, so a value equal to Reference is reached by moAt alone.
        if (Mode == mobelow) applies = value < Reference;
        if (Mode == moAt) applies = value == Reference;
        if (!applies) continue;
        bool change = false;
        if (Confirm(change)) return true;
        if (!change) continue;
        // F200 with a percentage of 50 gives 100; with a shift of -20 it gives 180.
        const double result = Mode == moPercentage ? Amount / 100.0 * value : value + Amount;
        // The letter comes from the text and not from the upper-case copy, so a small f stays
        // small.
        const std::string word = std::string(1, text[pos]) + WriteTokenValue(result);
        ReplaceRange(start, length, word);
        ColourRange(start, CharCount(word, word.size()), Colour, Style);
        FControl->SetSelStart(start);
        FControl->SetSelLength(CharCount(word, word.size()));
        // The control already holds the new word. The local text has to follow, since the offsets
        // of later words on this line are worked out from it.
        text.replace(pos, size, word);
        copy = Upper(text);
        // Continues behind the new word, so one pass does not alter the same word twice.
        from = pos + word.size();
    }
}

void TEditorDocument::Hilite(int32_t Letter) {
    // Index 0 of TokenLetters is an empty string and there is no entry after 12.
    if (Letter < 1 || Letter > 12) return;
    const bool modified = FControl->Modified();
    const int32_t caret = FControl->SelStart();
    // Uses the same token search as the formatting, with moNone, so words are coloured red and
    // bold but no text changes. That is why the modified flag can be put back afterwards.
    changing = true;
    for (int32_t i = 0; i < FControl->LineCount(); ++i)
        CheckForTokens(i, TokenLetters[static_cast<size_t>(Letter)][0], vclui::clRed, vclui::clWhite, Bold(),
                       moNone, 0, 0);
    changing = false;
    FControl->SetSelStart(caret);
    FControl->SetModified(modified);
    // The menu entry that removes the highlighting is of use from now on; ShowNormal1Click
    // disables it again.
    if (ShowNormal1 != nullptr) ShowNormal1->setEnabled(true);
}

void TEditorDocument::ShowNormal1Click() {
    UpdateFormat1Click();
    if (ShowNormal1 != nullptr) ShowNormal1->setEnabled(false);
}

// Clears all range formats before colouring, because Format only adds colours and would leave old
// highlighting on words it does not touch. The caret is kept here since Format moves it to 0 when
// formatting is switched off or stopped with ESC.
void TEditorDocument::UpdateFormat1Click() {
    const int32_t caret = FControl->SelStart();
    all_to_normal();
    Format(true);
    FControl->SetSelStart(caret);
}

// ---- Value alteration -------------------------------------------------------------------------------

void TEditorDocument::AlterFeedRates1Click(int32_t Tag) {
    if (Tag < 1 || Tag > 5) return;
    const TAlterEntry& entry = AlterEntries[Tag - 1];
    TGlobal_changer dialog(this, entry.HelpContext, entry.Group1, entry.Group2);
    TAlterRequest request;
    // Cancel leaves before anything is touched.
    if (!dialog.Execute(request)) return;
    RunAlteration(Tag, request);
}

// Applies one request to the chosen lines. The tag is tested here again because this method can be
// called without the dialog.
void TEditorDocument::RunAlteration(int32_t Tag, const TAlterRequest& Request) {
    if (Tag < 1 || Tag > 5) return;
    const char letter = AlterEntries[Tag - 1].Letter;
    changing = true;
    Confirm_changes = Request.Confirm;
    const int32_t caret = FControl->SelStart();
    int32_t first = 0, last = 0;
    // The range is fixed before the loop, since CheckForTokens moves the selection as it goes.
    // Without a selection it runs from the caret's line to the last line.
    getselection(first, last);
    QTextCursor block(FControl->document());
    // Edit blocks belong to the document, so the replacements made through other cursors fall into
    // this one and are undone in one step. No return may come between begin and end.
    block.beginEditBlock();
    bool cancelled = false;
    for (int32_t i = first; i <= last && !cancelled; ++i) {
        // 100 percent would change no value, so the pass is skipped, along with its questions.
        if (Request.Percentage != 100)
            cancelled = CheckForTokens(i, letter, vclui::clRed, vclui::clWhite, Bold(), moPercentage, 0,
                                       Request.Percentage);
        // A shift of 0 is skipped in the same way. The shift runs after the percentage and
        // compares scaled values: with 50 percent, F200 meets Reference as 100.
        if (Request.Shift != 0) {
            if (!cancelled && Request.Above)
                cancelled = CheckForTokens(i, letter, vclui::clRed, vclui::clWhite, Bold(), moabove,
                                           Request.Reference, Request.Shift);
            if (!cancelled && Request.Below)
                cancelled = CheckForTokens(i, letter, vclui::clRed, vclui::clWhite, Bold(), mobelow,
                                           Request.Reference, Request.Shift);
            if (!cancelled && Request.At)
                cancelled = CheckForTokens(i, letter, vclui::clRed, vclui::clWhite, Bold(), moAt,
                                           Request.Reference, Request.Shift);
        }
    }
    block.endEditBlock();
    // Shorter numbers can leave the text shorter than the old caret position. The modified flag is
    // not put back, as the program really has changed.
    FControl->SetSelStart(std::min(caret, FControl->TextLength()));
    changing = false;
}

// Turns the selection into a range of whole lines, both ends included. With nothing selected the
// range goes from the caret's line to the end, unlike GetSel, which then takes the whole text.
void TEditorDocument::getselection(int32_t& First, int32_t& Last) {
    const int32_t start = FControl->SelStart();
    First = FindEditLine(start, false);
    if (FControl->SelLength() == 0)
        Last = FControl->LineCount() - 1;
    else
        Last = std::max(First, FindEditLine(start + FControl->SelLength(), true));
}

int32_t TEditorDocument::FindEditLine(int32_t Position, bool AtEnd) {
    int32_t begin = 0;
    const int32_t count = FControl->LineCount();
    for (int32_t i = 0; i < count; ++i) {
        // The 1 added is the line break.
        const int32_t end = begin + CharCount(FControl->LineText(i), FControl->LineText(i).size()) + 1;
        if (AtEnd && Position == begin && i > 0) return i - 1;
        if (Position < end) return i;
        begin = end;
    }
    // A position past the end belongs to the last line; the result is never below 0.
    return std::max(0, count - 1);
}

// ---- Bulk line edits -----------------------------------------------------------------------------------

void TEditorDocument::GetSel(std::vector<std::string>& Lines) {
    // Takes out the lines for a bulk edit and remembers their range in FSelFirst and FSelLast for
    // MyInsert. The text must not be edited between the two calls, or the range would point at
    // other lines.
    if (FControl->SelLength() == 0) {
        FSelFirst = 0;
        FSelLast = FControl->LineCount() - 1;
    } else {
        getselection(FSelFirst, FSelLast);
    }
    Lines.clear();
    for (int32_t i = FSelFirst; i <= FSelLast; ++i)
        Lines.push_back(FControl->LineText(i));
}

void TEditorDocument::MyInsert(const std::vector<std::string>& Lines) {
    // An empty range means the lines are already put back: the last statement sets it so, and each
    // MyInsert needs a new GetSel before it.
    if (FSelLast < FSelFirst) return;
    std::string text;
    for (size_t i = 0; i < Lines.size(); ++i) {
        // Breaks go between the lines only. The replaced range stops before the last line's own
        // break, which stays in the text.
        if (i > 0) text += '\n';
        text += Lines[i];
    }
    const int32_t start = FControl->LineIndex(FSelFirst);
    const int32_t end = FControl->LineIndex(FSelLast) +
                        CharCount(FControl->LineText(FSelLast), FControl->LineText(FSelLast).size());
    // Every line taken is put back whole, in one undo step.
    ReplaceRange(start, end - start, text);
    FControl->SetSelStart(start);
    FSelLast = FSelFirst - 1;
}

// Tag 0 changes to upper case, any other tag to lower case. The lines are recoloured after the
// edit and the caret ends at the start of the text.
void TEditorDocument::ChangeCase(int32_t Tag) {
    std::vector<std::string> lines;
    GetSel(lines);
    for (std::string& l : lines)
        l = ChangeLineCase(l, Tag == 0);
    MyInsert(lines);
    UpdateFormat1Click();
    FControl->SetSelStart(0);
}

void TEditorDocument::AddPadding1Click(int32_t Tag) {
    const int32_t caret = FControl->SelStart();
    // Tag 0 adds padding, any other tag removes it.
    TGet_token_form dialog(this, "Enter Padding Token(s) below", Tag == 0 ? 230 : 340);
    dialog.Token->setText(QString::fromStdString(FormatData.padding_store));
    if (!dialog.Execute()) return;
    const std::string pad = dialog.Token->text().toStdString();
    // padding is what the token search and the numbering work with; padding_store is what the
    // dialog offers next time and what the format file keeps.
    FormatData.padding = FormatData.padding_store = pad;
    SetStatusText(Tag == 0 ? "Press ESC, to stop line padding addition"
                           : "Press ESC, to stop line padding removale");
    std::vector<std::string> lines;
    GetSel(lines);
    for (std::string& l : lines) {
        // ESC stops the editing but not the writing back: lines already done stay changed, and the
        // rest return as they were.
        if (vcl::EscapeDown()) break;
        l = Tag == 0 ? AddLinePadding(l, pad) : RemoveLinePadding(l, pad);
    }
    MyInsert(lines);
    // After a removal no padding is in force, while padding_store still remembers the token.
    if (Tag != 0) FormatData.padding.clear();
    FControl->SetSelStart(std::min(caret, FControl->TextLength()));
    UpdateFormat1Click();
}

void TEditorDocument::AppendLineEndToken1Click() {
    TGet_token_form dialog(this, "Enter Line End Token(s) below", 290);
    dialog.Token->setText(QString::fromStdString(FormatData.LineEnd_Store));
    if (dialog.Execute()) {
        // Cancel changes nothing, not even the remembered token.
        FormatData.LineEnd_Store = dialog.Token->text().toStdString();
        SetStatusText("Press ESC, to stop appending line end token.");
        RealAddEndToLine(FormatData.LineEnd_Store);
        // MyInsert puts back bare text, so the colouring is run again.
        UpdateFormat1Click();
    }
    FControl->SetSelStart(0);
}

// Does the edit without a dialog. ESC leaves the remaining lines without the token, and the lines
// done before it keep theirs.
void TEditorDocument::RealAddEndToLine(const std::string& Token) {
    TWaitCursor wait;
    std::vector<std::string> lines;
    GetSel(lines);
    for (std::string& l : lines) {
        if (vcl::EscapeDown()) break;
        l = AppendLineEnd(l, Token);
    }
    MyInsert(lines);
}

void TEditorDocument::RemoveLineEndToken1Click() {
    TWaitCursor wait;
    TGet_token_form dialog(this, "Enter Line End Token(s) below", 330);
    dialog.Token->setText(QString::fromStdString(FormatData.LineEnd_Store));
    if (dialog.Execute()) {
        // Used for this run alone; unlike the append command, removal does not change the
        // remembered token.
        const std::string token = dialog.Token->text().toStdString();
        std::vector<std::string> lines;
        GetSel(lines);
        SetStatusText("Press ESC, to stop line end token removal.");
        for (std::string& l : lines) {
            if (vcl::EscapeDown()) break;
            l = RemoveLineEnd(l, token);
        }
        MyInsert(lines);
        UpdateFormat1Click();
    }
    FControl->SetSelStart(0);
}

void TEditorDocument::LineNumbering1Click() {
    TLine_numbering dialog(this);
    dialog.NumberToken->setText(QString::fromStdString(FormatData.numberS_store));
    dialog.StartNumber->setValue(FormatData.numberstart);
    dialog.Increment->setValue(FormatData.numberInc);
    dialog.MinLength->setValue(FormatData.NumberSize);
    // Cancel or an empty token leaves both the text and the remembered settings alone.
    if (!dialog.Execute() || dialog.NumberToken->text().isEmpty()) return;
    FormatData.numberS_store = dialog.NumberToken->text().toStdString();
    FormatData.numberstart = dialog.StartNumber->value();
    FormatData.numberInc = dialog.Increment->value();
    FormatData.NumberSize = dialog.MinLength->value();
    // Removal is passed on for this run but not remembered, unlike the other four values.
    RealLineNumbering(FormatData.numberS_store, FormatData.numberstart, dialog.RemoveNumbering->isChecked(),
                      FormatData.NumberSize, FormatData.numberInc);
    UpdateFormat1Click();
}

// Passes the lines from GetSel through NumberLines and writes the result back in one undo step.
// The caret is limited to the new length, since the text may have become shorter.
void TEditorDocument::RealLineNumbering(const std::string& Token, int32_t Start, bool Remove, int32_t Width,
                                        int32_t Increment) {
    const int32_t caret = FControl->SelStart();
    std::vector<std::string> lines;
    GetSel(lines);
    MyInsert(NumberLines(lines, Token, Start, Remove, Width, Increment, FormatData.padding));
    FControl->SetSelStart(std::min(caret, FControl->TextLength()));
}

void TEditorDocument::CaretToLine(int32_t Line) {
    const int32_t index = FControl->LineIndex(std::clamp(Line, 0, std::max(0, FControl->LineCount() - 1)));
    FControl->SetSelStart(std::max(0, index));
    FControl->ensureCursorVisible();
}

// ---- Syntax check ------------------------------------------------------------------------------------

void TEditorDocument::CheckSyntax1Click() {
    CNCLineParser parser;
    // The parser's own message box is off because FM_ParserErrorEvent shows one with a choice to
    // stop.
    parser.SetShowErrorDialogueBox(false);
    parser.SetOnErrorEvent(
        [this](void* Sender, int32_t LineNumber, const std::string& Detail, const std::string& Message) {
            FM_ParserErrorEvent(Sender, LineNumber, Detail, Message);
        });
    TCNC_Groups ops;
    int32_t first = 0, last = 0;
    getselection(first, last);
    if (FControl->SelLength() == 0) last = FControl->LineCount() - 1;
    int32_t failures = 0, lastChecked = 0;
    {
        TWaitCursor wait;
        FormattingInProgress = true;
        SetStatusText("Press ESC, to stop syntax check.");
        line = 0;
        // line is a member because FM_ParserErrorEvent changes it while the parser is still
        // working: to the next line on OK, or to -100 on Cancel, which ends the loop.
        while (line <= last && line >= 0) {
            // FCheckLine keeps the number of the line being parsed, as line itself may already
            // have moved on when a second report comes.
            lastChecked = FCheckLine = line;
            FReported = false;
            const bool ok = parser.ParseLineContents(FControl->LineText(line), ops);
            if (vcl::EscapeDown()) break;
            // Every line moves the check on once, however many reports it gave.
            if (FReported) {
                ++failures;
            } else if (ok) {
                ++line;
                // The caret runs along with the check, which shows how far it has come.
                CaretToLine(line);
            } else {
                ++failures;
                // The parser refused the line without a report, so no handler moved the check on
                // and it is done here.
                ++line;
            }
        }
    }
    if (line < -49 || failures > 0) {
        SetStatusText("CNC syntax checked, error(s) found.");
        CaretToLine(lastChecked);
    } else {
        SetStatusText("CNC syntax checked, no errors found.");
        CaretToLine(0);
    }
    FormattingInProgress = false;
}

void TEditorDocument::FM_ParserErrorEvent(void*, int32_t, const std::string& Detail,
                                          const std::string& Message) {
    // Called by the parser from within ParseLineContents, possibly several times for one line.
    // After Cancel, line is -100 and further reports on the same line are passed over without a
    // message.
    if (line < 0) return; // the check is already stopping
    const bool first = !FReported;
    FReported = true;
    CaretToLine(FCheckLine);
    // The faulty line is selected before the message opens, so the user sees what it refers to.
    FControl->SetSelLength(CharCount(FControl->LineText(FCheckLine), FControl->LineText(FCheckLine).size()));
    const std::string text =
        Message + "\r" + Detail + "\r\rPress OK to continue checking\rPress Cancel to stop checking";
    if (vcl::MessageDlg(text, vcl::mtError, vcl::mbOKCancel) != vcl::mrOk)
        line = -100;
    else if (first)
        line = FCheckLine + 1;
}

// ---- Menus ---------------------------------------------------------------------------------------------

void TEditorDocument::CreateEditorMenus() {
    EditorMenu = new QMenu("E&ditor", this);
    EditorMenu->setObjectName("EditorMenu");
    vclui::SetMenuGroup(EditorMenu, 2);
    SetHelpContext(EditorMenu, 1020);
    // Adds an entry with its name, help number and handler. A help number of 0 is not stored, so
    // F1 falls back to the menu's own help.
    auto add = [this](QMenu* menu, const char* name, const char* caption, int32_t help, auto handler) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(name);
        if (help != 0) SetHelpContext(item, help);
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    HiLightMenu = EditorMenu->addMenu("&Hi Light");
    HiLightMenu->setObjectName("HiLight1");
    vclui::SetMenuGroup(HiLightMenu, 5);
    SetHelpContext(HiLightMenu, 2010);
    for (int letter = 1; letter <= 12; ++letter) {
        QAction* item = HiLightMenu->addAction(QString("&") + TokenLetters[static_cast<size_t>(letter)]);
        // letter is captured by value; a reference would outlive the loop variable.
        connect(item, &QAction::triggered, this, [this, letter] { Hilite(letter); });
    }
    ShowNormal1 = add(EditorMenu, "ShowNormal1", "Show &Normal", 0, [this] { ShowNormal1Click(); });
    // Nothing is highlighted yet; Hilite enables the entry.
    ShowNormal1->setEnabled(false);
    EditorMenu->addSeparator();

    EditMenu = EditorMenu->addMenu("&Edit");
    EditMenu->setObjectName("Edit1");
    vclui::SetMenuGroup(EditMenu, 5);
    SetHelpContext(EditMenu, 1030);
    // The entries are enabled or disabled each time the menu opens, so no other code has to track
    // the selection or clipboard.
    connect(EditMenu, &QMenu::aboutToShow, this, [this] { Edit1Click(); });
    Undo1 = add(EditMenu, "Undo1", "&Undo", 0, [this] { FControl->undo(); });
    Redo1 = add(EditMenu, "Redo1", "&Redo", 0, [] {});
    Redo1->setEnabled(false);
    EditMenu->addSeparator();
    Cut1 = add(EditMenu, "Cut1", "Cu&t", 0, [this] { FControl->cut(); });
    Copy1 = add(EditMenu, "Copy1", "&Copy", 0, [this] { FControl->copy(); });
    Paste1 = add(EditMenu, "Paste1", "&Paste", 0, [this] {
        FControl->paste();
        FControl->setFocus();
    });
    SelectAll1 = add(EditMenu, "selectAll1", "Select &All", 0, [this] { FControl->selectAll(); });

    SearchMenu = EditorMenu->addMenu("&Search");
    SearchMenu->setObjectName("Search1");
    vclui::SetMenuGroup(SearchMenu, 5);
    SetHelpContext(SearchMenu, 1040);
    add(SearchMenu, "Searchfor1", "&Find...", 2020, [this] { Searchfor1Click(); });
    SearchMenu->addSeparator();
    add(SearchMenu, "GotoLineNumber1", "&Goto Line Number...", 2030, [this] { GotoLineNumber1Click(); });
    SearchMenu->addSeparator();
    add(SearchMenu, "CheckSyntax1", "&Check Syntax", 2040, [this] { CheckSyntax1Click(); });

    ModifyMenu = EditorMenu->addMenu("&Modify");
    ModifyMenu->setObjectName("Modify1");
    vclui::SetMenuGroup(ModifyMenu, 5);
    SetHelpContext(ModifyMenu, 1050);
    const char* alters[] = {"Alter Feed Rates..", "Alter Speeds...", "Alter X Values...", "Alter Y Values...",
                            "Alter Z Values..."};
    // The help numbers follow the tag: 2050 for tag 1 up to 2090 for tag 5. The tag must also fit
    // the order of AlterEntries.
    for (int tag = 1; tag <= 5; ++tag)
        add(ModifyMenu, "", alters[tag - 1], 2040 + 10 * tag, [this, tag] { AlterFeedRates1Click(tag); });
    ModifyMenu->addSeparator();
    add(ModifyMenu, "ChangetoUpperCase1", "Change to UpperCase", 2100, [this] { ChangeCase(0); });
    add(ModifyMenu, "ChangetoLowerCase1", "Change to LowerCase", 2110, [this] { ChangeCase(1); });
    add(ModifyMenu, "AddPadding1", "Add Padding Token...", 2120, [this] { AddPadding1Click(0); });
    add(ModifyMenu, "RemovePadding1", "Remove Padding Token...", 2130, [this] { AddPadding1Click(1); });
    add(ModifyMenu, "AppendLineEndToken1", "Append Line End Token...", 2140,
        [this] { AppendLineEndToken1Click(); });
    add(ModifyMenu, "RemoveLineEndToken1", "Remove Line End Token...", 2150,
        [this] { RemoveLineEndToken1Click(); });
    add(ModifyMenu, "LineNumbering1", "Line Numbering...", 2160, [this] { LineNumbering1Click(); });

    PreferencesMenu = EditorMenu->addMenu("&Preferences");
    PreferencesMenu->setObjectName("Preferences1");
    vclui::SetMenuGroup(PreferencesMenu, 3);
    SetHelpContext(PreferencesMenu, 1060);
    EditorMenu->addSeparator();
    // The elements of a braced list are evaluated from left to right, so Printer Setup comes
    // before Print in the menu.
    for (QAction* printing :
         {add(EditorMenu, "PrinterSetup1", "&Printer Setup...", 0, [this] { PrinterSetup1Click(); }),
          add(EditorMenu, "Print1", "Print...", 0, [this] { Print1Click(); })})
        vclui::SetActionGroup(printing, 10);
    // F1 over an entry opens the entry's help.
    EditorMenu->installEventFilter(this);
    // findChildren also goes into nested menus but finds only those that exist now, so this has to
    // come after the submenus are made.
    for (QMenu* sub : EditorMenu->findChildren<QMenu*>())
        sub->installEventFilter(this);

    // The right button opens this popup, not the control's own menu.
    FControl->setContextMenuPolicy(Qt::NoContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopCopy = add(PopupMenu1, "Copy2", "Copy", 0, [this] { FControl->copy(); });
    PopCut = add(PopupMenu1, "Cut2", "Cut", 0, [this] { FControl->cut(); });
    PopPaste = add(PopupMenu1, "Paste2", "Paste", 0, [this] {
        FControl->paste();
        FControl->setFocus();
    });
    PopSelectAll = add(PopupMenu1, "SelectAll2", "Select All", 0, [this] { FControl->selectAll(); });
    for (QAction* a : {PopCopy, PopCut, PopPaste, PopSelectAll})
        a->setEnabled(false);
    UpdateFormat1 = add(PopupMenu1, "UpdateFormat1", "Update Format", 0, [this] { UpdateFormat1Click(); });
    PopCheckSyntax = add(PopupMenu1, "CheckSyntax2", "Check Syntax", 0, [this] { CheckSyntax1Click(); });
    PopupMenu1->addSeparator();
    Show2DDrawElement1 = add(PopupMenu1, "Show2DDrawElement1", "Highlight in Simulation", 0,
                             [this] { Show2DDrawElement1Click(); });
    Show2DDrawElement1->setEnabled(false);
    PopupMenu1->addSeparator();
    // PopupMenu1Popup sets the real state of the entries just before they are seen, so the
    // disabled state given above is only a start value.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    PopupMenu1->installEventFilter(this);
}

// Brings the Edit menu in line with the text: cutting and copying need a selection, pasting needs
// text on the clipboard.
void TEditorDocument::Edit1Click() {
    const bool selected = FControl->SelLength() > 0;
    Undo1->setEnabled(FControl->document()->isUndoAvailable());
    Cut1->setEnabled(selected);
    Copy1->setEnabled(selected);
    Paste1->setEnabled(!QApplication::clipboard()->text().isEmpty());
    SelectAll1->setEnabled(FControl->LineCount() >= 1 && FControl->TextLength() > 0);
}

void TEditorDocument::PopupMenu1Popup() {
    const bool selected = FControl->SelLength() > 0;
    // The entry is offered only when someone has set the handler that it calls.
    Show2DDrawElement1->setEnabled(static_cast<bool>(OnHiliteOutput));
    PopPaste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    PopCopy->setEnabled(selected);
    PopCut->setEnabled(selected);
    PopSelectAll->setEnabled(FControl->TextLength() > 0);
    UpdateFormat1->setEnabled(FormatData.allow_formatting && ColoursText());
    // Called last, so the handler can still change the states set above.
    if (OnPopupMenu) OnPopupMenu(this);
}

void TEditorDocument::Show2DDrawElement1Click() {
    if (OnHiliteOutput) OnHiliteOutput(this, HiliteLine());
}

// ---- Find and go to line ---------------------------------------------------------------------------

void TEditorDocument::Searchfor1Click() {
    // The dialog is made at the first use and then kept, which lets F3 repeat the search with its
    // text.
    if (!FFindDialog) {
        FFindDialog = std::make_unique<vclui::TFindDialog>(this);
        FFindDialog->OnFind = [this](void*) { FindDialog1Find(); };
    }
    // Each new search starts at the caret; repeated finds continue from search_pos instead.
    search_pos = FControl->SelStart();
    FFindDialog->Execute();
}

void TEditorDocument::FindDialog1Find() {
    // Searches forward from search_pos, ignoring case, and does not wrap round to the start.
    if (!FFindDialog || FFindDialog->FindText().empty()) return;
    const QString text = FControl->toPlainText();
    const int found =
        text.indexOf(QString::fromStdString(FFindDialog->FindText()), search_pos, Qt::CaseInsensitive);
    if (found < 0) {
        // Nothing more: the selection and the search position stay as they were.
        QApplication::beep();
        return;
    }
    // The length is taken from the QString, not the std::string, whose bytes would be too many for
    // letters outside ASCII.
    const auto length = static_cast<int32_t>(QString::fromStdString(FFindDialog->FindText()).size());
    FControl->setFocus();
    FControl->SetSelStart(found);
    FControl->SetSelLength(length);
    // The next search starts behind this match, so matches never overlap: "11" in "1111" is found
    // at 0 and 2.
    search_pos = found + length;
}

void TEditorDocument::GotoLineNumber1Click() {
    TGet_token_form dialog(this, "Enter Line number", 0, true);
    const int32_t count = FControl->LineCount();
    // Lines are numbered from 1 here. In a text of 10 lines, 0 and 1 both lead to the first line,
    // and 11 leads to the end of the text.
    dialog.number->setRange(0, count + 1);
    dialog.number->setValue(FControl->CaretLine() + 1);
    if (!dialog.Execute()) return;
    const int32_t chosen = dialog.number->value();
    if (chosen > count) {
        // One past the last line: the end of the text.
        FControl->SetSelStart(FControl->TextLength());
        return;
    }
    const int32_t index = std::max(0, chosen - 1); // line 0 is the first line
    CaretToLine(index);
    FControl->SetSelLength(CharCount(FControl->LineText(index), FControl->LineText(index).size()));
}

// ---- Printing -------------------------------------------------------------------------------------------

void TEditorDocument::PrinterSetup1Click() {
    // Opens the dialog without the choice of a file; nothing is printed from here.
    vclui::TPrintDialog dialog;
    dialog.AllowPrintToFile = false;
    dialog.Execute();
}

void TEditorDocument::Print1Click() {
    vclui::TPrintDialog dialog;
    dialog.AllowPrintToFile = true;
    if (!dialog.Execute()) return;
    // Printing is done on white. The colour is changed after the dialog, so Cancel needs no
    // restoring, and it is put back at the end.
    const int32_t background = FControl->Color();
    FControl->SetColor(vclui::clWhite);
    const std::string file = dialog.PrintFileName;
    // Printed to a file, every copy goes into the one file; a printer gets one job a copy.
    const int jobs = file.empty() ? dialog.Copies : 1;
    for (int copy = 0; copy < jobs; ++copy) {
        vclui::TPrinter& printer = vclui::Printer();
        printer.Title = "Morvane CNC File - " + current_filename;
        if (!file.empty()) printer.SetOutputFile(file);
        QPrinter& target = printer.DocumentTarget();
        // The document prints with the colours shown on the text.
        std::unique_ptr<QTextDocument> copyDoc(FControl->document()->clone());
        copyDoc->setDefaultFont(FControl->font());
        for (QTextBlock block = copyDoc->begin(); block.isValid(); block = block.next()) {
            // The clone has the same blocks, so the block number finds the matching one on screen.
            const QTextBlock shown = FControl->document()->findBlockByNumber(block.blockNumber());
            QTextCursor cursor(block);
            for (const QTextLayout::FormatRange& range : shown.layout()->formats()) {
                // Layout ranges count from the start of their block: in a block at 20, a range at
                // 3 with length 4 covers 23 to 27.
                cursor.setPosition(block.position() + range.start);
                cursor.setPosition(block.position() + range.start + range.length, QTextCursor::KeepAnchor);
                cursor.mergeCharFormat(range.format);
            }
        }
        if (!file.empty() && dialog.Copies > 1) {
            // One file: the copies follow each other, each from a new page.
            QTextDocument all;
            all.setDefaultFont(FControl->font());
            QTextCursor end(&all);
            const QTextDocumentFragment shown(copyDoc.get());
            for (int n = 0; n < dialog.Copies; ++n) {
                // The first copy needs no break, which would put an empty page in front.
                if (n > 0) {
                    QTextBlockFormat next;
                    next.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                    end.insertBlock(next);
                }
                end.insertFragment(shown);
            }
            all.print(&target);
        } else {
            copyDoc->print(&target);
        }
        ++PrintJobs;
        // The printer object is fetched from Printer() again for later jobs, so the file name is
        // cleared before it is used again.
        printer.SetOutputFile("");
    }
    FControl->SetColor(background);
}

// ---- Keyboard -----------------------------------------------------------------------------------------

bool TEditorDocument::EditorKeyDown(QKeyEvent* Key) {
    // True tells eventFilter that the key has been used and must not reach the control.
    const bool ctrl = (Key->modifiers() & Qt::ControlModifier) != 0;
    if (ctrl && Key->key() == Qt::Key_F) {
        Searchfor1Click();
        return true;
    }
    if (Key->key() == Qt::Key_F3) {
        // F3 repeats the last search at once, or opens the dialog when there is no text to look
        // for yet.
        if (FFindDialog && !FFindDialog->FindText().empty())
            FindDialog1Find();
        else
            Searchfor1Click();
        return true;
    }
    if (Key->key() == Qt::Key_F1) {
        // Ctrl+F1 explains the code at the caret or in the selection; F1 alone opens the general
        // editor help.
        if (ctrl && FControl->LineCount() >= 1) {
            CodeHelp();
        } else {
            HelpContextValue = 560;
            vcl::Application.HelpContext(HelpContextValue);
        }
        return true;
    }
    return false;
}

void TEditorDocument::WizardHelp(TMillWizForm* Sender) {
    HelpContextValue = 0;
    // The topic is a base plus the wizard's number: number 6 gives 20006 for "M" and 10006 for
    // other tokens.
    const int32_t base = Sender->HelpToken == "M" ? 20000 : 10000;
    vcl::Application.HelpTopic("Mill.chm", base + Sender->HelpNumber);
}

void TEditorDocument::MenuHelp(QMenu* Menu) {
    // The entry's own help, else that of the menu it is in.
    int32_t context = 0;
    // Looks at the entry first, then at the submenu it opens, and last at the menu itself. If none
    // has a help number, nothing is opened and HelpContextValue stays as it was.
    if (QAction* entry = Menu->activeAction()) {
        context = HelpContextOf(entry);
        if (context == 0 && entry->menu() != nullptr) context = HelpContextOf(entry->menu());
    }
    if (context == 0) context = HelpContextOf(Menu);
    if (context == 0) return;
    HelpContextValue = context;
    vcl::Application.HelpContext(context);
}

void TEditorDocument::CodeHelp() {
    HelpContextValue = 0;
    // With nothing selected, the caret's whole line is selected and explained. The caret has to go
    // to the line's start first, because the selection is made from there.
    if (FControl->SelLength() == 0) {
        const int32_t l = FControl->CaretLine();
        CaretToLine(l);
        FControl->SetSelLength(CharCount(FControl->LineText(l), FControl->LineText(l).size()));
    }
    // The parser is made at the first request and kept for later ones.
    if (!FHelpParser) FHelpParser = std::make_unique<CNCLineParser>();
    // selectedText() separates lines with the Unicode paragraph separator U+2029, not with a
    // newline.
    const std::string text = FControl->textCursor().selectedText().toStdString();
    vcl::Application.HelpTopic("Mill.chm", CodeHelpTopic(*FHelpParser, text));
}

bool TEditorDocument::eventFilter(QObject* watched, QEvent* event) {
    // Handles three cases: F1 in a menu, keys typed in the editor, and the right button over its
    // text. Returning true stops the event there.
    if (auto* menu = qobject_cast<QMenu*>(watched); menu != nullptr && event->type() == QEvent::KeyPress &&
                                                    static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        MenuHelp(menu);
        return true;
    }
    // An unused key goes on to the control, so ordinary typing is not held up.
    if (FControl != nullptr && watched == FControl && event->type() == QEvent::KeyPress &&
        EditorKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    // In a Qt scroll area mouse events arrive at the viewport, not at the control. PopupMenu1 is
    // tested because it is null until the menus are made.
    if (FControl != nullptr && watched == FControl->viewport() &&
        event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && PopupMenu1 != nullptr) {
        PopupMenu1->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
