// The mesh editor's main window: opens an STL model, turns, centres, crops, mirrors and inverts it,
// and saves it as binary STL.
#pragma once

#include "core/Spinsld.h"
#include "platform/scene/Camera.h"
#include "platform/scene/DirectOpenGL.h"
#include "platform/scene/Material.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"

#include <QMainWindow>

#include <string>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Menu and controls --------------------------------------------------------------------
    QMenu* FileMenu = nullptr;
    QAction *MOpenSTL = nullptr, *MSaveSTL = nullptr, *MExit = nullptr;
    QWidget* WizPanel = nullptr;
    TSpinSliderEdit *XRotationEdit = nullptr, *YRotationEdit = nullptr, *ZRotationEdit = nullptr;
    QToolButton *rotateXccw = nullptr, *rotateXcw = nullptr, *rotateYccw = nullptr, *rotateYcw = nullptr,
                *rotateZccw = nullptr, *rotateZcw = nullptr;
    QPushButton *ResetRotations = nullptr, *UpdateButt = nullptr;
    QToolButton *CropButton = nullptr, *MirrorButt = nullptr, *InvertButt = nullptr;
    QWidget *CropPanel = nullptr, *MirrorPanel = nullptr, *InvertPanel = nullptr, *ClipHeightPanel = nullptr;
    QPushButton *MirrorItButt = nullptr, *CropAboveButt = nullptr, *CropBelowButt = nullptr,
                *InvertModelButt = nullptr;
    QCheckBox *cbCaps = nullptr, *cbCapOuter = nullptr;
    QLabel* lblClip = nullptr;
    TSpinSliderEdit* ssClipHeight = nullptr;
    QLabel *lblWidth = nullptr, *lblDepth = nullptr, *lblHeight = nullptr;
    gls::TGLSceneViewer* SceneViewer = nullptr;

    // ---- Scene ----------------------------------------------------------------------------------
    gls::TGLScene Scene;
    gls::TGLMaterialLibrary MaterialLibrary;
    gls::TGLLightSource *LampAbove = nullptr, *LampBelow = nullptr;
    gls::TGLDummyCube* CameraTarget = nullptr;
    gls::TGLCamera* Camera = nullptr;
    gls::TGLDirectOpenGL* GLGrid = nullptr;
    gls::TGLFreeForm *STLModel = nullptr, *WorkingModel = nullptr, *PreviousModel = nullptr;
    gls::TGLDummyCube* CuttingPlane = nullptr;
    gls::TGLCube* CuttingSlice = nullptr;
    gls::TGLArrowLine* Arrows[4] = {};

    // ---- State ----------------------------------------------------------------------------------
    std::string FileName;
    int Mode = 2; // 0 crop, 1 mirror, 2 invert
    bool Updating = false;
    gls::TAffineVector ModelMin{}, ModelMax{};
    float ModelWidth = 0, ModelDepth = 0, ModelHeight = 0;

    // ---- Handlers -------------------------------------------------------------------------------
    void FormCreate();
    void MOpenSTLClick();
    void MSaveSTLClick();
    void MExitClick();
    void RotationEditChange(TSpinSliderEdit* edit);
    void RotateClick(TSpinSliderEdit* edit, double degrees);
    void ResetRotationsClick();
    void UpdateButtClick() { Apply(); }
    void CropButtonClick(int tag);
    void ssClipHeightChange();
    void MirrorItButtClick();
    void CropAboveButtClick();
    void CropBelowButtClick();
    void InvertModelButtClick();
    void cbCapsClick();
    void SceneViewerMouseDown(vclui::VirtualKeys::TShiftState shift, int x, int y);
    void SceneViewerMouseMove(vclui::VirtualKeys::TShiftState shift, int x, int y);
    void SceneViewerMouseLeave() { FMouseDown = false; }
    void GLGridRender();

    // ---- What the handlers do -------------------------------------------------------------------
    void LoadSTLFile(const std::string& name);
    void CheckImperialUnits();
    void Measure();
    void Bake();
    void Apply();
    void SizeCuttingPlane();

    // Ctrl+W: the working model's material between "Gold" and "WhiteOutline". True when handled.
    bool FormKeyDown(const QKeyEvent& event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildScene();
    void BuildControls();
    void ShowCuttingPlane(bool show);
    void CropCommand(bool keepBelow);
    void SetArrows(bool top, float z);

    bool FMouseDown = false, FOrbiting = false;
    int FX0 = 0, FY0 = 0;
};
