#include "cam/ContourNesting.h"

#include "cam/VeCadUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool HasNode(const TClearList& list, int32_t entity) {
    for (const auto& n : list)
        if (n->Entity == entity || HasNode(n->Children, entity)) return true;
    return false;
}

// The children of a node as islands, last child first.
void AddIslands(const TClearance& node, gls::TIntegerList& islands) {
    for (auto it = node.Children.rbegin(); it != node.Children.rend(); ++it)
        islands.Add((*it)->Entity);
}

std::unique_ptr<TClearance> Take(TClearList& list, TClearance* node) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == node; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<TClearance> out = std::move(*it);
    list.erase(it);
    return out;
}

} // namespace

bool PointInPolygon(const dev::TVecad& cad, int32_t hPolygon, TDPoint P) {
    if (cad.EntityGetType(hPolygon) != dev::VC_ENT_POLYLINE) return false;
    const int32_t n = cad.PlineGetNumVers(hPolygon);
    if (n < 1) return false;
    double minX = cad.PlineGetX(hPolygon, 0), maxX = minX, minY = cad.PlineGetY(hPolygon, 0), maxY = minY;
    for (int32_t i = 1; i < n; ++i) {
        minX = std::min(minX, cad.PlineGetX(hPolygon, i));
        maxX = std::max(maxX, cad.PlineGetX(hPolygon, i));
        minY = std::min(minY, cad.PlineGetY(hPolygon, i));
        maxY = std::max(maxY, cad.PlineGetY(hPolygon, i));
    }
    if (P.X < minX || P.X > maxX || P.Y < minY || P.Y > maxY) return false;
    const bool open = cad.PlineGetX(hPolygon, 0) != cad.PlineGetX(hPolygon, n - 1) ||
                      cad.PlineGetY(hPolygon, 0) != cad.PlineGetY(hPolygon, n - 1);
    int32_t left = 0, right = 0;
    auto edge = [&](int32_t a, int32_t b) {
        const double x1 = cad.PlineGetX(hPolygon, a), y1 = cad.PlineGetY(hPolygon, a);
        const double x2 = cad.PlineGetX(hPolygon, b), y2 = cad.PlineGetY(hPolygon, b);
        if (!((y1 <= P.Y && y2 > P.Y) || (y2 <= P.Y && y1 > P.Y))) return;
        const double x = x1 + (x2 - x1) / (y2 - y1) * (P.Y - y1);
        if (x < P.X) ++left;
        if (x > P.X) ++right;
    };
    for (int32_t i = 1; i < n; ++i)
        edge(i - 1, i);
    if (open) edge(n - 1, 0);
    return left % 2 == 1 && right % 2 == 1;
}

bool IsChildEnt(dev::TVecad& cad, int32_t aParent, int32_t aEnt) {
    if (!aParent || !aEnt) return false;
    const int32_t hParent = cad.GetEntityByID(aParent), hEnt = cad.GetEntityByID(aEnt);
    if (!hParent || !hEnt || cad.EntityGetType(hParent) != dev::VC_ENT_POLYLINE) return false;
    auto allInside = [&](int32_t hPoly) {
        for (int32_t i = 0; i < cad.PlineGetNumVers(hPoly); ++i)
            if (!PointInPolygon(cad, hParent, {cad.PlineGetX(hPoly, i), cad.PlineGetY(hPoly, i)}))
                return false;
        return true;
    };
    switch (cad.EntityGetType(hEnt)) {
    case dev::VC_ENT_LINE:
        return PointInPolygon(cad, hParent, {cad.LineGetX1(hEnt), cad.LineGetY1(hEnt)}) &&
               PointInPolygon(cad, hParent, {cad.LineGetX2(hEnt), cad.LineGetY2(hEnt)});
    case dev::VC_ENT_POLYLINE:
        return allInside(hEnt);
    case dev::VC_ENT_ARC:
    case dev::VC_ENT_ELLARC: {
        // A copy broken into a temporary polyline, both erased again.
        const int32_t copy = cad.EntityCopy(hEnt);
        int32_t count = 0, first = 0;
        bool inside = false;
        if (copy && EntityExplode(cad, copy, count, first)) {
            inside = count > 0;
            for (int32_t i = 0; i < count; ++i) {
                const int32_t h = cad.GetEntityByID(first + i);
                if (inside && cad.EntityGetType(h) == dev::VC_ENT_POLYLINE) inside = allInside(h);
                cad.EntityErase(h);
            }
        }
        if (copy) cad.EntityErase(copy);
        cad.Purge(dev::VC_PURGE_ERASED);
        return inside;
    }
    default:
        return false;
    }
}

void CreateClearTree(dev::TVecad& cad, TClearList& TreeList) {
    std::stable_sort(TreeList.begin(), TreeList.end(),
                     [](const auto& a, const auto& b) { return a->FArea > b->FArea; });
    for (size_t k = 0; k < TreeList.size(); ++k) {
        TClearance* node = TreeList[k].get();
        for (size_t j = 0; j < TreeList.size() && TreeList[k]; ++j) {
            if (j == k || !TreeList[j]) continue;
            if (IsChildEnt(cad, node->Entity, TreeList[j]->Entity)) {
                TreeList[j]->Parent = node;
                node->Children.push_back(std::move(TreeList[j]));
            } else if (IsChildEnt(cad, TreeList[j]->Entity, node->Entity)) {
                node->Parent = TreeList[j].get();
                TreeList[j]->Children.push_back(std::move(TreeList[k]));
            }
        }
        // Entries before k that were emptied move k back with them.
        const auto before =
            std::count(TreeList.begin(), TreeList.begin() + static_cast<ptrdiff_t>(k) + 1, nullptr);
        std::erase(TreeList, nullptr);
        k -= static_cast<size_t>(before);
    }
    for (auto& node : TreeList)
        CreateClearTree(cad, node->Children);
}

bool FindClearanceEnt(TClearList& TreeList, int32_t Entity, bool Delete) {
    for (auto it = TreeList.begin(); it != TreeList.end(); ++it) {
        if ((*it)->Entity == Entity) {
            if (Delete) TreeList.erase(it);
            return true;
        }
        if (FindClearanceEnt((*it)->Children, Entity, Delete)) return true;
    }
    return false;
}

TClearList& SiblingsOf(TCutTypeObj& Cut, TClearance* Node) {
    return Node && Node->Parent ? Node->Parent->Children : Cut.FClearList;
}

// ---- TCutToolpaths

void TCutToolpaths::SplitPathes(TCutTypeObj& Cut, bool AutoArrange) {
    if (!ClearTypes.test(static_cast<size_t>(Cut.FCutType))) return;
    if (AutoArrange) Cut.ClearListClear();
    for (int32_t entity : Cut.FEntityList) {
        if (!AutoArrange && HasNode(Cut.FClearList, entity)) continue;
        auto node = std::make_unique<TClearance>(entity);
        node->FArea = FPathGen.CalcArea(entity);
        Cut.FClearList.push_back(std::move(node));
    }
    if (AutoArrange) CreateClearTree(FCad, Cut.FClearList);
}

void TCutToolpaths::ClearLayer(int32_t hLayer) {
    if (!hLayer) return;
    for (int32_t h : LayerEntities(FCad, hLayer))
        FCad.EntityErase(h);
    FCad.Purge(dev::VC_PURGE_ERASED);
    FCad.Redraw();
}

void TCutToolpaths::DoChange(TCutTypeObj& Cut) {
    ClearLayer(Cut.FLayer);
    switch (Cut.FCutType) {
    case ctOffInside:
        DoOffInCut(Cut);
        break;
    case ctOffOutside:
        DoOffOutCut(Cut);
        break;
    case ctAreaClear:
    case ctRasterClear:
        DoAreaClear(Cut);
        break;
    case ctDrill:
        DoDrilling(Cut);
        break;
    default:
        DoFollowOffset(Cut);
        break;
    }
    FCad.Regen();
}

void TCutToolpaths::Request(TCutTypeObj& Cut, TOpType Op, double RasterAngle,
                            const gls::TIntegerList& Selected, const gls::TIntegerList& Islands) {
    gls::TIntegerList sel = Selected, isl = Islands;
    std::unique_ptr<gls::TIntegerList> made =
        FPathGen.CreateToolPath(Op, Cut.FLayer, Cut.GetToolRadius(), Cut.FStepOver, RasterAngle, &sel, &isl);
    if (!made) return;
    for (int32_t id : *made)
        Cut.AddResult(id);
}

void TCutToolpaths::DoFollowOffset(TCutTypeObj& Cut) {
    Cut.FResultList.clear();
    gls::TIntegerList sel, none;
    for (int32_t e : Cut.FEntityList)
        sel.Add(e);
    Request(Cut, CutOp[static_cast<size_t>(Cut.FCutType)], Cut.FRasterAngle, sel, none);
    for (int32_t id : Cut.FResultList)
        FCad.EntityPutColor(FCad.GetEntityByID(id), ToolpathColour);
}

void TCutToolpaths::DoAreaClear(TCutTypeObj& Cut) {
    FPathGen.SetStop(false);
    Cut.FResultList.clear();
    TraverseTree(Cut, Cut.FClearList);
}

void TCutToolpaths::DoOffInCut(TCutTypeObj& Cut) {
    FPathGen.SetStop(false);
    Cut.FResultList.clear();
    TraverseOffInTree(Cut, Cut.FClearList);
}

void TCutToolpaths::DoOffOutCut(TCutTypeObj& Cut) {
    FPathGen.SetStop(false);
    Cut.FResultList.clear();
    TraverseOffOutTree(Cut, Cut.FClearList);
}

void TCutToolpaths::TraverseTree(TCutTypeObj& Cut, TClearList& List) {
    for (auto& node : List) {
        if (FPathGen.FStop) return;
        if (node->Level() % 2 == 0) {
            gls::TIntegerList sel, isl;
            sel.Add(node->Entity);
            AddIslands(*node, isl);
            Request(Cut, CutOp[static_cast<size_t>(Cut.FCutType)], Cut.FRasterAngle, sel, isl);
        }
        TraverseTree(Cut, node->Children);
    }
}

void TCutToolpaths::TraverseOffInTree(TCutTypeObj& Cut, TClearList& List) {
    if (FPathGen.FStop) return;
    gls::TIntegerList sel, isl;
    for (auto& node : List)
        if (node->Level() % 2 == 0) {
            sel.Add(node->Entity);
            AddIslands(*node, isl);
        }
    Request(Cut, opInner, 0, sel, isl);
    for (auto& node : List) {
        if (FPathGen.FStop) return;
        TraverseOffInTree(Cut, node->Children);
    }
}

void TCutToolpaths::TraverseOffOutTree(TCutTypeObj& Cut, TClearList& List) {
    if (FPathGen.FStop || List.empty()) return;
    gls::TIntegerList sel, isl;
    for (auto& node : List) {
        sel.Add(node->Entity);
        if (node->Level() % 2 == 1) AddIslands(*node, isl);
    }
    const int32_t level = List.back()->Level();
    if (level == 0)
        Request(Cut, CutOp[static_cast<size_t>(Cut.FCutType)], 0, sel, isl);
    else if (level % 2 == 1)
        Request(Cut, opInner, 0, sel, isl);
    for (auto& node : List) {
        if (FPathGen.FStop) return;
        TraverseOffOutTree(Cut, node->Children);
    }
}

void TCutToolpaths::DoDrilling(TCutTypeObj& Cut) {
    Cut.ClearListClear();
    Cut.FResultList.clear();
    const double r = Cut.GetToolRadius();
    for (int32_t id : Cut.FEntityList) {
        const int32_t h = FCad.GetEntityByID(id);
        if (FCad.EntityGetType(h) != dev::VC_ENT_POINT) continue;
        if (r > 0 && Cut.FLayer) {
            const int32_t circle = FCad.AddCircle(FCad.PointGetX(h), FCad.PointGetY(h), r);
            FCad.EntityPutLayerID(circle, FCad.LayerGetID(Cut.FLayer));
        }
        Cut.AddResult(id);
    }
}

bool TCutToolpaths::DoMoveUp(TCutTypeObj& Cut, TClearance* Node) {
    if (!Node || !Node->Parent) return false;
    TClearance* grand = Node->Parent->Parent;
    std::unique_ptr<TClearance> owned = Take(Node->Parent->Children, Node);
    if (!owned) return false;
    owned->Parent = grand;
    (grand ? grand->Children : Cut.FClearList).push_back(std::move(owned));
    return true;
}

bool TCutToolpaths::DoMoveDown(TCutTypeObj& Cut, TClearance* Node, int32_t k) {
    TClearList& siblings = SiblingsOf(Cut, Node);
    if (k < 0 || k >= static_cast<int32_t>(siblings.size())) return false;
    TClearance* target = siblings[static_cast<size_t>(k)].get();
    if (target == Node) return false;
    std::unique_ptr<TClearance> owned = Take(siblings, Node);
    if (!owned) return false;
    owned->Parent = target;
    target->Children.push_back(std::move(owned));
    return true;
}
