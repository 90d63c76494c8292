// Multi-contour polygons with their outline, and the solids made from contours: extrusion and
// revolution.
#pragma once

#include "platform/scene/SceneObject.h"
#include "platform/scene/Spline.h"
#include "platform/scene/Tessellator.h"
#include "platform/scene/VectorLists.h"

#include <bitset>

namespace gls {

struct TGLContour {
    TAffineVectorList Nodes;
    // How the nodes are joined: straight lines, or a cubic spline with Division points per span.
    TLineSplineMode SplinePrimitive = lsmLines;
    int32_t Division = 10;
    bool operator==(const TGLContour&) const = default;
};

// A list of contours in the local X-Y plane. The covered area: contour 0 counts with its stored
// orientation and every later contour with the reverse of its own; a point is covered where the sum of
// counter-clockwise windings seen from +Z is positive. The usual layout is a counter-clockwise first
// contour and clockwise later ones, which makes the area the union of the contours' regions.
class TGLMultiPolygonBase : public TGLBaseSceneObject {
public:
    // Edit freely: the outline follows on its own; call StructureChanged so viewers draw the change.
    std::vector<TGLContour> Contours;

    TGLContour& AddContour() {
        Contours.emplace_back();
        StructureChanged();
        return Contours.back();
    }
    void AddNode(int contour, const TAffineVector& p) {
        Contours[contour].Nodes.Add(p);
        StructureChanged();
    }
    void Clear() {
        Contours.clear();
        StructureChanged();
    }
    // Boundary loops of the covered area: exterior loops counter-clockwise, holes clockwise. Computed
    // again whenever the contours have changed.
    const TPolygonList& GetOutline() const;
    // Triangles of the covered area (three points each).
    TPolygonList GetTriangles() const;
    // Why the last outline failed, when it did.
    const std::string& OutlineError() const { return outlineError_; }
    // The contours as the tessellator is given them: contour 0 as stored, later ones reversed.
    TPolygonList TessellatorInput() const;
    // Gives the contours as they stand the outline GetOutline would give, worked out by a caller that
    // has a quicker way to it; it holds until the contours change.
    void SetOutline(TPolygonList Outline) const;

protected:
    // Fills P from the contours (GetOutline calls it when the contours changed or the outline was
    // invalidated); the base gives the boundary loops under the positive rule. An exception leaves
    // the outline invalid and passes on.
    virtual void RetrieveOutline(TPolygonList& P) const;
    // The next GetOutline retrieves the outline again.
    void InvalidateOutline() { outlineValid_ = false; }

private:
    mutable std::vector<TGLContour> outlineOf_;
    mutable TPolygonList outline_;
    mutable bool outlineValid_ = false;
    mutable std::string outlineError_;
};

enum TMultiPolygonPart { mppTop, mppBottom };
using TMultiPolygonParts = std::bitset<2>;

class TGLMultiPolygon : public TGLMultiPolygonBase {
    GLS_OBJECT(TGLMultiPolygon)
    TMultiPolygonParts Parts{0x3};
    void BuildGeometry(TGeometry& out) const override;
};

enum TExtrusionSolidPart { espOutside, espInside, espStartPolygon, espStopPolygon };
using TExtrusionSolidParts = std::bitset<4>;

// The covered area extruded along local +Z by Height, in Stacks rings.
class TGLExtrusionSolid : public TGLMultiPolygonBase {
    GLS_OBJECT(TGLExtrusionSolid)
    float Height = 1;
    int32_t Stacks = 1;
    TExtrusionSolidParts Parts{0xD}; // outside, start and stop polygons
    float MinSmoothAngle = 5;        // degrees; sharper edges keep their own normals
    bool SmoothNormals = true;
    void BuildGeometry(TGeometry& out) const override;

protected:
    // Draws the solid with ring i (i = 0 .. Stacks) scaled about the z axis by scales[i]; no scales
    // means 1 everywhere. A cap is drawn only when its ring's scale is not 0.
    void BuildExtrusion(TGeometry& out, const std::vector<float>* scales) const;
};

enum TRevolutionSolidPart { rspOutside, rspInside, rspStartPolygon, rspStopPolygon };
using TRevolutionSolidParts = std::bitset<4>;

// A profile (X = radius, Y = height, in the X-Y plane) turned about the local Y axis from StartAngle
// to StopAngle (degrees), rising YOffsetPerTurn per full turn (a helix when not 0).
class TGLRevolutionSolid : public TGLBaseSceneObject {
    GLS_OBJECT(TGLRevolutionSolid)
    TAffineVectorList Nodes;
    float StartAngle = 0, StopAngle = 360, YOffsetPerTurn = 0;
    int32_t Slices = 16, Division = 10;
    TLineSplineMode SplineMode = lsmLines;
    TRevolutionSolidParts Parts{0x1};
    void BuildGeometry(TGeometry& out) const override;
};

} // namespace gls
