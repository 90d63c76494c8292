/*
 * Collects vertices in parallel arrays, where one index means the same vertex in every triangle
 * array. Flat triangles and quads both go through AddTriangle, which keeps positions, normals,
 * texture points and edge flags in step. It does not touch TriColor, so code that colours vertices
 * must add three colours per triangle itself.
 */
#include "platform/scene/Geometry.h"

#include <algorithm>

namespace gls {

void TGeometry::AddTriangle(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c,
                            const TAffineVector& na, const TAffineVector& nb, const TAffineVector& nc,
                            TTexPoint ta, TTexPoint tb, TTexPoint tc) {
    TriPos.insert(TriPos.end(), {a, b, c});
    TriNormal.insert(TriNormal.end(), {na, nb, nc});
    TriTex.insert(TriTex.end(), {ta, tb, tc});
    TriEdge.insert(TriEdge.end(), {1, 1, 1});
}

void TGeometry::AddFlatTriangle(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c) {
    const TAffineVector n = CalcPlaneNormal(a, b, c);
    AddTriangle(a, b, c, n, n, n);
}

void TGeometry::AddQuad(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c,
                        const TAffineVector& d, const TAffineVector& n, TTexPoint ta, TTexPoint tb,
                        TTexPoint tc, TTexPoint td) {
    AddTriangle(a, b, c, n, n, n, ta, tb, tc);
    AddTriangle(a, c, d, n, n, n, ta, tc, td);
    // The shared diagonal a-c is no outline edge.
    const size_t e = TriEdge.size();
    // The quad's six flags sit at e - 6 to e - 1, and each flag stands for the edge leaving its
    // vertex. Vertex c of the first triangle is therefore e - 4, and a of the second is e - 3.
    TriEdge[e - 4] = 0; // c -> a of the first
    TriEdge[e - 3] = 0; // a -> c of the second
}

void TGeometry::AddLine(const TAffineVector& a, const TAffineVector& b) {
    LinePos.insert(LinePos.end(), {a, b});
}

void TGeometry::AddLine(const TAffineVector& a, const TAffineVector& b, const TColorVector& ca,
                        const TColorVector& cb) {
    // Colours are matched to LinePos by index, so every earlier segment must already have its two
    // colours when this overload is used.
    AddLine(a, b);
    LineColor.insert(LineColor.end(), {ca, cb});
}

void TGeometry::FlipTriangles(size_t from) {
    // from counts triangles, not vertices: from = 2 starts at vertex 6. Vertex 0 of each triangle
    // stays in place while the other two change places.
    for (size_t i = from * 3; i + 2 < TriPos.size(); i += 3) {
        std::swap(TriPos[i + 1], TriPos[i + 2]);
        std::swap(TriNormal[i + 1], TriNormal[i + 2]);
        std::swap(TriTex[i + 1], TriTex[i + 2]);
        // A TriColor that is not empty must hold one colour per vertex here.
        if (!TriColor.empty()) std::swap(TriColor[i + 1], TriColor[i + 2]);
        // Edges 0-1, 1-2, 2-0 become 0-2, 2-1, 1-0.
        if (TriEdge.size() == TriPos.size()) std::swap(TriEdge[i], TriEdge[i + 2]);
        for (int k = 0; k < 3; ++k)
            TriNormal[i + k] = -TriNormal[i + k];
    }
}

// Only vertex data is merged; line width, dash pattern and point size stay those of the receiving
// geometry.
void TGeometry::Append(const TGeometry& g, const TMatrix& m) {
    const bool colours = !g.TriColor.empty() || !TriColor.empty();
    // Once either side has colours, all triangles need them. Earlier uncoloured vertices are
    // filled with white first, so the colours pushed below land at the right index: 6 plain
    // vertices get 6 whites before the first new one.
    if (colours && TriColor.size() < TriPos.size()) TriColor.resize(TriPos.size(), TColorVector{1, 1, 1, 1});
    for (size_t i = 0; i < g.TriPos.size(); ++i) {
        TriPos.push_back(PointTransform(g.TriPos[i], m));
        // Renormalised because a scaling m would change the normal's length.
        TriNormal.push_back(VectorNormalize(DirectionTransform(g.TriNormal[i], m)));
        TriTex.push_back(g.TriTex[i]);
        if (colours) TriColor.push_back(g.TriColor.empty() ? TColorVector{1, 1, 1, 1} : g.TriColor[i]);
        TriEdge.push_back(i < g.TriEdge.size() ? g.TriEdge[i] : 1);
    }
    for (const auto& p : g.LinePos)
        LinePos.push_back(PointTransform(p, m));
    LineColor.insert(LineColor.end(), g.LineColor.begin(), g.LineColor.end());
    for (const auto& p : g.PointPos)
        PointPos.push_back(PointTransform(p, m));
    PointColor.insert(PointColor.end(), g.PointColor.begin(), g.PointColor.end());
}

bool TGeometry::GetExtents(TAffineVector& min, TAffineVector& max) const {
    bool any = false;
    for (const auto* list : {&TriPos, &LinePos, &PointPos})
        for (const auto& v : *list) {
            // The first vertex seeds both corners, so the caller's old values never widen the box.
            // With no vertices, min and max are left untouched.
            if (!any) min = max = v;
            any = true;
            for (int i = 0; i < 3; ++i) {
                min[i] = std::min(min[i], v[i]);
                max[i] = std::max(max[i], v[i]);
            }
        }
    return any;
}

} // namespace gls
