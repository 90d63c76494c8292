// The 3D view's machine: its scene World with the view's materials, collision manager and cadencer,
// the machine model loaded from a machine model library, the parts the view animates, picks, the
// guard and the body panels.
#pragma once

#include "platform/scene/AsyncTimer.h"
#include "platform/scene/Cadencer.h"
#include "platform/scene/Collision.h"
#include "platform/scene/Lines.h"
#include "platform/scene/Material.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TimeEvents.h"
#include "sim3d/AxisPath.h"
#include "sim3d/GLInherited2.h"
#include "sim3d/GLInherited2_Billet.h"
#include "sim3d/MorvisSettings.h"
#include "sim3d/MorvisTypes.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace win {
class TResourceLibrary;
}
class QLabel;
class QToolButton;
class QButtonGroup;
class QPainter;
class TNavPanel;
class TNavSetForm;
class TBaseTypeF;
class TMrvsMatSetupF;
class TTurboOps;
class TSavePosAsk;
class TAutoDatumPosFrom;
class TStatusPanels;
namespace gls {
class TGLSceneViewer;
class TGLCamera;
class TGLLightSource;
class TGLLines;
class TGLDisk;
class TGLDome;
class TGLExtrusionSolid;
} // namespace gls
namespace vcl {
class TTimer;
}
class TObjectModule;

// The view buttons that follow whether a machine with its billet is loaded.
enum TFrameButton {
    fbShow3D,
    fbShow2D,
    fbShowToolPath,
    fbShowSwarf,
    fbShowDatum,
    fbPlaySounds,
    fbOverride,
    fbCount
};

class TMorvisFrame {
public:
    TMorvisFrame();
    virtual ~TMorvisFrame();
    TMorvisFrame(const TMorvisFrame&) = delete;
    TMorvisFrame& operator=(const TMorvisFrame&) = delete;

    gls::TGLScene World;
    gls::TGLMaterialLibrary GLMaterialLibrary;
    gls::TCollisionManager CollisionManager;
    gls::TGLCadencer GLCadencer; // off; five times the program clock when switched on
    // The four animations step on time events of the cadencer's clock, by index (TAnimationEvent).
    gls::TGLTimeEventsMGR CadEvents;
    enum TAnimationEvent { aeCamera, aeAxis, aeTurret, aeTool };
    // How the animations are paced: the periods in cadencer seconds, the spindle's step, and
    // whether starting an animation switches the cadencer on (the program's view) or the host keeps
    // it switched (then motion asked for while it is off completes at once).
    struct TAnimationPacing {
        double CameraPeriod = 0.125, AxisPeriod = 0.125, TurretPeriod = 0.125;
        bool ClockOnDemand = true;
        // Degrees the tool turns a spindle step; its period for a speed (0: no spin).
        float SpinStepDegrees = 90;
        std::function<double(double Rpm)> SpinPeriod;
    };
    TAnimationPacing Pacing;
    // Applies the pacing's periods to the events.
    void ApplyPacing();
    gls::TTimeEvent& AnimationEvent(TAnimationEvent Index) { return CadEvents[Index]; }
    bool AnimationOn(TAnimationEvent Index) const { return CadEvents[Index].Enabled; }
    // Switches an animation's event on or off (on: the clock runs, when the pacing lets it).
    void SetAnimation(TAnimationEvent Index, bool On);
    // The animation clock runs: events can fire.
    bool AnimationClockRuns() const { return GLCadencer.Enabled() || Pacing.ClockOnDemand; }

    // ---- machine model (MorvisFrame_Machine.cpp) ----
    const std::string& MachineDLL() const { return FMachineDLL; }
    void SetMachineDLL(const std::string& Value); // stores and loads at once
    virtual bool InitialiseMachine();
    virtual bool LoadTheMachine(const std::string& DLLName);
    void Reset();
    gls::TGLBaseSceneObject* GetAxis(TAxisMove Axis);
    static gls::TGLBaseSceneObject* FindPart(gls::TGLBaseSceneObject* Obj, TPartType PartType);
    void MovePick(gls::TGLBaseSceneObject* Obj);
    void VisibleObj(gls::TGLBaseSceneObject* Obj);
    bool GuardOpen() const;
    void SetGuardOpen(bool Value);
    void btnSwitchDoorClick(void* Sender);
    void btnSwitchEnclosureClick(void* Sender);
    // What a mouse click on a part does, by its Tag, and the door hinge rule after it.
    void PartClicked(gls::TGLBaseSceneObject* Obj);
    static bool IsDoorHinge(gls::TGLBaseSceneObject* Obj);
    std::string GetVersionInfo() const;
    void DoSelectObject();

    gls::TGLBaseSceneObject* Machines = nullptr;
    gls::TGLBaseSceneObject *XAxis = nullptr, *YAxis = nullptr, *ZAxis = nullptr;
    std::array<std::unique_ptr<TAxisStart>, 3> AxisStart; // by TAxisMove - 1
    gls::TGLBaseSceneObject *Guard = nullptr, *WorkArea = nullptr, *ToolHolder = nullptr;
    gls::TGLBaseSceneObject *ToolChanger = nullptr, *Turret = nullptr, *CurrentPick = nullptr;
    std::string FMachineName;
    bool Initialised = false;
    std::vector<TMovePipe*> MovePipes;
    std::array<bool, fbCount> ButtonEnabled{};
    float FeedPotAngle = 0, SpeedPotAngle = 0;
    std::string FeedPotLabel, SpeedPotLabel;
    int32_t FeedOverride = 100, SpeedOverride = 100;

    // The program's cycle state is csRunning (the host keeps it up to date; core's cutter names
    // clash with the view's, so the state itself stays with the host).
    bool ProgramRunning = false;
    std::function<void(void* Sender)> OnPosChange;

    // Materials of the view: the named ones, and "r,g,b" colours made from their name.
    static const std::vector<std::string>& MaterialNames();
    bool BindMaterial(gls::TGLBaseSceneObject& Obj);

    // ---- tools, tool changer and turret (MorvisFrame_Tools.cpp) ----
    std::unique_ptr<TObjectModule> FObjectModule; // the off-screen module (also the global ObjectModule)
    void SetTool(int32_t Tool);
    bool LoadTooling(int32_t ToolNumber);
    void ToolDataChanged(int32_t ToolNo) { LoadTooling(ToolNo); }
    int32_t CurrentTool();
    void NeedTool(int32_t Index, TToolInfo& Tool);
    void LoadTool();
    void UnloadTool();
    void RotateTurret(int32_t ToolNo, int32_t LastToolNo, bool ShowMove);
    void AddTools(int32_t toolNumber);
    // A tool-changer path ended: the next step of the change follows on the tool-path timer's tick.
    void ToolPathStop(void* Sender);
    gls::TGLAsyncTimer* ToolChangeTimer() const { return ToolPathTimer.get(); }
    // Ends a running tool change and its waits (the host's Stop).
    void StopToolChange() { FStopRequested = true; }

    int32_t FToolNo = 0, NewToolNo = 0;
    bool ChangingTool = false;
    gls::TGLBaseSceneObject* ToolVR = nullptr;
    gls::TGLBaseSceneObject* ToolAxesVR = nullptr;
    gls::TGLCylinder* Tool3D2D = nullptr;              // the 3D and 2D views' copy of the VR tool
    std::unique_ptr<gls::TGLCylinder> FTool3D2DHolder; // holds it until the face puts it into ObjectsNotVR
    gls::TGLBaseSceneObject* ToolAxes3D2D = nullptr;
    TVisualMode VisualMode = mVr;
    bool TurboMode = false;
    // The degree ticks of the turret turn still to go, and the exact angle it ends on.
    int32_t TurretTicksLeft = 0;
    float TurretTarget = 0;

    std::function<void(void* Sender, int32_t Index, TxCutterType& ToolType, double& Diameter, double& Length,
                       double& Offset, double& FluteLen, double& ToolAngle)>
        OnNeedTool;
    std::function<void(void* Sender, int32_t& ToolNo)> OnCurrentTool;
    std::function<void(void* Sender, const std::string& Message)> OnForceStop;

    // ---- the frame's face: viewers, toolbar, bars, scenes, timers (MorvisFrame_Face.cpp) ----
    using TShiftState = vclui::VirtualKeys::TShiftState;
    // Builds the face and the frame's own dialogs; once, after construction. Needs the window system.
    virtual void Initialise();
    void shutDown();
    // Nothing is designed here: the frame always runs.
    static bool Designing() { return false; }
    TxOutputModeType Get_OutputMode() const { return FOutputMode; }
    void Set_OutputMode(TxOutputModeType Mode);
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    std::string IniFile() const { return FIniFile; }
    void SetIniFile(const std::string& Value);
    TxUnits Units() const { return FUnits; }
    void Set_Units(TxUnits Value);
    TxMachMode MachMode() const { return FMachMode; }
    void SetMachMode(TxMachMode Value) { FMachMode = Value; }
    bool OptionBtns() const;
    void Set_OptionBtns(bool Value);
    void SetHandles(intptr_t ApplicationHandle, intptr_t MainFormHandle);
    void EnableDrawing();
    void UpdateCNCProperties();
    void MSelectBtn(TxClickBtn Button);
    void ButtonChange(TxClickBtn Button);
    void EndNavigate();
    void PosChange();
    void SoundsBtnClick(void* Sender);
    void ToolBtnHideBilletClick(void* Sender);
    void ToolBtnPathsClick(void* Sender);
    void SwarfBtnClick(void* Sender);
    void DatumBtnClick(void* Sender);
    void TurboBtnClick(void* Sender);
    void MNavSettings();
    void MGraphicInfo();
    void MTurboOptions();
    void MDefBilletPos();
    bool Get_AutoDatum() const { return FAutoDatum; }
    void Set_AutoDatum(bool Value);
    // The datum position dialog with the view's datum record; OK keeps what it shows.
    void MPosAutoDatum();
    bool Get_Turbo() const { return TurboMode; }
    void Set_Turbo(bool Value);
    // The current position and the last programmed one, millimetres (the simulated link keeps them).
    virtual bool GetPos(double& X, double& Y, double& Z);
    virtual void GetLastXYZ(double& X, double& Y, double& Z);
    virtual void ViewerAfterRender(void* Sender, QPainter& Painter);
    // The view's sound hook: plays the machine sounds while "Play Sounds" is down (PlayingSound is
    // the looped one that plays); OnSound hears each change of what is asked while the button is
    // down (and the silence after it).
    virtual void DoSound(TSound Sound);
    TSound PlayingSound = sNone;
    std::function<void(void* Sender, TSound Sound)> OnSound;
    TSound FAskedSound = sNone;
    // Shows the datum marker while "Show Datum" is down (the auto datum places it).
    virtual void ShowDatum();
    // Applies "Show Tool Path" to the polyline and the path position bar.
    virtual void ToolPathRefresh();
    virtual void RelToolPos();
    // Puts the collision colours back, then colours what the tool collides with now: the billet (in
    // the billet setup's collision colour) on a rapid move into it or with the spindle stopped, the
    // base under it, and the datum plate and its clamps while they hold the billet (red).
    virtual void CheckForCollisions();
    // One pair the collision manager found overlapping (a component may hand the manager its own).
    void ToolCollision(gls::TGLBaseSceneObject* A, gls::TGLBaseSceneObject* B);
    void PaintRed(gls::TGLBaseSceneObject* Part);
    // Gives the datum plate (its two arms with it) a library material.
    void PaintPlate(const char* Material);
    // The fixtures' collision boxes on the parts they stand for, in the collision group of the
    // billet's and the bed's, so that only the tool collides with them.
    void BindCollisionParts();
    // Swarf shows while cutting with "Show Swarf" down, except in a turbo run that is not a jog.
    virtual void UpdateSwarf();
    virtual void SetUpPathPosBar();
    // Every node in its move's colour, the selected ones kept.
    virtual void ResetToolPathColours() { ResetToolPathLineColor(false); }

    QWidget* Face() const { return FFace.data(); }
    QWidget* ViewerPanel = nullptr;
    gls::TGLSceneViewer* Viewer = nullptr;
    gls::TGLSceneViewer* OverrideViewer = nullptr;
    gls::TGLSceneViewer* LightViewer = nullptr;
    QLabel* CenterSqr = nullptr;
    TNavPanel* NavPanel = nullptr;
    QWidget* PosBtnToolBar = nullptr; // the dock; its property "Tag" holds the highlighted position button
    int32_t PosBtnToolBarTag = 13;
    QToolButton *BtnVR = nullptr, *Btn3D = nullptr, *Btn2D = nullptr, *ToolBtnPaths = nullptr,
                *ToolBtnHideBillet = nullptr, *SwarfBtn = nullptr, *DatumBtn = nullptr, *SoundsBtn = nullptr,
                *OverrideBtn = nullptr, *LightPosBtn = nullptr, *TurboBtn = nullptr, *SectionBtn = nullptr,
                *TBZoomAll2D = nullptr, *btnSwitchDoor = nullptr, *btnSwitchEnclosure = nullptr;
    std::array<QToolButton*, 6> PosBtns{};
    TStatusPanels* CNCStatusBar = nullptr;
    TStatusPanels* BilletPosStatus = nullptr;
    TStatusPanels* PathPosBar = nullptr;
    QToolButton* GoLineNo = nullptr;

    gls::TGLLightSource* Light = nullptr;
    gls::TGLCube* Room = nullptr;
    gls::TGLDummyCube* Fixtures = nullptr;
    gls::TGLBaseSceneObject *LPlate = nullptr, *MightyBites1 = nullptr, *MightyBites2 = nullptr,
                            *LPlateThread1 = nullptr, *LPlateThread2 = nullptr;
    // The collision boxes of the clamps and the plate's two arms, each sitting on its part.
    gls::TGLBaseSceneObject *Bite1Collision = nullptr, *Bite2Collision = nullptr, *LPlateCollCube1 = nullptr,
                            *LPlateCollCube2 = nullptr;
    gls::TGLParticles* Swarf = nullptr;
    gls::TGLDummyCube* Objects2D = nullptr;
    gls::TGLDummyCube* SectionLines = nullptr;
    gls::TGLLines *SectionLineX = nullptr, *SectionLineY = nullptr;
    gls::TGLDummyCube* CrossHairs = nullptr;
    gls::TGLLines *CrossHairX = nullptr, *CrossHairY = nullptr, *ZoomRect = nullptr;
    gls::TGLDummyCube* ObjectsNotVR = nullptr;
    gls::TGLDisk* Base3D = nullptr;
    gls::TGLDome* Sky3D = nullptr;
    gls::TGLDummyCube *ProxyPosBillet = nullptr, *CenterBillet = nullptr;
    gls::TGLCamera* Camera = nullptr;
    gls::TGLScene OverrideScene, LightScene;
    gls::TGLCamera *OverrideCamera = nullptr, *LightingCamera = nullptr;
    gls::TGLLightSource *OverrideLight = nullptr, *LightingLight = nullptr;
    gls::TGLSphere* LightingSphere = nullptr;
    gls::TGLBaseSceneObject *MFOObject = nullptr, *MSOObject = nullptr, *FeedPot = nullptr,
                            *SpeedPot = nullptr;
    std::unique_ptr<vcl::TTimer> tmrStopMovement;

    // The frame's own dialogs, so that two open frames never share one.
    std::unique_ptr<TBaseTypeF> BaseTypeF;
    // The base under the billet: the base-type dialog's when the frame has its face, else the frame's
    // own (a frame without a face lays the work area's base all the same).
    TBaseType BaseType() const;
    float BaseHeight() const;
    TBaseType FBaseType = btNone;
    float FBaseHeight = 10;
    std::unique_ptr<TMrvsMatSetupF> MrvsMatSetupF;
    std::unique_ptr<TNavSetForm> NavSetForm;
    std::unique_ptr<TTurboOps> TurboOps;
    std::unique_ptr<TSavePosAsk> SavePosAsk;
    std::unique_ptr<TAutoDatumPosFrom> AutoDatumPosFrom;

    TxOutputModeType FOutputMode = mtAll;
    std::string FIniFile, FCaption;
    TxUnits FUnits = uMetric;
    std::string UnitsStr = "mm";
    TxMachMode FMachMode = mmHome;
    TxOverVis FOverVis = osxBoth;
    bool FAutoDatum = false, VRAutoDatum = false;
    int32_t FDatumPos = 3;
    bool FDatumUpperPos = true, FDatumShifted = false;
    double FDatumShiftX = 0, FDatumShiftY = 0, FDatumShiftZ = 0;
    double NavSpeed = 0.01;
    bool Loading = false;
    std::string LoadingStr;
    bool FFirstBilletSizeDone = false;
    double FFeed = 9e9, FSpeed = 9e9;
    double FPosX = 0, FPosY = 0, FPosZ = 0;
    intptr_t FApplicationHandle = 0, FMainFormHandle = 0;
    bool FAdoptedApplicationHandle = false;
    bool SoundUpdating = false;
    bool BilletCentring = true, ToolBilletCollision = false;
    std::function<void(void* Sender)> OnEndNavigate;
    std::function<void(void* Sender, TxClickBtn& Button)> OnButtonChange;
    std::function<void(void* Sender, int32_t LineNumber)> OnNeedEditor;
    std::function<void(void* Sender, double& X, double& Y, double& Z)> OnOffsets;
    std::function<void(void* Sender, std::string& Text)> OnTranslate;
    std::function<void(void* Sender, double& PosX, double& PosY, double& DefX, double& DefY, double& DefZ)>
        OnMaterialPos;
    std::function<void(void* Sender, double X, double Y)> OnBilletPosChange;

    // ---- axis motion, the cut and the tool path (MorvisFrame_Motion.cpp) ----
    // The cycle state as the view keeps it (the host maps its own onto it).
    enum TViewCycle { vcStopped, vcRunning, vcPaused };
    // Moves in machine millimetres; they return when the move has been drawn, or at once when a move's
    // wait is already on the stack (nothing starts then: false).
    bool Linear(double X, double Y, double Z);
    bool Rapid(double X, double Y, double Z);
    bool Arc(double X, double Y, double Z, double I, double J, double K, double R, double A, int32_t Plane);
    void HomeAxis(int32_t Axis);
    void LinearJog(int32_t Axis, double Value);
    void MoveRel(int32_t Axis, double Offset);
    // Ends the move under way: its wait returns false and nothing of it is reported.
    void Stop();
    void ForceStop(const std::string& Message);
    bool MachineMove() const;
    void Set_Feed(double V);
    double Get_Feed() const { return FFeed; }
    void Set_MFO(double V);
    void Set_MSO(double V) { FMSO = V; }
    void FeedChange();
    TViewCycle CycleState() const { return FCycleState; }
    void SetCycleState(TViewCycle State);
    void UpdateGM(double G, double M);
    // One tick of the axis timer.
    void DoAxisEvent();
    // Cuts the billet along the tool's travel since the last call.
    void DoCut(TPathPos PathPos, bool Arc);
    // Adds a tool-path node at the tool point; equal straight nodes in a row are one.
    void AddPathNode(bool Arc, TPathPos PathPos);

    // ---- the tool path: nodes by program line, selection, the path position bar (MorvisFrame_Path.cpp) ----
    void AddToolPathNode();
    void AddToolPathArcNode(TPathPos PathArcPos);
    void ResetToolPathLineColor(bool ResetSelect);
    // Selects the first node of an editor line (counted from 0) between the path's first and last.
    virtual void HighLite(int32_t CNCLine);
    void ClearToolPath(void* Sender);
    // A colour kept as the system stores it (red in the low byte) for the scene.
    static gls::TColorVector WinColour(uint32_t Colour);
    // The move colours of the billet setup dialog (its defaults without the dialog).
    gls::TColorVector LineColour(TAxisMoveCmd Cmd) const;
    // The datum in the billet frame the path position bar measures from.
    gls::TAffineVector PathDatum() const;
    std::vector<std::unique_ptr<TNodeObj>> ToolNodeList;
    int32_t ToolPathTag = -1; // the selected node; -1 or out of range: none
    gls::TAffineVector RelDatum{};
    // Removes the hover highlight of the collision parts and the billet.
    void HideCollisionCubes(bool ResetAll);
    // Every move pipe anchored on Axis follows it.
    void UpdateMovePipes(gls::TGLBaseSceneObject* Axis);
    bool LastToolBilletCollision = false;
    uint32_t FSwarfSeed = 1;
    // The 3D and 2D views' tool follows the tool point over the billet.
    void PlaceTool3D2D();
    // The frame's own option button of a toolbar click, null for the view buttons.
    QToolButton* OptionButton(TxClickBtn Button) const;
    // The axis positions at which the tool point would stand on the datum (scene order x, y, z).
    gls::TAffineVector DatumAxisPos();
    // The pacing hook each animation step runs through, and the hook of every wait pass.
    std::function<void()> OnAnimationStep, OnWaitPass;
    // A move is under way (its wait is on the stack or the jog timer runs).
    bool Moving() const;
    std::array<TAxisPos, 4> AxesMove{};
    TAxisMoveCmd FAxisMoveCmd = mcFeed;
    gls::TVector ProgressStartV{};
    int32_t TurboStep = 0;
    int32_t TurboCount = 100;
    float CumLinearDist = 0;
    double UseFeed = 0, UseSpeed = 0, FMFO = 100, FMSO = 100;
    TViewCycle FCycleState = vcStopped;
    int32_t FCurrentLineNumber = 0;
    double FG = 0, FM = 0, FX = 0, FY = 0, FZ = 0;
    double XHomePos = 0, YHomePos = 0, ZHomePos = 0, lastX = 0, lastY = 0, lastZ = 0;
    // The axis positions of the datum (scene order), kept by the last datum-relative move.
    gls::TAffineVector FDatumAxisPos{};
    // Per machine axis, 1 when it moves the tool point over the billet along the axis, -1 against it.
    std::array<float, 3> FDatumSlope{1, 1, 1};
    // The datum in billet co-ordinates (x machine X, y machine Y, z up from the top face).
    static gls::TAffineVector GetDatumVec(int32_t DatumPos, bool UpperPos, bool Shifted,
                                          const gls::TAffineVector& Shift, const gls::TAffineVector& Size);
    // The datum of the current corner and shifts; a component may know more corners.
    virtual gls::TAffineVector DatumVec() const;
    // The machine position of the datum (the link's automatic offset).
    void AutoDatumPos(double& X, double& Y, double& Z);
    // Spindle: direction 1, -1 or 0; speed in revolutions a minute.
    void Set_Speed(double V);
    void DoSpindle(int32_t Direction);
    void SpeedChange();
    void ToolEvent();
    // The tool timer's interval: one revolution, at least one axis tick; 0 stops it.
    static uint32_t SpindleTickInterval(double Speed, double MSO);
    bool Cutting = false, UpdateSound = false;

    // ---- views, cameras and camera positions (MorvisFrame_Views.cpp) ----
    virtual void BtnViewClick(QToolButton* Sender);
    void StoreVRStartCamera();
    void GetCameraPos(std::unique_ptr<TPosObj>& Pos);
    bool SetCameraPos(const TPosObj* Pos);
    void CheckCameraPos();
    QToolButton* GetPosButton(int32_t Index) const;
    virtual void SetPosBtns();
    void ChangePosBtnHints();
    void LoadCameraBtnPos(const std::string& MachineName);
    void SaveCameraBtnPos(const std::string& MachineName);
    bool SaveBitmap(const std::string& FileName);
    void MarkPosBtnMoved();
    // A position button: a stored camera is recalled; an empty position, or any with Shift held,
    // stores the current camera (the settings file keeps it for the machine).
    virtual void PosBtnClick(int32_t Index);
    std::array<std::unique_ptr<TPosObj>, 3> CameraPoses;
    std::vector<std::unique_ptr<TPosObj>> PosBtnListVR, PosBtnList3D;
    bool FPosListsLive = false;
    std::array<int32_t, 6> PosBtnImage{}; // 0 plain, 1 the position last put, 2 moved away from it
    static constexpr float CameraOffsets[3] = {100, 5, 5};
    // A billet picture's size for a billet of that plan.
    static void BitmapSize(double SizeX, double SizeY, int& Width, int& Height);

    // ---- mouse, picking, the VR walker (MorvisFrame_Mouse.cpp) ----
    virtual void ViewerMouseDown(void* Sender, int Button, TShiftState Shift, int X, int Y);
    virtual void ViewerMouseMove(void* Sender, TShiftState Shift, int X, int Y);
    virtual void ViewerMouseUp(void* Sender, int Button, TShiftState Shift, int X, int Y);
    // The wheel: in VR it walks along the view, in 3D it zooms as the right-button drag does, in 2D
    // it scales the drawing about the middle of the view like the zoom window (a notch a quarter).
    void ViewerMouseWheel(TShiftState Shift, int WheelDelta, int X, int Y);
    void NavPanelMouseDown(int Button, TShiftState Shift, int X, int Y);
    void NavPanelMouseMove(TShiftState Shift, int X, int Y);
    void NavPanelMouseUp(int Button, TShiftState Shift, int X, int Y);
    virtual void HandleObjectSelect(void* Sender, int Button, TShiftState Shift, int X, int Y);
    static gls::TGLBaseSceneObject* FindPick(gls::TGLBaseSceneObject* Obj, TPick Kind);
    void DoUnselectObject();
    gls::TAffineVector MouseWorldPos(gls::TGLBaseSceneObject* Obj, int X, int Y);
    bool StopNavigationMover(TShiftState Shift);
    void DoCameraEvent();
    void tmrStopMovementTimer();
    static bool InsideArea(const gls::TAffineVector& AreaMin, const gls::TAffineVector& AreaMax,
                           gls::TAffineVector& Point, float ExpandX, float ExpandZ);
    static gls::TAffineVector ClosestPointOnLine(const gls::TAffineVector& A, const gls::TAffineVector& B,
                                                 const gls::TAffineVector& P);
    void StartWalker(void* Sender, TShiftState Shift, int X, int Y);
    bool Move2D(TShiftState Shift, int X, int Y);
    void Move3D(TShiftState Shift, int X, int Y);
    // The 3D zoom: the camera comes nearer the billet centre by a share of the zoom range (negative)
    // or goes away from it, held between half the billet's height and twice its plan diagonal.
    void Zoom3D(float Share);
    void DragBillet(int X, int Y);
    void PathHover(gls::TAffineVector P);
    TShiftState NavShift() const;
    // A point of a widget lying over the viewer (the navigation panel, the pots' viewer) in the
    // viewer's co-ordinates. They are the viewer's siblings, not its children: the point goes
    // through the screen.
    QPoint ViewerPoint(const QWidget* From, int X, int Y) const;
    // Tool-path seams of the simulated link: the segment under the mouse, the selected line.
    virtual void HighliteSegment(int32_t Segment);
    virtual void ShowLinePosition();
    // Whether a click on a door hinge switches the door (a component may pick without it).
    bool DoorHingeSwitches = true;
    bool FSectionCursor = false, FIgnoreTilt = false;
    TMover Mover;
    gls::TAffineVector LastCameraPos{}, lastMouseWorldPos{}, newMouseWorldPos{};
    bool FindingPick = false, FPickPosted = false, FLastMouseWorldPosSet = false;
    // A release that came while its press's pick still waited: replayed once the pick has run.
    struct TLateRelease {
        void* Sender;
        int Button;
        TShiftState Shift;
        int X, Y;
    };
    std::optional<TLateRelease> FLateRelease;
    TShiftState mouseShift = 0;
    int mouseX = 0, mouseY = 0;
    int32_t HighlitedSegment = -1;
    gls::TGLBaseSceneObject* PotPick = nullptr;
    bool PotUp = false;

    // ---- sections, cross hairs, lights, 2D zoom, override pots (MorvisFrame_2D.cpp) ----
    void ZoomAll2D();
    // "Zoom All 2D": back to the whole billet after a window zoom.
    void ZoomAll2DClick(void* Sender);
    float Get2DFocalLength(float MaxDim);
    void Do2DZoom();
    // The 2D drawing at a scale, the point centre (absolute) coming to the middle of the view.
    void Scale2D(const gls::TAffineVector& centre, float scale);
    void AlterBoundBox3D();
    void SectionBtnClick(void* Sender);
    void PositionCrossHairs(float X, float Z);
    void ShowCrossHairsPos();
    void PositionSectionLines();
    void PositionSections();
    void SetLights();
    void LightPosBtnClick(void* Sender);
    void LightViewerMouseDown(int Button, int X, int Y);
    void LightViewerMouseMove(TShiftState Shift, int X, int Y);
    void LightViewerMouseUp();
    void OverrideBtnClick(void* Sender);
    bool OverrideMove();
    void OverrideViewerMouseDown(int Button, TShiftState Shift, int X, int Y);
    void OverrideViewerMouseMove(TShiftState Shift, int X, int Y);
    void OverrideViewerMouseUp(int Button, TShiftState Shift, int X, int Y);
    TxOverVis Get_OverrideVisible() const { return FOverVis; }
    void Set_OverrideVisible(TxOverVis Value);
    void ChangesAuxViewerPos();
    float BilletScale() const;
    std::array<gls::TAffineVector, 2> BoundBox3D{};
    std::array<std::array<float, 2>, 3> LightPos{};
    static constexpr float DefLightPos[3][2] = {{2000, 2000}, {2000, 2000}, {-2000, -2000}};
    double DatumOffsetX = 0, DatumOffsetY = 0, DatumOffsetZ = 0;
    bool LightViewerRepaint = false, OverrideViewerRepaint = false;

    // ---- billet placement, work holder and beds (MorvisFrame_Billet.cpp) ----
    struct TMaterialRec {
        double Pos_X = 0, Pos_Y = 0, Size_X = 0, Size_Y = 0, Size_Z = 0;
    };
    void SetBilletSizePos(double XPos, double YPos, double XSize, double YSize, double ZSize);
    gls::TVector ResizeWorkHolder(float AWidth, float ADepth, float AHeight);
    TxWorkHolder Get_WorkHolder() const { return FWorkHolder; }
    void Set_WorkHolder(TxWorkHolder Value);
    void MBaseType();
    void CreateCollisionBed(float AHeight, bool AtBottom);
    void CreateMDFBed();
    void CreateTSlotBed();
    void CreateBed(TBaseType Type);
    void MaterialPos(double& Pos_X, double& Pos_Y, double& Def_X, double& Def_Y, double& Def_Z);
    void ResetBillet();
    void UpdateBilletPos();
    void BilletPosChange(double X, double Y);
    void Position3DBillet(TPosType PosType);
    bool GetColors();
    void MBilletMaterial();
    void LoadWorkArea(const std::string& IniFile);
    void SaveWorkArea(const std::string& IniFile);
    TMaterialRec Material;
    TxWorkHolder FWorkHolder = whTape;
    gls::TGLBaseSceneObject *Billet = nullptr, *PosBillet = nullptr, *CollisionBillet = nullptr;
    gls::TGLCube* CubeWire = nullptr;
    TMeshBillet* CutBillet = nullptr;
    gls::TGLCube *MDFBed = nullptr, *CollisionBed = nullptr;
    gls::TGLBaseSceneObject* TSlotBed = nullptr;
    bool PositionCenBilllet = true, FirstBilletSize = true;
    // The billet objects of the work area (found after a machine load).
    void FindBilletObjects();

private:
    void BuildFace();
    void BuildScene();
    void ApplyViewSettings(const TMorvisViewSettings& s);
    TMorvisViewSettings CurrentViewSettings() const;
    QPointer<QWidget> FFace;
    QButtonGroup *ViewGroup = nullptr, *PosGroup = nullptr;

    void ToolChangeTick(void* Sender);
    void ToolChangeFinal(void* Sender);
    void TurretTick(void* Sender);
    bool WaitEnded() const;
    void ReportUnknownTool(int32_t ToolNo);
    void HangTool(gls::TGLBaseSceneObject* Tool);
    void MoveZBy(float dy);
    std::unique_ptr<gls::TGLAsyncTimer> ToolPathTimer;
    bool FStopRequested = false, FNewToolLoaded = false;

    bool StraightMove(double X, double Y, double Z, TAxisMoveCmd Cmd);
    bool DoLinear(float X, float Y, float Z, bool Wait);
    bool DoArc(float X, float Y, float Z, float I, float J, float K, float R, float A, bool Wait,
               int32_t Plane);
    bool SetPathL(TAxisMove Axis, gls::TGLBaseSceneObject* Obj, const gls::TAffineVector& M, float FeedStep);
    bool SetPathA(TAxisMove Axis, gls::TGLBaseSceneObject* Obj, const gls::TAffineVector& E,
                  const gls::TAffineVector& C, const gls::TAffineVector& RotAxis, float A, float R,
                  float FeedStep);
    void PlaceAt(int32_t Index);
    void MoveToLinearEnd();
    bool MoveToArcEnd();
    bool WaitForAxes();
    gls::TGLBaseSceneObject* ToolPoint();
    gls::TVector ToolInBillet();
    gls::TVector BilletLocal(const gls::TVector& Abs) const;
    bool AnyAxisActive() const;
    bool FMoveWaiting = false; // a move's wait is on the stack
    uint32_t FMoveRun = 0;     // counts Stop calls, so a wait sees that its move was stopped

    void AdjustObject(gls::TGLBaseSceneObject& Obj, const win::TResourceLibrary& Lib,
                      const std::string& DLLName);
    void StartMovePipes();
    void PickTravelStop(void* Sender);

    std::string FMachineDLL;
};
