/*
 * Keeps NC programs as line buffers in numbered slots and shows them in windows made of a fixed
 * number of one-line edits. A slot's window sits in FormList under the slot's index, and theFile
 * and theForm must follow CurrentFileInput, which SelectCurrent sees to. The interpreter pulls
 * text through GetNextLine, while typing comes back from the window through EditChanged, which
 * changes the buffer and the undo list together. DisplayLines maps the buffer onto the edits
 * around FDisplayLine. Code that changes the number of lines calls LinesChanged first and
 * DisplayLines after it.
 */
#include "editors/EditorFast.h"

#include "core/DOpenPicDlg.h"
#include "core/MachineFile.h"
#include "editors/EditorDocument.h"
#include "interpreter/NCLineParser.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "platform/ui/ChildWindows.h"
#include "platform/win/WinPaths.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

const char* const SaveQuestion = "Do you wish to save changes ?";
// The filter also offers the Gerber and drawing files that LoadFile does not read itself: the
// chosen name still goes back to the caller through the FileName reference.
const char* const OpenFilter = "Fanuc Miller File (*.fnc)|*.FNC|Gerber Files (*.gb*)|*.gb*|DXF and DWG Files "
                               "(*.dxf, *.dwg)|*.dxf;*.dwg|All Files (*.*)|*.*";
const char* const SaveFilter = "Fanuc CNC File (*.FNC)|*.FNC|Text File (*.txt)|*.txt|Any File (*.*)|*.*";

// Changes a to z and leaves other bytes as they are, so a search does not depend on the locale and
// the text keeps its length.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A text found in lines with letters compared in any case (Horspool's skip table on upper-cased
// bytes, built once for all the lines a search goes through).
class TCaseFreeFinder {
public:
    explicit TCaseFreeFinder(std::string_view Text) {
        for (char c : Text)
            FText += Upper(c);
        // A byte that does not occur in the text lets the search jump the text's whole length.
        FSkip.fill(FText.size());
        // The last byte is left out of this loop: its own distance would be 0 and Find would stop
        // advancing. For "G01" the table holds 2 for G, 1 for 0, and 1 keeps the default 3.
        for (size_t i = 0; i + 1 < FText.size(); ++i)
            FSkip[static_cast<unsigned char>(FText[i])] = FText.size() - 1 - i;
    }
    // Where the text starts in Line at or after From; npos when it does not.
    size_t Find(std::string_view Line, size_t From = 0) const {
        const size_t n = FText.size();
        // An empty text matches nowhere, which also keeps FText[n - 1] below within bounds.
        if (n == 0 || Line.size() < n) return std::string_view::npos;
        const char last = FText[n - 1];
        for (size_t at = From; at + n <= Line.size();) {
            // The line's byte under the end of the text decides both whether a comparison is
            // worthwhile and how far to move on. Looking for "G01" in "X5 G01", the blank at index
            // 2 gives a jump of 3, straight to the match at 3.
            const char c = Upper(Line[at + n - 1]);
            if (c == last) {
                size_t k = 0;
                // The last byte has matched already, so n - 1 equal bytes make a hit.
                while (k + 1 < n && Upper(Line[at + k]) == FText[k])
                    ++k;
                if (k + 1 == n) return at;
            }
            // A failed comparison uses the same table, and its entries are at least 1, so the loop
            // comes to an end.
            at += FSkip[static_cast<unsigned char>(c)];
        }
        return std::string_view::npos;
    }
    size_t Size() const { return FText.size(); }

private:
    std::string FText;
    std::array<size_t, 256> FSkip{};
};

// Every occurrence of Find replaced, letters compared in any case.
std::string ReplaceAllCaseFree(std::string_view Line, const std::string& Find, const std::string& Replace) {
    // An empty Find gives no hit, and the line comes back unchanged.
    const TCaseFreeFinder finder(Find);
    std::string result;
    size_t from = 0;
    for (;;) {
        const size_t hit = finder.Find(Line, from);
        result.append(Line.substr(from, hit == std::string_view::npos ? std::string_view::npos : hit - from));
        if (hit == std::string_view::npos) break;
        result += Replace;
        // The search goes on behind the hit in the original line, so inserted text is not searched
        // again: X replaced by XX turns "x1 X2" into "XX1 XX2" and does not run on forever.
        from = hit + finder.Size();
    }
    return result;
}

} // namespace

bool TEditorFast::BelongsToOtherSource(const std::string& FileName) {
    const std::string ext = vcl::UpperCase(vcl::ExtractFileExt(win::ToPosixText(FileName)));
    // GB may stand anywhere in the extension, so .gbr and .gbl both count, in either case.
    // LoadFile returns false for these names without touching the buffer.
    return ext == ".XNC" || ext.find("GB") != std::string::npos || ext == ".DXF" || ext == ".DWG";
}

// ---- Life --------------------------------------------------------------------------------------------

TEditorFast::TEditorFast(QWidget* AOwner) : TSlotsInput(AOwner) {
    theForm = MakeForm(theOwner);
    // The window has to be in the list before SetNumLines below, which reaches windows through
    // FormList.
    FormList.push_back(theForm);
    FSlots.theFile->StringBuffer = std::make_unique<TProgramLines>();
    SetNumLines(DefaultNumLines);
    canSave = true;
}

TEditorFast::~TEditorFast() {
    // The colour scheme is read from a window, so the settings are written before the windows are
    // deleted.
    SaveParams();
    for (size_t i = 0; i < FormList.size(); ++i)
        ReleaseForm(i);
}

TEditorFastForm* TEditorFast::MakeForm(QWidget* Owner) {
    auto* form = new TEditorFastForm(Owner);
    form->CSForm->SetColorScheme(FColorScheme);
    QPalette back = form->EditPanel->palette();
    back.setColor(QPalette::Window, vclui::ColorToQColor(form->CSForm->BackColor));
    form->EditPanel->setPalette(back);
    // A window made later, for a sub-program, takes over the current number of edits here, because
    // SetNumLines reaches just the windows that exist when it is called.
    if (FNumLines > 0) form->SetNumLines(EditCount());
    // The handlers ignore the sender and work on the current buffer and theForm. They capture
    // this, so the windows must not outlive this object; the destructor deletes them.
    form->OnScroll = [this](void* sender, int32_t amount, bool down, bool absolute) {
        ScrollTheEditor(sender, amount, down, absolute);
    };
    form->OnEditChangeEvent = [this](void* sender, TEditType change, int32_t line, const std::string& text) {
        EditChanged(sender, change, line, text);
    };
    form->OnFindText = [this](void* sender, const std::string& text, bool up) { FindText(sender, text, up); };
    form->OnReplaceText = [this](void* sender, const std::string& find, const std::string& replace, bool all,
                                 bool fromBeginning) {
        ReplaceTextEvent(sender, find, replace, all, fromBeginning);
    };
    form->OnItemHelp = [this](void* sender, const std::string& block) { ItemHelp(sender, block); };
    form->OnUndo = [this] { UndoClick(); };
    // The window of slot 0 asks about unsaved changes; a sub-program's window closes without a
    // question.
    form->OnCloseQuery = [this, form] { return form != FormAt(0) || CloseQuery(); };
    form->Frame()->show();
    return form;
}

void TEditorFast::ReleaseForm(size_t Index) {
    if (Index >= FormList.size()) return;
    TEditorFastForm* form = FormList[Index];
    // The entry is set to null and stays in the list, so the windows behind it keep the index of
    // their slot. Loops over FormList therefore have to check for null.
    FormList[Index] = nullptr;
    if (form == theForm) theForm = nullptr;
    delete form;
}

TEditorFastForm* TEditorFast::FormAt(int32_t Index) const {
    if (Index < 0 || Index >= static_cast<int32_t>(FormList.size())) return nullptr;
    return FormList[static_cast<size_t>(Index)];
}

void TEditorFast::SelectCurrent() {
    // An emptied slot leaves theFile null, while theForm keeps its former window when the slot has
    // none. Callers have to allow for both.
    FSlots.theFile = FSlots.Slot(FSlots.CurrentFileInput);
    if (TEditorFastForm* form = FormAt(FSlots.CurrentFileInput)) theForm = form;
}

// Creates nothing and may return null; Lines is the counterpart for code about to write, which
// makes whatever is missing.
TProgramLines* TEditorFast::Buffer() const {
    return FSlots.theFile ? FSlots.theFile->StringBuffer.get() : nullptr;
}

TProgramLines& TEditorFast::Lines() {
    if (!FSlots.theFile) {
        // An emptied slot read again gets a fresh buffer of its own.
        FSlots.FileInputList[static_cast<size_t>(FSlots.CurrentFileInput)] = std::make_unique<TFastFileObj>();
        FSlots.theFile = FSlots.Slot(FSlots.CurrentFileInput);
    }
    if (!FSlots.theFile->StringBuffer) FSlots.theFile->StringBuffer = std::make_unique<TProgramLines>();
    return *FSlots.theFile->StringBuffer;
}

int32_t TEditorFast::Count() const {
    const TProgramLines* lines = Buffer();
    return lines ? lines->Count() : 0;
}

// ---- The program-source contract --------------------------------------------------------------------

void TEditorFast::SetCycleState(TCycleState State) {
    TBasicInput::SetCycleState(State);
    const bool running = State == csRunning;
    for (TEditorFastForm* form : FormList) {
        if (!form) continue;
        form->DisableEditor(running);
        form->speed->setEnabled(running);
        // The tick is taken out when the run ends because DisplayLines draws nothing while it is
        // set.
        if (!running) form->speed->setChecked(false);
    }
}

int32_t TEditorFast::GetCurrentLine() {
    // Line numbers returned here count from 1; -1 stands for no program or no window.
    if (Count() == 0 || !theForm) return -1;
    return theForm->FocusedLine() + 1;
}

int32_t TEditorFast::GetActiveEditor() {
    return FSlots.CurrentFileInput;
}

void TEditorFast::New() {
    ClearUndo();
    auto lines = std::make_unique<TProgramLines>();
    // A new program has one empty line rather than none, so there is an enabled edit to type into.
    lines->Add(std::string());
    // Called for its side effect: it makes sure theFile exists before the members are set.
    Lines();
    FSlots.theFile->StringBuffer = std::move(lines);
    FSlots.theFile->FileName.clear();
    FSlots.theFile->LineEnds = vcl::TLineEnds();
    FSlots.theFile->currentLineNumber = 0;
    FSlots.theFile->currentCharIndex = 0;
    FDisplayLine = 0;
    LinesChanged();
    if (theForm) theForm->Frame()->show();
    DisplayLines();
    if (theForm) theForm->FocusEdit(MidLine);
    FSlots.CurrentFileInput = 0;
    // Also empties the undo list and tells the listener about the new program.
    SetModified(false);
}

bool TEditorFast::LoadFile(std::string& FileName) {
    if (FModified && canSave) {
        if (vcl::MessageDlg(SaveQuestion, vcl::mtConfirmation, vcl::mbYesNo) == vcl::mrYes)
            Save();
        else
            FModified = false;
    }
    canSave = true;
    bool loaded = false;
    bool chosen = true;
    // An empty name, or one that ends in a folder, brings up the dialog. The choice is written to
    // FileName, so the caller learns it too.
    if (vcl::ExtractFileName(win::ToPosixText(FileName)).empty()) {
        OpenDialog->InitialDir = TProgramSlots::ProgramPath(FileName);
        OpenDialog->Filter = OpenFilter;
        OpenDialog->DefaultExt = "FNC";
        OpenDialog->Title = "Open CNC File";
        chosen = OpenDialog->Execute();
        if (chosen) FileName = OpenDialog->FileName;
    }
    if (chosen && !BelongsToOtherSource(FileName)) {
        // ShowSubProgram has opened an empty slot and window for the program about to be loaded.
        if (FSlots.SubProgramPending()) {
            // A sub-program entered again gets back the buffer and window it had.
            const int32_t pending = FSlots.PendingSlot();
            const int32_t reuse = FSlots.ReusableSlot(FileName);
            // Slot 0 holds the main program and is not taken as a match.
            if (reuse > 0) {
                FSlots.ReuseSlot(reuse);
                // The window made for the pending slot is no longer needed. Its entry is erased,
                // not just set to null, and the pending index was read before ReuseSlot could
                // change it.
                ReleaseForm(static_cast<size_t>(pending));
                FormList.erase(FormList.begin() + pending);
                SelectCurrent();
            }
        }
        // The file is read before anything is dropped: a file that cannot be read leaves the buffer
        // as it was.
        auto lines = std::make_unique<TProgramLines>();
        const std::string path = TProgramSlots::ProgramPath(FileName);
        // From here on the slot no longer counts as pending, whether or not the read succeeds.
        FSlots.ClearPending();
        std::string text;
        // The line breaks are determined inside the condition, after a successful read and before
        // the move into SetText takes the text away. SetText's own result then decides whether the
        // load counts.
        vcl::TLineEnds ends;
        // The lines keep the text as read: one buffer and a line table, not a string per line.
        if (vcl::ReadTextFile(path, text) &&
            (ends = vcl::LineEndsOf(text), lines->SetText(std::move(text)))) {
            Lines();
            FSlots.theFile->StringBuffer = std::move(lines);
            FSlots.theFile->LineEnds = ends;
            FSlots.theFile->currentLineNumber = 0;
            FSlots.theFile->currentCharIndex = 0;
            FSlots.theFile->FileName = path;
            FDisplayLine = 0;
            // Besides the mark this drops the undo records, whose line numbers belong to the old
            // text.
            SetModified(false);
            loaded = true;
        } else {
            vcl::ShowMessage(FileErrorText);
        }
    }
    // Runs after a cancelled or failed load as well, so the window shows whichever buffer is now
    // current.
    LinesChanged();
    DisplayLines();
    if (theForm) {
        theForm->Frame()->show();
        theForm->FocusEdit(MidLine);
    }
    ChangeNotify();
    return loaded;
}

void TEditorFast::Save() {
    if (!canSave || !FSlots.theFile) return;
    // SaveAs stores the chosen name and calls Save again. It returns early on an empty name, so
    // the two cannot call each other endlessly.
    if (FSlots.theFile->FileName.empty()) {
        SaveAs();
        return;
    }
    // Joined with the line breaks found at loading, so saving does not convert the file.
    const std::string text = Buffer() ? Buffer()->Joined(FSlots.theFile->LineEnds) : std::string();
    if (!vcl::WriteFileAtomic(FSlots.theFile->FileName, text)) {
        vcl::ShowMessage("Could not write to file: " + FSlots.theFile->FileName);
        return;
    }
    // Saving empties the undo list too: undo does not reach back past the last save.
    SetModified(false);
}

std::string TEditorFast::SaveAs() {
    if (!canSave || !FSlots.theFile) return {};
    vcl::TSaveDialog dialog;
    dialog.Filter = SaveFilter;
    dialog.DefaultExt = "FNC";
    dialog.FileName = vcl::ExtractFileName(FSlots.theFile->FileName);
    dialog.InitialDir = vcl::ExtractFilePath(FSlots.theFile->FileName);
    if (!dialog.Execute() || dialog.FileName.empty()) return {};
    // Save writes to the name in theFile, so the name has to be set first.
    FSlots.theFile->FileName = dialog.FileName;
    Save();
    // A file that could not be written keeps the program marked as changed and gives no name.
    return FModified ? std::string() : dialog.FileName;
}

void TEditorFast::Rewind() {
    // Windows are deleted before the list is cut, as resize would drop the pointers and leave the
    // windows behind. The main window at index 0 stays.
    for (size_t i = 1; i < FormList.size(); ++i)
        ReleaseForm(i);
    FormList.resize(1);
    FSlots.Rewind();
    theForm = FormList.front();
    FDisplayLine = 0;
    LinesChanged();
    DisplayLines();
}

int32_t TEditorFast::GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) {
    // The slot may have changed since the last read, so file and window are selected afresh.
    SelectCurrent();
    InputSource = FSlots.CurrentFileInput;
    TFastFileObj* file = FSlots.theFile;
    if (!file) {
        Line.clear();
        LineNumber = 0;
        return FSlots.EndMark();
    }
    const int32_t total = file->LineTotal();
    // The position before the line is what gets returned, unless the program has ended. Line
    // breaks are not counted: "G0X1" and "M30" return 0 and 4 with line numbers 1 and 2, and the
    // third call returns the end mark with line number 3.
    const int32_t before = file->currentCharIndex;
    const int32_t n = file->currentLineNumber;
    if (n >= 0 && n < total)
        Line = file->Line(n);
    else
        Line.clear();
    file->currentLineNumber = n + 1;
    LineNumber = n + 1;
    if (n <= total) file->currentCharIndex += static_cast<int32_t>(Line.size());
    FLineCount = total;
    return total < n + 1 ? FSlots.EndMark() : before;
}

std::string TEditorFast::GetLineNumber(int32_t Number) {
    // Number counts from 1. A Count above 0 implies a buffer, so the access below needs no null
    // check.
    if (Number < 1 || Number > Count()) return {};
    return (*Buffer())[Number - 1];
}

void TEditorFast::ShowLine(int32_t LineIndex) {
    // Values outside the program are allowed here, since DisplayLines clamps them.
    FDisplayLine = LineIndex;
    DisplayLines();
}

bool TEditorFast::ShowSubProgram(int32_t InputSource) {
    // Kept because theForm is about to point to the new window, which is placed directly under
    // this one with the same width.
    TEditorFastForm* below = theForm;
    FSlots.OpenSubProgram(InputSource);
    // The buffer starts empty; LoadFile fills it while the slot is pending.
    FSlots.theFile->StringBuffer = std::make_unique<TProgramLines>();
    theForm = MakeForm(theOwner);
    FormList.push_back(theForm);
    if (below) {
        const QRect frame = below->Frame()->geometry();
        theForm->Frame()->setGeometry(frame.x(), frame.y() + frame.height(), frame.width(),
                                      theForm->Frame()->height());
    }
    FDisplayLine = 0;
    return true;
}

void TEditorFast::HideSubProgram(int32_t WhichOne) {
    if (!FSlots.HideSubProgram(WhichOne)) return;
    // Leaves a null entry in FormList, so the indexes of other windows do not move.
    ReleaseForm(static_cast<size_t>(WhichOne));
    SelectCurrent();
}

void TEditorFast::DecrementInput() {
    TSlotsInput::DecrementInput();
    // The base class changes the current slot, and file and window have to follow before anything
    // reads them.
    SelectCurrent();
}

void TEditorFast::SetEditorInput(int32_t WhichEditor) {
    TSlotsInput::SetEditorInput(WhichEditor);
    SelectCurrent();
}

// ---- Settings -----------------------------------------------------------------------------------------

int32_t TEditorFast::EditCount() const {
    // Counts from 3 to 49 are used as they are. FNumLines itself keeps a value outside that range,
    // and SaveParams writes it unchanged.
    return FNumLines < 3 || FNumLines >= 50 ? DefaultNumLines : FNumLines;
}

void TEditorFast::SetNumLines(int32_t n) {
    FNumLines = n;
    const int32_t edits = EditCount();
    // Index of the edit that shows FDisplayLine: 20 edits give 9, so nine lines stand above it and
    // ten below; 3 edits give 0.
    MidLine = edits / 2 - 1;
    for (TEditorFastForm* form : FormList)
        if (form) form->SetNumLines(edits);
}

void TEditorFast::SetColorScheme(int32_t n) {
    FColorScheme = n;
    for (TEditorFastForm* form : FormList)
        if (form) form->CSForm->SetColorScheme(n);
}

void TEditorFast::SaveParams() {
    if (!theForm && !FormAt(0)) return;
    const TEditorFastForm* form = theForm ? theForm : FormAt(0);
    WriteActiveMachineValue("Input/Output Devices", "Editor Lines", std::to_string(FNumLines));
    WriteActiveMachineValue("Input/Output Devices", "Editor Colour Scheme",
                            std::to_string(form->CSForm->ColorScheme()));
}

void TEditorFast::GerberLoaded() {
    canSave = true;
    // The records of the old text do not apply to the new one.
    ClearUndo();
    if (FSlots.theFile) {
        // A new program: the platform's line breaks.
        FSlots.theFile->LineEnds = vcl::TLineEnds();
        FSlots.theFile->currentLineNumber = 0;
        FSlots.theFile->currentCharIndex = 0;
    }
    FDisplayLine = 0;
    // Marking the program as changed does not clear the undo list, which is why ClearUndo is
    // called separately above.
    SetModified(true);
    LinesChanged();
    DisplayLines();
}

void TEditorFast::SetText(const std::vector<std::string>& NewLines) {
    // Closes the sub-program windows and returns to the main one, so the new lines go into the
    // main program's buffer.
    Rewind();
    auto lines = std::make_unique<TProgramLines>();
    for (const std::string& line : NewLines)
        lines->Add(line);
    Lines();
    FSlots.theFile->StringBuffer = std::move(lines);
    LinesChanged();
    DisplayLines();
}

// ---- Showing lines ------------------------------------------------------------------------------------

void TEditorFast::DisplayLines() {
    TEditorFastForm* form = theForm;
    // Moving the focus further down can ask for another redisplay; FDisplaying stops that from
    // running inside this one.
    if (!form || form->speed->isChecked() || FDisplaying) return;
    FDisplaying = true;
    // Editing is switched off while the edits are filled and comes back at the end. A return in
    // between would leave both this and FDisplaying stuck.
    form->AllowEditing = false;
    const int32_t count = Count();
    FDisplayLine = std::clamp(FDisplayLine, 0, std::max(count - 1, 0));
    const TColorScheme& scheme = *form->CSForm;
    const bool running = FCycleState == csRunning;
    const std::vector<TEditLine*>& edits = form->Lines();
    TEditLine* focusTo = nullptr;
    for (size_t i = 0; i < edits.size(); ++i) {
        TEditLine* edit = edits[i];
        const int32_t line = FDisplayLine - MidLine + static_cast<int32_t>(i);
        vclui::TColor back = scheme.BackColor;
        if (line >= 0 && line < count) {
            edit->ProgLineNo = line;
            edit->setEnabled(true);
            form->SetEditText(edit, (*Buffer())[line]);
            // During a run the coloured line is the one just above the middle edit; otherwise it
            // is the line in the active edit.
            if (running && line == FDisplayLine - 1)
                back = scheme.RunningColor;
            else if (!running && edit == form->ActiveEdit())
                back = scheme.HighliteColor;
        } else {
            // -1 marks an edit before the program's start, -2 one behind its end.
            edit->ProgLineNo = line < 0 ? -1 : -2;
            form->SetEditText(edit, std::string());
            edit->setEnabled(false);
            // The focus leaves the empty edits for the nearest line of the program.
            if (edit == form->ActiveEdit()) {
                const int32_t target =
                    line < 0 ? MidLine - FDisplayLine : MidLine + (count - 1 - FDisplayLine);
                if (target >= 0 && target < static_cast<int32_t>(edits.size())) focusTo = edits[target];
            }
        }
        form->SetEditColors(edit, back, scheme.TextColor);
    }
    // The focus moves after the loop, because the target may come later in the list and still be
    // disabled from the previous display.
    if (focusTo && focusTo->isEnabled() && form->FocusEdit(focusTo->EditNo)) {
        form->SetEditColors(focusTo, scheme.HighliteColor, scheme.TextColor);
        form->HighLiteLine(focusTo->ProgLineNo);
    }
    form->SetScrollPosition(FDisplayLine);
    if (running || SetFocus) form->HighLiteLine(FDisplayLine);
    // SetFocus is a request for one display: it puts the focus on the middle edit, where
    // FDisplayLine is shown, and is then cleared.
    if (SetFocus) {
        if (form->FocusEdit(MidLine))
            form->SetEditColors(edits[static_cast<size_t>(MidLine)], scheme.HighliteColor, scheme.TextColor);
        SetFocus = false;
    }
    form->AllowEditing = true;
    FDisplaying = false;
}

void TEditorFast::ScrollTheEditor(void* Sender, int32_t Amount, bool Down, bool Absolute) {
    (void)Sender;
    // Moving the focus below enters another edit, which asks for a redisplay of its own: the one
    // at the end of this call serves both.
    if (!theForm || FScrolling) return;
    FScrolling = true;
    const bool allow = theForm->AllowScrollBar;
    theForm->AllowScrollBar = false;
    const int32_t count = Count();
    if (Absolute)
        FDisplayLine = Amount == -1 ? 0 : Amount == -2 ? count - 1 : Amount;
    else
        FDisplayLine += Down ? Amount : -Amount;
    // At either end of the program the keys move the focus within the window.
    TEditLine* active = theForm->ActiveEdit();
    if (active && FDisplayLine < 0)
        theForm->FocusEdit(active->EditNo - 1);
    else if (active && FDisplayLine > count - 1)
        theForm->FocusEdit(active->EditNo + 1);
    DisplayLines();
    if (theForm) theForm->AllowScrollBar = allow;
    FScrolling = false;
}

// ---- Editing and undo --------------------------------------------------------------------------------

void TEditorFast::EditChanged(void* Sender, TEditType Change, int32_t Line, const std::string& Text) {
    (void)Sender;
    TProgramLines& lines = Lines();
    // A program without lines gets one, so that the first edit has a line to go into.
    if (lines.Count() == 0) lines.Add(std::string());
    if (Change == etEdit && (Line < 0 || Line >= lines.Count())) return;
    // OldString stays as it was before the first keystroke, so typing G, G0, G01 into an empty
    // line leaves one record and a single undo empties the line again.
    if (!FEditChanges.empty() && Change == etEdit && FEditChanges.back().LineNumber == Line) {
        // Typing on in one line stays one record.
        FEditChanges.back().NewString = Text;
        lines.Put(Line, Text);
    } else {
        CreateEditChange(Change, Line, Text);
    }
    if (theForm) theForm->Undo->setEnabled(!FEditChanges.empty());
}

void TEditorFast::CreateEditChange(TEditType Change, int32_t Line, const std::string& Text) {
    TProgramLines& lines = Lines();
    const int32_t count = lines.Count();
    // Rejected before anything is marked as changed or recorded.
    if ((Change == etDeleteLine && (Line < 0 || Line >= count)) || (Change == etInsertLine && Line < 0))
        return;
    if (!FModified) SetModified(true);
    // The list is bounded: the oldest change can no longer be undone once the limit is reached.
    if (FEditChanges.size() >= MaxEditChanges) FEditChanges.pop_front();
    TEditChanges record;
    record.ChangeType = Change;
    record.LineNumber = Change == etInsertLine ? std::min(Line, count) : Line;
    record.NewString = Text;
    // Taken before the switch below alters the text, and skipped where no such line exists. Undo
    // uses it for edits and deletions.
    if (!(Change == etInsertAfter && Line >= count - 1) && record.LineNumber < count)
        record.OldString = lines.View(record.LineNumber);
    bool redisplay = true;
    switch (Change) {
    case etEdit:
        lines.Put(Line, Text);
        // The edit typed in already shows the text. DoReplace takes this path too, and its caller
        // redisplays by itself.
        redisplay = false;
        break;
    case etInsertLine:
        lines.Insert(record.LineNumber, Text);
        break;
    case etInsertAfter:
        // Line is the index the new line will have: 3 puts an empty line at 3 and moves the old
        // one to 4. The display moves along by one.
        record.LineNumber = std::clamp(Line, 0, count);
        lines.Insert(record.LineNumber, std::string());
        ++FDisplayLine;
        break;
    case etDeleteLine:
        if (count >= 2) {
            lines.Delete(Line);
        } else {
            // The last remaining line is emptied rather than removed. It is recorded as an edit,
            // since undoing a deletion would insert a second line.
            lines.Put(Line, std::string());
            record.ChangeType = etEdit;
        }
        break;
    }
    // Stored after the switch, which may still correct the record's line number and type.
    FEditChanges.push_back(std::move(record));
    if (redisplay) {
        LinesChanged();
        DisplayLines();
    }
    if (theForm) {
        theForm->SetScrollRange(lines.Count());
        theForm->UpdateStatus();
    }
}

void TEditorFast::UndoClick() {
    if (FEditChanges.empty()) return;
    // The record leaves the list first, and the buffer is changed directly, so an undo does not
    // create a record of its own.
    const TEditChanges record = std::move(FEditChanges.back());
    FEditChanges.pop_back();
    TProgramLines& lines = Lines();
    const int32_t count = lines.Count();
    switch (record.ChangeType) {
    case etEdit:
        // The index is checked again because the text may have been shortened since the record was
        // made.
        if (record.LineNumber >= 0 && record.LineNumber < count)
            lines.Put(record.LineNumber, record.OldString);
        break;
    case etInsertLine:
    case etInsertAfter:
        if (record.LineNumber >= 0 && record.LineNumber < count) lines.Delete(record.LineNumber);
        break;
    case etDeleteLine:
        lines.Insert(std::clamp(record.LineNumber, 0, count), record.OldString);
        break;
    }
    LinesChanged();
    DisplayLines();
    if (theForm) {
        theForm->UpdateStatus();
        theForm->Undo->setEnabled(!FEditChanges.empty());
    }
}

void TEditorFast::ClearUndo() {
    FEditChanges.clear();
    for (TEditorFastForm* form : FormList)
        if (form) form->Undo->setEnabled(false);
}

void TEditorFast::LinesChanged() {
    FLineCount = Count();
    if (!theForm) return;
    // The range is set before DisplayLines moves the scroll position, which has to fit the new
    // number of lines.
    theForm->SetScrollRange(FLineCount);
    theForm->SetLastLineNo(FLineCount);
    theForm->UpdateStatus();
}

// ---- Modified state -----------------------------------------------------------------------------------

void TEditorFast::SetModified(bool Value) {
    FModified = Value;
    ShowCaption();
    // Undo records live as long as the program counts as changed, so loading and saving both end
    // them.
    if (!Value) ClearUndo();
    ChangeNotify();
}

void TEditorFast::ShowCaption() {
    if (!theForm) return;
    std::string caption = FSlots.theFile ? vcl::ExtractFileName(FSlots.theFile->FileName) : std::string();
    if (FModified) caption += " ** Modified";
    // An unnamed program shows "Editor" when unchanged and just " ** Modified" when changed; a
    // named one reads like "PART.FNC ** Modified".
    if (caption.empty()) caption = "Editor";
    SetChildWindowCaption(theForm, theForm->Frame(), QString::fromStdString(caption));
}

void TEditorFast::ChangeNotify() {
    if (FOnInputChange) FOnInputChange(this);
}

bool TEditorFast::CloseQuery() {
    // Answering No lets the window close and drops the changes. With canSave off there is no
    // question.
    if (FModified && canSave &&
        vcl::MessageDlg(SaveQuestion, vcl::mtConfirmation, vcl::mbYesNo) == vcl::mrYes) {
        Save();
        // A failed save keeps the window and the changes.
        if (FModified) return false;
    }
    return true;
}

// ---- Finding and replacing ----------------------------------------------------------------------------

int32_t TEditorFast::TextSearchFrom(const std::string& Text, int32_t From, bool Up) const {
    const TProgramLines* lines = Buffer();
    if (Text.empty() || !lines) return -1;
    const TCaseFreeFinder finder(Text);
    const int32_t count = lines->Count();
    if (Up) {
        // From itself is searched, and a start beyond either end is brought back into the program.
        for (int32_t i = std::min(From, count - 1); i >= 0; --i)
            if (finder.Find(lines->View(i)) != std::string_view::npos) return i;
    } else {
        for (int32_t i = std::max(From, 0); i < count; ++i)
            if (finder.Find(lines->View(i)) != std::string_view::npos) return i;
    }
    return -1;
}

int32_t TEditorFast::TextSearch(const std::string& Text, int32_t From, bool Up) const {
    return TextSearchFrom(Text, Up ? From - 1 : From + 1, Up);
}

void TEditorFast::FindText(void* Sender, const std::string& Text, bool Up) {
    (void)Sender;
    if (Text.empty()) return;
    const int32_t found = TextSearch(Text, FDisplayLine, Up);
    // Without a hit the display and focus stay where they are.
    if (found < 0) return;
    FDisplayLine = found;
    SetFocus = true;
    DisplayLines();
}

void TEditorFast::ReplaceTextEvent(void* Sender, const std::string& Find, const std::string& Replace,
                                   bool All, bool FromBeginning) {
    (void)Sender;
    if (!theForm || Find.empty()) return;
    // The focused line is searched too, and so is line 0 when starting from the beginning.
    int32_t from = All || FromBeginning ? 0 : theForm->FocusedLine();
    theForm->SetSideCaption("Replacing...");
    int cursors = 0;
    bool asking = true;
    bool yesToAll = false;
    int32_t replaced = 0;
    int32_t found = -1;
    const std::string question =
        "Replace this occurrence of:\r\"" + Find + "\"\rwith this:\r\"" + Replace + "\" ?";
    for (;;) {
        // Works line by line: one answer covers all occurrences in the line found, and the final
        // message counts lines, not occurrences.
        found = TextSearchFrom(Find, from, false);
        if (found < 0) break;
        FDisplayLine = found;
        if (asking) {
            // Brings the line into view with the focus on it before the question appears.
            SetFocus = true;
            DisplayLines();
            const int answer = vcl::MessageDlg(question, vcl::mtConfirmation,
                                               {vcl::mbYes, vcl::mbNo, vcl::mbCancel, vcl::mbYesToAll});
            if (answer == vcl::mrCancel) break;
            if (answer == vcl::mrYes || answer == vcl::mrYesToAll) {
                DoReplace(found, Find, Replace);
                ++replaced;
                DisplayLines();
            }
            if (answer == vcl::mrYesToAll) {
                asking = false;
                yesToAll = true;
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                ++cursors;
            }
        } else {
            // After Yes to all the lines change without being redrawn; the display is refreshed
            // once at the end.
            DoReplace(found, Find, Replace);
            ++replaced;
        }
        // Goes on with the next line, so a replacement that contains the searched text is not
        // found again.
        from = found + 1;
        if (!All) break;
    }
    if (replaced > 0)
        vcl::ShowMessage("Replaced [" + Find + "] with [" + Replace + "] on " + std::to_string(replaced) +
                         " line(s)");
    // found is still set after a cancel or a single replacement. A run that reached the end has -1
    // and redraws here if Yes to all was chosen.
    if ((found >= 0 || yesToAll) && theForm) {
        SetFocus = true;
        DisplayLines();
    }
    if (theForm) theForm->SetSideCaption(std::string());
    // Qt stacks override cursors, so each one set needs its own restore.
    while (cursors-- > 0)
        QGuiApplication::restoreOverrideCursor();
}

void TEditorFast::DoReplace(int32_t Line, const std::string& Find, const std::string& Replace) {
    const TProgramLines* lines = Buffer();
    if (!lines || Line < 0 || Line >= lines->Count()) return;
    // Goes through EditChanged so that the replacement can be undone. The new text is a separate
    // string, so the view of the old line is finished with before the buffer changes.
    EditChanged(this, etEdit, Line, ReplaceAllCaseFree(lines->View(Line), Find, Replace));
}

// ---- Help on a line -----------------------------------------------------------------------------------

void TEditorFast::ItemHelp(void* Sender, const std::string& Block) {
    (void)Sender;
    FHelpParser = std::make_unique<CNCLineParser>();
    FHelpParser->SetShowErrorDialogueBox(false);
    TCNC_Groups ops;
    // Opened when the block does not parse or holds neither a G nor an M code.
    int32_t topic = 10;
    if (FHelpParser->ParseLineContents(Block, ops)) {
        // A G code opens 10000 plus its rounded number, so G81 gives 10081. An M code in the same
        // block wins because it is checked last: "G1 M8" gives 20008.
        if (ops.Changed[gCode]) topic = 10000 + static_cast<int32_t>(std::lround(ops.Values[gCode]));
        if (ops.Changed[mCode]) topic = 20000 + static_cast<int32_t>(std::lround(ops.Values[mCode]));
    }
    vcl::Application.HelpTopic("Mill.chm", topic);
}
