/*
 * Cuts a billet in two ways. TMeshBillet holds a grid of top vertices with walls: CutLine takes a
 * path as a start, middle steps and an end, lowers vertices by sweeps and disc stamps, and records
 * the changed points and rows. StructureChanged then turns these records into fresh normals and
 * vertex spans, so it has to follow the cuts. TBillet keeps a table of heights in microns, which
 * PushInto lowers with the tool's footprint and BuildGeometry samples. In both, heights run from 0
 * at the top down to -FHeight, cuts only lower them, and a changed dimension starts the billet
 * afresh.
 */
#include "sim3d/GLInherited2_Billet.h"

#include "platform/scene/ClassRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using namespace gls;

namespace {

// The diagonal of a cell of side 1; times the accuracy it gives the half width of the band in
// which rim points are snapped.
constexpr float kSqrt2 = 1.41421356f;

bool SameXY(const TAffineVector& a, const TAffineVector& b) {
    return a.X == b.X && a.Y == b.Y;
}

TAffineVector Horizontal(const TAffineVector& v) {
    return {v.X, v.Y, 0};
}

// Segments a-b and c-d in x, y. The start of each is excluded and the end included.
bool Intersect(const TAffineVector& a, const TAffineVector& b, const TAffineVector& c, const TAffineVector& d,
               TAffineVector& ResV) {
    // Zero when the segments are parallel or one has no length. The products are taken in double
    // because nearly parallel segments leave a very small difference.
    const double den = double(b.X - a.X) * (d.Y - c.Y) - double(b.Y - a.Y) * (d.X - c.X);
    if (den == 0) return false;
    const double r = (double(a.Y - c.Y) * (d.X - c.X) - double(a.X - c.X) * (d.Y - c.Y)) / den;
    const double s = (double(a.Y - c.Y) * (b.X - a.X) - double(a.X - c.X) * (b.Y - a.Y)) / den;
    // Written as a negated test so that a NaN fails too. The half-open ends keep a point at the
    // joint of two steps in one line from being counted in both.
    if (!(r > 0 && r <= 1 && s > 0 && s <= 1)) return false;
    ResV = {float(a.X + r * (b.X - a.X)), float(a.Y + r * (b.Y - a.Y)), 0};
    return true;
}

bool IsCone(TCutterType t) {
    return t == ctDrill || t == ctEngrave;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TMeshBillet

struct TMeshBillet::CutState {
    // The radius at which the cutter meets the top face at the present depth; it starts as the
    // full radius.
    float UseRadius = 0;
    // Half the width of the band around UseRadius in which untouched points are moved onto the
    // contact circle.
    float HypAcc = 0;
};

TMeshBillet::TMeshBillet() : TBilletSize(10, 50, 50, 0.5f) {
    VisibilityCulling = vcNone;
    ShowAxes = false;
}

// A stored change rebuilds the grid, so the cuts made so far are lost.
void TMeshBillet::SetDimensions(int Index, float Value) {
    if (StoreDimension(Index, Value)) BuildMesh();
}

// Takes the four sizes together and rebuilds once, even when none of them differs. Section uses
// this to put the vertices back on their grid positions.
void TMeshBillet::SetupMesh(float AWidth, float ADepth, float AHeight, float AAccuracy) {
    FWidth = AWidth;
    FDepth = ADepth;
    FHeight = AHeight;
    FAccuracy = AAccuracy;
    BuildMesh();
}

// The radius and its square must change together. The stamp for the new tool is built by Stamp
// when a disc is next cut.
void TMeshBillet::InitTool(TCutterType Cutter, float Radius, float FluteLen) {
    FRadius = Radius;
    FRadiusSquared = double(Radius) * Radius;
    FCutterType = Cutter;
    FFluteLen = FluteLen;
}

void TMeshBillet::BuildMesh() {
    IndexDirtyList1.Clear();
    IndexDirtyList2.Clear();
    IndexDirtyListAll.Clear();
    MeshObjects.clear();
    FModified = false;
    // -1 stands for no ramp in progress, so the next one stamps at its start.
    FRampCarry = -1;
    FRowFirst.clear();
    FRowLast.clear();
    FDirtyRows.clear();
    FChanged.clear();
    FMarks.clear();
    // The negated tests turn away NaN as well as zero and negative sizes. The billet is then left
    // without a mesh, which CutMiddle and CutStartEnd check for.
    if (!(FAccuracy > 0) || !(FWidth > 0) || !(FDepth > 0)) {
        FFCountX = FFCountY = 0;
        TopCount = FrontCount = RightCount = BackCount = LeftCount = 0;
        TGLBaseSceneObject::StructureChanged();
        return;
    }
    float A = FAccuracy;
    auto counts = [&] {
        FFCountX = RoundUp(FWidth / A);
        FFCountY = RoundUp(FDepth / A);
    };
    counts();
    int AccInt = int(std::nearbyint(A * 10));
    // Coarsens the grid in tenths until it fits, stopping at 1.0. A billet of 1000 by 1000 at 0.5
    // has 4,000,000 cells; if that is too many, 0.6 gives 1667 by 1667, or 2,778,889. The product
    // is taken in 64 bits because two large counts would overflow an int.
    while (int64_t(FFCountX) * FFCountY > kMaxCells && AccInt < 10) {
        AccInt = std::min(10, int(std::nearbyint(A * 10)) + 1);
        A = float(AccInt) / 10;
        counts();
        const bool within = int64_t(FFCountX) * FFCountY <= kMaxCells;
        if (within || AccInt >= 10) {
            // Stored before the call so that the handler reads the new accuracy. The handler runs
            // at most once per build, with false when even 1.0 leaves too many cells.
            FAccuracy = A;
            if (OnReAssignAccuracy) OnReAssignAccuracy(this, within);
        }
    }
    FAccuracy = A;

    MeshObjects.emplace_back();
    TMeshObject& mo = MeshObjects[0];
    mo.Mode = momFaceGroups;
    const float H = FHeight;
    const int nx = FFCountX, ny = FFCountY;
    // The lists are sized once: a grid of hundreds of thousands of points grown by doubling would
    // hold up to twice the memory it needs.
    const int total = (nx + 1) * (ny + 1) + 2 * (nx + 1) + 2 * (ny + 1);
    mo.Vertices.Reserve(total);
    mo.TexCoords.Reserve(total);
    mo.FaceGroups.reserve(size_t(ny) + 1);
    // Positions and texture co-ordinates share one index, so they are added in pairs.
    auto add = [&](float x, float y, float z, float s, float t) {
        mo.Vertices.Add(x, y, z);
        mo.TexCoords.Add({s, t});
    };
    for (int y = 0; y <= ny; ++y)
        for (int x = 0; x <= nx; ++x)
            add(x * A, y * A, 0, float(x) / nx, float(y) / ny);
    // Each count is the running total after its block, so it ends one block and begins the next.
    // For nx = ny = 2 the counts are 9, 12, 15, 18 and 21: the front rim is 9 to 11 and the right
    // rim 12 to 14.
    TopCount = mo.Vertices.Count();
    for (int x = 0; x <= nx; ++x)
        add(x * A, 0, -H, float(x) / nx, A);
    FrontCount = mo.Vertices.Count();
    for (int y = 0; y <= ny; ++y)
        add(nx * A, y * A, -H, A, float(y) / ny);
    RightCount = mo.Vertices.Count();
    // The back and left rims are stored in descending order, which the wall indices below mirror
    // with nx - x and ny - y.
    for (int x = nx; x >= 0; --x)
        add(x * A, ny * A, -H, float(x) / nx, A);
    BackCount = mo.Vertices.Count();
    for (int y = ny; y >= 0; --y)
        add(0, y * A, -H, A, float(y) / ny);
    LeftCount = mo.Vertices.Count();

    CreateNormals();
    FMarks.assign(size_t(TopCount), 0);
    FRowFirst.assign(size_t(ny) + 1, -1);
    FRowLast.assign(size_t(ny) + 1, -1);

    const int W = nx + 1;
    for (int y = 0; y < ny; ++y) {
        TFGVertexIndexList fg;
        fg.Mode = fgmmTriangleStrip;
        fg.VertexIndices.Reserve(2 * W);
        for (int x = 0; x <= nx; ++x) {
            // The farther row goes first, so the triangles run anticlockwise seen from above and
            // face up.
            fg.VertexIndices.Add((y + 1) * W + x);
            fg.VertexIndices.Add(y * W + x);
        }
        mo.FaceGroups.push_back(std::move(fg));
    }
    TFGVertexIndexList walls;
    walls.Mode = fgmmTriangleStrip;
    walls.VertexIndices.Reserve(4 * (nx + ny + 2));
    // The upper point is the top grid's own edge vertex, so a wall shortens when a cut lowers that
    // edge. Where two walls meet, their pairs share positions and make triangles without area,
    // which lets one strip go round the whole billet.
    auto pair = [&](int top, int bottom) {
        walls.VertexIndices.Add(top);
        walls.VertexIndices.Add(bottom);
    };
    for (int x = nx; x >= 0; --x) // back, right to left
        pair(ny * W + x, RightCount + (nx - x));
    for (int y = ny; y >= 0; --y) // left, back to front
        pair(y * W, BackCount + (ny - y));
    for (int x = 0; x <= nx; ++x) // front, left to right
        pair(x, TopCount + x);
    for (int y = 0; y <= ny; ++y) // right, front to back
        pair(y * W + nx, FrontCount + y);
    mo.FaceGroups.push_back(std::move(walls));

    auto setNormals = [&](int from, int to, TAffineVector n) {
        for (int i = from; i < to; ++i)
            mo.Normals[i] = n;
    };
    // RightCount to BackCount is the back rim, by the rule that a count ends the block it is named
    // after.
    setNormals(RightCount, BackCount, {0, 1, 0});
    setNormals(BackCount, LeftCount, {-1, 0, 0});
    setNormals(TopCount, FrontCount, {0, -1, 0});
    setNormals(FrontCount, RightCount, {1, 0, 0});
    FModified = false;
    // Calls the base directly: the override would send spans of touched rows, and here the whole
    // mesh is new.
    TGLBaseSceneObject::StructureChanged();
}

void TMeshBillet::CreateNormals() {
    TMeshObject& mo = Mesh();
    mo.Normals.SetCount(mo.Vertices.Count());
    const int nx = FFCountX, ny = FFCountY, W = nx + 1;
    for (int y = 0; y <= ny; ++y)
        for (int x = 0; x <= nx; ++x) {
            // Later tests win at the corners: (nx, ny) ends as +Y, and the whole column x = 0 as
            // -X. Smoothing leaves the edge vertices out, so cutting does not alter these normals.
            TAffineVector n{0, 0, 1};
            if (y == 0) n = {0, -1, 0};
            if (x == nx) n = {1, 0, 0};
            if (y == ny) n = {0, 1, 0};
            if (x == 0) n = {-1, 0, 0};
            mo.Normals[y * W + x] = n;
        }
}

float TMeshBillet::GetTanAngle() const {
    switch (FCutterType) {
    case ctDrill:
        return 0.577350269f; // tan 30 degrees: a 120 degree point
    case ctEngrave:
    case ctVCutter:
        // A flute length of 10 on a radius of 5 gives a slope of 2; a zero radius gives 0 instead
        // of a division by zero.
        return FRadius != 0 ? FFluteLen / FRadius : 0;
    default:
        return 0;
    }
}

// Gives the height of the cutter's surface above its tip at distance d from the axis. The cutters
// without a case of their own are flat, with height 0 throughout.
float TMeshBillet::ProfileHeight(float d) const {
    switch (FCutterType) {
    case ctBall: {
        // A ball of radius 5 at d = 3 stands 5 - 4 = 1 above its tip. From the radius outwards the
        // height stays at the radius, which keeps the root from going negative.
        const double rest = FRadiusSquared - double(d) * d;
        return rest > 0 ? float(FRadius - std::sqrt(rest)) : FRadius;
    }
    case ctDrill:
    case ctEngrave:
    case ctVCutter:
        return d * GetTanAngle();
    default:
        return 0;
    }
}

void TMeshBillet::PointInRange(TAffineVector& APoint) const {
    APoint.X = std::clamp(APoint.X, 0.0f, FWidth);
    APoint.Y = std::clamp(APoint.Y, 0.0f, FDepth);
}

bool TMeshBillet::IsPointInRange(const TAffineVector& APoint) const {
    return APoint.X > 0 && APoint.X < FWidth - FAccuracy && APoint.Y > 0 && APoint.Y < FDepth - FAccuracy;
}

// The radius at which the cutter meets the top face shrinks for shallow cuts.
void TMeshBillet::ShrinkRadius(float z, CutState& s) const {
    const float tanA = GetTanAngle();
    switch (FCutterType) {
    case ctBall:
        // A ball of radius 5 at depth 2 has k = 3 and meets the top at radius 4. Deeper than its
        // radius it cuts at full width, and UseRadius keeps what the caller set.
        if (z > -FRadius) {
            const double k = double(FRadius) - std::fabs(z);
            s.UseRadius = float(std::sqrt(std::max(0.0, FRadiusSquared - k * k)));
        }
        break;
    case ctDrill:
    case ctEngrave:
        // The cone opens by its slope: a drill at depth 1 meets the top at 1 / 0.577 = 1.73.
        if (tanA > 0 && z > -tanA * FRadius) s.UseRadius = -z / tanA;
        break;
    case ctVCutter:
        if (tanA > 0 && z > -FFluteLen) s.UseRadius = -z / tanA;
        break;
    default:
        break;
    }
    // A cone wider than the band gets a band of a quarter of its radius: at accuracy 0.5 the half
    // width 0.71 becomes 1 for a radius of 4.
    if (IsCone(FCutterType) && s.HypAcc < s.UseRadius) s.HypAcc = s.UseRadius / 4;
}

void TMeshBillet::Touch(int gx, int gy) {
    int32_t& first = FRowFirst[size_t(gy)];
    int32_t& last = FRowLast[size_t(gy)];
    // -1 marks a row without changes, so a row enters FDirtyRows once until StructureChanged
    // resets it.
    if (first < 0) {
        first = last = gx;
        FDirtyRows.push_back(gy);
    } else {
        first = std::min(first, gx);
        last = std::max(last, gx);
    }
}

// C is the cutter's axis, d the point's distance from it in the direction (ux, uy), P the profile
// height there and Z the height of the tip. True means that the cutter reaches down to the point,
// even if the vertex stays as it was. Update is set for an untouched point in the band and for a
// point inside it.
bool TMeshBillet::UpdateVertex(int gx, int gy, const TAffineVector& C, float Z, float d, float P, float ux,
                               float uy, const CutState& s, bool& Update) {
    TAffineVector* vertices = Mesh().Vertices.List();
    const float A = FAccuracy;
    const int Index = gy * (FFCountX + 1) + gx;
    TAffineVector V = vertices[Index];
    // An untouched point near the rim slides onto the contact circle and stays at height 0, so the
    // edge follows the circle and not the steps of the grid. With radius 5 and half width 0.71
    // this takes distances from 4.29 to 5.71.
    if (d >= s.UseRadius - s.HypAcc && d <= s.UseRadius + s.HypAcc && V.Z == 0) {
        TAffineVector edge{C.X + ux * s.UseRadius, C.Y + uy * s.UseRadius, 0};
        PointInRange(edge);
        V.X = edge.X;
        V.Y = edge.Y;
        P = 0;
        Update = true;
    }
    if (d <= s.UseRadius - s.HypAcc) {
        // Undoes an earlier snap: a rim point that now lies inside the cutter goes back to its
        // grid position as it is lowered.
        V.X = gx * A;
        V.Y = gy * A;
        P = Z + P;
        Update = true;
    }
    P = std::max(P, -FHeight);
    // The negated form also turns away a NaN height, which would otherwise be written into the
    // mesh.
    if (!(V.Z >= P)) return false;
    V.Z = P;
    // Recorded on a real difference only, so a repeated pass over finished ground queues no
    // normals and sends no vertices.
    if (!(vertices[Index] == V)) {
        vertices[Index] = V;
        Changed(gx, gy);
    }
    return true;
}

void TMeshBillet::Changed(int gx, int gy) {
    Touch(gx, gy);
    const int index = gy * (FFCountX + 1) + gx;
    uint8_t& mark = FMarks[size_t(index)];
    // The vertex stays listed until QueueChanged clears the mark, so lowering it several times in
    // between costs one entry.
    if (mark & kChanged) return;
    mark |= kChanged;
    FChanged.push_back(index);
}

// Done before any normal is computed, so that every normal a move made stale is seen as such.
void TMeshBillet::QueueChanged() {
    const int W = FFCountX + 1;
    for (const int32_t index : FChanged) {
        // Cleared as the entry is handled, so that the next change of this vertex is listed again.
        FMarks[size_t(index)] &= uint8_t(~kChanged);
        const int gy = index / W;
        QueueAround(index - gy * W, gy);
    }
    FChanged.clear();
}

// A normal depends only on its vertex and the eight around it, so the interior vertices of that
// neighbourhood are queued for smoothing, each once per batch.
void TMeshBillet::QueueAround(int gx, int gy) {
    const int W = FFCountX + 1;
    // Clamped to 1 .. count - 1, so edge vertices keep their wall normals and SmoothNormal finds
    // all eight neighbours.
    for (int y = std::max(1, gy - 1); y <= std::min(FFCountY - 1, gy + 1); ++y)
        for (int x = std::max(1, gx - 1); x <= std::min(FFCountX - 1, gx + 1); ++x) {
            const int index = y * W + x;
            uint8_t& mark = FMarks[size_t(index)];
            const bool queued = mark & kQueued;
            // The stale mark is renewed even for a point already in the list, because a smoothing
            // pass may have cleared it since the point was queued.
            mark |= kQueued | kStale;
            if (!queued) IndexDirtyList1.Add(index);
        }
}

const std::vector<TMeshBillet::StampCell>& TMeshBillet::Stamp() {
    const int W = FFCountX + 1;
    // The grid width belongs to the key because Offset is a distance within the vertex list and
    // changes with the row length.
    if (FStampRadius == FRadius && FStampAccuracy == FAccuracy && FStampFlute == FFluteLen &&
        FStampCutter == FCutterType && FStampWidth == W)
        return FStamp;
    FStampRadius = FRadius;
    FStampAccuracy = FAccuracy;
    FStampFlute = FFluteLen;
    FStampCutter = FCutterType;
    FStampWidth = W;
    FStamp.clear();
    const float A = FAccuracy;
    // The reach in cells: radius 5 at accuracy 0.5 gives 6 / 0.5 = 12.
    const int S = RoundUp((2 * A + FRadius) / A);
    FStampReach = S;
    // Cells up to sqrt(A * A + R * R) from the axis are kept: about 5.02 for radius 5 and accuracy
    // 0.5, just over the radius.
    const double limit = double(A) * A + FRadiusSquared;
    for (int j = -S; j <= S; ++j)
        for (int i = -S; i <= S; ++i) {
            const float ox = i * A, oy = j * A;
            const double d2 = double(ox) * ox + double(oy) * oy;
            if (d2 > limit) continue;
            const float d = float(std::sqrt(d2));
            const float ux = d > 0 ? ox / d : 0, uy = d > 0 ? oy / d : 0;
            const float profile = ProfileHeight(d);
            FStamp.push_back({i, j, j * W + i, d, ux, uy, profile, profile});
        }
    // In order of distance, the cells inside a contact radius form a prefix that a binary search
    // finds, and a walk outwards can stop early.
    std::stable_sort(FStamp.begin(), FStamp.end(),
                     [](const StampCell& a, const StampCell& b) { return a.d < b.d; });
    // TailProfile becomes the lowest profile from this cell outwards: profiles 0, 2, 1 give tails
    // 0, 1, 1.
    for (size_t k = FStamp.size(); k-- > 1;)
        FStamp[k - 1].TailProfile = std::min(FStamp[k - 1].Profile, FStamp[k].TailProfile);
    FStampRows.clear();
    for (int j = -S; j <= S; ++j) {
        StampRow row;
        row.j = j;
        // Half a row is stored and mirrored by StampDiscByRows. Distances grow with i, so the
        // first cell past the limit ends the row.
        for (int i = 0; i <= S; ++i) {
            const float ox = i * A, oy = j * A;
            const double d2 = double(ox) * ox + double(oy) * oy;
            if (d2 > limit) break;
            const float d = float(std::sqrt(d2));
            row.d.push_back(d);
            row.Profile.push_back(ProfileHeight(d));
            row.ux.push_back(d > 0 ? ox / d : 0);
            row.uy.push_back(d > 0 ? oy / d : 0);
        }
        row.Count = int(row.d.size());
        row.TailProfile = row.Profile;
        for (int a = row.Count - 1; a > 0; --a)
            row.TailProfile[size_t(a - 1)] =
                std::min(row.TailProfile[size_t(a - 1)], row.TailProfile[size_t(a)]);
        if (row.Count > 0) FStampRows.push_back(std::move(row));
    }
    return FStamp;
}

// A full disc wholly over the grid, row by row: the run inside the contact radius is lowered in
// one sweep, the band and what lies beyond it go through UpdateVertex.
bool TMeshBillet::StampDiscByRows(int XI, int YI, const TAffineVector& C, const CutState& s, int Half,
                                  double c, double sn, bool& Update) {
    // Half is 0 for a full disc, 1 for the half behind a move's start and -1 for the half ahead of
    // its end. For a move along +X the start keeps columns up to 0, as column 1 has p = 1, and the
    // end keeps columns from 0 on.
    auto skip = [&](int i, int j) {
        if (Half == 0) return false;
        const double p = i * c + j * sn; // cells along the move
        return Half > 0 ? !(p < 1) : !(p > -1);
    };
    const float A = FAccuracy, Z = C.Z, floor = -FHeight;
    const float inner = s.UseRadius - s.HypAcc, outer = s.UseRadius + s.HypAcc;
    TAffineVector* vertices = Mesh().Vertices.List();
    const int W = FFCountX + 1;
    bool Result = false;
    for (const StampRow& row : FStampRows) {
        const int gy = YI + row.j;
        const float* d = row.d.data();
        // Distances grow away from the axis: cells 0 .. m-1 lie inside the contact radius.
        const int m = int(std::lower_bound(d, d + row.Count, inner) - d);
        TAffineVector* line = vertices + size_t(gy) * W + XI;
        const float y = gy * A;
        // Covers both sides of the axis, from -(m - 1) to m - 1. With m = 0 it would start at 1
        // and so does nothing.
        for (int i = -(m - 1); i < m; ++i) {
            if (skip(i, row.j)) continue;
            // Set even where the ground is already lower: it tells that the cutter passed here,
            // not that it took anything.
            Update = true;
            TAffineVector& V = line[i];
            const float P = std::max(Z + row.Profile[size_t(std::abs(i))], floor);
            if (!(V.Z >= P)) continue;
            Result = true;
            const TAffineVector to{(XI + i) * A, y, P};
            if (V == to) continue;
            V = to;
            Changed(XI + i, gy);
        }
        // Heights never rise above the untouched top (0): beyond the band, where the profile stays
        // above it, nothing can be reached.
        int end = int(std::upper_bound(d, d + row.Count, outer) - d);
        // A flat cutter has profile 0 out there, which is not above the top, so the rest of the
        // row is still handed to UpdateVertex.
        if (end < row.Count && !(row.TailProfile[size_t(end)] > 0)) end = row.Count;
        for (int a = m; a < end; ++a)
            for (const int i : {-a, a}) {
                // Column 0 is its own mirror image and must be handled once.
                if ((a == 0 && i < 0) || skip(i, row.j)) continue;
                const float ux = i < 0 ? -row.ux[size_t(a)] : row.ux[size_t(a)];
                // With |= the call is made whatever Result holds already; a short-circuit || would
                // stop cutting after the first hit.
                Result |= UpdateVertex(XI + i, gy, C, Z, d[a], row.Profile[size_t(a)], ux, row.uy[size_t(a)],
                                       s, Update);
            }
    }
    return Result;
}

bool TMeshBillet::CutStartEnd(const TAffineVector& SV, const TAffineVector& EV, bool Start, bool DoFull,
                              bool& Update) {
    if (!HasMesh()) return false;
    const float A = FAccuracy;
    const TAffineVector WorkV = Start ? SV : EV;
    // The stamp is laid on the grid point nearest the axis, while snapped rim points are placed
    // from the true axis.
    const int XI = RoundUp(WorkV.X / A), YI = RoundUp(WorkV.Y / A);
    // A plunge has no direction by which to halve the disc, so it gets the whole disc.
    const bool DoAll = DoFull || (SameXY(EV, SV) && EV.Z < SV.Z);
    double c = 1, sn = 0;
    if (!DoAll) {
        const double theta = std::atan2(double(EV.Y) - SV.Y, double(EV.X) - SV.X);
        c = std::cos(theta);
        sn = std::sin(theta);
    }
    CutState st{FRadius, kSqrt2 * A};
    ShrinkRadius(EV.Z, st);
    // Must come before FStampReach and FStampRows are used, since it refreshes both along with the
    // list.
    const std::vector<StampCell>& stamp = Stamp();
    const int S = FStampReach;
    // The row version indexes the grid without tests, so the whole square of the reach has to fit:
    // with a reach of 12, XI must lie from 12 to FFCountX - 12. Discs that hang over an edge take
    // the path below, which tests each cell.
    const bool inside = XI - S >= 0 && XI + S <= FFCountX && YI - S >= 0 && YI + S <= FFCountY;
    if (inside) return StampDiscByRows(XI, YI, WorkV, st, DoAll ? 0 : Start ? 1 : -1, c, sn, Update);
    auto skip = [&](const StampCell& cell) {
        if (!inside) {
            const int gx = XI + cell.i, gy = YI + cell.j;
            if (gy < 0 || gy > FFCountY || gx < 0 || gx > FFCountX) return true;
        }
        if (DoAll) return false;
        const double p = cell.i * c + cell.j * sn; // cells along the move
        return Start ? !(p < 1) : !(p > -1);
    };
    // Inside the contact radius every point is lowered to the cutter's profile and moved back onto
    // its grid position; no snapping band reaches there.
    const float inner = st.UseRadius - st.HypAcc;
    // The search is valid because Stamp leaves the cells in order of distance.
    const auto innerEnd = std::lower_bound(stamp.begin(), stamp.end(), inner,
                                           [](const StampCell& cell, float d) { return cell.d < d; });
    TAffineVector* vertices = Mesh().Vertices.List();
    // May point outside the list when the axis is off the billet; base plus Offset is a valid
    // index for the cells that pass skip.
    const int base = YI * (FFCountX + 1) + XI;
    const float Z = WorkV.Z, floor = -FHeight;
    bool Result = false;
    for (auto it = stamp.begin(); it != innerEnd; ++it) {
        const StampCell& cell = *it;
        if (skip(cell)) continue;
        Update = true;
        TAffineVector& V = vertices[base + cell.Offset];
        const float P = std::max(Z + cell.Profile, floor);
        if (!(V.Z >= P)) continue;
        Result = true;
        const int gx = XI + cell.i, gy = YI + cell.j;
        const TAffineVector to{gx * A, gy * A, P};
        if (V == to) continue;
        V = to;
        Changed(gx, gy);
    }
    // The band and the rest of the disc. Heights never rise above the untouched top (0), so where
    // the profile beyond the band stays above it nothing there can be reached.
    const float outer = st.UseRadius + st.HypAcc;
    for (auto it = innerEnd; it != stamp.end(); ++it) {
        const StampCell& cell = *it;
        // Leaving the loop is allowed because the tail also covers the cells still to come.
        if (cell.d > outer && cell.TailProfile > 0) break;
        if (skip(cell)) continue;
        Result |= UpdateVertex(XI + cell.i, YI + cell.j, WorkV, Z, cell.d, cell.Profile, cell.ux, cell.uy, st,
                               Update);
    }
    return Result;
}

bool TMeshBillet::CutMiddle(const TAffineVector& SV, const TAffineVector& EV, bool& Update,
                            bool /*ChangeTop*/) {
    // A plunge passes this test but cuts nothing here: its side vector is zero, so no probe
    // crosses the path. Its disc comes from CutStartEnd when the path ends.
    if (!HasMesh() || SV == EV) return false;
    const float A = FAccuracy, R = FRadius;
    const TAffineVector Line = EV - SV;
    const float Lh = VectorLength(Horizontal(Line));
    const TAffineVector L3 = VectorNormalize(Line);
    // The probe runs 4R to each side whatever the step's length, so short steps cut the full band.
    const TAffineVector side = Lh > 0 ? TAffineVector{-Line.Y / Lh, Line.X / Lh, 0} : TAffineVector{};
    const TAffineVector Left = side, Right = -side;
    const int XI = RoundUp(std::min(SV.X, EV.X) / A), YI = RoundUp(std::min(SV.Y, EV.Y) / A);
    const TAffineVector U = VectorNormalize(TAffineVector{L3.X, L3.Y, 0});
    // Margins across the move: along X, U is (1, 0), so SRX is 0 and SRY covers the radius plus
    // two cells. A move of 20 with radius 5 at accuracy 0.5 scans columns 0 to 40 and rows -12 to
    // 12.
    const int SRX = std::abs(RoundUp((2 * A + R) * U.Y / A)), SRY = std::abs(RoundUp((2 * A + R) * U.X / A));
    const int SX = std::abs(RoundUp(U.X * Lh / A)), SY = std::abs(RoundUp(U.Y * Lh / A));
    // The height change per unit of horizontal travel, taken from the unit direction. The lower
    // bound keeps a vertical move from dividing by zero.
    const double slope = L3.Z / std::sqrt(std::max(1e-30, 1.0 - double(L3.Z) * L3.Z));
    bool Result = false;
    CutState st{R, kSqrt2 * A};
    for (int j = -SRY; j <= SY + SRY; ++j) {
        const int gy = YI + j;
        if (gy < 0 || gy > FFCountY) continue;
        for (int i = -SRX; i <= SX + SRX; ++i) {
            const int gx = XI + i;
            if (gx < 0 || gx > FFCountX) continue;
            const TAffineVector G{gx * A, gy * A, 0};
            TAffineVector Inter;
            // A grid point whose perpendicular misses the segment lies beyond one of its ends, or
            // out of the probe's reach, and is left alone by the sweep.
            if (!Intersect(G + Left * (4 * R), G + Right * (4 * R), SV, EV, Inter)) continue;
            const TAffineVector toG = G - Inter;
            const float d = VectorLength(toG);
            // One cell beyond the radius is let through, so that points just outside the rim can
            // still be snapped onto it.
            if (d > R + A) continue;
            const float t = VectorLength(Horizontal(Inter - SV));
            const float Z = float(SV.Z + slope * t);
            // ShrinkRadius does not touch the radius of a deep cutter, so the narrowed value of
            // the previous point has to be undone first.
            st.UseRadius = R;
            ShrinkRadius(FCutterType == ctVCutter ? EV.Z : Z, st);
            const float ux = d > 0 ? toG.X / d : 0, uy = d > 0 ? toG.Y / d : 0;
            Result |= UpdateVertex(gx, gy, Inter, Z, d, ProfileHeight(d), ux, uy, st, Update);
        }
    }
    return Result;
}

// Stamps full discs along a ramp at least every A of path, carrying the distance since the last disc
// from one step into the next, so that a ramp animated in short steps is cut as it goes.
bool TMeshBillet::CutRamp(const TAffineVector& SV, const TAffineVector& EV, bool& Update) {
    const double A = FAccuracy;
    const double dx = double(EV.X) - SV.X, dy = double(EV.Y) - SV.Y, dz = double(EV.Z) - SV.Z;
    // CutLine sends only steps with both a rise and a horizontal part here, so L is not zero in
    // the divisions below.
    const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double unit[3] = {dx / L, dy / L, dz / L};
    // A carry of A puts the first disc at distance 0. A step that begins at the last end point
    // keeps its carry instead: with 0.2 carried at accuracy 0.5 the first disc falls at 0.3.
    if (!(LastEV == SV) || FRampCarry < 0) FRampCarry = float(A); // a new ramp stamps at its start
    Update = true;
    // Disc k lies at s0 + k * A along the path. Discs whose footprint cannot reach the grid are left
    // out, so a long ramp outside the billet costs nothing.
    const double s0 = std::max(0.0, A - FRampCarry);
    const double margin = FRadius + 2 * A;
    double lo = 0, hi = L;
    const double from[2] = {SV.X, SV.Y}, size[2] = {FWidth, FDepth};
    for (int k = 0; k < 2; ++k) {
        // A path that does not move along this axis either stays within the margin or misses the
        // billet altogether; hi = -1 then ends the loop at its first disc.
        if (std::fabs(unit[k]) < 1e-12) {
            if (from[k] < -margin || from[k] > size[k] + margin) hi = -1;
            continue;
        }
        // The distances along the path at which it crosses the two margins. A negative direction
        // swaps them, hence the min and max below.
        const double t1 = (-margin - from[k]) / unit[k], t2 = (size[k] + margin - from[k]) / unit[k];
        lo = std::max(lo, std::min(t1, t2));
        hi = std::min(hi, std::max(t1, t2));
    }
    bool Result = false;
    // The first disc at or after lo, still on the same spacing: lo = 10, s0 = 0.2 and A = 0.5 give
    // 20, which lies at 10.2.
    const int64_t first = lo > s0 ? int64_t(std::ceil((lo - s0) / A)) : 0;
    const int64_t count = s0 < L ? int64_t(std::ceil((L - s0) / A)) : 0; // discs with s < L
    for (int64_t k = first; k < count; ++k) {
        const double s = s0 + double(k) * A;
        if (s > hi) break;
        auto at = [&](double t) {
            return TAffineVector{float(SV.X + unit[0] * t), float(SV.Y + unit[1] * t),
                                 float(SV.Z + unit[2] * t)};
        };
        Result |= CutStartEnd(at(s), at(s + A), true, true, Update);
    }
    // Measured from the last disc of the spacing, whether it was stamped or left out, so a ramp
    // that enters the billet later keeps its rhythm. A new ramp of length 1.2 at accuracy 0.5 has
    // discs at 0, 0.5 and 1 and carries 0.2.
    FRampCarry = count > 0 ? float(L - (s0 + double(count - 1) * A)) : float(FRampCarry + L);
    return Result;
}

// Fills the joint between two chords of an arc with a short sweep along the bisector of their
// directions, centred on the joint SV. The previous chord is read from LastSV and LastEV, so this
// must run before CutLine replaces them.
void TMeshBillet::CornerFill(const TAffineVector& SV, const TAffineVector& EV, bool& Update) {
    const float A = FAccuracy, R = FRadius;
    TAffineVector D = VectorNormalize(Horizontal(EV - SV));
    LastLineV = VectorNormalize(Horizontal(LastEV - LastSV));
    if (D.X == LastLineV.X && D.Y == LastLineV.Y) return;
    // Half the length of the sweep: a right-angle turn at radius 5 gives |(5, 0) - (0, 5)| / 2 =
    // 3.54. A slight turn is raised to one cell.
    float L = VectorLength(LastLineV * R - D * R) / 2;
    if (L < A) L = A;
    // A full reversal gives L = R, and a cutter no larger than a cell ends here too; neither
    // leaves any width for the sweep.
    if (L == 0 || L >= R) return;
    D = VectorNormalize(LastLineV + D);
    // With half length L and half width a, the sweep's corners lie sqrt(L * L + a * a) = R from
    // SV, so it stays within the cutter's disc.
    const float a = float(std::sqrt(double(R) * R - double(L) * L));
    const TAffineVector P1{SV.X - D.X * L, SV.Y - D.Y * L, SV.Z}, P2{SV.X + D.X * L, SV.Y + D.Y * L, SV.Z};
    if (a < R) {
        bool FillIn = true;
        // CutMiddle and the profile methods read the radius from the members, so the narrower one
        // is put there for this call and both values are restored after it. CutMiddle does not use
        // the stamp, which stays valid for the full radius.
        FRadius = a;
        FRadiusSquared = double(a) * a;
        CutMiddle(P1, P2, FillIn, true);
        Update = FillIn;
        FRadius = R;
        FRadiusSquared = double(R) * R;
    }
}

// A start records the position and cuts nothing, a middle step sweeps or ramps, and an end adds
// the closing disc. The result tells whether the cutter reached a vertex in this call, and
// FModified keeps it for the latest call.
bool TMeshBillet::CutLine(const TVector& SLine, const TVector& ELine, TPathPos PathPos, bool Arc,
                          bool& Update) {
    const TAffineVector SV = SLine.Affine(), EV = ELine.Affine();
    bool Result = false;
    switch (PathPos) {
    case paStart:
        Update = true;
        FRampCarry = -1;
        break;
    case paMiddle: {
        const TAffineVector LineVec = EV - SV;
        // A step is a ramp when it has a vertical part and a horizontal part of at least 0.0001;
        // the rest go to CutMiddle and break off a ramp in progress.
        const bool levelOrPlunge = VectorLength(LineVec) == 0 || std::fabs(LineVec.Z) < 0.0001f ||
                                   (std::fabs(LineVec.X) < 0.0001f && std::fabs(LineVec.Y) < 0.0001f);
        if (levelOrPlunge) {
            FRampCarry = -1;
            Result = CutMiddle(SV, EV, Update, true);
        } else {
            Result = CutRamp(SV, EV, Update);
        }
        // Has to stay ahead of the assignments to LastSV and LastEV below, which still describe
        // the previous chord here.
        if (Arc) CornerFill(SV, EV, Update);
        break;
    }
    case paEnd:
        // An end block may repeat the start of the last step, and then the disc lies at EV.
        // Otherwise it is placed at SV, with LastSV giving the direction.
        if (LastSV == SV)
            Result = CutStartEnd(SV, EV, false, false, Update);
        else
            Result = CutStartEnd(LastSV, SV, false, false, Update);
        if (Result) CleanupAllIndexList();
        FRampCarry = -1;
        break;
    }
    if (PathPos == paEnd) {
        // The carry is -1 as well, so a ramp that happens to start at this zeroed point is still
        // taken as a new one.
        LastSV = LastEV = TAffineVector{};
    } else {
        LastSV = SV;
        LastEV = EV;
    }
    FModified = Result;
    return Result;
}

// Returns 0 for a point off the billet as well as for uncut ground; a cut gives the negative
// height of the nearest grid vertex.
float TMeshBillet::GetPointHeight(float x, float y) const {
    if (!HasMesh() || !(x >= 0 && x <= FWidth && y >= 0 && y <= FDepth)) return 0;
    const int i = RoundUp(x / FAccuracy), j = RoundUp(y / FAccuracy);
    if (i > FFCountX || j > FFCountY) return 0;
    const int index = i + j * (FFCountX + 1);
    if (index < 0 || index >= TopCount) return 0;
    return Mesh().Vertices[index].Z;
}

void TMeshBillet::SmoothNormal(int Index) {
    TMeshObject& mo = Mesh();
    const int W = FFCountX + 1, n = mo.Vertices.Count();
    const int offsets[8] = {W, W + 1, 1, -W + 1, -W, -W - 1, -1, W - 1}; // N NE E SE S SW W NW
    const TAffineVector* vertices = mo.Vertices.List();
    const TAffineVector centre = vertices[Index];
    float ex[9], ey[9], ez[9]; // from the centre to each neighbour, the first repeated at the end
    int flat = 0;
    for (int k = 0; k < 8; ++k) {
        const int at = Index + offsets[k];
        // A neighbour outside the list falls back to the centre, which makes a triangle without
        // area that the sum skips.
        const TAffineVector& nb = at >= 0 && at < n ? vertices[at] : centre;
        if (std::fabs(nb.Z) < 0.0001f) ++flat;
        ex[k] = nb.X - centre.X;
        ey[k] = nb.Y - centre.Y;
        ez[k] = nb.Z - centre.Z;
    }
    // Triangle k uses neighbours k and k + 1, so the last one needs the first again; the four-lane
    // load that starts at index 5 reads up to index 8.
    ex[8] = ex[0];
    ey[8] = ey[0];
    ez[8] = ez[0];
    TAffineVector normal{0, 0, 1};
    // Only a vertex whose whole neighbourhood is the untouched top keeps the top's +Z. The rim of a
    // cut takes the normal of its triangles like the wall below it, so a wall is lit as a wall; with
    // +Z on the rim (the rule of three flat neighbours) a shallow step shaded as the top around it.
    if (!(std::fabs(centre.Z) < 0.0001f && flat == 8)) {
        // The eight planes are computed side by side, then summed in order. Each plane weighs by
        // its triangle's area: a wall, one grid cell wide but as high as the cut is deep, outweighs
        // the small floor and top triangles beside it, so the wall is shaded as the wall it is and
        // not as the level faces around it.
        alignas(16) float cx[8], cy[8], cz[8], dot[8];
#if defined(__SSE__)
        for (int k = 0; k < 8; k += 4) { // four lanes, each the same arithmetic as one at a time
            // Unaligned loads, because ex + k + 1 cannot share the 16-byte boundary of ex + k. The
            // stores below go to arrays declared with that alignment.
            const __m128 ax = _mm_loadu_ps(ex + k), ay = _mm_loadu_ps(ey + k), az = _mm_loadu_ps(ez + k);
            const __m128 bx = _mm_loadu_ps(ex + k + 1), by = _mm_loadu_ps(ey + k + 1),
                         bz = _mm_loadu_ps(ez + k + 1);
            const __m128 x = _mm_sub_ps(_mm_mul_ps(ay, bz), _mm_mul_ps(az, by));
            const __m128 y = _mm_sub_ps(_mm_mul_ps(az, bx), _mm_mul_ps(ax, bz));
            const __m128 z = _mm_sub_ps(_mm_mul_ps(ax, by), _mm_mul_ps(ay, bx));
            _mm_store_ps(cx + k, x);
            _mm_store_ps(cy + k, y);
            _mm_store_ps(cz + k, z);
            _mm_store_ps(dot + k,
                         _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        }
#else
        for (int k = 0; k < 8; ++k) {
            cx[k] = ey[k] * ez[k + 1] - ez[k] * ey[k + 1];
            cy[k] = ez[k] * ex[k + 1] - ex[k] * ez[k + 1];
            cz[k] = ex[k] * ey[k + 1] - ey[k] * ex[k + 1];
            dot[k] = cx[k] * cx[k] + cy[k] * cy[k] + cz[k] * cz[k];
        }
#endif
        TAffineVector sum;
        for (int k = 0; k < 8; ++k) {
            // A degenerate triangle has no plane; nor has one whose size overflows to a NaN.
            if (!(dot[k] > 0) || (std::isinf(dot[k]) && std::isnan(cx[k] / std::sqrt(dot[k])))) continue;
            sum += TAffineVector{cx[k], cy[k], cz[k]};
        }
        // The neighbours run clockwise seen from above, so the products over level ground point
        // down and the sum is turned round.
        normal = VectorNormalize(-sum);
    }
    TAffineVector& stored = mo.Normals[Index];
    // Compared bit for bit: a -0 written over +0 is a value of its own.
    if (std::memcmp(&stored, &normal, sizeof normal) == 0) return;
    stored = normal;
    // The row is touched although no point moved, so that StructureChanged includes this vertex in
    // its spans.
    const int row = Index / W;
    Touch(Index - row * W, row);
}

bool TMeshBillet::CleanupAllIndexList() {
    // The vertices queued here enter IndexDirtyList1 and not the list worked off below, so unless
    // they were in that one already they wait for a later batch.
    if (HasMesh()) QueueChanged();
    if (!HasMesh() || IndexDirtyListAll.Count() == 0) {
        IndexDirtyListAll.Clear();
        return false;
    }
    // A point queued more than once is smoothed once: the first time clears its stale mark.
    for (int i = IndexDirtyListAll.Count() - 1; i >= 0; --i) {
        const int index = IndexDirtyListAll[i];
        uint8_t& mark = FMarks[size_t(index)];
        if (!(mark & kStale)) continue;
        mark &= uint8_t(~kStale);
        SmoothNormal(index);
    }
    IndexDirtyListAll.Clear();
    return true;
}

// Smooths normals one batch late. A batch {a} goes into IndexDirtyList2 and IndexDirtyListAll; the
// next call, with {b}, smooths a, puts it back in the full list and adds b. By then a has lost its
// stale mark, so it is not computed again unless something near it moves.
void TMeshBillet::CleanupIndexList() {
    QueueChanged();
    auto append = [](TIntegerList& to, const TIntegerList& from) {
        for (int v : from)
            to.Add(v);
    };
    if (IndexDirtyList2.Count() > 0) {
        CleanupAllIndexList();
        append(IndexDirtyListAll, IndexDirtyList2);
        IndexDirtyList2.Clear();
    }
    if (IndexDirtyList1.Count() > 0) {
        // Lets the next batch queue the point again; the stale mark stays until the normal is
        // computed.
        for (int v : IndexDirtyList1)
            FMarks[size_t(v)] &= uint8_t(~kQueued);
        IndexDirtyList2 = IndexDirtyList1;
        append(IndexDirtyListAll, IndexDirtyList1);
        IndexDirtyList1.Clear();
    }
}

void TMeshBillet::StructureChanged() {
    if (!HasMesh()) {
        TGLBaseSceneObject::StructureChanged();
        return;
    }
    // Comes before the test for dirty rows because smoothing touches rows of its own.
    CleanupIndexList();
    if (FDirtyRows.empty()) {
        NotifyScene();
        return;
    }
    // One span per row from its first to its last changed point; rows that meet become one.
    std::sort(FDirtyRows.begin(), FDirtyRows.end());
    const int W = FFCountX + 1;
    std::vector<TVertexSpan> spans;
    spans.reserve(FDirtyRows.size());
    for (const int32_t row : FDirtyRows) {
        const int first = row * W + FRowFirst[size_t(row)],
                  count = FRowLast[size_t(row)] - FRowFirst[size_t(row)] + 1;
        FRowFirst[size_t(row)] = FRowLast[size_t(row)] = -1;
        // True when one row changed up to its last column and the next from its first: with W =
        // 101, row 0 ends at 100 and row 1 begins at 101. The sort above puts such rows side by
        // side.
        if (!spans.empty() && spans.back().First + spans.back().Count == first)
            spans.back().Count += count;
        else
            spans.push_back({first, count});
    }
    FDirtyRows.clear();
    VerticesChanged(0, std::move(spans));
}

// Adds up the elements held, not the capacity reserved for them.
size_t TMeshBillet::MemoryUsed() const {
    size_t n = sizeof *this;
    for (const auto& mo : MeshObjects) {
        n += size_t(mo.Vertices.Count() + mo.Normals.Count()) * sizeof(TAffineVector) +
             size_t(mo.TexCoords.Count()) * sizeof(TTexPoint);
        for (const auto& fg : mo.FaceGroups)
            n += size_t(fg.VertexIndices.Count()) * sizeof(int32_t);
    }
    n += size_t(IndexDirtyList1.Count() + IndexDirtyList2.Count() + IndexDirtyListAll.Count()) *
         sizeof(int32_t);
    n += (FRowFirst.size() + FRowLast.size() + FDirtyRows.size() + FChanged.size()) * sizeof(int32_t);
    return n + FMarks.size() + FStamp.size() * sizeof(StampCell);
}

// Makes this billet a copy of CopyFrom with one side of the cut dropped to the bottom, and writes
// the outline of the cut into SectionPolygon when there is one.
void TMeshBillet::Section(TSection SecDirect, float Value, const TMeshBillet* CopyFrom) {
    if (!CopyFrom) return;
    SetupMesh(CopyFrom->FWidth, CopyFrom->FDepth, CopyFrom->FHeight, CopyFrom->FAccuracy);
    // Heights and normals are copied by index, which needs two grids of the same counts.
    if (!HasMesh() || !CopyFrom->HasMesh() || CopyFrom->FFCountX != FFCountX ||
        CopyFrom->FFCountY != FFCountY)
        return;
    Value = std::max(Value, 0.0f);
    if (SectionPolygon) SectionPolygon->Nodes.Clear();
    auto node = [&](float x, float y) {
        if (SectionPolygon) SectionPolygon->Nodes.Add(x, y, 0);
    };
    TMeshObject& mo = Mesh();
    const TMeshObject& from = CopyFrom->Mesh();
    const int W = FFCountX + 1;
    const bool vert = SecDirect == seVert;
    const float limit = vert ? FWidth : FDepth;
    // The grid line nearest the cut; it remains part of the kept side.
    const int k = RoundUp(std::min(Value, limit) / FAccuracy);
    const TAffineVector cutNormal = vert ? TAffineVector{0, 1, 0} : TAffineVector{-1, 0, 0};
    // The first and last nodes lie at the bottom of the billet, so the outline closes along it.
    if (vert)
        node(FDepth, FHeight);
    else
        node(-FHeight, 0);
    for (int j = 0; j <= FFCountY; ++j)
        for (int i = 0; i <= FFCountX; ++i) {
            const int index = j * W + i;
            const int along = vert ? i : j;
            // A vertical section keeps the columns up to k, a horizontal one the rows from k on.
            const bool dropped = vert ? along > k : along < k;
            if (dropped) {
                mo.Vertices[index].Z = -FHeight;
                mo.Normals[index] = cutNormal;
                continue;
            }
            mo.Vertices[index].Z = from.Vertices[index].Z;
            mo.Normals[index] = from.Normals[index];
            if (along == k) {
                mo.Normals[index] = cutNormal;
                // The outline has a plane of its own: in a vertical section of a billet 50 deep,
                // the vertex at Y = 10 and Z = -3 becomes the node (40, 3).
                const TAffineVector& v = mo.Vertices[index];
                if (vert)
                    node(FDepth - v.Y, -v.Z);
                else
                    node(v.Z, v.X);
            }
        }
    if (vert)
        node(0, FHeight);
    else
        node(-FHeight, FWidth);
    if (SectionPolygon) SectionPolygon->StructureChanged();
    // The vertices were written without Changed, so the override would find no touched rows to
    // send.
    TGLBaseSceneObject::StructureChanged();
}

// ---------------------------------------------------------------------------------------------------
// TBillet

namespace {
constexpr double kPitch = 0.1;      // mm between grid heights
constexpr int32_t kOutside = -1000; // footprint entry outside the cutter
} // namespace

TBillet::TBillet() : TBilletSize(0, 0, 0, 0.5f) {
    XSamplingScale = {0, 0, FAccuracy};
    YSamplingScale = {0, 0, FAccuracy};
}

void TBillet::SetDimensions(int Index, float Value) {
    if (!StoreDimension(Index, Value)) return;
    XSamplingScale = {0, FWidth, FAccuracy};
    YSamplingScale = {0, FDepth, FAccuracy};
    FMeshCountX = std::max(0, int(std::nearbyint(FWidth / kPitch)));
    FMeshCountY = std::max(0, int(std::nearbyint(FDepth / kPitch)));
    // One column for each 0.1 along X, holding one height for each 0.1 along Y: a width of 50
    // gives 500 columns. The fresh table drops earlier cuts.
    FMesh.assign(size_t(FMeshCountX), std::vector<int32_t>(size_t(FMeshCountY), 0));
    StructureChanged();
}

void TBillet::SetToolRadius(float Value) {
    if (FToolRadius == Value) return;
    FToolRadius = std::fabs(Value);
    BuildTool();
}

void TBillet::SetToolType(TCutterType Value) {
    if (FToolType == Value) return;
    FToolType = Value;
    BuildTool();
}

// Stores one quadrant of the footprint, which PushInto mirrors: for slot and ball cutters entry
// [i][j] is the height above the tip in microns, or kOutside.
void TBillet::BuildTool() {
    const float R = FToolRadius;
    if (R == 0) return;
    FToolCountXY = RoundUp(R / kPitch);
    const size_t n = size_t(FToolCountXY) + 1;
    // Other cutter shapes keep what an earlier footprint left; nothing relies on them.
    FToolArray.resize(n);
    for (auto& column : FToolArray)
        column.resize(n, 0);
    if (FToolType != ctSlot && FToolType != ctBall) return;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            // For a ball of radius 5, i = 30 and j = 0 give d = 3 and an entry of (5 - 4) * 1000 =
            // 1000. A slot cutter has 0 across its whole face.
            const double d = std::sqrt((i * kPitch) * (i * kPitch) + (j * kPitch) * (j * kPitch));
            if (d > R)
                FToolArray[i][j] = kOutside;
            else if (FToolType == ctSlot)
                FToolArray[i][j] = 0;
            else
                FToolArray[i][j] = RoundUp((R - std::sqrt(double(R) * R - d * d)) * 1000);
        }
}

bool TBillet::SetPoint(float X, float Y, float Height) {
    if (X < 0 || Y < 0 || X > FWidth || Y > FDepth || FMeshCountX == 0 || FMeshCountY == 0) return false;
    // The far edge rounds to one past the end: with a width of 50, X = 50 gives 500, which is
    // brought back to 499.
    const int xi = std::min(RoundUp(X / kPitch), FMeshCountX - 1);
    const int yi = std::min(RoundUp(Y / kPitch), FMeshCountY - 1);
    if (Height < -FHeight) Height = -FHeight;
    // Compared in whole microns, so that a height already stored reports no change.
    int32_t& stored = FMesh[size_t(xi)][size_t(yi)];
    const int32_t microns = RoundUp(double(Height) * 1000);
    if (microns >= stored) return false;
    stored = microns;
    return true;
}

bool TBillet::PushInto(float X, float Y, float Z) {
    // The sum is NaN when either co-ordinate is, so one test covers both. An empty array means
    // that no footprint has been built yet.
    if (std::isnan(X + Y) || FToolArray.empty()) return false;
    const int n = FToolCountXY;
    bool Result = false;
    for (int i = -n; i <= n; ++i)
        for (int j = -n; j <= n; ++j) {
            const int32_t f = FToolArray[size_t(std::abs(i))][size_t(std::abs(j))];
            if (f < 0) continue; // outside the cutter: no change
            // i goes with Y and j with X, which makes no difference because the footprint is
            // symmetric in the two. Dividing by 1000.0 turns the microns back into the billet's
            // unit.
            Result |= SetPoint(float(X + j * kPitch), float(Y + i * kPitch), float(Z + f / 1000.0));
        }
    // One notice serves the whole footprint, and none is sent when nothing was lowered.
    if (Result) StructureChanged();
    return Result;
}

float TBillet::SampleHeight(float x, float y) const {
    // The border samples drop to the bottom, which gives the surface its sides; at the two far
    // edges the drop begins 1 before the end.
    if (x <= 0 || y <= 0 || x >= FWidth - 1 || y >= FDepth - 1) return -FHeight;
    const int xi = std::min(RoundUp(x / kPitch), FMeshCountX - 1);
    const int yi = std::min(RoundUp(y / kPitch), FMeshCountY - 1);
    return FMesh[size_t(xi)][size_t(yi)] / 1000.0f;
}

void TBillet::BuildGeometry(TGeometry& out) const {
    if (FMeshCountX == 0 || FMeshCountY == 0) return;
    // A height field made for this call does the meshing with this billet's scales and colour
    // mode, and reads the height table through the handler.
    TGLHeightField field;
    field.XSamplingScale = XSamplingScale;
    field.YSamplingScale = YSamplingScale;
    field.ColorMode = ColorMode;
    field.OnGetHeight = [this](float x, float y, float& z, TColorVector& colour) {
        z = SampleHeight(x, y);
        colour = Material.FrontProperties.Diffuse;
    };
    field.BuildGeometry(out);
    const int samples = XSamplingScale.StepCount(), rows = YSamplingScale.StepCount();
    // Two triangles per cell: 101 samples by 101 rows give 100 * 200 = 20,000.
    FTriangleCount = samples > 0 && rows > 0 ? (samples - 1) * (2 * rows - 2) : 0;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Height, Width, Depth and Accuracy of either billet.
template <class C> std::vector<TPropInfo> SizeProps() {
    return {AccessorProp<C>("Height", &C::Height, &C::SetHeight),
            AccessorProp<C>("Width", &C::Width, &C::SetWidth),
            AccessorProp<C>("Depth", &C::Depth, &C::SetDepth),
            AccessorProp<C>("Accuracy", &C::Accuracy, &C::SetAccuracy)};
}

} // namespace

void RegisterGLInherited2BilletClasses() {
    // Both the static initialiser below and RegisterGLInherited2Classes call this, in whichever
    // order the program starts them; the local static lets the first do the work.
    static const bool done = [] {
        RegisterClass({"TMeshBillet", "TGLBaseMesh", [] { return std::make_unique<TMeshBillet>(); },
                       SizeProps<TMeshBillet>()});
        // The names must stand in the order of TCutterType, because their index is cast to the
        // enum and back: ctBall is 2.
        const std::vector<std::string> cutters = {"ctSlot",  "ctEnd",     "ctBall",    "ctSlab",
                                                  "ctDrill", "ctEngrave", "ctUnknown", "ctVCutter"};
        auto props = SizeProps<TBillet>();
        props.push_back(AccessorProp<TBillet>("ToolRadius", &TBillet::ToolRadius, &TBillet::SetToolRadius));
        props.push_back(CustomProp<TBillet>(
            "ToolType",
            [cutters](TBillet& b, const TPropValue& v) {
                // A value that is not text, or a name that is not in the list, is refused and
                // leaves the tool type as it was.
                const auto* ident = std::get_if<std::string>(&v);
                const int i = ident ? IdentIndex(cutters, *ident) : -1;
                if (i < 0) return false;
                b.SetToolType(TCutterType(i));
                return true;
            },
            [cutters](const TBillet& b) -> TPropValue { return cutters[size_t(b.ToolType())]; }));
        RegisterClass(
            {"TBillet", "TGLHeightField", [] { return std::make_unique<TBillet>(); }, std::move(props)});
        return true;
    }();
    (void)done;
}

namespace {
const int registered = (RegisterGLInherited2BilletClasses(), 0);
} // namespace
