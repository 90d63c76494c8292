// Per-axis paths of the view's moves: how a straight or arc move of the machine becomes a number of
// 25 ms ticks and a step per tick for each axis object, without any scene or window.
#pragma once

#include "platform/scene/VectorGeometry.h"
#include "sim3d/MorvisTypes.h"

#include <cstdint>

// The scene co-ordinate each machine axis moves along, by TAxisMove (amNone has none: 3).
inline constexpr int AxisToMoveA[4] = {3, 0, 2, 1};

// Radians per tick an arc may turn at most when its step is limited by the feed (5 degrees), and at
// most at all (18 degrees).
inline constexpr float ArcFeedAngleLimit = 0.0872664626f;
inline constexpr float ArcAngleLimit = 0.3141592654f;
// Components below this (mm, or degrees for an arc's angle) do not move.
inline constexpr float MinimumTravel = 0.01f;
// The animation tick (ms).
inline constexpr uint32_t AxisTickInterval = 25;

// The position of a path's object after Index ticks (Index >= NoSteps gives EndV); c is the path's
// scene co-ordinate.
gls::TVector AxisPathAt(const TAxisPos& Path, int32_t Index, int c);

// Millimetres per tick of a straight move. A rapid outside the VR view steps a quarter of its length
// but at least 2 mm; anything else steps the feed's 25 ms share, raised to the tool diameter / 60 for a
// tool of known type. Never 0: a step of nothing (feed or override 0) is taken as the smallest step.
float LinearFeedStep(bool RapidOutsideVR, float Dist, float UseFeed, bool KnownTool, float ToolDiameter);
// Millimetres per tick along an arc of radius R: the feed's share, at least twice the billet's accuracy,
// at most 5 degrees of the arc. Never 0.
float ArcFeedStep(float UseFeed, float Accuracy, float R);

// Straight path of an axis object at ObjPos moving by M (scene order) along co-ordinate c; false (and
// inactive) when its component is under 0.01 mm.
bool SetAxisPathL(TAxisPos& Path, const gls::TAffineVector& ObjPos, int c, const gls::TAffineVector& M,
                  float FeedStep);
// Arc path of an axis object: E the end and C the centre relative to the object's point, A degrees,
// R mm; false (inactive) when |A| < 0.01 or the radius is 0.
bool SetAxisPathA(TAxisPos& Path, const gls::TAffineVector& ObjPos, int c, const gls::TAffineVector& E,
                  const gls::TAffineVector& C, const gls::TAffineVector& RotAxis, float A, float R,
                  float FeedStep);
