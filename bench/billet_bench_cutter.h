// The billet side of the carving benchmark, kept apart from the interpreter's headers (whose cutter
// enumeration shares names with the billet's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class BenchCutter {
public:
    BenchCutter(float width, float depth);
    ~BenchCutter();
    // One move from the last point to (x, y, z) as the turbo mode cuts it.
    void Move(float x, float y, float z, bool arc);
    int64_t VertexUpdates() const { return updates_; }
    size_t Cells() const;
    size_t BilletBytes() const;
    float Probe(float x, float y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int64_t updates_ = 0;
};

class IViewMotion;
// The view's turbo batches never redraw (a turbo count of -1), as the benchmark of the whole frame runs.
void TurboWithoutRedraw(IViewMotion& View);
