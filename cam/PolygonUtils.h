// Contours of multi-polygons: orientation, nesting, union, thinning, simplification, spikes, slots
// and edge-shift offsets.
//
// Standard orientation: contour 0 counter-clockwise and every later contour clockwise, so that the
// outline is the union of the contours' regions. Geometry is in X-Y; Z is carried along.
#pragma once

#include "cam/ListUtils.h"
#include "platform/scene/MultiPolygon.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

using TPointLoop = gls::TPointLoop;

enum TContourInContour : int32_t { cAinsideB = 0, cBinsideA = 1, cOverlap = 2, cOutside = 3 };

// The signature of an outline, used to spot an outline that was already written.
struct TPolyLineObject {
    gls::TAffineVector MinExtent;
    gls::TAffineVector MaxExtent;
    int32_t PointCount = 0;
};
using TPolyLineObjectList = std::vector<std::unique_ptr<TPolyLineObject>>;

bool ContourIsCW(const gls::TGLMultiPolygon& InPoly, int32_t ContourIndex);
bool NodesAreCW(const gls::TAffineVectorList& nodes);
void ReverseContour(gls::TGLMultiPolygon& InPoly, int32_t ContourIndex);
void ReverseContoursOrder(gls::TGLMultiPolygon& InPoly);
void SortPolyDirections(gls::TGLMultiPolygon& InPoly);
void MakeContourClosed(gls::TGLContour& InContour);
void CloseContour(gls::TGLContour& InContour);
void CloseContours(gls::TGLMultiPolygon& InPoly);
void RemoveDuplicatePoints(gls::TGLMultiPolygon& InPoly, double Tolerance);
void RemoveInvalidContours(gls::TGLMultiPolygon& InPoly);
// Replaces the contours by the outline: loop 0 as it comes, later loops reversed. Nothing changes when
// the outline cannot be had.
void ConvertOutlineIntoContours(gls::TGLMultiPolygon& InPoly);
bool BoundsSmallerThan(const gls::TGLContour& AContour, double Size);
// The X-Y box of a contour's nodes; an empty contour's box holds nothing (its minimum above its maximum).
struct TContourBox {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};
TContourBox ContourBox(const gls::TGLContour& AContour);
TContourInContour TestContourInContour(const gls::TGLContour& AContour, const gls::TGLContour& BContour,
                                       bool QuickTest);
// The same with the contours' boxes (ContourBox) worked out once by the caller.
TContourInContour TestContourInContour(const gls::TGLContour& AContour, const TContourBox& ABox,
                                       const gls::TGLContour& BContour, const TContourBox& BBox,
                                       bool QuickTest);
TContourInContour TestContourInContour(const gls::TGLMultiPolygon& InPoly,
                                       const gls::TAffineVectorList& MinList,
                                       const gls::TAffineVectorList& MaxList, int32_t AIndex, int32_t BIndex);
void SortInnerOuter(gls::TGLMultiPolygon& InPoly, TBooleanArray& ShapesInside);
void CombineContours(gls::TGLMultiPolygon& InPoly, const TBooleanArray& Indices);
bool OutlineContourSame(const gls::TGLMultiPolygon& InPoly, const gls::TGLMultiPolygon& IslandsPoly,
                        int32_t InPolyIndex, int32_t IslandIndex);
std::unique_ptr<TPolyLineObject> CreatePolyLineObject(const TPointLoop& AList);
void ClearPolyLineObjectList(TPolyLineObjectList& AList);
bool PolyLineObjectInList(const TPolyLineObject& FindPolylineObject, const TPolyLineObjectList& AList);
// PolyLineObjectInList over many signatures: they are kept in the order of their minimum X, so only
// those near it are compared. Holds the signatures by reference.
class TPolyLineObjectIndex {
public:
    void Add(const TPolyLineObject& Signature);
    bool Contains(const TPolyLineObject& Signature) const;
    void Clear() { FByMinX.clear(); }
    size_t Count() const { return FByMinX.size(); }

private:
    std::multimap<double, const TPolyLineObject*> FByMinX;
};
void OptimiseContour(gls::TGLContour& InContour, double MinLength, double AngleDeviation);
void OptimiseContours(gls::TGLMultiPolygon& InPoly, double MinLength, double AngleDeviation);
void ContourSimplify(double Tol, const gls::TGLContour& InContour, gls::TGLContour& OutContour);
void SimplifyContours(gls::TGLMultiPolygon& InPoly, int32_t ContourIndex, double Tolerance);
void RemoveSpike(const gls::TGLContour& InContour, gls::TGLContour& OutContour);
void RemoveSpikes(gls::TGLMultiPolygon& InPoly);
// The area a round tool sweeps from StartP to EndP, as a new contour. False when its arcs would
// exceed the point budget (the contour stays empty).
bool AddMoveToMultiPolygon(gls::TGLMultiPolygon& OutPoly, const gls::TAffineVector& StartP,
                           const gls::TAffineVector& EndP, float ToolDiameterStart, float ToolDiameterEnd,
                           float Resolution);
// Shifts every edge sideways by Offset with round corners, then cleans up through the outline. False
// when a corner arc would exceed the point budget (InPoly is left as it was).
bool QuickOffsetContours2(gls::TGLMultiPolygon& InPoly, double Offset, double InnerComp);
double GetOutlineX(const gls::TGLMultiPolygon& AMultiPoly, int32_t OutlineID, int32_t VertexID);
double GetOutlineY(const gls::TGLMultiPolygon& AMultiPoly, int32_t OutlineID, int32_t VertexID);

// Helpers of ContourSimplify.
gls::TAffineVector VecMinFloat(const gls::TAffineVector& A, const gls::TAffineVector& B);
double DotProdFloat(const gls::TAffineVector& A, const gls::TAffineVector& B);
double NormSquaredFloat(const gls::TAffineVector& A);
double DistSquaredFloat(const gls::TAffineVector& A, const gls::TAffineVector& B);
void SimplifyContourMarkers(double Tol2, const gls::TGLContour& InContour, int32_t j, int32_t k,
                            std::vector<bool>& Marker);
