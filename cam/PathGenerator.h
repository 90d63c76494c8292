// Tool-centre paths from drawing entities: outside and inside offsets, pocket clearing by repeated
// inward offsets, follow paths and raster clearing, written back into the drawing as polylines.
#pragma once

#include "cam/ListUtils.h"
#include "cam/PolygonUtils.h"
#include "platform/devices/Vecad.h"
#include "platform/scene/MultiPolygon.h"
#include "platform/scene/VectorLists.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

enum TOpType : int32_t { opOuter, opInner, opClearance, opFollow, opRaster, opNone };

enum TMachiningType : int32_t { mtRapid, mtFeed, mtZDepth, mtArc, mtDrill };

// One value per member of an axis set, in ascending axis order (0 X, 1 Y, 2 Z, then further axes).
using TAxisPositions = std::vector<long double>;
using TAxisSet = std::bitset<256>;

TAxisPositions MakePositions(long double a);
TAxisPositions MakePositions(long double a, long double b);
TAxisPositions MakePositions(long double a, long double b, long double c);

class TMachiningItem {
public:
    TMachiningType MachiningType = mtRapid;
    TAxisSet Axes;
    TAxisPositions Positions;
    TAxisPositions Centre;
    TAxisPositions Normal;
    double ToolRadius = 0;
    int32_t OriginalhEnt = 0;
};

// One hatch line of a raster, kept in the raster frame (the hatch lines parallel to X).
class TSortLine {
public:
    double SX = 0, SY = 0, EX = 0, EY = 0;
    double Angle = 0;
    double XLevel = 0;

    void Invert();
    gls::TAffineVector StartV() const;
    gls::TAffineVector EndV() const;
};

// One row of hatch lines.
class TSortYLine {
public:
    std::vector<std::unique_ptr<TSortLine>> Lines;
    double YLevel = 0;
    bool Sorted = false;
    bool Inverted = false;
    double Angle = 0;

    void Clear();
    void SortList();
    void Invert();
    void AddLine(double SX, double SY, double EX, double EY, double AAngle);
};

class TSortYLines {
public:
    std::vector<std::unique_ptr<TSortYLine>> Rows;

    void Clear() { Rows.clear(); }
    void SortList();
    TSortYLine* FindOrCreate(double X, double Y, double AAngle);
};

// A point (x, y) in the frame turned by -angle (radians) about Z.
void RasterFrame(double x, double y, double angle, double& rx, double& ry);

class TPostProc;

class TPathGenerator {
public:
    TPathGenerator();
    ~TPathGenerator();
    TPathGenerator(const TPathGenerator&) = delete;
    TPathGenerator& operator=(const TPathGenerator&) = delete;

    // Most points one CreateToolPath call may write; past it the call gives none, as a stop does.
    static constexpr int64_t PathPointBudget = 20'000'000;

    dev::TVecad* FVeCad = nullptr;
    gls::TIntegerList LastEntityList;
    gls::TIntegerList* ToolPathList = nullptr;
    gls::TIntegerList* FSelectedItems = nullptr;
    gls::TIntegerList* FIslandItems = nullptr;
    int32_t FLayer = 0;
    double FToolRad = 0;
    double FStepOver = 0;
    double FRasterAngle = 0;
    std::unique_ptr<gls::TGLMultiPolygon> ExternalPoly, OffsetPoly, IslandsPoly, InternalPoly;
    float FResolution = 0.8f;
    TBooleanArray IslandInOutArray;
    std::function<void(void* Sender)> FOnRegen;
    bool FStop = false;
    bool FConvertToArcs = true;
    std::function<void(void* Sender, TMachiningItem* Item)> FOnOutputMoveEvent;
    double FToolRadius = 0;
    TPolyLineObjectList UniqueList;
    bool FIgnoreOpenContours = false;
    // Set when the last call gave none because its work went past the point budget.
    bool FBudgetExceeded = false;

    // The paths of one operation, or none (invalid arguments, "No" to the open-contour question, a
    // stop, the point budget). The caller owns the list.
    std::unique_ptr<gls::TIntegerList> CreateToolPath(TOpType Operation, int32_t hLayer, double ToolRadius,
                                                      double StepOver, double RasterAngle,
                                                      gls::TIntegerList* SelectedItems,
                                                      gls::TIntegerList* IslandItems);
    void SetStop(bool Value);

    // Offsetting single entities.
    void CreatePath(int32_t hEntity, gls::TGLMultiPolygon* Islands, bool Inside, double ToolRadius,
                    gls::TGLMultiPolygon& OutPoly);
    void CreateLineOffset(int32_t hEntity, gls::TGLMultiPolygon& OutPoly, double ToolRadius);
    void CreateArcOffset(int32_t hEntity, gls::TGLMultiPolygon* Islands, bool Inside, double ToolRadius,
                         gls::TGLMultiPolygon& OutPoly);
    void AddCircleToPoly(int32_t hEntity, gls::TGLMultiPolygon& InPoly, double ToolRad);
    void AddEntityToPoly(int32_t hEntity, gls::TGLMultiPolygon& InPoly);
    // Adds the contour to OutPoly, uniting it with the contours it overlaps. The boxes of OutPoly's
    // contours are kept for the next call: between calls change OutPoly only through this method or
    // by emptying it.
    void AddContourToMainOutline(const gls::TGLMultiPolygon& InPoly, gls::TGLMultiPolygon& OutPoly,
                                 int32_t ContourIndex);
    void CreateInternalCut(const gls::TGLMultiPolygon& InPoly, const gls::TGLMultiPolygon* Islands,
                           int32_t ContourIndex, gls::TGLMultiPolygon& OutPoly);
    void AddOutlinesToLayer(const gls::TGLMultiPolygon& InPoly, int32_t hLayer, bool AddToLastList,
                            gls::TIntegerList* IDList);
    int32_t AddOutlineToLayer(const gls::TGLMultiPolygon& InPoly, int32_t OutlineIndex, int32_t hLayer);
    bool AddUniqueOutlineToLayer(const gls::TGLMultiPolygon& InPoly, gls::TIntegerList* IDList,
                                 int32_t hLayer);
    bool MakePolyLineClosed(int32_t hEntity);
    bool PolyLineClosed(int32_t hEntity) const;
    double CalcArea(int32_t EntityID) const;
    void ExtentsSort(gls::TIntegerList* ItemList, bool SmallestFirst);

    // Raster clearing of a hatch inside the boundaries already in the list.
    void CreateRasterPath(int32_t hEntity, int32_t ALayer, gls::TIntegerList* AToolPathList);

    // Clean-up and ordering before posting (these change the drawing).
    void CleanupPolylines(gls::TIntegerList& EntityList);
    void SortStartPoints(gls::TIntegerList& ToolPath, double NearX, double NearY);
    void ReOrder(int32_t EntityID, int32_t StartIndex);
    void SortEntityList(gls::TIntegerList& EntityList);
    void RemoveDuplicates(int32_t hLayer);

    // Posts one cut through the post-processor, one pass per step-down; false when a move was refused
    // (the program is then incomplete and must not be saved).
    bool PostToolPath(TPostProc& Post, const gls::TIntegerList& ToolPath, double ToolRadius, double StepDown,
                      double FinalDepth);
    void AddRapidMove(std::vector<std::unique_ptr<TMachiningItem>>* MachList, const TAxisSet& WhichAxes,
                      const TAxisPositions& AxisPositions);
    void AddFeedMove(std::vector<std::unique_ptr<TMachiningItem>>* MachList, const TAxisSet& WhichAxes,
                     const TAxisPositions& AxisPositions, int32_t OriginalhEnt);
    void AddArcMove(std::vector<std::unique_ptr<TMachiningItem>>* MachList, const TAxisSet& WhichAxes,
                    const TAxisPositions& EndPoint, const TAxisPositions& Centre,
                    const TAxisPositions& Normal, int32_t OriginalhEnt);
    void AddDrillMove(std::vector<std::unique_ptr<TMachiningItem>>* MachList, const TAxisSet& WhichAxes,
                      const TAxisPositions& AxisPositions);
    void AddDepthMove(std::vector<std::unique_ptr<TMachiningItem>>* MachList, double FinalDepth);

    // Arc fitting of a polyline's chords into feed and arc items (the tool is at its first vertex).
    void PolyLineToLinesArcs(int32_t hEntity, std::vector<std::unique_ptr<TMachiningItem>>* MachList);
    static bool ArcEndPointValid(float sx, float sy, float ex, float ey, float cx, float cy, float MaxRadius);

private:
    void DoOperation(TOpType Operation);
    bool CheckOpenContour(int32_t hEnt);
    bool PrepareIslands();
    // The tool's outside offset of a line, polyline or circle into OutPoly; false once stopped.
    bool OutsideOffset(int32_t hEnt, gls::TGLMultiPolygon& OutPoly);
    void InsideOffset(int32_t hEnt, double distance);
    bool IsFullCircle(int32_t hEnt) const;
    void Regen();
    // One outline loop as a closed polyline on the layer; its identifier, or 0.
    int32_t AddLoopToLayer(const TPointLoop& loop, int32_t hLayer);
    bool ArcPoints(const gls::TAffineVector& from, const gls::TAffineVector& to,
                   const gls::TAffineVector& centre, float sense, gls::TAffineVectorList& out);

    int64_t FPointsWritten = 0;
    // UniqueList by the signatures' minimum X.
    TPolyLineObjectIndex FUniqueIndex;
    // The boxes of the contours of the polygon AddContourToMainOutline last added to, in its order.
    std::vector<TContourBox> FOutlineBoxes;
    const gls::TGLMultiPolygon* FOutlineBoxesOf = nullptr;

    void AddItem(std::vector<std::unique_ptr<TMachiningItem>>* MachList,
                 std::unique_ptr<TMachiningItem> Item);
};

// Axis sets of the moves.
TAxisSet AxesOf(std::initializer_list<int> axes);
