// Which toolpaths a cut needs: its closed contours nested in a tree (a contour inside another is its
// child, so even levels are material boundaries and odd levels islands or holes), the walks that ask
// the path generator for each boundary with its islands, and the manual re-arranging of the tree.
#pragma once

#include "cam/CutTypeUnit.h"
#include "cam/PathGenerator.h"

#include <cstdint>
#include <memory>
#include <vector>

using TClearList = std::vector<std::unique_ptr<TClearance>>;

// Ray crossings left and right of P must both be odd; a point on the bounding box counts as in it.
bool PointInPolygon(const dev::TVecad& cad, int32_t hPolygon, TDPoint P);
// The entity (identifier) lies wholly inside the parent polyline (identifier).
bool IsChildEnt(dev::TVecad& cad, int32_t aParent, int32_t aEnt);
// Nests the list by containment, largest area first.
void CreateClearTree(dev::TVecad& cad, TClearList& TreeList);
// The node holding the entity, depth first; with Delete it leaves its list with its subtree.
bool FindClearanceEnt(TClearList& TreeList, int32_t Entity, bool Delete);
// The list a node is in: its parent's children or the cut's top list.
TClearList& SiblingsOf(TCutTypeObj& Cut, TClearance* Node);

// The cut-editor's generation for one cut, on its toolpath layer.
class TCutToolpaths {
public:
    TCutToolpaths(dev::TVecad& cad, TPathGenerator& PathGen) : FCad(cad), FPathGen(PathGen) {}

    // The tree from the cut's entities: rebuilt whole when auto arranging, otherwise new entities are
    // added at the top level and the existing arrangement stays.
    void SplitPathes(TCutTypeObj& Cut, bool AutoArrange);
    // Empties the toolpath layer and generates by the cut's kind.
    void DoChange(TCutTypeObj& Cut);
    void DoFollowOffset(TCutTypeObj& Cut);
    void DoAreaClear(TCutTypeObj& Cut);
    void DoOffInCut(TCutTypeObj& Cut);
    void DoOffOutCut(TCutTypeObj& Cut);
    void DoDrilling(TCutTypeObj& Cut);
    // Manual nesting: up to the grandparent's children; down under the sibling at position k.
    static bool DoMoveUp(TCutTypeObj& Cut, TClearance* Node);
    static bool DoMoveDown(TCutTypeObj& Cut, TClearance* Node, int32_t k);
    void ClearLayer(int32_t hLayer);

private:
    void TraverseTree(TCutTypeObj& Cut, TClearList& List);
    void TraverseOffInTree(TCutTypeObj& Cut, TClearList& List);
    void TraverseOffOutTree(TCutTypeObj& Cut, TClearList& List);
    void Request(TCutTypeObj& Cut, TOpType Op, double RasterAngle, const gls::TIntegerList& Selected,
                 const gls::TIntegerList& Islands);

    dev::TVecad& FCad;
    TPathGenerator& FPathGen;
};

inline constexpr int32_t ToolpathColour = 60;
