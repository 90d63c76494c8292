// Points along a natural cubic spline through a list of nodes, as lines, pipes and solids of
// revolution draw them in spline mode.
#pragma once

#include "platform/scene/VectorGeometry.h"

#include <vector>

namespace gls {

enum TLineSplineMode { lsmLines, lsmCubicSpline };

// The nodes themselves for lsmLines; for lsmCubicSpline, division points per span of a natural cubic
// spline through the nodes (parameter = node index), the nodes included. Fewer than three nodes give
// the nodes.
std::vector<TAffineVector> SplinePoints(const std::vector<TAffineVector>& nodes, TLineSplineMode mode,
                                        int division);
// The same for any number of channels per node (positions plus radius or colour).
std::vector<std::vector<float>> SplineChannels(const std::vector<std::vector<float>>& nodes,
                                               TLineSplineMode mode, int division);

} // namespace gls
