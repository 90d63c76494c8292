#include "platform/scene/Camera.h"

#include <algorithm>
#include <cmath>

namespace gls {

TMatrix TGLCamera::ApplyPerspective(int width, int height, int dpi) {
    width = std::max(1, width);
    height = std::max(1, height);
    dpi = std::max(1, dpi);
    const double maxDim = std::max(width, height);
    const double f = std::max(1e-6f, FocalLength), s = std::max(1e-9f, SceneScale);
    const double nearP = NearPlaneBias * f * 2 * dpi / (25.4 * maxDim);
    nearPlane_ = float(nearP);
    const double farP = nearP + std::max(1e-6f, DepthOfView);
    const double wx = width / maxDim, wy = height / maxDim; // share of the larger side
    TMatrix m;
    for (auto& r : m.M)
        for (auto& v : r)
            v = 0;
    if (CameraStyle == csOrthogonal) {
        const double half = 50.0 * NearPlaneBias / (f * s);
        const double hx = half * wx, hy = half * wy;
        m.M[0][0] = float(1 / hx);
        m.M[1][1] = float(1 / hy);
        m.M[2][2] = float(-2 / (farP - nearP));
        m.M[2][3] = float(-(farP + nearP) / (farP - nearP));
        m.M[3][3] = 1;
        return m;
    }
    const double tanHalf = 25.4 * maxDim / (2.0 * dpi * f * s);
    const double hx = nearP * tanHalf * wx, hy = nearP * tanHalf * wy;
    m.M[0][0] = float(nearP / hx);
    m.M[1][1] = float(nearP / hy);
    m.M[2][2] = float(-(farP + nearP) / (farP - nearP));
    m.M[2][3] = float(-2 * farP * nearP / (farP - nearP));
    m.M[3][2] = -1;
    return m;
}

TMatrix TGLCamera::ViewMatrix() const {
    // Eye space looks down -Z with +Y up: rows are the camera's right, up and back axes.
    const TAffineVector d = AbsoluteDirection();
    const TAffineVector u0 = AbsoluteUp();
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
    const TAffineVector target = TargetPoint();
    const TAffineVector up = AbsoluteUp();
    TAffineVector offset = AbsolutePosition().Affine() - target;
    const TAffineVector right = VectorNormalize(VectorCrossProduct(AbsoluteDirection(), up));
    offset = RotateVector(offset, VectorNormalize(up), DegToRad(turnDelta));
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
