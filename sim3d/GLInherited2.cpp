/*
 * Implements the pipe that stretches after a moving anchor, the mesh that loads itself and the
 * ring scales of the tool extrusions. A pipe starts at SetStart, which records the anchor's offset
 * and wraps the anchor's OnProgress; each progress call then runs the saved handler and after it
 * DoUpdate, which spreads the new travel over the nodes. The hook is shared by the pipe and the
 * wrapped handler, so either can go first. The extrusions turn their radii into ScaleList whenever
 * geometry is built.
 */
#include "sim3d/GLInherited2.h"
#include "sim3d/GLInherited2_Billet.h"

#include "platform/scene/ClassRegistry.h"

#include <cmath>
#include <filesystem>

using namespace gls;

int32_t RoundUp(long double Value) {
    const long double even = std::nearbyint(Value); // the default rounding: to nearest, ties to even
    const long double whole = std::trunc(Value);
    // 4.5 rounds to the even 4 and its whole part is even, so 1 is added to give 5. A negative
    // half has a difference of -0.5 and keeps the even result.
    if (Value - whole == 0.5L && std::fmod(whole, 2.0L) == 0) return static_cast<int32_t>(even + 1);
    return static_cast<int32_t>(even);
}

bool IsNAN(double d) {
    return std::isnan(d);
}

// What the anchor's progress handler becomes: it calls the pipe while the pipe is hooked and the
// anchor itself is the sender, and otherwise only the handler it replaced.
struct TMovePipe::Hook {
    TMovePipe* pipe = nullptr;
    TGLBaseSceneObject* anchor = nullptr;
    std::function<void(void*, double, double)> saved;
};

namespace {

// A named type, so that UnhookAnchor can find it again through std::function::target; keep tells
// whose hook it is and holds it alive while the handler exists, even in someone else's chain.
struct HookCall {
    std::shared_ptr<void> keep;
    std::function<void(void*, double, double)> call;
    void operator()(void* s, double dt, double t) const { call(s, dt, t); }
};

} // namespace

TMovePipe::~TMovePipe() {
    // Unhooking and unwatching both look at FAnchor, so it is cleared last.
    UnhookAnchor();
    WatchAnchor(nullptr);
    FAnchor = nullptr;
}

TMovePipe::TMovePipe(const TMovePipe& other) : TGLPipe(other) {
    FAnchorName = other.FAnchorName;
    StartPos = other.StartPos;
    // The copy hooks the anchor for itself, on top of the original's hook, and measures StartPos
    // afresh when it is following.
    SetStart(other.FStart, other.FAnchor);
}

TMovePipe& TMovePipe::operator=(const TMovePipe& other) {
    if (this == &other) return *this;
    SetStart(other.FStart, other.FAnchor);
    TGLPipe::operator=(other);
    FAnchorName = other.FAnchorName;
    return *this;
}

void TMovePipe::WatchAnchor(TGLBaseSceneObject* a) {
    // Works on the old FAnchor, so a caller must not replace the pointer before this call.
    if (FAnchor && FAnchorWatch) FAnchor->RemoveFreeNotification(FAnchorWatch);
    FAnchorWatch = 0;
    if (a)
        FAnchorWatch = a->AddFreeNotification([this](TGLBaseSceneObject*) {
            // The anchor goes: its handler goes with it, so there is nothing to give back.
            if (FHook) FHook->pipe = nullptr;
            FHook.reset();
            FAnchor = nullptr;
            FAnchorWatch = 0;
            FStart = false;
        });
}

void TMovePipe::SetAnchor(TGLBaseSceneObject* Value) {
    if (Value != FAnchor) {
        UnhookAnchor();
        WatchAnchor(Value);
        FAnchor = Value;
    }
    if (Value) FAnchorName = Value->Name;
}

void TMovePipe::SetStart(bool Start, TGLBaseSceneObject* Anchor) {
    SetAnchor(Anchor);
    FStart = Start;
    if (FStart && FAnchor) {
        StartPos = FAnchor->AbsolutePosition() - AbsolutePosition();
        HookAnchor();
    }
}

void TMovePipe::HookAnchor() {
    if (FHook && FHook->anchor == FAnchor) return; // hooked already: never save our own hook
    UnhookAnchor();
    FHook = std::make_shared<Hook>();
    FHook->pipe = this;
    FHook->anchor = FAnchor;
    FHook->saved = FAnchor->OnProgress;
    std::weak_ptr<Hook> weak = FHook;
    // A copy for the lambda: once the pipe is unhooked, or for another sender, the call goes
    // straight to the earlier handler.
    auto saved = FHook->saved;
    FAnchor->OnProgress = HookCall{FHook, [weak, saved](void* sender, double dt, double t) {
                                       auto h = weak.lock();
                                       if (h && h->pipe && sender == h->anchor)
                                           h->pipe->OnAnchorProgress(sender, dt, t);
                                       else if (saved)
                                           saved(sender, dt, t);
                                   }};
}

void TMovePipe::UnhookAnchor() {
    if (!FHook) return;
    // Give the handler back when ours is still the anchor's; if someone has replaced it since, ours
    // stays in their chain and only forwards from now on.
    if (FHook->anchor == FAnchor && FAnchor) {
        const auto* current = FAnchor->OnProgress.target<HookCall>();
        if (current && current->keep == FHook) FAnchor->OnProgress = FHook->saved;
    }
    FHook->pipe = nullptr;
    FHook.reset();
}

void TMovePipe::OnAnchorProgress(void* Sender, double deltaTime, double newTime) {
    // The earlier handler runs first, so a move it gives the anchor is already seen by DoUpdate.
    if (FHook && FHook->saved) FHook->saved(Sender, deltaTime, newTime);
    DoUpdate();
}

void TMovePipe::DoUpdate() {
    if (!FStart || !FAnchor || Nodes.size() < 2) return;
    FAnchor->StructureChanged();
    const TVector curr = FAnchor->AbsolutePosition() - AbsolutePosition();
    const TAffineVector diff = (curr - StartPos).Affine();
    const float n = float(Nodes.size() - 1);
    // With 5 nodes and 10 of travel the nodes shift by 0, 2.5, 5, 7.5 and 10. A single node would
    // make n zero, hence the return above.
    for (size_t i = 0; i < Nodes.size(); ++i)
        Nodes[i].SetPosition(Nodes[i].AsAffineVector() + diff * (i / n));
    NodesChanged();
    // The shift is incremental: without this the same travel would be added again at the next
    // update.
    StartPos = curr;
}

void TSTLMesh::SetFilename(const std::string& Value) {
    std::error_code ec;
    // On failure file_size returns the largest value, which passes > 0, so the error code has to
    // be tested last.
    if (std::filesystem::is_regular_file(Value, ec) && std::filesystem::file_size(Value, ec) > 0 && !ec)
        LoadFromFile(Value);
    FFilename = Value;
}

void TGLTaperedExtrusion::SetTopRadius(float v) {
    if (v == FTopRadius) return;
    FTopRadius = v;
    StructureChanged();
}

void TGLTaperedExtrusion::SetBottomRadius(float v) {
    if (v == FBottomRadius) return;
    FBottomRadius = v;
    StructureChanged();
}

float TGLTaperedExtrusion::MaxOutlineRadius() const {
    float m = 0;
    for (const auto& c : Contours)
        for (const auto& p : c.Nodes)
            m = std::max(m, std::hypot(p.X, p.Y));
    return m;
}

void TGLTaperedExtrusion::CalculateTaper() const {
    if (Contours.empty()) return;
    const int n = Stacks + 1;
    ScaleList.Clear();
    // Neutral scales first, so an outline with no radius still has one entry per ring.
    for (int i = 0; i < n; ++i)
        ScaleList.Add(1);
    const float m = MaxOutlineRadius();
    if (m == 0) return;
    const float b = FBottomRadius / m, d = (FTopRadius / m - b) / n;
    // With Stacks 1, an outline radius of 10, bottom 0 and top 10, b is 0 and d is 0.5, giving 0.5
    // and 1. The zero test below then sets ring 0 to exactly 0, so the solid closes to a point.
    for (int i = 0; i < n; ++i)
        ScaleList[i] = b + (i + 1) * d;
    if (FBottomRadius == 0) ScaleList[0] = 0;
    if (FTopRadius == 0) ScaleList[n - 1] = 0;
}

void TGLTaperedExtrusion::BuildGeometry(TGeometry& out) const {
    if (Contours.empty()) return;
    // Virtual, so a rounded extrusion fills ScaleList with its own curve here.
    CalculateTaper();
    std::vector<float> scales(ScaleList.begin(), ScaleList.end());
    BuildExtrusion(out, &scales);
}

void TGLRoundExtrusion::SetRadius(float Value) {
    FTopRadius = Value;
    FBottomRadius = 0;
    // A length equal to the radius makes the quarter circle of CalculateTaper round for an outline
    // of that radius.
    Height = Value;
    StructureChanged();
}

void TGLRoundExtrusion::CalculateTaper() const {
    if (Contours.empty()) return;
    const int n = Stacks + 1;
    ScaleList.Clear();
    // The scales follow a quarter circle: with Stacks 4, n is 5 and k runs from 4 to 0, giving
    // 0.6, 0.8, 0.92, 0.98 and 1. A zero bottom radius then turns the first into 0.
    for (int i = 0; i < n; ++i) {
        const double k = n - (i + 1);
        ScaleList.Add(float(std::sqrt(double(n) * n - k * k) / n));
    }
    if (FBottomRadius == 0) ScaleList[0] = 0;
}

void RegisterGLInherited2Classes() {
    static const bool done = [] {
        using Tapered = TGLTaperedExtrusion;
        // The anchor's name alone is streamed; the pipe follows nothing until SetStart is given
        // the object.
        RegisterClass(
            {"TMovePipe",
             "TGLPipe",
             [] { return std::make_unique<TMovePipe>(); },
             {AccessorProp<TMovePipe>("AnchorName", &TMovePipe::AnchorName, &TMovePipe::SetAnchorName)}});
        RegisterClass({"TSTLMesh",
                       "TGLFreeForm",
                       [] { return std::make_unique<TSTLMesh>(); },
                       {AccessorProp<TSTLMesh>("Filename", &TSTLMesh::Filename, &TSTLMesh::SetFilename)}});
        RegisterClass({"TColourLines", "TGLLines", [] { return std::make_unique<TColourLines>(); }, {}});
        RegisterClass(
            {"TGLTaperedExtrusion",
             "TGLExtrusionSolid",
             [] { return std::make_unique<Tapered>(); },
             {AccessorProp<Tapered>("TopRadius", &Tapered::TopRadius, &Tapered::SetTopRadius),
              AccessorProp<Tapered>("BottomRadius", &Tapered::BottomRadius, &Tapered::SetBottomRadius)}});
        RegisterClass({"TGLRoundExtrusion",
                       "TGLTaperedExtrusion",
                       [] { return std::make_unique<TGLRoundExtrusion>(); },
                       {AccessorProp<TGLRoundExtrusion>("Radius", &TGLRoundExtrusion::GetRadius,
                                                        &TGLRoundExtrusion::SetRadius)}});
        // The billets live in a file of their own, which a static library would otherwise leave out of
        // a program that never names them.
        RegisterGLInherited2BilletClasses();
        return true;
    }();
    (void)done;
}

namespace {
// The classes are known as soon as the program starts.
const int registered = (RegisterGLInherited2Classes(), 0);
} // namespace
