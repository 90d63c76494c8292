/*
 * Builds triangles for flat polygons with holes, for extrusions of them, and for solids turned
 * about the Y axis. Contours are tessellated in two ways: into a cached outline, from which an
 * extrusion raises its walls, and into triangles, which fill the caps. Geometry is appended to
 * what the caller passes in, so steps that flip or erase triangles first note where their own
 * begin.
 */
#include "platform/scene/MultiPolygon.h"

#include <algorithm>
#include <cmath>

namespace gls {

// Reversing the later contours makes them holes when they are drawn in the same direction as a
// counter-clockwise first one: a point inside both has winding 1 - 1 = 0, which the positive rule
// leaves out.
TPolygonList TGLMultiPolygonBase::TessellatorInput() const {
    TPolygonList in;
    for (size_t i = 0; i < Contours.size(); ++i) {
        TPointLoop loop(Contours[i].Nodes.begin(), Contours[i].Nodes.end());
        if (i > 0) std::reverse(loop.begin(), loop.end());
        in.push_back(std::move(loop));
    }
    return in;
}

const TPolygonList& TGLMultiPolygonBase::GetOutline() const {
    // Contours can be edited directly, so the cache is checked against a copy of the contours it
    // was made from. A failed tessellation is cached as well: the outline stays empty and the
    // error stands until the contours change.
    if (outlineValid_ && outlineOf_ == Contours) return outline_;
    outlineError_.clear();
    outlineValid_ = false;
    RetrieveOutline(outline_);
    outlineOf_ = Contours;
    outlineValid_ = true;
    return outline_;
}

// The given outline holds only while Contours stay as they are now; after an edit GetOutline
// computes its own.
void TGLMultiPolygonBase::SetOutline(TPolygonList Outline) const {
    outline_ = std::move(Outline);
    outlineOf_ = Contours;
    outlineError_.clear();
    outlineValid_ = true;
}

void TGLMultiPolygonBase::RetrieveOutline(TPolygonList& P) const {
    if (!Tessellate(TessellatorInput(), wrPositive, true, {0, 0, 1}, P, &outlineError_)) P.clear();
}

TPolygonList TGLMultiPolygonBase::GetTriangles() const {
    TPolygonList tris;
    Tessellate(TessellatorInput(), wrPositive, false, {0, 0, 1}, tris);
    return tris;
}

namespace {

void AddCap(TGeometry& out, const TPolygonList& tris, float z, float scale, bool up) {
    if (tris.empty() || scale == 0) return;
    const TAffineVector n{0, 0, up ? 1.0f : -1.0f};
    // The first list holds all triangles, three points for each.
    const auto& t = tris.front();
    auto P = [&](const TAffineVector& p) { return TAffineVector{p.X * scale, p.Y * scale, z}; };
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        auto a = P(t[i]), b = P(t[i + 1]), c = P(t[i + 2]);
        // Corner order is settled here, so the downward cap need only swap b and c for its winding
        // to match its normal.
        if (SignedAreaXY({a, b, c}) < 0) std::swap(b, c); // counter-clockwise about +Z from here on
        if (up)
            out.AddTriangle(a, b, c, n, n, n, {a.X, a.Y}, {b.X, b.Y}, {c.X, c.Y});
        else
            out.AddTriangle(a, c, b, n, n, n, {a.X, a.Y}, {c.X, c.Y}, {b.X, b.Y});
    }
}

} // namespace

void TGLMultiPolygon::BuildGeometry(TGeometry& out) const {
    const auto tris = GetTriangles();
    if (Parts.test(mppTop)) AddCap(out, tris, 0, 1, true);
    if (Parts.test(mppBottom)) AddCap(out, tris, 0, 1, false);
}

void TGLExtrusionSolid::BuildGeometry(TGeometry& out) const {
    BuildExtrusion(out, nullptr);
}

void TGLExtrusionSolid::BuildExtrusion(TGeometry& out, const std::vector<float>* scales) const {
    if (Contours.empty()) return;
    const int stacks = std::max(1, Stacks);
    // Ring i takes scale i, so tapering every ring needs Stacks + 1 entries; rings without one
    // keep scale 1.
    auto S = [&](int i) { return scales && i < int(scales->size()) ? (*scales)[i] : 1.0f; };
    const bool flip = Height < 0; // a negative height turns every face over
    const size_t first = out.TriPos.size() / 3;
    // Unit normals are compared by dot product against this cosine: a limit of 30 degrees gives
    // about 0.866, so normals 20 degrees apart (0.940) are blended.
    const float cosSmooth = std::cos(DegToRad(MinSmoothAngle));
    for (const auto& loop : GetOutline()) {
        const size_t n = loop.size();
        if (n < 2) continue;
        // Outward normal of edge k (from point k to k+1): exterior loops run counter-clockwise and holes
        // clockwise, so the material is always on the left.
        std::vector<TAffineVector> en(n);
        for (size_t k = 0; k < n; ++k) {
            const auto e = loop[(k + 1) % n] - loop[k];
            // On a counter-clockwise square the bottom edge (1, 0) gives (0, -1), pointing away
            // from the material.
            en[k] = VectorNormalize(TAffineVector{e.Y, -e.X, 0});
        }
        auto PointNormal = [&](size_t k, size_t edge) {
            if (!SmoothNormals) return en[edge];
            const size_t other = edge == k ? (k + n - 1) % n : (k + 1) % n;
            if (VectorDotProduct(en[edge], en[other]) >= cosSmooth)
                return VectorNormalize(en[edge] + en[other]);
            return en[edge];
        };
        for (int s = 0; s < stacks; ++s) {
            const float z0 = Height * s / stacks, z1 = Height * (s + 1) / stacks;
            const float s0 = S(s), s1 = S(s + 1);
            for (size_t k = 0; k < n; ++k) {
                const auto& p = loop[k];
                const auto& q = loop[(k + 1) % n];
                const TAffineVector a{p.X * s0, p.Y * s0, z0}, b{q.X * s0, q.Y * s0, z0};
                const TAffineVector c{q.X * s1, q.Y * s1, z1}, d{p.X * s1, p.Y * s1, z1};
                // The taper tilts the sides: the normal of the actual face, smoothed along the loop.
                TAffineVector na = PointNormal(k, k), nb = PointNormal((k + 1) % n, k);
                const TAffineVector face = CalcPlaneNormal(a, b, c);
                if (VectorLength(face) > 0 && s0 != s1) {
                    // Keeps the horizontal direction and takes over the face's slope at unit
                    // length: a face.Z of 0.6 leaves 0.8 for the horizontal part.
                    na = VectorNormalize(TAffineVector{na.X, na.Y, 0} * std::sqrt(1 - face.Z * face.Z) +
                                         TAffineVector{0, 0, face.Z});
                    nb = VectorNormalize(TAffineVector{nb.X, nb.Y, 0} * std::sqrt(1 - face.Z * face.Z) +
                                         TAffineVector{0, 0, face.Z});
                }
                const float len = float(n);
                // s runs with the rings (ring i at i / Stacks), t along the outline.
                const TTexPoint ta{float(s) / stacks, k / len}, tb{float(s) / stacks, (k + 1) / len};
                const TTexPoint tc{float(s + 1) / stacks, (k + 1) / len}, td{float(s + 1) / stacks, k / len};
                if (Parts.test(espOutside)) {
                    out.AddTriangle(a, b, c, na, nb, nb, ta, tb, tc);
                    out.AddTriangle(a, c, d, na, nb, na, ta, tc, td);
                }
                // The same quad with reversed corner order and negated normals; both sides may be
                // present at once.
                if (Parts.test(espInside)) {
                    out.AddTriangle(a, c, b, -na, -nb, -nb, ta, tc, tb);
                    out.AddTriangle(a, d, c, -na, -na, -nb, ta, td, tc);
                }
            }
        }
    }
    const auto tris =
        (Parts.test(espStartPolygon) || Parts.test(espStopPolygon)) ? GetTriangles() : TPolygonList{};
    // The caps use the scales of the first and last rings, so their rims meet the walls.
    if (Parts.test(espStartPolygon)) AddCap(out, tris, 0, S(0), false);
    if (Parts.test(espStopPolygon)) AddCap(out, tris, Height, S(stacks), true);
    if (flip) out.FlipTriangles(first);
}

void TGLRevolutionSolid::BuildGeometry(TGeometry& out) const {
    const auto profile =
        SplinePoints(std::vector<TAffineVector>(Nodes.begin(), Nodes.end()), SplineMode, Division);
    if (profile.size() < 2) return;
    const int slices = std::max(1, Slices);
    const float a0 = DegToRad(StartAngle), a1 = DegToRad(StopAngle);
    // The rise is counted from the start angle: with YOffsetPerTurn = 2 the profile stands 1
    // higher after half a turn.
    const float risePerRad = YOffsetPerTurn / (2 * float(M_PI));
    auto P = [&](const TAffineVector& p, float a) {
        return TAffineVector{p.X * std::sin(a), p.Y + (a - a0) * risePerRad, p.X * std::cos(a)};
    };
    const size_t first = out.TriPos.size() / 3;
    for (int i = 0; i < slices; ++i) {
        // b1 uses the formula of the next slice's b0, so neighbouring slices share their edge.
        const float b0 = a0 + (a1 - a0) * i / slices, b1 = a0 + (a1 - a0) * (i + 1) / slices;
        // Each quad becomes two triangles. Where the profile touches the axis and nothing rises,
        // two corners coincide; the triangle without area is left out, as it has no normal.
        for (size_t k = 0; k + 1 < profile.size(); ++k) {
            const auto p00 = P(profile[k], b0), p01 = P(profile[k + 1], b0);
            const auto p10 = P(profile[k], b1), p11 = P(profile[k + 1], b1);
            const TTexPoint t00{float(i) / slices, float(k) / profile.size()},
                t11{float(i + 1) / slices, float(k + 1) / profile.size()};
            // A profile running upwards at positive radius faces outwards with this order.
            if (VectorLength(VectorCrossProduct(p10 - p00, p11 - p00)) > 0) {
                const auto n = CalcPlaneNormal(p00, p10, p11);
                out.AddTriangle(p00, p10, p11, n, n, n, t00, {t11.S, t00.T}, t11);
            }
            if (VectorLength(VectorCrossProduct(p11 - p00, p01 - p00)) > 0) {
                const auto n = CalcPlaneNormal(p00, p11, p01);
                out.AddTriangle(p00, p11, p01, n, n, n, t00, t11, {t00.S, t11.T});
            }
        }
    }
    // Taken before the inside is appended, so that the erase below removes only the outside
    // triangles.
    const size_t outsideEnd = out.TriPos.size() / 3;
    if (Parts.test(rspInside)) {
        // The inside is a flipped copy of the outside, which is why the outside is built even when
        // it is not wanted. The four arrays hold one entry per corner, hence the factor 3, and
        // must be cut alike to stay in step.
        TGeometry inside;
        inside.TriPos.assign(out.TriPos.begin() + first * 3, out.TriPos.end());
        inside.TriNormal.assign(out.TriNormal.begin() + first * 3, out.TriNormal.end());
        inside.TriTex.assign(out.TriTex.begin() + first * 3, out.TriTex.end());
        inside.TriEdge.assign(out.TriEdge.begin() + first * 3, out.TriEdge.end());
        inside.FlipTriangles();
        out.Append(inside, TMatrix{});
    }
    if (!Parts.test(rspOutside)) {
        out.TriPos.erase(out.TriPos.begin() + first * 3, out.TriPos.begin() + outsideEnd * 3);
        out.TriNormal.erase(out.TriNormal.begin() + first * 3, out.TriNormal.begin() + outsideEnd * 3);
        out.TriTex.erase(out.TriTex.begin() + first * 3, out.TriTex.begin() + outsideEnd * 3);
        out.TriEdge.erase(out.TriEdge.begin() + first * 3, out.TriEdge.begin() + outsideEnd * 3);
    }
}

} // namespace gls
