// Tool paths on their way to the NC program: clean-up and ordering of a cut's entities, the machining
// items with their depth passes, and arc fitting of polyline chords.
#include "cam/PathGenerator.h"
#include "cam/PostProcForm.h"
#include "cam/VeCadUtils.h"
#include "cam/VectorUtils.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using gls::TAffineVector;
using gls::TAffineVectorList;
using gls::TIntegerList;
using TMachList = std::vector<std::unique_ptr<TMachiningItem>>;

// Turns the entities of a drawing into moves for a post-processor. The clean-up methods drop
// repeated entities, rotate and orient polylines, and chain a list so that each entity is followed
// by its nearest neighbour. PostToolPath then takes the list in the order it stands, builds one
// list of machining items from it, and replays that list once per depth pass. Polylines may go
// through the arc fitting on the way, which appends to the same item list. Ordering and start
// points must be settled before PostToolPath runs, since it does no sorting of its own.
TAxisSet AxesOf(std::initializer_list<int> axes) {
    TAxisSet s;
    for (int a : axes)
        s.set(static_cast<size_t>(a));
    return s;
}

namespace {

// An absolute tolerance, in whatever unit the compared values have: the duplicate tests use it for
// coordinates, radii, angles and sort keys alike.
constexpr double SameTolerance = 0.0001;

bool Near(double a, double b) {
    return std::fabs(a - b) <= SameTolerance;
}

double Dist3(const TAffineVector& a, const TAffineVector& b) {
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The starts and ends of the entities of a list after its first, by cells of about two points each.
class TEndGrid {
public:
    // Builds the grid in two passes, because the cell size depends on the bounding box of all
    // points. Both loops start at 1: the first entity is where the walk begins, so it must not be
    // found as a neighbour.
    TEndGrid(const std::vector<TAffineVector>& starts, const std::vector<TAffineVector>& ends)
        : FStarts(starts), FEnds(ends), FLive(starts.size(), true) {
        bool any = false;
        for (size_t i = 1; i < starts.size(); ++i)
            for (const TAffineVector* p : {&starts[i], &ends[i]}) {
                // A point that is not finite would spoil the box and has no cell, so it is left
                // out here and again when the cells are filled. Nearest then cannot return it.
                if (!Finite(*p)) continue;
                // The first usable point seeds the box. Starting from the zero defaults instead
                // would stretch the box to the origin and crowd distant drawings into few cells.
                if (!any) FMinX = FMaxX = (*p)[0], FMinY = FMaxY = (*p)[1];
                any = true;
                FMinX = std::min<double>(FMinX, (*p)[0]), FMaxX = std::max<double>(FMaxX, (*p)[0]);
                FMinY = std::min<double>(FMinY, (*p)[1]), FMaxY = std::max<double>(FMaxY, (*p)[1]);
            }
        // With 100 entities this gives a 10 by 10 grid for the 198 points after the first entity.
        // The lower bound keeps at least one cell.
        FSide = std::max<int32_t>(1, static_cast<int32_t>(std::sqrt(static_cast<double>(starts.size()))));
        // The 1e-9 floor keeps the width above zero when all points share one X, as Col divides by
        // it. FCellH does the same for Row.
        FCellW = std::max(FMaxX - FMinX, 1e-9) / FSide;
        FCellH = std::max(FMaxY - FMinY, 1e-9) / FSide;
        FCells.resize(static_cast<size_t>(FSide) * static_cast<size_t>(FSide));
        for (size_t i = 1; i < starts.size(); ++i) {
            // Ends first: of one entity the end is taken before its start at the same distance.
            if (Finite(ends[i])) Cell(ends[i]).push_back({static_cast<int32_t>(i), true});
            if (Finite(starts[i])) Cell(starts[i]).push_back({static_cast<int32_t>(i), false});
        }
    }

    // Only clears a flag. The entity's points stay in their cells and Nearest steps over them, so
    // removal costs no search.
    void Remove(int32_t i) { FLive[static_cast<size_t>(i)] = false; }

    // The entity (index into the arrays) whose start or end is nearest to P, and whether its end;
    // -1 when none is nearer than 1e9.
    std::pair<int32_t, bool> Nearest(const TAffineVector& P, const std::vector<int32_t>& posOf) const {
        double best = 1e9;
        int32_t winner = -1, winnerPos = 0;
        bool winnerEnd = false;
        // A point outside the box is clamped to a border cell. The ring bound still holds, since
        // such a point is no closer to the cells than its clamped position is.
        const int32_t cx = Col(P[0]), cy = Row(P[1]);
        const double cell = std::min(FCellW, FCellH);
        // The largest offset between two cells is FSide - 1, so these rings cover the whole grid
        // from any cell. With cells of 3 and a best of 4, ring 2 is still searched (bound 3) and
        // ring 3 ends the search (bound 6).
        for (int32_t r = 0; r <= FSide; ++r) {
            // Every point of ring r lies at least (r - 1) cells away: past the best no nearer is left.
            if (winner >= 0 && (r - 1) * cell > best * (1 + 1e-9) + 1e-9) break;
            for (int32_t y = cy - r; y <= cy + r; ++y) {
                if (y < 0 || y >= FSide) continue;
                const bool edgeRow = y == cy - r || y == cy + r;
                // The top and bottom rows of a ring are walked cell by cell. The rows between them
                // jump by 2 * r, touching just the left and right columns, because the inside was
                // covered by smaller rings.
                for (int32_t x = cx - r; x <= cx + r; x += edgeRow ? 1 : 2 * r) {
                    if (x >= 0 && x < FSide)
                        for (const TPoint& p :
                             FCells[static_cast<size_t>(y) * FSide + static_cast<size_t>(x)]) {
                            if (!FLive[static_cast<size_t>(p.entity)]) continue;
                            const double d = Dist3(P, p.isEnd ? FEnds[static_cast<size_t>(p.entity)]
                                                              : FStarts[static_cast<size_t>(p.entity)]);
                            const int32_t pos = posOf[static_cast<size_t>(p.entity)];
                            // Cells are visited in no list order, so equal distances are settled
                            // by current list position, then end before start. That makes the
                            // result independent of the grid, and the slack in the ring bound
                            // above keeps equally distant points within reach.
                            if (d < best ||
                                (d == best && winner >= 0 &&
                                 (pos < winnerPos || (pos == winnerPos && p.isEnd && !winnerEnd)))) {
                                best = d, winner = p.entity, winnerPos = pos, winnerEnd = p.isEnd;
                            }
                        }
                    if (r == 0) break;
                }
            }
        }
        return {winner, winnerEnd};
    }

private:
    struct TPoint {
        int32_t entity;
        bool isEnd;
    };
    static bool Finite(const TAffineVector& p) {
        return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    }
    int32_t Col(double x) const {
        // The largest coordinate lands one past the last column and is pulled back: in a box from
        // 0 to 100 with ten columns, x = 100 gives 10 and becomes 9.
        return static_cast<int32_t>(std::clamp(std::floor((x - FMinX) / FCellW), 0.0, double(FSide - 1)));
    }
    int32_t Row(double y) const {
        return static_cast<int32_t>(std::clamp(std::floor((y - FMinY) / FCellH), 0.0, double(FSide - 1)));
    }
    std::vector<TPoint>& Cell(const TAffineVector& p) {
        return FCells[static_cast<size_t>(Row(p[1])) * FSide + static_cast<size_t>(Col(p[0]))];
    }

    // References to the caller's arrays, which must outlive the grid. A point may change there
    // only after its entity is removed, because the cells are not refilled.
    const std::vector<TAffineVector>& FStarts;
    const std::vector<TAffineVector>& FEnds;
    std::vector<bool> FLive;
    double FMinX = 0, FMaxX = 0, FMinY = 0, FMaxY = 0, FCellW = 1, FCellH = 1;
    int32_t FSide = 1;
    std::vector<std::vector<TPoint>> FCells;
};

} // namespace

// ---- Clean-up and ordering --------------------------------------------------------------------------

void TPathGenerator::CleanupPolylines(TIntegerList& EntityList) {
    // Groups polylines by the distance of their first vertex from the origin, then compares only
    // within a group. The list comes back in key order, not in the order it was passed in.
    if (!FVeCad || EntityList.Count() == 0) return;
    gls::TSingleList keys;
    for (int32_t id : EntityList) {
        const int32_t h = FVeCad->GetEntityByID(id);
        // Marks entries that cannot be compared: unknown IDs, other entity types and empty
        // polylines. They are kept.
        float key = 9999;
        if (h != 0 && FVeCad->EntityGetType(h) == dev::VC_ENT_POLYLINE && FVeCad->PlineGetNumVers(h) > 0) {
            const double x = FVeCad->PlineGetX(h, 0), y = FVeCad->PlineGetY(h, 0);
            // A first vertex at (3, 4) gives the key 5. Equal keys only suggest a duplicate, since
            // every point on that circle shares the key, so same() decides.
            key = static_cast<float>(std::round(std::sqrt(x * x + y * y) * 1000.0) / 1000.0);
        }
        keys.Add(key);
    }
    TIntegerList sorted = EntityList;
    // From here on keys[i] and sorted[i] are read as a pair, so the two lists must stay in step
    // through the sort.
    SortIntListFromSingleList(0, keys.Count() - 1, keys, sorted);

    auto same = [&](int32_t idA, int32_t idB) {
        const int32_t a = FVeCad->GetEntityByID(idA), b = FVeCad->GetEntityByID(idB);
        const int32_t n = FVeCad->PlineGetNumVers(a);
        // Polylines of four vertices or fewer are never treated as duplicates, however alike they
        // are.
        if (n <= 4 || n != FVeCad->PlineGetNumVers(b)) return false;
        // Samples the first, second, last and middle vertices instead of all of them. Positions
        // are compared index by index, so a copy that runs the other way round does not match.
        for (int32_t i : {0, 1, n - 1, n / 2})
            if (!Near(FVeCad->PlineGetX(a, i), FVeCad->PlineGetX(b, i)) ||
                !Near(FVeCad->PlineGetY(a, i), FVeCad->PlineGetY(b, i)) ||
                !Near(FVeCad->PlineGetZ(a, i), FVeCad->PlineGetZ(b, i)))
                return false;
        return true;
    };

    TIntegerList kept;
    const int32_t count = sorted.Count();
    int32_t p = 0;
    while (p < count) {
        int32_t last = p;
        while (last + 1 < count && std::fabs(keys[last + 1] - keys[p]) <= SameTolerance)
            ++last;
        // Excluding 9999 also guarantees that same() gets handles of polylines with vertices,
        // which it does not check itself.
        if (keys[p] != 9999 && last > p) {
            for (int32_t i = p; i < last; ++i) {
                bool duplicate = false;
                for (int32_t j = i + 1; j <= last && !duplicate; ++j)
                    duplicate = same(sorted[i], sorted[j]);
                // An entry is dropped when a later one in its group matches, so the last copy
                // survives. In a group A, B, A2 where A equals A2, the result is B, A2.
                if (!duplicate) kept.Add(sorted[i]);
            }
            kept.Add(sorted[last]);
            p = last + 1;
        } else {
            kept.Add(sorted[p]);
            ++p;
        }
    }
    EntityList = kept;
}

// Makes each closed polyline start at its vertex nearest to the given point. Everything else is
// passed on with start 0, so open polylines still get ReOrder's direction and repeat handling.
void TPathGenerator::SortStartPoints(TIntegerList& ToolPath, double NearX, double NearY) {
    if (!FVeCad) return;
    for (int32_t id : ToolPath) {
        const int32_t h = FVeCad->GetEntityByID(id);
        int32_t start = 0;
        if (h != 0 && FVeCad->EntityGetType(h) == dev::VC_ENT_POLYLINE && PolyLineClosed(h)) {
            auto dist = [&](int32_t i) {
                return std::hypot(FVeCad->PlineGetX(h, i) - NearX, FVeCad->PlineGetY(h, i) - NearY);
            };
            // Another vertex must be closer by more than 0.01 to take over, so near ties keep the
            // earlier one. With distances 5, 4.995 and 4.98 the bar is 4.99: the second fails, the
            // third wins and lowers the bar to 4.97.
            double best = dist(0) - 0.01;
            for (int32_t i = 1; i < FVeCad->PlineGetNumVers(h); ++i) {
                const double d = dist(i);
                if (d < best) {
                    best = d - 0.01;
                    start = i;
                }
            }
        }
        ReOrder(id, start);
    }
}

// Rewrites the polyline in the drawing so that it begins at StartIndex and runs clockwise as
// VectorListIsCW judges it. A wrong type, an empty polyline or an index out of range leaves it
// untouched.
void TPathGenerator::ReOrder(int32_t EntityID, int32_t StartIndex) {
    if (!FVeCad) return;
    const int32_t h = FVeCad->GetEntityByID(EntityID);
    if (h == 0 || FVeCad->EntityGetType(h) != dev::VC_ENT_POLYLINE) return;
    const int32_t n = FVeCad->PlineGetNumVers(h);
    if (n == 0 || StartIndex < 0 || StartIndex >= n) return;
    // Read before the vertices are rewritten, because the rotated list no longer shows whether the
    // original was closed.
    const bool closed = PolyLineClosed(h);
    TAffineVectorList list;
    int32_t i = StartIndex;
    do {
        const TAffineVector v{static_cast<float>(FVeCad->PlineGetX(h, i)),
                              static_cast<float>(FVeCad->PlineGetY(h, i)),
                              static_cast<float>(FVeCad->PlineGetZ(h, i))};
        // Drops a vertex with the same X and Y as the one before it; Z is not looked at. Rotating
        // a closed polyline brings its repeated closing vertex next to the first one, and this
        // removes the double.
        if (list.Count() == 0 || list.Last()[0] != v[0] || list.Last()[1] != v[1]) list.Add(v);
        i = (i + 1) % n;
    } while (i != StartIndex);
    // Closing comes before the direction test: a list that begins and ends at the same vertex
    // keeps its start when reversed.
    if (closed) MakeVectorListClosed(list);
    if (!VectorListIsCW(list)) list.Reverse();
    // The list may be shorter or longer than the old polyline, so the count is set before the
    // vertices are written by index.
    FVeCad->PlinePutNumVers(h, list.Count());
    for (int32_t k = 0; k < list.Count(); ++k)
        FVeCad->PlinePutVer(h, k, list[k][0], list[k][1], list[k][2]);
}

// A greedy nearest-neighbour walk that reorders the list in place. The first entity stays first
// and fixes where the chain begins; the result is short travel, not necessarily the shortest.
void TPathGenerator::SortEntityList(TIntegerList& EntityList) {
    if (!FVeCad || EntityList.Count() < 2) return;
    const int32_t count = EntityList.Count();
    std::vector<TAffineVector> starts(static_cast<size_t>(count)), ends(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        const int32_t h = FVeCad->GetEntityByID(EntityList[k]);
        // An unknown ID or an unhandled type keeps both points at the origin and takes part in the
        // walk from there, so no entry is lost.
        TAffineVector s{0, 0, 0}, e{0, 0, 0};
        double x = 0, y = 0, z = 0;
        switch (h ? FVeCad->EntityGetType(h) : 0) {
        case dev::VC_ENT_POINT:
            s = e = TAffineVector{float(FVeCad->PointGetX(h)), float(FVeCad->PointGetY(h)), 0};
            break;
        case dev::VC_ENT_LINE:
            s = {float(FVeCad->LineGetX1(h)), float(FVeCad->LineGetY1(h)), 0};
            e = {float(FVeCad->LineGetX2(h)), float(FVeCad->LineGetY2(h)), 0};
            break;
        case dev::VC_ENT_POLYLINE: {
            const int32_t n = FVeCad->PlineGetNumVers(h);
            if (n > 0) {
                s = {float(FVeCad->PlineGetX(h, 0)), float(FVeCad->PlineGetY(h, 0)), 0};
                e = {float(FVeCad->PlineGetX(h, n - 1)), float(FVeCad->PlineGetY(h, n - 1)), 0};
            }
            break;
        }
        case dev::VC_ENT_ARC:
            if (FVeCad->ArcGetStartPt(h, x, y, z)) s = {float(x), float(y), float(z)};
            if (FVeCad->ArcGetEndPt(h, x, y, z)) e = {float(x), float(y), float(z)};
            break;
        default:
            break;
        }
        starts[static_cast<size_t>(k)] = s;
        ends[static_cast<size_t>(k)] = e;
    }
    // The walk takes, from the end of each entity, the nearest start or end of those still to come,
    // the earliest of them in the list on a tie (its end before its start). The ends lie in a grid
    // and each search widens ring by ring until no nearer point can be left.
    std::vector<int32_t> at(static_cast<size_t>(count)), posOf(static_cast<size_t>(count));
    std::iota(at.begin(), at.end(), 0);
    std::iota(posOf.begin(), posOf.end(), 0);
    TEndGrid grid(starts, ends);
    for (int32_t q = 1; q < count; ++q) {
        // Reads the end of the entity placed last, after any swap below, so the search starts from
        // where a turned line now finishes.
        const TAffineVector from = ends[static_cast<size_t>(at[static_cast<size_t>(q - 1)])];
        const auto [found, reverse] = grid.Nearest(from, posOf);
        // When nothing is found, as with points that are not finite, the entry already at q stays
        // there. It is still removed, so each step uses up exactly one entity.
        const int32_t winner = found < 0 ? q : posOf[static_cast<size_t>(found)];
        const int32_t taken = at[static_cast<size_t>(winner)];
        grid.Remove(taken);
        if (winner == q && !reverse) continue;
        if (reverse) {
            const int32_t h = FVeCad->GetEntityByID(EntityList[winner]);
            // Only lines are turned round. Other types move up in the list with their direction as
            // stored.
            if (h && FVeCad->EntityGetType(h) == dev::VC_ENT_LINE) {
                const double x1 = FVeCad->LineGetX1(h), y1 = FVeCad->LineGetY1(h);
                const double x2 = FVeCad->LineGetX2(h), y2 = FVeCad->LineGetY2(h);
                FVeCad->LinePutPoint1(h, x2, y2);
                FVeCad->LinePutPoint2(h, x1, y1);
                // Keeps the arrays in line with the turned line. This is possible because the
                // entity has just been removed from the grid, whose cells would otherwise point to
                // the wrong ends.
                std::swap(starts[static_cast<size_t>(taken)], ends[static_cast<size_t>(taken)]);
            }
        }
        EntityList.Exchange(q, winner);
        std::swap(at[static_cast<size_t>(q)], at[static_cast<size_t>(winner)]);
        // at maps a list position to the original index and posOf is its inverse. Both must follow
        // every exchange, since the grid knows original indices while ties go by position.
        posOf[static_cast<size_t>(at[static_cast<size_t>(q)])] = q;
        posOf[static_cast<size_t>(at[static_cast<size_t>(winner)])] = winner;
    }
}

// Lines match in either direction, arcs value for value. Instead of every pair, the entities are
// sorted by a value two matching ones share within the tolerance (a line's smaller X, an arc's centre
// X) and only neighbours inside that window are compared; of a matching pair the later one in layer
// order is erased, as a walk over every pair would.
void TPathGenerator::RemoveDuplicates(int32_t hLayer) {
    if (hLayer == 0 || !FVeCad) return;
    struct Desc {
        int32_t h = 0;
        bool line = false;
        double v[7] = {};
        double key = 0;
    };
    // All values are copied before anything is erased, so the layer is never walked while it is
    // changing.
    std::vector<Desc> items;
    for (int32_t h = FVeCad->LayerGetFirstEntity(hLayer); h != 0; h = FVeCad->LayerGetNextEntity(hLayer, h)) {
        Desc d;
        d.h = h;
        const int32_t type = FVeCad->EntityGetType(h);
        if (type == dev::VC_ENT_LINE) {
            d.line = true;
            d.v[0] = FVeCad->LineGetX1(h);
            d.v[1] = FVeCad->LineGetY1(h);
            d.v[2] = FVeCad->LineGetX2(h);
            d.v[3] = FVeCad->LineGetY2(h);
            // The smaller X is the same whichever way the line runs: from x = 10 to 2 and from 2
            // to 10 both give 2.
            d.key = std::min(d.v[0], d.v[2]);
        } else if (type == dev::VC_ENT_ARC && (FVeCad->ArcGetType(h) == dev::VC_ARC_CIRCLE ||
                                               FVeCad->ArcGetType(h) == dev::VC_ARC_ARC)) {
            d.v[0] = FVeCad->ArcGetCenterX(h);
            d.v[1] = FVeCad->ArcGetCenterY(h);
            d.v[2] = FVeCad->ArcGetRadius(h);
            d.v[3] = FVeCad->ArcGetAngle(h);
            d.v[4] = FVeCad->ArcGetRotAngle(h);
            d.v[5] = FVeCad->ArcGetStartAngle(h);
            d.key = d.v[0];
        } else {
            d.h = 0; // not compared; keeps its place in layer order
        }
        items.push_back(d);
    }
    auto match = [](const Desc& a, const Desc& b) {
        if (a.line != b.line) return false;
        if (a.line)
            return (Near(a.v[0], b.v[0]) && Near(a.v[1], b.v[1]) && Near(a.v[2], b.v[2]) &&
                    Near(a.v[3], b.v[3])) ||
                   (Near(a.v[0], b.v[2]) && Near(a.v[1], b.v[3]) && Near(a.v[2], b.v[0]) &&
                    Near(a.v[3], b.v[1]));
        for (int k = 0; k < 6; ++k)
            if (!Near(a.v[k], b.v[k])) return false;
        return true;
    };
    std::vector<size_t> order;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].h != 0) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].key < items[b].key; });
    // Keys 2, 2.00005 and 2.3 compare the first with the second, then stop at the third. The sort
    // makes stopping correct: later keys can only be further away.
    for (size_t a = 0; a < order.size(); ++a)
        for (size_t b = a + 1; b < order.size() && items[order[b]].key - items[order[a]].key <= SameTolerance;
             ++b) {
            const size_t i = order[a], j = order[b];
            // The larger index is the later one in layer order, whatever the key order. An erased
            // item still takes part, so an entity can be erased for matching one that is itself
            // already erased.
            if (match(items[i], items[j])) FVeCad->EntityErase(items[std::max(i, j)].h, true);
        }
    FVeCad->Purge(dev::VC_PURGE_ERASED);
    FVeCad->Regen();
}

// ---- Machining items --------------------------------------------------------------------------------

void TPathGenerator::AddItem(TMachList* MachList, std::unique_ptr<TMachiningItem> Item) {
    Item->ToolRadius = FToolRadius;
    // Taken before the move empties Item. The pointer stays valid as the list grows, because the
    // vector moves the owning pointers and not the items.
    TMachiningItem* raw = Item.get();
    MachList->push_back(std::move(Item));
    // Fired once the item is in the list, and while the list is being built, so it does not repeat
    // for each depth pass.
    if (FOnOutputMoveEvent) FOnOutputMoveEvent(this, raw);
}

void TPathGenerator::AddRapidMove(TMachList* MachList, const TAxisSet& WhichAxes,
                                  const TAxisPositions& AxisPositions) {
    if (!MachList) return;
    auto item = std::make_unique<TMachiningItem>();
    item->MachiningType = mtRapid;
    item->Axes = WhichAxes;
    item->Positions = AxisPositions;
    AddItem(MachList, std::move(item));
}

// Like a rapid move, but cut at feed and carrying the handle of the entity it came from.
void TPathGenerator::AddFeedMove(TMachList* MachList, const TAxisSet& WhichAxes,
                                 const TAxisPositions& AxisPositions, int32_t OriginalhEnt) {
    if (!MachList) return;
    auto item = std::make_unique<TMachiningItem>();
    item->MachiningType = mtFeed;
    item->Axes = WhichAxes;
    item->Positions = AxisPositions;
    item->OriginalhEnt = OriginalhEnt;
    AddItem(MachList, std::move(item));
}

void TPathGenerator::AddArcMove(TMachList* MachList, const TAxisSet& WhichAxes,
                                const TAxisPositions& EndPoint, const TAxisPositions& Centre,
                                const TAxisPositions& Normal, int32_t OriginalhEnt) {
    if (!MachList) return;
    auto item = std::make_unique<TMachiningItem>();
    item->MachiningType = mtArc;
    item->Axes = WhichAxes;
    item->Positions = EndPoint;
    item->Centre = Centre;
    item->Normal = Normal;
    item->OriginalhEnt = OriginalhEnt;
    AddItem(MachList, std::move(item));
}

void TPathGenerator::AddDrillMove(TMachList* MachList, const TAxisSet& WhichAxes,
                                  const TAxisPositions& AxisPositions) {
    if (!MachList) return;
    auto item = std::make_unique<TMachiningItem>();
    item->MachiningType = mtDrill;
    item->Axes = WhichAxes;
    item->Positions = AxisPositions;
    AddItem(MachList, std::move(item));
}

// Marks the place where the tool goes down. The replay in PostToolPath feeds to the depth of the
// current pass and does not read the position stored here.
void TPathGenerator::AddDepthMove(TMachList* MachList, double FinalDepth) {
    if (!MachList) return;
    auto item = std::make_unique<TMachiningItem>();
    item->MachiningType = mtZDepth;
    item->Axes = AxesOf({2});
    item->Positions = MakePositions(FinalDepth);
    AddItem(MachList, std::move(item));
}

bool TPathGenerator::PostToolPath(TPostProc& Post, const TIntegerList& ToolPath, double ToolRadius,
                                  double StepDown, double FinalDepth) {
    // Set before any item is built: AddItem stamps it on each one, and the gap tests below use it.
    FToolRadius = ToolRadius;
    TMachList list;
    const TAxisSet xy = AxesOf({0, 1}), z = AxesOf({2});
    const long double safe = Post.GetSafe(2);
    double lx = 0, ly = 0;
    bool firstPass = true, firstDrill = true;
    auto approach = [&](double x, double y) {
        AddRapidMove(&list, xy, MakePositions(x, y));
        AddRapidMove(&list, z, MakePositions(safe));
        AddRapidMove(&list, xy, MakePositions(x, y));
    };
    for (int32_t id : ToolPath) {
        const int32_t h = FVeCad ? FVeCad->GetEntityByID(id) : 0;
        if (h == 0) continue;
        switch (FVeCad->EntityGetType(h)) {
        case dev::VC_ENT_POLYLINE: {
            const int32_t n = FVeCad->PlineGetNumVers(h);
            if (n == 0) break;
            const double x0 = FVeCad->PlineGetX(h, 0), y0 = FVeCad->PlineGetY(h, 0);
            const bool closed = PolyLineClosed(h);
            if (firstPass) {
                approach(x0, y0);
            } else if (closed && std::hypot(x0 - lx, y0 - ly) <= 2 * FToolRadius) {
                AddFeedMove(&list, xy, MakePositions(x0, y0), h);
            } else {
                AddRapidMove(&list, z, MakePositions(safe));
                AddRapidMove(&list, xy, MakePositions(x0, y0));
                AddRapidMove(&list, z, MakePositions(safe));
            }
            AddDepthMove(&list, FinalDepth);
            if (FConvertToArcs)
                PolyLineToLinesArcs(h, &list);
            else
                for (int32_t i = 1; i < n; ++i)
                    AddFeedMove(&list, xy, MakePositions(FVeCad->PlineGetX(h, i), FVeCad->PlineGetY(h, i)),
                                h);
            firstPass = false;
            lx = FVeCad->PlineGetX(h, n - 1);
            ly = FVeCad->PlineGetY(h, n - 1);
            break;
        }
        // Lines are cut from their second point to their first, so the tool ends at (x1, y1). The
        // gap allowed without lifting is one tool radius here, not two.
        case dev::VC_ENT_LINE: {
            const double x1 = FVeCad->LineGetX1(h), y1 = FVeCad->LineGetY1(h);
            const double x2 = FVeCad->LineGetX2(h), y2 = FVeCad->LineGetY2(h);
            if (firstPass) {
                approach(x2, y2);
            } else if (std::hypot(x2 - lx, y2 - ly) > FToolRadius) {
                AddRapidMove(&list, z, MakePositions(safe));
                AddRapidMove(&list, xy, MakePositions(x2, y2));
            } else {
                AddFeedMove(&list, xy, MakePositions(x2, y2), h);
            }
            AddDepthMove(&list, FinalDepth);
            AddFeedMove(&list, xy, MakePositions(x1, y1), h);
            firstPass = false;
            lx = x1;
            ly = y1;
            break;
        }
        case dev::VC_ENT_POINT: {
            const double x = FVeCad->PointGetX(h), y = FVeCad->PointGetY(h);
            // Points leave firstPass, lx and ly alone, so drilling does not affect how the next
            // contour is approached.
            if (firstDrill) {
                AddRapidMove(&list, xy, MakePositions(x, y));
                firstDrill = false;
            }
            AddDrillMove(&list, AxesOf({0, 1, 2}), MakePositions(x, y, FinalDepth));
            break;
        }
        default:
            break;
        }
    }
    // Being part of the list, this lift closes every pass and raises the tool before the next pass
    // travels back to the first start.
    AddRapidMove(&list, z, MakePositions(safe));

    // Depths are worked out as positive numbers and negated on output, so the caller may pass
    // either sign.
    const double finalDepth = std::fabs(FinalDepth), step = std::fabs(StepDown);
    // A step of zero, or one larger than the depth, gives a single pass at full depth. Depth 10
    // with step 4 gives passes at 4, 8 and 10, the last cut back from 12 below.
    double current = (step > finalDepth || step == 0) ? finalDepth : step;
    const long double originalFeed = Post.FFeed;
    long double plungeFeed = Post.FPlungePercent / 100 * originalFeed;
    // A feed of 5 at 30 percent would plunge at 1.5 and is raised to 2.
    if (plungeFeed < 2) plungeFeed = 2;
    bool ok = true;
    for (;;) {
        for (const auto& item : list) {
            switch (item->MachiningType) {
            case mtRapid:
                Post.RapidMove(item->Axes, item->Positions);
                break;
            case mtFeed:
                Post.FeedMove(item->Axes, item->Positions);
                break;
            case mtZDepth:
                Post.SetFeed(plungeFeed);
                Post.FeedMove(z, MakePositions(-current));
                // Restored at once, as the feed is a setting of the post-processor and the
                // following cuts would otherwise run at plunge speed.
                Post.SetFeed(originalFeed);
                break;
            case mtArc:
                // ArcMove comes first in the expression so that it still runs after an earlier
                // failure. One failed arc makes the result false, but the remaining moves are
                // output.
                ok = Post.ArcMove(item->Axes, item->Positions, item->Centre, item->Normal) && ok;
                break;
            case mtDrill: {
                // Holes are drilled in the last pass only, with their own steps. The exact
                // comparison works because the last pass is set to finalDepth itself.
                if (current != finalDepth) break;
                Post.RapidMove(xy, MakePositions(item->Positions[0], item->Positions[1]));
                Post.RapidMove(z, MakePositions(safe));
                // Depth 10 with step 4 plunges to 4, 8 and 10, lifting to the safe height after
                // each one.
                double drill = (finalDepth < step || step == 0) ? finalDepth : step;
                for (;;) {
                    Post.SetFeed(plungeFeed);
                    Post.FeedMove(z, MakePositions(-drill));
                    Post.SetFeed(originalFeed);
                    Post.RapidMove(z, MakePositions(safe));
                    if (finalDepth <= drill) break;
                    drill += step;
                    if (drill > finalDepth || step == 0) drill = finalDepth;
                }
                break;
            }
            }
        }
        if (current >= finalDepth) break;
        current += step;
        if (current > finalDepth) current = finalDepth;
    }
    return ok;
}

// ---- Arc fitting ------------------------------------------------------------------------------------

bool TPathGenerator::ArcEndPointValid(float sx, float sy, float ex, float ey, float cx, float cy,
                                      float MaxRadius) {
    // A centre is accepted when start and end are equally far from it to within 0.001, as one arc
    // needs a single radius. A MaxRadius of zero or less switches off the size limit.
    const double r1 = std::hypot(double(sx) - cx, double(sy) - cy);
    const double r2 = std::hypot(double(ex) - cx, double(ey) - cy);
    if (std::fabs(r1 - r2) >= 0.001) return false;
    return MaxRadius <= 0 || (r1 < MaxRadius && r2 < MaxRadius);
}

// Walks the vertices from m, measures how long a run of even chords with even turns begins there,
// and outputs it as one arc if it fits. Otherwise it cuts one chord and tries again from the next
// vertex.
void TPathGenerator::PolyLineToLinesArcs(int32_t hEntity, TMachList* MachList) {
    if (!FVeCad || !MachList) return;
    const int32_t n = FVeCad->PlineGetNumVers(hEntity);
    const TAxisSet xy = AxesOf({0, 1});
    auto V = [&](int32_t i) {
        // Clamping lets the loops below run up to m + c, which can be one past the last vertex.
        i = std::clamp(i, 0, n - 1);
        return TAffineVector{static_cast<float>(FVeCad->PlineGetX(hEntity, i)),
                             static_cast<float>(FVeCad->PlineGetY(hEntity, i)), 0};
    };
    auto feedTo = [&](int32_t i) { AddFeedMove(MachList, xy, MakePositions(V(i)[0], V(i)[1]), hEntity); };
    auto arcTo = [&](const TAffineVector& end, const TAffineVector& centre, const TAffineVector& normal) {
        AddArcMove(MachList, xy, MakePositions(end[0], end[1]), MakePositions(centre[0], centre[1]),
                   MakePositions(normal[0], normal[1], normal[2]), hEntity);
    };
    if (n <= 3) {
        for (int32_t i = 0; i < n; ++i)
            feedTo(i);
        return;
    }
    const bool cw = PolylineDirectionIsCW(*FVeCad, hEntity);
    const double limit = 1.1 * FResolution;
    int32_t m = 0;
    bool done = false;
    do {
        double lastAngle = 9999;
        int32_t c = 0;
        bool ended = false;
        do {
            const TAffineVector p1 = V(m + c);
            TAffineVector p2, p3;
            // The last two cases wrap round to the beginning, so a closed polyline is tested
            // across its seam.
            if (m + c + 2 == n) {
                p2 = V(m + c + 1);
                p3 = V(0);
            } else if (m + c + 1 == n) {
                p2 = V(0);
                p3 = V(1);
            } else {
                p2 = V(m + c + 1);
                p3 = V(m + c + 2);
            }
            const double l1 = gls::VectorLength(p2 - p1), l2 = gls::VectorLength(p3 - p2);
            // Chords of one arc should be equally long, so a larger difference ends the run.
            if (std::fabs(l1 - l2) > limit) {
                ended = true;
                if (c == 0) lastAngle = 0;
            } else {
                const double a = VectorAngle2D(p1, p2, p3);
                // An angle of 180 counts as straight, which belongs in a line, and a turn of more
                // than 45 is a corner. Turns are compared with the first one of the run, so small
                // changes cannot add up unnoticed.
                if ((c > 0 && std::fabs(a - lastAngle) > 0.25) || std::fabs(a - 180) < 0.01 ||
                    std::fabs(a - 180) > 45)
                    ended = true;
                if (c == 0) lastAngle = a;
            }
            // Counts the failing test too, which makes m + c the last vertex of the run: if the
            // corner at vertex 6 fails for m = 0, c is 6 and the arc may end at vertex 6.
            ++c;
            if (m + c == n) ended = true;
        } while (!ended);
        done = m + c >= n - 1;
        const int32_t endIndex = m + c >= n ? n - 1 : m + c;
        auto pickPoints = [&](TAffineVector& p1, TAffineVector& p2, TAffineVector& p3) {
            p1 = V(m);
            // When the run spans nearly the whole polyline, its start and end may almost coincide
            // and fix no circle, so points at thirds are used. With n = 37 and c = 36 they are
            // vertices 0, 12 and 24.
            if (n < c + 3) {
                p2 = V(m + c / 3);
                p3 = V(m + 2 * (c / 3));
            } else {
                p2 = V(m + c / 2);
                p3 = V(endIndex);
            }
        };
        // The arc through the run's start, middle and end when one fits under maxRadius.
        enum { Fitted, TooLarge, NoCentre };
        auto fitArc = [&](float maxRadius) {
            TAffineVector p1, p2, p3, centre{0, 0, 0};
            pickPoints(p1, p2, p3);
            if (!GetCentrePoint(p1, p2, p3, centre)) return NoCentre;
            // The third point served only to find the centre. The arc must finish at the end of
            // the run, so that vertex is checked and output instead.
            p3 = V(endIndex);
            if (!ArcEndPointValid(p1[0], p1[1], p3[0], p3[1], centre[0], centre[1], maxRadius))
                return TooLarge;
            arcTo(p3, centre, gls::CalcPlaneNormal(p1, p2, p3));
            // Together with the ++m at the foot of the loop this moves on by c, so the next run
            // starts at the vertex where this arc ends.
            m += c - 1;
            return Fitted;
        };
        // Too few chords to call an arc. Resetting done matters near the end of the polyline,
        // where it is already true and the remaining vertices would be left out.
        if (c <= 3) {
            done = false;
            feedTo(m + 1);
        } else if (m > 0 || c < n - 1) {
            // Without a circle through the points the next vertex is still cut to, never skipped.
            if (fitArc(300) != Fitted) {
                done = false;
                feedTo(m + 1);
            }
        } else if (VectorsSame(V(0), V(n - 1), 0.0001f) && c >= 20) {
            const TAffineVector p1 = V(m), p2 = V(m + c / 2), p3 = V(m + c / 3);
            TAffineVector centre{0, 0, 0};
            if (GetCentrePoint(p1, p2, p3, centre))
                arcTo(p1, centre, TAffineVector{0, 0, cw ? -1.0f : 1.0f});
            else
                for (int32_t i = m; i <= m + c; ++i)
                    feedTo(i);
        } else {
            // The whole polyline is one run but is open or has few chords. It gets a tighter
            // radius limit than a partial run, and a rejected fit restarts from the next vertex.
            const auto fit = fitArc(150);
            if (fit == TooLarge) {
                done = false;
                feedTo(m + 1);
            } else if (fit == NoCentre) {
                for (int32_t i = m; i <= m + c; ++i)
                    feedTo(i);
                // Every vertex has been cut at this point, so going on from m + 1 would cut them
                // again.
                done = true;
            }
        }
        ++m;
    } while (m < n - 1 && !done);
}
