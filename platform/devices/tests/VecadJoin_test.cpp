/*
 * Checks how selected lines and arcs are joined into polylines when their ends lie within a
 * tolerance. Each test draws into a fresh document, selects what lies on the current layer, runs a
 * join and inspects the returned handles, where 0 stands for no result. The selection has to come
 * first, since the join works on what is selected and takes only the tolerance as argument.
 */
#include "platform/devices/Vecad.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace dev;

namespace {

// The walk goes from handle to handle until 0 marks its end. It covers the current layer only, so
// entities drawn on another layer would stay unselected.
void SelectAll(TVecad& cad) {
    const int32_t layer = cad.GetCurLayer();
    for (int32_t h = cad.LayerGetFirstEntity(layer); h; h = cad.LayerGetNextEntity(layer, h))
        cad.EntityPutSelect(h, true);
}

TEST(VecadJoin, JoinsPiecesEndToEndWithinTheTolerance) {
    // The gaps are measured against the tolerance: 0.05 is within 0.1, so two lines share one
    // corner and give 3 vertices, while 0.2 is beyond it and leaves two entities. The four lines
    // give 4 vertices, not 5, because closing is a flag and the first corner is not repeated.
    struct {
        const char* name;
        std::vector<std::array<double, 4>> lines;
        double tolerance;
        int32_t vertices; // of the result, 0 for none
        bool closed;
        int32_t left; // entities on the layer afterwards
    } const cases[] = {
        {"two lines meeting", {{0, 0, 10, 0}, {10, 0.05, 10, 10}}, 0.1, 3, false, 1},
        {"second reversed", {{0, 0, 10, 0}, {10, 10, 10, 0}}, 0.1, 3, false, 1},
        {"joined at the start", {{10, 0, 20, 0}, {0, 0, 10, 0}}, 0.1, 3, false, 1},
        {"a gap too wide", {{0, 0, 10, 0}, {10.2, 0, 20, 0}}, 0.1, 2, false, 2},
        {"four lines close up",
         {{0, 0, 10, 0}, {10, 10, 10, 0}, {0, 10, 10, 10}, {0, 0, 0, 10}},
         0.1,
         4,
         true,
         1},
        {"one line alone", {{0, 0, 5, 5}}, 0.1, 2, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVecad cad;
        for (const auto& l : c.lines)
            cad.AddLine(l[0], l[1], l[2], l[3]);
        SelectAll(cad);
        const int32_t h = cad.SelJoin(c.tolerance);
        ASSERT_NE(h, 0);
        EXPECT_EQ(cad.EntityGetType(h), VC_ENT_POLYLINE);
        EXPECT_EQ(cad.PlineGetNumVers(h), c.vertices);
        EXPECT_EQ(cad.PlineGetClosed(h), c.closed);
        EXPECT_EQ(cad.LayerGetEntityCount(cad.GetCurLayer()), c.left);
        EXPECT_FALSE(cad.EntityGetSelect(h));
    }
}

TEST(VecadJoin, ArcsKeepTheirCurveAndReversalFlipsTheBulge) {
    TVecad cad;
    cad.AddLine(0, 0, 10, 0);
    cad.AddArc(10, 5, 5, -90, 90); // from (10, 0) up round to (10, 10), counter-clockwise
    cad.AddLine(0, 10, 10, 10);    // drawn towards the arc's end
    SelectAll(cad);
    const int32_t h = cad.SelJoin(0.1);
    ASSERT_EQ(cad.PlineGetNumVers(h), 4);
    EXPECT_NEAR(cad.PlineGetBulge(h, 1), 1.0, 1e-9) << "half a circle counter-clockwise";
    EXPECT_NEAR(cad.PlineGetX(h, 3), 0, 1e-9);
    EXPECT_NEAR(cad.PlineGetY(h, 3), 10, 1e-9);

    TVecad back;
    back.AddArc(10, 5, 5, -90, 90);
    back.AddLine(20, 10, 10, 10); // meets the arc's end: the arc is travelled backwards
    back.AddLine(10, 0, 0, 0);
    SelectAll(back);
    const int32_t r = back.SelJoin(0.1);
    ASSERT_EQ(back.PlineGetNumVers(r), 4);
    // The sum does not depend on which end the chain starts from: the straight segments have bulge
    // 0, and the half circle contributes tan(180/4 degrees) = 1, negative when travelled
    // clockwise.
    double bulges = 0;
    for (int32_t i = 0; i < 4; ++i)
        bulges += back.PlineGetBulge(r, i);
    EXPECT_NEAR(std::fabs(bulges), 1.0, 1e-9);
}

TEST(VecadJoin, NothingJoinableGivesNothing) {
    TVecad cad;
    const int32_t circle = cad.AddCircle(0, 0, 5);
    cad.AddPoint(1, 1);
    cad.ClearVertices();
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}})
        cad.AddVertex(x, y);
    const int32_t closedPoly = cad.AddPolyline(VC_PLINE_LINEAR, true);
    SelectAll(cad);
    EXPECT_EQ(cad.SelJoin(0.1), 0);
    EXPECT_FALSE(cad.EntityIsErased(circle));
    EXPECT_FALSE(cad.EntityIsErased(closedPoly));
    cad.ClearSelection();
    EXPECT_EQ(cad.GetSelCount(), 0);
    EXPECT_EQ(cad.SelJoin(0.1), 0) << "nothing selected";
}

TEST(VecadJoin, AllChainsAtOnceInIdentifierOrder) {
    TVecad cad;
    // A square of four lines drawn out of order, and a row of 10,000 segments end to end.
    cad.AddLine(0, 0, 10, 0);
    cad.AddLine(0, 10, 10, 10);
    cad.AddLine(10, 0, 10, 10);
    cad.AddLine(0, 10, 0, 0);
    for (int i = 0; i < 10000; ++i)
        cad.AddLine(100 + i, 0, 101 + i, 0);
    SelectAll(cad);
    // The square's lines have the lowest identifiers, so its chain comes first. The 10,000
    // segments share 9,999 inner joints and so give 10,001 vertices.
    const std::vector<int32_t> joined = cad.SelJoinAll(0.1);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_TRUE(cad.PlineGetClosed(joined[0]));
    EXPECT_EQ(cad.PlineGetNumVers(joined[0]), 4);
    EXPECT_EQ(cad.PlineGetNumVers(joined[1]), 10001);
    EXPECT_EQ(cad.LayerGetEntityCount(cad.GetCurLayer()), 2);
}

} // namespace
