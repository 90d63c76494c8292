// What the control answers of the view's collision checks and swarf pool: the colours of whatever the
// tool hits, and chips thrown from the tool point along randomised paths until they land.
#include "activex/MorvisImplM.h"

#include "platform/scene/Collision.h"
#include "platform/scene/Movement.h"
#include "platform/scene/Objects.h"
#include "sim3d/BaseTypeForm.h"
#include "sim3d/MrvsMatSetup.h"
#include "sim3d/ObjectUnit.h"

#include <QToolButton>

#include <algorithm>

namespace activex {

using gls::TGLBaseSceneObject;

namespace {

constexpr int kSwarfPool = 100;

gls::TGLMovement* ChipMovement(TGLBaseSceneObject* particle) {
    if (!particle || particle->Count() == 0) return nullptr;
    return particle->Children(0)->FindBehaviour<gls::TGLMovement>();
}

} // namespace

void TMorvisFormXM::SetRandomSeed(uint32_t Seed) {
    FRandom.seed(Seed);
}

double TMorvisFormXM::Random() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(FRandom);
}

// The fixtures' collision boxes sit on the parts they stand for and, like the billet's and the bed's,
// belong to group 5, so only the tool (group 4) collides with them.
void TMorvisFormXM::BindCollisionParts() {
    if (!LPlate) return;
    const auto bind = [this](const char* name, const char* partName) -> TGLBaseSceneObject* {
        TGLBaseSceneObject* box = LPlate->FindChild(name);
        TGLBaseSceneObject* part = LPlate->FindChild(partName);
        auto* cube = dynamic_cast<gls::TGLCube*>(box);
        auto* partCube = dynamic_cast<gls::TGLCube*>(part);
        if (!cube || !partCube) return box;
        cube->MoveTo(partCube);
        cube->SetPosition(0, 0, 0);
        cube->SetSize(partCube->CubeWidth, partCube->CubeHeight, partCube->CubeDepth);
        cube->SetVisible(false);
        auto* c = cube->GetOrCreateBehaviour<gls::TGLBCollision>();
        c->Name = "Collision";
        c->GroupIndex = 5;
        c->BoundingMode = gls::cbmCube;
        c->SetManager(&CollisionManager);
        return cube;
    };
    Bite1Collision = bind("Bite1Collision", "MightyBites1");
    Bite2Collision = bind("Bite2Collision", "MightyBites2");
    LPlateCollCube1 = bind("LPlateCollCube1", "LPlateLong");
    LPlateCollCube2 = bind("LPlateCollCube2", "LPlateShort");
    CollisionManager.OnCollision = [this](void* Sender, TGLBaseSceneObject* A, TGLBaseSceneObject* B) {
        CollisionManagerCollision(Sender, A, B);
    };
}

void TMorvisFormXM::BindBilletCollision() {
    if (!CollisionBillet) return;
    if (auto* c = CollisionBillet->FindBehaviour<gls::TGLBCollision>()) c->GroupIndex = 5;
}

void TMorvisFormXM::CollisionManagerCollision(void* /*Sender*/, TGLBaseSceneObject* A,
                                              TGLBaseSceneObject* B) {
    if (TurboMode) return;
    // The billet and the base as the view colours them; the fixtures' boxes are the form's own.
    ToolCollision(A, B);
    const auto either = [&](const TGLBaseSceneObject* o) { return o && (A == o || B == o); };
    if (!either(ToolVR)) return;
    // The fixtures answer only while they stand on the work area.
    if (!LPlate || !LPlate->Visible()) return;
    if (either(Bite1Collision)) PaintRed(MightyBites1);
    if (either(Bite2Collision)) PaintRed(MightyBites2);
    if (either(LPlateCollCube1) || either(LPlateCollCube2)) PaintRed(LPlate);
}

// ---- swarf ----

// The pool's template: a dummy that turns the chip, and the chip itself, a small flat spline shape
// that flies along a three-node path.
void TMorvisFormXM::BuildSwarfTemplate() {
    if (!Swarf) return;
    Swarf->KillParticles();
    Swarf->DeleteChildren();
    Swarf->CubeSize = 100;
    // The chips are drawn the farthest first, so that each blends over the ones behind it.
    Swarf->ObjectsSorting = gls::osRenderFarthestFirst;
    auto* rotation = Swarf->AddNewChild<gls::TGLDummyCube>();
    rotation->Name = "SwarfRoation";
    rotation->CubeSize = 1;
    auto* chip = rotation->AddNewChild<gls::TGLPolygon>();
    chip->Name = "ASwarf";
    for (const gls::TAffineVector& v : {gls::TAffineVector{-1, 1, 0}, gls::TAffineVector{1, 0.5f, 0},
                                        gls::TAffineVector{1, -0.5f, 0}, gls::TAffineVector{-1, -1, 0}})
        chip->Nodes.Add(v);
    chip->SplineMode = gls::lsmCubicSpline;
    chip->VisibilityCulling = gls::vcNone;
    chip->Material.LibMaterialName = "Aluminium";
    chip->Material.MaterialLibrary = &GLMaterialLibrary;
    auto* movement = chip->GetOrCreateBehaviour<gls::TGLMovement>();
    auto& path = movement->AddPath();
    const struct {
        gls::TAffineVector P;
        float Speed;
    } nodes[] = {{{0, 0, 0}, 20}, {{20, 20, 0}, 15}, {{40, 0, 0}, 10}};
    for (const auto& n : nodes) {
        auto& node = path.AddNode();
        node.Position = n.P;
        node.Speed = n.Speed;
    }
    movement->SetActivePathIndex(0);
    Swarf->OnActivateParticle = [this](void* Sender, TGLBaseSceneObject* p) {
        SwarfActivateParticle(Sender, p);
    };
    // A chip killed by anyone leaves an empty entry.
    Swarf->OnKillParticle = [this](void*, TGLBaseSceneObject* p) {
        std::replace(SwarfList.begin(), SwarfList.end(), p, static_cast<TGLBaseSceneObject*>(nullptr));
    };
    Swarf->SetVisible(false);
}

void TMorvisFormXM::UpdateSwarf() {
    if (!Swarf) return;
    const bool jog = FAxisMoveCmd == mcJog || FAxisMoveCmd == mcJogStep;
    const bool shown = Cutting && SwarfBtn && SwarfBtn->isChecked() && (!TurboMode || jog);
    Swarf->SetVisible(shown);
    if (!shown) return;
    SwarfList.erase(std::remove(SwarfList.begin(), SwarfList.end(), nullptr), SwarfList.end());
    // Landed chips waiting to be freed still belong to the pool.
    const int landing = int(FSwarfToKill.size());
    if (int(SwarfList.size()) + landing > kSwarfPool - 2) return;
    while (int(SwarfList.size()) + landing < kSwarfPool) {
        TGLBaseSceneObject* p = Swarf->CreateParticle();
        if (!p) break;
        SwarfList.push_back(p);
    }
}

void TMorvisFormXM::SwarfActivateParticle(void* /*Sender*/, TGLBaseSceneObject* Particle) {
    Particle->SetTurnAngle(float(Random() * 360));
    if (!ToolAxesVR && ToolVR) ToolAxesVR = TObjectModule::FindChildSimilar(ToolVR, "ToolAxes", true);
    if (ToolAxesVR) Particle->SetAbsolutePosition(ToolAxesVR->AbsolutePosition().Affine());
    gls::TGLMovement* movement = ChipMovement(Particle);
    if (!movement || movement->Paths.empty()) return;
    TGLBaseSceneObject* chip = Particle->Children(0);
    movement->SetActivePathIndex(0);
    for (gls::TGLMovementNode& node : movement->Paths[0].Nodes)
        RandomiseSwarfNode(node);
    movement->OnPathTravelStop = [this](void* Sender, gls::TGLMovementPath* Path, bool& Looped) {
        SwarfPathEnd(Sender, Path, Looped);
    };
    chip->SetPitchAngle(float((Random() - 0.5) * 90));
    chip->SetRollAngle(float((Random() - 0.5) * 90));
    chip->SetTurnAngle(float((Random() - 0.5) * 90));
    if (CutBillet) chip->Material.FrontProperties.Diffuse = CutBillet->Material.FrontProperties.Diffuse;
    movement->StartPathTravel();
}

void TMorvisFormXM::RandomiseSwarfNode(gls::TGLMovementNode& Node) {
    Node.Position.X = float((Random() + 0.5) * Node.Position.X);
    Node.Position.Y = float((Random() + 0.5) * Node.Position.Y);
    Node.Speed = float(Random() * 10 + 20);
}

void TMorvisFormXM::SwarfPathEnd(void* Sender, gls::TGLMovementPath* /*Path*/, bool& Looped) {
    Looped = false;
    for (TGLBaseSceneObject*& entry : SwarfList) {
        if (!entry || ChipMovement(entry) != Sender) continue;
        TGLBaseSceneObject* particle = entry;
        entry = nullptr;
        // The chip's own movement is running this handler: the particle goes once it has returned.
        FSwarfToKill.push_back(particle);
        QMetaObject::invokeMethod(
            Face(), [this] { KillLandedSwarf(); }, Qt::QueuedConnection);
        return;
    }
}

void TMorvisFormXM::KillLandedSwarf() {
    std::vector<TGLBaseSceneObject*> landed;
    landed.swap(FSwarfToKill);
    for (TGLBaseSceneObject* p : landed)
        if (Swarf && Swarf->IndexOfChild(p) > 0) Swarf->KillParticle(p);
}

} // namespace activex
