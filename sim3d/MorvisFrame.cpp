// The view's scene, its materials, collision manager and cadencer.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Timer.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/scene/ClassRegistry.h"
#include "sim3d/AskSavePos.h"
#include "sim3d/BaseTypeForm.h"
#include "sim3d/DatumPos.h"
#include "sim3d/MachineSounds.h"
#include "sim3d/MrvsMatSetup.h"
#include "sim3d/NavSettings.h"
#include "sim3d/ObjectUnit.h"
#include "sim3d/TurboUnit.h"

#include <QWidget>

namespace {

// An alpha below 1 makes the material see-through. The order of the table is also the order of
// MaterialNames.
struct TNamedColour {
    const char* Name;
    float R, G, B, A;
};

// The view's material library: name and diffuse colour.
const TNamedColour kMaterials[] = {
    {"Aluminium", 0.78f, 0.80f, 0.82f, 1},  {"Glass", 0.75f, 0.85f, 0.90f, 0.35f},
    {"BlackPaint", 0.08f, 0.08f, 0.08f, 1}, {"WhitePaint", 0.95f, 0.95f, 0.95f, 1},
    {"Steel", 0.62f, 0.64f, 0.66f, 1},      {"RedPlastic", 0.80f, 0.10f, 0.10f, 1},
    {"GreenPaint", 0.15f, 0.55f, 0.20f, 1}, {"MorvaneLogo", 0.90f, 0.90f, 0.90f, 1},
    {"CreamPaint", 0.93f, 0.90f, 0.78f, 1}, {"GrayPaint", 0.50f, 0.50f, 0.52f, 1},
    {"BluePaint", 0.15f, 0.30f, 0.70f, 1},  {"Brass", 0.78f, 0.62f, 0.25f, 1},
    {"MDF", 0.72f, 0.58f, 0.40f, 1},        {"WallTile", 0.85f, 0.85f, 0.80f, 1},
    {"FloorTile", 0.55f, 0.55f, 0.55f, 1},  {"RoofTile", 0.90f, 0.90f, 0.92f, 1},
    {"WireFrame", 1.0f, 1.0f, 1.0f, 1},
};

} // namespace

TMorvisFrame::TMorvisFrame() {
    RegisterGLInherited2Classes();
    CollisionManager.OnCollision = [this](void*, gls::TGLBaseSceneObject* A, gls::TGLBaseSceneObject* B) {
        ToolCollision(A, B);
    };
    for (const auto& m : kMaterials) {
        auto* lib = GLMaterialLibrary.AddTextureMaterial(m.Name);
        lib->Material.FrontProperties.Diffuse = {m.R, m.G, m.B, m.A};
        // Ambient is 30% of the diffuse colour, so Brass with red 0.78 gets 0.234.
        lib->Material.FrontProperties.Ambient = {m.R * 0.3f, m.G * 0.3f, m.B * 0.3f, 1};
        // Transparency is the complement of alpha: Glass with 0.35 is given 0.65.
        if (m.A < 1) lib->Material.SetTransparency(1 - m.A);
        // The name is a char pointer, so it is turned into a string to compare the text and not
        // the address.
        if (std::string(m.Name) == "WireFrame") lib->Material.PolygonMode = gls::pmLines;
    }
    GLCadencer.Scene = &World;
    GLCadencer.TimeMultiplier = 5;
    GLCadencer.SetEnabled(false);
    // The program's view: 25 program-clock milliseconds a step, the clock switched on when needed.
    Pacing.SpinPeriod = [this](double Rpm) {
        // Turns program-clock milliseconds into cadencer seconds: an interval of 60 ms gives 0.06
        // * 5 = 0.3. An interval of 0 stays 0, which means no spin.
        return double(SpindleTickInterval(Rpm, 100)) / 1000.0 * GLCadencer.TimeMultiplier;
    };
    // The events must be added in the order of TAnimationEvent, because CadEvents is indexed by
    // that enum: camera 0, axis 1, turret 2, tool 3. A new event in between would shift the ones
    // after it.
    CadEvents.SetCadencer(&GLCadencer);
    CadEvents.Add("CameraEvent", Pacing.CameraPeriod).OnEvent = [this](gls::TTimeEvent*) { DoCameraEvent(); };
    CadEvents.Add("AxisEvent", Pacing.AxisPeriod).OnEvent = [this](gls::TTimeEvent*) { DoAxisEvent(); };
    CadEvents.Add("TurretRotateEvent", Pacing.TurretPeriod).OnEvent = [this](gls::TTimeEvent*) {
        TurretTick(this);
    };
    CadEvents.Add("ToolEvent", Pacing.CameraPeriod).OnEvent = [this](gls::TTimeEvent*) { ToolEvent(); };
    FObjectModule = std::make_unique<TObjectModule>();
    // The first frame's module becomes the global one; a later frame keeps its own module without
    // replacing it.
    if (!ObjectModule) ObjectModule = FObjectModule.get();
    FObjectModule->OnClearToolPath = [this](void* Sender, gls::TGLBaseSceneObject*) {
        ClearToolPath(Sender);
    };
    FTool3D2DHolder = std::make_unique<gls::TGLCylinder>();
    Tool3D2D = FTool3D2DHolder.get();
    Tool3D2D->Name = "Tool3D2D";
}

TMorvisFrame::~TMorvisFrame() {
    // The clock is stopped and detached first, so that no animation step can run on a scene that
    // is being taken down.
    GLCadencer.SetEnabled(false);
    CadEvents.SetCadencer(nullptr);
    ToolPathTimer.reset();
    // Sounds play asynchronously, so a loop would go on after the frame is gone.
    if (PlayingSound != sNone) StopMachineSound();
    // The viewers go before the scenes they show.
    delete FFace.data();
    Reset();
    // Cleared only when it is this frame's own module, so closing a second frame leaves the first
    // one's in place.
    if (ObjectModule == FObjectModule.get()) ObjectModule = nullptr;
}

void TMorvisFrame::ApplyPacing() {
    // The events received their periods in the constructor, so a later change to Pacing needs this
    // call to reach them. The tool event is left alone, as the spindle's period depends on the
    // speed through SpinPeriod.
    CadEvents[aeCamera].Period = Pacing.CameraPeriod;
    CadEvents[aeAxis].Period = Pacing.AxisPeriod;
    CadEvents[aeTurret].Period = Pacing.TurretPeriod;
}

void TMorvisFrame::SetAnimation(TAnimationEvent Index, bool On) {
    CadEvents[Index].Enabled = On;
    // Switching an animation off leaves the clock running, since the others share it.
    if (On && Pacing.ClockOnDemand) GLCadencer.SetEnabled(true);
}

const std::vector<std::string>& TMorvisFrame::MaterialNames() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& m : kMaterials)
            n.push_back(m.Name);
        return n;
    }();
    return names;
}

// A name such as "192,192,192" stands for a colour of its own: it is made into a library material
// of that name the first time a part asks for it.
bool TMorvisFrame::BindMaterial(gls::TGLBaseSceneObject& Obj) {
    const std::string& name = Obj.Material.LibMaterialName;
    if (name.empty()) return false;
    // A name already in the library skips the parsing, so parts that ask for the same colour share
    // one material.
    if (!GLMaterialLibrary.LibMaterialByName(name)) {
        vcl::TStringList parts;
        parts.SetCommaText(name);
        int32_t rgb[3];
        if (parts.Count() != 3) return false;
        for (int i = 0; i < 3; ++i)
            if (!vcl::TryStrToInt(parts[i], rgb[i]) || rgb[i] < 0 || rgb[i] > 255) return false;
        // Reached only with three numbers from 0 to 255, so a name that fails adds nothing to the
        // library. "192,192,192" gives 192 / 255, about 0.753, in each channel, fully opaque.
        auto* lib = GLMaterialLibrary.AddTextureMaterial(name);
        lib->Material.FrontProperties.Diffuse = {rgb[0] / 255.f, rgb[1] / 255.f, rgb[2] / 255.f, 1};
    }
    return GLMaterialLibrary.ApplyTo(Obj.Material, name);
}
