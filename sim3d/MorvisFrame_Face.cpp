// The view's face: its viewers, toolbar, bars, scenes and timers; start, output modes and shutdown.
#include "sim3d/MorvisFrame.h"

#include "platform/app/Application.h"
#include "platform/app/Messages.h"
#include "platform/app/Timer.h"
#include "platform/rtl/NumberText.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Lines.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"
#include "platform/ui/Colors.h"
#include "sim3d/AskSavePos.h"
#include "sim3d/BaseTypeForm.h"
#include "sim3d/DatumPos.h"
#include "sim3d/MorvisInfo.h"
#include "sim3d/MorvisPictures.h"
#include "sim3d/MrvsMatSetup.h"
#include "sim3d/NavPanel.h"
#include "sim3d/NavSettings.h"
#include "sim3d/ObjectUnit.h"
#include "sim3d/StatusPanels.h"
#include "sim3d/TurboUnit.h"
#include "sim3d/ViewUnits.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cctype>
#include <ctime>
#include <random>

using gls::TGLBaseSceneObject;
using namespace vclui::VirtualKeys;

namespace {

// The parent owns the new object and the caller gets a plain pointer. The name matters, since
// other code finds objects by it with FindChild.
template <class T> T* Add(TGLBaseSceneObject& parent, const char* name) {
    auto* o = parent.AddNewChild<T>();
    o->Name = name;
    return o;
}

// The nodes all start at the origin and are filled in later by index, so the count given here must
// cover the highest index used. SetBilletSizePos, for one, writes nodes 0 to 3 of the cross hairs.
gls::TGLLines* DashedLine(TGLBaseSceneObject& parent, const char* name, int nodes, gls::TColorVector colour) {
    auto* l = Add<gls::TGLLines>(parent, name);
    l->LineColor = colour;
    // One bit per step along the line: four on, four off, twice over.
    l->LinePattern = 0xF0F0;
    l->NodesAspect = gls::lnaInvisible;
    l->VisibilityCulling = gls::vcNone;
    for (int i = 0; i < nodes; ++i)
        l->AddNode(0, 0, 0);
    return l;
}

// The two vectors must be at right angles. The direction becomes the object's z axis and up its y
// axis.
void Orient(TGLBaseSceneObject& o, gls::TAffineVector dir, gls::TAffineVector up) {
    o.SetDirection(dir);
    o.SetUp(up);
}

} // namespace

// ---- construction ----

void TMorvisFrame::BuildScene() {
    // Fills three separate scenes: the world, the override pots and the light picker. It must run
    // before BuildFace, which hands the three cameras made here to their viewers.
    auto& root = World.Objects();
    Light = Add<gls::TGLLightSource>(root, "Light");
    Light->SetPosition(2000, 2450, 2000);
    Light->Ambient = {0.2f, 0.2f, 0.2f, 1};
    Light->ConstAttenuation = 0.8f;

    // The room: its cube only bounds the VR camera; the planes are what is seen.
    Room = Add<gls::TGLCube>(root, "Room");
    Room->SetSize(4000, 2500, 4000);
    Room->Parts = gls::TCubeParts(0);
    // Raised by half its height, so the floor is at world height 0 and the roof at 2500.
    Room->SetPosition(0, 1250, 0);
    Room->VisibilityCulling = gls::vcNone;
    struct TWall {
        const char* Name;
        const char* Material;
        gls::TAffineVector Pos, Dir, Up;
    };
    // Positions are relative to the room's centre, and the directions point inwards so that the
    // visible sides face the camera.
    const TWall walls[] = {
        {"Wall1", "WallTile", {0, 0, -2000}, {0, 0, 1}, {0, 1, 0}},
        {"Wall2", "WallTile", {0, 0, 2000}, {0, 0, -1}, {0, 1, 0}},
        {"Wall3", "WallTile", {-2000, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {"Wall4", "WallTile", {2000, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
        {"Floor", "FloorTile", {0, -1250, 0}, {0, 1, 0}, {0, 0, -1}},
        {"Roof", "RoofTile", {0, 1250, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    for (const auto& w : walls) {
        auto* p = Add<gls::TGLPlane>(*Room, w.Name);
        p->Width = 4000;
        // Names beginning with "Wall" get the room's height; the floor and the roof are 4000
        // square.
        p->Height = std::string(w.Name).rfind("Wall", 0) == 0 ? 2500 : 4000;
        p->XTiles = 10;
        // Tiles are 400 wide throughout; on the walls six rows over 2500 make them about 417 high,
        // close to square.
        p->YTiles = std::string(w.Name).rfind("Wall", 0) == 0 ? 6 : 10;
        p->SetPosition(w.Pos);
        Orient(*p, w.Dir, w.Up);
        p->Material.LibMaterialName = w.Material;
        GLMaterialLibrary.ApplyTo(p->Material, w.Material);
        p->Material.MaterialLibrary = &GLMaterialLibrary;
    }
    auto* logo = Add<gls::TGLPlane>(*Room, "MorvaneLogo");
    logo->Width = 2000;
    logo->Height = 273;
    // Stands 5 in front of the back wall, so the two planes do not share a depth and flicker.
    logo->SetPosition(0, 600, -1995);
    logo->Material.LibMaterialName = "MorvaneLogo";
    logo->Material.MaterialLibrary = &GLMaterialLibrary;
    const struct {
        const char* Name;
        QRgb Tile, Joint;
        int Px;
    } tiles[] = {{"WallTile", 0xFFE8E4D8, 0xFFB0ACA0, 32},
                 {"FloorTile", 0xFF9A9A98, 0xFF5A5A58, 32},
                 {"RoofTile", 0xFFF2F2F4, 0xFFC8C8CC, 16}};
    if (auto* lib = GLMaterialLibrary.LibMaterialByName("MorvaneLogo")) {
        // The texture is put on the library entry, so the logo, which refers to that entry by
        // name, shows it. A missing entry is skipped.
        lib->Material.Texture.Image = std::make_shared<const gls::TGLImage>(LogoTexture());
        lib->Material.Texture.Disabled = false;
        lib->Material.Texture.TextureMode = gls::tmModulate;
    }
    for (const auto& t : tiles)
        if (auto* lib = GLMaterialLibrary.LibMaterialByName(t.Name)) {
            lib->Material.Texture.Image =
                std::make_shared<const gls::TGLImage>(TileTexture(t.Px, t.Tile, t.Joint));
            lib->Material.Texture.Disabled = false;
            // Modulating multiplies the picture by the lit surface colour, so the tiles still
            // respond to the light.
            lib->Material.Texture.TextureMode = gls::tmModulate;
        }

    // The work holders: the L-shaped datum plate with its two clamps, and their collision cubes.
    Fixtures = Add<gls::TGLDummyCube>(root, "Fixtures");
    LPlate = Add<gls::TGLDummyCube>(*Fixtures, "LPlate");
    LPlate->SetVisible(false);
    const auto box = [&](TGLBaseSceneObject& parent, const char* name, gls::TAffineVector pos,
                         gls::TAffineVector size, const char* material) {
        auto* c = Add<gls::TGLCube>(parent, name);
        c->SetSize(size.X, size.Y, size.Z);
        c->SetPosition(pos);
        c->Material.LibMaterialName = material;
        c->Material.MaterialLibrary = &GLMaterialLibrary;
        return c;
    };
    // Plate frame: x along the long arm, z along the short one, top face at y 0.
    box(*LPlate, "LPlateLong", {0, -10, 0}, {300, 20, 36}, "BlackPaint");
    // Its left side is flush with the end of the long arm: both start at x -150, and the short arm
    // is 36 wide.
    box(*LPlate, "LPlateShort", {-150 + 18, -10, 100}, {36, 20, 200}, "BlackPaint");
    // 16 high and centred at 8, the clamps rest on the plate's top face. X and z are filled in by
    // ResizeWorkHolder, which keeps this height.
    MightyBites1 = box(*LPlate, "MightyBites1", {0, 8, 0}, {20, 16, 14}, "Brass");
    MightyBites2 = box(*LPlate, "MightyBites2", {0, 8, 0}, {20, 16, 14}, "Brass");
    for (int k = 0; k < 2; ++k) {
        // The threads are children of the clamps and so follow them whenever these are moved.
        auto* t = Add<gls::TGLCylinder>(*(k == 0 ? MightyBites1 : MightyBites2),
                                        k == 0 ? "LPlateThread1" : "LPlateThread2");
        t->BottomRadius = t->TopRadius = 3;
        t->Height = 24;
        t->Material.LibMaterialName = "Steel";
        t->Material.MaterialLibrary = &GLMaterialLibrary;
        (k == 0 ? LPlateThread1 : LPlateThread2) = t;
    }
    // Hidden unit cubes, added before BindCollisionParts is called so that they exist by then.
    for (const char* name : {"LPlateCollCube1", "LPlateCollCube2", "Bite1Collision", "Bite2Collision"})
        box(*LPlate, name, {0, 0, 0}, {1, 1, 1}, "RedPlastic")->SetVisible(false);
    BindCollisionParts();

    Swarf = Add<gls::TGLParticles>(root, "Swarf");
    Swarf->ObjectsSorting = gls::osRenderFarthestFirst; // blended chips over the ones behind them
    // A chip is a single small triangle, a child of the particle source.
    auto* chip = Add<gls::TGLPolygon>(*Swarf, "ASwarf");
    for (const gls::TAffineVector& v : {gls::TAffineVector{0, 0, 0}, {1.5f, 0, 0.4f}, {0.5f, 0, 1.2f}})
        chip->Nodes.Add(v);
    chip->Material.LibMaterialName = "Aluminium";
    chip->Material.MaterialLibrary = &GLMaterialLibrary;
    Swarf->SetVisible(false);

    Objects2D = Add<gls::TGLDummyCube>(root, "Objects2D");
    SectionLines = Add<gls::TGLDummyCube>(*Objects2D, "SectionLines");
    // Four nodes, matching the four ends SetBilletSizePos writes; the section lines later take
    // over the cross hairs' nodes whole.
    SectionLineX = DashedLine(*SectionLines, "SectionLineX", 4, {0, 0, 0, 1});
    SectionLineY = DashedLine(*SectionLines, "SectionLineY", 4, {0, 0, 0, 1});
    CrossHairs = Add<gls::TGLDummyCube>(*Objects2D, "CrossHairs");
    CrossHairX = DashedLine(*CrossHairs, "CrossHairX", 4, {1, 0, 0, 1});
    CrossHairY = DashedLine(*CrossHairs, "CrossHairY", 4, {1, 0, 0, 1});
    // Five nodes, because an open line needs its first corner again at the end to close a
    // rectangle.
    ZoomRect = DashedLine(*Objects2D, "ZoomRect", 5, {0, 0, 1, 1});
    SectionLines->SetVisible(false);
    CrossHairs->SetVisible(false);
    ZoomRect->SetVisible(false);
    Objects2D->SetVisible(false);

    ObjectsNotVR = Add<gls::TGLDummyCube>(root, "ObjectsNotVR");
    Base3D = Add<gls::TGLDisk>(*ObjectsNotVR, "Base3D");
    // Slightly wider than the dome of radius 3000, so no gap shows where the sky meets the ground.
    Base3D->OuterRadius = 3010;
    Base3D->Slices = 48;
    Orient(*Base3D, {0, 1, 0}, {0, 0, -1});
    // A child of the ground disc, so Position3DBillet has to move the disc alone.
    Sky3D = Add<gls::TGLDome>(*Base3D, "Sky3D");
    Sky3D->Radius = 3000;
    Sky3D->Slices = 32;
    Orient(*Sky3D, {0, -1, 0}, {0, 0, 1});
    ProxyPosBillet = Add<gls::TGLDummyCube>(*ObjectsNotVR, "ProxyPosBillet");
    // Turns the frame so that its z points up and its y into the scene, which is the billet frame
    // in which the collision cube and the wire are placed.
    Orient(*ProxyPosBillet, {0, 1, 0}, {0, 0, -1});
    CenterBillet = Add<gls::TGLDummyCube>(*ObjectsNotVR, "CenterBillet");
    // Ownership passes to the scene and the holder is empty afterwards.
    if (FTool3D2DHolder) ObjectsNotVR->AddChild(std::move(FTool3D2DHolder));
    ObjectsNotVR->SetVisible(false);
    // The CreamPaint entry must already be in the material library, since the result is used
    // without a test.
    const gls::TColorVector cream =
        GLMaterialLibrary.LibMaterialByName("CreamPaint")->Material.FrontProperties.Diffuse;
    Base3D->Material.FrontProperties.Diffuse = cream;
    Sky3D->Material.FrontProperties.Diffuse = cream;

    Camera = Add<gls::TGLCamera>(root, "Camera");
    // Longer than the room's diagonal of about 6185, so the far corner is not clipped.
    Camera->DepthOfView = 8000;
    Camera->FocalLength = 8000;
    Camera->SceneScale = 0.03f;
    Camera->NearPlaneBias = 0.1f;
    // Inside the room at half its height, 100 in front of the front wall and facing the back wall
    // with the logo.
    Camera->SetPosition(0, 1250, 1900);
    Camera->SetDirection({0, 0, -1});
    Camera->SetUp({0, 1, 0});

    // The override pots, looked at square on.
    auto& over = OverrideScene.Objects();
    OverrideCamera = Add<gls::TGLCamera>(over, "OverrideCamera");
    // Without perspective both pots look the same, though each is off to one side of the camera.
    OverrideCamera->CameraStyle = gls::csOrthogonal;
    OverrideCamera->FocalLength = 55;
    OverrideCamera->SceneScale = 0.01f;
    OverrideCamera->DepthOfView = 500;
    OverrideCamera->SetPosition(0, 0, 100);
    OverrideCamera->SetDirection({0, 0, -1});
    OverrideLight = Add<gls::TGLLightSource>(over, "OverrideLight");
    OverrideLight->SetPosition(0, 100, 200);
    // Builds a fixed object with the scale marks and, as its child, the pot with its pointer.
    // Turning the returned pot moves the pointer while the marks stay put. The count of marks must
    // be at least 2, because the step divides by one less.
    const auto pot = [&](const char* object, const char* potName, int marks, float x) {
        auto* o = Add<gls::TGLDummyCube>(over, object);
        o->SetPosition(x, 0, 0);
        auto* p = Add<gls::TGLCylinder>(*o, potName);
        p->BottomRadius = p->TopRadius = 30;
        p->Height = 10;
        p->Slices = 32;
        Orient(*p, {0, -1, 0}, {0, 0, 1}); // the cylinder's axis towards the camera
        p->Material.FrontProperties.Diffuse = {0.3f, 0.3f, 0.35f, 1};
        auto* pointer = Add<gls::TGLCube>(*p, "Pointer");
        pointer->SetSize(4, 12, 26);
        // The pointer reaches to 12 along the axis while the pot ends at 5, so it stands 7 proud
        // of the face.
        pointer->SetPosition(0, 6, -14);
        pointer->Material.FrontProperties.Diffuse = {1, 0.9f, 0, 1};
        for (int i = 0; i < marks; ++i) {
            auto* m = Add<gls::TGLCube>(*o, "Mark");
            // Spreads the marks over 270 degrees, clockwise from lower left to lower right. Seven
            // marks lie 45 degrees apart, from 225 down to -45; eight lie about 38.6 apart. Radius
            // 36 keeps them outside the pot's 30.
            const double a = (225 - i * 270.0 / (marks - 1)) * M_PI / 180;
            m->SetSize(2, 6, 2);
            m->SetPosition(float(36 * std::cos(a)), float(36 * std::sin(a)), 0);
        }
        return std::pair{static_cast<TGLBaseSceneObject*>(o), static_cast<TGLBaseSceneObject*>(p)};
    };
    // Feed is on the left and speed on the right. Both the fixed object and the turning pot are
    // kept, so each can be handled by itself.
    std::tie(MFOObject, FeedPot) = pot("MFOObject", "FeedPot", 7, -45);
    std::tie(MSOObject, SpeedPot) = pot("MSOObject", "SpeedPot", 8, 45);

    auto& lights = LightScene.Objects();
    LightingLight = Add<gls::TGLLightSource>(lights, "LightingLight");
    LightingLight->SetPosition(0, 200, 0);
    LightingSphere = Add<gls::TGLSphere>(lights, "LightingSphere");
    LightingSphere->Radius = 10;
    auto* plane = Add<gls::TGLPlane>(lights, "LightPlane");
    plane->Width = plane->Height = 400;
    Orient(*plane, {0, 1, 0}, {0, 0, -1});
    // The sphere has radius 10, so it rests on this plane.
    plane->SetPosition(0, -10, 0);
    plane->Material.FrontProperties.Diffuse = {0.5f, 0.5f, 0.5f, 1};
    LightingCamera = Add<gls::TGLCamera>(lights, "LightingCamera");
    LightingCamera->FocalLength = 50;
    LightingCamera->DepthOfView = 1000;
    // Looks straight down on the sphere from above.
    LightingCamera->SetPosition(0, 150, 0);
    Orient(*LightingCamera, {0, -1, 0}, {0, 0, -1});
}

void TMorvisFrame::BuildFace() {
    // Qt deletes child widgets with their parent, so the plain pointers below are valid as long as
    // FFace lives. The order in which widgets are added to the layout is their order from top to
    // bottom.
    FFace = new QWidget;
    FFace->setObjectName("MorvisFrame");
    auto* layout = new QVBoxLayout(FFace);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PosBtnToolBar = new QWidget(FFace);
    PosBtnToolBar->setObjectName("PosBtnToolBar");
    auto* bar = new QHBoxLayout(PosBtnToolBar);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(1);
    // A button group lets one button be checked at a time, so the views exclude one another, and
    // so do the positions.
    ViewGroup = new QButtonGroup(FFace);
    PosGroup = new QButtonGroup(FFace);
    const auto button = [&](const char* name, const char* hint, int image, bool checkable,
                            std::function<void(QToolButton*)> click) {
        auto* b = new QToolButton(PosBtnToolBar);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setIcon(ViewButtonImage(image));
        b->setIconSize({22, 22});
        b->setAutoRaise(true);
        b->setCheckable(checkable);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->addWidget(b);
        // The clicked signal comes from a real click and not from setChecked. Code that checks a
        // button itself, such as MSelectBtn, must therefore call the handler too. The handler is
        // copied into the connection, as the local function's argument is gone by then.
        QObject::connect(b, &QToolButton::clicked, b, [b, click] { click(b); });
        return b;
    };
    const auto view = [this](QToolButton* b) { BtnViewClick(b); };
    BtnVR = button("BtnVR", "Show VR", 10, true, view);
    Btn3D = button("Btn3D", "Show 3D", 11, true, view);
    Btn2D = button("Btn2D", "Show 2D", 12, true, view);
    int tag = 0;
    for (auto* b : {BtnVR, Btn3D, Btn2D}) {
        // VR, 3D and 2D get the tags 0, 1 and 2 in this order.
        b->setProperty("Tag", tag++);
        ViewGroup->addButton(b);
    }
    // Agrees with the view mode that Initialise sets after this.
    BtnVR->setChecked(true);
    ToolBtnPaths =
        button("ToolBtnPaths", "Show Tool Path", 3, true, [this](QToolButton* b) { ToolBtnPathsClick(b); });
    ToolBtnHideBillet = button("ToolBtnHideBillet", "Hide Billet", 18, true,
                               [this](QToolButton* b) { ToolBtnHideBilletClick(b); });
    SwarfBtn = button("SwarfBtn", "Show Swarf", 4, true, [this](QToolButton* b) { SwarfBtnClick(b); });
    DatumBtn = button("DatumBtn", "Show Datum", 5, true, [this](QToolButton* b) { DatumBtnClick(b); });
    SoundsBtn = button("SoundsBtn", "Play Sounds", 6, true, [this](QToolButton* b) { SoundsBtnClick(b); });
    OverrideBtn = button("OverrideBtn", "Show Feed/Speed Override Pots", 7, true,
                         [this](QToolButton* b) { OverrideBtnClick(b); });
    LightPosBtn =
        button("LightPosBtn", "Position Light", 13, true, [this](QToolButton* b) { LightPosBtnClick(b); });
    TurboBtn = button("TurboBtn", "Turbo", 17, true, [this](QToolButton* b) { TurboBtnClick(b); });
    SectionBtn =
        button("SectionBtn", "Section 2D Part", 8, true, [this](QToolButton* b) { SectionBtnClick(b); });
    TBZoomAll2D =
        button("TBZoomAll2D", "Zoom All 2D", 9, false, [this](QToolButton* b) { ZoomAll2DClick(b); });
    SectionBtn->hide(); // both belong to the 2D view
    TBZoomAll2D->hide();
    for (int i = 0; i < 6; ++i) {
        const std::string name = "PosBtn" + std::to_string(i + 1);
        const std::string hint = "Position " + std::to_string(i + 1);
        // The index is captured by value; a reference would be dead once the loop has ended.
        PosBtns[i] = button(name.c_str(), hint.c_str(), 0, true, [this, i](QToolButton*) { PosBtnClick(i); });
        // Tags 13 to 18. Position3DBillet writes 13 to mark the first position as current, so the
        // two must change together.
        PosBtns[i]->setProperty("Tag", 13 + i);
        PosGroup->addButton(PosBtns[i]);
    }
    btnSwitchDoor = button("btnSwitchDoor", "Door Open/Close", 19, false,
                           [this](QToolButton* b) { btnSwitchDoorClick(b); });
    btnSwitchEnclosure = button("btnSwitchEnclosure", "Body Show/Hide", 20, false,
                                [this](QToolButton* b) { btnSwitchEnclosureClick(b); });
    bar->addStretch(1);
    layout->addWidget(PosBtnToolBar);

    ViewerPanel = new QWidget(FFace);
    ViewerPanel->setObjectName("ViewerPanel");
    auto* panelLayout = new QVBoxLayout(ViewerPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    Viewer = new gls::TGLSceneViewer(ViewerPanel);
    Viewer->setObjectName("Viewer");
    Viewer->setProperty("HelpContext", 2280);
    Viewer->SetCamera(Camera);
    // Delivers mouse moves with no button held as well.
    Viewer->setMouseTracking(true);
    Viewer->OnMouseDown = [this](void*, gls::TMouseButton b, TShiftState s, int x, int y) {
        ViewerMouseDown(Viewer, int(b), s, x, y);
    };
    Viewer->OnMouseMove = [this](void*, TShiftState s, int x, int y) { ViewerMouseMove(Viewer, s, x, y); };
    Viewer->OnMouseUp = [this](void*, gls::TMouseButton b, TShiftState s, int x, int y) {
        ViewerMouseUp(Viewer, int(b), s, x, y);
    };
    Viewer->OnMouseWheel = [this](void*, TShiftState s, int delta, int x, int y) {
        ViewerMouseWheel(s, delta, x, y);
    };
    Viewer->OnPostRender = [this](void* s, QPainter& p) { ViewerAfterRender(s, p); };
    panelLayout->addWidget(Viewer, 1);
    NavPanel = new TNavPanel(ViewerPanel);
    NavPanel->OnNavMouseDown = [this](int b, TShiftState s, int x, int y) { NavPanelMouseDown(b, s, x, y); };
    NavPanel->OnNavMouseMove = [this](TShiftState s, int x, int y) { NavPanelMouseMove(s, x, y); };
    NavPanel->OnNavMouseUp = [this](int b, TShiftState s, int x, int y) { NavPanelMouseUp(b, s, x, y); };
    // Stays hidden until Set_OutputMode or MNavSettings finds that both the view and the user's
    // choice allow it.
    NavPanel->setVisible(false);
    panelLayout->addWidget(NavPanel);

    // Not added to the layout, so it floats over the main viewer at its own size. The light viewer
    // and the centre square do the same.
    OverrideViewer = new gls::TGLSceneViewer(ViewerPanel);
    OverrideViewer->setObjectName("OverrideViewer");
    OverrideViewer->SetCamera(OverrideCamera);
    OverrideViewer->resize(180, 100);
    OverrideViewer->SetBackgroundColor({0.83f, 0.82f, 0.78f, 1});
    OverrideViewer->OnMouseDown = [this](void*, gls::TMouseButton b, TShiftState s, int x, int y) {
        OverrideViewerMouseDown(int(b), s, x, y);
    };
    OverrideViewer->OnMouseMove = [this](void*, TShiftState s, int x, int y) {
        OverrideViewerMouseMove(s, x, y);
    };
    OverrideViewer->OnMouseUp = [this](void*, gls::TMouseButton b, TShiftState s, int x, int y) {
        OverrideViewerMouseUp(int(b), s, x, y);
    };
    OverrideViewer->OnPostRender = [this](void*, QPainter&) {
        // Draws one more frame when asked to. The flag is cleared before the update, otherwise
        // every frame would call for the next.
        if (OverrideViewerRepaint) {
            OverrideViewerRepaint = false;
            OverrideViewer->update();
        }
    };
    OverrideViewer->hide();
    LightViewer = new gls::TGLSceneViewer(ViewerPanel);
    LightViewer->setObjectName("LightViewer");
    LightViewer->SetCamera(LightingCamera);
    LightViewer->resize(100, 100);
    LightViewer->SetBackgroundColor({0, 0, 0, 1});
    LightViewer->OnMouseDown = [this](void*, gls::TMouseButton b, TShiftState, int x, int y) {
        LightViewerMouseDown(int(b), x, y);
    };
    LightViewer->OnMouseMove = [this](void*, TShiftState s, int x, int y) { LightViewerMouseMove(s, x, y); };
    LightViewer->OnMouseUp = [this](void*, gls::TMouseButton, TShiftState, int, int) {
        LightViewerMouseUp();
    };
    LightViewer->OnPostRender = [this](void*, QPainter&) {
        if (LightViewerRepaint) {
            LightViewerRepaint = false;
            LightViewer->update();
        }
    };
    LightViewer->hide();
    CenterSqr = new QLabel(ViewerPanel);
    CenterSqr->setObjectName("CenterSqr");
    CenterSqr->setFixedSize(20, 19);
    CenterSqr->setFrameStyle(QFrame::Box | QFrame::Plain);
    CenterSqr->setStyleSheet("background: white");
    CenterSqr->hide();
    layout->addWidget(ViewerPanel, 1);

    // The path position bar sits above the other bars.
    PathPosBar = new TStatusPanels({25, 25, 160, 25, 160, 50}, FFace);
    PathPosBar->setObjectName("PathPosBar");
    GoLineNo = new QToolButton(PathPosBar);
    GoLineNo->setObjectName("GoLineNo");
    GoLineNo->setToolTip("Go to CNC line");
    GoLineNo->setText(">");
    GoLineNo->setGeometry(2, 2, 20, 18);
    QObject::connect(GoLineNo, &QToolButton::clicked, FFace, [this] {
        // The line number is kept in the button's Tag property. An unset tag reads as 0, and then
        // nothing is opened.
        const int32_t line = GoLineNo->property("Tag").toInt();
        if (line > 0 && OnNeedEditor) OnNeedEditor(this, line);
    });
    PathPosBar->hide();
    layout->addWidget(PathPosBar);
    CNCStatusBar = new TStatusPanels({56, 56, 56, 56, 56, 40, 40, 40, -1}, FFace);
    CNCStatusBar->setObjectName("CNCStatusBar");
    layout->addWidget(CNCStatusBar);
    BilletPosStatus = new TStatusPanels({75, 70, 70, -1}, FFace);
    BilletPosStatus->setObjectName("BilletPosStatus");
    BilletPosStatus->SetText(0, " Billet Position");
    // Shows the default position from MaterialPos until UpdateBilletPos writes the real one.
    BilletPosStatus->SetText(1, " X : 50  mm");
    BilletPosStatus->SetText(2, " Y : 50  mm");
    BilletPosStatus->hide();
    layout->addWidget(BilletPosStatus);
}

// Builds the scene, the widgets, the timer and the dialogs once. A second call, or one at design
// time, does nothing more than clear FindingPick.
void TMorvisFrame::Initialise() {
    FindingPick = false;
    if (Designing() || FFace) return;
    LoadingStr = "Loading please wait...";
    // From now on ViewerAfterRender paints the loading text, until ResetBillet ends it.
    Loading = true;
    // Exists from here on, so BaseType and BaseHeight answer from this form.
    BaseTypeF = std::make_unique<TBaseTypeF>();
    BuildScene();
    BuildFace();
    // Timers are created stopped; whoever needs one starts it.
    const auto timer = [this](std::unique_ptr<vcl::TTimer>& t, uint32_t ms, std::function<void()> f) {
        t = std::make_unique<vcl::TTimer>(this);
        t->SetEnabled(false);
        t->SetInterval(ms);
        if (f) t->OnTimer = [f](void*) { f(); };
    };
    timer(tmrStopMovement, 100, [this] { tmrStopMovementTimer(); });
    VisualMode = mVr;
    FToolNo = 1;
    FOverVis = osxBoth;
    BilletCentring = true;
    ToolBilletCollision = false;
    for (auto& p : CameraPoses)
        p = std::make_unique<TPosObj>();
    const gls::TColorVector cream =
        GLMaterialLibrary.LibMaterialByName("CreamPaint")->Material.FrontProperties.Diffuse;
    // Limits and rounds a colour part to 0..255. The parts are then packed with red in the lowest
    // byte: {1, 0.5, 0} gives 255 and 128, or 0x0080FF.
    const auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    MrvsMatSetupF =
        std::make_unique<TMrvsMatSetupF>(nullptr, byte(cream.X) | byte(cream.Y) << 8 | byte(cream.Z) << 16);
    NavSetForm = std::make_unique<TNavSetForm>();
    TurboOps = std::make_unique<TTurboOps>();
    SavePosAsk = std::make_unique<TSavePosAsk>();
    for (int v = 0; v < 3; ++v)
        LightPos[v] = {DefLightPos[v][0], DefLightPos[v][1]};
    NavPanel->SetBtnHints("Move, Forwards, Backwards, Left, Right", "Rotate, Up, Down, Left, Right",
                          "Move, Up, Down, Left, Right");
    NavSpeed = 0.01;
    AutoDatumPosFrom = std::make_unique<TAutoDatumPosFrom>();
    // Comes after BuildScene, since the search also looks under the proxy made there.
    FindBilletObjects();
}

// ---- output modes ----

void TMorvisFrame::Set_OutputMode(TxOutputModeType Mode) {
    // Switches the whole view to another mode: buttons, start view, stored settings, then the
    // billet and the tools. It needs Initialise to have built the face.
    if (!Initialised || !FFace) return;
    // Waiting mouse events are worked off while the viewer is disabled, so they cannot act on a
    // view that is half switched. The last line enables it again.
    Viewer->setEnabled(false);
    vcl::ProcessMessages();
    FOutputMode = Mode;
    FindBilletObjects();
    const bool machineMode = Mode == mtAll || Mode == mtVR || Mode == mtFanucAll;
    BtnVR->setVisible(Mode == mtAll);
    Btn3D->setVisible(Mode == mtAll || Mode == mt3D2D);
    Btn2D->setVisible(Mode == mtAll || Mode == mt3D2D);
    BilletPosStatus->setVisible(Mode == mtAll || Mode == mtVR);
    PosBtnToolBar->setVisible(Mode != mtFanucAll && Mode != mtFanuc3D2D);
    CNCStatusBar->setVisible(Mode == mt3D || Mode == mt2D || Mode == mt3D2D);

    // Cleared so that the switch of view below starts without the panel; ApplyViewSettings sets
    // the stored choice afterwards.
    NavSetForm->ShowNavPanel->setChecked(false);
    QToolButton* start = Btn3D;
    if (Mode == mtAll || Mode == mtVR || Mode == mtFanucAll) start = BtnVR;
    if (Mode == mt2D) start = Btn2D;
    BtnViewClick(start);
    // Follows the click on the start view, so the camera already stands where that view puts it.
    StoreVRStartCamera();

    // Loaded before GetColors, which takes the colours and the mesh grid from this form.
    MrvsMatSetupF->load_settings(FIniFile, kMorvisSection);
    if (!GetColors()) ResetBillet();
    ApplyViewSettings(ReadMorvisViewSettings(FIniFile));

    if (Machines) Machines->SetVisible(machineMode);
    // Decided only now, because ApplyViewSettings has just read the user's choice.
    NavPanel->setVisible(NavSetForm->ShowNavPanel->isChecked() && VisualMode == mVr &&
                         (Mode == mtAll || Mode == mtVR));
    if (machineMode) {
        // VRAutoDatum has been filled by ApplyViewSettings above, so the order matters.
        FAutoDatum = VRAutoDatum;
        LoadWorkArea(FIniFile);
    } else {
        // Uses local variables so that Material keeps the old size, which SetBilletSizePos needs
        // to work out the move.
        double px, py, sx, sy, sz;
        MaterialPos(px, py, sx, sy, sz);
        SetBilletSizePos(px, py, sx, sy, sz);
        if (!GetColors()) ResetBillet();
    }
    LoadTooling(0);
    if (CutBillet) CutBillet->SetVisible(!ToolBtnHideBillet->isChecked());
    // From here on a change of size no longer moves the 3D camera.
    FirstBilletSize = false;
    Viewer->setEnabled(true);
}

// The counterpart of CurrentViewSettings; a new setting has to be added to both or it is lost when
// saved.
void TMorvisFrame::ApplyViewSettings(const TMorvisViewSettings& s) {
    NavSpeed = s.NavigationSpeed;
    NavSetForm->ShowNavPanel->setChecked(s.NavigationPanel);
    FDatumPos = s.AutoDatumPos;
    FDatumUpperPos = s.AutoDatumUpperPos;
    FDatumShiftX = s.DatumShiftX;
    FDatumShiftY = s.DatumShiftY;
    FDatumShiftZ = s.DatumShiftZ;
    FDatumShifted = s.AutoDatumShifted;
    VRAutoDatum = s.AutoDatum;
    TurboOps->TurboCount = s.TurboCount;
    SavePosAsk->AskShowPos = TAsk_ShowPos(s.AskShowPos);
    // Also looks at the output mode, which Set_OutputMode has stored before it calls this.
    Set_OptionBtns(s.ShowOptionButtons);
}

TMorvisViewSettings TMorvisFrame::CurrentViewSettings() const {
    TMorvisViewSettings s;
    s.NavigationSpeed = NavSpeed;
    s.NavigationPanel = NavSetForm->ShowNavPanel->isChecked();
    s.AutoDatumPos = FDatumPos;
    s.AutoDatumUpperPos = FDatumUpperPos;
    s.DatumShiftX = FDatumShiftX;
    s.DatumShiftY = FDatumShiftY;
    s.DatumShiftZ = FDatumShiftZ;
    s.AutoDatumShifted = FDatumShifted;
    // Saves the VR choice rather than the current one, which may belong to another view.
    s.AutoDatum = VRAutoDatum;
    // Read from the toolbar itself, since no separate flag is kept.
    s.ShowOptionButtons = OptionBtns();
    s.TurboCount = TurboOps->TurboCount;
    s.AskShowPos = SavePosAsk->AskShowPos;
    return s;
}

void TMorvisFrame::shutDown() {
    Reset();
    if (!Designing() && FFace) {
        if (Swarf) Swarf->KillParticles();
        MovePipes.clear();
        for (auto& a : AxisStart)
            a.reset();
        // Saved before the camera poses are dropped just below.
        SaveCameraBtnPos(FMachineName);
        for (auto& p : CameraPoses)
            p.reset();
        MrvsMatSetupF->save_settings();
        // Without a settings file the view and work-area settings are not stored.
        if (!FIniFile.empty()) {
            WriteMorvisViewSettings(FIniFile, CurrentViewSettings());
            SaveWorkArea(FIniFile);
        }
        // Forgets only a handle taken over in SetHandles.
        if (FAdoptedApplicationHandle) FApplicationHandle = 0;
        FAdoptedApplicationHandle = false;
    }
    // Every timer stops, the hover check as well, so that none fires on a frame being freed.
    for (int i = 0; i < CadEvents.Count(); ++i)
        CadEvents[i].Enabled = false;
    if (ToolPathTimer) ToolPathTimer->SetEnabled(false);
    if (tmrStopMovement) tmrStopMovement->SetEnabled(false);
}

// ---- properties ----

void TMorvisFrame::SetCaption(const std::string& Value) {
    // The caption is kept as given, while the machine name is brought to one spelling: "MILL one"
    // becomes "Mill one". The name is the key for the stored settings, so captions that differ in
    // case share them.
    FCaption = Value;
    std::string name = Value;
    for (auto& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    FMachineName = name;
}

void TMorvisFrame::SetIniFile(const std::string& Value) {
    const std::string beside = MorvisIniBeside(Value);
    // If no file is found beside the given one, the former path stays in use.
    if (!beside.empty()) FIniFile = beside;
}

void TMorvisFrame::Set_Units(TxUnits Value) {
    FUnits = Value;
    // Set before UpdateBilletPos, which writes this text after the numbers.
    UnitsStr = Value == uInch ? "inch" : "mm";
    UpdateBilletPos();
    UpdateCNCProperties();
}

bool TMorvisFrame::OptionBtns() const {
    // One button speaks for the group, as Set_OptionBtns shows and hides them together. isHidden
    // reflects that choice even while the window itself is not on screen; isVisible would then say
    // no.
    return ToolBtnPaths && !ToolBtnPaths->isHidden();
}

void TMorvisFrame::Set_OptionBtns(bool Value) {
    if (!FFace) return;
    for (auto* b : {ToolBtnPaths, SwarfBtn, DatumBtn, SoundsBtn, LightPosBtn, ToolBtnHideBillet})
        b->setVisible(Value);
    // These two have a further condition: the pots must not be switched off, and turbo needs the
    // combined 3D and 2D mode.
    OverrideBtn->setVisible(Value && FOverVis != osxNone);
    TurboBtn->setVisible(Value && FOutputMode == mt3D2D);
}

void TMorvisFrame::SetHandles(intptr_t ApplicationHandle, intptr_t MainFormHandle) {
    FMainFormHandle = MainFormHandle;
    // The program always has its own application window, so nothing is adopted there.
    if (!qApp && ApplicationHandle) {
        FApplicationHandle = ApplicationHandle;
        FAdoptedApplicationHandle = true;
    } else {
        FApplicationHandle = ApplicationHandle;
    }
}

void TMorvisFrame::EnableDrawing() {
    // Changes made while updates were held back are announced before they are released, so that
    // the next picture uses the new shape.
    if (World.IsUpdating() && CutBillet) CutBillet->StructureChanged();
    World.EndUpdateAll();
    if (!SoundUpdating) DoSound(sNone);
    ToolEvent();
    TurboStep = 0;
    CumLinearDist = 0;
    // Lets waiting events run here, so other handlers may act in the middle of a button handler
    // that has called this.
    vcl::ProcessMessages();
}

// Writes the current block's values to the bar in the chosen unit.
void TMorvisFrame::UpdateCNCProperties() {
    if (!CNCStatusBar) return;
    const bool inch = FUnits == uInch;
    const auto set = [this](int i, const std::string& text) {
        CNCStatusBar->SetText(i, QString::fromStdString(text));
        CNCStatusBar->FitText(i, 12);
    };
    // The position of the block under way, datum-relative as the program writes it.
    set(0, " X : " + ViewUnitsText(FX, inch));
    set(1, " Y : " + ViewUnitsText(FY, inch));
    set(2, " Z : " + ViewUnitsText(FZ, inch));
    // 9e9 or more means that no value was given; the panel then keeps its last text.
    if (FFeed < 9e9) set(3, " F : " + vcl::FloatToStr(FFeed));
    if (FSpeed < 9e9) set(4, " S : " + vcl::FloatToStr(FSpeed));
    set(5, " T : " + std::to_string(FToolNo));
    set(6, " G : " + std::to_string(int64_t(FG)));
    set(7, " M : " + std::to_string(int64_t(FM)));
}

// ---- buttons ----

void TMorvisFrame::MSelectBtn(TxClickBtn Button) {
    if (!FFace) return;
    // Relies on the three views coming first in the enumeration, with cb2D as the last of them.
    if (Button <= cb2D) {
        QToolButton* b = Button == cbVR ? BtnVR : (Button == cb3D ? Btn3D : Btn2D);
        // Marks the click as coming from the menu. The buttons show icons only, so the text does
        // not appear.
        b->setText("MENUCLICK");
        BtnViewClick(b);
        return;
    }
    // Pairs a command with its button and handler through member pointers, so one static table
    // serves any frame. A new option button needs a row here to be reachable from the menu.
    struct TOption {
        TxClickBtn Click;
        QToolButton* TMorvisFrame::*Btn;
        void (TMorvisFrame::*Handler)(void*);
    };
    static const TOption options[] = {
        {cbToolPath, &TMorvisFrame::ToolBtnPaths, &TMorvisFrame::ToolBtnPathsClick},
        {cbSworph, &TMorvisFrame::SwarfBtn, &TMorvisFrame::SwarfBtnClick},
        {cbDatum, &TMorvisFrame::DatumBtn, &TMorvisFrame::DatumBtnClick},
        {cbSound, &TMorvisFrame::SoundsBtn, &TMorvisFrame::SoundsBtnClick},
        {cbOverride, &TMorvisFrame::OverrideBtn, &TMorvisFrame::OverrideBtnClick},
        {cbLight, &TMorvisFrame::LightPosBtn, &TMorvisFrame::LightPosBtnClick},
        {cbTurbo, &TMorvisFrame::TurboBtn, &TMorvisFrame::TurboBtnClick},
        {cbBilletVisible, &TMorvisFrame::ToolBtnHideBillet, &TMorvisFrame::ToolBtnHideBilletClick},
    };
    for (const auto& o : options)
        if (o.Click == Button) {
            QToolButton* b = this->*o.Btn;
            // Toggles the button by hand, as a click would. The handler gets a null sender and
            // therefore does not raise the end-of-navigation event.
            b->setChecked(!b->isChecked());
            (this->*o.Handler)(nullptr);
        }
}

void TMorvisFrame::ButtonChange(TxClickBtn Button) {
    if (OnButtonChange) OnButtonChange(nullptr, Button);
}

void TMorvisFrame::EndNavigate() {
    if (OnEndNavigate) OnEndNavigate(this);
}

void TMorvisFrame::PosChange() {
    if (OnPosChange) OnPosChange(nullptr);
}

void TMorvisFrame::SoundsBtnClick(void* Sender) {
    // Switching off silences at once. Switching on resumes the cutting sound only while sound is
    // being updated; otherwise nothing plays yet.
    if (!SoundsBtn->isChecked())
        DoSound(sNone);
    else if (SoundUpdating)
        DoSound(sCutting);
    ButtonChange(cbSound);
    if (Sender) EndNavigate();
}

void TMorvisFrame::ToolBtnHideBilletClick(void* Sender) {
    EnableDrawing();
    const bool hidden = ToolBtnHideBillet->isChecked();
    if (CutBillet) CutBillet->SetVisible(!hidden);
    // The wire takes the billet's place, so the outline remains when the solid is hidden.
    if (CubeWire) CubeWire->SetVisible(hidden);
    auto* path = FObjectModule->ToolPath;
    // With the billet hidden, an existing tool path is switched on so that the work can still be
    // followed. It stays on when the billet comes back. The null sender avoids a second
    // end-of-navigation event.
    if (hidden && path && !path->Nodes.empty() && !ToolBtnPaths->isChecked()) {
        ToolBtnPaths->setChecked(true);
        ToolBtnPathsClick(nullptr);
    }
    ButtonChange(cbBilletVisible);
    if (Sender) EndNavigate();
}

void TMorvisFrame::ToolBtnPathsClick(void* Sender) {
    // Releases held updates first, so the change shows at once even during a run.
    EnableDrawing();
    if (auto* path = FObjectModule->ToolPath) path->SetVisible(ToolBtnPaths->isChecked());
    ToolPathRefresh();
    ChangesAuxViewerPos();
    ButtonChange(cbToolPath);
    if (Sender) EndNavigate();
}

void TMorvisFrame::SwarfBtnClick(void* Sender) {
    UpdateSwarf();
    ButtonChange(cbSworph);
    if (Sender) EndNavigate();
}

void TMorvisFrame::DatumBtnClick(void* Sender) {
    EnableDrawing();
    ShowDatum();
    ButtonChange(cbDatum);
    if (Sender) EndNavigate();
}

void TMorvisFrame::TurboBtnClick(void* Sender) {
    // The flag follows the button; Set_Turbo goes the other way and sets both.
    TurboMode = TurboBtn->isChecked();
    ButtonChange(cbTurbo);
    if (Sender) EndNavigate();
}

void TMorvisFrame::MNavSettings() {
    // The form works in hundredths: the starting speed of 0.01 shows as 1, and the result is
    // divided by 100 again.
    NavSetForm->SetPos(int(std::lround(NavSpeed * 100)));
    NavSetForm->ShowNavPanel->setVisible(FOutputMode == mtAll || FOutputMode == mtVR);
    if (NavSetForm->Execute()) {
        NavSpeed = NavSetForm->Pos() / 100.0;
        // The panel appears in the VR view only; in another view the choice is kept in the
        // checkbox.
        NavPanel->setVisible(NavSetForm->ShowNavPanel->isChecked() && VisualMode == mVr);
    }
    ChangesAuxViewerPos();
}

void TMorvisFrame::MGraphicInfo() {
    // Reading the graphics facts needs the viewer's context to be current. It is released before
    // the dialog runs its own event loop.
    Viewer->makeCurrent();
    TMrvsInfoForm info(nullptr, Viewer->GLFacts(), [this](void* Sender, std::string& Text) {
        if (OnTranslate) OnTranslate(Sender, Text);
    });
    Viewer->doneCurrent();
    info.exec();
}

void TMorvisFrame::MTurboOptions() {
    TurboOps->Execute();
}

void TMorvisFrame::MDefBilletPos() {
    BilletPosChange(Material.Pos_X, Material.Pos_Y);
}

// Paints the loading text over the finished picture while Loading is set.
void TMorvisFrame::ViewerAfterRender(void* /*Sender*/, QPainter& Painter) {
    if (!Loading) return;
    QFont font("Liberation Sans");
    font.setPointSize(10);
    font.setBold(true);
    Painter.setFont(font);
    const QFontMetrics fm(font);
    const QString text = QString::fromStdString(LoadingStr);
    const int x = (Viewer->width() - fm.horizontalAdvance(text)) / 2;
    const int y = Viewer->height() / 2 - fm.descent();
    // Black first, then red one pixel lower and to the right, which leaves a dark edge that keeps
    // the text legible on any background.
    Painter.setPen(Qt::black);
    Painter.drawText(x, y, text);
    Painter.setPen(Qt::red);
    Painter.drawText(x + 1, y + 1, text);
}

void TMorvisFrame::Set_AutoDatum(bool Value) {
    FAutoDatum = Value;
    // The choice is remembered for VR only when it is made there. That copy is saved, and the
    // machine modes start from it.
    if (VisualMode == mVr) VRAutoDatum = Value;
    ShowDatum();
}

// Hands the dialog a copy of the fields, so cancelling leaves them untouched; on acceptance they
// are all taken back and the datum is refreshed.
void TMorvisFrame::MPosAutoDatum() {
    TDatumPosShift v;
    v.DatumPos = TDatumPos(FDatumPos);
    v.UpperPos = FDatumUpperPos;
    v.UseShift = FDatumShifted;
    v.DatumShift = {FDatumShiftX, FDatumShiftY, FDatumShiftZ};
    AutoDatumPosFrom->SetDatumPosShift(v);
    if (!AutoDatumPosFrom->Execute()) return;
    const TDatumPosShift& r = AutoDatumPosFrom->DatumPosShift();
    FDatumPos = r.DatumPos;
    FDatumUpperPos = r.UpperPos;
    FDatumShifted = r.UseShift;
    FDatumShiftX = r.DatumShift.X;
    FDatumShiftY = r.DatumShift.Y;
    FDatumShiftZ = r.DatumShift.Z;
    ShowDatum();
}

void TMorvisFrame::Set_Turbo(bool Value) {
    TurboMode = Value;
    // setChecked does not raise clicked, so no button-change event goes out from here.
    if (TurboBtn) TurboBtn->setChecked(Value);
}

// Looks for the datum under the billet's corner first and then under the proxy, since it can hang
// from either. With no button it is hidden, and with no datum nothing happens.
void TMorvisFrame::ShowDatum() {
    TGLBaseSceneObject* datum = PosBillet ? PosBillet->FindChild("Datum", true) : nullptr;
    if (!datum && ProxyPosBillet) datum = ProxyPosBillet->FindChild("Datum", true);
    if (datum) datum->SetVisible(DatumBtn && DatumBtn->isChecked());
}
