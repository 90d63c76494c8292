// The control core's block loop: the rendezvous of outputs and links, fetching a block from a stored
// source or through the pipeline's pull chain, the core's own effects of a block, and the errors of
// the parser and the stages.
#include "control/base.h"

#include "control/BlockSearch.h"

#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/MachProbDlg.h"
#include "core/Read_Machinedata_file.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "interpreter/Base_cnc.h"
#include "interpreter/BasicOutput.h"
#include "interpreter/CNC_ABS.h"
#include "interpreter/CNC_Metric.h"
#include "interpreter/Calc_CNC.h"
#include "interpreter/CircularExpand.h"
#include "interpreter/CornerChamfer.h"
#include "interpreter/CutterComp.h"
#include "interpreter/CycleExpand.h"
#include "interpreter/NCLineParser.h"
#include "interpreter/Optimise.h"
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"

#include <QApplication>
#include <QLabel>

#include <cmath>

namespace {

bool HasWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Flags of the rendezvous (indexes of Sunk).
constexpr int kRealLinkFlag = 1;
constexpr int kSimulatedLinkFlag = 2;
constexpr int kDraw2D3DFlag = 3;
constexpr int kGenericFlag = 4;
constexpr int kCompiledFlag = 5;
constexpr int kLastComparedFlag = 5;

} // namespace

// ---------------------------------------------------------------------------------------------------
// The rendezvous

int32_t TBaseForm::ParticipantFlag(void* Sender) const {
    if (Sender == nullptr) return 0;
    if (TheMachine && Sender == TheMachine.get()) {
        if (MachineKind == mlReal) return kRealLinkFlag;
        if (MachineKind == mlSimulated) return kSimulatedLinkFlag;
        return 0; // the link without hardware is never waited for
    }
    if (Sender == Output(oDraw2D3D)) return kDraw2D3DFlag;
    if (Sender == Output(oGeneric)) return kGenericFlag;
    if (Sender == Output(oCompiled)) return kCompiledFlag;
    return 0;
}

bool TBaseForm::ParticipantExpected(int32_t Flag) const {
    IMainWindowServices& main = Main();
    switch (Flag) {
    case kRealLinkFlag:
        return MachineKind == mlReal && MachineInAuto();
    case kSimulatedLinkFlag:
        return MachineKind == mlSimulated && MachineInAuto();
    case kDraw2D3DFlag:
        return main.ControlDown(mcDraw2D3D) || Output(oDraw2D3D) != nullptr;
    case kGenericFlag:
        return main.ControlDown(mcPostOutput);
    case kCompiledFlag:
        return main.ControlDown(mcCompiled);
    default:
        return false;
    }
}

void TBaseForm::NextNotify(void* Sender) {
    // A pre-scan holds the pipeline; a report reaching the block loop meanwhile belongs to no run.
    if (PreParsing) return;
    if (FCycleState == csBlockSearching) return;
    if (FCycleState == csStopped) {
        CycleStop();
        return;
    }
    const int32_t flag = ParticipantFlag(Sender);
    if (flag > 0) {
        // A report from a participant that does not take part in the run would hold the loop for
        // good: the run is stopped instead, and the user is told.
        if (!ParticipantExpected(flag)) {
            StopWithError("A block was reported done by an output or machine that is not taking part in "
                          "the run. The program has been stopped.");
            return;
        }
        Sunk[flag] = true;
    }
    for (int i = 1; i <= kLastComparedFlag; ++i)
        if (Sunk[i] != ParticipantExpected(i)) return;
    for (int i = Sunk.Low(); i <= Sunk.High(); ++i)
        Sunk[i] = false;
    // The stop of the moving block just done. As with a stop on a line of its own, the loop goes on
    // when the machine link, restarted by the resume, reports: every other participant counts as done.
    if (FPauseAfterBlock) {
        FPauseAfterBlock = false;
        if (FCycleState == csRunning && TheMachine) {
            Main().PauseClick();
            if (FCycleState == csPaused) {
                const int32_t link = ParticipantFlag(TheMachine.get());
                for (int i = 1; i <= kLastComparedFlag; ++i)
                    Sunk[i] = ParticipantExpected(i) && i != link;
                return;
            }
        }
    }

    // An M30 ended the program at the block it stood in: once every participant has done that block,
    // the run ends here instead of reading on.
    const bool endAtM30 = TrapM30 == fnc_endofprogram && FCycleState != csStopped;
    bool fetched = true;
    if (endAtM30) {
        TCNC_data end;
        end.G = EndOfFile;
        end.LineNumber = dataG->LineNumber;
        end.charIndex = dataG->charIndex;
        end.InputSource = dataG->InputSource;
        *dataG = end;
        dataF = TCNC_dataF();
        StateChange(csStopped);
    } else if (currentSource == iCompiled || currentSource == iEdgeCAM) {
        fetched = FetchStoredBlock();
    } else if (theInput == nullptr || currentSource == iNone || currentSource == iHPGL ||
               currentSource > IEditorModern) {
        StopWithError("NextNotify Input Type not supported");
        fetched = false;
    } else {
        fetched = FetchPipelineBlock();
    }
    if (fetched) DispatchBlock();
}

bool TBaseForm::FetchStoredBlock() {
    if (theInput == nullptr || !theInput->GetNextBlock(dataF)) {
        // A stored-block source that runs out without its end record would leave the run going with
        // nothing to hand out.
        StopWithError("The compiled program ended without an end-of-program record. The program has been "
                      "stopped.");
        return false;
    }
    vcl::ProcessMessages();
    if (FCycleState == csStopped) return false; // stopped while messages ran
    RestoreCNCData(dataF, *dataG);
    if (dataG->G == EndOfFile) StateChange(csStopped);
    return true;
}

void TBaseForm::WaitWhileHeld() {
    // Single-step wait: one block per Start press.
    if (SingleBlockState) {
        Main().SetControlEnabled(mcStart, true);
        while (!DoNextLine && SingleBlockState && !Main().Closing() && !FDestroying &&
               (FCycleState == csRunning || FCycleState == csPaused))
            vcl::Application.HandleMessage();
        DoNextLine = false;
    }
    // Pause wait.
    if (FCycleState == csPaused) {
        Main().SetControlEnabled(mcStart, true);
        StateChange(csPaused);
        const bool outerWait = FInPauseWait;
        FInPauseWait = true;
        while (FCycleState == csPaused && !Main().Closing() && !FDestroying)
            vcl::Application.HandleMessage();
        FInPauseWait = outerWait;
    }
    // Start stays off while the released block runs. A wait ended by Stop or Rewind leaves the buttons
    // as that command set them: turning Start off here would leave no way to start again.
    if (FCycleState != csStopped) Main().SetControlEnabled(mcStart, false);
}

bool TBaseForm::FetchPipelineBlock() {
    WaitWhileHeld();
    if (FCycleState == csStopped) return false; // stopped while waiting
    const bool got = Calc_CNC->Get_data(*dataG);
    if (got || FCycleState == csStopped) {
        ShowBlockLine();
        // An error stopped the run inside the pipeline: the block in hand is stale, nothing goes out.
        if (FCycleState == csStopped) return false;
    } else {
        dataG->G = EndOfFile;
        StateChange(csStopped);
    }
    return true;
}

void TBaseForm::ShowBlockLine() {
    if (theInput == nullptr) return;
    if (currentSource == iEditorFast || currentSource == IEditorModern)
        theInput->ShowLine(dataG->LineNumber);
    else
        theInput->ShowChar(dataG->charIndex, dataG->InputSource);
}

bool TBaseForm::BlockMovesMachine(const TCNC_data& Block) {
    const bool motion = Block.G >= fnc_fastTraverse && Block.G <= fnc_counterClockwise;
    const bool target = Block.X != NotGivenReal || Block.Y != NotGivenReal || Block.Z != NotGivenReal ||
                        Block.IV != NotGivenReal;
    return motion && target;
}

void TBaseForm::DispatchBlock() {
    if (dataG->G == StepDef || dataG->G == NoStepDef) {
        SetSingleBlock(dataG->G == StepDef);
        Main().ChangeStepMode();
    }
    if (dataG->M == fnc_endofprogram || dataF.M == fnc_endofprogram || dataG->G == EndOfFile)
        TrapM30 = fnc_endofprogram;

    GCodeOperations(*dataG);

    FOutputReports.Begin();
    for (int slot = oCompiled; slot <= oParsed; ++slot) {
        TBasicOutput* output = Output(slot);
        if (output == nullptr) continue;
        const bool endBlock = dataG->G == EndOfFile;
        const bool stopped = FCycleState == csStopped;
        if (endBlock != stopped) continue;
        output->Do_It(*dataG);
        // An output that takes the end block while stopped turns it into a block without motion; the
        // later slots and the end handling see that.
        if (endBlock && output->CycleState() == csStopped) dataG->G = fnc_noOperation;
    }

    if (MachineInAuto() && dataG->G != EndOfFile && FCycleState != csPaused && TheMachine) {
        FMachineReports.Begin();
        TheMachine->Do_It(*dataG);
        FMachineReports.End([this](int32_t Filtered) { PostDeferredMachineReport(Filtered != 0); });
    }
    FOutputReports.End([this](int32_t Slot) {
        vcl::PostMessage(FHandle, static_cast<vcl::UINT>(WM_POSTNEXTBLOCK), static_cast<vcl::WPARAM>(Slot),
                         0);
    });

    EndOfRun();
}

void TBaseForm::EndOfRun() {
    bool finished = false;
    if (TrapM30 == fnc_endofprogram && FCycleState == csStopped) {
        if (TheMachine) TheMachine->WaitMoveFinished();
        if (FOnFinish) FOnFinish(this);
        finished = true;
        CycleRewind();
        ShowCompiled(false);
        if (FOnInputChange) FOnInputChange(this);
        TrapM30 = 0;
    }
    if (dataG && dataG->G == EndOfFile) {
        // OnFinish once per run, also when the rewind above has already announced the end.
        if (FOnFinish && !finished) FOnFinish(this);
        ShowCompiled(false);
        if (FOnInputChange) FOnInputChange(this);
        if (MachData->InputDevices.CIMDDE && d_t.status != Idle) ReportDDE(false);
    }
}

void TBaseForm::StopWithError(const std::string& Text) {
    CycleStop();
    vcl::MessageDlg(Text, vcl::mtError, {vcl::mbOK});
}

// ---------------------------------------------------------------------------------------------------
// The core's effects of a block

void TBaseForm::GCodeOperations(TCNC_data& DataG) {
    IMainWindowServices& main = Main();
    if (DataG.G == ShowQuestion)
        vcl::MessageDlgCaption("CNC Message", DataG.Misc_Message, vcl::mtInformation, {vcl::mbOK});
    if (DataG.G == ShowExclimation) main.SetStatusMessage(DataG.Misc_Message);
    if (DataG.G == ClearMessage) main.SetStatusMessage("");

    if (DataG.G >= fnc_OFFset54 && DataG.G <= fnc_OFFset59 && !PreParsing) {
        const int32_t index = WorkOffsets->FindItemFromDescription("G" + std::to_string(DataG.G));
        if (index > 0) {
            ChangeBilletData = false;
            WorkOffsets->SetCurrentIndex(index);
            ChangeBilletData = true;
        }
    }

    if (!DataG.Skip) {
        if (DataG.M == 70) Transforms.set(tranMirrorX);
        if (DataG.M == 71) Transforms.set(tranMirrorY);
        if (DataG.M == 80) Transforms.reset(tranMirrorX);
        if (DataG.M == 81) Transforms.reset(tranMirrorY);
    }
    if (DataG.G == fnc_ScaleOn) {
        TransformData.Xscale = DataG.X;
        TransformData.Yscale = DataG.Y;
        TransformData.Zscale = DataG.Z;
        TransformData.Iscale = DataG.I;
        TransformData.Jscale = DataG.J;
        TransformData.Kscale = DataG.K;
        Transforms.set(tranScaling);
    }
    if (DataG.G == fnc_ScaleOff) Transforms.reset(tranScaling);
    if (DataG.G == fnc_RotationOn) {
        TransformData.Xrot = DataG.X;
        TransformData.Yrot = DataG.Y;
        TransformData.Zrot = DataG.Z;
        TransformData.Arot = DataG.R;
        Transforms.set(tranRotation);
    }
    if (DataG.G == fnc_RotationOff) Transforms.reset(tranRotation);
    main.ShowTransformations(Transforms, TransformData);

    const bool optionalStop = DataG.M == 0 || (DataG.M == 1 && main.ControlDown(mcOptionalStop));
    if (optionalStop && TheMachine && FCycleState == csRunning && !BlockSearching && !PreParsing) {
        // A stop on a line that also moves the machine takes effect once that move is done, as on a
        // real control: pausing at once would keep the move from ever reaching the machine.
        if (MachineInAuto() && BlockMovesMachine(DataG))
            FPauseAfterBlock = true;
        else
            main.PauseClick();
    }

    if (DataG.G == fnc_floatingDatum) {
        if (DataG.X != NotGivenReal) Convert->G92XOffset = DataG.X;
        if (DataG.Y != NotGivenReal) Convert->G92YOffset = DataG.Y;
        if (DataG.Z != NotGivenReal) Convert->G92ZOffset = DataG.Z;
    }
    if (DataG.G == fnc_floatingDatumCancel) CancelG92Datum();
    if (DataG.M == fnc_SubReturn) {
        CancelG92Datum();
        ExecuteM99(DataG);
    }
}

void TBaseForm::CancelG92Datum() {
    Convert->G92XOffset = 0;
    Convert->G92YOffset = 0;
    Convert->G92ZOffset = 0;
}

void TBaseForm::ExecuteM99(TCNC_data&) {}

// ---------------------------------------------------------------------------------------------------
// The pull chain

void TBaseForm::Calc_CNCNextNotify(void*) {
    if (FCycleState != csRunning) return;
    TCNC_Groups record;
    PrepareFreshRecord(record);
    Cutter_comp->Get_data(record);
    if (!RecordReceived(record)) return;
    Calc_CNC->Convert(record);
    if (theInput != nullptr) {
        if (!record.Cycle_description.empty() && ShowCycleExpansion)
            theInput->ShowExpanded(record.Cycle_description);
        else
            theInput->HideExpanded();
    }
    ShowModalData(record);
}

void TBaseForm::Cutter_compNextCompNotify(void*, TCNC_Groups& Data) {
    if (FCycleState == csRunning) Corner_Chamfer->Get_data(Data);
}

void TBaseForm::Corner_ChamferNextCompNotify(void*, TCNC_Groups& Data) {
    if (FCycleState == csRunning) CycleExpand->Get_data(Data);
}

void TBaseForm::CycleExpandNextCycleNotify(void*, TCNC_Groups& Data) {
    if (FCycleState == csRunning) CircularExpand->Get_data(Data);
}

void TBaseForm::CircularExpandNextCycleNotify(void*, TCNC_Groups& Data) {
    if (FCycleState == csRunning) optimise->Get_data(Data);
}

void TBaseForm::OptimiseNextNotify(void*, TCNC_Groups& Data) {
    if (FCycleState != csRunning) return;
    CNC_ABSNextNotify(this);
    // A line that stopped the run (an error, a missing jump target or subprogram) hands on nothing.
    if (FCycleState != csRunning) return;
    Data.Assign(*Ops);
}

bool TBaseForm::IsTextSourceWithJumps() const {
    switch (currentSource) {
    case iFile:
    case iEditorFast:
    case iFanuc21i:
    case iFanucOM:
    case iEditor:
    case IEditorModern:
        return true;
    default:
        return false;
    }
}

void TBaseForm::CNC_ABSNextNotify(void*) {
    if (FCycleState != csRunning || theInput == nullptr) return;
    TCNC_Groups& ops = *Ops;
    if (FParseStopLine == ops.LineNumber + 1) BlockSearchOPS->Assign(ops);

    int32_t lineNumber = 0, inputSource = 0;
    int32_t result = -1;
    if (BlockSearching && ops.LineNumber >= FParseStopLine - 1) {
        theBlock.clear();
        lineNumber = -1;
    } else {
        result = theInput->GetNextLine(theBlock, lineNumber, inputSource);
        while (theBlock.size() < 2 && result >= 0)
            result = theInput->GetNextLine(theBlock, lineNumber, inputSource);
    }
    if (result == -1) {
        ops.Values[gCode] = EndOfFile;
        ops.Changed[gCode] = true;
        lineNumber = -1;
    }
    ops.CharIndex = result;
    ops.LineNumber = lineNumber;
    ops.InputSource = inputSource;
    CNC_ABS->BeforeLine(ops);
    if (!FM_Parser->ParseLineContents(theBlock, ops)) return;
    if (result == -2) {
        ops.Values[mCode] = fnc_SubReturn;
        ops.Changed[mCode] = true;
    }
    HandleM99(ops);
    if (FCycleState != csRunning) return;
    if (CNC_Metric->Convert(ops)) CNC_ABS->Convert(ops);
    CheckSubPrograms(ops);
    CheckSubReturn(ops);
    DeclareSubPrograms(ops.Misc_Message);
}

void TBaseForm::HandleM99(TCNC_Groups& ModalOps) {
    if (RoundWord(ModalOps.Values[mCode]) != fnc_SubReturn || !ModalOps.Changed[mCode]) return;
    if (ModalOps.groups[group_skip] == 1 && CNC_ABS->Skippy()) return; // a skipped block does not jump
    if (!IsTextSourceWithJumps()) return;
    const long double p = ModalOps.Values[pPrefix];
    if (ModalOps.Changed[pPrefix] && p != 0) {
        const long long target = std::llround(static_cast<double>(p));
        const int32_t index = theInput->GetLineContaining("N" + std::to_string(target));
        if (index == -1) {
            CycleStop();
            vcl::ShowMessage("Block N" + std::to_string(target) + " Not found");
        } else if (index == 0) {
            theInput->Rewind();
        } else {
            theInput->SetNextLine(index);
        }
    } else if (SubProgramCount <= 0) {
        theInput->Rewind();
        CurrentSubProg = 0;
        SubProgramCount = 0;
    }
}

// ---------------------------------------------------------------------------------------------------
// Requests of the outputs

void TBaseForm::ShowSourceLine(int32_t Line) {
    if (theInput != nullptr) theInput->ShowLine(Line);
}

void TBaseForm::Draw_2DNeedEditor(void*, int32_t LineNumber) {
    ShowSourceLine(LineNumber);
}

void TBaseForm::OutputNeedsToolPage(void*) {}

void TBaseForm::WaitMoveFinished(void*) {
    if (TheMachine) TheMachine->WaitMoveFinished();
}

// ---------------------------------------------------------------------------------------------------
// Errors

void TBaseForm::ShowMachineError(const std::string& Caption, const std::string& MainText,
                                 const std::string& Details) {
    if (HasWidgets()) {
        TMachProbDlg box;
        if (!Caption.empty()) box.setWindowTitle(QString::fromStdString(Caption));
        box.MainError->setText(QString::fromStdString(MainText));
        box.DetailsLabel->setText(QString::fromStdString(Details));
        box.ShowModal();
        return;
    }
    // Without widgets the box goes through the dialog service in the form the box itself uses.
    vcl::TDialogRequest request;
    request.Kind = vcl::TDialogKind::Message;
    request.Caption = Caption.empty() ? std::string("Machine Error") : Caption;
    request.Text = MainText + "\r\n" + Details;
    request.Type = vcl::mtError;
    request.Buttons = {vcl::mbOK};
    request.DefaultResult = vcl::mrOk;
    vcl::ShowDialog(request);
}

void TBaseForm::FM_ParserErrorEvent(void*, int32_t Error_pos, const std::string& error_string,
                                    const std::string& error_message) {
    // A pre-scan is no run: it ends without stopping a machine link or the outputs.
    const bool preScan = PreParsing;
    if (BlockSearching && BlockSearchForm) BlockSearchForm->CancelSearch();
    if (preScan) {
        FPreParseDirty = true;
        FinishPreScanState();
    } else {
        CycleStop();
    }
    if (Error_pos > 0) {
        TBasicInput* source = OriginalInput != nullptr ? OriginalInput : theInput;
        if (source != nullptr) source->ShowLine(Error_pos - 1);
    }
    ShowMachineError(error_string.empty() ? std::string() : std::string("Input Parse Error"), error_string,
                     "Line: " + std::to_string(Error_pos) + "\n\r" +
                         (error_message.empty() ? std::string("No Details Available") : error_message));
    if (preScan) ParsingComplete();
}

void TBaseForm::Calc_CNCErrorEvent(void*, int32_t, const std::string&, const std::string&) {}

void TBaseForm::Tool3DErrorEvent(void*, int32_t, const std::string& error_string,
                                 const std::string& error_message, const std::string&) {
    CycleStop();
    vcl::MessageDlgCaption(error_string, error_message, vcl::mtError, {vcl::mbOK});
}
