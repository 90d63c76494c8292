// Drawable geometry that a scene object builds from its properties: triangles, line segments and points.
#pragma once

#include "platform/scene/VectorGeometry.h"

#include <cstdint>
#include <vector>

namespace gls {

struct TGeometry {
    // Triangles: three vertices each, with a normal and a texture point per vertex; colours per vertex
    // only when the object colours its own vertices (else the material's colour is used).
    std::vector<TAffineVector> TriPos, TriNormal;
    std::vector<TTexPoint> TriTex;
    std::vector<TColorVector> TriColor;
    // Edge flags per triangle vertex (the edge from that vertex to the next is an outline edge), so a
    // wire frame shows quads without their diagonals; ignored unless one per vertex.
    std::vector<uint8_t> TriEdge;
    // Line segments: two vertices each; colours per vertex when LineColor is not empty.
    std::vector<TAffineVector> LinePos;
    std::vector<TColorVector> LineColor;
    float LineWidth = 1;
    uint16_t LinePattern = 0xFFFF; // 16-bit dash pattern, bit 0 first
    // Points.
    std::vector<TAffineVector> PointPos;
    std::vector<TColorVector> PointColor;
    float PointSize = 1;

    void AddTriangle(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c,
                     const TAffineVector& na, const TAffineVector& nb, const TAffineVector& nc,
                     TTexPoint ta = {}, TTexPoint tb = {}, TTexPoint tc = {});
    // A flat triangle with its plane normal.
    void AddFlatTriangle(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c);
    // Quad a-b-c-d (counter-clockwise seen from the normal) as two triangles.
    void AddQuad(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c,
                 const TAffineVector& d, const TAffineVector& n, TTexPoint ta = {0, 0}, TTexPoint tb = {1, 0},
                 TTexPoint tc = {1, 1}, TTexPoint td = {0, 1});
    void AddLine(const TAffineVector& a, const TAffineVector& b);
    void AddLine(const TAffineVector& a, const TAffineVector& b, const TColorVector& ca,
                 const TColorVector& cb);
    // Turns every triangle over (inside normals): vertex order reversed, normals negated.
    void FlipTriangles(size_t from = 0);
    // Appends another geometry transformed by m.
    void Append(const TGeometry& g, const TMatrix& m);
    int TriangleCount() const { return static_cast<int>(TriPos.size() / 3); }
    bool Empty() const { return TriPos.empty() && LinePos.empty() && PointPos.empty(); }
    // Extents of every vertex; false when there are none.
    bool GetExtents(TAffineVector& min, TAffineVector& max) const;
};

} // namespace gls
