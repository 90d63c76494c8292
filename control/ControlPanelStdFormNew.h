// TControlPanelStdForm: the window of the standard control panel, docked on the main window's right:
// position readouts, the Home, Jog, Auto and MDI pages, four override knobs, the M code, tool change,
// coolant and spindle buttons and a status strip. It holds no machine logic: it raises events that
// the panel logic turns into machine requests, and the panel logic writes the machine's state here.
#pragma once

#include <QDockWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "core/MachineCmdTypes.h"
#include "core/data_types.h"
#include "platform/ui/Colors.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class TGLKnob;
class TRead_Machinedata_file;
class TSpinSliderEdit;
class TToolOffsets;
namespace vcl {
class TTimer;
}

// The stay-on-top "Operator Error" window that tells why a jog was refused; it has no buttons.
class TCannotJogDlg : public QWidget {
public:
    explicit TCannotJogDlg(QWidget* parent = nullptr);
    QLabel* MainError = nullptr;
};

class TControlPanelStdForm : public QDockWidget {
public:
    static constexpr int PanelWidth = 225;
    static constexpr int HeightWithFourthAxis = 525;
    static constexpr int HeightWithoutFourthAxis = 454;
    // The home buttons wait this long after a machine connects (milliseconds).
    static constexpr uint32_t HomeButtonWait = 6500;
    // Page indexes, also the tags of the pages.
    enum TPage { pgHome, pgJog, pgAuto, pgMDI };

    explicit TControlPanelStdForm(QWidget* parent = nullptr);
    ~TControlPanelStdForm() override;

    // The contrast colour of a readout colour: the 24-bit complement with bits 8 to 15 set, rotated
    // left by 4 bits.
    static vclui::TColor ContrastColor(vclui::TColor Color);

    // ---- Operations of the panel logic ---------------------------------------------------------
    void Initialise();
    void SetUnits(TUnits Units);
    void SetToolNumber(int32_t Tool);
    void SetCycleState(TCycleState State);
    void SetFourthAxis(bool On);
    // The status line: the machine's faults when it has any, else the state the run is in.
    void UpdateMachStatus(const TMachStatuses& Statuses);
    // The jog feed knob to a feed (mm/min) unless in incremental mode.
    void SetJogFeedPosition(int32_t Feed);
    void SetIncMode();
    void SetContMode();
    void EnableHomeButtons();
    void DisableHomeButtons();
    void CoordButtonClick();
    void GoneIdle();
    void MachineConnected();
    void ShowError(const std::string& Text);
    void SortOutPanels();
    // Shows a page without asking for its mode (the machine chose it).
    void ShowPage(TPage Page);
    TPage CurrentPage() const;
    void SetPageVisible(TPage Page, bool Visible);
    bool PageVisible(TPage Page) const;
    // Mode asked for by a page change, the jog-mode button or a hand-wheel axis button.
    void SetMode(int32_t Mode);
    // The mode the Jog page stands for: continuous, incremental or the chosen hand wheel.
    int32_t JogPageMode() const;
    void PageChanged(int Index);
    void JogButtonClick();
    void SpindleButtonClick(bool Down);
    void CoolantClick();
    void ToolChangeClick();
    void ChooseTool(int32_t Tool);
    void BuildMcodeMenu();
    void IVOffsetButtClick();
    void SetReadoutColors(vclui::TColor Text, vclui::TColor Back);
    // A press on a readout: the right button picks the text colour, the left the background.
    void ReadoutPressed(bool RightButton);
    void FocusWindow();
    // Lamps: 0 X, 1 Y, 2 Z, 13 IV.
    void SetLamp(int32_t Axis, bool Green);

    // ---- Keys (the window sees every key first) -----------------------------------------------
    // Key down with the key's virtual code; AutoRepeat for the repeats of a held key.
    void FormKeyDown(uint16_t Key, bool AutoRepeat);
    void FormKeyUp(uint16_t Key, bool AutoRepeat);
    void Deactivated();
    void JogTrapEnter();
    void JogTrapExit();
    // Our own record of the keys held down, standing in for the keyboard's physical state.
    bool KeyHeld(uint16_t Key) const { return FPressed.count(Key) > 0; }

    // ---- Events to the panel logic --------------------------------------------------------------
    std::function<void(void* Sender, int32_t Mode)> FModeClick;
    std::function<void(void* Sender, TJogKeys Jog)> FJogDown;
    std::function<void(void* Sender)> FJogUp;
    std::function<void(void* Sender, int32_t Axis)> FHomeClick;
    std::function<void(void* Sender, double Increment)> FIncAmountChange;
    std::function<void(void* Sender, TGLKnob* Knob)> FFeedSpeedChange;
    std::function<void(void* Sender, int32_t MCode)> FDoMcode;
    std::function<void()> OnIVOffsetChange;
    std::function<void(bool Down)> OnTurbo;
    std::function<void()> OnMaterialChange;
    std::function<void()> OnSecretHome;

    // ---- State ----------------------------------------------------------------------------------
    bool FInitialised = false;
    TRead_Machinedata_file* FMachData = nullptr; // not owned
    TToolOffsets* FMachineTooling = nullptr;     // not owned
    TUnits FUnits = Metric;
    bool CanJog = false, AlreadyJogging = false, StopJoggingNow = false, DisableJog = false,
         IncJogging = false, FIncMode = false;
    int32_t FToolNumber = 0;
    bool ToolChangeButton = false;
    bool Destroying = false;
    TCycleState FCycleState = csStopped;
    TMachStatuses FMachStatuses{};
    bool FFourthAxis = false;
    double FContValue = 500;
    double FIncValue = 0.1;
    int32_t FMode = modeHome;
    vclui::TColor FTextColor = vclui::clBlack, FBackColor = vclui::clWhite;
    std::unique_ptr<TCannotJogDlg> CannotJogDlg;
    bool FirstMCodePopup = true;
    int32_t DisplayType = 1; // 0 machine, 1 program
    PTJogKeyDefinitions JogKeyDefinitions = nullptr;
    bool MachineIsreal = false;
    double IVMachValue = 0;
    TGLKnob *FeedKnobber = nullptr, *SpeedKnobber = nullptr, *JogFeedKnobber = nullptr,
            *SpindleSpeedKnobber = nullptr;
    bool CoolantOn = false;
    std::unique_ptr<vcl::TTimer> waitMachineTimer;

    // ---- Controls (public for the panel logic and the tests) ------------------------------------
    QWidget* Body = nullptr;
    QFrame *MachinePanel = nullptr, *ProgramPanel = nullptr;
    std::array<QLabel*, 3> MachValue{}, ProgValue{}; // X, Y, Z
    std::array<QLabel*, 6> AxisCaptions{};
    QLabel *MachCycleLabel = nullptr, *ProgCycleLabel = nullptr;
    QToolButton *View_Coords = nullptr, *TChangeButt = nullptr, *Coolant = nullptr, *Mcode_but = nullptr;
    QMenu *Mcode_popup = nullptr, *ToolPopup = nullptr, *PanelPopup = nullptr, *DisplayTypeMenu = nullptr;
    QTabWidget* PageControl = nullptr;
    std::array<QWidget*, 4> Pages{};
    QLabel *XShape = nullptr, *YShape = nullptr, *ZShape = nullptr, *IVShape = nullptr;
    QPushButton *XHome = nullptr, *YHome = nullptr, *ZHome = nullptr, *BothHome = nullptr, *IVHome = nullptr;
    std::array<QLabel*, 3> HomeSwitch{};
    QFrame* SecretHome = nullptr;
    QLineEdit* JogTrap = nullptr;
    QToolButton *Speed_button = nullptr, *XHW = nullptr, *YHW = nullptr, *ZHW = nullptr,
                *jog_button = nullptr;
    QLabel *RedLamp = nullptr, *GreenLamp = nullptr;
    QWidget *JogFeedKnob = nullptr, *SpindleSpeed = nullptr, *FeedKnob = nullptr, *SpeedKnob = nullptr;
    QLabel* SpeedKnobCaption = nullptr;
    QToolButton *Turbo = nullptr, *MaterialOverride = nullptr;
    QWidget* MaterialPanel = nullptr;
    QComboBox* MaterialSelector = nullptr;
    QLabel *MatFeed = nullptr, *MatSpeed = nullptr;
    QWidget* OverRidePanel = nullptr;
    QFrame *CodePanel = nullptr, *LimitPanel = nullptr;
    QLabel *SpindleLamp = nullptr, *McodeDisp = nullptr, *HCodeDisp = nullptr, *DCodeDisp = nullptr,
           *StatusTool = nullptr;
    std::array<QLabel*, 6> LimitPics{}; // X+, X-, Y+, Y-, Z+, Z-
    QFrame* FourthAxisPanel = nullptr;
    QLabel *IVLetter = nullptr, *IVLetter2 = nullptr, *IVValue1 = nullptr, *IVValue2 = nullptr,
           *IVDegree = nullptr;
    QPushButton* IVOffsetButt = nullptr;
    TSpinSliderEdit* IVOffset = nullptr;
    QLabel *MessageLabel = nullptr, *MachStatusBar = nullptr, *StatusFeed = nullptr, *StatusSpeed = nullptr,
           *ActFeed = nullptr, *ActSpeed = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildReadouts(QWidget* parent);
    void BuildPages(QWidget* parent);
    void BuildCodeAndStatus(QWidget* parent);
    void BuildFourthAxis(QWidget* parent);
    void CreateKnobs();
    void SetUpJogFeedKnob();
    void SetUpSpindleKnob();
    void JogKnobChange(TGLKnob* Knob);
    void StartJog(TJogKeys Jog, uint16_t Key);
    void ShowReadout();
    void CloseCannotJog();
    bool OverrideKey(uint16_t Key);
    bool FSettingPage = false;
    int FLastPage = 0;
    std::set<uint16_t> FPressed;
};

// The one panel window; set while it exists.
extern TControlPanelStdForm* CPLForm;
