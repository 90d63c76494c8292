// Small 2D and 3D geometry: vectors, directions and angles.
#include "core/Vectors.h"

#include <cmath>

namespace {

// Degree conversions and arc tangents are worked in extended precision and rounded once, so that a
// quarter or three quarters of a turn come out as whole degrees.
constexpr long double PiL = 3.141592653589793238462643383279502884L;
constexpr long double TwoPiL = 2 * PiL;
constexpr double HalfPi = static_cast<double>(PiL / 2);
constexpr double Pi = static_cast<double>(PiL);
constexpr double TwoPi = static_cast<double>(TwoPiL);

constexpr double MinDistance = Vector::MinDistance;

// Beyond this many turns stepping by whole turns would take too long (or never end, once a turn is
// below the value's resolution), so the whole turns are taken off at once first.
constexpr double MaxSteppedAngle = 1000 * TwoPi;

// Checks value against low..high; out of range sets exceedsBy and gives false.
bool AxisInRange(double value, double low, double high, double tolerance, double& exceedsBy) {
    if (value < low - tolerance) {
        exceedsBy = value - low;
        return false;
    }
    if (value > high + tolerance) {
        exceedsBy = value - high;
        return false;
    }
    return true;
}

} // namespace

void Vector::Store(double newX, double newY, double newZ) {
    x = newX;
    y = newY;
    z = newZ;
}

bool Vector::InRangeLimitCheck(const Vector& lowPoint, const Vector& highPoint, double& XExceedsBy,
                               double& YExceedsBy, double& ZExceedsBy, double Tolerance) const {
    const bool xIn = AxisInRange(x, lowPoint.x, highPoint.x, Tolerance, XExceedsBy);
    const bool yIn = AxisInRange(y, lowPoint.y, highPoint.y, Tolerance, YExceedsBy);
    const bool zIn = AxisInRange(z, lowPoint.z, highPoint.z, Tolerance, ZExceedsBy);
    return xIn && yIn && zIn;
}

void Vector2::Store(double newX, double newY) {
    x = newX;
    y = newY;
}

void Vector2::SetVector(Vector2 endPoint, Vector2 startPt, double& dist) {
    const double dx = endPoint.x - startPt.x;
    const double dy = endPoint.y - startPt.y;
    dist = std::sqrt(dx * dx + dy * dy);
    if (dist < MinDistance) {
        Store(0, 0);
        dist = 0;
        return;
    }
    Store(dx / dist, dy / dist);
}

bool Vector2::InRangeLimitCheck(const Vector& lowPoint, const Vector& highPoint, int WhichPlane,
                                double& XExceedsBy, double& YExceedsBy) const {
    double low1 = lowPoint.x, high1 = highPoint.x;
    double low2 = lowPoint.y, high2 = highPoint.y;
    if (WhichPlane == 18) {
        low2 = lowPoint.z;
        high2 = highPoint.z;
    } else if (WhichPlane == 19) {
        low1 = lowPoint.y;
        high1 = highPoint.y;
        low2 = lowPoint.z;
        high2 = highPoint.z;
    }
    const bool firstIn = AxisInRange(x, low1, high1, 0, XExceedsBy);
    const bool secondIn = AxisInRange(y, low2, high2, 0, YExceedsBy);
    return firstIn && secondIn;
}

double Radians_Degrees(double radians) {
    return static_cast<double>(radians * 180.0L / PiL);
}

double Degrees_Radians(double degrees) {
    return static_cast<double>(degrees * PiL / 180.0L);
}

double NormaliseDirection(double angle) {
    if (!std::isfinite(angle)) return std::nan("");
    if (std::fabs(angle) > MaxSteppedAngle) angle = std::fmod(angle, TwoPi);
    // Whole turns in the same precision as the bound, adding first: a tiny negative angle rounds up to
    // exactly 2 pi and the second loop then takes it to 0.
    while (angle < 0)
        angle += TwoPi;
    while (angle >= TwoPi)
        angle -= TwoPi;
    return angle;
}

double ArcTan2(double x, double y) {
    if (x == 0) return y >= 0 ? HalfPi : static_cast<double>(3 * PiL / 2);
    long double direction = std::atan(static_cast<long double>(y) / x);
    if (x < 0) direction += PiL;
    return NormaliseDirection(static_cast<double>(direction));
}

double Degree_Angle(double x, double y) {
    return Radians_Degrees(ArcTan2(x, y));
}

double NormalToLine(double direction, bool toRight) {
    return NormaliseDirection(static_cast<double>(toRight ? direction - PiL / 2 : direction + PiL / 2));
}

double ArcCos(double cos_angle) {
    if (std::fabs(cos_angle) < 0.0001) return HalfPi;
    if (cos_angle <= -1) return Pi;
    if (cos_angle >= 1) return 0;
    const long double c = cos_angle;
    const long double t = std::atan(std::sqrt(1 / (c * c) - 1));
    return static_cast<double>(c >= 0 ? t : PiL - t);
}

double AngleBetween3D(const Vector& dir1, const Vector& dir2) {
    double cosine = 0;
    return CosineBetween3D(dir1, dir2, cosine) ? ArcCos(cosine) : 0;
}
