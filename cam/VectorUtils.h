// 2D and 3D vector chores: the centre of three points, corner angles, splitting a triangle at a height,
// closing and orienting point lists, sorting an index list by a list of keys.
#pragma once

#include "platform/scene/VectorLists.h"

#include <cstdint>

void SwapVectors(gls::TAffineVector& A, gls::TAffineVector& B);
void SwapInts(int32_t& A, int32_t& B);
// Centre of the circle through three points in XY; false (Centre untouched) when there is none.
bool GetCentrePoint(const gls::TAffineVector& P1, const gls::TAffineVector& P2, const gls::TAffineVector& P3,
                    gls::TAffineVector& Centre);
// Every coordinate differs by strictly less than Tolerance.
bool VectorsSame(const gls::TAffineVector& V1, const gls::TAffineVector& V2, float Tolerance);
// Sorts refList[low..high] ascending and applies every exchange to IntList too.
void SortIntListFromSingleList(int32_t low, int32_t high, gls::TSingleList& refList,
                               gls::TIntegerList& IntList);
// Cuts a triangle that crosses Z = ZHeight into three; the two new points go to AddedPoints.
void SplitTriangleAtZ(const gls::TAffineVector& A, const gls::TAffineVector& B, const gls::TAffineVector& C,
                      float ZHeight, gls::TAffineVectorList& AboveList, gls::TAffineVectorList& BelowList,
                      gls::TAffineVectorList& AddedPoints);
gls::TAffineVector VectorSubtractXY(const gls::TAffineVector& V1, const gls::TAffineVector& V2);
// Direction of (X2 - X1, Y2 - Y1) in degrees, [0, 360).
double VectorAngleDegrees(double X1, double Y1, double X2, double Y2);
// Counter-clockwise angle at V2 from the ray to V1 to the ray to V3: 180 straight on, 270 a left turn.
double VectorAngle2D(const gls::TAffineVector& V1, const gls::TAffineVector& V2,
                     const gls::TAffineVector& V3);
// Into [0, 2 pi) by whole turns of the vector library's 2 pi; not finite gives NaN.
double NormaliseAngle(double angle);
// With three points or more, appends (first X, first Y, 0) when the last differs from the first in X or Y.
void MakeVectorListClosed(gls::TAffineVectorList& list);
// The list's polygon runs clockwise (negative shoelace sum over its consecutive pairs).
bool VectorListIsCW(const gls::TAffineVectorList& list);
