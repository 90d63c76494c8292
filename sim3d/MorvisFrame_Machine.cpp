// Loading a machine model library, the parts the view animates, picks, the guard and body panels.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"
#include "platform/scene/Collision.h"
#include "platform/scene/Movement.h"
#include "platform/scene/MultiPolygon.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneStream.h"
#include "platform/win/ComponentStream.h"
#include "platform/win/PEResources.h"
#include "platform/win/ShellFolders.h"
#include "platform/win/WinPaths.h"
#include "sim3d/ObjectUnit.h"

#include <QToolButton>

#include <cmath>

using gls::TGLBaseSceneObject;

namespace {

// Depth-first, each object before its children.
template <class F> TGLBaseSceneObject* FindFirst(TGLBaseSceneObject* o, const F& match) {
    // A null root gives a null result, so callers may search Machines while no model is loaded.
    if (!o) return nullptr;
    if (match(*o)) return o;
    for (int i = 0; i < o->Count(); ++i)
        if (auto* found = FindFirst(o->Children(i), match)) return found;
    return nullptr;
}

// The match is case-sensitive, which is why AdjustObject tests for both "Plate" and "plate".
bool Contains(const std::string& s, const char* piece) {
    return s.find(piece) != std::string::npos;
}

} // namespace

// Each assignment reloads the model, even when the name is unchanged. Initialised tells whether a
// model was loaded, not whether the billet and work area were found.
void TMorvisFrame::SetMachineDLL(const std::string& Value) {
    FMachineDLL = Value;
    Initialised = InitialiseMachine();
}

bool TMorvisFrame::LoadTheMachine(const std::string& DLLName) {
    // The library is read as data: no code of it is ever run.
    win::TResourceLibrary lib;
    win::TStreamObject stream;
    std::unique_ptr<TGLBaseSceneObject> root;
    const auto* machine = static_cast<const win::TResourceEntry*>(nullptr);
    // Each step needs the result of the one before, and && stops at the first failure, so machine
    // is dereferenced only once Find has returned an entry.
    const bool read = lib.LoadFromFile(win::ResolvePath(DLLName)) &&
                      (machine = lib.Find(win::RT_RCDATA, "MACHINE")) != nullptr &&
                      win::ReadComponentStream(machine->Data.data(), machine->Data.size(), stream) &&
                      gls::BuildSceneObject(stream, root);
    if (!read) {
        vcl::MessageBox(
            vcl::Format("The VR Machine file %s could not be found or has been corrupted", {DLLName}),
            "VR Machine not found.", vcl::MB_OK);
        return false;
    }
    // The scene tree takes ownership here and Machines is only a plain pointer into it. lib must
    // stay alive through AdjustObject, which reads the part meshes from it.
    Machines = World.Objects().AddChild(std::move(root));
    AdjustObject(*Machines, lib, DLLName);
    return true;
}

// Works on one object, then recurses into its children, so a part that fails to load does not keep
// the parts below it from being set up.
void TMorvisFrame::AdjustObject(TGLBaseSceneObject& Obj, const win::TResourceLibrary& Lib,
                                const std::string& DLLName) {
    BindMaterial(Obj);
    if (auto* mesh = dynamic_cast<TSTLMesh*>(&Obj)) {
        // Numbered copies of a part share one mesh resource: objects named Bolt1 and Bolt2 would
        // both look up "Bolt".
        const std::string resName = StripTrailingDigits(Obj.Name);
        const auto* res = Lib.Find("STL", resName);
        // No such file is opened: the bytes come from the resource, and the name passed along
        // differs only in its extension. The test covers the whole DLLName, folders included.
        const char* file = Contains(DLLName, "Z9Router") ? "A.OBJ" : "A.STL";
        if (!res || !mesh->LoadFromBytes(file, res->Data.data(), res->Data.size())) {
            vcl::MessageBox(
                vcl::Format("The VR Machine file %s could not find the part \"%s\". VR Machine will "
                            "continue to load but this part will not appear.",
                            {DLLName, resName}),
                "Part of VR Machine not found.", vcl::MB_OK);
        } else {
            mesh->Material.MaterialLibrary = &GLMaterialLibrary; // the mesh's face groups name its materials
        }
    } else if (auto* plane = dynamic_cast<gls::TGLPlane*>(&Obj)) {
        if (Contains(Obj.Name, "Ctrl") || Contains(Obj.Name, "Plate") || Contains(Obj.Name, "plate"))
            plane->XScope = plane->YScope = 0.1f;
    } else if (dynamic_cast<gls::TGLExtrusionSolid*>(&Obj)) {
        Obj.VisibilityCulling = gls::vcNone;
    }
    for (int i = 0; i < Obj.Count(); ++i)
        AdjustObject(*Obj.Children(i), Lib, DLLName);
}

bool TMorvisFrame::InitialiseMachine() {
    // This must run before FMachineName changes below, so that the camera positions are stored
    // under the outgoing machine's name.
    SaveCameraBtnPos(FMachineName);
    // Reset returns the billet to the off-screen scene, where the search further down expects it,
    // and leaves Machines null in case the load fails.
    Reset();
    World.NotifyChange();
    bool result = LoadTheMachine(FMachineDLL);
    if (result) {
        Machines->SetVisible(false);
        FMachineName = vcl::ChangeFileExt(vcl::ExtractFileName(win::ToPosixText(FMachineDLL)), "");
        // GetAxis also fills the matching AxisStart entry, so these calls have to follow Reset,
        // which empties them.
        XAxis = GetAxis(amXAxis);
        YAxis = GetAxis(amYAxis);
        ZAxis = GetAxis(amZAxis);
        Guard = FindPart(Machines, ptGuard);
        WorkArea = FindPart(Machines, ptWorkArea);
        // The billet from the off-screen scene goes onto the work area.
        auto* billet = FObjectModule->OffWorld.Objects().FindChild("Billet", true);
        // From here result can turn false with a model loaded. The buttons are then disabled, yet
        // the function still returns true because Machines is set.
        result = billet && WorkArea && FObjectModule->CutBillet;
        if (result) {
            if (auto* path = billet->FindChild("ToolPath")) path->Tag = -1;
            billet->MoveTo(WorkArea);
            if (auto* cube = billet->FindChild("BilletCollisionCube")) {
                auto* collision = dynamic_cast<gls::TGLBCollision*>(cube->BehaviourByName("Collision"));
                // The billet outlives the machines it sits on, so a behaviour added for an earlier
                // machine is reused instead of adding a second one.
                if (!collision) {
                    collision = cube->GetOrCreateBehaviour<gls::TGLBCollision>();
                    collision->Name = "Collision";
                }
                collision->SetManager(&CollisionManager);
            }
            StartMovePipes();
        }
    }
    FeedPotAngle = 180;
    SpeedPotAngle = 167.14f;
    FeedPotLabel = "Feed";
    SpeedPotLabel = "Speed";
    FeedOverride = SpeedOverride = 100;
    // The code from here on also runs after a failed load. FMachineName then still holds the
    // previous name, and that machine's camera positions are loaded again.
    ButtonEnabled.fill(result);
    LoadCameraBtnPos(FMachineName);
    FindBilletObjects();
    if (Face())
        for (auto* b : {Btn3D, Btn2D, ToolBtnPaths, SwarfBtn, DatumBtn, SoundsBtn, OverrideBtn})
            b->setEnabled(result);
    return Machines != nullptr;
}

void TMorvisFrame::StartMovePipes() {
    // A lambda cannot call itself by name, so it receives itself as the self argument.
    const auto visit = [this](auto& self, TGLBaseSceneObject* o) -> void {
        if (auto* pipe = dynamic_cast<TMovePipe*>(o)) {
            // The anchor may be anywhere in the model, as the search starts at Machines and
            // ignores case. A pipe with an empty or unmatched anchor name is started with a null
            // anchor.
            auto* anchor = FindFirst(Machines, [&](TGLBaseSceneObject& c) {
                return !pipe->AnchorName().empty() &&
                       vcl::UpperCase(c.Name) == vcl::UpperCase(pipe->AnchorName());
            });
            pipe->VisibilityCulling = gls::vcNone;
            pipe->SetStart(true, anchor);
            // MovePipes holds plain pointers into the model, which is why Reset clears the list
            // before the machine is removed.
            MovePipes.push_back(pipe);
        }
        for (int i = 0; i < o->Count(); ++i)
            self(self, o->Children(i));
    };
    visit(visit, Machines);
}

// Drops the pointers into the old model and moves out what must survive it, and only then removes
// the machine. It also works when no machine is loaded.
void TMorvisFrame::Reset() {
    for (auto& a : AxisStart)
        a.reset();
    MovePipes.clear();
    // The tool models go with the holder and the pockets.
    ToolVR = ToolAxesVR = ToolAxes3D2D = nullptr;
    if (Tool3D2D) Tool3D2D->DeleteChildren();
    XAxis = YAxis = ZAxis = Guard = WorkArea = ToolHolder = ToolChanger = Turret = CurrentPick = nullptr;
    // The computer table stands beside every machine.
    if (FObjectModule)
        if (auto* table = FObjectModule->OffWorld.Objects().FindChild("CTable", true))
            table->MoveTo(&World.Objects());
    // The billet goes back to the off-screen scene before the machine it sat on is freed.
    if (Machines && FObjectModule)
        if (auto* billet = Machines->FindChild("Billet")) billet->MoveTo(&FObjectModule->OffWorld.Objects());
    // The beds stand on the work area and go with the machine.
    MDFBed = CollisionBed = nullptr;
    TSlotBed = nullptr;
    // A plate placed anywhere but under Fixtures is brought back and hidden before the removal
    // below, so it cannot be freed along with the machine.
    if (LPlate && Fixtures && LPlate->Parent() != Fixtures) {
        LPlate->MoveTo(Fixtures);
        LPlate->SetVisible(false);
    }
    if (Machines) {
        TGLBaseSceneObject* m = Machines;
        // The member is cleared before the removal, so code that runs during it sees no machine
        // instead of one being destroyed.
        Machines = nullptr;
        m->Parent()->Remove(m);
    }
}

TGLBaseSceneObject* TMorvisFrame::GetAxis(TAxisMove Axis) {
    // The check also protects the array accesses below, which use Axis - 1 as an index from 0 to
    // 2.
    if (Axis < amXAxis || Axis > amZAxis) return nullptr;
    TGLBaseSceneObject* found =
        FindFirst(Machines, [Axis](TGLBaseSceneObject& o) { return GetAction(o.TagFloat).AxisMove == Axis; });
    if (!found) return nullptr;
    // Machine X is scene X, machine Y scene Z, machine Z scene Y.
    static const int32_t sceneIndex[3] = {0, 2, 1};
    // For amYAxis this fills AxisStart[1] with scene index 2. An axis the model lacks returns
    // earlier and leaves its entry empty.
    AxisStart[Axis - 1] =
        std::make_unique<TAxisStart>(found, sceneIndex[Axis - 1], GetAction(found->TagFloat).AxisType);
    return found;
}

TGLBaseSceneObject* TMorvisFrame::FindPart(TGLBaseSceneObject* Obj, TPartType PartType) {
    return FindFirst(
        Obj, [PartType](TGLBaseSceneObject& o) { return GetAction(o.TagFloat).PartType == PartType; });
}

namespace {

// Path 1 leads to path 0, and any other index leads to path 1.
void TogglePath(gls::TGLMovement& m) {
    m.SetActivePathIndex(m.ActivePathIndex() != 1 ? 1 : 0);
}

} // namespace

void TMorvisFrame::MovePick(TGLBaseSceneObject* Obj) {
    // The pick is recorded before the movement is looked up, so an object that cannot travel still
    // becomes current, and null clears the pick.
    CurrentPick = Obj;
    if (!Obj) return;
    auto* movement = Obj->FindBehaviour<gls::TGLMovement>();
    if (!movement) return;
    switch (GetAction(Obj->TagFloat).PathMove) {
    case pmBoolPath:
        TogglePath(*movement);
        break;
    case pmSingleGroupPath:
        // The same path is chosen on every pick, so the travel repeats instead of alternating.
        movement->SetActivePathIndex(0);
        break;
    case pmBoolWithChild: {
        // Parent and child each toggle from their own path index. If no child with a movement is
        // found, the parent still travels alone.
        auto* child = FindFirst(
            Obj, [](TGLBaseSceneObject& o) { return GetAction(o.TagFloat).PathMove == pmBoolIsChild; });
        if (auto* cm = child ? child->FindBehaviour<gls::TGLMovement>() : nullptr) {
            TogglePath(*cm);
            cm->StartPathTravel();
        }
        TogglePath(*movement);
        break;
    }
    default:
        break;
    }
    // Set before the travel starts, and only on the picked object's movement, so a child started
    // above does not get this handler here.
    movement->OnTravelStop = [this](void* Sender) { PickTravelStop(Sender); };
    // The travel moves with the cadencer.
    if (Pacing.ClockOnDemand) GLCadencer.SetEnabled(true);
    movement->StartPathTravel();
}

void TMorvisFrame::PickTravelStop(void* /*Sender*/) {
    if (OnPosChange) OnPosChange(this);
}

void TMorvisFrame::VisibleObj(TGLBaseSceneObject* Obj) {
    if (!Obj) return;
    // Climbs to the nearest object tagged piMove, or else to the machine root, and searches that
    // whole subtree. The part that is shown or hidden can therefore be a sibling of the clicked
    // one.
    TGLBaseSceneObject* top = Obj;
    while (top != Machines && top->Parent() && top->Parent() != &World.Objects() && top->Tag != piMove)
        top = top->Parent();
    auto* target =
        FindFirst(top, [](TGLBaseSceneObject& o) { return GetAction(o.TagFloat).PathMove == pmVisible; });
    if (!target) return;
    MovePick(Obj);
    target->SetVisible(!target->Visible());
}

bool TMorvisFrame::GuardOpen() const {
    auto* movement = Guard ? Guard->FindBehaviour<gls::TGLMovement>() : nullptr;
    // A guard in travel counts as open in both directions. It counts as closed only when it rests
    // on a path other than 1, or when there is no guard or no movement.
    return movement && (movement->InTravel() || movement->ActivePathIndex() == 1);
}

void TMorvisFrame::SetGuardOpen(bool Value) {
    if (!Guard) {
        CurrentPick = nullptr;
        return;
    }
    // MovePick starts a travel on every call, so it is called only when the wanted state differs
    // from the present one.
    if (Value != GuardOpen()) MovePick(Guard);
}

void TMorvisFrame::btnSwitchDoorClick(void* /*Sender*/) {
    if (!Guard) {
        CurrentPick = nullptr;
        return;
    }
    if (ProgramRunning) return;
    MovePick(Guard);
    // MovePick enables the cadencer only when Pacing.ClockOnDemand is set; here it is enabled in
    // either case.
    GLCadencer.SetEnabled(true);
}

void TMorvisFrame::btnSwitchEnclosureClick(void* /*Sender*/) {
    VisibleObj(FindFirst(Machines, [](TGLBaseSceneObject& o) { return o.Tag == piVisibleBtn; }));
}

bool TMorvisFrame::IsDoorHinge(TGLBaseSceneObject* Obj) {
    // Ancestors count too, so a click on a part mounted on the hinge is recognised. The topmost
    // object, which has no parent, is not tested.
    for (auto* o = Obj; o && o->Parent(); o = o->Parent())
        if (std::lround(double(o->TagFloat) * 100) == 207) return true;
    return false;
}

void TMorvisFrame::PartClicked(TGLBaseSceneObject* Obj) {
    if (!Obj) return;
    // The search starts at the parent, so the clicked object itself is never returned.
    const auto nearest = [](TGLBaseSceneObject* o, int32_t tag) {
        for (o = o->Parent(); o; o = o->Parent())
            if (o->Tag == tag) return o;
        return static_cast<TGLBaseSceneObject*>(nullptr);
    };
    TGLBaseSceneObject* selected = Obj;
    switch (Obj->Tag) {
    case piMove:
        CurrentPick = Obj;
        break;
    case piMoveChild:
        // Without a piMove ancestor, selected becomes null: CurrentPick keeps its value and the
        // hinge test below is skipped.
        selected = nearest(Obj, piMove);
        if (selected) CurrentPick = selected;
        break;
    case piPathChild:
        if (auto* path = nearest(Obj, piPath)) {
            // The guard travels only while no program runs.
            if (path != Guard || !ProgramRunning) MovePick(path);
        }
        return;
    case piVisibleBtn:
        VisibleObj(Obj);
        return;
    default:
        break;
    }
    // The door click goes through MovePick(Guard), so when it acts, the guard replaces the pick
    // made above.
    if (selected && IsDoorHinge(selected)) btnSwitchDoorClick(this);
}

std::string TMorvisFrame::GetVersionInfo() const {
    std::string name = vcl::LowerCase(FMachineName);
    // The cast is needed because toupper is undefined for negative char values. A machine named
    // "MILL" is shown as "Mill.dll".
    if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    std::string text = name + ".dll " + "version" + " 1.0.0.0";
    // Beside the loaded library first, then in the data folder beside the program.
    const std::string file = FMachineName + ".dll";
    const std::string candidates[] = {
        win::ResolvePath(file, vcl::ExtractFileDir(win::ResolvePath(FMachineDLL))),
        win::ResolvePath(file, win::ProgramDataDir())};
    for (const auto& path : candidates) {
        win::TResourceLibrary lib;
        if (!vcl::FileExists(path) || !lib.LoadFromFile(path)) continue;
        const auto* version = lib.Find(win::RT_VERSION, 1);
        uint16_t v[4];
        // A library without a readable version does not end the search: the next candidate is
        // tried, and the default text is returned if none has one.
        if (!version || !win::ReadProductVersion(version->Data, v)) continue;
        return vcl::Format("%s.dll %s %d.%d.%d.%d", {name, std::string("version"), int32_t(v[0]),
                                                     int32_t(v[1]), int32_t(v[2]), int32_t(v[3])});
    }
    return text;
}
