// TMillingMainForm: the main window of the milling program: start-up as the single instance, the
// menus and toolbars, the run controls and status fields, and the opening of files by kind.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/MainWindowServices.h"
#include "core/data_types.h"
#include "platform/rtl/StringList.h"

class QAction;
class QDialog;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;
class IScanMachine;
class TBaseForm;
class TRead_Machinedata_file;
class TFormPosSize;
class TScannerForm;
class TMenu2;
class TSelectMachine;
class TfrmTransformations;
class TMenuConfigTools;
class TMenuConfig;
using TMenuConfigList = std::vector<std::unique_ptr<TMenuConfig>>;

namespace vcl {
class TTimer;
}
namespace win {
struct TCopyData;
class TInstanceServer;
class TCommPortDriver;
} // namespace win

// The WM_COPYDATA number of a file handed over by a second start.
inline constexpr uintptr_t HandOverCopyDataId = 231166;
// The main window's class name, by which a second start finds the first.
inline constexpr const char* MainWindowClassName = "TMillingMainForm";

// The hand-over payload of a file name: the text with every "\" doubled, as UTF-16 characters
// (cbData = 2 x characters, no terminator).
win::TCopyData HandOverPayload(const std::string& fileName);
// The file name a payload carries: the first cbData / 2 characters, "?" removed, and everything up to
// and including the first "]" removed.
std::string HandOverFileName(const win::TCopyData& data);

// The second start: when a main window already runs, hands it the first argument (made absolute,
// since the running program has its own working folder) and answers true: the caller ends at once.
// Without arguments nothing is sent. False when no main window runs.
bool HandOverToRunningInstance(const std::vector<std::string>& Arguments);

class TMillingMainForm : public QMainWindow, public IMainWindowServices {
public:
    explicit TMillingMainForm(QWidget* parent = nullptr);
    ~TMillingMainForm() override;

    // ---- State (Part of the window's data the core and the dialogs rely on) ----------------------
    std::vector<TInputs> Inputs;
    QToolBar* ToolBarPopup = nullptr;
    bool EnableControls = true;
    double CycleTime = 0; // time of day (days) at which the cycle-time count started; 0 = none
    vcl::TStringList MachineNameList, LegacyMachineList, MachineDirList;
    int32_t CurrentMachineIndex = 0;
    bool ToolBarsLoaded = false;
    bool StoppedInTurbo = false;
    uint32_t SourceID = 0;
    bool FloppyWarningSet = false;
    double LastZOffset = 0;
    bool FClosing = false; // one-way: set when destruction begins
    long double DefBilletX = 100, DefBilletY = 100, DefBilletZ = 20;
    long double DefBilletPosX = 0, DefBilletPosY = 0;
    std::array<QLabel*, 27> dataButtons{}; // 1..26
    bool FTerminating = false;             // essential files missing: the next status tick ends the program

    // ---- Pictures ------------------------------------------------------------------------------------
    // The button pictures of "BIGBUTTS" (the toolbars') and "SMALLBUTTS" (the matching menu items').
    std::vector<QPixmap> ButtonList, SmallButtonList;
    std::unique_ptr<QPixmap> BackGround; // painted behind the MDI children while BckGrndEnabled
    std::string BckGrndBitmap;           // full path of the background picture file
    bool BckGrndEnabled = false;
    // Loads the background picture: the file, or the window's own picture when the file is missing
    // or unreadable; nothing while the background is off.
    void GetMDIBckGrnd();

    // ---- Start-up and shutdown ---------------------------------------------------------------------
    // Listens for hand-overs of later starts (false when another instance already listens).
    bool StartHandOverServer();
    // The hand-over handler: 1 when the handed file was opened, 0 otherwise.
    intptr_t WMCopyData(const win::TCopyData& data);
    // The essential-file check: true (reason empty) when the installation may run.
    bool CheckFiles(std::string& reason);
    void RefreshCaption();
    // Keeps the default billet on the machine: a size beyond an axis's travel becomes half of it,
    // then sizes below 1 mm become 100 x 100 x 20.
    void CheckBilletSize();
    // False when the window may not close now.
    bool FormCloseQuery();

    // ---- Commands, menus and toolbars --------------------------------------------------------------
    void BuildSourceMenu();
    void SourceSelectClick(QAction* item);
    void HideButtons();
    void SaveHiddenButtons();
    void SetDefaultToolBar11Click(int32_t level);
    // "Metric" and "Inch" select their unit; the "Units" button toggles.
    void SelectUnits(TUnits units);
    void BlockSearchButtClick(bool down);
    void UnitButtClick();
    void CycleExpansionClick();
    void ToolbarsViewClick();
    void OutputClick(QAction* button);
    void MachineClick(QAction* button);

    // ---- Run controls and status -------------------------------------------------------------------
    // tag 1 Start, 2 Pause, 3 Stop, 4 Rewind.
    void ToolbarbuttonClick(int32_t tag);
    void progContClick();
    void skipBlockClick();
    void CycleStateChanged(void* Sender);
    void InputEditorChanged(void* Sender);
    void InputFinished(void* Sender);
    void UpdateStatusBar();
    void StopCycleCounter();
    void SetBlockSkipStat(bool on);
    void SetContinuousStat(bool on);
    void SetMessageStat(const std::string& message, const std::string& hint);
    void UpdateInchMMDisplay();

    // ---- Opening files -----------------------------------------------------------------------------
    // True when the file was taken. A handed-over name is never offered to other programs.
    // ProgramOnly: the file is opened only as an NC, compiled-block or EdgeCAM program.
    bool OpenCorrectFile(std::string FileName, bool handedOver = false, bool ProgramOnly = false);
    void OpenCNC(const std::string& FileName);
    void OpenXNC(const std::string& FileName);
    void OpenSIM(const std::string& FileName);
    void OpenGerber(const std::string& FileName);
    // Runs the drawing-import wizard on the drawing; the program it posts becomes the program of the
    // current source, and its name is returned (empty when nothing was posted).
    std::string OpenDXF(const std::string& FileName);
    // Runs the outside drawing converter, when there is one, into "dxfimport.dxf" and gives the
    // name to import: its result, or the drawing itself.
    void ConvertDXFFile(const std::string& FileName, std::string& ImportName);
    static std::string DXFConverterProgram();
    // The answers to the drawing-import wizard's questions (the text is emptied first).
    void InfoProc(int32_t InfoType, double& InfoDouble, std::string& InfoString);
    void CanSave(bool on);
    void MenuOpenClick();
    void RecentRecentclick(void* Sender, const std::string& FileName);

    // ---- Projects ----------------------------------------------------------------------------------
    // "Save Project..." and "Open Project..." (hidden commands of the File menu).
    void MenuSaveProjectClick();
    void OpenProjectClick();
    // Loads a project: the program it names (never another project), units, the cycle mark and the
    // three offsets lists. Refused, with a message, while a program runs. False when not loaded.
    bool OpenPRJ(const std::string& FileName);

    // ---- Machines ----------------------------------------------------------------------------------
    // The machine choice; JustInstalled offers a machine disk first and always offers the restore.
    void SelectMachineNow(bool JustInstalled);
    void CreateLegacyMachList();
    void ActivateNewMachine(const std::string& Name);
    // Adds the machine of a definition file to the machine list the program reads; false when the
    // machine was listed already.
    // MintFile (when not empty) becomes the definition's "Mint File", else it is emptied.
    bool AddToMachList(const std::string& MachineIni, const std::string& MintFile = "");
    // "Create Machine Disk..." and "Read Machine Disk..."; ReadTheMachineDisk is true when a disk
    // with a machine definition was read and its machine activated.
    void CreateMachineDiskClick();
    void ReadMachineDiskClick();
    // "Search for machine . . .": the machine finder; the port it found goes into the definition.
    void SearchformachineClick();
    bool ReadTheMachineDisk();
    // The active machine's name (listed or legacy).
    std::string CurrentMachineName() const;
    // The selection dialog (created at its first use, kept with the window).
    std::unique_ptr<TSelectMachine> SelectMachine;

    // ---- Small dialogs and Help --------------------------------------------------------------------
    void MenuDefBilletSizeClick();
    void MenuAboutClick();
    // The back plate: true when the caller may go on.
    bool CheckToolBackPlate(bool ForceShow) override;
    bool ShowBackPlateDialog();
    void MSetBackplatePositionClick();
    bool BackPlateConfirmed = false; // a first start always asks

    // ---- User utilities ------------------------------------------------------------------------------
    // "Configure &Utilities..." and "New Utility >": the dialog, then the menu and toolbar again.
    void MenuConfigUtilitiesClick();
    void BuildToolsMenu(TMenuConfigList& List);
    // A utility's menu item or button (tag 1000 + index): started unless it already runs.
    void MenuToolClick(int32_t Tag);
    // Hands a file no source takes to the utility of the open filter or of its extension.
    void OpenApp(const std::string& FileName);
    // The configuration dialog, created hidden when the window is shown; holds the utilities.
    std::unique_ptr<TMenuConfigTools> MenuToolsConfig;
    // The transformations window while transformations are in force.
    QPointer<TfrmTransformations> Transformations;

    // ---- Cell controller (main_form3_2_cim.cpp) ------------------------------------------------------
    std::unique_ptr<win::TCommPortDriver> CIMComms; // 7 data bits, even parity, 1 stop bit, XON/XOFF
    bool CIMConnected = false;
    std::unique_ptr<vcl::TTimer> CIMCommsTimer; // the 100 ms poll
    void CIMRS232ReceiveData(void* Sender, const uint8_t* Data, uint32_t Count);
    void StartCIMComms(int32_t Port, int32_t BaudCode);
    void StopCIMComms();
    bool InitCIMComms(int32_t Port, int32_t BaudCode);
    // True when the CIM port is free of the machine link's and the keypad's; else warns and false.
    bool CheckCIMComPort(int32_t CIMPort, int32_t MachinePort, int32_t TutorPort);
    void CheckMachinePorts(const TRead_Machinedata_file& data);
    void UpdateCIMMenu(int32_t Port, int32_t BaudCode);
    void StoreCIMBaudRate(int32_t Port, int32_t BaudCode);
    // The speed items (baud code) and the port items (port number).
    void CIM9600Click(int32_t BaudCode);
    void N81Click(int32_t Port);
    void CIMCommsTimerTimer();
    void MenuDDECnctClick();
    // The baud rate of a code of the port component's speed list (0 for "custom": 9600).
    static uint32_t CIMBaudRateOf(int32_t BaudCode);
    bool OpenRemoteProgram(const std::string& FileName) override;
    void SetCIMLink(bool On) override;

    // ---- Tutorials -----------------------------------------------------------------------------------
    std::string TutorialPath;
    vcl::TStringList TutorialList;
    void GetTutorials();
    void TutorialClick(int32_t Tag);
    QMenu* HelpMenu() const { return MenuHelp; }

    // ---- Hooks for the windows of later parts (unset: the step does nothing) -------------------------
    // The settings password (1 right, 7 wrong, 2 cancelled); the core's CheckPassword once the core
    // exists, unless set before; unset refuses every guarded command.
    std::function<int32_t()> OnCheckPassword;
    // The toolbar setup dialog; called after the password was accepted.
    std::function<void()> OnToolbarSetup;
    // The missing-files warning; unset shows the list in a warning message.
    std::function<void(const vcl::TStringList& missing)> OnShowMissingFiles;
    // The user utilities' offer for a file no source takes (never for a handed-over name).
    std::function<void(const std::string& FileName)> OnOpenApp;
    // The PCB wizard and the drawing-import wizard (unset, the drawing wizard runs ImportDXF with
    // InfoProc and loads the program it posts into an editor source).
    std::function<void(const std::string& FileName)> OnGerberWizard;
    std::function<void(const std::string& FileName)> OnDrawingWizard;

    // ---- What the control core asks of the window (IMainWindowServices) ------------------------------
    bool ControlDown(TMainControl control) override;
    void SetControlDown(TMainControl control, bool down) override;
    bool ControlEnabled(TMainControl control) override;
    void SetControlEnabled(TMainControl control, bool enabled) override;
    void SetControlVisible(TMainControl control, bool visible) override;
    void ClickControl(TMainControl control) override;
    void ActivateNextChild() override;
    void SetStatusMessage(const std::string& message) override;
    void SetFileStatus(const std::string& text, const std::string& hint) override;
    void SetOffsetStatus(const std::string& text) override;
    bool ModalDataVisible() override;
    void SetModalDataLabel(int index, const std::string& text) override;
    void ShowTransformations(const TTransforms& transforms, const TTransformationData& data) override;
    void ChangeStepMode() override;
    void PauseClick() override;
    void OpenCommand() override;
    QWidget* SourceWindowOwner() override;
    void SetDocksVisible(bool Visible) override;
    bool DocksVisible() override { return FDocksVisible; }
    void StopCycleTimer() override;
    void UpdateCaption() override;
    // A pre-scan's billet becomes the default billet, checked against the machine.
    void SetDefaultBilletSize(double X, double Y, double Z) override;
    bool DefaultBilletSize(double& X, double& Y, double& Z) override;
    bool Closing() override { return FClosing; }
    bool Terminating() override { return FTerminating; }

    // ---- Controls by their component name -----------------------------------------------------------
    // The toolbar button or menu item with this object name; nullptr when there is none.
    QAction* Command(const std::string& name) const;
    QToolBar* Toolbar(const std::string& name) const;
    QLabel* StatusField(const std::string& name) const;
    QMenu* SourceMenu() const { return MenuSource; }
    QMdiArea* MDIArea() const { return mdiArea; }
    vcl::TTimer& StatusTimer() { return *StatUpdate; }

    // ---- The laser scanner ----------------------------------------------------------------------
    // Opens the scanner window with the machine link, or frees it when no scan runs.
    void ScanFromLaserClick();
    TScannerForm* Scanner() const { return ScannerForm; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void CreateMenus();
    void CreateToolbars();
    void ArrangeToolbars();
    void ShowCaption();
    void CreateStatusBar();
    void CreateScannerCommands();
    void ShowScannerPressed();
    void CreateSetupAndHelpCommands();
    void CreateCIMMenus();
    void CreateCIMComms();
    std::unique_ptr<QDialog> MacroVarsWindow;
    QObject* ControlOf(TMainControl control) const;
    QAction* AddCommand(QMenu* menu, const char* name, const QString& caption);
    QAction* AddButton(QToolBar* bar, const char* name, const QString& caption, const QString& hint, int tag,
                       bool toggle);
    QToolBar* AddToolbar(const char* name, const QString& caption);
    QLabel* AddStatusField(const char* name, const QString& hint);
    void EnableToolbar(QToolBar* bar, bool enable);
    void SetEnabled(const char* name, bool enable);
    bool IsDown(const char* name) const;
    void ToolbarPopupFor(QToolBar* bar, const QPoint& pos);
    // The "Machine" button's pop-up and its one item, which turns the real-machine warning on.
    void CreateMachinePopup();
    void WarnUserClick();
    // The button pictures into the toolbars and the menu items of the same commands.
    void LoadButtonPictures();
    // The background on the document area: stretched over it, or tiled from its top left corner.
    void PaintMDIBackground();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ReadDefaultBillet();
    void WriteDefaultBillet();
    void ListMissing(vcl::TStringList& missing, const std::string& path, const std::string& description);
    // A drawing's step replaces FileName with the program posted from it.
    void RunStepOfKind(std::string& FileName, bool ProgramOnly = false);
    bool CheckPassword();

    std::unique_ptr<win::TInstanceServer> instanceServer;
    TScannerForm* ScannerForm = nullptr;
    std::unique_ptr<IScanMachine> ScanMachine;
    std::unique_ptr<TBaseForm> core;
    std::unique_ptr<TMenu2> Recent;
    std::unique_ptr<vcl::TTimer> StatUpdate;
    std::unique_ptr<TFormPosSize> FormPosSize1;
    QMdiArea* mdiArea = nullptr;
    QMenu* MenuFile = nullptr;
    QMenu* MenuSetup = nullptr;
    QMenu* MenuSource = nullptr;
    QMenu* MenuWindows = nullptr;
    QMenu* MenuUtilities = nullptr;
    QMenu* MenuHelp = nullptr;
    QAction* HelpLicenseSeparator = nullptr;
    QMenu* MenuReOpen = nullptr;
    QMenu* ToolbarPopupMenu = nullptr;
    QMenu* MachinePopupMenu = nullptr;
    QActionGroup* unitsGroup = nullptr;
    QActionGroup* executeGroup = nullptr;
    QActionGroup* machineGroup = nullptr;
    std::map<std::string, QAction*> commands;
    std::map<std::string, QToolBar*> toolbars;
    // The toolbars that were shown when the docks were hidden.
    std::vector<QToolBar*> FHiddenWithDocks;
    bool FDocksVisible = true;
    std::map<std::string, QLabel*> statusFields;
    bool shown = false;
    QString FCaption; // the caption RefreshCaption gives, without a maximised child's
    bool FSettingCaption = false;
};

// The program's main window: set at start-up, cleared when it goes.
extern TMillingMainForm* MillingMainForm;
