// The basic object kinds: dummy cube, cube, cylinder and cone, disc, sphere and dome, plane, polygon
// and height field.
#pragma once

#include "platform/scene/Spline.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/VectorLists.h"

#include <bitset>

namespace gls {

// An invisible handle that groups children; drawn as a wire cube only when VisibleAtRunTime is set.
class TGLDummyCube : public TGLBaseSceneObject {
    GLS_OBJECT(TGLDummyCube)
    float CubeSize = 1;
    bool VisibleAtRunTime = false;
    void BuildGeometry(TGeometry& out) const override;
};

enum TCubePart { cpTop, cpBottom, cpFront, cpBack, cpLeft, cpRight };
enum TNormalDirection { ndInside, ndOutside };
using TCubeParts = std::bitset<6>;

class TGLCube : public TGLBaseSceneObject {
    GLS_OBJECT(TGLCube)
    float CubeWidth = 1, CubeHeight = 1, CubeDepth = 1; // X, Y, Z
    TCubeParts Parts{0x3F};
    TNormalDirection NormalDirection = ndOutside;
    void SetSize(float w, float h, float d) {
        CubeWidth = w;
        CubeHeight = h;
        CubeDepth = d;
        StructureChanged();
    }
    void BuildGeometry(TGeometry& out) const override;
};

enum TCylinderPart { cySides, cyBottom, cyTop };
using TCylinderParts = std::bitset<3>;
enum TCylinderAlignment { caCenter, caTop, caBottom };

// Cylinder along local Y, centred on the origin unless aligned.
class TGLCylinder : public TGLBaseSceneObject {
    GLS_OBJECT(TGLCylinder)
    float BottomRadius = 0.5f, TopRadius = 0.5f, Height = 1;
    int32_t Slices = 16, Stacks = 4;
    TCylinderParts Parts{0x7};
    TCylinderAlignment Alignment = caCenter;
    void BuildGeometry(TGeometry& out) const override;
};

enum TConePart { coSides, coBottom };
using TConeParts = std::bitset<2>;

class TGLCone : public TGLBaseSceneObject {
    GLS_OBJECT(TGLCone)
    float BottomRadius = 0.5f, Height = 1;
    int32_t Slices = 16, Stacks = 4;
    TConeParts Parts{0x3};
    void BuildGeometry(TGeometry& out) const override;
};

// Flat ring in the local X-Y plane facing +Z; angles in degrees.
class TGLDisk : public TGLBaseSceneObject {
    GLS_OBJECT(TGLDisk)
    float InnerRadius = 0, OuterRadius = 0.5f;
    int32_t Slices = 16, Loops = 2;
    float StartAngle = 0, SweepAngle = 360;
    void BuildGeometry(TGeometry& out) const override;
};

// Sphere, or a part of one: latitudes Bottom..Top (-90..90), longitudes Start..Stop (0..360).
class TGLSphere : public TGLBaseSceneObject {
    GLS_OBJECT(TGLSphere)
    float Radius = 0.5f;
    int32_t Slices = 16, Stacks = 16;
    float Top = 90, Bottom = -90, Start = 0, Stop = 360;
    void BuildGeometry(TGeometry& out) const override;
};

// The upper half of a sphere seen from inside (a sky dome).
class TGLDome : public TGLSphere {
    GLS_OBJECT(TGLDome)
    TGLDome() {
        Bottom = 0;
        Radius = 1;
    }
    void BuildGeometry(TGeometry& out) const override;
};

// Rectangle in the local X-Y plane facing +Z. XScope and YScope say how much of the texture one
// tile covers (1 = all of it); XTiles and YTiles repeat it.
class TGLPlane : public TGLBaseSceneObject {
    GLS_OBJECT(TGLPlane)
    float Width = 1, Height = 1;
    float XOffset = 0, YOffset = 0, XScope = 1, YScope = 1;
    int32_t XTiles = 1, YTiles = 1;
    void BuildGeometry(TGeometry& out) const override;
};

enum TPolygonPart { ppTop, ppBottom };
using TPolygonParts = std::bitset<2>;

// A flat polygon from its nodes, filled by tessellation.
class TGLPolygon : public TGLBaseSceneObject {
    GLS_OBJECT(TGLPolygon)
    TAffineVectorList Nodes;
    TPolygonParts Parts{0x3};
    // lsmCubicSpline draws the outline as a smooth curve through the nodes, Division points a span.
    TLineSplineMode SplineMode = lsmLines;
    int Division = 10;
    void BuildGeometry(TGeometry& out) const override;
};

// A grid of heights over the local X-Y plane, asked point by point from OnGetHeight.
struct TSamplingScale {
    float Min = -1, Max = 1, Step = 0.1f;
    int StepCount() const;
};
class TGLHeightField : public TGLBaseSceneObject {
    GLS_OBJECT(TGLHeightField)
    TSamplingScale XSamplingScale, YSamplingScale;
    // (x, y) -> z and the colour of that point.
    std::function<void(float x, float y, float& z, TColorVector& color)> OnGetHeight;
    bool ColorMode = false; // per-point colours from OnGetHeight
    void BuildGeometry(TGeometry& out) const override;
};

} // namespace gls
