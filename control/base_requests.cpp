// The control core between the operator's controls and the machine link: the command numbers of the
// keypads and emulated panels, the panels' requests to the link, the link's notifications to the
// panel, the block-search window's single moves, turbo, the jog keys and the standard panel.
#include "control/base.h"

#include "control/BlockSearch.h"

#include "control/ControlPanelStdNEW.h"
#include "control/McodeEntry.h"
#include "control/key_setup.h"
#include "core/BasicControlPanel.h"
#include "core/BasicInput.h"
#include "core/BasicMachine.h"
#include "core/MaterialList.h"
#include "core/NetUtils.h"
#include "core/Read_Machinedata_file.h"
#include "core/ToolOffsets.h"
#include "core/WorkOffsetEditor.h"
#include "core/convert.h"
#include "interpreter/CornerChamfer.h"
#include "interpreter/CutterComp.h"
#include "platform/app/Dialogs.h"
#include "platform/rtl/NumberText.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// What a command number does. Commands marked NeedsLink act only while a machine link and a
// control panel exist; the others act always.
enum TCommandKind {
    ckNothing,
    ckMode,        // Arg: the mode asked for
    ckJog,         // Arg: the jog request; Arg2: the axis homed instead in home mode (-1 none)
    ckHome,        // Arg: the axis code
    ckOverride,    // Arg: 1 feed, 0 speed; Arg2: +1 or -1
    ckMCode,       // Arg: the M code, refused while running
    ckManualMCode, // the "Enter an M code" question, refused while running
    ckReadOut,     // the panel switches its co-ordinate read-out
    ckCycle,       // Arg: 0 start, 1 stop, 2 pause, 3 rewind
    ckClick,       // Arg: the main-window control
    ckBillet,      // the default billet handed out again
    ckIncStep,     // Arg: the step's index in the step table
    ckRequest,     // Arg: a request sent with RealVar 0
    ckTurbo,       // the panel toggles its turbo state
    ckOffsetsPage, // Arg: the offsets editor's page
    ckOutput2D,    // "2D-3D Sim." clicked, then its view switched to 2D
    ckWindow,      // the next child window of the main window
};

struct TCommandRow {
    bool NeedsLink;
    TCommandKind Kind;
    int32_t Arg = 0;
    int32_t Arg2 = -1;
};

constexpr int32_t kFirstCommand = MDIMODE;
constexpr int32_t kLastCommand = WINDOW;

// Indexed by command number - MDIMODE.
const std::array<TCommandRow, kLastCommand - kFirstCommand + 1> kCommands = {{
    {true, ckMode, modeMDI},          // 1000 MDIMODE
    {true, ckMode, modeJog},          // 1001 JOGMODE
    {true, ckMode, modeHome},         // 1002 HOMEMODE
    {true, ckMode, modeAuto},         // 1003 AUTOMODE
    {true, ckJog, rJogXPlus, axis_X}, // 1004 JOGXPLUS
    {true, ckJog, rJogXMinus},        // 1005 JOGXMINUS
    {true, ckJog, rJogZPlus, axis_Z}, // 1006 JOGZPLUS
    {true, ckJog, rJogZMinus},        // 1007 JOGZMINUS
    {true, ckOverride, 1, +1},        // 1008 FEEDPLUS
    {true, ckOverride, 1, -1},        // 1009 FEEDMINUS
    {true, ckOverride, 0, +1},        // 1010 SPEEDPLUS
    {true, ckOverride, 0, -1},        // 1011 SPEEDMINUS
    {true, ckMode, modeIncJog},       // 1012 INCJOGSEL
    {true, ckMCode, 5},               // 1013 SPINDLESTOP
    {true, ckManualMCode},            // 1014 MANMCODE
    {true, ckMCode, 8},               // 1015 COOLANTON
    {true, ckMCode, 9},               // 1016 COOLANTOFF
    {true, ckHome, axis_X},           // 1017 HOMEX
    {true, ckHome, axis_Z},           // 1018 HOMEZ
    {true, ckHome, axis_XYZ},         // 1019 HOMEALL
    {true, ckReadOut},                // 1020 COORDSELECT
    {false, ckCycle, 0},              // 1021 CYCLSTART
    {false, ckCycle, 1},              // 1022 CYCLSTOP
    {false, ckCycle, 2},              // 1023 CYCLPAUSE
    {true, ckMCode, 3},               // 1024 SPINDLEFWD
    {true, ckMCode, 4},               // 1025 SPINDLEREV
    {false, ckClick, mcContinuous},   // 1026 SINGLSTEP
    {false, ckClick, mcBlockSkip},    // 1027 BLOCKSKIPOP
    {false, ckCycle, 3},              // 1028 RESETREWIND
    {false, ckClick, mcFileM},        // 1029 OPENFILE
    {false, ckClick, mcSaveAs},       // 1030 SAVEFILE
    {false, ckClick, mcDraw2D3D},     // 1031 OUTPUT3D
    {false, ckBillet},                // 1032 RESETBILLET
    {false, ckNothing},               // 1033 FEEDCHANGE
    {true, ckIncStep, 0},             // 1034 INC1
    {true, ckIncStep, 1},             // 1035 INC10
    {true, ckIncStep, 2},             // 1036 INC100
    {true, ckIncStep, 3},             // 1037 INC1K
    {true, ckIncStep, 4},             // 1038 INCHIGH
    {true, ckMode, modeEdit},         // 1039 EDITMODE
    {true, ckJog, rJogYPlus, axis_Y}, // 1040 JOGYPLUS
    {true, ckJog, rJogYMinus},        // 1041 JOGYMINUS
    {true, ckHome, axis_Y},           // 1042 HOMEY
    {true, ckRequest, rSetZOffset},   // 1043 SETTOOLZ
    {true, ckTurbo},                  // 1044 TURBOCHANGE
    {false, ckNothing},               // 1045 JOGIVPLUS
    {false, ckNothing},               // 1046 JOGIVMINUS
    {false, ckOffsetsPage, 2},        // 1047 TOOLLIB
    {false, ckOffsetsPage, 1},        // 1048 TOOLING
    {false, ckOffsetsPage, 0},        // 1049 WORKOFFS
    {true, ckRequest, rSetXDatum},    // 1050 SETXWORK
    {true, ckRequest, rSetYDatum},    // 1051 SETYWORK
    {true, ckRequest, rSetZDatum},    // 1052 SETZWORK
    {false, ckClick, mcUnits},        // 1053 UNITSCHANGE
    {false, ckClick, mcMachine},      // 1054 REALMACH
    {false, ckClick, mcVRMachine},    // 1055 VRMACH
    {false, ckClick, mcPostOutput},   // 1056 OUTPUTPOST
    {false, ckClick, mcCompiled},     // 1057 OUTPUTCOMP
    {false, ckOutput2D},              // 1058 OUTPUT2D
    {false, ckWindow},                // 1059 WINDOW
}};

// Jog steps of INC1 .. INCHIGH in millimetres: inch units step in round inches.
constexpr std::array<long double, 5> kInchSteps = {0.0254L, 0.127L, 0.254L, 1.27L, 5.08L};
constexpr std::array<long double, 5> kMetricSteps = {0.005L, 0.01L, 0.1L, 1.0L, 5.0L};

// The machine axis and direction of a jog request; false for other requests.
bool JogAxisOf(TRequestType Type, int32_t& Axis, bool& Plus) {
    if (Type < rJogXPlus || Type > rJogIVMinus) return false;
    static constexpr int32_t axes[] = {axis_X, axis_Y, axis_Z, axis_IV};
    const int offset = Type - rJogXPlus;
    Axis = axes[offset / 2];
    Plus = offset % 2 == 0;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Command numbers

void TBaseForm::ControlPanelCommand(void*, int32_t Command) {
    if (Command < kFirstCommand || Command > kLastCommand) return;
    const TCommandRow& row = kCommands[static_cast<size_t>(Command - kFirstCommand)];
    const bool linked = TheMachine && TheControlPanel != nullptr;
    if (row.NeedsLink && !linked) return;
    if (linked) MakeRequest = TRequestData{rModeChange, 0, 0, false};
    const bool running = FCycleState == csRunning;
    IMainWindowServices& main = Main();

    switch (row.Kind) {
    case ckNothing:
        break;
    case ckMode:
        MakeRequest.IntVar = row.Arg;
        SendMachineRequest(rModeChange);
        break;
    case ckJog: {
        const TMachineMode mode = TheMachine->currentMode;
        if (mode == modeJog || mode == modeIncJog) {
            MakeRequest.RealVar = CurrentJogStep;
            SendMachineRequest(static_cast<TRequestType>(row.Arg));
        } else if (mode == modeHome && row.Arg2 >= 0) {
            MakeRequest.IntVar = row.Arg2;
            SendMachineRequest(rHomeAnAxis);
        }
        break;
    }
    case ckHome:
        MakeRequest.IntVar = row.Arg;
        SendMachineRequest(rHomeAnAxis);
        break;
    case ckOverride:
        StepOverride(row.Arg == 1, row.Arg2);
        break;
    case ckMCode:
        if (running) break;
        MakeRequest.IntVar = row.Arg;
        SendMachineRequest(rMCodeExecute);
        break;
    case ckManualMCode: {
        if (running) break;
        const int32_t mcode = OnManualMCode ? OnManualMCode() : -1;
        if (mcode < 0) break;
        MakeRequest.IntVar = mcode;
        SendMachineRequest(rMCodeExecute);
        break;
    }
    case ckReadOut:
        TheControlPanel->ChangeReadOut();
        break;
    case ckCycle:
        switch (row.Arg) {
        case 0:
            CycleStart();
            break;
        case 1:
            CycleStop();
            break;
        case 2:
            CyclePause();
            break;
        default:
            CycleRewind();
            break;
        }
        break;
    case ckClick:
        ClickMainControl(static_cast<TMainControl>(row.Arg));
        break;
    case ckBillet:
        BilletDataChanged();
        break;
    case ckIncStep:
        CurrentJogStep = currentUnits == Inch ? kInchSteps[static_cast<size_t>(row.Arg)]
                                              : kMetricSteps[static_cast<size_t>(row.Arg)];
        break;
    case ckRequest:
        MakeRequest.RealVar = 0;
        SendMachineRequest(static_cast<TRequestType>(row.Arg));
        break;
    case ckTurbo:
        AChange = TChangeData{};
        AChange.ChangeType = cToggleTurbo;
        MachineChanged(this, AChange);
        break;
    case ckOffsetsPage:
        ShowOffsetsPage(row.Arg);
        break;
    case ckOutput2D:
        ClickMainControl(mcDraw2D3D);
        // The drawing output's view switches to 2D once that output is part of the build.
        break;
    case ckWindow:
        main.ActivateNextChild();
        break;
    }
}

void TBaseForm::ControlPanelCommandOff(void*, int32_t) {
    if (!TheMachine || !TheMachine->StillJogging) return;
    MakeRequest = TRequestData{rJogStop, 0, 0, false};
    MachineRequest(this, MakeRequest);
}

void TBaseForm::SendMachineRequest(TRequestType Type) {
    MakeRequest.RequestType = Type;
    MachineRequest(this, MakeRequest);
}

void TBaseForm::ClickMainControl(TMainControl Control) {
    // A click on a control the user could not click (an output during a run, "Units" while running)
    // must not act either.
    IMainWindowServices& main = Main();
    if (main.ControlEnabled(Control)) main.ClickControl(Control);
}

void TBaseForm::StepOverride(bool Feed, int32_t Direction) {
    TBasicMachine& link = *TheMachine;
    const TMachine_Capability& caps = MachData->Machine_Capability;
    if (link.isReal && (Feed ? caps.Feed_pot : caps.Speed_Pot)) {
        // The knob on the machine rules the override: the step goes to the manual rate instead.
        MakeRequest.IntVar = (Feed ? link.ManFeed() : link.ManSpeed()) + 500 * Direction;
        SendMachineRequest(Feed ? rFeedMan : rSpeedMan);
        return;
    }
    if (Feed) {
        const int32_t step = FanucSourceSelected() ? 10 : 5;
        MakeRequest.RealVar = std::clamp(link.GetMFO() + step * Direction, 0, 150);
        SendMachineRequest(rFeedOverride);
    } else {
        MakeRequest.RealVar = link.GetMSO() + 10 * Direction;
        SendMachineRequest(rSpeedOverride);
    }
    // The panel shows the override the link took, which may be clamped to its own range.
    AChange = TChangeData{};
    AChange.ChangeType = Feed ? cFeedOverride : cSpeedOverride;
    AChange.IntVar = TheMachine ? (Feed ? TheMachine->GetMFO() : TheMachine->GetMSO())
                                : static_cast<int32_t>(vcl::Round(static_cast<double>(MakeRequest.RealVar)));
    MachineChanged(this, AChange);
}

void TBaseForm::ShowOffsetsPage(int32_t Page) {
    // Kept for the editor's next opening; the editor switches at once while it is open elsewhere.
    if (FOffsetEditor != nullptr) {
        FOffsetEditor->SetCurrentPage(Page);
        return;
    }
    SetWorkOffsetPage = Page;
    ClickMainControl(mcOffsetsTools);
}

// ---------------------------------------------------------------------------------------------------
// Requests of the panels

void TBaseForm::MachineRequest(void*, TRequestData& TheRequest) {
    if (!TheMachine) return;
    TBasicMachine& link = *TheMachine;
    const auto rounded = [&] {
        return static_cast<int32_t>(vcl::Round(static_cast<double>(TheRequest.RealVar)));
    };
    double offsetResult = 0;
    int32_t axis = 0;
    bool plus = false;
    if (JogAxisOf(TheRequest.RequestType, axis, plus)) {
        link.StillJogging = true;
        link.ControlPanelJog(axis, plus, TheRequest.RealVar);
        return;
    }
    switch (TheRequest.RequestType) {
    case rModeChange: {
        const auto mode = static_cast<TMachineMode>(TheRequest.IntVar);
        if (link.currentMode == modeAuto && mode != modeAuto) CycleRewind();
        if (TheMachine) TheMachine->SetMode(mode);
        break;
    }
    case rFeedMan:
        link.SetManFeed(TheRequest.IntVar);
        break;
    case rFeedOverride:
        link.SetMFO(rounded());
        break;
    case rSpeedMan:
        link.SetManSpeed(TheRequest.IntVar);
        break;
    case rSpeedOverride:
        link.SetMSO(rounded());
        break;
    case rMCodeExecute: {
        int32_t mcode = TheRequest.IntVar;
        link.DoMCode(mcode);
        break;
    }
    case rJogStop:
        if (link.StillJogging) {
            link.StopJog();
            link.Stop();
            link.StillJogging = false;
        }
        break;
    case rHomeAnAxis:
        if (TheRequest.IntVar != axis_XYZ) {
            link.HomeAxis(TheRequest.IntVar);
        } else if (link.HomeAxis(axis_Z) && link.HomeAxis(axis_XY) && FFourthAxis &&
                   MachData->Machine_Capability.IVHome) {
            link.HomeAxis(axis_IV);
        }
        break;
    case rHomeOverride:
        link.OverrideHome();
        break;
    case rPositionUpdate:
        link.ForcePositionUpdate = true;
        break;
    case rModeUpdate:
        link.SetMode(link.currentMode);
        link.SetMFO(link.GetMFO());
        link.SetMSO(link.GetMSO());
        link.SetManFeed(link.ManFeed());
        link.SetManSpeed(link.ManSpeed());
        break;
    case rTurboModeChanged:
        link.SetTurbo(TheRequest.BoolVar);
        break;
    case rSetZOffset:
        SetToolDatum(axis_Z, 0, true, offsetResult);
        break;
    case rSetXDatum:
    case rSetYDatum:
    case rSetZDatum:
        SetDatum(TheRequest.RequestType - rSetXDatum, static_cast<double>(TheRequest.RealVar), true,
                 offsetResult);
        break;
    case rAboutMachine: {
        std::string text;
        link.About(text);
        vcl::MessageDlg(text, vcl::mtInformation, {vcl::mbOK});
        break;
    }
    case rIncAmountChanged:
        CurrentJogStep = TheRequest.RealVar;
        link.SetIncAmount(static_cast<double>(TheRequest.RealVar));
        break;
    case rMatOverrideChanged:
        link.SetMaterialFeed(static_cast<double>(TheRequest.RealVar));
        link.SetMaterialSpeed(TheRequest.IntVar);
        break;
    case rTCodeExecute:
        link.SetTool(TheRequest.IntVar);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Notifications of the machine link

void TBaseForm::MachineChanged(void*, TChangeData& TheChange) {
    TBasicControlPanel* panel = TheControlPanel;
    switch (TheChange.ChangeType) {
    case cEstop:
        if (TheChange.BoolVar && FCycleState != csStopped) CycleStop();
        break;
    case cSafe:
        if (!TheChange.BoolVar && FCycleState == csRunning) CycleStop();
        break;
    case cHomeTimedOut:
        if (TheMachine) TheMachine->OverrideHomeTemp();
        break;
    default:
        break;
    }
    // The panel's side of every notification (ReceiveChange also puts the M-code display to M5 on an
    // emergency stop or a guard opened during a run).
    if (panel != nullptr && TheChange.ChangeType != cInputStatus) panel->ReceiveChange(TheChange);
    switch (TheChange.ChangeType) {
    case cModeChange:
        if (panel == nullptr) break;
        ModeChange(this, static_cast<TMachineMode>(TheChange.IntVar));
        Main().SetControlEnabled(mcFileControl, TheChange.IntVar != modeHome);
        break;
    case cToolNumber:
        ToolDataChanged(this, TheChange.IntVar);
        break;
    case cInputStatus:
        if (panel != nullptr) panel->InputStatus(TheChange.IntVar & 0xFFFF);
        break;
    case cMachStatus:
        if (panel != nullptr) ShowMachStatus(TheChange.IntVar);
        break;
    default:
        break;
    }
}

void TBaseForm::ShowMachStatus(int32_t Status) {
    if (Status & 4) vcl::ShowMessage("Machine air pressure is too low !");
    if (Status & 8) vcl::ShowMessage("Tool changer is not fitted or plugged in correctly ! (Check Input 23)");
    if (Status & 16)
        vcl::MessageDlg(
            "Emergency Stop or Guard cross-monitor tests have failed.\r\rDisconnect the software, "
            "power cycle the machine and try again.\rIf the problem persists then there has been a "
            "hardware failure - contact Morvane",
            vcl::mtError, {vcl::mbOK});
}

void TBaseForm::TurboEvent(void*, bool TurboDown) {
    FTurbo = TurboDown;
    Corner_Chamfer->SetTurboMode(TurboDown);
    Cutter_comp->SetTurboMode(TurboDown);
    ApplyEditorTurbo();
}

// ---------------------------------------------------------------------------------------------------
// Single moves of the block-search window

void TBaseForm::LinearRequest(void*, const TLinearMove& LinearMove, bool AllowMessage) {
    if (!TheMachine) return;
    const TMachineMode mode = TheMachine->currentMode;
    if (mode != modeAuto && mode != modeMDI) {
        if (BlockSearchForm) BlockSearchForm->CancelSearch();
        if (AllowMessage) vcl::ShowMessage("Please select AUTO mode for this command");
        return;
    }
    TheMachine->SetCycleState(csRunning);
    StateChange(csBlockSearching);
    TCNC_data block;
    block.G = LinearMove.Rapid ? fnc_fastTraverse : fnc_linear;
    block.X = LinearMove.EndPos.X;
    block.Y = LinearMove.EndPos.Y;
    block.Z = LinearMove.EndPos.Z;
    block.F = LinearMove.Feed;
    block.S = LinearMove.Speed;
    TheMachine->StopPressed = false;
    TheMachine->Do_It(block);
    if (TheMachine) TheMachine->WaitMoveFinished();
    CycleStop();
}

// ---------------------------------------------------------------------------------------------------
// Jog keys, the password and the standard panel

void TBaseForm::SetupJogKeys() {
    if (!Key_def_form) {
        Key_def_form =
            std::make_shared<TKey_def_form>(&AxisKeys, NetUtil != nullptr ? NetUtil->MainIni.get() : nullptr);
        Key_def_form->SetFourthAxis(FFourthAxis);
    }
    Key_def_form->exec();
    if (TheControlPanel != nullptr) TheControlPanel->SetJogKeyDefinitions(&AxisKeys);
}

void TBaseForm::WirePanel(TBasicControlPanel& Panel) {
    Panel.SetJogKeyDefinitions(&AxisKeys);
    Panel.SetMachineTooling(ToolOffsets.get());
    Panel.SetMachData(MachData.get());
    Panel.SetMaterials(Materials.get());
    Panel.OnMachineRequest() = [this](void* sender, TRequestData& request) {
        MachineRequest(sender, request);
    };
    Panel.MDISourceIP() = [this](void* sender, TBasicInput*& input, bool on) {
        ReceiveMDIInput(sender, input, on);
    };
    Panel.SetUnits(currentUnits);
    Panel.SetFourthAxis(FFourthAxis);
    Panel.SetConvertor(Convert.get());
}

void TBaseForm::CreateControlPanelStd(void* Owner) {
    FreeControlPanelStd();
    auto panel = std::make_unique<TControlPanelStd>(static_cast<QWidget*>(Owner));
    TControlPanelStd& p = *panel;
    WirePanel(p);
    p.OnCheckPassword = [this] { return CheckPassword(); };
    p.SetFourthAxisChar(std::string(1, static_cast<char>(64 + MachData->Machine_Capability.IVLetter)));
    TheControlPanelStd = std::move(panel);
    TheControlPanel = TheControlPanelStd.get();
    if (!OnManualMCode) OnManualMCode = [Owner] { return AskManualMCode(static_cast<QWidget*>(Owner)); };
    TheControlPanel->Initialise();
    // A link that was there before the panel has told its tool and overrides already.
    if (TheMachine) {
        TheControlPanel->SetIsReal(TheMachine->isReal);
        TheControlPanel->SetToolNumber(TheMachine->T());
        TheControlPanel->SetFeedOverride(TheMachine->GetMFO());
        TheControlPanel->SetSpeedOverride(TheMachine->GetMSO());
    }
}

void TBaseForm::FreeControlPanelStd() {
    if (!TheControlPanelStd) return;
    if (TheControlPanel == TheControlPanelStd.get()) TheControlPanel = nullptr;
    TheControlPanelStd.reset();
}
