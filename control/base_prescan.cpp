// The control core's pre-scan: the whole program runs through the parser and the pipeline from an
// in-memory copy, one block per report of the pre-scan collector, to gather the program's blocks,
// extents, tools and billet. It is no run: the cycle state is never announced, no machine link or
// output takes part or is stopped, and the core's run state is put back when it ends.
#include "control/base.h"

#include "control/BlockSearch.h"
#include "core/NetUtils.h"
#include "interpreter/ProgInfo.h"

#include "core/BasicInput.h"
#include "core/convert.h"
#include "editors/EditorFast.h"
#include "editors/EditorSource.h"
#include "interpreter/CNC_ABS.h"
#include "interpreter/Calc_CNC.h"
#include "interpreter/CircularExpand.h"
#include "interpreter/CycleExpand.h"
#include "interpreter/FastFileInput.h"
#include "interpreter/FileInput.h"
#include "interpreter/ParsedOutput.h"
#include "platform/rtl/FileNames.h"
#include "platform/win/WinPaths.h"
#include <QApplication>

namespace {

// A pre-scan ends once the collector holds more blocks than this.
constexpr int32_t kMaxPreScanLines = 5000000;

bool ProgramFileExists(const std::string& FileName) {
    return !FileName.empty() && vcl::FileExists(win::ResolvePath(FileName));
}

} // namespace

TParsedOutput* TBaseForm::PreScanOutput() const {
    return static_cast<TParsedOutput*>(ParsedOutput.get());
}

void TBaseForm::CopyProgramToPreScan() {
    if (!FastFileInput || theInput == nullptr || theInput == FastFileInput.get()) return;
    const TProgramSlots* programs = nullptr;
    if (auto* file = dynamic_cast<TFileInput*>(theInput))
        programs = &file->Slots();
    else if (auto* memory = dynamic_cast<TFastFileInput*>(theInput))
        programs = &memory->Slots();
    else if (auto* fast = dynamic_cast<TEditorFast*>(theInput))
        programs = &fast->Slots();
    if (TEditorSource* editor = EditorSource()) {
        FastFileInput->SetText(editor->GetText());
        return;
    }
    if (programs == nullptr) return;
    const TFastFileObj* program = programs->Slot(0);
    FastFileInput->SetText(program != nullptr ? program->AllText() : std::string());
}

void TBaseForm::PreParseFile(const std::string& FNCFile, bool ReLoad, int32_t SearchLine) {
    // A pre-scan reads in place of the program source: never while a program runs.
    if (FCycleState != csStopped && !PreParsing) return;
    FParseStopLine = SearchLine;
    if (!BlockSearching) ShowQuickInfo(true);

    const bool fileExists = ProgramFileExists(FNCFile);
    if (!FastFileInput) {
        FastFileInput = std::make_unique<TFastFileInput>(nullptr);
        if (!fileExists || !ReLoad) CopyProgramToPreScan();
    }
    // A pre-scan started while one runs takes over its saved state and its source.
    if (!PreParsing) {
        FPreScanSaved = std::make_unique<TPreScanSaved>();
        TPreScanSaved& saved = *FPreScanSaved;
        saved.CycleState = FCycleState;
        saved.Ops.Assign(*Ops);
        saved.G92X = Convert->G92XOffset;
        saved.G92Y = Convert->G92YOffset;
        saved.G92Z = Convert->G92ZOffset;
        saved.Transforms = Transforms;
        saved.TransformData = TransformData;
        saved.IdentCount = IdentCount;
        saved.CurrentSubProg = CurrentSubProg;
        saved.SubProgramCount = SubProgramCount;
        saved.SubProgram = SubProgram;
        saved.SubIdentity = SubIdentity;
        OriginalInput = theInput;
    }
    theInput = FastFileInput.get();
    if (fileExists && ReLoad) {
        std::string name = FNCFile;
        FastFileInput->LoadFile(name);
    }

    if (ParsedOutput) ParsedOutput->stopped = true;
    ParsedOutput.reset();
    auto output = std::make_unique<TParsedOutput>();
    output->ownerHandle = FHandle;
    output->SetConvertor(Convert.get());
    output->Initialise();
    ParsedOutput = std::move(output);

    ResetPipelineForStart();
    // The pipeline reads only while the core runs; the state is set without telling anybody.
    FCycleState = csRunning;
    TrapM30 = 0;
    FPreParseDirty = false;
    PreParsing = true;
    ParsedOutput->Execute();
}

void TBaseForm::ParsedOutputNextNotify(void*) {
    TParsedOutput* output = PreScanOutput();
    if (!PreParsing || output == nullptr) return;
    // Stopped from outside (Stop, Escape, an error of a stage that stops the cycle).
    if (FCycleState != csRunning) {
        AbortPreScan();
        return;
    }

    const bool got = Calc_CNC->Get_data(*dataG);
    if (!PreParsing) return; // a parse error has ended the pre-scan
    if (FCycleState != csRunning) {
        AbortPreScan();
        return;
    }
    if (!got) dataG->G = EndOfFile;
    if (dataG->G == EndOfFile) FCycleState = csStopped;
    if (dataG->M == fnc_endofprogram || dataG->G == EndOfFile) TrapM30 = fnc_endofprogram;

    // An M99 of the main program would loop for ever.
    const bool ends = (dataG->InputSource == 0 && dataG->M == fnc_SubReturn) ||
                      output->GetLineCount() > kMaxPreScanLines ||
                      (FParseStopLine > 0 && dataG->LineNumber == FParseStopLine);
    if (FParseStopLine > 0 && dataG->LineNumber == FParseStopLine - 1) *BlockSearchDataG = *dataG;

    GCodeOperations(*dataG);
    if (!PreParsing) return;
    const bool stoppedMeanwhile = FCycleState != csRunning && dataG->G != EndOfFile;
    if (stoppedMeanwhile) {
        AbortPreScan();
        return;
    }

    if (!ends) output->Do_It(*dataG);
    if ((TrapM30 == fnc_endofprogram && FCycleState == csStopped) || ends) EndPreScan();
}

void TBaseForm::EndPreScan() {
    FinishPreScanState();
    ParsingComplete();
}

void TBaseForm::AbortPreScan() {
    // A pre-scan that did not reach its end yields no program billet.
    FPreParseDirty = true;
    EndPreScan();
}

void TBaseForm::FinishPreScanState() {
    if (ParsedOutput) ParsedOutput->stopped = true;
    Calc_CNC->SetStopped(true);
    TrapM30 = 0;
    std::unique_ptr<TPreScanSaved> saved = std::move(FPreScanSaved);
    if (FCycleState == csRunning) FCycleState = saved ? saved->CycleState : csStopped;
    // A block search keeps the state the scan reached: the run goes on from it.
    if (BlockSearching || !saved) return;
    if (FastFileInput) FastFileInput->Rewind();
    CycleExpand->Reset();
    CircularExpand->Reset();
    CNC_ABS->Reset();
    Ops->Assign(saved->Ops);
    Convert->G92XOffset = saved->G92X;
    Convert->G92YOffset = saved->G92Y;
    Convert->G92ZOffset = saved->G92Z;
    Transforms = saved->Transforms;
    TransformData = saved->TransformData;
    IdentCount = saved->IdentCount;
    CurrentSubProg = saved->CurrentSubProg;
    SubProgramCount = saved->SubProgramCount;
    SubProgram = saved->SubProgram;
    SubIdentity = saved->SubIdentity;
    ShowModalData(*Ops);
    Main().ShowTransformations(Transforms, TransformData);
}

void TBaseForm::ParsingComplete() {
    const bool searched = BlockSearching;
    BlockSearching = false;
    ShowQuickInfo(false);
    PreParsing = false;
    // A source chosen while the pre-scan ran stays; otherwise the user's source comes back.
    if (FastFileInput && theInput == FastFileInput.get() && OriginalInput != nullptr)
        theInput = OriginalInput;
    OriginalInput = nullptr;
    const TParsedOutput* output = PreScanOutput();
    if (!FPreParseDirty && output != nullptr) {
        const TParsedList& list = *output->ParseList;
        Main().SetDefaultBilletSize(list.BilletX, list.BilletY, list.BilletZ);
    }
    if (searched && BlockSearchForm) {
        BlockSearchForm->ParseList = output != nullptr ? output->ParseList.get() : nullptr;
        BlockSearchForm->FinishedSearching();
    }
    if (ProgInfoForm && !FPreParseDirty) RebuildProgInfo();
}

void TBaseForm::ShowProgInfo(bool Show) {
    IMainWindowServices& main = Main();
    if (!Show) {
        FreeProgInfo();
        return;
    }
    if (theInput == nullptr) {
        main.SetControlDown(mcProgramInfo, false);
        return;
    }
    if (FPreParseDirty) {
        if (FastFileInput) CopyProgramToPreScan();
        PreParseFile(FMainCNCFileName, false, 0);
    }
    if (!ParsedOutput || FPreParseDirty) {
        main.SetControlDown(mcProgramInfo, false);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    if (!ProgInfoForm) {
        ProgInfoForm =
            new TProgInfo(main.SourceWindowOwner(), NetUtil != nullptr ? NetUtil->MainIni.get() : nullptr);
        ProgInfoForm->OnUpdateEvent = [this](void* sender) { ProgInfoUpdate(sender); };
        ProgInfoForm->SetUnits(currentUnits);
    }
    RebuildProgInfo();
    ProgInfoForm->show();
    if (QWidget* frame = ProgInfoForm->parentWidget()) frame->show();
}

void TBaseForm::RebuildProgInfo() {
    TProgInfoPath& path = ProgInfoForm->Path;
    const TParsedOutput* output = PreScanOutput();
    path.ParsedData = output != nullptr ? output->ParseList.get() : nullptr;
    path.ToolData = ToolOffsets.get();
    path.OffsetData = WorkOffsets.get();
    path.MachineData = MachData.get();
    ProgInfoForm->CreateInfo();
}

void TBaseForm::ProgInfoUpdate(void*) {
    if (FCycleState != csStopped) return;
    if (FastFileInput) CopyProgramToPreScan();
    PreParseFile(FMainCNCFileName, false, 0);
}

void TBaseForm::FreeProgInfo() {
    if (!ProgInfoForm) return;
    TProgInfo* form = ProgInfoForm.data();
    ProgInfoForm.clear();
    delete form;
}
