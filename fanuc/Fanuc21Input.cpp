/*
 * Hands the stored program, or in MDI mode the MDI program, to its reader one line at a time. The
 * text and the two line counters live in the shared TFanucMemory; MDIMode picks which program and
 * counter the methods work on. HighlightedLine separately counts how far the screen highlight has
 * moved, so a Rewind of the counters can leave it further down until FullRewind or ShowChar
 * settles it. The memory also calls back here when it wants changes saved.
 */
#include "fanuc/Fanuc21Input.h"

#include "core/DOpenPicDlg.h"
#include "core/NetUtils.h"
#include "fanuc/FanucMemory.h"
#include "platform/rtl/FileNames.h"

#include <algorithm>

namespace {
const char* const FanucFilter = "Fanuc Files|*.FNC|Any File|*.*";
}

TFanuc21Input::TFanuc21Input(QWidget* AOwner, TFanucMemory& Screen)
    : TBasicInput(AOwner), theScreen(&Screen) {
    SaveDialog.DefaultExt = "FNC";
    SaveDialog.Filter = FanucFilter;
    SaveDialog.Title = "Save Fanuc File";
    SaveDialog.Options = {vcl::ofHideReadOnly, vcl::ofOverwritePrompt, vcl::ofEnableSizing};
    theScreen->OnSaveChanges = [this]() { SaveNotify(); };
}

TFanuc21Input::~TFanuc21Input() {
    // The callback holds this object and the memory outlives it, so it must be cleared here.
    theScreen->OnSaveChanges = nullptr;
}

int32_t& TFanuc21Input::ActiveCounter() const {
    return MDIMode ? theScreen->CurrentMDILine : theScreen->CurrentLineNumber;
}

int32_t TFanuc21Input::ActiveLineCount() const {
    return MDIMode ? theScreen->MDIProg.Count() : theScreen->MainProg.Count();
}

int32_t TFanuc21Input::CurrentLine() const {
    return std::max(ActiveCounter(), 0);
}

void TFanuc21Input::New() {
    TBasicInput::New();
    currentCharIndex = 0;
    theScreen->New();
}

bool TFanuc21Input::LoadFile(std::string& FileName) {
    // Taken before the save offer, so the open dialog starts in the folder of the program on hand
    // even if that is then saved elsewhere.
    const std::string current = theScreen->FFileName;
    // Unsaved edits are offered for saving, as on closing; an unchanged program is never rewritten.
    if (theScreen->ProgramChanged) SaveNotify();
    if (!current.empty() && vcl::FileExists(current)) OpenDialog->InitialDir = vcl::ExtractFilePath(current);
    OpenDialog->Filter = FanucFilter;
    OpenDialog->FilterIndex = 1;
    if (!ChooseFileWhenNoName(FileName, "FNC", "")) return false;
    if (MatchExtent(vcl::ExtractFileExt(FileName), "fnc")) {
        FileName.clear();
        return false;
    }
    if (!theScreen->LoadFile(FileName)) return false;
    theScreen->SetFilename(FileName);
    FullRewind();
    FLineCount = ActiveLineCount();
    return true;
}

std::string TFanuc21Input::SaveAs() {
    const std::string current = theScreen->FFileName;
    if (!current.empty()) {
        SaveDialog.FileName = current;
        SaveDialog.InitialDir = vcl::ExtractFilePath(current);
    }
    // The changed flag is cleared only once the file is written; a cancelled dialog or a failed
    // write keeps it, and the old name is returned.
    if (SaveDialog.Execute() && theScreen->SaveFile(SaveDialog.FileName)) {
        theScreen->SetFilename(SaveDialog.FileName);
        theScreen->ProgramChanged = false;
    }
    return theScreen->FFileName;
}

void TFanuc21Input::Rewind() {
    theScreen->CurrentLineNumber = 0;
    theScreen->CurrentMDILine = 0;
    currentCharIndex = 0;
    FRewoundBehindHighlight = HighlightedLine > 0;
}

int32_t TFanuc21Input::GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) {
    InputSource = 0;
    const vcl::TStringList& lines = MDIMode ? theScreen->MDIProg : theScreen->MainProg;
    int32_t& counter = ActiveCounter();
    FLineCount = lines.Count();
    // With three lines, calls from counter 0 return 0, 1 and 2, then 3 with an empty line, then
    // -1: the index just past the last line is still returned once.
    if (CurrentLine() < FLineCount) {
        if (counter < 0) counter = 0;
        Line = lines[counter];
    } else {
        Line.clear();
    }
    LineNumber = CurrentLine();
    ++counter;
    return LineNumber > FLineCount ? -1 : LineNumber;
}

void TFanuc21Input::SetNextLine(int32_t LineIndex) {
    // Rewind zeroes both counters, so it must come before the active one is set.
    Rewind();
    ActiveCounter() = LineIndex;
}

bool TFanuc21Input::GetNextBlock(TCNC_dataF&) {
    return false;
}

int32_t TFanuc21Input::GetLineContaining(const std::string& Text) {
    const vcl::TStringList& lines = MDIMode ? theScreen->MDIProg : theScreen->MainProg;
    for (int i = 0; i < lines.Count(); ++i)
        if (lines[i].find(Text) != std::string::npos) return i;
    return -1;
}

std::string TFanuc21Input::GetLineNumber(int32_t) {
    return std::string();
}

TInputPos TFanuc21Input::GetInputPos() {
    return csBegin;
}

void TFanuc21Input::ShowChar(int32_t CharIndex, int32_t) {
    TFScreen& screen = MDIMode ? *theScreen->FanucMDIEditor : *theScreen->FanucEditor;
    // The walk below goes only downwards, so a target above the highlight starts again from the
    // top: from 5 to 2 takes one rewind and two steps.
    if (CharIndex < HighlightedLine) {
        HighlightedLine = 0;
        theScreen->CurrentScreen().Rewind();
    }
    const int32_t count = ActiveLineCount();
    while (HighlightedLine < CharIndex && HighlightedLine <= count) {
        screen.LineDown();
        ++HighlightedLine;
    }
    if (HighlightedLine == CharIndex) FRewoundBehindHighlight = false;
}

void TFanuc21Input::ShowLine(int32_t) {}
bool TFanuc21Input::ShowSubProgram(int32_t) {
    return false;
}
void TFanuc21Input::HideSubProgram(int32_t) {}
void TFanuc21Input::DecrementInput() {}
void TFanuc21Input::ResetSubProg(int32_t) {}

void TFanuc21Input::Initialise() {
    Rewind();
    HighlightedLine = 0;
    theScreen->CurrentLineNumber = 0;
    theScreen->CurrentMDILine = 0;
    FLineCount = ActiveLineCount();
}

void TFanuc21Input::LoadNotify() {
    std::string name;
    LoadFile(name);
}

void TFanuc21Input::SaveNotify() {
    SaveAs();
}

void TFanuc21Input::FullRewind() {
    theScreen->CurrentScreen().Rewind();
    Rewind();
    // Rewind has just set this from HighlightedLine; the screen is back at the top as well, so it
    // is cleared afterwards.
    FRewoundBehindHighlight = false;
}

void TFanuc21Input::EditInputChange() {
    if (FOnInputChange) FOnInputChange(this);
}
