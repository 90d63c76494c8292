// The control core with the emulated 21i control as its program source: the window, its control
// panel and the link without hardware while it is selected, the offsets kept for it in
// "FanucOffsets.OFF", and the way back to the normal offsets when another source is chosen.
#include "control/base.h"

#include "core/BasicMachine.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsets.h"
#include "fanuc/Fanuc21Input.h"
#include "fanuc/Fanuc21Screen.h"
#include "fanuc/FanucControlPanel.h"
#include "fanuc/FanucGraphics.h"
#include "fanuc/FanucOMScreen.h"
#include "fanuc/MorvisFormXM.h"
#include "interpreter/BasicOutput.h"
#include "platform/rtl/FileNames.h"
#include "sim3d/MorvisLink.h"
#include "sim3d/ViewMotion.h"

void TBaseForm::ResetOutputsForFanuc() {
    IMainWindowServices& main = Main();
    for (TMainControl c : {mcDraw2D3D, mcVRMachine, mcMachine})
        main.SetControlDown(c, false);
    if (TheMachine) {
        if (MachineKind == mlSimulated)
            ShowMorvisMachine(false);
        else if (MachineKind == mlReal)
            ShowRealMachine(false, true);
    }
    if (Output(oDraw2D3D)) {
        bool show = false;
        Show2D3D(show);
    }
}

void TBaseForm::StartFanucSource(TInputs Source) {
    ResetOutputsForFanuc();
    StartDummyMachine();
    Main().SetDocksVisible(false);
    const bool om = Source == iFanucOM;
    if (om)
        FanucScreen = new TFanucScreenOM(Main().SourceWindowOwner());
    else
        FanucScreen = new TFanucScreen(Main().SourceWindowOwner());
    if (om)
        CreateFanucOMControlPanel();
    else
        CreateFanucControlPanel();
    TFanuc21Input* input = FanucScreen->FanucInput();
    input->FOnInputChange = [this](void* sender) { OnEditorChange(sender); };
    theInput = input;
    currentSource = Source;
    FanucScreen->FOpsCommand = [this](void* sender, int32_t command) {
        ControlPanelCommand(sender, command);
    };
    FanucScreen->FOpsCommandStop = [this](void* sender, int32_t command) {
        ControlPanelCommandOff(sender, command);
    };
    FanucScreen->FSelectMach = [this](void* sender, int32_t& index, bool on) {
        SelectMach(sender, index, on);
    };
    FanucScreen->FOnDatumNotify = [this](int32_t axis, double offset, bool setCurrent, double& result) {
        SetDatum(axis, offset, setCurrent, result);
    };
    if (!om) FanucScreen->FConvertor = Convert.get();
    // The embedded view shows the active machine, its settings beside the main INI.
    TFanucGraphics& view = FanucScreen->Graphics();
    view.IniFile = NetUtil != nullptr ? NetUtil->getIniFilePath() : std::string();
    view.MachineName = MachData->machine;
    view.MachineDLL = FindMachineLibrary(MachData.get());
    FanucScreen->Initialise();
    FanucScreen->SetUnits(currentUnits);
    // The emulation keeps offsets of its own: the normal ones are saved, the Fanuc set loaded (the
    // current tool stays).
    SaveOffsets();
    vcl::ForceDirectories(vcl::ExtractFilePath(FFanucOffsetFile));
    FNormalWorkOffsetFile = FWorkOffsetFile;
    FNormalToolOffsetFile = FToolOffsetFile;
    FWorkOffsetFile = FToolOffsetFile = FFanucOffsetFile;
    WorkOffsets->LoadFrom(FFanucOffsetFile, "WORKOFFSETS");
    ToolOffsets->LoadFrom(FFanucOffsetFile, "TOOLS", false);
    FanucScreen->FMachineTooling = ToolOffsets.get();
    FanucScreen->FWorkOffset = WorkOffsets.get();
    if (TheControlPanel != nullptr) TheControlPanel->SetIsReal(TheMachine && TheMachine->isReal);
    ReferenceHardwareFreeLink();
}

std::unique_ptr<IViewMotion> TBaseForm::FanucDrawingView() {
    // The drawing belongs in the emulated control's own view; without one it is drawn off-screen
    // rather than in a window over the control.
    TMorvisFormXM* control = FanucScreen ? FanucScreen->Graphics().MorvisX() : nullptr;
    std::unique_ptr<IViewMotion> view = control != nullptr ? control->MakeDrawingView() : nullptr;
    return view ? std::move(view) : MakeOffscreenDrawing();
}

void TBaseForm::EndFanucSource() {
    if (!FanucScreen) return;
    ResetOutputsForFanuc();
    // The source and the panel go with the window.
    if (theInput == FanucScreen->FanucInput() || OrgSource == FanucScreen->FanucInput()) {
        theInput = nullptr;
        OrgSource = nullptr;
    }
    if (TheControlPanel == FanucScreen->FanucControlPanel()) TheControlPanel = nullptr;
    delete FanucScreen.data();
    if (!Main().DocksVisible()) Main().SetDocksVisible(true);
    StopDummyMachine();
    if (!FNormalWorkOffsetFile.empty()) {
        SaveOffsets();
        FWorkOffsetFile = FNormalWorkOffsetFile;
        FToolOffsetFile = FNormalToolOffsetFile;
        FNormalWorkOffsetFile.clear();
        FNormalToolOffsetFile.clear();
        RestoreOffsets();
    }
    currentSource = iNone;
}

void TBaseForm::CreateFanucOMControlPanel() {
    // The 0M's panel is wired as the 21i's; the converter stays the core's own.
    CreateFanucControlPanel();
}

void TBaseForm::CreateFanucControlPanel() {
    if (!FanucScreen) return;
    FreeControlPanelStd();
    TFanucControlPanel& p = *FanucScreen->FanucControlPanel();
    TheControlPanel = &p;
    WirePanel(p);
    p.Initialise();
    if (TheMachine) {
        p.SetIsReal(TheMachine->isReal);
        p.SetToolNumber(TheMachine->T());
    }
}
