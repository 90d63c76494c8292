/*
 * Cuts moves into a mesh billet and totals the vertices they change. The tool position and the
 * last counted change serial carry over from one move to the next, so moves must come in program
 * order.
 */
#include "bench/billet_bench_cutter.h"

#include "sim3d/GLInherited2_Billet.h"
#include "sim3d/MorvisFrame.h"
#include "sim3d/ViewMotion.h"

struct BenchCutter::Impl {
    TMeshBillet billet;
    gls::TVector at = gls::PointMake(0, 0, 5);
    uint64_t seen = 0;
};

BenchCutter::BenchCutter(float width, float depth) : impl_(std::make_unique<Impl>()) {
    impl_->billet.SetupMesh(width, depth, 20, 0.2f);
    impl_->billet.InitTool(ctBall, 3, 10);
}

BenchCutter::~BenchCutter() = default;

void BenchCutter::Move(float x, float y, float z, bool arc) {
    auto& b = impl_->billet;
    const gls::TVector to = gls::PointMake(x, y, z);
    // A move to the current point cuts nothing, as would a first move to (0, 0, 5).
    if (to == impl_->at) return;
    bool update = false;
    b.CutLine(impl_->at, impl_->at, paStart, arc, update);
    if (b.CutLine(impl_->at, to, paMiddle, arc, update)) b.StructureChanged();
    b.CutLine(impl_->at, to, paEnd, arc, update);
    b.StructureChanged();
    // Earlier moves already counted the serials up to seen: with seen at 7, only changes from 8 on
    // are added.
    for (const auto& r : b.Mesh().RecentChanges())
        if (r.Serial > impl_->seen) updates_ += r.SentCount();
    impl_->seen = b.Mesh().ChangeSerial();
    impl_->at = to;
}

size_t BenchCutter::Cells() const {
    return size_t(impl_->billet.FFCountX) * size_t(impl_->billet.FFCountY);
}

size_t BenchCutter::BilletBytes() const {
    return impl_->billet.MemoryUsed();
}

float BenchCutter::Probe(float x, float y) const {
    return impl_->billet.GetPointHeight(x, y);
}

void TurboWithoutRedraw(IViewMotion& View) {
    if (TMorvisFrame* f = View.Frame()) f->TurboCount = -1;
}
