// The control core's creation, wiring, machine definition, units, modal display, messages and
// shutdown. The block loop, cycle control, program sources, subprograms, outputs and machine links,
// offsets and the pre-scan live in base_*.cpp.
#include "control/base.h"
#include "control/TutorDriver.h"
#include "control/simple_server_one.h"
#include "fanuc/Fanuc21Screen.h"

#include "control/BlockSearch.h"
#include "control/QuickInfo.h"
#include "interpreter/ProgInfo.h"

#include "control/key_setup.h"
#include "controllers/MachLink.h"

#include "core/BasicControlPanel.h"
#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/GeneralUtils.h"
#include "core/MaterialList.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/Splash_form.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsetEditor.h"
#include "core/WorkOffsets.h"
#include "core/convert.h"
#include "editors/EditorFast.h"
#include "editors/EditorSource.h"
#include "interpreter/BasicOutput.h"
#include "interpreter/CNC_ABS.h"
#include "interpreter/CNC_Metric.h"
#include "interpreter/Calc_CNC.h"
#include "interpreter/CircularExpand.h"
#include "interpreter/CornerChamfer.h"
#include "interpreter/CutterComp.h"
#include "interpreter/CycleExpand.h"
#include "interpreter/FastFileInput.h"
#include "interpreter/MacroVars.h"
#include "interpreter/NCLineParser.h"
#include "interpreter/Optimise.h"
#include "platform/app/Dialogs.h"
#include "platform/app/Waits.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/Strings.h"
#include "platform/win/ShellFolders.h"

#include <QApplication>
#include <QLabel>

#include <cmath>

// Global pointer to the core. FormDestroy clears it only when it still names the object being
// destroyed, so a pointer to another core is left alone.
TBaseForm* BaseForm = nullptr;

namespace {

// The machine definition reads the main INI and the program folder through the settings module.
class TNetUtilMachineSettings : public IMachineDataSettings {
public:
    vcl::TCustomIniFile* MainIni() override { return NetUtil != nullptr ? NetUtil->MainIni.get() : nullptr; }
    std::string ProgramFolder() override {
        return NetUtil != nullptr ? NetUtil->Get_app_path() : std::string();
    }
};

// Null without the settings module, so a non-null result also proves that NetUtil exists, as
// FormCreate relies on when it loads the materials.
vcl::TCustomIniFile* MainIni() {
    return NetUtil != nullptr ? NetUtil->MainIni.get() : nullptr;
}

// False both without an application object and under a plain QCoreApplication, where no widget may
// be created; FormCreate then runs without a splash window.
bool HasWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Answers Main() when the core was created without a main window, so callers need no null test.
IMainWindowServices NoMainWindow;

// A machine link's report that arrived while a block was being handed out.
constexpr vcl::UINT kDeferredMachineReport = vcl::WM_USER + 50;

// The power-on modal state of groups 0 to 22; group 6 follows the units.
constexpr struct {
    // ShowModalData prints a negative value as G--, so group18 starts without a code while group02
    // starts as G17.
    int group;
    int32_t value;
} kPowerOnGroups[] = {{group00, -1000}, {group01, 0},  {group02, 17}, {group03, 90},  {group04, 22},
                      {group05, 94},    {group07, 40}, {group08, 49}, {group09, 80},  {group10, 98},
                      {group11, 50},    {group12, 67}, {group13, 97}, {group14, 54},  {group15, 64},
                      {group16, 69},    {group17, 15}, {group18, -1}, {group19, 150}, {group20, 67},
                      {group21, -1},    {group22, 0},  {group_m, 0},  {group_s, 0}};

} // namespace

TBaseForm::TBaseForm(IMainWindowServices* MainWindow) : FMainWindow(MainWindow) {
    FormCreate();
}

TBaseForm::~TBaseForm() {
    FormDestroy();
}

IMainWindowServices& TBaseForm::Main() const {
    return FMainWindow != nullptr ? *FMainWindow : NoMainWindow;
}

// Null for a slot outside oCompiled to oParsed and for a slot whose output has not been created,
// so callers must test the result.
TBasicOutput* TBaseForm::Output(int32_t Slot) const {
    return Slot >= oCompiled && Slot <= oParsed ? Outputs[static_cast<size_t>(Slot)].get() : nullptr;
}

// Does nothing without the splash window, so a run without widgets skips the waits too.
void TBaseForm::Step(const std::string& Text) {
    if (!Splash) return;
    Splash->description->setText(QString::fromStdString(Text));
    vcl::DelayKeepCursor(1);
}

// ---------------------------------------------------------------------------------------------------
// Creation

void TBaseForm::FormCreate() {
    // The hidden window comes first because it gives the core a target for posted messages:
    // WndProc gets what is sent to FHandle, and SetupMachine hands the same handle to the machine
    // link.
    FHandle = vcl::AllocateHWnd([this](vcl::TMessage& message) { WndProc(message); });
    // Every number the program reads and writes uses "."; the user's separator is put back at exit.
    OldNumberFormat = GetDecimalSeperator();
    if (OldNumberFormat != ".") SetDecimalSeperator(".");

    FFourthAxis = false;
    if (HasWidgets()) {
        Splash = std::make_unique<TSplash_form>();
        Splash->description->setText(QStringLiteral("Just Started"));
        Splash->show();
        Splash->VersionInfo->setText(QString::fromStdString(GetVersionNumber()));
        vcl::DelayKeepCursor(200);
    }

    Step("Initialising Components");
    FMachineSettings = std::make_unique<TNetUtilMachineSettings>();
    MachData = std::make_unique<TRead_Machinedata_file>(FMachineSettings.get());
    MacroVars = std::make_unique<TMacroVarsForm>();
    MacroVars->SetSettings(MainIni());

    auto parserError = [this](void* sender, int32_t pos, const std::string& s, const std::string& m) {
        FM_ParserErrorEvent(sender, pos, s, m);
    };
    FM_Parser = std::make_unique<CNCLineParser>();
    FM_Parser->SetShowErrorDialogueBox(false);
    FM_Parser->SetOnErrorEvent(parserError);
    FM_Parser->SetMacrovars(MacroVars.get());
    CNC_ABS = std::make_unique<TCNC_ABS>();
    CNC_ABS->SetShowErrorDialogueBox(false);
    CNC_ABS->SetOnErrorEvent(parserError);
    CNC_ABS->SetOnNextNotify([this](void* sender) { CNC_ABSNextNotify(sender); });
    CNC_Metric = std::make_unique<TCNC_Metric>();
    CNC_Metric->SetShowErrorDialogueBox(false);
    Calc_CNC = std::make_unique<TCalc_CNC>();
    Calc_CNC->SetShowErrorDialogueBox(true);
    Calc_CNC->SetOnErrorEvent([this](void* sender, int32_t pos, const std::string& s, const std::string& m) {
        Calc_CNCErrorEvent(sender, pos, s, m);
    });
    Calc_CNC->SetOnNextNotify([this](void* sender) { Calc_CNCNextNotify(sender); });
    Corner_Chamfer = std::make_unique<TCorner_Chamfer>();
    Corner_Chamfer->SetOnErrorEvent(parserError);
    Corner_Chamfer->SetContourFeed(0);
    Corner_Chamfer->SetContourAngle(0);
    Corner_Chamfer->SetOnNextNotify(
        [this](void* sender, TCNC_Groups& data) { Corner_ChamferNextCompNotify(sender, data); });
    Cutter_comp = std::make_unique<TCutter_comp>();
    Cutter_comp->SetCompensationAmount(0);
    Cutter_comp->SetContourAngle(0);
    Cutter_comp->SetContourFeed(0);
    Cutter_comp->SetCurrentComp(compOff);
    Cutter_comp->SetLookAheadOn(false);
    Cutter_comp->SetOnErrorEvent(parserError);
    Cutter_comp->SetOnNextCompNotify(
        [this](void* sender, TCNC_Groups& data) { Cutter_compNextCompNotify(sender, data); });
    CircularExpand = std::make_unique<TCircularExpand>();
    CircularExpand->SetShowErrorDialogueBox(false);
    CircularExpand->SetOnNextCycleNotify(
        [this](void* sender, TCNC_Groups& data) { CircularExpandNextCycleNotify(sender, data); });
    CircularExpand->SetOnErrorEvent(parserError);
    CycleExpand = std::make_unique<TCycleExpand>();
    CycleExpand->SetShowErrorDialogueBox(false);
    CycleExpand->SetOnNextCycleNotify(
        [this](void* sender, TCNC_Groups& data) { CycleExpandNextCycleNotify(sender, data); });
    CycleExpand->SetOnErrorEvent(parserError);

    ToolOffsets = std::make_unique<TToolOffsets>();
    ToolLibrary = std::make_unique<TToolOffsets>();
    WorkOffsets = std::make_unique<TWorkOffsets>();
    // These handlers mark the offsets as edited. The loads further down may trigger them too,
    // which is why FormCreate clears the flag afterwards.
    WorkOffsets->OnChange = [this](void* sender, int32_t index) {
        FOffsetsEdited = true;
        WorkOffsetChanged(sender, index);
    };
    // Copies the handler as it stands now, so choosing another work offset also counts as an edit;
    // FormDestroy has to clear both.
    WorkOffsets->OnActiveChange = WorkOffsets->OnChange;
    ToolOffsets->OnChange = [this](void* sender, int32_t index) {
        FOffsetsEdited = true;
        ToolDataChanged(sender, index);
    };
    ToolOffsets->OnActiveChange = [this](void* sender, int32_t index) {
        FOffsetsEdited = true;
        ToolChanged(sender, index);
    };
    Materials = std::make_unique<TMaterialList>();
    Materials->OnChange = [this](void* sender, int32_t index) { MaterialsChanged(sender, index); };
    Materials->AllowCountChange = true;

    Step("Tutor Initialising");
    Tutor = std::make_unique<TTutorDriver>(this);
    Tutor->OnOpsCommand = [this](void* sender, int32_t command) { ControlPanelCommand(sender, command); };
    Tutor->OnOpsCommandStop = [this](void* sender, int32_t command) {
        ControlPanelCommandOff(sender, command);
    };
    Tutor->OnPortError = [this](const std::string& text) { Main().SetStatusMessage(text); };

    Step("Initialising Data");
    // Needs the interpreter stages and ToolOffsets made above, since it sets look-ahead counts and
    // reads the current tool. The machine data is not loaded yet, so values that depend on it,
    // such as FFourthAxis, are set again in setUpgeneral.
    SetUpVariables();

    Step("Loading Machine Data");
    if (NetUtil != nullptr) MachData->get_exe_ini = NetUtil->get_EXE_INI();
    MachData->load_active_machine_data();

    Step("Copying documents");
    if (NetUtil != nullptr) {
        for (const char* folder :
             {"CNC Files", "CNC Files\\4th Axis Samples", "Drawing Files", "Gerber Files"})
            NetUtil->CopyPersonalSetupDirectory(folder, "");
    }

    // Sizes the tool table from the machine data before its contents are read. After this call
    // AllowCountChange is off for ToolOffsets.
    SetUpTooling();
    if (NetUtil != nullptr) {
        // All three names start as the same file; the section names passed to LoadFrom keep work
        // offsets, tools and library apart.
        FWorkOffsetFile = FToolOffsetFile = FLibraryOffsetFile = NetUtil->MILLToolingFile();
        WorkOffsets->LoadFrom(FWorkOffsetFile, "WORKOFFSETS");
        ToolOffsets->LoadFrom(FToolOffsetFile, "TOOLS", true);
        ToolLibrary->LoadFrom(FLibraryOffsetFile, "LIBRARY", false);
    }

    if (vcl::TCustomIniFile* ini = MainIni()) {
        FMaterialFile = NetUtil->MILLMaterialFile();
        Materials->LoadFrom(FMaterialFile, MachData->machine);
        const std::string documents = win::SpecialFolderPath(win::sfPersonal);
        FOffsetFolder = ini->ReadString("Directories", "Offset Folder", documents + "/Morvane/");
        // The file name is appended directly, so a configured folder has to end with a separator,
        // as the default does.
        FFanucOffsetFile = FOffsetFolder + "FanucOffsets.OFF";
    }

    Convert = std::make_unique<TConvert>(MachData.get());
    // Called by hand so that whatever follows the current offset and tool starts from the loaded
    // values, whether or not the load raised a change.
    WorkOffsetChanged(WorkOffsets.get(), WorkOffsets->CurrentIndex());
    ToolDataChanged(ToolOffsets.get(), ToolOffsets->CurrentIndex());
    // What the load itself changed is no edit.
    FOffsetsEdited = false;
    CheckOffsetFiles();

    Step("Initialize main screen");
    InitialiseMainForm();
    Step("Tutor Data Setup");
    setUpgeneral();

    dataG = std::make_unique<TCNC_data>();
    BlockSearchDataG = std::make_unique<TCNC_data>();
    Step("Continuing to setup please wait...");
}

void TBaseForm::SetUpVariables() {
    DoNextLine = false;
    TheMachine.reset();
    MachineKind = mlNone;

    Step("Creating Ops");
    Ops = std::make_unique<TCNC_Groups>();
    BlockSearchOPS = std::make_unique<TCNC_Groups>();
    Ops->Clear();
    BlockSearchOPS->Clear();

    vcl::TCustomIniFile* ini = MainIni();
    Step("Initialising Ops");
    Cutter_comp->SetLookAheadCount(ini != nullptr ? ini->ReadInteger("Default Settings", "Look Ahead", 30)
                                                  : 30);
    // Reads the count back from Cutter_comp, so both stages share one look-ahead setting, 30
    // unless the INI says otherwise.
    Corner_Chamfer->SetLookAheadCount(Cutter_comp->LookAhead());

    Step("Reseting Ops");
    resetOPs();
    Step("Initialising Modal Data");
    ShowModalData(*Ops);

    Step("Reading User Level");
    Cutter_comp->User_Level = 1;

    Step("Reading Units");
    const int32_t metric = ini != nullptr ? ini->ReadInteger("Default Settings", "Metric", 1) : 1;
    BackupDriveLetter =
        vcl::UpperCase(ini != nullptr ? ini->ReadString("Default Settings", "Backup Drive", "A") : "A");
    // Only the word TRUE, in any letter case, switches this on; values such as 1 or YES leave it
    // off.
    ResetOnRewind =
        vcl::UpperCase(ini != nullptr ? ini->ReadString("Default Settings", "Reset On Rewind", "TRUE")
                                      : "TRUE") == "TRUE";
    // Needs Ops, whose group06 it writes. The INI value 1 gives Metric and any other number gives
    // Inch.
    SetUnits(metric == 1 ? Metric : Inch);

    optimise = std::make_unique<TOptimise>();
    optimise->SetOnNextNotify([this](void* sender, TCNC_Groups& data) { OptimiseNextNotify(sender, data); });
    CurrentJogStep = 5.0;
    if (vcl::TCustomIniFile* keys = MainIni()) ReadJogKeys(*keys, AxisKeys);
    CurrentSubProg = 0;
    SubProgramCount = 0;
    FFourthAxis = MachData != nullptr && MachData->Machine_Capability.IVLetter > 0;
    FPreParseDirty = true;
    ChangeBilletData = true;
    PreParsing = false;
    SetWorkOffsetPage = -1;
    BlockSearching = false;
    FTurbo = false;
    PasswordAlreadyEntered = false;
}

void TBaseForm::resetOPs() {
    // Each group is first cleared to -1, so a group that is neither in the table nor set below
    // keeps no old code.
    Ops->groups.fill(-1);
    for (const auto& g : kPowerOnGroups)
        Ops->groups[static_cast<size_t>(g.group)] = g.value;
    Ops->groups[group06] = currentUnits == Inch ? fnc_imperial : fnc_metric;
    // Keeps the current tool across the reset, or 0 when no tool table exists.
    Ops->groups[group_t] = ToolOffsets ? ToolOffsets->CurrentIndex() : 0;
    Ops->Values[mCode] = 0;
}

void TBaseForm::ShowModalData(const TCNC_Groups& ModalOps) {
    IMainWindowServices& main = Main();
    if (!main.ModalDataVisible()) return;
    // Group 0 is left out, as label i shows group i from 1 on. Codes keep two digits: 0 becomes
    // G00, 9 becomes G09, 17 becomes G17 and -1 becomes G--.
    for (int i = 1; i <= 22; ++i) {
        const int32_t g = ModalOps.groups[static_cast<size_t>(i)];
        std::string text;
        if (g < 0)
            text = " G--";
        else if (g > 9)
            text = " G" + std::to_string(g);
        else
            text = " G0" + std::to_string(g);
        main.SetModalDataLabel(i, text);
    }
    main.SetModalDataLabel(23, "M" + std::to_string(ModalOps.groups[group_m]));
    main.SetModalDataLabel(24, "S" + std::to_string(ModalOps.groups[group_s]));
    main.SetModalDataLabel(25, "T" + std::to_string(ModalOps.groups[group_t]));
}

// Passes the loaded machine data on to the stages, the main window, the tutor keypad and the
// editor. It needs MachData, the stages and optimise in place, so FormCreate calls it after
// SetUpVariables and the load.
void TBaseForm::setUpgeneral() {
    const TFeed& feed = MachData->Feed;
    optimise->Initialise(feed.shortestMove, feed.ContourAngle, feed.Maximum_Rate_X, feed.Maximum_Rate_Y,
                         feed.Maximum_Rate_Z, feed.Minimum_Rate);
    const int32_t controlType = MachData->Communications.ControlType;
    Corner_Chamfer->SetContourFeed(feed.ContourFeed);
    Corner_Chamfer->SetContourAngle(feed.ContourAngle);
    Corner_Chamfer->SetControlType(controlType);
    Cutter_comp->SetContourFeed(feed.ContourFeed);
    Cutter_comp->SetContourAngle(feed.ContourAngle);
    Cutter_comp->SetControlType(controlType);

    const TMachine_Capability& caps = MachData->Machine_Capability;
    // Without a positive minimum chord length arc expansion is switched off, whatever Expand_Arcs
    // says.
    if (caps.Min_Chord_Length > 0) {
        CircularExpand->SetMinimumChordLength(caps.Min_Chord_Length);
        CircularExpand->SetExpandArcs(caps.Expand_Arcs);
    } else {
        CircularExpand->SetExpandArcs(false);
    }

    SetUpTooling();
    // The diameter is looked up at each call, so the compensation follows the current tool without
    // being told; an empty tool table gives 0.
    Cutter_comp->SetMachine_Tools([this] {
        const TToolData* tool = ToolOffsets->Count() > 0 ? ToolOffsets->CurrentData() : nullptr;
        return tool != nullptr ? tool->Diameter() : 0.0;
    });
    resetOPs();
    ShowModalData(*Ops);

    IMainWindowServices& main = Main();
    main.SetControlVisible(mcCIMBaudRate, MachData->InputDevices.CIMRS232);
    main.SetControlVisible(mcCIMComPort, MachData->InputDevices.CIMRS232);
    main.SetControlVisible(mcDDEConnection, MachData->InputDevices.CIMDDE);
    main.SetControlVisible(mcProgramInfo, caps.program_info);
    SetUpTutor();
    main.SetCIMLink(MachData->InputDevices.CIMRS232);
    if (MachData->InputDevices.CIMDDE) SetupCIMDDE(true);

    FFourthAxis = caps.IVLetter > 0;
    Calc_CNC->IVAxis = caps.IVLetter;
    // The travel is the span between both limits, whatever their signs: limits of 200 and -150
    // give 350.
    XTravel = std::fabs(caps.Travel_X_pos - caps.Travel_X_neg);
    YTravel = std::fabs(caps.Travel_Y_pos - caps.Travel_Y_neg);
    ZTravel = std::fabs(caps.Travel_Z_pos - caps.Travel_Z_neg);

    if (TEditorFast* fast = FastEditor()) {
        fast->SetNumLines(MachData->InputDevices.EditLines);
        fast->SetColorScheme(MachData->InputDevices.EditColor);
    }
}

// The count is unlocked only between the two switches, so the table keeps the machine's
// Maximum_number; an open offset editor is told at once.
void TBaseForm::SetUpTooling() {
    ToolOffsets->AllowCountChange = true;
    ToolOffsets->SetCount(MachData->Tool_Change.Maximum_number);
    ToolOffsets->AllowCountChange = false;
    if (FOffsetEditor != nullptr) FOffsetEditor->UpdateToolTable();
}

// Runs when the machine link raises OnReloadTooling. The tool change goes through MachineChanged
// as if the link had reported it, and ForceCurrentTool then gives the link the same index.
void TBaseForm::ReloadTooling(void*) {
    SetUpTooling();
    TChangeData change;
    change.ChangeType = cToolNumber;
    change.IntVar = ToolOffsets->CurrentIndex();
    MachineChanged(TheMachine.get(), change);
    if (TheMachine) TheMachine->ForceCurrentTool(ToolOffsets->CurrentIndex());
    Main().UpdateCaption();
}

void TBaseForm::InitialiseMainForm() {
    const TWorkOffsetData* offset = WorkOffsets->Count() > 0 ? WorkOffsets->CurrentData() : nullptr;
    Main().SetOffsetStatus(offset != nullptr ? offset->Description : std::string());
}

// Stores the units, updates group06 and the modal display, then tells each part that exists. It is
// first called during creation, when many parts are not there yet, so every pointer but Ops is
// tested. A new part that shows lengths must be added here.
void TBaseForm::SetUnits(TUnits newUnits) {
    currentUnits = newUnits;
    Ops->groups[group06] = newUnits == Inch ? fnc_imperial : fnc_metric;
    ShowModalData(*Ops);
    for (auto& output : Outputs)
        if (output) output->SetUnits(newUnits);
    if (TheMachine) {
        TheMachine->SetUnits(newUnits);
        TheMachine->ForcePositionUpdate = true;
    }
    if (TheControlPanel != nullptr) TheControlPanel->SetUnits(newUnits);
    if (TEditorSource* editor = EditorSource()) editor->Setunits(newUnits);
    if (BlockSearchForm) BlockSearchForm->SetUnits(newUnits);
    if (ProgInfoForm) ProgInfoForm->SetUnits(newUnits);
    if (FOffsetEditor != nullptr) FOffsetEditor->SetUnits(newUnits);
    if (FanucScreen) FanucScreen->SetUnits(newUnits);
}

// Takes the next-block notice of a link that is being replaced and drops it.
void TBaseForm::Dummy(void*) {}

// ---------------------------------------------------------------------------------------------------
// Messages

void TBaseForm::WndProc(vcl::TMessage& Message) {
    switch (Message.Msg) {
    case WM_PENDING:
        PendingMessage();
        break;
    case WM_IDLE:
        IdleMessage();
        break;
    case WM_NOTSAFE:
        NotSafeMessage();
        break;
    case WM_CHECKSUM:
        ChecksumMessage();
        break;
    case WM_CLOSEMACHINE:
        CloseMachineMessage();
        break;
    case WM_POSTNEXTBLOCK:
        PostNextBlock(Message);
        break;
    case kDeferredMachineReport:
        MachineReport(Message.WParam != 0);
        break;
    default:
        break;
    }
}

void TBaseForm::PendingMessage() {
    if (TheMachine) TheMachine->IdleNotify(this, 0);
}

// The change is announced through MachineChanged even when no link exists; only the notice to the
// link itself needs one.
void TBaseForm::IdleMessage() {
    TChangeData change;
    change.ChangeType = cGoneIdle;
    MachineChanged(this, change);
    if (TheMachine) TheMachine->IdleNotify(this, 1);
}

void TBaseForm::NotSafeMessage() {}

void TBaseForm::ChecksumMessage() {
    if (TheMachine) vcl::MessageDlg("Checksum error reply from Mint", vcl::mtError, {vcl::mbOK});
}

void TBaseForm::CloseMachineMessage() {
    if (MachineKind != mlReal) return;
    // The link's waits end as cancelled; while one of them (or a handler of its driver) is still on
    // the stack the link stays, and it posts this message again once they have returned.
    if (auto* link = dynamic_cast<TMachLink*>(TheMachine.get())) {
        link->LinkLost();
        if (link->InUse()) return;
    }
    // A run cannot go on without its machine.
    StopAsTheStopButton();
    ShowRealMachine(false, false);
    IMainWindowServices& main = Main();
    main.SetControlDown(mcMachine, false);
    main.SetControlEnabled(mcVRMachine, true);
    main.SetControlEnabled(mcProgramInfo, true);
}

// The low byte of WParam names the slot that wants its next block. Three outputs go through
// NextNotify, the parsed output has a notify of its own, and the machine is served only outside
// home and jog modes.
void TBaseForm::PostNextBlock(vcl::TMessage& Message) {
    if (Message.Msg != static_cast<vcl::UINT>(WM_POSTNEXTBLOCK)) return;
    switch (static_cast<int32_t>(Message.WParam & 0xFF)) {
    case oCompiled:
    case oGeneric:
    case oDraw2D3D:
        // While reports are deferred the slot number is held instead of served, so NextNotify is
        // not entered again in the middle of handing out a block.
        if (FOutputReports.Deferring()) {
            FOutputReports.Hold(static_cast<int32_t>(Message.WParam & 0xFF));
            break;
        }
        if (TBasicOutput* output = Output(static_cast<int32_t>(Message.WParam & 0xFF))) NextNotify(output);
        break;
    case oParsed:
        if (ParsedOutput) ParsedOutputNextNotify(ParsedOutput.get());
        break;
    case oMachine:
        // Homing and jogging moves do not come from the program, so their end must not fetch a
        // program block.
        if (TheMachine && TheMachine->currentMode != modeHome && TheMachine->currentMode != modeJog)
            NextNotify(TheMachine.get());
        break;
    default:
        break;
    }
}

// The machine link calls this directly instead of posting a message; true applies the same home
// and jog test as the oMachine case.
void TBaseForm::PostNextBlockNoMessage() {
    MachineReport(true);
}

// Goes through the message queue, so the report is handled only after the current call has
// returned to a message loop.
void TBaseForm::PostDeferredMachineReport(bool Filtered) {
    vcl::PostMessage(FHandle, kDeferredMachineReport, Filtered ? 1 : 0, 0);
}

// Filtered reports are dropped in home and jog modes; unfiltered ones pass in any mode. A report
// that comes while deferring is kept with its flag as 1 or 0, so the mode test can be made again
// when it is replayed.
void TBaseForm::MachineReport(bool Filtered) {
    if (!TheMachine) return;
    if (Filtered && (TheMachine->currentMode == modeHome || TheMachine->currentMode == modeJog)) return;
    if (FMachineReports.Deferring()) {
        FMachineReports.HoldOnly(Filtered ? 1 : 0);
        return;
    }
    NextNotify(TheMachine.get());
}

// ---------------------------------------------------------------------------------------------------
// Outputs and the machine link

void TBaseForm::SetMachineLink(std::unique_ptr<TBasicMachine> Machine, TMachineLinkKind Kind) {
    if (TheMachine) {
        // Silences the old link before it is destroyed, so a late report cannot ask for a block on
        // behalf of the new one.
        TheMachine->OnNextNotify() = [this](void* sender) { Dummy(sender); };
        TheMachine->PostNextBlockNoMessage = nullptr;
    }
    // Destroys the old link. MachineKind and MachineOn are derived afterwards, and a null Machine
    // gives mlNone and off whatever Kind says.
    TheMachine = std::move(Machine);
    MachineKind = TheMachine ? Kind : mlNone;
    MachineOn = MachineKind == mlReal;
    if (TheMachine)
        SetupMachine();
    else
        SetVROffsetMode(false);
}

// Connects a new link to the core. The link is given plain pointers to Convert, MachData and
// ToolOffsets, so these must outlive it; FormDestroy resets TheMachine before those members go.
void TBaseForm::SetupMachine() {
    TBasicMachine& m = *TheMachine;
    m.PostNextBlockNoMessage = [this] { PostNextBlockNoMessage(); };
    m.SetConvertor(Convert.get());
    m.machineData = MachData.get();
    m.machineTooling = ToolOffsets.get();
    m.ownerHandle = FHandle;
    m.OnTurboEvent() = [this](void* sender, bool down) { TurboEvent(sender, down); };
    m.OnChangeEvent() = [this](void* sender, TChangeData& change) { MachineChanged(sender, change); };
    m.OnPosChangeEvent() = [this](void* sender, TMachinePosition& pos) { MachinePosChanged(sender, pos); };
    m.OnReloadTooling() = [this](void* sender) { ReloadTooling(sender); };
    m.SetUnits(currentUnits);
    m.OnError() = [this](void* sender, int32_t pos, const std::string& s, const std::string& msg,
                         const std::string& details) { MachineRunError(sender, pos, s, msg, details); };
    m.OnDisableControlPanel() = [this](void* sender, bool disable) { DisableControlPanel(sender, disable); };
    if (TheControlPanel != nullptr) TheControlPanel->SetIsReal(m.isReal);
    // A link that is not real works in the VR offset mode; SetMachineLink turns the mode off when
    // no link remains.
    SetVROffsetMode(MachineKind != mlReal);
}

void TBaseForm::MachinePosChanged(void*, TMachinePosition& MachPos) {
    if (TheControlPanel != nullptr) TheControlPanel->MachPosChanged(MachPos);
}

void TBaseForm::DisableControlPanel(void*, bool Disable) {
    if (TheControlPanel != nullptr) TheControlPanel->SetDisableControls(Disable ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------
// Offsets and tools

void TBaseForm::MaterialsChanged(void*, int32_t) {
    if (TheControlPanel != nullptr) TheControlPanel->RefreshMaterials();
}

// ---------------------------------------------------------------------------------------------------
// Shutdown

void TBaseForm::FormDestroy() {
    // Set before anything is torn down, so code called from here can see that the core is going.
    FDestroying = true;
    // The emulated control's offsets go back to its own file, and the normal files are named again.
    EndFanucSource();
    FreeOffsetEditor();
    FreeBlockSearch();
    FreeProgInfo();
    // Nothing is saved here when the main window reports Terminating. Otherwise the offsets go
    // first, then the materials, then the file names and units.
    if (!Main().Terminating()) {
        SaveOffsets();
        if (!FMaterialFile.empty()) Materials->SaveTo(FMaterialFile, MachData->machine);
        if (vcl::TCustomIniFile* ini = MainIni()) {
            ini->WriteString("Offsets", "Work Offset File", FWorkOffsetFile);
            ini->WriteString("Offsets", "Tool Offset File", FToolOffsetFile);
            ini->WriteString("Offsets", "Library File", FLibraryOffsetFile);
            ini->WriteString("Materials", "Material File", FMaterialFile);
            // Read back by SetUpVariables at the next start, where 1 means Metric.
            ini->WriteInteger("Default Settings", "Metric", currentUnits == Metric ? 1 : 0);
        }
    }
    ReleaseScreenSaver();
    // Its callbacks point into this object, so the keypad and its timer go before the parts they
    // reach.
    Tutor.reset();
    if (DDEServer != nullptr) {
        DDEServer->Send_data_out("NOT CONNECTED");
        DDEServer->CloseServer();
        DDEServer->Connected = false;
    }
    FreeControlPanelStd();
    // The machine link and the outputs may still report while they go: detach them first.
    if (TheMachine) {
        TheMachine->OnNextNotify() = nullptr;
        TheMachine->PostNextBlockNoMessage = nullptr;
    }
    // With the window gone, posted messages no longer reach WndProc while the outputs and the link
    // are destroyed below.
    vcl::DeallocateHWnd(FHandle);
    FHandle = 0;
    dataG.reset();
    BlockSearchDataG.reset();
    for (auto& output : Outputs)
        output.reset();
    TheMachine.reset();
    FastFileInput.reset();
    ParsedOutput.reset();
    // Cleared before the owned input is destroyed, so it does not point at a deleted object.
    theInput = nullptr;
    FOwnedInput.reset();
    // These lists live until the members are destroyed, after this function; without handlers they
    // can no longer call back into a half-destroyed core.
    ToolOffsets->OnChange = nullptr;
    ToolOffsets->OnActiveChange = nullptr;
    WorkOffsets->OnChange = nullptr;
    WorkOffsets->OnActiveChange = nullptr;
    Materials->OnChange = nullptr;
    // Put back after the saves above, as those numbers must be written with a dot.
    if (OldNumberFormat != ".") SetDecimalSeperator(OldNumberFormat);
    if (BaseForm == this) BaseForm = nullptr;
}
