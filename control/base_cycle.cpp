// The control core's cycle control: Start, Pause, Stop and Rewind with every party told of each
// change, single step and block skip, the checks before a start, and the command enabling by mode.
#include "control/base.h"

#include "control/BlockSearch.h"

#include "control/DummyLinkMill.h"
#include "core/BasicControlPanel.h"
#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/FileUtils.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/WorkOffsetEditor.h"
#include "core/WorkOffsets.h"
#include "interpreter/BasicOutput.h"
#include "interpreter/CNC_ABS.h"
#include "interpreter/Calc_CNC.h"
#include "interpreter/CircularExpand.h"
#include "interpreter/CornerChamfer.h"
#include "interpreter/CutterComp.h"
#include "interpreter/CycleExpand.h"
#include "interpreter/FastFileInput.h"
#include "interpreter/Optimise.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Strings.h"
#include "platform/win/FileAccess.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/WinPaths.h"

#include <cmath>
#include <filesystem>

// ---------------------------------------------------------------------------------------------------
// State changes

void TBaseForm::StateChange(TCycleState ChangedState) {
    FCycleState = ChangedState;
    for (int slot = oCompiled; slot <= oParsed; ++slot) {
        TBasicOutput* output = Output(slot);
        if (output == nullptr) continue;
        output->SetCycleState(ChangedState);
        if (slot != oDraw2D3D) output->SetSingleStep(SingleBlockState);
    }
    if (theInput != nullptr) theInput->SetCycleState(ChangedState);
    if (TheMachine) TheMachine->SetCycleState(ChangedState);
    // Neither the offsets editor nor the block-search window may act under a running cycle.
    if (FOffsetEditor != nullptr) FOffsetEditor->setEnabled(ChangedState != csRunning);
    if (BlockSearchForm) BlockSearchForm->setEnabled(ChangedState != csRunning);
    TChangeData change;
    change.ChangeType = cCycleState;
    change.IntVar = ChangedState;
    MachineChanged(this, change);
    ApplyEditorTurbo();
    if (FOnCycleState) FOnCycleState(this);
    if (TheMachine && TheMachine->currentMode == modeAuto) {
        if (ChangedState == csStopped)
            ButtonsForManual();
        else
            ButtonsForAuto();
    }
}

bool TBaseForm::MachineInAuto() const {
    return TheMachine && (TheMachine->currentMode == modeAuto || TheMachine->currentMode == modeMDI);
}

void TBaseForm::ResetPipelineForStart() {
    Calc_CNC->SetStopped(false);
    Corner_Chamfer->SetStopped(false);
    Cutter_comp->SetStopped(false);
    optimise->SetStopped(false);
    Corner_Chamfer->SetStarted(false);
    Cutter_comp->SetStarted(false);
    for (int i = Sunk.Low(); i <= Sunk.High(); ++i)
        Sunk[i] = false;
    Calc_CNC->ResetStore();
    optimise->ResetStack();
    CycleExpand->LookAgain();
}

// ---------------------------------------------------------------------------------------------------
// The cycle operations

void TBaseForm::CycleStart() {
    CyclePausedMessage(false);
    if (MachData->InputDevices.CIMDDE && d_t.status != Busy) ReportDDE(true);

    if (FCycleState == csPaused) {
        HoldScreenSaver();
        StateChange(csRunning);
        ReleaseMachineFeed(true);
        for (int slot = oCompiled; slot <= oParsed; ++slot) {
            TBasicOutput* output = Output(slot);
            if (output == nullptr) continue;
            output->NCFileName = FMainCNCFileName;
            if (slot != oDraw2D3D) output->Execute();
        }
        RestartMachineLink();
        return;
    }
    if (FCycleState != csStopped || !Check_for_sink()) return;

    HoldScreenSaver();
    ResetPipelineForStart();
    StateChange(csRunning);
    TrapM30 = 0;
    if (MachineInAuto()) {
        TheMachine->OnNextNotify() = [this](void*) { MachineReport(false); };
        TheMachine->Execute();
    }
    for (int slot = oCompiled; slot <= oParsed; ++slot) {
        // A report handled inside Execute may already have ended the run and changed the slots.
        TBasicOutput* output = Output(slot);
        if (output == nullptr) continue;
        output->NCFileName = FMainCNCFileName;
        output->Execute();
    }
}

void TBaseForm::CyclePause() {
    CyclePausedMessage(true);
    if (MachData->InputDevices.CIMDDE && d_t.status != Busy) ReportDDE(true);
    if (FCycleState == csPaused) {
        ReleaseMachineFeed(true);
        StateChange(csRunning);
        RestartMachineLink();
    } else if (FCycleState == csRunning) {
        StateChange(csPaused);
        HoldMachineFeed();
    }
}

TDummyLinkMill* TBaseForm::HardwareFreeLink() const {
    return MachineKind == mlNoHardware ? dynamic_cast<TDummyLinkMill*>(TheMachine.get()) : nullptr;
}

// A feed of 0 is the feed hold of the machine links, except the one without hardware: it raises
// every feed to its minimum and holds through its override instead.
void TBaseForm::HoldMachineFeed() {
    if (!TheMachine) return;
    Pause_oldFeed = TheMachine->GetFeed();
    FFeedHeld = true;
    if (TDummyLinkMill* link = HardwareFreeLink()) {
        FPauseOldMFO = link->MFO();
        link->SetMFO(0);
    } else {
        TheMachine->SetFeed(0);
    }
}

void TBaseForm::ReleaseMachineFeed(bool Resume) {
    if (!TheMachine) return;
    const bool held = FFeedHeld;
    FFeedHeld = false;
    if (TDummyLinkMill* link = HardwareFreeLink()) {
        // An override the operator set during the pause stands.
        if (held && link->MFO() == 0) link->SetMFO(FPauseOldMFO);
    } else if (Resume) {
        TheMachine->SetFeed(static_cast<int32_t>(std::lround(Pause_oldFeed)));
    }
}

// The link without hardware does not report a move that arrives while the cycle is paused: once the
// cycle runs again it asks for the next block itself. A move still under way reports when it
// arrives, and a step held in the block loop's pause wait hands its block on as the wait ends;
// asking then as well would start a second block over the first.
void TBaseForm::RestartMachineLink() {
    TDummyLinkMill* link = HardwareFreeLink();
    if (link == nullptr || link->WasMoving || FInPauseWait || FCycleState != csRunning || !MachineInAuto())
        return;
    link->Execute();
}

void TBaseForm::CycleStop() {
    FPauseAfterBlock = false;
    ReleaseScreenSaver();
    StopEverything();
    StateChange(csStopped);
    Calc_CNC->SetStopped(true);
    for (auto& output : Outputs)
        if (output) output->stopped = true;
    if (ParsedOutput) ParsedOutput->stopped = true;
    if (theInput != nullptr) theInput->HideExpanded();
    if (MachData->InputDevices.CIMDDE && d_t.status != Idle) ReportDDE(false);
}

void TBaseForm::StopAsTheStopButton() {
    // A run or a pause ends through the window's Stop, so that its run controls, status and the
    // question before the next start are those the operator's Stop leaves; out of a run (a jog, or
    // a window without the button) the cycle is stopped here.
    const bool inCycle = FCycleState != csStopped;
    if (inCycle) Main().ClickControl(mcStop);
    if (!inCycle || FCycleState != csStopped) CycleStop();
}

void TBaseForm::StopEverything() {
    StateChange(csStopped);
    ReleaseMachineFeed(false);
    if (TheMachine) {
        TheMachine->OnNextNotify() = [this](void* sender) { Dummy(sender); };
        TheMachine->Stop();
    }
    Corner_Chamfer->SetStopped(true);
    Cutter_comp->SetStopped(true);
    optimise->SetStopped(true);
    Calc_CNC->SetStopped(true);
    for (auto& output : Outputs)
        if (output) output->Stop();
}

void TBaseForm::CycleRewind() {
    Ops->LineNumber = 0;
    CycleStop();
    if (MachData->InputDevices.CIMDDE && d_t.status != Busy) ReportDDE(true);
    if (theInput != nullptr) theInput->Rewind();
    if (FastFileInput) FastFileInput->Rewind();
    if (BlockSearchForm) BlockSearchForm->EnableButtons(false);
    for (int slot = oParsed; slot >= oCompiled; --slot)
        if (TBasicOutput* output = Output(slot)) output->Rewind();

    // The source has closed every subprogram window: the call levels and the declarations start
    // again with the program.
    IdentCount = 0;
    for (int i = SubIdentity.Low(); i <= SubIdentity.High(); ++i)
        SubIdentity[i] = TSubIdentity();
    CurrentSubProg = 0;
    SubProgramCount = 0;

    if (MachData->InputDevices.CIMDDE && d_t.status == Busy) ReportDDE(false);

    if (ResetOnRewind && !BlockSearching) {
        static constexpr struct {
            int group;
            int32_t value;
        } kReset[] = {{group00, -1000}, {group01, 0},  {group02, 17}, {group03, 90}, {group04, 22},
                      {group05, 94},    {group07, 40}, {group08, 49}, {group09, 80}, {group10, 98},
                      {group11, 50},    {group22, 0},  {group16, 69}, {group17, 15}};
        for (const auto& r : kReset)
            Ops->groups[static_cast<size_t>(r.group)] = r.value;
        Ops->groups[group06] = currentUnits == Inch ? fnc_imperial : fnc_metric;
        Transforms.reset();
        Main().ShowTransformations(Transforms, TransformData);
    }
    Main().StopCycleTimer();
    CycleExpand->Reset();
    CircularExpand->Reset();
    CancelG92Datum();
    CNC_ABS->Reset();
}

// ---------------------------------------------------------------------------------------------------
// The screen saver

// The desktop's screen-saver setting is never written: a run asks the desktop's screen-saver service
// to hold the saver off, and lets go when it stops. A stop without a start, or a second start,
// changes nothing.
void TBaseForm::HoldScreenSaver() {
    ScreenSaver = true;
    ScreenSaverHold.Hold("Cutvane6", "A CNC program is running");
}

void TBaseForm::ReleaseScreenSaver() {
    ScreenSaver = false;
    ScreenSaverHold.Release();
}

// ---------------------------------------------------------------------------------------------------
// Checks before a start

bool TBaseForm::Check_for_sink() {
    IMainWindowServices& main = Main();
    const bool sink = main.ControlDown(mcPostOutput) || main.ControlDown(mcCompiled) ||
                      main.ControlDown(mcDraw2D3D) || MachineInAuto();
    bool refused = false;
    if (MachineKind == mlReal && MachineInAuto()) {
        vcl::TCustomIniFile* ini = NetUtil != nullptr ? NetUtil->MainIni.get() : nullptr;
        const bool warn = ini == nullptr || ini->ReadBool("Default Settings", "Warn ON Play", true);
        if (warn) {
            bool dontAsk = false;
            refused = vcl::MessageDlgChecked(
                          "Warning", "You are about to run the real machine Do you wish to continue ?",
                          vcl::mtWarning, vcl::mbYesNo, "Don't ask me again", dontAsk) != vcl::mrYes;
            if (dontAsk) {
                if (ini != nullptr) ini->WriteBool("Default Settings", "Warn ON Play", false);
                Main().SetControlDown(mcWarnOnPlay, false);
            }
        }
    }
    if (!sink && !refused) {
        if (!TheMachine) {
            vcl::ShowMessage("Please select an output before continuing.");
            return false;
        }
        if (vcl::MessageDlg(
                "The Machine is not in Auto Mode\rDo you want to enter Auto mode and run the program ?",
                vcl::mtConfirmation, vcl::mbYesNo) != vcl::mrYes)
            return false;
        // Command 1003: auto mode, as the control panel's Auto key asks for it; without a panel to
        // carry the command the link is put in auto mode itself.
        ControlPanelCommand(this, AUTOMODE);
        if (TheMachine && TheMachine->currentMode != modeAuto) TheMachine->SetMode(modeAuto);
        if (!TheMachine) return false;
        if (MachineInAuto()) return true;
        // The link stays in home mode until it has homed; a run started now would wait for it
        // for ever. A home that timed out has already been reported by the link.
        if (!TheMachine->HomeHasTimedOut)
            vcl::MessageDlgCaption("Homing error",
                                   "Machine has not yet homed\rHome every axis, then start again.",
                                   vcl::mtWarning, {vcl::mbOK});
        return false;
    }
    return sink && !refused;
}

int32_t TBaseForm::FloppyWarning() {
    std::string candidate = FMainCNCFileName;
    if (vcl::UpperCase(vcl::ExtractFileExt(candidate)) != ".FNC")
        candidate = vcl::ChangeFileExt(candidate, ".FNC");
    const std::string real = win::ResolvePath(FMainCNCFileName);
    const std::string candidateReal = win::ResolvePath(candidate);
    if (win::GetDriveType(real) != win::TDriveType::Removable || !vcl::FileExists(candidateReal)) return 2;
    const int answer = vcl::MessageDlgCaption(
        "Running from removable disk",
        std::string(
            "You are about to run a CNC program from a removable disk, it is not recommended that you do "
            "this.") +
            "\r" + "Would you like to copy the file to the your hard drive and run it from there?",
        vcl::mtConfirmation, vcl::mbYesNoCancel);
    if (answer == vcl::mrCancel) return 1;
    if (answer != vcl::mrYes) return 2;
    std::string folder = win::SpecialFolderPath(win::sfPersonal);
    if (!vcl::SelectDirectory("Select Destination Folder", "", folder)) return 2;
    std::string target = folder + "/" + vcl::ExtractFileName(candidateReal);
    std::error_code ec;
    if (vcl::FileExists(target)) {
        MakeUniqueFileName(target);
        std::filesystem::copy_file(candidateReal, target, ec);
        SetMainCNCFileName(target);
        vcl::ShowMessage("Copied to new file name: \r" + target);
    } else {
        std::filesystem::copy_file(candidateReal, target, ec);
        SetMainCNCFileName(target);
    }
    return 0;
}

bool TBaseForm::AreDatumsSet() const {
    if (MachineKind != mlReal) return true;
    if (WorkOffsets->Count() == 0) return false;
    const TWorkOffsetData* offset = WorkOffsets->CurrentData();
    return offset->OffsetZ() != 0 && (offset->OffsetX() != 0 || offset->OffsetY() != 0);
}

// ---------------------------------------------------------------------------------------------------
// Single step, block skip and the main window's commands

void TBaseForm::SetSingleBlock(bool State) {
    SingleBlockState = State;
    for (auto& output : Outputs)
        if (output) output->SetSingleStep(State);
    if (TheMachine) TheMachine->SetSingleStep(State);
    if (TheControlPanel != nullptr) TheControlPanel->SetSingleStep(State);
}

void TBaseForm::SetBlockSkip(bool State) {
    BlockSkipState = State;
    for (auto& output : Outputs)
        if (output) output->skippy = State;
    CNC_ABS->SetSkippy(State);
    if (TheMachine) TheMachine->skippy = State;
    if (TheControlPanel != nullptr) TheControlPanel->SetBlockSkip(State);
}

void TBaseForm::CyclePausedMessage(bool TurnOn) {
    Main().SetStatusMessage(TurnOn ? "Program Paused" : "");
}

void TBaseForm::ButtonsForAuto() {
    if (FCycleState == csStopped) {
        ButtonsForManual();
        return;
    }
    IMainWindowServices& main = Main();
    if (MachineKind == mlSimulated) main.SetControlEnabled(mcVRMachine, false);
    if (MachineKind == mlReal) main.SetControlEnabled(mcMachine, false);
    for (TMainControl c : {mcUnits, mcOffsetsTools, mcCompiled, mcPostOutput, mcProgramInfo, mcMaterialsMenu})
        main.SetControlEnabled(c, false);
}

void TBaseForm::ButtonsForManual() {
    IMainWindowServices& main = Main();
    if (MachineKind == mlSimulated) main.SetControlEnabled(mcVRMachine, true);
    if (MachineKind == mlReal) main.SetControlEnabled(mcMachine, true);
    for (TMainControl c :
         {mcUnits, mcOffsetsTools, mcCompiled, mcPostOutput, mcMaterialsMenu, mcFileMenu, mcSetupMenu})
        main.SetControlEnabled(c, true);
    if (MachineKind != mlSimulated) main.SetControlEnabled(mcProgramInfo, true);
}

void TBaseForm::ModeChange(void*, TMachineMode newMode) {
    IMainWindowServices& main = Main();
    main.SetControlEnabled(mcOpen, true);
    main.SetControlEnabled(mcReOpen, true);
    switch (newMode) {
    case modeAuto:
        ButtonsForAuto();
        break;
    case modeMDI:
        ButtonsForManual();
        main.SetControlEnabled(mcStart, true);
        main.SetControlEnabled(mcStop, true);
        main.SetControlEnabled(mcOpen, false);
        main.SetControlEnabled(mcReOpen, false);
        break;
    case modeHome:
    case modeJog:
    case modeIncJog:
    case modeHWX:
    case modeHWY:
    case modeHWZ:
        ButtonsForManual();
        break;
    default:
        break;
    }
}

void TBaseForm::FormKDown(void*, uint16_t& Key) {
    if (Key == 27) CycleStop();
}
