// The 3D view's off-screen scene of templates (OffWorld) and the builder of tool models: the eight
// cutter types with an optional armature, the 3D/2D copy of a tool, and the T-slot bed.
#pragma once

#include "platform/scene/Material.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneObject.h"
#include "sim3d/GLInherited2_Billet.h"
#include "sim3d/MorvisTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gls {
class TGLExtrusionSolid;
}

class TObjectModule {
public:
    TObjectModule();
    ~TObjectModule();
    TObjectModule(const TObjectModule&) = delete;
    TObjectModule& operator=(const TObjectModule&) = delete;

    gls::TGLScene OffWorld;
    gls::TGLMaterialLibrary GLMaterialLibrary;

    // A new tool model without parent, owned by the caller. A zero or negative dimension gives the
    // unknown placeholder and sets CutterType to ctUnknown.
    std::unique_ptr<gls::TGLCylinder> CreateTool(float Diameter, float HeightS, float HeightF,
                                                 TToolHolder ToolHolder, TCutterType& CutterType,
                                                 float ToolAngle);
    // ToTool becomes a copy of FromTool for the 3D and 2D views: no armature, no behaviours, its axes
    // marker named "ToolAxes2D3D".
    void AssignTool(const gls::TGLBaseSceneObject& FromTool, gls::TGLBaseSceneObject& ToTool);
    static gls::TGLBaseSceneObject* FindChildSimilar(gls::TGLBaseSceneObject* ParentObj,
                                                     const std::string& aName, bool ownChildrenOnly);
    static void SetMaterial(gls::TGLBaseSceneObject& Obj, gls::TGLMaterialLibrary* Lib,
                            const std::string& Name);
    // Free forms below Obj (Obj included) get the program's mesh of their name less trailing digits.
    void LoadSTLs(gls::TGLBaseSceneObject& Obj, const std::string& Name = "");
    // A T-slot bed, owned by the caller; none unless every size is above 0.
    std::unique_ptr<gls::TGLExtrusionSolid> CreateTSlotBed(float AWidth, float ADepth, float AHeight);

    // The meshes the program carries (BALLNOSE, DRILLEND); false for any other name.
    static bool ProgramMesh(const std::string& Name, std::vector<gls::TMeshObject>& Out);

    TToolInfo ToolData;
    int32_t ToolCount = 0;
    float StepSize = 0.5f;
    float SectionX = 1, SectionY = 1;
    float BilletSizeX = 50, BilletSizeY = 50, BilletSizeZ = 10; // millimetres
    TBilletShape BilletShape = bsRect;
    int32_t BilletPolySides = 0;
    std::function<void(void* Sender, gls::TGLBaseSceneObject* ToolPath)> OnClearToolPath;
    std::function<void(void* Sender)> GridChanged;

    // ---- billet operations ----
    // The current tool; the mesh billet's cutter follows it.
    void SetToolData(const TToolInfo& Value);
    void SetStepSize(float Value);
    void ResizeMesh();
    void SetupMesh(float AStepSize);
    void SetSectionX(float Value);
    void SetSectionY(float Value);
    float GetPointHeight(float x, float y) const;
    // Cuts the mesh billet along a move in billet co-ordinates. A move that lies wholly outside the
    // billet widened by the tool radius cuts nothing; one that crosses it cuts, even when both its
    // ends lie outside.
    bool PushMeshLinear(const gls::TVector& StartXYZ, const gls::TVector& EndXYZ, bool Arc, bool& UpdateSound,
                        TPathPos PathPos);
    // Whether the segment passes through the billet widened by the tool radius.
    bool SegmentMeetsBillet(const gls::TAffineVector& a, const gls::TAffineVector& b) const;

    TMeshBillet* CutBillet = nullptr; // "MeshBillet" of the off-screen scene
    TMeshBillet *SecRightBillet = nullptr, *SecBottomBillet = nullptr;
    TColourLines* ToolPath = nullptr;

private:
    void BuildTemplates();
    void BuildBilletTemplates();
    void FlutedBody(gls::TGLCylinder& root, float D, float HS, float HF, float H, float xz, float ys,
                    float flutesY, int n);
    void MeshEnd(gls::TGLCylinder& root, const char* name, float scale, float y, int n);
};

// A part's mesh resource name: its name less every trailing digit ("Column12" reads COLUMN).
std::string StripTrailingDigits(std::string name);

// The view's one module (set by the view that creates it).
extern TObjectModule* ObjectModule;
