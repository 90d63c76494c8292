// The drawing import's plain work: billet suggestions, joining into the result layer, contour nesting
// and its toolpath requests, and posting the cuts to a program file.
#include "cam/BilletLayer.h"
#include "cam/ContourNesting.h"
#include "cam/DrawingPost.h"
#include "cam/VeCadUtils.h"
#include "cam/tests/support/CamFixtures.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using camtest::AddChordCircle;
using camtest::AddRect;

namespace {

// Installs the fixtures' tool answers for as long as it lives and removes them afterwards, so that
// no later test asks a stale callback.
struct THost {
    THost() { camtest::AnswerToolQuestions(); }
    ~THost() { InfoProc = nullptr; }
};

TEST(DrawingBillet, SuggestionsFromTheDrawingExtents) {
    struct {
        bool autoSize, useExtents;
        double l, b, r, t;
        TBilletSuggestion want;
    } const cases[] = {
        {false, false, 10, 20, 110, 70, {120, 90, 0, 0}},
        {true, false, 10, 20, 110, 70, {110, 55, 4.5, 17.25}},
        {true, true, 10, 20, 110, 70, {100, 50, 10, 20}},
        {false, false, -10, -20, 100, 50, {105, 52.5, 0, 0}}, // left of or below the origin
    };
    // Plain case: the margin at the left and bottom is repeated on the far side, 110 + 10 by 70 +
    // 20. Automatic size adds a tenth to 100 by 50. Using the extents takes them as they are. When
    // the drawing starts left of or below the origin, the right and top coordinates grow by a
    // twentieth: 100 gives 105 and 50 gives 52.5.
    for (const auto& c : cases) {
        const TBilletSuggestion s = SuggestBillet(c.l, c.b, c.r, c.t, c.autoSize, c.useExtents);
        EXPECT_DOUBLE_EQ(s.Width, c.want.Width);
        EXPECT_DOUBLE_EQ(s.Depth, c.want.Depth);
        EXPECT_DOUBLE_EQ(s.OriginX, c.want.OriginX);
        EXPECT_DOUBLE_EQ(s.OriginY, c.want.OriginY);
    }
    // The height is not a fixed share of the diagonal: 500 gives 40, 150 gives 15 and 2.83 gives
    // 0.5.
    EXPECT_EQ(BilletHeight(300, 400), 40) << "diagonal 500";
    EXPECT_EQ(BilletHeight(120, 90), 15);
    EXPECT_EQ(BilletHeight(2, 2), 0.5);
    // A travel of 300 takes the place of the edit's own upper limit of 5000.
    EXPECT_EQ(BilletRange(300, 5000).Min, 1.5);
    EXPECT_EQ(BilletRange(300, 5000).Max, 300);
    EXPECT_EQ(BilletRange(0, 5000).Max, 5000) << "no travel from the host keeps the edit's range";
}

// Drawing with one input layer, which the tests fill and turn into a result layer. The document
// knows layers by handle and by ID: visibility is asked by handle, while entities and
// MakeBilletResultLayer take the ID. The members are built in the order written, so cad has to
// stay first.
struct ResultLayer : ::testing::Test {
    dev::TVecad cad;
    int32_t hInput = cad.AddLayer("Input");
    int32_t inputId = cad.LayerGetID(hInput);

    void OnInput(int32_t h) { cad.EntityPutLayerID(h, inputId); }
    int32_t Make(bool autoJoin) {
        return MakeBilletResultLayer(cad, inputId, {0, 0}, {200, 100, 10}, autoJoin);
    }
    // The result comes back as an ID and must be turned into a handle before its entities can be
    // listed.
    std::vector<int32_t> Result(int32_t id) { return LayerEntities(cad, cad.GetLayerByID(id)); }
};

TEST_F(ResultLayer, JoinsLinesIntoContours) {
    // A closed square of four lines, two lines meeting end to end, a closed polyline and a circle.
    for (auto [x1, y1, x2, y2] : {std::array{0.0, 0.0, 10.0, 0.0},
                                  {10.0, 0.0, 10.0, 10.0},
                                  {10.0, 10.0, 0.0, 10.0},
                                  {0.0, 10.0, 0.0, 0.0},
                                  {20.0, 0.0, 30.0, 0.0},
                                  {30.05, 0.0, 30.0, 10.0}})
        OnInput(cad.AddLine(x1, y1, x2, y2));
    OnInput(AddRect(cad, 40, 0, 50, 10));
    OnInput(cad.AddCircle(70, 5, 5));
    // The last two lines end at X 30 and 30.05, and joining has to bridge that gap of 0.05.
    const int32_t id = Make(true);
    ASSERT_NE(id, 0);
    const std::vector<int32_t> out = Result(id);
    ASSERT_EQ(out.size(), 4u);
    int closedSquares = 0, open = 0, circles = 0;
    for (int32_t h : out) {
        // The circle is expected in the result as an arc entity.
        if (cad.EntityGetType(h) == dev::VC_ENT_ARC) {
            ++circles;
            continue;
        }
        ASSERT_EQ(cad.EntityGetType(h), dev::VC_ENT_POLYLINE);
        // A joined contour is not flagged as closed. It repeats its first vertex instead, so a
        // square has five vertices and the two joined lines have three.
        EXPECT_FALSE(cad.PlineGetClosed(h));
        const int32_t n = cad.PlineGetNumVers(h);
        const bool endsMeet =
            cad.PlineGetX(h, 0) == cad.PlineGetX(h, n - 1) && cad.PlineGetY(h, 0) == cad.PlineGetY(h, n - 1);
        closedSquares += endsMeet && n == 5;
        open += !endsMeet && n == 3;
    }
    EXPECT_EQ(closedSquares, 2) << "the four lines and the polyline";
    EXPECT_EQ(open, 1);
    EXPECT_EQ(circles, 1);
    EXPECT_FALSE(cad.LayerGetVisible(hInput));
    EXPECT_EQ(cad.GetLayerByName(BilletWorkLayerName), 0) << "the work layer is gone";
    EXPECT_EQ(cad.GetSelCount(), 0);
    EXPECT_EQ(Make(true), id) << "built once; asked again it is only shown";
}

TEST_F(ResultLayer, WithoutJoiningEveryEntityIsCopied) {
    // Four lines end to end, which could be joined into one path; without joining, four entities
    // must arrive.
    for (int i = 0; i < 4; ++i)
        OnInput(cad.AddLine(i, 0, i + 1, 0));
    EXPECT_EQ(Result(Make(false)).size(), 4u);
    // The result layer exists by now, so it is returned even though there is no input layer 999.
    EXPECT_EQ(MakeBilletResultLayer(cad, 999, {}, {}, true),
              cad.LayerGetID(cad.GetLayerByName(BilletResultLayerName)));
}

// ---- nesting

struct Nesting : ::testing::Test {
    // Members are destroyed in reverse order, so the host's answers outlive everything below. The
    // toolpath object holds on to cad and gen, which is why both stand before it.
    THost host;
    dev::TVecad cad;
    TPathGenerator gen;
    TCutToolpaths paths{cad, gen};
    TCutTypeObj cut{nullptr, ctAreaClear};
    Nesting() {
        gen.FVeCad = &cad;
        gen.FResolution = 0.25f;
        cut.FLayer = cad.AddLayer("GenerateLayer0", 60);
        cut.FStepOver = 50;
    }
    // The Add functions return handles, but cuts and the nesting keep entity IDs; mixing the two
    // would name the wrong entity.
    int32_t Id(int32_t h) { return cad.EntityGetID(h); }
    // The contours become the cut's entities, nested afresh.
    void Select(std::initializer_list<int32_t> ids) {
        for (int32_t e : ids)
            cut.AddEntity(e);
        paths.SplitPathes(cut, true);
    }
    // Counts the nodes on every level, not just the top list.
    int32_t Count(const TClearList& l) {
        int32_t n = 0;
        for (const auto& c : l)
            n += 1 + Count(c->Children);
        return n;
    }
};

TEST_F(Nesting, PointInPolygonOnEdgesAndBox) {
    const int32_t sq = AddRect(cad, 0, 0, 10, 10);
    const int32_t open = AddRect(cad, 0, 0, 10, 10, false);
    // Edges are half open: a point on the bottom edge counts as inside, one on the left, right or
    // top edge as outside. An open polyline is treated as if its last vertex were joined to the
    // first.
    struct {
        TDPoint p;
        bool inside;
    } const cases[] = {{{5, 5}, true},   {{10, 5}, false}, {{0, 5}, false},   {{11, 5}, false},
                       {{5, 10}, false}, {{5, 0}, true},   {{-0.1, 5}, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(PointInPolygon(cad, sq, c.p), c.inside) << c.p.X << "," << c.p.Y;
        EXPECT_EQ(PointInPolygon(cad, open, c.p), c.inside) << "open: " << c.p.X << "," << c.p.Y;
    }
    EXPECT_FALSE(PointInPolygon(cad, cad.AddCircle(0, 0, 5), {0, 0})) << "not a polyline";
}

TEST_F(Nesting, SquareCircleSquareNestsThreeDeepAndClearsLevelsZeroAndTwo) {
    const int32_t big = Id(AddRect(cad, 0, 0, 100, 100));
    const int32_t circle = Id(cad.AddCircle(50, 50, 30));
    const int32_t small = Id(AddRect(cad, 40, 40, 60, 60));
    const int32_t apart = Id(AddRect(cad, 200, 0, 220, 20));
    // Added out of order on purpose: the top list must still run from the largest area down, 10000
    // before 400.
    for (int32_t e : {small, apart, circle, big})
        cut.AddEntity(e);
    // A circle can only be a child; the nesting ignores it as a parent.
    paths.SplitPathes(cut, true);
    ASSERT_EQ(cut.FClearList.size(), 2u);
    const TClearance& top = *cut.FClearList[0];
    EXPECT_EQ(top.Entity, big);
    EXPECT_EQ(cut.FClearList[1]->Entity, apart);
    EXPECT_EQ(Count(cut.FClearList), 4);
    // With false the call just looks for the entity; with true it also removes the node it finds.
    EXPECT_TRUE(FindClearanceEnt(cut.FClearList, small, false));
    // The possible parent comes before the possible child; swapping them gives false for the
    // squares.
    EXPECT_TRUE(IsChildEnt(cad, big, circle));
    EXPECT_TRUE(IsChildEnt(cad, big, small));
    EXPECT_FALSE(IsChildEnt(cad, small, big));
    EXPECT_FALSE(IsChildEnt(cad, circle, small)) << "a circle is not a polyline";
}

TEST_F(Nesting, PolylinesNestByContainment) {
    const int32_t big = Id(AddRect(cad, 0, 0, 100, 100));
    // A circle drawn as a polyline of chords can hold other contours, unlike a circle entity, so
    // the three contours form a chain of levels 0, 1 and 2.
    const int32_t mid = Id(AddChordCircle(cad, 50, 50, 30, 0.5));
    const int32_t small = Id(AddRect(cad, 40, 40, 60, 60));
    Select({small, mid, big});
    ASSERT_EQ(cut.FClearList.size(), 1u);
    const TClearance& top = *cut.FClearList[0];
    ASSERT_EQ(top.Children.size(), 1u);
    EXPECT_EQ(top.Children[0]->Entity, mid);
    ASSERT_EQ(top.Children[0]->Children.size(), 1u);
    const TClearance& inner = *top.Children[0]->Children[0];
    EXPECT_EQ(inner.Entity, small);
    EXPECT_EQ(inner.Level(), 2);

    paths.DoChange(cut);
    // Two clearing requests: the square around the circle, then the small square.
    ASSERT_FALSE(cut.FResultList.empty());
    bool insideSmall = false, betweenCircleAndSmall = false, outsideCircle = false;
    // Sorts each path vertex by region. The small square reaches 10 from the centre on both axes
    // and the ring has radius 30; vertices between 29 and 31 are left out because they lie too
    // close to the ring to be judged.
    for (int32_t id : cut.FResultList) {
        const int32_t h = cad.GetEntityByID(id);
        for (int32_t i = 0; i < cad.PlineGetNumVers(h); ++i) {
            const double x = cad.PlineGetX(h, i), y = cad.PlineGetY(h, i);
            const double r = std::hypot(x - 50, y - 50);
            if (std::fabs(x - 50) < 10 && std::fabs(y - 50) < 10)
                insideSmall = true;
            else if (r < 29)
                betweenCircleAndSmall = true;
            else if (r > 31)
                outsideCircle = true;
        }
    }
    EXPECT_TRUE(insideSmall);
    EXPECT_TRUE(outsideCircle);
    EXPECT_FALSE(betweenCircleAndSmall) << "the circle's ring is an island";
}

TEST_F(Nesting, OutsideOffsetOfAPlateWithHoles) {
    // The side changes with the level: the plate is cut around its outside, its holes along their
    // inside.
    cut.FCutType = ctOffOutside;
    const int32_t plate = Id(AddRect(cad, 0, 0, 100, 60));
    const int32_t hole1 = Id(AddRect(cad, 10, 10, 30, 30));
    const int32_t hole2 = Id(AddRect(cad, 60, 10, 80, 30));
    Select({plate, hole1, hole2});
    paths.DoChange(cut);
    // One path outside the plate, one inside each hole.
    int outside = 0, inHoles = 0;
    for (int32_t id : cut.FResultList) {
        const int32_t h = cad.GetEntityByID(id);
        // The first vertex is enough to place a path, since an offset path stays on one side of
        // its contour.
        const double x = cad.PlineGetX(h, 0), y = cad.PlineGetY(h, 0);
        if (x < 0 || y < 0 || x > 100 || y > 60)
            ++outside;
        else if (y > 10 && y < 30)
            ++inHoles;
    }
    EXPECT_EQ(outside, 1);
    EXPECT_EQ(inHoles, 2);
}

TEST_F(Nesting, ManualLevelsAndArrangementKept) {
    const int32_t a = Id(AddRect(cad, 0, 0, 10, 10));
    const int32_t b = Id(AddRect(cad, 20, 0, 30, 10));
    const int32_t c = Id(AddRect(cad, 40, 0, 50, 10));
    Select({a, b, c});
    ASSERT_EQ(cut.FClearList.size(), 3u);
    // This pointer is used to the end of the test. Moves between lists hand over the owning
    // pointer and leave the node at its address, and a split without auto arrange has to keep
    // existing nodes.
    TClearance* nodeB = cut.FClearList[1].get();
    // The last argument is a position in the node's own list, naming the neighbour that becomes
    // its parent.
    ASSERT_TRUE(TCutToolpaths::DoMoveDown(cut, nodeB, 0)); // under a
    EXPECT_EQ(cut.FClearList.size(), 2u);
    EXPECT_EQ(nodeB->Parent->Entity, a);
    // The node is now alone under a, so position 0 is the node itself and the move is refused.
    EXPECT_FALSE(TCutToolpaths::DoMoveDown(cut, nodeB, 0)) << "its own position";
    // Unticked auto arrange keeps the manual nesting and adds a new contour at the top.
    const int32_t d = Id(AddRect(cad, 60, 0, 70, 10));
    cut.AddEntity(d);
    paths.SplitPathes(cut, false);
    EXPECT_EQ(cut.FClearList.size(), 3u);
    EXPECT_EQ(cut.FClearList.back()->Entity, d);
    EXPECT_EQ(nodeB->Parent->Entity, a);
    // Moving up appends to the list one level higher, so the top now reads a, c, d, b.
    ASSERT_TRUE(TCutToolpaths::DoMoveUp(cut, nodeB));
    EXPECT_EQ(cut.FClearList.back()->Entity, b) << "back at the top, at the end";
    EXPECT_FALSE(TCutToolpaths::DoMoveUp(cut, nodeB));
    // Deselecting removes the node with what lies below it.
    TCutToolpaths::DoMoveDown(cut, cut.FClearList[1].get(), 0);
    // Before this the second top node, c, was put under a, so removing a must take c along.
    EXPECT_TRUE(FindClearanceEnt(cut.FClearList, a, true));
    EXPECT_FALSE(FindClearanceEnt(cut.FClearList, c, false));
}

// The nesting as testing every pair builds it: each contour, largest first, takes in every contour
// still in the list that lies inside it, or goes under the first that holds it; then each list of
// children the same way.
void PairwiseNesting(dev::TVecad& cad, TClearList& list) {
    // The sort is stable so that contours of equal area keep their given order; otherwise two
    // correct trees could differ in their text.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->FArea > b->FArea; });
    for (size_t k = 0; k < list.size(); ++k) {
        TClearance* node = list[k].get();
        // Ends early once the contour at k has itself gone under another one and its slot is
        // empty.
        for (size_t j = 0; j < list.size() && list[k]; ++j) {
            // Slots whose contour has moved away stay empty until the pass is over, so that the
            // indexes do not shift during it.
            if (j == k || !list[j]) continue;
            if (IsChildEnt(cad, node->Entity, list[j]->Entity)) {
                list[j]->Parent = node;
                node->Children.push_back(std::move(list[j]));
            } else if (IsChildEnt(cad, list[j]->Entity, node->Entity)) {
                node->Parent = list[j].get();
                list[j]->Children.push_back(std::move(list[k]));
            }
        }
        // Entries up to k that were emptied move k back with them.
        const auto before = std::count(list.begin(), list.begin() + static_cast<ptrdiff_t>(k) + 1, nullptr);
        // The empty slots up to k must be counted before they are erased. If k is 2 and just its
        // own slot is empty, k becomes 1 and the loop's increment gives 2, the next contour not
        // yet visited. At k = 0 the unsigned subtraction wraps, and the increment brings it back
        // to 0.
        std::erase(list, nullptr);
        k -= static_cast<size_t>(before);
    }
    // One pass only finds some ancestor, so direct parents come from nesting each list of children
    // again.
    for (auto& node : list)
        PairwiseNesting(cad, node->Children);
}

// The tree as text: entity(children ...) in order, with each node's parent checked.
std::string TreeText(const TClearList& list, const TClearance* parent) {
    // A node 5 holding 7 and 8 reads "5(7 8 ) ". Sibling order is part of the text, and an
    // exclamation mark shows a Parent that does not match the owning list, so either kind of
    // difference fails the comparison.
    std::string out;
    for (const auto& n : list) {
        out += std::to_string(n->Entity);
        if (n->Parent != parent) out += "!";
        if (!n->Children.empty()) out += "(" + TreeText(n->Children, n.get()) + ")";
        out += " ";
    }
    return out;
}

// The contours nested by CreateClearTree, checked to be the tree testing every pair builds.
TClearList NestedAsEveryPairNests(dev::TVecad& drawing, const TPathGenerator& pathGen,
                                  const std::vector<int32_t>& ids) {
    // Each method needs nodes of its own, because nesting moves them out of the flat list. Both
    // get the same area, on which the order depends.
    TClearList fast, pairwise;
    for (int32_t e : ids) {
        const double area = pathGen.CalcArea(e);
        for (TClearList* l : {&fast, &pairwise}) {
            l->push_back(std::make_unique<TClearance>(e));
            l->back()->FArea = area;
        }
    }
    // Starts from a flat list with FArea filled in and rebuilds it in place as a tree.
    CreateClearTree(drawing, fast);
    PairwiseNesting(drawing, pairwise);
    EXPECT_EQ(TreeText(fast, nullptr), TreeText(pairwise, nullptr));
    return fast;
}

// Random drawings of nested and disjoint contours: squares inside squares, chord circles, open
// polylines, lines, circles, boxes that share an edge and a polyline without vertices; the tree is
// the one testing every pair builds.
TEST_F(Nesting, TreeIsThePairwiseOne) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        dev::TVecad drawing;
        TPathGenerator pathGen;
        pathGen.FVeCad = &drawing;
        pathGen.FResolution = 0.25f;
        // A fixed seed repeats the engine's sequence, and the trace names the seed that failed.
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<int32_t> ids;
        auto id = [&](int32_t h) { ids.push_back(drawing.EntityGetID(h)); };
        // From 25 groups for the first seed to 95 for the last.
        const int groups = 15 + static_cast<int>(seed) * 10;
        for (int g = 0; g < groups; ++g) {
            // Groups on a loose grid, some overlapping their neighbours.
            const double x = std::floor(unit(random) * 12) * 40, y = std::floor(unit(random) * 12) * 40;
            // Sizes are 20 to 50 on a grid of 40, so the largest groups reach into their
            // neighbours.
            double size = 20 + std::floor(unit(random) * 4) * 10;
            const int depth = 1 + static_cast<int>(unit(random) * 4);
            for (int d = 0; d < depth && size > 2; ++d, size *= 0.6) {
                // Picks the kind: 40 per cent closed rectangles, 10 open ones, 20 chord circles,
                // and 10 each of lines, circles and boxes beside the last size.
                const double c = unit(random);
                const double cx = x + 25, cy = y + 25;
                if (c < 0.5)
                    id(AddRect(drawing, cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2, c < 0.4));
                else if (c < 0.7)
                    id(AddChordCircle(drawing, cx, cy, size / 2, 1));
                else if (c < 0.8)
                    id(drawing.AddLine(cx - size / 3, cy, cx + size / 3, cy + size / 4));
                else if (c < 0.9)
                    id(drawing.AddCircle(cx, cy, size / 2));
                else // beside the last one, sharing its right edge
                    id(AddRect(drawing, cx + size / 2, cy - size / 2, cx + size, cy + size / 2));
            }
        }
        // A contour with no vertices has neither a box nor an area worth the name, and both
        // methods must cope with it alike.
        const int32_t empty = drawing.AddPolyline();
        if (empty) ids.push_back(drawing.EntityGetID(empty));
        // Without shuffling, the outer contours would tend to come first and the order would hide
        // mistakes.
        std::shuffle(ids.begin(), ids.end(), random);

        const TClearList fast = NestedAsEveryPairNests(drawing, pathGen, ids);
        // If nothing nested, two flat lists would match and the comparison would prove nothing.
        EXPECT_LT(fast.size(), ids.size()) << "some contours nest";
    }
}

// Number of levels: 0 for an empty list, 1 for contours without children.
int32_t Depth(const TClearList& list) {
    int32_t d = 0;
    for (const auto& n : list)
        d = std::max(d, 1 + Depth(n->Children));
    return d;
}

// A fixed layout on a grid of blocks, all inside one frame whose box covers every block: squares in
// squares five deep, a diamond and a chord circle in the box of a square, a square repeated, squares
// sharing an edge with their neighbour inside and outside, a U with a square in its notch, and a line
// and a circle innermost. Listed in several orders, the tree is the one testing every pair builds.
TEST_F(Nesting, DeepLayoutWithTouchingAndEqualBoxesIsThePairwiseOne) {
    dev::TVecad drawing;
    TPathGenerator pathGen;
    pathGen.FVeCad = &drawing;
    std::vector<int32_t> ids;
    auto id = [&](int32_t h) { ids.push_back(drawing.EntityGetID(h)); };
    // The frame ends at 520, while the last block starts at 390 and reaches 510, so all blocks fit
    // inside.
    id(AddRect(drawing, -10, -10, 4 * 130, 4 * 130));
    for (int b = 0; b < 16; ++b) {
        const double x = (b % 4) * 130.0, y = (b / 4) * 130.0;
        // Sides of 60, 50, 40, 30 and 20, each 5 in from the one before.
        for (int d = 0; d < 5; ++d) // squares in squares
            id(AddRect(drawing, x + 5 * d, y + 5 * d, x + 60 - 5 * d, y + 60 - 5 * d));
        // The line and the circle overlap in the innermost square, but neither is a polyline, so
        // neither can hold the other.
        id(drawing.AddLine(x + 27, y + 30, x + 33, y + 30));
        id(drawing.AddCircle(x + 30, y + 30, 2));
        // The box of a square shared by a diamond, a chord circle and the square's copy.
        id(AddRect(drawing, x + 70, y, x + 110, y + 40));
        id(camtest::AddPolyline(drawing,
                                {{x + 90, y}, {x + 110, y + 20}, {x + 90, y + 40}, {x + 70, y + 20}}));
        id(AddChordCircle(drawing, x + 90, y + 20, 20, 1));
        // Same box and same area as the first square, so size alone cannot tell which is the outer
        // one; the listing order matters here.
        id(AddRect(drawing, x + 70, y, x + 110, y + 40));
        id(AddRect(drawing, x + 85, y + 15, x + 95, y + 25));
        // Sharing an edge: inside the outer square along its bottom and its left side, and beside it.
        id(AddRect(drawing, x, y + 70, x + 40, y + 110));
        // Its lower edge lies on the outer square's bottom edge, which counts as inside, while the
        // next square touches the left edge, which does not.
        id(AddRect(drawing, x + 15, y + 70, x + 35, y + 80));
        id(AddRect(drawing, x, y + 85, x + 20, y + 105));
        id(AddRect(drawing, x + 40, y + 80, x + 60, y + 100));
        // A U, a square in its notch (inside its box, outside its area) and one in its foot.
        id(camtest::AddPolyline(drawing, {{x + 70, y + 70},
                                          {x + 120, y + 70},
                                          {x + 120, y + 120},
                                          {x + 105, y + 120},
                                          {x + 105, y + 85},
                                          {x + 85, y + 85},
                                          {x + 85, y + 120},
                                          {x + 70, y + 120}}));
        // The notch spans 85 to 105 across and starts at 85 up. This square passes a test of boxes
        // but not one of the area, so a box may rule a parent out but never confirm it.
        id(AddRect(drawing, x + 90, y + 95, x + 100, y + 105));
        id(AddRect(drawing, x + 90, y + 74, x + 100, y + 80));
    }
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::shuffle(ids.begin(), ids.end(), random);
        const TClearList fast = NestedAsEveryPairNests(drawing, pathGen, ids);
        EXPECT_EQ(fast.size(), 1u) << "everything inside the frame";
        EXPECT_EQ(Depth(fast), 7) << "frame, five squares and what lies in the innermost";
    }
}

TEST_F(Nesting, DrillingUsesThePointsAndShowsTheHoles) {
    cut.FCutType = ctDrill;
    const int32_t p1 = Id(cad.AddPoint(10, 10)), p2 = Id(cad.AddPoint(20, 10));
    cut.AddEntity(p1);
    cut.AddEntity(p2);
    paths.DoChange(cut);
    // Drilling makes no new path entities: the result list holds the selected points themselves,
    // in order. The circles on the cut's layer just show the holes, with the tool's radius of 3.
    EXPECT_EQ(cut.FResultList, (std::vector<int32_t>{p1, p2}));
    EXPECT_EQ(cad.LayerGetEntityCount(cut.FLayer), 2);
    EXPECT_DOUBLE_EQ(cad.ArcGetRadius(cad.LayerGetFirstEntity(cut.FLayer)), 3);
}

TEST_F(Nesting, AStopEndsTheWalk) {
    for (int i = 0; i < 3; ++i)
        cut.AddEntity(Id(AddRect(cad, i * 20.0, 0, i * 20.0 + 10, 10)));
    paths.SplitPathes(cut, true);
    int regens = 0;
    gen.FOnRegen = [&](void*) {
        // The stop is asked for during the first redraw, while contours are still waiting.
        if (++regens == 1) gen.SetStop(true);
    };
    paths.DoAreaClear(cut);
    const size_t stopped = cut.FResultList.size();
    gen.FOnRegen = nullptr;
    // No one lifts the stop by hand, so a new run must not be held back by the old one.
    paths.DoAreaClear(cut);
    EXPECT_LT(stopped, cut.FResultList.size());
}

// ---- posting

struct Posting : Nesting {
    // CUTVANE_ROOT must be set before the fixture is built. The folder is shared by the posting
    // tests and deleted after each, so they have to run one after another.
    std::filesystem::path dir = std::filesystem::path(std::getenv("CUTVANE_ROOT")) / "drawing_post";
    TPostProc post;
    TCutTypeList cuts;
    TDrawingPostSettings settings;
    Posting() {
        std::filesystem::create_directories(dir);
        // A fixed clock keeps the time the same on every run. In std::tm, years count from 1900
        // and months from 0.
        post.FClock = [] {
            std::tm t{};
            t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 19, t.tm_hour = 12;
            return t;
        };
        settings.Billet = {120, 80, 10};
        settings.SourceFile = "Parts/Bracket.dxf";
        settings.OutputFile = (dir / "out.fnc").string();
    }
    ~Posting() override { std::filesystem::remove_all(dir); }
    // Builds a cut ready for posting. Tool, layer, step-over and entities are set before the
    // nesting, and the nesting comes before the toolpaths that are made from it. The list owns the
    // cut.
    TCutTypeObj* Add(TCutType kind, int32_t tool, std::vector<int32_t> ids, bool ticked = true) {
        TCutTypeObj* c = cuts.Add(kind);
        c->FToolNo = tool;
        c->FSelected = ticked;
        c->FLayer = cad.AddLayer("L" + std::to_string(cuts.Count()));
        c->FStepOver = 50;
        for (int32_t id : ids)
            c->AddEntity(id);
        paths.SplitPathes(*c, true);
        paths.DoChange(*c);
        return c;
    }
    std::vector<std::string> Lines() {
        vcl::TStringList l;
        l.LoadFromFile(settings.OutputFile);
        return {l.begin(), l.end()};
    }
};

TEST_F(Posting, TickedCutsInOrderWithOneHeaderAndFooter) {
    const int32_t outline = Id(AddRect(cad, 10, 10, 110, 70));
    Add(ctOffOutside, 1, {outline});
    // Its toolpaths are generated like the others, so just the missing tick can keep it out of the
    // program.
    Add(ctOffInside, 2, {outline}, false);
    Add(ctDrill, 2, {Id(cad.AddPoint(30, 30))});
    std::string error;
    ASSERT_TRUE(PostDrawing(post, gen, cuts, settings, error)) << error;
    const std::vector<std::string> lines = Lines();
    auto count = [&](const std::string& part) {
        // Counts the lines that contain the text, not how often it occurs.
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count("Morvane DXF Importer  ****"), 1);
    EXPECT_EQ(count("Outside Offset Cut"), 1);
    EXPECT_EQ(count("Inside Offset Cut"), 0) << "the unticked cut";
    EXPECT_EQ(count("Drill Cut"), 1);
    EXPECT_EQ(count("M6"), 2) << "two tool changes";
    EXPECT_EQ(count("M30"), 1) << "one footer";
    // Four decimals would also match this text, so the next check, that none are found, is what
    // proves three.
    EXPECT_GT(count(".000"), 0) << "metric: three decimals";
    EXPECT_EQ(count(".0000"), 0);
}

TEST_F(Posting, InchModeWritesFourDecimals) {
    settings.Metric = false;
    // Whole coordinates 0 and 1 are enough to show the number of decimals.
    Add(ctFollow, 1, {Id(cad.AddLine(0, 0, 1, 1))});
    std::string error;
    ASSERT_TRUE(PostDrawing(post, gen, cuts, settings, error)) << error;
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find(".0000") != std::string::npos; }));
}

TEST_F(Posting, RefusedMoveOrUnwritableFileWritesNothing) {
    Add(ctFollow, 1, {Id(AddChordCircle(cad, 50, 50, 20, 0.25))});
    // A dialect that expands arcs into more points than one arc may have.
    settings.PostFile = (dir / "TINYSTEP.ppl").string();
    ASSERT_TRUE(
        vcl::WriteFileAtomic(settings.PostFile, "[ARC MOVES]\nEXPAND ARCS=TRUE\nARC STEP SIZE=0.0000001\n"));
    std::string error;
    EXPECT_FALSE(PostDrawing(post, gen, cuts, settings, error));
    EXPECT_NE(error.find("Nothing was written"), std::string::npos) << error;
    // The refusal comes while moves are being worked out, and by then no part of the program may
    // have reached the disk.
    EXPECT_FALSE(std::filesystem::exists(settings.OutputFile));

    // Without the dialect file the moves are accepted again, so this failure can come from the
    // output path alone: its folder was never created.
    settings.PostFile.clear();
    settings.OutputFile = (dir / "missing" / "out.fnc").string();
    EXPECT_FALSE(PostDrawing(post, gen, cuts, settings, error));
    EXPECT_NE(error.find("Cannot write to: "), std::string::npos) << error;
}

} // namespace
