// The document's selection and the joining of selected pieces end to end into polylines.
#include "platform/devices/Vecad.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace dev {

namespace {

using TVerts = std::vector<TVecad::TVertex>;

// The limit is inclusive, so a tolerance of 0 still accepts ends that coincide exactly, and a NaN
// coordinate matches nothing.
bool Near(const TVecad::TVertex& a, const TVecad::TVertex& b, double tolerance) {
    return std::hypot(a.x - b.x, a.y - b.y) <= tolerance;
}

// The same path travelled the other way: each segment's bulge moves to its new start, negated.
TVerts Reversed(const TVerts& v) {
    // The input must not be empty, since the last element is written unconditionally. Bulges 0.5,
    // 1, 0 come out as -1, -0.5, 0.
    TVerts out(v.rbegin(), v.rend());
    for (size_t i = 0; i + 1 < out.size(); ++i)
        out[i].bulge = -v[v.size() - 2 - i].bulge;
    out.back().bulge = 0;
    return out;
}

} // namespace

bool TVecad::EntityPutSelect(int32_t hEnt, bool selected) {
    TEntity* e = Ent(hEnt);
    if (!e || e->blockId != 0) return false;
    e->selected = selected;
    return true;
}

bool TVecad::EntityGetSelect(int32_t hEnt) const {
    const TEntity* e = Ent(hEnt);
    return e && e->selected;
}

void TVecad::ClearSelection() {
    for (auto& [id, e] : FEntities)
        e.selected = false;
}

int32_t TVecad::GetSelCount() const {
    int32_t n = 0;
    // Erased entities remain in FEntities, so the selection flag alone does not decide the count.
    for (const auto& [id, e] : FEntities)
        n += e.selected && !e.erased ? 1 : 0;
    return n;
}

// Reduces an entity to an open run of at least two vertices, or returns false with out left empty.
// A closed polyline has no free ends, and an arc with unequal radii cannot be written as a single
// bulge, so both are refused.
bool TVecad::JoinPiece(const TEntity& e, std::vector<TVertex>& out) const {
    out.clear();
    if (e.erased || e.blockId != 0) return false;
    if (e.type == VC_ENT_LINE && e.verts.size() >= 2) {
        out = {e.verts[0], e.verts[1]};
        out[0].bulge = out[1].bulge = 0;
    } else if (e.type == VC_ENT_POLYLINE && !e.closed && e.verts.size() >= 2) {
        out = e.verts;
        out.back().bulge = 0;
    } else if (e.type == VC_ENT_ARC && e.arcType == VC_ARC_ARC && e.radH == e.radV && e.sweep != 0) {
        const double a0 = (e.startAngle + e.rotAngle) * std::numbers::pi / 180;
        const double a1 = a0 + e.sweep * std::numbers::pi / 180;
        // A bulge is the tangent of a quarter of the sweep: 90 degrees gives tan(22.5°), about
        // 0.414, and a negative sweep gives a negative bulge.
        TVertex s{e.cx + e.radH * std::cos(a0), e.cy + e.radH * std::sin(a0), 0,
                  std::tan(e.sweep * std::numbers::pi / 180 / 4)};
        TVertex t{e.cx + e.radH * std::cos(a1), e.cy + e.radH * std::sin(a1), 0, 0};
        out = {s, t};
    } else {
        return false;
    }
    return true;
}

namespace {

// The joinable pieces of a selection with their ends in a grid of the tolerance, so that finding the
// piece that meets a chain's end looks at a few cells instead of every piece.
struct TJoinSet {
    struct TPiece {
        int32_t id = 0;
        TVerts verts;
        bool used = false;
    };
    std::vector<TPiece> pieces;
    double tolerance = 0, cell = 1;
    std::unordered_map<uint64_t, std::vector<std::pair<size_t, bool>>> ends; // piece, at its last vertex

    // Keeps the low 32 bits of both cell numbers, so distant cells may share a key. That costs
    // extra comparisons but no wrong match, because Find measures the real distance.
    uint64_t Key(int64_t cx, int64_t cy) const {
        return (static_cast<uint64_t>(cx) << 32) ^ (static_cast<uint64_t>(cy) & 0xFFFFFFFFu);
    }
    std::pair<int64_t, int64_t> Cell(const TVecad::TVertex& v) const {
        return {static_cast<int64_t>(std::floor(v.x / cell)), static_cast<int64_t>(std::floor(v.y / cell))};
    }
    void Index() {
        // A cell is at least as wide as the tolerance, so a matching end lies at most one cell
        // away and Find's 3 x 3 search is enough. The lower bound avoids dividing by zero when the
        // tolerance is 0.
        cell = std::max(tolerance, 1e-9);
        for (size_t i = 0; i < pieces.size(); ++i)
            for (bool last : {false, true}) {
                const auto [cx, cy] = Cell(last ? pieces[i].verts.back() : pieces[i].verts.front());
                ends[Key(cx, cy)].push_back({i, last});
            }
    }
    // The free piece with the lowest index that has an end within the tolerance of v.
    bool Find(const TVecad::TVertex& v, size_t& piece, bool& atLast) const {
        const auto [cx, cy] = Cell(v);
        bool found = false;
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = ends.find(Key(cx + dx, cy + dy));
                if (it == ends.end()) continue;
                for (const auto& [i, last] : it->second) {
                    // Cells are visited in grid order, not piece order, so a later hit replaces
                    // the current one only if its index is lower. This keeps the result
                    // independent of where the ends fall in the grid.
                    if (pieces[i].used || (found && i >= piece)) continue;
                    if (!Near(v, last ? pieces[i].verts.back() : pieces[i].verts.front(), tolerance))
                        continue;
                    piece = i, atLast = last, found = true;
                }
            }
        return found;
    }
    // The chain from a seed: grown at its end as far as it goes, then at its start.
    TVerts Chain(size_t seed) {
        TVerts chain = pieces[seed].verts;
        pieces[seed].used = true;
        size_t i;
        bool last;
        while (Find(chain.back(), i, last)) {
            const TVerts add = last ? Reversed(pieces[i].verts) : pieces[i].verts;
            // The joint keeps the chain's vertex and drops the new piece's first one, whose bulge
            // must move over because it shapes the segment leaving the joint.
            chain.back().bulge = add.front().bulge;
            chain.insert(chain.end(), add.begin() + 1, add.end());
            pieces[i].used = true;
        }
        while (Find(chain.front(), i, last)) {
            TVerts add = last ? pieces[i].verts : Reversed(pieces[i].verts);
            // Here the new piece's last vertex replaces the chain's first, so it takes over the
            // bulge of the segment that follows.
            add.back().bulge = chain.front().bulge;
            chain.erase(chain.begin());
            chain.insert(chain.begin(), add.begin(), add.end());
            pieces[i].used = true;
        }
        return chain;
    }
};

} // namespace

std::vector<int32_t> TVecad::JoinSelected(double tolerance, bool all) {
    std::vector<int32_t> out;
    // Written as a negated comparison so that NaN is rejected along with negative values.
    if (!(tolerance >= 0) || !std::isfinite(tolerance)) return out;
    TJoinSet set;
    set.tolerance = tolerance;
    for (const auto& [id, e] : FEntities) {
        TVerts v;
        if (e.selected && JoinPiece(e, v)) set.pieces.push_back({id, std::move(v), false});
    }
    set.Index();
    for (size_t seed = 0; seed < set.pieces.size(); ++seed) {
        if (set.pieces[seed].used) continue;
        const size_t before = seed;
        TVerts chain = set.Chain(seed);
        // More than two vertices are required, so a single segment shorter than the tolerance is
        // not taken for a loop. Dropping the repeated end vertex loses no curve, since the closing
        // segment's bulge sits on the vertex before it.
        const bool closed = chain.size() > 2 && Near(chain.front(), chain.back(), tolerance);
        if (closed) chain.pop_back();
        if (chain.size() >= 2) {
            const TEntity& first = FEntities.at(set.pieces[before].id);
            TEntity joined;
            joined.type = VC_ENT_POLYLINE;
            joined.verts = std::move(chain);
            joined.closed = closed;
            joined.layerId = first.layerId;
            joined.color = first.color;
            joined.userData = first.userData;
            // The result belongs to the drawing itself, so block 0 is current while it is stored,
            // and the caller's block is restored afterwards.
            const int32_t saveBlock = FCurBlock;
            FCurBlock = 0;
            const int32_t h = Store(std::move(joined));
            FCurBlock = saveBlock;
            if (h) out.push_back(h);
        }
        if (!all) break;
    }
    // Pieces are erased only after the chains are built, because the layer, colour and user data
    // are read from the first piece. Pieces left out of a chain keep their selection.
    for (const auto& p : set.pieces)
        if (p.used) {
            TEntity& e = FEntities.at(p.id);
            e.erased = true;
            e.selected = false;
        }
    return out;
}

int32_t TVecad::SelJoin(double tolerance) {
    const std::vector<int32_t> joined = JoinSelected(tolerance, false);
    return joined.empty() ? 0 : joined.front();
}

std::vector<int32_t> TVecad::SelJoinAll(double tolerance) {
    return JoinSelected(tolerance, true);
}

} // namespace dev
