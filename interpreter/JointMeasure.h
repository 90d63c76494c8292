// The deflection at a joint of the path and the distances to its neighbours. The corner stage and
// cutter compensation both measure every joint, one after the other, so the measures of the joints
// met last are remembered, keyed by the exact bits of everything they depend on: a joint measured
// again with the same inputs costs a look-up, any other input is measured afresh.
#pragma once

#include "core/Vectors.h"

#include <cstdint>

// The joint at P. Behind it L: the start of a straight move, or the centre of an arc ending at P.
// Ahead N: the end of a straight move, or the centre of an arc leaving P. A radial stands in for an
// arc's direction.
struct TJointInput {
    static constexpr uint64_t PresentIsArc = 1;
    static constexpr uint64_t NextIsArc = 2;

    Vector L, P, N;
    uint64_t arcs = 0; // PresentIsArc, NextIsArc
};

struct TJointMeasure {
    double angle = 0; // degrees: 0 straight on or tangent, 180 a reversal
    double dist1 = 0;
    double dist2 = 0;
    bool Degenerate = false; // one of the distances is too short to have a direction
};

// Measures the joint, or hands out what it measured for the same inputs lately.
TJointMeasure MeasureJointAt(const TJointInput& joint);
// For a joint not measured before (by the first of the stages that measure every joint): measured
// without a look for it, and remembered for the next stage.
TJointMeasure MeasureNewJointAt(const TJointInput& joint);
