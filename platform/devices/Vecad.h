// The CAD control's drawing document without a window: layers, entities, blocks and the vertex buffer.
//
// Entities and layers are reached through handles; each also has a stable identifier. A handle of 0
// means "none" or "gone". Erased entities keep their handle and identifier until Purge(3) drops them.
// Coordinates that are not finite are refused where they enter; every call that turns curves into
// points or hatch patterns into lines has a budget and gives nothing when the budget is exceeded.
// The window side (zoom, pan, painting) belongs to an optional view; the document only tells it when
// to regenerate or redraw.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dev {

// Entity kinds as the control numbers them.
enum : int32_t {
    VC_ENT_POINT = 1,
    VC_ENT_LINE = 2,
    VC_ENT_POLYLINE = 3,
    VC_ENT_ARC = 4, // circle, arc or ellipse (ArcGetType)
    VC_ENT_TEXT = 5,
    VC_ENT_INSERT = 6,
    VC_ENT_SHAPE = 7,
    VC_ENT_HATCH = 12,
    VC_ENT_ELLARC = 18,  // an elliptical arc, placed and mirrored like the arc-like entities
    VC_ENT_FOREIGN = 99, // a drawing entity of a kind the document keeps but cannot work with
};

// Sub-types of arc-like entities.
enum : int32_t { VC_ARC_CIRCLE = 1, VC_ARC_ARC = 2, VC_ARC_ELLIPSE = 3 };

// Polyline fit types.
enum : int32_t { VC_PLINE_LINEAR = 0, VC_PLINE_SPLINE = 6, VC_PLINE_TANGENT = 99 };

// Purge modes: drop erased entities; erase everything on the current layer.
enum : int32_t { VC_PURGE_LAYER = 2, VC_PURGE_ERASED = 3 };

// What the document asks of a view that shows it.
class TVecadView {
public:
    virtual ~TVecadView() = default;
    virtual void Regen() = 0;
    virtual void Redraw() = 0;
};

class TVecad {
public:
    struct TVertex {
        double x = 0, y = 0, z = 0, bulge = 0;
    };

    TVecad();

    // At most this many points, hatch lines or exploded pieces come out of one call.
    static constexpr size_t PointBudget = 2'000'000;

    void SetView(TVecadView* view) { FView = view; }
    void Regen();
    void Redraw();
    // Empties the drawing: entities, blocks and layers; a layer "0" remains and is current.
    void New();

    // Reads a DXF drawing in place of the current one. On failure the drawing stays as it was and
    // GetLastError says why. Work is bounded by the limits below; a file beyond them is refused.
    bool FileOpen(const std::string& path);
    const std::string& GetLastError() const { return FLastError; }
    static constexpr size_t MaxFileBytes = 512u << 20;
    static constexpr size_t MaxFileEntities = 1'000'000;   // read, and again once every insert is expanded
    static constexpr size_t MaxFileVertices = PointBudget; // all polylines and splines together
    static constexpr int32_t MaxBlockDepth = 64;
    static constexpr int32_t MaxInsertArray = 10'000; // copies of one array insert
    // Load progress: mode 0 (loading); step 0 at the start, 1 with the percentage read, 2 at the end.
    std::function<void(void* Sender, int32_t mode, int32_t step, int32_t percent)> OnProgress;

    // Layers. The drawing starts with layer "0".
    int32_t AddLayer(const std::string& name, int32_t color = 7);
    // Drops the layer and everything on it at once; the last layer stays. The current layer moves to
    // the first one when it was the one dropped.
    bool DeleteLayer(int32_t hLayer);
    int32_t GetLayerCount() const { return static_cast<int32_t>(FLayers.size()); }
    int32_t GetLayer(int32_t index) const; // handle of the index-th layer, 0 past the end
    int32_t GetLayerByID(int32_t id) const;
    int32_t GetLayerByName(const std::string& name) const;
    int32_t GetFirstLayer() const { return GetLayer(0); }
    int32_t GetNextLayer(int32_t hLayer) const;
    int32_t LayerGetID(int32_t hLayer) const;
    std::string LayerGetName(int32_t hLayer) const;
    void LayerPutName(int32_t hLayer, const std::string& name);
    int32_t LayerGetColor(int32_t hLayer) const;
    void LayerPutColor(int32_t hLayer, int32_t color);
    bool LayerGetVisible(int32_t hLayer) const;
    void LayerPutVisible(int32_t hLayer, bool visible);
    bool LayerGetLock(int32_t hLayer) const;
    void LayerPutLock(int32_t hLayer, bool locked);
    int32_t LayerGetUserData(int32_t hLayer) const;
    void LayerPutUserData(int32_t hLayer, int32_t value);
    // Entities of a layer in drawing order, erased ones left out.
    int32_t LayerGetFirstEntity(int32_t hLayer) const;
    int32_t LayerGetNextEntity(int32_t hLayer, int32_t hEnt) const;
    int32_t LayerGetEntityCount(int32_t hLayer) const;
    bool SetCurLayer(int32_t hLayer);
    int32_t GetCurLayer() const;

    // Blocks: while a block is current, Add* puts entities into it instead of on a layer.
    int32_t AddBlock(const std::string& name);
    void SetCurBlock(int32_t hBlock);
    int32_t BlockGetFirstEntity(int32_t hBlock) const;
    int32_t BlockGetNextEntity(int32_t hBlock, int32_t hEnt) const;
    std::string BlockGetName(int32_t hBlock) const;

    // Adding entities; each returns the new handle, 0 when refused.
    int32_t AddPoint(double x, double y, double z = 0);
    int32_t AddLine(double x1, double y1, double x2, double y2);
    int32_t AddCircle(double cx, double cy, double radius, double startAngle = 0);
    // Counter-clockwise from startAngle to endAngle (degrees).
    int32_t AddArc(double cx, double cy, double radius, double startAngle, double endAngle);
    int32_t AddEllipse(double cx, double cy, double radH, double radV, double rotAngle = 0);
    int32_t AddEllipticArc(double cx, double cy, double radH, double radV, double rotAngle, double startAngle,
                           double endAngle);
    // Text: lines split by '\n'; the point is where the alignment puts it (horizontal: 0 left,
    // 1 centre, 2 right; vertical: 0 baseline, 1 bottom, 2 middle, 3 top); angle in degrees, the width
    // factor stretches the letters along the line.
    int32_t AddText(const std::string& text, double x, double y, double height, double angle = 0,
                    double widthFactor = 1, int32_t hAlign = 0, int32_t vAlign = 0);
    int32_t AddShape(const std::string& name, double x, double y);
    int32_t AddInsert(int32_t hBlock, double x, double y, double scaleX = 1, double scaleY = 1,
                      double angle = 0);
    // An entity of a kind the document only keeps (VC_ENT_FOREIGN), with its reference point.
    int32_t AddForeign(const std::string& kindName, double x, double y);
    int32_t GetBlockCount() const { return static_cast<int32_t>(FBlocks.size()); }
    int32_t GetBlockByName(const std::string& name) const; // ASCII case ignored, 0 when none

    // The vertex buffer behind AddPolyline.
    void ClearVertices() { FVertexBuffer.clear(); }
    bool AddVertex(double x, double y, double z = 0, double bulge = 0);
    int32_t GetVertexCount() const { return static_cast<int32_t>(FVertexBuffer.size()); }
    // A polyline of the buffered vertices (at least two); the buffer stays as it is.
    int32_t AddPolyline(int32_t fit = VC_PLINE_LINEAR, bool closed = false);

    // Hatches: the boundaries collected by AddHatchPath go into the next AddHatch. Boundaries inside
    // others are islands (the fill alternates inwards). Pattern: one line family per line or ';',
    // "angle,x-origin,y-origin,x-offset,y-offset", lengths scaled by scale and the angle turned by angle.
    bool AddHatchPath(int32_t hEnt);
    int32_t GetHatchPathCount() const { return static_cast<int32_t>(FHatchPaths.size()); }
    int32_t AddHatch(const std::string& name, const std::string& pattern, double scale, double angle);
    std::string HatchGetPattern(int32_t hEnt) const;
    int32_t HatchGetNumPaths(int32_t hEnt) const;

    // Entities in general.
    int32_t GetEntityByID(int32_t id) const;
    int32_t EntityGetID(int32_t hEnt) const;
    int32_t EntityGetType(int32_t hEnt) const;
    int32_t EntityGetLayerID(int32_t hEnt) const;
    bool EntityPutLayerID(int32_t hEnt, int32_t layerId);
    int32_t EntityGetColor(int32_t hEnt) const;
    void EntityPutColor(int32_t hEnt, int32_t color);
    int32_t EntityGetUserData(int32_t hEnt) const;
    void EntityPutUserData(int32_t hEnt, int32_t value);
    bool EntityIsErased(int32_t hEnt) const;
    // erase true erases, false brings an erased entity back.
    bool EntityErase(int32_t hEnt, bool erase = true);
    int32_t EntityCopy(int32_t hEnt);
    bool EntityMove(int32_t hEnt, double dx, double dy);
    bool EntityScale(int32_t hEnt, double x0, double y0, double scale);
    bool EntityMirror(int32_t hEnt, double x1, double y1, double x2, double y2);
    // Breaks an entity into new ones with consecutive identifiers on its layer; the entity stays.
    // Polylines give lines and arcs, inserts their block's entities, hatches their lines, ellipses
    // one polyline along them (chords of 0.1); text (its outlines need a font: the drawing-import
    // wizard makes them), shapes and the other kinds give nothing (false, count 0).
    bool EntityExplode(int32_t hEnt, int32_t& count, int32_t& firstId);
    void Purge(int32_t mode);
    int32_t GetEntityCount() const { return static_cast<int32_t>(FEntities.size()); }

    // The selection: entities on layers, in identifier order.
    bool EntityPutSelect(int32_t hEnt, bool selected);
    bool EntityGetSelect(int32_t hEnt) const;
    void ClearSelection();
    int32_t GetSelCount() const;
    // Joins the first selected line, arc or open polyline with the selected ones whose ends meet its
    // ends within tolerance, end to end, into one polyline on its layer (closed, without a repeated
    // last vertex, when it closes up); the pieces joined are erased and deselected. The result, or 0
    // when nothing selected can be joined.
    int32_t SelJoin(double tolerance);
    // Every chain of the selection joined so, seeds in identifier order: the results in order.
    std::vector<int32_t> SelJoinAll(double tolerance);
    // Registers an edge for the control's own snapping; the document keeps no edges.
    void AddEdge(int32_t hEnt) { (void)hEnt; }

    // Points and lines.
    double PointGetX(int32_t hEnt) const { return VertexOf(hEnt, 0).x; }
    double PointGetY(int32_t hEnt) const { return VertexOf(hEnt, 0).y; }
    double LineGetX1(int32_t hEnt) const { return VertexOf(hEnt, 0).x; }
    double LineGetY1(int32_t hEnt) const { return VertexOf(hEnt, 0).y; }
    double LineGetX2(int32_t hEnt) const { return VertexOf(hEnt, 1).x; }
    double LineGetY2(int32_t hEnt) const { return VertexOf(hEnt, 1).y; }
    bool LineGetPoint1(int32_t hEnt, double& x, double& y, double& z) const;
    bool LineGetPoint2(int32_t hEnt, double& x, double& y, double& z) const;
    bool LinePutPoint1(int32_t hEnt, double x, double y, double z = 0);
    bool LinePutPoint2(int32_t hEnt, double x, double y, double z = 0);

    // Polylines.
    int32_t PlineGetNumVers(int32_t hEnt) const;
    // Grows with copies of the last vertex or shrinks from the end.
    bool PlinePutNumVers(int32_t hEnt, int32_t count);
    bool PlineGetVer(int32_t hEnt, int32_t index, double& x, double& y, double& z) const;
    bool PlinePutVer(int32_t hEnt, int32_t index, double x, double y, double z = 0);
    double PlineGetX(int32_t hEnt, int32_t index) const { return VertexOf(hEnt, index).x; }
    double PlineGetY(int32_t hEnt, int32_t index) const { return VertexOf(hEnt, index).y; }
    double PlineGetZ(int32_t hEnt, int32_t index) const { return VertexOf(hEnt, index).z; }
    bool PlinePutX(int32_t hEnt, int32_t index, double x);
    bool PlinePutY(int32_t hEnt, int32_t index, double y);
    bool PlinePutZ(int32_t hEnt, int32_t index, double z);
    double PlineGetBulge(int32_t hEnt, int32_t index) const { return VertexOf(hEnt, index).bulge; }
    bool PlinePutBulge(int32_t hEnt, int32_t index, double bulge);
    // Inserts a copy of vertex index after it; the new vertex has index + 1.
    bool PlineInsertVer(int32_t hEnt, int32_t index);
    bool PlineDeleteVer(int32_t hEnt, int32_t index);
    int32_t PlineGetFit(int32_t hEnt) const;
    bool PlinePutFit(int32_t hEnt, int32_t fit);
    bool PlineGetClosed(int32_t hEnt) const;
    bool PlinePutClosed(int32_t hEnt, bool closed);
    bool PlineGetStartTangent(int32_t hEnt, double& x, double& y) const;
    bool PlinePutStartTangent(int32_t hEnt, double x, double y);

    // Arc-like entities. Angles in degrees; ArcGetAngle is the signed sweep (negative: clockwise).
    int32_t ArcGetType(int32_t hEnt) const;
    bool ArcGetCenter(int32_t hEnt, double& x, double& y) const;
    double ArcGetCenterX(int32_t hEnt) const;
    double ArcGetCenterY(int32_t hEnt) const;
    double ArcGetRadius(int32_t hEnt) const;
    double ArcGetRadH(int32_t hEnt) const;
    double ArcGetRadV(int32_t hEnt) const;
    bool ArcPutRadH(int32_t hEnt, double radius);
    bool ArcPutRadV(int32_t hEnt, double radius);
    double ArcGetStartAngle(int32_t hEnt) const;
    double ArcGetAngle(int32_t hEnt) const;
    double ArcGetRotAngle(int32_t hEnt) const;
    bool ArcGetStartPt(int32_t hEnt, double& x, double& y, double& z) const;
    bool ArcGetEndPt(int32_t hEnt, double& x, double& y, double& z) const;

    // What a view draws: every entity on the layers as a string of points in drawing units, inserts
    // expanded with their blocks, curves as chords of at most DrawChordDegrees. Colour is the
    // entity's own (by-layer and by-block resolved). Gives false when the points would pass the budget.
    struct TDrawItem {
        int32_t hEnt = 0;  // the entity on the layer (the insert, for what its block holds)
        int32_t kind = 0;  // VC_ENT_POINT, VC_ENT_TEXT or a line string
        int32_t layer = 0; // layer handle
        int32_t color = 7;
        bool closed = false;
        std::vector<TVertex> pts;
        std::string text;
        double height = 0;
        std::vector<double> dashes; // drawing units as a line type gives them; empty: solid
        double weight = 0;          // millimetres; 0 the thinnest line
    };
    static constexpr double DrawChordDegrees = 4;
    bool BuildDrawList(std::vector<TDrawItem>& out) const;
    // Extents of everything on the layers, hidden layers included; false for an empty drawing.
    bool GetExtents(double& left, double& bottom, double& right, double& top) const;

    // Line types: name and dash pattern ("0.1, -0.65": dashes positive, gaps negative, 0 a dot).
    int32_t AddLinetype(const std::string& name, const std::string& pattern);
    int32_t GetLinetypeByName(const std::string& name) const;
    std::string LinetypeGetPattern(int32_t hLinetype) const;
    // How an entity's lines are drawn: a line type by name ("" or "BYLAYER": its layer's; "BYBLOCK"
    // and names the drawing does not define: solid), scaled by its factor; a weight in hundredths of
    // a millimetre (-1 its layer's, -2 by block and -3 the default: the thinnest line).
    bool EntityPutLinetype(int32_t hEnt, const std::string& name, double scale = 1);
    std::string EntityGetLinetype(int32_t hEnt) const;
    bool EntityPutLineweight(int32_t hEnt, int32_t weight);
    int32_t EntityGetLineweight(int32_t hEnt) const;
    void LayerPutLinetype(int32_t hLayer, const std::string& name);
    void LayerPutLineweight(int32_t hLayer, int32_t weight);

    // Text, shapes and inserts; TextGetText of a foreign entity is the name of its kind.
    std::string TextGetText(int32_t hEnt) const;
    // A text's placement; false for other kinds.
    bool TextGetPoint(int32_t hEnt, double& x, double& y) const;
    double TextGetHeight(int32_t hEnt) const;
    double TextGetAngle(int32_t hEnt) const;
    double TextGetWidthFactor(int32_t hEnt) const;
    bool TextGetAlign(int32_t hEnt, int32_t& hAlign, int32_t& vAlign) const;
    int32_t InsertGetBlock(int32_t hEnt) const;
    double InsertGetScaleX(int32_t hEnt) const;
    double InsertGetScaleY(int32_t hEnt) const;
    double InsertGetAngle(int32_t hEnt) const;
    bool InsertGetPoint(int32_t hEnt, double& x, double& y) const;

private:
    struct TEntity {
        int32_t id = 0;
        int32_t type = 0;
        int32_t layerId = 0; // 0 while in a block
        int32_t blockId = 0; // the block that holds it, 0 on a layer
        int32_t color = 256; // by layer
        int32_t userData = 0;
        bool erased = false;
        bool selected = false;
        std::vector<TVertex> verts; // point, line ends, polyline vertices, text/shape/insert point
        bool closed = false;
        int32_t fit = 0;
        double tanX = 0, tanY = 0;
        int32_t arcType = 0;
        double cx = 0, cy = 0, radH = 0, radV = 0, startAngle = 0, sweep = 0, rotAngle = 0;
        std::string text;
        double height = 0;
        int32_t insBlock = 0;
        double scaleX = 1, scaleY = 1, angle = 0; // inserts; a text's width factor and angle too
        int32_t hAlign = 0, vAlign = 0;           // text
        std::vector<std::vector<TVertex>> paths;  // hatch boundaries as point rings
        std::string pattern;
        std::string linetype;
        double ltScale = 1;
        int32_t lineweight = -1;
    };
    struct TLayer {
        int32_t id = 0;
        std::string name;
        int32_t color = 7;
        bool visible = true;
        bool locked = false;
        int32_t userData = 0;
        std::string linetype;
        int32_t lineweight = -3;
    };
    struct TBlock {
        std::string name;
        std::vector<int32_t> ids;
    };

    TEntity* Ent(int32_t hEnt);
    const TEntity* Ent(int32_t hEnt) const;
    const TEntity* Kind(int32_t hEnt, int32_t type) const;
    TEntity* Kind(int32_t hEnt, int32_t type);
    const TLayer* Lay(int32_t hLayer) const;
    TLayer* Lay(int32_t hLayer);
    const TVertex& VertexOf(int32_t hEnt, int32_t index) const;
    TVertex* VertexAt(int32_t hEnt, int32_t index);
    int32_t Store(TEntity e);
    // A shape or foreign entity: a name and one point.
    int32_t StoreNamed(int32_t type, const std::string& name, double x, double y);
    int32_t StoreArc(int32_t type, int32_t arcType, double cx, double cy, double radH, double radV,
                     double rot, double start, double sweep);
    bool Transform(TEntity& e, const double m[6], bool insertQuirks) const;
    std::vector<TEntity> ExplodePieces(const TEntity& e, bool& ok) const;
    bool Outline(const TEntity& e, std::vector<TVertex>& ring) const;
    // A line, circular arc or open polyline as vertices with bulges, travel order; false otherwise.
    bool JoinPiece(const TEntity& e, std::vector<TVertex>& out) const;
    std::vector<int32_t> JoinSelected(double tolerance, bool all);
    // A polyline's vertices with each bulged segment as points along its arc: chords of the drawing
    // angle for a view, of the boundary length within the budget otherwise.
    bool PolylinePoints(const TEntity& e, std::vector<TVertex>& out, bool forDrawing) const;
    bool BlockUses(int32_t block, int32_t wanted) const;
    // The dash lengths and weight an entity is drawn with on the layer, placed at the scale; "by
    // block" takes the placing insert's.
    void LineStyle(const TEntity& e, int32_t layer, double scale, const TDrawItem& byBlock,
                   TDrawItem& item) const;
    // byBlock: the colour, dashes and weight of the insert that places the entity.
    bool DrawEntity(const TEntity& e, const double m[6], int32_t layer, int32_t hEnt,
                    const TDrawItem& byBlock, int32_t depth, size_t& points,
                    std::vector<TDrawItem>& out) const;

    std::map<int32_t, TEntity> FEntities;
    std::vector<TLayer> FLayers;
    std::vector<TBlock> FBlocks;
    std::vector<TVertex> FVertexBuffer;
    std::vector<std::vector<TVertex>> FHatchPaths;
    int32_t FNextId = 1;
    int32_t FNextLayerId = 1;
    int32_t FCurLayer = 0; // layer id
    int32_t FCurBlock = 0; // block index + 1, 0 for none
    TVecadView* FView = nullptr;
    std::string FLastError;
    std::vector<std::pair<std::string, std::string>> FLinetypes;
};

} // namespace dev
