/*
 * Turns node lists into line and tube geometry, and manages particles cloned from a template
 * child. Lines and pipes pack each node into a row of floats, pass the rows through
 * SplineChannels, and read the results back by the same positions, so colour and radius follow the
 * curve along with the coordinates. A change to the packing order must be matched where the points
 * are read.
 */
#include "platform/scene/Lines.h"

#include <algorithm>
#include <cmath>

namespace gls {

namespace {

// Size is the full width, so the marker reaches half of it to each side of p. The axes are added
// without colours, which the caller must fill in; an aspect other than axes or cube adds nothing.
void NodeMarker(TGeometry& out, const TAffineVector& p, float size, TLineNodesAspect aspect) {
    const float h = size / 2;
    if (aspect == lnaAxes) {
        out.AddLine(p - TAffineVector{h, 0, 0}, p + TAffineVector{h, 0, 0});
        out.AddLine(p - TAffineVector{0, h, 0}, p + TAffineVector{0, h, 0});
        out.AddLine(p - TAffineVector{0, 0, h}, p + TAffineVector{0, 0, h});
    } else if (aspect == lnaCube) {
        const TAffineVector x{h, 0, 0}, y{0, h, 0}, z{0, 0, h};
        out.AddQuad(p - x - y + z, p + x - y + z, p + x + y + z, p - x + y + z, {0, 0, 1});
        out.AddQuad(p + x - y - z, p - x - y - z, p - x + y - z, p + x + y - z, {0, 0, -1});
        out.AddQuad(p - x + y + z, p + x + y + z, p + x + y - z, p - x + y - z, {0, 1, 0});
        out.AddQuad(p - x - y - z, p + x - y - z, p + x - y + z, p - x - y + z, {0, -1, 0});
        out.AddQuad(p + x - y + z, p + x - y - z, p + x + y - z, p + x + y + z, {1, 0, 0});
        out.AddQuad(p - x - y - z, p - x - y + z, p - x + y + z, p - x + y - z, {-1, 0, 0});
    }
}

// Any unit vector at right angles to d.
TAffineVector Perpendicular(const TAffineVector& d) {
    // Crossing d with an axis almost parallel to it would give a vector near zero. A unit d with X
    // = 0.95 is therefore crossed with Y instead of X.
    const TAffineVector a = std::fabs(d.X) < 0.9f ? TAffineVector{1, 0, 0} : TAffineVector{0, 1, 0};
    return VectorNormalize(VectorCrossProduct(d, a));
}

} // namespace

void TGLLines::BuildGeometry(TGeometry& out) const {
    out.LineWidth = LineWidth;
    out.LinePattern = LinePattern;
    std::vector<std::vector<float>> ch;
    const bool nodeColours = Options.test(loUseNodeColorForLines);
    for (const auto& n : Nodes)
        ch.push_back({n.X, n.Y, n.Z, n.Color.X, n.Color.Y, n.Color.Z, n.Color.W});
    // Channels 0 to 2 are the position and 3 to 6 the colour.
    const auto pts = SplineChannels(ch, SplineMode, Division);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const auto& a = pts[i];
        const auto& b = pts[i + 1];
        const TColorVector ca = nodeColours ? TColorVector{a[3], a[4], a[5], a[6]} : LineColor;
        const TColorVector cb = nodeColours ? TColorVector{b[3], b[4], b[5], b[6]} : LineColor;
        out.AddLine({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, ca, cb);
    }
    // Markers take the line colour; their own segments carry it per vertex like the line.
    if (NodesAspect != lnaInvisible)
        for (const auto& n : Nodes)
            NodeMarker(out, n.AsAffineVector(), NodeSize, NodesAspect);
    // Axis markers add positions only, so the colour list is padded to match. Two curve segments
    // give 4 coloured vertices; one axes marker adds 6 more, and the list grows from 4 to 10.
    out.LineColor.resize(out.LinePos.size(), LineColor);
}

void TGLPipe::BuildGeometry(TGeometry& out) const {
    std::vector<std::vector<float>> ch;
    for (const auto& n : Nodes)
        ch.push_back({n.X, n.Y, n.Z, n.RadiusFactor, n.Color.X, n.Color.Y, n.Color.Z, n.Color.W});
    const auto pts = SplineChannels(ch, SplineMode, Division);
    // A tube needs two rings; with fewer points nothing is added, not even the end disks.
    if (pts.size() < 2) return;
    const int slices = std::max(3, Slices);
    const bool colours = NodesColorMode != pncmNone;
    // Rings carried along the pipe by parallel transport, so the tube does not twist.
    std::vector<TAffineVector> c(pts.size()), t(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        c[i] = {pts[i][0], pts[i][1], pts[i][2]};
    for (size_t i = 0; i < pts.size(); ++i) {
        // The tangent runs from the previous point to the next, clamped at the ends: of three
        // points, the middle one uses c[2] - c[0] and the first c[1] - c[0].
        const auto d = c[std::min(i + 1, c.size() - 1)] - c[i > 0 ? i - 1 : 0];
        // Neighbours that coincide give no direction, so the last tangent is kept, or +Z at the
        // start.
        t[i] = VectorLength(d) > 0 ? VectorNormalize(d) : (i > 0 ? t[i - 1] : TAffineVector{0, 0, 1});
    }
    std::vector<TAffineVector> u(pts.size());
    u[0] = Perpendicular(t[0]);
    for (size_t i = 1; i < pts.size(); ++i) {
        // Removing the part of the previous u that lies along the new tangent turns the ring no
        // more than the bend requires. If almost nothing remains, u pointed along the tangent and
        // a fresh perpendicular is chosen.
        const auto proj = u[i - 1] - t[i] * VectorDotProduct(u[i - 1], t[i]);
        u[i] = VectorLength(proj) > 1e-6f ? VectorNormalize(proj) : Perpendicular(t[i]);
    }
    // u and v are unit vectors at right angles across the tube, so normal has length 1 and can be
    // scaled directly. Radius 2 with a factor of 0.5 puts the point 1 away from the centre.
    auto RingPoint = [&](size_t i, int k, TAffineVector& normal) {
        const float a = 2 * float(M_PI) * k / slices;
        const auto v = VectorCrossProduct(t[i], u[i]);
        normal = u[i] * std::cos(a) + v * std::sin(a);
        return c[i] + normal * (Radius * pts[i][3]);
    };
    auto Colour = [&](size_t i) { return TColorVector{pts[i][4], pts[i][5], pts[i][6], pts[i][7]}; };
    auto Push = [&](size_t i, int count) {
        if (colours)
            for (int k = 0; k < count; ++k)
                out.TriColor.push_back(Colour(i));
    };
    // Triangles already in out get white, so that the colours added below line up with their own
    // vertices.
    if (colours) out.TriColor.resize(out.TriPos.size(), TColorVector{1, 1, 1, 1});
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        for (int k = 0; k < slices; ++k) {
            TAffineVector n00, n01, n10, n11;
            const auto p00 = RingPoint(i, k, n00), p01 = RingPoint(i, k + 1, n01);
            const auto p10 = RingPoint(i + 1, k, n10), p11 = RingPoint(i + 1, k + 1, n11);
            if (Parts.test(ppOutside)) {
                out.AddTriangle(p00, p01, p11, n00, n01, n11);
                out.AddTriangle(p00, p11, p10, n00, n11, n10);
                if (colours) {
                    // Colours follow the vertex order above: p00 and p01 lie on ring i, p11 and
                    // p10 on ring i + 1.
                    out.TriColor.insert(out.TriColor.end(), {Colour(i), Colour(i), Colour(i + 1)});
                    out.TriColor.insert(out.TriColor.end(), {Colour(i), Colour(i + 1), Colour(i + 1)});
                }
            }
            if (Parts.test(ppInside)) {
                // The inner wall uses the same points in reverse order with negated normals, so it
                // faces the axis. With both parts set, each wall patch holds four triangles.
                out.AddTriangle(p00, p11, p01, -n00, -n11, -n01);
                out.AddTriangle(p00, p10, p11, -n00, -n10, -n11);
                if (colours) {
                    out.TriColor.insert(out.TriColor.end(), {Colour(i), Colour(i + 1), Colour(i)});
                    out.TriColor.insert(out.TriColor.end(), {Colour(i), Colour(i + 1), Colour(i + 1)});
                }
            }
        }
    // The vertex order and normal switch together: forward faces along the tangent, otherwise
    // against it. This makes both end disks look out of the tube.
    auto Disk = [&](size_t i, bool forward) {
        const TAffineVector n = forward ? t[i] : -t[i];
        for (int k = 0; k < slices; ++k) {
            TAffineVector dummy;
            const auto a = RingPoint(i, k, dummy), b = RingPoint(i, k + 1, dummy);
            if (forward)
                out.AddTriangle(c[i], a, b, n, n, n);
            else
                out.AddTriangle(c[i], b, a, n, n, n);
            Push(i, 3);
        }
    };
    if (Parts.test(ppStartDisk)) Disk(0, false);
    if (Parts.test(ppStopDisk)) Disk(pts.size() - 1, true);
}

TGLBaseSceneObject* TGLParticles::CreateParticle() {
    // Child 0 is the template that gets cloned, so without children there is nothing to create.
    if (Count() == 0) return nullptr;
    auto* p = AddChild(Children(0)->Clone());
    // Called after AddChild, so the handler receives a particle that already belongs to this
    // object.
    if (OnActivateParticle) OnActivateParticle(this, p);
    return p;
}

void TGLParticles::KillParticle(TGLBaseSceneObject* particle) {
    // Index 0 is refused to keep the template for later CreateParticle calls.
    if (IndexOfChild(particle) <= 0) return;
    // The handler must run before Remove, while the particle is still a child.
    if (OnKillParticle) OnKillParticle(this, particle);
    Remove(particle);
}

void TGLParticles::KillParticles() {
    // Works from the last child down and stops at one, leaving the template. The index passed is
    // at least 1, so KillParticle's guard does not refuse it and the count can fall.
    while (Count() > 1)
        KillParticle(Children(Count() - 1));
}

} // namespace gls
