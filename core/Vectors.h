// Small 2D and 3D geometry: vectors, directions and angles.
//
// Angles are radians unless a name says degrees. Directions are measured counter-clockwise from the
// positive first axis and lie in 0 <= angle < 2 pi. ArcTan2 takes x first, unlike the library form.
#pragma once

#include <cmath>

class Vector {
public:
    double x = 0;
    double y = 0;
    double z = 0;

    void Store(double newX, double newY, double newZ);
    double GetX() const { return x; }
    double GetY() const { return y; }
    double GetZ() const { return z; }
    // Unit direction from startPt to endPoint, dist their distance; both 0 below 0.0001. The vector may
    // be one of the two points.
    void SetVector(Vector endPoint, Vector startPt, double& dist);
    // Below this distance two points are the same point.
    static constexpr double MinDistance = 0.0001;
    // True when low - Tolerance <= value <= high + Tolerance on every axis. An axis out of range sets
    // its ExceedsBy to value - low (below) or value - high (above); the others are left alone.
    bool InRangeLimitCheck(const Vector& lowPoint, const Vector& highPoint, double& XExceedsBy,
                           double& YExceedsBy, double& ZExceedsBy, double Tolerance) const;
};

class Vector2 {
public:
    double x = 0;
    double y = 0;

    void Store(double newX, double newY);
    double GetX() const { return x; }
    double GetY() const { return y; }
    void SetVector(Vector2 endPoint, Vector2 startPt, double& dist);
    // Tests x and y against two axes of the 3D limits picked by plane (18: X and Z, 19: Y and Z, else X
    // and Y), with no tolerance; ExceedsBy as for Vector.
    bool InRangeLimitCheck(const Vector& lowPoint, const Vector& highPoint, int WhichPlane,
                           double& XExceedsBy, double& YExceedsBy) const;
};

double Radians_Degrees(double radians);
double Degrees_Radians(double degrees);
// Brings a direction into 0 <= angle < 2 pi by whole turns. Infinity and NaN give NaN.
double NormaliseDirection(double angle);
// Direction of (x, y), 0 <= result < 2 pi; x = 0 gives pi/2 for y >= 0 (the zero vector too), else 3pi/2.
double ArcTan2(double x, double y);
// Direction of (x, y) in degrees, 0 <= result < 360.
double Degree_Angle(double x, double y);
// The direction turned a quarter turn: clockwise when toRight.
double NormalToLine(double direction, bool toRight);
// Arc cosine, 0..pi, exactly pi/2 when |cos_angle| < 0.0001 and clamped outside -1..1.
double ArcCos(double cos_angle);
// Angle between two vectors; 0 when either has zero length (no direction to compare).
double AngleBetween3D(const Vector& dir1, const Vector& dir2);
// The cosine of that angle, from the two made unit length; false when either has zero length.
inline bool CosineBetween3D(const Vector& dir1, const Vector& dir2, double& cosine) {
    const double len1 = std::sqrt(dir1.x * dir1.x + dir1.y * dir1.y + dir1.z * dir1.z);
    const double len2 = std::sqrt(dir2.x * dir2.x + dir2.y * dir2.y + dir2.z * dir2.z);
    if (len1 == 0 || len2 == 0) return false;
    cosine = (dir1.x / len1) * (dir2.x / len2) + (dir1.y / len1) * (dir2.y / len2) +
             (dir1.z / len1) * (dir2.z / len2);
    return true;
}

inline void Vector::SetVector(Vector endPoint, Vector startPt, double& dist) {
    const double dx = endPoint.x - startPt.x;
    const double dy = endPoint.y - startPt.y;
    const double dz = endPoint.z - startPt.z;
    dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (dist < MinDistance) {
        x = y = z = 0;
        dist = 0;
        return;
    }
    x = dx / dist;
    y = dy / dist;
    z = dz / dist;
}
