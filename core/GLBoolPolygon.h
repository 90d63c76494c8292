// A multi-contour polygon whose outline can be steered: its winding rule, and boundary loops or filled
// triangles.
#pragma once

#include "platform/scene/MultiPolygon.h"

#include <stdexcept>

enum TWindingRule : int32_t { wOdd, wNonZero, wPositive, wNegative, wAbsGeqTwo };

// The tessellator refused the contours: its error number, " : " and its text for that error.
class EBoolPolygonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TGLBoolPolygon : public gls::TGLMultiPolygon {
    GLS_OBJECT(TGLBoolPolygon)
public:
    TGLBoolPolygon() = default;

    TWindingRule WindingRule() const { return FWindingRule; }
    void SetWindingRule(TWindingRule rule);
    // True: each outline list is one closed boundary loop. False: each holds triangles, three
    // consecutive points each.
    bool BoundaryOnly() const { return FBoundaryOnly; }
    void SetBoundaryOnly(bool boundaryOnly);

protected:
    // Contour 0 in node order, the later ones reversed; spline contours as their spline points.
    // Throws EBoolPolygonError after the tessellator is released.
    void RetrieveOutline(gls::TPolygonList& P) const override;

private:
    TWindingRule FWindingRule = wPositive;
    bool FBoundaryOnly = true;
    gls::TAffineVector FNormal{0, 0, 1};
};
