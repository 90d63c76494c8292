// The 3D view's off-screen scene of templates (OffWorld) and the builder of tool models: the eight
// cutter types with an optional armature, the 3D/2D copy of a tool, and the T-slot bed.
#pragma once

#include "platform/scene/Material.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneObject.h"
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
    TBilletShape BilletShape = bsRect;
    std::function<void(void* Sender, gls::TGLBaseSceneObject* ToolPath)> OnClearToolPath;
    void SetToolData(const TToolInfo& Value) { ToolData = Value; }

private:
    void BuildTemplates();
    void FlutedBody(gls::TGLCylinder& root, float D, float HS, float HF, float H, float xz, float ys,
                    float flutesY, int n);
    void MeshEnd(gls::TGLCylinder& root, const char* name, float scale, float y, int n);
};

// The view's one module (set by the view that creates it).
extern TObjectModule* ObjectModule;
