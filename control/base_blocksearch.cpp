// The control core's block search: the window that restarts a program part-way, the scan up to the
// target line, the run from it, and the "Processing . . ." window of scans.
#include "control/BlockSearch.h"
#include "control/QuickInfo.h"
#include "control/base.h"

#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/NetUtils.h"
#include "interpreter/CNC_ABS.h"
#include "interpreter/ParsedOutput.h"
#include "platform/app/Dialogs.h"

#include <QApplication>

namespace {

// Restarts a program part-way: the program is scanned up to a chosen line, and the cycle then
// starts there with the state the scan built up. ShowBlockSearch opens the window and routes its
// requests back to this class. A search goes to DoBlockSearch, which rewinds before it scans; a
// run goes to RunProgramFromLine, which takes over the scan's BlockSearchOPS before CycleStart.
// Windows are made only under a QApplication, because Qt cannot create a widget without one.
bool WidgetsAvailable() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

bool TBaseForm::ShowBlockSearch(bool Show) {
    // A running or paused cycle turns a request to show into a close. Closing marks the pre-scan
    // copy dirty, so the next search copies the program again.
    if (!Show || FCycleState != csStopped) {
        if (BlockSearchForm) {
            FPreParseDirty = true;
            FreeBlockSearch();
        }
        return false;
    }
    if (!WidgetsAvailable()) return false;
    // An existing window is used again, but the links below are renewed on each call so that it
    // works with the present units, tools, input and machine.
    if (!BlockSearchForm)
        BlockSearchForm = new TBlockSearchForm(Main().SourceWindowOwner(),
                                               NetUtil != nullptr ? NetUtil->MainIni.get() : nullptr);
    TBlockSearchForm& form = *BlockSearchForm;
    form.Convertor = Convert.get();
    form.SetUnits(currentUnits);
    form.FOnBlockSearch = [this](void* sender, int32_t line) { DoBlockSearch(sender, line); };
    form.FOnProgramRun = [this](void* sender, int32_t line) { RunProgramFromLine(sender, line); };
    form.FOnLinearRequest = [this](void* sender, const TLinearMove& move, bool allow) {
        LinearRequest(sender, move, allow);
    };
    form.FMachineRequestEvent = [this](void* sender, TRequestData& request) {
        MachineRequest(sender, request);
    };
    form.FOnGetCurrentBlock = [this](void* sender) { BlockSearchGetCurrent(sender); };
    form.FOnWaitMoveFinished = [this](void* sender) { WaitMoveFinished(sender); };
    form.FOnSafePosition = [this](TXYZPos& Position) { return AutoDatumSafePosition(Position); };
    form.ToolData = ToolOffsets.get();
    form.theInput = theInput;
    form.theMachine = TheMachine.get();
    if (theInput != nullptr) form.SetTargetLine(theInput->GetCurrentLine());
    form.show();
    // Qt does not show a hidden parent when its child is shown, so a surrounding frame needs its
    // own call.
    if (QWidget* frame = form.parentWidget()) frame->show();
    return true;
}

void TBaseForm::FreeBlockSearch() {
    if (!BlockSearchForm) return;
    TBlockSearchForm* form = BlockSearchForm.data();
    // The member is emptied before the delete, so code reached during destruction finds no window.
    BlockSearchForm.clear();
    delete form;
}

void TBaseForm::DoBlockSearch(void*, int32_t LineNumber) {
    // CycleRewind restores the modal groups only while this flag is false (and ResetOnRewind is
    // set), so it goes up after the rewind; otherwise a second search would begin with modes left
    // by the first.
    BlockSearching = false;
    CycleRewind();
    BlockSearching = true;
    ShowQuickInfo(true, "Searching for block: " + std::to_string(LineNumber));
    if (FPreParseDirty && FastFileInput) CopyProgramToPreScan();
    PreParseFile(FMainCNCFileName, false, LineNumber);
    // A scan that could not start (no program, a cycle running) ends the search here, so the window
    // is not left waiting for it.
    if (!PreParsing && BlockSearching) {
        if (BlockSearchForm) BlockSearchForm->CancelSearch();
        ParsingComplete();
    }
}

void TBaseForm::RunProgramFromLine(void*, int32_t LineNumber) {
    if (TheMachine && TheMachine->currentMode != modeAuto) {
        vcl::ShowMessage("Please select AUTO mode for this command");
        return;
    }
    if (theInput != nullptr) theInput->SetNextLine(LineNumber - 1);
    Ops->Assign(*BlockSearchOPS);
    const auto& v = Ops->Values;
    // Incremental moves after the line go on from where the scan stood.
    CNC_ABS->SetLastPosition(static_cast<double>(v[xPrefix]), static_cast<double>(v[yPrefix]),
                             static_cast<double>(v[zPrefix]), static_cast<double>(v[aPrefix]),
                             static_cast<double>(v[bprefix]), static_cast<double>(v[cPrefix]));
    Main().SetControlEnabled(mcPause, true);
    CycleStart();
}

void TBaseForm::BlockSearchGetCurrent(void*) {
    if (BlockSearchForm && theInput != nullptr) BlockSearchForm->SetTargetLine(theInput->GetCurrentLine());
}

void TBaseForm::ShowQuickInfo(bool Show, const std::string& Title) {
    if (!WidgetsAvailable()) return;
    if (!Show) {
        // Hidden, not destroyed: the next call shows the same window with new texts.
        if (QuickInfo) QuickInfo->hide();
        return;
    }
    if (!QuickInfo) QuickInfo = std::make_unique<TQuickInfo>();
    QuickInfo->SetTexts(Title.empty() ? std::string("Pre-Scanning Program") : Title, "Please Wait");
    QuickInfo->show();
}
