// Tool models: dimensions of each cutter type, the unknown placeholder, the armature and the 3D/2D
// copy, the search by a piece of a name, and the T-slot bed.
#include "sim3d/ObjectUnit.h"

#include "platform/scene/Movement.h"
#include "platform/scene/MultiPolygon.h"

#include <gtest/gtest.h>

using gls::TGLBaseSceneObject;

namespace {

TGLBaseSceneObject* Child(TGLBaseSceneObject& o, const std::string& name) {
    return o.FindChild(name, true);
}

} // namespace

// A shank of 30 and a flute of 20 make a tool 50 high whose parts are placed from its middle: the
// shank's centre is at 25 - 15 = 10 and the axes sit at the lower end, -25. The number at the end
// of each part's name is the tool's own number, so the second tool from the same module has parts
// ending in 2.
TEST(ObjectModule, SlotAndVCutterAreBuiltToTheirDimensions) {
    TObjectModule m;
    TCutterType type = ctSlot;
    auto slot = m.CreateTool(6, 30, 20, thNone, type, 0);
    EXPECT_EQ(slot->Name, "Tool1");
    EXPECT_FLOAT_EQ(slot->Height, 50);
    EXPECT_FLOAT_EQ(slot->Position().Y, -5);
    EXPECT_FLOAT_EQ(Child(*slot, "Flutes1")->Position().Y, 6 / 6.5f - 25);
    EXPECT_FLOAT_EQ(Child(*slot, "Shank1")->Position().Y, 10);
    EXPECT_FLOAT_EQ(Child(*slot, "ToolAxes1")->Position().Y, -25);
    EXPECT_EQ(Child(*slot, "Shank1")->Material.LibMaterialName, "Steel");

    type = ctVCutter;
    auto v = m.CreateTool(10, 20, 3, thNone, type, 90);
    auto* flute = dynamic_cast<gls::TGLCylinder*>(Child(*v, "Flute2"));
    ASSERT_NE(flute, nullptr);
    EXPECT_FLOAT_EQ(flute->Height, 1); // 3 - 5 is below the least flute of 1
    // With a diameter of 10 and an angle of 90 the cone is 5 high. The whole tool is 20 + 3 = 23
    // high, so its lower end is at -11.5 and the cut point lies 5 above that.
    EXPECT_NEAR(Child(*v, "CutPoint2")->Position().Y, -11.5f + 5, 1e-4);
    EXPECT_NE(Child(*v, "CutPoint22"), nullptr);

    for (TCutterType t : {ctEnd, ctBall, ctSlab, ctDrill, ctEngrave}) {
        // CreateTool takes the type by reference and may change it, so the loop hands over a copy
        // and then checks that a tool with good dimensions left it alone.
        TCutterType asked = t;
        auto tool = m.CreateTool(8, 20, 15, thNone, asked, 0);
        EXPECT_EQ(asked, t);
        EXPECT_GT(tool->Count(), 1) << int(t);
    }
    type = ctBall;
    auto ball = m.CreateTool(10, 20, 15, thNone, type, 0);
    auto* nose =
        dynamic_cast<gls::TGLFreeForm*>(TObjectModule::FindChildSimilar(ball.get(), "BallNose", true));
    ASSERT_NE(nose, nullptr);
    EXPECT_GT(nose->TriangleCount(), 0);
    // The nose is a loaded mesh scaled to the cutter: 10 / 31.622776 is about 0.316, so another
    // diameter changes the scale and not the triangles.
    EXPECT_FLOAT_EQ(nose->Scale().X, 10 / (2 * 15.811388f));
}

TEST(ObjectModule, AZeroDimensionGivesTheUnknownPlaceholder) {
    TObjectModule m;
    // Each row spoils one dimension and keeps the other two good. The -1 shows that a negative
    // length is treated like zero.
    for (auto [d, hs, hf] : {std::tuple{0.f, 30.f, 20.f}, {6.f, 0.f, 20.f}, {6.f, 30.f, -1.f}}) {
        TCutterType type = ctSlot;
        auto tool = m.CreateTool(d, hs, hf, thArmature, type, 0);
        // The caller learns of the placeholder through its own type variable, which is why the
        // variable is set again for each row. The armature asked for is left out too.
        EXPECT_EQ(type, ctUnknown);
        EXPECT_FLOAT_EQ(tool->Height, 2);
        EXPECT_FLOAT_EQ(tool->TopRadius, 2);
        EXPECT_FLOAT_EQ(tool->Position().Y, 1 * 2.f / 3 - 1);
        EXPECT_EQ(TObjectModule::FindChildSimilar(tool.get(), "Armature", true), nullptr);
    }
}

TEST(ObjectModule, ArmatureHangsAtTheHolderAndTheCopyHasNone) {
    TObjectModule m;
    // The count goes up before the parts are named, so 11 tools already made give the suffix 12.
    m.ToolCount = 11;
    TCutterType type = ctDrill;
    auto tool = m.CreateTool(6, 30, 20, thArmature, type, 0);
    auto* arm = Child(*tool, "Armature12");
    ASSERT_NE(arm, nullptr);
    // The armature's offset cancels the tool's own, which keeps it at the parent's origin whatever
    // the length of the tool.
    EXPECT_FLOAT_EQ(tool->Position().Y + arm->Position().Y, 0);
    EXPECT_NE(arm->FindChild("ArmatureCone"), nullptr);
    EXPECT_EQ(TObjectModule::FindChildSimilar(tool.get(), "toolaxes", false)->Name, "ToolAxes12");
    // The behaviour is added so that the copy has one to drop; without it the later check for no
    // behaviours would prove nothing.
    tool->AddBehaviour(std::make_unique<gls::TGLMovement>());

    gls::TGLCylinder copy;
    // The copy loses the armature, hence one child fewer, and its axes get the fixed name
    // ToolAxes2D3D in place of the tool's number, so code can find them after any tool change.
    m.AssignTool(*tool, copy);
    EXPECT_EQ(TObjectModule::FindChildSimilar(&copy, "Armature", false), nullptr);
    EXPECT_NE(copy.FindChild("ToolAxes2D3D"), nullptr);
    EXPECT_EQ(copy.FindChild("ToolAxes12"), nullptr);
    EXPECT_TRUE(copy.Behaviours().empty());
    EXPECT_EQ(copy.Count(), tool->Count() - 1);
    auto* drill = dynamic_cast<gls::TGLFreeForm*>(TObjectModule::FindChildSimilar(&copy, "DrillEnd", true));
    ASSERT_NE(drill, nullptr);
    EXPECT_GT(drill->TriangleCount(), 0);
}

// The search ignores case and looks inside a child before it accepts a later sibling, so ToolAxes3
// under Holder wins over the direct ToolAxes1. Passing true keeps it to the root's own children.
TEST(ObjectModule, FindChildSimilarPrefersADeeperMatchUnlessOwnChildrenOnly) {
    TGLBaseSceneObject root;
    auto* a = root.AddNewChild<gls::TGLDummyCube>();
    a->Name = "Holder";
    a->AddNewChild<gls::TGLDummyCube>()->Name = "ToolAxes3";
    auto* direct = root.AddNewChild<gls::TGLDummyCube>();
    direct->Name = "ToolAxes1";
    EXPECT_EQ(TObjectModule::FindChildSimilar(&root, "TOOLAXES", false)->Name, "ToolAxes3");
    EXPECT_EQ(TObjectModule::FindChildSimilar(&root, "toolaxes", true), direct);
    EXPECT_EQ(TObjectModule::FindChildSimilar(&root, "Spindle", false), nullptr);
}

TEST(ObjectModule, TSlotBedHasItsSlotsAndMargins) {
    TObjectModule m;
    EXPECT_EQ(m.CreateTSlotBed(0, 100, 16), nullptr);
    auto bed = m.CreateTSlotBed(200, 100, 16);
    ASSERT_NE(bed, nullptr);
    ASSERT_EQ(bed->Contours.size(), 6u); // left end, 4 slots, right end
    gls::TAffineVector lo, hi;
    bed->Contours.front().Nodes.GetExtents(lo, hi);
    // Slots are 20 apart and centred on the width. Four take 80 of the 100, which leaves (100 -
    // 80) / 2 = 10 at each end: -50 to -40, then the first slot from -40 to -20.
    EXPECT_FLOAT_EQ(lo.X, -50);
    EXPECT_FLOAT_EQ(hi.X, -40);
    EXPECT_FLOAT_EQ(hi.Y, 8);
    bed->Contours.back().Nodes.GetExtents(lo, hi);
    EXPECT_FLOAT_EQ(lo.X, 40);
    EXPECT_FLOAT_EQ(hi.X, 50);
    bed->Contours[1].Nodes.GetExtents(lo, hi);
    EXPECT_FLOAT_EQ(lo.X, -40);
    EXPECT_FLOAT_EQ(hi.X, -20);
    EXPECT_FLOAT_EQ(bed->Height, 200);
    auto odd = m.CreateTSlotBed(200, 110, 16); // 5 slots and margins of 5
    EXPECT_EQ(odd->Contours.size(), 7u);
}

TEST(ObjectModule, AMovePlacedAtOnceAcrossTheBilletCuts) {
    TObjectModule m;
    m.SetupMesh(0.5f);
    TToolInfo tool;
    tool.ToolType = ctSlot, tool.Diameter = 10, tool.Length = 50, tool.FluteLen = 20;
    m.SetToolData(tool);
    EXPECT_FLOAT_EQ(m.CutBillet->Radius(), 5);
    struct Case {
        gls::TVector s, e;
        bool meets;
    } cases[] = {
        {{-20, 25, -2, 1}, {70, 25, -2, 1}, true},  // facing pass from outside to outside
        {{-20, 60, -2, 1}, {70, 60, -2, 1}, false}, // beyond the far edge and the radius
        {{-20, 53, -2, 1}, {70, 53, -2, 1}, true},  // within the radius of the far edge
        {{-20, 25, 1, 1}, {70, 25, 1, 1}, false},   // above the top
        {{-20, -20, -2, 1}, {70, 70, -2, 1}, true}, // diagonally through
        {{-20, 25, 0, 1}, {70, 25, 0, 1}, false},   // on the top face
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.SegmentMeetsBillet(c.s.Affine(), c.e.Affine()), c.meets) << c.s.Y << " " << c.s.Z;

    bool sound = true;
    // A move that misses returns false, clears the flag passed by reference and leaves the surface
    // at 0.
    EXPECT_FALSE(m.PushMeshLinear(cases[1].s, cases[1].e, false, sound, paMiddle));
    EXPECT_FALSE(sound);
    EXPECT_FLOAT_EQ(m.GetPointHeight(25, 25), 0);
    // A move of no length with paStart sets the starting point first; the middle move then cuts
    // from there to the far side.
    m.PushMeshLinear(cases[0].s, cases[0].s, false, sound, paStart);
    EXPECT_TRUE(m.PushMeshLinear(cases[0].s, cases[0].e, false, sound, paMiddle));
    EXPECT_NEAR(m.GetPointHeight(25, 25), -2, 1e-3);
    EXPECT_NEAR(m.GetPointHeight(25, 5), 0, 1e-3); // outside the cutter's path
}

TEST(ObjectModule, SetupMeshRebuildsTheBilletsAndClearsTheToolPath) {
    TObjectModule m;
    int cleared = 0;
    m.OnClearToolPath = [&](void*, gls::TGLBaseSceneObject* path) {
        EXPECT_EQ(path, m.ToolPath);
        ++cleared;
    };
    // The handler only counts its calls, so the node added here can be removed by SetupMesh alone.
    // The sizes must be set before that call, since the billets are built from them.
    m.ToolPath->AddNode(1, 2, 3);
    m.BilletSizeX = 80, m.BilletSizeY = 40, m.BilletSizeZ = 20;
    m.SetupMesh(1);
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(m.ToolPath->Nodes.empty());
    EXPECT_FLOAT_EQ(m.CutBillet->Width(), 80);
    EXPECT_FLOAT_EQ(m.SecRightBillet->Depth(), 40);
    EXPECT_FLOAT_EQ(m.CutBillet->Accuracy(), 1);
    m.SetStepSize(2);
    EXPECT_FLOAT_EQ(m.CutBillet->Accuracy(), 2);
}
