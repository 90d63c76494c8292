// The tool path: one node per move end and arc step in the billet's frame, coloured by the kind of
// move and tagged with its program line; the selection by program line or by the mouse, and the path
// position bar that shows the selected segment's ends relative to the datum.
#include "sim3d/MorvisFrame.h"

#include "sim3d/MachineSounds.h"
#include "sim3d/MrvsMatSetup.h"
#include "sim3d/ObjectUnit.h"
#include "sim3d/StatusPanels.h"
#include "sim3d/ViewUnits.h"

#include <QLabel>
#include <QToolButton>

using gls::TAffineVector;
using gls::TColorVector;
using gls::TGLBaseSceneObject;

namespace {

// A node record is appended for every polyline node, so both lists keep one order.
bool ValidIndex(int32_t i, size_t count) {
    // The sign is tested before the cast, so a tag of -1 is rejected instead of turning into a
    // huge unsigned index. An empty list rejects every index.
    return i >= 0 && size_t(i) < count;
}

} // namespace

// Red sits in the lowest byte, then green, then blue, and alpha is fixed at 1. For example 255
// gives {1, 0, 0, 1}, plain red.
TColorVector TMorvisFrame::WinColour(uint32_t Colour) {
    return {float(Colour & 0xFF) / 255.f, float((Colour >> 8) & 0xFF) / 255.f,
            float((Colour >> 16) & 0xFF) / 255.f, 1};
}

// The command is used directly as the table index with no range check, so the colour table must
// keep the order of TAxisMoveCmd. The default table stands in while there is no setup form.
TColorVector TMorvisFrame::LineColour(TAxisMoveCmd Cmd) const {
    const auto& colours = MrvsMatSetupF ? MrvsMatSetupF->LineColours() : TMrvsMatSetupF::kDefaultLineColours;
    return WinColour(colours[size_t(Cmd)]);
}

// ---- adding nodes --------------------------------------------------------------------------------

void TMorvisFrame::AddPathNode(bool Arc, TPathPos PathPos) {
    if (Arc)
        AddToolPathArcNode(PathPos);
    else
        AddToolPathNode();
}

// Appends the tool's present place as the end of a straight move. Both the node and its record are
// added, or neither, which keeps the two lists in step.
void TMorvisFrame::AddToolPathNode() {
    TColourLines* path = FObjectModule ? FObjectModule->ToolPath : nullptr;
    if (!path || !ToolPoint()) return;
    const TAffineVector p = ToolInBillet().Affine();
    // A move that ends exactly where the last node lies adds nothing, so a straight move leaves no
    // zero-length segment.
    if (!path->Nodes.empty() && path->Nodes.back().AsAffineVector() == p) return;
    path->AddNode(p, LineColour(FAxisMoveCmd));
    path->NodesChanged();
    auto rec = std::make_unique<TNodeObj>();
    rec->Node = int32_t(path->Nodes.size()) - 1;
    rec->AxisMove = FAxisMoveCmd;
    // Moves made outside a running program get -1, which later keeps the go-to-line button
    // disabled.
    rec->LineNumber = FCycleState == vcRunning ? FCurrentLineNumber : -1;
    ToolNodeList.push_back(std::move(rec));
}

// Appends one step of an arc. Unlike a straight move, a step that repeats the last position is
// still recorded, so the start and end marks are never lost.
void TMorvisFrame::AddToolPathArcNode(TPathPos PathArcPos) {
    TColourLines* path = FObjectModule ? FObjectModule->ToolPath : nullptr;
    if (!path || !ToolPoint()) return;
    path->AddNode(ToolInBillet().Affine(), LineColour(FAxisMoveCmd));
    path->NodesChanged();
    auto rec = std::make_unique<TNodeObj>();
    const int32_t index = int32_t(path->Nodes.size()) - 1;
    rec->Node = index;
    // The first step opens the arc and fixes its start index and program line. Later steps copy
    // both from the record before them, so the whole arc answers to one line. An empty list also
    // opens an arc, as there is nothing to copy from.
    if (PathArcPos == paStart || ToolNodeList.empty()) {
        rec->StartI = index;
        rec->LineNumber = FCurrentLineNumber;
    } else {
        rec->StartI = ToolNodeList.back()->StartI;
        rec->LineNumber = ToolNodeList.back()->LineNumber;
    }
    // The end index is known only now, so it is written back into the arc's earlier records. For
    // an arc over nodes 4 to 9, the loop sets EndI = 9 in records 4 to 8. Record 9 is not in the
    // list yet and gets its value directly.
    if (PathArcPos == paEnd) {
        rec->EndI = index;
        for (size_t i = size_t(std::max(0, rec->StartI)); i < ToolNodeList.size(); ++i)
            ToolNodeList[i]->EndI = index;
    }
    rec->Arc = true;
    rec->AxisMove = FAxisMoveCmd;
    if (FCycleState != vcRunning) rec->LineNumber = -1;
    ToolNodeList.push_back(std::move(rec));
}

// Only the records and the selection go. The drawn nodes are left alone here, so the caller must
// empty them as well, or new records will not match their node indexes.
void TMorvisFrame::ClearToolPath(void*) {
    ToolNodeList.clear();
    ToolPathTag = -1;
    HighlitedSegment = -1;
}

// ---- colours and selection -----------------------------------------------------------------------

void TMorvisFrame::ResetToolPathLineColor(bool ResetSelect) {
    TColourLines* path = FObjectModule ? FObjectModule->ToolPath : nullptr;
    if (!path) return;
    for (auto& rec : ToolNodeList) {
        if (ResetSelect) rec->Selected = false;
        if (!ValidIndex(rec->Node, path->Nodes.size())) continue;
        path->Nodes[size_t(rec->Node)].Color = LineColour(rec->Selected ? mcSelect : rec->AxisMove);
    }
    path->NodesChanged();
}

// Paints a segment in the highlight colour without touching its Selected flag, so the next colour
// reset removes the highlight. The reset at the start does the same for the segment highlighted
// before.
void TMorvisFrame::HighliteSegment(int32_t Segment) {
    TColourLines* path = FObjectModule ? FObjectModule->ToolPath : nullptr;
    if (!path || !ValidIndex(Segment, ToolNodeList.size())) return;
    ResetToolPathLineColor(false);
    const TNodeObj& rec = *ToolNodeList[size_t(Segment)];
    // Any step of an arc stands for the whole arc, while a straight move is coloured through its
    // end node alone.
    const int32_t from = rec.Arc ? rec.StartI : Segment, to = rec.Arc ? rec.EndI : Segment;
    for (int32_t i = std::max(0, from); i <= to && size_t(i) < path->Nodes.size(); ++i)
        path->Nodes[size_t(i)].Color = LineColour(mcHighLite);
    path->NodesChanged();
    ToolPathTag = Segment;
}

// Selects the first segment that belongs to a program line. CNCLine counts from zero and the
// records from one, so CNCLine 11 looks for LineNumber 12. The first and last records are not
// searched, hence the minimum of three.
void TMorvisFrame::HighLite(int32_t CNCLine) {
    if (ToolNodeList.size() < 3) return;
    for (size_t i = 1; i + 1 < ToolNodeList.size(); ++i) {
        if (ToolNodeList[i]->LineNumber != CNCLine + 1) continue;
        if (ToolBtnPaths && !ToolBtnPaths->isChecked()) {
            ToolBtnPaths->setChecked(true);
            // In Qt setChecked does not emit clicked, so the handler is called by hand to make the
            // path visible.
            ToolBtnPathsClick(nullptr);
        }
        ToolPathTag = int32_t(i);
        ShowLinePosition();
        return;
    }
}

TAffineVector TMorvisFrame::PathDatum() const {
    return DatumVec();
}

// Selects the segment in ToolPathTag and writes its two ends to the bar. With no valid tag the old
// selection is still cleared and both ends read zero.
void TMorvisFrame::ShowLinePosition() {
    TColourLines* path = FObjectModule ? FObjectModule->ToolPath : nullptr;
    if (PathPosBar) PathPosBar->show();
    TAffineVector S{}, E{};
    ResetToolPathLineColor(true);
    const int32_t i = ToolPathTag;
    const bool valid = path && !path->Nodes.empty() && ValidIndex(i, ToolNodeList.size());
    if (valid) {
        const TAffineVector D = PathDatum();
        TNodeObj& rec = *ToolNodeList[size_t(i)];
        // A straight segment runs from the node before it to its own, which relies on record and
        // node indexes being equal. Segment 0 has no node before it, so its start stays at zero.
        int32_t from = i - 1, to = i;
        if (rec.Arc) {
            from = rec.StartI, to = rec.EndI;
            for (int32_t k = std::max(0, rec.StartI); k <= rec.EndI && size_t(k) < ToolNodeList.size(); ++k)
                ToolNodeList[size_t(k)]->Selected = true;
        } else {
            rec.Selected = true;
        }
        // This second pass must keep the flags: the first one cleared the old selection, this one
        // paints the flags just set.
        ResetToolPathLineColor(false);
        if (ValidIndex(from, path->Nodes.size())) S = path->Nodes[size_t(from)].AsAffineVector() - D;
        if (ValidIndex(to, path->Nodes.size())) E = path->Nodes[size_t(to)].AsAffineVector() - D;
    }
    if (!PathPosBar) return;
    const bool inch = FUnits == uInch;
    const auto text = [inch](const TAffineVector& v) {
        return QString::fromStdString("  X: " + ViewUnitsText(v.X, inch) + " " + "Y: " +
                                      ViewUnitsText(v.Y, inch) + " " + "Z: " + ViewUnitsText(v.Z, inch));
    };
    PathPosBar->SetWidth(1, 25);
    PathPosBar->SetText(1, QString());
    PathPosBar->SetText(2, text(S));
    PathPosBar->FitText(2, 15);
    PathPosBar->SetText(4, text(E));
    PathPosBar->FitText(4, 15);
    for (int p : {2, 3, 4, 5})
        PathPosBar->Panel(p)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (!GoLineNo) return;
    int32_t line = 0;
    // The line is offered only if the record still points at the node with its own index. Zero or
    // -1 leaves the button disabled.
    if (valid && ToolNodeList[size_t(i)]->Node == i) line = ToolNodeList[size_t(i)]->LineNumber;
    GoLineNo->setProperty("Tag", line);
    GoLineNo->setEnabled(line > 0);
    GoLineNo->setVisible(VisualMode == m2D);
}

// ---- showing the path ----------------------------------------------------------------------------

void TMorvisFrame::ToolPathRefresh() {
    if (!FFace || !ToolBtnPaths) return;
    TColourLines* path = FObjectModule ? FObjectModule->ToolPath : nullptr;
    if (ToolBtnPaths->isChecked() && VisualMode == m2D && SectionBtn && SectionBtn->isChecked()) {
        SectionBtn->setChecked(false);
        SectionBtnClick(nullptr);
    }
    if (path) path->SetVisible(ToolBtnPaths->isChecked());
    // One of billet and tool path is always shown.
    const bool pathShown = path && path->Visible();
    const bool billetShown = CutBillet && CutBillet->Visible();
    if (!pathShown && !billetShown && ToolBtnHideBillet && ToolBtnHideBillet->isChecked()) {
        ToolBtnHideBillet->setChecked(false);
        if (CutBillet) CutBillet->SetVisible(true);
        if (CubeWire) CubeWire->SetVisible(false);
    }
    // With the path button off, this is reached only if the billet is still visible although its
    // hide button is down; the block above has already released that button when both were hidden.
    if (ToolBtnHideBillet && ToolBtnHideBillet->isChecked() && !ToolBtnPaths->isChecked()) {
        ToolBtnPaths->setChecked(true);
        ToolBtnPathsClick(nullptr);
        return;
    }
    const bool barShown = ToolBtnPaths->isChecked() && VisualMode == m2D;
    if (PathPosBar) PathPosBar->setVisible(barShown);
    if (barShown) ShowLinePosition();
    ChangesAuxViewerPos();
}

// Works out RelDatum and returns the bar to its blank state, with only panel 0 framed.
// ShowLinePosition later frames the panels it fills.
void TMorvisFrame::SetUpPathPosBar() {
    RelDatum = {};
    if (MachineMove()) {
        RelDatum = PathDatum();
        RelDatum.X = -RelDatum.X;
    } else if (FObjectModule) {
        const float sx = FObjectModule->BilletSizeX, sy = FObjectModule->BilletSizeY,
                    sz = FObjectModule->BilletSizeZ;
        if (!FDatumUpperPos) RelDatum.Z = sz;
        // X offsets are negative and Y offsets positive. A billet of 100 by 60 with a centre datum
        // gives X = -50 and Y = 30. Positions not listed keep both at zero.
        switch (FDatumPos) {
        case 0: // back left
            RelDatum.Y = sy;
            break;
        case 1: // back right
            RelDatum.X = -sx, RelDatum.Y = sy;
            break;
        case 2: // front right
            RelDatum.X = -sx;
            break;
        case 4: // centre
            RelDatum.X = -sx / 2, RelDatum.Y = sy / 2;
            break;
        default:
            break;
        }
        if (FDatumShifted) {
            RelDatum.X += float(FDatumShiftX);
            RelDatum.Y += float(FDatumShiftY);
            // The Z shift is subtracted, while X and Y shifts are added.
            RelDatum.Z -= float(FDatumShiftZ);
        }
    }
    if (!PathPosBar) return;
    if (GoLineNo) GoLineNo->hide();
    for (int p = 0; p < PathPosBar->Count(); ++p) {
        PathPosBar->SetText(p, QString());
        PathPosBar->Panel(p)->setFrameStyle(p == 0 ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    }
    PathPosBar->show();
}

// ---- collisions, swarf, move pipes and sound -------------------------------------------------

void TMorvisFrame::HideCollisionCubes(bool ResetAll) {
    if (ResetAll && CutBillet) GetColors();
    for (gls::TGLBaseSceneObject* o : {CollisionBillet, static_cast<gls::TGLBaseSceneObject*>(CollisionBed)})
        if (o) o->SetVisible(false);
    const auto paint = [this](gls::TGLBaseSceneObject* o, const char* material) {
        if (!o) return;
        o->Material.LibMaterialName = material;
        BindMaterial(*o);
    };
    paint(TSlotBed, "Aluminium");
    paint(MDFBed, "MDF");
    paint(MightyBites1, "Brass");
    paint(MightyBites2, "Brass");
    PaintPlate("BlackPaint");
}

// The order matters: normal materials come back first, then the last billet result is saved and
// cleared, and only then does the manager run, so that ToolCollision can paint and set the flag
// afresh. During a turbo run only rapid moves are checked.
void TMorvisFrame::CheckForCollisions() {
    if (!CutBillet || (TurboMode && FCycleState == vcRunning && FAxisMoveCmd != mcRapid)) return;
    HideCollisionCubes(false);
    LastToolBilletCollision = ToolBilletCollision;
    ToolBilletCollision = false;
    CollisionManager.CheckCollisions();
    // A collision that has just ended gives the billet its own material back.
    if (LastToolBilletCollision && !ToolBilletCollision) GetColors();
}

void TMorvisFrame::PaintRed(TGLBaseSceneObject* Part) {
    if (!Part) return;
    Part->Material.LibMaterialName = "RedPlastic";
    BindMaterial(*Part);
}

void TMorvisFrame::PaintPlate(const char* Material) {
    if (!LPlate) return;
    for (TGLBaseSceneObject* part :
         {LPlate, LPlate->FindChild("LPlateLong"), LPlate->FindChild("LPlateShort")})
        if (part) {
            part->Material.LibMaterialName = Material;
            BindMaterial(*part);
        }
}

// Fits each invisible collision box to the fixture part it guards and registers it with the
// manager. The stored pointers are what ToolCollision compares against to tell which fixture was
// hit.
void TMorvisFrame::BindCollisionParts() {
    if (!LPlate) return;
    const auto bind = [this](const char* name, const char* partName) -> TGLBaseSceneObject* {
        TGLBaseSceneObject* box = LPlate->FindChild(name);
        auto* cube = dynamic_cast<gls::TGLCube*>(box);
        auto* part = dynamic_cast<gls::TGLCube*>(LPlate->FindChild(partName));
        // Unless both the box and its part are cubes, the box is returned as found, possibly null,
        // and is not registered.
        if (!cube || !part) return box;
        // The box becomes a child of the part first, because the zero position that follows is
        // relative to the parent and centres it there.
        cube->MoveTo(part);
        cube->SetPosition(0, 0, 0);
        cube->SetSize(part->CubeWidth, part->CubeHeight, part->CubeDepth);
        cube->SetVisible(false);
        auto* c = cube->GetOrCreateBehaviour<gls::TGLBCollision>();
        c->Name = "Collision";
        c->GroupIndex = 5;
        c->BoundingMode = gls::cbmCube;
        c->SetManager(&CollisionManager);
        return cube;
    };
    Bite1Collision = bind("Bite1Collision", "MightyBites1");
    Bite2Collision = bind("Bite2Collision", "MightyBites2");
    LPlateCollCube1 = bind("LPlateCollCube1", "LPlateLong");
    LPlateCollCube2 = bind("LPlateCollCube2", "LPlateShort");
}

// The program's own view answers the collision manager as the MorvisXM form does: the billet, the
// base and the fixtures take their collision colours here too.
void TMorvisFrame::ToolCollision(TGLBaseSceneObject* A, TGLBaseSceneObject* B) {
    // The manager may pass the pair in either order; pairs without the tool are ignored.
    if (TurboMode || !ToolVR || (A != ToolVR && B != ToolVR)) return;
    TGLBaseSceneObject* other = A == ToolVR ? B : A;
    if (other == CollisionBillet && CutBillet) {
        // Cutting is no collision: a stopped spindle in the billet is one, and so is a rapid move
        // into it when the billet setup shows rapid moves as collisions.
        const bool rapidShows = !MrvsMatSetupF || MrvsMatSetupF->RapidCollision();
        if (ToolVR->Tag != 0 && !(FAxisMoveCmd == mcRapid && rapidShows)) return;
        // The colour is applied only when contact begins. While it lasts, the flag below is still
        // set on every check, otherwise CheckForCollisions would restore the billet's colours.
        if (!LastToolBilletCollision) {
            const gls::TColorVector colour =
                WinColour(MrvsMatSetupF ? MrvsMatSetupF->Values().CollisionColour : 255u);
            // The texture is switched off so that the plain collision colour shows.
            CutBillet->Material.Texture.Disabled = true;
            CutBillet->Material.FrontProperties.Diffuse = colour;
            CutBillet->StructureChanged();
            if (CubeWire) CubeWire->Material.FrontProperties.Diffuse = colour;
        }
        ToolBilletCollision = true;
    } else if (other == CollisionBed) {
        // The tool ran into the base under the billet: the board or table turns red, or the
        // collision bed itself shows where there is neither.
        switch (BaseType()) {
        case btMDF:
            PaintRed(MDFBed);
            break;
        case btSlot:
            PaintRed(TSlotBed);
            break;
        default:
            CollisionBed->SetVisible(true);
            break;
        }
    } else if (LPlate && LPlate->Visible()) {
        // The fixtures answer only while they hold the billet on the work area.
        if (other == Bite1Collision) PaintRed(MightyBites1);
        if (other == Bite2Collision) PaintRed(MightyBites2);
        if (other == LPlateCollCube1 || other == LPlateCollCube2) PaintPlate("RedPlastic");
    }
}

void TMorvisFrame::UpdateSwarf() {
    if (!Swarf) return;
    // Jogging still shows chips in turbo mode; other moves do not.
    const bool turboRun = TurboMode && FAxisMoveCmd != mcJog && FAxisMoveCmd != mcJogStep;
    const bool shown = Cutting && SwarfBtn && SwarfBtn->isChecked() && !turboRun;
    Swarf->SetVisible(shown);
    if (!shown) return;
    // Tops the particles up to 100 and stops early if one cannot be created, which would otherwise
    // loop forever.
    while (Swarf->ParticleCount() < 100)
        if (!Swarf->CreateParticle()) break;
    TGLBaseSceneObject* tp = ToolPoint();
    if (!tp) return;
    // The chips fly about the tool point; a small fixed sequence is enough to look alive.
    const TAffineVector c = tp->AbsolutePosition().Affine();
    for (int i = 0; i < Swarf->ParticleCount(); ++i) {
        FSwarfSeed = FSwarfSeed * 1103515245u + 12345u;
        // Takes eight bits of the seed as a value from -0.5 to 0.5. The chips thus spread 6 units
        // either way in X and Z, and from 1 below to 3 above the tool point in Y.
        const auto r = [this](int shift) { return float((FSwarfSeed >> shift) & 0xFF) / 255.f - 0.5f; };
        Swarf->Particle(i)->SetAbsolutePosition(c + TAffineVector{r(0) * 12, r(8) * 4 + 1, r(16) * 12});
    }
}

void TMorvisFrame::UpdateMovePipes(gls::TGLBaseSceneObject* Axis) {
    for (TMovePipe* pipe : MovePipes)
        if (pipe->Anchor() == Axis) pipe->DoUpdate();
}

void TMorvisFrame::PlaceTool3D2D() {
    if (VisualMode == mVr || !Tool3D2D || !ProxyPosBillet || !ToolPoint()) return;
    // The 3D and 2D views show the billet on its proxy: their tool stands where the machine's
    // tool point stands over the billet.
    const TAffineVector target = ProxyPosBillet->LocalToAbsolute(ToolInBillet()).Affine();
    const TAffineVector tip =
        ToolAxes3D2D ? ToolAxes3D2D->AbsolutePosition().Affine() : Tool3D2D->AbsolutePosition().Affine();
    // The tool's origin need not be its tip, so the tool is moved by the gap between tip and
    // target. A tip at (0, 0, 10) with a target at (5, 0, 12) shifts the origin by (5, 0, 2).
    Tool3D2D->SetAbsolutePosition(Tool3D2D->AbsolutePosition().Affine() + (target - tip));
}

// The program's own view plays the machine sounds the way the MorvisXM form does (one hook for both),
// rather than leaving its hook silent.
void TMorvisFrame::DoSound(TSound Sound) {
    const bool on = SoundsBtn && SoundsBtn->isChecked();
    AskMachineSound(Sound, on, PlayingSound);
    // OnSound hears only changes, not repeats. The request is remembered even with sounds off, and
    // sNone is passed on regardless of the button so that a sound can be stopped.
    if (Sound == FAskedSound) return;
    FAskedSound = Sound;
    if (OnSound && (Sound == sNone || on)) OnSound(this, Sound);
}

// Gives null for a button with no counterpart here, so callers must check the result.
QToolButton* TMorvisFrame::OptionButton(TxClickBtn Button) const {
    switch (Button) {
    case cbToolPath:
        return ToolBtnPaths;
    case cbSworph:
        return SwarfBtn;
    case cbDatum:
        return DatumBtn;
    case cbSound:
        return SoundsBtn;
    case cbOverride:
        return OverrideBtn;
    case cbLight:
        return LightPosBtn;
    case cbTurbo:
        return TurboBtn;
    case cbBilletVisible:
        return ToolBtnHideBillet;
    default:
        return nullptr;
    }
}
