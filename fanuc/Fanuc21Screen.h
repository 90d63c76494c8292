// TFanucScreen: the window of the emulated Fanuc 21i control ("Fanuc 21i MA"): the display with its
// pages and soft keys, the MDI keypad and key-in line, the operator panel and the E-stop. It owns the
// program memory, its program source and its control panel, which the control core uses while the
// window is the program source. It is also the base of the 0M's window (TFanucScreenOM): the display,
// pages, status line, keypad and operator key making, and the key handlers both controls share are
// its protected members.
#pragma once

#include "core/MachineCmdTypes.h"
#include "core/data_types.h"
#include "fanuc/Fanuc21Types.h"
#include "fanuc/FanucButtons.h"
#include "fanuc/FanucGraphics.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QRect;
class QToolButton;
class TConvert;
class TFScreenLabelSink;
class TFanuc21Input;
class TFanucControlPanel;
class TFanucMemory;
class TFanucOffs;
class TFanucSystemForm;
class TFanucWShiftForm;
class TToolOffsets;
class TWorkOffsets;
namespace vcl {
class TTimer;
}

using TFanucCommandEvent = std::function<void(void* Sender, int32_t Command)>;
using TFanucDatumEvent = std::function<void(int32_t Axis, double Offset, bool SetCurrent, double& Result)>;

// One keypad key's codes: its code and its code while SHIFT is set (-1 when the map has none).
struct TFanucKeyCodes {
    int32_t KeyValue = -1;
    int32_t ShiftValue = -1;
};

// The character a virtual key types without Shift on the UK layout the keypad codes assume
// (letters in lower case, 222 "#"); 0 for keys that type nothing.
char32_t FanucVirtualKeyChar(int32_t Key);
// The page keys (33, 34) and cursor keys (37-40) of both controls, which go to the page on show as
// they are.
bool FanucPageOrCursorKey(int32_t Key);

class TFanucScreen : public QMdiSubWindow {
    Q_OBJECT
public:
    // Owner: the main window's document area (the window becomes its child, maximised), or null for a
    // window of its own.
    explicit TFanucScreen(QWidget* Owner);
    ~TFanucScreen() override;

    // ---- Called by the control core and the control panel ---------------------------------------
    virtual void Initialise();
    void SetUnits(TUnits Units);
    TFanuc21Input* FanucInput() const { return FInput.get(); }
    TFanucControlPanel* FanucControlPanel() const { return FPanel.get(); }
    TFanucMemory& Memory() const { return *FMemory; }
    void UpdateToolOffsets();
    void UpdateWorkOffsets();
    virtual void MachineModeChanged(TMachineMode Mode);
    void MachPosChanged(const TMachinePosition& Position);
    void SetCycleState(TCycleState State);
    void NotifyErrorMsg(void* Sender, const std::string& Message);

    TFanucCommandEvent FOpsCommand, FOpsCommandStop;
    TFanucSelectMachEvent FSelectMach;
    TFanucDatumEvent FOnDatumNotify;
    TToolOffsets* FMachineTooling = nullptr;
    TWorkOffsets* FWorkOffset = nullptr;
    TConvert* FConvertor = nullptr;

    // The embedded 3D view (GRAPH) and the output buttons.
    TFanucGraphics& Graphics() const { return *FGraphics; }
    // Output 0 off, 1 virtual machine, 2 real machine.
    void OutputBtnClick(int32_t Index);

    // ---- Display ---------------------------------------------------------------------------------
    virtual void SetMainDisplay(TMainType Page);
    void SetBottomButtons(TModeType Menu);
    void SetPosDisplay(TPosDisplay Kind);
    void SetSysDisplay(TSysDisplay Kind);
    virtual void SetStatDisplay(TStatDisplay Request);
    void SetCheckDisplay(bool On);
    // PRESET (true) or ORIGIN (false) of the flashing relative axis.
    void SetUVWValue(bool Preset);
    void DoReset();
    void Timer1Timer();
    void EstopImageClick();
    // A soft button (1 return, 2-6 soft keys 1-5, 7 continue) clicked.
    void SoftButtonClick(int32_t Tag);

    // ---- Keypad and key-in line --------------------------------------------------------------------
    virtual void HandleKeyDown(int32_t KeyNumber);
    void HandleKeyUp(int32_t KeyNumber);
    // A key press of this window: Key is the virtual-key code, Char what the key types (0: nothing).
    virtual void FormKeyDown(uint16_t& Key, char32_t Char);
    void FormKeyUp();
    void SendToMain(int32_t Code, const std::string& Text);
    virtual void ClearEditLine();
    virtual std::string GetEditLine() const;
    virtual void Setcaret();
    void DoContextHelp(QWidget* Control, int32_t Context);
    void MHelp(int32_t Tag);
    // The "Button Map" of the INI beside the program.
    void ReadKeyMap();
    void SetKeyMap(const std::array<TFanucKeyCodes, FanucKeyCount>& Map) { KeyList = Map; }

    // ---- Operator panel ----------------------------------------------------------------------------
    void GenerateOpsPanel();
    virtual void OpButtMouseDown(TLedButton& Button, int32_t KeyNumber);
    void OpButtMouseUp(TLedButton& Button);
    void ForceOpsButton(int32_t Command);
    virtual void FeedNewPos(void* Sender, int32_t Percentage);
    TLedButton* OpsButton(int32_t KeyNumber) const;
    // MEASUR of the work-shift page.
    void SetDatumPos();

    // ---- State -------------------------------------------------------------------------------------
    TMainType MainDisplayType = mdPos;
    TMainType LastOffsetDisplay = mdWShift;
    TMainType BeforeHelp = mdPos;
    bool MainDisplayActive = false;
    TPosDisplay PosDisplay = pdAbs;
    TSysDisplay SysDisplay = sdParam;
    TMachineMode CurrentMode = modeHome;
    bool ModeKnown = false;
    TCycleState FCycleState = csStopped, PreviousCycleState = csStopped;
    TFlashAxis FlashAxis = fNone;
    double FUPos = 0, FVPos = 0, FWPos = 0;
    TXYZPos Rel;
    TXYZPos CurrentMachPos;
    TMachinePosition LastPosition;
    TUnits FUnits = Metric;
    std::string FErrorMessage;
    bool Flasher = false;
    bool ProgCheckModeREL = false, CheckDisplayMode = false;
    bool EstopIn = true;
    TIncType IncType = itLOW;
    int32_t KnobValue = 0;
    std::string FHelpFile;
    bool Shifted = false;
    TModeType CurrentMenu = M_PRGDIR;
    std::array<TFanucKeyCodes, FanucKeyCount> KeyList{};

    // ---- Controls ----------------------------------------------------------------------------------
    QWidget* DisplayPanel = nullptr;
    QLabel* MainImage = nullptr;
    QLabel *TopLabel = nullptr, *TimeLabel = nullptr, *ErrorLabel = nullptr, *OverrideLabel = nullptr,
           *ToolLabel = nullptr, *OffsetLabel = nullptr;
    QWidget* StatDispPanel = nullptr;
    std::array<QLabel*, 5> StatDisp{};
    QLineEdit* EditLine = nullptr;
    QWidget* Softkeys = nullptr;
    std::array<QLabel*, 5> SoftKey{};
    std::array<QToolButton*, 7> LickleButs{};
    QWidget *MainDisplayPanel = nullptr, *FanucEditorPanel = nullptr, *FanucMDIPanel = nullptr;
    QWidget *BigReadout = nullptr, *AllReadout = nullptr, *HideToGo = nullptr, *SmallReadout = nullptr,
            *ProgramCheck = nullptr, *HelpPanel = nullptr;
    std::array<QLabel*, 3> BigCaption{}, BigValue{}, SmallCaption{}, SmallValue{}, CheckCaption{},
        CheckValue{}, CheckToGo{};
    QLabel* CheckTitle = nullptr;
    std::array<std::array<QLabel*, 3>, 4> AllValue{}; // machine, relative, absolute, distance to go
    QWidget* ButtonPanel = nullptr;
    std::array<QToolButton*, FanucKeyCount> The_buttons{};
    QWidget* OpsPanel = nullptr;
    std::vector<TLedButton*> OpsButtons;
    TLedPlaces Leds;
    QLabel* EstopImage = nullptr;
    QPointer<TFanucOffs> OffsetPage;
    QPointer<TFanucWShiftForm> WShiftPage;
    QPointer<TFanucSystemForm> SystemPage;
    std::unique_ptr<vcl::TTimer> Timer1;

protected:
    // The 0M's window: builds the shared display only; the keypad, the operator panel and the
    // showing are the variant's (ShowInOwner).
    TFanucScreen(QWidget* Owner, bool Variant0M);
    void ShowInOwner(QWidget* Owner);
    // The status line's fields for a request, in the 21i's or the 0M's texts.
    void ShowStatus(TStatDisplay Request, bool Variant0M);
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    virtual void MenuAction(TModeType Menu, int32_t Tag);
    // The captions of soft keys 1-5 of a menu, or null for a menu without its own.
    virtual const char* const* SoftKeyCaptions(TModeType Menu) const;
    virtual void HighLightSoftKey(int32_t Key, bool On);
    void TypeChar(char32_t Char);
    void RequestPositionUpdate();
    void ShowReadouts();
    void SetModeLeds(TMachineMode Mode);
    // Before a mode change: the highlight of a program the core rewound goes back to its head.
    void LeaveEndedRun(TMachineMode Mode);
    void IncrementLeds();
    // A key pressed: the flashing error message goes.
    void ClearError();
    // HELP: into help mode, or back to the page shown before it.
    void ToggleHelp();
    // POS: the next position display on the position page, else the position page.
    void NextPosDisplay();
    // An axis letter typed on the relative or all position display: that axis flashes for PRESET.
    void FlashPresetAxis(int32_t Code);
    // The program searched forward or back for the key-in text.
    void SearchProgram(bool Forward);
    // OFFSET and WORK of the offsets menu (soft keys 2 and 4) open their pages.
    void OffsetPagesAction(int32_t Tag);
    // In home mode a jog command homes its axis: the axis LED and the home command, if it is one.
    std::optional<std::pair<int32_t, int32_t>> HomeFor(int32_t Command) const;
    // A keypad key with its picture at its place; pressed and released it goes to the key handlers.
    QToolButton* NewKeypadButton(int32_t Key, const QImage& Picture, const QRect& Place);
    // The operator panel: one key of Make's kind for each row of the table, on the picture of its colour.
    void BuildOpsPanel(std::span<const TButtType> Table, std::span<const QImage> Pictures,
                       const std::function<TLedButton*(QWidget*)>& Make);
    void TurnPageAreaOn();
    void ShowCharacterScreens(bool Show);
    // A tool-offset or work-shift page has just been made.
    virtual void PageCreated(QWidget*) {}
    // The 0M makes its tool-offset and work-shift pages once and keeps them; the 21i makes them per visit.
    bool FKeepPages = false;
    // The sinks outlive the memory whose screens draw on them.
    std::unique_ptr<TFScreenLabelSink> FProgramSink, FMDISink;
    std::unique_ptr<TFanucMemory> FMemory;
    std::unique_ptr<TFanuc21Input> FInput;
    std::unique_ptr<TFanucControlPanel> FPanel;
    TFanucGraphics* FGraphics = nullptr;
    QWidget* FContent = nullptr;

private:
    void BuildDisplay();
    void BuildKeypad();
    // What a keypad code does (the key's code under the map, or F1 and F14-F16 of the keyboard).
    void KeyCodeAction(int32_t Code, QWidget* Button);
    // The check display's title and axis captions for its relative or absolute kind.
    void ShowCheckCaptions();
    void FreePages();
    // A page of the display area brought up: made (to fill it and report its errors here) unless
    // it is kept from an earlier visit.
    // Without the data the page edits, a message says so instead.
    template <class TPage, class TData>
    void OpenPage(QPointer<TPage>& Page, const char* Title, TData* Data, TModeType Menu);
    void FlashCaptions();
    std::string Num(double ValueMm) const;

    std::string FTyped; // the key-in text
};
