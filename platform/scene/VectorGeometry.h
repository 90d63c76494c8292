// Single-precision vectors and 4x4 matrices of the scene library.
#pragma once

#include <cmath>

namespace gls {

struct TAffineVector {
    float X = 0, Y = 0, Z = 0;
    float& operator[](int i) { return i == 0 ? X : (i == 1 ? Y : Z); }
    float operator[](int i) const { return i == 0 ? X : (i == 1 ? Y : Z); }
    bool operator==(const TAffineVector&) const = default;
};

// Homogeneous vector: W is 1 for points and 0 for directions.
struct TVector {
    float X = 0, Y = 0, Z = 0, W = 0;
    float& operator[](int i) { return i == 0 ? X : (i == 1 ? Y : (i == 2 ? Z : W)); }
    float operator[](int i) const { return i == 0 ? X : (i == 1 ? Y : (i == 2 ? Z : W)); }
    bool operator==(const TVector&) const = default;
    TAffineVector Affine() const { return {X, Y, Z}; }
};

using TColorVector = TVector; // red, green, blue, alpha in 0..1

struct TTexPoint {
    float S = 0, T = 0;
    bool operator==(const TTexPoint&) const = default;
};

// Column-vector convention: M[row][col], a point p maps to M * p; the translation is column 3.
struct TMatrix {
    float M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

inline TAffineVector AffineVectorMake(float x, float y, float z) {
    return {x, y, z};
}
inline TVector VectorMake(float x, float y, float z, float w = 0) {
    return {x, y, z, w};
}
inline TVector PointMake(float x, float y, float z) {
    return {x, y, z, 1};
}
inline TVector PointMake(const TAffineVector& v) {
    return {v.X, v.Y, v.Z, 1};
}
inline TVector VectorMake(const TAffineVector& v, float w = 0) {
    return {v.X, v.Y, v.Z, w};
}

inline TAffineVector operator+(const TAffineVector& a, const TAffineVector& b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
inline TAffineVector operator-(const TAffineVector& a, const TAffineVector& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
inline TAffineVector operator-(const TAffineVector& a) {
    return {-a.X, -a.Y, -a.Z};
}
inline TAffineVector operator*(const TAffineVector& a, float s) {
    return {a.X * s, a.Y * s, a.Z * s};
}
inline TAffineVector& operator+=(TAffineVector& a, const TAffineVector& b) {
    return a = a + b;
}
inline TAffineVector& operator-=(TAffineVector& a, const TAffineVector& b) {
    return a = a - b;
}
// Homogeneous arithmetic keeps W of the left operand (point +/- direction stays a point).
inline TVector operator+(const TVector& a, const TVector& b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z, a.W};
}
inline TVector operator-(const TVector& a, const TVector& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z, a.W};
}
inline TVector operator*(const TVector& a, float s) {
    return {a.X * s, a.Y * s, a.Z * s, a.W};
}

inline float VectorDotProduct(const TAffineVector& a, const TAffineVector& b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
inline TAffineVector VectorCrossProduct(const TAffineVector& a, const TAffineVector& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
inline float VectorLength(const TAffineVector& a) {
    return std::sqrt(VectorDotProduct(a, a));
}
inline float VectorLength(const TVector& a) {
    return VectorLength(a.Affine());
}
inline float VectorDistance(const TAffineVector& a, const TAffineVector& b) {
    return VectorLength(a - b);
}
inline float VectorDistance(const TVector& a, const TVector& b) {
    return VectorLength(a.Affine() - b.Affine());
}
// Unit vector; the zero vector stays zero.
inline TAffineVector VectorNormalize(const TAffineVector& a) {
    const float l = VectorLength(a);
    return l > 0 ? a * (1.0f / l) : a;
}
inline TVector VectorNormalize(const TVector& a) {
    return VectorMake(VectorNormalize(a.Affine()), a.W);
}
// Normal of the plane through three points (counter-clockwise seen from the normal's side).
inline TAffineVector CalcPlaneNormal(const TAffineVector& p1, const TAffineVector& p2,
                                     const TAffineVector& p3) {
    return VectorNormalize(VectorCrossProduct(p2 - p1, p3 - p1));
}

TMatrix MatrixMultiply(const TMatrix& a, const TMatrix& b); // a * b: b applied first
TVector VectorTransform(const TVector& v, const TMatrix& m);
TAffineVector PointTransform(const TAffineVector& p, const TMatrix& m);
TAffineVector DirectionTransform(const TAffineVector& d, const TMatrix& m);
// Inverse of an affine matrix; a singular matrix gives the identity.
TMatrix InvertMatrix(const TMatrix& m);
TMatrix CreateTranslationMatrix(const TAffineVector& t);
TMatrix CreateScaleMatrix(const TAffineVector& s);
// Right-handed rotation by angle (radians) about a unit axis.
TMatrix CreateRotationMatrix(const TAffineVector& axis, float angle);
// Rotates v about a unit axis by angle radians.
TAffineVector RotateVector(const TAffineVector& v, const TAffineVector& axis, float angle);

inline float DegToRad(float d) {
    return d * static_cast<float>(M_PI / 180.0);
}
inline float RadToDeg(float r) {
    return r * static_cast<float>(180.0 / M_PI);
}

} // namespace gls
