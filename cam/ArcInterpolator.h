// Arcs as points: interpolation, arc data, bounding boxes, quadrant points, planes, regular polygons.
//
// ArcInterp and GetArcData work in radians with the full turn of the vector library (6.2831855, single
// precision); the extents and quadrant functions work in degrees.
#pragma once

#include "platform/scene/VectorLists.h"

#include <cstdint>

// The full turn as the vector library holds it.
inline constexpr float c2PI = 6.2831855f;
// Most points one interpolation may give; past it the list stays empty and the call reports false.
inline constexpr int32_t MaxArcPoints = 1'000'000;

// Replaces Interps by the points of the arc from ArcStart to ArcEnd about ArcCentre, both ends
// included, turning counter-clockwise about ArcNormal. A change of height or radius is spread evenly.
// False (and an empty list) for non-finite input or more than MaxArcPoints points.
bool ArcInterp(const gls::TAffineVector& ArcStart, const gls::TAffineVector& ArcEnd,
               const gls::TAffineVector& ArcCentre, const gls::TAffineVector& ArcNormal, double StepDistance,
               gls::TAffineVectorList* Interps);
// The vertices of a regular polygon about the origin, the first on +X, counter-clockwise.
bool GetPolyGonPoints(double Radius, int32_t NumberOfSides, gls::TAffineVectorList* PointList);
// Plane (17, 18, 19; 999 none) and arc word (2, 3) of a normal.
void PlaneFromNormal(double NormalX, double NormalY, double NormalZ, int32_t& PlaneG, int32_t& ArcG);
// Bounding box of an XY arc.
void ArcExtents(double StartX, double StartY, double EndX, double EndY, double CentreX, double CentreY,
                bool DirectionCW, double& MinX, double& MinY, double& MaxX, double& MaxY);
// Bounding box of the counter-clockwise arc from startAngle to endAngle (degrees).
void DegreeArcExtents(double cx, double cy, double radius, double startAngle, double endAngle, double& minX,
                      double& minY, double& maxX, double& maxY);
bool DegreeAngleInRange(double angle, double startAngle, double endAngle);
// value between first and last, ends included, in either order.
bool InRealRange(double value, double first, double last);
void SwapReals(double& a, double& b);
void MinMaxReal(double a, double b, double& smaller, double& larger);
double MinReal(double a, double b);
double MaxReal(double a, double b);
// Radius, start and end angle (radians, [0, 2 pi)), sweep and sense of an arc; without a principal
// plane only the radius.
void GetArcData(const gls::TAffineVector& ArcStart, const gls::TAffineVector& ArcEnd,
                const gls::TAffineVector& ArcCentre, const gls::TAffineVector& ArcNormal, double& Radius,
                double& StartAngle, double& EndAngle, double& ArcAngle, bool& CW);
// The 0, 90, 180 and 270 degree points the arc passes in travel order, then its end unless it is one.
void GetQuadrantPoints(const gls::TAffineVector& ArcStart, const gls::TAffineVector& ArcEnd,
                       const gls::TAffineVector& ArcCentre, const gls::TAffineVector& ArcNormal,
                       gls::TAffineVectorList* PointList);
