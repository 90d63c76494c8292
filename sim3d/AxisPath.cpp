/*
 * Turns one machine move into a path per axis, each a start, an end, a step per tick and a tick
 * count. The feed functions choose the step length, SetAxisPathL or SetAxisPathA fills the path,
 * and AxisPathAt evaluates it for a given tick.
 */
#include "sim3d/AxisPath.h"

#include <algorithm>
#include <cmath>

using gls::TAffineVector;

namespace {

// The smallest step a move takes, so that a feed of 0 never divides by zero (mm per tick).
constexpr float SmallestStep = 0.001f;

float Sign(float v) {
    return v < 0 ? -1.f : 1.f;
}

} // namespace

// Only co-ordinate c changes. For an arc, DirectV holds the vector from centre to start, so taking
// it off gives the centre and adding the turned vector gives the point on the arc.
gls::TVector AxisPathAt(const TAxisPos& Path, int32_t Index, int c) {
    if (Index >= Path.NoSteps) return Path.EndV;
    gls::TVector p = Path.StartV;
    if (c < 0 || c > 2) return p;
    if (Path.Arc) {
        const TAffineVector r = gls::RotateVector(Path.DirectV.Affine(), Path.RotAxis.Affine(),
                                                  float(Index) * Path.MovePerTimeStep);
        p[c] = p[c] - Path.DirectV[c] + r[c];
    } else {
        p[c] += float(Index) * Path.MovePerTimeStep;
    }
    return p;
}

// The finite check also catches NaN and infinite input. A 100 mm rapid outside the view steps 25
// mm.
float LinearFeedStep(bool RapidOutsideVR, float Dist, float UseFeed, bool KnownTool, float ToolDiameter) {
    float step = RapidOutsideVR ? std::max(Dist / 4, 2.f) : UseFeed / 600;
    if (!RapidOutsideVR && KnownTool) step = std::max(step, ToolDiameter / 60);
    return std::isfinite(step) && step > SmallestStep ? step : SmallestStep;
}

float ArcFeedStep(float UseFeed, float Accuracy, float R) {
    float step = std::max(UseFeed / 600, 2 * Accuracy);
    if (R > 0 && step / R > ArcFeedAngleLimit) step = std::fabs(R * ArcFeedAngleLimit);
    return std::isfinite(step) && step > SmallestStep ? step : SmallestStep;
}

bool SetAxisPathL(TAxisPos& Path, const TAffineVector& ObjPos, int c, const TAffineVector& M,
                  float FeedStep) {
    Path.Active = false;
    Path.Arc = false;
    if (c < 0 || c > 2 || std::fabs(M[c]) < MinimumTravel) return false;
    Path.DirectV = gls::VectorMake(gls::VectorNormalize(M));
    Path.StartV = Path.EndV = gls::VectorMake(ObjPos, 1);
    Path.MovePerTimeStep = FeedStep * Path.DirectV[c];
    // The quotient equals the whole length over FeedStep, so the axes of one move finish together.
    // M = (3, 0, 4) with a step of 2 gives 2.5, hence 2 ticks for both; the last tick jumps to
    // EndV and covers the rest.
    Path.NoSteps = std::max(1, int32_t(std::fabs(std::trunc(M[c] / Path.MovePerTimeStep))));
    Path.Step = 0;
    Path.EndV[c] += M[c];
    Path.Active = true;
    return true;
}

bool SetAxisPathA(TAxisPos& Path, const TAffineVector& ObjPos, int c, const TAffineVector& E,
                  const TAffineVector& C, const TAffineVector& RotAxis, float A, float R, float FeedStep) {
    Path.Active = false;
    Path.Arc = false;
    if (c < 0 || c > 2 || std::fabs(A) < MinimumTravel || !(R > 0)) return false;
    float radians = A / 180 * float(M_PI);
    Path.StartV = Path.EndV = gls::VectorMake(ObjPos, 1);
    const TAffineVector D = E - C;
    // From the centre to the start point is -C; the arc turns it onto D. The sense of the turn in the
    // scene is the one that ends on D, whichever way the model's axes run.
    const TAffineVector S = -C;
    const float miss = gls::VectorLength(gls::RotateVector(S, RotAxis, radians) - D);
    const float missOther = gls::VectorLength(gls::RotateVector(S, RotAxis, -radians) - D);
    // The margin keeps the given sense when both turns end equally near, as for a half or full
    // circle. A flips along with radians because the step takes its sign from A.
    if (missOther + 1e-4f < miss) {
        radians = -radians;
        A = -A;
    }
    Path.DirectV = gls::VectorMake(S);
    Path.EndV[c] = Path.StartV[c] + D[c] - S[c];
    float step = FeedStep / R * Sign(A);
    if (std::fabs(step) > ArcAngleLimit) step = ArcAngleLimit * Sign(A);
    Path.MovePerTimeStep = step;
    // The extra tick covers the remainder: 1.57 radians at 0.1 per tick gives 15 + 1 = 16.
    Path.NoSteps = int32_t(std::fabs(std::trunc(radians / step))) + 1;
    Path.Step = 0;
    Path.Radius = R;
    Path.RotAxis = gls::VectorMake(RotAxis);
    Path.Arc = true;
    Path.Active = true;
    return true;
}
