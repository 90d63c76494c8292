/*
 * Geometry helpers for single-precision points and the scene's list types. The circle centre, the
 * angles and the shoelace sum are worked out in double or wider, so close coordinates lose less
 * when subtracted. Nothing is kept between calls: results come back by return value or in the
 * lists and references passed in. A caller that wants the closing edge counted by VectorListIsCW
 * runs MakeVectorListClosed on the list first.
 */
#include "cam/VectorUtils.h"

#include "cam/ArcInterpolator.h"
#include "core/Vectors.h"

#include <cmath>
#include <utility>

using namespace gls;

void SwapVectors(TAffineVector& A, TAffineVector& B) {
    std::swap(A, B);
}

void SwapInts(int32_t& A, int32_t& B) {
    std::swap(A, B);
}

// Intersects the perpendicular bisectors of chords AB and BC, whose slopes are ma and mb. For
// (0,0), (1,0), (1,1) the two swaps give A (1,1), B (0,0), C (1,0), so ma is 1, mb is 0 and the
// centre is (0.5, 0.5).
bool GetCentrePoint(const TAffineVector& P1, const TAffineVector& P2, const TAffineVector& P3,
                    TAffineVector& Centre) {
    TAffineVector A = P1, B = P2, C = P3;
    // The circle does not depend on the order of its points, so they are reordered to avoid a
    // vertical chord, whose slope would divide by zero.
    if (A.X == B.X || A.Y == B.Y) SwapVectors(B, C);
    if (B.X == C.X) SwapVectors(A, B);
    if (A.X == B.X || B.X == C.X) return false;
    const double ma = (static_cast<double>(B.Y) - A.Y) / (static_cast<double>(B.X) - A.X);
    const double mb = (static_cast<double>(C.Y) - B.Y) / (static_cast<double>(C.X) - B.X);
    // The chords share B, so equal slopes mean points on one line or a repeated point.
    if ((ma == 0 && mb == 0) || ma == mb) return false;
    const double cx = (ma * mb * (static_cast<double>(A.Y) - C.Y) + mb * (static_cast<double>(A.X) + B.X) -
                       ma * (static_cast<double>(B.X) + C.X)) /
                      (2 * (mb - ma));
    double cy;
    // The bisector of AB divides by ma; when AB is horizontal BC serves instead, and mb cannot be
    // 0 as well after the test above.
    if (ma == 0)
        cy = -(cx - (static_cast<double>(B.X) + C.X) / 2) / mb + (static_cast<double>(B.Y) + C.Y) / 2;
    else
        cy = -(cx - (static_cast<double>(A.X) + B.X) / 2) / ma + (static_cast<double>(A.Y) + B.Y) / 2;
    if (!std::isfinite(cx) || !std::isfinite(cy)) return false;
    Centre = {static_cast<float>(cx), static_cast<float>(cy), 0};
    return true;
}

// The comparison is strict, so a Tolerance of 0 rejects even identical points, and so does a NaN
// coordinate.
bool VectorsSame(const TAffineVector& V1, const TAffineVector& V2, float Tolerance) {
    return std::fabs(V1.X - V2.X) < Tolerance && std::fabs(V1.Y - V2.Y) < Tolerance &&
           std::fabs(V1.Z - V2.Z) < Tolerance;
}

// Quicksort on the keys. Equal keys may be exchanged too, so entries with the same key can change
// their order.
void SortIntListFromSingleList(int32_t low, int32_t high, TSingleList& refList, TIntegerList& IntList) {
    if (low < 0 || high >= refList.Count() || high >= IntList.Count()) return;
    auto exchange = [&](int32_t i, int32_t j) {
        refList.Exchange(i, j);
        IntList.Exchange(i, j);
    };
    while (low < high) {
        if (high - low == 1) {
            if (refList[high] < refList[low]) exchange(low, high);
            return;
        }
        int32_t i = low, j = high;
        // Held by value, because the exchanges below may move the middle element.
        const float pivot = refList[(low + high) / 2];
        while (i <= j) {
            while (refList[i] < pivot)
                ++i;
            while (refList[j] > pivot)
                --j;
            if (i <= j) {
                exchange(i, j);
                ++i;
                --j;
            }
        }
        // The left part recurses and the right part goes round the outer loop again.
        if (low < j) SortIntListFromSingleList(low, j, refList, IntList);
        low = i;
    }
}

namespace {

// Where the edge from lone towards other meets Z = ZHeight.
TAffineVector CrossingPoint(const TAffineVector& lone, const TAffineVector& other, float ZHeight) {
    const TAffineVector dir = VectorNormalize(other - lone);
    const float distance = (ZHeight - lone.Z) / dir.Z;
    TAffineVector p = lone + dir * distance;
    // Set exactly, so rounding in the step along the edge cannot leave the point off the cutting
    // plane.
    p.Z = ZHeight;
    return p;
}

void AddTriangle(TAffineVectorList& list, const TAffineVector& a, const TAffineVector& b,
                 const TAffineVector& c) {
    list.Add(a);
    list.Add(b);
    list.Add(c);
}

} // namespace

void SplitTriangleAtZ(const TAffineVector& A, const TAffineVector& B, const TAffineVector& C, float ZHeight,
                      TAffineVectorList& AboveList, TAffineVectorList& BelowList,
                      TAffineVectorList& AddedPoints) {
    const float minZ = std::fmin(A.Z, std::fmin(B.Z, C.Z));
    const float maxZ = std::fmax(A.Z, std::fmax(B.Z, C.Z));
    // A triangle that only touches the height, or lies wholly to one side, is added to none of the
    // lists.
    if (!(minZ < ZHeight && ZHeight < maxZ)) return;
    const float dA = A.Z - ZHeight, dB = B.Z - ZHeight, dC = C.Z - ZHeight;
    auto sameSide = [](float p, float q) { return (p > 0 && q > 0) || (p < 0 && q < 0); };
    // Each choice is a rotation of A, B, C, which keeps the winding of the three resulting
    // triangles. With Z values 0, 0, 3 and a height of 1, C is alone and its tip goes to
    // AboveList, the other two pieces to BelowList.
    TAffineVector lone, other1, other2;
    if (sameSide(dA, dB)) {
        lone = C, other1 = A, other2 = B;
    } else if (sameSide(dB, dC)) {
        lone = A, other1 = B, other2 = C;
    } else {
        lone = B, other1 = C, other2 = A;
    }
    const TAffineVector new1 = CrossingPoint(lone, other1, ZHeight);
    const TAffineVector new2 = CrossingPoint(lone, other2, ZHeight);
    AddedPoints.Add(new1);
    AddedPoints.Add(new2);
    const bool loneAbove = lone.Z > ZHeight;
    TAffineVectorList& loneSide = loneAbove ? AboveList : BelowList;
    TAffineVectorList& otherSide = loneAbove ? BelowList : AboveList;
    AddTriangle(loneSide, lone, new1, new2);
    AddTriangle(otherSide, new1, other1, other2);
    AddTriangle(otherSide, other2, new2, new1);
}

TAffineVector VectorSubtractXY(const TAffineVector& V1, const TAffineVector& V2) {
    return {V1.X - V2.X, V1.Y - V2.Y, 0};
}

double VectorAngleDegrees(double X1, double Y1, double X2, double Y2) {
    return Degree_Angle(X2 - X1, Y2 - Y1);
}

double VectorAngle2D(const TAffineVector& V1, const TAffineVector& V2, const TAffineVector& V3) {
    const double a1 = VectorAngleDegrees(V1.X, V1.Y, V2.X, V2.Y);
    const double a2 = VectorAngleDegrees(V2.X, V2.Y, V3.X, V3.Y);
    // Before the correction the value lies between -180 and 540, so one turn either way is enough.
    // A full reversal gives 360 for directions 0 then 180, but 0 for 180 then 0.
    double result = a2 - a1 + 180;
    if (result > 360) result -= 360;
    if (result < 0) result += 360;
    return result;
}

double NormaliseAngle(double angle) {
    if (!std::isfinite(angle)) return std::nan("");
    const double turn = c2PI;
    // whole turns at once for angles far out, so the stepping below stays short
    if (std::fabs(angle) > 64 * turn) angle = std::fmod(angle, turn);
    // Adding must come before subtracting: a tiny negative angle can round up to a full turn,
    // which the second loop brings back to 0.
    while (angle < 0)
        angle += turn;
    while (angle >= turn)
        angle -= turn;
    return angle;
}

void MakeVectorListClosed(TAffineVectorList& list) {
    if (list.Count() < 3) return;
    const TAffineVector first = list[0];
    const TAffineVector last = list.Last();
    if (last.X != first.X || last.Y != first.Y) list.Add(first.X, first.Y, 0);
}

// For (0,0), (0,1), (1,1), (1,0) the pairs add 0, -1 and -1, and the sum of -2 means clockwise. A
// sum of zero, as for points on one line, counts as not clockwise.
bool VectorListIsCW(const TAffineVectorList& list) {
    if (list.Count() < 2) return false;
    long double sum = 0;
    for (int32_t i = 0; i + 1 < list.Count(); ++i)
        sum += static_cast<long double>(list[i].X) * list[i + 1].Y -
               static_cast<long double>(list[i + 1].X) * list[i].Y;
    return sum < 0;
}
