/*
 * Exercises the scene's object tree: transforms through parents, moving and copying of subtrees,
 * batched updates, the geometry that shapes build, drawing order, collisions and the making of
 * objects by class name. Objects are added through their parent, and a child's place follows from
 * the transforms above it. Shapes write their triangles and lines into a TGeometry, which lets
 * them be checked without drawing. Each test builds its own objects, so none relies on another
 * having run.
 */
#include "platform/scene/ClassRegistry.h"
#include "platform/scene/Collision.h"
#include "platform/scene/Lines.h"
#include "platform/scene/Objects.h"

#include <gtest/gtest.h>

using namespace gls;

namespace {

// Compares each axis on its own, so a failure names the component that is off.
void ExpectNear(const TAffineVector& a, const TAffineVector& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.X, b.X, tol);
    EXPECT_NEAR(a.Y, b.Y, tol);
    EXPECT_NEAR(a.Z, b.Z, tol);
}

} // namespace

TEST(SceneGraph, AbsoluteAndLocalRoundTripThroughRotatedScaledParents) {
    TGLScene scene;
    auto* a = scene.Objects().AddNewChild<TGLDummyCube>();
    a->SetPosition(10, 0, 0);
    a->SetTurnAngle(90);
    auto* b = a->AddNewChild<TGLDummyCube>();
    // The 5 along Z becomes 5 along X under the turned parent, which stands at X 10, hence 15.
    b->SetPosition(0, 0, 5);
    b->SetScale(2, 2, 2);
    auto* c = b->AddNewChild<TGLCube>();
    c->SetPosition(1, 2, 3);
    // Turning A by 90 degrees about Y takes local +Z to +X.
    ExpectNear(b->AbsolutePosition().Affine(), {15, 0, 0});
    // A point takes part in translation; the same numbers made with VectorMake would be a
    // direction.
    const TVector p = PointMake(-3, 7, 11);
    ExpectNear(c->AbsoluteToLocal(c->LocalToAbsolute(p)).Affine(), p.Affine());
    ExpectNear(c->LocalToAbsolute(c->AbsoluteToLocal(p)).Affine(), p.Affine());
    // The given place is in world space, so it has to be taken back through the turned and scaled
    // parents to be stored as a local position.
    c->SetAbsolutePosition({1, 1, 1});
    ExpectNear(c->AbsolutePosition().Affine(), {1, 1, 1});
    // Directions ignore translation.
    ExpectNear(a->LocalToAbsolute(VectorMake(0, 0, 1)).Affine(), {1, 0, 0});
}

TEST(SceneGraph, MoveToKeepsTheLocalTransformAndRefusesCycles) {
    TGLScene scene;
    auto* p1 = scene.Objects().AddNewChild<TGLDummyCube>();
    auto* p2 = scene.Objects().AddNewChild<TGLDummyCube>();
    p2->SetPosition(100, 0, 0);
    auto* obj = p1->AddNewChild<TGLCube>();
    obj->Name = "obj";
    obj->SetPosition(1, 2, 3);
    auto* child = obj->AddNewChild<TGLCube>();
    ASSERT_TRUE(obj->MoveTo(p2));
    EXPECT_EQ(obj->Parent(), p2);
    EXPECT_EQ(p1->Count(), 0);
    ExpectNear(obj->Position().Affine(), {1, 2, 3});
    // The local 1, 2, 3 is kept and the new parent stands at X 100, so the object itself moves in
    // the world.
    ExpectNear(obj->AbsolutePosition().Affine(), {101, 2, 3});
    EXPECT_EQ(child->Parent(), obj); // children go along
    // Going under its own child or itself would cut the branch off in a ring; the call returns
    // false instead.
    EXPECT_FALSE(obj->MoveTo(child));
    EXPECT_FALSE(obj->MoveTo(obj));
    // The object is now two levels below the root, so the search has to go deeper than direct
    // children.
    EXPECT_EQ(scene.Objects().FindChild("obj"), obj);
}

TEST(SceneGraph, AssignMakesAnIndependentDeepCopy) {
    TGLCube src;
    src.Name = "src";
    src.Tag = 7;
    src.TagFloat = 2.07f;
    src.CubeWidth = 3;
    src.SetPosition(1, 1, 1);
    auto* kid = src.AddNewChild<TGLSphere>();
    kid->Radius = 4;
    TGLCube copy;
    copy.Assign(src);
    EXPECT_EQ(copy.Tag, 7);
    EXPECT_FLOAT_EQ(copy.TagFloat, 2.07f);
    EXPECT_FLOAT_EQ(copy.CubeWidth, 3);
    ASSERT_EQ(copy.Count(), 1);
    // The child is copied as its own class, not as a plain base object; the cast would give null
    // otherwise.
    auto* kidCopy = dynamic_cast<TGLSphere*>(copy.Children(0));
    ASSERT_NE(kidCopy, nullptr);
    EXPECT_NE(kidCopy, kid);
    EXPECT_EQ(kidCopy->Parent(), &copy);
    // Both sources change after the copy, and the checks below show that the copies keep the old
    // values.
    kid->Radius = 9;
    src.CubeWidth = 8;
    EXPECT_FLOAT_EQ(kidCopy->Radius, 4);
    EXPECT_FLOAT_EQ(copy.CubeWidth, 3);
    // From another class only the common properties come over.
    TGLSphere other;
    other.Assign(src);
    EXPECT_EQ(other.Tag, 7);
    // The cube has no radius to give, so the sphere keeps its default.
    EXPECT_FLOAT_EQ(other.Radius, 0.5f);
}

TEST(SceneGraph, UpdateBatchesNestAndCanBeLeftAtOnce) {
    TGLScene scene;
    int repaints = 0;
    scene.AddChangeListener([&] { ++repaints; });
    scene.BeginUpdate();
    scene.BeginUpdate();
    scene.Objects().AddNewChild<TGLCube>()->SetPosition(1, 0, 0);
    // Two begins and one end leave the batch one level deep, so the listener is not called yet.
    scene.EndUpdate();
    EXPECT_EQ(repaints, 0);
    EXPECT_TRUE(scene.IsUpdating());
    scene.BeginUpdate();
    // Leaves both open levels in one call, and the changes made in the batch bring a single
    // repaint.
    scene.EndUpdateAll();
    EXPECT_FALSE(scene.IsUpdating());
    EXPECT_EQ(repaints, 1);
    scene.EndUpdate(); // an unmatched end is harmless
    EXPECT_EQ(repaints, 1);
}

TEST(SceneGraph, CubePartsAndInsideNormals) {
    TGLCube cube;
    cube.SetSize(2, 4, 6);
    TGeometry g;
    cube.BuildGeometry(g);
    // Six faces of two triangles; a new cube has all its parts.
    EXPECT_EQ(g.TriangleCount(), 12);
    TAffineVector mn, mx;
    ASSERT_TRUE(g.GetExtents(mn, mx));
    // The cube is centred on its origin, so the extents are half of each size.
    ExpectNear(mn, {-1, -2, -3});
    ExpectNear(mx, {1, 2, 3});
    // Every outside normal points away from the centre; the winding agrees with it.
    for (size_t i = 0; i < g.TriPos.size(); i += 3) {
        const auto n = CalcPlaneNormal(g.TriPos[i], g.TriPos[i + 1], g.TriPos[i + 2]);
        EXPECT_GT(VectorDotProduct(n, g.TriPos[i]), 0);
        // Two unit vectors with a product near 1 point the same way, so lighting and face culling
        // agree on which side is out.
        EXPECT_GT(VectorDotProduct(n, g.TriNormal[i]), 0.99f);
    }
    cube.Parts.reset();
    cube.Parts.set(cpTop);
    // Facing inside has to turn both the stored normal and the winding; the last two checks take
    // one each.
    cube.NormalDirection = ndInside;
    TGeometry top;
    cube.BuildGeometry(top);
    ASSERT_EQ(top.TriangleCount(), 2);
    ExpectNear(top.TriNormal[0], {0, -1, 0});
    EXPECT_LT(CalcPlaneNormal(top.TriPos[0], top.TriPos[1], top.TriPos[2]).Y, 0);
}

TEST(SceneGraph, LinesKeepNodeColoursWidthAndDashesAndHideNodes) {
    TGLLines lines;
    lines.LineWidth = 3;
    lines.LinePattern = 0x00FF;
    lines.NodesAspect = lnaInvisible;
    lines.Options.set(loUseNodeColorForLines);
    lines.AddNode({0, 0, 0}, {1, 0, 0, 1});
    lines.AddNode({1, 0, 0}, {0, 1, 0, 1});
    lines.AddNode({1, 1, 0}, {0, 0, 1, 1});
    TGeometry g;
    lines.BuildGeometry(g);
    // Three nodes give two segments and each stores both its ends, so the middle node appears
    // twice.
    ASSERT_EQ(g.LinePos.size(), 4u); // two segments, no node markers
    EXPECT_FLOAT_EQ(g.LineWidth, 3);
    EXPECT_EQ(g.LinePattern, 0x00FF);
    // Entry 1 is the end of the first segment and so has the second node's green.
    EXPECT_EQ(g.LineColor[1], (TColorVector{0, 1, 0, 1}));
    lines.NodesAspect = lnaCube;
    TGeometry withNodes;
    lines.BuildGeometry(withNodes);
    // A cube of 12 triangles at each of the 3 nodes.
    EXPECT_EQ(withNodes.TriangleCount(), 36);
}

TEST(SceneGraph, ParticlesCopyTheirTemplateWhichIsNotDrawn) {
    TGLParticles p;
    auto* tmpl = p.AddNewChild<TGLSphere>();
    tmpl->Radius = 0.25f;
    auto* a = p.CreateParticle();
    p.CreateParticle();
    // The template is child 0 of the system but is not counted as a particle, so the first
    // particle is child 1.
    EXPECT_EQ(p.ParticleCount(), 2);
    EXPECT_FLOAT_EQ(dynamic_cast<TGLSphere*>(a)->Radius, 0.25f);
    EXPECT_FALSE(p.DrawsChild(0));
    EXPECT_TRUE(p.DrawsChild(1));
    p.KillParticle(a);
    EXPECT_EQ(p.ParticleCount(), 1);
    p.KillParticle(tmpl); // the template stays
    p.KillParticles();
    // Only the template is left, ready for new particles to be made from it.
    EXPECT_EQ(p.Count(), 1);
}

TEST(SceneGraph, FarthestFirstSortingOrdersChildrenByTheirDistanceFromTheEye) {
    TGLScene scene;
    auto* group = scene.Objects().AddNewChild<TGLDummyCube>();
    // Three cubes on the Z axis; the last is a dummy holding a cube far off (its drawn centre counts).
    for (float z : {-1.0f, -5.0f, -3.0f})
        group->AddNewChild<TGLCube>()->SetPosition(0, 0, z);
    auto* holder = group->AddNewChild<TGLDummyCube>();
    holder->AddNewChild<TGLCube>()->SetPosition(0, 0, -9);
    const TAffineVector front{0, 0, 10}, back{0, 0, -20};
    EXPECT_EQ(group->EffectiveObjectsSorting(), osNone);
    EXPECT_EQ(group->ChildDrawOrder(front), (std::vector<int>{0, 1, 2, 3}));
    group->ObjectsSorting = osRenderFarthestFirst;
    // Distances from the eye at Z 10 are 11, 15, 13 and 19, so the holder goes first. From the eye
    // at Z -20 they are 19, 15, 17 and 11, which gives the other order.
    EXPECT_EQ(group->ChildDrawOrder(front), (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(group->ChildDrawOrder(back), (std::vector<int>{0, 2, 1, 3}));
    // Moving a child re-sorts; equal distances keep their order.
    group->Children(0)->SetPosition(0, 0, -5);
    // Children 0 and 1 are now both 15 away and stay in index order.
    EXPECT_EQ(group->ChildDrawOrder(front), (std::vector<int>{3, 0, 1, 2}));
    // A new shape counts from its structure change: a flat piece in the holder, first far, then near.
    auto* piece = holder->AddNewChild<TGLPolygon>();
    for (const TAffineVector& v : {TAffineVector{0, 0, -9}, TAffineVector{1, 0, -9}, TAffineVector{0, 1, -9}})
        piece->Nodes.Add(v);
    EXPECT_EQ(group->ChildDrawOrder(front), (std::vector<int>{3, 0, 1, 2}));
    // The holder's drawn centre shifts toward the eye as the piece goes from Z -9 to 40, and the
    // holder drops from farthest to nearest.
    for (int i = 0; i < 3; ++i)
        piece->Nodes[i].Z = 40;
    // The nodes were changed in place, so the piece has to announce its new shape before the order
    // is asked for.
    piece->StructureChanged();
    EXPECT_EQ(group->ChildDrawOrder(front), (std::vector<int>{0, 1, 2, 3}));
    holder->Remove(piece);
    // Children inherit the sorting of their parent unless they set their own.
    EXPECT_EQ(holder->EffectiveObjectsSorting(), osRenderFarthestFirst);
    // None set on the object itself is a choice of its own and differs from the initial state,
    // which takes over the parent's sorting.
    holder->ObjectsSorting = osNone;
    EXPECT_EQ(holder->EffectiveObjectsSorting(), osNone);
    auto copy = group->Clone();
    EXPECT_EQ(copy->ObjectsSorting, osRenderFarthestFirst);

    // A particle system sorts its particles and never draws the template.
    auto* swarf = scene.Objects().AddNewChild<TGLParticles>();
    swarf->ObjectsSorting = osRenderFarthestFirst;
    swarf->AddNewChild<TGLCube>();
    for (float z : {-2.0f, -8.0f, -4.0f})
        swarf->CreateParticle()->SetPosition(0, 0, z);
    // The distances are 12, 18 and 14 for children 1 to 3; index 0, the template, is missing from
    // the list.
    EXPECT_EQ(swarf->ChildDrawOrder(front), (std::vector<int>{2, 3, 1}));
}

TEST(SceneGraph, CollisionManagerTestsBoundingCubesByGroup) {
    TGLScene scene;
    // Declared after the scene, the manager is destroyed first, so the objects and their
    // behaviours are deleted before the test ends.
    TCollisionManager manager;
    auto* a = scene.Objects().AddNewChild<TGLCube>();
    auto* b = scene.Objects().AddNewChild<TGLCube>();
    auto* c = scene.Objects().AddNewChild<TGLCube>();
    b->SetPosition(0.9f, 0, 0);
    c->SetPosition(5, 0, 0);
    for (auto* o : {a, b, c})
        o->GetOrCreateBehaviour<TGLBCollision>()->SetManager(&manager);
    std::vector<std::pair<TGLBaseSceneObject*, TGLBaseSceneObject*>> hits;
    manager.OnCollision = [&](void*, TGLBaseSceneObject* x, TGLBaseSceneObject* y) {
        hits.emplace_back(x, y);
    };
    manager.CheckCollisions();
    // The pair is reported once, not again as b with a. The third cube stands clear of both.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].first, a);
    EXPECT_EQ(hits[0].second, b);
    // Objects that share this group are not tested against each other. The index they start with
    // is also the same for both, yet they did collide, so that value does not exclude them.
    a->FindBehaviour<TGLBCollision>()->GroupIndex = 5;
    b->FindBehaviour<TGLBCollision>()->GroupIndex = 5;
    hits.clear();
    manager.CheckCollisions();
    EXPECT_TRUE(hits.empty());
    scene.Objects().DeleteChildren(); // behaviours leave the manager as their objects go
    EXPECT_EQ(manager.Count(), 0);
}

TEST(ClassRegistry, CreatesKnownClassesSetsPropertiesAndRefusesUnknownOnes) {
    std::string error;
    auto o = CreateObjectOfClass("TGLCylinder", &error);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->ClassName(), "TGLCylinder");
    EXPECT_TRUE(SetObjectProperty(*o, "TopRadius", 2.5, &error));
    EXPECT_TRUE(SetObjectProperty(*o, "TagFloat", 0.082, &error));
    // A whole number is accepted for a floating-point property, while a number for the
    // true-or-false Visible is refused further down.
    EXPECT_TRUE(SetObjectProperty(*o, "Position.Y", int64_t(7), &error));
    EXPECT_TRUE(SetObjectProperty(*o, "Name", std::string("Pipe1"), &error));
    EXPECT_FLOAT_EQ(dynamic_cast<TGLCylinder&>(*o).TopRadius, 2.5f);
    EXPECT_FLOAT_EQ(o->TagFloat, 0.082f);
    EXPECT_FLOAT_EQ(o->Position().Y, 7);
    EXPECT_EQ(o->Name, "Pipe1");
    EXPECT_FALSE(SetObjectProperty(*o, "NoSuchThing", 1.0, &error));
    EXPECT_NE(error.find("NoSuchThing"), std::string::npos);
    EXPECT_FALSE(SetObjectProperty(*o, "Visible", 1.0, &error)); // wrong kind of value
    EXPECT_EQ(CreateObjectOfClass("TGLTeapot", &error), nullptr);
    EXPECT_NE(error.find("TGLTeapot"), std::string::npos);
    // Enumerations and sets by their identifiers.
    auto cube = CreateObjectOfClass("tglcube");
    // Identifiers match without regard to case, as does the class name above.
    ASSERT_TRUE(SetObjectProperty(*cube, "Parts", std::vector<std::string>{"cpTop", "CPFRONT"}));
    ASSERT_TRUE(SetObjectProperty(*cube, "NormalDirection", std::string("ndInside")));
    // A new cube starts with all its parts, so equality shows that the list replaces the set and
    // does not add to it.
    EXPECT_EQ(dynamic_cast<TGLCube&>(*cube).Parts, TCubeParts().set(cpTop).set(cpFront));
    EXPECT_EQ(dynamic_cast<TGLCube&>(*cube).NormalDirection, ndInside);
    EXPECT_FALSE(SetObjectProperty(*cube, "Parts", std::vector<std::string>{"cpMiddle"}));
    EXPECT_FALSE(SetObjectProperty(*cube, "NormalDirection", std::string("ndSideways")));
    TPropValue v;
    ASSERT_TRUE(GetObjectProperty(*cube, "Parts", v));
    // Reading back gives the declared spelling, not the capitals that were passed in.
    EXPECT_EQ(std::get<std::vector<std::string>>(v), (std::vector<std::string>{"cpTop", "cpFront"}));
    // The failed calls since then were given no error string, so the old message still stands.
    EXPECT_NE(error.find("TGLTeapot"), std::string::npos);
}
