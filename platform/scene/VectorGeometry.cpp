/*
 * Builds, combines, inverts and applies 4x4 matrices that act on column vectors. Points and
 * directions are widened to four components, passed through VectorTransform and cut back to three,
 * so W alone decides whether the translation counts. RotateVector chains the rotation builder with
 * the direction transform.
 */
#include "platform/scene/VectorGeometry.h"

namespace gls {

TMatrix MatrixMultiply(const TMatrix& a, const TMatrix& b) {
    TMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.M[i][k] * b.M[k][j];
            r.M[i][j] = s;
        }
    return r;
}

TVector VectorTransform(const TVector& v, const TMatrix& m) {
    TVector r;
    for (int i = 0; i < 4; ++i)
        r[i] = m.M[i][0] * v.X + m.M[i][1] * v.Y + m.M[i][2] * v.Z + m.M[i][3] * v.W;
    return r;
}

// The resulting W is dropped without a divide, so this suits affine matrices and not perspective
// ones.
TAffineVector PointTransform(const TAffineVector& p, const TMatrix& m) {
    return VectorTransform(PointMake(p), m).Affine();
}

// W is 0 here, so column 3 contributes nothing and the direction is turned and scaled but not
// moved.
TAffineVector DirectionTransform(const TAffineVector& d, const TMatrix& m) {
    return VectorTransform(VectorMake(d), m).Affine();
}

TMatrix InvertMatrix(const TMatrix& m) {
    // The upper 3x3 by its adjugate, then the translation.
    const auto& a = m.M;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // Tests for an exact zero, so a tiny but finite determinant is still inverted. A caller cannot
    // tell the identity returned here from a real inverse.
    if (det == 0 || !std::isfinite(det)) return TMatrix{};
    const float inv = 1.0f / det;
    TMatrix r;
    r.M[0][0] = c00 * inv;
    r.M[1][0] = c01 * inv;
    r.M[2][0] = c02 * inv;
    r.M[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
    r.M[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.M[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
    r.M[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.M[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
    r.M[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    // Undoing p -> A * p + t needs -inverse(A) * t, so the 3x3 part must be finished first. For a
    // scale of 2 and an X translation of 6 this gives 0.5 and -3. The bottom row of m is not read
    // and stays 0, 0, 0, 1 in the result.
    for (int i = 0; i < 3; ++i)
        r.M[i][3] = -(r.M[i][0] * a[0][3] + r.M[i][1] * a[1][3] + r.M[i][2] * a[2][3]);
    return r;
}

TMatrix CreateTranslationMatrix(const TAffineVector& t) {
    TMatrix r;
    r.M[0][3] = t.X;
    r.M[1][3] = t.Y;
    r.M[2][3] = t.Z;
    return r;
}

TMatrix CreateScaleMatrix(const TAffineVector& s) {
    TMatrix r;
    r.M[0][0] = s.X;
    r.M[1][1] = s.Y;
    r.M[2][2] = s.Z;
    return r;
}

// The axis is not normalized here; another length would distort the result. A quarter turn about Z
// has c = 0 and s = 1, which takes (1, 0, 0) to (0, 1, 0).
TMatrix CreateRotationMatrix(const TAffineVector& axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const float x = axis.X, y = axis.Y, z = axis.Z;
    TMatrix r;
    r.M[0][0] = t * x * x + c;
    r.M[0][1] = t * x * y - s * z;
    r.M[0][2] = t * x * z + s * y;
    r.M[1][0] = t * x * y + s * z;
    r.M[1][1] = t * y * y + c;
    r.M[1][2] = t * y * z - s * x;
    r.M[2][0] = t * x * z - s * y;
    r.M[2][1] = t * y * z + s * x;
    r.M[2][2] = t * z * z + c;
    return r;
}

TAffineVector RotateVector(const TAffineVector& v, const TAffineVector& axis, float angle) {
    return DirectionTransform(v, CreateRotationMatrix(axis, angle));
}

} // namespace gls
