#include "core/GLBoolPolygon.h"

#include <algorithm>
#include <string>

namespace {

// The two rule sets list the same rules in the same order.
static_assert(int(wOdd) == int(gls::wrOdd) && int(wAbsGeqTwo) == int(gls::wrAbsGeqTwo));
gls::TWindingRule TessRule(TWindingRule r) {
    return static_cast<gls::TWindingRule>(r);
}

// The points a contour gives the tessellator: its nodes, or D x (nodes - 1) + 1 points of the cubic
// spline through them when it is a spline of more than one division.
gls::TPointLoop IssuedPoints(const gls::TGLContour& c) {
    const std::vector<gls::TAffineVector> nodes(c.Nodes.begin(), c.Nodes.end());
    if (c.SplinePrimitive == gls::lsmLines || c.Division <= 1) return nodes;
    return gls::SplinePoints(nodes, c.SplinePrimitive, c.Division);
}

} // namespace

void TGLBoolPolygon::SetWindingRule(TWindingRule rule) {
    FWindingRule = rule;
    InvalidateOutline();
    StructureChanged();
}

void TGLBoolPolygon::SetBoundaryOnly(bool boundaryOnly) {
    FBoundaryOnly = boundaryOnly;
    InvalidateOutline();
    StructureChanged();
}

void TGLBoolPolygon::RetrieveOutline(gls::TPolygonList& P) const {
    P.clear();
    if (Contours.empty() || Contours.front().Nodes.Count() < 3) return;
    gls::TPolygonList input;
    input.reserve(Contours.size());
    for (size_t i = 0; i < Contours.size(); ++i) {
        input.push_back(IssuedPoints(Contours[i]));
        if (i > 0) std::reverse(input.back().begin(), input.back().end());
    }
    // The tessellator's error is recorded inside its callback; the tessellator is gone by the time
    // Tessellate returns, so the error is raised here, outside the C code.
    std::string error;
    if (!gls::Tessellate(input, TessRule(FWindingRule), FBoundaryOnly, FNormal, P, &error))
        throw EBoolPolygonError(error);
}
