// The control core's outputs and machine links: the file outputs switched on and off, the choice of
// machine link (the link without hardware stands in when no other is chosen under an emulated
// control), the default billet handed to them, and the machine links' errors.
#include "control/base.h"

#include "control/BlockSearch.h"

#include "control/DummyLinkMill.h"
#include "control/WrongMachDlg.h"
#include "controllers/MachLink.h"
#include "controllers/StartForm.h"
#include "core/BasicControlPanel.h"
#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "editors/EditorSource.h"
#include "fanuc/Fanuc21Screen.h"
#include "fanuc/FanucControlPanel.h"
#include "interpreter/BasicOutput.h"
#include "interpreter/CNC_to_Generic.h"
#include "interpreter/CompilerOutput.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "sim3d/Draw2D3D.h"
#include "sim3d/MorvisLink.h"

#include <QApplication>
#include <QWidget>

// ---------------------------------------------------------------------------------------------------
// Output slots

bool TBaseForm::InitialiseOutput(TOutputs Slot) {
    // Also run by Show2D3D on an output that is already in its slot, so each step must bear being
    // repeated. An empty slot gives false.
    TBasicOutput* output = Output(Slot);
    if (output == nullptr) return false;
    output->machineData = MachData.get();
    output->machineTooling = ToolOffsets.get();
    output->skippy = BlockSkipState;
    output->FOnEditorNeeded = [this](void* sender, int32_t line) { Draw_2DNeedEditor(sender, line); };
    output->FOnNeedToolPage = [this](void* sender) { OutputNeedsToolPage(sender); };
    // The result is only returned at the end: units and billet are handed over even after a failed
    // Initialise, and the output stays in its slot until the caller empties it.
    const bool result = output->Initialise();
    output->SetUnits(currentUnits);
    TakeDefaultBillet();
    GiveDefaultBillet(*output);
    return result;
}

// Takes ownership of NewOutput and starts it. A slot outside oCompiled to oParsed is refused
// because the value indexes Outputs; a null NewOutput empties the slot and gives false.
bool TBaseForm::SetOutput(TOutputs Slot, std::unique_ptr<TBasicOutput> NewOutput) {
    if (Slot < oCompiled || Slot > oParsed) return false;
    auto& slot = Outputs[static_cast<size_t>(Slot)];
    slot = std::move(NewOutput);
    if (!slot) return false;
    slot->ownerHandle = FHandle;
    // A convertor set by the caller beforehand is kept, otherwise the output shares the core's
    // Convert, the same object SetLinkOffsets writes the offsets into.
    if (!slot->Convertor()) slot->SetConvertor(Convert.get());
    return InitialiseOutput(Slot);
}

// The slot is emptied in both directions, so showing it again starts with a fresh output and
// hiding it is just the first line.
void TBaseForm::ShowCompiled(bool Show) {
    Outputs[oCompiled].reset();
    if (Show) SetOutput(oCompiled, std::make_unique<TCompilerOutput>());
}

void TBaseForm::ShowGeneric(bool Show) {
    Outputs[oGeneric].reset();
    if (Show) SetOutput(oGeneric, std::make_unique<TCNC_to_Generic>());
}

// Show goes in and out. A start that succeeds returns early; one that fails sets Show to false and
// runs on into the closing steps at the end, which also remove the output that failed.
void TBaseForm::Show2D3D(bool& Show) {
    IMainWindowServices& main = Main();
    if (Show) {
        main.SetControlEnabled(mcFileControl, true);
        main.SetControlEnabled(mcVRMachine, false);
        bool started;
        // A drawing that is already there is initialised again instead of being built anew.
        if (!Output(oDraw2D3D)) {
            auto draw = std::make_unique<T2D3DOutput>(this);
            draw->WindowOwner = dynamic_cast<QWidget*>(FMainWindow);
            // The first match wins: a maker that has been set, then the emulated control's own
            // drawing, then the off-screen one. With a QApplication and neither of the first two,
            // View is not assigned here.
            if (Draw2D3DViewMaker)
                draw->View = Draw2D3DViewMaker();
            else if (FanucSourceSelected())
                draw->View = FanucDrawingView();
            else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
                draw->View = MakeOffscreenDrawing(); // a core without windows draws off-screen
            draw->SetConvertor(Convert.get());
            draw->FOnErrorEvent = [this](void* sender, int32_t pos, const std::string& error,
                                         const std::string& message, const std::string& details) {
                Tool3DErrorEvent(sender, pos, error, message, details);
            };
            started = SetOutput(oDraw2D3D, std::move(draw));
        } else {
            started = InitialiseOutput(oDraw2D3D);
        }
        if (started) {
            // The highlight handler captures a bare pointer to the output, so emptying this slot
            // must go together with clearing the handler, as the closing steps below do.
            TBasicOutput* draw = Output(oDraw2D3D);
            if (theInput != nullptr)
                theInput->SetOnHilite([draw](void* sender, int32_t line) { draw->HiliteLine(sender, line); });
            return;
        }
        vcl::ShowMessage(vcl::Format("Unable to initialise output, file %s not found, closing output down.",
                                     "'" + MachineLibraryName(MachData.get()) + "'"));
        Show = false;
    }
    // With no drawing to close, only the button for the simulated machine is given back, unless
    // the real machine's button is down or the simulated machine is the present link.
    if (!Output(oDraw2D3D)) {
        if (!main.ControlDown(mcMachine) && MachineKind != mlSimulated)
            main.SetControlEnabled(mcVRMachine, true);
        return;
    }
    // The cycle is stopped while the output still exists, before its slot is emptied.
    CycleStop();
    Outputs[oDraw2D3D].reset(); // its window goes with it
    if (theInput != nullptr) theInput->SetOnHilite(nullptr);
    if (!main.ControlDown(mcMachine)) main.SetControlEnabled(mcVRMachine, true);
}

void TBaseForm::ShowOpenGL(bool) {}

void TBaseForm::ActivateBlockSearch(bool) {}

void TBaseForm::ActivateParseOnly(bool) {}

// ---------------------------------------------------------------------------------------------------
// Machine links

void TBaseForm::SelectMach(void*, int32_t& MachIndex, bool SwitchOn) {
    switch (MachIndex) {
    case 0: {
        // Show2D3D needs a variable it can set to false when the start fails; that correction ends
        // here and is not passed on to the caller.
        bool show = SwitchOn;
        Show2D3D(show);
        break;
    }
    case 1:
        ShowMorvisMachine(SwitchOn);
        break;
    case 2:
        ShowRealMachine(SwitchOn, true);
        break;
    default:
        break;
    }
}

bool TBaseForm::FanucSourceSelected() const {
    return currentSource == iFanuc21i || currentSource == iFanucOM;
}

// Gives up the link and returns the core to jog mode with freshly loaded machine data. Without a
// link it does nothing, so the mode stays as it is too.
void TBaseForm::CloseMachineDown() {
    if (!TheMachine) return;
    SetMachineLink(nullptr, mlNone);
    // Only the pointer is dropped. ShowMorvisMachine calls FreeControlPanelStd after this method
    // to deal with the standard panel.
    TheControlPanel = nullptr;
    MachData->load_active_machine_data();
    SetVROffsetMode(false);
    // The handler set by ShowMorvisMachine captures the link that has just been given up, so it
    // must not stay on the input.
    if (theInput != nullptr) theInput->SetOnHilite(nullptr);
    ModeChange(this, modeJog);
}

// Starts or ends the simulated machine. Starting locks the drawing and program info buttons; a
// failed start and a normal end both unlock them, and both then let an emulated control fall back
// to the link without hardware.
void TBaseForm::ShowMorvisMachine(bool Show) {
    IMainWindowServices& main = Main();
    if (Show) {
        for (TMainControl c : {mcDraw2D3D, mcProgramInfo})
            main.SetControlEnabled(c, false);
        StopDummyMachine();
        // The application object is a QApplication only when the program runs with windows;
        // without one no control panel is made.
        const bool windowed = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
        if (TheControlPanel == nullptr && windowed)
            CreateControlPanelStd(dynamic_cast<QWidget*>(FMainWindow));
        // A simulated link that is already in place is kept and merely initialised again below.
        if (MachineKind != mlSimulated) {
            auto link = std::make_unique<TMorvisLink>(this);
            link->WindowOwner = dynamic_cast<QWidget*>(FMainWindow);
            if (MorvisViewMaker) link->View = MorvisViewMaker();
            SetMachineLink(std::move(link), mlSimulated);
        }
        // The cast gives null if the link held is of another type or absent, and that is handled
        // like a failed Initialise.
        auto* link = dynamic_cast<TMorvisLink*>(TheMachine.get());
        if (link != nullptr && link->Initialise()) {
            link->OnNeedEditor = [this](void* sender, int32_t line) { Draw_2DNeedEditor(sender, line); };
            SetLinkOffsets();
            VRTLoaded(this);
            link->ownerHandle = FHandle;
            if (theInput != nullptr)
                theInput->SetOnHilite([link](void* sender, int32_t line) { link->DoHighLite(sender, line); });
            if (TheControlPanel != nullptr) TheControlPanel->SetIsReal(false);
        } else {
            vcl::ShowMessage(
                vcl::Format("Unable to initialise machine, file %s not be found, closing machine down.",
                            "'" + MachineLibraryName(MachData.get()) + "'"));
            CloseMachineDown();
            FreeControlPanelStd();
            main.SetControlDown(mcVRMachine, false);
            for (TMainControl c : {mcDraw2D3D, mcProgramInfo})
                main.SetControlEnabled(c, true);
        }
    } else if (MachineKind == mlSimulated) {
        // Reached only when the simulated machine is the present link, so switching it off under
        // another link closes nothing.
        CycleStop();
        CloseMachineDown();
        FreeControlPanelStd();
        for (TMainControl c : {mcDraw2D3D, mcProgramInfo, mcMachine})
            main.SetControlEnabled(c, true);
    }
    // TheMachine is still set after a successful start, so this acts only after a failure, a
    // close, or a switch-off with no link held.
    if (!TheMachine && FanucSourceSelected()) StartDummyMachine();
    // Without the simulated machine the main window's hardware-free link comes back.
    if (!Show && !TheMachine && OnMachineLinkFreed) OnMachineLinkFreed();
}

// True means the real machine is connected at the end: the start succeeded, or the user declined
// to disconnect. A completed disconnect gives false, as does a machine definition without a real
// machine. Ask false disconnects without the question and without the M code.
bool TBaseForm::ShowRealMachine(bool Show, bool Ask) {
    IMainWindowServices& main = Main();
    if (!MachData->Machine_Capability.RealMachineAvailable) {
        vcl::ShowMessage("Real Machine not available");
        main.SetControlDown(mcMachine, false);
        return false;
    }
    bool result = false;
    if (Show) {
        StopDummyMachine();
        SetMachineLink(nullptr, mlNone);
        // The panel held drives the real machine too; without one the standard panel is made.
        if (TheControlPanel == nullptr &&
            qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
            CreateControlPanelStd(dynamic_cast<QWidget*>(FMainWindow));
        auto link = std::make_unique<TMachLink>(this);
        // Set before Initialise, so that a port reported during it already reaches MachData.
        link->OnFoundNewComPort() = [this](void* sender, int32_t port) { FoundNewComPort(sender, port); };
        SetMachineLink(std::move(link), mlReal);
        MachineOn = TheMachine->Initialise();
        // TheMachine is tested again after Initialise, here and below; the code does not count on
        // the link still being there.
        if (TheMachine && TheControlPanel != nullptr) TheControlPanel->SetIsReal(TheMachine->isReal);
        if (MachineOn && TheMachine) {
            RealMachineConnected();
            result = true;
        } else {
            SetVROffsetMode(false);
            SetMachineLink(nullptr, mlNone);
            FreeControlPanelStd();
            MachineOn = false;
            main.SetControlDown(mcMachine, false);
            // The name test is guarded against a missing NetUtil, in which case the flag is false.
            ShowConnectionProblem(NetUtil != nullptr && NetUtil->get_EXE_Name() == "CUTVANE6");
            StateChange(csStopped);
        }
    } else if (MachineKind == mlReal) {
        // Asked before anything is touched, so that answering No leaves link, panel and buttons as
        // they were.
        if (Ask && vcl::MessageDlg("Do you really want to disconnect from the Milling Machine",
                                   vcl::mtConfirmation, vcl::mbYesNo) == vcl::mrNo)
            return true;
        // The debug window was made on the link's controller, so it has to go before the link
        // does.
        if (FDebugWindow) {
            FDebugWindow.reset();
            main.SetControlDown(mcDebugMachineIO, false);
        }
        TurboEvent(this, false);
        // The M code needs the link, so it is sent before SetMachineLink drops it, and only if the
        // machine had come on.
        if (MachineOn && Ask) {
            int32_t m205 = 205;
            TheMachine->DoMCode(m205);
        }
        FreeControlPanelStd();
        SetMachineLink(nullptr, mlNone);
        main.SetControlEnabled(mcSetupMachineParams, true);
        main.SetControlEnabled(mcDebugMachineIO, false);
        ModeChange(this, modeJog);
    }
    if (!TheMachine && FanucSourceSelected()) {
        StartDummyMachine();
        if (TheControlPanel != nullptr && TheMachine) TheControlPanel->SetIsReal(TheMachine->isReal);
    }
    return result;
}

// Copies the current offsets into the shared Convert. An empty work or tool offset table leaves
// the values Convert already holds, while the billet position is copied regardless.
void TBaseForm::SetLinkOffsets() {
    if (WorkOffsets->Count() > 0) {
        const TWorkOffsetData* offset = WorkOffsets->CurrentData();
        Convert->xOffset = offset->OffsetX();
        Convert->yOffset = offset->OffsetY();
        Convert->zOffset = offset->OffsetZ();
    }
    Convert->X1_offset = MachData->Material.Position_X;
    Convert->Y1_offset = MachData->Material.Position_Y;
    Convert->Z1_offset = MachData->Material.Position_Z;
    if (ToolOffsets->Count() > 0) Convert->ToolZ_offset = ToolOffsets->CurrentData()->ZOffset();
}

void TBaseForm::RealMachineConnected() {
    IMainWindowServices& main = Main();
    main.SetControlEnabled(mcSetupMachineParams, false);
    main.SetControlEnabled(mcDebugMachineIO, true);
    TheMachine->skippy = BlockSkipState;
    MachSNO = TheMachine->MachSNO;
    SetLinkOffsets();
    const int id = static_cast<int>(TheMachine->MachID);
    // The ID indexes MachineDescription, so zero, negative and too large values skip the
    // comparison and no wrong machine is reported for them.
    if (id > 0 && id < TMachineIDCount) {
        // Only the description is put into upper case: "Mill" would be compared as "MILL", so
        // MachData->machine has to be in upper case to match.
        const std::string connected = vcl::UpperCase(MachineDescription[static_cast<size_t>(id)]);
        if (connected != MachData->machine) ShowWrongMachine(connected, MachData->machine);
    }
    // The panel's turbo indication follows the machine.
    ControlPanelCommand(this, 1044);
}

// Works as a toggle for the real machine only: an open window is closed, otherwise one is made for
// the link's control type. If no maker is registered for that type, nothing changes.
void TBaseForm::ShowHideDebugMachine() {
    if (MachineKind != mlReal || !TheMachine) return;
    IMainWindowServices& main = Main();
    if (FDebugWindow) {
        FDebugWindow.reset();
        main.SetControlDown(mcDebugMachineIO, false);
        return;
    }
    auto* link = dynamic_cast<TMachLink*>(TheMachine.get());
    if (link == nullptr || !link->controller) return;
    auto maker = DebugWindowMakers.find(link->ControlType());
    if (maker == DebugWindowMakers.end() || !maker->second) return;
    FDebugWindow = maker->second(*link->controller);
    // The button follows the outcome: a maker that returns no window leaves it up.
    main.SetControlDown(mcDebugMachineIO, FDebugWindow != nullptr);
}

// Does not replace a link that is present, so the callers give up theirs first. The link is
// initialised before it gets the current tool and, if the emulated control exists, its panel.
void TBaseForm::StartDummyMachine() {
    if (TheMachine) return;
    SetMachineLink(std::make_unique<TDummyLinkMill>(this), mlNoHardware);
    TheMachine->Initialise();
    TheMachine->SetTool(ToolOffsets->CurrentIndex());
    // An emulated control that exists drives the link (the simulated or real machine it replaces took
    // the panel with it); a control still being made takes it over once its panel is wired.
    if (FanucScreen) {
        TheControlPanel = FanucScreen->FanucControlPanel();
        TheControlPanel->SetIsReal(false);
        ReferenceHardwareFreeLink();
    }
}

void TBaseForm::ReferenceHardwareFreeLink() {
    TDummyLinkMill* link = HardwareFreeLink();
    if (link == nullptr) return;
    // There are no reference switches to find without hardware: once the first position check has
    // announced the link (unhomed, in home mode), its position counts as referenced, so AUTO and MDI
    // are open at once. Homing it still moves it to the home position.
    link->PositionCheck(this);
    link->OverrideHome();
}

// Leaves a simulated or real link alone, so it can be called without checking the kind first.
void TBaseForm::StopDummyMachine() {
    if (MachineKind == mlNoHardware) SetMachineLink(nullptr, mlNone);
}

// A link that is not ready gets neither the block skip state nor a billet.
void TBaseForm::VRTLoaded(void*) {
    if (!TheMachine || !TheMachine->Ready()) return;
    TheMachine->skippy = BlockSkipState;
    TakeDefaultBillet();
    GiveDefaultBillet(*TheMachine);
}

void TBaseForm::TakeDefaultBillet() {
    // The zeros matter: if neither the main window nor the machine data supplies a size, they fall
    // below 1 and the billet becomes 100 x 100 x 20.
    double x = 0, y = 0, z = 0;
    if (!Main().DefaultBilletSize(x, y, z) && MachData) {
        const TMaterial& m = MachData->Material;
        x = m.Default_X, y = m.Default_Y, z = m.Default_Z;
    }
    // Written so that a size that is not a number counts as too small.
    FBilletSize.X = x >= 1 ? x : 100;
    // A depth of 0.5 becomes 100, while exactly 1 is kept.
    FBilletSize.Y = y >= 1 ? y : 100;
    FBilletSize.Z = z >= 1 ? z : 20;
}

// The billet's left and front edges on the machine's work area come from the machine definition.
template <class Sink> void TBaseForm::GiveDefaultBillet(Sink& sink) {
    // Position comes from the machine data but size from FBilletSize, so TakeDefaultBillet has to
    // run first. Sink needs nothing but Set_Material, which lets outputs and machine links share
    // this.
    const TMaterial& m = MachData->Material;
    sink.Set_Material(m.Position_X, m.Position_Y, static_cast<double>(FBilletSize.X),
                      static_cast<double>(FBilletSize.Y), static_cast<double>(FBilletSize.Z));
}

// The size is worked out once and then given to the outputs in use, the link and the editor, so
// that they agree. Outputs and links started later get theirs in InitialiseOutput and VRTLoaded.
void TBaseForm::BilletDataChanged() {
    TakeDefaultBillet();
    for (auto& output : Outputs)
        if (output) GiveDefaultBillet(*output);
    if (TheMachine) GiveDefaultBillet(*TheMachine);
    if (TEditorSource* editor = EditorSource()) editor->SetBilletSize(FBilletSize);
}

void TBaseForm::FoundNewComPort(void*, int32_t NewComPort) {
    MachData->Communications.Com_Port = NewComPort;
}

void TBaseForm::MachineRunError(void*, int32_t Error_pos, const std::string& error_string,
                                const std::string& error_message, const std::string& details) {
    // Every error of a link is shown, in jog mode too: a link that reports an error has refused or
    // ended what it was doing, and the operator must know why. The stop also ends a jog that a
    // modal message would otherwise leave running with its key release unheard.
    if (BlockSearchForm) BlockSearchForm->CancelSearch();
    StopAsTheStopButton();
    if (theInput != nullptr && Error_pos > 0) ShowSourceLine(Error_pos - 1);
    ShowMachineError(error_string, "Machine Error: " + error_message,
                     details.empty() ? std::string("No Details available") : details);
}

// Position is written only when the result is true; on false the caller's values are untouched. An
// automatic offset of 25 in X gives -25, and the IV axis is negated in the same way.
bool TBaseForm::AutoDatumSafePosition(TXYZPos& Position) const {
    // The simulated machine with its automatic datum on: the negated datum offset.
    const auto* link = dynamic_cast<const TMorvisLink*>(TheMachine.get());
    if (link == nullptr || !link->View || !link->View->AutoDatum()) return false;
    Position.X = -link->AutoOffset.X;
    Position.Y = -link->AutoOffset.Y;
    Position.Z = -link->AutoOffset.Z;
    Position.IV = -link->AutoOffset.IV;
    return true;
}
