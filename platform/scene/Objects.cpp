/*
 * Turns the parameters of the basic shapes into triangles and lines that are added to the caller's
 * TGeometry. The round shapes and the plane raise too small counts to a usable minimum, walk a
 * grid over the surface and add up to two triangles per cell. Cylinder and cone share the helpers
 * for sides and caps, so a cap's rim lies at the same angles as the side it closes. Front faces
 * wind counter-clockwise, which the renderer's face culling relies on, and triangles that would
 * shrink to a line at a tip, centre or pole are left out.
 */
#include "platform/scene/Objects.h"

#include "platform/scene/Tessellator.h"

#include <algorithm>
#include <cmath>

namespace gls {

namespace {

constexpr float kPi = static_cast<float>(M_PI);

// h holds half the edge lengths. Corners 0 to 3 form the z = -h.Z face and 4 to 7 the opposite one
// in the same order, so the edge table is two rings of four followed by the links i to i + 4.
void WireBox(TGeometry& out, const TAffineVector& h) {
    const TAffineVector c[8] = {{-h.X, -h.Y, -h.Z}, {h.X, -h.Y, -h.Z}, {h.X, h.Y, -h.Z}, {-h.X, h.Y, -h.Z},
                                {-h.X, -h.Y, h.Z},  {h.X, -h.Y, h.Z},  {h.X, h.Y, h.Z},  {-h.X, h.Y, h.Z}};
    static const int e[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& k : e)
        out.AddLine(c[k[0]], c[k[1]]);
}

// A ring of a solid of revolution about Y: radius r at height y.
TAffineVector OnRing(float r, float y, float angle) {
    // Angle 0 points along +Z and grows towards +X, which is counter-clockwise seen from +Y.
    return {r * std::sin(angle), y, r * std::cos(angle)};
}

// Sides of a frustum about Y from (rb, yb) to (rt, yt), outward normals.
void FrustumSides(TGeometry& out, float rb, float rt, float yb, float yt, int slices, int stacks) {
    slices = std::max(3, slices);
    stacks = std::max(1, stacks);
    // The height part of the normal, for a radial part of 1. With rb = 0.5, rt = 0 and a height of
    // 1 it is 0.5, and (1, 0.5) is at right angles to the side's direction (-0.5, 1). The lower
    // bound keeps the division defined for a height of 0.
    const float slope = (rb - rt) / std::max(1e-12f, yt - yb);
    for (int st = 0; st < stacks; ++st) {
        const float f0 = float(st) / stacks, f1 = float(st + 1) / stacks;
        const float y0 = yb + (yt - yb) * f0, y1 = yb + (yt - yb) * f1;
        const float r0 = rb + (rt - rb) * f0, r1 = rb + (rt - rb) * f1;
        for (int i = 0; i < slices; ++i) {
            const float a0 = 2 * kPi * i / slices, a1 = 2 * kPi * (i + 1) / slices;
            const TAffineVector n0 = VectorNormalize(TAffineVector{std::sin(a0), slope, std::cos(a0)});
            const TAffineVector n1 = VectorNormalize(TAffineVector{std::sin(a1), slope, std::cos(a1)});
            const TTexPoint t00{float(i) / slices, f0}, t10{float(i + 1) / slices, f0};
            const TTexPoint t01{float(i) / slices, f1}, t11{float(i + 1) / slices, f1};
            const auto p00 = OnRing(r0, y0, a0), p10 = OnRing(r0, y0, a1);
            const auto p01 = OnRing(r1, y1, a0), p11 = OnRing(r1, y1, a1);
            // Where a ring has radius 0 its two points coincide, and the triangle with its edge on
            // that ring is skipped. A cone of 16 slices and 4 stacks thus gets 4 * 16 * 2 - 16 =
            // 112 side triangles.
            if (r0 > 0) out.AddTriangle(p00, p10, p11, n0, n1, n1, t00, t10, t11);
            if (r1 > 0) out.AddTriangle(p00, p11, p01, n0, n1, n0, t00, t11, t01);
        }
    }
}

// A disc about Y at height y facing up (+Y) or down.
void YCap(TGeometry& out, float r, float y, int slices, bool up) {
    if (r <= 0) return;
    slices = std::max(3, slices);
    const TAffineVector n{0, up ? 1.0f : -1.0f, 0}, c{0, y, 0};
    for (int i = 0; i < slices; ++i) {
        const float a0 = 2 * kPi * i / slices, a1 = 2 * kPi * (i + 1) / slices;
        const auto p0 = OnRing(r, y, a0), p1 = OnRing(r, y, a1);
        // The cap shows a round cut-out of the picture: the centre is at (0.5, 0.5) and the rim
        // runs on a circle of radius 0.5 about it.
        const TTexPoint tc{0.5f, 0.5f}, t0{0.5f + std::sin(a0) / 2, 0.5f + std::cos(a0) / 2},
            t1{0.5f + std::sin(a1) / 2, 0.5f + std::cos(a1) / 2};
        // A disc facing down takes its rim points in the opposite order, so that it winds
        // counter-clockwise when seen from below.
        if (up)
            out.AddTriangle(c, p0, p1, n, n, n, tc, t0, t1);
        else
            out.AddTriangle(c, p1, p0, n, n, n, tc, t1, t0);
    }
}

} // namespace

void TGLDummyCube::BuildGeometry(TGeometry& out) const {
    if (VisibleAtRunTime) WireBox(out, TAffineVector{CubeSize, CubeSize, CubeSize} * 0.5f);
}

void TGLCube::BuildGeometry(TGeometry& out) const {
    const float x = CubeWidth / 2, y = CubeHeight / 2, z = CubeDepth / 2;
    struct Face {
        TCubePart part;
        TAffineVector n, a, b, c, d;
    };
    // The corners of a face run counter-clockwise seen from outside the cube, in agreement with
    // the normal beside them. Keep that order when editing, or the face is culled from the side it
    // should be seen from.
    const Face faces[6] = {
        {cpFront, {0, 0, 1}, {-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}},
        {cpBack, {0, 0, -1}, {x, -y, -z}, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}},
        {cpTop, {0, 1, 0}, {-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}},
        {cpBottom, {0, -1, 0}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}},
        {cpRight, {1, 0, 0}, {x, -y, z}, {x, -y, -z}, {x, y, -z}, {x, y, z}},
        {cpLeft, {-1, 0, 0}, {-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z}},
    };
    // The number of triangles already in out, so that the flip below starts at this cube's own
    // faces.
    const size_t first = out.TriPos.size() / 3;
    for (const auto& f : faces)
        if (Parts.test(f.part)) out.AddQuad(f.a, f.b, f.c, f.d, f.n);
    if (NormalDirection == ndInside) out.FlipTriangles(first);
}

void TGLCylinder::BuildGeometry(TGeometry& out) const {
    float yb = -Height / 2, yt = Height / 2;
    // The alignment names the end that sits at the origin. For a Height of 2 the body spans -1 to
    // 1 when centred, -2 to 0 with caTop and 0 to 2 with caBottom.
    if (Alignment == caTop) yb = -Height, yt = 0;
    if (Alignment == caBottom) yb = 0, yt = Height;
    if (Parts.test(cySides)) FrustumSides(out, BottomRadius, TopRadius, yb, yt, Slices, Stacks);
    if (Parts.test(cyBottom)) YCap(out, BottomRadius, yb, Slices, false);
    if (Parts.test(cyTop)) YCap(out, TopRadius, yt, Slices, true);
}

void TGLCone::BuildGeometry(TGeometry& out) const {
    // A cone is a frustum with a top radius of 0, so it needs no top cap.
    if (Parts.test(coSides)) FrustumSides(out, BottomRadius, 0, -Height / 2, Height / 2, Slices, Stacks);
    if (Parts.test(coBottom)) YCap(out, BottomRadius, -Height / 2, Slices, false);
}

void TGLDisk::BuildGeometry(TGeometry& out) const {
    const int slices = std::max(3, Slices), loops = std::max(1, Loops);
    const float a0 = DegToRad(StartAngle), sweep = DegToRad(SweepAngle);
    const TAffineVector n{0, 0, 1};
    for (int l = 0; l < loops; ++l) {
        // The loops are rings of equal width: radii 0 to 0.5 in 2 loops give the rings 0 to 0.25
        // and 0.25 to 0.5.
        const float r0 = InnerRadius + (OuterRadius - InnerRadius) * l / loops;
        const float r1 = InnerRadius + (OuterRadius - InnerRadius) * (l + 1) / loops;
        for (int i = 0; i < slices; ++i) {
            const float b0 = a0 + sweep * i / slices, b1 = a0 + sweep * (i + 1) / slices;
            auto P = [](float r, float a) { return TAffineVector{r * std::cos(a), r * std::sin(a), 0}; };
            auto T = [this](const TAffineVector& p) {
                // The picture is laid flat over the whole outer circle, so an inner hole or a
                // partial sweep cuts it out and does not squeeze it. The 1 avoids dividing by a
                // zero radius.
                const float d = OuterRadius > 0 ? 2 * OuterRadius : 1;
                return TTexPoint{0.5f + p.X / d, 0.5f + p.Y / d};
            };
            const auto p00 = P(r0, b0), p01 = P(r0, b1), p10 = P(r1, b0), p11 = P(r1, b1);
            // At radius 0, p00 and p01 are the same point, and one triangle fills the cell.
            if (r0 > 0) out.AddTriangle(p00, p11, p01, n, n, n, T(p00), T(p11), T(p01));
            out.AddTriangle(p00, p10, p11, n, n, n, T(p00), T(p10), T(p11));
        }
    }
}

void TGLSphere::BuildGeometry(TGeometry& out) const {
    const int slices = std::max(3, Slices), stacks = std::max(2, Stacks);
    const float lat0 = DegToRad(std::clamp(Bottom, -90.0f, 90.0f));
    const float lat1 = DegToRad(std::clamp(Top, -90.0f, 90.0f));
    const float lon0 = DegToRad(Start), lon1 = DegToRad(Stop);
    // A unit vector at the given latitude and longitude. It serves as the normal and, times
    // Radius, as the position.
    auto N = [](float lat, float lon) {
        return TAffineVector{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
    };
    for (int s = 0; s < stacks; ++s) {
        const float la = lat0 + (lat1 - lat0) * s / stacks, lb = lat0 + (lat1 - lat0) * (s + 1) / stacks;
        for (int i = 0; i < slices; ++i) {
            const float oa = lon0 + (lon1 - lon0) * i / slices, ob = lon0 + (lon1 - lon0) * (i + 1) / slices;
            const auto n00 = N(la, oa), n10 = N(la, ob), n01 = N(lb, oa), n11 = N(lb, ob);
            // S and T run from 0 to 1 over the part that is drawn, so a partial sphere still shows
            // the whole picture.
            const TTexPoint t00{float(i) / slices, float(s) / stacks},
                t10{float(i + 1) / slices, float(s) / stacks};
            const TTexPoint t01{float(i) / slices, float(s + 1) / stacks},
                t11{float(i + 1) / slices, float(s + 1) / stacks};
            // At a pole the cosine is 0 but for rounding, the cell's edge there has no length, and
            // its triangle is dropped. A full sphere of 16 slices and 16 stacks has 512 - 32 = 480
            // triangles.
            if (std::cos(la) > 1e-6f)
                out.AddTriangle(n00 * Radius, n10 * Radius, n11 * Radius, n00, n10, n11, t00, t10, t11);
            if (std::cos(lb) > 1e-6f)
                out.AddTriangle(n00 * Radius, n11 * Radius, n01 * Radius, n00, n11, n01, t00, t11, t01);
        }
    }
}

void TGLDome::BuildGeometry(TGeometry& out) const {
    // Bottom = 0 from the constructor is what limits the sphere to its upper half; the 16 default
    // stacks then cover 90 degrees, 5.625 each.
    TGLSphere::BuildGeometry(out);
    out.FlipTriangles(); // seen from inside
}

void TGLPlane::BuildGeometry(TGeometry& out) const {
    const int xt = std::max(1, XTiles), yt = std::max(1, YTiles);
    const TAffineVector n{0, 0, 1};
    for (int j = 0; j < yt; ++j)
        for (int i = 0; i < xt; ++i) {
            const float x0 = -Width / 2 + Width * i / xt, x1 = -Width / 2 + Width * (i + 1) / xt;
            const float y0 = -Height / 2 + Height * j / yt, y1 = -Height / 2 + Height * (j + 1) / yt;
            // Each tile gets the same texture range, which is what repeats the picture. With Width
            // 4 and 2 XTiles, the quads -2 to 0 and 0 to 2 both run from XOffset to XOffset +
            // XScope.
            const TTexPoint t0{XOffset, YOffset}, t1{XOffset + XScope, YOffset + YScope};
            out.AddQuad({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, n, {t0.S, t0.T}, {t1.S, t0.T},
                        {t1.S, t1.T}, {t0.S, t1.T});
        }
}

void TGLPolygon::BuildGeometry(TGeometry& out) const {
    if (Nodes.Count() < 3) return;
    TPolygonList tris;
    const std::vector<TAffineVector> outline =
        SplinePoints(std::vector<TAffineVector>(Nodes.begin(), Nodes.end()), SplineMode, Division);
    TPointLoop loop(outline.begin(), outline.end());
    // The non-zero rule fills a clockwise loop just like a counter-clockwise one. A failed or
    // empty tessellation draws nothing.
    if (!Tessellate({loop}, wrNonZero, false, {0, 0, 1}, tris) || tris.empty()) return;
    const auto& t = tris.front();
    const TAffineVector up{0, 0, 1};
    // The tessellator's result is a plain run of points, three to a triangle.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const TAffineVector n = CalcPlaneNormal(t[i], t[i + 1], t[i + 2]);
        // The top faces +Z whatever order the nodes were given in.
        const bool flip = VectorDotProduct(n, up) < 0;
        const auto& a = t[i];
        const auto& b = flip ? t[i + 2] : t[i + 1];
        const auto& c = flip ? t[i + 1] : t[i + 2];
        if (Parts.test(ppTop)) out.AddTriangle(a, b, c, up, up, up);
        if (Parts.test(ppBottom)) out.AddTriangle(a, c, b, -up, -up, -up);
    }
}

int TSamplingScale::StepCount() const {
    if (Step <= 0 || Max < Min) return 0;
    // Counts sample points, both ends included: -1 to 1 by 0.1 gives 20 steps and 21 points. The
    // small addition keeps a quotient such as 19.99999 from losing the last point. A Max between
    // two steps is not reached: 0 to 1 by 0.3 stops at 0.9.
    return static_cast<int>(std::floor((Max - Min) / Step + 1e-4f)) + 1;
}

void TGLHeightField::BuildGeometry(TGeometry& out) const {
    const int nx = XSamplingScale.StepCount(), ny = YSamplingScale.StepCount();
    // A surface needs two points each way; a grid of more than four million points is not drawn.
    if (nx < 2 || ny < 2 || nx * ny > 4'000'000) return;
    // The heights are gathered first, row by row, so that a point shared by several cells is asked
    // for once.
    std::vector<TAffineVector> p(size_t(nx) * ny);
    std::vector<TColorVector> col(p.size(), TColorVector{1, 1, 1, 1});
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const float x = XSamplingScale.Min + i * XSamplingScale.Step;
            const float y = YSamplingScale.Min + j * YSamplingScale.Step;
            float z = 0;
            // Without a handler the field is flat at z = 0 and white.
            if (OnGetHeight) OnGetHeight(x, y, z, col[size_t(j) * nx + i]);
            p[size_t(j) * nx + i] = {x, y, z};
        }
    const bool colours = ColorMode;
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const size_t a = size_t(j) * nx + i, b = a + 1, c = a + nx + 1, d = a + nx;
            out.AddFlatTriangle(p[a], p[b], p[c]);
            out.AddFlatTriangle(p[a], p[c], p[d]);
            // Six colours per cell, in the order of the two triangles' corners. The renderer takes
            // the colours only when there are as many as triangle points.
            if (colours)
                out.TriColor.insert(out.TriColor.end(), {col[a], col[b], col[c], col[a], col[c], col[d]});
        }
}

} // namespace gls
