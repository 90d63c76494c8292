/*
 * Turns the lens settings into a view volume, a projection matrix and conversions between pixels
 * and absolute points. FrustumFor is the common base of ApplyPerspective, ScreenRay and
 * WorldToScreen, so drawing and picking agree when given the same width, height and dpi.
 * ViewMatrix links world and eye space for the two pixel conversions. The orbit and distance
 * methods work from TargetPoint and move the camera object itself.
 */
#include "platform/scene/Camera.h"

#include <algorithm>
#include <cmath>

namespace gls {

TGLCamera::Frustum TGLCamera::FrustumFor(int width, int height, int dpi) const {
    // The lower limits keep an empty viewer or a zero lens setting from causing a division by
    // zero.
    width = std::max(1, width);
    height = std::max(1, height);
    dpi = std::max(1, dpi);
    const double maxDim = std::max(width, height);
    const double f = std::max(1e-6f, FocalLength), s = std::max(1e-9f, SceneScale);
    Frustum fr;
    fr.nearP = NearPlaneBias * f * 2 * dpi / (25.4 * maxDim);
    fr.farP = fr.nearP + std::max(1e-6f, DepthOfView);
    fr.ortho = CameraStyle == csOrthogonal;
    const double wx = width / maxDim, wy = height / maxDim; // share of the larger side
    // In perspective this reduces to NearPlaneBias / s. With the default lens, 960 x 480 pixels
    // and 96 dpi, nearP is about 0.394, half is 1, hx 1 and hy 0.5; the orthogonal formula also
    // gives 1 at focal length 50.
    const double half =
        fr.ortho ? 50.0 * NearPlaneBias / (f * s) : fr.nearP * 25.4 * maxDim / (2.0 * dpi * f * s);
    fr.hx = half * wx;
    fr.hy = half * wy;
    return fr;
}

TMatrix TGLCamera::ApplyPerspective(int width, int height, int dpi) {
    const Frustum fr = FrustumFor(width, height, dpi);
    nearPlane_ = float(fr.nearP);
    const double n = fr.nearP, f = fr.farP;
    TMatrix m;
    for (auto& r : m.M)
        for (auto& v : r)
            v = 0;
    m.M[0][0] = float((fr.ortho ? 1 : n) / fr.hx);
    m.M[1][1] = float((fr.ortho ? 1 : n) / fr.hy);
    if (fr.ortho) {
        m.M[2][2] = float(-2 / (f - n));
        m.M[2][3] = float(-(f + n) / (f - n));
        m.M[3][3] = 1;
    } else {
        // After division by w, which the last row sets to -Z, eye depth -n becomes -1 and -f
        // becomes 1.
        m.M[2][2] = float(-(f + n) / (f - n));
        m.M[2][3] = float(-2 * f * n / (f - n));
        m.M[3][2] = -1;
    }
    return m;
}

void TGLCamera::ScreenRay(int width, int height, int dpi, float x, float y, TAffineVector& origin,
                          TAffineVector& direction) const {
    const Frustum fr = FrustumFor(width, height, dpi);
    // Pixel rows count downwards but eye Y points up: in an 800 x 600 viewer, (400, 0) gives nx 0
    // and ny 1.
    const double nx = 2.0 * x / std::max(1, width) - 1, ny = 1 - 2.0 * y / std::max(1, height);
    TAffineVector o, d;
    if (fr.ortho) {
        o = {float(nx * fr.hx), float(ny * fr.hy), float(-fr.nearP)};
        d = {0, 0, -1};
    } else {
        d = VectorNormalize(TAffineVector{float(nx * fr.hx), float(ny * fr.hy), float(-fr.nearP)});
        // Stretches the unit direction until its Z is -nearP, which puts the origin on the near
        // plane.
        o = d * float(fr.nearP / -d.Z);
    }
    const TMatrix inv = InvertMatrix(ViewMatrix());
    origin = PointTransform(o, inv);
    direction = VectorNormalize(DirectionTransform(d, inv));
}

bool TGLCamera::WorldToScreen(int width, int height, int dpi, const TAffineVector& p, float& x,
                              float& y) const {
    const Frustum fr = FrustumFor(width, height, dpi);
    const TAffineVector e = PointTransform(p, ViewMatrix());
    // At or behind the eye the division by -Z would fail or mirror the point. Points outside the
    // viewer still return true, with co-ordinates beyond its edges.
    if (!fr.ortho && e.Z >= 0) return false;
    const double nx = fr.ortho ? e.X / fr.hx : e.X * fr.nearP / (-e.Z * fr.hx);
    const double ny = fr.ortho ? e.Y / fr.hy : e.Y * fr.nearP / (-e.Z * fr.hy);
    x = float((nx + 1) / 2 * width);
    y = float((1 - ny) / 2 * height);
    return true;
}

bool RayPlaneIntersect(const TAffineVector& origin, const TAffineVector& direction,
                       const TAffineVector& planePoint, const TAffineVector& planeNormal,
                       TAffineVector& hit) {
    // The normal's length cancels out in t, which counts in lengths of direction; t = 0 is still a
    // hit. On false, hit is left untouched.
    const float d = VectorDotProduct(direction, planeNormal);
    if (std::fabs(d) < 1e-12f) return false;
    const float t = VectorDotProduct(planePoint - origin, planeNormal) / d;
    if (t < 0) return false;
    hit = origin + direction * t;
    return true;
}

TMatrix TGLCamera::ViewMatrix() const {
    // Eye space looks down -Z with +Y up: rows are the camera's right, up and back axes.
    const TAffineVector d = AbsoluteDirection();
    const TAffineVector u0 = AbsoluteUp();
    // Up must not be parallel to the direction, or this product is zero. Rebuilding u from r and d
    // makes the axes perpendicular even when AbsoluteUp leans.
    const TAffineVector r = VectorNormalize(VectorCrossProduct(d, u0));
    const TAffineVector u = VectorCrossProduct(r, d);
    const TAffineVector p = AbsolutePosition().Affine();
    TMatrix m;
    const TAffineVector rows[3] = {r, u, -d};
    for (int i = 0; i < 3; ++i) {
        m.M[i][0] = rows[i].X;
        m.M[i][1] = rows[i].Y;
        m.M[i][2] = rows[i].Z;
        m.M[i][3] = -VectorDotProduct(rows[i], p);
    }
    return m;
}

TAffineVector TGLCamera::TargetPoint() const {
    if (TargetObject) return TargetObject->AbsolutePosition().Affine();
    return AbsolutePosition().Affine() + AbsoluteDirection() * (DepthOfView / 2);
}

float TGLCamera::DistanceToTarget() const {
    return VectorDistance(AbsolutePosition().Affine(), TargetPoint());
}

void TGLCamera::MoveAroundTarget(float pitchDelta, float turnDelta) {
    // Taken before the move, since without TargetObject the target is measured from the camera's
    // own position.
    const TAffineVector target = TargetPoint();
    const TAffineVector up = AbsoluteUp();
    TAffineVector offset = AbsolutePosition().Affine() - target;
    const TAffineVector right = VectorNormalize(VectorCrossProduct(AbsoluteDirection(), up));
    offset = RotateVector(offset, VectorNormalize(up), DegToRad(turnDelta));
    // The right axis turns along, so the pitch acts about the camera's new sideways axis. Up gets
    // the same pitch, which lets the orbit pass over the top of the target without a flip.
    const TAffineVector right2 = RotateVector(right, VectorNormalize(up), DegToRad(turnDelta));
    offset = RotateVector(offset, right2, DegToRad(-pitchDelta));
    const TAffineVector newUp = RotateVector(up, right2, DegToRad(-pitchDelta));
    SetAbsolutePosition(target + offset);
    PointTo(target, newUp);
}

void TGLCamera::AdjustDistanceToTarget(float factor) {
    const TAffineVector target = TargetPoint();
    SetAbsolutePosition(target + (AbsolutePosition().Affine() - target) * factor);
}

} // namespace gls
