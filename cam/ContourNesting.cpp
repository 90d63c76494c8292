/*
 * Sorts closed contours into a tree of what lies inside what and drives the toolpath generator
 * from it. SplitPathes fills the cut's FClearList and CreateClearTree nests it, using a grid and
 * bounding boxes to spare most of the costly containment tests. DoChange then empties the cut's
 * layer and runs the method for its type; the Traverse methods walk the tree, choosing contours
 * and islands by the parity of their level, and send them through Request, which gathers the
 * resulting identifiers. SplitPathes must therefore run before DoChange for the types that use the
 * tree.
 */
#include "cam/ContourNesting.h"

#include "cam/VeCadUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Searches the whole tree and not just the top list, so a contour that was moved under another is
// still found.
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

// Passes ownership to the caller and closes the gap in the list. Only direct members are found,
// otherwise the result is null. The node keeps its old Parent, which the caller must replace.
std::unique_ptr<TClearance> Take(TClearList& list, TClearance* node) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == node; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<TClearance> out = std::move(*it);
    list.erase(it);
    return out;
}

} // namespace

// Counts the polygon's edges crossed on either side of P along a horizontal line; inside means an
// odd number both left and right. Edges are taken as straight lines between vertices.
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
    // A quick refusal that spares the edge loop for points outside the box.
    if (P.X < minX || P.X > maxX || P.Y < minY || P.Y > maxY) return false;
    // A polyline that doesn't repeat its first vertex at the end gets a closing edge below, so
    // open and closed ones are tested alike.
    const bool open = cad.PlineGetX(hPolygon, 0) != cad.PlineGetX(hPolygon, n - 1) ||
                      cad.PlineGetY(hPolygon, 0) != cad.PlineGetY(hPolygon, n - 1);
    int32_t left = 0, right = 0;
    auto edge = [&](int32_t a, int32_t b) {
        const double x1 = cad.PlineGetX(hPolygon, a), y1 = cad.PlineGetY(hPolygon, a);
        const double x2 = cad.PlineGetX(hPolygon, b), y2 = cad.PlineGetY(hPolygon, b);
        // One end counts at its own height and the other doesn't, so a vertex level with P isn't
        // counted twice where the outline passes through it. Horizontal edges drop out too, which
        // keeps y2 - y1 from being zero.
        if (!((y1 <= P.Y && y2 > P.Y) || (y2 <= P.Y && y1 > P.Y))) return;
        const double x = x1 + (x2 - x1) / (y2 - y1) * (P.Y - y1);
        // A crossing exactly at P counts on neither side. In a square from 0 to 10, the point (10,
        // 5) has one crossing left and none right, so it is outside.
        if (x < P.X) ++left;
        if (x > P.X) ++right;
    };
    for (int32_t i = 1; i < n; ++i)
        edge(i - 1, i);
    if (open) edge(n - 1, 0);
    return left % 2 == 1 && right % 2 == 1;
}

// Takes identifiers, not handles, with the parent first. Containment is judged at the entity's
// vertices or end points, and one of them outside is enough to refuse it.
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
            // The pieces have consecutive identifiers from first. The loop runs to the end even
            // after one lies outside, because each piece must still be erased from the drawing.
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
        // Other types are never inside anything, so they keep their place in the list.
        return false;
    }
}

namespace {

// What the nesting knows of a contour before testing it against another, read once.
struct TNestBox {
    // Whether the box bounds every point the containment test takes from the entity (a line or a
    // polyline with vertices), and whether the entity can hold others at all (a polyline).
    bool known = false;
    bool canParent = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Touching sides are accepted. The box test may let through pairs that the full test refuses,
    // but must not drop one it would accept.
    bool Holds(const TNestBox& o) const {
        return o.minX >= minX && o.maxX <= maxX && o.minY >= minY && o.maxY <= maxY;
    }
};

// Arcs stay unknown here, since the points they are tested by exist only once a copy is exploded.
// An identifier without an entity gives a box that can neither be trusted nor hold others.
TNestBox NestBox(const dev::TVecad& cad, int32_t entity) {
    TNestBox b;
    const int32_t h = entity ? cad.GetEntityByID(entity) : 0;
    if (!h) return b;
    const int32_t type = cad.EntityGetType(h);
    b.canParent = type == dev::VC_ENT_POLYLINE;
    auto take = [&b](double x, double y, bool first) {
        if (first) {
            b.minX = b.maxX = x;
            b.minY = b.maxY = y;
            return;
        }
        b.minX = std::min(b.minX, x);
        b.maxX = std::max(b.maxX, x);
        b.minY = std::min(b.minY, y);
        b.maxY = std::max(b.maxY, y);
    };
    if (type == dev::VC_ENT_POLYLINE) {
        const int32_t n = cad.PlineGetNumVers(h);
        for (int32_t i = 0; i < n; ++i)
            take(cad.PlineGetX(h, i), cad.PlineGetY(h, i), i == 0);
        // Without vertices it lies inside any polyline: it stays a candidate of every one.
        b.known = n > 0;
    } else if (type == dev::VC_ENT_LINE) {
        take(cad.LineGetX1(h), cad.LineGetY1(h), true);
        take(cad.LineGetX2(h), cad.LineGetY2(h), false);
        b.known = true;
    }
    // A box that is no number keeps the contour a candidate of every other.
    if (!std::isfinite(b.minX) || !std::isfinite(b.minY) || !std::isfinite(b.maxX) || !std::isfinite(b.maxY))
        b.known = false;
    return b;
}

// A contour can be inside another only when every point the test takes lies in the other's box
// (a point outside the box of a polygon is outside it): the pairs worth the full test.
bool MayHold(const TNestBox& parent, const TNestBox& child) {
    if (!parent.canParent) return false;
    // Without both boxes nothing can be ruled out, so the pair goes on to the full test.
    if (!parent.known || !child.known) return true;
    return parent.Holds(child);
}

// A grid over the contours' boxes: each contour listed in the cells its box covers, or among the
// wide ones when it covers many; the candidates of a contour are those sharing a cell with it.
class TNestGrid {
public:
    // Keeps a reference to the boxes, which must outlive the grid and stay unchanged. A child's
    // box lies within its parent's, so the cells it covers are among the parent's and the two are
    // sure to meet in at least one, unless one is on the wide list.
    explicit TNestGrid(const std::vector<TNestBox>& boxes) : FBoxes(boxes), FStamp(boxes.size(), 0) {
        bool any = false;
        for (const TNestBox& b : boxes) {
            if (!b.known) continue;
            // The first known box seeds the extents; starting from zero would stretch the grid to
            // the origin for a drawing far away from it.
            if (!any) {
                FMinX = b.minX, FMinY = b.minY, FMaxX = b.maxX, FMaxY = b.maxY;
                any = true;
            }
            FMinX = std::min(FMinX, b.minX), FMinY = std::min(FMinY, b.minY);
            FMaxX = std::max(FMaxX, b.maxX), FMaxY = std::max(FMaxY, b.maxY);
        }
        // About one cell for each contour: 100 contours give 10 by 10 cells.
        FSide = std::max<int32_t>(1, static_cast<int32_t>(std::sqrt(static_cast<double>(boxes.size()))));
        FCells.resize(static_cast<size_t>(FSide) * static_cast<size_t>(FSide));
        for (size_t i = 0; i < boxes.size(); ++i) {
            int32_t x0, y0, x1, y1;
            if (!boxes[i].known || !Span(boxes[i], x0, y0, x1, y1)) {
                // Unknown boxes go here too, so that they are offered to every contour.
                FWide.push_back(i);
                continue;
            }
            for (int32_t y = y0; y <= y1; ++y)
                for (int32_t x = x0; x <= x1; ++x)
                    FCells[static_cast<size_t>(y) * static_cast<size_t>(FSide) + static_cast<size_t>(x)]
                        .push_back(i);
        }
    }

    // The contours whose boxes may touch contour k's (k itself left out), in list order.
    void Candidates(size_t k, std::vector<size_t>& out) {
        out.clear();
        ++FRound;
        // Stamping k with the current round makes add skip it. The same stamp drops a contour met
        // in several cells, and a new round number saves clearing the stamps.
        FStamp[k] = FRound;
        auto add = [&](size_t j) {
            if (FStamp[j] == FRound) return;
            FStamp[j] = FRound;
            out.push_back(j);
        };
        int32_t x0, y0, x1, y1;
        // A contour that isn't filed in the cells can't be looked up there, so it gets all the
        // others.
        if (!FBoxes[k].known || !Span(FBoxes[k], x0, y0, x1, y1)) {
            for (size_t j = 0; j < FBoxes.size(); ++j)
                add(j);
            return;
        }
        for (size_t j : FWide)
            add(j);
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                for (size_t j :
                     FCells[static_cast<size_t>(y) * static_cast<size_t>(FSide) + static_cast<size_t>(x)])
                    add(j);
        // Cells give their contours in grid order. The list order must be restored because the
        // first contour that holds k becomes its parent.
        std::sort(out.begin(), out.end());
    }

private:
    // A grid of up to 16 by 16 has no more cells than this, so no box is wide with fewer than 289
    // contours.
    static constexpr int32_t kMaxCells = 256; // a box covering more is wide

    int32_t Cell(double v, double lo, double hi) const {
        // When all boxes share one coordinate there is no extent to divide by, and everything
        // falls in cell 0.
        if (!(hi > lo)) return 0;
        // With 0 to 100 over 10 cells, 35 falls in cell 3. The upper limit itself gives 10, which
        // the clamp brings back to 9.
        const double c = std::floor((v - lo) / (hi - lo) * FSide);
        return static_cast<int32_t>(std::clamp(c, 0.0, static_cast<double>(FSide - 1)));
    }
    // The cells a box covers; false when they are too many.
    bool Span(const TNestBox& b, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const {
        x0 = Cell(b.minX, FMinX, FMaxX), x1 = Cell(b.maxX, FMinX, FMaxX);
        y0 = Cell(b.minY, FMinY, FMaxY), y1 = Cell(b.maxY, FMinY, FMaxY);
        return static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1) <= kMaxCells;
    }

    const std::vector<TNestBox>& FBoxes;
    double FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0;
    int32_t FSide = 1;
    std::vector<std::vector<size_t>> FCells;
    std::vector<size_t> FWide;
    std::vector<uint32_t> FStamp;
    uint32_t FRound = 0;
};

} // namespace

// Each contour in list order (largest first) takes every later or earlier contour still in the list
// that lies inside it, or goes under the first one that holds it; then each list of children is
// nested the same way. Only the pairs the grid and the boxes leave are given the full test, in the
// order the list has them, so the tree is the one testing every pair would build.
void CreateClearTree(dev::TVecad& cad, TClearList& TreeList) {
    // The stable sort keeps contours of equal area in their given order, so the same input gives
    // the same tree. The boxes are read after it, since they are matched to the list by index.
    std::stable_sort(TreeList.begin(), TreeList.end(),
                     [](const auto& a, const auto& b) { return a->FArea > b->FArea; });
    const size_t n = TreeList.size();
    std::vector<TNestBox> boxes(n);
    for (size_t i = 0; i < n; ++i)
        boxes[i] = NestBox(cad, TreeList[i]->Entity);
    TNestGrid grid(boxes);
    std::vector<size_t> candidates;
    for (size_t k = 0; k < n; ++k) {
        if (!TreeList[k]) continue; // taken in by another before its turn
        TClearance* node = TreeList[k].get();
        grid.Candidates(k, candidates);
        for (size_t j : candidates) {
            if (!TreeList[j]) continue;
            if (MayHold(boxes[k], boxes[j]) && IsChildEnt(cad, node->Entity, TreeList[j]->Entity)) {
                TreeList[j]->Parent = node;
                // Moving leaves an empty slot instead of shortening the list, so the indices of
                // boxes and grid stay valid. The node itself doesn't move in memory, and pointers
                // to it still hold.
                node->Children.push_back(std::move(TreeList[j]));
            } else if (MayHold(boxes[j], boxes[k]) && IsChildEnt(cad, TreeList[j]->Entity, node->Entity)) {
                node->Parent = TreeList[j].get();
                TreeList[j]->Children.push_back(std::move(TreeList[k]));
                // The slot of k is now empty and its node has a parent, so the search must end.
                // Children it has already taken go along with it.
                break;
            }
        }
    }
    std::erase(TreeList, nullptr);
    // A contour first takes everything inside it, at any depth. With areas 100, 50 and 10 one
    // inside the other, the first takes both, and this call then puts the 10 under the 50.
    for (auto& node : TreeList)
        CreateClearTree(cad, node->Children);
}

// Searches depth first and stops at the first match. Deleting also destroys everything nested in
// the node, and the immediate return keeps the erased iterator from being used.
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

// A null node or one without a parent belongs to the cut's top list. The result is the live list,
// so changes to it change the tree.
TClearList& SiblingsOf(TCutTypeObj& Cut, TClearance* Node) {
    return Node && Node->Parent ? Node->Parent->Children : Cut.FClearList;
}

// ---- TCutToolpaths

void TCutToolpaths::SplitPathes(TCutTypeObj& Cut, bool AutoArrange) {
    if (!ClearTypes.test(static_cast<size_t>(Cut.FCutType))) return;
    // Arranging automatically discards the old tree. Otherwise the existing nesting is kept, and
    // only entities not yet in it are added at the top level.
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
    // The old paths must go first, as the new ones are put on the same layer.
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
    // The generator takes pointers to lists it could change, so it gets copies and the caller's
    // lists stay as they were.
    gls::TIntegerList sel = Selected, isl = Islands;
    std::unique_ptr<gls::TIntegerList> made =
        FPathGen.CreateToolPath(Op, Cut.FLayer, Cut.GetToolRadius(), Cut.FStepOver, RasterAngle, &sel, &isl);
    if (!made) return;
    // Results are appended, which lets a traversal gather many requests. The caller must empty
    // FResultList before the first one.
    for (int32_t id : *made)
        Cut.AddResult(id);
}

void TCutToolpaths::DoFollowOffset(TCutTypeObj& Cut) {
    Cut.FResultList.clear();
    gls::TIntegerList sel, none;
    for (int32_t e : Cut.FEntityList)
        sel.Add(e);
    // All the entities go in one request without islands; the nesting plays no part here.
    Request(Cut, CutOp[static_cast<size_t>(Cut.FCutType)], Cut.FRasterAngle, sel, none);
    for (int32_t id : Cut.FResultList)
        FCad.EntityPutColor(FCad.GetEntityByID(id), ToolpathColour);
}

void TCutToolpaths::DoAreaClear(TCutTypeObj& Cut) {
    // A stop still set from an earlier run would end the traversal at its first check.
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
        // Even levels are areas to clear and odd levels are the holes in them. For a plate (0)
        // with a hole (1) and a piece in the hole (2), the plate is cleared around the hole and
        // the piece is cleared separately.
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
    // One request covers all the siblings together, unlike TraverseTree, which makes one for each
    // contour.
    Request(Cut, opInner, 0, sel, isl);
    for (auto& node : List) {
        if (FPathGen.FStop) return;
        TraverseOffInTree(Cut, node->Children);
    }
}

void TCutToolpaths::TraverseOffOutTree(TCutTypeObj& Cut, TClearList& List) {
    // An empty list must be turned away here, because List.back() below needs a member.
    if (FPathGen.FStop || List.empty()) return;
    gls::TIntegerList sel, isl;
    for (auto& node : List) {
        sel.Add(node->Entity);
        if (node->Level() % 2 == 1) AddIslands(*node, isl);
    }
    const int32_t level = List.back()->Level();
    // The outermost contours use the cut's own operation and odd levels are offset inwards. Even
    // levels from 2 up make no request, as they were already passed as islands with the level
    // above.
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
    // Drilling has no nesting, so a tree left from another cut type is dropped.
    Cut.ClearListClear();
    Cut.FResultList.clear();
    const double r = Cut.GetToolRadius();
    for (int32_t id : Cut.FEntityList) {
        const int32_t h = FCad.GetEntityByID(id);
        if (FCad.EntityGetType(h) != dev::VC_ENT_POINT) continue;
        // The circle only shows the tool's size on the layer. The result is the point itself,
        // recorded even when no circle is drawn.
        if (r > 0 && Cut.FLayer) {
            const int32_t circle = FCad.AddCircle(FCad.PointGetX(h), FCad.PointGetY(h), r);
            FCad.EntityPutLayerID(circle, FCad.LayerGetID(Cut.FLayer));
        }
        Cut.AddResult(id);
    }
}

// The node becomes a sibling of its former parent, last in that list, and keeps its own children.
// A top-level node can't go higher and gives false.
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
    // The pointer is fetched before the node is taken out, since the removal shifts later indices:
    // with the node at 0 and k = 2, the target ends up at 1.
    TClearance* target = siblings[static_cast<size_t>(k)].get();
    if (target == Node) return false;
    std::unique_ptr<TClearance> owned = Take(siblings, Node);
    if (!owned) return false;
    owned->Parent = target;
    target->Children.push_back(std::move(owned));
    return true;
}
