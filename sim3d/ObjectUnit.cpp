// Off-screen templates and tool models.
#include "sim3d/ObjectUnit.h"

#include "platform/rtl/Strings.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/MultiPolygon.h"

#include <cmath>
#include <limits>
#include <numbers>

using gls::TAffineVector;
using gls::TGLBaseSceneObject;

TObjectModule* ObjectModule = nullptr;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kMeshEndRadius = 15.811388f; // radius of the BALLNOSE and DRILLEND meshes

// Flute cross-section and slab half profile.
const TAffineVector kFlutes[13] = {{-1, -1, 3},  {0, 0, 1},   {-2, -1, 1}, {-3, -1, -1}, {-1, 0, 0},
                                   {-1, -1, -2}, {1, -1, -3}, {0, 0, -1},  {2, -1, -1},  {3, -1, 1},
                                   {1, 0, 0},    {1, -1, 2},  {-1, -1, 3}};
// Each pair is a radius and a height. Both span 20 units, which is why the ctSlab case of
// CreateTool divides its scales by 20.
const float kSlab[10][2] = {{0, 0},   {5, 0},    {8, -5},   {13, -7},  {13, -8},
                            {18, -8}, {20, -10}, {20, -18}, {18, -20}, {0, -20}};

// Only y is taken because tool parts sit on the axis; callers that need x or z set the position
// again afterwards.
template <class T> T* Add(TGLBaseSceneObject& parent, const std::string& name, float y) {
    auto* o = parent.AddNewChild<T>();
    o->Name = name;
    o->SetPosition(0, y, 0);
    return o;
}

// The height y is that of the cylinder's middle, not its base. Both ends get radius r; a caller
// that wants a taper changes one radius on the returned object.
gls::TGLCylinder* Cylinder(TGLBaseSceneObject& parent, const std::string& name, float r, float h, float y) {
    auto* c = Add<gls::TGLCylinder>(parent, name, y);
    c->TopRadius = c->BottomRadius = r;
    c->Height = h;
    return c;
}

// Nodes are (radius, height) pairs turned about y, start and stop are in degrees, and parts is a
// bit mask of the surfaces to draw.
gls::TGLRevolutionSolid* Revolution(TGLBaseSceneObject& parent, const std::string& name, float y,
                                    std::initializer_list<TAffineVector> nodes, float start, float stop,
                                    unsigned parts) {
    auto* r = Add<gls::TGLRevolutionSolid>(parent, name, y);
    for (const auto& n : nodes)
        r->Nodes.Add(n);
    r->StartAngle = start, r->StopAngle = stop;
    r->Parts = gls::TRevolutionSolidParts(parts);
    return r;
}

constexpr unsigned kAllParts = 0xF;

// A mesh of one face group from a triangle list.
gls::TMeshObject MeshFromTriangles(const std::string& name, const std::vector<TAffineVector>& tris) {
    gls::TMeshObject m;
    m.Name = name;
    for (const auto& v : tris)
        m.Vertices.Add(v);
    // Every three vertices in a row make one triangle and none are shared. The normals are worked
    // out from them, so this has to follow the last Add.
    m.BuildNormals();
    return m;
}

// A ball end (a hemisphere below y = 0) and a drill point (a cone below y = 0), of radius
// kMeshEndRadius, with their axes along y.
std::vector<TAffineVector> Hemisphere(int slices, int stacks) {
    std::vector<TAffineVector> t;
    // Index i goes round the axis and j goes from the rim to the pole: j = 0 gives the full radius
    // at y = 0, j = stacks gives radius 0 at y = -kMeshEndRadius.
    const auto p = [&](int i, int j) {
        const float a = 2 * kPi * float(i) / float(slices), b = 0.5f * kPi * float(j) / float(stacks);
        return TAffineVector{kMeshEndRadius * std::cos(b) * std::cos(a), -kMeshEndRadius * std::sin(b),
                             kMeshEndRadius * std::cos(b) * std::sin(a)};
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            // Two triangles fill each patch. In the last row both lower corners meet at the pole,
            // so the second triangle there has practically no area.
            t.insert(t.end(), {p(i, j), p(i + 1, j), p(i + 1, j + 1)});
            t.insert(t.end(), {p(i, j), p(i + 1, j + 1), p(i, j + 1)});
        }
    return t;
}

// Makes the side surface only; the rim at y = 0 stays open and the tip is at y = -height.
std::vector<TAffineVector> Cone(int slices, float height) {
    std::vector<TAffineVector> t;
    const auto rim = [&](int i) {
        const float a = 2 * kPi * float(i) / float(slices);
        return TAffineVector{kMeshEndRadius * std::cos(a), 0, kMeshEndRadius * std::sin(a)};
    };
    for (int i = 0; i < slices; ++i)
        t.insert(t.end(), {rim(i), rim(i + 1), TAffineVector{0, -height, 0}});
    return t;
}

// Ignores case and matches anywhere in the name; an empty piece matches every name.
bool NameContains(const std::string& name, const std::string& piece) {
    return vcl::UpperCase(name).find(vcl::UpperCase(piece)) != std::string::npos;
}

} // namespace

// Turns a numbered name back into its template name: "BallNose12" becomes "BallNose", and a name
// of digits alone becomes empty. The cast is needed because isdigit is undefined for negative char
// values.
std::string StripTrailingDigits(std::string name) {
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
        name.pop_back();
    return name;
}

TObjectModule::TObjectModule() {
    static const char* names[] = {"Aluminium",  "Glass",      "BlackPaint", "WhitePaint",
                                  "Steel",      "RedPlastic", "GreenPaint", "MorvaneLogo",
                                  "CreamPaint", "GrayPaint",  "BluePaint",  "Brass",
                                  "MDF",        "WireFrame",  "SecBack",    "TransVHash"};
    for (const char* n : names)
        GLMaterialLibrary.AddTextureMaterial(n);
    GLMaterialLibrary.LibMaterialByName("Steel")->Material.FrontProperties.Diffuse = {0.62f, 0.64f, 0.66f, 1};
    GLMaterialLibrary.LibMaterialByName("Brass")->Material.FrontProperties.Diffuse = {0.78f, 0.62f, 0.25f, 1};
    GLMaterialLibrary.LibMaterialByName("BlackPaint")->Material.FrontProperties.Diffuse = {0.08f, 0.08f,
                                                                                           0.08f, 1};
    // The order matters: the templates refer to the materials added above, and LoadSTLs walks the
    // finished tree to fill the free forms that BuildTemplates leaves without a mesh.
    BuildTemplates();
    BuildBilletTemplates();
    LoadSTLs(OffWorld.Objects());
}

TObjectModule::~TObjectModule() {
    // The global is cleared only when it points here, so destroying another instance does not cut
    // off the current one.
    if (ObjectModule == this) ObjectModule = nullptr;
}

// Fills the off-screen tree with objects that are later found by name. CreateTool depends on
// "DrillEnd", "BallNose" and "ArmatureOrg", so renaming one of them here makes its lookup fail and
// the tool loses that part.
void TObjectModule::BuildTemplates() {
    auto& root = OffWorld.Objects();
    for (const char* name : {"DrillEnd", "BallNose"}) {
        auto* ff = Add<gls::TGLFreeForm>(root, name, 0);
        ff->SetDirection({0, 1, 0});
        ff->SetUp({0, 0, 1});
    }
    auto* flutes = Add<gls::TGLPolygon>(root, "PolyFlutes", 0);
    for (const auto& p : kFlutes)
        flutes->Nodes.Add(p);
    auto* slab = Add<gls::TGLPolygon>(root, "PolySlab", 0);
    for (const auto& p : kSlab)
        slab->Nodes.Add(p[0], p[1], 0);

    // The computer table beside the machine: legs, top, frame and base, wheels, a computer box, a flat
    // screen and a keyboard.
    auto* table = Add<gls::TGLCube>(root, "CTable", 0);
    table->SetPosition(1200, 400, 0);
    table->CubeWidth = 1400, table->CubeHeight = 800, table->CubeDepth = 1000;
    // No face of this cube is drawn; it is the frame that carries the table parts, whose positions
    // are relative to its centre.
    table->Parts = gls::TCubeParts(0);
    table->SetDirection({-0.5f, 0, 0.866f});
    const auto box = [&](const char* name, float x, float y, float z, float w, float h, float d,
                         const char* mat) {
        auto* c = Add<gls::TGLCube>(*table, name, y);
        c->SetPosition(x, y, z);
        c->CubeWidth = w, c->CubeHeight = h, c->CubeDepth = d;
        SetMaterial(*c, &GLMaterialLibrary, mat);
        return c;
    };
    box("CTableTop", 0, -10, 0, 1400, 30, 1000, "GrayPaint");
    for (int i = 0; i < 4; ++i) {
        // The low bit of i picks the side in x and the next bit the side in z: i = 1 gives (660,
        // -460), i = 2 gives (-660, 460).
        const float x = i % 2 ? 660 : -660, z = i / 2 ? 460 : -460;
        box(("CTableLeg" + std::to_string(i + 1)).c_str(), x, -400, z, 40, 760, 40, "GrayPaint");
        auto* wheel = Cylinder(*table, "CTableWheel" + std::to_string(i + 1), 25, 20, -785);
        wheel->SetPosition(x, -785, z);
        // A cylinder stands along y, so it is tipped by 90 degrees to roll like a wheel.
        wheel->SetPitchAngle(90);
        SetMaterial(*wheel, &GLMaterialLibrary, "BlackPaint");
    }
    box("CTableFrame", 0, -700, 0, 1360, 30, 960, "GrayPaint");
    box("CTableBase", 0, -680, 0, 1360, 10, 960, "GrayPaint");
    box("Computer", 450, -450, 0, 220, 450, 450, "BlackPaint");
    box("FlatScreen", 0, 230, -300, 600, 380, 30, "BlackPaint");
    box("ScreenPlane", 0, 240, -284, 560, 330, 2, "BluePaint");
    box("Keyboard", 0, 15, 100, 450, 20, 150, "BlackPaint");

    // The armature template: bolt, top, nut, ring and cone.
    auto* arm = Add<gls::TGLDummyCube>(root, "ArmatureOrg", 59);
    // The bolt is 27 high about -45.5, so it spans -59 to -32. Its lower end at -59 is the point
    // to which CreateTool lowers a held tool; change the two together.
    SetMaterial(*Cylinder(*arm, "ArmaturBolt", 10, 27, -45.5f), &GLMaterialLibrary, "Steel");
    SetMaterial(*Revolution(*arm, "ArmatueTop", 50,
                            {{0, 23, 0},
                             {4, 23, 0},
                             {5.5f, 20, 0},
                             {5.5f, 17, 0},
                             {3.5f, 16, 0},
                             {3.5f, 5, 0},
                             {8.25f, 5, 0},
                             {8.25f, 0, 0}},
                            0, 360, 1),
                &GLMaterialLibrary, "BlackPaint");
    auto* nut = Add<gls::TGLExtrusionSolid>(*arm, "ArmatureNut", -38);
    auto& c = nut->AddContour();
    for (const auto& p : {TAffineVector{5.2f, 12.5f, 0},
                          {12.5f, 5.2f, 0},
                          {12.5f, -5.2f, 0},
                          {5.2f, -12.5f, 0},
                          {-5.2f, -12.5f, 0},
                          {-12.5f, -5.2f, 0},
                          {-12.5f, 5.2f, 0},
                          {-5.2f, 12.5f, 0}})
        c.Nodes.Add(p);
    nut->Height = 15;
    nut->SetDirection({0, -1, 0});
    SetMaterial(*nut, &GLMaterialLibrary, "BlackPaint");
    SetMaterial(*Revolution(*arm, "ArmatureRing", 0,
                            {{0, 0, 0},
                             {23, 0, 0},
                             {23, -8, 0},
                             {20, -10, 0},
                             {20, -14, 0},
                             {23, -16, 0},
                             {23, -20, 0},
                             {13, -20, 0},
                             {12, -21, 0},
                             {12, -32, 0},
                             {0, -32, 0}},
                            0, 360, 1),
                &GLMaterialLibrary, "Aluminium");
    auto* cone = Cylinder(*arm, "ArmatureCone", 16, 50, 25);
    cone->TopRadius = 9;
    SetMaterial(*cone, &GLMaterialLibrary, "Steel");
}

// Builds the mesh in code for one of two names, compared without regard to case; for any other
// name it returns false and leaves Out alone. The drill cone slopes 31 degrees from the
// horizontal, which gives a point angle of 180 - 2 * 31 = 118 degrees and a height of about 9.5.
bool TObjectModule::ProgramMesh(const std::string& Name, std::vector<gls::TMeshObject>& Out) {
    const std::string key = vcl::UpperCase(Name);
    if (key == "BALLNOSE")
        Out = {MeshFromTriangles("BallNose", Hemisphere(32, 8))};
    else if (key == "DRILLEND")
        Out = {MeshFromTriangles("DrillEnd", Cone(32, kMeshEndRadius * std::tan(31 * kPi / 180)))};
    else
        return false;
    return true;
}

// Walks the whole subtree and gives each free form with a known name its mesh from ProgramMesh;
// others keep what they have. Trailing digits are dropped first, so numbered copies match too.
// Name serves only when Obj itself is unnamed and is not handed on to the children.
void TObjectModule::LoadSTLs(TGLBaseSceneObject& Obj, const std::string& Name) {
    if (auto* ff = dynamic_cast<gls::TGLFreeForm*>(&Obj)) {
        std::vector<gls::TMeshObject> meshes;
        if (ProgramMesh(StripTrailingDigits(Obj.Name.empty() ? Name : Obj.Name), meshes)) {
            ff->MeshObjects = std::move(meshes);
            ff->StructureChanged();
        }
    }
    for (int i = 0; i < Obj.Count(); ++i)
        LoadSTLs(*Obj.Children(i));
}

// Overwrites the material of the whole subtree, so a child that should differ must be set after
// its parent.
void TObjectModule::SetMaterial(TGLBaseSceneObject& Obj, gls::TGLMaterialLibrary* Lib,
                                const std::string& Name) {
    Obj.Material.MaterialLibrary = Lib;
    Obj.Material.LibMaterialName = Name;
    for (int i = 0; i < Obj.Count(); ++i)
        SetMaterial(*Obj.Children(i), Lib, Name);
}

// Builds shank, taper and twisted flutes. Heights are measured from the middle of the root: H/2 is
// the top of the shank and -H/2 the tip. xz scales the flute section across the axis, ys its wave
// along the axis (0 makes it flat), and flutesY is where the flutes start.
void TObjectModule::FlutedBody(gls::TGLCylinder& root, float D, float HS, float HF, float H, float xz,
                               float ys, float flutesY, int n) {
    const std::string s = std::to_string(n);
    Cylinder(root, "Shank" + s, D / 2, HS, H / 2 - HS / 2);
    // Narrows from D/2 to D/3 over a height of D/3. Its middle lies D/6 under the shank, so its
    // top meets the shank's lower end exactly.
    auto* inter = Cylinder(root, "Intersect" + s, D / 2, D / 3, H / 2 - HS - D / 6);
    inter->BottomRadius = D / 3;
    auto* flutes = Add<gls::TGLRevolutionSolid>(root, "Flutes" + s, flutesY);
    flutes->Parts = gls::TRevolutionSolidParts(0x7); // outside, inside, start polygon
    flutes->Slices = 100;
    // One full turn climbs 2 * pi * D, and the stop angle is the share of a turn that climbs HF.
    // With D = 10 a turn climbs 62.8, so HF = 31.4 needs 180 degrees.
    flutes->YOffsetPerTurn = 2 * kPi * D;
    flutes->StartAngle = 0;
    flutes->StopAngle = HF / (2 * kPi * D) * 360;
    for (const auto& p : kFlutes)
        flutes->Nodes.Add(p.X * xz, p.Y * ys, p.Z * xz);
    // A child of the flutes, so it moves with them; its middle at HF/2 makes the core start at the
    // flutes' own origin.
    Cylinder(*flutes, "FluteCenter", D / 3, HF, HF / 2);
}

// Adds a ball or drill end at height y. The off-screen template supplies only the orientation and
// centring, while the mesh is built anew by ProgramMesh. Without the template no end is added.
void TObjectModule::MeshEnd(gls::TGLCylinder& root, const char* name, float scale, float y, int n) {
    auto* tmpl = dynamic_cast<gls::TGLFreeForm*>(OffWorld.Objects().FindChild(name));
    if (!tmpl) return;
    auto* ff = root.AddNewChild<gls::TGLFreeForm>();
    ff->Name = name + std::to_string(n);
    ProgramMesh(name, ff->MeshObjects);
    ff->SetDirection(TAffineVector{tmpl->Direction().X, tmpl->Direction().Y, tmpl->Direction().Z});
    ff->SetUp(TAffineVector{tmpl->Up().X, tmpl->Up().Y, tmpl->Up().Z});
    ff->AutoCentering = tmpl->AutoCentering;
    ff->SetRollAngle(ff->RollAngle() + 5);
    ff->SetScale(scale, scale, scale);
    ff->SetPosition(0, y, 0);
}

// Builds a tool as an undrawn root cylinder with named children and gives it to the caller.
// CutterType is also an output: it becomes ctUnknown when a size is unusable. ToolAngle is the
// full point angle in degrees and matters only to ctVCutter.
std::unique_ptr<gls::TGLCylinder> TObjectModule::CreateTool(float Diameter, float HeightS, float HeightF,
                                                            TToolHolder ToolHolder, TCutterType& CutterType,
                                                            float ToolAngle) {
    const float D = Diameter, HF = HeightF;
    float HS = HeightS;
    // Written as !(x > 0) so that NaN is caught along with zero and negative sizes.
    if (!(D > 0) || !(HS > 0) || !(HF > 0)) CutterType = ctUnknown;
    // The number goes into the names of the root and its children, which keeps tools from one
    // module apart; it advances for unknown cutters too.
    const int n = ++ToolCount;
    const std::string s = std::to_string(n);
    // The farthest flute nodes lie sqrt(10), about 3.16 units, from the axis, so this scale puts
    // them at 0.486 * D, just inside the shank radius of D/2.
    const float unit = D / 6.5f;
    auto root = std::make_unique<gls::TGLCylinder>();
    root->Name = "Tool" + s;
    root->TopRadius = root->BottomRadius = D / 2;
    float H = HF + HS;
    root->Height = H;
    root->Parts = gls::TCylinderParts(0); // only the children are drawn
    switch (CutterType) {
    case ctSlot:
        // Here the section keeps its wave, whose lowest nodes are one unit down; starting the
        // flutes one unit above the tip brings them to exactly -H/2.
        FlutedBody(*root, D, HS, HF, H, unit, unit, unit - H / 2, n);
        break;
    case ctEnd:
        FlutedBody(*root, D, HS, HF, H, unit, 0, -H / 2, n);
        break;
    case ctBall:
        // The flutes start D/2 above the tip to leave room for the hemisphere, which is scaled to
        // radius D/2 and so ends at -H/2.
        FlutedBody(*root, D, HS, HF, H, unit, 0, D / 2 - H / 2, n);
        MeshEnd(*root, "BallNose", D / (2 * kMeshEndRadius), D / 2 - H / 2, n);
        break;
    case ctDrill:
        FlutedBody(*root, D, HS, HF, H, unit, 0, D / 4 - H / 2, n);
        MeshEnd(*root, "DrillEnd", D / (2 * kMeshEndRadius), D / 4 - H / 2, n);
        break;
    case ctSlab: {
        // The profile's 20 units become 95% of the cutter radius and 95% of half the flute length.
        // With D = 40 and HF = 20 the body is 19 in radius and 9.5 deep.
        const float R = D * 0.5f * 0.95f / 20, V = HF * 0.5f * 0.95f / 20;
        // The shank also covers the upper half of the flute length, so it ends at HF/2 - H/2,
        // where the body starts. Its radius 5 * R equals the flat top of the profile.
        const float shankH = HF / 2 + HS;
        Cylinder(*root, "Shank" + s, 5 * R, shankH, H / 2 - shankH / 2);
        auto* body = Add<gls::TGLRevolutionSolid>(*root, "SlabBody" + s, HF / 2 - H / 2);
        for (const auto& p : kSlab)
            body->Nodes.Add(p[0] * R, p[1] * V, 0);
        for (int t = 0; t < 6; ++t) {
            auto* tooth = root->AddNewChild<gls::TGLCube>();
            // The turn in degrees and the position in radians are the same angle, which points
            // each tooth's depth outwards. Centred at D/3 and D/3 deep, a tooth reaches from D/6
            // to D/2, past the body's 95%, and its underside is at -H/2.
            tooth->SetTurnAngle(60.f * float(t));
            tooth->CubeWidth = D / 25, tooth->CubeHeight = D / 5, tooth->CubeDepth = D / 3;
            tooth->SetPosition(std::sin(float(t) * kPi / 3) * D / 3, D / 10 - H / 2,
                               std::cos(float(t) * kPi / 3) * D / 3);
        }
        break;
    }
    case ctEngrave: {
        Cylinder(*root, "Shank" + s, D / 2, HS, H / 2 - HS / 2);
        // A closed half cone whose tip is at -H/2. The narrower splined half below covers the
        // remaining 180 degrees, so the flat side of this half stays exposed as the cutting face.
        Revolution(*root, "CutPoint" + s, HF - H / 2, {{0, 0, 0}, {D / 2, 0, 0}, {0, -HF, 0}}, 0, 180,
                   kAllParts);
        auto* shamfer = Revolution(*root, "Shamfer" + s, HF - H / 2,
                                   {{0, 0, 0}, {D / 2, 0, 0}, {D / 6, -D / 3, 0}, {0, -D, 0}}, -180, 0, 1);
        shamfer->SplineMode = gls::lsmCubicSpline;
        break;
    }
    case ctVCutter: {
        // The cone's height follows from half the point angle: 90 degrees with D = 10 gives
        // tan(45) * 5 = 5.
        const float cutterH = std::tan((90 - ToolAngle / 2) * kPi / 180) * D / 2;
        // The straight part takes what the cone leaves of HF, and at least 1 when the cone is as
        // long as HF or longer. With HF = 20 and a cone of 5 it is 15 high and ends where the cone
        // begins.
        const float fluteH = std::max(HF - cutterH, 1.f);
        Cylinder(*root, "Shank" + s, 3, HS, H / 2 - HS / 2);
        Cylinder(*root, "Flute" + s, D / 2, fluteH, -H / 2 + HF - fluteH / 2);
        const std::initializer_list<TAffineVector> point = {{0, 0, 0}, {D / 2, 0, 0}, {0, -cutterH, 0}};
        // Two opposite quarters of the cone are drawn; the empty quarters between them form the
        // two flutes.
        Revolution(*root, "CutPoint" + s, -H / 2 + cutterH, point, 0, 90, kAllParts);
        Revolution(*root, "CutPoint2" + s, -H / 2 + cutterH, point, 180, 270, kAllParts);
        break;
    }
    case ctUnknown:
        // H and HS are changed along with the root because the placing after the switch uses them.
        root->Height = H = 2;
        root->TopRadius = root->BottomRadius = 2;
        HS = 1;
        break;
    }
    // Runs before the axes and the holder are attached, so the armature keeps its own materials.
    // The brass pass has to follow the steel one, which would otherwise paint over the teeth.
    if (CutterType != ctUnknown) {
        for (int i = 0; i < root->Count(); ++i)
            SetMaterial(*root->Children(i), &GLMaterialLibrary, "Steel");
        if (CutterType == ctSlab)
            for (int i = 0; i < root->Count(); ++i)
                if (dynamic_cast<gls::TGLCube*>(root->Children(i)))
                    SetMaterial(*root->Children(i), &GLMaterialLibrary, "Brass");
    }
    // Puts the parent's origin two thirds of the shank length below the shank's top. With HS = HF
    // = 30 the root is at -10, the top at 20 and the tip at -40.
    root->SetPosition(0, HS * 2 / 3 - H / 2, 0);
    auto* axes = Add<gls::TGLDummyCube>(*root, "ToolAxes" + s, -H / 2);
    axes->VisibleAtRunTime = false;

    if (ToolHolder == thArmature && CutterType != ctUnknown) {
        if (auto* tmpl = OffWorld.Objects().FindChild("ArmatureOrg", true)) {
            auto copy = tmpl->Clone();
            copy->Name = "Armature" + s;
            // Moves the tool down by 59 and the holder up by the same offset inside it, so the
            // armature's origin falls on the parent's origin. A root at -10 gives a = 69: the root
            // goes to -69 and the shank's top from 20 to -39, inside the bolt.
            const float a = 59 - root->Position().Y;
            copy->SetPosition(0, a, 0);
            root->AddChild(std::move(copy));
            root->SetPosition(0, -a, 0);
        }
    }
    return root;
}

// Copies a tool without its holder. After Assign, the two trees are walked side by side, with i
// counting source children and j the copy's, so this relies on both having their children in the
// same order.
void TObjectModule::AssignTool(const TGLBaseSceneObject& FromTool, TGLBaseSceneObject& ToTool) {
    ToTool.Assign(FromTool);
    const auto walk = [](auto& self, const TGLBaseSceneObject& src, TGLBaseSceneObject& dst) -> void {
        int j = 0;
        for (int i = 0; i < src.Count() && j < dst.Count(); ++i) {
            const TGLBaseSceneObject& s = *src.Children(i);
            TGLBaseSceneObject* d = dst.Children(j);
            if (NameContains(s.Name, "Armature")) {
                // Removal moves the later children down one place, so j must not advance here; the
                // next source child then meets its own copy again.
                dst.Remove(d);
                continue;
            }
            if (NameContains(s.Name, "BallNose") || NameContains(s.Name, "DrillEnd"))
                if (auto* ff = dynamic_cast<gls::TGLFreeForm*>(d))
                    ProgramMesh(NameContains(s.Name, "BallNose") ? "BALLNOSE" : "DRILLEND", ff->MeshObjects);
            // The copy's axes get a fixed name without the tool number, so they can be found
            // whichever tool was copied.
            if (NameContains(s.Name, "ToolAxes")) d->Name = "ToolAxes2D3D";
            d->SetPosition(TAffineVector{s.Position().X, s.Position().Y, s.Position().Z});
            d->SetScale(s.Scale());
            d->Material.MaterialLibrary = s.Material.MaterialLibrary;
            d->Material.LibMaterialName = s.Material.LibMaterialName;
            self(self, s, *d);
            ++j;
        }
    };
    walk(walk, FromTool, ToTool);
    ToTool.Behaviours().clear();
}

// Looks for a child whose name contains aName. In the deep search a match further down beats a
// direct child: "Flute" on an end mill finds "FluteCenter", while with ownChildrenOnly it finds
// the "Flutes" object above it. ParentObj itself is not tested, and null gives null.
TGLBaseSceneObject* TObjectModule::FindChildSimilar(TGLBaseSceneObject* ParentObj, const std::string& aName,
                                                    bool ownChildrenOnly) {
    if (!ParentObj) return nullptr;
    TGLBaseSceneObject* direct = nullptr;
    for (int i = 0; i < ParentObj->Count(); ++i) {
        auto* c = ParentObj->Children(i);
        if (!ownChildrenOnly)
            if (auto* deep = FindChildSimilar(c, aName, false)) return deep;
        if (!direct && NameContains(c->Name, aName)) direct = c;
    }
    return direct;
}

std::unique_ptr<gls::TGLExtrusionSolid> TObjectModule::CreateTSlotBed(float AWidth, float ADepth,
                                                                      float AHeight) {
    if (!(AWidth > 0) || !(ADepth > 0) || !(AHeight > 0)) return nullptr;
    // The section is 8 units high, and one slot block is 10 units wide.
    const float U = AHeight / 8, W = 10 * U;
    int N = int(ADepth / W);
    // When the blocks fit exactly, one is given up so that the side margins never shrink to
    // nothing. Height 40 and depth 300 give U = 5, W = 50 and N = 6, cut to 5, with margins M =
    // 25. A depth below W gives N = 0 and two margins that form a plain slab.
    if (float(N) * W == ADepth) --N;
    const float M = (ADepth - float(N) * W) / 2;
    auto bed = std::make_unique<gls::TGLExtrusionSolid>();
    bed->Name = "TSlotBed";
    // Only x takes the scale sx and the shift x0; y is always in units of U, so margins and slot
    // blocks share one height.
    const auto contour = [&](std::initializer_list<std::pair<float, float>> nodes, float sx, float x0) {
        auto& c = bed->AddContour();
        for (const auto& [x, y] : nodes)
            c.Nodes.Add(x0 + x * sx, y * U, 0);
    };
    const float left = -ADepth / 2;
    contour({{0, 4}, {-1, 4}, {-1, -4}, {0, -4}}, M, left + M);
    // One block with an upside-down T cut into it: the mouth is 2 units wide from the top down to
    // y = 2, then the slot widens to 6 units down to y = 0.
    for (int k = 0; k < N; ++k)
        contour({{-1, 2},
                 {-3, 2},
                 {-3, 0},
                 {3, 0},
                 {3, 2},
                 {1, 2},
                 {1, 4},
                 {5, 4},
                 {5, -4},
                 {-5, -4},
                 {-5, 4},
                 {-1, 4}},
                U, left + M + W / 2 + float(k) * W);
    contour({{0, 4}, {1, 4}, {1, -4}, {0, -4}}, M, ADepth / 2 - M);
    bed->Height = AWidth;
    // The section is extruded along z by AWidth; the quarter turn lays the slots along x.
    bed->SetTurnAngle(90);
    bed->Parts = gls::TExtrusionSolidParts(0xD);
    bed->VisibilityCulling = gls::vcNone;
    return bed;
}

// ---- billets ----

void TObjectModule::BuildBilletTemplates() {
    auto& root = OffWorld.Objects();
    auto* billet = Add<gls::TGLCube>(root, "Billet", 0);
    billet->Tag = piMove;
    billet->Parts = gls::TCubeParts(0);
    billet->NormalDirection = gls::ndInside;
    billet->VisibilityCulling = gls::vcNone;
    // Called while the cube has no children, so Steel is not pushed down to the parts added below.
    SetMaterial(*billet, &GLMaterialLibrary, "Steel");
    auto* pos = Add<gls::TGLDummyCube>(*billet, "BilletPos", 0);
    // Turns the local z axis to the parent's y, so everything under BilletPos works in billet
    // coordinates with z as the height.
    pos->SetDirection({0, 1, 0});
    pos->SetUp({0, 0, -1});
    auto* collision = Add<gls::TGLCube>(*pos, "BilletCollisionCube", 0);
    SetMaterial(*collision, &GLMaterialLibrary, "RedPlastic");
    collision->SetVisible(false);
    auto* datum = Cylinder(*pos, "Datum", 5, 0.1f, 0);
    datum->Material.SetTransparency(0.5f);
    datum->SetVisible(false);
    ToolPath = Add<TColourLines>(*pos, "ToolPath", 0);
    ToolPath->NodesAspect = gls::lnaInvisible;
    ToolPath->VisibilityCulling = gls::vcNone;
    ToolPath->SetVisible(false);
    CutBillet = Add<TMeshBillet>(*pos, "MeshBillet", 0);
    CutBillet->Tag = piMoveChild;
    CutBillet->TagFloat = 0.01f;
    CutBillet->Hint = "Billet";
    CutBillet->SetupMesh(BilletSizeX, BilletSizeY, BilletSizeZ, StepSize);
    CutBillet->SetVisible(false);
    auto* wire = Add<gls::TGLCube>(*pos, "CubeWire", 0);
    SetMaterial(*wire, &GLMaterialLibrary, "WireFrame");
    wire->SetVisible(false);
    auto* hf = Add<TBillet>(*pos, "HFBillet", 0);
    hf->Tag = piMoveChild;
    hf->TagFloat = 0.01f;
    hf->SetVisible(false);
    // SetSectionX and SetSectionY find these polygons by name, so the strings used there and here
    // must agree.
    const auto section = [&](const char* name, const char* polygon) {
        auto* b = Add<TMeshBillet>(root, name, 0);
        auto* poly = Add<gls::TGLPolygon>(*b, polygon, 0);
        SetMaterial(*poly, &GLMaterialLibrary, "TransVHash");
        return b;
    };
    SecRightBillet = section("SecRightBillet", "SecRight");
    SecBottomBillet = section("SecBottomBillet", "SecBottom");
}

// The data is kept because SetupMesh hands the tool to the mesh again and SegmentMeetsBillet needs
// the diameter. The mesh takes a radius, hence the halving.
void TObjectModule::SetToolData(const TToolInfo& Value) {
    ToolData = Value;
    if (CutBillet) CutBillet->InitTool(Value.ToolType, float(Value.Diameter / 2), float(Value.FluteLen));
}

// Changes the accuracy of the cut billet alone; the section billets take the new step at the next
// SetupMesh.
void TObjectModule::SetStepSize(float Value) {
    if (Value == StepSize) return;
    StepSize = Value;
    CutBillet->SetAccuracy(Value);
}

void TObjectModule::ResizeMesh() {
    CutBillet->SetupMesh(BilletSizeX, BilletSizeY, BilletSizeZ, StepSize);
}

// Starts afresh: all three meshes are set up at the current billet size, the tool is handed over
// again if one has been set, and the drawn path is emptied before the listener is told.
void TObjectModule::SetupMesh(float AStepSize) {
    StepSize = AStepSize;
    for (auto* b : {CutBillet, SecRightBillet, SecBottomBillet})
        b->SetupMesh(BilletSizeX, BilletSizeY, BilletSizeZ, StepSize);
    if (ToolData.Diameter > 0)
        CutBillet->InitTool(ToolData.ToolType, float(ToolData.Diameter / 2), float(ToolData.FluteLen));
    ToolPath->Nodes.clear();
    ToolPath->NodesChanged();
    if (OnClearToolPath) OnClearToolPath(this, ToolPath);
}

void TObjectModule::SetSectionX(float Value) {
    SectionX = Value;
    auto* poly = dynamic_cast<gls::TGLPolygon*>(SecRightBillet->FindChild("SecRight", true));
    // Attached before Section is called, so the cut works with the current polygon; if the lookup
    // fails, null is stored.
    SecRightBillet->SectionPolygon = poly;
    if (poly) poly->SetPosition(BilletSizeX, BilletSizeY, 0);
    SecRightBillet->Section(seVert, Value, CutBillet);
}

void TObjectModule::SetSectionY(float Value) {
    SectionY = Value;
    auto* poly = dynamic_cast<gls::TGLPolygon*>(SecBottomBillet->FindChild("SecBottom", true));
    SecBottomBillet->SectionPolygon = poly;
    if (poly) poly->SetPosition(0, 0, -1);
    SecBottomBillet->Section(seHorz, Value, CutBillet);
}

float TObjectModule::GetPointHeight(float x, float y) const {
    return CutBillet->GetPointHeight(x, y);
}

// Clips the segment against a box grown by the tool radius in x and y, with its top at z = 0 and
// no bottom. t0..t1 is the part still inside. For radius 5, a move in x from -10 to 10 at z = -2
// enters at x = -5, so t0 = 0.25, and the answer is true.
bool TObjectModule::SegmentMeetsBillet(const TAffineVector& a, const TAffineVector& b) const {
    const float r = float(ToolData.Diameter / 2);
    const float lo[3] = {-r, -r, -std::numeric_limits<float>::infinity()};
    const float hi[3] = {BilletSizeX + r, BilletSizeY + r, 0};
    float t0 = 0, t1 = 1;
    for (int k = 0; k < 3; ++k) {
        const float d = b[k] - a[k];
        // A segment parallel to this pair of faces cannot be divided by d; it is either between
        // them all the way or misses the box.
        if (std::fabs(d) < 1e-12f) {
            if (a[k] < lo[k] || a[k] > hi[k]) return false;
            continue;
        }
        float ta = (lo[k] - a[k]) / d, tb = (hi[k] - a[k]) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta), t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    // The top face itself (z = 0) is not inside: some part of the clipped piece must lie below it.
    const float zIn = std::min(a.Z + (b.Z - a.Z) * t0, a.Z + (b.Z - a.Z) * t1);
    return zIn < 0;
}

// Cuts one move into the billet and returns whether anything was cut; UpdateSound gets the same
// answer, and is false on both early returns.
bool TObjectModule::PushMeshLinear(const gls::TVector& StartXYZ, const gls::TVector& EndXYZ, bool Arc,
                                   bool& UpdateSound, TPathPos PathPos) {
    UpdateSound = false;
    const TAffineVector s = StartXYZ.Affine(), e = EndXYZ.Affine();
    if (!SegmentMeetsBillet(s, e)) {
        // Comes before the length test, so even a tiny move outside the billet clears the index
        // lists.
        CutBillet->CleanupAllIndexList();
        return false;
    }
    // Tiny moves are dropped only in the middle of a path; its other positions still reach
    // CutLine.
    if (gls::VectorLength(e - s) < 0.001f && PathPos == paMiddle) return false;
    bool update = false;
    const bool cut = CutBillet->CutLine(StartXYZ, EndXYZ, PathPos, Arc, update);
    if (cut) CutBillet->StructureChanged();
    UpdateSound = cut;
    return cut;
}
