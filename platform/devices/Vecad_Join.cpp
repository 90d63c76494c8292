// The document's selection and the joining of selected pieces end to end into polylines.
#include "platform/devices/Vecad.h"

#include <cmath>
#include <numbers>

namespace dev {

namespace {

using TVerts = std::vector<TVecad::TVertex>;

bool Near(const TVecad::TVertex& a, const TVecad::TVertex& b, double tolerance) {
    return std::hypot(a.x - b.x, a.y - b.y) <= tolerance;
}

// The same path travelled the other way: each segment's bulge moves to its new start, negated.
TVerts Reversed(const TVerts& v) {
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
    for (const auto& [id, e] : FEntities)
        n += e.selected && !e.erased ? 1 : 0;
    return n;
}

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
        TVertex s{e.cx + e.radH * std::cos(a0), e.cy + e.radH * std::sin(a0), 0,
                  std::tan(e.sweep * std::numbers::pi / 180 / 4)};
        TVertex t{e.cx + e.radH * std::cos(a1), e.cy + e.radH * std::sin(a1), 0, 0};
        out = {s, t};
    } else {
        return false;
    }
    return true;
}

int32_t TVecad::SelJoin(double tolerance) {
    if (!(tolerance >= 0) || !std::isfinite(tolerance)) return 0;
    struct TPiece {
        int32_t id;
        TVerts verts;
        bool used = false;
    };
    std::vector<TPiece> pieces;
    for (const auto& [id, e] : FEntities) {
        TVerts v;
        if (e.selected && JoinPiece(e, v)) pieces.push_back({id, std::move(v)});
    }
    if (pieces.empty()) return 0;
    const TEntity seed = FEntities.at(pieces[0].id);
    TVerts chain = pieces[0].verts;
    pieces[0].used = true;
    // Grow at the end, then at the start, until no free piece meets either.
    for (bool grown = true; grown;) {
        grown = false;
        for (TPiece& p : pieces) {
            if (p.used) continue;
            const TVertex &first = p.verts.front(), &last = p.verts.back();
            TVerts add;
            bool atEnd = true;
            if (Near(chain.back(), first, tolerance))
                add = p.verts;
            else if (Near(chain.back(), last, tolerance))
                add = Reversed(p.verts);
            else if (Near(chain.front(), last, tolerance))
                add = p.verts, atEnd = false;
            else if (Near(chain.front(), first, tolerance))
                add = Reversed(p.verts), atEnd = false;
            else
                continue;
            if (atEnd) {
                chain.back().bulge = add.front().bulge;
                chain.insert(chain.end(), add.begin() + 1, add.end());
            } else {
                add.back().bulge = chain.front().bulge;
                chain.erase(chain.begin());
                chain.insert(chain.begin(), add.begin(), add.end());
            }
            p.used = true;
            grown = true;
        }
    }
    const bool closed = chain.size() > 2 && Near(chain.front(), chain.back(), tolerance);
    if (closed) chain.pop_back();
    if (chain.size() < 2) return 0;
    TEntity joined;
    joined.type = VC_ENT_POLYLINE;
    joined.verts = std::move(chain);
    joined.closed = closed;
    joined.layerId = seed.layerId;
    joined.color = seed.color;
    joined.userData = seed.userData;
    const int32_t saveBlock = FCurBlock;
    FCurBlock = 0;
    const int32_t h = Store(std::move(joined));
    FCurBlock = saveBlock;
    if (!h) return 0;
    for (const TPiece& p : pieces)
        if (p.used) {
            TEntity& e = FEntities.at(p.id);
            e.erased = true;
            e.selected = false;
        }
    return h;
}

} // namespace dev
