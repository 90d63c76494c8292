/*
 * Exercises rounding and NaN helpers, pipes whose nodes are dragged by an anchor object,
 * extrusions scaled ring by ring, STL loading and creating these classes by name. The pipe tests
 * share one flow: SetStart hooks the anchor's OnProgress and remembers where the anchor stood,
 * then DoProgress calls the hook, which shifts the nodes and passes the call on to the handler
 * saved before. Handlers therefore have to be set before SetStart, and a move shows in the nodes
 * after the next DoProgress. The extrusion tests go from an outline and two radii through
 * CalculateTaper to ScaleList.
 */
#include "sim3d/GLInherited2.h"

#include "platform/scene/ClassRegistry.h"
#include "platform/scene/Objects.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using namespace gls;

TEST(RoundUp, NonNegativeHalvesRoundUpNegativeHalvesToEven) {
    struct Case {
        long double v;
        int32_t want;
    } cases[] = {{0.5L, 1},   {1.5L, 2}, {2.5L, 3}, {3.5L, 4},   {-0.5L, 0}, {-2.5L, -2},
                 {-1.5L, -2}, {2.4L, 2}, {2.6L, 3}, {-2.6L, -3}, {0, 0},     {7, 7}};
    // The ties rule out the usual shortcuts: rounding half away from zero would turn -2.5 into -3,
    // floor(v + 0.5) would turn -1.5 into -1, and plain half-to-even would turn 0.5 into 0.
    for (const auto& c : cases)
        EXPECT_EQ(RoundUp(c.v), c.want) << double(c.v);
    EXPECT_TRUE(IsNAN(std::numeric_limits<double>::quiet_NaN()));
    // Infinity is included so that a check for "not finite" cannot pass as a NaN check.
    EXPECT_FALSE(IsNAN(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(IsNAN(0.0));
}

namespace {

// Nodes stand at (0, i, 0) for i = 0 to 4. X starts at 0 throughout, so an X read later is purely
// what the anchor added. The parent owns the pipe.
TMovePipe* FivePipe(TGLBaseSceneObject& parent) {
    auto* pipe = parent.AddNewChild<TMovePipe>();
    for (int i = 0; i < 5; ++i)
        pipe->AddNode(0, float(i), 0);
    return pipe;
}

} // namespace

TEST(MovePipe, NodesFollowTheAnchorInProportion) {
    TGLScene scene;
    auto* anchor = scene.Objects().AddNewChild<TGLCube>();
    anchor->Name = "XAxis";
    // Starting away from the origin shows that the nodes follow the anchor's displacement, not its
    // absolute position.
    anchor->SetPosition(50, 0, 0);
    auto* pipe = FivePipe(scene.Objects());
    int ownCalls = 0;
    anchor->OnProgress = [&](void*, double, double) { ++ownCalls; };
    pipe->SetStart(true, anchor);
    EXPECT_EQ(pipe->AnchorName(), "XAxis");
    anchor->SetPosition(60, 0, 0);
    anchor->DoProgress(0.1, 0.1);
    EXPECT_EQ(ownCalls, 1); // the anchor's own handler still runs
    // Node i takes i/4 of the anchor's move from 50 to 60: node 1 gets 10 * 1/4 = 2.5, node 4 the
    // whole 10, and node 0 stays fixed.
    const float want[5] = {0, 2.5f, 5, 7.5f, 10};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(pipe->Nodes[i].X, want[i]) << i;
        EXPECT_FLOAT_EQ(pipe->Nodes[i].Y, float(i));
    }
    // No movement, no change.
    anchor->DoProgress(0.1, 0.2);
    EXPECT_FLOAT_EQ(pipe->Nodes[4].X, 10);
    // A pipe of one node stays as it is.
    auto* single = scene.Objects().AddNewChild<TMovePipe>();
    // With a single node the share i / (count - 1) would divide by zero, so the node has to be
    // left alone.
    single->AddNode(1, 1, 1);
    single->SetStart(true, anchor);
    anchor->SetPosition(70, 0, 0);
    anchor->DoProgress(0.1, 0.3);
    EXPECT_FLOAT_EQ(single->Nodes[0].X, 1);
}

TEST(MovePipe, StartingTwiceHooksOnceAndFreedOrReanchoredPipesUnhook) {
    TGLScene scene;
    auto* anchor = scene.Objects().AddNewChild<TGLCube>();
    auto* other = scene.Objects().AddNewChild<TGLCube>();
    int ownCalls = 0;
    anchor->OnProgress = [&](void*, double, double) { ++ownCalls; };
    auto* pipe = FivePipe(scene.Objects());
    pipe->SetStart(true, anchor);
    pipe->SetStart(true, anchor); // would save its own hook and call itself for ever
    anchor->SetPosition(4, 0, 0);
    anchor->DoProgress(0.1, 0.1);
    EXPECT_EQ(ownCalls, 1);
    EXPECT_FLOAT_EQ(pipe->Nodes[4].X, 4);

    // Re-anchored: the first anchor gets its handler back and no longer moves the pipe.
    pipe->SetStart(true, other);
    // The new anchor has not moved, so node 4 must keep the 4 it got earlier instead of going to 8
    // or back to 0.
    anchor->SetPosition(8, 0, 0);
    anchor->DoProgress(0.1, 0.2);
    EXPECT_EQ(ownCalls, 2);
    EXPECT_FLOAT_EQ(pipe->Nodes[4].X, 4);

    // Freed: the anchor's progress must not reach the pipe (the sanitizers catch a use after free).
    pipe->SetStart(true, anchor);
    // Remove hands over ownership and reset destroys the pipe at once, so the pointer is dead from
    // here on.
    scene.Objects().Remove(pipe).reset();
    anchor->SetPosition(9, 0, 0);
    anchor->DoProgress(0.1, 0.3);
    EXPECT_EQ(ownCalls, 3);

    // An anchor freed first is dropped by the pipe.
    auto* pipe2 = FivePipe(scene.Objects());
    pipe2->SetStart(true, other);
    scene.Objects().Remove(other).reset();
    EXPECT_EQ(pipe2->Anchor(), nullptr);
    // An update without an anchor must leave the nodes where they are.
    pipe2->DoUpdate();
    EXPECT_FLOAT_EQ(pipe2->Nodes[4].X, 0);
}

TEST(MovePipe, CopiesFollowTheSameAnchorIndependently) {
    TGLScene scene;
    auto* anchor = scene.Objects().AddNewChild<TGLCube>();
    auto* pipe = FivePipe(scene.Objects());
    pipe->SetStart(true, anchor);
    auto* copy = static_cast<TMovePipe*>(scene.Objects().AddChild(pipe->Clone()));
    EXPECT_EQ(copy->Anchor(), anchor);
    EXPECT_TRUE(copy->Following());
    anchor->SetPosition(4, 0, 0);
    anchor->DoProgress(0.1, 0.1);
    EXPECT_FLOAT_EQ(pipe->Nodes[4].X, 4);
    EXPECT_FLOAT_EQ(copy->Nodes[4].X, 4);
    // The original hooked the anchor first, so the copy's hook was chained on top of it. Freeing
    // the original must take out the lower link without cutting off the copy or leaving it a call
    // into the freed pipe.
    scene.Objects().Remove(pipe).reset(); // the copy's hook stays in the chain
    anchor->SetPosition(6, 0, 0);
    anchor->DoProgress(0.1, 0.2);
    EXPECT_FLOAT_EQ(copy->Nodes[4].X, 6);
}

TEST(TaperedExtrusion, ScalesRunFromBottomToTopRadius) {
    TGLTaperedExtrusion t;
    EXPECT_EQ(t.Stacks, 10);
    t.CalculateTaper(); // no outline: nothing
    EXPECT_EQ(t.ScaleList.Count(), 0);
    auto& c = t.AddContour();
    for (int i = 0; i < 8; ++i) {
        // Eight points on a circle of radius 4, which fixes the size the scales relate to.
        const float a = float(i * M_PI / 4);
        c.Nodes.Add(4 * std::cos(a), 4 * std::sin(a), 0);
    }
    t.SetTopRadius(4);
    t.SetBottomRadius(2);
    t.CalculateTaper();
    ASSERT_EQ(t.ScaleList.Count(), 11);
    // The step is the rise from 2/4 = 0.5 to 4/4 = 1 divided by the 11 rings, not by the 10
    // stacks. Ring 0 is already one step up at 0.5 + 0.5/11 = 0.5454, and ring 10 lands on 1.
    const double d = 0.5 / 11;
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(t.ScaleList[i], 0.5 + (i + 1) * d, 1e-6) << i;
    EXPECT_NEAR(t.ScaleList[0], 0.5454, 1e-4);
    EXPECT_NEAR(t.ScaleList[1], 0.5909, 1e-4);
    EXPECT_NEAR(t.ScaleList[10], 1.0, 1e-6);

    // Caps: none where the scale is 0.
    t.Parts.set(espOutside).set(espStartPolygon).set(espStopPolygon);
    // Rebuilds the geometry with the current radii and returns triangle counts, not heights: lowZ
    // gets the triangles facing straight down, highZ those facing straight up. The 0.999 limit
    // keeps the slanted sides out.
    auto caps = [&](float& lowZ, float& highZ) {
        TGeometry g;
        t.BuildGeometry(g);
        int down = 0, up = 0;
        for (size_t i = 0; i < g.TriNormal.size(); i += 3) {
            if (g.TriNormal[i].Z < -0.999f) ++down;
            if (g.TriNormal[i].Z > 0.999f) ++up;
        }
        lowZ = float(down);
        highZ = float(up);
    };
    float down, up;
    caps(down, up);
    EXPECT_GT(down, 0);
    EXPECT_GT(up, 0);
    t.SetBottomRadius(0);
    caps(down, up);
    EXPECT_EQ(down, 0);
    EXPECT_GT(up, 0);
    // The bottom is opened again before the top is closed, so that one end at a time has scale 0.
    t.SetBottomRadius(2);
    t.SetTopRadius(0);
    caps(down, up);
    EXPECT_GT(down, 0);
    EXPECT_EQ(up, 0);
}

TEST(RoundExtrusion, ClosesToARoundedEnd) {
    TGLRoundExtrusion r;
    auto& c = r.AddContour();
    c.Nodes.Add(3, 0, 0);
    c.Nodes.Add(0, 3, 0);
    c.Nodes.Add(-3, 0, 0);
    c.Nodes.Add(0, -3, 0);
    r.SetRadius(3);
    EXPECT_FLOAT_EQ(r.TopRadius(), 3);
    EXPECT_FLOAT_EQ(r.BottomRadius(), 0);
    EXPECT_FLOAT_EQ(r.Height, 3);
    EXPECT_FLOAT_EQ(r.GetRadius(), 3);
    r.CalculateTaper();
    ASSERT_EQ(r.ScaleList.Count(), 11);
    EXPECT_FLOAT_EQ(r.ScaleList[0], 0);
    // The rings follow a quarter circle of radius 11: ring 1 gives sqrt(121 - 81)/11 = 0.575 and
    // ring 10 gives 1. Ring 0 would come to sqrt(21)/11 = 0.417 by the same formula, but is 0 so
    // that the end closes; hence its own check above.
    for (int i = 1; i < 11; ++i)
        EXPECT_NEAR(r.ScaleList[i], std::sqrt(121.0 - (10 - i) * (10 - i)) / 11, 1e-6) << i;
    EXPECT_NEAR(r.ScaleList[10], 1, 1e-6);
}

TEST(STLMesh, LoadsExistingFilesAndKeepsTheMeshOtherwise) {
    const auto dir = cvtest::MakeTempDir();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // mesh reads it.
    std::ofstream(dir / "part.stl") << "solid p\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                       "vertex 0 1 0\nendloop\nendfacet\nendsolid p\n";
    std::ofstream(dir / "empty.stl");
    TSTLMesh m;
    m.SetFilename((dir / "part.stl").string());
    EXPECT_EQ(m.TriangleCount(), 1);
    for (const char* f : {"empty.stl", "missing.stl"}) {
        m.SetFilename((dir / f).string());
        EXPECT_EQ(m.TriangleCount(), 1) << f;
        // The name changes even when the load gives nothing, so Filename does not tell which file
        // the triangles came from.
        EXPECT_EQ(m.Filename(), (dir / f).string());
    }
}

TEST(GLInherited2, ClassesAreRegisteredForStreaming) {
    for (const char* name :
         {"TMovePipe", "TSTLMesh", "TColourLines", "TGLTaperedExtrusion", "TGLRoundExtrusion"}) {
        std::string error;
        auto o = CreateObjectOfClass(name, &error);
        ASSERT_NE(o, nullptr) << name << ": " << error;
        EXPECT_STREQ(o->ClassName(), name);
    }
    auto o = CreateObjectOfClass("TGLRoundExtrusion");
    ASSERT_TRUE(SetObjectProperty(*o, "Radius", 5.0));
    EXPECT_TRUE(SetObjectProperty(*o, "Height", 7.0)); // inherited from the extrusion
    // Reading the top radius shows that the streamed value goes through the same path as
    // SetRadius.
    EXPECT_FLOAT_EQ(dynamic_cast<TGLRoundExtrusion&>(*o).TopRadius(), 5);
    auto pipe = CreateObjectOfClass("TMovePipe");
    // The name can be set with no anchor object present, as happens when a pipe is streamed in
    // before its anchor is known.
    ASSERT_TRUE(SetObjectProperty(*pipe, "AnchorName", std::string("ZAxis")));
    EXPECT_TRUE(SetObjectProperty(*pipe, "Radius", 2.0));
    EXPECT_EQ(dynamic_cast<TMovePipe&>(*pipe).AnchorName(), "ZAxis");
}
