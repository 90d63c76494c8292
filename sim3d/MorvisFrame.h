// The 3D view's machine: its scene World with the view's materials, collision manager and cadencer,
// the machine model loaded from a machine model library, the parts the view animates, picks, the
// guard and the body panels.
#pragma once

#include "platform/scene/Cadencer.h"
#include "platform/scene/Collision.h"
#include "platform/scene/Material.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneObject.h"
#include "sim3d/GLInherited2.h"
#include "sim3d/MorvisTypes.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace win {
class TResourceLibrary;
}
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
    ~TMorvisFrame();
    TMorvisFrame(const TMorvisFrame&) = delete;
    TMorvisFrame& operator=(const TMorvisFrame&) = delete;

    gls::TGLScene World;
    gls::TGLMaterialLibrary GLMaterialLibrary;
    gls::TCollisionManager CollisionManager;
    gls::TGLCadencer GLCadencer; // off; five times the program clock when switched on

    // ---- machine model (MorvisFrame_Machine.cpp) ----
    const std::string& MachineDLL() const { return FMachineDLL; }
    void SetMachineDLL(const std::string& Value); // stores and loads at once
    bool InitialiseMachine();
    bool LoadTheMachine(const std::string& DLLName);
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
    // Ends a running tool change and its waits (the host's Stop).
    void StopToolChange() { FStopRequested = true; }

    int32_t FToolNo = 0, NewToolNo = 0;
    bool ChangingTool = false;
    gls::TGLBaseSceneObject* ToolVR = nullptr;
    gls::TGLBaseSceneObject* ToolAxesVR = nullptr;
    std::unique_ptr<gls::TGLCylinder> Tool3D2D; // the 3D and 2D views' copy of the VR tool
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

private:
    void ToolPathStop(void* Sender);
    void ToolChangeTick(void* Sender);
    void ToolChangeFinal(void* Sender);
    void TurretTick(void* Sender);
    bool WaitEnded() const;
    void ReportUnknownTool(int32_t ToolNo);
    void HangTool(gls::TGLBaseSceneObject* Tool);
    void MoveZBy(float dy);
    std::unique_ptr<vcl::TTimer> TurretTimer, ToolPathTimer;
    bool FStopRequested = false, FNewToolLoaded = false;

    void AdjustObject(gls::TGLBaseSceneObject& Obj, const win::TResourceLibrary& Lib,
                      const std::string& DLLName);
    void StartMovePipes();
    void PickTravelStop(void* Sender);

    std::string FMachineDLL;
};
