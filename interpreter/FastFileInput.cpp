/*
 * Keeps the open NC programs in numbered slots and reads lines from the selected one. Slot 0 is
 * the main program; each sub-program gets a further slot, and FCaller records which slot called
 * it. Opening a sub-program takes two steps: OpenSubProgram adds a pending slot, then LoadFile
 * fills it or drops it for a returned slot with the same file. CurrentFileInput is the chosen
 * number and theFile the object in use, and the two can differ until the slot is looked up again.
 * TFastFileInput puts file choice and a line count on top.
 */
#include "interpreter/FastFileInput.h"

#include "core/DOpenPicDlg.h"
#include "core/GeneralUtils.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// A line holds the token when its address letter is followed by the token's number. A line whose
// number part is no whole number simply does not hold it.
bool LineHoldsToken(const std::string& token, std::string_view line) {
    try {
        return FindToken(token, line);
    } catch (const std::exception&) {
        return false;
    }
}

// Line := Text (which never lies in Line). A line no longer than the one before is written over in
// place, without the library's general assignment (that looks for an overlapping source first).
void CopyLine(std::string_view Text, std::string& Line) {
    if (Text.size() <= Line.size()) {
        // With "N10 X5" in Line and "M30" as Text, three characters are overwritten and the resize
        // cuts the rest. An empty view may have a null pointer, which memcpy must not be given.
        if (!Text.empty()) std::memcpy(Line.data(), Text.data(), Text.size());
        Line.resize(Text.size());
    } else {
        Line.assign(Text.data(), Text.size());
    }
}

} // namespace

// ---- TProgramSlots ----------------------------------------------------------------------------

TProgramSlots::TProgramSlots() {
    // The main program has no caller, and -1 is what ends the walk in OnCallChain.
    CreateFileInput(-1);
}

int32_t TProgramSlots::CreateFileInput(int32_t Caller) {
    FileInputList.push_back(std::make_unique<TFastFileObj>());
    // Both lists are indexed by slot number, so they must grow and shrink together.
    FCaller.push_back(Caller);
    theFile = FileInputList.back().get();
    return Count() - 1;
}

int32_t TProgramSlots::OpenSubProgram(int32_t InputSource) {
    // The calling slot is stored as the caller, and the new slot becomes current before any file
    // is loaded into it.
    CurrentFileInput = CreateFileInput(InputSource);
    FPending = CurrentFileInput;
    return CurrentFileInput;
}

// Follows FCaller upwards and counts From itself. If slot 2 was called by 1 and 1 by 0, asking for
// slot 1 from 2 visits 2, then 1, and answers true.
bool TProgramSlots::OnCallChain(int32_t Slot, int32_t From) const {
    // Each step goes to a caller opened earlier or reused from one that had returned, so the chain
    // ends; the bound only guards against a corrupted list.
    for (int32_t steps = 0; From >= 0 && From < Count() && steps <= Count(); ++steps) {
        if (From == Slot) return true;
        From = FCaller[static_cast<size_t>(From)];
    }
    return false;
}

int32_t TProgramSlots::ReusableSlot(const std::string& FileName) const {
    // Only the newest slot can be dropped without renumbering the windows opened after it.
    if (FPending < 0 || FPending != Count() - 1) return -1;
    // LoadIntoCurrent stores resolved paths, so the wanted name is resolved too before comparing.
    const std::string wanted = ProgramPath(FileName);
    const int32_t caller = FCaller[static_cast<size_t>(FPending)];
    for (int32_t i = 1; i < Count(); ++i) {
        const TFastFileObj* slot = Slot(i);
        // Hidden sub-programs leave a null slot behind, and a slot without a file name cannot
        // match.
        if (i == FPending || !slot || slot->FileName.empty()) continue;
        if (slot->FileName == wanted && !OnCallChain(i, caller)) return i;
    }
    return -1;
}

void TProgramSlots::ReuseSlot(int32_t Reuse) {
    if (FPending < 0 || !Slot(Reuse) || Reuse == FPending) return;
    // The reused slot takes over the new caller, which must be copied before the pending entry is
    // erased.
    FCaller[static_cast<size_t>(Reuse)] = FCaller[static_cast<size_t>(FPending)];
    FileInputList.erase(FileInputList.begin() + FPending);
    FCaller.erase(FCaller.begin() + FPending);
    FPending = -1;
    CurrentFileInput = Reuse;
    // theFile pointed at the erased object until here.
    theFile = Slot(Reuse);
}

bool TProgramSlots::LoadIntoCurrent(const std::string& FileName) {
    // Cleared before anything can fail, so a failed load does not leave the slot pending, and the
    // next LoadFile starts a main program.
    FPending = -1;
    if (!theFile) return false;
    theFile->StringBuffer.reset();
    theFile->Text = std::make_unique<TProgramText>();
    theFile->currentLineNumber = 0;
    theFile->currentCharIndex = 0;
    theFile->FileName = ProgramPath(FileName);
    return theFile->Text->LoadFromFile(theFile->FileName);
}

void TProgramSlots::SetMainText(std::unique_ptr<TProgramText> Lines) {
    // Rewind comes first: it drops the sub-programs and points theFile at slot 0, so the text
    // lands in the main program.
    Rewind();
    theFile->StringBuffer.reset();
    theFile->Text = std::move(Lines);
    theFile->FileName.clear();
}

TProgramSlots::TLineRead TProgramSlots::ReadLine(std::string& Line, int32_t& LineNumber) {
    std::string_view text;
    const TLineRead read = ReadLine(text, LineNumber);
    CopyLine(text, Line);
    return read;
}

void TProgramSlots::SetNextLine(int32_t LineIndex) {
    // The index counts from zero, and negative values become 0. There is no upper limit;
    // GetInputPos reports an index past the last line as csEnd.
    if (theFile && theFile->HasText()) theFile->currentLineNumber = std::max(LineIndex, 0);
}

int32_t TProgramSlots::GetLineContaining(const std::string& Text) {
    theFile = Slot(CurrentFileInput);
    // Falls back to the main program when the current slot has been hidden.
    if (!theFile) theFile = Slot(0);
    if (!theFile) return -1;
    const int32_t before = theFile->currentLineNumber;
    const int32_t beforeChars = theFile->currentCharIndex;
    theFile->currentLineNumber = 0;
    theFile->currentCharIndex = 0;
    for (int32_t i = 0; i < theFile->LineTotal(); ++i) {
        if (LineHoldsToken(Text, theFile->Line(i))) {
            // Reading goes on after the match: a hit at index 4 returns 4 and makes 5 the next
            // line. The scan starts at the top, so the first match wins even if it lies before the
            // old place.
            theFile->currentLineNumber = i + 1;
            return i;
        }
    }
    // The caller stops the run; the reader keeps its place.
    theFile->currentLineNumber = before;
    theFile->currentCharIndex = beforeChars;
    return -1;
}

TInputPos TProgramSlots::GetInputPos() const {
    if (!theFile || !theFile->HasText()) return csBegin;
    const int32_t total = theFile->LineTotal();
    const int32_t next = theFile->currentLineNumber;
    // A program with lines that has not been read is at its beginning, however short it is, so that
    // a one-line program can be started.
    if (next == 0 && total > 0) return csBegin;
    // With ten lines, a next index of 1 to 8 is csMiddle and 9 or more is csEnd. A text without
    // lines also ends here, since 0 >= -1.
    if (next >= total - 1) return csEnd;
    if (next >= 1) return csMiddle;
    return csBegin;
}

void TProgramSlots::ResetSubProg(int32_t InputSource) {
    if (TFastFileObj* slot = Slot(InputSource)) slot->currentLineNumber = 0;
}

void TProgramSlots::SetEditorInput(int32_t WhichEditor) {
    // Only the number changes; theFile keeps its slot until it is next looked up.
    CurrentFileInput = WhichEditor;
}

void TProgramSlots::DecrementInput() {
    // Goes straight to the main program, however deep the calls are.
    CurrentFileInput = 0;
}

bool TProgramSlots::HideSubProgram(int32_t WhichOne) {
    if (Count() < 2 || WhichOne < 1 || WhichOne >= Count()) return false;
    // The slot is emptied but not erased, so later slots keep their numbers, and its caller entry
    // still links the chain.
    FileInputList[static_cast<size_t>(WhichOne)].reset();
    if (FPending == WhichOne) FPending = -1;
    // theFile may have pointed at the object just freed. Hiding the current slot leaves it null.
    theFile = Slot(CurrentFileInput);
    return true;
}

void TProgramSlots::Rewind() {
    // Destroys every sub-program. Slot 0 is still there, because HideSubProgram refuses numbers
    // below 1.
    FileInputList.resize(1);
    FCaller.resize(1);
    FPending = -1;
    CurrentFileInput = 0;
    theFile = FileInputList.front().get();
    theFile->currentCharIndex = 0;
    theFile->currentLineNumber = 0;
}

std::string TProgramSlots::ProgramPath(const std::string& FileName) {
    // An empty name stays empty instead of being resolved to some folder.
    return FileName.empty() ? std::string() : win::ResolvePath(FileName);
}

bool TProgramSlots::ChooseProgramFile(vcl::TOpenDialog& Dialog, std::string& FileName) {
    // A path with a file name part is accepted without asking. One that ends in a separator has
    // none, so the dialog opens in that folder.
    if (!vcl::ExtractFileName(win::ToPosixText(FileName)).empty()) return true;
    Dialog.InitialDir = ProgramPath(FileName);
    Dialog.Filter = "Fanuc Miller File (*.fnc)|*.FNC|All Files (*.*)|*.*";
    Dialog.DefaultExt = "FNC";
    Dialog.Title = "Open CNC File";
    if (!Dialog.Execute()) return false;
    FileName = Dialog.FileName;
    return true;
}

bool TProgramSlots::IsCompiledFile(const std::string& FileName) {
    return vcl::UpperCase(vcl::ExtractFileExt(win::ToPosixText(FileName))) == ".XNC";
}

// ---- TFastFileInput ---------------------------------------------------------------------------

void TSlotsInput::SetNextLine(int32_t LineIndex) {
    FSlots.SetNextLine(LineIndex);
}

int32_t TSlotsInput::GetLineContaining(const std::string& Text) {
    return FSlots.GetLineContaining(Text);
}

TInputPos TSlotsInput::GetInputPos() {
    return FSlots.GetInputPos();
}

void TSlotsInput::DecrementInput() {
    FSlots.DecrementInput();
}

void TSlotsInput::SetEditorInput(int32_t WhichEditor) {
    FSlots.SetEditorInput(WhichEditor);
}

void TSlotsInput::ResetSubProg(int32_t InputSource) {
    FSlots.ResetSubProg(InputSource);
}

int32_t TSlotsInput::CreateFileInput() {
    // Records the current slot as caller but, unlike OpenSubProgram, neither selects the new slot
    // nor marks it pending.
    return FSlots.CreateFileInput(FSlots.CurrentFileInput);
}

TFastFileInput::TFastFileInput(QWidget* AOwner) : TSlotsInput(AOwner) {}

TFastFileInput::~TFastFileInput() = default;

int32_t TFastFileInput::GetActiveEditor() {
    return FSlots.CurrentFileInput;
}

bool TFastFileInput::LoadFile(std::string& FileName) {
    if (!TProgramSlots::ChooseProgramFile(*OpenDialog, FileName)) return false;
    if (TProgramSlots::IsCompiledFile(FileName)) return false;
    // A pending slot is what tells a sub-program from a new main program, so ShowSubProgram has to
    // come before this call.
    if (FSlots.SubProgramPending()) {
        const int32_t reuse = FSlots.ReusableSlot(FileName);
        if (reuse > 0) FSlots.ReuseSlot(reuse);
    } else {
        // A new main program: whatever sub-programs the last run left open belong to the old one.
        FSlots.Rewind();
    }
    const bool loaded = FSlots.LoadIntoCurrent(FileName);
    // Counts the program just loaded, which may be a sub-program.
    FLineCount = FSlots.theFile ? FSlots.theFile->LineTotal() : 0;
    return loaded;
}

void TFastFileInput::Rewind() {
    FSlots.Rewind();
}

int32_t TFastFileInput::GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) {
    std::string_view text;
    const int32_t result = GetNextLineView(text, LineNumber, InputSource);
    CopyLine(text, Line);
    return result;
}

bool TFastFileInput::ShowSubProgram(int32_t InputSource) {
    // Only prepares the slot; its text arrives with the next LoadFile.
    FSlots.OpenSubProgram(InputSource);
    return true;
}

void TFastFileInput::HideSubProgram(int32_t WhichOne) {
    FSlots.HideSubProgram(WhichOne);
}

void TFastFileInput::SetText(const std::string& NewProg) {
    auto lines = std::make_unique<TProgramText>();
    lines->SetText(NewProg);
    FSlots.SetMainText(std::move(lines));
    // lines is empty after the move, so the count comes from the slot, which SetMainText has made
    // slot 0.
    FLineCount = FSlots.theFile->LineTotal();
}
