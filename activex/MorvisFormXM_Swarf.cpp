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

void TMorvisFormXM::BindBilletCollision() {
    if (!CollisionBillet) return;
    if (auto* c = CollisionBillet->FindBehaviour<gls::TGLBCollision>()) c->GroupIndex = 5;
}

void TMorvisFormXM::CollisionManagerCollision(void* /*Sender*/, TGLBaseSceneObject* A,
                                              TGLBaseSceneObject* B) {
    ToolCollision(A, B);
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
