// TMeshEditor: the model-editing view shared by the mesh editor and the laser scanner's editing page.
// It owns the scene (lamps, camera on its target, grid, the loaded model, the model being edited, the
// model before the last cut and the cutting plane with its four arrows) and the editing panel: turning
// by three fields and the ±90 buttons, "Reset" and "Apply" (bake the turn and re-centre), the crop,
// mirror and invert tools with the clip height, and the size read-outs. The window that carries it
// places the panel and the viewer, and keeps its own file handling.
#pragma once

#include "core/Spinsld.h"
#include "platform/scene/Camera.h"
#include "platform/scene/DirectOpenGL.h"
#include "platform/scene/Material.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/Objects.h"
#include "platform/scene/SceneViewer.h"

#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// How a window lays out and drives its editing view.
struct TMeshEditorStyle {
    gls::TAffineVector CameraPosition{110, -150, 100};
    gls::TAffineVector LampAbovePosition{200, -300, 600}, LampBelowPosition{-200, 300, -600};
    std::string CapCaption = "Add Caps";
    bool OuterCap = true; // offer the "Outer Cap" box
    // Left drag pans and right drag orbits (else left drag orbits and right drag zooms); a left and
    // right drag does the other of pan and zoom.
    bool LeftDragPans = false;
};

class TMeshEditor {
public:
    TMeshEditor() = default;
    virtual ~TMeshEditor();
    TMeshEditor(const TMeshEditor&) = delete;
    TMeshEditor& operator=(const TMeshEditor&) = delete;

    // ---- Scene ----------------------------------------------------------------------------------------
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
    gls::TGLSceneViewer* SceneViewer = nullptr;

    // ---- Editing panel --------------------------------------------------------------------------------
    QWidget* EditPanel = nullptr;
    TSpinSliderEdit *XRotationEdit = nullptr, *YRotationEdit = nullptr, *ZRotationEdit = nullptr;
    QToolButton *rotateXccw = nullptr, *rotateXcw = nullptr, *rotateYccw = nullptr, *rotateYcw = nullptr,
                *rotateZccw = nullptr, *rotateZcw = nullptr;
    QPushButton *ResetRotations = nullptr, *UpdateButt = nullptr;
    QToolButton *CropButton = nullptr, *MirrorButt = nullptr, *InvertButt = nullptr;
    QWidget *CropPanel = nullptr, *MirrorPanel = nullptr, *InvertPanel = nullptr, *ClipHeightPanel = nullptr;
    QPushButton *MirrorItButt = nullptr, *CropAboveButt = nullptr, *CropBelowButt = nullptr,
                *InvertModelButt = nullptr;
    QCheckBox *cbCaps = nullptr, *cbCapOuter = nullptr; // cbCapOuter only where the style offers it
    QLabel* lblClip = nullptr;
    TSpinSliderEdit* ssClipHeight = nullptr;
    QLabel *lblWidth = nullptr, *lblDepth = nullptr, *lblHeight = nullptr;

    // ---- State ----------------------------------------------------------------------------------------
    int Mode = 2;          // the editing tool: 0 crop, 1 mirror, 2 invert
    bool Updating = false; // the rotation fields are being cleared
    gls::TAffineVector ModelMin{}, ModelMax{};
    float ModelWidth = 0, ModelDepth = 0, ModelHeight = 0;

    // ---- Building (once, by the window) ---------------------------------------------------------------
    void BuildEditScene(const TMeshEditorStyle& Style);
    // The panel as a child of Parent, which receives the controls' signals.
    QWidget* BuildEditPanel(QWidget* Parent);
    gls::TGLSceneViewer* BuildViewer(QWidget* Parent);
    // Back to the invert tool with the crop and mirror panels hidden.
    void ResetTools();

    // ---- Turning --------------------------------------------------------------------------------------
    void RotationEditChange(TSpinSliderEdit* Edit);
    void RotateClick(TSpinSliderEdit* Edit, double Degrees);
    void ResetRotationsClick();
    void UpdateButtClick() { Apply(); }
    // Clears the three fields without turning the model.
    void ClearRotationFields();

    // ---- Measure, bake, apply -------------------------------------------------------------------------
    // The working model's extents into the size labels; "Apply" off.
    void Measure();
    // The turn baked into the vertices, the sizes read again, the fields cleared and the cutting plane
    // shown for crop and mirror.
    void Bake();
    // Bake, centre (X and Y about 0, Z from 0), bake again.
    void Apply();
    void SizeCuttingPlane();
    void ShowCuttingPlane(bool Show);
    void SetArrows(bool Top, float Z);

    // ---- Tools ----------------------------------------------------------------------------------------
    void CropButtonClick(int Tag);
    void ssClipHeightChange();
    void CropAboveButtClick() { CropCommand(true); }
    void CropBelowButtClick() { CropCommand(false); }
    void MirrorItButtClick();
    void InvertModelButtClick();
    void cbCapsClick();

    // ---- View -----------------------------------------------------------------------------------------
    void SceneViewerMouseDown(vclui::VirtualKeys::TShiftState Shift, int X, int Y);
    void SceneViewerMouseMove(vclui::VirtualKeys::TShiftState Shift, int X, int Y);
    void SceneViewerMouseLeave() { FMouseDown = false; }
    // Zoom in (Delta > 0) or out as a zoom drag of 5 pixels.
    void SceneViewerMouseWheel(int Delta);
    // Ctrl+W: the model between "Gold" and "WhiteOutline". True when the key was Ctrl+W.
    bool ToggleWireFrame(gls::TGLFreeForm& Model, bool CtrlDown, int Key);
    void GLGridRender();

private:
    void CropCommand(bool KeepBelow);
    void Zoom(int Pixels);
    void Orbit(int Dy, int Dx);
    void Pan(int Dx, int Dy);

    TMeshEditorStyle FStyle;
    bool FMouseDown = false;
    int FX0 = 0, FY0 = 0;
};

// ---- Model files shared by the windows that edit models -------------------------------------------------
// The open dialog for a model (STL, 3DS, all files); false when cancelled.
bool AskModelFileToOpen(std::string& FileName);
// Reads a model file into Into (replacing its mesh objects) when a reader knows the file and the first
// mesh object has vertices; else false with the reason, Into left as it was.
bool ReadModelFile(const std::string& FileName, gls::TGLFreeForm& Into, std::string& Why);
// "Export Model as STL": the save dialog in LastFile's folder, the ".STL" check, the overwrite question,
// then binary STL of Model. LastFile becomes the name saved to. False when nothing was saved.
bool SaveModelWithDialog(gls::TGLFreeForm& Model, std::string& LastFile);
