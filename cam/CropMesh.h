// Cutting a triangle mesh with the plane Z = h: the part below or above is kept, and the cut can be
// closed with cap triangles.
#pragma once

#include "core/GLBoolPolygon.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/VectorLists.h"

// End points of cut segments closer than this in X and in Y are one point.
inline constexpr float CutPointTolerance = 0.0001f;

// Joins the segments (points 2k, 2k + 1) into contours of the polygon, always going on with the
// lowest-numbered unused segment that continues the open end. Fewer than 2 points change nothing.
void ChainCutSegments(const gls::TAffineVectorList& Points, TGLBoolPolygon& Polygon);

// Replaces the mesh objects of Target by what of Source lies below (keepBelow) or above the plane at
// h, and closes the cut with caps when addCaps: the cut section itself, or with outerCap the rectangle
// one unit larger than the source on every side less that section. Caps face +Z when the part below is
// kept, -Z otherwise.
void CropMesh(bool keepBelow, bool addCaps, bool outerCap, const gls::TGLFreeForm& Source,
              gls::TGLFreeForm& Target, float h);
