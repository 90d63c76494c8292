/*
 * Reads NC program text line by line from the slots in FSlots and mirrors the progress in small
 * windows. FormList runs parallel to the slots: entry i is the window of slot i, so each step that
 * adds, drops or empties a slot does the same to the list. A sub-program is entered in two calls,
 * ShowSubProgram to open the slot and its window, then LoadFile to fill it. Without widgets the
 * entries are null and reading goes on unchanged.
 */
#include "interpreter/FileInput.h"

#include "core/DOpenPicDlg.h"
#include "interpreter/FastFileForm.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

namespace {

// Lines read between two refreshes of the progress window.
constexpr int32_t kUpdateEvery = 10;

// The cast gives null for a plain QCoreApplication and when no application object exists, so both
// count as having no widgets.
bool HaveWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void SetLabel(QLabel* label, const std::string& text) {
    if (label) label->setText(QString::fromStdString(text));
}

} // namespace

TFileInput::TFileInput(QWidget* AOwner) : TSlotsInput(AOwner) {
    CreateFileWindow();
}

TFileInput::~TFileInput() {
    for (int32_t i = WindowCount() - 1; i >= 0; --i)
        ReleaseWindow(i);
}

TFastFileInputForm* TFileInput::Window(int32_t Index) const {
    if (Index < 0 || Index >= WindowCount()) return nullptr;
    return FormList[static_cast<size_t>(Index)].data();
}

// A null entry is appended even without widgets, which keeps the list's indices equal to the slot
// numbers.
TFastFileInputForm* TFileInput::CreateFileWindow() {
    TFastFileInputForm* form = HaveWidgets() ? new TFastFileInputForm(theOwner) : nullptr;
    FormList.emplace_back(form);
    theForm = form;
    return form;
}

// The entry is emptied, not erased, so windows with higher numbers keep their places.
void TFileInput::ReleaseWindow(int32_t Index) {
    if (TFastFileInputForm* form = Window(Index)) form->Release();
    if (Index >= 0 && Index < WindowCount()) FormList[static_cast<size_t>(Index)] = nullptr;
}

bool TFileInput::LoadFile(std::string& FileName) {
    if (!TProgramSlots::ChooseProgramFile(*OpenDialog, FileName)) return false;
    if (TProgramSlots::IsCompiledFile(FileName)) return false;
    // With slots 0, 1 and 2, slot 2 pending and slot 1 a returned call of the same file, window 2
    // is erased and slot 1 is read again from its start.
    if (FSlots.SubProgramPending()) {
        const int32_t reuse = FSlots.ReusableSlot(FileName);
        if (reuse > 0) {
            // The window opened for the new slot goes with it; the earlier slot keeps its own.
            const int32_t pending = FSlots.PendingSlot();
            ReleaseWindow(pending);
            FormList.erase(FormList.begin() + pending);
            FSlots.ReuseSlot(reuse);
        }
    } else {
        // A new main program: whatever sub-programs the last run left open belong to the old one.
        Rewind();
    }
    // Taken only now, because both branches above can change the current slot.
    theForm = Window(FSlots.CurrentFileInput);
    const bool loaded = FSlots.LoadIntoCurrent(FileName);
    FLineCount = FSlots.theFile ? FSlots.theFile->LineTotal() : 0;
    if (loaded) ShowLoaded();
    return loaded;
}

void TFileInput::ShowLoaded() {
    if (!theForm) return;
    theForm->SetCaption(QString::fromStdString("File Input - " + FSlots.theFile->FileName));
    SetLabel(theForm->LineStatus1, "Total Lines = " + vcl::IntToStr(FLineCount));
    theForm->Progress->setMaximum(FLineCount);
}

// Works from the last window down to 1; window 0 stays and is merely cleared, as slot 0 is kept
// too.
void TFileInput::Rewind() {
    for (int32_t i = WindowCount() - 1; i >= 1; --i)
        ReleaseWindow(i);
    FormList.resize(1);
    FSlots.Rewind();
    theForm = Window(0);
    currentUpdate = 0;
    if (theForm) {
        theForm->Progress->setMinimum(0);
        theForm->Progress->setValue(0);
        SetLabel(theForm->LineStatus0, "");
        SetLabel(theForm->LineStatus1, "");
    }
}

// For the lines "G0X1" and "M30" the answers are 0 and 4, line breaks not counted; the next call
// answers -1 in the main program.
int32_t TFileInput::GetNextLine(std::string& Line, int32_t& LineNumber, int32_t& InputSource) {
    const TProgramSlots::TLineRead read = FSlots.ReadLine(Line, LineNumber);
    FLineCount = read.Total;
    InputSource = FSlots.CurrentFileInput;
    ShowProgress(read, LineNumber, Line);
    return read.Ended ? FSlots.EndMark() : read.Start;
}

void TFileInput::ShowProgress(const TProgramSlots::TLineRead& Read, int32_t LineNumber,
                              const std::string& Line) {
    // Set only when it changes: a QPointer assignment costs more than the line itself.
    if (TFastFileInputForm* form = Window(FSlots.CurrentFileInput); theForm != form) theForm = form;
    // One counter serves all slots, so every tenth call refreshes the window of whichever slot is
    // current. Past the end Index is -1 and the bar keeps its value.
    if (++currentUpdate >= kUpdateEvery) {
        currentUpdate = 0;
        if (theForm) {
            SetLabel(theForm->LineStatus0, "Line Number = " + vcl::IntToStr(LineNumber));
            SetLabel(theForm->LineStatus1, "Current Line = " + Line);
            if (Read.Index >= 0) theForm->Progress->setValue(Read.Index);
        }
    }
    // Done outside the counter, so the end shows at once, whatever the count.
    if (Read.Ended && theForm) {
        SetLabel(theForm->LineStatus1, "Total Lines = " + vcl::IntToStr(FLineCount));
        SetLabel(theForm->LineStatus0, "Done");
    }
}

std::string TFileInput::GetLineNumber(int32_t Number) {
    const TFastFileObj* slot = FSlots.theFile;
    if (!slot || Number < 1 || Number > slot->LineTotal()) return {};
    return std::string(slot->Line(Number - 1));
}

bool TFileInput::ShowSubProgram(int32_t InputSource) {
    // Fetched first, since OpenSubProgram makes the new slot current. The new window goes directly
    // below: a caller at top 100 with height 80 puts it at 180.
    TFastFileInputForm* caller = Window(FSlots.CurrentFileInput);
    FSlots.OpenSubProgram(InputSource);
    TFastFileInputForm* form = CreateFileWindow();
    if (form && caller) {
        const QRect above = caller->Bounds();
        form->SetBounds(QRect(above.left(), above.top() + above.height(), above.width(), above.height()));
    }
    return true;
}

// When the slots free nothing, the window stays as well.
void TFileInput::HideSubProgram(int32_t WhichOne) {
    if (!FSlots.HideSubProgram(WhichOne)) return;
    ReleaseWindow(WhichOne);
    theForm = Window(FSlots.CurrentFileInput);
}

// Rewind comes first, so no sub-program slot or window of the previous program outlives the change
// of text.
void TFileInput::SetText(const vcl::TStringList& NewProg) {
    Rewind();
    auto lines = std::make_unique<TProgramText>();
    lines->SetLines(NewProg);
    FSlots.SetMainText(std::move(lines));
    FLineCount = FSlots.theFile->LineTotal();
}
