/*
 * Keeps a two-dimensional drawing in memory (layers, blocks, entities and linetypes) and lets
 * callers reach it through integer handles. The adding methods check their numbers, fill an entity
 * and pass it to Store, which gives it an id and puts it in the model or in the current block.
 * Polylines and hatches are built in two stages, from vertices and boundary rings gathered
 * beforehand in shared buffers. Moving, scaling, mirroring and exploding run entities through
 * affine maps on copies, so that a failure leaves the stored one as it was. BuildDrawList walks
 * the model and flattens nested inserts, curves and styles into simple items, from which the
 * extents are measured too.
 */
#include "platform/devices/Vecad.h"

#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace dev {

namespace {

// Handles are offset from the identifiers so that one can never be taken for the other.
constexpr int32_t EntityBase = 0x100000;
// The ranges must not overlap. Entity ids stop at MaxId, so entity handles run from 0x100001 to
// 0x1FFFFF and stay well below the first layer handle.
constexpr int32_t LayerBase = 0x2000000;
constexpr int32_t BlockBase = 0x3000000;
// The highest entity id. Store refuses to go past it, which keeps entity handles inside their own
// range.
constexpr int32_t MaxId = 0xFFFFF;
constexpr double Pi = std::numbers::pi;

// Chord length used when a curve becomes a hatch boundary.
constexpr double BoundaryChord = 0.1;

// Whole circles and whole ellipses are stored as VC_ENT_ARC too and told apart by arcType. Both
// types fill the same centre, radius, rotation and sweep fields.
bool ArcLikeKind(int32_t type) {
    return type == VC_ENT_ARC || type == VC_ENT_ELLARC;
}

// Rejects NaN and infinities before they reach an entity, because a single such coordinate would
// spread through the maps, the sorting and the extents.
bool Finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

double Rad(double degrees) {
    return degrees * Pi / 180;
}

double Deg(double radians) {
    return radians * 180 / Pi;
}

// fmod keeps the sign of its argument, hence the correction: -90 gives 270 and 725 gives 5. A full
// 360 becomes 0, so callers that mean a whole turn must handle that case themselves.
double Wrap360(double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360;
    return a;
}

// An affine map x' = a x + b y + tx, y' = c x + d y + ty.
struct TAffine {
    // The default values are the identity map.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    void Apply(double& x, double& y) const {
        // The new x is held back because the line for y still needs the old one.
        const double nx = a * x + b * y + tx;
        y = c * x + d * y + ty;
        x = nx;
    }
    // Maps the unit vector at this angle and reads its direction back with atan2. The translation
    // is left out since a direction has no position. A quarter turn (a 0, b -1, c 1, d 0) takes 30
    // to 120.
    double MapAngle(double degrees) const {
        const double x = std::cos(Rad(degrees)), y = std::sin(Rad(degrees));
        return Wrap360(Deg(std::atan2(c * x + d * y, a * x + b * y)));
    }
    // A negative determinant means the map swaps clockwise and counter-clockwise.
    bool Mirrors() const { return a * d - b * c < 0; }
    // The square root of the area factor, so unequal scales are averaged geometrically: 2 along x
    // and 8 along y give 4.
    double LengthScale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

// Builds the reflection in the line through two points. The translation is chosen so that the
// first point maps onto itself. For the line x = 3, taken from (3, 0) to (3, 1), a is -1 and tx is
// 6, so x = 1 goes to 5.
TAffine Mirror(double x1, double y1, double x2, double y2) {
    const double ux = x2 - x1, uy = y2 - y1, len2 = ux * ux + uy * uy;
    TAffine m;
    // Two equal points give no direction to divide by, so the identity is returned.
    if (len2 == 0) return m;
    m.a = (ux * ux - uy * uy) / len2;
    m.b = m.c = 2 * ux * uy / len2;
    m.d = -m.a;
    m.tx = x1 - (m.a * x1 + m.b * y1);
    m.ty = y1 - (m.c * x1 + m.d * y1);
    return m;
}

// The n + 1 points at equal steps along an arc about (cx, cy) with half-axes rh and rv turned by rot,
// from angle a0 by sweep (degrees), both ends included.
void AppendArcPoints(double cx, double cy, double rh, double rv, double rot, double a0, double sweep,
                     size_t n, std::vector<TVecad::TVertex>& out) {
    // The rotation is the same for all points, so its sine and cosine are worked out once.
    const double cr = std::cos(Rad(rot)), sr = std::sin(Rad(rot));
    // n must be at least 1 because it is a divisor below. ArcRing passes 8 or more and Chords 2 or
    // more.
    for (size_t k = 0; k <= n; ++k) {
        const double t = Rad(a0 + sweep * static_cast<double>(k) / static_cast<double>(n));
        // With unequal half-axes t is the parameter of the ellipse and not the direction seen from
        // its centre. The two agree on a circle.
        const double px = rh * std::cos(t), py = rv * std::sin(t);
        out.push_back({cx + px * cr - py * sr, cy + px * sr + py * cr, 0, 0});
    }
}

// Points along an arc about (cx, cy) from angle a0 by sweep (degrees), both ends included.
bool ArcRing(double cx, double cy, double rh, double rv, double rot, double a0, double sweep,
             std::vector<TVecad::TVertex>& out, size_t budget) {
    // The larger half-axis gives an upper bound for the length, so no chord comes out longer than
    // BoundaryChord. A full circle of radius 10 is 62.83 long and gets 629 steps, which is 630
    // points.
    const double length = std::fabs(Rad(sweep)) * std::max(rh, rv);
    const double steps = std::ceil(length / BoundaryChord);
    // At least 8 steps keep a tiny circle round, and the upper limit keeps a huge or infinite
    // length within what the cast can hold.
    const size_t n = static_cast<size_t>(std::clamp(steps, 8.0, 1e12));
    // The budget is compared before anything is appended, so a refused arc costs no memory and
    // leaves out as it was. The points already in out count towards it.
    if (!std::isfinite(length) || out.size() + n + 1 > budget) return false;
    AppendArcPoints(cx, cy, rh, rv, rot, a0, sweep, n, out);
    return true;
}

// Points along an arc for drawing: chords of at most DrawChordDegrees, both ends included.
void Chords(double cx, double cy, double rh, double rv, double rot, double a0, double sweep,
            std::vector<TVecad::TVertex>& out) {
    // The number of chords follows from the sweep alone and not from the radius, so it is bounded
    // without a budget. Even a very short arc keeps a middle point.
    const size_t n = static_cast<size_t>(std::clamp(std::ceil(std::fabs(sweep) / TVecad::DrawChordDegrees),
                                                    2.0, 360.0 / TVecad::DrawChordDegrees));
    AppendArcPoints(cx, cy, rh, rv, rot, a0, sweep, n, out);
}

// Centre, radius, start angle and signed sweep of a bulged polyline segment: the bulge is the tangent of
// a quarter of the included angle, positive counter-clockwise.
void BulgeArc(const TVecad::TVertex& p, const TVecad::TVertex& q, double& cx, double& cy, double& r,
              double& start, double& sweep) {
    // The bulge must not be 0, as the sine and tangent below are divisors; callers treat such
    // segments as straight first. From (0, 0) to (2, 0) with bulge 1 theta is a half turn, giving
    // radius 1, centre (1, 0), start 180 and sweep 180.
    const double theta = 4 * std::atan(p.bulge);
    const double chord = std::hypot(q.x - p.x, q.y - p.y);
    r = std::fabs(chord / (2 * std::sin(theta / 2)));
    // Signed distance from the middle of the chord to the centre, measured along the left-hand
    // normal. It is negative for a clockwise arc of less than a half turn, and the side changes
    // again once the arc exceeds a half turn.
    const double h = chord / 2 / std::tan(theta / 2);
    const double nx = -(q.y - p.y) / chord, ny = (q.x - p.x) / chord;
    cx = (p.x + q.x) / 2 + nx * h;
    cy = (p.y + q.y) / 2 + ny * h;
    start = Wrap360(Deg(std::atan2(p.y - cy, p.x - cx)));
    sweep = Deg(theta);
}

// One family of parallel hatch lines. Row 0 runs through (x0, y0) at angle degrees, and row k lies
// k * dy further along the normal. ParsePattern guarantees that dy is positive.
struct TPatternLine {
    double angle, x0, y0, dx, dy;
};

// Reads rows split by semicolons or line breaks, each with exactly five numbers separated by
// commas. With scale 2 and turn 10, "45,0,0,0,3; 135,0,0,0,3" gives angles 55 and 145, both with
// spacing 6. After a false result out may hold the rows read so far, so callers must discard it.
bool ParsePattern(const std::string& pattern, double scale, double turn, std::vector<TPatternLine>& out) {
    std::string text = pattern;
    std::replace(text.begin(), text.end(), ';', '\n');
    size_t from = 0;
    while (from <= text.size()) {
        size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        const std::string line = vcl::Trim(text.substr(from, to - from));
        from = to + 1;
        // Blank rows are passed over, which permits a trailing semicolon.
        if (line.empty()) continue;
        std::vector<double> v;
        size_t p = 0;
        // Reading goes on to a sixth number so that a row that is too long is noticed and refused,
        // not silently cut to five.
        while (p <= line.size() && v.size() < 6) {
            size_t q = line.find(',', p);
            if (q == std::string::npos) q = line.size();
            double value = 0;
            if (!vcl::TryStrToFloat(vcl::Trim(line.substr(p, q - p)), value) || !std::isfinite(value))
                return false;
            v.push_back(value);
            p = q + 1;
        }
        if (v.size() != 5) return false;
        // The sign of the spacing is dropped because rows are laid out on both sides of row 0
        // anyway, and exploding needs a positive divisor for its rounding to go the right way.
        const double spacing = std::fabs(v[4] * scale);
        // Written as a negation so that NaN fails as well as zero.
        if (!(spacing > 0) || !std::isfinite(spacing)) return false;
        out.push_back({v[0] + turn, v[1] * scale, v[2] * scale, v[3] * scale, spacing});
    }
    // A pattern without a single row counts as a failure.
    return !out.empty();
}

} // namespace

// New is what creates the first layer, so no TVecad exists without a current layer.
TVecad::TVecad() {
    New();
}

void TVecad::Regen() {
    // A drawing may have no view, in which case the request is dropped.
    if (FView) FView->Regen();
}

void TVecad::Redraw() {
    if (FView) FView->Redraw();
}

// Empties the drawing but leaves the view attached. Ids start again at 1, so handles kept from the
// earlier contents may later point at unrelated new objects.
void TVecad::New() {
    FEntities.clear();
    FLayers.clear();
    FBlocks.clear();
    FVertexBuffer.clear();
    FHatchPaths.clear();
    FLinetypes.clear();
    FNextId = 1;
    FNextLayerId = 1;
    FCurBlock = 0;
    // AddLayer returns a handle while FCurLayer holds a bare id, hence the conversion.
    FCurLayer = LayerGetID(AddLayer("0"));
}

// ---- layers

int32_t TVecad::AddLayer(const std::string& name, int32_t color) {
    TLayer l;
    // Ids are counted up and not taken from the position, so deleting a layer does not change the
    // handles of the others.
    l.id = FNextLayerId++;
    l.name = name;
    l.color = color;
    FLayers.push_back(l);
    return LayerBase + l.id;
}

// The last remaining layer is refused, since there must be one to be current. The model entities
// on the layer go at once and cannot be restored by EntityErase; parts of blocks are left alone.
bool TVecad::DeleteLayer(int32_t hLayer) {
    const TLayer* l = Lay(hLayer);
    if (!l || FLayers.size() < 2) return false;
    // The id is copied because l no longer points at this layer once it has been removed from
    // FLayers.
    const int32_t id = l->id;
    for (auto it = FEntities.begin(); it != FEntities.end();)
        it = it->second.layerId == id && !it->second.blockId ? FEntities.erase(it) : std::next(it);
    FLayers.erase(std::find_if(FLayers.begin(), FLayers.end(), [&](const TLayer& x) { return x.id == id; }));
    if (FCurLayer == id) FCurLayer = FLayers.front().id;
    return true;
}

// The index counts from 0 in the order the layers were added and shifts down when an earlier layer
// is deleted, unlike the id.
int32_t TVecad::GetLayer(int32_t index) const {
    if (index < 0 || index >= GetLayerCount()) return 0;
    return LayerBase + FLayers[static_cast<size_t>(index)].id;
}

int32_t TVecad::GetLayerByID(int32_t id) const {
    return Lay(LayerBase + id) ? LayerBase + id : 0;
}

// Names are not kept unique; when two layers match, the one added first wins.
int32_t TVecad::GetLayerByName(const std::string& name) const {
    for (const TLayer& l : FLayers)
        if (vcl::SameText(l.name, name)) return LayerBase + l.id;
    return 0;
}

// Gives 0 both for the last layer and for an unknown handle, so a caller's loop ends in either
// case.
int32_t TVecad::GetNextLayer(int32_t hLayer) const {
    for (size_t i = 0; i + 1 < FLayers.size(); ++i)
        if (LayerBase + FLayers[i].id == hLayer) return LayerBase + FLayers[i + 1].id;
    return 0;
}

// Other layer methods look their handle up here. The pointer leads into FLayers and must not be
// kept across adding or deleting layers.
const TVecad::TLayer* TVecad::Lay(int32_t hLayer) const {
    for (const TLayer& l : FLayers)
        if (LayerBase + l.id == hLayer) return &l;
    return nullptr;
}

TVecad::TLayer* TVecad::Lay(int32_t hLayer) {
    // Casting the const away is allowed because this overload is called on a non-const object.
    return const_cast<TLayer*>(static_cast<const TVecad*>(this)->Lay(hLayer));
}

// Ids begin at 1, so 0 can stand for an unknown layer.
int32_t TVecad::LayerGetID(int32_t hLayer) const {
    const TLayer* l = Lay(hLayer);
    return l ? l->id : 0;
}

std::string TVecad::LayerGetName(int32_t hLayer) const {
    const TLayer* l = Lay(hLayer);
    return l ? l->name : std::string();
}

void TVecad::LayerPutName(int32_t hLayer, const std::string& name) {
    if (TLayer* l = Lay(hLayer)) l->name = name;
}

int32_t TVecad::LayerGetColor(int32_t hLayer) const {
    const TLayer* l = Lay(hLayer);
    return l ? l->color : 0;
}

void TVecad::LayerPutColor(int32_t hLayer, int32_t color) {
    if (TLayer* l = Lay(hLayer)) l->color = color;
}

// An unknown layer is reported as hidden, and LayerGetLock reports it as unlocked.
bool TVecad::LayerGetVisible(int32_t hLayer) const {
    const TLayer* l = Lay(hLayer);
    return l && l->visible;
}

void TVecad::LayerPutVisible(int32_t hLayer, bool visible) {
    if (TLayer* l = Lay(hLayer)) l->visible = visible;
}

bool TVecad::LayerGetLock(int32_t hLayer) const {
    const TLayer* l = Lay(hLayer);
    return l && l->locked;
}

void TVecad::LayerPutLock(int32_t hLayer, bool locked) {
    if (TLayer* l = Lay(hLayer)) l->locked = locked;
}

int32_t TVecad::LayerGetUserData(int32_t hLayer) const {
    const TLayer* l = Lay(hLayer);
    return l ? l->userData : 0;
}

void TVecad::LayerPutUserData(int32_t hLayer, int32_t value) {
    if (TLayer* l = Lay(hLayer)) l->userData = value;
}

// Entities come in order of id, which is the order of creation. Parts of blocks and erased
// entities are passed over.
int32_t TVecad::LayerGetFirstEntity(int32_t hLayer) const {
    const int32_t id = LayerGetID(hLayer);
    if (id == 0) return 0;
    for (const auto& [eid, e] : FEntities)
        if (e.layerId == id && e.blockId == 0 && !e.erased) return EntityBase + eid;
    return 0;
}

int32_t TVecad::LayerGetNextEntity(int32_t hLayer, int32_t hEnt) const {
    const int32_t id = LayerGetID(hLayer);
    if (id == 0 || hEnt <= EntityBase) return 0;
    // upper_bound looks for the next larger id, so hEnt itself need not exist any more. A caller
    // may therefore delete the current entity and still go on from its handle.
    for (auto it = FEntities.upper_bound(hEnt - EntityBase); it != FEntities.end(); ++it)
        if (it->second.layerId == id && it->second.blockId == 0 && !it->second.erased)
            return EntityBase + it->first;
    return 0;
}

int32_t TVecad::LayerGetEntityCount(int32_t hLayer) const {
    int32_t n = 0;
    // Counts by the same walk that callers use, so erased entities are left out here too.
    for (int32_t h = LayerGetFirstEntity(hLayer); h; h = LayerGetNextEntity(hLayer, h))
        ++n;
    return n;
}

// An unknown handle leaves the current layer as it was.
bool TVecad::SetCurLayer(int32_t hLayer) {
    const int32_t id = LayerGetID(hLayer);
    if (id == 0) return false;
    FCurLayer = id;
    return true;
}

int32_t TVecad::GetCurLayer() const {
    return LayerBase + FCurLayer;
}

// ---- blocks

int32_t TVecad::AddBlock(const std::string& name) {
    // The handle carries the block's position plus one, which works because blocks keep their
    // places until New. The new block does not become current until SetCurBlock is called.
    FBlocks.push_back({name, {}});
    return BlockBase + static_cast<int32_t>(FBlocks.size());
}

// Any handle that is not a block, 0 included, switches back to adding entities to the model.
void TVecad::SetCurBlock(int32_t hBlock) {
    const int32_t index = hBlock - BlockBase;
    FCurBlock = index >= 1 && index <= static_cast<int32_t>(FBlocks.size()) ? index : 0;
}

// Unlike the walk over a layer, this one and BlockGetNextEntity also deliver parts marked as
// erased.
int32_t TVecad::BlockGetFirstEntity(int32_t hBlock) const {
    const int32_t index = hBlock - BlockBase;
    if (index < 1 || index > static_cast<int32_t>(FBlocks.size())) return 0;
    const auto& ids = FBlocks[static_cast<size_t>(index - 1)].ids;
    return ids.empty() ? 0 : EntityBase + ids.front();
}

int32_t TVecad::BlockGetNextEntity(int32_t hBlock, int32_t hEnt) const {
    const int32_t index = hBlock - BlockBase;
    if (index < 1 || index > static_cast<int32_t>(FBlocks.size())) return 0;
    const auto& ids = FBlocks[static_cast<size_t>(index - 1)].ids;
    // The place is found by searching, so hEnt must still be in the block for the walk to
    // continue.
    auto it = std::find(ids.begin(), ids.end(), hEnt - EntityBase);
    if (it == ids.end() || ++it == ids.end()) return 0;
    return EntityBase + *it;
}

std::string TVecad::BlockGetName(int32_t hBlock) const {
    const int32_t index = hBlock - BlockBase;
    if (index < 1 || index > static_cast<int32_t>(FBlocks.size())) return {};
    return FBlocks[static_cast<size_t>(index - 1)].name;
}

// ---- adding entities

int32_t TVecad::Store(TEntity e) {
    // When the ids have run out nothing is stored and the caller gets 0.
    if (FNextId > MaxId) return 0;
    e.id = FNextId++;
    if (FCurBlock) {
        e.blockId = FCurBlock;
        // A part of a block has no layer of its own; it takes the layer of the insert that places
        // it. The blockId set here is also what keeps it out of the walks over the model.
        e.layerId = 0;
        FBlocks[static_cast<size_t>(FCurBlock - 1)].ids.push_back(e.id);
    } else if (e.layerId == 0) {
        // An entity that already brings a layer keeps it, as the pieces of an exploded entity do.
        e.layerId = FCurLayer;
    }
    // The id is read out first because e is moved from in the next step.
    const int32_t id = e.id;
    FEntities.emplace(id, std::move(e));
    return EntityBase + id;
}

int32_t TVecad::AddPoint(double x, double y, double z) {
    if (!Finite({x, y, z})) return 0;
    TEntity e;
    e.type = VC_ENT_POINT;
    e.verts = {{x, y, z, 0}};
    return Store(std::move(e));
}

int32_t TVecad::AddLine(double x1, double y1, double x2, double y2) {
    if (!Finite({x1, y1, x2, y2})) return 0;
    TEntity e;
    e.type = VC_ENT_LINE;
    e.verts = {{x1, y1, 0, 0}, {x2, y2, 0, 0}};
    return Store(std::move(e));
}

// The common end of the circle, arc and ellipse methods. Both radii must be positive, and the
// sweep must already be above 0 and at most 360, counter-clockwise, since it is stored as given.
int32_t TVecad::StoreArc(int32_t type, int32_t arcType, double cx, double cy, double radH, double radV,
                         double rot, double start, double sweep) {
    if (!Finite({cx, cy, radH, radV, rot, start, sweep}) || !(radH > 0) || !(radV > 0)) return 0;
    TEntity e;
    e.type = type;
    e.arcType = arcType;
    e.cx = cx;
    e.cy = cy;
    e.radH = radH;
    e.radV = radV;
    e.rotAngle = rot;
    e.startAngle = Wrap360(start);
    e.sweep = sweep;
    return Store(std::move(e));
}

int32_t TVecad::AddCircle(double cx, double cy, double radius, double startAngle) {
    // The start angle matters even for a full circle, because ArcGetStartPt and ArcGetEndPt report
    // the point there.
    return StoreArc(VC_ENT_ARC, VC_ARC_CIRCLE, cx, cy, radius, radius, 0, startAngle, 360);
}

int32_t TVecad::AddArc(double cx, double cy, double radius, double startAngle, double endAngle) {
    // From 350 to 10 the difference of -340 wraps to a sweep of 20. Equal angles wrap to 0 and are
    // taken as a whole turn.
    double sweep = Wrap360(endAngle - startAngle);
    if (sweep == 0) sweep = 360;
    return StoreArc(VC_ENT_ARC, VC_ARC_ARC, cx, cy, radius, radius, 0, startAngle, sweep);
}

int32_t TVecad::AddEllipse(double cx, double cy, double radH, double radV, double rotAngle) {
    // A whole ellipse has type VC_ENT_ARC, while an elliptical arc has VC_ENT_ELLARC. Both share
    // the same arcType, so the entity type is needed to tell them apart.
    return StoreArc(VC_ENT_ARC, VC_ARC_ELLIPSE, cx, cy, radH, radV, rotAngle, 0, 360);
}

int32_t TVecad::AddEllipticArc(double cx, double cy, double radH, double radV, double rotAngle,
                               double startAngle, double endAngle) {
    double sweep = Wrap360(endAngle - startAngle);
    if (sweep == 0) sweep = 360;
    return StoreArc(VC_ENT_ELLARC, VC_ARC_ELLIPSE, cx, cy, radH, radV, rotAngle, startAngle, sweep);
}

int32_t TVecad::AddText(const std::string& text, double x, double y, double height, double angle,
                        double widthFactor, int32_t hAlign, int32_t vAlign) {
    if (!Finite({x, y, height, angle, widthFactor})) return 0;
    TEntity e;
    e.type = VC_ENT_TEXT;
    e.text = text;
    e.height = height;
    e.angle = angle;
    // Text has no scales of its own, so scaleX holds the width factor; TextGetWidthFactor reads it
    // back from there.
    e.scaleX = widthFactor;
    e.hAlign = std::clamp(hAlign, 0, 2);
    e.vAlign = std::clamp(vAlign, 0, 3);
    e.verts = {{x, y, 0, 0}};
    return Store(std::move(e));
}

// Shapes and foreign entities differ only in their type; both are a name at a point.
int32_t TVecad::StoreNamed(int32_t type, const std::string& name, double x, double y) {
    if (!Finite({x, y})) return 0;
    TEntity e;
    e.type = type;
    e.text = name;
    e.verts = {{x, y, 0, 0}};
    return Store(std::move(e));
}

int32_t TVecad::AddShape(const std::string& name, double x, double y) {
    return StoreNamed(VC_ENT_SHAPE, name, x, y);
}

int32_t TVecad::AddInsert(int32_t hBlock, double x, double y, double scaleX, double scaleY, double angle) {
    const int32_t index = hBlock - BlockBase;
    if (index < 1 || index > static_cast<int32_t>(FBlocks.size())) return 0;
    // A negative scale is allowed and mirrors the block. A zero scale would flatten it and is
    // refused.
    if (!Finite({x, y, scaleX, scaleY, angle}) || scaleX == 0 || scaleY == 0) return 0;
    // The check follows nested inserts as well: if B already contains A, then B cannot be inserted
    // while A is the current block. The recursion in BlockUses, DrawEntity and others ends because
    // of this.
    if (FCurBlock && BlockUses(index, FCurBlock)) return 0; // a block may not contain itself
    TEntity e;
    e.type = VC_ENT_INSERT;
    e.insBlock = index;
    e.scaleX = scaleX;
    e.scaleY = scaleY;
    e.angle = angle;
    e.verts = {{x, y, 0, 0}};
    return Store(std::move(e));
}

// Stands in for an entity of a kind that is not drawn. The name stays readable through
// TextGetText.
int32_t TVecad::AddForeign(const std::string& kindName, double x, double y) {
    return StoreNamed(VC_ENT_FOREIGN, kindName, x, y);
}

int32_t TVecad::GetBlockByName(const std::string& name) const {
    for (size_t i = 0; i < FBlocks.size(); ++i)
        if (vcl::SameText(FBlocks[i].name, name)) return BlockBase + static_cast<int32_t>(i + 1);
    return 0;
}

bool TVecad::BlockUses(int32_t block, int32_t wanted) const {
    if (block == wanted) return true;
    // Searches depth first through the inserts in the block. Erased parts count too, since
    // EntityErase can bring them back. The lookup with at relies on Purge removing ids from the
    // blocks together with their entities.
    for (int32_t id : FBlocks[static_cast<size_t>(block - 1)].ids) {
        const TEntity& e = FEntities.at(id);
        if (e.type == VC_ENT_INSERT && BlockUses(e.insBlock, wanted)) return true;
    }
    return false;
}

bool TVecad::AddVertex(double x, double y, double z, double bulge) {
    // The buffer is held to PointBudget, which in turn bounds the polylines made from it.
    if (!Finite({x, y, z, bulge}) || FVertexBuffer.size() >= PointBudget) return false;
    FVertexBuffer.push_back({x, y, z, bulge});
    return true;
}

int32_t TVecad::AddPolyline(int32_t fit, bool closed) {
    // A new polyline needs two vertices, though later deletions may bring it down to one.
    if (FVertexBuffer.size() < 2) return 0;
    TEntity e;
    e.type = VC_ENT_POLYLINE;
    // The vertices are copied and the buffer stays filled, so another AddPolyline would use the
    // same points again.
    e.verts = FVertexBuffer;
    e.fit = fit;
    e.closed = closed;
    return Store(std::move(e));
}

// ---- hatches

bool TVecad::PolylinePoints(const TEntity& e, std::vector<TVertex>& out, bool forDrawing) const {
    // Each segment adds its start and any points in between but not its end, which the next
    // segment supplies. A closed polyline thus has no repeated point, while an open one still
    // lacks its last vertex and callers must add it. There must be at least one vertex, or n - 1
    // would wrap around.
    const size_t n = e.verts.size();
    const size_t segments = e.closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        const TVertex& p = e.verts[i];
        const TVertex& q = e.verts[(i + 1) % n];
        // Bulges count only for the linear fit; with another fit the vertices are joined by
        // straight lines.
        if (p.bulge == 0 || e.fit != VC_PLINE_LINEAR) {
            out.push_back(p);
            continue;
        }
        double cx, cy, r, start, sweep;
        BulgeArc(p, q, cx, cy, r, start, sweep);
        // Drawing uses a fixed angular step, while a boundary needs short chords and may therefore
        // exceed the point budget and fail.
        if (forDrawing)
            Chords(cx, cy, r, r, 0, start, sweep, out);
        else if (!ArcRing(cx, cy, r, r, 0, start, sweep, out, PointBudget))
            return false;
        // Both arc helpers include the end point, which is the start of the next segment and would
        // otherwise appear twice.
        out.pop_back();
    }
    return true;
}

// Turns an entity into one ring of straight edges for a hatch. The edge from the last point back
// to the first is implied, so an open polyline is closed by a straight line.
bool TVecad::Outline(const TEntity& e, std::vector<TVertex>& ring) const {
    ring.clear();
    if (e.type == VC_ENT_POLYLINE) {
        if (!PolylinePoints(e, ring, false)) return false;
        // The arcs have been broken into chords by now, so leftover bulges would only mislead
        // later users of the ring.
        for (TVertex& v : ring)
            v.z = v.bulge = 0;
        if (!e.closed) ring.push_back({e.verts.back().x, e.verts.back().y, 0, 0});
    } else if (e.type == VC_ENT_ARC && e.arcType != VC_ARC_ARC) {
        // This branch is for whole circles and ellipses, so the sweep is always a full turn.
        if (!ArcRing(e.cx, e.cy, e.radH, e.radV, e.rotAngle, e.startAngle, 360, ring, PointBudget))
            return false;
    } else {
        return false;
    }
    // Fewer than three points enclose no area.
    return ring.size() >= 3;
}

bool TVecad::AddHatchPath(int32_t hEnt) {
    // The ring is a snapshot: moving or deleting the entity later does not change the hatch. Rings
    // collect in FHatchPaths until AddHatch takes them all.
    const TEntity* e = Ent(hEnt);
    std::vector<TVertex> ring;
    if (!e || !Outline(*e, ring)) return false;
    FHatchPaths.push_back(std::move(ring));
    return true;
}

int32_t TVecad::AddHatch(const std::string& name, const std::string& pattern, double scale, double angle) {
    // The rows are parsed here only to prove that the pattern is usable. The entity keeps the
    // text, which is parsed again when the hatch is exploded.
    std::vector<TPatternLine> lines;
    const bool ok =
        !FHatchPaths.empty() && Finite({scale, angle}) && ParsePattern(pattern, scale, angle, lines);
    if (!ok) {
        // A failed attempt also drops the collected rings, so that they cannot slip into the next
        // hatch.
        FHatchPaths.clear();
        return 0;
    }
    TEntity e;
    e.type = VC_ENT_HATCH;
    e.text = name;
    e.pattern = pattern;
    e.scaleX = e.scaleY = scale;
    e.angle = angle;
    e.paths = std::move(FHatchPaths);
    // A moved-from vector has no promised contents, so it is emptied explicitly.
    FHatchPaths.clear();
    return Store(std::move(e));
}

std::string TVecad::HatchGetPattern(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_HATCH);
    return e ? e->pattern : std::string();
}

int32_t TVecad::HatchGetNumPaths(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_HATCH);
    return e ? static_cast<int32_t>(e->paths.size()) : 0;
}

// ---- entities in general

TVecad::TEntity* TVecad::Ent(int32_t hEnt) {
    auto it = FEntities.find(hEnt - EntityBase);
    // Erased entities are still found, since they stay in the map until Purge. A null result
    // covers handles of other kinds as well as unknown ids.
    return hEnt > EntityBase && it != FEntities.end() ? &it->second : nullptr;
}

const TVecad::TEntity* TVecad::Ent(int32_t hEnt) const {
    auto it = FEntities.find(hEnt - EntityBase);
    return hEnt > EntityBase && it != FEntities.end() ? &it->second : nullptr;
}

// Gives null for a wrong type as well as for an unknown handle, so a getter needs just one test
// for both.
const TVecad::TEntity* TVecad::Kind(int32_t hEnt, int32_t type) const {
    const TEntity* e = Ent(hEnt);
    return e && e->type == type ? e : nullptr;
}

TVecad::TEntity* TVecad::Kind(int32_t hEnt, int32_t type) {
    TEntity* e = Ent(hEnt);
    return e && e->type == type ? e : nullptr;
}

int32_t TVecad::GetEntityByID(int32_t id) const {
    // Erased entities and parts of blocks are found as well.
    return id > 0 && FEntities.count(id) ? EntityBase + id : 0;
}

int32_t TVecad::EntityGetID(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e ? e->id : 0;
}

int32_t TVecad::EntityGetType(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e ? e->type : 0;
}

int32_t TVecad::EntityGetLayerID(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e ? e->layerId : 0;
}

bool TVecad::EntityPutLayerID(int32_t hEnt, int32_t layerId) {
    TEntity* e = Ent(hEnt);
    // A part of a block is refused because it must keep layer id 0 and follow its insert.
    if (!e || e->blockId || GetLayerByID(layerId) == 0) return false;
    e->layerId = layerId;
    return true;
}

int32_t TVecad::EntityGetColor(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e ? e->color : 0;
}

void TVecad::EntityPutColor(int32_t hEnt, int32_t color) {
    if (TEntity* e = Ent(hEnt)) e->color = color;
}

int32_t TVecad::EntityGetUserData(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e ? e->userData : 0;
}

void TVecad::EntityPutUserData(int32_t hEnt, int32_t value) {
    if (TEntity* e = Ent(hEnt)) e->userData = value;
}

bool TVecad::EntityIsErased(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e && e->erased;
}

// Only sets or clears the mark, so an erased entity can be restored until Purge removes it.
bool TVecad::EntityErase(int32_t hEnt, bool erase) {
    TEntity* e = Ent(hEnt);
    if (!e) return false;
    e->erased = erase;
    return true;
}

int32_t TVecad::EntityCopy(int32_t hEnt) {
    const TEntity* e = Ent(hEnt);
    if (!e) return 0;
    // A full copy, whose old id is replaced in Store. Marks for erased and selected are not
    // inherited.
    TEntity copy = *e;
    copy.erased = false;
    copy.selected = false;
    copy.blockId = 0;
    if (copy.layerId == 0) copy.layerId = FCurLayer;
    const int32_t saveBlock = FCurBlock;
    // Copies go into the model even when a block is current or the source is part of one. Store
    // follows FCurBlock, so it is set aside for the call and put back afterwards.
    FCurBlock = 0;
    const int32_t h = Store(std::move(copy));
    FCurBlock = saveBlock;
    return h;
}

namespace {
void ApplyAll(std::vector<TVecad::TVertex>& verts, const TAffine& m) {
    // The map is flat, so heights and bulges are left untouched here.
    for (TVecad::TVertex& v : verts)
        m.Apply(v.x, v.y);
}
} // namespace

// Moves an entity by an affine map. insertQuirks places what the control takes from a block the way
// it always has: bulges, start tangents, circles and ellipses are not mirrored and ellipses come out
// with their horizontal radius in both directions; callers repair those afterwards.
bool TVecad::Transform(TEntity& e, const double mm[6], bool insertQuirks) const {
    // Changes e step by step and may return false halfway, so callers pass a copy and keep it only
    // on success.
    const TAffine m{mm[0], mm[1], mm[2], mm[3], mm[4], mm[5]};
    const bool mirrored = m.Mirrors();
    ApplyAll(e.verts, m);
    for (auto& ring : e.paths)
        ApplyAll(ring, m);
    // A reflection turns a counter-clockwise arc into a clockwise one, which for a bulge is a
    // change of sign.
    if (e.type == VC_ENT_POLYLINE && mirrored && !insertQuirks) {
        for (TVertex& v : e.verts)
            v.bulge = -v.bulge;
        e.tanY = -e.tanY;
    }
    if (ArcLikeKind(e.type)) {
        TAffine place = m;
        if (insertQuirks && mirrored && e.arcType != VC_ARC_ARC) {
            // the same rotation and scale with the block's Y reflection left out
            place.b = -place.b;
            place.d = -place.d;
        }
        place.Apply(e.cx, e.cy);
        // a reflected counter-clockwise sweep runs clockwise: start it from the mapped end instead
        const double from = place.Mirrors() ? e.startAngle + e.sweep : e.startAngle;
        // For a circular arc from 0 to 90 mirrored in the y axis, the old end at 90 becomes the
        // new start and maps to 90. The sweep stays 90, so the arc now ends at 180.
        e.startAngle = place.MapAngle(from);
        e.rotAngle = place.MapAngle(e.rotAngle);
        // One common factor is applied to both radii, so unequal scales do not turn a circle into
        // an ellipse: scales of 2 and 8 multiply its radius by 4.
        const double s = m.LengthScale();
        e.radH *= s;
        e.radV *= s;
        if (insertQuirks && e.arcType == VC_ARC_ELLIPSE) e.radV = e.radH;
    }
    if (e.type == VC_ENT_TEXT) {
        // Placed text keeps reading left to right: a reflection turns it but does not mirror it.
        e.angle = m.MapAngle(e.angle);
        e.height *= m.LengthScale();
        if (!Finite({e.angle, e.height})) return false;
    }
    if (e.type == VC_ENT_INSERT) {
        // A nested insert takes on the placing insert's rotation and scale: its own axes are mapped
        // and read back as an angle and two scales (a shear of unequal scales is left out).
        const double c = std::cos(Rad(e.angle)), s = std::sin(Rad(e.angle));
        // u is where the insert's scaled X axis ends up and v is the same for its Y axis.
        const double ux = (m.a * c + m.b * s) * e.scaleX, uy = (m.c * c + m.d * s) * e.scaleX;
        const double vx = (-m.a * s + m.b * c) * e.scaleY, vy = (-m.c * s + m.d * c) * e.scaleY;
        const double angle = std::atan2(uy, ux);
        e.angle = Deg(angle);
        e.scaleX = std::hypot(ux, uy);
        // The part of v at right angles to the new X axis, with its sign kept, so a reflection
        // shows up as a negative Y scale. A plain insert at angle 0 mirrored in the y axis becomes
        // angle 180 with scales 1 and -1.
        e.scaleY = -std::sin(angle) * vx + std::cos(angle) * vy;
        if (!Finite({e.angle, e.scaleX, e.scaleY}) || e.scaleX == 0 || e.scaleY == 0) return false;
    }
    // Finite input can still overflow in the multiplications, hence this check on the results.
    if (!Finite({e.cx, e.cy, e.radH, e.radV})) return false;
    for (const TVertex& v : e.verts)
        if (!Finite({v.x, v.y})) return false;
    return true;
}

bool TVecad::EntityMove(int32_t hEnt, double dx, double dy) {
    TEntity* e = Ent(hEnt);
    if (!e || !Finite({dx, dy})) return false;
    // The map is tried on a copy, so an overflow leaves the entity unchanged. EntityScale and
    // EntityMirror work the same way.
    TEntity moved = *e;
    double m[6] = {1, 0, 0, 1, dx, dy};
    if (!Transform(moved, m, false)) return false;
    *e = std::move(moved);
    return true;
}

bool TVecad::EntityScale(int32_t hEnt, double x0, double y0, double scale) {
    TEntity* e = Ent(hEnt);
    if (!e || !Finite({x0, y0, scale}) || scale == 0) return false;
    TEntity scaled = *e;
    // The translation keeps (x0, y0) in place. With x0 = 10 and scale 3 it is -20, so 10 stays 10
    // and 12 goes to 16. A negative scale adds a half turn and is not a reflection.
    double m[6] = {scale, 0, 0, scale, x0 - scale * x0, y0 - scale * y0};
    if (!Transform(scaled, m, false)) return false;
    *e = std::move(scaled);
    return true;
}

bool TVecad::EntityMirror(int32_t hEnt, double x1, double y1, double x2, double y2) {
    TEntity* e = Ent(hEnt);
    // Two equal points define no mirror line.
    if (!e || !Finite({x1, y1, x2, y2}) || (x1 == x2 && y1 == y2)) return false;
    const TAffine a = Mirror(x1, y1, x2, y2);
    TEntity mirrored = *e;
    double m[6] = {a.a, a.b, a.c, a.d, a.tx, a.ty};
    if (!Transform(mirrored, m, false)) return false;
    *e = std::move(mirrored);
    return true;
}

// Computes the pieces without storing them. An empty result with ok still true means that there
// was nothing to break up; ok turns false when the work exceeds the budget or a number overflows.
std::vector<TVecad::TEntity> TVecad::ExplodePieces(const TEntity& e, bool& ok) const {
    std::vector<TEntity> out;
    ok = true;
    TEntity piece;
    piece.layerId = e.layerId;
    piece.color = e.color;
    if (e.type == VC_ENT_POLYLINE) {
        const size_t n = e.verts.size();
        const size_t segments = e.closed ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            // Both vertices are copies, so clearing their bulges does not touch the polyline being
            // exploded.
            TVertex p = e.verts[i], q = e.verts[(i + 1) % n];
            TEntity s = piece;
            if (p.bulge == 0 || e.fit != VC_PLINE_LINEAR) {
                s.type = VC_ENT_LINE;
                p.bulge = q.bulge = 0;
                s.verts = {p, q};
            } else {
                double r, start, sweep;
                s.type = VC_ENT_ARC;
                s.arcType = VC_ARC_ARC;
                BulgeArc(p, q, s.cx, s.cy, r, start, sweep);
                s.radH = s.radV = r;
                // arcs are stored counter-clockwise
                s.startAngle = sweep >= 0 ? start : Wrap360(start + sweep);
                // A clockwise arc starting at 30 with sweep -90 is stored as start 300 and sweep
                // 90, which covers the same curve.
                s.sweep = std::fabs(sweep);
            }
            out.push_back(std::move(s));
        }
    } else if (e.type == VC_ENT_INSERT) {
        const TBlock& block = FBlocks[static_cast<size_t>(e.insBlock - 1)];
        const double c = std::cos(Rad(e.angle)), s = std::sin(Rad(e.angle));
        // Scale first, then rotation, then the move to the insertion point. DrawEntity builds the
        // same matrix, so exploding and drawing agree on where the parts go.
        double m[6] = {c * e.scaleX, -s * e.scaleY, s * e.scaleX, c * e.scaleY, e.verts[0].x, e.verts[0].y};
        for (int32_t id : block.ids) {
            TEntity p = FEntities.at(id);
            p.blockId = 0;
            p.erased = false;
            // The parts carry no layer inside the block, so they take over that of the insert.
            // Their colours stay their own.
            p.layerId = e.layerId;
            if (p.paths.size() + p.verts.size() > PointBudget) ok = false;
            if (!ok || !Transform(p, m, true)) {
                ok = false;
                return {};
            }
            out.push_back(std::move(p));
        }
    } else if (ArcLikeKind(e.type) && e.arcType == VC_ARC_ELLIPSE) {
        // An ellipse or elliptical arc gives one plain polyline along it.
        TEntity s = piece;
        s.type = VC_ENT_POLYLINE;
        if (!ArcRing(e.cx, e.cy, e.radH, e.radV, e.rotAngle, e.startAngle, e.sweep, s.verts, PointBudget)) {
            ok = false;
            return {};
        }
        out.push_back(std::move(s));
    } else if (e.type == VC_ENT_HATCH) {
        std::vector<TPatternLine> families;
        // AddHatch has already accepted this text with the same scale and angle, so the result
        // needs no test here.
        ParsePattern(e.pattern, e.scaleX, e.angle, families);
        for (const TPatternLine& f : families) {
            // Each family is worked in its own axes: u runs along the lines and n across them. The
            // position of a point along n decides which rows it lies between.
            const double ux = std::cos(Rad(f.angle)), uy = std::sin(Rad(f.angle));
            const double nx = -uy, ny = ux;
            // The extent of all rings across the lines limits which rows can meet the area.
            double vmin = 1e300, vmax = -1e300;
            for (const auto& ring : e.paths)
                for (const TVertex& v : ring) {
                    vmin = std::min(vmin, v.x * nx + v.y * ny);
                    vmax = std::max(vmax, v.x * nx + v.y * ny);
                }
            const double v0 = f.x0 * nx + f.y0 * ny;
            // The first and last row that touch the boundary. With v0 = 1, dy = 2 and an extent
            // from 4 to 9, k0 is 2 and k1 is 4, giving rows at 5, 7 and 9.
            const double k0 = std::ceil((vmin - v0) / f.dy), k1 = std::floor((vmax - v0) / f.dy);
            // The negated comparison also stops on NaN, not just on too many rows.
            if (!(k1 - k0 < static_cast<double>(PointBudget))) {
                ok = false;
                return {};
            }
            // Rows in increasing order against the edges that span them, so the work follows the
            // number of crossings rather than rows times edges.
            struct TEdge {
                // The reach of the edge across the lines, with pointers into the rings of e, which
                // do not change during the work.
                double vmin, vmax;
                const TVertex *p, *q;
            };
            std::vector<TEdge> edges;
            for (const auto& ring : e.paths)
                for (size_t i = 0; i < ring.size(); ++i) {
                    const TVertex& p = ring[i];
                    const TVertex& q = ring[(i + 1) % ring.size()];
                    const double pv = p.x * nx + p.y * ny, qv = q.x * nx + q.y * ny;
                    edges.push_back({std::min(pv, qv), std::max(pv, qv), &p, &q});
                }
            // Sorted by lower end, so that next only has to move forward as the rows rise.
            std::sort(edges.begin(), edges.end(),
                      [](const TEdge& a, const TEdge& b) { return a.vmin < b.vmin; });
            std::vector<const TEdge*> active;
            size_t next = 0, crossings = 0;
            std::vector<double> hits;
            for (double k = k0; k <= k1; ++k) {
                const double v = v0 + k * f.dy;
                // Edges join once the row reaches their lower end and leave once it has passed
                // their upper end. What remains in active is what this row can cross.
                while (next < edges.size() && edges[next].vmin <= v)
                    active.push_back(&edges[next++]);
                std::erase_if(active, [v](const TEdge* edge) { return edge->vmax < v; });
                crossings += active.size();
                // Few rows over a very detailed boundary can still be a lot of work, so the total
                // of edges looked at is limited as well.
                if (crossings > 4 * PointBudget) {
                    ok = false;
                    return {};
                }
                hits.clear();
                for (const TEdge* edge : active) {
                    const TVertex& p = *edge->p;
                    const TVertex& q = *edge->q;
                    const double pv = p.x * nx + p.y * ny, qv = q.x * nx + q.y * ny;
                    // An end lying exactly on the row counts as below it. Where a boundary passes
                    // through a vertex at 5, of the edges 3 to 5 and 5 to 8 only the second
                    // counts, so crossings stay paired. Edges parallel to the row drop out too,
                    // which keeps the divisor below from being 0.
                    if ((pv > v) == (qv > v)) continue;
                    const double t = (v - pv) / (qv - pv);
                    hits.push_back((p.x + t * (q.x - p.x)) * ux + (p.y + t * (q.y - p.y)) * uy);
                }
                std::sort(hits.begin(), hits.end());
                // Between the first and second crossing the row is inside, between the second and
                // third outside, and so on. Crossings at 0, 2, 6 and 10 give lines from 0 to 2 and
                // from 6 to 10, which is how an inner ring leaves a hole.
                for (size_t i = 0; i + 1 < hits.size(); i += 2) {
                    if (hits[i + 1] - hits[i] <= 0) continue;
                    if (out.size() >= PointBudget) {
                        ok = false;
                        return {};
                    }
                    TEntity line = piece;
                    line.type = VC_ENT_LINE;
                    // Turns the position along the line and the row offset back into x and y.
                    line.verts = {{hits[i] * ux + v * nx, hits[i] * uy + v * ny, 0, 0},
                                  {hits[i + 1] * ux + v * nx, hits[i + 1] * uy + v * ny, 0, 0}};
                    out.push_back(std::move(line));
                }
            }
        }
    }
    return out;
}

// Stores the pieces in the model and leaves the source entity in place. firstId is an id and not a
// handle; the pieces have consecutive ids from there, so firstId and count together name them all.
bool TVecad::EntityExplode(int32_t hEnt, int32_t& count, int32_t& firstId) {
    count = 0;
    firstId = 0;
    const TEntity* e = Ent(hEnt);
    if (!e) return false;
    bool ok = true;
    std::vector<TEntity> pieces = ExplodePieces(*e, ok);
    // Room for all ids is checked before the first piece is stored, so either all of them are
    // added or none. The sum is taken in 64 bits to rule out overflow.
    if (!ok || pieces.empty() || FNextId + static_cast<int64_t>(pieces.size()) > MaxId) return false;
    const int32_t saveBlock = FCurBlock;
    // Store would otherwise add the pieces to the current block.
    FCurBlock = 0;
    for (TEntity& p : pieces) {
        p.blockId = 0;
        const int32_t h = Store(std::move(p));
        if (count++ == 0) firstId = h - EntityBase;
    }
    FCurBlock = saveBlock;
    return true;
}

// Clearing the current layer marks its entities first and then runs the general removal, so
// entities erased earlier on other layers go as well. Other modes do nothing.
void TVecad::Purge(int32_t mode) {
    if (mode == VC_PURGE_LAYER) {
        for (auto& [id, e] : FEntities)
            if (e.layerId == FCurLayer && e.blockId == 0) e.erased = true;
    }
    if (mode == VC_PURGE_ERASED || mode == VC_PURGE_LAYER) {
        for (auto it = FEntities.begin(); it != FEntities.end();)
            it = it->second.erased ? FEntities.erase(it) : std::next(it);
        // Blocks must forget the removed ids, because drawing, exploding and BlockUses look them
        // up with at, which throws for a missing one.
        for (TBlock& b : FBlocks)
            std::erase_if(b.ids, [this](int32_t id) { return FEntities.count(id) == 0; });
    }
}

// ---- points, lines and polylines

const TVecad::TVertex& TVecad::VertexOf(int32_t hEnt, int32_t index) const {
    // A shared default vertex to refer to when the handle or index does not fit, so the reference
    // returned is valid in that case too.
    static const TVertex none;
    const TEntity* e = Ent(hEnt);
    if (!e || index < 0 || index >= static_cast<int32_t>(e->verts.size())) return none;
    return e->verts[static_cast<size_t>(index)];
}

// The writing counterpart of VertexOf. It gives null on a bad handle or index, since there is
// nothing to write to.
TVecad::TVertex* TVecad::VertexAt(int32_t hEnt, int32_t index) {
    TEntity* e = Ent(hEnt);
    if (!e || index < 0 || index >= static_cast<int32_t>(e->verts.size())) return nullptr;
    return &e->verts[static_cast<size_t>(index)];
}

bool TVecad::LineGetPoint1(int32_t hEnt, double& x, double& y, double& z) const {
    // The type is checked first because VertexOf accepts any kind of entity. On failure the output
    // values are left untouched.
    if (!Kind(hEnt, VC_ENT_LINE)) return false;
    const TVertex& v = VertexOf(hEnt, 0);
    x = v.x, y = v.y, z = v.z;
    return true;
}

bool TVecad::LineGetPoint2(int32_t hEnt, double& x, double& y, double& z) const {
    if (!Kind(hEnt, VC_ENT_LINE)) return false;
    const TVertex& v = VertexOf(hEnt, 1);
    x = v.x, y = v.y, z = v.z;
    return true;
}

bool TVecad::LinePutPoint1(int32_t hEnt, double x, double y, double z) {
    if (!Kind(hEnt, VC_ENT_LINE) || !Finite({x, y, z})) return false;
    *VertexAt(hEnt, 0) = {x, y, z, 0};
    return true;
}

bool TVecad::LinePutPoint2(int32_t hEnt, double x, double y, double z) {
    if (!Kind(hEnt, VC_ENT_LINE) || !Finite({x, y, z})) return false;
    *VertexAt(hEnt, 1) = {x, y, z, 0};
    return true;
}

int32_t TVecad::PlineGetNumVers(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_POLYLINE);
    return e ? static_cast<int32_t>(e->verts.size()) : 0;
}

bool TVecad::PlinePutNumVers(int32_t hEnt, int32_t count) {
    TEntity* e = Kind(hEnt, VC_ENT_POLYLINE);
    // At least one vertex must remain; the resize below and PolylinePoints both depend on it.
    if (!e || count < 1 || static_cast<size_t>(count) > PointBudget) return false;
    // When the polyline grows, the new vertices repeat the last one, its bulge included.
    e->verts.resize(static_cast<size_t>(count), e->verts.back());
    return true;
}

bool TVecad::PlineGetVer(int32_t hEnt, int32_t index, double& x, double& y, double& z) const {
    // The range is tested here because VertexOf answers a bad index with the default vertex, which
    // could not be told from a real one.
    if (!Kind(hEnt, VC_ENT_POLYLINE) || index < 0 || index >= PlineGetNumVers(hEnt)) return false;
    const TVertex& v = VertexOf(hEnt, index);
    x = v.x, y = v.y, z = v.z;
    return true;
}

bool TVecad::PlinePutVer(int32_t hEnt, int32_t index, double x, double y, double z) {
    TVertex* v = Kind(hEnt, VC_ENT_POLYLINE) ? VertexAt(hEnt, index) : nullptr;
    if (!v || !Finite({x, y, z})) return false;
    // The bulge of the vertex is kept; PlinePutBulge changes it.
    v->x = x, v->y = y, v->z = z;
    return true;
}

bool TVecad::PlinePutX(int32_t hEnt, int32_t index, double x) {
    TVertex* v = Kind(hEnt, VC_ENT_POLYLINE) ? VertexAt(hEnt, index) : nullptr;
    if (!v || !std::isfinite(x)) return false;
    v->x = x;
    return true;
}

bool TVecad::PlinePutY(int32_t hEnt, int32_t index, double y) {
    TVertex* v = Kind(hEnt, VC_ENT_POLYLINE) ? VertexAt(hEnt, index) : nullptr;
    if (!v || !std::isfinite(y)) return false;
    v->y = y;
    return true;
}

bool TVecad::PlinePutZ(int32_t hEnt, int32_t index, double z) {
    TVertex* v = Kind(hEnt, VC_ENT_POLYLINE) ? VertexAt(hEnt, index) : nullptr;
    if (!v || !std::isfinite(z)) return false;
    v->z = z;
    return true;
}

bool TVecad::PlinePutBulge(int32_t hEnt, int32_t index, double bulge) {
    TVertex* v = Kind(hEnt, VC_ENT_POLYLINE) ? VertexAt(hEnt, index) : nullptr;
    if (!v || !std::isfinite(bulge)) return false;
    v->bulge = bulge;
    return true;
}

bool TVecad::PlineInsertVer(int32_t hEnt, int32_t index) {
    TEntity* e = Kind(hEnt, VC_ENT_POLYLINE);
    if (!e || index < 0 || index >= static_cast<int32_t>(e->verts.size()) || e->verts.size() >= PointBudget)
        return false;
    const TVertex copy = e->verts[static_cast<size_t>(index)];
    // The copy goes right after the original, so A, B with index 0 becomes A, A, B. The caller
    // then moves the new vertex where it belongs.
    e->verts.insert(e->verts.begin() + index + 1, copy);
    return true;
}

bool TVecad::PlineDeleteVer(int32_t hEnt, int32_t index) {
    // The last vertex cannot be deleted, for the same reason that PlinePutNumVers refuses a count
    // of 0.
    TEntity* e = Kind(hEnt, VC_ENT_POLYLINE);
    if (!e || index < 0 || index >= static_cast<int32_t>(e->verts.size()) || e->verts.size() <= 1)
        return false;
    e->verts.erase(e->verts.begin() + index);
    return true;
}

int32_t TVecad::PlineGetFit(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_POLYLINE);
    return e ? e->fit : 0;
}

bool TVecad::PlinePutFit(int32_t hEnt, int32_t fit) {
    TEntity* e = Kind(hEnt, VC_ENT_POLYLINE);
    if (!e) return false;
    // The value is stored unchecked. Anything but VC_PLINE_LINEAR makes the bulges count for
    // nothing in drawing, boundaries and exploding, though they remain stored.
    e->fit = fit;
    return true;
}

bool TVecad::PlineGetClosed(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_POLYLINE);
    return e && e->closed;
}

bool TVecad::PlinePutClosed(int32_t hEnt, bool closed) {
    TEntity* e = Kind(hEnt, VC_ENT_POLYLINE);
    if (!e) return false;
    e->closed = closed;
    return true;
}

bool TVecad::PlineGetStartTangent(int32_t hEnt, double& x, double& y) const {
    const TEntity* e = Kind(hEnt, VC_ENT_POLYLINE);
    if (!e) return false;
    x = e->tanX, y = e->tanY;
    return true;
}

bool TVecad::PlinePutStartTangent(int32_t hEnt, double x, double y) {
    TEntity* e = Kind(hEnt, VC_ENT_POLYLINE);
    if (!e || !Finite({x, y})) return false;
    e->tanX = x, e->tanY = y;
    return true;
}

// ---- arc-like entities

int32_t TVecad::ArcGetType(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e && ArcLikeKind(e->type) ? e->arcType : 0;
}

bool TVecad::ArcGetCenter(int32_t hEnt, double& x, double& y) const {
    const TEntity* e = Ent(hEnt);
    if (!e || !ArcLikeKind(e->type)) return false;
    x = e->cx, y = e->cy;
    return true;
}

double TVecad::ArcGetCenterX(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e && ArcLikeKind(e->type) ? e->cx : 0;
}

double TVecad::ArcGetCenterY(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e && ArcLikeKind(e->type) ? e->cy : 0;
}

double TVecad::ArcGetRadius(int32_t hEnt) const {
    return ArcGetRadH(hEnt);
}

double TVecad::ArcGetRadH(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e && ArcLikeKind(e->type) ? e->radH : 0;
}

double TVecad::ArcGetRadV(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e && ArcLikeKind(e->type) ? e->radV : 0;
}

bool TVecad::ArcPutRadH(int32_t hEnt, double radius) {
    TEntity* e = Ent(hEnt);
    if (!e || !ArcLikeKind(e->type) || !std::isfinite(radius) || !(radius > 0)) return false;
    e->radH = radius;
    // Circles and circular arcs must keep both radii equal, so setting one sets the other.
    // ArcPutRadV does the same from its side.
    if (e->arcType != VC_ARC_ELLIPSE) e->radV = radius;
    return true;
}

bool TVecad::ArcPutRadV(int32_t hEnt, double radius) {
    TEntity* e = Ent(hEnt);
    if (!e || !ArcLikeKind(e->type) || !std::isfinite(radius) || !(radius > 0)) return false;
    e->radV = radius;
    if (e->arcType != VC_ARC_ELLIPSE) e->radH = radius;
    return true;
}

double TVecad::ArcGetStartAngle(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e && ArcLikeKind(e->type) ? e->startAngle : 0;
}

double TVecad::ArcGetAngle(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    // This is the angle covered and not the end angle: an arc from 350 to 10 gives 20.
    return e && ArcLikeKind(e->type) ? e->sweep : 0;
}

double TVecad::ArcGetRotAngle(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e && ArcLikeKind(e->type) ? e->rotAngle : 0;
}

namespace {
// Uses the same ellipse parameter as AppendArcPoints, so the end points reported here lie on the
// curve as it is drawn.
void PointAt(double cx, double cy, double rh, double rv, double rot, double a, double& x, double& y) {
    const double px = rh * std::cos(Rad(a)), py = rv * std::sin(Rad(a));
    const double c = std::cos(Rad(rot)), s = std::sin(Rad(rot));
    x = cx + px * c - py * s;
    y = cy + px * s + py * c;
}
} // namespace

bool TVecad::ArcGetStartPt(int32_t hEnt, double& x, double& y, double& z) const {
    const TEntity* e = Ent(hEnt);
    if (!e || !ArcLikeKind(e->type)) return false;
    PointAt(e->cx, e->cy, e->radH, e->radV, e->rotAngle, e->startAngle, x, y);
    z = 0;
    return true;
}

bool TVecad::ArcGetEndPt(int32_t hEnt, double& x, double& y, double& z) const {
    const TEntity* e = Ent(hEnt);
    if (!e || !ArcLikeKind(e->type)) return false;
    // A circle ends exactly where it starts; adding 360 degrees first could give a slightly
    // different point through rounding.
    const double end = e->arcType == VC_ARC_CIRCLE ? e->startAngle : e->startAngle + e->sweep;
    PointAt(e->cx, e->cy, e->radH, e->radV, e->rotAngle, end, x, y);
    z = 0;
    return true;
}

// ---- text, shapes and inserts

std::string TVecad::TextGetText(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    // Hatches also use the text field for their name, but it is not given out as text here.
    return e && (e->type == VC_ENT_TEXT || e->type == VC_ENT_SHAPE || e->type == VC_ENT_FOREIGN)
               ? e->text
               : std::string();
}

bool TVecad::TextGetPoint(int32_t hEnt, double& x, double& y) const {
    const TEntity* e = Kind(hEnt, VC_ENT_TEXT);
    if (!e) return false;
    x = e->verts[0].x;
    y = e->verts[0].y;
    return true;
}

double TVecad::TextGetHeight(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_TEXT);
    return e ? e->height : 0;
}

double TVecad::TextGetAngle(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_TEXT);
    return e ? e->angle : 0;
}

double TVecad::TextGetWidthFactor(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_TEXT);
    // A width factor of 1 is the neutral answer for something that is not text.
    return e ? e->scaleX : 1;
}

bool TVecad::TextGetAlign(int32_t hEnt, int32_t& hAlign, int32_t& vAlign) const {
    const TEntity* e = Kind(hEnt, VC_ENT_TEXT);
    if (!e) return false;
    hAlign = e->hAlign;
    vAlign = e->vAlign;
    return true;
}

int32_t TVecad::InsertGetBlock(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_INSERT);
    return e ? BlockBase + e->insBlock : 0;
}

double TVecad::InsertGetScaleX(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_INSERT);
    return e ? e->scaleX : 0;
}

double TVecad::InsertGetScaleY(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_INSERT);
    return e ? e->scaleY : 0;
}

double TVecad::InsertGetAngle(int32_t hEnt) const {
    const TEntity* e = Kind(hEnt, VC_ENT_INSERT);
    return e ? e->angle : 0;
}

bool TVecad::InsertGetPoint(int32_t hEnt, double& x, double& y) const {
    const TEntity* e = Kind(hEnt, VC_ENT_INSERT);
    if (!e) return false;
    x = e->verts[0].x, y = e->verts[0].y;
    return true;
}

// ---- drawing

namespace {
// Linetype handles begin above the ranges used for entities, layers and blocks.
constexpr int32_t LinetypeBase = 0x4000000;

// The result applies n first and m second. Drawing relies on this order: a part is placed by its
// own insert before the outer ones act on it.
void Compose(const double m[6], const double n[6], double out[6]) {
    // out = m * n for maps x' = a x + b y + tx, y' = c x + d y + ty stored as {a, b, c, d, tx, ty}
    out[0] = m[0] * n[0] + m[1] * n[2];
    out[1] = m[0] * n[1] + m[1] * n[3];
    out[2] = m[2] * n[0] + m[3] * n[2];
    out[3] = m[2] * n[1] + m[3] * n[3];
    out[4] = m[0] * n[4] + m[1] * n[5] + m[4];
    out[5] = m[2] * n[4] + m[3] * n[5] + m[5];
}

} // namespace

// Calls itself for the parts of inserts, with m as the map from the current block to the drawing.
// Layer and handle stay those of the outermost insert, so whatever is drawn leads back to an
// entity in the model. It returns false once the point budget is exceeded, and out then holds an
// incomplete list.
bool TVecad::DrawEntity(const TEntity& e, const double m[6], int32_t layer, int32_t hEnt,
                        const TDrawItem& byBlock, int32_t depth, size_t& points,
                        std::vector<TDrawItem>& out) const {
    int32_t color = e.color;
    // 256 takes the colour from the layer and 0 from the enclosing insert. If the layer is not
    // found, 7 is used.
    if (color == 256) {
        const TLayer* l = Lay(layer);
        color = l ? l->color : 7;
    } else if (color == 0) {
        color = byBlock.color;
    }
    const double scale = std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2]));
    if (e.type == VC_ENT_INSERT) {
        // Inserts nested too deeply are left out without failing, so the rest of the drawing still
        // appears.
        if (depth >= MaxBlockDepth) return true;
        const double c = std::cos(Rad(e.angle)), s = std::sin(Rad(e.angle));
        const double n[6] = {c * e.scaleX, -s * e.scaleY, s * e.scaleX,
                             c * e.scaleY, e.verts[0].x,  e.verts[0].y};
        double mm[6];
        Compose(m, n, mm);
        TDrawItem style;
        style.color = color;
        // The insert's own style is resolved first, because its parts may refer to it for colour,
        // weight or dashes.
        LineStyle(e, layer, scale, byBlock, style);
        for (int32_t id : FBlocks[static_cast<size_t>(e.insBlock - 1)].ids) {
            const TEntity& p = FEntities.at(id);
            if (!p.erased && !DrawEntity(p, mm, layer, hEnt, style, depth + 1, points, out)) return false;
        }
        return true;
    }
    TDrawItem item;
    item.hEnt = hEnt;
    item.layer = layer;
    item.color = color;
    item.kind = e.type;
    LineStyle(e, layer, scale, byBlock, item);
    switch (e.type) {
    case VC_ENT_POINT:
    case VC_ENT_TEXT:
    case VC_ENT_SHAPE:
        item.pts = {e.verts[0]};
        item.text = e.text;
        // Heights are lengths and must grow with the map, which the point transformation below
        // does not cover.
        item.height = e.height * std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2]));
        break;
    case VC_ENT_LINE:
        item.pts = e.verts;
        break;
    case VC_ENT_POLYLINE:
        if (!PolylinePoints(e, item.pts, true)) return false;
        // PolylinePoints leaves out the end of the last segment. A closed polyline returns to its
        // first vertex, an open one ends at its last.
        item.pts.push_back(e.closed ? e.verts.front() : e.verts.back());
        break;
    case VC_ENT_ARC:
    case VC_ENT_ELLARC:
        Chords(e.cx, e.cy, e.radH, e.radV, e.rotAngle, e.startAngle, e.sweep, item.pts);
        item.closed = e.sweep >= 360;
        break;
    case VC_ENT_HATCH:
        // A hatch is drawn as its boundary rings alone, one closed outline each. The lines of its
        // pattern come into being only when it is exploded.
        for (const auto& ring : e.paths) {
            TDrawItem r = item;
            r.kind = VC_ENT_POLYLINE;
            r.pts = ring;
            r.closed = true;
            points += ring.size();
            if (points > PointBudget) return false;
            for (TVertex& v : r.pts)
                TAffine{m[0], m[1], m[2], m[3], m[4], m[5]}.Apply(v.x, v.y);
            out.push_back(std::move(r));
        }
        return true;
    default:
        return true; // foreign entities show nothing
    }
    // The count runs across the whole drawing, not per entity, so many inserts of a large block
    // are stopped as well.
    points += item.pts.size();
    if (points > PointBudget) return false;
    const TAffine a{m[0], m[1], m[2], m[3], m[4], m[5]};
    for (TVertex& v : item.pts)
        a.Apply(v.x, v.y);
    // Lines, arcs and polylines all leave here as polylines, so the receiver has to deal with just
    // four kinds.
    if (item.kind != VC_ENT_POINT && item.kind != VC_ENT_TEXT && item.kind != VC_ENT_SHAPE)
        item.kind = VC_ENT_POLYLINE;
    out.push_back(std::move(item));
    return true;
}

bool TVecad::BuildDrawList(std::vector<TDrawItem>& out) const {
    out.clear();
    size_t points = 0;
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    for (const auto& [id, e] : FEntities) {
        // Parts of blocks are not drawn by themselves but only through the inserts that place
        // them. Layer visibility is not looked at here; each item carries its layer handle for
        // that.
        if (e.erased || e.blockId) continue;
        const int32_t layer = GetLayerByID(e.layerId);
        if (!DrawEntity(e, identity, layer, EntityBase + id, TDrawItem{}, 0, points, out)) return false;
    }
    return true;
}

// Measures the flattened drawing, so inserts count with their placed parts. Points, texts and
// shapes count with their position alone. An empty drawing gives false and four zeros.
bool TVecad::GetExtents(double& left, double& bottom, double& right, double& top) const {
    std::vector<TDrawItem> items;
    BuildDrawList(items);
    bool any = false;
    left = bottom = right = top = 0;
    for (const TDrawItem& item : items)
        for (const TVertex& v : item.pts) {
            // The first point sets the box, since starting from the zeros above would always
            // stretch it to the origin.
            if (!any) {
                left = right = v.x;
                bottom = top = v.y;
                any = true;
            }
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            bottom = std::min(bottom, v.y);
            top = std::max(top, v.y);
        }
    return any;
}

int32_t TVecad::AddLinetype(const std::string& name, const std::string& pattern) {
    // A name already present keeps its old pattern and gives back its existing handle.
    if (const int32_t h = GetLinetypeByName(name)) return h;
    FLinetypes.emplace_back(name, pattern);
    return LinetypeBase + static_cast<int32_t>(FLinetypes.size());
}

int32_t TVecad::GetLinetypeByName(const std::string& name) const {
    for (size_t i = 0; i < FLinetypes.size(); ++i)
        if (vcl::SameText(FLinetypes[i].first, name)) return LinetypeBase + static_cast<int32_t>(i + 1);
    return 0;
}

bool TVecad::EntityPutLinetype(int32_t hEnt, const std::string& name, double scale) {
    TEntity* e = Ent(hEnt);
    if (!e || !Finite({scale})) return false;
    // The linetype is kept by name and looked up when drawing, so it may be added later than the
    // entity that uses it.
    e->linetype = name;
    // Zero and negative scales become 1, as they would collapse the pattern or swap dashes and
    // gaps.
    e->ltScale = scale > 0 ? scale : 1;
    return true;
}

std::string TVecad::EntityGetLinetype(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e ? e->linetype : std::string();
}

bool TVecad::EntityPutLineweight(int32_t hEnt, int32_t weight) {
    TEntity* e = Ent(hEnt);
    if (!e) return false;
    // LineStyle reads -1 as the weight of the layer and -2 as that of the enclosing insert, so the
    // lower limit must leave room for them.
    e->lineweight = std::clamp(weight, -3, 211);
    return true;
}

int32_t TVecad::EntityGetLineweight(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e ? e->lineweight : -1;
}

void TVecad::LayerPutLinetype(int32_t hLayer, const std::string& name) {
    if (TLayer* l = Lay(hLayer)) l->linetype = name;
}

void TVecad::LayerPutLineweight(int32_t hLayer, int32_t weight) {
    if (TLayer* l = Lay(hLayer)) l->lineweight = std::clamp(weight, -3, 211);
}

void TVecad::LineStyle(const TEntity& e, int32_t layer, double scale, const TDrawItem& byBlock,
                       TDrawItem& item) const {
    const TLayer* l = Lay(layer);
    // An entity weight of -1 defers to the layer. Without a layer -3 is used, which ends up as
    // width 0.
    const int32_t weight = e.lineweight == -1 ? (l ? l->lineweight : -3) : e.lineweight;
    // Positive weights are hundredths, so 25 becomes 0.25. Zero and the remaining negative values
    // give 0.
    item.weight = weight == -2 ? byBlock.weight : weight > 0 ? weight / 100.0 : 0;
    item.dashes.clear();
    if (vcl::SameText(e.linetype, "BYBLOCK")) {
        // The dashes of the insert already include its scales, so they are taken over without
        // scaling them again.
        item.dashes = byBlock.dashes;
        return;
    }
    // No linetype at all means the same as naming the layer's.
    const bool byLayer = e.linetype.empty() || vcl::SameText(e.linetype, "BYLAYER");
    const std::string name = byLayer ? (l ? l->linetype : std::string()) : e.linetype;
    if (name.empty() || vcl::SameText(name, "CONTINUOUS")) return;
    const int32_t h = GetLinetypeByName(name);
    // An unknown name is drawn as a solid line and is not an error.
    if (!h) return;
    const std::string pattern = LinetypeGetPattern(h);
    for (const char* at = pattern.data(); at < pattern.data() + pattern.size();) {
        // This cannot run past the end, because a std::string is followed by a zero character that
        // matches neither separator.
        while (*at == ' ' || *at == ',')
            ++at;
        double d = 0;
        // from_chars ignores the locale, so the decimal sign is always a point. At the first thing
        // that is not a number reading stops, and the numbers before it are kept.
        const auto [end, ec] = std::from_chars(at, pattern.data() + pattern.size(), d);
        if (ec != std::errc() || end == at) break;
        // Positive lengths are dashes and negative ones gaps. A length of 5 with entity scale 2
        // and map scale 3 becomes 30.
        if (std::isfinite(d)) item.dashes.push_back(d * e.ltScale * scale);
        at = end;
    }
    // A pattern without a gap is a solid line.
    if (std::none_of(item.dashes.begin(), item.dashes.end(), [](double d) { return d < 0; }))
        item.dashes.clear();
}

std::string TVecad::LinetypeGetPattern(int32_t hLinetype) const {
    const int32_t index = hLinetype - LinetypeBase;
    if (index < 1 || index > static_cast<int32_t>(FLinetypes.size())) return {};
    return FLinetypes[static_cast<size_t>(index - 1)].second;
}

} // namespace dev
