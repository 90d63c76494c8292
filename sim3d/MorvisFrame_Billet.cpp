// Placing the billet in the machine's work area: its size and position, the work holder, the bed
// under it, its look, the start camera that frames it and the per-machine work-area settings.
#include "sim3d/MorvisFrame.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Collision.h"
#include "platform/scene/MultiPolygon.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"
#include "sim3d/BaseTypeForm.h"
#include "sim3d/MrvsMatSetup.h"
#include "sim3d/ObjectUnit.h"
#include "sim3d/StatusPanels.h"
#include "sim3d/ViewUnits.h"

#include <QToolButton>

#include <algorithm>
#include <cmath>

using gls::TAffineVector;
using gls::TGLBaseSceneObject;

namespace {

// The row number is the work holder's number, 1 to 4. Row 0 is a filler so that ResizeWorkHolder
// can index without subtracting one.
const float LPlateShift[5][2] = {{0, 0}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}}; // x sign, z sign

// Gives null both for a null object and for one that is not a cube, so callers test the result
// once for either case.
gls::TGLCube* Cube(TGLBaseSceneObject* o) {
    return dynamic_cast<gls::TGLCube*>(o);
}

// Frees a bed built before and forgets it.
template <class T> void FreeBed(T*& bed) {
    if (!bed) return;
    bed->Parent()->Remove(bed);
    // The pointer is taken by reference, so the frame's own member becomes null and later tests
    // such as the one in Set_WorkHolder see that there is no bed.
    bed = nullptr;
}

// Rounds to a thousandth, so float noise such as 49.99996 is stored as 50.
double Round3(double v) {
    return std::round(v * 1000) / 1000;
}

} // namespace

// Clears the pointers before searching, so a failed search leaves null rather than an object from
// an earlier machine. SetBilletSizePos relies on this, because it tests them for null before it
// places anything.
void TMorvisFrame::FindBilletObjects() {
    Billet = PosBillet = CollisionBillet = nullptr;
    CubeWire = nullptr;
    CutBillet = nullptr;
    if (!WorkArea) return;
    Billet = WorkArea->FindChild("Billet", true);
    if (!Billet) return;
    PosBillet = Billet->FindChild("BilletPos", true);
    CutBillet = FObjectModule->CutBillet;
    CollisionBillet = Billet->FindChild("BilletCollisionCube");
    CubeWire = Cube(Billet->FindChild("CubeWire"));
    // The collision cube and the wire may hang under the proxy instead of the billet. The billet
    // is searched first, so its own parts win when both have them.
    if (!CollisionBillet && ProxyPosBillet)
        CollisionBillet = ProxyPosBillet->FindChild("BilletCollisionCube");
    if (!CubeWire && ProxyPosBillet) CubeWire = Cube(ProxyPosBillet->FindChild("CubeWire"));
}

// Moves the billet in two stages: it first works out a position that still reckons with the old
// size, then ResizeWorkHolder adds the change of size and the holder's margins. A zero size or a
// missing object returns before anything has changed.
void TMorvisFrame::SetBilletSizePos(double XPos, double YPos, double XSize, double YSize, double ZSize) {
    auto* area = Cube(WorkArea);
    auto* billet = Cube(Billet);
    // The wire frame belongs to the face; a frame without one places its billet all the same.
    if (XSize == 0 || YSize == 0 || ZSize == 0 || !area || !billet || !CutBillet || !CollisionBillet ||
        !PosBillet)
        return;
    // 9e9 stands for "keep the present position" on that axis.
    if (XPos == 9e9) XPos = Material.Pos_X;
    if (YPos == 9e9) YPos = Material.Pos_Y;
    // Compared before Material is overwritten below. Position3DBillet reads the flag, so placing
    // the same billet at the same spot again leaves CenterBillet where it is.
    PositionCenBilllet = XPos != Material.Pos_X || YPos != Material.Pos_Y || XSize != Material.Size_X ||
                         YSize != Material.Size_Y || ZSize != Material.Size_Z;
    // Holds back redraws until EndUpdateAll near the end. A return added between the two would
    // leave the scene locked.
    World.BeginUpdate();
    auto& m = *FObjectModule;
    // A loaded shape keeps the size it came with, though the limits below still apply to it.
    if (m.BilletShape != bsLoad) {
        m.BilletSizeX = float(XSize);
        m.BilletSizeY = float(YSize);
        m.BilletSizeZ = float(ZSize);
    }
    // The cut billet may not be larger than the work area. Scene width is machine X, scene depth
    // is machine Y and scene height is machine Z.
    m.BilletSizeX = std::min(m.BilletSizeX, area->CubeWidth);
    m.BilletSizeY = std::min(m.BilletSizeY, area->CubeDepth);
    m.BilletSizeZ = std::min(m.BilletSizeZ, area->CubeHeight);
    // Positions are measured from the area's left edge, while the scene's origin is its centre.
    // With an area 400 wide, XPos 50, old size 100 and new size 200, x is -50 here and -100 after
    // the next line; ResizeWorkHolder then adds half the growth, 50, and the left edge ends at
    // -150, which is 50 in from -200.
    float x = float(XPos) - area->CubeWidth / 2 + m.BilletSizeX / 2;
    if (Material.Size_X != 0) x -= m.BilletSizeX / 2 - float(Material.Size_X) / 2;
    // Machine Y grows towards negative z, so the position is taken off the front edge. With depth
    // 400, YPos 50 and sizes 100 to 200, z goes from 50 to 0 and ResizeWorkHolder brings it back
    // to 50.
    float z = area->CubeDepth / 2 - float(YPos) - m.BilletSizeY / 2;
    if (Material.Size_Y != 0) z -= m.BilletSizeY / 2 - float(Material.Size_Y) / 2;
    billet->SetPosition(x, billet->Position().Y, z);
    // Must run before Material is replaced, because it takes the old sizes from there.
    gls::TVector v = ResizeWorkHolder(float(XSize), float(YSize), float(ZSize));
    Material = {XPos, YPos, XSize, YSize, ZSize};
    // Stands the billet on the area's floor, or on top of the bed if there is one. With an area
    // 300 high and a billet 10 thick, y is -145, and a bed 18 high raises it to -127.
    float y = -area->CubeHeight / 2 + m.BilletSizeZ / 2;
    if (BaseType() != btNone) y += BaseHeight();
    v.Y = y;
    billet->SetPosition(v.X, y, v.Z);
    TAffineVector p = billet->Position().Affine();
    const TAffineVector half{area->CubeWidth / 2, area->CubeHeight / 2, area->CubeDepth / 2};
    if (!InsideArea(-half, half, p, billet->CubeWidth, billet->CubeDepth)) billet->SetPosition(p);
    // Sets the corner's height again from the limited thickness, which can be less than the height
    // ResizeWorkHolder was given.
    PosBillet->SetPosition(PosBillet->Position().X, m.BilletSizeZ / 2, PosBillet->Position().Z);
    // In the billet frame x runs along machine X, y along machine Y and z up.
    if (auto* c = Cube(CollisionBillet)) {
        c->SetPosition(m.BilletSizeX / 2, m.BilletSizeY / 2, -m.BilletSizeZ / 2);
        c->SetSize(m.BilletSizeX, m.BilletSizeY, m.BilletSizeZ);
    }
    if (CubeWire) {
        // Raised by 0.2 so that the wire's top edges stand clear of the billet's top face.
        CubeWire->SetPosition(m.BilletSizeX / 2, m.BilletSizeY / 2, -m.BilletSizeZ / 2 + 0.2f);
        CubeWire->SetSize(m.BilletSizeX, m.BilletSizeY, m.BilletSizeZ);
    }
    // In the 3D view this may also move the camera; in the other views it just stores the start
    // pose.
    Position3DBillet(VisualMode == m3D ? ptInitVis : ptInitNotVis);
    lastMouseWorldPos = newMouseWorldPos = billet->Position().Affine();
    AlterBoundBox3D();
    // UpdateBilletPos returns at once unless the billet is the current pick, so it is picked here
    // and released again just after.
    CurrentPick = Billet;
    UpdateBilletPos();
    DoUnselectObject();
    if (VisualMode == m2D) ZoomAll2D();
    if (CrossHairX && SectionLineX) {
        // The lines reach 5 past the billet on both sides: a size of 100 gives ends at -55 and 55.
        // X is changed on one line and Z on the other, so the place where each crosses the billet
        // is kept.
        const float hx = m.BilletSizeX / 2 + 5, hy = m.BilletSizeY / 2 + 5;
        const float xs[4] = {-hx, -hx, hx, hx}, zs[4] = {-hy, -hy, hy, hy};
        for (int i = 0; i < 4; ++i) {
            CrossHairX->Nodes[i].X = xs[i];
            CrossHairY->Nodes[i].Z = zs[i];
        }
        CrossHairX->NodesChanged();
        CrossHairY->NodesChanged();
        SectionLineX->Nodes = CrossHairX->Nodes;
        SectionLineY->Nodes = CrossHairY->Nodes;
        SectionLineX->NodesChanged();
        SectionLineY->NodesChanged();
        ProxyPosBillet->SetAbsolutePosition(PosBillet->AbsolutePosition().Affine());
        if (SectionBtn && SectionBtn->isChecked()) {
            PositionCrossHairs(CrossHairY->Position().X, CrossHairX->Position().Z);
            PositionSectionLines();
        }
    }
    CheckForCollisions();
    World.EndUpdateAll();
    // The tool's relation to the billet is worked out last, once the billet has its final place.
    RelToolPos();
    // Set again so that later calls of Position3DBillet, such as a switch of view, do centre on
    // the billet.
    PositionCenBilllet = true;
}

// Resizes the billet cube and, with a holder, enlarges it to take in the plate while the stock
// itself stays where it was. Sizes below 0.01 change nothing and return the present position;
// without a billet the result is a default vector.
gls::TVector TMorvisFrame::ResizeWorkHolder(float AWidth, float ADepth, float AHeight) {
    auto* billet = Cube(Billet);
    if (!billet || AWidth < 0.01f || ADepth < 0.01f || AHeight < 0.01f)
        return billet ? billet->Position() : gls::TVector{};
    const gls::TVector b = billet->Position();
    const gls::TVector pb = PosBillet->Position();
    float x = b.X, z = b.Z;
    // pb.X plus half the cube's width is the margin the previous holder took on the left: 0
    // without a plate, 36 for holder 1. Adding it turns the cube's edge into the stock's edge, so
    // changing holders does not shift the stock. On the first placement there is no old size and
    // the position is used as it is.
    if (Material.Size_X != 0) x = b.X + pb.X + billet->CubeWidth / 2 + (AWidth - float(Material.Size_X)) / 2;
    if (Material.Size_Y != 0) z = b.Z + pb.Z - billet->CubeDepth / 2 + (ADepth - float(Material.Size_Y)) / 2;
    billet->SetPosition(x, b.Y, z);
    billet->SetSize(AWidth, AHeight, ADepth);
    // PosBillet marks the stock's left, front, top corner, which is the zero point of the billet
    // frame.
    PosBillet->SetPosition(-AWidth / 2, AHeight / 2, ADepth / 2);
    const int w = int(FWorkHolder);
    if (w >= 1 && w <= 4 && LPlate) {
        // Exactly one of the two is 1: DY for holders 1 and 3, DX for 2 and 4. They swap the 48
        // and 11 margins between width and depth as the plate turns.
        const int DX = (w - 1) % 2, DY = w % 2;
        // A stock of 100 by 100 becomes a cube of 148 by 111 with holder 1 and 111 by 148 with
        // holder 2.
        billet->SetSize(AWidth + 11.f * DX + 48.f * DY, AHeight, ADepth + 48.f * DX + 11.f * DY);
        const float width = billet->CubeWidth, depth = billet->CubeDepth;
        const float sx = LPlateShift[w][0], sz = LPlateShift[w][1];
        // As a child of the billet the plate moves with it. Set_WorkHolder looks at this parent to
        // know that the plate must go back to Fixtures.
        LPlate->MoveTo(Billet);
        // Puts the plate's origin on the stock corner it clamps, level with the underside. Holder
        // 1 with 100 by 100 stock gives x = -74 + 36 = -38 and z = 55.5 - 11 = 44.5.
        LPlate->SetPosition(sx * width / 2 - 11.f * DX * sx - 36.f * DY * sx,
                            PosBillet->Position().Y - AHeight,
                            sz * depth / 2 - 11.f * DY * sz - 36.f * DX * sz);
        LPlate->SetVisible(true);
        // Margins between the cube's left and front faces and the stock, by holder number. They
        // must agree with the 48 and 11 added above: for holder 3 the left margin is 48 - 36 = 12.
        static const float leftIn[5] = {0, 36, 0, 12, 11}, frontIn[5] = {0, 11, 36, 0, 12};
        PosBillet->SetPosition(-width / 2 + leftIn[w], PosBillet->Position().Y, depth / 2 - frontIn[w]);
        // The clamps sit 6 beyond the far side of the stock, at a quarter and three quarters of
        // the other side. With holder 1 and stock of 200 by 100 they are at 206 along, and at 75
        // and 25 across.
        const float along = DY * AWidth + DX * ADepth + 6, across = DX * AWidth + DY * ADepth;
        if (MightyBites1) MightyBites1->SetPosition(along, MightyBites1->Position().Y, across * 3 / 4);
        if (MightyBites2) MightyBites2->SetPosition(along, MightyBites2->Position().Y, across / 4);
        // Keep the billet where the first step put it: the cube moves by the billet's offset in it.
        const gls::TVector p = billet->Position();
        billet->SetPosition(p.X - (PosBillet->Position().X + AWidth / 2), p.Y,
                            p.Z - (PosBillet->Position().Z - ADepth / 2));
        // Holders 1 to 4 give 0, 90, 180 and 270 degrees.
        const float angle = float(w) * 90 - 90;
        LPlate->SetRollAngle(angle);
        if (LPlateThread1) LPlateThread1->SetTurnAngle(angle);
        if (LPlateThread2) LPlateThread2->SetTurnAngle(angle);
    }
    return billet->Position();
}

// Changes the holder and places the billet anew. Without a billet the choice is merely stored, and
// ResizeWorkHolder uses it at the next placement.
void TMorvisFrame::Set_WorkHolder(TxWorkHolder Value) {
    if (!Billet || !CutBillet) {
        FWorkHolder = Value;
        return;
    }
    // Takes over the place of a billet that is still picked before the holder changes, since the
    // position is read from a cube that includes the old plate.
    UpdateBilletPos();
    FWorkHolder = Value;
    World.BeginUpdate();
    // Parks the plate first; ResizeWorkHolder fetches it back if the new holder needs it.
    if (LPlate && LPlate->Parent() == Billet) {
        LPlate->MoveTo(Fixtures);
        LPlate->SetVisible(false);
    }
    const TBaseType base = BaseType();
    if (MDFBed) MDFBed->SetVisible(base == btMDF);
    if (TSlotBed) TSlotBed->SetVisible(base == btSlot);
    World.EndUpdate();
    CurrentPick = Billet;
    const TMaterialRec m = Material;
    SetBilletSizePos(m.Pos_X, m.Pos_Y, m.Size_X, m.Size_Y, m.Size_Z);
}

// ---- beds ----

void TMorvisFrame::CreateCollisionBed(float AHeight, bool AtBottom) {
    auto* area = Cube(WorkArea);
    // The old collision bed goes even when there is no work area, so there is at most one.
    FreeBed(CollisionBed);
    if (!area) return;
    CollisionBed = area->AddNewChild<gls::TGLCube>();
    CollisionBed->Name = "CollisionBed";
    CollisionBed->SetSize(area->CubeWidth, AHeight, area->CubeDepth);
    CollisionBed->Material.LibMaterialName = "RedPlastic";
    GLMaterialLibrary.ApplyTo(CollisionBed->Material, "RedPlastic");
    CollisionBed->Material.MaterialLibrary = &GLMaterialLibrary;
    const float h = area->CubeHeight;
    // At the bottom, the slab hangs below the area with its top 0.5 above the floor; otherwise it
    // stands on the floor. With h 300 and a height of 10 the centres are -154.5 and -145.
    CollisionBed->SetPosition(0, AtBottom ? -h / 2 - AHeight / 2 + 0.5f : AHeight / 2 - h / 2, 0);
    auto* collision = CollisionBed->GetOrCreateBehaviour<gls::TGLBCollision>();
    collision->Name = "Collision";
    collision->GroupIndex = 5;
    collision->BoundingMode = gls::cbmCube;
    collision->SetManager(&CollisionManager);
}

void TMorvisFrame::CreateMDFBed() {
    auto* area = Cube(WorkArea);
    FreeBed(MDFBed);
    if (!area) return;
    const float bh = BaseHeight();
    MDFBed = area->AddNewChild<gls::TGLCube>();
    MDFBed->Name = "MDFBed";
    MDFBed->SetSize(area->CubeWidth, bh, area->CubeDepth);
    MDFBed->Material.LibMaterialName = "MDF";
    MDFBed->Material.MaterialLibrary = &GLMaterialLibrary;
    // The bed stands on the area's floor, so its top is BaseHeight above it, the same amount
    // SetBilletSizePos adds to the billet.
    MDFBed->SetPosition(0, bh / 2 - area->CubeHeight / 2, 0);
    CreateCollisionBed(bh, false);
}

void TMorvisFrame::CreateTSlotBed() {
    auto* area = Cube(WorkArea);
    FreeBed(TSlotBed);
    if (!area) return;
    const float bh = BaseHeight();
    auto solid = FObjectModule->CreateTSlotBed(area->CubeWidth, area->CubeDepth, bh);
    if (!solid) return;
    // The area takes over ownership here; TSlotBed is a plain pointer to the object and must be
    // cleared when the bed is removed, as FreeBed does.
    TSlotBed = area->AddChild(std::move(solid));
    TSlotBed->Name = "TSlotBed";
    TSlotBed->Material.LibMaterialName = "Aluminium";
    TSlotBed->Material.MaterialLibrary = &GLMaterialLibrary;
    // Starts at the area's left edge, unlike the MDF cube, which is placed by its centre.
    TSlotBed->SetPosition(-area->CubeWidth / 2, bh / 2 - area->CubeHeight / 2, 0);
    TSlotBed->VisibilityCulling = gls::vcNone;
    CreateCollisionBed(bh, false);
}

// Even with no bed a collision slab is made. A visible bed of the other kind is left alone:
// MBaseType frees both beforehand, and Set_WorkHolder shows the one that matches.
void TMorvisFrame::CreateBed(TBaseType Type) {
    switch (Type) {
    case btNone:
        CreateCollisionBed(10, true);
        break;
    case btMDF:
        CreateMDFBed();
        break;
    case btSlot:
        CreateTSlotBed();
        break;
    }
}

void TMorvisFrame::MBaseType() {
    if (!WorkArea || !BaseTypeF) return;
    BaseTypeF->WorkArea = GetAction(WorkArea->TagFloat).WorkArea;
    if (BaseTypeF->ShowModal(FFace) != QDialog::Accepted) return;
    FreeBed(MDFBed);
    FreeBed(TSlotBed);
    CreateBed(BaseTypeF->BaseType);
    MaterialPos(Material.Pos_X, Material.Pos_Y, Material.Size_X, Material.Size_Y, Material.Size_Z);
    Set_WorkHolder(FWorkHolder);
    // GetColors returns true if it has rebuilt the mesh itself. ResetBillet runs otherwise, so the
    // mesh is not built twice.
    if (!GetColors()) ResetBillet();
}

// ---- work area settings ----

TBaseType TMorvisFrame::BaseType() const {
    // Once the form exists its value counts, and the frame's field is a fallback.
    return BaseTypeF ? BaseTypeF->BaseType : FBaseType;
}

float TMorvisFrame::BaseHeight() const {
    return BaseTypeF ? BaseTypeF->BaseHeight : FBaseHeight;
}

// Reads the settings stored for this machine and this work area's role, and copies them to the
// fields and the form alike. The bed is built before the holder is set, because Set_WorkHolder
// shows the bed and rests the billet on it.
void TMorvisFrame::LoadWorkArea(const std::string& IniFile) {
    if (!WorkArea || FMachineName.empty()) return;
    const TWorkArea role = GetAction(WorkArea->TagFloat).WorkArea;
    const TWorkAreaSettings s = ReadWorkAreaSettings(IniFile, FMachineName, role);
    FBaseType = s.BaseType;
    FBaseHeight = float(s.BaseHeight);
    if (BaseTypeF) {
        BaseTypeF->BaseType = s.BaseType;
        BaseTypeF->BaseHeight = float(s.BaseHeight);
        BaseTypeF->WorkArea = role;
    }
    CreateBed(s.BaseType);
    MaterialPos(Material.Pos_X, Material.Pos_Y, Material.Size_X, Material.Size_Y, Material.Size_Z);
    Set_WorkHolder(s.WorkHolder);
    if (!GetColors()) ResetBillet();
}

void TMorvisFrame::SaveWorkArea(const std::string& IniFile) {
    // Work-area settings belong to a machine, so the modes without one do not write them.
    if (FOutputMode != mtAll && FOutputMode != mtVR && FOutputMode != mtFanucAll) return;
    if (FMachineName.empty() || !BaseTypeF) return;
    WriteWorkAreaSettings(IniFile, FMachineName, {BaseTypeF->BaseType, BaseTypeF->BaseHeight, FWorkHolder});
}

// ---- billet ----

void TMorvisFrame::MaterialPos(double& Pos_X, double& Pos_Y, double& Def_X, double& Def_Y, double& Def_Z) {
    // The handler gets these defaults by reference and may change them. If it leaves all five at
    // zero the defaults return; a single zero size is passed on, and SetBilletSizePos then does
    // nothing.
    Pos_X = 50, Pos_Y = 50, Def_X = 100, Def_Y = 100, Def_Z = 10;
    if (OnMaterialPos) OnMaterialPos(nullptr, Pos_X, Pos_Y, Def_X, Def_Y, Def_Z);
    if (Pos_X == 0 && Pos_Y == 0 && Def_X == 0 && Def_Y == 0 && Def_Z == 0)
        Pos_X = 50, Pos_Y = 50, Def_X = 100, Def_Y = 100, Def_Z = 10;
}

void TMorvisFrame::ResetBillet() {
    // The mesh grid is held to 0.2 at the coarsest, and the form is changed too so that it shows
    // the value in use.
    if (MrvsMatSetupF && MrvsMatSetupF->MeshGrid() > 0.2f) MrvsMatSetupF->SetMeshGrid(0.2f);
    const float grid = MrvsMatSetupF ? MrvsMatSetupF->MeshGrid() : 0.2f;
    if (FObjectModule->CutBillet) FObjectModule->SetupMesh(grid);
    // Ends the loading text that ViewerAfterRender paints over the view.
    Loading = false;
    if (Viewer) Viewer->update();
}

// The reverse of SetBilletSizePos: reads the machine position back from the cube's left and front
// faces. With an area 400 wide, x -100 and width 100, the result is 200 - 100 - 50 = 50. Material
// is updated even when there is no status bar.
void TMorvisFrame::UpdateBilletPos() {
    auto* area = Cube(WorkArea);
    auto* billet = Cube(Billet);
    if (!CurrentPick || CurrentPick != Billet || !area || !billet) return;
    Material.Pos_X = Round3(area->CubeWidth / 2 + billet->Position().X - billet->CubeWidth / 2);
    Material.Pos_Y = Round3(-(billet->Position().Z - area->CubeDepth / 2 + billet->CubeDepth / 2));
    if (!BilletPosStatus) return;
    const bool inch = FUnits == uInch;
    BilletPosStatus->SetText(
        1, QString::fromStdString(" X : " + ViewUnitsText(Material.Pos_X, inch) + "  " + UnitsStr));
    BilletPosStatus->SetText(
        2, QString::fromStdString(" Y : " + ViewUnitsText(Material.Pos_Y, inch) + "  " + UnitsStr));
    BilletPosStatus->SetWidth(1, BilletPosStatus->TextWidth(1) + 15);
}

void TMorvisFrame::BilletPosChange(double X, double Y) {
    if (OnBilletPosChange) OnBilletPosChange(nullptr, X, Y);
}

// Lines up the proxy, the ground and the start camera with the billet's corner, then picks a
// camera according to PosType.
void TMorvisFrame::Position3DBillet(TPosType PosType) {
    if (!PosBillet || !ProxyPosBillet) return;
    auto& m = *FObjectModule;
    const TAffineVector corner = PosBillet->AbsolutePosition().Affine();
    ProxyPosBillet->SetAbsolutePosition(corner);
    // The ground lies 0.5 below the billet's underside; the sky dome is its child and comes along.
    Base3D->SetAbsolutePosition(corner +
                                TAffineVector{m.BilletSizeX / 2, -m.BilletSizeZ - 0.5f, -m.BilletSizeY / 2});
    const TAffineVector centre =
        corner + TAffineVector{m.BilletSizeX / 2, -m.BilletSizeZ / 2, -m.BilletSizeY / 2};
    if (PositionCenBilllet && BilletCentring) CenterBillet->SetAbsolutePosition(centre);
    const float L = std::max(m.BilletSizeX, m.BilletSizeY);
    // The camera stands back in proportion to the longer side. For 100 by 100 by 10 it is 200
    // above the corner and 210 in front of the centre, looking down at about 44 degrees.
    const TAffineVector P =
        corner + TAffineVector{m.BilletSizeX / 2, 2 * L, -m.BilletSizeY / 2 + m.BilletSizeZ + 2 * L};
    const TAffineVector dir = gls::VectorNormalize(centre - P);
    TPosObj start;
    start.Position = {P.X, P.Y, P.Z, 1};
    start.Direction = {dir.X, dir.Y, dir.Z, 0};
    start.Up = {0, 1, 0, 0};
    start.Hint = "Start";
    start.HasValue = true;
    const auto setStart = [&] {
        if (!PosBtnList3D.empty()) PosBtnList3D[0]->Copy(&start);
        if (!CameraPoses[m3D]) CameraPoses[m3D] = std::make_unique<TPosObj>();
        CameraPoses[m3D]->Copy(&start);
        // 13 is the tag of the first position button, which holds this start pose.
        if (VisualMode == m3D) PosBtnToolBarTag = 13;
    };
    switch (PosType) {
    case ptInitNotVis:
        setStart();
        break;
    case ptInitVis:
        setStart();
        // The camera jumps for the first billet; later changes of size leave the user's view as it
        // is.
        if (FirstBilletSize) SetCameraPos(&start);
        break;
    case ptSwitch:
        // Returns to the pose last stored for the 3D view, or to the start pose if that one cannot
        // be used.
        if (!SetCameraPos(CameraPoses[m3D].get())) SetCameraPos(&start);
        break;
    }
    FirstBilletSize = false;
    AlterBoundBox3D();
}

// Copies the chosen look to the billet and what goes with it. The result tells whether the mesh
// was rebuilt, not whether colours were set.
bool TMorvisFrame::GetColors() {
    if (!CutBillet || !MrvsMatSetupF) return false;
    CutBillet->Material = MrvsMatSetupF->PreviewMaterial();
    // Without a library name the material uses its own copied values instead of those of a library
    // entry.
    CutBillet->Material.MaterialLibrary = nullptr;
    CutBillet->Material.LibMaterialName.clear();
    if (CubeWire) {
        CubeWire->Material = CutBillet->Material;
        CubeWire->Material.PolygonMode = gls::pmLines;
        CubeWire->Material.Texture.Disabled = true;
    }
    bool rebuilt = false;
    // Rebuilding is skipped for small differences: going from 0.2 to 0.22 keeps the mesh, going to
    // 0.3 rebuilds it.
    if (std::fabs(CutBillet->Accuracy() - MrvsMatSetupF->MeshGrid()) > 0.05f) {
        FObjectModule->SetupMesh(MrvsMatSetupF->MeshGrid());
        rebuilt = true;
    }
    if (VisualMode == m2D)
        for (auto* sec : {FObjectModule->SecRightBillet, FObjectModule->SecBottomBillet})
            if (sec) sec->Material = CutBillet->Material;
    const auto colour = [](uint32_t c) { return WinColour(c); };
    // A colour of zero counts as not chosen and leaves the present one.
    if (Base3D && MrvsMatSetupF->BaseColour())
        Base3D->Material.FrontProperties.Diffuse = colour(MrvsMatSetupF->BaseColour());
    if (Sky3D && MrvsMatSetupF->DomeColour())
        Sky3D->Material.FrontProperties.Diffuse = colour(MrvsMatSetupF->DomeColour());
    if (LightingSphere) LightingSphere->Material = CutBillet->Material;
    UpdateSwarf();
    return rebuilt;
}

void TMorvisFrame::MBilletMaterial() {
    if (!MrvsMatSetupF || MrvsMatSetupF->ShowModal() != QDialog::Accepted) return;
    GetColors();
    // An exact comparison, so a step from 0.2 to 0.22 that GetColors passes over still reaches the
    // object module.
    if (MrvsMatSetupF->MeshGrid() != FObjectModule->StepSize)
        FObjectModule->SetStepSize(MrvsMatSetupF->MeshGrid());
}
