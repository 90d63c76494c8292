/*
 * Serves as the program input that reads from editor windows. Settings and callbacks are kept in
 * fields and handed to every window in EditorList, while SetUpWindow gives the same values to a
 * single window, so a new setting needs both paths. Questions about text and position go to
 * theEditor, the current window, and have a fixed answer when there is none. Entries of EditorList
 * can be null, which is why each loop tests them.
 */
#include "editors/EditorSource.h"

#include "core/DOpenPicDlg.h"
#include "core/Expanded.h"
#include "core/GeneralUtils.h"
#include "platform/rtl/FileNames.h"
#include "platform/ui/RichEdit.h"

#include <QBoxLayout>
#include <QMenu>

TEditorSource::TEditorSource(QWidget* AOwner) : TBasicInput(AOwner), theOwner(AOwner) {
    canSave = true;
}

TEditorSource::~TEditorSource() = default;

// Null stands both for an index outside the list and for an empty entry, so callers need one test.
TEditorDocument* TEditorSource::EditorAt(int32_t Index) const {
    return Index >= 0 && Index < static_cast<int32_t>(EditorList.size())
               ? EditorList[static_cast<size_t>(Index)]
               : nullptr;
}

void TEditorSource::SetUpWindow(TEditorDocument* Window, bool First) {
    Window->OnHiliteOutput = FOnHilite;
    // The lambda looks up FOnInputChange at each call, so a handler set later works without a loop
    // over the windows. It holds this, so the source must outlive the window's last change event.
    // OnHiliteOutput is a copy instead and has to be renewed by SetOnHilite.
    Window->OnEditorChange = [this](void* sender) { OnEditInputChange(sender); };
    Window->LineSelectChanged = FLineSelectChanged;
    Window->Setunits(FUnits);
    Window->FMachineName = FMachineName;
    Window->SetBilletSize(FBilletSize);
    Window->MaxTools = FMaxTools;
    Window->ToolOffsets = FToolOffsets;
    Window->Initialise(First);
    Window->SetTurbo(FTurbo);
}

void TEditorSource::OnEditInputChange(void* Sender) {
    if (FOnInputChange) FOnInputChange(Sender);
}

void TEditorSource::SetOnHilite(TLineNotify Proc) {
    FOnHilite = std::move(Proc);
    // Proc has been moved from, so the windows must be given the field.
    for (TEditorDocument* w : EditorList)
        if (w) w->OnHiliteOutput = FOnHilite;
}

void TEditorSource::SetCycleState(TCycleState State) {
    TBasicInput::SetCycleState(State);
    // No window is edited while a program runs from them.
    for (TEditorDocument* w : EditorList) {
        if (!w) continue;
        w->Control()->setReadOnly(State == csRunning);
        // Only menus directly under the window are switched; deeper ones are not searched for. Any
        // state other than csRunning enables them again.
        for (QMenu* menu : w->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
            menu->setEnabled(State != csRunning);
    }
}

void TEditorSource::SetLineSelectChanged(TLineNotify Proc) {
    // The loop hands out FLineSelectChanged, which is not assigned in this function, so the base
    // call has to stay ahead of it.
    TBasicInput::SetLineSelectChanged(Proc);
    for (TEditorDocument* w : EditorList)
        if (w) w->LineSelectChanged = FLineSelectChanged;
}

int32_t TEditorSource::GetCurrentLine() {
    return theEditor ? theEditor->getCurrentLine() : 0;
}

void TEditorSource::Save() {
    if (theEditor) theEditor->Save();
}

std::string TEditorSource::SaveAs() {
    return theEditor ? theEditor->SaveAs() : std::string();
}

// The result counts from 0, with -1 for no match or no editor. GetLineNumber counts from 1, so a
// line found here needs 1 added before it is passed there.
int32_t TEditorSource::GetLineContaining(const std::string& Text) {
    if (!theEditor) return -1;
    const vclui::TRichEdit* edit = theEditor->Control();
    for (int32_t i = 0; i < edit->LineCount(); ++i) {
        // The try is inside the loop so that a line that throws is passed over and the search goes
        // on with the next.
        try {
            if (FindToken(Text, edit->LineText(i))) return i;
        } catch (const std::exception&) {
            // A number that is no whole number matches nothing.
        }
    }
    return -1;
}

std::string TEditorSource::GetLineNumber(int32_t Number) {
    if (!theEditor || Number < 1 || Number > theEditor->Control()->LineCount()) return {};
    return theEditor->Control()->LineText(Number - 1);
}

TInputPos TEditorSource::GetInputPos() {
    if (!theEditor) return csBegin;
    const int32_t line = GetCurrentLine();
    if (line >= GetLineCount()) return csEnd;
    return line >= 1 ? csMiddle : csBegin;
}

void TEditorSource::ResetSubProg(int32_t InputSource) {
    // The window is chosen by index and need not be the current one; an index without a window
    // changes nothing.
    if (TEditorDocument* w = EditorAt(InputSource)) {
        w->currentCharIndex = 0;
        w->currentLineNumber = 0;
    }
}

void TEditorSource::Setunits(TUnits Value) {
    FUnits = Value;
    for (TEditorDocument* w : EditorList)
        if (w) w->Setunits(Value);
}

void TEditorSource::SetMachineName(const std::string& Value) {
    FMachineName = Value;
    for (TEditorDocument* w : EditorList)
        if (w) w->FMachineName = Value;
}

void TEditorSource::SetBilletSize(const TXYZ_Position& Value) {
    FBilletSize = Value;
    for (TEditorDocument* w : EditorList)
        if (w) w->SetBilletSize(Value);
}

void TEditorSource::SetMaxTools(int32_t Value) {
    FMaxTools = Value;
    for (TEditorDocument* w : EditorList)
        if (w) w->MaxTools = Value;
}

void TEditorSource::SetToolOffsets(TToolOffsets* Value) {
    // Only the pointer is passed on, so the table must stay alive while the source or a window may
    // use it; nothing here deletes it.
    FToolOffsets = Value;
    for (TEditorDocument* w : EditorList)
        if (w) w->ToolOffsets = Value;
}

void TEditorSource::SetTurbo(bool Value) {
    FTurbo = Value;
    for (TEditorDocument* w : EditorList)
        if (w) w->SetTurbo(Value);
}

std::vector<std::string> TEditorSource::GetCurrentText() {
    return theEditor ? theEditor->Control()->Lines() : std::vector<std::string>();
}

std::string TEditorSource::GetText() {
    return theEditor ? theEditor->Control()->Text() : std::string();
}

int32_t TEditorSource::GetCurrentColumn() {
    return theEditor ? theEditor->getCurrentColumn() : 0;
}

int32_t TEditorSource::GetLineCount() {
    return theEditor ? theEditor->Control()->LineCount() : 0;
}

void TEditorSource::SetCurrentLine(int32_t Line) {
    if (!theEditor) return;
    // A call also moves the keyboard focus into the editor, not just the line.
    theEditor->Control()->setFocus();
    theEditor->setCurrentLine(Line);
}

// True means the extension does not match "fnc". Name is both input and output: when it has no
// file part, such as a bare folder ending in a separator, the user is asked and the choice is
// written back.
bool TEditorSource::PrepareLoad(std::string& Name) {
    if (vcl::ExtractFileName(Name).empty()) {
        TDOpenPictureDialog& dialog = GetOpenDialog();
        dialog.InitialDir = vcl::ExtractFilePath(Name);
        dialog.DefaultExt = "FNC";
        dialog.Title = "Open CNC File";
        // The dialog is obtained by reference and can carry an earlier choice, so the name is
        // cleared before it opens. On cancel Name stays as it was, and the extension test still
        // runs on it.
        dialog.FileName.clear();
        if (dialog.Execute()) Name = dialog.FileName;
    }
    return !MatchExtent(vcl::ExtractFileExt(Name), "fnc");
}

void TEditorSource::DockExpanded(TEditorDocument* Window) {
    // The former panel goes first, as Expanded holds just one and its pointer is overwritten next.
    ReleaseExpanded();
    Expanded = new TExpanded(Window);
    // With any other kind of layout the panel is still created for the window but not placed in a
    // layout.
    if (auto* box = qobject_cast<QBoxLayout*>(Window->layout())) box->addWidget(Expanded);
    Expanded->hide();
}

void TEditorSource::ReleaseExpanded() {
    delete Expanded;
    // Resetting the pointer makes a repeated call harmless, since deleting null does nothing.
    Expanded = nullptr;
}
