// The view switch, the cameras each view starts with and keeps, the camera limits, the position
// buttons with their storage, and the billet picture.
#include "sim3d/MorvisFrame.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Objects.h"
#include "platform/scene/OffscreenRender.h"
#include "platform/scene/SceneViewer.h"
#include "platform/win/FileAccess.h"
#include "platform/win/WinPaths.h"
#include "sim3d/MorvisPictures.h"
#include "sim3d/MrvsMatSetup.h"
#include "sim3d/NavPanel.h"
#include "sim3d/NavSettings.h"
#include "sim3d/ObjectUnit.h"
#include "sim3d/StatusPanels.h"

#include <QApplication>
#include <QCheckBox>
#include <QPalette>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using gls::TAffineVector;
using gls::TGLBaseSceneObject;

namespace {

gls::TColorVector ColourOf(const QColor& c) {
    return {float(c.redF()), float(c.greenF()), float(c.blueF()), 1};
}

gls::TColorVector InfoBk() {
    return ColourOf(QApplication::palette().color(QPalette::ToolTipBase));
}

gls::TColorVector FromTColor(uint32_t c) {
    return {float(c & 0xFF) / 255.f, float((c >> 8) & 0xFF) / 255.f, float((c >> 16) & 0xFF) / 255.f, 1};
}

} // namespace

void TMorvisFrame::BtnViewClick(QToolButton* Sender) {
    const auto menuClick = [Sender, this] {
        if (Sender->text() == "MENUCLICK") EndNavigate();
        Sender->setText(QString());
    };
    if (!CutBillet || !Camera) {
        menuClick();
        return;
    }
    for (auto* b : {BtnVR, Btn3D, Btn2D})
        b->setEnabled(false);
    if (!Sender->isChecked()) Sender->setChecked(true);
    World.BeginUpdate();
    GetCameraPos(CameraPoses[VisualMode]);
    if (VisualMode == m2D) {
        Viewer->unsetCursor();
        Camera->CameraStyle = gls::csPerspective;
        Camera->FocalLength = 10000;
        for (TGLBaseSceneObject* o : {static_cast<TGLBaseSceneObject*>(CutBillet),
                                      static_cast<TGLBaseSceneObject*>(FObjectModule->ToolPath),
                                      static_cast<TGLBaseSceneObject*>(CubeWire)})
            if (o) o->SetScale(1, 1, 1);
        PathPosBar->hide();
        Viewer->SetBackgroundColor(ColourOf(QApplication::palette().color(QPalette::Button)));
    }
    ResetToolPathColours();
    VisualMode = TVisualMode(Sender->property("Tag").toInt());
    SetPosBtns();
    UpdateSwarf();
    for (auto* sec : {FObjectModule->SecRightBillet, FObjectModule->SecBottomBillet})
        if (sec) sec->SetVisible(VisualMode == m2D && SectionBtn->isChecked());
    SectionBtn->setEnabled(VisualMode == m2D && !ProgramRunning);
    TBZoomAll2D->setEnabled(false);
    SectionBtn->setVisible(VisualMode == m2D);
    TBZoomAll2D->setVisible(VisualMode == m2D);
    btnSwitchDoor->setVisible(VisualMode == mVr);
    btnSwitchEnclosure->setVisible(VisualMode == mVr);

    TGLBaseSceneObject* billetParts[] = {CutBillet, FObjectModule->ToolPath, CollisionBillet, CubeWire,
                                         PosBillet ? PosBillet->FindChild("Datum", true) : nullptr};
    const auto reparent = [&](TGLBaseSceneObject* to) {
        for (auto* o : billetParts)
            if (o && to && o != to) o->MoveTo(to);
    };
    const auto hideTopLevel = [&] {
        auto& root = World.Objects();
        for (int i = 0; i < root.Count(); ++i)
            if (!dynamic_cast<gls::TGLLightSource*>(root.Children(i)) && root.Children(i) != Camera)
                root.Children(i)->SetVisible(false);
        ProxyPosBillet->SetAbsolutePosition(PosBillet->AbsolutePosition().Affine());
    };
    switch (VisualMode) {
    case mVr: {
        Camera->FocalLength = 2000;
        Camera->DepthOfView = 6000;
        Viewer->SetBackgroundColor(InfoBk());
        reparent(PosBillet);
        auto& root = World.Objects();
        for (int i = 0; i < root.Count(); ++i)
            if (root.Children(i) != Objects2D && root.Children(i) != ObjectsNotVR)
                root.Children(i)->SetVisible(true);
        if (Machines)
            Machines->SetVisible(FOutputMode == mtAll || FOutputMode == mtVR || FOutputMode == mtFanucAll);
        SetCameraPos(CameraPoses[mVr].get());
        Camera->VisibilityCulling = gls::vcObjectBased;
        NavPanel->setVisible(NavSetForm->ShowNavPanel->isChecked());
        Viewer->setProperty("HelpContext", 40);
        break;
    }
    case m3D: {
        Camera->FocalLength = 2000;
        Camera->DepthOfView = 8000;
        const uint32_t dome = MrvsMatSetupF ? MrvsMatSetupF->DomeColour() : 0;
        Viewer->SetBackgroundColor(dome ? FromTColor(dome) : InfoBk());
        reparent(ProxyPosBillet);
        hideTopLevel();
        Position3DBillet(ptSwitch);
        const TAffineVector dir = gls::VectorNormalize(CenterBillet->AbsolutePosition().Affine() -
                                                       Camera->AbsolutePosition().Affine());
        Camera->SetDirection(dir);
        Camera->VisibilityCulling = gls::vcNone;
        AlterBoundBox3D();
        NavPanel->setVisible(false);
        Viewer->setProperty("HelpContext", 70);
        break;
    }
    case m2D:
        Viewer->SetBackgroundColor(InfoBk());
        reparent(ProxyPosBillet);
        hideTopLevel();
        Camera->VisibilityCulling = gls::vcNone;
        GetColors();
        ZoomAll2D();
        AlterBoundBox3D();
        NavPanel->setVisible(false);
        if (SectionBtn->isChecked()) {
            SetUpPathPosBar();
            PathPosBar->show();
            PositionCrossHairs(CrossHairY->Position().X, CrossHairX->Position().Z);
            PositionSectionLines();
        }
        Viewer->setProperty("HelpContext", 60);
        break;
    }
    ShowDatum();
    ToolPathRefresh();
    SetLights();
    ChangePosBtnHints();
    Objects2D->SetVisible(VisualMode == m2D);
    ObjectsNotVR->SetVisible(VisualMode != mVr);
    for (int i = 0; i < ObjectsNotVR->Count(); ++i)
        ObjectsNotVR->Children(i)->SetVisible(VisualMode != mVr);
    Base3D->SetVisible(VisualMode == m3D);
    World.EndUpdate();
    ButtonChange(TxClickBtn(VisualMode));
    menuClick();
    for (auto* b : {BtnVR, Btn3D, Btn2D})
        b->setEnabled(true);
}

void TMorvisFrame::GetCameraPos(std::unique_ptr<TPosObj>& Pos) {
    if (!Pos) Pos = std::make_unique<TPosObj>();
    Pos->Position = Camera->Position();
    Pos->Direction = Camera->Direction();
    Pos->Up = Camera->Up();
    Pos->HasValue = true;
}

bool TMorvisFrame::SetCameraPos(const TPosObj* Pos) {
    if (!Pos || !Pos->HasValue) return false;
    World.BeginUpdate();
    Camera->ResetRotations();
    Camera->SetPosition(Pos->Position.Affine());
    // Up before the direction: the direction is kept as stored and up turned square to it. The other
    // way round a start camera that looks down with up (0, 1, 0) would be levelled to the horizon.
    Camera->SetUp(Pos->Up.Affine());
    Camera->SetDirection(Pos->Direction.Affine());
    World.EndUpdate();
    return true;
}

void TMorvisFrame::StoreVRStartCamera() {
    auto& vr = CameraPoses[mVr];
    if (!vr) vr = std::make_unique<TPosObj>();
    vr->Position = {0, 1250, 1900, 1};
    vr->Direction = {0, 0, -1, 0};
    vr->Up = {0, 1, 0, 0};
    vr->HasValue = true;
    if (PosBtnListVR.empty() || PosBtnListVR.size() != PosBtnList3D.size()) return;
    PosBtnListVR[0]->Copy(vr.get());
    PosBtnListVR[0]->Hint = "Start";
    if (VisualMode != mVr) return;
    SetCameraPos(PosBtnListVR[0].get());
    PosBtnImage.fill(0);
    PosBtnToolBarTag = 13;
    PosBtnImage[0] = 1;
    for (int i = 0; i < 6; ++i)
        if (PosBtns[i]) PosBtns[i]->setIcon(ViewButtonImage(PosBtnImage[i]));
    ChangePosBtnHints();
}

void TMorvisFrame::CheckCameraPos() {
    if (VisualMode == m3D || !Camera) return;
    TAffineVector lo, hi;
    if (VisualMode == mVr) {
        lo = {-2000, 0, -2000};
        hi = {2000, 2500, 2000};
    } else {
        lo = BoundBox3D[0];
        hi = BoundBox3D[1];
    }
    const float off = CameraOffsets[VisualMode];
    TAffineVector p = Camera->Position().Affine();
    if (VisualMode == mVr) p.Y = std::clamp(p.Y, 50.f, hi.Y - 50);
    p.X = std::clamp(p.X, lo.X + off, std::max(lo.X + off, hi.X - off));
    p.Z = std::clamp(p.Z, lo.Z + off, std::max(lo.Z + off, hi.Z - off));
    Camera->SetPosition(p);
    if (VisualMode == mVr) {
        // Pitch as the angle of the direction above the horizontal.
        TAffineVector d = Camera->Direction().Affine();
        const float horiz = std::hypot(d.X, d.Z);
        const float pitch = float(std::atan2(d.Y, horiz) * 180 / M_PI);
        if (std::fabs(pitch) > 89 && horiz > 0) {
            const float limit = float((pitch > 0 ? 89 : -89) * M_PI / 180);
            d = {d.X / horiz * std::cos(limit), std::sin(limit), d.Z / horiz * std::cos(limit)};
            Camera->SetDirection(d);
        }
    }
}

QToolButton* TMorvisFrame::GetPosButton(int32_t Index) const {
    return Index >= 0 && Index < 6 ? PosBtns[Index] : PosBtns[0];
}

void TMorvisFrame::SetPosBtns() {
    const auto& list = VisualMode == mVr ? PosBtnListVR : PosBtnList3D;
    for (size_t i = 0; i < list.size() && i < 6; ++i) {
        PosBtns[i]->setEnabled(VisualMode != m2D);
        PosBtns[i]->setVisible(VisualMode != m2D);
        PosBtnImage[i] = 0;
        PosBtns[i]->setIcon(ViewButtonImage(0));
    }
    PosBtnToolBarTag = 13;
}

void TMorvisFrame::ChangePosBtnHints() {
    const auto& list = VisualMode == mVr ? PosBtnListVR : PosBtnList3D;
    for (size_t i = 0; i < list.size() && i < 6; ++i)
        PosBtns[i]->setToolTip(VisualMode == m2D ? QString() : QString::fromStdString(list[i]->Hint));
}

void TMorvisFrame::LoadCameraBtnPos(const std::string& MachineName) {
    LoadCameraPositions(FIniFile, MachineName, PosBtnListVR, PosBtnList3D);
    FPosListsLive = true;
    for (int i = 0; i < 6; ++i)
        if (PosBtns[i]) PosBtns[i]->setToolTip(QString::fromStdString(PosBtnListVR[i]->Hint));
}

void TMorvisFrame::SaveCameraBtnPos(const std::string& MachineName) {
    if (!FPosListsLive) return;
    SaveCameraPositions(FIniFile, MachineName, PosBtnListVR, PosBtnList3D);
    PosBtnListVR.clear();
    PosBtnList3D.clear();
    FPosListsLive = false;
}

void TMorvisFrame::MarkPosBtnMoved() {
    const int i = PosBtnToolBarTag - 13;
    if (i < 0 || i >= 6 || PosBtnImage[i] != 1) return;
    PosBtnImage[i] = 2;
    if (PosBtns[i]) PosBtns[i]->setIcon(ViewButtonImage(2));
}

void TMorvisFrame::PosBtnClick(int32_t Index) {
    if (VisualMode == m2D || !Camera) return;
    auto& list = VisualMode == mVr ? PosBtnListVR : PosBtnList3D;
    if (Index < 0 || size_t(Index) >= list.size() || !list[size_t(Index)]) return;
    auto& pos = list[size_t(Index)];
    if (!pos->HasValue || (QApplication::keyboardModifiers() & Qt::ShiftModifier)) {
        const std::string hint = pos->Hint;
        GetCameraPos(pos);
        pos->Hint = hint;
    } else {
        SetCameraPos(pos.get());
        CheckCameraPos();
    }
    PosBtnImage.fill(0);
    PosBtnImage[size_t(Index)] = 1;
    PosBtnToolBarTag = 13 + Index;
    for (size_t i = 0; i < PosBtns.size(); ++i)
        if (PosBtns[i]) PosBtns[i]->setIcon(ViewButtonImage(PosBtnImage[i]));
    EndNavigate();
}

void TMorvisFrame::BitmapSize(double SizeX, double SizeY, int& Width, int& Height) {
    if (SizeY >= SizeX) {
        Width = int(std::lround(200 * SizeX / SizeY));
        Height = SizeX == SizeY ? 180 : 200;
    } else {
        Width = 200;
        Height = int(std::lround(200 * SizeY / SizeX));
    }
}

bool TMorvisFrame::SaveBitmap(const std::string& FileName) {
    const std::string path = win::ResolvePath(FileName);
    if (win::GetDriveType(path) == win::TDriveType::Removable || !CutBillet || !Camera) return false;
    World.BeginUpdate();
    const TVisualMode kept = VisualMode;
    std::unique_ptr<TPosObj> keptCamera;
    GetCameraPos(keptCamera);
    const bool centring = BilletCentring;
    BilletCentring = false;
    if (VisualMode != m3D) BtnViewClick(Btn3D);
    const double sx = Material.Size_X, sy = Material.Size_Y;
    const double L = std::max(sx, sy);
    const gls::TVector b = CutBillet->AbsolutePosition();
    Camera->ResetRotations();
    Camera->SetPosition(float(b.X + sx / 2), float(b.Y + 2 * L), float(b.Z - sy / 2 + 2 * L));
    Camera->SetUp({0, 1, 0});
    Camera->SetDirection(gls::VectorNormalize(TAffineVector{0, -1, -1}));
    int w = 200, h = 200;
    if (sx > 0 && sy > 0) BitmapSize(sx, sy, w, h);
    const QImage image = gls::RenderSceneToImage(*Camera, w, h, Viewer->BackgroundColor(), 96);
    const bool saved = !image.isNull() && gls::SaveImageAsBMP24(image, path);
    if (kept == mVr) {
        BtnViewClick(BtnVR);
        SetCameraPos(keptCamera.get());
    } else if (kept == m3D) {
        SetCameraPos(keptCamera.get());
    } else {
        BtnViewClick(Btn2D);
    }
    BilletCentring = centring;
    World.EndUpdate();
    return saved;
}
