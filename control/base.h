// TBaseForm: the hidden control core. It owns the machine definition, the parser, every pipeline
// stage, the offsets, tools and materials, the program source, the output slots and the machine
// link; it runs the block loop with the rendezvous of outputs and links, the cycle states and the
// subprogram calls.
#pragma once

#include "control/CIMProtocol.h"
#include "control/DeferredReports.h"
#include "control/MainWindowServices.h"
#include "core/MachineCmdTypes.h"
#include "core/data_types.h"
#include "platform/app/Messages.h"
#include "platform/win/ScreenSaver.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CNCLineParser;
class TBasicControlPanel;
class TBasicController;
class TBasicInput;
class TBasicMachine;
class TBasicOutput;
class TCNC_ABS;
class TCNC_Metric;
class TCalc_CNC;
class TCircularExpand;
class TConvert;
class TCorner_Chamfer;
class TCutter_comp;
class TCycleExpand;
class TDummyLinkMill;
class IViewMotion;
class TEditorFast;
class TEditorSource;
class TKey_def_form;
class TFastFileInput;
class TFanucScreen;
class TBlockSearchForm;
class TProgInfo;
class TQuickInfo;
class TMacroVarsForm;
class TMaterialList;
class TOptimise;
class TParsedOutput;
class TRead_Machinedata_file;
class TSplash_form;
class TToolOffsets;
class TWorkOffsetEditor;
class QWidget;
class TWorkOffsets;
class IMachineDataSettings;

// Which kind of machine link the core holds; the rendezvous expects a report from the real and the
// simulated link while they run in auto or MDI mode, never from the link without hardware.
enum TMachineLinkKind : int32_t { mlNone, mlNoHardware, mlSimulated, mlReal };

class TTutorDriver;

// One subprogram declaration of a SUBPROGRAM directive.
struct TSubIdentity {
    std::string IdentNumber; // at least 4 characters, padded with leading "0"
    std::string CallName;    // the file that holds it
};

// Everything runs on the user-interface thread. Outputs post WM_USER+5 to Handle(); machine links
// call the next-block handler; controller threads post WM_USER+0..4. Handlers that a nested wait
// can reach are guarded against re-entry where a second run would do harm.
class TBaseForm {
public:
    // Runs the whole start-up (FormCreate). MainWindow is not owned; null runs headless.
    explicit TBaseForm(IMainWindowServices* MainWindow = nullptr);
    // Runs the shutdown (FormDestroy).
    ~TBaseForm();
    TBaseForm(const TBaseForm&) = delete;
    TBaseForm& operator=(const TBaseForm&) = delete;

    // The core's message handle: outputs and controller threads post to it.
    vcl::HWND Handle() const { return FHandle; }

    // ---- Members read by the main window ---------------------------------------------------------
    std::unique_ptr<TCNC_Groups> Ops;            // the interpreter's modal record
    std::unique_ptr<TCNC_Groups> BlockSearchOPS; // copy taken before the block-search stop line
    std::unique_ptr<TCNC_data> BlockSearchDataG; // finished block of the line before the stop line
    bool BlockSkipState = false;
    bool SingleBlockState = false;
    TUnits currentUnits = Metric;
    double Pause_oldFeed = 0;
    bool MachineOn = false;
    TRangeArray<bool, 1, 10> Sunk; // block-done flags of the rendezvous
    int32_t IdentCount = 0;        // declarations made since the last load or rewind
    TRangeArray<TSubProgram, 1, Max_subs> SubProgram;
    TRangeArray<TSubIdentity, 0, Max_subs> SubIdentity;
    TCycleState FCycleState = csStopped;
    TCNC_dataF dataF;
    std::unique_ptr<TCNC_data> dataG;      // the block being dispatched
    int32_t TrapM30 = 0;                   // 30 from an M30 or the end of program until its handling ran
    bool ScreenSaver = false;              // the run holds the screen saver off
    win::TScreenSaverHold ScreenSaverHold; // the desktop's hold while ScreenSaver is true
    Tdevice_type d_t;
    TCIMLineFramer CIMFramer; // the cell controller's serial line received so far (InString)
    bool ResetOnRewind = true;
    std::unique_ptr<TOptimise> optimise;
    std::string OldNumberFormat;
    TBasicControlPanel* TheControlPanel = nullptr; // not owned
    TRequestData MakeRequest;
    TChangeData AChange;
    long double CurrentJogStep = 5.0;
    TBasicInput* OrgSource = nullptr;
    TInputs OrgInput = iNone;
    TInputs currentSource = iNone;
    TXYZ_Position FBilletSize;
    int32_t CurrentSubProg = 0;
    int32_t SubProgramCount = 0;
    // Passes one M98 call may ask for (its L word, or the count in front of the number in P).
    static constexpr int32_t MaxSubProgramRepeats = 9999;
    bool FFourthAxis = false;
    std::string FOffsetFolder;
    std::string FWorkOffsetFile, FToolOffsetFile, FLibraryOffsetFile;
    // An offsets file found damaged at start-up: it is not written over with the defaults that stand
    // in for it until the offsets are edited or the user saves them (closing the offsets editor).
    std::string FKeptOffsetsFile;
    bool FOffsetsEdited = false;
    std::string FFanucOffsetFile;
    std::string FMaterialFile;
    bool FVRMode = false;
    bool FPreParseDirty = true;
    bool ChangeBilletData = true;
    bool PreParsing = false;
    int32_t SetWorkOffsetPage = -1;
    int32_t FParseStopLine = 0;
    bool BlockSearching = false;
    std::string theBlock; // the NC line just read
    bool FTurbo = false;
    TTransforms Transforms;
    TTransformationData TransformData;
    bool PasswordAlreadyEntered = false;
    std::unique_ptr<TRead_Machinedata_file> MachData;
    std::unique_ptr<TMacroVarsForm> MacroVars;
    std::unique_ptr<CNCLineParser> FM_Parser;
    std::unique_ptr<TCNC_ABS> CNC_ABS;
    std::unique_ptr<TCNC_Metric> CNC_Metric;
    std::unique_ptr<TCalc_CNC> Calc_CNC;
    std::unique_ptr<TToolOffsets> ToolOffsets, ToolLibrary;
    std::unique_ptr<TWorkOffsets> WorkOffsets;
    std::unique_ptr<TMaterialList> Materials;
    std::unique_ptr<TCutter_comp> Cutter_comp;
    std::unique_ptr<TCorner_Chamfer> Corner_Chamfer;
    std::unique_ptr<TCycleExpand> CycleExpand;
    std::unique_ptr<TCircularExpand> CircularExpand;
    // Output slots oCompiled..oParsed; only oCompiled, oGeneric and oDraw2D3D are filled.
    std::array<std::unique_ptr<TBasicOutput>, oParsed + 1> Outputs;
    std::unique_ptr<TBasicMachine> TheMachine;
    TMachineLinkKind MachineKind = mlNone;
    TBasicInput* theInput = nullptr;      // the program source (owned unless it is the panel's MDI input)
    TBasicInput* OriginalInput = nullptr; // the source kept aside while a pre-scan reads FastFileInput
    std::unique_ptr<TFastFileInput> FastFileInput;
    std::unique_ptr<TBasicOutput> ParsedOutput; // the pre-scan collector
    bool ShowCycleExpansion = false;
    std::string FMainCNCFileName;
    std::unique_ptr<TSplash_form> Splash; // only in a program with widgets
    // The block-search window while it is open (an MDI child of the main window when there is one).
    QPointer<TBlockSearchForm> BlockSearchForm;
    // The program-information window while "Program Info" is down.
    QPointer<TProgInfo> ProgInfoForm;
    // The "Processing . . ." window of pre-scans and block searches; only in a program with widgets.
    std::unique_ptr<TQuickInfo> QuickInfo;
    double XTravel = 0, YTravel = 0, ZTravel = 0;
    std::string BackupDriveLetter;
    std::string MachSNO;
    // The offsets editor and its MDI frame (the editor itself when it has none).
    QWidget* OffsetEditorFrame = nullptr;
    TWorkOffsetEditor* FOffsetEditor = nullptr;
    std::unique_ptr<TConvert> Convert;
    bool DoNextLine = false; // the Start button releases one block while single step is on

    // ---- Properties --------------------------------------------------------------------------------
    TUnits Units() const { return currentUnits; }
    bool SingleStep() const { return SingleBlockState; }
    bool BlockSkip() const { return BlockSkipState; }
    TCycleState CycleState() const { return FCycleState; }
    TInputs source() const { return currentSource; }
    bool PreParseDirty() const { return FPreParseDirty; }
    void SetParseDirty(bool Value) { FPreParseDirty = Value; }
    const std::string& MainCNCFileName() const { return FMainCNCFileName; }
    bool Turbo() const { return FTurbo; }
    std::function<void(void* Sender)>& OnFinish() { return FOnFinish; }
    std::function<void(void* Sender)>& OnInputChange() { return FOnInputChange; }
    std::function<void(void* Sender)>& OnCycleStateChange() { return FOnCycleState; }

    // ---- Creation, wiring and shutdown -------------------------------------------------------------
    void SetUpVariables();
    void setUpgeneral();
    void SetupMachine();
    void SetUpTooling();
    void ReloadTooling(void* Sender);
    void InitialiseMainForm();
    void resetOPs();
    void ShowModalData(const TCNC_Groups& ModalOps);
    void SetUnits(TUnits newUnits);
    // The settings password guards the machine parameters: 1 accepted, 7 wrong, 2 cancelled.
    void SetupClick(void* Sender);
    void MachineParamsChanged();
    // Asks the settings password (1 at once while the machine is under inspection); any answer but 1
    // says so and forgets an earlier entry.
    int32_t CheckPassword();
    // CheckPassword, unless the password was already entered in this run (then 1 without asking).
    int32_t CheckPasswordOnce();
    void Dummy(void* Sender);

    // ---- Block loop --------------------------------------------------------------------------------
    void NextNotify(void* Sender);
    void PostNextBlock(vcl::TMessage& Message);
    void PostNextBlockNoMessage();
    void PendingMessage();
    void IdleMessage();
    void NotSafeMessage();
    void ChecksumMessage();
    void CloseMachineMessage();
    void GCodeOperations(TCNC_data& DataG);
    void CancelG92Datum();
    void ExecuteM99(TCNC_data& DataG);
    void Calc_CNCNextNotify(void* Sender);
    void Cutter_compNextCompNotify(void* Sender, TCNC_Groups& Data);
    void Corner_ChamferNextCompNotify(void* Sender, TCNC_Groups& Data);
    void CycleExpandNextCycleNotify(void* Sender, TCNC_Groups& Data);
    void CircularExpandNextCycleNotify(void* Sender, TCNC_Groups& Data);
    void OptimiseNextNotify(void* Sender, TCNC_Groups& Data);
    void CNC_ABSNextNotify(void* Sender);
    void Draw_2DNeedEditor(void* Sender, int32_t LineNumber);
    void OutputNeedsToolPage(void* Sender);
    void WaitMoveFinished(void* Sender);
    void FM_ParserErrorEvent(void* Sender, int32_t Error_pos, const std::string& error_string,
                             const std::string& error_message);
    void Calc_CNCErrorEvent(void* Sender, int32_t Error_pos, const std::string& error_string,
                            const std::string& error_message);
    void Tool3DErrorEvent(void* Sender, int32_t Error_pos, const std::string& error_string,
                          const std::string& error_message, const std::string& details);

    // ---- Cycle control -----------------------------------------------------------------------------
    void CycleStart();
    void CyclePause();
    void CycleStop();
    // Ends the cycle as the window's Stop button does when a run or pause is in progress (the
    // machine failed under it), else stops it here.
    void StopAsTheStopButton();
    void CycleRewind();
    void StateChange(TCycleState ChangedState);
    void StopEverything();
    bool Check_for_sink();
    bool MachineInAuto() const;
    void SetSingleBlock(bool State);
    void SetBlockSkip(bool State);
    // 0 the program was copied to a hard disk, 1 cancel the start, 2 go on.
    int32_t FloppyWarning();
    bool AreDatumsSet() const;
    void CyclePausedMessage(bool TurnOn);
    void ModeChange(void* Sender, TMachineMode newMode);
    void ButtonsForAuto();
    void ButtonsForManual();
    // Escape (key code 27) stops the cycle.
    void FormKDown(void* Sender, uint16_t& Key);

    // ---- Program sources ---------------------------------------------------------------------------
    void SelectSource(TInputs newSource);
    // Makes Source the program source with the number Number (freeing the one held), carrying the
    // open-dialog filter over. The sources of the editors and the emulated controls arrive this way.
    void InstallSource(TInputs Number, std::unique_ptr<TBasicInput> Source);
    void OpenCNC(const std::string& fnm, bool JustLoadFile, int32_t InputSource);
    void OpenCompiled(const std::string& fnm);
    void OpenEdgeCAM(const std::string& fnm);
    void SetMainCNCFileName(const std::string& CNCFileName);
    void NewFile();
    void SetEditorText(const std::string& NewText);
    void OnEditorChange(void* Sender);
    void EditorLineSelectChange(void* Sender, int32_t SelectedLine);
    void ReceiveMDIInput(void* Sender, TBasicInput*& MDIInput, bool Activate);
    // The emulated 21i window while it is the program source (the core owns it; it owns the source
    // and the control panel the core uses meanwhile).
    QPointer<TFanucScreen> FanucScreen;
    // The 21i window's panel becomes the core's control panel.
    void CreateFanucControlPanel();
    void CreateFanucOMControlPanel();

    // ---- Subprograms -------------------------------------------------------------------------------
    void CheckSubPrograms(TCNC_Groups& ModalOps);
    void CheckSubReturn(TCNC_Groups& ModalOps);
    void DeclareSubPrograms(const std::string& Text);
    void FindSubProgram(long double P, int32_t& loops, std::string& GotoProgram, std::string& Id);
    void DecSubProgCount();

    // ---- Outputs and machine link ------------------------------------------------------------------
    bool InitialiseOutput(TOutputs Slot);
    void ShowCompiled(bool Show);
    void ShowGeneric(bool Show);
    // Puts an output into its slot (freeing the one there), gives it the core's handle and
    // initialises it; null empties the slot. Answers the output's Initialise.
    bool SetOutput(TOutputs Slot, std::unique_ptr<TBasicOutput> Output);
    // Makes Machine the core's machine link (freeing the one held) and wires it (SetupMachine);
    // null frees the link.
    void SetMachineLink(std::unique_ptr<TBasicMachine> Machine, TMachineLinkKind Kind);
    void MachineRunError(void* Sender, int32_t Error_pos, const std::string& error_string,
                         const std::string& error_message, const std::string& details);
    void MachineChanged(void* Sender, TChangeData& TheChange);
    void MachinePosChanged(void* Sender, TMachinePosition& MachPos);
    void TurboEvent(void* Sender, bool TurboDown);
    void DisableControlPanel(void* Sender, bool Disable);
    void BilletDataChanged();
    // FBilletSize := the main window's default billet, else the machine definition's; a size below
    // 1 mm takes 100, 100 and 20 as the main window's check does.
    void TakeDefaultBillet();
    // The default billet handed to an output or the machine link.
    template <class Sink> void GiveDefaultBillet(Sink& sink);
    // The 2D/3D drawing output; Show comes back false when the output did not start.
    void Show2D3D(bool& Show);
    void ShowOpenGL(bool Show);
    void ActivateBlockSearch(bool Show);
    void ActivateParseOnly(bool Show);
    // The emulated controls' machine choice: 0 the 2D/3D output, 1 the simulated, 2 the real machine.
    void SelectMach(void* Sender, int32_t& MachIndex, bool SwitchOn);
    void ShowMorvisMachine(bool Show);
    // A connected link's converter: the current work offset, the material position, the tool's Z.
    void SetLinkOffsets();
    // Makes the view the simulated machine drives (tests give an off-screen one); unset, the link opens
    // its own machine window.
    std::function<std::unique_ptr<IViewMotion>()> MorvisViewMaker;
    // The same for the 2D/3D drawing output; unset, the output opens its own drawing window.
    std::function<std::unique_ptr<IViewMotion>()> Draw2D3DViewMaker;
    // Called when switching the simulated machine off left no link (the main window starts its own).
    std::function<void()> OnMachineLinkFreed;
    // True when a real machine is connected afterwards (or the user declined to disconnect).
    bool ShowRealMachine(bool Show, bool Ask);
    // The link without hardware, only while no other link is held.
    void StartDummyMachine();
    void StopDummyMachine();
    // The link without hardware, when it is the link, counts as referenced from here on.
    void ReferenceHardwareFreeLink();
    void VRTLoaded(void* Sender);
    void FoundNewComPort(void* Sender, int32_t NewComPort);
    // Opens the debug window of the real link's controller family, or closes the one open.
    void ShowHideDebugMachine();
    // The controller debug windows by control type (9 and 11 the Mint I/O window, 100 the Trio
    // window), put here by their families; the window lives as long as the pointer.
    static inline std::map<int32_t, std::function<std::shared_ptr<void>(TBasicController& Controller)>>
        DebugWindowMakers;

    // ---- Control-panel commands and requests (base_requests.cpp) --------------------------------
    // Command numbers 1000 to 1059 of the keypads and the emulated panels.
    void ControlPanelCommand(void* Sender, int32_t Command);
    // A command key released: ends a jog, whatever the number.
    void ControlPanelCommandOff(void* Sender, int32_t Command);
    void MachineRequest(void* Sender, TRequestData& TheRequest);
    // One move of the block-search window, in auto or MDI mode only.
    void LinearRequest(void* Sender, const TLinearMove& LinearMove, bool AllowMessage);
    // The jog-key dialog, modal; the panel takes the key record again afterwards.
    void SetupJogKeys();
    // The standard panel on Owner (the main window's QWidget, or null): it becomes TheControlPanel.
    void CreateControlPanelStd(void* Owner);
    // Frees the standard panel when the core holds it, and forgets it as the panel.
    void FreeControlPanelStd();
    std::unique_ptr<TBasicControlPanel> TheControlPanelStd;
    // The jog keys of every panel, read from "Jog Keys" at start-up; the jog-key dialog edits it.
    TJogKeyDefinitions AxisKeys{};
    std::shared_ptr<TKey_def_form> Key_def_form; // created at the first SetupJogKeys
    // The manual M code question: the code entered, or -1 for none.
    std::function<int32_t()> OnManualMCode;

    // ---- Cell controller and tutor keypad (base_cim.cpp) -----------------------------------------
    // Frames the bytes received on the cell controller's serial line; at a line's end the reply text
    // is the answer (for crFile the full file name), else it is left as it was.
    TCIMRS232Read RS232Input(const uint8_t* Data, uint32_t Count, std::string& ReplyText);
    // Registers the DDE service for the cell controller (On) and reports "CONNECTED", then "IDLE ".
    void SetupCIMDDE(bool On);
    void ShowDDEServer();
    // Splits a poked command into d_t and builds the status reply.
    void process_command(int32_t ObjectNumber, const std::string& Poked, std::string& Reply);
    // Carries a poked command out.
    void Accept_Poke(int32_t ObjectNumber, const std::string& Poked);
    // The folder put in front of a cell controller's file names without one.
    std::string FNCFolder() const;
    // The keypad's key file and port from the machine definition.
    void SetUpTutor();
    std::unique_ptr<TTutorDriver> Tutor;

    // ---- Offsets and tools -------------------------------------------------------------------------
    void WorkOffsetChanged(void* Sender, int32_t Index);
    void ToolChanged(void* Sender, int32_t Index);
    void ToolDataChanged(void* Sender, int32_t Index);
    void MaterialsChanged(void* Sender, int32_t Index);
    void SetVROffsetMode(bool VRMode);
    void SaveOffsets();
    // Tells the user of each offsets file whose lists could not be read whole (defaults stand in for
    // them) and keeps such a file from being written over by defaults; called after the start-up load.
    void CheckOffsetFiles();
    void RestoreOffsets();
    // Datums from the machine's present position (millimetres): axis 0 X, 1 Y, 2 Z of the current
    // work offset; the tool datum only for axis 2. Without a machine link nothing changes and
    // OffsetResult is not written.
    void SetDatum(int32_t Axis, double Offset, bool SetCurrent, double& OffsetResult);
    void SetToolDatum(int32_t Axis, double Offset, bool SetCurrent, double& OffsetResult);
    // The "Offsets/Tools" button: down opens the offsets editor, up saves the lists.
    void WorkPieceOffsetClick(void* Sender);
    void ProbeToolLength();
    // The offsets editor while it is open (the core owns it; its MDI frame goes with it), else null.
    TWorkOffsetEditor* OffsetEditor() const;
    void FreeOffsetEditor();
    // The three lists into one backup file, each list staying bound to its own file; a failure is
    // reported and false returned.
    bool BackupOffsetsTo(const std::string& FileName);
    // The backup of the machine selection: this computer's backup folder, then optionally a copy to
    // the backup drive (BackupDriveLetter, "A" unless set).
    void BackupOffsetsEvent(const std::string& MachineName);
    void RestoreOffsetsFrom(const std::string& FileName);
    void RestoreOffsetsNow();
    void RestoreOffsetsClick(void* Sender);
    // Setup > Materials.
    void MenuLoadMaterialsClick(void* Sender);
    void MenuSaveMaterialsClick(void* Sender);
    void MenuEditMaterialsClick(void* Sender);
    // The material selector shown before a drawing is imported; false when cancelled.
    bool ChooseMaterial();

    // ---- Pre-scan ----------------------------------------------------------------------------------
    // SearchLine 0: no stop line.
    void PreParseFile(const std::string& FNCFile, bool ReLoad, int32_t SearchLine);
    void ParsedOutputNextNotify(void* Sender);
    void ParsingComplete();
    void ShowProgInfo(bool Show);
    // The window's refresh and tool-offsets switch: scan again; the window is rebuilt at the end.
    void ProgInfoUpdate(void* Sender);

    // ---- Block search (base_blocksearch.cpp) -------------------------------------------------------
    // Opens or closes the block-search window; true when it is open afterwards. Asked for while a
    // cycle runs, it closes.
    bool ShowBlockSearch(bool Show);
    // Block search's safe position from the simulated machine's automatic datum; false without one.
    bool AutoDatumSafePosition(TXYZPos& Position) const;
    // Scans the program up to the line before LineNumber, keeping the modal state found there.
    void DoBlockSearch(void* Sender, int32_t LineNumber);
    // Runs the program from LineNumber with the scanned modal state (auto mode only).
    void RunProgramFromLine(void* Sender, int32_t LineNumber);
    // The window's target line := the source's current line.
    void BlockSearchGetCurrent(void* Sender);

private:
    // Frees the block-search window, keeping its history.
    void FreeBlockSearch();
    void FreeProgInfo();
    // Hands the window the block list and the offsets and rebuilds it.
    void RebuildProgInfo();
    // Shows or hides the "Processing . . ." window (nothing without widgets).
    void ShowQuickInfo(bool Show, const std::string& Title = std::string());
    // The emulated 21i as the program source: its window, panel, link without hardware and offsets;
    // and the way back, with the normal offsets again.
    void StartFanucSource(TInputs Source);
    void EndFanucSource();
    void ResetOutputsForFanuc();
    // The view the 2D/3D drawing output draws on under an emulated control.
    std::unique_ptr<IViewMotion> FanucDrawingView();
    std::string FNormalWorkOffsetFile, FNormalToolOffsetFile;
    // The shared part of opening a compiled-block or EdgeCAM file into its active source.
    void OpenStoredBlockFile(const std::string& fnm);
    void FormCreate();
    void FormDestroy();
    void WndProc(vcl::TMessage& Message);
    void Step(const std::string& Text);
    IMainWindowServices& Main() const;
    TBasicOutput* Output(int32_t Slot) const;

    // Block loop helpers.
    int32_t ParticipantFlag(void* Sender) const;
    bool ParticipantExpected(int32_t Flag) const;
    bool FetchStoredBlock();
    bool FetchPipelineBlock();
    void WaitWhileHeld();
    void ShowBlockLine();
    void DispatchBlock();
    // True when the block carries a move (G0 to G3 with a target) for the machine link.
    static bool BlockMovesMachine(const TCNC_data& Block);
    void EndOfRun();
    void StopWithError(const std::string& Text);
    void HandleM99(TCNC_Groups& ModalOps);
    void ShowMachineError(const std::string& Caption, const std::string& MainText,
                          const std::string& Details);
    bool IsTextSourceWithJumps() const;
    // An editor source set up as the core sets up every new one (units, machine, billet, tools, events).
    std::unique_ptr<TBasicInput> CreateEditorSource(TInputs Number);
    // The classic or tabbed editor source when it is the program source, else null.
    TEditorSource* EditorSource() const;
    // The fast editor when it is the source, else null.
    TEditorFast* FastEditor() const;
    // The editor sources shrink to their running view exactly while turbo is on and a program runs.
    void ApplyEditorTurbo();
    void ShowSourceLine(int32_t Line);

    // Cycle helpers.
    void HoldScreenSaver();
    void ReleaseScreenSaver();
    void ReportDDE(bool Busy);
    void SendDDEStatus(const std::string& Text);
    // The source's current line; for a source without a caret, the line of the block being run.
    int32_t CurrentRunLine() const;
    // Runs an M code for the cell controller; false (reported) without a machine link.
    bool DDEMcode(int32_t Code);
    void ResetPipelineForStart();
    // Pause holds the machine link's motion and resume lets it go (see base_cycle.cpp).
    TDummyLinkMill* HardwareFreeLink() const;
    void HoldMachineFeed();
    // Resume: the feed saved at the pause comes back. A stop only gives back the hold itself.
    void ReleaseMachineFeed(bool Resume);
    void RestartMachineLink();
    bool FFeedHeld = false;
    int32_t FPauseOldMFO = 100;    // the hardware-free link's override before its hold
    bool FInPauseWait = false;     // the block loop holds a step in its pause wait
    bool FPauseAfterBlock = false; // an M00/M01 on a moving line pauses once that block is done

    // Control-panel command helpers.
    void ClickMainControl(TMainControl Control);
    // What every control panel of the core is given: jog keys, tools, machine, materials, units,
    // fourth axis, converter, and its request and MDI events.
    void WirePanel(TBasicControlPanel& Panel);
    void SendMachineRequest(TRequestType Type);
    void StepOverride(bool Feed, int32_t Direction);
    void ShowOffsetsPage(int32_t Page);
    void ShowMachStatus(int32_t Status);

    // Machine link helpers.
    bool FanucSourceSelected() const;
    void CloseMachineDown();
    bool MachinePositionMM(TXYZPos& Position) const;
    void RealMachineConnected();
    std::shared_ptr<void> FDebugWindow; // the open controller debug window

    // Pre-scan helpers. What a pre-scan changes of the core's run state is kept to be put back.
    struct TPreScanSaved {
        TCycleState CycleState = csStopped;
        TCNC_Groups Ops;
        double G92X = 0, G92Y = 0, G92Z = 0;
        TTransforms Transforms;
        TTransformationData TransformData;
        int32_t IdentCount = 0, CurrentSubProg = 0, SubProgramCount = 0;
        TRangeArray<TSubProgram, 1, Max_subs> SubProgram;
        TRangeArray<TSubIdentity, 0, Max_subs> SubIdentity;
    };
    std::unique_ptr<TPreScanSaved> FPreScanSaved;
    TParsedOutput* PreScanOutput() const;
    void CopyProgramToPreScan();
    void EndPreScan();
    void AbortPreScan();
    void FinishPreScanState();

    IMainWindowServices* FMainWindow = nullptr;
    std::unique_ptr<IMachineDataSettings> FMachineSettings;
    std::unique_ptr<TBasicInput> FOwnedInput; // the source theInput points at, unless it is the MDI input
    vcl::HWND FHandle = 0;
    std::function<void(void*Sender)> FOnFinish, FOnInputChange, FOnCycleState;
    bool FDestroying = false;
    // A block is being handed to the machine link. A link that reports inside its Do_It (blocks
    // without motion do) is answered through the queue; the key is 1 for a report filtered by the
    // link's mode, 0 for one that is not, and only the last one counts.
    TDeferredReports FMachineReports;
    // The same for the outputs, keyed by slot: one that draws on a view which processes messages
    // while it moves (an emulated control's own view) reports before the block has reached the
    // machine link; the report waits until the block has been handed to every participant.
    TDeferredReports FOutputReports;
    void MachineReport(bool Filtered);
    // Answers a held machine report through the queue.
    void PostDeferredMachineReport(bool Filtered);
};

// The one control core; set by its creator (the main window) and cleared when it goes.
extern TBaseForm* BaseForm;
